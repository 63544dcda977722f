// UScale and UZoomValue: step positions, the quadratic zoom mapping and the change reports.
#include "gui/matrix/uscale.h"

#include "base/clampedint.h"
#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"
#include "collect/fmessage.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

FUnknown* createZoomValue() { return static_cast<CmObject*>(new UZoomValue()); }
FUnknown* createScale() { return new UScale(); }

} // namespace

MetaClass UZoomValue::metaClass("UZoomValue", &createZoomValue, nullptr, &UIntValue::metaClass);
MetaClass UScale::metaClass("UScale", &createScale, nullptr, &CmObject::metaClass);

// ---------------------------------------------------------------------------------------------
// UZoomValue

UZoomValue::UZoomValue(double minZoom, int32_t maxZoom)
    : UIntValue(0, kMaxPosition), minZoom_(minZoom), maxZoom_(double(maxZoom))
{
}

void UZoomValue::setInt(int32_t position)
{
    // The limits come from the base value, so the early return below also covers a position beyond
    // a limit the value already stands at.
    position = std::clamp(position, getMin(), getMax());
    if (position == getInt())
        return;
    const int32_t span = getMax() - getMin();
    const double t = span == 0 ? 0.0 : double(position - getMin()) / double(span);
    // Squaring t gives finer steps near the minimum: with a range of 0 to 1, position 5000 gives t
    // = 0.5 and a zoom of 0.25. The zoom is stored before the base class takes the position, so
    // that whoever hears of the change already reads the new zoom.
    zoom_ = (maxZoom_ - minZoom_) * t * t + minZoom_;
    UIntValue::setInt(position);
}

void UZoomValue::setZoom(double zoom, bool edit)
{
    // A NaN lies in no range: it would leave every scaled size and position at 0.
    if (std::isnan(zoom))
        return;
    // The constructor accepts its limits in either order, and std::clamp is undefined when the low
    // bound exceeds the high one, hence the min and max here.
    zoom = std::clamp(zoom, std::min(minZoom_, maxZoom_), std::max(minZoom_, maxZoom_));
    if (zoom == zoom_)
        return;
    applyZoom(zoom, edit);
}

// Inverse of the mapping in setInt: a zoom of 0.25 in the range 0 to 1 gives sqrt(0.25) = 0.5 and
// position 5000. The exact zoom is kept and only the position is cut to a whole number, so zoom_
// can lie slightly off what the position alone would yield.
void UZoomValue::applyZoom(double zoom, bool edit)
{
    zoom_ = zoom;
    const double range = maxZoom_ - minZoom_;
    // An empty or reversed range would divide by zero or turn the curve round, so the position
    // then stays at the minimum.
    const double t = range > 0.0 ? std::sqrt(std::max(0.0, (zoom - minZoom_) / range)) : 0.0;
    const int32_t position = getMin() + int32_t(double(getMax() - getMin()) * t);
    // The base setInt is called explicitly, because the override would recompute zoom_ from the
    // truncated position. Close zooms can share a position (0.25 and 0.25001 both give 5000), and
    // the change is then reported directly.
    if (position != getInt())
        UIntValue::setInt(position);
    else
        changed(kMsgChanged);
    if (edit)
        performEdit();
}

void UZoomValue::setZoomRange(double minZoom, double maxZoom, bool edit)
{
    // Written as a negation so that a NaN limit is rejected too.
    if (!(minZoom < maxZoom))
        return;
    minZoom_ = minZoom;
    maxZoom_ = maxZoom;
    // Runs even when the clamped zoom is unchanged, since the position depends on the range: zoom
    // 1 is position 10000 in 0 to 1, but 5000 in 0 to 4.
    applyZoom(std::clamp(zoom_, minZoom_, maxZoom_), edit);
}

// ---------------------------------------------------------------------------------------------
// UScale

UScale::UScale(double zoom, double minZoom, double maxZoom) : zoomValue_(new UZoomValue(minZoom, int32_t(maxZoom)))
{
    steps_.reserve(10);
    zoomValue_->setController(this, 0, false);
    // The upper limit is read back from the value, because its conversion to a whole number may
    // have changed it.
    const double clamped = std::clamp(zoom, std::min(minZoom, zoomValue_->getMaxZoom()),
                                      std::max(minZoom, zoomValue_->getMaxZoom()));
    if (clamped != 1.0)
        zoomValue_->setZoom(clamped, false);
    // Set last, so that onChanged does not pass on the initial zoom as a change of the scale.
    notifyChanges_ = true;
}

UScale::UScale(const UScale& other)
    : CmObject(other), steps_(other.steps_), notifyChanges_(other.notifyChanges_),
      defaultStepSize_(other.defaultStepSize_), zoomValue_(other.zoomValue_), listener_(other.listener_),
      flags_(other.flags_)
{
    // Balances the release in the destructor; each copy holds its own reference to the shared
    // value.
    zoomValue_->addRef();
}

UScale::~UScale()
{
    // A copy shares the value: it must not keep reporting to a scale that is gone.
    if (zoomValue_->getControllerObject() == this)
        zoomValue_->setController(nullptr, 0, false);
    zoomValue_->release();
}

void UScale::setZoom(double zoom) { zoomValue_->setZoom(zoom, notifyChanges_); }

double UScale::getZoom() const { return zoomValue_->getZoom(); }

// Passes false for edit, so unlike setZoom a new range is never reported as a user edit.
void UScale::setZoomRange(double minZoom, double maxZoom) { zoomValue_->setZoomRange(minZoom, maxZoom, false); }

double UScale::getMaxZoom() const { return zoomValue_->getMaxZoom(); }

double UScale::getMinZoom() const { return zoomValue_->getMinZoom(); }

// Factor for steps and positions, which stay unzoomed until kZoomed is set; scale and unscale use
// getZoom directly and ignore that flag.
double UScale::zoomFactor() const { return isZoomed() ? zoomValue_->getZoom() : 1.0; }

void UScale::setZoomed(bool on) { flags_ = on ? int16_t(flags_ | kZoomed) : int16_t(flags_ & ~kZoomed); }

void UScale::setDefaultStepSize(int32_t size)
{
    defaultStepSize_ = size;
    if (notifyChanges_)
        changed(kMsgChanged);
}

int32_t UScale::getDefaultStepSize() const
{
    return isZoomed() ? truncateToInt32(defaultStepSize_ * zoomFactor()) : defaultStepSize_;
}

int32_t UScale::addStep(int32_t size)
{
    steps_.push_back({size, -1});
    // Cleared before the report, so that a dependent asking for positions in response gets fresh
    // ends. The -1 stored above is only a placeholder until computeEnds runs.
    flags_ = int16_t(flags_ & ~kEndsValid);
    if (notifyChanges_)
        changed(kMsgChanged);
    return countSteps();
}

void UScale::removeStep(int32_t n)
{
    if (n < 1 || n > countSteps())
        return;
    steps_.erase(steps_.begin() + (n - 1));
    flags_ = int16_t(flags_ & ~kEndsValid);
}

void UScale::removeAllSteps()
{
    steps_.clear();
    flags_ = int16_t(flags_ & ~kEndsValid);
    if (notifyChanges_)
        changed(kMsgChanged);
}

int32_t UScale::getStepSize(int32_t index) const
{
    if (index < 0 || index >= countSteps())
        return 0;
    const int32_t size = steps_[size_t(index)].size;
    return isZoomed() ? truncateToInt32(size * zoomFactor()) : size;
}

// Fills the cached running sums on demand, so a series of addStep calls costs one pass: sizes 20,
// 30 and 10 give ends 20, 50 and 60. The ends are unzoomed, so neither a zoom change nor a new
// default size invalidates them.
void UScale::computeEnds() const
{
    if (flags_ & kEndsValid)
        return;
    // Ends past the 32-bit range are held at its ends.
    int64_t sum = 0;
    for (const Step& step : steps_) {
        sum += step.size;
        step.end = saturatedCoordinate(sum);
    }
    flags_ = int16_t(flags_ | kEndsValid);
}

bool UScale::getStepPosition(int32_t index, int32_t& out) const
{
    computeEnds();
    const int32_t count = countSteps();
    int64_t position = 0;
    // A step begins where the one before it ends, and default-sized steps follow the last one.
    // With sizes 20 and 30 and a default of 20, index 1 begins at 20 and index 3 at 50 + 20 = 70.
    if (index > 0) {
        if (count > 0)
            position = steps_[size_t(std::min(index - 1, count - 1))].end;
        if (index > count)
            position += int64_t(index - count) * defaultStepSize_;
    }
    // The zoom is applied once to the whole sum. Three steps of 15 at zoom 0.5 end at 22, although
    // getStepSize gives 7 for each, so adding up step sizes does not reproduce positions.
    out = truncateToInt32(isZoomed() ? double(position) * zoomFactor() : double(position));
    return true;
}

bool UScale::getStepAt(int32_t position, int32_t& index) const
{
    // The position is converted back to unzoomed units to match the cached ends: at zoom 0.5,
    // position 10 is looked up as 20.
    if (isZoomed()) {
        const double zoom = zoomFactor();
        position = zoom != 0.0 ? truncateToInt32(double(position) / zoom) : 0;
    }
    computeEnds();
    const int32_t count = countSteps();
    const int32_t total = count > 0 ? steps_.back().end : 0;
    if (position < total) {
        if (position < steps_.front().end) {
            index = 0;
            return true;
        }
        // The first step whose end lies beyond the position; a boundary belongs to the next step.
        auto it = std::upper_bound(steps_.begin(), steps_.end(), position,
                                   [](int32_t p, const Step& step) { return p < step.end; });
        index = int32_t(it - steps_.begin());
        return true;
    }
    // A zero default size would divide by zero: the position then lies at the end.
    index = saturatedCoordinate(count + (defaultStepSize_ != 0 ? (int64_t(position) - total) / defaultStepSize_ : 0));
    return false;
}

// Divides by the zoom whether or not kZoomed is set; a zoom of 0 yields 0 instead of a division by
// zero.
int32_t UScale::unscale(double value) const
{
    const double zoom = getZoom();
    return zoom != 0.0 ? truncateToInt32(value / zoom) : 0;
}

int32_t UScale::unscale(int32_t value) const { return unscale(double(value)); }

int32_t UScale::scale(double value) const { return truncateToInt32(value * getZoom()); }

int32_t UScale::scale(int32_t value) const { return scale(double(value)); }

bool UScale::getZoomValueFlag() const { return zoomValue_->hasFlag(0x10000); }

void UScale::setZoomValueFlag(bool on) { zoomValue_->setFlagBits(0x10000, on); }

// Compares range, zoom, default size and step sizes. The flags, the listener and the cached ends
// are left out, so a scale whose ends are not yet computed can still equal one whose ends are.
bool UScale::isEqual(const CmObject* other) const
{
    if (other == this)
        return true;
    if (!other || !other->isTypeOf("UScale", true))
        return false;
    const auto* scale = static_cast<const UScale*>(other);
    if (getMinZoom() != scale->getMinZoom() || getMaxZoom() != scale->getMaxZoom() || getZoom() != scale->getZoom() ||
        defaultStepSize_ != scale->defaultStepSize_ || steps_.size() != scale->steps_.size())
        return false;
    for (size_t i = 0; i < steps_.size(); ++i) {
        if (steps_[i].size != scale->steps_[i].size)
            return false;
    }
    return true;
}

void UScale::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == zoomValue_ && notifyChanges_) {
        // Raised before the report so that dependents can tell a zoom change from a change of
        // steps through getFlags; updateDone lowers it again.
        flags_ = int16_t(flags_ | kZoomChanged);
        changed(kMsgChanged);
        return;
    }
    CmObject::onChanged(changedObject, message);
}

void UScale::updateDone(int32_t message)
{
    flags_ = int16_t(flags_ & ~kZoomChanged);
    CmObject::updateDone(message);
}

int64_t UScale::notify(FMessage* message)
{
    // Only edits of this scale's own zoom value are diverted. The message gets the scale attached,
    // so that a listener serving several scales can tell them apart, and goes no further; without
    // a listener it takes the base class's path.
    if (message && listener_ && (message->isId("BeginEdit") || message->isId("EndEdit")) &&
        message->getObject("Value") == zoomValue_) {
        message->setObject("Scale", this, false);
        listener_->notify(message);
        return 1;
    }
    return CmObject::notify(message);
}

} // namespace vorn
