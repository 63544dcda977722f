// MPartEvent, the common base of events that hold other events in a content node of their own
// (parts, groups, tracks): start, length, vertical place, and cutting and gluing with content.
#pragma once

#include "engine/mevent.h"

#include <algorithm>

namespace vorn {

class MListNode;

// The content node may be shared by several parts (shared copies); each holds one reference to
// it and is one of its owners while it holds it.
class MPartEvent : public MEvent
{
public:
    VORN_DECLARE_CMCLASS(MPartEvent, MEvent)

    // The highest vertical place (lane) a part may hold; a stored place outside
    // [0, kMaxVertical] reads as 0.
    static constexpr int32_t kMaxVertical = 0xFFFF;

    MPartEvent() = default;
    // Copies start, length, vertical place, flags (as an event copy) and attributes, and shares
    // the source's content node.
    MPartEvent(const MPartEvent& other);

    // Mode 0: a copy with a copy of the content; 1: a copy without content; 2: sharing the
    // content. Null for other modes.
    MEvent* copy(int32_t mode) const override;

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    int32_t getVertical() const override { return vertical_; }
    // Held to [0, kMaxVertical], the places a stored part can bring back.
    void setVertical(int32_t vertical) override { vertical_ = std::clamp(vertical, 0, kMaxVertical); }
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    bool isContentHolder() const override { return true; }
    bool isPart() const override { return true; }

    // Gives up the old node and holds the new one (null: none).
    bool setListNode(MListNode* node) override;
    MListNode* getListNode() const override { return content_; }

    // Cuts the part and its content at the absolute position: events starting at or after it go
    // right, events ending at or before it go left, events across it are split (or, when the
    // filter rejects them, go left whole). Two new parts owned by the caller; false when the
    // position is not inside the part or an event cannot be split.
    bool split(const MContext& ctx, double position, MEvent*& left, MEvent*& right) const override;
    bool splitFiltered(const MContext& ctx, double position, const MEventFilter* filter, MEvent*& left,
                       MEvent*& right) const;
    // A new part of this class from the earlier start to the later end holding the first part's
    // events up to its end and the second's from its start; null for parts of another class or
    // without content. Neither part is changed.
    MEvent* merge(const MContext& ctx, MEvent* other) const override;

    // The event's attributes, then "Vertical" when not 0.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The event's binary form, the vertical place carried in it as the saved attribute "Vert"
    // while it is written; reading takes "Vert" (0 when absent) as the vertical place and
    // removes it.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

    // Registers the info controllers of parts (view "PartInfoView") for one event and for a
    // selection with the component registry; a start-up procedure. True.
    static bool registerControllers();

protected:
    ~MPartEvent() override;

private:
    double start_ = 0.0;
    double length_ = 0.0;
    MListNode* content_ = nullptr;
    int32_t vertical_ = 0;
};

} // namespace vorn
