// X11Window, the native X window of the X11 backend with its client image, and the helpers the
// display and its windows share. Private to the backend.
#pragma once

#include "gui/os/osgraphics.h"
#include "gui/os/x11backend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

namespace x11 {

// Xlib's default error handler ends the process; errors of single requests (a window that went
// away, a refused shared-memory attach) are noted here instead, only those of the display's own
// connection.
extern std::atomic<int> lastXError;
// The connection and serial of the focus request the server refused last.
extern Display* refusedFocusDisplay;
extern unsigned long refusedFocusSerial;

// X takes places in 16 bits signed: one beyond that range is held at its ends rather than
// wrapped to another place.
inline int32_t heldXCoordinate(int32_t value)
{
    return std::clamp<int32_t>(value, INT16_MIN, INT16_MAX);
}

// The widest and highest X window: X takes sizes in 16 bits and the places inside a window in 16
// bits signed, which reach no further.
constexpr int32_t kLargestXSize = 32767;

// The client rectangle as an X window can hold it, the X window lying yOffset below the client's
// top and extraHeight higher than the client: placed within the 16-bit range and at most
// kLargestXSize wide and high, and no less than empty.
Rect heldClientRect(const Rect& rect, int32_t yOffset, int32_t extraHeight);

inline uint32_t modifiersOf(unsigned int state)
{
    uint32_t m = 0;
    if (state & ShiftMask)
        m |= OsModifier::kShift;
    if (state & ControlMask)
        m |= OsModifier::kControl;
    if (state & Mod1Mask)
        m |= OsModifier::kAlt;
    if (state & Mod4Mask)
        m |= OsModifier::kMeta;
    return m;
}

inline uint32_t buttonsOf(unsigned int state)
{
    uint32_t b = 0;
    if (state & Button1Mask)
        b |= OsButton::kLeft;
    if (state & Button2Mask)
        b |= OsButton::kMiddle;
    if (state & Button3Mask)
        b |= OsButton::kRight;
    return b;
}

// A cursor of the connection; freed with the object while the connection is open.
class X11Cursor final : public OsCursor
{
public:
    X11Cursor(const OsCursorShape& shape, Display* display, Cursor cursor, std::shared_ptr<bool> alive)
        : OsCursor(shape), display_(display), cursor_(cursor), alive_(std::move(alive))
    {
    }
    ~X11Cursor() override
    {
        if (*alive_)
            XFreeCursor(display_, cursor_);
    }
    Cursor xid() const { return cursor_; }

private:
    Display* display_;
    Cursor cursor_;
    std::shared_ptr<bool> alive_;
};

} // namespace x11

// A native X window with its client image.
class X11Window final : public OsWindow
{
public:
    X11Window(X11Display& display, unsigned long xid, const OsWindowParams& params);
    ~X11Window() override;

    uintptr_t nativeHandle() const override { return xid_; }
    void show(OsShowCommand command) override;
    bool isVisible() const override { return visible_; }
    void setTitle(std::string_view utf8) override;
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
    void setStyleBits(uint32_t bits, bool on) override;
    void setSystemCommands(uint32_t commands) override;
    void setSizeLimits(const OsSizeLimits& limits) override;
    void setMouseCapture(bool capture) override;
    Point mousePosition() const override;
    void setCursor(std::string_view name) override;
    void setCursor(std::shared_ptr<const OsCursor> cursor) override;
    void setOpacity(uint8_t alpha) override;
    uint8_t opacity() const override { return opacity_; }
    void setColorKey(std::optional<OsColorRef> key) override;
    std::optional<OsColorRef> colorKey() const override { return colorKey_; }
    void setShape(const OsRegion* shape) override;
    const OsRegion* shape() const override { return hasShape_ ? &shape_ : nullptr; }
    OsSurface& surface() override { return *surface_; }
    bool setMenuBand(int32_t height, OsMenuBandListener* listener) override;
    void invalidateMenuBand(const Rect& rect) override;
    OsSurface* menuBandSurface() override { return bandHeight_ > 0 ? bandSurface_.get() : nullptr; }

    bool hasPendingPaint() const
    {
        return !update_.isEmpty() || !dirty_.isEmpty() || !bandUpdate_.isEmpty() || !bandDirty_.isEmpty();
    }
    // The menu band of the parent, which lies above the client area in the parent's X window.
    int32_t parentBand() const { return parent_ ? parent_->bandHeight_ : 0; }
    bool hasCapture() const { return captured_; }
    // The window itself when it is a top-level one, else the top-level window it lies in.
    X11Window* topLevel();
    void handle(XEvent& event);
    bool createImage(int32_t width, int32_t height);
    // The server destroyed the X window and its id went to a window made since: this window
    // asks nothing of that id any more. Out of the display's table, it is no longer found among
    // the windows inside its parent, which would leave it pointing at a parent that closed.
    void forgetReusedId()
    {
        xid_ = None;
        parent_ = nullptr;
    }
    // The server refused the focus the window inside this top-level window asked for.
    void noteRefusedFocus(X11Window* window) { refusedFocus_ = window; }
    // Forgets the window as the one inside this window that waits for the focus.
    void forgetFocusChild(const X11Window* window)
    {
        if (refusedFocus_ == window)
            refusedFocus_ = nullptr;
        if (focusChild_ == window)
            focusChild_ = nullptr;
    }

private:
    void destroyImage();
    void present();
    // Writes the pixels of the rectangle (in image rows, the band's on top) from the surfaces'
    // rows into the image in the visual's format, for a visual whose pixels are not theirs.
    void convertPixels(const Rect& rect);
    void applyShape();
    void reapplyShape();
    // Asks the window manager to turn the state on or off; a window not mapped yet has the state
    // written into its _NET_WM_STATE property instead, which the manager reads when it maps it
    // (it ignores requests for windows it does not manage).
    void setNetState(const char* state, bool on);
    // WM_HINTS: whether the window takes the focus, and whether it is mapped iconic.
    void writeWMHints(bool iconic);
    void writeMotifHints();
    // WM_NORMAL_HINTS for the client rectangle: its place and size, and the fixed size of a
    // window without sizing border, else the size limits.
    void writeNormalHints(const Rect& client);
    // WM_CLASS and _NET_WM_ICON from the window class.
    void writeClassHints();
    void readNetState();
    void refreshPosition();
    // The windows whose ancestors include this one.
    std::vector<X11Window*> windowsInside() const;
    // The window and those inside it hold no grab any more: the server ended them.
    void forgetGrabs();

    X11Display& display_;
    Display* dpy_;
    unsigned long xid_;
    X11Window* parent_ = nullptr;
    // Of a top-level window: the window inside it whose focus request the server refused because
    // this window was not mapped yet. It gets the focus when the window manager first focuses
    // this window, unless another request came since.
    X11Window* refusedFocus_ = nullptr;
    // Of a top-level window: the window inside it that had the focus last. When the window
    // manager focuses this window itself (as it does once it has mapped it), the focus goes
    // back there, as the system gives an activated window's focus back to its last child.
    X11Window* focusChild_ = nullptr;
    Rect client_;
    Rect restored_;
    bool visible_ = false;
    bool enabled_ = true;
    OsSizeState sizeState_ = OsSizeState::restored;
    std::string title_;
    OsRegion update_; // to repaint
    OsRegion dirty_;  // painted or moved, to show
    uint8_t opacity_ = 255;
    std::optional<OsColorRef> colorKey_;
    bool hasShape_ = false;
    OsRegion shape_;
    XImage* image_ = nullptr;
    XShmSegmentInfo shmInfo_{};
    bool usesShm_ = false;
    // The band's and the client's rows, image row for image row, where the visual's pixels are
    // not the surfaces' own (else the surfaces lie over the image's rows); malloc'd.
    uint8_t* surfaceRows_ = nullptr;
    std::unique_ptr<OsSurface> surface_;
    GC gc_ = nullptr;
    XIC inputContext_ = nullptr;
    bool captured_ = false;
    bool keyboardGrabbed_ = false;
    // The server destroyed the X window, with an ancestor's or at another program's request:
    // destroying it again is refused.
    bool destroyedByServer_ = false;
    std::shared_ptr<const OsCursor> cursor_;
    // The band's pixels: the top rows of the image, above the client's.
    std::unique_ptr<OsSurface> bandSurface_;
    OsRegion bandUpdate_; // band coordinates
    OsRegion bandDirty_;
    bool pointerInBand_ = false;
};

} // namespace vorn
