// Bezier curves: linked editing, subdivision for hit tests and drawing, and the binary form.
#include "audio/curves/mbeziercurve.h"

#include "base/clampedint.h"
#include "base/classfactory.h"
#include "collect/cmstreamcontext.h"
#include "base/fstreamer.h"
#include "gui/os/win/udrawport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn {

namespace {

// Keeps chained cubic curves joined while one of their points is edited, and turns a curve into
// short segments for hit tests and drawing. The move methods set a point on this curve, then
// adjust the neighbour with its linkGuard raised, so that the change neither comes back nor runs
// further along the chain. Hit test and both drawing methods share one recursive halving, which
// hands each leaf segment to a visitor. Points are edited in integers, with sums saturated to 32
// bits, and subdivided in doubles.
FUnknown* createCurve()
{
    return static_cast<FObject*>(new MBezierCurve);
}

struct Vec
{
    double x;
    double y;
};

Vec midpoint(Vec a, Vec b)
{
    return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
}

Vec toVec(const UPoint& p)
{
    return {double(p.x), double(p.y)};
}

// A drawn point truncated towards zero; a thick curve's passes push its control points beyond
// the range's ends, and its points there are held at them.
UPoint drawnPoint(Vec v)
{
    return UPoint(truncateToInt32(v.x), truncateToInt32(v.y));
}

// Coordinates read from a stored curve may lie anywhere in the 32-bit range: sums and mirrors
// are formed in 64 bits and stop at its ends.
int32_t saturated(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

UPoint mirror(const UPoint& p, const UPoint& about)
{
    // The point opposite p at the same distance: (7, 12) about (10, 10) gives (13, 8). Two control
    // points placed so give both curves the same tangent at their joint.
    return UPoint(saturated(2 * int64_t(about.x) - p.x), saturated(2 * int64_t(about.y) - p.y));
}

UPoint offsetPoint(const UPoint& p, int64_t dx, int64_t dy)
{
    return UPoint(saturated(p.x + dx), saturated(p.y + dy));
}

// Visits the leaves from start to end; the visitor answers true to stop.
template <class Visit>
bool subdivide(Vec p0, Vec p1, Vec p2, Vec p3, int32_t depth, int32_t maximum, Visit& visit)
{
    // The test is "greater than", so leaves lie at depth maximum + 1: a maximum of 0 still halves
    // once and gives two segments.
    if (depth > maximum)
        return visit(p0, p3);
    // Repeated midpoints split the cubic at its parameter's middle: m lies on the curve, and each
    // half is again a cubic with its own four points. The left half goes first, which gives the
    // leaves their order from start to end; the dashes rely on it to add up length.
    const Vec l1 = midpoint(p0, p1), h = midpoint(p1, p2), r2 = midpoint(p2, p3);
    const Vec l2 = midpoint(l1, h), r1 = midpoint(h, r2), m = midpoint(l2, r1);
    if (subdivide(p0, l1, l2, m, depth + 1, maximum, visit))
        return true;
    return subdivide(m, r1, r2, p3, depth + 1, maximum, visit);
}

// The control point pushed away from the chord p0 ... p3 for pass i.
Vec pushed(Vec c, Vec p0, Vec p3, int32_t i)
{
    const double cx = p3.x - p0.x, cy = p3.y - p0.y;
    double lengthSquared = cx * cx + cy * cy;
    // When start and end coincide there is no chord: t becomes 0, the foot is p0, and the control
    // point is pushed away from p0.
    if (lengthSquared == 0.0)
        lengthSquared = 1.0;
    // Projects c onto the chord, then lengthens its distance from the foot by i. With the chord
    // from (0, 0) to (100, 0), c = (50, 40) and i = 2, t is 0.5, the foot (50, 0), the length 40
    // and k 42 / 40, which gives (50, 42).
    const double t = ((c.x - p0.x) * cx + (c.y - p0.y) * cy) / lengthSquared;
    const Vec foot = {p0.x + std::trunc(t * cx), p0.y + std::trunc(t * cy)};
    const Vec offset = {c.x - foot.x, c.y - foot.y};
    const double length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // A control point on the chord has no direction to be pushed in and stays where it is.
    const double k = length > 1e-6 ? (double(i) + length) / length : 1.0;
    return {foot.x + offset.x * k, foot.y + offset.y * k};
}

} // namespace

MetaClass MBezierCurve::metaClass("MBezierCurve", createCurve, nullptr, &CmObject::metaClass);

// The copy points at the same neighbours as the original, while their own links still lead to the
// original.
MBezierCurveAbstract::MBezierCurveAbstract(const MBezierCurveAbstract& other)
    : CmObject(), next(other.next), previous(other.previous), controlPointsTied(other.controlPointsTied),
      linkGuard(other.linkGuard)
{
}

// Sets the point first, so that the tied branch ends by itself: moveControlPoint1 calls back only
// while the two points differ. With c2 at (7, 12) and the end at (10, 10), the next curve's
// control point 1 goes to (13, 8).
void MBezierCurveAbstract::moveControlPoint2(const UPoint& point)
{
    setControlPoint2(point);
    UPoint c1, c2, end;
    if (controlPointsTied && getControlPoint1(c1) != getControlPoint2(c2))
        moveControlPoint1(point);
    if (next && !linkGuard) {
        const UPoint target = mirror(getControlPoint2(c2), getEndPoint(end));
        UPoint theirs;
        if (next->getControlPoint1(theirs) != target) {
            // The guard stops the neighbour from answering back to this curve. If its control
            // points are tied its second one moves too, but still under the guard, so the curve
            // after it is not touched.
            next->linkGuard = true;
            next->moveControlPoint1(target);
            next->linkGuard = false;
        }
    }
}

// The mirror image of moveControlPoint2: the previous curve's control point 2 is kept opposite
// this one about the start point.
void MBezierCurveAbstract::moveControlPoint1(const UPoint& point)
{
    setControlPoint1(point);
    UPoint c1, c2, start;
    if (controlPointsTied && getControlPoint1(c1) != getControlPoint2(c2))
        moveControlPoint2(point);
    if (previous && !linkGuard) {
        const UPoint target = mirror(getControlPoint1(c1), getStartPoint(start));
        UPoint theirs;
        if (previous->getControlPoint2(theirs) != target) {
            previous->linkGuard = true;
            previous->moveControlPoint2(target);
            previous->linkGuard = false;
        }
    }
}

// Moves the joint and carries the control points on both sides along by the same distance. Without
// a next curve, or under the guard, only the end point changes and control point 2 stays.
void MBezierCurveAbstract::moveEndPoint(const UPoint& point)
{
    UPoint old;
    // Read before it is overwritten, as the distance moved is derived from it.
    getEndPoint(old);
    setEndPoint(point);
    if (!next || linkGuard)
        return;
    UPoint theirs;
    next->linkGuard = true;
    if (next->getStartPoint(theirs) != point)
        next->moveStartPoint(point);
    UPoint theirControl;
    // Saved now because moveControlPoint2 below may overwrite it with the mirror of this curve's
    // control point.
    next->getControlPoint1(theirControl);
    next->linkGuard = false;
    const int64_t dx = int64_t(point.x) - old.x, dy = int64_t(point.y) - old.y;
    UPoint c2;
    moveControlPoint2(offsetPoint(getControlPoint2(c2), dx, dy));
    next->linkGuard = true;
    // Puts the neighbour's control point at its old place plus the shift. On a smooth joint this
    // equals the mirror just set; on one that was not, the neighbour keeps its own handle. For an
    // end moved from (10, 10) to (15, 10), handles at (7, 12) and (13, 8) become (12, 12) and (18,
    // 8).
    next->moveControlPoint1(offsetPoint(theirControl, dx, dy));
    next->linkGuard = false;
}

// Does for the start and the previous curve what moveEndPoint does for the end and the next, with
// the same order of saving, moving and restoring.
void MBezierCurveAbstract::moveStartPoint(const UPoint& point)
{
    UPoint old;
    getStartPoint(old);
    setStartPoint(point);
    if (!previous || linkGuard)
        return;
    UPoint theirs;
    previous->linkGuard = true;
    if (previous->getEndPoint(theirs) != point)
        previous->moveEndPoint(point);
    UPoint theirControl;
    previous->getControlPoint2(theirControl);
    previous->linkGuard = false;
    const int64_t dx = int64_t(point.x) - old.x, dy = int64_t(point.y) - old.y;
    UPoint c1;
    moveControlPoint1(offsetPoint(getControlPoint1(c1), dx, dy));
    previous->linkGuard = true;
    previous->moveControlPoint2(offsetPoint(theirControl, dx, dy));
    previous->linkGuard = false;
}

void MBezierCurveAbstract::moveBy(int32_t dx, int32_t dy)
{
    UPoint p;
    moveStartPoint(offsetPoint(getStartPoint(p), dx, dy));
    moveControlPoint1(offsetPoint(getControlPoint1(p), dx, dy));
    moveControlPoint2(offsetPoint(getControlPoint2(p), dx, dy));
    moveEndPoint(offsetPoint(getEndPoint(p), dx, dy));
}

void MBezierCurveAbstract::setControlPointsTied(bool tied, bool fromControlPoint1)
{
    if (tied == controlPointsTied)
        return;
    // Set before the move, which then finds both points equal and does not go on to move the
    // source point. Untying leaves the points where they are.
    controlPointsTied = tied;
    if (!tied)
        return;
    UPoint p;
    if (fromControlPoint1)
        moveControlPoint2(getControlPoint1(p));
    else
        moveControlPoint1(getControlPoint2(p));
}

// Links one way only: the other curve needs its own setNext to point back. Null unlinks without
// moving anything.
bool MBezierCurveAbstract::setPrevious(MBezierCurveAbstract* curve)
{
    previous = curve;
    UPoint theirs, mine;
    if (curve && curve->getEndPoint(theirs) != getStartPoint(mine))
        curve->moveEndPoint(mine);
    return true;
}

bool MBezierCurveAbstract::setNext(MBezierCurveAbstract* curve)
{
    next = curve;
    if (!curve)
        return true;
    UPoint theirs, end, c2;
    // The comparison also fills end, which the mirror below needs even when the two points already
    // meet.
    if (curve->getStartPoint(theirs) != getEndPoint(end))
        curve->moveStartPoint(end);
    const UPoint target = mirror(getControlPoint2(c2), end);
    if (curve->getControlPoint1(theirs) != target)
        curve->moveControlPoint1(target);
    return true;
}

bool MBezierCurveAbstract::hitTest(const UPoint& point, int32_t tolerance) const
{
    UPoint a, b, c, d;
    auto leaf = [&](Vec p0, Vec p3) {
        // Tests the leaf's bounding box widened by the tolerance, not the true distance to it,
        // which is close enough as the leaves are short. Working in 64 bits keeps point plus or
        // minus tolerance from overflowing.
        const double loX = double(int64_t(point.x) - tolerance), hiX = double(int64_t(point.x) + tolerance);
        const double loY = double(int64_t(point.y) - tolerance), hiY = double(int64_t(point.y) + tolerance);
        return std::min(p0.x, p3.x) <= hiX && std::max(p0.x, p3.x) >= loX && std::min(p0.y, p3.y) <= hiY &&
               std::max(p0.y, p3.y) >= loY;
    };
    return subdivide(toVec(getStartPoint(a)), toVec(getControlPoint1(b)), toVec(getControlPoint2(c)),
                     toVec(getEndPoint(d)), 0, 10, leaf);
}

// A cubic stays inside the hull of its four points, so the rectangle contains the curve but may be
// larger than it.
bool MBezierCurveAbstract::getBounds(URect& bounds) const
{
    UPoint p[4];
    getStartPoint(p[0]);
    getControlPoint1(p[1]);
    getControlPoint2(p[2]);
    getEndPoint(p[3]);
    bounds.left = bounds.right = p[0].x;
    bounds.top = bounds.bottom = p[0].y;
    for (const UPoint& q : p) {
        bounds.left = std::min(bounds.left, q.x);
        bounds.right = std::max(bounds.right, q.x);
        bounds.top = std::min(bounds.top, q.y);
        bounds.bottom = std::max(bounds.bottom, q.y);
    }
    return true;
}

void MBezierCurveAbstract::draw(UDrawPort& port, int32_t depth, int32_t thickness) const
{
    port.setPenColor(15);
    UPoint a, b, c, d;
    const Vec p0 = toVec(getStartPoint(a)), p1 = toVec(getControlPoint1(b)), p2 = toVec(getControlPoint2(c)),
              p3 = toVec(getEndPoint(d));
    auto segment = [&](Vec from, Vec to) {
        port.moveTo(drawnPoint(from));
        port.lineTo(drawnPoint(to));
        // Never stops the subdivision, so the whole curve is drawn.
        return false;
    };
    if (thickness == 1) {
        subdivide(p0, p1, p2, p3, 0, depth, segment);
        return;
    }
    // Passes start at 1, so a thickness of 2 draws the curves pushed by 1 and by 2 and not the
    // plain one. All passes share the end points and close up there. A thickness of 0 draws
    // nothing.
    for (int32_t i = 1; i <= thickness; ++i)
        subdivide(p0, pushed(p1, p0, p3, i), pushed(p2, p0, p3, i), p3, 0, depth, segment);
}

void MBezierCurveAbstract::drawDashed(UDrawPort& port, int32_t depth, int32_t dashLength) const
{
    port.setPenColor(15);
    UPoint a, b, c, d;
    double running = 0.0;
    const double period = 2.0 * dashLength;
    auto segment = [&](Vec from, Vec to) {
        running += std::sqrt((to.x - from.x) * (to.x - from.x) + (to.y - from.y) * (to.y - from.y));
        // The length up to this segment's end decides for the whole segment, so dashes begin and
        // end on segment borders. With dashLength 5 the period is 10: a length of 13 has phase 3
        // and is drawn, 17 has phase 7 and is left out. A dashLength of 0 gives phase 0
        // throughout, a solid line.
        const double phase = period > 0.0 ? running - std::trunc(running / period) * period : 0.0;
        if (double(dashLength) >= phase) {
            port.moveTo(drawnPoint(from));
            port.lineTo(drawnPoint(to));
        }
        return false;
    };
    subdivide(toVec(getStartPoint(a)), toVec(getControlPoint1(b)), toVec(getControlPoint2(c)), toVec(getEndPoint(d)), 0,
              depth, segment);
}

MBezierCurve::MBezierCurve(const UPoint& point)
    : startPoint(point), controlPoint1(point), controlPoint2(point), endPoint(point)
{
}

MBezierCurve::MBezierCurve(const MBezierCurve& other)
    : MBezierCurveAbstract(other), startPoint(other.startPoint), controlPoint1(other.controlPoint1),
      controlPoint2(other.controlPoint2), endPoint(other.endPoint)
{
}

// The order must match readBinary. The links to neighbours are not written.
bool MBezierCurve::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    for (const UPoint* p : {&startPoint, &controlPoint1, &controlPoint2, &endPoint}) {
        streamer.writeInt32(p->x);
        streamer.writeInt32(p->y);
    }
    streamer.writeBool(controlPointsTied);
    return archive.getResult() == 0;
}

bool MBezierCurve::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    // Read into locals first, so that a failed read leaves the curve as it was. The points are
    // then assigned directly: neighbours are not moved, and links stay as they are.
    UPoint read[4];
    for (UPoint& p : read)
        if (!streamer.readInt32(p.x) || !streamer.readInt32(p.y))
            return false;
    bool tied = false;
    if (!streamer.readBool(tied) || archive.getResult() != 0)
        return false;
    startPoint = read[0];
    controlPoint1 = read[1];
    controlPoint2 = read[2];
    endPoint = read[3];
    controlPointsTied = tied;
    return true;
}

} // namespace vorn
