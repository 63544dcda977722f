// The scroll value.
#include "gui/view/uscrollvalue.h"

#include "base/classfactory.h"

namespace vorn {

namespace {

FUnknown* createScrollValue() { return static_cast<CmObject*>(new UScrollValue()); }

} // namespace

MetaClass UScrollValue::metaClass("UScrollValue", &createScrollValue, nullptr, &UIntValue::metaClass);

UScrollValue::UScrollValue() : UIntValue(0, 0) {}

// The comparison with the current position keeps a position that lies off the grid from jumping
// when it is merely set again.
void UScrollValue::setInt(int32_t value)
{
    if (snapper_ && value != value_)
        value = snapper_->snap(value, IScrollSnapper::kNearest);
    UIntValue::setInt(value);
}

void UScrollValue::setVisibleSize(int32_t size)
{
    if (size == visibleSize_)
        return;
    visibleSize_ = size;
    changed(kMsgChanged);
}

void UScrollValue::setLineStep(int32_t step) { lineStep_ = step < 1 ? 1 : step; }

void UScrollValue::setPageStep(int32_t step) { pageStep_ = step < 1 ? 1 : step; }

int32_t UScrollValue::getLineStep()
{
    if (!snapper_)
        return lineStep_;
    // With stops at 0, 20 and 40 and position 25 this is 40 - 20 = 20. A snapper that does not
    // snap gives 0 here.
    return snapper_->snap(value_, IScrollSnapper::kAbove) - snapper_->snap(value_, IScrollSnapper::kBelow);
}

} // namespace vorn
