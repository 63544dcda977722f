// A test helper: one thread interrupted by a signal again and again, as a profiling timer, a
// debugger or a child's end interrupts the program's blocking calls.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace vorn::testing {

// While it lives, SIGUSR2 goes to the target thread every spacing, with a handler installed
// without SA_RESTART: each blocking system call of that thread meanwhile fails with EINTR (or
// comes back short) as the system lets it. The previous handler comes back at the end. One at a
// time per process.
class RepeatedInterrupts
{
public:
    RepeatedInterrupts(pthread_t target, std::chrono::microseconds spacing) : target_(target)
    {
        struct sigaction action = {};
        action.sa_handler = &noteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        installed_ = ::sigaction(SIGUSR2, &action, &previous_) == 0;
        if (installed_)
            sender_ = std::thread([this, spacing] {
                while (!stopping_.load()) {
                    if (::pthread_kill(target_, SIGUSR2) == 0)
                        sent_.fetch_add(1);
                    std::this_thread::sleep_for(spacing);
                }
            });
    }
    ~RepeatedInterrupts() { stop(); }
    RepeatedInterrupts(const RepeatedInterrupts&) = delete;
    RepeatedInterrupts& operator=(const RepeatedInterrupts&) = delete;

    // Sends no more; the target must still run until then.
    void stop()
    {
        stopping_.store(true);
        if (sender_.joinable())
            sender_.join();
        if (installed_)
            ::sigaction(SIGUSR2, &previous_, nullptr);
        installed_ = false;
    }

    bool isInstalled() const { return installed_; }
    // The signals sent so far and the handler's runs, in any thread, so far.
    int64_t sent() const { return sent_.load(); }
    static int64_t handled() { return handledCount().load(); }

private:
    static std::atomic<int64_t>& handledCount()
    {
        static std::atomic<int64_t> count{0};
        return count;
    }
    static void noteSignal(int) { handledCount().fetch_add(1); }

    pthread_t target_;
    struct sigaction previous_ = {};
    bool installed_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<int64_t> sent_{0};
    std::thread sender_;
};

} // namespace vorn::testing
