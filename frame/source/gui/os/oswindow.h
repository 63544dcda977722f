// OsWindow: a native window of the windowing layer (an X window or a headless one), its creation
// parameters, its input events and the listener that plays the part of a window procedure.
#pragma once

#include "base/rect.h"
#include "gui/os/osregion.h"
#include "gui/os/ossurface.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn {

class OsGraphics;
class OsWindow;

// Style bits of a native window.
namespace OsWindowStyle {
constexpr uint32_t kCaption = 0x1;
constexpr uint32_t kSystemMenu = 0x2;
constexpr uint32_t kMinimizeBox = 0x4;
constexpr uint32_t kMaximizeBox = 0x8;
constexpr uint32_t kThickFrame = 0x10;  // resizable border
constexpr uint32_t kBorder = 0x20;      // thin border
constexpr uint32_t kDialogFrame = 0x40; // fixed dialog border
constexpr uint32_t kChild = 0x80;       // lives inside its parent's client area
constexpr uint32_t kPopup = 0x100;
constexpr uint32_t kToolWindow = 0x200; // small caption, not in the task bar
constexpr uint32_t kTopmost = 0x400;
constexpr uint32_t kAppWindow = 0x800;  // listed in the task bar
constexpr uint32_t kNoActivate = 0x1000; // never activated by showing or clicking
constexpr uint32_t kInputTransparent = 0x2000; // the pointer acts on what lies below (tooltips)
} // namespace OsWindowStyle

// What a mouse cursor shows: a standard shape of the windowing system, a colour picture, or a
// monochrome pair of planes (AND and XOR, as a Windows cursor holds them).
struct OsCursorShape
{
    enum class Type
    {
        standard,
        picture,
        monochrome,
    };
    Type type = Type::standard;
    // standard: the theme name ("default", "text", "wait", ...) and the glyph of the X cursor font
    // that stands in when the theme has no cursor of that name.
    std::string name = "default";
    uint32_t fontGlyph = 68;
    // picture and monochrome: the size and the point of the image that is the pointer's position.
    int32_t width = 0;
    int32_t height = 0;
    Point hotSpot;
    // picture: width x height pixels, rows top first, premultiplied 0xAARRGGBB.
    std::vector<uint32_t> pixels;
    // monochrome: rows top first of (width + 15) / 16 * 2 bytes each, the leftmost pixel in the
    // highest bit. AND 1 and XOR 0 is see-through, AND 0 shows the XOR bit (0 black, 1 white),
    // AND 1 with XOR 1 inverts the screen where the windowing system can, else shows white.
    std::vector<uint8_t> andPlane;
    std::vector<uint8_t> xorPlane;

    // Bytes per row of a monochrome plane.
    static int32_t planeStride(int32_t width) { return (width + 15) / 16 * 2; }
    // Whether the sizes, hot spot and pixel or plane lengths fit together.
    bool isValid() const;
};

// A cursor made by the display (OsDisplay::createCursor). Shared: it lives while a window shows
// it or an owner holds it.
class OsCursor
{
public:
    explicit OsCursor(OsCursorShape shape) : shape_(std::move(shape)) {}
    virtual ~OsCursor() = default;
    OsCursor(const OsCursor&) = delete;
    OsCursor& operator=(const OsCursor&) = delete;

    const OsCursorShape& shape() const { return shape_; }

private:
    OsCursorShape shape_;
};

// The commands of a window's system menu (the one the window manager offers), as bits.
namespace OsSystemCommand {
constexpr uint32_t kRestore = 0x1;
constexpr uint32_t kMove = 0x2;
constexpr uint32_t kSize = 0x4;
constexpr uint32_t kMinimize = 0x8;
constexpr uint32_t kMaximize = 0x10;
constexpr uint32_t kClose = 0x20;
constexpr uint32_t kAll = 0x3F;
} // namespace OsSystemCommand

// A window's icon: rows top first, each pixel 0xAARRGGBB, not premultiplied (as window managers
// take it).
struct OsIcon
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// The smallest and largest client size the user may give a window by dragging its frame; 0
// leaves that bound open.
struct OsSizeLimits
{
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;

    bool operator==(const OsSizeLimits&) const = default;
};

struct OsWindowParams
{
    uint32_t style = 0;
    // The window class: the name the window manager groups windows by, and the icon every window
    // of the class shows (none when null).
    std::string className;
    std::shared_ptr<const OsIcon> icon;
    // The client area: in screen coordinates, for a child window in its parent's client coordinates.
    Rect clientRect = Rect(0, 0, 100, 100);
    // The parent of a child window; the owner of a top-level window (kept in front of it); may be null.
    OsWindow* parent = nullptr;
    std::string title; // UTF-8
    OsSizeLimits sizeLimits; // see OsWindow::setSizeLimits
};

// Modifier bits of input events.
namespace OsModifier {
constexpr uint32_t kShift = 1;
constexpr uint32_t kAlt = 2;
constexpr uint32_t kControl = 4;
constexpr uint32_t kMeta = 8; // a Windows (super) key
} // namespace OsModifier

// Mouse-button bits.
namespace OsButton {
constexpr uint32_t kLeft = 1;
constexpr uint32_t kMiddle = 2;
constexpr uint32_t kRight = 4;
} // namespace OsButton

enum class OsMouseEventType
{
    moved,
    left, // the pointer left the client area
    down,
    up,
    wheel,
    horizontalWheel, // a tilt wheel's or a touchpad's sideways turn
};

struct OsMouseEvent
{
    OsMouseEventType type = OsMouseEventType::moved;
    Point point;             // client coordinates
    Point screen;            // screen coordinates, as the event gave them (no server asked)
    uint32_t button = 0;     // the button pressed or released (OsButton)
    uint32_t buttons = 0;    // the buttons held after the event
    uint32_t modifiers = 0;  // OsModifier bits
    int32_t wheelDelta = 0;  // 120 per notch, positive away from the user (sideways: to the right)
};

// A wheel's turns gathered into whole steps of a number of wheel units: a fine wheel turns by
// less than a notch at a time. A turn the other way drops what was left of the earlier ones.
struct OsWheelSteps
{
    // The whole steps the turn completes; the rest waits for the next turn.
    int32_t take(int32_t delta, int32_t unit)
    {
        if ((remainder < 0 && delta > 0) || (remainder > 0 && delta < 0))
            remainder = 0;
        remainder += delta;
        const int32_t steps = remainder / unit;
        remainder -= steps * unit;
        return steps;
    }
    int32_t remainder = 0;
};

struct OsKeyEvent
{
    bool down = true;
    bool repeat = false;
    uint8_t virtualKey = 0;  // Windows virtual-key code
    char32_t character = 0;  // the text the key produces, 0 for none
    uint32_t modifiers = 0;  // OsModifier bits held, before this key's own change
    // The key lies on the numeric keypad. Its Enter, and with Num Lock off its digit and decimal
    // keys, send the virtual keys of Return and of the navigation keys: this tells them apart.
    bool keypad = false;
};

enum class OsSizeState
{
    restored,
    minimized,
    maximized,
};

enum class OsShowCommand
{
    hide,
    show,           // shows and activates
    showNoActivate,
    showMaximized,
    showMinimized,
};

// What a window tells its owner; every call comes on the GUI thread from processEvents, update
// or an input injection. The window may not be destroyed from inside a call, except from
// onCloseRequest.
class OsWindowListener
{
public:
    // g draws on the window's client surface, clipped to the area to repaint; area is its bounds.
    virtual void onPaint(OsWindow& window, OsGraphics& g, const Rect& area) {}
    virtual void onMouse(OsWindow& window, const OsMouseEvent& event) {}
    // True when the key was consumed.
    virtual bool onKey(OsWindow& window, const OsKeyEvent& event) { return false; }
    virtual void onFocus(OsWindow& window, bool gained) {}
    virtual void onActivate(OsWindow& window, bool active) {}
    // The window moved or its client size changed.
    virtual void onFrameChanged(OsWindow& window) {}
    virtual void onSizeState(OsWindow& window, OsSizeState state) {}
    // A proposed client size while the user resizes; the listener may change it.
    virtual void onConstrainSize(OsWindow& window, int32_t& width, int32_t& height) {}
    // The user asked to close the window, or another program destroyed the top-level window.
    virtual void onCloseRequest(OsWindow& window) {}

protected:
    ~OsWindowListener() = default;
};

// Paints the menu band of a window (OsWindow::setMenuBand) and hears the mouse over it. Calls
// come on the GUI thread as the window listener's do.
class OsMenuBandListener
{
public:
    // g draws on the band's own pixels in band coordinates ((0, 0) is its top-left corner),
    // clipped to the area to repaint; area is its bounds.
    virtual void onBandPaint(OsWindow& window, OsGraphics& g, const Rect& area) = 0;
    // A mouse event over the band in band coordinates; left when the pointer leaves the band.
    virtual void onBandMouse(OsWindow& window, const OsMouseEvent& event) = 0;

protected:
    ~OsMenuBandListener() = default;
};

class OsWindow
{
public:
    virtual ~OsWindow() = default;

    // The X window id, or a headless window's number; unique while the window exists.
    virtual uintptr_t nativeHandle() const = 0;

    // Whatever the owner keeps with the window (its wrapper object); not owned.
    void setUserData(void* data) { userData_ = data; }
    void* userData() const { return userData_; }
    void setListener(OsWindowListener* listener) { listener_ = listener; }
    OsWindowListener* listener() const { return listener_; }
    uint32_t style() const { return style_; }
    const std::string& className() const { return className_; }
    // Null when the window has no icon.
    const OsIcon* icon() const { return icon_.get(); }

    virtual void show(OsShowCommand command) = 0;
    virtual bool isVisible() const = 0;
    virtual void setTitle(std::string_view utf8) = 0;
    virtual std::string title() const = 0;

    // The client area, in screen coordinates (a child window's: in its parent's client coordinates).
    virtual Rect clientRect() const = 0;
    virtual void setClientRect(const Rect& rect) = 0;
    // The whole window with its frame, in the same coordinates.
    virtual Rect outerRect() const = 0;
    // The client rectangle the window has when restored.
    virtual Rect restoredRect() const = 0;
    virtual Point clientToScreen(Point p) const = 0;
    virtual Point screenToClient(Point p) const = 0;

    virtual OsWindow* parent() const = 0;
    // Moves a child window under another parent, keeping its position in client coordinates.
    virtual void setParent(OsWindow* parent) = 0;

    // Marks client pixels for repainting; paints happen in processEvents or update.
    virtual void invalidate(const Rect& rect) = 0;
    void invalidateAll() { invalidate(Rect(0, 0, clientRect().getWidth(), clientRect().getHeight())); }
    // Paints the pending area now and shows it.
    virtual void update() = 0;
    // Moves the pixels of rect by delta within rect and marks what was uncovered for repainting.
    virtual void scroll(const Rect& rect, Point delta) = 0;

    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // Raises and activates the window (restoring it when minimised).
    virtual void toFront() = 0;
    // Gives the window the keyboard focus; its top-level window becomes the active one.
    virtual void setFocus() = 0;
    virtual void setSizeState(OsSizeState state) = 0;
    virtual OsSizeState sizeState() const = 0;
    virtual void setStyleBits(uint32_t bits, bool on) = 0;
    // The system-menu commands the window allows (OsSystemCommand bits; all of them at first):
    // the window manager offers only those, and only where the style has the box or frame.
    virtual void setSystemCommands(uint32_t commands) { systemCommands_ = commands; }
    uint32_t systemCommands() const { return systemCommands_; }
    // The client sizes the user may drag a resizable top-level window to; the window manager
    // holds its frame inside them. A window of fixed size, or a child window, only keeps them.
    virtual void setSizeLimits(const OsSizeLimits& limits) { sizeLimits_ = limits; }
    const OsSizeLimits& sizeLimits() const { return sizeLimits_; }

    virtual void setMouseCapture(bool capture) = 0;
    // The pointer in client coordinates.
    virtual Point mousePosition() const = 0;
    // A cursor by its Xcursor name ("default", "text", "wait", "crosshair", "pointer", ...);
    // an empty name hides the cursor.
    virtual void setCursor(std::string_view name) = 0;
    // A cursor the display made; null shows the standard arrow. The window keeps it alive while
    // it shows it.
    virtual void setCursor(std::shared_ptr<const OsCursor> cursor) = 0;

    // Whole-window opacity; 255 is opaque.
    virtual void setOpacity(uint8_t alpha) = 0;
    virtual uint8_t opacity() const = 0;
    // Client pixels of this colour become see-through (and let clicks through); none removes it.
    virtual void setColorKey(std::optional<OsColorRef> key) = 0;
    virtual std::optional<OsColorRef> colorKey() const = 0;
    // The window's visible shape in client coordinates; null removes the shape.
    virtual void setShape(const OsRegion* shape) = 0;
    virtual const OsRegion* shape() const = 0;

    // Keeps a band of the height across the top of a top-level window, between its frame and its
    // client area, as Windows keeps a menu bar out of the client area: the outer frame stays
    // where it is and the client area below it shrinks or grows (onFrameChanged tells it); 0
    // removes the band. The band is as wide as the client area; the band listener (not owned)
    // paints it and hears the mouse over it, except while the window holds the mouse capture.
    // False, changing nothing, for a child window or a negative height.
    virtual bool setMenuBand(int32_t height, OsMenuBandListener* listener) = 0;
    int32_t menuBandHeight() const { return bandHeight_; }
    OsMenuBandListener* menuBandListener() const { return bandListener_; }
    // Marks band pixels (band coordinates) for repainting; they are painted with the client's.
    virtual void invalidateMenuBand(const Rect& rect) = 0;
    // The band's pixels as last painted; null without a band.
    virtual OsSurface* menuBandSurface() = 0;
    // Band coordinates in screen coordinates.
    Point bandToScreen(Point p) const { return clientToScreen(Point(p.x, p.y - bandHeight_)); }

    // The client pixels as last painted.
    virtual OsSurface& surface() = 0;
    bool writePng(const char* path) { return surface().writePng(path); }

protected:
    explicit OsWindow(const OsWindowParams& params)
        : style_(params.style), sizeLimits_(params.sizeLimits), className_(params.className), icon_(params.icon)
    {
    }

    uint32_t style_;
    uint32_t systemCommands_ = OsSystemCommand::kAll;
    OsSizeLimits sizeLimits_;
    int32_t bandHeight_ = 0;
    OsMenuBandListener* bandListener_ = nullptr;
    std::string className_;
    std::shared_ptr<const OsIcon> icon_;

private:
    void* userData_ = nullptr;
    OsWindowListener* listener_ = nullptr;
};

} // namespace vorn
