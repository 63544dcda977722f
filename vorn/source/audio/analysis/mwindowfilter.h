// MWindowFilter, an analysis window applied to sample blocks, and meanBuffer, a ring of floats
// with a running plain or exponentially weighted mean.
#pragma once

#include "base/fobject.h"

#include <cstdint>
#include <memory>

namespace vorn {

// One analysis in one thread; the window is rebuilt when the block length or the type changes.
class MWindowFilter : public CmObject
{
public:
    VORN_DECLARE_TYPE(MWindowFilter, CmObject)

    enum WindowType : int32_t
    {
        kRectangular = 0,
        kHamming = 1,
        kHann = 2,
        kBartlett = 3,
        kBlackman = 4,
        kBlackmanHarris = 5,
    };

    MWindowFilter() : MWindowFilter(kHamming, 2048) {}
    MWindowFilter(int32_t windowType, int32_t size);
    MWindowFilter(const MWindowFilter& other);
    CmObject* clone() const override { return new MWindowFilter(*this); }

    // The window of the current type for size values; false for a size below 1 or when memory
    // is short (the window is then empty).
    bool build(int32_t size);
    // output[i] = window[i] * input[i], rebuilding for another count first; input and output may
    // be one buffer. False for a count the window cannot be built for.
    bool apply(const float* input, float* output, int32_t count);
    // False when the type is already set.
    bool setWindowType(int32_t windowType);

    int32_t getSize() const { return size; }
    int32_t getWindowType() const { return windowType; }
    const double* getCoefficients() const { return coefficients.get(); }

protected:
    ~MWindowFilter() override = default;

private:
    std::unique_ptr<double[]> coefficients;
    int32_t size = 0;
    int32_t windowType;
};

// A ring of capacity values with the mean of those held: plain when decay is not inside (0, 1),
// else exponentially weighted. One thread at a time.
class meanBuffer : public CmObject
{
public:
    VORN_DECLARE_TYPE(meanBuffer, CmObject)

    meanBuffer(uint32_t length, float decay);
    meanBuffer(const meanBuffer& other);
    CmObject* clone() const override { return new meanBuffer(*this); }

    void push(float x);
    // -1 at or past the count.
    float valueAt(uint32_t index) const;
    float mean() const;
    void fill(float x, uint32_t n);
    // At least 1 entry, every entry at the old mean.
    void setLength(uint32_t length);
    void removeOldest(int32_t n);

    float getSum() const { return sum; }
    float getWeightSum() const { return weightSum; }
    uint32_t getCount() const { return count; }
    uint32_t getCapacity() const { return capacity; }

protected:
    ~meanBuffer() override = default;

private:
    bool decays() const { return decay > 0.0f && decay < 1.0f; }

    std::unique_ptr<float[]> values;
    float sum = 0.0f;
    float decay;
    float weightSum = 0.0f;
    uint32_t capacity;
    uint32_t writePosition = 0;
    uint32_t count = 0;
};

} // namespace vorn
