// UOverlayWindow: the owner view and the place of the overlay over it.
#include "gui/app/uoverlaywindow.h"

#include "base/classfactory.h"

namespace vorn {

MetaClass UOverlayWindow::metaClass("UOverlayWindow", nullptr, nullptr, &UWindow::metaClass);

UOverlayWindow::UOverlayWindow(UView* owner, const URect& clientRect)
    : UWindow(clientRect, ConstString()), owner_(owner)
{
}

UPoint UOverlayWindow::getOriginInOwnerWindow() const
{
    UPoint corner(0, 0);
    if (!owner_)
        return corner;
    URect visible;
    owner_->getVisibleRect(visible);
    corner = UPoint(visible.left, visible.top);
    return owner_->localToWindow(corner);
}

} // namespace vorn
