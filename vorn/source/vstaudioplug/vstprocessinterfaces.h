// The processing side of a hosted plug-in as the host sees it: bus information, processing set-up,
// time context, the per-call process record and the component and audio-processor interfaces.
#pragma once

#include "base/fobject.h"
#include "base/ibstream.h"

#include <cstdint>

namespace vorn::Vst {

// Media types, bus directions and bus types.
constexpr int32_t kAudio = 0;
constexpr int32_t kEvent = 1;
constexpr int32_t kInput = 0;
constexpr int32_t kOutput = 1;
constexpr int32_t kMain = 0;
constexpr int32_t kAux = 1;

// Processing modes and sample sizes of a set-up.
constexpr int32_t kRealtime = 0;
constexpr int32_t kPrefetch = 1;
constexpr int32_t kOffline = 2;
constexpr int32_t kSample32 = 0;

// A speaker arrangement as a bit set of speakers (the bit order of ASpeakerProperty).
using SpeakerArrangement = uint64_t;

struct BusInfo
{
    int32_t mediaType = kAudio;
    int32_t direction = kInput;
    int32_t channelCount = 0;
    char16_t name[128] = {};
    int32_t busType = kMain;
    uint32_t flags = 0;
};

struct ProcessSetup
{
    int32_t processMode = kRealtime;
    int32_t symbolicSampleSize = kSample32;
    int32_t maxSamplesPerBlock = 0;
    double sampleRate = 0.0;
};

// The chord at the position; always zero here.
struct Chord
{
    uint8_t keyNote = 0;
    uint8_t rootNote = 0;
    int16_t chordMask = 0;
};

// A timecode frame rate: whole frames per second and the kind of rate.
struct FrameRate
{
    static constexpr uint32_t kPullDownRate = 1u << 0;
    static constexpr uint32_t kDropRate = 1u << 1;

    uint32_t framesPerSecond = 0;
    uint32_t flags = 0;
};

// The time context of one processing call, 112 bytes; a field is meaningful only when its valid
// flag is in state.
struct ProcessContext
{
    static constexpr uint32_t kPlaying = 1u << 1;
    static constexpr uint32_t kCycleActive = 1u << 2;
    static constexpr uint32_t kRecording = 1u << 3;
    static constexpr uint32_t kSystemTimeValid = 1u << 8;
    static constexpr uint32_t kProjectTimeMusicValid = 1u << 9;
    static constexpr uint32_t kTempoValid = 1u << 10;
    static constexpr uint32_t kBarPositionValid = 1u << 11;
    static constexpr uint32_t kCycleValid = 1u << 12;
    static constexpr uint32_t kTimeSigValid = 1u << 13;
    static constexpr uint32_t kSmpteValid = 1u << 14;
    static constexpr uint32_t kClockValid = 1u << 15;

    uint32_t state = 0;
    double sampleRate = 0.0;
    int64_t projectTimeSamples = 0;
    int64_t systemTime = 0;
    int64_t continuousTimeSamples = 0;
    double projectTimeMusic = 0.0;
    double barPositionMusic = 0.0;
    double cycleStartMusic = 0.0;
    double cycleEndMusic = 0.0;
    double tempo = 0.0;
    int32_t timeSigNumerator = 0;
    int32_t timeSigDenominator = 0;
    Chord chord;
    int32_t smpteOffsetSubframes = 0;
    FrameRate frameRate;
    int32_t samplesToNextClock = 0;
};
static_assert(sizeof(ProcessContext) == 112, "plug-ins read the context as 112 bytes");

using ParamID = uint32_t;
using ParamValue = double;

// The points of one parameter's changes within a call, by sample offset.
class IParamValueQueue
{
public:
    virtual ParamID getParameterId() = 0;
    virtual int32_t getPointCount() = 0;
    // kResultFalse for an index outside the point count.
    virtual tresult getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) = 0;
    // The index of the point written; a full queue takes the point in place of its last one.
    virtual tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) = 0;

protected:
    ~IParamValueQueue() = default;
};

// The parameter changes of one call: one queue per changed parameter.
class IParameterChanges
{
public:
    virtual int32_t getParameterCount() = 0;
    // Null outside the range.
    virtual IParamValueQueue* getParameterData(int32_t index) = 0;
    // A new queue for the parameter, also when one already carries it; null when no queue is
    // left.
    virtual IParamValueQueue* addParameterData(ParamID id, int32_t& index) = 0;

protected:
    ~IParameterChanges() = default;
};

// Events (notes and the like) are passed through; no built-in plug-in reads or writes them.
class IEventList;

// One bus's channels for a call; bit i of silenceFlags: channel i is silent.
struct AudioBusBuffers
{
    int32_t numChannels = 0;
    uint64_t silenceFlags = 0;
    float** channelBuffers32 = nullptr;
};

struct ProcessData
{
    int32_t processMode = kRealtime;
    int32_t symbolicSampleSize = kSample32;
    int32_t numSamples = 0;
    int32_t numInputs = 0;
    int32_t numOutputs = 0;
    AudioBusBuffers* inputs = nullptr;
    AudioBusBuffers* outputs = nullptr;
    IParameterChanges* inputParameterChanges = nullptr;
    IParameterChanges* outputParameterChanges = nullptr;
    IEventList* inputEvents = nullptr;
    IEventList* outputEvents = nullptr;
    ProcessContext* processContext = nullptr;
};

// The plug-in's component: its busses, its activation and its state. Control thread.
class IComponent : public FUnknown
{
public:
    static const FUID& iid();

    virtual int32_t getBusCount(int32_t mediaType, int32_t direction) = 0;
    virtual tresult getBusInfo(int32_t mediaType, int32_t direction, int32_t index, BusInfo& info) = 0;
    virtual tresult activateBus(int32_t mediaType, int32_t direction, int32_t index, bool state) = 0;
    virtual tresult setActive(bool state) = 0;
    // The plug-in's own state, read from or written to the stream; kInvalidArgument for null.
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;

protected:
    ~IComponent() = default;
};

// The plug-in's audio processing. process runs on a real-time thread; the rest in a control
// thread while the plug-in is not processed.
class IAudioProcessor : public FUnknown
{
public:
    static const FUID& iid();

    // kResultFalse when the plug-in does not take the arrangements (it keeps its own).
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32_t numIns, SpeakerArrangement* outputs,
                                       int32_t numOuts) = 0;
    virtual tresult getBusArrangement(int32_t direction, int32_t index, SpeakerArrangement& arrangement) = 0;
    virtual uint32_t getLatencySamples() = 0;
    virtual tresult setupProcessing(const ProcessSetup& setup) = 0;
    virtual tresult setProcessing(bool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32_t getTailSamples() = 0;

protected:
    ~IAudioProcessor() = default;
};

// Optional: where the host tells the plug-in how late its output is presented.
class IAudioPresentationLatency : public FUnknown
{
public:
    static const FUID& iid();

    virtual tresult setAudioPresentationLatencySamples(int32_t direction, int32_t busIndex, uint32_t samples) = 0;

protected:
    ~IAudioPresentationLatency() = default;
};

// One call of a plug-in that changes the length of the audio: it reads up to inputSamples
// (0 while the caller drains it) and writes up to outputCapacity samples per channel, and tells
// how many it consumed and produced.
struct OfflineVariableRequest
{
    float** inputs = nullptr;
    float** outputs = nullptr;
    int32_t inputSamples = 0;
    int32_t outputCapacity = 0;
    int32_t consumed = 0;
    int32_t produced = 0;
};

// Optional: the offline extension of a plug-in made for this system's offline audio processes.
class IOfflineProcessor : public FUnknown
{
public:
    static const FUID& iid();

    // Above 0: output length = input length / ratio.
    virtual float getOfflineRatio() = 0;
    // The number of samples that will be fed; kResultOk when the plug-in takes it.
    virtual tresult setOfflineSampleCount(int32_t count) = 0;
    // data carries the parameter changes and the context; the audio is in the request.
    virtual tresult processVariable(ProcessData& data, OfflineVariableRequest& request) = 0;

protected:
    ~IOfflineProcessor() = default;
};

// The component class category of processing plug-ins in the component registry.
constexpr const char* kAudioModuleClass = "Audio Module Class";

} // namespace vorn::Vst
