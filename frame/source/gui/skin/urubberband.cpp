// The rubber band: tracking by mode within limits, and its drawing with the not-XOR pen.
#include "gui/skin/urubberband.h"

#include "gui/graphics/ubrush.h"
#include "gui/graphics/upen.h"
#include "gui/os/win/udrawport.h"

#include <algorithm>
#include <utility>

namespace vorn {

URubberBand::URubberBand(UView* view, const URect& start, const UPoint& startPoint, int16_t mode)
    : view_(view), rect_(start), grabOffset_(startPoint.x - start.left, startPoint.y - start.top), mode_(mode)
{
}

URubberBand::URubberBand(const URect& start, const UPoint& startPoint, int16_t mode) : rect_(start), mode_(mode)
{
    if (mode_ & kMove)
        grabOffset_ = UPoint(startPoint.x - start.left, startPoint.y - start.top);
}

void URubberBand::setLimits(const URect& limits)
{
    limits_ = limits;
}

void URubberBand::setRect(const URect& rect, const UPoint& point, bool redraw)
{
    if (redraw)
        hide();
    rect_ = rect;
    if (mode_ & kMove)
        grabOffset_ = UPoint(point.x - rect.left, point.y - rect.top);
    if (redraw)
        draw();
}

void URubberBand::trackTo(const UPoint& point)
{
    if (point == lastPoint_) {
        if (!shown_)
            draw();
        return;
    }
    lastPoint_ = point;
    hide();
    if (mode_ & kLine) {
        rect_.right = point.x;
        rect_.bottom = point.y;
    } else if (mode_ & kMove) {
        const int32_t width = rect_.getWidth();
        const int32_t height = rect_.getHeight();
        // The lower bound wins over the upper one when the band is wider than the limits.
        const int32_t left = std::max(std::min(point.x - grabOffset_.x, limits_.right - width), limits_.left);
        const int32_t top = std::max(std::min(point.y - grabOffset_.y, limits_.bottom - height), limits_.top);
        rect_ = URect(left, top, left + width, top + height);
    } else {
        trackEdges(point);
    }
    draw();
}

void URubberBand::trackEdges(const UPoint& point)
{
    if (mode_ & kLeft)
        rect_.left = point.x;
    if (mode_ & kRight)
        rect_.right = point.x;
    if (mode_ & kTop)
        rect_.top = point.y;
    if (mode_ & kBottom)
        rect_.bottom = point.y;
    const bool flip = (mode_ & kFlip) != 0;
    if (rect_.left > rect_.right) {
        if (flip) {
            std::swap(rect_.left, rect_.right);
            const int16_t horizontal = mode_ & (kLeft | kRight);
            if (horizontal == kLeft || horizontal == kRight)
                mode_ = int16_t((mode_ & ~(kLeft | kRight)) | (horizontal == kLeft ? kRight : kLeft));
        } else if (mode_ & kLeft) {
            rect_.left = rect_.right;
        } else {
            rect_.right = rect_.left;
        }
    }
    if (rect_.top > rect_.bottom) {
        if (flip) {
            std::swap(rect_.top, rect_.bottom);
            const int16_t vertical = mode_ & (kTop | kBottom);
            if (vertical == kTop || vertical == kBottom)
                mode_ = int16_t((mode_ & ~(kTop | kBottom)) | (vertical == kTop ? kBottom : kTop));
        } else if (mode_ & kTop) {
            rect_.top = rect_.bottom;
        } else {
            rect_.bottom = rect_.top;
        }
    }
    Rect clipped;
    Rect::getIntersection(rect_, limits_, clipped);
    rect_ = clipped;
}

void URubberBand::draw()
{
    if (!shown_ && rect_.left == rect_.right && rect_.top == rect_.bottom)
        return;
    paint();
    shown_ = true;
}

void URubberBand::hide()
{
    if (!shown_)
        return;
    paint();
    shown_ = false;
}

void URubberBand::paint()
{
    UDrawPort port(view_);
    UPen pen(0);
    pen.width = 1;
    pen.mode = 2;
    port.setPen(pen);
    port.setBrush(UBrush(1));
    if (mode_ & kLine) {
        port.moveTo(UPoint(rect_.left, rect_.top));
        port.lineTo(UPoint(rect_.right, rect_.bottom));
    } else {
        port.frameRect(rect_);
    }
}

} // namespace vorn
