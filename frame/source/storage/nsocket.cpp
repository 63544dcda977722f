// The IPv4 socket of the network layer.
#include "storage/nsocket.h"

#include "base/classfactory.h"
#include "base/pollfor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace vorn {

namespace {

FUnknown* createSocket() { return static_cast<CmObject*>(new (std::nothrow) NSocket); }

// A connect begun without waiting, or interrupted by a signal, goes on in the background: wait
// for its outcome.
bool finishInterruptedConnect(int handle)
{
    pollfd waiting{handle, POLLOUT, 0};
    const int ready = pollFor(&waiting, 1, -1);
    int error = 0;
    socklen_t length = sizeof(error);
    return ready > 0 && ::getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

int32_t readAddress(int handle, bool peer, uint32_t& ipv4, uint16_t* port)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    const bool read = handle >= 0 && (peer ? ::getpeername(handle, raw, &length) : ::getsockname(handle, raw, &length)) == 0;
    if (!read || address.sin_family != AF_INET) {
        if (port)
            *port = 0;
        return NSocket::kNoAddress;
    }
    ipv4 = address.sin_addr.s_addr;
    if (port)
        *port = ntohs(address.sin_port);
    return NSocket::kOk;
}

} // namespace

MetaClass NSocket::metaClass("NSocket", &createSocket, nullptr, &CmObject::metaClass);

NSocket::~NSocket()
{
    close();
    if (handle_ >= 0)
        ::close(handle_);
}

int32_t NSocket::create(int32_t family, int32_t type, int32_t protocol)
{
    if (handle_ >= 0)
        ::close(handle_);
    handle_ = ::socket(family, type | SOCK_CLOEXEC, protocol);
    protocol_ = protocol;
    return handle_ >= 0 ? kOk : kNoSocket;
}

int32_t NSocket::connect(const char* host, uint16_t port)
{
    if (handle_ < 0)
        return kNoSocket;
    if (!host)
        return kConnectFailed;
    sockaddr_in direct{};
    addrinfo* found = nullptr;
    const sockaddr* target = reinterpret_cast<const sockaddr*>(&direct);
    socklen_t targetLength = sizeof(direct);
    if (::inet_aton(host, &direct.sin_addr) != 0) {
        direct.sin_family = AF_INET;
        direct.sin_port = htons(port);
    } else {
        // The name is resolved for this socket's own type, so that a datagram socket finds it too.
        int type = SOCK_STREAM;
        socklen_t typeLength = sizeof(type);
        ::getsockopt(handle_, SOL_SOCKET, SO_TYPE, &type, &typeLength);
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = type;
        hints.ai_protocol = protocol_;
        char service[8];
        std::snprintf(service, sizeof(service), "%u", unsigned(port));
        if (::getaddrinfo(host, service, &hints, &found) != 0 || !found)
            return kConnectFailed;
        target = found->ai_addr;
        targetLength = found->ai_addrlen;
    }
    const int result = startConnect(target, targetLength);
    const int error = errno;
    const bool connected =
        result == 0 || (result == -1 && (error == EINPROGRESS || error == EINTR) && finishInterruptedConnect(handle_));
    if (found)
        ::freeaddrinfo(found);
    return connected ? kOk : kConnectFailed;
}

int NSocket::startConnect(const sockaddr* target, socklen_t length)
{
    // A close before the connect began (while the name was looked up, say) shuts down a socket
    // that is not yet connecting, which changes nothing there: the connect would go on and wait
    // for the peer. The connect is begun under the close's lock, without waiting for the peer,
    // and only while the socket is not closed; a close after that ends the connect under way.
    std::lock_guard<std::mutex> guard(closeLock_);
    if (closed_)
        return -2;
    const int flags = ::fcntl(handle_, F_GETFL);
    if (flags == -1 || ::fcntl(handle_, F_SETFL, flags | O_NONBLOCK) == -1)
        return -2;
    const int result = ::connect(handle_, target, length);
    const int error = errno;
    ::fcntl(handle_, F_SETFL, flags);
    errno = error;
    return result;
}

int32_t NSocket::bind(uint16_t port)
{
    if (handle_ < 0)
        return kNoSocket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    return ::bind(handle_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 ? kOk : kBindFailed;
}

int32_t NSocket::listen(int32_t backlog)
{
    if (handle_ < 0)
        return kNoSocket;
    return ::listen(handle_, backlog) == 0 ? kOk : kListenFailed;
}

NSocket* NSocket::accept(sockaddr* address, socklen_t* length)
{
    if (handle_ < 0)
        return nullptr;
    socklen_t room = length ? *length : 0;
    int accepted;
    do {
        room = length ? *length : 0;
        accepted = ::accept4(handle_, room ? address : nullptr, room ? &room : nullptr, SOCK_CLOEXEC);
    } while (accepted < 0 && errno == EINTR && !closed_);
    if (accepted < 0)
        return nullptr;
    if (closed_) {
        ::close(accepted);
        return nullptr;
    }
    if (length)
        *length = room;
    auto* socket = new (std::nothrow) NSocket(accepted);
    if (!socket)
        ::close(accepted);
    return socket;
}

bool NSocket::wait(int32_t direction, int32_t timeoutMs)
{
    if (handle_ < 0)
        return false;
    short wanted = POLLPRI;
    if (direction == kReadable)
        wanted = POLLIN;
    else if (direction == kWritable)
        wanted = POLLOUT;
    // A readable wait also ends at the end or an error of the connection, as a read would.
    const short accepted = direction == kReadable ? short(POLLIN | POLLHUP | POLLERR) : wanted;
    const int timeout = timeoutMs == 0 ? -1 : (timeoutMs < 0 ? 0 : timeoutMs);
    pollfd waiting{handle_, wanted, 0};
    const int ready = pollFor(&waiting, 1, timeout);
    return ready > 0 && (waiting.revents & accepted) != 0;
}

int32_t NSocket::receive(void* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return size == 0 ? 0 : -1;
    std::memset(buffer, 0, size_t(size));
    ssize_t got;
    do {
        got = ::recv(handle_, buffer, size_t(size), 0);
    } while (got < 0 && errno == EINTR);
    return int32_t(got);
}

int32_t NSocket::send(const void* data, int32_t length)
{
    if (!data || length <= 0)
        return length == 0 ? 0 : -1;
    ssize_t sent;
    do {
        sent = ::send(handle_, data, size_t(length), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return int32_t(sent);
}

int32_t NSocket::getLocalAddress(uint32_t& ipv4, uint16_t* port) const
{
    return readAddress(handle_, false, ipv4, port);
}

int32_t NSocket::getPeerAddress(uint32_t& ipv4, uint16_t* port) const
{
    return readAddress(handle_, true, ipv4, port);
}

void NSocket::close()
{
    std::lock_guard<std::mutex> guard(closeLock_);
    if (!closed_.exchange(true) && handle_ >= 0)
        ::shutdown(handle_, SHUT_RDWR);
}

} // namespace vorn
