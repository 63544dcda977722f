// Tests of the candidate and range lists and their conversions into each other.
#include "engine/mcontext.h"
#include "engine/meditcandidatelist.h"
#include "engine/tests/testcontexts.h"
#include "engine/tests/testevents.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using test::LeafEvent;
using test::makeLeaf;

// A track with leaves at 0, 1, 2 and 3 s and two distinct but equal contexts of it.
struct Candidates : ::testing::Test
{
    // Every leaf lasts 0.5 s, which leaves gaps of 0.5 s between them. The track's node owns the
    // leaves; the vector holds bare pointers for comparison.
    void SetUp() override
    {
        for (double start : {0.0, 1.0, 2.0, 3.0}) {
            LeafEvent* leaf = makeLeaf(start, 0.5);
            project.track->getListNode()->addEvent(leaf);
            leaves.push_back(leaf);
        }
        // The two contexts match under isEqual but have different addresses. Tests use this to
        // tell whether a list compares contexts by value or by identity, and which of the two it
        // kept.
        one = IPtr<MContext>::adopt(new MContext(rootContext, project.track));
        same = IPtr<MContext>::adopt(new MContext(rootContext, project.track));
        ASSERT_TRUE(one->isEqual(same.get()));
    }
    template <class List>
    static IPtr<List> make()
    {
        return IPtr<List>::adopt(new List);
    }
    // Flattens one entry into a vector so that its order can be compared at once. An entry that
    // does not exist counts zero events and gives an empty vector.
    std::vector<MEvent*> eventsOf(const MContextCandidateList& list, int32_t entry) const
    {
        std::vector<MEvent*> events;
        for (int32_t i = 0; i < list.countAt(entry); ++i)
            events.push_back(list.getObject(entry, i));
        return events;
    }

    // The root context is made from the project, so the project must be declared before it.
    // Destruction runs in reverse and lets the contexts go before the project.
    test::TempoProject project;
    MContext rootContext{project.root.get()};
    std::vector<MEvent*> leaves;
    IPtr<MContext> one;
    IPtr<MContext> same;
};

TEST_F(Candidates, AnOwningEditListHoldsItsEventsAndEveryListItsContexts)
{
    // The counts are taken as a baseline because the track's node and the fixture already hold
    // references; the checks below look only at the difference.
    const int32_t eventCount = leaves[0]->getRefCount();
    const int32_t contextCount = one->getRefCount();
    {
        IPtr<MEditCandidateList> owning = IPtr<MEditCandidateList>::adopt(new MEditCandidateList(true, 4));
        IPtr<MEditCandidateList> plain = IPtr<MEditCandidateList>::adopt(new MEditCandidateList(false));
        owning->add(leaves[0], one.get());
        plain->add(leaves[0], one.get());
        // Two lists contain the leaf, but only the owning one adds a reference: +1. Both hold the
        // context: +2.
        EXPECT_EQ(leaves[0]->getRefCount(), eventCount + 1);
        EXPECT_EQ(one->getRefCount(), contextCount + 2);
        // The clone of an owning list owns its events too, so the leaf now has two references
        // above the baseline.
        IPtr<CmObject> copy = IPtr<CmObject>::adopt(owning->clone());
        EXPECT_EQ(leaves[0]->getRefCount(), eventCount + 2);
        EXPECT_TRUE(owning->contains(leaves[0]));
        EXPECT_FALSE(owning->contains(leaves[1]));
        // Removing an event that is no longer there, or an index in an empty list, returns false
        // and does nothing else.
        EXPECT_TRUE(plain->remove(leaves[0]));
        EXPECT_FALSE(plain->remove(leaves[0]));
        EXPECT_FALSE(plain->removeAt(0));
    }
    // The block has ended and taken both lists and the clone with it, so each reference they added
    // must be gone, including those of entries never removed by hand.
    EXPECT_EQ(leaves[0]->getRefCount(), eventCount);
    EXPECT_EQ(one->getRefCount(), contextCount);
}

// Lists of different ownership cannot exchange entries, because one counts a reference for each
// event and the other does not. The call leaves both sides as they were, in either direction.
TEST_F(Candidates, TakingAllBetweenAnOwningAndAPlainListMovesNothing)
{
    IPtr<MEditCandidateList> owning = IPtr<MEditCandidateList>::adopt(new MEditCandidateList(true));
    IPtr<MEditCandidateList> plain = IPtr<MEditCandidateList>::adopt(new MEditCandidateList(false));
    owning->add(leaves[0], one.get());
    plain->add(leaves[1], one.get());
    owning->takeAll(*plain, false);
    plain->takeAll(*owning, false);
    EXPECT_EQ(owning->count(), 1);
    EXPECT_EQ(plain->count(), 1);

    IPtr<MEditCandidateList> other = IPtr<MEditCandidateList>::adopt(new MEditCandidateList(false));
    other->add(leaves[1], same.get());
    other->add(leaves[2], same.get());
    // Between lists of the same kind the source is emptied. With true, leaves[1] is skipped
    // because the target has it already, even though it comes with the other context object; only
    // leaves[2] is appended, so the result is leaves[1], leaves[2].
    plain->takeAll(*other, true);
    EXPECT_EQ(other->count(), 0);
    std::vector<MEvent*> events;
    plain->collectEvents(events);
    EXPECT_EQ(events, (std::vector<MEvent*>{leaves[1], leaves[2]}));
    // The entry that moved keeps the very context object it had in the source, not an equal one.
    EXPECT_EQ(plain->getContext(1), same.get());
    // An index past the end gives null.
    EXPECT_EQ(plain->getEvent(5), nullptr);
}

TEST_F(Candidates, AListKnowsTheOwnerOfANode)
{
    IPtr<MEditCandidateList> list = IPtr<MEditCandidateList>::adopt(new MEditCandidateList(false));
    list->add(leaves[0], one.get());
    // A leaf inside the node does not make the list contain the node's owner. The track event,
    // whose content the node is, has to be listed itself.
    EXPECT_FALSE(list->containsOwnerOf(project.track->getListNode()));
    list->add(project.track, &rootContext);
    EXPECT_TRUE(list->containsOwnerOf(project.track->getListNode()));
    list->removeAll();
}

// The last argument of add decides whether a context is matched by value. Without it the two equal
// contexts get an entry each; with it the event goes to the first entry whose context is equal.
TEST_F(Candidates, EqualContextsShareAnEntryOnlyWhenAsked)
{
    IPtr<MContextCandidateList> list = make<MContextCandidateList>();
    list->add(leaves[0], one.get(), false, false);
    list->add(leaves[1], same.get(), false, false);
    EXPECT_EQ(list->countEntries(), 2);
    // Entry 0 holds one and entry 1 holds same. Although same is passed, the search by equality
    // stops at entry 0, so leaves[2] joins leaves[0] there and entry 1 keeps only leaves[1].
    list->add(leaves[2], same.get(), false, true);
    EXPECT_EQ(list->countEntries(), 2);
    EXPECT_EQ(eventsOf(*list, 0), (std::vector<MEvent*>{leaves[0], leaves[2]}));
    EXPECT_EQ(list->totalCount(), 3);
    EXPECT_TRUE(list->containsAt(1, leaves[1]));
    EXPECT_FALSE(list->containsAt(1, leaves[0]));
    // Entry numbers outside the list, above or below, are answered with false, null or zero, so
    // callers need no range check of their own.
    EXPECT_FALSE(list->containsAt(7, leaves[0]));
    EXPECT_EQ(list->getObject(7, 0), nullptr);
    EXPECT_EQ(list->countAt(-1), 0);
}

TEST_F(Candidates, SortedAddsKeepTheOrderOfEqualStarts)
{
    // The twin starts at 1.0 like leaves[1] and is added right after it. A sorted add goes behind
    // events with the same start, so the twin must stay second of the pair.
    LeafEvent* twin = makeLeaf(1.0, 0.5);
    project.track->getListNode()->addEvent(twin);
    IPtr<MContextCandidateList> list = make<MContextCandidateList>();
    for (MEvent* event : {leaves[2], leaves[1], static_cast<MEvent*>(twin), leaves[0], leaves[3]})
        list->addSorted(event, one.get());
    EXPECT_EQ(eventsOf(*list, 0), (std::vector<MEvent*>{leaves[0], leaves[1], twin, leaves[2], leaves[3]}));
}

TEST_F(Candidates, MergingWithSkippedDuplicatesDropsTheSecondCopy)
{
    IPtr<MContextCandidateList> source = make<MContextCandidateList>();
    // An unsorted add does not look for duplicates: the same leaf under the same context counts
    // twice, for a total of 3.
    source->addUnsorted(leaves[0], one.get());
    source->addUnsorted(leaves[0], one.get());
    source->addUnsorted(leaves[1], same.get());
    EXPECT_EQ(source->totalCount(), 3);
    IPtr<MContextCandidateList> target = make<MContextCandidateList>();
    // The merge drops the second leaves[0] and joins the equal contexts one and same into a single
    // entry, leaving leaves[0], leaves[1]. The source is emptied, duplicates included.
    target->merge(*source, true);
    EXPECT_EQ(source->countEntries(), 0);
    ASSERT_EQ(target->countEntries(), 1);
    EXPECT_EQ(eventsOf(*target, 0), (std::vector<MEvent*>{leaves[0], leaves[1]}));
}

// A clone has entries of its own but refers to the same event lists. Adding to an existing entry
// of the copy therefore shows up in the original as well, so code that edits a copy must not count
// on the original staying as it was.
TEST_F(Candidates, CopiesShareTheEventListsOfTheirEntries)
{
    IPtr<MContextCandidateList> list = make<MContextCandidateList>();
    list->addUnsorted(leaves[0], one.get());
    IPtr<CmObject> clone = IPtr<CmObject>::adopt(list->clone());
    auto* copy = static_cast<MContextCandidateList*>(clone.get());
    copy->addUnsorted(leaves[1], one.get());
    EXPECT_EQ(eventsOf(*list, 0), (std::vector<MEvent*>{leaves[0], leaves[1]}));
}

TEST_F(Candidates, TheTwoCandidateListsConvertIntoEachOther)
{
    IPtr<MEditCandidateList> pairs = IPtr<MEditCandidateList>::adopt(new MEditCandidateList(false));
    pairs->add(leaves[0], one.get());
    pairs->add(leaves[1], &rootContext);
    pairs->add(leaves[2], same.get());
    IPtr<MContextCandidateList> grouped = make<MContextCandidateList>();
    // Pairs are grouped by equal context in order of first appearance. The contexts one, root,
    // same give entry 0 with leaves[0] and leaves[2] and entry 1 with leaves[1].
    grouped->takeFromEditCandidates(*pairs, false);
    EXPECT_EQ(pairs->count(), 0);
    ASSERT_EQ(grouped->countEntries(), 2);
    EXPECT_EQ(eventsOf(*grouped, 0), (std::vector<MEvent*>{leaves[0], leaves[2]}));
    EXPECT_EQ(grouped->getContext(1), &rootContext);

    // Puts back a pair that the grouped list holds too, so that the conversion with skipped
    // duplicates has one to skip.
    pairs->add(leaves[0], one.get());
    pairs->takeFromContextCandidates(*grouped, true);
    EXPECT_EQ(grouped->countEntries(), 0);
    std::vector<MEvent*> events;
    pairs->collectEvents(events);
    // The grouped list is unrolled entry by entry, so the order is now 0, 2, 1 and not the
    // original 0, 1, 2: the way there and back keeps the pairs but not their sequence.
    EXPECT_EQ(events, (std::vector<MEvent*>{leaves[0], leaves[2], leaves[1]}));
    EXPECT_EQ(pairs->getContext(2), &rootContext);
    pairs->removeAll();

    IPtr<MEditCandidateList> owning = IPtr<MEditCandidateList>::adopt(new MEditCandidateList(true));
    owning->add(leaves[3], one.get());
    // The grouped list does not take from an owning list; the call changes neither side, as
    // between edit lists of different ownership.
    grouped->takeFromEditCandidates(*owning, false);
    EXPECT_EQ(grouped->countEntries(), 0);
    EXPECT_EQ(owning->count(), 1);
}

TEST_F(Candidates, ARangeCoversTheEventsOfItsContextWithTheGapsBetween)
{
    IPtr<MContextRangeList> ranges = make<MContextRangeList>();
    // The range grows from 3.0 to 3.5 for leaves[3] to 1.0 to 3.5 once leaves[1] is added,
    // whatever the order. The third add passes an equal context without matching by value and so
    // opens a second range.
    ranges->add(leaves[3], one.get(), false);
    ranges->add(leaves[1], one.get(), false);
    ranges->add(leaves[0], same.get(), false);
    ASSERT_EQ(ranges->count(), 2);
    EXPECT_DOUBLE_EQ(ranges->getRange(0).start, 1.0);
    EXPECT_DOUBLE_EQ(ranges->getRange(0).end, 3.5);
    // Matched by value, the leaf from 2.0 to 2.5 falls to the first range, which covers it
    // already, so neither the number of ranges nor the end changes.
    ranges->add(leaves[2], same.get(), true);
    EXPECT_EQ(ranges->count(), 2);
    EXPECT_DOUBLE_EQ(ranges->getRange(0).end, 3.5);
    EXPECT_EQ(ranges->getContext(1), same.get());
    // A range that does not exist comes back empty, not as an error.
    EXPECT_TRUE(ranges->getRange(9).isEmpty());
}

} // namespace
} // namespace vorn
