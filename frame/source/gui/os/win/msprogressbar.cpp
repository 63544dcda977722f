// MsProgressBar: position and moving-block steps from the value, and drawing.
#include "gui/os/win/msprogressbar.h"

#include "gui/controls/uplatformcontrol.h"
#include "gui/os/osgraphics.h"
#include "gui/values/uvalue.h"

#include <algorithm>

namespace vorn {

namespace {

const OsColorRef kTrack = osRgb(0xE6, 0xE6, 0xE6);
const OsColorRef kBorder = osRgb(0xBC, 0xBC, 0xBC);
const OsColorRef kFill = osRgb(0x06, 0xB0, 0x25);

} // namespace

MsProgressBar::MsProgressBar(UPlatformControl* control) : MsControl(control)
{
    // A null control is accepted here and gives an ordinary bar, while updateStyle needs a
    // control.
    indeterminate_ = control && (control->getStyle() & kIndeterminateStyle) != 0 ? 1 : 0;
}

void MsProgressBar::setValue(UValue* value)
{
    if (indeterminate_) {
        // The value is not read here, so even a null one advances the block; step 29 is followed
        // by 0.
        marqueeStep_ = (marqueeStep_ + 1) % kMarqueeSteps;
    } else if (value) {
        // A position that is no number (a broken range) shows as empty.
        const float normal = value->getNormalized();
        // A NaN fails the comparison and ends as 0, so it never reaches the conversion to int32_t.
        const float x = normal > 0.0f ? std::min(normal, 1.0f) : 0.0f;
        // Adding 0.5 before the cut rounds to the nearest: 0.376 becomes 38.
        position_ = int32_t(x * 100.0f + 0.5f);
    }
    if (native_)
        native_->invalidateAll();
}

void MsProgressBar::updateStyle()
{
    indeterminate_ = (control_->getStyle() & kIndeterminateStyle) != 0 ? 1 : 0;
    if (native_)
        native_->invalidateAll();
}

Rect MsProgressBar::filledRect() const
{
    const Rect area = clientArea();
    const Rect inner(area.left + 1, area.top + 1, area.right - 1, area.bottom - 1);
    if (inner.isEmpty())
        return Rect();
    const int32_t width = inner.getWidth();
    if (indeterminate_) {
        const int32_t block = std::max(1, width / 4);
        // The block starts wholly left of the bar and moves over width + block. With a width of
        // 100 the block is 25: step 0 lies at -25 and is clipped to nothing, step 15 covers 37 to
        // 62, and step 29 covers 95 to 100.
        const int32_t left = inner.left - block + (width + block) * marqueeStep_ / kMarqueeSteps;
        return Rect(std::max(inner.left, left), inner.top, std::min(inner.right, left + block), inner.bottom);
    }
    // Multiplying before dividing keeps the precision: a width of 198 at position 50 fills 99.
    return Rect(inner.left, inner.top, inner.left + width * position_ / 100, inner.bottom);
}

void MsProgressBar::paint(OsGraphics& g)
{
    const Rect area = clientArea();
    // The border colour fills everything, and the track drawn over it one pixel smaller on each
    // side leaves the frame visible.
    g.fillRect(area, OsBrush{OsBrushStyle::solid, kBorder, nullptr});
    g.fillRect(Rect(area.left + 1, area.top + 1, area.right - 1, area.bottom - 1),
               OsBrush{OsBrushStyle::solid, kTrack, nullptr});
    const Rect filled = filledRect();
    if (!filled.isEmpty())
        g.fillRect(filled, OsBrush{OsBrushStyle::solid, kFill, nullptr});
}

} // namespace vorn
