// URowColumnLayout, the record with which rows, columns and other containers arrange their children.
#pragma once

#include "base/rect.h"

#include <cstdint>

namespace vorn {

class UView;

// A plain record embedded in its container; every operation takes the container and belongs to
// the GUI thread. Positions are in the container's client coordinates.
struct URowColumnLayout
{
    enum Style : int32_t
    {
        kHorizontal = 0x1,
        kVertical = 0x2,
        kSizeWindow = 0x4,
        kWordWrap = 0x10,
        kClip = 0x20,
        kClipFirst = 0x40,
        kEqualSize = 0x100,
        kEqualSizeAttached = 0x200,
        kTable = 0x400,
        kWrapKeepsAspect = 0x800,
        kStretchMargin = 0x1000,
        kStretchSpacing = 0x2000,
        kStretchViews = 0x4000,
        kFitInParent = 0x8000,
        kFitInParentAttached = 0x10000,
        kResizeParents = 0x20000,
    };
    static constexpr int32_t kStretchStyles = kStretchMargin | kStretchSpacing | kStretchViews;

    explicit URowColumnLayout(int32_t style = 0) : style(style) {}

    // Margin x and spacing x take x, margin y and spacing y take y.
    void setSpacing(int32_t x, int32_t y) { setSpacing(x, y, x, y); }
    void setSpacing(int32_t newMarginX, int32_t newMarginY, int32_t newSpacingX, int32_t newSpacingY)
    {
        marginX = newMarginX;
        marginY = newMarginY;
        spacingX = newSpacingX;
        spacingY = newSpacingY;
    }
    bool isHorizontal() const { return (style & kHorizontal) != 0; }

    // Chooses the arrangement by the style. Nothing for a childless container outside a window,
    // nor while the record resizes the ancestors. Answers the clipping pass's answer after a
    // wrapping arrangement with "clip", else true when it arranged, false when it did nothing.
    bool arrange(UView* view);
    // The reaction to a change of the container's size rectangle from previousSize.
    void sizeChanged(UView* view, const Rect& previousSize);

    // The arrangements the dispatch chooses from.
    void arrangeInLine(UView* view);
    void arrangeWrapped(UView* view);
    void arrangeEqualShares(UView* view);
    void arrangeProportional(UView* view);
    void arrangeAttachedShares(UView* view);
    // Makes the i-th cells of the child rows and columns as wide (or high) as the widest i-th cell.
    void arrangeAsTable(UView* view);
    // Hides the children that pass the container's end and shows the others again; true when a
    // child was hidden or shown. Nothing (false) without children or while busy.
    bool clipChildren(UView* view);

    int32_t marginX = 0;
    int32_t marginY = 0;
    int32_t spacingX = 0;
    int32_t spacingY = 0;
    // -1 when children keep their own extents.
    int32_t fixedStep = -1;
    Point offset;
    int32_t style = 0;
    // Set while the record resizes the ancestors, so that their layout does not re-enter it.
    bool busy = false;
};

} // namespace vorn
