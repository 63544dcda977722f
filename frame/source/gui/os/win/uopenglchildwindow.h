// UOpenGLChildWindow: a child window whose native window carries an OpenGL context and whose
// drawing is done by a renderer object.
#pragma once

#include "gui/os/win/iopengl.h"
#include "gui/os/win/uchildwindow.h"

namespace vorn {

class MsOpenGLContext;

// The context object is made with the window and lives as long as it; its drawable and rendering
// context are made when the window is attached and has a native window, and freed when it is
// removed, before its native window goes. The renderer is told attached, then draw for every paint, then removed
// when the window leaves its parent, after which the window no longer holds it. GUI thread only.
class UOpenGLChildWindow : public UChildWindow, public IOpenGLWindow
{
public:
    VORN_DECLARE_CMCLASS(UOpenGLChildWindow, UChildWindow)

    // Own device context (0x800000) and 0x200.
    static constexpr uint32_t kStyle = 0x800200;

    // No native parent and no title.
    explicit UOpenGLChildWindow(const URect& frame);
    UOpenGLChildWindow(NativeHandle nativeParent, const URect& frame, const ConstString& title);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return UChildWindow::addRef(); }
    uint32_t release() override { return UChildWindow::release(); }
    // The same frame, native parent, title, pixel-format kind and shared context, with a context
    // of its own that is not made yet and no renderer.
    CmObject* clone() const override;

    void setRenderer(IOpenGLRenderer* renderer) override;
    void setSharedContext(IOpenGLContext* context) override;

    // The renderer draws; false, drawing nothing, without one.
    bool draw(const URect& updateRect) override;
    // Makes the context on the native window and tells the renderer; false when the window has no
    // native window or the context cannot be made.
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;
    // The drawable follows every size change of the window.
    bool sizeChanged(const URect& previousSize) override;

    IOpenGLContext* getContext() const;
    IOpenGLRenderer* getRenderer() const { return renderer_; }
    int32_t getPixelFormatKind() const { return pixelFormat_; }

    // The class id {28901D25-C199-49F1-84BD-BFDEE51AC551} creates one with the frame
    // (0, 0, 640, 480), answered as its IOpenGLWindow.
    static FUnknown* createInstance();

protected:
    ~UOpenGLChildWindow() override;

private:
    MsOpenGLContext* context_ = nullptr;
    IOpenGLRenderer* renderer_ = nullptr;
    IOpenGLContext* sharedContext_ = nullptr;
    int32_t pixelFormat_ = 14;
};

} // namespace vorn
