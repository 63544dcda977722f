// Tests of the write of every byte: pieces the system takes in part, a descriptor left non-blocking.
#include "base/writewhole.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace vorn {
namespace {

// A pipe whose writing end has the status flags; its reading end blocks, so that a reader that
// empties the pipe before the writer refills it waits rather than take that for the end.
struct Pipe
{
    explicit Pipe(int writerFlags)
    {
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        EXPECT_EQ(::fcntl(ends[1], F_SETFL, writerFlags), 0);
    }
    ~Pipe()
    {
        if (ends[0] >= 0)
            ::close(ends[0]);
        if (ends[1] >= 0)
            ::close(ends[1]);
    }
    int ends[2] = {-1, -1};
};

// Everything the reading end gives until the writer closes its end, read a little at a time.
std::string readSlowly(int fd)
{
    std::string got;
    char piece[4096];
    for (;;) {
        const ssize_t n = ::read(fd, piece, sizeof(piece));
        if (n <= 0)
            return got;
        got.append(piece, size_t(n));
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// A pipe holds far less than this: the writer must wait for its reader again and again.
std::string manyBytes()
{
    std::string bytes(1 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// A standard output handed over non-blocking (a terminal or pipe shared with a program that made
// it so) refuses bytes while its reader lags: the write waits for room and goes on, rather than
// drop what does not fit.
TEST(WriteWhole, AllBytesReachANonBlockingPipeWhoseReaderLags)
{
    for (const int flags : {0, O_NONBLOCK}) {
        SCOPED_TRACE(flags);
        Pipe pipe(flags);
        const std::string bytes = manyBytes();
        std::string got;
        std::thread reader([&] { got = readSlowly(pipe.ends[0]); });
        const bool written = writeWhole(pipe.ends[1], bytes.data(), bytes.size());
        ::close(pipe.ends[1]);
        pipe.ends[1] = -1;
        reader.join();
        EXPECT_TRUE(written);
        EXPECT_EQ(got.size(), bytes.size());
        EXPECT_TRUE(got == bytes);
    }
}

TEST(WriteWhole, APipeWhoseReaderWentFails)
{
    // As the program has it: the broken pipe fails the write instead of ending the process.
    struct sigaction ignore{}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
    for (const int flags : {0, O_NONBLOCK}) {
        SCOPED_TRACE(flags);
        Pipe pipe(flags);
        ::close(pipe.ends[0]);
        pipe.ends[0] = -1;
        const std::string bytes = "lost";
        EXPECT_FALSE(writeWhole(pipe.ends[1], bytes.data(), bytes.size()));
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
}

} // namespace
} // namespace vorn
