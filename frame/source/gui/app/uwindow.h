// UWindow: the view at the root of a window's tree, bound to a native window: opening and
// closing, painting the tree, the update region and the window's draw device.
#pragma once

#include "gui/graphics/ubrush.h"
#include "gui/os/oswindow.h"
#include "gui/view/uview.h"

#include <memory>

namespace vorn {

// The window's own and client coordinates coincide: its frameRect is its client area on the
// screen, its sizeRect (0, 0, width, height). GUI thread only.
class UWindow : public UView, private OsWindowListener
{
public:
    VORN_DECLARE_CMCLASS(UWindow, UView)

    // State bits of getState.
    enum State : uint32_t
    {
        kOwnMenuBar = 0x08,
        kCollectingUpdates = 0x10,
        kStoredStateApplied = 0x20,
        kOpen = 0x100,
        kClosing = 0x400,
    };

    // A closed window whose client area is clientRect in screen coordinates.
    UWindow(const URect& clientRect, const ConstString& title);

    // 0: a document window or non-modal dialog.
    virtual int32_t getWindowKind() const { return 0; }

    // Makes the native window on the process-wide display when there is none, shows it, attaches
    // the shown views and registers with the desktop. False when the display refuses the window.
    bool open();
    // Tells the views they leave, hides the native window and leaves the desktop; false when not
    // open.
    bool close();
    bool isOpen() const { return (state_ & kOpen) != 0; }
    bool isClosing() const { return (state_ & kClosing) != 0; }
    uint32_t getState() const { return state_; }
    // True while draw runs.
    bool isPainting() const { return painting_; }

    // Starts (true) or ends collecting updates and answers the previous state.
    bool collectUpdates(bool on);
    // Paints the invalid areas now.
    void redraw();

    // While set, every other window refuses invalidation. Null clears it.
    static void setOnlyRepaintWindow(UWindow* window);
    static UWindow* getOnlyRepaintWindow();

    // Null before the first open.
    OsWindow* getNativeWindow() const { return native_.get(); }
    void setBackgroundBrush(const UBrush& brush) { background_.assign(brush); }

    Point clientToScreen(const Point& p) const;
    Point screenToClient(const Point& p) const;

    // Retains the new tracking view, releasing the previous one after telling it mouseExited.
    void setTrackingView(UView* view);
    UView* getTrackingView() const { return trackingView_; }
    // Drops the view as tracking view (releasing it), then tells the desktop viewDestroyed.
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

protected:
    // Closes the window when open; the draw device goes before the native window.
    ~UWindow() override;

private:
    void onPaint(OsWindow& window, OsGraphics& g, const Rect& area) override;
    void onFrameChanged(OsWindow& window) override;
    void onCloseRequest(OsWindow& window) override { close(); }

    std::unique_ptr<OsWindow> native_;
    FString title_;
    uint32_t state_ = 0;
    bool painting_ = false;
    UBrush background_;
    UView* trackingView_ = nullptr;
};

} // namespace vorn
