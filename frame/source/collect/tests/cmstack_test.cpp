// Tests of the object stack and queue: their disciplines, ownership of what they hand out, class
// identity and copies.
#include "collect/cmstack.h"

#include "collect/tests/probeset.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vorn {
namespace {

using containertest::ContainerProbe;
using containertest::keysOf;
using containertest::makeProbes;
using containertest::releaseAll;

TEST(CmStack, PopAnswersTheLastPushedFirst)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3});
    CmStack stack;
    EXPECT_EQ(stack.top(), nullptr);
    EXPECT_EQ(stack.pop(), nullptr);
    // A null push is refused, so a null answer from top or pop can stand for an empty stack.
    EXPECT_FALSE(stack.push(nullptr));
    stack.push(probes[0]);
    stack.push(probes[1]);
    EXPECT_EQ(stack.top(), probes[1]);
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.pop(), probes[1]);
    EXPECT_EQ(stack.pop(), probes[0]);
    EXPECT_EQ(stack.pop(), nullptr);

    for (ContainerProbe* probe : probes)
        stack.push(probe);
    // Takes from the opposite end to pop: the oldest object, with key 1, leaves. The remaining
    // keys are listed from the top down, 3 and then 2.
    EXPECT_EQ(stack.removeBottom(), probes[0]);
    EXPECT_EQ(keysOf(stack), (std::vector<int32_t>{3, 2}));
    // The stack is emptied before the probes are released, so it does not hold pointers to objects
    // that are gone.
    stack.removeAll();
    releaseAll(probes);
}

TEST(CmQueue, DequeueAnswersTheFirstEnqueuedFirst)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2});
    CmQueue queue;
    EXPECT_EQ(queue.front(), nullptr);
    EXPECT_EQ(queue.dequeue(), nullptr);
    queue.enqueue(probes[0]);
    queue.enqueue(probes[1]);
    // Looking at the front does not remove it, as the unchanged count below shows.
    EXPECT_EQ(queue.front(), probes[0]);
    EXPECT_EQ(queue.count(), 2);
    EXPECT_EQ(queue.dequeue(), probes[0]);
    EXPECT_EQ(queue.dequeue(), probes[1]);
    EXPECT_EQ(queue.dequeue(), nullptr);
    EXPECT_TRUE(queue.isEmpty());
    releaseAll(probes);
}

TEST(CmStack, WhatIsHandedOutIsNotReleasedWhateverTheMode)
{
    for (uint16_t mode : {uint16_t(1), uint16_t(2)}) {
        SCOPED_TRACE(mode);
        // The counter of destroyed probes runs on through the whole process, so the test works
        // with differences.
        const int destroyedBefore = ContainerProbe::destroyed();
        ContainerProbe* a = new ContainerProbe(1);
        ContainerProbe* b = new ContainerProbe(2);
        ContainerProbe* c = new ContainerProbe(3);
        auto stack = std::make_unique<CmStack>();
        auto queue = std::make_unique<CmQueue>();
        stack->setOwnership(mode);
        queue->setOwnership(mode);
        stack->push(a);
        stack->push(b);
        queue->enqueue(c);
        // Mode 1 takes over the caller's reference, so one exists in total. Mode 2 adds one of its
        // own beside the caller's, which makes two.
        const int32_t held = mode == 2 ? 2 : 1;
        EXPECT_EQ(stack->pop(), b);
        EXPECT_EQ(stack->removeBottom(), a);
        EXPECT_EQ(queue->dequeue(), c);
        // The containers go before the counts are checked. Had they kept hold of a popped object,
        // their destruction would release it here.
        stack.reset();
        queue.reset();
        EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 0);
        for (ContainerProbe* probe : {a, b, c}) {
            EXPECT_EQ(probe->getRefCount(), held);
            // The reference of the container passed to the caller with the object, so in mode 2
            // the test has two to give back.
            for (int32_t n = 0; n < held; ++n)
                probe->release();
        }
        EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 3);
    }
}

TEST(CmStack, ClassIdentityIsItsOwnAboveTheLinkedList)
{
    CmStack stack;
    CmQueue queue;
    // The calls go through pointers to the base class, so the answers must come from the overrides
    // of the actual object.
    const CmLinkedList* kinds[] = {&stack, &queue};
    const char* names[] = {"CmStack", "CmQueue"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(kinds[i]->className(), names[i]);
        EXPECT_TRUE(kinds[i]->isTypeOf(names[i], false));
        // The second argument chooses whether base classes count: with true the linked list
        // matches, with false just the class itself does.
        EXPECT_TRUE(kinds[i]->isTypeOf("CmLinkedList", true));
        EXPECT_FALSE(kinds[i]->isTypeOf("CmLinkedList", false));
        EXPECT_TRUE(kinds[i]->isTypeOf("FObject"));
        EXPECT_EQ(kinds[i]->getMetaClass()->base, &CmLinkedList::metaClass);
    }
    EXPECT_FALSE(stack.isTypeOf("CmQueue"));
}

TEST(CmStack, CopiesKeepTheClassTheModeAndTheOrder)
{
    CmStack stack;
    stack.setOwnership(1);
    // In mode 1 the stack takes these references over, so this test does not release the probes
    // itself.
    for (ContainerProbe* probe : makeProbes({1, 2, 3}))
        stack.push(probe);
    CmObject* copy = stack.clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_STREQ(copy->className(), "CmStack");
    CmStack* clone = static_cast<CmStack*>(copy);
    EXPECT_EQ(clone->getOwnership(), 1);
    EXPECT_EQ(keysOf(*clone), (std::vector<int32_t>{3, 2, 1}));
    // A copy in mode 1 holds objects of its own. If both stacks held the same ones, each would
    // release them.
    EXPECT_NE(clone->top(), stack.top());
    clone->release();

    CmQueue queue;
    std::vector<ContainerProbe*> probes = makeProbes({4, 5});
    queue.setOwnership(2);
    for (ContainerProbe* probe : probes)
        queue.enqueue(probe);
    CmQueue assigned;
    assigned = queue;
    EXPECT_EQ(assigned.getOwnership(), 2);
    EXPECT_EQ(assigned.front(), probes[0]);
    // Mode 2 shares the objects instead: one reference belongs to the test, one to queue and one
    // to assigned.
    EXPECT_EQ(probes[0]->getRefCount(), 3);
    CmObject* queueCopy = queue.clone();
    ASSERT_STREQ(queueCopy->className(), "CmQueue");
    queueCopy->release();
    // Both queues give their references back first, and the last one, held by the test, goes with
    // releaseAll.
    assigned.removeAll();
    queue.removeAll();
    releaseAll(probes);
}

} // namespace
} // namespace vorn
