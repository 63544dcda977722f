// MpexAlgorithm, the program's high-quality time stretcher and pitch shifter, rendered through
// Rubber Band's real-time stretcher behind the framework's interfaces; MpexDescription, what the
// framework knows of it; MpexPreset, its stored settings (class record "MpexAlgoDescription").
#pragma once

#include "audio/algorithms/audioalgorithmbase.h"
#include "audio/algorithms/audioalgorithmpreset.h"

#include <memory>

namespace RubberBand {
class RubberBandStretcher;
}

namespace vorn {

// Parameters are taken only while no input is attached; every setter answers false and
// changes nothing afterwards. One thread at a time: the one that pulls output. The stretcher and
// the buffers are made by the preparation; rendering allocates nothing (Rubber Band's real-time
// mode does not once set up, while no block exceeds its maximum process size). A render that
// does not continue the previous one (after setPosition) restarts the stretcher at the new
// source position.
class MpexAlgorithm : public AudioAlgorithmBase, public ITimeStretchAlgorithm, public IPitchAlgorithm
{
public:
    VORN_DECLARE_CMCLASS(MpexAlgorithm, AudioAlgorithmBase)

    // The engine of the stretcher: kFiner (the default) keeps the pitch of tones exact; kFaster
    // costs less and suits transients, but drifts the pitch of pure tones by up to 2 %.
    enum Quality : int32_t
    {
        kFaster = 0,
        kFiner = 1,
    };

    static constexpr double kMinFactor = 0.25;
    static constexpr double kMaxFactor = 4.0;
    // The frames one render call is asked for at a time.
    static constexpr int32_t kBlockSize = 1024;

    explicit MpexAlgorithm(Quality quality = kFiner);
    MpexAlgorithm(const MpexAlgorithm&) = delete;
    MpexAlgorithm& operator=(const MpexAlgorithm&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    // Refused: a copy would share the work state. createConfiguredCopy copies the settings.
    CmObject* clone() const override { return nullptr; }

    // kOutOfRange when a factor leaves 0.25 ... 4.
    tresult checkSettings(bool* changesAudio) override;
    IAudioAlgorithm* createConfiguredCopy() override;
    // The input's length times the stretch factor; 0 without input.
    int64_t getTargetLength(IAudioAlgorithmInput* input) override;

    bool setStretchFactor(double factor) override;
    // Curves are not supported: false.
    bool setStretchCurve(ICurve* curve) override { return false; }
    double getMaxStretchFactor() override { return kMaxFactor; }
    double getMinStretchFactor() override { return kMinFactor; }
    bool setStretchOption(bool flag) override { return hasInput() ? false : flag; }

    bool setPitchFactor(double factor) override;
    bool setPitchCurve(ICurve* curve) override { return false; }
    double getMaxPitchFactor() override { return kMaxFactor; }
    double getMinPitchFactor() override { return kMinFactor; }

    bool setQuality(Quality value);
    Quality getQuality() const { return quality; }
    double getStretchFactor() const { return stretchFactor; }
    double getPitchFactor() const { return pitchFactor; }

protected:
    ~MpexAlgorithm() override;

    double targetToSource(int64_t target) override;
    int32_t getBlockSize() override { return stretcher ? kBlockSize : 0; }
    bool render(int64_t count) override;
    bool prepare() override;
    bool reset() override;

private:
    // Restarts the stretcher at the source of the target position: seeks the input, feeds the
    // start pad and notes the output delay to drop.
    bool restartAt(int64_t target);
    // Feeds one block of input (the final one at the input's end). False when the input fails
    // or delivers fewer frames than asked before its length.
    bool feed();

    Quality quality;
    double stretchFactor = 1.0;
    double pitchFactor = 1.0;
    int32_t channelCount = 0;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    std::unique_ptr<float[]> inputBlock;
    std::unique_ptr<float*[]> inputChannels;
    std::unique_ptr<float*[]> retrieveChannels;
    int32_t inputBlockFrames = 0;
    int64_t sourcePosition = 0;
    int64_t nextRender = -1;
    int64_t delayToDrop = 0;
    bool inputDone = false;
};

class MpexDescription : public AudioAlgorithmDescription
{
public:
    VORN_DECLARE_CMCLASS(MpexDescription, AudioAlgorithmDescription)

    MpexDescription() = default;
    ~MpexDescription() override = default;

    CmObject* clone() const override { return new MpexDescription; }

    const char16_t* getName() override;
    const char16_t* getVendor() override;
    const char16_t* getVersion() override;
    // Time stretch and pitch shift.
    bool hasCapability(int32_t capability) override;
    // 0.25 ... 4 for both factors.
    bool getRange(int32_t capability, double* min, double* max) override;
    IAudioAlgorithm* createAlgorithm(FUnknown* preset) override;
};

// Archived under the class record "MpexAlgoDescription" as the attribute set {"quality"}.
class MpexPreset : public AudioAlgorithmPreset
{
public:
    VORN_DECLARE_TYPE(MpexPreset, AudioAlgorithmPreset)
    static MetaClass metaClass;
    const MetaClass* getMetaClass() const override { return &metaClass; }

    explicit MpexPreset(MpexAlgorithm::Quality quality = MpexAlgorithm::kFiner) : quality(quality) {}
    MpexPreset(const MpexPreset& other) : AudioAlgorithmPreset(), quality(other.quality) {}
    ~MpexPreset() override = default;
    CmObject* clone() const override { return new MpexPreset(*this); }

    MpexAlgorithm::Quality getQuality() const { return quality; }
    void setQuality(MpexAlgorithm::Quality value) { quality = value; }

    IAudioAlgorithmDescription* getDescription() override { return &description; }
    IAudioAlgorithm* createAlgorithm() override;
    using CmObject::isEqual;
    bool isEqual(FUnknown* other) override;
    bool store(FAttributes& attributes) const override;
    // False, the preset unchanged, for a missing or unknown quality.
    bool restore(const FAttributes& attributes) override;

private:
    // Held as a member: destroyed with the preset, never released on its own.
    MpexDescription description;
    MpexAlgorithm::Quality quality;
};

} // namespace vorn
