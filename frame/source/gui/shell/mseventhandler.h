// MsEventHandler, the platform event handler of the application shell as far as the framework
// needs it here: native key messages into the key dispatch, wheel turns into the desktop's
// wheel routing, the application's activation and the input state.
#pragma once

#include "base/fobject.h"
#include "gui/graphics/urect.h"
#include "gui/os/win/iplatformwindow.h"

#include <cstdint>

namespace vorn {

// A native message record as the platform delivers it.
struct MsMessage
{
    NativeHandle window = 0;
    uint32_t message = 0;
    uintptr_t wParam = 0; // the virtual key of a key message
    intptr_t lParam = 0;  // bit 30 of a key message: the key was down before (a repeat)
};

// One process-wide instance, never freed (counting does nothing). GUI thread only.
class MsEventHandler : public CmObject
{
public:
    VORN_DECLARE_TYPE(MsEventHandler, CmObject)

    // Native key message numbers.
    static constexpr uint32_t kKeyDown = 0x100;
    static constexpr uint32_t kKeyUp = 0x101;
    static constexpr uint32_t kSysKeyDown = 0x104;
    static constexpr uint32_t kSysKeyUp = 0x105;
    // The wheel delta of one notch.
    static constexpr int32_t kWheelNotch = 120;

    // {33E81A69-057F-4EB7-942E-8A6FB35751DB}, the platform interface it answers.
    static const FUID& iid();
    static MsEventHandler& instance();

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    // Key-down, key-up and their system forms become a key record (as the native windows make
    // them, with the modifiers held now) offered to the GUI controller's key dispatch: true when
    // a taker consumed it (the window procedure then answers 0). False for other messages and
    // without controller.
    bool filterKeyMessage(const MsMessage& message);
    // The wheel delta (120 a notch, truncated towards zero) at the screen point goes to the
    // desktop's wheel routing in the hover window; true when a view took it. False for less
    // than a notch or without hover window.
    bool handleMouseWheel(int32_t delta, const UPoint& screen);
    // The application became active or inactive: the GUI controller is told.
    void applicationActivated(bool active);
    // The modifier keys held now: bit 0 Shift, bit 1 Alt, bit 2 Ctrl.
    uint32_t getModifiers() const;
    // The buttons held now: 1 primary, 2 middle, 4 secondary.
    uint32_t getMouseButtons() const;
    bool isEscapePressed() const;

private:
    MsEventHandler() = default;
};

} // namespace vorn
