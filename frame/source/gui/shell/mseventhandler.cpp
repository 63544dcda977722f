// MsEventHandler: key messages, wheel turns, activation and the input state.
#include "gui/shell/mseventhandler.h"

#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "gui/app/ukeycode.h"
#include "gui/os/osdisplay.h"
#include "gui/os/win/mswindow.h"

namespace vorn {

namespace {

constexpr uint8_t kEscapeKey = 0x1B;

} // namespace

const FUID& MsEventHandler::iid()
{
    static const FUID id = FUID::fromInts(0x33E81A69, 0x057F4EB7, 0x942E8A6F, 0xB35751DB);
    return id;
}

MsEventHandler& MsEventHandler::instance()
{
    static MsEventHandler* handler = new MsEventHandler();
    return *handler;
}

tresult MsEventHandler::queryInterface(const uint8_t* iid, void** obj)
{
    if (MsEventHandler::iid().equals(iid)) {
        *obj = static_cast<FUnknown*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

bool MsEventHandler::filterKeyMessage(const MsMessage& message)
{
    const bool down = message.message == kKeyDown || message.message == kSysKeyDown;
    if (!down && message.message != kKeyUp && message.message != kSysKeyUp)
        return false;
    UController* controller = UController::instance();
    if (!controller)
        return false;
    OsKeyEvent event;
    event.down = down;
    event.repeat = down && (message.lParam & (intptr_t(1) << 30)) != 0;
    event.virtualKey = uint8_t(message.wParam & 0xFF);
    event.modifiers = OsDisplay::instance().modifiers();
    UKeyCode key = MsWindow::keyCodeOf(event);
    // The modifier state follows the key's own change, as the native windows' keys do.
    const uint32_t own = key.type == UKeyType::kShiftKey     ? UModifier::kShift
                         : key.type == UKeyType::kControlKey ? UModifier::kCtrl
                         : key.type == UKeyType::kAltKey     ? UModifier::kAlt
                                                             : 0;
    controller->setModifiers(down ? (key.modifiers | own) : (key.modifiers & ~own));
    return down ? controller->keyDown(key) : controller->keyUp(key);
}

bool MsEventHandler::handleMouseWheel(int32_t delta, const UPoint& screen)
{
    const int32_t notches = delta / kWheelNotch;
    UDesktop* desktop = UDesktop::peek();
    UWindow* window = desktop ? desktop->getHoverWindow() : nullptr;
    if (notches == 0 || !window)
        return false;
    IPtr<UWindow> holder(window);
    const UPoint client(window->screenToClient(screen));
    return desktop->routeWheel(0, double(notches), client, window);
}

void MsEventHandler::applicationActivated(bool active)
{
    if (UController* controller = UController::instance())
        controller->setApplicationActive(active);
}

uint32_t MsEventHandler::getModifiers() const
{
    return UEventLoop::instance().getModifierKeys() & (OsModifier::kShift | OsModifier::kAlt | OsModifier::kControl);
}

uint32_t MsEventHandler::getMouseButtons() const
{
    return UEventLoop::instance().getMouseButtons();
}

bool MsEventHandler::isEscapePressed() const
{
    return OsDisplay::instance().isKeyHeld(kEscapeKey);
}

} // namespace vorn
