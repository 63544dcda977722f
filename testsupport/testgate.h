// TestGate: a gate a thread under test waits at until the test opens it, and tells the test when
// the thread has arrived.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vorn::testing {

class TestGate
{
public:
    // Marks the caller arrived and waits until the gate is open, at most `limit` (the test's
    // guard against a gate it never opens); a limit of zero waits for as long as it takes.
    void pass(std::chrono::milliseconds limit = std::chrono::milliseconds(0))
    {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        if (limit.count() > 0)
            changed_.wait_for(lock, limit, [this] { return open_; });
        else
            changed_.wait(lock, [this] { return open_; });
    }
    // False when no thread arrived within the limit.
    bool waitEntered(std::chrono::seconds limit = std::chrono::seconds(5))
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return entered_; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool isOpen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

} // namespace vorn::testing
