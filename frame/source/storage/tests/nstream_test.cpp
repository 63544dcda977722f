// Tests of the TCP socket stream over loopback connections: reads, writes, lines, abort, copies.
#include "storage/nstream.h"

#include "base/classfactory.h"
#include "collect/fmemorystream.h"
#include "storage/tests/heldnamelookup.h"
#include "storage/tests/loopbackpeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace vorn {
namespace {

// Runs the stream against a peer on loopback and checks the bytes, counts and answers at both
// ends. The peer is given a function that works on its end of the connection, so each test scripts
// what is sent, collected or held back. The stream connects to the peer's port, or is built over a
// socket a listener accepted. A switch shared by all streams must be on before a stream can
// connect, so the fixture turns it on before each test. The abort tests set two threads against
// each other, and flags and joins fix the order where it matters.
void sendAll(int fd, const std::string& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

// Collects until recv answers 0 or an error, so it returns only when the other end has closed or
// the connection has failed.
std::string receiveAll(int fd)
{
    std::string got;
    char buffer[256];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
        got.append(buffer, size_t(n));
    return got;
}

class NStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { NStream::startSockets(); }

    static IPtr<NStream> stream(bool lookUp = true) { return IPtr<NStream>::adopt(new NStream(lookUp)); }
};

TEST_F(NStreamTest, AnswersItsTypeNamesAndIsCreatableByNameAndId)
{
    IPtr<NStream> s = stream();
    EXPECT_STREQ(s->className(), "NStream");
    // With true the question goes up through the base classes, with false it is about the class
    // itself: FStream is a yes here and a no below.
    for (const char* name : {"NStream", "FStream", "CmObject", "FObject"})
        EXPECT_TRUE(s->isTypeOf(name, true)) << name;
    EXPECT_FALSE(s->isTypeOf("FStream", false));
    EXPECT_EQ(s->getByteOrder(), FStreamer::kBigEndian);
    EXPECT_STREQ(NStream::identityClass.className, nullptr);
    for (FUnknown* made : {ClassFactory::instance()->createInstance(NStream::classId().data()),
                           ClassFactory::instance()->createInstanceByName("NStream")}) {
        CmObject* object = toCmObject(made);
        ASSERT_TRUE(object && object->isA("NStream"));
        EXPECT_FALSE(static_cast<NStream*>(object)->isConnected());
        made->release();
    }
}

TEST_F(NStreamTest, ReadsWhatThePeerSentAndCountsIt)
{
    LoopbackPeer peer([](int fd) { sendAll(fd, std::string("\x01\x02hello", 7)); });
    ASSERT_TRUE(peer.ok());
    IPtr<NStream> s = stream();
    ASSERT_TRUE(s->connect("127.0.0.1", peer.port(), 6));
    EXPECT_TRUE(s->isConnected());
    char none[1];
    // A read of no bytes answers 0 without waiting and leaves the count alone.
    EXPECT_EQ(s->read(none, 0), 0);
    EXPECT_EQ(s->getBytesRead(), 0);
    int16_t value = 0;
    ASSERT_TRUE(s->readInt16(value));
    // The first byte is the high one: 0x01 0x02 gives 0x0102, where little-endian order would give
    // 0x0201.
    EXPECT_EQ(value, 0x0102);
    char rest[16] = {};
    // The peer closes after five more bytes: the read answers what arrived.
    EXPECT_EQ(s->read(rest, sizeof(rest)), 5);
    EXPECT_EQ(std::string(rest), "hello");
    // The position is the number of bytes read: 2 for the integer and 5 for the text. Rewinding
    // sets that count to 0.
    EXPECT_EQ(s->tell(), 7);
    s->rewind();
    EXPECT_EQ(s->tell(), 0);
}

TEST_F(NStreamTest, WritesTypedValuesBigEndianAndCopiesToTheTap)
{
    // Declared outside the block because the peer's function fills it. It is compared only after
    // the peer has gone out of scope.
    std::string received;
    {
        LoopbackPeer peer([&received](int fd) { received = receiveAll(fd); });
        ASSERT_TRUE(peer.ok());
        IPtr<NStream> s = stream();
        ASSERT_TRUE(s->connect("localhost", peer.port(), 6));
        IPtr<FMemoryStream> tap = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        s->setTap(tap.get());
        // The stream holds a reference of its own to the tap, one beside the test's, and gives it
        // back in clearTap.
        EXPECT_EQ(tap->getRefCount(), 2);
        ASSERT_TRUE(s->writeInt16(int16_t(0x1234)));
        EXPECT_EQ(s->write("ab", 2), 2);
        // The tap gets the bytes as sent, 2 of the integer and 2 of the text. Writing leaves the
        // count of bytes read at 0.
        EXPECT_EQ(tap->tell(), 4);
        s->clearTap();
        EXPECT_EQ(tap->getRefCount(), 1);
        EXPECT_EQ(s->getBytesRead(), 0);
        // The disconnect is what ends the loop of receiveAll in the peer.
        ASSERT_TRUE(s->disconnect());
        EXPECT_FALSE(s->isConnected());
    }
    // The literal is in two parts because a hex escape takes in all hex digits that follow:
    // "\x34ab" would be read as one character.
    EXPECT_EQ(received, std::string("\x12\x34" "ab", 4));
}

TEST_F(NStreamTest, ReadsLinesWithoutTheirEnds)
{
    const struct
    {
        // A std::string with a given length, so that the row with a zero byte keeps the "cd"
        // behind it.
        std::string sent;
        std::string line;
        // The bytes taken from the connection, the line's end included: "ab\r\n" counts 4 though
        // the line is "ab". A zero byte ends a line as well, so "ab\0cd" answers 3. A '\r' not
        // followed by '\n' stays in the line. With nothing to read the answer is -1, which sets it
        // apart from an empty line's 1.
        int64_t answer;
    } cases[] = {
        {"ab\r\nnext", "ab", 4},
        {"\nnext", "", 1},
        {"ab", "ab", 2},
        {"", "", -1},
        {std::string("ab\0cd", 5), "ab", 3},
        {"a\rb\n", "a\rb", 4},
    };
    for (const auto& row : cases) {
        // Each row needs a peer of its own: the connection ends after the row's bytes, and that
        // end is what finishes the line "ab" without a line end.
        LoopbackPeer peer([&row](int fd) { sendAll(fd, row.sent); });
        ASSERT_TRUE(peer.ok());
        IPtr<NStream> s = stream(false);
        ASSERT_TRUE(s->connect("127.0.0.1", peer.port(), 6));
        // The old text must go in every row, also in the one that answers -1.
        String line("unchanged");
        EXPECT_EQ(s->readLine(line), row.answer) << row.sent;
        EXPECT_EQ(std::string(line.text8()), row.line) << row.sent;
    }
}

TEST_F(NStreamTest, LooksUpAddressesOnlyWhenAsked)
{
    for (bool lookUp : {true, false}) {
        LoopbackPeer peer([](int) {});
        ASSERT_TRUE(peer.ok());
        IPtr<NStream> s = stream(lookUp);
        // The connect succeeds either way; the flag decides only whether the addresses and ports
        // of the two ends are recorded.
        ASSERT_TRUE(s->connect("127.0.0.1", peer.port(), 6));
        if (lookUp) {
            EXPECT_EQ(std::string(s->getPeerAddress().text8()), "127.0.0.1");
            EXPECT_EQ(s->getPeerPort(), peer.port());
            EXPECT_NE(s->getLocalPort(), 0);
        } else {
            EXPECT_TRUE(s->getPeerAddress().isEmpty());
            EXPECT_TRUE(s->getLocalAddress().isEmpty());
            EXPECT_EQ(s->getPeerPort(), 0);
            EXPECT_EQ(s->getLocalPort(), 0);
        }
    }
}

TEST_F(NStreamTest, FailedConnectAnswersFalse)
{
    // A port nobody listens on: bind one, note it, close it again.
    uint16_t port = 0;
    {
        LoopbackPeer peer([](int) {});
        ASSERT_TRUE(peer.ok());
        port = peer.port();
        IPtr<NStream> s = stream();
        ASSERT_TRUE(s->connect("127.0.0.1", port, 6));
    }
    IPtr<NStream> s = stream();
    EXPECT_FALSE(s->connect("127.0.0.1", port, 6));
    EXPECT_FALSE(s->isConnected());
    char byte;
    // After a failed connect, reading and writing answer 0 bytes at once.
    EXPECT_EQ(s->read(&byte, 1), 0);
    EXPECT_EQ(s->write("x", 1), 0);
}

TEST_F(NStreamTest, AbortEndsAReadWaitingInAnotherThread)
{
    std::atomic<bool> release{false};
    // The peer keeps the connection open and sends nothing, so that only the abort can end the
    // read.
    LoopbackPeer peer([&release](int) {
        while (!release)
            std::this_thread::yield();
    });
    ASSERT_TRUE(peer.ok());
    IPtr<NStream> s = stream();
    ASSERT_TRUE(s->connect("127.0.0.1", peer.port(), 6));
    int64_t answer = 0;
    std::thread reader([&] {
        String line;
        answer = s->readLine(line);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s->abort();
    reader.join();
    // Set only after the join, as a peer that closed earlier could have ended the read itself. It
    // has to be set before the test ends, or the peer's function would go on looping.
    release = true;
    EXPECT_EQ(answer, -1);
    EXPECT_TRUE(s->isAborted());
    String line;
    EXPECT_EQ(s->readLine(line), -1);
}

TEST_F(NStreamTest, AbortWithoutASocketOnlyMarksTheStream)
{
    IPtr<NStream> s = stream();
    s->abort();
    EXPECT_TRUE(s->isAborted());
    String line;
    EXPECT_EQ(s->readLine(line), -1);
}

// An abort is for good: a connect after it, or one it meets anywhere from the socket's making to
// the end of the connect, answers false and leaves the stream with its socket shut down, so that
// no connect goes on waiting for the peer after the abort.
TEST_F(NStreamTest, AnAbortStopsAConnectAtAnyPoint)
{
    {
        LoopbackPeer peer([](int) {});
        ASSERT_TRUE(peer.ok());
        IPtr<NStream> s = stream();
        s->abort();
        EXPECT_FALSE(s->connect("127.0.0.1", peer.port(), 6)) << "aborted before the connect";
        EXPECT_FALSE(s->isConnected());
    }
    // The abort falls at a different moment from round to round, so many rounds cover more points
    // of the connect than one.
    for (int round = 0; round < 20; ++round) {
        LoopbackPeer peer([](int) {});
        ASSERT_TRUE(peer.ok());
        IPtr<NStream> s = stream();
        std::atomic<bool> go{false};
        std::thread aborter([&] {
            while (!go)
                std::this_thread::yield();
            s->abort();
        });
        go = true;
        // Either answer is right, depending on who came first. It is therefore only reported, and
        // the state of the socket is what is checked.
        const bool connected = s->connect("127.0.0.1", peer.port(), 6);
        // The check has to wait for this join, because the connect may return before the abort has
        // run.
        aborter.join();
        ASSERT_NE(s->getSocket(), nullptr) << round;
        EXPECT_TRUE(s->getSocket()->isClosed()) << "the abort reached the socket the connect made: " << round
                                                << (connected ? " (connected first)" : "");
    }
}

// An abort while the connect looks the host's name up, before any socket connects, ends the
// connect too: once the name is found, no connection is made, so none waits for a peer that may
// never answer.
TEST_F(NStreamTest, AnAbortDuringTheNameLookUpStopsTheConnect)
{
    LoopbackPeer peer([](int) {});
    ASSERT_TRUE(peer.ok());
    testing::HeldNameLookup lookUp("held.lookup.test");
    IPtr<NStream> s = stream();
    // Starts true, so that false can only be the connect's answer.
    std::atomic<bool> connected{true};
    std::thread connecting([&] { connected = s->connect("held.lookup.test", peer.port(), 6); });
    // Kept and checked after the join: a failed assertion here would leave the test with the
    // thread still running, and destroying such a thread ends the program.
    const bool entered = lookUp.waitEntered();
    // Comes between the look-up's start and its release, which places the abort inside the look-up
    // every time.
    s->abort();
    lookUp.release();
    connecting.join();
    ASSERT_TRUE(entered) << "the connect looked the name up";
    EXPECT_FALSE(connected);
    ASSERT_NE(s->getSocket(), nullptr);
    uint32_t address = 0;
    // Only a connected socket has a peer address, so a failure here shows that the connect was
    // never carried out.
    EXPECT_NE(s->getSocket()->getPeerAddress(address, nullptr), NSocket::kOk) << "no connection was made";
}

TEST_F(NStreamTest, CloneSharesTheConnectionAndCopiesItsFields)
{
    LoopbackPeer peer([](int fd) { sendAll(fd, "xy"); });
    ASSERT_TRUE(peer.ok());
    IPtr<NStream> s = stream();
    ASSERT_TRUE(s->connect("127.0.0.1", peer.port(), 6));
    char first = 0;
    // Read before the tap is set, so the tap misses this byte and ends at 1, not 2.
    ASSERT_EQ(s->read(&first, 1), 1);
    IPtr<FMemoryStream> tap = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    s->setTap(tap.get());
    CmObject* copy = s->clone();
    ASSERT_TRUE(copy && copy->isA("NStream"));
    IPtr<NStream> other = IPtr<NStream>::adopt(static_cast<NStream*>(copy));
    // One reference each for the test, the original and the copy.
    EXPECT_EQ(tap->getRefCount(), 3);
    EXPECT_TRUE(other->isConnected());
    EXPECT_EQ(other->getBytesRead(), 1);
    EXPECT_EQ(other->getPeerPort(), s->getPeerPort());
    EXPECT_EQ(other->getByteOrder(), s->getByteOrder());
    s.reset();
    // The copy keeps the socket alive after the original is gone.
    char second = 0;
    EXPECT_EQ(other->read(&second, 1), 1);
    EXPECT_EQ(second, 'y');
    EXPECT_EQ(tap->tell(), 1);
}

// A client connected to a listener on 127.0.0.1; accepted is what the listener took in.
struct AcceptedPair
{
    IPtr<NSocket> listener;
    IPtr<NSocket> client;
    // Holds a reference nobody has adopted yet; a stream built over it takes that over. Null when
    // a step of the set-up failed, so tests assert it first.
    NSocket* accepted = nullptr;
    uint16_t clientPort = 0;

    AcceptedPair()
    {
        listener = IPtr<NSocket>::adopt(new NSocket);
        client = IPtr<NSocket>::adopt(new NSocket);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        uint32_t ipv4 = 0;
        uint16_t port = 0;
        // The steps run in this order and stop at the first that does not answer 0. The port is
        // known only after the bind, and the client needs it to connect.
        if (listener->create(AF_INET, SOCK_STREAM, 6) != 0
            || ::bind(listener->getHandle(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || listener->listen(1) != 0 || listener->getLocalAddress(ipv4, &port) != 0
            || client->create(AF_INET, SOCK_STREAM, 6) != 0 || client->connect("127.0.0.1", port) != 0)
            return;
        client->getLocalAddress(ipv4, &clientPort);
        accepted = listener->accept();
    }
};

TEST_F(NStreamTest, AcceptedStreamKnowsItsPeerAndTalksBigEndian)
{
    AcceptedPair pair;
    ASSERT_TRUE(pair.accepted);
    IPtr<NStream> s = IPtr<NStream>::adopt(new NStream(pair.accepted));
    EXPECT_EQ(s->getSocket(), pair.accepted);
    // The stream took over the one reference instead of adding its own, so the test must not
    // release the socket.
    EXPECT_EQ(pair.accepted->getRefCount(), 1);
    // False although bytes pass both ways below: for a stream over an accepted socket this does
    // not tell whether it can be used.
    EXPECT_FALSE(s->isConnected());
    EXPECT_EQ(std::string(s->getPeerAddress().text8()), "127.0.0.1");
    EXPECT_EQ(s->getPeerPort(), pair.clientPort);
    EXPECT_EQ(s->getByteOrder(), FStreamer::kBigEndian);

    ASSERT_TRUE(s->writeInt16(int16_t(0x0A0B)));
    char got[2] = {};
    ASSERT_EQ(pair.client->receive(got, 2), 2);
    EXPECT_EQ(got[0], 0x0A);
    EXPECT_EQ(got[1], 0x0B);
    ASSERT_EQ(pair.client->send("line\r\n", 6), 6);
    String line;
    // 4 letters and the two bytes of the line end, which are counted but not kept.
    EXPECT_EQ(s->readLine(line), 6);
    EXPECT_EQ(std::string(line.text8()), "line");
    // Disconnecting the accepted stream ends the connection for the client.
    EXPECT_TRUE(s->disconnect());
    EXPECT_EQ(pair.client->receive(got, 2), 0);
}

TEST_F(NStreamTest, StreamOverNoSocketHasNoPeer)
{
    IPtr<NStream> s = IPtr<NStream>::adopt(new NStream(static_cast<NSocket*>(nullptr)));
    // A single space, not an empty text: the look-up was made and found nothing. With the sockets
    // not ready it is not made, and the address stays empty.
    EXPECT_EQ(std::string(s->getPeerAddress().text8()), " ");
    EXPECT_EQ(s->getPeerPort(), 0);
    char byte;
    EXPECT_EQ(s->read(&byte, 1), 0);
    EXPECT_EQ(s->write("x", 1), 0);
}

TEST(NStreamNotReady, EveryOperationFailsBeforeTheSocketsAreReady)
{
    // The switch belongs to the class and outlives the test, so it is turned on again at the end
    // for the tests that follow.
    NStream::stopSockets();
    IPtr<NStream> s = IPtr<NStream>::adopt(new NStream(true));
    // The order is chosen when the stream is made: little-endian while the sockets are not ready,
    // big-endian once they are.
    EXPECT_EQ(s->getByteOrder(), FStreamer::kLittleEndian);
    EXPECT_FALSE(s->connect("127.0.0.1", 1, 6));
    char byte;
    EXPECT_EQ(s->read(&byte, 1), 0);
    EXPECT_EQ(s->write("x", 1), 0);
    String line;
    EXPECT_EQ(s->readLine(line), -1);
    EXPECT_FALSE(s->disconnect());
    // An accepted connection still gets the network byte order, but no peer look-up.
    IPtr<NStream> accepted = IPtr<NStream>::adopt(new NStream(static_cast<NSocket*>(nullptr)));
    EXPECT_EQ(accepted->getByteOrder(), FStreamer::kBigEndian);
    EXPECT_TRUE(accepted->getPeerAddress().isEmpty());
    NStream::startSockets();
}

} // namespace
} // namespace vorn
