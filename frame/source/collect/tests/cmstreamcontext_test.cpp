// Tests of the streaming context: error bookkeeping, the final stream failure, the listener.
#include "collect/cmstreamcontext.h"

#include "collect/fmemorystream.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// The smallest concrete context. The object and class calls answer failure because these tests
// exercise just the bookkeeping of the base class, and setVersion is made public so that a test
// can call it.
class TestContext : public CmStreamContext
{
public:
    using CmStreamContext::CmStreamContext;
    using CmStreamContext::setVersion;
    CmObject* readObject(const char*, bool) override { return nullptr; }
    bool writeObject(const CmObject*, bool) override { return false; }
    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass(int32_t& tag, int16_t& version) override
    {
        tag = 0;
        version = 0;
        return nullptr;
    }
};

class RecordingListener : public IStreamErrorListener
{
public:
    void onStreamError(int32_t code, const char* className) override
    {
        // The class name may be null when an error has none, and a std::string must not be built
        // from null.
        calls.emplace_back(code, className ? className : "");
    }
    std::vector<std::pair<int32_t, std::string>> calls;
};

std::vector<int32_t> codesOf(const CmStreamContext& context)
{
    return std::vector<int32_t>(context.getErrorCodes().begin(), context.getErrorCodes().end());
}

TEST(CmStreamContext, GoodStreamAnswersZeroWithoutTellingTheListener)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    RecordingListener listener;
    TestContext context(*stream, CmStreamContext::kWriting, &listener);
    EXPECT_EQ(context.getResult(), 0);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_TRUE(context.isWriting());
    EXPECT_EQ(context.getVersion(), 0);
    // The context hands out one stream under two base classes. The casts make both sides the same
    // base, so the addresses can be compared.
    EXPECT_EQ(&context.getStreamer(), static_cast<FStreamer*>(stream.get()));
    EXPECT_EQ(&context.getStream(), static_cast<FStream*>(stream.get()));
}

TEST(CmStreamContext, ErrorsAreRecordedOnceInOrder)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    RecordingListener listener;
    TestContext context(*stream, CmStreamContext::kReading, &listener);
    EXPECT_FALSE(context.isWriting());
    context.setError(-98, "Track");
    context.setError(-99);
    // The result is the latest error and not the first.
    EXPECT_EQ(context.getResult(), -99);
    // A code reported before becomes the result again and reaches the listener a third time, but
    // the list of codes does not get a second entry for it.
    context.setError(-98, "Track");
    EXPECT_EQ(context.getResult(), -98);
    EXPECT_EQ(codesOf(context), (std::vector<int32_t>{-98, -99}));
    ASSERT_EQ(listener.calls.size(), 3u);
    EXPECT_EQ(listener.calls[0], std::make_pair(-98, std::string("Track")));
    EXPECT_EQ(listener.calls[1], std::make_pair(-99, std::string()));
    context.clearResult();
    EXPECT_EQ(context.getResult(), 0);
}

TEST(CmStreamContext, StreamFailureIsFinal)
{
    // Two bytes cannot take the four of an int32, which makes the write below fail.
    uint8_t block[2] = {};
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(block, 2));
    RecordingListener listener;
    TestContext context(*stream, CmStreamContext::kWriting, &listener);
    EXPECT_FALSE(context.getStreamer().writeInt32(5));
    // Asking for the result is what turns the failure of the stream into an error: nothing has
    // called setError so far.
    EXPECT_EQ(context.getResult(), CmStreamContext::kStreamFailed);
    context.setError(-98, "Part");
    // The later error is still listed and passed to the listener, but it does not displace the
    // stream failure as the result.
    EXPECT_EQ(context.getResult(), CmStreamContext::kStreamFailed);
    context.clearResult();
    // Clearing does not help, because the stream itself is still in its failed state.
    EXPECT_EQ(context.getResult(), CmStreamContext::kStreamFailed);
    EXPECT_EQ(codesOf(context), (std::vector<int32_t>{-100, -98}));
    // Three questions for the result produced one report of the failure; the second call is the
    // -98.
    ASSERT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(listener.calls[1].first, -98);
}

TEST(CmStreamContext, WorksWithoutAListener)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // No listener is given, so setError below has to manage without one. The mode 5 counts as
    // writing.
    TestContext context(*stream, 5);
    EXPECT_TRUE(context.isWriting());
    context.setError(-97);
    EXPECT_EQ(context.getResult(), -97);
    context.setVersion(3);
    EXPECT_EQ(context.getVersion(), 3);
}

std::vector<int>& hookCalls()
{
    // The hooks capture nothing and so need a place they can reach without an object. The list is
    // created on first use.
    static std::vector<int> calls;
    return calls;
}

TEST(CmStreamContext, PreWriteHooksRunInTheOrderTheyWereAdded)
{
    // The hooks stay registered for the process: a fresh one holds only this test's.
    runInFreshProcess([] {
        const int32_t first = CmStreamContext::addPreWriteHook([] { hookCalls().push_back(1); });
        const int32_t second = CmStreamContext::addPreWriteHook([] { hookCalls().push_back(2); });
        EXPECT_EQ(second, first + 1);
        // A null hook is refused with -1, which cannot be confused with the consecutive numbers
        // given to real ones.
        EXPECT_EQ(CmStreamContext::addPreWriteHook(nullptr), -1);
        hookCalls().clear();
        CmStreamContext::runPreWriteHooks();
        EXPECT_EQ(hookCalls(), (std::vector<int>{1, 2}));
        // A run does not use the hooks up: the second one calls both again in the same order.
        CmStreamContext::runPreWriteHooks();
        EXPECT_EQ(hookCalls(), (std::vector<int>{1, 2, 1, 2}));
    });
}

} // namespace
} // namespace vorn
