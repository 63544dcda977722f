// UWindow: the native window behind the view tree, opening and closing, painting and updates.
#include "gui/app/uwindow.h"

#include "base/classfactory.h"
#include "gui/app/udesktop.h"
#include "gui/os/osdisplay.h"
#include "gui/os/osgraphics.h"
#include "gui/os/win/uscreen.h"

namespace vorn {

MetaClass UWindow::metaClass("UWindow", nullptr, nullptr, &UView::metaClass);

namespace {

UWindow* gOnlyRepaintWindow = nullptr;

} // namespace

UWindow::UWindow(const URect& clientRect, const ConstString& title)
    : title_(title), background_(UColor(uint32_t(0xFFFFFF)))
{
    setRects(clientRect, URect(0, 0, clientRect.getWidth(), clientRect.getHeight()));
}

UWindow::~UWindow()
{
    close();
    if (gOnlyRepaintWindow == this)
        gOnlyRepaintWindow = nullptr;
    if (trackingView_) {
        trackingView_->release();
        trackingView_ = nullptr;
    }
    if (UDesktop* desktop = UDesktop::peek())
        desktop->windowRemoved(this);
    // The screen device draws on the native window's surface: it goes first.
    releaseDrawDevice();
    native_.reset();
}

bool UWindow::open()
{
    if (isOpen())
        return true;
    if (!native_) {
        OsWindowParams params;
        params.style = OsWindowStyle::kCaption | OsWindowStyle::kSystemMenu | OsWindowStyle::kAppWindow;
        params.clientRect = frameRect_;
        params.title = title_.text8() ? std::string(title_.text8()) : std::string();
        native_ = OsDisplay::instance().createWindow(params, this);
        if (!native_)
            return false;
        native_->setUserData(this);
    }
    state_ |= kOpen;
    native_->show(OsShowCommand::show);
    if (isVisible())
        attached(nullptr);
    UDesktop::instance()->windowShown(this);
    native_->invalidateAll();
    return true;
}

bool UWindow::close()
{
    if (!isOpen())
        return false;
    state_ |= kClosing;
    if (isVisible())
        removed(nullptr);
    if (native_)
        native_->show(OsShowCommand::hide);
    state_ &= ~(kOpen | kClosing);
    if (UDesktop* desktop = UDesktop::peek())
        desktop->windowRemoved(this);
    return true;
}

bool UWindow::collectUpdates(bool on)
{
    bool previous = isCollectingUpdates();
    state_ = on ? (state_ | kCollectingUpdates) : (state_ & ~kCollectingUpdates);
    return previous;
}

void UWindow::redraw()
{
    if (native_ && isShown())
        native_->update();
}

void UWindow::setOnlyRepaintWindow(UWindow* window)
{
    gOnlyRepaintWindow = window;
}

UWindow* UWindow::getOnlyRepaintWindow()
{
    return gOnlyRepaintWindow;
}

Point UWindow::clientToScreen(const Point& p) const
{
    if (native_)
        return native_->clientToScreen(p);
    return Point(p.x + frameRect_.left, p.y + frameRect_.top);
}

Point UWindow::screenToClient(const Point& p) const
{
    if (native_)
        return native_->screenToClient(p);
    return Point(p.x - frameRect_.left, p.y - frameRect_.top);
}

void UWindow::setTrackingView(UView* view)
{
    if (view == trackingView_)
        return;
    if (view)
        view->addRef();
    UView* previous = trackingView_;
    trackingView_ = view;
    if (previous) {
        UPoint p(native_ ? native_->mousePosition() : Point());
        previous->windowToLocal(p);
        previous->mouseExited(p);
        previous->release();
    }
}

void UWindow::forgetView(UView* view)
{
    if (view && view == trackingView_) {
        trackingView_ = nullptr;
        view->release();
    }
    if (UDesktop* desktop = UDesktop::peek())
        desktop->viewDestroyed(view);
}

bool UWindow::invalidRect(const URect& rect)
{
    if (!native_ || !isShown())
        return false;
    if (gOnlyRepaintWindow && gOnlyRepaintWindow != this)
        return false;
    native_->invalidate(rect);
    return true;
}

bool UWindow::draw(const URect& updateRect)
{
    bool wasPainting = painting_;
    painting_ = true;
    drawContent(updateRect);
    drawSubViews(updateRect);
    painting_ = wasPainting;
    return true;
}

UDrawDevice* UWindow::getDrawDevice(UPoint& origin)
{
    // The screen device registers itself in drawDevice_; the window keeps the reference it was
    // made with and gives it back when it goes (or when the native surface is replaced).
    if (!drawDevice_ && native_)
        new UScreen(this);
    return UView::getDrawDevice(origin);
}

UPoint& UWindow::addOffsetToWindow(UPoint& point) const
{
    point = UPoint(0, 0);
    return point;
}

uint32_t UWindow::getMouseButtons() const
{
    return native_ ? OsDisplay::instance().mouseButtons() : 0;
}

void UWindow::onPaint(OsWindow&, OsGraphics&, const Rect& area)
{
    UPoint origin(0, 0);
    UDrawDevice* device = getDrawDevice(origin);
    if (!device)
        return;
    // The device is limited to the area being painted for the pass, as a paint context would be.
    URect saved;
    device->getClipRect(saved);
    device->setClipRect(URect(area));
    draw(URect(area));
    device->setClipRect(saved);
    device->release();
}

void UWindow::onFrameChanged(OsWindow& window)
{
    Rect client = window.clientRect();
    bool resized = client.getWidth() != frameRect_.getWidth() || client.getHeight() != frameRect_.getHeight();
    setRects(URect(client), URect(0, 0, client.getWidth(), client.getHeight()));
    // A resized native surface is a new one: the screen device is made again on the next request.
    if (resized)
        releaseDrawDevice();
}

} // namespace vorn
