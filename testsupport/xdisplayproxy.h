// A test helper: a display of its own between one client and a local X server, whose thread hands
// what each side sends to a forwarder that passes it on, changes it or cuts the connection.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace vorn {

class XDisplayProxy
{
public:
    // Given what one side sent and the other side's socket; false ends the connection.
    using Forward = std::function<bool(const char* bytes, size_t count, int to)>;

    // Sends the bytes whole to the socket; false when it cannot. As a forwarder, passes them on.
    static bool sendAll(const char* bytes, size_t count, int to)
    {
        return ::send(to, bytes, count, MSG_NOSIGNAL) == ssize_t(count);
    }

    // serverDisplay names the local server (":N"); the proxy's own display number is looked for
    // from firstNumber on, beside the process's, so that two helpers of one test do not meet.
    XDisplayProxy(const std::string& serverDisplay, int32_t firstNumber, Forward fromClient, Forward fromServer)
        : serverPath_("/tmp/.X11-unix/X" + serverDisplay.substr(1)), fromClient_(std::move(fromClient)),
          fromServer_(std::move(fromServer))
    {
        namespace fs = std::filesystem;
        for (int32_t n = firstNumber + ::getpid() % 300, tries = 0; tries < 20 && listener_ < 0; ++n, ++tries) {
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
            if (fs::exists(path) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = addressOf(path);
            if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                ::listen(fd, 1) == 0) {
                listener_ = fd;
                path_ = path;
                name_ = ":" + std::to_string(n);
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
        if (listener_ >= 0 && ::pipe2(stop_, O_CLOEXEC) == 0) {
            thread_ = std::thread([this] { serve(); });
            // Not before the thread has started: a test that forks next would otherwise fork it
            // midway through its start, with the allocator's locks it held then held for good in
            // the child.
            while (!serving_.load())
                std::this_thread::yield();
        }
    }
    ~XDisplayProxy()
    {
        if (thread_.joinable()) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(stop_[1], &byte, 1);
            thread_.join();
        }
        for (int fd : {listener_, stop_[0], stop_[1]})
            if (fd >= 0)
                ::close(fd);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    XDisplayProxy(const XDisplayProxy&) = delete;
    XDisplayProxy& operator=(const XDisplayProxy&) = delete;

    // Listening, and its thread runs.
    bool isOpen() const { return thread_.joinable(); }
    // The display to give the client (":N").
    const std::string& name() const { return name_; }

private:
    static sockaddr_un addressOf(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        return address;
    }

    // Waits for one of the two descriptors (second -1: only the first) or the stop; the ready
    // one, -1 at the stop.
    int next(int first, int second)
    {
        pollfd fds[3] = {{stop_[0], POLLIN, 0}, {first, POLLIN, 0}, {second, POLLIN, 0}};
        int ready;
        while ((ready = ::poll(fds, second >= 0 ? 3 : 2, -1)) < 0 && errno == EINTR) {
        }
        if (ready < 0 || fds[0].revents)
            return -1;
        return fds[1].revents ? first : second;
    }

    void serve()
    {
        serving_ = true;
        if (next(listener_, -1) < 0)
            return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(serverPath_);
        if (client >= 0 && server >= 0 &&
            ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            for (int from; (from = next(client, server)) >= 0;) {
                char bytes[65536];
                const ssize_t n = ::read(from, bytes, sizeof(bytes));
                if (n <= 0)
                    break;
                const bool goesOn =
                    from == client ? fromClient_(bytes, size_t(n), server) : fromServer_(bytes, size_t(n), client);
                if (!goesOn)
                    break;
            }
        }
        for (int fd : {client, server})
            if (fd >= 0)
                ::close(fd);
    }

    std::string serverPath_;
    Forward fromClient_;
    Forward fromServer_;
    std::string path_;
    std::string name_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<bool> serving_{false};
    std::thread thread_;
};

} // namespace vorn
