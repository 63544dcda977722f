// Tests of playback events and their time-ordered queue.
#include "engine/pevent.h"

#include "engine/iprojectobject.h"
#include "engine/tests/testevents.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Checks the arithmetic of a playback event, the order its queue keeps and the playback interface
// it offers. The helper stores a tag in the sequence field, so a test can tell which event came
// out where. The caller owns the new event; the queue takes a reference of its own when an event
// is inserted, which is why the loops release theirs right after. removeFirst passes the queue's
// reference on, and the caller then has to release it.
PEvent* eventAt(double time, int32_t tag)
{
    auto* e = new PEvent;
    e->setTime(time);
    e->setSequence(tag);
    return e;
}

TEST(PEvent, AFreshEventHasNoTime)
{
    IPtr<PEvent> e = IPtr<PEvent>::adopt(new PEvent);
    // The start value of -1.0 tells an event without a time from one placed at 0.0.
    EXPECT_EQ(e->getTime(), -1.0);
    EXPECT_EQ(e->getLength(), 0.0);
}

TEST(PEvent, TrimsAndEnds)
{
    IPtr<PEvent> e = IPtr<PEvent>::adopt(eventAt(1.0, 0));
    e->setLength(2.0);
    // Trimming the start moves it from 1.0 to 1.5, shortens the length from 2.0 to 1.5 and raises
    // the offset by the same 0.5, so the end stays at 3.0.
    e->trimStart(0.5);
    EXPECT_EQ(e->getTime(), 1.5);
    EXPECT_EQ(e->getLength(), 1.5);
    EXPECT_EQ(e->getOffset(), 0.5);
    // Taking 5.0 from a length of 1.5 stops at zero. The same holds below for an end of 0.0, which
    // lies before the start at 1.5.
    e->trimEnd(5.0);
    EXPECT_EQ(e->getLength(), 0.0);
    e->setEnd(0.0);
    EXPECT_EQ(e->getLength(), 0.0);
    e->setEnd(4.0);
    EXPECT_EQ(e->getEnd(), 4.0);
}

TEST(PEvent, CopyLeavesTheModeBehindAndHoldsTheData)
{
    IPtr<PEvent> data = IPtr<PEvent>::adopt(new PEvent);
    IPtr<PEvent> e = IPtr<PEvent>::adopt(eventAt(2.0, 7));
    e->setMode(1);
    e->setPayload(1, 60);
    e->setData(data.get());
    IPtr<PEvent> copy = IPtr<PEvent>::adopt(static_cast<PEvent*>(e->clone()));
    EXPECT_EQ(copy->getMode(), 0);
    EXPECT_EQ(copy->getTime(), 2.0);
    EXPECT_EQ(copy->getSequence(), 7);
    EXPECT_EQ(copy->getPayload(1), 60);
    EXPECT_EQ(copy->getData(), data.get());
    // The three references are the handle's, the event's and the copy's: a copy shares the data
    // object and holds it.
    EXPECT_EQ(data->getRefCount(), 3);
}

TEST(PEventQueue, EqualTimesKeepTheirArrivalOrder)
{
    IPtr<PEventQueue> queue = IPtr<PEventQueue>::adopt(new PEventQueue);
    // Tags follow the order of insertion. Both events at time 2 come out last, with tag 0 still
    // ahead of tag 2.
    struct { double time; int32_t tag; } in[] = {{2, 0}, {1, 1}, {2, 2}, {0, 3}};
    for (auto [time, tag] : in) {
        PEvent* e = eventAt(time, tag);
        ASSERT_TRUE(queue->insertSorted(e));
        e->release();
    }
    std::vector<int32_t> tags;
    while (PEvent* e = queue->removeFirst()) {
        tags.push_back(e->getSequence());
        // A count of 1 shows that the queue kept no reference after handing the event out.
        EXPECT_EQ(e->getRefCount(), 1);
        e->release();
    }
    EXPECT_EQ(tags, (std::vector<int32_t>{3, 1, 0, 2}));
}

// Tags of 10 and above mark the events the inserted one is to go ahead of.
TEST(PEventQueue, AnEventInsertedAheadGoesBeforeTheFirstOfItsTimeItIsToPrecede)
{
    struct Case
    {
        double time;
        // The tags expected from front to back, with 99 for the inserted event.
        std::vector<int32_t> tags;
    };
    const Case cases[] = {
        {1.0, {0, 1, 99, 10, 3, 11, 2, 4}}, // ahead of the first marked one of its time
        {2.0, {0, 1, 10, 3, 11, 2, 99, 4}}, // no marked one of its time: behind its time
        {0.5, {0, 99, 1, 10, 3, 11, 2, 4}}, // no event of its time
        {0.0, {99, 0, 1, 10, 3, 11, 2, 4}}, // before every event
        {4.0, {0, 1, 10, 3, 11, 2, 4, 99}}, // after every event
    };
    const auto marked = [](const PEvent& queued) { return queued.getSequence() >= 10; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        IPtr<PEventQueue> queue = IPtr<PEventQueue>::adopt(new PEventQueue);
        // Four events share time 1, two of them marked. For an insertion at 1.0 the unmarked tag 1
        // is passed over and 99 goes before tag 10, not before the whole group of equal times.
        struct { double time; int32_t tag; } in[] = {{0.2, 0}, {1, 1}, {1, 10}, {1, 3}, {1, 11}, {2, 2}, {3, 4}};
        for (auto [time, tag] : in) {
            PEvent* e = eventAt(time, tag);
            ASSERT_TRUE(queue->insertSorted(e));
            e->release();
        }
        PEvent* ahead = eventAt(c.time, 99);
        ASSERT_TRUE(queue->insertSortedAhead(ahead, marked));
        ahead->release();
        std::vector<int32_t> tags;
        while (PEvent* e = queue->removeFirst()) {
            tags.push_back(e->getSequence());
            e->release();
        }
        EXPECT_EQ(tags, c.tags);
    }
}

TEST(PEventQueue, RefusesTheGenericAdd)
{
    IPtr<PEventQueue> queue = IPtr<PEventQueue>::adopt(new PEventQueue);
    IPtr<PEvent> e = IPtr<PEvent>::adopt(eventAt(1.0, 0));
    // A generic add knows no order by time and is refused. The refusal must not take a reference
    // either, as the count below shows.
    EXPECT_FALSE(queue->add(e.get()));
    EXPECT_EQ(queue->count(), 0);
    EXPECT_EQ(e->getRefCount(), 1);
    EXPECT_FALSE(queue->insertSorted(nullptr));
}

TEST(PEvent, ThePlaybackFaceAnswersTimesTheQueuesNextAndTheOwnersProjectObject)
{
    IPtr<test::LeafEvent> owner = IPtr<test::LeafEvent>::adopt(test::makeLeaf(0.0));
    IPtr<PEventQueue> queue = IPtr<PEventQueue>::adopt(new PEventQueue);
    PEvent* first = eventAt(1.0, 0);
    first->setLength(2.0);
    first->setOffset(0.25);
    first->setOwner(static_cast<CmObject*>(owner.get()));
    PEvent* second = eventAt(4.0, 1);
    // The later event goes in first, so the queue has to put the other one ahead of it before
    // getNext below can answer.
    ASSERT_TRUE(queue->insertSorted(second));
    ASSERT_TRUE(queue->insertSorted(first));
    // From here on the queue alone keeps both events alive, and the plain pointers stay valid
    // until it is emptied at the end.
    second->release();
    first->release();

    IPtr<IPlaybackObject> face = vorn::queryInterface<IPlaybackObject>(static_cast<CmObject*>(first));
    ASSERT_TRUE(face);
    EXPECT_EQ(face.get(), first->getPlaybackObject());
    EXPECT_EQ(face->getTime(), 1.0);
    EXPECT_EQ(face->getLength(), 2.0);
    EXPECT_EQ(face->getEnd(), 3.0);
    EXPECT_EQ(face->getOffset(), 0.25);
    EXPECT_EQ(face->getNext(), second->getPlaybackObject());
    EXPECT_EQ(second->getPlaybackObject()->getNext(), nullptr);

    // The project object is answered as a borrowed pointer, so the owner's count has to be the
    // same before and after. An event without an owner answers null.
    const int32_t ownerRefs = owner->getRefCount();
    EXPECT_EQ(face->getProjectObject(), static_cast<IProjectObject*>(owner->getProjectObject()));
    EXPECT_EQ(owner->getRefCount(), ownerRefs);
    EXPECT_EQ(second->getPlaybackObject()->getProjectObject(), nullptr);
    // The face's references are the event's.
    const int32_t refs = first->getRefCount();
    face->addRef();
    EXPECT_EQ(first->getRefCount(), refs + 1);
    face->release();
    // The handle's reference is really one on the event, so it is given back before the queue
    // drops its own.
    face.reset();
    queue->removeAll();
}

} // namespace
} // namespace vorn
