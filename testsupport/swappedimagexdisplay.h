// A test helper: a display of its own between one client and a local X server that tells the
// client the server takes image data most significant byte first, as a server on a big-endian
// machine does, and turns the images the client sends into the local server's order.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

namespace vorn {

class SwappedImageXDisplay
{
public:
    // serverDisplay names the local server (":N"), whose image byte order is the least
    // significant byte first.
    explicit SwappedImageXDisplay(const std::string& serverDisplay)
        : serverPath_("/tmp/.X11-unix/X" + serverDisplay.substr(1))
    {
        namespace fs = std::filesystem;
        for (int32_t n = 300 + ::getpid() % 300, tries = 0; tries < 20 && listener_ < 0; ++n, ++tries) {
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
            while (!serving_.load())
                std::this_thread::yield();
        }
    }
    ~SwappedImageXDisplay()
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
    SwappedImageXDisplay(const SwappedImageXDisplay&) = delete;
    SwappedImageXDisplay& operator=(const SwappedImageXDisplay&) = delete;

    // Listening, and its thread runs.
    bool isOpen() const { return thread_.joinable(); }
    // The display to give the client (":N").
    const std::string& name() const { return name_; }
    // How many images of 16 or 32 bits a pixel the client sent.
    int32_t swappedImages() const { return swapped_.load(); }

private:
    static constexpr uint8_t kPutImage = 72;

    static sockaddr_un addressOf(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        return address;
    }

    static uint32_t le16(const std::string& b, size_t at)
    {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
    }
    static uint32_t le32(const std::string& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

    // Waits for one of the two descriptors or the stop; the ready one, -1 at the stop.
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

    // The image's pixel units in the local server's order: the client wrote them most
    // significant byte first. Only units of 2 and 4 bytes change.
    void swapImage(std::string& request, size_t header)
    {
        const uint8_t format = uint8_t(request[1]);
        const uint8_t depth = uint8_t(request[header - 3]);
        const size_t unit = format != 2 || depth == 1 || depth > 16 ? 4 : depth > 8 ? 2 : 1;
        if (unit == 1)
            return;
        for (size_t at = header; at + unit <= request.size(); at += unit)
            std::reverse(request.begin() + long(at), request.begin() + long(at + unit));
        if (format == 2 && depth > 8)
            swapped_ += 1;
    }

    // Sends the whole requests of what the client sent so far, the images among them swapped;
    // false when the server cannot be written to. The client's setup comes first.
    bool forwardRequests(std::string& sent, int server)
    {
        for (;;) {
            size_t length = 0;
            size_t header = 24;
            if (!setupSent_) {
                if (sent.size() < 12)
                    return true;
                auto padded = [](uint32_t n) { return (n + 3) / 4 * 4; };
                length = 12 + padded(le16(sent, 6)) + padded(le16(sent, 8));
            } else {
                if (sent.size() < 4)
                    return true;
                length = size_t(le16(sent, 2)) * 4;
                if (length == 0) {
                    if (sent.size() < 8)
                        return true;
                    length = size_t(le32(sent, 4)) * 4;
                    header = 28;
                }
            }
            if (sent.size() < length)
                return true;
            std::string request = sent.substr(0, length);
            sent.erase(0, length);
            if (setupSent_ && uint8_t(request[0]) == kPutImage && request.size() >= header)
                swapImage(request, header);
            setupSent_ = true;
            if (::send(server, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
                return false;
        }
    }

    // Sends what the server answered; in the setup's answer, once whole, the image byte order
    // becomes the most significant byte first.
    bool forwardAnswers(std::string& answered, int client)
    {
        if (!setupAnswered_) {
            if (answered.size() < 8 || answered.size() < 8 + size_t(le16(answered, 6)) * 4)
                return true;
            if (answered[0] == 1 && answered.size() > 30)
                answered[30] = 1;
            setupAnswered_ = true;
        }
        const bool sentAll =
            ::send(client, answered.data(), answered.size(), MSG_NOSIGNAL) == ssize_t(answered.size());
        answered.clear();
        return sentAll;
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
            std::string sent, answered;
            for (int from; (from = next(client, server)) >= 0;) {
                char bytes[65536];
                const ssize_t n = ::read(from, bytes, sizeof(bytes));
                if (n <= 0)
                    break;
                std::string& gathered = from == client ? sent : answered;
                gathered.append(bytes, size_t(n));
                if (!(from == client ? forwardRequests(sent, server) : forwardAnswers(answered, client)))
                    break;
            }
        }
        for (int fd : {client, server})
            if (fd >= 0)
                ::close(fd);
    }

    std::string serverPath_;
    std::string path_;
    std::string name_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    bool setupSent_ = false;
    bool setupAnswered_ = false;
    std::atomic<bool> serving_{false};
    std::atomic<int32_t> swapped_{0};
    std::thread thread_;
};

} // namespace vorn
