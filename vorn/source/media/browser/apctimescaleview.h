// APCTimeScaleView, the small ruler of a media previewer: a time ruler fitted to the previewed
// length that shows the play cursor.
#pragma once

#include "timeedit/ptimescaleview.h"

namespace vorn {

// GUI thread only.
class APCTimeScaleView : public PTimeScaleView
{
public:
    VORN_DECLARE_CMCLASS(APCTimeScaleView, PTimeScaleView)

    explicit APCTimeScaleView(const URect& frame) : PTimeScaleView(frame) {}
    APCTimeScaleView(const APCTimeScaleView& other) = default;
    CmObject* clone() const override { return new APCTimeScaleView(*this); }

    // Shows the play cursor once the ruler is in a window.
    bool attached(UView* parent) override;
    // Fits the scale's length to the new width.
    bool sizeChanged(const URect& previousSize) override;
    // Invalidates the ruler inside its window's update bracket and redraws a window that was not
    // collecting updates at once (a window in its paint, after that paint); without a window only
    // invalidates.
    void redrawScale();

protected:
    ~APCTimeScaleView() override = default;
};

} // namespace vorn
