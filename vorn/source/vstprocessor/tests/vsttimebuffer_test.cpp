// Tests of VSTTimeBuffer: filling and extending the ring, the history of ranges, reads across
// the wrap, failures of the source and the lock-free reader.
#include "vstprocessor/vsttimebuffer.h"

#include "audio/primitives/optaudioprimitives.h"
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// Sample k of channel c at position p is c * 100000 + p, so every read shows where it came from.
float sampleAt(int32_t channel, int64_t position)
{
    // The sums used here stay far below 2^24, where a float still holds every whole number, so the
    // tests can compare with exact equality. Channel 1 at position 5000 gives 105000.
    return static_cast<float>(channel * 100000 + position);
}

class CountingSource : public IVSTTimeBufferSource
{
public:
    struct Call { int64_t position; int32_t frames; };

    int32_t read(int64_t position, int32_t frames, int32_t channelCount, float** buffers) override
    {
        // Logged before the outcome is decided, so a call that fails or is not ready still counts
        // in calls.
        calls.push_back({position, frames});
        // A negative result leaves the buffers untouched, so a test can tell a failed call from a
        // partial one.
        if (result < 0)
            return result;
        // calls already includes the current call. With notReadyFromCall at 1 the first call
        // passes (1 > 1 is false) and writes, and the second (2 > 1) answers kNotReady.
        if (notReadyFromCall >= 0 && static_cast<int32_t>(calls.size()) > notReadyFromCall)
            return kNotReady;
        for (int32_t c = 0; c < channelCount; ++c)
            for (int32_t i = 0; i < frames; ++i)
                buffers[c][i] = sampleAt(c, position + i) + offset;
        if (afterWrite) {
            // Runs once, while the fill still holds the buffer's lock.
            std::function<void()> run = std::move(afterWrite);
            // A moved-from std::function has an unspecified state, so it is cleared explicitly.
            // Clearing it before the run also keeps a nested read from starting the hook again.
            afterWrite = nullptr;
            run();
        }
        return result;
    }
    // Backward queries are refused so that a test can see whether the direction flag reaches the
    // source.
    bool isRangeReady(int64_t start, int64_t end, bool backwards) override { return ready && start < end && !backwards; }
    int64_t getDelay() override { return 64; }

    std::vector<Call> calls;
    std::function<void()> afterWrite;
    // Calls from this index on (0 = the first) answer kNotReady without writing; -1 never.
    int32_t notReadyFromCall = -1;
    int32_t result = 0;
    float offset = 0.0f;
    bool ready = true;
};

// The sample primitives with a hook that runs once at the start of the next copy: what a loading
// thread does while the real-time thread copies.
class HookedPrimitives : public OptAudioprimitivesGeneric
{
public:
    int32_t copy(int32_t count, const float* src, float* dst) override
    {
        if (hook) {
            // Taken out and cleared before it runs, so a copy made inside the hook goes straight
            // to the generic one instead of recursing.
            std::function<void()> run = std::move(hook);
            hook = nullptr;
            run();
        }
        // The real copy comes after the hook, so it picks up whatever the hook has just written
        // over the source frames.
        return OptAudioprimitivesGeneric::copy(count, src, dst);
    }

    std::function<void()> hook;
};

class VSTTimeBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The primitives are a process-wide pointer, so they are installed just once, however many
        // tests run.
        if (!gOptAudioprimitives)
            installOptAudioprimitives();
        // Two channels of 1000 frames: the ring indexes worked out in the tests below rest on this
        // capacity.
        ASSERT_TRUE(buffer.resize(2, 1000));
    }

    // Reads [start, end) into out and checks every sample against the source's law.
    ::testing::AssertionResult readsSource(int64_t start, int64_t end)
    {
        // sampleAt gives no -1 for the positions used here, so a frame that read left unwritten
        // fails the check. The size comes from end - start, so callers must not pass a reversed
        // range.
        std::vector<float> left(end - start, -1.0f);
        std::vector<float> right(end - start, -1.0f);
        float* out[] = {left.data(), right.data()};
        if (!buffer.read(start, end, out))
            return ::testing::AssertionFailure() << "read refused";
        for (int64_t i = 0; i < end - start; ++i)
            if (left[i] != sampleAt(0, start + i) || right[i] != sampleAt(1, start + i))
                return ::testing::AssertionFailure() << "sample " << start + i << " reads " << left[i];
        return ::testing::AssertionSuccess();
    }

    VSTTimeBufferEntry range() const
    {
        // getRange fills start and end alone; the entry's ring indexes keep their defaults and say
        // nothing about the buffer.
        VSTTimeBufferEntry entry;
        buffer.getRange(entry.start, entry.end);
        return entry;
    }

    // Declared before buffer, which takes its address. Members are destroyed in reverse order, so
    // the source outlives the buffer.
    CountingSource source;
    VSTTimeBuffer buffer{&source};
};

TEST_F(VSTTimeBufferTest, ANewBufferHoldsNothing)
{
    // fresh never gets a size, while range() below looks at the fixture's buffer, which has a size
    // but no data yet.
    VSTTimeBuffer fresh(&source);
    EXPECT_EQ(fresh.getCapacity(), 0);
    EXPECT_EQ(fresh.getChannelCount(), 0);
    EXPECT_TRUE(range().isEmpty());
    float sample = 0;
    float* out[] = {&sample};
    EXPECT_FALSE(fresh.read(0, 1, out));
    EXPECT_FALSE(fresh.request(0, 1));
}

TEST_F(VSTTimeBufferTest, ADisjointRequestFillsFromTheRingStart)
{
    ASSERT_TRUE(buffer.request(5000, 5800));
    ASSERT_EQ(source.calls.size(), 1u);
    EXPECT_EQ(source.calls[0].position, 5000);
    EXPECT_EQ(source.calls[0].frames, 800);
    EXPECT_EQ(range().start, 5000);
    EXPECT_EQ(range().end, 5800);
    EXPECT_EQ(buffer.getChannel(1)[0], sampleAt(1, 5000));
    EXPECT_TRUE(readsSource(5000, 5800));
}

TEST_F(VSTTimeBufferTest, ExtendingForwardWrapsAndDropsTheOldestFrames)
{
    // [5000, 5800) from ring index 100: index i holds position 4900 + i.
    ASSERT_TRUE(buffer.request(4900, 5800));
    // The entry reads start, end, start index, end index. The request put 4900 at index 0, so 5000
    // lies at 100 and the end at 900, which leaves 100 frames before the wrap.
    buffer.publish({5000, 5800, 100, 900});
    source.calls.clear();

    // 400 frames from index 900 split into 100 up to the ring's end and 300 from index 0. 800 held
    // plus 400 new is 200 over the capacity, so the start moves from 5000 to 5200.
    ASSERT_TRUE(buffer.request(5800, 6200));
    ASSERT_EQ(source.calls.size(), 2u);
    EXPECT_EQ(source.calls[0].position, 5800);
    EXPECT_EQ(source.calls[0].frames, 100);
    EXPECT_EQ(source.calls[1].position, 5900);
    EXPECT_EQ(source.calls[1].frames, 300);
    EXPECT_EQ(range().start, 5200);
    EXPECT_EQ(range().end, 6200);
    // Start and end both lie at index 300: the ring is full.
    EXPECT_EQ(buffer.getChannel(0)[300], sampleAt(0, 6200 - 1000));
    EXPECT_EQ(buffer.getChannel(0)[299], sampleAt(0, 6199));
    EXPECT_TRUE(readsSource(5200, 6200));
    EXPECT_FALSE(readsSource(5199, 5300));
}

TEST_F(VSTTimeBufferTest, TheGuardSamplesRepeatTheRingsLastFrame)
{
    ASSERT_TRUE(buffer.request(0, 900));
    // Fills indexes 900 to 1000 and goes on at index 0 with position 1000. The guard still has to
    // repeat position 999 from index 999, not the frame that follows it in time.
    ASSERT_TRUE(buffer.request(900, 1100));
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t g = 0; g < VSTTimeBuffer::kGuardFrames; ++g)
            EXPECT_EQ(buffer.getChannel(c)[1000 + g], sampleAt(c, 999));

    VSTTimeBuffer exact(&source);
    ASSERT_TRUE(exact.resize(1, 100));
    // This fill ends exactly at the ring's end without wrapping, and must write the guard as well.
    ASSERT_TRUE(exact.request(0, 100));
    EXPECT_EQ(exact.getChannel(0)[100], sampleAt(0, 99));
}

TEST_F(VSTTimeBufferTest, ReadStartsAtTheEntrysRingIndex)
{
    // Index i holds position i; the entry says position 5000 lies at index 100.
    ASSERT_TRUE(buffer.request(0, 900));
    // Entry and data disagree on purpose: position 5100 is 100 frames past the start, so it maps
    // to index 200, whose sample has the value 200. A read that worked from the position alone
    // would show another value.
    buffer.publish({5000, 5800, 100, 900});
    std::vector<float> left(100), right(100);
    float* out[] = {left.data(), right.data()};
    ASSERT_TRUE(buffer.read(5100, 5200, out));
    for (int32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(left[i], sampleAt(0, 200 + i));
        EXPECT_EQ(right[i], sampleAt(1, 200 + i));
    }
}

TEST_F(VSTTimeBufferTest, ReadRefusesRangesNotWhollyHeld)
{
    ASSERT_TRUE(buffer.request(5000, 5800));
    struct Case { int64_t start; int64_t end; };
    // In order: one frame too early, one too late, starting at the exclusive end, empty, reversed,
    // and overlapping by a single frame.
    const Case refused[] = {{4999, 5100}, {5700, 5801}, {5800, 5900}, {5100, 5100}, {5200, 5100}, {4000, 5001}};
    std::vector<float> left(2000), right(2000);
    float* out[] = {left.data(), right.data()};
    for (const Case& c : refused)
        EXPECT_FALSE(buffer.read(c.start, c.end, out)) << c.start << " to " << c.end;
    EXPECT_FALSE(buffer.read(5000, 5100, nullptr));
    // The first and the last held frame are both readable, which pins the range as [5000, 5800).
    EXPECT_TRUE(readsSource(5000, 5001));
    EXPECT_TRUE(readsSource(5799, 5800));
}

TEST_F(VSTTimeBufferTest, ExtendingBackwardsKeepsTheEndUntilTheRingIsFull)
{
    ASSERT_TRUE(buffer.request(5000, 5800));
    source.calls.clear();
    // The 200 frames go in front of index 0, at indexes 800 to 1000. They fill the free part of
    // the ring exactly, so the end stays at 5800.
    ASSERT_TRUE(buffer.request(4800, 5000));
    ASSERT_EQ(source.calls.size(), 1u);
    EXPECT_EQ(source.calls[0].position, 4800);
    EXPECT_EQ(source.calls[0].frames, 200);
    EXPECT_EQ(range().start, 4800);
    EXPECT_EQ(range().end, 5800);
    EXPECT_EQ(buffer.getChannel(0)[800], sampleAt(0, 4800));
    EXPECT_TRUE(readsSource(4800, 5800));

    // The ring is full, so these 100 frames land on indexes 700 to 800, which held 5700 to 5800.
    // The end drops to 5700.
    ASSERT_TRUE(buffer.request(4700, 4800));
    EXPECT_EQ(range().start, 4700);
    EXPECT_EQ(range().end, 5700);
    EXPECT_TRUE(readsSource(4700, 5700));
    EXPECT_FALSE(readsSource(5650, 5750));
}

TEST_F(VSTTimeBufferTest, ARangeReachingPastBothEndsIsReadWhole)
{
    ASSERT_TRUE(buffer.request(5000, 5100));
    source.calls.clear();
    // New frames are needed on both sides, so this is neither a forward nor a backward extension
    // and goes to the source as one read of 300.
    ASSERT_TRUE(buffer.request(4900, 5200));
    ASSERT_EQ(source.calls.size(), 1u);
    EXPECT_EQ(source.calls[0].position, 4900);
    EXPECT_EQ(source.calls[0].frames, 300);
    EXPECT_EQ(range().start, 4900);
    EXPECT_EQ(range().end, 5200);
    EXPECT_TRUE(readsSource(4900, 5200));
}

TEST_F(VSTTimeBufferTest, AnOverlappingRequestThatExtendsNothingIsReadAgain)
{
    ASSERT_TRUE(buffer.request(5000, 5800));
    source.calls.clear();
    // An extension has to start at the held end or finish at the held start. This one starts
    // inside the range, so all 800 frames are read again although 700 are held.
    ASSERT_TRUE(buffer.request(5100, 5900));
    ASSERT_EQ(source.calls.size(), 1u);
    EXPECT_EQ(source.calls[0].position, 5100);
    EXPECT_EQ(source.calls[0].frames, 800);
    EXPECT_TRUE(readsSource(5100, 5900));
}

TEST_F(VSTTimeBufferTest, RequestRefusesReversedAndOverlongRanges)
{
    ASSERT_TRUE(buffer.request(0, 100));
    EXPECT_FALSE(buffer.request(200, 100));
    EXPECT_FALSE(buffer.request(0, 1001));
    EXPECT_FALSE(buffer.prefill(200, 100, false));
    EXPECT_FALSE(buffer.prefill(0, 1001, false));
    // The one call is the first request's: refused ranges never reach the source, and the held
    // data stays readable. 1000 frames, the whole capacity, is still accepted below.
    EXPECT_EQ(source.calls.size(), 1u);
    EXPECT_TRUE(readsSource(0, 100));
    EXPECT_TRUE(buffer.request(0, 1000));
}

TEST_F(VSTTimeBufferTest, DataNotReadyKeepsThePreviousRange)
{
    ASSERT_TRUE(buffer.request(5000, 5800));
    source.result = IVSTTimeBufferSource::kNotReady;
    EXPECT_FALSE(buffer.request(5800, 6000));
    EXPECT_FALSE(buffer.prefill(9000, 9100, false));
    EXPECT_EQ(range().start, 5000);
    EXPECT_EQ(range().end, 5800);
    source.result = 0;
    EXPECT_TRUE(readsSource(5000, 5700));
}

TEST_F(VSTTimeBufferTest, AReadDuringAJumpNeverCopiesTheFramesBeingOverwritten)
{
    // Index i holds position 5000 + i; the jump writes positions 0 to 300 over indexes 0 to 300.
    ASSERT_TRUE(buffer.request(5000, 5800));
    // Both flags start at the opposite of what is expected, so a hook that never ran would fail
    // the test.
    bool overwrittenRead = true;
    bool untouchedRead = false;
    // Runs on the filling thread, inside request. The reads must get by without the fill's lock,
    // since waiting for it here would never end.
    source.afterWrite = [&] {
        std::vector<float> left(100), right(100);
        float* out[] = {left.data(), right.data()};
        overwrittenRead = buffer.read(5000, 5100, out);
        untouchedRead = readsSource(5400, 5500);
    };
    ASSERT_TRUE(buffer.request(0, 300));
    EXPECT_FALSE(overwrittenRead);
    EXPECT_TRUE(untouchedRead);
    EXPECT_TRUE(readsSource(0, 300));
}

TEST_F(VSTTimeBufferTest, DataNotReadyAfterAPartialFillKeepsOnlyWhatWasNotOverwritten)
{
    ASSERT_TRUE(buffer.request(5000, 5800));
    // The last read at index 200 places the prefill at index 700: 300 frames up to the ring's
    // end, over positions 5700 to 5800, then 200 from index 0, which the source cannot give.
    ASSERT_TRUE(readsSource(5200, 5300));
    source.calls.clear();
    source.notReadyFromCall = 1;
    EXPECT_FALSE(buffer.prefill(9000, 9900, false));
    ASSERT_EQ(source.calls.size(), 2u);
    source.notReadyFromCall = -1;
    EXPECT_EQ(range().start, 5000);
    // The first part wrote indexes 700 to 1000. Of the 800 frames held from index 0, that costs
    // the last 100, so the end falls back from 5800 to 5700.
    EXPECT_EQ(range().end, 5700);
    EXPECT_TRUE(readsSource(5000, 5700));
    EXPECT_FALSE(readsSource(5700, 5800));
}

TEST_F(VSTTimeBufferTest, ACopyOvertakenByAFillNeverMixesTwoRanges)
{
    // A full ring holds [5000, 6000) from index 0; while a read copies, the loader extends it to
    // 6200, overwriting indexes 0 to 200 (positions 5000 to 5200).
    struct Case { int64_t start; bool readable; };
    // 5100 lies at index 100, inside the overwritten part, so the read must be refused. 5500 and
    // 5950 lie at 500 and 950, and 5950 to 6000 stops right at the ring's end.
    const Case cases[] = {{5100, false}, {5500, true}, {5950, true}};
    for (const Case& c : cases) {
        // Jumps away first, so the next request is disjoint from what is held and fills from index
        // 0 again. Without it, the second case would start from the range the first one left.
        ASSERT_TRUE(buffer.request(9000, 9001));
        ASSERT_TRUE(buffer.request(5000, 6000));
        auto* hooked = new HookedPrimitives();
        OptAudioprimitives* installed = gOptAudioprimitives;
        gOptAudioprimitives = hooked;
        bool extended = false;
        hooked->hook = [&] { extended = buffer.request(6000, 6200); };
        std::vector<float> left(50, -1.0f), right(50, -1.0f);
        float* out[] = {left.data(), right.data()};
        const bool read = buffer.read(c.start, c.start + 50, out);
        // Put back before the checks: a failing ASSERT returns at once and would leave the global
        // pointing at the released object.
        gOptAudioprimitives = installed;
        hooked->release();
        // Shows that the hook ran, and so that the read had reached its copy when the range moved.
        ASSERT_TRUE(extended) << c.start;
        EXPECT_EQ(read, c.readable) << c.start;
        for (int32_t i = 0; read && i < 50; ++i) {
            ASSERT_EQ(left[i], sampleAt(0, c.start + i)) << c.start;
            ASSERT_EQ(right[i], sampleAt(1, c.start + i)) << c.start;
        }
    }
}

TEST_F(VSTTimeBufferTest, AFailedReadEmptiesTheBuffer)
{
    for (bool prefill : {false, true}) {
        ASSERT_TRUE(buffer.request(5000, 5800));
        // The lowest int32 value, an error. Unlike kNotReady, which keeps the frames not
        // overwritten, it must leave the range empty, for request and prefill alike.
        source.result = static_cast<int32_t>(0x80000000u);
        EXPECT_FALSE(prefill ? buffer.prefill(9000, 9100, false) : buffer.request(5800, 6000));
        EXPECT_TRUE(range().isEmpty());
        source.result = 0;
        EXPECT_FALSE(readsSource(5000, 5100));
    }
}

TEST_F(VSTTimeBufferTest, PrefillLoadsHalfARingBeforeTheLastRead)
{
    ASSERT_TRUE(buffer.request(0, 1000));
    // Moves the last read to ring index 200, from which the prefill works out where to write.
    ASSERT_TRUE(readsSource(200, 300));
    source.calls.clear();
    ASSERT_TRUE(buffer.prefill(10000, 10900, false));
    // Half a ring (500 frames) at 200 - 500 = index 700, wrapping after 300.
    ASSERT_EQ(source.calls.size(), 2u);
    EXPECT_EQ(source.calls[0].position, 10000);
    EXPECT_EQ(source.calls[0].frames, 300);
    EXPECT_EQ(source.calls[1].position, 10300);
    EXPECT_EQ(source.calls[1].frames, 200);
    EXPECT_EQ(buffer.getChannel(0)[700], sampleAt(0, 10000));
    EXPECT_EQ(range().start, 10000);
    EXPECT_EQ(range().end, 10500);
    EXPECT_TRUE(readsSource(10000, 10500));
}

TEST_F(VSTTimeBufferTest, PrefillFromTheEndTakesTheRangesLastPart)
{
    // Half the ring is 500 frames, so the load begins at 10800 - 500 = 10300. The 100 frames asked
    // for below fit within that half and are loaded whole.
    ASSERT_TRUE(buffer.prefill(10000, 10800, true));
    EXPECT_EQ(range().start, 10300);
    EXPECT_EQ(range().end, 10800);
    EXPECT_TRUE(readsSource(10300, 10800));
    ASSERT_TRUE(buffer.prefill(20000, 20100, true));
    EXPECT_EQ(range().start, 20000);
    EXPECT_EQ(range().end, 20100);
}

TEST_F(VSTTimeBufferTest, ResizeKeepsANegativeDimensionAndEmptiesTheRange)
{
    ASSERT_TRUE(buffer.request(0, 500));
    // -1 means keep this dimension: the two channels stay and the capacity alone changes. The held
    // range goes even so.
    ASSERT_TRUE(buffer.resize(-1, 400));
    EXPECT_EQ(buffer.getChannelCount(), 2);
    EXPECT_EQ(buffer.getCapacity(), 400);
    EXPECT_TRUE(range().isEmpty());
    ASSERT_TRUE(buffer.resize(4, -1));
    EXPECT_EQ(buffer.getChannelCount(), 4);
    EXPECT_EQ(buffer.getCapacity(), 400);
    EXPECT_NE(buffer.getChannel(3), nullptr);
}

TEST_F(VSTTimeBufferTest, ResizeToNothingFreesTheBlock)
{
    ASSERT_TRUE(buffer.request(0, 500));
    ASSERT_TRUE(buffer.resize(0, 0));
    EXPECT_EQ(buffer.getChannel(0), nullptr);
    EXPECT_FALSE(buffer.request(0, 10));
    EXPECT_FALSE(buffer.prefill(0, 10, false));
    EXPECT_FALSE(readsSource(0, 10));
}

TEST_F(VSTTimeBufferTest, MoreChannelsThanTheBufferHasRoomForAreRefused)
{
    ASSERT_TRUE(buffer.request(0, 500));
    // A refused resize must change nothing: the channel count and the 500 frames are still there
    // afterwards.
    EXPECT_FALSE(buffer.resize(VSTTimeBuffer::kMaxChannels + 1, 1000));
    EXPECT_EQ(buffer.getChannelCount(), 2);
    EXPECT_TRUE(readsSource(0, 500));
    EXPECT_TRUE(buffer.resize(VSTTimeBuffer::kMaxChannels, 1000));
}

TEST_F(VSTTimeBufferTest, InvalidateAndContains)
{
    ASSERT_TRUE(buffer.request(100, 600));
    EXPECT_TRUE(buffer.contains(100, 600));
    EXPECT_TRUE(buffer.contains(200, 300));
    EXPECT_FALSE(buffer.contains(99, 300));
    // The end is exclusive: 600 is the range's own end and passes above, while 601 asks for one
    // frame more than is held.
    EXPECT_FALSE(buffer.contains(500, 601));
    buffer.invalidate();
    EXPECT_TRUE(range().isEmpty());
    EXPECT_FALSE(readsSource(100, 200));
}

TEST_F(VSTTimeBufferTest, RangeTestAndDelayComeFromTheSource)
{
    EXPECT_TRUE(buffer.isRangeReady(0, 10, false));
    EXPECT_FALSE(buffer.isRangeReady(0, 10, true));
    EXPECT_EQ(buffer.getSourceDelay(), 64);
    VSTTimeBuffer sourceless(nullptr);
    EXPECT_FALSE(sourceless.isRangeReady(0, 10, false));
    EXPECT_EQ(sourceless.getSourceDelay(), 0);
    // Gives the buffer room, so that the request below can fail for lack of a source and not for
    // lack of space.
    ASSERT_TRUE(sourceless.resize(1, 100));
    EXPECT_FALSE(sourceless.request(0, 10));
}

TEST_F(VSTTimeBufferTest, ReadAllocatesNothingOnTheRealTimeThread)
{
    ASSERT_TRUE(buffer.request(0, 900));
    // Fills the ring with [300, 1300), position 1000 lying at index 0.
    ASSERT_TRUE(buffer.request(900, 1300));
    std::vector<float> left(512), right(512);
    float* out[] = {left.data(), right.data()};
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard realtime;
        // Starts run from 300 to 748 in steps of 64. From 492 on a read passes position 1000 and
        // takes its frames from both ends of the ring, so the wrapped path is covered too.
        for (int64_t start = 300; start + 512 <= 1300; start += 64)
            ASSERT_TRUE(buffer.read(start, start + 512, out));
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
}

TEST_F(VSTTimeBufferTest, AConcurrentReaderAlwaysSeesAWholeRange)
{
    // Every range the writer publishes is 500 frames from a multiple of 10; a torn entry would
    // show another length or start.
    std::atomic<bool> done{false};
    std::atomic<int64_t> bad{0};
    std::atomic<int64_t> seen{0};
    std::thread reader([&] {
        while (!done.load()) {
            const VSTTimeBufferEntry entry = range();
            // Before the first request the buffer is empty; such looks are not counted in seen.
            if (entry.isEmpty())
                continue;
            ++seen;
            if (entry.end - entry.start != 500 || entry.start % 10 != 0)
                ++bad;
        }
    });
    // The writer goes on past its 20000 requests until the reader has looked at least once (a
    // loaded machine may start the reader late), for at most 5 s.
    int64_t refused = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Evaluated once k has reached 20000, as the loop tests the count first.
    const auto readerWaiting = [&] { return seen.load() == 0 && std::chrono::steady_clock::now() < deadline; };
    for (int64_t k = 0; k < 20000 || readerWaiting(); ++k) {
        // Starts lie 1230 apart and ranges are 500 long, so successive ranges never touch and each
        // request replaces the whole entry.
        const int64_t start = (k % 100) * 1230;
        // Counted, not asserted: an ASSERT would return with the reader still joinable, and
        // destroying a joinable std::thread ends the process.
        if (!buffer.request(start, start + 500))
            ++refused;
    }
    done = true;
    reader.join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(bad.load(), 0);
    // Without at least one range seen, a bad count of zero would prove nothing.
    EXPECT_GT(seen.load(), 0);
}

} // namespace
} // namespace vorn
