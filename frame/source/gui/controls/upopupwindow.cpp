// UPopupWindow: closing on time-out, deactivation, Escape and Return.
#include "gui/controls/upopupwindow.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"

namespace vorn {

namespace {

FUnknown* createPopupWindow() { return new UPopupWindow(URect(), 0, ConstString("")); }

uint32_t ticks()
{
    UController* controller = UController::instance();
    return controller ? controller->getTicks() : 0;
}

} // namespace

MetaClass UPopupWindow::metaClass("UPopupWindow", createPopupWindow, nullptr, &UWindow::metaClass);

UPopupWindow::UPopupWindow(const URect& frame, uint32_t style, const ConstString& title) : UWindow(frame, style, title)
{
}

void UPopupWindow::setTimeout(uint32_t milliseconds)
{
    if (milliseconds > 0) {
        setRegistryListener(true);
        setStateBits(kTimeoutRunning, true);
        timeout_ = milliseconds;
        timeoutStart_ = ticks();
    } else {
        setStateBits(kTimeoutRunning, false);
        setRegistryListener(false);
    }
}

void UPopupWindow::restartTimeout()
{
    if (isTimeoutRunning())
        timeoutStart_ = ticks();
}

void UPopupWindow::onIdle()
{
    if (!isTimeoutRunning() || ticks() - timeoutStart_ < timeout_)
        return;
    if ((getState() & kKeepWhileLastActivated) != 0 && isActive())
        return;
    setTimeout(0);
    cancel();
}

bool UPopupWindow::windowActivated(bool active)
{
    if (!active && closesOnDeactivate()) {
        setStateBits(kCloseOnDeactivate, false);
        postClose();
        return true;
    }
    return UWindow::windowActivated(active);
}

bool UPopupWindow::keyDown(const UKeyCode& key)
{
    const char* ask = nullptr;
    if (closesOnEscape() && key.type == UKeyType::kEscape)
        ask = "MsgCloseEscape";
    else if (closesOnReturn() && (key.type == UKeyType::kReturn || key.type == UKeyType::kEnter))
        ask = "MsgCloseEnter";
    if (!ask)
        return UWindow::keyDown(key);
    CmObject* controller = toCmObject(getController());
    if (controller) {
        FMessage message(ask);
        message.setObject("Window", this, false);
        if (controller->notify(&message) == 1)
            return true;
    }
    postClose();
    return true;
}

void UPopupWindow::postClose()
{
    FMessage* message = new FMessage("closeWindow");
    addRef();
    message->setObject("Window", this, true);
    FMessenger::instance()->postMessage(this, message, false, 0);
}

int64_t UPopupWindow::notify(FMessage* message)
{
    if (message && message->isId("closeWindow")) {
        if (isOpen() && !isClosing())
            cancel();
        return 1;
    }
    return UWindow::notify(message);
}

} // namespace vorn
