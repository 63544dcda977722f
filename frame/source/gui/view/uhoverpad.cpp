// Hover pads: the switch-on and switch-off timers of a pad, and the window's poller that tells
// the pads whether the mouse is over them, treating pads of one value as one area.
#include "gui/view/uhoverpad.h"

#include "base/classfactory.h"
#include "collect/fattributelist.h"
#include "collect/fattributevalue.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/utimer.h"
#include "gui/app/uwindow.h"
#include "gui/os/win/mstextedit.h"
#include "gui/skin/fswitchnode.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <set>

namespace vorn {

namespace {

// Mouse position becomes value edits in two stages. The window's handler polls: every listed pad
// first stores the point, then pads under the mouse start a switch-on, and pads of values no
// longer hovered start a switch-off. The edits come later, when a pad's own timer fires and notify
// checks the mouse again. Attaching and removing a pad enter it in and take it off the handler's
// list. Pads belong together when they hold the same UValue pointer, so one set value counts as
// hovering for all of them.
FUnknown* createHoverPad() { return static_cast<CmObject*>(new UHoverPad(URect(), nullptr, 0, -1, -1, 1)); }

constexpr const char* kHandlerName = "HoverHandler";
constexpr int32_t kOffscreenKind = 8;
constexpr uint32_t kHoverModifiers = 0x1 | 0x2 | 0x4;

bool insideSize(const UView* view, const UPoint& point)
{
    // The right and bottom edges are outside: a pad 10 wide takes x from 0 to 9, so adjoining pads
    // never both claim a point.
    return point.x >= 0 && point.y >= 0 && point.x < view->getWidth() && point.y < view->getHeight();
}

// The "hoverpad" element: its rectangle, value, style, delays and setting.
UView* buildHoverPad(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FHoverPadNode*>(element);
    // adopt takes over the reference the lookup returned without adding one, so it is dropped when
    // the builder ends.
    IPtr<UValue> value = IPtr<UValue>::adopt(wizard.lookupElementValue(element, controller));
    return new UHoverPad(URect(element->getRect()), value, uint32_t(node->getStyle()), node->getShowDelay(),
                         node->getHideDelay(), node->getSetting());
}

// Initialising this constant does the registering, during static initialisation; nothing reads it
// afterwards.
[[maybe_unused]] const bool kHoverPadRegistered = registerViewBuilder(kTagHoverPad, &buildHoverPad);

} // namespace

// ---- UHoverPad ----

MetaClass UHoverPad::metaClass("UHoverPad", &createHoverPad, nullptr, &UControl::metaClass);

// Both delays are kept even when the style does not use them. The -1 and -1 of createHoverPad
// become 75 and 500.
UHoverPad::UHoverPad(const URect& frame, UValue* value, uint32_t style, int32_t showDelay, int32_t hideDelay,
                     int32_t setting)
    : UControl(frame, ConstString(""), value, style), showDelay_(showDelay > 0 ? showDelay : kDefaultShowDelay),
      hideDelay_(hideDelay > 0 ? hideDelay : kDefaultHideDelay), setting_(setting)
{
}

// The timer pointers stay null: if they were shared, both destructors would dispose the same
// timer.
UHoverPad::UHoverPad(const UHoverPad& other)
    : UControl(other), showDelay_(other.showDelay_), hideDelay_(other.hideDelay_), setting_(other.setting_),
      hoverState_(other.hoverState_), lastPoint_(other.lastPoint_)
{
}

UHoverPad::~UHoverPad()
{
    disposeTimer(showTimer_);
    disposeTimer(hideTimer_);
}

// Without kHesitate the wait is 1, not 0, so even an immediate switch-on goes through a timer and
// notify.
int32_t UHoverPad::getShowDelay() const { return (style_ & kHesitate) ? showDelay_ : 1; }

int32_t UHoverPad::getHideDelay() const { return (style_ & kPersist) ? hideDelay_ : 1; }

// A pending switch-on counts too, so that poll does not start it again and a mouse leaving during
// the wait reaches switchOff.
bool UHoverPad::isHovering() const { return value_->getInt() != 0 || showTimer_ != nullptr; }

void UHoverPad::disposeTimer(UTimer*& timer)
{
    if (!timer)
        return;
    UTimer* gone = timer;
    // Cleared before the dispose, so code running inside it already finds no pending timer.
    timer = nullptr;
    gone->dispose();
}

void UHoverPad::edit(int32_t value)
{
    // Keeps the value alive until setInt returns, whatever the edit sets off.
    IPtr<UValue> keep(value_);
    value_->setInt(value, true);
}

void UHoverPad::reset()
{
    // The timers go first so that neither can edit the value after the reset. The check for 0
    // spares an edit on each poll that resets again.
    disposeTimer(showTimer_);
    disposeTimer(hideTimer_);
    if (value_->getInt() != 0)
        edit(0);
}

void UHoverPad::switchOn()
{
    // A running wait is not restarted, so the delay counts from the first call.
    if (showTimer_)
        return;
    if (style_ & kModified) {
        UController* controller = UController::instance();
        if (!controller || (controller->getModifiers() & kHoverModifiers) == 0)
            return;
    }
    showTimer_ = new UTimer(this, kShowTimerId, getShowDelay());
}

void UHoverPad::switchOff()
{
    // A switch-on still waiting is dropped. A hide timer already running is left alone, so further
    // polls outside the pad do not postpone it.
    disposeTimer(showTimer_);
    if (!hideTimer_)
        hideTimer_ = new UTimer(this, kHideTimerId, getHideDelay());
}

void UHoverPad::cancelSwitchOff() { disposeTimer(hideTimer_); }

// Converts a copy of the point, since windowToLocal works in place, and rewrites the whole state,
// so no bit of the previous poll remains.
void UHoverPad::track(const UPoint& windowPoint, bool buttonHeld)
{
    UPoint local(windowPoint);
    windowToLocal(local);
    lastPoint_ = local;
    hoverState_ = (insideSize(this, local) ? kInside : 0) | (buttonHeld ? kButtonHeld : 0);
}

int64_t UHoverPad::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("Wheel"))
        return 0;
    if (!message->isId("Timer"))
        return UControl::notify(message);
    CmObject* timer = message->getObject("Timer");
    // The edits below may lead to the pad's removal; this reference keeps it alive until the
    // return.
    IPtr<UHoverPad> self(this);
    // Timers are told apart by identity, not by id. A message from one already disposed matches
    // neither field and changes nothing.
    if (timer && timer == showTimer_) {
        disposeTimer(showTimer_);
        bool inside = false;
        // While a button was held at the last poll, the point stored by track decides; otherwise
        // the window is asked afresh, as the stored point may be out of date by now.
        if (hoverState_ & kButtonHeld) {
            inside = insideSize(this, lastPoint_);
        } else if (UWindow* window = getWindow()) {
            UPoint mouse;
            if (window->getMouseLocation(mouse)) {
                windowToLocal(mouse);
                inside = insideSize(this, mouse);
            }
        }
        if (inside)
            edit(setting_);
    } else if (timer && timer == hideTimer_) {
        disposeTimer(hideTimer_);
        edit(0);
    }
    return 1;
}

HoverHandler* UHoverPad::getHoverHandler(UWindow* window)
{
    if (!window)
        return nullptr;
    if (FStringIDAttribute* entry = window->find(ConstString(kHandlerName))) {
        if (CmObject* object = entry->getObject())
            return static_cast<HoverHandler*>(object);
    }
    auto* handler = new HoverHandler(window);
    // On success the list takes over the handler's first reference; when it refuses, that
    // reference is released here.
    if (!window->setObject(ConstString(kHandlerName), handler, FAttributeList::kTakeOver)) {
        handler->release();
        return nullptr;
    }
    return handler;
}

bool UHoverPad::windowActivated(bool active)
{
    if (!active) {
        // The pad must survive the edit in reset, because the base class is called on it
        // afterwards.
        IPtr<UHoverPad> self(this);
        reset();
    }
    return UControl::windowActivated(active);
}

bool UHoverPad::attached(UView* parent)
{
    // The window comes from the parent passed in. Without one there is no handler, and the pad is
    // not polled.
    if (HoverHandler* handler = getHoverHandler(parent ? parent->getWindow() : nullptr))
        handler->addPad(this);
    return UControl::attached(parent);
}

bool UHoverPad::removed(UView* parent)
{
    // Without kOffOnRemove the value stays as it is, and a pending switch-off is dropped with its
    // timer below.
    if ((style_ & kOffOnRemove) && value_->getInt() != 0)
        edit(0);
    disposeTimer(showTimer_);
    disposeTimer(hideTimer_);
    if (HoverHandler* handler = getHoverHandler(parent ? parent->getWindow() : nullptr))
        handler->removePad(this);
    return UControl::removed(parent);
}

// ---- HoverHandler ----

HoverHandler::HoverHandler(UWindow* window) : window_(window)
{
    pollTimer_ = new UTimer(this, 0, kPollInterval);
    InputHookRegistry::registerHook(this);
}

HoverHandler::~HoverHandler()
{
    if (pollTimer_)
        pollTimer_->dispose();
    InputHookRegistry::unregisterHook(this);
}

void HoverHandler::addPad(UHoverPad* pad)
{
    if (!pad)
        return;
    // A pad is listed once however often it is added, so one removePad takes it out.
    for (const IPtr<UHoverPad>& held : pads_) {
        if (held.get() == pad)
            return;
    }
    pads_.emplace_back(pad);
}

void HoverHandler::removePad(UHoverPad* pad)
{
    pads_.erase(std::remove_if(pads_.begin(), pads_.end(), [pad](const IPtr<UHoverPad>& held) { return held.get() == pad; }),
                pads_.end());
}

void HoverHandler::onWindowShown(UWindow* window, bool shown)
{
    if (window != window_ || shown || !pollTimer_)
        return;
    UTimer* timer = pollTimer_;
    pollTimer_ = nullptr;
    timer->dispose();
}

int64_t HoverHandler::notify(FMessage* message)
{
    if (!message || !message->isId("Timer"))
        return 0;
    poll();
    return 1;
}

void HoverHandler::resetAll()
{
    // A reset may run code that adds or removes pads; the copy keeps the loop valid and its
    // references keep the pads alive.
    const std::vector<IPtr<UHoverPad>> pads = pads_;
    for (const IPtr<UHoverPad>& pad : pads)
        pad->reset();
}

void HoverHandler::poll()
{
    // A reset can edit values and so lead to the window's end, which would release the handler in
    // the middle of the poll.
    IPtr<HoverHandler> self(this);
    if (window_->getWindowKind() == kOffscreenKind || window_->isMinimized()) {
        resetAll();
        return;
    }
    // While a text is typed into an edit field the pads keep their state.
    if (MsTextEdit::countOpenFields() > 0)
        return;
    UDesktop* desktop = UDesktop::peek();
    // Only windows of kind 0 must be active to be polled; other kinds skip this test.
    if (window_->getWindowKind() == 0 && (!window_->isActive() || !desktop || desktop->getActiveWindow() != window_)) {
        resetAll();
        return;
    }
    UController* controller = UController::instance();
    // While a pop-up menu runs the pads keep their state.
    if (controller && controller->isMenuTracking())
        return;
    if ((controller && !controller->isApplicationActive()) || (desktop && !desktop->isApplicationActive())) {
        resetAll();
        return;
    }
    UPoint point;
    const bool known = window_->getMouseLocation(point);
    const bool buttonHeld = controller && controller->getMouseButtons() != 0;
    // With a button held, leaving the window does not reset the pads, so a drag keeps being
    // tracked.
    if (!buttonHeld && (!known || !window_->hitTest(point))) {
        resetAll();
        return;
    }
    // An unmoved mouse needs no work unless a button is held. The far-off starting value of
    // lastPoint_ makes the first real point count as moved.
    if (point.x == lastPoint_.x && point.y == lastPoint_.y && !buttonHeld)
        return;
    lastPoint_ = point;
    // All pads are tracked before any is judged, so the passes below compare states of the same
    // point.
    const std::vector<IPtr<UHoverPad>> pads = pads_;
    for (const IPtr<UHoverPad>& pad : pads)
        pad->track(point, buttonHeld);
    std::set<const UValue*> hovered;
    for (const IPtr<UHoverPad>& pad : pads) {
        if (!pad->isInside())
            continue;
        if (!pad->isHovering())
            pad->switchOn();
        hovered.insert(pad->getValue());
    }
    // Take two pads of one value, the mouse moving from the first to the second: the value is in
    // the set, so the first gets no switch-off although it is no longer inside. Once both are
    // left, each starts its own hide timer; coming back after 300 of 500 milliseconds cancels
    // both.
    for (const IPtr<UHoverPad>& pad : pads) {
        // The mouse came back over the area of the value before its switch-off was due.
        if (hovered.count(pad->getValue()) != 0)
            pad->cancelSwitchOff();
        else if (!pad->isInside() && pad->isHovering())
            pad->switchOff();
    }
}

} // namespace vorn
