// HeadlessDisplay: windows as offscreen surfaces with injected input, for tests and machines
// without a display.
#pragma once

#include "gui/os/osdisplay.h"

#include <bitset>
#include <deque>
#include <map>
#include <vector>

namespace vorn {

class HeadlessDisplay;

// A window of the headless display: a client surface and the state a window manager would keep.
class HeadlessWindow final : public OsWindow
{
public:
    HeadlessWindow(HeadlessDisplay& display, uintptr_t handle, const OsWindowParams& params,
                   std::unique_ptr<OsSurface> surface);
    // A destroyed parent leaves its child windows hidden and without parent.
    ~HeadlessWindow() override;

    uintptr_t nativeHandle() const override { return handle_; }
    void show(OsShowCommand command) override;
    bool isVisible() const override { return visible_; }
    void setTitle(std::string_view utf8) override { title_ = std::string(utf8); }
    std::string title() const override { return title_; }
    Rect clientRect() const override { return client_; }
    void setClientRect(const Rect& rect) override;
    Rect outerRect() const override;
    Rect restoredRect() const override { return sizeState_ == OsSizeState::restored ? client_ : restored_; }
    Point clientToScreen(Point p) const override;
    Point screenToClient(Point p) const override;
    OsWindow* parent() const override { return parent_; }
    void setParent(OsWindow* parent) override;
    void invalidate(const Rect& rect) override;
    void update() override;
    void scroll(const Rect& rect, Point delta) override;
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    bool isEnabled() const override { return enabled_; }
    void toFront() override;
    void setFocus() override;
    void setSizeState(OsSizeState state) override;
    OsSizeState sizeState() const override { return sizeState_; }
    void setStyleBits(uint32_t bits, bool on) override { style_ = on ? (style_ | bits) : (style_ & ~bits); }
    void setMouseCapture(bool capture) override;
    Point mousePosition() const override;
    void setCursor(std::string_view name) override
    {
        cursor_ = std::string(name);
        cursorObject_.reset();
    }
    // The record names a standard cursor by its theme name, every other one "picture" or
    // "monochrome".
    void setCursor(std::shared_ptr<const OsCursor> cursor) override;
    void setOpacity(uint8_t alpha) override { opacity_ = alpha; }
    uint8_t opacity() const override { return opacity_; }
    void setColorKey(std::optional<OsColorRef> key) override { colorKey_ = key; }
    std::optional<OsColorRef> colorKey() const override { return colorKey_; }
    void setShape(const OsRegion* shape) override;
    const OsRegion* shape() const override { return hasShape_ ? &shape_ : nullptr; }
    OsSurface& surface() override { return *surface_; }
    bool setMenuBand(int32_t height, OsMenuBandListener* listener) override;
    void invalidateMenuBand(const Rect& rect) override;
    OsSurface* menuBandSurface() override { return bandSurface_.get(); }

    const std::string& cursor() const { return cursor_; }
    // The cursor object last shown, null after a cursor by name.
    const OsCursor* cursorObject() const { return cursorObject_.get(); }
    const OsRegion& pendingUpdate() const { return update_; }
    bool hasPendingPaint() const { return !update_.isEmpty() || !bandUpdate_.isEmpty(); }
    // Whether the client point lies in the menu band (above the client area).
    bool bandContains(Point client) const;
    // Visible itself and in every ancestor, and not minimised.
    bool isShowing() const;
    // True when the client point is part of the window: inside its shape and not of its colour key.
    bool takesPoint(Point client);
    const std::vector<HeadlessWindow*>& children() const { return children_; }
    HeadlessWindow* topLevel();

private:
    friend class HeadlessDisplay;

    void resizeSurface(int32_t width, int32_t height);
    void applyClientRect(const Rect& rect);

    HeadlessDisplay& display_;
    uintptr_t handle_;
    HeadlessWindow* parent_ = nullptr;
    std::vector<HeadlessWindow*> children_; // bottom first
    Rect client_;
    Rect restored_;
    bool visible_ = false;
    bool enabled_ = true;
    OsSizeState sizeState_ = OsSizeState::restored;
    std::string title_;
    std::string cursor_ = "default";
    std::shared_ptr<const OsCursor> cursorObject_;
    OsRegion update_;
    uint8_t opacity_ = 255;
    std::optional<OsColorRef> colorKey_;
    bool hasShape_ = false;
    OsRegion shape_;
    std::unique_ptr<OsSurface> surface_;
    std::unique_ptr<OsSurface> bandSurface_;
    OsRegion bandUpdate_;
};

class HeadlessDisplay : public OsDisplay
{
public:
    // The screen saver's idle time until it is set: the X server's default, in seconds.
    static constexpr int32_t kDefaultScreenSaverTimeout = 600;

    // One monitor of 1920 x 1080 with a 40-pixel task bar at the bottom.
    HeadlessDisplay();
    ~HeadlessDisplay() override;

    bool isHeadless() const override { return true; }
    std::unique_ptr<OsWindow> createWindow(const OsWindowParams& params, OsWindowListener* listener) override;
    OsWindow* findWindow(uintptr_t handle) const override;
    OsWindow* activeWindow() const override;
    OsWindow* focusWindow() const override;
    std::vector<OsWindow*> topLevelWindows() const override;
    std::vector<OsMonitor> monitors() override { return monitors_; }
    // A record of the shape; standard shapes of one name share one record.
    std::shared_ptr<OsCursor> createCursor(const OsCursorShape& shape) override;
    int32_t colorDepth() const override { return 32; }
    Point mousePosition() const override { return mouse_; }
    // Moves the injected pointer, delivering the move as injectMouseMove does.
    void warpPointer(Point screen) override;
    uint32_t mouseButtons() const override { return buttons_; }
    uint32_t modifiers() const override { return modifiers_; }
    bool isKeyHeld(uint8_t virtualKey) const override { return keysDown_.test(virtualKey); }
    uint32_t doubleClickTime() const override { return doubleClickTime_; }
    // In the US layout.
    char32_t characterOfScanCode(uint8_t scanCode) const override;
    // Starts at the X server's default.
    int32_t screenSaverTimeout() const override { return screenSaverTimeout_; }
    bool setScreenSaverTimeout(int32_t seconds) override;
    // Among the posted input.
    uint8_t queuedKeyPress(bool take) override;
    OsWindow* captureWindow() const override { return capture_; }
    // Never waits: dispatches the posted input in order, then paints.
    bool processEvents(int32_t timeoutMs) override;
    // Posted input only: injected input is dispatched at once.
    bool hasPendingEvents() override { return !posted_.empty(); }
    bool yieldEvents() override;

    void setDoubleClickTime(uint32_t milliseconds) { doubleClickTime_ = milliseconds; }

    // Replaces the monitor list (an empty list is ignored).
    void setMonitors(std::vector<OsMonitor> monitors);

    // Input, in screen coordinates, delivered at once to the window under the pointer (or the one
    // that captured the mouse), as a user's would be.
    void injectMouseMove(Point screen);
    void injectMouseButton(Point screen, uint32_t button, bool down);
    // A turn of the wheel, or of the sideways wheel (OsMouseEventType::horizontalWheel).
    void injectWheel(Point screen, int32_t delta, OsMouseEventType wheel = OsMouseEventType::wheel);
    // A key for the focus window; modifier keys (shift, control, alt, Windows keys) also change
    // the modifier state.
    void injectKey(uint8_t virtualKey, bool down, char32_t character = 0);
    // Drags the bottom-right corner of a window to give its client area the size: the window's
    // listener may constrain the proposal first, as during a user's resize.
    void injectResize(OsWindow& window, int32_t width, int32_t height);
    // Asks a window to close, as its close box would.
    void injectCloseRequest(OsWindow& window);
    // Chooses a command (one OsSystemCommand bit) of the window manager's menu for the window, as
    // a user would: restore, minimise, maximise or close. False, doing nothing, when the window
    // does not offer the command (not among its system commands, or no box for it in its style),
    // when it is disabled, or when the command would not change the window.
    bool injectSystemCommand(OsWindow& window, uint32_t command);

    // Input that arrives while the program is busy: the pointer, buttons and keys change at once
    // (mousePosition, mouseButtons, modifiers and isKeyHeld tell the new state), the events wait
    // for processEvents or yieldEvents, which find their target window when they dispatch.
    void postMouseMove(Point screen);
    void postMouseButton(Point screen, uint32_t button, bool down);
    void postKey(uint8_t virtualKey, bool down, char32_t character = 0);
    int32_t countPendingEvents() const { return int32_t(posted_.size()); }

    // The topmost visible window whose client area holds the point, descending into child windows;
    // null when none.
    OsWindow* windowAt(Point screen) const override;

protected:
    std::vector<OsWindow*> allWindows() const override { return {windows_.begin(), windows_.end()}; }

private:
    friend class HeadlessWindow;

    void added(HeadlessWindow* window);
    void removed(HeadlessWindow* window);
    void raise(HeadlessWindow* window);
    void activate(HeadlessWindow* window);
    void setFocus(HeadlessWindow* window);
    void hidden(HeadlessWindow* window);
    // The nearest shown window above the window, where the keyboard focus reverts when the
    // window holding it is hidden or destroyed (null for a top-level window).
    static HeadlessWindow* shownAncestor(HeadlessWindow* window);
    HeadlessWindow* hitTest(Point screen) const;
    HeadlessWindow* hitTestChildren(HeadlessWindow* window, Point screen) const;
    // An input event as it waits in the queue, with the state it was made in.
    struct PostedEvent
    {
        enum Kind
        {
            kMove,
            kButton,
            kKey,
        } kind = kMove;
        Point screen;
        uint32_t button = 0;
        bool down = false;
        uint32_t buttons = 0;
        uint32_t modifiers = 0;
        OsKeyEvent keyEvent;
    };

    void sendMouse(HeadlessWindow* target, OsMouseEventType type, Point screen, uint32_t button, int32_t delta,
                   uint32_t buttons, uint32_t modifiers);
    // The window when it still exists (found by its handle, which no later window reuses), else
    // null: callbacks run during a delivery may destroy the target.
    HeadlessWindow* stillThere(HeadlessWindow* window, uintptr_t handle) const;
    void deliverMove(Point screen, uint32_t buttons, uint32_t modifiers);
    void deliverButton(Point screen, uint32_t button, bool down, uint32_t buttons, uint32_t modifiers);
    void deliverKey(const OsKeyEvent& event);
    // The key event of a key change, with the key and modifier state updated.
    OsKeyEvent keyChange(uint8_t virtualKey, bool down, char32_t character);
    void deliver(const PostedEvent& event);
    bool paintPending();

    std::vector<OsMonitor> monitors_;
    std::vector<HeadlessWindow*> windows_; // every window, front (topmost) first
    HeadlessWindow* active_ = nullptr;
    HeadlessWindow* focus_ = nullptr;
    HeadlessWindow* capture_ = nullptr;
    HeadlessWindow* hover_ = nullptr;
    bool hoverInBand_ = false;
    Point mouse_;
    uint32_t buttons_ = 0;
    uint32_t modifiers_ = 0;
    std::bitset<256> keysDown_;
    uintptr_t nextHandle_ = 0x1000;
    uint32_t doubleClickTime_ = 500;
    int32_t screenSaverTimeout_ = kDefaultScreenSaverTimeout;
    std::deque<PostedEvent> posted_;
    std::map<std::string, std::shared_ptr<OsCursor>> standardCursors_;
};

} // namespace vorn
