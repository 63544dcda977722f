// OsGLContext: an OpenGL rendering context with the drawable it renders to, on a native window
// through GLX under X11 or off screen through an EGL pixel buffer.
#pragma once

#include "base/rect.h"

#include <cstdint>
#include <memory>

namespace vorn {

class OsWindow;

// The pixel format asked for: always double-buffered with 16 depth and 8 stencil bits; with
// rgba also 8 bits for each of red, green, blue and alpha, else the colour depth is left to the
// system.
struct OsGLFormat
{
    bool rgba = true;
};

// A context is used on one thread at a time, the one that made it current; nothing is locked.
class OsGLContext
{
public:
    enum class Kind
    {
        glx,       // on a GL child window of an X11 window
        offscreen, // on an EGL pixel buffer
    };

    // On an X11 window of the running X11 display: GLX on a child window covering the window's
    // client area. On any other window (the headless backend) or without a window: an off-screen
    // pixel buffer of size; for a window, swapBuffers then copies the picture into the window's
    // pixels. With share, the new context shares that one's display lists and textures; it must be
    // of the same kind. Null when OpenGL is not available or the context cannot be made.
    static std::unique_ptr<OsGLContext> create(OsWindow* window, const OsGLFormat& format, Point size,
                                               OsGLContext* share);
    // Whether an off-screen context can be made on this machine (opens the EGL display).
    static bool isOffscreenAvailable();
    // Closes the process-wide EGL display that off-screen contexts use, when it was opened; every
    // off-screen context must be gone. True.
    static bool closeOffscreenDisplay();
    // Makes no context current on the calling thread; false when the system refused.
    static bool releaseCurrent();

    // Destroys the rendering context and its drawable; it is not made un-current first.
    virtual ~OsGLContext() = default;
    OsGLContext(const OsGLContext&) = delete;
    OsGLContext& operator=(const OsGLContext&) = delete;

    virtual Kind kind() const = 0;
    // Makes this context current on the calling thread with its drawable; false when refused.
    virtual bool makeCurrent() = 0;
    // Shows the back buffer; false when refused, or for an off-screen context of a window when
    // the window has gone or the context is not current.
    virtual bool swapBuffers() = 0;
    // Gives the drawable a new size (at least 1 x 1).
    virtual bool resize(Point size) = 0;

protected:
    OsGLContext() = default;
};

} // namespace vorn
