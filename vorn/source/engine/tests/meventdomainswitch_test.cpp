// Tests of an event's switch of time domain through nested content: parts inside parts keep
// their absolute places and extents, a track's automation switches with it, shared content lying
// in other nodes refuses the switch, and a converter may take a node's conversion over.
#include "engine/maccessor.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/meditmethods.h"
#include "engine/mmacrocommand.h"
#include "engine/mtrack.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testcontexts.h"
#include "engine/tests/testevents.h"
#include "engine/tests/testtransfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using test::storedProject;

// Places and extents in absolute seconds, compared with a tolerance.
struct Extent
{
    double start;
    double end;
    double offset;
    double tail;
};

Extent extentOf(const MContext& ctx, const MEvent* event)
{
    return {ctx.getAbsoluteStart(event), ctx.getAbsoluteEnd(event), ctx.getAbsoluteOffset(event),
            ctx.getAbsoluteTail(event)};
}

void expectSameExtent(const Extent& a, const Extent& b)
{
    EXPECT_NEAR(a.start, b.start, 1e-9);
    EXPECT_NEAR(a.end, b.end, 1e-9);
    EXPECT_NEAR(a.offset, b.offset, 1e-9);
    EXPECT_NEAR(a.tail, b.tail, 1e-9);
}

// Takes over the conversion of one node and notes every node it is told of.
class NodeConverter : public MEditMethods
{
public:
    explicit NodeConverter(MListNode* own) : own_(own) {}
    bool takesDomainChangeOver(MListNode* node, MMacroCommand*, const TTimeDomain&) const override
    {
        return node == own_;
    }
    void willChangeDomain(MListNode* node) const override { told.push_back(node); }

    mutable std::vector<MListNode*> told;

private:
    MListNode* own_;
};

// The project's track (seconds) holds part A from 1 s to 4 s with a content offset of 0.5 s,
// its content in seconds; inside A lies part B from 0.5 s to 2.5 s (musical content) holding a
// leaf with an offset and a tail; A also holds a plain leaf.
struct NestedDomainTest : ::testing::Test
{
    void SetUp() override
    {
        outer = project.addPart(1.0, 3.0, TTimeDomain::secondsDomain());
        outer->setOffset(0.5);
        IPtr<MListNode> content = IPtr<MListNode>::adopt(new MPartNode);
        content->setDomain(project.musical());
        inner = new test::TestPart;
        inner->setListNode(content.get());
        inner->setStart(0.5);
        inner->setLength(1920.0);
        outer->getListNode()->addEvent(inner);
        inner->setRoot(project.root.get());
        loose = test::makeLeaf(1.0, 0.75);
        outer->getListNode()->addEvent(loose);
        leaf = new test::TailLeaf(480.0, 960.0);
        leaf->setOffset(240.0);
        leaf->setTail(480.0);
        content->addEvent(leaf);
    }

    // The extents of A, B, the leaf in B and the leaf in A, in their contexts now.
    std::vector<Extent> extents() const
    {
        const MContext root(project.root.get());
        const MContext track(root, project.track);
        const MContext inOuter(track, outer);
        const MContext inInner(inOuter, inner);
        return {extentOf(track, outer), extentOf(inOuter, inner), extentOf(inInner, leaf), extentOf(inOuter, loose)};
    }

    test::TempoProject project;
    MPartEvent* outer = nullptr;
    test::TestPart* inner = nullptr;
    test::TailLeaf* leaf = nullptr;
    MEvent* loose = nullptr;
};

TEST_F(NestedDomainTest, EveryLevelSwitchesAndKeepsItsAbsolutePlaceThroughUndo)
{
    const std::vector<Extent> before = extents();
    const std::string stored = storedProject(project.root.get());
    for (const TTimeDomain& domain : {project.musical(), TTimeDomain::secondsDomain()}) {
        SCOPED_TRACE(domain.isMusical() ? "musical" : "seconds");
        IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
        ASSERT_TRUE(MEditMethods::switchEventToDomain(macro.get(), project.track, domain));
        ASSERT_TRUE(macro->executeAsAction(u"Domain", project.root.get()));
        for (MListNode* node : {project.track->getListNode(), outer->getListNode(), inner->getListNode()})
            EXPECT_TRUE(MContext::sameDomain(node->getDomain(), domain));
        const std::vector<Extent> after = extents();
        for (size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(i);
            expectSameExtent(after[i], before[i]);
        }
    }
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    EXPECT_EQ(storedProject(project.root.get()), stored);
    EXPECT_EQ(inner->getListNode()->getDomain().getKind(), kTimeTicks);
}

TEST_F(NestedDomainTest, APartSwitchedOnItsOwnGivesItsLengthAndOffsetInTheNewDomain)
{
    const std::vector<Extent> before = extents();
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    ASSERT_TRUE(MEditMethods::switchEventToDomain(macro.get(), inner, TTimeDomain::secondsDomain()));
    ASSERT_TRUE(macro->execute());
    EXPECT_EQ(inner->getListNode()->getDomain().getKind(), kTimeSeconds);
    // 1920 ticks from 1 s (tick 960): 1 s at 120 bpm up to tick 1920, then two beats at 60 bpm.
    EXPECT_NEAR(inner->getLength(), 3.0, 1e-9);
    const std::vector<Extent> after = extents();
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        expectSameExtent(after[i], before[i]);
    }
}

TEST_F(NestedDomainTest, ContentSharedWithAPartInAnotherNodeRefusesTheSwitch)
{
    IPtr<MListNode> otherNode = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    auto* otherTrack = new MTrackEvent(otherNode.get(), implementation.get());
    project.root->getListNode()->addEvent(otherTrack);
    MEvent* shared = inner->copy(MEvent::kCopySharingContent);
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared->getListNode(), inner->getListNode());
    otherNode->addEvent(shared);
    otherTrack->setRoot(project.root.get());
    // Switching the track converts A, whose child B shares its content with a part elsewhere.
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    EXPECT_FALSE(MEditMethods::switchEventToDomain(macro.get(), project.track, project.musical()));

    // A copy in the same node as the part may share the content.
    otherNode->removeEvent(shared);
    outer->getListNode()->addEvent(shared);
    const std::vector<Extent> before = extents();
    IPtr<MMacroCommand> again = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    ASSERT_TRUE(MEditMethods::switchEventToDomain(again.get(), project.track, project.musical()));
    ASSERT_TRUE(again->execute());
    EXPECT_EQ(outer->getListNode()->getDomain().getKind(), kTimeTicks);
    const std::vector<Extent> after = extents();
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        expectSameExtent(after[i], before[i]);
    }
}

TEST_F(NestedDomainTest, AConverterTakingANodeOverLeavesItAlone)
{
    const NodeConverter converter(outer->getListNode());
    const MContext root(project.root.get());
    const MContext track(root, project.track);
    const double outerStart = outer->getStart();
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    ASSERT_TRUE(project.track->switchDomain(track, macro.get(), project.musical(), &converter));
    ASSERT_TRUE(macro->execute());
    EXPECT_EQ(converter.told, (std::vector<MListNode*>{project.track->getListNode()}));
    EXPECT_EQ(project.track->getListNode()->getDomain().getKind(), kTimeTicks);
    // A's start moved into the track's new domain; its content was left to the converter.
    EXPECT_NE(outer->getStart(), outerStart);
    EXPECT_EQ(outer->getListNode()->getDomain().getKind(), kTimeSeconds);
    EXPECT_DOUBLE_EQ(inner->getStart(), 0.5);
    EXPECT_DOUBLE_EQ(loose->getStart(), 1.0);
    EXPECT_DOUBLE_EQ(loose->getLength(), 0.75);
}

TEST_F(NestedDomainTest, ATracksAutomationSwitchesWithItAndKeepsItsPointsInPlace)
{
    test::LeafCurve* curve = test::addCurve(project.track, "Volume", 1);
    MEvent* point = test::makeLeaf(2.5, 0.0);
    curve->getListNode()->addEvent(point);
    MAutomationNode* automation = project.track->getAutomationNode();
    ASSERT_EQ(project.track->countExtraNodes(), 1);
    ASSERT_EQ(project.track->getExtraNode(0), static_cast<MDataNode*>(static_cast<MTrackList*>(automation)));
    ASSERT_EQ(project.track->getExtraNode(1), nullptr);
    // Automation tracks are walked in the context of the track's content.
    auto pointStart = [&] {
        const MContext root(project.root.get());
        const MContext track(root, project.track);
        const MContext inCurve(track, curve);
        return inCurve.getAbsoluteStart(point);
    };
    const double before = pointStart();
    const std::string stored = storedProject(project.root.get());
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    ASSERT_TRUE(MEditMethods::switchEventToDomain(macro.get(), project.track, project.musical()));
    ASSERT_TRUE(macro->executeAsAction(u"Domain", project.root.get()));
    EXPECT_EQ(automation->getDomain().getKind(), kTimeTicks);
    EXPECT_EQ(curve->getListNode()->getDomain().getKind(), kTimeTicks);
    EXPECT_NE(point->getStart(), 2.5);
    EXPECT_NEAR(pointStart(), before, 1e-9);
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    EXPECT_EQ(storedProject(project.root.get()), stored);
    EXPECT_EQ(automation->getDomain().getKind(), kTimeSeconds);
}

} // namespace
} // namespace vorn
