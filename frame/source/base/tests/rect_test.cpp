// Tests of Rect and Point: containment, centring, joining, subtraction and line clipping.
#include "base/rect.h"

#include <gtest/gtest.h>

#include <climits>

namespace vorn {
namespace {

::testing::AssertionResult sameRect(const Rect& actual, const Rect& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // Prints all four edges of both rectangles, so a failure shows which edge is off.
    return ::testing::AssertionFailure() << "(" << actual.left << ", " << actual.top << ", " << actual.right << ", "
                                         << actual.bottom << ") instead of (" << expected.left << ", "
                                         << expected.top << ", " << expected.right << ", " << expected.bottom << ")";
}

// A rectangle 10 wide from 0 covers the coordinates 0 to 9: left and top belong to it, right and
// bottom do not.
TEST(Rect, RightAndBottomEdgesAreOutside)
{
    Rect r(0, 0, 10, 10);
    struct Case
    {
        Point p;
        bool inside;
    } cases[] = {
        {{0, 0}, true}, {{9, 9}, true}, {{10, 0}, false}, {{0, 10}, false}, {{-1, 5}, false}, {{5, -1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.pointInside(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(Rect, EmptinessAndContainment)
{
    EXPECT_TRUE(Rect().isEmpty());
    EXPECT_TRUE(Rect(5, 0, 5, 10).isEmpty());
    // Bottom 2 lies above top 8: an inverted rectangle counts as empty, just as one of zero width
    // does.
    EXPECT_TRUE(Rect(0, 8, 10, 2).isEmpty());
    EXPECT_FALSE(Rect(0, 0, 1, 1).isEmpty());

    Rect outer(0, 0, 10, 10);
    // Shared edges are allowed here, so a rectangle contains itself, although pointInside excludes
    // its right and bottom edges.
    EXPECT_TRUE(outer.contains(Rect(0, 0, 10, 10)));
    EXPECT_TRUE(outer.contains(Rect(2, 2, 8, 8)));
    EXPECT_FALSE(outer.contains(Rect(2, 2, 11, 8)));
    EXPECT_FALSE(outer.contains(Rect(-1, 2, 8, 8)));
    EXPECT_TRUE(outer.notEquals(Rect(0, 0, 10, 11)));
    EXPECT_TRUE(outer.equals(Rect(0, 0, 10, 10)));
}

TEST(Rect, MovingAndInsettingKeepOrChangeTheSize)
{
    Rect r(1, 2, 11, 22);
    // moveTo takes the new top left corner and keeps the size of 10 by 20: right becomes -5 + 10 =
    // 5 and bottom 7 + 20 = 27.
    r.moveTo(Point(-5, 7));
    EXPECT_TRUE(sameRect(r, Rect(-5, 7, 5, 27)));
    r.insetUniform(2);
    EXPECT_TRUE(sameRect(r, Rect(-3, 9, 3, 25)));
    // A negative inset widens: left goes from -3 to -4 and right from 3 to 4, while top and bottom
    // each move 3 inwards.
    r.inset(-1, 3);
    EXPECT_TRUE(sameRect(r, Rect(-4, 12, 4, 22)));
    // The order is left, top, right, bottom: -4 + 1, 12 + 2, 4 - 3, 22 - 4.
    r.insetEdges(1, 2, 3, 4);
    EXPECT_TRUE(sameRect(r, Rect(-3, 14, 1, 18)));
}

TEST(Rect, CentringTruncatesTowardZero)
{
    Rect r(0, 0, 3, 3);
    // The spare room is 10 - 3 = 7, half of it is cut to 3, and so left is 10 + 3 = 13 and top 20
    // + 3 = 23.
    r.centerIn(Rect(10, 20, 20, 30));
    EXPECT_TRUE(sameRect(r, Rect(13, 23, 16, 26)));

    // A larger rectangle centred in a smaller one: (4 - 7) / 2 is -1, not -2.
    Rect big(0, 0, 7, 7);
    big.centerHorizontallyIn(Rect(0, 0, 4, 4));
    EXPECT_TRUE(sameRect(big, Rect(-1, 0, 6, 7)));
    // Only top and bottom change now, to 100 - 1 = 99 and 106; the -1 from the horizontal step
    // stays.
    big.centerVerticallyIn(Rect(0, 100, 4, 104));
    EXPECT_TRUE(sameRect(big, Rect(-1, 99, 6, 106)));
}

TEST(Rect, MoveIntoShiftsByTheLeastAmount)
{
    Rect bounds(0, 0, 100, 50);
    struct Case
    {
        Rect r;
        // True means that the rectangle fits into the bounds, not that it shifted: (10, 10, 20,
        // 20) stays put and gives true. One that is 101 wide does not fit into 100, gives false
        // and is left as it was.
        bool moved;
        Rect expected;
    } cases[] = {
        {Rect(-10, 5, 10, 15), true, Rect(0, 5, 20, 15)},
        {Rect(95, 45, 105, 55), true, Rect(90, 40, 100, 50)},
        {Rect(10, 10, 20, 20), true, Rect(10, 10, 20, 20)},
        {Rect(0, 0, 101, 10), false, Rect(0, 0, 101, 10)},
        {Rect(0, 0, 10, 51), false, Rect(0, 0, 10, 51)},
    };
    // Taken by value because moveInto changes the rectangle in place.
    for (Case c : cases) {
        EXPECT_EQ(c.r.moveInto(bounds), c.moved);
        EXPECT_TRUE(sameRect(c.r, c.expected));
    }
}

// Edges count as shared here: a ends at x = 10 where b begins, which gives true and an
// intersection of zero width. A true result therefore does not promise a non-empty rectangle.
TEST(Rect, IntersectionCountsTouchingEdges)
{
    Rect a(0, 0, 10, 10);
    Rect b(10, 2, 20, 8);
    EXPECT_TRUE(Rect::intersects(a, b));
    Rect out(1, 1, 1, 1);
    EXPECT_TRUE(Rect::getIntersection(a, b, out));
    EXPECT_TRUE(sameRect(out, Rect(10, 2, 10, 8)));

    EXPECT_TRUE(Rect::getIntersection(a, Rect(5, 5, 15, 15), out));
    EXPECT_TRUE(sameRect(out, Rect(5, 5, 10, 10)));

    Rect apart(11, 0, 20, 10);
    EXPECT_FALSE(Rect::intersects(a, apart));
    EXPECT_FALSE(Rect::getIntersection(a, apart, out));
    // A failed intersection resets out to Rect() instead of leaving the previous (5, 5, 10, 10) in
    // it.
    EXPECT_TRUE(sameRect(out, Rect()));

    EXPECT_EQ(a.overlapWidth(Rect(5, 0, 15, 10)), 5);
    EXPECT_EQ(a.overlapHeight(Rect(0, 8, 10, 15)), 2);
    EXPECT_EQ(a.overlapWidth(b), 0);
    // A gap of 10 between the two gives 0, not a negative height.
    EXPECT_EQ(a.overlapHeight(Rect(0, 20, 10, 30)), 0);
}

TEST(Rect, JoinTakesTheOtherWhenEmptyAndRefusesAnEmptyOther)
{
    Rect empty;
    EXPECT_TRUE(empty.join(Rect(0, 0, 10, 10)));
    EXPECT_TRUE(sameRect(empty, Rect(0, 0, 10, 10)));

    Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.join(Rect(-5, 5, 3, 20)));
    EXPECT_TRUE(sameRect(r, Rect(-5, 0, 10, 20)));
    // The other has no width, so it is refused and r stays as it was, although its edges would
    // have stretched r to 100 and 200.
    EXPECT_FALSE(r.join(Rect(100, 100, 100, 200)));
    EXPECT_TRUE(sameRect(r, Rect(-5, 0, 10, 20)));
}

TEST(Rect, SubtractRemovesCoveredBandsOnly)
{
    struct Case
    {
        Rect r;
        Rect o;
        // False only when nothing is left, and the rectangle is then Rect(). True also covers the
        // cases where nothing could be cut: a band goes only if the other spans the full width or
        // height, as x from -5 to 15 does in the first case, which lowers bottom to 5.
        bool rest;
        Rect expected;
    } cases[] = {
        {Rect(0, 0, 10, 10), Rect(-5, 5, 15, 20), true, Rect(0, 0, 10, 5)},
        {Rect(0, 0, 10, 10), Rect(-5, -5, 15, 3), true, Rect(0, 3, 10, 10)},
        {Rect(0, 0, 10, 10), Rect(4, -1, 20, 11), true, Rect(0, 0, 4, 10)},
        {Rect(0, 0, 10, 10), Rect(-1, -1, 6, 11), true, Rect(6, 0, 10, 10)},
        // A hole in the middle leaves no rectangle to cut away.
        {Rect(0, 0, 10, 10), Rect(3, 3, 6, 6), true, Rect(0, 0, 10, 10)},
        {Rect(0, 0, 10, 10), Rect(20, 20, 30, 30), true, Rect(0, 0, 10, 10)},
        {Rect(0, 0, 10, 10), Rect(-1, -1, 11, 11), false, Rect()},
    };
    for (Case c : cases) {
        EXPECT_EQ(c.r.subtract(c.o), c.rest);
        EXPECT_TRUE(sameRect(c.r, c.expected));
    }
}

TEST(Rect, ClipLineCutsTheSegmentToTheEdges)
{
    Rect r(0, 0, 10, 10);
    struct Case
    {
        Point a, b;
        bool visible;
        // Ends on the edge values 0 and 10 count as visible. The last line follows x + y = 2, so
        // it enters at (0, 2) and leaves at (2, 0). An invisible segment keeps both its ends
        // unchanged.
        Point clippedA, clippedB;
    } cases[] = {
        {{-10, 5}, {20, 5}, true, {0, 5}, {10, 5}},
        {{5, -10}, {5, 20}, true, {5, 0}, {5, 10}},
        {{2, 2}, {8, 8}, true, {2, 2}, {8, 8}},
        {{5, 5}, {5, 30}, true, {5, 5}, {5, 10}},
        {{-10, -10}, {20, 20}, true, {0, 0}, {10, 10}},
        {{-10, 20}, {-1, 30}, false, {-10, 20}, {-1, 30}},
        {{-5, 5}, {-1, 5}, false, {-5, 5}, {-1, 5}},
        {{20, -5}, {20, 15}, false, {20, -5}, {20, 15}},
        {{-10, 12}, {12, -10}, true, {0, 2}, {2, 0}},
    };
    for (const Case& c : cases) {
        // clipLine moves the ends in place, so it gets copies and the originals remain for
        // intersectsLine.
        Point a = c.a;
        Point b = c.b;
        EXPECT_EQ(r.clipLine(a, b), c.visible) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
        EXPECT_EQ(a, c.clippedA) << c.a.x << "," << c.a.y;
        EXPECT_EQ(b, c.clippedB) << c.b.x << "," << c.b.y;
        EXPECT_EQ(r.intersectsLine(c.a, c.b), c.visible);
    }
}

TEST(Rect, ExtremeCoordinatesWrapWithoutOverflow)
{
    Rect wide(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    // The true width is 2^32 - 1, which is -1 in 32 bits.
    EXPECT_EQ(wide.getWidth(), -1);
    Rect r = wide;
    r.moveTo(Point(INT32_MAX, 0));
    EXPECT_EQ(r.left, INT32_MAX);
    r.insetUniform(INT32_MIN);
    // The left edge INT32_MAX plus INT32_MIN is -1.
    EXPECT_EQ(r.left, -1);
    // Refused as too large even though getWidth gives -1, which is less than the 10 available.
    EXPECT_FALSE(wide.moveInto(Rect(0, 0, 10, 10)));
    Point a(INT32_MIN, INT32_MIN);
    Point b(INT32_MAX, INT32_MAX);
    // The ends lie 2^32 - 1 apart on each axis, and the cut points still have to be exact.
    EXPECT_TRUE(Rect(0, 0, 10, 10).clipLine(a, b));
    EXPECT_EQ(a, Point(0, 0));
    EXPECT_EQ(b, Point(10, 10));
}

// The negative of INT32_MIN is 2^31, which has no 32-bit form and wraps back to INT32_MIN.
TEST(Point, NegateWrapsAtTheLowestCoordinate)
{
    const struct
    {
        Point point;
        Point negated;
    } cases[] = {
        {Point(3, -4), Point(-3, 4)},
        {Point(INT32_MAX, 0), Point(-INT32_MAX, 0)},
        {Point(INT32_MIN, INT32_MIN), Point(INT32_MIN, INT32_MIN)},
        {Point(0, INT32_MIN), Point(0, INT32_MIN)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Point::negate(c.point), c.negated) << c.point.x << ", " << c.point.y;
}

// The projection is direction * (point . direction) / (direction . direction). For (-7, 2) on (0,
// 5) that is 5 * 10 / 25 = 2; dividing 10 by 25 first in whole numbers would give 0. A zero
// direction gives (0, 0). For INT32_MAX on (2, 1), x is 2576980376 after truncation, and
// subtracting 2^32 leaves -1717986920.
TEST(Point, ProjectionBeyondTheRangeWraps)
{
    const struct
    {
        Point point;
        Point direction;
        Point projected;
    } cases[] = {
        {Point(3, 4), Point(1, 0), Point(3, 0)},
        {Point(3, 4), Point(0, 0), Point(0, 0)},
        {Point(-7, 2), Point(0, 5), Point(0, 2)},
        // x of the projection is 1.2 times the largest coordinate, or as far below the lowest.
        {Point(INT32_MAX, INT32_MAX), Point(2, 1), Point(-1717986920, 1288490188)},
        {Point(INT32_MIN, INT32_MIN), Point(2, 1), Point(1717986919, -1288490188)},
        {Point(INT32_MIN, INT32_MIN), Point(1, 1), Point(INT32_MIN, INT32_MIN)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Point::projectOnto(c.point, c.direction), c.projected) << c.point.x << ", " << c.point.y;
}

} // namespace
} // namespace vorn
