// Tests of the URL stream: its class record, its URL, and a URL served over a loopback
// connection through the native file system, with a peer that answers and one that is gone.
#include "storage/furlstream.h"

#include "base/classfactory.h"
#include "storage/fnfilesystem.h"
#include "storage/furl.h"
#include "storage/furlhandler.h"
#include "storage/tests/loopbackpeer.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Connects an FUrlStream to 127.0.0.1 at the URL's port and holds it as its stream.
class LoopbackHandler : public FUrlHandler
{
public:
    explicit LoopbackHandler(FUrl* url) : FUrlHandler(url) {}

    bool open() override
    {
        // Adopting takes over the reference that comes with new, so a failed connect destroys the
        // stream on return and leaves stream_ unset.
        IPtr<FUrlStream> stream = IPtr<FUrlStream>::adopt(new FUrlStream);
        stream->setUrl(url_);
        if (!stream->connect("127.0.0.1", url_->getPort(), 6))
            return false;
        // The base class member takes its own reference, which keeps the stream alive after the
        // local pointer goes.
        stream_ = stream.get();
        return true;
    }
    bool close() override
    {
        // Nothing is open before open() or after an earlier close(), and both cases answer false.
        if (!stream_)
            return false;
        // The cast relies on open() above storing nothing but an FUrlStream. Disconnecting comes
        // before the release, since another holder could keep the object, and with it the
        // connection, alive.
        static_cast<FUrlStream*>(stream_.get())->disconnect();
        stream_.reset();
        return true;
    }
    // The clone starts without a stream: it shares the URL, not the connection.
    CmObject* clone() const override { return new LoopbackHandler(url_); }
};

FUrlHandler* createLoopback(FUrl& url) { return new LoopbackHandler(&url); }

// Sends the text to the one client it accepts.
LoopbackPeer textServer(const std::string& text)
{
    // The text is captured by value because the peer runs the function after this call has
    // returned. MSG_NOSIGNAL turns a client that hung up into an error result; otherwise SIGPIPE
    // could end the test process.
    return LoopbackPeer([text](int client) { ::send(client, text.data(), text.size(), MSG_NOSIGNAL); });
}

class FUrlStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Sockets must be started before a peer or a stream is made, so this comes first in each
        // test.
        NStream::startSockets();
        // The start-up sequence does not run in the tests: the scheme is registered once.
        static const bool registered = registerUrlHandler(FString(u"looptest"), 0, &createLoopback);
        (void)registered;
    }

    static IPtr<FUrl> url(uint16_t port)
    {
        return IPtr<FUrl>::adopt(new FUrl("looptest", "127.0.0.1", port, u"take.txt", nullptr, nullptr));
    }
};

TEST_F(FUrlStreamTest, AnswersItsTypeNamesAndIsCreatableByName)
{
    IPtr<FUrlStream> stream = IPtr<FUrlStream>::adopt(new FUrlStream);
    EXPECT_STREQ(stream->className(), "FUrlStream");
    // With true the base classes count as well; with false, as checked below, just the class
    // itself does.
    for (const char* name : {"FUrlStream", "NStream", "FStream", "CmObject", "FObject"})
        EXPECT_TRUE(stream->isTypeOf(name, true)) << name;
    EXPECT_FALSE(stream->isTypeOf("NStream", false));
    EXPECT_EQ(FUrlStream::metaClass.base, &NStream::metaClass);
    FUnknown* made = ClassFactory::instance()->createInstanceByName("FUrlStream");
    CmObject* object = toCmObject(made);
    ASSERT_TRUE(object && object->isA("FUrlStream"));
    // A stream created by name has no URL until setUrl() is called.
    EXPECT_EQ(static_cast<FUrlStream*>(object)->getUrl(), nullptr);
    made->release();
}

TEST_F(FUrlStreamTest, CloneKeepsTheUrlWithoutRetainingIt)
{
    IPtr<FUrl> address = url(1);
    // The count is taken before setUrl() and compared after cloning. It must not move, so stream
    // and clone hold a plain pointer, and the URL has to outlive both.
    const int32_t before = address->getRefCount();
    IPtr<FUrlStream> stream = IPtr<FUrlStream>::adopt(new FUrlStream);
    stream->setUrl(address.get());
    EXPECT_EQ(stream->getUrl(), address.get());
    CmObject* copy = stream->clone();
    ASSERT_TRUE(copy && copy->isA("FUrlStream"));
    EXPECT_EQ(static_cast<FUrlStream*>(copy)->getUrl(), address.get());
    EXPECT_EQ(address->getRefCount(), before);
    copy->release();
}

TEST_F(FUrlStreamTest, UrlOpensAndClosesOverAConnectionThroughTheNativeFileSystem)
{
    LoopbackPeer server = textServer("served");
    ASSERT_TRUE(server.ok());
    IPtr<FUrl> address = url(server.port());
    // The protocol "looptest" leads to the handler above, whose open() makes the connection; the
    // file system hands back the very stream the handler holds.
    FStream* stream = FNFileSystem::instance().openStream(address, kStreamRead, nullptr);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->isA("FUrlStream"));
    EXPECT_EQ(static_cast<FUrlStream*>(stream)->getUrl(), address.get());
    char buffer[16] = {};
    // 16 bytes are asked for and 6 arrive, the length of "served". The rest of the zeroed buffer
    // terminates the text.
    EXPECT_EQ(stream->readRaw(buffer, sizeof(buffer)), 6);
    EXPECT_EQ(std::string(buffer), "served");
    EXPECT_TRUE(FNFileSystem::instance().closeStream(stream));
    // closeStream() has to reach the handler and empty it; ending the connection alone would leave
    // a dead stream behind in the URL.
    EXPECT_EQ(address->getHandler()->getStream(), nullptr);
}

TEST_F(FUrlStreamTest, UrlWhosePeerIsGoneGivesNoStream)
{
    // The port is remembered while the peer is destroyed at the end of the block, which leaves a
    // port where nobody answers.
    uint16_t port = 0;
    {
        LoopbackPeer gone = textServer("");
        ASSERT_TRUE(gone.ok());
        port = gone.port();
    }
    IPtr<FUrl> address = url(port);
    EXPECT_EQ(FNFileSystem::instance().openStream(address, kStreamRead, nullptr), nullptr);
    // The same failure through the interface: the handler's open() answers false and the caller
    // gets kResultFalse, not an empty stream.
    IBStream* face = nullptr;
    EXPECT_EQ(address->openStream(&face), kResultFalse);
}

} // namespace
} // namespace vorn
