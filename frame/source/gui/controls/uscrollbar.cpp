// UScrollBar: construction with the scheme's thickness, the wheel, the value's steps and the
// native bar's life.
#include "gui/controls/uscrollbar.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"
#include "gui/view/uscrollvalue.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createScrollBar()
{
    return static_cast<CmObject*>(new UScrollBar);
}

// A range at least this wide moves by a hundredth of the range per unit of wheel distance; a
// narrower one by one step per wheel event.
constexpr int64_t kProportionalWheelRange = 150;

// Gives null for a missing value as well as for one of another type, so the three getters below
// can fall back to their fixed numbers with one test.
UScrollValue* scrollValueOf(UValue* value)
{
    return value && value->isTypeOf("UScrollValue", true) ? static_cast<UScrollValue*>(value) : nullptr;
}

// A fresh UScrollValue for a bar made without a value; the bar takes over this reference.
UValue* ownValueOr(UValue* value)
{
    return value ? value : new UScrollValue;
}

} // namespace

void turnScrollValueByWheel(UValue* value, double distance, bool vertical, double perNotch)
{
    if (!value)
        return;
    const int32_t hints = value->getControlHints();
    if (!value->isEnabled() || hints == 1)
        return;
    // Holds the value through the calls below, because their change reports can run code that lets
    // go of it.
    IPtr<UValue> keep(value);
    if (hints == 4)
        distance = -distance;
    // The two reversals cancel out: with hints 4 on a vertical bar, a distance of 1 becomes -1 and
    // then 1 again.
    if (vertical)
        distance = -distance;
    // Subtracted in 64 bits, since the span between two 32-bit limits can exceed 32 bits.
    if (int64_t(value->getMax()) - value->getMin() >= kProportionalWheelRange) {
        // From 0.5, a distance of 2 at 0.01 per notch gives 0.52 on a horizontal bar and 0.48 on a
        // vertical one. The clamp stops a long turn at the ends.
        const float x = std::clamp(float(double(value->getNormalized()) + distance * perNotch), 0.0f, 1.0f);
        value->setNormalized(x);
        value->editInt(value->getInt());
    } else if (distance < 0) {
        // Only the sign counts in a narrow range: a distance of 3 still makes one step, and 0
        // makes none.
        value->decrement();
    } else if (distance > 0) {
        value->increment();
    }
}

MetaClass UScrollBar::metaClass("UScrollBar", createScrollBar, nullptr, &UPlatformControl::metaClass);

UScrollBar::UScrollBar() : UScrollBar(URect(), 0, nullptr) {}

UScrollBar::UScrollBar(const URect& frame, uint32_t style, UValue* value)
    : UPlatformControl(frame, ConstString(""), ownValueOr(value), style)
{
    // Tests the parameter, not value_: only the value made by ownValueOr carries a creation
    // reference to give up here. A caller's own reference is left alone.
    if (!value)
        value_->release();
    fitThickness();
}

UScrollBar::UScrollBar(const UScrollBar& other) : UPlatformControl(other) {}

void UScrollBar::fitThickness()
{
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    // With a scheme width of 16, a vertical bar whose left edge is 10 gets its right edge at 26.
    // The sum is formed in 64 bits before wrapCoordinate turns it back into a coordinate.
    const int32_t width = scheme->getMetric(UScheme::kScrollBarWidth);
    URect frame = getFrameRect();
    if (isVertical())
        frame.right = wrapCoordinate(int64_t(frame.left) + width);
    else
        frame.bottom = wrapCoordinate(int64_t(frame.top) + width);
    setFrame(frame, false);
}

int32_t UScrollBar::getPageStep() const
{
    UScrollValue* value = scrollValueOf(value_);
    return value ? value->getPageStep() : 5;
}

int32_t UScrollBar::getLineStep() const
{
    UScrollValue* value = scrollValueOf(value_);
    return value ? value->getLineStep() : 1;
}

int32_t UScrollBar::getPageSize() const
{
    UScrollValue* value = scrollValueOf(value_);
    return value ? value->getVisibleSize() : 1;
}

void UScrollBar::onChanged(CmObject* changedObject, int32_t message)
{
    // Handled ahead of the native bar test, so this message gets through while the bar is detached
    // too.
    if (message == 2) {
        UControl::onChanged(changedObject, message);
        return;
    }
    if (!getPlatformControl())
        return;
    UPlatformControl::onChanged(changedObject, message);
    if (IPlatformControl* platform = getPlatformControl())
        platform->invalidate(URect(0, 0, getWidth(), getHeight()));
}

int64_t UScrollBar::notify(FMessage* message)
{
    if (!message || !message->isId("Wheel"))
        return UPlatformControl::notify(message);
    const int64_t axis = message->getInt("Axis");
    // A style 1 bar drops axis 2 and a style 0 bar drops axis 1, yet both answer 1, so the message
    // counts as handled.
    if ((axis == 2 && style_ == 1) || (axis == 1 && style_ == 0))
        return 1;
    turnScrollValueByWheel(value_, message->getFloat("Distance"), style_ == 1, 0.01);
    return 1;
}

bool UScrollBar::attached(UView* parent)
{
    const bool result = UPlatformControl::attached(parent);
    // Changes made while there was no native bar were dropped by onChanged, so a change report is
    // replayed to bring the new bar up to date.
    if (getPlatformControl())
        onChanged(value_, 1);
    return result;
}

} // namespace vorn
