// NSocket, one IPv4 socket of the network layer: create, connect, bind, listen, accept, wait,
// receive, send, address queries and a close that ends a wait in another thread.
#pragma once

#include "base/fobject.h"

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vorn {

// Reference counted; the last reference closes the descriptor. A socket is used by one thread
// at a time, except that close may come from any other thread: it shuts the connection down
// both ways, which ends a receive, a wait or an accept waiting there. The descriptor itself
// stays open until the last reference goes, so a waiting thread never meets a descriptor
// number that was reused meanwhile.
class NSocket : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(NSocket, CmObject)

    // Result codes of the operations below.
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kNoSocket = -3001;
    static constexpr int32_t kBindFailed = -3002;
    static constexpr int32_t kConnectFailed = -3003;
    static constexpr int32_t kNoAddress = -3004;
    static constexpr int32_t kListenFailed = -3007;

    // Wait directions.
    static constexpr int32_t kReadable = 0;
    static constexpr int32_t kWritable = 1;
    static constexpr int32_t kException = 2;

    // Without a descriptor until create.
    NSocket() = default;
    // Takes over a descriptor returned by accept; it is closed with the socket.
    explicit NSocket(int handle) : handle_(handle) {}
    NSocket(const NSocket&) = delete;
    NSocket& operator=(const NSocket&) = delete;

    // A socket cannot be duplicated: null.
    CmObject* clone() const override { return nullptr; }

    // A new descriptor of the family, type and protocol number (6 TCP, 17 UDP, 0 the type's
    // own); kNoSocket when the system refuses. An earlier descriptor of this socket is closed.
    int32_t create(int32_t family, int32_t type, int32_t protocol);
    bool isValid() const { return handle_ >= 0; }

    // Connects to the host, a dotted IPv4 address used as it is or a name resolved for the
    // socket's type and protocol; blocks until connected or failed. kNoSocket without a
    // descriptor, kConnectFailed when the name cannot be resolved or the connection fails, and
    // when the socket was closed before the connect began (while the name was resolved, which
    // runs to its end, say) or while it waits for the peer.
    int32_t connect(const char* host, uint16_t port);
    // Binds to the port on every local address (0: a free port); kNoSocket, kBindFailed.
    int32_t bind(uint16_t port);
    // kNoSocket, kListenFailed.
    int32_t listen(int32_t backlog);
    // Waits for a connection and answers a new socket over it that the caller owns (one
    // reference); null when there is no descriptor, the accept fails or the socket was closed
    // from another thread meanwhile. The peer's address is written when asked for; length is
    // the room given in and the length written out.
    NSocket* accept(sockaddr* address = nullptr, socklen_t* length = nullptr);

    // Waits until the socket is readable (kReadable; also at the end or an error of the
    // connection), writable or has an exceptional condition. timeoutMs 0 waits without limit,
    // -1 only polls, else at most that many milliseconds. False on timeout or failure.
    bool wait(int32_t direction, int32_t timeoutMs);
    // Clears the buffer, then one receive: the bytes got, 0 at the orderly end, -1 on error.
    int32_t receive(void* buffer, int32_t size);
    // One send: the bytes sent, or -1. A peer that went away gives -1, not a signal.
    int32_t send(const void* data, int32_t length);

    // The IPv4 address (network order, as in the address structure) and port (host order) of
    // the local or the remote end. kNoAddress with the port (when given) set to 0 on failure.
    int32_t getLocalAddress(uint32_t& ipv4, uint16_t* port) const;
    int32_t getPeerAddress(uint32_t& ipv4, uint16_t* port) const;

    // Marks the socket closed and shuts it down both ways, once only, ignoring every error;
    // callable from any thread, and never waits for a connect. The handle stays as it was.
    void close();
    bool isClosed() const { return closed_; }
    // The descriptor for socket options, or -1.
    int getHandle() const { return handle_; }

protected:
    ~NSocket() override;

private:
    // Begins the connect without waiting for the peer, unless the socket is closed (-2 then); the
    // answer and errno of the system's connect.
    int startConnect(const sockaddr* target, socklen_t length);

    int handle_ = -1;
    int32_t protocol_ = 0;
    std::atomic<bool> closed_{false};
    // Held by close and while a connect is begun: a close comes before the connect's begin, which
    // then fails, or after it, ending the connect under way.
    std::mutex closeLock_;
};

} // namespace vorn
