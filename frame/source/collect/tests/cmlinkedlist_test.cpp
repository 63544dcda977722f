// Tests of the singly linked object list: insertion at every place, sorted insertion, removal by
// pointer, the ends, replacement, assignment and the iterator.
#include "collect/cmlinkedlist.h"

#include "collect/tests/probeset.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using containertest::AcceptAllKey;
using containertest::ContainerProbe;
using containertest::keysOf;
using containertest::makeProbes;
using containertest::refCountsOf;
using containertest::releaseAll;

// {key, tag} of each item in order.
std::vector<std::pair<int32_t, int32_t>> itemsOf(const CmContainer& list)
{
    std::vector<std::pair<int32_t, int32_t>> items;
    // The caller owns the iterator that newIterator makes, so it is held in a unique_ptr.
    std::unique_ptr<CmIterator> it(list.newIterator());
    while (!it->done()) {
        // next() answers the item the iterator stands on and then steps on, so one call both reads
        // and advances. An item the cast turns down is listed as {-1, -1}, which makes the
        // comparison in the test fail instead of stopping the walk.
        const ContainerProbe* probe = ContainerProbe::cast(it->next());
        items.emplace_back(probe ? probe->key : -1, probe ? probe->tag : -1);
    }
    return items;
}

TEST(CmLinkedList, RemoveAtGoesByThePointerFoundAtTheIndex)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2});
    ContainerProbe* a = probes[0];
    ContainerProbe* b = probes[1];
    {
        CmLinkedList list;
        list.add(a);
        list.add(b);
        list.add(a);
        // Here b occurs once, so going by index and going by pointer take the same node: [a b a]
        // becomes [a a]. The next block has the case where the two differ.
        EXPECT_TRUE(list.removeAt(1));
        EXPECT_EQ(keysOf(list), (std::vector<int32_t>{1, 1}));
    }
    {
        // [a, a]: index 1 removes the node at 0, so an iterator on the second node stays valid.
        CmLinkedList list;
        list.add(a);
        list.add(a);
        std::unique_ptr<CmIterator> it(list.newIterator());
        it->skipForward(1);
        EXPECT_TRUE(list.removeAt(1));
        EXPECT_EQ(list.count(), 1);
        // The iterator stood on the second node before the removal. Had that node been taken, the
        // iterator would now point to a deleted node; because the first one went, it still yields
        // a and then ends.
        EXPECT_EQ(it->next(), a);
        EXPECT_TRUE(it->done());
        EXPECT_EQ(list.indexOfObject(a), 0);
    }
    // The inner scopes have ended both lists by now, so neither outlives the items it points to.
    releaseAll(probes);
}

TEST(CmLinkedList, InsertionsPlaceTheItemWhereTheySay)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3, 4, 5, 6, 7, 8});
    CmLinkedList list;
    EXPECT_TRUE(list.insertAt(0, probes[3]));                // [4]
    EXPECT_TRUE(list.prepend(probes[0]));                    // [1 4]
    EXPECT_TRUE(list.insertAt(2, probes[5]));                // [1 4 6]
    EXPECT_TRUE(list.insertAt(1, probes[1]));                // [1 2 4 6]
    // The anchor comes first and the new item second: the 3 goes in front of the 4.
    EXPECT_TRUE(list.insertBefore(probes[3], probes[2]));    // [1 2 3 4 6]
    EXPECT_TRUE(list.insertAfter(probes[3], probes[4]));     // [1 2 3 4 5 6]
    EXPECT_TRUE(list.insertAfter(probes[5], probes[6]));     // behind the tail: [... 6 7]
    EXPECT_TRUE(list.append(probes[7]));                     // the tail moved: [... 7 8]
    EXPECT_EQ(keysOf(list), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(list.count(), 8);

    // The valid places run from 0 to count() inclusive. With eight items, 9 and -1 are refused,
    // while 8 appends and puts probes[0] into the list a second time.
    EXPECT_FALSE(list.insertAt(list.count() + 1, probes[0]));
    EXPECT_FALSE(list.insertAt(-1, probes[0]));
    EXPECT_FALSE(list.insertAt(0, nullptr));
    EXPECT_TRUE(list.insertAt(list.count(), probes[0]));
    EXPECT_EQ(list.at(8), probes[0]);

    // By identity: an equal but different object is not there.
    ContainerProbe* four = new ContainerProbe(4);
    EXPECT_FALSE(list.insertBefore(four, probes[1]));
    EXPECT_FALSE(list.insertAfter(four, probes[1]));
    EXPECT_FALSE(list.insertAfter(nullptr, probes[1]));
    EXPECT_FALSE(list.insertAfter(probes[1], nullptr));
    // Eight items plus the one appended at index 8: the refused calls, with a missing anchor or a
    // null argument, have changed nothing.
    EXPECT_EQ(list.count(), 9);
    four->release();
    // The list is a local that lives until the end of the test, so it is emptied before its items
    // are released. Otherwise its destructor would run with pointers to items that are gone.
    list.removeAll();
    releaseAll(probes);
}

TEST(CmLinkedList, IteratorInsertionsGoNextToItsCurrentItem)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3, 4});
    CmLinkedList list;
    std::unique_ptr<CmIterator> empty(list.newIterator());
    // An iterator over an empty list has no current item, so there is no place to insert next to.
    EXPECT_FALSE(list.insertAfterIterator(*empty, probes[0]));
    list.add(probes[1]);
    std::unique_ptr<CmIterator> it(list.newIterator());
    EXPECT_TRUE(list.insertBeforeIterator(*it, probes[0]));
    // The iterator stays on the 2 throughout, so the later insertion lands closer to it: 4 gives
    // [1 2 4], then 3 gives [1 2 3 4].
    EXPECT_TRUE(list.insertAfterIterator(*it, probes[3]));
    EXPECT_TRUE(list.insertAfterIterator(*it, probes[2]));
    EXPECT_EQ(keysOf(list), (std::vector<int32_t>{1, 2, 3, 4}));
    // The iterator was made when the 2 was at index 0. The index is 1 now because the 1 went in
    // front of it.
    EXPECT_EQ(list.indexOfIterator(*it), 1);
    // Skipping beyond the end leaves the iterator done. It then has neither a place to insert at
    // nor an index.
    it->skipForward(5);
    EXPECT_FALSE(list.insertBeforeIterator(*it, probes[0]));
    EXPECT_EQ(list.indexOfIterator(*it), -1);
    list.removeAll();
    releaseAll(probes);
}

// The insertion at a node goes behind the node the iterator stands on, not behind the first one
// holding the same item; behind the tail it moves the tail.
TEST(CmLinkedList, InsertionAtANodeGoesBehindThatVeryNode)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3, 4});
    CmLinkedList list;
    CmLinkedList other;
    list.add(probes[0]);
    list.add(probes[0]);
    CmLinkedListIterator at(&list);
    // A new iterator stands on the head; one step takes it to the second of the two nodes that
    // hold probes[0].
    at.next();
    // A search for the item would stop at the first node and give [1 2 1].
    EXPECT_TRUE(list.insertAfterNode(at, probes[1])); // [1 1 2]
    EXPECT_EQ(keysOf(list), (std::vector<int32_t>{1, 1, 2}));
    at.last();
    EXPECT_TRUE(list.insertAfterNode(at, probes[2])); // behind the tail: [1 1 2 3]
    // append relies on the stored tail. If the insertion before had left it on the 2, the 4 would
    // not end up behind the 3.
    EXPECT_TRUE(list.append(probes[3]));
    EXPECT_EQ(keysOf(list), (std::vector<int32_t>{1, 1, 2, 3, 4}));
    EXPECT_EQ(list.count(), 5);

    // The iterator still stands on the 2 at index 2, so five steps take it past the end of the
    // five items.
    at.skipForward(5);
    EXPECT_FALSE(list.insertAfterNode(at, probes[1])) << "the iterator is done";
    other.add(probes[1]);
    CmLinkedListIterator otherAt(&other);
    EXPECT_FALSE(list.insertAfterNode(otherAt, probes[1])) << "another list's iterator";
    // Back on a valid node, so that the null item is the only reason left for the refusal.
    at.first();
    EXPECT_FALSE(list.insertAfterNode(at, nullptr));
    EXPECT_EQ(list.count(), 5);
    other.removeAll();
    list.removeAll();
    releaseAll(probes);
}

// The removal at a node takes the node behind the one the iterator stands on, also when an
// earlier node holds the same item; behind the tail there is none.
TEST(CmLinkedList, RemovalAtANodeTakesTheNodeBehindThatVeryNode)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3});
    CmLinkedList list;
    CmLinkedList other;
    for (ContainerProbe* probe : {probes[0], probes[1], probes[0], probes[1], probes[2]})
        list.add(probe); // [1 2 1 2 3]
    CmLinkedListIterator at(&list);
    // Two steps from the head lead to index 2, the second node that holds probes[0].
    at.skipForward(2);
    ASSERT_EQ(at.current(), probes[0]);
    // Going by the item would find the first 1 and take the 2 at index 1, giving [1 1 2 3].
    EXPECT_TRUE(list.removeAfterNode(at)); // the second 2: [1 2 1 3]
    EXPECT_EQ(keysOf(list), (std::vector<int32_t>{1, 2, 1, 3}));
    // The iterator has not moved: the 3 is now directly behind it and is also the tail, so the
    // node it stands on becomes the new tail.
    EXPECT_TRUE(list.removeAfterNode(at)); // the tail: [1 2 1]
    EXPECT_EQ(keysOf(list), (std::vector<int32_t>{1, 2, 1}));
    EXPECT_FALSE(list.removeAfterNode(at)) << "nothing behind the tail";
    EXPECT_TRUE(list.append(probes[2]));
    EXPECT_EQ(keysOf(list), (std::vector<int32_t>{1, 2, 1, 3})) << "the tail moved back";
    EXPECT_EQ(list.count(), 4);
    // The other list holds an item that this one holds too, so the refusal rests on which list the
    // iterator belongs to and not on the item.
    other.add(probes[1]);
    CmLinkedListIterator otherAt(&other);
    EXPECT_FALSE(list.removeAfterNode(otherAt)) << "another list's iterator";
    at.skipForward(5);
    EXPECT_FALSE(list.removeAfterNode(at)) << "the iterator is done";
    EXPECT_EQ(list.count(), 4);
    other.removeAll();
    list.removeAll();
    releaseAll(probes);
}

TEST(CmLinkedList, AddSortedPutsEqualItemsBehindExceptAtTheHead)
{
    struct Case
    {
        std::vector<int32_t> keys;
        std::vector<std::pair<int32_t, int32_t>> expected; // {key, tag}
    };
    // The tag is the position of the key in the input, which tells equal items apart. The last
    // case also shows that the tail counts before the head when the new item equals both: on [4/0]
    // the second 4 goes behind, giving [4/0 4/1]. Once 2 and 8 are the ends, the 4 with tag 5 goes
    // behind the last equal item in the middle.
    const Case cases[] = {
        {{5, 1, 3}, {{1, 1}, {3, 2}, {5, 0}}},
        // equal to the head: in front of it
        {{1, 5, 1}, {{1, 2}, {1, 0}, {5, 1}}},
        // equal to the tail: behind it
        {{1, 5, 5}, {{1, 0}, {5, 1}, {5, 2}}},
        // equal to a middle item: behind that item
        {{1, 3, 9, 3}, {{1, 0}, {3, 1}, {3, 3}, {9, 2}}},
        {{4, 4, 4, 2, 8, 4}, {{2, 3}, {4, 0}, {4, 1}, {4, 2}, {4, 5}, {8, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.size());
        CmLinkedList list;
        // In mode 1 the list takes over the one reference each new probe has, so this test
        // releases nothing itself.
        list.setOwnership(1);
        for (ContainerProbe* probe : makeProbes(c.keys))
            ASSERT_TRUE(list.addSorted(probe));
        EXPECT_EQ(itemsOf(list), c.expected);
    }
    CmLinkedList list;
    EXPECT_FALSE(list.addSorted(nullptr));
}

TEST(CmLinkedList, RemovingFirstAndLastHandsTheItemOverAndRemoveReleasesIt)
{
    // The counter covers all probes, also those of tests that ran earlier, so only the difference
    // counts.
    const int destroyedBefore = ContainerProbe::destroyed();
    CmLinkedList list;
    list.setOwnership(1);
    EXPECT_EQ(list.removeFirst(), nullptr);
    EXPECT_EQ(list.removeLast(), nullptr);
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3, 4});
    for (ContainerProbe* probe : probes)
        list.add(probe);

    // Both calls pass the list's reference on to the caller. The count therefore stays at 1 and
    // nothing is destroyed, and the test must release the items or give them back to a list.
    CmObject* first = list.removeFirst();
    CmObject* last = list.removeLast();
    EXPECT_EQ(first, probes[0]);
    EXPECT_EQ(last, probes[3]);
    EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 0);
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_EQ(keysOf(list), (std::vector<int32_t>{2, 3}));

    // remove, unlike removeFirst and removeLast, gives up the list's reference. It was the only
    // one, so the probe is destroyed here.
    EXPECT_TRUE(list.remove(probes[2]));
    EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 1);
    EXPECT_FALSE(list.remove(probes[2]));

    // One item left: taking the last empties the list and both ends are cleared.
    CmObject* only = list.removeLast();
    EXPECT_EQ(only, probes[1]);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.at(0), nullptr);
    // Adding to the emptied list gives the references of first and last back to it: [1], then [4
    // 1]. Only the item in `only` is still the test's to release.
    list.add(first);
    list.prepend(last);
    EXPECT_EQ(keysOf(list), (std::vector<int32_t>{4, 1}));
    only->release();
}

TEST(CmLinkedList, ReplaceAtReleasesTheOldItemAndAddsNoReference)
{
    for (uint16_t mode : {uint16_t(0), uint16_t(2)}) {
        SCOPED_TRACE(mode);
        std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3});
        CmLinkedList list;
        list.setOwnership(mode);
        list.add(probes[0]);
        list.add(probes[1]);
        // With two items the valid indexes are 0 and 1. Unlike insertAt, replaceAt does not accept
        // count().
        EXPECT_FALSE(list.replaceAt(2, probes[2]));
        EXPECT_FALSE(list.replaceAt(-1, probes[2]));
        EXPECT_FALSE(list.replaceAt(0, nullptr));
        if (mode == 2)
            probes[2]->addRef(); // the reference handed over
        EXPECT_TRUE(list.replaceAt(1, probes[2]));
        EXPECT_EQ(keysOf(list), (std::vector<int32_t>{1, 3}));
        // In mode 2, probes[0] has the test's reference and the list's, probes[1] went from 1 to 2
        // and back to 1 when it was replaced, and probes[2] has the one added by hand; a reference
        // added by replaceAt would make it 3. In mode 0 the list touches no count, so all stay at
        // 1.
        EXPECT_EQ(refCountsOf(probes), (std::vector<int32_t>{mode == 2 ? 2 : 1, 1, mode == 2 ? 2 : 1}));
        // In mode 2 this gives up the list's references and leaves one for each probe, which
        // releaseAll then takes.
        list.removeAll();
        releaseAll(probes);
    }
}

TEST(CmLinkedList, AssignOfAModeOneListGivesClones)
{
    CmLinkedList source;
    source.setOwnership(1);
    for (ContainerProbe* probe : makeProbes({1, 2}))
        source.add(probe);
    std::vector<ContainerProbe*> probes = makeProbes({9});
    CmLinkedList target;
    target.add(probes[0]);
    target.assign(source);
    // The target takes the mode of the source along with the items. With shared items in mode 1,
    // both lists would release the same reference, hence the clones.
    EXPECT_EQ(target.getOwnership(), 1);
    EXPECT_EQ(keysOf(target), (std::vector<int32_t>{1, 2}));
    EXPECT_NE(target.at(0), source.at(0));
    // The item the target held before is dropped without touching the reference the test holds.
    EXPECT_EQ(probes[0]->getRefCount(), 1);

    // Assigning a list to itself must not clear it before reading from it.
    target.assign(target);
    EXPECT_EQ(keysOf(target), (std::vector<int32_t>{1, 2}));
    // The copy constructor follows the same rule as assign: same mode, items of its own.
    CmLinkedList copy(source);
    EXPECT_EQ(copy.getOwnership(), 1);
    EXPECT_NE(copy.at(1), source.at(1));
    // Only the 9 belongs to the test; source, target and copy release their own items.
    releaseAll(probes);
}

TEST(CmLinkedList, LookupsAskTheItemsAndIdentityLookupsComparePointers)
{
    std::vector<ContainerProbe*> probes = makeProbes({5, 6, 5});
    CmLinkedList list;
    for (ContainerProbe* probe : probes)
        list.add(probe);
    ContainerProbe* five = new ContainerProbe(5);
    AcceptAllKey* acceptAll = new AcceptAllKey;
    // Both probes[0] and probes[2] equal this key, and the first match counts.
    EXPECT_EQ(list.indexOf(five), 0);
    // The comparison is put to the items in the list with the key as its argument. What the key
    // itself would answer plays no part.
    EXPECT_EQ(list.indexOf(acceptAll), -1);
    // Equality would already stop at index 0; comparing pointers passes over that probe and finds
    // index 2.
    EXPECT_EQ(list.indexOfObject(probes[2]), 2);
    EXPECT_EQ(list.indexOfObject(five), -1);
    EXPECT_EQ(list.indexOfObject(nullptr), -1);
    EXPECT_EQ(list.find(five), probes[0]);
    EXPECT_EQ(list.countEqual(five), 2);
    EXPECT_TRUE(list.containsObject(probes[1]));
    EXPECT_FALSE(list.containsObject(five));
    five->release();
    acceptAll->release();
    list.removeAll();
    releaseAll(probes);
}

TEST(CmLinkedList, IteratorWalksBothWaysAndStopsInFrontOfTheHead)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3});
    CmLinkedList list;
    for (ContainerProbe* probe : probes)
        list.add(probe);
    CmLinkedListIterator it(&list);
    EXPECT_EQ(it.current(), probes[0]);
    // previous() answers the current item and then steps back, the mirror of next(). At the head
    // it still yields the 1, and only then is the iterator done.
    EXPECT_EQ(it.previous(), probes[0]);
    EXPECT_TRUE(it.done());
    EXPECT_EQ(it.previous(), nullptr);
    // A done iterator can be used again by placing it on an end.
    it.last();
    EXPECT_EQ(it.previous(), probes[2]);
    // The copy has a position of its own: both stand on the 2, and moving the original on to the 3
    // leaves the copy where it is.
    CmLinkedListIterator copy(it);
    EXPECT_EQ(copy.current(), probes[1]);
    EXPECT_EQ(it.next(), probes[1]);
    EXPECT_EQ(copy.current(), probes[1]);
    // skipBack answers the item it lands on: two steps back from the 3 is the 1.
    EXPECT_EQ(it.skipBack(2), probes[0]);
    list.removeAll();
    releaseAll(probes);
}

TEST(CmLinkedList, SelectEqualOfTheBaseMakesALinkedList)
{
    std::vector<ContainerProbe*> probes = makeProbes({5, 6, 5});
    CmLinkedList list;
    for (ContainerProbe* probe : probes)
        list.add(probe);
    ContainerProbe* key = new ContainerProbe(5);
    CmContainer* selection = list.selectEqual(key);
    ASSERT_NE(selection, nullptr);
    EXPECT_STREQ(selection->className(), "CmLinkedList");
    // The selection is in mode 0 and points to the same probes as the list, so it must be released
    // before they are.
    EXPECT_EQ(selection->getOwnership(), 0);
    EXPECT_EQ(keysOf(*selection), (std::vector<int32_t>{5, 5}));
    selection->release();
    key->release();
    list.removeAll();
    releaseAll(probes);
}

} // namespace
} // namespace vorn
