// UUpDownBox: its halves, the held-button stepping and the drawing of both looks.
#include "gui/dialogs/uupdownbox.h"

#include "base/classfactory.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/urepeatpress.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

namespace vorn {

namespace {

// A press becomes edits of the control's value: a box with two halves steps it up or down, while a
// push box holds it at the maximum until the release. Both ways hand a condition and an action to
// runRepeatedPress and record the look in pressed_ through setPressed, which repaints. The hit
// test and the drawing share halfRect, so the halves seen are the halves that react.
constexpr int32_t kLedColour = UScheme::kDataFieldFore;
constexpr int32_t kArrowColour = 0;

} // namespace

MetaClass UUpDownBox::metaClass("UUpDownBox", nullptr, nullptr, &UControl::metaClass);

UUpDownBox::UUpDownBox(const URect& frame, uint32_t style, UValue* value, const ConstString& name)
    : UControl(frame, name, value, style), background_(getControlScheme(this).getBrush(UScheme::kDataFieldLedBack).getColor())
{
}

// The halves meet without a gap and the second takes the odd pixel: a width of 15 gives 0 to 7 and
// 7 to 15. When both two-way styles are set, left and right win.
URect UUpDownBox::halfRect(bool increment) const
{
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    if (style_ & kLeftRight)
        return increment ? URect(w / 2, 0, w, h) : URect(0, 0, w / 2, h);
    return increment ? URect(0, 0, w, h / 2) : URect(0, h / 2, w, h);
}

bool UUpDownBox::isIncrementHalf(const UPoint& point) const { return halfRect(true).pointInside(point); }

void UUpDownBox::setPressed(int32_t half)
{
    // Keeps pressed_ at 0 for a transparent box, so a press never repaints it.
    if (style_ & kTransparent)
        half = 0;
    // The held-button loop may ask for the same state again and again; only a change repaints.
    if (half == pressed_)
        return;
    pressed_ = half;
    updateRect(URect(0, 0, getWidth(), getHeight()));
}

bool UUpDownBox::mouseDown(const UPoint& point)
{
    // Edits of the value may run code that drops the box or its value, so both are held until the
    // press is over.
    IPtr<UUpDownBox> keep(this);
    IPtr<UValue> value(value_);
    // A press on a disabled value counts as handled but changes nothing.
    if (!value->isEnabled())
        return true;
    if (!(style_ & (kUpDown | kLeftRight))) {
        setPressed(1);
        value->editInt(value->getMax());
        // The first step is the press itself; the pulses follow while the button stays down.
        bool pressing = true;
        auto pulse = [&] {
            if (pressing) {
                pressing = false;
                return;
            }
            // Each pulse ends at the maximum again, so the value stays high between pulses.
            if (style_ & kRepeatPulse) {
                value->editInt(value->getMin());
                value->editInt(value->getMax());
            }
        };
        // The condition is always true, so moving the pointer off a push box does not interrupt
        // the press.
        runRepeatedPress(*this, [] { return true; }, pulse, kFirstPulse, kRepeat);
        setPressed(0);
        value->editInt(value->getMin());
        return true;
    }
    const bool increment = isIncrementHalf(point);
    // The direction is fixed by where the press began: dragging into the other half pauses the
    // stepping and does not reverse it.
    const URect half = halfRect(increment);
    // Both tells the loop whether to step and keeps the pressed look in line with the pointer; an
    // unknown mouse position counts as outside.
    auto inside = [&] {
        UPoint mouse;
        const bool on = getMousePosition(mouse) && half.pointInside(mouse);
        setPressed(on ? (increment ? 1 : 2) : 0);
        return on;
    };
    auto step = [&] {
        if (increment)
            value->increment();
        else
            value->decrement();
    };
    runRepeatedPress(*this, inside, step, kFirstRepeat, kRepeat);
    // The last check may have left the half drawn as pressed.
    setPressed(0);
    return true;
}

int32_t UUpDownBox::pushArrow() const
{
    // The first of up, down, left and right that the style names.
    if (style_ & kUp)
        return UScheme::kArrowUp;
    if (style_ & kDown)
        return UScheme::kArrowDown;
    if (style_ & kLeft)
        return UScheme::kArrowLeft;
    if (style_ & kRight)
        return UScheme::kArrowRight;
    return -1;
}

bool UUpDownBox::drawContent(const URect& rect)
{
    if (style_ & kTransparent)
        return true;
    UDrawPort port(this);
    UScheme& scheme = getControlScheme(this);
    const bool led = (style_ & kLed) != 0;
    if (led) {
        port.setBrush(UBrush(background_));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
    }
    const bool stepping = (style_ & (kUpDown | kLeftRight)) != 0;
    for (const bool increment : {true, false}) {
        // A push box is drawn in the first pass alone, over its whole area, and matches the
        // pressed half 1 that mouseDown sets.
        if (!stepping && !increment)
            break;
        const URect half = stepping ? halfRect(increment) : URect(0, 0, getWidth(), getHeight());
        const bool pressed = pressed_ == (increment ? 1 : 2);
        if (!led)
            scheme.drawElement(port, half, pressed ? UScheme::kFlatButtonElement : UScheme::kRaisedPanelElement, nullptr);
        const int32_t direction = stepping ? ((style_ & kLeftRight) ? (increment ? UScheme::kArrowRight : UScheme::kArrowLeft)
                                                                    : (increment ? UScheme::kArrowUp : UScheme::kArrowDown))
                                           : pushArrow();
        // A push box whose style names no arrow keeps just its background.
        if (direction < 0)
            continue;
        port.setPen(UPen(led ? scheme.getColor(kLedColour) : UColor(kArrowColour)));
        scheme.drawArrow(port, half, direction);
    }
    return true;
}

} // namespace vorn
