// UFrameDrawPort: a draw port over a view's whole frame, for the borders and titles that
// controls and frames draw outside their client area.
#pragma once

#include "gui/os/win/udrawport.h"

namespace vorn {

// Own coordinates: (0, 0) is the frame's top-left corner. Drawing is clipped to the frame within
// the parent's visible part; a view without parent gets a port on itself moved to its frame's
// corner (clipped to its client area). Made on the stack on the GUI thread for one drawing; the
// view must outlive it. Further setClipRect calls on it are not supported.
class UFrameDrawPort : public UDrawPort
{
public:
    explicit UFrameDrawPort(UView* view);
};

} // namespace vorn
