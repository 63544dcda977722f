// USlider: the value-to-pixel mapping, drawing of track and handle, the four drag modes with
// the timed ramp and the snap to the default, the wheel and the keys.
#include "gui/controls/uslider.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uactivewindowsaver.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/upopupslider.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/upen.h"
#include "gui/graphics/upolygon.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/uframedrawport.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Maps a value's normalized position, 0 to 1, to the handle's rectangle and back, and turns mouse,
// wheel and keys into edits of the value. A press fills the drag record with mode, grab and travel
// and opens one edit; trackDrag or stepRamp then work on that record until the drag ends. The drag
// runs either in a loop inside mouseDown or through mouseMoved and onIdle, where endTracking
// closes the edit. Drawing uses drawnPosition_, taken from the value in attached and updateRect,
// while a press measures from the value itself.
FUnknown* createSlider() { return new USlider(); }

// Shared by all sliders; a press falls back to it only when the style names no drag mode of its
// own.
int32_t sliderMode = USlider::kModeJump;

constexpr int32_t kSmallHandle = 10;
constexpr int32_t kNormalHandle = 16;
constexpr int32_t kBorderInset = 2;
// A share of the whole range: 1/300 per step with Shift, three times that, 1/100, without.
constexpr float kRampStep = 1.0f / 300.0f;
// In the unit of getTicks: the pause after the first step is longer than the one between later
// steps.
constexpr uint32_t kFirstRampInterval = 500;
constexpr uint32_t kRampInterval = 50;
// Standard colours: the bar of the popup look without a skin colour, the wedge of the volume look,
// the ramp arrows on bright and on dark backgrounds.
constexpr int32_t kBarColour = 15;      // green
constexpr int32_t kWedgeLight = 1;      // white
constexpr int32_t kWedgeDark = 10;      // gray80
constexpr int32_t kArrowOnBright = 0;   // black
constexpr int32_t kArrowOnDark = 1;     // white
// The scheme's entries: the popup frame's colour, the handle's face and grips.
constexpr int32_t kPopupFrameColour = UScheme::kDataFieldBack;
constexpr int32_t kHandleFace = UScheme::kButtonFace;
constexpr int32_t kGripDark = UScheme::kButtonBottom;
constexpr int32_t kGripLight = UScheme::kButtonTop2;

UColor namedColour(const UScheme& scheme, const char* name, int32_t standardIndex)
{
    UColor colour;
    scheme.getNamedColor(name, standardIndex, colour);
    return colour;
}

uint32_t modifiers()
{
    UController* controller = UController::instance();
    return controller ? controller->getModifiers() : 0;
}

// Without a controller the time stands at 0, so a ramp makes its first step and then only waits.
uint32_t ticks()
{
    UController* controller = UController::instance();
    return controller ? controller->getTicks() : 0;
}

// The caller owns the returned reference; a null defaultValue gives a value without a default.
UIntValue* newValue(int32_t initial, int32_t minimum, int32_t maximum, const int32_t* defaultValue)
{
    UIntValue* value = defaultValue ? new UIntDefValue(minimum, maximum, *defaultValue) : new UIntValue(minimum, maximum);
    // A value without dependents announces nothing yet: the slider starts quietly.
    value->setValue(initial);
    return value;
}

// Binds the fresh value and drops the caller's reference once the control holds its own.
class OwnedValue
{
public:
    // Used as a temporary in the delegating constructors: it lives until the delegated constructor
    // has returned, so the release comes after the control was bound.
    explicit OwnedValue(UIntValue* value) : value_(value) {}
    ~OwnedValue() { value_->release(); }
    OwnedValue(const OwnedValue&) = delete;
    OwnedValue& operator=(const OwnedValue&) = delete;
    UIntValue* get() const { return value_; }

private:
    UIntValue* value_;
};

} // namespace

USliderDragState::USliderDragState() = default;
// Defined here, where UActiveWindowSaver is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
USliderDragState::~USliderDragState() = default;

MetaClass USlider::metaClass("USlider", createSlider, nullptr, &UControl::metaClass);

int32_t USlider::getSliderMode() { return sliderMode; }
void USlider::setSliderMode(int32_t mode) { sliderMode = mode; }

USlider::USlider() : drag_(std::make_unique<USliderDragState>()) { initHandleSize(); }

USlider::USlider(const URect& frame, uint32_t style, UValue* value)
    : UControl(frame, ConstString(""), value, style), modalTracking_((style & kMessageLoop) != 0),
      drag_(std::make_unique<USliderDragState>())
{
    // Needs the frame and style that UControl's constructor has stored. The updateSizeFromFrame it
    // calls is USlider's own, even when a derived class is being built.
    initHandleSize();
}

USlider::USlider(const URect& frame, uint32_t style, int32_t initial, int32_t minimum, int32_t maximum)
    : USlider(frame, style, OwnedValue(newValue(initial, minimum, maximum, nullptr)).get())
{
}

USlider::USlider(const URect& frame, uint32_t style, int32_t initial, int32_t minimum, int32_t maximum,
                 int32_t defaultValue)
    : USlider(frame, style, OwnedValue(newValue(initial, minimum, maximum, &defaultValue)).get())
{
}

// Modal tracking comes from the style, so a setModalTracking on the original does not carry over.
// tracking_ starts false, even when the original is being dragged.
USlider::USlider(const USlider& other)
    : UControl(other), handleSize_(other.handleSize_), drawnPosition_(other.drawnPosition_),
      modalTracking_((other.style_ & kMessageLoop) != 0), drag_(std::make_unique<USliderDragState>())
{
}

USlider::~USlider() = default;

void USlider::initHandleSize()
{
    // The popup look has a square handle as long as the shorter side of the frame: a 120 x 18
    // frame gives 18.
    if ((style_ & kPopup) != 0)
        handleSize_ = std::min(getFrameRect().getWidth(), getFrameRect().getHeight());
    else if ((style_ & (kVerticalSmall | kVerticalSmallReversed | kHorizontalSmall | kHorizontalSmallReversed)) != 0)
        handleSize_ = kSmallHandle;
    else
        handleSize_ = kNormalHandle;
    updateSizeFromFrame();
    drawnPosition_ = 0.0f;
}

// The border takes 2 pixels on each side: a 100 x 20 frame leaves the client rectangle (2, 2, 98,
// 18).
void USlider::updateSizeFromFrame()
{
    const URect& frame = getFrameRect();
    const int32_t e = (style_ & kBorder) != 0 ? kBorderInset : 0;
    setRects(frame, URect(e, e, frame.getWidth() - e, frame.getHeight() - e));
}

bool USlider::followsInvertedHint() const
{
    return (style_ & kNoReverse) == 0 && (value_->getControlHints() & kInvertedHint) != 0;
}

// A reversed style counts even with kNoReverse, which only switches off the hint. Style and hint
// together do not cancel out: the slider is still reversed once. computeHandleRect makes the same
// choices case by case, so both must change together.
bool USlider::runsReversed() const
{
    return (style_ & (kHorizontalSmallReversed | kVerticalSmallReversed)) != 0 || followsInvertedHint();
}

// The travel is the length less the handle, and less both arrow spaces if there are arrows. A
// horizontal track of 116 with a handle of 16 has 100 pixels of travel, so x = 0.25 puts the left
// edge at 25. A control shorter than its handle gives a negative travel, which pointToValue
// catches.
void USlider::computeHandleRect(URect& out, float x, int32_t* travel)
{
    const bool vertical = isVertical(style_);
    const int32_t length = vertical ? getHeight() : getWidth();
    int32_t t = length - handleSize_;
    if (hasRamp(style_))
        t -= 2 * kRampArrowSpace;
    const int32_t rampOffset = hasRamp(style_) ? kRampArrowSpace : 0;
    const double span = double(t);
    double position;
    if (vertical) {
        // Pixels grow downwards, so the usual vertical slider, with its maximum at the top, needs
        // the subtraction and the reversed one does not.
        if ((style_ & kVerticalSmallReversed) != 0 || followsInvertedHint())
            position = span * x;
        else
            position = span - span * x;
        const int32_t top = int32_t(std::floor(position)) + rampOffset;
        out = URect(0, top, getWidth(), top + handleSize_);
    } else {
        if ((style_ & kHorizontalSmallReversed) != 0)
            position = span - span * x;
        else if ((style_ & kNoReverse) != 0)
            position = span * x;
        else if (followsInvertedHint())
            position = span - span * x;
        else
            position = span * x;
        const int32_t left = int32_t(std::floor(position)) + rampOffset;
        out = URect(left, 0, left + handleSize_, getHeight());
    }
    if (travel)
        *travel = t;
}

// The inverse of computeHandleRect: point less grab is the handle's leading edge. With travel 100
// and grab 8, x = 58 gives 0.5. The clamp lets the mouse leave the track at either end.
float USlider::pointToValue(const UPoint& point, int32_t travel, bool fine, float fineStart, int32_t grab) const
{
    // No travel means no position to choose, and the division below would fail.
    if (travel <= 0)
        return 0.0f;
    float v = isVertical(style_) ? 1.0f - float(point.y - grab) / float(travel) : float(point.x - grab) / float(travel);
    if (runsReversed())
        v = 1.0f - v;
    // Comes after the reversal because fineStart is a position of the value, not of the track. A
    // tenth of the way counts: 0.5 with fineStart 0.4 gives 0.41.
    if (fine)
        v = (v - fineStart) / 10.0f + fineStart;
    return std::clamp(v, 0.0f, 1.0f);
}

// ---- drawing

bool USlider::drawContent(const URect& rect)
{
    // Has to come first: it fills the whole frame, the client area included, and would paint over
    // the track.
    drawBorder();
    UDrawPort port(this);
    drawBack(port, rect, false);
    // A disabled value shows the track alone.
    if (value_->isEnabled()) {
        URect handle;
        computeHandleRect(handle, drawnPosition_, nullptr);
        drawHandle(port, handle, false);
    }
    return true;
}

void USlider::drawBack(UDrawPort& port, const URect& updateRect, bool flag)
{
    const URect bounds(0, 0, getWidth(), getHeight());
    UScheme& scheme = getControlScheme(this);
    if ((style_ & kPopup) != 0) {
        port.setPen(UPen(scheme.getColor(kPopupFrameColour)));
        port.frameRect(bounds);
        port.setBrush(UBrush(namedColour(scheme, "valuebarback", kBarColour)));
        port.fillRect(bounds);
        return;
    }
    port.setBrush(getBackgroundBrush());
    port.fillRect(updateRect);
    if ((style_ & kVolume) != 0) {
        const URect r(bounds.left + 3, bounds.top + 1, bounds.right - 3, bounds.bottom - 3);
        port.setPen(UPen(kWedgeLight));
        port.moveTo(UPoint(r.left, r.bottom));
        port.lineTo(UPoint(r.right, r.bottom));
        port.lineTo(UPoint(r.right, r.top));
        // The pen stands at the upper right corner here, so the last line closes the wedge along
        // its slope.
        port.setPen(UPen(kWedgeDark));
        port.lineTo(UPoint(r.left, r.bottom));
        return;
    }
    URect groove = bounds;
    if (isVertical(style_)) {
        // The groove begins and ends half a handle inside the track, where the handle's centre
        // comes to rest. Across, it is 2 pixels thick for an even width and 3 for an odd one: a
        // width of 20 gives 9 to 11, 21 gives 9 to 12.
        groove = URect(bounds.left + getWidth() / 2 - 1, bounds.top + handleSize_ / 2, bounds.right - (getWidth() / 2 - 1),
                       bounds.bottom - handleSize_ / 2);
        if (hasRamp(style_)) {
            // Less than kRampArrowSpace, so the groove runs on a little past the last positions of
            // the handle's centre towards the arrows.
            groove.top += 6;
            groove.bottom -= 7;
        }
    } else {
        groove = URect(bounds.left + handleSize_ / 2, bounds.top + getHeight() / 2 - 1, bounds.right - handleSize_ / 2,
                       bounds.bottom - (getHeight() / 2 - 1));
        if (hasRamp(style_)) {
            groove.left += 6;
            groove.right -= 7;
        }
    }
    scheme.drawGroove(port, groove, false);
    if (hasRamp(style_))
        drawRampArrows(port);
}

void USlider::drawRampArrows(UDrawPort& port)
{
    const bool bright = getBackgroundBrush().getColor().isBrighterThan(0.5f);
    const UColor ink(bright ? kArrowOnBright : kArrowOnDark);
    port.setPen(UPen(ink));
    port.setBrush(UBrush(ink));
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    // Each arrow's points relative to its box's top-left corner, then the box's corner.
    auto arrow = [&port](std::initializer_list<UPoint> points, int32_t left, int32_t top) {
        UPolygon polygon;
        for (const UPoint& p : points)
            polygon.addPoint(left + p.x, top + p.y);
        port.fillPolygon(polygon);
        port.framePolygon(polygon);
    };
    if (isVertical(style_)) {
        // An arrow is two fifths of the width across and one fifth high: a width of 20 gives m = 4
        // and left = 5, so the upper tip lies at (9, 2).
        const int32_t m = w / 5;
        const int32_t left = (w - 2 * m) / 2 - 1;
        arrow({UPoint(m, 0), UPoint(2 * m, m), UPoint(0, m)}, left, 2);
        arrow({UPoint(m, m), UPoint(2 * m, 0), UPoint(0, 0)}, left, h - 4 - m);
    } else {
        const int32_t m = h / 5;
        const int32_t top = (h - 2 * m) / 2 - 1;
        arrow({UPoint(0, m), UPoint(m, 0), UPoint(m, 2 * m)}, 3, top);
        arrow({UPoint(0, 0), UPoint(m, m), UPoint(0, 2 * m)}, w - 4 - m, top);
    }
}

void USlider::drawBorder()
{
    if ((style_ & kBorder) == 0)
        return;
    // The border lies outside the client area, so it needs the port of the frame and the frame's
    // own size.
    UFrameDrawPort port(this);
    const URect& frame = getFrameRect();
    const URect all(0, 0, frame.getWidth(), frame.getHeight());
    port.setBrush(getBackgroundBrush());
    port.fillRect(all);
    getControlScheme(this).drawFrame(port, all, false);
}

void USlider::drawHandle(UDrawPort& port, const URect& handleRect, bool flag)
{
    UScheme& scheme = getControlScheme(this);
    if ((style_ & kPopup) != 0) {
        URect bar(0, 0, getWidth(), getHeight());
        // The bar fills the part below or to the left of the handle, whichever end holds the
        // maximum. It is empty when the handle stands at that end.
        if (isVertical(style_))
            bar.top = handleRect.bottom;
        else
            bar.right = handleRect.left;
        if (!bar.isEmpty()) {
            port.setBrush(UBrush(namedColour(scheme, "valuebar", kBarColour)));
            port.fillRect(bar);
        }
        port.setBrush(UBrush(namedColour(scheme, "valuebarhandle", kBarColour)));
        port.fillRect(handleRect);
        return;
    }
    port.setBrush(scheme.getBrush(kHandleFace));
    port.fillRect(handleRect);
    scheme.drawElement(port, handleRect, UScheme::kButtonElement, nullptr);
    if ((style_ & kVolume) != 0)
        return;
    const URect grip(handleRect.left + 2, handleRect.top + 2, handleRect.right - 3, handleRect.bottom - 3);
    const bool vertical = isVertical(style_);
    // Each pair is a dark and a light line with one pixel between pairs: a handle of 16 gets 4
    // pairs, at 2, 3, 5, 6, 8, 9, 11 and 12 from its edge, and one of 10 gets 2.
    const int32_t pairs = (handleSize_ - 2) / 3;
    for (int32_t i = 0; i < pairs; ++i) {
        const int32_t at = (vertical ? grip.top : grip.left) + 3 * i;
        for (int32_t line = 0; line < 2; ++line) {
            port.setPen(scheme.getPen(line == 0 ? kGripDark : kGripLight));
            if (vertical) {
                port.moveTo(UPoint(grip.left, at + line));
                port.lineTo(UPoint(grip.right, at + line));
            } else {
                port.moveTo(UPoint(at + line, grip.top));
                port.lineTo(UPoint(at + line, grip.bottom));
            }
        }
    }
}

// While the slider is hidden or its value disabled the last drawn position is kept.
bool USlider::updateRect(const URect& rect)
{
    if (isShown() && value_->isEnabled())
        drawnPosition_ = value_->getNormalized();
    return UControl::updateRect(rect);
}

bool USlider::attached(UView* parent)
{
    // -1 lies outside the range and stands for no position; drawContent leaves the handle out
    // while the value is disabled.
    drawnPosition_ = value_->isEnabled() ? value_->getNormalized() : -1.0f;
    return UControl::attached(parent);
}

// ---- the drag

bool USlider::mouseDown(const UPoint& point)
{
    // The order matters: the reset to the default is tried only on an enabled value and not in the
    // middle of a drag.
    if (tracking_ || !value_->isEnabled() || checkResetToDefault())
        return true;
    const uint32_t mods = modifiers();
    const bool vertical = isVertical(style_);
    if ((style_ & kPopup) != 0) {
        const URect& size = getSizeRect();
        // In the parent's coordinates, as the client rectangle is: 10 pixels to the right at half
        // height, or 5 below at half width. The popup gets the value, and no edit is begun here.
        UPoint where = vertical ? UPoint(size.right + 10, getHeight() / 2 + size.top)
                                : UPoint(getWidth() / 2 + size.left, size.bottom + 5);
        ownToScreen(where);
        UPopupSlider::open(this, where, value_, vertical ? UPopupSlider::kVertical : UPopupSlider::kHorizontal);
        return true;
    }
    USliderDragState& d = *drag_;
    // Measured from the value, not from drawnPosition_, which may still wait for a redraw.
    computeHandleRect(d.handleRect, value_->getNormalized(), &d.travel);
    d.hitHandle = d.handleRect.pointInside(point);
    // Leaves before addRef and beginEdit, so there is nothing to undo.
    if ((style_ & kMouseTransparent) != 0 && !d.hitHandle)
        return false;
    // Keeps the slider alive to the end of this method: editing the value and yieldStep run other
    // code, which could drop the last reference. Every return from here on needs the release.
    addRef();
    int32_t mode = sliderMode;
    // If several mode styles are set the first in this chain wins: jump, touch, relative, ramp.
    if ((style_ & kJump) != 0)
        mode = kModeJump;
    else if ((style_ & kTouch) != 0)
        mode = kModeTouch;
    else if ((style_ & kRelative) != 0)
        mode = kModeRelative;
    else if ((style_ & kRamp) != 0) {
        mode = kModeRamp;
        if (hasRamp(style_)) {
            const int32_t along = vertical ? point.y : point.x;
            const int32_t length = vertical ? getHeight() : getWidth();
            // With arrows only the 12 pixels at each end ramp. On a length of 134 a press from 12
            // to 121 jumps instead.
            if (along >= kRampArrowSpace && along < length - kRampArrowSpace)
                mode = kModeJump;
        }
    }
    const bool alt = (mods & UModifier::kAlt) != 0;
    // In touch mode a press beside the handle does nothing, unless Alt is down or the handle is at
    // most 4 pixels long and so hard to hit.
    if (!alt && mode == kModeTouch && handleSize_ > 4 && !d.hitHandle) {
        release();
        return true;
    }
    // The distance from the handle's leading edge to the mouse. On the handle it is where the
    // press hit, so the handle does not jump; beside it, about the middle, so the handle centres
    // on the mouse: for 16 pixels 8 when vertical, 7 when horizontal.
    d.grab = handleSize_ / 2;
    d.mouse = point;
    d.offset = vertical ? point.y - d.handleRect.top : point.x - d.handleRect.left;
    if (d.hitHandle)
        d.grab = d.offset;
    else if (!vertical)
        d.grab = handleSize_ / 2 - 1;
    if (mode == kModeRelative) {
        if (d.hitHandle) {
            mode = kModeTouch;
        } else {
            // A press beside the handle acts as if it had hit the handle's centre. With the handle
            // at 40, size 16 and a press at 100 the offset is 60 - 8 = 52 and the mouse counts as
            // at 48. Setting hitHandle keeps trackDrag from moving anything until the mouse does.
            d.offset -= handleSize_ / 2;
            d.hitHandle = true;
            d.mouse.x -= d.offset;
            d.mouse.y -= d.offset;
        }
    }
    d.mode = mode;
    if (hasRamp(style_))
        d.grab += kRampArrowSpace;
    d.lastSet = d.fineStart = value_->getNormalized();
    d.hasSnap = false;
    float defaultValue = 0.0f;
    // Wide: a range over all of int32 does not fit 32 bits.
    const int64_t range = int64_t(getMax()) - getMin();
    if (value_->getDefaultF(defaultValue) && range > 0) {
        // The default as a normalized position: 0 in a range of -100 to 100 gives 0.5. An empty
        // range has no such position and gets no snap.
        d.snap = (defaultValue - float(getMin())) / float(range);
        d.hasSnap = true;
    }
    // Alt, or a press on the handle, turns the ramp into an ordinary drag through trackDrag.
    d.stepping = !alt && mode == kModeRamp && !d.hitHandle;
    if (d.stepping) {
        // The ramp counts towards the top or the right, as the step's sign does.
        d.current = runsReversed() ? 1.0f - value_->getNormalized() : value_->getNormalized();
        d.step = kRampStep;
        d.lastStepTime = d.lastCallTime = ticks();
        d.interval = kFirstRampInterval;
        if (vertical ? point.y >= d.handleRect.bottom : point.x < d.handleRect.left)
            d.step = -d.step;
        d.bigStep = d.step * 3.0f;
        // Raises each step to at least one unit of the range, keeping its sign. For a range of 200
        // the unit is 0.005: the small step grows from 0.0033 to 0.005, the big one stays at 0.01.
        if (value_->getValueType() != 2 && range > 0) {
            const float unit = 1.0f / float(range);
            if (std::fabs(d.step) < unit)
                d.step = std::copysign(unit, d.step);
            if (std::fabs(d.bigStep) < unit)
                d.bigStep = std::copysign(unit, d.bigStep);
        }
        // Lets the first stepRamp act at once instead of waiting for the interval.
        d.firstStepPending = true;
    }
    // Paired with one endEdit, either after the loop below or in endTracking.
    value_->beginEdit();
    if (modalTracking_) {
        {
            // The drag edits the value it began on; one bound during the drag ends it.
            const IPtr<UValue> edited(value_);
            UActiveWindowSaver saver(getWindow());
            UController* controller = UController::instance();
            // tracking_ stays false here, so the endTracking in setValue does nothing, and the
            // loop itself has to notice a newly bound value.
            while (getMouseButtons() != 0 && value_ == edited) {
                if (d.stepping) {
                    if (!stepRamp())
                        break;
                } else {
                    trackDrag();
                }
                if (controller)
                    controller->yieldStep();
            }
            edited->endEdit(true);
        }
    } else {
        // Must be set before the mouseMoved below, which does nothing without it. That call makes
        // the press itself take effect, as a jump or a first ramp step, and may already end the
        // drag.
        tracking_ = true;
        if (!d.activeWindowSaver)
            d.activeWindowSaver = std::make_unique<UActiveWindowSaver>(this);
        setRegistryListener(true);
        captureMouse();
        mouseMoved(point);
    }
    release();
    return true;
}

// The point is not used: trackDrag and stepRamp ask for the current mouse position themselves.
bool USlider::mouseMoved(const UPoint& point)
{
    if (modalTracking_ || !tracking_)
        return true;
    if (drag_->stepping) {
        if (!stepRamp())
            endTracking();
    } else {
        trackDrag();
    }
    return true;
}

bool USlider::mouseUp(const UPoint& point)
{
    endTracking();
    return true;
}

void USlider::setValue(UValue* value)
{
    // Before the base call, while value_ is still the value whose edit was begun.
    endTracking();
    UControl::setValue(value);
}

bool USlider::removed(UView* parent)
{
    endTracking();
    return UControl::removed(parent);
}

// Keeps a ramp stepping while the mouse rests, and ends a drag whose button was released without a
// mouseUp arriving here.
void USlider::onIdle()
{
    if (!tracking_ || modalTracking_)
        return;
    if (getMouseButtons() == 0 || (drag_->stepping && !stepRamp()))
        endTracking();
}

void USlider::endTracking()
{
    // mouseUp, onIdle, setValue and removed may all come here for one drag; the check gives each
    // beginEdit a single endEdit.
    if (!tracking_)
        return;
    value_->endEdit(true);
    setRegistryListener(false);
    tracking_ = false;
    drag_->activeWindowSaver.reset();
}

void USlider::trackDrag()
{
    USliderDragState& d = *drag_;
    UPoint position;
    if (!getMousePosition(position))
        return;
    if (d.mode == kModeRelative) {
        position.x -= d.offset;
        position.y -= d.offset;
    }
    const bool vertical = isVertical(style_);
    // Without movement along the axis a press on the handle leaves the value as it is. A press
    // beside the handle passes, so its first call moves the handle at once.
    if (d.hitHandle && (vertical ? position.y == d.mouse.y : position.x == d.mouse.x))
        return;
    d.mouse = position;
    const bool fine = (modifiers() & UModifier::kShift) != 0;
    float current = pointToValue(d.mouse, d.travel, fine, d.fineStart, d.grab);
    if (d.hasSnap) {
        // The position one pixel further on. If the default lies strictly between the two, no
        // pixel would hit it, so it is taken exactly: 0.25 and 0.26 with a default of 0.255 give
        // 0.255. Both directions are tested because the position falls with growing pixels on some
        // sliders.
        const float w = pointToValue(UPoint(d.mouse.x + 1, d.mouse.y + 1), d.travel, fine, d.fineStart, d.grab);
        if ((d.snap > current && w > d.snap) || (current > d.snap && d.snap > w))
            current = d.snap;
    }
    // Follows the drag while Shift is up and stands still while it is down, so fine movement
    // starts from the last coarse position.
    if (!fine)
        d.fineStart = current;
    d.current = current;
    if (current != d.lastSet) {
        value_->setNormalized(current, true);
        d.lastSet = current;
    }
}

// False means that the handle has reached the mouse, and the caller ends the drag. Waiting for the
// next step returns true.
bool USlider::stepRamp()
{
    USliderDragState& d = *drag_;
    const uint32_t now = ticks();
    // Not before the call after the one that passed the step time.
    if (!d.firstStepPending && int32_t(d.lastCallTime - (d.lastStepTime + d.interval)) <= 0) {
        d.lastCallTime = now;
        return true;
    }
    const bool up = d.step > 0;
    if (isVertical(style_)) {
        // Without arrows the bottom less the grab is about the handle's centre: a bottom of 66 and
        // a grab of 8 compare the mouse with 58. An upward ramp stops once the mouse lies below
        // that, a downward one once it no longer does.
        const bool below = d.mouse.y > d.handleRect.bottom - d.grab;
        if (up == below)
            return false;
    } else {
        const bool left = d.mouse.x < d.handleRect.left + d.grab;
        if (up == left)
            return false;
    }
    // Adds to the drag's own position instead of the value's, so fractions are not lost if the
    // value rounds.
    d.current = std::clamp(d.current + ((modifiers() & UModifier::kShift) != 0 ? d.step : d.bigStep), 0.0f, 1.0f);
    value_->setNormalized(runsReversed() ? 1.0f - d.current : d.current, true);
    UPoint position;
    if (getMousePosition(position))
        d.mouse = position;
    if (d.firstStepPending) {
        d.firstStepPending = false;
    } else {
        d.interval = kRampInterval;
        // The earlier call's time, not now, becomes the start of the next interval.
        d.lastStepTime = d.lastCallTime;
    }
    // Taken from the value, which may have rounded the step, for the comparison at the next step.
    computeHandleRect(d.handleRect, value_->getNormalized(), nullptr);
    d.lastCallTime = now;
    return true;
}

// ---- wheel and keys

int64_t USlider::notify(FMessage* message)
{
    // The turned copies leave the sender's message unchanged. The inverted hint plays no part
    // here: isReversed looks at the style alone.
    if (message && message->isId("Wheel")) {
        if (message->getInt("Axis") == 2 && !isVertical(style_)) {
            FMessage turned("Wheel");
            turned.setFloat("Distance", message->getFloat("Distance"));
            turned.setInt("Axis", 1);
            return UControl::notify(&turned);
        }
        if (isReversed(style_)) {
            FMessage turned("Wheel");
            turned.setFloat("Distance", -message->getFloat("Distance"));
            turned.setInt("Axis", message->getInt("Axis"));
            return UControl::notify(&turned);
        }
    }
    return UControl::notify(message);
}

bool USlider::keyDown(const UKeyCode& key)
{
    // A disabled slider swallows the key; one that does not want the focus, or a key with
    // modifiers, passes it on.
    if (!value_->isEnabled())
        return true;
    if (!wantsFocus() || key.modifiers != 0)
        return false;
    switch (key.type) {
    case UKeyType::kSpace:
        value_->resetToDefault();
        return true;
    // End goes to the minimum and Home to the maximum; the keys ignore the slider's direction,
    // reversed or not.
    case UKeyType::kEnd:
        value_->editInt(value_->getMin());
        return true;
    case UKeyType::kHome:
        value_->editInt(value_->getMax());
        return true;
    case UKeyType::kLeft:
    case UKeyType::kDown:
        value_->decrement();
        return true;
    case UKeyType::kUp:
    case UKeyType::kRight:
        value_->increment();
        return true;
    case UKeyType::kPageUp:
        for (int i = 0; i < 10; ++i)
            value_->increment();
        return true;
    case UKeyType::kPageDown:
        for (int i = 0; i < 10; ++i)
            value_->decrement();
        return true;
    default:
        return false;
    }
}

} // namespace vorn
