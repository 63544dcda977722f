// The interfaces of the audio-algorithm framework: the algorithm, its time-stretch and pitch
// faces, its input and the curves it follows.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

// A curve of points that maps one number to another.
class ICurve : public FUnknown
{
public:
    static const FUID& iid();

    virtual double evaluate(double x) = 0;
    virtual int32_t countPoints() = 0;
    // (-1, -1) for a missing point.
    virtual void getPoint(int32_t index, double& x, double& y) = 0;
};

// The source an algorithm or analyser reads. Result 0 is success.
class IAudioAlgorithmInput : public FUnknown
{
public:
    static const FUID& iid();

    // 0 when at least one frame was read and no read of the source failed; framesRead counts
    // the frames delivered either way.
    virtual tresult read(int64_t frames, float** channels, int64_t& framesRead) = 0;
    // 0 when the actual position equals the request.
    virtual tresult seek(int64_t frame, int64_t& actual) = 0;
    virtual int64_t getPosition() = 0;
    virtual int32_t getChannelCount() = 0;
    virtual int64_t getStartOffset() = 0;
    virtual double getSampleRate() = 0;
    virtual int64_t getLength() = 0;
};

// The algorithm. Parameters are taken only while no input is attached.
class IAudioAlgorithm : public FUnknown
{
public:
    static const FUID& iid();

    // Results of the framework's operations.
    enum Result : tresult
    {
        kOk = 0,
        kBadArgument = 1,
        kOutOfRange = 2,
        kPrepareFailed = 3,
        kAnalysisMissing = 4,
        kNoInput = 5,
        kRenderFailed = 6,
    };

    // kOutOfRange when a factor or curve leaves the algorithm's range; else kOk, with
    // changesAudio (when given) true when the output differs from the input.
    virtual tresult checkSettings(bool* changesAudio) = 0;
    virtual tresult setInput(IAudioAlgorithmInput* input) = 0;
    virtual tresult reserved() = 0;
    // A new algorithm with this one's settings, attached to its input; the caller owns it.
    virtual IAudioAlgorithm* createConfiguredCopy() = 0;
    virtual bool needsAnalysis() = 0;
    virtual const char* getAnalysisDataType() = 0;
    virtual tresult setAnalysisData(FUnknown* data) = 0;
    virtual FUnknown* getAnalysisData() = 0;
    virtual FUnknown* createAnalyzer() = 0;
    virtual tresult process(int32_t count, float** outputs, int32_t& produced) = 0;
    virtual tresult setPosition(int64_t target, int64_t* actual) = 0;
    virtual int64_t getPosition() = 0;
    virtual int64_t getTargetLength(IAudioAlgorithmInput* input) = 0;
};

class ITimeStretchAlgorithm : public FUnknown
{
public:
    static const FUID& iid();

    virtual bool setStretchFactor(double factor) = 0;
    virtual bool setStretchCurve(ICurve* curve) = 0;
    virtual double getMaxStretchFactor() = 0;
    virtual double getMinStretchFactor() = 0;
    virtual bool setStretchOption(bool flag) = 0;
};

class IPitchAlgorithm : public FUnknown
{
public:
    static const FUID& iid();

    virtual bool setPitchFactor(double factor) = 0;
    virtual bool setPitchCurve(ICurve* curve) = 0;
    virtual double getMaxPitchFactor() = 0;
    virtual double getMinPitchFactor() = 0;
};

// Without a curve, false when the factor leaves minimum ... maximum. With one, the smallest and
// largest ratio of x span to y span over consecutive points (pairs whose y span is below the
// smallest span are skipped), each times the factor, must lie within the range. changes is
// true unless every checked value is 1.
bool checkStretchRange(double factor, ICurve* curve, double minimum, double maximum, double smallestSpan,
                       bool& changes);
// The factor times the smallest and the largest point value of the curve (the factor alone
// without one) must lie within the range.
bool checkPitchRange(double factor, ICurve* curve, double minimum, double maximum);
// The reciprocals of the ratios checkStretchRange tests (of the factor without a curve) must lie
// within the range.
bool checkTapePitchRange(double factor, ICurve* curve, double minimum, double maximum, double smallestSpan,
                         bool& changes);

} // namespace vorn
