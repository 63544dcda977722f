// TTempoMap: conversions over an unchangeable copy of the tempo points; which thread publishes
// the maps.
#include "tempobeat/ttempomap.h"

#include "gui/app/ucontroller.h"
#include "tempobeat/itempotrack.h"
#include "tempobeat/mtempoevent.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

using Point = TTempoMap::Point;

bool zeroLength(double a, double b) { return a == b || std::fabs(b - a) < 1e-8; }

// The ramp's line from a to b: BPM change per quarter note and the BPM at tick 0.
bool rampSlope(const Point& a, const Point& b, double& slope, double& intercept)
{
    if (zeroLength(a.position, b.position))
        return false;
    const double from = 60.0 / double(a.secondsPerBeat);
    const double to = 60.0 / double(b.secondsPerBeat);
    slope = (to - from) * kTicksPerQuarter / (b.position - a.position);
    intercept = from - slope * a.position / kTicksPerQuarter;
    return true;
}

// Seconds from a to the tick position inside the ramp from a to b.
double rampSeconds(const Point& a, const Point& b, double ticks)
{
    double slope = 0.0;
    double intercept = 0.0;
    if (!rampSlope(a, b, slope, intercept))
        return 0.0;
    const double e = a.position;
    if (slope == 0.0)
        return (ticks - e) * (60.0 / intercept) / kTicksPerQuarter;
    return (std::log(slope / kTicksPerQuarter * ticks + intercept) -
            std::log(e * slope / kTicksPerQuarter + intercept)) * (60.0 / slope);
}

} // namespace

void TTempoMap::computeSeconds(std::vector<Point>& points)
{
    if (points.empty())
        return;
    points.front().seconds = 0.0;
    for (size_t i = 1; i < points.size(); ++i) {
        const Point& previous = points[i - 1];
        Point& point = points[i];
        double duration = 0.0;
        if (point.type == MTempoEvent::kJump)
            duration = (point.position - previous.position) * double(previous.secondsPerBeat) / kTicksPerQuarter;
        else if (point.type == MTempoEvent::kRamp)
            duration = rampSeconds(previous, point, point.position);
        point.seconds = previous.seconds + duration;
    }
}

int32_t TTempoMap::segmentAt(double ticks) const
{
    if (points_.empty())
        return -1;
    const auto after = std::upper_bound(points_.begin() + 1, points_.end(), ticks,
                                        [](double t, const Point& p) { return t < p.position; });
    return int32_t(after - points_.begin()) - 1;
}

int32_t TTempoMap::typeOf(int32_t index) const
{
    return index >= 0 ? points_[size_t(index)].type : MTempoEvent::kJump;
}

float TTempoMap::getTempoByRule(double ticks) const
{
    int32_t point = segmentAt(ticks);
    while (point >= 0) {
        const int32_t next = following(point);
        const int32_t type = typeOf(next);
        if (type == MTempoEvent::kJump)
            return float(60.0 / double(points_[size_t(point)].secondsPerBeat));
        if (type != MTempoEvent::kRamp)
            return 120.0f;
        double slope = 0.0;
        double intercept = 0.0;
        if (rampSlope(points_[size_t(point)], points_[size_t(next)], slope, intercept))
            return float(slope * ticks / kTicksPerQuarter + intercept);
        point = next;
    }
    return 120.0f;
}

float TTempoMap::getTempoAt(double ticks) const { return fixedMode_ ? fixedTempo_ : getTempoByRule(ticks); }

float TTempoMap::getTempoAtSeconds(double seconds) const
{
    return fixedMode_ ? fixedTempo_ : getTempoByRule(secondsToTicks(seconds));
}

double TTempoMap::ticksToSeconds(double ticks) const
{
    if (fixedMode_)
        return double(float(60.0 / double(fixedTempo_))) * ticks / kTicksPerQuarter;
    if (ticks < 0.0)
        return points_.empty() ? ticks * 0.5 / kTicksPerQuarter
                               : double(points_.front().secondsPerBeat) * ticks / kTicksPerQuarter;
    const int32_t index = segmentAt(ticks);
    if (index < 0)
        return ticks * 0.5 / kTicksPerQuarter;
    const Point& point = points_[size_t(index)];
    const int32_t next = following(index);
    const int32_t type = typeOf(next);
    if (type == MTempoEvent::kJump)
        return (ticks - point.position) * double(point.secondsPerBeat) / kTicksPerQuarter + point.seconds;
    if (type == MTempoEvent::kRamp)
        return point.seconds + rampSeconds(point, points_[size_t(next)], ticks);
    return ticks * 0.5 / kTicksPerQuarter;
}

double TTempoMap::secondsToTicks(double seconds) const
{
    if (fixedMode_)
        return seconds / double(float(60.0 / double(fixedTempo_))) * kTicksPerQuarter;
    if (seconds <= 0.0)
        return points_.empty() ? seconds * 2.0 * kTicksPerQuarter
                               : seconds / double(points_.front().secondsPerBeat) * kTicksPerQuarter;
    if (points_.empty())
        return seconds * 2.0 * kTicksPerQuarter;
    // The seconds grow with the position: the segment is the last point not after the time.
    const auto after = std::upper_bound(points_.begin() + 1, points_.end(), seconds,
                                        [](double s, const Point& p) { return s < p.seconds; });
    int32_t index = int32_t(after - points_.begin()) - 1;
    double result = 0.0;
    for (;;) {
        const Point& point = points_[size_t(index)];
        const int32_t next = following(index);
        const int32_t type = typeOf(next);
        if (type == MTempoEvent::kJump) {
            result = (seconds - point.seconds) / double(point.secondsPerBeat) * kTicksPerQuarter + point.position;
            break;
        }
        if (type != MTempoEvent::kRamp) {
            result = seconds * 2.0 * kTicksPerQuarter;
            break;
        }
        double slope = 0.0;
        double intercept = 0.0;
        if (!rampSlope(point, points_[size_t(next)], slope, intercept)) {
            index = next;
            continue;
        }
        const double elapsed = seconds - point.seconds;
        if (slope != 0.0)
            result = (std::exp(std::log(point.position * slope / kTicksPerQuarter + intercept) + elapsed * slope / 60.0) -
                      intercept) / (slope / kTicksPerQuarter);
        else
            result = elapsed * (intercept * kTicksPerQuarter) / 60.0 + point.position;
        break;
    }
    return std::floor(result * 1000.0 + 0.5) / 1000.0;
}

bool isModelThread(std::thread::id madeOn)
{
    UController* controller = UController::instance();
    return controller ? controller->isMainThread() : std::this_thread::get_id() == madeOn;
}

} // namespace vorn
