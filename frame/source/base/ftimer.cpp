// Window-less periodic timers and the per-thread system timers they ride on.
#include "base/ftimer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <vector>

namespace vorn {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kMinimumPeriod = 10;
constexpr uint32_t kMaximumPeriod = 0x7FFFFFFFu;

struct ThreadTimer
{
    uintptr_t id;
    Clock::duration period;
    Clock::time_point due;
    ThreadTimerProcedure procedure;
    // Due in the dispatch that is running; its call is still to come.
    bool pending;
};

// Each thread's own timers: only that thread sets, kills and dispatches them.
thread_local std::vector<ThreadTimer> threadTimers;

std::atomic<uintptr_t> lastTimerId{0};

// The running WinPlatformTimers and the enable flag: GUI thread only, hence no lock.
TArray<WinPlatformTimer*>* timerList = nullptr;
bool timersEnabled = true;

} // namespace

// The per-thread system timers

uintptr_t setThreadTimer(uint32_t milliseconds, ThreadTimerProcedure procedure)
{
    if (!procedure)
        return 0;
    const uint32_t period = std::clamp(milliseconds, kMinimumPeriod, kMaximumPeriod);
    ThreadTimer timer{};
    timer.id = ++lastTimerId;
    timer.period = std::chrono::milliseconds(period);
    timer.due = Clock::now() + timer.period;
    timer.procedure = procedure;
    timer.pending = false;
    try {
        threadTimers.push_back(timer);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return timer.id;
}

bool killThreadTimer(uintptr_t timerId)
{
    auto found = std::find_if(threadTimers.begin(), threadTimers.end(),
                              [timerId](const ThreadTimer& timer) { return timer.id == timerId; });
    if (found == threadTimers.end())
        return false;
    threadTimers.erase(found);
    return true;
}

int32_t dispatchThreadTimers()
{
    const Clock::time_point now = Clock::now();
    for (ThreadTimer& timer : threadTimers) {
        if (timer.due <= now) {
            timer.pending = true;
            timer.due = now + timer.period;
        }
    }
    // A procedure may add and remove timers, so the list is searched again after every call.
    int32_t calls = 0;
    for (;;) {
        auto next = std::find_if(threadTimers.begin(), threadTimers.end(),
                                 [](const ThreadTimer& timer) { return timer.pending; });
        if (next == threadTimers.end())
            return calls;
        next->pending = false;
        const uintptr_t id = next->id;
        const ThreadTimerProcedure procedure = next->procedure;
        procedure(id);
        ++calls;
    }
}

int32_t getThreadTimerDelay()
{
    if (threadTimers.empty())
        return -1;
    Clock::time_point first = threadTimers.front().due;
    for (const ThreadTimer& timer : threadTimers)
        first = std::min(first, timer.due);
    const auto delay = first - Clock::now();
    if (delay <= Clock::duration::zero())
        return 0;
    // Rounded up, so that a loop that sleeps this long finds the timer due.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
    return static_cast<int32_t>(std::min<int64_t>(milliseconds, kMaximumPeriod));
}

// Timer

Timer* Timer::create(ITimerCallback* callback, uint32_t milliseconds)
{
    auto* timer = new (std::nothrow) WinPlatformTimer(callback);
    if (!timer)
        return nullptr;
    timer->timerId_ = setThreadTimer(milliseconds, &WinPlatformTimer::timerProcedure);
    if (timer->timerId_ == 0) {
        timer->release();
        return nullptr;
    }
    if (!timerList)
        timerList = new (std::nothrow) TArray<WinPlatformTimer*>(0, 10);
    if (!timerList || !timerList->add(timer)) {
        timer->release();
        return nullptr;
    }
    return timer;
}

// WinPlatformTimer

WinPlatformTimer::~WinPlatformTimer() { stop(); }

void WinPlatformTimer::stop()
{
    if (timerId_ == 0)
        return;
    killThreadTimer(timerId_);
    timerId_ = 0;
    if (timerList) {
        timerList->remove(this);
        if (timerList->total() == 0) {
            delete timerList;
            timerList = nullptr;
        }
    }
}

const TArray<WinPlatformTimer*>* WinPlatformTimer::getTimerList() { return timerList; }

void WinPlatformTimer::timerProcedure(uintptr_t timerId)
{
    if (!timersEnabled || !timerList)
        return;
    for (WinPlatformTimer* timer : *timerList) {
        if (timer->timerId_ == timerId) {
            // A callback that runs a nested message loop (an alert, a modal dialog) is not called
            // again under itself: the events that come meanwhile are dropped, as while suspended,
            // and the timer goes on once the call has returned. The callback may stop or release
            // the timer and so change the list: walk no further.
            if (timer->callback_ && !timer->calling_) {
                IPtr<WinPlatformTimer> held(timer);
                // Cleared also when the callback throws and the loop goes on, or the timer
                // would never be called again.
                struct Calling
                {
                    bool& flag;
                    ~Calling() { flag = false; }
                } calling{timer->calling_};
                timer->calling_ = true;
                timer->callback_->onTimer(timer);
            }
            return;
        }
    }
}

// Suspension

void suspendTimers(bool& holder)
{
    holder = timersEnabled;
    timersEnabled = false;
}

void restoreTimers(bool holder) { timersEnabled = holder; }

} // namespace vorn
