// Rect: containment, moving, centring, intersection, subtraction and line clipping.
#include "base/rect.h"

#include <algorithm>
#include <cmath>

namespace vorn {

// Does the integer geometry of points and rectangles: measuring, projecting, moving, centring,
// combining and clipping. Rectangle sizes come from width64 and height64 as true 64-bit
// differences, and sums that may leave the 32-bit range go back through wrapCoordinate, while
// distances, projection and clipping work in double. Nothing is shared between calls; the methods
// that change a rectangle or point do so in place. Edge rules differ: pointInside excludes right
// and bottom, while intersection tests and line clipping include them.
int32_t Point::dot(const Point& a, const Point& b)
{
    // Wraps around in 32 bits rather than overflowing.
    return int32_t(uint32_t(a.x) * uint32_t(b.x) + uint32_t(a.y) * uint32_t(b.y));
}

bool Point::clampToRect(Point& point, const Rect& rect)
{
    // The upper limit is applied first and the lower one last, so in an inverted rectangle left
    // and top win. A point may land on right or bottom, which pointInside counts as outside.
    point.x = std::max(rect.left, std::min(point.x, rect.right));
    point.y = std::max(rect.top, std::min(point.y, rect.bottom));
    return true;
}

double Point::distance(const Point& a, const Point& b)
{
    // Widening before subtracting keeps far-apart coordinates from overflowing; double holds such
    // differences exactly.
    const double dx = double(a.x) - b.x;
    const double dy = double(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

double Point::slopeAngle(const Point& a, const Point& b)
{
    // Only the slope counts, so a to b and b to a give the same angle, within -pi/2 to pi/2.
    return std::atan((double(b.y) - a.y) / (double(b.x) - a.x));
}

Point Point::projectOnto(const Point& point, const Point& direction)
{
    const double squared = double(direction.x) * direction.x + double(direction.y) * direction.y;
    if (squared == 0)
        return Point(0, 0);
    // Point (2, 4) onto direction (4, 0): squared is 16, scale is 8 / 16 = 0.5, the result (2, 0).
    const double scale = (double(point.x) * direction.x + double(point.y) * direction.y) / squared;
    // The projection is no longer than the point, so it fits 64 bits; a coordinate beyond the
    // 32-bit range wraps like the other coordinate sums.
    return Point(wrapCoordinate(int64_t(std::trunc(direction.x * scale))),
                 wrapCoordinate(int64_t(std::trunc(direction.y * scale))));
}

double Point::length(const Point& point) { return std::sqrt(double(point.x) * point.x + double(point.y) * point.y); }

namespace {

int64_t width64(const Rect& r)
{
    // Negative for an inverted rectangle; the full coordinate range gives 2^32 - 1, which 32 bits
    // cannot hold.
    return int64_t(r.right) - r.left;
}

int64_t height64(const Rect& r)
{
    return int64_t(r.bottom) - r.top;
}

} // namespace

int32_t Rect::getWidth() const
{
    return wrapCoordinate(width64(*this));
}

int32_t Rect::getHeight() const
{
    return wrapCoordinate(height64(*this));
}

void Rect::moveTo(const Point& p)
{
    // Both sizes must be taken before left and top are overwritten.
    int64_t w = width64(*this);
    int64_t h = height64(*this);
    left = p.x;
    top = p.y;
    right = wrapCoordinate(p.x + w);
    bottom = wrapCoordinate(p.y + h);
}

void Rect::insetEdges(int32_t l, int32_t t, int32_t r, int32_t b)
{
    left = wrapCoordinate(int64_t(left) + l);
    top = wrapCoordinate(int64_t(top) + t);
    right = wrapCoordinate(int64_t(right) - r);
    bottom = wrapCoordinate(int64_t(bottom) - b);
}

void Rect::centerIn(const Rect& o)
{
    centerHorizontallyIn(o);
    centerVerticallyIn(o);
}

void Rect::centerHorizontallyIn(const Rect& o)
{
    int64_t w = width64(*this);
    // Width 5 in 0..10 gives an offset of 5 / 2 = 2, hence 2..7; width 15 gives -5 / 2 = -2, hence
    // -2..13.
    int64_t newLeft = o.left + (width64(o) - w) / 2;
    left = wrapCoordinate(newLeft);
    right = wrapCoordinate(newLeft + w);
}

void Rect::centerVerticallyIn(const Rect& o)
{
    int64_t h = height64(*this);
    int64_t newTop = o.top + (height64(o) - h) / 2;
    top = wrapCoordinate(newTop);
    bottom = wrapCoordinate(newTop + h);
}

bool Rect::moveInto(const Rect& o)
{
    // Since the size fits, at most one side per axis needs correcting: aligning it cannot push the
    // opposite side out.
    if (width64(*this) > width64(o) || height64(*this) > height64(o))
        return false;
    int64_t dx = 0;
    if (left < o.left)
        dx = int64_t(o.left) - left;
    else if (right > o.right)
        dx = int64_t(o.right) - right;
    int64_t dy = 0;
    if (top < o.top)
        dy = int64_t(o.top) - top;
    else if (bottom > o.bottom)
        dy = int64_t(o.bottom) - bottom;
    left = wrapCoordinate(left + dx);
    right = wrapCoordinate(right + dx);
    top = wrapCoordinate(top + dy);
    bottom = wrapCoordinate(bottom + dy);
    return true;
}

bool Rect::intersects(const Rect& a, const Rect& b)
{
    return std::max(a.left, b.left) <= std::min(a.right, b.right)
           && std::max(a.top, b.top) <= std::min(a.bottom, b.bottom);
}

bool Rect::getIntersection(const Rect& a, const Rect& b, Rect& out)
{
    // Built in a local first, so out may be the same object as a or b.
    Rect result(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom));
    if (result.right >= result.left && result.bottom >= result.top) {
        out = result;
        return true;
    }
    out = Rect();
    return false;
}

int32_t Rect::overlapWidth(const Rect& o) const
{
    int64_t overlap = int64_t(std::min(right, o.right)) - std::max(left, o.left);
    return overlap < 1 ? 0 : wrapCoordinate(overlap);
}

int32_t Rect::overlapHeight(const Rect& o) const
{
    int64_t overlap = int64_t(std::min(bottom, o.bottom)) - std::max(top, o.top);
    return overlap < 1 ? 0 : wrapCoordinate(overlap);
}

bool Rect::join(const Rect& o)
{
    if (o.isEmpty())
        return false;
    // An empty rectangle is replaced, not merged, so its leftover coordinates do not stretch the
    // result.
    if (isEmpty()) {
        *this = o;
        return true;
    }
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
    return true;
}

bool Rect::subtract(const Rect& o)
{
    if (o.contains(*this)) {
        *this = Rect();
        return false;
    }
    int32_t x0 = std::max(left, o.left);
    int32_t x1 = std::min(right, o.right);
    int32_t y0 = std::max(top, o.top);
    int32_t y1 = std::max(y0, std::min(bottom, o.bottom));
    if (x0 < x1 && y0 < y1) {
        // o spans the full width, so a horizontal strip can go: 0..10 high minus 6..20 gives y0 =
        // 6, y1 = 10 and bottom becomes 6.
        if (int64_t(x1) - x0 >= width64(*this)) {
            if (top < y0)
                bottom = y0;
            else if (y1 < bottom)
                top = y1;
        }
        // The height may just have changed, but then x0 equals left and x1 equals right, so
        // neither branch below applies.
        if (int64_t(y1) - y0 >= height64(*this)) {
            if (left < x0)
                right = x0;
            else if (x1 < right)
                left = x1;
        }
    }
    return !isEmpty();
}

bool Rect::clipLine(Point& a, Point& b) const
{
    if (pointInside(a) && pointInside(b))
        return true;
    double dx = double(b.x) - a.x;
    double dy = double(b.y) - a.y;
    // Each edge limits the parameter t of a + t * (b - a) by p * t <= q. For 0..10 squared and
    // (-5, 5) to (15, 5), left gives t0 = 0.25 and right t1 = 0.75, hence (0, 5) to (10, 5).
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(a.x) - left, double(right) - a.x, double(a.y) - top, double(bottom) - a.y};
    double t0 = 0.0;
    double t1 = 1.0;
    for (int edge = 0; edge < 4; ++edge) {
        // The segment runs parallel to this edge: it is wholly outside or not limited by it, and
        // dividing by p must be avoided.
        if (p[edge] == 0.0) {
            if (q[edge] < 0.0)
                return false;
            continue;
        }
        double r = q[edge] / p[edge];
        // Negative p means the line enters across this edge and raises t0; positive means it
        // leaves and lowers t1. Once they cross, nothing is inside.
        if (p[edge] < 0.0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
    }
    // The clipped points lie between a and b, so they fit the 32-bit range.
    const Point start = a;
    if (t1 < 1.0)
        b = Point(int32_t(start.x + t1 * dx), int32_t(start.y + t1 * dy));
    if (t0 > 0.0)
        a = Point(int32_t(start.x + t0 * dx), int32_t(start.y + t0 * dy));
    return true;
}

bool Rect::intersectsLine(const Point& a, const Point& b) const
{
    // clipLine moves its points, so it works on copies.
    Point first = a;
    Point second = b;
    return clipLine(first, second);
}

} // namespace vorn
