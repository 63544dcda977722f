// waveletFilter, a Daubechies filter pair with a one-level analysis and the decimated and
// undecimated decompositions built on it.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

// The tables are process-wide per type, made on first use and never changed afterwards: copies
// share them. Types 2, 4, 6, 8, 10, 20, 30, 40, 50, 60 and 70 are the filters of that many taps;
// any other type is the filter of 30 taps.
class waveletFilter : public CmObject
{
public:
    VORN_DECLARE_TYPE(waveletFilter, CmObject)

    explicit waveletFilter(uint32_t type);
    waveletFilter(const waveletFilter& other);
    CmObject* clone() const override { return new waveletFilter(*this); }

    int32_t getTapCount() const { return tapCount; }
    // Indexed from 1 to getTapCount(); entry 0 is 0. Not owned by the caller.
    const double* getLowPass() const { return lowPass; }
    const double* getHighPass() const { return highPass; }

    // One level on count values, circularly: count / 2 high-pass outputs into the first half of
    // the array and count / 2 low-pass outputs into the second, the taps step samples apart
    // (step 0 as 1). Nothing for count < 4.
    void analyzeLevel(float* values, uint32_t count, uint32_t step);
    void analyzeLevel(float* values, uint32_t count) { analyzeLevel(values, count, 1); }
    // Each level's high band of count values into outputs[level - 1], the taps spread by the
    // level number; the low band feeds the next level.
    void decomposeUndecimated(const float* input, float** outputs, uint32_t count, int32_t levels);
    // The classic decimated transform in place: each level splits the low band of the one before.
    void decomposeDecimated(float* values, uint32_t count, int32_t levels);

protected:
    ~waveletFilter() override = default;

private:
    int32_t tapCount;
    const double* highPass;
    const double* lowPass;
};

} // namespace vorn
