// UChildWindow and UWrapViewIntoChildWindow: native child windows that come and go with the view
// tree, and the placeholder that moves a wrapped view's window.
#include "gui/os/win/uchildwindow.h"

#include "base/classfactory.h"
#include "gui/app/udesktop.h"
#include "gui/os/win/mswindow.h"

#include <climits>

namespace vorn {

// Gives framework windows a native window that is a child of another one, created on show or
// attach and given up on removal. On top of this, a view can be lifted out of its parent into such
// a window. Wrapping leaves a placeholder where the view was; the parent then moves, shows, hides
// or removes the placeholder, which passes this on to the window. The window holds a reference to
// the placeholder, but the placeholder only a plain pointer back, so detachHolder has to cut that
// pointer before the window goes.
MetaClass UChildWindow::metaClass("UChildWindow", nullptr, nullptr, &UWindow::metaClass);
MetaClass UWrapViewIntoChildWindow::metaClass("UWrapViewIntoChildWindow", nullptr, nullptr, &UChildWindow::metaClass);

// The view left in the parent in place of a wrapped view; it has no class name of its own.
class UWrapPlaceholderView : public UView
{
public:
    UWrapPlaceholderView(UWrapViewIntoChildWindow* holder, const URect& frame, uint32_t attachment)
        : UView(frame, ConstString()), holder_(holder)
    {
        // The placeholder takes over the view's attachment, so the parent lays it out as it did
        // the view, and unwrapping can read the value back.
        setAttachment(uint16_t(attachment));
    }

    void detachHolder() { holder_ = nullptr; }

    bool show() override
    {
        if (holder_)
            holder_->show();
        return UView::show();
    }
    bool hide() override
    {
        if (holder_)
            holder_->hide();
        return UView::hide();
    }
    bool setFrame(const URect& frame, bool redraw) override
    {
        // The base goes first, because followPlaceholder reads the new rectangle back through
        // getFrameRect.
        UView::setFrame(frame, redraw);
        if (holder_)
            holder_->followPlaceholder();
        return true;
    }
    // The placeholder's frame within its parent is unchanged here, but its position in the window
    // is not, so the child window has to be placed anew.
    bool ancestorMoved() override
    {
        if (holder_)
            holder_->followPlaceholder();
        return UView::ancestorMoved();
    }
    bool removed(UView* parent) override
    {
        if (holder_)
            holder_->hide();
        return UView::removed(parent);
    }
    bool attached(UView* parent) override
    {
        if (holder_)
            holder_->show();
        return UView::attached(parent);
    }

protected:
    ~UWrapPlaceholderView() override
    {
        // The placeholder outlived its holder's wrap: the window goes with it.
        if (UWrapViewIntoChildWindow* holder = holder_) {
            // Cleared before cancel, so that calls arriving here while the window closes do not
            // reach the holder again.
            holder_ = nullptr;
            holder->cancel();
        }
    }

private:
    UWrapViewIntoChildWindow* holder_;
};

// ---- UChildWindow ----

UChildWindow::UChildWindow()
{
    setSizeLimits(URect(0, 0, INT32_MAX, INT32_MAX));
    setFlag(kVisible, false);
    setFlag(kWantsAncestorSize | kWantsAncestorMove, true);
}

UChildWindow::UChildWindow(NativeHandle nativeParent, const URect& frame, uint32_t style, const ConstString& title)
    : UWindow(frame, style, title), initialSize_(frame.getWidth(), frame.getHeight()), nativeParent_(nativeParent)
{
    setFlag(kWantsAncestorSize | kWantsAncestorMove, true);
}

CmObject* UChildWindow::clone() const
{
    auto* copy = new UChildWindow(nativeParent_, getFrameRect(), getStyleFlags(), getTitle());
    // The constructor took the current size as the initial one. A window made at 800 x 600 and
    // since sized to 400 x 300 would otherwise give a copy with an initial size of 400 x 300.
    copy->initialSize_ = initialSize_;
    return copy;
}

bool UChildWindow::createPlatformWindow()
{
    // An existing native window is kept, so show and attached may come in either order.
    if (getPlatformWindow())
        return true;
    IPlatformWindow* platform = MsWindow::create(this, nativeParent_);
    if (!platform)
        return false;
    setPlatformWindow(platform);
    platform->release();
    return true;
}

bool UChildWindow::show()
{
    if (!createPlatformWindow())
        return false;
    return UWindow::show();
}

bool UChildWindow::attached(UView* parent)
{
    // A native parent given earlier wins. If the parent view is in no window, the handle stays 0.
    if (parent && !nativeParent_)
        if (UWindow* window = parent->getWindow())
            nativeParent_ = window->getNativeHandle();
    if (!createPlatformWindow())
        return false;
    if (parent) {
        UDesktop* desktop = UDesktop::instance();
        // After an earlier show the window may be listed already; the check keeps it from being
        // entered twice.
        if (!desktop->containsWindow(this))
            desktop->windowShown(this);
        // Inside a view the window is open as long as it is attached.
        setStateBits(kOpen, true);
    }
    return UWindow::attached(parent);
}

bool UChildWindow::removed(UView* parent)
{
    if (parent)
        if (UDesktop* desktop = UDesktop::peek(); desktop && desktop->containsWindow(this))
            desktop->windowRemoved(this);
    setPlatformWindow(nullptr);
    // Forgotten even when it was given to the constructor, so the next attach takes the handle of
    // the window it then joins.
    nativeParent_ = 0;
    UWindow::removed(parent);
    if (parent)
        setStateBits(kOpen, false);
    return true;
}

// ---- UWrapViewIntoChildWindow ----

UWrapViewIntoChildWindow::UWrapViewIntoChildWindow(UView* view)
    : wrappedView_(view), parentView_(view ? view->getParent() : nullptr)
{
}

UWrapViewIntoChildWindow::~UWrapViewIntoChildWindow()
{
    // Calls unwrapView and not unwrap, because the cancel in unwrap gives up a reference and this
    // object is already being destroyed.
    unwrapView();
    wrappedView_.reset();
    if (placeholder_) {
        // Reached when there was nothing to unwrap but a placeholder remains. It may live on in
        // the parent and must not keep a pointer to this object.
        placeholder_->detachHolder();
        placeholder_.reset();
    }
    parentView_.reset();
}

CmObject* UWrapViewIntoChildWindow::clone() const
{
    auto* copy = new UWrapViewIntoChildWindow(wrappedView_);
    copy->parentView_ = parentView_;
    copy->savedFrame_ = savedFrame_;
    copy->placeholder_ = placeholder_;
    return copy;
}

UView* UWrapViewIntoChildWindow::getPlaceholder() const
{
    return placeholder_.get();
}

bool UWrapViewIntoChildWindow::wrap()
{
    UView* view = wrappedView_;
    UView* parent = parentView_;
    if (!view || !parent || view->getParent() == this)
        return false;
    // Refuses a view that is itself the window, and one that has moved to another parent since
    // construction.
    UWindow* window = parent->getWindow();
    if (!window || window == view || view->getParent() != parent)
        return false;

    // The parent's reference comes back to us and goes on to this window.
    parent->removeView(view);
    savedFrame_ = view->getFrameRect();
    placeholder_ = IPtr<UWrapPlaceholderView>::adopt(new UWrapPlaceholderView(this, savedFrame_, view->getAttachment()));

    // The frame is split in two: the window takes the position, the view only the size. A view at
    // (20, 30, 120, 80) whose parent starts at (100, 50) in the window gives a window frame of
    // (120, 80, 220, 130) and a view frame of (0, 0, 100, 50).
    UPoint corner(savedFrame_.left, savedFrame_.top);
    parent->localToWindow(corner);
    URect size(0, 0, savedFrame_.getWidth(), savedFrame_.getHeight());
    view->setAttachment(0);
    view->setFrame(size, true);
    setFrame(URect(corner, size.getWidth(), size.getHeight()), false);
    addView(view);
    // Set before the placeholder joins the parent: its attached shows this window, which creates
    // the native window under this handle.
    nativeParent_ = window->getNativeHandle();

    // addView takes over one reference, so a second is needed for placeholder_ itself.
    placeholder_->addRef();
    parent->addView(placeholder_);
    return true;
}

bool UWrapViewIntoChildWindow::unwrap()
{
    if (!unwrapView())
        return false;
    // Must stay the last use of the object, as cancel may destroy it.
    cancel();
    return true;
}

bool UWrapViewIntoChildWindow::unwrapView()
{
    UView* view = wrappedView_;
    if (!view || view->getParent() != this || !removeView(view))
        return false;
    // The placeholder followed the parent's layout while the view was away, so its frame is the
    // current one; the saved frame serves only when there is no placeholder.
    view->setFrame(placeholder_ ? placeholder_->getFrameRect() : savedFrame_, true);
    uint32_t attachment = placeholder_ ? placeholder_->getAttachment() : view->getAttachment();
    if (parentView_) {
        parentView_->addView(view);
        if (placeholder_ && parentView_->removeView(placeholder_))
            placeholder_->release();
    } else {
        // Without a parent to take it, the reference that removeView handed back is given up here.
        view->release();
    }
    view->setAttachment(uint16_t(attachment));
    if (placeholder_) {
        // Detached before the reset: if this was the last reference, the placeholder's destructor
        // would otherwise call cancel on this window.
        placeholder_->detachHolder();
        placeholder_.reset();
    }
    return true;
}

void UWrapViewIntoChildWindow::followPlaceholder()
{
    if (!placeholder_ || !placeholder_->getParent())
        return;
    const URect& frame = placeholder_->getFrameRect();
    UPoint corner(frame.left, frame.top);
    placeholder_->getParent()->localToWindow(corner);
    setFrame(URect(corner, frame.getWidth(), frame.getHeight()), false);
    // The view stays at the window's origin and takes only the size; the offset is already in the
    // window's frame.
    if (wrappedView_ && wrappedView_->getParent() == this)
        wrappedView_->setFrame(URect(0, 0, frame.getWidth(), frame.getHeight()), true);
}

} // namespace vorn
