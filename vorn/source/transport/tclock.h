// TClock, a transport clock: a period, a tick driven by a TTimer and a chain of clocks by
// priority; TGTransportClock, the clock whose tick is the global transport's tick.
#pragma once

#include "base/fobject.h"
#include "transport/ttime.h"

namespace vorn {

class ITimerSource;
class TGTransport;
class TTimer;

// The tick runs on the timer's thread (or the GUI thread at idle); a derived clock guards its
// own data. Started, stopped and given its period on the GUI thread.
class TClock : public CmObject
{
public:
    VORN_DECLARE_TYPE(TClock, CmObject)

    // A timer the clock makes for itself takes its waits from the source (the default source
    // when null), which must outlive the clock.
    explicit TClock(double interval, bool running = false, ITimerSource* source = nullptr);
    TClock(const TTime& period, bool running, ITimerSource* source = nullptr);
    TClock(const TClock&) = delete;
    TClock& operator=(const TClock&) = delete;

    // Called on every timer tick. A derived clock stops in its own destructor, so no tick
    // reaches it half destroyed.
    virtual void tick() {}
    // Inserts the clock into the chain starting here, before the first clock of strictly lower
    // priority, else at the end; true. The chain does not own its clocks.
    bool addChildClock(TClock* clock);
    TClock* getNextClock() const { return next_; }

    // Makes a timer when there is none (this clock then owns it), binds it to this clock with
    // the interval and starts it; answers whether a timer exists.
    bool start();
    // With a timer, uses it without owning it; without one, makes one as start does. Then binds
    // it to the client with the client's interval and starts it.
    bool startWithTimer(TClock* client, TTimer* timer);
    // Stops the timer (kept for the next start); true.
    bool stop();
    // Only stores the flag; answers false.
    bool setRunning(bool running);
    bool isRunning() const { return running_; }
    void setPeriod(const TTime& period);
    // Gives a running timer the new interval (it restarts with it); true.
    bool setInterval(double seconds);
    bool getPeriod(TTime& out) const;
    double getInterval() const { return interval_; }
    bool setPriority(int32_t priority);
    int32_t getPriority() const { return priority_; }
    // The time of the timer's last tick in seconds; 0 without a timer.
    double getTime() const;
    TTimer* getTimer() const { return timer_; }

protected:
    ~TClock() override;

private:
    TClock* next_ = nullptr;
    TClock* previous_ = nullptr;
    TTimer* timer_ = nullptr; // one reference held
    TTime period_;
    double interval_;
    bool running_;
    bool ownsTimer_ = false;
    int32_t priority_ = 0;
    ITimerSource* source_;
};

// Ticks its owner, the global transport (not counted: the transport owns the clock).
class TGTransportClock : public TClock
{
public:
    VORN_DECLARE_TYPE(TGTransportClock, TClock)

    TGTransportClock(TGTransport* owner, double interval, ITimerSource* source = nullptr);

    void tick() override;
    int64_t notify(FMessage* message) override { return 1; }

protected:
    ~TGTransportClock() override;

private:
    TGTransport* owner_;
};

} // namespace vorn
