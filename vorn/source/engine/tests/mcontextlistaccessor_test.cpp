// Tests of MContextListAccessor: the events of several contexts merged in absolute time.
#include "audio/edit/meventfilter.h"
#include "engine/mcontext.h"
#include "engine/mcontextlistaccessor.h"
#include "engine/tests/testcontexts.h"
#include "engine/tests/testevents.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using test::LeafEvent;
using test::makeLeaf;

// Builds a track with two overlapping parts and checks that one accessor over their contexts
// walks, seeks, counts, filters and clones as if the leaves lay in a single list sorted by
// absolute time. The fixture makes the parts and contexts anew for each test, and every leaf's tag
// encodes its part and absolute start, so an expected order reads as a list of tags. The filter
// picks out a single leaf by that tag.
class TagFilter : public MEventFilter
{
public:
    explicit TagFilter(int32_t tag) : tag_(tag) {}
    bool accept(MEvent* event) const override { return static_cast<LeafEvent*>(event)->tag == tag_; }

private:
    int32_t tag_;
};

// Part a at 0 s with leaves at 0, 2 and 4 s, part b at 1 s with leaves at 1, 3 and 4 s (local
// 0, 2, 3); leaves are tagged with their absolute start in tenths, plus 1000 in part b.
struct TwoParts : ::testing::Test
{
    void SetUp() override
    {
        a = project.addPart(0.0, 10.0, TTimeDomain::secondsDomain());
        b = project.addPart(1.0, 10.0, TTimeDomain::secondsDomain());
        for (double start : {0.0, 2.0, 4.0})
            addLeaf(a, start, int32_t(start * 10));
        // Starts are local to the part, which begins at 1 s, so the tag adds that second: local
        // 2.0 gives 1000 + 30 = 1030.
        for (double start : {0.0, 2.0, 3.0})
            addLeaf(b, start, 1000 + int32_t((start + 1.0) * 10));
        inA = IPtr<MContext>::adopt(new MContext(trackContext, a));
        inB = IPtr<MContext>::adopt(new MContext(trackContext, b));
    }
    static void addLeaf(MPartEvent* part, double start, int32_t tag)
    {
        LeafEvent* leaf = makeLeaf(start, 0.5);
        leaf->tag = tag;
        part->getListNode()->addEvent(leaf);
    }
    IPtr<MContextListAccessor> accessorOver(const std::vector<MContext*>& contexts) const
    {
        return IPtr<MContextListAccessor>::adopt(new MContextListAccessor(contexts, MAccessor::kRead));
    }
    static std::vector<int32_t> walk(MAccessor& accessor, bool forward)
    {
        std::vector<int32_t> tags;
        // The guard ends the loop after 100 steps, so an accessor that never runs out fails the
        // comparison instead of hanging the test.
        for (int32_t guard = 0; guard < 100 && accessor.current(); ++guard) {
            // Both calls hand back the event the cursor stood on and then move it, so the walk
            // includes its starting event.
            MEvent* event = forward ? accessor.next() : accessor.previous();
            tags.push_back(static_cast<LeafEvent*>(event)->tag);
        }
        return tags;
    }

    test::TempoProject project;
    // Declaration order matters: each context is built from the members above it and destroyed
    // before them.
    MContext rootContext{project.root.get()};
    MContext trackContext{rootContext, project.track};
    MPartEvent* a = nullptr;
    MPartEvent* b = nullptr;
    IPtr<MContext> inA;
    IPtr<MContext> inB;
};

TEST_F(TwoParts, OneContextWalksLikeItsOwnAccessor)
{
    IPtr<MContextListAccessor> accessor = accessorOver({inB.get()});
    EXPECT_EQ(accessor->current(), nullptr);
    accessor->first();
    EXPECT_EQ(walk(*accessor, true), (std::vector<int32_t>{1010, 1030, 1040}));
    EXPECT_EQ(accessor->count(), 3);
    // The position is absolute: 3.5 s is local 2.5 in part b, so the leaf at local 2 is found.
    // Taken as local time, 3.5 would land on 1040.
    accessor->seek(3.5);
    EXPECT_EQ(static_cast<LeafEvent*>(accessor->current())->tag, 1030);
    EXPECT_EQ(accessor->getCurrentContext(), inB.get());
}

TEST_F(TwoParts, InterleavedContextsGoByAbsoluteStartAndTheFirstListedOnTies)
{
    IPtr<MContextListAccessor> accessor = accessorOver({inA.get(), inB.get()});
    accessor->first();
    EXPECT_EQ(walk(*accessor, true), (std::vector<int32_t>{0, 1010, 20, 1030, 40, 1040}));
    EXPECT_TRUE(accessor->isDone());
    accessor->last();
    // Not the forward order reversed: at 4 s the first listed context again goes first, so 40
    // precedes 1040 in both directions.
    EXPECT_EQ(walk(*accessor, false), (std::vector<int32_t>{40, 1040, 1030, 20, 1010, 0}));
    EXPECT_EQ(accessor->count(), 6);
}

TEST_F(TwoParts, SeekingFindsTheLatestNotAfterOrTheEarliest)
{
    IPtr<MContextListAccessor> accessor = accessorOver({inA.get(), inB.get()});
    // Part a offers its leaf at 2 s and part b the one at 1 s, as its next starts at 3 s; the
    // later of the two wins.
    accessor->seek(2.5);
    EXPECT_EQ(static_cast<LeafEvent*>(accessor->current())->tag, 20);
    EXPECT_EQ(accessor->getCurrentContext(), inA.get());
    accessor->seek(-5.0);
    EXPECT_EQ(static_cast<LeafEvent*>(accessor->current())->tag, 0);
}

TEST_F(TwoParts, PositioningAtAnEventLetsTheOthersCatchUp)
{
    IPtr<MContextListAccessor> accessor = accessorOver({inA.get(), inB.get()});
    // Index 1 in part b is the leaf at local 2, absolute 3 s.
    MEvent* three = b->getListNode()->eventAt(1);
    accessor->positionAt(three, inB.get());
    EXPECT_EQ(accessor->current(), three);
    // Part a has moved past 0 and 20, which start before 3 s, and joins in at 40.
    EXPECT_EQ(walk(*accessor, true), (std::vector<int32_t>{1030, 40, 1040}));
    accessor->positionAt(nullptr, inB.get());
    EXPECT_EQ(accessor->current(), nullptr);
}

TEST_F(TwoParts, AContextWithoutListNodeContributesNothing)
{
    MEvent* leaf = a->getListNode()->eventAt(0);
    IPtr<MContext> ofLeaf = IPtr<MContext>::adopt(new MContext(*inA, leaf));
    ASSERT_EQ(ofLeaf->getListNode(), nullptr);
    IPtr<MContextListAccessor> accessor = accessorOver({ofLeaf.get(), inA.get()});
    accessor->first();
    EXPECT_EQ(walk(*accessor, true), (std::vector<int32_t>{0, 20, 40}));
    EXPECT_EQ(accessor->count(), 3);
}

TEST_F(TwoParts, AFilterReachesEveryContextAndClonesGoOnFromTheSamePlace)
{
    IPtr<MContextListAccessor> accessor = accessorOver({inA.get(), inB.get()});
    TagFilter only(1030);
    accessor->setFilter(&only);
    EXPECT_EQ(accessor->count(), 1);
    // No call to first() is needed here: the accessor already stands on the only accepted leaf.
    EXPECT_EQ(static_cast<LeafEvent*>(accessor->current())->tag, 1030);
    accessor->setFilter(nullptr);
    accessor->first();
    // Steps from leaf 0 of part a to 1010 of part b, so the clone has to carry over a current
    // context other than the first listed.
    accessor->next();
    IPtr<CmObject> clone = IPtr<CmObject>::adopt(accessor->clone());
    auto* copy = static_cast<MContextListAccessor*>(clone.get());
    EXPECT_EQ(copy->current(), accessor->current());
    EXPECT_EQ(copy->getCurrentContext(), inB.get());
}

} // namespace
} // namespace vorn
