// MsWindow: the native window of a UWindow, made from the window's kind and style, and the window
// procedure that turns the native window's events into framework calls; modal states, tooltips,
// the size grip and layered-window transparency.
#pragma once

#include "base/fstring.h"
#include "gui/app/ukeycode.h"
#include "gui/os/oswindow.h"
#include "gui/os/win/iplatformwindow.h"

#include <memory>
#include <vector>

namespace vorn {

class UWindow;

// Owned by its UWindow through the platform object; the UWindow is not retained. GUI thread only.
class MsWindow : public CmObject, public IPlatformWindow, private OsWindowListener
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
    struct Tooltip
    {
        UView* view = nullptr; // the tool id; not retained
        Rect rect;             // client coordinates
        String text;
        int32_t maxWidth = 0;
    };

    // The native window for the UWindow's kind and style, under parent (a native handle, or 0 to
    // choose the parent the kind asks for); one reference for the caller, or null when the
    // native window cannot be made.
    static IPlatformWindow* create(UWindow* window, NativeHandle parent);
    // The MsWindow behind a platform object; no reference added; null for anything else.
    static MsWindow* toMsWindow(FUnknown* platform);
    // The MsWindow that a native window's user data holds, or null.
    static MsWindow* fromNative(OsWindow* native);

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
    // The key record of a native key event: named keys carry their key type and no character,
    // other keys the character they produce (a letter or digit key without one its own, in
    // lower case); the modifiers are those held with the key.
    static UKeyCode keyCodeOf(const OsKeyEvent& event);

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

    UWindow* getWindow() const { return window_; }
    OsWindow* getOsWindow() const { return native_; }
    OsWindow* getSizeGrip() const { return sizeGrip_; }
    OsWindow* getTooltipWindow() const { return tooltipWindow_; }
    const std::vector<Tooltip>& getTooltips() const { return tooltips_; }
    int32_t getWindowKind() const { return kind_; }

private:
    MsWindow(UWindow* window, std::unique_ptr<OsWindow> native, std::unique_ptr<OsWindow> sizeGrip,
             std::unique_ptr<OsWindow> tooltipWindow);
    MsWindow(const MsWindow& other);

    // Tells the UWindow the native frame.
    void syncFrame();
    void placeSizeGrip();
    bool isLayered() const;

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

    UWindow* window_ = nullptr;
    OsWindow* native_ = nullptr;
    OsWindow* sizeGrip_ = nullptr;
    OsWindow* tooltipWindow_ = nullptr;
    bool ownsNative_ = false;
    int32_t kind_ = 0;
    int32_t modalState_ = kNotModal;
    std::vector<Tooltip> tooltips_;
};

} // namespace vorn
