// UOverlayWindow: a window that floats over an owner view and carries drawing laid over it.
#pragma once

#include "gui/app/uwindow.h"

namespace vorn {

// Window kind 6. The owner view is not retained: whoever makes the overlay keeps the owner
// alive while the overlay exists. GUI thread only.
class UOverlayWindow : public UWindow
{
public:
    VORN_DECLARE_CMCLASS(UOverlayWindow, UWindow)

    // A closed window over owner whose client area is clientRect (screen coordinates).
    UOverlayWindow(UView* owner, const URect& clientRect);

    int32_t getWindowKind() const override { return 6; }

    UView* getOwnerView() const { return owner_; }
    // Where the overlay's client origin lies in the owner's window: the top-left corner of the
    // part of the owner that shows, which the overlay covers. (0, 0) without owner.
    UPoint getOriginInOwnerWindow() const;

private:
    UView* owner_;
};

} // namespace vorn
