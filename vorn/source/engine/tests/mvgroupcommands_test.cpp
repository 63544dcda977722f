// Tests of the virtual group commands: grouping and ungrouping done, undone and redone through
// the project's history, and the cases that change nothing or fail.
#include "engine/mvgroupcommands.h"

#include "collect/cmlinkedlist.h"
#include "engine/mvirtualgroup.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::SmallProject;

// Which events carry the in-group flag, in list order.
std::vector<bool> groupedFlags(const SmallProject& project)
{
    std::vector<bool> flags;
    // The index in the result is the place in the track's list, so each expected row reads in the
    // order of the starts given to the project.
    for (int32_t i = 0; i < project.trackNode()->countEvents(); ++i)
        flags.push_back(project.eventAt(i)->hasFlag(MEvent::kGrouped));
    return flags;
}

TEST(MVGroupCreateCommand, GroupsUndoesAndRedoesTheSameGroup)
{
    SmallProject project({0.0, 1.0, 2.0});
    auto* command = new MVGroupCreateCommand(project.root.get());
    command->addMember(project.eventAt(0));
    command->addMember(project.eventAt(2));
    // The first event is added a second time on purpose; the group must still count two members.
    command->addMember(project.eventAt(0));
    ASSERT_TRUE(command->executeAsAction(u"Group", project.root.get()));
    MVirtualGroupEvent* group = command->getGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getGroup()->countEvents(), 2);
    EXPECT_EQ(groupedFlags(project), (std::vector<bool>{true, false, true}));
    // The lookup from event to group and the flag on the event are separate records, so both are
    // checked after every step.
    EXPECT_EQ(project.root->findVirtualGroup(project.eventAt(2)), group);

    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    // Undo takes the group out of the project and must clear the flags of its members too.
    EXPECT_EQ(project.root->countVirtualGroups(), 0);
    EXPECT_EQ(groupedFlags(project), (std::vector<bool>{false, false, false}));
    ASSERT_TRUE(history->redo());
    // The same pointer as before: redo puts the original group object back instead of making a new
    // one, so the object has to survive the undo.
    EXPECT_EQ(project.root->findVirtualGroup(project.eventAt(0)), group);
    EXPECT_EQ(groupedFlags(project), (std::vector<bool>{true, false, true}));
    command->release();
}

TEST(MVGroupCreateCommand, MembersOfOtherGroupsStayThere)
{
    SmallProject project({0.0, 1.0});
    MVirtualGroupEvent* existing = project.root->createVirtualGroup(ConstString("Old"));
    existing->getGroup()->addMember(project.eventAt(0));
    auto* command = new MVGroupCreateCommand(project.root.get());
    command->addMember(project.eventAt(0));
    // Runs the command directly, without entering a step in the history.
    ASSERT_TRUE(command->execute());
    ASSERT_NE(command->getGroup(), nullptr);
    // An event belongs to one group at a time and the older membership wins. The new group is
    // still created, only without members, which is why two groups are counted.
    EXPECT_EQ(command->getGroup()->getGroup()->countEvents(), 0);
    EXPECT_EQ(project.root->findVirtualGroup(project.eventAt(0)), existing);
    EXPECT_EQ(project.root->countVirtualGroups(), 2);
    command->release();
}

TEST(MVGroupCreateCommand, WithoutMembersTheStepIsDropped)
{
    SmallProject project;
    auto* command = new MVGroupCreateCommand(project.root.get());
    EXPECT_FALSE(command->executeAsAction(u"Group", project.root.get()));
    // Nothing to group counts as empty, not as failed, and the step does not reach the history.
    EXPECT_EQ(command->getState(), kActionEmpty);
    EXPECT_EQ(project.root->getActionProcessor()->getUndoAction(), nullptr);
    EXPECT_EQ(project.root->countVirtualGroups(), 0);
    command->release();
}

TEST(MVGroupRemoveCommand, UngroupsAndTheUndoRestoresTheMembership)
{
    SmallProject project({0.0, 1.0, 2.0});
    MVirtualGroupEvent* group = project.root->createVirtualGroup(ConstString("G"));
    group->getGroup()->addMember(project.eventAt(1));
    group->getGroup()->addMember(project.eventAt(2));
    // One member is enough to name the group; the command looks up the rest from the event.
    auto* command = new MVGroupRemoveCommand(project.root.get(), project.eventAt(2));
    ASSERT_EQ(command->getGroup(), group);
    CmLinkedList objects;
    command->collectObjects(nullptr, &objects);
    // Two members and then the group itself, which makes three objects with the group at index 2.
    ASSERT_EQ(objects.count(), 3);
    EXPECT_EQ(objects.at(2), group);
    ASSERT_TRUE(command->executeAsAction(u"Ungroup", project.root.get()));
    EXPECT_EQ(groupedFlags(project), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(project.root->countVirtualGroups(), 0);
    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    // Undo has to restore exactly the old members, so the first event stays without the flag.
    EXPECT_EQ(groupedFlags(project), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(project.root->findVirtualGroup(project.eventAt(1)), group);
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(project.root->countVirtualGroups(), 0);
    command->release();
}

// The groups are part of the stored project: grouping and ungrouping, undone and redone,
// give the stored project of before and after each step.
TEST(MVirtualGroupCommands, TheStoredProjectFollowsGroupingThroughTheHistory)
{
    SmallProject project({0.0, 1.0, 2.0});
    const std::string ungrouped = test::storedProject(project.root.get());
    auto* create = new MVGroupCreateCommand(project.root.get());
    create->addMember(project.eventAt(2));
    create->addMember(project.eventAt(0));
    ASSERT_TRUE(create->executeAsAction(u"Group", project.root.get()));
    // The history holds its own reference to the command, so the test can give up its one here and
    // still undo and redo.
    create->release();
    const std::string grouped = test::storedProject(project.root.get());
    EXPECT_NE(grouped, ungrouped);
    EXPECT_NE(grouped.find("Virtual Groups"), std::string::npos);
    // The helper leaves the step done again, and the ungrouping below depends on that: it needs
    // the group in place.
    test::expectUndoAndRedo(project.root.get(), ungrouped, grouped);

    auto* remove = new MVGroupRemoveCommand(project.root.get(), project.eventAt(0));
    ASSERT_TRUE(remove->executeAsAction(u"Ungroup", project.root.get()));
    remove->release();
    const std::string dissolved = test::storedProject(project.root.get());
    // The stored text returns exactly to its first form, so ungrouping may not leave so much as an
    // empty group list behind.
    EXPECT_EQ(dissolved, ungrouped);
    test::expectUndoAndRedo(project.root.get(), grouped, dissolved);
}

TEST(MVGroupRemoveCommand, UndoListsTheGroupInItsPlaceAgain)
{
    // Dissolves the first, the middle and the last group in turn. An undo that merely appended the
    // group would pass for the last one alone.
    for (int32_t dissolved = 0; dissolved < 3; ++dissolved) {
        SCOPED_TRACE(dissolved);
        SmallProject project({0.0, 1.0, 2.0});
        std::vector<MVirtualGroupEvent*> groups;
        for (int32_t i = 0; i < 3; ++i) {
            groups.push_back(project.root->createVirtualGroup(ConstString("G")));
            groups.back()->getGroup()->addMember(project.eventAt(i));
        }
        const std::string before = test::storedProject(project.root.get());
        auto* command = new MVGroupRemoveCommand(project.root.get(), project.eventAt(dissolved));
        ASSERT_TRUE(command->executeAsAction(u"Ungroup", project.root.get()));
        command->release();
        const std::string after = test::storedProject(project.root.get());
        test::expectUndoAndRedo(project.root.get(), before, after);
        // The helper ended with the group dissolved, so one more undo brings it back. With the
        // middle group dissolved, the third has moved up to place 1; the undo must put the middle
        // one back there and the third at place 2.
        ASSERT_TRUE(project.root->getActionProcessor()->undo());
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(project.root->placeOfVirtualGroup(groups[size_t(i)]), i);
    }
}

TEST(MVGroupRemoveCommand, AnEventInNoGroupFailsTheAction)
{
    SmallProject project({0.0});
    auto* command = new MVGroupRemoveCommand(project.root.get(), project.eventAt(0));
    EXPECT_EQ(command->getGroup(), nullptr);
    EXPECT_FALSE(command->executeAsAction(u"Ungroup", project.root.get()));
    // Unlike a grouping without members, which ends as empty, ungrouping an event that has no
    // group counts as a failure. Neither leaves a step to undo.
    EXPECT_EQ(command->getState(), kActionFailed);
    EXPECT_EQ(project.root->getActionProcessor()->getUndoAction(), nullptr);
    command->release();
}

} // namespace
} // namespace vorn
