// UView: mouse routing down the tree, mouse capture and position, the page keys and the scrolling
// requests to enclosing scroll views, focus, activation and the cursor.
#include "gui/view/uview.h"

#include "base/saturatedcoordinate.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ucursor.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/values/uvalue.h"
#include "gui/view/uscrollview.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vorn {

namespace {

constexpr uint32_t kPrimaryButton = 1;
constexpr uint32_t kSecondaryButton = 4;

// The children topmost first, each held for the walk: a handler may remove or release its
// siblings (a click that closes a panel).
std::vector<IPtr<UView>> topmostFirst(const std::vector<UView*>& children)
{
    // The child list runs from bottom to top, so the reverse iterators put the last child first.
    return std::vector<IPtr<UView>>(children.rbegin(), children.rend());
}

} // namespace

// ---- mouse

bool UView::mouseDown(const UPoint& point)
{
    // Offers the click to the children under the point until one returns true; a child that
    // refuses it lets the sibling behind it try. This version does nothing with the click itself,
    // so false means that no descendant took it.
    if (!isEnabled())
        return false;
    UController* controller = UController::instance();
    // Without a controller the button state is 0: the click is still routed, but it moves no focus
    // and counts as not secondary.
    const uint32_t buttons = controller ? controller->getClickButtons() : 0;
    // Compared for equality, not as a bit test: with both buttons reported (1 + 4 = 5) the click
    // is neither primary nor secondary.
    const bool secondary = buttons == kSecondaryButton;
    for (const IPtr<UView>& held : topmostFirst(subViewsSnapshot())) {
        UView* child = held.get();
        // The snapshot keeps a removed child alive but does not know that it was removed, so the
        // parent is checked again at each step.
        if (child->parent_ != this || !child->isShown() || !child->isEnabled()
            || !child->frameRect_.pointInside(point))
            continue;
        UPoint inner(point);
        child->parentToLocal(inner);
        if (buttons == kPrimaryButton && child->wantsFocus())
            focusOnClick(child, inner);
        // A child that does not take secondary clicks lets them through to its children only.
        const bool ownHandling = !secondary || (child->flags_ & kSecondaryMouseDown);
        bool taken = false;
        if (child->hitTest(inner)) {
            // The qualified call bypasses the child's own override and runs only this routing,
            // which passes the click on to the grandchildren.
            taken = ownHandling ? child->mouseDown(inner) : child->UView::mouseDown(inner);
        } else if (ownHandling) {
            // The point lies in the child's frame but hitTest refused it. It is shifted by the
            // origin of sizeRect_: inner (-2, 5) with an origin of (3, 3) becomes (1, 8).
            UPoint own(inner.x + child->sizeRect_.left, inner.y + child->sizeRect_.top);
            taken = child->mouseDownInFrame(own);
        }
        if (taken)
            return true;
    }
    return false;
}

// Called before the child sees the click, so the focus has already been dealt with when its
// handler runs. The point is in the child's own coordinates.
void UView::focusOnClick(UView* child, const UPoint& point)
{
    UDesktop* desktop = UDesktop::instance();
    UView* focus = desktop->getFocusView();
    if (focus == child)
        return;
    // A click on a container keeps the focus on the descendant under the click.
    if (focus && focus->getWindow() == child->getWindow() && focus->isDescendantOf(child) && focus->parent_) {
        // The focus view's frame is in its parent's coordinates, so the point goes from child to
        // window and from there into that parent. The condition above made sure that this parent
        // exists.
        UPoint inFocusParent(point);
        child->localToWindow(inFocusParent);
        focus->parent_->windowToLocal(inFocusParent);
        if (focus->frameRect_.pointInside(inFocusParent))
            return;
    }
    desktop->focusView(child);
}

// Unlike mouseDown this does not check the frame or the button: hitTest alone decides, and no
// focus moves. The first child to return true ends the walk.
bool UView::mouseUp(const UPoint& point)
{
    if (!isEnabled())
        return false;
    for (const IPtr<UView>& held : topmostFirst(subViewsSnapshot())) {
        UView* child = held.get();
        if (child->parent_ != this || !child->isShown() || !child->isEnabled())
            continue;
        UPoint inner(point);
        child->parentToLocal(inner);
        if (child->hitTest(inner) && child->mouseUp(inner))
            return true;
    }
    return false;
}

// Leaves the point untouched and returns false when there is no window or no native window behind
// it.
bool UView::getMousePosition(UPoint& point) const
{
    UWindow* window = getWindow();
    OsWindow* native = window ? window->getNativeWindow() : nullptr;
    if (!native)
        return false;
    point = UPoint(native->mousePosition());
    windowToLocal(point);
    return true;
}

void UView::captureMouse()
{
    if (UWindow* window = getWindow())
        window->setTrackingView(this);
}

// ---- keys and scrolling requests

bool UView::keyDown(const UKeyCode& key)
{
    // Only the bare page keys are handled, and the nearest UScrollView ancestor does the paging.
    // Any other key, any modifier or a missing scroll view returns false, so the caller can offer
    // the key elsewhere.
    if (key.modifiers != 0 || (key.type != UKeyType::kPageUp && key.type != UKeyType::kPageDown))
        return false;
    auto* scroll = dynamic_cast<UScrollView*>(findAncestorOfClass("UScrollView"));
    if (!scroll)
        return false;
    return scroll->scrollByPage(key.type == UKeyType::kPageUp ? UScrollView::kUp : UScrollView::kDown);
}

bool UView::makeRectVisible(const URect& rect, int32_t flags)
{
    // Counts the views between this one and the nearest scroll view: 0 when the parent is the
    // scroll view, 1 when the grandparent is. Up to 1 the rectangle goes to it unchanged; from
    // further down it is first handed to the parent.
    int32_t level = 0;
    for (UView* p = parent_; p; p = p->parent_, ++level) {
        if (!p->isTypeOf("UScrollView", true))
            continue;
        if (level <= 1) {
            auto* scroll = dynamic_cast<UScrollView*>(p);
            return scroll && scroll->scrollRectIntoView(rect, flags);
        }
        // Held at the ends of the coordinates: a rectangle near them stays one past the offset.
        const Point offset = clientOffsetInParent();
        // The rectangle moves up one level per call: a left edge of 10 with a client offset of 30
        // becomes 40 in the parent. The parent then searches again, with a level one lower, until
        // the scroll view is near enough.
        const URect inParent(saturatedCoordinate(int64_t(rect.left) + offset.x),
                             saturatedCoordinate(int64_t(rect.top) + offset.y),
                             saturatedCoordinate(int64_t(rect.right) + offset.x),
                             saturatedCoordinate(int64_t(rect.bottom) + offset.y));
        return parent_->makeRectVisible(inParent, flags);
    }
    return false;
}

bool UView::scrollIntoView(const UPoint& point, int32_t flags)
{
    return makeRectVisible(URect(point.x, point.y, point.x, point.y), flags);
}

namespace {

// The position that brings the origin coordinate to the target coordinate (window pixels).
int32_t positionFor(int32_t origin, int32_t target, int32_t current, int32_t step)
{
    // A step of 0 or less means that the value counts pixels: origin 100, target 40 and current 5
    // give 65. With a step of 10 the value counts steps: (100 + 5 * 10 - 40) / 10 = 11, six steps
    // further for the 60 pixels. The sums are done in 64 bits and clamped at the end.
    int64_t position = int64_t(origin) + current - target;
    if (step > 0)
        position = (int64_t(origin) + int64_t(current) * step - target) / step;
    return int32_t(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX));
}

} // namespace

bool UView::scrollToWindowPosition(const UPoint& point)
{
    auto* scroll = dynamic_cast<UScrollView*>(findScrollView());
    if (!scroll)
        return false;
    // Both axes are measured here, before either value is set, because setting one may already
    // scroll the view.
    UPoint origin(0, 0);
    localToWindow(origin);
    bool set = false;
    // A negative target coordinate leaves its axis alone, and so does one the view already has.
    // The result is true only when at least one value was set.
    if (UValue* value = scroll->getVerticalValue(); value && point.y >= 0 && point.y != origin.y) {
        value->setValue(positionFor(origin.y, point.y, value->getInt(), scroll->getVerticalStep()));
        set = true;
    }
    if (UValue* value = scroll->getHorizontalValue(); value && point.x >= 0 && point.x != origin.x) {
        value->setValue(positionFor(origin.x, point.x, value->getInt(), scroll->getHorizontalStep()));
        set = true;
    }
    return set;
}

// ---- focus and activation

bool UView::hasFocus() const
{
    UWindow* window = getWindow();
    // An offscreen window keeps its keyboard focus itself.
    if (window && window->getWindowKind() == 8)
        return window->getFocusView() == this;
    UDesktop* desktop = UDesktop::peek();
    return desktop && desktop->getFocusView() == this;
}

bool UView::takeFocus()
{
    return UDesktop::instance()->focusView(this);
}

bool UView::windowActivated(bool active)
{
    // A disabled view returns false and keeps the notice from its whole subtree. What the children
    // return is ignored.
    if (!isEnabled())
        return false;
    for (const IPtr<UView>& child : topmostFirst(subViewsSnapshot()))
        if (child->parent_ == this)
            child->windowActivated(active);
    return true;
}

// ---- cursor

bool UView::setCursor(UCursor* cursor)
{
    // A cursor that is already current counts as success without calling the desktop, so this view
    // is not passed to it then.
    UDesktop* desktop = UDesktop::instance();
    if (cursor == desktop->getCurrentCursor())
        return true;
    return desktop->setCursor(cursor, this);
}

bool UView::setCursor(const char* name)
{
    return setCursor(UCursor::getNamed(name));
}

bool UView::adjustCursorAt(const UPoint& point)
{
    // With no filter the search ends at the deepest shown view under the point, or at this view
    // when no child is there. The IPtr holds it while adjustCursor runs.
    IPtr<UView> view(findViewAt(point, true, nullptr));
    return view && view->adjustCursor();
}

void UView::resetCursor()
{
    UDesktop::instance()->setCursor(nullptr, nullptr);
}

} // namespace vorn
