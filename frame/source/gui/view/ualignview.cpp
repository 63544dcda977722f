// UAlignView's placing of its first child, and the visibility switch's value.
#include "gui/view/ualignview.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "gui/values/uvalue.h"

namespace vorn {

namespace {

// Places the first child of a view by style bits, and lets a control's value follow its own
// visibility. Adding a child, moving one through this view and resizing the view all end in
// realign, which reads the first child's frame, may enlarge this view, and then writes the child's
// new place. Those writes can lead back into realign, so the aligning_ flag ends a nested run at
// once. The switch control edits its value before the base class changes the visibility, because
// the old state tells whether the call changes anything.
constexpr uint32_t kGroupHashTable = 0x7FFFFFFF;

// The new position along one axis: the first rule present wins.
int32_t aligned(int32_t style, int32_t centre, int32_t limitLow, int32_t limitHigh, int32_t end, int32_t room,
                int32_t length, int32_t current)
{
    // Plain centring may go negative: a child of 120 in a room of 100 gets -10 and loses 10 at
    // each end.
    if (style & centre)
        return (room - length) / 2;
    if (style & limitLow)
        return length < room ? (room - length) / 2 : 0;
    // A child that is too long keeps its far end in view: 120 in a room of 100 gives -20, where
    // the low limit gives 0.
    if (style & limitHigh)
        return length < room ? (room - length) / 2 : room - length;
    if (style & end)
        return room - length;
    return current;
}

} // namespace

MetaClass UAlignView::metaClass("UAlignView", nullptr, nullptr, &UView::metaClass);
MetaClass UVisibiltySwitchControl::metaClass("UVisibiltySwitchControl", nullptr, nullptr, &UControl::metaClass);

int32_t UAlignView::groupHash(const char* name)
{
    // Null and the empty name both give 0, so a view made without a group answers true to either.
    return name && *name ? int32_t(ConstString::hash8(name, kGroupHashTable)) : 0;
}

UAlignView::UAlignView(const URect& frame, int32_t style, const char* group)
    : UView(frame, ConstString("")), style_(style), groupId_(groupHash(group))
{
}

bool UAlignView::isInGroup(const char* name) const { return groupHash(name) == groupId_; }

bool UAlignView::addView(UView* view)
{
    const bool added = UView::addView(view);
    if (added)
        realign();
    return added;
}

bool UAlignView::setChildFrame(UView* child, const URect& frame, bool redraw)
{
    const bool done = UView::setChildFrame(child, frame, redraw);
    if (done)
        realign();
    return done;
}

bool UAlignView::sizeChanged(const URect& previousSize)
{
    UView::sizeChanged(previousSize);
    realign();
    return true;
}

void UAlignView::realign()
{
    UView* first = getFirstSubView();
    if (!first || aligning_)
        return;
    // Every way out below has to clear the flag, or the view would never align again.
    aligning_ = true;
    const URect child = first->getFrameRect();
    if (style_ & (kHAdjust | kVAdjust)) {
        if (countSubViews() == 2) {
            // With "hadjust" and a first child 30 wide, a view of 100 by 20 gives the second child
            // (30, 0, 100, 20).
            URect rest(0, 0, getWidth(), getHeight());
            if (style_ & kHAdjust)
                rest.left = child.getWidth();
            if (style_ & kVAdjust)
                rest.top = child.getHeight();
            getLastSubView()->setFrame(rest, true);
        }
        aligning_ = false;
        return;
    }
    // The view only grows here, one axis at a time. The request goes through the parent when there
    // is one, so that the parent can answer to the new size.
    if (style_ & kResizeToChild) {
        URect frame = getFrameRect();
        if (child.getWidth() > frame.getWidth())
            frame.right = frame.left + child.getWidth();
        if (child.getHeight() > frame.getHeight())
            frame.bottom = frame.top + child.getHeight();
        if (!frame.equals(getFrameRect())) {
            if (parent_)
                parent_->setChildFrame(this, frame, isShown());
            else
                setFrame(frame, false);
        }
    }
    const int32_t x = aligned(style_, kHCenter, kHCenterLimitLeft, kHCenterLimitRight, kRight, getWidth(),
                              child.getWidth(), child.left);
    const int32_t y = aligned(style_, kVCenter, kVCenterLimitTop, kVCenterLimitBottom, kBottom, getHeight(),
                              child.getHeight(), child.top);
    const URect placed(x, y, x + child.getWidth(), y + child.getHeight());
    first->setFrame(placed, true);
    // A child that does not fit is hidden whole instead of being cut, and comes back once a later
    // run finds room for it.
    if (style_ & kHideClipped) {
        if (URect(0, 0, getWidth(), getHeight()).contains(placed))
            first->show();
        else
            first->hide();
    }
    aligning_ = false;
}

UVisibiltySwitchControl::UVisibiltySwitchControl(const URect& frame, UValue* value, uint32_t style)
    : UControl(frame, ConstString(""), value, style)
{
}

void UVisibiltySwitchControl::setByStyle(uint32_t onBit, uint32_t offBit)
{
    IPtr<UValue> value(value_);
    if (style_ & onBit) {
        if (value->getInt() < value->getMax())
            value->editInt(value->getMax());
    } else if (style_ & offBit) {
        if (value->getInt() > value->getMin())
            value->editInt(value->getMin());
    }
}

bool UVisibiltySwitchControl::show()
{
    if (!isVisible())
        setByStyle(kShowOn, kShowOff);
    return UControl::show();
}

bool UVisibiltySwitchControl::hide()
{
    if (isVisible())
        setByStyle(kHideOn, kHideOff);
    return UControl::hide();
}

} // namespace vorn
