// Tests of the doubly linked object list: insertion by equality and at the iterator, removal at
// both ends, replacement and the walk in both directions.
#include "collect/cmdlinkedlist.h"

#include "collect/cmlinkedlist.h"
#include "collect/tests/probeset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vorn {
namespace {

using containertest::ContainerProbe;
using containertest::keysOf;
using containertest::makeProbes;
using containertest::refCountsOf;
using containertest::releaseAll;

// The keys walked from the tail with previous.
std::vector<int32_t> keysBackward(const CmContainer& list)
{
    std::vector<int32_t> keys;
    // newIterator leaves the iterator to the caller, hence the unique_ptr.
    std::unique_ptr<CmIterator> it(list.newIterator());
    // previous returns the item it stands on and then steps back, so the loop needs no step of its
    // own and ends once it has passed the head. Comparing this walk with the forward one checks
    // both link directions of the nodes.
    for (it->last(); !it->done();)
        keys.push_back(ContainerProbe::cast(it->previous())->key);
    return keys;
}

TEST(CmDLinkedList, InsertNextToAKeyGoesByEqualityUnlikeTheSinglyLinkedList)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 3, 2, 0});
    // A separate object with the key of probes[1] tells the lists apart: the doubly linked one
    // finds its place by equality, the singly linked one looks for this very object and refuses.
    ContainerProbe* equalToThree = new ContainerProbe(3);
    CmDLinkedList doubly;
    CmLinkedList singly;
    for (CmContainer* list : {static_cast<CmContainer*>(&doubly), static_cast<CmContainer*>(&singly)}) {
        list->add(probes[0]);
        list->add(probes[1]);
    }
    EXPECT_TRUE(doubly.insertAfter(equalToThree, probes[2]));
    EXPECT_FALSE(singly.insertAfter(equalToThree, probes[2]));
    ContainerProbe* equalToOne = new ContainerProbe(1);
    EXPECT_TRUE(doubly.insertBefore(equalToOne, probes[3]));
    // The key object serves for the lookup alone and the list keeps no reference to it, so it can
    // go at once.
    equalToOne->release();
    EXPECT_EQ(keysOf(doubly), (std::vector<int32_t>{0, 1, 3, 2}));
    EXPECT_EQ(keysBackward(doubly), (std::vector<int32_t>{2, 3, 1, 0}));
    EXPECT_EQ(keysOf(singly), (std::vector<int32_t>{1, 3}));

    ContainerProbe* absent = new ContainerProbe(7);
    EXPECT_FALSE(doubly.insertAfter(absent, probes[2]));
    EXPECT_FALSE(doubly.insertBefore(absent, probes[2]));
    // A null item is refused even though the place to insert it exists.
    EXPECT_FALSE(doubly.insertAfter(equalToThree, nullptr));
    EXPECT_EQ(doubly.count(), 4);
    absent->release();
    equalToThree->release();
    // The lists are emptied before the probes are released, so they hold no pointer to a destroyed
    // probe.
    doubly.removeAll();
    singly.removeAll();
    releaseAll(probes);
}

TEST(CmDLinkedList, RemovingTheLastItemKeepsBothEndsRight)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3});
    CmDLinkedList list;
    list.add(probes[0]);
    // Removing the sole item must clear head and tail together; a stale end would show up in the
    // removals from the empty list that follow.
    EXPECT_EQ(list.removeLast(), probes[0]);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.removeLast(), nullptr);
    EXPECT_EQ(list.removeFirst(), nullptr);
    std::unique_ptr<CmIterator> empty(list.newIterator());
    EXPECT_TRUE(empty->done());

    for (ContainerProbe* probe : probes)
        list.add(probe);
    EXPECT_EQ(list.removeLast(), probes[2]);
    // The new tail has no next: appending links behind it and the walk back starts there.
    list.append(probes[2]);
    EXPECT_EQ(keysOf(list), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(keysBackward(list), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(list.removeFirst(), probes[0]);
    // The node put in front must become the previous one of the old head, or the walk from the
    // tail would stop at 2.
    list.prepend(probes[0]);
    EXPECT_EQ(keysBackward(list), (std::vector<int32_t>{3, 2, 1}));
    list.removeAll();
    releaseAll(probes);
}

TEST(CmDLinkedList, IteratorInsertionsUseItsOwnNode)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3});
    ContainerProbe* a = probes[0];
    CmDLinkedList list;
    list.add(a);
    // The same object goes in twice, so two nodes hold it and the item alone cannot tell them
    // apart.
    list.add(a);
    std::unique_ptr<CmIterator> it(list.newIterator());
    it->next();
    // On the second node holding a: the new items go around that node, not the first one.
    EXPECT_TRUE(list.insertAfterIterator(*it, probes[2]));
    EXPECT_TRUE(list.insertBeforeIterator(*it, probes[1]));
    // Had the first node been used, the order would be 2, 1, 3, 1.
    EXPECT_EQ(keysOf(list), (std::vector<int32_t>{1, 2, 1, 3}));
    EXPECT_EQ(list.indexOfIterator(*it), 0); // by identity: the first node holding a
    // Moving past the end leaves the iterator without a node, so insertions are refused and its
    // index is -1.
    it->skipForward(10);
    EXPECT_FALSE(list.insertAfterIterator(*it, probes[1]));
    EXPECT_FALSE(list.insertBeforeIterator(*it, probes[1]));
    EXPECT_EQ(list.indexOfIterator(*it), -1);

    // Another list's iterator: next to the first node holding its current item.
    CmDLinkedList other;
    other.add(probes[2]);
    std::unique_ptr<CmIterator> foreign(other.newIterator());
    EXPECT_TRUE(list.insertAfterIterator(*foreign, probes[1]));
    // The foreign iterator stands on the item with key 3, so key 2 goes behind the node in this
    // list that holds 3, here at the tail.
    EXPECT_EQ(keysOf(list), (std::vector<int32_t>{1, 2, 1, 3, 2}));
    other.removeAll();
    list.removeAll();
    releaseAll(probes);
}

TEST(CmDLinkedList, InsertAtAcceptsZeroToCount)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3, 4});
    CmDLinkedList list;
    // Valid places run from 0 to the current count, so an empty list takes 0 and nothing else.
    EXPECT_FALSE(list.insertAt(1, probes[0]));
    EXPECT_TRUE(list.insertAt(0, probes[1]));
    // An index equal to the count appends. The list grows from 2 to 2, 4, then 2, 3, 4 and finally
    // 1, 2, 3, 4.
    EXPECT_TRUE(list.insertAt(1, probes[3]));
    EXPECT_TRUE(list.insertAt(1, probes[2]));
    EXPECT_TRUE(list.insertAt(0, probes[0]));
    EXPECT_FALSE(list.insertAt(-1, probes[0]));
    EXPECT_FALSE(list.insertAt(5, probes[0]));
    EXPECT_EQ(keysOf(list), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(keysBackward(list), (std::vector<int32_t>{4, 3, 2, 1}));
    list.removeAll();
    releaseAll(probes);
}

TEST(CmDLinkedList, RemoveAtEveryPlaceRelinksTheNeighbours)
{
    // The four places cover the head, two inner nodes and the tail, which differ in the links and
    // list ends to be mended.
    for (int32_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        CmDLinkedList list;
        // In this mode the list takes over the reference that comes with the new probes, so there
        // is no releaseAll and removeAt destroys the item.
        list.setOwnership(1);
        for (ContainerProbe* probe : makeProbes({1, 2, 3, 4}))
            list.add(probe);
        // The counter is shared by all probes, so the difference is compared and not the total.
        const int destroyedBefore = ContainerProbe::destroyed();
        EXPECT_TRUE(list.removeAt(index));
        EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 1);
        std::vector<int32_t> expected = {1, 2, 3, 4};
        expected.erase(expected.begin() + index);
        EXPECT_EQ(keysOf(list), expected);
        std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(keysBackward(list), expected);
    }
}

TEST(CmDLinkedList, ReplaceAtAndEqualityLookups)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3});
    CmDLinkedList list;
    // In this mode add takes a reference of its own, so the test keeps its references and releases
    // them at the end.
    list.setOwnership(2);
    list.add(probes[0]);
    list.add(probes[1]);
    probes[2]->addRef(); // handed over: replaceAt adds none
    EXPECT_TRUE(list.replaceAt(0, probes[2]));
    EXPECT_FALSE(list.replaceAt(2, probes[0]));
    EXPECT_FALSE(list.replaceAt(0, nullptr));
    // probes[0] lost the list's reference when it was replaced and is back at 1. probes[1] has the
    // one from add and probes[2] the one handed over. The two refused calls changed no count.
    EXPECT_EQ(refCountsOf(probes), (std::vector<int32_t>{1, 2, 2}));
    ContainerProbe* two = new ContainerProbe(2);
    EXPECT_EQ(list.indexOf(two), 1);
    EXPECT_EQ(list.find(two), probes[1]);
    EXPECT_EQ(list.countEqual(two), 1);
    EXPECT_TRUE(list.contains(two));
    // contains goes by equality, containsObject by identity, so the equal but separate probe is
    // found by the first alone.
    EXPECT_FALSE(list.containsObject(two));
    two->release();

    CmDLinkedList copy;
    copy.assign(list);
    EXPECT_EQ(copy.getOwnership(), 2);
    EXPECT_EQ(keysOf(copy), (std::vector<int32_t>{3, 2}));
    // One reference is held by the test, one by list and one by copy, because assign takes over
    // the ownership mode and counts the items for itself.
    EXPECT_EQ(probes[2]->getRefCount(), 3);
    // Assigning a list to itself must leave its items in place; clearing it before copying would
    // lose them.
    copy.assign(copy);
    EXPECT_EQ(copy.count(), 2);
    copy.removeAll();
    list.removeAll();
    releaseAll(probes);
}

} // namespace
} // namespace vorn
