// USizeHandle, a grip that resizes its window while it is dragged.
#pragma once

#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

// Keeps UView's class name. GUI thread only.
class USizeHandle : public UView
{
public:
    // horizontalEdge: -1 the window's left edge follows the mouse, +1 the right edge, 0 neither;
    // verticalEdge the same for top and bottom.
    USizeHandle(const URect& frame, int32_t horizontalEdge, int32_t verticalEdge);
    CmObject* clone() const override { return new USizeHandle(*this); }

    // The sizing cursor of the edges; false (no cursor set) without edges or in a maximised window.
    bool adjustCursor() override;
    // Resizes the window live until the buttons are released, within its size limits; Escape puts
    // the starting frame back. False (nothing done) without window or edges, or when the window is
    // maximised.
    bool mouseDown(const UPoint& point) override;

protected:
    USizeHandle(const USizeHandle& other) = default;
    ~USizeHandle() override = default;

private:
    int32_t horizontalEdge_;
    int32_t verticalEdge_;
};

} // namespace vorn
