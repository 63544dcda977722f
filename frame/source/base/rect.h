// Rect and Point: the plain integer rectangle and point under the user interface's geometry.
#pragma once

#include <cstdint>

namespace vorn {

struct Rect;

// Sums of coordinates are formed in 64 bits and brought back modulo 2^32, which keeps extreme
// coordinates from extreme input free of signed overflow.
inline int32_t wrapCoordinate(int64_t value)
{
    return static_cast<int32_t>(value);
}

struct Point
{
    int32_t x = 0;
    int32_t y = 0;

    Point() = default;
    Point(int32_t x, int32_t y) : x(x), y(y) {}

    bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Point& other) const { return !(*this == other); }

    // a.x * b.x + a.y * b.y in 32 bits.
    static int32_t dot(const Point& a, const Point& b);
    // Limits x to left..right and y to top..bottom, both ends included; true.
    static bool clampToRect(Point& point, const Rect& rect);
    static double distance(const Point& a, const Point& b);
    // The arc tangent of the slope from a to b, in radians.
    static double slopeAngle(const Point& a, const Point& b);
    // The point projected onto the direction, each coordinate truncated; (0, 0) for a zero
    // direction.
    static Point projectOnto(const Point& point, const Point& direction);
    static double length(const Point& point);
    // The lowest coordinate has no opposite and stays as it is.
    static Point negate(const Point& point)
    {
        return Point(wrapCoordinate(-int64_t(point.x)), wrapCoordinate(-int64_t(point.y)));
    }
};

// Right and bottom are exclusive for points; a rectangle is empty when left >= right or
// top >= bottom. Coordinates that leave the 32-bit range wrap around instead of overflowing.
struct Rect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    Rect() = default;
    Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }

    int32_t getWidth() const;
    int32_t getHeight() const;

    bool isEmpty() const { return left >= right || top >= bottom; }
    bool pointInside(const Point& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
    bool contains(const Rect& o) const
    {
        return o.left >= left && o.top >= top && right >= o.right && bottom >= o.bottom;
    }
    bool equals(const Rect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool notEquals(const Rect& o) const { return !equals(o); }
    bool operator==(const Rect& o) const { return equals(o); }
    bool operator!=(const Rect& o) const { return notEquals(o); }

    // Keeps the size and puts the top-left corner at p.
    void moveTo(const Point& p);
    // Negative values enlarge the rectangle.
    void insetUniform(int32_t d) { insetEdges(d, d, d, d); }
    void inset(int32_t dx, int32_t dy) { insetEdges(dx, dy, dx, dy); }
    void insetEdges(int32_t l, int32_t t, int32_t r, int32_t b);

    // Keep the size; the offset (o's extent minus ours) / 2 truncates toward zero.
    void centerIn(const Rect& o);
    void centerHorizontallyIn(const Rect& o);
    void centerVerticallyIn(const Rect& o);
    // Moves the rectangle by the least amount that puts it inside o; false (unchanged)
    // when it is wider or higher than o.
    bool moveInto(const Rect& o);

    // Touching edges count as intersecting.
    static bool intersects(const Rect& a, const Rect& b);
    // out = the common part; false and out all zero when there is none. Edge contact gives
    // true with a zero-width or zero-height result.
    static bool getIntersection(const Rect& a, const Rect& b, Rect& out);
    // The overlap along one axis, 0 when there is none.
    int32_t overlapWidth(const Rect& o) const;
    int32_t overlapHeight(const Rect& o) const;
    // Becomes the smallest rectangle holding both; false (unchanged) when o is empty.
    bool join(const Rect& o);
    // Removes the part covered by o when what is left is still a rectangle; answers whether
    // anything is left (a rectangle covered completely becomes all zero).
    bool subtract(const Rect& o);
    // Clips the segment a-b to the rectangle taken with inclusive edges; false (points
    // unchanged) when no part of it lies inside.
    bool clipLine(Point& a, Point& b) const;
    bool intersectsLine(const Point& a, const Point& b) const;
};

inline bool isPointInRect(const Point& point, const Rect& rect) { return rect.pointInside(point); }

} // namespace vorn
