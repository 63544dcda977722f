// Tests of the move-inside and set-node commands: the history round trip against the stored
// project, merged series of moves, events outside the list, and the node references.
#include "engine/mmoveinsidecommand.h"

#include "engine/mpartevent.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::SmallProject;
using test::startsOf;
using test::storedProject;

// Moves the first of three events past the second, from 0.0 to 1.5, giving it a new priority and
// vertical in the same command. One undo has to take back all three changes together with the list
// order.
TEST(MMoveInsideCommand, MovesKeepTheListInOrderAndRoundTrip)
{
    SmallProject project({0.0, 1.0, 2.0});
    MEvent* first = project.eventAt(0);
    first->setVertical(3);
    // Taken after setVertical, so the stored state that undo must reproduce holds vertical 3.
    const std::string before = storedProject(project.root.get());
    auto* command = new MMoveInsideCommand(first, project.trackNode(), 1.5, 4, 60);
    ASSERT_TRUE(command->executeAsAction(u"Move", project.root.get()));
    // The test gives up its own reference here, yet undo and redo still run the command below, so
    // the history has to keep it alive by itself.
    command->release();
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{1.0, 1.5, 2.0}));
    EXPECT_EQ(project.eventAt(1), first);
    EXPECT_EQ(first->getVertical(), 60);
    EXPECT_EQ(first->getPriority(), 4);
    const std::string after = storedProject(project.root.get());

    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    EXPECT_EQ(project.eventAt(0), first);
    EXPECT_EQ(first->getVertical(), 3);
    EXPECT_EQ(first->getPriority(), 0);
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(storedProject(project.root.get()), after);
    EXPECT_EQ(first->getVertical(), 60);
}

// Events of equal start have no order by time, so undo must remember the exact index. Each of the
// three positions is tried with a real move to 1.5 and with a move to the start the event already
// has.
TEST(MMoveInsideCommand, UndoGivesTheEventItsPlaceAmongThoseOfItsStart)
{
    // Three events at 1 s, told apart by their lengths, each moved away and to its own start.
    for (int32_t moved = 0; moved < 3; ++moved) {
        for (double start : {1.5, 1.0}) {
            SCOPED_TRACE(::testing::Message() << moved << " " << start);
            SmallProject project;
            for (double length : {1.0, 2.0, 3.0})
                project.trackNode()->addEvent(test::makeLeaf(1.0, length));
            const std::vector<MEvent*> order = {project.eventAt(0), project.eventAt(1), project.eventAt(2)};
            const std::string before = storedProject(project.root.get());
            auto* command = new MMoveInsideCommand(order[size_t(moved)], project.trackNode(), start);
            ASSERT_TRUE(command->executeAsAction(u"Move", project.root.get()));
            command->release();
            // Only the move to its own start must leave the event at its index. Moved to 1.5, it
            // goes behind the two still at 1.0, so index 0 becomes index 2.
            if (start == 1.0) {
                EXPECT_EQ(project.eventAt(moved), order[size_t(moved)]);
            }
            const std::string after = storedProject(project.root.get());
            test::expectUndoAndRedo(project.root.get(), before, after);
            // The helper ends with the move redone, so one more undo is needed before the order of
            // the event pointers can be compared.
            ASSERT_TRUE(project.root->getActionProcessor()->undo());
            EXPECT_EQ((std::vector<MEvent*>{project.eventAt(0), project.eventAt(1), project.eventAt(2)}), order);
        }
    }
}

TEST(MMoveInsideCommand, ASeriesBackToTheOldStartUndoesToTheOldPlace)
{
    // Dragged away from the other events of its start and back: the merged step's undo gives
    // the place among them that the event had before the drag.
    SmallProject project;
    for (double length : {1.0, 2.0, 3.0})
        project.trackNode()->addEvent(test::makeLeaf(1.0, length));
    const std::vector<MEvent*> order = {project.eventAt(0), project.eventAt(1), project.eventAt(2)};
    // Both commands are built while the event still lies at 1.0, but the second runs when it lies
    // at 1.5. They run without the history, so the test calls merge itself.
    auto away = IPtr<MMoveInsideCommand>::adopt(new MMoveInsideCommand(order[0], project.trackNode(), 1.5));
    auto back = IPtr<MMoveInsideCommand>::adopt(new MMoveInsideCommand(order[0], project.trackNode(), 1.0));
    ASSERT_TRUE(away->doAction());
    ASSERT_TRUE(back->doAction());
    ASSERT_TRUE(away->merge(back.get()));
    // Only the first command is undone: after the merge it stands for both moves and must still
    // know index 0.
    ASSERT_TRUE(away->undoAction());
    EXPECT_EQ((std::vector<MEvent*>{project.eventAt(0), project.eventAt(1), project.eventAt(2)}), order);
}

TEST(MMoveInsideCommand, ANegativeVerticalIsNeitherSetNorRestored)
{
    SmallProject project({0.0});
    MEvent* event = project.eventAt(0);
    event->setVertical(5);
    // The vertical of -1 tells the command to leave the event's vertical alone.
    auto* command = new MMoveInsideCommand(event, project.trackNode(), 2.0, 0, -1);
    ASSERT_TRUE(command->execute());
    EXPECT_EQ(event->getVertical(), 5);
    // Changing the value between execute and unexecute tells the two outcomes apart: an undo that
    // wrongly restored the vertical would bring back 5 instead of 9.
    event->setVertical(9);
    ASSERT_TRUE(command->unexecute());
    EXPECT_EQ(event->getVertical(), 9);
    EXPECT_EQ(event->getStart(), 0.0);
    command->release();
}

// The command still sets the start and vertical of an event that the given list doesn't hold, but
// it must not insert it: the count stays 1 and the event gets no parent.
TEST(MMoveInsideCommand, AnEventOutsideTheListIsNotPutIntoIt)
{
    SmallProject project({0.0});
    IPtr<test::LeafEvent> loose = IPtr<test::LeafEvent>::adopt(test::makeLeaf(1.0));
    auto* command = new MMoveInsideCommand(loose.get(), project.trackNode(), 3.0, 2, 7);
    ASSERT_TRUE(command->execute());
    EXPECT_EQ(loose->getStart(), 3.0);
    EXPECT_EQ(loose->getVertical(), 7);
    EXPECT_EQ(project.trackNode()->countEvents(), 1);
    EXPECT_EQ(loose->getParentNode(), nullptr);
    command->release();
}

TEST(MMoveInsideCommand, ASeriesOfMovesMergesIntoOneUndoStep)
{
    // The second event lies beyond every target, so the moves to 1.0, 2.0 and 3.0 never change the
    // order and only the merging is tested.
    SmallProject project({0.0, 10.0});
    MEvent* event = project.eventAt(0);
    for (double start : {1.0, 2.0, 3.0}) {
        auto* command = new MMoveInsideCommand(event, project.trackNode(), start, 0);
        ASSERT_TRUE(command->executeAsAction(u"Move", project.root.get()));
        command->release();
    }
    EXPECT_EQ(event->getStart(), 3.0);
    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(event->getStart(), 0.0);
    // No action is left after a single undo, which shows that the three moves became one step from
    // 0.0 to 3.0.
    EXPECT_EQ(history->getUndoAction(), nullptr);
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(event->getStart(), 3.0);
}

// Merging is decided from the commands' event and node, so none of them needs to be executed here.
TEST(MMoveInsideCommand, OnlyMovesOfTheSameEventInTheSameNodeMerge)
{
    SmallProject project({0.0, 1.0});
    IPtr<MListNode> other = IPtr<MListNode>::adopt(new MListNode);
    auto first = IPtr<MMoveInsideCommand>::adopt(new MMoveInsideCommand(project.eventAt(0), project.trackNode(), 2.0, 0));
    auto same = IPtr<MMoveInsideCommand>::adopt(new MMoveInsideCommand(project.eventAt(0), project.trackNode(), 3.0, 0));
    auto otherEvent = IPtr<MMoveInsideCommand>::adopt(new MMoveInsideCommand(project.eventAt(1), project.trackNode(), 3.0, 0));
    // Differs from the mergeable command only in its node; the event, start and priority are the
    // same.
    auto otherNode = IPtr<MMoveInsideCommand>::adopt(new MMoveInsideCommand(project.eventAt(0), other.get(), 3.0, 0));
    EXPECT_TRUE(first->merge(same.get()));
    EXPECT_FALSE(first->merge(otherEvent.get()));
    EXPECT_FALSE(first->merge(otherNode.get()));
}

TEST(MSetNodeCommand, SwapsTheContentAndReleasesTheNewNodeOnce)
{
    SmallProject project;
    auto* part = new MPartEvent;
    IPtr<MListNode> old = IPtr<MListNode>::adopt(new MPartNode);
    old->setName(ConstString("Old"));
    part->setListNode(old.get());
    project.trackNode()->addEvent(part);
    IPtr<MListNode> fresh = IPtr<MListNode>::adopt(new MPartNode);
    fresh->setName(ConstString("New"));
    fresh->addRef();
    // The addRef and release pair reads the reference count, since release returns what remains.
    // This is the count before the command or the part refers to the node.
    const uint32_t baseline = fresh->release();

    auto* command = new MSetNodeCommand(part, project.trackNode(), fresh.get());
    ASSERT_TRUE(command->executeAsAction(u"Content", project.root.get()));
    EXPECT_EQ(part->getListNode(), fresh.get());
    // Setting the node must also attach it to the project, and the part then takes its name from
    // the new content.
    EXPECT_EQ(fresh->getRoot(), project.root.get());
    EXPECT_STREQ(part->getName().text8(), "New");
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    EXPECT_EQ(part->getListNode(), old.get());
    ASSERT_TRUE(project.root->getActionProcessor()->redo());
    EXPECT_EQ(part->getListNode(), fresh.get());
    // Ends in the undone state on purpose: a part still holding the new node would add a reference
    // to the final count.
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    EXPECT_EQ(part->getListNode(), old.get());
    command->release();
    // The history must let go of the command as well before counting. A reference the command
    // failed to drop would leave the count above the baseline, and one released twice would leave
    // it below.
    project.root->getActionProcessor()->clearHistory();
    fresh->addRef();
    EXPECT_EQ(fresh->release(), baseline);
}

} // namespace
} // namespace vorn
