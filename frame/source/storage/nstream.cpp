// The TCP socket stream.
#include "storage/nstream.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <mutex>
#include <new>
#include <string>

namespace vorn {

namespace {

// Read without a lock by the stream operations, so it may change only while no other thread uses a
// stream.
bool gSocketsReady = false;
bool gNameLookup = true;

FUnknown* createStream() { return static_cast<CmObject*>(new (std::nothrow) NStream(true)); }

const OneTimeProcedure gInitSockets(true, &NStream::startSockets, "NStream", 50);
const OneTimeProcedure gTermSockets(false, &NStream::stopSockets, "NStream", 50);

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
    // A stream made before the sockets are ready keeps the byte order of its base class, even once
    // they become ready.
    if (gSocketsReady)
        setByteOrder(kBigEndian);
}

NStream::NStream(NSocket* accepted) : socket_(IPtr<NSocket>::adopt(accepted)), lookUpAddresses_(true)
{
    setByteOrder(kBigEndian);
    lookUpPeerAddress();
}

// Written out because the mutex and the atomic flag cannot be copied. The copy has its own lock
// and takes the abort flag as it stands now; a later abort of one stream leaves the other's flag
// alone but shuts down the socket they share.
NStream::NStream(const NStream& other)
    : FStream(other),
      socket_(other.socket_),
      peerAddress_(other.peerAddress_),
      peerPort_(other.peerPort_),
      aborted_(other.aborted_.load()),
      connected_(other.connected_),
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
    return connectSocket(host, port, SOCK_STREAM, protocol, lookUpAddresses_);
}

bool NStream::makeSocket(int type, int32_t protocol)
{
    IPtr<NSocket> made = IPtr<NSocket>::adopt(new (std::nothrow) NSocket);
    const bool created = made && made->create(AF_INET, type, protocol) == NSocket::kOk;
    // Only the swap and the abort check are under the lock, so abort sees either the old socket or
    // the new one.
    std::lock_guard<std::mutex> guard(socketLock_);
    socket_ = std::move(made);
    // An abort that came before the socket was in place shut down none of it: it is shut down
    // here, so that an aborted stream's socket is always shut down.
    if (socket_ && aborted_)
        socket_->close();
    return created;
}

bool NStream::connectSocket(const char* host, uint16_t port, int type, int32_t protocol, bool lookUp)
{
    // An abort before the connect would not end it: its shutdown of a socket not yet connecting
    // is lost, and the connect would wait for the peer. One during the connect ends it.
    if (!gSocketsReady || !makeSocket(type, protocol) || aborted_ || socket_->connect(host, port) != NSocket::kOk
        || aborted_ || socket_->isClosed())
        return false;
    if (lookUp) {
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
    // No lock is needed: socket_ is replaced only by the thread using the stream. The abort flag
    // stays clear, so a later connect can put a new socket in place.
    if (socket_)
        socket_->close();
    connected_ = false;
    return true;
}

void NStream::abort()
{
    // The flag is set before the lock is taken. If makeSocket has the lock first, its new socket
    // is found and closed below; if it comes later, it sees the flag and closes the socket itself.
    if (!gSocketsReady || aborted_.exchange(true))
        return;
    std::lock_guard<std::mutex> guard(socketLock_);
    if (socket_)
        socket_->close();
}

int64_t NStream::read(void* buffer, int64_t count)
{
    if (!gSocketsReady || !buffer || count <= 0)
        return 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t total = 0;
    // One receive may bring less than was asked for: a read of 10 bytes may take 4 and then 6.
    while (socket_ && total < count) {
        const int64_t rest = count - total;
        const int32_t got = socket_->receive(bytes + total, rest > INT32_MAX ? INT32_MAX : int32_t(rest));
        // The end of the connection (0) and an error (-1) both stop here; the caller sees just a
        // short count.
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
    while (socket_ && total < count) {
        const int32_t sent = socket_->send(bytes + total, int32_t(count - total));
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
    // 5,000,000,000 bytes go as two pieces of 2,147,483,647 and one of 705,032,706. A short piece
    // ends the loop, since going on would leave a gap in the stream.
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
    // Taking single bytes leaves everything after the line end in the socket for the next read.
    // The tap therefore gets one call per byte.
    while (!aborted_) {
        char byte = 0;
        gotByte = read(&byte, 1) == 1;
        if (!gotByte)
            break;
        line.push_back(byte);
        if (byte == '\n' || byte == '\0')
            break;
    }
    // Counted before the line end is removed: "ab", CR, LF gives the text "ab" and 4. An empty
    // line gives 1, which tells it from the end of the connection.
    const int64_t consumed = int64_t(line.size());
    // Bytes cut off by the end of the connection still count as a line; after an abort they are
    // dropped.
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
    uint32_t address = 0;
    bool found = false;
    // The port is kept even when the address is rejected below.
    if (socket_)
        found = socket_->getLocalAddress(address, &localPort_) == NSocket::kOk;
    // The address counts when a host entry is known for it.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    char name[NI_MAXHOST];
    // NI_NAMEREQD makes the call fail when no name is known, instead of answering the address as
    // digits. The name itself is not used.
    if (found && ::getnameinfo(reinterpret_cast<sockaddr*>(&local), sizeof(local), name, sizeof(name), nullptr, 0, NI_NAMEREQD) == 0)
        localAddress_.assign8(dottedAddress(local.sin_addr).c_str());
    else
        localAddress_.assign8("");
}

void NStream::lookUpPeerAddress()
{
    if (!gSocketsReady)
        return;
    // Set first, so that it remains both without a socket and when the peer query fails.
    peerAddress_.assign8(" ");
    if (!socket_)
        return;
    in_addr peer{};
    if (socket_->getPeerAddress(peer.s_addr, &peerPort_) == NSocket::kOk)
        peerAddress_.assign8(dottedAddress(peer).c_str());
}

void NStream::setTap(FStream* tap) { tap_ = tap; }

void NStream::clearTap() { tap_.reset(); }

} // namespace vorn
