// VstOpTrack: playback reads with their bad-number and clock-start guards, the monitored input,
// and the fades between sources.
#include "vstprocessor/vstoptrack.h"

#include "vstprocessor/iaudioplaybackstream.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"

#include "audio/primitives/optaudioprimitives.h"
#include "base/classfactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn {

namespace {

constexpr float kAntiDenormal = 1e-10f;

FUnknown* createTrack()
{
    return static_cast<VstOpBus*>(new VstOpTrack());
}

bool isDenormal(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0;
}

} // namespace

MetaClass VstOpTrack::metaClass("VstOpTrack", &createTrack, nullptr, &VstOpBus::metaClass);

VstOpTrack::VstOpTrack() : VstOpBus("", kVstBusDefault) {}

VstOpTrack::VstOpTrack(const char* name, IAudioPlaybackStream* stream, VstOpRecorder* recorder)
    : VstOpBus(name, kVstBusTrack), stream_(stream), recorder_(recorder)
{
}

VstOpTrack::VstOpTrack(const VstOpTrack& other)
    : VstOpBus(other), INativeMonitor(), stream_(other.stream_), recorder_(other.recorder_),
      playWhileStopped_(other.playWhileStopped_.load()), monitoring_(other.monitoring_),
      monitoringRequested_(other.monitoringRequested_.load()), playbackMuted_(other.playbackMuted_),
      playbackMuteRequested_(other.playbackMuteRequested_.load()), fadeOutPending_(other.fadeOutPending_),
      fadeInPending_(other.fadeInPending_), directMonitoring_(other.directMonitoring_.load())
{
}

tresult VstOpTrack::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<INativeMonitor>(this, iid, obj))
        return kResultOk;
    return VstOpBus::queryInterface(iid, obj);
}

double VstOpTrack::getMonitoringLatency()
{
    return rampFrames_ * sampleRateInverse_ + timeOffset_;
}

double VstOpTrack::setMonitoring(bool on)
{
    monitoringRequested_.store(on);
    return getMonitoringLatency();
}

void VstOpTrack::setRecorder(VstOpRecorder* recorder)
{
    // The recorder's unit now feeds this one: the root restarts with the new order.
    VstScopedRootStop change(root_, VstScopedRootStop::Wait::kUntilLeft);
    recorder_ = recorder;
    if (root_)
        root_->requestRebuild();
}

void VstOpTrack::start()
{
    if (!isEnabled())
        return;
    VstOpBus::start();
    monitoring_ = monitoringRequested_.load();
    playbackMuted_ = playbackMuteRequested_.load();
    fadeOutPending_ = false;
    fadeInPending_ = false;
}

bool VstOpTrack::readPlayback()
{
    float* const* outputs = getOutputs(0);
    const int32_t channels = getOutputChannels();
    if (!stream_ || !outputs || channels <= 0 || !root_)
        return false;
    const VstProcessContext::BlockClock clock = root_->readClock();
    if (!clock.isRunning() && playWhileStopped_.load() == 0)
        return false;
    const int64_t blockStart = clock.projectPosition(false) + getTimeOffsetSamples();
    if (!stream_->pullSamples(blockStart, blockStart + blockFrames_, static_cast<int16_t>(channels), outputs))
        return false;

    const float last = outputs[0][blockFrames_ - 1];
    if (isDenormal(last)) {
        for (int32_t c = 0; c < channels; ++c)
            gOptAudioprimitives->addAlternating(blockFrames_, outputs[c], kAntiDenormal);
    } else if (!std::isfinite(last)) {
        for (int32_t c = 0; c < channels; ++c)
            gOptAudioprimitives->fill(blockFrames_, outputs[c], 0.0f);
    }

    VstProcessTimer::getInstance()->silenceBeforeStart(clock.timer, blockStart, blockFrames_, outputs, channels);
    return true;
}

void VstOpTrack::copyMonitoredInput()
{
    float* const* outputs = getOutputs(0);
    if (!outputs)
        return;
    int32_t wrap = 0;
    for (int32_t i = 0; i < getOutputChannels(); ++i) {
        float* input = recorder_->getChannelBuffer(i - wrap);
        if (!input && i > 0 && wrap == 0) {
            // A narrower input repeats across the wider track: a mono input reaches both sides.
            wrap = i;
            input = recorder_->getChannelBuffer(i - wrap);
        }
        if (input)
            gOptAudioprimitives->copyWithGain(blockFrames_, input, outputs[i], 1.0f);
        else
            gOptAudioprimitives->fill(blockFrames_, outputs[i], 0.0f);
    }
}

void VstOpTrack::fade(bool in)
{
    float* const* outputs = getOutputs(0);
    // A block too short for a ramp (under 4 samples) has none: it fades in at once, and fades
    // out to silence from its first sample.
    const int32_t ramp = std::clamp(rampFrames_, 0, std::max(blockFrames_, 0));
    if (!outputs || (in && ramp == 0))
        return;
    const float step = ramp > 0 ? 1.0f / static_cast<float>(ramp) : 0.0f;
    for (int32_t c = 0; c < getOutputChannels(); ++c) {
        float* samples = outputs[c];
        for (int32_t k = 0; k < ramp; ++k)
            samples[k] *= in ? static_cast<float>(k + 1) * step : 1.0f - static_cast<float>(k + 1) * step;
        if (!in && ramp < blockFrames_)
            gOptAudioprimitives->fill(blockFrames_ - ramp, samples + ramp, 0.0f);
    }
}

bool VstOpTrack::process()
{
    const bool wantMonitoring = monitoringRequested_.load();
    const bool wantMuted = playbackMuteRequested_.load();
    if (wantMonitoring != monitoring_ || wantMuted != playbackMuted_)
        fadeOutPending_ = true;
    bool result = false;
    if (!monitoring_) {
        result = !playbackMuted_ && readPlayback();
        if (!result)
            fadeInPending_ = false;
    } else if (recorder_ && !directMonitoring_.load()) {
        copyMonitoredInput();
        result = true;
    }
    if (fadeOutPending_) {
        if (result)
            fade(false);
        fadeOutPending_ = false;
        fadeInPending_ = true;
        monitoring_ = wantMonitoring;
        playbackMuted_ = wantMuted;
    } else if (fadeInPending_ && result) {
        fade(true);
        fadeInPending_ = false;
    }
    return result;
}

void VstOpTrack::compensateDelay(VstLatencyPassContext& context)
{
    delayValue_ = std::max(context.startOffset, 0);
    if (recorder_) {
        // The recorder's blocks are the input as it arrives, which no offset reads ahead: it
        // stamps them with the project position of the block that captured them, and a take
        // takes off the input's latency by the record latency. Stamped with this track's offset
        // instead, a take would land that much late, and differently for every track recording
        // the same input.
        VstLatencyPassContext forRecorder{0};
        recorder_->compensateDelay(forRecorder);
    }
    applyStoredDelay();
}

} // namespace vorn
