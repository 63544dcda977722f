// Tests of the domain commands and of an event's switch of domain through the project's undo
// history.
#include "base/updatehandler.h"
#include "collect/cmlinkedlist.h"
#include "collect/fmessage.h"
#include "engine/maccessor.h"
#include "engine/mdomaincommands.h"
#include "engine/mmacrocommand.h"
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
    // The count is taken before the message goes on to the base class, whose result is returned
    // unchanged, so the listener behaves like a plain MTrack apart from counting. A null message
    // is not counted but is still passed on.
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
    // Gives the root's node two tracks and keeps a reference to each implementation, so that a
    // test can read the counts directly. The part is added last, on the project's own track, with
    // musical time for its content.
    void SetUp() override
    {
        for (int32_t i = 0; i < 2; ++i) {
            IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
            listeners[i] = IPtr<ListeningTrack>::adopt(new ListeningTrack);
            project.root->getListNode()->addEvent(new MTrackEvent(node.get(), listeners[i].get()));
        }
        // Only the first listener carries the flag; the second is the counterpart that must stay
        // at zero when a node switch is announced.
        listeners[0]->setTrackFlags(MTrack::kConnected);
        part = project.addPart(1.0, 960.0, project.musical());
    }
    // Does the command as one step, then checks the whole project after undo and redo.
    void roundTrip(MCommand* command)
    {
        // The project is compared as stored text, so a change left behind by undo shows up even in
        // data that no test looks at by name.
        const std::string before = storedProject(project.root.get());
        ASSERT_TRUE(command->executeAsAction(u"Domain", project.root.get()));
        // Drops the reference that came with new, so callers hand over a fresh command and must
        // not touch it afterwards. Undo and redo still work below, because the history keeps the
        // command alive.
        command->release();
        const std::string after = storedProject(project.root.get());
        // Without this check a command that did nothing would pass, since undo and redo would then
        // compare equal texts.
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
    // With an updater the node's changes wait for the root's delivery; the change hub defers
    // them (run alone, no earlier test has made it).
    UpdateHandler::instance(true);
    project.root->setUpdater(true);
    roundTrip(new MNodeDomainCommand(node, project.musical()));
    EXPECT_EQ(node->getDomain().getKind(), kTimeTicks);
    EXPECT_TRUE(node->getPending() & MDataNode::kPropagate);
    // One message each for doing, undoing and redoing the command: 1 + 1 + 1 = 3. The round trip
    // ends in the redone state, which is why the node is in ticks above.
    EXPECT_EQ(listeners[0]->told, 3);
    EXPECT_EQ(listeners[1]->told, 0);
    // The propagate flag stays pending through all three switches and goes only with the delivery,
    // so it has to be checked on both sides of this call.
    project.root->deliverChanges();
    EXPECT_FALSE(node->getPending() & MDataNode::kPropagate);
}

// The command swaps its own domain with the node's each time it runs. It starts with samples while
// the node has seconds; after the first run the node has samples and the command seconds, and the
// second run swaps them back. Undo can therefore be the same action as do.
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
    // A command made without a node has nothing to switch and must report failure.
    EXPECT_FALSE(IPtr<MNodeDomainCommand>::adopt(new MNodeDomainCommand())->doAction());
}

TEST_F(DomainTest, AnEventSwitchChangesTheDomainOfItsContent)
{
    roundTrip(new MEventDomainCommand(part, TTimeDomain::secondsDomain()));
    EXPECT_EQ(part->getDomain().getKind(), kTimeSeconds);
    // The round trip leaves the switch redone, so a single undo is enough to bring the part's
    // content back to ticks.
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    EXPECT_EQ(part->getDomain().getKind(), kTimeTicks);
    EXPECT_FALSE(IPtr<MEventDomainCommand>::adopt(new MEventDomainCommand())->doAction());
}

// Three leaves share the start 480 and a fourth lies at 960. Converting them to seconds must keep
// the three equal in a plain node and separate them by tiny steps in a node with the distinct
// flag, while undo restores the exact old numbers in both.
TEST_F(DomainTest, EqualStartsComeOutStrictlyIncreasingOnlyWhereTheNodeKeepsThemDistinct)
{
    for (bool distinct : {false, true}) {
        SCOPED_TRACE(distinct ? "distinct" : "plain");
        MPartEvent* equal = project.addPart(2000.0, 960.0, project.musical());
        MListNode* node = equal->getListNode();
        // The flag is set before the leaves go in, yet equal starts are accepted as they are: the
        // check after undo expects 480 three times in both passes. Only the switch pulls them
        // apart.
        node->setNodeFlag(MDataNode::kDistinctPositions, distinct);
        for (int32_t i = 0; i < 3; ++i)
            node->addEvent(test::makeLeaf(480.0, 0.0));
        node->addEvent(test::makeLeaf(960.0, 0.0));

        const MContext rootContext(project.root.get());
        const MContext trackContext(rootContext, project.track);
        const MContext partContext(trackContext, equal);
        // The absolute start of the first leaf is noted before the switch, because its own start
        // changes its unit from ticks to seconds and cannot be compared directly.
        const double absolute = partContext.getAbsoluteStart(node->eventAt(0));
        auto* macro = new MMacroCommand;
        // The switch is gathered in a macro and run as one action, so that the single undo at the
        // end takes back the domain and all the leaf starts together.
        ASSERT_TRUE(equal->switchDomain(trackContext, macro, TTimeDomain::secondsDomain()));
        ASSERT_TRUE(macro->executeAsAction(u"Domain", project.root.get()));
        macro->release();

        // Reads through a fresh accessor on each call, so the same lambda serves after the switch
        // and after undo. The caller owns the accessor and has to release it.
        auto startsOf = [node] {
            std::vector<double> starts;
            MAccessor* accessor = node->newAccessor(MAccessor::kRead);
            while (MEvent* e = accessor->next())
                starts.push_back(e->getStart());
            accessor->release();
            return starts;
        };
        const std::vector<double> starts = startsOf();
        ASSERT_EQ(starts.size(), 4u);
        // A new context is built for the part, since the earlier one was made while its content
        // was still in ticks.
        const MContext switched(trackContext, equal);
        EXPECT_NEAR(switched.getAbsoluteStart(node->eventAt(0)), absolute, 1e-9);
        // Covers the three formerly equal leaves only. In the distinct case each start must exceed
        // the one before, but the whole spread stays under a microsecond.
        for (size_t i = 1; i < 3; ++i) {
            if (distinct) {
                EXPECT_GT(starts[i], starts[i - 1]);
                EXPECT_LT(starts[i] - starts[0], 1e-6);
            } else {
                EXPECT_EQ(starts[i], starts[0]);
            }
        }
        // The fourth leaf was 480 ticks later. That is 0.5 s at 120 BPM and 1 s at 60 BPM, so 0.1
        // leaves room for either tempo and still catches a start that was dragged to its
        // neighbours.
        EXPECT_GT(starts[3], starts[2] + 0.1);
        ASSERT_TRUE(project.root->getActionProcessor()->undo());
        EXPECT_EQ(startsOf(), (std::vector<double>{480.0, 480.0, 480.0, 960.0}));
    }
}

// Neither command is run here: collecting works from the target alone. An event command reports
// its event in the object list, a node command its node in the node list.
TEST_F(DomainTest, TheCommandsCollectWhatTheyChange)
{
    IPtr<MEventDomainCommand> event =
        IPtr<MEventDomainCommand>::adopt(new MEventDomainCommand(part, TTimeDomain::secondsDomain()));
    MListNode* node = project.track->getListNode();
    IPtr<MNodeDomainCommand> list = IPtr<MNodeDomainCommand>::adopt(new MNodeDomainCommand(node, project.musical()));
    CmLinkedList nodes;
    CmLinkedList objects;
    event->collectObjects(&nodes, &objects);
    EXPECT_EQ(nodes.count(), 0);
    ASSERT_EQ(objects.count(), 1);
    EXPECT_EQ(objects.at(0), part);
    // The object list may be null when the caller wants only nodes. The node list is still empty
    // from the first call, so the one entry comes from this command.
    list->collectObjects(&nodes, nullptr);
    ASSERT_EQ(nodes.count(), 1);
    EXPECT_EQ(nodes.at(0), node);
}

} // namespace
} // namespace vorn
