// Tests of the hide-automation-track command and of the shown state of automation nodes.
#include "automation/mautomationnode.h"
#include "engine/mhideautotrackcommand.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::SmallProject;
using test::storedProject;

// The project's track with an automation node of two shown automation tracks, showing
// automation.
struct HideTest : ::testing::Test
{
    // Joins one automation node to a track of the project. The node's display flag is set last,
    // once both tracks are in and shown, which is the state every test starts from.
    void SetUp() override
    {
        project.trackNode()->addEvent(holder = new MTrackEvent(node.get(), implementation.get()));
        for (auto*& track : tracks) {
            IPtr<MListNode> content = IPtr<MListNode>::adopt(new MListNode);
            track = new MAutomationTrackEvent(content.get(), implementation.get());
            track->setShown(true);
            node->addEvent(track);
        }
        node->setNodeFlag(MAutomationNode::kShowsAutomation, true);
    }
    // Each call makes a new command. Where a test executes it straight from the call, this
    // reference ends with the statement, and the history has to keep the command alive for undo
    // and redo.
    IPtr<MHideAutoTrackCommand> hide(MAutomationTrackEvent* track) const
    {
        return IPtr<MHideAutoTrackCommand>::adopt(new MHideAutoTrackCommand(track));
    }

    SmallProject project;
    IPtr<MAutomationNode> node = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    MTrackEvent* holder = nullptr;
    // Plain pointers: holder belongs to the project's track list, the automation tracks to the
    // node.
    MAutomationTrackEvent* tracks[2] = {};
};

// The node stays on while one track is shown and goes off with the last. Undoing that last hide
// must bring back track and node together, but leave the track hidden by the earlier command
// hidden.
TEST_F(HideTest, HidingTheLastShownTrackSwitchesTheNodeOffAndUndoShowsItAgain)
{
    GActionProcessor* history = project.root->getActionProcessor();
    const std::string stored = storedProject(project.root.get());
    ASSERT_TRUE(hide(tracks[0])->executeAsAction(u"Hide", project.root.get()));
    EXPECT_FALSE(tracks[0]->isShown());
    EXPECT_TRUE(node->isAutomationShown());
    ASSERT_TRUE(hide(tracks[1])->executeAsAction(u"Hide", project.root.get()));
    EXPECT_FALSE(tracks[1]->isShown());
    EXPECT_FALSE(node->isAutomationShown());

    ASSERT_TRUE(history->undo());
    EXPECT_TRUE(tracks[1]->isShown());
    EXPECT_TRUE(node->isAutomationShown());
    EXPECT_FALSE(tracks[0]->isShown());
    ASSERT_TRUE(history->redo());
    EXPECT_FALSE(tracks[1]->isShown());
    EXPECT_FALSE(node->isAutomationShown());
    // After the redo both hides are in effect again, so two undos are needed to get back to the
    // stored project of the beginning.
    ASSERT_TRUE(history->undo());
    ASSERT_TRUE(history->undo());
    EXPECT_TRUE(tracks[0]->isShown());
    EXPECT_TRUE(tracks[1]->isShown());
    EXPECT_EQ(storedProject(project.root.get()), stored);
}

// The shown states are part of the stored project: each hide, undone and redone, gives the
// stored project of before and after it.
TEST_F(HideTest, TheStoredProjectFollowsEachHideThroughTheHistory)
{
    const std::string shown = storedProject(project.root.get());
    ASSERT_TRUE(hide(tracks[0])->executeAsAction(u"Hide", project.root.get()));
    const std::string oneHidden = storedProject(project.root.get());
    EXPECT_NE(oneHidden, shown);
    test::expectUndoAndRedo(project.root.get(), shown, oneHidden);
    ASSERT_TRUE(hide(tracks[1])->executeAsAction(u"Hide", project.root.get()));
    const std::string bothHidden = storedProject(project.root.get());
    // The stored attribute follows the node: 1 is still found after the first hide, and 0 appears
    // once the second has switched the display off.
    EXPECT_NE(bothHidden.find("name=\"Expanded\" value=\"0\""), std::string::npos);
    EXPECT_NE(oneHidden.find("name=\"Expanded\" value=\"1\""), std::string::npos);
    test::expectUndoAndRedo(project.root.get(), oneHidden, bothHidden);
}

// Executing toggles: the first run hides, the second shows again, and isHidden tells which state
// the command stands at. The node must follow both ways.
TEST_F(HideTest, ExecutingTwiceLeavesTrackAndNodeAsTheyWere)
{
    IPtr<MHideAutoTrackCommand> command = hide(tracks[1]);
    // Hidden directly, without a command, so that tracks[1] is the last shown track and hiding it
    // turns the node off.
    tracks[0]->setShown(false);
    ASSERT_TRUE(command->doAction());
    EXPECT_TRUE(command->isHidden());
    EXPECT_FALSE(node->isAutomationShown());
    ASSERT_TRUE(command->doAction());
    EXPECT_FALSE(command->isHidden());
    EXPECT_TRUE(tracks[1]->isShown());
    EXPECT_TRUE(node->isAutomationShown());
}

// The command has to remember whether the node was on before. Undo may switch the display on only
// if the hide switched it off; here it was off all along.
TEST_F(HideTest, UndoLeavesTheDisplayOfANodeOffThatWasOff)
{
    // A folded node whose tracks keep their shown state: hiding them and undoing unfolds
    // nothing.
    node->setNodeFlag(MAutomationNode::kShowsAutomation, false);
    const std::string folded = storedProject(project.root.get());
    ASSERT_TRUE(hide(tracks[0])->executeAsAction(u"Hide", project.root.get()));
    ASSERT_TRUE(hide(tracks[1])->executeAsAction(u"Hide", project.root.get()));
    const std::string hidden = storedProject(project.root.get());
    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    EXPECT_TRUE(tracks[1]->isShown());
    EXPECT_FALSE(node->isAutomationShown());
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(storedProject(project.root.get()), folded);
    ASSERT_TRUE(history->redo());
    ASSERT_TRUE(history->redo());
    // Redoing both hides must give the same stored project as doing them the first time.
    EXPECT_EQ(storedProject(project.root.get()), hidden);
}

// This automation track lies directly in the project's track list. The command still reports
// success, but the track stays shown and the command does not count as hidden.
TEST_F(HideTest, ATrackOutsideAnAutomationNodeGivesACommandThatDoesNothing)
{
    IPtr<MListNode> content = IPtr<MListNode>::adopt(new MListNode);
    auto* loose = new MAutomationTrackEvent(content.get(), implementation.get());
    loose->setShown(true);
    project.trackNode()->addEvent(loose);
    IPtr<MHideAutoTrackCommand> command = hide(loose);
    ASSERT_TRUE(command->doAction());
    EXPECT_TRUE(loose->isShown());
    EXPECT_FALSE(command->isHidden());
}

TEST_F(HideTest, SwitchingTheNodeOnWithNothingShownShowsTheFirstTrack)
{
    // The answer tells whether anything changed: the node is already on, so this gives false.
    EXPECT_FALSE(node->showAutomation(true));
    tracks[0]->setShown(false);
    tracks[1]->setShown(false);
    EXPECT_TRUE(node->showAutomation(false));
    EXPECT_TRUE(node->showAutomation(true));
    // An open node with no visible track would show nothing, so switching on shows the first
    // track, and only that one.
    EXPECT_TRUE(tracks[0]->isShown());
    EXPECT_FALSE(tracks[1]->isShown());
    // The flag takes the only shown track out of the count, which drops to 0, while the track
    // remains an automation track.
    tracks[0]->setTrackFlags(tracks[0]->getTrackFlags() | MAutomationTrackEvent::kHeldBack);
    EXPECT_EQ(node->countShownTracks(), 0);
    EXPECT_TRUE(tracks[0]->isAutomationTrack());
}

} // namespace
} // namespace vorn
