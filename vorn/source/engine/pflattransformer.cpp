// PFlatTransformer: the flat sequence of overlapping playback events.
#include "engine/pflattransformer.h"

namespace vorn {

namespace {
constexpr double kLongAgo = -3600000.0;
} // namespace

PFlatTransformer::PFlatTransformer(PEventSource* source) : queue_(new PEventQueue), source_(source), lastEnd_(kLongAgo)
{
}

PFlatTransformer::~PFlatTransformer()
{
    reset();
    queue_->release();
}

void PFlatTransformer::reset()
{
    queue_->removeAll();
    if (lookAhead_)
        lookAhead_->release();
    lookAhead_ = nullptr;
    lastEnd_ = kLongAgo;
    sequence_ = 0;
}

bool PFlatTransformer::readOne()
{
    // The source's reference stays with lookAhead_ while the queue adds its own, so lookAhead_
    // remains valid after the event has left the queue.
    PEvent* event = source_ ? source_->nextEvent() : nullptr;
    if (!event)
        return false;
    if (lookAhead_)
        lookAhead_->release();
    lookAhead_ = event;
    event->setSequence(sequence_++);
    queue_->insertSorted(event);
    return true;
}

void PFlatTransformer::fill(int32_t n)
{
    while (queue_->count() < n && readOne()) {
    }
}

PEvent* PFlatTransformer::takeFirst()
{
    PEvent* first = queue_->removeFirst();
    // Unread events start no earlier than lookAhead_. Once that event is taken, another must be
    // read, or its successors would go unseen.
    if (first && first == lookAhead_)
        readOne();
    return first;
}

void PFlatTransformer::reinsert(PEvent* event)
{
    if (queue_->count() == 0)
        fill(1);
    // The source is read up to the event's new time first; otherwise an unread event could start
    // before one already queued.
    while (lookAhead_ && lookAhead_->getTime() < event->getTime() && readOne()) {
    }
    queue_->insertSorted(event);
}

int32_t PFlatTransformer::relation(const PEvent* current, const PEvent* other) const
{
    if (current->getEnd() <= other->getTime())
        return 0;
    int32_t result = kOverlaps;
    if (current->getEnd() > other->getEnd())
        result |= kEndsAfterOther;
    // The higher group key wins. With equal keys, sequence 1 beats sequence 0.
    bool currentWins = other->getGroupKey() < current->getGroupKey() ||
                       (other->getGroupKey() == current->getGroupKey() && other->getSequence() < current->getSequence());
    if (!currentWins)
        result |= kOtherWins;
    return result;
}

PEvent* PFlatTransformer::emit(PEvent* current, double end)
{
    if (!(end > lastEnd_))
        return nullptr;
    PEvent* out = createOutput(current, end);
    if (!out)
        return nullptr;
    out->setTime(current->getTime());
    out->setOffset(current->getOffset());
    out->setData(current->getData());
    // setEnd derives the length from the time, so the time must be set before it.
    out->setEnd(end);
    // With lastEnd_ at 4, an event from 0 to 10 comes out as 4 to 10, its offset raised by 4.
    if (out->getTime() < lastEnd_)
        out->trimStart(lastEnd_ - out->getTime());
    lastEnd_ = end;
    if (out->getLength() <= 0.0) {
        out->release();
        return nullptr;
    }
    return out;
}

PEvent* PFlatTransformer::next()
{
    for (;;) {
        fill(2);
        PEvent* current = takeFirst();
        if (!current)
            return nullptr;
        IPtr<PEvent> hold = IPtr<PEvent>::adopt(current);
        int32_t target = 3;
        bool decided = false;
        PEvent* out = nullptr;
        for (PEvent* other = queue_->first(); other;) {
            int32_t rel = relation(current, other);
            if (!(rel & kOverlaps))
                break;
            if (rel & kOtherWins) {
                if (rel & kEndsAfterOther) {
                    // If current spans 0 to 10 and the winner 3 to 5, the rest from 5 to 10 is
                    // queued again and 0 to 3 is emitted. The winner stays queued for a later
                    // turn.
                    auto* rest = static_cast<PEvent*>(current->clone());
                    rest->trimStart(other->getEnd() - rest->getTime());
                    if (rest->getLength() > 0.0)
                        reinsert(rest);
                    rest->release();
                }
                if (other->getTime() > current->getTime())
                    out = emit(current, other->getTime());
                decided = true;
                break;
            }
            // Reading ahead comes before getNext, which would otherwise answer null while the
            // source still has events.
            fill(target);
            auto* following = static_cast<PEvent*>(other->getNext());
            IPtr<PEvent> keep(other);
            // PEventQueue::remove always refuses, so the base class is called by name. keep holds
            // the event once the queue lets go of it.
            queue_->CmIDLinkedList::remove(static_cast<CmIDLink*>(other));
            if (!(rel & kEndsAfterOther)) {
                // A loser from 2 to 6 under a current ending at 4 is queued again as 4 to 6; one
                // ending no later than current is dropped.
                other->trimStart(current->getEnd() - other->getTime());
                if (other->getLength() > 0.0) {
                    reinsert(other);
                    ++target;
                }
            }
            other = following;
        }
        if (!decided)
            out = emit(current, current->getEnd());
        // A null out means nothing of current was left to play, so the loop turns to the next
        // queued event.
        if (out)
            return out;
    }
}

} // namespace vorn
