// Tests of the domain commands through the project's undo history.
#include "collect/fmessage.h"
#include "engine/mdomaincommands.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testcontexts.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using test::storedProject;

// Counts the "Domain Changed" messages it is told.
class ListeningTrack : public MTrack
{
public:
    int64_t notify(FMessage* message) override
    {
        if (message && message->isId(MNodeDomainCommand::kDomainChanged))
            ++told;
        return MTrack::notify(message);
    }
    int32_t told = 0;
};

// Two tracks in the root whose implementations listen, the first connected.
struct DomainTest : ::testing::Test
{
    void SetUp() override
    {
        for (int32_t i = 0; i < 2; ++i) {
            IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
            listeners[i] = IPtr<ListeningTrack>::adopt(new ListeningTrack);
            project.root->getListNode()->addEvent(new MTrackEvent(node.get(), listeners[i].get()));
        }
        listeners[0]->setTrackFlags(MTrack::kConnected);
        part = project.addPart(1.0, 960.0, project.musical());
    }
    // Does the command as one step, then checks the whole project after undo and redo.
    void roundTrip(MCommand* command)
    {
        const std::string before = storedProject(project.root.get());
        ASSERT_TRUE(command->executeAsAction(u"Domain", project.root.get()));
        command->release();
        const std::string after = storedProject(project.root.get());
        EXPECT_NE(after, before);
        test::expectUndoAndRedo(project.root.get(), before, after);
    }

    test::TempoProject project;
    IPtr<ListeningTrack> listeners[2];
    MPartEvent* part = nullptr;
};

TEST_F(DomainTest, ANodeSwitchTellsTheConnectedTracksEveryTime)
{
    MListNode* node = project.root->getListNode();
    // With an updater the node's changes wait for the root's delivery.
    project.root->setUpdater(true);
    roundTrip(new MNodeDomainCommand(node, project.musical()));
    EXPECT_EQ(node->getDomain().getKind(), kTimeTicks);
    EXPECT_TRUE(node->getPending() & MDataNode::kPropagate);
    EXPECT_EQ(listeners[0]->told, 3);
    EXPECT_EQ(listeners[1]->told, 0);
    project.root->deliverChanges();
    EXPECT_FALSE(node->getPending() & MDataNode::kPropagate);
}

TEST_F(DomainTest, SwitchingANodeTwiceGivesTheFirstDomainBack)
{
    MListNode* node = project.track->getListNode();
    IPtr<MNodeDomainCommand> command =
        IPtr<MNodeDomainCommand>::adopt(new MNodeDomainCommand(node, TTimeDomain(kTimeSamples, 48000.0)));
    ASSERT_TRUE(command->execute());
    EXPECT_EQ(node->getDomain().getKind(), kTimeSamples);
    EXPECT_EQ(command->getDomain().getKind(), kTimeSeconds);
    ASSERT_TRUE(command->doAction());
    EXPECT_EQ(node->getDomain().getKind(), kTimeSeconds);
    EXPECT_FALSE(IPtr<MNodeDomainCommand>::adopt(new MNodeDomainCommand())->doAction());
}

TEST_F(DomainTest, AnEventSwitchChangesTheDomainOfItsContent)
{
    roundTrip(new MEventDomainCommand(part, TTimeDomain::secondsDomain()));
    EXPECT_EQ(part->getDomain().getKind(), kTimeSeconds);
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    EXPECT_EQ(part->getDomain().getKind(), kTimeTicks);
    EXPECT_FALSE(IPtr<MEventDomainCommand>::adopt(new MEventDomainCommand())->doAction());
}

} // namespace
} // namespace vorn
