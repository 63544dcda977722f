// Tests of the attribute commands: each done, undone and redone through the project's history
// against the stored project, merging of repeated changes, void lock changes and colours.
#include "engine/mattributecommands.h"

#include "engine/mpartevent.h"
#include "base/tests/testchangehub.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testevents.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

#include <functional>

namespace vorn {
namespace {

using test::SmallProject;
using test::storedProject;

// Priority, vertical value, flags and colour of the event, including what the stored form
// leaves out.
std::string stateOf(const MEvent* event)
{
    // -1 is what the text shows for an attribute when the call writes nothing.
    int64_t index = -1;
    int64_t color = -1;
    event->getIntAttribute(MEvent::kIdColorIndex, index);
    event->getIntAttribute(MEvent::kIdColorValue, color);
    // The spaces keep neighbouring numbers apart: priority 7 with vertical 60 must not read like
    // 76 with 0.
    return std::to_string(event->getPriority()) + " " + std::to_string(event->getVertical()) + " " +
           std::to_string(event->getFlags()) + " " + std::to_string(index) + " " + std::to_string(color);
}

TEST(MAttributeCommands, EachRoundTripsThroughTheHistory)
{
    // The command is made by a function because its event and node exist only once the case has
    // built its project.
    struct Case
    {
        const char* name;
        std::function<MCommand*(MEvent*, MListNode*)> make;
    };
    // Each value must differ from what a new event has, or the check that the state changed fails.
    // The lock mask 1 | 4 is 5, two locks set by one command.
    const Case cases[] = {
        {"priority", [](MEvent* e, MListNode* n) { return new MPriorityCommand(e, n, 7); }},
        {"vertical", [](MEvent* e, MListNode* n) { return new MVerticalCommand(e, n, 60); }},
        {"mute", [](MEvent* e, MListNode* n) { return new MMuteCommand(e, n, true); }},
        {"lock", [](MEvent* e, MListNode* n) { return new MEditLockCommand(e, n, 1 | 4); }},
        {"colour index", [](MEvent* e, MListNode* n) { return MColorCommand::withIndex(e, 5, n); }},
        {"colour", [](MEvent* e, MListNode* n) { return MColorCommand::withColor(e, 0xFF8040u, n); }},
    };
    for (const Case& c : cases) {
        // A new project for each case, so the history holds this one step and no earlier case's
        // change.
        SmallProject project({0.0, 1.0});
        MEvent* event = project.eventAt(1);
        // Both forms are kept: the stored project shows side effects anywhere in the project, the
        // state text shows fields of the event that storing leaves out.
        const std::string before = storedProject(project.root.get());
        const std::string stateBefore = stateOf(event);
        MCommand* command = c.make(event, project.trackNode());
        ASSERT_TRUE(command->executeAsAction(u"Change", project.root.get())) << c.name;
        // Gives up the test's own reference; undo and redo below have to work with what the
        // history holds.
        command->release();
        const std::string after = storedProject(project.root.get());
        const std::string stateAfter = stateOf(event);
        // Guards the rest: a command that did nothing would pass the undo and redo checks without
        // proving anything.
        EXPECT_NE(stateAfter, stateBefore) << c.name;

        GActionProcessor* history = project.root->getActionProcessor();
        ASSERT_TRUE(history->undo()) << c.name;
        EXPECT_EQ(storedProject(project.root.get()), before) << c.name;
        EXPECT_EQ(stateOf(event), stateBefore) << c.name;
        ASSERT_TRUE(history->redo()) << c.name;
        EXPECT_EQ(storedProject(project.root.get()), after) << c.name;
        EXPECT_EQ(stateOf(event), stateAfter) << c.name;
    }
}

// The event goes from no colour to index 3 and then to the colour 0x123456; after the merge one
// undo of the first command must go back past both.
TEST(MColorCommand, TwoChangesMergedUndoToNoColour)
{
    SmallProject project({0.0});
    MEvent* event = project.eventAt(0);
    auto* first = MColorCommand::withIndex(event, 3, project.trackNode());
    auto* second = MColorCommand::withColor(event, 0x123456u, project.trackNode());
    ASSERT_TRUE(first->execute());
    ASSERT_TRUE(second->execute());
    EXPECT_TRUE(first->merge(second));
    // Setting a direct colour took the index away, so an event carries one of the two attributes
    // at a time here.
    EXPECT_FALSE(event->hasAttribute(MEvent::kIdColorIndex));
    EXPECT_TRUE(event->hasAttribute(MEvent::kIdColorValue));
    ASSERT_TRUE(first->undoAction());
    // Neither the index 3 between the two changes nor the later colour may come back.
    EXPECT_FALSE(event->hasAttribute(MEvent::kIdColorIndex));
    EXPECT_FALSE(event->hasAttribute(MEvent::kIdColorValue));

    // Same command class but another event, the track itself, so the merge must be refused.
    auto* elsewhere = MColorCommand::withIndex(project.track, 1, project.root->getListNode());
    EXPECT_FALSE(first->merge(elsewhere));
    // Same event but another command class, refused as well. Neither of these two commands is ever
    // executed.
    auto* rename = new MRenameCommand(event, ConstString("x"), project.trackNode());
    EXPECT_FALSE(first->merge(rename));
    // A merge does not take over the caller's reference, so the second command is released here
    // like the others. The casts give the list a single element type.
    for (MCommand* command : {static_cast<MCommand*>(first), static_cast<MCommand*>(second),
                              static_cast<MCommand*>(elsewhere), static_cast<MCommand*>(rename)})
        command->release();
}

TEST(MColorCommand, RemovingAbsentColourChangesNothing)
{
    SmallProject project({0.0});
    MEvent* event = project.eventAt(0);
    // Index -1 asks for the colour to be removed, here from an event that has none.
    auto* command = MColorCommand::withIndex(event, -1, project.trackNode());
    ASSERT_TRUE(command->execute());
    EXPECT_EQ(event->countAttributes(), 0);
    ASSERT_TRUE(command->unexecute());
    // Undo must not write the missing colour back as an attribute holding -1.
    EXPECT_EQ(event->countAttributes(), 0);
    command->release();
}

TEST(MColorCommand, APartsColourMarksEveryNodeInsideChanged)
{
    // The root's queue holds changes only while a change hub is installed.
    test::ScopedChangeHub hub;
    // Declared after the hub and so destroyed before it: the hub is there for the project's whole
    // life.
    SmallProject project;
    MPartEvent* part = test::makePart();
    MPartEvent* inner = test::makePart();
    MListNode* content = part->getListNode();
    MListNode* innerContent = inner->getListNode();
    // One part lies inside the other, so the mark has to travel two levels down from the coloured
    // event.
    content->addEvent(inner);
    project.trackNode()->addEvent(part);
    // Clears whatever building the tree left on the two nodes, so that the flags found below come
    // from the command.
    content->clearDirtyFlags(~0u);
    innerContent->clearDirtyFlags(~0u);
    // With an updater the changes wait in the root's queue where the test can see them.
    project.root->setUpdater(true);
    auto* command = MColorCommand::withIndex(part, 2, project.trackNode());
    ASSERT_TRUE(command->execute());
    EXPECT_NE(content->getPending() & MDataNode::kChanged, 0u);
    EXPECT_NE(innerContent->getPending() & MDataNode::kChanged, 0u);
    // Being marked is not enough: the inner node must also wait in the queue to be delivered.
    EXPECT_NE(innerContent->getNodeFlags() & MDataNode::kQueued, 0u);
    // Delivers the waiting changes before the command and the project go away.
    project.root->deliverChanges();
    command->release();
}

TEST(MEditLockCommand, TheCurrentMaskIsVoidAndPositionOnlyClearsTheRest)
{
    SmallProject project({0.0});
    MEvent* event = project.eventAt(0);
    // The new event has no locks, so mask 0 is what it already has.
    auto* same = new MEditLockCommand(event, project.trackNode(), 0);
    EXPECT_FALSE(same->executeAsAction(u"Lock", project.root.get()));
    // The false answer means nothing to do: the state is empty, and no undo step is recorded.
    EXPECT_EQ(same->getState(), kActionEmpty);
    EXPECT_EQ(project.root->getActionProcessor()->getUndoAction(), nullptr);
    same->release();

    // Set directly, not by a command, to give a start with two locks and a flag that is no lock.
    event->setFlags(MEvent::kSizeLocked | MEvent::kOthersLocked | MEvent::kMuted);
    auto* position = new MEditLockCommand(event, project.trackNode(), 1);
    ASSERT_TRUE(position->execute());
    // The mask replaces all the locks at once: mask 1 sets the position lock and clears size and
    // others, while the mute bit is left alone.
    EXPECT_EQ(event->getFlags(), uint32_t(MEvent::kPositionLocked | MEvent::kMuted));
    ASSERT_TRUE(position->unexecute());
    // Undo needs the old set of locks, which cannot be worked out from mask 1.
    EXPECT_EQ(event->getFlags(), uint32_t(MEvent::kSizeLocked | MEvent::kOthersLocked | MEvent::kMuted));
    position->release();
}

TEST(MMuteCommand, UndoGivesBackTheStateTheEventHadAndRedoTheWantedOne)
{
    struct Case
    {
        bool before;
        bool wanted;
    };
    // The cases where both are equal matter most: muting an event already muted and undoing it
    // must leave it muted, where an undo that merely inverts the wanted state would unmute it.
    for (const Case& c : {Case{false, true}, Case{true, false}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "muted " << c.before << ", muting " << c.wanted);
        SmallProject project({0.0});
        MEvent* event = project.eventAt(0);
        // Set before the command is made, so the state is there whether the command reads it when
        // made or when executed.
        event->setMuted(c.before);
        auto* command = new MMuteCommand(event, project.trackNode(), c.wanted);
        ASSERT_TRUE(command->execute());
        EXPECT_EQ(event->isMuted(), c.wanted);
        ASSERT_TRUE(command->unexecute());
        EXPECT_EQ(event->isMuted(), c.before);
        // Executing once more stands for the redo and must give the wanted state, not a toggle of
        // the current one.
        ASSERT_TRUE(command->execute());
        EXPECT_EQ(event->isMuted(), c.wanted);
        command->release();
    }
}

TEST(MRenameCommand, RenamesAndUndoRestoresTheName)
{
    SmallProject project;
    auto* note = new test::NamedLeaf(0.0, "C4");
    project.trackNode()->addEvent(note);
    auto* command = new MRenameCommand(note, ConstString("D4"), project.trackNode());
    ASSERT_TRUE(command->executeAsAction(u"Rename", project.root.get()));
    EXPECT_STREQ(note->getName().text8(), "D4");
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    EXPECT_STREQ(note->getName().text8(), "C4");
    ASSERT_TRUE(project.root->getActionProcessor()->redo());
    EXPECT_STREQ(note->getName().text8(), "D4");
    // The history part is over, so the test's reference is no longer needed.
    command->release();

    // A track is renamed by the same command; its node is the root's track list, not a track's
    // event list. This half calls the command directly, without the history.
    auto* track = new MRenameCommand(project.track, ConstString("Bass"), project.root->getListNode());
    ASSERT_TRUE(track->execute());
    EXPECT_STREQ(project.track->getName().text8(), "Bass");
    ASSERT_TRUE(track->unexecute());
    EXPECT_STREQ(project.track->getName().text8(), "Piano");
    track->release();
}

// Commands made from their class records alone must know their class and its base.
TEST(MAttributeCommands, ClassNamesAndRecords)
{
    for (const MetaClass* record : {&MPriorityCommand::metaClass, &MVerticalCommand::metaClass, &MMuteCommand::metaClass,
                                    &MEditLockCommand::metaClass, &MColorCommand::metaClass, &MRenameCommand::metaClass}) {
        ASSERT_NE(record->create, nullptr);
        auto* command = static_cast<MCommand*>(static_cast<FObject*>(record->create()));
        EXPECT_STREQ(command->className(), record->className);
        EXPECT_TRUE(command->isTypeOf("MCommand", true));
        // A command made this way was given no event, so executing it has to fail cleanly instead
        // of reaching for one.
        EXPECT_FALSE(command->execute()) << record->className;
        command->release();
    }
}

} // namespace
} // namespace vorn
