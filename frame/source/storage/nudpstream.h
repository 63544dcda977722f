// NUDPStream, the byte stream over a connected datagram socket.
#pragma once

#include "storage/nstream.h"

namespace vorn {

// An NStream whose connect makes a datagram socket; reads and writes go through it as through
// the TCP stream's socket, each receive taking one datagram (a longer datagram is cut to what
// the receive asked for). Threads and failures as NStream.
class NUDPStream : public NStream
{
public:
    VORN_DECLARE_CMCLASS(NUDPStream, NStream)

    // Unconnected; connect always looks up both addresses.
    NUDPStream() : NStream(true) {}
    NUDPStream(const NUDPStream& other) = default;
    CmObject* clone() const override { return new NUDPStream(*this); }

    // Connects a new IPv4 datagram socket with the protocol number (17 or 0) to the host, a
    // dotted address or a name, and port, then fills the local and peer address and port. No
    // packet goes out; false when the socket cannot be made or the host not be resolved.
    bool connect(const char* host, uint16_t port, int32_t protocol) override;

protected:
    ~NUDPStream() override = default;
};

} // namespace vorn
