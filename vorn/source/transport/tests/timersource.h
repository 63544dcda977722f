// A timer source for the timer tests: each wait of the timer thread blocks until the test
// grants a step, and the millisecond time is set by the test.
#pragma once

#include "transport/ttimer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

namespace vorn::testing {

class SteppedTimerSource final : public ITimerSource
{
public:
    void wait(int32_t milliseconds) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        lastWait_ = milliseconds;
        waits_++;
        threads_.insert(std::this_thread::get_id());
        changed_.notify_all();
        changed_.wait(lock, [&] { return steps_ > 0 || open_; });
        if (steps_ > 0)
            steps_--;
    }
    double milliseconds() override { return now_.load(); }

    void setMilliseconds(double ms) { now_.store(ms); }
    // Lets n more waits return.
    void step(int64_t n)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        steps_ += n;
        changed_.notify_all();
    }
    // Lets every wait return from now on (before a stop).
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Blocks until the timer thread has begun its n-th wait.
    void awaitWaits(int64_t n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return waits_ >= n; });
    }
    int64_t waits()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return waits_;
    }
    int32_t lastWait()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastWait_;
    }
    size_t threadCount()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int64_t steps_ = 0;
    int64_t waits_ = 0;
    int32_t lastWait_ = -1;
    bool open_ = false;
    std::set<std::thread::id> threads_;
    std::atomic<double> now_{0.0};
};

} // namespace vorn::testing
