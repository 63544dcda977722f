// PTimeScaleView: drawing the ruler with its hook and cursor, and the clicks that move the cursor.
#include "timeedit/ptimescaleview.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"
#include "gui/graphics/upen.h"
#include "gui/os/win/udrawport.h"
#include "timeedit/itimescalehook.h"
#include "timeedit/ptimescale.h"

#include <algorithm>

namespace vorn {

// Paints the ruler in layers and turns clicks into cursor moves, with the hook consulted first for
// the background colour and for each click. Cursor and scale changes store the new state and
// invalidate what they affect; drawContent later paints from that state. The scale is
// reference-counted but the hook is a bare pointer, so a hook has to be taken off with
// setHook(nullptr) before it is destroyed.
MetaClass PTimeScaleView::metaClass("PTimeScaleView", nullptr, nullptr, &UView::metaClass);

PTimeScaleView::PTimeScaleView(const URect& frame) : UView(frame, ConstString("")), background_(UColor(uint32_t(0xFFFFFF)))
{
}

PTimeScaleView::PTimeScaleView(const PTimeScaleView& other)
    : UView(other), background_(other.background_), textColor_(other.textColor_), lineColor_(other.lineColor_),
      cursorPixel_(other.cursorPixel_), cursorShown_(other.cursorShown_)
{
    // The clone's first reference becomes this view's own, so there is no addRef here.
    if (other.timeScale_)
        timeScale_ = static_cast<PTimeScale*>(other.timeScale_->clone());
}

PTimeScaleView::~PTimeScaleView()
{
    // Runs while the members still exist, so the hook can drop its pointer to this view.
    setHook(nullptr);
    if (timeScale_)
        timeScale_->release();
}

void PTimeScaleView::setTimeScale(PTimeScale* scale)
{
    if (scale == timeScale_)
        return;
    // Retained before the old scale is released, in case the old one holds the last other
    // reference to it.
    if (scale)
        scale->addRef();
    if (timeScale_)
        timeScale_->release();
    timeScale_ = scale;
    invalidate();
}

void PTimeScaleView::setHook(ITimeScaleHook* hook)
{
    if (hook == hook_)
        return;
    if (hook_)
        hook_->hookDetached(*this);
    hook_ = hook;
    if (hook_)
        hook_->hookAttached(*this);
}

// Pixel 50 gives a rectangle from 49 to 52. The sums are made in 64 bits, as INT32_MAX + 2 would
// overflow.
void PTimeScaleView::invalidateColumn(int32_t pixel)
{
    // A cursor set at the ends of the coordinate range keeps its column there.
    invalidRect(URect(saturatedCoordinate(int64_t(pixel) - 1), 0, saturatedCoordinate(int64_t(pixel) + 2),
                      getHeight()));
}

void PTimeScaleView::setCursorPixel(int32_t pixel, bool redraw)
{
    if (pixel == cursorPixel_)
        return;
    const int32_t old = cursorPixel_;
    cursorPixel_ = pixel;
    if (redraw && cursorShown_) {
        invalidateColumn(old);
        invalidateColumn(pixel);
    }
}

void PTimeScaleView::showCursor(bool show)
{
    if (show == cursorShown_)
        return;
    cursorShown_ = show;
    // Needed both ways: showing paints the line, hiding erases it.
    invalidateColumn(cursorPixel_);
}

bool PTimeScaleView::drawContent(const URect& rect)
{
    UDrawPort port(this);
    UColor background;
    if (hook_ && hook_->getRulerColor(background, ITimeScaleHook::kBackgroundColor))
        port.setBrush(UBrush(background));
    else
        port.setBrush(background_);
    port.fillRect(rect);
    port.setPen(UPen(lineColor_));
    port.moveTo(UPoint(0, getHeight() - 1));
    port.lineTo(UPoint(getWidth(), getHeight() - 1));
    if (hook_)
        hook_->drawRulerContent(port, *this);
    if (cursorShown_) {
        port.setPen(UPen(textColor_));
        port.moveTo(UPoint(cursorPixel_, 0));
        port.lineTo(UPoint(cursorPixel_, getHeight()));
    }
    return true;
}

bool PTimeScaleView::mouseDown(const UPoint& point)
{
    if (hook_ && hook_->rulerMouseDown(*this, point))
        return true;
    if (!cursorShown_)
        return false;
    // The cursor is set before the announcement, so dependents read the new pixel.
    setCursorPixel(std::clamp<int32_t>(point.x, 0, getWidth()), true);
    changed(kMsgCursorClicked);
    return true;
}

} // namespace vorn
