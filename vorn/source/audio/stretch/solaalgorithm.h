// SolaAlgorithm, the system's own time stretcher and pitch shifter by synchronous overlap-add:
// grains of the source cross-faded at a fixed hop, each placed by a correlation search.
#pragma once

#include "audio/algorithms/audioalgorithmbase.h"
#include "audio/buffers/alsamplerateconverter.h"

#include <memory>

namespace vorn {

// Parameters are taken only while no input is attached; every setter answers false and
// changes nothing afterwards. One thread at a time.
class SolaAlgorithm : public AudioAlgorithmBase, public ITimeStretchAlgorithm, public IPitchAlgorithm
{
public:
    VORN_DECLARE_CMCLASS(SolaAlgorithm, AudioAlgorithmBase)

    static constexpr int32_t kDefaultGrainSize = 3480;
    static constexpr double kDefaultOverlap = 0.2;
    static constexpr double kDefaultVariance = 1.0;
    static constexpr int32_t kDefaultPrecision = 3;

    // Grain size 444 ... 15000 frames, overlap 0 ... 0.5, variance 0 ... 1, precision 1 ... 30.
    SolaAlgorithm(int32_t grainSize = kDefaultGrainSize, double overlap = kDefaultOverlap,
                  double variance = kDefaultVariance, int32_t precision = kDefaultPrecision);
    SolaAlgorithm(const SolaAlgorithm&) = delete;
    SolaAlgorithm& operator=(const SolaAlgorithm&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    // Refused: a copy would share the work state. createConfiguredCopy copies the settings.
    CmObject* clone() const override { return nullptr; }

    tresult checkSettings(bool* changesAudio) override;
    IAudioAlgorithm* createConfiguredCopy() override;
    // The last curve point's x (or the input's length) times the stretch factor; 0 without input.
    int64_t getTargetLength(IAudioAlgorithmInput* input) override;

    bool setStretchFactor(double factor) override;
    bool setStretchCurve(ICurve* curve) override;
    double getMaxStretchFactor() override { return 1000.0; }
    double getMinStretchFactor() override { return 0.001; }
    bool setStretchOption(bool flag) override { return hasInput() ? false : flag; }

    bool setPitchFactor(double factor) override;
    // A pitch curve is not supported.
    bool setPitchCurve(ICurve* curve) override { return false; }
    double getMaxPitchFactor() override { return 1000.0; }
    double getMinPitchFactor() override { return 0.001; }

    bool setGrainSize(int32_t value);
    bool setPrecision(int32_t value);
    bool setOverlap(double value);
    bool setVariance(double value);

    int32_t getGrainSize() const { return grainSize; }
    int32_t getPrecision() const { return precision; }
    double getOverlap() const { return overlap; }
    double getVariance() const { return variance; }
    double getStretchFactor() const { return stretchFactor; }
    double getPitchFactor() const { return pitchFactor; }
    int32_t getOverlapLength() const { return overlapLength; }
    int32_t getHopSize() const { return hopSize; }
    int32_t getGrainCount() const { return grainCount; }
    int32_t getFirstFixedGrain() const { return firstFixedGrain; }
    // The source start of a grain in resampled frames; kNotPlaced before its search.
    int64_t getGrainPosition(int32_t index) const;

    static constexpr int64_t kNotPlaced = -10000;

protected:
    ~SolaAlgorithm() override;

    double targetToSource(int64_t target) override;
    int32_t getBlockSize() override { return hopSize; }
    bool render(int64_t count) override;
    bool prepare() override;
    bool reset() override;

private:
    // targetToSource in resampled frames.
    double sourceAt(int64_t target) { return targetToSource(target) / pitchFactor; }
    int32_t lead() const;
    int32_t searchRange() const;
    bool renderShortInput(int64_t count);
    void buildFadeWindow();
    bool buildGrainPlan();
    bool readBlock(int64_t start, int64_t frames, bool interleave);
    int64_t renderGrains(int64_t count, float* const* source);
    int64_t renderPartial(int32_t k, int64_t a, int64_t b, float* const* source);
    int64_t renderWhole(int32_t a, int32_t b, float* const* source);
    void ensurePlaced(int32_t i, int32_t j);
    void search(int32_t a, int32_t b);
    // Block-relative start of a grain.
    int64_t startOf(int32_t k) const { return grainPositions[k] - blockStart; }
    // Whether every frame a grain reads lies inside the block.
    bool readsInside(int64_t start, int64_t frames) const { return start >= 0 && start + frames <= blockFrames; }
    // The cross-fade of two sources as stored: (1 - w) x previous in double, w x current in float.
    static float crossFade(float weight, float previous, float current);

    ICurve* stretchCurve = nullptr;
    double stretchFactor = 1.0;
    double pitchFactor = 1.0;
    int32_t grainSize;
    int32_t precision;
    double overlap;
    double variance;
    int32_t overlapLength = 0;
    int64_t lastGrainStart = 0;
    int32_t channelCount = 0;
    IPtr<ALSampleRateConverter> converter;
    std::unique_ptr<float[]> fadeWindow;
    int32_t grainCount = 0;
    std::unique_ptr<int64_t[]> grainPositions;
    int32_t firstFixedGrain = 0;
    int32_t hopSize = 0;
    AudioBuffer inputBlock;
    AudioBuffer resampledBlock;
    std::unique_ptr<float*[]> inputChannels;
    std::unique_ptr<float*[]> resampledChannels;
    AudioBuffer analysisBlock;
    int64_t blockFrames = 0;
    int64_t blockStart = 0;
    bool interleaved = false;
};

} // namespace vorn
