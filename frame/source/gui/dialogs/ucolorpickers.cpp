// The colour circle and the luminance bar of the colour set-up.
#include "gui/dialogs/ucolorpickers.h"

#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/uwindow.h"
#include "gui/controls/usprite.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/os/win/udrawport.h"

#include <cmath>
#include <cstdlib>

namespace vorn {

namespace {

// Converts between pointer positions and colour components for a disc, where angle is hue and
// distance is saturation, and for a vertical luminance bar. The values are the state, and a sprite
// made on attaching marks them on screen. A press runs a polling loop that updates values and
// marker and notifies the window until the buttons are up. The setters move the marker without
// notifying, so a window can push values back without an echo.
constexpr double kHalfPi = 1.570796325;
constexpr double kPi = 3.14159265;
constexpr double kThreeHalfPi = 4.7123889750000005;
constexpr double kTwoPi = 6.2831853;

// A null luminance leaves "Lum" out, so the receiver can tell a disc drag from a bar drag. The
// message lives on this stack frame and must not be kept after notify returns.
void sendChange(UView& sender, int32_t hue, int32_t saturation, const int32_t* luminance)
{
    UWindow* window = sender.getWindow();
    if (!window)
        return;
    FMessage message("HLS Change");
    message.setInt("Hue", hue);
    message.setInt("Sat", saturation);
    if (luminance)
        message.setInt("Lum", *luminance);
    message.setObject("Sender", &sender, false);
    window->notify(&message);
}

void releaseMarker(USprite*& marker)
{
    if (!marker)
        return;
    marker->release();
    marker = nullptr;
}

} // namespace

// ---- URoundSelector

URoundSelector::URoundSelector(const URect& frame, UBitmap* bitmap) : UImage(frame, bitmap) {}

URoundSelector::~URoundSelector()
{
    releaseMarker(marker_);
}

// dx and dy run from the point to the centre, so positive means left of it and above it. In a 100
// by 100 circle, (25, 75) gives dx 25, dy -25, an angle of three eighths of a turn, hue 95 and
// saturation 180. Both results are written for points outside the rim too, which mouseDown relies
// on.
bool URoundSelector::hueAndSaturationAt(int32_t width, int32_t height, const UPoint& point, int32_t& hue,
                                        int32_t& saturation)
{
    const double radius = width * 0.5;
    const int32_t dx = width / 2 - point.x;
    const int32_t dy = height / 2 - point.y;
    double angle = 0;
    double distance = 0;
    // Taking the axes first keeps the exact centre away from a division by zero: it reads as hue
    // 191 with saturation 0.
    if (dy == 0) {
        angle = dx > 0 ? kHalfPi : kThreeHalfPi;
        distance = std::abs(dx);
    } else if (dx == 0) {
        angle = dy < 0 ? kPi : 0;
        distance = std::abs(dy);
    } else {
        // asin covers just a quarter turn here, so each quadrant adds its own offset.
        distance = std::sqrt(double(dx) * dx + double(dy) * dy);
        if (dx > 0 && dy > 0)
            angle = std::asin(dx / distance);
        else if (dx > 0)
            angle = std::asin(-dy / distance) + kHalfPi;
        else if (dy < 0)
            angle = std::asin(-dx / distance) + kPi;
        else
            angle = kTwoPi - std::asin(-dx / distance);
    }
    const bool inside = distance <= radius;
    if (!inside)
        distance = radius;
    hue = int32_t(std::trunc(angle / kTwoPi * 255));
    saturation = radius > 0 ? int32_t(std::trunc(distance / radius * 255)) : 0;
    return inside;
}

// The inverse of hueAndSaturationAt, short by up to a pixel because offsets are cut towards the
// centre: in a 100 by 100 circle, (0, 50) reads as hue 63, saturation 255, which comes back as (1,
// 50).
UPoint URoundSelector::pointOf(int32_t width, int32_t height, int32_t hue, int32_t saturation)
{
    const double angle = hue / 255.0 * kTwoPi;
    const double radius = (width / 2) * (saturation / 255.0);
    return UPoint(width / 2 - int32_t(std::trunc(std::sin(angle) * radius)),
                  height / 2 - int32_t(std::trunc(std::cos(angle) * radius)));
}

UPoint URoundSelector::getMarkerPoint() const
{
    if (!marker_)
        return UPoint(0, 0);
    const UPoint& position = marker_->getPosition();
    return UPoint(position.x, position.y);
}

// Places the sprite without touching hue_ or saturation_, so callers set those themselves. Without
// a window there is nothing to draw on and just the position is recorded.
void URoundSelector::moveMarker(const UPoint& point)
{
    if (!marker_)
        return;
    if (getWindow()) {
        UDrawPort port(this);
        marker_->moveTo(port, point);
    } else {
        marker_->setPosition(point);
    }
}

void URoundSelector::setHueAndSaturation(int32_t hue, int32_t saturation)
{
    if (hue == hue_ && saturation == saturation_)
        return;
    // Stored even while there is no marker yet; attached places the new marker from these values.
    hue_ = hue;
    saturation_ = saturation;
    moveMarker(pointOf(getWidth(), getHeight(), hue_, saturation_));
}

bool URoundSelector::attached(UView* parent)
{
    const bool result = UImage::attached(parent);
    // A view attached again keeps the marker it has.
    if (!marker_) {
        auto draw = [](UDrawPort& port, USprite& sprite) {
            const URect& r = sprite.getRect();
            port.setBrushColor(0);
            // Four arms around an open middle, so the colour under the hot point (5, 5) stays
            // visible.
            for (const URect& arm : {URect(5, 0, 7, 3), URect(0, 5, 3, 7), URect(5, 8, 7, 11), URect(8, 5, 11, 7)})
                port.fillRect(URect(r.left + arm.left, r.top + arm.top, r.left + arm.right, r.top + arm.bottom));
        };
        marker_ = new USprite(URect(0, 0, 11, 11), 0, draw, UPoint(5, 5), nullptr);
        marker_->setPosition(pointOf(getWidth(), getHeight(), hue_, saturation_));
    }
    return result;
}

bool URoundSelector::drawContent(const URect& rect)
{
    if (getCurrentBitmap()) {
        UImage::drawContent(rect);
    } else {
        UDrawPort port(this);
        const int32_t width = getWidth();
        const int32_t height = getHeight();
        for (int32_t y = rect.top; y <= rect.bottom; ++y)
            for (int32_t x = rect.left; x <= rect.right; ++x) {
                int32_t hue = 0;
                int32_t saturation = 0;
                if (!hueAndSaturationAt(width, height, UPoint(x, y), hue, saturation))
                    continue;
                UColor colour;
                colour.setHSL(hue, saturation, 130);
                port.setBrush(UBrush(colour));
                port.fillRect(URect(x, y, x + 1, y + 1));
            }
    }
    // Shown last, because the disc or bitmap would otherwise paint over it.
    if (marker_ && getWindow()) {
        UDrawPort port(this);
        marker_->show(port, rect);
    }
    return true;
}

bool URoundSelector::mouseDown(const UPoint& point)
{
    if (marker_) {
        // The loop runs the window's handler and yieldStep, so a reference keeps the view alive
        // until it ends.
        IPtr<URoundSelector> hold(this);
        UController* controller = UController::instance();
        // One row off the press point, so the first poll counts as a move and a plain click sets a
        // colour.
        UPoint last(point.x, point.y - 1);
        while (controller && getMouseButtons() != 0) {
            UPoint mouse;
            if (getMousePosition(mouse) && (mouse.x != last.x || mouse.y != last.y)) {
                UPoint place(mouse);
                // Writes straight into the members. Outside the rim the marker goes back onto it:
                // in a 100 by 100 circle, a pointer at (150, 50) gives hue 191, saturation 255 and
                // the marker at (99, 50).
                if (!hueAndSaturationAt(getWidth(), getHeight(), mouse, hue_, saturation_))
                    place = pointOf(getWidth(), getHeight(), hue_, saturation_);
                moveMarker(place);
                sendChange(*this, hue_, saturation_, nullptr);
                last = mouse;
            }
            if (!controller->yieldStep())
                break;
        }
    }
    return UImage::mouseDown(point);
}

// ---- ULumSelector

ULumSelector::ULumSelector(const URect& frame) : UView(frame, ConstString("LumSelector")) {}

ULumSelector::~ULumSelector()
{
    releaseMarker(marker_);
}

// For height 100, row 0 gives 255, row 50 gives 127 and row 100 gives 0. Rows beyond 0 to height
// would leave the range, so callers bound them.
int32_t ULumSelector::luminanceAt(int32_t height, int32_t y)
{
    return height > 0 ? int32_t(std::trunc((1 - double(y) / height) * 255)) : 0;
}

// For height 100, luminance 127 gives 51, and 0 gives 98 instead of 100, which keeps the two-pixel
// marker inside the bar.
int32_t ULumSelector::markerTopOf(int32_t height, int32_t luminance)
{
    const int32_t top = height - int32_t(std::trunc(height * (luminance / 255.0)));
    return std::min(top, height - 2);
}

int32_t ULumSelector::getMarkerTop() const
{
    return marker_ ? marker_->getPosition().y : -1;
}

void ULumSelector::moveMarker(int32_t top)
{
    if (!marker_)
        return;
    // Bounded again here because mouseDown passes the raw row, which may equal the height.
    const UPoint point(0, std::min(top, getHeight() - 2));
    if (getWindow()) {
        UDrawPort port(this);
        marker_->moveTo(port, point);
    } else {
        marker_->setPosition(point);
    }
}

// Mind the order: luminance comes before saturation. The bar's colours don't depend on the
// luminance, so changing it alone needs no redraw.
void ULumSelector::setValues(int32_t hue, int32_t luminance, int32_t saturation)
{
    if (luminance != luminance_) {
        luminance_ = luminance;
        moveMarker(markerTopOf(getHeight(), luminance_));
    }
    if (hue != hue_ || saturation != saturation_) {
        hue_ = hue;
        saturation_ = saturation;
        updateNow();
    }
}

bool ULumSelector::attached(UView* parent)
{
    const bool result = UView::attached(parent);
    if (!marker_) {
        auto draw = [](UDrawPort& port, USprite& sprite) {
            port.setBrushColor(0);
            port.fillRect(sprite.getRect());
        };
        // With its hot point at (0, 0), the sprite's position is its top edge, which getMarkerTop
        // returns.
        marker_ = new USprite(URect(0, 0, getWidth(), 2), 0, draw, UPoint(0, 0), nullptr);
        marker_->setPosition(UPoint(0, markerTopOf(getHeight(), luminance_)));
    }
    return result;
}

bool ULumSelector::drawContent(const URect& rect)
{
    UDrawPort port(this);
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    port.setBrush(getBackgroundBrush());
    port.fillRect(URect(0, 0, width, height));
    // The strip takes the middle half, an odd width rounding up: width 20 paints 5 to 15, width 21
    // paints 5 to 16.
    const int32_t a = width - width / 2;
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        UColor colour;
        colour.setHSL(hue_, saturation_, luminanceAt(height, y));
        port.setBrush(UBrush(colour));
        port.fillRect(URect(a / 2, y, a + a / 2, y + 1));
    }
    if (marker_ && getWindow())
        marker_->show(port, rect);
    return true;
}

bool ULumSelector::mouseDown(const UPoint& point)
{
    if (marker_) {
        IPtr<ULumSelector> hold(this);
        UController* controller = UController::instance();
        int32_t last = point.y - 1;
        const int32_t height = getHeight();
        while (controller && getMouseButtons() != 0) {
            UPoint mouse;
            // A row equal to the height is accepted, and it is what lets a drag reach 0: at height
            // 100, row 99 still gives 2.
            if (getMousePosition(mouse) && mouse.y != last && mouse.y >= 0 && mouse.y <= height) {
                moveMarker(mouse.y);
                luminance_ = luminanceAt(height, mouse.y);
                sendChange(*this, hue_, saturation_, &luminance_);
                last = mouse.y;
            }
            if (!controller->yieldStep())
                break;
        }
    }
    return UView::mouseDown(point);
}

} // namespace vorn
