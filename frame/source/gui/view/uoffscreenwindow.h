// UOffscreenWindow, a window that is never shown and draws its views into a bitmap, and
// renderViewToBitmap, which renders one view that way.
#pragma once

#include "gui/app/uwindow.h"

#include <cstdint>

namespace vorn {

class UDIBitmap;
class UOffscreen;

// GUI thread only. Counts as attached only while it renders, so that its views draw as if shown.
class UOffscreenWindow : public UWindow
{
public:
    VORN_DECLARE_CMCLASS(UOffscreenWindow, UWindow)

    explicit UOffscreenWindow(int32_t pixelDepth);

    CmObject* clone() const override { return new UOffscreenWindow(pixelDepth_); }
    bool isAttached() const override { return offscreen_ != nullptr; }
    int32_t getWindowKind() const override { return 8; }

    // Sizes the window to its visible children and draws everything into a new bitmap of that
    // size, owned by the caller; null when the size is empty or no pixels can be had.
    UDIBitmap* renderToBitmap();

protected:
    ~UOffscreenWindow() override = default;

private:
    int32_t pixelDepth_;
    UOffscreen* offscreen_ = nullptr;
};

// Puts the view (taking the caller's reference) into a 32-bit offscreen window, renders it and
// destroys the window with the view; the bitmap (owned by the caller) or null.
UDIBitmap* renderViewToBitmap(UView* view);

} // namespace vorn
