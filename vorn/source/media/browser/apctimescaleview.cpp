// APCTimeScaleView: the play cursor, the fit on resize and the bracketed redraw.
#include "media/browser/apctimescaleview.h"

#include "base/classfactory.h"
#include "gui/app/uwindow.h"
#include "timeedit/ptimescale.h"

namespace vorn {

// Fits a time ruler to its own width: each resize derives the units per pixel from the scale's
// length, then repaints through the window's update bracket so that the new scale shows at once.
MetaClass APCTimeScaleView::metaClass("APCTimeScaleView", nullptr, nullptr, &PTimeScaleView::metaClass);

bool APCTimeScaleView::attached(UView* parent)
{
    const bool done = PTimeScaleView::attached(parent);
    showCursor(true);
    return done;
}

bool APCTimeScaleView::sizeChanged(const URect& previousSize)
{
    const bool done = PTimeScaleView::sizeChanged(previousSize);
    PTimeScale* scale = getTimeScale();
    if (scale && getWidth() > 0) {
        // A length of 10000 over 200 pixels gives 50 units per pixel; the width test keeps a
        // collapsed view from dividing by zero.
        scale->setUnitsPerPixel(scale->getLength().getValue() / getWidth());
        redrawScale();
    }
    return done;
}

void APCTimeScaleView::redrawScale()
{
    UWindow* window = getWindow();
    if (!window) {
        invalidate();
        return;
    }
    // The former state is restored, not cleared, so a caller already collecting keeps its bracket
    // and gets no redraw inside it.
    const bool collecting = window->isCollectingUpdates();
    window->collectUpdates(true);
    invalidate();
    window->collectUpdates(collecting);
    if (!collecting)
        window->redraw();
}

} // namespace vorn
