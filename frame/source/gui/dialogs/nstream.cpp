// The TCP socket stream.
#include "gui/dialogs/nstream.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace vorn {

// One descriptor. close shuts the connection down both ways once, which also wakes a receive
// waiting in another thread; the descriptor itself is closed only when the last holder lets
// go, so that a waiting thread never reads from a number that was reused meanwhile.
class NStream::Socket : public FObject
{
public:
    bool create(int type, int protocol)
    {
        fd_ = ::socket(AF_INET, type | SOCK_CLOEXEC, protocol);
        return fd_ >= 0;
    }
    void close()
    {
        if (fd_ >= 0 && !closed_.exchange(true))
            ::shutdown(fd_, SHUT_RDWR);
    }
    bool isClosed() const { return fd_ < 0 || closed_; }
    int fd() const { return fd_; }

protected:
    ~Socket() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    int fd_ = -1;
    std::atomic<bool> closed_{false};
};

namespace {

bool gSocketsReady = false;
bool gNameLookup = true;

FUnknown* createStream() { return static_cast<CmObject*>(new (std::nothrow) NStream(true)); }

const OneTimeProcedure gInitSockets(true, &NStream::startSockets, "NStream", 50);
const OneTimeProcedure gTermSockets(false, &NStream::stopSockets, "NStream", 50);

// Connects to the first address of the host (dotted or a name) that accepts.
bool connectTo(int fd, const char* host, uint16_t port, int type, int protocol)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = type;
    hints.ai_protocol = protocol;
    char service[8];
    std::snprintf(service, sizeof(service), "%u", unsigned(port));
    addrinfo* found = nullptr;
    if (!host || ::getaddrinfo(host, service, &hints, &found) != 0)
        return false;
    bool connected = false;
    for (addrinfo* a = found; a && !connected; a = a->ai_next) {
        int result;
        do {
            result = ::connect(fd, a->ai_addr, a->ai_addrlen);
        } while (result != 0 && errno == EINTR);
        connected = result == 0;
    }
    ::freeaddrinfo(found);
    return connected;
}

std::string dottedAddress(const in_addr& address)
{
    const auto* b = reinterpret_cast<const uint8_t*>(&address.s_addr);
    char text[16];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", unsigned(b[0]), unsigned(b[1]), unsigned(b[2]), unsigned(b[3]));
    return text;
}

} // namespace

MetaClass NStream::metaClass("NStream", &createStream, nullptr, &FStream::metaClass);
MetaClass NStream::identityClass(nullptr, &createStream, NStream::classId().data(), nullptr);

const FUID& NStream::classId()
{
    static const FUID id = FUID::fromInts(0xC43DB558, 0x6A6A11D6, 0x8E300003, 0x930B0DAE);
    return id;
}

bool NStream::startSockets()
{
    gSocketsReady = true;
    return true;
}

bool NStream::stopSockets()
{
    gSocketsReady = false;
    return true;
}

bool NStream::socketsReady() { return gSocketsReady; }

void NStream::setNameLookup(bool on) { gNameLookup = on; }

NStream::NStream(bool lookUpAddresses) : lookUpAddresses_(lookUpAddresses)
{
    if (gSocketsReady)
        setByteOrder(kBigEndian);
}

NStream::NStream(const NStream& other)
    : FStream(other),
      socket_(other.socket_),
      aborted_(other.aborted_.load()),
      connected_(other.connected_),
      peerAddress_(other.peerAddress_),
      peerPort_(other.peerPort_),
      localAddress_(other.localAddress_),
      localPort_(other.localPort_),
      bytesRead_(other.bytesRead_),
      tap_(other.tap_),
      lookUpAddresses_(other.lookUpAddresses_)
{
}

NStream::~NStream() = default;

bool NStream::connect(const char* host, uint16_t port, int32_t protocol)
{
    if (!gSocketsReady)
        return false;
    socket_.reset();
    socket_ = IPtr<Socket>::adopt(new (std::nothrow) Socket);
    if (!socket_ || !socket_->create(SOCK_STREAM, protocol) || !connectTo(socket_->fd(), host, port, SOCK_STREAM, protocol)
        || socket_->isClosed())
        return false;
    if (lookUpAddresses_) {
        lookUpLocalAddress();
        lookUpPeerAddress();
    }
    connected_ = true;
    return true;
}

bool NStream::disconnect()
{
    if (!gSocketsReady)
        return false;
    if (socket_)
        socket_->close();
    connected_ = false;
    return true;
}

void NStream::abort()
{
    if (!gSocketsReady || aborted_.exchange(true))
        return;
    if (socket_)
        socket_->close();
}

int64_t NStream::read(void* buffer, int64_t count)
{
    if (!gSocketsReady || !buffer || count <= 0)
        return 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t total = 0;
    const int fd = socket_ ? socket_->fd() : -1;
    while (fd >= 0 && total < count) {
        std::memset(bytes + total, 0, size_t(count - total));
        const ssize_t got = ::recv(fd, bytes + total, size_t(count - total), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += got;
    }
    bytesRead_ += total;
    if (tap_ && total != 0)
        tap_->writeRaw(bytes, total);
    return total;
}

int64_t NStream::write(const void* data, int32_t count)
{
    if (!gSocketsReady || !data || count <= 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    int64_t total = 0;
    const int fd = socket_ ? socket_->fd() : -1;
    while (fd >= 0 && total < count) {
        // A peer that went away must end the write, not the process (no SIGPIPE).
        const ssize_t sent = ::send(fd, bytes + total, size_t(count - total), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            break;
        total += sent;
    }
    if (tap_ && total != 0)
        tap_->writeRaw(bytes, total);
    return total;
}

int64_t NStream::writeRaw(const void* buffer, int64_t size)
{
    // The socket write takes 32-bit counts; larger blocks go in pieces.
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t total = 0;
    while (size - total > 0) {
        const int32_t piece = size - total > INT32_MAX ? INT32_MAX : int32_t(size - total);
        const int64_t sent = write(bytes + total, piece);
        total += sent;
        if (sent < piece)
            break;
    }
    return total;
}

int64_t NStream::readLine(String& text)
{
    if (!gSocketsReady)
        return -1;
    std::string line;
    bool gotByte = false;
    while (!aborted_) {
        char byte = 0;
        gotByte = read(&byte, 1) == 1;
        if (!gotByte)
            break;
        line.push_back(byte);
        if (byte == '\n' || byte == '\0')
            break;
    }
    const int64_t consumed = int64_t(line.size());
    if (aborted_ || (!gotByte && line.empty())) {
        text.assign8("");
        return -1;
    }
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    } else if (!line.empty() && line.back() == '\0') {
        line.pop_back();
    }
    text.assign8(line.data(), int32_t(line.size()));
    return consumed;
}

void NStream::lookUpLocalAddress()
{
    if (!gSocketsReady || !gNameLookup)
        return;
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    bool found = false;
    if (socket_ && socket_->fd() >= 0) {
        found = ::getsockname(socket_->fd(), reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_family == AF_INET;
        localPort_ = found ? ntohs(local.sin_port) : 0;
    }
    char name[NI_MAXHOST];
    // The address counts when a host entry is known for it.
    if (found && ::getnameinfo(reinterpret_cast<sockaddr*>(&local), length, name, sizeof(name), nullptr, 0, NI_NAMEREQD) == 0)
        localAddress_.assign8(dottedAddress(local.sin_addr).c_str());
    else
        localAddress_.assign8("");
}

void NStream::lookUpPeerAddress()
{
    if (!gSocketsReady)
        return;
    peerAddress_.assign8(" ");
    if (!socket_ || socket_->fd() < 0)
        return;
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    if (::getpeername(socket_->fd(), reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET) {
        peerPort_ = ntohs(peer.sin_port);
        peerAddress_.assign8(dottedAddress(peer.sin_addr).c_str());
    } else {
        peerPort_ = 0;
    }
}

void NStream::setTap(FStream* tap) { tap_ = tap; }

void NStream::clearTap() { tap_.reset(); }

} // namespace vorn
