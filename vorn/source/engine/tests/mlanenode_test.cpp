// Tests of lanes: the lane filter and the lane a recording starts on, also over the short tail
// of an event.
#include "engine/mlanenode.h"

#include "engine/maccessor.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mpartevent.h"
#include "engine/mroot.h"
#include "engine/tests/testroots.h"
#include "midi/mmidievents.h"
#include "tempobeat/tsimplesignaturetrack.h"
#include "tempobeat/tsingletempotrack.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace vorn {
namespace {

// Gives each test an empty MIDI track and one handler. The handler is used again for several
// recordings in a row, so prepare() has to start afresh each time.
struct LaneTest : ::testing::Test
{
    // The track's list takes the part over; the returned pointer is for changing it while the
    // track lives.
    MMidiPartEvent* addPart(double start, double length, int32_t lane)
    {
        auto* part = new MMidiPartEvent(start, length);
        part->setVertical(lane);
        track->getListNode()->addEvent(part);
        return part;
    }
    // With inRange false the recording has no end, and from and to do not matter. The outer
    // context has no root, hence no signature, so the rule for short tails does not come into
    // play.
    int32_t firstLane(double recordStart, bool inRange = false, double from = 0.0, double to = 0.0)
    {
        MContext top;
        MContext ctx(top, track.get());
        handler->prepare(ctx, recordStart, inRange, from, to);
        return handler->getFirstLane();
    }

    IPtr<MMidiTrackEvent> track = IPtr<MMidiTrackEvent>::adopt(new MMidiTrackEvent(ConstString("MIDI")));
    IPtr<MLaneRecordHandler> handler = IPtr<MLaneRecordHandler>::adopt(new MLaneRecordHandler);
};

// nextLane() moves only the current lane. The first lane stays at 0 however many takes follow.
TEST_F(LaneTest, AnEmptyTrackRecordsOnLaneZeroAndTakesGoUp)
{
    EXPECT_EQ(firstLane(0.0), 0);
    EXPECT_EQ(handler->nextLane(), 1);
    EXPECT_EQ(handler->nextLane(), 2);
    EXPECT_EQ(handler->nextLane(), 3);
    EXPECT_EQ(handler->getFirstLane(), 0);
}

TEST_F(LaneTest, ARecordingGoesAboveTheEventsItOverlaps)
{
    addPart(0.0, 10.0, 0);
    addPart(4.0, 10.0, 2);
    addPart(30.0, 5.0, 5);
    // The range from 5 to 20 meets the parts on lanes 0 and 2 but not the one at 30, so the
    // recording goes to 2 + 1 = 3.
    EXPECT_EQ(firstLane(5.0, true, 5.0, 20.0), 3);
    EXPECT_EQ(handler->getCurrentLane(), 3);
    // From the record start on, with an open end, the part on lane 5 counts too.
    EXPECT_EQ(firstLane(5.0), 6);
}

TEST_F(LaneTest, AboveTheTopLaneAPartMayHoldTakesStayOnIt)
{
    constexpr int32_t kTop = MPartEvent::kMaxVertical;
    addPart(0.0, 10.0, kTop - 1);
    EXPECT_EQ(firstLane(5.0), kTop);
    EXPECT_EQ(handler->nextLane(), kTop);
    addPart(0.0, 10.0, kTop);
    EXPECT_EQ(firstLane(5.0), kTop);
    EXPECT_EQ(handler->nextLane(), kTop);
    EXPECT_EQ(handler->nextLane(), kTop);
    // A part given a place beyond it is held on it.
    addPart(0.0, 10.0, std::numeric_limits<int32_t>::max());
    // One lane above the highest in use would overflow an int32_t here, so the limit has to apply
    // before the addition or in place of it.
    EXPECT_EQ(firstLane(5.0), kTop);
    EXPECT_EQ(handler->nextLane(), kTop);
}

// The first part ends at 5.0, just where the range begins, so it does not overlap. The second
// covers 6 to 11 on lane 4: it is skipped while recording and gives 4 + 1 = 5 afterwards.
TEST_F(LaneTest, TouchingAndRecordingEventsDoNotCount)
{
    addPart(0.0, 5.0, 0);
    MMidiPartEvent* taking = addPart(6.0, 5.0, 4);
    taking->setRecording(true);
    EXPECT_EQ(firstLane(5.0, true, 5.0, 12.0), 0);
    taking->setRecording(false);
    EXPECT_EQ(firstLane(5.0, true, 5.0, 12.0), 5);
}

// Two conditions must hold: at most two bars are left of the event, and the recording starts no
// earlier than its middle. In 4/4 two bars are 4 s, so with an end at 20 a start at 16 stays on
// lane 0 and one at 15 goes to lane 1. A 4 s event cut at 1.999 has a short tail but fails the
// second condition.
TEST_F(LaneTest, ARecordingMayStartOnTheLaneOfAnEventWhoseLastTwoBarsItCutsInto)
{
    struct Case
    {
        const char* name;
        std::optional<int32_t> numerator; // none: the project has no signature
        double eventEnd;
        double recordStart;
        int32_t lane;
    };
    // At 120 beats per minute a 4/4 bar lasts 2 s, a 3/4 bar 1.5 s.
    const Case cases[] = {
        {"three seconds of tail", 4, 20.0, 17.0, 0},
        {"exactly two bars of tail", 4, 20.0, 16.0, 0},
        {"five seconds of tail", 4, 20.0, 15.0, 1},
        {"first half", 4, 20.0, 5.0, 1},
        {"at the middle", 4, 4.0, 2.0, 0},
        {"just before the middle", 4, 4.0, 1.999, 1},
        {"two 3/4 bars of tail", 3, 20.0, 17.0, 0},
        {"more than two 3/4 bars", 3, 20.0, 16.5, 1},
        {"no signature", std::nullopt, 20.0, 17.0, 1},
    };
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    // The temporary pointer lets go at the end of the statement, so the root must hold a reference
    // of its own.
    root->setTempoTrack(IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(120.0f)).get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->setSignatureTrack(c.numerator ? IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(*c.numerator, 4)).get()
                                            : nullptr);
        // A new track for each case, so that parts of earlier cases do not count.
        IPtr<MMidiTrackEvent> lanes = IPtr<MMidiTrackEvent>::adopt(new MMidiTrackEvent(ConstString("MIDI")));
        auto* part = new MMidiPartEvent(0.0, c.eventEnd);
        lanes->getListNode()->addEvent(part);
        // Unlike in firstLane(), the context starts from a root, which supplies the tempo and
        // signature that give the length of a bar.
        MContext top(root.get());
        MContext ctx(top, lanes.get());
        handler->prepare(ctx, c.recordStart, false, 0.0, 0.0);
        EXPECT_EQ(handler->getFirstLane(), c.lane);
    }
}

TEST_F(LaneTest, TheVerticalFilterPassesOneLane)
{
    addPart(0.0, 1.0, 0);
    addPart(1.0, 1.0, 1);
    addPart(2.0, 1.0, 1);
    // The filter lives on the stack and is only lent to the accessor, which is released before it
    // goes.
    MVerticalFilter laneOne(1);
    MAccessor* accessor = track->getListNode()->newAccessor(MAccessor::kRead);
    accessor->setFilter(&laneOne);
    EXPECT_EQ(accessor->count(), 2);
    accessor->release();
    EXPECT_EQ(MLaneRecordHandler::getLaneOwner(track.get()), track.get());
    EXPECT_EQ(MLaneRecordHandler::getLaneOwner(nullptr), nullptr);
}

} // namespace
} // namespace vorn
