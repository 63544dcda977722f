// UPlugViewObsolete, the view that shows an editor of the older editor interface in a native
// window of its own, and UHostPlugViewObsolete, a framework view offered through that interface.
#pragma once

#include "gui/os/oswindow.h"
#include "gui/os/win/iplugviewobsolete.h"
#include "gui/view/uview.h"

#include <memory>

namespace vorn {

class UChildWindow;

// Between attached and removed the view owns its native window ("UPlugViewWindowClassOld",
// "Plugin View") and is an idle client of the controller, passing every "Idle" to the editor.
// No call into the editor is guarded. GUI thread only.
class UPlugViewObsolete : public UView, public IPlugFrameObsolete, private OsWindowListener
{
public:
    VORN_DECLARE_CMCLASS(UPlugViewObsolete, UView)

    static constexpr const char* kWindowClass = "UPlugViewWindowClassOld";

    // Takes over the caller's reference. A framework view handed out as an older editor comes
    // back as itself; otherwise a new view of the editor's size (0 x 0 without the extension).
    // Null for no editor.
    static UView* create(IPlugViewObsolete* editor);

    // Takes over the reference to the editor.
    UPlugViewObsolete(const URect& frame, const ConstString& name, IPlugViewObsolete* editor);
    // Takes its own reference to the same editor; it refers to the same native window but never
    // destroys it: only the view that made the window does.
    UPlugViewObsolete(const UPlugViewObsolete& other);
    CmObject* clone() const override { return new UPlugViewObsolete(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return UView::addRef(); }
    uint32_t release() override { return UView::release(); }

    IPlugViewObsolete* getPlugView() const { return plugView_; }
    OsWindow* getNativeEditorWindow() const { return window_; }
    bool isResizing() const { return inFrameResize_; }

    // "Idle" gives the editor idle time; "Wheel" its "Distance": 1 when the editor took it.
    int64_t notify(FMessage* message) override;
    bool keyDown(const UKeyCode& key) override;
    bool keyUp(const UKeyCode& key) override;
    void onFocusGained() override;
    void onFocusLost() override;
    // Refused (true, nothing changed) while a resize the editor asked for is carried out.
    bool setFrame(const URect& frame, bool redraw) override;
    bool sizeChanged(const URect& previousSize) override;
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;

    // IPlugFrameObsolete: kResultFalse for another editor, no size or while resizing.
    tresult resizeView(IPlugViewObsolete* view, ViewRect* newSize) override;

protected:
    ~UPlugViewObsolete() override;

private:
    IPtr<IPlugViewObsolete2> extension() const;
    URect windowRect() const;
    void destroyWindow();

    // The native window's procedure: keys go to the framework's dispatch first, a new size is a
    // resize request of the editor, a click in it gives the view the focus.
    bool onKey(OsWindow& window, const OsKeyEvent& event) override;
    void onFrameChanged(OsWindow& window) override;
    void onMouse(OsWindow& window, const OsMouseEvent& event) override;

    IPlugViewObsolete* plugView_ = nullptr;
    OsWindow* window_ = nullptr;
    bool ownsWindow_ = false;
    bool inFrameResize_ = false;
};

// A framework view as an older editor: shown in a child window under the parent the host gives.
// GUI thread only.
class UHostPlugViewObsolete : public CmObject, public IPlugViewObsolete2
{
public:
    VORN_DECLARE_CMCLASS(UHostPlugViewObsolete, CmObject)

    // Takes over the caller's reference to the view.
    explicit UHostPlugViewObsolete(UView* view);
    // Takes the same child window, view and frame, with references of its own to the view and
    // the frame; only the original closes the child window.
    UHostPlugViewObsolete(const UHostPlugViewObsolete& other);
    CmObject* clone() const override { return new UHostPlugViewObsolete(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Hands the wrapped view (its reference) to the caller.
    UView* takeView();
    UView* getView() const { return view_; }
    UChildWindow* getChildWindow() const { return childWindow_; }
    IPlugFrameObsolete* getFrame() const { return frame_; }

    tresult attached(NativeHandle parent) override;
    tresult removed() override;
    tresult idle() override { return kResultOk; }
    tresult onWheel(float) override { return kResultOk; }
    tresult onKeyDown(char character, uint8_t keyCode, uint8_t modifiers) override;
    tresult onSize(ViewRect* size) override;
    tresult onFocus(bool state) override;
    tresult getSize(ViewRect* size) override;
    tresult setFrame(IPlugFrameObsolete* frame) override;
    tresult onKeyUp(char character, uint8_t keyCode, uint8_t modifiers) override;

protected:
    ~UHostPlugViewObsolete() override;

private:
    tresult key(char character, uint8_t keyCode, uint8_t modifiers, bool down);

    UChildWindow* childWindow_ = nullptr;
    bool ownsChildWindow_ = true;
    UView* view_ = nullptr;
    IPlugFrameObsolete* frame_ = nullptr;
};

} // namespace vorn
