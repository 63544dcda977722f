// MsWindow: the native window of a UWindow, made from the window's kind and style, and the window
// procedure that turns the native window's events into framework calls; modal states, tooltips,
// the size grip and layered-window transparency.
#pragma once

#include "base/fstring.h"
#include "gui/app/ukeycode.h"
#include "gui/os/oswindow.h"
#include "gui/os/win/iplatformwindow.h"
#include "gui/os/win/mstooltip.h"

#include <memory>
#include <optional>
#include <vector>

namespace vorn {

class UWindow;

// Draws the strip that a window keeps above its client area for its menu bar and hears the mouse
// over it (MsWindow::setMenuStrip). GUI thread; the calls come from the native window's paints
// and mouse events.
class IMenuStripHandler
{
public:
    // Draws the strip on g in strip coordinates ((0, 0) is its top-left corner; it is width pixels
    // wide and the set height high), clipped to the area to repaint.
    virtual void drawMenuStrip(OsGraphics& g, const Rect& area, int32_t width) = 0;
    // A mouse event over the strip, in strip coordinates: the handler finds what lies under it.
    virtual void onMenuStripMouse(const OsMouseEvent& event) = 0;

protected:
    ~IMenuStripHandler() = default;
};

// Owned by its UWindow through the platform object; the UWindow is not retained. GUI thread only.
class MsSizeGrip;

class MsWindow : public CmObject, public IPlatformWindow, private OsWindowListener, private OsMenuBandListener
{
public:
    VORN_DECLARE_CMCLASS(MsWindow, CmObject)

    // Modal states.
    enum ModalState : int32_t
    {
        kModalLoop = 0,
        kModalNoLoop = 1,
        kNotModal = 2,
    };

    // A tool of the window's tooltip window.
    using Tooltip = MsTooltip::Tool;

    // The window classes: every native window is made in one of them.
    static constexpr const char* kWindowClass = "TarvolundWindowClass";
    static constexpr const char* kMdiWindowClass = "TarvolundMDIWindowClass";
    static constexpr const char* kOwnDcWindowClass = "TarvolundWindowClassODC";
    // The name of the program's picture resource that gives the classes their icon (icon 1).
    static constexpr const char* kClassIconResource = "#1";

    // Flags of the show animation (the AnimateWindow flags).
    enum AnimationFlag : uint32_t
    {
        kAnimateLeftToRight = 0x1,
        kAnimateRightToLeft = 0x2,
        kAnimateTopToBottom = 0x4,
        kAnimateBottomToTop = 0x8,
        kAnimateCenter = 0x10,
        kAnimateHide = 0x10000,
        kAnimateActivate = 0x20000,
        kAnimateSlide = 0x40000,
        kAnimateBlend = 0x80000,
    };

    // System-menu command identifiers.
    enum SystemCommand : uint32_t
    {
        kScSize = 0xF000,
        kScMove = 0xF010,
        kScMinimize = 0xF020,
        kScMaximize = 0xF030,
        kScClose = 0xF060,
        kScRestore = 0xF120,
    };

    // The native window for the UWindow's kind and style, under parent (a native handle, or 0 to
    // choose the parent the kind asks for); one reference for the caller, or null when the
    // native window cannot be made.
    static IPlatformWindow* create(UWindow* window, NativeHandle parent);
    // The MsWindow behind a platform object; no reference added; null for anything else.
    static MsWindow* toMsWindow(FUnknown* platform);
    // The MsWindow that a native window's user data holds, or null.
    static MsWindow* fromNative(OsWindow* native);

    // Registers the window classes once (the first window does it); the program's end undoes it.
    static void registerWindowClasses();
    // Forgets the classes and their icon; the next window registers them again. Run at the
    // program's end.
    static void unregisterWindowClasses();
    static bool isWindowClassRegistered(const char* name);
    // The classes' icon, read from the program's resource kClassIconResource; null while the
    // classes are not registered or when the resource holds no picture.
    static std::shared_ptr<const OsIcon> getClassIcon();
    // The animation of windows shown with the animated style: AnimationFlag bits and the
    // duration. Process-wide; GUI thread.
    static void setAnimation(uint32_t flags, int32_t milliseconds);
    static uint32_t getAnimationFlags();
    static int32_t getAnimationTime();
    // The part of a width x height client area an animation shows at progress 0 to 1: growing
    // from the side the flags name (from the centre with kAnimateCenter); all of it for a blend
    // or without direction.
    static Rect animationReveal(uint32_t flags, int32_t width, int32_t height, double progress);

    // The application frame state: window mode (0 multiple-document, 3 embedded), the frame
    // window and its MDI client (0 when none). Set by the application when its frame window
    // exists.
    static void setApplicationFrame(int32_t windowMode, NativeHandle frameWindow, NativeHandle mdiClient);
    static int32_t getWindowMode();
    static NativeHandle getFrameWindow();
    // The MDI client in multiple-document mode, else 0.
    static NativeHandle getMdiClient();
    // The top-level ancestor of the first visible tool window, or 0.
    static NativeHandle findToolWindowRoot();
    // The window that stays enabled while modal windows run; null when none.
    static UWindow* getModalRootWindow();
    // Replaces it (not referenced), as the system modal bracket does around a system dialog.
    static void setModalRootWindow(UWindow* window);
    // The key record of a native key event: named keys carry their key type and no character,
    // other keys the character they produce (a letter or digit key without one its own, in
    // lower case); the modifiers are those held with the key.
    static UKeyCode keyCodeOf(const OsKeyEvent& event);
    // The key type of a keypad key that sends the virtual key of another key: Enter (Return's),
    // and with Num Lock off the digits (the navigation keys') and the decimal point (Delete's);
    // 0 for every other key.
    static uint8_t keypadTypeOf(const OsKeyEvent& event);
    // The virtual key that gives the key record (named keys, digits and letters); 0 for a key
    // that only its character names.
    static uint8_t virtualKeyOf(const UKeyCode& key);

    ~MsWindow() override;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    // The copy points at the same native windows but does not own them: they go with the original.
    CmObject* clone() const override { return new MsWindow(*this); }

    // The cursor position relative to the client origin; true.
    bool getMousePosition(UPoint& where) const;

    void show(bool state) override;
    void setTitle(const ConstString& title) override;
    void setPositionAndSize(const UPoint& position, const UPoint& clientSize) override;
    using CmObject::update;
    void update() override;
    void placeOnScreen() override;
    void toFront() override;
    void setEnabled(bool enable) override;
    void invalidateRect(const URect& rect) override;
    void drawSizeGripCorner(const URect& updateRect) override;
    void setSizeState(int32_t flags) override;
    NativeHandle getNativeHandle() override;
    void clientToScreen(UPoint& point) override;
    void setWindowFlag(uint32_t flag, bool state) override;
    void setBackground(const UBrush& brush) override {}
    void setAlpha(float alpha) override;
    void scrollRect(const URect& rect, const UPoint& delta) override;
    void getPosition(bool keep, UPoint& position) override;
    void setModalState(int32_t state) override;
    int32_t getModalState() override { return modalState_; }
    void setMouseCapture(bool capture) override;
    bool addTooltip(UView* view, const ConstString& text) override;
    bool removeTooltip(UView* view) override;
    void setTransparentColor(const UColor& color) override;
    bool getRestoredRect(URect& rect) override;
    void setSizeLimits(const URect& limits) override;

    UWindow* getWindow() const { return window_; }
    OsWindow* getOsWindow() const { return native_; }
    OsWindow* getSizeGrip() const { return sizeGrip_; }
    OsWindow* getTooltipWindow() const { return tooltip_ ? tooltip_->getWindow() : nullptr; }
    MsTooltip* getTooltip() const { return tooltip_; }
    const std::vector<Tooltip>& getTooltips() const;
    int32_t getWindowKind() const { return kind_; }
    // Keeps a strip of the height above the client area for a menu bar, as a Windows menu bar
    // takes non-client space: the window's frame stays, its client area (what the views see,
    // their sizes, coordinates and hit tests) shrinks below the strip, and the UWindow hears of
    // the new client frame. The handler (not owned) draws the strip and hears the mouse over it;
    // the caller sets height 0 (or another handler) before the handler goes. False for a child
    // window, a negative height or a height without handler.
    bool setMenuStrip(int32_t height, IMenuStripHandler* handler);
    int32_t getMenuStripHeight() const { return native_->menuBandHeight(); }
    IMenuStripHandler* getMenuStripHandler() const { return stripHandler_; }
    // Marks the whole strip for repainting (with the window's next paint).
    void invalidateMenuStrip();
    // A strip point in screen coordinates (where a menu opened from the strip goes).
    Point menuStripToScreen(Point point) const { return native_->bandToScreen(point); }

    // The system menu's commands, in menu order (SystemCommand identifiers).
    const std::vector<uint32_t>& getSystemMenu() const { return systemMenu_; }

private:
    MsWindow(UWindow* window, std::unique_ptr<OsWindow> native, std::unique_ptr<OsWindow> sizeGrip,
             std::unique_ptr<OsWindow> tooltipWindow);
    MsWindow(const MsWindow& other);

    // Tells the UWindow the native frame.
    void syncFrame();
    void placeSizeGrip();
    bool isLayered() const;
    // Takes the commands the window's kind and style do not have out of its system menu.
    void trimSystemMenu(uint32_t flags);
    // Shows the window with the process-wide animation.
    void animateShow();

    void onPaint(OsWindow& window, OsGraphics& g, const Rect& area) override;
    void onMouse(OsWindow& window, const OsMouseEvent& event) override;
    // Keys go through the controller's key dispatch.
    bool onKey(OsWindow& window, const OsKeyEvent& event) override;
    void onFocus(OsWindow& window, bool gained) override;
    void onActivate(OsWindow& window, bool active) override;
    void onFrameChanged(OsWindow& window) override;
    void onSizeState(OsWindow& window, OsSizeState state) override;
    void onConstrainSize(OsWindow& window, int32_t& width, int32_t& height) override;
    void onCloseRequest(OsWindow& window) override;
    void onBandPaint(OsWindow& window, OsGraphics& g, const Rect& area) override;
    void onBandMouse(OsWindow& window, const OsMouseEvent& event) override;

    UWindow* window_ = nullptr;
    OsWindow* native_ = nullptr;
    OsWindow* sizeGrip_ = nullptr;
    // Draws the grip and sizes the window by it; the original's only.
    std::unique_ptr<MsSizeGrip> gripHandler_;
    // The original holds its tooltip in place; copies point at the original's.
    std::optional<MsTooltip> ownTooltip_;
    MsTooltip* tooltip_ = nullptr;
    bool ownsNative_ = false;
    int32_t kind_ = 0;
    int32_t modalState_ = kNotModal;
    OsWheelSteps wheelSteps_;
    OsWheelSteps horizontalWheelSteps_;
    std::vector<uint32_t> systemMenu_;
    IMenuStripHandler* stripHandler_ = nullptr;
};

} // namespace vorn
