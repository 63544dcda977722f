// MCurveView, a view that shows a curve scaled to its size, and MCurveEditor, which adds
// dragging, adding and removing the curve's points with the mouse.
#pragma once

#include "audio/curves/minterpolator.h"
#include "gui/view/uview.h"
#include "storage/fpresetpointer.h"

#include <cstdint>

namespace vorn {

// The view draws a working copy of the model curve whose ranges are its content size in
// pixels; edits go to both the copy (in pixels) and the model (in its own units).
class MCurveView : public UView
{
public:
    VORN_DECLARE_TYPE(MCurveView, UView)

    // Bits of the view flags.
    enum ViewFlags : int16_t
    {
        kShowEndPoints = 1, // the first and last points are drawn and can be grabbed
        kShowPoints = 2,    // point markers are drawn
        kClickAdds = 4,     // a click away from every point adds one
    };

    // Frame style 0: no frame; 1: a one-pixel outline; any other: a two-pixel margin inside the
    // scheme's frame. The model is held through a preset reference whose listener is the view.
    MCurveView(const URect& frame, MInterpolator* model, int32_t backgroundColor, int32_t frameStyle);
    MCurveView(const MCurveView&) = delete;
    MCurveView& operator=(const MCurveView&) = delete;

    void onChanged(CmObject* changedObject, int32_t message) override;
    bool drawSubViews(const URect& rect) override;
    bool drawContent(const URect& rect) override;
    void updateSizeFromFrame() override;
    bool sizeChanged(const URect& previousSize) override;

    // A new clone of the model when fromModel is true; in every case the copy's ranges become
    // the content size.
    void resetWorkingCurve(bool fromModel);
    // A nonzero value also shows the end points.
    void setEndPointOptions(int16_t options);
    int16_t getEndPointOptions() const { return endPointOptions_; }
    void refresh() { invalidate(); }

    void setShowEndPoints(bool show);
    int32_t showsEndPoints() const { return (viewFlags_ & kShowEndPoints) ? 1 : 0; }
    int32_t showsPoints() const { return (viewFlags_ & kShowPoints) ? 1 : 0; }
    int32_t clickAdds() const { return (viewFlags_ & kClickAdds) ? 1 : 0; }
    void setViewFlags(int16_t flags) { viewFlags_ = flags; }
    int16_t getViewFlags() const { return viewFlags_; }

    // The editable point nearest to the mouse by x; -1 for none, or when it lies more than 15
    // pixels away and a click adds points.
    int32_t findPoint(const UPoint& mouse) const;
    // Moves the selected point, or adds one (insert), to the mouse position.
    void movePoint(const UPoint& mouse, bool insert);

    MInterpolator* getModel() const { return curvePreset_ ? curvePreset_->get() : nullptr; }
    MInterpolator* getWorkingCurve() const { return workingCurve_; }
    int32_t getSelectedPoint() const { return selectedPoint_; }

protected:
    ~MCurveView() override;

    int32_t contentWidth() const { return sizeRect_.getWidth(); }
    int32_t contentHeight() const { return sizeRect_.getHeight(); }
    // The content area of a frame of the given size.
    URect contentOf(int32_t width, int32_t height) const;

    MInterpolator* workingCurve_ = nullptr;
    int32_t backgroundColor_ = 0;
    int32_t frameStyle_ = 0;
    int16_t viewFlags_ = 0;
    FPresetPtr<MInterpolator>* curvePreset_ = nullptr;
    int32_t selectedPoint_ = 0;
    int16_t endPointOptions_ = 0;
};

class MCurveEditor : public MCurveView
{
public:
    VORN_DECLARE_TYPE(MCurveEditor, MCurveView)

    MCurveEditor(const URect& frame, MInterpolator* model, int32_t backgroundColor, int32_t frameStyle);

    // Drags the nearest point, or adds one, until the button goes up; a point dragged more than
    // 18 pixels out of the view leaves the curve while it has more than the minimum. The drag
    // ends early when the view's curve is replaced or let go meanwhile.
    bool mouseDown(const UPoint& point) override;

    void setMinimumPoints(int16_t count) { minimumPoints_ = count; }
    int16_t getMinimumPoints() const { return minimumPoints_; }

protected:
    ~MCurveEditor() override = default;

private:
    int16_t minimumPoints_ = 2;
};

} // namespace vorn
