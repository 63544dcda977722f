// Tests of the insert and remove commands: done, undone and redone through the project's
// history against the stored project, ownership of the event, activation and numbered names.
#include "engine/minsertcommand.h"

#include "automation/mparamevent.h"
#include "collect/cmlinkedlist.h"
#include "engine/mproject.h"
#include "engine/mvirtualgroup.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testcontexts.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::CountingLeaf;
using test::SmallProject;
using test::startsOf;
using test::storedProject;

// The new leaf at 2.0 is handed over last but must land between 0.0 and 4.0, since the list is
// ordered by start. The stored text is compared as well because it catches side effects that the
// starts alone would not show.
TEST(MInsertCommand, DoUndoRedoThroughTheHistoryMatchTheStoredProject)
{
    SmallProject project({0.0, 4.0});
    const std::string before = storedProject(project.root.get());
    auto* command = new MInsertCommand(test::makeLeaf(2.0), project.trackNode());
    ASSERT_TRUE(command->executeAsAction(u"Insert", project.root.get()));
    // This gives up only the test's own reference. The history holds another, which is why undo
    // and redo below still find the command.
    command->release();
    const std::string after = storedProject(project.root.get());
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 2.0, 4.0}));
    // Guards the checks that follow: if storing did not notice the insert, equal texts after undo
    // and redo would prove nothing.
    EXPECT_NE(after, before);

    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 4.0}));
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(storedProject(project.root.get()), after);
}

TEST(MInsertCommand, AHistoryHeldPastItsProjectLetsItsCommandsGoWhileTheProjectLives)
{
    // An Edit History window may hold the history until the idle pass after its project went;
    // the undone insert's track, released outside the tree, must not reach the gone root.
    SmallProject project;
    // The test keeps its own references to the node and the track while the event is built from
    // them, and drops them later at a chosen moment.
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    auto* command = new MInsertCommand(new MTrackEvent(node.get(), implementation.get()), project.root->getListNode());
    ASSERT_TRUE(command->executeAsAction(u"Insert", project.root.get()));
    command->release();
    // A counted reference, so the history stays alive when the root that made it goes.
    IPtr<GActionProcessor> history(project.root->getActionProcessor());
    // After the undo the track event is no longer in the tree and belongs to the command, so its
    // end now depends on when the command is let go.
    ASSERT_TRUE(history->undo());
    // Both references go before the root does. Otherwise the test itself would keep node and track
    // alive, and their release with the commands would not be exercised.
    node.reset();
    implementation.reset();
    project.root.reset();
    // The undone insert was the step to redo, so null here means the history dropped it while the
    // root was going, not later when the history itself is released.
    EXPECT_EQ(history->getRedoAction(), nullptr) << "the commands went with the project";
}

// The middle of three events is removed, so undo has to put it back between two others. The final
// count of 2 shows that redo took out one event and no more.
TEST(MRemoveCommand, DoUndoRedoThroughTheHistoryMatchTheStoredProject)
{
    SmallProject project({0.0, 2.0, 4.0});
    const std::string before = storedProject(project.root.get());
    auto* command = new MRemoveCommand(project.eventAt(1), project.trackNode());
    ASSERT_TRUE(command->executeAsAction(u"Delete", project.root.get()));
    command->release();
    const std::string after = storedProject(project.root.get());
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{0.0, 4.0}));

    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(storedProject(project.root.get()), after);
    EXPECT_EQ(project.trackNode()->countEvents(), 2);
}

TEST(MRemoveCommand, AnEventOutsideTheListIsVoidAndNotReleased)
{
    SmallProject project({0.0});
    int32_t destroyed = 0;
    IPtr<MListNode> elsewhere = IPtr<MListNode>::adopt(new MListNode);
    // From addEvent on, the leaf belongs to the other list. The raw pointer stays valid only as
    // long as that list holds it.
    auto* stranger = new CountingLeaf(1.0, &destroyed);
    elsewhere->addEvent(stranger);
    {
        auto* command = new MRemoveCommand(stranger, project.trackNode());
        // The action is left without steps and is not recorded.
        EXPECT_FALSE(command->executeAsAction(u"Delete", project.root.get()));
        // Empty, not failed: a removal with nothing to remove is a step without effect. An insert
        // that is refused ends in kActionFailed instead.
        EXPECT_EQ(command->getState(), kActionEmpty);
        // A removal that took nothing out must not own the event. With the flag set, the release
        // below would destroy a leaf that the other list still holds.
        EXPECT_FALSE(command->hasCommandFlag(MCommand::kOwnsObjects));
        command->release();
    }
    EXPECT_EQ(project.root->getActionProcessor()->getUndoAction(), nullptr);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(elsewhere->countEvents(), 1);
    EXPECT_EQ(project.trackNode()->countEvents(), 1);
}

// An undone insert owns its event again. The command is executed directly, without a history, so
// the test holds its one reference and release() destroys it on the spot: the counter stays at 0
// through the undo and goes to 1 with the command.
TEST(MInsertCommand, UndoneInsertReleasesItsEventOnceWhenDestroyed)
{
    SmallProject project;
    int32_t destroyed = 0;
    auto* command = new MInsertCommand(new CountingLeaf(1.0, &destroyed), project.trackNode());
    ASSERT_TRUE(command->execute());
    ASSERT_TRUE(command->unexecute());
    EXPECT_EQ(project.trackNode()->countEvents(), 0);
    EXPECT_EQ(destroyed, 0);
    command->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(MInsertCommand, DoneInsertLeavesTheEventToTheTree)
{
    // Declared outside the block, because the leaf writes to the counter when the project destroys
    // it at the closing brace.
    int32_t destroyed = 0;
    {
        SmallProject project;
        auto* command = new MInsertCommand(new CountingLeaf(1.0, &destroyed), project.trackNode());
        ASSERT_TRUE(command->execute());
        // The command goes while done, so it must leave the leaf alone. The counter reaches 1 only
        // when the project goes, which also shows that the leaf is not released twice.
        command->release();
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(project.trackNode()->countEvents(), 1);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(MRemoveCommand, DoneRemoveOwnsTheEventUndoneDoesNot)
{
    // Declared before the project, which destroys the restored event as it goes.
    int32_t destroyed = 0;
    SmallProject project;
    auto* first = new CountingLeaf(1.0, &destroyed);
    auto* second = new CountingLeaf(2.0, &destroyed);
    project.trackNode()->addEvent(first);
    project.trackNode()->addEvent(second);

    // First half: the command is released while done, with the event out of the tree, so the event
    // goes with it.
    auto* removed = new MRemoveCommand(first, project.trackNode());
    ASSERT_TRUE(removed->execute());
    removed->release();
    EXPECT_EQ(destroyed, 1);

    // Second half: after the undo the tree owns the event again. Releasing the command must leave
    // the counter at 1, the value from the first leaf.
    auto* restored = new MRemoveCommand(second, project.trackNode());
    ASSERT_TRUE(restored->execute());
    ASSERT_TRUE(restored->unexecute());
    restored->release();
    EXPECT_EQ(destroyed, 1);
    // The second leaf stands at index 0 because the first one was never put back.
    EXPECT_EQ(project.trackNode()->eventAt(0), second);
}

TEST(MInsertCommand, AnEventOfAnotherListIsRefusedAndTheActionFails)
{
    SmallProject project;
    IPtr<MListNode> elsewhere = IPtr<MListNode>::adopt(new MListNode);
    auto* taken = test::makeLeaf(1.0);
    elsewhere->addEvent(taken);
    auto* command = new MInsertCommand(taken, project.trackNode());
    // The other list owns this leaf. A failed insert releases the event it was handed if it owns
    // it, so ownership is switched off here to keep the leaf from being released behind that
    // list's back.
    command->setCommandFlag(MCommand::kOwnsObjects, false);
    EXPECT_FALSE(command->executeAsAction(u"Insert", project.root.get()));
    EXPECT_EQ(command->getState(), kActionFailed);
    command->release();
    EXPECT_EQ(project.root->getActionProcessor()->getUndoAction(), nullptr);
    EXPECT_EQ(elsewhere->countEvents(), 1);
}

// Puts two roots into one project list, so a test can make either the root under test or the other
// one active. The list is the global instance while a test runs.
struct ActivationTest : ::testing::Test
{
    void SetUp() override
    {
        list = IPtr<MProject>::adopt(new MProject);
        MProject::setInstance(list.get());
        list->addRoot(project.root.get());
        list->addRoot(other.get());
    }
    // The roots leave the list before the members are destroyed, and the global instance is
    // cleared so that the next test does not meet this list.
    void TearDown() override
    {
        list->removeRoot(other.get());
        list->removeRoot(project.root.get());
        MProject::setInstance(nullptr);
    }

    IPtr<MProject> list;
    SmallProject project;
    // Its only use is to be the active root when the root under test must be inactive.
    IPtr<MRoot> other = IPtr<MRoot>::adopt(new MRoot);
};

// Each pass inserts, removes, undoes the removal and undoes the insert. With an active root and no
// flag, activations go 1, then 2, and deactivations 1, then 2. With kNoActivation set, or with the
// other root active, all four counts stay 0.
TEST_F(ActivationTest, EventsFollowTheActiveProjectUnlessTheCommandSaysNo)
{
    struct Case
    {
        bool active;
        bool noActivation;
        int32_t expected;
    };
    for (const Case c : {Case{true, false, 1}, Case{true, true, 0}, Case{false, false, 0}}) {
        ASSERT_TRUE(list->setActiveRoot(c.active ? project.root.get() : other.get()));
        int32_t destroyed = 0;
        auto* event = new CountingLeaf(3.0, &destroyed);
        // The extra reference keeps the leaf readable after both commands are gone and lets the
        // test tell their releases from its own.
        event->addRef();
        auto* insert = new MInsertCommand(event, project.trackNode());
        // The flag has to be set on each command by itself; the removal further down gets the same
        // value.
        insert->setCommandFlag(MInsertCommand::kNoActivation, c.noActivation);
        ASSERT_TRUE(insert->execute());
        EXPECT_EQ(event->activations, c.expected) << c.active << c.noActivation;
        auto* remove = new MRemoveCommand(event, project.trackNode());
        remove->setCommandFlag(MRemoveCommand::kNoActivation, c.noActivation);
        ASSERT_TRUE(remove->execute());
        EXPECT_EQ(event->deactivations, c.expected);
        // The steps are taken back last first, as a history would do it. The insert can only be
        // undone once the leaf is in the list again.
        ASSERT_TRUE(remove->unexecute());
        EXPECT_EQ(event->activations, 2 * c.expected);
        ASSERT_TRUE(insert->unexecute());
        EXPECT_EQ(event->deactivations, 2 * c.expected);
        remove->release();
        insert->release();
        // Both commands are undone: the removal owns nothing and the insert gives back the one
        // reference it was handed. Only the test's reference is left, and releasing it destroys
        // the leaf.
        EXPECT_EQ(destroyed, 0);
        event->release();
        EXPECT_EQ(destroyed, 1);
    }
}

TEST_F(ActivationTest, RemovingAnEventOfAnotherListLeavesItConnected)
{
    ASSERT_TRUE(list->setActiveRoot(project.root.get()));
    // Declared before the list, which destroys the stranger as it goes.
    int32_t destroyed = 0;
    IPtr<MListNode> elsewhere = IPtr<MListNode>::adopt(new MListNode);
    project.track->getListNode()->addEvent(test::makeLeaf(0.0));
    auto* stranger = new CountingLeaf(1.0, &destroyed);
    elsewhere->addEvent(stranger);
    auto* command = new MRemoveCommand(stranger, project.trackNode());
    // execute() answers true for a step that changes nothing and tells it by the state, whereas
    // executeAsAction() answers false for the same case.
    ASSERT_TRUE(command->execute());
    EXPECT_EQ(command->getState(), kActionEmpty);
    // The event must be found in the list before it is deactivated. Otherwise a removal without
    // effect would cut off an event that stays in use elsewhere.
    EXPECT_EQ(stranger->deactivations, 0);
    command->release();
    EXPECT_EQ(destroyed, 0);
}

// Takes no events.
class RefusingNode : public MListNode
{
public:
    // Without an accessor the insert cannot put its event into the list, so it fails after it has
    // already taken the event over.
    MAccessor* newAccessor(int32_t) const override { return nullptr; }

protected:
    ~RefusingNode() override = default;
};

// The caller hands the leaf over for good, even when the insert fails. Ownership is left on here,
// so releasing the failed command destroys the leaf exactly once and the caller has nothing to
// clean up.
TEST(MInsertCommand, AFailedInsertReleasesTheEventItWasHanded)
{
    SmallProject project;
    IPtr<RefusingNode> refusing = IPtr<RefusingNode>::adopt(new RefusingNode);
    int32_t destroyed = 0;
    auto* command = new MInsertCommand(new CountingLeaf(1.0, &destroyed), refusing.get());
    EXPECT_FALSE(command->executeAsAction(u"Insert", project.root.get()));
    command->release();
    EXPECT_EQ(destroyed, 1);
}

// A group keeps its members in the order they were added: undoing the removal of any member
// gives it back its place, and the stored project is as before.
TEST(MRemoveCommand, UndoGivesAGroupMemberItsPlaceBack)
{
    for (int32_t removed = 0; removed < 3; ++removed) {
        SCOPED_TRACE(removed);
        SmallProject project({0.0, 1.0, 2.0});
        MVirtualGroupEvent* group = project.root->createVirtualGroup(ConstString("Group"));
        // The adding order differs from the order of starts: the members begin at 2.0, 0.0 and
        // 1.0. An undo that sorted by start, or appended at the end, would give a different order.
        for (int32_t i : {2, 0, 1})
            ASSERT_TRUE(group->getGroup()->addMember(project.eventAt(i)));
        const std::string before = storedProject(project.root.get());
        // The index counts places in the group, not in the track: with removed at 0 this is the
        // event that starts at 2.0.
        MEvent* member = group->getGroup()->eventAt(removed);
        auto* command = new MRemoveCommand(member, group->getGroup());
        ASSERT_TRUE(command->executeAsAction(u"Ungroup", project.root.get()));
        command->release();
        EXPECT_FALSE(group->getGroup()->containsMember(member));
        const std::string after = storedProject(project.root.get());
        test::expectUndoAndRedo(project.root.get(), before, after);
        // The helper leaves the step done, so one more undo is needed to look at the restored
        // group.
        ASSERT_TRUE(project.root->getActionProcessor()->undo());
        EXPECT_EQ(group->getGroup()->eventAt(removed), member);
        // Membership is kept in two places, the group's list and the event's own flag, and undo
        // has to restore both.
        EXPECT_TRUE(member->hasFlag(MEvent::kGrouped));
    }
}

// The values of the node's automation points in list order.
std::vector<float> valuesOf(const MDataNode* node)
{
    std::vector<float> values;
    // The cast is unchecked, so the node may hold nothing but MParamEvent.
    for (int32_t i = 0; i < node->countEvents(); ++i)
        values.push_back(static_cast<MParamEvent*>(node->eventAt(i))->getValue());
    return values;
}

TEST(MRemoveCommand, UndoGivesAnEventItsPlaceAmongThoseOfItsStart)
{
    // Points of one start are a jump of the curve: their order is its direction.
    for (int32_t removed = 0; removed < 3; ++removed) {
        // Three points share the start 2.0, so the start alone cannot tell where a removed one
        // belongs. Taking out 0.5 and adding it again by start could give 0.1, 0.9, 0.5; the
        // command has to remember the place.
        SCOPED_TRACE(removed);
        SmallProject project;
        for (float value : {0.1f, 0.5f, 0.9f})
            project.trackNode()->addEvent(new MParamEvent(2.0, value, false));
        // A later point makes a difference between the end of the group of equal starts and the
        // end of the list.
        project.trackNode()->addEvent(new MParamEvent(4.0, 0.3f, false));
        const std::string before = storedProject(project.root.get());
        auto* command = new MRemoveCommand(project.eventAt(removed), project.trackNode());
        ASSERT_TRUE(command->executeAsAction(u"Delete", project.root.get()));
        command->release();
        const std::string after = storedProject(project.root.get());
        test::expectUndoAndRedo(project.root.get(), before, after);
        ASSERT_TRUE(project.root->getActionProcessor()->undo());
        EXPECT_EQ(valuesOf(project.trackNode()), (std::vector<float>{0.1f, 0.5f, 0.9f, 0.3f}));
    }
}

// The first "Take" is in the list already, so the second becomes "Take 02". The flag is cleared
// once the number is given, so a redo leaves the name as it finds it.
TEST(MInsertCommand, NumberedNameIsGivenOnceBeforeTheFirstDo)
{
    SmallProject project;
    project.trackNode()->addEvent(new test::NamedLeaf(0.0, "Take"));
    auto* named = new test::NamedLeaf(1.0, "Take");
    auto* command = new MInsertCommand(named, project.trackNode());
    command->setCommandFlag(MInsertCommand::kNumberName, true);
    ASSERT_TRUE(command->executeAsAction(u"Insert", project.root.get()));
    EXPECT_STREQ(named->getName().text8(), "Take 02");
    EXPECT_FALSE(command->hasCommandFlag(MInsertCommand::kNumberName));
    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    // A name changed between undo and redo shows whether redo numbers again: it must come back as
    // "Again".
    named->setName(ConstString("Again"));
    ASSERT_TRUE(history->redo());
    EXPECT_STREQ(named->getName().text8(), "Again");
    command->release();

    // An event without a name stays without one, even with the flag set: there is nothing to put a
    // number on.
    auto* unnamed = test::makeLeaf(2.0);
    auto* plain = new MInsertCommand(unnamed, project.trackNode());
    plain->setCommandFlag(MInsertCommand::kNumberName, true);
    ASSERT_TRUE(plain->execute());
    EXPECT_TRUE(unnamed->getName().isEmpty());
    plain->release();
}

TEST(MInsertCommand, ClassRecordsMakeEmptyCommands)
{
    for (const MetaClass* record : {&MInsertCommand::metaClass, &MRemoveCommand::metaClass}) {
        ASSERT_NE(record->create, nullptr);
        EXPECT_EQ(record->base, &MCommand::metaClass);
        FUnknown* made = record->create();
        // The factory answers a plain FUnknown. The casts down are unchecked and rely on the
        // record's base being MCommand, as tested above.
        auto* command = static_cast<MCommand*>(static_cast<FObject*>(made));
        EXPECT_STREQ(command->className(), record->className);
        EXPECT_EQ(command->getState(), kActionNew);
        // A command made from its record has neither event nor node, so executing it must be
        // refused rather than reach through them.
        EXPECT_FALSE(command->execute());
        command->release();
    }
}

TEST(MInsertCommand, CollectsItsNodeAndEvent)
{
    SmallProject project({1.0});
    MEvent* event = project.eventAt(0);
    auto* command = new MRemoveCommand(event, project.trackNode());
    CmLinkedList nodes;
    CmLinkedList objects;
    command->collectObjects(&nodes, &objects);
    // Either list may be null. This second call also shows that nothing more is added to the first
    // two, which still count 1.
    command->collectObjects(nullptr, nullptr);
    ASSERT_EQ(nodes.count(), 1);
    ASSERT_EQ(objects.count(), 1);
    EXPECT_EQ(nodes.at(0), project.trackNode());
    EXPECT_EQ(objects.at(0), event);
    command->release();
}

// A shared copy counts as an instance of its content only while it is in the project: inserting
// or removing it, and undoing and redoing that, changes the count the content answers.
TEST(MInsertCommand, ASharedCopyInsertedOrRemovedChangesItsContentsInstanceCount)
{
    // Both kinds start from a part that is in the project and counts as 1. Inserting the copy
    // takes the count from 1 to 2, removing it from 2 to 1, and undo and redo go back and forth
    // between the two values.
    enum Kind { kInsert, kRemove };
    for (Kind kind : {kInsert, kRemove}) {
        SCOPED_TRACE(kind == kInsert ? "insert" : "remove");
        SmallProject project;
        IPtr<MListNode> content = IPtr<MListNode>::adopt(new MListNode);
        auto* original = new test::TestPart;
        original->setListNode(content.get());
        project.trackNode()->addEvent(original);
        auto* copy = new test::TestPart;
        copy->setListNode(content.get());
        copy->setStart(4.0);
        if (kind == kRemove)
            project.trackNode()->addEvent(copy);
        const int32_t before = kind == kInsert ? 1 : 2;
        const int32_t after = kind == kInsert ? 2 : 1;
        ASSERT_EQ(content->getInstanceCount(), before);

        // The cast gives both branches one type; the conditional cannot join two unrelated command
        // pointers by itself.
        MCommand* command = kind == kInsert ? static_cast<MCommand*>(new MInsertCommand(copy, project.trackNode()))
                                            : new MRemoveCommand(copy, project.trackNode());
        ASSERT_TRUE(command->executeAsAction(u"Edit", project.root.get()));
        command->release();
        EXPECT_EQ(content->getInstanceCount(), after);
        GActionProcessor* history = project.root->getActionProcessor();
        ASSERT_TRUE(history->undo());
        EXPECT_EQ(content->getInstanceCount(), before);
        ASSERT_TRUE(history->redo());
        EXPECT_EQ(content->getInstanceCount(), after);
    }
}

// A copy of a new insert leaves the event to the command it was made from, which releases it once.
TEST(MInsertCommand, ACopyLeavesTheEventToTheCommandItWasMadeFrom)
{
    SmallProject project;
    int32_t destroyed = 0;
    auto* command = new MInsertCommand(new CountingLeaf(1.0, &destroyed), project.trackNode());
    // If the copy owned the leaf too, its release would destroy the leaf and leave the original
    // command with a dangling pointer.
    CmObject* copy = command->clone();
    copy->release();
    EXPECT_EQ(destroyed, 0);
    command->release();
    EXPECT_EQ(destroyed, 1);
}

} // namespace
} // namespace vorn
