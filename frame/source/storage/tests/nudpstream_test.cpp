// Tests of the datagram socket stream against a plain datagram socket on loopback.
#include "storage/nudpstream.h"

#include "base/classfactory.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// A datagram socket on 127.0.0.1 at a free port.
class LoopbackDatagramPeer
{
public:
    LoopbackDatagramPeer()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // getsockname overwrites the address with the one bound, which turns the port 0 asked for
        // into the real one. When a step fails before that, port_ stays 0 and ok_ is false.
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
              && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackDatagramPeer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    bool ok() const { return ok_; }
    uint16_t port() const { return port_; }
    // One datagram and the port it came from.
    std::string receive(uint16_t& fromPort)
    {
        char buffer[256];
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        // Waits until a datagram comes and takes exactly one; what goes beyond the 256 bytes of
        // the buffer is lost.
        const ssize_t got = ::recvfrom(fd_, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
        fromPort = ntohs(from.sin_port);
        // A failed receive and an empty datagram both give an empty string. After a failure the
        // port is 0, from the zeroed address.
        return got > 0 ? std::string(buffer, size_t(got)) : std::string();
    }
    void sendTo(uint16_t port, const std::string& bytes)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Ports are in host order throughout this class and are turned to network order only in
        // the address itself.
        to.sin_port = htons(port);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    bool ok_ = false;
};

class NUDPStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { NStream::startSockets(); }
};

TEST_F(NUDPStreamTest, AnswersItsTypeNamesAndIsCreatableByName)
{
    IPtr<NUDPStream> s = IPtr<NUDPStream>::adopt(new NUDPStream);
    EXPECT_STREQ(s->className(), "NUDPStream");
    for (const char* name : {"NUDPStream", "NStream", "FStream", "CmObject"})
        EXPECT_TRUE(s->isTypeOf(name, true)) << name;
    EXPECT_FALSE(s->isTypeOf("NStream", false));
    FUnknown* made = ClassFactory::instance()->createInstanceByName("NUDPStream");
    CmObject* object = toCmObject(made);
    ASSERT_TRUE(object && object->isA("NUDPStream"));
    made->release();
    // Copying works on a stream that was never connected, and the copy is of the derived class,
    // not a plain NStream.
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(s->clone());
    EXPECT_TRUE(copy && copy->isA("NUDPStream"));
}

TEST_F(NUDPStreamTest, ConnectsToADottedAddressOrANameAndLooksUpBothEnds)
{
    for (const char* host : {"127.0.0.1", "localhost"}) {
        LoopbackDatagramPeer peer;
        ASSERT_TRUE(peer.ok());
        IPtr<NUDPStream> s = IPtr<NUDPStream>::adopt(new NUDPStream);
        ASSERT_TRUE(s->connect(host, peer.port(), 17)) << host;
        EXPECT_TRUE(s->isConnected());
        EXPECT_EQ(std::string(s->getPeerAddress().text8()), "127.0.0.1");
        EXPECT_EQ(s->getPeerPort(), peer.port());
        // The test never bound a port: the system gives the socket one by the time the connect is
        // done.
        EXPECT_NE(s->getLocalPort(), 0);
        EXPECT_EQ(s->getSocket()->isClosed(), false);
    }
}

TEST_F(NUDPStreamTest, CarriesTypedValuesBigEndianBothWays)
{
    LoopbackDatagramPeer peer;
    ASSERT_TRUE(peer.ok());
    IPtr<NUDPStream> s = IPtr<NUDPStream>::adopt(new NUDPStream);
    ASSERT_TRUE(s->connect("127.0.0.1", peer.port(), 0));
    ASSERT_TRUE(s->writeInt16(int16_t(0x1234)));
    uint16_t from = 0;
    // The value goes out as one datagram of 2 bytes, high byte first.
    EXPECT_EQ(peer.receive(from), std::string("\x12\x34", 2));
    // The port the peer saw is the one the stream reports, so it can be used as the address for
    // the answer.
    EXPECT_EQ(from, s->getLocalPort());

    peer.sendTo(s->getLocalPort(), std::string("\x56\x78", 2));
    int16_t value = 0;
    ASSERT_TRUE(s->readInt16(value));
    EXPECT_EQ(value, 0x5678);
    // Counts the 2 bytes read; the 2 written before are not part of the position.
    EXPECT_EQ(s->tell(), 2);
}

TEST_F(NUDPStreamTest, FailsBeforeTheSocketsAreReady)
{
    LoopbackDatagramPeer peer;
    ASSERT_TRUE(peer.ok());
    // The peer is up and its port is right, so only the switch, which this class shares with
    // NStream, can make the connect fail.
    NStream::stopSockets();
    IPtr<NUDPStream> s = IPtr<NUDPStream>::adopt(new NUDPStream);
    EXPECT_FALSE(s->connect("127.0.0.1", peer.port(), 17));
    // The connect gives up before it makes a socket, so there is none to close.
    EXPECT_EQ(s->getSocket(), nullptr);
    // Turned on again because the setting would otherwise last beyond this test.
    NStream::startSockets();
}

} // namespace
} // namespace vorn
