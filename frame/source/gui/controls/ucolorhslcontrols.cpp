// The colour wheel and the lightness bar: their geometry, drawing, cursors and drags.
#include "gui/controls/ucolorhslcontrols.h"

#include "gui/dialogs/ucolorpickers.h"

#include "gui/app/ucontroller.h"
#include "gui/controls/usprite.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/os/win/udrawport.h"
#include "gui/values/uvalue.h"

#include <algorithm>

namespace vorn {

namespace {

// Lets the user drag a cursor over a wheel for hue and saturation, or along a bar for lightness,
// and writes the result into a packed colour value. Both controls share one drag loop, which polls
// the mouse and hands each position to the control's own step. The bound value is the source for
// drawing, while the component fields carry the state of a drag. The cursor sprite is made on
// attaching and dropped on removal, so code that uses it first tests for null.
constexpr int16_t kCopyMode = 4;
// The plain cursors: a 13-pixel cross on the wheel, a 2-pixel block on the bar.
constexpr int32_t kCrossSize = 13;
constexpr int32_t kBlockHeight = 2;

// The mask drops the top byte, so 0xFF102030 is read as 0x102030.
void colourOf(UValue& value, int32_t& hue, int32_t& saturation, int32_t& lightness)
{
    UColor(uint32_t(value.getInt()) & 0xFFFFFFu).getHSL(hue, saturation, lightness);
}

int32_t packed(int32_t hue, int32_t saturation, int32_t lightness)
{
    UColor colour;
    colour.setHSL(hue, saturation, lightness);
    return int32_t(colour.getRGB());
}

// A cursor of the size around the point, drawing the bitmap or, without one, what plain draws.
USprite* makeCursor(const UPoint& point, int32_t width, int32_t height, UBitmap* bitmap,
                    void (*plain)(UDrawPort& port, const URect& rect))
{
    // Halves are integer: size 13 around x = 50 spans 44 to 56, which is 12 pixels, and a block of
    // height 2 around y = 10 spans 9 to 11.
    const URect rect(point.x - width / 2, point.y - height / 2, point.x + width / 2, point.y + height / 2);
    // The sprite's function captures the bitmap as a plain pointer without a reference, so the
    // control must keep the bitmap alive for as long as the sprite.
    auto draw = [bitmap, plain](UDrawPort& port, USprite& sprite) {
        const URect& at = sprite.getRect();
        if (bitmap) {
            port.drawBitmapAt(bitmap, UPoint(at.left, at.top), kCopyMode);
            return;
        }
        port.setBrush(UBrush(UColor(uint32_t(0))));
        plain(port, at);
    };
    auto* sprite = new USprite(rect, 0, draw, point, nullptr);
    sprite->setPosition(point);
    return sprite;
}

void drawCross(UDrawPort& port, const URect& rect)
{
    // Two bars, each 2 pixels thick, cross in the middle: a 12-pixel rectangle gives d = 6, so
    // they cover offsets 5 and 6.
    const int32_t d = (rect.right - rect.left) / 2;
    port.fillRect(URect(rect.left, rect.top + d - 1, rect.right, rect.top + d + 1));
    port.fillRect(URect(rect.left + d - 1, rect.top, rect.left + d + 1, rect.bottom));
}

void drawBlock(UDrawPort& port, const URect& rect) { port.fillRect(rect); }

// Runs turn until no mouse button is held or the event pump stops, the mouse cursor hidden and
// the value's edit open meanwhile.
template <class Turn>
void runDrag(UControl& control, UValue& value, Turn turn)
{
    // Without a controller there is no cursor to hide and no events to pump, so the loop ends
    // after one pass.
    UController* controller = UController::instance();
    if (controller)
        controller->showCursor(-1);
    value.beginEdit();
    // The body runs before the button is tested, so a click released at once is still applied.
    // Yielding lets other events run in mid-drag, which is why callers hold references to the
    // control and the value.
    do {
        UPoint mouse;
        if (control.getMousePosition(mouse))
            turn(mouse);
    } while (control.getMouseButtons() != 0 && controller && controller->yieldStep());
    // Closes the edit opened before the loop, so the whole drag lies within one begin and end
    // pair; the cursor count is likewise restored by the opposite step.
    value.endEdit(true);
    if (controller)
        controller->showCursor(1);
}

} // namespace

// ---- UColorHueSatControl

UColorHueSatControl::UColorHueSatControl(const URect& frame, UValue* value, UBitmap* wheel, UBitmap* cursor)
    : UControl(frame, ConstString(""), value, 0), margin_(cursor ? (cursor->getWidth() - 1) / 2 : kCrossSize / 2),
      wheel_(wheel), cursorBitmap_(cursor)
{
    if (wheel_)
        wheel_->addRef();
    if (cursorBitmap_)
        cursorBitmap_->addRef();
    // A wheel 100 wide with the plain cursor has margin 13 / 2 = 6 and gives a control 112 wide,
    // so the cursor fits even when centred on the rim.
    const int32_t width = (wheel_ ? wheel_->getWidth() : 0) + 2 * margin_;
    const int32_t height = (wheel_ ? wheel_->getHeight() : 0) + 2 * margin_;
    setFrame(URect(frame.left, frame.top, frame.left + width, frame.top + height), false);
    colourOf(*value_, hue_, saturation_, lightness_);
}

UColorHueSatControl::~UColorHueSatControl()
{
    // The cursor goes before its bitmap, because its drawing function still points to that bitmap.
    if (cursor_)
        cursor_->release();
    if (cursorBitmap_)
        cursorBitmap_->release();
    if (wheel_)
        wheel_->release();
}

// Clamped at 0 so that a frame smaller than its two margins never passes a negative size to the
// wheel's mapping.
int32_t UColorHueSatControl::innerWidth() const { return std::max(getWidth() - 2 * margin_, 0); }

int32_t UColorHueSatControl::innerHeight() const { return std::max(getHeight() - 2 * margin_, 0); }

// The wheel's mapping is the round selector's, inside the margin.
UPoint UColorHueSatControl::pointFromHueSat(int32_t hue, int32_t saturation) const
{
    const UPoint inner = URoundSelector::pointOf(innerWidth(), innerHeight(), hue, saturation);
    return UPoint(margin_ + inner.x, margin_ + inner.y);
}

bool UColorHueSatControl::hueSatFromPoint(const UPoint& point, int32_t& hue, int32_t& saturation) const
{
    // Undoes the margin offset added by pointFromHueSat, so both directions work in the wheel's
    // own coordinates.
    return URoundSelector::hueAndSaturationAt(innerWidth(), innerHeight(), UPoint(point.x - margin_, point.y - margin_),
                                              hue, saturation);
}

bool UColorHueSatControl::drawSubViews(const URect& rect)
{
    UDrawPort port(this);
    if (wheel_)
        port.drawBitmapAt(wheel_, UPoint(margin_, margin_), kCopyMode);
    if (cursor_) {
        // Read afresh from the value, not from the drag fields, so a colour set elsewhere moves
        // the cursor at the next draw.
        int32_t hue = 0, saturation = 0, lightness = 0;
        colourOf(*value_, hue, saturation, lightness);
        cursor_->setPosition(pointFromHueSat(hue, saturation));
        cursor_->show(port, URect(0, 0, getWidth(), getHeight()));
    }
    return true;
}

bool UColorHueSatControl::attached(UView* parent)
{
    // The test keeps a second attach from replacing, and so leaking, an existing sprite.
    if (!cursor_) {
        const int32_t size = cursorBitmap_ ? cursorBitmap_->getWidth() - 1 : kCrossSize;
        cursor_ = makeCursor(pointFromHueSat(hue_, saturation_), size, size, cursorBitmap_, &drawCross);
    }
    return UControl::attached(parent);
}

bool UColorHueSatControl::removed(UView* parent)
{
    if (cursor_) {
        cursor_->release();
        cursor_ = nullptr;
    }
    return UControl::removed(parent);
}

bool UColorHueSatControl::mouseDown(const UPoint& point)
{
    // Events handled during the drag may release this control or bind another value to it; the
    // drag keeps both alive and goes on editing the value it began with.
    IPtr<UColorHueSatControl> keep(this);
    IPtr<UValue> value(value_);
    // Starts one pixel off the click, so that a press without movement differs from the last
    // position and is applied.
    UPoint last(point.x, point.y - 1);
    colourOf(*value, hue_, saturation_, lightness_);
    runDrag(*this, *value, [&](UPoint mouse) {
        if (mouse.x == last.x && mouse.y == last.y)
            return;
        last = mouse;
        // Outside the circle the components are still set, with saturation at its limit, and the
        // cursor is put back at the matching point on the rim.
        if (!hueSatFromPoint(mouse, hue_, saturation_))
            mouse = pointFromHueSat(hue_, saturation_);
        // Tested on every step, since removed() may have dropped the cursor while events ran.
        if (cursor_) {
            UDrawPort port(this);
            cursor_->moveTo(port, mouse);
        }
        const int32_t colour = packed(hue_, saturation_, lightness_);
        // Neighbouring points can pack to the same colour; these cause no further change to the
        // value.
        if (colour != value->getInt())
            value->setInt(colour, true);
    });
    return true;
}

// ---- UColorLumControl

UColorLumControl::UColorLumControl(const URect& frame, UValue* value, UBitmap* cursor)
    : UControl(frame, ConstString(""), value, 0), margin_(cursor ? cursor->getHeight() / 2 : kBlockHeight / 2),
      cursorBitmap_(cursor)
{
    // Only the width follows the bitmap; the height of the frame, and with it the length of the
    // bar, stays as given.
    if (cursorBitmap_) {
        cursorBitmap_->addRef();
        setFrame(URect(frame.left, frame.top, frame.left + cursorBitmap_->getWidth(), frame.bottom), false);
    }
    colourOf(*value_, hue_, saturation_, lightness_);
}

UColorLumControl::~UColorLumControl()
{
    if (cursor_)
        cursor_->release();
    if (cursorBitmap_)
        cursorBitmap_->release();
}

// Lightness falls from 255 at row 0 to 0 at row height - margin. With height 101 and margin 1 the
// span is 100, so row 50 gives 127.5, cut to 127. An empty span gives 0 and avoids the division.
int32_t UColorLumControl::lumFromRow(int32_t y) const
{
    const int32_t span = getHeight() - margin_;
    return span > 0 ? int32_t((1.0 - double(y) / span) * 255) : 0;
}

// The reverse of lumFromRow, also truncating, so a round trip can be a row off: with height 101
// and margin 1, lightness 127 gives 101 - 49 - 1 = 51, not 50.
int32_t UColorLumControl::rowFromLum(int32_t lightness) const
{
    return getHeight() - int32_t((getHeight() - margin_) * (lightness / 255.0)) - margin_;
}

bool UColorLumControl::drawSubViews(const URect& rect)
{
    UDrawPort port(this);
    int32_t hue = 0, saturation = 0, lightness = 0;
    colourOf(*value_, hue, saturation, lightness);
    const URect inner(margin_, margin_, getWidth() - margin_, getHeight() - margin_);
    // Each row asks lumFromRow for its lightness, the same mapping the drag uses, so the colour
    // under the cursor matches the one picked.
    for (int32_t y = inner.top; y <= inner.bottom; ++y) {
        UColor colour;
        colour.setHSL(hue, saturation, lumFromRow(y));
        port.setBrush(UBrush(colour));
        port.fillRect(URect(inner.left, y, inner.right, y + 1));
    }
    if (cursor_) {
        cursor_->setPosition(UPoint(cursor_->getRect().getWidth() / 2, rowFromLum(lightness)));
        cursor_->show(port, URect(0, 0, getWidth(), getHeight()));
    }
    return true;
}

bool UColorLumControl::attached(UView* parent)
{
    if (!cursor_) {
        const int32_t width = cursorBitmap_ ? cursorBitmap_->getWidth() : getWidth();
        const int32_t height = cursorBitmap_ ? cursorBitmap_->getHeight() : kBlockHeight;
        cursor_ = makeCursor(UPoint(getWidth() / 2, rowFromLum(lightness_)), width, height, cursorBitmap_, &drawBlock);
    }
    return UControl::attached(parent);
}

bool UColorLumControl::removed(UView* parent)
{
    // Cleared after the release, so that a later attach makes a new cursor and the destructor does
    // not release this one again.
    if (cursor_) {
        cursor_->release();
        cursor_ = nullptr;
    }
    return UControl::removed(parent);
}

bool UColorLumControl::mouseDown(const UPoint& point)
{
    IPtr<UColorLumControl> keep(this);
    IPtr<UValue> value(value_);
    int32_t lastY = point.y - 1;
    int32_t ignored = 0;
    // Hue and saturation are read once and held for the whole drag. Reading them back at each step
    // would let the rounding of the packed colour shift them.
    colourOf(*value, hue_, saturation_, ignored);
    const int32_t top = margin_;
    // std::clamp requires the lower bound not to exceed the upper one, which a bar shorter than
    // two margins would otherwise break.
    const int32_t bottom = std::max(getHeight() - margin_, top);
    runDrag(*this, *value, [&](UPoint mouse) {
        // Only the row counts: moving sideways or past an end leaves y unchanged and the step
        // returns early.
        const int32_t y = std::clamp(mouse.y, top, bottom);
        if (y == lastY)
            return;
        lastY = y;
        if (cursor_) {
            UDrawPort port(this);
            cursor_->moveTo(port, UPoint(cursor_->getRect().getWidth() / 2, y));
        }
        lightness_ = lumFromRow(y);
        // At lightness 0 every hue and saturation packs to black, and the next read of the value
        // could not recover them. The lowest lightness a drag stores is therefore 1.
        if (lightness_ == 0)
            lightness_ = 1;
        const int32_t colour = packed(hue_, saturation_, lightness_);
        if (colour != value->getInt())
            value->setInt(colour, true);
    });
    return true;
}

} // namespace vorn
