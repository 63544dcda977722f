// UPlugView: a framework view that shows a plug-in's editor in a native child window, forwarding
// keys, focus and wheel turns to it and answering its resize requests.
#pragma once

#include "gui/os/win/iplugview.h"
#include "gui/view/uview.h"

namespace vorn {

// The resize an editor asks of the view that shows it: the view takes the new size (keeping its
// top-left corner) and, with inFrameResize set meanwhile, its window grows or shrinks by the same
// amount. kResultOk; the caller has checked the editor and the size.
tresult resizeForEditor(UView& view, bool& inFrameResize, const ViewRect& newSize);

// GUI thread only. Every call into the plug-in that can fail by an exception is guarded: the
// exception is reported (see setAlertHandler) and the operation goes on as not handled.
class UPlugView : public UView, public IPlugFrame
{
public:
    VORN_DECLARE_CMCLASS(UPlugView, UView)

    // Shows the texts of plug-in exception alerts; null shows nothing.
    using AlertHandler = void (*)(const String& text);
    static void setAlertHandler(AlertHandler handler);

    // Takes over the caller's reference to view. A framework view handed out as IPlugView comes
    // back as itself; otherwise a new UPlugView of the editor's size. Null (view released) when
    // the editor does not support "HWND". A resizable editor's view gets the attribute
    // "CanResize" = 1.
    static UView* create(IPlugView* view);

    // Takes over the reference to view; no "CanResize" attribute.
    UPlugView(const URect& frame, const ConstString& name, IPlugView* view);
    // A copy with the same editor, wrapper window and plug-in, holding its own references.
    CmObject* clone() const override;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return UView::addRef(); }
    uint32_t release() override { return UView::release(); }

    // The plug-in whose name the exception alert shows; not owned.
    void setPlugin(CmObject* plugin, const ConstString& name);
    IPlugView* getPlugView() const { return plugView_; }
    IPlatformPlugViewWindow* getWrapperWindow() const { return wrapperWindow_; }
    // The plug-in's editor attached to the native window (guarded).
    void attachEditor(NativeHandle handle, const char* type);
    // Shows the exception alert when a plug-in is set.
    void reportPluginException();

    // The "Wheel" message with its "Distance": 1 when the editor took it.
    int64_t notify(FMessage* message) override;
    bool keyDown(const UKeyCode& key) override;
    bool keyUp(const UKeyCode& key) override;
    void onFocusGained() override;
    void onFocusLost() override;
    // Refused (true, nothing changed) while the view's window is resized for the plug-in.
    bool setFrame(const URect& frame, bool redraw) override;
    bool ancestorMoved() override;
    bool sizeChanged(const URect& previousSize) override;
    // The editor's size rules; true when the proposal stands.
    bool checkSize(URect& proposed) override;
    // Asks the controllers of the base views and windows above, nearest first, for the value
    // under the point; false when none names one.
    bool getParameterAt(const UPoint& point, bool hitTest, UValue*& value, String& name) override;
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;

    // IPlugFrame: the editor asks for a new size.
    tresult resizeView(IPlugView* view, ViewRect* newSize) override;

protected:
    // Releases the editor, then the wrapper window.
    ~UPlugView() override;

private:
    // The view's rectangle in window coordinates.
    URect windowRect() const;

    IPlugView* plugView_ = nullptr;
    bool inFrameResize_ = false;
    IPtr<IPlatformPlugViewWindow> wrapperWindow_;
    CmObject* plugin_ = nullptr;
    String pluginName_;
};

} // namespace vorn
