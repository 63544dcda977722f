// URangeSliderView and its wheel overlay: building the end sliders and the bar, drawing the bar's
// frames, dragging and jumping the ends, and the wheel on the nearer end.
#include "gui/controls/urangesliderview.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/ubitmapslider.h"
#include "gui/controls/uslider.h"
#include "gui/controls/uthreepartfit.h"
#include "gui/graphics/udibitmap.h"
#include "gui/os/win/udrawport.h"
#include "gui/values/unumericvalue.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vorn {

namespace {

// Edits a range with two bitmap sliders laid over the same area, a bar drawn behind them and a
// wheel overlay on top. Both ends are UValue objects shared with the sliders: wheel, drag and jump
// write normalized positions into them, and the view hears of changes as their dependent. Both
// constructors finish in build, whose references and registrations the destructor gives back. A
// press keeps pressed_ set until it ends, and only then does onChanged make one end of a
// no-reverse range carry the other.
constexpr int16_t kKeyed = UDrawDevice::kTransferColorKey;
constexpr int32_t kFrames = 5;
constexpr int32_t kDefaultHandleColour = 18;
// One colour per bar frame, in frame order; frames 2 and 3 differ so that a crossed range can be
// told from a normal one.
constexpr int32_t kDefaultBarColours[kFrames] = {0, 0, 19, 13, 0};
constexpr int32_t kMaxCap = 16;
constexpr float kWheelStep = 0.01f;
constexpr float kFineWheelStep = 0.002f;

uint32_t currentModifiers()
{
    // Without a controller no modifier counts as held.
    UController* controller = UController::instance();
    return controller ? controller->getModifiers() : 0;
}

// Either way the caller gets one reference to give back: the one a new value starts with, or the
// one added here.
UValue* retainedOrNew(UValue* value)
{
    if (!value)
        return new UIntValue(0, 100);
    value->addRef();
    return value;
}

} // namespace

// ---- RangeSliderMouseWheelOverlay

MetaClass RangeSliderMouseWheelOverlay::metaClass("RangeSliderMouseWheelOverlay", nullptr, nullptr, &UView::metaClass);

RangeSliderMouseWheelOverlay::RangeSliderMouseWheelOverlay(const URect& frame, URangeSliderView* owner)
    : UView(frame, ConstString("")), owner_(owner)
{
}

int64_t RangeSliderMouseWheelOverlay::notify(FMessage* message)
{
    // The sideways wheel moves no end: the ends follow the wheel's turns, whichever way the
    // slider lies.
    if (!message || !message->isId("Wheel") || message->getInt("Axis") == 2)
        return UView::notify(message);
    // Retained for the whole step, because setting an end notifies dependents, and one of them may
    // bind other values to the view.
    IPtr<UValue> low(owner_->getLow());
    IPtr<UValue> high(owner_->getHigh());
    const float a = low->getNormalized();
    const float b = high->getNormalized();
    // Crossed ends must stop here: the clamps below need a lower bound that is not above the upper
    // one. The wheel still counts as handled.
    if (!low->isEnabled() || !high->isEnabled() || (owner_->isNoReverse() && a > b))
        return 1;
    UPoint mouse;
    if (!getMousePosition(mouse))
        return 1;
    // Measured from the low side, as isLowNearer expects: in a vertical view 100 high, y = 30
    // gives 70.
    const float p = owner_->isVertical() ? float(getHeight() - mouse.y) : float(mouse.x);
    const bool lowEnd = owner_->isLowNearer(p);
    UValue* end = lowEnd ? low.get() : high.get();
    const float step = (currentModifiers() & UModifier::kShift) ? kFineWheelStep : kWheelStep;
    // A positive distance lowers the end: from 0.5, a distance of 3 gives 0.47, or 0.494 with
    // Shift.
    float x = (lowEnd ? a : b) - float(message->getFloat("Distance")) * step;
    if (owner_->isNoReverse())
        x = lowEnd ? std::clamp(x, 0.0f, b) : std::clamp(x, a, 1.0f);
    else
        x = std::clamp(x, 0.0f, 1.0f);
    // Named so that it lives past setNormalized; an unnamed temporary would be gone before the
    // value changed.
    const UJoinedEdit edit(*end, true);
    end->setNormalized(x, true);
    return 1;
}

// ---- URangeSliderView

MetaClass URangeSliderView::metaClass("URangeSliderView", nullptr, nullptr, &UView::metaClass);

URangeSliderView::URangeSliderView(const URect& frame, uint32_t style, UValue* low, UBitmap* handle, UBitmap* bar,
                                   UValue* high, UBitmap* handle2, const UPoint& offset)
    : UView(frame, ConstString("")), style_(style), handle_(handle), handle2_(handle2), originalBar_(bar),
      offset_(offset)
{
    build(low, high);
}

// Takes the bar as it was given, not the other view's fitted one, and lets build make new sliders
// and a new overlay.
URangeSliderView::URangeSliderView(const URangeSliderView& other)
    : UView(other), style_(other.style_), handle_(other.handle_), handle2_(other.handle2_),
      originalBar_(other.originalBar_), offset_(other.offset_)
{
    build(other.low_, other.high_);
}

URangeSliderView::~URangeSliderView()
{
    // The dependency is removed before the release, which may destroy the value.
    for (UValue* value : {low_, high_}) {
        FObject::removeDependent(static_cast<IDependent*>(value), this);
        value->release();
    }
}

void URangeSliderView::build(UValue* low, UValue* high)
{
    noReverse_ = (style_ & kNoReverse) != 0;
    low_ = retainedOrNew(low);
    high_ = retainedOrNew(high);
    low_->addDependent(static_cast<IDependent*>(this));
    high_->addDependent(static_cast<IDependent*>(this));
    if (originalBar_)
        bar_ = originalBar_;
    else
        makeDefaultBarBitmap();
    // Runs for the default bar as well, so bar_ must be set by now.
    if (style_ & (kRespectWidth | kRespectHeight))
        fitBarBitmap();
    area_ = URect(0, 0, getFrameRect().getWidth(), getFrameRect().getHeight());
    overlay_ = new RangeSliderMouseWheelOverlay(area_, this);
    // The sliders let presses through to this view, whose mouseDown decides which of them gets the
    // press or whether the range moves.
    const uint32_t sliderStyle = style_ | USlider::kMouseTransparent;
    const IPtr<UBitmap> handle = handle_ ? handle_ : makeDefaultHandle();
    lowSlider_ = new UBitmapSlider(area_, sliderStyle, low_, handle.get(), nullptr, UPoint(0, 0));
    highSlider_ = new UBitmapSlider(area_, sliderStyle, high_, handle.get(), nullptr, UPoint(0, 0));
    addView(lowSlider_);
    addView(highSlider_);
    // Added last, so that it lies over both sliders.
    addView(overlay_);
}

// Makes one strip of five equal frames, side by side for a vertical view and stacked for a
// horizontal one, the layout drawContent cuts up. A horizontal view of 200 by 20 gets a strip of
// 200 by 100, with frame 2 in rows 40 to 59.
void URangeSliderView::makeDefaultBarBitmap()
{
    const int64_t width = getFrameRect().getWidth();
    const int64_t height = getFrameRect().getHeight();
    const bool vertical = isVertical();
    // The strip's sides held at the ends of int32: a skin may size the view up to them, and a
    // bitmap that large is refused.
    const Point size = vertical ? Point(saturatedCoordinate(width * kFrames), saturatedCoordinate(-height))
                                : Point(int32_t(width), saturatedCoordinate(-height * kFrames));
    auto* bar = new UDIBitmap(size, 32);
    // A refused bitmap has no pixel to paint.
    for (int32_t f = 0; f < kFrames && bar->hasPixels(); ++f) {
        const uint32_t colour = 0xFF000000u | UColor(kDefaultBarColours[f]).getRGB();
        const URect frame = vertical ? URect(int32_t(f * width), 0, int32_t((f + 1) * width), int32_t(height))
                                     : URect(0, int32_t(f * height), int32_t(width), int32_t((f + 1) * height));
        for (int32_t y = frame.top; y < frame.bottom; ++y)
            for (int32_t x = frame.left; x < frame.right; ++x)
                bar->setPixel(Point(x, y), colour);
    }
    // adopt takes over the reference from new instead of adding another that nothing would
    // release.
    bar_ = IPtr<UBitmap>::adopt(bar);
}

IPtr<UBitmap> URangeSliderView::makeDefaultHandle() const
{
    // The handle is a square as wide as the track is thick.
    const int32_t side = isVertical() ? getFrameRect().getWidth() : getFrameRect().getHeight();
    auto* handle = new UDIBitmap(Point(side, -side), 32);
    const uint32_t colour = 0xFF000000u | UColor(kDefaultHandleColour).getRGB();
    // A refused bitmap has no pixel to paint.
    for (int32_t y = 0; y < side && handle->hasPixels(); ++y)
        for (int32_t x = 0; x < side; ++x)
            handle->setPixel(Point(x, y), colour);
    return IPtr<UBitmap>::adopt(handle);
}

// Stretches the bar to the view in one direction only, keeping caps at both ends unstretched;
// kRespectHeight wins when both styles are set.
void URangeSliderView::fitBarBitmap()
{
    const int32_t width = getFrameRect().getWidth();
    const int32_t height = getFrameRect().getHeight();
    if (!bar_ || (bar_->getWidth() == width && bar_->getHeight() == height))
        return;
    // Starting from the given bar avoids stretching an already stretched one. A default bar is its
    // own source, so bar_ is replaced only after the fitting has read it.
    UBitmap* source = originalBar_ ? originalBar_.get() : bar_.get();
    UDIBitmap* fitted = nullptr;
    if (style_ & kRespectHeight) {
        // The cap stays below half a frame, so that something is left between the caps to stretch.
        // A source 100 high has frames of 20 and a cap of 9; one 200 high would give 19 and is
        // held at 16; tiny ones get 0.
        const int32_t cap = std::max(0, std::min(kMaxCap, source->getHeight() / kFrames / 2 - 1));
        const Point size(source->getWidth(), saturatedCoordinate(int64_t(height) * kFrames));
        fitted = fitInThreeParts(source, size, kFrames, true, cap);
    } else {
        // Here the width belongs to a single frame, so it is not divided by the frame count.
        const int32_t cap = std::max(0, std::min(kMaxCap, source->getWidth() / 2 - 1));
        fitted = fitInThreeParts(source, Point(width, source->getHeight()), 1, false, cap);
    }
    if (!fitted)
        return;
    bar_ = IPtr<UBitmap>::adopt(fitted);
}

bool URangeSliderView::setValues(UValue* low, UValue* high)
{
    if (!low || !high)
        return false;
    UValue** ends[] = {&low_, &high_};
    UValue* given[] = {low, high};
    UBitmapSlider* sliders[] = {lowSlider_, highSlider_};
    for (int i = 0; i < 2; ++i) {
        UValue* previous = *ends[i];
        // Retained before the old value is released: when an end is given the value it already
        // has, the count never touches zero.
        given[i]->addRef();
        *ends[i] = given[i];
        sliders[i]->setValue(given[i]);
        // Removed before the new registration is added; in the other order, binding the same value
        // again could strip the registration just made.
        FObject::removeDependent(static_cast<IDependent*>(previous), this);
        previous->release();
        given[i]->addDependent(static_cast<IDependent*>(this));
    }
    return true;
}

bool URangeSliderView::isLowNearer(float p) const
{
    const float a = low_->getNormalized();
    const float b = high_->getNormalized();
    const float length = float(isVertical() ? getHeight() : getWidth());
    return (a > b) != ((a + b) * length * 0.5f > p);
}

bool URangeSliderView::isInRange(const UPoint& point) const
{
    // y grows downwards while values grow upwards, hence the flip for a vertical view.
    const float along = isVertical() ? 1.0f - float(point.y) / float(getHeight()) : float(point.x) / float(getWidth());
    const float a = low_->getNormalized();
    const float b = high_->getNormalized();
    return along > std::min(a, b) && along < std::max(a, b);
}

bool URangeSliderView::drawContent(const URect& rect)
{
    if (!bar_)
        return true;
    UDrawPort port(this);
    const bool vertical = isVertical();
    // The thickness of one frame across the axis, which is also the thickness drawn.
    const int32_t f = (vertical ? bar_->getWidth() : bar_->getHeight()) / kFrames;
    // The piece [from, to) along the axis of frame k, drawn at the same place.
    auto piece = [&](int32_t k, int32_t from, int32_t to) {
        // Ends that meet, or offsets larger than the view, leave empty or reversed pieces, which
        // are skipped.
        if (to <= from)
            return;
        const URect source = vertical ? URect(k * f, from, (k + 1) * f, to) : URect(from, k * f, to, (k + 1) * f);
        const URect destination = vertical ? URect(0, from, f, to) : URect(from, 0, to, f);
        port.drawBitmap(bar_.get(), source, destination, kKeyed);
    };
    const float a = low_->getNormalized();
    const float b = high_->getNormalized();
    const int32_t crossed = a > b ? 3 : 2;
    // Positions wide, then held at the ends of int32: a skin's offset may be any number.
    const auto at = [](float x, int64_t span, int64_t offset) {
        return int64_t(x * float(span)) + offset;
    };
    if (vertical) {
        piece(0, rect.top, std::min(rect.bottom, bar_->getHeight()));
        const int64_t height = getHeight();
        const int64_t span = height - 2 * int64_t(offset_.y);
        // Values rise from the bottom, so the lower end has the larger y. With height 200, offset
        // 10 and ends at 0.25 and 0.75, the span is 180, yLow is 145 and yHigh is 55.
        const int32_t yLow = saturatedCoordinate(height - at(std::min(a, b), span, offset_.y));
        const int32_t yHigh = saturatedCoordinate(height - at(std::max(a, b), span, offset_.y));
        piece(1, yLow, saturatedCoordinate(int64_t(rect.bottom) - offset_.y));
        piece(crossed, yHigh, yLow);
        piece(4, offset_.y, yHigh);
    } else {
        piece(0, rect.left, std::min(rect.right, bar_->getWidth()));
        const int64_t span = getWidth() - 2 * int64_t(offset_.x);
        // With width 200, offset 10 and ends at 0.25 and 0.75, the span is 180 and the range is
        // drawn from 55 to 145.
        const int32_t lo = saturatedCoordinate(at(std::min(a, b), span, offset_.x));
        const int32_t hi = saturatedCoordinate(at(std::max(a, b), span, offset_.x));
        piece(1, offset_.x, lo);
        piece(crossed, lo, hi);
        piece(4, hi, saturatedCoordinate(int64_t(bar_->getWidth()) - offset_.x));
    }
    // One disabled end brings no veil, although it is enough to stop both the wheel and a press.
    if (!low_->isEnabled() && !high_->isEnabled())
        port.drawBitmapTiled(UBitmapSlider::getDisabledVeil(), rect, rect);
    return true;
}

// Positions are fractions of the handle's travel, the length less one handle: at width 220 with a
// handle of 20, x = 110 gives 0.5. Across uses the same travel at a quarter of the rate, so the
// range's width changes more slowly than its place.
void URangeSliderView::positionsOf(const UPoint& point, bool fine, float lowStart, float& along, float& across) const
{
    const float h = float(lowSlider_->getHandleSize() / 2);
    const float m = float(isVertical() ? getHeight() : getWidth()) - 2.0f * h;
    // With no room to travel the division is impossible; constant results make dragRange see no
    // movement.
    if (m <= 0.0f) {
        along = lowStart;
        across = 0.0f;
        return;
    }
    if (isVertical()) {
        along = 1.0f - (float(point.y) - h) / m;
        across = 0.25f * (float(point.x) - h) / m;
    } else {
        along = (float(point.x) - h) / m;
        across = 0.25f * (1.0f - (float(point.y) - h) / m);
    }
    if (fine) {
        // Fine mode keeps a tenth of the distance from lowStart: with lowStart 0.2, 0.7 becomes
        // 0.25.
        along = (along - lowStart) / 10.0f + lowStart;
        across = (across - lowStart) / 10.0f + lowStart;
    }
}

bool URangeSliderView::mouseDown(const UPoint& point)
{
    // Dragging lets other work run, which may drop the last outside reference to this view.
    IPtr<URangeSliderView> keep(this);
    pressed_ = true;
    if (lowSlider_->isValueEnabled() && highSlider_->isValueEnabled()) {
        lowSlider_->setModalTracking(true);
        highSlider_->setModalTracking(true);
        const float p = isVertical() ? float(getHeight() - point.y) : float(point.x);
        // Only Ctrl alone counts, not Ctrl with another modifier. The nearer slider then gets the
        // press directly.
        if (currentModifiers() == UModifier::kCtrl) {
            IPtr<UBitmapSlider> nearer(isLowNearer(p) ? lowSlider_ : highSlider_);
            // Otherwise the children are offered the press first, and the range is dragged only if
            // none takes it.
            nearer->mouseDown(point);
        } else if (!UView::mouseDown(point)) {
            dragRange(point);
        }
    }
    pressed_ = false;
    return true;
}

void URangeSliderView::dragRange(const UPoint& point)
{
    // Held so that endEdit reaches the values whose edit was begun, even if setValues replaces
    // them during the drag.
    IPtr<UValue> low(low_);
    IPtr<UValue> high(high_);
    const bool inside = isInRange(point);
    const float a = low->getNormalized();
    const float b = high->getNormalized();
    float u = 0.0f;
    float t = 0.0f;
    positionsOf(point, false, a, u, t);
    low->beginEdit();
    high->beginEdit();
    // kJump forces jumping whatever the global mode; kRelative only overrides that mode. A press
    // between the ends drags the range in either case.
    const bool jump = ((USlider::getSliderMode() == USlider::kModeJump && !(style_ & kRelative)) || (style_ & kJump));
    if (jump && !inside) {
        const float p = isVertical() ? float(getHeight() - point.y) : float(point.x);
        (isLowNearer(p) ? low : high)->setNormalized(std::clamp(u, 0.0f, 1.0f), true);
        low->endEdit(true);
        high->endEdit(true);
        // The moved handle now lies under the mouse, so the children get the press again and can
        // go on dragging it.
        UView::mouseDown(point);
        return;
    }
    UController* controller = UController::instance();
    // The drag moves the values it began on; other values bound during it end it.
    while (getMouseButtons() != 0 && low_ == low.get() && high_ == high.get()) {
        UPoint mouse;
        if (getMousePosition(mouse)) {
            float along = 0.0f;
            float across = 0.0f;
            positionsOf(mouse, (currentModifiers() & UModifier::kShift) != 0, a, along, across);
            const float e = along - u;
            const float f = across - t;
            if (e != 0.0f || f != 0.0f) {
                // Always computed from the starting a and b, so clamping loses nothing: from 0.2
                // and 0.5, e = 0.7 gives 0.9 and 1, and going back to e = 0.1 gives 0.3 and 0.6. f
                // moves the ends against each other; where they would cross in a no-reverse range,
                // both take the midpoint.
                float newLow = a + e + f;
                float newHigh = b + e - f;
                if (noReverse_ && newLow > newHigh)
                    newLow = newHigh = (newLow + newHigh) / 2.0f;
                low->setNormalized(std::clamp(newLow, 0.0f, 1.0f), true);
                high->setNormalized(std::clamp(newHigh, 0.0f, 1.0f), true);
            }
        }
        // Lets the program go on between polls; a refusal, or no controller, ends the drag after
        // this pass.
        if (!controller || !controller->yieldStep())
            break;
    }
    low->endEdit(true);
    high->endEdit(true);
}

void URangeSliderView::onChanged(CmObject* changedObject, int32_t message)
{
    // The wheel clamps its end itself, so this is needed only during a press. The comparisons are
    // strict, so once the ends are equal the follow-up notification changes nothing.
    if (pressed_ && noReverse_ && message == kMsgChanged) {
        if (changedObject == low_ && high_->getNormalized() < low_->getNormalized())
            high_->setNormalized(low_->getNormalized(), false);
        else if (changedObject == high_ && low_->getNormalized() > high_->getNormalized())
            low_->setNormalized(high_->getNormalized(), false);
    }
    UView::onChanged(changedObject, message);
}

} // namespace vorn
