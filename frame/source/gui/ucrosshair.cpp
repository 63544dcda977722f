// UCrossHairCursor and the cross-hair settings.
#include "gui/ucrosshair.h"

#include "gui/os/win/udrawport.h"
#include "gui/view/uview.h"

namespace vorn {

namespace {

// The even coordinate at or below, and at or above, the value.
int32_t evenBelow(int32_t value)
{
    // Clearing the lowest bit rounds down for negative values too: 7 gives 6, 8 stays 8 and -3
    // gives -4.
    return value & ~1;
}

int32_t evenAbove(int32_t value)
{
    // 7 gives 8, while 8 stays 8 because the added 1 is cleared again.
    return (value + 1) & ~1;
}

} // namespace

CrossHairSettings& CrossHairSettings::global()
{
    static CrossHairSettings settings;
    return settings;
}

UCrossHairCursor::UCrossHairCursor(UView* viewer, uint32_t options) : viewer_(viewer), options_(options)
{
    // In a constructor this runs the class's own updateStyle, even if a subclass overrides it.
    updateStyle();
}

// Copies the settings and repaints nothing, so a shown cross-hair keeps its pixels until its bands
// are next drawn.
void UCrossHairCursor::updateStyle()
{
    const CrossHairSettings& settings = CrossHairSettings::global();
    pen_.color = UColor(settings.lineColor);
    pen_.style = int16_t(settings.lineStyle);
    mask_.color = UColor(settings.maskColor);
    mask_.alpha = 0.8f;
    maskWidth_ = settings.maskWidth;
}

void UCrossHairCursor::getBands(URect& horizontal, URect& vertical) const
{
    const int32_t w = maskWidth_;
    const int32_t width = viewer_ ? viewer_->getWidth() : 0;
    const int32_t height = viewer_ ? viewer_->getHeight() : 0;
    // The band is wider than the strip draw fills. With w = 2 and y = 100 it spans 98 to 104,
    // while the fill spans 99 to 102. A switched-off line gets an empty rectangle, which the
    // callers skip.
    horizontal = (options_ & kNoHorizontal) ? URect() : URect(0, position_.y - w, width, position_.y + 2 * w);
    vertical = (options_ & kNoVertical) ? URect() : URect(position_.x - w, 0, position_.x + 2 * w, height);
}

void UCrossHairCursor::invalidate(uint32_t flags)
{
    if (!viewer_)
        return;
    URect horizontal;
    URect vertical;
    getBands(horizontal, vertical);
    // moveTo relies on the immediate path: it sets keptLines_ only around this call, so draw has
    // to run before the call returns.
    const bool immediate = (flags & kNoImmediatePaint) == 0;
    auto mark = [&](const URect& band) {
        if (band.isEmpty())
            return;
        if (immediate)
            viewer_->updateRect(band);
        else
            viewer_->invalidRect(band);
    };
    if (!(flags & kSkipHorizontal))
        mark(horizontal);
    if (!(flags & kSkipVertical))
        mark(vertical);
}

void UCrossHairCursor::show()
{
    if (isShown())
        return;
    // The shown bit is set before the repaint, because draw tests it.
    state_ |= 1;
    invalidate(0);
}

void UCrossHairCursor::hide()
{
    if (!isShown())
        return;
    // Cleared first, so that the repaint leaves the lines out.
    state_ &= ~1u;
    invalidate(kNoImmediatePaint);
}

void UCrossHairCursor::moveTo(const UPoint& point)
{
    if (point.x == position_.x && point.y == position_.y)
        return;
    // A line keeps its place when its own coordinate is unchanged. From (10, 20) to (15, 20) the
    // horizontal line is kept and only the vertical band is redrawn. Both flags cannot be set,
    // since an unchanged point has returned above.
    const uint32_t kept = (point.y == position_.y ? uint32_t(kSkipHorizontal) : 0u) |
                          (point.x == position_.x ? uint32_t(kSkipVertical) : 0u);
    const bool wasShown = isShown();
    if (wasShown) {
        // The old bands are redrawn without the cross-hair; lines that keep their place are
        // drawn back where the other band crossed them.
        state_ &= ~1u;
        keptLines_ = kept;
        // This has to come before position_ changes, since getBands works out the old bands from
        // it.
        invalidate(kept);
        keptLines_ = 0;
    }
    position_ = point;
    if (wasShown) {
        state_ |= 1;
        invalidate(kept);
    }
}

void UCrossHairCursor::draw(UDrawPort& port, const URect& update)
{
    // keptLines_ lets a hidden cross-hair through while moveTo erases the old bands.
    if (!viewer_ || (!isShown() && keptLines_ == 0))
        return;
    URect horizontal;
    URect vertical;
    getBands(horizontal, vertical);
    const bool meets = (!horizontal.isEmpty() && Rect::intersects(horizontal, update)) ||
                       (!vertical.isEmpty() && Rect::intersects(vertical, update));
    if (!meets)
        return;
    const int32_t w = maskWidth_;
    const int32_t x = position_.x;
    const int32_t y = position_.y;
    const bool withHorizontal = !(options_ & kNoHorizontal);
    const bool withVertical = !(options_ & kNoVertical);
    port.setBrush(mask_);
    port.setPen(pen_);
    // Both strips are filled before either line is drawn, so that neither strip tints the other's
    // line.
    if (isShown()) {
        if (withVertical)
            port.fillRect(URect(x - w + 1, 0, x + w, viewer_->getHeight()));
        if (withHorizontal)
            port.fillRect(URect(0, y - w + 1, viewer_->getWidth(), y + w));
        if (withVertical) {
            port.moveTo(UPoint(x, 0));
            port.lineTo(UPoint(x, viewer_->getHeight()));
        }
        if (withHorizontal) {
            port.moveTo(UPoint(0, y));
            port.lineTo(UPoint(viewer_->getWidth(), y));
        }
        return;
    }
    // A kept line is drawn back only across the other line's band.
    if ((keptLines_ & kSkipHorizontal) && withHorizontal && !vertical.isEmpty()) {
        // With x = 100 and w = 2 the vertical band is 98 to 104, so the kept line is redrawn from
        // 96 to 106. Both ends are even, as is the full line's start at 0.
        const int32_t left = evenBelow(vertical.left - 1);
        const int32_t right = evenAbove(vertical.right + 1);
        port.fillRect(URect(left, y - w + 1, right, y + w));
        port.moveTo(UPoint(left, y));
        port.lineTo(UPoint(right, y));
    }
    if ((keptLines_ & kSkipVertical) && withVertical && !horizontal.isEmpty()) {
        const int32_t top = evenBelow(horizontal.top - 1);
        const int32_t bottom = evenAbove(horizontal.bottom + 1);
        port.fillRect(URect(x - w + 1, top, x + w, bottom));
        port.moveTo(UPoint(x, top));
        port.lineTo(UPoint(x, bottom));
    }
}

} // namespace vorn
