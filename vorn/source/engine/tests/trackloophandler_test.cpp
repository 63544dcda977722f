// Tests of the track loop: wrapping, passes, holders, the transport's offline state, the
// automation tracks and the mapping in ticks.
#include "engine/trackloophandler.h"

#include "automation/mautomationnode.h"
#include "engine/mtrack.h"
#include "engine/mtrackevent.h"
#include "tempobeat/tsingletempotrack.h"
#include "transport/tests/testtracks.h"
#include "transport/tgtransport.h"
#include "transport/ttime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn {
namespace {

// Counts the requests to rebuild its playback.
class CountingTrack : public MTrack
{
public:
    // The range is ignored, so tests can check how often a rebuild is asked for but not which span
    // it covers.
    void invalidateRange(double, double) override { ++invalidations; }
    int32_t invalidations = 0;

protected:
    ~CountingTrack() override = default;
};

// Fixture that ties one track and its loop handler to a transport. Members are destroyed in
// reverse order, so the references to the automation node, tempo and signature go before the track
// and transport; new members must respect that.
struct LoopTest : ::testing::Test
{
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport);
    IPtr<CountingTrack> implementation = IPtr<CountingTrack>::adopt(new CountingTrack);
    IPtr<MTrackEvent> track = IPtr<MTrackEvent>::adopt(new MTrackEvent(nullptr, implementation.get()));
    // Refers into the handler obtained from the track, so it must stay declared after it and is
    // valid only while that track lives.
    TrackLoopHandler& loop = *track->getLoopHandler();

    void TearDown() override
    {
        // Detaches the node and the tempo and signature tracks while the fixture still holds them
        // all.
        track->setAutomationNode(nullptr);
        transport->setTracks(nullptr, nullptr);
    }
    // An automation node for the track with one automation track; the node keeps it.
    MAutomationTrackEvent* addAutomationTrack()
    {
        track->setAutomationNode(automation.get());
        auto* lane = new MAutomationTrackEvent(lanePlayback.get(), 7);
        automation->addEvent(lane);
        return lane;
    }
    void setBounds(double start, double end)
    {
        // Sets the bounds without calling setLoop; wrapPosition, beginPass and passOffset are
        // tested on bounds alone.
        loop.setLoopStart(start);
        loop.setLoopEnd(end);
    }
    // The transport counts ticks at 120 beats per minute: 960 ticks a second.
    bool countTicksAt120()
    {
        // Tests assert the result, since expectations in ticks mean nothing if the transport
        // refused the tracks.
        return transport->setTracks(tempo.get(), signature.get());
    }

    IPtr<MAutomationNode> automation = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    IPtr<MTrack> lanePlayback = IPtr<MTrack>::adopt(new MTrack);
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(120.0f));
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack());
};

TEST_F(LoopTest, PositionsWrapIntoTheLoop)
{
    setBounds(4.0, 8.0);
    // The end is exclusive here: 8 becomes 4. 13.5 lies 9.5 past the start, which leaves 1.5 after
    // two loops of 4, hence 5.5; positions before the start wrap as well.
    struct { double position; double wrapped; } cases[] = {{9.0, 5.0}, {8.0, 4.0}, {13.5, 5.5}, {0.0, 4.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(loop.wrapPosition(c.position), c.wrapped) << c.position;
}

TEST_F(LoopTest, APassCountsWholeLoopsFromItsStart)
{
    setBounds(4.0, 8.0);
    // Answers how far into the loop the pass begins: 10 - 4 = 6, less one loop of 4, is 2.
    EXPECT_DOUBLE_EQ(loop.beginPass(10.0), 2.0);
    // Subtracting the offset gives the looped position: 10 - 4 and 14 - 8 both land on 6.
    EXPECT_DOUBLE_EQ(loop.passOffset(10.0), 4.0);
    EXPECT_DOUBLE_EQ(loop.passOffset(14.0), 8.0);
    EXPECT_DOUBLE_EQ(11.0 - loop.passOffset(11.0), 7.0);
}

TEST_F(LoopTest, ALoopOfZeroLengthMovesNothing)
{
    setBounds(4.0, 4.0);
    EXPECT_EQ(loop.passOffset(12.0), 0.0);
    EXPECT_EQ(loop.wrapPosition(12.0), 12.0);
    // With no length to wrap by, the plain distance from the start comes back: 12 - 4 = 8.
    EXPECT_EQ(loop.beginPass(12.0), 8.0);
    EXPECT_EQ(loop.passOffset(13.0), 0.0);
    TTime at(TTimeDomain::secondsDomain(), 12.0);
    EXPECT_EQ(loop.loopedTime(at), 12.0);
}

TEST_F(LoopTest, SettingABoundRebuildsTheTracksPlayback)
{
    // Later counts are compared with this one, because setting up the track may already have asked
    // for rebuilds.
    int32_t before = implementation->invalidations;
    loop.setLoopStart(2.0);
    EXPECT_EQ(implementation->invalidations, before + 1);
    // The start is already 2, so it causes no rebuild of its own.
    loop.setLoop(true, 2.0, 6.0);
    // The end changed, then the loop was switched on.
    EXPECT_EQ(implementation->invalidations, before + 3);
    EXPECT_TRUE(loop.isLoopInEffect());
    int32_t on = implementation->invalidations;
    // A bound of -1 keeps the present one; as the loop is already on, nothing changes and no
    // rebuild is asked for.
    loop.setLoop(true, -1.0, -1.0);
    EXPECT_EQ(implementation->invalidations, on);
    EXPECT_EQ(loop.getLoopEnd(), 6.0);
}

TEST_F(LoopTest, TheLastHolderSavesTheLoopAndTheFirstOneRestoresIt)
{
    loop.setLoop(true, 4.0, 8.0);
    loop.acquire();
    loop.acquire();
    loop.releaseLoop();
    EXPECT_TRUE(loop.isLoopInEffect());
    loop.releaseLoop();
    EXPECT_FALSE(loop.isLoopInEffect());
    EXPECT_TRUE(track->getTrackFlags() & MTrackEvent::kSavedLoop);
    loop.acquire();
    EXPECT_TRUE(loop.isLoopInEffect());
    EXPECT_FALSE(track->getTrackFlags() & MTrackEvent::kSavedLoop);
    // Switched off while held, so the last release has no active loop to save and the next holder
    // finds it off.
    loop.setLoop(false, -1.0, -1.0);
    loop.releaseLoop();
    loop.acquire();
    EXPECT_FALSE(loop.isLoopInEffect());
    // Four acquires against three releases leave one holder.
    EXPECT_EQ(loop.countHolders(), 1);
}

TEST_F(LoopTest, TheAutomationTracksFollowTheTracksLoop)
{
    MAutomationTrackEvent* lane = addAutomationTrack();
    // Another kind of track in the node is left alone.
    auto* other = new MTrackEvent(nullptr, IPtr<MTrack>::adopt(new MTrack).get());
    automation->addEvent(other);
    TrackLoopHandler& laneLoop = *lane->getLoopHandler();

    loop.setLoop(true, 4.0, 8.0);
    EXPECT_TRUE(laneLoop.isLoopInEffect());
    EXPECT_DOUBLE_EQ(laneLoop.getLoopStart(), 4.0);
    EXPECT_DOUBLE_EQ(laneLoop.getLoopEnd(), 8.0);
    EXPECT_FALSE(other->getLoopHandler()->isLoopInEffect());
    EXPECT_DOUBLE_EQ(other->getLoopHandler()->getLoopEnd(), 0.0);

    // Kept bounds are handed on as they stand.
    laneLoop.setLoop(false, 1.0, 2.0);
    // The lane was just given 1 and 2, so it gets back to 4 and 8 only if the track passes on its
    // real bounds instead of the -1 values.
    loop.setLoop(true, -1.0, -1.0);
    EXPECT_TRUE(laneLoop.isLoopInEffect());
    EXPECT_DOUBLE_EQ(laneLoop.getLoopStart(), 4.0);
    EXPECT_DOUBLE_EQ(laneLoop.getLoopEnd(), 8.0);
    loop.setLoop(false, -1.0, -1.0);
    EXPECT_FALSE(laneLoop.isLoopInEffect());
}

TEST_F(LoopTest, AnOfflineTransportTakesTheLoopOutOfEffect)
{
    loop.setLoop(true, 4.0, 8.0);
    ASSERT_TRUE(loop.isLoopInEffect());
    transport->state = kTransportOffline;
    EXPECT_FALSE(loop.isLoopInEffect());
    // Only the effect is suspended; the flag stays set, so the loop returns with the transport
    // state and needs no new setLoop.
    EXPECT_TRUE(track->getTrackFlags() & MTrackEvent::kLoopActive);
    transport->state = kTransportOwnClock;
    EXPECT_TRUE(loop.isLoopInEffect());
}

TEST_F(LoopTest, TheLastHolderReleasingDuringAnOfflineRenderSwitchesTheLoopOff)
{
    MAutomationTrackEvent* lane = addAutomationTrack();
    loop.setLoop(true, 4.0, 8.0);
    loop.acquire();
    ASSERT_TRUE(lane->getLoopHandler()->isLoopInEffect());
    transport->state = kTransportOffline;
    // The loop is out of effect at this moment, so saving has to go by the active flag; going by
    // isLoopInEffect would lose the loop for the next holder.
    loop.releaseLoop();
    // Back online before the checks, as offline isLoopInEffect is false anyway and would hide a
    // loop left on.
    transport->state = kTransportOwnClock;
    EXPECT_FALSE(loop.isLoopInEffect());
    EXPECT_FALSE(track->getTrackFlags() & MTrackEvent::kLoopActive);
    EXPECT_FALSE(lane->getLoopHandler()->isLoopInEffect());
    // The loop was on: the next holder has it again.
    EXPECT_TRUE(track->getTrackFlags() & MTrackEvent::kSavedLoop);
    loop.acquire();
    EXPECT_TRUE(loop.isLoopInEffect());
    EXPECT_TRUE(lane->getLoopHandler()->isLoopInEffect());
}

TEST_F(LoopTest, LoopedTimesFollowTheTempoTrackInTicks)
{
    ASSERT_TRUE(countTicksAt120());
    setBounds(4.0, 8.0);
    loop.beginPass(10.0);
    // The pass began at 10 s, 6 s into the loop: a time t lies at t - 4 s, turned into [4, 8].
    struct { double seconds; double looped; } cases[] = {
        {10.0, 6.0}, {11.0, 7.0}, {13.0, 5.0}, {16.5, 4.5}, {12.0, 8.0}, {16.0, 8.0},
        {20.0, 8.0}, {25.0, 5.0}, {6.0, 6.0},  {4.0, 4.0},  {0.0, 4.0}, {-1.5, 6.5},
    };
    // Unlike wrapPosition, the end itself is kept: 12 - 4 = 8 stays 8. Times above the end drop by
    // the fewest loops that reach 8 or less (25 - 4 = 21, less 16, is 5); times below the start
    // rise by the fewest that reach 4 or more (-1.5 - 4 = -5.5, plus 12, is 6.5).
    for (const auto& c : cases)
        EXPECT_NEAR(loop.loopedTime(TTime(TTimeDomain::secondsDomain(), c.seconds)), c.looped, 1e-9) << c.seconds;
    TTime inTicks(TTimeDomain::secondsDomain(), 0.0);
    inTicks.convertTo(transport->getMusicalDomain());
    // Keeps the tick domain set just before and stores 11 s in it; the looped time then comes back
    // in ticks too, 7 s being 6720.
    inTicks.assignConverted(TTime(TTimeDomain::secondsDomain(), 11.0));
    EXPECT_NEAR(loop.loopedTime(inTicks), 7.0 * 960.0, 1e-6);
}

TEST_F(LoopTest, DistantAndEndlessTimesTakeOneStepIntoTheLoop)
{
    ASSERT_TRUE(countTicksAt120());
    // A loop of a nanosecond: far from it, one turn no longer moves a position at all.
    setBounds(4.0, 4.000000001);
    loop.beginPass(4.0);
    // At 1e6 stepping turn by turn would take about 1e15 steps; at 1e12 neighbouring doubles lie
    // about 1e-4 apart, so subtracting a nanosecond changes nothing and such stepping would never
    // end.
    for (double seconds : {1e6, -1e6, 1e12}) {
        const double looped = loop.loopedTime(TTime(TTimeDomain::secondsDomain(), seconds));
        // Only the range is checked, as rounding at these distances leaves no exact place inside
        // the loop to expect.
        EXPECT_GE(looped, 4.0 - 1e-9) << seconds;
        EXPECT_LE(looped, 4.000000001 + 1e-9) << seconds;
    }
    // An endless time has no place in the loop: it stays as it is.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(loop.loopedTime(TTime(TTimeDomain::secondsDomain(), inf)), inf);
    // NaN compares unequal even to itself, so an equality check would fail here.
    EXPECT_TRUE(std::isnan(loop.loopedTime(TTime(TTimeDomain::secondsDomain(), std::nan("")))));
}

TEST_F(LoopTest, ACopiedTrackHasALoopOfItsOwn)
{
    IPtr<MTrackEvent> copy = IPtr<MTrackEvent>::adopt(static_cast<MTrackEvent*>(track->clone()));
    ASSERT_NE(copy->getLoopHandler(), nullptr);
    // A handler shared with the copy would let setLoop on one track switch the loop of the other.
    EXPECT_NE(copy->getLoopHandler(), track->getLoopHandler());
    copy->getLoopHandler()->setLoop(true, 1.0, 2.0);
    EXPECT_FALSE(loop.isLoopInEffect());
    EXPECT_TRUE(copy->getLoopHandler()->isLoopInEffect());
}

} // namespace
} // namespace vorn
