// UPopupWindow: the base of transient pop-up windows that close themselves after a time-out,
// on deactivation, on Escape or Return, or on a double click; its short text message, its modal
// run, and UPopupCloseSuspender, which keeps a pop-up open while a nested window runs.
#pragma once

#include "gui/app/uwindow.h"
#include "gui/graphics/ucolor.h"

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

    // The background becomes the scheme's brush 19 ("panelback").
    UPopupWindow(const URect& frame, uint32_t style, const ConstString& title);

    // Closes every open pop-up window, then shows the text (the scheme's font 8 in the message
    // text colour on the message background, 5 pixels left and right and 2 above and below)
    // centred on the screen in a pop-up that closes when deactivated and, with a duration above
    // 0, after that many milliseconds. Answers the window, which lives until it closes (no
    // reference for the caller); null when it cannot be shown.
    static UPopupWindow* showMessage(const char16_t* text, int32_t duration);
    // The colours of showMessage from now on (until then the scheme's colour 13 on its brush 12).
    static void setMessageColors(const UColor& text, const UColor& background);
    // Runs the pop-up until it closes: it closes on deactivation and on Escape, and with a
    // running time-out it is the desktop's active window meanwhile. When another pop-up runs
    // already, both are cancelled and the answer is false; else true once it closed. The run
    // holds a reference; the pop-up's own reference goes when it closes. GUI thread only.
    static bool runModal(UPopupWindow* window);
    using UWindow::runModal;
    // The pop-up that runModal runs now, or null.
    static UPopupWindow* getRunningPopup();

    int32_t getWindowKind() const override { return 3; }
    // A deactivation of a close-on-deactivate pop-up closes it (posted); true.
    bool windowActivated(bool active) override;
    // Escape (close-on-Escape) and Return or Enter (close-on-Return): the controller is asked
    // with "MsgCloseEscape" or "MsgCloseEnter" ("Window"); unless it answers 1 a close is
    // posted; true. Other keys go to the window.
    bool keyDown(const UKeyCode& key) override;
    // A running time-out that has passed cancels the window.
    void onIdle() override;
    // With a running time-out, a click outside the window deactivates it (a close-on-deactivate
    // pop-up closes). Otherwise the window's handling; then, with close-on-double-click, the
    // second press of a double click posts a close (true).
    bool mouseDown(const UPoint& point) override;
    // Handles the posted "closeWindow" by cancelling (1); the rest go to the window.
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
    uint32_t timeout_ = 0;
    uint32_t timeoutStart_ = 0;
};

// Keeps a pop-up open while a nested window runs: a pop-up given to the constructor loses its
// close-on-deactivation bit until restore, which puts the bit back as it was and activates the
// pop-up. Not retained: the pop-up outlives the suspender. GUI thread only.
class UPopupCloseSuspender
{
public:
    // Anything but a UPopupWindow (null included) is not remembered.
    explicit UPopupCloseSuspender(UWindow* window);
    UPopupCloseSuspender(const UPopupCloseSuspender&) = delete;
    UPopupCloseSuspender& operator=(const UPopupCloseSuspender&) = delete;

    void restore();
    // Runs the nested window modally (UWindow::runModal, or as UPopupWindow::runModal for a
    // pop-up when no pop-up was remembered) and answers its result: the modal result, or 1 for
    // a pop-up run that took place (0 when refused).
    int32_t run(UWindow* nested);

private:
    UPopupWindow* popup_ = nullptr;
    bool closedOnDeactivate_ = false;
};

} // namespace vorn
