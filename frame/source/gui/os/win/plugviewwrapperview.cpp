// PlugViewWrapperView: creating the editor's child window, placing it and passing its size on.
#include "gui/os/win/plugviewwrapperview.h"

#include "base/classfactory.h"
#include "gui/app/uwindow.h"
#include "gui/os/osdisplay.h"
#include "gui/os/win/uplugview.h"

namespace vorn {

// Gives a plug-in editor a native child window of its own and keeps the two in step. createFor()
// makes the window under the view's native window and ties it to a new wrapper, which listens to
// it from then on. attachPlugView() passes the native handle to the owning view, setRect() moves
// the window, and size changes reported by the window travel back through the owner to the editor.
MetaClass PlugViewWrapperView::metaClass("PlugViewWrapperView", nullptr, nullptr, &CmObject::metaClass);

const FUID& IPlatformPlugViewWindow::iid()
{
    static const FUID id = FUID::fromInts(0xB6213A56, 0x78D9408F, 0xA6D6D1AB, 0xE7E72A54);
    return id;
}

IPlatformPlugViewWindow* PlugViewWrapperView::createFor(UPlugView* view)
{
    UWindow* window = view ? view->getWindow() : nullptr;
    OsWindow* parent = window ? window->getNativeWindow() : nullptr;
    if (!parent)
        return nullptr;
    OsWindowParams params;
    params.style = OsWindowStyle::kChild;
    params.parent = parent;
    params.clientRect = Rect(0, 0, 0, 0);
    params.title = "Plugin View";
    std::unique_ptr<OsWindow> native = OsDisplay::instance().createWindow(params, nullptr);
    if (!native)
        return nullptr;
    // The window still has size 0 here, and no wrapper listens to it until the constructor runs.
    native->show(OsShowCommand::showNoActivate);
    return new PlugViewWrapperView(view, std::move(native));
}

PlugViewWrapperView::PlugViewWrapperView(UPlugView* owner, std::unique_ptr<OsWindow> window)
    : owner_(owner), window_(window.release()), ownsWindow_(true)
{
    window_->setUserData(this);
    window_->setListener(this);
}

// The window's user data and listener stay with the original, so the copy gets no size changes.
// Its window pointer is good only while the original lives.
PlugViewWrapperView::PlugViewWrapperView(const PlugViewWrapperView& other)
    : CmObject(other), owner_(other.owner_), window_(other.window_), ownsWindow_(false)
{
}

PlugViewWrapperView::~PlugViewWrapperView()
{
    if (!ownsWindow_)
        return;
    // Both links are cut before the delete, so nothing the window reports while it goes can reach
    // this half-destroyed object.
    window_->setUserData(nullptr);
    window_->setListener(nullptr);
    delete window_;
}

tresult PlugViewWrapperView::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IPlatformPlugViewWindow>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

NativeHandle PlugViewWrapperView::getHandle()
{
    return window_->nativeHandle();
}

void PlugViewWrapperView::setRect(const URect& rect)
{
    window_->setClientRect(rect);
}

tresult PlugViewWrapperView::attachPlugView()
{
    if (owner_)
        owner_->attachEditor(window_->nativeHandle(), getPlatformType());
    return kResultOk;
}

tresult PlugViewWrapperView::dropFocus()
{
    OsWindow* focus = OsDisplay::instance().focusWindow();
    // The walk starts at the parent of the focus window, so it matches a focus that lies in a
    // window somewhere below window_.
    for (OsWindow* w = focus ? focus->parent() : nullptr; w; w = w->parent())
        if (w == window_) {
            // No window of the plug-in keeps the focus: it goes back to the view's window.
            if (window_->parent())
                window_->parent()->setFocus();
            break;
        }
    return kResultOk;
}

void PlugViewWrapperView::onFrameChanged(OsWindow& window)
{
    if (!owner_)
        return;
    Rect client = window.clientRect();
    // The editor gets a size without a position: a client area 400 wide and 300 high gives {0, 0,
    // 400, 300} wherever it lies.
    ViewRect size{0, 0, client.getWidth(), client.getHeight()};
    owner_->resizeView(owner_->getPlugView(), &size);
}

} // namespace vorn
