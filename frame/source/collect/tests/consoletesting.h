// Test helpers of the consoles: a pipe and an 80 x 25 pseudo-terminal whose output the test
// reads back.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace vorn::consoletest {

// A pipe whose write end the console writes to (or reads from) and whose other end the test holds.
class Pipe
{
public:
    Pipe()
    {
        EXPECT_EQ(::pipe(fds_), 0);
        ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe()
    {
        closeWriteEnd();
        ::close(fds_[0]);
    }
    int readEnd() const { return fds_[0]; }
    int writeEnd() const { return fds_[1]; }
    void closeWriteEnd()
    {
        if (fds_[1] >= 0)
            ::close(fds_[1]);
        fds_[1] = -1;
    }
    std::string drain() const
    {
        std::string out;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof(buffer))) > 0;)
            out.append(buffer, size_t(n));
        return out;
    }

private:
    int fds_[2] = {-1, -1};
};

// A pseudo-terminal of 80 x 25 whose slave side is the console's output.
class Terminal
{
public:
    Terminal()
    {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~Terminal()
    {
        ::close(slave_);
        ::close(master_);
    }
    int slave() const { return slave_; }
    std::string drain() const
    {
        std::string out;
        char buffer[4096];
        for (ssize_t n; (n = ::read(master_, buffer, sizeof(buffer))) > 0;)
            out.append(buffer, size_t(n));
        return out;
    }

private:
    int master_ = -1;
    int slave_ = -1;
};

inline int count(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

} // namespace vorn::consoletest
