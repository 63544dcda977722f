// URowColumnLayout, the record with which rows, columns and other containers arrange their children.
#pragma once

#include "gui/graphics/urect.h"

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

    // Margin x and spacing x take h, margin y and spacing y take v.
    void setUniformSpacing(int32_t h, int32_t v) { setSpacing(h, v, h, v); }
    void setSpacing(int32_t newMarginX, int32_t newMarginY, int32_t newSpacingX, int32_t newSpacingY)
    {
        marginX = newMarginX;
        marginY = newMarginY;
        spacingX = newSpacingX;
        spacingY = newSpacingY;
    }
    void setStyle(int32_t bits) { style = bits; }
    int32_t getStyle() const { return style; }
    bool isSuspended() const { return suspended; }
    bool isHorizontal() const { return (style & kHorizontal) != 0; }

    // The base size from which "stretchviews" grows children, and the largest size; true. The
    // view is not looked at.
    static bool getMinChildSize(const UView* view, int32_t& width, int32_t& height);
    static bool getMaxChildSize(const UView* view, int32_t& width, int32_t& height);

    // Shares free room (negative: missing room) among count children, their gaps and the two
    // outer margins as the stretch bits say. Writes only the outputs that get a share: callers
    // set them to 0 first.
    void distributeSpace(int32_t free, int32_t count, int32_t& marginExtra, int32_t& spacingExtra,
                         int32_t& viewExtra) const;

    // Chooses the arrangement by the style. Nothing for a childless container outside a window,
    // nor while suspended. Answers the clipping pass's answer after a wrapping arrangement with
    // "clip", else true when it arranged, false when it did nothing.
    bool arrange(UView* view);
    // The reaction to a change of the container's size rectangle from previousSize.
    void sizeChanged(UView* view, const Rect& previousSize);
    // The container's answer to sizing itself to its children; a negative extra leaves that
    // dimension. A wrapping container follows its lines along the stacking axis only.
    void sizeToChildren(UView* view, int32_t extraWidth, int32_t extraHeight);

    // The arrangements the dispatch chooses from.
    void layoutStacked(UView* view);
    void layoutEqualCells(UView* view);
    void layoutFitProportional(UView* view);
    void layoutFitAttached(UView* view);
    // Makes the i-th cells of the child rows and columns as wide (or high) as the widest i-th cell.
    void arrangeAsTable(UView* view);

    // The six additions to margins, gaps and child sizes that the stretch bits hand out.
    struct Extras
    {
        int32_t marginX = 0;
        int32_t marginY = 0;
        int32_t spacingX = 0;
        int32_t spacingY = 0;
        int32_t viewX = 0;
        int32_t viewY = 0;
    };
    // Places one child in a flow of lines ("horizontal": columns filled top to bottom, else rows
    // filled left to right) and moves position on; lineExtent -1 takes the first child's extent
    // across the line. Answers the child's new frame without setting it.
    URect placeInFlow(const UView* child, Point& position, int32_t& lineExtent, int32_t availWidth,
                      int32_t availHeight, const Extras& extras) const;
    // Places all children in wrapping lines; the container keeps its size.
    void layoutWrapped(UView* view);
    // Shows every child and fits the container to its lines along the stacking axis.
    void sizeToWrappedChildren(UView* view);
    // Hides the children that pass the container's far margin and shows the others again; true
    // when a child was hidden or shown. Nothing (false) without children or while suspended.
    bool clipChildren(UView* view);
    // With a stretch bit, grows the shown children of a clipped container into its free room.
    void stretchVisibleChildren(UView* view);

    int32_t marginX = 0;
    int32_t marginY = 0;
    int32_t spacingX = 0;
    int32_t spacingY = 0;
    // Fixed extent per child along the main axis; -1 when children keep their own extents.
    int32_t cell = -1;
    Point offset;
    int32_t style = 0;
    // While set, layout requests are ignored; holders set it around bulk changes, and the record
    // sets it while it resizes the ancestors so that their layout does not re-enter it.
    bool suspended = false;
};

} // namespace vorn
