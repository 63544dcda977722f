// UDesktop: the window registry and its searches, activation, hover and capture, cursors, the
// keyboard focus and the idle calls of the listener views.
#include "gui/app/udesktop.h"

#include "base/classfactory.h"
#include "collect/cmassociation.h"
#include "collect/cmstack.h"
#include "collect/fattributevalue.h"
#include "collect/fmessage.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/app/ifocusnavigator.h"
#include "gui/app/inputhookregistry.h"
#include "gui/app/ucursor.h"
#include "gui/app/ueventloop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uviewfilter.h"

#include <algorithm>
#include <cmath>

namespace vorn {

// Runs the application-wide side of the window system: a front-to-back list of windows, raw
// pointers to the active, hovered, capturing and focused ones, the cursor state, and the routing
// of navigation keys and wheel turns. windowShown, windowRemoved, activationChanged and
// viewDestroyed keep that state current, and the removal calls null pointers that would otherwise
// dangle. Searches walk the list with a filter object, so the first match is the frontmost. Focus
// moves go through setFocusView, which tells the old view and window before the new ones. notify
// and onIdle loop over copies and recheck membership, because handlers may change the lists.
MetaClass UDesktop::metaClass("UDesktop", nullptr, nullptr, &UWindow::metaClass);

namespace {

// Set by the constructor and cleared by the destructor of that same object; a clone never takes
// this place.
UDesktop* gDesktop = nullptr;
// Stays true once set, so a desktop created again after the first one went does not register the
// same pointer twice.
bool gDesktopRegistered = false;
// Guards setFocusView against the focus changes made from inside the notifications it sends.
bool gSettingFocus = false;

// Upper bound for cancelWindows: a window that still matches the filter after cancel() would
// otherwise keep that loop running forever.
constexpr int32_t kMaxCancelRounds = 1000;
// A wheel step stays with the view that took the last one within this time and distance.
constexpr uint32_t kWheelRepeatTime = 1000;
constexpr double kWheelRepeatDistance = 5.0;
constexpr const char* kCursorStack = "cursorStack";

// Marker values, distinct from null. They point at nothing, so code must compare against them
// before it calls through a view or cursor pointer.
UView* const kInvalidView = reinterpret_cast<UView*>(intptr_t(-1));
UCursor* const kInvalidCursor = reinterpret_cast<UCursor*>(intptr_t(-1));

// Removes each occurrence of the pointer and keeps the order of the rest; a value that is not in
// the list changes nothing. Only the list entry goes: the object is neither touched nor released.
template <class T>
void eraseValue(std::vector<T*>& list, const T* value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// Tests for null and the marker first, since getWindow() is called on what remains. The direct
// comparison covers a window that is itself the stored view.
bool isOrBelongsTo(const UView* view, const UWindow* window)
{
    return view && view != kInvalidView && (view == window || view->getWindow() == window);
}

// Windows whose own class, or whose top view's class, derives from the name; without a name
// every object passes, windows or not.
class WindowClassFilter : public CmObjectFilter
{
public:
    explicit WindowClassFilter(const char* className) : className_(className) {}
    bool test(CmObject* item) override
    {
        if (!className_)
            return true;
        if (!item || !item->isTypeOf("UWindow", true))
            return false;
        UWindow* window = static_cast<UWindow*>(item);
        if (window->isTypeOf(className_, true))
            return true;
        // Only the first subview is looked at, so a view of the wanted class deeper in the window
        // or further along does not count.
        UView* top = window->getFirstSubView();
        return top && top->isTypeOf(className_, true);
    }

private:
    // Borrowed, not copied: the text has to outlive the filter. The searches below build their
    // filters as locals, so the caller's argument lasts long enough.
    const char* className_;
};

// Windows whose controller is that very object.
class WindowControllerFilter : public CmObjectFilter
{
public:
    explicit WindowControllerFilter(FUnknown* controller) : controller_(controller) {}
    bool test(CmObject* item) override
    {
        // Compares addresses, so an equal but distinct controller does not match.
        return item && item->isTypeOf("UWindow", true) && static_cast<UWindow*>(item)->getController() == controller_;
    }

private:
    FUnknown* controller_;
};

// Windows whose controller's class derives from the name; without a name every window passes.
class WindowControllerClassFilter : public CmObjectFilter
{
public:
    explicit WindowControllerClassFilter(const char* className) : className_(className) {}
    bool test(CmObject* item) override
    {
        if (!item || !item->isTypeOf("UWindow", true))
            return false;
        if (!className_)
            return true;
        // A controller that yields no CmObject has no class to ask for, so its window fails the
        // test once a name is given.
        CmObject* controller = toCmObject(static_cast<UWindow*>(item)->getController());
        return controller && controller->isTypeOf(className_, true);
    }

private:
    const char* className_;
};

// Windows whose name (getWindowName) is the text, compared case-sensitively as a whole.
class WindowNameFilter : public CmObjectFilter
{
public:
    explicit WindowNameFilter(const ConstString& name) : name_(name) {}
    bool test(CmObject* item) override
    {
        return item && item->isTypeOf("UWindow", true) && static_cast<UWindow*>(item)->getWindowName().compare(name_) == 0;
    }

private:
    FString name_;
};

// The stack of saved cursors, when the attribute holds one.
CmStack* cursorStackOf(const FAttributeList& attributes)
{
    // Returns null both when nothing was pushed yet and when the attribute holds some other type,
    // so callers need just one check.
    FStringIDAttribute* attribute = attributes.find(ConstString(kCursorStack));
    CmObject* object = attribute ? attribute->getObject() : nullptr;
    return object && object->isTypeOf("CmStack", true) ? static_cast<CmStack*>(object) : nullptr;
}

} // namespace

// Creates the desktop on first use. The result of new is dropped on purpose: the constructor
// stores itself in gDesktop. During shutdown a desktop can still be created, but it is not
// registered as a singleton.
UDesktop* UDesktop::instance()
{
    if (!gDesktop) {
        new UDesktop();
        if (!gDesktopRegistered && !isShuttingDown()) {
            gDesktopRegistered = true;
            addSingleton(&gDesktop);
        }
    }
    return gDesktop;
}

// Unlike instance(), this never creates a desktop, so the result may be null.
UDesktop* UDesktop::peek()
{
    return gDesktop;
}

// Only the first desktop becomes the global one; one built while another exists leaves gDesktop
// alone.
UDesktop::UDesktop() : UWindow(URect(), ConstString(""))
{
    updateScreenBounds();
    if (!gDesktop)
        gDesktop = this;
}

// Copies the raw pointers and the window list without making the copy the global desktop. That
// matters at the end: the destructor releases the listed windows only for the object in gDesktop,
// so a clone does not release them a second time.
UDesktop::UDesktop(const UDesktop& other, CloneTag)
    : UWindow(other.getFrameRect(), ConstString("")), focusView_(other.focusView_),
      previousFocusView_(other.previousFocusView_), inlineEdit_(other.inlineEdit_),
      focusedTextControl_(other.focusedTextControl_),
      activeWindow_(other.activeWindow_), mainWindow_(other.mainWindow_), hoverWindow_(other.hoverWindow_),
      captureWindow_(other.captureWindow_),
      windows_(other.windows_), nativeModalCount_(other.nativeModalCount_), currentCursor_(other.currentCursor_),
      cursorOwner_(other.cursorOwner_), waitCursor_(other.waitCursor_), listenerViews_(other.listenerViews_),
      applicationActive_(other.applicationActive_)
{
    setStateBits(other.getDesktopFlags(), true);
    // The two cursors are the copied members that the destructor releases, so the copy needs
    // references of its own.
    if (currentCursor_)
        currentCursor_->addRef();
    if (waitCursor_)
        waitCursor_->addRef();
}

CmObject* UDesktop::clone() const
{
    return new UDesktop(*this, CloneTag());
}

UDesktop::~UDesktop()
{
    if (gDesktop == this) {
        // Cleared before the windows are released, so code that calls peek() while they go gets
        // null and not a desktop half torn down.
        gDesktop = nullptr;
        // The windows still registered are the desktop's to release: nobody else will.
        std::vector<UWindow*> windows;
        // Swapping empties windows_ first: a window that reports its removal while being released
        // is no longer found there, and the loop runs over a list that nobody else changes.
        windows.swap(windows_);
        for (UWindow* window : windows)
            window->release();
    }
    if (CmStack* stack = cursorStackOf(*this))
        while (CmObject* item = stack->pop()) {
            // Each saved cursor carries the reference that pushCursor added. It is dropped here by
            // hand, before the association itself, just as popCursor does it.
            if (CmObject* cursor = static_cast<CmAssociation*>(item)->getKey())
                cursor->release();
            item->release();
        }
    setCursorField(nullptr, nullptr);
    if (waitCursor_) {
        waitCursor_->release();
        waitCursor_ = nullptr;
    }
}

void UDesktop::setFocusSuspended(bool on)
{
    setStateBits(kFocusSuspended, on);
}

// ---------------------------------------------------------------------------------------------
// Registry

bool UDesktop::isRegistered(const UWindow* window) const
{
    // Compares pointers only and never reads through the argument, so it can be asked about a
    // window that may have gone in the meantime. The loops over copied lists rely on this.
    return window && std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

// Puts the window at the front of the list, whether it is new or already known. A known window is
// only moved, so kMsgWindowsChanged goes out just for a real addition.
void UDesktop::windowShown(UWindow* window)
{
    // The main frame window holds the document windows and is not listed among them.
    if (!window || window == this || window == mainWindow_)
        return;
    // Showing a window ends a running inline edit, whichever window it is in; windows of kind 7
    // are the exception and leave it running.
    if (window->getWindowKind() != 7)
        endInlineEdit(nullptr);
    // Has to be read before eraseValue, after which the window would look new in either case.
    const bool added = !isRegistered(window);
    eraseValue(windows_, window);
    windows_.insert(windows_.begin(), window);
    UCursor::applyTo(window->getNativeWindow());
    if (added)
        changed(kMsgWindowsChanged);
}

bool UDesktop::windowRemoved(UWindow* window)
{
    if (!window)
        return true;
    // Windows tell the desktop once when they close and again when they go: the second call
    // finds nothing left to forget.
    const bool registered = isRegistered(window);
    if (registered) {
        // Told while it is still registered, so its handler sees an unchanged list.
        window->onFocusLost();
        eraseValue(windows_, window);
        // Activating a successor is left to onIdle, which runs when this removal is over. Only
        // windows of kind 0 ask for it, and not while closeAllWindows is taking them all down.
        if ((getState() & kClosingAllWindows) == 0 && window->getWindowKind() == 0)
            setStateBits(kReactivatePending, true);
    }
    // Also while all windows close: the window may go at once, and no pointer may outlive it.
    if (hoverWindow_ == window)
        hoverWindow_ = nullptr;
    if (captureWindow_ == window)
        captureWindow_ = nullptr;
    if (isOrBelongsTo(focusView_, window))
        focusView_ = nullptr;
    if (isOrBelongsTo(inlineEdit_, window))
        inlineEdit_ = nullptr;
    if (isOrBelongsTo(focusedTextControl_, window))
        focusedTextControl_ = nullptr;
    if (activeWindow_ == window)
        activeWindow_ = nullptr;
    if (mainWindow_ == window)
        mainWindow_ = nullptr;
    if (registered)
        changed(kMsgWindowsChanged);
    return true;
}

// Only reorders the list and sends no message. The registration test comes first because front()
// needs a list that is not empty. False means unknown or already in front.
bool UDesktop::bringToFront(UWindow* window)
{
    if (!isRegistered(window) || windows_.front() == window)
        return false;
    eraseValue(windows_, window);
    windows_.insert(windows_.begin(), window);
    return true;
}

bool UDesktop::sendToBack(UWindow* window)
{
    if (!isRegistered(window) || windows_.back() == window)
        return false;
    eraseValue(windows_, window);
    windows_.push_back(window);
    return true;
}

bool UDesktop::containsWindow(const UWindow* window) const
{
    return isRegistered(window);
}

void UDesktop::viewDestroyed(UView* view)
{
    if (!view)
        return;
    // With the owner gone its cursor is dropped too. The arrow is set only when there was a cursor
    // and no wait cursor is showing, so the wait cursor stays on screen.
    if (cursorOwner_ == view) {
        bool hadCursor = currentCursor_ != nullptr;
        setCursorField(nullptr, nullptr);
        if (hadCursor && !waitCursor_)
            UCursor::setNamed("arrow");
    }
    // Saved entries lose their owner but keep their cursor, so the number of pushes and pops still
    // matches. A later popCursor restores such a cursor without an owner.
    if (CmStack* stack = cursorStackOf(*this)) {
        for (int32_t i = 0; i < stack->count(); ++i) {
            CmAssociation* saved = static_cast<CmAssociation*>(stack->at(i));
            if (saved->getValue() == view)
                saved->setValue(nullptr);
        }
    }
    if (focusView_ == view)
        focusView_ = nullptr;
    if (previousFocusView_ == view)
        previousFocusView_ = nullptr;
    if (inlineEdit_ == view)
        inlineEdit_ = nullptr;
    if (focusedTextControl_ == view)
        focusedTextControl_ = nullptr;
    // setFocusView parks its target in this field while it notifies the old view. Clearing it here
    // makes that call end with no focus and not with a dead view.
    if (pendingFocus_ == view)
        pendingFocus_ = nullptr;
    if (wheelTarget_ == view)
        wheelTarget_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Activation, hover and capture

void UDesktop::activationChanged(UWindow* window, bool active)
{
    if (!window)
        return;
    // The focus is handled before the popup test below, so popup and full screen windows also take
    // and give up the keyboard focus, although they never become activeWindow_.
    if ((getState() & kFocusSuspended) == 0) {
        if (active)
            restoreWindowFocus(window);
        else if (isOrBelongsTo(focusView_, window))
            setFocusView(nullptr);
    }
    if (window->isTypeOf("UPopupWindow", true) || window->isTypeOf("UFullScreenWindow", true))
        return;
    if (active) {
        activeWindow_ = window;
        changed(kMsgActiveWindowChanged);
    } else if (activeWindow_ == window) {
        // Only the window that is active stops being it: a late deactivation of an older window
        // must not clear the new one.
        activeWindow_ = nullptr;
    }
}

// Returns the window that was active before, also when nothing changes. Null deactivates the
// current one. A window must be registered or be the main window, which needs its own test because
// windowShown does not list it; windows of kind 8 are refused.
UWindow* UDesktop::setActiveWindow(UWindow* window)
{
    UWindow* previous = activeWindow_;
    const bool known = window && (isRegistered(window) || window == mainWindow_);
    if (window == previous || (window && (window->getWindowKind() == 8 || !known)))
        return previous;
    if (previous) {
        // Deactivation runs the window's own code, which may release it; the extra reference keeps
        // it alive until setActive returns.
        IPtr<UWindow> keep(previous);
        previous->setActive(false);
    }
    // Clears the field if the deactivation did not. When a handler has already made another window
    // active, that newer value is left in place.
    if (activeWindow_ == previous)
        activeWindow_ = nullptr;
    if (window)
        window->setActive(true);
    // A window that is hovered but not the new active one is told that the mouse left, so it does
    // not keep its hover look.
    if (hoverWindow_ && hoverWindow_ != window)
        hoverWindow_->mouseExited(UPoint(0, 0));
    return previous;
}

// Hands the window active until now to the caller through the holder, which keeps it alive, then
// activates the control's window. The holder must be filled first, since setActiveWindow changes
// activeWindow_. It is null if the control has no window or nothing was active.
void UDesktop::activateControlWindow(IPtr<UWindow>& holder, UView* control)
{
    holder = nullptr;
    UWindow* window = control ? control->getWindow() : nullptr;
    if (!window)
        return;
    holder = activeWindow_;
    setActiveWindow(window);
}

// Counterpart of activateControlWindow: takes the window held there, which may have closed since,
// hence the isOpen() test. Nothing happens while focus changes are suspended.
void UDesktop::restoreActivation(UWindow* window)
{
    if (!window || !window->isOpen() || window->getWindowKind() == 8 || (getState() & kFocusSuspended))
        return;
    window->activate();
}

void UDesktop::setHoverWindow(UWindow* window)
{
    if (window && window->getWindowKind() == 8)
        return;
    hoverWindow_ = window;
}

// Moves the native mouse capture: the old window lets go before the new one takes it, so the two
// calls never overlap. Null just ends the capture. Asking again for the same window does nothing.
void UDesktop::setCaptureWindow(UWindow* window)
{
    if (window == captureWindow_ || (window && window->getWindowKind() == 8))
        return;
    if (captureWindow_ && captureWindow_->getNativeWindow())
        captureWindow_->getNativeWindow()->setMouseCapture(false);
    captureWindow_ = window;
    if (window && window->getNativeWindow())
        window->getNativeWindow()->setMouseCapture(true);
    if (hoverWindow_ && hoverWindow_ != window)
        hoverWindow_->mouseExited(UPoint(0, 0));
}

// Works in two passes. The first asks each window to close and stops at the first refusal, which
// returns false with the earlier windows already closed. The second cancels what is still listed,
// without asking.
bool UDesktop::closeAllWindows()
{
    setStateBits(kClosingAllWindows, true);
    std::vector<UWindow*> windows(windows_);
    for (UWindow* window : windows) {
        // An earlier window's close may have taken this one along, so the copied pointer is
        // checked before it is used.
        if (isRegistered(window) && !window->close(false)) {
            setStateBits(kClosingAllWindows, false);
            return false;
        }
    }
    while (!windows_.empty()) {
        UWindow* front = windows_.front();
        front->cancel();
        // A window that stays registered after it closed is dropped here, so the loop ends.
        if (!windows_.empty() && windows_.front() == front)
            windows_.erase(windows_.begin());
    }
    hoverWindow_ = nullptr;
    captureWindow_ = nullptr;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Messages and idle

int64_t UDesktop::notify(FMessage* message)
{
    // A handler may close windows, which changes windows_ and would invalidate an iterator over
    // it. The message goes out front to back, and windows removed meanwhile are skipped.
    std::vector<UWindow*> windows(windows_);
    for (UWindow* window : windows)
        if (isRegistered(window))
            window->notify(message);
    return 1;
}

void UDesktop::onIdle()
{
    // Views may add or remove listeners from their onIdle. One removed during the loop is skipped,
    // one added is first called on the next idle.
    std::vector<UView*> listeners(listenerViews_);
    for (UView* view : listeners)
        if (isListenerView(view))
            view->onIdle();
    if ((getState() & kReactivatePending) == 0)
        return;
    // Cleared before the modal test, so a request that meets an open native modal dialog is
    // dropped, not kept for later.
    setStateBits(kReactivatePending, false);
    if (nativeModalCount_ > 0)
        return;
    // Prefers the frontmost window of kind 0 and falls back to the main window, which the search
    // cannot find because it is not in the list.
    if (UWindow* window = findWindowByType(0))
        window->activate();
    else if (mainWindow_ && mainWindow_->isOpen())
        mainWindow_->activate();
}

void UDesktop::setListener(UView* view, bool on)
{
    if (on)
        addListenerView(view);
    else
        removeListenerView(view);
}

// A view is listed once however often it is added, so a single removal is enough.
void UDesktop::addListenerView(UView* view)
{
    if (view && !isListenerView(view))
        listenerViews_.push_back(view);
}

void UDesktop::removeListenerView(UView* view)
{
    eraseValue(listenerViews_, view);
}

bool UDesktop::isListenerView(const UView* view) const
{
    return view && std::find(listenerViews_.begin(), listenerViews_.end(), view) != listenerViews_.end();
}

// Begin and end calls must come in pairs: as long as the count is above zero, onIdle activates no
// window.
void UDesktop::countNativeModal(bool begin)
{
    nativeModalCount_ += begin ? 1 : -1;
}

// ---------------------------------------------------------------------------------------------
// Cursors

void UDesktop::setCursorField(UCursor* cursor, UView* owner)
{
    // The new reference is taken before the old one is released. With the same cursor passed
    // again, the other order could drop the last reference and leave a dead pointer.
    if (cursor)
        cursor->addRef();
    if (currentCursor_)
        currentCursor_->release();
    currentCursor_ = cursor;
    cursorOwner_ = cursor ? owner : nullptr;
}

bool UDesktop::setCursor(UCursor* cursor, UView* owner)
{
    // The marker has to be refused before setCursorField, which would call addRef through it.
    if (cursor == kInvalidCursor)
        return false;
    bool hadCursor = currentCursor_ != nullptr;
    setCursorField(cursor, owner);
    // While a wait cursor shows, the request is only recorded; setWaitCursor(false) applies it
    // later. The call still counts as a success.
    if (waitCursor_)
        return true;
    if (cursor)
        UCursor::apply(cursor);
    else if (hadCursor)
        UCursor::setNamed("arrow");
    return true;
}

void UDesktop::refreshCursor()
{
    if (currentCursor_)
        UCursor::apply(currentCursor_);
    else if (waitCursor_)
        UCursor::apply(waitCursor_);
    else
        UCursor::setNamed("arrow");
}

// Waiting is on or off and not counted: a second start returns at once and keeps the first wait
// cursor, and one end is enough whatever the number of starts.
void UDesktop::setWaitCursor(bool on, UCursor* cursor)
{
    if (on == isWaitCursor())
        return;
    if (on) {
        UCursor* wait = cursor ? cursor : UCursor::getNamed("wait");
        // Without a cursor from the caller or one named "wait", the state stays off, so the
        // matching end call does nothing.
        if (!wait)
            return;
        wait->addRef();
        waitCursor_ = wait;
        UCursor::apply(wait);
        return;
    }
    waitCursor_->release();
    waitCursor_ = nullptr;
    if (currentCursor_)
        UCursor::apply(currentCursor_);
    else
        UCursor::setNamed("arrow");
}

bool UDesktop::pushCursor(UCursor* cursor, UView* owner)
{
    if (cursor == kInvalidCursor)
        return false;
    CmStack* stack = cursorStackOf(*this);
    if (!stack) {
        stack = new CmStack();
        stack->setOwnership(CmContainer::kTakesOver);
        setObject(ConstString(kCursorStack), stack, kTakeOver);
    }
    // The saved cursor keeps a reference of the stack's own: setCursor releases the desktop's.
    if (currentCursor_)
        currentCursor_->addRef();
    // An entry is pushed even when no cursor is set. Popping it restores the null cursor, which
    // brings back the arrow, so each push has its pop.
    stack->push(new CmAssociation(currentCursor_, cursorOwner_));
    return setCursor(cursor, owner);
}

bool UDesktop::popCursor()
{
    CmStack* stack = cursorStackOf(*this);
    if (!stack)
        return false;
    CmObject* item = stack->pop();
    if (!item)
        return false;
    bool restored = false;
    if (item->isTypeOf("CmAssociation", true)) {
        CmAssociation* saved = static_cast<CmAssociation*>(item);
        UCursor* cursor = static_cast<UCursor*>(saved->getKey());
        restored = setCursor(cursor, static_cast<UView*>(saved->getValue()));
        // The stack's reference goes only after setCursor has taken the desktop's own; until then
        // it may be the last one that keeps the cursor alive.
        if (cursor)
            cursor->release();
    }
    item->release();
    return restored;
}

void UDesktop::showCursor(bool show)
{
    UCursor::show(show);
}

// ---------------------------------------------------------------------------------------------
// Searches

UWindow* UDesktop::findWindow(CmObjectFilter& filter) const
{
    // The list runs from front to back, so of several matches the frontmost is returned.
    for (UWindow* window : windows_)
        if (filter.test(window))
            return window;
    return nullptr;
}

bool UDesktop::collectWindows(CmObjectFilter& filter, CmContainer& container) const
{
    bool added = false;
    for (UWindow* window : windows_)
        if (filter.test(window) && container.add(window))
            added = true;
    return added;
}

UWindow* UDesktop::findWindowByController(FUnknown* controller) const
{
    if (!controller)
        return nullptr;
    WindowControllerFilter filter(controller);
    return findWindow(filter);
}

UWindow* UDesktop::findWindowByControllerClass(const char* className) const
{
    WindowControllerClassFilter filter(className);
    return findWindow(filter);
}

bool UDesktop::collectWindowsByControllerClass(const char* className, CmContainer& container) const
{
    WindowControllerClassFilter filter(className);
    return collectWindows(filter, container);
}

bool UDesktop::collectViewsOfClass(const char* className, CmContainer& container, bool deep) const
{
    // The container may already hold views from the caller, so the result compares counts and does
    // not test for an empty container.
    const int32_t before = container.count();
    for (UWindow* window : windows_)
        window->collectSubViewsOfType(className, container, deep);
    return container.count() > before;
}

UWindow* UDesktop::findWindowByTitle(const char* title) const
{
    if (!title)
        return nullptr;
    // The braces are needed: with parentheses this line would declare a function named filter that
    // takes a parameter named title.
    UViewTitleFilter filter{ConstString(title)};
    return findWindow(filter);
}

UWindow* UDesktop::findWindowByTitle(const char16_t* title) const
{
    if (!title)
        return nullptr;
    UViewTitleFilter filter{ConstString(title)};
    return findWindow(filter);
}

bool UDesktop::collectWindowsOfClass(const char* className, CmContainer& container) const
{
    WindowClassFilter filter(className);
    return collectWindows(filter, container);
}

UWindow* UDesktop::findWindowByType(int32_t kind) const
{
    UWindowTypeFilter filter(kind);
    return findWindow(filter);
}

// Asks whether the window is the frontmost of its own kind; windows of other kinds may lie in
// front of it.
bool UDesktop::isFrontWindowOfType(const UWindow* window) const
{
    return window && findWindowByType(window->getWindowKind()) == window;
}

bool UDesktop::cancelWindows(CmObjectFilter& filter)
{
    bool cancelled = false;
    // Searches from the start each time, because cancel() may remove this window and others and so
    // invalidate any position in the list.
    for (int32_t round = 0; round < kMaxCancelRounds; ++round) {
        UWindow* window = findWindow(filter);
        if (!window)
            break;
        window->cancel();
        cancelled = true;
    }
    return cancelled;
}

UWindow* UDesktop::findWindowByModel(const char* className, CmObject* model) const
{
    WindowClassFilter classFilter(className);
    UWindowModelFilter modelFilter(model);
    // The combining filter gets the addresses of locals declared before it. Locals are destroyed
    // in reverse order, so the parts outlive it; keep this order in the searches below too.
    CmMacroFilter filter(false);
    filter.addFilter(&classFilter);
    filter.addFilter(&modelFilter);
    return findWindow(filter);
}

UWindow* UDesktop::findWindowByModels(const char* className, CmContainer* models) const
{
    WindowClassFilter classFilter(className);
    UWindowModelFilter modelFilter(models);
    CmMacroFilter filter(false);
    filter.addFilter(&classFilter);
    filter.addFilter(&modelFilter);
    return findWindow(filter);
}

UWindow* UDesktop::findWindowByNameAndModel(const ConstString& name, CmObject* model) const
{
    WindowNameFilter nameFilter(name);
    UWindowModelFilter modelFilter(model);
    CmMacroFilter filter(false);
    filter.addFilter(&nameFilter);
    filter.addFilter(&modelFilter);
    return findWindow(filter);
}

bool UDesktop::collectWindowsByModel(const char* className, CmContainer& container, CmObject* model) const
{
    // Refuses a null model outright, whereas findWindowByModel passes it on to the filter.
    if (!model)
        return false;
    WindowClassFilter classFilter(className);
    UWindowModelFilter modelFilter(model);
    CmMacroFilter filter(false);
    filter.addFilter(&classFilter);
    filter.addFilter(&modelFilter);
    return collectWindows(filter, container);
}

bool UDesktop::collectWindowsByModels(const char* className, CmContainer& container, CmContainer* models) const
{
    if (!models)
        return false;
    WindowClassFilter classFilter(className);
    UWindowModelFilter modelFilter(models);
    CmMacroFilter filter(false);
    filter.addFilter(&classFilter);
    filter.addFilter(&modelFilter);
    return collectWindows(filter, container);
}

// ---------------------------------------------------------------------------------------------
// Keyboard focus

void UDesktop::setFocusView(UView* view)
{
    // Calls made from inside the notifications are dropped, not queued: the outer call decides
    // where the focus ends up.
    if (gSettingFocus || view == focusView_)
        return;
    gSettingFocus = true;
    // Kept in a member and not just in the argument, because the old view's handlers may destroy
    // the new one; viewDestroyed can then clear it.
    pendingFocus_ = view;
    UView* old = focusView_;
    // A focus view that is no longer attached is replaced without being told and is not remembered
    // as the previous one.
    if (old && old->isAttached()) {
        if (applicationActive_)
            previousFocusView_ = old;
        // The old view and its window already see a desktop without focus while they are told.
        focusView_ = nullptr;
        // Held while it and its window are told: a handler may take it out of its tree.
        IPtr<UView> hold(old);
        UWindow* window = old->getWindow();
        old->onFocusLost();
        if (window && window->isOpen()) {
            FMessage message("OnViewLooseFocus");
            message.setObject("View", old, false);
            window->notify(&message);
        }
    }
    focusView_ = pendingFocus_;
    pendingFocus_ = nullptr;
    if (UView* focus = focusView_) {
        IPtr<UView> hold(focus);
        focus->onFocusGained();
        // onFocusGained may lead to windowRemoved, which clears focusView_; the window is then not
        // told about a focus that has gone.
        if (focusView_ == focus)
            if (UWindow* window = focus->getWindow()) {
                FMessage message("OnViewTakeFocus");
                message.setObject("View", focus, false);
                window->notify(&message);
            }
    }
    gSettingFocus = false;
}

void UDesktop::clearFocus()
{
    if (!focusView_)
        return;
    setFocusView(nullptr);
    // setFocusView may just have remembered the old view as the previous one. Forgetting it keeps
    // giveFocusBack from returning to a focus that was cleared on purpose.
    previousFocusView_ = nullptr;
}

// Takes over whatever view the window itself remembers. If it remembers none, the desktop's focus
// is cleared.
void UDesktop::restoreWindowFocus(UWindow* window)
{
    if ((getState() & kFocusSuspended) || !window || window->getWindowKind() == 8)
        return;
    setFocusView(window->getFocusView());
}

bool UDesktop::focusView(UView* view)
{
    if (!view || view == kInvalidView)
        return false;
    UWindow* window = view->getWindow();
    if (!window)
        return false;
    // Stored in the window first, since restoreWindowFocus reads it back from there. While focus
    // is suspended the desktop's focus stays as it is, but the result is still true.
    window->setFocusView(view);
    restoreWindowFocus(window);
    return true;
}

void UDesktop::endInlineEdit(UWindow* window)
{
    if (!inlineEdit_ || inlineEdit_ == kInvalidView)
        return;
    UWindow* editWindow = inlineEdit_->getWindow();
    // A given window limits the call to an edit in that window; null ends the edit wherever it is.
    if (window && editWindow != window)
        return;
    if (inlineEdit_ == focusView_) {
        // The window must forget the edit view as well, or the next restoreWindowFocus would hand
        // the focus straight back to it.
        if (UWindow* w = window ? window : editWindow)
            w->setFocusView(nullptr);
        setFocusView(nullptr);
        previousFocusView_ = nullptr;
    }
    inlineEdit_ = nullptr;
}

void UDesktop::restorePreviousFocus()
{
    giveFocusBack(false);
}

void UDesktop::restoreFocus()
{
    giveFocusBack(true);
}

// Goes back to the previous view only if the current focus lies inside it, as with an edit field
// within a control, or if nothing has the focus. Otherwise the previous view is forgotten and the
// focus is cleared. The flag picks the last step: activateWindow works even while focus is
// suspended, restoreWindowFocus does not.
void UDesktop::giveFocusBack(bool throughActivation)
{
    if (focusView_ && previousFocusView_ != kInvalidView && !focusView_->isDescendantOf(previousFocusView_))
        previousFocusView_ = nullptr;
    if (previousFocusView_) {
        if (previousFocusView_ == kInvalidView)
            return;
        if (UWindow* window = previousFocusView_->getWindow()) {
            window->setFocusView(previousFocusView_);
            if (throughActivation)
                activateWindow(window);
            else
                restoreWindowFocus(window);
        }
        return;
    }
    if (focusView_)
        if (UWindow* window = focusView_->getWindow())
            window->setFocusView(nullptr);
    setFocusView(nullptr);
}

void UDesktop::activateWindow(UWindow* window)
{
    if (!window || window->getWindowKind() == 8)
        return;
    setFocusView(window->getFocusView());
}

bool UDesktop::windowActivated(bool active)
{
    // Set before the focus is cleared, so setFocusView no longer records the view as the previous
    // one.
    applicationActive_ = active;
    if (!active) {
        // Ending the edit clears the focus only if the edit view has it; without an edit the focus
        // is cleared directly. Coming back to the application sets no focus here.
        if (inlineEdit_)
            endInlineEdit(nullptr);
        else
            clearFocus();
    }
    if (InputHookRegistry* hooks = InputHookRegistry::get())
        hooks->applicationActivated(active);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Focus navigation

namespace {

// The rectangle of the view's visible client area in screen coordinates.
URect visibleScreenRect(const UView* view)
{
    URect r;
    view->getVisibleRect(r);
    UPoint topLeft(r.left, r.top);
    UPoint bottomRight(r.right, r.bottom);
    view->localToScreen(topLeft);
    view->localToScreen(bottomRight);
    return URect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

// Kind 1 compares left and right, other kinds compare top and bottom. Touching edges count: with a
// focus spanning 10 to 50 across, a candidate starting at 50 lies ahead, one starting at 49
// overlaps and is rejected.
bool liesOnSide(const URect& candidate, const URect& focus, int32_t kind, bool forward)
{
    if (kind == 1)
        return forward ? candidate.left >= focus.right : candidate.right <= focus.left;
    return forward ? candidate.top >= focus.bottom : candidate.bottom <= focus.top;
}

// Asks from the nearest ancestor outwards and takes the first view offered. Null from a navigator
// means no opinion, and the search goes on above it. The queried interface is released on each
// pass, whatever it answered.
UView* askNavigators(UView* focus, bool forward, bool withinGroup, int32_t kind)
{
    for (UView* ancestor = focus->getParent(); ancestor; ancestor = ancestor->getParent()) {
        void* answer = nullptr;
        if (ancestor->queryInterface(IFocusNavigator::iid().data(), &answer) != kResultOk || !answer)
            continue;
        IFocusNavigator* navigator = static_cast<IFocusNavigator*>(answer);
        UView* next = navigator->getNextFocus(focus, forward, withinGroup, kind);
        navigator->release();
        if (next)
            return next;
    }
    return nullptr;
}

UView* nextInTabOrder(UView* focus, bool forward, bool withinGroup, UFocusableViewFilter& filter)
{
    const uint32_t mode = filter.getMode();
    UView* anchor = focus;
    UView* group = focus->getParent();
    while (group) {
        UView* found = forward ? group->findNextInFocusOrder(filter, anchor)
                               : group->findPreviousInFocusOrder(filter, anchor);
        if (found)
            return found;
        // Wraps around within the focus view's direct parent and never climbs further, even when
        // the parent offers nothing.
        if (withinGroup)
            return forward ? group->findFirstFocusable(mode) : group->findLastFocusable(mode);
        // One level up, the group just searched becomes the anchor, so the search goes on behind
        // it and not inside it again.
        anchor = group;
        group = group->getParent();
    }
    // At the root: wrap over the focus view's whole window (or its tree when it has none).
    UView* root = focus->getWindow();
    if (!root)
        root = anchor;
    return forward ? root->findFirstFocusable(mode) : root->findLastFocusable(mode);
}

// Picks the nearest view on the wanted side, measured between top left corners. From a focus at
// (0, 0), 40 wide, going right, candidates at (100, 0) and (60, 80) are both 100 away; the strict
// comparison keeps the one collected first.
UView* nextByDirection(UView* focus, bool forward, int32_t kind, UFocusableViewFilter& filter)
{
    UView* root = focus;
    while (root->getParent())
        root = root->getParent();
    CmLinkedList candidates;
    root->collectInnermostViews(filter, candidates);
    const URect from = visibleScreenRect(focus);
    UView* best = nullptr;
    double bestDistance = 0.0;
    for (int32_t i = 0; i < candidates.count(); ++i) {
        UView* candidate = static_cast<UView*>(candidates.at(i));
        if (candidate == focus)
            continue;
        const URect r = visibleScreenRect(candidate);
        if (!liesOnSide(r, from, kind, forward))
            continue;
        const double dx = double(r.left) - from.left;
        const double dy = double(r.top) - from.top;
        const double distance = std::sqrt(dx * dx + dy * dy);
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

bool UDesktop::moveFocus(bool forward, bool withinGroup, int32_t kind, uint32_t options)
{
    UFocusableViewFilter filter(options);
    UView* focus = focusView_;
    if (!focus) {
        // With no focus to start from, the frontmost window of kind 2 is tried, then one of kind
        // 0. A move within a group needs a starting view and fails.
        UWindow* window = findWindowByType(2);
        if (!window)
            window = findWindowByType(0);
        if (!window || withinGroup)
            return false;
        UView* first = window->findFirstFocusable(options);
        return first && focusView(first);
    }
    // Moves within a group, which the left and right keys use, work only from controls and matrix
    // clients. Other views return false, so the key is not consumed.
    if (withinGroup && !focus->isTypeOf("UControl", true) && !focus->isTypeOf("UMatrixClient", true))
        return false;
    // Containers with their own order come first; the general rules apply only if none answers.
    // Kind 0 then follows the tab order, other kinds go by position on screen.
    UView* found = askNavigators(focus, forward, withinGroup, kind);
    if (!found) {
        found = kind == 0 ? nextInTabOrder(focus, forward, withinGroup, filter)
                          : nextByDirection(focus, forward, kind, filter);
        if (!found || found == focus)
            return false;
    }
    // The chosen view may stand partly or wholly out of sight in a scroll view (a track further
    // down the list, the next field of a long form): scroll it in before it takes the focus.
    URect bounds;
    found->getFrameBounds(bounds);
    found->makeRectVisible(bounds, 0);
    return focusView(found);
}

bool UDesktop::handleFocusKey(const UKeyCode& key)
{
    return handleNavigationKey(key);
}

bool UDesktop::handleNavigationKey(const UKeyCode& key)
{
    // Shift is left out of this test because it reverses Tab below; with one of the other
    // modifiers the key is not navigation.
    if (key.modifiers & (UModifier::kAlt | UModifier::kCtrl | UModifier::kMeta))
        return false;
    const uint8_t type = key.type;
    if (focusView_ && focusView_ == inlineEdit_ &&
        (type == UKeyType::kTab || type == UKeyType::kUp || type == UKeyType::kDown || type == UKeyType::kPageUp ||
         type == UKeyType::kPageDown)) {
        // During an inline edit the surrounding view sees these keys first, for instance to move
        // the edit to another row. Left and right are not passed on here.
        if (UView* parent = inlineEdit_->getParent())
            if (parent->keyDown(key))
                return true;
    }
    switch (type) {
    case UKeyType::kTab:
        // Tab crosses groups and Shift+Tab calls moveFocus(false, false, 0, 0), while the arrow
        // keys below stay within the group.
        return moveFocus((key.modifiers & UModifier::kShift) == 0, false, 0, 0);
    case UKeyType::kLeft:
        return moveFocus(false, true, 0, 0);
    case UKeyType::kRight:
        return moveFocus(true, true, 0, 0);
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse wheel

bool UDesktop::routeWheel(double horizontal, double vertical, const UPoint& point, UView* view)
{
    // A distance that is no finite number (a plug-in's editor may hand one over) is no turn:
    // the controls would take it for a jump to an end of their range.
    if (!std::isfinite(horizontal) || !std::isfinite(vertical))
        return false;
    FMessage h("Wheel");
    h.setFloat("Distance", horizontal);
    h.setInt("Axis", 2);
    FMessage v("Wheel");
    v.setFloat("Distance", vertical);
    v.setInt("Axis", 1);
    // Both messages go to the view; it took the turn when it answered either with 1.
    auto deliver = [&](UView* target) {
        bool taken = false;
        // An axis without movement sends nothing. Both tests run regardless of each other, so a
        // diagonal turn delivers two messages even if the first was taken.
        if (horizontal != 0.0 && target->notify(&h) == 1)
            taken = true;
        if (vertical != 0.0 && target->notify(&v) == 1)
            taken = true;
        return taken;
    };

    if (inlineEdit_ && inlineEdit_ != kInvalidView) {
        // An inline edit gets the turn wherever the mouse is, so the remembered target is dropped
        // and the next turn after the edit searches afresh.
        wheelTarget_ = nullptr;
        UWindow* editWindow = inlineEdit_->getWindow();
        if (editWindow && !editWindow->isEnabled())
            return false;
        return deliver(inlineEdit_);
    }
    if (!view)
        return false;
    UWindow* window = view->getWindow();
    // While one window has captured the mouse, turns over other windows are ignored.
    if (!window || !window->isEnabled() || (captureWindow_ && captureWindow_ != window))
        return false;

    if (InputHookRegistry* hooks = InputHookRegistry::get())
        if (hooks->wheel(window, point.x, point.y, horizontal, vertical))
            return true;

    const uint32_t now = UEventLoop::instance().getTicks();
    // Keeps a turn with its view when scrolling moves other views under the mouse. After a step at
    // tick 5000 this holds up to 6000, and a shift of (3, 4) is a distance of exactly 5 and still
    // counts. Each step taken renews time and point, so a long turn stays put.
    if (wheelTarget_ && now - lastWheelTime_ <= kWheelRepeatTime) {
        const double dx = double(point.x) - lastWheelPoint_.x;
        const double dy = double(point.y) - lastWheelPoint_.y;
        // A target that refuses the step, say at the end of its range, falls through to the new
        // search below.
        if (std::sqrt(dx * dx + dy * dy) <= kWheelRepeatDistance && deliver(wheelTarget_)) {
            lastWheelTime_ = now;
            lastWheelPoint_ = point;
            return true;
        }
    }

    wheelTarget_ = nullptr;
    CmLinkedList under;
    view->collectViewsAt(point, under, true, nullptr);
    // Held while they are asked: a handler may take views out of the tree.
    std::vector<IPtr<UView>> candidates;
    for (int32_t i = 0; i < under.count(); ++i) {
        UView* candidate = static_cast<UView*>(under.at(i));
        // A disabled view ends the collecting: neither it nor the views listed after it are asked,
        // but those before it still are.
        if (!candidate->isEnabled())
            break;
        candidates.emplace_back(candidate);
    }
    // Asked in reverse, the last view collected first, until one takes the turn.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        UView* candidate = it->get();
        if (deliver(candidate)) {
            // A view that only this walk still holds is about to go: it is no target.
            wheelTarget_ = candidate->getRefCount() > 1 ? candidate : nullptr;
            lastWheelTime_ = now;
            lastWheelPoint_ = point;
            return true;
        }
    }
    return false;
}

} // namespace vorn
