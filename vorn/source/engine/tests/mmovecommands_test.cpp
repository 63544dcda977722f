// Tests of the move commands: moves between tracks through the history against the stored
// project, refused moves, merged moves, re-sorting and shifting in place.
#include "engine/mmovecommands.h"

#include "automation/mparamevent.h"
#include "collect/cmlinkedlist.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::SmallProject;
using test::startsOf;
using test::storedProject;

// Gives up its events but takes none.
class RefusingAccessor : public MListAccessor
{
public:
    using MListAccessor::MListAccessor;
    // Refusing is done by the return value alone: the call changes nothing, and the rest of the
    // base accessor still works as inherited. A move command aimed at such a node meets this false
    // at its destination and has to report failure itself.
    bool add(MEvent*) override { return false; }

protected:
    // Protected, so test code cannot delete an accessor or place one on the stack; its life ends
    // through the class's own reference handling.
    ~RefusingAccessor() override = default;
};

class RefusingNode : public MListNode
{
public:
    // This override is what makes the node refuse, since whoever asks it for an accessor gets the
    // refusing kind. The function is const while the accessor is built on a mutable node, hence
    // the cast; the tests create their nodes as non-const objects.
    MAccessor* newAccessor(int32_t kind) const override
    {
        return new RefusingAccessor(const_cast<RefusingNode*>(this), kind);
    }

protected:
    ~RefusingNode() override = default;
};

// The small project with a second track "Bass" holding one event at 4 s.
struct TwoTracks : SmallProject
{
    // The node and the implementation are held by adopting pointers just for the length of this
    // constructor. The track then has to be in the root list before its own list is filled through
    // it.
    TwoTracks() : SmallProject({0.0, 1.0, 2.0})
    {
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        node->setName(ConstString("Bass"));
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        bass = new MTrackEvent(node.get(), implementation.get());
        root->getListNode()->addEvent(bass);
        // The start of 4 s lets tests pick a side: a move to 5 s lands behind this event, a move
        // to 3 s in front of it.
        bass->getListNode()->addEvent(test::makeLeaf(4.0));
    }
    MListNode* bassNode() const { return bass->getListNode(); }
    // A plain pointer that nothing here releases; it can be used as long as the project's root
    // list holds the track.
    MTrackEvent* bass;
};

TEST(MMoveCommand, AnEventMovesToAnotherTrackAndBackThroughTheHistory)
{
    TwoTracks project;
    MEvent* event = project.eventAt(1);
    // Set before the snapshot and different from the 7 given to the command, so undo has a
    // priority of its own to bring back.
    event->setPriority(2);
    const std::string before = storedProject(project.root.get());
    auto* command = new MMoveCommand(event, project.trackNode(), project.bassNode(), 5.0, 7);
    ASSERT_TRUE(command->executeAsAction(u"Move", project.root.get()));
    // The test gives up its reference straight after running the command. The undo and redo below
    // therefore rely on the history keeping the command alive.
    command->release();
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 2.0}));
    EXPECT_EQ(startsOf(project.bassNode()), (std::vector<double>{4.0, 5.0}));
    EXPECT_EQ(event->getParentNode(), project.bassNode());
    EXPECT_EQ(event->getPriority(), 7);
    const std::string after = storedProject(project.root.get());
    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    // The stored text could match with a copy in the list, so the pointer is checked too: the same
    // event object must be back under its first node.
    EXPECT_EQ(event->getParentNode(), project.trackNode());
    EXPECT_EQ(event->getPriority(), 2);
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(storedProject(project.root.get()), after);
}

TEST(MMoveCommand, ARefusedMoveLeavesTheEventWhereItWas)
{
    TwoTracks project;
    MEvent* event = project.eventAt(0);
    IPtr<RefusingNode> refusing = IPtr<RefusingNode>::adopt(new RefusingNode);
    const std::string before = storedProject(project.root.get());
    // First way to fail: the source is right but the destination takes no events, so the event
    // must end up in its old list with its old start.
    auto* refused = new MMoveCommand(event, project.trackNode(), refusing.get(), 9.0, 3);
    EXPECT_FALSE(refused->executeAsAction(u"Move", project.root.get()));
    refused->release();
    // Second way to fail: the event lies in the track's list, yet the command names the bass list
    // as its source.
    auto* notThere = new MMoveCommand(event, project.bassNode(), project.trackNode(), 9.0, 3);
    EXPECT_FALSE(notThere->executeAsAction(u"Move", project.root.get()));
    notThere->release();
    EXPECT_EQ(storedProject(project.root.get()), before);
    EXPECT_EQ(event->getParentNode(), project.trackNode());
    EXPECT_EQ(event->getStart(), 0.0);
    // A command that failed must not enter the history, or the user could undo a move that never
    // happened.
    EXPECT_EQ(project.root->getActionProcessor()->getUndoAction(), nullptr);
}

TEST(MMoveCommand, TwoMovesMergedUndoInOneGoToTheFirstPlace)
{
    TwoTracks project;
    // This node is not added to the project, so the checks look at the node itself instead of the
    // stored text.
    IPtr<MListNode> third = IPtr<MListNode>::adopt(new MListNode);
    MEvent* event = project.eventAt(2);
    event->setPriority(1);
    auto first = IPtr<MMoveCommand>::adopt(new MMoveCommand(event, project.trackNode(), project.bassNode(), 6.0, 4));
    auto second = IPtr<MMoveCommand>::adopt(new MMoveCommand(event, project.bassNode(), third.get(), 8.0, 5));
    // Both moves are run directly, without the history, and in this order, because the second
    // one's source is the first one's destination: track at 2 s, bass at 6 s, third at 8 s.
    ASSERT_TRUE(first->execute());
    ASSERT_TRUE(second->execute());
    EXPECT_EQ(event->getParentNode(), third.get());
    ASSERT_TRUE(first->merge(second.get()));
    // After the merge the first command covers the whole way, so one step back takes the event
    // from the third list to the track, at 2 s with priority 1. The bass list keeps just its own
    // event.
    ASSERT_TRUE(first->unexecute());
    EXPECT_EQ(event->getParentNode(), project.trackNode());
    EXPECT_EQ(event->getStart(), 2.0);
    EXPECT_EQ(event->getPriority(), 1);
    EXPECT_EQ(project.bassNode()->countEvents(), 1);
    EXPECT_EQ(third->countEvents(), 0);
    first->unmerge(second.get());
    // Same event, but another class of command, which the move command must refuse to merge.
    IPtr<MSimpleMoveCommand> other = IPtr<MSimpleMoveCommand>::adopt(new MSimpleMoveCommand(event, third.get(), 1.0));
    EXPECT_FALSE(first->merge(other.get()));
}

TEST(MSimpleMoveCommand, TheEventIsSortedByItsNewStartAndDoneTwiceComesBack)
{
    SmallProject project({0.0, 1.0, 2.0});
    MEvent* event = project.eventAt(0);
    const std::string before = storedProject(project.root.get());
    // From 0 s to 1.5 s the event passes its neighbour at 1 s, so its index changes from 0 to 1.
    auto* command = new MSimpleMoveCommand(event, project.trackNode(), 1.5);
    ASSERT_TRUE(command->executeAsAction(u"Move", project.root.get()));
    command->release();
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{1.0, 1.5, 2.0}));
    EXPECT_EQ(project.eventAt(1), event);
    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    EXPECT_EQ(project.eventAt(0), event);
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(project.eventAt(1), event);

    auto twice = IPtr<MSimpleMoveCommand>::adopt(new MSimpleMoveCommand(event, project.trackNode(), 3.0));
    ASSERT_TRUE(twice->doAction());
    // The same call does and undoes: the first takes the start from 1.5 to 3.0, the second brings
    // back 1.5.
    ASSERT_TRUE(twice->doAction());
    EXPECT_EQ(event->getStart(), 1.5);
    auto same = IPtr<MSimpleMoveCommand>::adopt(new MSimpleMoveCommand(event, project.trackNode(), 4.0));
    // Index 0 now holds the event at 1 s, since the moved one sits at index 1; this command is
    // thus about a different event and must not merge.
    auto elsewhere = IPtr<MSimpleMoveCommand>::adopt(new MSimpleMoveCommand(project.eventAt(0), project.trackNode(), 4.0));
    EXPECT_TRUE(twice->merge(same.get()));
    EXPECT_FALSE(twice->merge(elsewhere.get()));
}

// The values of the node's automation points in list order.
std::vector<float> valuesOf(const MDataNode* node)
{
    std::vector<float> values;
    // The cast is unchecked, so the list must hold nothing but automation points. Tests clear the
    // leaf events out of the track before using this.
    for (int32_t i = 0; i < node->countEvents(); ++i)
        values.push_back(static_cast<MParamEvent*>(node->eventAt(i))->getValue());
    return values;
}

// Points of one start are a jump of the curve: their order is its direction, which undoing a
// move of one of them, to another start or to another list, must give back.
TEST(MMoveCommands, UndoGivesAnEventItsPlaceAmongThoseOfItsStart)
{
    enum Kind { kSimpleMove, kMoveToAnotherList, kMoveInItsList };
    for (Kind kind : {kSimpleMove, kMoveToAnotherList, kMoveInItsList}) {
        // Takes the first, the middle and the last point of the jump in turn, as each has a
        // different place to return to.
        for (int32_t moved = 0; moved < 3; ++moved) {
            SCOPED_TRACE(::testing::Message() << kind << " " << moved);
            TwoTracks project;
            project.trackNode()->clearEvents();
            for (float value : {0.1f, 0.5f, 0.9f})
                project.trackNode()->addEvent(new MParamEvent(2.0, value, false));
            // A later point, so that a move to 3 s lands between the jump and this one.
            project.trackNode()->addEvent(new MParamEvent(4.0, 0.3f, false));
            const std::string before = storedProject(project.root.get());
            MEvent* event = project.eventAt(moved);
            MListNode* node = project.trackNode();
            MCommand* command = nullptr;
            switch (kind) {
            case kSimpleMove: command = new MSimpleMoveCommand(event, node, 3.0); break;
            case kMoveToAnotherList: command = new MMoveCommand(event, node, project.bassNode(), 3.0); break;
            case kMoveInItsList: command = new MMoveCommand(event, node, node, 3.0); break;
            }
            ASSERT_TRUE(command->executeAsAction(u"Move", project.root.get()));
            command->release();
            const std::string after = storedProject(project.root.get());
            // With the 0.5 point moved, the order is 0.1, 0.9, 0.5, 0.3. Undo must give 0.1, 0.5,
            // 0.9, 0.3; sorting by start alone would put 0.5 behind 0.9.
            test::expectUndoAndRedo(project.root.get(), before, after);
            // The helper ends with the move done again, so one more undo is needed before the
            // order of values is read.
            ASSERT_TRUE(project.root->getActionProcessor()->undo());
            EXPECT_EQ(valuesOf(project.trackNode()), (std::vector<float>{0.1f, 0.5f, 0.9f, 0.3f}));
        }
    }
}

TEST(MShiftCommand, TheEventKeepsItsPlaceEvenPastANeighbour)
{
    SmallProject project({0.0, 1.0, 2.0});
    MEvent* event = project.eventAt(0);
    const std::string before = storedProject(project.root.get());
    auto* command = new MShiftCommand(event, project.trackNode(), 1.5);
    ASSERT_TRUE(command->executeAsAction(u"Shift", project.root.get()));
    command->release();
    EXPECT_EQ(project.eventAt(0), event);
    // The list is left out of start order, 1.5 before 1.0, where the simple move would have sorted
    // it to 1.0, 1.5, 2.0.
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{1.5, 1.0, 2.0}));
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    ASSERT_TRUE(project.root->getActionProcessor()->redo());
    EXPECT_EQ(event->getStart(), 1.5);
}

TEST(MMoveCommand, CollectsBothListsAndTheEvent)
{
    TwoTracks project;
    MEvent* event = project.eventAt(1);
    auto command = IPtr<MMoveCommand>::adopt(new MMoveCommand(event, project.trackNode(), project.bassNode(), 5.0));
    CmLinkedList nodes;
    CmLinkedList objects;
    command->collectObjects(&nodes, &objects);
    // Either list may be null. The counts below also show that this second call added nothing.
    command->collectObjects(nullptr, nullptr);
    // The command has not been run, so both nodes come from what it was constructed with, not from
    // where the event has been.
    EXPECT_EQ(nodes.count(), 2);
    EXPECT_TRUE(nodes.containsObject(project.trackNode()));
    EXPECT_TRUE(nodes.containsObject(project.bassNode()));
    ASSERT_EQ(objects.count(), 1);
    EXPECT_EQ(objects.at(0), event);
}

// The track's list holding three points at 2 s (a jump through 0.1, 0.5 and 0.9) and one at 4 s.
struct JumpTracks : TwoTracks
{
    JumpTracks()
    {
        // The base constructor has already put leaf events here; they must go before valuesOf may
        // read the list.
        trackNode()->clearEvents();
        for (float value : {0.1f, 0.5f, 0.9f})
            trackNode()->addEvent(new MParamEvent(2.0, value, false));
        trackNode()->addEvent(new MParamEvent(4.0, 0.3f, false));
    }
};

TEST(MMoveCommand, ARefusedMoveGivesAPointBackItsPlaceAmongThoseOfItsStart)
{
    for (int32_t moved = 0; moved < 3; ++moved) {
        SCOPED_TRACE(moved);
        JumpTracks project;
        IPtr<RefusingNode> refusing = IPtr<RefusingNode>::adopt(new RefusingNode);
        // For the first point, putting it back by a plain add would give 0.5, 0.9, 0.1, so the
        // command has to remember the place as well as the start.
        auto* refused = new MMoveCommand(project.eventAt(moved), project.trackNode(), refusing.get(), 3.0);
        EXPECT_FALSE(refused->executeAsAction(u"Move", project.root.get()));
        refused->release();
        EXPECT_EQ(valuesOf(project.trackNode()), (std::vector<float>{0.1f, 0.5f, 0.9f, 0.3f}));
    }
}

// Moved within its list onto a start other points hold, a point goes after them, where adding it
// puts it, not to the place it had among the points of its old start.
TEST(MMoveCommand, APointMovedOntoAJumpWithinItsListGoesAfterItsPoints)
{
    JumpTracks project;
    // The 0.3 point goes from 4 s to 2 s and was last already, so the order of values stays the
    // same; a place inside the jump would show.
    auto* command = new MMoveCommand(project.eventAt(3), project.trackNode(), project.trackNode(), 2.0);
    ASSERT_TRUE(command->executeAsAction(u"Move", project.root.get()));
    command->release();
    EXPECT_EQ(valuesOf(project.trackNode()), (std::vector<float>{0.1f, 0.5f, 0.9f, 0.3f}));
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    // Values cannot tell whether undo worked here, as their order never changed, so the starts are
    // compared.
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{2.0, 2.0, 2.0, 4.0}));
}

TEST(MMoveCommand, AMoveOfAnotherEventDoesNotMerge)
{
    TwoTracks project;
    IPtr<MListNode> third = IPtr<MListNode>::adopt(new MListNode);
    auto first =
        IPtr<MMoveCommand>::adopt(new MMoveCommand(project.eventAt(0), project.trackNode(), project.bassNode(), 6.0));
    auto other = IPtr<MMoveCommand>::adopt(new MMoveCommand(project.eventAt(1), project.trackNode(), third.get(), 7.0));
    EXPECT_FALSE(first->merge(other.get()));
    // A refused merge must leave both commands with their own destinations.
    EXPECT_EQ(first->getDestination(), project.bassNode());
    EXPECT_EQ(other->getDestination(), third.get());
}

} // namespace
} // namespace vorn
