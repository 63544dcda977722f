// The curve view's working copy, drawing and point editing, and the editor's mouse drag.
#include "audio/curves/mcurveview.h"

#include "base/clampedint.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/upolygon.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/view/uframedrawport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorn {

namespace {

// Shows a curve through a private copy scaled to pixels and lets the mouse edit it together with
// the model. The copy's ranges are the content's width and height, so drawing and point search
// work on it in pixels, with y turned over because curve values grow upwards. Each edit goes to
// the model and to the copy, whose point indices must agree, since selectedPoint_ serves both. A
// change announced by the model from elsewhere makes the copy anew. The editor runs a drag as a
// loop inside mouseDown that yields to the controller between steps.
constexpr int32_t kFindDistance = 15; // pixels beyond which a click adds instead of grabbing
constexpr int32_t kKeepMargin = 18;   // pixels around the content that keep a dragged point
constexpr int32_t kMarkerRadius = 3;
constexpr float kFullCircle = 6.2831855f;
// Curve positions and values may lie far outside the view (or be no number); as pixels they are
// held this far out, where neither the drawing nor a distance overflows.
constexpr double kFarthestPixel = 16777216.0;

int32_t toPixel(double value)
{
    return truncateToInt32(std::clamp(value, -kFarthestPixel, kFarthestPixel));
}

void tellWindow(UView& view, const char* identifier)
{
    if (UWindow* window = view.getWindow()) {
        // The message lives on the stack, so it is valid only during notify.
        FMessage message(identifier);
        window->notify(&message);
    }
}

UPoint clampInto(const UPoint& point, const URect& bounds)
{
    return UPoint(std::clamp(point.x, bounds.left, bounds.right), std::clamp(point.y, bounds.top, bounds.bottom));
}

// The yield pump of a drag: false when there is no controller to pump.
bool yieldPump()
{
    UController* controller = UController::instance();
    return controller && controller->yieldStep();
}

} // namespace

MCurveView::MCurveView(const URect& frame, MInterpolator* model, int32_t backgroundColor, int32_t frameStyle)
    : UView(frame, ConstString()), backgroundColor_(backgroundColor), frameStyle_(frameStyle)
{
    curvePreset_ = new FPresetPtr<MInterpolator>(nullptr, nullptr);
    curvePreset_->set(model, this);
    // Must come before the working copy is made, which takes its ranges from the content size.
    sizeRect_ = contentOf(frame.getWidth(), frame.getHeight());
    resetWorkingCurve(true);
    viewFlags_ |= kShowPoints;
}

MCurveView::~MCurveView()
{
    if (workingCurve_)
        workingCurve_->release();
    // The preset lets go of curve and owner before it is released, so that another holder of it is
    // not left with a pointer to this view.
    curvePreset_->set(nullptr, nullptr);
    curvePreset_->release();
}

URect MCurveView::contentOf(int32_t width, int32_t height) const
{
    if (frameStyle_ == 0 || frameStyle_ == 1)
        return URect(0, 0, width, height);
    // Other styles give up two pixels on each side to the frame: a 100 by 50 view has a content of
    // 96 by 46.
    return URect(2, 2, width - 2, height - 2);
}

// With fromModel the copy is cloned again; without it the present copy is only fitted to the
// current content size. A view without a model has no copy, and the users of workingCurve_ check
// for that.
void MCurveView::resetWorkingCurve(bool fromModel)
{
    if (fromModel) {
        if (workingCurve_)
            workingCurve_->release();
        MInterpolator* model = getModel();
        workingCurve_ = model ? static_cast<MInterpolator*>(model->clone()) : nullptr;
    }
    if (!workingCurve_)
        return;
    workingCurve_->setRanges(0, contentWidth(), 0, contentHeight());
    workingCurve_->update();
}

void MCurveView::setEndPointOptions(int16_t options)
{
    endPointOptions_ = options;
    // Options imply visible end points, but 0 does not hide them again; setShowEndPoints does
    // that.
    if (options != 0)
        viewFlags_ |= kShowEndPoints;
}

void MCurveView::setShowEndPoints(bool show)
{
    if (show)
        viewFlags_ |= kShowEndPoints;
    else
        viewFlags_ &= ~kShowEndPoints;
}

void MCurveView::onChanged(CmObject* changedObject, int32_t message)
{
    // Only the model now shown counts; a notice from another object must not rebuild the copy.
    if (!changedObject || changedObject != getModel())
        return;
    resetWorkingCurve(true);
    if (isAttached())
        invalidate();
    changed(kMsgChanged);
}

void MCurveView::updateSizeFromFrame() { sizeRect_ = contentOf(frameRect_.getWidth(), frameRect_.getHeight()); }

bool MCurveView::sizeChanged(const URect& previousSize)
{
    UView::sizeChanged(previousSize);
    updateSizeFromFrame();
    // The new content size has to be in place here, as the copy is scaled to it. Its points are
    // kept rather than cloned again.
    if (previousSize.getWidth() != contentWidth() || previousSize.getHeight() != contentHeight())
        resetWorkingCurve(false);
    return true;
}

bool MCurveView::drawContent(const URect& rect)
{
    // Draws only the scheme's frame, over the whole view and not just the content; background and
    // curve follow in drawSubViews.
    if (frameStyle_ != 0 && frameStyle_ != 1) {
        if (UScheme* scheme = getScheme()) {
            UFrameDrawPort port(this);
            URect whole;
            getFrameBounds(whole);
            scheme->drawElement(port, whole, UScheme::kWorkAreaElement, nullptr);
        }
    }
    return true;
}

bool MCurveView::drawSubViews(const URect& rect)
{
    UDrawPort port(this);
    const int32_t w = contentWidth();
    const int32_t h = contentHeight();
    const URect area(0, 0, w, h);
    port.setBrushColor(backgroundColor_);
    port.fillRect(area);
    if (frameStyle_ == 1) {
        port.setPenColor(0);
        port.frameRect(area);
    }
    if (!workingCurve_)
        return true;
    port.setPenColor(0);
    UPolygon line;
    // One point per pixel column, and at least one for an empty width. In a content 100 high, the
    // value 30 is drawn at y = 70.
    for (int32_t x = 0; x < std::max(w, 1); ++x)
        line.addPoint(x, toPixel(h - workingCurve_->valueAt(x)));
    port.drawPolyline(line);
    if (viewFlags_ & kShowPoints) {
        // Chosen to differ from the background, so that the markers stay visible on it.
        port.setBrushColor(backgroundColor_ == 0 ? 1 : 0);
        const int32_t last = workingCurve_->countPoints() - 1;
        for (int32_t i = 0; i <= last; ++i) {
            if (!(viewFlags_ & kShowEndPoints) && (i == 0 || i == last))
                continue;
            const int32_t cx = toPixel(workingCurve_->getPointX(i));
            const int32_t cy = toPixel(h - workingCurve_->getPointY(i));
            port.fillPie(URect(cx - kMarkerRadius, cy - kMarkerRadius, cx + kMarkerRadius, cy + kMarkerRadius), 0.0f,
                         kFullCircle);
        }
    }
    return true;
}

// Finds the visible point nearest in x; the height of the click plays no part. With points at 10,
// 40 and 90 and the mouse at 45, the distances are 35, 5 and 45, and the answer is 1.
int32_t MCurveView::findPoint(const UPoint& mouse) const
{
    if (!workingCurve_)
        return -1;
    const int32_t last = workingCurve_->countPoints() - 1;
    int32_t best = -1;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i <= last; ++i) {
        if (!(viewFlags_ & kShowEndPoints) && (i == 0 || i == last))
            continue;
        const double gap = std::fabs(mouse.x - workingCurve_->getPointX(i));
        // Limited before the conversion, since a double too large for int32_t has no defined
        // result. A NaN fails the comparison and gets the far value too.
        const int32_t distance = int32_t(gap < kFarthestPixel ? gap : kFarthestPixel);
        // The points are sorted by x: once one is no nearer, none after it is.
        if (distance >= bestDistance)
            break;
        best = i;
        bestDistance = distance;
    }
    // Only a view whose clicks add points has a grab limit: 15 pixels still grab, 16 add. In the
    // others the nearest point is taken at any distance.
    if (best >= 0 && bestDistance > kFindDistance && (viewFlags_ & kClickAdds))
        return -1;
    return best;
}

void MCurveView::movePoint(const UPoint& mouse, bool insert)
{
    MInterpolator* model = getModel();
    if (!model || !workingCurve_)
        return;
    const int32_t w = contentWidth();
    const int32_t h = contentHeight();
    // The sizes are divisors below.
    if (w <= 0 || h <= 0)
        return;
    MPoint view(mouse.x, h - mouse.y);
    // Scales pixels to the model's ranges. In a 200 by 100 content with both ranges 0 to 1, the
    // mouse at (50, 25) gives view (50, 75) and model (0.25, 0.75).
    MPoint modelPoint(model->getXMin() + view.x * (model->getXMax() - model->getXMin()) / w,
                      model->getYMin() + view.y * (model->getYMax() - model->getYMin()) / h);
    int32_t index = -1;
    int32_t copyIndex = -1;
    if (insert) {
        index = model->addPoint(modelPoint);
        // The model decides: the copy gets the point only once the model has taken it.
        if (index >= 0)
            copyIndex = workingCurve_->addPoint(view);
    } else {
        const int32_t s = selectedPoint_;
        if (s < 0 || s >= model->countPoints())
            return;
        // The first and last points stay on the ends of the x range. Without this bit their height
        // is fixed as well, the first at the bottom and the last at the top.
        const bool endsMoveVertically = (endPointOptions_ & 2) != 0;
        if (s == 0) {
            modelPoint.x = model->getXMin();
            view.x = 0;
            if (!endsMoveVertically) {
                modelPoint.y = model->getYMin();
                view.y = 0;
            }
        } else if (s == model->countPoints() - 1) {
            modelPoint.x = model->getXMax();
            view.x = w;
            if (!endsMoveVertically) {
                modelPoint.y = model->getYMax();
                view.y = h;
            }
        }
        // An unchanged position ends here, without an update or a redraw.
        if (model->getPointX(s) == modelPoint.x && model->getPointY(s) == modelPoint.y)
            return;
        index = model->replacePointAt(s, modelPoint);
        if (index >= 0)
            copyIndex = workingCurve_->replacePointAt(s, view);
    }
    if (index < 0)
        return;
    // Follows the index the model answers, so that the drag keeps hold of the same point.
    selectedPoint_ = index;
    // Pixels and model units may round apart, so that the copy refuses a point the model takes:
    // the copy is then made anew, as the point indices of the two must stay the same.
    if (copyIndex != index)
        resetWorkingCurve(true);
    // The view's own edit must not make it rebuild its copy from the model.
    curvePreset_->setOwner(nullptr);
    workingCurve_->update();
    model->update();
    invalidate();
    // Restored after the model's update, so that later changes from elsewhere reach the view
    // again. With the owner away, the redraw had to be asked for directly above.
    curvePreset_->setOwner(this);
}

MCurveEditor::MCurveEditor(const URect& frame, MInterpolator* model, int32_t backgroundColor, int32_t frameStyle)
    : MCurveView(frame, model, backgroundColor, frameStyle)
{
}

bool MCurveEditor::mouseDown(const UPoint& point)
{
    const IPtr<MCurveEditor> hold(this); // the drag may close the view's window
    // The preset reference may move to another curve, or let go, while the drag yields.
    const IPtr<MInterpolator> model(getModel());
    if (!model || !workingCurve_)
        return true;
    selectedPoint_ = findPoint(point);
    // With nothing to grab and adding switched off, the click ends before the window is told of a
    // manipulation.
    if (selectedPoint_ < 0 && !(viewFlags_ & kClickAdds))
        return true;
    const int32_t w = contentWidth();
    const int32_t h = contentHeight();
    const URect keep(-kKeepMargin, -kKeepMargin, w + kKeepMargin, h + kKeepMargin);
    // Without end point options a dragged point stays one pixel inside the left and right edges,
    // clear of the columns of the end points.
    const URect constraint = endPointOptions_ == 0 ? URect(1, 0, w - 1, h) : URect(0, 0, w, h);
    const auto inKeepZone = [&keep](const UPoint& p) {
        return p.x >= keep.left && p.x < keep.right && p.y >= keep.top && p.y < keep.bottom;
    };

    tellWindow(*this, "Begin Manipulation");
    // The click itself already edits: the grabbed point jumps to the mouse, or a new one is
    // inserted when none was found.
    movePoint(clampInto(point, constraint), selectedPoint_ < 0);
    UPoint lastPosition = point;
    // The drag lasts while a button is down and the controller can yield; other code runs in that
    // step, so the state is checked again after it.
    while (getMouseButtons() != 0 && yieldPump()) {
        // Point indices of another curve mean nothing here: the drag ends with its curve.
        if (getModel() != model.get() || !workingCurve_)
            break;
        UPoint mouse;
        if (!getMousePosition(mouse))
            continue;
        if (selectedPoint_ >= 0) {
            const int32_t last = model->countPoints() - 1;
            // Dragging a point out of the keep zone deletes it, unless it is an end point or the
            // curve is down to its minimum; such a point follows the mouse held within the
            // constraint. For a content 200 wide the zone runs from x = -18 to 217.
            if (!inKeepZone(mouse) && model->countPoints() > minimumPoints_ && selectedPoint_ != 0 &&
                selectedPoint_ != last) {
                workingCurve_->removePointAt(selectedPoint_);
                model->removePointAt(selectedPoint_);
                workingCurve_->update();
                model->update();
                invalidate();
                // The drag goes on without a point. Once the mouse is back in the zone, the branch
                // below grabs a near point or inserts a new one.
                selectedPoint_ = -1;
            } else {
                const UPoint clamped = clampInto(mouse, constraint);
                if (clamped != lastPosition) {
                    movePoint(clamped, false);
                    lastPosition = clamped;
                }
            }
        } else if (inKeepZone(mouse)) {
            selectedPoint_ = findPoint(mouse);
            if (selectedPoint_ < 0)
                movePoint(clampInto(mouse, constraint), true);
        }
    }
    changed(kMsgChanged);
    // No path returns between the two messages, so each "Begin Manipulation" is followed by its
    // end, also when the drag breaks off because the curve was exchanged.
    tellWindow(*this, "End Manipulation");
    return true;
}

} // namespace vorn
