// Tests of the IPv4 socket over loopback: result codes, listening, accepting, waits and close.
#include "storage/nsocket.h"

#include "base/classfactory.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "repeatedinterrupts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

namespace vorn {
namespace {

// Drives the socket class over real loopback connections and checks what each call answers. A
// listener is bound to a free port, the port is read back from it and handed to the connecting
// end, and the accepted socket is the other end of the same connection. New and accepted sockets
// arrive as raw pointers, and IPtr::adopt takes over their reference. The close tests block one
// thread in a call and close the socket from another. The last test does the same with a timed
// wait, under a stream of signals.
IPtr<NSocket> tcpSocket()
{
    IPtr<NSocket> socket = IPtr<NSocket>::adopt(new NSocket);
    EXPECT_EQ(socket->create(AF_INET, SOCK_STREAM, 6), NSocket::kOk);
    return socket;
}

// A listening socket on 127.0.0.1 at a free port.
IPtr<NSocket> loopbackListener(uint16_t& port)
{
    IPtr<NSocket> listener = tcpSocket();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Goes to the system directly, because NSocket::bind takes only a port and binds on every
    // address. The zeroed sin_port asks for a free port, which can be read back only after this
    // call.
    EXPECT_EQ(::bind(listener->getHandle(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(listener->listen(1), NSocket::kOk);
    uint32_t ipv4 = 0;
    EXPECT_EQ(listener->getLocalAddress(ipv4, &port), NSocket::kOk);
    return listener;
}

// A connection over loopback: the connecting end and the accepted one.
struct LoopbackConnection
{
    LoopbackConnection()
    {
        uint16_t port = 0;
        listener = loopbackListener(port);
        client = tcpSocket();
        // Connects before anybody accepts: the system completes the connection in the listener's
        // queue, so one thread can do both steps in turn.
        EXPECT_EQ(client->connect("127.0.0.1", port), NSocket::kOk);
        accepted = IPtr<NSocket>::adopt(listener->accept());
    }

    IPtr<NSocket> listener;
    IPtr<NSocket> client;
    IPtr<NSocket> accepted;
};

TEST(NSocket, AnswersTheNoSocketCodesWithoutADescriptor)
{
    IPtr<NSocket> socket = IPtr<NSocket>::adopt(new NSocket);
    EXPECT_FALSE(socket->isValid());
    EXPECT_EQ(socket->connect("127.0.0.1", 1), NSocket::kNoSocket);
    EXPECT_EQ(socket->bind(0), NSocket::kNoSocket);
    EXPECT_EQ(socket->listen(1), NSocket::kNoSocket);
    EXPECT_EQ(socket->accept(), nullptr);
    EXPECT_FALSE(socket->wait(NSocket::kReadable, -1));
    // The 7 is a mark: a port of 0 afterwards shows that the failing call itself wrote it. It is
    // set again before the second look-up for the same reason.
    uint32_t ipv4 = 7;
    uint16_t port = 7;
    EXPECT_EQ(socket->getLocalAddress(ipv4, &port), NSocket::kNoAddress);
    EXPECT_EQ(port, 0);
    port = 7;
    EXPECT_EQ(socket->getPeerAddress(ipv4, &port), NSocket::kNoAddress);
    EXPECT_EQ(port, 0);
    socket->close();
    EXPECT_TRUE(socket->isClosed());
}

TEST(NSocket, IsCreatableByName)
{
    FUnknown* made = ClassFactory::instance()->createInstanceByName("NSocket");
    // The same object under another type, without a reference of its own; the single release of
    // made at the end balances the creation.
    CmObject* object = toCmObject(made);
    ASSERT_TRUE(object && object->isA("NSocket"));
    EXPECT_FALSE(static_cast<NSocket*>(object)->isValid());
    made->release();
}

TEST(NSocket, BindsAFreePortOnEveryAddress)
{
    IPtr<NSocket> socket = IPtr<NSocket>::adopt(new NSocket);
    ASSERT_EQ(socket->create(AF_INET, SOCK_DGRAM, 0), NSocket::kOk);
    ASSERT_EQ(socket->bind(0), NSocket::kOk);
    uint32_t ipv4 = 1;
    uint16_t port = 0;
    ASSERT_EQ(socket->getLocalAddress(ipv4, &port), NSocket::kOk);
    // The address comes in network byte order, the port in host order. Starting ipv4 at 1 makes
    // the expected 0 a value the call wrote.
    EXPECT_EQ(ipv4, htonl(INADDR_ANY));
    EXPECT_NE(port, 0);
    IPtr<NSocket> second = IPtr<NSocket>::adopt(new NSocket);
    ASSERT_EQ(second->create(AF_INET, SOCK_DGRAM, 0), NSocket::kOk);
    // The first socket has to be alive still, as it is what keeps the port taken.
    EXPECT_EQ(second->bind(port), NSocket::kBindFailed);
}

TEST(NSocket, AcceptsAConnectionAndCarriesBytesBothWays)
{
    uint16_t port = 0;
    IPtr<NSocket> listener = loopbackListener(port);
    IPtr<NSocket> client = tcpSocket();
    ASSERT_EQ(client->connect("127.0.0.1", port), NSocket::kOk);
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    // The length goes in as the room in peer and comes back as the size of the address written
    // there.
    IPtr<NSocket> accepted = IPtr<NSocket>::adopt(listener->accept(reinterpret_cast<sockaddr*>(&peer), &length));
    ASSERT_TRUE(accepted && accepted->isValid());
    EXPECT_EQ(length, socklen_t(sizeof(peer)));
    EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    uint32_t ipv4 = 0;
    uint16_t clientPort = 0;
    ASSERT_EQ(client->getLocalAddress(ipv4, &clientPort), NSocket::kOk);
    EXPECT_EQ(ntohs(peer.sin_port), clientPort);
    uint16_t peerPort = 0;
    ASSERT_EQ(accepted->getPeerAddress(ipv4, &peerPort), NSocket::kOk);
    EXPECT_EQ(peerPort, clientPort);

    // Nothing has been sent yet, so -1 can't mean an endless wait: it answers at once with the
    // present state.
    EXPECT_FALSE(accepted->wait(NSocket::kReadable, -1));
    EXPECT_TRUE(accepted->wait(NSocket::kWritable, -1));
    ASSERT_EQ(client->send("abc", 3), 3);
    EXPECT_TRUE(accepted->wait(NSocket::kReadable, 0));
    char buffer[8];
    std::memset(buffer, 'x', sizeof(buffer));
    ASSERT_EQ(accepted->receive(buffer, sizeof(buffer)), 3);
    // The receive clears its buffer first: the bytes after the three received are zero.
    EXPECT_EQ(std::string(buffer), "abc");
    // Closing ends the connection, so the other end receives 0, but the descriptor stays: a socket
    // can be closed and valid at once.
    client->close();
    EXPECT_TRUE(client->isClosed());
    EXPECT_TRUE(client->isValid());
    EXPECT_EQ(accepted->receive(buffer, sizeof(buffer)), 0);
}

TEST(NSocket, ConnectToAPortNobodyListensOnFails)
{
    uint16_t port = 0;
    {
        // The listener lives only in this block. Its port number outlives it and is then one that
        // refuses connections.
        IPtr<NSocket> listener = loopbackListener(port);
    }
    IPtr<NSocket> client = tcpSocket();
    EXPECT_EQ(client->connect("127.0.0.1", port), NSocket::kConnectFailed);
    EXPECT_EQ(client->connect(nullptr, port), NSocket::kConnectFailed);
}

TEST(NSocket, CloseFromAnotherThreadEndsAWaitingAccept)
{
    uint16_t port = 0;
    IPtr<NSocket> listener = loopbackListener(port);
    // A value that is neither null nor a socket and is never followed: null afterwards proves that
    // accept returned.
    NSocket* accepted = reinterpret_cast<NSocket*>(1);
    std::thread waiter([&] { accepted = listener->accept(); });
    // Gives the other thread time to block in accept. Should the close come first all the same,
    // accept answers null too, as the last check shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    listener->close();
    waiter.join();
    EXPECT_EQ(accepted, nullptr);
    EXPECT_EQ(listener->accept(), nullptr);
}

TEST(NSocket, CloseFromAnotherThreadEndsAWaitingReceive)
{
    LoopbackConnection connection;
    ASSERT_TRUE(connection.accepted);
    int32_t got = 1;
    std::thread waiter([&] {
        char byte;
        got = connection.client->receive(&byte, 1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The other end is open and silent, so only this close can end the receive. It ends like a
    // finished connection, with 0, which is why got starts at 1.
    connection.client->close();
    waiter.join();
    EXPECT_EQ(got, 0);
}

// A signal every millisecond (a profiling timer) interrupts the wait again and again: it still
// ends when its time is up, not a whole time-out after the last interruption.
TEST(NSocket, AWaitWithATimeOutEndsInTimeWhileSignalsKeepInterruptingIt)
{
    LoopbackConnection connection;
    ASSERT_TRUE(connection.accepted);
    std::promise<bool> waited;
    std::future<bool> answer = waited.get_future();
    std::thread waiter([&] { waited.set_value(connection.accepted->wait(NSocket::kReadable, 200)); });
    testing::RepeatedInterrupts interrupts(waiter.native_handle(), std::chrono::milliseconds(1));
    ASSERT_TRUE(interrupts.isInstalled());
    // A signal comes every 1 ms, so a wait that began its 200 ms anew each time would not end
    // while they last. The 10 s limit turns that into a failed check instead of a hang.
    const bool endedInTime = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // The signals stop before the join: even a wait that kept starting over can then run out, and
    // no signal is sent to a thread that has ended.
    interrupts.stop();
    waiter.join();
    EXPECT_TRUE(endedInTime) << "each interruption started the 200 ms anew";
    EXPECT_FALSE(answer.get()) << "nothing arrived";
    // Without a signal sent, the test would have shown nothing about interruptions.
    EXPECT_GT(interrupts.sent(), 0);
}

} // namespace
} // namespace vorn
