// UPopupWindow: the base of transient pop-up windows that close themselves after a time-out,
// on deactivation, on Escape or Return, or on a double click.
#pragma once

#include "gui/app/uwindow.h"

#include <cstdint>

namespace vorn {

// GUI thread only. Cancelling or closing the window releases the window's own reference.
class UPopupWindow : public UWindow
{
public:
    VORN_DECLARE_CMCLASS(UPopupWindow, UWindow)

    // Bits of the window's state word that the pop-up uses.
    enum PopupState : uint32_t
    {
        kCloseOnDeactivate = 0x1000,
        kTimeoutRunning = 0x2000,
        kCloseOnEscape = 0x4000,
        kCloseOnReturn = 0x8000,
        kCloseOnDoubleClick = 0x10000,
        kKeepWhileLastActivated = 0x20000,
    };

    UPopupWindow(const URect& frame, uint32_t style, const ConstString& title);

    int32_t getWindowKind() const override { return 3; }
    // A deactivation of a close-on-deactivate pop-up closes it (posted); true.
    bool windowActivated(bool active) override;
    // Escape (close-on-Escape) and Return or Enter (close-on-Return): the controller is asked
    // with "MsgCloseEscape" or "MsgCloseEnter" ("Window"); unless it answers 1 a close is
    // posted; true. Other keys go to the window.
    bool keyDown(const UKeyCode& key) override;
    // A running time-out that has passed cancels the window.
    void onIdle() override;
    // Handles the posted "closeWindow" (1); the rest go to the window.
    int64_t notify(FMessage* message) override;

    // Above 0 starts the time-out (the window joins the desktop's listener views); 0 or less
    // stops it.
    void setTimeout(uint32_t milliseconds);
    void restartTimeout();

    bool closesOnDeactivate() const { return (getState() & kCloseOnDeactivate) != 0; }
    bool isTimeoutRunning() const { return (getState() & kTimeoutRunning) != 0; }
    bool closesOnEscape() const { return (getState() & kCloseOnEscape) != 0; }
    bool closesOnReturn() const { return (getState() & kCloseOnReturn) != 0; }
    bool closesOnDoubleClick() const { return (getState() & kCloseOnDoubleClick) != 0; }
    void setCloseOnEscape(bool on) { setStateBits(kCloseOnEscape, on); }
    void setTimeoutRunning(bool on) { setStateBits(kTimeoutRunning, on); }
    void setPopupState(uint32_t bits, bool on) { setStateBits(bits, on); }

protected:
    ~UPopupWindow() override = default;

private:
    // The close of a pop-up after the event that asks for it has been handled; the message
    // keeps the window alive until it is delivered.
    void postClose();

    uint32_t timeout_ = 0;
    uint32_t timeoutStart_ = 0;
};

} // namespace vorn
