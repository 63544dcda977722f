// Small concrete events for the model's tests: a leaf event whose order kind, vertical position
// and priority the test chooses, and a part with a content node of its own.
#pragma once

#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/mpartevent.h"

namespace vorn::test {

class LeafEvent : public MEvent
{
public:
    VORN_DECLARE_TYPE(LeafEvent, MEvent)

    explicit LeafEvent(double start = 0.0, double length = 1.0, int32_t orderKind = kOrderByInsertion)
        : start_(start), length_(length), orderKind_(orderKind)
    {
    }
    LeafEvent(const LeafEvent& other) = default;

    CmObject* clone() const override { return new LeafEvent(*this); }
    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    void setOffset(double offset) override { offset_ = offset; }
    double getOffset() const override { return offset_; }
    int32_t getVertical() const override { return vertical_; }
    void setVertical(int32_t vertical) override { vertical_ = vertical; }
    int32_t getPriority() const override { return priority_; }
    void setPriority(int32_t priority) override { priority_ = priority; }
    int32_t getOrderKind() const override { return orderKind_; }

    // A number the test gives each event to follow it through copies and moves.
    int32_t tag = 0;

protected:
    ~LeafEvent() override = default;

private:
    double start_;
    double length_;
    double offset_ = 0.0;
    int32_t vertical_ = 0;
    int32_t priority_ = 0;
    int32_t orderKind_;
};

// A leaf that keeps a tail and a snap offset, as notes and audio events do.
class TailLeaf : public LeafEvent
{
public:
    using LeafEvent::LeafEvent;
    void setTail(double tail) override { tail_ = tail; }
    double getTail() const override { return tail_; }
    void setSnapOffset(double offset) override { snap_ = offset; }
    double getSnapOffset() const override { return snap_; }

protected:
    ~TailLeaf() override = default;

private:
    double tail_ = 0.0;
    double snap_ = 0.0;
};

// Creates a leaf event the caller owns.
inline LeafEvent* makeLeaf(double start, double length = 1.0, int32_t kind = MEvent::kOrderByInsertion)
{
    return new LeafEvent(start, length, kind);
}

// Creates a part event the caller owns, with an empty content node that the part holds.
inline MPartEvent* makePart()
{
    auto* part = new MPartEvent;
    part->setListNode(IPtr<MListNode>::adopt(new MPartNode).get());
    return part;
}

} // namespace vorn::test
