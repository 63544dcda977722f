// TScrubClockProvider, the scrub and shuttle speed clock of the audio engine: requested speeds
// become a smooth playback speed between -1 and 1 and a position in samples that advance block
// by block with the engine.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "gui/app/upointercapture.h"
#include "transport/ishuttleclockprovider.h"
#include "transport/iwakeup.h"
#include "transport/tgtransport.h"

#include <atomic>
#include <cstdint>

namespace vorn {

class FMessage;
class PAudioDevice;
class UValue;
class UView;

// Requests come from the GUI thread and, for the jog wheel, from the transport's task; process
// runs once per audio block on the engine's thread and neither allocates nor waits. Requests hold
// the clock's spin lock; process and cancelStart only try it, and a block that finds a request
// under way keeps the speed and position it has. The values read without the lock (the
// position, the speeds, the ramp and the stopped flag) are atomics. The speed ramps over the
// block in chunks of 32 samples. Mouse scrubbing reads the pointer's movement
// through the clock's own pointer capture.
class TScrubClockProvider : public CmObject, public IShuttleClockProvider, public IWakeup
{
public:
    VORN_DECLARE_TYPE(TScrubClockProvider, CmObject)

    static constexpr int32_t kRingSize = 5;
    static constexpr int32_t kChunk = 32;
    // States of the speed ramp.
    enum State : int32_t
    {
        kRest = 0,
        kStarting = 1,
        kFollowing = 2,
        kStopping = 3,
    };

    // The movement sources, each with its moving flag and smoothed speed.
    enum Source : int32_t
    {
        kJogSource = 0,
        kMouseSource = 1,
    };
    // Mouse input older than this ends the scrubbing at the next idle pass.
    static constexpr int64_t kMouseTimeoutNs = 100000000;
    // At most this many mouse readings per second are applied.
    static constexpr double kMostMouseRate = 25.0;

    // The system time in nanoseconds (milliseconds of a steady clock times 1,000,000).
    using TimeSource = int64_t (*)();

    // The engine whose sample rate the position counts in; null takes the audio engine device.
    // Not referenced: the engine outlives its clocks. Requests "now" read the time source (null:
    // the steady clock), which process's times must share.
    explicit TScrubClockProvider(PAudioDevice* engine = nullptr, TimeSource timeSource = nullptr);

    // Interface slots: attach joins the GUI controller's idle clients (nothing without a
    // controller); detach leaves them and ends the polling of the jog wheel; start is the speed
    // request; onTransportStop enables; locate sets the position (when stopped or restart);
    // getState answers the stopped flag (1 idle); setHolding and isHolding are the stop request.
    void attach() override;
    void detach() override;
    void setSpeed(double speed) override;
    void start(double positionSeconds, bool startFlag, double speed, double timeNs) override;
    void onTransportStop(bool enable) override { enabled_.store(enable); }
    void stop(bool markStopped) override;
    void locate(const TTime& time, bool force) override;
    double getPosition() override;
    // The jog wheel, an endless value read normalised (0 to 1, wrapping), polled every 0.04 s by
    // a task on the global transport's real-time clock, which runs whether or not the transport
    // runs. GUI thread: the clock follows the value as a dependent and hands each change to the
    // poll through an atomic, so the poll never reads the value itself.
    void attachJogValue(UValue* value) override;
    int32_t getState() override { return stopped_; }
    // The jog poll (time: the transport's real-time clock, seconds): the wheel's turn since the
    // last poll, wrapped into -0.5..0.5, is requested as a speed.
    void wakeup(int32_t id, double time) override;
    // A change of the jog value (GUI thread): its normalised value is what the next poll reads.
    void onChanged(CmObject* changedObject, int32_t message) override;
    void setHolding(bool stopRequest) override;
    bool isHolding() override { return stopRequest_; }
    // Whether the clock is one of the GUI controller's idle clients.
    bool isAttached() const { return attached_; }

    // Once per audio block of the length in samples; nothing for 0, without an engine or while a
    // request holds the lock.
    void process(int32_t blockLength, int64_t nowNs);
    // The same at the time source's now.
    void process(int32_t blockLength) { process(blockLength, nowNs()); }
    // The position after a block of the length at the ramping speed; the clock is unchanged.
    double advancePosition(int32_t blockLength) const;
    // The ramp a reader resamples with: the chunk length, the first chunk's speed, and the
    // answer, the increment per chunk.
    double getSpeedRamp(int32_t blockLength, int32_t& chunkLength, double& firstSpeed) const;
    // The requested speed at the time: the newest request not after it, moving linearly from
    // the request before it over their interval (at most 50 ms); 0 when none is that old.
    double speedAt(int64_t timeNs) const;

    // Mouse scrubbing, GUI thread. The capture follows the view (nothing while one runs); every
    // mouse move reads the capture's horizontal movement, at most 25 times a second, and
    // requests the smoothed speed it gives.
    void beginMouseCapture(UView* view);
    void endMouseCapture();
    bool isMouseCaptured() const { return mouseTracker_.isActive(); }
    void onMouseMove();
    // Requests speed 0 at the clock's own position and forgets the mouse activity, the pending
    // stop and the sources' movement.
    void reset();
    // While starting, back to rest with a rest count of 2: the reader found the block's range
    // outside the audio it holds. Engine thread, beside process.
    void cancelStart();
    // Under the lock: a source's movement (in its units per update) at the rate of updates per second becomes a
    // smoothed speed, scaled by the gain and the transport device's zoom (no limit until a time
    // editor reports one), held to -1..1 and requested at the position; a source that stopped
    // moving requests speed 0 once 50 ms have passed. Times are the clock's own (its time
    // source, in seconds). Answers the requested speed, 0 when none.
    double applySourceMovement(double movement, double nowSeconds, double rate, int32_t source, double smoothing,
                               double gain, double positionSeconds);
    // "Idle": mouse input that has rested for 100 ms or more resets the clock. 0 otherwise.
    int64_t notify(FMessage* message) override;

    double getSpeed() const { return speed_; }
    double getPositionSamples() const { return position_; }
    int32_t getRampState() const { return state_; }
    // The blocks of the start or stop ramp still to run, and its length in blocks.
    int32_t getRampCount() const { return rampCount_; }
    int32_t getRampLength() const { return rampLength_; }

protected:
    // Ends the jog poll: the transport's task must not outlive its target.
    ~TScrubClockProvider() override;

private:
    struct Request
    {
        double speed;
        int64_t time;
    };
    double sampleRate() const;
    // The bodies of start, setSpeed and process, under the lock.
    void startLocked(double positionSeconds, bool startFlag, double speed, double timeNs);
    void applySpeed(double speed);
    void processLocked(int32_t blockLength, int64_t timeNs);
    void append(double speed, int64_t timeNs);
    static int64_t steadyNs();
    int64_t nowNs() const { return timeSource_(); }

    PAudioDevice* engine_;
    TimeSource timeSource_;
    std::atomic<int32_t> stopped_{1};
    std::atomic<int32_t> state_{kRest};
    std::atomic<double> previousSpeed_{0.0};
    std::atomic<double> speed_{0.0};
    std::atomic<double> position_{0.0};
    // The requests and the engine's ramp steps: under the lock only.
    Request ring_[kRingSize] = {};
    int32_t newest_ = 0;
    int32_t blockCounter_ = 0;
    double step_ = 0.0;
    // The blocks at rest without a request before the clock stops.
    int32_t restCount_ = 2;
    std::atomic<int32_t> rampCount_{0};
    std::atomic<int32_t> rampLength_{1};
    bool pending_ = false;
    std::atomic<bool> stopRequest_{false};
    std::atomic<bool> enabled_{false};
    // The jog value followed (GUI thread only), its latest normalised value as the GUI saw it and
    // the value of the last poll; the poll reads only the atomics.
    IPtr<UValue> jogSource_;
    std::atomic<bool> jogAttached_{false};
    std::atomic<double> jogValue_{0.0};
    std::atomic<double> jogLast_{0.0};
    // The time of the last jog poll; below 0 before the first.
    double lastWakeup_ = -1.0;
    // The task that polls the jog wheel, and the transport that runs it (held, so that the
    // task is taken out of that one); null while none.
    IPtr<TGTransport> jogTransport_;
    TGTransport::TTask* jogTask_ = nullptr;
    bool attached_ = false;
    int64_t lastMouseActivity_ = 0;
    double lastMouseTime_ = 0.0;
    UPointerCapture mouseTracker_;
    // Held by every request (the jog's task on the transport's clock thread, the mouse, the idle
    // reset and the transport device on the GUI thread) and tried by the engine's blocks.
    FSpinLock sourceLock_;
    bool moving_[2] = {false, false};
    // When a source that stopped moving requests speed 0; 0 for none.
    double pendingStopTime_ = 0.0;
    double smoothedSpeed_[2] = {0.0, 0.0};
};

} // namespace vorn
