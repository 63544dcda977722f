// UBaseView: the top view's fields, its window (building, replacing and closing it), its
// messages and its size negotiation; UWindowController and UControllerFilter.
#include "gui/view/ubaseview.h"

#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/upopupwindow.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/iplugview.h"
#include "gui/os/win/uplugview.h"
#include "gui/shell/udocwindow.h"
#include "gui/shell/umodaldialog.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "storage/fdefaultpool.h"

#include <cstdio>
#include <cstring>

namespace vorn {

namespace {

// Keeps the settings of a window's top view, builds or replaces the window around it, and links
// both to a controller. Setters store their field and pass it on while getOwnWindow finds a window
// that holds this view alone; setWindowType hands the stored fields to each window it makes.
// Messages go to the controller first in some cases and to the base view in others, as notify
// decides. A window controller offers the window's state as values and turns their changes into
// window calls, and a filter finds views and windows by their controller.
FUnknown* createBaseView()
{
    return new UBaseView();
}

FUnknown* createWindowController()
{
    return static_cast<CmObject*>(new UWindowController());
}

// Key in the view's defaults section that holds the window type, written by setStoredWindowType
// and read back for kStoredType.
const char* const kStateKey = "State";

// The controller that takes the window's controller focus when the click now passing down the
// view tree ends; the innermost top view that asks for it sets it last. Not retained: it lives
// only for the length of one mouse-down.
FUnknown* pendingFocusController = nullptr;

// One axis of the size limits: a maximum cuts unless the extent is below the minimum, which
// raises it. -1 is no limit.
int32_t clampExtent(int32_t extent, int32_t minimum, int32_t maximum)
{
    // With limits 100 and 400, an extent of 50 becomes 100, 500 becomes 400 and 250 stays.
    if (minimum == -1 || extent >= minimum)
        return (maximum != -1 && extent > maximum) ? maximum : extent;
    return minimum;
}

// Whether any plug-in editor below the view can be resized.
bool holdsResizablePlugView(const UView& view)
{
    CmArray views(0, 10);
    if (view.collectSubViewsOfType("UPlugView", views, true) == 0)
        return false;
    for (int32_t i = 0; i < views.count(); ++i) {
        UPlugView* plugView = static_cast<UPlugView*>(views.at(i));
        // A view without an editor is passed over, and the first editor that agrees to a resize
        // settles the answer.
        IPlugView* editor = plugView ? plugView->getPlugView() : nullptr;
        if (editor && editor->canResize() == kResultOk)
            return true;
    }
    return false;
}

} // namespace

MetaClass UBaseView::metaClass("UBaseView", createBaseView, nullptr, &UView::metaClass);
MetaClass UWindowController::metaClass("UWindowController", createWindowController, nullptr, &FController::metaClass);

// ---- UBaseView

UBaseView::UBaseView() = default;

UBaseView::UBaseView(const URect& frame, uint32_t windowStyle, const ConstString& name)
    : UView(frame, name), windowStyle_(windowStyle)
{
}

// The copy shares the controller with its source. That field is a plain pointer, so the body adds
// the reference which the destructor later releases.
UBaseView::UBaseView(const UBaseView& other)
    : UView(other), windowStyle_(other.windowStyle_), windowType_(other.windowType_), typeFlags_(other.typeFlags_),
      defaultsName_(other.defaultsName_), defaultsIndex_(other.defaultsIndex_), helpId_(other.helpId_),
      controller_(other.controller_), templateName_(other.templateName_), zoomRect_(other.zoomRect_),
      sizeLimits_(other.sizeLimits_), backgroundBrush_(other.backgroundBrush_), viewFlags_(other.viewFlags_),
      scheme_(other.scheme_)
{
    backgroundBrush_.assign(other.backgroundBrush_);
    if (controller_)
        controller_->addRef();
}

UBaseView::~UBaseView()
{
    // The children go while the controller is still held, so code that runs at their removal can
    // still reach it.
    removeAllViews();
    if (controller_)
        controller_->release();
    controller_ = nullptr;
}

UWindow* UBaseView::getOwnWindow() const
{
    UWindow* window = getWindow();
    if (!window || static_cast<const UView*>(window) == this)
        return nullptr;
    // Being both first and last child means being the only one. A base view deeper in the tree, or
    // one with siblings, gets null here, and its setters then leave the window alone.
    return window->getFirstSubView() == this && window->getLastSubView() == this ? window : nullptr;
}

void UBaseView::takeClassNameAsDefaultsName()
{
    // The plain class name says nothing about the kind of window, so only derived classes lend
    // theirs. A plain view can get a name from its controller in setController.
    if (defaultsName_.isEmpty() && std::strcmp(className(), "UBaseView") != 0)
        defaultsName_ = ConstString(className());
}

void UBaseView::setDefaultsName(const ConstString& name, int32_t index)
{
    defaultsName_ = name;
    defaultsIndex_ = index;
}

FDefaults* UBaseView::getDefaultsSection() const
{
    if (defaultsName_.isEmpty())
        return nullptr;
    // The name "Editor" with index 2 gives the section "Editor2"; index 0 keeps the bare name.
    String name(defaultsName_);
    // Several windows of one kind keep their sections apart by the index.
    if (defaultsIndex_ != 0) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", int(defaultsIndex_));
        name.append8(number);
    }
    return FDefaultPool::instance().getSection(name.text8(), 0, true);
}

bool UBaseView::setStoredWindowType(int32_t type, bool overwrite)
{
    takeClassNameAsDefaultsName();
    FDefaults* section = getDefaultsSection();
    if (!section)
        return false;
    // Without overwrite a type stored earlier wins, so a caller can offer a default without losing
    // the user's choice.
    if (!overwrite && section->hasKey(kStateKey))
        return false;
    section->setInt(kStateKey, type);
    return true;
}

void UBaseView::setController(FUnknown* controller)
{
    // Setting the same controller again must stop here, since the release below could drop its
    // last reference.
    if (controller == controller_)
        return;
    if (controller_)
        controller_->release();
    controller_ = nullptr;
    CmObject* object = toCmObject(controller);
    // A view is refused as controller. The former one is already released at this point, so the
    // field stays null after a refusal.
    if (!controller || (object && object->isTypeOf("UView", true)))
        return;
    controller->addRef();
    controller_ = controller;
    if (defaultsName_.isEmpty() && std::strcmp(className(), "UBaseView") == 0 && object)
        defaultsName_ = ConstString(object->className());
}

void UBaseView::setSizeLimits(const URect& limits)
{
    sizeLimits_ = limits;
    if (UWindow* window = getOwnWindow())
        window->setSizeLimits(limits);
}

void UBaseView::setHelpId(const ConstString& helpId)
{
    helpId_ = helpId;
    if (UWindow* window = getOwnWindow())
        window->setHelpId(helpId_);
}

void UBaseView::setZoomRect(const URect& rect)
{
    zoomRect_ = rect;
    if (UWindow* window = getOwnWindow())
        window->setZoomRect(rect);
}

void UBaseView::setSkipStoredState(bool skip)
{
    // No field remembers this setting, so a call made before the window exists has no effect.
    if (UWindow* window = getOwnWindow())
        window->setStoredStateApplied(skip);
}

void UBaseView::giveBackControllerFocus()
{
    UWindow* window = getWindow();
    // Clears the focus only when this view's controller holds it, so that the controller of
    // another view keeps its own.
    if (window && controller_ && window->getFocusController() == controller_)
        window->setFocusController(nullptr);
}

bool UBaseView::takeControllerFocus()
{
    UWindow* window = getWindow();
    if (!window || !controller_ || !(viewFlags_ & kTakesControllerFocus))
        return false;
    window->setFocusController(controller_);
    return true;
}

bool UBaseView::mouseDown(const UPoint& point)
{
    if (controller_ && (viewFlags_ & kTakesControllerFocus))
        pendingFocusController = controller_;
    // The click may take this view out of its window or drop its last reference, yet members are
    // used after the call.
    IPtr<UBaseView> keep(this);
    const bool handled = UView::mouseDown(point);
    if (FUnknown* focus = pendingFocusController) {
        // Cleared as soon as it is read: with nested base views the innermost call returns first
        // and sets the focus, and the outer ones then find null and leave it as it is.
        pendingFocusController = nullptr;
        if (UWindow* window = getWindow())
            window->setFocusController(focus);
    }
    return handled;
}

bool UBaseView::attached(UView* parent)
{
    if (UWindow* window = getWindow(); window && !helpId_.isEmpty())
        window->setHelpId(helpId_);
    return UView::attached(parent);
}

bool UBaseView::removed(UView* parent)
{
    giveBackControllerFocus();
    const bool done = UView::removed(parent);
    // A controller that holds its view would keep both alive after the window is gone.
    if (UWindow* window = getWindow(); window && window->isClosing())
        setController(nullptr);
    return done;
}

void UBaseView::setBackgroundBrush(const UBrush& brush)
{
    backgroundBrush_.assign(brush);
    viewFlags_ |= kHasBackground;
}

void UBaseView::setScheme(UScheme* scheme)
{
    scheme_ = scheme;
}

UScheme* UBaseView::getScheme() const
{
    return scheme_ ? static_cast<UScheme*>(scheme_.get()) : UView::getScheme();
}

const UBrush& UBaseView::getBackgroundBrush() const
{
    // The flag decides and not the brush, so whatever brush was set counts, and without the flag
    // the base class answers.
    return (viewFlags_ & kHasBackground) ? backgroundBrush_ : UView::getBackgroundBrush();
}

void UBaseView::setPosition(const UPoint& position)
{
    // setWindowType reads this flag for a stored type: a view with a position of its own is not
    // centred by default.
    viewFlags_ |= kPositionSet;
    if (UWindow* window = getOwnWindow()) {
        window->setPosition(position);
        return;
    }
    setFrame(URect(position.x, position.y, position.x + frameRect_.getWidth(), position.y + frameRect_.getHeight()),
             false);
}

void UBaseView::getPosition(UPoint& position) const
{
    const UWindow* window = getOwnWindow();
    // Inside its own window the view's frame starts at 0, 0, so the window's frame is the one that
    // tells the place on screen.
    const URect& frame = window ? window->getFrameRect() : frameRect_;
    position.x = frame.left;
    position.y = frame.top;
}

void UBaseView::setSize(const UPoint& size)
{
    if (UWindow* window = getOwnWindow()) {
        window->setSize(size);
        return;
    }
    setFrame(URect(frameRect_.left, frameRect_.top, frameRect_.left + size.x, frameRect_.top + size.y), false);
}

void UBaseView::getSize(UPoint& size) const
{
    const UWindow* window = getOwnWindow();
    const URect& frame = window ? window->getFrameRect() : frameRect_;
    size.x = frame.getWidth();
    size.y = frame.getHeight();
}

UWindow* UBaseView::activateWindow()
{
    UWindow* window = getOwnWindow();
    if (window)
        window->activate();
    return window;
}

void UBaseView::closeWindow()
{
    // Asks getWindow and not getOwnWindow, so a base view nested anywhere in a window can close it
    // too.
    if (UWindow* window = getWindow(); window && static_cast<UView*>(window) != this)
        window->cancel();
}

bool UBaseView::show()
{
    UView::show();
    if (UWindow* window = getOwnWindow())
        window->show();
    return true;
}

bool UBaseView::hide()
{
    if (isVisible())
        giveBackControllerFocus();
    // Looked up before the view is hidden, so the answer does not depend on what the base call
    // changes.
    UWindow* window = getOwnWindow();
    UView::hide();
    if (window)
        window->hide();
    return true;
}

void UBaseView::setName(const ConstString& name)
{
    UView::setName(name);
    if (UWindow* window = getOwnWindow())
        window->setTitle(name_);
}

bool UBaseView::store(FAttributes& attributes) const
{
    UWindow* window = getOwnWindow();
    // A window that has this view as its controller is left out, because storing it could lead
    // back into this method. restore keeps the same rule.
    if (window && !sameObject(window->getController(), const_cast<UBaseView*>(this)))
        window->store(attributes);
    return true;
}

bool UBaseView::restore(const FAttributes& attributes)
{
    UWindow* window = getOwnWindow();
    if (window && !sameObject(window->getController(), this))
        window->restore(attributes);
    return true;
}

bool UBaseView::setChildFrame(UView* child, const URect& frame, bool redraw)
{
    // Only a view with a parent and exactly one child wraps itself around that child; otherwise
    // the base class decides.
    if (!parent_ || countSubViews() != 1)
        return UView::setChildFrame(child, frame, redraw);
    child->setFrame(frame, redraw);
    const URect own(frameRect_);
    sizeToSubViews(0, 0);
    // When fitting to the child left the frame as it was, the parent is still asked with the old
    // frame, so that the request travels on up the tree.
    if (frameRect_.equals(own))
        return parent_->setChildFrame(this, own, redraw);
    return true;
}

bool UBaseView::checkSize(URect& proposed)
{
    // The window received the limits through setSizeLimits, so they are not applied a second time
    // here.
    if (getOwnWindow())
        return UView::checkSize(proposed);
    auto clamp = [this](URect& r) {
        // The limits rectangle holds minimum width and height in left and top, maximum width and
        // height in right and bottom. Limits of (200, 100, 800, 600) turn 1000 by 50 into 800 by
        // 100.
        const int32_t width = clampExtent(r.getWidth(), sizeLimits_.left, sizeLimits_.right);
        const int32_t height = clampExtent(r.getHeight(), sizeLimits_.top, sizeLimits_.bottom);
        const bool same = width == r.getWidth() && height == r.getHeight();
        r.right = r.left + width;
        r.bottom = r.top + height;
        return same;
    };
    // The limits run before the base class, so that it sees a permitted size, and again after it,
    // because it may change the rectangle. The result is false as soon as one step changed or
    // refused the size, and the rectangle then holds the corrected one.
    bool accepted = clamp(proposed);
    if (!UView::checkSize(proposed))
        accepted = false;
    if (!clamp(proposed))
        accepted = false;
    return accepted;
}

UWindow* UBaseView::createWindow(int32_t type, const URect& frame, uint32_t style, const ConstString& title)
{
    switch (type) {
    case kDocumentWindow: return new UDocWindow(frame, style, title);
    case kPanel: return new UPanel(frame, style, title);
    case kPopup: return new UPopupWindow(frame, style, title);
    case kModalDialog: return new UModalDialog(frame, style, title);
    default: return nullptr;
    }
}

UWindow* UBaseView::setWindowType(int32_t type, bool center, bool show, UWindow* parent)
{
    takeClassNameAsDefaultsName();
    if (type == kStoredType) {
        typeFlags_ |= kTypeFromDefaults;
        int32_t stored = 0;
        FDefaults* section = getDefaultsSection();
        // Without a section or a stored entry the view opens as a document window.
        type = (section && section->getIntChecked(kStateKey, stored)) ? stored : kDocumentWindow;
        if (!(viewFlags_ & kPositionSet))
            center = true;
    }

    // Taken from the parent and not from getOwnWindow, so a window in which this view has siblings
    // is found too.
    UWindow* oldWindow = (parent_ && parent_->isTypeOf("UWindow", true)) ? static_cast<UWindow*>(parent_) : nullptr;
    if (type == kNoWindow) {
        if (oldWindow) {
            const URect& windowFrame = oldWindow->getFrameRect();
            // Turns the frame into the window's outer coordinates: a view at (0, 0, 300, 200) in a
            // window at (100, 50) ends at (100, 50, 400, 250).
            const URect frame(frameRect_.left + windowFrame.left, frameRect_.top + windowFrame.top,
                              frameRect_.right + windowFrame.left, frameRect_.bottom + windowFrame.top);
            // The view leaves the window before the window is cancelled, so that closing it does
            // not take the view along.
            oldWindow->removeView(this);
            oldWindow->cancel();
            setFrame(frame, true);
        }
        windowType_ = kNoWindow;
        return nullptr;
    }
    // A type outside the table changes nothing, not even an existing window.
    if (type != kDocumentWindow && type != kPanel && type != kPopup && type != kModalDialog)
        return nullptr;

    // A view that already sits in a window can only change between document window and panel.
    // Other kinds are refused before anything is touched.
    if (oldWindow && type != kDocumentWindow && type != kPanel)
        return nullptr;
    // The bits are added to the view's own style, so windows made for it later keep them as well.
    if (holdsResizablePlugView(*this))
        windowStyle_ |= kSizable | kMaximize;

    // A replaced window's place: the view's own size at the old window's position. The new
    // window is made first, so that a kind without a window leaves the old one alone.
    URect frame(frameRect_);
    // An old window at (100, 50) around a view of 300 by 200 gives (100, 50, 400, 250), wherever
    // the view lay inside it.
    if (oldWindow)
        frame = URect(oldWindow->getFrameRect().left, oldWindow->getFrameRect().top,
                      oldWindow->getFrameRect().left + frameRect_.getWidth(),
                      oldWindow->getFrameRect().top + frameRect_.getHeight());
    // A modal dialog is built without style bits and gets them by the setStyleFlags call below;
    // the other kinds take them at construction.
    UWindow* window = createWindow(type, frame, type == kModalDialog ? 0 : windowStyle_, name_);
    if (!window)
        return nullptr;
    if (type == kModalDialog)
        window->setStyleFlags(windowStyle_);

    if (oldWindow) {
        // The owner of the old window takes precedence over the parent argument, so a replaced
        // window stays with the same owner.
        if (UWindow* owner = oldWindow->getOwner())
            parent = owner;
        if (controller_) {
            // Sent while the old window still holds the view, so the controller can read its
            // state. NewType is 0 for a document window and 1 for a panel, the only kinds that
            // reach this branch.
            FMessage message("MsgWindowTypeChange");
            message.setObject("Window", oldWindow, false);
            message.setInt("NewType", type == kDocumentWindow ? 0 : 1);
            sendToController(&message);
        }
        oldWindow->removeView(this);
        oldWindow->cancel();
        setFrame(frame, true);
    }
    const UPoint formerOrigin(frame.left, frame.top);
    // The old window is gone now; only whether there was one counts from here on.
    const bool replaced = oldWindow != nullptr;
    oldWindow = nullptr;

    // Overwrites the stored type on purpose, so that a later call with kStoredType opens the kind
    // used last.
    setStoredWindowType(type, true);

    // The window gets its settings before the view is added, so that code run by the attach finds
    // them in place.
    if (scheme_)
        window->setScheme(static_cast<UScheme*>(scheme_.get()));
    window->setTitle(name_);
    window->setController(controller_);
    window->setDefaultsName(defaultsName_, defaultsIndex_);
    window->setSizeLimits(sizeLimits_);
    window->setZoomRect(zoomRect_);
    if (viewFlags_ & kHasBackground)
        window->setBackgroundBrush(backgroundBrush_);
    if (!helpId_.isEmpty())
        window->setHelpId(helpId_);

    // From here on the frame is relative to the window, so the view starts at 0, 0 and covers the
    // window's width and height.
    setFrame(URect(0, 0, window->getWidth(), window->getHeight()), false);
    setAttachment(kAttachAll);
    window->addView(this);

    if (center)
        window->center();
    else
        window->setPosition(formerOrigin);
    if (parent)
        parent->addChildWindow(window);
    // The new kind takes over the old window's size and place, not ones remembered earlier.
    if (replaced)
        window->setStoredStateApplied(true);

    // The controller is told when the window is filled and placed but not yet shown by this
    // method, so it can still adjust the window unseen.
    if (controller_) {
        FMessage message("MsgWindowized");
        message.setObject("Window", window, false);
        sendToController(&message);
    }
    if (show)
        window->show();
    // Set last: a controller that handles the messages above still finds the former type in this
    // field.
    windowType_ = type;
    return window;
}

int64_t UBaseView::sendToController(FMessage* message)
{
    // A controller that is a CmObject is called directly, another one through IController. One
    // that is neither, or a null one, gives 0, which callers read as not handled.
    if (CmObject* object = toCmObject(controller_))
        return object->notify(message);
    IPtr<IController> controller = vorn::queryInterface<IController>(controller_);
    return controller ? controller->notify(message) : 0;
}

int64_t UBaseView::forwardToController(FMessage* message)
{
    if (!controller_)
        return 0;
    UWindow* window = getWindow();
    // Leaves out a controller that the window has as well, which could otherwise get the same
    // message twice, and one that is this very view, which would call itself again.
    if ((window && sameObject(window->getController(), controller_)) || sameObject(controller_, this))
        return 0;
    return sendToController(message);
}

void UBaseView::addAlwaysOnTopItem(FMessage* message)
{
    CmObject* menuObject = message->getObject("Menu");
    if (!menuObject || !menuObject->isTypeOf("UMenu", true))
        return;
    UMenu* menu = static_cast<UMenu*>(menuObject);
    UMenuItem* item = menu->appendItem(UTranslator::translateText(u"Always on Top"), kAlwaysOnTopTag, this);
    // The check mark reflects the current kind: a panel is the form that stays on top.
    if (item && windowType_ == kPanel)
        item->setChecked(true);
}

int64_t UBaseView::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("ContextMenu")) {
        int64_t result = 0;
        // The item is offered only once the view was opened with kStoredType, the case in which
        // the user's choice is read back from the defaults.
        if ((typeFlags_ & kTypeFromDefaults) && parent_ && parent_->isTypeOf("UWindow", true)
            && message->getObject("Menu")) {
            addAlwaysOnTopItem(message);
            result = 2;
        }
        CmObject* controller = toCmObject(controller_);
        // A controller of this one type is not asked, so the local result stands. For others a
        // nonzero answer replaces it.
        if (!(controller && controller->isTypeOf("GEditUnitController", true)))
            if (int64_t answer = forwardToController(message))
                return answer;
        return result;
    }
    if (message->isId("MenuSelect")) {
        // The controller sees the choice first, and a nonzero answer ends the handling before the
        // tag is looked at.
        if (int64_t answer = forwardToController(message))
            return answer;
        if (message->getInt("Tag") != kAlwaysOnTopTag)
            return 0;
        // Swaps the two kinds, which builds a new window around this view. No parent is needed, as
        // setWindowType takes over the old window's owner. With another kind nothing changes, but
        // the choice still counts as handled.
        if (windowType_ == kDocumentWindow)
            setWindowType(kPanel, false, true, nullptr);
        else if (windowType_ == kPanel)
            setWindowType(kDocumentWindow, false, true, nullptr);
        return 1;
    }
    if (message->isId("SetActivePane")) {
        // The help of the window follows the pane the user works in.
        if (!helpId_.isEmpty())
            if (UWindow* window = getWindow())
                window->setHelpId(helpId_);
        const int64_t answer = forwardToController(message);
        // An answer of 0 becomes 1, so the message counts as handled even without a controller.
        return answer ? answer : 1;
    }
    // Must stand before the forwarding below, so that a nested view's controller does not receive
    // wheel messages.
    if (message->isId("Wheel"))
        return UView::notify(message);
    UWindow* window = getWindow();
    // A base view nested in someone else's window hands its remaining messages to its own
    // controller. One that is the window's only content falls through to the base class.
    if (!getOwnWindow() && window && static_cast<UView*>(window) != this && controller_ && !sameObject(controller_, this))
        return sendToController(message);
    return UView::notify(message);
}

// ---- UWindowController

UWindowController::UWindowController()
    : minimizeValue_(new UValue), maximizeValue_(new UValue), closeValue_(new UValue),
      titleValue_(new UStringValue), opacityValue_(new UIntValue(0, 100))
{
    // These four values report to this object, so their changes arrive in onChanged. The title
    // value gets no controller here, as it only mirrors the window.
    minimizeValue_->setController(this, 0, false);
    maximizeValue_->setController(this, 1, false);
    closeValue_->setController(this, 2, false);
    opacityValue_->setController(this, 3, false);
}

UWindowController::UWindowController(const UWindowController& other)
    : FController(other), minimizeValue_(other.minimizeValue_), maximizeValue_(other.maximizeValue_),
      closeValue_(other.closeValue_), titleValue_(other.titleValue_), opacityValue_(other.opacityValue_),
      ownerController_(other.ownerController_)
{
    // The copy shares the value objects and takes one reference on each to match the release in
    // the destructor. Their controller is not changed, so they go on reporting to the object they
    // reported to before.
    minimizeValue_->addRef();
    maximizeValue_->addRef();
    closeValue_->addRef();
    titleValue_->addRef();
    opacityValue_->addRef();
}

UWindowController::~UWindowController()
{
    // Copies can share these values, so each instance gives up its own reference but detaches only
    // the values that report to it.
    for (UValue* value : {minimizeValue_, maximizeValue_, closeValue_, static_cast<UValue*>(titleValue_),
                          static_cast<UValue*>(opacityValue_)}) {
        // A value that outlives this controller must not report to it.
        if (value->getControllerObject() == this)
            value->setController(nullptr, value->getTag(), false);
        value->release();
    }
}

UWindow* UWindowController::getWindow() const
{
    if (!ownerController_)
        return nullptr;
    UDesktop* desktop = UDesktop::peek();
    // The window is looked up at each call instead of being kept, so no pointer to a closed window
    // can be left over.
    return desktop ? desktop->findWindowByController(ownerController_) : nullptr;
}

UValue* UWindowController::getValue(const char* name)
{
    // Names must match exactly, including case; null and unknown names give null.
    if (!name)
        return nullptr;
    if (std::strcmp(name, "window.minimize") == 0)
        return minimizeValue_;
    if (std::strcmp(name, "window.maximize") == 0)
        return maximizeValue_;
    if (std::strcmp(name, "window.close") == 0)
        return closeValue_;
    if (std::strcmp(name, "window.title") == 0)
        return titleValue_;
    if (std::strcmp(name, "window.opacity") == 0)
        return opacityValue_;
    return nullptr;
}

void UWindowController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject)
        return;
    UWindow* window = getWindow();
    if (!window)
        return;
    const uint32_t style = window->getStyleFlags();
    if (changedObject == static_cast<CmObject*>(minimizeValue_)) {
        // The style must allow the state. Otherwise the value goes back to 0, so that a control
        // bound to it does not show a state the window never took.
        if (style & UBaseView::kMinimize)
            window->setSizeState(minimizeValue_->getValue() != 0 ? UWindow::kMinimized : UWindow::kRestored);
        else
            minimizeValue_->setValue(0);
    } else if (changedObject == static_cast<CmObject*>(maximizeValue_)) {
        if (style & UBaseView::kMaximize)
            window->setSizeState(maximizeValue_->getValue() != 0 ? UWindow::kMaximized : UWindow::kRestored);
        else
            maximizeValue_->setValue(0);
    } else if (changedObject == static_cast<CmObject*>(closeValue_)) {
        // Only a nonzero value closes the window, so setting the value back to 0 has no effect
        // here.
        if (closeValue_->getValue() != 0)
            window->postClose();
    } else if (changedObject == static_cast<CmObject*>(opacityValue_)) {
        if (style & UBaseView::kTransparent) {
            const int32_t minimum = opacityValue_->getMin();
            const int32_t range = opacityValue_->getMax() - minimum;
            // Maps the value to the range 0 to 1: with limits 0 and 100, a value of 25 gives 0.25.
            // An empty range means fully opaque and avoids a division by zero.
            window->setOpacity(range > 0 ? float(opacityValue_->getValue() - minimum) / float(range) : 1.0f);
        }
    }
}

int64_t UWindowController::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("MsgWindowMaximized") || message->isId("MsgWindowMinimized")) {
        CmObject* object = message->getObject("Window");
        if (object && object->isTypeOf("UWindow", true)) {
            UWindow* window = static_cast<UWindow*>(object);
            // Both values are read from the window for either message, so a window that goes from
            // maximized to minimized leaves no stale value behind.
            minimizeValue_->setValue(window->isMinimized() ? 1 : 0);
            maximizeValue_->setValue(window->isMaximized() ? 1 : 0);
        }
        return 1;
    }
    if (message->isId("MsgWindowTitle")) {
        // The title flows from the window to the value only; onChanged has no branch for it.
        if (UWindow* window = getWindow())
            titleValue_->setString(window->getTitle());
        return 1;
    }
    return FController::notify(message);
}

// ---- UControllerFilter

bool UControllerFilter::test(CmObject* object)
{
    if (!object || !object_)
        return false;
    // Views and windows keep their controller in different places, so each type is asked in its
    // own way. Other objects never match, and neither does anything while the filter has no
    // controller to look for.
    if (object->isTypeOf("UBaseView", true))
        return sameObject(static_cast<UBaseView*>(object)->getController(), object_);
    if (object->isTypeOf("UWindow", true))
        return sameObject(static_cast<UWindow*>(object)->getController(), object_);
    return false;
}

} // namespace vorn
