// PAutomationCurve: the point search from a remembered cursor, the value at a time in each
// reading mode, the points of a range and the sampling into parameter events.
#include "automation/pautomationcurve.h"

#include "base/fuid.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vorn {

namespace {

// Answers reads of time-sorted points through two helpers: findPoint walks a cursor to the point
// that governs a time, and valueOf turns that point into a value. The sending modes of getValue,
// getPoints and addParameterEvents share the engine cursor, so each starts its search where the
// one before stopped. The last sent value links getValue and addParameterEvents in the same way:
// what one sent decides what the other still has to send, and -1 stands for nothing sent.
// Replacing points puts all this reading state back to its start.
constexpr tresult kArrayTooSmall = tresult(0x8007000E);

} // namespace

const FUID& IAutomationCurve::iid()
{
    static const FUID id = FUID::fromInts(0x9A1EA150, 0x189C4DCF, 0xBDCCCF7F, 0x947E7F2E);
    return id;
}

PAutomationCurve::PAutomationCurve(int32_t tag, std::vector<AutomationPoint> points)
    : tag_(tag), points_(std::move(points))
{
    tally(points_.data(), points_.data() + points_.size(), 1);
}

void PAutomationCurve::tally(const AutomationPoint* begin, const AutomationPoint* end, int32_t sign)
{
    for (const AutomationPoint* point = begin; point != end; ++point) {
        if (point->type == AutomationPoint::kCurveEnd)
            curveEnds_ += sign;
        if (point->flags & AutomationPoint::kInserted)
            inserted_ += sign;
    }
}

// The binary search leaves both cursors alone. Points at exactly the given time are passed: with
// times 1, 2, 2, 3 a time of 2 gives index 3.
int32_t PAutomationCurve::firstAfter(double time) const
{
    const auto after = std::upper_bound(points_.begin(), points_.end(), time,
                                        [](double t, const AutomationPoint& point) { return t < point.time; });
    return int32_t(after - points_.begin());
}

bool PAutomationCurve::replacePoints(int32_t index, int32_t count,
                                     std::span<const std::span<const AutomationPoint>> pieces)
{
    if (index < 0 || count < 0 || size_t(index) + size_t(count) > points_.size())
        return false;
    size_t size = 0;
    for (const std::span<const AutomationPoint>& piece : pieces)
        size += piece.size();
    // The outgoing points leave the totals while they are still in place; the incoming ones are
    // counted after the copy.
    tally(points_.data() + index, points_.data() + index + count, -1);
    const auto at = points_.begin() + index;
    // Only the difference in length is inserted or erased: 5 points for 2 open 3 slots behind the
    // old ones, 2 for 5 erase the last 3. The insert may move the storage, which is why the pieces
    // must not point into the curve and the write position is computed again below.
    if (size > size_t(count))
        points_.insert(at + count, size - size_t(count), AutomationPoint{});
    else
        points_.erase(at + std::ptrdiff_t(size), at + count);
    auto out = points_.begin() + index;
    for (const std::span<const AutomationPoint>& piece : pieces)
        out = std::copy(piece.begin(), piece.end(), out);
    tally(points_.data() + index, points_.data() + index + std::ptrdiff_t(size), 1);
    engineCursor_ = 0;
    displayCursor_ = 0;
    lastSentValue_ = -1.0;
    gridOrigin_ = -1.0;
    return true;
}

tresult PAutomationCurve::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IAutomationCurve>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

int32_t PAutomationCurve::findPoint(double time, int32_t& cursor) const
{
    const int32_t count = int32_t(points_.size());
    if (count == 0)
        return -1;
    if (count == 1)
        return 0;
    int32_t at = cursor < 0 ? 0 : (cursor >= count ? count - 1 : cursor);
    // Both walks end on the last of several points at one time. With times 1, 2, 2, 3 a time of 2
    // gives index 2, whether the cursor starts at 0 or at 3. Reads at times close to the previous
    // one take only a few steps.
    if (time >= points_[size_t(at)].time) {
        while (at + 1 < count && time >= points_[size_t(at) + 1].time)
            ++at;
    } else {
        while (at > 0 && time < points_[size_t(at)].time)
            --at;
    }
    cursor = at;
    return at;
}

bool PAutomationCurve::valueOf(int32_t index, double time, bool crossed, bool across, double& value) const
{
    const AutomationPoint& p = points_[size_t(index)];
    const bool atStart = index == 0 && time <= p.time;
    const bool atEnd = index == int32_t(points_.size()) - 1;
    // The read that steps forward onto a curve end still gets its value, so the last value of the
    // stretch is delivered; the next read resting on that point gets none.
    if (p.type == AutomationPoint::kCurveEnd && !atStart && !across && !crossed) {
        value = 0.0;
        return false;
    }
    if (p.type != AutomationPoint::kLinear || atStart || atEnd) {
        value = p.value;
        return true;
    }
    // Measured from the point, the line gives the point's own value at its time; rounding near
    // the next point must not carry it past that point's value (out of 0..1 at the range ends).
    const AutomationPoint& next = points_[size_t(index) + 1];
    // For an index from findPoint the divisor is above 0, because the last of several points at
    // one time was chosen and the next lies later. From 0.2 at time 1 to 0.8 at time 2, a time of
    // 1.5 gives 0.5.
    const double slope = (next.value - p.value) / (next.time - p.time);
    value = std::clamp(p.value + slope * (time - p.time), std::min(p.value, next.value),
                       std::max(p.value, next.value));
    return true;
}

bool PAutomationCurve::valueAt(double time, int32_t mode, double& value)
{
    // A query walks a copy of the display cursor, so it starts near the last displayed time
    // without moving anything.
    int32_t query = displayCursor_;
    int32_t& cursor = mode == kQuery ? query : (mode == kDisplay ? displayCursor_ : engineCursor_);
    const int32_t before = cursor;
    const int32_t index = findPoint(time, cursor);
    if (index < 0) {
        value = 0.0;
        return false;
    }
    if (!valueOf(index, time, mode != kQuery && index > before, mode == kSendAcrossEnds, value))
        return false;
    if (mode != kQuery)
        value += valueOffset_;
    return true;
}

tresult PAutomationCurve::getValue(double time, int32_t mode, double& value)
{
    if (mode < kQuery || mode > kSendAcrossEnds) {
        value = 0.0;
        return kResultFalse;
    }
    const bool found = valueAt(time, mode, value);
    if (mode != kSendChanges && mode != kSendAll)
        return found ? kResultOk : kResultFalse;
    if (!found) {
        // Forgetting the sent value lets the value after a gap go out even when it equals the one
        // before: 0.5, no value, 0.5 is sent twice.
        lastSentValue_ = -1.0;
        return kResultFalse;
    }
    if (mode == kSendChanges && value == lastSentValue_)
        return kResultFalse;
    lastSentValue_ = value;
    return kResultOk;
}

int32_t PAutomationCurve::lookupValue(double time, double& value)
{
    if (points_.empty()) {
        value = 0.0;
        return kNoPoints;
    }
    return getValue(time, kQuery, value) == kResultOk ? kFound : kNoValue;
}

tresult PAutomationCurve::getPoints(double from, double to, double, AutomationPoint* points, int32_t& count)
{
    if (points_.empty())
        return kResultFalse;
    const int32_t capacity = count;
    if (points && capacity < 2) {
        count = 0;
        return kArrayTooSmall;
    }
    count = 0;
    bool full = false;
    // With a null array the same path only counts, so a caller can find the size first. A full
    // array ends the walk, with count at the points already written.
    auto write = [&](const AutomationPoint& point) {
        if (points && count >= capacity) {
            full = true;
            return false;
        }
        if (points)
            points[count] = point;
        ++count;
        return true;
    };
    auto boundary = [&](double time, double value, int16_t type) {
        AutomationPoint point;
        point.time = time;
        point.value = value + valueOffset_;
        point.type = type;
        return write(point);
    };
    const int32_t last = int32_t(points_.size()) - 1;
    int32_t q = findPoint(from, engineCursor_);
    auto done = [&] { return full ? kArrayTooSmall : (count > 0 ? kResultOk : kResultFalse); };
    if (last == 0 || (from < 0.0 && to < 0.0)) {
        const double value = points_[size_t(q)].value;
        if (boundary(from, value, AutomationPoint::kStep) && to >= 0.0)
            boundary(to, value, AutomationPoint::kStep);
        return full ? kArrayTooSmall : kResultOk;
    }
    if (engineCursor_ == 0 && points_[size_t(q)].time > from) {
        if (!boundary(from, points_[size_t(q)].value, AutomationPoint::kStep))
            return done();
    } else if (points_[size_t(q)].time < from) {
        double value = 0.0;
        if (valueOf(q, from, false, false, value) && !boundary(from, value, points_[size_t(q)].type))
            return done();
        if (q == last)
            return done();
        engineCursor_ = ++q;
    }
    while (to < 0.0 || to > points_[size_t(q)].time) {
        if (!write(points_[size_t(q)]))
            return done();
        if (q == last)
            break;
        engineCursor_ = ++q;
    }
    if (q == last && to > points_[size_t(q)].time) {
        if (points_[size_t(q)].type != AutomationPoint::kCurveEnd)
            boundary(to, points_[size_t(q)].value, AutomationPoint::kStep);
    } else if (to >= 0.0 && to < points_[size_t(q)].time) {
        // The walk stopped at a point after to, so the segment that holds to begins one point
        // earlier, and the cursor steps back with it. With points at 1, 2 and 3, a range from 1.5
        // to 2.5 gives a boundary at 1.5, the point at 2 and a boundary at 2.5.
        if (engineCursor_ > 0)
            q = --engineCursor_;
        double value = 0.0;
        if (valueOf(q, to, false, false, value))
            boundary(to, value, points_[size_t(q)].type);
    }
    return done();
}

tresult PAutomationCurve::addParameterEvents(double from, double to, bool reset, double step, double threshold,
                                             FUnknown* deviceNode, PEventQueue* queue)
{
    if (points_.empty())
        return kResultFalse;
    // The negated comparison also refuses a NaN step. An infinite to could never be passed by the
    // sample time that ends the loop.
    if (!queue || !(step > 0.0) || !std::isfinite(from) || !std::isfinite(to))
        return kInvalidArgument;
    if (reset || lastSentValue_ < 0.0) {
        lastSentValue_ = -1.0;
        gridOrigin_ = from;
    }
    // Continues the grid of earlier calls: with the origin at 0 and a step of 0.5, a range from
    // 1.25 leaves r at 0.25 and is first sampled at 1.5.
    const double r = std::fmod(from - gridOrigin_, step);
    const double first = r > 0.0 ? from + step - r : from;
    const int32_t last = int32_t(points_.size()) - 1;
    double f = lastSentValue_;
    bool firstWithValue = true;
    for (int64_t i = 0;; ++i) {
        // Multiplying instead of adding step after step keeps rounding errors from piling up over
        // a long range.
        const double h = first + double(i) * step;
        if (h > to)
            break;
        const int32_t before = engineCursor_;
        const int32_t index = findPoint(h, engineCursor_);
        double v = 0.0;
        if (!valueOf(index, h, index > before, false, v)) {
            f = -1.0;
            continue;
        }
        v += valueOffset_;
        if (v == f && index == last)
            break;
        const bool skipSmall = !firstWithValue;
        firstWithValue = false;
        // The skipped value does not replace f, so small changes add up: with a threshold of 0.05,
        // a ramp rising 0.02 per sample sends at every third one. The first value of a call is
        // exempt, so a small change left over from the call before still goes out.
        if (skipSmall && std::fabs(v - f) < threshold)
            continue;
        if (v != f) {
            if (PParamEvent* event = new (std::nothrow) PParamEvent(deviceNode, tag_, h, v)) {
                queue->insertSorted(event);
                event->release();
            }
        }
        f = v;
    }
    lastSentValue_ = f;
    return kResultOk;
}

} // namespace vorn
