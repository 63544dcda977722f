// UOffscreenWindow: rendering its view tree into a bitmap through an offscreen surface.
#include "gui/view/uoffscreenwindow.h"

#include "base/classfactory.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uoffscreen.h"

namespace vorn {

// Renders a view tree that never reaches the screen into a bitmap. renderToBitmap sizes the window
// to its children, sets an offscreen surface as its draw device, draws, and takes the surface away
// again; renderViewToBitmap wraps this for one view.
MetaClass UOffscreenWindow::metaClass("UOffscreenWindow", nullptr, nullptr, &UWindow::metaClass);

UOffscreenWindow::UOffscreenWindow(int32_t pixelDepth)
    : UWindow(URect(0, 0, 1, 1), 0, ConstString("")), pixelDepth_(pixelDepth)
{
}

UDIBitmap* UOffscreenWindow::renderToBitmap()
{
    bool anyShown = false;
    for (UView* child = getFirstSubView(); child && !anyShown; child = getNextSubView(child))
        anyShown = child->isVisible();
    // Without a visible child the window has no extent to render.
    if (!anyShown)
        return nullptr;
    sizeToSubViews(0, 0);
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    if (width <= 0 || height <= 0)
        return nullptr;
    auto* bitmap = new UDIBitmap(Point(width, -height), pixelDepth_);
    if (!bitmap->hasPixels()) {
        bitmap->release();
        return nullptr;
    }
    // The local reference can be released once the window owns the device. offscreen_ must be set
    // before draw, since isAttached depends on it, and cleared before the device goes.
    auto* offscreen = new UOffscreen(bitmap, this);
    setOwnedDrawDevice(offscreen);
    offscreen_ = offscreen;
    offscreen->release();
    draw(URect(0, 0, width, height));
    offscreen_ = nullptr;
    setOwnedDrawDevice(nullptr);
    return bitmap;
}

UDIBitmap* renderViewToBitmap(UView* view)
{
    if (!view)
        return nullptr;
    auto* window = new UOffscreenWindow(32);
    window->addView(view);
    UDIBitmap* bitmap = window->renderToBitmap();
    // The bitmap has its own reference, so it outlasts the window.
    window->release();
    return bitmap;
}

} // namespace vorn
