// Tests of URLs on the native file system: "file" URLs open as native files, other URLs open
// and close through their handlers.
#include "storage/fnfilesystem.h"

#include "collect/fmemorystream.h"
#include "storage/ffilestream.h"
#include "storage/furl.h"
#include "storage/furlhandler.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Checks how the file system object turns a URL into a stream and closes it again. Each URL is
// built by the fixture's helper and handed to the shared FNFileSystem instance, and the test then
// looks at the stream that comes back. URLs of the test scheme reach a handler that serves a fixed
// text and counts its calls in globals, so a test can tell whether a handler was asked at all. The
// fixture sets these globals back before each test, while the registered scheme stays for the
// whole process.
FNFileSystem& files() { return FNFileSystem::instance(); }

int gOpens = 0;
int gCloses = 0;
bool gOpenSucceeds = true;

// Serves "vfstest" URLs from a memory stream holding "payload" and counts its calls.
class CountingHandler : public FUrlHandler
{
public:
    explicit CountingHandler(FUrl* url) : FUrlHandler(url) {}

    bool open() override
    {
        // Counted before the outcome is decided, so a refused open still shows as one call.
        ++gOpens;
        if (!gOpenSucceeds)
            return false;
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->writeRaw("payload", 7);
        // Writing leaves the position behind the seven bytes; without the rewind a reader would
        // start at the end and get nothing.
        stream->rewind();
        stream_ = stream.get();
        return true;
    }
    bool close() override
    {
        ++gCloses;
        // A close with no stream open is counted too, but answers false.
        if (!stream_)
            return false;
        stream_.reset();
        return true;
    }
    CmObject* clone() const override { return new CountingHandler(url_); }
};

FUrlHandler* createCounting(FUrl& url) { return new CountingHandler(&url); }

class FNFileSystemUrl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The start-up sequence does not run in the tests: the scheme is registered once.
        static const bool registered = registerUrlHandler(FString(u"vfstest"), 0, &createCounting);
        (void)registered;
        gOpens = 0;
        gCloses = 0;
        gOpenSucceeds = true;
    }

    static IPtr<FUrl> url(const std::string& text)
    {
        String parsed;
        parsed.assignUtf8(text.c_str());
        return IPtr<FUrl>::adopt(new FUrl(parsed));
    }
};

// Makes a single read of at most 64 bytes, which is enough for the short texts used here. A result
// of zero or less gives an empty string.
std::string readAll(FStream& stream)
{
    char buffer[64] = {};
    const int64_t got = stream.readRaw(buffer, sizeof(buffer));
    return got > 0 ? std::string(buffer, size_t(got)) : std::string();
}

TEST_F(FNFileSystemUrl, FileUrlOpensTheNativeFileItNames)
{
    TempFolder temp;
    temp.write("take 1.wav", "RIFF data");
    // The blank in the file's name is written as %20, so the file is found only if the path is
    // decoded before it is opened.
    IPtr<FUrl> file = url("file://" + temp.native() + "/take%201.wav");

    FStream* stream = files().openStream(file, kStreamRead | kStreamShareRead, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->isTypeOf("FFileStream", false));
    EXPECT_EQ(readAll(*stream), "RIFF data");
    EXPECT_TRUE(files().closeStream(stream));

    // A file URL follows the mode like a native path: it may be opened for writing too.
    FStream* writer = files().openStream(file, kStreamRead | kStreamWrite, nullptr);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->writeRaw("WAVE", 4), 4);
    EXPECT_TRUE(files().closeStream(writer));
    // Opening for reading and writing keeps the old content: the four new bytes replace "RIFF" and
    // the other five stay.
    EXPECT_EQ(temp.read("take 1.wav"), "WAVE data");
    EXPECT_EQ(gOpens, 0);
}

TEST_F(FNFileSystemUrl, FileUrlToMissingOrEmptyFileGivesNoStream)
{
    TempFolder temp;
    int32_t error = 0;
    EXPECT_EQ(files().openStream(url("file://" + temp.native() + "/missing.wav"), kStreamRead, &error), nullptr);
    EXPECT_NE(error, 0);
    EXPECT_EQ(files().openStream(url("file://"), kStreamRead, nullptr), nullptr);
}

TEST_F(FNFileSystemUrl, OtherSchemeOpensAndClosesThroughItsHandler)
{
    IPtr<FUrl> remote = url("vfstest://host/take.wav");
    FStream* stream = files().openStream(remote, kStreamRead, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(gOpens, 1);
    // The caller gets the handler's own stream, not a wrapper around it.
    EXPECT_EQ(stream, remote->getHandler()->getStream());
    EXPECT_EQ(readAll(*stream), "payload");

    EXPECT_TRUE(files().closeStream(stream));
    EXPECT_EQ(gCloses, 1);
    EXPECT_EQ(remote->getHandler()->getStream(), nullptr);
}

TEST_F(FNFileSystemUrl, UrlStreamKeepsItsUrlAliveUntilClosed)
{
    IPtr<FUrl> remote = url("vfstest://host/a.wav");
    FStream* stream = files().openUrlStream(remote);
    ASSERT_NE(stream, nullptr);
    FUrlHandler* handler = remote->getHandler();
    // Drops the test's only reference to the URL. The raw handler pointer may still be used on the
    // next line because the open stream keeps the URL alive; after closeStream only the global
    // counter is looked at.
    remote.reset();
    EXPECT_EQ(handler->getStream(), stream);
    EXPECT_TRUE(files().closeStream(stream));
    EXPECT_EQ(gCloses, 1);
}

TEST_F(FNFileSystemUrl, ReopeningAUrlForgetsItsEarlierStream)
{
    IPtr<FUrl> remote = url("vfstest://host/a.wav");
    ASSERT_NE(files().openUrlStream(remote), nullptr);
    FStream* second = files().openUrlStream(remote);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(gOpens, 2);
    EXPECT_TRUE(files().closeStream(second));
    // Two opens but one close: the second open replaces the handler's stream without a call to
    // close(), so the pointer from the first open must not be used afterwards.
    EXPECT_EQ(gCloses, 1);
}

TEST_F(FNFileSystemUrl, UrlsThatCannotBeServedGiveNoStream)
{
    struct Case
    {
        const char* text;
        int32_t mode;
        bool openSucceeds;
        // Tells a refusal before the handler is asked (0) from a refusal by the handler itself
        // (1).
        int expectedOpens;
    };
    const Case cases[] = {
        {"vfstest://host/a.wav", kStreamWrite, true, 0},
        {"vfstest://host/a.wav", kStreamRead | kStreamWrite, true, 0},
        {"vfstest://host/a.wav", 0, true, 0},
        {"vfstest://host/a.wav", kStreamRead, false, 1},
        {"nohandler://host/a.wav", kStreamRead, true, 0},
    };
    for (const Case& c : cases) {
        gOpens = 0;
        gOpenSucceeds = c.openSucceeds;
        EXPECT_EQ(files().openStream(url(c.text), c.mode, nullptr), nullptr) << c.text << " " << c.mode;
        EXPECT_EQ(gOpens, c.expectedOpens) << c.text << " " << c.mode;
    }
    EXPECT_EQ(files().openUrlStream(nullptr), nullptr);
    // Holds for all rows together: a handler whose open failed is not closed either.
    EXPECT_EQ(gCloses, 0);
}

TEST_F(FNFileSystemUrl, ClosingAnUnrelatedStreamDoesNotReachHandlers)
{
    FMemoryStream* plain = new FMemoryStream;
    EXPECT_TRUE(files().closeStream(plain));
    EXPECT_EQ(gCloses, 0);
}

} // namespace
} // namespace vorn
