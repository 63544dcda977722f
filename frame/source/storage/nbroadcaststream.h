// NBroadcastStream, which sends datagrams to every machine of the local network or receives
// them on a port.
#pragma once

#include "storage/nstream.h"

namespace vorn {

// A sender writes each block as one datagram to 255.255.255.255 at its port; a receiver reads
// one datagram per read and keeps its sender's address. The mode is fixed at construction;
// open is called once. A receive waiting in one thread is ended by abort from another. Every
// operation fails at once (false or 0) until the sockets are ready.
class NBroadcastStream : public NStream
{
public:
    VORN_DECLARE_CMCLASS(NBroadcastStream, NStream)

    enum Mode : uint16_t
    {
        kSender = 0,
        kReceiver = 1,
    };

    // Not open; typed values travel big-endian.
    explicit NBroadcastStream(uint16_t mode);
    NBroadcastStream(const NBroadcastStream& other) = default;
    CmObject* clone() const override { return new NBroadcastStream(*this); }

    // Makes the datagram socket for the port: a sender may then broadcast, a receiver is bound
    // to the port on every local address (0: a free one, then readable as the local port).
    // False when the socket cannot be made, broadcasting not enabled or the port not bound.
    bool open(uint16_t port);

    // Receiver only: waits without a time limit for one datagram and copies at most size bytes
    // of it; the peer address and port become the sender's, the port in network byte order as
    // it stands in the received address. 0 for a sender, when not open, aborted meanwhile, or
    // on an error. Neither the byte count nor the tap sees the bytes.
    int64_t receive(void* buffer, int64_t size);
    // Sender only: one datagram to the limited-broadcast address at the port; the bytes sent,
    // -1 when the system refuses, 0 for a receiver or when not open.
    int64_t send(const void* data, int32_t count);

    // Nothing to end: true. The socket closes with the last reference, or by abort.
    bool disconnect() override { return true; }
    // Datagrams have no lines: 0, the text untouched.
    int64_t readLine(String&) override { return 0; }

    int64_t readRaw(void* buffer, int64_t size) override { return receive(buffer, size); }
    int64_t writeRaw(const void* buffer, int64_t size) override;

    uint16_t getPort() const { return port_; }
    uint16_t getMode() const { return mode_; }

protected:
    ~NBroadcastStream() override = default;

private:
    uint16_t port_ = 0;
    uint16_t mode_;
};

} // namespace vorn
