// TClock: starting, stopping and pacing the transport clock through its timer.
#include "transport/tclock.h"

#include "transport/ttimer.h"

namespace vorn {

TClock::TClock(double period, TTimer* timer, ITimerSource* source) : period_(period), timer_(timer), source_(source)
{
    if (timer_)
        timer_->addRef();
}

TClock::~TClock()
{
    if (timer_) {
        timer_->stop();
        if (timer_->getClock() == this)
            timer_->setClock(nullptr);
        timer_->release();
    }
}

bool TClock::start()
{
    if (!timer_)
        timer_ = new TTimer(this, period_, source_);
    timer_->setClock(this);
    timer_->setPeriod(period_);
    return timer_->start();
}

bool TClock::stop()
{
    return timer_ ? timer_->stop() : true;
}

bool TClock::setPeriod(double seconds)
{
    period_ = seconds;
    return timer_ ? timer_->setPeriod(seconds) : true;
}

} // namespace vorn
