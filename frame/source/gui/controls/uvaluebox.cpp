// UValueBox: its layout, steps, click, drag, arrow, wheel and key gestures, the check of typed
// text, the drawing of the arrows and the value bar, and the preference of the mouse mode.
#include "gui/controls/uvaluebox.h"

#include "base/classfactory.h"
#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uactivewindowsaver.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/upopupslider.h"
#include "gui/controls/urepeatpress.h"
#include "gui/controls/uslider.h"
#include "gui/os/win/udrawport.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/urationalvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/uframedrawport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace vorn {

namespace {

// Turns clicks, drags, wheel turns and keys into edits of a bound value, and draws the arrows and
// the value bar beside and below the text field. Most gestures begin an edit, call step, which
// picks the kind of change that suits the value, and end in finishEdit; the wheel uses a
// UJoinedEdit instead. mouseDown chooses the gesture by a mouse mode shared by all boxes, while
// mouseDownInFrame serves the arrows and the bar. The press loops pump events, so box and value
// are held by references and stepping stops once value_ is another value. Drawing and hit tests
// rely on the size rectangle that updateSizeFromFrame has reduced.
FUnknown* createValueBox() { return static_cast<CmObject*>(new UValueBox); }

// The primary button is compared for equality, so that a press together with another button is no
// plain left click; the other two are tested as bits.
constexpr uint32_t kPrimaryButton = 1;
constexpr uint32_t kMiddleButton = 2;
constexpr uint32_t kSecondaryButton = 4;
// Control hints that invert the direction of steps, and that make controls ignore the wheel.
constexpr int32_t kInvertedHints = 4;
constexpr int32_t kNoWheelHints = 1;
// A value that is not stepped and spans at least this much steps by a part of its range.
constexpr float kProportionalRange = 150.0f;
// Parts of the normalised range: 0.01 crosses it in 100 steps, 0.0005 in 2000.
constexpr float kProportionalStep = 0.01f;
constexpr float kFineProportionalStep = 0.0005f;
// Clicks this close to the bottom of a box with a value bar belong to the bar.
constexpr int32_t kValueBarClickZone = 6;
constexpr int32_t kHandleWidth = 3;
// The repeat delays of a held click (mode 1) and of a held arrow.
constexpr uint32_t kClickRepeatFirst = 300;
constexpr uint32_t kClickRepeatSecond = 100;
constexpr uint32_t kClickRepeatRest = 30;
constexpr uint32_t kArrowRepeatFirst = 200;
constexpr uint32_t kArrowRepeatRest = 50;
// Vertical pixels of a drag per step after the first (mode 2).
constexpr int32_t kDragPixelsPerStep = 3;
constexpr int32_t kPageSteps = 10;
// Scheme entries: the arrows' face, their disabled colour and the default bar colour.
constexpr int32_t kArrowFaceBrush = 0;
constexpr int32_t kDisabledArrowColour = 21;
constexpr int32_t kValueBarStandardColour = 15;
constexpr int32_t kBlack = 0;

// The handlers read this anew on each click, so a changed mode applies to existing boxes without
// telling them.
int32_t mouseMode = UValueBox::kTextInputOnClick;

UController* controller() { return UController::instance(); }

uint32_t currentModifiers()
{
    UController* c = controller();
    return c ? c->getModifiers() : 0;
}

uint32_t currentTicks()
{
    UController* c = controller();
    return c ? c->getTicks() : 0;
}

// The false answer without a controller ends stepWhileMiddleHeld; the other loops ignore the
// answer and end by the buttons or the value.
bool processEvents()
{
    UController* c = controller();
    return c ? c->yieldStep() : false;
}

// The tick has come (wrap-safe on 32 bits).
bool isDue(uint32_t now, uint32_t tick) { return int32_t(now - tick) >= 0; }

// Both branches return a reference that the caller has to release, so the constructor need not
// know whether the value is new.
UValue* retainedOrNewInt(UValue* value)
{
    if (!value)
        return new UIntValue(0, 100);
    value->addRef();
    return value;
}

UValue* newIntAt(int32_t initial, int32_t minimum, int32_t maximum)
{
    auto* value = new UIntValue(minimum, maximum);
    value->setInt(initial);
    // Withdraws an update that setting the initial value may have queued; the box is only being
    // built and will read the value itself.
    if (UpdateHandler* hub = UpdateHandler::instance())
        hub->cancelUpdates(static_cast<FUnknown*>(static_cast<IValue2*>(value)));
    return value;
}

// The classes whose text is parsed as a plain number (see parseValueText).
bool parsesPlainNumbers(const UValue& value)
{
    for (const char* name : {"UIntValue", "UIntDefValue", "UFloatValue", "UFloatDefValue"})
        if (value.isA(name))
            return true;
    return false;
}

// A number as parseValueText reads it: optional spaces, the number (its last comma a decimal
// point), then optionally one operator character that applies it to the current value.
bool isNumberText(const char16_t* text)
{
    std::string ascii;
    for (const char16_t* c = text; c && *c; ++c) {
        // Refused before the narrowing to char, which would turn U+0131 into 0x31, the digit 1.
        if (*c > 0x7F)
            return false;
        ascii.push_back(char(*c));
    }
    // Trailing spaces go first, so that an operator is found as the last character: "12+ " becomes
    // "12+" and then "12".
    while (!ascii.empty() && ascii.back() == ' ')
        ascii.pop_back();
    // A lone operator is kept by the size test and fails in strtod below.
    if (ascii.size() > 1 && std::string("*+-/").find(ascii.back()) != std::string::npos)
        ascii.pop_back();
    // Only the last comma is changed: "1,5" reads as 1.5, while "1,234,5" still holds a comma,
    // stops the parse early and is refused.
    if (const size_t comma = ascii.rfind(','); comma != std::string::npos)
        ascii[comma] = '.';
    const size_t start = ascii.find_first_not_of(' ');
    if (start == std::string::npos)
        return false;
    const char* begin = ascii.c_str() + start;
    char* end = nullptr;
    const double number = std::strtod(begin, &end);
    // The number must reach the end of the text, which refuses "12abc"; isfinite refuses "inf",
    // "nan" and an overflow such as "1e999".
    return end != begin && *end == 0 && std::isfinite(number);
}

} // namespace

MetaClass UValueBox::metaClass("UValueBox", createValueBox, nullptr, &UTextEdit::metaClass);

int32_t UValueBox::getMouseMode() { return mouseMode; }

void UValueBox::setMouseMode(int32_t mode) { mouseMode = mode; }

void UValueBox::registerMouseModePreference()
{
    GPreferenceManager* manager = GPreferenceManager::global();
    if (!manager)
        return;
    auto* modes = new UStringListValue();
    // In the order of MouseMode.
    for (const char* text : {"Text Input on Left-Click", "Increment/Decrement on Left/Right-Click",
                             "Increment/Decrement on Left-Click and Drag"})
        modes->add(text);
    // Works in both directions: applying the setting copies the chosen index to the mode, and
    // every other reason copies the mode into the value. The index is used as the mode itself,
    // which is why the order of the texts matters.
    auto changed = [](UValue* value, int32_t reason) {
        if (reason == GPreferenceValue::kApplySetting)
            setMouseMode(value->getInt());
        else
            value->setInt(mouseMode, false);
    };
    auto* preference = new GPreferenceValue(GPreferenceValue::kOptionMenu, u"Value Box/Time Control Mode", changed,
                                            kMouseModePreference, modes);
    preference->bind("UValueBox", "Mouse Mode");
    const char16_t* const folder[] = {UTranslator::translateText(u"Editing"), UTranslator::translateText(u"Controls"),
                                      nullptr};
    manager->addPreference(preference, folder, nullptr, false);
}

// Having no value to bind, this ends up with a new integer value from 0 to 100.
UValueBox::UValueBox() : UValueBox(URect(), 0, nullptr, ConstString(""), -1) {}

UValueBox::UValueBox(const URect& frame, uint32_t style, UValue* value, const ConstString& title, int32_t valueWidth)
    : UTextEdit(frame, style, retainedOrNewInt(value), title, valueWidth)
{
    // Gives back the reference from retainedOrNewInt. The base class holds its own by now, so
    // value_ stays valid.
    value_->release();
    setWantsFocus(true);
    // Secondary presses are wanted in mouseDown, where they step in one mouse mode and open the
    // text in another.
    setFlag(kSecondaryMouseDown, true);
    if (hasTitle() && !hasStyle(kSizeDisplay))
        sizeToFit();
    // Needed in any case, as sizeToFit is skipped for boxes without a title and for kSizeDisplay.
    updateSizeFromFrame();
}

UValueBox::UValueBox(const URect& frame, uint32_t style, int32_t initial, int32_t minimum, int32_t maximum,
                     const ConstString& title, int32_t valueWidth)
    : UTextEdit(frame, style, newIntAt(initial, minimum, maximum), title, valueWidth)
{
    // Gives back the reference from newIntAt, as the other constructor does for its value.
    value_->release();
    setWantsFocus(true);
    setFlag(kSecondaryMouseDown, true);
    if (hasTitle() && !hasStyle(kSizeDisplay))
        sizeToFit();
    updateSizeFromFrame();
}

UValueBox::UValueBox(const UValueBox& other) : UTextEdit(other) {}

void UValueBox::setStyle(uint32_t style)
{
    UTextEdit::setStyle(style);
    // Focus and the secondary button are asked for again after the base class has taken the new
    // style, and the layout is redone because the arrows and the bar depend on style bits.
    setWantsFocus(true);
    setFlag(kSecondaryMouseDown, true);
    updateSizeFromFrame();
}

// A width of 0 stands for no arrows, and the callers use it as that test.
int32_t UValueBox::getArrowWidth() const
{
    if (hasStyle(kNoUpDown))
        return 0;
    return hasStyle(kLed) ? kLedArrowWidth : kArrowWidth;
}

void UValueBox::updateSizeFromFrame()
{
    // The base layout must come first and restore the full field. Without it each call would cut
    // the arrows and the bar off a field already reduced.
    UTextDisplay::updateSizeFromFrame();
    URect size = getSizeRect();
    size.right -= getArrowWidth();
    // The bar is drawn from size.bottom downwards, outside the text. A field 20 high keeps 14 rows
    // for the text.
    if (hasStyle(kHorizValueBar)) {
        size.top += 2;
        size.bottom -= 4;
    }
    setRects(getFrameRect(), size);
}

void UValueBox::sizeToFit()
{
    if (!hasTitle())
        return;
    // getFittedWidth reads the size rectangle, so that has to match the frame and the style first.
    updateSizeFromFrame();
    const int32_t width = getFittedWidth();
    URect frame = getFrameRect();
    const int32_t height =
        wrapCoordinate(int64_t(frame.getHeight()) + (hasStyle(kHorizValueBar) ? kValueBarHeight : 0));
    if (frame.getWidth() == width && frame.getHeight() == height)
        return;
    // A title on the right keeps the right edge in place, otherwise the left edge stays. Fitting a
    // frame from 10 to 60 to a width of 80 gives -20 to 60 or 10 to 90.
    if (hasStyle(kTitleRight))
        frame.left = wrapCoordinate(int64_t(frame.right) - width);
    else
        frame.right = wrapCoordinate(int64_t(frame.left) + width);
    frame.bottom = wrapCoordinate(int64_t(frame.top) + height);
    if (parent_)
        parent_->setChildFrame(this, frame, true);
    else
        setFrame(frame, true);
}

int32_t UValueBox::getFittedWidth() const
{
    // The size rectangle excludes the arrows, so their width is added back. The sum is 64 bits
    // wide and cannot overflow before wrapCoordinate narrows it.
    int64_t wide = int64_t(getSizeRect().getWidth()) + getTitleWidth() + kTitleGap + getArrowWidth();
    // The border line of an LED box is not counted.
    if (hasStyle(kBorder) && !hasStyle(kLed))
        wide += 2 * int64_t(getBorderWidth());
    return wrapCoordinate(wide);
}

URect UValueBox::getValueBarRect() const
{
    if (!hasStyle(kHorizValueBar))
        return URect();
    const URect& size = getSizeRect();
    URect bar(size.left, size.bottom, size.right - 1, size.bottom + kValueBarHeight);
    if (hasStyle(kBorder)) {
        // A border of 1 leaves the bar as it is; a border of 2 gives an inset of -1, which widens
        // the bar by one pixel on every side.
        const int32_t inset = 1 - getBorderWidth();
        bar = URect(bar.left + inset, bar.top + inset, bar.right - inset, bar.bottom - inset);
    }
    return bar;
}

int32_t UValueBox::getValueBarHandle() const
{
    const URect bar = getValueBarRect();
    // The clamp keeps the handle inside the bar. The handle's left edge travels the bar width less
    // its own: a bar starting at 0 and 103 wide puts it at 50 for a normalised 0.5.
    const float x = std::clamp(value_->getNormalized(), 0.0f, 1.0f);
    return bar.left + int32_t(float(bar.getWidth() - kHandleWidth) * x + 0.5f);
}

int32_t UValueBox::directed(int32_t direction) const
{
    // The hints must equal the constant; this is no bit test. Wheel, clicks, drags and arrows pass
    // their direction through here, while keys and the middle button step without it.
    return value_->getControlHints() == kInvertedHints ? -direction : direction;
}

void UValueBox::step(int32_t count)
{
    // Keeps the value alive to the end of the step, even if value_ is replaced by something that
    // reacts to the edit.
    IPtr<UValue> value(value_);
    // An unstepped value from 0 to 200 takes this branch, and a count of 3 raises its normalised
    // value by 0.03, or by 0.0015 with fine steps.
    if (!value->isStepped() && value->getMaxFloat() - value->getMinFloat() >= kProportionalRange) {
        const float unit = value->hasFineSteps() ? kFineProportionalStep : kProportionalStep;
        const float x = std::clamp(value->getNormalized() + float(count) * unit, 0.0f, 1.0f);
        value->setNormalized(x);
        value->reportEdit();
        return;
    }
    // Single steps are left to the value itself. Larger counts come only from a fast vertical drag
    // and are worked out below by type.
    if (count == -1) {
        value->decrement();
    } else if (count == 1) {
        value->increment();
    } else if (value->isTypeOf("UFloatValue", true)) {
        auto* number = static_cast<UFloatValue*>(value.get());
        // With a step of 0.5, a count of 3 asks for 3.5 when the value is 2.
        number->setFloatAndEdit(number->getFloat() + float(count) * number->getStep());
    } else if (value->isTypeOf("URationalValue", true)) {
        static_cast<URationalValue*>(value.get())->moveNumerator(count);
    } else {
        // Wide, so that a step past the end of a full int32 range cannot overflow.
        const int64_t moved = int64_t(value->getInt()) + count;
        value->editInt(int32_t(std::clamp<int64_t>(moved, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max())));
    }
}

void UValueBox::stepInEdit(int32_t count, int32_t times)
{
    // finishEdit still needs the box after the steps, whose effects may drop other references to
    // it.
    IPtr<UValueBox> keep(this);
    IPtr<UValue> value(value_);
    // All the steps share one edit, so a page key brackets its ten steps just once.
    value->beginEdit();
    for (int32_t i = 0; i < times; ++i)
        step(count);
    finishEdit(*value);
}

// Takes the value the gesture began with and not value_, which may have changed since; so the end
// always meets the value whose edit was begun.
void UValueBox::finishEdit(UValue& edited)
{
    edited.endEdit(true);
    if (hasStyle(kCloseAfterChange))
        if (UWindow* window = getWindow())
            window->postClose();
}

void UValueBox::openPopupSlider(bool horizontal)
{
    const URect& size = getSizeRect();
    // For a field from (0, 0) to (100, 20) the horizontal slider opens at (50, 25) and the
    // vertical one at (110, 10), before the conversion to screen coordinates.
    UPoint at = horizontal ? UPoint(size.left + size.getWidth() / 2, size.bottom + 5)
                           : UPoint(size.right + 10, size.top + size.getHeight() / 2);
    ownToScreen(at);
    UPopupSlider::open(this, at, value_, horizontal ? UPopupSlider::kHorizontal : UPopupSlider::kVertical);
}

bool UValueBox::acceptsText(const String& text)
{
    UValue& value = *value_;
    // Only plain number classes without a representation are checked; for the others any text
    // passes.
    if (value.getRepresentation() || !parsesPlainNumbers(value))
        return true;
    if (!isNumberText(text.text16()))
        return false;
    // A wrapping value may be given a number outside its range, so the limits are not tested.
    if (value.isWrapping())
        return true;
    // The current value goes into the parse, because a trailing operator works on it: "5+" at 98
    // gives 103, which a maximum of 100 refuses.
    const double result = parseValueText(text.text16(), double(value.getFloat()));
    return std::isfinite(result) && result >= double(value.getMinFloat()) && result <= double(value.getMaxFloat());
}

void UValueBox::onChanged(CmObject* changedObject, int32_t message)
{
    IPtr<UValueBox> keep(this);
    // Compared before the base class runs, since its handling could change value_.
    const bool ours = changedObject == value_;
    UTextEdit::onChanged(changedObject, message);
    // The bar lies outside the size rectangle, so it is drawn here through a port for the whole
    // frame.
    if (ours && message == 1 && isShown() && hasStyle(kHorizValueBar)) {
        UFrameDrawPort port(this);
        drawValueBar(port);
    }
}

int64_t UValueBox::notify(FMessage* message)
{
    if (!message || !message->isId("Wheel"))
        return UTextEdit::notify(message);
    // These cases still answer 1: the message counts as handled and does not go on to the base
    // class.
    if (!value_->isEnabled() || message->getInt("Axis") == 2 || value_->getControlHints() == kNoWheelHints)
        return 1;
    const double distance = message->getFloat("Distance");
    // A distance of almost zero has no meaningful sign to take a direction from.
    if (std::fabs(distance) <= 0.00001)
        return 1;
    IPtr<UValueBox> keep(this);
    // Declared after keep and therefore destroyed before it, so the edit closes while the box is
    // still held.
    const UJoinedEdit edit(*value_, false);
    // The distance gives only the direction; one message makes one step however far the wheel
    // turned.
    step(directed(distance > 0 ? 1 : -1));
    return 1;
}

bool UValueBox::keyDown(const UKeyCode& key)
{
    // Arrow and page keys step only without modifiers; with any held they go on to the text edit.
    if (key.modifiers == 0) {
        switch (key.type) {
        case UKeyType::kUp:
            stepInEdit(1, 1);
            return true;
        case UKeyType::kDown:
            stepInEdit(-1, 1);
            return true;
        case UKeyType::kPageUp:
            stepInEdit(1, kPageSteps);
            return true;
        case UKeyType::kPageDown:
            stepInEdit(-1, kPageSteps);
            return true;
        default:
            break;
        }
    }
    // Shift is let through beside Ctrl, because many keyboard layouts need it to type a plus.
    const bool ctrl = key.modifiers == UModifier::kCtrl || key.modifiers == (UModifier::kCtrl | UModifier::kShift);
    if (ctrl && (key.character == u'+' || key.character == u'-')) {
        stepInEdit(key.character == u'+' ? 1 : -1, 1);
        return true;
    }
    return UTextEdit::keyDown(key);
}

bool UValueBox::wantsFocus() const
{
    // In the stepping modes a click is meant to change the value, so it must not take the focus
    // for typing.
    if (!UTextEdit::wantsFocus() || mouseMode != kTextInputOnClick || hasStyle(kPopupSliderStyle | kPopupVertiSlider))
        return false;
    if (!hasStyle(kHorizValueBar))
        return true;
    UController* c = controller();
    // Only a plain left click can be meant for the bar, so in every other case the position does
    // not matter.
    if (!c || c->getClickButtons() != kPrimaryButton)
        return true;
    UPoint click = c->getClickPosition();
    screenToOwn(click);
    // With the field's bottom at 20, a click at y 14 or below that row does not take the focus and
    // is left to the bar.
    return click.y < getSizeRect().bottom - kValueBarClickZone;
}

bool UValueBox::mouseDown(const UPoint& point)
{
    // Covers the press loops called below, which pump events and then use the box again.
    IPtr<UValueBox> keep(this);
    // Answering true consumes the click, so a disabled box does nothing with it.
    if (!value_->isEnabled())
        return true;
    // Tested before any gesture, so that a resetting click does not also step or open a slider.
    if (checkResetToDefault())
        return true;
    UController* c = controller();
    const uint32_t buttons = c ? c->getClickButtons() : kPrimaryButton;
    const bool left = buttons == kPrimaryButton;
    const bool right = (buttons & kSecondaryButton) != 0;
    if (hasStyle(kHorizValueBar) && left && point.y >= getHeight() - kValueBarClickZone) {
        if (USlider::getSliderMode() == USlider::kModeTouch)
            return false;
        openPopupSlider(true);
        return true;
    }
    if (buttons & kMiddleButton)
        return stepWhileMiddleHeld();
    const bool alt = currentModifiers() == UModifier::kAlt;
    if (mouseMode == kTextInputOnClick) {
        bool popup = hasStyle(kPopupSliderStyle | kPopupVertiSlider);
        bool horizontal = hasStyle(kPopupSliderStyle);
        // Alt swaps the two behaviours: a box that would open its slider edits text instead, and a
        // text box opens a slider unless kNoSlider forbids it.
        if (alt) {
            popup = !popup && !hasStyle(kNoSlider);
            horizontal = hasStyle(kAltPopupHorizSlider);
        }
        if (!popup)
            return UTextEdit::mouseDown(point);
        openPopupSlider(horizontal);
        return true;
    }
    if (mouseMode != kStepOnClick && mouseMode != kStepOnDrag)
        return false;
    if (alt && !hasStyle(kNoSlider)) {
        openPopupSlider(hasStyle(kAltPopupHorizSlider));
        return true;
    }
    // Dragging uses only the left button, which leaves the right one free to open the text.
    if (mouseMode == kStepOnDrag && right)
        return UTextEdit::mouseDown(point);
    // Left clicks step in these modes, so the double click is the way to the text. It is tested
    // before the step gestures, which would otherwise take it.
    if (c && c->isDoubleClick()) {
        if (hasFocus())
            startEdit();
        else
            takeFocus();
        return true;
    }
    if (mouseMode == kStepOnClick)
        return repeatClickSteps(right ? 1 : -1);
    if (left)
        return stepByVerticalDrag();
    return false;
}

bool UValueBox::stepWhileMiddleHeld()
{
    IPtr<UValue> value(value_);
    UPoint click;
    // The starting height is the reference for the whole press: above it the value goes up, below
    // it down, and at the same height the last direction goes on.
    getMousePosition(click);
    value->beginEdit();
    int32_t direction = 1;
    // The value is stepped on each turn of the event loop without a timer, so the pace is that of
    // processEvents. A replaced value ends the loop before it can be stepped.
    while (getMouseButtons() != 0 && processEvents() && value_ == value) {
        UPoint mouse;
        if (getMousePosition(mouse)) {
            if (mouse.y < click.y)
                direction = 1;
            else if (mouse.y > click.y)
                direction = -1;
        }
        step(direction);
        // Shift doubles the speed with a second step per turn.
        if (currentModifiers() & UModifier::kShift)
            step(direction);
    }
    finishEdit(*value);
    return true;
}

bool UValueBox::repeatClickSteps(int32_t direction)
{
    IPtr<UValue> value(value_);
    const int32_t count = directed(direction);
    value->beginEdit();
    // The first step comes before any waiting, so that a short click still makes exactly one.
    step(count);
    uint32_t next = currentTicks() + kClickRepeatFirst;
    int32_t steps = 1;
    processEvents();
    while (getMouseButtons() != 0 && value_ == value) {
        const uint32_t now = currentTicks();
        if (isDue(now, next)) {
            step(count);
            ++steps;
            // The steps fall at 0, 300 and 400 ticks and then every 30. Counting from now and not
            // from the missed tick avoids a burst of steps after a delay.
            next = now + (steps == 2 ? kClickRepeatSecond : kClickRepeatRest);
        }
        processEvents();
    }
    finishEdit(*value);
    return true;
}

bool UValueBox::stepByVerticalDrag()
{
    IPtr<UValue> value(value_);
    UActiveWindowSaver saver(getWindow());
    UController* c = controller();
    // The click position is in screen coordinates, which is why the mouse is converted to them in
    // the loop before the comparison.
    int32_t lastY = c ? c->getClickPosition().y : 0;
    value->beginEdit();
    int32_t accumulated = 0;
    bool first = true;
    while (getMouseButtons() != 0 && value_ == value) {
        UPoint mouse;
        if (getMousePosition(mouse)) {
            localToScreen(mouse);
            if (mouse.y != lastY) {
                // Screen y grows downwards, so moving up adds a positive amount.
                accumulated += lastY - mouse.y;
                // The first movement steps at once, even by one pixel, and its pixels stay in the
                // sum: up 1 steps once, and up 2 more reaches 3 and steps again.
                if (first) {
                    step(directed(accumulated > 0 ? 1 : -1));
                    first = false;
                } else if (const int32_t steps = accumulated / kDragPixelsPerStep; steps != 0) {
                    // The remainder keeps its sign and counts towards the next step: -7 pixels
                    // give -2 steps and leave -1.
                    accumulated %= kDragPixelsPerStep;
                    step(directed(steps));
                }
                lastY = mouse.y;
            }
        }
        processEvents();
    }
    finishEdit(*value);
    return true;
}

bool UValueBox::mouseDownInFrame(const UPoint& point)
{
    // Needed for trackArrow, which redraws the box and finishes the edit after its press loop.
    IPtr<UValueBox> keep(this);
    if (!value_->isEnabled())
        return true;
    if (checkResetToDefault())
        return false;
    const URect& size = getSizeRect();
    const int32_t arrows = getArrowWidth();
    // The arrows are hit over the full frame height, and its upper half belongs to the upper
    // arrow.
    if (arrows > 0 && point.x >= size.right && point.x < size.right + arrows && point.y >= 0
        && point.y < getFrameRect().getHeight())
        return trackArrow(point.y < getFrameRect().getHeight() / 2);
    const URect bar = getValueBarRect();
    if (!hasStyle(kHorizValueBar) || !bar.pointInside(point))
        return false;
    // In touch mode only the handle opens the slider: with its left edge at 50, x from 50 to 52.
    // In the other modes the whole bar does.
    if (USlider::getSliderMode() == USlider::kModeTouch) {
        const int32_t handle = getValueBarHandle();
        if (point.x < handle || point.x >= handle + kHandleWidth)
            return false;
    }
    openPopupSlider(true);
    return true;
}

bool UValueBox::trackArrow(bool upper)
{
    // Typed text that differs from the shown value is committed first, so that the steps start
    // from it; unchanged text leaves the editor open.
    if (isEditing()) {
        String typed;
        String shown;
        getText(typed);
        UTextDisplay::getText(shown);
        if (typed.compare(shown) != 0)
            endEdit(true, kCommitOther);
    }
    // Fetched only after the commit above, which may have led to another value.
    IPtr<UValue> value(value_);
    const int32_t half = getFrameRect().getHeight() / 2;
    const int32_t left = getSizeRect().right;
    const URect button = upper ? URect(left, 0, left + getArrowWidth(), half)
                               : URect(left, half, left + getArrowWidth(), getFrameRect().getHeight());
    const int32_t count = directed(upper ? 1 : -1);
    value->beginEdit();
    auto inside = [&] {
        UPoint mouse;
        // The mouse position is relative to the size rectangle while the button is in frame
        // coordinates, so the rectangle's corner is added.
        const bool on = getMousePosition(mouse)
            && button.pointInside(UPoint(mouse.x + getSizeRect().left, mouse.y + getSizeRect().top));
        const int32_t pressed = on ? (upper ? 1 : 2) : 0;
        // Redraws only on a change, as this test runs repeatedly while the button is held.
        if (pressed != pressedArrow_)
            redrawArrows(pressed);
        return on;
    };
    runRepeatedPress(
        *this, inside,
        [&] {
            // After a change of value the press runs on until its release but no longer steps.
            if (value_ == value)
                step(count);
        },
        kArrowRepeatFirst, kArrowRepeatRest);
    // The release may happen over the arrow, so its pressed look has to be cleared here.
    redrawArrows(0);
    finishEdit(*value);
    return true;
}

void UValueBox::redrawArrows(int32_t pressed)
{
    // Stored even when nothing can be drawn now, so that the next drawBackground shows the right
    // state.
    pressedArrow_ = pressed;
    if (!isShown() || getArrowWidth() == 0)
        return;
    UFrameDrawPort port(this);
    drawArrows(port, pressed);
}

bool UValueBox::drawBackground()
{
    if (hasStyle(kNoDraw))
        return true;
    const int32_t arrows = getArrowWidth();
    const bool bar = hasStyle(kHorizValueBar);
    // Without arrows, border, bar and title there is nothing to draw around the text.
    if (arrows == 0 && !hasStyle(kBorder) && !bar && !hasTitle())
        return true;
    UScheme& scheme = getControlScheme(this);
    UFrameDrawPort port(this);
    URect field = getSizeRect();
    // The field is extended over the bar and the arrows, so that one border encloses them all.
    if (bar)
        field.bottom += kValueBarHeight;
    field.right += arrows;
    if (hasStyle(kBorder)) {
        const int32_t e = getBorderWidth();
        const URect outer(field.left - e, field.top - e, field.right + e, field.bottom + e);
        if (hasStyle(kLed)) {
            port.setPen(UPen(getTextFont().color));
            port.frameRect(outer);
        } else {
            scheme.drawElement(port, outer,
                               value_->isEnabled() ? UScheme::kDataFieldElement : UScheme::kDialogPanelElement, nullptr);
        }
    }
    // Passing the stored state keeps an arrow pressed when the box is redrawn during a press.
    if (arrows > 0)
        drawArrows(port, pressedArrow_);
    drawValueBar(port);
    if (hasTitle()) {
        URect titled = getFieldFrame();
        titled.right += arrows;
        drawTitle(port, titled);
    }
    return true;
}

void UValueBox::drawArrows(UDrawPort& port, int32_t pressed)
{
    UScheme& scheme = getControlScheme(this);
    const URect& size = getSizeRect();
    const int32_t width = getArrowWidth();
    const URect area(size.right, size.top, size.right + width, size.bottom);
    // With an odd height the lower arrow gets the extra row: 17 rows split into 8 and 9.
    const int32_t middle = area.top + area.getHeight() / 2;
    const URect upper(area.left, area.top, area.right, middle);
    const URect lower(area.left, middle, area.right, area.bottom);
    UColor arrowColour;
    if (hasStyle(kLed)) {
        if (!hasStyle(kTransparent)) {
            URect fill = area;
            if (hasStyle(kHorizValueBar))
                fill.bottom -= 4;
            port.setBrush(getFieldBrush());
            port.fillRect(fill);
        }
        arrowColour = getLedColor();
    } else {
        port.setBrush(scheme.getBrush(kArrowFaceBrush));
        port.fillRect(area);
        scheme.drawElement(port, upper, pressed == 1 ? UScheme::kFlatButtonElement : UScheme::kRaisedPanelElement,
                           nullptr);
        scheme.drawElement(port, lower, pressed == 2 ? UScheme::kFlatButtonElement : UScheme::kRaisedPanelElement,
                           nullptr);
        arrowColour = value_->isEnabled() ? UColor(kBlack) : scheme.getColor(kDisabledArrowColour);
    }
    port.setBrush(UBrush(arrowColour));
    const int32_t centre = area.left + width / 2;
    for (const URect& half : {upper, lower}) {
        const bool up = half.top == upper.top;
        const int32_t centreY = half.top + half.getHeight() / 2;
        // Three rows of 1, 3 and 5 pixels make the triangle. The upper one is built downwards from
        // its tip and the lower one upwards, so they mirror each other.
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t y = up ? centreY - 1 + k : centreY + 1 - k;
            port.fillRect(URect(centre - k, y, centre + k + 1, y + 1));
        }
    }
}

void UValueBox::drawValueBar(UDrawPort& port)
{
    // Tested here because drawBackground calls this for boxes without a bar too.
    if (hasStyle(kNoDraw) || !hasStyle(kHorizValueBar))
        return;
    const UScheme& scheme = getControlScheme(this);
    const URect& size = getSizeRect();
    if (!hasStyle(kTransparent)) {
        port.setBrush(getBackgroundBrush());
        // Clears the full strip, which is wider than the bar when there is no border, since the
        // bar then ends one pixel earlier.
        port.fillRect(URect(size.left, size.bottom, size.right, size.bottom + kValueBarHeight));
    }
    const URect bar = getValueBarRect();
    UColor back, fill, handleColour;
    scheme.getNamedColor("valuebarback", kValueBarStandardColour, back);
    scheme.getNamedColor("valuebar", kValueBarStandardColour, fill);
    scheme.getNamedColor("valuebarhandle", kValueBarStandardColour, handleColour);
    port.setBrush(UBrush(back));
    port.fillRect(bar);
    const int32_t handle = getValueBarHandle();
    // The bilinear bar grows from where the handle stands at the middle value.
    const int32_t from =
        hasStyle(kBilinear) ? bar.left + int32_t(float(bar.getWidth() - kHandleWidth) * 0.5f + 0.5f) : bar.left;
    port.setBrush(UBrush(fill));
    // The handle may stand on either side of the starting point: in a bilinear bar that starts at
    // 0 and is 103 wide, a handle at 20 fills from 20 to 50.
    port.fillRect(URect(std::min(from, handle), bar.top, std::max(from, handle), bar.bottom));
    port.setBrush(UBrush(handleColour));
    // Drawn last, so that it lies over the end of the fill.
    port.fillRect(URect(handle, bar.top, handle + kHandleWidth, bar.bottom));
}

} // namespace vorn
