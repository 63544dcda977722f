// Tests of the command preparer: one action of several edits through the history against the
// stored project, the post macro after every main command, refusals, splits and the ways of
// finishing.
#include "engine/mcommandpreparer.h"

#include "automation/mautomationnode.h"
#include "automation/mparamevent.h"
#include "engine/mcontext.h"
#include "engine/minsertcommand.h"
#include "engine/mmacrocommand.h"
#include "engine/mreplacecommand.h"
#include "engine/mvirtualgroup.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testcontexts.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using test::ProbeCommand;
using test::SmallProject;
using test::startsOf;
using test::storedProject;

// Events at 0, 2 and 4 s (1 s long) on the track "Piano" and one at 1 s on the track "Bass".
struct PreparerTest : ::testing::Test
{
    // The local smart pointers give up their references when the function returns, so the track
    // event has to hold its own to the node and the implementation. The track event itself is
    // passed raw to the root list, and the returned pointer is borrowed from the project.
    MTrackEvent* addBass()
    {
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        node->setName(ConstString("Bass"));
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        auto* track = new MTrackEvent(node.get(), implementation.get());
        // The track joins the project before its event does, so the leaf at 1 s goes into a list
        // that already belongs to the root.
        project.root->getListNode()->addEvent(track);
        track->getListNode()->addEvent(test::makeLeaf(1.0));
        return track;
    }
    // The batch is ended through a static call and so does not go away with the fixture. Closing
    // it after each test keeps a batch left open by one test from reaching the next.
    void TearDown() override { MReplaceCommand::endReplacementBatch(); }

    GActionProcessor* history() const { return project.root->getActionProcessor(); }

    // Before the project: the history's commands write into it when they are released.
    std::vector<std::string> log;
    // Members are built in the order they are declared, and those below depend on it: addBass()
    // reads project.root, and the contexts read the root, the track and the bass. Destruction runs
    // the other way, so the project goes before the log.
    SmallProject project{{0.0, 2.0, 4.0}};
    MTrackEvent* bass = addBass();
    MContext top;
    // Contexts are chained from the outside in, top to root to track. The edits take the context
    // of the track the event lies in, and a move between tracks takes both.
    MContext rootContext{top, project.root.get()};
    MContext piano{rootContext, project.track};
    MContext bassContext{rootContext, bass};
};

// Five edits on two tracks are collected before anything is performed, then performed by one
// commit. Undo and redo are checked against the whole stored project, so a change outside the
// edited events would show up as well.
TEST_F(PreparerTest, SeveralEditsBecomeOneUndoableStep)
{
    const std::string before = storedProject(project.root.get());
    MEvent* first = project.eventAt(0);
    MEvent* second = project.eventAt(1);
    MEvent* third = project.eventAt(2);
    {
        // The preparer is gone before the undo below, so what undo and redo need must be held by
        // the history and not by the preparer.
        MCommandPreparer preparer(project.root.get());
        preparer.insertEvent(test::makeLeaf(6.0), piano, false);
        preparer.moveEvent(first, piano, bassContext, 3.0, 0);
        // The event runs from 2 to 3 s. Its end goes to 3.5 s while its start stays, which gives
        // the length 1.5 checked below.
        preparer.sizeEnd(second, piano, 3.5);
        // The event runs from 4 to 5 s. Its start goes to 3.75 s and the end stays at 5 s, so the
        // length becomes 1.25.
        preparer.moveStart(third, piano, 3.75);
        // The index is looked up while the move into the bass is still only collected, so index 0
        // is the event at 1 s. After the commit the same index would give the moved event at 3 s.
        ASSERT_TRUE(preparer.removeEvent(bass->getListNode()->eventAt(0), bassContext, false, false));
        ASSERT_TRUE(preparer.commit(u"Edit"));
        // A commit hands the collected commands over, which leaves the preparer empty.
        EXPECT_TRUE(preparer.isEmpty());
    }
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{2.0, 3.75, 6.0}));
    EXPECT_EQ(startsOf(bass->getListNode()), (std::vector<double>{3.0}));
    EXPECT_EQ(second->getLength(), 1.5);
    EXPECT_EQ(third->getLength(), 1.25);
    const std::string after = storedProject(project.root.get());
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    // One undo has used up the history, so the five edits were recorded as a single step and not
    // one by one.
    EXPECT_EQ(history()->getUndoAction(), nullptr);
    ASSERT_TRUE(history()->redo());
    EXPECT_EQ(storedProject(project.root.get()), after);
}

// The post macro runs once, behind the last main command, and not once per command. The log holds
// no release either, since the history keeps the commands of the committed step.
TEST_F(PreparerTest, ThePostMacroRunsAfterEveryMainCommand)
{
    MCommandPreparer preparer(project.root.get());
    // The post command is added first on purpose: if commands simply ran in the order of the
    // calls, "do post" would lead the log.
    preparer.addPostCommand(new ProbeCommand(&log, "post"));
    preparer.addCommand(new ProbeCommand(&log, "first"));
    preparer.addCommand(new ProbeCommand(&log, "second"));
    ASSERT_TRUE(preparer.commit(u"Edit"));
    EXPECT_EQ(log, (std::vector<std::string>{"do first", "do second", "do post"}));
}

// An empty preparer and one whose requests were all refused must behave alike: the commit returns
// false and the history gets no step. An empty step would cost the user an undo that does nothing.
TEST_F(PreparerTest, NothingCollectedIsNeitherPerformedNorRecorded)
{
    MCommandPreparer empty(project.root.get());
    EXPECT_FALSE(empty.commit(u"Edit"));
    EXPECT_TRUE(empty.isEmpty());
    MCommandPreparer refused(project.root.get());
    MEvent* locked = project.eventAt(0);
    // With both locks set, the move, the move inside the track, the split and both kinds of
    // unforced removal are refused. The flags are set directly on the event, so the history is
    // still empty when it is checked.
    locked->setFlags(locked->getFlags() | MEvent::kPositionLocked | MEvent::kOthersLocked);
    refused.moveEvent(locked, piano, bassContext, 5.0, 0);
    refused.moveEventInside(locked, piano, 5.0, 0, -1);
    EXPECT_FALSE(refused.removeEvent(locked, piano, false, false));
    EXPECT_FALSE(refused.removeEvent(locked, piano, true, false));
    // The position 0.5 is the middle of the event from 0 to 1 s, far from both borders, so it is
    // the lock that makes the split fail and not the border rule.
    EXPECT_EQ(refused.splitAt(locked, piano, 0.5), nullptr);
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_FALSE(refused.commit(u"Edit"));
    EXPECT_EQ(history()->getUndoAction(), nullptr);
    // The last argument forces the removal past both locks. It comes last because the preparer is
    // no longer empty afterwards. It is not committed, so the event stays in the project.
    EXPECT_TRUE(refused.removeEvent(locked, piano, false, true));
}

// The third argument of removeEvent makes the position lock by itself a reason to refuse. Without
// it, an event with just that lock can be removed.
TEST_F(PreparerTest, APositionLockAloneRefusesOnlyWhenAskedFor)
{
    MEvent* event = project.eventAt(1);
    event->setFlags(event->getFlags() | MEvent::kPositionLocked);
    MCommandPreparer preparer(project.root.get());
    EXPECT_FALSE(preparer.removeEvent(event, piano, true, false));
    // The same preparer accepts the removal right after having refused it, so a refusal leaves
    // nothing behind that would block later requests.
    EXPECT_TRUE(preparer.removeEvent(event, piano, false, false));
    ASSERT_TRUE(preparer.commit(u"Delete"));
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 4.0}));
}

// The event runs from 2 to 3 s. Positions 0.00005 s inside either border are turned down, as is
// 5.0 beyond the end, so a split leaves no sliver of an event.
TEST_F(PreparerTest, SplitsNearTheBordersAreNotMadeAndFurtherPositionsJoinTheSplit)
{
    MEvent* event = project.eventAt(1);
    MCommandPreparer preparer(project.root.get());
    EXPECT_EQ(preparer.splitAt(event, piano, 2.00005), nullptr);
    EXPECT_EQ(preparer.splitAt(event, piano, 2.99995), nullptr);
    EXPECT_EQ(preparer.splitAt(event, piano, 5.0), nullptr);
    MSplitCommand* split = preparer.splitAt(event, piano, 2.5);
    ASSERT_NE(split, nullptr);
    // A further position joins the split already collected instead of starting another one: 2.5
    // and 2.25 together cut the event into pieces starting at 2, 2.25 and 2.5.
    EXPECT_TRUE(preparer.splitAgain(split, 2.25));
    // Without a split to join, the call still returns true but makes no cut, so no event starts at
    // 2.75 in the result. A caller cannot tell from the return value that a cut was added.
    EXPECT_TRUE(preparer.splitAgain(nullptr, 2.75));
    ASSERT_TRUE(preparer.commit(u"Split"));
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 2.0, 2.25, 2.5, 4.0}));
}

TEST_F(PreparerTest, ANewPriorityIsTheNodesNextOne)
{
    // One event is raised to priority 6, so the next free priority of the node is 7. The value
    // depends on the other events in the node and not on their count, which would give 3 or 4.
    project.eventAt(1)->setPriority(6);
    test::LeafEvent* inserted = test::makeLeaf(8.0);
    MCommandPreparer preparer(project.root.get());
    preparer.insertEvent(inserted, piano, true);
    // The priority is already set when the insertion is collected, before the commit puts the
    // event into the list.
    EXPECT_EQ(inserted->getPriority(), 7);
    // A node counts as affected as soon as a collected command concerns it. Nothing has been
    // performed yet, and the untouched bass list is not reported.
    EXPECT_TRUE(preparer.isNodeAffected(project.trackNode()));
    EXPECT_FALSE(preparer.isNodeAffected(bass->getListNode()));
    ASSERT_TRUE(preparer.commit(u"Insert"));
    EXPECT_EQ(project.trackNode()->countEvents(), 4);
}

// Both calls fill an action supplied by the caller. Recording leaves the project as it was, while
// committing performs the edit and makes it a step that the history can undo.
TEST_F(PreparerTest, RecordingIntoAnActionPerformsNothingAndCommittingIntoOneDoes)
{
    const std::string before = storedProject(project.root.get());
    // The action is created outside the inner scope and so outlives the preparer. It must keep the
    // recorded commands on its own.
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction);
    {
        MCommandPreparer preparer(project.root.get());
        preparer.sizeStart(project.eventAt(0), piano, 0.5);
        ASSERT_TRUE(preparer.recordIntoAction(action.get(), u"Size"));
    }
    EXPECT_EQ(storedProject(project.root.get()), before);
    // What was collected arrives in the action as a single target, however it is made up inside.
    EXPECT_EQ(action->countTargets(), 1);
    IPtr<GAction> performed = IPtr<GAction>::adopt(new GAction);
    {
        MCommandPreparer preparer(project.root.get());
        preparer.sizeStart(project.eventAt(0), piano, 0.5);
        ASSERT_TRUE(preparer.commitIntoAction(performed.get(), u"Size"));
    }
    EXPECT_EQ(project.eventAt(0)->getStart(), 0.5);
    // The undo goes through the project's history and not through the action, so committing into
    // an action must also have entered it there.
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
}

// The edit is performed at once without an undo step: the event at 4 s goes to 1 s and the list is
// ordered anew as 0, 1, 2.
TEST_F(PreparerTest, ExecutingNowLeavesTheHistoryAlone)
{
    MCommandPreparer preparer(project.root.get());
    preparer.moveEventInside(project.eventAt(2), piano, 1.0, 0, -1);
    EXPECT_TRUE(preparer.executeNow());
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 1.0, 2.0}));
    EXPECT_EQ(history()->getUndoAction(), nullptr);
    // Unlike a commit, executing now keeps the performed commands in the preparer's macro, so it
    // does not count as empty. The finishes below must therefore tell performed commands from
    // queued ones.
    EXPECT_FALSE(preparer.isEmpty());
}

// Commands performed by executeNow stay in the macro, so a later finish must skip them. Taking
// them again would perform an edit twice, or let an undo take back something the step did not do.
TEST_F(PreparerTest, AFinishAfterExecutingNowTakesOnlyTheCommandsCollectedSince)
{
    struct Finish
    {
        const char* name;
        // Each finish is wrapped to the same signature. Those that need no action ignore the
        // second argument.
        std::function<bool(MCommandPreparer&, GAction*)> run;
        // Whether the finish performs what it takes.
        bool performs;
    };
    const std::vector<Finish> finishes = {
        {"executeNow", [](MCommandPreparer& preparer, GAction*) { return preparer.executeNow(); }, true},
        {"commit", [](MCommandPreparer& preparer, GAction*) { return preparer.commit(u"Edit"); }, true},
        {"commitIntoAction",
         [](MCommandPreparer& preparer, GAction* action) { return preparer.commitIntoAction(action, u"Edit"); }, true},
        {"recordIntoAction",
         [](MCommandPreparer& preparer, GAction* action) { return preparer.recordIntoAction(action, u"Edit"); },
         false},
    };
    for (const Finish& finish : finishes) {
        SCOPED_TRACE(finish.name);
        // The log is shared by all rounds, and actions of earlier rounds write their releases into
        // it, so it is emptied before each one.
        log.clear();
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction);
        {
            // The preparer is destroyed before the log is read. Its remaining commands may then
            // add release entries, which is why the comparison below picks out the entries that
            // start with "do ".
            MCommandPreparer preparer(project.root.get());
            preparer.addCommand(new ProbeCommand(&log, "first"));
            preparer.addPostCommand(new ProbeCommand(&log, "first post"));
            ASSERT_TRUE(preparer.executeNow());
            // No post command is added for the second batch. "do first post" must still appear
            // just once, so a post command performed with the first batch is used up there.
            preparer.addCommand(new ProbeCommand(&log, "second"));
            ASSERT_TRUE(finish.run(preparer, action.get()));
        }
        std::vector<std::string> performed;
        std::copy_if(log.begin(), log.end(), std::back_inserter(performed),
                     [](const std::string& entry) { return entry.rfind("do ", 0) == 0; });
        std::vector<std::string> expected = {"do first", "do first post"};
        if (finish.performs)
            expected.push_back("do second");
        EXPECT_EQ(performed, expected);
        // The name is a plain character pointer. Making a string of one side compares the text,
        // where two bare pointers would compare addresses.
        if (finish.name == std::string("recordIntoAction")) {
            ASSERT_EQ(action->countTargets(), 1);
            // The recorded step holds the command collected since, not the performed ones.
            log.clear();
            // Recording performed nothing, so the action is performed by hand here to show what it
            // holds.
            ASSERT_TRUE(action->perform());
            EXPECT_EQ(log, (std::vector<std::string>{"do second"}));
        }
        if (finish.name == std::string("commit") || finish.name == std::string("commitIntoAction")) {
            // Undoing the step takes back what it performed, and only that.
            log.clear();
            // The first batch was run outside the history, so the undo must log "undo second" and
            // nothing about "first" or its post command.
            ASSERT_TRUE(history()->undo());
            EXPECT_EQ(log, (std::vector<std::string>{"undo second"}));
        }
    }
}

// The queued view of a list as pairs of event and start, for comparing.
std::vector<std::pair<const MEvent*, double>> viewOf(MCommandPreparer& preparer, const MListNode* list)
{
    // Pairs can be compared with == and keep the order of the queued view, so the checks cover the
    // order of the events as well as their starts.
    std::vector<std::pair<const MEvent*, double>> view;
    for (const MCommandPreparer::QueuedEvent& queued : preparer.queuedStarts(list))
        view.emplace_back(queued.event, queued.start);
    return view;
}

// Passes the insertion of one event.
class InsertionOf : public CmObjectFilter
{
public:
    explicit InsertionOf(const MEvent* event) : event_(event) {}
    bool test(CmObject* item) override
    {
        // The type name is checked before the cast, since the macro offers commands of other kinds
        // too. A null item simply does not pass.
        return item && item->isTypeOf("MInsertCommand", true) &&
               static_cast<MInsertCommand*>(item)->getEvent() == event_;
    }

private:
    const MEvent* event_;
};

// The view is read once, then a command leaves the macro while the main macro's command count ends
// up as before. A preparer that remembered its view and checked only that count would still list
// the removed event.
TEST_F(PreparerTest, TheQueuedViewForgetsCommandsThatLeftTheMacroAfterItWasRead)
{
    enum class Left
    {
        // From a sub-macro that keeps another command: the main macro keeps its count.
        fromASubMacro,
        // As many commands added after the removal as it took out.
        asManyAsAreAddedAfter,
        // Taken out of a sub-macro by a filter.
        byAFilter,
    };
    MListNode* list = project.trackNode();
    for (Left how : {Left::fromASubMacro, Left::asManyAsAreAddedAfter, Left::byAFilter}) {
        SCOPED_TRACE(int(how));
        MCommandPreparer preparer(project.root.get());
        MEvent* gone = test::makeLeaf(6.0);
        MEvent* kept = test::makeLeaf(8.0);
        // The insertion goes straight into the main macro here, since this case is about the count
        // being restored there. The other two cases put both insertions into a sub-macro, which
        // counts as one command whatever it holds.
        if (how == Left::asManyAsAreAddedAfter) {
            preparer.insertEvent(gone, piano, false);
        } else {
            auto* inner = new MMacroCommand;
            inner->addCommand(new MInsertCommand(gone, list));
            inner->addCommand(new MInsertCommand(kept, list));
            preparer.addCommand(inner);
        }
        // Three events are stored in the list, plus one queued insertion or two. Reading the view
        // here matters: without a first read there would be no older answer to go stale.
        ASSERT_EQ(viewOf(preparer, list).size(), how == Left::asManyAsAreAddedAfter ? 4u : 5u);
        // Taking the insertion out releases it and the event it owns.
        MMacroCommand* macro = preparer.getMacroCommand();
        const int32_t count = macro->countCommands();
        if (how == Left::byAFilter) {
            InsertionOf filter(gone);
            // The filter call returns false even though it takes the insertion out. The return
            // value says nothing about the removal, which is proved by the view compared below.
            EXPECT_FALSE(macro->matches(&filter, 1, nullptr));
        } else {
            EXPECT_TRUE(macro->removeCommandsOnObject(gone));
        }
        // One insertion left the main macro and one is added, so the count is back at 1. The two
        // cases with a sub-macro need no such step, because the other insertion keeps it alive.
        if (how == Left::asManyAsAreAddedAfter)
            preparer.insertEvent(kept, piano, false);
        // The equal count is the condition for the whole test. If it differed, even a plain
        // comparison of counts would notice the change.
        ASSERT_EQ(macro->countCommands(), count);
        const std::vector<std::pair<const MEvent*, double>> expected = {{project.eventAt(0), 0.0},
                                                                        {project.eventAt(1), 2.0},
                                                                        {project.eventAt(2), 4.0},
                                                                        {kept, 8.0}};
        EXPECT_EQ(viewOf(preparer, list), expected);
        // Commands added later are still seen, as by a preparer that reads the macro afresh.
        MEvent* later = test::makeLeaf(10.0);
        preparer.insertEvent(later, piano, false);
        const std::vector<std::pair<const MEvent*, double>> view = viewOf(preparer, list);
        {
            // The second preparer is built on the same macro and has no earlier answer to lean on,
            // so its view is the measure for the first one's. It is gone again before the commit.
            MCommandPreparer afresh(project.root.get(), macro);
            EXPECT_EQ(view, viewOf(afresh, list));
        }
        ASSERT_EQ(view.size(), 5u);
        EXPECT_EQ(view.back(), (std::pair<const MEvent*, double>{later, 10.0}));
        ASSERT_TRUE(preparer.commit(u"Insert"));
        EXPECT_EQ(startsOf(list), (std::vector<double>{0.0, 2.0, 4.0, 8.0, 10.0}));
        // The list is back at 0, 2 and 4 s, which the next round expects at its start.
        ASSERT_TRUE(history()->undo());
    }
}

// After a performed step leaves the macro, the queued command moves up in its numbering. A
// preparer that remembered only how many commands were performed would then take the queued
// insertion for a performed one, and neither the view nor the commit would have it.
TEST_F(PreparerTest, AQueuedEditStaysQueuedWhenAPerformedStepLeavesTheMacro)
{
    // A step inserting at 6 s is performed, maybe a second one, an insertion at 8 s is queued,
    // and a performed step is emptied and leaves the main macro.
    enum class Second
    {
        none,
        // Inserts an event at 7 s.
        stays,
        // Inserts an event at 7 s and removes it.
        insertedAndRemoved,
    };
    struct Way
    {
        const char* name;
        Second second;
        // Takes one performed step out of the macro. The second event is null when the way uses
        // just one step, so such a way must not touch it.
        std::function<void(MMacroCommand* macro, MEvent* first, MEvent* second)> takeOut;
    };
    const std::vector<Way> ways = {
        {"removeCommandsOnObject, the only step", Second::none,
         [](MMacroCommand* macro, MEvent* first, MEvent*) { EXPECT_TRUE(macro->removeCommandsOnObject(first)); }},
        {"removeCommandsOnObject, the first step", Second::stays,
         [](MMacroCommand* macro, MEvent* first, MEvent*) { EXPECT_TRUE(macro->removeCommandsOnObject(first)); }},
        {"removeCommandsOnObject, the second step", Second::stays,
         [](MMacroCommand* macro, MEvent*, MEvent* second) { EXPECT_TRUE(macro->removeCommandsOnObject(second)); }},
        {"filter, the second step", Second::stays,
         [](MMacroCommand* macro, MEvent*, MEvent* second) {
             InsertionOf filter(second);
             // As above, false is returned although the matching insertion is taken out.
             EXPECT_FALSE(macro->matches(&filter, 1, nullptr));
         }},
        {"compact, the second step", Second::insertedAndRemoved,
         [](MMacroCommand* macro, MEvent*, MEvent*) { macro->compact(); }},
    };
    MListNode* list = project.trackNode();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        MCommandPreparer preparer(project.root.get());
        MEvent* first = test::makeLeaf(6.0);
        preparer.insertEvent(first, piano, false);
        // The step is performed but remains in the macro, which puts the queued insertion below
        // behind it.
        ASSERT_TRUE(preparer.executeNow());
        MEvent* second = nullptr;
        if (way.second != Second::none) {
            second = test::makeLeaf(7.0);
            preparer.insertEvent(second, piano, false);
            // The insertion and the removal of the same event cancel each other out, which lets
            // compact() empty the step and drop it.
            if (way.second == Second::insertedAndRemoved)
                preparer.addCommand(new MRemoveCommand(second, list));
            ASSERT_TRUE(preparer.executeNow());
        }
        // A batch run by executeNow counts as one command of the main macro, even when it holds an
        // insertion and a removal. So there are one or two steps, and the queued insertion makes
        // it one more.
        const int32_t steps = way.second == Second::none ? 1 : 2;
        MEvent* queued = test::makeLeaf(8.0);
        preparer.insertEvent(queued, piano, false);
        // The view has to be read before the step is taken out, or there would be no remembered
        // answer to go wrong afterwards.
        ASSERT_EQ(viewOf(preparer, list).back(), (std::pair<const MEvent*, double>{queued, 8.0}));
        MMacroCommand* macro = preparer.getMacroCommand();
        ASSERT_EQ(macro->countCommands(), steps + 1);
        way.takeOut(macro, first, second);
        // Exactly one command has left: the count falls from 2 to 1 with one step and from 3 to 2
        // with two.
        ASSERT_EQ(macro->countCommands(), steps);
        // As a view built from scratch: the list as it is, and the queued insertion.
        const std::vector<double> performed = startsOf(list);
        // The expected view is read from the list and not written as fixed numbers, because
        // performed events at 6 and 7 s stay in it from round to round. Taking a command out of
        // the macro does not undo it.
        std::vector<std::pair<const MEvent*, double>> expected;
        for (const MCommandPreparer::QueuedEvent& listed : MCommandPreparer::listedStarts(list))
            expected.emplace_back(listed.event, listed.start);
        expected.emplace_back(queued, 8.0);
        EXPECT_EQ(viewOf(preparer, list), expected);
        // A command collected after the read is still seen.
        MEvent* later = test::makeLeaf(10.0);
        preparer.insertEvent(later, piano, false);
        expected.emplace_back(later, 10.0);
        EXPECT_EQ(viewOf(preparer, list), expected);
        // The commit performs every queued edit, and undoing it takes back only those.
        ASSERT_TRUE(preparer.commit(u"Insert"));
        std::vector<double> committed = performed;
        // Appending keeps the order, since the performed events start at 7 s at the latest, before
        // the queued ones at 8 and 10.
        committed.insert(committed.end(), {8.0, 10.0});
        EXPECT_EQ(startsOf(list), committed);
        ASSERT_TRUE(history()->undo());
        // The performed steps were run outside the history, so the undo removes the events at 8
        // and 10 s and leaves those at 6 and 7.
        EXPECT_EQ(startsOf(list), performed);
    }
}

// The same shift as above, seen by a second executeNow: with the performed step gone, the queued
// insertion is the first command of the macro and must still be performed.
TEST_F(PreparerTest, ExecutingNowAgainPerformsWhatWasQueuedAfterAPerformedStepLeftTheMacro)
{
    MListNode* list = project.trackNode();
    MCommandPreparer preparer(project.root.get());
    MEvent* first = test::makeLeaf(6.0);
    preparer.insertEvent(first, piano, false);
    ASSERT_TRUE(preparer.executeNow());
    preparer.insertEvent(test::makeLeaf(8.0), piano, false);
    // Only the command leaves. The event it inserted stays in the list, as the start at 6 s below
    // shows.
    ASSERT_TRUE(preparer.getMacroCommand()->removeCommandsOnObject(first));
    ASSERT_TRUE(preparer.executeNow());
    EXPECT_EQ(startsOf(list), (std::vector<double>{0.0, 2.0, 4.0, 6.0, 8.0}));
    // Both edits are performed: nothing is left for a commit.
    EXPECT_FALSE(preparer.commit(u"Insert"));
    EXPECT_EQ(startsOf(list), (std::vector<double>{0.0, 2.0, 4.0, 6.0, 8.0}));
}

// Dropping a preparer without a finish performs nothing: the log has releases but no "do" entry,
// with the main commands released before the post commands.
TEST_F(PreparerTest, AnUnfinishedPreparerReleasesWhatItCollected)
{
    {
        MCommandPreparer preparer(project.root.get());
        preparer.addCommand(new ProbeCommand(&log, "main"));
        preparer.addPostCommand(new ProbeCommand(&log, "post"));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"released main", "released post"}));
    const MContext* kept = &piano;
    MCommandPreparer preparer(project.root.get());
    // An index outside the collected contexts gives null.
    EXPECT_EQ(preparer.getContext(0), nullptr);
    preparer.addContext(kept);
    EXPECT_EQ(preparer.countContexts(), 1);
    // The same address comes back, so the preparer keeps the pointer and not a copy. The caller's
    // context must live as long as the preparer uses it.
    EXPECT_EQ(preparer.getContext(0), kept);
}

// An insertion into a list that is no track list is dropped silently, and so is the removal of a
// track that is in no project. The accepted edits then form one undoable step.
TEST_F(PreparerTest, TracksAreAddedToTrackListsAndRemovedFromTheProject)
{
    const std::string before = storedProject(project.root.get());
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    node->setName(ConstString("Piano"));
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    auto* added = new MTrackEvent(node.get(), implementation.get());
    MCommandPreparer preparer(project.root.get());
    // The Piano track's own node holds events, not tracks, so nothing is collected. The new track
    // is not used up by the refusal and can be offered again below.
    preparer.insertTrack(added, project.trackNode(), 0, true);
    EXPECT_TRUE(preparer.isEmpty());
    // Index 1 lies between Piano and Bass. With Bass removed in the same step, the new track ends
    // up second of two.
    preparer.insertTrack(added, project.root->getListNode(), 1, true);
    preparer.removeTrack(bass);
    // No list takes this track, so the test owns it. It has neither a node nor a parent, and
    // asking for its removal must do no harm to the commands already collected.
    IPtr<MTrackEvent> loose = IPtr<MTrackEvent>::adopt(new MTrackEvent(nullptr, nullptr));
    preparer.removeTrack(loose.get());
    ASSERT_TRUE(preparer.commit(u"Tracks"));
    MListNode* tracks = project.root->getListNode();
    ASSERT_EQ(tracks->countEvents(), 2);
    EXPECT_EQ(tracks->eventAt(0), project.track);
    EXPECT_EQ(tracks->eventAt(1), added);
    // The new track was also called "Piano", like the one already there, and is given another name
    // on its way in.
    EXPECT_NE(added->getName(), FString("Piano"));
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
}

// An ordinary removal of one member reaches the whole group across both tracks. A locked member is
// spared and stays in its list, but the group itself is dissolved all the same.
TEST_F(PreparerTest, RemovingAGroupMemberRemovesTheWholeGroupInOneStep)
{
    MEvent* member = project.eventAt(0);
    MEvent* otherTrack = bass->getListNode()->eventAt(0);
    MEvent* locked = project.eventAt(2);
    MVirtualGroupEvent* group = project.root->createVirtualGroup(ConstString("Group"));
    for (MEvent* event : {member, otherTrack, locked})
        ASSERT_TRUE(group->getGroup()->addMember(event));
    // The lock is set after the event has joined the group and before the project is stored, so
    // the lock belongs to the state the undo must restore.
    locked->setFlags(locked->getFlags() | MEvent::kOthersLocked);
    const std::string before = storedProject(project.root.get());
    MCommandPreparer preparer(project.root.get());
    std::vector<MEvent*> untouched;
    preparer.collectUntouchedGroupMembers(member, untouched);
    // The answer includes the member asked about and also the locked one. Untouched means that no
    // collected command concerns the event, not that it may be edited.
    EXPECT_EQ(untouched, (std::vector<MEvent*>{member, otherTrack, locked}));
    ASSERT_TRUE(preparer.removeEvent(member, piano, false, false));
    ASSERT_TRUE(preparer.commit(u"Delete"));
    // The event at 2 s was not in the group and the one at 4 s is locked, so both remain. The
    // event at 0 s is gone, as is the one on the bass.
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{2.0, 4.0}));
    EXPECT_EQ(bass->getListNode()->countEvents(), 0);
    EXPECT_EQ(project.root->countVirtualGroups(), 0);
    // The locked event is still in its track but no longer marked as grouped, since its group does
    // not exist any more.
    EXPECT_FALSE(locked->hasFlag(MEvent::kGrouped));
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    EXPECT_EQ(project.root->countVirtualGroups(), 1);
    EXPECT_TRUE(member->hasFlag(MEvent::kGrouped));
}

// Each member is removed in turn, as for a selection holding the whole group. The first call
// already collects everything, and the later calls must succeed without collecting a second
// removal of the same event.
TEST_F(PreparerTest, RemovingEveryMemberOfAGroupCollectsEachRemovalOnceAndOneDissolution)
{
    MEvent* onBass = bass->getListNode()->eventAt(0);
    // The order is mixed on purpose, across tracks and against time, so that the check of the
    // command order below can tell group order from list order.
    const std::vector<MEvent*> members{project.eventAt(2), onBass, project.eventAt(0), project.eventAt(1)};
    MVirtualGroupEvent* group = project.root->createVirtualGroup(ConstString("Group"));
    for (MEvent* member : members)
        ASSERT_TRUE(group->getGroup()->addMember(member));
    const std::string before = storedProject(project.root.get());
    MCommandPreparer preparer(project.root.get());
    for (MEvent* member : members)
        ASSERT_TRUE(preparer.removeEvent(member, member == onBass ? bassContext : piano, false, false));
    // The first member's removal takes the whole group along; the later ones find nothing left.
    MMacroCommand* macro = preparer.getMacroCommand();
    // Four removals and one dissolution make five commands. Collecting the group anew for each
    // member would give more.
    ASSERT_EQ(macro->countCommands(), int32_t(members.size()) + 1);
    CmDLinkedListIterator it = macro->commandIterator();
    for (MEvent* member : members) {
        // The cast gives null for a command of another kind, so the assertion also checks the type
        // before the event is read.
        auto* remove = dynamic_cast<MRemoveCommand*>(static_cast<MCommand*>(it.next()));
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(remove->getEvent(), member);
    }
    // The dissolution comes after the removals of the members.
    EXPECT_TRUE(static_cast<MCommand*>(it.next())->isTypeOf("MVGroupRemoveCommand", true));
    ASSERT_TRUE(preparer.commit(u"Delete"));
    EXPECT_EQ(project.trackNode()->countEvents(), 0);
    EXPECT_EQ(bass->getListNode()->countEvents(), 0);
    EXPECT_EQ(project.root->countVirtualGroups(), 0);
    const std::string after = storedProject(project.root.get());
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    for (MEvent* member : members)
        EXPECT_EQ(project.root->findVirtualGroup(member), group);
    ASSERT_TRUE(history()->redo());
    EXPECT_EQ(storedProject(project.root.get()), after);
}

// The answer must follow changes that do not pass through the preparer: commands put into or taken
// out of its macro directly, and members joining or leaving the group itself. Nothing is
// committed, so the lists stay as they are throughout.
TEST_F(PreparerTest, UntouchedMembersFollowTheCommandsAndMembersAddedOrGoneAfterAnAnswer)
{
    MEvent* a = project.eventAt(0);
    MEvent* b = project.eventAt(1);
    MEvent* c = project.eventAt(2);
    MEvent* d = bass->getListNode()->eventAt(0);
    MVirtualGroupEvent* group = project.root->createVirtualGroup(ConstString("Group"));
    for (MEvent* member : {a, b, c})
        ASSERT_TRUE(group->getGroup()->addMember(member));
    MCommandPreparer preparer(project.root.get());
    auto untouched = [&] {
        // A fresh vector is used for each question, so one answer cannot mix with the one before.
        std::vector<MEvent*> members;
        preparer.collectUntouchedGroupMembers(a, members);
        return members;
    };
    EXPECT_EQ(untouched(), (std::vector<MEvent*>{a, b, c}));
    // Leaving the group counts as touched just as a removal does, so the answer shrinks to a and
    // c.
    preparer.removeFromGroup(b, group->getGroup());
    EXPECT_EQ(untouched(), (std::vector<MEvent*>{a, c}));
    preparer.getMacroCommand()->addCommand(new MRemoveCommand(c, project.trackNode()));
    EXPECT_EQ(untouched(), (std::vector<MEvent*>{a})) << "a command added to the macro itself counts";
    // Dropping the command on b makes it untouched again, while c stays out because its removal is
    // still collected.
    EXPECT_TRUE(preparer.getMacroCommand()->removeCommandsOnObject(b));
    EXPECT_EQ(untouched(), (std::vector<MEvent*>{a, b})) << "a command that left the macro no longer counts";
    ASSERT_TRUE(group->getGroup()->addMember(d));
    EXPECT_EQ(untouched(), (std::vector<MEvent*>{a, b, d})) << "a member that joined since counts";
    ASSERT_TRUE(group->getGroup()->removeMember(b));
    EXPECT_EQ(untouched(), (std::vector<MEvent*>{a, d})) << "a member that left since does not";
}

// With the position lock asked for, or with force, the removal concerns the single event and not
// its whole group. The group goes on with two members or more, and a group that would be left with
// one is dissolved.
TEST_F(PreparerTest, AMemberRemovedAloneLeavesItsGroupAndAGroupOfOneIsDissolved)
{
    struct { bool positionLockOnly; bool force; bool third; int32_t groupsLeft; } cases[] = {
        {true, false, false, 0},
        {false, true, false, 0},
        {true, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.force ? "force" : c.third ? "three members" : "position lock only");
        // Each case gets a project of its own, so the redo at the end of one case does not change
        // the start of the next. Its contexts are local for the same reason.
        SmallProject fresh{{0.0, 2.0, 4.0}};
        MContext freshRoot{top, fresh.root.get()};
        MContext track{freshRoot, fresh.track};
        MEvent* removed = fresh.eventAt(0);
        MEvent* kept = fresh.eventAt(1);
        MVirtualGroupEvent* group = fresh.root->createVirtualGroup(ConstString("Group"));
        ASSERT_TRUE(group->getGroup()->addMember(removed));
        ASSERT_TRUE(group->getGroup()->addMember(kept));
        if (c.third) {
            ASSERT_TRUE(group->getGroup()->addMember(fresh.eventAt(2)));
        }
        const std::string before = storedProject(fresh.root.get());
        MCommandPreparer preparer(fresh.root.get());
        ASSERT_TRUE(preparer.removeEvent(removed, track, c.positionLockOnly, c.force));
        ASSERT_TRUE(preparer.commit(u"Delete"));
        // One of the three events is gone in each case. The other member stays, unlike in an
        // ordinary removal, which would take it along.
        EXPECT_EQ(fresh.trackNode()->countEvents(), 2);
        EXPECT_EQ(fresh.root->findVirtualGroup(removed), nullptr);
        EXPECT_FALSE(removed->hasFlag(MEvent::kGrouped));
        // Two members minus one leaves a single event, so the group goes and the count is 0. Three
        // minus one leaves two, so the group stays.
        EXPECT_EQ(fresh.root->countVirtualGroups(), c.groupsLeft);
        // The remaining event keeps its mark only in the case with a third member, where the group
        // lives on.
        EXPECT_EQ(kept->hasFlag(MEvent::kGrouped), c.third);
        const std::string after = storedProject(fresh.root.get());
        GActionProcessor* freshHistory = fresh.root->getActionProcessor();
        ASSERT_TRUE(freshHistory->undo());
        EXPECT_EQ(storedProject(fresh.root.get()), before);
        EXPECT_EQ(fresh.root->findVirtualGroup(removed), group);
        EXPECT_EQ(fresh.root->findVirtualGroup(kept), group);
        EXPECT_TRUE(removed->hasFlag(MEvent::kGrouped));
        ASSERT_TRUE(freshHistory->redo());
        EXPECT_EQ(storedProject(fresh.root.get()), after);
    }
}

// Removing a track also takes its events out of groups that reach into other tracks. Here the
// group of two loses the one on the bass, so it is dissolved and the event on Piano loses its
// mark.
TEST_F(PreparerTest, ARemovedTracksEventsLeaveTheirGroups)
{
    MEvent* member = project.eventAt(0);
    MEvent* onBass = bass->getListNode()->eventAt(0);
    MVirtualGroupEvent* group = project.root->createVirtualGroup(ConstString("Group"));
    ASSERT_TRUE(group->getGroup()->addMember(member));
    ASSERT_TRUE(group->getGroup()->addMember(onBass));
    const std::string before = storedProject(project.root.get());
    MCommandPreparer preparer(project.root.get());
    preparer.removeTrack(bass);
    ASSERT_TRUE(preparer.commit(u"Remove Track"));
    EXPECT_EQ(project.root->getListNode()->countEvents(), 1);
    EXPECT_EQ(project.root->findVirtualGroup(onBass), nullptr);
    EXPECT_EQ(project.root->countVirtualGroups(), 0);
    EXPECT_FALSE(member->hasFlag(MEvent::kGrouped));
    const std::string after = storedProject(project.root.get());
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    EXPECT_EQ(project.root->findVirtualGroup(onBass), group);
    // Both memberships return with the undo, including the one on the track that was never
    // removed.
    EXPECT_EQ(project.root->findVirtualGroup(member), group);
    ASSERT_TRUE(history()->redo());
    EXPECT_EQ(storedProject(project.root.get()), after);
}

// Removing an automation track empties and hides it but leaves it in its node, so the node still
// has two lanes. One that was hidden already loses its points just the same.
TEST_F(PreparerTest, AShownAutomationTrackIsHiddenAndLosesItsPoints)
{
    IPtr<MAutomationNode> lanes = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    project.trackNode()->addEvent(new MTrackEvent(lanes.get(), implementation.get()));
    MAutomationTrackEvent* shown = nullptr;
    MAutomationTrackEvent* hidden = nullptr;
    // The loop runs over the addresses of the two variables, so that it can fill them and also
    // tell by address which lane is to be shown.
    for (MAutomationTrackEvent** lane : {&shown, &hidden}) {
        IPtr<MListNode> points = IPtr<MListNode>::adopt(new MListNode);
        *lane = new MAutomationTrackEvent(points.get(), implementation.get());
        (*lane)->setShown(lane == &shown);
        for (double start : {0.0, 1.0})
            (*lane)->getListNode()->addEvent(new MParamEvent(start, 0.5f, false));
        lanes->addEvent(*lane);
    }
    lanes->setNodeFlag(MAutomationNode::kShowsAutomation, true);
    // The lanes must hang in the project by now. Otherwise the stored project would not contain
    // them and the comparisons below would prove nothing.
    ASSERT_TRUE(shown->getRoot());
    const std::string before = storedProject(project.root.get());
    MCommandPreparer preparer(project.root.get());
    preparer.removeTrack(shown);
    preparer.removeTrack(hidden);
    ASSERT_TRUE(preparer.commit(u"Remove Track"));
    EXPECT_EQ(lanes->countEvents(), 2);
    EXPECT_FALSE(shown->isShown());
    EXPECT_EQ(shown->getListNode()->countEvents(), 0);
    EXPECT_EQ(hidden->getListNode()->countEvents(), 0);
    const std::string after = storedProject(project.root.get());
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    EXPECT_TRUE(shown->isShown());
    EXPECT_EQ(shown->getListNode()->countEvents(), 2);
    ASSERT_TRUE(history()->redo());
    EXPECT_EQ(storedProject(project.root.get()), after);
}

// A musical track (the project's) with a part at tick 0, 960 ticks (1 s) long, whose musical
// content holds a leaf at tick 480, and a linear track beside it. The tempo halves at 2 s.
struct PreparerDomainTest : ::testing::Test
{
    void SetUp() override
    {
        // The domain is set before any event is added, so the starts given below are ticks from
        // the outset.
        project.track->getListNode()->setDomain(project.musical());
        part = project.addPart(0.0, 960.0, project.musical());
        leaf = test::makeLeaf(480.0, 480.0);
        part->getListNode()->addEvent(leaf);
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        linearTrack = new MTrackEvent(node.get(), implementation.get());
        project.root->getListNode()->addEvent(linearTrack);
        // The contexts are assigned here and not where they are declared, since the linear track
        // does not exist until this point and the musical domain is not set before.
        musical = MContext(rootContext, project.track);
        linear = MContext(rootContext, linearTrack);
        // If both tracks counted in the same units, nothing would need converting and the tests
        // below could pass without doing their work.
        ASSERT_FALSE(MContext::sameDomain(musical.getDomain(), linear.getDomain()));
    }

    // Commits in shuffle mode what prepare collects, checks the result, then undoes and redoes it
    // against the stored project and leaves it undone.
    void shuffledEditUndone(const std::function<void(MCommandPreparer&)>& prepare, const std::function<void()>& check)
    {
        const std::string before = storedProject(project.root.get());
        // The second argument would be an existing macro to work on; with null the preparer uses
        // its own. The third turns on shuffle mode, in which later events close up or make room.
        MCommandPreparer preparer(project.root.get(), nullptr, true);
        prepare(preparer);
        ASSERT_TRUE(preparer.commit(u"Edit"));
        check();
        const std::string after = storedProject(project.root.get());
        test::expectUndoAndRedo(project.root.get(), before, after);
        // The helper leaves the edit redone, so one more undo is needed to return the project to
        // its first state. Callers loop over several cases on the same project and rely on this.
        ASSERT_TRUE(project.root->getActionProcessor()->undo());
        EXPECT_EQ(storedProject(project.root.get()), before);
    }

    // A new part of the given length whose content counts in seconds, holding one leaf.
    static test::TestPart* newLinearPart(double start, double length)
    {
        // The node's domain is left as it is created, which makes the content count in seconds.
        // The start is still in the units of the track the part goes into, while the length is in
        // seconds: start 1920 and length 1 mean tick 1920 and one second.
        IPtr<MListNode> content = IPtr<MListNode>::adopt(new MPartNode);
        content->addEvent(test::makeLeaf(0.25, 0.5));
        auto* made = new test::TestPart;
        made->setListNode(content.get());
        made->setStart(start);
        made->setLength(length);
        return made;
    }

    test::TempoProject project;
    MContext rootContext{project.root.get()};
    MContext musical;
    MContext linear;
    MTrackEvent* linearTrack = nullptr;
    MPartEvent* part = nullptr;
    MEvent* leaf = nullptr;
};

TEST_F(PreparerDomainTest, APartMovedIntoAnotherDomainHasItsContentConverted)
{
    const std::string before = storedProject(project.root.get());
    MCommandPreparer preparer(project.root.get());
    // Ticks pass at 960 a second up to tick 1920 and at 480 a second after it. The part moves from
    // the fast stretch into the slow one, so its 960 ticks grow from 1 s to 2 s. Scaling by its
    // old place would give the wrong length.
    preparer.moveEvent(part, musical, linear, 3.0, 0);
    ASSERT_TRUE(preparer.commit(u"Move"));
    ASSERT_EQ(part->getParentNode(), linearTrack->getListNode());
    EXPECT_EQ(part->getStart(), 3.0);
    EXPECT_TRUE(MContext::sameDomain(part->getListNode()->getDomain(), linear.getDomain()));
    // At 3 s the part begins at tick 2400: its leaf at tick 2880 is 4 s, its end at tick 3360 5 s.
    EXPECT_DOUBLE_EQ(part->getLength(), 2.0);
    EXPECT_DOUBLE_EQ(leaf->getStart(), 1.0);
    EXPECT_DOUBLE_EQ(leaf->getLength(), 1.0);
    const std::string after = storedProject(project.root.get());
    test::expectUndoAndRedo(project.root.get(), before, after);
}

// Two parts share one content list. Converting it for the moved part would change the units under
// the other one, so the move to the linear track is refused, while a move within the same domain
// needs no conversion and is allowed.
TEST_F(PreparerDomainTest, ASharedPartMovesOnlyInsideItsDomain)
{
    auto* shared = new test::TestPart;
    shared->setListNode(part->getListNode());
    shared->setStart(3840.0);
    shared->setLength(960.0);
    project.track->getListNode()->addEvent(shared);
    ASSERT_EQ(part->getListNode()->getInstanceCount(), 2);
    MCommandPreparer preparer(project.root.get());
    preparer.moveEvent(part, musical, linear, 3.0, 0);
    EXPECT_TRUE(preparer.isEmpty());
    // A copy is a different context object with the same domain. The move must go by the domain
    // and not by whether the two contexts are one object.
    MContext alsoMusical(musical);
    preparer.moveEvent(part, musical, alsoMusical, 1920.0, 0);
    ASSERT_TRUE(preparer.commit(u"Move"));
    EXPECT_EQ(part->getStart(), 1920.0);
    EXPECT_TRUE(MContext::sameDomain(part->getListNode()->getDomain(), musical.getDomain()));
}

TEST_F(PreparerDomainTest, APartConvertedOnItsWayStaysInPlaceForReadersOfItsList)
{
    // The player walks the source list on its own thread, under the read lock only, while the
    // move into the other domain is prepared again and again. The part, at tick 0 before a leaf
    // at tick 1920, goes to 4000 s: read at that start it would be out of order.
    MListNode* source = project.track->getListNode();
    // The leaf gives the order something to be measured against: a part read at 4000 before a leaf
    // at 1920 would make the starts run backwards.
    source->addEvent(test::makeLeaf(1920.0, 480.0));
    std::atomic<bool> stop{false};
    std::atomic<int32_t> walks{0};
    std::atomic<int32_t> misplaced{0};
    std::thread player([&] {
        while (!stop.load()) {
            // The accessor is held for one whole walk and released after it, so the preparing
            // thread gets its chance between two walks.
            MAccessor* accessor = source->newAccessor(MAccessor::kRead);
            double previous = -1.0;
            while (MEvent* event = accessor->next()) {
                // The start is read once and used for both checks and for the next comparison.
                // Reading it again could give another value if the other thread changed it in
                // between.
                const double start = event->getStart();
                if (start < previous || (event == part && start != 0.0))
                    misplaced.fetch_add(1);
                previous = start;
            }
            accessor->release();
            walks.fetch_add(1);
        }
    });
    // The rounds begin only once the player has finished a walk. Otherwise they could be over
    // before the thread had started.
    while (walks.load() == 0)
        std::this_thread::yield();
    bool prepared = true;
    // Each preparer is dropped without a commit, so the part must be unchanged after every round.
    // Many rounds are needed because a wrong start would be visible for a moment only.
    for (int32_t round = 0; round < 3000 && prepared; ++round) {
        MCommandPreparer preparer(project.root.get());
        preparer.moveEvent(part, musical, linear, 4000.0, 0);
        // The result is kept in a flag and checked after the join. A failed assertion here would
        // return while the thread is still joinable, and destroying such a thread ends the
        // program.
        prepared = !preparer.isEmpty();
    }
    stop.store(true);
    player.join();
    EXPECT_TRUE(prepared);
    EXPECT_EQ(misplaced.load(), 0);
    EXPECT_EQ(part->getStart(), 0.0);
    EXPECT_EQ(test::startsOf(source), (std::vector<double>{0.0, 1920.0}));
}

// A list node noting each change announced for the watched event: whether the node held the
// event then (or had just let it go) and the event's length at that moment.
class AnnouncingNode : public MListNode
{
public:
    struct Heard
    {
        bool held;
        double length;
    };

    void childChanged(MEvent* event, bool modified) override
    {
        // An event without a parent has just been let go, which still counts as held. What is
        // marked as wrong is an announcement from one list while the event already lies in
        // another.
        if (event == watched)
            heard.push_back({!event->getParentNode() || event->getParentNode() == this, event->getLength()});
        // The base class must still get the change, or the node would stop behaving like an
        // ordinary list.
        MListNode::childChanged(event, modified);
    }

    MEvent* watched = nullptr;
    std::vector<Heard> heard;
};

// While a part changes both its list and its length, the length must be announced by the list that
// holds it at that moment. Listeners of the other list would otherwise hear of an event they do
// not have.
TEST_F(PreparerDomainTest, TheConvertedPartsNewLengthIsAnnouncedByTheListHoldingIt)
{
    // Both tracks get nodes that hear the part; the part's length of 960 ticks becomes 2 s.
    IPtr<AnnouncingNode> from = IPtr<AnnouncingNode>::adopt(new AnnouncingNode);
    IPtr<AnnouncingNode> into = IPtr<AnnouncingNode>::adopt(new AnnouncingNode);
    from->setDomain(project.musical());
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    auto* fromTrack = new MTrackEvent(from.get(), implementation.get());
    auto* intoTrack = new MTrackEvent(into.get(), implementation.get());
    project.root->getListNode()->addEvent(fromTrack);
    project.root->getListNode()->addEvent(intoTrack);
    IPtr<MListNode> content = IPtr<MListNode>::adopt(new MPartNode);
    content->setDomain(project.musical());
    content->addEvent(test::makeLeaf(480.0, 480.0));
    auto* moved = new test::TestPart;
    moved->setListNode(content.get());
    moved->setLength(960.0);
    from->addEvent(moved);
    // Watching starts after the part has been put in place, so the changes of the set-up are not
    // noted.
    from->watched = moved;
    into->watched = moved;
    MContext fromContext(rootContext, fromTrack);
    MContext intoContext(rootContext, intoTrack);
    MCommandPreparer preparer(project.root.get());
    preparer.moveEvent(moved, fromContext, intoContext, 3.0, 0);
    ASSERT_TRUE(preparer.commit(u"Move"));
    ASSERT_EQ(moved->getParentNode(), into.get());
    ASSERT_DOUBLE_EQ(moved->getLength(), 2.0);
    ASSERT_FALSE(from->heard.empty());
    // Undone, the part goes back before its length does: the source announces the length.
    from->heard.clear();
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    ASSERT_EQ(moved->getParentNode(), from.get());
    ASSERT_EQ(moved->getLength(), 960.0);
    ASSERT_FALSE(from->heard.empty());
    // The last length the source announces must be the restored one. If it spoke before the length
    // was back, its listeners would be left with 2.
    EXPECT_EQ(from->heard.back().length, 960.0);
    ASSERT_TRUE(project.root->getActionProcessor()->redo());
    for (const AnnouncingNode* node : {from.get(), into.get()})
        for (const AnnouncingNode::Heard& heard : node->heard)
            EXPECT_TRUE(heard.held) << (node == from.get() ? "source" : "destination") << ", length " << heard.length;
}

// The gap at the destination must have the converted length and not the one from the source. For
// the first case that is 2 s and not 1 s, so the leaf at 3 s goes to 5, the one at 6 to 8 and the
// part at 10 to 12.
TEST_F(PreparerDomainTest, AShuffledMoveOpensTheGapThePartTakesAtItsNewPlace)
{
    // The musical track: the part (ticks 0 to 960, 1 s) and leaves at ticks 1920 and 2880. The
    // linear track: leaves at 1, 3 and 6 s. A linear part of 2 s at 10 s goes the other way, to
    // 3 s (tick 2400) in the musical track, where 2 s are 960 ticks.
    MListNode* musicalNode = project.track->getListNode();
    MListNode* linearNode = linearTrack->getListNode();
    for (double start : {1920.0, 2880.0})
        musicalNode->addEvent(test::makeLeaf(start, 480.0));
    for (double start : {1.0, 3.0, 6.0})
        linearNode->addEvent(test::makeLeaf(start, 1.0));
    // The linear part also serves as a later event in the first case, so it must be in the list
    // from the start.
    auto* linearPart = newLinearPart(10.0, 2.0);
    linearNode->addEvent(linearPart);
    // A second musical track with leaves at ticks 1920 and 2880, where the part keeps 960 ticks.
    IPtr<MListNode> otherNode = IPtr<MListNode>::adopt(new MListNode);
    // As in the set-up, the domain comes before the events, so 1920 and 2880 are ticks.
    otherNode->setDomain(project.musical());
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    auto* otherTrack = new MTrackEvent(otherNode.get(), implementation.get());
    project.root->getListNode()->addEvent(otherTrack);
    for (double start : {1920.0, 2880.0})
        otherNode->addEvent(test::makeLeaf(start, 480.0));
    const MContext otherMusical(rootContext, otherTrack);
    struct
    {
        MEvent* moved;
        const MContext* from;
        const MContext* to;
        double position;
        double length;
        // The source closes up by the length the part had there: in the first case 1920 and 2880
        // go back by 960 ticks. The linear part in the second case was the last of its track, so
        // nothing follows it.
        std::vector<double> sourceStarts;
        // In the second case the leaf at 1920 ends at 2400, just where the part begins, and stays.
        // The one at 2880 makes room by 960 ticks and goes to 3840.
        std::vector<double> destinationStarts;
    } cases[] = {
        {part, &musical, &linear, 3.0, 2.0, {960.0, 1920.0}, {1.0, 3.0, 5.0, 8.0, 12.0}},
        {linearPart, &linear, &musical, 2400.0, 960.0, {1.0, 3.0, 6.0}, {0.0, 1920.0, 2400.0, 3840.0}},
        {part, &musical, &otherMusical, 2400.0, 960.0, {960.0, 1920.0}, {1920.0, 2400.0, 3840.0}},
    };
    for (const auto& c : cases) {
        // The distance from the first element gives the number of the case for the message, as the
        // cases have no names.
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        shuffledEditUndone([&](MCommandPreparer& p) { p.moveEvent(c.moved, *c.from, *c.to, c.position, 0); },
                           [&] {
                               EXPECT_EQ(c.moved->getParentNode(), c.to->getListNode());
                               EXPECT_EQ(c.moved->getStart(), c.position);
                               EXPECT_DOUBLE_EQ(c.moved->getLength(), c.length);
                               EXPECT_EQ(test::startsOf(c.from->getListNode()), c.sourceStarts);
                               EXPECT_EQ(test::startsOf(c.to->getListNode()), c.destinationStarts);
                           });
    }
}

// The gap must be measured at the place where the event ends up, since the same seconds take a
// different number of ticks on either side of the tempo change.
TEST_F(PreparerDomainTest, ShuffledEditsInsideATrackOpenTheGapTheEventTakesAtItsNewPlace)
{
    // The musical track: the part (ticks 0 to 960, 1 s at 120 bpm) and leaves of 480 ticks at
    // 1920, 2880 and 3840, past the change to 60 bpm at tick 1920, where 960 ticks are 2 s.
    MListNode* node = project.track->getListNode();
    // The leaves are kept by pointer because their starts change during the edits. Looking them up
    // again by index could find another event.
    std::vector<MEvent*> leaves;
    for (double start : {1920.0, 2880.0, 3840.0}) {
        leaves.push_back(test::makeLeaf(start, 480.0));
        node->addEvent(leaves.back());
    }
    // A linear part of 1 s asked in at tick 1800 lands at 1920, where 1 s is 480 ticks (540 at
    // 1800, whose first 120 ticks go at 120 bpm).
    auto* linearPart = newLinearPart(1800.0, 1.0);
    // The test keeps a reference of its own to the part, which lies in no list until the insert
    // case runs.
    IPtr<MEvent> inserted(linearPart);
    struct
    {
        const char* edit;
        std::function<void(MCommandPreparer&)> prepare;
        MEvent* edited;
        // Start and starts are in ticks, while the length is in the units of the event's own
        // content. That is why the inserted linear part has length 1.0 although its gap is 480
        // ticks.
        double start;
        double length;
        // Both moves first close the gap at tick 0, which puts the leaves at 960, 1920 and 2880.
        // The part landing at 1920 then pushes two of them on by 960 ticks, the one landing at
        // 2880 just the last. The same starts result, but the part is in another place.
        std::vector<double> starts;
    } cases[] = {
        // Snapped to 2880 less the part's own 960 ticks.
        {"move inside", [&](MCommandPreparer& p) { p.moveEventInside(part, musical, 2880.0, 0, -1); }, part, 1920.0,
         960.0, {960.0, 1920.0, 2880.0, 3840.0}},
        {"move within the track", [&](MCommandPreparer& p) { p.moveEvent(part, musical, musical, 2880.0, 0); }, part,
         2880.0, 960.0, {960.0, 1920.0, 2880.0, 3840.0}},
        {"insert", [&](MCommandPreparer& p) { p.insertEvent(linearPart, musical, false); }, linearPart, 1920.0, 1.0,
         {0.0, 1920.0, 2400.0, 3360.0, 4320.0}},
        {"size start", [&](MCommandPreparer& p) { p.sizeStart(leaves[0], musical, 1440.0); }, leaves[0], 1920.0,
         960.0, {0.0, 1920.0, 3360.0, 4320.0}},
        {"size end", [&](MCommandPreparer& p) { p.sizeEnd(part, musical, 1920.0); }, part, 0.0, 1920.0,
         {0.0, 2880.0, 3840.0, 4800.0}},
    };
    // The size start case reads: the leaf grows from 480 to 960 ticks as its start goes back to
    // 1440, is then put back at 1920, and the later leaves move by the 480 it gained, to 3360 and
    // 4320.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        shuffledEditUndone(c.prepare, [&] {
            EXPECT_EQ(c.edited->getParentNode(), node);
            EXPECT_DOUBLE_EQ(c.edited->getStart(), c.start);
            EXPECT_DOUBLE_EQ(c.edited->getLength(), c.length);
            EXPECT_EQ(test::startsOf(node), c.starts);
        });
    }
}

// The distance for the later events must come from where the end of the part lands, not from how
// far its start was dragged, because the added second is worth fewer ticks after the tempo change.
TEST_F(PreparerDomainTest, AShuffledStartSizeMovesTheLaterEventsAsFarAsThePartsEndMoves)
{
    // A part of 1 s counting in seconds at tick 1920 (2 s) ends at tick 2400 (3 s), where a leaf
    // follows. Its start taken back to tick 960 (1 s) makes it 2 s long; put back at tick 1920
    // it ends at 4 s, tick 2880, at 60 bpm: 480 ticks later, not the 960 ticks its start moved.
    MListNode* node = project.track->getListNode();
    auto* linearPart = newLinearPart(1920.0, 1.0);
    node->addEvent(linearPart);
    node->addEvent(test::makeLeaf(2400.0, 480.0));
    struct
    {
        const char* edit;
        // Both methods have the same signature and must give the same result in shuffle mode, so
        // they are called through a pointer to member.
        void (MCommandPreparer::*size)(MEvent*, const MContext&, double);
    } cases[] = {{"size start", &MCommandPreparer::sizeStart}, {"move start", &MCommandPreparer::moveStart}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        shuffledEditUndone([&](MCommandPreparer& p) { (p.*c.size)(linearPart, musical, 960.0); },
                           [&] {
                               EXPECT_EQ(linearPart->getStart(), 1920.0);
                               EXPECT_DOUBLE_EQ(linearPart->getLength(), 2.0);
                               // The context works out the end in ticks although the length of the
                               // part is in seconds: 2 s from tick 1920 at 480 ticks a second is
                               // tick 2880.
                               EXPECT_DOUBLE_EQ(musical.getLocalEnd(linearPart), 2880.0);
                               // The fixture's part at tick 0 lies before the edit and does not
                               // move. The leaf goes from 2400 to 2880.
                               EXPECT_EQ(test::startsOf(node), (std::vector<double>{0.0, 1920.0, 2880.0}));
                           });
    }
}

// Going from ticks to seconds and back can leave a tiny rounding error. Where the tempo does not
// change, the distance is known exactly in ticks, so the comparison allows no tolerance.
TEST_F(PreparerDomainTest, AShuffledStartSizeAtOneTempoMovesTheLaterEventsByTheStartsMoveExactly)
{
    // Before tick 1920 the tempo stays: a part counting in seconds there ends as far from its
    // old end as its start moved, so the later events move by exactly that, no rounding left.
    const struct
    {
        // Start and sizedTo are ticks, the length is seconds. In the first case 0.3 s are 288
        // ticks, so the part ends at 788. Its start moves by 377, and the leaf has to go to 1165,
        // still before the tempo change.
        double start;
        double seconds;
        double sizedTo;
    } cases[] = {{500.0, 0.3, 123.0}, {333.0, 0.1, 7.0}, {900.0, 0.2, 400.0}, {77.0, 0.37, 13.0}, {640.0, 0.123, 99.0}};
    MListNode* node = project.track->getListNode();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        auto* linearPart = newLinearPart(c.start, c.seconds);
        node->addEvent(linearPart);
        // The end is taken from the context and not worked out by hand, so that the leaf begins at
        // the very value the edit will see.
        const double end = musical.getLocalEnd(linearPart);
        MEvent* leaf = test::makeLeaf(end, 10.0);
        node->addEvent(leaf);
        // The undo in the helper restores the positions but does not remove the part and the leaf
        // added for the case. They stay for the later cases, which therefore check their own leaf
        // and not the whole list.
        shuffledEditUndone([&](MCommandPreparer& p) { p.sizeStart(linearPart, musical, c.sizedTo); },
                           [&] { EXPECT_EQ(leaf->getStart(), end + (c.start - c.sizedTo)); });
    }
}

} // namespace
} // namespace vorn
