// UHostPlugView: the framework view in a child window, driven through the editor interface.
#include "gui/os/win/uhostplugview.h"

#include "base/classfactory.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/os/win/mswindow.h"
#include "gui/os/win/uchildwindow.h"
#include "gui/view/ubaseview.h"

namespace vorn {

// Adapts a framework view to the editor interface by putting it into a child window on attached
// and taking it out again on removed. Sizing, keys and focus act on that window, so most calls
// fail or report unhandled outside this span, while getSize falls back to the view. In window mode
// 3 keys go to the global controller and focus changes to the desktop instead of straight to the
// window. The wrapper holds its own references to view and frame, separate from the one the window
// gets.
MetaClass UHostPlugView::metaClass("UHostPlugView", nullptr, nullptr, &CmObject::metaClass);

namespace {

// The application's embedded mode, in which hosted keys and focus go through the global dispatch.
bool embedded()
{
    return MsWindow::getWindowMode() == 3;
}

} // namespace

UHostPlugView::UHostPlugView(UView* view) : view_(view)
{
}

UHostPlugView::~UHostPlugView()
{
    // Runs while view_ is still set, because removed needs it to take the view out of the window
    // before the wrapper drops its own reference.
    if (childWindow_)
        removed();
    if (view_)
        view_->release();
    if (frame_)
        frame_->release();
}

CmObject* UHostPlugView::clone() const
{
    // The constructor adopts a reference without adding one, so the copy's reference must be taken
    // first.
    if (view_)
        view_->addRef();
    auto* copy = new UHostPlugView(view_);
    copy->childWindow_ = childWindow_;
    if (childWindow_)
        childWindow_->addRef();
    copy->setFrame(frame_);
    copy->fixedSize_ = fixedSize_;
    return copy;
}

tresult UHostPlugView::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IPlugView>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

tresult UHostPlugView::requestResize(const ViewRect& size)
{
    if (!frame_)
        return kResultFalse;
    // resizeView takes a non-const pointer; the local copy keeps the caller's size untouched.
    ViewRect copy = size;
    return frame_->resizeView(this, &copy);
}

UView* UHostPlugView::takeView()
{
    UView* view = view_;
    view_ = nullptr;
    return view;
}

tresult UHostPlugView::attached(void* parent, const char*)
{
    // A second attached without removed in between fails, as does one after takeView has emptied
    // the wrapper.
    if (childWindow_ || !view_)
        return kResultFailed;
    childWindow_ = showInChildWindow(view_, NativeHandle(reinterpret_cast<uintptr_t>(parent)));
    if (!childWindow_)
        return kResultFailed;
    // The window's messages and commands reach the controller of the panel it shows.
    if (view_->isTypeOf("UBaseView", true))
        if (FUnknown* controller = static_cast<UBaseView*>(view_)->getController())
            childWindow_->setController(controller);
    return kResultOk;
}

UChildWindow* UHostPlugView::showInChildWindow(UView* view, NativeHandle parent)
{
    view->setAttachment(UView::kAttachAll);
    auto* window = new UChildWindow(parent, view->getFrameRect(), 0, ConstString(""));
    // This reference is for the window; the wrapper keeps its own. It is given back at once when
    // addView refuses, otherwise when the view leaves the window.
    view->addRef();
    if (!window->addView(view))
        view->release();
    if (!window->show()) {
        window->removeView(view);
        view->release();
        window->release();
        return nullptr;
    }
    return window;
}

void UHostPlugView::closeChildWindow(UChildWindow* window, UView* view)
{
    // Only a view the window really let go has its reference released. With a null view, as after
    // takeView, the window is still cancelled.
    if (view && window->removeView(view))
        view->release();
    window->cancel();
}

tresult UHostPlugView::sizeOf(UChildWindow* window, UView* view, ViewRect* size)
{
    if ((!window && !view) || !size)
        return kResultFailed;
    // Only the extent is reported, not the position: a frame from (10, 20) to (310, 220) gives 0,
    // 0, 300, 200.
    const URect& frame = window ? window->getFrameRect() : view->getFrameRect();
    *size = ViewRect{0, 0, frame.getWidth(), frame.getHeight()};
    return kResultOk;
}

tresult UHostPlugView::sizeWindow(UChildWindow* window, const ViewRect* size)
{
    if (!window)
        return kResultFailed;
    if (!size)
        return kInvalidArgument;
    window->setFrame(toURect(*size), true);
    return kResultOk;
}

tresult UHostPlugView::removed()
{
    if (!childWindow_)
        return kResultFailed;
    UChildWindow* window = childWindow_;
    // Cleared before closing, so a call arriving meanwhile finds no window and a repeated removed
    // answers kResultFailed.
    childWindow_ = nullptr;
    closeChildWindow(window, view_);
    return kResultOk;
}

tresult UHostPlugView::onWheel(float distance)
{
    if (!view_)
        return kResultFalse;
    UPoint where;
    // The call brings no position, so the wheel is routed at the view's current mouse position,
    // and is unhandled when there is none.
    if (!view_->getMousePosition(where))
        return kResultFalse;
    return UDesktop::instance()->routeWheel(0, distance, where, view_) ? kResultOk : kResultFalse;
}

tresult UHostPlugView::key(char16_t character, int16_t keyCode, int16_t modifiers, bool down)
{
    UKeyCode record;
    record.character = character;
    record.type = uint8_t(keyCode);
    record.modifiers = uint8_t(modifiers);
    bool handled = false;
    if (embedded()) {
        // Without a controller (a host that made none yet) nobody can take the key.
        if (UController* controller = UController::instance()) {
            // Modifiers are updated before the dispatch, so the handlers of this key already see
            // the new state.
            controller->setModifierBits(record.modifiers, down);
            handled = down ? controller->keyDown(record) : controller->keyUp(record);
        }
    } else if (childWindow_) {
        handled = down ? childWindow_->keyDown(record) : childWindow_->keyUp(record);
    }
    return handled ? kResultOk : kResultFalse;
}

tresult UHostPlugView::onKeyDown(char16_t character, int16_t keyCode, int16_t modifiers)
{
    return key(character, keyCode, modifiers, true);
}

tresult UHostPlugView::onKeyUp(char16_t character, int16_t keyCode, int16_t modifiers)
{
    return key(character, keyCode, modifiers, false);
}

tresult UHostPlugView::getSize(ViewRect* size)
{
    return sizeOf(childWindow_, view_, size);
}

tresult UHostPlugView::onSize(ViewRect* newSize)
{
    return sizeWindow(childWindow_, newSize);
}

tresult UHostPlugView::onFocus(bool state)
{
    if (!childWindow_)
        return kResultFailed;
    if (embedded())
        UDesktop::instance()->activationChanged(childWindow_, state);
    else if (state)
        childWindow_->onFocusGained();
    else
        childWindow_->onFocusLost();
    return kResultOk;
}

tresult UHostPlugView::setFrame(IPlugFrame* frame)
{
    // Adding before releasing keeps the frame alive when the same one is set again; null just
    // drops the old one.
    if (frame)
        frame->addRef();
    if (frame_)
        frame_->release();
    frame_ = frame;
    return kResultOk;
}

} // namespace vorn
