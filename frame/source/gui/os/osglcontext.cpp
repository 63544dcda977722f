// OsGLContext over GLX (a GL child window inside an X11 window) and over EGL pixel buffers.
#include "gui/os/osglcontext.h"

#include "gui/os/osdisplay.h"
#include "gui/os/ossurface.h"
#include "gui/os/oswindow.h"
#include "gui/os/x11backend.h"
#include "gui/os/x11window.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

// Makes OpenGL contexts of two kinds behind one interface: one draws into an EGL pixel buffer, the
// other into a GLX child window. OsGLContext::create picks the kind from the window and the
// running display backend, and refuses a share context of the other kind. Off-screen contexts use
// one process-wide EGL display, opened on first need and remembered even when opening failed.
// Their swapBuffers copies the picture into the window's pixels, while GLX leaves showing it to
// the X server. closeOffscreenDisplay may run only after the last off-screen context is gone,
// since their destructors still use that display.
struct OffscreenDisplay
{
    EGLDisplay display = EGL_NO_DISPLAY;
    // Kept apart from display, because EGL_NO_DISPLAY stands both for not yet opened and for could
    // not be opened.
    bool tried = false;
};

OffscreenDisplay& offscreen()
{
    static OffscreenDisplay state;
    return state;
}

// The surfaceless platform of Mesa where there is one (no window system needed), else the
// default display.
EGLDisplay offscreenDisplay()
{
    OffscreenDisplay& state = offscreen();
    if (state.tried)
        return state.display;
    // Set before the attempt, so a failure is remembered too and is not tried again until
    // closeOffscreenDisplay resets the state.
    state.tried = true;
    EGLDisplay display = EGL_NO_DISPLAY;
    // Without a display this asks for the client extensions; an EGL that has none answers null,
    // hence the test below.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Both tests are needed: eglGetProcAddress may return a pointer for a function the library
    // does not support.
    if (extensions && std::string_view(extensions).find("EGL_MESA_platform_surfaceless") != std::string_view::npos &&
        getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Also reached when the surfaceless platform is present but gave no display.
    if (display == EGL_NO_DISPLAY)
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0;
    EGLint minor = 0;
    if (display != EGL_NO_DISPLAY && !eglInitialize(display, &major, &minor))
        display = EGL_NO_DISPLAY;
    state.display = display;
    return display;
}

class OffscreenContext : public OsGLContext
{
public:
    static std::unique_ptr<OffscreenContext> create(OsWindow* window, const OsGLFormat& format, Point size,
                                                    OffscreenContext* share)
    {
        EGLDisplay display = offscreenDisplay();
        // The API binding belongs to the thread and starts as OpenGL ES, so desktop OpenGL is
        // bound before the context is made.
        if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API))
            return nullptr;
        std::vector<EGLint> attributes = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                          EGL_DEPTH_SIZE, 16, EGL_STENCIL_SIZE, 8};
        if (format.rgba)
            attributes.insert(attributes.end(), {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8});
        attributes.push_back(EGL_NONE);
        EGLConfig config = nullptr;
        EGLint count = 0;
        // eglChooseConfig also succeeds when no configuration matches, so the count has to be
        // tested as well.
        if (!eglChooseConfig(display, attributes.data(), &config, 1, &count) || count < 1)
            return nullptr;
        // From here on an early return destroys the half-built object; the destructor frees only
        // what was made.
        std::unique_ptr<OffscreenContext> context(new OffscreenContext(display, config, window));
        context->context_ = eglCreateContext(display, config, share ? share->context_ : EGL_NO_CONTEXT, nullptr);
        // This first resize creates the pixel buffer; there is no older one to replace yet.
        if (context->context_ == EGL_NO_CONTEXT || !context->resize(size))
            return nullptr;
        return context;
    }

    ~OffscreenContext() override
    {
        // EGL puts off destroying a context while it is current, so it is released first, as far
        // as this thread holds it.
        if (eglGetCurrentContext() == context_ && context_ != EGL_NO_CONTEXT)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface_ != EGL_NO_SURFACE)
            eglDestroySurface(display_, surface_);
        if (context_ != EGL_NO_CONTEXT)
            eglDestroyContext(display_, context_);
    }

    Kind kind() const override { return Kind::offscreen; }

    bool makeCurrent() override
    {
        // Bound again because the calling thread need not be the one that created the context.
        return eglBindAPI(EGL_OPENGL_API) && eglMakeCurrent(display_, surface_, surface_, context_);
    }

    // A window shows the picture: the buffer's rows (bottom first, RGBA) become its pixels.
    bool swapBuffers() override
    {
        if (!window_)
            return true;
        // Looked up anew: the window may have gone while the context stayed.
        OsWindow* window = OsDisplay::instance().findWindow(window_);
        // glReadPixels reads from whichever context is current, so another one would deliver the
        // wrong picture.
        if (!window || eglGetCurrentContext() != context_)
            return false;
        OsSurface& target = window->surface();
        // Only the overlap is copied: a 100 x 80 buffer on a 90 x 100 window fills 90 x 80 pixels
        // at the top left and leaves the rest.
        const int32_t width = std::min(size_.x, target.width());
        const int32_t height = std::min(size_.y, target.height());
        std::vector<uint8_t> rows(size_t(size_.x) * size_t(size_.y) * 4);
        glFinish();
        glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        const OsPixels& pixels = target.pixels();
        for (int32_t y = 0; y < height; ++y) {
            // Counted from size_.y and not from height, so a shorter window keeps the top of the
            // picture: with 80 rows, y 0 reads row 79.
            const uint8_t* source = rows.data() + size_t(size_.y - 1 - y) * size_t(size_.x) * 4;
            uint32_t* line = reinterpret_cast<uint32_t*>(pixels.data + size_t(y) * size_t(pixels.stride));
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = source + size_t(x) * 4;
                const uint32_t a = p[3];
                // Adding 127 rounds to the nearest value, and the result never exceeds the alpha:
                // channel 255 with alpha 128 gives (32640 + 127) / 255 = 128.
                auto premultiply = [a](uint32_t channel) { return (channel * a + 127) / 255; };
                line[x] = (a << 24) | (premultiply(p[0]) << 16) | (premultiply(p[1]) << 8) | premultiply(p[2]);
            }
        }
        target.markDirty();
        return true;
    }

    bool resize(Point size) override
    {
        size.x = std::max(size.x, 1);
        size.y = std::max(size.y, 1);
        const EGLint attributes[] = {EGL_WIDTH, size.x, EGL_HEIGHT, size.y, EGL_NONE};
        // The new buffer is made before the old one is given up, so a failure leaves the context
        // with its old buffer and size.
        EGLSurface surface = eglCreatePbufferSurface(display_, config_, attributes);
        if (surface == EGL_NO_SURFACE)
            return false;
        // A current context is bound to its surface as well, so it has to move to the new buffer
        // before the old one is destroyed. The old picture is not carried over.
        const bool wasCurrent = context_ != EGL_NO_CONTEXT && eglGetCurrentContext() == context_;
        if (wasCurrent)
            eglMakeCurrent(display_, surface, surface, context_);
        if (surface_ != EGL_NO_SURFACE)
            eglDestroySurface(display_, surface_);
        surface_ = surface;
        size_ = size;
        return true;
    }

private:
    OffscreenContext(EGLDisplay display, EGLConfig config, OsWindow* window)
        : display_(display), config_(config), window_(window ? window->nativeHandle() : 0)
    {
    }

    EGLDisplay display_;
    EGLConfig config_;
    // The handle and not the pointer, so that swapBuffers can notice a window that is gone; 0
    // means there is no window to copy to.
    uintptr_t window_;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;
    Point size_;
};

// A GL window's side as X can take it: X reads sizes in 16 bits, so a wider one arrived as
// another size (70,000 as 4,464), and its parent shows no more than kLargestXSize anyway.
unsigned xSize(int32_t side)
{
    // The lower bound counts too: X answers a width or height of 0 with an error, so 0 becomes 1.
    return unsigned(std::clamp(side, 1, x11::kLargestXSize));
}

// A child window of the framework's X window with the visual of the chosen format, so the
// pixels the backend puts on the framework window never cover the GL picture. It selects no
// input: the pointer's events go to the framework window below.
class GlxContext : public OsGLContext
{
public:
    static std::unique_ptr<GlxContext> create(Display* display, ::Window parent, const OsGLFormat& format, Point size,
                                              GlxContext* share)
    {
        int errorBase = 0;
        int eventBase = 0;
        if (!glXQueryExtension(display, &errorBase, &eventBase))
            return nullptr;
        std::vector<int> attributes = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE,
                                       GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, GLX_DEPTH_SIZE, 16, GLX_STENCIL_SIZE, 8};
        if (format.rgba)
            attributes.insert(attributes.end(),
                              {GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8});
        attributes.push_back(0);
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes.data(), &count);
        if (!configs || count < 1) {
            // An empty list can still be an allocated one.
            if (configs)
                XFree(configs);
            return nullptr;
        }
        // The configuration is a handle of its own and outlives the array it was listed in.
        GLXFBConfig config = configs[0];
        XFree(configs);
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
        if (!visual)
            return nullptr;
        std::unique_ptr<GlxContext> context(new GlxContext(display));
        // The visual may differ from the parent's, and X then refuses the window unless it brings
        // its own colormap and border pixel.
        context->colormap_ = XCreateColormap(display, parent, visual->visual, AllocNone);
        XSetWindowAttributes windowAttributes = {};
        windowAttributes.colormap = context->colormap_;
        windowAttributes.border_pixel = 0;
        // With no background the server does not paint over the GL picture when the window is
        // exposed or resized.
        windowAttributes.background_pixmap = None;
        context->window_ = XCreateWindow(display, parent, 0, 0, xSize(size.x), xSize(size.y), 0, visual->depth,
                                         InputOutput, visual->visual, CWColormap | CWBorderPixel | CWBackPixmap,
                                         &windowAttributes);
        XFree(visual);
        if (!context->window_)
            return nullptr;
        XMapWindow(display, context->window_);
        context->context_ = glXCreateNewContext(display, config, GLX_RGBA_TYPE, share ? share->context_ : nullptr, True);
        // Waits until the server has handled the requests, so the window exists there before the
        // context is handed out.
        XSync(display, False);
        if (!context->context_)
            return nullptr;
        return context;
    }

    ~GlxContext() override
    {
        // The context goes before the window it draws to, and the window before its colormap. A
        // context current on this thread is released first, since GLX puts off destroying it
        // otherwise.
        if (context_) {
            if (glXGetCurrentContext() == context_)
                glXMakeCurrent(display_, None, nullptr);
            glXDestroyContext(display_, context_);
        }
        if (window_)
            XDestroyWindow(display_, window_);
        if (colormap_)
            XFreeColormap(display_, colormap_);
        // Sends the destroy requests now; they would otherwise wait in Xlib's buffer.
        XFlush(display_);
    }

    Kind kind() const override { return Kind::glx; }
    bool makeCurrent() override { return glXMakeCurrent(display_, window_, context_); }
    bool swapBuffers() override
    {
        // GLX reports no result for a swap, so this cannot tell a failure.
        glXSwapBuffers(display_, window_);
        return true;
    }
    bool resize(Point size) override
    {
        XResizeWindow(display_, window_, xSize(size.x), xSize(size.y));
        XFlush(display_);
        return true;
    }

private:
    explicit GlxContext(Display* display) : display_(display) {}

    Display* display_;
    ::Window window_ = 0;
    Colormap colormap_ = 0;
    GLXContext context_ = nullptr;
};

} // namespace

std::unique_ptr<OsGLContext> OsGLContext::create(OsWindow* window, const OsGLFormat& format, Point size,
                                                 OsGLContext* share)
{
    if (window) {
        if (auto* x11 = dynamic_cast<X11Display*>(&OsDisplay::instance())) {
            // This test makes the static_cast below valid. A failure on an X11 window gives null
            // and does not fall back to a pixel buffer.
            if (share && share->kind() != Kind::glx)
                return nullptr;
            // The handle is used as an X window only when the display knows it as this very
            // object.
            if (x11->findWindow(window->nativeHandle()) != window)
                return nullptr;
            return GlxContext::create(x11->display(), ::Window(window->nativeHandle()), format, size,
                                      static_cast<GlxContext*>(share));
        }
    }
    if (share && share->kind() != Kind::offscreen)
        return nullptr;
    return OffscreenContext::create(window, format, size, static_cast<OffscreenContext*>(share));
}

bool OsGLContext::isOffscreenAvailable()
{
    return offscreenDisplay() != EGL_NO_DISPLAY;
}

bool OsGLContext::closeOffscreenDisplay()
{
    OffscreenDisplay& state = offscreen();
    if (state.display != EGL_NO_DISPLAY)
        eglTerminate(state.display);
    // Clears tried as well, so the next off-screen request opens the display anew.
    state = OffscreenDisplay();
    return true;
}

bool OsGLContext::releaseCurrent()
{
    bool released = true;
    // Each call stands left of the &&, so the GLX context is released even when EGL refused.
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
        released = eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) && released;
    if (glXGetCurrentContext())
        released = glXMakeCurrent(glXGetCurrentDisplay(), None, nullptr) && released;
    return released;
}

} // namespace vorn
