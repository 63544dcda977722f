// The joypad and the bitmap joypad: following two values, drawing the pad and the handle, and
// the click, drag and wheel gestures.
#include "gui/controls/ujoypad.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/umovedrect.h"
#include "gui/graphics/ubrush.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string_view>

namespace vorn {

namespace {

// Shows two values as one handle on a pad and edits them by mouse and wheel. drawnPosition turns a
// value into a place from 0 to 1, getHandleRect turns the places into pixels, and drag maps pixels
// back to values. Gestures only set the values; the change comes back through onChanged, which has
// the pad redrawn from them. Painting stores the drawn places, and the next press is tested
// against these. The bitmap pad replaces the painting alone, and createJoyPad picks one of the two
// classes from a skin element's attributes.
FUnknown* makeJoyPad() { return static_cast<CmObject*>(new UJoyPad); }
FUnknown* createBitmapJoyPad() { return static_cast<CmObject*>(new UBitmapJoyPad); }

constexpr uint32_t kShift = 0x1;
constexpr uint32_t kAlt = 0x2;
constexpr uint32_t kCtrl = 0x4;
// drawnPosition and drag both test this bit and have to agree, or the handle would run away from
// the mouse.
constexpr int32_t kInvertedHint = 4;
constexpr int32_t kBorderInset = 2;
constexpr int32_t kPadFrameElement = 8;
constexpr int32_t kHandleElement = 4;
constexpr int16_t kHandleTransfer = 0x100;
// A share of the normalized range for each unit of wheel distance; with Shift a fifth of it.
constexpr double kWheelStep = 0.01;
constexpr double kFineWheelStep = 0.002;
constexpr double kFineDrag = 0.1;

// Without a controller no key counts as held, so the gestures take their plain form.
uint32_t modifiers()
{
    UController* controller = UController::instance();
    return controller ? controller->getModifiers() : 0;
}

// A missing value counts as disabled, so callers need no null test of their own.
bool enabled(UValue* value) { return value && value->isEnabled(); }

} // namespace

// ---- UJoyPad

MetaClass UJoyPad::metaClass("UJoyPad", makeJoyPad, nullptr, &UControl::metaClass);

UJoyPad::UJoyPad() : UJoyPad(URect(), nullptr, nullptr, 0) {}

// The base gets a null value because the pad follows two. Both are plain pointers, which onChanged
// clears when a value sends message 2.
UJoyPad::UJoyPad(const URect& frame, UValue* xValue, UValue* yValue, uint32_t style)
    : UControl(frame, ConstString(""), nullptr, style), xValue_(xValue), yValue_(yValue)
{
    follow(xValue_);
    follow(yValue_);
    // Set before the first painting, so that an early press already finds the handle in its place.
    drawnX_ = drawnPosition(xValue_, kNotUseXReversed);
    drawnY_ = drawnPosition(yValue_, kNotUseYReversed);
    enabled_ = enabled(xValue_) && enabled(yValue_);
}

UJoyPad::UJoyPad(const UJoyPad& other)
    : UControl(other), handleSize_(other.handleSize_), homeX_(other.homeX_), homeY_(other.homeY_),
      drawnX_(other.drawnX_), drawnY_(other.drawnY_), xValue_(other.xValue_), yValue_(other.yValue_),
      enabled_(other.enabled_)
{
    // Copying the pointers registers nothing: the copy needs its own dependency to hear changes,
    // and its destructor removes one.
    follow(xValue_);
    follow(yValue_);
}

UJoyPad::~UJoyPad()
{
    for (UValue* value : {xValue_, yValue_})
        if (value)
            FObject::removeDependent(static_cast<IDependent*>(value), this);
}

void UJoyPad::follow(UValue* value)
{
    if (value)
        value->addDependent(static_cast<IDependent*>(this));
}

// A missing value sits at 0, the left or top end. With the inverted hint 0.25 becomes 0.75, unless
// the style has the axis's not-reversed bit; then it stays 0.25.
float UJoyPad::drawnPosition(UValue* value, uint32_t notReversedBit) const
{
    if (!value)
        return 0.0f;
    const float position = value->getNormalized();
    const bool reversed = (value->getControlHints() & kInvertedHint) != 0 && !(style_ & notReversedBit);
    return reversed ? 1.0f - position : position;
}

// One enabled axis is enough for the mouse to work, whereas enabled_ needs both.
bool UJoyPad::bothDisabled() const { return !enabled(xValue_) && !enabled(yValue_); }

void UJoyPad::onChanged(CmObject* changedObject, int32_t message)
{
    UControl::onChanged(changedObject, message);
    const bool isX = xValue_ && changedObject == static_cast<CmObject*>(xValue_);
    const bool isY = yValue_ && changedObject == static_cast<CmObject*>(yValue_);
    if (!isX && !isY)
        return;
    if (message == 2) {
        // A reference to the member, so that the pad's own pointer is cleared. From then on that
        // axis counts as disabled and is drawn at 0.
        UValue*& value = isX ? xValue_ : yValue_;
        FObject::removeDependent(static_cast<IDependent*>(value), this);
        value = nullptr;
        return;
    }
    updateRect(URect(0, 0, getWidth(), getHeight()));
}

// Drawing and dragging both measure from this rectangle, so the border shifts them alike.
URect UJoyPad::getPadRect() const
{
    URect pad(0, 0, getWidth(), getHeight());
    if (style_ & kBorder)
        pad.insetUniform(kBorderInset);
    return pad;
}

// The handle travels over the pad's size less its own. On a pad 100 wide with a handle size of 10,
// x = 0.5 gives left 45 and right 56, the rectangle being one pixel larger than the size.
void UJoyPad::getHandleRect(URect& out, float x, float y) const
{
    const URect pad = getPadRect();
    const int32_t left = pad.left + int32_t(float(pad.getWidth() - handleSize_) * x);
    const int32_t top = pad.top + int32_t(float(pad.getHeight() - handleSize_) * y);
    out = URect(left, top, left + handleSize_ + 1, top + handleSize_ + 1);
}

void UJoyPad::resetHandleSize()
{
    handleSize_ = kDefaultHandleSize;
    invalidate();
}

// With force the background is painted even in the transparent style; drawContent does not ask for
// that.
void UJoyPad::drawPadBackground(UDrawPort& port, const URect& rect, bool force)
{
    if ((style_ & kTransparent) && !force)
        return;
    port.setBrush(getBackgroundBrush());
    port.fillRect(rect);
}

void UJoyPad::drawHandle(UDrawPort& port, const URect& handle)
{
    UScheme& scheme = getControlScheme(this);
    port.setBrush(scheme.getBrush(0));
    port.fillRect(handle);
    scheme.drawElement(port, handle, kHandleElement, nullptr);
}

bool UJoyPad::drawContent(const URect&)
{
    UDrawPort port(this);
    // The border's fill covers the whole view, so it has to come before the pad and the handle.
    if (style_ & kBorder) {
        port.setBrush(getBackgroundBrush());
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        getControlScheme(this).drawElement(port, URect(0, 0, getWidth(), getHeight()), kPadFrameElement, nullptr);
    }
    drawPadBackground(port, getPadRect(), false);
    // Read afresh at each painting and kept, because drag tests the press against the handle as it
    // was last drawn.
    drawnX_ = drawnPosition(xValue_, kNotUseXReversed);
    drawnY_ = drawnPosition(yValue_, kNotUseYReversed);
    enabled_ = enabled(xValue_) && enabled(yValue_);
    URect handle;
    getHandleRect(handle, drawnX_, drawnY_);
    drawHandle(port, handle);
    return true;
}

int64_t UJoyPad::notify(FMessage* message)
{
    if (!message || !message->isId("Wheel"))
        return UControl::notify(message);
    const int64_t axis = message->getInt("Axis");
    // Axis 2 moves y, axis 0 moves y only with Ctrl held, and the rest moves x.
    const bool vertical = axis == 2 || (axis == 0 && (modifiers() & kCtrl));
    UValue* value = vertical ? yValue_ : xValue_;
    // The wheel message counts as handled even though nothing can be edited, so the base never
    // sees it.
    if (!enabled(value))
        return 1;
    // A distance of 3 moves the value by 0.03 of its range, or by 0.006 with Shift.
    const double step = message->getFloat("Distance") * ((modifiers() & kShift) ? kFineWheelStep : kWheelStep);
    // Has to stay in scope until the value is set below.
    const UJoinedEdit edit(*value, false);
    // Position 0 is the top, so a positive distance lowers y and raises x.
    const double position = value->getNormalized() + (vertical ? -step : step);
    value->setNormalized(float(std::clamp(position, 0.0, 1.0)));
    return 1;
}

bool UJoyPad::mouseDown(const UPoint& point)
{
    if (bothDisabled())
        return true;
    // Listeners to the edits may release the pad or its values while the gesture still uses them.
    IPtr<UJoyPad> keepSelf(this);
    IPtr<UValue> keepX(xValue_);
    IPtr<UValue> keepY(yValue_);
    // Ctrl sends both axes to their home positions, which are normalized, instead of starting a
    // drag.
    if (modifiers() & kCtrl) {
        const float homes[2] = {homeX_, homeY_};
        UValue* values[2] = {xValue_, yValue_};
        for (int32_t i = 0; i < 2; ++i) {
            UValue* value = values[i];
            // A value already at home is skipped, so that no empty edit is opened for it.
            if (!enabled(value) || value->getNormalized() == homes[i])
                continue;
            value->beginEdit();
            value->setNormalized(homes[i], true);
            value->endEdit(true);
        }
        return true;
    }
    drag(point);
    return true;
}

void UJoyPad::drag(const UPoint& start)
{
    UController* controller = UController::instance();
    URect handle;
    getHandleRect(handle, drawnX_, drawnY_);
    // The grab point inside the handle; a click beside it puts the handle's centre there.
    const bool onHandle = handle.pointInside(start);
    // With the handle's left at 40, a press at 43 gives a grab of 3; the mouse at 63 then puts the
    // left edge at 60, so the handle does not jump under the mouse.
    const UPoint grab = onHandle ? UPoint(start.x - handle.left, start.y - handle.top)
                                 : UPoint(handleSize_ / 2, handleSize_ / 2);
    // The values whose edit opens here: the same ones close it, also when one is disabled
    // meanwhile. The press holds both.
    UValue* const edited[] = {enabled(xValue_) ? xValue_ : nullptr, enabled(yValue_) ? yValue_ : nullptr};
    // The edits stay open for the whole drag, so its many steps lie between one begin and one end.
    for (UValue* value : edited)
        if (value)
            value->beginEdit();
    const URect pad = getPadRect();
    // A float value counts between whole numbers; any other value in whole numbers.
    auto isFloat = [](UValue* value) { return value->isTypeOf("UFloatValue", true); };
    auto current = [&](UValue* value) { return isFloat(value) ? double(value->getFloat()) : double(value->getInt()); };
    // The value at the press, from which the fine drag measures. The 0.0 for a missing value is
    // not used, as place returns first.
    const double startX = xValue_ ? current(xValue_) : 0.0;
    const double startY = yValue_ ? current(yValue_) : 0.0;
    // offset is the wanted distance of the handle's edge from the pad's. With extent 100, handle
    // size 10 and a range of 0 to 180, a pixel is worth 2: offset 30 gives 60, or 120 when
    // reversed.
    auto place = [&](UValue* value, int32_t offset, int32_t extent, uint32_t notReversedBit, double held) {
        // Tested at each step, since a value may be disabled or dropped during the drag.
        if (!enabled(value))
            return;
        // At least 1, so that a handle as large as the pad does not cause a division by zero.
        const int32_t travel = std::max(1, extent - handleSize_);
        // Wide, and limited before it becomes an integer: a range over all of int32 does not fit
        // 32 bits, and a mouse beyond the pad points past the value's ends.
        const bool floating = isFloat(value);
        const double minimum = floating ? double(value->getMinFloat()) : double(value->getMin());
        const double maximum = floating ? double(value->getMaxFloat()) : double(value->getMax());
        const double unit = (maximum - minimum) / double(travel);
        const bool reversed = (value->getControlHints() & kInvertedHint) != 0 && !(style_ & notReversedBit);
        double target = reversed ? maximum - offset * unit : minimum + offset * unit;
        // Scales the whole way since the press: from 50 towards 60 gives 51. The key is read at
        // each step, so pressing or releasing Shift during the drag moves the handle at once.
        if (modifiers() & kShift)
            target = held + (target - held) * kFineDrag;
        target = std::clamp(target, minimum, maximum);
        if (floating) {
            // Compared as float, the type stored, so that a resting mouse sets nothing again.
            if (float(target) != value->getFloat())
                value->setFloat(float(target), true);
            return;
        }
        const int32_t result = int32_t(target);
        if (result != value->getInt())
            value->setInt(result, true);
    };
    // Lets the press point itself be handled once, even when the button is already up again.
    bool first = true;
    // A press on the handle moves nothing until the mouse does: mapping the handle's pixel back
    // to a value could give a neighbour of the value it shows.
    bool moving = !onHandle;
    UPoint position = start;
    while (first || getMouseButtons() != 0) {
        if (!first && !getMousePosition(position))
            break;
        // Stays true once set, so that dragging back to the start point still moves the values
        // there.
        moving = moving || position != start;
        const uint32_t keys = modifiers();
        // Alt alone holds y still; Alt with Shift holds x, and Shift then also makes the y
        // movement fine.
        const bool keepY = (keys & kAlt) && !(keys & kShift);
        const bool keepX = (keys & kAlt) && (keys & kShift);
        if (moving) {
            if (!keepX)
                place(xValue_, position.x - pad.left - grab.x, pad.getWidth(), kNotUseXReversed, startX);
            if (!keepY)
                place(yValue_, position.y - pad.top - grab.y, pad.getHeight(), kNotUseYReversed, startY);
        }
        first = false;
        // Without a controller the loop ends after the press point; otherwise the drag lasts until
        // yieldStep refuses or the button is up.
        if (!controller || !controller->yieldStep())
            break;
    }
    // The loop is left only by its condition or a break, so the edits opened above are closed here
    // in each case.
    for (UValue* value : edited)
        if (value)
            value->endEdit(true);
}

// ---- UBitmapJoyPad

MetaClass UBitmapJoyPad::metaClass("UBitmapJoyPad", createBitmapJoyPad, nullptr, &UJoyPad::metaClass);

UBitmapJoyPad::UBitmapJoyPad(const URect& frame, UValue* xValue, UValue* yValue, uint32_t style, UBitmap* handle,
                             UBitmap* background, const UPoint& backgroundOffset)
    : UJoyPad(frame, xValue, yValue, style), background_(background), handle_(handle),
      backgroundOffset_(backgroundOffset)
{
    // The handle's rectangle is square, so the longer side counts: a bitmap of 20 by 12 gives 20.
    // Without a bitmap the size stays as it was.
    if (handle_)
        setHandleSize(std::max(handle_->getWidth(), handle_->getHeight()));
}

void UBitmapJoyPad::drawPadBackground(UDrawPort& port, const URect& rect, bool force)
{
    if (!background_) {
        UJoyPad::drawPadBackground(port, rect, force);
        return;
    }
    if ((getStyle() & kTransparent) && !force)
        return;
    const URect source(0, 0, background_->getWidth(), background_->getHeight());
    // The bitmap keeps its own size: it is placed at the pad's corner and then moved by the
    // offset, not stretched to the pad.
    const URect target = movedRect(source, UPoint(rect.left, rect.top));
    port.drawBitmap(background_.get(), source, movedRect(target, backgroundOffset_), UDrawDevice::kTransferCopy);
}

void UBitmapJoyPad::drawHandle(UDrawPort& port, const URect& handle)
{
    if (!handle_) {
        UJoyPad::drawHandle(port, handle);
        return;
    }
    // The disabled look appears only when neither axis can be moved.
    port.drawBitmapAt(handle_.get(), UPoint(handle.left, handle.top),
                      bothDisabled() ? int16_t(UDrawDevice::kTransferDisabled) : kHandleTransfer);
}

// ---- the skin's control class

namespace {

struct StyleWord
{
    const char* word;
    uint32_t bit;
};

// styleOf looks for parts of the text, so a new word must not contain another one: a "noborder"
// would set kBorder too.
constexpr StyleWord kStyleWords[] = {
    {"border", UJoyPad::kBorder},
    {"transparent", UJoyPad::kTransparent},
    {"notUseXReversed", UJoyPad::kNotUseXReversed},
    {"notUseYReversed", UJoyPad::kNotUseYReversed},
};

// A word counts wherever it stands in the text.
uint32_t styleOf(const char* text)
{
    // Null text counts as empty and gives style 0.
    const std::string_view words(text ? text : "");
    uint32_t style = 0;
    for (const StyleWord& entry : kStyleWords)
        if (words.find(entry.word) != std::string_view::npos)
            style |= entry.bit;
    return style;
}

// Null for an empty attribute, which leaves that axis without a value. The caller adopts the
// result.
UValue* valueNamed(UIWizard& wizard, const CmArray* kept, const char* attribute, IController* controller)
{
    const char* name = getControlAttribute(kept, attribute);
    return *name ? wizard.findValue(name, controller) : nullptr;
}

} // namespace

UView* createJoyPad(FTagNode* element, IController* controller)
{
    UIWizard* wizard = UIWizard::getGlobal();
    const FControlNode* control = FControlNode::cast(element);
    if (!wizard || !control)
        return nullptr;
    const CmArray* kept = control->getKeptAttributes();
    // The adopted reference is dropped on return; the pad keeps only a pointer and its dependency,
    // so the value needs another owner.
    IPtr<UValue> xValue = IPtr<UValue>::adopt(valueNamed(*wizard, kept, "xvalue", controller));
    IPtr<UValue> yValue = IPtr<UValue>::adopt(valueNamed(*wizard, kept, "yvalue", controller));
    const uint32_t style = styleOf(getControlAttribute(kept, "style"));
    const URect frame(control->getRect());
    const char* backgroundName = getControlAttribute(kept, "background");
    const char* handleName = getControlAttribute(kept, "handle");
    UBitmap* background = *backgroundName ? wizard->findBitmap(backgroundName) : nullptr;
    UBitmap* handle = *handleName ? wizard->findBitmap(handleName) : nullptr;
    // One bitmap is enough for the bitmap pad, which draws the lacking part as the plain pad does.
    if (!background && !handle)
        return new (std::nothrow) UJoyPad(frame, xValue.get(), yValue.get(), style);
    UPoint offset;
    int x = 0;
    int y = 0;
    // Both numbers are needed: "4,7" moves the background, while "4" alone leaves the default
    // offset.
    if (std::sscanf(getControlAttribute(kept, "offset"), "%d,%d", &x, &y) == 2)
        offset = UPoint(x, y);
    return new (std::nothrow) UBitmapJoyPad(frame, xValue.get(), yValue.get(), style, handle, background, offset);
}

bool registerJoyPadClass()
{
    // The test first lets this be called again: a class already known gives true without a second
    // registration.
    return isControlClass("UJoyPad") || registerControlClass("UJoyPad", &createJoyPad);
}

namespace {

// Only the initialisation matters: it registers the class during static initialisation, and the
// constant is not read.
[[maybe_unused]] const bool kJoyPadClassRegistered = registerJoyPadClass();

} // namespace

} // namespace vorn
