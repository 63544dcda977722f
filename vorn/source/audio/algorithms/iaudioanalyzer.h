// IAudioAnalyzer, the analyser an algorithm that needs analysis data hands out, and
// AnalysisProgress, the progress display the analysis driver gives it.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class IAttributes;
class IAudioAlgorithmInput;
class IAnalysisData;

class AnalysisProgress
{
public:
    virtual ~AnalysisProgress() = default;
    virtual void setText(const char16_t* text) = 0;
    virtual void setStepCount(int64_t steps) = 0;
    virtual void setStep(int32_t step) = 0;
};

class IAudioAnalyzer : public FUnknown
{
public:
    static const FUID& iid();

    // New analysis data owned by the caller, or null on failure or when the flag byte holds 1
    // after a block. Runs in the calling thread.
    virtual IAnalysisData* analyze(IAudioAlgorithmInput* input, AnalysisProgress* progress, const uint8_t* cancel) = 0;
    // Whether data made with the stored settings may stand for a new analysis.
    virtual bool isCompatible(IAttributes* analyzerInfo) = 0;
    virtual const char* getDataType() = 0;
};

} // namespace vorn
