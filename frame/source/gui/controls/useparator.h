// USeparator, a view that draws the scheme's separator line across its rectangle.
#pragma once

#include "gui/view/uview.h"

namespace vorn {

// GUI thread only. Vertical (two vertical lines) when narrower than high, else horizontal.
class USeparator : public UView
{
public:
    VORN_DECLARE_CMCLASS(USeparator, UView)

    USeparator() = default;
    explicit USeparator(const URect& frame);

    CmObject* clone() const override { return new USeparator(*this); }
    // The children, then the line over them.
    bool draw(const URect& updateRect) override;
    // With redraw the whole view is invalidated too: the line follows the new length.
    bool setFrame(const URect& frame, bool redraw) override;

protected:
    USeparator(const USeparator& other) = default;
    ~USeparator() override = default;
};

} // namespace vorn
