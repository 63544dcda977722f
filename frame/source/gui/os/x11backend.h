// X11Display: real windows through Xlib, painted from Cairo image surfaces with XShm, shaped
// with XShape, monitors from XRandR, cursors from Xcursor.
#pragma once

#include "gui/os/keytable.h"
#include "gui/os/osdisplay.h"
#include "gui/os/pixelops.h"
#include "gui/os/x11selection.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

typedef struct _XDisplay Display;

namespace vorn {

class X11DropHost;
class X11ForeignDrag;
class X11Window;

class X11Display : public OsDisplay
{
public:
    // Connects to the named display; null when it cannot be opened or offers no true-colour visual
    // of 8 to 30 bits, and then, when failure is given, the reason as a sentence without final
    // stop. The windows take a 24-bit visual whose pixels are the surfaces' own where the screen
    // has one, else the deepest other true-colour visual (16 bits on a 5-6-5 screen, 30 on one of
    // 10 bits a channel), into whose format each painted pixel is converted.
    // dropReadMs: the longest a read of another program's drag data may go without progress
    // (tests shorten it).
    static std::unique_ptr<X11Display> open(const char* name, std::string* failure = nullptr,
                                            int32_t dropReadMs = kX11SelectionReadMs);
    ~X11Display() override;

    bool isHeadless() const override { return false; }
    // Once the connection broke nothing more is dispatched or painted.
    bool isConnectionLost() const override { return lost_; }
    std::unique_ptr<OsWindow> createWindow(const OsWindowParams& params, OsWindowListener* listener) override;
    OsWindow* findWindow(uintptr_t handle) const override;
    OsWindow* activeWindow() const override;
    OsWindow* focusWindow() const override;
    // In the order of their window ids: the stacking order is the window manager's.
    std::vector<OsWindow*> topLevelWindows() const override;
    // Walks the server's window tree from the top of the stacking order.
    OsWindow* windowAt(Point screen) const override;
    std::vector<OsMonitor> monitors() override;
    // Standard shapes from the cursor theme, else from the X cursor font, shared by name;
    // pictures through Xcursor, monochrome planes as pixmap cursors.
    std::shared_ptr<OsCursor> createCursor(const OsCursorShape& shape) override;
    // Those of the pixels of the windows' visual as the server stores them: 32 for 24 and 30 bits
    // of colour, 16 for 15 and 16, 8 for 8.
    int32_t colorDepth() const override { return bitsPerPixel_; }
    Point mousePosition() const override;
    // XWarpPointer on the root window: the server sends the motion to the window under it.
    void warpPointer(Point screen) override;
    uint32_t mouseButtons() const override;
    uint32_t modifiers() const override;
    // From the server's key map, through the key table.
    bool isKeyHeld(uint8_t virtualKey) const override;
    // Through the server's key map in the keyboard's current group: the X key code is the scan
    // code plus 8.
    char32_t characterOfScanCode(uint8_t scanCode) const override;
    // The server's screen-saver timeout; setting it keeps the interval, blanking and exposure
    // settings and waits until the server has it.
    int32_t screenSaverTimeout() const override;
    bool setScreenSaverTimeout(int32_t seconds) override;
    // Reads what the server sent first; the key is the one of the press's key code unshifted.
    uint8_t queuedKeyPress(bool take) override;
    OsWindow* captureWindow() const override;
    bool processEvents(int32_t timeoutMs) override;
    bool hasPendingEvents() override;
    bool yieldEvents() override;
    // Over other programs' windows that take drags by the XDND protocol.
    std::unique_ptr<OsForeignDrag> beginForeignDrag(std::shared_ptr<const OsClipboardContent> content,
                                                    uint32_t allowedEffects) override;

    Display* display() const { return display_; }

protected:
    std::vector<OsWindow*> allWindows() const override;

private:
    // Paints every window with a pending paint; true when one was painted.
    bool paintPendingWindows();
    friend class X11Window;
    friend class X11DropHost;
    friend class X11ForeignDrag;

    explicit X11Display(Display* display);
    void dispatch(void* event);
    unsigned long atom(const char* name);
    // The topmost of our windows at the root-relative point inside the window, or null.
    OsWindow* windowAtIn(unsigned long window, int32_t x, int32_t y) const;
    unsigned long cursor(const std::string& name);
    void forget(X11Window* window);
    // Drops the focus asked for when the server refused it (a window not viewable yet): no
    // FocusIn comes for it, and every other window's FocusIn would seem to pass by.
    void forgetRefusedFocus();
    // Drops the focus asked for when the server's focus now lies outside our windows: another
    // program took it, and no FocusIn for the window asked for follows.
    void forgetFocusTakenElsewhere();
    // Drops the keys counted as down that the keyboard no longer holds: a key let go while
    // another program had the focus sent us no release, and its next press is no repeat.
    void forgetKeysReleasedElsewhere();
    // The keyboard's group as the key holds it: a key with fewer groups than the keyboard (those
    // that layouts share, as Return, the arrows, the function keys and the space bar, hold the
    // first layout's symbols only) takes the group wrapped into its own, as the server does.
    int groupOfKey(unsigned int keycode, int group) const;
    // Whether a key of the group's letter places types a Latin letter on one of its levels.
    bool typesLatinLetters(int group) const;
    // The virtual key of a key that is not on the keypad, as the Windows layouts assign them:
    // under a layout without Latin letters (Cyrillic, Greek, ...) the one of its place on the
    // US keyboard; under another from its symbols on the levels of the group, a key that none
    // of them names taking that of its place. Key events, held keys and queued presses all
    // name their keys so.
    uint8_t virtualKeyOfLevels(unsigned int keycode, int group) const;
    // The virtual key of a key code in the group: a keypad key by its unshifted symbol, the
    // digit and decimal keys by their Num Lock symbols as their key records name them; any
    // other as virtualKeyOfLevels.
    uint8_t virtualKeyOfCode(unsigned int keycode, int group) const;

    Display* display_;
    int screen_ = 0;
    unsigned long root_ = 0;
    void* visual_ = nullptr;
    int depth_ = 24; // the depth of the windows' visual
    int32_t bitsPerPixel_ = 32; // of the server's pixel format at that depth
    // Whether the visual's pixels are the surfaces' own (24 bits in 32, red, green, blue from the
    // top byte down): a window's image then holds its surfaces' rows, else each pixel shown is
    // converted through visualLevels_.
    bool directPixels_ = true;
    OsVisualLevels visualLevels_;
    unsigned long colormap_ = 0;
    bool shm_ = false;
    bool shape_ = false;
    bool randr_ = false;
    void* inputMethod_ = nullptr;
    std::map<unsigned long, X11Window*> windows_;
    std::map<std::string, unsigned long> atoms_;
    std::map<std::string, unsigned long> cursors_;
    std::map<std::string, std::shared_ptr<OsCursor>> standardCursors_;
    // Cleared when the connection closes: cursors that outlive it free nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    X11Window* active_ = nullptr;
    X11Window* focus_ = nullptr;
    // The window setFocus asked the server to focus, until the server's FocusIn for it arrives.
    X11Window* requestedFocus_ = nullptr;
    unsigned long requestedFocusSerial_ = 0; // the serial of the request that asked for it
    std::bitset<256> keysDown_; // by key code, for telling repeats
    // The server time of each held key's first press, by key code: a release and press of one
    // time are its repeat only after the repeat delay.
    std::array<unsigned long, 256> keysPressedAt_{};
    OsDeadKeyComposer deadKeys_; // the dead key typed last, for windows without input method
    std::unique_ptr<X11DropHost> dropHost_;
    X11ForeignDrag* foreignDrag_ = nullptr; // the drag of ours over other programs, while it runs
    std::atomic<bool> lost_{false};
    uint64_t errorRoute_ = 0; // the route of the connection's errors
};

} // namespace vorn
