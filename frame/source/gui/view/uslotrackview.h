// USlotRackView, a column with one view per used slot of a source and one free slot after them.
#pragma once

#include "gui/view/urowcolumn.h"

namespace vorn {

// What a slot rack shows: slots of a kind, each empty or used, each with a view of its own.
class ISlotViewSource
{
public:
    virtual int32_t countSlots(int32_t kind) = 0;
    virtual bool isSlotEmpty(int32_t kind, int32_t index) = 0;
    // A new view for the slot (the caller takes the reference), or null.
    virtual UView* createSlotView(int32_t kind, int32_t index) = 0;

protected:
    ~ISlotViewSource() = default;
};

// GUI thread only. Shows slots 0 up to the highest used one, then one free slot (none when the
// last slot is used); slot 0 alone when none is used. The source is not retained and must outlive
// the view.
class USlotRackView : public URowColumn
{
public:
    USlotRackView(const URect& frame, int32_t kind, ISlotViewSource* source);
    USlotRackView(const USlotRackView&) = delete;
    USlotRackView& operator=(const USlotRackView&) = delete;

    // "Update Slot" with the integer "Index" updates that slot and answers 1.
    int64_t notify(FMessage* message) override;
    // Follows a change of slot index: trims trailing free slots to one, or shows the slots up
    // to a newly used one and one free slot after it; then fits the parent. False for an index
    // outside the slots.
    bool updateSlot(int32_t index);
    // The parent takes this view's size, keeping its top-left corner.
    void fitParent();

protected:
    ~USlotRackView() override = default;

private:
    // Appends the view of a slot; nothing when the source gives none.
    void appendSlotView(int32_t index);

    int32_t kind_ = 0;
    ISlotViewSource* source_ = nullptr;
};

} // namespace vorn
