// Tests of the cycle transformer and of recording, punch and cycle on the global transport.
#include "transport/tcycletransformer.h"

#include "transport/teternaltransformer.h"
#include "transport/tests/transportfixture.h"
#include "vstprocessor/vstrecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vorn {
namespace {

using testing::TransportFixture;

// Drives the transport by hand and compares the mapping from engine time to project time with
// worked numbers. A test sets locators and switches, moves the clock with tickAt, and then asks
// the one TEternalToProjectTransformer instance for slices, folded times or its change count.
// Recorder and the fixture's listener keep logs, so that starts, stops and jumps are checked by
// number and order. The mode the mapping shows depends on where the position stands when the cycle
// is installed, which is why some tests locate and tick before they call setCycle.
class Recorder : public IRecord
{
public:
    void startRecord() override { log.push_back("start"); }
    void stopRecord() override { log.push_back("stop"); }
    std::vector<std::string> log;
};

struct CycleFixture : TransportFixture
{
    // A left locator before the right one gives a cycle; a left one after the right gives a skip
    // from right to left, as with setCycle(8.0, 4.0).
    void setCycle(double left, double right)
    {
        // The locators go in before the switch: moving them while the cycle is off leaves the
        // mapping alone, so the whole call changes it once.
        transport->setLocators(seconds(left), seconds(right));
        transport->setCycleOn(true);
    }
    // Takes engine times in seconds and copies the slices into a vector, so that a caller can
    // check the number before it indexes.
    std::vector<TProjectSlice> slicesOf(double from, double to)
    {
        TProjectSlices slices;
        // A refused query is reported here but does not end the test; callers assert the size
        // before they read a slice.
        EXPECT_TRUE(TEternalToProjectTransformer::instance()->getProjectSlices(from, to, TTimeDomain::secondsDomain(), slices));
        std::vector<TProjectSlice> out;
        for (int32_t i = 0; i < slices.total(); i++)
            out.push_back(slices[i]);
        return out;
    }
    // The offset is engine time minus project time: a slice from 4.0 with offset 4.0 begins at
    // engine time 8.0, and a skip gives a negative offset.
    static void expectSlice(const TProjectSlice& slice, double start, double end, double offset, int32_t flags)
    {
        EXPECT_NEAR(slice.start, start, 1e-9);
        EXPECT_NEAR(slice.end, end, 1e-9);
        EXPECT_NEAR(slice.offset, offset, 1e-9);
        // The flags are compared as a whole, so a flag too many fails just as a missing one does.
        EXPECT_EQ(slice.flags, flags);
    }
};

constexpr int32_t kStart = TProjectSlice::kStartsAtLoopStart;
constexpr int32_t kEnd = TProjectSlice::kEndsAtLoopEnd;

TEST_F(CycleFixture, AnIntervalOverTheRightLocatorReturnsToTheLeft)
{
    setCycle(4.0, 8.0);
    EXPECT_EQ(installedCycleMode(), TCycleTransformer::kCycle);
    EXPECT_TRUE(transport->isCycleActive());
    // The 10 ms interval lies evenly about the locator at 8 s. With a loop of 4 s the part behind
    // it folds to 8.005 - 4 = 4.005.
    const std::vector<TProjectSlice> slices = slicesOf(7.995, 8.005);
    ASSERT_EQ(static_cast<int32_t>(slices.size()), 2);
    expectSlice(slices[0], 7.995, 8.0, 0.0, kEnd);
    expectSlice(slices[1], 4.0, 4.005, 4.0, kStart);
    // The second slice carries the right locator as its loop end although it stops long before it,
    // at 4.005.
    EXPECT_EQ(slices[1].loopEnd, 8.0);
}

TEST_F(CycleFixture, AnIntervalFromAHairPastTheRightLocatorStartsFlaggedAtTheLeft)
{
    // Rounding puts the start of the next interval just past the loop end: the start folded
    // back is the loop start itself, flagged, so that its reader sees the jump.
    setCycle(4.0, 8.0);
    // The starts lie on the loop end, a hair past it, and a hair past the end of the second pass
    // (4 + 2 * 4 = 12), where the offset is 8 instead of 4.
    for (const double start : {8.0, 8.0 + 1e-12, 12.0 + 1e-9}) {
        const std::vector<TProjectSlice> slices = slicesOf(start, start + 0.01);
        ASSERT_EQ(static_cast<int32_t>(slices.size()), 1) << start;
        // Compared exactly: a start of 4.000000000001 would pass a near comparison, yet it would
        // not be the locator itself.
        EXPECT_EQ(slices[0].start, 4.0) << start;
        EXPECT_EQ(slices[0].flags, kStart) << start;
        // The wider tolerance leaves room for the end, which may keep the hair by which the start
        // was moved.
        EXPECT_NEAR(slices[0].end, 4.01, 1e-6) << start;
        EXPECT_NEAR(slices[0].offset, start - 4.0, 1e-9) << start;
    }
    // Further into the loop the start is kept.
    const std::vector<TProjectSlice> inside = slicesOf(8.001, 8.01);
    ASSERT_EQ(static_cast<int32_t>(inside.size()), 1);
    // One millisecond past the loop end is a position inside the loop, so the start stays 4.001
    // and carries no flag.
    expectSlice(inside[0], 4.001, 4.01, 4.0, 0);
}

TEST_F(CycleFixture, AnIntervalEndingHalfAMicrosecondPastTheRightLocatorJumpsOnce)
{
    // Half a microsecond is no rounding: the next interval goes on from there, unflagged.
    setCycle(4.0, 8.0);
    // This bounds the snapping of the test above from the other side: 1e-9 s is still pulled to
    // the loop start, 5e-7 s is not. If it were, the interval after this one would be flagged
    // again and its reader would jump twice.
    const std::vector<TProjectSlice> across = slicesOf(7.99, 8.0000005);
    ASSERT_EQ(static_cast<int32_t>(across.size()), 2);
    expectSlice(across[0], 7.99, 8.0, 0.0, kEnd);
    expectSlice(across[1], 4.0, 4.0000005, 4.0, kStart);
    const std::vector<TProjectSlice> next = slicesOf(8.0000005, 8.01);
    ASSERT_EQ(static_cast<int32_t>(next.size()), 1);
    expectSlice(next[0], 4.0000005, 4.01, 4.0, 0);
    // Played in two ticks, the loop start is jumped to once.
    runFrom(7.9, 1.0);
    // The clock stood at 1.0 for position 7.9, so this tick ends at 8.0000005, just behind the
    // jump.
    tickAt(1.0 + 0.1000005);
    tickAt(1.11);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"jump"}));
    // The second tick reaches engine time 7.9 + 0.11 = 8.01, which folds to 4.01.
    EXPECT_NEAR(transport->getPosition().getValue(), 4.01, 1e-9);
}

TEST_F(CycleFixture, LongIntervalsGiveWholeLoopsFlaggedAtBothEnds)
{
    setCycle(4.0, 8.0);
    // Nine seconds from the loop start are two passes of 4 s and a rest of 1 s. The offset grows
    // by the loop length with each pass: 0, 4, 8.
    const std::vector<TProjectSlice> slices = slicesOf(4.0, 13.0);
    ASSERT_EQ(static_cast<int32_t>(slices.size()), 3);
    expectSlice(slices[0], 4.0, 8.0, 0.0, kStart | kEnd);
    expectSlice(slices[1], 4.0, 8.0, 4.0, kStart | kEnd);
    // The rest ends at 5.0 inside the loop, so it has the start flag alone.
    expectSlice(slices[2], 4.0, 5.0, 8.0, kStart);
}

TEST_F(CycleFixture, EngineTimesFoldIntoTheLoopWithBoundariesOnTheRightLocator)
{
    setCycle(4.0, 8.0);
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    // 20 lies four whole loops after 4 and could fold to either locator. A single time on the
    // boundary gives the right one, whereas an interval that starts on the boundary begins at the
    // left one.
    EXPECT_DOUBLE_EQ(mapping->eternalToProject(20.0, TTimeDomain::secondsDomain()), 8.0);
    EXPECT_DOUBLE_EQ(mapping->eternalToProject(21.0, TTimeDomain::secondsDomain()), 5.0);
    // A time before the first loop end passes through unchanged.
    EXPECT_DOUBLE_EQ(mapping->eternalToProject(6.0, TTimeDomain::secondsDomain()), 6.0);
}

TEST_F(CycleFixture, ACycleShorterThanFiftyMillisecondsIsNone)
{
    // The loop would be 40 ms long. The switch is on, but the mapping stays plain and the
    // transport reports no active cycle.
    setCycle(4.0, 4.04);
    EXPECT_EQ(installedCycleMode(), TCycleTransformer::kPlain);
    EXPECT_FALSE(transport->isCycleActive());
    // The interval runs across 4.04 and still comes back as one unflagged slice with offset 0.
    const std::vector<TProjectSlice> slices = slicesOf(4.0, 4.1);
    ASSERT_EQ(static_cast<int32_t>(slices.size()), 1);
    expectSlice(slices[0], 4.0, 4.1, 0.0, 0);
}

TEST_F(CycleFixture, SkipJumpsOnceFromTheRightToTheLeftLocator)
{
    // The position has to lie before the skip point at 4 s when the skip is set. From behind it
    // nothing would be skipped, as the second half of this test shows.
    transport->locate(seconds(2.0));
    tickAt(1.0);
    setCycle(8.0, 4.0);
    EXPECT_EQ(installedCycleMode(), TCycleTransformer::kSkip);
    EXPECT_TRUE(transport->isSkipActive());
    std::vector<TProjectSlice> slices = slicesOf(3.9, 4.1);
    ASSERT_EQ(static_cast<int32_t>(slices.size()), 2);
    expectSlice(slices[0], 3.9, 4.0, 0.0, kEnd);
    // After the skip the project time is ahead of the engine time: 4.0 - 8.0 gives the offset -4.
    expectSlice(slices[1], 8.0, 8.1, -4.0, kStart);
    // Located past the right locator: nothing is skipped.
    transport->locate(seconds(5.0));
    // The tick lets the locate take effect before the mapping is asked again.
    tickAt(1.1);
    slices = slicesOf(5.0, 5.1);
    ASSERT_EQ(static_cast<int32_t>(slices.size()), 1);
    expectSlice(slices[0], 5.0, 5.1, 0.0, 0);
}

TEST_F(CycleFixture, InstalledWhileJoggingItLoopsOnlyWhenTheRecorderPreloadFitsBeforeTheRightLocator)
{
    // The recorder reads 2 s ahead; cycle 4 s to 8 s.
    const struct
    {
        bool recorder;
        bool jog;
        double position;
        // The mode expected after the transformer is installed again. At 7 s the preload reaches 7
        // + 2 = 9, past the locator at 8, so the mapping stays plain; at 6 s it reaches 8 exactly,
        // which still fits. Without the recorder or without jogging, 7 s loops as well.
        int32_t mode;
    } cases[] = {
        {true, true, 7.0, TCycleTransformer::kPlain},  {true, true, 6.0, TCycleTransformer::kCycle},
        {true, true, 5.0, TCycleTransformer::kCycle},  {true, false, 7.0, TCycleTransformer::kCycle},
        {false, true, 7.0, TCycleTransformer::kCycle},
    };
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    setCycle(4.0, 8.0);
    for (const auto& c : cases) {
        // The recorder belongs to one pass of the loop. It goes at the end of the pass, so that
        // the row without a recorder finds no instance.
        auto recorder = c.recorder ? IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr)) : IPtr<VSTRecorder>();
        if (recorder)
            recorder->setPreload(2.0);
        // Confirms that the instance the mapping can find is this row's recorder, or none.
        ASSERT_EQ(VSTRecorder::instance(), recorder.get());
        transport->locateNow(seconds(c.position));
        // Each row has to start from a looping mapping, otherwise a plain mode at the end would
        // prove nothing about the installation.
        ASSERT_EQ(installedCycleMode(), TCycleTransformer::kCycle) << c.position;
        if (c.jog)
            transport->setState(kTransportJog);
        // The transformer comes with a reference of its own, which is given back below once it has
        // been installed again.
        IEternalTransformer* cycle = mapping->getTransformer();
        ASSERT_NE(cycle, nullptr);
        // Installing the same transformer once more makes the mapping choose its mode anew, this
        // time with the jog state and position of the row.
        mapping->setTransformer(cycle);
        cycle->release();
        EXPECT_EQ(installedCycleMode(), c.mode) << c.recorder << " " << c.jog << " " << c.position;
        // Leaves the jog state so that the next row begins on the transport's own clock.
        transport->setState(kTransportOwnClock);
    }
}

TEST_F(CycleFixture, SamplesAreRoundedToTheNearest)
{
    // No cycle is set in this test, so a difference between the time put in and the time that
    // comes out is due to rounding.
    const TTimeDomain samples(kTimeSamples, 1.0);
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    EXPECT_EQ(mapping->eternalToProject(1000.4, samples), 1000.0);
    // A half goes up to 1001; rounding halves to the even number would give 1000.
    EXPECT_EQ(mapping->eternalToProject(1000.5, samples), 1001.0);
}

TEST_F(CycleFixture, ChangeCountGrowsWithModeAndFoldingLocators)
{
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    // The mapping is shared, so the count is compared with its value at the start and not with
    // fixed numbers.
    const int32_t start = mapping->getChangeCount();
    // With the cycle off the locators fold nothing, and moving them is no change to a reader of
    // the mapping.
    transport->setLocators(seconds(1.0), seconds(2.0));
    EXPECT_EQ(mapping->getChangeCount(), start);
    transport->setCycleOn(true);
    EXPECT_EQ(mapping->getChangeCount(), start + 1);
    transport->setLocators(seconds(1.0), seconds(3.0));
    EXPECT_EQ(mapping->getChangeCount(), start + 2);
    // Setting the same locators again must not count, or readers would take an unchanged mapping
    // for a new one.
    transport->setLocators(seconds(1.0), seconds(3.0));
    EXPECT_EQ(mapping->getChangeCount(), start + 2);
}

TEST_F(CycleFixture, AtOrPastTheRightLocatorTheCycleIsNotEntered)
{
    const struct
    {
        double position;
        // A position on the right locator itself already counts as past it. The last row goes back
        // into the loop after two plain ones and shows that a locate can also bring the cycle
        // back.
        int32_t mode;
    } cases[] = {
        {7.9, TCycleTransformer::kCycle},
        {8.0, TCycleTransformer::kPlain},
        {9.0, TCycleTransformer::kPlain},
        {5.0, TCycleTransformer::kCycle},
    };
    setCycle(4.0, 8.0);
    for (const auto& c : cases) {
        // The locators are set once before the loop; it is the locate that decides the mode again
        // for each row.
        transport->locateNow(seconds(c.position));
        EXPECT_EQ(installedCycleMode(), c.mode) << c.position;
    }
}

TEST_F(CycleFixture, WhileJoggingALocateLoopsWhateverTheRecorderPreload)
{
    // The preload is checked only where the cycle is installed while jogging.
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    recorder->setPreload(2.0);
    setCycle(4.0, 8.0);
    transport->setState(kTransportJog);
    // With the 2 s preload this reaches 9 s, past the right locator. Installing the cycle here
    // while jogging would give a plain mapping, but the locate does not look at the preload.
    transport->locateNow(seconds(7.0));
    EXPECT_EQ(installedCycleMode(), TCycleTransformer::kCycle);
    transport->setState(kTransportOwnClock);
}

TEST_F(CycleFixture, ChangeCountGrowsWhenEitherLocatorOfACycleMoves)
{
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    setCycle(1.0, 3.0);
    // Read after the cycle is on, so that the two moves below are counted alone: first the left
    // locator, then the right.
    const int32_t start = mapping->getChangeCount();
    transport->setLocators(seconds(1.5), seconds(3.0));
    EXPECT_EQ(mapping->getChangeCount(), start + 1);
    transport->setLocators(seconds(1.5), seconds(3.5));
    EXPECT_EQ(mapping->getChangeCount(), start + 2);
}

TEST_F(CycleFixture, AnIntervalEndingOnTheRightLocatorIsFlaggedAtTheLoopEnd)
{
    setCycle(4.0, 8.0);
    // The end falls on the loop end and gives no empty second slice. The return to the left
    // locator belongs to the next interval, which starts at 8.0.
    const std::vector<TProjectSlice> slices = slicesOf(6.0, 8.0);
    ASSERT_EQ(static_cast<int32_t>(slices.size()), 1);
    expectSlice(slices[0], 6.0, 8.0, 0.0, kEnd);
    EXPECT_EQ(slices[0].loopEnd, 8.0);
}

// Playing from 2 s towards a skip from 4 s to 8 s, an interval that touches the skip point with
// one border gives one slice, on its side of the skip.
TEST_F(CycleFixture, SkipAnIntervalTouchingTheRightLocatorGivesOneSliceAndLaterTimesFoldPastTheSkip)
{
    transport->locate(seconds(2.0));
    tickAt(1.0);
    setCycle(8.0, 4.0);
    ASSERT_EQ(installedCycleMode(), TCycleTransformer::kSkip);
    // The slice ends on the skip point and carries the end flag; the interval that starts there,
    // below, already reads from 8 s. Together they cover the skip without an empty slice.
    std::vector<TProjectSlice> slices = slicesOf(3.9, 4.0);
    ASSERT_EQ(static_cast<int32_t>(slices.size()), 1);
    expectSlice(slices[0], 3.9, 4.0, 0.0, kEnd);
    slices = slicesOf(4.0, 4.1);
    ASSERT_EQ(static_cast<int32_t>(slices.size()), 1);
    expectSlice(slices[0], 8.0, 8.1, -4.0, kStart);
    // Five seconds is one second past the skip point, so it folds to one second past the target: 8
    // + 1 = 9.
    EXPECT_DOUBLE_EQ(TEternalToProjectTransformer::instance()->eternalToProject(5.0, TTimeDomain::secondsDomain()),
                     9.0);
}

TEST_F(CycleFixture, SkipLocatedOnTheRightLocatorSkipsNothing)
{
    transport->locate(seconds(2.0));
    tickAt(1.0);
    setCycle(8.0, 4.0);
    // The position is exactly on the skip point, not past it. That is enough for the skip to be
    // left out.
    transport->locate(seconds(4.0));
    tickAt(1.1);
    ASSERT_EQ(installedCycleMode(), TCycleTransformer::kSkip);
    const std::vector<TProjectSlice> slices = slicesOf(4.0, 4.1);
    ASSERT_EQ(static_cast<int32_t>(slices.size()), 1);
    expectSlice(slices[0], 4.0, 4.1, 0.0, 0);
    TCycleFolding folding;
    // The mode alone does not tell whether a skip will happen: it is still kSkip here, while the
    // folding reports that nothing is skipped.
    ASSERT_TRUE(TEternalToProjectTransformer::instance()->getCycleFolding(folding));
    EXPECT_FALSE(folding.skipping);
    EXPECT_DOUBLE_EQ(TEternalToProjectTransformer::instance()->eternalToProject(5.0, TTimeDomain::secondsDomain()),
                     5.0);
}

TEST_F(CycleFixture, TheFoldingTellsACycleFromASkip)
{
    TCycleFolding folding;
    setCycle(4.0, 8.0);
    ASSERT_TRUE(TEternalToProjectTransformer::instance()->getCycleFolding(folding));
    EXPECT_TRUE(folding.cycling);
    EXPECT_FALSE(folding.skipping);
    // Filled in from the locators as set, in seconds.
    EXPECT_EQ(folding.left, 4.0);
    EXPECT_EQ(folding.right, 8.0);
    // The switch stays on; exchanging the locators is enough to turn the cycle into a skip.
    transport->setLocators(seconds(8.0), seconds(4.0));
    ASSERT_TRUE(TEternalToProjectTransformer::instance()->getCycleFolding(folding));
    EXPECT_FALSE(folding.cycling);
    EXPECT_TRUE(folding.skipping);
}

TEST_F(CycleFixture, PlaybackLoopsAndIsToldOfTheJump)
{
    setCycle(4.0, 8.0);
    runFrom(7.9, 1.0);
    // The clock has moved 0.15 s from 7.9, so the tick crosses 8.0 once.
    tickAt(1.15);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"jump"}));
    EXPECT_NEAR(transport->getPosition().getValue(), 4.05, 1e-9);
    // The engine position runs on past the locator without a jump, and the project position
    // differs from it by one loop.
    EXPECT_NEAR(transport->getEnginePosition().getValue(), 8.05, 1e-9);
}

TEST_F(CycleFixture, CycleRecordingGoesOnAcrossTheLoopButASkipEndsIt)
{
    Recorder recorder;
    // The transport is given the address of a local object, so the recorder has to be removed
    // again before the test ends.
    transport->addRecord(&recorder);
    setCycle(4.0, 8.0);
    runFrom(7.9, 1.0);
    ASSERT_TRUE(transport->startRecording());
    // This tick plays across the loop end. The log still holds one start, so the recorder is not
    // stopped and started again by the jump.
    tickAt(1.15);
    EXPECT_TRUE(transport->isRecording());
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"start"}));

    transport->stop();
    tickAt(1.2);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"start", "stop"}));
    // The cycle switch is still on, so the reversed locators make this a skip from 4 s to 8 s.
    transport->setLocators(seconds(8.0), seconds(4.0));
    runFrom(3.9, 2.0);
    ASSERT_TRUE(transport->startRecording());
    // The tick runs from 3.9 to engine time 4.05, over the skip point. The position moves on to
    // 8.05, but the recording is over.
    tickAt(2.15);
    EXPECT_FALSE(transport->isRecording());
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"start", "stop", "start", "stop"}));
    EXPECT_NEAR(transport->getPosition().getValue(), 8.05, 1e-9);
    transport->removeRecord(&recorder);
}

TEST_F(CycleFixture, PunchInAndOutStartAndStopTheRecorders)
{
    Recorder recorder;
    transport->addRecord(&recorder);
    transport->setPunchInTime(seconds(0.05));
    transport->setPunchOutTime(seconds(0.1));
    transport->setPunchInOn(true);
    transport->setPunchOutOn(true);
    runFrom(0.0, 1.0);
    // The clock started at 1.0 for position 0, so the three ticks stand at 0.04, 0.06 and 0.12:
    // before the punch-in, between the two points, and after the punch-out.
    tickAt(1.04);
    EXPECT_TRUE(recorder.log.empty());
    tickAt(1.06);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"start"}));
    tickAt(1.12);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"start", "stop"}));
    // The punch points stay armed for the next pass.
    runFrom(0.0, 3.0);
    // The second pass starts at clock 3.0 and is at 0.07 here, past the punch-in at 0.05. Nothing
    // was switched on again in between.
    tickAt(3.07);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"start", "stop", "start"}));
    transport->setPunchInOn(false);
    transport->setPunchOutOn(false);
    transport->removeRecord(&recorder);
}

// The record start of a pre-roll record is a one-shot of its own: the punch-in stays armed
// beside it and punches in on every pass after it.
TEST_F(CycleFixture, ARecordStartLeavesThePunchInArmed)
{
    Recorder recorder;
    transport->addRecord(&recorder);
    transport->setPunchInTime(seconds(0.08));
    transport->setPunchInOn(true);
    // The record start at 0.05 lies before the punch-in at 0.08, so a tick between the two tells
    // which of them fired.
    transport->recordAt(seconds(0.05));
    runFrom(0.0, 1.0);
    tickAt(1.06);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"start"}));
    ASSERT_TRUE(transport->stopRecording());
    transport->stop();
    // The position was stopped before 0.08, so the punch-in has not fired in this pass.
    tickAt(1.07);
    runFrom(0.0, 3.0);
    // At 0.06 the second pass is past the record start but not yet at the punch-in; a start logged
    // here could come from the record start alone.
    tickAt(3.06);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"start", "stop"})) << "the record start fires once";
    tickAt(3.09);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"start", "stop", "start"}));
    transport->setPunchInOn(false);
    transport->removeRecord(&recorder);
}

TEST_F(CycleFixture, PunchOutDoesNothingWhileTheCycleIsActive)
{
    Recorder recorder;
    transport->addRecord(&recorder);
    setCycle(0.0, 1.0);
    transport->setPunchOutTime(seconds(0.05));
    transport->setPunchOutOn(true);
    runFrom(0.0, 1.0);
    ASSERT_TRUE(transport->startRecording());
    // Position 0.1 is past the punch-out at 0.05 and well before the right locator at 1 s, so no
    // jump plays a part in the result.
    tickAt(1.1);
    EXPECT_TRUE(transport->isRecording());
    transport->removeRecord(&recorder);
    transport->setPunchOutOn(false);
}

// The tick's readers (the metronome's task) read the punch switches and times and the record
// start while the GUI thread sets them: every reading is one of the values written.
TEST_F(CycleFixture, PunchPointsReadOnAnotherThreadAreValuesWritten)
{
    std::atomic<bool> reading{true};
    std::atomic<int32_t> readings{0};
    std::atomic<int32_t> strange{0};
    // Zero is the value before the first write; the others are the two values the writer
    // alternates between. A torn or mixed reading would be none of them.
    const auto written = [](double t, double first) { return t == 0.0 || t == first || t == first + 1.0; };
    std::thread reader([&] {
        // The second condition makes sure of at least one reading even if the writer has finished
        // before this thread gets to run.
        while (reading.load() || readings.load() == 0) {
            transport->isPunchInOn();
            transport->isPunchOutOn();
            if (!written(transport->getPunchInTime().getSeconds(), 1.5)
                || !written(transport->getPunchOutTime().getSeconds(), 3.5)
                || !written(transport->getRecordStartTime().getSeconds(), 0.5))
                strange++;
            readings++;
        }
    });
    for (int32_t round = 0; round < 200; round++) {
        // The shift alternates between 0 and 1. The last round is 199, so the times end on their
        // larger values, with the punch-in off and the punch-out on.
        const double shift = round % 2;
        transport->setPunchInTime(seconds(1.5 + shift));
        transport->setPunchOutTime(seconds(3.5 + shift));
        transport->setPunchInOn(shift == 0.0);
        transport->setPunchOutOn(shift != 0.0);
        transport->recordAt(seconds(0.5 + shift));
    }
    reading.store(false);
    // The last values and the counters are compared after the reader has ended.
    reader.join();
    EXPECT_GT(readings.load(), 0);
    EXPECT_EQ(strange.load(), 0);
    EXPECT_DOUBLE_EQ(transport->getPunchInTime().getSeconds(), 2.5);
    EXPECT_DOUBLE_EQ(transport->getPunchOutTime().getSeconds(), 4.5);
    EXPECT_DOUBLE_EQ(transport->getRecordStartTime().getSeconds(), 1.5);
    EXPECT_FALSE(transport->isPunchInOn());
    EXPECT_TRUE(transport->isPunchOutOn());
    transport->setPunchOutOn(false);
}

// The GUI thread arms the record start and the punch-in while the tick fires the one-shot
// record starts and drops them: arming waits for the tick, which moves the position a new
// wake-up is placed by and clears the armed pointers (races there are ones the thread sanitizer
// sees), and the punch-out armed before still stops the recording.
TEST_F(CycleFixture, PunchWakeupsArmedWhileTheTickDropsThemLeaveTheOthersArmed)
{
    constexpr int32_t kTicks = 300;
    // With 300 ticks of 10 ms this is 3.5 s, half a second after the last tick of the timer
    // thread, so the punch-out cannot fire during the contest.
    constexpr double kPunchOut = kTicks * 0.01 + 0.5;
    transport->setPunchOutTime(seconds(kPunchOut));
    transport->setPunchOutOn(true);
    runFrom(0.0, 1.0);
    // Each tick comes once the GUI thread has armed at least once more, however the two are
    // scheduled.
    std::atomic<int32_t> ticked{0};
    std::atomic<int32_t> rounds{0};
    std::thread timer([&] {
        for (int32_t i = 1; i <= kTicks; i++) {
            // Tick i waits for round i. Without the wait the timer could run through its ticks
            // before anything was armed beside it.
            while (rounds.load() < i)
                std::this_thread::yield();
            tickAt(1.0 + i * 0.01);
            // Stored after the tick has returned, so the other thread arms by a position the
            // transport has reached.
            ticked.store(i);
        }
    });
    while (ticked.load() < kTicks) {
        const double position = ticked.load() * 0.01;
        // The record start is put at the last finished tick and the punch-in two ticks ahead, so
        // new wake-ups are placed close to where the ticks drop old ones.
        transport->recordAt(seconds(position));
        transport->setPunchInTime(seconds(position + 0.02));
        transport->setPunchInOn(rounds.load() % 2 == 0);
        // Counted after the whole round, so that the tick waiting for it finds both points set.
        rounds++;
    }
    // From here on this thread does the ticking itself, so the timer must have ended.
    timer.join();
    transport->setPunchInOn(false);
    // A last record start at 3.1 s makes sure that a recording is running when the punch-out at
    // 3.5 s is reached.
    transport->recordAt(seconds(kTicks * 0.01 + 0.1));
    for (int32_t i = kTicks + 1; i * 0.01 < kTicks * 0.01 + 0.3; i++)
        tickAt(1.0 + i * 0.01);
    ASSERT_TRUE(transport->isRecording());
    // Goes on where the loop above ended, at 3.3 s, and runs to just before 3.6 s, past the
    // punch-out that was armed before the contest.
    for (int32_t i = kTicks + 30; i * 0.01 < kPunchOut + 0.1; i++)
        tickAt(1.0 + i * 0.01);
    EXPECT_FALSE(transport->isRecording());
    transport->setPunchOutOn(false);
}

TEST_F(CycleFixture, RecordAtIsOneShotAndGoesAtTheNextStop)
{
    Recorder recorder;
    transport->addRecord(&recorder);
    transport->recordAt(seconds(0.5));
    EXPECT_EQ(transport->getRecordStartTime().getValue(), 0.5);
    // The record start does not borrow the punch-in: its time can be read, while the punch switch
    // stays off.
    EXPECT_FALSE(transport->isPunchInOn());
    runFrom(0.0, 1.0);
    // Stopped at about 0.1 s, well before the record start at 0.5 s, so the one-shot goes without
    // having fired.
    transport->stop();
    tickAt(1.1);
    transport->locate(seconds(0.0));
    transport->start();
    tickAt(2.0);
    // The two ticks are a second apart, which is enough to pass 0.5 if the record start were still
    // armed.
    tickAt(3.0);
    EXPECT_TRUE(recorder.log.empty());
    // Switching the punch on after the one-shot went arms a fresh wake-up.
    transport->setPunchInTime(seconds(0.1));
    transport->setPunchInOn(true);
    transport->locate(seconds(0.0));
    transport->start();
    tickAt(3.0);
    tickAt(3.35);
    EXPECT_EQ(recorder.log.front(), "start");
    transport->setPunchInOn(false);
    transport->removeRecord(&recorder);
}

TEST_F(CycleFixture, RecordingRulesOfTheStatesAndTheRecordLock)
{
    Recorder recorder;
    transport->addRecord(&recorder);
    transport->setState(kTransportJog);
    // Recording cannot be started while jogging, and the recorders are not told of the attempt.
    EXPECT_FALSE(transport->startRecording());
    transport->setState(kTransportOwnClock);
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_FALSE(transport->stopRecording());

    IPtr<FMessage> pre = IPtr<FMessage>::adopt(new FMessage("PreRecording"));
    // The message is not reported as handled, but afterwards there is a recording to stop. The
    // recorder hears a stop without a start before it.
    EXPECT_EQ(transport->notify(pre.get()), 0);
    EXPECT_TRUE(transport->stopRecording());
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"stop"}));

    ASSERT_TRUE(transport->startRecording());
    transport->setCycleOn(true);
    // The cycle cannot be switched on while recording; the call leaves it off.
    EXPECT_FALSE(transport->isCycleOn());
    transport->setRecordLock(true);
    EXPECT_FALSE(transport->stopRecording());
    // The lock refuses the queued stop as well, at the call and not later in the tick.
    EXPECT_FALSE(transport->queueStopRecording());
    EXPECT_TRUE(transport->isRecording());
    transport->setRecordLock(false);
    // The queued calls report that they were accepted; the recording itself changes in the next
    // tick.
    ASSERT_TRUE(transport->queueStopRecording());
    tickAt(1.0);
    EXPECT_FALSE(transport->isRecording());
    ASSERT_TRUE(transport->queueStartRecording());
    tickAt(1.01);
    EXPECT_TRUE(transport->isRecording());
    // A locate stops recording first.
    transport->locate(seconds(3.0));
    tickAt(1.02);
    EXPECT_FALSE(transport->isRecording());
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"stop", "start", "stop", "start", "stop"}));
    transport->removeRecord(&recorder);
}

// Leaves the transport's recorders when it is told that recording starts or stops.
class LeavingRecorder : public Recorder
{
public:
    explicit LeavingRecorder(TGTransport& transport) : transport_(transport) {}
    void startRecord() override
    {
        // The call is logged before the recorder leaves, so the log shows that it was told.
        Recorder::startRecord();
        // This changes the transport's list of recorders in the middle of the transport's walk
        // through it.
        transport_.removeRecord(this);
    }
    void stopRecord() override
    {
        Recorder::stopRecord();
        transport_.removeRecord(this);
    }

private:
    TGTransport& transport_;
};

TEST_F(CycleFixture, ARecorderLeavingWhileItIsToldLetsEachOtherOneBeToldOnce)
{
    Recorder first;
    Recorder second;
    for (bool starting : {true, false}) {
        if (!starting) {
            // For the stop pass the recording is started before the recorders are added, so that
            // their logs hold the stop alone.
            ASSERT_TRUE(transport->startRecording());
        }
        LeavingRecorder leaving(*transport);
        // The leaving recorder is added first: when it goes, the others move up, and a plain walk
        // by index would pass over the next one.
        transport->addRecord(&leaving);
        transport->addRecord(&first);
        transport->addRecord(&second);
        first.log.clear();
        second.log.clear();
        const std::vector<std::string> told{starting ? "start" : "stop"};
        EXPECT_TRUE(starting ? transport->startRecording() : transport->stopRecording());
        EXPECT_EQ(leaving.log, told);
        EXPECT_EQ(first.log, told);
        EXPECT_EQ(second.log, told);
        // The one that left is told no more.
        EXPECT_FALSE(transport->removeRecord(&leaving));
        transport->removeRecord(&second);
        transport->removeRecord(&first);
        // Ends the recording of the start pass after the recorders are gone, so that this stop is
        // not logged.
        if (starting)
            transport->stopRecording();
    }
}

} // namespace
} // namespace vorn
