// UAlternateView: the value-to-child mapping, the child's selection by index, and the focus that
// leaves a hidden child.
#include "gui/view/ualternateview.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/udesktop.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <cmath>

namespace vorn {

// Shows and enables one child and hides and disables the others, as a value decides. A change
// report, an added child and the first attach all lead to applyValue, which asks getActiveChild
// for the choice and then switches the children, fits sizes and moves the focus.
// selectChildByIndex goes the other way: it only sets the value.
MetaClass UAlternateView::metaClass("UAlternateView", nullptr, nullptr, &UControl::metaClass);

UAlternateView::UAlternateView(const URect& frame, UValue* value, uint32_t style)
    : UControl(frame, ConstString(""), value, style)
{
    if (hasStyle(kAlwaysActive))
        setEnabled(true);
    if (hasStyle(kResizeToChild))
        flags_ |= kResizeToChildOption;
}

void UAlternateView::selection(int32_t& selected, int32_t& first) const
{
    if (hasStyle(kUseNormalized)) {
        const int32_t count = countSubViews();
        // With 4 children 0.6 gives floor(2.4) = 2. A position of 1 would give 4, one past the
        // end, and is cut to 3.
        selected = std::min(int32_t(std::floor(float(count) * value_->getNormalized())), count - 1);
        first = 0;
    } else {
        // The first child stands for the value's minimum: with a minimum of 3, the value 4 selects
        // the second child.
        selected = value_->getInt();
        first = value_->getMin();
    }
}

UView* UAlternateView::getActiveChild() const
{
    int32_t selected = 0;
    int32_t index = 0;
    selection(selected, index);
    for (UView* child : subViewsSnapshot()) {
        if (index == selected)
            return child;
        ++index;
    }
    if (hasStyle(kLimitLast))
        return getLastSubView();
    return nullptr;
}

void UAlternateView::applyValue()
{
    // Showing, hiding and moving the focus can run other code that releases this view, so it is
    // held until the end.
    IPtr<UAlternateView> keep(this);
    if (!hasStyle(kAlwaysActive))
        setEnabled(value_->isEnabled());
    UView* active = getActiveChild();
    // The focus is read before the loop, since hiding a child may already change it.
    UDesktop* desktop = UDesktop::peek();
    UView* focus = desktop ? desktop->getFocusView() : nullptr;
    bool focusHidden = false;
    for (UView* child : subViewsSnapshot()) {
        if (child == active) {
            child->show();
            child->setEnabled(true);
            continue;
        }
        if (focus && (focus == child || focus->isDescendantOf(child)))
            focusHidden = true;
        child->hide();
        child->setEnabled(false);
    }
    if (hasStyle(kResizeToChild)) {
        sizeToSubViews(0, 0);
        // Goes from the inside out, so that each ancestor measures children that already have
        // their new size.
        if (hasStyle(kResizeParents))
            for (UView* ancestor = parent_; ancestor; ancestor = ancestor->getParent())
                ancestor->sizeToSubViews(0, 0);
    }
    if (active && hasStyle(kRequestParentResize) && getWindow() && parent_)
        parent_->setChildFrame(this, getFrameRect(), true);
    if (active && focusHidden)
        if (UView* next = findFirstFocusable(0))
            next->takeFocus();
}

void UAlternateView::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject && changedObject == value_ && message == kMsgChanged) {
        applyValue();
        return;
    }
    UControl::onChanged(changedObject, message);
}

int64_t UAlternateView::notify(FMessage* message)
{
    if (message && message->isId("Wheel"))
        return 0;
    if (UView* active = getActiveChild())
        return active->notify(message);
    return UControl::notify(message);
}

bool UAlternateView::addView(UView* view)
{
    const bool added = UControl::addView(view);
    if (added)
        applyValue();
    return added;
}

bool UAlternateView::attached(UView* parent)
{
    if (!UControl::attached(parent))
        return false;
    if (!applied_) {
        applyValue();
        applied_ = true;
    }
    return true;
}

bool UAlternateView::selectChildByIndex(int32_t index, bool report)
{
    const int32_t count = countSubViews();
    if (count < 2)
        return false;
    // Index 2 of 5 children gives 2 / 4 = 0.5. The check above also keeps a single child from
    // dividing by zero.
    const float x = float(index) / float(count - 1);
    IPtr<UValue> value(value_);
    // With 5 children and a maximum of 2 the bound is 0.5, so index 3 (0.75) sets the value to its
    // top end.
    if (hasStyle(kLimitLast) && x > float(value->getMax()) / float(count - 1))
        value->setNormalized(1.0f, report);
    else
        value->setNormalized(x, report);
    return true;
}

} // namespace vorn
