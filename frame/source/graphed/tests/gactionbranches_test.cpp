// Tests of the history's branches and filters: numbering, positions, the node iterator,
// pruning, the branch option, filtered searches, stepwise undo and redo, step extraction, the
// filtered view and the combined processor.
#include "graphed/gactionprocessor.h"

#include "base/updatehandler.h"
#include "collect/cmarray.h"
#include "graphed/gactionnodeiterator.h"
#include "graphed/gfilteredactionprocessor.h"
#include "gui/menus/gactionnode.h"
#include "gui/menus/tests/actiontesting.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using actiontest::CellStep;
using actiontest::Document;
using actiontest::newCellAction;

// Keeps the message codes in order of arrival, so a test can compare a whole sequence of
// announcements. Tests clear the list right before the call they check, because earlier steps such
// as switching the branch option are announced too.
class ChangeListener : public CmObject
{
public:
    void onChanged(CmObject*, int32_t message) override { codes.push_back(message); }
    std::vector<int32_t> codes;
};

// Passes steps of one cell, or the actions whose title starts with "F".
class CellFilter : public CmObjectFilter
{
public:
    explicit CellFilter(int cell) : cell_(cell) {}
    bool test(CmObject* item) override
    {
        // An action itself fails this cast and does not pass, so the filter decides step by step;
        // removeTargets and findAction are tested with it on that footing.
        auto* step = dynamic_cast<CellStep*>(item);
        return step && step->cell() == cell_;
    }

private:
    int cell_;
};

class TitleFilter : public CmObjectFilter
{
public:
    bool test(CmObject* item) override
    {
        // The counterpart of CellFilter: a step is no GAction and is turned down, so a match here
        // means the action as a whole.
        auto* action = dynamic_cast<GAction*>(item);
        return action && String(action->getTitle()).text8()[0] == 'F';
    }
};

// Copies the text, since the temporary String it comes from ends with the expression. Null gives
// "-", so a missing action shows up as a readable mismatch.
std::string title(GAction* action) { return action ? std::string(String(action->getTitle()).text8()) : "-"; }

class Branches : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UpdateHandler::instance();
        // The option is shared by the processors, not kept in this history, so it is set both
        // before and after a test. Setting it before the listener is attached keeps this switch
        // out of the recorded codes.
        setUndoBranches(false);
        FObject::addDependent(static_cast<FObject*>(history.get()), listener.get());
    }
    void TearDown() override
    {
        // The listener is declared after the history and so destroyed before it; its registration
        // has to end while both still exist.
        FObject::removeDependent(static_cast<FObject*>(history.get()), listener.get());
        setUndoBranches(false);
    }
    // Performs a new action that writes the next value, 1, 2, 3 and so on, into the cell; without
    // a processor it goes to history. The local reference ends on return, so the pointer is good
    // only as long as the processor keeps the action.
    GAction* record(const char* name, int cell = 0, GActionProcessor* into = nullptr)
    {
        clock.advance(1000);
        IPtr<GAction> action = IPtr<GAction>::adopt(newCellAction(document, cell, ++value));
        EXPECT_TRUE((into ? into : history.get())->performAction(action, String(name).text16()));
        return action;
    }
    std::vector<std::string> walk(int32_t mode)
    {
        IPtr<IActionNodeIterator> iterator = IPtr<IActionNodeIterator>::adopt(history->createNodeIterator(mode));
        std::vector<std::string> names;
        while (!iterator->isDone())
            names.push_back(title(iterator->nextAction()));
        return names;
    }

    // Declared first, so it is in place before the history is built and is destroyed after it.
    actiontest::InstalledClock clock;
    IPtr<GActionProcessor> history = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    IPtr<ChangeListener> listener = IPtr<ChangeListener>::adopt(new ChangeListener());
    Document document{};
    int value = 0;
};

// A position is the number of a branch, not a depth: three actions in a chain still make one
// position.
TEST_F(Branches, ChainHasOneBranch)
{
    record("a");
    record("b");
    record("c");
    EXPECT_EQ(history->countPositions(), 1);
    EXPECT_EQ(history->getCurrentPosition(), 0);
    EXPECT_EQ(history->getCurrent()->getBranchNumber(), 0);
}

// Undoing b and recording c leaves a with two children, b as branch 0 and c as branch 1. c is
// current and ends its branch, so there is nothing to redo although b is undone.
TEST_F(Branches, SideBranchIsNumberedAndReachedByPosition)
{
    setUndoBranches(true);
    record("a", 0);
    record("b", 1);
    ASSERT_TRUE(history->undo());
    record("c", 2);
    GActionNode* a = history->getRoot()->getSelectedChild();
    ASSERT_EQ(a->countChildren(), 2);
    EXPECT_EQ(title(a->getChild(0)->getAction()), "b");
    EXPECT_EQ(history->getRedoAction(), nullptr);
    EXPECT_EQ(history->countPositions(), 2);
    EXPECT_EQ(history->getCurrentPosition(), 1);
    EXPECT_EQ(a->getChild(0)->getBranchNumber(), 0);
    EXPECT_EQ(a->getChild(1)->getBranchNumber(), 1);

    listener->codes.clear();
    // Position 1 is already current, and 2 and -1 lie outside the two branches; a refusal must
    // leave the listeners without a message.
    EXPECT_FALSE(history->goToPosition(1));
    EXPECT_FALSE(history->goToPosition(2));
    EXPECT_FALSE(history->goToPosition(-1));
    EXPECT_TRUE(listener->codes.empty());
    // Going to branch 0 undoes c and redoes b, then announces the end of the move. Cell 0 keeps
    // a's 1, cell 1 gets b's 2 again, and c's 3 is gone from cell 2.
    ASSERT_TRUE(history->goToPosition(0));
    EXPECT_EQ(title(history->getUndoAction()), "b");
    EXPECT_EQ(history->getCurrentPosition(), 0);
    EXPECT_EQ(document, (Document{1, 2, 0, 0}));
    EXPECT_EQ(listener->codes, (std::vector<int32_t>{kChangeUndone, kChangeRedone, kChangePositioningEnded}));
    EXPECT_TRUE(anyProcessorHasBranches());
}

// Undoing b does not leave the branch, so going to position 0 is no way to redo: the call is
// refused and b stays undone.
TEST_F(Branches, PositionOfTheCurrentBranchIsRefusedEvenWithUndoneActions)
{
    record("a");
    record("b");
    history->undo();
    EXPECT_FALSE(history->goToPosition(0));
    EXPECT_EQ(title(history->getRedoAction()), "b");
}

TEST_F(Branches, GoToPositionIsRefusedWhileBusy)
{
    setUndoBranches(true);
    record("a");
    history->undo();
    record("b");
    history->suspend(true);
    // Branch 0 holds a and branch 1, the current one, holds b, so position 0 is a valid target.
    // The same call succeeds once the suspension ends, which shows that nothing else stood in its
    // way.
    EXPECT_FALSE(history->goToPosition(0));
    history->suspend(false);
    EXPECT_TRUE(history->goToPosition(0));
}

TEST_F(Branches, IteratorModesWalkTheTree)
{
    setUndoBranches(true);
    record("a");
    record("c");
    history->undo();
    record("b");
    // root, a, {c, b} with b selected.
    EXPECT_EQ(walk(GActionNodeIterator::kAllNodes), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(walk(GActionNodeIterator::kSelectedPath), (std::vector<std::string>{"a", "b"}));
    // A mode of zero or more walks from the start to the branch of that number, whichever child is
    // selected: 0 ends at c, 1 at b. The walk over all nodes takes the selected b before c.
    EXPECT_EQ(walk(0), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(walk(1), (std::vector<std::string>{"a", "b"}));
    IPtr<IActionNodeIterator> iterator = IPtr<IActionNodeIterator>::adopt(history->createNodeIterator(-1));
    iterator->nextAction();
    iterator->reset();
    // After a reset the first call returns null and "a" comes second, whereas the lists above,
    // from iterators that were not reset, begin with "a".
    EXPECT_EQ(iterator->nextAction(), nullptr);
    EXPECT_EQ(title(iterator->nextAction()), "a");
}

// The current branch survives the pruning: b stays and a is dropped. The plain processor has no
// branches to lose, yet its listener gets the same single message.
TEST_F(Branches, SwitchingTheOptionOffPrunesEveryProcessorOnce)
{
    IPtr<GActionProcessor> plain = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    IPtr<ChangeListener> plainListener = IPtr<ChangeListener>::adopt(new ChangeListener());
    FObject::addDependent(static_cast<FObject*>(plain.get()), plainListener.get());
    setUndoBranches(true);
    record("a");
    history->undo();
    record("b");
    ASSERT_EQ(history->countPositions(), 2);
    listener->codes.clear();
    plainListener->codes.clear();
    setUndoBranches(false);
    EXPECT_EQ(history->countPositions(), 1);
    EXPECT_EQ(listener->codes, (std::vector<int32_t>{kChangeTree}));
    EXPECT_EQ(plainListener->codes, (std::vector<int32_t>{kChangeTree}));
    EXPECT_EQ(title(history->getUndoAction()), "b");
    // A second pruning finds nothing to remove, and the flag for the changed option must be
    // cleared by then.
    EXPECT_FALSE(history->pruneBranches());
    EXPECT_EQ(history->getFlags() & GActionProcessor::kBranchOptionChangedFlag, 0);
    FObject::removeDependent(static_cast<FObject*>(plain.get()), plainListener.get());
}

// Releases a processor when the one it watches announces a change of its tree.
class ReleasingListener : public CmObject
{
public:
    void onChanged(CmObject*, int32_t message) override
    {
        // The pointer is set to null before the release, so a message arriving during or after it
        // cannot release the processor a second time.
        if (message == kChangeTree && doomed)
            std::exchange(doomed, nullptr)->release();
    }
    GActionProcessor* doomed = nullptr;
};

TEST_F(Branches, SwitchingTheOptionSkipsAProcessorADependentDestroyed)
{
    // Held by its first reference alone, so the listener's release destroys it in the middle of
    // the first switch. The history must still get exactly one message from that switch and one
    // from the next.
    auto* doomed = new GActionProcessor();
    IPtr<ReleasingListener> releaser = IPtr<ReleasingListener>::adopt(new ReleasingListener());
    releaser->doomed = doomed;
    FObject::addDependent(static_cast<FObject*>(history.get()), releaser.get());
    for (bool on : {true, false}) {
        listener->codes.clear();
        setUndoBranches(on);
        EXPECT_EQ(listener->codes, (std::vector<int32_t>{kChangeTree})) << on;
    }
    EXPECT_EQ(releaser->doomed, nullptr);
    FObject::removeDependent(static_cast<FObject*>(history.get()), releaser.get());
}

TEST_F(Branches, CollectHistorySplitsDoneAndUndone)
{
    record("a", 0);
    record("b", 1);
    record("c", 0);
    history->undo();
    CmArray done;
    CmArray undone;
    // Done actions come newest first, b before a; the undone c goes into the second array.
    ASSERT_TRUE(history->collectHistory(done, undone));
    ASSERT_EQ(done.count(), 2);
    EXPECT_EQ(title(static_cast<GAction*>(done.at(0))), "b");
    EXPECT_EQ(title(static_cast<GAction*>(done.at(1))), "a");
    ASSERT_EQ(undone.count(), 1);
    EXPECT_EQ(title(static_cast<GAction*>(undone.at(0))), "c");
    CellFilter second(1);
    CmArray filtered;
    CmArray rest;
    // With a filter, both arrays are limited to matching actions: b alone has a step of cell 1, so
    // a and the undone c drop out.
    history->collectHistory(filtered, rest, &second);
    EXPECT_EQ(filtered.count(), 1);
    EXPECT_EQ(rest.count(), 0);
}

TEST_F(Branches, MatchFilterExtractsMatchingSteps)
{
    Document cells{};
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction());
    for (int cell : {0, 1, 2})
        action->addTarget(new CellStep(cells, cell, 5), false);
    CellFilter second(1);
    // With option 0 the call just reports whether a step matches; the three steps stay.
    EXPECT_TRUE(action->matchFilter(&second, 0, nullptr));
    EXPECT_EQ(action->countTargets(), 3);
    CmArray taken;
    // The array takes its own reference, so the extracted step lives on after the action has let
    // go of it.
    taken.setOwnership(CmContainer::kAddsReference);
    // With option 1 the matching steps are removed, and the result tells whether the action was
    // left empty: two of three steps remain, hence false. Below, the single step goes, hence true,
    // and the action is marked failed. The array may be null.
    EXPECT_FALSE(action->matchFilter(&second, 1, &taken));
    EXPECT_EQ(action->countTargets(), 2);
    EXPECT_EQ(taken.count(), 1);

    IPtr<GAction> all = IPtr<GAction>::adopt(new GAction());
    all->addTarget(new CellStep(cells, 3, 1), false);
    CellFilter fourth(3);
    EXPECT_TRUE(all->matchFilter(&fourth, 1, nullptr));
    EXPECT_EQ(all->countTargets(), 0);
    EXPECT_EQ(all->getState(), kActionFailed);
}

TEST_F(Branches, RemoveTargetsDeletesActionsLeftEmptyOrTakenWhole)
{
    record("a", 0);
    record("F", 1);
    record("c", 2);
    listener->codes.clear();
    TitleFilter whole;
    // F passes as an action and is removed whole, with one tree message. The filter for cell 0
    // then takes a's single step, and a, left empty, is deleted too, so c remains.
    EXPECT_TRUE(history->removeTargets(&whole));
    EXPECT_EQ(listener->codes, (std::vector<int32_t>{kChangeTree}));
    CellFilter first(0);
    EXPECT_TRUE(history->removeTargets(&first));
    EXPECT_EQ(walk(GActionNodeIterator::kAllNodes), (std::vector<std::string>{"c"}));
    CellFilter none(3);
    EXPECT_FALSE(history->removeTargets(&none));
    EXPECT_EQ(history->findAction(&none), nullptr);
    CellFilter third(2);
    EXPECT_EQ(title(history->findAction(&third)), "c");
}

TEST_F(Branches, UndoUntilAndRedoUntilStopAtFilteredActions)
{
    record("a", 1);
    record("F1", 0);
    record("b", 1);
    record("F2", 0);
    record("c", 1);
    CellFilter first(0);
    listener->codes.clear();
    // Undoes c and then F2, the first match on the way back, which is itself undone; b is next to
    // undo.
    ASSERT_TRUE(history->undoUntil(&first));
    EXPECT_EQ(title(history->getUndoAction()), "b");
    EXPECT_EQ(listener->codes.back(), kChangePositioningEnded);
    ASSERT_TRUE(history->undo());
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(title(history->getUndoAction()), "a");
    // From a it redoes F1, a match, and carries on through b, stopping short of the next match,
    // F2.
    ASSERT_TRUE(history->redoUntil(&first));
    EXPECT_EQ(title(history->getUndoAction()), "b");
    EXPECT_EQ(title(history->getRedoAction()), "F2");
    CellFilter none(3);
    EXPECT_FALSE(history->undoUntil(&none));
    EXPECT_FALSE(history->redoUntil(&none));
}

TEST_F(Branches, FilteredViewUndoesOnlyItsActionsOutOfLine)
{
    record("x", 0);
    record("y", 1);
    IPtr<GFilteredActionProcessor> view =
        IPtr<GFilteredActionProcessor>::adopt(new GFilteredActionProcessor(history, new CellFilter(0)));
    IPtr<ChangeListener> viewListener = IPtr<ChangeListener>::adopt(new ChangeListener());
    FObject::addDependent(static_cast<FObject*>(view.get()), viewListener.get());
    EXPECT_EQ(title(view->getUndoAction()), "x");
    // x is undone although y was recorded after it: cell 0 returns to 0 while y's 2 stays in cell
    // 1. In the history x now follows y as the action to redo.
    ASSERT_TRUE(view->undo());
    EXPECT_EQ(document, (Document{0, 2, 0, 0}));
    EXPECT_EQ(title(history->getUndoAction()), "y");
    EXPECT_EQ(title(history->getRedoAction()), "x");
    EXPECT_EQ(viewListener->codes, (std::vector<int32_t>{kChangeUndone}));
    ASSERT_TRUE(view->redo());
    EXPECT_EQ(document, (Document{1, 2, 0, 0}));
    FObject::removeDependent(static_cast<FObject*>(view.get()), viewListener.get());

    // A view without a history reports itself busy, refuses to undo and offers no action.
    IPtr<GFilteredActionProcessor> empty = IPtr<GFilteredActionProcessor>::adopt(new GFilteredActionProcessor());
    EXPECT_TRUE(empty->isBusy());
    EXPECT_FALSE(empty->undo());
    EXPECT_EQ(empty->getUndoAction(), nullptr);
}

// "side" and "main" both follow "between", so a fork lies between the current action and F. The
// history's own search still finds F, which shows that the view holds it back because of the fork
// and not for lack of a match.
TEST_F(Branches, FilteredViewOffersNothingBeyondABranch)
{
    setUndoBranches(true);
    record("F", 0);
    record("between", 3);
    record("side", 1);
    history->undo();
    record("main", 2);
    CellFilter first(0);
    GFilteredActionProcessor* view = new GFilteredActionProcessor(history, new CellFilter(0));
    EXPECT_EQ(title(history->findUndoableAction(&first, false)), "F");
    EXPECT_EQ(view->getUndoAction(), nullptr);
    // This view is not adopted by an IPtr, so its first reference is given back by hand.
    view->release();
}

TEST_F(Branches, CombinedProcessorKeepsTheOrderOfItsMembers)
{
    IPtr<GActionProcessor> p1 = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    IPtr<GActionProcessor> p2 = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    IPtr<GCombinedActionProcessor> both = IPtr<GCombinedActionProcessor>::adopt(new GCombinedActionProcessor());
    both->addProcessor(p1);
    both->addProcessor(p2);
    both->setRecordingProcessor(p1);
    // The clock moves on before each action, so the three have a clear order across both
    // processors: undo must return three, two, one, switching from p1 to p2 and back.
    record("one", 0, p1);
    record("two", 1, p2);
    record("three", 2, p1);
    EXPECT_EQ(title(both->getUndoAction()), "three");
    ASSERT_TRUE(both->undo());
    EXPECT_EQ(title(both->getUndoAction()), "two");
    ASSERT_TRUE(both->undo());
    EXPECT_EQ(title(both->getUndoAction()), "one");
    EXPECT_EQ(title(both->getRedoAction()), "two");
    ASSERT_TRUE(both->undo());
    EXPECT_FALSE(both->undo());
    EXPECT_EQ(document, (Document{}));
    ASSERT_TRUE(both->redo());
    EXPECT_EQ(title(both->getRedoAction()), "two");
    // The new action in p2 ends redoing for the combined processor as a whole, even though "three"
    // was undone in p1.
    record("four", 3, p2);
    EXPECT_EQ(both->getRedoAction(), nullptr);

    clock.advance(1000);
    IPtr<GAction> recorded = IPtr<GAction>::adopt(newCellAction(document, 0, 9));
    // An action performed through the combined processor is recorded in p1, the one set for
    // recording; clearing the history then empties both members.
    ASSERT_TRUE(both->performAction(recorded));
    EXPECT_EQ(p1->getUndoAction(), recorded.get());
    EXPECT_TRUE(both->clearHistory());
    EXPECT_EQ(both->getUndoAction(), nullptr);
    EXPECT_EQ(p2->getUndoAction(), nullptr);
}

} // namespace
} // namespace vorn
