// VstOpTrack, the first operator of an audio track's channel: it pulls the track's playback or
// the monitored input of its recorder into its buffers, fading at every change of source.
#pragma once

#include "vstprocessor/inativemonitor.h"
#include "vstprocessor/vstopbus.h"

#include <atomic>
#include <cstdint>

namespace vorn {

class IAudioPlaybackStream;
class VstOpRecorder;

// process and start run on the real-time thread of the track's unit; the setters are single
// stores from the GUI thread that take effect at the next block boundary. Neither the stream nor
// the recorder is owned.
class VstOpTrack : public VstOpBus, public INativeMonitor
{
public:
    VORN_DECLARE_CMCLASS(VstOpTrack, VstOpBus)

    VstOpTrack();
    VstOpTrack(const char* name, IAudioPlaybackStream* stream, VstOpRecorder* recorder);

    CmObject* clone() const override { return new VstOpTrack(*this); }

    uint32_t addRef() override { return VstOpBus::addRef(); }
    uint32_t release() override { return VstOpBus::release(); }
    // Answers INativeMonitor with its monitoring side, everything else as a bus.
    tresult queryInterface(const uint8_t* iid, void** obj) override;

    // The ramp's length plus the time offset, in seconds.
    double getMonitoringLatency() override;
    // Requests monitoring; answers getMonitoringLatency.
    double setMonitoring(bool on) override;

    // Only while enabled: the bus's start, then the requested states at once, without fades.
    void start() override;
    // True when the outputs hold audio of this block.
    bool process() override;
    // 1 with a recorder, else 0.
    int32_t countSources() const override { return recorder_ ? 1 : 0; }
    int32_t getInputLatency() override { return delayValue_; }
    // The track plays the offset the context carries that much earlier: the delay value becomes
    // it; a recorder then takes its part with no offset, its blocks being the live input; the
    // time offset becomes the delay value.
    void compensateDelay(VstLatencyPassContext& context) override;

    // Asks the root to rebuild its processing order: the recorder's unit now feeds this one.
    void setRecorder(VstOpRecorder* recorder);
    VstOpRecorder* getRecorder() const { return recorder_; }
    void setStream(IAudioPlaybackStream* stream) { stream_ = stream; }
    IAudioPlaybackStream* getStream() const { return stream_; }
    void setMonitoringRequested(bool on) { monitoringRequested_.store(on); }
    bool isMonitoringRequested() const { return monitoringRequested_.load(); }
    void setPlaybackMuteRequested(bool on) { playbackMuteRequested_.store(on); }
    bool isPlaybackMuteRequested() const { return playbackMuteRequested_.load(); }
    void setDirectMonitoring(bool on) { directMonitoring_.store(on); }
    void setPlayWhileStopped(int32_t mode) { playWhileStopped_.store(mode); }

    bool isMonitoring() const { return monitoring_; }
    bool isPlaybackMuted() const { return playbackMuted_; }

protected:
    VstOpTrack(const VstOpTrack& other);
    ~VstOpTrack() override = default;

    bool readPlayback();
    void copyMonitoredInput();
    void fade(bool in);

    IAudioPlaybackStream* stream_ = nullptr;
    VstOpRecorder* recorder_ = nullptr;
    std::atomic<int32_t> playWhileStopped_{0};
    bool monitoring_ = false;
    std::atomic<bool> monitoringRequested_{false};
    bool playbackMuted_ = false;
    std::atomic<bool> playbackMuteRequested_{false};
    bool fadeOutPending_ = false;
    bool fadeInPending_ = false;
    std::atomic<bool> directMonitoring_{false};
};

} // namespace vorn
