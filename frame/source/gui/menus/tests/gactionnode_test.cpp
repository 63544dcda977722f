// Tests of the history tree nodes: children kept alone or in the array, selection, removal,
// unlinking and moving a node below another.
#include "gui/menus/gactionnode.h"

#include "gui/menus/gaction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Nodes owned by the test, named for the messages.
struct Tree
{
    // The pointer handed out stays valid for the life of the Tree: the vector holds unique_ptrs,
    // so when it grows it moves the owners and not the nodes that other nodes link to.
    GActionNode* make(const char* name)
    {
        // adopt takes over the reference that new gives, and the node takes one of its own. When
        // this local goes at the return, the node is left as the action's sole holder.
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Test", name));
        nodes.push_back(std::make_unique<GActionNode>(action));
        return nodes.back().get();
    }
    std::vector<std::unique_ptr<GActionNode>> nodes;
};

// Answers "-" for a null node and for one without an action, such as a default-made root, so a
// failed comparison prints a name instead of dereferencing null.
std::string name(const GActionNode* node)
{
    return node && node->getAction() ? node->getAction()->getName().text8() : "-";
}

// Lists the children by index, which is their stored order and says nothing about which one is
// selected.
std::vector<std::string> children(const GActionNode* node)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < node->countChildren(); ++i)
        out.push_back(name(node->getChild(i)));
    return out;
}

TEST(GActionNode, NodeRetainsItsActionAndLinksIt)
{
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Test", "a"));
    {
        GActionNode node(action);
        EXPECT_EQ(action->getNode(), &node);
        // One reference is the test's, the other the node's.
        EXPECT_EQ(action->getRefCount(), 2);
        EXPECT_EQ(node.getAction(), action.get());
    }
    // The action outlives the node here, so the node's end must clear the link back to it as well
    // as give up its reference.
    EXPECT_EQ(action->getNode(), nullptr);
    EXPECT_EQ(action->getRefCount(), 1);
}

TEST(GActionNode, FirstChildIsSelectedAndKeptWithoutArray)
{
    // The tree is declared before the root, so the root is destroyed first, while the nodes it
    // links to still exist. The other tests keep this order too.
    Tree tree;
    GActionNode root;
    GActionNode* a = tree.make("a");
    // The child is added without asking for selection, yet it becomes the selected one because
    // there is no other.
    ASSERT_TRUE(root.addChild(a, false, -1));
    EXPECT_EQ(root.getSelectedChild(), a);
    EXPECT_FALSE(root.hasManyChildren());
    EXPECT_EQ(root.countChildren(), 1);
    EXPECT_EQ(root.getChild(0), a);
    EXPECT_EQ(root.getChild(1), nullptr);
    EXPECT_EQ(a->getParent(), &root);
    EXPECT_EQ(root.indexOfChild(a), 0);
    EXPECT_EQ(root.getOtherChild(), nullptr);
}

TEST(GActionNode, SecondChildAtFrontWithoutSelectKeepsTheOldSelection)
{
    Tree tree;
    GActionNode root;
    GActionNode* a = tree.make("a");
    GActionNode* b = tree.make("b");
    root.addChild(a, false, -1);
    // Index 0 puts b in front of a, while -1 above gave no particular place. The order becomes b,
    // a, and the selection must follow the node a and not its old index.
    root.addChild(b, false, 0);
    EXPECT_TRUE(root.hasManyChildren());
    EXPECT_EQ(children(&root), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(root.getSelectedChild(), a);
    EXPECT_EQ(root.getOtherChild(), b);
    EXPECT_EQ(root.getChild(2), nullptr);
}

TEST(GActionNode, RemovingChildrenMovesTheSelectionAndDropsTheArray)
{
    Tree tree;
    GActionNode root;
    GActionNode* a = tree.make("a");
    GActionNode* b = tree.make("b");
    GActionNode* c = tree.make("c");
    root.appendChild(a);
    root.appendChild(b);
    root.appendChild(c);
    // appendChild selects what it appends, so the last of the three is the selected one.
    ASSERT_EQ(root.getSelectedChild(), c);
    ASSERT_TRUE(root.removeChild(c));
    // With the selected c gone the selection goes to the first child, a, and not to its neighbour
    // b.
    EXPECT_EQ(root.getSelectedChild(), a);
    EXPECT_EQ(children(&root), (std::vector<std::string>{"a", "b"}));
    // Now the selected first child goes. One child is left, so the node returns to the form
    // without an array and b is selected.
    ASSERT_TRUE(root.removeChild(a));
    EXPECT_FALSE(root.hasManyChildren());
    EXPECT_EQ(root.getSelectedChild(), b);
    EXPECT_EQ(root.countChildren(), 1);
    EXPECT_FALSE(root.removeChild(a));
    EXPECT_TRUE(root.removeChild(b));
    EXPECT_EQ(root.countChildren(), 0);
}

TEST(GActionNode, SelectingANodeThatIsNoChildFails)
{
    Tree tree;
    GActionNode root;
    GActionNode* a = tree.make("a");
    GActionNode* b = tree.make("b");
    GActionNode* stranger = tree.make("x");
    root.appendChild(a);
    // Refused once with a lone child and again below with two, since the two cases are stored
    // differently.
    EXPECT_FALSE(root.selectChild(stranger));
    EXPECT_EQ(root.getSelectedChild(), a);
    root.appendChild(b);
    EXPECT_FALSE(root.selectChild(stranger));
    EXPECT_TRUE(root.selectChild(a));
    EXPECT_EQ(root.getSelectedChild(), a);
    // Selecting the child that is already selected counts as success.
    EXPECT_TRUE(root.selectChild(a));
}

TEST(GActionNode, UnlinkPutsTheChildrenInItsPlaceKeepingTheSelectedPath)
{
    Tree tree;
    GActionNode root;
    GActionNode* a = tree.make("a");
    GActionNode* b = tree.make("b");
    GActionNode* c = tree.make("c");
    GActionNode* d = tree.make("d");
    root.appendChild(a);
    a->appendChild(b);
    b->appendChild(c);
    // The path is now root, a, b, d: d was appended last, so b selects it over c.
    b->appendChild(d);
    ASSERT_TRUE(b->unlink());
    EXPECT_EQ(children(a), (std::vector<std::string>{"c", "d"}));
    // b was on the path, so the child b had selected takes over as a's selection.
    EXPECT_EQ(a->getSelectedChild(), d);
    EXPECT_EQ(c->getParent(), a);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(b->countChildren(), 0);
    // The first call left b with neither parent nor children, so there is nothing to unlink it
    // from.
    EXPECT_FALSE(b->unlink());
}

TEST(GActionNode, UnlinkOfASideBranchKeepsItsChildrenOffThePath)
{
    Tree tree;
    GActionNode root;
    GActionNode* a = tree.make("a");
    GActionNode* side = tree.make("side");
    GActionNode* x = tree.make("x");
    root.appendChild(side);
    root.appendChild(a);
    side->appendChild(x);
    ASSERT_TRUE(side->unlink());
    // x takes index 0, the place side had, and is not appended after a.
    EXPECT_EQ(children(&root), (std::vector<std::string>{"x", "a"}));
    EXPECT_EQ(root.getSelectedChild(), a);
}

TEST(GActionNode, MoveBelowMakesTheNodeTheNextStep)
{
    Tree tree;
    GActionNode root;
    GActionNode* x = tree.make("x");
    GActionNode* y = tree.make("y");
    root.appendChild(x);
    x->appendChild(y);
    // x goes below its own child: y first takes x's place under root, then x hangs below y.
    // Linking without that step would close a loop.
    ASSERT_TRUE(x->moveBelow(y));
    EXPECT_EQ(root.getSelectedChild(), y);
    EXPECT_EQ(y->getSelectedChild(), x);
    EXPECT_EQ(x->countChildren(), 0);

    GActionNode* z = tree.make("z");
    x->appendChild(z);
    // y -> x -> z: moving z below y puts it between y and x.
    ASSERT_TRUE(z->moveBelow(y));
    EXPECT_EQ(y->getSelectedChild(), z);
    EXPECT_EQ(z->getSelectedChild(), x);
    EXPECT_EQ(x->getParent(), z);
}

TEST(GActionNode, MoveBelowIsRefusedWhereTheTreeCannotTakeIt)
{
    Tree tree;
    GActionNode root;
    GActionNode* a = tree.make("a");
    GActionNode* b = tree.make("b");
    GActionNode* c = tree.make("c");
    GActionNode* loose = tree.make("loose");
    root.appendChild(a);
    a->appendChild(b);
    a->appendChild(c);
    // None of these four can be moved: root and loose have no parent, null is no target, and b
    // already hangs directly below a.
    EXPECT_FALSE(root.moveBelow(a));
    EXPECT_FALSE(loose->moveBelow(a));
    EXPECT_FALSE(b->moveBelow(nullptr));
    EXPECT_FALSE(b->moveBelow(a));
    GActionNode* d = tree.make("d");
    root.appendChild(d);
    // d stands beside a under root, and a already branches into b and c. The refusal must leave
    // both ends as they were, which the two checks below confirm.
    EXPECT_FALSE(d->moveBelow(a));
    EXPECT_EQ(children(a), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(d->getParent(), &root);
}

} // namespace
} // namespace vorn
