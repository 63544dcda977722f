// UView: the drawing pass through the tree, the visibility clip, invalidation and snapshots.
#include "gui/view/uview.h"

#include "base/saturatedcoordinate.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/udelegatingscheme.h"

namespace vorn {

namespace {

// Moves the rectangle, its edges held at the ends of int32: a skin may place views anywhere.
void offsetRect(Rect& r, int64_t dx, int64_t dy)
{
    // The offsets are 64-bit, so the sums cannot wrap before they are clamped. Each edge is held
    // on its own, so a rectangle pushed past the end of the range gets narrower or empty instead
    // of turning up on the other side.
    r = Rect(saturatedCoordinate(r.left + dx), saturatedCoordinate(r.top + dy), saturatedCoordinate(r.right + dx),
             saturatedCoordinate(r.bottom + dy));
}

} // namespace

bool UView::draw(const URect& updateRect)
{
    drawContent(updateRect);
    URect r(updateRect);
    clipRectTo(r, sizeRect_);
    // From own into client coordinates: with sizeRect_ starting at (5, 20), an update of (10, 30,
    // 50, 60) reaches the children as (5, 10, 45, 40). The cast comes before the minus because the
    // lowest int32 has no int32 negative.
    offsetRect(r, -int64_t(sizeRect_.left), -int64_t(sizeRect_.top));
    drawSubViews(r);
    // Comes after the children so that the focus mark lies on top of them. A view that wants the
    // focus but does not hold it also gets the call, with false.
    if (wantsFocus()) {
        UWindow* window = getWindow();
        UDesktop* desktop = UDesktop::peek();
        drawFocus(window && desktop && desktop->getFocusView() == this);
    }
    return true;
}

bool UView::drawSubViews(const URect& rect)
{
    // The port saves the device's clip, narrows it to this view's visible part and puts it back
    // when it goes, so nothing a child changes on the clip outlives the pass.
    UDrawPort port(this);
    // Walks a copy because a child's draw may change the list; the parent check passes over a
    // child that has moved elsewhere by then.
    for (UView* child : subViewsSnapshot()) {
        if (!child->isVisible() || child->parent_ != this)
            continue;
        URect r(rect);
        clipRectTo(r, child->frameRect_);
        if (r.getWidth() <= 0 || r.getHeight() <= 0)
            continue;
        // A child frame of (10, 10, 60, 40) and a rect of (0, 0, 30, 30) meet in (10, 10, 30, 30),
        // which the child receives as (0, 0, 20, 20).
        offsetRect(r, -int64_t(child->frameRect_.left), -int64_t(child->frameRect_.top));
        child->draw(r);
    }
    return true;
}

bool UView::getVisibleRect(URect& out) const
{
    // Carries the client area up the parent chain, cutting it to every ancestor's sizeRect_, while
    // dx and dy sum the offsets for the way back. A 50 wide view at x 80 in a parent 100 wide is
    // cut to 80..100 and comes back as 0..20.
    URect r(sizeRect_);
    int64_t dx = frameRect_.left;
    int64_t dy = frameRect_.top;
    offsetRect(r, dx, dy);
    for (const UView* a = parent_; a; a = a->parent_) {
        offsetRect(r, a->sizeRect_.left, a->sizeRect_.top);
        dx += a->sizeRect_.left;
        dy += a->sizeRect_.top;
        clipRectTo(r, a->sizeRect_);
        offsetRect(r, a->frameRect_.left, a->frameRect_.top);
        dx += a->frameRect_.left;
        dy += a->frameRect_.top;
    }
    // Back through every offset, and from own into client coordinates.
    offsetRect(r, -dx - sizeRect_.left, -dy - sizeRect_.top);
    out = r;
    return !r.isEmpty();
}

bool UView::getVisibleFrame(URect& out) const
{
    // The frame is already in the parent's client coordinates, so the sums start at 0 and the
    // view's own corner is taken off only at the end.
    URect r(frameRect_);
    int64_t dx = 0;
    int64_t dy = 0;
    for (const UView* a = parent_; a; a = a->parent_) {
        offsetRect(r, a->sizeRect_.left, a->sizeRect_.top);
        dx += a->sizeRect_.left;
        dy += a->sizeRect_.top;
        clipRectTo(r, a->sizeRect_);
        offsetRect(r, a->frameRect_.left, a->frameRect_.top);
        dx += a->frameRect_.left;
        dy += a->frameRect_.top;
    }
    offsetRect(r, -dx - frameRect_.left, -dy - frameRect_.top);
    out = r;
    return !r.isEmpty();
}

bool UView::invalidRect(const URect& rect)
{
    UWindow* window = getWindow();
    if (!window || !isShown())
        return false;
    // The answer is not needed: when nothing is visible the rectangle is empty, and clipping to it
    // leaves r empty too.
    URect visible;
    getVisibleRect(visible);
    URect r(rect);
    clipRectTo(r, visible);
    UPoint offset(0, 0);
    addOffsetToWindow(offset);
    offsetRect(r, offset.x, offset.y);
    return window->invalidRect(r);
}

bool UView::updateRect(const URect& rect)
{
    if (!isShown())
        return true;
    invalidRect(rect);
    if (!isCollectingUpdates())
        if (UWindow* window = getWindow())
            window->redraw();
    return true;
}

bool UView::invalidate()
{
    return invalidRect(URect(0, 0, getWidth(), getHeight()));
}

bool UView::invalidateFrame()
{
    // Unlike invalidate, this also covers the border between the frame and the client area.
    return parent_ ? parent_->invalidRect(frameRect_) : false;
}

bool UView::updateNow()
{
    URect visible;
    if (!getVisibleRect(visible))
        return true;
    return updateRect(visible);
}

UScheme* UView::getScheme() const
{
    if (parent_)
        return parent_->getScheme();
    return UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
}

const UBrush& UView::getBackgroundBrush() const
{
    if (parent_)
        return parent_->getBackgroundBrush();
    if (UScheme* scheme = getScheme())
        return scheme->getBrush(UScheme::kWindowBack);
    // No scheme is made any more while the process shuts down.
    static const UBrush* white = new UBrush(UColor(uint32_t(0xFFFFFF)));
    // Made once and never deleted, so the reference stays valid while other statics are destroyed.
    return *white;
}

UBitmap* UView::createSnapshot(bool withFrame, int32_t zoomX, int32_t zoomY)
{
    URect area = withFrame ? frameRect_ : sizeRect_;
    UWindow* window = getWindow();
    // Inside a window the picture is cut out of a snapshot of the whole window, and the zoom is
    // not applied.
    if (window && window != this) {
        UBitmap* whole = window->createSnapshot(true, 1, 1);
        if (!whole)
            return nullptr;
        UPoint origin(0, 0);
        ownToWindow(origin);
        if (!withFrame)
            origin = UPoint(saturatedCoordinate(int64_t(origin.x) + sizeRect_.left),
                            saturatedCoordinate(int64_t(origin.y) + sizeRect_.top));
        UBitmap* part = whole->copyRect(saturatedRect(origin, area.getWidth(), area.getHeight()));
        whole->release();
        return part;
    }
    int32_t width = area.getWidth();
    int32_t height = area.getHeight();
    if (width <= 0 || height <= 0)
        return nullptr;
    UDIBitmap* bitmap = new UDIBitmap(Point(width, height), 32);
    if (!bitmap->hasPixels()) {
        bitmap->release();
        return nullptr;
    }
    UOffscreen* offscreen = new UOffscreen(bitmap, this);
    // The views of the tree find the offscreen as this view's device for the duration.
    UDrawDevice* previous = drawDevice_;
    // Set directly, without touching reference counts, so the previous device must be put back
    // before the offscreen is released.
    drawDevice_ = offscreen;
    {
        URect bounds(0, 0, width, height);
        UDrawPort port(this, offscreen, bounds);
        port.scaleBy(UPoint(zoomX, zoomY));
        // Calls drawContent and drawSubViews instead of draw, so this view's own focus mark stays
        // out of the picture.
        if (withFrame)
            drawContent(bounds);
        URect client(bounds);
        if (withFrame) {
            clipRectTo(client, sizeRect_);
            offsetRect(client, -int64_t(sizeRect_.left), -int64_t(sizeRect_.top));
        }
        drawSubViews(client);
    }
    drawDevice_ = previous;
    offscreen->release();
    return bitmap;
}

} // namespace vorn
