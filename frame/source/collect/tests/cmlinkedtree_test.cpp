// Tests of the linked tree: building by parent, the queries, removal of subtrees, pre-order
// iteration both ways, removal through the iterator, copies, and subtrees from node trees.
#include "collect/cmlinkedtree.h"

#include "collect/cmlinkedlist.h"
#include "collect/fnode.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Items that know their name, held by the test.
class Item : public CmObject
{
public:
    explicit Item(std::string name) : name(std::move(name)) {}
    // The copy carries the name along, so a test can recognise a clone by its name while its
    // pointer differs.
    CmObject* clone() const override { return new Item(*this); }
    std::string name;
};

// Each item has one reference from the map and, while it is in the tree, one from the tree. A
// count of 2 thus means held and 1 means let go, and an item removed from the tree can still be
// used as a key or added again.
class LinkedTreeTest : public ::testing::Test
{
protected:
    // root: a (a1, a2), b (b1)
    void SetUp() override
    {
        tree_ = IPtr<CmLinkedTree>::adopt(new CmLinkedTree);
        tree_->setOwnership(CmContainer::kAddsReference);
        for (const char* name : {"root", "a", "a1", "a2", "b", "b1"})
            items_[name] = IPtr<Item>::adopt(new Item(name));
        // A null parent makes the root. The order matters: a parent must be in the tree before its
        // children can be added below it.
        ASSERT_TRUE(tree_->addChild(item("root"), nullptr));
        ASSERT_TRUE(tree_->addChild(item("a"), item("root")));
        ASSERT_TRUE(tree_->addChild(item("a1"), item("a")));
        ASSERT_TRUE(tree_->addChild(item("a2"), item("a")));
        ASSERT_TRUE(tree_->addChild(item("b"), item("root")));
        ASSERT_TRUE(tree_->addChild(item("b1"), item("b")));
    }
    // A name that was not set up gets an empty entry and yields null, which the tree would take
    // for "no parent".
    Item* item(const std::string& name) { return items_[name].get(); }
    static std::vector<std::string> walk(CmContainer& tree, bool backwards)
    {
        std::vector<std::string> names;
        std::unique_ptr<CmIterator> it(tree.newIterator());
        // The backward walk starts on the last node and steps to the front until the iterator is
        // done.
        if (backwards)
            it->last();
        while (!it->done())
            names.push_back(static_cast<Item*>(backwards ? it->previous() : it->next())->name);
        return names;
    }

    // Members are destroyed in reverse order, so the map goes first. The tree's own references
    // keep its items alive until it is destroyed in turn.
    IPtr<CmLinkedTree> tree_;
    std::map<std::string, IPtr<Item>> items_;
};

TEST_F(LinkedTreeTest, IteratesParentsBeforeChildrenAndBackInReverse)
{
    const std::vector<std::string> forwards{"root", "a", "a1", "a2", "b", "b1"};
    EXPECT_EQ(walk(*tree_, false), forwards);
    EXPECT_EQ(walk(*tree_, true), std::vector<std::string>(forwards.rbegin(), forwards.rend()));
    EXPECT_EQ(tree_->count(), 6);
    // Indexes count nodes in pre-order: root 0, a 1, a1 2, a2 3, b 4, b1 5.
    EXPECT_EQ(tree_->at(3), item("a2"));
    EXPECT_EQ(tree_->indexOf(item("b")), 4);
}

TEST_F(LinkedTreeTest, QueriesAnswerParentsAndChildren)
{
    EXPECT_EQ(tree_->getParent(item("a2")), item("a"));
    EXPECT_EQ(tree_->getParent(item("root")), nullptr);
    EXPECT_EQ(tree_->getParent(nullptr), nullptr);
    EXPECT_EQ(tree_->countChildren(item("a")), 2);
    EXPECT_EQ(tree_->getChild(item("a"), 1), item("a2"));
    EXPECT_EQ(tree_->getChild(item("a"), 2), nullptr);
    EXPECT_EQ(tree_->getChild(item("a"), -1), nullptr);
    auto list = IPtr<CmLinkedList>::adopt(new CmLinkedList);
    // Only the direct children are collected: a and b, not the items below them.
    EXPECT_TRUE(tree_->collectChildren(*list, item("root")));
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->at(0), item("a"));
    EXPECT_FALSE(tree_->collectChildren(*list, nullptr));
}

TEST_F(LinkedTreeTest, AddingWithoutAParentOrToAnUnknownParentFails)
{
    auto stray = IPtr<Item>::adopt(new Item("stray"));
    // The tree already has a root, so a null parent is refused; in the next call the parent is not
    // in the tree.
    EXPECT_FALSE(tree_->addChild(stray, nullptr));
    EXPECT_FALSE(tree_->addChild(stray, stray));
    EXPECT_FALSE(tree_->addChild(nullptr, item("a")));
    EXPECT_EQ(tree_->count(), 6);
    // The refused calls must not leave a reference behind, or the item would never be destroyed.
    EXPECT_EQ(stray->getRefCount(), 1);
    // add goes below the parent of the last node in pre-order: b.
    EXPECT_TRUE(tree_->add(stray));
    // The last node in pre-order is b1, so the stray becomes its sibling.
    EXPECT_EQ(tree_->getParent(stray), item("b"));
    EXPECT_EQ(stray->getRefCount(), 2) << "mode 2 adds a reference";
}

TEST_F(LinkedTreeTest, RemovingAnInnerNodeTakesItsWholeSubtree)
{
    EXPECT_TRUE(tree_->remove(item("a")));
    // Three of the six go: a with a1 and a2.
    EXPECT_EQ(tree_->count(), 3);
    EXPECT_EQ(walk(*tree_, false), (std::vector<std::string>{"root", "b", "b1"}));
    EXPECT_EQ(item("a1")->getRefCount(), 1) << "the subtree's references are released";
    EXPECT_FALSE(tree_->remove(item("a")));
    EXPECT_TRUE(tree_->remove(item("root")));
    EXPECT_EQ(tree_->count(), 0);
    EXPECT_TRUE(tree_->addChild(item("b"), nullptr)) << "an emptied tree takes a new root";
}

TEST_F(LinkedTreeTest, RemovalThroughTheIteratorMovesPastTheSubtree)
{
    std::unique_ptr<CmIterator> it(tree_->newIterator());
    it->next();
    ASSERT_EQ(it->current(), item("a"));
    // The iterator stands inside the part being removed. It has to be moved on before the nodes
    // go, past a1 and a2 to b, the next node that stays.
    EXPECT_TRUE(tree_->removeAtIterator(*it));
    EXPECT_EQ(it->current(), item("b"));
    EXPECT_EQ(tree_->count(), 3);
}

TEST_F(LinkedTreeTest, CopiesHaveNodesOfTheirOwn)
{
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(tree_->clone());
    auto* other = static_cast<CmLinkedTree*>(copy.get());
    EXPECT_EQ(other->count(), 6);
    EXPECT_EQ(other->getOwnership(), CmContainer::kAddsReference);
    // In this mode the copy refers to the same items, which is why item("b") is found in it. The
    // nodes are its own, so the original keeps b and b1.
    EXPECT_TRUE(other->remove(item("b")));
    EXPECT_EQ(tree_->count(), 6);
    EXPECT_EQ(tree_->getParent(item("b1")), item("b"));
    EXPECT_EQ(walk(*other, false), (std::vector<std::string>{"root", "a", "a1", "a2"}));
}

TEST(CmLinkedTree, AnOwningCopyCopiesAnItemHeldTwiceOnceAndLeavesOutATreeInsideItsOwnCopy)
{
    // Each node cloned its item: an item held in two places got two copies, and a tree holding
    // itself was copied until the stack ran out.
    auto tree = IPtr<CmLinkedTree>::adopt(new CmLinkedTree);
    tree->setOwnership(CmContainer::kTakesOver);
    auto* root = new Item("root");
    auto* twice = new Item("twice");
    ASSERT_TRUE(tree->addChild(root, nullptr));
    // An owning tree gives up one reference for each node. The item sits in two nodes, so it needs
    // a second reference besides the one it was created with.
    twice->addRef();
    ASSERT_TRUE(tree->addChild(twice, root) && tree->addChild(twice, root));
    auto copy = IPtr<CmLinkedTree>::adopt(static_cast<CmLinkedTree*>(tree->clone()));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->count(), 3);
    std::vector<CmObject*> items;
    std::unique_ptr<CmIterator> it(copy->newIterator());
    while (!it->done())
        items.push_back(it->next());
    ASSERT_EQ(items.size(), size_t(3));
    EXPECT_NE(items[0], root);
    EXPECT_NE(items[1], twice);
    // Both places in the copy share one clone, just as both places in the original share one item.
    EXPECT_EQ(items[1], items[2]);
    EXPECT_EQ(static_cast<Item*>(items[1])->name, "twice");

    // The tree takes over a reference to itself with the next call; without this one it would take
    // the reference that the IPtr holds.
    tree->addRef();
    ASSERT_TRUE(tree->addChild(tree.get(), root));
    auto selfCopy = IPtr<CmLinkedTree>::adopt(static_cast<CmLinkedTree*>(tree->clone()));
    ASSERT_TRUE(selfCopy);
    // The outer copy has four nodes: root, twice, twice and the nested tree.
    ASSERT_EQ(selfCopy->count(), 4);
    std::unique_ptr<CmIterator> walk(selfCopy->newIterator());
    walk->last();
    CmObject* last = walk->current();
    ASSERT_TRUE(last && last->isTypeOf("CmLinkedTree", true));
    auto* inner = static_cast<CmLinkedTree*>(last);
    EXPECT_NE(inner, tree.get());
    // The nested tree is cloned as an item of its own, but its node for itself is left out, which
    // ends the recursion: three nodes instead of four.
    EXPECT_EQ(inner->count(), 3);
    // Its reference to itself would keep it alive.
    EXPECT_TRUE(tree->remove(tree.get()));
}

TEST(CmLinkedTree, SubtreeOfANodeTreeKeepsItsShape)
{
    auto root = IPtr<FNode>::adopt(new FNode("top", nullptr));
    auto* left = new FNode("left", nullptr);
    auto* right = new FNode("right", nullptr);
    ASSERT_TRUE(root->addChild(left));
    ASSERT_TRUE(root->addChild(right));
    // The node tree takes over the plain pointers, so only the root is held by the test.
    ASSERT_TRUE(left->addChild(new FNode("leaf", nullptr)));
    auto tree = IPtr<CmLinkedTree>::adopt(new CmLinkedTree);
    tree->setOwnership(CmContainer::kAddsReference);
    EXPECT_TRUE(tree->addSubtree(root, nullptr));
    // The nodes top, left, leaf and right become the items of the linked tree, each below the same
    // parent and in the same order as before.
    EXPECT_EQ(tree->count(), 4);
    EXPECT_EQ(tree->getParent(left->childAt(0)), left);
    EXPECT_EQ(tree->getChild(root, 1), right);
    EXPECT_FALSE(tree->addSubtree(root, nullptr)) << "a second root is refused";
}

} // namespace
} // namespace vorn
