// AudioAlgorithmBase, the base of the time-stretch and pitch algorithms: the attached input, the
// output ring of 12 blocks and the target position that drives rendering.
#pragma once

#include "audio/algorithms/iaudioalgorithm.h"
#include "audio/buffers/audiobufferpool.h"

#include <memory>

namespace vorn {

// The framework's part of every algorithm. One thread at a time: the thread that pulls output.
// The ring's memory comes from the buffer pool and goes back there.
class AudioAlgorithmBase : public CmObject, public IAudioAlgorithm
{
public:
    VORN_DECLARE_CMCLASS(AudioAlgorithmBase, CmObject)

    static constexpr int32_t kRingBlocks = 12;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // kOk for the same input, for none (the input there is detached) and when accepted;
    // kAnalysisMissing when analysis data is needed and missing, kPrepareFailed when the
    // preparation fails (the input is released in both cases).
    tresult setInput(IAudioAlgorithmInput* input) override;
    tresult reserved() override { return kOk; }
    bool needsAnalysis() override { return false; }
    const char* getAnalysisDataType() override { return nullptr; }
    tresult setAnalysisData(FUnknown* data) override { return kBadArgument; }
    FUnknown* getAnalysisData() override { return nullptr; }
    FUnknown* createAnalyzer() override { return nullptr; }
    // Fills count frames per channel; fewer at the end of the target. kNoInput, kBadArgument,
    // kRenderFailed.
    tresult process(int32_t count, float** outputs, int32_t& produced) override;
    // Seeks the input to the source of the target; kNoInput, kBadArgument for a missing out
    // value or a target outside 0 ... target length.
    tresult setPosition(int64_t target, int64_t* actual) override;
    int64_t getPosition() override { return delivered; }

    IAudioAlgorithmInput* getInput() const { return input; }

protected:
    AudioAlgorithmBase() = default;
    ~AudioAlgorithmBase() override;

    // The source position of a target position.
    virtual double targetToSource(int64_t target) = 0;
    // The frames one render call is asked for at a time; 0 before a preparation.
    virtual int32_t getBlockSize() = 0;
    // Appends exactly count frames at renderPosition() through outputChannels().
    virtual bool render(int64_t count) = 0;
    virtual bool prepare() = 0;
    // Frees the work state of the algorithm.
    virtual bool reset() = 0;

    bool hasInput() const { return input != nullptr; }
    // Frames rendered so far: the target position of the next frame render appends.
    int64_t renderPosition() const { return rendered; }
    float** outputChannels() const { return outputs.get(); }

private:
    bool setUpRing();
    void freeRing();
    void detachInput();

    IAudioAlgorithmInput* input = nullptr;
    int64_t rendered = 0;
    int64_t delivered = 0;
    bool prepared = false;
    int32_t ringChannels = 0;
    int64_t ringFrames = 0;
    AudioBuffer ring;
    std::unique_ptr<float*[]> outputs;
};

} // namespace vorn
