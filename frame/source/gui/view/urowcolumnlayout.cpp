// URowColumnLayout: the arrangement dispatch, the size-change reaction and the arrangements.
#include "gui/view/urowcolumnlayout.h"

#include "base/classfactory.h"
#include "gui/graphics/urect.h"
#include "gui/view/urowcolumn.h"

#include <algorithm>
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

// The child's frame moved so that its top-left corner lies at (x, y) plus the offset.
URect placedAt(const Rect& frame, int32_t x, int32_t y, const Point& offset)
{
    const int32_t left = add(x, offset.x);
    const int32_t top = add(y, offset.y);
    return URect(left, top, add(left, frame.getWidth()), add(top, frame.getHeight()));
}

// The container's frame locked against moving its children by their attach bits while fn runs.
template <class Fn>
void whileLocked(UView* view, Fn fn)
{
    const bool wasLocked = (view->getFlags() & UView::kLayoutLocked) != 0;
    view->setLayoutLocked(true, false);
    fn();
    view->setLayoutLocked(wasLocked, false);
}

// Sets the container's frame through its parent, or itself without one.
void setContainerFrame(UView* view, const URect& frame)
{
    if (UView* parent = view->getParent())
        parent->setChildFrame(view, frame, true);
    else
        view->setFrame(frame, true);
}

} // namespace

bool URowColumnLayout::arrange(UView* view)
{
    if (!view || busy)
        return false;
    if (view->countSubViews() == 0 && !view->isAttached())
        return false;
    if (style & kWordWrap) {
        arrangeWrapped(view);
        return (style & kClip) ? clipChildren(view) : true;
    }
    if (style & kEqualSizeAttached) {
        arrangeEqualShares(view);
    } else if (style & kTable) {
        arrangeAsTable(view);
    } else if (style & kFitInParent) {
        if (view->getParent())
            arrangeProportional(view);
        else
            arrangeInLine(view);
    } else if (style & kFitInParentAttached) {
        if (view->getParent())
            arrangeAttachedShares(view);
        else
            arrangeInLine(view);
    } else {
        arrangeInLine(view);
        if (style & kSizeWindow) {
            busy = true;
            for (UView* ancestor = view->getParent(); ancestor; ancestor = ancestor->getParent())
                ancestor->sizeToSubViews(0, 0);
            busy = false;
        }
    }
    return true;
}

void URowColumnLayout::sizeChanged(UView* view, const Rect& previousSize)
{
    if (!view)
        return;
    if (style & (kWordWrap | kEqualSizeAttached | kStretchStyles)) {
        arrange(view);
        return;
    }
    if (extentAlong(view->getSizeRect(), isHorizontal()) == extentAlong(previousSize, isHorizontal()))
        return;
    if (style & kClip)
        clipChildren(view);
}

void URowColumnLayout::arrangeInLine(UView* view)
{
    const bool horizontal = isHorizontal();
    int32_t position = horizontal ? marginX : marginY;
    bool first = true;
    int32_t previousEnd = 0;
    int32_t previousStart = 0;
    std::vector<UView*> placed;
    for (UView* child : childrenOf(view)) {
        const URect& frame = child->getFrameRect();
        if (frame.isEmpty())
            continue;
        if (!first) {
            const int32_t spacing = horizontal ? spacingX : spacingY;
            position = fixedStep >= 0 ? add(previousStart, int64_t(fixedStep) + spacing) : add(previousEnd, spacing);
        }
        const URect target = horizontal ? placedAt(frame, position, marginY, offset) : placedAt(frame, marginX, position, offset);
        previousStart = position;
        previousEnd = add(position, extentAlong(frame, horizontal));
        first = false;
        child->setFrame(target, true);
        placed.push_back(child);
    }
    if (style & kEqualSize) {
        int32_t largest = INT32_MIN;
        for (UView* child : placed)
            largest = std::max(largest, horizontal ? child->getFrameRect().bottom : child->getFrameRect().right);
        for (UView* child : placed) {
            URect frame(child->getFrameRect());
            (horizontal ? frame.bottom : frame.right) = largest;
            child->setFrame(frame, true);
        }
    }
    if (style & kResizeParents) {
        if (UView* parent = view->getParent())
            whileLocked(view, [parent] { parent->sizeToSubViews(0, 0); });
    }
    if (style & kClip) {
        clipChildren(view);
        return;
    }
    int32_t right = 0;
    int32_t bottom = 0;
    for (UView* child : childrenOf(view)) {
        right = std::max(right, child->getFrameRect().right);
        bottom = std::max(bottom, child->getFrameRect().bottom);
    }
    // The frame keeps what it has beyond the client area (a border).
    const URect& old = view->getFrameRect();
    const int64_t borderX = int64_t(old.getWidth()) - view->getWidth();
    const int64_t borderY = int64_t(old.getHeight()) - view->getHeight();
    const URect frame(old.left, old.top, add(old.left, int64_t(right) + marginX + borderX),
                      add(old.top, int64_t(bottom) + marginY + borderY));
    if (!frame.equals(old))
        whileLocked(view, [view, &frame] { setContainerFrame(view, frame); });
}

void URowColumnLayout::arrangeWrapped(UView* view)
{
    const bool horizontal = isHorizontal();
    const int32_t margin = horizontal ? marginX : marginY;
    const int32_t crossMargin = horizontal ? marginY : marginX;
    const int32_t spacing = horizontal ? spacingX : spacingY;
    const int32_t crossSpacing = horizontal ? spacingY : spacingX;
    const int64_t limit = int64_t(extentAlong(view->getSizeRect(), horizontal)) - margin;
    int64_t position = margin;
    int64_t line = crossMargin;
    int64_t lineEnd = crossMargin;
    bool lineEmpty = true;
    for (UView* child : childrenOf(view)) {
        const URect& frame = child->getFrameRect();
        if (frame.isEmpty())
            continue;
        const int32_t length = extentAlong(frame, horizontal);
        if (!lineEmpty && position + length > limit) {
            position = margin;
            line = lineEnd + crossSpacing;
        }
        const int32_t along = wrapCoordinate(position);
        const int32_t across = wrapCoordinate(line);
        child->setFrame(horizontal ? placedAt(frame, along, across, offset) : placedAt(frame, across, along, offset),
                        true);
        lineEnd = std::max(lineEnd, line + extentAlong(frame, !horizontal));
        position += length + spacing;
        lineEmpty = false;
    }
}

void URowColumnLayout::arrangeEqualShares(UView* view)
{
    const std::vector<UView*> children = childrenOf(view);
    if (children.empty())
        return;
    const bool horizontal = isHorizontal();
    const int32_t margin = horizontal ? marginX : marginY;
    const double share = (double(extentAlong(view->getSizeRect(), horizontal)) - 2.0 * margin) / double(children.size());
    URect inner(view->getSizeRect());
    inner.inset(marginX, marginY);
    for (size_t i = 0; i < children.size(); ++i) {
        const int32_t start = int32_t(double(i) * share + margin);
        const int32_t end = int32_t(double(i + 1) * share + margin);
        URect frame = horizontal ? URect(start, inner.top, end, inner.bottom) : URect(inner.left, start, inner.right, end);
        frame = placedAt(frame, frame.left, frame.top, offset);
        children[i]->setFrame(frame, true);
    }
}

void URowColumnLayout::arrangeProportional(UView* view)
{
    const bool horizontal = isHorizontal();
    const uint32_t endBit = horizontal ? UView::kAttachRight : UView::kAttachBottom;
    const int32_t spacing = horizontal ? spacingX : spacingY;
    std::vector<UView*> children;
    int64_t sum = 0;
    int64_t attached = 0;
    for (UView* child : childrenOf(view)) {
        const URect& frame = child->getFrameRect();
        if (frame.isEmpty())
            continue;
        children.push_back(child);
        sum += int64_t(extentAlong(frame, horizontal)) + spacing;
        if (child->getAttachment() & endBit)
            attached += extentAlong(frame, horizontal);
    }
    // Without a child attached at the end nothing can take up the room: the extents stay.
    const double factor = attached > 0
                              ? (double(extentAlong(view->getSizeRect(), horizontal)) + double(attached) - double(sum)) /
                                    double(attached)
                              : 1.0;
    int64_t position = horizontal ? marginX : marginY;
    for (UView* child : children) {
        const URect& frame = child->getFrameRect();
        int64_t length = extentAlong(frame, horizontal);
        if (child->getAttachment() & endBit)
            length = std::max<int64_t>(0, int64_t(double(length) * factor));
        const int32_t start = wrapCoordinate(position);
        URect target = horizontal ? URect(start, marginY, add(start, length), add(marginY, frame.getHeight()))
                                  : URect(marginX, start, add(marginX, frame.getWidth()), add(start, length));
        child->setFrame(placedAt(target, target.left, target.top, offset), true);
        position += length + spacing;
    }
}

void URowColumnLayout::arrangeAttachedShares(UView* view)
{
    const bool horizontal = isHorizontal();
    const uint32_t startBit = horizontal ? UView::kAttachLeft : UView::kAttachTop;
    const uint32_t endBit = horizontal ? UView::kAttachRight : UView::kAttachBottom;
    URect inner(view->getSizeRect());
    inner.inset(marginX, marginY);
    const std::vector<UView*> children = childrenOf(view);
    int64_t fixed = 0;
    int64_t stretching = 0;
    for (UView* child : children) {
        const uint32_t bits = child->getAttachment() & (startBit | endBit);
        if (bits == (startBit | endBit))
            ++stretching;
        else if (bits != 0)
            fixed += extentAlong(child->getFrameRect(), horizontal);
    }
    const int64_t free = int64_t(extentAlong(inner, horizontal)) - fixed;
    const int64_t share = stretching > 0 ? std::max<int64_t>(0, free / stretching) : 0;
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

bool URowColumnLayout::clipChildren(UView* view)
{
    const std::vector<UView*> children = childrenOf(view);
    if (children.empty() || busy)
        return false;
    const bool horizontal = isHorizontal();
    const int64_t limit = int64_t(extentAlong(view->getSizeRect(), horizontal)) - (horizontal ? marginX : marginY);
    const int32_t firstStart = startAlong(children.front()->getFrameRect(), horizontal);
    const URect& bounds = view->getSizeRect();
    bool changed = false;
    for (size_t i = 0; i < children.size(); ++i) {
        UView* child = children[i];
        const URect& frame = child->getFrameRect();
        const int32_t start = startAlong(frame, horizontal);
        const int64_t end = fixedStep >= 0 ? int64_t(start) + fixedStep : int64_t(endAlong(frame, horizontal));
        const bool tested = i > 0 ? start > firstStart : (style & kClipFirst) != 0;
        bool clipped = tested && end > limit;
        if ((style & kStretchStyles) && !Rect::intersects(frame, bounds))
            clipped = true;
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

} // namespace vorn
