// Tests of the post commands: covered events removed or cut around the placed events, the order
// among placed events, a range removed from a container's events, and undo and redo without
// computing again.
#include "engine/mpostcommands.h"

#include "engine/mcontext.h"
#include "engine/mreplacecommand.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testcontexts.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

#include <utility>

namespace vorn {
namespace {

using test::SmallProject;
using test::storedProject;

// Gives each test a fresh project with one track of leaf events. The members are built in the
// order they are declared, and each context refers to the one before it and to the project, so
// project has to stay first and track last.
struct OverlapTest : ::testing::Test
{
    // The batch is ended through a static call, so its state does not belong to this fixture's
    // project and could otherwise reach into the next test.
    void TearDown() override { MReplaceCommand::endReplacementBatch(); }

    // Takes a start and a length, so add(3.0, 2.0) covers 3 to 5. The event is handed to the
    // track's node, and the returned pointer is not for the caller to release.
    test::LeafEvent* add(double start, double length)
    {
        test::LeafEvent* event = test::makeLeaf(start, length);
        project.trackNode()->addEvent(event);
        return event;
    }
    // Returns start and end pairs, not start and length, in the node's index order. The expected
    // lists count on that order following the start, even for an event added last.
    std::vector<std::pair<double, double>> spans() const
    {
        std::vector<std::pair<double, double>> result;
        for (int32_t i = 0; i < project.trackNode()->countEvents(); ++i) {
            MEvent* event = project.eventAt(i);
            result.emplace_back(event->getStart(), event->getStart() + event->getLength());
        }
        return result;
    }

    SmallProject project;
    MContext top;
    MContext rootContext{top, project.root.get()};
    MContext track{rootContext, project.track};
};

using Spans = std::vector<std::pair<double, double>>;

TEST_F(OverlapTest, AnEventAroundThePlacedOneKeepsItsTwoOuterPieces)
{
    test::LeafEvent* old = add(0.0, 10.0);
    old->setSelected(true);
    test::LeafEvent* placed = add(4.0, 2.0);
    const std::string before = storedProject(project.root.get());
    // The raw pointer keeps its own reference until the release at the end, because the command is
    // asked for its count again after undo and redo.
    auto* post = new MRemoveOverlapsPostCommand(track, placed);
    ASSERT_TRUE(post->executeAsAction(u"Move", project.root.get()));
    const int32_t computed = post->countCommands();
    // One command replaces the old event by both pieces. The count is kept so that a redo that
    // computed again would show up as a larger one.
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(spans(), (Spans{{0.0, 4.0}, {4.0, 6.0}, {6.0, 10.0}}));
    // Both outer pieces inherit the selection of the event they were cut from, while the event
    // itself has left its node.
    EXPECT_TRUE(project.eventAt(0)->isSelected());
    EXPECT_TRUE(project.eventAt(2)->isSelected());
    EXPECT_EQ(old->getParentNode(), nullptr);
    const std::string after = storedProject(project.root.get());
    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(storedProject(project.root.get()), after);
    EXPECT_EQ(post->countCommands(), computed);
    post->release();
}

TEST_F(OverlapTest, CoveredEventsGoAndTouchingOnesStay)
{
    // The placed event covers 2 to 5: 0 to 2 only touches it and stays, 3 to 4 lies inside and
    // goes, 4.5 to 6.5 loses its front up to 5, and 8 to 9 is clear of it.
    add(0.0, 2.0);
    add(3.0, 1.0);
    add(4.5, 2.0);
    add(8.0, 1.0);
    test::LeafEvent* placed = add(2.0, 3.0);
    IPtr<MRemoveOverlapsPostCommand> post =
        IPtr<MRemoveOverlapsPostCommand>::adopt(new MRemoveOverlapsPostCommand(track, placed));
    ASSERT_TRUE(post->execute());
    EXPECT_EQ(spans(), (Spans{{0.0, 2.0}, {2.0, 5.0}, {5.0, 6.5}, {8.0, 9.0}}));
}

TEST_F(OverlapTest, TheOrderAmongPlacedEventsDecidesWhichIsCut)
{
    // The placed events are 0 to 4 and 2 to 6, sharing 2 to 4. Without a flag the second loses
    // that stretch and begins at 4; with kLastPlacedWins the first ends at 2; with kKeepPlaced
    // both stay whole and overlap.
    struct { uint16_t flags; Spans expected; } cases[] = {
        {0, {{0.0, 4.0}, {4.0, 6.0}}},
        {MRemoveOverlapsPostCommand::kLastPlacedWins, {{0.0, 2.0}, {2.0, 6.0}}},
        {MRemoveOverlapsPostCommand::kKeepPlaced, {{0.0, 4.0}, {2.0, 6.0}}},
    };
    for (const auto& c : cases) {
        test::LeafEvent* first = add(0.0, 4.0);
        test::LeafEvent* second = add(2.0, 4.0);
        IPtr<MRemoveOverlapsPostCommand> post =
            IPtr<MRemoveOverlapsPostCommand>::adopt(new MRemoveOverlapsPostCommand(track, first));
        post->addPlacedEvent(second);
        // The flag is added to those the command already has, so its defaults remain in force.
        post->setCommandFlags(uint16_t(post->getCommandFlags() | c.flags));
        ASSERT_TRUE(post->execute()) << c.flags;
        EXPECT_EQ(spans(), c.expected) << c.flags;
        project.trackNode()->clearEvents();
    }
}

TEST_F(OverlapTest, AnEventAmongManyPlacedOnesIsCutByExactlyThoseItOverlaps)
{
    // The placed events are 0 to 1, 2 to 3 and so on up to 8 to 9, with gaps of one between them.
    // An old event from 2.5 to 6.5 therefore keeps only 3 to 4 and 5 to 6. One filling a gap
    // exactly stays whole, and one equal to a placed event disappears.
    struct { std::pair<double, double> old; Spans expected; } cases[] = {
        {{2.5, 6.5}, {{0, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {8, 9}}},
        {{3.0, 4.0}, {{0, 1}, {2, 3}, {3, 4}, {4, 5}, {6, 7}, {8, 9}}},
        {{4.0, 5.0}, {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}}},
        {{0.5, 8.5}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}}},
        {{9.0, 10.0}, {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {9, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old.first);
        add(c.old.first, c.old.second - c.old.first);
        IPtr<MRemoveOverlapsPostCommand> post;
        for (double start = 0.0; start < 10.0; start += 2.0) {
            test::LeafEvent* placed = add(start, 1.0);
            // The constructor takes the first placed event, so the command can only be made once
            // that event exists; the other four are added to it.
            if (!post)
                post = IPtr<MRemoveOverlapsPostCommand>::adopt(new MRemoveOverlapsPostCommand(track, placed));
            else
                post->addPlacedEvent(placed);
        }
        ASSERT_TRUE(post->execute());
        EXPECT_EQ(spans(), c.expected);
        project.trackNode()->clearEvents();
        // TearDown runs only after the last case, so the batch is ended here before the next case
        // fills the track again.
        MReplaceCommand::endReplacementBatch();
    }
}

TEST_F(OverlapTest, WithoutPlacedEventsNothingIsComputed)
{
    add(0.0, 4.0);
    IPtr<MRemoveOverlapsPostCommand> post =
        IPtr<MRemoveOverlapsPostCommand>::adopt(new MRemoveOverlapsPostCommand(track, nullptr));
    // Having nothing to do counts as success, not as a failed command.
    EXPECT_TRUE(post->execute());
    EXPECT_EQ(post->countCommands(), 0);
    EXPECT_EQ(spans(), (Spans{{0.0, 4.0}}));
}

// In a part at 2 s counting ticks at 60 bpm (480 a second), an event from tick 0 to 1920 (2 s to
// 6 s) around an event placed from tick 480 to 960 (3 s to 4 s) keeps its outer pieces, cut at
// the placed event's ticks.
TEST(MRemoveOverlapsPostCommand, PiecesAreCutAtThePlacedEventInAMusicalPart)
{
    test::TempoProject project;
    MPartEvent* part = project.addPart(2.0, 3840.0, project.musical());
    MListNode* node = part->getListNode();
    node->addEvent(test::makeLeaf(0.0, 1920.0));
    test::LeafEvent* placed = test::makeLeaf(480.0, 480.0);
    node->addEvent(placed);
    MContext inPart(MContext(MContext(project.root.get()), project.track), part);
    const std::string before = storedProject(project.root.get());
    auto* post = new MRemoveOverlapsPostCommand(inPart, placed);
    ASSERT_TRUE(post->executeAsAction(u"Move", project.root.get()));
    // The action history holds what it needs by now, so undo and redo below work without this
    // reference.
    post->release();
    ASSERT_EQ(node->countEvents(), 3);
    const double expected[3][2] = {{2.0, 3.0}, {3.0, 4.0}, {4.0, 6.0}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(inPart.getAbsoluteStart(node->eventAt(i)), expected[i][0], 1e-9) << i;
        EXPECT_NEAR(inPart.getAbsoluteEnd(node->eventAt(i)), expected[i][1], 1e-9) << i;
    }
    // The cut is also checked in the part's own ticks: the placed event ends at 480 + 480 = 960,
    // and the last piece must start there, not merely near it in seconds.
    EXPECT_DOUBLE_EQ(node->eventAt(2)->getStart(), 960.0);
    test::expectUndoAndRedo(project.root.get(), before, storedProject(project.root.get()));
}

// A range from 1 s to 4 s removed after the edit: the event inside goes, the ones across a border
// are cut at it, and one after the range's end (though before start + end) stays whole.
TEST_F(OverlapTest, ARangePostCommandRemovesTheRangeAtItsFirstDo)
{
    // The second argument of the range is an end, not a length. Read as a length, it would stretch
    // the range to 5, remove the event from 3 to 5 and cut the last one.
    add(0.0, 2.0);
    add(2.0, 1.0);
    add(3.0, 2.0);
    add(4.5, 1.0);
    const std::string before = storedProject(project.root.get());
    auto* post = new MRemoveRangePostCommand(track, 1.0, 4.0);
    // Construction computes nothing; the commands appear with the first do, one for each of the
    // three events that the range meets.
    EXPECT_EQ(post->countCommands(), 0);
    ASSERT_TRUE(post->executeAsAction(u"Delete", project.root.get()));
    const int32_t computed = post->countCommands();
    EXPECT_EQ(computed, 3);
    EXPECT_EQ(spans(), (Spans{{0.0, 1.0}, {4.0, 5.0}, {4.5, 5.5}}));
    test::expectUndoAndRedo(project.root.get(), before, storedProject(project.root.get()));
    EXPECT_EQ(post->countCommands(), computed);
    EXPECT_EQ(spans(), (Spans{{0.0, 1.0}, {4.0, 5.0}, {4.5, 5.5}}));
    post->release();
}

TEST_F(OverlapTest, ARangePostCommandWithoutContextOrRangeChangesNothing)
{
    add(0.0, 2.0);
    IPtr<MRemoveRangePostCommand> empty = IPtr<MRemoveRangePostCommand>::adopt(new MRemoveRangePostCommand);
    EXPECT_TRUE(empty->execute());
    // The reversed bounds lie inside the event from 0 to 2, so a command that swapped them would
    // leave a visible gap from 0.5 to 1.5.
    IPtr<MRemoveRangePostCommand> reversed =
        IPtr<MRemoveRangePostCommand>::adopt(new MRemoveRangePostCommand(track, 1.5, 0.5));
    EXPECT_TRUE(reversed->execute());
    EXPECT_EQ(reversed->countCommands(), 0);
    EXPECT_EQ(spans(), (Spans{{0.0, 2.0}}));
}

// In a part at 2 s counting ticks at 60 bpm, the range 3 s to 4 s cuts an event from tick 0 to
// 1920 (2 s to 6 s) into its two outer pieces.
TEST(MRemoveRangePostCommand, TheRangeIsCutOutOfAMusicalPart)
{
    test::TempoProject project;
    MPartEvent* part = project.addPart(2.0, 3840.0, project.musical());
    MListNode* node = part->getListNode();
    node->addEvent(test::makeLeaf(0.0, 1920.0));
    MContext inPart(MContext(MContext(project.root.get()), project.track), part);
    const std::string before = storedProject(project.root.get());
    // The range is given in absolute seconds although the content counts ticks: 3 s is (3 - 2) *
    // 480 = tick 480 and 4 s is tick 960, leaving 0 to 480 and 960 to 1920.
    auto* post = new MRemoveRangePostCommand(inPart, 3.0, 4.0);
    ASSERT_TRUE(post->executeAsAction(u"Delete", project.root.get()));
    post->release();
    ASSERT_EQ(node->countEvents(), 2);
    EXPECT_NEAR(inPart.getAbsoluteEnd(node->eventAt(0)), 3.0, 1e-9);
    EXPECT_NEAR(inPart.getAbsoluteStart(node->eventAt(1)), 4.0, 1e-9);
    EXPECT_NEAR(inPart.getAbsoluteEnd(node->eventAt(1)), 6.0, 1e-9);
    test::expectUndoAndRedo(project.root.get(), before, storedProject(project.root.get()));
}

} // namespace
} // namespace vorn
