// Tests of the list node: ordering of inserted events, the seek index, priorities, removal
// ownership, locking through the root and the deferred change queue.
#include "engine/mdatanode.h"

#include "audio/edit/meventfilter.h"
#include "engine/mroot.h"
#include "engine/tests/testevents.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using test::LeafEvent;
using test::makeLeaf;

std::vector<MEvent*> eventsOf(MListNode* node)
{
    std::vector<MEvent*> out;
    MAccessor* accessor = node->newAccessor(MAccessor::kRead);
    while (MEvent* e = accessor->next())
        out.push_back(e);
    accessor->release();
    return out;
}

TEST(MListNode, IndexHoldsEveryTwoHundredthEventOfLongLists)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    for (int32_t i = 0; i < 200; ++i)
        ASSERT_TRUE(node->addEvent(makeLeaf(i)));
    node->rebuildIndex();
    EXPECT_TRUE(node->getIndex().empty());
    node->addEvent(makeLeaf(500.0));
    node->rebuildIndex();
    ASSERT_EQ(node->getIndex().size(), 2u);
    EXPECT_EQ(node->getIndex()[0]->getStart(), 0.0);
    EXPECT_EQ(node->getIndex()[1]->getStart(), 500.0);
}

TEST(MListAccessor, SeekLandsOnTheFirstOfEqualStarts)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    std::vector<LeafEvent*> events;
    for (double s : {1.0, 2.0, 2.0, 2.0, 4.0, 6.0}) {
        events.push_back(makeLeaf(s));
        node->addEvent(events.back());
    }
    MAccessor* accessor = node->newAccessor(MAccessor::kRead);
    for (double position : {2.0, 3.0}) {
        accessor->last();
        accessor->seek(position);
        EXPECT_EQ(accessor->current(), events[1]) << position;
        accessor->first();
        accessor->seek(position);
        EXPECT_EQ(accessor->current(), events[1]) << position;
    }
    accessor->seek(0.5);
    EXPECT_EQ(accessor->current(), events[0]);
    accessor->seek(9.0);
    EXPECT_EQ(accessor->current(), events[5]);
    accessor->release();
}

TEST(MListNode, InsertingAnEventIntoItsOwnListIsRefused)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    LeafEvent* event = makeLeaf(1.0);
    ASSERT_TRUE(node->addEvent(event));
    node->addEvent(makeLeaf(2.0));
    EXPECT_FALSE(node->addEvent(event));
    EXPECT_EQ(node->countEvents(), 2);
    EXPECT_EQ(event->getRefCount(), 1);
}

TEST(MListNode, EqualStartsOrderByTheOrderKind)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    // By priority: equal priorities get the last one's plus one and lie behind it.
    LeafEvent* a = makeLeaf(1.0, 1.0, MEvent::kOrderByPriority);
    LeafEvent* b = makeLeaf(1.0, 1.0, MEvent::kOrderByPriority);
    node->addEvent(a);
    node->addEvent(b);
    EXPECT_EQ(b->getPriority(), a->getPriority() + 1);
    EXPECT_EQ(eventsOf(node.get()), (std::vector<MEvent*>{a, b}));

    // By vertical position: ascending, and an equal pitch goes before those present.
    IPtr<MListNode> notes = IPtr<MListNode>::adopt(new MListNode);
    struct { int32_t pitch; int32_t tag; } order[] = {{64, 1}, {60, 2}, {67, 3}, {64, 4}};
    for (auto [pitch, tag] : order) {
        LeafEvent* note = makeLeaf(2.0, 1.0, MEvent::kOrderByVertical);
        note->setVertical(pitch);
        note->tag = tag;
        notes->addEvent(note);
    }
    std::vector<int32_t> tags;
    for (MEvent* e : eventsOf(notes.get()))
        tags.push_back(static_cast<LeafEvent*>(e)->tag);
    EXPECT_EQ(tags, (std::vector<int32_t>{2, 4, 1, 3}));

    // By insertion: behind the last of equal start.
    IPtr<MListNode> plain = IPtr<MListNode>::adopt(new MListNode);
    LeafEvent* x = makeLeaf(3.0);
    LeafEvent* y = makeLeaf(3.0);
    plain->addEvent(makeLeaf(0.5));
    plain->addEvent(x);
    plain->addEvent(y);
    EXPECT_EQ(eventsOf(plain.get()).back(), y);
}

TEST(MListNode, TheOnlyEventOfAnotherNodeIsRefused)
{
    IPtr<MListNode> owner = IPtr<MListNode>::adopt(new MListNode);
    LeafEvent* event = makeLeaf(1.0);
    owner->addEvent(event);
    IPtr<MListNode> other = IPtr<MListNode>::adopt(new MListNode);
    other->addEvent(makeLeaf(0.5));
    EXPECT_FALSE(other->addEvent(event));
    EXPECT_EQ(event->getParentNode(), owner.get());
    EXPECT_EQ(other->countEvents(), 1);
    EXPECT_EQ(owner->countEvents(), 1);
}

TEST(MListNode, RemovingHandsTheReferenceToTheCaller)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    LeafEvent* event = makeLeaf(1.0);
    node->addEvent(event);
    EXPECT_EQ(event->getParentNode(), node.get());
    ASSERT_TRUE(node->removeEvent(event));
    EXPECT_EQ(event->getRefCount(), 1);
    EXPECT_EQ(event->getParentNode(), nullptr);
    EXPECT_FALSE(node->removeEvent(event));
    event->release();
}

TEST(MListNode, PrioritiesAreRenumberedWhenTooLarge)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    int32_t priorities[] = {5, -7, 2000000000};
    std::vector<LeafEvent*> events;
    for (int32_t i = 0; i < 3; ++i) {
        LeafEvent* e = makeLeaf(i);
        e->setPriority(priorities[i]);
        node->addEvent(e);
        events.push_back(e);
    }
    EXPECT_EQ(node->getMaxPriority(), 2);
    EXPECT_EQ(events[0]->getPriority(), 1);
    EXPECT_EQ(events[1]->getPriority(), 0);
    EXPECT_EQ(events[2]->getPriority(), 2);
    EXPECT_EQ(node->nextPriority(), 3);
    EXPECT_EQ(node->getMaxPriority(), 3);
}

TEST(MListNode, FilteredAccessorCountsAtAndIndexAgree)
{
    struct Odd : MEventFilter {
        bool accept(MEvent* e) const override { return static_cast<LeafEvent*>(e)->tag % 2 == 1; }
    } odd;
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    std::vector<LeafEvent*> all;
    for (int32_t i = 0; i < 9; ++i) {
        LeafEvent* e = makeLeaf(i);
        e->tag = i;
        node->addEvent(e);
        all.push_back(e);
    }
    MAccessor* accessor = node->newAccessor(MAccessor::kRead);
    accessor->setFilter(&odd);
    ASSERT_EQ(accessor->count(), 4);
    for (int32_t i = 0; i < accessor->count(); ++i) {
        MEvent* e = accessor->at(i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(static_cast<LeafEvent*>(e)->tag, 2 * i + 1);
        EXPECT_EQ(accessor->indexOf(e), i);
    }
    EXPECT_EQ(accessor->indexOf(all[2]), -1);
    EXPECT_EQ(accessor->at(4), nullptr);
    EXPECT_EQ(accessor->next(), all[1]);
    accessor->release();
}

TEST(MListNode, WriteAccessorQueuesTheNodeAtTheRoot)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    root->setUpdater(true);
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    node->setRoot(root.get());
    node->addEvent(makeLeaf(1.0));
    EXPECT_EQ(root->countChangedNodes(), 1);
    EXPECT_NE(node->getPending() & MDataNode::kModified, 0u);
    node->addEvent(makeLeaf(2.0));
    EXPECT_EQ(root->countChangedNodes(), 1);
    root->deliverChanges();
    EXPECT_EQ(root->countChangedNodes(), 0);
    EXPECT_EQ(node->getPending(), 0u);
    // Without an updater the node delivers at once.
    root->setUpdater(false);
    node->addEvent(makeLeaf(3.0));
    EXPECT_EQ(root->countChangedNodes(), 0);
    EXPECT_EQ(node->getPending(), 0u);
    node->setRoot(nullptr);
}

TEST(MListNode, RecordingEventsDoNotCountAsModifications)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    LeafEvent* event = makeLeaf(1.0);
    event->setRecording(true);
    MAccessor* accessor = node->newAccessor(MAccessor::kUnlocked);
    accessor->add(event);
    accessor->release();
    EXPECT_EQ(node->getPending() & MDataNode::kModified, 0u);
    EXPECT_NE(node->getPending() & MDataNode::kEventsAddedOrRemoved, 0u);
}

TEST(MListNode, CopyClonesEveryEventInOrder)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    node->setName("Drums");
    for (double s : {3.0, 1.0, 2.0})
        node->addEvent(makeLeaf(s));
    IPtr<MListNode> copy = IPtr<MListNode>::adopt(static_cast<MListNode*>(node->clone()));
    std::vector<MEvent*> events = eventsOf(copy.get());
    ASSERT_EQ(events.size(), 3u);
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i]->getStart(), double(i + 1));
        EXPECT_EQ(events[i]->getParentNode(), copy.get());
        EXPECT_NE(events[i], eventsOf(node.get())[i]);
    }
    EXPECT_EQ(copy->getName().compare(ConstString("Drums")), 0);
}

} // namespace
} // namespace vorn
