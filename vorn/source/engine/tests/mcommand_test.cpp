// Tests of the command base: direct execution, perform states, the filter search, the ways into
// the project's history and the description of what a command changes.
#include "engine/mcommand.h"

#include "engine/mpartevent.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::ProbeCommand;

// Makes a command that writes its calls to the log as "do p", "undo p" or "redo p", with the given
// name at the end. Pass null where the calls don't matter; otherwise the log must outlive the
// command, which is why the tests declare it first.
IPtr<ProbeCommand> probe(std::vector<std::string>* log, const char* name = "p")
{
    return IPtr<ProbeCommand>::adopt(new ProbeCommand(log, name));
}

// GActionTarget is missing from the chain of class names, although the history tests below pass a
// command as an action's target. The null create pointer is why the command base can't be made by
// name.
TEST(MCommand, ClassNameBasesLeaveOutTheStepBase)
{
    auto command = probe(nullptr);
    EXPECT_TRUE(command->isTypeOf("MCommand", true));
    EXPECT_TRUE(command->isTypeOf("CmObject", true));
    EXPECT_TRUE(command->isTypeOf("FObject", true));
    EXPECT_FALSE(command->isTypeOf("GActionTarget", true));
    EXPECT_EQ(MCommand::metaClass.base, &CmObject::metaClass);
    EXPECT_EQ(MCommand::metaClass.create, nullptr);
    EXPECT_EQ(command->getCommandFlags(), MCommand::kOwnsObjects);
    EXPECT_EQ(command->getState(), kActionNew);
}

// A failed direct execute leaves the command as if it had not been tried. The same failure through
// perform or executeAsAction ends in kActionFailed instead.
TEST(MCommand, FailedExecuteLeavesStateNew)
{
    std::vector<std::string> log;
    auto command = probe(&log);
    command->doResult = false;
    EXPECT_FALSE(command->execute());
    EXPECT_EQ(command->getState(), kActionNew);
}

TEST(MCommand, ExecuteThenUnexecuteEndsUndone)
{
    std::vector<std::string> log;
    auto command = probe(&log);
    ASSERT_TRUE(command->execute());
    EXPECT_EQ(command->getState(), kActionDone);
    ASSERT_TRUE(command->unexecute());
    EXPECT_EQ(command->getState(), kActionUndone);
    EXPECT_EQ(log, (std::vector<std::string>{"do p", "undo p"}));
}

// An empty command counts as a success both ways: execute returns true, and unexecute returns true
// without calling the undo step, so the log still holds only "do p".
TEST(MCommand, ACommandThatChangedNothingHasNothingToUnexecute)
{
    std::vector<std::string> log;
    auto command = probe(&log);
    command->setsEmpty = true;
    ASSERT_TRUE(command->execute());
    EXPECT_EQ(command->getState(), kActionEmpty);
    EXPECT_TRUE(command->unexecute());
    EXPECT_EQ(log, (std::vector<std::string>{"do p"}));
}

// Runs perform on a fresh command for each case, so no state carries over. The undo and redo cases
// therefore start from a new command, which shows that perform doesn't ask for an earlier do.
TEST(MCommand, PerformStatesByModeAndResult)
{
    struct Case
    {
        int32_t mode;
        // Given to both the do and the undo step, so one column serves whichever direction the
        // mode picks.
        bool result;
        // Makes the do step succeed while reporting that nothing changed, which must end in
        // kActionEmpty and not in kActionDone.
        bool setsEmpty;
        int32_t state;
    };
    const Case cases[] = {
        {kActionDo, true, false, kActionDone},     {kActionDo, false, false, kActionFailed},
        {kActionDo, true, true, kActionEmpty},     {kActionUndo, true, false, kActionUndone},
        {kActionUndo, false, false, kActionFailed}, {kActionRedo, true, false, kActionDone},
        {7, true, false, kActionFailed},
    };
    for (const Case& c : cases) {
        auto command = probe(nullptr);
        command->doResult = c.result;
        command->undoResult = c.result;
        command->setsEmpty = c.setsEmpty;
        // Mode 7 is none of the three modes: perform must return false and end in kActionFailed
        // even though its row has result true. The comparison relies on kActionRedo being the
        // highest mode.
        EXPECT_EQ(command->perform(c.mode), c.mode <= kActionRedo && c.result) << c.mode;
        EXPECT_EQ(command->getState(), c.state) << c.mode << " " << c.result;
    }
}

// A new or an already undone command is refused without a call, so the log stays empty until the
// state is set to done.
TEST(MCommand, UndoIfDoneOnlyUndoesADoneCommand)
{
    std::vector<std::string> log;
    auto command = probe(&log);
    EXPECT_FALSE(command->undoIfDone());
    command->setState(kActionUndone);
    EXPECT_FALSE(command->undoIfDone());
    EXPECT_TRUE(log.empty());
    command->setState(kActionDone);
    command->undoResult = false;
    EXPECT_FALSE(command->undoIfDone());
    // The state moves to undone even though the undo step returned false; perform with kActionUndo
    // would end in kActionFailed here.
    EXPECT_EQ(command->getState(), kActionUndone);
    EXPECT_EQ(log, (std::vector<std::string>{"undo p"}));
}

// Accepts a single object, recognised by its address, and counts how often it is asked. The count
// shows how far a search went, and a wanted object that the command doesn't report forces a search
// through everything.
class AcceptOnly : public CmObjectFilter
{
public:
    explicit AcceptOnly(const CmObject* wanted) : wanted_(wanted) {}
    bool test(CmObject* item) override
    {
        ++tested;
        return item == wanted_;
    }
    // Adds up over all searches made with the same filter; nothing resets it.
    int32_t tested = 0;

private:
    // Only compared, never dereferenced, and not owned.
    const CmObject* wanted_;
};

TEST(MCommand, FindTestsTheCommandThenItsNodesThenItsObjects)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    IPtr<test::LeafEvent> event = IPtr<test::LeafEvent>::adopt(test::makeLeaf(0.0));
    IPtr<test::LeafEvent> stranger = IPtr<test::LeafEvent>::adopt(test::makeLeaf(0.0));
    auto command = probe(nullptr);
    command->reportedNodes = {node.get()};
    command->reportedObjects = {event.get()};

    AcceptOnly none(stranger.get());
    EXPECT_FALSE(command->matches(&none, 0, nullptr));
    EXPECT_FALSE(command->matches(&none, 1, nullptr));
    // Two searches that find nothing, each asking about the command, its one node and its one
    // event: 2 x 3 = 6. The second argument, 0 or 1, makes no difference to that.
    EXPECT_EQ(none.tested, 6);
    AcceptOnly byEvent(event.get());
    EXPECT_TRUE(command->matches(&byEvent, 0, nullptr));
    AcceptOnly byNode(node.get());
    EXPECT_TRUE(command->matches(&byNode, 0, nullptr));
    // The command is asked first, then the node, where the search stops; the event is not reached.
    EXPECT_EQ(byNode.tested, 2);

    // A command that reports no nodes or objects is still tested itself, and after that the search
    // ends with false.
    auto silent = probe(nullptr);
    AcceptOnly itself(silent.get());
    EXPECT_TRUE(silent->matches(&itself, 0, nullptr));
    AcceptOnly other(node.get());
    EXPECT_FALSE(silent->matches(&other, 0, nullptr));
}

// Follows a command through the root's history: the action carries the title and the command as
// its target, and undo and redo of the history reach the command's own steps. Redo is logged as a
// step of its own, not as a second do.
TEST(MCommand, ExecuteAsActionRecordsInTheRootsHistory)
{
    std::vector<std::string> log;
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    GActionProcessor* history = root->getActionProcessor();
    ASSERT_NE(history, nullptr);
    auto command = probe(&log);
    ASSERT_TRUE(command->executeAsAction(u"Move", root.get()));
    GAction* recorded = history->getUndoAction();
    ASSERT_NE(recorded, nullptr);
    EXPECT_STREQ(recorded->getTitle().text8(), "Move");
    EXPECT_TRUE(recorded->containsTarget(command.get()));
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(command->getState(), kActionUndone);
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(log, (std::vector<std::string>{"do p", "undo p", "redo p"}));

    auto failing = probe(&log, "f");
    failing->doResult = false;
    EXPECT_FALSE(failing->executeAsAction(u"Fail", root.get()));
    // The failed command left no action behind: the next one to undo is still the earlier "Move".
    EXPECT_EQ(history->getUndoAction(), recorded);
    EXPECT_EQ(failing->getState(), kActionFailed);
}

// For a command already run by execute, which then only has to enter the history. Recording must
// not run it again, so the log keeps its single "do p", yet the history can undo it.
TEST(MCommand, RecordInNewActionTakesADirectlyExecutedCommand)
{
    std::vector<std::string> log;
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    auto command = probe(&log);
    ASSERT_TRUE(command->execute());
    ASSERT_TRUE(command->recordInNewAction(u"Drag", root.get()));
    EXPECT_EQ(log, (std::vector<std::string>{"do p"}));
    ASSERT_NE(root->getActionProcessor()->getUndoAction(), nullptr);
    ASSERT_TRUE(root->getActionProcessor()->undo());
    EXPECT_EQ(log.back(), "undo p");
}

// ---- description ----

MTrackEvent* namedTrack(const char* name)
{
    // The local pointers give up their references on return, so the node and the implementation
    // live on only through the event built from them.
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    node->setName(ConstString(name));
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    return new MTrackEvent(node.get(), implementation.get());
}

// Builds a part with a named node of its own. Like the track above, it is returned with the
// reference from new, which the tests hand on to addEvent and don't release themselves.
MPartEvent* namedPart(const char* name)
{
    auto* part = new MPartEvent;
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MPartNode);
    node->setName(ConstString(name));
    part->setListNode(node.get());
    return part;
}

// Drops the bool result, so tests that need it call getDescription directly. Returns a std::string
// because the characters of text8 belong to the local String.
std::string describe(ProbeCommand* command)
{
    String text;
    command->getDescription(text);
    return text.text8();
}

// Builds root, track, part and two events. Both events share one path, so "Track: Piano - Part:
// Verse" is printed once and the event names follow it. A track that is reported itself gives just
// its own label and name.
TEST(MCommand, DescriptionPrintsThePathOnceForEventsOfOnePart)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    MTrackEvent* track = namedTrack("Piano");
    root->getListNode()->addEvent(track);
    MPartEvent* part = namedPart("Verse");
    track->getListNode()->addEvent(part);
    auto* c4 = new test::NamedLeaf(0.0, "C4");
    auto* e4 = new test::NamedLeaf(1.0, "E4");
    part->getListNode()->addEvent(c4);
    part->getListNode()->addEvent(e4);

    auto command = probe(nullptr);
    command->reportedObjects = {c4, e4};
    String text;
    ASSERT_TRUE(command->getDescription(text));
    EXPECT_EQ(std::string(text.text8()), "Track: Piano - Part: Verse - C4 - E4");

    auto onTrack = probe(nullptr);
    onTrack->reportedObjects = {track};
    EXPECT_EQ(describe(onTrack.get()), "Track: Piano");
}

// An empty name drops its label too, so no bare "Track:" is left over, and the result is false
// whenever, as here, nothing could be named.
TEST(MCommand, DescriptionOfUnnamedThingsIsEmpty)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    MTrackEvent* track = namedTrack("");
    root->getListNode()->addEvent(track);
    auto* leaf = test::makeLeaf(0.0);
    track->getListNode()->addEvent(leaf);
    auto command = probe(nullptr);
    command->reportedNodes = {track->getListNode()};
    command->reportedObjects = {leaf};
    String text;
    EXPECT_FALSE(command->getDescription(text));
    EXPECT_TRUE(text.isEmpty());
}

TEST(MCommand, DescriptionOfAnUnnamedNodeNamesItsFirstOwner)
{
    IPtr<MListNode> blank = IPtr<MListNode>::adopt(new MListNode);
    auto* owner = new test::NamedLeaf(0.0, "Owner");
    blank->addOwner(owner);
    auto command = probe(nullptr);
    command->reportedNodes = {blank.get()};
    EXPECT_EQ(describe(command.get()), "Owner");
    // Taken out before the release, so the node isn't left pointing to a destroyed owner. This
    // event was never handed to a list, so the test gives up its reference itself.
    blank->removeOwner(owner);
    owner->release();
}

// The limit of ten holds for nodes, joined by commas, and for events, joined by dashes. Dots
// appear only if something was left out: 11 nodes give N0 to N9 and dots, exactly 10 give the same
// names without them.
TEST(MCommand, DescriptionStopsAfterTenNames)
{
    // Keeps the nodes alive, since the command is given plain pointers.
    std::vector<IPtr<MListNode>> nodes;
    auto command = probe(nullptr);
    for (int32_t i = 0; i < 11; ++i) {
        nodes.push_back(IPtr<MListNode>::adopt(new MListNode));
        nodes.back()->setName(ConstString(std::string("N" + std::to_string(i)).c_str()));
        command->reportedNodes.push_back(nodes.back().get());
    }
    EXPECT_EQ(describe(command.get()), "N0, N1, N2, N3, N4, N5, N6, N7, N8, N9 ...");
    command->reportedNodes.resize(10);
    EXPECT_EQ(describe(command.get()), "N0, N1, N2, N3, N4, N5, N6, N7, N8, N9");

    // Holds the events under a node without a name or owner, so no path comes before "e0".
    IPtr<MListNode> holder = IPtr<MListNode>::adopt(new MListNode);
    auto events = probe(nullptr);
    std::vector<test::NamedLeaf*> leaves;
    for (int32_t i = 0; i < 20; ++i) {
        auto* leaf = new test::NamedLeaf(double(i), std::string("e" + std::to_string(i)).c_str());
        holder->addEvent(leaf);
        events->reportedObjects.push_back(leaf);
    }
    EXPECT_EQ(describe(events.get()), "e0 - e1 - e2 - e3 - e4 - e5 - e6 - e7 - e8 - e9 ...");
}

} // namespace
} // namespace vorn
