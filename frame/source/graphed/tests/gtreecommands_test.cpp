// Tests of the tree commands performed, undone and redone through an action, with the
// reference each entry ends with.
#include "graphed/gtreecommands.h"

#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

struct TreeCommandTest : ::testing::Test
{
    void SetUp() override
    {
        a = tree->addFolder(tree->getRoot(), ConstString("A"));
        b = tree->addFolder(tree->getRoot(), ConstString("B"));
        a1 = tree->addFolder(a, ConstString("A1"));
    }
    // An action with one step, performed; done tells whether the action ended done.
    // The action takes over the caller's reference, or adds its own with retain.
    IPtr<GAction> perform(GTreeCommand* command, bool* done = nullptr, bool retain = false)
    {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "Tree"));
        action->addTarget(command, retain);
        bool result = action->perform();
        if (done)
            *done = result;
        else
            EXPECT_TRUE(result);
        return action;
    }

    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("R"), nullptr, 0));
    GTreeEntry* a = nullptr;
    GTreeEntry* b = nullptr;
    GTreeEntry* a1 = nullptr;
};

TEST_F(TreeCommandTest, InsertUndoRedo)
{
    IPtr<GAction> action = perform(new GTreeInsertCommand(tree.get(), b, nullptr, ConstString("B1"), false));
    ASSERT_EQ(b->countSubEntries(), 1);
    GTreeEntry* inserted = b->getFirstSubEntry();
    EXPECT_TRUE(b->hasFlag(GTreeEntry::kOpen));
    EXPECT_TRUE(action->undo());
    EXPECT_EQ(b->countSubEntries(), 0);
    EXPECT_EQ(inserted->getRefCount(), 1);
    EXPECT_TRUE(action->redo());
    EXPECT_EQ(b->getFirstSubEntry(), inserted);
    action = nullptr;
    EXPECT_EQ(inserted->getRefCount(), 1) << "the tree's alone once the command is gone";
}

TEST_F(TreeCommandTest, InsertingAnExistingEntryMovesThatEntry)
{
    IPtr<GTreeEntry> loose = IPtr<GTreeEntry>::adopt(new GTreeEntry);
    loose->setName(ConstString("loose"));
    IPtr<GAction> action = perform(new GTreeInsertCommand(tree.get(), b, loose.get(), ConstString(), false));
    EXPECT_EQ(b->getFirstSubEntry(), loose.get());
    EXPECT_EQ(loose->getParentEntry(), b);
    action->undo();
    EXPECT_FALSE(b->hasSubEntries());
    action->redo();
    EXPECT_EQ(b->getFirstSubEntry(), loose.get());
    action = nullptr;
    EXPECT_EQ(loose->getRefCount(), 2);
}

TEST_F(TreeCommandTest, RemoveUndoRedoKeepsTheReferencesRight)
{
    a1->addRef();
    IPtr<GAction> action = perform(new GTreeRemoveCommand(tree.get(), a1, false));
    EXPECT_FALSE(a->hasSubEntries());
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(action->undo());
        EXPECT_EQ(a->getFirstSubEntry(), a1);
        ASSERT_TRUE(action->redo());
        EXPECT_FALSE(a->hasSubEntries());
    }
    action->undo();
    action = nullptr;
    // Back in the tree: the tree's reference and ours.
    EXPECT_EQ(a1->getRefCount(), 2);
    a1->release();
}

TEST_F(TreeCommandTest, MovingTheLastChildOutLeavesTheParentClosed)
{
    tree->setOpen(a, true);
    tree->markEntry(a, true);
    IPtr<GAction> action = perform(new GTreeMoveCommand(tree.get(), a1, b, false));
    EXPECT_EQ(a1->getParentEntry(), b);
    EXPECT_FALSE(a->hasFlag(GTreeEntry::kOpen));
    EXPECT_FALSE(a->hasFlag(GTreeEntry::kOpenedAsFolder));
    action->undo();
    EXPECT_EQ(a1->getParentEntry(), a);
    action->redo();
    EXPECT_EQ(a1->getParentEntry(), b);
}

TEST_F(TreeCommandTest, EditsOfCollectedChildrenLeaveTheHistoryUnlessKept)
{
    b->setFlag(GTreeEntry::kCollected, true);
    IPtr<GTreeInsertCommand> dropped =
        IPtr<GTreeInsertCommand>::adopt(new GTreeInsertCommand(tree.get(), b, nullptr, ConstString("X"), false));
    bool done = true;
    IPtr<GAction> first = perform(dropped.get(), &done, true);
    EXPECT_EQ(dropped->getState(), kActionEmpty);
    EXPECT_EQ(first->countTargets(), 0);
    EXPECT_EQ(b->countSubEntries(), 1);
    IPtr<GTreeInsertCommand> kept =
        IPtr<GTreeInsertCommand>::adopt(new GTreeInsertCommand(tree.get(), b, nullptr, ConstString("Y"), true));
    IPtr<GAction> second = perform(kept.get(), nullptr, true);
    EXPECT_EQ(kept->getState(), kActionDone);
}

// The entries a command waits on in the history can leave the tree by an edit that is not
// undoable: a direct removal under a collected parent frees them at once. Undo and redo then
// find their entries gone and leave the tree as it is.
TEST_F(TreeCommandTest, UndoAfterADirectRemovalOfTheCommandsEntriesLeavesTheTreeAsItIs)
{
    enum class Step { kRemoveChild, kMoveChildAway };
    for (Step step : {Step::kRemoveChild, Step::kMoveChildAway}) {
        SCOPED_TRACE(step == Step::kRemoveChild ? "remove" : "move");
        IPtr<GTree> collected = IPtr<GTree>::adopt(new GTree(ConstString("R"), nullptr, 0));
        GTreeEntry* root = collected->getRoot();
        root->setFlag(GTreeEntry::kCollected, true);
        GTreeEntry* p = collected->addFolder(root, ConstString("P"));
        GTreeEntry* q = collected->addFolder(root, ConstString("Q"));
        GTreeEntry* e = collected->addFolder(p, ConstString("E"));
        IPtr<GTreeEntry> watch(e);
        GTreeCommand* command = step == Step::kRemoveChild
                                    ? static_cast<GTreeCommand*>(new GTreeRemoveCommand(collected.get(), e, false))
                                    : new GTreeMoveCommand(collected.get(), e, q, false);
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "Tree"));
        action->addTarget(command, false);
        ASSERT_TRUE(action->perform());
        ASSERT_EQ(action->countTargets(), 1) << "P is no collected parent: the step stays undoable";
        // The parent the step came from (remove) or went to (move) goes directly.
        GTreeEntry* gone = step == Step::kRemoveChild ? p : q;
        ASSERT_TRUE(collected->removeEntry(gone));
        const int32_t before = collected->count(GTreeIterator::kRecursive);

        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_TRUE(action->undo());
            EXPECT_EQ(collected->count(GTreeIterator::kRecursive), before);
            EXPECT_EQ(watch->getTree(), nullptr) << "the entry stays out of the tree";
            EXPECT_TRUE(action->redo());
            EXPECT_EQ(collected->count(GTreeIterator::kRecursive), before);
        }
        action = nullptr;
        EXPECT_EQ(watch->getRefCount(), 1) << "only ours once the command is gone";
    }
}

TEST_F(TreeCommandTest, AnEntryTakenOutNamesNoParent)
{
    IPtr<GTreeEntry> held(a1);
    ASSERT_TRUE(tree->removeEntry(a1));
    EXPECT_EQ(held->getParent(), nullptr);
    // Below a parent that goes while the child lives on: the child keeps no link to it.
    GTreeEntry* b1 = tree->addFolder(b, ConstString("B1"));
    IPtr<GTreeEntry> heldChild(b1);
    ASSERT_TRUE(tree->removeEntry(b));
    EXPECT_EQ(heldChild->getParent(), nullptr);
    EXPECT_EQ(heldChild->getTree(), nullptr);
}

TEST_F(TreeCommandTest, TheTouchedObjectsAreOffered)
{
    struct Is : CmObjectFilter {
        explicit Is(CmObject* o) : object(o) {}
        bool test(CmObject* item) override { return item == object; }
        CmObject* object;
    };
    IPtr<GTreeMoveCommand> move = IPtr<GTreeMoveCommand>::adopt(new GTreeMoveCommand(tree.get(), a1, b, false));
    Is target(b);
    Is stranger(tree.get());
    EXPECT_TRUE(move->matches(&target, 0, nullptr));
    EXPECT_FALSE(move->matches(&stranger, 0, nullptr));
}

} // namespace
} // namespace vorn
