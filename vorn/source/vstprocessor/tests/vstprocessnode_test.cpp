// Tests of VstProcessNode: the tree, the configuration passed down it and detaching on release.
#include "vstprocessor/vstprocessnode.h"

#include "base/classfactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Records which passed-down calls reached it.
class RecordingNode : public VstProcessNode
{
public:
    // Each override records its call before handing it to the base, whose version passes it on to
    // the children, so a RecordingNode in mid-tree would not cut the pass short.
    void start() override
    {
        calls.push_back("start");
        VstProcessNode::start();
    }
    void stop() override
    {
        calls.push_back("stop");
        VstProcessNode::stop();
    }
    void fadeIn() override
    {
        calls.push_back("fadeIn");
        VstProcessNode::fadeIn();
    }
    void fadeOut() override
    {
        calls.push_back("fadeOut");
        VstProcessNode::fadeOut();
    }
    void setCurrentSlot(int32_t slot) override
    {
        // Only the fact of the call is kept, not the slot number; a test that needs the number
        // reads getCurrentSlot.
        calls.push_back("slot");
        VstProcessNode::setCurrentSlot(slot);
    }

    std::vector<std::string> calls;
};

// Adds a late child to its parent the first time it is started.
class AddingNode : public RecordingNode
{
public:
    void start() override
    {
        RecordingNode::start();
        if (late) {
            VstProcessNode* added = late;
            // Cleared before the add, so a further start, even one arriving from within addChild,
            // adds nothing.
            late = nullptr;
            // Runs while the parent is still passing start to its children, so the parent's child
            // list grows in mid-walk. The node must already have a parent here, as the pointer is
            // not checked.
            getParent()->addChild(added);
        }
    }

    // A plain pointer that holds no reference: the test must keep the node alive until it has been
    // added and used.
    VstProcessNode* late = nullptr;
};

template <class T>
IPtr<T> make()
{
    // adopt takes over the reference that new hands out, so the returned IPtr is the sole owner
    // and its end destroys the node. The release tests below depend on that.
    return IPtr<T>::adopt(new T());
}

TEST(VstProcessNode, AddChildHandsOverRootBlockSizeAndRate)
{
    auto top = make<VstProcessNode>();
    auto middle = make<VstProcessNode>();
    auto leaf = make<VstProcessNode>();
    top->addChild(middle);
    middle->setBlockSize(256, 64);
    middle->setSampleRate(44100.0);
    // The leaf joins only after the values are set, so it can have them from addChild alone and
    // not from the setters' own pass.
    middle->addChild(leaf);

    EXPECT_EQ(leaf->getParent(), middle.get());
    EXPECT_EQ(leaf->findRoot(), top.get());
    EXPECT_EQ(leaf->getBlockFrames(), 256);
    EXPECT_EQ(leaf->getRampFrames(), 64);
    EXPECT_DOUBLE_EQ(leaf->getSampleRate(), 44100.0);
    EXPECT_DOUBLE_EQ(leaf->getRampInverse(), 1.0 / 64);
}

TEST(VstProcessNode, AddingNoneOrAPresentChildChangesNothing)
{
    auto top = make<VstProcessNode>();
    auto child = make<VstProcessNode>();
    top->addChild(child);
    top->addChild(child);
    top->addChild(nullptr);
    EXPECT_EQ(top->countChildren(), 1);
}

TEST(VstProcessNode, InversesAreZeroForValuesThatAreNotPositive)
{
    struct Case
    {
        int32_t ramp;
        double rate;
        double rampInverse;
        double rateInverse;
    };
    // Zero and negative values must both give an inverse of 0 instead of a division by zero or a
    // negative step; the last row shows the normal case, where a ramp of 128 gives 0.0078125.
    const Case cases[] = {
        {0, 0.0, 0.0, 0.0},
        {-4, -48000.0, 0.0, 0.0},
        {128, 48000.0, 1.0 / 128, 1.0 / 48000.0},
    };
    for (const Case& c : cases) {
        auto top = make<VstProcessNode>();
        auto child = make<VstProcessNode>();
        // Added before the setters run, so here the values reach the child through the setters'
        // pass down the tree.
        top->addChild(child);
        top->setBlockSize(512, c.ramp);
        top->setSampleRate(c.rate);
        EXPECT_DOUBLE_EQ(child->getRampInverse(), c.rampInverse) << c.ramp;
        EXPECT_DOUBLE_EQ(child->getSampleRateInverse(), c.rateInverse) << c.rate;
        EXPECT_EQ(child->getBlockFrames(), 512);
    }
}

TEST(VstProcessNode, DisabledNodePassesOnlyTheSlot)
{
    auto top = make<VstProcessNode>();
    auto child = make<RecordingNode>();
    top->addChild(child);
    top->setEnabled(false);
    top->start();
    top->stop();
    top->fadeIn();
    top->fadeOut();
    top->setCurrentSlot(3);
    EXPECT_EQ(child->calls, std::vector<std::string>{"slot"});
    EXPECT_EQ(child->getCurrentSlot(), 3);

    // Calls dropped while disabled are not made up for later: the list goes on from "slot" with
    // just the two new calls.
    top->setEnabled(true);
    top->start();
    top->fadeOut();
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(child->calls, (std::vector<std::string>{"slot", "start", "fadeOut"}));
}

TEST(VstProcessNode, SlotCountResetsTheCurrentSlotDownTheTree)
{
    auto top = make<VstProcessNode>();
    auto child = make<VstProcessNode>();
    top->addChild(child);
    // Slot 5 would still be valid among 8 slots, so the 0 expected below proves a reset and not a
    // clamp to the new range.
    top->setCurrentSlot(5);
    top->setSlotCount(8);
    EXPECT_EQ(child->getSlotCount(), 8);
    EXPECT_EQ(child->getCurrentSlot(), 0);
    EXPECT_EQ(top->getCurrentSlot(), 0);
}

TEST(VstProcessNode, ChildAddedDuringAPassIsReachedByIt)
{
    auto top = make<VstProcessNode>();
    auto adder = make<AddingNode>();
    auto late = make<RecordingNode>();
    adder->late = late;
    top->addChild(adder);
    top->start();
    // Exactly one entry: the late child is neither missed by the running pass nor started twice.
    EXPECT_EQ(late->calls, std::vector<std::string>{"start"});
}

TEST(VstProcessNode, RemovedChildBecomesItsOwnRoot)
{
    auto top = make<VstProcessNode>();
    auto middle = make<VstProcessNode>();
    auto leaf = make<VstProcessNode>();
    top->addChild(middle);
    middle->addChild(leaf);
    top->removeChild(middle);
    EXPECT_EQ(middle->getParent(), nullptr);
    // Removal cuts only the link above middle; the leaf stays below it, so its walk upwards now
    // ends there.
    EXPECT_EQ(leaf->findRoot(), middle.get());
    EXPECT_EQ(top->countChildren(), 0);

    auto other = make<VstProcessNode>();
    top->removeChild(other);
    EXPECT_EQ(top->countChildren(), 0);
}

TEST(VstProcessNode, ReleasedChildLeavesItsParent)
{
    auto top = make<VstProcessNode>();
    {
        // The inner scope holds the only reference the test has, and the child must go with it
        // although top still lists it: being in a tree does not keep a node alive.
        auto child = make<VstProcessNode>();
        top->addChild(child);
        ASSERT_EQ(top->countChildren(), 1);
    }
    EXPECT_EQ(top->countChildren(), 0);
}

TEST(VstProcessNode, ReleasedParentLeavesNoChildPointingAtIt)
{
    auto child = make<VstProcessNode>();
    {
        auto top = make<VstProcessNode>();
        top->addChild(child);
    }
    // The child outlives its parent here, so a link left behind would point at freed memory.
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->findRoot(), child.get());
}

TEST(VstProcessNode, RemoveAllChildrenDetachesEach)
{
    auto top = make<VstProcessNode>();
    auto a = make<VstProcessNode>();
    auto b = make<VstProcessNode>();
    top->addChild(a);
    top->addChild(b);
    top->removeAllChildren();
    EXPECT_EQ(top->countChildren(), 0);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(b->getParent(), nullptr);
}

TEST(VstProcessNode, CloneCopiesTheFieldsAndTheTreeLinks)
{
    auto top = make<VstProcessNode>();
    auto node = make<VstProcessNode>();
    auto child = make<VstProcessNode>();
    top->addChild(node);
    node->addChild(child);
    node->setName("mixer");
    node->setBlockSize(64, 32);
    node->setSampleRate(96000.0);
    node->setSlotCount(4);
    node->setEnabled(false);
    // clone returns a reference that the caller owns, hence adopt, and a base pointer, hence the
    // cast.
    auto copy = IPtr<VstProcessNode>::adopt(static_cast<VstProcessNode*>(node->clone()));
    EXPECT_STREQ(copy->getName().text8(), "mixer");
    EXPECT_EQ(copy->getBlockFrames(), 64);
    EXPECT_DOUBLE_EQ(copy->getSampleRate(), 96000.0);
    EXPECT_EQ(copy->getSlotCount(), 4);
    EXPECT_FALSE(copy->isEnabled());
    // The copy points at the same parent and child, but neither points back: top still counts one
    // child, and the child's parent is still node.
    EXPECT_EQ(copy->getParent(), top.get());
    EXPECT_EQ(copy->getChild(0), child.get());
    // Destroying the copy must leave links that belong to the original alone, so a node may detach
    // a child only if that child names it as parent.
    copy.reset();
    EXPECT_EQ(child->getParent(), node.get());
    EXPECT_EQ(top->countChildren(), 1);
}

TEST(VstProcessNode, ClassRecordNamesTheBase)
{
    auto node = make<VstProcessNode>();
    const MetaClass* record = node->getMetaClass();
    // ASSERT rather than EXPECT, because the lines after it dereference the pointer.
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->className, "VstProcessNode");
    ASSERT_NE(record->base, nullptr);
    EXPECT_STREQ(record->base->className, "CmObject");
    EXPECT_EQ(record->version, 0);
    EXPECT_TRUE(node->isTypeOf("CmObject"));
}

} // namespace
} // namespace vorn
