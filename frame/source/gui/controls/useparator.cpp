// USeparator: drawing the separator line and redrawing it whole after a size change.
#include "gui/controls/useparator.h"

#include "base/classfactory.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"

namespace vorn {

namespace {

FUnknown* createSeparator() { return static_cast<CmObject*>(new USeparator); }

} // namespace

MetaClass USeparator::metaClass("USeparator", createSeparator, nullptr, &UView::metaClass);

USeparator::USeparator(const URect& frame) : UView(frame, ConstString("")) {}

bool USeparator::draw(const URect& updateRect)
{
    // Uses the whole view instead of updateRect, so the scheme lays out the line from the full
    // size even when only a part needs painting.
    const URect bounds(0, 0, getWidth(), getHeight());
    // The base draws first, so that the line ends up on top of it.
    UView::draw(bounds);
    UDrawPort port(this);
    port.beginDraw();
    getControlScheme(this).drawSeparator(port, bounds);
    return true;
}

bool USeparator::setFrame(const URect& frame, bool redraw)
{
    const bool done = UView::setFrame(frame, redraw);
    // The line depends on the full bounds, so a new frame makes the whole view stale, not just a
    // newly uncovered strip.
    if (done && redraw)
        invalidate();
    return done;
}

} // namespace vorn
