// GDragFeedback: grab offsets, positions snapped by the viewer, and drawing and erasing the
// outline and text box while a drag moves over a viewer.
#include "graphed/gdragfeedback.h"

#include "graphed/gselection.h"
#include "graphed/gviewer.h"
#include "gui/app/ucontroller.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"

#include <algorithm>

namespace vorn {

namespace {

// Shows where dragged objects would land in a viewer, as an outline plus an optional text box near
// the mouse. The constructor records how the mouse grabbed the selection; show and move then turn
// a screen point into a snapped position, fetch the text for it and draw both shapes. Drawing
// leaves the covered area in feedbackRect_, which the next move or hide restores. The position
// must therefore be computed before the text, and the old area read before drawing again.
constexpr int32_t kFeedbackFont = 5;
constexpr int32_t kOutlinePen = 0;
constexpr int32_t kBoxBrush = 1;
constexpr int32_t kBoxPen = 31;

// Measuring and drawing both go through here, so the box fits its text; without a scheme the port
// keeps its own font.
void useFeedbackFont(UView* view, UDrawPort& port)
{
    UScheme* scheme = view ? view->getScheme() : nullptr;
    if (!scheme)
        return;
    UFont font(scheme->getFont(kFeedbackFont));
    font.setStyle(0);
    font.setColor(UColor(int32_t(0)));
    port.setFont(font);
}

// The union of both; an empty rectangle adds nothing.
void unite(URect& into, const URect& other)
{
    if (into.isEmpty())
        into = other;
    else
        into.join(other);
}

} // namespace

GDragFeedback::GDragFeedback(GViewer* viewer, UDragPack* pack) : viewer_(viewer)
{
    overlay_.setMode(UOverlayDrawing::kUpdate);
    if (!viewer_ || !pack)
        return;
    // For objects from elsewhere second_ holds their width and height. For an internal drag it is
    // instead the offset from the selection's top left corner to position_.
    if (!isInternal(pack)) {
        URect objects;
        if (viewer_->getObjectRect(pack, objects))
            second_ = UPoint(objects.getWidth(), objects.getHeight());
        return;
    }
    URect rect;
    if (!viewer_->getSelectionRect(viewer_->getSelection(), rect))
        return;
    hasSelectionRect_ = true;
    pack->setDragRect(rect);
    viewer_->getDragOffset(UPoint(rect.left, rect.top), pack, second_);
    UPoint m = pack->getStartLocalPosition();
    // With rect.left 100, an offset of 10 and the mouse at 130, grab_.x is 20 and position_.x is
    // 110; computeRect takes the 10 off again and the outline starts at 100.
    grab_.x = m.x - second_.x - rect.left;
    position_.x = second_.x + rect.left;
    if (viewer_->getOptions() & GViewer::kVerticalDragging) {
        grab_.y = m.y - second_.y - rect.top;
        position_.y = second_.y + rect.top;
    } else {
        // Here the snapped mouse height is the reference. With rect.top 40 and a mouse y of 57
        // snapped to 50, second_.y is 10, grab_.y is 7 and position_.y is 50.
        viewer_->snapPoint(m, pack);
        second_.y = m.y - rect.top;
        grab_.y = pack->getStartLocalPosition().y - m.y;
        position_.y = m.y;
    }
}

bool GDragFeedback::isInternal(UDragPack* pack) const
{
    return pack && pack->isSource(viewer_);
}

bool GDragFeedback::computePosition(UDragPack* pack, const UPoint& mouse, UPoint& out) const
{
    out = mouse;
    viewer_->screenToOwn(out);
    out.x -= grab_.x;
    if (viewer_->getOptions() & GViewer::kVerticalDragging)
        out.y -= grab_.y;
    viewer_->snapPoint(out, pack);
    // Locks come after snapping, so a locked axis returns to its starting value whatever the snap
    // gave.
    const UPoint& start = pack->getStartLocalPosition();
    if (pack->getFlags() & UDragPack::kHorizontalLocked)
        out.x = start.x - grab_.x;
    if (pack->getFlags() & UDragPack::kVerticalLocked)
        out.y = start.y - grab_.y;
    return out.x != position_.x || out.y != position_.y;
}

void GDragFeedback::computeRect(UDragPack* pack, URect& rect, bool draw)
{
    UPoint p = position_;
    int32_t width = second_.x;
    int32_t height = second_.y;
    if (isInternal(pack)) {
        if (!hasSelectionRect_) {
            rect = URect();
            return;
        }
        p.x -= second_.x;
        // The outline's top stops at 0 when the selection is dragged above the viewer's origin,
        // and its height stays the same.
        p.y = std::max(0, p.y - second_.y);
        width = pack->getDragRect().getWidth();
        height = pack->getDragRect().getHeight();
    }
    rect = URect(p.x, p.y, p.x + width, p.y + height);
    if (!draw || rect.isEmpty())
        return;
    UDrawPort port(viewer_);
    port.setPenColor(kOutlinePen);
    port.frameRect(rect);
}

bool GDragFeedback::getTextRect(URect& rect) const
{
    if (text_.isEmpty())
        return false;
    UDrawPort port(viewer_);
    useFeedbackFont(viewer_, port);
    port.measureString(text_.text16(), rect);
    rect.insetEdges(-5, -2, -5, -2);
    // Puts the box 5 to the right of the mouse with its bottom 3 above it: for a mouse y of 80 and
    // a height of 16, the top is 61.
    rect.moveTo(Point(mouse_.x + 5, mouse_.y - 3 - rect.getHeight()));
    return true;
}

void GDragFeedback::drawText(UDragPack* pack, UView* view, bool draw)
{
    URect box;
    if (!view || !getTextRect(box))
        return;
    if (!draw) {
        view->updateRect(box);
        return;
    }
    UDrawPort port(view);
    useFeedbackFont(view, port);
    port.setBrushColor(kBoxBrush);
    port.fillRect(box);
    port.setPenColor(kBoxPen);
    port.frameRect(box);
    port.drawString(text_.text16(), box, UDrawDevice::kAlignLeft, 5);
}

void GDragFeedback::clipToVisible(URect& rect) const
{
    URect visible;
    Rect clipped;
    if (!viewer_->getVisibleRect(visible) || !Rect::getIntersection(rect, visible, clipped))
        clipped = Rect();
    rect = URect(clipped);
}

void GDragFeedback::takeMouse(UDragPack* pack, const UPoint& screenPoint)
{
    mouse_ = screenPoint;
    viewer_->screenToOwn(mouse_);
    String text;
    // The text depends on position_, so callers compute that first; a viewer that offers no text
    // clears the old one and no box is drawn.
    text_ = viewer_->getDragFeedbackText(position_, pack, text) ? FString(text) : FString();
}

void GDragFeedback::drawAll(UDragPack* pack)
{
    feedbackRect_ = URect();
    computeRect(pack, feedbackRect_, true);
    drawText(pack, viewer_, true);
    URect box;
    if (getTextRect(box))
        unite(feedbackRect_, box);
    clipToVisible(feedbackRect_);
}

void GDragFeedback::show(UDragPack* pack, UView* view)
{
    if (!viewer_ || !pack)
        return;
    computePosition(pack, pack->getLastPosition(), position_);
    if (movesCrossHair_)
        viewer_->startCrossHair(position_, 0);
    takeMouse(pack, pack->getLastPosition());
    drawAll(pack);
}

void GDragFeedback::move(UDragPack* pack, UView* view, const UPoint& point)
{
    if (!viewer_ || !pack)
        return;
    computePosition(pack, point, position_);
    // Starts from what was drawn last and adds the new outline and box, so one restore covers both
    // places. An unchanged position does not end the move early, as the box follows the mouse
    // itself.
    URect area = feedbackRect_;
    URect next;
    computeRect(pack, next, false);
    unite(area, next);
    takeMouse(pack, point);
    URect box;
    if (getTextRect(box))
        unite(area, box);
    if (movesCrossHair_)
        viewer_->moveCrossHair(position_);
    clipToVisible(area);
    // The view's content under the old and new feedback first, then the new feedback on it.
    overlay_.restore(area, viewer_, true);
    drawAll(pack);
}

void GDragFeedback::hide(UDragPack* pack, UView* view)
{
    if (!viewer_)
        return;
    UController* controller = UController::instance();
    const bool buttonDown = controller && controller->getMouseButtons() != 0;
    overlay_.restore(feedbackRect_, viewer_, buttonDown);
    // Once emptied, a repeated hide has no old area left to restore.
    feedbackRect_ = URect();
    if (movesCrossHair_)
        viewer_->endCrossHair();
}

} // namespace vorn
