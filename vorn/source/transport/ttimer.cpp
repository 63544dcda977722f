// TTimer and its "Timer" thread: periodic ticks of a transport clock, idle ticks, the stamped
// time of the last tick.
#include "transport/ttimer.h"

#include "base/fthread.h"
#include "collect/fmessage.h"
#include "transport/tclock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace vorn {

namespace {

std::atomic<double> gLastTickTime{0.0};
std::atomic<TTimer*> gCurrentTimer{nullptr};

class SystemTimerSource final : public ITimerSource
{
public:
    void wait(int32_t milliseconds) override
    {
        if (milliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    double milliseconds() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return std::floor(static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6);
    }
};

} // namespace

ITimerSource& defaultTimerSource()
{
    static SystemTimerSource source;
    return source;
}

// Sleeps the period, then stamps the tick time and ticks its timer, until asked to stop.
class TTimerThread final : public FThread
{
public:
    TTimerThread(TTimer& timer, int32_t periodMs) : FThread("Timer"), timer_(timer), periodMs_(periodMs) {}

    uint32_t run() override
    {
        while (!stopRequested.load()) {
            timer_.source_->wait(periodMs_);
            TTimer::stampTickTime(*timer_.source_);
            timer_.tick();
        }
        return 0;
    }

    std::atomic<bool> stopRequested{false};

private:
    TTimer& timer_;
    const int32_t periodMs_;
};

TTimer::TTimer(TClock* clock, double period, ITimerSource* source)
    : clock_(clock), period_(period), source_(source ? source : &defaultTimerSource())
{
    gCurrentTimer.store(this);
}

TTimer::~TTimer()
{
    stop();
    TTimer* self = this;
    gCurrentTimer.compare_exchange_strong(self, nullptr);
}

TTimer* TTimer::current()
{
    return gCurrentTimer.load();
}

void TTimer::stampTickTime(ITimerSource& source)
{
    gLastTickTime.store(source.milliseconds() * 1000000.0, std::memory_order_relaxed);
}

double TTimer::getSystemTime()
{
    return gLastTickTime.load(std::memory_order_relaxed) / 1000000000.0;
}

void TTimer::tick()
{
    if (!running_.load())
        return;
    if (TClock* clock = clock_.load())
        clock->tick();
}

bool TTimer::setClock(TClock* clock)
{
    clock_.store(clock);
    return true;
}

bool TTimer::start()
{
    if (running_.load())
        return true;
    running_.store(true);
    baseTime_ = 0.0;
    // A period too large for the millisecond count (or not a number) waits the longest it can.
    const double ms = period_ * 1000.0;
    const int32_t periodMs = !(ms < 2147483647.0) ? 2147483647 : (ms < 0.0 ? 0 : static_cast<int32_t>(ms));
    thread_ = std::make_unique<TTimerThread>(*this, periodMs);
    thread_->setPriority(3);
    thread_->start();
    stampTickTime(*source_);
    return true;
}

bool TTimer::stop()
{
    if (!running_.load())
        return true;
    if (thread_ && thread_->isCurrentThread())
        return false;
    // Ticks the thread still makes before it sees the request go nowhere.
    running_.store(false);
    if (thread_) {
        thread_->stopRequested.store(true);
        // The thread reads this timer until it ends, so it is waited for to the end: a thread
        // given up after a time limit would go on running over freed memory.
        thread_->waitForEnd(-1);
        thread_.reset();
    }
    return true;
}

bool TTimer::setBaseTime(double time)
{
    baseTime_ = time;
    return false;
}

bool TTimer::setPeriod(double seconds)
{
    const bool wasRunning = running_.load();
    stop();
    period_ = seconds;
    if (wasRunning)
        start();
    return true;
}

int64_t TTimer::notify(FMessage* message)
{
    if (message && message->isId("Idle")) {
        stampTickTime(*source_);
        if (TTimer* timer = current())
            timer->tick();
    }
    return 1;
}

CmObject* TTimer::clone() const
{
    TTimer* copy = new TTimer(clock_.load(), period_, source_);
    copy->baseTime_ = baseTime_;
    return copy;
}

} // namespace vorn
