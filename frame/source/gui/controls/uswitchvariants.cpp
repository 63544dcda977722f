// The switch variants: the icon, blink, state-text, transparent and custom-drawn switches.
#include "gui/controls/uswitchvariants.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/graphics/ubitmap.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <algorithm>

namespace vorn {

namespace {

// The cast goes through CmObject first, so the pointer handed back is the FUnknown of the switch's
// CmObject part.
FUnknown* createIconSwitch() { return static_cast<CmObject*>(new UIconSwitch); }
FUnknown* createBlinkSwitch() { return static_cast<CmObject*>(new UBlinkSwitch); }
FUnknown* createStateTextSwitch() { return static_cast<CmObject*>(new UStateTextSwitch); }
FUnknown* createTransparentButton() { return static_cast<CmObject*>(new UTransparentButton); }
FUnknown* createCustomSwitch() { return static_cast<CmObject*>(new UCustomSwitch); }

// The strip is copied as a whole, while icons and bitmaps laid over something already drawn use
// the colour-keyed modes, so that what lies beneath shows through.
constexpr int16_t kCopy = UDrawDevice::kTransferCopy;
constexpr int16_t kKeyed = UDrawDevice::kTransferColorKey;
constexpr int16_t kKeyedDisabled = UDrawDevice::kTransferDisabledKeyed;
constexpr int32_t kMinutePerMilliseconds = 60000;
// These fonts, colours and brushes are index numbers into the scheme, except
// kRolloverStandardColour, which goes straight into a UColor when the scheme names no colour of
// its own.
constexpr int32_t kStateTextFont = 8;
constexpr int32_t kTitleFont = 2;
constexpr int32_t kTitleColour = 20;
constexpr int32_t kDisabledTitleColour = 21;
constexpr int32_t kButtonFaceBrush = 0;
constexpr int32_t kRolloverStandardColour = 3;
constexpr uint32_t kAlignLeft = 0x1;

} // namespace

// ---- UIconSwitch

MetaClass UIconSwitch::metaClass("UIconSwitch", createIconSwitch, nullptr, &USwitch::metaClass);

UIconSwitch::UIconSwitch(const URect& frame, UBitmap* strip, UBitmap* icon, uint32_t style)
    : USwitch(frame, strip, style), icon_(icon)
{
}

UIconSwitch::UIconSwitch(const URect& frame, UBitmap* strip, UBitmap* icon, UBitmap* icon2, uint32_t style, UValue* value)
    : USwitch(frame, value, strip, style), icon_(icon), icon2_(icon2)
{
}

void UIconSwitch::setIcon(UBitmap* icon)
{
    // Drawing reads the icon afresh each time, so a switch that is detached or hidden needs no
    // redraw here.
    icon_ = icon;
    if (isAttached() && isShown())
        invalidate();
}

void UIconSwitch::setIcon2(UBitmap* icon)
{
    icon2_ = icon;
    if (isAttached() && isShown())
        invalidate();
}

// The test is against 0, not against the value's minimum as in the blink switch. Without a second
// icon the first one serves every value.
UBitmap* UIconSwitch::currentIcon() const { return (icon2_ && value_->getInt() != 0 ? icon2_ : icon_).get(); }

// A view 40 wide with an icon 16 wide and an offset of 3 gives (40 - 16) / 2 + 3 = 15. An icon
// larger than the view gets a negative start, so it overhangs on both sides. The offset is added
// in 64 bits, so the sum cannot wrap before it is clamped.
UPoint UIconSwitch::getIconPosition() const
{
    UBitmap* icon = currentIcon();
    if (!icon)
        return UPoint(iconOffset_.x, iconOffset_.y);
    // Held at the ends of int32: a skin's icon offset may be any number.
    return UPoint(saturatedCoordinate(int64_t(getWidth() - icon->getWidth()) / 2 + iconOffset_.x),
                  saturatedCoordinate(int64_t(getHeight() - icon->getHeight()) / 2 + iconOffset_.y));
}

bool UIconSwitch::drawContent(const URect& rect)
{
    UDrawPort port(this);
    drawFrame(port, kCopy);
    if (UBitmap* icon = currentIcon())
        port.drawBitmapAt(icon, getIconPosition(), value_->isEnabled() ? kKeyed : kKeyedDisabled);
    return true;
}

// ---- UBlinkSwitch

MetaClass UBlinkSwitch::metaClass("UBlinkSwitch", createBlinkSwitch, nullptr, &USwitch::metaClass);

// The result is the divisor of the clock in notify, so it must never be 0. A rate of 120 gives 500
// ms; a rate of 90000 would divide to 0 and is raised to 1.
uint32_t UBlinkSwitch::periodOf(int64_t rate)
{
    // A rate of 0 or above a beat per millisecond still blinks, at the fastest period.
    if (rate <= 0)
        return 1;
    return uint32_t(std::max<int64_t>(1, kMinutePerMilliseconds / rate));
}

UBlinkSwitch::UBlinkSwitch(const URect& frame, UBitmap* strip, UValue* value, UValue* blinkValue, UValue* rateValue,
                           uint32_t rate)
    : USwitch(frame, value, strip, kOnOff | kImmediate), blinkValue_(blinkValue), rateValue_(rateValue),
      period_(periodOf(rate))
{
    // Running onChanged by hand takes in the present values, since no report has come yet: the
    // rate value, if there is one, replaces the period computed from the rate argument, and
    // blinking starts at once if the condition already holds. With both values null the switch
    // does not blink.
    for (UValue* depended : {rateValue_, blinkValue_}) {
        if (!depended)
            continue;
        depended->addDependent(static_cast<IDependent*>(this));
        onChanged(depended, kMsgChanged);
    }
}

// The copy registers itself with both values, because the original's registrations do not cover
// it. blinking_ keeps its default of false for the same reason: the copy is not yet an idle
// client.
UBlinkSwitch::UBlinkSwitch(const UBlinkSwitch& other)
    : USwitch(other), blinkValue_(other.blinkValue_), rateValue_(other.rateValue_), period_(other.period_)
{
    for (UValue* depended : {rateValue_, blinkValue_})
        if (depended)
            depended->addDependent(static_cast<IDependent*>(this));
}

// Both registrations must end here, or the controller or a value could still call into a destroyed
// switch. The controller is looked up anew because it may be gone by now.
UBlinkSwitch::~UBlinkSwitch()
{
    if (blinking_)
        if (UController* controller = UController::instance())
            controller->removeIdleClient(this);
    for (UValue* depended : {rateValue_, blinkValue_})
        if (depended)
            FObject::removeDependent(static_cast<IDependent*>(depended), this);
}

// blinking_ is set only once the switch is an idle client. Without a controller it stays false, so
// the next change report tries again.
void UBlinkSwitch::startBlinking()
{
    UController* controller = UController::instance();
    if (!controller)
        return;
    controller->addIdleClient(this);
    blinking_ = true;
}

void UBlinkSwitch::stopBlinking()
{
    if (UController* controller = UController::instance())
        controller->removeIdleClient(this);
    blinking_ = false;
}

// Takes the member itself by reference so that it can be cleared; the value must not be null.
// After this, the null checks elsewhere keep the pointer from being used.
void UBlinkSwitch::forget(UValue*& value)
{
    FObject::removeDependent(static_cast<IDependent*>(value), this);
    value = nullptr;
}

void UBlinkSwitch::onChanged(CmObject* changedObject, int32_t message)
{
    // The test for a null object matters: a report without one would otherwise match a member that
    // is already null and pass that null to forget.
    if (message == kMsgDestroyed && changedObject && (changedObject == blinkValue_ || changedObject == rateValue_)) {
        if (changedObject == blinkValue_) {
            if (blinking_)
                stopBlinking();
            forget(blinkValue_);
        } else {
            forget(rateValue_);
        }
        return;
    }
    // The phase is worked out from the clock at each idle call, so a new period takes effect at
    // the next one without restarting the blinking.
    if (message == kMsgChanged && changedObject && changedObject == rateValue_)
        period_ = periodOf(rateValue_->getInt());
    // Whichever object reported, the condition is judged again from both values. With ranges
    // starting at 0, a value of 1 and a blink value of 0 start the blinking; the blink value
    // rising to 1, or the value falling to 0, stops it.
    if (message == kMsgChanged && blinkValue_) {
        const bool on = value_->getInt() > value_->getMin();
        const bool allowed = blinkValue_->getInt() <= blinkValue_->getMin();
        if (!blinking_ && on && allowed) {
            startBlinking();
        } else if (blinking_ && (!on || !allowed)) {
            stopBlinking();
            // Blinking may stop in the lit half of a beat; without this the pressed frame would
            // stay on screen.
            setFlag(kHighlight, false);
            redrawNow();
        }
    }
    USwitch::onChanged(changedObject, message);
}

int64_t UBlinkSwitch::notify(FMessage* message)
{
    if (!message || !message->isId("Idle"))
        return USwitch::notify(message);
    UController* controller = UController::instance();
    const uint32_t now = controller ? controller->getTicks() : 0;
    // With a period of 500, tick 1200 leaves 200 and is dark, while tick 1300 leaves 300, above
    // 250, and is lit. As the phase comes from the clock and not from a counter, switches with the
    // same period blink in step.
    const bool lit = now % period_ > period_ / 2;
    // Idle calls come far more often than the phase turns, so only a turn causes a redraw.
    if (lit != ((flags_ & kHighlight) != 0)) {
        setFlag(kHighlight, lit);
        redrawNow();
    }
    return 1;
}

// ---- UStateTextSwitch

MetaClass UStateTextSwitch::metaClass("UStateTextSwitch", createStateTextSwitch, nullptr, &USwitch::metaClass);

UStateTextSwitch::UStateTextSwitch() { initFonts(); }

UStateTextSwitch::UStateTextSwitch(const URect& frame, UBitmap* strip, const ConstString& offText,
                                   const ConstString& onText, uint32_t style)
    : USwitch(frame, strip, style), onText_(onText), offText_(offText),
      textRect_(0, 0, frame.getWidth(), frame.getHeight())
{
    initFonts();
}

UStateTextSwitch::UStateTextSwitch(const URect& frame, UBitmap* strip, const ConstString& offText,
                                   const ConstString& onText, UValue* value, uint32_t style)
    : USwitch(frame, value, strip, style), onText_(onText), offText_(offText),
      textRect_(0, 0, frame.getWidth(), frame.getHeight())
{
    initFonts();
}

// Works on a copy, so the scheme's own font keeps its colour and style. Both texts start with the
// same font until setOnFont or setOffFont tells them apart.
void UStateTextSwitch::initFonts()
{
    UFont font(getControlScheme(this).getFont(kStateTextFont));
    font.setColor(UColor(0));
    font.setStyle(0);
    onFont_ = font;
    offFont_ = font;
}

bool UStateTextSwitch::showsOnText(bool& anyText) const
{
    const uint32_t kind = getKind();
    anyText = true;
    // For these kinds any press state other than 0 selects the on text, whatever the value is.
    if (kind == kPush || kind == kButton)
        return getPressState() != 0;
    if (kind == kOnOff || kind == kOn) {
        // With two frames per value, 0 and 1 are off at rest and off pressed, 2 and 3 are on at
        // rest and on pressed. Frames 1 and 2 show the on text, so while the switch is held the
        // text is the opposite of its value's.
        const int32_t frame = getFrameIndex();
        return frame == 1 || frame == 2;
    }
    anyText = false;
    return false;
}

bool UStateTextSwitch::drawContent(const URect& rect)
{
    USwitch::drawContent(rect);
    if (!value_->isEnabled())
        return true;
    bool anyText = false;
    const bool on = showsOnText(anyText);
    if (!anyText)
        return true;
    UDrawPort port(this);
    port.setFont(on ? onFont_ : offFont_);
    port.drawString((on ? onText_ : offText_).text16(), textRect_, 0, 0);
    return true;
}

// ---- UTransparentButton

MetaClass UTransparentButton::metaClass("UTransparentButton", createTransparentButton, nullptr, &USwitchBase::metaClass);

UTransparentButton::UTransparentButton(const URect& frame, UBitmap* bitmap, uint32_t style)
    : USwitchBase(frame, bitmap, style)
{
}

UTransparentButton::UTransparentButton(const URect& frame, const ConstString& title, uint32_t style)
    : USwitchBase(frame, nullptr, style)
{
    setName(title);
}

UTransparentButton::UTransparentButton(const URect& frame, UValue* value, UBitmap* bitmap, uint32_t style,
                                       const ConstString& title)
    : USwitchBase(frame, value, bitmap, style)
{
    setName(title);
}

// A press wins over hovering, and hovering counts only with the rollover style.
int32_t UTransparentButton::getPressState() const
{
    if ((flags_ & kHighlight) != 0)
        return 1;
    if (hasStyle(kRollover) && (flags_ & kMouseOver) != 0)
        return 2;
    return 0;
}

int32_t UTransparentButton::getTextLeft() const { return bitmap_ ? bitmap_->getWidth() + 6 : 0; }

// With the no-draw style alone nothing is painted; together with rollover the button appears only
// while it is pressed, hovered or on. The parts are laid from back to front: background, bevel,
// bitmap, title, focus.
bool UTransparentButton::drawContent(const URect& rect)
{
    const bool noDraw = hasStyle(kNoDraw);
    const bool rollover = hasStyle(kRollover);
    if (noDraw && !rollover)
        return true;
    const int32_t press = getPressState();
    const bool active = value_->getInt() > value_->getMin() || press == 1;
    // A "multiple" button that is merely on is active but not lit: with rollover it gets the bevel
    // without the filled background until it is hovered or pressed.
    const bool lit = press > 0 || (active && getKind() != kMultiple);
    if (noDraw && !lit && !active)
        return true;
    UScheme& scheme = getControlScheme(this);
    UDrawPort port(this);
    const URect bounds(0, 0, getWidth(), getHeight());
    const bool hasTitle = !name_.isEmpty();
    // A no-draw button without a title gets no background even when lit, only the bevel and its
    // bitmap.
    if (!(noDraw && !hasTitle)) {
        if (!rollover) {
            port.setBrush(scheme.getBrush(kButtonFaceBrush));
            port.fillRect(bounds);
        } else if (lit) {
            UColor colour;
            if (!scheme.findColor("rolloverButton", colour))
                colour = UColor(kRolloverStandardColour);
            port.setBrush(UBrush(colour));
            port.fillRect(bounds);
        }
    }
    if (!rollover || lit || active)
        scheme.drawBevel(port, URect(bounds.left, bounds.top, bounds.right - 1, bounds.bottom - 1), active);
    const int32_t textLeft = getTextLeft();
    if (bitmap_) {
        UPoint at((getWidth() - bitmap_->getWidth()) / 2, (getHeight() - bitmap_->getHeight()) / 2);
        // Beside a title the bitmap moves to the left edge. One 20 wide covers 3 to 23, and
        // getTextLeft starts the title at 26, which leaves 3 pixels on either side of the bitmap.
        if (hasTitle)
            at.x = 3;
        // The shift by one pixel makes the bitmap appear to sink while the button is active; the
        // title does not move with it.
        if (active && (!rollover || noDraw)) {
            ++at.x;
            ++at.y;
        }
        port.drawBitmapAt(bitmap_, at, value_->isEnabled() ? kKeyed : kKeyedDisabled);
    }
    if (hasTitle) {
        UFont font(scheme.getFont(kTitleFont));
        font.setStyle(0);
        font.setColor(scheme.getColor(value_->isEnabled() ? kTitleColour : kDisabledTitleColour));
        port.setFont(font);
        port.drawString(name_.text16(), URect(textLeft, 0, getWidth() - textLeft, getHeight()), bitmap_ ? kAlignLeft : 0, 0);
    }
    if (hasFocus())
        drawFocus(true);
    return true;
}

// ---- UCustomSwitch

MetaClass UCustomSwitch::metaClass("UCustomSwitch", createCustomSwitch, nullptr, &USwitch::metaClass);

// A clone copies the function along with the switch, so whatever the function captures by
// reference must outlive the clones too.
UCustomSwitch::UCustomSwitch(const URect& frame, DrawFunction draw, uint32_t style, UBitmap* strip)
    : USwitch(frame, strip, style), draw_(std::move(draw))
{
}

UCustomSwitch::UCustomSwitch(const URect& frame, UValue* value, DrawFunction draw, uint32_t style, UBitmap* strip)
    : USwitch(frame, value, strip, style), draw_(std::move(draw))
{
}

bool UCustomSwitch::drawContent(const URect& rect)
{
    if (bitmap_)
        USwitch::drawContent(rect);
    // The function paints over the strip. It is told only of a real press: the hover state 2 is
    // passed as not pressed.
    if (draw_) {
        UDrawPort port(this);
        draw_(port, URect(0, 0, getWidth(), getHeight()), getPressState() == 1, value_);
    }
    return true;
}

} // namespace vorn
