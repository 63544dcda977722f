// UBarScale: the geometry of plain, centred and peak-marked bars and the second-value tracking.
#include "gui/controls/ubarscale.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/os/win/udrawport.h"
#include "gui/values/uvalue.h"

namespace vorn {

namespace {

// Shows a value as a bar by cutting the control's area into rectangles and handing each to a
// drawing callback. drawContent runs the pass: the background first, then the pieces that the
// static layout works out from style, size and normalized positions. onChanged passes reports to
// the base for the main value and redraws itself for the second one. The second value is a bare
// pointer paired with a dependency, so whatever changes one has to change the other in step.
FUnknown* createBarScale() { return static_cast<CmObject*>(new UBarScale); }

constexpr int32_t kPeakThickness = 2;

bool isEmptyRect(const URect& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

MetaClass UBarScale::metaClass("UBarScale", createBarScale, nullptr, &UControl::metaClass);

UBarScale::UBarScale() : UBarScale(URect(), 0, nullptr, nullptr, nullptr) {}

UBarScale::UBarScale(const URect& frame, uint32_t style, DrawCallback drawCallback, UValue* value, UValue* secondValue)
    : UControl(frame, ConstString(""), value, style), drawCallback_(std::move(drawCallback))
{
    // The pointer is still null here, so there is no earlier dependency to remove.
    dependOn(secondValue);
}

UBarScale::UBarScale(const UBarScale& other) : UControl(other), drawCallback_(other.drawCallback_)
{
    // A dependency belongs to the registered object, so the copy has to register itself with the
    // shared value.
    dependOn(other.secondValue_);
}

// Removes the dependency while the object still exists; otherwise the second value would go on
// reporting to a destroyed scale.
UBarScale::~UBarScale() { setSecondValue(nullptr); }

// Overwrites the pointer without removing an earlier dependency, so the caller must have done that
// first.
void UBarScale::dependOn(UValue* value)
{
    secondValue_ = value;
    if (value)
        value->addDependent(static_cast<IDependent*>(this));
}

void UBarScale::setSecondValue(UValue* value)
{
    // Removing before adding means that setting the same value again leaves a single dependency.
    // No redraw is requested here.
    if (secondValue_)
        FObject::removeDependent(static_cast<IDependent*>(secondValue_), this);
    dependOn(value);
}

int64_t UBarScale::notify(FMessage* message)
{
    if (message && message->isId("Wheel"))
        return 1;
    return UControl::notify(message);
}

void UBarScale::onChanged(CmObject* changedObject, int32_t message)
{
    UControl::onChanged(changedObject, message);
    if (!secondValue_ || changedObject != static_cast<CmObject*>(secondValue_))
        return;
    if (message == kMsgChanged) {
        updateRect(URect(0, 0, getWidth(), getHeight()));
    } else if (message == kMsgDestroyed) {
        // Balances the addDependent of dependOn. With the pointer cleared, the next pass is laid
        // out without a peak.
        FObject::removeDependent(static_cast<IDependent*>(secondValue_), this);
        secondValue_ = nullptr;
    }
}

float UBarScale::getNormalizedValue() const { return value_->getNormalized(); }

float UBarScale::getNormalizedSecond() const { return secondValue_ ? secondValue_->getNormalized() : 0.0f; }

bool UBarScale::drawBackground(UDrawPort& port)
{
    if (drawCallback_)
        drawCallback_(kBackground, this, port, URect(0, 0, getFrameRect().getWidth(), getFrameRect().getHeight()));
    return true;
}

int32_t UBarScale::layout(uint32_t style, int32_t width, int32_t height, float x, bool invert, bool hasPeak,
                          float peak, Piece (&out)[3])
{
    const float W = float(width);
    const float H = float(height);
    URect bar, first, second;
    bool withPeak = false;
    URect mark;
    if (style & kCentred) {
        // Signed distance from the centre, -0.5 to 0.5 for x in 0 to 1. x = 0.75 gives 0.25, and
        // inverted -0.25, which puts the bar on the other side.
        const float c = (invert ? 1.0f - x : x) - 0.5f;
        if (style & kVertical) {
            const int32_t mid = int32_t(H * 0.5f);
            // Upwards is a smaller y, hence the subtraction. With H = 100 and c = 0.25, mid is 50
            // and e is 25: the bar covers 25 to 50, the unlit parts 0 to 25 and 50 to 100.
            const int32_t e = int32_t(float(mid) - H * c);
            if (c >= 0.0f) {
                bar = URect(0, e, width, mid);
                first = URect(0, 0, width, e);
                second = URect(0, mid, width, height);
            } else {
                bar = URect(0, mid, width, e);
                first = URect(0, 0, width, mid);
                second = URect(0, e, width, height);
            }
        } else {
            const int32_t mid = int32_t(W * 0.5f);
            const int32_t e = int32_t(W * c + float(mid));
            if (c >= 0.0f) {
                bar = URect(mid, 0, e, height);
                first = URect(0, 0, mid, height);
                second = URect(e, 0, width, height);
            } else {
                bar = URect(e, 0, mid, height);
                first = URect(0, 0, e, height);
                second = URect(mid, 0, width, height);
            }
        }
    } else {
        // Plain bars ignore invert. A height of 100 with x = 0.25 puts the bar at 75 to 100 and
        // the unlit part at 0 to 75.
        if (style & kVertical) {
            bar = URect(0, int32_t(H - x * H), width, height);
            first = URect(0, 0, width, bar.top);
        } else {
            bar = URect(0, 0, int32_t(x * W), height);
            first = URect(bar.right, 0, width, height);
        }
        if (hasPeak && peak > 0.0f) {
            withPeak = true;
            if (style & kVertical) {
                const int32_t t = int32_t(H - H * peak);
                mark = URect(0, t, width, t + kPeakThickness);
            } else {
                const int32_t r = int32_t(W * peak);
                mark = URect(r - kPeakThickness, 0, r, height);
            }
        }
    }
    int32_t count = 0;
    // Drops empty rectangles, such as the bar of a centred scale at exactly 0.5. Either style adds
    // three pieces at the most, which is what the array holds.
    auto add = [&](int32_t part, const URect& r) {
        if (!isEmptyRect(r))
            out[count++] = Piece{part, r};
    };
    // The order matters: the peak mark comes last because it usually lies over the unlit part.
    add(kLit, bar);
    add(kUnlit, first);
    if (style & kCentred)
        add(kUnlit, second);
    else if (withPeak)
        add(kLit, mark);
    return count;
}

bool UBarScale::drawContent(const URect&)
{
    UDrawPort port(this);
    drawBackground(port);
    // Tested after drawBackground, which is virtual, so an override can still paint without a
    // callback.
    if (!drawCallback_)
        return true;
    Piece pieces[3];
    const bool invert = value_->getControlHints() == 4;
    const int32_t count = layout(style_, getWidth(), getHeight(), getNormalizedValue(), invert,
                                 secondValue_ != nullptr, getNormalizedSecond(), pieces);
    for (int32_t i = 0; i < count; ++i)
        drawCallback_(pieces[i].part, this, port, pieces[i].rect);
    return true;
}

} // namespace vorn
