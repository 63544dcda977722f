// Tests of shuffle mode: the shuffle commands through the history, and the edits of the command
// preparer that close and open gaps.
#include "engine/mshufflecommands.h"

#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testcontexts.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::SmallProject;
using test::startsOf;
using test::storedProject;

// Events of 2 s back to back at 0, 2 and 4 s, with the track's context.
struct ShuffleTest : ::testing::Test
{
    void SetUp() override
    {
        for (double start : {0.0, 2.0, 4.0})
            project.trackNode()->addEvent(test::makeLeaf(start, 2.0));
    }
    GActionProcessor* history() const { return project.root->getActionProcessor(); }

    SmallProject project;
    // Members are initialised in the order they are declared, and each context is built from the
    // one above it. Keep project first, then top, rootContext and track.
    MContext top;
    MContext rootContext{top, project.root.get()};
    MContext track{rootContext, project.track};
};

TEST_F(ShuffleTest, LaterEventsMoveAndTheSameMovesAreReplayed)
{
    // Fetched before the short event is added at the same start, so index 1 can only mean the
    // event of 2 s.
    MEvent* anchor = project.eventAt(1);
    project.trackNode()->addEvent(test::makeLeaf(2.0, 0.5));
    const std::string before = storedProject(project.root.get());
    // With false the anchor itself stays at 2 s. The short event that shares its start still
    // counts as later and goes to 1 s, and the last goes from 4 to 3 s, which makes two commands.
    auto* shuffle = new MShuffleMoveCommand(project.trackNode(), anchor, -1.0, false);
    ASSERT_TRUE(shuffle->executeAsAction(u"Shuffle", project.root.get()));
    EXPECT_EQ(shuffle->countCommands(), 2);
    // Gives up the test's own reference. The count is read before this because the pointer is not
    // used again; undo and redo go through the history.
    shuffle->release();
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 1.0, 2.0, 3.0}));
    const std::string after = storedProject(project.root.get());
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    ASSERT_TRUE(history()->redo());
    EXPECT_EQ(storedProject(project.root.get()), after);
}

// The first do settles which events move, and a redo repeats those moves without searching the
// track again. A new search would also take the event at 9 s to 10 s.
TEST_F(ShuffleTest, EventsAddedAfterTheFirstDoAreNotMovedByARedo)
{
    IPtr<MShuffleMoveCommand> shuffle =
        IPtr<MShuffleMoveCommand>::adopt(new MShuffleMoveCommand(project.trackNode(), project.eventAt(0), 1.0, true));
    ASSERT_TRUE(shuffle->execute());
    ASSERT_TRUE(shuffle->unexecute());
    project.trackNode()->addEvent(test::makeLeaf(9.0));
    ASSERT_TRUE(shuffle->redoAction());
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{1.0, 3.0, 5.0, 9.0}));
}

// What counts is where an event starts. The first one spans the position 1 s but starts before it
// and stays, the second goes from 2 to 5 s, and the excluded one keeps its 4 s although it lies in
// the range.
TEST_F(ShuffleTest, ARangeShuffleMovesFromAPositionButTheExcluded)
{
    MEvent* excluded = project.eventAt(2);
    IPtr<MShuffleMoveVCommand> shuffle =
        IPtr<MShuffleMoveVCommand>::adopt(new MShuffleMoveVCommand(project.trackNode(), 1.0, 3.0, excluded));
    ASSERT_TRUE(shuffle->execute());
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 4.0, 5.0}));
    EXPECT_EQ(excluded->getStart(), 4.0);
}

TEST_F(ShuffleTest, WithoutANodeTheFirstDoFailsAndAddsNothing)
{
    IPtr<MShuffleMoveCommand> shuffle =
        IPtr<MShuffleMoveCommand>::adopt(new MShuffleMoveCommand(nullptr, project.eventAt(0), 1.0, true));
    EXPECT_FALSE(shuffle->execute());
    EXPECT_EQ(shuffle->countCommands(), 0);
    IPtr<MShuffleMoveVCommand> range = IPtr<MShuffleMoveVCommand>::adopt(new MShuffleMoveVCommand(nullptr, 0.0, 1.0));
    EXPECT_FALSE(range->execute());
}

TEST_F(ShuffleTest, AShortenedStartKeepsItsPlaceAndTheLaterEventsCloseUp)
{
    MEvent* event = project.eventAt(1);
    const std::string before = storedProject(project.root.get());
    MCommandPreparer preparer(project.root.get(), nullptr, true);
    // Moving the start from 2 to 3 s cuts 1 s off the front, which shows as offset 1 and length 1.
    // The event then slides back to 2 s and ends at 3 s, where the last event closes up.
    preparer.sizeStart(event, track, 3.0);
    ASSERT_TRUE(preparer.commit(u"Size"));
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 2.0, 3.0}));
    EXPECT_EQ(event->getLength(), 1.0);
    EXPECT_EQ(event->getOffset(), 1.0);
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
}

TEST_F(ShuffleTest, ALongerEndPushesTheLaterEvents)
{
    MCommandPreparer preparer(project.root.get(), nullptr, true);
    // The end goes from 2 to 3 s, so both later events move by the difference of 1 s.
    preparer.sizeEnd(project.eventAt(0), track, 3.0);
    ASSERT_TRUE(preparer.commit(u"Size"));
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 3.0, 5.0}));
}

TEST_F(ShuffleTest, ARemovalClosesItsGapAndAnInsertOpensOne)
{
    {
        MCommandPreparer preparer(project.root.get(), nullptr, true);
        ASSERT_TRUE(preparer.removeEvent(project.eventAt(1), track, false, false));
        ASSERT_TRUE(preparer.commit(u"Delete"));
    }
    // The removed event took up 2 s, so the last one moves from 4 to 2 s. The insert below starts
    // from this state.
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 2.0}));
    MCommandPreparer preparer(project.root.get(), nullptr, true);
    // The position 1.2 s lies inside the first event and is nearer to its end than to its start,
    // so the insert lands at 2 s. The event there makes room by the inserted length and moves to
    // 2.5 s.
    test::LeafEvent* inserted = test::makeLeaf(1.2, 0.5);
    preparer.insertEvent(inserted, track, false);
    ASSERT_TRUE(preparer.commit(u"Insert"));
    EXPECT_EQ(inserted->getStart(), 2.0);
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 2.0, 2.5}));
}

TEST_F(ShuffleTest, DropTargetsSnapToBordersAndToZero)
{
    MEvent* last = project.eventAt(2);
    // Without moved events the position comes back unchanged. Otherwise it snaps to the nearest
    // border of the events that stay: 7 s gives 4 s, since the end of the moved last event at 6 s
    // does not count. With exact false, a moved event from before the target is taken off by its
    // length: 3.5 snaps to 4, less 2 gives 2.
    struct { double position; bool exact; std::vector<MEvent*> moved; double target; } cases[] = {
        {2.5, true, {}, 2.5},
        {2.5, true, {last}, 2.0},
        {3.5, true, {last}, 4.0},
        {7.0, true, {last}, 4.0},
        {0.4, true, {last}, 0.0},
        {3.5, false, {project.eventAt(0)}, 2.0},
        {2.5, false, {project.eventAt(0)}, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(MCommandPreparer::shuffleTarget(c.position, track, c.moved, c.exact, true), c.target)
            << c.position;
    // An event with this flag does not snap at all, so 3.5 s stays 3.5 s where the same drop gave
    // 4 s above.
    last->setFlags(last->getFlags() | MEvent::kNoShuffle);
    EXPECT_DOUBLE_EQ(MCommandPreparer::shuffleTarget(3.5, track, {last}, true, true), 3.5);
}

TEST_F(ShuffleTest, AnEventKeptOutOfShufflingMovesAlone)
{
    MEvent* event = project.eventAt(0);
    event->setFlags(event->getFlags() | MEvent::kNoShuffle);
    MCommandPreparer preparer(project.root.get(), nullptr, true);
    preparer.moveEventInside(event, track, 7.0, 0, -1);
    // One command means that only the event itself is moved: its gap at 0 s stays open and the
    // others keep their places. The count is taken before the commit, while the edits are still
    // being collected.
    ASSERT_EQ(preparer.getMacroCommand()->countCommands(), 1);
    ASSERT_TRUE(preparer.commit(u"Move"));
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{2.0, 4.0, 7.0}));
}

TEST_F(ShuffleTest, AMoveInsideClosesTheGapAndOpensOneWhereItLands)
{
    MEvent* first = project.eventAt(0);
    MCommandPreparer preparer(project.root.get(), nullptr, true);
    // The position 5.5 s snaps to the border at 6 s. The 2 s gap at the front closes, so the
    // others move to 0 and 2 s and the event lands at 6 - 2 = 4 s.
    preparer.moveEventInside(first, track, 5.5, 0, -1);
    ASSERT_TRUE(preparer.commit(u"Move"));
    // The block from before the target lands at the target less its own length.
    EXPECT_EQ(first->getStart(), 4.0);
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 2.0, 4.0}));
    EXPECT_EQ(project.eventAt(2), first);
}

// A musical track: a part at tick 960 (1 s) whose content counts 3 s in seconds ends at tick 2880
// (4 s, past the tempo change at 2 s), a leaf follows at tick 3360 (5 s). Shuffle lengths and
// ends count in the track's ticks.
struct MusicalTrackShuffle : ::testing::Test
{
    void SetUp() override
    {
        // The domain is set before any event is added, so that the starts below count as ticks of
        // the track.
        project.track->getListNode()->setDomain(project.musical());
        track = MContext(MContext(project.root.get()), project.track);
        part = project.addPart(960.0, 3.0, TTimeDomain::secondsDomain());
        leaf = test::makeLeaf(3360.0, 480.0);
        project.track->getListNode()->addEvent(leaf);
        // These two checks pin the tempo arithmetic that the expected ticks of the tests rest on.
        // Up to 2 s there are 960 ticks a second, after it 480, so 4 s is 1920 + 2 * 480 = 2880.
        ASSERT_DOUBLE_EQ(track.getAbsoluteEnd(part), 4.0);
        ASSERT_DOUBLE_EQ(track.getLocalEnd(part), 2880.0);
    }
    // Commits the prepared edit and checks the leaf after the commit and after an undo, then
    // compares the whole stored project both ways. It ends with the edit redone, which lets a
    // caller go on checking the edited state. A failed ASSERT leaves only this helper, not the
    // calling test.
    void commitAndRoundTrip(MCommandPreparer& preparer, double leafStart)
    {
        const std::string before = storedProject(project.root.get());
        ASSERT_TRUE(preparer.commit(u"Edit"));
        EXPECT_DOUBLE_EQ(leaf->getStart(), leafStart);
        const std::string after = storedProject(project.root.get());
        ASSERT_TRUE(project.root->getActionProcessor()->undo());
        EXPECT_DOUBLE_EQ(leaf->getStart(), 3360.0);
        ASSERT_TRUE(project.root->getActionProcessor()->redo());
        test::expectUndoAndRedo(project.root.get(), before, after);
    }

    test::TempoProject project;
    MContext track;
    MPartEvent* part = nullptr;
    MEvent* leaf = nullptr;
};

TEST_F(MusicalTrackShuffle, ARemovedPartClosesItsGapInTheTracksTicks)
{
    MCommandPreparer preparer(project.root.get(), nullptr, true);
    ASSERT_TRUE(preparer.removeEvent(part, track, false, false));
    // The part covers ticks 960 to 2880, so the leaf moves back by 1920 ticks, from 3360 to 1440.
    // Using the content's length of 3 as ticks would barely move it.
    commitAndRoundTrip(preparer, 1440.0);
}

TEST_F(MusicalTrackShuffle, ALongerEndPushesByTheTicksFromTheLocalEnd)
{
    MCommandPreparer preparer(project.root.get(), nullptr, true);
    // From the local end at 2880 to 3360 are 480 ticks, which push the leaf from 3360 to 3840. The
    // new end at tick 3360 is 5 s.
    preparer.sizeEnd(part, track, 3360.0);
    commitAndRoundTrip(preparer, 3840.0);
    EXPECT_DOUBLE_EQ(track.getAbsoluteEnd(part), 5.0);
}

TEST_F(MusicalTrackShuffle, ADropSnapsToTheLocalEndOfAContentInAnotherDomain)
{
    // The part ends at tick 2880 of the track although its content counts 3 s.
    EXPECT_DOUBLE_EQ(MCommandPreparer::shuffleTarget(2500.0, track, {leaf}, true, true), 2880.0);
    // A linear track with a musical part at 10 s, 1920 ticks long (4 s at 60 bpm): it ends at 14 s.
    test::TempoProject linear;
    MPartEvent* musicalPart = linear.addPart(10.0, 1920.0, linear.musical());
    MEvent* dropped = test::makeLeaf(0.0);
    linear.track->getListNode()->addEvent(dropped);
    MContext linearTrack(MContext(linear.root.get()), linear.track);
    ASSERT_DOUBLE_EQ(linearTrack.getLocalEnd(musicalPart), 14.0);
    // The reverse case: 13 s is nearer to the end at 14 s than to the start at 10 s. If 1920 were
    // read as seconds, the end would lie far off and the start would win.
    EXPECT_DOUBLE_EQ(MCommandPreparer::shuffleTarget(13.0, linearTrack, {dropped}, true, true), 14.0);
}

} // namespace
} // namespace vorn
