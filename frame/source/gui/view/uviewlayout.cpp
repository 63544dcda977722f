// UView: frame changes with their partial redraw, the attach layout of the children, size checks,
// resizing with the ancestors, making room among siblings and the ancestor size and move notices.
#include "gui/view/uview.h"

#include "base/saturatedcoordinate.h"
#include "collect/cmlinkedlist.h"
#include "collect/fattributevalue.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace vorn {

namespace {

const char* const kSizeDependents = "AncestorSizeDependents";
const char* const kMoveDependents = "AncestorMoveDependents";

// The attach bits on both sides of one axis.
uint32_t bothSides(bool vertical)
{
    return vertical ? (UView::kAttachTop | UView::kAttachBottom) : (UView::kAttachLeft | UView::kAttachRight);
}

// The siblings of view (itself excluded) in one direction that share its range on the other
// axis, nearest first; equal keys keep the child-list order.
struct Siblings
{
    std::vector<UView*> views;
    // Set by any overlapping sibling, including one that the direction or range test leaves out of
    // views.
    bool anyIntersects = false;
};

Siblings collectSiblings(const std::vector<UView*>& children, const UView* view, int32_t direction)
{
    const bool vertical = (direction & UView::kGapVertical) != 0;
    const bool forwards = (direction & UView::kGapForwards) != 0;
    const URect& v = view->getFrameRect();
    Siblings result;
    for (UView* sibling : children) {
        if (sibling == view)
            continue;
        const URect& s = sibling->getFrameRect();
        if (Rect::intersects(s, v))
            result.anyIntersects = true;
        // Equality counts as sharing, so a sibling whose left edge is 100 shares the range of a
        // view whose right edge is 100.
        bool shares = vertical ? (s.left <= v.right && s.right >= v.left) : (s.top <= v.bottom && s.bottom >= v.top);
        if (!shares)
            continue;
        // The test compares the same edge of both views, so a sibling that overlaps view but
        // starts further along is included, as is one that starts level with it.
        bool inDirection = vertical ? (forwards ? s.top >= v.top : s.bottom <= v.bottom)
                                    : (forwards ? s.left >= v.left : s.right <= v.right);
        if (inDirection)
            result.views.push_back(sibling);
    }
    // Forwards the key is the top or left edge, backwards the bottom or right one: the edge that
    // faces view.
    auto key = [vertical, forwards](const UView* s) {
        const URect& f = s->getFrameRect();
        return vertical ? (forwards ? f.top : f.bottom) : (forwards ? f.left : f.right);
    };
    std::stable_sort(result.views.begin(), result.views.end(), [&](const UView* a, const UView* b) {
        return forwards ? key(a) < key(b) : key(a) > key(b);
    });
    return result;
}

// Moves the siblings, nearest first, by delta along the axis (positive: down or right). A sibling
// attached on both sides of the axis changes its near edge instead (the one facing the gap), and
// the siblings behind it are left where they are.
void shiftSiblings(UView* parent, const std::vector<UView*>& siblings, int32_t direction, int32_t delta)
{
    // Works on frames read one at a time, so each sibling moves from where it is now. The order of
    // the list matters: only siblings after a stretching one can be held back by it.
    const bool vertical = (direction & UView::kGapVertical) != 0;
    const bool forwards = (direction & UView::kGapForwards) != 0;
    const uint32_t stretchBits = bothSides(vertical);
    bool stopped = false;
    int32_t limit = 0;
    for (UView* sibling : siblings) {
        URect f(sibling->getFrameRect());
        if (stopped) {
            // Behind the stretching sibling: backwards those not below its top, forwards those
            // not above its bottom.
            int32_t nearEdge = vertical ? (forwards ? f.top : f.bottom) : (forwards ? f.left : f.right);
            // With a delta of 20, a stretching sibling from 50 to 90 becomes 70 to 90 and sets the
            // limit to 90. A later sibling starting at 90 stays, since the stretch absorbed the
            // shift, while one starting at 60 lies beside it and still moves to 80.
            if (forwards ? nearEdge >= limit : nearEdge <= limit)
                continue;
        }
        if ((sibling->getFlags() & stretchBits) == stretchBits) {
            if (vertical)
                (forwards ? f.top : f.bottom) += delta;
            else
                (forwards ? f.left : f.right) += delta;
            stopped = true;
            // The limit is the far edge, which the stretch does not change.
            limit = vertical ? (forwards ? f.bottom : f.top) : (forwards ? f.right : f.left);
        } else if (vertical) {
            f.top += delta;
            f.bottom += delta;
        } else {
            f.left += delta;
            f.right += delta;
        }
        if (f.notEquals(sibling->getFrameRect()))
            parent->setChildFrame(sibling, f, true);
    }
}

} // namespace

// ---- frames

bool UView::setFrame(const URect& frame, bool redraw)
{
    // Invalidates the parent first, while frameRect_ and sizeRect_ still hold the old state, then
    // stores the frame, lays out the children and sends the notices. An unchanged frame returns at
    // once, which also ends layout calls that have nothing to do.
    const URect old(frameRect_);
    if (frame.equals(old))
        return true;
    // Saved before updateSizeFromFrame, since layoutChildren derives its deltas from the
    // difference between this and the new size.
    const URect previousSize(sizeRect_);
    const bool moved = frame.left != old.left || frame.top != old.top;
    if (parent_ && redraw) {
        if (!moved) {
            // Only the right and bottom edges move: repaint the two strips between the old and
            // the new edges, each reaching over the old border so that it is drawn again.
            const URect& wider = frame.getWidth() >= old.getWidth() ? frame : old;
            // Growing from 100 x 50 to 120 x 60 at the origin gives stripA from x 100 to 120 over
            // the full 60, and stripB from y 50 to 60 under the first 100. The wider frame sets
            // stripA's bottom because that frame is the one covering the strip.
            URect stripA(std::min(old.right, frame.right), old.top, std::max(old.right, frame.right), wider.bottom);
            URect stripB(old.left, std::min(old.bottom, frame.bottom), std::min(old.right, frame.right),
                         std::max(old.bottom, frame.bottom));
            if (!stripA.isEmpty()) {
                // The left edge moves in by the old right border plus one pixel: with an old width
                // of 100 and sizeRect_.right at 98, 100 becomes 100 - 100 + 98 - 1 = 97. This
                // needs the old sizeRect_, so it cannot come after updateSizeFromFrame.
                stripA.left = wrapCoordinate(int64_t(stripA.left) - old.getWidth() + sizeRect_.right - 1);
                parent_->invalidRect(stripA);
            }
            if (!stripB.isEmpty()) {
                stripB.top = wrapCoordinate(int64_t(stripB.top) - old.getHeight() + sizeRect_.bottom - 1);
                parent_->invalidRect(stripB);
            }
        } else {
            // After a move the content lies elsewhere, so both the place left and the place taken
            // are repainted.
            parent_->invalidRect(old);
            parent_->invalidRect(frame);
        }
    }
    frameRect_ = frame;
    updateSizeFromFrame();
    // Runs after a pure move as well. The deltas are then 0, so the children keep their frames,
    // but those with kAlwaysNotifySize are still told.
    sizeChanged(previousSize);
    if (moved)
        ancestorMoved();
    notifyAncestorSizeDependents();
    return true;
}

// The children are placed before the message goes out, so whoever receives it finds the new
// layout.
bool UView::sizeChanged(const URect& previousSize)
{
    layoutChildren(previousSize);
    changed(kMsgSizeChanged);
    return true;
}

void UView::layoutChildren(const URect& previousSize)
{
    if (flags_ & kLayoutLocked)
        return;
    // The layout works with differences, not absolute positions. A child passed over because of a
    // lock or because it is hidden keeps its frame and does not catch up at the next change.
    const int32_t d = wrapCoordinate(int64_t(getWidth()) - previousSize.getWidth());
    const int32_t e = wrapCoordinate(int64_t(getHeight()) - previousSize.getHeight());
    for (UView* child : subViewsSnapshot()) {
        // An earlier child's setFrame may have taken this one out of the view since the snapshot.
        if (child->parent_ != this)
            continue;
        if ((flags_ & kLayoutSkipsHidden) && !child->isVisible())
            continue;
        placeByAttachment(child, d, e);
    }
}

void UView::placeByAttachment(UView* view, int32_t d, int32_t e)
{
    // On each axis, attachment to the far side only moves the view, to both sides stretches it,
    // and to the near side or none leaves it. When the parent grows by 30, a view from 150 to 190
    // becomes 180 to 220 with right alone and 150 to 220 with left and right.
    const uint32_t bits = view->flags_;
    if (!(bits & (kAttachAll | kAlwaysNotifySize)))
        return;
    URect n(view->frameRect_);
    if (bits & kAttachRight) {
        n.right = wrapCoordinate(int64_t(n.right) + d);
        if (!(bits & kAttachLeft))
            n.left = wrapCoordinate(int64_t(n.left) + d);
    }
    if (bits & kAttachBottom) {
        n.bottom = wrapCoordinate(int64_t(n.bottom) + e);
        if (!(bits & kAttachTop))
            n.top = wrapCoordinate(int64_t(n.top) + e);
    }
    // setFrame already reports the size through sizeChanged. Only a view whose frame stays the
    // same needs the direct call, and it gets its current size as the previous one, so its own
    // children see deltas of 0.
    if (n.notEquals(view->frameRect_))
        view->setFrame(n, view->isVisible());
    else if (bits & kAlwaysNotifySize)
        view->sizeChanged(URect(view->sizeRect_));
}

bool UView::setChildFrame(UView* child, const URect& frame, bool redraw)
{
    if (child)
        child->setFrame(frame, redraw);
    return true;
}

bool UView::checkSize(URect& proposed)
{
    // Asks the children whether they accept the sizes that the attach layout would give them. Only
    // stretched children change size, so the others are passed over. This version sets no limit of
    // its own.
    const int32_t dw = wrapCoordinate(int64_t(proposed.getWidth()) - getWidth());
    const int32_t dh = wrapCoordinate(int64_t(proposed.getHeight()) - getHeight());
    for (UView* child : subViewsSnapshot()) {
        const uint32_t bits = child->flags_;
        if (!(bits & kAttachAll))
            continue;
        // A size rectangle, not a frame: only the far edges are extended, and moving with the
        // parent does not count.
        URect predicted(child->sizeRect_);
        if ((bits & (kAttachLeft | kAttachRight)) == (kAttachLeft | kAttachRight))
            predicted.right = wrapCoordinate(int64_t(predicted.right) + dw);
        if ((bits & (kAttachTop | kAttachBottom)) == (kAttachTop | kAttachBottom))
            predicted.bottom = wrapCoordinate(int64_t(predicted.bottom) + dh);
        if (predicted.equals(child->sizeRect_))
            continue;
        URect accepted(predicted);
        if (!child->checkSize(accepted)) {
            // A refusing child has written the size it accepts into its argument, and the parent's
            // proposal is corrected by the difference. Going from 200 to 150 predicts 50 for a
            // child 100 wide; if it insists on 80, the proposal grows by 30 to 180. The remaining
            // children have not been asked at that point.
            proposed.right = wrapCoordinate(int64_t(proposed.right) + accepted.getWidth() - predicted.getWidth());
            proposed.bottom = wrapCoordinate(int64_t(proposed.bottom) + accepted.getHeight() - predicted.getHeight());
            return false;
        }
    }
    return true;
}

// Fits the right and bottom edges around the visible children; the left and top edges stay. A
// negative extra leaves its axis alone, and without a visible child nothing changes.
void UView::sizeToSubViews(int32_t extraWidth, int32_t extraHeight)
{
    bool any = false;
    URect joined;
    for (UView* child : subViewsSnapshot()) {
        if (!child->isVisible())
            continue;
        // The first frame is copied instead of joined, so that the empty starting rectangle does
        // not count as a child at the origin.
        if (!any)
            joined = child->frameRect_;
        else
            joined.join(child->frameRect_);
        any = true;
    }
    if (!any)
        return;
    URect frame(frameRect_);
    // Frames may lie anywhere in the coordinate range (skin files give any number): the new
    // edges are held at its ends.
    if (extraWidth >= 0)
        frame.right = saturatedCoordinate(int64_t(frame.left) + joined.right + extraWidth +
                                          (int64_t(frameRect_.right) - frameRect_.left - getWidth()));
    if (extraHeight >= 0)
        frame.bottom = saturatedCoordinate(int64_t(frame.top) + joined.bottom + extraHeight +
                                           (int64_t(frameRect_.bottom) - frameRect_.top - getHeight()));
    if (frame.equals(frameRect_))
        return;
    // The children stay where they are while the frame follows them.
    const bool wasLocked = (flags_ & kLayoutLocked) != 0;
    // With the lock set layoutChildren returns at once; otherwise the attached children would move
    // with the new edges and no longer match the extent just measured.
    flags_ |= kLayoutLocked;
    if (parent_)
        parent_->setChildFrame(this, frame, isShown());
    else
        setFrame(frame, false);
    setFlag(kLayoutLocked, wasLocked);
}

// ---- resizing with the ancestors

void UView::resizeWithAncestors(UView* view, const URect& newSize, bool lockLayout)
{
    if (!view)
        return;
    // The differences are taken from the frame, not the client size. lockLayout holds only this
    // view's own children in place; the ancestors lay out theirs as usual.
    int32_t dw = newSize.getWidth() - view->frameRect_.getWidth();
    int32_t dh = newSize.getHeight() - view->frameRect_.getHeight();
    const bool wasLocked = (view->flags_ & kLayoutLocked) != 0;
    if (lockLayout)
        view->flags_ |= kLayoutLocked;
    resizeChain(view, dw, dh);
    if (lockLayout)
        view->setFlag(kLayoutLocked, wasLocked);
}

// Climbs to the root first and changes sizes on the way back down, so each view is resized after
// its parent. dw and dh are shared by all levels: if 40 is asked for and the root grants only 25,
// every view below it grows by 25.
void UView::resizeChain(UView* view, int32_t& dw, int32_t& dh)
{
    if (dw == 0 && dh == 0)
        return;
    UView* parent = view->parent_;
    if (!parent) {
        const URect before(view->frameRect_);
        URect frame(before);
        frame.right += dw;
        frame.bottom += dh;
        view->setFrame(frame, true);
        // A window may limit its size: the views below apply what really resulted.
        dw = view->frameRect_.getWidth() - before.getWidth();
        dh = view->frameRect_.getHeight() - before.getHeight();
        return;
    }
    // The view leaves the parent's child list (not the window: it keeps its focus and its
    // registrations) while the parent changes, so the parent's attach layout does not move it.
    const int32_t index = parent->subViews_.indexOf(view);
    // Only the child list changes here; parent_ stays set, so the recursion and the repaint in
    // setFrame still reach the parent.
    parent->subViews_.remove(view);
    resizeChain(parent, dw, dh);
    URect frame(view->frameRect_);
    frame.right += dw;
    frame.bottom += dh;
    view->setFrame(frame, true);
    // Going back to the old index keeps the stacking order among the siblings. The index is
    // clamped in case the list became shorter in the meantime.
    if (!parent->subViews_.insertAt(std::clamp(index, 0, parent->subViews_.count()), view))
        parent->subViews_.append(view);
}

// ---- making room among siblings

bool UView::insertViewMakingRoom(UView* view, int32_t gap, int32_t direction)
{
    if (!view)
        return false;
    if (subViews_.count() == 0)
        return addView(view);
    // Collected before view is added, so its frame only marks the place to clear. If no sibling
    // overlaps that place, nothing is shifted and the gap is not applied.
    Siblings siblings = collectSiblings(subViewsSnapshot(), view, direction);
    if (!siblings.anyIntersects)
        return addView(view);
    const bool vertical = (direction & kGapVertical) != 0;
    const bool forwards = (direction & kGapForwards) != 0;
    // Every collected sibling moves by this full amount, not just by its overlap: a height of 30
    // and a gap of 5 shift them by 35, down or, backwards, up.
    const int32_t shift = (vertical ? view->frameRect_.getHeight() : view->frameRect_.getWidth()) + gap;
    shiftSiblings(this, siblings.views, direction, forwards ? shift : -shift);
    addView(view);
    return true;
}

bool UView::removeViewClosingGap(UView* view, int32_t direction)
{
    if (!view || view->parent_ != this)
        return false;
    Siblings siblings = collectSiblings(subViewsSnapshot(), view, direction);
    if (siblings.views.empty())
        return removeView(view);
    const bool vertical = (direction & kGapVertical) != 0;
    const bool forwards = (direction & kGapForwards) != 0;
    const URect& v = view->frameRect_;
    const URect& nearest = siblings.views.front()->frameRect_;
    // The distance that brings the nearest sibling to view's edge: with view at top 10 and the
    // sibling at 45 it is 35, and shifting by -35 puts the sibling at 10. It is read first because
    // both rectangles are live frames that the shift changes.
    int32_t gap = vertical ? (forwards ? nearest.top - v.top : v.bottom - nearest.bottom)
                           : (forwards ? nearest.left - v.left : v.right - nearest.right);
    shiftSiblings(this, siblings.views, direction, forwards ? -gap : gap);
    removeView(view);
    return true;
}

// ---- ancestor notices

CmLinkedList* UView::dependentList(const char* name, bool create) const
{
    // The list is kept as an attribute under the given name, so a view without dependents needs no
    // list. An attribute of another type is treated as missing.
    if (FStringIDAttribute* attribute = find(name))
        if (CmObject* object = attribute->getObject())
            if (object->isTypeOf("CmLinkedList"))
                return static_cast<CmLinkedList*>(object);
    if (!create)
        return nullptr;
    CmLinkedList* list = new CmLinkedList();
    UView* self = const_cast<UView*>(this);
    if (!self->setObject(name, list, kTakeOver)) {
        // The attribute did not take the list over, so the reference created here has to be given
        // back.
        list->release();
        return nullptr;
    }
    return list;
}

namespace {

// The two notices share the same registration code and differ in these names and bits. wants marks
// a view that asks for the notice itself; relay marks an ancestor that is listed above only to
// pass the notice down.
struct NoticeKind
{
    const char* listName;
    uint32_t wants;
    uint32_t relay;
};

const NoticeKind kSizeNotice{kSizeDependents, UView::kWantsAncestorSize, UView::kAncestorSizeRelay};
const NoticeKind kMoveNotice{kMoveDependents, UView::kWantsAncestorMove, UView::kAncestorMoveRelay};

} // namespace

void UView::registerAncestorNotices()
{
    // Builds a chain of lists from this view up to the root. If A wants the notice and its
    // ancestors are B, C and the root D, then B lists A, C lists B and D lists C, with B and C
    // marked as relays.
    for (const NoticeKind& kind : {kSizeNotice, kMoveNotice}) {
        if (!(flags_ & kind.wants))
            continue;
        UView* dependent = this;
        for (UView* p = parent_; p; p = p->parent_) {
            CmLinkedList* list = p->dependentList(kind.listName, true);
            if (!list)
                break;
            // Each dependent is listed once, however often it enters.
            if (!list->containsObject(dependent) && !list->append(dependent))
                break;
            // An ancestor that wants or relays the notice makes its own chain above, so the climb
            // ends there. The root has nobody to be listed with and never becomes a relay.
            if ((p->flags_ & (kind.wants | kind.relay)) || !p->parent_)
                break;
            p->flags_ |= kind.relay;
            dependent = p;
        }
    }
}

void UView::unregisterAncestorNotices()
{
    // Undoes the chain from the bottom. It climbs through parent_, so it has to run while the view
    // is still attached.
    for (const NoticeKind& kind : {kSizeNotice, kMoveNotice}) {
        if (!(flags_ & kind.wants))
            continue;
        UView* dependent = this;
        for (UView* p = parent_; p; p = p->parent_) {
            CmLinkedList* list = p->dependentList(kind.listName, false);
            // Not listed: this view was never registered, or is already out.
            if (!list || !list->remove(dependent))
                break;
            // The ancestor stays listed further up while it has other dependents or wants the
            // notice itself. Without the relay bit it is either the root or not part of a chain
            // made for others.
            if (!list->isEmpty() || (p->flags_ & kind.wants) || !(p->flags_ & kind.relay))
                break;
            p->flags_ &= ~kind.relay;
            dependent = p;
        }
    }
}

void UView::dropAncestorNotices()
{
    // Children come first, so each chain is taken down from its lower end while all parent links
    // still stand.
    for (UView* child : subViewsSnapshot())
        child->dropAncestorNotices();
    unregisterAncestorNotices();
}

void UView::notifyAncestorSizeDependents()
{
    CmLinkedList* list = dependentList(kSizeDependents, false);
    if (!list || list->isEmpty())
        return;
    // The list is copied because a handler may register or unregister views, which would change it
    // under the iterator.
    std::vector<UView*> views;
    std::unique_ptr<CmIterator> it(list->newIterator());
    while (it && !it->done())
        views.push_back(static_cast<UView*>(it->next()));
    for (UView* view : views) {
        // Relays get this call too, not only the views that asked for it. The recursion then
        // serves the relay's own list.
        view->ancestorSizeChanged();
        view->notifyAncestorSizeDependents();
    }
}

bool UView::ancestorMoved()
{
    // The view may have moved under the mouse: the hover window checks again once it can.
    if (UDesktop* desktop = UDesktop::peek())
        if (UWindow* hover = desktop->getHoverWindow())
            hover->postMouseMove(this);
    // setFrame calls this on the view that moved, and the loop below calls it on each listed
    // dependent, so the method itself carries the notice down and needs no separate pass as the
    // size notice does.
    CmLinkedList* list = dependentList(kMoveDependents, false);
    if (!list || list->isEmpty())
        return true;
    std::vector<UView*> views;
    std::unique_ptr<CmIterator> it(list->newIterator());
    while (it && !it->done())
        views.push_back(static_cast<UView*>(it->next()));
    for (UView* view : views)
        view->ancestorMoved();
    return true;
}

} // namespace vorn
