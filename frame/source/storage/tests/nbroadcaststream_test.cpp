// Tests of the broadcast datagram stream: receiving on a port, sending to everyone (kept on the
// loopback device), abort, and the operations a mode does not have.
#include "storage/nbroadcaststream.h"

#include "collect/fmemorystream.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace vorn {
namespace {

// Exercises the datagram stream over real sockets on this machine. Each test starts with the
// sockets ready through SetUp. A receiver opens on a port the system picks, and datagrams reach it
// either from a plain socket bound to loopback or from a sender stream opened on the receiver's
// port. Refused, unopened and aborted operations are all expected to answer 0 rather than to wait.
class NBroadcastStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { NStream::startSockets(); }

    static IPtr<NBroadcastStream> stream(uint16_t mode)
    {
        return IPtr<NBroadcastStream>::adopt(new NBroadcastStream(mode));
    }

    // An open receiver on a free port.
    static IPtr<NBroadcastStream> receiver()
    {
        IPtr<NBroadcastStream> s = stream(NBroadcastStream::kReceiver);
        // Port 0 asks for a free port, so tests need no fixed number; senders learn it from
        // getLocalPort.
        EXPECT_TRUE(s->open(0));
        EXPECT_NE(s->getLocalPort(), 0);
        return s;
    }

    // Sends one datagram to 127.0.0.1 at the port from a socket of its own; answers its port.
    static uint16_t sendFromLoopback(uint16_t port, const std::string& bytes)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Bound to loopback with port 0 before sending, so that the source port is known and can
        // be compared with what the receiver reports.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        // Taken before the same address structure is turned into the destination.
        const uint16_t from = ntohs(address.sin_port);
        address.sin_port = htons(port);
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::close(fd);
        return from;
    }
};

TEST_F(NBroadcastStreamTest, AnswersItsTypeNamesAndModeAndTravelsBigEndian)
{
    IPtr<NBroadcastStream> s = stream(NBroadcastStream::kReceiver);
    EXPECT_STREQ(s->className(), "NBroadcastStream");
    EXPECT_TRUE(s->isTypeOf("NStream", true));
    EXPECT_EQ(s->getMode(), NBroadcastStream::kReceiver);
    EXPECT_EQ(s->getPort(), 0);
    EXPECT_EQ(s->getByteOrder(), FStreamer::kBigEndian);
    // A stream that was never opened still disconnects with success, and readLine answers 0 and
    // leaves the text as it was.
    EXPECT_TRUE(s->disconnect());
    String line("kept");
    EXPECT_EQ(s->readLine(line), 0);
    EXPECT_EQ(std::string(line.text8()), "kept");
}

TEST_F(NBroadcastStreamTest, ReceiverTakesOneDatagramAndItsSender)
{
    IPtr<NBroadcastStream> s = receiver();
    IPtr<FMemoryStream> tap = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    s->setTap(tap.get());
    // The explicit length keeps the closing zero byte: seven letters and the zero make 8.
    const std::string announcement("service\0", 8);
    const uint16_t from = sendFromLoopback(s->getLocalPort(), announcement);
    // Queued before the first read, so that a read of 8 shows that datagrams are not joined even
    // with room in the buffer.
    sendFromLoopback(s->getLocalPort(), "second");
    char buffer[1024];
    ASSERT_EQ(s->readRaw(buffer, sizeof(buffer)), 8);
    EXPECT_EQ(std::string(buffer, 8), announcement);
    EXPECT_EQ(std::string(s->getPeerAddress().text8()), "127.0.0.1");
    // The sender's port as it stands in the received address: network byte order.
    EXPECT_EQ(s->getPeerPort(), htons(from));
    // A datagram longer than the buffer is cut to it; the rest of it is gone.
    char small[3];
    // "second" has 6 bytes and the buffer 3, so "sec" is what remains.
    EXPECT_EQ(s->receive(small, sizeof(small)), 3);
    EXPECT_EQ(std::string(small, 3), "sec");
    // Datagrams leave the byte count, the position and the tap untouched.
    EXPECT_EQ(s->getBytesRead(), 0);
    EXPECT_EQ(s->tell(), 0);
    EXPECT_EQ(tap->tell(), 0);
}

TEST_F(NBroadcastStreamTest, EachModeRefusesTheOtherDirection)
{
    IPtr<NBroadcastStream> r = receiver();
    EXPECT_EQ(r->send("x", 1), 0);
    EXPECT_EQ(r->writeRaw("x", 1), 0);
    IPtr<NBroadcastStream> s = stream(NBroadcastStream::kSender);
    ASSERT_TRUE(s->open(r->getLocalPort()));
    char byte = 0;
    // The sender is open here, so the 0 comes from its mode and not from a missing socket.
    EXPECT_EQ(s->receive(&byte, 1), 0);
    EXPECT_EQ(s->readRaw(&byte, 1), 0);
    EXPECT_EQ(stream(NBroadcastStream::kSender)->send("x", 1), 0) << "not open";
}

TEST_F(NBroadcastStreamTest, SenderBroadcastsToTheReceiversOfItsPort)
{
    IPtr<NBroadcastStream> r = receiver();
    IPtr<NBroadcastStream> s = stream(NBroadcastStream::kSender);
    ASSERT_TRUE(s->open(r->getLocalPort()));
    EXPECT_EQ(s->getPort(), r->getLocalPort());
    // Without SO_BROADCAST the system refuses a send to the broadcast address, so open has to set
    // it.
    int broadcast = 0;
    socklen_t length = sizeof(broadcast);
    ASSERT_EQ(::getsockopt(s->getSocket()->getHandle(), SOL_SOCKET, SO_BROADCAST, &broadcast, &length), 0);
    EXPECT_EQ(broadcast, 1);
    // The datagram stays on the loopback device, so that the test reaches no other machine.
    if (::setsockopt(s->getSocket()->getHandle(), SOL_SOCKET, SO_BINDTODEVICE, "lo", 3) != 0)
        GTEST_SKIP() << "the socket cannot be kept on the loopback device";
    // Big-endian order puts 0x41 first and 0x42 second, which reads as "AB". The write goes out as
    // a datagram of its own, apart from the one that follows.
    ASSERT_TRUE(s->writeInt16(int16_t(0x4142)));
    // Six bytes take the closing zero along, which lets the receiver's buffer be compared as a C
    // string.
    EXPECT_EQ(s->send("hello", 6), 6);
    // The bounded wait makes a lost datagram fail the test instead of blocking it in receive.
    ASSERT_TRUE(r->getSocket()->wait(NSocket::kReadable, 2000));
    char buffer[16] = {};
    ASSERT_EQ(r->receive(buffer, sizeof(buffer)), 2);
    EXPECT_EQ(std::string(buffer, 2), "AB");
    ASSERT_EQ(r->receive(buffer, sizeof(buffer)), 6);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_TRUE(s->disconnect());
}

TEST_F(NBroadcastStreamTest, AbortEndsAReceiveWaitingInAnotherThread)
{
    IPtr<NBroadcastStream> r = receiver();
    // Starts at -1, so that the 0 checked below can only come from receive. It is read after the
    // join, when the thread no longer writes it.
    int64_t got = -1;
    std::thread listener([&] {
        char buffer[1024];
        got = r->receive(buffer, sizeof(buffer));
    });
    // Gives the thread time to be waiting in receive. If it is late, the result is the same, as an
    // abort also ends receives that begin after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    r->abort();
    listener.join();
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(r->isAborted());
    char byte;
    EXPECT_EQ(r->receive(&byte, 1), 0);
}

TEST_F(NBroadcastStreamTest, AbortBeforeOpenKeepsLaterReceivesFromWaiting)
{
    IPtr<NBroadcastStream> r = stream(NBroadcastStream::kReceiver);
    // The abort is remembered through the open that follows, so receive answers 0 although the
    // port is open and nothing was sent.
    r->abort();
    ASSERT_TRUE(r->open(0));
    char byte;
    EXPECT_EQ(r->receive(&byte, 1), 0);
}

TEST_F(NBroadcastStreamTest, FailsBeforeTheSocketsAreReady)
{
    // Undoes what SetUp did, to see both modes without sockets: the stream can be made, but open,
    // receive and send fail.
    NStream::stopSockets();
    for (uint16_t mode : {uint16_t(NBroadcastStream::kSender), uint16_t(NBroadcastStream::kReceiver)}) {
        IPtr<NBroadcastStream> s = stream(mode);
        EXPECT_EQ(s->getByteOrder(), FStreamer::kBigEndian);
        EXPECT_FALSE(s->open(0));
        char byte;
        EXPECT_EQ(s->receive(&byte, 1), 0);
        EXPECT_EQ(s->send("x", 1), 0);
    }
    // Restores the started state. The checks above are EXPECTs, which do not leave the function,
    // so a failed one does not skip this.
    NStream::startSockets();
}

} // namespace
} // namespace vorn
