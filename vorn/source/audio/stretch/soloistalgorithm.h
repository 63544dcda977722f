// SoloistAlgorithm, the monophonic stretcher and pitch shifter by pitch-synchronous overlap-add
// over the pitch marks of its input.
#pragma once

#include "audio/algorithms/audioalgorithmbase.h"
#include "base/tarray.h"

#include <memory>

namespace vorn {

class IPitchMarks;
struct PitchMark;

namespace Tarvolund::AudioAlgorithm {

// Parameters and analysis data are taken only while no input is attached; an input is refused
// for settings the settings check refuses. Processing reads copies of the curves made as the
// input comes, after the check: an owner's later edits reach it only at the next attach. A curve
// that is not the framework's Curve cannot be copied, and an input is refused with it. One
// thread at a time.
class SoloistAlgorithm : public AudioAlgorithmBase, public ITimeStretchAlgorithm, public IPitchAlgorithm
{
public:
    VORN_DECLARE_CMCLASS(SoloistAlgorithm, AudioAlgorithmBase)

    struct SourceSegment
    {
        double factor = 0.0;
        int32_t period = 0;
        const PitchMark* mark = nullptr;
        bool operator==(const SourceSegment& other) const
        {
            return factor == other.factor && period == other.period && mark == other.mark;
        }
    };
    struct TargetSegment
    {
        int32_t sourceIndex = -1;
        int64_t targetPosition = 0;
        bool operator==(const TargetSegment& other) const
        {
            return sourceIndex == other.sourceIndex && targetPosition == other.targetPosition;
        }
    };

    SoloistAlgorithm();
    SoloistAlgorithm(const SoloistAlgorithm& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new SoloistAlgorithm(*this); }

    tresult checkSettings(bool* changesAudio) override;
    IAudioAlgorithm* createConfiguredCopy() override { return nullptr; }
    bool needsAnalysis() override { return true; }
    const char* getAnalysisDataType() override;
    // Pitch marks whose analyser settings a Soloist analyser accepts; kBadArgument otherwise or
    // once an input is attached.
    tresult setAnalysisData(FUnknown* data) override;
    // The held pitch marks' analysis data, no reference added; null without marks.
    FUnknown* getAnalysisData() override;
    // A new analyser owned by the caller.
    FUnknown* createAnalyzer() override;
    tresult setPosition(int64_t target, int64_t* actual) override;
    int64_t getTargetLength(IAudioAlgorithmInput* input) override;

    bool setStretchFactor(double factor) override;
    bool setStretchCurve(ICurve* curve) override;
    double getMaxStretchFactor() override { return 1000.0; }
    double getMinStretchFactor() override { return 0.001; }
    bool setStretchOption(bool flag) override { return hasInput() ? false : flag; }
    bool setPitchFactor(double factor) override;
    bool setPitchCurve(ICurve* curve) override;
    double getMaxPitchFactor() override { return 1000.0; }
    double getMinPitchFactor() override { return 0.001; }
    // The pitch follows the local stretch; taken also while an input is attached.
    void setTapeStyle(bool value) { tapeStyle = value; }
    bool isTapeStyle() const { return tapeStyle; }

    int32_t countSourceSegments() const { return sources.total(); }
    int32_t countTargetSegments() const { return targets.total(); }
    const SourceSegment& sourceSegment(int32_t index) const { return sources[index]; }
    const TargetSegment& targetSegment(int32_t index) const { return targets[index]; }

protected:
    ~SoloistAlgorithm() override;

    double targetToSource(int64_t target) override;
    int32_t getBlockSize() override { return 1024; }
    bool render(int64_t count) override;
    bool prepare() override;
    bool reset() override;

private:
    bool planSegments(int64_t limit);
    int32_t findTargetSegment(int64_t target);
    // The output of the interval from target segment cur to next in the grain output; its
    // length, or -1 on failure.
    int64_t renderGrain(int32_t cur, int32_t next);
    bool readSpan(int64_t start, int64_t frames, float* const* channels);
    float fade(int64_t j, int64_t window) const;
    // The curves processing reads: while an input is attached the copies made as it came, else
    // the owner's.
    ICurve* stretchInUse() const { return hasInput() ? attachedStretch.get() : stretchCurve; }
    ICurve* pitchInUse() const { return hasInput() ? attachedPitch.get() : pitchCurve; }

    double stretchFactor = 1.0;
    ICurve* stretchCurve = nullptr;
    double pitchFactor = 1.0;
    ICurve* pitchCurve = nullptr;
    bool tapeStyle = false;
    IPitchMarks* pitchMarks = nullptr;
    IPtr<ICurve> attachedStretch;
    IPtr<ICurve> attachedPitch;

    std::unique_ptr<float[]> fadeTable;
    int32_t channelCount = 0;
    std::unique_ptr<float*[]> grainA;
    std::unique_ptr<float*[]> grainB;
    std::unique_ptr<float*[]> grainOutput;
    AudioBuffer grainBuffer;
    AudioBuffer spanBuffer;
    int32_t lastPair[2] = {-1, -1};
    int32_t firstMark = 0;
    int32_t markCount = 0;
    int32_t markCounter = 0;
    bool planned = false;
    int64_t targetPosition = 0;
    int64_t sourceCursor = 0;
    int64_t step = 0;
    int32_t currentIndex = 0;
    TArray<SourceSegment> sources{0, 10};
    TArray<TargetSegment> targets{0, 10};
};

} // namespace Tarvolund::AudioAlgorithm
} // namespace vorn
