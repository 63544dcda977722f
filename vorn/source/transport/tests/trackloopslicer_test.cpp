// Tests of the track-loop slices: the global slices folded into a track's own loop, in seconds
// and in samples, with the loop off, of no length and with changed bounds.
#include "transport/trackloopslicer.h"

#include "engine/mtrack.h"
#include "engine/mtrackevent.h"
#include "engine/trackloophandler.h"
#include "transport/tgtransport.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Compares the slices a slicer appends for a stretch of global time with slices worked out by
// hand. A test sets the bounds on the fixture's loop handler, builds a slicer from a time domain
// and that handler, and asks through slicesOf, which also expects the call to succeed. The slicer
// works on the handler it was given, so bounds changed after its construction show in later calls.
// A slice's offset is what must be added to its loop times to get back the global time.
struct SlicerTest : ::testing::Test
{
    // Fails at once if an earlier test of the process left its transport behind.
    void SetUp() override { ASSERT_EQ(TGTransport::instance(), nullptr) << "the plain mapping needs no transport"; }
    std::vector<TProjectSlice> slicesOf(TrackLoopSlicer& slicer, double from, double to)
    {
        TProjectSlices out;
        EXPECT_TRUE(slicer.getProjectSlices(from, to, out));
        return std::vector<TProjectSlice>(out.begin(), out.end());
    }
    static TProjectSlice slice(double start, double end, double offset, double loopEnd, int32_t flags)
    {
        TProjectSlice made(start, end, offset);
        made.loopEnd = loopEnd;
        made.flags = flags;
        return made;
    }

    // Members are built in this order and each needs the one before: the event takes the
    // implementation, and the loop reference comes from the event.
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    IPtr<MTrackEvent> track = IPtr<MTrackEvent>::adopt(new MTrackEvent(nullptr, implementation.get()));
    TrackLoopHandler& loop = *track->getLoopHandler();
};

constexpr int32_t kStarts = TProjectSlice::kStartsAtLoopStart;
constexpr int32_t kEnds = TProjectSlice::kEndsAtLoopEnd;

TEST_F(SlicerTest, EngineIntervalsFoldIntoTheLoopByTheirEnginePhase)
{
    // The loop is 2 s long. For 5.0 to 6.5 the phase is fmod(5, 2) = 1, so the first slice runs
    // from 3.0 to the loop end with offset 5 - 3 = 2. The remaining half second starts again at
    // 2.0 with offset 6 - 2 = 4.
    loop.setLoop(true, 2.0, 4.0);
    TrackLoopSlicer slicer(TTimeDomain::secondsDomain(), &loop);
    const struct
    {
        double from, to;
        std::vector<TProjectSlice> expected;
    } cases[] = {
        {5.0, 6.5, {slice(3.0, 4.0, 2.0, 4.0, kEnds), slice(2.0, 2.5, 4.0, 4.0, kStarts)}},
        // A phase within a microsecond of the loop's length counts as 0.
        {3.9999995, 4.5, {slice(2.0, 2.5000005, 1.9999995, 4.0, kStarts)}},
        // Longer than the loop: whole passes in between.
        {1.0, 6.0, {slice(3.0, 4.0, -2.0, 4.0, kEnds), slice(2.0, 4.0, 0.0, 4.0, kStarts | kEnds),
                    slice(2.0, 4.0, 2.0, 4.0, kStarts | kEnds)}},
        {2.5, 3.0, {slice(2.5, 3.0, 0.0, 4.0, 0)}},
    };
    for (const auto& c : cases) {
        const std::vector<TProjectSlice> got = slicesOf(slicer, c.from, c.to);
        ASSERT_EQ(got.size(), c.expected.size()) << c.from;
        // Times come out of phase arithmetic and get a tolerance; the loop end and the flags must
        // match exactly.
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].start, c.expected[i].start, 1e-9) << c.from << " #" << i;
            EXPECT_NEAR(got[i].end, c.expected[i].end, 1e-9) << c.from << " #" << i;
            EXPECT_NEAR(got[i].offset, c.expected[i].offset, 1e-9) << c.from << " #" << i;
            EXPECT_EQ(got[i].loopEnd, c.expected[i].loopEnd) << c.from << " #" << i;
            EXPECT_EQ(got[i].flags, c.expected[i].flags) << c.from << " #" << i;
        }
    }
}

TEST_F(SlicerTest, InSamplesTheEdgesAreWholeSamples)
{
    loop.setLoop(true, 2.0, 4.0);
    const TTimeDomain samples(kTimeSamples, 100.0);
    TrackLoopSlicer slicer(samples, &loop);
    // At 100 samples a second the loop covers 200 to 400. The edges 500.3 and 650.2 become 500 and
    // 650, and 500 has phase 100, hence 300 to 400 and then 200 to 250.
    const std::vector<TProjectSlice> got = slicesOf(slicer, 500.3, 650.2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], slice(300.0, 400.0, 200.0, 400.0, kEnds));
    EXPECT_EQ(got[1], slice(200.0, 250.0, 400.0, 400.0, kStarts));
}

TEST_F(SlicerTest, ALoopOfNoLengthLeavesTheGlobalSlices)
{
    // The second length, a tenth of a microsecond, counts as none too. The call still succeeds and
    // passes the interval through with offset 0.
    for (const double end : {2.0, 2.0000001}) {
        loop.setLoop(true, 2.0, end);
        TrackLoopSlicer slicer(TTimeDomain::secondsDomain(), &loop);
        const std::vector<TProjectSlice> got = slicesOf(slicer, 5.0, 6.5);
        ASSERT_EQ(got.size(), 1u) << end;
        EXPECT_EQ(got[0], TProjectSlice(5.0, 6.5, 0.0)) << end;
    }
}

TEST_F(SlicerTest, WithoutALoopOrAValidIntervalNothingIsAppended)
{
    TProjectSlices out;
    TrackLoopSlicer none(TTimeDomain::secondsDomain(), nullptr);
    EXPECT_FALSE(none.getProjectSlices(5.0, 6.0, out));
    loop.setLoop(false, 2.0, 4.0);
    TrackLoopSlicer off(TTimeDomain::secondsDomain(), &loop);
    EXPECT_FALSE(off.getProjectSlices(5.0, 6.0, out));
    // The slicer built while the loop was off now finds it on, but is asked for an interval that
    // ends before it starts.
    loop.setLoop(true, -1.0, -1.0);
    EXPECT_FALSE(off.getProjectSlices(6.0, 5.0, out));
    EXPECT_EQ(out.total(), 0);
}

TEST_F(SlicerTest, ChangedBoundsCountAndAreUsedAtTheNextCall)
{
    loop.setLoop(true, 2.0, 4.0);
    TrackLoopSlicer slicer(TTimeDomain::secondsDomain(), &loop);
    EXPECT_EQ(slicer.getChangeCount(), 0);
    loop.setLoopEnd(6.0);
    EXPECT_EQ(slicer.getChangeCount(), 1);
    // Asking again without a new change must not raise the count.
    EXPECT_EQ(slicer.getChangeCount(), 1);
    const std::vector<TProjectSlice> got = slicesOf(slicer, 5.0, 5.5);
    ASSERT_EQ(got.size(), 1u);
    // The old length would also give 3.0 to 3.5, so it is the loop end of 6.0 that shows the new
    // bounds in use.
    EXPECT_EQ(got[0], slice(3.0, 3.5, 2.0, 6.0, 0));
    loop.setLoopStart(1.0);
    // Slicing takes up the changed start itself, and the query that follows must not count it a
    // second time.
    slicesOf(slicer, 5.0, 5.5);
    EXPECT_EQ(slicer.getChangeCount(), 2);
}

TEST_F(SlicerTest, ASlicerTurnedToAnotherLoopSlicesThatOne)
{
    loop.setLoop(true, 2.0, 4.0);
    IPtr<MTrack> otherImplementation = IPtr<MTrack>::adopt(new MTrack);
    IPtr<MTrackEvent> other = IPtr<MTrackEvent>::adopt(new MTrackEvent(nullptr, otherImplementation.get()));
    other->getLoopHandler()->setLoop(true, 10.0, 13.0);
    TrackLoopSlicer slicer(TTimeDomain::secondsDomain(), &loop);
    slicer.setHandler(other->getLoopHandler());
    // Another handler counts as a change, even though neither loop's bounds moved.
    EXPECT_EQ(slicer.getChangeCount(), 1);
    // fmod(5, 3) = 2: 12 to 12.5.
    const std::vector<TProjectSlice> got = slicesOf(slicer, 5.0, 5.5);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], slice(12.0, 12.5, -7.0, 13.0, 0));
    slicer.setHandler(nullptr);
    TProjectSlices out;
    EXPECT_FALSE(slicer.getProjectSlices(5.0, 5.5, out));
    EXPECT_EQ(out.total(), 0);
}

} // namespace
} // namespace vorn
