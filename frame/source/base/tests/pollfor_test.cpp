// Tests of the poll that keeps its time limit while signals interrupt it.
#include "base/pollfor.h"

#include "repeatedinterrupts.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace vorn {
namespace {

struct Pipe
{
    Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
    ~Pipe()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    int ends[2] = {-1, -1};
};

// Waits on the empty pipe's reading end in a thread that a signal interrupts every millisecond
// until the wait answers (at most 10 s); the answer, or -2 when it did not come in that time.
// ready runs once the interruptions are under way.
int interruptedPoll(Pipe& pipe, int timeoutMs, const std::function<void()>& ready)
{
    std::promise<int> polled;
    std::future<int> answer = polled.get_future();
    std::thread waiter([&] {
        pollfd readable{pipe.ends[0], POLLIN, 0};
        polled.set_value(pollFor(&readable, 1, timeoutMs));
    });
    testing::RepeatedInterrupts interrupts(waiter.native_handle(), std::chrono::milliseconds(1));
    EXPECT_TRUE(interrupts.isInstalled());
    ready();
    const bool answered = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    interrupts.stop();
    if (!answered) {
        // Ends a wait that would else go on for good.
        const char byte = 0;
        EXPECT_EQ(::write(pipe.ends[1], &byte, 1), 1);
    }
    waiter.join();
    return answered ? answer.get() : -2;
}

TEST(PollFor, ALimitedWaitEndsAtItsLimitWhileSignalsKeepInterruptingIt)
{
    Pipe pipe;
    EXPECT_EQ(interruptedPoll(pipe, 200, [] {}), 0) << "each interruption started the 200 ms anew";
}

TEST(PollFor, AnUnlimitedWaitGoesOnThroughInterruptionsUntilTheDescriptorIsReady)
{
    Pipe pipe;
    const int answer = interruptedPoll(pipe, -1, [&] {
        // The waiter goes on waiting through a few interruptions before the byte comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const char byte = 1;
        EXPECT_EQ(::write(pipe.ends[1], &byte, 1), 1);
    });
    EXPECT_EQ(answer, 1);
}

} // namespace
} // namespace vorn
