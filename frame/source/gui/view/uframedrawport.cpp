// UFrameDrawPort: the parent's port moved to the view's frame and clipped to it.
#include "gui/view/uframedrawport.h"

#include "gui/view/uview.h"

namespace vorn {

UFrameDrawPort::UFrameDrawPort(UView* view) : UDrawPort(view->getParent() ? view->getParent() : view)
{
    const URect& frame = view->getFrameRect();
    if (view->getParent()) {
        // The clip is taken in the parent's coordinates, before the move to the frame.
        setClipRect(frame);
        getTransform().translate(Point(frame.left, frame.top));
    } else {
        const URect& size = view->getSizeRect();
        getTransform().translate(Point(-size.left, -size.top));
    }
}

} // namespace vorn
