// UKnob, UBitmapKnob and UAnimatedKnob: the value-to-angle mapping, the three drag models with the
// jump guard, the wheel, the popup slider and the line, bitmap, rotated-handle and film-strip looks.
#include "gui/controls/uknob.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/uactivewindowsaver.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/ufilmstrip.h"
#include "gui/controls/umovedrect.h"
#include "gui/controls/upopupslider.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/upen.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <cmath>
#include <numbers>

namespace vorn {

namespace {

// Turns a value into a handle position on a circle and mouse movement back into a value. Drawing
// runs from valueToPoint to the virtual background and handle methods, which the bitmap and
// film-strip knobs override. mouseDown fixes the kind of drag in UKnobDragState and opens an edit
// on the value; trackDrag then maps mouse positions to normalized values until endDrag closes that
// edit. Both mappings take (radius_, radius_) as the centre, so changing radius_ shifts drawing
// and dragging together.
FUnknown* createKnob() { return new UKnob(); }
FUnknown* createBitmapKnob() { return new UBitmapKnob(); }
FUnknown* createAnimatedKnob() { return new UAnimatedKnob(); }

int32_t knobMode = UKnob::kLinearMode;

constexpr double kPi = std::numbers::pi;
// Angles run clockwise from twelve o'clock, so the sweep starts at 225 degrees, lower left. It
// covers 270 degrees and leaves a 90-degree gap centred on the bottom.
constexpr float kSweepStart = 3.9269907f; // 5π/4
constexpr int32_t kLineColour = 9;         // gray70
constexpr int32_t kLineWidth = 3;
constexpr int32_t kTextColour = 1;          // white
constexpr int16_t kCopy = 4;
constexpr int16_t kTransparentColourLeftOut = 3;

uint32_t modifiers()
{
    UController* controller = UController::instance();
    return controller ? controller->getModifiers() : 0;
}

UPen linePen()
{
    UPen pen{UColor(kLineColour)};
    pen.width = kLineWidth;
    pen.antialias = true;
    return pen;
}

} // namespace

// Defined here because the record's unique_ptr needs the complete UActiveWindowSaver, which the
// header merely forward-declares.
UKnobDragState::UKnobDragState() = default;
UKnobDragState::~UKnobDragState() = default;

MetaClass UKnob::metaClass("UKnob", createKnob, nullptr, &UControl::metaClass);
MetaClass UBitmapKnob::metaClass("UBitmapKnob", createBitmapKnob, nullptr, &UKnob::metaClass);
MetaClass UAnimatedKnob::metaClass("UAnimatedKnob", createAnimatedKnob, nullptr, &UKnob::metaClass);

int32_t UKnob::getKnobMode() { return knobMode; }
// The mode is not range-checked: mouseDown treats a number outside Mode as plain circular. A drag
// under way keeps the flags it took at its press.
void UKnob::setKnobMode(int32_t mode) { knobMode = mode; }

UKnob::UKnob() : lastHandle_(0, 0), drag_(std::make_unique<UKnobDragState>()) {}

UKnob::UKnob(const URect& frame, uint32_t style, UValue* value)
    : UControl(frame, ConstString(""), value, style), radius_(frame.getWidth() / 2),
      drag_(std::make_unique<UKnobDragState>())
{
}

// dragging_ is not copied, so a clone made in mid-drag cannot end the edit that the original
// opened.
UKnob::UKnob(const UKnob& other)
    : UControl(other), lastHandle_(other.lastHandle_), radius_(other.radius_), drag_(std::make_unique<UKnobDragState>())
{
}

UKnob::~UKnob() = default;

bool UKnob::isFullTurn() const { return hasStyle(kAlphaDial) || value_->isWrapping(); }

// The flip is its own inverse and setNormalizedValue applies it too, so the drag code can work
// purely in handle positions. With kInvert a value at 0.2 sits at 0.8 on the dial.
float UKnob::getNormalizedValue() const
{
    const float x = value_->getNormalized();
    return hasStyle(kInvert) ? 1.0f - x : x;
}

void UKnob::setNormalizedValue(float x) { value_->setNormalized(hasStyle(kInvert) ? 1.0f - x : x, true); }

// With radius 50 and the partial sweep, 0 gives (15, 85) at lower left, 0.5 gives (50, 0) at the
// top and 1 ends at lower right. A full turn starts and ends at the bottom, so 0 and 1 share one
// point.
void UKnob::valueToPoint(UPoint& point) const
{
    const float x = getNormalizedValue();
    const double r = radius_;
    float a;
    if (isFullTurn())
        a = float(double(x) * 2.0 * kPi + kPi);
    else
        a = float(double(x) * (3.0 * kPi / 2.0)) + kSweepStart;
    point.x = int32_t(std::sin(double(a)) * r + r + 0.5);
    point.y = int32_t(r - std::cos(double(a)) * r + 0.5);
}

// The inverse of valueToPoint; the distance from the centre does not matter, just the direction.
float UKnob::pointToValue(const UPoint& point) const
{
    const double r = radius_;
    const double dx = point.x - r;
    const double dy = r - point.y;
    double c;
    // Avoids dividing by zero on the horizontal line through the centre. The exact centre has dx 0
    // as well and counts as nine o'clock, about 0.167 on the partial sweep.
    if (dy == 0.0)
        c = dx > 0.0 ? -kPi / 2.0 : kPi / 2.0;
    else
        c = -std::atan(dx / dy);
    c += kPi / 2.0;
    // atan covers half a circle, so points below the centre need another half turn.
    if (dy < 0.0)
        c += kPi;
    // e is now the fraction of a turn counterclockwise from three o'clock: 0.25 at the top, 0.5 at
    // the left, 0.75 at the bottom.
    double e = c / (2.0 * kPi);
    if (isFullTurn()) {
        e = e >= 0.75 ? e - 0.75 : e + 0.25;
    } else if (e > 0.625 && e < 0.875) {
        // Inside the bottom gap the nearer end wins: the left half gives 0, the right half 1.
        return e < 0.75 ? 0.0f : 1.0f;
    } else {
        // Stretches the remaining three quarters of the circle to 0..1. At the top, (0.25 + 0.125)
        // * 4 / 3 is 0.5; at lower left, 0.625 becomes 1, which the final subtraction turns into
        // 0.
        e = e >= 0.875 ? (e - 0.875) * 4.0 / 3.0 : (e + 0.125) * 4.0 / 3.0;
    }
    return float(1.0 - e);
}

// The rim counts as inside. In a 40 by 40 view (6, 6) hits, as 392 is at most 400, while (5, 5)
// misses with 450.
bool UKnob::hitTest(const UPoint& point) const
{
    const int32_t half = getWidth() / 2;
    const double dx = point.x - getWidth() / 2.0;
    const double dy = point.y - getHeight() / 2.0;
    return dx * dx + dy * dy <= double(half) * half;
}

int64_t UKnob::notify(FMessage* message)
{
    if (message && message->isId("Wheel") && message->getInt("Axis") == 2) {
        // A fresh message leaves the caller's unchanged; Distance is the one attribute carried
        // over.
        FMessage turned("Wheel");
        turned.setFloat("Distance", message->getFloat("Distance"));
        turned.setInt("Axis", 1);
        return UControl::notify(&turned);
    }
    return UControl::notify(message);
}

bool UKnob::drawContent(const URect& rect)
{
    UDrawPort port(this);
    UPoint point;
    valueToPoint(point);
    drawKnobBackground(port, false);
    drawHandle(port, point, 0);
    return true;
}

void UKnob::eraseHandle(UDrawPort& port, bool force) { drawKnobBackground(port, true); }

// The line look ignores force; the bitmap knob's override uses it to draw despite kLayoutLocked.
void UKnob::drawKnobBackground(UDrawPort& port, bool force)
{
    port.setPen(linePen());
    port.drawArc(URect(1, 1, getWidth() - 1, getHeight() - 1), 0.0f, float(2.0 * kPi));
}

void UKnob::drawHandle(UDrawPort& port, const UPoint& point, int32_t flag)
{
    port.setPen(linePen());
    port.moveTo(UPoint(getWidth() / 2, getHeight() / 2));
    port.lineTo(point);
    lastHandle_ = point;
}

bool UKnob::mouseDown(const UPoint& point)
{
    // A second button pressed during a drag is swallowed here, so beginEdit is not called twice
    // for one endEdit.
    if (dragging_ || checkResetToDefault())
        return true;
    const uint32_t mods = modifiers();
    UController* controller = UController::instance();
    const bool leftClick = controller && controller->getClickButtons() == 1;
    // Alt must be the sole modifier here; combined with another it goes on to the drag and flips
    // linear below. This branch returns before beginEdit, so no drag starts.
    if ((hasStyle(kPopupSlider) && leftClick) || mods == UModifier::kAlt) {
        UPoint where(getWidth() + 1, getSizeRect().top + getHeight() / 2);
        ownToScreen(where);
        UPopupSlider::open(this, where, value_, UPopupSlider::kVertical);
        return true;
    }
    UKnobDragState& d = *drag_;
    // An impossible position, so that the trackDrag call at the end of the press does not take the
    // first point for an unmoved mouse.
    d.lastMouse = UPoint(-1, -1);
    value_->beginEdit();
    d.linear = d.fine = d.relative = false;
    d.linear = knobMode == kLinearMode || hasStyle(kLinear);
    if (!d.linear)
        d.relative = knobMode == kRelativeCircular;
    const bool shift = (mods & UModifier::kShift) != 0;
    d.fine = shift;
    // Alt swaps linear and circular dragging. Otherwise Shift swaps plain and relative circular,
    // and in a linear drag selects the finer scale through d.fine.
    if ((mods & UModifier::kAlt) != 0)
        d.linear = !d.linear;
    else if (shift)
        d.relative = knobMode == kCircular;
    // Comes after the Alt flip so that nothing can make an alpha dial linear.
    if (hasStyle(kAlphaDial))
        d.linear = false;
    d.anchor = point;
    d.rotationCos = d.rotationSin = 0.0;
    d.sensitivity = 1.0f;
    d.firstMove = true;
    d.lastAccepted = 0.0f;
    d.maxJump = 0.0f;
    d.current = d.startValue = getNormalizedValue();
    if (d.linear) {
        d.sensitivity = 1.0f / (d.fine ? kFineLinearPixels : kLinearPixels);
    } else {
        d.maxJump = 0.5f;
        // A plain circular drag starts its jump guard from the click, not from the value. A click
        // at 0.9 on a knob standing at 0.1 is thus accepted; measured from 0.1 it would be forced
        // to 0.
        d.lastAccepted = d.relative ? d.current : pointToValue(point);
    }
    dragging_ = true;
    if (!d.savedWindow)
        d.savedWindow = std::make_unique<UActiveWindowSaver>(this);
    setRegistryListener(true);
    captureMouse();
    // Tracks at once, so a plain circular drag brings the handle to the click before the mouse
    // moves.
    trackDrag();
    return true;
}

void UKnob::trackDrag()
{
    UKnobDragState& d = *drag_;
    UPoint position;
    if (!getMousePosition(position) || position == d.lastMouse) {
        d.firstMove = false;
        return;
    }
    d.lastMouse = position;
    if (d.linear) {
        const bool shift = (modifiers() & UModifier::kShift) != 0;
        // Pressing or releasing Shift in mid-drag restarts the measurement from the current value
        // and position; otherwise the new scale would apply to the whole distance so far and the
        // value would jump.
        if (shift != d.fine) {
            d.fine = shift;
            d.sensitivity = 1.0f / (d.fine ? kFineLinearPixels : kLinearPixels);
            d.startValue = d.current;
            d.anchor = position;
        }
        // Right and up both increase. From 0.5, moving 20 right and 10 up adds 30 / 200 and gives
        // 0.65; with Shift 30 / 350 gives about 0.586. The sum is not clamped here, so an
        // overshoot has to be moved back before the value leaves its end.
        const float e = float((position.x - d.anchor.x) + (d.anchor.y - position.y)) * d.sensitivity + d.startValue;
        if (e != d.current) {
            setNormalizedValue(e);
            d.current = e;
        }
        d.firstMove = false;
        return;
    }
    const double r = radius_;
    float b;
    if (!d.relative) {
        b = pointToValue(position);
    } else if (d.firstMove) {
        // Measures the angle from the mouse to the handle, with y turned upward, and keeps its
        // cosine and sine. Later positions are rotated by it, so the handle keeps its lead over
        // the mouse and the press itself changes nothing.
        const float a1 = std::atan2(float(r - position.y), float(position.x - r));
        UPoint handle;
        valueToPoint(handle);
        const float a2 = std::atan2(float(r - handle.y), float(handle.x - r));
        const double delta = double(a2 - a1);
        d.rotationCos = std::cos(delta);
        d.rotationSin = std::sin(delta);
        b = d.current;
    } else {
        const double dx = position.x - r;
        const double dy = r - position.y;
        // With radius 50, a press at three o'clock and the handle at twelve, moving the mouse to
        // twelve rotates to (0, 50), nine o'clock: the value goes from 0.5 to about 0.167.
        const UPoint rotated(int32_t(r + d.rotationCos * dx - d.rotationSin * dy),
                             int32_t(r - (d.rotationSin * dx + d.rotationCos * dy)));
        b = pointToValue(rotated);
    }
    if (!isFullTurn()) {
        // A step of more than half the range means the mouse crossed the bottom gap, so the value
        // is held at the end it came from. After 0.9 a reading of 0.3 becomes 1, and since
        // lastAccepted stays 0.9 the hold lasts until a reading of at least 0.4. Full-turn knobs
        // skip this and may wrap.
        if (d.lastAccepted - b > d.maxJump)
            b = 1.0f;
        else if (b - d.lastAccepted > d.maxJump)
            b = 0.0f;
        else
            d.lastAccepted = b;
    }
    if (b != d.current) {
        setNormalizedValue(b);
        d.current = b;
    }
    d.firstMove = false;
}

// Mouse release, idle, a change of value and removal all end here; the guard keeps a second call
// from closing the edit twice.
void UKnob::endDrag()
{
    if (!dragging_)
        return;
    value_->endEdit(true);
    setRegistryListener(false);
    dragging_ = false;
    drag_->savedWindow.reset();
}

void UKnob::setValue(UValue* value)
{
    // Must precede the base call: endEdit has to reach the value that received beginEdit.
    endDrag();
    UControl::setValue(value);
}

bool UKnob::mouseUp(const UPoint& point)
{
    endDrag();
    return true;
}

bool UKnob::mouseMoved(const UPoint& point)
{
    if (dragging_)
        trackDrag();
    return true;
}

void UKnob::onIdle()
{
    // Catches a drag whose button was released without mouseUp arriving.
    if (dragging_ && getMouseButtons() == 0)
        endDrag();
}

bool UKnob::removed(UView* parent)
{
    endDrag();
    return UControl::removed(parent);
}

// ---- UBitmapKnob

UBitmapKnob::UBitmapKnob() = default;

UBitmapKnob::UBitmapKnob(const URect& frame, uint32_t style, UValue* value, UBitmap* handle, UBitmap* background,
                         const UPoint& backgroundOffset)
    : UKnob(frame, style, value), handle_(handle), background_(background), backgroundOffset_(backgroundOffset)
{
    if (handle_) {
        handle_->addRef();
        // Handle points are the bitmap's top left corner here, so the radius shrinks by half the
        // handle. A frame 60 wide with a handle 10 wide gets radius 25; x then runs from 0 to 50
        // and the handle stays inside.
        radius_ = (frame.getWidth() - handle_->getWidth()) / 2;
    }
    if (background_)
        background_->addRef();
    makeRotateBuffer();
}

// The bitmaps are shared, each with a reference of the copy's own, but the rotate buffer is made
// anew because drawing writes into it.
UBitmapKnob::UBitmapKnob(const UBitmapKnob& other)
    : UKnob(other), handle_(other.handle_), background_(other.background_), backgroundOffset_(other.backgroundOffset_)
{
    if (handle_)
        handle_->addRef();
    if (background_)
        background_->addRef();
    makeRotateBuffer();
}

UBitmapKnob::~UBitmapKnob()
{
    if (handle_)
        handle_->release();
    if (background_)
        background_->release();
    if (rotateBuffer_)
        rotateBuffer_->release();
}

// Relies on handle_ and the style being set, so the constructors call it last. Without a buffer
// drawHandle draws the handle unturned.
void UBitmapKnob::makeRotateBuffer()
{
    // 32 bits rather than 24: the turn copies whole pixels, and only 32-bit bitmaps have a
    // drawing surface to take the handle's picture.
    if (hasStyle(kRotateHandle) && handle_ && handle_->getWidth() > 0 && handle_->getHeight() > 0)
        rotateBuffer_ = new UDIBitmap(Point(handle_->getWidth(), handle_->getHeight()), 32);
}

bool UBitmapKnob::getHandleAngle(double& angle) const
{
    // Wide: a range over all of int32 does not fit 32 bits.
    const int64_t range = int64_t(value_->getMax()) - value_->getMin();
    if (range == 0)
        return false;
    const int64_t offset = int64_t(value_->getInt()) - value_->getMin();
    // For a range of 0 to 100, the value 50 gives 225 + 135 degrees, a full turn, so the handle
    // stands upright.
    angle = double(kSweepStart) + double(offset) * (3.0 * kPi / 2.0) / double(range);
    return true;
}

void UBitmapKnob::drawRotatedHandle(UDrawPort& port, const UPoint& point, double angle)
{
    const UColor white(kTextColour);
    rotateBuffer_->makeOpaque();
    // The buffer is reused from one draw to the next, so the picture at the previous angle has to
    // be painted over first.
    rotateBuffer_->fill(white);
    auto picture = IPtr<UDIBitmap>::adopt(new UDIBitmap(handle_));
    if (picture->getBitsPerPixel() == 32)
        rotateBuffer_->rotateFrom(*picture, angle);
    rotateBuffer_->setTransparentColor(white);
    port.drawBitmapAt(rotateBuffer_, point, kTransparentColourLeftOut);
}

void UBitmapKnob::drawKnobBackground(UDrawPort& port, bool force)
{
    if (!background_ || ((flags_ & kLayoutLocked) != 0 && !force))
        return;
    const URect bounds(0, 0, getWidth(), getHeight());
    port.drawBitmap(background_, movedRect(bounds, backgroundOffset_), bounds, kCopy);
}

void UBitmapKnob::eraseHandle(UDrawPort& port, bool force)
{
    // While kLayoutLocked is set, nothing is erased unless the caller forces it.
    if ((flags_ & kLayoutLocked) != 0 && !force)
        return;
    // An x of -1 means no handle has been drawn yet, so there is no single spot to restore.
    if (!handle_ || lastHandle_.x == -1 || !background_) {
        drawKnobBackground(port, force);
        return;
    }
    // Restores just the patch under the last handle, one pixel larger at right and bottom, with
    // the same offset as the full background so that the two line up. It has to run before
    // drawHandle overwrites lastHandle_.
    const URect under(lastHandle_.x, lastHandle_.y, lastHandle_.x + handle_->getWidth() + 1,
                      lastHandle_.y + handle_->getHeight() + 1);
    port.drawBitmap(background_, movedRect(under, backgroundOffset_), under, kCopy);
}

void UBitmapKnob::drawHandle(UDrawPort& port, const UPoint& point, int32_t flag)
{
    if (!handle_) {
        UKnob::drawHandle(port, point, flag);
        return;
    }
    double angle = 0.0;
    if (rotateBuffer_ && getHandleAngle(angle))
        drawRotatedHandle(port, point, angle);
    else
        port.drawBitmapAt(handle_, point, kTransparentColourLeftOut);
    lastHandle_ = point;
    // Drawn after the handle so that the text lies on top.
    if (hasStyle(kShowValue)) {
        String text;
        value_->toString(text);
        UFont font(getControlScheme(this).getFont(UScheme::kSmallDataFont));
        font.setColor(UColor(kTextColour));
        port.setFont(font);
        port.drawString(text.text16(), URect(2, 1, getWidth(), getHeight()), 0, 0);
    }
}

// ---- UAnimatedKnob

UAnimatedKnob::UAnimatedKnob() = default;

UAnimatedKnob::UAnimatedKnob(const URect& frame, uint32_t style, UValue* value, UFilmStrip* filmStrip)
    : UKnob(frame, style, value), filmStrip_(filmStrip)
{
    if (filmStrip_)
        filmStrip_->addRef();
}

UAnimatedKnob::UAnimatedKnob(const UAnimatedKnob& other) : UKnob(other), filmStrip_(other.filmStrip_)
{
    if (filmStrip_)
        filmStrip_->addRef();
}

UAnimatedKnob::~UAnimatedKnob()
{
    if (filmStrip_)
        filmStrip_->release();
}

void UAnimatedKnob::drawHandle(UDrawPort& port, const UPoint& point, int32_t flag)
{
    // The frame follows the position after kInvert, and the handle point plays no part in the
    // picture.
    if (filmStrip_)
        filmStrip_->drawFrameForValue(port, UPoint(0, 0), getNormalizedValue(), kCopy);
    lastHandle_ = point;
}

} // namespace vorn
