// MsOpenGLContext: the OpenGL rendering context of an OpenGL window, or a stand-alone one drawn
// off screen.
#pragma once

#include "gui/os/osglcontext.h"
#include "gui/os/win/iopengl.h"
#include "gui/os/win/iplatformwindow.h"

#include <memory>

namespace vorn {

// A context owns its drawable and rendering context and frees them when it goes; it neither
// releases the thread's current context nor destroys the window. Contexts made without a window
// draw into off-screen pixel buffers of the process-wide EGL display (which stands in for the
// hidden window of the system), closed by the termination procedure "MsOpenGLContext". GUI
// thread, or the one thread that uses the context; nothing is locked.
class MsOpenGLContext : public CmObject, public IOpenGLContext, public IPlatformOpenGLContext
{
public:
    VORN_DECLARE_CMCLASS(MsOpenGLContext, CmObject)

    // The class id of a stand-alone context: {25D0541A-9A57-4A35-878E-EEA886B60011}.
    static const FUID& standaloneClassId();
    // The pixel-format kind of OpenGL windows and stand-alone contexts.
    static constexpr int32_t kDefaultKind = 14;

    MsOpenGLContext() = default;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    // A context of the same kind and size that has not been made: a copy never frees the
    // original's handles.
    CmObject* clone() const override;

    int32_t getPixelFormatKind() override { return pixelFormat_; }
    tresult makeCurrent() override;
    tresult releaseCurrent() override;
    const Point* getSize() override { return &size_; }
    tresult swapBuffers() override;
    IOpenGLContext* createSharedContext() override;

    bool create(IPlatformWindow* window, int32_t kind, IOpenGLContext* share) override;
    void setSize(const Point& size) override;

    // Frees the drawable and rendering context before the native window they were made on goes;
    // create may then make them again. The pixel-format kind and size stay.
    void detachFromWindow();

    // The native window drawn on; 0 off screen.
    NativeHandle getWindowHandle() const { return window_; }
    bool hasRenderContext() const { return gl_ != nullptr; }

protected:
    ~MsOpenGLContext() override = default;

private:
    bool createOn(NativeHandle window, int32_t kind, IOpenGLContext* share);

    int32_t pixelFormat_ = 0;
    Point size_;
    NativeHandle window_ = 0;
    std::unique_ptr<OsGLContext> gl_;
};

} // namespace vorn
