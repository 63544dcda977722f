// ZPlanePitchAnalyzer, the analyser that turns a monophonic input into a pitch-mark list through
// the PSOLA pitch-mark analysis, block by block, with progress and cancel.
#pragma once

#include "audio/algorithms/iaudioanalyzer.h"
#include "audio/buffers/audiobufferpool.h"

#include <memory>

namespace vorn {

class PPitchMarkList;
class PitchMarkStore;
class PsolaAnalysis;

namespace Tarvolund::AudioAlgorithm {

// Holds analysis objects only during an analysis (until the next one after a failure). One
// thread at a time; the last successful analysis is kept process-wide until shut-down.
class ZPlanePitchAnalyzer : public CmObject, public IAudioAnalyzer
{
public:
    VORN_DECLARE_CMCLASS(ZPlanePitchAnalyzer, CmObject)

    ZPlanePitchAnalyzer(int32_t pitchFollowerActive = 0, int32_t initialGrainSize = 1024, int32_t efficientMode = 0);
    ZPlanePitchAnalyzer(const ZPlanePitchAnalyzer& other);
    CmObject* clone() const override { return new ZPlanePitchAnalyzer(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    IAnalysisData* analyze(IAudioAlgorithmInput* input, AnalysisProgress* progress, const uint8_t* cancel) override;
    bool isCompatible(IAttributes* analyzerInfo) override;
    const char* getDataType() override;

    // The list of the last successful analysis, or null; no reference added.
    static PPitchMarkList* lastAnalysis();
    // Releases the kept list and records; the shut-down procedure runs it.
    static bool releaseLastAnalysis();

protected:
    ~ZPlanePitchAnalyzer() override;

private:
    PPitchMarkList* buildMarkList();
    void writeAnalyzerInfo(PPitchMarkList& list);
    void rememberLastAnalysis(PPitchMarkList* list);
    void releaseLibraryObjects();

    std::unique_ptr<PsolaAnalysis> analysis;
    std::unique_ptr<PitchMarkStore> marks;
    AudioBuffer work;
    std::unique_ptr<float*[]> channels;
    int32_t pitchFollowerActive;
    int32_t initialGrainSize;
    int32_t efficientMode;
};

} // namespace Tarvolund::AudioAlgorithm
} // namespace vorn
