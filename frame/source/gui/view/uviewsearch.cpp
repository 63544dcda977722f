// UView: searches of the tree with object filters, hit testing by point, the focus order and the
// stored state of a view tree.
#include "gui/view/uview.h"

#include "collect/cmcontainer.h"
#include "collect/fattributes.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/app/uviewfilter.h"
#include "gui/app/uwindow.h"

#include <algorithm>
#include <deque>

namespace vorn {

namespace {

bool passes(CmObjectFilter* filter, UView* view)
{
    // A null filter accepts every view.
    return !filter || filter->test(view);
}

} // namespace

// ---- hit testing

UView* UView::findViewAt(const UPoint& point, bool deep, CmObjectFilter* filter)
{
    // The point is in the coordinates of the children's frames and is not checked against this
    // view, which the caller must have done. Disabled views are found too.
    std::vector<UView*> children = subViewsSnapshot();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        UView* child = *it;
        if (!child->isShown() || !child->frameRect_.pointInside(point))
            continue;
        if (deep) {
            UPoint inner(point);
            child->parentToLocal(inner);
            // A child returns null only if the filter rejects it and everything under the point
            // inside it; the search then goes on with the sibling behind. Without a filter the
            // topmost child always answers.
            if (UView* found = child->findViewAt(inner, true, filter))
                return found;
            continue;
        }
        if (passes(filter, child))
            return child;
    }
    // Reached when no child qualified, so the view itself comes last, as the one furthest back.
    return passes(filter, this) ? this : nullptr;
}

bool UView::collectViewsAt(const UPoint& point, CmContainer& container, bool deep, CmObjectFilter* filter)
{
    bool added = false;
    // A view is added before its descendants, and siblings from bottom to top, the reverse of
    // findViewAt's preference. In the deep case each child tests itself in its own call.
    if (passes(filter, this))
        added = container.add(this);
    for (UView* child : subViewsSnapshot()) {
        if (!child->isShown() || !child->frameRect_.pointInside(point))
            continue;
        if (deep) {
            UPoint inner(point);
            child->parentToLocal(inner);
            // The call stands left of the ||, so it runs even when something was added before.
            added = child->collectViewsAt(inner, container, true, filter) || added;
        } else if (passes(filter, child)) {
            added = container.add(child) || added;
        }
    }
    return added;
}

// ---- searches among the children

UView* UView::findSubView(CmObjectFilter& filter, bool deep) const
{
    // Tests a child before its descendants and finishes its subtree before the next sibling. The
    // view itself is not tested.
    for (UView* child : subViewsSnapshot()) {
        if (filter.test(child))
            return child;
        if (deep)
            if (UView* found = child->findSubView(filter, true))
                return found;
    }
    return nullptr;
}

bool UView::collectSubViews(CmObjectFilter& filter, CmContainer& container, bool deep) const
{
    for (UView* child : subViewsSnapshot()) {
        if (filter.test(child))
            container.add(child);
        if (deep)
            child->collectSubViews(filter, container, true);
    }
    // Judges the container and not this search: items that were in it before also make the result
    // true.
    return !container.isEmpty();
}

int32_t UView::collectSubViewsOfType(const char* className, CmContainer& container, bool deep) const
{
    CmTypeFilter filter(className);
    collectSubViews(filter, container, deep);
    // Counts everything in the container, so it equals the number found only if the container was
    // empty at the start.
    return container.count();
}

UView* UView::findFirstChild(CmObjectFilter& filter) const
{
    for (UView* child : subViewsSnapshot())
        if (filter.test(child))
            return child;
    return nullptr;
}

UView* UView::findLastChild(CmObjectFilter& filter) const
{
    std::vector<UView*> children = subViewsSnapshot();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (filter.test(*it))
            return *it;
    return nullptr;
}

UView* UView::findNextChild(CmObjectFilter& filter, const UView* child) const
{
    if (!child || child->parent_ != this)
        return nullptr;
    // Walks the live list instead of a snapshot, starting after child, which itself is not tested.
    for (UView* next = getNextSubView(child); next; next = getNextSubView(next))
        if (filter.test(next))
            return next;
    return nullptr;
}

UView* UView::findPreviousChild(CmObjectFilter& filter, const UView* child) const
{
    if (!child || child->parent_ != this)
        return nullptr;
    for (UView* previous = getPreviousSubView(child); previous; previous = getPreviousSubView(previous))
        if (filter.test(previous))
            return previous;
    return nullptr;
}

// ---- focus order

UView* UView::focusOrderWalk(CmObjectFilter& filter, const UView* start, bool backwards, bool& passed) const
{
    // Visits descendants before their parent. With children A (a1, a2) and B (b1) the order is a1,
    // a2, A, b1, B; backwards it is b1, B, a2, a1, A, since only siblings are reversed. passed is
    // shared by all levels, so a start found deep down opens the test for everything after it.
    std::vector<UView*> children = subViewsSnapshot();
    if (backwards)
        std::reverse(children.begin(), children.end());
    for (UView* child : children) {
        if (start && !passed && child == start) {
            // The start's subtree lies before it in this order.
            passed = true;
            continue;
        }
        if (UView* found = child->focusOrderWalk(filter, start, backwards, passed))
            return found;
        if (passed && filter.test(child))
            return child;
    }
    // Also the result when start is not in the tree: passed then stays false and no view is
    // tested. The walk does not wrap round at the end.
    return nullptr;
}

UView* UView::findDeepFirst(CmObjectFilter& filter) const
{
    // With passed already true and no start, the test applies from the first view on.
    bool passed = true;
    return focusOrderWalk(filter, nullptr, false, passed);
}

UView* UView::findDeepLast(CmObjectFilter& filter) const
{
    bool passed = true;
    return focusOrderWalk(filter, nullptr, true, passed);
}

UView* UView::findFirstFocusable(uint32_t mode) const
{
    UFocusableViewFilter filter(mode);
    return findDeepFirst(filter);
}

UView* UView::findLastFocusable(uint32_t mode) const
{
    UFocusableViewFilter filter(mode);
    return findDeepLast(filter);
}

UView* UView::findNextInFocusOrder(CmObjectFilter& filter, const UView* start) const
{
    if (!start)
        return nullptr;
    bool passed = false;
    return focusOrderWalk(filter, start, false, passed);
}

UView* UView::findPreviousInFocusOrder(CmObjectFilter& filter, const UView* start) const
{
    if (!start)
        return nullptr;
    bool passed = false;
    return focusOrderWalk(filter, start, true, passed);
}

bool UView::collectInnermostViews(CmObjectFilter& filter, CmContainer& container) const
{
    bool any = false;
    for (UView* child : subViewsSnapshot()) {
        // A matching view is added only if nothing below it was: of a matching panel with a
        // matching button inside, only the button goes in. The result tells the caller whether to
        // leave its own view out.
        bool inside = child->collectInnermostViews(filter, container);
        if (!inside && filter.test(child))
            inside = container.add(child);
        any = any || inside;
    }
    return any;
}

// ---- view state

void UView::persistentDescendants(std::vector<UView*>& out) const
{
    // Goes level by level and also descends through views without kStoreState. Storing and
    // restoring both use this order, and the stored sets are matched to views by position alone.
    std::deque<const UView*> level{this};
    while (!level.empty()) {
        const UView* view = level.front();
        level.pop_front();
        for (UView* child : view->subViewsSnapshot()) {
            if (child->flags_ & kStoreState)
                out.push_back(child);
            level.push_back(child);
        }
    }
}

bool UView::storeViewState(FAttributes& attributes) const
{
    attributes.setObject("ClientSize", new UPoint(getWidth(), getHeight()), true);
    attributes.setObject("FrameRect", new URect(frameRect_), true);
    std::vector<UView*> views;
    persistentDescendants(views);
    for (UView* view : views) {
        FAttributes* set = new FAttributes();
        view->store(*set);
        // Kept so that restoreViewState can notice a tree of different shape even when the number
        // of views is the same.
        set->setInt("View Depth", view->getDepth());
        attributes.addSubAttributes("SubViews", set);
    }
    return true;
}

bool UView::restoreViewState(FAttributes& attributes)
{
    // Takes the view to the stored size, restores the descendants there and then returns it to its
    // present frame. If the stored width was 400 and the present one is 500, the last step adds
    // 100 and the attach layout carries the restored children along. FrameRect is required even
    // when ClientSize sets the target.
    CmObject* storedFrame = attributes.getObject("FrameRect", "URect");
    if (!storedFrame)
        return false;
    // Copied before the reference is released.
    const URect frame(*static_cast<URect*>(storedFrame));
    storedFrame->release();

    bool hasTarget = false;
    URect target(frameRect_);
    if (CmObject* storedSize = attributes.getObject("ClientSize", "UPoint")) {
        const UPoint size(*static_cast<UPoint*>(storedSize));
        storedSize->release();
        // A damaged layout's size, negative or beyond what a stored window frame holds, would
        // push the far edges past the coordinates: the views are restored at the present size.
        const auto holds = [](int32_t side) { return side >= 0 && side <= UWindow::kMaxStoredCoordinate; };
        if (holds(size.x) && holds(size.y) && (size.x != getWidth() || size.y != getHeight())) {
            // The difference in client size is added to the frame, so the border keeps its width
            // and the left and top edges stay.
            target.right += size.x - getWidth();
            target.bottom += size.y - getHeight();
            hasTarget = true;
        }
    } else if (!isTypeOf("UWindow", true) || isShown()) {
        target = frame;
        hasTarget = true;
    }

    bool remembered = false;
    const URect current(frameRect_);
    if (hasTarget && target.notEquals(frameRect_)) {
        remembered = true;
        setFrame(target, false);
    }

    std::vector<UView*> views;
    persistentDescendants(views);
    // Sets are matched by position, so with a different number of views none of them is restored.
    // The method still returns true then.
    if (int32_t(views.size()) == attributes.getListCount("SubViews")) {
        attributes.resetList("SubViews");
        for (UView* view : views) {
            FAttributes* set = attributes.getNextSubAttributes("SubViews");
            if (!set)
                break;
            int64_t depth = 0;
            // A set without a depth counts as matching. At the first difference the loop ends, and
            // the views before it stay restored.
            bool depthDiffers = set->getInt64("View Depth", depth) && depth != view->getDepth();
            if (!depthDiffers)
                view->restore(*set);
            set->release();
            if (depthDiffers)
                break;
        }
        attributes.resetList("SubViews");
    }

    // A view whose frame was empty has no size worth returning to and keeps the stored one.
    if (remembered && !current.isEmpty())
        setFrame(current, false);
    return true;
}

} // namespace vorn
