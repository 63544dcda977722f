// UPlugViewObsolete and UHostPlugViewObsolete: the editor's own native window, idle time, the
// split editor interface and the framework view offered through it.
#include "gui/os/win/uplugviewobsolete.h"

#include "base/classfactory.h"
#include "base/fuid.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/os/osdisplay.h"
#include "gui/os/win/mscontrol.h"
#include "gui/os/win/uchildwindow.h"
#include "gui/os/win/uhostplugview.h"
#include "gui/os/win/uplugview.h"

namespace vorn {

// Bridges the older editor interface in both directions. One class is a framework view that opens
// a native child window, hands its handle to an editor and passes on keys, wheel turns, focus,
// idle time and sizes; the other wraps a framework view so that a host can drive it as such an
// editor. Attaching sets the frame first, then makes the window, then attaches the editor, and
// removal detaches the editor before its window is destroyed. A flag in both tells whether the
// object may close the native window it points to, since copies share it.
MetaClass UPlugViewObsolete::metaClass("UPlugViewObsolete", nullptr, nullptr, &UView::metaClass);
MetaClass UHostPlugViewObsolete::metaClass("UHostPlugViewObsolete", nullptr, nullptr, &CmObject::metaClass);

const FUID& IPlugViewObsolete::iid()
{
    static const FUID id = FUID::fromInts(0xAA3E50FF, 0xB78840EE, 0xADCD48E8, 0x094CEDB7);
    return id;
}

const FUID& IPlugViewObsolete2::iid()
{
    static const FUID id = FUID::fromInts(0x69BB5DEC, 0xACA84AE3, 0xAC557263, 0x9397C636);
    return id;
}

const FUID& IPlugFrameObsolete::iid()
{
    static const FUID id = FUID::fromInts(0x5D47C04F, 0xFEBF47D8, 0xB98DA156, 0x9CA40721);
    return id;
}

UView* UPlugViewObsolete::create(IPlugViewObsolete* editor)
{
    if (!editor)
        return nullptr;
    CmObject* object = toCmObject(editor);
    if (object && object->isTypeOf("UHostPlugViewObsolete", true)) {
        // takeView moves the view's reference out of the wrapper first, so the release that
        // follows can end the wrapper without taking the view with it.
        UView* view = static_cast<UHostPlugViewObsolete*>(object)->takeView();
        editor->release();
        return view;
    }
    ViewRect size;
    if (IPtr<IPlugViewObsolete2> extended = vorn::queryInterface<IPlugViewObsolete2>(editor))
        extended->getSize(&size);
    return new UPlugViewObsolete(URect(0, 0, size.getWidth(), size.getHeight()), ConstString(""), editor);
}

UPlugViewObsolete::UPlugViewObsolete(const URect& frame, const ConstString& name, IPlugViewObsolete* editor)
    : UView(frame, name), plugView_(editor)
{
    setWantsFocus(true);
}

// ownsWindow_ is left out of the list and keeps its initial false, which makes destroyWindow
// merely drop the shared pointer in a copy.
UPlugViewObsolete::UPlugViewObsolete(const UPlugViewObsolete& other)
    : UView(other), IPlugFrameObsolete(), plugView_(other.plugView_), window_(other.window_),
      inFrameResize_(other.inFrameResize_)
{
    if (plugView_)
        plugView_->addRef();
}

UPlugViewObsolete::~UPlugViewObsolete()
{
    // Does nothing when removed has run before, because destroyWindow leaves a null pointer
    // behind.
    destroyWindow();
    if (plugView_)
        plugView_->release();
}

tresult UPlugViewObsolete::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IPlugFrameObsolete>(this, iid, obj))
        return kResultOk;
    return UView::queryInterface(iid, obj);
}

IPtr<IPlugViewObsolete2> UPlugViewObsolete::extension() const
{
    return vorn::queryInterface<IPlugViewObsolete2>(plugView_);
}

URect UPlugViewObsolete::windowRect() const
{
    // The native window's parent is the framework window, not the parent view, so the view's own
    // corner has to be carried into window coordinates.
    UPoint origin(0, 0);
    localToWindow(origin);
    return URect(origin, getWidth(), getHeight());
}

void UPlugViewObsolete::destroyWindow()
{
    if (window_ && ownsWindow_) {
        // User data and listener are cleared before the delete so that events raised while the
        // window closes do not call back into this view.
        window_->setUserData(nullptr);
        window_->setListener(nullptr);
        delete window_;
    }
    window_ = nullptr;
    ownsWindow_ = false;
}

bool UPlugViewObsolete::attached(UView* parent)
{
    // The editor gets its frame before the window handle, so it can already ask for a size through
    // resizeView while it attaches.
    if (IPtr<IPlugViewObsolete2> extended = extension())
        extended->setFrame(this);
    UWindow* window = getWindow();
    if (window && !window->getFocusView())
        window->setFocusView(this);
    // Without a framework window that has a native one, no editor window is made and the editor is
    // not attached, yet the view still becomes an idle client below.
    if (OsWindow* native = window ? window->getNativeWindow() : nullptr) {
        OsWindowParams params;
        params.style = OsWindowStyle::kChild;
        params.className = kWindowClass;
        params.title = "Plugin View";
        params.parent = native;
        params.clientRect = windowRect();
        if (std::unique_ptr<OsWindow> made = OsDisplay::instance().createWindow(params, this)) {
            // Kept as a plain pointer because copies of the view refer to the same window;
            // ownsWindow_ carries the ownership instead.
            window_ = made.release();
            ownsWindow_ = true;
            window_->setUserData(this);
            window_->show(OsShowCommand::showNoActivate);
            if (plugView_)
                plugView_->attached(window_->nativeHandle());
        }
    }
    if (UController* controller = UController::instance())
        controller->addIdleClient(this);
    return UView::attached(parent);
}

bool UPlugViewObsolete::removed(UView* parent)
{
    // Idle time stops first, so no "Idle" reaches an editor that is being taken down.
    if (UController* controller = UController::instance())
        controller->removeIdleClient(this);
    if (plugView_) {
        // The editor leaves while its parent window still exists, then loses its pointer to this
        // view; destroyWindow must come after both.
        plugView_->removed();
        if (IPtr<IPlugViewObsolete2> extended = extension())
            extended->setFrame(nullptr);
    }
    destroyWindow();
    return UView::removed(parent);
}

int64_t UPlugViewObsolete::notify(FMessage* message)
{
    // With no editor the messages go on to UView, and so does a wheel turn whose "Axis" is 2.
    if (message && plugView_ && message->isId("Idle")) {
        plugView_->idle();
        return 1;
    }
    // The editor's wheel is the vertical one: a sideways turn is not handed over as one.
    if (message && plugView_ && message->isId("Wheel") && message->getInt("Axis") != 2)
        return plugView_->onWheel(float(message->getFloat("Distance"))) == kResultOk ? 1 : 0;
    return UView::notify(message);
}

bool UPlugViewObsolete::keyDown(const UKeyCode& key)
{
    // The interface takes an 8-bit character, so the low byte alone is passed: 0x20AC arrives as
    // 0xAC.
    return plugView_ && plugView_->onKeyDown(char(key.character & 0xFF), key.type, key.modifiers) == kResultOk;
}

bool UPlugViewObsolete::keyUp(const UKeyCode& key)
{
    // Key releases and focus changes exist only in the extension; for an editor without it, a
    // release counts as not handled.
    IPtr<IPlugViewObsolete2> extended = extension();
    return extended && extended->onKeyUp(char(key.character & 0xFF), key.type, key.modifiers) == kResultOk;
}

void UPlugViewObsolete::onFocusGained()
{
    if (IPtr<IPlugViewObsolete2> extended = extension())
        extended->onFocus(true);
}

void UPlugViewObsolete::onFocusLost()
{
    if (IPtr<IPlugViewObsolete2> extended = extension())
        extended->onFocus(false);
}

bool UPlugViewObsolete::setFrame(const URect& frame, bool redraw)
{
    // Resizing the window for the editor can lay this view out again; answering true without a
    // change keeps the size the editor asked for.
    if (inFrameResize_)
        return true;
    return UView::setFrame(frame, redraw);
}

bool UPlugViewObsolete::sizeChanged(const URect& previousSize)
{
    UView::sizeChanged(previousSize);
    // The native window takes its new place before the editor hears of the size. A copy leaves the
    // window to its owner but still tells the editor.
    if (window_ && ownsWindow_)
        window_->setClientRect(windowRect());
    if (plugView_) {
        ViewRect size = toViewRect(getSizeRect());
        plugView_->onSize(&size);
    }
    return true;
}

tresult UPlugViewObsolete::resizeView(IPlugViewObsolete* view, ViewRect* newSize)
{
    // While inFrameResize_ is set a further request is refused, so an onFrameChanged that arrives
    // during a resize does not start another one.
    if (view != plugView_ || !newSize || inFrameResize_)
        return kResultFalse;
    return resizeForEditor(*this, inFrameResize_, *newSize);
}

bool UPlugViewObsolete::onKey(OsWindow&, const OsKeyEvent& event)
{
    UController* controller = UController::instance();
    if (!controller)
        return false;
    const UKeyCode key = MsControl::keyCodeFor(event);
    return event.down ? controller->keyDown(key) : controller->keyUp(key);
}

void UPlugViewObsolete::onFrameChanged(OsWindow& window)
{
    // Only the width and height of the client area count; the rectangle starts at 0, 0 because
    // resizeForEditor keeps the view's top-left corner.
    const Rect client = window.clientRect();
    ViewRect size{0, 0, client.getWidth(), client.getHeight()};
    resizeView(plugView_, &size);
}

void UPlugViewObsolete::onMouse(OsWindow&, const OsMouseEvent& event)
{
    if (event.type == OsMouseEventType::down)
        takeFocus();
}

UHostPlugViewObsolete::UHostPlugViewObsolete(UView* view) : view_(view)
{
}

UHostPlugViewObsolete::UHostPlugViewObsolete(const UHostPlugViewObsolete& other)
    : CmObject(other), IPlugViewObsolete2(), childWindow_(other.childWindow_), ownsChildWindow_(false),
      view_(other.view_), frame_(other.frame_)
{
    if (view_)
        view_->addRef();
    if (frame_)
        frame_->addRef();
}

UHostPlugViewObsolete::~UHostPlugViewObsolete()
{
    // The child window closes before the references go, since closing it needs view_. A copy that
    // did not open the window skips this step.
    if (childWindow_ && ownsChildWindow_)
        removed();
    if (view_)
        view_->release();
    if (frame_)
        frame_->release();
}

tresult UHostPlugViewObsolete::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && (answerInterface<IPlugViewObsolete2>(this, iid, obj) || answerInterface<IPlugViewObsolete>(this, iid, obj)))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

UView* UHostPlugViewObsolete::takeView()
{
    UView* view = view_;
    view_ = nullptr;
    return view;
}

tresult UHostPlugViewObsolete::attached(NativeHandle parent)
{
    // One child window at a time, and none once takeView has given the view away.
    if (childWindow_ || !view_)
        return kResultFailed;
    childWindow_ = UHostPlugView::showInChildWindow(view_, parent);
    // A copy starts with this flag false; by opening a window of its own it becomes that window's
    // owner and may close it.
    ownsChildWindow_ = true;
    return childWindow_ ? kResultOk : kResultFailed;
}

tresult UHostPlugViewObsolete::removed()
{
    if (!childWindow_ || !ownsChildWindow_)
        return kResultFailed;
    UChildWindow* window = childWindow_;
    // Cleared before the closing, so a call that comes back meanwhile finds no window to act on.
    childWindow_ = nullptr;
    UHostPlugView::closeChildWindow(window, view_);
    return kResultOk;
}

tresult UHostPlugViewObsolete::key(char character, uint8_t keyCode, uint8_t modifiers, bool down)
{
    if (!childWindow_)
        return kResultFalse;
    // With sign extension 0xE9 becomes 0xFFE9, while 0x41 stays 0x0041.
    UKeyCode record;
    // The 8-bit character is sign-extended, as the older interface always passed it.
    record.character = char16_t(int16_t(static_cast<signed char>(character)));
    record.type = keyCode;
    record.modifiers = modifiers;
    const bool handled = down ? childWindow_->keyDown(record) : childWindow_->keyUp(record);
    return handled ? kResultOk : kResultFalse;
}

tresult UHostPlugViewObsolete::onKeyDown(char character, uint8_t keyCode, uint8_t modifiers)
{
    return key(character, keyCode, modifiers, true);
}

tresult UHostPlugViewObsolete::onKeyUp(char character, uint8_t keyCode, uint8_t modifiers)
{
    return key(character, keyCode, modifiers, false);
}

tresult UHostPlugViewObsolete::onSize(ViewRect* size)
{
    return UHostPlugView::sizeWindow(childWindow_, size);
}

tresult UHostPlugViewObsolete::onFocus(bool state)
{
    if (!childWindow_)
        return kResultFailed;
    if (state)
        childWindow_->onFocusGained();
    else
        childWindow_->onFocusLost();
    return kResultOk;
}

tresult UHostPlugViewObsolete::getSize(ViewRect* size)
{
    return UHostPlugView::sizeOf(childWindow_, view_, size);
}

tresult UHostPlugViewObsolete::setFrame(IPlugFrameObsolete* frame)
{
    // The new frame is referenced before the old one is released; the other order could destroy a
    // frame that is set a second time.
    if (frame)
        frame->addRef();
    if (frame_)
        frame_->release();
    frame_ = frame;
    return kResultOk;
}

} // namespace vorn
