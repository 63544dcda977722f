// USwitchBase and USwitch: the click, key and command behaviour of every switch kind, and the
// drawing, shaping and sizing of the strip switch.
#include "gui/controls/uswitch.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"
#include "collect/fattributevalue.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/uthreepartfit.h"
#include "gui/controls/uvaluemenu.h"
#include "gui/controls/uieventcollection.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/upen.h"
#include "gui/menus/gcommand.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createSwitchBase() { return new USwitchBase(); }
FUnknown* createSwitch() { return new USwitch(); }

// Without a controller no modifier counts as held, so a switch with kModifiedClick then declines
// the click.
uint32_t currentModifiers()
{
    UController* controller = UController::instance();
    return controller ? controller->getModifiers() : 0;
}

uint32_t currentTicks()
{
    UController* controller = UController::instance();
    return controller ? controller->getTicks() : 0;
}

// One step of event handling, called from the loops that wait for the mouse button. Whatever it
// handles may change, rebind or remove the switch, so those loops' callers hold references.
void processEvents()
{
    if (UController* controller = UController::instance())
        controller->yieldStep();
}

void sleepFor(uint32_t milliseconds)
{
    if (UController* controller = UController::instance())
        controller->sleepMilliseconds(milliseconds);
}

// Holds a reference for the length of a call, as a reported change may release the view.
class SelfReference
{
public:
    // The object must not be null. Declare the guard before anything that uses the object: locals
    // are destroyed in reverse order, so its release, which may delete the object, then comes
    // last.
    explicit SelfReference(CmObject* object) : object_(object) { object_->addRef(); }
    ~SelfReference() { object_->release(); }
    SelfReference(const SelfReference&) = delete;
    SelfReference& operator=(const SelfReference&) = delete;

private:
    CmObject* object_;
};

// The pen style of the dotted focus outline.
constexpr int16_t kFocusPenStyle = 10;

} // namespace

MetaClass USwitchBase::metaClass("USwitchBase", createSwitchBase, nullptr, &UControl::metaClass);
MetaClass USwitch::metaClass("USwitch", createSwitch, nullptr, &USwitchBase::metaClass);

USwitchBase::USwitchBase() = default;

USwitchBase::USwitchBase(const URect& frame, UBitmap* bitmap, uint32_t style)
    : USwitchBase(frame, nullptr, bitmap, style)
{
}

// A switch without a value gets one of its own. The temporary IPtr drops the creator's reference
// once UControl's constructor has run, leaving the control's reference as the one that keeps it
// alive.
USwitchBase::USwitchBase(const URect& frame, UValue* value, UBitmap* bitmap, uint32_t style)
    : UControl(frame, ConstString(""), value ? value : IPtr<UValue>::adopt(new UValue()).get(), style),
      bitmap_(bitmap)
{
    if (bitmap_)
        bitmap_->addRef();
}

// The copy shows the same bitmap object under its own reference, which is why setBitmapOpacity()
// changes a duplicate and not the pixels in place.
USwitchBase::USwitchBase(const USwitchBase& other) : UControl(other), bitmap_(other.bitmap_)
{
    if (bitmap_)
        bitmap_->addRef();
}

USwitchBase::~USwitchBase()
{
    if (bitmap_)
        bitmap_->release();
}

void USwitchBase::onChanged(CmObject* changedObject, int32_t message)
{
    // A value of 3 runs the command once and is then set to 0; a report of that reset finds 0 here
    // and fires nothing. The reset happens even when no command is found, so the switch does not
    // stay on.
    if (message == kMsgChanged && hasStyle(kFireCommand) && value_->getInt() != 0) {
        String category;
        String name;
        if (getCommand(category, name)) {
            GCommandManager* manager = GCommandManager::instance();
            GCommand* command = manager ? manager->findCommand(category.text8(), name.text8()) : nullptr;
            if (command)
                command->execute();
        }
        value_->setValue(0);
    }
    UControl::onChanged(changedObject, message);
}

// Tells whether a press advances the value and leaves it there, or sets the maximum and puts the
// minimum back. A range of 0 to 3 advances; 0 to 1 does so only for kIncrement; kRepeat never
// does. The range is taken in 64 bits, as its ends may lie further apart than int32 holds.
bool USwitchBase::isMultiStep() const
{
    const uint32_t kind = getKind();
    if (kind == kRepeat)
        return false;
    const int64_t range = int64_t(value_->getMax()) - value_->getMin();
    return range > 1 || (kind == kIncrement && range > 0);
}

// An unchanged state returns early, so callers may set it repeatedly without extra drawing.
void USwitchBase::setPressed(bool on)
{
    if (((flags_ & kHighlight) != 0) == on)
        return;
    setFlag(kHighlight, on);
    redrawNow();
}

void USwitchBase::redrawNow() { updateRect(URect(0, 0, getWidth(), getHeight())); }

void USwitchBase::waitForRelease()
{
    // Events are handled during the wait, so value_ may point to another value afterwards. Callers
    // that must finish an edit keep the value in a local IPtr.
    while (getMouseButtons() != 0)
        processEvents();
}

void USwitchBase::editTo(int32_t x) { value_->editInt(x); }

// Runs until the button is up, the highlight following the pointer in and out, and tells whether
// the press counts. Nothing is edited here; mouseDown() acts on the result.
bool USwitchBase::track()
{
    setFlag(kHighlight, true);
    redrawNow();
    bool inside = true;
    while (getMouseButtons() != 0) {
        UPoint mouse;
        // When the position cannot be read, the last known answer stands.
        if (getMousePosition(mouse))
            inside = hitTest(mouse);
        if (inside != ((flags_ & kHighlight) != 0)) {
            setFlag(kHighlight, inside);
            redrawNow();
        }
        processEvents();
    }
    // Only the flag changes here, with no redraw; mouseDown() redraws after a false result, and
    // runPressKinds() sees the flag clear and so draws the pressed state anew.
    setFlag(kHighlight, false);
    // A switch no longer shown (taken out of its window meanwhile) had no release over it.
    return inside && isShown();
}

// False passes the click on, true takes it. A disabled switch takes the click without acting, so
// it does not fall through to what lies beneath; a missing modifier or a started drag lets it
// pass.
bool USwitchBase::mouseDown(const UPoint& point)
{
    SelfReference hold(this);
    if (!value_->isEnabled())
        return true;
    if (hasStyle(kModifiedClick) && currentModifiers() == 0)
        return false;
    if (hasStyle(kDragTransparent)) {
        UController* controller = UController::instance();
        if (controller && controller->isDragStarted())
            return false;
    }
    // Read once and used for both beginEdit() and endEdit(), so the pair stays matched even if the
    // property changes while the button is held.
    const bool automatable = value_->isAutomatable();
    const bool atOnce = hasStyle(kImmediate | kClickThrough) || automatable;
    const uint32_t kind = getKind();
    bool tracked = false;
    // These kinds act while the button is down: menus open, kRepeat counts the holding time,
    // messages go out on the press. Waiting for the release in track() first would defeat that.
    const bool untrackedKind = kind == kOff || kind == kMenu || kind == kCommandMenu || kind == kRepeat
        || kind == kNotify || kind == kPostMessage;
    // The other kinds act only after a release over the switch. Letting go elsewhere leaves the
    // value alone, but the click still counts as taken.
    if (!atOnce && !untrackedKind) {
        if (!track()) {
            redrawNow();
            return true;
        }
        tracked = true;
    }
    switch (kind) {
    case kOnOff: {
        triggerValueOwner();
        // The edit ends on the value it began on, also when another one is bound while held.
        IPtr<UValue> value(value_);
        if (automatable)
            value->beginEdit();
        // Anything but the minimum counts as on: in a range of 0 to 5, a value of 3 switches to 0,
        // and only 0 switches to 5.
        const bool switchOn = value->getInt() == value->getMin();
        UIEventCollection::fireEvent(this, switchOn ? UIEventCollection::kSwitchOn : UIEventCollection::kSwitchOff);
        value->editInt(switchOn ? value->getMax() : value->getMin());
        // The edit stays open until the button is up, so holding the switch spans one gesture. The
        // redraw comes first because the wait would otherwise begin with the old picture.
        if (automatable) {
            redrawNow();
            waitForRelease();
            value->endEdit(true);
        }
        break;
    }
    case kOn:
    case kOff:
        triggerValueOwner();
        UIEventCollection::fireEvent(this, kind == kOn ? UIEventCollection::kSwitchOn : UIEventCollection::kSwitchOff);
        // Sets one end whatever the value was, so a second click leaves it there.
        editTo(kind == kOn ? value_->getMax() : value_->getMin());
        redrawNow();
        break;
    case kMenu:
    case kCommandMenu: {
        setPressed(true);
        triggerValueOwner();
        // The menu opens at the switch's lower left corner, converted because popupValueMenu()
        // gets a screen position. The switch looks pressed until that call returns.
        UPoint where(0, getHeight());
        localToScreen(where);
        UValueMenu::popupValueMenu(where, value_, 0, kind == kCommandMenu);
        redrawNow();
        // A command menu keeps no choice: the value returns to 0 after each use.
        if (kind == kCommandMenu)
            value_->setValue(0);
        setPressed(false);
        break;
    }
    case kNotify:
    case kPostMessage:
        setPressed(true);
        triggerValueOwner();
        // The message goes out on the press, before the wait; the release only ends the pressed
        // look.
        sendSwitchMessage();
        waitForRelease();
        setPressed(false);
        break;
    default:
        // The tracked flag says that the button is already up, so the press does not wait for it
        // again.
        runPressKinds(automatable, tracked);
        break;
    }
    // With kClickThrough and no kModifiedClick the switch has acted and yet reports the click as
    // not taken, so it can go on to what lies beneath.
    return !(hasStyle(kClickThrough) && !hasStyle(kModifiedClick));
}

// One press of a push, button, repeat or stepping kind: edit the value, wait for the release if it
// is still to come, put the minimum back for a single step, and end the edit. The highlight spans
// all of it.
void USwitchBase::runPressKinds(bool automatable, bool tracked)
{
    const uint32_t kind = getKind();
    setPressed(true);
    triggerValueOwner();
    // The press ends on the value it began on, also when another one is bound while it is held.
    IPtr<UValue> value(value_);
    if (automatable)
        value->beginEdit();
    const bool multiStep = isMultiStep();
    if (multiStep) {
        // Stepping wraps round: in a range of 0 to 3 the presses give 1, 2, 3 and then 0. The wrap
        // is done here, before increment() is asked to pass the maximum.
        if (value->getInt() == value->getMax())
            value->editInt(value->getMin());
        else
            value->increment();
    } else {
        value->editInt(value->getMax());
    }
    if (!tracked) {
        // The clock starts after the first edit. The first repeat waits kFirstRepeatDelay, the
        // later ones kRepeatInterval.
        uint32_t lastEdit = currentTicks();
        uint32_t interval = kFirstRepeatDelay;
        while (getMouseButtons() != 0) {
            processEvents();
            // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
            // 0x10 is 32. Kinds other than kRepeat just wait here.
            if (kind == kRepeat && currentTicks() - lastEdit > interval) {
                value->editInt(value->getMax());
                // Taken again after the edit, so time spent by a slow listener does not count
                // towards the next interval.
                lastEdit = currentTicks();
                interval = kRepeatInterval;
            }
        }
    }
    // A stepping switch keeps its new value. One that fires a command is left out because
    // onChanged() has already set its value to 0. kButton returns by setValue() and not by an
    // edit, so only the press itself is edited.
    if (!multiStep && !hasStyle(kFireCommand)) {
        if (kind == kButton)
            value->setValue(value->getMin());
        else
            value->editInt(value->getMin());
    }
    // Ends after the return to the minimum, so press and return belong to the same gesture.
    if (automatable)
        value->endEdit(true);
    setPressed(false);
}

bool USwitchBase::keyDown(const UKeyCode& key)
{
    // Other keys are refused and can go elsewhere. Return and Enter are taken even by a disabled
    // switch and by kinds the cases below leave out, such as menus.
    if (key.type != UKeyType::kReturn && key.type != UKeyType::kEnter)
        return false;
    if (!value_->isEnabled())
        return true;
    SelfReference hold(this);
    // The press ends on the value it began on, also when its own edits bind another one.
    IPtr<UValue> value(value_);
    const bool automatable = value->isAutomatable();
    const uint32_t kind = getKind();
    switch (kind) {
    case kOnOff:
        triggerValueOwner();
        if (automatable)
            value->beginEdit();
        value->editInt(value->getInt() == value->getMin() ? value->getMax() : value->getMin());
        // A key press brings no release to wait for, so a fixed hold stands between the beginning
        // and the end of the edit.
        if (automatable) {
            redrawNow();
            sleepFor(kKeyPressHold);
            value->endEdit(true);
        }
        break;
    case kPush:
    case kOn:
    case kButton:
    // A repeating switch acts once per key press; there is no repeat loop here. The value moves as
    // under the mouse, with the hold keeping the pressed look on screen long enough to be seen.
    case kRepeat: {
        setPressed(true);
        if (automatable)
            value->beginEdit();
        const bool multiStep = isMultiStep();
        if (multiStep) {
            if (value->getInt() == value->getMax())
                value->editInt(value->getMin());
            else
                value->increment();
        } else {
            value->editInt(value->getMax());
        }
        sleepFor(kKeyPressHold);
        if (!multiStep) {
            if (kind == kButton)
                value->setValue(value->getMin());
            else
                value->editInt(value->getMin());
        }
        if (automatable)
            value->endEdit(true);
        setPressed(false);
        break;
    }
    case kNotify:
    case kPostMessage: {
        setPressed(true);
        // The handler's own time counts towards the hold: if the hold were 100 and the handler
        // took 30, the sleep would be 70. The comparison also keeps the unsigned subtraction from
        // wrapping after a slow handler.
        const uint32_t start = currentTicks();
        sendSwitchMessage();
        const uint32_t elapsed = currentTicks() - start;
        if (elapsed < kKeyPressHold)
            sleepFor(kKeyPressHold - elapsed);
        setPressed(false);
        break;
    }
    default:
        break;
    }
    return true;
}

// Sends nothing and returns false without a controller object, for a disabled value, or for any
// kind other than the two message kinds. The press is shown and released by the callers whatever
// comes back.
bool USwitchBase::sendSwitchMessage()
{
    CmObject* controller = value_->getControllerObject();
    if (!controller || !value_->isEnabled())
        return false;
    const uint32_t kind = getKind();
    if (kind == kNotify) {
        // This message lives on the stack and is delivered before notify() returns, so it borrows
        // value and switch; the false arguments say that no reference is handed over.
        FMessage message("Switch Mouse Down");
        message.setInt("Tag", value_->getTag());
        message.setObject("Value", value_, false);
        message.setObject("Control", this, false);
        return controller->notify(&message) != 0;
    }
    if (kind == kPostMessage) {
        // The posted message keeps value and switch alive until it is delivered.
        FMessage* message = new FMessage("Switch Mouse Down");
        // Each addRef() pairs with the true passed next, which hands that reference to the
        // message. The message itself is not released here, as it goes to the messenger.
        message->setInt("Tag", value_->getTag());
        value_->addRef();
        message->setObject("Value", value_, true);
        addRef();
        message->setObject("Control", this, true);
        FMessenger::instance()->postMessage(controller, message, false, 0);
        return true;
    }
    return false;
}

bool USwitchBase::mouseEntered(const UPoint& point)
{
    if (!hasStyle(kRollover))
        return false;
    setMouseOver(true);
    return true;
}

bool USwitchBase::mouseExited(const UPoint& point)
{
    if (hasStyle(kRollover))
        setMouseOver(false);
    return true;
}

void USwitchBase::drawFocus(bool focused)
{
    // Losing the focus needs nothing: the drawing pass that calls this has drawn the switch.
    if (!focused || !value_->isEnabled())
        return;
    UDrawPort port(this);
    UPen pen(0);
    pen.style = kFocusPenStyle;
    pen.width = 1;
    port.setPen(pen);
    // The outline moves one pixel right and down while the switch is pressed or on, keeping its
    // size: at a width of 40 it runs from 3 to 36, or from 4 to 37.
    const int32_t shift = ((flags_ & kHighlight) != 0 || value_->getInt() != 0) ? 1 : 0;
    const int32_t left = 3 + shift;
    const int32_t top = 3 + shift;
    const int32_t right = getWidth() - 4 + shift;
    const int32_t bottom = getHeight() - 4 + shift;
    // Five points close the path, the last line ending where the first began.
    port.moveTo(UPoint(left, top));
    port.lineTo(UPoint(right, top));
    port.lineTo(UPoint(right, bottom));
    port.lineTo(UPoint(left, bottom));
    port.lineTo(UPoint(left, top));
}

bool USwitchBase::removed(UView* parent)
{
    // A switch taken out under the pointer may get no exit event, so the rollover state is cleared
    // here; otherwise it could still look hovered when attached again.
    if (hasStyle(kRollover))
        setFlag(kMouseOver, false);
    // The value is set and not edited, since no user action lies behind it.
    if (hasStyle(kOffOnRemove))
        value_->setValue(value_->getMin());
    return UControl::removed(parent);
}

bool USwitchBase::isEditable(const UPoint& point) const { return !hasStyle(kDragTransparent); }

void USwitchBase::setBitmap(UBitmap* bitmap)
{
    // The new reference comes before the old one is dropped, so passing the bitmap already in use
    // cannot destroy it in between.
    if (bitmap)
        bitmap->addRef();
    if (bitmap_)
        bitmap_->release();
    bitmap_ = bitmap;
    invalidate();
}

void USwitchBase::setBitmapOpacity(int32_t opacity)
{
    UDIBitmap* pixels = bitmap_ && bitmap_->isTypeOf("UDIBitmap") ? static_cast<UDIBitmap*>(bitmap_) : nullptr;
    if (!pixels)
        return;
    // A duplicate takes the new opacity because the bitmap may be shared with copies of this
    // switch or other holders. setBitmap() adds its own reference, so the creator's is dropped at
    // the end.
    UDIBitmap* copy = new UDIBitmap(pixels);
    copy->setOpacity(int16_t(opacity));
    setBitmap(copy);
    copy->release();
}

// ---- USwitch

USwitch::USwitch(const URect& frame, UBitmap* bitmap, uint32_t style) : USwitchBase(frame, bitmap, style)
{
    sizeToBitmap();
}

USwitch::USwitch(const URect& frame, UValue* value, UBitmap* bitmap, uint32_t style)
    : USwitchBase(frame, value, bitmap, style)
{
    sizeToBitmap();
}

// The strip holds these states in a row for each value: normal, pressed and, with kRollover,
// hovered. getPressState() returns 2 only with that style, so it stays within the count.
int32_t USwitch::getStatesPerValue() const { return hasStyle(kRollover) ? 3 : 2; }

int32_t USwitch::getValueImageCount() const
{
    switch (getKind()) {
    case kOnOff:
    case kOn:
    case kMenu:
    case kCommandMenu:
        return 2;
    case kMultiple:
        // A multiple switch takes its count from the maximum, so a maximum of 4 means four images;
        // at 0 getFrameHeight() falls back to the view's height.
        return value_->getMax();
    default:
        return 1;
    }
}

int32_t USwitch::getFrameHeight() const
{
    // In 64 bits: a skin may give a multiple switch a range up to the end of int32.
    const int64_t frames = int64_t(getStatesPerValue()) * getValueImageCount();
    // The test also guards the division. A strip 120 high with 2 states and 2 values has 4 frames
    // of 30; a remainder of rows is left over at the bottom.
    if (!bitmap_ || frames <= 0)
        return getHeight();
    return int32_t(bitmap_->getHeight() / frames);
}

// A disabled switch shows the first image whatever its value. Kinds not tested here have one image
// or do not show their value through it, and stay at 0.
int32_t USwitch::getValueIndex() const
{
    int32_t index = 0;
    if (value_->isEnabled()) {
        const uint32_t kind = getKind();
        if (kind == kOnOff || kind == kOn)
            index = value_->getInt() != value_->getMin() ? 1 : 0;
        else if (kind == kMultiple)
            index = value_->getInt();
    }
    // Mirrors the index: with two images 0 becomes 1 and 1 becomes 0, and with a single image
    // nothing changes. This applies to a disabled switch as well, which then shows the last image.
    if (hasStyle(kInvert))
        index = saturatedCoordinate(int64_t(getValueImageCount()) - index - 1);
    return index;
}

int32_t USwitch::getPressState() const
{
    const uint32_t kind = getKind();
    // These kinds look pressed while the value is above its minimum, even when something other
    // than a click raised it. Pressed wins over hovered, as the rollover test comes last.
    if ((kind == kPush || kind == kOff || kind == kMenu) && value_->getInt() > value_->getMin())
        return 1;
    if ((flags_ & kHighlight) != 0)
        return 1;
    if (hasStyle(kRollover) && (flags_ & kMouseOver) != 0)
        return 2;
    return 0;
}

int32_t USwitch::getFrameIndex() const
{
    // Values are the outer order and states the inner one: with three states, value image 1 while
    // hovered is frame 1 * 3 + 2 = 5.
    return saturatedCoordinate(int64_t(getStatesPerValue()) * getValueIndex() + getPressState());
}

void USwitch::drawFrame(UDrawPort& port, int16_t mode)
{
    if (!bitmap_)
        return;
    // Frame 5 at a frame height of 20 starts at row 100. The product is taken in 64 bits and held
    // at the ends of int32, since an index from a wide range can be very large.
    const int32_t top = saturatedCoordinate(int64_t(getFrameIndex()) * getFrameHeight());
    port.drawBitmap(bitmap_, URect(saturatedRect(Point(0, top), getWidth(), getHeight())),
                    URect(0, 0, getWidth(), getHeight()), mode);
}

bool USwitch::drawContent(const URect& rect)
{
    const bool enabled = value_->isEnabled();
    // Returns true without drawing, so the hidden switch still counts as drawn.
    if (!enabled && hasStyle(kHideInactive))
        return true;
    UDrawPort port(this);
    drawFrame(port, enabled ? 4 : 5);
    if (enabled && hasFocus())
        drawFocus(true);
    return true;
}

void USwitch::sizeToBitmap()
{
    if (!bitmap_) {
        // Without a bitmap only an empty frame takes the scheme's button size; one given by the
        // caller stays.
        if (getFrameRect().isEmpty()) {
            const UScheme& scheme = getControlScheme(this);
            setFrame(URect(0, 0, scheme.getMetric(UScheme::kButtonWidth), scheme.getMetric(UScheme::kButtonHeight)),
                     false);
        }
        return;
    }
    // Fitting comes first because the frame below is taken from the bitmap. A view of 80 by 20
    // with 4 frames gets a strip of 80 by 80 when both sides are kept, so width and frame height
    // come out as 80 and 20 again.
    if (hasStyle(kRespectWidth | kRespectHeight))
        fitBitmapToSize();
    const URect& frame = getFrameRect();
    setFrame(URect(saturatedRect(Point(frame.left, frame.top), bitmap_->getWidth(), getFrameHeight())), false);
    updateSizeFromFrame();
}

// The first call stores the current bitmap as an attribute, and later calls return that one, so
// stretching starts from the original pixels and losses do not build up. The caller gets no
// reference of its own.
UBitmap* USwitch::getUnfittedBitmap()
{
    if (FStringIDAttribute* stored = find(ConstString(kUnfittedAttribute))) {
        CmObject* object = stored->getObject();
        if (object && object->isTypeOf("UBitmap", true))
            return static_cast<UBitmap*>(object);
    }
    setObject(ConstString(kUnfittedAttribute), bitmap_, kAddReference);
    return bitmap_;
}

void USwitch::fitBitmapToSize()
{
    if (!bitmap_ || !hasStyle(kRespectWidth | kRespectHeight))
        return;
    if (bitmap_->getWidth() == getWidth() && bitmap_->getHeight() == getHeight())
        return;
    UBitmap* unfitted = getUnfittedBitmap();
    const int32_t frames = getStatesPerValue() * getValueImageCount();
    if (!unfitted || frames <= 0 || getWidth() <= 0 || getHeight() <= 0)
        return;
    // Every rebuild starts from the unfitted strip, which the attribute keeps alive.
    IPtr<UBitmap> source(unfitted);
    // The whole strip is made as high as all frames together: 4 frames in a view 20 high need 80
    // rows. The last argument is a quarter of a source frame, at most 16: 120 / 4 / 4 gives 7.
    if (hasStyle(kRespectHeight)) {
        UDIBitmap* tall = fitInThreeParts(source, Point(source->getWidth(), frames * getHeight()), frames, true,
                                         std::min(16, source->getHeight() / frames / 4));
        // A failed fit returns before setBitmap(), so the switch keeps the bitmap it had.
        if (!tall)
            return;
        source = IPtr<UBitmap>::adopt(tall);
    }
    // Works on the result of the height step when both styles are set, so the two fits add up.
    // Here a quarter of the source width counts, again at most 16: a width of 100 gives 16, not
    // 25.
    if (hasStyle(kRespectWidth)) {
        UDIBitmap* wide = fitInThreeParts(source, Point(getWidth(), source->getHeight()), frames, false,
                                         std::min(16, source->getWidth() / 4));
        if (!wide)
            return;
        source = IPtr<UBitmap>::adopt(wide);
    }
    setBitmap(source);
}

bool USwitch::isShaped() const
{
    // The hit test reads the top byte of a pixel as its opacity, which needs 32 bits per pixel;
    // other bitmaps make the whole rectangle sensitive.
    return hasStyle(kShaped) && bitmap_ && bitmap_->getBitsPerPixel() == 32;
}

bool USwitch::hitTestBitmap(const UPoint& point) const
{
    UDIBitmap* pixels = bitmap_ && bitmap_->isTypeOf("UDIBitmap") ? static_cast<UDIBitmap*>(bitmap_) : nullptr;
    // Whatever cannot be looked up counts as a hit: a bitmap of another kind here, or a point
    // outside the pixels below.
    if (!pixels)
        return true;
    uint32_t pixel = 0;
    // The test follows the frame now shown: with frame 5 at a height of 20, a point at y 7 reads
    // row 107. The sensitive shape can therefore change with value and state.
    const int64_t y = point.y + int64_t(getFrameIndex()) * getFrameHeight();
    if (!pixels->getPixel(Point(point.x, saturatedCoordinate(y)), pixel))
        return true;
    return (pixel >> 24) != 0;
}

int64_t USwitch::notify(FMessage* message)
{
    if (!message)
        return 0;
    // Answered with 0 here and not passed to the base class, so the switch leaves the wheel alone.
    if (message->isId("Wheel"))
        return 0;
    if (message->isId("GetOpticalClientRect")) {
        const double threshold = message->getFloat("Threshold");
        // Starts as the full size, which is also the answer when there are no readable pixels, the
        // threshold is not positive or no pixel passes. The message takes the rectangle over
        // through the true argument.
        URect* rect = new URect(getSizeRect());
        UDIBitmap* pixels = bitmap_ && bitmap_->isTypeOf("UDIBitmap") ? static_cast<UDIBitmap*>(bitmap_) : nullptr;
        if (pixels && threshold > 0.0) {
            // A pixel counts when its opacity exceeds 255 / threshold: a threshold of 2 gives 127,
            // so 128 and more pass. At 1 the limit is 255, which no pixel exceeds.
            const int32_t limit = int32_t(255.0 / threshold);
            // Bounded by both view and bitmap, and counted from row 0, so the scan looks at the
            // top of the strip and not at the frame now shown.
            const int32_t width = std::min(rect->right, pixels->getWidth());
            const int32_t height = std::min(rect->bottom, pixels->getHeight());
            // Starts inside out, so the first pixel found sets all four edges; right stays at -1
            // when none is found.
            int32_t left = width, top = height, right = -1, bottom = -1;
            for (int32_t y = std::max(0, rect->top); y < height; ++y) {
                for (int32_t x = std::max(0, rect->left); x < width; ++x) {
                    uint32_t pixel = 0;
                    if (pixels->getPixel(Point(x, y), pixel) && int32_t(pixel >> 24) > limit) {
                        left = std::min(left, x);
                        top = std::min(top, y);
                        right = std::max(right, x);
                        bottom = std::max(bottom, y);
                    }
                }
            }
            // The right and bottom edges lie one past the last pixel: columns 3 to 10 give 3 and
            // 11.
            if (right >= 0)
                *rect = URect(left, top, right + 1, bottom + 1);
        }
        message->setObject("OpticalClient", rect, true);
        return 1;
    }
    return USwitchBase::notify(message);
}

bool USwitch::mouseDown(const UPoint& point)
{
    // A click on a transparent pixel is refused, before any edit or tracking, and can go to what
    // lies beneath.
    if (isShaped() && !hitTestBitmap(point))
        return false;
    return USwitchBase::mouseDown(point);
}

bool USwitch::mouseMoved(const UPoint& point)
{
    if (isShaped() && !hitTestBitmap(point)) {
        // The pointer can leave the visible shape without leaving the rectangle, so the rollover
        // state is ended by hand.
        mouseExited(point);
        return false;
    }
    return true;
}

bool USwitch::mouseEntered(const UPoint& point)
{
    // Entering the rectangle over a transparent pixel does not light the switch, unlike in the
    // base class.
    if ((isShaped() && !hitTestBitmap(point)) || !hasStyle(kRollover))
        return false;
    setMouseOver(true);
    return true;
}

void USwitch::getTooltip(String& out, const UPoint& where) const
{
    if (isShaped() && !hitTestBitmap(where)) {
        // Clears the text, so nothing the caller had in the string is shown over a transparent
        // part.
        out.assign16(u"");
        return;
    }
    UControl::getTooltip(out, where);
}

} // namespace vorn
