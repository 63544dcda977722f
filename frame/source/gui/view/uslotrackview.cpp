// USlotRackView: the slot views shown for a source and their update on "Update Slot".
#include "gui/view/uslotrackview.h"

#include "collect/fmessage.h"

#include <algorithm>

namespace vorn {

USlotRackView::USlotRackView(const URect& frame, int32_t kind, ISlotViewSource* source)
    : URowColumn(frame, URowColumnLayout::kVertical), kind_(kind), source_(source)
{
    if (!source_)
        return;
    const int32_t count = source_->countSlots(kind_);
    int32_t highestUsed = -1;
    // Searches from the end and stops at the first used slot it meets, so free slots between used
    // ones still get a view.
    for (int32_t i = count - 1; i >= 0 && highestUsed < 0; --i) {
        if (!source_->isSlotEmpty(kind_, i))
            highestUsed = i;
    }
    // With 5 slots and slot 2 the highest used, last is 3, the free one after it; with slot 4 used
    // it stays 4. When none is used it is 0, or -1 for a source without slots, and then the loop
    // adds nothing.
    const int32_t last = highestUsed < 0 ? std::min(count - 1, 0) : std::min(count - 1, highestUsed + 1);
    for (int32_t i = 0; i <= last; ++i)
        appendSlotView(i);
}

void USlotRackView::appendSlotView(int32_t index)
{
    UView* view = source_->createSlotView(kind_, index);
    // A view the column refuses is still owned here and must be released; an accepted one leaves
    // its reference with the column.
    if (view && !addView(view))
        view->release();
}

int64_t USlotRackView::notify(FMessage* message)
{
    if (message && message->isId("Update Slot")) {
        // The answer is 1 even when the index is refused, as the message counts as handled.
        updateSlot(int32_t(message->getInt("Index")));
        return 1;
    }
    return URowColumn::notify(message);
}

bool USlotRackView::updateSlot(int32_t index)
{
    const int32_t count = source_ ? source_->countSlots(kind_) : 0;
    if (index < 0 || index >= count)
        return false;
    int32_t last = countSubViews() - 1;
    if (source_->isSlotEmpty(kind_, index)) {
        // Works from the end and needs two free slots in a row before it drops the last view. With
        // slots 2 and 3 free and 1 used, view 3 goes and view 2 stays as the free slot. A slot
        // emptied between used ones removes nothing, and slot 0 always keeps its view.
        while (last > 0 && source_->isSlotEmpty(kind_, last) && source_->isSlotEmpty(kind_, last - 1)) {
            UView* view = getLastSubView();
            if (!view || !removeView(view))
                break;
            view->release();
            --last;
        }
    } else if (index >= last) {
        // When the former free slot is the one now used, its view exists already and this loop
        // adds nothing; a slot further on also brings the views between.
        for (int32_t i = countSubViews(); i <= index; ++i)
            appendSlotView(i);
        if (index < count - 1 && index + 1 >= countSubViews())
            appendSlotView(index + 1);
    }
    fitParent();
    return true;
}

void USlotRackView::fitParent()
{
    UView* parent = getParent();
    if (!parent)
        return;
    const URect& own = getFrameRect();
    const URect& old = parent->getFrameRect();
    // An unchanged size ends here, so updates that neither add nor remove a view do not touch the
    // parent.
    if (old.getWidth() == own.getWidth() && old.getHeight() == own.getHeight())
        return;
    const URect frame(old.left, old.top, old.left + own.getWidth(), old.top + own.getHeight());
    if (UView* grandparent = parent->getParent())
        grandparent->setChildFrame(parent, frame, true);
    else
        parent->setFrame(frame, true);
}

} // namespace vorn
