// USeparatorView: placing itself between the panes, moving the border, the drag with its limits
// and feedback sprite, the minimums on resize, drawing, the cursor and the stored position.
#include "gui/view/useparatorview.h"

#include "base/classfactory.h"
#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/utranslatedstring.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uactivewindowsaver.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/usprite.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"

#include <algorithm>

namespace vorn {

namespace {

// Moves a bar between the views before it and the views after it, so that one side grows by what
// the other gives up. The constructor fits two panes and the bar's own frame together; after that
// a drag, a reset, a restored position and the correction on a resize all end in moveBy, which
// shifts the bar, the pane edges and the views moved along. The kAdjusting bit marks such moves so
// that sizeChanged does not answer them with a correction. In a stack of kMultiple separators a
// move carries along those above, guarded by one flag shared by all separators. The vertical case
// means movement along y.
FUnknown* createSeparatorView() { return static_cast<CmObject*>(new USeparatorView); }

constexpr UTranslatedString kResetTip("Reset Position with a Double-Click");
constexpr int16_t kCopy = UDrawDevice::kTransferCopy;
constexpr int32_t kFeedbackColour = 9;
constexpr const char* kPositionAttribute = "Position";

void paintStretched(UDrawPort& port, UBitmap* look, const URect& rect, const URect&)
{
    port.drawBitmap(look, URect(0, 0, look->getWidth(), look->getHeight()), rect, kCopy);
}

void paintTiledHorizontally(UDrawPort& port, UBitmap* look, const URect& rect, const URect& bounds)
{
    port.drawBitmapTiledHorizontally(look, rect, bounds);
}

void paintTiledVertically(UDrawPort& port, UBitmap* look, const URect& rect, const URect& bounds)
{
    port.drawBitmapTiledVertically(look, rect, bounds);
}

// Set while linked separators move, so that they do not move their own links.
bool movingLinked = false;

// An index outside the list answers null, so a caller can count up from 0 until null comes back.
UView* memberAt(const std::vector<UView*>& list, int32_t index)
{
    return index >= 0 && index < int32_t(list.size()) ? list[size_t(index)] : nullptr;
}

} // namespace

MetaClass USeparatorView::metaClass("USeparatorView", createSeparatorView, nullptr, &UView::metaClass);

// Without panes a drag and the minimum check on a resize do nothing; views have to be added on
// both sides first.
USeparatorView::USeparatorView() : UView(URect(), ConstString("")), painter_(paintStretched)
{
    setFlag(kStoreState, true);
}

// If either pane is null, the style and look are kept but no view is joined and no frame is set.
USeparatorView::USeparatorView(UView* a, UView* b, int32_t style, UBitmap* look)
    : UView(URect(), ConstString("")), style_(style), look_(look), painter_(paintStretched)
{
    // A bar that moves along y lies across the panes, so its look repeats horizontally.
    if (style_ & kTiledLook)
        painter_ = isVertical() ? paintTiledHorizontally : paintTiledVertically;
    if (!(style_ & kKeepStoreFlag))
        setFlag(kStoreState, true);
    if (style_ & kResetDoubleClick)
        setTooltip(ConstString(kResetTip.text()));
    setAlwaysNotifySize(true);
    if (!a || !b)
        return;
    before_.push_back(a);
    after_.push_back(b);
    if (style_ & kTopLeftMax)
        minBottomRight_ = a->getFrameRect().getWidth();
    else if (style_ & kBottomRightMax)
        minTopLeft_ = b->getFrameRect().getWidth();
    const int32_t t = getThickness();
    const bool vertical = isVertical();
    const bool attachStart = (style_ & kAttachTopLeft) != 0;
    // With kAttachTopLeft the second pane and the bar are attached at the far side but not the
    // near one, and the first pane gets all four sides at the end; without it the roles are
    // swapped.
    if (!vertical) {
        (attachStart ? b : a)->setAttachment(uint16_t(attachStart ? (kAttachTop | kAttachRight | kAttachBottom)
                                                                   : (kAttachLeft | kAttachTop | kAttachBottom)));
        setAttachment(uint16_t(attachStart ? (kAttachTop | kAttachRight | kAttachBottom)
                                           : (kAttachLeft | kAttachTop | kAttachBottom)));
    } else {
        (attachStart ? b : a)->setAttachment(uint16_t(attachStart ? (kAttachLeft | kAttachRight | kAttachBottom)
                                                                   : (kAttachLeft | kAttachTop | kAttachRight)));
        setAttachment(uint16_t(attachStart ? (kAttachLeft | kAttachRight | kAttachBottom)
                                           : (kAttachLeft | kAttachTop | kAttachRight)));
    }
    URect fa = a->getFrameRect();
    URect fb = b->getFrameRect();
    // Negative when the panes overlap; 64 bits, since the difference of two 32-bit coordinates can
    // overflow.
    int64_t gap = int64_t(startOf(fb)) - endOf(fa);
    const int32_t lookExtent = look_ ? (vertical ? look_->getHeight() : look_->getWidth()) : 0;
    // The look dictates the gap. With a look of 7 pixels and panes meeting at 100 and 104, d is 3:
    // kKeepTopLeft starts the second pane at 107, kKeepBottomRight ends the first at 97, otherwise
    // they go to 99 and 106.
    if (look_ && lookExtent != gap) {
        const int64_t d = lookExtent - gap;
        if (style_ & kKeepTopLeft) {
            setStart(fb, startOf(fb) + d);
        } else if (style_ & kKeepBottomRight) {
            setEnd(fa, endOf(fa) - d);
        } else {
            const int64_t h = d / 2;
            setEnd(fa, endOf(fa) - h);
            setStart(fb, startOf(fb) + d - h);
        }
    } else if (!look_) {
        // An overlap is removed first. A first pane ending at 110 and a second starting at 100
        // give a gap of -10, h is -5, and both edges meet at 105.
        if (gap < 0) {
            if (style_ & kKeepTopLeft) {
                setStart(fb, endOf(fa));
            } else if (style_ & kKeepBottomRight) {
                setEnd(fa, startOf(fb));
            } else {
                const int64_t h = gap / 2;
                setEnd(fa, endOf(fa) + h);
                setStart(fb, startOf(fb) - h);
            }
            gap = 0;
        }
        // A gap that is already as wide as the thickness stays as it is, so the bar can be thicker
        // than getThickness says.
        if (gap < t) {
            if (style_ & kKeepTopLeft) {
                setStart(fb, int64_t(startOf(fb)) + t);
            } else if (style_ & kKeepBottomRight) {
                setEnd(fa, int64_t(endOf(fa)) - t);
            } else {
                // Opens the gap around its middle: edges at 100 and 102 with a thickness of 6 give
                // c = 101 and new edges at 98 and 104.
                const int64_t c = startOf(fb) - gap / 2;
                setEnd(fa, c - t / 2);
                setStart(fb, c + t / 2);
            }
        }
    }
    // The bar fills the gap along its movement; across it, it covers only the stretch both panes
    // share, so panes from 0 to 200 and from 10 to 180 give a bar from 10 to 180.
    URect own;
    setStart(own, endOf(fa));
    setEnd(own, startOf(fb));
    if (vertical) {
        own.left = std::max(fa.left, fb.left);
        own.right = std::min(fa.right, fb.right);
    } else {
        own.top = std::max(fa.top, fb.top);
        own.bottom = std::min(fa.bottom, fb.bottom);
    }
    if (!(style_ & kKeepTopLeft))
        a->setFrame(fa, true);
    if (!(style_ & kKeepBottomRight))
        b->setFrame(fb, true);
    (attachStart ? a : b)->setAttachment(uint16_t(kAttachAll));
    setFrame(own, false);
}

int32_t USeparatorView::getPosition() const { return startOf(getFrameRect()); }

// Under kBottomRightMax this field holds the length a drag may cover, taken from the second pane
// by the constructor, so a minimum must not overwrite it.
void USeparatorView::setMinTopLeft(int32_t minimum)
{
    if (!(style_ & kBottomRightMax))
        minTopLeft_ = minimum;
}

void USeparatorView::setMinBottomRight(int32_t minimum)
{
    if (!(style_ & kTopLeftMax))
        minBottomRight_ = minimum;
}

// With align only the end edge is matched to the first view; the start edge stays. The first view
// of the list is the one that drag limits and resize checks measure. Adding a view twice would
// make moveBy shift its edge twice.
void USeparatorView::addBeforeView(UView* view, bool align)
{
    if (!view)
        return;
    if (align && !before_.empty()) {
        URect frame = view->getFrameRect();
        setEnd(frame, endOf(before_.front()->getFrameRect()));
        view->setFrame(frame, true);
    }
    before_.push_back(view);
}

void USeparatorView::addAfterView(UView* view, bool align)
{
    if (!view)
        return;
    if (align && !after_.empty()) {
        URect frame = view->getFrameRect();
        setStart(frame, startOf(after_.front()->getFrameRect()));
        view->setFrame(frame, true);
    }
    after_.push_back(view);
}

// These views are shifted whole, keep their size and have no part in the limits.
void USeparatorView::addMovedView(UView* view)
{
    if (view)
        moved_.push_back(view);
}

// Takes out one entry only, searching before, after and moved in that order, so a view in two
// lists needs two calls. The lists hold plain pointers without a reference: a view has to leave
// them before it is destroyed.
void USeparatorView::removeMember(UView* view)
{
    for (std::vector<UView*>* list : {&before_, &after_, &moved_}) {
        const auto found = std::find(list->begin(), list->end(), view);
        if (found != list->end()) {
            list->erase(found);
            return;
        }
    }
}

bool USeparatorView::isMember(const UView* view) const
{
    for (const std::vector<UView*>* list : {&before_, &after_, &moved_})
        if (std::find(list->begin(), list->end(), view) != list->end())
            return true;
    return false;
}

UView* USeparatorView::beforeViewAt(int32_t index) const { return memberAt(before_, index); }
UView* USeparatorView::afterViewAt(int32_t index) const { return memberAt(after_, index); }
UView* USeparatorView::movedViewAt(int32_t index) const { return memberAt(moved_, index); }

// Goes through the parent where there is one, because a parent may act on a child's new frame, as
// UScrollClient does by updating its scroll view's bars.
void USeparatorView::placeChild(UView* view, const URect& frame, bool redraw)
{
    if (UView* parent = view->getParent())
        parent->setChildFrame(view, frame, redraw);
    else
        view->setFrame(frame, redraw);
}

// Collects the sibling separators that move along y, sorted by top, and cuts the list at this one.
// With this at 300 and siblings at 100, 200 and 400 the result is 100, 200. Empty means that
// nothing is linked.
std::vector<USeparatorView*> USeparatorView::linkedAbove() const
{
    std::vector<USeparatorView*> ordered;
    if (!(style_ & kMultiple) || !isVertical() || !parent_)
        return ordered;
    for (UView* child = parent_->getFirstSubView(); child; child = parent_->getNextSubView(child)) {
        if (!child->isA("USeparatorView") || !static_cast<USeparatorView*>(child)->isVertical())
            continue;
        auto* separator = static_cast<USeparatorView*>(child);
        const auto place = std::find_if(ordered.begin(), ordered.end(), [separator](const USeparatorView* other) {
            return other->getFrameRect().top >= separator->getFrameRect().top;
        });
        ordered.insert(place, separator);
    }
    const auto self = std::find(ordered.begin(), ordered.end(), this);
    ordered.erase(self, ordered.end());
    return ordered;
}

void USeparatorView::moveLinked(int32_t delta, bool redraw)
{
    if (movingLinked)
        return;
    std::vector<USeparatorView*> linked = linkedAbove();
    if (linked.empty())
        return;
    // The order lets each pane in between grow before it shrinks. A pane from 100 to 130 moved by
    // 50 becomes 100 to 180 and then 150 to 180; starting with the topmost separator would make it
    // 150 to 130 for a moment. Upward moves need the topmost first.
    if (delta >= 0)
        std::reverse(linked.begin(), linked.end());
    // Each linked separator runs a full moveBy, which calls moveLinked again; without the flag the
    // upper ones would move several times.
    movingLinked = true;
    for (USeparatorView* separator : linked)
        separator->moveBy(delta, redraw);
    movingLinked = false;
}

// Applies the distance as given and checks no minimum; a caller that needs limits has to clamp
// first.
void USeparatorView::moveBy(int32_t delta, bool redraw)
{
    // Placing frames and delivering changes run other code that may release this view, while
    // style_ is still written afterwards.
    IPtr<USeparatorView> keep(this);
    UWindow* window = getWindow();
    const bool wasCollecting = window && window->collectUpdates(true);
    // Its own move is no size change to correct: the minimums are kept only on a resize.
    const bool wasAdjusting = (style_ & kAdjusting) != 0;
    style_ |= kAdjusting;
    // Upward the stack above goes first, downward it follows after the own panes, for the same
    // reason as the order in moveLinked.
    if (delta < 0)
        moveLinked(delta, redraw);
    URect own = getFrameRect();
    setStart(own, int64_t(startOf(own)) + delta);
    setEnd(own, int64_t(endOf(own)) + delta);
    for (UView* pane : before_) {
        URect frame = pane->getFrameRect();
        setEnd(frame, int64_t(endOf(frame)) + delta);
        placeChild(pane, frame, redraw);
    }
    for (UView* pane : after_) {
        URect frame = pane->getFrameRect();
        setStart(frame, int64_t(startOf(frame)) + delta);
        placeChild(pane, frame, redraw);
    }
    for (UView* view : moved_) {
        URect frame = view->getFrameRect();
        setStart(frame, int64_t(startOf(frame)) + delta);
        setEnd(frame, int64_t(endOf(frame)) + delta);
        placeChild(view, frame, redraw);
    }
    if (delta > 0)
        moveLinked(delta, redraw);
    placeChild(this, own, redraw);
    // A move within a drag leaves the bit set, since the drag itself clears it at its end.
    if (!wasAdjusting)
        style_ &= ~kAdjusting;
    // Only the outermost move, the one that switched collecting on, gets here; linked moves find
    // it already on. Deferred changes are delivered while the window still collects, so what they
    // repaint joins the single redraw.
    if (window && !wasCollecting) {
        if (UpdateHandler* hub = UpdateHandler::instance(false))
            hub->triggerDeferedUpdates(nullptr);
        window->collectUpdates(false);
        window->redraw();
    }
}

// A negative home position means that none is known. With home at 200 and the bar at 260 the move
// is -60.
void USeparatorView::resetPosition()
{
    if (homePosition_ >= 0)
        moveBy(saturatedCoordinate(int64_t(homePosition_) - getPosition()), true);
}

bool USeparatorView::attached(UView* parent)
{
    // The home position is taken at the first attach and survives later ones, so a reset returns
    // to the initial layout.
    const bool done = UView::attached(parent);
    if (homePosition_ < 0)
        homePosition_ = getPosition();
    return done;
}

// Panes need not share a parent and the mouse is read from the window, so the drag compares
// everything in window coordinates.
URect USeparatorView::windowFrameOf(const UView* view) const
{
    UPoint origin(0, 0);
    view->ownToWindow(origin);
    const URect& frame = view->getFrameRect();
    return URect(saturatedRect(origin, frame.getWidth(), frame.getHeight()));
}

// Runs the whole drag and returns only after the buttons are released or the controller stops
// yielding.
bool USeparatorView::mouseDown(const UPoint& point)
{
    if (style_ & kNoTouch)
        return false;
    IPtr<USeparatorView> keep(this);
    UController* controller = UController::instance();
    if ((style_ & kResetDoubleClick) && controller && controller->isDoubleClick()) {
        // The parent may do the reset itself and says so by answering 1; otherwise the bar goes
        // back to its home position.
        FMessage message("Reset Position");
        message.setObject("Separator", this, false);
        if (!parent_ || parent_->notify(&message) != 1)
            resetPosition();
        return true;
    }
    // Messages handled during the drag may close the window, so a reference is held until the end.
    IPtr<UWindow> window(getWindow());
    if (!window || before_.empty() || after_.empty())
        return false;
    UActiveWindowSaver saver(window);
    FMessage begin("Begin Manipulation");
    window->notify(&begin);
    style_ |= kAdjusting;
    // Positions below are the separator's start coordinate in window coordinates.
    const int64_t grab = isVertical() ? int64_t(point.y) + getSizeRect().top : int64_t(point.x) + getSizeRect().left;
    const URect a = windowFrameOf(before_.front());
    const URect b = windowFrameOf(after_.front());
    int64_t low = int64_t(startOf(a)) + minTopLeft_;
    const std::vector<USeparatorView*> linked = linkedAbove();
    if (!linked.empty() && !linked.front()->before_.empty()) {
        // The whole stack above moves along: only the topmost pane gives up room.
        const USeparatorView* top = linked.front();
        // The panes between keep their size, so the topmost one sets the limit. If it is 120 high
        // with a minimum of 40, the slack is 80, and a front pane ending at 500 gives a low of
        // 420.
        const int64_t slack = extentOf(top->before_.front()->getFrameRect()) - top->minTopLeft_;
        if (slack != endOf(a) - low)
            low = endOf(a) - slack;
    }
    // With a Max style one limit is then derived from the other: under kTopLeftMax a low of 150
    // and a stored length of 200 give a high of 350.
    int64_t high = int64_t(endOf(b)) - minBottomRight_;
    if (style_ & kTopLeftMax)
        high = low + minBottomRight_;
    else if (style_ & kBottomRightMax)
        low = high - minTopLeft_;
    const URect start = windowFrameOf(this);
    int64_t position = startOf(start);
    int64_t total = 0;
    IPtr<USprite> sprite;
    // Without kUpdate the panes stay put during the drag; only the sprite follows the mouse and
    // the sum of the steps is applied once at the end.
    if (!(style_ & kUpdate)) {
        auto fill = [](UDrawPort& port, USprite& drawn) {
            port.setBrushColor(kFeedbackColour);
            port.fillRect(drawn.getRect());
        };
        sprite = IPtr<USprite>::adopt(new USprite(start, 0, fill, UPoint(0, 0), nullptr));
        UDrawPort port(window.get());
        sprite->show(port, start);
    }
    while (getMouseButtons() != 0 && controller && controller->yieldStep()) {
        UPoint mouse;
        if (!window->getMousePosition(mouse))
            continue;
        // Subtracting the grab offset keeps the clicked spot of the bar under the mouse.
        // std::clamp needs low <= high, so when there is no room the bar is held at low.
        const int64_t wanted = std::clamp((isVertical() ? mouse.y : mouse.x) - grab, low, std::max(low, high));
        if (wanted == position)
            continue;
        const int32_t step = saturatedCoordinate(wanted - position);
        position += step;
        total += step;
        if (style_ & kUpdate) {
            moveBy(step, true);
        } else {
            UDrawPort port(window.get());
            // The sprite is given the whole shift since the click, not the last step.
            const int32_t moved = saturatedCoordinate(total);
            sprite->moveTo(port, isVertical() ? UPoint(0, moved) : UPoint(moved, 0));
        }
    }
    // The sprite goes and its port is closed before moveBy repaints the window.
    if (sprite) {
        {
            UDrawPort port(window.get());
            sprite->hide(port);
        }
        if (total != 0)
            moveBy(saturatedCoordinate(total), true);
    }
    style_ &= ~kAdjusting;
    // Nothing returns between the two messages, so the window gets an end for each begin.
    FMessage end("End Manipulation");
    window->notify(&end);
    return true;
}

bool USeparatorView::mouseEntered(const UPoint& point)
{
    if (style_ & kNoTouch)
        return false;
    setCursor(isVertical() ? "split-vertical" : "split-horizontal");
    return true;
}

// During a drag the mouse can leave a bar that is held at a limit; the answer is then false.
bool USeparatorView::mouseExited(const UPoint& point) { return (style_ & kAdjusting) == 0; }

// Restores the minimums after a resize from outside. A positive d gives room to the first pane: 80
// with a minimum of 100 gives d = 20, applied only if the other side can spare it. When both sides
// are too small nothing moves.
bool USeparatorView::sizeChanged(const URect& previousSize)
{
    UView::sizeChanged(previousSize);
    if ((style_ & kAdjusting) || before_.empty() || after_.empty())
        return true;
    const int64_t a = extentOf(before_.front()->getFrameRect());
    const int64_t b = extentOf(after_.front()->getFrameRect());
    int64_t d = 0;
    bool ok = true;
    const std::vector<USeparatorView*> linked = linkedAbove();
    if (a < minTopLeft_) {
        d = minTopLeft_ - a;
        ok = b - d >= minBottomRight_;
    } else if (!linked.empty() && !linked.front()->before_.empty()) {
        // A move carries the stack along, so a topmost pane that is too small gains exactly d.
        const USeparatorView* top = linked.front();
        const int64_t topPane = extentOf(top->before_.front()->getFrameRect());
        if (topPane < top->minTopLeft_) {
            d = top->minTopLeft_ - topPane;
            ok = b - d >= minBottomRight_;
        }
    }
    if (b < minBottomRight_) {
        d = b - minBottomRight_;
        ok = ok && a + d >= minTopLeft_;
    }
    if (d != 0 && ok) {
        style_ |= kAdjusting;
        moveBy(saturatedCoordinate(d), true);
        style_ &= ~kAdjusting;
    }
    // The check above also runs when the bar's own size is unchanged; only a real change needs a
    // repaint.
    if (!previousSize.equals(getSizeRect()) && !(style_ & kSimple))
        invalidate();
    return true;
}

bool USeparatorView::draw(const URect& updateRect)
{
    if (style_ & kSimple)
        return true;
    UDrawPort port(this);
    const URect bounds(0, 0, getWidth(), getHeight());
    if (look_ && painter_)
        painter_(port, look_.get(), bounds, bounds);
    else
        getControlScheme(this).drawSeparatorBar(port, bounds, !isVertical());
    return true;
}

bool USeparatorView::store(FAttributes& attributes) const
{
    return attributes.setInt(ConstString(kPositionAttribute), getPosition());
}

// Moves by the difference, so the panes come along; they must already be joined and laid out. A
// stored 260 with the bar at 200 moves it by 60. Without the attribute nothing moves and the
// answer is false.
bool USeparatorView::restore(const FAttributes& attributes)
{
    int32_t position = 0;
    if (!attributes.getInt32(ConstString(kPositionAttribute), position))
        return false;
    if (position != getPosition())
        moveBy(saturatedCoordinate(int64_t(position) - getPosition()), true);
    return true;
}

} // namespace vorn
