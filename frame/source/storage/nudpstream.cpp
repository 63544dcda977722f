// The datagram socket stream.
#include "storage/nudpstream.h"

#include "base/classfactory.h"

#include <sys/socket.h>

#include <new>

namespace vorn {

namespace {

FUnknown* createStream() { return static_cast<CmObject*>(new (std::nothrow) NUDPStream); }

} // namespace

MetaClass NUDPStream::metaClass("NUDPStream", &createStream, nullptr, &NStream::metaClass);

bool NUDPStream::connect(const char* host, uint16_t port, int32_t protocol)
{
    // Connecting a datagram socket just fixes its peer, so there is no answer to wait for; the
    // system also picks the local address looked up afterwards.
    return connectSocket(host, port, SOCK_DGRAM, protocol, true);
}

} // namespace vorn
