// Tests of the undo history: recording, undo and redo, the undo limit, merging, groups, the
// global group, suspension, removal, change announcements and "UpdateEditMenus".
#include "graphed/gactionprocessor.h"

#include "base/updatehandler.h"
#include "collect/fmessenger.h"
#include "gui/menus/gactionnode.h"
#include "gui/menus/tests/actiontesting.h"
#include "gui/app/uapplication.h"
#include "gui/tests/activityrecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using actiontest::Document;
using actiontest::LoggingStep;
using actiontest::newCellAction;

// Records the change codes of the objects it depends on.
class ChangeListener : public CmObject
{
public:
    // Codes are kept in order of arrival, so a test can compare the whole sequence. The sender is
    // not stored, so a listener should depend on one object only.
    void onChanged(CmObject*, int32_t message) override { codes.push_back(message); }
    std::vector<int32_t> codes;
};

// Puts all three kinds of call into one list, so a test checks their order relative to each other
// as well as their number.
class RecordingHook : public IActionProcessorHook
{
public:
    void willRecord(GAction* action) override { calls.push_back("record " + name(action)); }
    void didUndo(GAction* action) override { calls.push_back("undo " + name(action)); }
    void didRedo(GAction* action) override { calls.push_back("redo " + name(action)); }
    // The temporary String lives until the end of the return statement, by which time the title
    // has been copied into the std::string.
    static std::string name(GAction* action) { return String(action->getTitle()).text8(); }
    std::vector<std::string> calls;
};

// Gives each test an empty history, a document of zeros and a listener on the history. The undo
// limit and the merge window are set through free functions and so outlive a single history; SetUp
// puts both back to known values before a test records anything.
class UndoHistory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setMaximumUndoCount(-1);
        // The gaps used in the tests are chosen around this value: 500 or 700 ticks lie inside the
        // window, 900 or 1000 outside it.
        setUndoMergeWindow(800);
        UpdateHandler::instance();
        FObject::addDependent(static_cast<FObject*>(history.get()), listener.get());
        // Drops whatever building the application and the history may have posted, so that
        // editMenusPosted speaks only of what the test itself does.
        FMessenger::instance()->cancelMessages(application);
    }
    void TearDown() override
    {
        // Undoes the dependency made in SetUp with the same pair of objects, while both are still
        // alive; the members are destroyed only after TearDown.
        FObject::removeDependent(static_cast<FObject*>(history.get()), listener.get());
        FMessenger::instance()->cancelMessages(application);
        // A test may have lowered the limit, and the next one must not inherit it.
        setMaximumUndoCount(-1);
    }

    // Performs and records a new action that sets the cell; answers the action (held by the
    // history when recorded).
    GAction* record(int cell, int value, const char* title = nullptr, bool mergeable = false)
    {
        IPtr<GAction> action = IPtr<GAction>::adopt(newCellAction(document, cell, value, mergeable));
        // Holds the converted title for the length of the performAction call. A missing title is
        // passed on as null and not as an empty text.
        String text(title ? title : "");
        EXPECT_TRUE(history->performAction(action, title ? text.text16() : nullptr));
        // The local reference ends here. The pointer stays good only as long as the history keeps
        // the action, so a caller that needs it after a trim, a removal or a new recording must
        // take a reference of its own.
        return action;
    }
    // The update is posted and waits in the messenger, so it can be looked up here until it is
    // delivered or cancelled.
    bool editMenusPosted() { return FMessenger::instance()->hasMessages(application, "UpdateEditMenus"); }
    // Cancels every message waiting for the application, so that the next editMenusPosted answers
    // for later steps only.
    void takeEditMenus() { FMessenger::instance()->cancelMessages(application); }
    // The titles on the path from the root to the current node.
    std::vector<std::string> donePath()
    {
        std::vector<std::string> path;
        // The root carries no action, which ends the walk. Going up through the parents meets the
        // newest action first, so each title is put in front. Undone actions hang below the
        // current node and do not appear.
        for (GActionNode* node = history->getCurrent(); node && node->getAction(); node = node->getParent())
            path.insert(path.begin(), String(node->getAction()->getTitle()).text8());
        return path;
    }

    // Declared first, so the clock is installed before the application and the history are built
    // and goes after them. Tests move the time on with advance instead of waiting.
    actiontest::InstalledClock clock;
    IPtr<UApplication> application = IPtr<UApplication>::adopt(new UApplication());
    IPtr<GActionProcessor> history = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    IPtr<ChangeListener> listener = IPtr<ChangeListener>::adopt(new ChangeListener());
    Document document{};
};

TEST_F(UndoHistory, RecordUndoRedoFollowTheDocument)
{
    record(0, 1, "one");
    clock.advance(1000);
    record(1, 2, "two");
    EXPECT_EQ(document, (Document{1, 2, 0, 0}));
    EXPECT_EQ(listener->codes, (std::vector<int32_t>{kChangeRecorded, kChangeRecorded}));
    EXPECT_TRUE(editMenusPosted());
    takeEditMenus();

    ASSERT_TRUE(history->undo());
    EXPECT_EQ(document, (Document{1, 0, 0, 0}));
    // An undo moves the current node up to its parent and leaves the undone node below it: "two"
    // is next to redo and "one" next to undo.
    EXPECT_EQ(String(history->getRedoAction()->getTitle()).text8(), std::string("two"));
    EXPECT_EQ(String(history->getUndoAction()->getTitle()).text8(), std::string("one"));
    EXPECT_TRUE(editMenusPosted());
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(document, (Document{}));
    EXPECT_EQ(history->getUndoAction(), nullptr);
    // At the root there is nothing left to undo. The refused call announces nothing, as the list
    // of codes at the end of the test shows.
    EXPECT_FALSE(history->undo());
    ASSERT_TRUE(history->redo());
    ASSERT_TRUE(history->redo());
    EXPECT_FALSE(history->redo());
    EXPECT_EQ(document, (Document{1, 2, 0, 0}));
    // Three calls each of undo and redo were made, but the third of each was refused, so two codes
    // of each kind are expected.
    EXPECT_EQ(listener->codes, (std::vector<int32_t>{kChangeRecorded, kChangeRecorded, kChangeUndone, kChangeUndone,
                                                     kChangeRedone, kChangeRedone}));
}

TEST_F(UndoHistory, RecordingOnlyTakesDoneActions)
{
    Document other{};
    IPtr<GAction> fresh = IPtr<GAction>::adopt(newCellAction(other, 0, 1));
    // The action was never performed, so recording refuses it and gives it no node. Recorded in
    // this state, it could be undone without ever having been done.
    EXPECT_FALSE(history->recordPerformedAction(fresh));
    EXPECT_EQ(history->getUndoAction(), nullptr);
    EXPECT_EQ(fresh->getNode(), nullptr);

    std::vector<std::string> log;
    IPtr<LoggingStep> failing = IPtr<LoggingStep>::adopt(new LoggingStep(log, "f"));
    failing->failDo = true;
    // The step fails while being done, so nothing reaches the history and the listener hears
    // nothing.
    EXPECT_FALSE(performAndRecord(failing, u"fails", history));
    EXPECT_EQ(history->getUndoAction(), nullptr);
    EXPECT_TRUE(listener->codes.empty());
}

TEST_F(UndoHistory, NewRecordingDropsTheUndoneActions)
{
    record(0, 1, "one");
    clock.advance(1000);
    GAction* two = record(0, 2, "two");
    ASSERT_TRUE(history->undo());
    // Takes a reference while the history still owns the action. The next recording drops the
    // undone "two", and without this the checks below would read a deleted object.
    IPtr<GAction> keep(two);
    clock.advance(1000);
    record(1, 3, "three");
    EXPECT_EQ(history->getRedoAction(), nullptr);
    // A dropped action loses its link to the node, and the count of 1 shows that only this test
    // still holds it.
    EXPECT_EQ(keep->getNode(), nullptr);
    EXPECT_EQ(keep->getRefCount(), 1);
    EXPECT_EQ(donePath(), (std::vector<std::string>{"one", "three"}));
}

TEST_F(UndoHistory, LimitKeepsTheNewestActionsOnThePath)
{
    struct Case
    {
        int32_t limit;
        std::vector<std::string> kept;
    };
    // Five actions are recorded under each limit. With 3 the two oldest, a and b, go and c, d, e
    // stay; with 1 only e stays.
    for (const Case& c : {Case{3, {"c", "d", "e"}}, Case{1, {"e"}}}) {
        IPtr<GActionProcessor> limited = IPtr<GActionProcessor>::adopt(new GActionProcessor());
        // The limit applies to histories that already exist: it is set after this one was built
        // and takes effect as the actions are recorded.
        setMaximumUndoCount(c.limit);
        std::vector<IPtr<GAction>> actions;
        for (const char* title : {"a", "b", "c", "d", "e"}) {
            IPtr<GAction> action = IPtr<GAction>::adopt(newCellAction(document, 0, 1));
            clock.advance(1000);
            ASSERT_TRUE(limited->performAction(action, String(title).text16()));
            actions.push_back(action);
        }
        std::vector<std::string> path;
        for (GActionNode* node = limited->getCurrent(); node->getAction(); node = node->getParent())
            path.insert(path.begin(), String(node->getAction()->getTitle()).text8());
        EXPECT_EQ(path, c.kept) << "limit " << c.limit;
        // After trimming, the oldest action kept hangs directly below the root, so the root still
        // has a single child.
        EXPECT_EQ(limited->getRoot()->countChildren(), 1);
        EXPECT_EQ(actions[0]->getNode(), nullptr);
        EXPECT_EQ(actions[0]->getRefCount(), 1);
        // The newest action is held by the vector and by the history. The first, checked above, is
        // held by the vector alone.
        EXPECT_EQ(actions[4]->getRefCount(), 2);
    }
}

TEST_F(UndoHistory, LimitOfZeroKeepsNothingButRecordingSucceeds)
{
    // Recorded while the limit is still -1. The next recording, under a limit of zero, must drop
    // this older entry too and not just leave out the new one.
    record(0, 1, "kept before");
    setMaximumUndoCount(0);
    IPtr<GAction> action = IPtr<GAction>::adopt(newCellAction(document, 1, 1));
    clock.advance(1000);
    EXPECT_TRUE(history->performAction(action));
    EXPECT_EQ(history->getUndoAction(), nullptr);
    EXPECT_EQ(history->getRoot()->countChildren(), 0);
    EXPECT_EQ(action->getRefCount(), 1);
    // Both edits stay in the document. Dropping an action from the history does not undo it.
    EXPECT_EQ(document, (Document{1, 1, 0, 0}));
}

// The Undo and Redo items show the actions a history holds: a history that drops them asks the
// menus again, else Undo stays enabled with the title of an action that is gone and does nothing.
TEST_F(UndoHistory, DroppingTheActionsPostsTheEditMenuUpdate)
{
    // Each case empties the history in its own way, and the loop then asks the same two questions
    // of both.
    const struct
    {
        const char* name;
        std::function<void()> drop;
    } cases[] = {
        {"a recording under a limit of zero",
         [this] {
             setMaximumUndoCount(0);
             IPtr<GAction> action = IPtr<GAction>::adopt(newCellAction(document, 1, 1));
             clock.advance(1000);
             EXPECT_TRUE(history->performAction(action));
         }},
        {"clearing the history", [this] { EXPECT_TRUE(history->clearHistory()); }},
    };
    for (const auto& c : cases) {
        // The first case leaves the limit at zero, under which the recording below would not be
        // kept.
        setMaximumUndoCount(-1);
        history->clearHistory();
        clock.advance(1000);
        record(0, 1, "kept before");
        ASSERT_NE(history->getUndoAction(), nullptr) << c.name;
        // The recording has posted an update of its own. It is taken away here, so that the one
        // found after the drop can only come from the drop.
        takeEditMenus();
        c.drop();
        EXPECT_EQ(history->getUndoAction(), nullptr) << c.name;
        EXPECT_TRUE(editMenusPosted()) << c.name;
    }
}

TEST_F(UndoHistory, QuickRepetitionsMergeIntoOneEntryWithTheNewTitle)
{
    struct Case
    {
        // Ticks between the two edits. The last case, 0x80000064, would be negative as a signed
        // 32-bit number, so a signed comparison would find it below 800 and merge.
        uint32_t gap;
        int entries;
    };
    // A gap of more than half the 32-bit tick range (about 25 days) is long, not negative.
    for (const Case& c : {Case{500, 1}, Case{900, 2}, Case{0x80000000u + 100u, 2}}) {
        IPtr<GActionProcessor> fresh = IPtr<GActionProcessor>::adopt(new GActionProcessor());
        Document cells{};
        clock.advance(5000);
        IPtr<GAction> first = IPtr<GAction>::adopt(newCellAction(cells, 0, 1, true));
        ASSERT_TRUE(fresh->performAction(first, u"first"));
        clock.advance(c.gap);
        IPtr<GAction> second = IPtr<GAction>::adopt(newCellAction(cells, 0, 2, true));
        ASSERT_TRUE(fresh->performAction(second, u"second"));
        int entries = 0;
        for (GActionNode* node = fresh->getCurrent(); node->getAction(); node = node->getParent())
            ++entries;
        EXPECT_EQ(entries, c.entries) << "gap " << c.gap;
        // Holds in every case: either the second edit has an entry of its own, or the merged entry
        // has taken over its title.
        EXPECT_EQ(String(fresh->getUndoAction()->getTitle()).text8(), std::string("second"));
        // Undoing all entries gives back the document before both edits.
        while (fresh->undo()) {
        }
        // For the merged entry this means that one undo goes back past both edits to 0, and does
        // not stop at the 1 set by the first.
        EXPECT_EQ(cells, (Document{})) << "gap " << c.gap;
    }
}

// The Undo item carries the title of the action it undoes: a merge that retitles that action
// asks the menus again.
TEST_F(UndoHistory, AMergeThatRetitlesTheActionPostsTheEditMenuUpdate)
{
    record(0, 1, "Nudge Left", true);
    takeEditMenus();
    clock.advance(100);
    record(0, 2, "Nudge Right", true);
    // One child below the root proves that the second edit was merged. Otherwise the update could
    // simply come from a new entry.
    ASSERT_EQ(history->getRoot()->countChildren(), 1);
    ASSERT_EQ(String(history->getUndoAction()->getTitle()).text8(), std::string("Nudge Right"));
    EXPECT_TRUE(editMenusPosted());
}

TEST_F(UndoHistory, EveryMergeRestartsTheWindow)
{
    // The four edits fall at 0, 700, 1400 and 2100 ticks. The last is far more than 800 from the
    // first but only 700 from the one before it, so all four merge only if the window counts from
    // the latest merge.
    for (int value = 1; value <= 4; ++value) {
        record(0, value, "step", true);
        clock.advance(700);
    }
    EXPECT_EQ(donePath().size(), 1u);
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(document, (Document{}));
    ASSERT_TRUE(history->redo());
    // Redo of the merged entry goes straight to the last value, 4, without the values between.
    EXPECT_EQ(document, (Document{4, 0, 0, 0}));
}

TEST_F(UndoHistory, QuickEditAfterAnUndoDoesNotMergeIntoAnActionWithUndoneOnesAfterIt)
{
    record(1, 10, "a", true);
    clock.advance(1000);
    record(1, 20, "b", true);
    clock.advance(100);
    ASSERT_TRUE(history->undo());
    clock.advance(100);
    // This edit comes 200 ticks after b was recorded, inside the window of 800, while the current
    // action is a. Going by time alone, c would merge into a although b still hangs below it.
    record(1, 30, "c", true);
    // c is an action of its own: the undone b is gone, and undo and redo keep the document whole.
    EXPECT_EQ(history->getRedoAction(), nullptr);
    EXPECT_EQ(donePath(), (std::vector<std::string>{"a", "c"}));
    ASSERT_TRUE(history->undo());
    // Undoing c gives back the 10 set by a. The 20 of the undone b must not return.
    EXPECT_EQ(document[1], 10);
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(document[1], 0);
}

TEST_F(UndoHistory, GroupsRecordOnceAtTheOutermostEnd)
{
    ASSERT_TRUE(history->beginGroup());
    // Groups nest by counting: each beginGroup needs an endGroup, and only the last of these
    // records.
    ASSERT_TRUE(history->beginGroup());
    EXPECT_TRUE(history->isBusy());
    IPtr<GAction> one = IPtr<GAction>::adopt(newCellAction(document, 0, 1));
    EXPECT_TRUE(history->performAction(one));
    // Inside a group the step moves into the group's action. The action passed in is left without
    // targets and gets no node, though performAction reports success.
    EXPECT_EQ(one->countTargets(), 0);
    EXPECT_EQ(one->getNode(), nullptr);
    clock.advance(1000);
    record(1, 2);
    EXPECT_EQ(history->getUndoAction(), nullptr);
    // Undo is refused while a group is open, even though both edits have already changed the
    // document.
    EXPECT_FALSE(history->undo());
    // False here means that nothing was recorded yet. The inner title is not used either; the
    // entry is named by the outermost end.
    EXPECT_FALSE(history->endGroup(u"inner"));
    EXPECT_TRUE(history->endGroup(u"Both"));
    EXPECT_FALSE(history->isBusy());
    ASSERT_NE(history->getUndoAction(), nullptr);
    EXPECT_EQ(history->getUndoAction()->countTargets(), 2);
    EXPECT_EQ(String(history->getUndoAction()->getTitle()).text8(), std::string("Both"));
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(document, (Document{}));
    // With no group open there is nothing to end, so the call is refused.
    EXPECT_FALSE(history->endGroup(nullptr));
}

TEST_F(UndoHistory, EmptyGroupRecordsNothing)
{
    history->beginGroup();
    // A group that collected no step leaves no empty entry behind and announces no change, but it
    // is still closed.
    EXPECT_FALSE(history->endGroup(u"nothing"));
    EXPECT_EQ(history->getRoot()->countChildren(), 0);
    EXPECT_TRUE(listener->codes.empty());
}

TEST_F(UndoHistory, GlobalGroupGoesToTheFirstRecordingProcessor)
{
    ASSERT_TRUE(beginGlobalGroup());
    // Unlike the groups of a history, the global group does not nest, so a second begin is refused
    // and needs no end of its own.
    EXPECT_FALSE(beginGlobalGroup());
    record(0, 1);
    clock.advance(1000);
    record(1, 1);
    // The history never called beginGroup. Its first recording made it take up the global group,
    // and the second edit joined the same one.
    EXPECT_TRUE(history->isGroupOpen());
    EXPECT_TRUE(endGlobalGroup(u"Macro"));
    EXPECT_FALSE(history->isGroupOpen());
    EXPECT_EQ(donePath(), (std::vector<std::string>{"Macro"}));
    EXPECT_FALSE(endGlobalGroup(nullptr));
    ASSERT_TRUE(beginGlobalGroup());
    // No history recorded anything during this global group, so there is nothing to close with an
    // entry.
    EXPECT_FALSE(endGlobalGroup(nullptr));
}

TEST_F(UndoHistory, SuspensionRefusesUndoAndPostsAtTheEdgesOnly)
{
    record(0, 1, "one");
    takeEditMenus();
    history->suspend(true);
    EXPECT_TRUE(editMenusPosted());
    takeEditMenus();
    // Suspension is counted. The count goes from 1 to 2, undo stays refused as before, and so the
    // menus need no update.
    history->suspend(true);
    EXPECT_FALSE(editMenusPosted());
    EXPECT_FALSE(history->undo());
    history->suspend(false);
    EXPECT_FALSE(editMenusPosted());
    EXPECT_FALSE(history->undo());
    // The count reaches 0 with this second release. Only now is undo possible again, and the menus
    // are asked a second time.
    history->suspend(false);
    EXPECT_TRUE(editMenusPosted());
    EXPECT_TRUE(history->undo());
    // One release too many leaves the count at 0. If it fell to -1, the next suspend would only
    // bring it back to 0 and have no effect.
    history->suspend(false);
    EXPECT_EQ(history->getSuspendCount(), 0);
    EXPECT_FALSE(history->isBusy());
}

TEST_F(UndoHistory, UndoingAnEarlierActionMovesItBelowTheCurrentNode)
{
    GAction* a = record(0, 1, "a");
    clock.advance(1000);
    record(1, 2, "b");
    clock.advance(1000);
    record(2, 3, "c");
    // The actions touch different cells, so a can be undone on its own while the values set by b
    // and c stay.
    ASSERT_TRUE(history->undoAction(a));
    EXPECT_EQ(document, (Document{0, 2, 3, 0}));
    EXPECT_EQ(donePath(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(history->getRedoAction(), a);
    // Nodes have changed places in the tree, so their numbers must not count as valid after the
    // move.
    EXPECT_EQ(history->getFlags() & GActionProcessor::kNumbersValidFlag, 0);
    // The node of a now lies below c, so redoing it makes it the newest action instead of putting
    // it back in front of b.
    ASSERT_TRUE(history->redoAction(a));
    EXPECT_EQ(document, (Document{1, 2, 3, 0}));
    EXPECT_EQ(donePath(), (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(UndoHistory, OnlyActionsStillInTheTreeAreUndoneOrRemoved)
{
    // With room for two, recording c drops a. The references taken here keep all three actions
    // usable after the history lets go of them.
    setMaximumUndoCount(2);
    IPtr<GAction> a(record(0, 1, "a"));
    clock.advance(1000);
    IPtr<GAction> b(record(1, 2, "b"));
    clock.advance(1000);
    IPtr<GAction> c(record(2, 3, "c"));
    IPtr<GActionProcessor> other = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    Document elsewhere{};
    IPtr<GAction> foreign = IPtr<GAction>::adopt(newCellAction(elsewhere, 0, 4));
    ASSERT_TRUE(other->performAction(foreign));
    // The action is still in the done state, but having no node in this tree is enough to refuse
    // it.
    EXPECT_FALSE(history->undoAction(a)) << "trimmed by the limit";
    EXPECT_FALSE(history->undoAction(foreign));
    EXPECT_FALSE(history->removeAction(foreign));
    EXPECT_FALSE(other->undoAction(b));
    ASSERT_TRUE(history->undoAction(b)) << "kept below the root";
    EXPECT_EQ(document, (Document{1, 0, 3, 0}));
    // By now b is undone and lies below c. Removing it takes away the redo and leaves the document
    // as it is.
    ASSERT_TRUE(history->removeAction(b));
    EXPECT_FALSE(history->redoAction(b));
    EXPECT_FALSE(history->removeAction(b));
    ASSERT_TRUE(history->undoAction(c));
    EXPECT_EQ(document, (Document{1, 0, 0, 0}));
    EXPECT_TRUE(other->undoAction(foreign));
    EXPECT_EQ(elsewhere[0], 0);
}

TEST_F(UndoHistory, UndoAndRedoRefuseWrongActions)
{
    GAction* a = record(0, 1, "a");
    IPtr<GActionProcessor> other = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    EXPECT_FALSE(other->undoAction(a));
    // The action is done and not undone, so there is nothing to redo.
    EXPECT_FALSE(history->redoAction(a));
    EXPECT_FALSE(history->undoAction(nullptr));
    Document loose{};
    IPtr<GAction> unrecorded = IPtr<GAction>::adopt(newCellAction(loose, 0, 5));
    // Performed without any history. Undoing it through one is refused, and the value 5 stays.
    ASSERT_TRUE(unrecorded->perform());
    EXPECT_FALSE(history->undoAction(unrecorded));
    EXPECT_EQ(loose[0], 5);
    EXPECT_EQ(document, (Document{1, 0, 0, 0}));
}

TEST_F(UndoHistory, FailingUndoLeavesTheHistoryWhereItWas)
{
    std::vector<std::string> log;
    IPtr<LoggingStep> step = IPtr<LoggingStep>::adopt(new LoggingStep(log, "s"));
    ASSERT_TRUE(performAndRecord(step, u"s", history));
    GAction* recorded = history->getUndoAction();
    // Set only after recording, since the test needs an entry that was done properly and then
    // cannot be undone.
    step->failUndo = true;
    listener->codes.clear();
    EXPECT_FALSE(history->undo());
    // The current node moves only when the undo succeeds. The same action stays next in line,
    // still counts as done, and no code is sent.
    EXPECT_EQ(history->getUndoAction(), recorded);
    EXPECT_EQ(recorded->getState(), kActionDone);
    EXPECT_TRUE(listener->codes.empty());
}

TEST_F(UndoHistory, HookHearsRecordUndoAndRedo)
{
    RecordingHook hook;
    history->setHook(&hook);
    record(0, 1, "a");
    history->undo();
    history->redo();
    // The hook lives on the stack of this test and the history in the fixture lives longer, so it
    // must be taken off before the test ends.
    history->setHook(nullptr);
    EXPECT_EQ(hook.calls, (std::vector<std::string>{"record a", "undo a", "redo a"}));
}

// The hook is told of an action with the group it joins open: the global group from its first
// action on, the history's own as soon as it begins; of one outside a group with none open.
TEST_F(UndoHistory, TheHookSeesTheGroupAnActionJoinsOpen)
{
    struct GroupHook final : IActionProcessorHook
    {
        explicit GroupHook(GActionProcessor& history) : history(history) {}
        // Asks at the moment of the call, since by the end of the test every group is closed and
        // the answer would be lost.
        void willRecord(GAction*) override { open.push_back(history.isGroupOpen()); }
        void didUndo(GAction*) override {}
        void didRedo(GAction*) override {}
        GActionProcessor& history;
        std::vector<bool> open;
    } hook(*history);
    history->setHook(&hook);
    ASSERT_TRUE(beginGlobalGroup());
    record(0, 1);
    record(1, 1);
    EXPECT_TRUE(endGlobalGroup(u"Macro"));
    clock.advance(1000);
    record(2, 1);
    history->beginGroup();
    record(3, 1);
    EXPECT_TRUE(history->endGroup(u"Group"));
    history->setHook(nullptr);
    // The two edits of the global group give true twice, the lone edit false, and the one in the
    // history's own group true.
    EXPECT_EQ(hook.open, (std::vector<bool>{true, true, false, true}));
}

// Every node has a serial of its own; the root takes a new one when the limit drops the steps
// below it, and so when nothing is kept, and keeps its own at an undo back to it.
TEST_F(UndoHistory, ANodeHasASerialOfItsOwnAndARootThatLostItsStepsANewOne)
{
    const uint64_t first = history->getRoot()->getSerial();
    record(0, 1);
    const uint64_t one = history->getCurrent()->getSerial();
    clock.advance(1000);
    record(1, 1);
    EXPECT_NE(one, first);
    EXPECT_NE(history->getCurrent()->getSerial(), one);
    ASSERT_TRUE(history->undo());
    ASSERT_TRUE(history->undo());
    // Going back to the root by undo returns to the state it stood for all along, so its serial is
    // kept.
    EXPECT_EQ(history->getRoot()->getSerial(), first) << "undone";
    ASSERT_TRUE(history->redo());
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(history->getRoot()->getSerial(), first);
    setMaximumUndoCount(2);
    clock.advance(1000);
    // This third step exceeds the limit of two and drops the first. The root now stands for the
    // document after that first step, no longer for the empty one, hence the new serial.
    record(2, 1);
    const uint64_t trimmed = history->getRoot()->getSerial();
    EXPECT_NE(trimmed, first) << "the first step went";
    setMaximumUndoCount(0);
    clock.advance(1000);
    record(3, 1);
    // With a limit of zero the root is also the current node, and it stands for the document after
    // the latest edit.
    EXPECT_EQ(history->getCurrent(), history->getRoot());
    EXPECT_NE(history->getRoot()->getSerial(), trimmed) << "nothing kept";
}

TEST_F(UndoHistory, ObserverHearsEveryRecordedActionButNotMerges)
{
    hooktest::ActivityRecorder observer;
    record(2, 7, "Set", true);
    clock.advance(100);
    record(2, 8, "Set", true);
    // Only the first edit is heard, with the value 7. The second, 100 ticks later, merges into it,
    // and its 8 is not reported.
    EXPECT_EQ(observer.heard, (std::vector<std::string>{"action:Edit/Set/Set/cell 2 = 7"}));
}

TEST_F(UndoHistory, RemoveActionLetsItsChildrenTakeItsPlace)
{
    record(0, 1, "a");
    clock.advance(1000);
    GAction* b = record(1, 1, "b");
    clock.advance(1000);
    record(2, 1, "c");
    listener->codes.clear();
    takeEditMenus();
    ASSERT_TRUE(history->removeAction(b));
    EXPECT_EQ(donePath(), (std::vector<std::string>{"a", "c"}));
    // Removal is announced as a change of the tree and not as an undo. The node of c moves up to
    // a, in the place b had.
    EXPECT_EQ(listener->codes, (std::vector<int32_t>{kChangeTree}));
    EXPECT_TRUE(editMenusPosted());
    // Removing c drops the reference of the history, and c is used once more below, so the test
    // needs one of its own.
    IPtr<GAction> c(history->getUndoAction());
    ASSERT_TRUE(history->removeAction(c));
    // The current node itself was removed, so its parent becomes current.
    EXPECT_EQ(donePath(), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(history->removeAction(c));
}

TEST_F(UndoHistory, ClearLeavesOnlyTheRoot)
{
    record(0, 1, "a");
    clock.advance(1000);
    record(1, 1, "b");
    // Leaves one action done and one undone, so clearing has to drop both what lies on the path
    // and what lies below the current node.
    history->undo();
    listener->codes.clear();
    EXPECT_TRUE(history->clearHistory());
    EXPECT_EQ(history->getUndoAction(), nullptr);
    EXPECT_EQ(history->getRedoAction(), nullptr);
    EXPECT_EQ(history->getCurrent(), history->getRoot());
    EXPECT_EQ(listener->codes, (std::vector<int32_t>{kChangeCleared}));
}

TEST_F(UndoHistory, ChangeDeliveryClearsTheTreeChangedFlag)
{
    record(0, 1, "a");
    // Recording announces its change, and that delivery has already cleared the flag.
    EXPECT_EQ(history->getFlags() & GActionProcessor::kTreeChangedFlag, 0);
    // Changes the tree without a delivery, so the flag stays set until changed is called.
    history->deleteChildren(history->getRoot());
    EXPECT_NE(history->getFlags() & GActionProcessor::kTreeChangedFlag, 0);
    history->changed(kChangeTree);
    EXPECT_EQ(history->getFlags() & GActionProcessor::kTreeChangedFlag, 0);
}

TEST_F(UndoHistory, PerformAndRecordFallsBackToTheGlobalProcessor)
{
    std::vector<std::string> log;
    IPtr<LoggingStep> step = IPtr<LoggingStep>::adopt(new LoggingStep(log, "s"));
    setGlobalProcessor(nullptr);
    EXPECT_FALSE(performAndRecord(step, u"s"));
    // Without a processor the step is not even done, since a change that no history can record
    // could not be undone.
    EXPECT_TRUE(log.empty());
    setGlobalProcessor(history);
    EXPECT_TRUE(performAndRecord(step, u"s"));
    EXPECT_EQ(log, (std::vector<std::string>{"do s"}));
    ASSERT_NE(history->getUndoAction(), nullptr);
    EXPECT_TRUE(history->getUndoAction()->containsTarget(step));
    {
        IPtr<GActionProcessor> transient = IPtr<GActionProcessor>::adopt(new GActionProcessor());
        setGlobalProcessor(transient);
    }
    // The global processor is not kept alive by being set. When the transient history is destroyed
    // at the end of its scope, the global pointer goes back to null and does not dangle.
    EXPECT_EQ(getGlobalProcessor(), nullptr);
}

TEST(GActionProcessorClass, IsRegisteredAndAnswersItsTypes)
{
    IPtr<GActionProcessor> history = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    EXPECT_TRUE(history->isTypeOf("GActionProcessorBase"));
    EXPECT_TRUE(history->isTypeOf("FObject"));
    // isTypeOf accepts the base classes as well, while isA asks for the exact class.
    EXPECT_FALSE(history->isA("GActionProcessorBase"));
    EXPECT_EQ(history->getCurrent(), history->getRoot());
    EXPECT_EQ(history->getRoot()->getAction(), nullptr);
}

} // namespace
} // namespace vorn
