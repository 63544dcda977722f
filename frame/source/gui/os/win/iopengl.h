// The OpenGL interfaces: a rendering context, its platform side, an OpenGL window and the
// renderer object that draws into one.
#pragma once

#include "base/fobject.h"
#include "base/rect.h"

namespace vorn {

class IPlatformWindow;

// Results are 0 for done and 1 for failed. Every operation belongs to the thread that uses the
// context.
class IOpenGLContext : public FUnknown
{
public:
    // {08C8678E-E799-4A9F-B5BF-2AD56094918F}
    static const FUID& iid();

    // The pixel-format kind last set successfully; 0 before.
    virtual int32_t getPixelFormatKind() = 0;
    // Makes the context current on the calling thread; 1 when it has no drawable or rendering
    // context, or the system refused.
    virtual tresult makeCurrent() = 0;
    // Makes no context current on the calling thread.
    virtual tresult releaseCurrent() = 0;
    // Width and height of the drawable; valid while the context lives.
    virtual const Point* getSize() = 0;
    // Shows the back buffer; 1 without a drawable.
    virtual tresult swapBuffers() = 0;
    // A new context on the same window with the same pixel-format kind and size that shares this
    // one's lists, with one reference for the caller; null when it cannot be made.
    virtual IOpenGLContext* createSharedContext() = 0;
};

// Attaching a context to a window and sizing it.
class IPlatformOpenGLContext : public FUnknown
{
public:
    // {92377B2B-B1EC-4008-939B-ADCE900A17C7}
    static const FUID& iid();

    // Makes the drawable and the rendering context on the platform window's native window, or
    // off screen without one; kind 14 asks for 8-bit red, green, blue and alpha. With share the
    // lists of that context are shared. False when any step fails or the context was made already.
    virtual bool create(IPlatformWindow* window, int32_t kind, IOpenGLContext* share) = 0;
    virtual void setSize(const Point& size) = 0;
};

// Told about the context of an OpenGL window: attached once it exists, draw for every paint,
// removed before the window lets go of the renderer.
class IOpenGLRenderer : public FUnknown
{
public:
    virtual void attached(IOpenGLContext* context) = 0;
    virtual void removed(IOpenGLContext* context) = 0;
    virtual void draw(IOpenGLContext* context) = 0;
};

class IOpenGLWindow : public FUnknown
{
public:
    // {28901D25-C199-49F1-84BD-BFDEE51AC551}, also the class id that creates an OpenGL window.
    static const FUID& iid();

    // Each keeps the new object with a reference of its own and lets go of the previous one;
    // null is allowed.
    virtual void setRenderer(IOpenGLRenderer* renderer) = 0;
    virtual void setSharedContext(IOpenGLContext* context) = 0;
};

} // namespace vorn
