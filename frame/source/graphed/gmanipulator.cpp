// GManipulator, GNullManipulator and GDirectManipulator.
#include "graphed/gmanipulator.h"

#include "graphed/gmanipulationhook.h"
#include "base/updatehandler.h"
#include "graphed/gviewer.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/os/win/udrawport.h"
#include "gui/values/uvalue.h"
#include "gui/view/uscrollview.h"

#include <algorithm>
#include <cstdlib>

namespace vorn {

namespace {
// Bit that track() tests in currentModifiers() for the axis lock; modifiers 5 (binary 101) contain
// it, 3 (binary 011) do not.
constexpr uint32_t kControl = 4;
} // namespace

GManipulator::GManipulator(GViewer* view, const UPoint& start, CmObject* object)
    : view_(view), object_(object), start_(start), state_(kStarting), options_(kAnnounce)
{
}

bool GManipulator::finish()
{
    return finisher_ ? finisher_->finish(this) : false;
}

// Gives back the references that addHook took over. The view, the object and the finish handler
// are plain pointers without a reference, so they must stay valid for as long as the gesture uses
// them.
GManipulator::~GManipulator()
{
    for (GManipulationHook* hook : hooks_)
        hook->release();
}

// Null is dropped here, which lets the loops over hooks_ call without a check. A hook added twice
// is told twice and released twice, so each addition needs a reference of its own.
void GManipulator::addHook(GManipulationHook* hook)
{
    if (hook)
        hooks_.push_back(hook);
}

bool GManipulator::hasHookOfKind(int32_t kind) const
{
    for (GManipulationHook* hook : hooks_) {
        if (hook->getKind() == kind)
            return true;
    }
    return false;
}

// The walk goes over the live list, so a hook must not call addHook from its step: growing the
// vector would invalidate the iteration.
void GManipulator::tellHooks(const UPoint& point)
{
    for (GManipulationHook* hook : hooks_)
        hook->onManipulationStep(this, point);
}

void GManipulator::notifyHooks(const UPoint& point, int32_t state, bool tellViewer)
{
    // Set before any call, because the hooks read the phase from getState() and not from an
    // argument.
    state_ = state;
    if (tellViewer && view_)
        view_->manipulationUpdate(this, point);
    tellHooks(point);
}

void GManipulator::refreshFeedback(bool show, const UPoint& point)
{
    // The state is exchanged only for these calls: kEnded makes a drawing hook erase and return,
    // kTracking makes it erase and draw again. Other hooks are passed over, since a cross-hair
    // hook would take kEnded for the real end of the gesture.
    const int32_t saved = state_;
    state_ = show ? kTracking : kEnded;
    for (GManipulationHook* hook : hooks_) {
        if (hook->isTypeOf("GDrawFeedbackManipHook", true))
            hook->onManipulationStep(this, point);
    }
    state_ = saved;
}

UDrawPort* GManipulator::getDrawPort(UView* view)
{
    return overlay_.getDrawPort(view ? view : view_);
}

void GManipulator::restore(const URect& rect, UView* view)
{
    overlay_.restore(rect, view ? view : view_, true);
}

bool GManipulator::pollButton() const
{
    if (UController* controller = UController::instance())
        controller->yieldStep();
    return view_ && view_->getMouseButtons() != 0;
}

bool GManipulator::isEscapePressed()
{
    UController* controller = UController::instance();
    return controller && controller->isEscapePressed();
}

uint32_t GManipulator::currentModifiers()
{
    UController* controller = UController::instance();
    return controller ? controller->getModifiers() : 0;
}

UPoint GManipulator::mousePosition() const
{
    UPoint point;
    if (view_)
        view_->getMousePosition(point);
    return point;
}

URect GManipulator::visibleRect() const
{
    URect rect;
    // A view that reports no visible part falls back to its frame bounds, so track() still has a
    // range to clamp to.
    if (view_ && !view_->getVisibleRect(rect))
        view_->getFrameBounds(rect);
    return rect;
}

bool GManipulator::scrollIntoView(const UPoint& point)
{
    // followScroll runs only after a scroll that moved something, and its constant true then
    // becomes the answer.
    return view_ && view_->scrollIntoView(point, 0) && followScroll();
}

bool GManipulator::scrollIntoView(const URect& box)
{
    return view_ && view_->makeRectVisible(box, 0) && followScroll();
}

bool GManipulator::followScroll()
{
    // The scroll view moves its content when the changes of its values are delivered; the loop
    // needs the new place at once.
    auto* scroll = dynamic_cast<UScrollView*>(view_->findScrollView());
    if (UpdateHandler* hub = UpdateHandler::instance(false); scroll && hub) {
        if (UValue* value = scroll->getHorizontalValue())
            hub->triggerDeferedUpdates(static_cast<IDependent*>(value));
        if (UValue* value = scroll->getVerticalValue())
            hub->triggerDeferedUpdates(static_cast<IDependent*>(value));
    }
    // Painting comes after the values are delivered; the other way round the window would show the
    // content at its old place.
    if (UWindow* window = view_->getWindow())
        window->redraw();
    return true;
}

GManipulator::MouseWindowScope::MouseWindowScope(const GViewer* view)
{
    UWindow* window = view ? view->getWindow() : nullptr;
    UDesktop* desktop = UDesktop::peek();
    if (!window || !desktop)
        return;
    // Stays false when the window or the desktop is missing, which tells the destructor to leave
    // the hover window alone.
    taken_ = true;
    previous_ = desktop->getHoverWindow();
    desktop->setHoverWindow(window);
}

GManipulator::MouseWindowScope::~MouseWindowScope()
{
    UDesktop* desktop = UDesktop::peek();
    if (!taken_ || !desktop)
        return;
    // A null previous window is put back as well, so the desktop returns to having none.
    if (!previous_ || previous_->isOpen())
        desktop->setHoverWindow(previous_);
}

GNullManipulator::GNullManipulator(bool handled)
{
    setAnnounce(handled);
    // finish() compares this state with kNotStarted: handled gives 1 > 0 and true, otherwise 0 > 0
    // and false. The object is its own finish handler, so the inherited finish() ends up in that
    // comparison.
    state_ = handled ? kStarting : kNotStarted;
    setFinishHandler(this);
}

GDirectManipulator::GDirectManipulator(GViewer* view, const UPoint& start, int32_t options, CmObject* object)
    : GManipulator(view, start, object), directOptions_(options)
{
}

bool GDirectManipulator::onDirectManipulation(const UPoint& current, const UPoint& previous)
{
    return view_ && view_->onDirectManipulation(this, current, previous);
}

// Each pass reads the mouse, adds the offset and snaps, then locks the axis, scrolls, clamps and
// reports a changed point. Locking follows snapping so that the snap cannot move the locked
// coordinate off the start, and the scroll test precedes clamping because a clamped coordinate no
// longer shows that the mouse left the visible area.
bool GDirectManipulator::track()
{
    MouseWindowScope mouseWindow(view_);
    bool tellViewer = (directOptions_ & kTellViewer) != 0;
    bool lockWithControl = (directOptions_ & kControlLocksAxis) != 0;
    bool controlAtStart = lockWithControl && (currentModifiers() & kControl);
    // The offset is applied here and to every later mouse position, so that both are comparable:
    // start (100, 50) with offset (-4, -6) begins at (96, 44).
    UPoint last(start_.x + offset_.x, start_.y + offset_.y);
    URect visible = visibleRect();
    // Without a viewer there is nothing to snap to, and the loop below ends at once.
    if ((directOptions_ & kSnap) && view_)
        view_->snapPoint(last, this);
    state_ = kStarting;
    onDirectManipulation(last, last);
    notifyHooks(last, kStarting, tellViewer);
    state_ = kTracking;
    // The axis chosen while Control is held: 0 none, 1 horizontal, 2 vertical.
    int32_t axis = 0;
    bool controlSeen = false;
    UPoint controlAt;
    // A scroll that moved nothing is not tried again before the point changes.
    bool scrollAllowed = true;
    while (pollButton()) {
        if (!(directOptions_ & kEscapeKeeps) && isEscapePressed()) {
            cancelled_ = true;
            break;
        }
        UPoint current = mousePosition();
        current.x += offset_.x;
        current.y += offset_.y;
        if (directOptions_ & kSnap)
            view_->snapPoint(current, this);
        if (lockWithControl) {
            bool control = (currentModifiers() & kControl) != 0;
            if (!control) {
                axis = 0;
                controlSeen = false;
            } else if (!controlSeen) {
                controlSeen = true;
                controlAt = current;
            }
            // Held from the start, Control picks the axis on every pass; pressed later, the
            // first move under it picks the axis, kept while it stays down.
            if (control && (controlAtStart || (axis == 0 && (current.x != controlAt.x || current.y != controlAt.y))))
                axis = std::abs(start_.y - current.y) < std::abs(start_.x - current.x) ? 1 : 2;
            // With the start at (100, 100), a point at (130, 110) compares 10 < 30 and picks axis
            // 1, which holds y at 100. A tie such as (110, 110) picks axis 2.
            if (axis == 1)
                current.y = start_.y;
            else if (axis == 2)
                current.x = start_.x;
        }
        if ((directOptions_ & kAutoScroll) && scrollAllowed && !visible.pointInside(current)) {
            // Feedback is erased before the content moves, because its area is remembered in
            // window coordinates and would no longer match afterwards. It returns at last, since
            // current has not been reported yet.
            refreshFeedback(false, last);
            if (scrollIntoView(current))
                visible = visibleRect();
            else
                scrollAllowed = false;
            refreshFeedback(true, last);
        }
        // With a visible range of 0 to 200, an x of 230 is reported as 200 unless kFreeX is set.
        if (!(directOptions_ & kFreeX))
            current.x = std::clamp(current.x, visible.left, visible.right);
        if (!(directOptions_ & kFreeY))
            current.y = std::clamp(current.y, visible.top, visible.bottom);
        // Compared after locking and clamping, so mouse movement that ends in the same point
        // causes no call. Calls from here therefore have two different points, unlike the equal
        // pairs at the start and end.
        if (current.x != last.x || current.y != last.y) {
            onDirectManipulation(current, last);
            if (tellViewer)
                view_->manipulationUpdate(this, current);
            tellHooks(current);
            last = current;
            scrollAllowed = true;
        }
    }
    // Escape comes through here too, so the hooks get their kEnded step and can erase. The end
    // repeats the last reported point and does not read the mouse again.
    state_ = kEnded;
    onDirectManipulation(last, last);
    notifyHooks(last, kEnded, tellViewer);
    return true;
}

} // namespace vorn
