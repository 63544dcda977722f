// The desktop's screen geometry (monitors, the main area, placement, the mouse position), the
// parameter under the mouse and its access interface for components.
#include "gui/app/udesktop.h"

#include "collect/cmarray.h"
#include "gui/app/udesktopaccess.h"
#include "gui/os/osdisplay.h"
#include "gui/os/oswindow.h"
#include "gui/os/platforminfo.h"

#include <algorithm>

namespace vorn {

namespace {

// Windows narrower than this on the primary monitor take the whole main area instead.
constexpr int32_t kMinimumPrimaryWidth = 100;
// The frame of a document window: a framed, captioned, sizable window of kind 0.
constexpr int32_t kDocumentWindowStyle = 0xFD;

// The rectangles kept for the process, made on first use and never destroyed, so that callers
// may hold them past exit-time destruction.
URect& mainScreenRect()
{
    static URect* rect = new URect;
    return *rect;
}

URect& maxDocumentSize()
{
    static URect* rect = new URect;
    return *rect;
}

} // namespace

int32_t UDesktop::getMonitorCount() const
{
    const int32_t count = PlatformInfo::instance()->countMonitors();
    // At least 1 is answered, so the loop in getMonitorAt makes an attempt even when the platform
    // counts none.
    return count > 0 ? count : 1;
}

int32_t UDesktop::getPrimaryMonitor() const
{
    return PlatformInfo::instance()->getPrimaryMonitorIndex();
}

bool UDesktop::getMonitorRect(int32_t index, bool workArea, URect& rect) const
{
    if (index < 0)
        return false;
    Rect found;
    // Read into a local first, so the caller's rectangle keeps its value when the platform refuses
    // the index.
    if (!PlatformInfo::instance()->getMonitorRect(index, workArea, found))
        return false;
    rect = found;
    return true;
}

int32_t UDesktop::getMonitorAt(const UPoint& point) const
{
    const int32_t count = getMonitorCount();
    for (int32_t i = 0; i < count; ++i) {
        URect monitor;
        if (getMonitorRect(i, false, monitor) && monitor.pointInside(point))
            return i;
    }
    return -1;
}

bool UDesktop::fitRectToMonitor(const UPoint& point, URect& rect, int32_t inset) const
{
    URect monitor;
    const int32_t index = getMonitorAt(point);
    if (index < 0 || !getMonitorRect(index, false, monitor))
        return false;
    monitor.insetUniform(inset);
    rect.moveInto(monitor);
    return true;
}

// Callers share one rectangle, which the next call overwrites, including the calls made by
// centerOnMouseMonitor and getMaxDocumentSize; whoever needs the values longer must copy them.
const URect& UDesktop::getMainScreenRect()
{
    URect& main = mainScreenRect();
    UWindow* frame = getMainWindow();
    if (frame && frame->isOpen()) {
        main = frame->getFrameRect();
        return main;
    }
    main = OsDisplay::instance().virtualScreen();
    return main;
}

void UDesktop::centerOnMouseMonitor(URect& rect)
{
    if (getMonitorCount() <= 1) {
        rect.centerIn(getMainScreenRect());
        return;
    }
    UPoint mouse;
    int32_t index = getMousePosition(mouse) ? getMonitorAt(mouse) : -1;
    if (index < 0)
        index = getPrimaryMonitor();
    URect monitor;
    if (getMonitorRect(index, false, monitor))
        rect.centerIn(monitor);
}

const URect& UDesktop::getMaxDocumentSize()
{
    // A copy, since the steps below shrink it and would otherwise alter the rectangle shared by
    // getMainScreenRect's callers.
    Rect area = getMainScreenRect();
    URect primary;
    if (getMonitorCount() > 1 && getMonitorRect(getPrimaryMonitor(), false, primary)) {
        // The overlap of the main area and the primary monitor. With a main area from 1000 to 3000
        // and a primary monitor from 0 to 1920, it runs from 1000 to 1920, and its width of 920
        // replaces the 2000.
        Rect shared(std::max(area.left, primary.left), std::max(area.top, primary.top),
                    std::min(area.right, primary.right), std::min(area.bottom, primary.bottom));
        // Without an overlap the edges cross: a main area starting at 2000 gives left 2000 and
        // right 1920. Raising right to 2000 makes the width 0, which fails the test below and
        // keeps the whole main area.
        shared.right = std::max(shared.right, shared.left);
        shared.bottom = std::max(shared.bottom, shared.top);
        if (shared.getWidth() >= kMinimumPrimaryWidth)
            area = shared;
    }
    Rect insets;
    // Taking the frame off turns an outer size into a client size; when the platform gives no
    // insets, the outer size stands.
    if (PlatformInfo::instance()->getFrameInsets(0, kDocumentWindowStyle, insets))
        area.insetEdges(insets.left, insets.top, insets.right, insets.bottom);
    URect& size = maxDocumentSize();
    size = Rect(0, 0, std::max(area.getWidth(), 0), std::max(area.getHeight(), 0));
    return size;
}

void UDesktop::updateScreenBounds()
{
    const Rect screen = OsDisplay::instance().virtualScreen();
    setRects(URect(screen), URect(0, 0, screen.getWidth(), screen.getHeight()));
}

const URect& UDesktop::getScreenBounds()
{
    updateScreenBounds();
    return getFrameRect();
}

bool UDesktop::getMousePosition(UPoint& point) const
{
    // The hover window's own record comes first; the pointer is asked only when no hover window
    // knows a position, so this version always succeeds.
    if (UWindow* hover = getHoverWindow()) {
        UPoint inside;
        if (hover->getMouseLocation(inside)) {
            point = hover->localToScreen(inside);
            return true;
        }
    }
    point = UPoint(OsDisplay::instance().mousePosition());
    return true;
}

void UDesktop::setMousePosition(const UPoint& point)
{
    OsDisplay::instance().warpPointer(Point(point.x, point.y));
}

bool UDesktop::getValueUnderMouse(UValue*& value, String& name, bool hitTest)
{
    UWindow* hover = getHoverWindow();
    UPoint point;
    if (!hover || !hover->getMouseLocation(point))
        return false;
    // The views under the point from the window inwards; the search goes from the innermost out.
    CmArray views(10, 10);
    hover->collectViewsAt(point, views, true, nullptr);
    for (int32_t i = views.count() - 1; i >= 0; --i) {
        auto* view = static_cast<UView*>(views.at(i));
        UPoint inside(point);
        // Both conversions change the point in place, so each view starts from a fresh copy of the
        // window's coordinates and goes through the screen to its own.
        hover->localToScreen(inside);
        view->screenToLocal(inside);
        // The first view that answers ends the search, so an inner view's parameter hides that of
        // a view enclosing it.
        if (view->getParameterAt(inside, hitTest, value, name))
            return true;
    }
    return false;
}

tresult UDesktop::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (IDesktopAccess::iid().equals(iid) || IDesktopAccess::secondIid().equals(iid) ||
        IDesktopAccess::thirdIid().equals(iid)) {
        *obj = newDesktopAccess(*this);
        // Null here means the allocation failed. Otherwise the new object goes out with the
        // reference it was made with, so none is added.
        return *obj ? kResultOk : kNoInterface;
    }
    return UWindow::queryInterface(iid, obj);
}

} // namespace vorn
