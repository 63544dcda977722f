// GSelectManipulator, GSizeManipulator and GLineManipulator.
#include "graphed/gselectmanipulator.h"

#include "collect/cmarray.h"
#include "collect/fmessage.h"
#include "graphed/gmanipulationhook.h"
#include "graphed/gselection.h"
#include "graphed/gviewer.h"
#include "gui/menus/gaction.h"
#include "gui/menus/geditmodifiers.h"
#include "gui/skin/urubberband.h"

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

constexpr uint32_t kControl = 4;

// A modifier of the group is held when it is set and equals the modifiers exactly.
bool modifierHeld(const char* group, const char* name, uint32_t modifiers)
{
    uint32_t code = GEditModifierPool::lookup(ConstString(group), ConstString(name));
    // The zero test matters because an unassigned name would otherwise count as held whenever no
    // modifier is down, 0 being equal to 0. The match is exact: a code of 4 is not held while the
    // modifiers are 5.
    return code != 0 && code == modifiers;
}

// Sends the action to the view as "Interpret"; the message does not own it.
void interpret(GViewer* view, GAction* action)
{
    IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("Interpret"));
    message->setObject("Action", action, false);
    view->notify(message.get());
}

} // namespace

GSelectManipulator::GSelectManipulator(GViewer* view, const UPoint& start, GSelection* selection)
    : GManipulator(view, start, selection)
{
    // Without a view there is no band; getRect() then gives the empty rectangle at the mouse-down
    // point and track() refuses to start.
    if (view)
        band_ = IPtr<URubberBand>::adopt(new URubberBand(view, URect(start.x, start.y, start.x, start.y), start,
                                                         URubberBand::kFlip | URubberBand::kRight | URubberBand::kBottom));
}

GSelectManipulator::~GSelectManipulator() = default;

void GSelectManipulator::getRect(URect& rect) const
{
    if (band_)
        band_->getRect(rect);
    else
        rect = URect(start_.x, start_.y, start_.x, start_.y);
}

bool GSelectManipulator::track()
{
    if (!band_ || !view_)
        return false;
    MouseWindowScope mouseWindow(view_);
    // Kept between passes and read again only after a successful scroll, since nothing else in the
    // loop moves the view.
    URect visible = visibleRect();
    band_->draw();
    notifyHooks(start_, kStarting, true);
    bool cancelled = false;
    UPoint current = start_;
    while (pollButton()) {
        if (isEscapePressed()) {
            cancelled = true;
            break;
        }
        current = mousePosition();
        if (!visible.pointInside(current)) {
            // The band is taken off the view before the scroll and drawn again afterwards, whether
            // or not the view could scroll.
            band_->hide();
            if (scrollIntoView(current))
                visible = visibleRect();
            band_->draw();
        }
        band_->trackTo(current);
        notifyHooks(current, kTracking, true);
    }
    band_->hide();
    // The hooks get their ending call after Escape too, with the last position read before it, so
    // each kStarting is matched by a kEnded.
    notifyHooks(current, kEnded, true);
    return !cancelled;
}

bool GSelectManipulator::finish()
{
    // A finisher that answers true has done the whole job; one that answers false leaves the
    // default selecting below to run.
    if (finisher_ && finisher_->finish(this))
        return true;
    // From here on a view is required; track() returns false when there is none.
    GSelection* selection = view_->getSelection();
    URect rect;
    getRect(rect);
    std::vector<CmObject*> found;
    // When the view reports failure the selection stays as it is.
    if (!selection || !view_->collectObjectsInRect(rect, found))
        return false;
    if (currentModifiers() & kControl) {
        // With announcing off, the loop's adds and removes stay silent and setNotify(true) sends
        // one change for all of them. Announcing is on afterwards, even if it was off before.
        selection->setNotify(false);
        view_->selectionWillChange(selection);
        for (CmObject* object : found) {
            // With A and B selected and a rectangle around B and C, B leaves and C joins, so A and
            // C remain.
            if (selection->contains(object))
                selection->remove(object);
            else
                selection->add(object);
        }
        selection->setNotify(true);
        view_->selectionChanged(selection);
    } else {
        // The same batching as above: emptying and refilling the selection reaches the dependents
        // as a single change.
        selection->setNotify(false);
        selection->removeAll();
        for (CmObject* object : found)
            selection->add(object);
        selection->setNotify(true);
        view_->selectionChanged(selection);
    }
    // With no object or several in the rectangle, the current object is left alone.
    if (found.size() == 1)
        view_->setCurrentObject(found[0], 0);
    return true;
}

// ---------------------------------------------------------------------------------------------

GSizeManipulator::GSizeManipulator(GViewer* view, const UPoint& start, int32_t options, const URect& oldRect,
                                   const URect& limit, CmObject* object)
    : GManipulator(view, start, object), sizeOptions_(options), oldRect_(oldRect), limit_(limit), commonLimit_(limit),
      additional_(IPtr<CmArray>::adopt(new CmArray(0, 10)))
{
    // Both limits start out as the constructor's limit; they differ only after setCommonLimit().
    if (view && GViewer::isCrossHairEnabled())
        addHook(new GCrossHairCursorManipHook(true, true));
}

GSizeManipulator::~GSizeManipulator() = default;

void GSizeManipulator::addObject(CmObject* object)
{
    // The objects collected here travel as "Additional Objects" in the action that finish() sends,
    // and take no part in the tracking.
    additional_->add(object);
}

bool GSizeManipulator::isSnapping() const
{
    if (sizeOptions_ & kNeverSnap)
        return false;
    // The modifiers are read at each call, so snapping can be switched off and on in the middle of
    // a drag.
    return !modifierHeld("Size Objects", "Disable Snapping", currentModifiers());
}

int32_t GSizeManipulator::getDeltaX() const
{
    // The left edge wins when both flags are set, as in moveEdges(). An old left of 100 and a new
    // left of 80 give -20; without a horizontal edge the result is 0.
    if (sizeOptions_ & kLeftEdge)
        return newRect_.left - oldRect_.left;
    if (sizeOptions_ & kRightEdge)
        return newRect_.right - oldRect_.right;
    return 0;
}

int32_t GSizeManipulator::getDeltaY() const
{
    if (sizeOptions_ & kTopEdge)
        return newRect_.top - oldRect_.top;
    if (sizeOptions_ & kBottomEdge)
        return newRect_.bottom - oldRect_.bottom;
    return 0;
}

void GSizeManipulator::moveEdges(const UPoint& point)
{
    // Only one edge per axis moves, and the opposite edge keeps its place. The rectangle is not
    // normalised, so an edge dragged past the other leaves left greater than right.
    if (sizeOptions_ & kLeftEdge)
        newRect_.left = point.x;
    else if (sizeOptions_ & kRightEdge)
        newRect_.right = point.x;
    if (sizeOptions_ & kTopEdge)
        newRect_.top = point.y;
    else if (sizeOptions_ & kBottomEdge)
        newRect_.bottom = point.y;
}

bool GSizeManipulator::track()
{
    if (!view_)
        return false;
    const bool horizontal = (sizeOptions_ & (kLeftEdge | kRightEdge)) != 0;
    const bool vertical = (sizeOptions_ & (kTopEdge | kBottomEdge)) != 0;
    const bool corner = horizontal && vertical;
    int16_t mode = 0;
    if (sizeOptions_ & kLeftEdge)
        mode |= URubberBand::kLeft;
    else if (sizeOptions_ & kRightEdge)
        mode |= URubberBand::kRight;
    if (sizeOptions_ & kTopEdge)
        mode |= URubberBand::kTop;
    else if (sizeOptions_ & kBottomEdge)
        mode |= URubberBand::kBottom;
    // The offset is added here as well as to each mouse position in the loop, so that start, last
    // and point can be compared.
    const UPoint start(start_.x + offset_.x, start_.y + offset_.y);

    // One band per sized rectangle; each but the first keeps its x distance from the object's
    // moving edge.
    struct Band
    {
        IPtr<URubberBand> band;
        int32_t offsetX;
    };
    std::vector<Band> bands;
    auto addBand = [&](const URect& rect) {
        // With the object's right edge at 100 and another object's at 130 the offset is 30;
        // dragging to 110 then puts the other band's edge at 140. A purely vertical sizing has no
        // offset.
        const int32_t offsetX = (sizeOptions_ & kLeftEdge)    ? rect.left - oldRect_.left
                                : (sizeOptions_ & kRightEdge) ? rect.right - oldRect_.right
                                                              : 0;
        bands.push_back({IPtr<URubberBand>::adopt(new URubberBand(view_, rect, start, mode)), offsetX});
    };
    GSelection* selection = (sizeOptions_ & kSizeSelection) ? view_->getSelection() : nullptr;
    if (selection) {
        // The object's own band goes first, because newRect_ is read from the front band and the
        // front band is never shifted.
        if (object_)
            addBand(oldRect_);
        for (int32_t i = 0; i < selection->count(); ++i) {
            CmObject* selected = selection->at(i);
            URect rect;
            // The object already has its band, so it is skipped here; objects for which the view
            // has no rectangle get none.
            if (selected != object_ && view_->getObjectRect(selected, rect))
                addBand(rect);
        }
    } else {
        addBand(oldRect_);
    }
    newRect_ = oldRect_;
    // The list is empty when there is no object and no selected object has a rectangle; newRect_
    // then stays equal to oldRect_.
    if (!bands.empty())
        bands.front().band->getRect(newRect_);
    auto hideBands = [&] {
        for (Band& band : bands)
            band.band->hide();
    };
    auto showBands = [&] {
        for (Band& band : bands)
            band.band->draw();
    };

    MouseWindowScope mouseWindow(view_);
    URect visible = visibleRect();
    showBands();
    UPoint last = start;
    notifyHooks(start, kStarting, true);
    bool cancelled = false;
    bool lastCommon = false;
    // Cleared when a scroll achieves nothing, so that a mouse resting outside the view does not
    // make the bands flicker on each pass; the next real movement sets it again.
    bool scrollAllowed = true;
    while (pollButton()) {
        UPoint point = mousePosition();
        point.x += offset_.x;
        point.y += offset_.y;
        const bool common = modifierHeld("Size Objects", "Common Position", currentModifiers());
        // Tested before the point is used, so after a cancel last still holds the position the
        // bands were drawn at.
        if ((sizeOptions_ & kEscapeCancels) && isEscapePressed()) {
            cancelled = true;
            break;
        }
        // When only one axis is sized, the other coordinate is pinned to the start, so that moving
        // across the sizing direction neither counts as movement nor scrolls the view.
        if (!corner) {
            if (horizontal)
                point.y = start.y;
            else if (vertical)
                point.x = start.x;
        }
        // The right and bottom sides lie one further out because they are exclusive: x = 50 gives
        // 40 to 61, which is 21 pixels.
        const URect box(point.x - 10, point.y - 10, point.x + 11, point.y + 11);
        if (scrollAllowed && !visible.contains(box)) {
            // Feedback and bands must be off the view while its contents move; both return at the
            // last tracked point, since the new one has not been processed yet.
            refreshFeedback(false, last);
            hideBands();
            if (scrollIntoView(box))
                visible = visibleRect();
            else
                scrollAllowed = false;
            showBands();
            refreshFeedback(true, last);
        }
        // The flag decides which point reaches newRect_. With a right limit of 500 and the mouse
        // at 520, the right edge becomes 520 without the flag and 500 with it; the bands follow
        // the adjusted point either way.
        if (!(sizeOptions_ & kTakesLimitedPoint))
            moveEdges(point);
        if (isSnapping())
            view_->snapPoint(point, this);
        const URect& limit = common ? commonLimit_ : limit_;
        point.x = std::clamp(point.x, limit.left, limit.right);
        if (sizeOptions_ & kTakesLimitedPoint)
            moveEdges(point);
        // A change of the "Common Position" modifier counts as movement even with the mouse at
        // rest, because the bands have to jump between their own x positions and the shared one.
        if (point.x != last.x || point.y != last.y || common != lastCommon) {
            scrollAllowed = true;
            hideBands();
            notifyHooks(point, kTracking, true);
            for (size_t i = 0; i < bands.size(); ++i) {
                const int32_t shift = (i == 0 || common) ? 0 : bands[i].offsetX;
                bands[i].band->trackTo(UPoint(point.x + shift, point.y));
            }
            last = point;
            lastCommon = common;
        }
    }
    hideBands();
    // Reports the last point that was processed, after a cancel as well as after a release.
    notifyHooks(last, kEnded, true);
    return !cancelled;
}

bool GSizeManipulator::finish()
{
    if (finisher_ && finisher_->finish(this))
        return true;
    // An unchanged rectangle counts as finished, so the caller gets true although no action is
    // sent.
    if (newRect_ == oldRect_)
        return true;
    uint32_t modifiers = currentModifiers();
    // The modifiers are read afresh, so what is held at this moment decides, not what was held
    // during the drag.
    bool common = modifierHeld("Size Objects", "Common Position", modifiers);
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "Size"));
    action->setObject("NewSize", new URect(newRect_), true);
    action->setObject("OldSize", new URect(oldRect_), true);
    if (sizeOptions_ & kAlternative)
        action->setInt("Alternative", 1);
    if (!isSnapping())
        action->setInt("No Snapping", 1);
    if (common)
        action->setInt("Common Position", 1);
    if (object_)
        action->setObject("Object", object_, false);
    if (additional_->count() > 0)
        action->setObject("Additional Objects", additional_.get(), false);
    if (sizeOptions_ & kSizeSelection)
        action->setInt("SizeSelection", 1);
    const URect& limit = common ? commonLimit_ : limit_;
    // An empty limit is left out, so a handler finds "MaxSize" only when there is a real one.
    if (!limit.isEmpty())
        action->setObject("MaxSize", new URect(limit), true);
    interpret(view_, action.get());
    // The array belongs to this manipulator, so an action that somebody keeps must not go on
    // pointing to it.
    action->removeAttribute("Additional Objects");
    return true;
}

GLineManipulator::GLineManipulator(GViewer* view, const UPoint& start) : GManipulator(view, start), end_(start) {}

UPoint GLineManipulator::leftPoint() const
{
    // With equal x the mouse-down point counts as the left one, here and in rightPoint(), so the
    // two never return the same end of a line. A vertical line therefore runs from the mouse-down
    // point, even when it is dragged upwards.
    return end_.x < start_.x ? end_ : start_;
}

UPoint GLineManipulator::rightPoint() const
{
    return end_.x < start_.x ? start_ : end_;
}

bool GLineManipulator::track()
{
    if (!view_)
        return false;
    const UPoint start = end_;
    URect visible = visibleRect();
    MouseWindowScope mouseWindow(view_);
    notifyHooks(start, kStarting, true);
    IPtr<URubberBand> band = IPtr<URubberBand>::adopt(
        new URubberBand(view_, URect(end_.x, end_.y, end_.x + 2, end_.y + 2), UPoint(0, 0), URubberBand::kLine));
    band->draw();
    // The body runs once before the button is asked, so even a very short click takes in one mouse
    // position.
    do {
        UPoint end = mousePosition();
        end.x += offset_.x;
        end.y += offset_.y;
        // Done before the visibility test, so that a vertical line does not scroll the view
        // sideways.
        if (isVertical())
            end.x = start_.x;
        if (!visible.pointInside(end)) {
            band->hide();
            if (scrollIntoView(end))
                visible = visibleRect();
        }
        // Applied even after a scroll, since the mouse may still be outside the view.
        end.x = std::clamp(end.x, visible.left, visible.right);
        end.y = std::clamp(end.y, visible.top, visible.bottom);
        // The limit comes last and so has the final word: a mouse x of 900 becomes 800 at a
        // visible right side of 800, then 600 at a limit of 600.
        if (!limit_.isEmpty()) {
            end.x = std::clamp(end.x, limit_.left, limit_.right);
            end.y = std::clamp(end.y, limit_.top, limit_.bottom);
        }
        end_ = end;
        band->trackTo(end_);
        notifyHooks(end_, kTracking, true);
    } while (pollButton());
    band->hide();
    notifyHooks(end_, kEnded, true);
    return true;
}

bool GLineManipulator::finish()
{
    if (finisher_ && finisher_->finish(this))
        return true;
    UPoint left = leftPoint();
    UPoint right = rightPoint();
    // A click without movement ends here: it succeeds but sends nothing.
    if (left.x == right.x && left.y == right.y)
        return true;
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "LineManipulation"));
    action->setObject("Start", &left, false);
    action->setObject("End", &right, false);
    interpret(view_, action.get());
    // Both attributes point to local variables of this method, so they have to go before it
    // returns, in case somebody still holds the action.
    action->removeAttribute("Start");
    action->removeAttribute("End");
    return true;
}

} // namespace vorn
