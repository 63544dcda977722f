// UTimer, a periodic "Timer" message to a target; UDelayedMessage, a message delivered once
// after a delay from the controller's idle pass; and the 31-bit tick helpers that survive the
// tick counter's wrap.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "base/ftimer.h"

#include <cstdint>

namespace vorn {

class CmContainer;

// Sends the target an FMessage "Timer" with the object "Timer" (this timer) every interval
// while the GUI thread runs its loop. GUI thread only. The target is not referenced: it stops
// or disposes of its timers before it goes.
class UTimer : public CmObject, private ITimerCallback
{
public:
    VORN_DECLARE_CMCLASS(UTimer, CmObject)

    UTimer() = default;
    // Runs from construction (when the system grants the timer).
    UTimer(CmObject* target, int32_t id, int32_t interval);
    // Target, id and interval; the copy runs a platform timer of its own when the source runs.
    UTimer(const UTimer& other);
    UTimer& operator=(const UTimer&) = delete;

    // Stops a running timer, takes a non-zero interval as the new one and starts again; true
    // when the platform timer was made.
    bool start(int32_t interval = 0);
    // True when a timer was running.
    bool stop();
    bool isRunning() const { return platformTimer_ != nullptr; }
    // Stops the timer and releases the caller's reference.
    void dispose();

    CmObject* getTarget() const { return target_; }
    void setTarget(CmObject* target) { target_ = target; }
    int32_t getId() const { return id_; }
    int32_t getInterval() const { return interval_; }

    CmObject* clone() const override { return new UTimer(*this); }

protected:
    ~UTimer() override;

private:
    void onTimer(Timer* timer) override;

    CmObject* target_ = nullptr;
    int32_t id_ = 0;
    int32_t interval_ = 0;
    Timer* platformTimer_ = nullptr;
};

// Delivers a message to a target once the delay has passed, from the controller's idle pass.
// Releasing the last reference before that cancels it (from any thread): the next idle pass
// removes it without delivery. The target is not referenced and must outlive the delivery or
// cancel it first.
class UDelayedMessage : public CmObject
{
public:
    VORN_DECLARE_TYPE(UDelayedMessage, CmObject)

    // Takes over the caller's reference to the message. Registers as the controller's idle
    // client; with an owner, the owner list adds it (by the owner's mode).
    UDelayedMessage(CmObject* target, int32_t delay, FMessage* message, CmContainer* owner = nullptr);
    UDelayedMessage(const UDelayedMessage&) = delete;
    UDelayedMessage& operator=(const UDelayedMessage&) = delete;

    // "Idle": delivers when due; 1. Other messages 0.
    int64_t notify(FMessage* message) override;
    // The last reference only marks the message done (answers 0); the idle pass destroys it.
    // Any thread, also while the delivery runs: the idle pass then drops that reference itself.
    uint32_t release() override;

    int32_t getDeadline() const { return deadline_; }
    bool isDone();

protected:
    ~UDelayedMessage() override;

private:
    FMessage* message_;
    int32_t deadline_;
    CmObject* target_;
    FLock lock_{"FLock"};
    bool done_ = false;
    // Set while it is the controller's idle client.
    bool registered_ = false;
    CmContainer* owner_;
};

// 31-bit tick counts: the system tick count masked with 0x7FFFFFFF.
int32_t tickDeadline(int32_t milliseconds);
int32_t tickNow();
// Whether a lies after b, across the wrap of the 31-bit count; false when equal.
bool tickIsAfter(int32_t a, int32_t b);
bool tickHasPassed(int32_t deadline);

} // namespace vorn
