// MsOpenGLContext: making the drawable and rendering context, the context operations, the class
// record of the stand-alone context and the termination procedure.
#include "gui/os/win/msopenglcontext.h"

#include "base/classfactory.h"
#include "base/fuid.h"
#include "base/onetimeprocedure.h"
#include "gui/os/osdisplay.h"
#include "gui/os/oswindow.h"

namespace vorn {

namespace {

// The null window makes the context an off-screen one. A context that could not be made is
// released, so the caller gets a working one or null.
FUnknown* createStandaloneContext()
{
    auto* context = new MsOpenGLContext();
    if (!context->create(nullptr, MsOpenGLContext::kDefaultKind, nullptr)) {
        context->release();
        return nullptr;
    }
    // The class has several interface bases, so the cast settles which one the returned pointer
    // refers to.
    return static_cast<IOpenGLContext*>(context);
}

const MetaClass gStandaloneContextClass(nullptr, &createStandaloneContext, MsOpenGLContext::standaloneClassId().data(),
                                        nullptr);

const OneTimeProcedure gCloseOffscreenDisplay(false, &OsGLContext::closeOffscreenDisplay, "MsOpenGLContext", 50);

} // namespace

MetaClass MsOpenGLContext::metaClass("MsOpenGLContext", nullptr, nullptr, &CmObject::metaClass);

const FUID& MsOpenGLContext::standaloneClassId()
{
    // A local static is built on the first call, so the class record above can use the id during
    // static initialisation, whatever the order.
    static const FUID id = FUID::fromInts(0x25D0541A, 0x9A574A35, 0x878EEEA8, 0x86B60011);
    return id;
}

tresult MsOpenGLContext::queryInterface(const uint8_t* iid, void** obj)
{
    // A null obj skips both interface tests and is left to the base class.
    if (obj && (answerInterface<IOpenGLContext>(this, iid, obj) || answerInterface<IPlatformOpenGLContext>(this, iid, obj)))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

// Only the size is taken over. Until create succeeds on the copy, makeCurrent and swapBuffers
// answer kResultFalse.
CmObject* MsOpenGLContext::clone() const
{
    auto* copy = new MsOpenGLContext();
    copy->size_ = size_;
    return copy;
}

tresult MsOpenGLContext::makeCurrent()
{
    return gl_ && gl_->makeCurrent() ? kResultOk : kResultFalse;
}

tresult MsOpenGLContext::releaseCurrent()
{
    // This acts on the thread, not on this object: it lets go of whichever context is current,
    // even another one's.
    return OsGLContext::releaseCurrent() ? kResultOk : kResultFalse;
}

tresult MsOpenGLContext::swapBuffers()
{
    return gl_ && gl_->swapBuffers() ? kResultOk : kResultFalse;
}

IOpenGLContext* MsOpenGLContext::createSharedContext()
{
    auto* shared = new MsOpenGLContext();
    // The size must be set before createOn, which passes it to the new drawable.
    shared->size_ = size_;
    if (!gl_ || !shared->createOn(window_, pixelFormat_, this)) {
        shared->release();
        return nullptr;
    }
    return shared;
}

bool MsOpenGLContext::create(IPlatformWindow* window, int32_t kind, IOpenGLContext* share)
{
    NativeHandle handle = 0;
    if (window) {
        handle = window->getNativeHandle();
        // Handle 0 means off screen to createOn, so a window that has no handle yet must fail here
        // instead of getting an off-screen context.
        if (!handle)
            return false;
    }
    return createOn(handle, kind, share);
}

bool MsOpenGLContext::createOn(NativeHandle window, int32_t kind, IOpenGLContext* share)
{
    // A context is made once; detachFromWindow has to free it before it can be made again.
    if (gl_)
        return false;
    OsWindow* native = nullptr;
    if (window) {
        native = OsDisplay::instance().findWindow(window);
        if (!native)
            return false;
    }
    OsGLContext* shareGl = nullptr;
    if (share) {
        CmObject* object = toCmObject(share);
        // The share may be any implementation of the interface, so its class is checked before the
        // cast that reads gl_.
        if (!object || !object->isTypeOf("MsOpenGLContext", false))
            return false;
        shareGl = static_cast<MsOpenGLContext*>(object)->gl_.get();
        if (!shareGl)
            return false;
        // From here on the thread has no current context, even if the creation below fails; the
        // caller has to call makeCurrent again.
        OsGLContext::releaseCurrent();
    }
    OsGLFormat format;
    format.rgba = kind == kDefaultKind;
    gl_ = OsGLContext::create(native, format, size_, shareGl);
    if (!gl_)
        return false;
    // Recorded only on success, so a failed attempt leaves the window and the kind as they were.
    window_ = window;
    pixelFormat_ = kind;
    return true;
}

void MsOpenGLContext::detachFromWindow()
{
    gl_.reset();
    window_ = 0;
}

void MsOpenGLContext::setSize(const Point& size)
{
    // Kept even without a context, since createOn uses it for the next one.
    size_ = size;
    if (gl_)
        gl_->resize(size);
}

} // namespace vorn
