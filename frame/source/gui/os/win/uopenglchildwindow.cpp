// UOpenGLChildWindow: the context's life with the window, the renderer calls and the class
// record of the OpenGL window.
#include "gui/os/win/uopenglchildwindow.h"

#include "base/classfactory.h"
#include "base/fuid.h"
#include "gui/os/win/msopenglcontext.h"

namespace vorn {

namespace {

const MetaClass gOpenGLWindowClass(nullptr, &UOpenGLChildWindow::createInstance, IOpenGLWindow::iid().data(), nullptr);

template <class T>
void replace(T*& held, T* object)
{
    if (object)
        object->addRef();
    if (held)
        held->release();
    held = object;
}

} // namespace

MetaClass UOpenGLChildWindow::metaClass("UOpenGLChildWindow", nullptr, nullptr, &UChildWindow::metaClass);

UOpenGLChildWindow::UOpenGLChildWindow(const URect& frame) : UOpenGLChildWindow(0, frame, ConstString(u""))
{
}

UOpenGLChildWindow::UOpenGLChildWindow(NativeHandle nativeParent, const URect& frame, const ConstString& title)
    : UChildWindow(nativeParent, frame, kStyle, title), context_(new MsOpenGLContext())
{
    setFlag(kVisible, true);
}

UOpenGLChildWindow::~UOpenGLChildWindow()
{
    replace<IOpenGLRenderer>(renderer_, nullptr);
    replace<IOpenGLContext>(sharedContext_, nullptr);
    context_->release();
}

FUnknown* UOpenGLChildWindow::createInstance()
{
    return static_cast<IOpenGLWindow*>(new UOpenGLChildWindow(URect(0, 0, 640, 480)));
}

tresult UOpenGLChildWindow::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IOpenGLContext>(static_cast<IOpenGLContext*>(context_), iid, obj))
        return kResultOk;
    if (obj && answerInterface<IOpenGLWindow>(this, iid, obj))
        return kResultOk;
    return UChildWindow::queryInterface(iid, obj);
}

CmObject* UOpenGLChildWindow::clone() const
{
    auto* copy = new UOpenGLChildWindow(getNativeParent(), getFrameRect(), getTitle());
    copy->pixelFormat_ = pixelFormat_;
    copy->setSharedContext(sharedContext_);
    return copy;
}

IOpenGLContext* UOpenGLChildWindow::getContext() const
{
    return context_;
}

void UOpenGLChildWindow::setRenderer(IOpenGLRenderer* renderer)
{
    replace(renderer_, renderer);
}

void UOpenGLChildWindow::setSharedContext(IOpenGLContext* context)
{
    replace(sharedContext_, context);
}

bool UOpenGLChildWindow::draw(const URect&)
{
    if (!renderer_)
        return false;
    renderer_->draw(context_);
    return true;
}

bool UOpenGLChildWindow::attached(UView* parent)
{
    if (!UChildWindow::attached(parent))
        return false;
    context_->setSize(Point(getWidth(), getHeight()));
    IPlatformWindow* platform = getPlatformWindow();
    if (!platform)
        return false;
    const bool created = context_->create(platform, pixelFormat_, sharedContext_);
    if (renderer_)
        renderer_->attached(context_);
    return created;
}

bool UOpenGLChildWindow::removed(UView* parent)
{
    if (renderer_) {
        renderer_->removed(context_);
        setRenderer(nullptr);
    }
    // The drawable lives on the native window, which the base destroys.
    context_->detachFromWindow();
    return UChildWindow::removed(parent);
}

bool UOpenGLChildWindow::sizeChanged(const URect& previousSize)
{
    const bool result = UChildWindow::sizeChanged(previousSize);
    context_->setSize(Point(getWidth(), getHeight()));
    return result;
}

} // namespace vorn
