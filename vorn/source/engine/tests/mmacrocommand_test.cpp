// Tests of the macro command: order of performing, rollback, the history round trip against the
// stored project, extending a done step, the filter search and removal, merging and compaction.
#include "engine/mmacrocommand.h"

#include "collect/cmlinkedlist.h"
#include "engine/minsertcommand.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/udesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using test::ProbeCommand;
using test::SmallProject;
using test::startsOf;
using test::storedProject;
using Log = std::vector<std::string>;

IPtr<MMacroCommand> newMacro()
{
    return IPtr<MMacroCommand>::adopt(new MMacroCommand);
}

// The macro takes the probe over. The returned pointer is for setting it up and is valid only
// until the macro drops the probe.
ProbeCommand* addProbe(MMacroCommand* macro, Log* log, const char* name)
{
    auto* command = new ProbeCommand(log, name);
    macro->addCommand(command);
    return command;
}

// An empty macro succeeds in every direction, and its state alone says that nothing happened. Run
// as an action it answers false, so no step without effect gets into the history.
TEST(MMacroCommand, AnEmptyMacroChangesNothingAndIsNotRecorded)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    auto macro = newMacro();
    EXPECT_TRUE(macro->doAction());
    EXPECT_EQ(macro->getState(), kActionEmpty);
    EXPECT_TRUE(macro->undoAction());
    EXPECT_TRUE(macro->redoAction());
    auto recorded = newMacro();
    EXPECT_FALSE(recorded->executeAsAction(u"Nothing", root.get()));
    EXPECT_EQ(root->getActionProcessor()->getUndoAction(), nullptr);
}

// The order of the log matters: "released a" comes before "do b", so a sub-command without effect
// leaves during the run and not in a pass afterwards. The list must stand being shortened while it
// is walked.
TEST(MMacroCommand, SubCommandsThatChangeNothingLeaveTheList)
{
    Log log;
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    auto macro = newMacro();
    addProbe(macro.get(), &log, "a")->setsEmpty = true;
    addProbe(macro.get(), &log, "b")->setsEmpty = true;
    EXPECT_FALSE(macro->executeAsAction(u"Nothing", root.get()));
    EXPECT_EQ(macro->getState(), kActionEmpty);
    EXPECT_TRUE(macro->isEmpty());
    EXPECT_EQ(log, (Log{"do a", "released a", "do b", "released b"}));
    EXPECT_EQ(root->getActionProcessor()->getUndoAction(), nullptr);
}

// The third of five probes fails. Only 1 and 2 were done, so only they are undone, last first; the
// failing one is not asked to undo itself, and 4 and 5 never run. Then all five are released and
// the macro is left empty.
TEST(MMacroCommand, AFailingSubCommandRollsBackTheOnesBeforeIt)
{
    Log log;
    auto macro = newMacro();
    ProbeCommand* probes[5];
    const char* names[] = {"1", "2", "3", "4", "5"};
    for (int32_t i = 0; i < 5; ++i)
        probes[i] = addProbe(macro.get(), &log, names[i]);
    probes[2]->doResult = false;
    EXPECT_FALSE(macro->perform(kActionDo));
    EXPECT_EQ(log, (Log{"do 1", "do 2", "do 3", "undo 2", "undo 1", "released 1", "released 2", "released 3",
                        "released 4", "released 5"}));
    EXPECT_EQ(macro->getState(), kActionFailed);
    EXPECT_TRUE(macro->isEmpty());
}

TEST(MMacroCommand, UndoGoesLastFirstAndEveryStateFollows)
{
    Log log;
    auto macro = newMacro();
    ProbeCommand* a = addProbe(macro.get(), &log, "a");
    ProbeCommand* b = addProbe(macro.get(), &log, "b");
    ASSERT_TRUE(macro->perform(kActionDo));
    EXPECT_EQ(a->getState(), kActionDone);
    // A sub-command that fails to undo does not stop the macro: a is still undone, the macro
    // reports success and b counts as undone, so the redo runs both again.
    b->undoResult = false;
    ASSERT_TRUE(macro->perform(kActionUndo));
    EXPECT_EQ(a->getState(), kActionUndone);
    EXPECT_EQ(b->getState(), kActionUndone);
    ASSERT_TRUE(macro->perform(kActionRedo));
    EXPECT_EQ(log, (Log{"do a", "do b", "undo b", "undo a", "redo a", "redo b"}));
    EXPECT_EQ(b->getState(), kActionDone);
}

// The list goes from 0, 1, 2 to 0, 2 by the first removal, to 0, 0.5, 2, 5 by the two inserts and
// to 0.5, 2, 5 by the last removal. Undo has to run backwards, as each step relies on the list the
// one before it left.
TEST(MMacroCommand, InsertsAndRemovesRoundTripThroughTheHistory)
{
    SmallProject project({0.0, 1.0, 2.0});
    const std::string before = storedProject(project.root.get());
    auto* macro = new MMacroCommand;
    macro->addCommand(new MRemoveCommand(project.eventAt(1), project.trackNode()));
    macro->addCommand(new MInsertCommand(test::makeLeaf(5.0), project.trackNode()));
    macro->addCommand(new MInsertCommand(test::makeLeaf(0.5), project.trackNode()));
    // eventAt() is asked now, while the macro is being built, so index 0 means the event at 0.0 in
    // the untouched list. It is not the first event at the time the command runs.
    macro->addCommand(new MRemoveCommand(project.eventAt(0), project.trackNode()));
    ASSERT_TRUE(macro->executeAsAction(u"Edit", project.root.get()));
    macro->release();
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.5, 2.0, 5.0}));
    const std::string after = storedProject(project.root.get());

    GActionProcessor* history = project.root->getActionProcessor();
    // The second round shows that events passed between commands and tree come through more than
    // one undo and redo.
    for (int32_t round = 0; round < 2; ++round) {
        ASSERT_TRUE(history->undo());
        EXPECT_EQ(storedProject(project.root.get()), before);
        EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 1.0, 2.0}));
        ASSERT_TRUE(history->redo());
        EXPECT_EQ(storedProject(project.root.get()), after);
    }
}

// The last insert is refused because its leaf is in another list. By then the removal and the
// first insert are done, so the unchanged stored project shows that both were rolled back.
TEST(MMacroCommand, AFailingInsertUndoesTheMacroAndTheProjectIsUnchanged)
{
    SmallProject project({0.0, 1.0});
    const std::string before = storedProject(project.root.get());
    IPtr<MListNode> elsewhere = IPtr<MListNode>::adopt(new MListNode);
    auto* foreign = test::makeLeaf(3.0);
    elsewhere->addEvent(foreign);
    auto* macro = new MMacroCommand;
    macro->addCommand(new MRemoveCommand(project.eventAt(0), project.trackNode()));
    macro->addCommand(new MInsertCommand(test::makeLeaf(4.0), project.trackNode()));
    auto* refused = new MInsertCommand(foreign, project.trackNode());
    // The other list owns the leaf, so this command must not release it when the failed macro lets
    // its sub-commands go.
    refused->setCommandFlag(MCommand::kOwnsObjects, false);
    macro->addCommand(refused);
    EXPECT_FALSE(macro->executeAsAction(u"Edit", project.root.get()));
    macro->release();
    EXPECT_EQ(storedProject(project.root.get()), before);
    EXPECT_EQ(project.root->getActionProcessor()->getUndoAction(), nullptr);
    EXPECT_EQ(elsewhere->countEvents(), 1);
}

TEST(MMacroCommand, PerformAndAddExtendsOnlyADoneMacro)
{
    Log log;
    auto macro = newMacro();
    // The same probe is offered three times. The first two calls meet a new and an undone macro
    // and must neither perform nor release it, or the third would use a probe that is gone.
    auto* early = new ProbeCommand(&log, "early");
    macro->performAndAdd(early);
    macro->setState(kActionUndone);
    macro->performAndAdd(early);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(macro->isEmpty());

    macro->setState(kActionDone);
    macro->performAndAdd(early);
    auto* voided = new ProbeCommand(&log, "void");
    voided->setsEmpty = true;
    // A command without effect is performed and then released, not added: it must not take up a
    // place in the step.
    macro->performAndAdd(voided);
    EXPECT_EQ(log, (Log{"do early", "do void", "released void"}));
    ASSERT_EQ(macro->countCommands(), 1);
    EXPECT_EQ(macro->getCommand(0), early);
    EXPECT_EQ(early->getState(), kActionDone);
    // The added command becomes part of the step and is undone with it.
    ASSERT_TRUE(macro->perform(kActionUndo));
    EXPECT_EQ(log.back(), "undo early");
}

// Matches one object by its address. The object is only compared, never used, and the filter holds
// no reference to it.
class Identity : public CmObjectFilter
{
public:
    explicit Identity(const CmObject* object) : object_(object) {}
    bool test(CmObject* item) override { return item == object_; }

private:
    const CmObject* object_;
};

TEST(MMacroCommand, FindInRemoveModeTakesOutTheMatchingSubCommands)
{
    Log log;
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    auto macro = newMacro();
    ProbeCommand* a = addProbe(macro.get(), &log, "a");
    ProbeCommand* b = addProbe(macro.get(), &log, "b");
    // Probes answer these lists when asked for their nodes and objects; this is how the filter
    // finds them.
    a->reportedNodes = {node.get()};
    b->reportedNodes = {node.get()};
    Identity byNode(node.get());
    // Mode 0 only searches: both probes match and both stay in the macro.
    EXPECT_TRUE(macro->matches(&byNode, 0, nullptr));
    EXPECT_EQ(macro->countCommands(), 2);

    CmLinkedList removed;
    // The list takes references of its own, so the probes outlive their removal from the macro.
    // That is why the log stays empty until removeAll() lets them go.
    removed.setOwnership(CmContainer::kAddsReference);
    EXPECT_TRUE(macro->matches(&byNode, 1, &removed));
    EXPECT_TRUE(macro->isEmpty());
    EXPECT_EQ(removed.count(), 2);
    EXPECT_TRUE(log.empty());
    removed.removeAll();
    EXPECT_EQ(log, (Log{"released a", "released b"}));

    auto partly = newMacro();
    addProbe(partly.get(), &log, "c")->reportedNodes = {node.get()};
    addProbe(partly.get(), &log, "d");
    // The answer is false because d does not match and stays behind, although c was taken out all
    // the same. A false result in this mode therefore does not mean that nothing changed.
    EXPECT_FALSE(partly->matches(&byNode, 1, nullptr));
    ASSERT_EQ(partly->countCommands(), 1);
}

TEST(MMacroCommand, RemoveCommandsOnObjectDropsEmptiedSubMacros)
{
    Log log;
    IPtr<test::LeafEvent> event = IPtr<test::LeafEvent>::adopt(test::makeLeaf(0.0));
    auto macro = newMacro();
    // This sub-macro holds a single probe on the event. Once the probe is gone the sub-macro is
    // empty and must go too, which leaves "kept" as the only entry.
    auto* inner = new MMacroCommand;
    addProbe(inner, &log, "inner")->reportedObjects = {event.get()};
    macro->addCommand(inner);
    addProbe(macro.get(), &log, "kept");
    addProbe(macro.get(), &log, "top")->reportedObjects = {event.get()};
    EXPECT_TRUE(macro->removeCommandsOnObject(event.get()));
    ASSERT_EQ(macro->countCommands(), 1);
    EXPECT_EQ(log, (Log{"released inner", "released top"}));
    // The second call finds nothing on the event, so the result tells whether something was
    // removed.
    EXPECT_FALSE(macro->removeCommandsOnObject(event.get()));
}

TEST(MMacroCommand, KindsAreFoundThroughTheTree)
{
    auto macro = newMacro();
    auto* inner = new MMacroCommand;
    // The insert sits one level down, so finding it from the outer macro takes a search through
    // sub-macros. It is made without event or node, since only its kind matters.
    inner->addCommand(new MInsertCommand);
    macro->addCommand(inner);
    EXPECT_TRUE(macro->isKindOf("MInsertCommand"));
    EXPECT_FALSE(macro->isKindOf("MRemoveCommand"));
    CmLinkedList found;
    EXPECT_TRUE(macro->collectCommandsOfKind("MMacroCommand", &found));
    // The search includes the macro it starts from: the outer one and the inner one make 2.
    EXPECT_EQ(found.count(), 2);
    CmLinkedList none;
    EXPECT_FALSE(macro->collectCommandsOfKind("MRemoveCommand", &none));
}

TEST(MMacroCommand, MergeIsPairwiseAndTakenBackOnARefusal)
{
    Log log;
    auto older = newMacro();
    auto newer = newMacro();
    addProbe(older.get(), &log, "o1");
    // o1 merges with n1, then o2 refuses n2, so o1's merge must be taken back. Without that the
    // older macro would be left half merged while reporting false.
    addProbe(older.get(), &log, "o2")->mergeResult = false;
    addProbe(newer.get(), &log, "n1");
    addProbe(newer.get(), &log, "n2");
    EXPECT_FALSE(older->merge(newer.get()));
    EXPECT_EQ(log, (Log{"merge o1", "merge o2", "unmerge o1"}));

    log.clear();
    // One sub-command cannot be paired with two. The counts are compared first, so the log stays
    // empty: nothing is merged and nothing needs taking back.
    auto shorter = newMacro();
    addProbe(shorter.get(), &log, "s");
    EXPECT_FALSE(older->merge(shorter.get()));
    EXPECT_TRUE(log.empty());
}

// The copy has sub-commands of its own. Performing it must leave the original's in kActionNew,
// which would fail if the two shared their commands.
TEST(MMacroCommand, CloneCopiesTheSubCommands)
{
    Log log;
    auto macro = newMacro();
    addProbe(macro.get(), &log, "a");
    IPtr<MMacroCommand> copy = IPtr<MMacroCommand>::adopt(static_cast<MMacroCommand*>(macro->clone()));
    ASSERT_EQ(copy->countCommands(), 1);
    EXPECT_NE(copy->getCommand(0), macro->getCommand(0));
    ASSERT_TRUE(copy->perform(kActionDo));
    EXPECT_EQ(macro->getCommand(0)->getState(), kActionNew);
}

TEST(MMacroCommand, CompactionDropsAnInsertAndRemovalOfOneEventWithEverythingOnIt)
{
    Log log;
    SmallProject project({0.0});
    int32_t destroyed = 0;
    auto* event = new test::CountingLeaf(1.0, &destroyed);
    auto* macro = new MMacroCommand;
    // The insert and the removal sit in two different sub-macros, so compaction has to pair them
    // across levels and then drop both emptied sub-macros.
    auto* first = new MMacroCommand;
    first->addCommand(new MInsertCommand(event, project.trackNode()));
    macro->addCommand(first);
    ProbeCommand* onEvent = addProbe(macro, &log, "on");
    // The probe reports the node and the event together, as a command changing that event would.
    // With the event gone there is nothing left for it to work on, so it has to go with the pair;
    // "other" reports neither and stays.
    onEvent->reportedNodes = {project.trackNode()};
    onEvent->reportedObjects = {event};
    addProbe(macro, &log, "other");
    auto* second = new MMacroCommand;
    second->addCommand(new MRemoveCommand(event, project.trackNode()));
    macro->addCommand(second);
    ASSERT_TRUE(macro->executeAsAction(u"Record", project.root.get()));
    EXPECT_EQ(destroyed, 0);

    macro->compact();
    ASSERT_EQ(macro->countCommands(), 1);
    EXPECT_EQ(log, (Log{"do on", "do other", "released on"}));
    // The done removal owned the leaf, and dropping that command releases it. The project's list
    // is not touched, since the leaf had already left it.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0}));
    macro->release();
}

TEST(MMacroCommand, ARemovalFollowedByAnInsertLeavesTheEventInTheTree)
{
    SmallProject project({0.0, 1.0});
    MEvent* event = project.eventAt(1);
    auto macro = newMacro();
    macro->addCommand(new MRemoveCommand(event, project.trackNode()));
    // The event is still in the list when this insert is made. That is allowed because the check
    // comes on execution, and by then the removal has run.
    macro->addCommand(new MInsertCommand(event, project.trackNode()));
    ASSERT_TRUE(macro->execute());
    // The pair cancels out in this order too, but here the event ends up in the tree. Dropping the
    // commands must neither destroy it nor take it out.
    macro->compact();
    EXPECT_TRUE(macro->isEmpty());
    ASSERT_EQ(project.trackNode()->countEvents(), 2);
    EXPECT_EQ(project.eventAt(1), event);
    EXPECT_EQ(event->getStart(), 1.0);
}

// Two inserts stand before one removal. The removal cancels the first, commands[0], and the later
// insert at commands[1] is left alone: one removal must not swallow two inserts.
TEST(MMacroCommand, ARemovalCancelsTheEarliestInsertOnly)
{
    SmallProject project;
    IPtr<test::LeafEvent> event = IPtr<test::LeafEvent>::adopt(test::makeLeaf(1.0));
    auto macro = newMacro();
    MCommand* commands[] = {new MInsertCommand(event.get(), project.trackNode()),
                            new MInsertCommand(event.get(), project.trackNode()),
                            new MRemoveCommand(event.get(), project.trackNode())};
    for (MCommand* command : commands) {
        // The commands are never performed and the test itself holds the leaf, so none of the
        // three may release it.
        command->setCommandFlag(MCommand::kOwnsObjects, false);
        macro->addCommand(command);
    }
    macro->compact();
    ASSERT_EQ(macro->countCommands(), 1);
    EXPECT_EQ(macro->getCommand(0), commands[1]);
}

TEST(MMacroCommand, AnEmptiedRecordedMacroLeavesTheHistory)
{
    SmallProject project;
    auto* macro = new MMacroCommand;
    auto* event = test::makeLeaf(1.0);
    macro->addCommand(new MInsertCommand(event, project.trackNode()));
    ASSERT_TRUE(macro->executeAsAction(u"Record", project.root.get()));
    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_NE(history->getUndoAction(), nullptr);
    // The recorded step is extended in place, so the history keeps one entry whose insert and
    // removal now cancel out. Compaction empties it, and an empty step has to leave the history,
    // or an undo would do nothing.
    macro->performAndAdd(new MRemoveCommand(event, project.trackNode()));
    macro->compact();
    EXPECT_TRUE(macro->isEmpty());
    EXPECT_EQ(history->getUndoAction(), nullptr);
    EXPECT_EQ(project.trackNode()->countEvents(), 0);
    // The test keeps its reference until here because it reads the macro after the history has
    // dropped it.
    macro->release();
}


TEST(MMacroCommand, CommandsTakenOutAtAnyDepthAreCountedAndAdditionsAreNot)
{
    // Each way prepares a sub-macro with something to take out and then takes it out through the
    // outer macro, so the count has to notice changes at a lower level as well.
    struct Way
    {
        const char* name;
        // Fills the sub-macro, which holds one command kept by every way.
        std::function<void(MMacroCommand* inner, Log* log, MEvent* reported, MListNode* node)> fill;
        std::function<void(MMacroCommand* top, MEvent* reported)> takeOut;
    };
    auto reporting = [](MMacroCommand* inner, Log* log, MEvent* reported, MListNode*) {
        addProbe(inner, log, "on")->reportedObjects = {reported};
    };
    const std::vector<Way> ways = {
        {"removeCommandsOnObject", reporting,
         [](MMacroCommand* top, MEvent* reported) { EXPECT_TRUE(top->removeCommandsOnObject(reported)); }},
        {"filter", reporting,
         [](MMacroCommand* top, MEvent* reported) {
             Identity byEvent(reported);
             // False is the expected answer: "kept" and "added" do not match the filter and stay,
             // while the reporting probe goes.
             EXPECT_FALSE(top->matches(&byEvent, 1, nullptr));
         }},
        {"compact",
         [](MMacroCommand* inner, Log*, MEvent*, MListNode* node) {
             MEvent* queued = test::makeLeaf(3.0);
             // Neither command is performed: compaction pairs them by their event and does not
             // need them to have been done.
             inner->addCommand(new MInsertCommand(queued, node));
             inner->addCommand(new MRemoveCommand(queued, node));
         },
         [](MMacroCommand* top, MEvent*) { top->compact(); }},
        {"performing",
         [](MMacroCommand* inner, Log* log, MEvent*, MListNode*) { addProbe(inner, log, "empty")->setsEmpty = true; },
         [](MMacroCommand* top, MEvent*) { EXPECT_TRUE(top->doAction()); }},
        {"takeCommandsFrom", reporting,
         [](MMacroCommand* top, MEvent*) {
             MMacroCommand* taken = top->takeCommandsFrom(1);
             ASSERT_NE(taken, nullptr);
             // The taken commands come in a macro of their own, and the caller has to release it.
             taken->release();
         }},
    };
    SmallProject project({0.0});
    IPtr<test::LeafEvent> reported = IPtr<test::LeafEvent>::adopt(test::makeLeaf(0.0));
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Log log;
        auto top = newMacro();
        auto* inner = new MMacroCommand;
        way.fill(inner, &log, reported.get(), project.trackNode());
        addProbe(inner, &log, "kept");
        top->addCommand(inner);
        const uint64_t innerBefore = inner->countRemovals();
        const uint64_t before = top->countRemovals();
        // Added after the count was read, so the comparison below fails if an addition moves the
        // count.
        addProbe(top.get(), &log, "added");
        // A search takes nothing out.
        Identity byEvent(reported.get());
        top->matches(&byEvent, 0, nullptr);
        EXPECT_EQ(top->countRemovals(), before);
        way.takeOut(top.get(), reported.get());
        // Only a change is asked for, not an amount: the count tells that something was taken out,
        // and how far it moves is left open.
        EXPECT_NE(top->countRemovals(), before);
        // For the other four ways the sub-macro must keep its place with "kept" alone inside, and
        // its own count must have moved together with the outer one.
        if (std::string(way.name) != "takeCommandsFrom") {
            ASSERT_EQ(top->getCommand(0), inner);
            EXPECT_EQ(inner->countCommands(), 1);
            EXPECT_NE(inner->countRemovals(), innerBefore);
        }
    }
}

// Notes whether the desktop shows the wait cursor while it is done, undone or redone.
class CursorProbe : public ProbeCommand
{
public:
    // The probe gets no log and notes only what it sees. The vector is borrowed, so the tests
    // declare it before the macro that holds the probes.
    explicit CursorProbe(std::vector<bool>* seen) : ProbeCommand(nullptr, "cursor"), seen_(seen) {}

    bool doAction() override { return note(); }
    bool undoAction() override { return note(); }
    bool redoAction() override { return note(); }

private:
    bool note()
    {
        // peek() may answer null when no desktop exists. That is noted as "no wait cursor", so the
        // probe also works without a user interface.
        UDesktop* desktop = UDesktop::peek();
        seen_->push_back(desktop && desktop->isWaitCursor());
        return true;
    }

    std::vector<bool>* seen_;
};

using MMacroCommandCursor = controllertest::ScriptedControllerTest;

// The two cases stand on either side of the limit: 9999 sub-commands run without the cursor, 10000
// with it. Every probe is asked, not just the first, so the cursor must be on from the first
// sub-command to the last, in all three directions.
TEST_F(MMacroCommandCursor, TenThousandSubCommandsShowTheWaitCursorWhileTheyRun)
{
    struct Case
    {
        int32_t count;
        bool waits;
    };
    for (const Case& c : {Case{9999, false}, Case{10000, true}}) {
        std::vector<bool> seen;
        auto macro = newMacro();
        for (int32_t i = 0; i < c.count; ++i)
            macro->addCommand(new CursorProbe(&seen));
        ASSERT_TRUE(macro->doAction());
        // The test calls doAction() directly and sets the state by hand before it goes on to undo.
        macro->setState(kActionDone);
        ASSERT_TRUE(macro->undoAction());
        ASSERT_TRUE(macro->redoAction());
        // Makes sure that every probe ran three times, for example 29997 notes for 9999
        // sub-commands. Without it, missing notes could not be told from wrong ones.
        ASSERT_EQ(seen.size(), size_t(3 * c.count));
        EXPECT_EQ(std::count(seen.begin(), seen.end(), c.waits), 3 * c.count) << c.count << " sub-commands";
        EXPECT_FALSE(UDesktop::instance()->isWaitCursor()) << "the cursor is back after " << c.count;
    }
}

// The macro has to put the cursor back as it found it and not simply switch it off, or a large
// step inside a longer operation would end the wait cursor too early.
TEST_F(MMacroCommandCursor, AWaitCursorOnBeforeALargeStepStaysOn)
{
    std::vector<bool> seen;
    auto macro = newMacro();
    for (int32_t i = 0; i < 10000; ++i)
        macro->addCommand(new CursorProbe(&seen));
    UDesktop::instance()->setWaitCursor(true);
    ASSERT_TRUE(macro->doAction());
    EXPECT_TRUE(UDesktop::instance()->isWaitCursor());
    // The desktop is shared, so the cursor is switched off again for whatever runs next.
    UDesktop::instance()->setWaitCursor(false);
}

// A plain test without the controller fixture, so there is no desktop to show a cursor on. All
// 10000 sub-commands must still run, and none may see a wait cursor.
TEST(MMacroCommand, WithoutAUserInterfaceALargeStepRunsWithoutAWaitCursor)
{
    std::vector<bool> seen;
    auto macro = newMacro();
    for (int32_t i = 0; i < 10000; ++i)
        macro->addCommand(new CursorProbe(&seen));
    ASSERT_TRUE(macro->doAction());
    ASSERT_EQ(seen.size(), size_t(10000));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 0);
}

} // namespace
} // namespace vorn
