// USprite: saving and restoring the pixels under the image, and the buffered move that exchanges
// only the strips a move uncovers and covers.
#include "gui/controls/usprite.h"

#include "base/classfactory.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"

#include <new>
#include <utility>

namespace vorn {

namespace {

// Keeps the pixels beneath a movable image in a bitmap, so that the image can be taken away
// without redrawing what lies under it. show saves the pixels and then calls the draw callback,
// hide puts them back, and moveTo does both in turn or, double buffered, exchanges only the strips
// that change. The saved pixels are laid out relative to rect_, so a visible sprite has to be
// moved through moveTo; setPosition alone would make hide restore them in the wrong place.
FUnknown* createSprite() { return new USprite(URect(), 0, nullptr, UPoint(), nullptr); }

constexpr int16_t kCopy = UDrawDevice::kTransferCopy;

URect movedBy(const URect& r, int32_t dx, int32_t dy) { return URect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy); }

} // namespace

MetaClass USprite::metaClass("USprite", createSprite, nullptr, &CmObject::metaClass);

// The hotspot is kept relative to the corner: a rectangle at (100, 50) with hotspot (108, 54)
// stores (8, 4).
USprite::USprite(const URect& rect, uint32_t flags, DrawCallback draw, const UPoint& hotspot, void* userData)
    : draw_(std::move(draw)), rect_(rect), hotspot_(hotspot.x - rect.left, hotspot.y - rect.top),
      userData_(userData), flags_(flags)
{
    allocateBuffers();
}

// Gets buffers of its own; the saved pixels and the visible state are not copied.
USprite::USprite(const USprite& other)
    : CmObject(other), draw_(other.draw_), rect_(other.rect_), bounds_(other.bounds_), hotspot_(other.hotspot_),
      position_(other.position_), userData_(other.userData_), flags_(other.flags_)
{
    allocateBuffers();
}

USprite::~USprite()
{
    if (saveUnder_)
        saveUnder_->release();
    if (spare_)
        spare_->release();
}

// Null when either the object or its screen bitmap cannot be made; the users of the buffers test
// for that.
UBitmap* USprite::makeBuffer(int32_t width, int32_t height)
{
    auto* bitmap = new (std::nothrow) UBitmap(Point(width, height));
    if (bitmap && !bitmap->createScreenBitmap()) {
        bitmap->release();
        return nullptr;
    }
    return bitmap;
}

void USprite::allocateBuffers()
{
    if (saveUnder_)
        saveUnder_->release();
    saveUnder_ = makeBuffer(rect_.getWidth(), rect_.getHeight());
    if (spare_)
        spare_->release();
    spare_ = (flags_ & kDoubleBuffered) ? makeBuffer(rect_.getWidth(), rect_.getHeight()) : nullptr;
}

void USprite::setPosition(const UPoint& point)
{
    if (point == position_)
        return;
    position_ = point;
    rect_.moveTo(Point(point.x - hotspot_.x, point.y - hotspot_.y));
}

void USprite::setSize(const UPoint& size)
{
    if (size.x == rect_.getWidth() && size.y == rect_.getHeight())
        return;
    rect_.right = rect_.left + size.x;
    rect_.bottom = rect_.top + size.y;
    // The new buffers replace the old ones, and any saved pixels are lost with them.
    allocateBuffers();
}

void USprite::saveFromPort(UDrawPort& port, const URect& rect, UBitmap* into, const URect& destination)
{
    UDrawDevice* device = port.getDevice();
    if (!device || !device->isTypeOf("UPhysicalDrawDevice"))
        return;
    Rect source = rect;
    // The device is read directly, so the source must be in its coordinates; the destination stays
    // in those of the bitmap.
    port.getTransform().transformRect(source);
    into->copyFromDevice(*static_cast<UPhysicalDrawDevice*>(device), source, destination);
}

void USprite::drawClipped(UDrawPort& port, const URect& rect)
{
    if (!draw_)
        return;
    URect saved;
    port.getClipRect(saved);
    port.setClipRect(rect);
    draw_(port, *this);
    port.setClipRect(saved);
}

void USprite::show(UDrawPort& port, const URect& clip)
{
    visible_ = true;
    if (!saveUnder_)
        return;
    Rect r;
    if (!Rect::getIntersection(rect_, clip, r) || r.isEmpty())
        return;
    URect portClip;
    port.getClipRect(portClip);
    if (!Rect::getIntersection(r, portClip, r) || r.isEmpty())
        return;
    // Has to come before the drawing, or the image would be saved as its own background.
    saveFromPort(port, r, saveUnder_, movedBy(r, -rect_.left, -rect_.top));
    drawClipped(port, r);
}

void USprite::hide(UDrawPort& port)
{
    if (!visible_)
        return;
    visible_ = false;
    if (saveUnder_)
        port.drawBitmap(saveUnder_, URect(0, 0, saveUnder_->getWidth(), saveUnder_->getHeight()), rect_, kCopy);
}

void USprite::moveTo(UDrawPort& port, const UPoint& point)
{
    if (point == position_)
        return;
    // A false from moveBuffered has changed nothing yet, so hiding and showing can take over.
    if ((flags_ & kDoubleBuffered) && visible_ && moveBuffered(port, point))
        return;
    const bool wasVisible = visible_;
    if (wasVisible)
        hide(port);
    setPosition(point);
    if (wasVisible)
        show(port, rect_);
}

bool USprite::moveBuffered(UDrawPort& port, const UPoint& point)
{
    URect next = rect_;
    next.moveTo(Point(point.x - hotspot_.x, point.y - hotspot_.y));
    if (!Rect::intersects(rect_, next) || !saveUnder_ || !spare_)
        return false;
    Rect oldA, oldB, overlap, newA, newB, unused;
    rect_.splitMove(next, oldA, oldB, overlap);
    next.splitMove(rect_, newA, newB, unused);
    // For a 32 x 32 sprite moved 4 to the right, a strip of 4 x 32 is restored on the left, 28 x
    // 32 are carried over and a strip of 4 x 32 is saved on the right.
    for (const Rect& strip : {oldA, oldB})
        if (!strip.isEmpty())
            port.drawBitmap(saveUnder_, movedBy(strip, -rect_.left, -rect_.top), strip, kCopy);
    // Carried over from the old buffer, because on the screen the image itself covers these
    // pixels.
    if (!overlap.isEmpty())
        spare_->copyFromBitmap(saveUnder_, movedBy(overlap, -rect_.left, -rect_.top),
                               movedBy(overlap, -next.left, -next.top), kCopy);
    for (const Rect& strip : {newA, newB})
        if (!strip.isEmpty())
            saveFromPort(port, strip, spare_, movedBy(strip, -next.left, -next.top));
    // The spare now holds the full background of the new place; buffer and rectangle must change
    // together, before the callback sees the sprite.
    std::swap(saveUnder_, spare_);
    position_ = point;
    rect_ = next;
    drawClipped(port, rect_);
    return true;
}

} // namespace vorn
