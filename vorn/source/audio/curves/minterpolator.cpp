// MPoint, CompareValueToMPointX and the MInterpolator base.
#include "audio/curves/minterpolator.h"

#include "base/classfactory.h"
#include "collect/cmstreamcontext.h"
#include "base/fstreamer.h"
#include "collect/fattributes.h"

#include <cmath>
#include <limits>

namespace vorn {

namespace {

// Holds the points of a curve in one owning array and edits, mirrors, rescales, searches and
// streams them. Insertions pass through insertCopyAt or appendPoint, which store copies, so a
// caller keeps its own point. addPoint, setPoint and the replacing methods rely on ascending x, as
// do findSegment and the early exits of the lookups; appendPoint leaves that order to its caller.
// The ranges are stored apart from the points: setXRange and setYRange move both, offsetX and
// offsetY the points alone. Of the edits here only readBinary calls update itself.
FUnknown* createPoint()
{
    return static_cast<FObject*>(new MPoint);
}

// Far jumps on long curves leave the walk for a binary search after this many steps.
constexpr int32_t kWalkLimitAbove = 50;
constexpr int32_t kWalkSteps = 5;

} // namespace

MetaClass MPoint::metaClass("MPoint", createPoint, nullptr, &CmObject::metaClass);
// No creation function is given, since the class is abstract and only a concrete kind can be made.
MetaClass MInterpolator::metaClass("MInterpolator", nullptr, nullptr, &CmObject::metaClass);

bool MPoint::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    streamer.writeDouble(x);
    streamer.writeDouble(y);
    // The single writes are not checked; the context's result answers for both.
    return archive.getResult() == 0;
}

bool MPoint::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    streamer.readDouble(x);
    streamer.readDouble(y);
    return archive.getResult() == 0;
}

bool MPoint::store(FAttributes& attributes) const
{
    attributes.setFloat("X", x);
    attributes.setFloat("Y", y);
    return true;
}

bool MPoint::restore(const FAttributes& attributes)
{
    attributes.getDouble("X", x);
    attributes.getDouble("Y", y);
    return true;
}

// The sign tells where the value lies against the point: for value 3, a point at x 5 gives -1 and
// one at x 1 gives 1.
int32_t CompareValueToMPointX::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("MPoint", true))
        return 0;
    double x = static_cast<const MPoint*>(other)->x;
    if (value == x)
        return 0;
    return x > value ? -1 : 1;
}

MInterpolator::MInterpolator() : points(0, 20)
{
    // The array releases a point on removal, so it must be given points that nobody else releases,
    // and whatever is needed after a removal has to be copied first.
    points.setOwnership(CmContainer::kTakesOver);
}

MInterpolator::MInterpolator(const MInterpolator& other)
    : CmObject(), points(0, 20), xMin(other.xMin), xMax(other.xMax), yMin(other.yMin), yMax(other.yMax)
{
    points.setOwnership(CmContainer::kTakesOver);
    // Inside this constructor the virtual appendPoint resolves to the base version, so a derived
    // kind's override does not run.
    for (int32_t i = 0; i < other.countPoints(); ++i)
        appendPoint(*other.pointAt(i));
}

bool MInterpolator::insertCopyAt(int32_t index, const MPoint& point)
{
    auto* copy = new MPoint(point);
    if (points.insertAt(index, copy))
        return true;
    // The array did not take the copy, so it is still owned here.
    copy->release();
    return false;
}

int32_t MInterpolator::addPoint(const MPoint& point)
{
    const int32_t n = countPoints();
    if (n == 0 || pointAt(0)->x > point.x)
        return insertCopyAt(0, point) ? 0 : -1;
    // Searching from the end places points that arrive in ascending x at the first comparison.
    // With points at x 0, 5 and 10, a new x of 7 passes 10, stops at 5 and goes in at index 2.
    for (int32_t i = n - 1; i >= 0; --i) {
        const double x = pointAt(i)->x;
        if (x == point.x)
            return -1;
        if (x < point.x)
            return insertCopyAt(i + 1, point) ? i + 1 : -1;
    }
    // Point 0 is not right of the new x here, so the loop returns before this unless an x is not a
    // number.
    return -1;
}

void MInterpolator::setPoint(const MPoint& point)
{
    CompareValueToMPointX key(point.x);
    int32_t index = points.insertPosition(&key, 0, -1);
    if (index < 0)
        return;
    // Both neighbours of the insert position are checked, so a point at the same x is found
    // whichever side of it the lookup lands on.
    if (MPoint* before = index > 0 ? pointAt(index - 1) : nullptr; before && before->x == point.x) {
        before->y = point.y;
        return;
    }
    if (MPoint* at = pointAt(index); at && at->x == point.x) {
        at->y = point.y;
        return;
    }
    insertCopyAt(index, point);
}

bool MInterpolator::appendPoint(const MPoint& point)
{
    auto* copy = new MPoint(point);
    if (points.add(copy))
        return true;
    copy->release();
    return false;
}

bool MInterpolator::setPointValue(const MPoint& point)
{
    for (int32_t i = 0; i < countPoints(); ++i) {
        if (pointAt(i)->x == point.x) {
            pointAt(i)->y = point.y;
            return true;
        }
    }
    return false;
}

// The result is the new index, which can differ from the given one: with x 0, 5 and 10, replacing
// index 0 by x 7 leaves 5, 7 and 10 and answers 1.
int32_t MInterpolator::replacePointAt(int32_t index, const MPoint& point)
{
    const MPoint* old = pointAt(index);
    if (!old)
        return -1;
    // The removal releases the old point, so its values are saved for putting it back.
    MPoint kept(*old);
    points.removeAt(index);
    int32_t result = addPoint(point);
    if (result < 0)
        addPoint(kept);
    return result;
}

int32_t MInterpolator::replacePointAtX(double x, const MPoint& point)
{
    for (int32_t i = 0; i < countPoints(); ++i) {
        const double px = pointAt(i)->x;
        if (px == x)
            return replacePointAt(i, point);
        // Points ascend in x, so no later one can match.
        if (px > x)
            break;
    }
    return -1;
}

int32_t MInterpolator::replacePoint(const MPoint& oldPoint, const MPoint& newPoint)
{
    for (int32_t i = 0; i < countPoints(); ++i) {
        const MPoint* p = pointAt(i);
        if (p->x == oldPoint.x && p->y == oldPoint.y)
            return replacePointAt(i, newPoint);
        if (p->x > oldPoint.x)
            break;
    }
    return -1;
}

bool MInterpolator::removePointAt(int32_t index)
{
    return points.removeAt(index);
}

void MInterpolator::removeAllPoints()
{
    points.removeAll();
}

void MInterpolator::copyPointsFrom(const MInterpolator* other)
{
    // Copying from itself would empty the source before it is read.
    if (!other || other == this)
        return;
    removeAllPoints();
    // addPoint sorts the points and drops a repeated x, so the count can end up below the other's.
    for (int32_t i = 0; i < other->countPoints(); ++i)
        addPoint(*other->pointAt(i));
}

bool MInterpolator::setXRange(double min, double max)
{
    if (min == xMin && max == xMax)
        return false;
    const double oldWidth = xMax - xMin;
    const double newWidth = max - min;
    // A zero old width would divide by zero; a zero new width would put all points at one x.
    if (oldWidth == 0.0 || newWidth == 0.0)
        return false;
    for (int32_t i = 0; i < countPoints(); ++i) {
        MPoint* p = pointAt(i);
        // Linear mapping: going from 0..1 to 0..200, a point at 0.25 moves to 50. The old xMin is
        // needed for each point, so the range is stored only after the loop.
        p->x = (p->x - xMin) * newWidth / oldWidth + min;
    }
    xMin = min;
    xMax = max;
    return true;
}

bool MInterpolator::setYRange(double min, double max)
{
    if (min == yMin && max == yMax)
        return false;
    const double oldHeight = yMax - yMin;
    const double newHeight = max - min;
    if (oldHeight == 0.0 || newHeight == 0.0)
        return false;
    for (int32_t i = 0; i < countPoints(); ++i) {
        MPoint* p = pointAt(i);
        p->y = (p->y - yMin) * newHeight / oldHeight + min;
    }
    yMin = min;
    yMax = max;
    return true;
}

bool MInterpolator::offsetX(double dx)
{
    for (int32_t i = 0; i < countPoints(); ++i)
        pointAt(i)->x += dx;
    return true;
}

bool MInterpolator::offsetY(double dy)
{
    for (int32_t i = 0; i < countPoints(); ++i)
        pointAt(i)->y += dy;
    return true;
}

void MInterpolator::update()
{
    changed(kMsgChanged);
}

void MInterpolator::computeRanges()
{
    // Starting from inverted extremes lets the first point set all four limits. The lower extreme
    // is the negated max, because min() of a double is its smallest positive normal value.
    xMin = yMin = std::numeric_limits<double>::max();
    xMax = yMax = -std::numeric_limits<double>::max();
    for (int32_t i = 0; i < countPoints(); ++i) {
        const MPoint* p = pointAt(i);
        xMin = std::fmin(xMin, p->x);
        xMax = std::fmax(xMax, p->x);
        yMin = std::fmin(yMin, p->y);
        yMax = std::fmax(yMax, p->y);
    }
}

bool MInterpolator::setRanges(double xMinimum, double xMaximum, double yMinimum, double yMaximum)
{
    // Both calls are made before the results are combined; joining them directly with || would
    // skip the y range whenever x changed.
    bool xChanged = setXRange(xMinimum, xMaximum);
    bool yChanged = setYRange(yMinimum, yMaximum);
    return xChanged || yChanged;
}

bool MInterpolator::setRangesFrom(const MInterpolator& other)
{
    return setRanges(other.xMin, other.xMax, other.yMin, other.yMax);
}

bool MInterpolator::setSize(double width, double height)
{
    bool xChanged = setXLength(width);
    bool yChanged = setYLength(height);
    return xChanged || yChanged;
}

bool MInterpolator::offset(double dx, double dy)
{
    bool result = offsetX(dx);
    if (result)
        result = offsetY(dy);
    return result;
}

int32_t MInterpolator::invertY()
{
    const int32_t n = countPoints();
    if (n >= 2)
        for (int32_t i = 0; i < n; ++i)
            pointAt(i)->y = yMax - pointAt(i)->y + yMin;
    return n;
}

// Mirroring alone would leave x descending: 0, 0.3 and 1 become 1, 0.7 and 0 in a range of 0..1.
// Refilling the array from the back restores the ascending order that the lookups need.
void MInterpolator::reverseX()
{
    const int32_t n = countPoints();
    if (n < 2)
        return;
    CmArray collected(n, 0);
    for (int32_t i = 0; i < n; ++i) {
        pointAt(i)->x = xMax - pointAt(i)->x + xMin;
        collected.add(pointAt(i));
    }
    // The points keep their identity: they leave the array unreleased and come back reversed.
    points.setOwnership(CmContainer::kHoldsPlain);
    points.removeAll();
    for (int32_t i = n - 1; i >= 0; --i)
        points.add(collected.at(i));
    // From here on, removing a point releases it again.
    points.setOwnership(CmContainer::kTakesOver);
}

// A half turn about the centre of the ranges: with both at 0..1, the point (0.2, 0.3) goes to
// (0.8, 0.7).
void MInterpolator::rotate()
{
    reverseX();
    invertY();
}

// Compares just the first and last y; dips between them do not count, and equal ends are not
// rising.
bool MInterpolator::isRising() const
{
    const int32_t n = countPoints();
    return n >= 2 && pointAt(n - 1)->y > pointAt(0)->y;
}

// Walks from the hint, which is cheap when successive x values lie close together, and turns to a
// binary search if the walk is cut off. The incoming hint may be any value, as it is clamped
// first.
bool MInterpolator::findSegment(double x, int32_t& hint) const
{
    const int32_t n = countPoints();
    if (n == 0)
        return false;
    if (hint < 0)
        hint = 0;
    if (hint > n - 1)
        hint = n - 1;
    if (n == 1 || pointAt(hint)->x == x)
        return true;

    // With 60 points at x 0, 10, 20 and so on, hint 0 and x 305, the walk stops at index 5 and the
    // binary search over 5..59 ends at 30.
    const int32_t limit = n > kWalkLimitAbove ? kWalkSteps : std::numeric_limits<int32_t>::max();
    int32_t steps = 0;
    int32_t lo = 0;
    int32_t hi = 0;
    if (pointAt(hint)->x > x) {
        while (hint > 0 && pointAt(hint)->x > x) {
            if (steps++ == limit)
                break;
            --hint;
        }
        // Tells a finished walk from one cut off by the step limit.
        if (hint == 0 || pointAt(hint)->x <= x)
            return true;
        lo = 0;
        hi = hint;
    } else {
        // Handling x at or beyond the last point here means the search below has an upper point
        // right of x.
        if (x >= pointAt(n - 1)->x) {
            hint = n - 1;
            return true;
        }
        while (hint < n - 1 && pointAt(hint + 1)->x <= x) {
            if (steps++ == limit)
                break;
            ++hint;
        }
        if (hint == n - 1 || pointAt(hint + 1)->x > x)
            return true;
        lo = hint;
        hi = n - 1;
    }
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const double px = pointAt(mid)->x;
        if (px == x) {
            hint = mid;
            return true;
        }
        if (px < x)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // The search ends with hi on the last point left of x, or at -1 when x lies left of all
    // points, which becomes segment 0.
    hint = hi < 0 ? 0 : hi;
    return true;
}

bool MInterpolator::scaleBetween(double factor, double from, double to)
{
    if (!(from < to))
        return false;
    // Both values are read before any edit, since the new points would alter the curve being read.
    const double atFrom = getValue(from);
    const double atTo = getValue(to);
    setPoint(MPoint(from, atFrom * factor));
    // Pins the curve at the far end to its old value. Doubling a flat curve of 3 between 1 and 2
    // gives 6 at x 1 and still 3 at x 2.
    setPoint(MPoint(to, atTo));
    for (int32_t i = 0; i < countPoints(); ++i) {
        MPoint* p = pointAt(i);
        // The bounds are excluded because their points already have their final values.
        if (from < p->x && p->x < to)
            p->y *= factor;
    }
    return true;
}

bool MInterpolator::isEqual(const CmObject* other) const
{
    if (!other || !other->isA(className()))
        return false;
    const auto* curve = static_cast<const MInterpolator*>(other);
    if (curve->countPoints() != countPoints())
        return false;
    const double xTolerance = (xMax - xMin) * 1e-10;
    const double yTolerance = (yMax - yMin) * 1e-10;
    for (int32_t i = 0; i < countPoints(); ++i) {
        const MPoint* a = pointAt(i);
        const MPoint* b = curve->pointAt(i);
        // The exact test comes first because a range of zero width gives a zero tolerance, which
        // the strict comparison could never meet.
        if (a->x != b->x && !(std::fabs(a->x - b->x) < xTolerance))
            return false;
        if (a->y != b->y && !(std::fabs(a->y - b->y) < yTolerance))
            return false;
    }
    return true;
}

bool MInterpolator::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    streamer.writeInt32(countPoints());
    for (int32_t i = 0; i < countPoints(); ++i) {
        streamer.writeDouble(pointAt(i)->x);
        streamer.writeDouble(pointAt(i)->y);
    }
    streamer.writeDouble(xMin);
    streamer.writeDouble(xMax);
    streamer.writeDouble(yMin);
    streamer.writeDouble(yMax);
    return archive.getResult() == 0;
}

bool MInterpolator::readBinary(CmStreamContext& archive)
{
    removeAllPoints();
    FStreamer& streamer = archive.getStreamer();
    int32_t count = 0;
    if (!streamer.readInt32(count) || count < 0) {
        archive.setError(CmStreamContext::kStreamFailed, className());
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        MPoint point;
        // A count beyond what the stream holds ends at the first short read.
        if (!streamer.readDouble(point.x) || !streamer.readDouble(point.y)) {
            archive.setError(CmStreamContext::kStreamFailed, className());
            return false;
        }
        // Keeps the stored order, without sorting or dropping a repeated x.
        appendPoint(point);
    }
    // The limits are read into temporaries, so a short read leaves the curve's ranges as they
    // were.
    double ranges[4] = {xMin, xMax, yMin, yMax};
    for (double& value : ranges) {
        if (!streamer.readDouble(value)) {
            archive.setError(CmStreamContext::kStreamFailed, className());
            return false;
        }
    }
    xMin = ranges[0];
    xMax = ranges[1];
    yMin = ranges[2];
    yMax = ranges[3];
    // The context may carry an error that the reads above did not report; listeners are told only
    // of a clean result.
    if (archive.getResult() != 0)
        return false;
    update();
    return true;
}

bool MInterpolator::store(FAttributes& attributes) const
{
    for (int32_t i = 0; i < countPoints(); ++i)
        attributes.addStoredObject("Points", *pointAt(i), false);
    attributes.setFloat("XMin", xMin);
    attributes.setFloat("XMax", xMax);
    attributes.setFloat("YMin", yMin);
    attributes.setFloat("YMax", yMax);
    return true;
}

bool MInterpolator::restore(const FAttributes& attributes)
{
    // The list's read position is the set's own bookkeeping, not its content.
    FAttributes& source = const_cast<FAttributes&>(attributes);
    MPoint point;
    // One point object serves the whole loop, since appendPoint stores a copy.
    while (source.restoreNextObject("Points", point))
        appendPoint(point);
    attributes.getDouble("XMin", xMin);
    attributes.getDouble("XMax", xMax);
    attributes.getDouble("YMin", yMin);
    attributes.getDouble("YMax", yMax);
    return true;
}

} // namespace vorn
