// Tests of the polygon's points, bounds, growth and stored form, and the point functions.
#include "gui/graphics/upolygon.h"

#include "collect/fmemorystream.h"
#include "collect/tests/streamprobe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorn {
namespace {

// The polygon tests build shapes point by point and compare them as plain point lists. Points are
// kept as pairs of values in one growing array, next to bounds that are maintained separately, so
// the tests look at both after each change. The stored form is written to a memory stream, rewound
// and read back, and damaged counts must be refused.
std::vector<Point> pointsOf(const UPolygon& polygon)
{
    std::vector<Point> points;
    for (int32_t i = 0; i < polygon.countPoints(); ++i)
        points.push_back(polygon.pointAt(i));
    return points;
}

TEST(UPolygon, PointsWidenTheBounds)
{
    UPolygon polygon;
    // An empty polygon has inverted bounds, so the first point added becomes all four edges at
    // once.
    EXPECT_EQ(polygon.getBounds(), Rect(32000, 32000, -32000, -32000));
    polygon.addPoint(5, 7);
    EXPECT_EQ(polygon.getBounds(), Rect(5, 7, 5, 7));
    // The only point goes from (5,7) to (-2,9) and no new one appears. The bounds keep the old
    // place too, so left becomes -2 and bottom 9, while top 7 and right 5 stay.
    polygon.moveTo(Point(-2, 9));
    EXPECT_EQ(polygon.countPoints(), 1);
    EXPECT_EQ(polygon.getBounds(), Rect(-2, 7, 5, 9)) << "moving widens, never resets";
    polygon.offset(10, 10);
    EXPECT_EQ(polygon.pointAt(0), Point(8, 19));
    EXPECT_EQ(polygon.getBounds(), Rect(-2, 7, 5, 9)) << "an offset leaves the bounds";
    polygon.clear();
    EXPECT_EQ(polygon.count(), 0);

    UPolygon box;
    box.setRect(Rect(0, 0, 10, 20));
    // The first corner is repeated at the end to close the outline, which makes five points.
    EXPECT_EQ(pointsOf(box), (std::vector<Point>{{0, 0}, {10, 0}, {10, 20}, {0, 20}, {0, 0}}));
    EXPECT_EQ(box.getBounds(), Rect(0, 0, 10, 20));
}

TEST(UPolygon, FullArraysGrowBy512Values)
{
    UPolygon polygon(48);
    EXPECT_EQ(polygon.capacity(), 48);
    // 48 values hold 24 points, so the 25th is the first that needs more room.
    for (int32_t i = 0; i < 25; ++i)
        polygon.addPoint(i, -i);
    EXPECT_EQ(polygon.capacity(), 48 + 512);
    for (int32_t i = 25; i < 600; ++i)
        polygon.addPoint(i, -i);
    // 600 points need 1200 values. Two steps reach only 1072, so a third is taken, to 1584.
    EXPECT_EQ(polygon.capacity(), 48 + 3 * 512);
    ASSERT_EQ(polygon.countPoints(), 600);
    for (int32_t i = 0; i < 600; ++i)
        ASSERT_EQ(polygon.pointAt(i), Point(i, -i));
    auto copy = IPtr<UPolygon>::adopt(static_cast<UPolygon*>(polygon.clone()));
    EXPECT_EQ(pointsOf(*copy), pointsOf(polygon));
    EXPECT_EQ(copy->getBounds(), Rect(0, -599, 599, 0));
}

TEST(UPolygon, StoredFormRoundTripsAndRefusesDamagedRecords)
{
    UPolygon polygon;
    polygon.setRect(Rect(1, 2, 3, 4));
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        PlainStreamContext writing(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(polygon.writeBinary(writing));
    }
    // A four-byte count is followed by ten four-byte values, two for each of the five points: 44
    // bytes.
    EXPECT_EQ(stream->getSize(), 4 + 10 * 4);
    stream->rewind();
    UPolygon read;
    {
        PlainStreamContext reading(*stream, CmStreamContext::kReading);
        ASSERT_TRUE(read.readBinary(reading));
    }
    EXPECT_EQ(pointsOf(read), pointsOf(polygon));

    // A count of 2^31 - 1 values with three behind it, and a negative count.
    for (const int32_t count : {0x7FFFFFFF, -4}) {
        auto damaged = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        {
            PlainStreamContext writing(*damaged, CmStreamContext::kWriting);
            writing.getStreamer().writeInt32(count);
            for (int32_t v : {1, 2, 3})
                writing.getStreamer().writeInt32(v);
        }
        damaged->rewind();
        PlainStreamContext reading(*damaged, CmStreamContext::kReading);
        UPolygon target;
        EXPECT_FALSE(target.readBinary(reading)) << count;
        // Whatever remains after the refusal, the target may not claim more values than the stream
        // really held.
        EXPECT_LE(target.count(), 3);
    }
}

TEST(PointFunctions, Table)
{
    EXPECT_EQ(Point::dot(Point(2, 3), Point(4, -5)), -7);
    Point p(50, -5);
    EXPECT_TRUE(Point::clampToRect(p, Rect(0, 0, 10, 10)));
    // Clamping may land on the right edge itself, although isPointInRect below treats x = 10 as
    // outside.
    EXPECT_EQ(p, Point(10, 0));
    EXPECT_TRUE(isPointInRect(Point(0, 0), Rect(0, 0, 10, 10)));
    EXPECT_FALSE(isPointInRect(Point(10, 5), Rect(0, 0, 10, 10)));
    EXPECT_DOUBLE_EQ(Point::distance(Point(1, 1), Point(4, 5)), 5.0);
    EXPECT_DOUBLE_EQ(Point::slopeAngle(Point(0, 0), Point(1, 1)), std::atan(1.0));
    EXPECT_EQ(Point::projectOnto(Point(3, 4), Point(1, 0)), Point(3, 0));
    // The dot product 14 over the squared length 8 is 1.75, which gives 3.5 for each coordinate;
    // the fraction is dropped.
    EXPECT_EQ(Point::projectOnto(Point(3, 4), Point(2, 2)), Point(3, 3));
    // A zero direction has a squared length of zero and yields the origin.
    EXPECT_EQ(Point::projectOnto(Point(3, 4), Point(0, 0)), Point(0, 0));
    EXPECT_DOUBLE_EQ(Point::length(Point(-3, 4)), 5.0);
    EXPECT_EQ(Point::negate(Point(-3, 4)), Point(3, -4));
}

} // namespace
} // namespace vorn
