// Window-less periodic timers (Timer, WinPlatformTimer, ITimerCallback), their suspension, and
// the per-thread system timers they ride on, dispatched by the thread's message loop.
#pragma once

#include "base/fobject.h"
#include "base/tarray.h"

#include <cstdint>

namespace vorn {

class Timer;

class ITimerCallback
{
public:
    // On the thread that created the timer, from its message loop. May stop or release the
    // timer that calls it.
    virtual void onTimer(Timer* timer) = 0;

protected:
    ~ITimerCallback() = default;
};

// Calls a callback's onTimer every n milliseconds while the creating thread (the GUI thread)
// dispatches its messages; not at all while that thread is busy, nor while the callback's own
// call runs a nested loop. GUI thread only. A timer ends with its last reference; owners that
// restart a timer release the old one and create a new one.
class Timer : public FObject
{
public:
    VORN_DECLARE_TYPE(Timer, FObject)

    // A running timer (periods below 10 ms are taken as 10 ms); the caller holds the reference.
    // The callback is not referenced and must outlive the timer (null: the timer calls nothing).
    // Null when the system refuses the timer.
    static Timer* create(ITimerCallback* callback, uint32_t milliseconds);

    // Stops the timer for good; calling it again does nothing.
    virtual void stop() = 0;

protected:
    ~Timer() override = default;
};

class WinPlatformTimer : public Timer
{
public:
    VORN_DECLARE_TYPE(WinPlatformTimer, Timer)

    void stop() override;
    bool isRunning() const { return timerId_ != 0; }

    // The running timers, in order of creation; null while none runs. GUI thread only.
    static const TArray<WinPlatformTimer*>* getTimerList();

protected:
    ~WinPlatformTimer() override;

private:
    friend class Timer;

    explicit WinPlatformTimer(ITimerCallback* callback) : callback_(callback) {}

    // The shared procedure of the system timers: finds the timer of the id and calls it.
    static void timerProcedure(uintptr_t timerId);

    uintptr_t timerId_ = 0;
    ITimerCallback* callback_;
    // Set while the callback runs.
    bool calling_ = false;
};

// Saves the timer-enable flag into holder and clears it: until restoreTimers no callback runs,
// and timer events that arrive meanwhile are dropped, not queued. GUI thread only.
void suspendTimers(bool& holder);
// Writes the saved flag back.
void restoreTimers(bool holder);

// The system timers of a thread: each calls its procedure with its id, from
// dispatchThreadTimers on the thread that set it. A period that passes while the thread does not
// dispatch gives one call, not one per period.
using ThreadTimerProcedure = void (*)(uintptr_t timerId);

// A new timer of the calling thread, due first after the period (clamped to 10 ms to 2^31 - 1
// ms); answers its id, never 0, or 0 when refused (no procedure, out of memory).
uintptr_t setThreadTimer(uint32_t milliseconds, ThreadTimerProcedure procedure);
// Ends a timer of the calling thread; false for an id it does not have.
bool killThreadTimer(uintptr_t timerId);
// For the thread's message loop: calls the procedure of every timer of the calling thread that
// is due and answers how many were called. A procedure may set and kill timers; a timer set
// during the call is not due in it.
int32_t dispatchThreadTimers();
// For the thread's message loop: milliseconds until the calling thread's next timer is due
// (0 when one is due), or -1 when the thread has no timer.
int32_t getThreadTimerDelay();

} // namespace vorn
