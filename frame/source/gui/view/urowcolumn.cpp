// URowColumn: arranging the children whenever they or the view change.
#include "gui/view/urowcolumn.h"

#include "base/classfactory.h"
#include "base/fstring.h"

namespace vorn {

MetaClass URowColumn::metaClass("URowColumn", nullptr, nullptr, &UView::metaClass);

URowColumn::URowColumn(const URect& frame, int32_t style) : UView(frame, ConstString("")), layout_(style) {}

bool URowColumn::attached(UView* parent)
{
    bool result = UView::attached(parent);
    layout_.arrange(this);
    return result;
}

bool URowColumn::insertView(int32_t index, UView* view)
{
    if (!UView::insertView(index, view))
        return false;
    layout_.arrange(this);
    return true;
}

bool URowColumn::addViewBefore(UView* view, UView* other)
{
    const int32_t index = other ? indexOfSubView(other) : -1;
    return index < 0 ? addView(view) : insertView(index, view);
}

bool URowColumn::removeView(UView* view)
{
    if (!UView::removeView(view))
        return false;
    layout_.arrange(this);
    return true;
}

bool URowColumn::setChildFrame(UView* child, const URect& frame, bool redraw)
{
    UView::setChildFrame(child, frame, redraw);
    layout_.arrange(this);
    return true;
}

bool URowColumn::sizeChanged(const URect& previousSize)
{
    bool result = UView::sizeChanged(previousSize);
    if (!(flags_ & kLayoutLocked))
        layout_.sizeChanged(this, previousSize);
    return result;
}

void URowColumn::sizeToSubViews(int32_t extraWidth, int32_t extraHeight)
{
    layout_.sizeToChildren(this, extraWidth, extraHeight);
}

void URowColumn::setMargins(int32_t marginX, int32_t marginY, int32_t spacingX, int32_t spacingY)
{
    layout_.setSpacing(marginX, marginY, spacingX, spacingY);
    layout_.arrange(this);
}

void URowColumn::setMarginsAndSpacing(int32_t h, int32_t v)
{
    layout_.setUniformSpacing(h, v);
    layout_.arrange(this);
}

} // namespace vorn
