// Tests of OsRegion: boolean combinations, banding, containment and regions from pixels.
#include "gui/os/osregion.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

// Builds small regions from rectangles or a pixel predicate and checks them by covered area, by
// single points and by the rectangles they list. The helper here sums the listed rectangles, so
// the sum equals the covered pixels only while no two of them overlap; a pixel listed twice would
// show up as too large an area. Each product is widened to 64 bits before multiplying.
int64_t area(const OsRegion& r)
{
    int64_t total = 0;
    for (const Rect& x : r.rects())
        total += int64_t(x.getWidth()) * x.getHeight();
    return total;
}

} // namespace

TEST(OsRegion, CombinationsCoverTheRightPixels)
{
    // The areas follow from two squares of 100 pixels sharing 25: 100 + 100 - 25 = 175, 100 + 100
    // - 2 * 25 = 150 and 100 - 25 = 75. The outside point of unite, (12, 2), lies in the bounding
    // box of both squares but in neither, so a union that answered its bounds would fail.
    struct Case
    {
        OsRegionOp op;
        int64_t area;
        Point inside;
        Point outside;
    };
    // a = (0,0)-(10,10), b = (5,5)-(15,15); overlap 25 pixels.
    const Case cases[] = {
        {OsRegionOp::unite, 175, Point(12, 12), Point(12, 2)},
        {OsRegionOp::intersect, 25, Point(7, 7), Point(2, 2)},
        {OsRegionOp::exclusiveOr, 150, Point(2, 2), Point(7, 7)},
        {OsRegionOp::subtract, 75, Point(2, 2), Point(12, 12)},
    };
    for (const Case& c : cases) {
        OsRegion a(Rect(0, 0, 10, 10));
        a.combine(OsRegion(Rect(5, 5, 15, 15)), c.op);
        EXPECT_EQ(area(a), c.area) << int(c.op);
        EXPECT_TRUE(a.contains(c.inside)) << int(c.op);
        EXPECT_FALSE(a.contains(c.outside)) << int(c.op);
    }
}

TEST(OsRegion, EdgesAreHalfOpen)
{
    OsRegion r(Rect(0, 0, 10, 10));
    EXPECT_TRUE(r.contains(Point(9, 9)));
    EXPECT_FALSE(r.contains(Point(10, 9)));
    EXPECT_FALSE(r.contains(Point(9, 10)));
    EXPECT_FALSE(r.contains(Point(-1, 0)));
}

TEST(OsRegion, EqualAreasHaveEqualRectangles)
{
    // One square is put together from top and bottom halves, the other from right and left halves.
    // They compare equal only if touching parts are merged into the same single rectangle whatever
    // the cut.
    OsRegion a(Rect(0, 0, 10, 5));
    a.combine(OsRegion(Rect(0, 5, 10, 10)), OsRegionOp::unite);
    OsRegion b(Rect(5, 0, 10, 10));
    b.combine(OsRegion(Rect(0, 0, 5, 10)), OsRegionOp::unite);
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.rects().size(), 1u);
    EXPECT_EQ(a.rects()[0], Rect(0, 0, 10, 10));
}

TEST(OsRegion, EmptyInputsGiveEmptyRegions)
{
    EXPECT_TRUE(OsRegion(Rect(5, 5, 5, 10)).isEmpty());
    // Both sides are reversed here, so width times height would be a positive 75; emptiness has to
    // be judged per side.
    EXPECT_TRUE(OsRegion(Rect(10, 20, 5, 5)).isEmpty());
    OsRegion a(Rect(0, 0, 4, 4));
    a.combine(OsRegion(Rect(0, 0, 4, 4)), OsRegionOp::subtract);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(a.bounds(), Rect());
}

TEST(OsRegion, OffsetAndBoundsFollowTheRectangles)
{
    OsRegion r(Rect(0, 0, 2, 2));
    r.combine(OsRegion(Rect(8, 6, 10, 9)), OsRegionOp::unite);
    r.offset(5, -1);
    // The union spans (0, 0)-(10, 9) before the move by (5, -1).
    EXPECT_EQ(r.bounds(), Rect(5, -1, 15, 8));
    EXPECT_TRUE(r.contains(Point(5, -1)));
    EXPECT_FALSE(r.contains(Point(0, 0)));
}

TEST(OsRegion, FromPredicateCoversExactlyThePixels)
{
    // A ring: the 6 x 6 square without its 2 x 2 centre.
    OsRegion ring = OsRegion::fromPredicate(6, 6, [](int32_t x, int32_t y) { return !(x >= 2 && x < 4 && y >= 2 && y < 4); });
    // 36 pixels of the square less the 4 of the hole.
    EXPECT_EQ(area(ring), 32);
    EXPECT_FALSE(ring.contains(Point(2, 2)));
    EXPECT_FALSE(ring.contains(Point(3, 3)));
    EXPECT_TRUE(ring.contains(Point(1, 3)));
    EXPECT_TRUE(ring.contains(Point(4, 2)));
    // Rows with the same spans are joined: top band, middle band (two rectangles), bottom band.
    EXPECT_EQ(ring.rects().size(), 4u);
}

} // namespace vorn
