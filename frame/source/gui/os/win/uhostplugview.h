// UHostPlugView: one of the framework's own views offered as a plug-in editor (IPlugView), shown
// in a child window under the native parent the embedding component gives.
#pragma once

#include "gui/os/win/iplugview.h"

namespace vorn {

class UChildWindow;
class UView;

// GUI thread only. Between attached and removed it owns a UChildWindow that holds the view.
class UHostPlugView : public CmObject, public IPlugView
{
public:
    VORN_DECLARE_CMCLASS(UHostPlugView, CmObject)

    // Takes over the caller's reference to view.
    explicit UHostPlugView(UView* view);
    // A copy of the four fields, holding its own references.
    CmObject* clone() const override;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Asks the frame to resize this editor; kResultFalse without a frame.
    virtual tresult requestResize(const ViewRect& size);

    // Set by a creator whose view must keep its size: canResize then answers kResultFalse.
    void setFixedSize(bool fixed) { fixedSize_ = fixed; }
    // Hands the wrapped view (its reference) to the caller; the wrapper then holds none.
    UView* takeView();
    UView* getView() const { return view_; }
    UChildWindow* getChildWindow() const { return childWindow_; }

    // The editor steps both kinds of hosted views share. Shows the view (all attach bits on) in a
    // new child window under parent at the view's frame; null when the window cannot be shown.
    static UChildWindow* showInChildWindow(UView* view, NativeHandle parent);
    // Takes the view out of the window and closes the window.
    static void closeChildWindow(UChildWindow* window, UView* view);
    // (0, 0, width, height) of the window, else of the view; kResultFailed with neither.
    static tresult sizeOf(UChildWindow* window, UView* view, ViewRect* size);
    // The window takes the size; kResultFailed without one, kInvalidArgument for none.
    static tresult sizeWindow(UChildWindow* window, const ViewRect* size);

    tresult isPlatformTypeSupported(const char* type) override { return kResultTrue; }
    // Shows the view in a child window under the parent (any platform type); a base view's
    // controller becomes the window's controller.
    tresult attached(void* parent, const char* type) override;
    tresult removed() override;
    tresult onWheel(float distance) override;
    tresult onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers) override;
    tresult onKeyUp(char16_t key, int16_t keyCode, int16_t modifiers) override;
    tresult getSize(ViewRect* size) override;
    tresult onSize(ViewRect* newSize) override;
    tresult onFocus(bool state) override;
    tresult setFrame(IPlugFrame* frame) override;
    tresult canResize() override { return fixedSize_ ? kResultFalse : kResultTrue; }
    tresult checkSizeConstraint(ViewRect*) override { return canResize(); }

protected:
    // Releases the view and the frame; a child window still held is cancelled.
    ~UHostPlugView() override;

private:
    tresult key(char16_t key, int16_t keyCode, int16_t modifiers, bool down);

    UChildWindow* childWindow_ = nullptr;
    UView* view_ = nullptr;
    IPlugFrame* frame_ = nullptr;
    bool fixedSize_ = false;
};

} // namespace vorn
