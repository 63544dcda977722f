// USizeHandle: the sizing cursor and the live resizing of the window.
#include "gui/view/usizehandle.h"

#include "base/fstring.h"
#include "gui/app/ucontroller.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uactivewindowsaver.h"

namespace vorn {

namespace {

// The dragged edge moved so that the extent lies within the limits (0: no limit).
void limitExtent(int32_t& low, int32_t& high, int32_t edge, int32_t minimum, int32_t maximum)
{
    // An axis whose edge is not dragged is left alone, even when the window already lies outside
    // its limits there.
    if (edge == 0)
        return;
    // The difference is taken in 64 bits because two int32 edges far apart could overflow.
    const int64_t extent = int64_t(high) - low;
    int64_t wanted = extent;
    if (minimum > 0 && extent < minimum)
        wanted = minimum;
    if (maximum > 0 && extent > maximum)
        wanted = maximum;
    if (wanted == extent)
        return;
    // The edge opposite the dragged one stays fixed. With low 100, high 150 and a minimum of 80, a
    // dragged low edge becomes 70, while a dragged high edge becomes 180.
    if (edge < 0)
        low = wrapCoordinate(int64_t(high) - wanted);
    else
        high = wrapCoordinate(int64_t(low) + wanted);
}

} // namespace

USizeHandle::USizeHandle(const URect& frame, int32_t horizontalEdge, int32_t verticalEdge)
    : UView(frame, ConstString("")), horizontalEdge_(horizontalEdge), verticalEdge_(verticalEdge)
{
}

bool USizeHandle::adjustCursor()
{
    UWindow* window = getWindow();
    if ((horizontalEdge_ == 0 && verticalEdge_ == 0) || (window && window->isMaximized()))
        return false;
    // Equal signs mean top left (-1, -1) or bottom right (1, 1), which share one diagonal; mixed
    // signs are the other two corners.
    if (horizontalEdge_ != 0 && verticalEdge_ != 0)
        setCursor(horizontalEdge_ == verticalEdge_ ? "size-nw-se" : "size-sw-ne");
    else
        setCursor(horizontalEdge_ != 0 ? "size-horizontal" : "size-vertical");
    return true;
}

bool USizeHandle::mouseDown(const UPoint& point)
{
    UWindow* window = getWindow();
    if (!window || window->isMaximized() || (horizontalEdge_ == 0 && verticalEdge_ == 0))
        return false;
    // Both references last for the whole drag, so the view and the window stay valid in the loop
    // and in endSizing even if others let go of them meanwhile.
    IPtr<USizeHandle> self(this);
    IPtr<UWindow> holder(window);
    UActiveWindowSaver saver(window);
    const URect start(window->getFrameRect());
    const URect limits(window->getSizeLimits());
    // The press point is kept in screen coordinates. Dragging the left or top edge moves the
    // window's own origin, so window coordinates would shift under a resting mouse.
    UPoint startPoint(point);
    localToScreen(startPoint);
    UPoint last(startPoint);
    window->beginSizing();
    UController* controller = UController::instance();
    while (controller && getMouseButtons() != 0) {
        if (controller->isEscapePressed()) {
            window->setFrame(start, true);
            break;
        }
        UPoint now;
        if (!window->getMousePosition(now))
            break;
        now = UPoint(window->clientToScreen(now));
        // An unmoved mouse still yields a step, but the window's frame is not set again.
        if (now == last) {
            controller->yieldStep();
            continue;
        }
        // Each frame is built from the starting one and the whole distance dragged, not from the
        // previous frame, so what the limits cut off never adds up. With the right edge at 500, a
        // press at x 498 and the mouse now at 530, the edge goes to 532.
        URect frame(start);
        const int32_t dx = wrapCoordinate(int64_t(now.x) - startPoint.x);
        const int32_t dy = wrapCoordinate(int64_t(now.y) - startPoint.y);
        if (horizontalEdge_ < 0)
            frame.left = wrapCoordinate(int64_t(start.left) + dx);
        else if (horizontalEdge_ > 0)
            frame.right = wrapCoordinate(int64_t(start.right) + dx);
        if (verticalEdge_ < 0)
            frame.top = wrapCoordinate(int64_t(start.top) + dy);
        else if (verticalEdge_ > 0)
            frame.bottom = wrapCoordinate(int64_t(start.bottom) + dy);
        // The limits rectangle holds sizes, not positions: left and right are the minimum and
        // maximum width, top and bottom the minimum and maximum height.
        limitExtent(frame.left, frame.right, horizontalEdge_, limits.left, limits.right);
        limitExtent(frame.top, frame.bottom, verticalEdge_, limits.top, limits.bottom);
        window->setFrame(frame, true);
        last = now;
        controller->yieldStep();
        adjustCursor();
    }
    // All ways out of the loop lead here, so beginSizing is always paired, also after Escape or a
    // failed mouse query.
    window->endSizing();
    return true;
}

} // namespace vorn
