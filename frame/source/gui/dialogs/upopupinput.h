// UPopupInput, the small pop-up that asks for a number typed anywhere and ends by itself when
// the typing stops; UPopupInput::NumberInput, the keyboard hook and controller behind it.
#pragma once

#include "base/fobject.h"
#include "gui/app/ukeycode.h"

#include <cstdint>

namespace vorn {

class ConstString;
class UPopupWindow;
class UTimer;
class UValue;

class UPopupInput
{
public:
    UPopupInput() = delete;

    // Bit 0 of the flags: a value of 0 counts as no input yet, so that accepting it, or the first
    // time-out without a digit, answers nothing.
    static constexpr int32_t kEmptyStart = 0x1;

    // Asks for a number from 0 to 2147483647 under the prompt (may be null). The pop-up ends by
    // Return or Enter (accepted), Escape (not), or when no key came within the first time-out
    // (before the first digit and after an erase) or the next time-out (after a digit); a
    // time-out of 0 or less never ends it. True, with the number in out, when it was accepted.
    // GUI thread only.
    static bool inputNumber(int32_t& out, const char16_t* prompt, int32_t flags, int32_t firstTimeout,
                            int32_t nextTimeout);
    // As inputNumber over a given integer value, shown valueWidth pixels wide. False also when
    // another pop-up runs already (both are closed).
    static bool runNumberInput(UValue* value, const char16_t* prompt, int32_t valueWidth, int32_t flags,
                               int32_t firstTimeout, int32_t nextTimeout);
    // The pop-up that shows the prompt and the value; the caller owns the window's reference.
    static UPopupWindow* makeNumberPopup(UValue* value, const char16_t* prompt, int32_t valueWidth);

    // Sees the keys before the focused view while it lives, and ends the pop-up. GUI thread only.
    class NumberInput : public CmObject, public IKeyboardHook
    {
    public:
        const char* className() const override { return "UPopupInput::NumberInput"; }
        bool isTypeOf(const char* name, bool askBase = true) const override
        {
            return classNameIs(name, "UPopupInput::NumberInput") || (askBase && CmObject::isTypeOf(name, true));
        }

        // References value and popup, starts the timer with the first time-out when it is above
        // 0 and hooks into the controller's keys.
        NumberInput(UValue* value, UPopupWindow* popup, int32_t flags, int32_t firstTimeout, int32_t nextTimeout);
        NumberInput(const NumberInput&) = delete;
        NumberInput& operator=(const NumberInput&) = delete;

        tresult queryInterface(const uint8_t* iid, void** obj) override;
        uint32_t addRef() override { return CmObject::addRef(); }
        uint32_t release() override { return CmObject::release(); }

        // Digits (main keyboard or keypad) append, Back and Delete erase, Return and Enter accept,
        // Escape cancels; other keys are not handled.
        bool onKeyDown(const UKeyCode& key) override;
        bool onKeyUp(const UKeyCode& key) override { return false; }
        // "Timer" ends the input as Return would: 1. Others answer 0.
        int64_t notify(FMessage* message) override;

        void appendDigit(int32_t digit);
        void eraseDigit();
        bool isAccepted() const { return accepted_; }

    protected:
        // Unhooks and lets value, popup and timer go.
        ~NumberInput() override;

    private:
        void restartTimer(int32_t interval);
        void finish(bool accepted);

        UValue* value_;
        UPopupWindow* popup_;
        UTimer* timer_ = nullptr;
        int32_t firstTimeout_;
        int32_t nextTimeout_;
        int32_t flags_;
        bool accepted_ = false;
    };
};

} // namespace vorn
