// UWindow: the platform window behind the view tree, opening, closing and the modal run, child
// windows, controller and focus controller, scheme and name, frame, size state, shape and
// opacity, painting and updates.
#include "gui/app/uwindow.h"

#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "collect/fattributes.h"
#include "collect/fattributevalue.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/inputhookregistry.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/upointercapture.h"
#include "gui/app/uviewfilter.h"
#include "gui/app/ueventloop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/iviewstorage.h"
#include "gui/controls/uieventcollection.h"
#include "gui/dialogs/uonlinehelp.h"
#include "gui/graphics/ucolor.h"
#include "gui/menus/contextmenu.h"
#include "gui/menus/gaction.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/os/osdisplay.h"
#include "gui/os/win/msregion.h"
#include "gui/os/win/mswindow.h"
#include "gui/os/win/uscreen.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/values/fcontroller.h"
#include "gui/values/ustringvalue.h"
#include "storage/fdefaultpool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

namespace vorn {

// Ties a tree of views to a platform window and runs its life: open makes the platform window and
// attaches the views, closeWindow detaches them but keeps the platform window, and cancel drops
// that too, with one reference. Frame changes asked for by the program or reported by the platform
// meet in applyFrame, which stores them before it tells anyone. Mouse events enter at onMouseEvent
// and reach the tracking view or the view under the pointer, while notify passes messages along a
// chain of receivers. Many methods hold a reference on the window first, because code they call
// may release it.
MetaClass UWindow::metaClass("UWindow", nullptr, nullptr, &UView::metaClass);

namespace {

// While this is set, invalidRect refuses every other window. It is a plain pointer without a
// reference, so the destructor clears it when it names the window that goes.
UWindow* gOnlyRepaintWindow = nullptr;
// Every child window follows its parent's minimising (UWindow::setChildrenFollowMinimize).
bool gChildrenFollowMinimize = false;

// The object's CmObject notify, else its IController notify; 0 for neither.
int64_t notifyObject(FUnknown* target, FMessage* message)
{
    // For a CmObject this answer is final, even when it is 0; the interface is asked only for
    // targets of another kind, so no target hears the message twice.
    if (CmObject* object = toCmObject(target))
        return object->notify(message);
    IPtr<IController> controller = vorn::queryInterface<IController>(target);
    return controller ? controller->notify(message) : 0;
}

// The text equals the 8-bit name exactly.
bool isText(const FString& text, const char* name)
{
    const ConstString wanted(name);
    return text.length() == wanted.length() && text.compare(wanted) == 0;
}

// One limit of constrainSize: 0 or less is none.
// The maximum wins over a minimum above it.
int32_t limited(int32_t value, int32_t minimum, int32_t maximum)
{
    // With a minimum of 80 and a maximum of 50, a value of 60 is first raised to 80 and then cut
    // to 50, because the maximum is applied last.
    if (minimum > 0 && value < minimum)
        value = minimum;
    if (maximum > 0 && value > maximum)
        value = maximum;
    return value;
}

// The recorded buttons of a right click.
constexpr uint32_t kRightButton = 4;

// Views that take right clicks themselves.
class OwnRightClickFilter : public UViewFilter
{
public:
    bool matchesView(UView* view) override { return (view->getFlags() & UView::kSecondaryMouseDown) != 0; }
};

constexpr const char* kTransparencyColor = "transparencyColor";
const ConstString kCollectPosition("collectUpdatePosition");
const ConstString kCollectClientSize("collectUpdateClientSize");

// Overwrites the point kept under the name, or keeps a new one.
void keepPoint(FAttributeList& list, const ConstString& name, const Point& value)
{
    FStringIDAttribute* held = list.find(name);
    CmObject* object = held ? held->getObject() : nullptr;
    // A point kept from an earlier round is overwritten in place, so collecting again and again
    // makes no new object. An entry of another type is replaced by a new point below.
    if (object && object->isTypeOf("UPoint", false)) {
        static_cast<UPoint*>(object)->x = value.x;
        static_cast<UPoint*>(object)->y = value.y;
        return;
    }
    auto* point = new UPoint(value.x, value.y);
    // The list takes over the reference only when it accepts the entry; after a refusal the point
    // still belongs to this function and must be released.
    if (!list.setObject(name, point, FAttributeList::kTakeOver))
        point->release();
}

// Each showing of a window, its views attached and its native window not yet on the screen.
void tellBeforeOpen(UWindow& window)
{
    FMessage message("Before Open");
    message.setObject("Window", &window, false);
    window.sendToController(&message);
}

// The point kept under the name; null when there is none.
const UPoint* keptPoint(const FAttributeList& list, const ConstString& name)
{
    FStringIDAttribute* held = list.find(name);
    CmObject* object = held ? held->getObject() : nullptr;
    return object && object->isTypeOf("UPoint", false) ? static_cast<const UPoint*>(object) : nullptr;
}

} // namespace

// Limits a corner read from stored settings on both axes. Negative values stay possible, because a
// monitor may lie left of or above the origin.
UPoint UWindow::storedCorner(const UPoint& point)
{
    const auto cut = [](int32_t value) { return std::clamp(value, -kMaxStoredCoordinate, kMaxStoredCoordinate); };
    return UPoint(cut(point.x), cut(point.y));
}

// Unlike a corner, a size has 0 as its lower bound: a stored width of -5 becomes 0, which setSize
// then raises to the minimum width if one is set.
UPoint UWindow::storedSize(const UPoint& size)
{
    const auto cut = [](int32_t value) { return std::clamp(value, 0, kMaxStoredCoordinate); };
    return UPoint(cut(size.x), cut(size.y));
}

const FUID& IWindow::iid()
{
    static const FUID id = FUID::fromInts(0x0FE01691, 0x488742C1, 0xB5413F14, 0x51C27A66);
    return id;
}

tresult UWindow::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (IWindow::iid().equals(iid)) {
        // The reference is added for the caller, who must release the interface again. Ids other
        // than IWindow are left to UView.
        addRef();
        *obj = asWindowInterface();
        return kResultOk;
    }
    return UView::queryInterface(iid, obj);
}

void UWindow::addToDesktop()
{
    if (UDesktop* desktop = UDesktop::instance())
        desktop->addChildWindow(this);
}

UWindow* UWindow::fromInterface(FUnknown* unknown)
{
    CmObject* object = toCmObject(unknown);
    return object && object->isTypeOf("UWindow") ? static_cast<UWindow*>(object) : nullptr;
}

// A parent that is no window leaves the present owner in place. Otherwise addChildWindow does the
// work, including taking this window away from a former owner.
void UWindow::setParent(FUnknown* parent)
{
    if (UWindow* window = fromInterface(parent))
        window->addChildWindow(this);
}

void UWindow::setVisible(bool visible)
{
    if (visible)
        show();
    else
        hide();
}

// The caller owns a reference to whatever comes back. "windowType" is answered by the window
// itself, any other name by the controller, and the result is null without a controller or value.
UValue* UWindow::getAttribute(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "windowType") == 0) {
        static constexpr const char* kKindNames[] = {"document", "floating", "modal", "popup", "full",
                                                     nullptr,    "overlay",  "child"};
        // The kind is the index into the table: 2 gives "modal". Kind 5 has a null entry and kind
        // 8 lies past the end, so both answer null.
        const int32_t kind = getWindowKind();
        if (kind < 0 || kind >= int32_t(std::size(kKindNames)) || !kKindNames[kind])
            return nullptr;
        return new UStringValue(kKindNames[kind]);
    }
    IPtr<IController> controller = vorn::queryInterface<IController>(controller_);
    if (!controller)
        return nullptr;
    UValue* value = controller->getValue(name);
    // The controller's value is only borrowed, while a new UStringValue above already carries its
    // own reference. Adding one here lets the caller release both alike.
    if (value)
        value->addRef();
    return value;
}

UWindow::UWindow() : background_(UColor(uint32_t(0xFFFFFF)))
{
}

UWindow::UWindow(const URect& clientRect, const ConstString& title) : UWindow(clientRect, 0, title)
{
}

UWindow::UWindow(const URect& clientRect, uint32_t style, const ConstString& title)
    : title_(title), style_(style), defaultLimits_(true), background_(UColor(uint32_t(0xFFFFFF)))
{
    // The frame keeps the place on the screen while the size rectangle starts at 0, 0: a client
    // rectangle of 10, 20, 110, 70 gives the size rectangle 0, 0, 100, 50.
    setRects(clientRect, URect(0, 0, clientRect.getWidth(), clientRect.getHeight()));
}

UWindow::~UWindow()
{
    // A posted message must not reach a window that is gone.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(this);
    // This is closeWindow and not close: at this point no controller or child can refuse any more,
    // and no settings are written.
    closeWindow();
    if (owner_)
        owner_->removeChildWindow(this);
    // Children are held as plain pointers and may outlive their owner. Each loses its back pointer
    // here, or its own destructor would call removeChildWindow on a window that is gone.
    for (UWindow* child : children_)
        child->owner_ = nullptr;
    children_.clear();
    if (gOnlyRepaintWindow == this)
        gOnlyRepaintWindow = nullptr;
    if (trackingView_) {
        trackingView_->release();
        trackingView_ = nullptr;
    }
    if (UDesktop* desktop = UDesktop::peek())
        desktop->windowRemoved(this);
    setPlatformWindow(nullptr);
}

// Makes the platform window on the first opening only; a window that was closed but not cancelled
// uses its old one again and skips the whole set-up. True when the window is open already, false
// with nothing opened when the platform window cannot be made.
bool UWindow::open()
{
    if (isOpen())
        return true;
    if (!platform_) {
        // Set-up may call back into this window. While the bit is set cancel does nothing, so the
        // platform window cannot be dropped in the middle of it; each way out must clear the bit
        // again.
        setStateBits(kOpening, true);
        IPlatformWindow* platform = MsWindow::create(this, 0);
        if (!platform) {
            setStateBits(kOpening, false);
            return false;
        }
        platform_ = IPtr<IPlatformWindow>::adopt(platform);
        platform->setBackground(getBackgroundBrush());
        platform->setAlpha(alpha_);
        if (FStringIDAttribute* key = find(ConstString(kTransparencyColor))) {
            CmObject* color = key->getObject();
            if (color && color->isTypeOf("UColor", true))
                platform->setTransparentColor(*static_cast<UColor*>(color));
        }
        // Once the bit is set a later set-up does not load the stored settings a second time over
        // what the window has become since.
        if (!(state_ & kStoredStateApplied))
            applyDefaults();
        // Comes after applyDefaults, which takes the wish for centring back when it finds a stored
        // location.
        if (centerOnOpen_) {
            centerOnOpen_ = false;
            platform->placeOnScreen();
        }
        setStateBits(kOpening, false);
    }
    state_ |= kStoredStateApplied;
    // The open and visible bits are set before the views are attached, so that a view asking its
    // window during attached finds it open and shown.
    state_ |= kOpen;
    wasOpened_ = true;
    flags_ |= kVisible;
    // From here on views, controller and hooks are called, and one of them may release the window.
    IPtr<UWindow> self(this);
    attached(nullptr);
    tellBeforeOpen(*this);
    platform_->show(true);
    if (shape_)
        shape_->applyToWindow(this);
    UDesktop::instance()->windowShown(this);
    if (InputHookRegistry* hooks = InputHookRegistry::get())
        hooks->windowShown(this, true);
    // Goes straight to the platform window instead of through invalidRect, which would refuse it
    // while another window is the only one allowed to repaint.
    platform_->invalidateRect(URect(0, 0, getWidth(), getHeight()));
    return true;
}

// The polite way to close: canClose, the controller and each open child may refuse, and then the
// result is false and this window stays open. The platform window is kept for another opening;
// only cancel gives it up. The argument has no effect.
bool UWindow::close(bool)
{
    if (!isOpen() || !canClose())
        return false;
    IPtr<UWindow> self(this);
    {
        FMessage request("MsgCloseRequest");
        request.setObject("Window", this, false);
        // Only the answer -1 is a refusal. A window without a controller gets 0 here and goes on
        // closing.
        if (sendToController(&request) == -1)
            return false;
    }
    // Always the first child; a closed child leaves the list, so the loop cannot repeat forever.
    while (!children_.empty()) {
        UWindow* child = children_.front();
        IPtr<UWindow> holder(child);
        // A refusal stops the closing at this child. The children before it in the list are closed
        // and detached by then and stay so.
        if (child->isOpen() && !child->close(false))
            return false;
        removeChildWindow(child);
    }
    // Must come before closeWindow, while the views are still attached and can be asked for their
    // state.
    saveDefaults();
    return closeWindow();
}

// Closes without asking anyone and without saving; close, cancel and the destructor all end here.
// False when the window was not open.
bool UWindow::closeWindow()
{
    if (!isOpen())
        return false;
    state_ |= kClosing;
    focusReturn_ = nullptr;
    // A modal run that has no answer yet counts as cancelled. An answer given before through
    // endModal is kept.
    if (modalRunning_ && modalResult_ == kModalRefused)
        modalResult_ = kModalCancelled;
    // The other windows are enabled again before this one disappears, so that the window system
    // can pass the activation on to one of them.
    if (platform_ && platform_->getModalState() != MsWindow::kNotModal)
        platform_->setModalState(MsWindow::kNotModal);
    // A hidden window kept its views attached: they leave now as well.
    removed(nullptr);
    flags_ &= ~kVisible;
    if (platform_)
        platform_->show(false);
    state_ &= ~(kOpen | kClosing);
    // The platform window passes on no deactivation while the window closes; a closed window is
    // not the active one, and must hear its activation when it opens again.
    active_ = false;
    if (UDesktop* desktop = UDesktop::peek())
        desktop->windowRemoved(this);
    if (InputHookRegistry* hooks = InputHookRegistry::get())
        hooks->windowShown(this, false);
    return true;
}

// Ends the window for good, open or not: listeners and controller are told, the children are
// cancelled, the platform window is dropped and one reference is given up. Code that still needs
// the window afterwards must hold its own reference.
void UWindow::cancel()
{
    // Repeated calls return here, so the reference is given up once only, even when a listener or
    // the controller calls cancel again from inside.
    if (canceled_ || (state_ & kOpening))
        return;
    canceled_ = true;
    IPtr<UWindow> self(this);
    // Ends a collection of frame changes that may still be under way, so that the last frame
    // reaches the platform window before it goes.
    collectUpdates(false);
    // A listener may remove others while it is told: each is looked up again before its turn.
    const std::vector<ICloseWindowNotification*> listeners(closeListeners_);
    for (ICloseWindowNotification* listener : listeners) {
        auto it = std::find(closeListeners_.begin(), closeListeners_.end(), listener);
        if (it == closeListeners_.end())
            continue;
        // Taken out before the call, so a listener is told once and may remove itself or others
        // from within windowClosing.
        closeListeners_.erase(it);
        listener->windowClosing(asWindowInterface());
    }
    closeListeners_.clear();
    {
        // A window that never opened sends "Window Canceled" without the window attached; one that
        // was open at some time sends "Before Close" with it, even if it is closed by now.
        FMessage message(wasOpened_ ? "Before Close" : "Window Canceled");
        if (wasOpened_)
            message.setObject("Window", this, false);
        sendToController(&message);
    }
    while (!children_.empty()) {
        UWindow* child = children_.front();
        // The child leaves the list before its cancel, so the loop moves on even when that call
        // returns at once because the child is cancelled already or just opening.
        removeChildWindow(child);
        IPtr<UWindow> holder(child);
        child->cancel();
    }
    if (owner_)
        owner_->removeChildWindow(this);
    // A window that is closed already saved its settings in close, while its views were still
    // there.
    if (isOpen())
        saveDefaults();
    closeWindow();
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(this);
    setPlatformWindow(nullptr);
    // Gives up the reference the window has lived by since it was made; the local one keeps the
    // object alive until this method returns.
    release();
}

namespace {

// Cancels its window when it goes, unless the window is open again or cancelled already.
class ClosedWindowCanceller : public CmObject
{
public:
    explicit ClosedWindowCanceller(UWindow* window) : window_(window) {}
    ~ClosedWindowCanceller() override
    {
        if (!window_->isOpen() && !window_->isCanceled())
            window_->cancel();
    }

private:
    // Keeps the window alive until the canceller goes, so its state can still be read in the
    // destructor.
    IPtr<UWindow> window_;
};

// Whether the keyboard focus is in the native window or in one inside it.
bool holdsFocus(OsWindow* native)
{
    for (OsWindow* window = OsDisplay::instance().focusWindow(); window; window = window->parent())
        if (window == native)
            return true;
    return false;
}

} // namespace

// Leaves the cancelling to a helper object whose destructor looks at the window later. A close
// that is still under way can thus finish or be refused first; a window that stayed open is left
// alone. Without a controller nothing is arranged.
void UWindow::cancelOnceClosed()
{
    if (UController* controller = UController::instance())
        controller->deferRelease(new ClosedWindowCanceller(this));
}

// For receivers of a close request: any message other than "MsgCloseRequest", or one without a
// window, is ignored. The window is cancelled only if the requested close really happens.
void UWindow::cancelOnceClosedBy(FMessage* message)
{
    if (message && message->isId("MsgCloseRequest"))
        if (CmObject* window = message->getObject("Window"); window && window->isTypeOf("UWindow", true))
            static_cast<UWindow*>(window)->cancelOnceClosed();
}

// Null and repeated listeners are ignored. The list holds plain pointers, so a listener that goes
// before the window must take itself out with removeCloseListener.
void UWindow::addCloseListener(ICloseWindowNotification* listener)
{
    if (listener && std::find(closeListeners_.begin(), closeListeners_.end(), listener) == closeListeners_.end())
        closeListeners_.push_back(listener);
}

void UWindow::removeCloseListener(ICloseWindowNotification* listener)
{
    closeListeners_.erase(std::remove(closeListeners_.begin(), closeListeners_.end(), listener), closeListeners_.end());
}

// Closes by way of the message queue: notify answers "closeWindow" with close, after the caller's
// own work on the window has returned. True only says that the call was handled, since the later
// close may still be refused.
bool UWindow::postClose()
{
    FMessenger* messenger = FMessenger::instance();
    if (!messenger)
        return true;
    // A modal run must see its close even when the delivery was suspended around it. The
    // desktop is asked on the GUI thread only.
    UController* controller = UController::instance();
    UDesktop* desktop = UDesktop::peek();
    if (controller && controller->isMainThread() && desktop && desktop->isInModalState())
        messenger->setSuspended(false);
    messenger->postMessage(this, new FMessage("closeWindow"), false, 0);
    return true;
}

// Shows the window if needed, runs the event loop until it closes or endModal gives an answer, and
// then cancels it. The result is accepted, cancelled, or refused when no run took place. The
// caller's window is used up by a finished run and must be held separately to be used afterwards.
int32_t UWindow::runModal()
{
    UController* controller = UController::instance();
    // A document window lives by its own opening and closing, a running window's reference
    // belongs to the run under way, and a cancelled window has none left.
    if (getWindowKind() == 0 || modalRunning_ || canceled_)
        return kModalRefused;
    IPtr<UWindow> self(this);
    // Any other refusal gives up the reference a finished run would have given up, so that a
    // caller handing a new window to the run leaks nothing; an open window keeps its own until
    // it closes.
    auto refuse = [this] {
        if (!isOpen())
            cancel();
        return kModalRefused;
    };
    if (controller && controller->isQuitting())
        return refuse();
    // A window that is new and has no settings loaded asks for centring. This is only a wish: a
    // stored location found while opening overrides it.
    if (!platform_ && !(state_ & kStoredStateApplied))
        center();
    if (!isShown()) {
        // Must be noted before show, because opening takes the activation away from the window it
        // should return to.
        noteFocusReturn();
        if (!show())
            return refuse();
    }
    if (!platform_)
        return refuse();
    {
        FMessage message("Window beginModal");
        message.setObject("UWindow", this, false);
        sendToController(&message);
    }
    // Moved into a local variable because closeWindow clears the member, and the window to return
    // to is needed after the closing.
    IPtr<UWindow> previous = std::move(focusReturn_);
    takeMouseForModalRun();
    modalRunning_ = true;
    modalResult_ = kModalRefused;
    // A run may start from within a mouse press. With the press still marked as in progress,
    // onMouseEvent would drop every press in the dialog, so the mark is lifted for the run and put
    // back afterwards.
    bool wasPressing = controller ? controller->setMousePressInProgress(false) : false;
    // The other windows are disabled as for a native modal loop; the loop runs here, so that
    // posted messages (a posted close among them) and idle passes go on while it runs.
    if (isOpen())
        platform_->setModalState(MsWindow::kModalNoLoop);
    UEventLoop& loop = UEventLoop::instance();
    {
        const LocalLoopMark mark(loop);
        // Three things end the loop: the window closes, endModal sets a result, or the event loop
        // itself is stopped. The conditions are read again after each dispatched event.
        while (isOpen() && modalResult_ == kModalRefused && !loop.isStopped()) {
            loop.dispatchOne();
            if (controller)
                controller->idle(true);
        }
    }
    if (controller)
        controller->setMousePressInProgress(wasPressing);
    // Whatever is not an acceptance counts as cancelled. After a stopped event loop the result
    // still reads kModalRefused here, and the caller gets kModalCancelled.
    int32_t result = modalResult_ == kModalAccepted ? kModalAccepted : kModalCancelled;
    modalRunning_ = false;
    modalResult_ = result;
    // Closes the window and gives up its reference; the remaining lines work only because of the
    // local reference taken at the start.
    cancel();
    // The window that was active before gets the activation and the keyboard focus back, as the
    // window system gives them to a dialog's owner: without a window manager they would stay
    // nowhere once the window goes, and keys would reach no window until a click. Not when
    // another window has the activation already (a modal window still running takes it back
    // as this one ends) or the window went too.
    UDesktop* after = UDesktop::peek();
    if (previous && previous->isOpen() && previous->isShown() && after && !after->getActiveWindow()) {
        previous->activate();
        if (OsWindow* native = previous->getNativeWindow(); native && !holdsFocus(native))
            native->setFocus();
    }
    return result;
}

// Remembers the active window for runModal to return to. When this window is active itself there
// is nothing to return to, and an earlier note is cleared.
void UWindow::noteFocusReturn()
{
    UDesktop* desktop = UDesktop::peek();
    UWindow* active = desktop ? desktop->getActiveWindow() : nullptr;
    focusReturn_ = active != this ? active : nullptr;
}

// The first answer stands: a second call, or one outside a run, changes nothing. The window is not
// closed here; runModal sees the result once the current event has been handled.
void UWindow::endModal(bool accepted)
{
    if (modalRunning_ && modalResult_ == kModalRefused)
        modalResult_ = accepted ? kModalAccepted : kModalCancelled;
}

// A closed window goes through open and a shown one answers true at once. In the case left, a
// hidden window, the views must not be attached a second time.
bool UWindow::show()
{
    // A modal dialog is often shown before its run, and takes the activation as it opens.
    if (!isOpen()) {
        if (getWindowKind() == 2)
            noteFocusReturn();
        return open();
    }
    if (isShown())
        return true;
    // A hidden window kept its views attached: it only counts as shown again.
    flags_ |= kVisible;
    IPtr<UWindow> self(this);
    tellBeforeOpen(*this);
    if (platform_)
        platform_->show(true);
    if (InputHookRegistry* hooks = InputHookRegistry::get())
        hooks->windowShown(this, true);
    return true;
}

// Takes the window off the screen but leaves it open with its views attached, so show can bring it
// back cheaply. False only when there is no platform window.
bool UWindow::hide()
{
    if (!platform_)
        return false;
    if (isShown()) {
        // The window system ends a hidden window's grab.
        loseMouse();
        platform_->show(false);
        updateSizeFromFrame();
        flags_ &= ~kVisible;
    }
    return true;
}

bool UWindow::setEnabled(bool enable)
{
    UView::setEnabled(enable);
    if (platform_)
        platform_->setEnabled(enable);
    return true;
}

void UWindow::setPlatformWindow(IPlatformWindow* platform)
{
    if (platform == platform_.get())
        return;
    // A platform window dropped while it is still modal would leave the other windows disabled.
    if (platform_ && platform_->getModalState() != MsWindow::kNotModal)
        platform_->setModalState(MsWindow::kNotModal);
    // The screen device draws on the native window's surface: it goes first.
    releaseDrawDevice();
    platform_ = platform;
}

OsWindow* UWindow::getNativeWindow() const
{
    MsWindow* window = MsWindow::toMsWindow(platform_);
    return window ? window->getOsWindow() : nullptr;
}

NativeHandle UWindow::getNativeHandle() const
{
    return platform_ ? platform_->getNativeHandle() : 0;
}

// A window set as its own controller is stored as having none: notify passes messages on to the
// controller, so it would otherwise call itself without end.
void UWindow::setController(FUnknown* controller)
{
    controller_ = sameObject(controller, static_cast<CmObject*>(this)) ? nullptr : controller;
}

int64_t UWindow::sendToController(FMessage* message)
{
    if (!controller_)
        return 0;
    // The controller may be replaced while it handles the message; the extra reference keeps it
    // alive until its answer is in.
    IPtr<FUnknown> holder(controller_.get());
    return notifyObject(holder, message);
}

// Puts a receiver in front of the controller for the messages that reach notify. Passing null, or
// the window's own controller, removes it, and then the controller itself is told that it has the
// focus again.
void UWindow::setFocusController(FUnknown* object)
{
    if (object && sameObject(object, controller_))
        object = nullptr;
    if (object == focusController_)
        return;
    FUnknown* previous = focusController_;
    // Stored before either message goes out, so that both receivers already find the new state
    // when they look at the window.
    focusController_ = object;
    if (previous) {
        FMessage reset("ResetControllerFocus");
        notifyObject(previous, &reset);
    }
    if (FUnknown* focus = object ? object : controller_.get()) {
        FMessage set("SetControllerFocus");
        notifyObject(focus, &set);
    }
}

// A window has at most one owner, so a child of another window leaves that one first. Null, the
// window itself and a child already in the list are ignored. The child is not retained; its
// destructor removes it from the list.
void UWindow::addChildWindow(UWindow* child)
{
    if (!child || child == this || std::find(children_.begin(), children_.end(), child) != children_.end())
        return;
    if (child->owner_ && child->owner_ != this)
        child->owner_->removeChildWindow(child);
    children_.push_back(child);
    // The owner is set before the menus hear of the child, so that a menu looking at the child
    // already finds its place.
    child->owner_ = this;
    tellWindowMenus(child, true);
    if (UDesktop* desktop = UDesktop::peek())
        desktop->changed(1);
}

bool UWindow::removeChildWindow(UWindow* child)
{
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end())
        return false;
    // Taken out of the menus while it still has its parent: the entry is found by the window.
    tellWindowMenus(child, false);
    children_.erase(it);
    // The child may have a new owner by now, which must not be wiped out.
    if (child->owner_ == this)
        child->owner_ = nullptr;
    if (UDesktop* desktop = UDesktop::peek())
        desktop->changed(1);
    return true;
}

void UWindow::tellWindowMenus(UWindow* child, bool add)
{
    auto tell = [child, add](UMenuBar* bar) {
        if (!bar)
            return;
        IPtr<UMenuBar> holder(bar);
        if (add)
            bar->addWindow(child);
        else
            bar->removeWindow(child);
    };
    UApplication* application = UApplication::getApplication();
    // In application mode 1 each window may have its own menu bar: this window's bar is told, then
    // those of the owners above it that carry kOwnMenuBar. In other modes there is one bar, held
    // by the controller.
    if (application && application->getMode() == 1) {
        tell(getWindowMenu());
        for (UWindow* ancestor = owner_; ancestor; ancestor = ancestor->owner_)
            if (ancestor->state_ & kOwnMenuBar)
                tell(ancestor->getWindowMenu());
    } else if (UController* controller = UController::instance()) {
        tell(controller->getMenuBar());
    }
}

void UWindow::setMenuBar(UMenuBar* bar)
{
    menuBar_ = bar;
    // The bit is what tellWindowMenus checks on the owners of a window, so it has to follow the
    // bar.
    setStateBits(kOwnMenuBar, bar != nullptr);
}

UMenuBar* UWindow::getWindowMenu() const
{
    return static_cast<UMenuBar*>(menuBar_.get());
}

void UWindow::setScheme(UScheme* scheme)
{
    scheme_ = scheme;
}

UScheme* UWindow::getScheme() const
{
    if (scheme_)
        return static_cast<UScheme*>(scheme_.get());
    return getDefaultScheme();
}

UScheme* UWindow::getDefaultScheme() const
{
    return UDelegatingScheme::getDefaultScheme();
}

void UWindow::setDefaultsName(const ConstString& name, int32_t index)
{
    windowName_ = name;
    defaultsIndex_ = index;
}

// Finds the name under which settings are stored, once, and keeps it. A name set by the program
// wins; next comes the class of the first sub-view if derived from UBaseView, then the
// controller's class, then the window's own. Because the result is kept, later changes of views or
// controller do not move the settings elsewhere.
const FString& UWindow::getWindowName() const
{
    if (!windowName_.isEmpty())
        return windowName_;
    UView* top = getFirstSubView();
    CmObject* controller = toCmObject(controller_);
    if (top && top->isTypeOf("UBaseView", true) && !top->isA("UBaseView"))
        windowName_ = ConstString(top->className());
    else if (controller)
        windowName_ = ConstString(controller->className());
    else
        windowName_ = ConstString(className());
    return windowName_;
}

// Ignored once there is a platform window, because the settings of the old index have been applied
// by then.
void UWindow::setDefaultsIndex(int32_t index)
{
    if (!platform_)
        defaultsIndex_ = index;
}

// Name and index together select the section, so several windows of one name can keep separate
// settings. Null when there is no name.
FDefaults* UWindow::getDefaultsSection(bool create) const
{
    const FString& name = getWindowName();
    return name.isEmpty() ? nullptr : FDefaultPool::instance().getSection(name.text8(), defaultsIndex_, create);
}

// Loads the stored settings the style asks for, and touches no section when it asks for none.
// Called from open with the platform window in place but not yet shown.
void UWindow::applyDefaults()
{
    if (!(style_ & (kStoreSize | kStoreLocation | kStoreSubviews)) && !storesOpacity())
        return;
    FDefaults* section = getDefaultsSection(true);
    if (!section)
        return;
    // The size comes before the location, because fitting the location to the monitors works with
    // the window's present width and height.
    if (style_ & kStoreSize) {
        if (auto* size = static_cast<UPoint*>(section->getObject("Size", "UPoint")))
            setSize(storedSize(*size));
    }
    if (style_ & kStoreLocation) {
        if (auto* location = static_cast<UPoint*>(section->getObject("Location", "UPoint"))) {
            // Has to be cleared by hand: setPosition does so only while there is no platform
            // window, and here there is one.
            centerOnOpen_ = false;
            setPosition(storedCorner(*location));
        }
    }
    if (storesOpacity()) {
        double opacity = 1.0;
        section->getFloatChecked("Opacity", opacity);
        setOpacity(float(opacity));
    }
    if ((style_ & kStoreSubviews) && getFirstSubView()) {
        if (auto* views = static_cast<FAttributes*>(section->getObject("Subviews", "FAttributes")))
            restoreViewState(*views);
    }
}

// The counterpart of applyDefaults, writing the same entries. Call it while the window is open, as
// close and cancel do.
void UWindow::saveDefaults()
{
    if (!(style_ & (kStoreSize | kStoreLocation | kStoreSubviews)) && !storesOpacity())
        return;
    FDefaults* section = getDefaultsSection(true);
    if (!section)
        return;
    UPoint position(frameRect_.left, frameRect_.top);
    UPoint size(getWidth(), getHeight());
    // A maximised document window keeps the place it goes back to, whatever its style says.
    const bool normal = (style_ & (kStoreSize | kStoreLocation)) && getNormalPlacement(position, size);
    if ((style_ & kStoreSize) || normal)
        section->setObject("Size", new UPoint(size));
    if ((style_ & kStoreLocation) || normal)
        section->setObject("Location", new UPoint(position));
    if ((style_ & kStoreSubviews) && getFirstSubView()) {
        auto* views = new FAttributes();
        storeViewState(*views);
        section->setObject("Subviews", views);
    }
    if (storesOpacity())
        section->setFloat("Opacity", alpha_);
}

// Gives the place a maximised document window returns to. It answers false and leaves both
// arguments alone for other windows, in application modes other than 0, and when the platform
// knows no restored rectangle, so callers fill in the present frame beforehand.
bool UWindow::getNormalPlacement(UPoint& position, UPoint& size) const
{
    if (sizeState_ != kMaximized || getWindowKind() != 0 || !platform_)
        return false;
    const UApplication* application = UApplication::getApplication();
    if (application && application->getMode() != 0)
        return false;
    URect normal;
    if (!platform_->getRestoredRect(normal) || normal.isEmpty())
        return false;
    position = UPoint(normal.left, normal.top);
    size = UPoint(normal.getWidth(), normal.getHeight());
    return true;
}

void UWindow::setChildrenFollowMinimize(bool on)
{
    gChildrenFollowMinimize = on;
}

bool UWindow::getChildrenFollowMinimize()
{
    return gChildrenFollowMinimize;
}

void UWindow::setStyleFlag(uint32_t bit, bool on)
{
    // For a mask of several bits, on means that all of them are set: with style 1, the mask 3
    // counts as off.
    if (((style_ & bit) == bit) == on)
        return;
    // Once the platform window exists only kMaximizable can still change; requests for other bits
    // are dropped without a word.
    if (platform_ && bit != kMaximizable)
        return;
    style_ = on ? (style_ | bit) : (style_ & ~bit);
    if (platform_)
        platform_->setWindowFlag(kMaximizable, on);
}

namespace {

// Writes the point as a nested "H", "V" set under the name, replacing what was there.
void storePoint(FAttributes& attributes, const char* name, const UPoint& point)
{
    auto* nested = new FAttributes();
    point.store(*nested);
    attributes.setObject(name, nested, true);
}

// Reads a point that storePoint wrote; false when the set is missing.
bool restorePoint(const FAttributes& attributes, const char* name, UPoint& point)
{
    FAttributes* nested = attributes.getAttributes(name);
    return nested && point.restore(*nested);
}

} // namespace

// Writes the state into a set the caller supplies, where saveDefaults uses the window's own
// section. Position, and size for resizable windows, are those of the restored window when it is
// maximised.
bool UWindow::store(FAttributes& attributes) const
{
    UPoint position(frameRect_.left, frameRect_.top);
    UPoint size(getWidth(), getHeight());
    getNormalPlacement(position, size);
    storePoint(attributes, "Position", position);
    if (style_ & kResizable)
        storePoint(attributes, "Size", size);
    if (isMinimized())
        attributes.setInt("Minimized", 1);
    else
        attributes.removeAttribute("Minimized");
    if (isMaximized())
        attributes.setInt("Maximized", 1);
    else
        attributes.removeAttribute("Maximized");
    if (storesOpacity())
        attributes.setFloat("Opacity", alpha_);
    if (style_ & kStoreSubviews)
        storeViewState(attributes);
    if (IPtr<IViewStorage> storage = vorn::queryInterface<IViewStorage>(controller_))
        storage->storeViewState(const_cast<UWindow*>(this), attributes);
    return true;
}

// Reads back what store wrote, as far as the style allows. Entries that are missing leave the
// present frame and opacity as they are.
bool UWindow::restore(const FAttributes& attributes)
{
    int32_t on = 0;
    if (style_ & kMaximizable) {
        on = 0;
        attributes.getInt32("Maximized", on);
        const UDesktop* desktop = UDesktop::peek();
        // While the desktop applies a whole layout and maximises its windows together, this window
        // only notes the wish.
        if (on > 0 && desktop && desktop->isLayoutApplying() && desktop->isMaximizeTogether())
            setMaximizeDeferred(true);
        else if (on > 0)
            setSizeState(kMaximized);
        else if (isMaximized())
            setSizeState(kRestored);
    }
    if (style_ & kMinimizeCaption) {
        on = 0;
        attributes.getInt32("Minimized", on);
        if (on > 0)
            setSizeState(kMinimized);
        else if (isMinimized())
            setSizeState(kRestored);
    }
    // Position and size are skipped in one case only: a hidden window with a platform window that
    // is minimised or maximised.
    if (isShown() || sizeState_ == kRestored || !platform_) {
        UPoint point(frameRect_.left, frameRect_.top);
        if (restorePoint(attributes, "Position", point))
            setPosition(storedCorner(point));
        UPoint size(getWidth(), getHeight());
        if ((style_ & kResizable) && restorePoint(attributes, "Size", size))
            setSize(storedSize(size));
    }
    float opacity = alpha_;
    // A stored value that is no number is passed over here, so the present opacity stays;
    // setOpacity itself would turn it into fully opaque.
    if (storesOpacity() && attributes.getFloat("Opacity", opacity) && !std::isnan(opacity))
        setOpacity(opacity);
    // Reading the list moves only its cursor of "SubViews" entries, which it sets back.
    if (style_ & kStoreSubviews)
        restoreViewState(const_cast<FAttributes&>(attributes));
    if (IPtr<IViewStorage> storage = vorn::queryInterface<IViewStorage>(controller_))
        storage->restoreViewState(this, attributes);
    return true;
}

// Without a platform window the wish is only noted, and open carries it out. A position set in the
// meantime cancels it.
void UWindow::center()
{
    if (platform_)
        platform_->placeOnScreen();
    else
        centerOnOpen_ = true;
}

void UWindow::beginSizing()
{
    state_ |= kSizing;
    FMessage message("MsgWindowSizeStart");
    sendToController(&message);
}

void UWindow::endSizing()
{
    state_ &= ~kSizing;
    FMessage message("MsgWindowSizeEnd");
    sendToController(&message);
}

// The rectangle is a set of four limits: left and top are the smallest width and height, right and
// bottom the largest. An edge of 0 or less leaves the limit held so far. A window outside the new
// limits is resized at once.
void UWindow::setSizeLimits(const URect& limits)
{
    if (limits.left > 0)
        sizeLimits_.left = limits.left;
    if (limits.top > 0)
        sizeLimits_.top = limits.top;
    if (limits.right > 0)
        sizeLimits_.right = limits.right;
    if (limits.bottom > 0)
        sizeLimits_.bottom = limits.bottom;
    // The native window holds the user's dragging inside the new limits before the size follows.
    if (platform_)
        platform_->setSizeLimits(getSizeLimits());
    // Moved to 0, 0 because only the extent matters: a frame 300 wide under a new maximum of 200
    // comes back 200 wide, and setSize follows.
    URect current(0, 0, frameRect_.getWidth(), frameRect_.getHeight());
    if (!constrainSize(current))
        setSize(UPoint(current.getWidth(), current.getHeight()));
}

URect UWindow::getSizeLimits() const
{
    // The defaults bound what a user may drag a desktop window's native frame to; a window
    // without such a frame takes its size from its content or its owner.
    const int32_t kind = getWindowKind();
    if (!defaultLimits_ || kind < 0 || kind > 2 || !(style_ & kResizable))
        return sizeLimits_;
    static constexpr int32_t kDefaults[] = {80, 20, 10000, 10000};
    // A limit of the window's own replaces just its own default: a minimum width of 200 and
    // nothing else gives 200, 20, 10000, 10000.
    return URect(sizeLimits_.left > 0 ? sizeLimits_.left : kDefaults[0],
                 sizeLimits_.top > 0 ? sizeLimits_.top : kDefaults[1],
                 sizeLimits_.right > 0 ? sizeLimits_.right : kDefaults[2],
                 sizeLimits_.bottom > 0 ? sizeLimits_.bottom : kDefaults[3]);
}

// True when the rectangle fits already. Otherwise the top left corner stays and the other edges
// move: with a minimum width of 80, the span from 10 to 50 becomes 10 to 90.
bool UWindow::constrainSize(URect& proposed) const
{
    const URect limits = getSizeLimits();
    int32_t width = limited(proposed.getWidth(), limits.left, limits.right);
    int32_t height = limited(proposed.getHeight(), limits.top, limits.bottom);
    if (width == proposed.getWidth() && height == proposed.getHeight())
        return true;
    proposed.right = proposed.left + width;
    proposed.bottom = proposed.top + height;
    return false;
}

// Moves and resizes as one step: both changes are collected, and the platform window gets them in
// a single call at the end.
bool UWindow::setFrame(const URect& frame, bool redraw)
{
    if (frame.equals(frameRect_))
        return true;
    IPtr<UWindow> self(this);
    UWindow* collector = getWindow();
    const bool wasCollecting = collector->collectUpdates(true);
    if (frame.left != frameRect_.left || frame.top != frameRect_.top)
        setPosition(UPoint(frame.left, frame.top));
    if (frame.getWidth() != getWidth() || frame.getHeight() != getHeight()) {
        setSize(UPoint(frame.getWidth(), frame.getHeight()));
        notifyAncestorSizeDependents();
    }
    // Hands back the earlier state instead of plain false, so that inside an outer collection
    // nothing is sent yet and the outermost caller does it.
    collector->collectUpdates(wasCollecting);
    return true;
}

// Moves the window, held near the monitors where the window asks for that, so the final place may
// differ from the one given. Before there is a platform window an explicit position also takes
// back the wish for centring.
void UWindow::setPosition(const UPoint& position)
{
    if (!platform_)
        centerOnOpen_ = false;
    if (isCollectingUpdates()) {
        // Only the view side moves now, without fitting; collectUpdates fits the final place and
        // passes it on when the collection ends.
        applyFrame(URect(position, frameRect_.getWidth(), frameRect_.getHeight()), sizeRect_);
        return;
    }
    UPoint fitted(position);
    fitToMonitors(this, fitted);
    const URect frame(fitted, frameRect_.getWidth(), frameRect_.getHeight());
    if (platform_) {
        platform_->setPositionAndSize(fitted, UPoint(getWidth(), getHeight()));
        // A native window that reports its frame later (or none) still leaves the view with it.
        applyFrame(frame, sizeRect_);
    } else {
        applyFrame(frame, sizeRect_);
    }
}

void UWindow::setTransparencyColor(const UColor& color)
{
    if (platform_)
        platform_->setTransparentColor(color);
    else if (auto* kept = new UColor(color); !setObject(ConstString(kTransparencyColor), kept, kTakeOver))
        kept->release();
}

bool UWindow::setTransparencyColorByName(const char* name)
{
    UColor color;
    const UScheme* scheme = getScheme();
    if (!name || !scheme || !scheme->getColor(name, color))
        return false;
    setTransparencyColor(color);
    return true;
}

// Lets checkSize adjust the proposed frame first and applies the size limits to its result, so the
// limits have the last word. The corner checkSize leaves is kept. True when nothing had to change.
bool UWindow::constrainFrame(URect& rect)
{
    URect proposed(rect);
    checkSize(proposed);
    const URect limits = getSizeLimits();
    const int32_t width = limited(proposed.getWidth(), limits.left, limits.right);
    const int32_t height = limited(proposed.getHeight(), limits.top, limits.bottom);
    proposed.right = proposed.left + width;
    proposed.bottom = proposed.top + height;
    const bool unchanged = proposed.equals(rect);
    rect = proposed;
    return unchanged;
}

namespace {

// The part of a monitor's work area shared with the candidate, per axis; negative when apart
// (touching edges give 0).
int32_t overlapOf(int32_t aFrom, int32_t aTo, int32_t bFrom, int32_t bTo)
{
    // The spans 0 to 100 and 80 to 150 give 20; 0 to 100 and 120 to 150 give -20, a gap of 20.
    return std::min(aTo, bTo) - std::max(aFrom, bFrom);
}

double centreDistance(const URect& a, const URect& b)
{
    // Converted before the addition, so that the sum of two large coordinates cannot overflow.
    const double dx = (double(a.left) + a.right) / 2.0 - (double(b.left) + b.right) / 2.0;
    const double dy = (double(a.top) + a.bottom) / 2.0 - (double(b.top) + b.bottom) / 2.0;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// Moves a window's proposed corner so that enough of it stays on a monitor; false means that the
// point was left alone. The monitor holding the corner is preferred. Failing that, the choice goes
// by overlap across, then overlap down, and between monitors without overlap across by the
// distance of the centres.
bool UWindow::fitToMonitors(const UWindow* window, UPoint& point)
{
    if (!window || !window->keepsInsideMonitor())
        return false;
    // Document windows of the multiple-document mode live inside the frame window.
    UApplication* application = UApplication::getApplication();
    if (window->getWindowKind() == 0 && application && application->getMode() == 0)
        return false;
    UDesktop* desktop = UDesktop::peek();
    if (!desktop)
        return false;
    const int32_t width = window->getFrameRect().getWidth();
    const int32_t height = window->getFrameRect().getHeight();
    const URect candidate(point, width, height);
    bool anyOverlap = false;
    int32_t pointMonitor = -1;
    int32_t best = -1;
    URect bestArea;
    bool bestOverlaps = false;
    URect pointArea;
    const int32_t count = desktop->getMonitorCount();
    for (int32_t i = 0; i < count; ++i) {
        URect area;
        if (!desktop->getMonitorRect(i, true, area))
            continue;
        // A window wholly inside any one work area needs no move, whatever the loop has chosen so
        // far.
        if (area.left <= candidate.left && candidate.right <= area.right && area.top <= candidate.top &&
            candidate.bottom <= area.bottom)
            return false;
        const int32_t across = overlapOf(area.left, area.right, candidate.left, candidate.right);
        const int32_t down = overlapOf(area.top, area.bottom, candidate.top, candidate.bottom);
        const bool overlaps = across >= 0 && down >= 0;
        anyOverlap = anyOverlap || overlaps;
        if (area.pointInside(point)) {
            pointMonitor = i;
            pointArea = area;
        }
        // With the corner's monitor found, the rest of the loop only looks for full containment
        // and overlap; the ranking is no longer needed.
        if (pointMonitor >= 0)
            continue;
        // The first usable monitor is taken as a start, and one that overlaps beats one that does
        // not. Only between equals do the finer comparisons decide.
        bool wins = best < 0 || (overlaps && !bestOverlaps);
        if (!wins && overlaps == bestOverlaps) {
            // Gaps count as 0, so two monitors that lie apart from the window across tie here and
            // go on to the distance test.
            const int32_t bestAcross = std::max(overlapOf(bestArea.left, bestArea.right, candidate.left, candidate.right), 0);
            const int32_t bestDown = std::max(overlapOf(bestArea.top, bestArea.bottom, candidate.top, candidate.bottom), 0);
            const int32_t ownAcross = std::max(across, 0);
            if (ownAcross != bestAcross)
                wins = ownAcross > bestAcross;
            else if (ownAcross > 0)
                wins = std::max(down, 0) > bestDown;
            else
                wins = centreDistance(area, candidate) < centreDistance(bestArea, candidate);
        }
        if (wins) {
            best = i;
            bestArea = area;
            bestOverlaps = overlaps;
        }
    }
    if (pointMonitor < 0 && best < 0)
        return false;
    const URect& work = pointMonitor >= 0 ? pointArea : bestArea;
    int32_t left = work.left;
    int32_t top = work.top;
    // Without any overlap the whole window is brought in: on a work area from 0 to 1920, a window
    // 400 wide gets the range 0 to 1520.
    int32_t right = work.right - width;
    int32_t bottom = work.bottom - height;
    if (anyOverlap) {
        // At least 50 pixels (or the whole window when smaller) stay on the monitor; the top
        // edge never leaves it.
        const int32_t keepAcross = std::min(width, 50);
        // With overlap the window may hang over the sides: for the same 400 on 0 to 1920 the range
        // is -350 to 1870, which leaves 50 pixels in view at either end.
        left = work.left - width + keepAcross;
        right = work.right - keepAcross;
        // A window with a frame, caption or size border may also sink until 50 pixels of its
        // height are left. Without one its lower edge stays on the monitor.
        if (window->getStyleFlags() & (kResizable | kCaption | kFramed))
            bottom = work.bottom - std::min(height, 50);
    }
    if (point.x >= left && point.x < right && point.y >= top && point.y < bottom)
        return false;
    // The lower bound is applied last and so wins when the window is too big: a frameless one 1200
    // high on an area from 0 to 1080 has a bottom limit of -120, and its y becomes 0.
    point.y = std::max(std::min(point.y, bottom), top);
    point.x = std::max(std::min(point.x, right), left);
    return true;
}

// Sets the size of the client area after applying the size limits, keeping the corner. Nothing
// happens when the limited size equals the present one.
void UWindow::setSize(const UPoint& size)
{
    URect proposed(0, 0, size.x, size.y);
    constrainSize(proposed);
    const int32_t width = proposed.getWidth();
    const int32_t height = proposed.getHeight();
    if (width == getWidth() && height == getHeight())
        return;
    if (platform_ && !isCollectingUpdates()) {
        platform_->setPositionAndSize(UPoint(frameRect_.left, frameRect_.top), UPoint(width, height));
        // A native window that reports its frame later (or none) still leaves the view with it.
        applyFrame(URect(Point(frameRect_.left, frameRect_.top), width, height), URect(0, 0, width, height));
        return;
    }
    // Without a platform window, or while changes are collected, both rectangles grow by the same
    // difference, and the size rectangle keeps its own origin.
    const int32_t dw = width - getWidth();
    const int32_t dh = height - getHeight();
    applyFrame(URect(frameRect_.left, frameRect_.top, frameRect_.right + dw, frameRect_.bottom + dh),
               URect(sizeRect_.left, sizeRect_.top, sizeRect_.right + dw, sizeRect_.bottom + dh));
}

// Takes the frame the platform reports. The client rectangle is relative to the outer one, and the
// stored frame is the client area on the screen: an outer left of 100 with a client span from 8 to
// 508 gives 108 to 608.
void UWindow::setPlatformFrame(const URect& outer, const URect& client)
{
    const URect frame(outer.left + client.left, outer.top + client.top, outer.left + client.right,
                      outer.top + client.bottom);
    applyFrame(frame, URect(0, 0, frame.getWidth(), frame.getHeight()));
}

// Every change of the frame passes through here. False when nothing differs, which also ends the
// round trip when the platform reports back a frame that was just set from here.
bool UWindow::applyFrame(const URect& frame, const URect& size)
{
    if (frame.equals(frameRect_) && size.equals(sizeRect_))
        return false;
    IPtr<UWindow> self(this);
    const bool resized = size.getWidth() != sizeRect_.getWidth() || size.getHeight() != sizeRect_.getHeight();
    const bool moved = frame.left != frameRect_.left || frame.top != frameRect_.top;
    const URect oldSize(sizeRect_);
    // Stored before anyone is told, so that views, controller and hooks read the new frame.
    setRects(frame, size);
    if (resized)
        sized(oldSize);
    if (moved) {
        if (InputHookRegistry* hooks = InputHookRegistry::get())
            hooks->windowMoved(this, frame.left, frame.top);
        ancestorMoved();
    }
    // The re-layout of sized announced the change already.
    if (!resized)
        changed(kMsgSizeChanged);
    return true;
}

bool UWindow::sized(const URect& oldSize)
{
    updateSizeFromFrame();
    // Frame changes made by the views during their layout are collected, so that they reach the
    // platform as one change at most.
    const bool wasCollecting = collectUpdates(true);
    sizeChanged(oldSize);
    collectUpdates(wasCollecting);
    const int32_t widthChange = getWidth() - oldSize.getWidth();
    if ((style_ & (kResizable | kSizeGrip)) == (kResizable | kSizeGrip) && platform_ && widthChange != 0) {
        const UScheme* scheme = UDelegatingScheme::getDefaultScheme();
        const int32_t grip = scheme ? scheme->getMetric(6) : 0;
        // The strip covers the grip at its old and new place: from 400 to 420 wide with a grip of
        // 16, it runs from 383 to 420, and the old grip began at 384.
        invalidRect(URect(getWidth() - grip - 1 - std::abs(widthChange), getHeight() - grip - 1, getWidth(), getHeight()));
    }
    {
        URect old(oldSize);
        FMessage message("MsgWindowSized");
        message.setObject("Window", this, false);
        message.setObject("OldSize", &old, false);
        sendToController(&message);
    }
    // A resized native surface is a new one: the screen device is made again on the next request.
    releaseDrawDevice();
    // The shape depends on the window's extent and has to be fitted to the new one.
    if (shape_ && platform_)
        shape_->windowResized(this);
    if (InputHookRegistry* hooks = InputHookRegistry::get())
        hooks->windowResized(this);
    return true;
}

void UWindow::updateSizeFromFrame()
{
    // With a platform window the size comes in through applyFrame and must not be derived from the
    // frame a second time.
    if (!platform_)
        UView::updateSizeFromFrame();
}

void UWindow::setSizeState(int32_t state)
{
    if (state == sizeState_ || state < kRestored || state > kMaximized)
        return;
    sizeState_ = state;
    // The platform window takes its own numbers: 1 for minimised, 2 for maximised and 0 for
    // restored.
    if (platform_)
        platform_->setSizeState(state == kMinimized ? 1 : state == kMaximized ? 2 : 0);
}

// Takes up a state the platform reports. Minimised and maximised exclude each other, so the old
// state is left before the new one begins: from maximised to minimised the controller hears
// "MsgWindowMaximized" with 0 and then "MsgWindowMinimized" with 1.
void UWindow::onSizeStateChanged(int32_t state)
{
    if (state == sizeState_ || state < kRestored || state > kMaximized)
        return;
    IPtr<UWindow> self(this);
    if (state == kMinimized) {
        if (sizeState_ == kMaximized)
            setMaximized(false);
        setMinimized(true);
    } else if (state == kMaximized) {
        if (sizeState_ == kMinimized)
            setMinimized(false);
        setMaximized(true);
    } else if (sizeState_ == kMinimized) {
        setMinimized(false);
    } else {
        setMaximized(false);
    }
}

bool UWindow::setMinimized(bool minimized)
{
    IPtr<UWindow> self(this);
    sizeState_ = minimized ? kMinimized : kRestored;
    if (!minimized)
        updateSizeFromFrame();
    UDesktop* desktop = UDesktop::peek();
    // A minimised document window at the front goes to the back, so that it no longer counts as
    // the front one of its kind.
    if (minimized && desktop && getWindowKind() == 0 && desktop->isFrontWindowOfType(this))
        desktop->sendToBack(this);
    if (isShown()) {
        const int32_t state = minimized ? kMinimized : kRestored;
        const std::vector<UWindow*> children(children_);
        for (UWindow* child : children) {
            // With the global switch on, each child follows both ways. Otherwise only the
            // restoring is passed on, and only to children without a minimise button of their own.
            const bool follows = gChildrenFollowMinimize || (!minimized && !(child->style_ & kMinimizeCaption));
            // The loop runs over a copy of the list, and each child is looked up again because
            // handling an earlier one may have removed it.
            if (follows && child->sizeState_ != state
                && std::find(children_.begin(), children_.end(), child) != children_.end()) {
                IPtr<UWindow> holder(child);
                child->setSizeState(state);
            }
        }
    }
    tellSizeState("MsgWindowMinimized", minimized);
    return true;
}

bool UWindow::setMaximized(bool maximized)
{
    sizeState_ = maximized ? kMaximized : kRestored;
    tellSizeState("MsgWindowMaximized", maximized);
    return true;
}

void UWindow::tellSizeState(const char* id, bool entered)
{
    FMessage message(id);
    message.setObject("Window", this, false);
    message.setInt("state", entered ? 1 : 0);
    sendToController(&message);
}

void UWindow::activate()
{
    if (platform_)
        platform_->toFront();
}

void UWindow::setActive(bool state)
{
    // Reports that repeat the present state stop here, so each change is announced once.
    if (state == active_)
        return;
    active_ = state;
    IPtr<UWindow> self(this);
    if (UDesktop* desktop = UDesktop::peek())
        desktop->activationChanged(this, state);
    if (UApplication* application = UApplication::getApplication())
        application->onWindowActivated(this, state);
    {
        FMessage message("MsgWindowOnActivate");
        message.setObject("Window", this, false);
        message.setInt("State", state ? 1 : 0);
        sendToController(&message);
    }
    const std::vector<UWindow*> children(children_);
    for (UWindow* child : children) {
        // Children with kShownWithParent appear and vanish with the activation of their owner. As
        // in setMinimized, the list is copied and each child checked again before its turn.
        if (!(child->style_ & kShownWithParent) || std::find(children_.begin(), children_.end(), child) == children_.end())
            continue;
        IPtr<UWindow> holder(child);
        if (state)
            child->show();
        else
            child->hide();
    }
}

// Keys are tried in a fixed order: the closing keys, help, the context menu, and last the views. A
// key used by one step does not reach the next.
bool UWindow::keyDown(const UKeyCode& key)
{
    const bool escape = key.type == UKeyType::kEscape;
    // Needs both the style and a controller, and no modifier. The key is used up whatever the
    // controller answers, so views in such a window do not see plain Escape, Return or Enter
    // through this method.
    if ((style_ & kCloseKeys) && controller_ && key.modifiers == 0 &&
        (escape || key.type == UKeyType::kReturn || key.type == UKeyType::kEnter)) {
        IPtr<UWindow> self(this);
        FMessage message(escape ? "MsgCloseEscape" : "MsgCloseEnter");
        message.setObject("Window", this, false);
        // The answer 1 means that the controller dealt with the key itself. Otherwise the close is
        // posted, so the window does not go while the key is still being handled.
        if (sendToController(&message) != 1)
            postClose();
        return true;
    }
    const uint8_t allThree = UModifier::kShift | UModifier::kAlt | UModifier::kCtrl;
    // F1 counts plain or with Shift, Alt and Ctrl all held, not with one of them alone. Without a
    // help object the key goes on to the views.
    if (key.type == UKeyType::kF1 && (key.modifiers == 0 || key.modifiers == allThree) && !helpId_.isEmpty()) {
        if (UOnlineHelp* help = UOnlineHelp::getInstance()) {
            IPtr<UOnlineHelp> holder(help);
            help->showHelp(helpId_.text8());
            return true;
        }
    }
    if (key.type == UKeyType::kAppKey) {
        IPtr<UView> target(mainView_ ? mainView_ : this);
        if (showContextMenu(target.get(), false))
            return true;
    }
    if (UView* top = getTopBaseView()) {
        IPtr<UView> holder(top);
        return top->keyDown(key);
    }
    return UView::keyDown(key);
}

bool UWindow::keyUp(const UKeyCode& key)
{
    if (UView* top = getTopBaseView()) {
        IPtr<UView> holder(top);
        return top->keyUp(key);
    }
    return UView::keyUp(key);
}

// The one view that stands for the whole content: it must be the only sub-view and a UBaseView.
// With two sub-views there is none, and keys and messages go to UView's handling.
UView* UWindow::getTopBaseView() const
{
    UView* top = getFirstSubView();
    return top && top == getLastSubView() && top->isTypeOf("UBaseView", true) ? top : nullptr;
}

void UWindow::setOpacity(float alpha)
{
    // A value that is no number leaves the window opaque rather than invisible.
    alpha_ = std::isnan(alpha) ? 1.0f : std::clamp(alpha, 0.0f, 1.0f);
    if (platform_)
        platform_->setAlpha(alpha_);
}

void UWindow::setShape(IPlatformRegion* shape)
{
    // Without a platform window the shape is only kept; open applies it after showing the window.
    shape_ = shape;
    if (!platform_)
        return;
    if (shape_) {
        shape_->applyToWindow(this);
    } else {
        IPtr<MsRegion> empty = IPtr<MsRegion>::adopt(new MsRegion());
        empty->applyToWindow(this);
    }
}

// Makes this the window the mouse is over, after sending the former one a kMouseLeft so that its
// tracking view hears the exit. Kind 8 never takes the place. After false the caller must return
// at once without touching the window.
bool UWindow::becomeHoverWindow()
{
    UDesktop* desktop = UDesktop::instance();
    UWindow* previous = desktop->getHoverWindow();
    if (previous == this || getWindowKind() == 8)
        return true;
    if (previous) {
        // Its handlers may close this window: when only the hold of onMouseEvent is left, this
        // window is gone for everybody else.
        previous->onMouseEvent(kMouseLeft, UPoint(0, 0), 0, 0);
        if (getRefCount() == 1)
            return false;
    }
    desktop->setHoverWindow(this);
    return true;
}

// Ends a drag or capture in any window before a modal run, since that window is about to be
// disabled and could not finish it.
void UWindow::takeMouseForModalRun()
{
    UDesktop* desktop = UDesktop::instance();
    if (UWindow* captured = desktop->getCaptureWindow()) {
        IPtr<UWindow> holder(captured);
        captured->loseMouse();
    }
    desktop->setCaptureWindow(nullptr);
}

void UWindow::endDragReleasedInPopup()
{
    UDesktop* desktop = UDesktop::peek();
    UWindow* captured = desktop ? desktop->getCaptureWindow() : nullptr;
    // Acts only when a window still holds the capture although no button is down, which means that
    // its release went elsewhere. The missing kMouseUp is then made up at the present mouse
    // position.
    if (!captured || captured->getMouseButtons() != 0)
        return;
    IPtr<UWindow> holder(captured);
    const Point client = captured->screenToClient(OsDisplay::instance().mousePosition());
    UController* controller = UController::instance();
    captured->onMouseEvent(kMouseUp, UPoint(client.x, client.y), 0, controller ? controller->getModifiers() : 0);
    // What the release left (a press still being handled answers it later) ends with it.
    captured->loseMouse();
    if (desktop->getCaptureWindow() == captured)
        desktop->setCaptureWindow(nullptr);
}

void UWindow::endPressCapture()
{
    if (!pressCapture_)
        return;
    pressCapture_ = false;
    UDesktop* desktop = UDesktop::peek();
    // Another window may hold the capture by now; it is cleared only when it is still this
    // window's.
    if (desktop && desktop->getCaptureWindow() == this)
        desktop->setCaptureWindow(nullptr);
}

void UWindow::loseMouse()
{
    endWindowDrag();
    endPressCapture();
}

// Entry for the mouse events of the platform window. A move goes to a window drag, a capturing
// view or the hover tracking; a press goes to the hooks and then the views, and may start a
// capture; a release ends drags and captures. Any called code may close the window, hence the
// reference held throughout.
void UWindow::onMouseEvent(int32_t kind, const UPoint& point, uint32_t buttons, uint32_t modifiers)
{
    UController* controller = UController::instance();
    UDesktop* desktop = UDesktop::instance();
    IPtr<UWindow> self(this);
    if (kind == kMouseLeft) {
        // The former hover window may still report the mouse leaving after another one has taken
        // over; such a late event is ignored.
        if (desktop->getHoverWindow() != this && getWindowKind() != 8)
            return;
        hasMouseLocation_ = false;
        setTrackingView(nullptr);
        if (desktop->getHoverWindow() == this)
            desktop->setHoverWindow(nullptr);
        if (InputHookRegistry* hooks = InputHookRegistry::get())
            hooks->mouseExit(this);
        return;
    }
    mouseLocation_ = point;
    hasMouseLocation_ = true;
    // The skins' actions on mouse events hear them before the views do.
    UIEventCollection& skinEvents = UIEventCollection::instance();
    if (skinEvents.areEventsEnabled()) {
        if (kind == kMouseMoved)
            skinEvents.mouseMoved(this, point);
        else if (kind == kMouseDown)
            skinEvents.mouseDown(this, point);
        else if (kind == kMouseUp)
            skinEvents.mouseUp(this, point);
    }
    if (kind == kMouseMoved) {
        if (!becomeHoverWindow())
            return;
        // Searching the view under the point costs a walk through the tree, so it is made only
        // when handlers exist.
        if (UMouseHandlers::exists())
            UMouseHandlers::mouseMoved(findViewAt(point, true, nullptr));
        if (isDragging()) {
            const Point screen(clientToScreen(point));
            setPosition(UPoint(screen.x + dragOffset_.x, screen.y + dragOffset_.y));
            return;
        }
        if (pressCapture_ && trackingView_) {
            // The view that holds the capture follows the whole drag, inside or outside.
            IPtr<UView> view(trackingView_);
            UPoint local(point);
            view->windowToLocal(local);
            view->mouseMoved(local);
            return;
        }
        // While a press is being handled, moves belong to its own loop and must not change the
        // hover state.
        if (controller && controller->isMousePressInProgress())
            return;
        if (InputHookRegistry* hooks = InputHookRegistry::get(); hooks && hooks->mouseTrack(this))
            return;
        trackHover(point);
        return;
    }
    if (kind == kMouseDown) {
        if (!becomeHoverWindow())
            return;
        if (controller && getWindowKind() != 8) {
            // The keys the event carries: a key released elsewhere never reached the controller.
            controller->setModifiers(modifiers);
            UPoint screen(clientToScreen(point));
            // The second press of a double click that a waiting isDoubleClick takes.
            if (!controller->setLastClick(screen, buttons))
                return;
        }
        desktop->endInlineEdit(this);
        // The call returns the previous mark: a press that arrives while another is being handled
        // is dropped, and the mark stays with the outer one.
        if (controller && controller->setMousePressInProgress(true))
            return;
        // While this is set, setTrackingView takes any view it is given as a request to capture
        // the mouse.
        handlingPress_ = true;
        captureRequested_ = false;
        if (InputHookRegistry* hooks = InputHookRegistry::get(); !(hooks && hooks->mouseDown(this, point, buttons)))
            dispatchMouseDown(point);
        handlingPress_ = false;
        if (controller)
            controller->setMousePressInProgress(false);
        // A view that captured the mouse follows the drag until the last button is released
        // (unless that happened already while the press was handled).
        if (captureRequested_ && trackingView_ && getMouseButtons() != 0 && getWindowKind() != 8 && !pressCapture_) {
            pressCapture_ = true;
            desktop->setCaptureWindow(this);
        }
        captureRequested_ = false;
        return;
    }
    if (kind != kMouseUp)
        return;
    // The drag holds the capture: its release ends it wherever the mouse is.
    if (isDragging()) {
        endWindowDrag();
        return;
    }
    // A release counts only for the window under the mouse or one that holds the capture, so a
    // press begun elsewhere does not end here.
    if (desktop->getHoverWindow() != this && getWindowKind() != 8 && !pressCapture_)
        return;
    if (controller && getWindowKind() != 8)
        controller->setModifiers(modifiers);
    // The tracking view hears the release also while a press is handled (a drag loop ends on
    // it); only the window's own routing is not run again then.
    IPtr<UView> view(trackingView_);
    UPoint local(point);
    if (view)
        view->windowToLocal(local);
    InputHookRegistry* hooks = InputHookRegistry::get();
    if (hooks && hooks->mouseUp(this, point, buttons)) {
        // Taken by a hook: no view hears the release, the capture still ends with the buttons.
    } else if (!(view && view != this && view->mouseUp(local))) {
        // When the tracking view declined, the window handles the release itself, unless a press
        // is still being handled; then that outer call keeps the mark.
        if (controller && controller->setMousePressInProgress(true))
            return;
        mouseUp(point);
        if (controller)
            controller->setMousePressInProgress(false);
    }
    // The kMouseDown branch that is still running looks at the buttons itself and decides about
    // the capture.
    if (controller && controller->isMousePressInProgress())
        return;
    if (getMouseButtons() == 0)
        endPressCapture();
    // While another button is still held, the view that holds the capture keeps the mouse
    // for the rest of the drag.
    if (isShown() && !pressCapture_)
        trackHover(point);
}

// Views come first; only a press that none of them takes moves the window, and only with
// kDragByBackground. True when the press was used.
bool UWindow::dispatchMouseDown(const UPoint& point)
{
    if (mouseDown(point))
        return true;
    if (!(style_ & kDragByBackground))
        return false;
    startWindowDrag(point);
    return true;
}

bool UWindow::mouseDown(const UPoint& point)
{
    UController* controller = UController::instance();
    // Equality, not a bit test: a press with the right button together with another one goes the
    // ordinary way.
    if (controller && controller->getClickButtons() == kRightButton)
        return rightClick(point);
    return UView::mouseDown(point);
}

// Asks in turn the views that take right clicks themselves, the controller, whose answer 1 ends
// the matter, and last the context menu of the view under the point. A view that declines the
// press does not stop the rest.
bool UWindow::rightClick(const UPoint& point)
{
    OwnRightClickFilter own;
    if (findViewAt(point, true, &own) && UView::mouseDown(point))
        return true;
    IPtr<UView> view(findViewAt(point, true, nullptr));
    if (!view)
        view = IPtr<UView>(this);
    if (controller_) {
        UPoint position(point);
        FMessage message("RightMouseClick");
        message.setObject("Window", this, false);
        message.setObject("MouseView", view.get(), false);
        message.setObject("Position", &position, false);
        if (sendToController(&message) == 1)
            return true;
    }
    return showContextMenu(view.get(), true);
}

void UWindow::startWindowDrag(const UPoint& point)
{
    const Point screen(clientToScreen(point));
    // The distance from pointer to corner is kept for the whole drag: with the frame at 200 and
    // the press at 250 it is -50, so a pointer at 300 puts the frame at 250.
    dragOffset_ = UPoint(frameRect_.left - screen.x, frameRect_.top - screen.y);
    state_ |= kDragging;
    UDesktop::instance()->setCaptureWindow(this);
}

void UWindow::endWindowDrag()
{
    if (!isDragging())
        return;
    state_ &= ~kDragging;
    UDesktop* desktop = UDesktop::peek();
    if (desktop && desktop->getCaptureWindow() == this)
        desktop->setCaptureWindow(nullptr);
}

void UWindow::dropTrackingView()
{
    if (UView* view = trackingView_) {
        // Cleared before the release, because that may destroy the view, and forgetView would
        // otherwise find it here and release it again.
        trackingView_ = nullptr;
        view->release();
    }
}

// Decides which view hears the moving mouse. The present tracking view is asked first and stays as
// long as it accepts; after that the window itself and then the views under the point, the
// innermost first, are offered the mouse. True when some view has taken it.
bool UWindow::trackHover(const UPoint& point)
{
    if (trackingView_ && !trackingView_->isShown())
        dropTrackingView();
    if (trackingView_) {
        IPtr<UView> view(trackingView_);
        UPoint local(point);
        view->windowToLocal(local);
        URect visible;
        bool inside = view->getVisibleRect(visible) && visible.pointInside(local);
        if (!inside || !isEnabled()) {
            // A view may answer false to keep following the mouse outside its area. In a disabled
            // window it has no such choice and is dropped.
            if (view->mouseExited(local) || !isEnabled())
                dropTrackingView();
        }
        // Looked at again, since the handler of mouseExited may have changed the tracking view.
        if (trackingView_) {
            if (trackingView_->mouseMoved(local))
                return true;
            trackingView_->mouseExited(local);
            dropTrackingView();
        }
    }
    if (!isEnabled())
        return false;
    if (mouseEntered(point)) {
        // The window takes a reference on itself as for any other tracking view, because the
        // places that drop the view always release it.
        addRef();
        trackingView_ = this;
        return true;
    }
    // Innermost first: collectViewsAt lists outer views before inner ones.
    CmArray views;
    collectViewsAt(point, views, true, nullptr);
    // The candidates are held by reference: a handler called for one of them may take others out
    // of the tree, which the check of getWindow below then notices.
    std::vector<IPtr<UView>> candidates;
    for (int32_t i = views.count() - 1; i >= 0; --i)
        if (auto* view = static_cast<UView*>(views.at(i)); view && view != this)
            candidates.emplace_back(view);
    for (const IPtr<UView>& view : candidates) {
        if (!view->isEnabled() || view->getWindow() != this)
            continue;
        UPoint local(point);
        view->windowToLocal(local);
        if (view->mouseEntered(local)) {
            // The new reference comes before the drop: mouseEntered may have made this very view
            // the tracking view, and the drop could otherwise destroy it.
            view->addRef();
            dropTrackingView();
            trackingView_ = view.get();
            return true;
        }
    }
    return false;
}

// Asks for the hover state to be worked out again after a change in a view, but only if the
// tracking view is that view or lies inside it. Nothing is posted during a press, while a menu is
// tracked or while idle work is suspended.
void UWindow::postMouseMove(UView* view)
{
    if (!view || !trackingView_ || (view != trackingView_ && !trackingView_->isDescendantOf(view)))
        return;
    UController* controller = UController::instance();
    if (controller &&
        (controller->isMousePressInProgress() || controller->isMenuTracking() || controller->isIdleSuspended()))
        return;
    if (FMessenger* messenger = FMessenger::instance())
        messenger->postMessage(this, new FMessage("handleMouseMove"), true);
}

bool UWindow::getMouseLocation(UPoint& point) const
{
    if (!hasMouseLocation_)
        return false;
    point = mouseLocation_;
    return true;
}

// Messages for the window itself are answered first. The others go to the focus controller, where
// any answer but 0 ends the matter, then to the controller, whose answer is final even when it is
// 0. Only a window without a controller passes them on to its top view or to UView.
int64_t UWindow::notify(FMessage* message)
{
    if (!message)
        return 0;
    IPtr<UWindow> self(this);
    if (message->isId("closeWindow")) {
        close(false);
        return 1;
    }
    if (message->isId("Activate")) {
        activate();
        return 1;
    }
    if (message->isId("redrawWindow")) {
        redraw();
        return 1;
    }
    if (message->isId("handleMouseMove")) {
        if (hasMouseLocation_ && isShown())
            trackHover(mouseLocation_);
        return 1;
    }
    if (message->isId("MenuSelect")) {
        CmObject* object = message->getObject("MenuItem");
        if (object && object->isTypeOf("UMenuItem", true)) {
            auto* item = static_cast<UMenuItem*>(object);
            if (item->getTag() < 0 && item->getTarget() == this) {
                activate();
                return 1;
            }
        }
    }
    if (focusController_) {
        IPtr<FUnknown> focus(focusController_);
        if (int64_t answer = notifyObject(focus, message))
            return answer;
    }
    if (message->isId("Interpret"))
        if (CmObject* action = message->getObject("Action"); action && action->isTypeOf("GAction")) {
            auto* command = static_cast<GAction*>(action);
            if (isText(command->getCategory(), "Focus")) {
                // For commands of the category "Focus" the controller may answer first; on 0 the
                // window carries out the command itself, so these work without any help from the
                // controller.
                if (int64_t answer = sendToController(message))
                    return answer;
                return interpretFocusCommand(command->getName());
            }
        }
    if (controller_)
        return sendToController(message);
    UView* top = getTopBaseView();
    if (!message->isId("ContextMenu") && top) {
        IPtr<UView> holder(top);
        return top->notify(message);
    }
    return UView::notify(message);
}

// Carries out "Hit", "Escape", "Fore" and "Back"; the result is 1 when the command had an effect
// and 0 otherwise, also for unknown names.
int64_t UWindow::interpretFocusCommand(const FString& name)
{
    UDesktop* desktop = UDesktop::instance();
    const bool hit = isText(name, "Hit");
    if (hit || isText(name, "Escape")) {
        if (UView* focus = desktop->getFocusView()) {
            IPtr<UView> holder(focus);
            FMessage message(hit ? "FocusHit" : "FocusEscape");
            if (int64_t answer = focus->notify(&message))
                return answer;
        }
        // When the focused view does not answer, the command becomes an ordinary Return or Escape
        // key, sent through the controller if there is one so that it takes the usual path.
        UKeyCode key;
        key.type = hit ? UKeyType::kReturn : UKeyType::kEscape;
        UController* controller = UController::instance();
        return (controller ? controller->keyDown(key) : keyDown(key)) ? 1 : 0;
    }
    const bool fore = isText(name, "Fore");
    if (fore || isText(name, "Back"))
        return desktop->moveFocus(fore, false, 0, 1) ? 1 : 0;
    return 0;
}

// Switches the collecting of frame changes on or off and returns the former state, which callers
// hand back when they are done. Switching on notes the present frame; switching off compares with
// it and sends at most one change to the platform window.
bool UWindow::collectUpdates(bool on)
{
    const bool previous = isCollectingUpdates();
    setStateBits(kCollectingUpdates, on);
    if (on) {
        // A nested call leaves the noted frame alone, so the comparison at the end is made with
        // the state before the outermost one.
        if (!previous) {
            keepPoint(*this, kCollectPosition, Point(frameRect_.left, frameRect_.top));
            keepPoint(*this, kCollectClientSize, Point(getWidth(), getHeight()));
        }
        return previous;
    }
    if (!previous || !platform_)
        return previous;
    const UPoint* position = keptPoint(*this, kCollectPosition);
    const UPoint* clientSize = keptPoint(*this, kCollectClientSize);
    if (!position && !clientSize)
        return previous;
    // Compared by value: a window moved from 10 to 50 and back to 10 during the collection causes
    // no call to the platform.
    bool changedPlace = position && (position->x != frameRect_.left || position->y != frameRect_.top);
    if (!changedPlace && clientSize)
        changedPlace = clientSize->x != getWidth() || clientSize->y != getHeight();
    if (!changedPlace)
        return previous;
    IPtr<UWindow> self(this);
    UPoint fitted(frameRect_.left, frameRect_.top);
    // Positions set during the collection were not fitted to the monitors, so that is made up for
    // here, and the fitted place is stored as the frame.
    fitToMonitors(this, fitted);
    platform_->setPositionAndSize(fitted, UPoint(getWidth(), getHeight()));
    applyFrame(URect(fitted, getWidth(), getHeight()), sizeRect_);
    return previous;
}

void UWindow::redraw()
{
    // A paint inside the paint would draw over the half-drawn views with the draw device the
    // paint holds; the areas invalidated meanwhile stay pending for the next paint.
    if (platform_ && isShown() && !painting_)
        platform_->update();
}

// Limits painting to one window until null lifts the limit again. The pointer is not retained.
void UWindow::setOnlyRepaintWindow(UWindow* window)
{
    UWindow* previous = gOnlyRepaintWindow;
    gOnlyRepaintWindow = window;
    if (window || !previous)
        return;
    // The other windows refused their invalidation meanwhile: each paints whole again, and the
    // desktop redraws once after them.
    UDesktop* desktop = UDesktop::peek();
    if (!desktop)
        return;
    const std::vector<UWindow*> windows(desktop->getWindows());
    // The previous window is left out because its areas were never refused. The list is a copy,
    // and each window is checked to be still known to the desktop before it is used.
    for (UWindow* other : windows) {
        if (other != previous && desktop->containsWindow(other))
            other->invalidate();
    }
    if (FMessenger* messenger = FMessenger::instance())
        messenger->postMessage(desktop, new FMessage("redrawWindow"), true);
}

UWindow* UWindow::getOnlyRepaintWindow()
{
    return gOnlyRepaintWindow;
}

void UWindow::setBackgroundBrush(const UBrush& brush)
{
    background_.assign(brush);
    state_ |= kOwnBackground;
    if (platform_)
        platform_->setBackground(background_);
}

// A brush set by the program wins over the scheme's. Without either, background_ still holds the
// white it got in the constructor.
const UBrush& UWindow::getBackgroundBrush() const
{
    if (hasOwnBackground())
        return background_;
    UScheme* scheme = getScheme();
    return scheme ? scheme->getBrush(UScheme::kWindowBack) : background_;
}

void UWindow::setTitle(const ConstString& title)
{
    title_ = title;
    IPtr<UWindow> self(this);
    if (platform_)
        platform_->setTitle(title_);
    UApplication* application = UApplication::getApplication();
    UMenuBar* bar = nullptr;
    // A child's title is listed in its owner's menu in application mode 1, and in the controller's
    // one bar otherwise. A window without an owner has no entry to update in mode 1.
    if (application && application->getMode() == 1)
        bar = owner_ ? owner_->getWindowMenu() : nullptr;
    else if (UController* controller = UController::instance())
        bar = controller->getMenuBar();
    if (bar) {
        IPtr<UMenuBar> holder(bar);
        bar->updateWindowTitle(this);
    }
    FMessage message("MsgWindowTitle");
    message.setObject("Window", this, false);
    sendToController(&message);
    if (UDesktop* desktop = UDesktop::peek())
        desktop->changed(1);
}

Point UWindow::clientToScreen(const Point& p) const
{
    if (OsWindow* native = getNativeWindow())
        return native->clientToScreen(p);
    // Without a native window the stored frame serves: its corner is the client area's origin on
    // the screen, as setPlatformFrame keeps it.
    return Point(p.x + frameRect_.left, p.y + frameRect_.top);
}

Point UWindow::screenToClient(const Point& p) const
{
    if (OsWindow* native = getNativeWindow())
        return native->screenToClient(p);
    return Point(p.x - frameRect_.left, p.y - frameRect_.top);
}

void UWindow::setTrackingView(UView* view)
{
    // Comes before the test for the same view: a view that is tracking already because of hovering
    // must still be able to ask for the capture during a press.
    if (view && handlingPress_)
        captureRequested_ = true;
    if (view == trackingView_)
        return;
    if (view)
        view->addRef();
    UView* previous = trackingView_;
    // The new view is in place before the old one hears mouseExited, so a handler that asks
    // already finds the change made.
    trackingView_ = view;
    if (previous) {
        OsWindow* native = getNativeWindow();
        UPoint p(native ? native->mousePosition() : Point());
        previous->windowToLocal(p);
        previous->mouseExited(p);
        previous->release();
    }
}

// Removes the plain and counted references the window keeps to a view that leaves it. The tracking
// view is released without a call to mouseExited.
void UWindow::forgetView(UView* view)
{
    if (view && view == trackingView_) {
        trackingView_ = nullptr;
        view->release();
    }
    if (view && view == focusView_)
        focusView_ = nullptr;
    // A view leaving takes its descendants along, which hear nothing while the window is closed.
    if (view && mainView_ && (view == mainView_ || mainView_->isDescendantOf(view)))
        mainView_ = nullptr;
    if (UDesktop* desktop = UDesktop::peek())
        desktop->viewDestroyed(view);
}

// False tells the caller that nothing was noted for repainting: there is no platform window, the
// window is hidden, or another one alone may repaint.
bool UWindow::invalidRect(const URect& rect)
{
    if (!platform_ || !isShown())
        return false;
    if (gOnlyRepaintWindow && gOnlyRepaintWindow != this)
        return false;
    platform_->invalidateRect(rect);
    return true;
}

bool UWindow::draw(const URect& updateRect)
{
    // The former value is put back instead of false, so the end of a nested paint does not let
    // redraw start another one inside the outer paint.
    bool wasPainting = painting_;
    painting_ = true;
    drawContent(updateRect);
    drawSubViews(updateRect);
    painting_ = wasPainting;
    return true;
}

UDrawDevice* UWindow::getDrawDevice(UPoint& origin)
{
    // The screen device registers itself in drawDevice_; the window keeps the reference it was
    // made with and gives it back when it goes (or when the native surface is replaced).
    if (!drawDevice_ && getNativeWindow())
        new UScreen(this);
    return UView::getDrawDevice(origin);
}

UPoint& UWindow::addOffsetToWindow(UPoint& point) const
{
    // The window is where window coordinates begin, so the point is set to 0, 0 and whatever it
    // held is replaced, not added to.
    point = UPoint(0, 0);
    return point;
}

uint32_t UWindow::getMouseButtons() const
{
    // Without a platform window no button counts as held, so a press whose handler cancelled the
    // window does not go on to start a capture.
    return platform_ ? OsDisplay::instance().mouseButtons() : 0;
}

bool UWindow::removed(UView* parent)
{
    UView::removed(parent);
    return true;
}

} // namespace vorn
