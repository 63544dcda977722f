// UPointerCapture and the list of mouse handlers.
#include "gui/app/upointercapture.h"

#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/os/osdisplay.h"
#include "gui/view/uview.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace vorn {

namespace {

// A null pointer, not an empty vector, stands for no handlers; exists() and mouseMoved() rely on
// that, and leave() restores it.
std::unique_ptr<std::vector<IMouseMoveHandler*>>& handlerList()
{
    static std::unique_ptr<std::vector<IMouseMoveHandler*>> list;
    return list;
}

bool isListed(const IMouseMoveHandler* handler)
{
    const auto& list = handlerList();
    return list && std::find(list->begin(), list->end(), handler) != list->end();
}

} // namespace

void UMouseHandlers::join(IMouseMoveHandler* handler)
{
    if (!handler || isListed(handler))
        return;
    auto& list = handlerList();
    if (!list)
        list = std::make_unique<std::vector<IMouseMoveHandler*>>();
    list->push_back(handler);
}

void UMouseHandlers::leave(IMouseMoveHandler* handler)
{
    auto& list = handlerList();
    if (!list)
        return;
    // Removing a handler that is not listed changes nothing, so leaving twice is harmless.
    list->erase(std::remove(list->begin(), list->end(), handler), list->end());
    if (list->empty())
        list.reset();
}

bool UMouseHandlers::exists()
{
    return handlerList() != nullptr;
}

void UMouseHandlers::mouseMoved(UView* view)
{
    if (!handlerList())
        return;
    // A handler may join or leave while it is told: the handlers listed now are told, each only
    // while it is still listed.
    const std::vector<IMouseMoveHandler*> handlers = *handlerList();
    // The loop needs its own copy, because a handler that leaves can shrink the list or delete it.
    // With A, B and C listed, if A makes B leave, C is still told; a handler D that joins
    // meanwhile waits for the next move.
    for (IMouseMoveHandler* handler : handlers)
        if (isListed(handler))
            handler->onMouseMove(view);
}

UPointerCapture::~UPointerCapture()
{
    end();
}

void UPointerCapture::begin(CmObject* object)
{
    // The type check is what makes the cast below valid. A second begin is ignored, since it would
    // overwrite the saved window and suspend flag with those of the running capture.
    if (active_ || !object || !object->isTypeOf("UView", true))
        return;
    auto* view = static_cast<UView*>(object);
    if (UDesktop* desktop = UDesktop::peek()) {
        URect monitor;
        if (!desktop->getMonitorRect(desktop->getPrimaryMonitor(), false, monitor))
            monitor = desktop->getScreenBounds();
        // A monitor of 1920 by 1080 gives the park point (960, 540).
        park_ = UPoint(monitor.getWidth() / 2, monitor.getHeight() / 2);
        // Read before the view's window is activated, or end() would hand back that window
        // instead.
        savedWindow_ = desktop->getActiveWindow();
        if (UWindow* window = view->getWindow())
            desktop->setActiveWindow(window);
        // The first offset counts from where the pointer is now, as it has not been parked yet.
        desktop->getMousePosition(last_);
    }
    if (UController* controller = UController::instance())
        savedSuspended_ = controller->setSuspended(false);
    UMouseHandlers::join(this);
    offset_ = UPoint();
    moved_ = false;
    active_ = true;
}

void UPointerCapture::end()
{
    if (!active_)
        return;
    // Cleared first, so that a nested end() or a move arriving during the steps below does
    // nothing.
    active_ = false;
    UMouseHandlers::leave(this);
    if (UController* controller = UController::instance())
        controller->setSuspended(savedSuspended_);
    if (UDesktop* desktop = UDesktop::peek())
        desktop->setActiveWindow(savedWindow_.get());
    savedWindow_.reset();
}

bool UPointerCapture::onMouseMove(UView* view)
{
    if (!view || !active_)
        return false;
    UPoint screen;
    if (!view->getMousePosition(screen))
        return false;
    moved_ = true;
    view->localToScreen(screen);
    // The offset replaces the earlier one instead of adding to it, as last_ stays put between
    // readings. From (960, 540), moves to x 965 and then 970 give 5 and then 10, not 15.
    offset_ = UPoint(screen.x - last_.x, screen.y - last_.y);
    return true;
}

bool UPointerCapture::readOffset(UPoint& offset)
{
    if (!active_ || !moved_) {
        offset = UPoint();
        return false;
    }
    offset = offset_;
    OsDisplay::instance().warpPointer(Point(park_.x, park_.y));
    // Must follow the warp's target: with last_ at the park point (960, 540), a pointer next seen
    // at (963, 540) gives (3, 0). Keeping the old position would count the jump back as movement.
    last_ = park_;
    offset_ = UPoint();
    moved_ = false;
    return true;
}

} // namespace vorn
