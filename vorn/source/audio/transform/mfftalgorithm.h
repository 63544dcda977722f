// MFftAlgorithm, the interface of the spectrum transforms of the audio analyses, with the band
// levels; PFfcAlgorithm, the real transform through a half-length complex transform with
// recurrence twiddles; PFhtAlgorithm, the fast Hartley transform.
#pragma once

#include <cstdint>

namespace vorn {

// Owned by one analysis and used from one thread; deleted through the virtual destructor.
// Sizes are powers of two.
class MFftAlgorithm
{
public:
    MFftAlgorithm() = default;
    explicit MFftAlgorithm(int32_t size) : size(size) {}
    virtual ~MFftAlgorithm() = default;

    // Forward or inverse transform of size real values; the base does nothing and answers true.
    virtual bool transform(bool forward, float* input, float* output, int32_t n) { return true; }
    // magnitudes[0] = the signed bin 0 value, magnitudes[k] for k = 1 ... n/2 - 1; answers the
    // largest of those (-3.4028235e38 when n < 4).
    virtual float magnitudes(float* spectrum, float* magnitudes, int32_t n) { return 0.0f; }
    // Natural-log levels: 20 ln of bin 0, 10 ln of the squared magnitudes; answers the largest.
    virtual float logMagnitudes(float* spectrum, float* levels, int32_t n) { return 0.0f; }
    virtual void getBin(float* spectrum, int32_t index, double* first, double* second) {}
    virtual void setBin(float* spectrum, int32_t index, double first, double second) {}

    int32_t getSize() const { return size; }
    void setSize(int32_t value) { size = value; }

    // 2.828427125 |bin| and the phase in degrees divided by the index (index 0 has no phase).
    void getMagnitudeAndPhase(float* spectrum, int32_t index, double* magnitude, double* phase);
    // The band centres for 8, 15 or up to 31 bands: bandCount + 1 entries in hertz.
    static const float* getBandTable(int32_t bandCount);
    // One natural-log level per band from magnitudes of size / 2 bins; reads no bin at or past
    // size / 2, so bands above half the sample rate repeat the last level.
    static void bandLevels(const float* magnitudes, int32_t n, float* levels, int32_t bandCount, double sampleRate);

protected:
    int32_t size = 0;
};

// The transforms with the packed complex layout: bin 0 and bin n/2 in entries 0 and 1, then the
// real and imaginary parts of bins 1 ... n/2 - 1.
class PackedFftAlgorithm : public MFftAlgorithm
{
public:
    using MFftAlgorithm::MFftAlgorithm;
    float magnitudes(float* spectrum, float* magnitudes, int32_t n) override;
    float logMagnitudes(float* spectrum, float* levels, int32_t n) override;
    void getBin(float* spectrum, int32_t index, double* first, double* second) override;
    void setBin(float* spectrum, int32_t index, double first, double second) override;
};

// X[k] = sum x[j] e^(+2 pi i j k / n) in the packed layout; in place only.
class PFfcAlgorithm : public PackedFftAlgorithm
{
public:
    // False, touching nothing, when input and output differ.
    bool transform(bool forward, float* input, float* output, int32_t n) override;
};

// H[k] = sum x[j] (cos + sin)(2 pi j k / n); bin k is the pair H[k], H[n - k].
class PFhtAlgorithm : public MFftAlgorithm
{
public:
    bool transform(bool forward, float* input, float* output, int32_t n) override;
    float magnitudes(float* spectrum, float* magnitudes, int32_t n) override;
    float logMagnitudes(float* spectrum, float* levels, int32_t n) override;
    void getBin(float* spectrum, int32_t index, double* first, double* second) override;
    void setBin(float* spectrum, int32_t index, double first, double second) override;

    // Keeps bins lowBin ... highBin of a Hartley spectrum and clears the others.
    static void clearOutsideBins(uint32_t lowBin, uint32_t highBin, int32_t n, float* spectrum);
};

// Exchanges count pairs of floats into bit-reversed order of their indices.
void bitReversePairs(float* data, int32_t count);

} // namespace vorn
