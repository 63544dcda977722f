// UPopupWindow: closing on time-out, deactivation, Escape and Return; the popup message, the
// modal run and the close suspender.
#include "gui/controls/upopupwindow.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "gui/app/ukeycode.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/udelegatingscheme.h"

namespace vorn {

namespace {

// Gives transient windows their ways to close and a modal run. The triggers are bits in the
// window's state word, read by the event handlers: a passed time-out cancels at once, while
// deactivation, Escape, Return and a double click post a close. runModal admits one pop-up at a
// time through gRunningPopup and drives it with runPopupLoop. UPopupCloseSuspender switches the
// deactivation trigger off while a nested window runs, and calls the same loop directly for a
// nested pop-up.
FUnknown* createPopupWindow() { return new UPopupWindow(URect(), 0, ConstString("")); }

// Without a controller each reading is 0, so a time-out started that way does not elapse while
// there is none.
uint32_t ticks()
{
    UController* controller = UController::instance();
    return controller ? controller->getTicks() : 0;
}

// The colours of showMessage once setMessageColors was called.
struct MessageColors
{
    bool set = false;
    UColor text;
    UColor background;
};

MessageColors& messageColors()
{
    static MessageColors colors;
    return colors;
}

// Set and cleared by runModal alone. A nested pop-up run through a suspender that remembers a
// pop-up does not show up here.
UPopupWindow* gRunningPopup = nullptr;

// The text of a popup message in one font and colour.
class MessageLabel : public UView
{
public:
    MessageLabel(const char16_t* text, const UFont& font)
        : UView(URect(), ConstString(text ? text : u"")), font_(font)
    {
        URect size;
        // Measured with the font that drawContent later uses, so the frame fits the drawn text.
        measureStringWithFont(font_, name_.text16(), size);
        setFrame(URect(0, 0, size.getWidth(), size.getHeight()), false);
    }

    bool drawContent(const URect&) override
    {
        UDrawPort port(this);
        port.setFont(font_);
        port.drawStringAt(name_.text16(), UPoint(0, 0));
        return true;
    }

private:
    UFont font_;
};

// The loop of a modal popup run: events, posted messages and idle passes until the popup closed.
void runPopupLoop(UPopupWindow* popup)
{
    // Closing gives up the pop-up's own reference, yet it is still compared after the loop; the
    // holder keeps it alive until then.
    IPtr<UPopupWindow> holder(popup);
    popup->setPopupState(UPopupWindow::kCloseOnDeactivate | UPopupWindow::kCloseOnEscape, true);
    if (!popup->isShown())
        popup->show();
    UController* controller = UController::instance();
    // The press flag is cleared for the nested loop and put back afterwards, so an outer press in
    // progress finds its state unchanged.
    const bool wasPressing = controller ? controller->setMousePressInProgress(false) : false;
    UDesktop* desktop = UDesktop::instance();
    // Remembered before the loop because onIdle clears the bit when the time-out passes, and the
    // activation made here must still be undone.
    const bool timed = popup->isTimeoutRunning();
    if (timed)
        desktop->activationChanged(popup, true);
    if (controller)
        controller->runUntilClosed(popup);
    // Undone only if the pop-up is still the active window; another one may have taken over during
    // the loop.
    if (timed && desktop->getActiveWindow() == popup)
        desktop->activationChanged(popup, false);
    if (controller)
        controller->setMousePressInProgress(wasPressing);
}

} // namespace

MetaClass UPopupWindow::metaClass("UPopupWindow", createPopupWindow, nullptr, &UWindow::metaClass);

UPopupWindow::UPopupWindow(const URect& frame, uint32_t style, const ConstString& title) : UWindow(frame, style, title)
{
    if (UScheme* scheme = getScheme())
        setBackgroundBrush(scheme->getBrush(UScheme::kPanelBack));
}

UPopupWindow* UPopupWindow::showMessage(const char16_t* text, int32_t duration)
{
    UDesktop* desktop = UDesktop::instance();
    CmTypeFilter popups("UPopupWindow");
    desktop->cancelWindows(popups);
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    const MessageColors& colors = messageColors();
    UFont font(scheme->getFont(UScheme::kDataXLFont));
    font.setColor(colors.set ? colors.text : scheme->getColor(UScheme::kDataFieldFore));
    auto* label = new MessageLabel(text, font);
    label->setFrame(URect(5, 2, 5 + label->getWidth(), 2 + label->getHeight()), false);
    // Room for the label's offset on both sides: a label of 80 x 14 sits at (5, 2, 85, 16) in a
    // window of 90 x 18.
    const URect frame(0, 0, label->getWidth() + 10, label->getHeight() + 4);
    auto* popup = new UPopupWindow(frame, duration > 0 ? 0x10080 : 0x80, ConstString("PopupMessage"));
    if (colors.set)
        popup->setBackgroundBrush(UBrush(colors.background));
    else
        popup->setBackgroundBrush(scheme->getBrush(UScheme::kDataFieldBack));
    popup->addView(label);
    popup->center();
    // A pop-up that cannot be shown is cancelled to give up its own reference, as the caller gets
    // none.
    if (!popup->show()) {
        popup->cancel();
        return nullptr;
    }
    // Set after show, so a deactivation that arrives during showing does not yet post a close.
    popup->setStateBits(kCloseOnDeactivate, true);
    if (duration > 0)
        popup->setTimeout(uint32_t(duration));
    return popup;
}

void UPopupWindow::setMessageColors(const UColor& text, const UColor& background)
{
    MessageColors& colors = messageColors();
    colors.set = true;
    colors.text = text;
    colors.background = background;
}

UPopupWindow* UPopupWindow::getRunningPopup()
{
    return gRunningPopup;
}

bool UPopupWindow::runModal(UPopupWindow* window)
{
    if (!window)
        return false;
    if (gRunningPopup) {
        // Both pop-ups are held because cancel may drop their last references. gRunningPopup is
        // not cleared here; the outer runModal does that when its loop returns.
        IPtr<UPopupWindow> running(gRunningPopup);
        IPtr<UPopupWindow> holder(window);
        gRunningPopup->cancel();
        window->cancel();
        return false;
    }
    gRunningPopup = window;
    runPopupLoop(window);
    gRunningPopup = nullptr;
    return true;
}

// A zero clears the bit and leaves the listener views, while timeout_ keeps its old value.
// Starting again overwrites both the duration and the start tick.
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
    // The unsigned difference survives a wrap of the tick counter: from 0xFFFFFF00 to 0x00000100
    // it gives 0x200, or 512 ms.
    if (!isTimeoutRunning() || ticks() - timeoutStart_ < timeout_)
        return;
    // The time-out stays running here, so the first idle pass after the window loses activation
    // closes it without a new wait.
    if ((getState() & kKeepWhileLastActivated) != 0 && isActive())
        return;
    // Stopped before cancel, so an idle pass that comes in during closing finds no time-out to act
    // on.
    setTimeout(0);
    cancel();
}

bool UPopupWindow::windowActivated(bool active)
{
    if (!active && closesOnDeactivate()) {
        // Clearing the bit first means a second deactivation does not post another close.
        setStateBits(kCloseOnDeactivate, false);
        UWindow::postClose();
        return true;
    }
    return UWindow::windowActivated(active);
}

bool UPopupWindow::mouseDown(const UPoint& point)
{
    // Handling the press can close the window, and its members are read afterwards.
    IPtr<UPopupWindow> self(this);
    if (isTimeoutRunning() && !hitTest(point))
        return windowActivated(false);
    const bool handled = UWindow::mouseDown(point);
    UController* controller = UController::instance();
    // Checked after the normal handling, so the views inside get the second press before the close
    // is posted.
    if (closesOnDoubleClick() && controller && controller->isDoubleClick()) {
        UWindow::postClose();
        return true;
    }
    return handled;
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
        // An answer of 1 means the controller deals with the key, and the window stays open. Any
        // other answer, or no controller, leads to the posted close; the key counts as handled
        // either way.
        if (controller->notify(&message) == 1)
            return true;
    }
    UWindow::postClose();
    return true;
}

int64_t UPopupWindow::notify(FMessage* message)
{
    if (message && message->isId("closeWindow")) {
        // A repeated message, or one that arrives while the window is closing, does nothing but
        // still answers 1.
        if (isOpen() && !isClosing())
            cancel();
        return 1;
    }
    return UWindow::notify(message);
}

UPopupCloseSuspender::UPopupCloseSuspender(UWindow* window)
{
    if (!window || !window->isTypeOf("UPopupWindow", true))
        return;
    popup_ = static_cast<UPopupWindow*>(window);
    // The former setting is saved so that restore does not turn the trigger on for a pop-up that
    // never had it. No destructor restores it, so the caller must call restore.
    closedOnDeactivate_ = popup_->closesOnDeactivate();
    popup_->setPopupState(UPopupWindow::kCloseOnDeactivate, false);
}

void UPopupCloseSuspender::restore()
{
    if (!popup_)
        return;
    popup_->setPopupState(UPopupWindow::kCloseOnDeactivate, closedOnDeactivate_);
    popup_->activate();
}

int32_t UPopupCloseSuspender::run(UWindow* nested)
{
    if (!nested)
        return 0;
    if (!nested->isTypeOf("UPopupWindow", true))
        return nested->runModal();
    auto* popup = static_cast<UPopupWindow*>(nested);
    // With a remembered pop-up the loop is entered directly: runModal would cancel both if another
    // pop-up were running.
    if (!popup_)
        return UPopupWindow::runModal(popup) ? 1 : 0;
    // The suspended pop-up may be the running one: the nested pop-up runs beside it.
    runPopupLoop(popup);
    return 1;
}

} // namespace vorn
