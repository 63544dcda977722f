// Tests of MContext: binding, mapping through musical, linear and warped containers, neighbours
// and the context chains of list nodes.
#include "audio/curves/mrange.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mpartevent.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackevent.h"
#include "engine/tests/testcontexts.h"
#include "engine/tests/testevents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vorn {
namespace {

using test::LeafEvent;
using test::makeLeaf;
using test::DoublingWarp;
using test::TempoProject;
using test::TestPart;
using test::warpedPartContext;

// Stands for a lane over the node of an existing track. The equality test sets it beside a plain
// MTrackEvent made from the same node and track, so the override below is all that tells the two
// apart.
class LaneTrack : public MTrackEvent
{
public:
    LaneTrack(MListNode* node, MTrack* track) : MTrackEvent(node, track) {}
    // This answer is what lets a context on the lane equal one on the track whose node it shares.
    bool belongsToParentTrack() const override { return true; }
};

// With only the root given, the context counts in seconds whatever domain the node carries; naming
// the node as well brings in its domain.
TEST(MContext, RootContextKeepsSecondsWhileTheRootAndNodeFormTakesTheNodesDomain)
{
    TempoProject project;
    // The node must be musical here, because in a seconds domain both constructors would give the
    // same kind and the test could not tell them apart.
    project.root->getListNode()->setDomain(project.musical());
    MContext alone(project.root.get());
    EXPECT_EQ(alone.getDomain().getKind(), kTimeSeconds);
    EXPECT_EQ(alone.getContainer(), project.root.get());
    EXPECT_EQ(alone.getListNode(), project.root->getListNode());
    MContext withNode(project.root.get(), project.root->getListNode());
    EXPECT_EQ(withNode.getDomain().getKind(), kTimeTicks);
}

// The same 480 ticks last 0.5 s at 0 s but 1.0 s at 2 s, so the project runs at 960 ticks a second
// up to 2 s and 480 after it. A musical length therefore has no duration until the event's start
// is known.
TEST(MContext, MusicalLengthConvertsAtTheEventsPosition)
{
    TempoProject project;
    MPartEvent* early = project.addPart(0.0, 480.0, project.musical());
    MPartEvent* late = project.addPart(2.0, 480.0, project.musical());
    MContext root(project.root.get());
    MContext track(root, project.track);
    EXPECT_DOUBLE_EQ(track.getAbsoluteLength(early), 0.5);
    EXPECT_DOUBLE_EQ(track.getAbsoluteLength(late), 1.0);
    EXPECT_DOUBLE_EQ(track.getAbsoluteEnd(late), 3.0);
    // The inverse needs the event for the same reason: one second is 480 ticks from 2 s on, but
    // 960 ticks from 0 s.
    EXPECT_DOUBLE_EQ(track.absoluteLengthToLocal(late, 1.0), 480.0);
    EXPECT_DOUBLE_EQ(track.absoluteLengthToLocal(early, 1.0), 960.0);
    // Counted in the track's seconds the same part is as long as it is absolutely.
    EXPECT_DOUBLE_EQ(track.getContextLength(late), 1.0);
}

// The nested context is built in steps, root, then track, then part, and each one takes its parent
// context, through which the part's place in the project is found.
TEST(MContext, ChildOfAMusicalPartCountsTicksFromThePartsStart)
{
    TempoProject project;
    MPartEvent* part = project.addPart(2.0, 1920.0, project.musical());
    LeafEvent* leaf = makeLeaf(480.0, 480.0);
    part->getListNode()->addEvent(leaf);
    MContext root(project.root.get());
    MContext track(root, project.track);
    MContext inPart(track, part);
    EXPECT_EQ(inPart.getDomain().getKind(), kTimeTicks);
    // The origin is held in the context's own domain: 2 s at 960 ticks a second is tick 1920. The
    // leaf's local 480 thus lies at tick 2400, which is 480 ticks or 1 s past the tempo change, at
    // 3 s.
    EXPECT_DOUBLE_EQ(inPart.getOrigin().getValue(), 1920.0);
    EXPECT_DOUBLE_EQ(inPart.getAbsoluteStart(leaf), 3.0);
    EXPECT_DOUBLE_EQ(inPart.getAbsoluteLength(leaf), 1.0);
    EXPECT_DOUBLE_EQ(inPart.absoluteToLocal(3.0), 480.0);
    // The end is the part's end: 1920 ticks at 480 a second are 4 s, so it lies at 6 s seen from
    // inside the part and from the track alike.
    EXPECT_DOUBLE_EQ(inPart.getEnd().getSeconds(), track.getAbsoluteEnd(part));
    EXPECT_DOUBLE_EQ(inPart.localToTicks(480.0), 2400.0);
    EXPECT_DOUBLE_EQ(inPart.ticksToLocal(2400.0), 480.0);
    // The position may be fractional; 0.4 of a tick past 3840 still belongs to bar 2.
    EXPECT_EQ(inPart.ticksToBar(3840.4), 2);
    // The container of this context is the part, so the track event has to come from the parent
    // context.
    EXPECT_EQ(inPart.getTrackEvent(), project.track);
    EXPECT_EQ(inPart.getPartEvent(), part);
}

// The zero checks use exact comparison on purpose: taking the difference of two mapped positions
// must not leave a rounding residue. Both parts start at 1 s, so their positions are not zero
// themselves.
TEST(MContext, ZeroLengthMapsToZeroInEveryDomain)
{
    TempoProject project;
    MPartEvent* musicalPart = project.addPart(1.0, 960.0, project.musical());
    MPartEvent* samplesPart = project.addPart(1.0, 48000.0, TTimeDomain(kTimeSamples, 48000.0));
    MContext root(project.root.get());
    MContext track(root, project.track);
    for (MEvent* event : {static_cast<MEvent*>(musicalPart), static_cast<MEvent*>(samplesPart)}) {
        EXPECT_EQ(track.localLengthToAbsolute(event, 0.0), 0.0);
        EXPECT_EQ(track.absoluteLengthToLocal(event, 0.0), 0.0);
    }
    // The samples domain carries its own rate: 48000 samples at 48000 a second last 1 s, and 0.5 s
    // goes back to 24000 samples, with no part played by the tempo.
    EXPECT_DOUBLE_EQ(track.getAbsoluteLength(samplesPart), 1.0);
    EXPECT_DOUBLE_EQ(track.absoluteLengthToLocal(samplesPart, 0.5), 24000.0);
}

// The leaf's 48000 samples are 1 s after the part's start at 1 s, giving 2.0, and its 24000
// samples add 0.5 s, giving 2.5.
TEST(MContext, SamplesContainerMapsByItsRate)
{
    TempoProject project;
    MPartEvent* part = project.addPart(1.0, 96000.0, TTimeDomain(kTimeSamples, 48000.0));
    LeafEvent* leaf = makeLeaf(48000.0, 24000.0);
    part->getListNode()->addEvent(leaf);
    MContext root(project.root.get());
    MContext track(root, project.track);
    MContext inPart(track, part);
    EXPECT_DOUBLE_EQ(inPart.getAbsoluteStart(leaf), 2.0);
    EXPECT_DOUBLE_EQ(inPart.getAbsoluteEnd(leaf), 2.5);
    // Setting the end changes the length and leaves the start: 3.0 s less the leaf's start at 2.0
    // s is 1 s, stored as 48000 samples.
    inPart.setEventEndFromAbsolute(leaf, 3.0);
    EXPECT_DOUBLE_EQ(leaf->getLength(), 48000.0);
}

// The warp doubles local time counted from its anchor. With the anchor at 4 s, local 1 lies at 4 +
// 2 * 1 = 6 s, and the way back is (6 - 4) / 2 = 1.
TEST(MContext, WarpBendsLocalTimeAndIsAnchoredAtTheContentStart)
{
    TempoProject project;
    MPartEvent* part = project.addPart(4.0, 10.0, TTimeDomain::secondsDomain());
    LeafEvent* leaf = makeLeaf(1.0, 1.0);
    part->getListNode()->addEvent(leaf);
    IPtr<DoublingWarp> warp = IPtr<DoublingWarp>::adopt(new DoublingWarp);
    MContext inPart = warpedPartContext(project, part, warp.get());

    // The checks below only mean something if the context really holds this warp, so the test
    // stops here otherwise.
    ASSERT_EQ(inPart.getWarpContext(), static_cast<IWarpContext*>(warp.get()));
    EXPECT_DOUBLE_EQ(warp->anchor_, 4.0);
    EXPECT_DOUBLE_EQ(inPart.getAbsoluteStart(leaf), 6.0);
    EXPECT_DOUBLE_EQ(inPart.absoluteToLocal(6.0), 1.0);
    // Warped lengths: W(1 + 1) - W(1).
    EXPECT_DOUBLE_EQ(inPart.getAbsoluteLength(leaf), 2.0);
    // The way back also has to start from the leaf's warped start: 2 + 2 = 4 unwarps to 2, and 2 -
    // 1 leaves a length of 1.
    EXPECT_DOUBLE_EQ(inPart.absoluteLengthToLocal(leaf, 2.0), 1.0);
    // The leaf counts in the context domain: the fast path goes through the warp.
    EXPECT_DOUBLE_EQ(inPart.absolutePositionInEvent(leaf, 0.5), 4.0 + 2.0 * 1.5);
    // The local end is plain start plus length, 1 + 1, and does not pass through the warp.
    EXPECT_EQ(inPart.getLocalEnd(leaf), 2.0);
    EXPECT_EQ(inPart.localLengthToAbsolute(leaf, 0.0), 0.0);
    // A copy holds the warp too.
    MContext copy(inPart);
    EXPECT_DOUBLE_EQ(copy.getAbsoluteStart(leaf), 6.0);
}

// The inner part sits in a warped seconds container but has musical content. Its start goes
// through the warp, while positions inside it go through the tempo.
TEST(MContext, EventOfAnotherDomainConvertsThroughItsOwnDomainWithoutTheWarp)
{
    TempoProject project;
    MPartEvent* part = project.addPart(0.0, 10.0, TTimeDomain::secondsDomain());
    IPtr<MListNode> content = IPtr<MListNode>::adopt(new MPartNode);
    // The domain is set on the inner part's own node, so that it differs from the seconds domain
    // of the part around it; otherwise the conversion would take the warped path.
    content->setDomain(project.musical());
    auto* inner = new TestPart;
    inner->setListNode(content.get());
    inner->setStart(1.0);
    inner->setLength(480.0);
    part->getListNode()->addEvent(inner);
    IPtr<DoublingWarp> warp = IPtr<DoublingWarp>::adopt(new DoublingWarp);
    MContext inPart = warpedPartContext(project, part, warp.get());

    // Starts at W(1) = 2 s (tick 1920); 480 ticks further, at 60 bpm, lie at 3 s.
    EXPECT_DOUBLE_EQ(inPart.getAbsoluteStart(inner), 2.0);
    EXPECT_DOUBLE_EQ(inPart.absolutePositionInEvent(inner, 480.0), 3.0);
    // The inverse follows the same route: 3 s is tick 2400, less the start's tick 1920, which
    // leaves 480.
    EXPECT_DOUBLE_EQ(inPart.absoluteToEventPosition(inner, 3.0), 480.0);
}

// Placing lets a context measure an event as if it started elsewhere, without writing to the
// event.
TEST(MContext, APlacedEventMeasuresAsAnEventAtThatStartAndStaysAsItIs)
{
    // A musical part at 0 s placed at 3 s against its twin there (past the tempo change), and
    // a leaf of a warped part placed at 2 against its twin there.
    TempoProject project;
    MPartEvent* part = project.addPart(0.0, 960.0, project.musical());
    MPartEvent* partTwin = project.addPart(3.0, 960.0, project.musical());
    MPartEvent* warped = project.addPart(4.0, 10.0, TTimeDomain::secondsDomain());
    LeafEvent* leaf = makeLeaf(1.0, 1.0);
    LeafEvent* leafTwin = makeLeaf(2.0, 1.0);
    warped->getListNode()->addEvent(leaf);
    warped->getListNode()->addEvent(leafTwin);
    IPtr<DoublingWarp> warp = IPtr<DoublingWarp>::adopt(new DoublingWarp);
    MContext root(project.root.get());
    MContext track(root, project.track);
    // Each measure is run on the placed event and on its twin, and the two must agree. The length
    // of the part shows why: 960 ticks last 1 s at 0 s but 2 s at 3 s, so a context that kept
    // using the stored start would fail.
    const std::function<double(const MContext&, const MEvent*)> measures[] = {
        [](const MContext& c, const MEvent* e) { return c.getAbsoluteStart(e); },
        [](const MContext& c, const MEvent* e) { return c.getAbsoluteLength(e); },
        [](const MContext& c, const MEvent* e) { return c.getAbsoluteContentStart(e); },
        [](const MContext& c, const MEvent* e) { return c.getContextLength(e); },
        [](const MContext& c, const MEvent* e) { return c.getLocalEnd(e); },
        [](const MContext& c, const MEvent* e) { return c.absoluteLengthToLocal(e, 0.5); },
        [](const MContext& c, const MEvent* e) { return c.absolutePositionInEvent(e, 0.25); },
    };
    // The context is held by value, so each case keeps its own. One case crosses a tempo change,
    // the other goes through a warp, where the placed leaf must start at 4 + 2 * 2 = 8 s instead
    // of 6 s.
    struct
    {
        MContext context;
        MEvent* event;
        MEvent* twin;
    } cases[] = {
        {track, part, partTwin},
        {warpedPartContext(project, warped, warp.get()), leaf, leafTwin},
    };
    for (auto& c : cases) {
        const double start = c.event->getStart();
        MContext placed(c.context);
        placed.placeEvent(c.event, c.twin->getStart());
        // The copy is taken after the placing, so it shows that the placement travels with the
        // context.
        const MContext copy(placed);
        for (size_t i = 0; i < std::size(measures); ++i) {
            SCOPED_TRACE(::testing::Message() << "measure " << i << (c.event == part ? " of the part" : " of the leaf"));
            EXPECT_DOUBLE_EQ(measures[i](placed, c.event), measures[i](c.context, c.twin));
            EXPECT_DOUBLE_EQ(measures[i](copy, c.event), measures[i](c.context, c.twin));
        }
        // Only the context knows the new place; the event's stored start is unchanged.
        EXPECT_EQ(c.event->getStart(), start);
        // A null event takes the placement back, after which the event is measured at its own
        // start again.
        placed.placeEvent(nullptr, 0.0);
        EXPECT_DOUBLE_EQ(placed.getAbsoluteStart(c.event), c.context.getAbsoluteStart(c.event));
    }
    // The content of the placed part counts from its place.
    MContext placed(track);
    placed.placeEvent(part, 3.0);
    // A child context built on the placed one takes the placement into its origin: 3 s is tick
    // 2400, the same as for the twin.
    EXPECT_DOUBLE_EQ(MContext(placed, part).getOrigin().getValue(), MContext(track, partTwin).getOrigin().getValue());
}

// The part starts at 1.5 s, tick 1440, so the leaf's 960 ticks run over the tempo change at tick
// 1920 and end at tick 2400, or 3 s. Moving the start must rewrite start, length and offset
// together, since a shift in seconds has no fixed size in ticks.
TEST(MContext, MovingTheStartAcrossATempoChangeKeepsEndAndContent)
{
    TempoProject project;
    MPartEvent* part = project.addPart(1.5, 3840.0, project.musical());
    LeafEvent* leaf = makeLeaf(0.0, 960.0);
    MContext root(project.root.get());
    MContext track(root, project.track);
    MContext inPart(track, part);
    ASSERT_DOUBLE_EQ(inPart.getAbsoluteEnd(leaf), 3.0);

    // One second from 1.5 s covers 0.5 s at 960 ticks a second and 0.5 s at 480, so the start
    // moves by 480 + 240 = 720 ticks. The end stays only if the length shrinks to 240 ticks.
    inPart.moveEventStartBy(leaf, 1.0);
    EXPECT_DOUBLE_EQ(inPart.getAbsoluteStart(leaf), 2.5);
    EXPECT_DOUBLE_EQ(leaf->getStart(), 720.0);
    EXPECT_NEAR(inPart.getAbsoluteEnd(leaf), 3.0, 1e-9);
    EXPECT_NEAR(inPart.getAbsoluteContentStart(leaf), 1.5, 1e-9);

    // This variant takes the new absolute start, not a distance. It goes back across the tempo
    // change: 1.75 s is tick 1680, or local 240, while the end and content start stay put.
    inPart.moveEventStartKeepingEnd(leaf, 1.75);
    EXPECT_NEAR(inPart.getAbsoluteStart(leaf), 1.75, 1e-9);
    EXPECT_NEAR(inPart.getAbsoluteEnd(leaf), 3.0, 1e-9);
    EXPECT_NEAR(inPart.getAbsoluteContentStart(leaf), 1.5, 1e-9);
    // The leaf was not added to a node, so the test still holds its reference and has to give it
    // up.
    leaf->release();
}

// A length does not go below zero: 1 s less 5 s ends at 0, not at -4.
TEST(MContext, ShorteningByMoreThanTheLengthLeavesZero)
{
    TempoProject project;
    LeafEvent* leaf = makeLeaf(1.0, 1.0);
    project.track->getListNode()->addEvent(leaf);
    MContext root(project.root.get());
    MContext track(root, project.track);
    track.shortenEventBy(leaf, 5.0);
    EXPECT_EQ(leaf->getLength(), 0.0);
}

// The offset says how far the content starts before the event: 10 - 2 = 8 s. Children count from
// there, not from the part's visible start.
TEST(MContext, ContentOffsetMovesTheChildOrigin)
{
    TempoProject project;
    MPartEvent* part = project.addPart(10.0, 5.0, TTimeDomain::secondsDomain());
    part->setOffset(2.0);
    MContext root(project.root.get());
    MContext track(root, project.track);
    EXPECT_DOUBLE_EQ(track.getAbsoluteContentStart(part), 8.0);
    EXPECT_DOUBLE_EQ(track.getAbsoluteOffset(part), 2.0);
    MContext inPart(track, part);
    EXPECT_DOUBLE_EQ(inPart.getOrigin().getSeconds(), 8.0);
    // The end ignores the offset: it is start plus length, 10 + 5, even though the origin has
    // moved back to 8 s.
    EXPECT_DOUBLE_EQ(inPart.getEnd().getSeconds(), 15.0);
}

// The part has no delay of its own set here, so its context reports the 0.025 s of the track above
// it.
TEST(MContext, TrackDelaysAddUpAlongThePath)
{
    TempoProject project;
    project.track->setDelay(0.025);
    MPartEvent* part = project.addPart(0.0, 1.0, TTimeDomain::secondsDomain());
    MContext root(project.root.get());
    MContext track(root, project.track);
    MContext inPart(track, part);
    EXPECT_DOUBLE_EQ(track.getTrackDelay(), 0.025);
    EXPECT_DOUBLE_EQ(inPart.getTrackDelay(), 0.025);
    // This is the node of the track on the path, not the part's node, although the context stands
    // in the part.
    EXPECT_EQ(inPart.getTrackListNode(), project.track->getListNode());
    // At the root there is no track on the path, and the answer is null.
    EXPECT_EQ(root.getTrackEvent(), nullptr);
}

// Equality is not decided by the shared node alone: a lane that belongs to its parent track
// matches the track's context, while another track event over the same node does not.
TEST(MContext, TrackAndLaneContextsOverOneNodeAreEqual)
{
    TempoProject project;
    // The lane and the other event both use this separate MTrack, so neither the match nor the
    // mismatch can come from the track object.
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    IPtr<LaneTrack> lane = IPtr<LaneTrack>::adopt(new LaneTrack(project.track->getListNode(), implementation.get()));
    IPtr<MTrackEvent> other = IPtr<MTrackEvent>::adopt(new MTrackEvent(project.track->getListNode(), implementation.get()));
    MContext root(project.root.get());
    MContext track(root, project.track);
    MContext sameTrack(root, project.track);
    MContext laneContext(root, lane.get());
    MContext otherContext(root, other.get());
    EXPECT_TRUE(track.isEqual(&sameTrack));
    EXPECT_TRUE(track.isEqual(&laneContext));
    // The comparison has to hold in both directions, whichever side is the lane.
    EXPECT_TRUE(laneContext.isEqual(&track));
    EXPECT_FALSE(track.isEqual(&otherContext));
    EXPECT_FALSE(track.isEqual(&root));
    EXPECT_FALSE(track.isEqual(nullptr));
}

// The event runs from 10 to 12 s. The neighbours reach 4 ms into it at either end, 9.0 + 1.004 =
// 10.004 and 11.996, which is under the 5 ms limit.
TEST(MContext, CoveringNeighboursWithinFiveMillisecondsAreIgnored)
{
    TempoProject project;
    MListNode* node = project.track->getListNode();
    LeafEvent* event = makeLeaf(10.0, 2.0, MEvent::kOrderByPriority);
    LeafEvent* touchingBefore = makeLeaf(9.0, 1.004, MEvent::kOrderByPriority);
    LeafEvent* touchingAfter = makeLeaf(11.996, 1.0, MEvent::kOrderByPriority);
    touchingBefore->setPriority(1);
    touchingAfter->setPriority(1);
    node->addEvent(touchingBefore);
    node->addEvent(event);
    node->addEvent(touchingAfter);
    MContext root(project.root.get());
    MContext track(root, project.track);
    EXPECT_EQ(track.findCoveringNeighbours(event, nullptr, nullptr), 0);
    EXPECT_FALSE(track.overlapsNeighbour(event, 0.005));
    // With no tolerance the same 4 ms count as an overlap, so the limit in this call is the
    // caller's choice.
    EXPECT_TRUE(track.overlapsNeighbour(event, 0.0));

    LeafEvent* halfOver = makeLeaf(11.0, 5.0, MEvent::kOrderByPriority);
    halfOver->setPriority(2);
    node->addEvent(halfOver);
    // Both output arguments may be null when only the answer is wanted; passing a range list below
    // gives the same answer.
    EXPECT_EQ(track.findCoveringNeighbours(event, nullptr, nullptr), 1);
    IPtr<MRanges> ranges = IPtr<MRanges>::adopt(new MRanges);
    EXPECT_EQ(track.findCoveringNeighbours(event, nullptr, ranges.get()), 1);
    ASSERT_EQ(ranges->count(), 1);
    // The range is cut to the event: the neighbour runs on to 16 s, but only 11 to 12 s lies over
    // the event.
    EXPECT_DOUBLE_EQ(ranges->getStart(0), 11.0);
    EXPECT_DOUBLE_EQ(ranges->getEnd(0), 12.0);

    // This one spans 9.5 to 12.5 s and so encloses the event completely, which raises the answer
    // to 2.
    LeafEvent* whole = makeLeaf(9.5, 3.0, MEvent::kOrderByPriority);
    whole->setPriority(3);
    node->addEvent(whole);
    // The list is used again, so the ranges of the earlier search are removed first.
    ranges->removeAllRanges();
    EXPECT_EQ(track.findCoveringNeighbours(event, nullptr, ranges.get()), 2);
}

TEST(MContext, NeighbourDistances)
{
    TempoProject project;
    LeafEvent* a = makeLeaf(1.0, 1.0);
    LeafEvent* b = makeLeaf(2.5, 1.0);
    project.track->getListNode()->addEvent(a);
    project.track->getListNode()->addEvent(b);
    MContext root(project.root.get());
    MContext track(root, project.track);
    // The gap between the end of the first at 2.0 s and the start of the second at 2.5 s is
    // exactly 0.5 s. The limit is inclusive, and the order of the two events does not matter.
    EXPECT_TRUE(track.isNearNeighbour(a, b, 0.5));
    EXPECT_TRUE(track.isNearNeighbour(b, a, 0.5));
    EXPECT_FALSE(track.isNearNeighbour(a, b, 0.4));
    // Events with a gap between them have an overlap of zero, not a negative one; an event
    // overlaps itself by its whole length.
    EXPECT_EQ(track.getOverlap(a, b), 0.0);
    EXPECT_DOUBLE_EQ(track.getOverlap(a, a), 1.0);
}

// One list node can have several owners, and the same leaf then lies at a different absolute time
// under each.
TEST(MContext, ContextsOfAListNodeFollowItsOwners)
{
    TempoProject project;
    MPartEvent* part = project.addPart(2.0, 960.0, project.musical());
    // A shared copy of the part elsewhere on the track.
    auto* shared = static_cast<MPartEvent*>(part->copy(MEvent::kCopySharingContent));
    shared->setStart(5.0);
    project.track->getListNode()->addEvent(shared);
    LeafEvent* leaf = makeLeaf(480.0, 480.0);
    part->getListNode()->addEvent(leaf);

    // The result is a new context that the caller owns, hence the adopting pointer. It stands on
    // the original part, where the leaf lies at 2 + 1 = 3 s.
    IPtr<MContext> made = IPtr<MContext>::adopt(MContext::createForListNode(part->getListNode()));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getContainer(), part);
    EXPECT_EQ(made->getListNode(), part->getListNode());
    EXPECT_DOUBLE_EQ(made->getAbsoluteStart(leaf), 3.0);

    std::vector<IPtr<MContext>> contexts;
    ASSERT_TRUE(MContext::collectOwnerContexts(part->getListNode(), contexts));
    // The size must be right before the two entries are read. The second owner starts at 5 s, so
    // there the leaf's 480 ticks put it at 6 s.
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_DOUBLE_EQ(contexts[0]->getAbsoluteStart(leaf), 3.0);
    EXPECT_DOUBLE_EQ(contexts[1]->getAbsoluteStart(leaf), 6.0);
    std::vector<IPtr<MContext>> nodeContexts;
    EXPECT_TRUE(MContext::collectNodeContexts(part->getListNode(), nodeContexts));
    EXPECT_EQ(nodeContexts.size(), 2u);

    // A node without an owner has no chain to build, so no context is made; collecting for a null
    // node likewise reports failure.
    IPtr<MListNode> loose = IPtr<MListNode>::adopt(new MListNode);
    EXPECT_EQ(MContext::createForListNode(loose.get()), nullptr);
    EXPECT_FALSE(MContext::collectNodeContexts(nullptr, nodeContexts));
}

// A default context has no root and so no tempo to ask; the conversions answer zero instead of
// failing.
TEST(MContext, WithoutRootTheMusicalConversionsAnswerZero)
{
    MContext nothing;
    EXPECT_EQ(nothing.secondsToTicks(1.0), 0.0);
    EXPECT_EQ(nothing.ticksToSeconds(480.0), 0.0);
    EXPECT_EQ(nothing.ticksToBar(3840.0), 0);
    EXPECT_EQ(nothing.localToTicks(1.0), 0.0);
    // A missing event gives -1, which differs from the valid start 0.
    EXPECT_EQ(nothing.getAbsoluteStart(nullptr), -1.0);
}

// A leaf at tick 480 of a musical part at 2 s (tick 1920, 60 bpm from there: 480 ticks a
// second): it starts at 3 s, is 960 ticks (2 s) long, its content starts 240 ticks (0.5 s)
// before it and its tail is 480 ticks (1 s).
TEST(MContext, PositionsInAndAroundAnEventOfAMusicalPart)
{
    TempoProject project;
    MPartEvent* part = project.addPart(2.0, 3840.0, project.musical());
    IPtr<test::TailLeaf> leaf = IPtr<test::TailLeaf>::adopt(new test::TailLeaf(480.0, 960.0));
    leaf->setOffset(240.0);
    leaf->setTail(480.0);
    MContext root(project.root.get());
    MContext track(root, project.track);
    MContext inPart(track, part);
    const test::TailLeaf* e = leaf.get();
    // The domain of each target time decides what it receives, so the same position comes out as
    // seconds in one and ticks in another.
    TTime seconds(TTimeDomain::secondsDomain(), 0.0);
    TTime ticks(project.musical(), 0.0);
    TTime out(project.musical(), 0.0);
    // The values are functions that run only in the loop below and refer to the contexts and times
    // above, so those must outlive the table.
    struct Case
    {
        const char* what;
        std::function<double()> value;
        double expected;
    };
    // The leaf ends at 5 s, which the less obvious rows build on: 480 ticks before the end is 4 s,
    // and the tail makes it 6 s. Content positions count from 2.5 s, so 240 ticks into the content
    // is 3 s. Most pairs of rows check a conversion and its inverse.
    const Case cases[] = {
        {"domain position", [&] { return inPart.localToDomainPosition(480.0); }, 2400.0},
        {"local of domain position", [&] { return inPart.domainPositionToLocal(2400.0); }, 480.0},
        {"local to seconds", [&] { return inPart.localToTime(480.0, seconds); }, 3.0},
        {"absolute to local with event", [&] { return inPart.absoluteToLocal(e, 3.0); }, 480.0},
        {"from context time", [&] { ticks.setValue(480.0); inPart.fromContextTime(ticks, seconds); return seconds.getValue(); }, 3.0},
        {"to context time", [&] { inPart.toContextTime(TTime(TTimeDomain::secondsDomain(), 3.0), out); return out.getValue(); }, 480.0},
        {"absolute offset", [&] { return inPart.getAbsoluteOffset(e); }, 0.5},
        {"absolute content start", [&] { return inPart.getAbsoluteContentStart(e); }, 2.5},
        {"absolute offset to local", [&] { return inPart.absoluteOffsetToLocal(e, 0.5); }, 240.0},
        {"context offset", [&] { return inPart.getContextOffset(e); }, 240.0},
        {"position before end", [&] { return inPart.absolutePositionBeforeEnd(e, 480.0); }, 4.0},
        {"distance from end", [&] { return inPart.absoluteToDistanceFromEnd(e, 4.0); }, 480.0},
        {"length of last part", [&] { return inPart.absoluteLengthOfLastPart(e, 480.0); }, 1.0},
        {"position in content", [&] { return inPart.absolutePositionInContent(e, 240.0); }, 3.0},
        {"content position", [&] { return inPart.absoluteToContentPosition(e, 3.0); }, 240.0},
        {"absolute tail", [&] { return inPart.getAbsoluteTail(e); }, 1.0},
        {"end with tail", [&] { return inPart.getAbsoluteEndWithTail(e); }, 6.0},
        {"tail to local", [&] { return inPart.absoluteTailToLocal(e, 1.0); }, 480.0},
        {"seconds to ticks", [&] { return inPart.secondsToTicks(3.0); }, 2400.0},
        {"ticks to seconds", [&] { return inPart.ticksToSeconds(2400.0); }, 3.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.value(), c.expected, 1e-9) << c.what;

    // All of this lies past the tempo change, where 1 s is 480 ticks. The offset becomes 480, and
    // an absolute start of 4 s is 2 s into the part, or 960 ticks.
    inPart.setEventOffsetFromAbsolute(leaf.get(), 1.0);
    EXPECT_DOUBLE_EQ(leaf->getOffset(), 480.0);
    inPart.setEventStartFromAbsolute(leaf.get(), 4.0);
    EXPECT_DOUBLE_EQ(leaf->getStart(), 960.0);
    EXPECT_DOUBLE_EQ(inPart.getAbsoluteTail(leaf.get()), 1.0);
}

// Changing the domain restates the context's bounds without moving them, and a list node is
// accepted only if it belongs to the container.
TEST(MContext, DomainAndListNodeChangeOnlyWhereTheyMay)
{
    TempoProject project;
    MPartEvent* part = project.addPart(2.0, 3840.0, project.musical());
    MContext root(project.root.get());
    MContext track(root, project.track);
    MContext inPart(track, part);
    inPart.setDomain(TTimeDomain::secondsDomain());
    EXPECT_EQ(inPart.getDomain().getKind(), kTimeSeconds);
    // Origin and end are converted, not just relabelled: tick 1920 becomes 2 s, and the end, 3840
    // ticks later, becomes 10 s.
    EXPECT_DOUBLE_EQ(inPart.getOrigin().getValue(), 2.0);
    EXPECT_DOUBLE_EQ(inPart.getEnd().getValue(), track.getAbsoluteEnd(part));

    EXPECT_FALSE(inPart.setListNode(nullptr));
    EXPECT_TRUE(inPart.setListNode(part->getListNode()));
    EXPECT_FALSE(inPart.setListNode(project.track->getListNode()));
    // The refused calls have left the node as it was.
    EXPECT_EQ(inPart.getListNode(), part->getListNode());
}

} // namespace
} // namespace vorn
