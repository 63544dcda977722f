// The broadcast datagram stream.
#include "storage/nbroadcaststream.h"

#include "base/classfactory.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>

namespace vorn {

// Sends UDP datagrams to the IPv4 broadcast address or receives them on one port, as the mode
// given at construction decides. open must come first, since send and receive answer 0 without a
// socket. A receiver binds the port, while a sender only remembers it and puts it into the address
// of each datagram.
MetaClass NBroadcastStream::metaClass("NBroadcastStream", nullptr, nullptr, &NStream::metaClass);

NBroadcastStream::NBroadcastStream(uint16_t mode) : NStream(true), mode_(mode) { setByteOrder(kBigEndian); }

bool NBroadcastStream::open(uint16_t port)
{
    if (!socketsReady())
        return false;
    port_ = port;
    if (!makeSocket(SOCK_DGRAM, 0))
        return false;
    if (mode_ == kSender) {
        const int on = 1;
        // Without this option the system refuses to send to the broadcast address.
        return ::setsockopt(socket_->getHandle(), SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0;
    }
    if (socket_->bind(port) != NSocket::kOk)
        return false;
    lookUpLocalAddress();
    return true;
}

int64_t NBroadcastStream::receive(void* buffer, int64_t size)
{
    if (!socketsReady() || mode_ != kReceiver || !socket_ || !buffer || size <= 0 || isAborted())
        return 0;
    if (!socket_->wait(NSocket::kReadable, 0) || socket_->isClosed())
        return 0;
    sockaddr_in sender{};
    socklen_t length = sizeof(sender);
    ssize_t got;
    do {
        // Each call takes one datagram; what does not fit into the buffer is lost.
        got = ::recvfrom(socket_->getHandle(), buffer, size_t(size > INT32_MAX ? INT32_MAX : size), 0,
                         reinterpret_cast<sockaddr*>(&sender), &length);
    } while (got < 0 && errno == EINTR);
    // An error looks the same to the caller as no data.
    if (got < 0)
        return 0;
    peerPort_ = sender.sin_port;
    char dotted[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &sender.sin_addr, dotted, sizeof(dotted));
    peerAddress_.assign8(dotted);
    return got;
}

int64_t NBroadcastStream::send(const void* data, int32_t count)
{
    if (!socketsReady() || mode_ != kSender || !socket_ || !data || count < 0)
        return 0;
    sockaddr_in everyone{};
    everyone.sin_family = AF_INET;
    everyone.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    // port_ is kept in host byte order and converted only here.
    everyone.sin_port = htons(port_);
    ssize_t sent;
    do {
        sent = ::sendto(socket_->getHandle(), data, size_t(count), 0, reinterpret_cast<sockaddr*>(&everyone),
                        sizeof(everyone));
    } while (sent < 0 && errno == EINTR);
    return sent;
}

int64_t NBroadcastStream::writeRaw(const void* buffer, int64_t size)
{
    return send(buffer, size > INT32_MAX ? INT32_MAX : int32_t(size));
}

} // namespace vorn
