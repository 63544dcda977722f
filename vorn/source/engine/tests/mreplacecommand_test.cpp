// Tests of the replace and split commands: the exchange through the history against the stored
// project, cuts at several positions, refused cuts and exchanges, selection of the right piece,
// the node's modified mark, and the replacements asked for after an edit.
#include "engine/mreplacecommand.h"

#include "base/tests/testchangehub.h"
#include "collect/cmarray.h"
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

// One event at 2 s, 4 s long, between events at 0 s and 10 s, with the track's context.
struct ReplaceTest : ::testing::Test
{
    // The event under test ends up at index 1, between its neighbours at 0 s and 10 s, which is
    // why the tests reach it, or whatever took its place, through eventAt(1). It spans 2 s to 6 s,
    // and the cut positions used below are chosen against those two borders.
    void SetUp() override
    {
        project.trackNode()->addEvent(test::makeLeaf(0.0, 1.0));
        event = test::makeLeaf(2.0, 4.0);
        project.trackNode()->addEvent(event);
        project.trackNode()->addEvent(test::makeLeaf(10.0, 1.0));
    }
    // The batch of replacements belongs to the class and not to one command, so entries left by
    // one test would turn up in the next test's collectReplacements. Ending it here keeps the
    // tests independent of their order.
    void TearDown() override { MReplaceCommand::endReplacementBatch(); }

    // Gives the lengths in list order, so that they can be read side by side with what startsOf
    // gives for the same node.
    std::vector<double> lengthsOf(const MDataNode* node) const
    {
        std::vector<double> lengths;
        for (int32_t i = 0; i < node->countEvents(); ++i)
            lengths.push_back(node->eventAt(i)->getLength());
        return lengths;
    }

    // The order of these members matters: they are built from top to bottom, and the contexts take
    // the project's root and track, and one another, in their initialisers. Moving the project
    // below them would hand them a project not yet built.
    SmallProject project;
    MContext top;
    MContext rootContext{top, project.root.get()};
    MContext trackContext{rootContext, project.track};
    test::LeafEvent* event = nullptr;
};

TEST_F(ReplaceTest, AnEventIsExchangedAndComesBackThroughTheHistory)
{
    const std::string before = storedProject(project.root.get());
    // The replacement differs in both start and length, so the stored text before and after cannot
    // be equal by chance.
    auto* command = new MReplaceCommand(project.trackNode(), event, test::makeLeaf(3.0, 0.5));
    ASSERT_TRUE(command->executeAsAction(u"Replace", project.root.get()));
    // This gives up the test's own reference. The history still needs the command for the undo and
    // redo below, and through it the exchanged event stays alive although no node holds it.
    command->release();
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 3.0, 10.0}));
    EXPECT_EQ(event->getParentNode(), nullptr);
    const std::string after = storedProject(project.root.get());
    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    // The pointer is compared, not the values: undo must put the same object back, since other
    // code may still point to it.
    EXPECT_EQ(project.eventAt(1), event);
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(storedProject(project.root.get()), after);
}

TEST_F(ReplaceTest, AnExchangeTheNodeCannotMakeChangesNothing)
{
    // This node stands outside the project, so its event already has a parent when the project's
    // track node is asked to take it.
    IPtr<MListNode> other = IPtr<MListNode>::adopt(new MListNode);
    test::LeafEvent* elsewhere = test::makeLeaf(1.0);
    ASSERT_TRUE(other->addEvent(elsewhere));
    const std::string before = storedProject(project.root.get());
    auto* taken = new MReplaceCommand(project.trackNode(), event, nullptr);
    taken->addNewEvent(elsewhere);
    // The event belongs to the other node. Without clearing this flag the command would count it
    // among its own objects and let go of it when the command itself goes.
    taken->setCommandFlag(MCommand::kOwnsObjects, false);
    EXPECT_FALSE(taken->executeAsAction(u"Replace", project.root.get()));
    taken->release();
    // Here the old event is the one at fault: it sits in the other node, so the track node has
    // nothing to exchange. The new leaf is handed over with the ownership flag left as the
    // constructor sets it.
    auto* absent = new MReplaceCommand(project.trackNode(), elsewhere, test::makeLeaf(5.0));
    EXPECT_FALSE(absent->executeAsAction(u"Replace", project.root.get()));
    absent->release();
    EXPECT_EQ(storedProject(project.root.get()), before);
    // Equal stored text would not show an event that lost its parent or moved to another node
    // outside the project, so both parents are checked as well.
    EXPECT_EQ(event->getParentNode(), project.trackNode());
    EXPECT_EQ(elsewhere->getParentNode(), other.get());
}

TEST_F(ReplaceTest, ThreeCutsGiveFourPiecesInTimeOrderAndUndoGivesTheEventBack)
{
    const std::string before = storedProject(project.root.get());
    // The latest cut goes in first and the others follow out of order, so the result also depends
    // on the command sorting its positions. The event from 2 s to 6 s, cut at 3, 4.5 and 5, gives
    // 2 to 3, 3 to 4.5, 4.5 to 5 and 5 to 6, hence the lengths 1, 1.5, 0.5 and 1 below.
    auto* split = new MSplitCommand(event, trackContext, 5.0);
    split->addSplitPosition(3.0);
    split->addSplitPosition(4.5);
    ASSERT_TRUE(split->executeAsAction(u"Split", project.root.get()));
    ASSERT_EQ(split->getNewEvents().size(), 4u);
    split->release();
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 2.0, 3.0, 4.5, 5.0, 10.0}));
    EXPECT_EQ(lengthsOf(project.trackNode()), (std::vector<double>{1.0, 1.0, 1.5, 0.5, 1.0, 1.0}));
    const std::string after = storedProject(project.root.get());
    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    EXPECT_EQ(project.eventAt(1), event);
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(storedProject(project.root.get()), after);
}

TEST_F(ReplaceTest, UndoGivesTheOldEventsTheirPlacesAmongThoseOfTheirStarts)
{
    // Three events at 2 s, told apart by their lengths; each in turn is cut, or two of them
    // are replaced by one.
    project.trackNode()->addEvent(test::makeLeaf(2.0, 1.0));
    project.trackNode()->addEvent(test::makeLeaf(2.0, 3.0));
    // Turns 0 to 2 cut one of the three events at 2 s; turn 3 replaces the first and the last of
    // them by one new event, so the one between them stays in the list throughout.
    for (int32_t replaced = 0; replaced < 4; ++replaced) {
        SCOPED_TRACE(replaced);
        // Starts alone cannot tell these three apart, so their order is kept as pointers and
        // compared again after the undo. It is read afresh in each turn, which works because the
        // turn before ended with an undo.
        const std::vector<MEvent*> order = {project.eventAt(1), project.eventAt(2), project.eventAt(3)};
        const std::string before = storedProject(project.root.get());
        MReplaceCommand* command;
        if (replaced < 3) {
            // A cut at 2.5 s lies inside all three, as the shortest of them runs from 2 s to 3 s.
            command = new MSplitCommand(order[size_t(replaced)], trackContext, 2.5);
        } else {
            command = new MReplaceCommand(project.trackNode(), order[0], test::makeLeaf(2.0, 0.5));
            command->addOldEvent(order[2]);
        }
        ASSERT_TRUE(command->executeAsAction(u"Edit", project.root.get()));
        command->release();
        const std::string after = storedProject(project.root.get());
        // The helper leaves the edit done again, so one more undo is needed before the order of
        // the old events can be looked at.
        test::expectUndoAndRedo(project.root.get(), before, after);
        ASSERT_TRUE(project.root->getActionProcessor()->undo());
        EXPECT_EQ((std::vector<MEvent*>{project.eventAt(1), project.eventAt(2), project.eventAt(3)}), order);
        MReplaceCommand::endReplacementBatch();
    }
}

TEST(MReplaceCommand, UndoGivesSeveralOldEventsOfOneStartTheirPlaces)
{
    // Three events at 2 s, two of them replaced by one; events ordered by vertical come into the
    // list before their equals, those ordered by insertion behind them.
    const std::pair<size_t, size_t> pairs[] = {{0, 1}, {0, 2}, {1, 2}};
    // Putting events back by the ordinary insertion would go wrong in both kinds. For the pair 0
    // and 1, insertion before equals gives 1, 0, 2, and insertion behind them gives 2, 0, 1. Undo
    // therefore has to remember places and not rely on the sort order.
    for (int32_t kind : {MEvent::kOrderByVertical, MEvent::kOrderByInsertion}) {
        for (const auto& [first, second] : pairs) {
            SCOPED_TRACE(::testing::Message() << kind << " " << first << " " << second);
            SmallProject project;
            for (double length : {1.0, 2.0, 3.0})
                project.trackNode()->addEvent(test::makeLeaf(2.0, length, kind));
            const std::vector<MEvent*> order = {project.eventAt(0), project.eventAt(1), project.eventAt(2)};
            auto* command = new MReplaceCommand(project.trackNode(), order[first], test::makeLeaf(2.0, 0.5, kind));
            command->addOldEvent(order[second]);
            ASSERT_TRUE(command->executeAsAction(u"Edit", project.root.get()));
            command->release();
            ASSERT_TRUE(project.root->getActionProcessor()->undo());
            EXPECT_EQ((std::vector<MEvent*>{project.eventAt(0), project.eventAt(1), project.eventAt(2)}), order);
            // This test has no fixture to end the batch for it, so it is done here after each
            // project.
            MReplaceCommand::endReplacementBatch();
        }
    }
}

TEST_F(ReplaceTest, ACutAtOrOutsideTheBordersFailsAndChangesNothing)
{
    const std::string before = storedProject(project.root.get());
    // The first two positions are exactly the start and the end of the event, where a cut would
    // leave a piece of no length; the other two lie before and behind it.
    for (double position : {2.0, 6.0, 1.0, 8.0}) {
        auto* split = new MSplitCommand(event, trackContext, position);
        EXPECT_FALSE(split->executeAsAction(u"Split", project.root.get())) << position;
        // A refused cut must not leave half-made pieces in the command either.
        EXPECT_TRUE(split->getNewEvents().empty()) << position;
        split->release();
    }
    // One good position does not save the command: 3 s lies inside the event but 7 s is behind its
    // end at 6 s, and the whole cut is refused instead of being made at 3 s alone.
    auto* partly = new MSplitCommand(event, trackContext, 3.0);
    partly->addSplitPosition(7.0);
    EXPECT_FALSE(partly->executeAsAction(u"Split", project.root.get()));
    partly->release();
    EXPECT_EQ(storedProject(project.root.get()), before);
    // Undo has nothing to offer, so refused commands leave no empty step in the history.
    EXPECT_EQ(project.root->getActionProcessor()->getUndoAction(), nullptr);
}

TEST_F(ReplaceTest, AGroupedEventCutOnceOutsideItselfIsReplacedByASharingCopy)
{
    // The flag is the whole difference from the test before, where the same cut at 8 s fails. A
    // grouped event accepts it and gives one piece with the old start and length.
    event->setFlags(event->getFlags() | MEvent::kGrouped);
    auto* split = new MSplitCommand(event, trackContext, 8.0);
    ASSERT_TRUE(split->executeAsAction(u"Split", project.root.get()));
    ASSERT_EQ(split->getNewEvents().size(), 1u);
    // The pieces are read before the command is released. The copy stays valid afterwards because
    // the track node now holds it.
    MEvent* copy = split->getNewEvents().front();
    split->release();
    EXPECT_NE(copy, event);
    EXPECT_EQ(project.eventAt(1), copy);
    EXPECT_EQ(copy->getStart(), 2.0);
    EXPECT_EQ(copy->getLength(), 4.0);
}

TEST_F(ReplaceTest, ASelectedEventCutOnceHasItsRightPieceSelected)
{
    for (int32_t cuts : {1, 2}) {
        // The event is fetched again in each round because the list is what the undo at the end of
        // the loop restores.
        MEvent* whole = project.eventAt(1);
        whole->setSelected(true);
        IPtr<MSplitCommand> split = IPtr<MSplitCommand>::adopt(new MSplitCommand(whole, trackContext, 4.0));
        if (cuts == 2)
            split->addSplitPosition(3.0);
        // The command is run directly, without the history, so the test itself has to take it back
        // with unexecute.
        ASSERT_TRUE(split->execute());
        const auto& pieces = split->getNewEvents();
        ASSERT_EQ(pieces.size(), size_t(cuts + 1));
        // With one cut at 4 s the pieces are 2 to 4 and 4 to 6, and the second alone is selected.
        // With the additional cut at 3 s there are three pieces and none of them is selected.
        for (size_t i = 0; i < pieces.size(); ++i)
            EXPECT_EQ(pieces[i]->isSelected(), cuts == 1 && i + 1 == pieces.size()) << cuts << " " << i;
        ASSERT_TRUE(split->unexecute());
    }
}

TEST_F(ReplaceTest, TheNodesModifiedMarkIsKeptOnlyWhenAsked)
{
    // The root queues the node, marked, only where a change hub delivers its changes.
    test::ScopedChangeHub hub;
    project.root->setUpdater(true);
    for (bool report : {false, true}) {
        // Marks left by the fixture or by the round before are delivered first; otherwise the
        // check after execute could not tell whose mark it sees.
        project.root->deliverChanges();
        ASSERT_FALSE(project.trackNode()->getPending() & MDataNode::kModified);
        // A null old event makes the command a plain insertion, which is enough to change the
        // list.
        IPtr<MReplaceCommand> replace =
            IPtr<MReplaceCommand>::adopt(new MReplaceCommand(project.trackNode(), nullptr, test::makeLeaf(7.0)));
        replace->setReportListChange(report);
        ASSERT_TRUE(replace->execute());
        EXPECT_EQ((project.trackNode()->getPending() & MDataNode::kModified) != 0, report);
        ASSERT_TRUE(replace->unexecute());
    }
    // The last unexecute may have queued a change too. It is delivered while the hub and the
    // updater are still in place.
    project.root->deliverChanges();
    project.root->setUpdater(false);
}

TEST_F(ReplaceTest, ReplacementsAreFoundUntilTheChangesAreDelivered)
{
    test::LeafEvent* replacement = test::makeLeaf(3.0);
    IPtr<MReplaceCommand> replace =
        IPtr<MReplaceCommand>::adopt(new MReplaceCommand(project.trackNode(), event, replacement));
    ASSERT_TRUE(replace->execute());
    IPtr<CmArray> found = IPtr<CmArray>::adopt(new CmArray);
    // Asked for the old event, the batch answers with what took its place.
    EXPECT_TRUE(MReplaceCommand::collectReplacements(event, *found));
    ASSERT_EQ(found->count(), 1);
    EXPECT_EQ(found->at(0), replacement);
    MReplaceCommand::selectReplacements(event);
    EXPECT_TRUE(replacement->isSelected());
    ASSERT_TRUE(replace->unexecute());
    IPtr<CmArray> afterUndo = IPtr<CmArray>::adopt(new CmArray);
    // After the undo the relation is turned round: the replacement is the event that left, and the
    // old event is what stands in for it. Code that looks up a stale pointer thus gets an answer
    // in either direction.
    EXPECT_FALSE(MReplaceCommand::collectReplacements(event, *afterUndo));
    EXPECT_TRUE(MReplaceCommand::collectReplacements(replacement, *afterUndo));
    ASSERT_GE(afterUndo->count(), 1);
    EXPECT_EQ(afterUndo->at(0), event);
    project.root->deliverChanges();
    IPtr<CmArray> afterDelivery = IPtr<CmArray>::adopt(new CmArray);
    // A null event asks for the replacements of the whole batch, so a false answer here means that
    // the batch is empty.
    EXPECT_FALSE(MReplaceCommand::collectReplacements(nullptr, *afterDelivery));
}

TEST_F(ReplaceTest, ADestroyedCommandLeavesTheBatch)
{
    {
        // The pointer adopts the command's first reference and is its sole holder, so leaving this
        // block destroys the command. Both execute and unexecute have entered it in the batch by
        // then.
        IPtr<MReplaceCommand> replace =
            IPtr<MReplaceCommand>::adopt(new MReplaceCommand(project.trackNode(), nullptr, test::makeLeaf(7.0)));
        ASSERT_TRUE(replace->execute());
        ASSERT_TRUE(replace->unexecute());
    }
    IPtr<CmArray> found = IPtr<CmArray>::adopt(new CmArray);
    EXPECT_FALSE(MReplaceCommand::collectReplacements(nullptr, *found));
}

TEST_F(ReplaceTest, CommandsThatGoLeaveTheBatchAndTheOthersKeepTheirOrder)
{
    auto replaceBy = [this](test::LeafEvent* replacement) {
        return IPtr<MReplaceCommand>::adopt(new MReplaceCommand(project.trackNode(), nullptr, replacement));
    };
    // Done in an earlier batch and let go in the next: its places there are no places now.
    test::LeafEvent* early = test::makeLeaf(6.0);
    IPtr<MReplaceCommand> earlier = replaceBy(early);
    ASSERT_TRUE(earlier->execute());
    // The earlier command keeps the places it was given, but they count in a batch that is now
    // closed.
    MReplaceCommand::endReplacementBatch();
    std::vector<test::LeafEvent*> replacements;
    std::vector<IPtr<MReplaceCommand>> commands;
    for (double start : {7.0, 8.0, 9.0}) {
        replacements.push_back(test::makeLeaf(start));
        commands.push_back(replaceBy(replacements.back()));
        ASSERT_TRUE(commands.back()->execute());
    }
    // The middle one enters the batch three times: done, undone and done again.
    ASSERT_TRUE(commands[1]->unexecute());
    ASSERT_TRUE(commands[1]->execute());
    // If the command removed entries by its old places without looking at the batch they belong
    // to, it would take out those of the commands that came after.
    earlier.reset();
    // All three entries of the middle command have to go. The places of the entries behind them
    // may not be mixed up by that, which the order of the remaining two shows.
    commands[1].reset();
    IPtr<CmArray> found = IPtr<CmArray>::adopt(new CmArray);
    ASSERT_TRUE(MReplaceCommand::collectReplacements(nullptr, *found));
    ASSERT_EQ(found->count(), 2);
    EXPECT_EQ(found->at(0), replacements[0]);
    EXPECT_EQ(found->at(1), replacements[2]);
    commands.clear();
    IPtr<CmArray> none = IPtr<CmArray>::adopt(new CmArray);
    EXPECT_FALSE(MReplaceCommand::collectReplacements(nullptr, *none));
}

TEST_F(ReplaceTest, ASharedCopyEnteringOrLeavingChangesItsContentsInstanceCount)
{
    IPtr<MListNode> content = IPtr<MListNode>::adopt(new MListNode);
    auto* original = new test::TestPart;
    original->setListNode(content.get());
    original->setStart(12.0);
    project.trackNode()->addEvent(original);
    auto* copy = new test::TestPart;
    copy->setListNode(content.get());
    copy->setStart(14.0);
    // Two parts already refer to the content, yet the count is 1: a part counts once it is in the
    // list, not when it is given its node.
    ASSERT_EQ(content->getInstanceCount(), 1);
    IPtr<MReplaceCommand> command =
        IPtr<MReplaceCommand>::adopt(new MReplaceCommand(project.trackNode(), nullptr, copy));
    ASSERT_TRUE(command->execute());
    EXPECT_EQ(content->getInstanceCount(), 2);
    ASSERT_TRUE(command->unexecute());
    EXPECT_EQ(content->getInstanceCount(), 1);
}

TEST_F(ReplaceTest, ACommandBackInALaterBatchLeavesOnlyItsPlacesThereWhenItGoes)
{
    auto replaceBy = [this](test::LeafEvent* replacement) {
        return IPtr<MReplaceCommand>::adopt(new MReplaceCommand(project.trackNode(), nullptr, replacement));
    };
    // Its entry was the first of a batch that is closed before the later command runs, so the
    // later command's entry now takes the same place in the new one.
    IPtr<MReplaceCommand> earlier = replaceBy(test::makeLeaf(6.0));
    ASSERT_TRUE(earlier->execute());
    MReplaceCommand::endReplacementBatch();
    test::LeafEvent* replacement = test::makeLeaf(7.0);
    IPtr<MReplaceCommand> later = replaceBy(replacement);
    ASSERT_TRUE(later->execute());
    // Undone in this batch it takes the place after the later command's, and leaves that alone.
    ASSERT_TRUE(earlier->unexecute());
    // The entry made by the undo goes with the command. The place remembered from the closed batch
    // must not be used, or the later command's entry would go instead.
    earlier.reset();
    IPtr<CmArray> found = IPtr<CmArray>::adopt(new CmArray);
    ASSERT_TRUE(MReplaceCommand::collectReplacements(nullptr, *found));
    ASSERT_EQ(found->count(), 1);
    EXPECT_EQ(found->at(0), replacement);
}

TEST_F(ReplaceTest, ACopyLeavesTheEventsToTheCommandItWasMadeFrom)
{
    int32_t destroyed = 0;
    // The command is not executed, so no node takes the leaf and the command alone is answerable
    // for it. The counter shows when the leaf is destroyed.
    auto* command = new MReplaceCommand(project.trackNode(), nullptr, new test::CountingLeaf(7.0, &destroyed));
    CmObject* copy = command->clone();
    copy->release();
    // Had the copy taken charge of the events as well, its release would have destroyed the leaf
    // while the first command still pointed to it.
    EXPECT_EQ(destroyed, 0);
    command->release();
    EXPECT_EQ(destroyed, 1);
}

// Takes every event but those at 9 s.
class PickyAccessor : public MListAccessor
{
public:
    using MListAccessor::MListAccessor;
    bool add(MEvent* event) override { return event->getStart() != 9.0 && MListAccessor::add(event); }

protected:
    ~PickyAccessor() override = default;
};

class PickyNode : public MListNode
{
public:
    // Supplies the node with the accessor above, so that additions to its list pass the refusal.
    // The cast is needed because this method is const while the accessor works on a node it can
    // change.
    MAccessor* newAccessor(int32_t kind) const override
    {
        return new PickyAccessor(const_cast<PickyNode*>(this), kind);
    }

protected:
    ~PickyNode() override = default;
};

TEST(MReplaceCommand, AnExchangeRefusedHalfwayLeavesTheListAsItWas)
{
    IPtr<PickyNode> node = IPtr<PickyNode>::adopt(new PickyNode);
    std::vector<MEvent*> events;
    for (int32_t i = 0; i < 3; ++i) {
        events.push_back(test::makeLeaf(2.0));
        ASSERT_TRUE(node->addEvent(events.back()));
    }
    // The middle of three events of one start gives way to two pieces, the second of which the
    // node refuses.
    IPtr<MReplaceCommand> command =
        IPtr<MReplaceCommand>::adopt(new MReplaceCommand(node.get(), events[1], test::makeLeaf(3.0)));
    command->addNewEvent(test::makeLeaf(9.0));
    // The piece at 3 s is already in when the one at 9 s is refused. The command has to take it
    // out again and put the old event back between its two equals, not merely at its start.
    EXPECT_FALSE(command->execute());
    ASSERT_EQ(node->countEvents(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(node->eventAt(i), events[size_t(i)]) << i;
    MReplaceCommand::endReplacementBatch();
}

TEST(MSplitCommand, SplitPositionsStayAscendingWithoutDuplicates)
{
    SmallProject project({0.0});
    MContext top;
    IPtr<MSplitCommand> split = IPtr<MSplitCommand>::adopt(new MSplitCommand(project.eventAt(0), top, 5.0));
    // The 5 repeats the constructor's position and the 2 comes twice, so six requests leave four
    // positions. Nothing is measured against the event's borders here, since the command is not
    // executed.
    for (double position : {2.0, 5.0, 3.5, 2.0, 9.0})
        split->addSplitPosition(position);
    ASSERT_NE(split->getSplitPositions(), nullptr);
    EXPECT_EQ(*split->getSplitPositions(), (std::vector<double>{2.0, 3.5, 5.0, 9.0}));
    IPtr<MReplaceCommand> replace = IPtr<MReplaceCommand>::adopt(new MReplaceCommand);
    // A plain replacement has no positions, and says so with null instead of an empty list.
    // Callers have to check before they read.
    EXPECT_EQ(replace->getSplitPositions(), nullptr);
}

// A leaf in a part at 1 s split at 3 s, in a part counting seconds, one counting ticks across
// the tempo change at 2 s, and one whose seconds are warped to twice their length: the pieces
// meet at the cut, keep the end and the content in place, and undo and redo give the project
// back as it was before and after.
TEST(MSplitCommand, PiecesMeetAtTheCutInLinearMusicalAndWarpedContainers)
{
    enum Container
    {
        kLinear,
        kMusical,
        kWarped,
    };
    for (Container kind : {kLinear, kMusical, kWarped}) {
        test::TempoProject project;
        const TTimeDomain domain = kind == kMusical ? project.musical() : TTimeDomain::secondsDomain();
        MPartEvent* part = project.addPart(1.0, 10000.0, domain);
        auto* leaf = new test::TestPart;
        // The lengths are in the container's own measure: 4 s in the linear part, 2 s that the
        // warp doubles to 4 s, and 1920 ticks in the musical one. The first two end at 5 s, the
        // musical leaf at 4 s, as the check below expects.
        leaf->setLength(kind == kMusical ? 1920.0 : (kind == kWarped ? 2.0 : 4.0));
        part->getListNode()->addEvent(leaf);
        IPtr<test::DoublingWarp> warp = IPtr<test::DoublingWarp>::adopt(new test::DoublingWarp);
        MContext context = kind == kWarped ? test::warpedPartContext(project, part, warp.get())
                                           : MContext(MContext(MContext(project.root.get()), project.track), part);
        ASSERT_DOUBLE_EQ(context.getAbsoluteStart(leaf), 1.0) << kind;
        ASSERT_DOUBLE_EQ(context.getAbsoluteEnd(leaf), 5.0 - (kind == kMusical ? 1.0 : 0.0)) << kind;
        // The end is kept now because the leaf leaves the part with the cut and can no longer be
        // measured there.
        const double end = context.getAbsoluteEnd(leaf);

        const std::string before = storedProject(project.root.get());
        // The position is given in absolute seconds in all three cases; the command must convert
        // it through the context into the container's measure.
        auto* split = new MSplitCommand(leaf, context, 3.0);
        ASSERT_TRUE(split->executeAsAction(u"Split", project.root.get())) << kind;
        split->release();
        MListNode* node = part->getListNode();
        ASSERT_EQ(node->countEvents(), 2) << kind;
        MEvent* left = node->eventAt(0);
        MEvent* right = node->eventAt(1);
        EXPECT_DOUBLE_EQ(context.getAbsoluteStart(left), 1.0) << kind;
        EXPECT_NEAR(context.getAbsoluteEnd(left), 3.0, 1e-9) << kind;
        EXPECT_NEAR(context.getAbsoluteStart(right), 3.0, 1e-9) << kind;
        EXPECT_NEAR(context.getAbsoluteEnd(right), end, 1e-9) << kind;
        // The right piece starts at 3 s but its content still begins at 1 s, where the whole leaf
        // began. What is heard or seen at a given time is therefore the same on both sides of the
        // cut.
        EXPECT_NEAR(context.getAbsoluteContentStart(right), 1.0, 1e-9) << kind;
        SCOPED_TRACE(kind);
        test::expectUndoAndRedo(project.root.get(), before, storedProject(project.root.get()));
    }
}

} // namespace
} // namespace vorn
