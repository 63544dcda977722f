// The view and window filters' tests.
#include "gui/app/uviewfilter.h"

#include "collect/fmessage.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ucontrol.h"
#include "gui/view/uview.h"

namespace vorn {

// Tests single objects for searches over views and windows. The view filters share the null and
// type check made here and then decide in their own matchesView, which therefore may count on a
// real view. The window filters implement test themselves, and UWindowModelFilter leaves the
// decision to the window by sending it a message.
bool UViewFilter::test(CmObject* item)
{
    if (!item || !item->isTypeOf("UView", true))
        return false;
    return matchesView(static_cast<UView*>(item));
}

bool UViewTitleFilter::matchesView(UView* view)
{
    return view->getName().compare(title_, false) == 0;
}

bool UCanFocusFilter::matchesView(UView* view)
{
    return view->wantsFocus();
}

bool UFocusableViewFilter::matchesView(UView* view)
{
    if (!view->wantsFocus() || !view->isShown())
        return false;
    // The flag counts only against moves from a remote control; other modes still reach such a
    // view.
    if ((mode_ & kRemote) && (view->getFlags() & UView::kNoRemoteFocus))
        return false;
    for (const UView* v = view; v; v = v->getParent())
        if (!v->isEnabled())
            return false;
    URect visible;
    return view->getVisibleRect(visible);
}

bool UViewFromValueFilter::matchesView(UView* view)
{
    if (!(options_ & kAlsoHidden) && !view->isShown())
        return false;
    if (!view->isTypeOf("UControl", true))
        return false;
    if ((options_ & kMustWantFocus) && !view->wantsFocus())
        return false;
    // Compares addresses, not contents: two value objects that hold the same number do not match.
    return static_cast<UControl*>(view)->getValue() == value_;
}

bool UWindowTypeFilter::test(CmObject* item)
{
    return item && item->isTypeOf("UWindow", true) && static_cast<UWindow*>(item)->getWindowKind() == kind_;
}

UWindowModelFilter::UWindowModelFilter(CmObject* model)
    : message_(new FMessage("ModelCompare")), hasModel_(model != nullptr)
{
    message_->setObject("Model", model, false);
}

UWindowModelFilter::UWindowModelFilter(CmContainer* models)
    : message_(new FMessage("ModelCompare")), hasModel_(models != nullptr)
{
    message_->setObject("Models", models, false);
}

UWindowModelFilter::~UWindowModelFilter()
{
    // The filter made the message with new and gives up that reference here.
    message_->release();
}

bool UWindowModelFilter::test(CmObject* item)
{
    if (!hasModel_)
        return true;
    return item && item->isTypeOf("UWindow", true) && static_cast<UWindow*>(item)->notify(message_) == 1;
}

} // namespace vorn
