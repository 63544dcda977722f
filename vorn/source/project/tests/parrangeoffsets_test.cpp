// Tests of the project's offset changes: the offset commands' swaps, and changeProjectOffsets
// answered as a user answers its questions, with undo and redo of "Modify project offset".
#include "project/poffsetcommands.h"

#include "automation/mautomationnode.h"
#include "automation/mparamevent.h"
#include "engine/mroot.h"
#include "project/tests/projectsetuptesting.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

namespace key = dialogtest::key;

// Fixture for tests that share one order of work: content goes in first, the new offsets are
// written to the setup, the answers are queued, and only then does changeProjectOffsets run with
// the deltas. The answers must be queued before the call, because the questions come up within it.
// expectScriptDone then checks how many were asked, and undo and redo run through the root's
// action processor.
struct Offsets : test::ProjectSetupTest
{
    // The setup holds the new start and display offset, the transport the former ones.
    void setNewTimecode(double start, double offset)
    {
        // Writing only the setup leaves the transport behind on purpose. The former values survive
        // there, and an undo brings both sides back to them, not to what the test wrote here.
        project->getSetup()->getStart().setValue(start);
        project->getSetup()->getDisplayOffset().setValue(offset);
    }
    MTempoEvent* addTempoPoint(double ticks)
    {
        auto* point = new MTempoEvent(ticks, 90.0f);
        // The list holds the point from here on. A test that takes it out again with removeEvent
        // has to release it itself.
        root->getTempoTrackEvent()->getListNode()->addEvent(point);
        // The point goes in without a command, so the cached seconds still describe the tempo map
        // before it. Conversions between ticks and seconds would go by that former map if the
        // cache stayed valid.
        root->getTempoTrackEvent()->getTempoNode()->setSecondsCacheValid(false);
        return point;
    }
    bool undo() { return root->getActionProcessor()->undo(); }
    bool redo() { return root->getActionProcessor()->redo(); }

    // A lane of automation of the track, which holds it, with one point at the ticks.
    struct AutomationPoint
    {
        MAutomationTrackEvent* lane;
        MParamEvent* point;
    };
    AutomationPoint addAutomationPoint(double ticks)
    {
        IPtr<MAutomationNode> lanes = IPtr<MAutomationNode>::adopt(new MAutomationNode(root, MTrackConnection()));
        // The local pointer gives up its reference on return, so the lanes live on through the
        // track until a test calls setAutomationNode(nullptr).
        track->setAutomationNode(lanes.get());
        auto* lane = new MAutomationTrackEvent(IPtr<MTrack>::adopt(new MTrack).get(), 7);
        lanes->addEvent(lane);
        const MContext context = laneContext(lane);
        // Automation points are stored as time local to their lane, not as ticks. The ticks are
        // therefore turned into absolute seconds first and then into the lane's own time;
        // pointTicks goes the same way back.
        auto* point = new MParamEvent(context.absoluteToLocal(context.ticksToSeconds(ticks)), 0.5f, false);
        lane->getListNode()->addEvent(point);
        return {lane, point};
    }
    // The contexts nest as the objects do, root, track, lane. Writing and reading a point must use
    // the same chain, or the two conversions would not cancel out.
    MContext laneContext(MAutomationTrackEvent* lane) const { return MContext(MContext(MContext(root), track), lane); }
    double pointTicks(const AutomationPoint& automation) const
    {
        // The way back goes through the tempo map as it stands at the call. A test thus compares
        // musical positions, even when a tempo point has moved since the automation point was
        // added.
        const MContext context = laneContext(automation.lane);
        return context.secondsToTicks(context.getAbsoluteStart(automation.point));
    }
};

// The command holds one pair of values and exchanges it with the current pair. After doAction it
// carries the former 10 s and 4 s, which is why undoAction can put them back without a second
// store. The timecode start follows as start minus display offset: 3600 - 1 = 3599.
TEST_F(Offsets, TheDisplayOffsetCommandSwapsWithTheTransportOfTheActiveProjectAndTheSetup)
{
    device->setProjectStart(seconds(10.0));
    device->setDisplayOffset(seconds(4.0));
    IPtr<MDisplayOffsetCommand> command =
        IPtr<MDisplayOffsetCommand>::adopt(new MDisplayOffsetCommand(project.get(), seconds(3600.0), seconds(1.0)));
    ASSERT_TRUE(command->doAction());
    EXPECT_EQ(device->getProjectStart().getSeconds(), 3600.0);
    EXPECT_EQ(device->getDisplayOffset().getSeconds(), 1.0);
    EXPECT_EQ(device->getTimecodeStart().getSeconds(), 3599.0);
    EXPECT_EQ(project->getSetup()->getStart().getSeconds(), 3600.0);
    EXPECT_EQ(project->getSetup()->getDisplayOffset().getSeconds(), 1.0);
    EXPECT_EQ(command->getStart().getSeconds(), 10.0);
    EXPECT_EQ(command->getDisplayOffset().getSeconds(), 4.0);
    ASSERT_TRUE(command->undoAction());
    EXPECT_EQ(device->getProjectStart().getSeconds(), 10.0);
    EXPECT_EQ(device->getDisplayOffset().getSeconds(), 4.0);
    EXPECT_EQ(project->getSetup()->getStart().getSeconds(), 10.0);

    // Another project's command leaves the transport alone.
    IPtr<PArrangement> other = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    // The former start of a project that is not active comes from its own setup. The command must
    // therefore end up holding 7, and not the 10 that the transport still has at this point.
    other->getSetup()->getStart().setValue(7.0);
    IPtr<MDisplayOffsetCommand> inactive =
        IPtr<MDisplayOffsetCommand>::adopt(new MDisplayOffsetCommand(other.get(), seconds(20.0), seconds(2.0)));
    ASSERT_TRUE(inactive->doAction());
    EXPECT_EQ(other->getSetup()->getStart().getSeconds(), 20.0);
    EXPECT_EQ(inactive->getStart().getSeconds(), 7.0);
    EXPECT_EQ(device->getProjectStart().getSeconds(), 10.0);
    EXPECT_FALSE(IPtr<MDisplayOffsetCommand>::adopt(new MDisplayOffsetCommand)->doAction()) << "no document";
}

// Doing and redoing are the same exchange, so the order of calls decides what the command holds.
// With -1 in the transport and 3 in the command, doAction leaves 3 in the transport and -1 in the
// command, and the redoAction further down exchanges them back.
TEST_F(Offsets, TheBarOffsetCommandSwapsAndCopiesAsItself)
{
    device->setBarOffset(-1);
    IPtr<MBarOffsetCommand> command = IPtr<MBarOffsetCommand>::adopt(new MBarOffsetCommand(project.get(), 3));
    ASSERT_TRUE(command->doAction());
    EXPECT_EQ(device->getBarOffset(), 3);
    EXPECT_EQ(project->getSetup()->getBarOffset(), 3);
    EXPECT_EQ(command->getBarOffset(), -1);
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(command->clone());
    // The assertion ends the test if the copy is null or of another type, since the static_cast
    // after it relies on both. The copy carries the value held at the time of cloning, here the
    // exchanged -1.
    ASSERT_TRUE(copy && copy->isTypeOf("MBarOffsetCommand") && copy->isTypeOf("MCommand"));
    EXPECT_EQ(static_cast<MBarOffsetCommand*>(copy.get())->getBarOffset(), -1);
    ASSERT_TRUE(command->redoAction());
    EXPECT_EQ(device->getBarOffset(), -1);
    EXPECT_EQ(project->getSetup()->getBarOffset(), -1);
}

// With no note and no master track content there is nothing to shift, so no answer is queued and
// the script count must stay at 0. The two calls cover a display change together with a bar
// change, and a bar change alone.
TEST_F(Offsets, AProjectWithoutContentChangesItsOffsetsWithoutAQuestionOrAnUndoStep)
{
    setNewTimecode(3600.0, 0.0);
    project->changeProjectOffsets(-3600.0, 2, false);
    project->changeProjectOffsets(0.0, 2, false);
    expectScriptDone(0);
    EXPECT_TRUE(recordedNothing());
}

TEST_F(Offsets, KeepingTimecodePositionsShiftsTheContentAndSetsTheOffsetsAsOneUndoStep)
{
    // 1920 ticks are 2 s at 120 bpm, so the shift by -2 s takes the note exactly to the beginning
    // of the project and not below it.
    MMidiNote* note = addNote(1920.0);
    const double before = absoluteStart(note);
    // The content moves by the delta passed to changeProjectOffsets, not by the difference between
    // the former and the new start. Here the start goes from 0 to 3602 while the note moves by
    // only 2 s.
    setNewTimecode(3602.0, 0.0);
    answer('Y');
    project->changeProjectOffsets(-2.0, 0, false);
    expectScriptDone(1);
    EXPECT_NEAR(absoluteStart(note), before - 2.0, 1e-9);
    EXPECT_EQ(undoTitle(), "Modify project offset");
    EXPECT_EQ(device->getProjectStart().getSeconds(), 3602.0);
    EXPECT_EQ(device->getTimecodeStart().getSeconds(), 3602.0);

    // One undo has to bring back both the note and the offsets, which shows that they were
    // recorded as a single step. The setup returns to 0, the transport's former start, and not to
    // the 3602 written before the call.
    ASSERT_TRUE(undo());
    EXPECT_NEAR(absoluteStart(note), before, 1e-9);
    EXPECT_EQ(device->getProjectStart().getSeconds(), 0.0);
    EXPECT_EQ(project->getSetup()->getStart().getSeconds(), 0.0);
    ASSERT_TRUE(redo());
    EXPECT_NEAR(absoluteStart(note), before - 2.0, 1e-9);
    EXPECT_EQ(device->getProjectStart().getSeconds(), 3602.0);
    EXPECT_EQ(project->getSetup()->getStart().getSeconds(), 3602.0);
}

TEST_F(Offsets, RefusingAQuestionMovesNothingAndRecordsNothing)
{
    struct Case
    {
        double displayDelta;
        int32_t barDelta;
        bool withMaster;
        // The answers in the order of the questions. Their number is also the number of questions
        // expected, so a question too many or too few fails the case.
        std::vector<uint8_t> keys;
    };
    const Case cases[] = {
        {1.0, 0, false, {'N'}},          // not at the timecode positions
        {1.0, 0, true, {'Y', 'N'}},      // the master track cannot follow: do not go on
        {1.0, 1, false, {'N'}},          // neither timecode nor bar positions
        {0.0, 1, false, {'N'}},          // not at the bar positions
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.displayDelta << " " << c.barDelta << " " << c.withMaster);
        // The count of questions runs on from case to case unless it is reset, and
        // expectScriptDone checks it for one case alone.
        asked = 0;
        // Notes and the tempo point of earlier cases stay in the project. The cases after the
        // second thus run with master track content present, yet refusing their first question
        // must already end the change.
        MMidiNote* note = addNote(3840.0);
        MTempoEvent* point = c.withMaster ? addTempoPoint(7680.0) : nullptr;
        const double before = absoluteStart(note);
        for (uint8_t pressed : c.keys)
            answer(pressed);
        project->changeProjectOffsets(c.displayDelta, c.barDelta, false);
        expectScriptDone(int32_t(c.keys.size()));
        // Exact equality is meant here, while tests that shift content allow a small tolerance. A
        // refused change must not even move the note away and back, which could leave a rounding
        // error.
        EXPECT_EQ(absoluteStart(note), before);
        if (point) {
            EXPECT_EQ(point->getStart(), 7680.0);
        }
        EXPECT_TRUE(recordedNothing());
    }
}

// The quiet flag drops the question about timecode positions and shifts the content by the delta
// at once. Only master track content still leads to a question. The two calls add up: 1.5 + 1.5 =
// 3 s for the note, while the tempo point keeps its 7680 ticks.
TEST_F(Offsets, QuietDisplayOffsetChangesAskOnlyAboutTheMasterTrackWhichStaysInPlace)
{
    MMidiNote* note = addNote(960.0);
    const double before = absoluteStart(note);
    project->changeProjectOffsets(1.5, 0, true);
    expectScriptDone(0);
    EXPECT_NEAR(absoluteStart(note), before + 1.5, 1e-9) << "no master content: nothing asked";

    MTempoEvent* point = addTempoPoint(7680.0);
    answer('C');
    project->changeProjectOffsets(1.5, 0, true);
    expectScriptDone(1);
    EXPECT_NEAR(absoluteStart(note), before + 3.0, 1e-9);
    EXPECT_EQ(point->getStart(), 7680.0);
}

TEST_F(Offsets, KeepingBarPositionsShiftsEveryTrackByWholeBars)
{
    MMidiNote* note = addNote(960.0);
    MTempoEvent* point = addTempoPoint(3840.0);
    auto* signature = new MTimeSignatureEvent(2, 3, 4);
    root->getSignatureTrackEvent()->getListNode()->addEvent(signature);
    // The new bar offset and the bar delta are independent inputs. The transport takes the 2 from
    // the setup as it is, while the content moves by the 1 bar passed to the call.
    project->getSetup()->setBarOffset(2);
    // This answer picks the bar positions out of the two deltas on offer, so the 5 s of the
    // display delta must not show up in any position below.
    answer('B');
    project->changeProjectOffsets(5.0, 1, false);
    expectScriptDone(1);
    // One bar is 1920 ticks here. The note goes from 960 to 2880 and the tempo point from 3840 to
    // 5760, while the time signature is placed by its bar number and goes from 2 to 3.
    EXPECT_NEAR(ticksOf(note), 960.0 + 1920.0, 1e-6);
    EXPECT_EQ(point->getStart(), 3840.0 + 1920.0);
    EXPECT_EQ(signature->getBar(), 3);
    EXPECT_EQ(device->getBarOffset(), 2);
    EXPECT_EQ(undoTitle(), "Modify project offset");

    ASSERT_TRUE(undo());
    EXPECT_NEAR(ticksOf(note), 960.0, 1e-6);
    EXPECT_EQ(point->getStart(), 3840.0);
    EXPECT_EQ(signature->getBar(), 2);
    EXPECT_EQ(device->getBarOffset(), 0);
    EXPECT_EQ(project->getSetup()->getBarOffset(), 0);
}

TEST_F(Offsets, ABarShiftOfTheMasterTrackIntoTheNegativeIsRefusedAsAWhole)
{
    MMidiNote* note = addNote(3840.0);
    // One bar back would put this point at 960 - 1920 = -960 ticks. The note at 3840 would have
    // had room to move, but it must stay too, so that content and tempo map do not drift apart.
    MTempoEvent* point = addTempoPoint(960.0);
    const double before = absoluteStart(note);
    answer('Y');
    // The second answer is for the dialog that follows the accepted question; without it the count
    // of 2 below could not be reached.
    answer(key::kReturn);
    project->changeProjectOffsets(0.0, -1, false);
    expectScriptDone(2);
    EXPECT_EQ(absoluteStart(note), before);
    EXPECT_EQ(point->getStart(), 960.0);
    EXPECT_TRUE(recordedNothing());
}

// A tempo point alone is content enough for the question to be asked and for an undo step to be
// recorded, unlike in a project without any content. The point moves from 3840 back to 1920 ticks.
TEST_F(Offsets, ABarShiftOfAProjectWithOnlyMasterContentShiftsItAndSetsTheBarOffset)
{
    MTempoEvent* point = addTempoPoint(3840.0);
    project->getSetup()->setBarOffset(-2);
    answer('Y');
    project->changeProjectOffsets(0.0, -1, false);
    expectScriptDone(1);
    EXPECT_EQ(point->getStart(), 1920.0);
    EXPECT_EQ(device->getBarOffset(), -2);
    EXPECT_EQ(undoTitle(), "Modify project offset");
}


TEST_F(Offsets, AutomationKeepsItsPlaceWithTheContentItAutomates)
{
    struct Case
    {
        double displayDelta;
        int32_t barDelta;
        double shiftTicks; // of the note and the point: 2 s or one bar at 120 bpm
    };
    const Case cases[] = {{-2.0, 0, -1920.0}, {0.0, 1, 1920.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.displayDelta << " " << c.barDelta);
        asked = 0;
        MMidiNote* note = addNote(3840.0);
        const AutomationPoint point = addAutomationPoint(5760.0);
        // The signs are opposite because the content makes up for the offset: with the start
        // raised by 2 s, the content has to move 2 s earlier to keep its timecode. The bar offset
        // on the next line works alike.
        setNewTimecode(-c.displayDelta, 0.0);
        project->getSetup()->setBarOffset(-c.barDelta);
        answer('Y');
        project->changeProjectOffsets(c.displayDelta, c.barDelta, false);
        expectScriptDone(1);
        EXPECT_NEAR(ticksOf(note), 3840.0 + c.shiftTicks, 1e-6);
        // The automation point must move by as many ticks as the note. In the first case it goes
        // from 5760 to 3840, in the second to 7680.
        EXPECT_NEAR(pointTicks(point), 5760.0 + c.shiftTicks, 1e-6);

        ASSERT_TRUE(undo());
        EXPECT_NEAR(ticksOf(note), 3840.0, 1e-6);
        EXPECT_NEAR(pointTicks(point), 5760.0, 1e-6);
        // The next case adds its own note and lane, so these have to go first. removeEvent takes
        // the note out of the list, and release then drops the reference that is left.
        track->getListNode()->removeEvent(note);
        note->release();
        track->setAutomationNode(nullptr);
    }
}

// The content of a track whose lock holds it in place stays, and so does the track's automation,
// whose lanes are not locked themselves.
TEST_F(Offsets, TheAutomationOfALockedTrackStaysWithItsContent)
{
    MMidiNote* note = addNote(3840.0);
    const AutomationPoint point = addAutomationPoint(5760.0);
    // This is the premise of the test: the lane carries no lock of its own, so it can only stay in
    // place on account of its track's lock.
    ASSERT_FALSE(point.lane->isLocked());
    track->setTrackFlags(track->getTrackFlags() | MTrackEvent::kPermanentLock);
    setNewTimecode(2.0, 0.0);
    answer('Y');
    project->changeProjectOffsets(-2.0, 0, false);
    // The question is asked even though the only note lies on a locked track, so one answer is
    // used up although no content moves.
    expectScriptDone(1);
    EXPECT_NEAR(ticksOf(note), 3840.0, 1e-6);
    EXPECT_NEAR(pointTicks(point), 5760.0, 1e-6);
    // The flag is made unsigned before it is inverted, so that the mask clears this one bit and
    // keeps the track's other flags.
    track->setTrackFlags(track->getTrackFlags() & ~uint32_t(MTrackEvent::kPermanentLock));
    track->setAutomationNode(nullptr);
}

// Content in seconds keeps its bar through the tempo map as it stands after the shift: the
// tempo points of a locked tempo track stay, and so does the map the content is placed by.
TEST_F(Offsets, ABarShiftPlacesContentInSecondsByTheTempoMapItLeaves)
{
    MTempoTrackEvent* tempo = root->getTempoTrackEvent();
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        asked = 0;
        MTempoEvent* point = addTempoPoint(3840.0);
        if (locked)
            tempo->setTrackFlags(tempo->getTrackFlags() | MTrackEvent::kPermanentLock);
        MMidiNote* note = addNote(5760.0);
        const AutomationPoint value = addAutomationPoint(5760.0);
        project->getSetup()->setBarOffset(-1);
        answer('Y');
        project->changeProjectOffsets(0.0, 1, false);
        expectScriptDone(1);
        // The tempo change lies at 3840 ticks in the locked round and at 5760 in the other. The
        // note and the automation point must still reach 7680 in both, so one fixed shift in
        // seconds could not serve both rounds.
        EXPECT_EQ(point->getStart(), locked ? 3840.0 : 5760.0);
        EXPECT_NEAR(ticksOf(note), 7680.0, 1e-6);
        EXPECT_NEAR(pointTicks(value), 7680.0, 1e-6);

        // The undo runs while the tempo track may still be locked and has to come before the
        // cleanup, since it puts back the positions of objects that are taken out next.
        ASSERT_TRUE(undo());
        tempo->setTrackFlags(tempo->getTrackFlags() & ~uint32_t(MTrackEvent::kPermanentLock));
        track->setAutomationNode(nullptr);
        track->getListNode()->removeEvent(note);
        note->release();
        tempo->getListNode()->removeEvent(point);
        point->release();
        // The point was taken out without a command, so the cache would carry its tempo into the
        // next round.
        tempo->getTempoNode()->setSecondsCacheValid(false);
    }
}

} // namespace
} // namespace vorn
