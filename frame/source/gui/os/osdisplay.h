// OsDisplay: the connection to the windowing system (X11, or headless when there is no display):
// window creation, monitors, pointer and keyboard state and the event pump.
#pragma once

#include "gui/os/osdragdrop.h"
#include "gui/os/oswindow.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn {

struct OsMonitor
{
    Rect rect;     // the whole monitor, in screen coordinates
    Rect workArea; // the part not covered by panels and task bars
    bool primary = false;
    std::string name;
};

// Sizes of window parts, in pixels, in the manner of the Windows system metrics.
namespace OsMetric {
constexpr int32_t kBorder = 1;       // thin border, each axis
constexpr int32_t kEdge = 2;         // three-dimensional edge, each axis
constexpr int32_t kFrame = 4;        // sizing border, each axis
constexpr int32_t kDialogFrame = 3;  // dialog border, each axis
constexpr int32_t kCaption = 23;     // caption height
constexpr int32_t kSmallCaption = 17; // tool-window caption height
constexpr int32_t kScrollBar = 17;   // scroll-bar thickness and size-grip side
} // namespace OsMetric

// The frame that a window of the given style bits has around its client area, as insets.
Rect osFrameInsets(uint32_t style);

class OsDisplay
{
public:
    // The process-wide display: X11 when $DISPLAY opens, else headless. GUI thread only.
    static OsDisplay& instance();
    // Replaces the process-wide display (tests put in a headless one) and answers the previous
    // one, which the caller may destroy once its windows are gone.
    static std::unique_ptr<OsDisplay> install(std::unique_ptr<OsDisplay> display);

    virtual ~OsDisplay() = default;

    // The display's own number, given to no other display of the process: what was made on a
    // display that has gone (a connection closed) is told apart from what this one made.
    uint64_t getSerial() const { return serial_; }

    virtual bool isHeadless() const = 0;
    // True once the connection to the windowing system broke (the server ended, or killed this
    // program's connection): nothing is dispatched any more, and the event loops end. Windows
    // may still be destroyed.
    virtual bool isConnectionLost() const { return false; }

    // A new, hidden window; null when the windowing system refuses it. The caller owns it and
    // destroys it before the display.
    virtual std::unique_ptr<OsWindow> createWindow(const OsWindowParams& params, OsWindowListener* listener) = 0;
    // The window with that native handle, or null.
    virtual OsWindow* findWindow(uintptr_t handle) const = 0;
    virtual OsWindow* activeWindow() const = 0;
    virtual OsWindow* focusWindow() const = 0;
    // The windows without parent, front first where the windowing system tells the order.
    virtual std::vector<OsWindow*> topLevelWindows() const = 0;
    // The topmost shown window of this program whose client area holds the screen point,
    // descending into child windows; windows that let the pointer through are passed over. Null
    // when the point is over none (or over another program's window).
    virtual OsWindow* windowAt(Point screen) const = 0;

    // In the order the windowing system reports them; never empty.
    virtual std::vector<OsMonitor> monitors() = 0;

    // A cursor of the shape; null when the shape is not valid or the windowing system refuses
    // it. The display may share the cursors of standard shapes.
    virtual std::shared_ptr<OsCursor> createCursor(const OsCursorShape& shape) = 0;
    // The cursor of the process, shown by every window of the display (null: the arrow); the
    // display keeps it while it is current.
    void setProcessCursor(std::shared_ptr<const OsCursor> cursor);
    const std::shared_ptr<const OsCursor>& processCursor() const { return processCursor_; }
    // The bounding box of all monitors.
    Rect virtualScreen();
    // Bits per pixel of the screen.
    virtual int32_t colorDepth() const = 0;

    virtual Point mousePosition() const = 0;
    // Moves the pointer to the screen point, as the user would: the window under it gets the move.
    virtual void warpPointer(Point screen) = 0;
    virtual uint32_t mouseButtons() const = 0;
    virtual uint32_t modifiers() const = 0;

    // Whether the key (a Windows virtual-key code) is held down now.
    virtual bool isKeyHeld(uint8_t virtualKey) const = 0;
    // The longest time between the two presses of a double click, in milliseconds.
    virtual uint32_t doubleClickTime() const { return 500; }
    // The printable character that the key of the PC keyboard scan code (set 1) types unshifted
    // in the current keyboard layout; 0 when it types none (or only a control character).
    virtual char32_t characterOfScanCode(uint8_t scanCode) const = 0;
    // The idle time after which the screen saver starts, in seconds: 0 while it is off, -1 when
    // the windowing system does not tell (a lost connection).
    virtual int32_t screenSaverTimeout() const = 0;
    // Sets that idle time for the whole display (0 switches the screen saver off, -1 gives back
    // the windowing system's default); false for other negative values and on a lost connection.
    virtual bool setScreenSaverTimeout(int32_t seconds) = 0;
    // The virtual key of the first key press waiting to be dispatched, 0 when none waits; with
    // take, that press is taken out of the queue, the other events staying in order.
    virtual uint8_t queuedKeyPress(bool take) = 0;
    // The window that holds the mouse capture (OsWindow::setMouseCapture), or null. A popup
    // menu that captures the mouse asks first and gives the capture back when it closes.
    virtual OsWindow* captureWindow() const = 0;

    // Waits up to timeoutMs (0 polls, -1 without limit) for events, dispatches all that are
    // pending and repaints invalidated windows. True when something was dispatched or painted.
    virtual bool processEvents(int32_t timeoutMs) = 0;
    // True when input events wait to be dispatched; never waits.
    virtual bool hasPendingEvents() = 0;
    // The light pump of drag loops and long operations: dispatches the pending pointer moves,
    // button presses and paints without waiting, and leaves key events and button releases
    // queued (in order) for the next processEvents, so that a handler that yields while it
    // runs never sees the release of its own press. True when something was dispatched.
    virtual bool yieldEvents() = 0;

    // The receiver of other programs' drags over this program's windows (not owned; null: drags
    // of other programs are refused).
    void setDropReceiver(OsDropReceiver* receiver) { dropReceiver_ = receiver; }
    OsDropReceiver* dropReceiver() const { return dropReceiver_; }
    // A drag of the content (its formats as selection targets) over other programs' windows,
    // offering the effects; null where the display has no other programs (headless).
    virtual std::unique_ptr<OsForeignDrag> beginForeignDrag(std::shared_ptr<const OsClipboardContent> content,
                                                            uint32_t allowedEffects)
    {
        return nullptr;
    }

protected:
    // Every window the display has, child windows included.
    virtual std::vector<OsWindow*> allWindows() const = 0;

private:
    static uint64_t nextSerial();

    const uint64_t serial_ = nextSerial();
    std::shared_ptr<const OsCursor> processCursor_;
    OsDropReceiver* dropReceiver_ = nullptr;
};

} // namespace vorn
