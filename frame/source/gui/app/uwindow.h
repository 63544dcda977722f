// UWindow: the view at the root of a window's tree, bound to a native window through its platform
// object: kind and style, opening and closing, frame and size state, shape and opacity, painting.
#pragma once

#include "gui/graphics/ubrush.h"
#include "gui/os/oswindow.h"
#include "gui/os/win/iplatformwindow.h"
#include "gui/view/uview.h"

namespace vorn {

// The window's own and client coordinates coincide: its frameRect is its client area on the
// screen (a child window's: in its native parent's client area), its sizeRect (0, 0, width,
// height). GUI thread only.
class UWindow : public UView
{
public:
    VORN_DECLARE_CMCLASS(UWindow, UView)

    // Style bits of getStyleFlags.
    enum Style : uint32_t
    {
        kResizable = 0x1,
        kMaximizable = 0x4,
        kMinimizeCaption = 0x8, // with kFramed: caption, system menu and minimise box
        kSystemCaption = 0x10,  // with kFramed: caption and system menu
        kCaption = 0x40,        // with kFramed: caption
        kFramed = 0x80,
        kSizeGrip = 0x800,      // with kResizable
        kNeverActivate = 0x10000,
        kTopmost = 0x200000,
        kAnimated = 0x400000,
        kOwnDeviceContext = 0x800000,
    };

    // State bits of getState.
    enum State : uint32_t
    {
        kOwnMenuBar = 0x08,
        kCollectingUpdates = 0x10,
        kStoredStateApplied = 0x20,
        kOpen = 0x100,
        kOpening = 0x200,
        kClosing = 0x400,
    };

    // Size states.
    enum SizeState : int32_t
    {
        kRestored = 0,
        kMinimized = 1,
        kMaximized = 2,
    };

    // Mouse-event kinds of onMouseEvent.
    enum MouseEventKind : int32_t
    {
        kMouseMoved = 0,
        kMouseLeft = 1,
        kMouseDown = 2,
        kMouseUp = 3,
    };

    // A closed window with an empty frame and no style bits.
    UWindow();
    // A closed window whose client area is clientRect (in screen coordinates); no style bits.
    UWindow(const URect& clientRect, const ConstString& title);
    UWindow(const URect& clientRect, uint32_t style, const ConstString& title);

    // 0 document window or dialog, 1 panel, 2 modal dialog, 3 popup, 4 full-screen window,
    // 5 desktop, 6 overlay window, 7 child window, 8 offscreen window.
    virtual int32_t getWindowKind() const { return 0; }
    // Whether placing the window keeps it inside the visible monitor area.
    virtual bool keepsInsideMonitor() const { return true; }

    // Makes the platform window when there is none (see MsWindow::create), shows it, attaches
    // the shown views and registers with the desktop. False when the native window cannot be made.
    bool open();
    // Tells the views they leave, hides the native window and leaves the desktop; false when not
    // open. byUser marks the user's close request.
    virtual bool close(bool byUser = false);
    // Closes without asking, sends "Window Canceled" to the controller and releases the caller's
    // reference: the window may be gone on return.
    virtual void cancel();
    bool isOpen() const { return (state_ & kOpen) != 0; }
    bool isClosing() const { return (state_ & kClosing) != 0; }
    uint32_t getState() const { return state_; }
    // True while draw runs.
    bool isPainting() const { return painting_; }

    // A window that is not open opens; an open one shows its native window.
    bool show() override;
    bool hide() override;
    bool setEnabled(bool enable) override;

    uint32_t getStyleFlags() const { return style_; }
    void setStyleFlags(uint32_t flags) { style_ = flags; }

    // The platform object; null while the window has none. setPlatformWindow retains the new one;
    // null destroys the native window (the draw device goes first).
    IPlatformWindow* getPlatformWindow() const { return platform_; }
    void setPlatformWindow(IPlatformWindow* platform);
    // The native window of the platform object; null when there is none.
    OsWindow* getNativeWindow() const;
    // 0 when there is no platform window.
    NativeHandle getNativeHandle() const;

    // The owner window (kept in front of it); not retained.
    UWindow* getOwner() const { return owner_; }
    void setOwner(UWindow* owner) { owner_ = owner; }
    // The controller, retained; null when none.
    FUnknown* getController() const { return controller_; }
    void setController(FUnknown* controller);
    // The focus view the window remembers; not retained (forgetView drops it).
    UView* getFocusView() const { return focusView_; }
    virtual void setFocusView(UView* view) { focusView_ = view; }

    // {minimum width, minimum height, maximum width, maximum height}; 0 is no limit. Values of 0
    // or less keep the old limit.
    void setSizeLimits(const URect& limits);
    const URect& getSizeLimits() const { return sizeLimits_; }
    // Limits the proposed size rectangle to the size limits; true when nothing changed.
    virtual bool constrainSize(URect& proposed) const;
    // Moves and sizes the native window (screen coordinates; a child window's in its native
    // parent); the frame follows what the native window reports.
    bool setFrame(const URect& frame, bool redraw) override;
    void setPosition(const UPoint& position);
    // Gives the client area the size (constrained by the limits).
    void setSize(const UPoint& size);
    // The native window reports its outer rectangle and the client rectangle placed in it:
    // updates the frame when it differs.
    void setPlatformFrame(const URect& outer, const URect& client);

    int32_t getSizeState() const { return sizeState_; }
    // Minimises, maximises or restores the native window and remembers the state; nothing when
    // equal.
    void setSizeState(int32_t state);
    bool isMinimized() const { return sizeState_ == kMinimized; }
    bool isMaximized() const { return sizeState_ == kMaximized; }

    // Raises the native window and makes it active.
    void activate();
    bool isActive() const { return active_; }
    // Activation as the native window reports it, passed on to the desktop; activating the
    // active window does nothing.
    virtual void setActive(bool state);

    // Whole-window opacity, 0 to 1.
    void setOpacity(float alpha);
    float getOpacity() const { return alpha_; }
    // Retains the shape and applies it to the native window; null removes the shape.
    void setShape(IPlatformRegion* shape);
    IPlatformRegion* getShape() const { return shape_; }

    // The entry of the native window's mouse events: kind (MouseEventKind), client point,
    // buttons (for a press or release the button, 1 left, 2 middle, 4 right; for a move the
    // buttons held) and modifiers (OsModifier bits). The window becomes the desktop's hover
    // window (the previous one hears that the mouse left). Moves keep the hover view (the
    // tracking view): it keeps the mouse while it answers mouseMoved true, and lets it go
    // through mouseExited when the mouse leaves it; then the innermost view under the mouse
    // whose mouseEntered accepts becomes the new one. A press is recorded with the controller
    // (and dropped when the controller takes it as the second press of a double click), then
    // routed by mouseDown; when a view captured the mouse meanwhile, the window holds the mouse
    // capture until the last button is released and that view gets every move. A release goes
    // to the tracking view first and, when it does not take it, to mouseUp; leaving the window
    // drops the tracking view. While a press is being handled, further presses are not routed, moves are
    // dropped and releases reach the tracking view only.
    virtual void onMouseEvent(int32_t kind, const UPoint& point, uint32_t buttons, uint32_t modifiers);
    // Finds and keeps the hover view for the client point; true when a view has the mouse.
    bool trackHover(const UPoint& point);
    // A view that moved asks for a re-check of the hover: when it is the tracking view or one of
    // its ancestors, and no press is being handled and no menu is open, one coalesced
    // "handleMouseMove" is posted to the window. The window cancels its posted messages when it
    // goes, so none reaches a destroyed window.
    void postMouseMove(UView* view);
    // The last mouse position the native window reported (client coordinates); false when the
    // mouse has not been over the window since it last left.
    bool getMouseLocation(UPoint& point) const;
    // "handleMouseMove": the hover is checked again at the last mouse position; 1. Others go
    // to the view.
    int64_t notify(FMessage* message) override;

    // Starts (true) or ends collecting updates and answers the previous state.
    bool collectUpdates(bool on);
    // Paints the invalid areas now.
    void redraw();

    // While set, every other window refuses invalidation. Null clears it.
    static void setOnlyRepaintWindow(UWindow* window);
    static UWindow* getOnlyRepaintWindow();

    void setBackgroundBrush(const UBrush& brush);
    const FString& getTitle() const { return title_; }
    void setTitle(const ConstString& title);

    Point clientToScreen(const Point& p) const;
    Point screenToClient(const Point& p) const;

    // Retains the new tracking view, releasing the previous one after telling it mouseExited.
    void setTrackingView(UView* view);
    UView* getTrackingView() const { return trackingView_; }
    // Drops the view as tracking view (releasing it) and as focus view, then tells the desktop
    // viewDestroyed.
    void forgetView(UView* view);

    // Marks the client-coordinate rectangle in the native update region; false while the window
    // is not shown or another window is the only one to repaint.
    bool invalidRect(const URect& rect) override;
    bool isCollectingUpdates() const override { return (state_ & kCollectingUpdates) != 0; }
    bool isShown() const override { return isOpen() && isVisible(); }
    bool isAttached() const override { return isOpen(); }
    UWindow* getWindow() const override { return const_cast<UWindow*>(this); }
    const UBrush& getBackgroundBrush() const override { return background_; }
    // Paints drawContent and drawSubViews on the rectangle (client coordinates).
    bool draw(const URect& updateRect) override;
    // Makes the window's screen device on the first request (none without native window).
    UDrawDevice* getDrawDevice(UPoint& origin) override;
    UPoint& addOffsetToWindow(UPoint& point) const override;
    uint32_t getMouseButtons() const override;
    // The views leave; the window no longer counts as open.
    bool removed(UView* parent) override;

protected:
    // Closes the window when open; the draw device goes before the native window.
    ~UWindow() override;

    void setStateBits(uint32_t bits, bool on) { state_ = on ? (state_ | bits) : (state_ & ~bits); }

private:
    void frameChanged(const URect& frame);
    // Releases the tracking view without telling it.
    void dropTrackingView();
    // Makes the window the desktop's hover window, telling the previous one that the mouse left;
    // false when that released this window (the caller holds a reference).
    bool becomeHoverWindow();
    void endPressCapture();

    IPtr<IPlatformWindow> platform_;
    IPtr<IPlatformRegion> shape_;
    IPtr<FUnknown> controller_;
    FString title_;
    uint32_t style_ = 0;
    uint32_t state_ = 0;
    int32_t sizeState_ = kRestored;
    URect sizeLimits_ = URect(0, 0, 0, 0);
    float alpha_ = 1.0f;
    bool active_ = false;
    bool painting_ = false;
    UBrush background_;
    UWindow* owner_ = nullptr;
    UView* focusView_ = nullptr;
    UView* trackingView_ = nullptr;
    UPoint mouseLocation_;
    bool hasMouseLocation_ = false;
    // Set from a press whose handling captured the mouse (captureMouse) until no button is
    // held: the window holds the mouse capture.
    bool pressCapture_ = false;
    // Set while a press is handled, and when a view captured the mouse meanwhile.
    bool handlingPress_ = false;
    bool captureRequested_ = false;
};

} // namespace vorn
