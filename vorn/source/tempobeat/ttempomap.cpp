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

// The point's BPM as the point reads it back, so that the tempo at a point's position is the
// point's own, toward a ramp as toward a jump.
double tempoOf(const Point& point) { return double(MTempoEvent::tempoOf(point.secondsPerBeat)); }

// The ramp's BPM change per quarter note.
bool rampSlope(const Point& a, const Point& b, double& slope)
{
    if (zeroLength(a.position, b.position))
        return false;
    slope = (tempoOf(b) - tempoOf(a)) * kTicksPerQuarter / (b.position - a.position);
    return true;
}

// The tempo on the ramp's line from a to b at the tick position (the line goes on beyond them).
// Counted from a's tempo, not from the line's at tick 0: that one cancels against the slope
// when the tempos lie far apart. Between the points it keeps within their tempos, which the
// rounding could pass (to 0 when one is many times the other).
double rampTempo(const Point& a, const Point& b, double ticks)
{
    const double from = tempoOf(a);
    const double to = tempoOf(b);
    const double tempo = from + (to - from) * ((ticks - a.position) / (b.position - a.position));
    if (ticks < a.position || ticks > b.position)
        return tempo;
    return std::clamp(tempo, std::min(from, to), std::max(from, to));
}

// Seconds from a to the tick position inside the ramp from a to b.
double rampSeconds(const Point& a, const Point& b, double ticks)
{
    double slope = 0.0;
    if (!rampSlope(a, b, slope))
        return 0.0;
    const double from = tempoOf(a);
    if (slope == 0.0)
        return (ticks - a.position) * (60.0 / from) / kTicksPerQuarter;
    return (std::log(rampTempo(a, b, ticks)) - std::log(from)) * (60.0 / slope);
}

// The tick position inside the ramp from a to b that lies the seconds after a; the inverse of
// rampSeconds, kept within the ramp.
double rampTicks(const Point& a, const Point& b, double slope, double seconds)
{
    const double from = tempoOf(a);
    const double ticks = slope != 0.0
                             ? a.position + from * std::expm1(seconds * slope / 60.0) * kTicksPerQuarter / slope
                             : a.position + seconds * (from * kTicksPerQuarter) / 60.0;
    return std::clamp(ticks, a.position, b.position);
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

int32_t TTempoMap::rulingPoint(double ticks) const
{
    int32_t point = segmentAt(ticks);
    while (point >= 0) {
        const int32_t next = following(point);
        const int32_t type = typeOf(next);
        if (type == MTempoEvent::kJump)
            return point;
        if (type != MTempoEvent::kRamp)
            return -1;
        if (!zeroLength(points_[size_t(point)].position, points_[size_t(next)].position))
            return point;
        point = next;
    }
    return -1;
}

float TTempoMap::getTempoByRule(double ticks) const
{
    // Before 0 the conversions count with the first point's tempo: a ramp leaving it does not
    // go on backwards there, where its line reaches no tempo at all.
    if (ticks < 0.0 && !points_.empty())
        return float(tempoOf(points_.front()));
    const int32_t point = rulingPoint(ticks);
    if (point < 0)
        return 120.0f;
    const int32_t next = following(point);
    if (typeOf(next) == MTempoEvent::kRamp)
        return float(rampTempo(points_[size_t(point)], points_[size_t(next)], ticks));
    return float(tempoOf(points_[size_t(point)]));
}

float TTempoMap::getSecondsPerBeatByRule(double ticks) const
{
    if (ticks < 0.0 && !points_.empty())
        return points_.front().secondsPerBeat;
    const int32_t point = rulingPoint(ticks);
    if (point < 0)
        return MTempoEvent::secondsPerBeatOf(120.0f);
    const Point& ruling = points_[size_t(point)];
    const int32_t next = following(point);
    if (typeOf(next) != MTempoEvent::kRamp || ticks == ruling.position)
        return ruling.secondsPerBeat;
    return MTempoEvent::secondsPerBeatOf(float(rampTempo(ruling, points_[size_t(next)], ticks)));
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
        if (!rampSlope(point, points_[size_t(next)], slope)) {
            index = next;
            continue;
        }
        result = rampTicks(point, points_[size_t(next)], slope, seconds - point.seconds);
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
