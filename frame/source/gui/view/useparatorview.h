// USeparatorView, the draggable bar between two panes of one parent that moves the border
// between them.
#pragma once

#include "base/saturatedcoordinate.h"
#include "gui/graphics/ubitmap.h"
#include "gui/view/uview.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorn {

class UDrawPort;

// GUI thread only. The separator never owns its panes: they stay children of the parent and it
// only changes their frames. Horizontal: panes left and right, dragged sideways; "vertical":
// panes above and below, dragged up and down.
class USeparatorView : public UView
{
public:
    VORN_DECLARE_CMCLASS(USeparatorView, UView)

    static constexpr int32_t kVertical = 0x1;
    static constexpr int32_t kTopLeftMax = 0x2;
    static constexpr int32_t kBottomRightMax = 0x4;
    static constexpr int32_t kKeepTopLeft = 0x8;
    static constexpr int32_t kKeepBottomRight = 0x10;
    static constexpr int32_t kAttachTopLeft = 0x20;
    static constexpr int32_t kUpdate = 0x40;
    static constexpr int32_t kMultiple = 0x80;
    static constexpr int32_t kSimple = 0x100;
    static constexpr int32_t kTiledLook = 0x200;
    static constexpr int32_t kNoTouch = 0x400;
    static constexpr int32_t kResetDoubleClick = 0x800;
    static constexpr int32_t kKeepStoreFlag = 0x1000;
    static constexpr int32_t kAdjusting = 0x2000;

    static int32_t defaultMinimum() { return 35; }
    static int32_t defaultThickness() { return 5; }

    // Paints the look into the rectangle (bounds: the separator's own).
    using LookPainter = std::function<void(UDrawPort& port, UBitmap* look, const URect& rect, const URect& bounds)>;

    // Unconnected.
    USeparatorView();
    // Places itself between the panes (both children of one parent, not null) and adjusts their
    // frames by the style; the look (may be null) is held with a reference.
    USeparatorView(UView* startPane, UView* endPane, int32_t style, UBitmap* look);
    // The same lists, style, minimums, home position, painter and look.
    USeparatorView(const USeparatorView& other) = default;

    CmObject* clone() const override { return new USeparatorView(*this); }
    bool draw(const URect& updateRect) override;
    // A double click with "reset-dclick" resets; otherwise a drag between the limits. False with
    // "no-touch" or outside a window.
    bool mouseDown(const UPoint& point) override;
    bool mouseEntered(const UPoint& point) override;
    bool mouseExited(const UPoint& point) override;
    // Keeps both panes at their minimums when the parent's size changes, where it can.
    bool sizeChanged(const URect& previousSize) override;
    // The home position is taken at the first attach.
    bool attached(UView* parent) override;
    // "Position": the start coordinate along the axis.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

    // Moves the separator and the panes' borders by delta pixels along the axis.
    void moveBy(int32_t delta, bool redraw);
    void resetPosition();
    // Ignored with "br-max".
    void setMinTopLeft(int32_t minimum);
    // Ignored with "tl-max".
    void setMinBottomRight(int32_t minimum);
    // With align the view's edge facing the separator is first set to the primary pane's.
    void addBeforeView(UView* view, bool align);
    void addAfterView(UView* view, bool align);
    void addMovedView(UView* view);
    void removeMember(UView* view);
    bool isMember(const UView* view) const;
    // Null outside the list.
    UView* beforeViewAt(int32_t index) const;
    UView* afterViewAt(int32_t index) const;
    UView* movedViewAt(int32_t index) const;

    int32_t getStyle() const { return style_; }
    bool isVertical() const { return (style_ & kVertical) != 0; }
    int32_t getMinTopLeft() const { return minTopLeft_; }
    int32_t getMinBottomRight() const { return minBottomRight_; }
    int32_t getHomePosition() const { return homePosition_; }
    // The start coordinate along the axis.
    int32_t getPosition() const;
    int32_t getThickness() const { return (style_ & kSimple) ? 3 : defaultThickness(); }

protected:
    ~USeparatorView() override = default;

private:
    int32_t startOf(const URect& r) const { return isVertical() ? r.top : r.left; }
    int32_t endOf(const URect& r) const { return isVertical() ? r.bottom : r.right; }
    // Sums of edges are taken in 64 bits and stored held at the ends of int32: a skin may size
    // the panes anywhere.
    int64_t extentOf(const URect& r) const { return int64_t(endOf(r)) - startOf(r); }
    void setStart(URect& r, int64_t value) const { (isVertical() ? r.top : r.left) = saturatedCoordinate(value); }
    void setEnd(URect& r, int64_t value) const { (isVertical() ? r.bottom : r.right) = saturatedCoordinate(value); }
    void placeChild(UView* view, const URect& frame, bool redraw);
    // The separator's frame in its window's coordinates.
    URect windowFrameOf(const UView* view) const;
    // "multiple" (vertical only): the vertical separators of the same parent above this one,
    // the topmost first.
    std::vector<USeparatorView*> linkedAbove() const;
    void moveLinked(int32_t delta, bool redraw);

    std::vector<UView*> before_;
    std::vector<UView*> after_;
    std::vector<UView*> moved_;
    int32_t style_ = 0;
    int32_t minTopLeft_ = 35;
    int32_t minBottomRight_ = 35;
    int32_t homePosition_ = -1;
    IPtr<UBitmap> look_;
    LookPainter painter_;
};

} // namespace vorn
