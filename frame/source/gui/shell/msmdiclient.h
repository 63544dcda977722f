// MsMdiClient, the client window of the multiple-document frame: the native window inside the
// frame window's client area in which the document windows live, with their activation,
// maximising, minimising, tiling, cascading and the keys that switch and close them.
#pragma once

#include "base/rect.h"
#include "gui/app/ukeycode.h"
#include "gui/os/oswindow.h"
#include "gui/os/win/iplatformwindow.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class MsWindow;
class UWindow;

// One instance at most, made by the frame window's creation and destroyed before the frame
// window goes. The document windows are not owned: each platform window enters when it is made
// and leaves when it is destroyed. GUI thread only.
class MsMdiClient final : private OsWindowListener
{
public:
    // How tile arranges the document windows.
    enum class Tiling
    {
        sideBySide, // columns from left to right
        stacked,    // rows from top to bottom
    };

    // The background of the client area where no document window covers it.
    static constexpr uint32_t kWorkspaceColour = 0xABABAB;
    // The offset from one cascaded window to the next.
    static constexpr int32_t kCascadeStep = 24;

    // Makes the client window as a child of the frame's native window, filling its client
    // area, and makes it the instance. Null when the native window cannot be made or an
    // instance exists.
    static std::unique_ptr<MsMdiClient> create(OsWindow& frame);
    // The client of the frame window; null when there is none.
    static MsMdiClient* instance();
    // The client when the platform window is one of its document windows, else null.
    static MsMdiClient* clientOf(const MsWindow* window);

    ~MsMdiClient();
    MsMdiClient(const MsMdiClient&) = delete;
    MsMdiClient& operator=(const MsMdiClient&) = delete;

    OsWindow* getNativeWindow() const { return native_.get(); }
    NativeHandle getNativeHandle() const { return native_->nativeHandle(); }
    // The client area's size, in its own coordinates.
    Rect getArea() const;

    // --- The platform windows call these

    // A document window whose native window was made in the client.
    void childCreated(MsWindow* child);
    // The document window's native window goes: the next shown one becomes active.
    void childDestroyed(MsWindow* child);
    // The document window was shown (it becomes the active one, maximised when its window asks
    // for it or another is maximised) or hidden (the next shown one becomes active).
    void childShown(MsWindow* child, bool shown);
    // Minimises (hidden until restored or activated), maximises (filling the client area; the
    // other maximised window is restored) or restores the document window (UWindow size
    // states); the UWindow hears the new state. Nothing for an unknown window or an equal state.
    void setChildSizeState(MsWindow* child, int32_t state);
    // The frame window's client area changed: the client fills it again.
    void fitToFrame();
    // The frame window was activated or deactivated: on activation the active document window
    // becomes the desktop's active window again.
    void frameActivated(bool active);
    // The frame window's or a maximised document window's title changed: the frame's caption
    // shows "frame title - [document title]" while a document window is maximised.
    void updateFrameTitle();

    // --- Document windows

    // Brings the document window to the front and makes it the active one: the previous one
    // is deactivated, a minimised one is restored, and while another is maximised this one is
    // maximised in its place. It gets the keyboard focus. False for a window that is not a
    // document window of the client.
    bool activate(MsWindow* child);
    // Ctrl+F6: the active window goes to the back and the next one becomes active; backwards
    // (Ctrl+Shift+F6) the backmost one becomes active. Minimised and hidden windows are
    // skipped. False when no other window can become active.
    bool activateNext(bool backwards);
    // The active document window; null when none.
    UWindow* getActiveChild() const;
    // The maximised document window; null when none.
    UWindow* getMaximizedChild() const;
    // The document windows from front to back; minimised and hidden ones included.
    std::vector<UWindow*> getChildren() const;
    // The size state of a document window as the client keeps it (UWindow size states); -1 for
    // a window that is not one of its own.
    int32_t getChildSizeState(const UWindow* window) const;

    // Arranges the shown, not minimised document windows overlapping from the top left, each
    // kCascadeStep further right and down and three quarters of the client area in size; the
    // front window ends on top, furthest down. A maximised window is restored first. When the
    // steps would carry a window past the client area, the next one starts at the top left again.
    void cascade();
    // Arranges the same windows without overlap, filling the client area, the front window
    // first: up to three in one line (columns side by side or rows stacked), more in a grid of
    // ceil(sqrt(n)) columns (rows when stacked), the last lines taking one window more.
    void tile(Tiling how);

    // The keys of the client: Ctrl+F6 and Ctrl+Shift+F6 switch the active window, Ctrl+F4
    // closes it (as its close box does). True when the key was one of them and did something.
    bool handleKey(const UKeyCode& key);

private:
    struct Child
    {
        MsWindow* window = nullptr;
        int32_t sizeState = 0;
        Rect restored; // the client rectangle when restored, in the client's coordinates
    };

    explicit MsMdiClient(std::unique_ptr<OsWindow> native);

    Child* find(const MsWindow* window);
    const Child* find(const UWindow* window) const;
    // Whether the window is shown and not minimised: it can be active.
    bool canActivate(const Child& child) const;
    // Activates the frontmost window that can be active, other than the one given; with none
    // the client has no active window.
    void activateFrontmost(const MsWindow* except);
    void moveToFront(MsWindow* window);
    void placeChild(const Child& child, const Rect& rect);
    // The shown, not minimised windows from back to front, a maximised one restored first.
    std::vector<Child*> arrangeable();

    void onPaint(OsWindow& window, OsGraphics& g, const Rect& area) override;
    void onFrameChanged(OsWindow& window) override;
    // The server gives the keys to the client window while the pointer is over the workspace:
    // they are the frame window's, as every key typed into the program is its key handling's.
    bool onKey(OsWindow& window, const OsKeyEvent& event) override;

    std::unique_ptr<OsWindow> native_;
    std::vector<Child> children_; // front first
    MsWindow* active_ = nullptr;
};

} // namespace vorn
