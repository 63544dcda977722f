// PlugViewWrapperView: the native child window a plug-in editor draws into, placed over its
// UPlugView in the view's window.
#pragma once

#include "gui/os/oswindow.h"
#include "gui/os/win/iplatformwindow.h"

#include <memory>

namespace vorn {

class UPlugView;

// Made per attachment of a UPlugView, which owns it; GUI thread only.
class PlugViewWrapperView : public CmObject, public IPlatformPlugViewWindow, private OsWindowListener
{
public:
    VORN_DECLARE_CMCLASS(PlugViewWrapperView, CmObject)

    // A child window "Plugin View" of size 0 under the native window of the view's window; one
    // reference for the caller, or null when the view has no native window.
    static IPlatformPlugViewWindow* createFor(UPlugView* view);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    // The copy points at the same window but does not own it.
    CmObject* clone() const override { return new PlugViewWrapperView(*this); }

    NativeHandle getHandle() override;
    void setRect(const URect& rect) override;
    const char* getPlatformType() override { return "HWND"; }
    // Lets the owning view attach its editor to the window; kResultOk.
    tresult attachPlugView() override;
    tresult dropFocus() override;

    OsWindow* getOsWindow() const { return window_; }

private:
    PlugViewWrapperView(UPlugView* owner, std::unique_ptr<OsWindow> window);
    PlugViewWrapperView(const PlugViewWrapperView& other);
    ~PlugViewWrapperView() override;

    // A new size of the native window goes to the editor through the owner's frame.
    void onFrameChanged(OsWindow& window) override;

    UPlugView* owner_;
    OsWindow* window_;
    bool ownsWindow_;
};

} // namespace vorn
