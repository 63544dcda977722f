// TClock and TGTransportClock: starting, stopping and pacing the transport clocks through their
// timer, and the chain of clocks by priority.
#include "transport/tclock.h"

#include "transport/tgtransport.h"
#include "transport/ttimer.h"

namespace vorn {

// The running flag is only stored: no timer exists until the first start.
TClock::TClock(double interval, bool running, ITimerSource* source)
    : period_(TTimeDomain::secondsDomain(), interval), interval_(interval), running_(running), source_(source)
{
}

TClock::TClock(const TTime& period, bool running, ITimerSource* source)
    : period_(TTimeDomain::secondsDomain(), period), interval_(0.0), running_(running), source_(source)
{
    setInterval(period_.getValue());
}

TClock::~TClock()
{
    if (previous_)
        previous_->next_ = next_;
    if (next_)
        next_->previous_ = previous_;
    if (timer_) {
        // A borrowed timer may already serve another clock and then keeps running; one that still
        // points here is stopped and detached, or it would tick a destroyed clock.
        if (ownsTimer_)
            timer_->stop();
        if (timer_->getClock() == this) {
            timer_->stop();
            timer_->setClock(nullptr);
        }
        timer_->release();
    }
}

// Priorities fall along the chain and equals keep their order of arrival: adding 5 to 8, 5, 2
// gives 8, 5, 5, 2. This clock stays in front whatever its priority.
bool TClock::addChildClock(TClock* clock)
{
    if (!clock || clock == this)
        return false;
    TClock* at = this;
    while (at->next_ && at->next_->priority_ >= clock->priority_)
        at = at->next_;
    clock->next_ = at->next_;
    clock->previous_ = at;
    if (at->next_)
        at->next_->previous_ = clock;
    at->next_ = clock;
    return true;
}

bool TClock::start()
{
    return startWithTimer(this, nullptr);
}

// The timer ticks the client at the client's interval. A given timer is referenced and borrowed;
// without one, the present timer is reused or an own one made.
bool TClock::startWithTimer(TClock* client, TTimer* timer)
{
    if (!client)
        return false;
    if (timer && timer != timer_) {
        timer->addRef();
        if (timer_)
            timer_->release();
        timer_ = timer;
        ownsTimer_ = false;
    } else if (!timer_) {
        timer_ = new TTimer(client, client->getInterval(), source_);
        ownsTimer_ = true;
    }
    timer_->setClock(client);
    timer_->setPeriod(client->getInterval());
    timer_->start();
    running_ = true;
    return true;
}

bool TClock::stop()
{
    // The timer is kept for the next start.
    if (timer_)
        timer_->stop();
    running_ = false;
    return true;
}

bool TClock::setRunning(bool running)
{
    // Changes the flag alone; the timer neither starts nor stops.
    running_ = running;
    return false;
}

void TClock::setPeriod(const TTime& period)
{
    period_.assignConverted(period);
    setInterval(period_.getSeconds());
}

bool TClock::setInterval(double seconds)
{
    interval_ = seconds;
    if (timer_)
        timer_->setPeriod(seconds);
    return true;
}

bool TClock::getPeriod(TTime& out) const
{
    out = period_;
    return true;
}

bool TClock::setPriority(int32_t priority)
{
    // A clock already in a chain keeps its place, since only addChildClock compares priorities.
    priority_ = priority;
    return true;
}

double TClock::getTime() const
{
    // System time, not time since the start; 0 until a timer exists.
    return timer_ ? TTimer::getSystemTime() : 0.0;
}

TGTransportClock::TGTransportClock(TGTransport* owner, double interval, ITimerSource* source)
    : TClock(interval, false, source), owner_(owner)
{
    setInterval(interval);
}

TGTransportClock::~TGTransportClock()
{
    // Stopped here, while tick can still reach this class.
    stop();
}

void TGTransportClock::tick()
{
    if (owner_)
        owner_->tick();
}

} // namespace vorn
