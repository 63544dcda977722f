// Tests of the list node: ordering of inserted events, the seek index, priorities, removal
// ownership, locking through the root, the deferred change queue and the delivery of a change
// at once when its update moves, queues or suspends the node.
#include "engine/mdatanode.h"

#include "audio/edit/meventfilter.h"
#include "engine/mpartevent.h"
#include "engine/mroot.h"
#include "base/tests/testchangehub.h"
#include "collect/fmessage.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testevents.h"
#include "midi/mmidievents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using test::LeafEvent;
using test::ScopedChangeHub;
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
    ScopedChangeHub hub;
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

TEST(MListNode, ARootDestroyedWithTheLastReferenceToAQueuedNodeFinishes)
{
    // The node's destructor leaves the root's queue; that must not wait for the lock the
    // root's own teardown holds. The teardown runs on a thread of its own so that a deadlock
    // fails the test instead of hanging it.
    ScopedChangeHub hub;
    auto* root = new MRoot;
    root->setUpdater(true);
    auto* node = new MListNode;
    node->setRoot(root);
    node->addEvent(makeLeaf(1.0));
    ASSERT_EQ(root->countChangedNodes(), 1);
    node->release();
    struct State
    {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
    };
    // Left behind with the thread when the teardown hangs.
    auto* state = new State;
    std::thread teardown([root, state] {
        root->release();
        std::lock_guard<std::mutex> guard(state->lock);
        state->finished = true;
        state->done.notify_all();
    });
    bool inTime = false;
    {
        std::unique_lock<std::mutex> wait(state->lock);
        inTime = state->done.wait_for(wait, std::chrono::seconds(10), [state] { return state->finished; });
    }
    if (!inTime) {
        teardown.detach();
        FAIL() << "the root's teardown did not finish";
    }
    teardown.join();
    delete state;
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

// A leaf event that counts how often its start is read.
class CountingLeaf : public LeafEvent
{
public:
    CountingLeaf(double start, int32_t* reads) : LeafEvent(start), reads_(reads) {}
    double getStart() const override
    {
        ++*reads_;
        return LeafEvent::getStart();
    }

private:
    int32_t* reads_;
};

TEST(MListNode, ReinsertingAMovedEventReadsOnlyTheStartsNearItsOldPlace)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    int32_t reads = 0;
    std::vector<MEvent*> events;
    for (int32_t i = 0; i < 2000; ++i) {
        events.push_back(new CountingLeaf(i, &reads));
        ASSERT_TRUE(node->addEvent(events.back()));
    }
    struct { int32_t from; double to; int32_t place; } moves[] = {
        {1000, 1003.5, 1003}, {10, 8.5, 9}, {1500, 1500.0, 1500}};
    for (auto [from, to, place] : moves) {
        MEvent* event = events[size_t(from)];
        MAccessor* accessor = node->newAccessor(MAccessor::kWrite);
        ASSERT_TRUE(accessor->remove(event));
        event->setStart(to);
        reads = 0;
        ASSERT_TRUE(accessor->add(event));
        EXPECT_LT(reads, 20) << from;
        EXPECT_EQ(accessor->indexOf(event), place) << from;
        accessor->release();
        events.erase(events.begin() + from);
        events.insert(events.begin() + place, event);
        EXPECT_EQ(eventsOf(node.get()), events) << from;
    }
}

// The insertion rule on a plain vector, walked back from the end: insertion-ordered events go
// behind the last of equal start, vertical ones behind those of lower vertical value, priority
// ones behind those of lower or equal priority, taking the last one's priority plus one on a tie.
void modelInsert(std::vector<MEvent*>& list, MEvent* event)
{
    const double start = event->getStart();
    size_t place = 0;
    for (size_t i = list.size(); i-- > 0;) {
        MEvent* e = list[i];
        if (e->getStart() > start)
            continue;
        if (e->getStart() == start && event->getOrderKind() == MEvent::kOrderByVertical &&
            e->getVertical() >= event->getVertical())
            continue;
        if (e->getStart() == start && event->getOrderKind() == MEvent::kOrderByPriority) {
            if (e->getPriority() > event->getPriority())
                continue;
            if (e->getPriority() == event->getPriority()) {
                while (i + 1 < list.size() && list[i + 1]->getStart() == start)
                    ++i;
                event->setPriority(list[i]->getPriority() + 1);
            }
        }
        place = i + 1;
        break;
    }
    list.insert(list.begin() + std::ptrdiff_t(place), event);
}

TEST(MListNode, RandomMovesKeepTheInsertionRuleOfEveryOrderKind)
{
    std::mt19937 random(28);
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    std::vector<MEvent*> model;
    const int32_t kinds[] = {MEvent::kOrderByInsertion, MEvent::kOrderByVertical, MEvent::kOrderByPriority};
    auto place = [&](MEvent* event) {
        const int32_t priority = event->getPriority();
        ASSERT_TRUE(node->addEvent(event));
        const int32_t given = event->getPriority();
        event->setPriority(priority);
        modelInsert(model, event);
        EXPECT_EQ(event->getPriority(), given);
    };
    for (int32_t i = 0; i < 300; ++i) {
        LeafEvent* event = makeLeaf(double(random() % 40), 1.0, kinds[random() % 3]);
        event->setVertical(int32_t(random() % 4));
        event->setPriority(int32_t(random() % 3));
        event->tag = i;
        place(event);
    }
    for (int32_t step = 0; step < 2000 && !HasFailure(); ++step) {
        const size_t from = random() % model.size();
        MEvent* event = model[from];
        ASSERT_TRUE(node->removeEvent(event));
        model.erase(model.begin() + std::ptrdiff_t(from));
        // Mostly small moves near the old place, at times a jump anywhere.
        const double start = random() % 8 == 0 ? double(random() % 40)
                                                : std::max(0.0, event->getStart() + double(int32_t(random() % 7) - 3));
        event->setStart(start);
        event->setVertical(int32_t(random() % 4));
        event->setPriority(int32_t(random() % 3));
        place(event);
        ASSERT_EQ(eventsOf(node.get()), model) << "step " << step;
    }
}

TEST(MListAccessor, SeekingBlocksInOrderReadsOnlyTheStartsNearEachBlock)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    int32_t reads = 0;
    std::vector<MEvent*> events;
    for (int32_t i = 0; i < 4000; ++i) {
        events.push_back(new CountingLeaf(i * 0.5, &reads));
        ASSERT_TRUE(node->addEvent(events.back()));
    }
    node->rebuildIndex();
    // Each block is two events long; a fresh accessor seeks every block, as the player does.
    for (int32_t block = 1; block < 1000; ++block) {
        MAccessor* accessor = node->newAccessor(MAccessor::kRead);
        reads = 0;
        accessor->seek(block + 0.25);
        EXPECT_LT(reads, 40) << block;
        EXPECT_EQ(accessor->current(), events[size_t(2 * block)]) << block;
        accessor->release();
    }
}

TEST(MListAccessor, SeekFromAHiddenCursorLandsOnAnAcceptedEventNotAfterThePosition)
{
    struct Even : MEventFilter {
        bool accept(MEvent* e) const override { return static_cast<LeafEvent*>(e)->tag % 2 == 0; }
    } even;
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    std::vector<LeafEvent*> events;
    for (int32_t i = 0; i < 4; ++i) {
        events.push_back(makeLeaf(i + 1));
        events.back()->tag = i;
        node->addEvent(events.back());
    }
    MAccessor* accessor = node->newAccessor(MAccessor::kRead);
    accessor->setFilter(&even);
    // Cursors on hidden events at, before and after the position.
    for (LeafEvent* hidden : {events[1], events[3]}) {
        accessor->setTo(hidden);
        accessor->seek(2.0);
        EXPECT_EQ(accessor->current(), events[0]) << hidden->getStart();
        accessor->setTo(hidden);
        accessor->seek(3.5);
        EXPECT_EQ(accessor->current(), events[2]) << hidden->getStart();
    }
    accessor->release();
}

// The place the base rule gives: the first, in list order, of the accepted events of the latest
// start not after the position, or the first accepted event when all start later.
MEvent* modelSeek(const std::vector<MEvent*>& list, const MEventFilter* filter, double position)
{
    MEvent* found = nullptr;
    for (MEvent* e : list) {
        if (filter && !filter->accept(e))
            continue;
        if (e->getStart() > position)
            return found ? found : e;
        if (!found || found->getStart() != e->getStart())
            found = e;
    }
    return found;
}

TEST(MListAccessor, SeeksThroughRandomEditsLandWhereTheWalkFromTheStartLands)
{
    struct Even : MEventFilter {
        bool accept(MEvent* e) const override { return static_cast<LeafEvent*>(e)->tag % 2 == 0; }
    } even;
    std::mt19937 random(18);
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    std::vector<LeafEvent*> listed;
    int32_t tags = 0;
    auto add = [&](double start) {
        LeafEvent* event = makeLeaf(start);
        event->tag = tags++;
        ASSERT_TRUE(node->addEvent(event));
        listed.push_back(event);
    };
    // Starts in steps of a quarter, many of them equal, over more than one index step.
    for (int32_t i = 0; i < 900; ++i)
        add(double(random() % 800) * 0.25);
    double position = 0.0;
    for (int32_t step = 0; step < 3000 && !HasFailure(); ++step) {
        switch (random() % 4) {
        case 0:
            add(double(random() % 800) * 0.25);
            break;
        case 1: {
            const size_t which = random() % listed.size();
            LeafEvent* event = listed[which];
            ASSERT_TRUE(node->removeEvent(event));
            event->release();
            listed.erase(listed.begin() + std::ptrdiff_t(which));
            break;
        }
        case 2: {
            LeafEvent* event = listed[random() % listed.size()];
            ASSERT_TRUE(node->removeEvent(event));
            event->setStart(std::max(0.0, event->getStart() + double(int32_t(random() % 9) - 4) * 0.25));
            ASSERT_TRUE(node->addEvent(event));
            break;
        }
        default:
            break;
        }
        // Mostly the next block, at times a jump anywhere, before the first event or after the last.
        const int32_t jump = int32_t(random() % 10);
        position = jump == 0 ? double(random() % 840) * 0.25 - 10.0 : position + double(jump) * 0.125;
        const MEventFilter* filter = random() % 3 == 0 ? &even : nullptr;
        const std::vector<MEvent*> order = eventsOf(node.get());
        MAccessor* accessor = node->newAccessor(MAccessor::kRead);
        if (filter)
            accessor->setFilter(filter);
        // A cursor left anywhere, as a walk leaves it, must not change where the seek lands.
        if (random() % 2 == 0)
            accessor->setTo(order[random() % order.size()]);
        accessor->seek(position);
        ASSERT_EQ(accessor->current(), modelSeek(order, filter, position)) << "step " << step << " at " << position;
        accessor->release();
    }
}

TEST(MListAccessor, ReadersSeekingTogetherAfterEditsLeaveTheIndexToTheDeliveryOfTheEdits)
{
    ScopedChangeHub hub;
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    root->setUpdater(true);
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    node->setRoot(root.get());
    std::mt19937 random(88);
    std::vector<MEvent*> listed;
    for (int32_t i = 0; i < 1000; ++i) {
        listed.push_back(makeLeaf(double(random() % 2000) * 0.5));
        ASSERT_TRUE(node->addEvent(listed.back()));
    }
    root->deliverChanges();
    for (int32_t round = 0; round < 40 && !HasFailure(); ++round) {
        // A batch of edits: events moved, the player and an editor seek before it is delivered.
        for (int32_t edit = 0; edit < 10; ++edit) {
            MEvent* event = listed[random() % listed.size()];
            ASSERT_TRUE(node->removeEvent(event));
            event->setStart(double(random() % 2000) * 0.5);
            ASSERT_TRUE(node->addEvent(event));
        }
        ASSERT_EQ(root->countChangedNodes(), 1);
        const std::vector<MEvent*> order = eventsOf(node.get());
        std::vector<double> positions;
        for (int32_t i = 0; i < 200; ++i)
            positions.push_back(double(random() % 2100) * 0.5 - 5.0);
        std::vector<MEvent*> expected;
        for (double position : positions)
            expected.push_back(modelSeek(order, nullptr, position));
        auto seekAll = [&](std::vector<MEvent*>& landed) {
            for (double position : positions) {
                MAccessor* accessor = node->newAccessor(MAccessor::kRead);
                accessor->seek(position);
                landed.push_back(accessor->current());
                accessor->release();
            }
        };
        std::vector<MEvent*> player;
        std::vector<MEvent*> editor;
        std::thread other([&] { seekAll(editor); });
        seekAll(player);
        other.join();
        EXPECT_EQ(player, expected) << "round " << round;
        EXPECT_EQ(editor, expected) << "round " << round;
        // The readers left the stale index alone; the delivery rebuilds it.
        EXPECT_TRUE(node->getIndex().empty()) << "round " << round;
        root->deliverChanges();
        EXPECT_FALSE(node->getNodeFlags() & MDataNode::kIndexStale) << "round " << round;
        std::vector<MEvent*> everyStep;
        for (size_t i = 0; i < order.size(); i += MListNode::kIndexStep)
            everyStep.push_back(order[i]);
        EXPECT_EQ(node->getIndex(), everyStep) << "round " << round;
    }
    node->setRoot(nullptr);
}

// The every-200th entries of the list's order.
std::vector<MEvent*> everyIndexStep(const std::vector<MEvent*>& order)
{
    std::vector<MEvent*> entries;
    for (size_t i = 0; order.size() > size_t(MListNode::kIndexStep) && i < order.size(); i += MListNode::kIndexStep)
        entries.push_back(order[i]);
    return entries;
}

TEST(MListNode, WritesThatCompleteAtOnceLeaveTheIndexToTheNodesEntryIntoAnActiveProject)
{
    // Before the root's first activation, and in a node without root, every write completes
    // at once; rebuilding the index there walked the whole list per write, which made a
    // project built before it is shown, or content made before it enters one, quadratic in
    // its events. The index is built when the project is activated or the node enters one.
    test::SmallProject project;
    auto* part = new MPartEvent;
    part->setListNode(IPtr<MListNode>::adopt(new MPartNode).get());
    part->setLength(600.0);
    ASSERT_TRUE(project.trackNode()->addEvent(part));
    MListNode* inProject = part->getListNode();
    IPtr<MListNode> loose = IPtr<MListNode>::adopt(new MPartNode);
    std::mt19937 random(19);
    for (int32_t i = 0; i < 1000; ++i) {
        const double start = double(random() % 6000) * 0.1;
        ASSERT_TRUE(inProject->addEvent(makeLeaf(start)));
        ASSERT_TRUE(loose->addEvent(makeLeaf(start)));
    }
    EXPECT_EQ(project.root->countChangedNodes(), 0);
    EXPECT_EQ(inProject->getPending(), 0u);
    for (MListNode* node : {inProject, loose.get()}) {
        EXPECT_TRUE(node->getIndex().empty());
        EXPECT_TRUE(node->getNodeFlags() & MDataNode::kIndexStale);
        // Seeks meanwhile land where a walk from the start lands.
        const std::vector<MEvent*> order = eventsOf(node);
        for (double position : {-1.0, 0.0, 123.4, 599.9, 333.3, 601.0}) {
            MAccessor* accessor = node->newAccessor(MAccessor::kRead);
            accessor->seek(position);
            EXPECT_EQ(accessor->current(), modelSeek(order, nullptr, position)) << position;
            accessor->release();
        }
    }
    ASSERT_TRUE(project.root->activate());
    EXPECT_FALSE(inProject->getNodeFlags() & MDataNode::kIndexStale);
    EXPECT_EQ(inProject->getIndex(), everyIndexStep(eventsOf(inProject)));
    auto* second = new MPartEvent;
    second->setListNode(loose.get());
    second->setLength(600.0);
    ASSERT_TRUE(project.trackNode()->addEvent(second));
    EXPECT_FALSE(loose->getNodeFlags() & MDataNode::kIndexStale);
    EXPECT_EQ(loose->getIndex(), everyIndexStep(eventsOf(loose.get())));
    project.root->deactivate();
}

// What a track does when it first hears of an update of its content.
enum class Deed
{
    // Goes into the other project.
    Moves,
    // Goes into the other project and adds an event to its content there.
    MovesAndChanges,
    // Goes into the other project, and the first one closes (its last reference goes).
    MovesAndTheFirstCloses,
    // Leaves the project and keeps no root.
    LeavesTheProject,
    // Switches the project's queue on and adds an event to its content.
    QueuesAnotherChange,
    // Suspends the project's updates.
    Suspends,
};

// A track that notes the pending changes of its content at each update it processes, and does
// its deed once, on hearing "UpdateDone" (before the update is processed under the root's lock)
// or while processing the update.
class DeedTrack : public MMidiTrackEvent
{
public:
    DeedTrack(Deed deed, bool onNotice) : MMidiTrackEvent(ConstString("D")), deed_(deed), onNotice_(onNotice) {}
    int64_t notify(FMessage* message) override
    {
        if (onNotice_ && message && message->isId("UpdateDone") && message->getObject("Node") == getListNode())
            act();
        return MMidiTrackEvent::notify(message);
    }
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        if (changedObject == getListNode()) {
            heard.push_back(getListNode()->getPending());
            if (!onNotice_)
                act();
        }
        MMidiTrackEvent::onChanged(changedObject, message);
    }

    std::vector<uint32_t> heard;
    IPtr<MRoot> first;
    IPtr<MRoot> other;

private:
    void act()
    {
        if (done_)
            return;
        done_ = true;
        switch (deed_) {
        case Deed::Moves:
        case Deed::MovesAndChanges:
        case Deed::MovesAndTheFirstCloses:
            // The reference the first project's list hands back goes to the other's list.
            ASSERT_TRUE(getParentNode()->removeEvent(this));
            ASSERT_TRUE(other->getListNode()->addEvent(this));
            if (deed_ == Deed::MovesAndChanges) {
                ASSERT_TRUE(getListNode()->addEvent(new MMidiPartEvent(5.0, 1.0)));
            }
            if (deed_ == Deed::MovesAndTheFirstCloses)
                first = nullptr;
            break;
        case Deed::LeavesTheProject:
            // The list's reference comes back and goes; the test holds the track.
            ASSERT_TRUE(getParentNode()->removeEvent(this));
            release();
            setRoot(nullptr);
            break;
        case Deed::QueuesAnotherChange:
            first->setUpdater(true);
            ASSERT_TRUE(getListNode()->addEvent(new MMidiPartEvent(5.0, 1.0)));
            break;
        case Deed::Suspends:
            first->suspendUpdates(true);
            break;
        }
    }

    Deed deed_;
    bool onNotice_;
    bool done_ = false;
};

TEST(MListNode, AChangeDeliveredAtOnceWhoseUpdateMovesQueuesOrSuspendsTheNodeEndsAsItsDeliveryInTwoStepsLeavesIt)
{
    // Processing an update and completing it take one round of the root's lock unless the
    // update left the node in another root or none, queued, or with its root's updates
    // suspended; then the node completes in a round of its own as a change delivered at once
    // does: settled when its root (if any) queues changes and its updates are not suspended, its
    // pending changes cleared; a queued node leaves both to its queue. Each change is processed
    // once and none is lost.
    const struct
    {
        const char* name;
        Deed deed;
        // A change hub delivers queued nodes; without one a root that queues delivers at once.
        bool hub;
        bool firstQueues;
        bool otherQueues;
        // Where the node ends: 0 the first project, 1 the other, -1 none.
        int32_t endsIn;
        bool queued;
        bool settled;
    } cases[] = {
        {"moves into a project that does not queue", Deed::Moves, false, true, false, 1, false, false},
        {"moves into a project that queues", Deed::Moves, false, false, true, 1, false, true},
        {"moves and changes again there", Deed::MovesAndChanges, true, false, true, 1, true, true},
        {"moves and the first project closes", Deed::MovesAndTheFirstCloses, true, false, false, 1, false, false},
        {"leaves the project", Deed::LeavesTheProject, false, true, false, -1, false, false},
        {"queues another change", Deed::QueuesAnotherChange, true, false, false, 0, true, true},
        {"suspends the updates", Deed::Suspends, false, true, false, 0, false, false},
    };
    for (const auto& c : cases) {
        for (bool onNotice : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (onNotice ? ", on hearing the notice" : ", while processing"));
            IPtr<DeedTrack> track = IPtr<DeedTrack>::adopt(new DeedTrack(c.deed, onNotice));
            track->first = IPtr<MRoot>::adopt(new MRoot);
            track->other = IPtr<MRoot>::adopt(new MRoot);
            MRoot* const roots[] = {track->first.get(), track->other.get()};
            track->addRef();
            ASSERT_TRUE(roots[0]->getListNode()->addEvent(track.get()));
            // Taken away after the roots are made, since the first root made installs the
            // process-wide hub; put back before the roots go, which take their registrations
            // out of it (a root freed without the hub would leave them there for a later object
            // at its address).
            struct HubAway
            {
                explicit HubAway(bool away) : previous(FObject::getUpdateHandler())
                {
                    if (away)
                        FObject::setUpdateHandler(nullptr);
                }
                ~HubAway() { FObject::setUpdateHandler(previous); }
                IUpdateHandler* previous;
            };
            std::optional<HubAway> hubAway(std::in_place, !c.hub);
            std::unique_ptr<ScopedChangeHub> hub = c.hub ? std::make_unique<ScopedChangeHub>() : nullptr;
            roots[0]->setUpdater(c.firstQueues);
            roots[1]->setUpdater(c.otherQueues);
            MListNode* node = track->getListNode();
            ASSERT_EQ(node->getPending(), 0u);

            ASSERT_TRUE(node->addEvent(new MMidiPartEvent(1.0, 1.0)));
            ASSERT_EQ(track->heard.size(), 1u);
            EXPECT_NE(track->heard[0] & MDataNode::kModified, 0u);
            MRoot* const ends = c.endsIn < 0 ? nullptr : roots[c.endsIn];
            EXPECT_EQ(node->getRoot(), ends);
            EXPECT_EQ((node->getNodeFlags() & MDataNode::kQueued) != 0, c.queued);
            if (c.queued) {
                // The change made during the update waits with the first one's bits for its
                // delivery, which processes them once.
                EXPECT_NE(node->getPending() & MDataNode::kModified, 0u);
                EXPECT_NE(node->getPending() & MDataNode::kEventsAddedOrRemoved, 0u);
                EXPECT_TRUE(node->getNodeFlags() & MDataNode::kIndexStale);
                ends->deliverChanges();
                ASSERT_EQ(track->heard.size(), 2u);
                EXPECT_NE(track->heard[1] & MDataNode::kModified, 0u);
                EXPECT_NE(track->heard[1] & MDataNode::kEventsAddedOrRemoved, 0u);
                EXPECT_FALSE(node->getNodeFlags() & MDataNode::kQueued);
            }
            EXPECT_EQ(node->getPending(), 0u);
            EXPECT_EQ(!(node->getNodeFlags() & MDataNode::kIndexStale), c.settled);
            if (ends) {
                ends->deliverChanges();
                EXPECT_EQ(track->heard.size(), c.queued ? 2u : 1u);
                ends->suspendUpdates(false);
                ends->setUpdater(false);
            }
            const bool addsAnother = c.deed == Deed::MovesAndChanges || c.deed == Deed::QueuesAnotherChange;
            EXPECT_EQ(node->countEvents(), addsAnother ? 2 : 1);
            hub.reset();
            hubAway.reset();
            track->first = nullptr;
            track->other = nullptr;
        }
    }
}

} // namespace
} // namespace vorn
