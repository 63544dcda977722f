// Tests of the object B-tree: order and depth, equal keys, lookups by compare, removal by key,
// index and iterator, and long random runs checked against a sorted vector and the node rules.
#include "collect/cmbtree.h"

#include "collect/tests/probeset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

// Walks the nodes and answers the first broken rule, empty when the tree is sound.
struct CmBTreeChecker
{
    // The two running values start before any leaf or key is seen: -1 marks the leaf level as
    // unknown, and the recursion adds each visited node's keys to the total.
    static std::string check(const CmBTree& tree)
    {
        // An empty tree has no root node at all, so a null root is sound only together with a
        // count of zero.
        if (!tree.root_)
            return tree.count() == 0 ? std::string() : "no root but items";
        if (tree.root_->parent)
            return "root has a parent";
        int32_t leafDepth = -1;
        int32_t keys = 0;
        std::string fault = checkNode(tree, tree.root_, 1, leafDepth, keys);
        // The totals are compared only after a walk without fault, because checkNode stops at the
        // first broken rule and leaves the key sum and leaf level incomplete.
        if (fault.empty() && keys != tree.count())
            fault = "count differs from the keys held";
        if (fault.empty() && leafDepth != tree.depth())
            fault = "depth differs from the leaves' level";
        return fault;
    }

    // The look-up rule spelled out: in each node from the root the first key the key compares
    // equal to; else down the child behind every key the key compares not below.
    static CmObject* plainFind(const CmBTree& tree, const CmObject* key)
    {
        // A match in an inner node ends the walk at once, although equal keys may also sit in the
        // children below it. The answer is therefore the match nearest the root on this path, not
        // necessarily the first in sorted order.
        for (const CmBTree::Node* node = tree.root_; node;) {
            for (int32_t i = 0; i < node->keys; ++i)
                if (key->compare(node->key[i]) == 0)
                    return node->key[i];
            int32_t position = 0;
            // The scan stops at the first key greater than the searched one, or at the key count.
            // In a node holding 2 and 5, a search for 3 goes down child 1 and a search for 9 down
            // child 2; in a leaf the child is null and the loop ends.
            while (position < node->keys && key->compare(node->key[position]) >= 0)
                ++position;
            node = node->child[position];
        }
        return nullptr;
    }

private:
    // The node's own counts and slots are checked before its children are entered, so the later
    // loops can compare keys up to the count without meeting a null. leafDepth and keys are
    // references shared by the whole recursion, and the root is level 1.
    static std::string checkNode(const CmBTree& tree, const CmBTree::Node* node, int32_t level, int32_t& leafDepth,
                                 int32_t& keys)
    {
        if (node->keys > tree.getOrder() - 1)
            return "node above order - 1 keys";
        // The root is exempt from the minimum because it may have to hold fewer keys than other
        // nodes; it only has to hold at least one.
        if (node != tree.root_ && node->keys < tree.minimum_)
            return "node below the minimum";
        if (node == tree.root_ && node->keys < 1)
            return "empty root";
        keys += node->keys;
        // The loop runs over one slot more than a sound node may fill, so that last slot has to be
        // null. With order 3 a node has at most two keys and key slot 2 must be empty.
        for (int32_t i = 0; i < tree.getOrder(); ++i)
            if ((node->key[i] != nullptr) != (i < node->keys))
                return "key slots and key count disagree";
        // Only a descending pair is a fault, since equal keys may stand side by side.
        for (int32_t i = 1; i < node->keys; ++i)
            if (node->key[i]->compare(node->key[i - 1]) < 0)
                return "keys of a node out of order";
        const bool leaf = node->child[0] == nullptr;
        for (int32_t i = 0; i <= tree.getOrder(); ++i) {
            const CmBTree::Node* child = node->child[i];
            // An inner node with n keys needs exactly n + 1 children in slots 0 to n, and a leaf
            // needs none. The first child slot alone decides which of the two applies.
            const bool expected = !leaf && i <= node->keys;
            if ((child != nullptr) != expected)
                return "child slots and key count disagree";
            if (!child)
                continue;
            if (child->parent != node)
                return "child's parent is wrong";
            // Child i lies between key i - 1 and key i of this node; the outermost children have a
            // bound on one side only. A child key equal to a bound passes on either side, because
            // a run of equal keys can extend across a separator.
            for (int32_t k = 0; k < child->keys; ++k) {
                if (i > 0 && child->key[k]->compare(node->key[i - 1]) < 0)
                    return "child key below its left bound";
                if (i < node->keys && child->key[k]->compare(node->key[i]) > 0)
                    return "child key above its right bound";
            }
            std::string fault = checkNode(tree, child, level + 1, leafDepth, keys);
            if (!fault.empty())
                return fault;
        }
        // The first leaf reached fixes the level, and each later leaf must match it, which is what
        // keeps the tree balanced.
        if (leaf) {
            if (leafDepth < 0)
                leafDepth = level;
            else if (leafDepth != level)
                return "leaves at different depths";
        }
        return std::string();
    }
};

namespace {

using containertest::ContainerProbe;
using containertest::keysOf;
using containertest::makeProbes;
using containertest::releaseAll;

// {key, tag} of each item in order.
std::vector<std::pair<int32_t, int32_t>> itemsOf(const CmContainer& tree)
{
    std::vector<std::pair<int32_t, int32_t>> items;
    std::unique_ptr<CmIterator> it(tree.newIterator());
    while (!it->done()) {
        const ContainerProbe* probe = ContainerProbe::cast(it->next());
        items.emplace_back(probe->key, probe->tag);
    }
    return items;
}

TEST(CmBTree, OrdersBelowThreeBecomeThree)
{
    for (int32_t order : {-5, 0, 1, 2, 3}) {
        CmBTree tree(order);
        EXPECT_EQ(tree.getOrder(), 3) << order;
    }
    EXPECT_EQ(CmBTree().getOrder(), 3);
    EXPECT_EQ(CmBTree(9).getOrder(), 9);
    // An instance made by class name gets no order argument, so it must come out with the default
    // of 3. The factory hands back a reference that the test has to release.
    FUnknown* created = ClassFactory::instance()->createInstanceByName("CmBTree");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(static_cast<CmBTree*>(toCmObject(created))->getOrder(), 3);
    created->release();
}

TEST(CmBTree, SevenAscendingItemsInOrderThreeMakeThreeLevels)
{
    CmBTree tree(3);
    // With ownership 1 the tree takes over the reference each new probe is created with, so the
    // test releases none of them.
    tree.setOwnership(1);
    EXPECT_EQ(tree.depth(), 0);
    for (int32_t key = 1; key <= 7; ++key) {
        ASSERT_TRUE(tree.add(new ContainerProbe(key)));
        EXPECT_EQ(CmBTreeChecker::check(tree), "");
    }
    // Three levels of non-empty nodes need at least 1 + 2 + 4 = 7 keys, so here each node holds
    // exactly one: 4 in the root, 2 and 6 below it, and 1, 3, 5 and 7 in the leaves.
    EXPECT_EQ(tree.depth(), 3);
    EXPECT_EQ(keysOf(tree), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(CmBTree, EqualKeysAreAllKeptInTheOrderAdded)
{
    for (int32_t order : {3, 4, 5}) {
        SCOPED_TRACE(order);
        CmBTree tree(order);
        tree.setOwnership(1);
        std::vector<std::pair<int32_t, int32_t>> expected;
        int32_t tag = 0;
        for (int32_t key : {5, 5, 2, 5, 9, 5, 2, 5, 5, 1, 5}) {
            ASSERT_TRUE(tree.add(new ContainerProbe(key, tag)));
            expected.emplace_back(key, tag++);
        }
        // Sorting by key alone and stably leaves equal keys in tag order, which is the order of
        // adding: the two items with key 2 stay as tags 2 and 6, and the seven fives run from tag
        // 0 to tag 10.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        EXPECT_EQ(itemsOf(tree), expected);
        EXPECT_EQ(CmBTreeChecker::check(tree), "");
        ContainerProbe* five = new ContainerProbe(5);
        EXPECT_EQ(tree.countEqual(five), 7);
        five->release();
    }
}

TEST(CmBTree, RemovingEveryItemInAnyOrderEmptiesTheTree)
{
    // The fixed seed starts each run from the same number sequence, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int32_t order : {3, 4, 5, 8}) {
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(testing::Message() << "order " << order << ", round " << round);
            std::vector<ContainerProbe*> probes;
            // 64 items drawn from 20 possible keys are certain to include duplicates, and the tag
            // keeps them apart.
            for (int32_t i = 0; i < 64; ++i)
                probes.push_back(new ContainerProbe(int32_t(random() % 20), i));
            CmBTree tree(order);
            for (ContainerProbe* probe : probes)
                ASSERT_TRUE(tree.add(probe));
            std::shuffle(probes.begin(), probes.end(), random);
            for (ContainerProbe* probe : probes) {
                std::unique_ptr<CmIterator> it(tree.newIterator());
                it->setTo(probe);
                ASSERT_TRUE(tree.removeAtIterator(*it));
                // Checking after each removal ties a fault to the step that caused it, instead of
                // to the emptied tree at the end.
                ASSERT_EQ(CmBTreeChecker::check(tree), "");
            }
            EXPECT_EQ(tree.count(), 0);
            EXPECT_EQ(tree.depth(), 0);
            std::unique_ptr<CmIterator> it(tree.newIterator());
            EXPECT_TRUE(it->done());
            releaseAll(probes);
        }
    }
}

TEST(CmBTree, IteratorRemovalAmongOnePointerHeldSeveralTimesGoesOnFromTheNextPosition)
{
    for (int32_t order : {3, 4}) {
        for (int32_t position = 1; position <= 4; ++position) {
            SCOPED_TRACE(testing::Message() << "order " << order << ", position " << position);
            std::vector<ContainerProbe*> probes = makeProbes({1, 5, 9, 0});
            ContainerProbe* same = probes[1];
            CmBTree tree(order);
            tree.add(probes[0]);
            // The same pointer is added four times, so neither its key nor its address tells the
            // entries apart; only the iterator's position says which entry is meant.
            for (int i = 0; i < 4; ++i)
                tree.add(same);
            tree.add(probes[2]);
            tree.add(probes[3]);
            // [0 1 5 5 5 5 9]: the positions 2 to 5 hold the same pointer.
            std::unique_ptr<CmIterator> it(tree.newIterator());
            // The iterator starts at index 0, so positions 1 to 4 land on indices 2 to 5, the four
            // entries of the shared pointer.
            it->skipForward(position + 1);
            ASSERT_EQ(it->current(), same);
            ASSERT_TRUE(tree.removeAtIterator(*it));
            ASSERT_EQ(CmBTreeChecker::check(tree), "");
            int32_t rest = 0;
            while (!it->done()) {
                it->next();
                ++rest;
            }
            // Seven entries less those up to and including the removed one remain ahead. For
            // position 1 that is 4 (5, 5, 5, 9), for position 4 it is 1 (only the 9).
            EXPECT_EQ(rest, 6 - position - 1);
            EXPECT_EQ(keysOf(tree), (std::vector<int32_t>{0, 1, 5, 5, 5, 9}));
            // The tree lives until the end of the loop body, so it is emptied before the probes it
            // points to are released.
            tree.removeAll();
            releaseAll(probes);
        }
    }
}

TEST(CmBTree, RemoveByAnEqualKeyReleasesTheStoredItem)
{
    for (uint16_t mode : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
        SCOPED_TRACE(mode);
        std::vector<ContainerProbe*> probes = makeProbes({3, 1, 2});
        CmBTree tree;
        tree.setOwnership(mode);
        for (ContainerProbe* probe : probes)
            tree.add(probe);
        // This is a separate object that merely compares equal to the stored probe, so the test
        // can tell whether the stored item or the passed key is affected by the removal.
        ContainerProbe* key = new ContainerProbe(2);
        EXPECT_EQ(tree.find(key), probes[2]);
        EXPECT_TRUE(tree.contains(key));
        // The counter covers probes destroyed earlier too, including those of previous rounds, so
        // only the difference across the removal counts.
        const int destroyedBefore = ContainerProbe::destroyed();
        EXPECT_TRUE(tree.remove(key));
        EXPECT_EQ(key->getRefCount(), 1);
        // In mode 1 the removal destroys the stored probe, so its pointer may no longer be read
        // and the counter is used instead. In the other modes the test's own reference must be the
        // one left.
        if (mode == 1)
            EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 1);
        else
            EXPECT_EQ(probes[2]->getRefCount(), 1);
        EXPECT_FALSE(tree.remove(key));
        EXPECT_EQ(tree.find(key), nullptr);
        EXPECT_FALSE(tree.contains(key));
        EXPECT_EQ(keysOf(tree), (std::vector<int32_t>{1, 3}));
        key->release();
        tree.removeAll();
        // In mode 1 the probes were already destroyed by the tree, and releasing them here would
        // touch freed objects.
        if (mode != 1)
            releaseAll(probes);
    }
}

TEST(CmBTree, CopiesKeepTheOrder)
{
    CmBTree tree(6);
    tree.setOwnership(1);
    for (int32_t key : {4, 2, 8, 6})
        tree.add(new ContainerProbe(key));
    CmObject* copy = tree.clone();
    ASSERT_NE(copy, nullptr);
    CmBTree* clone = static_cast<CmBTree*>(copy);
    EXPECT_EQ(clone->getOrder(), 6);
    EXPECT_EQ(clone->getOwnership(), 1);
    EXPECT_EQ(keysOf(*clone), (std::vector<int32_t>{2, 4, 6, 8}));
    // The clone holds objects of its own rather than sharing the source's pointers, so either tree
    // can destroy its items under ownership 1.
    EXPECT_NE(clone->at(0), tree.at(0));
    copy->release();

    // The cast selects construction from a general container, which takes over the items but not
    // the order, so the result has the default order 3 instead of 6.
    CmBTree fromTree(static_cast<const CmContainer&>(tree));
    EXPECT_EQ(fromTree.getOrder(), 3);
    EXPECT_EQ(keysOf(fromTree), (std::vector<int32_t>{2, 4, 6, 8}));
    CmBTree assigned(12);
    assigned = tree;
    EXPECT_EQ(assigned.getOrder(), 6);
    EXPECT_EQ(keysOf(assigned), (std::vector<int32_t>{2, 4, 6, 8}));
    // Assigning the tree to itself must not clear the items before they are copied; all four have
    // to survive.
    assigned = std::as_const(assigned);
    EXPECT_EQ(assigned.count(), 4);
}

// One long run per order: random adds, removals by an equal key, by index and through an
// iterator, each step checked against a sorted vector of {key, tag} and the node rules.
TEST(CmBTree, RandomRunsMatchASortedVector)
{
    using Item = std::pair<int32_t, int32_t>;
    // Tags are ignored in the comparison, so upper_bound places a new item behind those with an
    // equal key, matching the tree's rule for equal keys.
    const auto keyLess = [](const Item& a, const Item& b) { return a.first < b.first; };
    for (int32_t order : {3, 4, 5, 6, 7, 16}) {
        SCOPED_TRACE(order);
        std::mt19937 random(20240 + uint32_t(order));
        CmBTree tree(order);
        // A probe's tag is its index here. The vector keeps the test's reference to each probe,
        // and a slot becomes null once its item has left the tree.
        std::vector<ContainerProbe*> byTag;
        std::vector<Item> reference;
        const auto drop = [&byTag](int32_t tag) {
            byTag[size_t(tag)]->release();
            byTag[size_t(tag)] = nullptr;
        };
        for (int step = 0; step < 2500; ++step) {
            const uint32_t action = random() % 10;
            // Actions 0 to 4 add, 5 and 6 remove by key, 7 and 8 by index, and 9 through an
            // iterator. During the first 400 steps 5 and 6 add as well, so the tree grows first.
            // An empty reference forces an add, which also keeps the modulo by its size further
            // down from dividing by zero.
            if (reference.empty() || action < 5 || (step < 400 && action < 7)) {
                auto* probe = new ContainerProbe(int32_t(random() % 50), int32_t(byTag.size()));
                byTag.push_back(probe);
                ASSERT_TRUE(tree.add(probe));
                const Item item{probe->key, probe->tag};
                reference.insert(std::upper_bound(reference.begin(), reference.end(), item, keyLess), item);
            } else if (action < 7) {
                // By key: one of the stored items equal to it goes; the walk tells which.
                auto* key = new ContainerProbe(int32_t(random() % 50));
                const auto range = std::equal_range(reference.begin(), reference.end(), Item{key->key, 0}, keyLess);
                const bool present = range.first != range.second;
                // find answers the very item that remove then takes out.
                const ContainerProbe* found = ContainerProbe::cast(tree.find(key));
                ASSERT_EQ(found != nullptr, present);
                ASSERT_EQ(tree.find(key), CmBTreeChecker::plainFind(tree, key));
                const int32_t foundTag = found ? found->tag : -1;
                ASSERT_EQ(tree.remove(key), present);
                key->release();
                if (present) {
                    const std::vector<Item> items = itemsOf(tree);
                    ASSERT_EQ(items.size() + 1, reference.size());
                    size_t gone = 0;
                    // The first difference marks the removed item: with a, b, c before and a, c
                    // after, the loop stops at index 1. If the last item went, it stops at
                    // items.size(), which is still a valid index into the longer reference.
                    while (gone < items.size() && items[gone] == reference[gone])
                        ++gone;
                    const auto at = reference.begin() + std::ptrdiff_t(gone);
                    ASSERT_TRUE(at >= range.first && at < range.second) << "removed an item not equal to the key";
                    ASSERT_EQ(at->second, foundTag);
                    // The tag is read through the iterator before the erase below invalidates it.
                    drop(at->second);
                    reference.erase(at);
                }
            } else {
                const int32_t index = int32_t(random() % reference.size());
                // The pair is copied because its tag is still needed after the erase.
                const Item item = reference[size_t(index)];
                if (action < 9) {
                    ASSERT_TRUE(tree.removeAt(index));
                } else {
                    std::unique_ptr<CmIterator> it(tree.newIterator());
                    it->skipForward(index);
                    ASSERT_TRUE(tree.removeAtIterator(*it));
                    // The iterator now stands on the item that followed.
                    const size_t following = size_t(index) + 1;
                    // The reference still contains the removed item at this point, so the follower
                    // is at index + 1 and not at index.
                    if (following < reference.size()) {
                        const ContainerProbe* current = ContainerProbe::cast(it->current());
                        ASSERT_NE(current, nullptr);
                        EXPECT_EQ(current->tag, reference[following].second);
                    } else {
                        EXPECT_TRUE(it->done());
                    }
                }
                reference.erase(reference.begin() + index);
                drop(item.second);
            }
            ASSERT_EQ(CmBTreeChecker::check(tree), "") << "step " << step;
            ASSERT_EQ(tree.count(), int32_t(reference.size()));
            ASSERT_EQ(itemsOf(tree), reference) << "step " << step;
        }
        // Lookups agree with the reference at the end.
        for (int32_t key = 0; key < 50; ++key) {
            auto* probe = new ContainerProbe(key);
            const auto range = std::equal_range(reference.begin(), reference.end(), Item{key, 0}, keyLess);
            EXPECT_EQ(tree.countEqual(probe), int32_t(range.second - range.first));
            EXPECT_EQ(tree.contains(probe), range.first != range.second);
            probe->release();
        }
        tree.removeAll();
        EXPECT_EQ(tree.depth(), 0);
        // Only probes still in the tree when the run ended are left to release; the slots of
        // removed ones are null.
        for (ContainerProbe* probe : byTag)
            if (probe)
                probe->release();
    }
}

} // namespace
} // namespace vorn
