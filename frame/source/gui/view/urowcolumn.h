// URowColumn, a view that arranges its children in a row or column by its layout record.
#pragma once

#include "gui/view/urowcolumnlayout.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

// GUI thread only. The children are arranged again after the view enters a window, after a child
// is inserted, removed or moves itself, and on a change of the size rectangle as the style asks
// (not while the view is layout-locked: the layout then resizes the view itself).
class URowColumn : public UView
{
public:
    VORN_DECLARE_CMCLASS(URowColumn, UView)

    // style: the URowColumnLayout style bits.
    URowColumn(const URect& frame, int32_t style);
    // A detached, childless copy with the same layout record.
    URowColumn(const URowColumn& other) = default;
    CmObject* clone() const override { return new URowColumn(*this); }

    bool attached(UView* parent) override;
    bool insertView(int32_t index, UView* view) override;
    bool removeView(UView* view) override;
    // addView, then the view moves in front of other when other is a child.
    bool addViewBefore(UView* view, UView* other);
    bool setChildFrame(UView* child, const URect& frame, bool redraw) override;
    bool sizeChanged(const URect& previousSize) override;
    // With "wordwrap" the container follows its lines along the stacking axis (the extras are not
    // used); otherwise the view's own sizing, each extra grown by the margin.
    void sizeToSubViews(int32_t extraWidth, int32_t extraHeight) override;

    URowColumnLayout& getLayout() { return layout_; }
    const URowColumnLayout& getLayout() const { return layout_; }
    // Sets margins and spacing, then arranges the children.
    void setMargins(int32_t marginX, int32_t marginY, int32_t spacingX, int32_t spacingY);
    // Margin and spacing x become h, margin and spacing y become v; then the children are arranged.
    void setMarginsAndSpacing(int32_t h, int32_t v);

protected:
    ~URowColumn() override = default;

private:
    URowColumnLayout layout_;
};

} // namespace vorn
