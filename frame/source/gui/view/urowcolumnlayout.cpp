// URowColumnLayout: the arrangement dispatch, the size-change reaction and the arrangements.
#include "gui/view/urowcolumnlayout.h"

#include "base/classfactory.h"
#include "gui/graphics/urect.h"
#include "gui/view/urowcolumn.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn {

namespace {

std::vector<UView*> childrenOf(const UView* view)
{
    std::vector<UView*> children;
    for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
        children.push_back(child);
    return children;
}

int32_t extentAlong(const Rect& rect, bool horizontal) { return horizontal ? rect.getWidth() : rect.getHeight(); }
int32_t startAlong(const Rect& rect, bool horizontal) { return horizontal ? rect.left : rect.top; }
int32_t endAlong(const Rect& rect, bool horizontal) { return horizontal ? rect.right : rect.bottom; }

bool rowIsHorizontal(UView* row) { return static_cast<URowColumn*>(row)->getLayout().isHorizontal(); }

int32_t add(int32_t a, int64_t b) { return wrapCoordinate(int64_t(a) + b); }

// The container's frame locked against moving its children by their attach bits while fn runs.
template <class Fn>
void whileLocked(UView* view, Fn fn)
{
    const bool wasLocked = (view->getFlags() & UView::kLayoutLocked) != 0;
    view->setLayoutLocked(true, false);
    fn();
    view->setLayoutLocked(wasLocked, false);
}

// Sets the container's frame through its parent, or itself without one, locked so that the
// change does not start a layout of it.
void setContainerFrame(UView* view, const URect& frame)
{
    whileLocked(view, [view, &frame] {
        if (UView* parent = view->getParent())
            parent->setChildFrame(view, frame, true);
        else
            view->setFrame(frame, true);
    });
}

URect withOffset(const Rect& frame, const Point& offset)
{
    return URect(add(frame.left, offset.x), add(frame.top, offset.y), add(frame.right, offset.x),
                 add(frame.bottom, offset.y));
}

int32_t ceilDiv(int32_t a, int32_t b) { return (a + b - 1) / b; }

} // namespace

bool URowColumnLayout::getMinChildSize(const UView*, int32_t& width, int32_t& height)
{
    width = 10;
    height = 10;
    return true;
}

bool URowColumnLayout::getMaxChildSize(const UView*, int32_t& width, int32_t& height)
{
    width = 32767;
    height = 32767;
    return true;
}

void URowColumnLayout::distributeSpace(int32_t free, int32_t count, int32_t& marginExtra, int32_t& spacingExtra,
                                       int32_t& viewExtra) const
{
    if (free < 0) {
        if ((style & kStretchViews) && count > 0)
            viewExtra = free / count;
        return;
    }
    if (free == 0)
        return;
    int32_t slots = (style & kStretchMargin) ? 2 : 0;
    if ((style & kStretchSpacing) && count > 1)
        slots += count - 1;
    if ((style & kStretchViews) && count > 0) {
        viewExtra = free / (count + slots);
        free -= count * viewExtra;
    }
    if ((style & kStretchSpacing) && count > 1) {
        spacingExtra = free / slots;
        free -= (count - 1) * spacingExtra;
    }
    if (style & kStretchMargin)
        marginExtra = free / 2;
}

bool URowColumnLayout::arrange(UView* view)
{
    if (!view || suspended)
        return false;
    if (view->countSubViews() == 0 && !view->isAttached())
        return false;
    if (style & kWordWrap) {
        layoutWrapped(view);
        return (style & kClip) ? clipChildren(view) : true;
    }
    if (style & kEqualSizeAttached) {
        layoutEqualCells(view);
    } else if (style & kTable) {
        arrangeAsTable(view);
    } else if (style & kFitInParent) {
        if (view->getParent())
            layoutFitProportional(view);
        else
            layoutStacked(view);
    } else if (style & kFitInParentAttached) {
        if (view->getParent())
            layoutFitAttached(view);
        else
            layoutStacked(view);
    } else {
        layoutStacked(view);
        if (style & kSizeWindow) {
            suspended = true;
            for (UView* ancestor = view->getParent(); ancestor; ancestor = ancestor->getParent())
                ancestor->sizeToSubViews(0, 0);
            suspended = false;
        }
    }
    return true;
}

void URowColumnLayout::sizeChanged(UView* view, const Rect& previousSize)
{
    if (!view)
        return;
    if (style & (kWordWrap | kEqualSizeAttached | kTable | kStretchStyles)) {
        arrange(view);
        return;
    }
    if (extentAlong(view->getSizeRect(), isHorizontal()) == extentAlong(previousSize, isHorizontal()))
        return;
    if (style & kClip)
        clipChildren(view);
}

void URowColumnLayout::sizeToChildren(UView* view, int32_t extraWidth, int32_t extraHeight)
{
    if (!view)
        return;
    if (style & kWordWrap) {
        sizeToWrappedChildren(view);
        return;
    }
    const auto grown = [](int32_t extra, int32_t margin) { return extra < 0 ? extra : add(extra, margin); };
    view->UView::sizeToSubViews(grown(extraWidth, marginX), grown(extraHeight, marginY));
}

void URowColumnLayout::layoutStacked(UView* view)
{
    const bool horizontal = isHorizontal();
    int32_t position = horizontal ? marginX : marginY;
    int32_t maxRight = 0;
    int32_t maxBottom = 0;
    for (UView* child : childrenOf(view)) {
        URect frame(child->getFrameRect());
        if (frame.isEmpty())
            continue;
        if (horizontal) {
            frame.moveTo(Point(position, marginY));
            position = cell >= 0 ? add(frame.left, int64_t(cell) + spacingX) : add(frame.right, spacingX);
        } else {
            frame.moveTo(Point(marginX, position));
            position = cell >= 0 ? add(frame.top, int64_t(cell) + spacingY) : add(frame.bottom, spacingY);
        }
        maxRight = std::max(maxRight, frame.right);
        maxBottom = std::max(maxBottom, frame.bottom);
        child->setFrame(withOffset(frame, offset), true);
    }
    if (style & kEqualSize) {
        for (UView* child : childrenOf(view)) {
            URect frame(child->getFrameRect());
            (horizontal ? frame.bottom : frame.right) = horizontal ? maxBottom : maxRight;
            // A row or column child lays itself out again at its new size.
            child->setLayoutLocked(false, true);
            child->setFrame(frame, true);
        }
    }
    if (style & kResizeParents) {
        if (UView* parent = view->getParent())
            whileLocked(view, [parent] { parent->sizeToSubViews(0, 0); });
    }
    if (style & kClip) {
        clipChildren(view);
        stretchVisibleChildren(view);
        return;
    }
    // The frame keeps what it has beyond the client area (a border).
    const URect& old = view->getFrameRect();
    const int64_t borderX = int64_t(old.getWidth()) - view->getWidth();
    const int64_t borderY = int64_t(old.getHeight()) - view->getHeight();
    const URect frame(old.left, old.top, add(old.left, int64_t(marginX) + maxRight + borderX),
                      add(old.top, int64_t(marginY) + maxBottom + borderY));
    if (!frame.equals(old))
        setContainerFrame(view, frame);
}

void URowColumnLayout::layoutEqualCells(UView* view)
{
    const std::vector<UView*> children = childrenOf(view);
    if (children.empty())
        return;
    const bool horizontal = isHorizontal();
    const int32_t margin = horizontal ? marginX : marginY;
    URect inner;
    view->getBounds(inner);
    inner.inset(marginX, marginY);
    const double step = double(extentAlong(inner, horizontal)) / double(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        const int32_t start = wrapCoordinate(int64_t(double(margin) + double(i) * step));
        const int32_t end = wrapCoordinate(int64_t(double(margin) + double(i + 1) * step));
        const URect frame = horizontal ? URect(start, inner.top, end, inner.bottom) : URect(inner.left, start, inner.right, end);
        children[i]->setFrame(withOffset(frame, offset), true);
    }
}

void URowColumnLayout::layoutFitProportional(UView* view)
{
    const bool horizontal = isHorizontal();
    const uint32_t endBit = horizontal ? UView::kAttachRight : UView::kAttachBottom;
    const int32_t spacing = horizontal ? spacingX : spacingY;
    std::vector<UView*> children;
    int64_t used = 0;
    int64_t total = 0;
    for (UView* child : childrenOf(view)) {
        const URect& frame = child->getFrameRect();
        if (frame.isEmpty())
            continue;
        children.push_back(child);
        used += int64_t(extentAlong(frame, horizontal)) + spacing;
        if (child->getAttachment() & endBit)
            total += extentAlong(frame, horizontal);
    }
    // Without a child attached at the end nothing takes up the room: the children only move.
    const int64_t size = extentAlong(view->getFrameRect(), horizontal);
    const float ratio = total > 0 ? float(size - used + total) / float(total) : 1.0f;
    int64_t position = horizontal ? marginX : marginY;
    for (UView* child : children) {
        const URect& frame = child->getFrameRect();
        int64_t length = extentAlong(frame, horizontal);
        // Children that would get a negative size when the others take more than all the room
        // are made empty instead.
        if (child->getAttachment() & endBit)
            length = std::max<int64_t>(0, int64_t(ratio * float(length)));
        const int32_t start = wrapCoordinate(position);
        const URect target = horizontal ? URect(start, marginY, add(start, length), add(marginY, frame.getHeight()))
                                        : URect(marginX, start, add(marginX, frame.getWidth()), add(start, length));
        child->setFrame(withOffset(target, offset), true);
        position += length + spacing;
    }
}

void URowColumnLayout::layoutFitAttached(UView* view)
{
    const bool horizontal = isHorizontal();
    const uint32_t startBit = horizontal ? UView::kAttachLeft : UView::kAttachTop;
    const uint32_t endBit = horizontal ? UView::kAttachRight : UView::kAttachBottom;
    URect inner;
    view->getBounds(inner);
    inner.inset(marginX, marginY);
    const std::vector<UView*> children = childrenOf(view);
    int64_t avail = extentAlong(inner, horizontal);
    int64_t stretching = 0;
    for (UView* child : children) {
        const uint32_t bits = child->getAttachment() & (startBit | endBit);
        if (bits == (startBit | endBit))
            ++stretching;
        else if (bits != 0)
            avail -= horizontal ? child->getWidth() : child->getHeight();
    }
    // The share is never negative: when the other children take all the room the stretching
    // ones become empty rather than turned inside out.
    const int64_t share = stretching > 0 ? std::max<int64_t>(0, avail / stretching) : 0;
    whileLocked(view, [&] {
        int64_t position = startAlong(inner, horizontal);
        for (UView* child : children) {
            const bool stretches = (child->getAttachment() & (startBit | endBit)) == (startBit | endBit);
            const int64_t length = stretches ? share : extentAlong(child->getFrameRect(), horizontal);
            const int32_t start = wrapCoordinate(position);
            const int32_t end = add(start, length);
            child->setFrame(horizontal ? URect(start, inner.top, end, inner.bottom) : URect(inner.left, start, inner.right, end),
                            true);
            position += length;
        }
    });
}

void URowColumnLayout::arrangeAsTable(UView* view)
{
    const char* rowClass = URowColumn::metaClass.className;
    std::vector<int32_t> sizes;
    sizes.reserve(10);
    const std::vector<UView*> rows = childrenOf(view);
    for (UView* row : rows) {
        if (!row->isTypeOf(rowClass))
            continue;
        const bool horizontal = rowIsHorizontal(row);
        size_t i = 0;
        for (UView* cell : childrenOf(row)) {
            const int32_t extent = extentAlong(cell->getFrameRect(), horizontal);
            if (i == sizes.size())
                sizes.push_back(extent);
            else
                sizes[i] = std::max(sizes[i], extent);
            ++i;
        }
    }
    for (UView* row : rows) {
        if (!row->isTypeOf(rowClass))
            continue;
        const bool horizontal = rowIsHorizontal(row);
        size_t i = 0;
        for (UView* cell : childrenOf(row)) {
            URect frame(cell->getFrameRect());
            if (horizontal)
                frame.right = add(frame.left, sizes[i]);
            else
                frame.bottom = add(frame.top, sizes[i]);
            cell->setFrame(frame, true);
            ++i;
        }
    }
}

URect URowColumnLayout::placeInFlow(const UView* child, Point& position, int32_t& lineExtent, int32_t availWidth,
                                      int32_t availHeight, const Extras& extras) const
{
    URect frame(child->getFrameRect());
    if (style & kStretchViews) {
        int32_t width = 0;
        int32_t height = 0;
        getMinChildSize(child, width, height);
        frame = URect(frame.left, frame.top, add(frame.left, width), add(frame.top, height));
    }
    // Column flow ("horizontal") fills along y and stacks along x; row flow the other way.
    const bool flowX = !isHorizontal();
    int32_t& flow = flowX ? position.x : position.y;
    int32_t& stack = flowX ? position.y : position.x;
    const int32_t flowMargin = flowX ? marginX : marginY;
    const int32_t flowSpacing = flowX ? spacingX : spacingY;
    const int32_t stackSpacing = flowX ? spacingY : spacingX;
    const int32_t flowAvail = flowX ? availWidth : availHeight;
    const int32_t flowMarginExtra = flowX ? extras.marginX : extras.marginY;
    const int32_t flowSpacingExtra = flowX ? extras.spacingX : extras.spacingY;
    const int32_t stackSpacingExtra = flowX ? extras.spacingY : extras.spacingX;
    const int32_t flowViewExtra = flowX ? extras.viewX : extras.viewY;
    const int32_t stackViewExtra = flowX ? extras.viewY : extras.viewX;
    if (lineExtent == -1)
        lineExtent = extentAlong(frame, !flowX);
    const int64_t length = int64_t(extentAlong(frame, flowX)) + flowViewExtra;
    const int64_t lineStart = int64_t(flowMargin) + flowMarginExtra;
    if (flow != lineStart && flow + length > lineStart + flowAvail) {
        stack = wrapCoordinate(int64_t(stack) + stackSpacing + lineExtent + stackSpacingExtra + stackViewExtra);
        flow = wrapCoordinate(lineStart);
    }
    frame.moveTo(position);
    flow = wrapCoordinate(flow + length + flowSpacing + flowSpacingExtra);
    if (style & kStretchViews) {
        const int64_t across = int64_t(lineExtent) + stackViewExtra;
        frame.right = add(frame.left, flowX ? length : across);
        frame.bottom = add(frame.top, flowX ? across : length);
    }
    return frame;
}

void URowColumnLayout::layoutWrapped(UView* view)
{
    const std::vector<UView*> children = childrenOf(view);
    if (children.empty() || suspended)
        return;
    const bool flowX = !isHorizontal();
    const int32_t availWidth = wrapCoordinate(int64_t(view->getWidth()) - 2 * int64_t(marginX));
    const int32_t availHeight = wrapCoordinate(int64_t(view->getHeight()) - 2 * int64_t(marginY));
    const int32_t count = int32_t(children.size());
    Point position(marginX, marginY);
    int32_t lineExtent = cell;
    Extras extras;
    int32_t perLineLimit = 0;
    const URect& first = children.front()->getFrameRect();
    if (style & kWrapKeepsAspect) {
        const int64_t cw = int64_t(first.getWidth()) + spacingX;
        const int64_t ch = int64_t(first.getHeight()) + spacingY;
        if (cw > 0 && ch > 0) {
            const int64_t cols = int64_t(availWidth) + spacingX > cw ? (int64_t(availWidth) + spacingX) / cw : 1;
            const int64_t rows = int64_t(availHeight) + spacingY > ch ? (int64_t(availHeight) + spacingY) / ch : 1;
            const int64_t perLine = flowX ? cols : rows;
            const int64_t lines = flowX ? rows : cols;
            const double balanced = std::ceil(std::sqrt(double(count) * double(perLine) / double(lines)));
            perLineLimit = int32_t(std::min<double>(double(perLine), balanced));
            while (perLineLimit > 1 && ceilDiv(count, perLineLimit - 1) == ceilDiv(count, perLineLimit))
                --perLineLimit;
        }
    }
    const bool stretching = (style & kStretchStyles) != 0;
    int32_t& stackMarginExtra = flowX ? extras.marginY : extras.marginX;
    int32_t& stackSpacingExtra = flowX ? extras.spacingY : extras.spacingX;
    int32_t& stackViewExtra = flowX ? extras.viewY : extras.viewX;
    int32_t& flowMarginExtra = flowX ? extras.marginX : extras.marginY;
    int32_t& flowSpacingExtra = flowX ? extras.spacingX : extras.spacingY;
    int32_t& flowViewExtra = flowX ? extras.viewX : extras.viewY;
    const int32_t flowMargin = flowX ? marginX : marginY;
    const int32_t stackMargin = flowX ? marginY : marginX;
    const int32_t stackGap = flowX ? spacingY : spacingX;
    const int32_t flowAvail = flowX ? availWidth : availHeight;
    const int32_t stackAvail = flowX ? availHeight : availWidth;
    if (stretching) {
        int32_t lines = 0;
        int64_t used = 0;
        if (perLineLimit > 0) {
            lines = ceilDiv(count, perLineLimit);
            used = int64_t(lines) * (int64_t(extentAlong(first, !flowX)) + stackGap) - stackGap;
        } else {
            Point probe(marginX, marginY);
            lines = 1;
            int32_t previousTrail = 0;
            URect placed;
            for (int32_t i = 0; i < count; ++i) {
                placed = placeInFlow(children[size_t(i)], probe, lineExtent, availWidth, availHeight, Extras());
                const int32_t trail = endAlong(placed, flowX);
                if (i > 0 && trail <= previousTrail)
                    ++lines;
                previousTrail = trail;
            }
            used = int64_t(endAlong(placed, !flowX)) - stackMargin;
        }
        distributeSpace(wrapCoordinate(int64_t(stackAvail) - used), lines, stackMarginExtra, stackSpacingExtra,
                        stackViewExtra);
        position = Point(add(marginX, extras.marginX), add(marginY, extras.marginY));
    }
    int32_t& flow = flowX ? position.x : position.y;
    int32_t& stack = flowX ? position.y : position.x;
    const auto pitch = [&] { return int64_t(lineExtent) + stackGap + stackSpacingExtra + stackViewExtra; };
    size_t next = 0;
    for (int32_t line = 0; next < children.size(); ++line) {
        int32_t inLine = 0;
        if (line > 0 && perLineLimit > 0) {
            inLine = perLineLimit;
            stack = wrapCoordinate(stack + pitch());
            flow = add(flowMargin, flowMarginExtra);
        } else if (stretching) {
            flowMarginExtra = flowSpacingExtra = flowViewExtra = 0;
            const int32_t lineStack = line == 0 ? stack : wrapCoordinate(stack + pitch());
            Point probe(position);
            (flowX ? probe.y : probe.x) = lineStack;
            (flowX ? probe.x : probe.y) = flowMargin;
            int32_t largest = 0;
            for (size_t i = next; i < children.size(); ++i) {
                const URect placed = placeInFlow(children[i], probe, lineExtent, availWidth, availHeight, extras);
                const int32_t trail = endAlong(placed, flowX);
                if (inLine > 0 && trail <= largest)
                    break;
                largest = std::max(largest, trail);
                ++inLine;
                if (perLineLimit > 0 && inLine == perLineLimit)
                    break;
            }
            distributeSpace(wrapCoordinate(int64_t(flowAvail) - (int64_t(largest) - flowMargin)), inLine, flowMarginExtra,
                            flowSpacingExtra, flowViewExtra);
            stack = lineStack;
            flow = add(flowMargin, flowMarginExtra);
        } else {
            inLine = perLineLimit > 0 ? perLineLimit : 1;
        }
        for (int32_t i = 0; i < inLine && next < children.size(); ++i, ++next) {
            const URect placed = placeInFlow(children[next], position, lineExtent, availWidth, availHeight, extras);
            children[next]->setFrame(withOffset(placed, offset), true);
        }
    }
}

void URowColumnLayout::sizeToWrappedChildren(UView* view)
{
    const std::vector<UView*> children = childrenOf(view);
    if (children.empty() || suspended)
        return;
    // Column flow ("horizontal") stacks its lines along x, row flow along y.
    const bool stackX = isHorizontal();
    int32_t edge = 0;
    for (UView* child : children) {
        if (!child->isVisible())
            child->show();
        edge = std::max(edge, endAlong(child->getFrameRect(), stackX));
    }
    URect frame(view->getFrameRect());
    if (stackX)
        frame.right = add(frame.left, int64_t(marginX) + edge);
    else
        frame.bottom = add(frame.top, int64_t(marginY) + edge);
    if (!frame.equals(view->getFrameRect()))
        setContainerFrame(view, frame);
}

bool URowColumnLayout::clipChildren(UView* view)
{
    const std::vector<UView*> children = childrenOf(view);
    if (children.empty() || suspended)
        return false;
    const bool horizontal = isHorizontal();
    const int64_t limit = int64_t(horizontal ? view->getWidth() : view->getHeight()) - (horizontal ? marginX : marginY);
    const int32_t first = startAlong(children.front()->getFrameRect(), horizontal);
    const URect& bounds = view->getSizeRect();
    bool changed = false;
    for (size_t i = 0; i < children.size(); ++i) {
        UView* child = children[i];
        const URect& frame = child->getFrameRect();
        const int32_t lead = startAlong(frame, horizontal);
        const int64_t trail = cell >= 0 ? int64_t(lead) + cell : int64_t(endAlong(frame, horizontal));
        // The child that begins the row, or a line of a wrapping layout, is tested only with "clipfirst".
        const bool tested = (i == 0 || lead <= first) ? (style & kClipFirst) != 0 : true;
        bool clipped = tested && trail > limit;
        if (style & kStretchStyles) {
            // Touching edges count as meeting for Rect::intersects: one pixel less keeps a child
            // that only touches the container out.
            const URect inside(frame.left, frame.top, add(frame.right, -1), add(frame.bottom, -1));
            if (!Rect::intersects(inside, bounds))
                clipped = true;
        }
        if (clipped && child->isVisible()) {
            child->hide();
            changed = true;
        } else if (!clipped && !child->isVisible()) {
            child->show();
            changed = true;
        }
    }
    return changed;
}

void URowColumnLayout::stretchVisibleChildren(UView* view)
{
    if (!(style & kStretchStyles))
        return;
    std::vector<UView*> shown;
    URect joined;
    for (UView* child : childrenOf(view)) {
        if (!child->isVisible())
            continue;
        if (shown.empty())
            joined = child->getFrameRect();
        else
            joined.join(child->getFrameRect());
        shown.push_back(child);
    }
    const int32_t innerWidth = wrapCoordinate(int64_t(view->getWidth()) - 2 * int64_t(marginX));
    const int32_t innerHeight = wrapCoordinate(int64_t(view->getHeight()) - 2 * int64_t(marginY));
    if (joined.getWidth() == innerWidth && joined.getHeight() == innerHeight)
        return;
    const bool horizontal = isHorizontal();
    Extras extras;
    const int32_t count = int32_t(shown.size());
    distributeSpace(wrapCoordinate(int64_t(horizontal ? innerWidth : innerHeight) - extentAlong(joined, horizontal)), count,
                    horizontal ? extras.marginX : extras.marginY, horizontal ? extras.spacingX : extras.spacingY,
                    horizontal ? extras.viewX : extras.viewY);
    // Across there is one child: only the margins and the child itself share the room.
    int32_t crossFree = wrapCoordinate(int64_t(horizontal ? innerHeight : innerWidth) - extentAlong(joined, !horizontal));
    int32_t& crossView = horizontal ? extras.viewY : extras.viewX;
    int32_t& crossMargin = horizontal ? extras.marginY : extras.marginX;
    if (crossFree < 0) {
        if (style & kStretchViews)
            crossView = crossFree;
    } else if (crossFree > 0) {
        int32_t slots = (style & kStretchMargin) ? 2 : 0;
        if (style & kStretchViews) {
            slots += 1;
            crossView = crossFree / slots;
            crossFree -= crossView;
        }
        if (style & kStretchMargin)
            crossMargin = crossFree / 2;
    }
    Point position(add(marginX, extras.marginX), add(marginY, extras.marginY));
    int32_t lineExtent = cell;
    for (UView* child : shown)
        child->setFrame(placeInFlow(child, position, lineExtent, innerWidth, innerHeight, extras), true);
}

} // namespace vorn
