// A test helper: a one-connection server on 127.0.0.1 at an ephemeral port that runs a script on
// the connection it accepts, in a thread of its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace vorn {

// A one-connection loopback server: accepts one client and runs the script on its socket in a
// thread of its own, then closes the connection.
class LoopbackPeer
{
public:
    explicit LoopbackPeer(std::function<void(int)> script) : script_(std::move(script))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ok_ = listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
              && ::listen(listener_, 1) == 0
              && ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        port_ = ntohs(address.sin_port);
        if (ok_)
            thread_ = std::thread([this] {
                const int client = acceptClient();
                if (client < 0)
                    return;
                script_(client);
                ::close(client);
            });
    }
    ~LoopbackPeer()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }

    bool ok() const { return ok_; }
    uint16_t port() const { return port_; }

private:
    // Waits for the client; gives up only once the peer is being destroyed and none is queued.
    int acceptClient()
    {
        pollfd waiting{listener_, POLLIN, 0};
        while (::poll(&waiting, 1, 20) <= 0) {
            if (stopping_)
                return -1;
        }
        return ::accept(listener_, nullptr, nullptr);
    }

    std::atomic<bool> stopping_{false};
    std::function<void(int)> script_;
    int listener_ = -1;
    uint16_t port_ = 0;
    bool ok_ = false;
    std::thread thread_;
};

} // namespace vorn
