// A test helper: one thread interrupted by a signal again and again, as a profiling timer, a
// debugger or a child's end interrupts the program's blocking calls.
#pragma once

#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace vorn::testing {

// While it lives, SIGUSR2 goes to the target thread every spacing, with a handler installed
// without SA_RESTART: each blocking system call of that thread meanwhile fails with EINTR (or
// comes back short) as the system lets it. The previous handler comes back at the end. One at a
// time per process.
class RepeatedInterrupts
{
public:
    RepeatedInterrupts(pthread_t target, std::chrono::microseconds spacing)
    {
        start(spacing, [target] { return ::pthread_kill(target, SIGUSR2) == 0; });
    }
    // The thread by the system's number (gettid, or threadNamed), for a thread the test did not make.
    RepeatedInterrupts(pid_t threadId, std::chrono::microseconds spacing)
    {
        start(spacing, [threadId] { return ::syscall(SYS_tgkill, ::getpid(), threadId, SIGUSR2) == 0; });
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
        if (installed_) {
            // A signal sent but not yet taken would meet the previous handler, by default the
            // end of the process: ignoring the signal first drops it.
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGUSR2, &ignore, nullptr);
            ::sigaction(SIGUSR2, &previous_, nullptr);
        }
        installed_ = false;
    }

    bool isInstalled() const { return installed_; }
    // The signals sent so far.
    int64_t sent() const { return sent_.load(); }

    // The system's number of this process's thread of that name (as the system keeps it, at most
    // 15 bytes); 0 when there is none.
    static pid_t threadNamed(const std::string& name)
    {
        DIR* tasks = ::opendir("/proc/self/task");
        if (!tasks)
            return 0;
        pid_t found = 0;
        while (const dirent* entry = ::readdir(tasks)) {
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string text;
            if (entry->d_name[0] != '.' && std::getline(comm, text) && text == name) {
                found = pid_t(std::atoi(entry->d_name));
                break;
            }
        }
        ::closedir(tasks);
        return found;
    }

private:
    template <class Send>
    void start(std::chrono::microseconds spacing, Send send)
    {
        struct sigaction action = {};
        action.sa_handler = &noteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        installed_ = ::sigaction(SIGUSR2, &action, &previous_) == 0;
        if (installed_)
            sender_ = std::thread([this, spacing, send] {
                while (!stopping_.load()) {
                    if (send())
                        sent_.fetch_add(1);
                    std::this_thread::sleep_for(spacing);
                }
            });
    }

    // Only there so that the signal interrupts instead of ending the process.
    static void noteSignal(int) {}

    struct sigaction previous_ = {};
    bool installed_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<int64_t> sent_{0};
    std::thread sender_;
};

} // namespace vorn::testing
