// Tests of the stream proxies over component streams and of the plug-in file system behind them.
#include "storage/istreamproxy.h"

#include "storage/fremovablefilesystem.h"
#include "storage/tests/plugintesting.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorn {
namespace {

// A component stream that records the calls it gets; read fails without a count when asked.
class RecordingStream : public FObject, public IBStream, public IMemoryStream
{
public:
    // Answers the two stream interfaces itself and leaves other ids to FObject.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IBStream>(this, iid, obj) || answerInterface<IMemoryStream>(this, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    // Forwarded to FObject, so that references taken through either interface count on the same
    // object.
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    // Never touches the buffer. Asked for 10, it reports 5, or 11 with overReport; with
    // failSilently it leaves the count unwritten, so the caller sees only what it put there.
    tresult read(void*, int32_t n, int32_t* bytesRead) override
    {
        lastCount = n;
        if (failSilently)
            return kResultFalse;
        *bytesRead = overReport ? n + 1 : n / 2;
        return kResultOk;
    }
    tresult write(const void*, int32_t n, int32_t* bytesWritten) override
    {
        *bytesWritten = n;
        return kResultOk;
    }
    // Echoes the position and keeps the mode, so a test sees what the proxy passed on.
    tresult seek(int64_t position, int32_t mode, int64_t* newPosition) override
    {
        lastMode = mode;
        *newPosition = position;
        return kResultOk;
    }
    tresult tell(int64_t* position) override
    {
        *position = 77;
        return kResultOk;
    }

    bool failSilently = false;
    bool overReport = false;
    int32_t lastCount = 0;
    // Starts at -1, since 0 is a real mode and would look like a seek already made.
    int32_t lastMode = -1;
};

TEST(IStreamProxy, TransfersGoToTheTarget)
{
    auto target = IPtr<RecordingStream>::adopt(new RecordingStream);
    auto proxy = IPtr<IStreamProxy>::adopt(new IStreamProxy(target));
    char buffer[10];
    // The target reports half of what is asked, so 5 shows that the proxy answers the target's
    // count and not the requested one.
    EXPECT_EQ(proxy->readRaw(buffer, 10), 5);
    EXPECT_EQ(proxy->writeRaw(buffer, 10), 10);
    EXPECT_EQ(proxy->tell(), 77);
    target->failSilently = true;
    EXPECT_EQ(proxy->readRaw(buffer, 10), -1) << "no count reported gives -1";
    // The low 32 bits of 2^40 are zero, so a plain narrowing would ask the target for 0 bytes. The
    // ten-byte buffer is enough because the target does not write to it.
    EXPECT_EQ(proxy->readRaw(buffer, int64_t(1) << 40), -1);
    EXPECT_EQ(target->lastCount, INT32_MAX) << "large counts are cut to 32 bits, not wrapped";
    target->failSilently = false;
    // The target now reports 11 bytes for a request of 10.
    target->overReport = true;
    EXPECT_EQ(proxy->readRaw(buffer, 10), -1) << "a count beyond the buffer is not believed";
}

TEST(IStreamProxy, SeekModesMapToTheTargetsModes)
{
    auto target = IPtr<RecordingStream>::adopt(new RecordingStream);
    auto proxy = IPtr<IStreamProxy>::adopt(new IStreamProxy(target));
    // Pairs of the mode given to the proxy and the mode the target has to see. Unknown values such
    // as 7 and -1 become 0.
    const int32_t modes[][2] = {{0, 0}, {1, 1}, {2, 2}, {7, 0}, {-1, 0}};
    for (const auto& mode : modes) {
        EXPECT_EQ(proxy->seek(12, mode[0]), 12);
        EXPECT_EQ(target->lastMode, mode[1]) << "mode " << mode[0];
    }
    proxy->rewind();
    EXPECT_EQ(target->lastMode, 0);
}

TEST(IStreamProxy, OffersTheTargetsFurtherInterfaces)
{
    auto target = IPtr<RecordingStream>::adopt(new RecordingStream);
    auto proxy = IPtr<IStreamProxy>::adopt(new IStreamProxy(target));
    IPtr<IMemoryStream> further = queryInterface<IMemoryStream>(static_cast<CmObject*>(proxy.get()));
    EXPECT_NE(further, nullptr);
    // If the query reached the target for IBStream too, its caller would get a stream that
    // bypasses the proxy.
    IPtr<IBStream> own = queryInterface<IBStream>(static_cast<CmObject*>(proxy.get()));
    EXPECT_EQ(own.get(), proxy->getIBStream()) << "IBStream is the proxy's own face";

    // Without a target the proxy still answers: -1 for transfers and positions, and no further
    // interfaces.
    auto empty = IPtr<IStreamProxy>::adopt(new IStreamProxy(nullptr));
    void* obj = nullptr;
    EXPECT_EQ(empty->queryInterface(IMemoryStream::iid().data(), &obj), kNoInterface);
    char buffer[4];
    EXPECT_EQ(empty->readRaw(buffer, 4), -1);
    EXPECT_EQ(empty->writeRaw(buffer, 4), -1);
    EXPECT_EQ(empty->seek(0, 0), -1);
    EXPECT_EQ(empty->tell(), -1);
}

TEST(FPluginStreamProxy, OpenStreamCountFollowsProxiesAndClones)
{
    auto files = IPtr<FRemovableFileSystem>::adopt(new FRemovableFileSystem);
    auto target = IPtr<RecordingStream>::adopt(new RecordingStream);
    // Whoever makes a proxy counts the stream first; the proxy's end takes it off again. Two calls
    // and two proxies therefore give 2, not 4.
    files->streamOpened();
    auto a = IPtr<FPluginStreamProxy>::adopt(new FPluginStreamProxy(target, files));
    files->streamOpened();
    auto b = IPtr<FPluginStreamProxy>::adopt(new FPluginStreamProxy(target, files));
    EXPECT_EQ(files->countOpenStreams(), 2);
    // A clone counts itself, with no streamOpened call by the test, because its own end will lower
    // the count as well.
    auto copy = IPtr<CmObject>::adopt(a->clone());
    EXPECT_EQ(files->countOpenStreams(), 3);
    EXPECT_TRUE(copy->isTypeOf("FPluginStreamProxy"));
    EXPECT_TRUE(copy->isTypeOf("IStreamProxy"));
    a.reset();
    EXPECT_EQ(files->countOpenStreams(), 2);
    copy.reset();
    b.reset();
    EXPECT_EQ(files->countOpenStreams(), 0);
}

TEST(FPluginStreamProxy, StreamsReleasedOnManyThreadsLeaveTheCountAtZero)
{
    PluginCalls calls;
    IPtr<FPluginFileSystem> files = makePluginFileSystem({"CanRead"}, {{"\\a.txt", "alpha"}}, calls);
    std::vector<FStream*> streams;
    for (int i = 0; i < 64; ++i) {
        // The caller owns the reference in the raw pointer; the threads below give it up with
        // release.
        FStream* stream = files->openStream(IPtr<FPath>::adopt(new FPath(ConstString(u"\\a.txt"), kFile)), kStreamRead, nullptr);
        ASSERT_NE(stream, nullptr);
        streams.push_back(stream);
    }
    EXPECT_EQ(files->countOpenStreams(), 64);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&streams, t] {
            // Thread t takes every fourth stream from t on: thread 1 releases 1, 5, 9 up to 61.
            // Each stream is thus released once, while the threads meet only at the file system's
            // shared count.
            for (size_t i = size_t(t); i < streams.size(); i += 4)
                streams[i]->release();
        });
    }
    // The count is final only after all the threads have ended.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(files->countOpenStreams(), 0);
}

// Makes a file path even where a test means a folder, as in "\\e" or the root.
IPtr<FPath> at(const char* text) { return IPtr<FPath>::adopt(new FPath(String(text), kFile)); }

TEST(FPluginFileSystem, MissingCapabilitiesFailWithoutAskingTheComponent)
{
    // One set of capabilities, the write permission, and which groups of operations should work
    // under them.
    struct Case
    {
        std::vector<std::string> capabilities;
        bool allowWrite;
        bool reads;
        bool writes;
        bool iterates;
    };
    // The second and third rows differ only in allowWrite: writing needs both the capability and
    // the permission. The fourth shows that writing does not bring reading with it.
    const Case cases[] = {
        {{"CanRead", "CanIterate"}, true, true, false, true},
        {{"CanRead", "CanIterate", "CanWrite"}, true, true, true, true},
        {{"CanRead", "CanIterate", "CanWrite"}, false, true, false, true},
        {{"CanWrite"}, true, false, true, false},
        {{}, true, false, false, false},
    };
    for (const Case& c : cases) {
        PluginCalls calls;
        IPtr<FPluginFileSystem> files = makePluginFileSystem(c.capabilities, {{"\\a.txt", "alpha"}}, calls, c.allowWrite);
        // The same checks run for each row, so a failure has to name the capabilities it happened
        // with.
        SCOPED_TRACE(files->getCapabilities());
        FStream* read = files->openStream(at("\\a.txt"), kStreamRead, nullptr);
        EXPECT_EQ(read != nullptr, c.reads);
        if (read)
            files->closeStream(read);
        EXPECT_EQ(files->exists(at("\\a.txt")), c.reads);
        // "alpha" has 5 bytes; without the read capability the answer is -1.
        EXPECT_EQ(files->getFileSize(at("\\a.txt")), c.reads ? 5 : -1);
        FStream* written = files->createStream(at("\\b.txt"), kStreamWrite, nullptr);
        EXPECT_EQ(written != nullptr, c.writes);
        if (written)
            files->closeStream(written);
        EXPECT_EQ(files->deleteFile(at("\\a.txt")), c.writes);
        EXPECT_EQ(files->rename(at("\\a.txt"), ConstString(u"c.txt")), c.writes);
        EXPECT_EQ(files->move(at("\\a.txt"), at("\\d.txt"), false), c.writes);
        EXPECT_EQ(files->createFolder(at("\\e")), c.writes);
        // The five are createStream, deleteFile, rename, move and createFolder. Zero shows that
        // refused calls did not reach the component.
        EXPECT_EQ(calls.writes, c.writes ? 5 : 0);
        IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(files->newIterator(at("\\"), 1));
        EXPECT_EQ(it != nullptr, c.iterates);
        // Neither closed streams nor refused opens may leave the count raised.
        EXPECT_EQ(files->countOpenStreams(), 0);
    }
}

TEST(FPluginFileSystem, FixedAnswersAndTheIteratorProtocol)
{
    PluginCalls calls;
    IPtr<FPluginFileSystem> files =
        makePluginFileSystem({"CanRead", "CanIterate"}, {{"\\a.txt", "alpha"}, {"\\b.txt", "beta"}}, calls);
    // This differs from the -1 of a missing capability: here the component is asked and fails.
    EXPECT_EQ(files->getFileSize(at("\\missing")), 0) << "a failing component gives 0";
    EXPECT_EQ(files->copy(at("\\a.txt"), at("\\z.txt"), nullptr, nullptr), nullptr);
    EXPECT_TRUE(files->isProtected(at("\\a.txt")));
    EXPECT_EQ(files->getStreamSize(nullptr), -1);
    // The cast compares the low 32 bits, which are all set, as in a 32-bit -1.
    EXPECT_EQ(uint32_t(files->countFiles(at("\\"), true, true, nullptr)), 0xFFFFFFFFu);
    EXPECT_STREQ(files->className(), "FRemovableFileSystem");

    IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(files->newIterator(at("\\"), 1));
    ASSERT_NE(it, nullptr);
    // A new iterator stands on no entry until reset puts it on the first. next moves on and
    // answers the new entry; past the last one both next and current are null.
    EXPECT_EQ(it->current(), nullptr);
    it->reset();
    ASSERT_NE(it->current(), nullptr);
    String full;
    it->current()->getFullPath(full);
    EXPECT_STREQ(full.text8(), "\\a.txt");
    FPath* second = it->next();
    ASSERT_NE(second, nullptr);
    second->getFullPath(full);
    EXPECT_STREQ(full.text8(), "\\b.txt");
    EXPECT_EQ(it->next(), nullptr);
    EXPECT_EQ(it->current(), nullptr);

    // Shutting down the file system terminates the component, once.
    files->shutDown();
    EXPECT_EQ(calls.terminate, 1);
}

} // namespace
} // namespace vorn
