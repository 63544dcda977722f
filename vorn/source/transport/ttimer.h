// TTimer, which ticks a transport clock at a fixed period from its "Timer" thread and at the
// user interface's idle message, and ITimerSource, the waits and millisecond clock it uses.
#pragma once

#include "base/fobject.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace vorn {

class TClock;
class TTimerThread;

// Where the timer thread's waits and the system millisecond time come from. The default
// sleeps and reads the monotonic clock; tests pass a source that steps on command.
class ITimerSource
{
public:
    virtual ~ITimerSource() = default;
    // Called on the timer thread between ticks.
    virtual void wait(int32_t milliseconds) = 0;
    // The system's millisecond time; any thread.
    virtual double milliseconds() = 0;
};

// The source of every timer that is given none.
ITimerSource& defaultTimerSource();

// Started, stopped and given its period on the GUI thread; the clock's tick runs on the
// "Timer" thread, or on the GUI thread at an idle message. stop must not be called from the
// timer thread (it waits for it).
class TTimer : public CmObject
{
public:
    VORN_DECLARE_TYPE(TTimer, CmObject)

    // Stopped, base time 0; the clock is not owned. The new timer becomes the current timer
    // that idle messages tick. The source (default when null) must outlive the timer.
    TTimer(TClock* clock, double period, ITimerSource* source = nullptr);
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    // The clock's tick, while running and a clock is set.
    void tick();
    bool setClock(TClock* clock);
    TClock* getClock() const { return clock_.load(); }
    // Starts the "Timer" thread (once); base time back to 0. True.
    bool start();
    // Ends the thread and waits for it; no tick reaches the clock afterwards. True; false (and
    // nothing done) on the timer thread itself.
    bool stop();
    bool isRunning() const { return running_.load(); }
    // Stores the base time; answers false.
    bool setBaseTime(double time);
    double getBaseTime() const { return baseTime_; }
    // Restarts a running timer with the new period; a stopped one only stores it. True.
    bool setPeriod(double seconds);
    double getPeriod() const { return period_; }
    // The time of the last tick in seconds.
    static double getSystemTime();

    // "Idle" stamps the tick time and ticks the current timer; every message answers 1.
    int64_t notify(FMessage* message) override;
    // A stopped copy with the same clock, period, base time and source.
    CmObject* clone() const override;

    // The most recently made timer that still exists, or null.
    static TTimer* current();

private:
    friend class TTimerThread;
    ~TTimer() override;

    static void stampTickTime(ITimerSource& source);

    std::atomic<TClock*> clock_;
    double period_;
    double baseTime_ = 0.0;
    ITimerSource* source_;
    std::unique_ptr<TTimerThread> thread_;
    std::atomic<bool> running_{false};
};

} // namespace vorn
