// TScrubClockProvider: speed requests, the per-block speed ramp, the position in samples and
// the polled jog wheel.
#include "transport/tscrubclockprovider.h"

#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/values/uvalue.h"
#include "transport/transportdevice.h"
#include "transport/ttime.h"
#include "vstprocessor/vstdeck.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vorn {

namespace {

// The longest interval a request's speed is ramped over.
constexpr int64_t kLongestRampNs = 50000000;
// Used twice: a start from rest at this speed or slower is set directly without a ramp, and a ramp
// this close to its target takes the target itself, so the smoothing ends instead of creeping on.
constexpr double kLeastSpeed = 0.001;
// The jog wheel's poll and how its turns become speeds.
constexpr int32_t kJogTaskId = 0;
constexpr double kJogPeriod = 0.04;
constexpr double kJogScale = 0.58;
// The share of the new reading in the smoothed speed; the rest comes from the last one. The jog
// keeps 0.6 of its old speed per poll, the mouse 0.2.
constexpr double kJogSmoothing = 0.4;
// Multiplied by the zoom and capped at 1, so the jog is damped only at zooms below 1/3500, while
// the mouse's gain of 1 damps it at any zoom below 1.
constexpr double kJogGain = 3500.0;
// A source that stops moving requests speed 0 this long after its last movement.
constexpr double kStopDelaySeconds = 0.05;
// The mouse's smoothing factor and gain.
constexpr double kMouseSmoothing = 0.8;
constexpr double kMouseGain = 1.0;

} // namespace

TScrubClockProvider::TScrubClockProvider(PAudioDevice* engine, TimeSource timeSource)
    : engine_(engine), timeSource_(timeSource ? timeSource : &steadyNs)
{
}

TScrubClockProvider::~TScrubClockProvider()
{
    // The jog task holds a plain pointer to this clock, so it is removed before any member goes.
    detach();
    if (jogSource_)
        FObject::removeDependent(static_cast<CmObject*>(jogSource_.get()), static_cast<CmObject*>(this));
}

void TScrubClockProvider::attach()
{
    UController* controller = UController::instance();
    if (attached_ || !controller)
        return;
    controller->addIdleClient(this);
    attached_ = true;
}

void TScrubClockProvider::detach()
{
    if (jogTransport_)
        jogTransport_->removeTask(jogTask_);
    // Cleared so that a later attachJogValue adds a new task.
    jogTask_ = nullptr;
    jogTransport_ = nullptr;
    if (!attached_)
        return;
    // Cleared before the controller is asked for, so the flag is right even when the controller
    // has already gone.
    attached_ = false;
    if (UController* controller = UController::instance())
        controller->removeIdleClient(this);
}

int64_t TScrubClockProvider::steadyNs()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Whole milliseconds: two requests within one share a time, and speedAt then jumps to the
    // newer instead of dividing by an interval of 0.
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count() * 1000000;
}

// The rate the engine's blocks count at: the hardware's, also under a pull factor it refused.
double TScrubClockProvider::sampleRate() const
{
    PAudioDevice* engine = engine_ ? engine_ : VstDeck::getEngineDevice();
    return engine ? engine->getEngineRate() : 0.0;
}

void TScrubClockProvider::setSpeed(double speed)
{
    FScopedLock held(sourceLock_);
    applySpeed(speed);
}

void TScrubClockProvider::applySpeed(double speed)
{
    // The pair spans one block's ramp, from the speed it replaces to the new one. Setting the same
    // speed twice therefore gives a flat block.
    previousSpeed_.store(speed_.load());
    speed_.store(speed);
}

void TScrubClockProvider::append(double speed, int64_t timeNs)
{
    // The oldest of the five requests is overwritten. speedAt relies on times rising towards
    // newest_.
    newest_ = (newest_ + 1) % kRingSize;
    ring_[newest_] = {speed, timeNs};
}

void TScrubClockProvider::start(double positionSeconds, bool startFlag, double speed, double timeNs)
{
    FScopedLock held(sourceLock_);
    startLocked(positionSeconds, startFlag, speed, timeNs);
}

// Requests from all sources end here. While the clock runs, a request only joins the ring and its
// position is ignored; from rest, it also sets the position and arms the ramp. The caller holds
// sourceLock_.
void TScrubClockProvider::startLocked(double positionSeconds, bool startFlag, double speed, double timeNs)
{
    // While the stop request is set, every request counts as speed 0.
    if (stopRequest_)
        speed = 0.0;
    const int64_t time = timeNs < 0.0 ? nowNs() : int64_t(timeNs);
    if (pending_ && !stopped_) {
        append(speed, time);
        return;
    }
    // At rest there is nothing to stop, so position and ring stay as they are.
    if (speed == 0.0)
        return;
    if (std::fabs(speed) <= kLeastSpeed) {
        applySpeed(speed);
        return;
    }
    position_ = positionSeconds * sampleRate();
    // Brings the speed to 0, so that the first block climbs from a standstill.
    applySpeed(0.0);
    append(speed, time);
    pending_ = true;
    // With the flag, process takes over and follows the ring. Without it the clock stays marked
    // stopped: process moves the position at this constant speed and leaves the ramp states alone.
    if (startFlag)
        stopped_ = 0;
    else
        applySpeed(speed);
}

void TScrubClockProvider::stop(bool markStopped)
{
    FScopedLock held(sourceLock_);
    // The next start is then treated as one from rest and sets the position anew.
    pending_ = false;
    append(0.0, nowNs());
    applySpeed(0.0);
    if (markStopped) {
        stopped_ = 1;
        state_ = kRest;
        restCount_ = 2;
    }
}

void TScrubClockProvider::locate(const TTime& time, bool force)
{
    FScopedLock held(sourceLock_);
    // While the clock runs, process advances the position, so a locate without force is ignored.
    if (stopped_ || force)
        position_ = time.getSeconds() * sampleRate();
}

double TScrubClockProvider::getPosition()
{
    const double rate = sampleRate();
    return rate > 0.0 ? position_ / rate : 0.0;
}

void TScrubClockProvider::setHolding(bool stopRequest)
{
    FScopedLock held(sourceLock_);
    stopRequest_ = stopRequest;
    // Lets a running clock ramp down. On a stopped clock it returns early at speed 0, so the
    // position 0.0 given here is not used in either case.
    if (stopRequest)
        startLocked(0.0, true, 0.0, -1.0);
}

// Example: 0.2 requested at 1000 ms and 0.6 at 1040 ms give 0.2 + 0.4 * 10 / 40 = 0.3 at 1050 ms,
// and 0.6 from 1080 ms on. After a long pause the interval is capped, so a first request climbs
// over 50 ms.
double TScrubClockProvider::speedAt(int64_t timeNs) const
{
    for (int32_t back = 0; back < kRingSize; ++back) {
        const int32_t index = (newest_ - back + kRingSize) % kRingSize;
        const Request& request = ring_[index];
        if (request.time > timeNs)
            continue;
        // For the oldest entry this wraps round to the newest. Its time is not earlier, so the
        // interval is not positive and the request's speed is taken without a ramp.
        const Request& before = ring_[(index - 1 + kRingSize) % kRingSize];
        const int64_t interval = std::min(request.time - before.time, kLongestRampNs);
        const int64_t passed = timeNs - request.time;
        if (interval > 0 && passed < interval)
            return before.speed + (request.speed - before.speed) * double(passed) / double(interval);
        return request.speed;
    }
    return 0.0;
}

double TScrubClockProvider::advancePosition(int32_t blockLength) const
{
    double position = position_;
    if (stopped_ || blockLength <= kChunk) {
        position += blockLength * speed_;
    } else {
        // Rounded up, the last chunk may be short. 100 samples from speed 0 to 0.4 make chunks of
        // 32, 32, 32 and 4 at 0.1, 0.2, 0.3 and 0.4: 20.8 samples.
        const int32_t chunks = (blockLength + kChunk - 1) / kChunk;
        const double increment = (speed_ - previousSpeed_) / chunks;
        double chunkSpeed = previousSpeed_;
        for (int32_t done = 0; done < blockLength; done += kChunk) {
            chunkSpeed += increment;
            position += std::min(kChunk, blockLength - done) * chunkSpeed;
        }
    }
    return position < 0.0 ? 0.0 : position;
}

double TScrubClockProvider::getSpeedRamp(int32_t blockLength, int32_t& chunkLength, double& firstSpeed) const
{
    if (blockLength <= kChunk) {
        chunkLength = blockLength;
        firstSpeed = speed_;
        return 0.0;
    }
    chunkLength = kChunk;
    // Must stay the same division as in advancePosition, or the audio read and the position drift
    // apart.
    const double increment = (speed_ - previousSpeed_) / ((blockLength + kChunk - 1) / kChunk);
    firstSpeed = previousSpeed_ + increment;
    return increment;
}

void TScrubClockProvider::process(int32_t blockLength, int64_t timeNs)
{
    if (!sourceLock_.tryLock())
        return;
    processLocked(blockLength, timeNs);
    sourceLock_.unlock();
}

void TScrubClockProvider::processLocked(int32_t blockLength, int64_t timeNs)
{
    const double rate = sampleRate();
    if (blockLength <= 0 || rate <= 0.0)
        return;
    // The move uses the speeds set by the last pass; the speed chosen below counts from the next
    // one.
    if (speed_ != 0.0)
        position_ = advancePosition(blockLength);
    if (stopped_ || !enabled_)
        return;
    double next = 0.0;
    // Between two readings of the ring the speed moves on by the fixed step alone.
    if (blockCounter_ > 0) {
        --blockCounter_;
        next = speed_ + step_;
        applySpeed(next);
        return;
    }
    double f = speedAt(timeNs);
    const double blocksIn5ms = rate * 0.005 / blockLength;
    // Once following, the ring is read about every 512 samples: 128-sample blocks give 3 blocks
    // between readings; 512 or more give none, and each block reads it.
    const int32_t followBlocks = 512 / blockLength - 1;
    switch (state_) {
    case kRest:
        // A start whose ramp has not begun (blocks the engine runs back to back while it catches
        // up can share the request's millisecond) is no rest: only blocks without one count down.
        if (f != 0.0) {
            // About 5 ms in whole blocks: at 48000 Hz with 64 samples, 3.75 becomes 4.
            rampLength_ = rampCount_ = int32_t(std::ceil(blocksIn5ms));
            state_ = kStarting;
        } else if (stopRequest_ || (ring_[newest_].speed == 0.0 && --restCount_ <= 0)) {
            stopped_ = 1;
        }
        blockCounter_ = 0;
        break;
    case kStarting:
        if (--rampCount_ < 1) {
            rampCount_ = 0;
            blockCounter_ = followBlocks;
            state_ = kFollowing;
        } else {
            blockCounter_ = 0;
        }
        break;
    case kFollowing:
        if (f == 0.0 || stopRequest_) {
            rampLength_ = stopRequest_ ? 1 : int32_t(std::ceil(blocksIn5ms));
            rampCount_ = rampLength_.load();
            state_ = kStopping;
            // From speed 1 with a length of 4, the target is 0.75, smoothed below to 0.9. The next
            // blocks give 0.72 and 0.504, then exactly 0.
            f = double(rampLength_ - 1) / rampLength_ * speed_;
            blockCounter_ = 0;
        } else {
            blockCounter_ = followBlocks;
        }
        break;
    case kStopping: {
        const int32_t old = rampCount_;
        if (--rampCount_ < 1) {
            rampCount_ = 0;
            // About 50 ms of rest, at least 2 blocks, before the clock counts as stopped; a new
            // request in that time starts it again.
            restCount_ = std::max(2, int32_t(std::ceil(rate * 0.05 / blockLength)));
            state_ = kRest;
            f = 0.0;
        } else {
            f = double(old - 2) / rampLength_ * speed_;
        }
        blockCounter_ = 0;
        break;
    }
    default:
        break;
    }
    // A target of 0 is left unsmoothed, since the mixture would only approach it.
    if (f != 0.0 && std::fabs(f - speed_) >= kLeastSpeed)
        f = 0.4 * f + 0.6 * speed_;
    if (blockCounter_ >= 1) {
        next = speed_ + step_;
        // The extra step is taken at the next reading. From 0.2 towards 0.6 with 3 blocks between,
        // the step is 0.1: 0.3, 0.4, 0.5, and 0.6 when the ring is read again.
        step_ = (f - next) / (blockCounter_ + 1);
    } else {
        step_ = 0.0;
        next = f;
    }
    applySpeed(next);
}

void TScrubClockProvider::attachJogValue(UValue* value)
{
    if (value != jogSource_.get()) {
        if (jogSource_)
            FObject::removeDependent(static_cast<CmObject*>(jogSource_.get()), static_cast<CmObject*>(this));
        jogSource_ = value;
        if (jogSource_)
            FObject::addDependent(static_cast<CmObject*>(jogSource_.get()), static_cast<CmObject*>(this));
    }
    const double now = value ? value->getNormalized() : 0.0;
    jogValue_.store(now, std::memory_order_relaxed);
    // Both values start equal, so attaching a wheel is not taken for a turn.
    jogLast_.store(now, std::memory_order_relaxed);
    // Stored last with release: a poll that sees the flag also sees the two values above.
    jogAttached_.store(value != nullptr, std::memory_order_release);
    // One task serves all later values; with null it keeps running and wakeup returns early.
    if (jogTask_)
        return;
    jogTransport_ = TGTransport::instance();
    if (jogTransport_)
        jogTask_ = jogTransport_->addTask(this, kJogTaskId, kJogPeriod, 1, true);
}

void TScrubClockProvider::wakeup(int32_t id, double time)
{
    const double rate = lastWakeup_ >= 0.0 && time > lastWakeup_ ? 1.0 / (time - lastWakeup_) : 0.0;
    lastWakeup_ = time;
    // jogLast_ is left alone here, so a turn made meanwhile is counted at the next poll.
    if (!jogAttached_.load(std::memory_order_acquire) || rate == 0.0)
        return;
    const double value = jogValue_.load(std::memory_order_relaxed);
    double turn = value - jogLast_.exchange(value, std::memory_order_relaxed);
    // The shorter way round is taken: from 0.95 to 0.05 is -0.9, so a turn of 0.1.
    if (turn > 0.5)
        turn -= 1.0;
    else if (turn < -0.5)
        turn += 1.0;
    // The speed follows the transport's position; the request is stamped on the clock's own time.
    TGTransport* transport = TGTransport::instance();
    applySourceMovement(kJogScale * turn, double(nowNs()) / 1e9, rate, kJogSource, kJogSmoothing, kJogGain,
                        transport ? transport->getPositionSeconds() : getPosition());
}

void TScrubClockProvider::onChanged(CmObject* changedObject, int32_t message)
{
    if (jogSource_ && changedObject == static_cast<CmObject*>(jogSource_.get()) && message == kMsgChanged)
        jogValue_.store(jogSource_->getNormalized(), std::memory_order_relaxed);
}

void TScrubClockProvider::beginMouseCapture(UView* view)
{
    mouseTracker_.begin(view);
}

void TScrubClockProvider::endMouseCapture()
{
    mouseTracker_.end();
}

void TScrubClockProvider::onMouseMove()
{
    const int64_t now = nowNs();
    // Noted even for moves dropped below, so that the idle timeout runs from the last real
    // movement.
    lastMouseActivity_ = now;
    const double seconds = double(now) / 1e9;
    if (seconds == lastMouseTime_)
        return;
    const double rate = lastMouseTime_ != 0.0 && seconds > lastMouseTime_ ? 1.0 / (seconds - lastMouseTime_) : 0.0;
    // lastMouseTime_ keeps the last applied move, so the interval grows until one passes: after 20
    // ms the rate is 50 and the move is dropped, after 50 ms it is 20 and applied.
    if (rate > kMostMouseRate)
        return;
    lastMouseTime_ = seconds;
    if (rate == 0.0)
        return;
    UPoint offset;
    mouseTracker_.readOffset(offset);
    // With no speed requested, the idle pass has nothing left to end.
    if (applySourceMovement(offset.x, seconds, rate, kMouseSource, kMouseSmoothing, kMouseGain, getPosition()) == 0.0)
        lastMouseActivity_ = 0;
}

double TScrubClockProvider::applySourceMovement(double movement, double nowSeconds, double rate, int32_t source,
                                                double smoothing, double gain, double positionSeconds)
{
    FScopedLock held(sourceLock_);
    if (movement != 0.0) {
        moving_[source] = true;
        // The pending stop is shared, so movement of either source cancels it.
        pendingStopTime_ = 0.0;
    } else if (moving_[source]) {
        moving_[source] = false;
        pendingStopTime_ = nowSeconds + kStopDelaySeconds;
    }
    const int64_t now = std::llround(nowSeconds * 1e9);
    // Checked only when a source updates: with jog polls 40 ms apart, a stop armed at one poll is
    // requested at the second one after it.
    if (pendingStopTime_ != 0.0 && nowSeconds > pendingStopTime_) {
        startLocked(getPosition(), true, 0.0, double(now));
        pendingStopTime_ = 0.0;
        smoothedSpeed_[source] = 0.0;
        return 0.0;
    }
    if (movement == 0.0 && pendingStopTime_ == 0.0) {
        smoothedSpeed_[source] = 0.0;
        return 0.0;
    }
    const TransportDevice* transport = TransportDevice::instance();
    const double zoom = transport ? transport->getZoom() : 0.0;
    const double limit = zoom > 0.0 ? std::min(gain * zoom, 1.0) : 1.0;
    // The limit scales the old speed too. A jog turn of 0.01 at 25 polls a second gives 0.0058 *
    // 25 * 0.4 = 0.058 from rest at limit 1. While a stop is pending the movement is 0, and the
    // jog's speed falls to 0.6 of itself per poll.
    double smoothed = ((1.0 - smoothing) * smoothedSpeed_[source] + movement * rate * smoothing) * limit;
    smoothed = std::clamp(smoothed, -1.0, 1.0);
    startLocked(positionSeconds, true, smoothed, double(now));
    smoothedSpeed_[source] = smoothed;
    return smoothed;
}

void TScrubClockProvider::reset()
{
    FScopedLock held(sourceLock_);
    startLocked(getPosition(), true, 0.0, double(nowNs()));
    lastMouseActivity_ = 0;
    pendingStopTime_ = 0.0;
    moving_[kJogSource] = moving_[kMouseSource] = false;
    smoothedSpeed_[kJogSource] = smoothedSpeed_[kMouseSource] = 0.0;
}

void TScrubClockProvider::cancelStart()
{
    // A request under way decides the state itself.
    if (!sourceLock_.tryLock())
        return;
    // If the request still stands, the next block finds its speed at rest and begins the start
    // ramp again.
    if (state_ == kStarting) {
        state_ = kRest;
        restCount_ = 2;
    }
    sourceLock_.unlock();
}

int64_t TScrubClockProvider::notify(FMessage* message)
{
    if (message && message->isId("Idle")) {
        // A resting pointer sends no moves, so the end of scrubbing has to be noticed here. reset
        // clears the activity time, which keeps later idle passes from repeating it.
        if (lastMouseActivity_ != 0 && nowNs() - lastMouseActivity_ >= kMouseTimeoutNs)
            reset();
        return 0;
    }
    return CmObject::notify(message);
}

} // namespace vorn
