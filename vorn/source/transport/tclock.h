// TClock, a transport clock: a period and a tick, driven by a TTimer.
#pragma once

#include "base/fobject.h"

namespace vorn {

class ITimerSource;
class TTimer;

// The tick runs on the timer's thread (or the GUI thread at idle); a derived clock guards its
// own data. Started, stopped and given its period on the GUI thread.
class TClock : public CmObject
{
public:
    VORN_DECLARE_TYPE(TClock, CmObject)

    // The timer (counted) is used when the clock starts; without one the clock makes its own
    // from the source (the default source when null), which must outlive the clock.
    explicit TClock(double period, TTimer* timer = nullptr, ITimerSource* source = nullptr);
    TClock(const TClock&) = delete;
    TClock& operator=(const TClock&) = delete;

    // A derived clock stops in its own destructor, so no tick reaches it half destroyed.
    virtual void tick() {}

    // Sets itself as the timer's clock with its period and starts the timer; true.
    bool start();
    // Stops the timer; true.
    bool stop();
    bool setPeriod(double seconds);
    double getPeriod() const { return period_; }
    TTimer* getTimer() const { return timer_; }

protected:
    ~TClock() override;

private:
    double period_;
    TTimer* timer_;
    ITimerSource* source_;
};

} // namespace vorn
