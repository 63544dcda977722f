// A test helper: an X server of the test's own (Xvfb on a display it picks itself), with a
// connection held open so that the server does not reset between the test's clients.
#pragma once

#include "base/x11connection.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorn {

class PrivateXServer
{
public:
    PrivateXServer() = default;
    ~PrivateXServer() { stop(SIGTERM); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    static bool isInstalled() { return std::filesystem::exists("/usr/bin/Xvfb"); }

    // Starts the server with one screen of the size ("64x64x24"), without the extension when
    // one is named ("MIT-SHM"); true once it answers. Call it through ASSERT_TRUE: it records why
    // it failed.
    bool start(const char* screen = "64x64x24", const char* withoutExtension = nullptr)
    {
        // The server picks a free display itself and writes its number to the pipe: tests that
        // run in parallel never share a server.
        int pipeFds[2] = {-1, -1};
        if (::pipe(pipeFds) != 0) {
            ADD_FAILURE() << "no pipe for the X server";
            return false;
        }
        const char* argv[] = {"Xvfb",  "-displayfd", "3",     "-nolisten", "tcp", "-screen",
                              "0",     screen,       nullptr, nullptr,     nullptr};
        if (withoutExtension) {
            argv[8] = "-extension";
            argv[9] = withoutExtension;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The read end goes first: it may be the very descriptor 3.
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
        const int spawned = posix_spawn(&pid_, "/usr/bin/Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        if (spawned != 0) {
            pid_ = 0;
            ::close(pipeFds[0]);
            ADD_FAILURE() << "Xvfb could not be started";
            return false;
        }
        std::string number;
        for (;;) {
            pollfd fd{pipeFds[0], POLLIN, 0};
            char c = 0;
            if (::poll(&fd, 1, 10000) <= 0 || ::read(pipeFds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(pipeFds[0]);
        if (number.empty()) {
            ADD_FAILURE() << "the X server did not tell its display";
            return false;
        }
        name_ = ":" + number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!probe_ && std::chrono::steady_clock::now() < end) {
            probe_ = XOpenDisplay(name_.c_str());
            if (!probe_)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!probe_) {
            ADD_FAILURE() << "the X server did not start";
            return false;
        }
        noteX11ConnectionLoss(probe_, probeLost_);
        return true;
    }

    // Ends the server with the signal (SIGTERM as a server is shut down, SIGKILL as it dies)
    // and waits for it; the test's connection is closed after. A server that has not ended two
    // seconds after the signal (Xvfb can miss a SIGTERM) gets it once more, then SIGKILL.
    void stop(int signal)
    {
        if (pid_ > 0) {
            ::kill(pid_, signal);
            if (!ended(2000)) {
                ::kill(pid_, signal);
                if (!ended(2000)) {
                    ::kill(pid_, SIGKILL);
                    ended(-1);
                }
            }
            pid_ = 0;
        }
        if (probe_) {
            XCloseDisplay(probe_);
            probe_ = nullptr;
        }
    }

    const std::string& name() const { return name_; }
    // The test's own connection: a client of the server beside the code under test.
    Display* connection() const { return probe_; }

private:
    // Reaps the server once it ends within the milliseconds; false when it still runs. Without
    // a process descriptor it waits for the end unbounded.
    bool ended(int milliseconds)
    {
        const int process = int(::syscall(SYS_pidfd_open, pid_, 0));
        if (process >= 0) {
            pollfd fd{process, POLLIN, 0};
            const bool exited = ::poll(&fd, 1, milliseconds) > 0;
            ::close(process);
            if (!exited)
                return false;
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        return true;
    }

    std::string name_;
    pid_t pid_ = 0;
    Display* probe_ = nullptr;
    std::atomic<bool> probeLost_{false};
};

} // namespace vorn
