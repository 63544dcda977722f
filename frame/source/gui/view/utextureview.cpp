// The texture views: reference offsets and sizes, the opacity scope, and the tiled, scaled and
// image drawing.
#include "gui/view/utextureview.h"

#include "base/classfactory.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/udibitmap.h"
#include "gui/os/osdisplay.h"
#include "gui/os/win/udrawport.h"

#include <algorithm>

namespace vorn {

namespace {

constexpr int16_t kCopy = UDrawDevice::kTransferCopy;
constexpr int16_t kKeyed = UDrawDevice::kTransferColorKey;

// The full rectangle of the monitor that contains the screen point; false when none does.
bool monitorAt(const Point& point, Rect& out)
{
    for (const OsMonitor& monitor : OsDisplay::instance().monitors())
        if (monitor.rect.pointInside(point)) {
            out = monitor.rect;
            return true;
        }
    return false;
}

int32_t positiveModulo(int32_t value, int32_t modulus)
{
    const int32_t rest = value % modulus;
    return rest < 0 ? rest + modulus : rest;
}

} // namespace

UDIBitmapAlphaScope::UDIBitmapAlphaScope(CmObject* object, int16_t alpha)
{
    if (!object || !object->isTypeOf("UDIBitmap"))
        return;
    bitmap_ = static_cast<UDIBitmap*>(object);
    saved_ = bitmap_->getOpacity();
    bitmap_->setOpacity(alpha);
}

UDIBitmapAlphaScope::~UDIBitmapAlphaScope()
{
    if (bitmap_)
        bitmap_->setOpacity(saved_);
}

MetaClass UTextureViewBase::metaClass("UTextureViewBase", nullptr, nullptr, &UView::metaClass);
MetaClass UTextureTiledView::metaClass("UTextureTiledView", nullptr, nullptr, &UTextureViewBase::metaClass);
MetaClass UTextureScaleView::metaClass("UTextureScaleView", nullptr, nullptr, &UTextureViewBase::metaClass);
MetaClass UTextureImageView::metaClass("UTextureImageView", nullptr, nullptr, &UTextureViewBase::metaClass);

UTextureViewBase::UTextureViewBase(const URect& frame, UBitmap* source, int32_t reference, int16_t alpha)
    : UView(frame, ConstString("")), source_(source), reference_(reference), alpha_(alpha)
{
}

bool UTextureViewBase::getReferenceOffset(UPoint& point) const
{
    switch (reference_) {
    case kClient:
        return true;
    case kWindow:
        localToWindow(point);
        return true;
    case kGlobal:
        localToScreen(point);
        return true;
    case kMonitor: {
        localToScreen(point);
        Rect monitor;
        if (monitorAt(point, monitor)) {
            point.x -= monitor.left;
            point.y -= monitor.top;
        }
        return true;
    }
    default:
        break;
    }
    if (reference_ < kParent || reference_ > kAncestor8)
        return false;
    const UView* view = this;
    for (int32_t step = 0; step < reference_ && view->getParent(); ++step) {
        view->localToParent(point);
        view = view->getParent();
    }
    return true;
}

bool UTextureViewBase::getReferenceSize(UPoint& size) const
{
    switch (reference_) {
    case kClient:
        size = UPoint(getWidth(), getHeight());
        return true;
    case kWindow: {
        UWindow* window = getWindow();
        size = window ? UPoint(window->getWidth(), window->getHeight()) : UPoint(0, 0);
        return true;
    }
    case kMonitor: {
        UPoint origin(0, 0);
        localToScreen(origin);
        Rect monitor;
        size = monitorAt(origin, monitor) ? UPoint(monitor.getWidth(), monitor.getHeight()) : UPoint(0, 0);
        return true;
    }
    case kGlobal: {
        const Rect screen = OsDisplay::instance().virtualScreen();
        size = UPoint(screen.getWidth(), screen.getHeight());
        return true;
    }
    default:
        break;
    }
    if (reference_ < kParent || reference_ > kAncestor8)
        return false;
    const UView* view = this;
    for (int32_t step = 0; step < reference_ && view->getParent(); ++step)
        view = view->getParent();
    size = view != this ? UPoint(view->getWidth(), view->getHeight()) : UPoint(0, 0);
    return true;
}

bool UTextureTiledView::draw(const URect& updateRect)
{
    UPoint offset(0, 0);
    if (!getReferenceOffset(offset))
        return false;
    UBitmap* bitmap = source_.get();
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return true;
    UDrawPort port(this);
    const int32_t w = bitmap->getWidth();
    const int32_t h = bitmap->getHeight();
    const int32_t px = positiveModulo(offset.x, w);
    const int32_t py = positiveModulo(offset.y, h);
    const URect size(0, 0, getWidth(), getHeight());
    // Only the tiles that meet the part to redraw are walked, in 64 bits: a view may span the
    // coordinate range. Each is drawn as far as it lies in the view.
    Rect visible;
    if (!Rect::getIntersection(size, updateRect, visible) || visible.isEmpty())
        return true;
    UDIBitmapAlphaScope scope(bitmap, alpha_);
    const int64_t firstLeft = (int64_t(visible.left) + px) / w * w - px;
    const int64_t firstTop = (int64_t(visible.top) + py) / h * h - py;
    for (int64_t top = firstTop; top < visible.bottom; top += h) {
        for (int64_t left = firstLeft; left < visible.right; left += w) {
            const Rect tile(int32_t(left), int32_t(top), int32_t(std::min<int64_t>(left + w, INT32_MAX)),
                            int32_t(std::min<int64_t>(top + h, INT32_MAX)));
            Rect d;
            if (!Rect::getIntersection(tile, size, d) || d.isEmpty())
                continue;
            const URect source(int32_t(d.left - left), int32_t(d.top - top), int32_t(d.right - left),
                               int32_t(d.bottom - top));
            port.drawBitmap(bitmap, source, URect(d), kCopy);
        }
    }
    return true;
}

bool UTextureScaleView::draw(const URect& updateRect)
{
    UPoint offset(0, 0);
    UPoint reference;
    if (!getReferenceOffset(offset) || !getReferenceSize(reference))
        return false;
    UBitmap* bitmap = source_.get();
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return true;
    UDrawPort port(this);
    const URect destination(0, 0, getWidth(), getHeight());
    const int32_t bw = bitmap->getWidth();
    const int32_t bh = bitmap->getHeight();
    URect source(destination.left + offset.x, destination.top + offset.y, destination.right + offset.x,
                 destination.bottom + offset.y);
    if (reference.x <= 0 || reference.y <= 0) {
        source = URect(0, 0, 0, 0);
    } else {
        const float fx = float(reference.x) / float(bw);
        const float fy = float(reference.y) / float(bh);
        source = URect(int32_t(float(source.left) / fx), int32_t(float(source.top) / fy),
                       int32_t(float(source.right) / fx), int32_t(float(source.bottom) / fy));
    }
    source.left = std::max(source.left, 0);
    source.top = std::max(source.top, 0);
    source.right = std::min(source.right, bw);
    source.bottom = std::min(source.bottom, bh);
    source.right = std::max(source.right, source.left);
    source.bottom = std::max(source.bottom, source.top);
    UDIBitmapAlphaScope scope(bitmap, alpha_);
    if (!source.isEmpty())
        port.drawBitmap(bitmap, source, destination, kCopy);
    return true;
}

UTextureImageView::UTextureImageView(const URect& frame, UDIBitmap* source, int16_t alpha)
    : UTextureViewBase(frame, source, kClient, alpha)
{
}

bool UTextureImageView::draw(const URect& updateRect)
{
    UBitmap* bitmap = source_.get();
    if (!bitmap)
        return false;
    Rect r;
    if (!Rect::getIntersection(URect(0, 0, bitmap->getWidth(), bitmap->getHeight()), updateRect, r) || r.isEmpty())
        return true;
    UDrawPort port(this);
    UDIBitmapAlphaScope scope(bitmap, alpha_);
    port.drawBitmap(bitmap, URect(r), URect(r), kKeyed);
    return true;
}

} // namespace vorn
