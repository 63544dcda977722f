// Tests of MPoint and the MInterpolator base: ordered editing, segment search, ranges,
// reversal, equality and both stored forms.
#include "audio/curves/minterpolator.h"
#include "audio/curves/tests/curveprobe.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/tests/streamprobe.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorn {
namespace {

// The least concrete kind: the value is the index of the segment found.
class SegmentCurve : public MInterpolator
{
public:
    VORN_DECLARE_TYPE(SegmentCurve, MInterpolator)

    SegmentCurve() = default;
    SegmentCurve(const SegmentCurve& other) : MInterpolator(other) {}
    CmObject* clone() const override { return new SegmentCurve(*this); }
    // Each search starts from hint 0, so the result never depends on an earlier call. A curve
    // without points finds no segment and gives -1.
    double getValue(double x) override
    {
        int32_t hint = 0;
        return findSegment(x, hint) ? hint : -1;
    }
    // Counts the call before passing it on, which lets the tests tell the operations that announce
    // a change (readBinary) from those that leave it to the caller (addPoint, restore).
    void update() override
    {
        ++updates;
        MInterpolator::update();
    }
    int updates = 0;
};

// Adds nothing but a type of its own, so a SegmentCurve and an OtherCurve can hold the same points
// and still have to compare as different.
class OtherCurve : public SegmentCurve
{
public:
    VORN_DECLARE_TYPE(OtherCurve, SegmentCurve)
};

TEST(MPoint, EqualityIsExactAndCopiesComeFromViewPoints)
{
    MPoint a(1.0, 2.0);
    EXPECT_TRUE(a.equals(MPoint(1.0, 2.0)));
    // Neighbouring doubles just above 2 are about 4.4e-16 apart, so adding 1e-15 gives a different
    // value; a comparison with any tolerance would take the two as equal.
    EXPECT_FALSE(a.equals(MPoint(1.0, 2.0 + 1e-15)));
    MPoint fromView(Point(3, -4));
    EXPECT_EQ(fromView.x, 3.0);
    EXPECT_EQ(fromView.y, -4.0);
    auto created = adopt(ClassFactory::instance()->createInstanceByName("MPoint"));
    ASSERT_TRUE(created);
    CmObject* object = toCmObject(created.get());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isA("MPoint"));
    // The base is abstract, so asking for it by name has to give null instead of an object.
    EXPECT_EQ(ClassFactory::instance()->createInstanceByName("MInterpolator"), nullptr);
}

TEST(MInterpolator, AddPointKeepsXOrderAndRefusesATakenX)
{
    SegmentCurve curve;
    // The result is the index at which the point landed, not the count: 0.2 goes before 0.5 and
    // gives 0, and 0.7 goes between 0.5 and 0.9 and gives 2. A taken x gives -1 and leaves the old
    // y, here 1, as it was.
    EXPECT_EQ(curve.addPoint(MPoint(0.5, 1.0)), 0);
    EXPECT_EQ(curve.addPoint(MPoint(0.2, 2.0)), 0);
    EXPECT_EQ(curve.addPoint(MPoint(0.9, 3.0)), 2);
    EXPECT_EQ(curve.addPoint(MPoint(0.7, 4.0)), 2);
    EXPECT_EQ(curve.addPoint(MPoint(0.5, 9.0)), -1);
    EXPECT_EQ(pointsOf(curve), (PointList{{0.2, 2}, {0.5, 1}, {0.7, 4}, {0.9, 3}}));
    // Adding never calls update, so a caller can add a batch of points and update once at the end.
    EXPECT_EQ(curve.updates, 0);
}

TEST(MInterpolator, SetPointReplacesTheYAtATakenXOrInserts)
{
    SegmentCurve curve;
    addPoints(curve, {{0, 1}, {0.5, 2}, {1, 3}});
    // The x values taken here are the middle, first and last ones, so a search that misses either
    // end would insert a second point. The next three calls insert before, between and after the
    // existing points.
    curve.setPoint(MPoint(0.5, 7));
    curve.setPoint(MPoint(0, 8));
    curve.setPoint(MPoint(1, 9));
    EXPECT_EQ(pointsOf(curve), (PointList{{0, 8}, {0.5, 7}, {1, 9}}));
    curve.setPoint(MPoint(-1, 5));
    curve.setPoint(MPoint(0.75, 6));
    curve.setPoint(MPoint(2, 4));
    EXPECT_EQ(pointsOf(curve), (PointList{{-1, 5}, {0, 8}, {0.5, 7}, {0.75, 6}, {1, 9}, {2, 4}}));
    SegmentCurve empty;
    empty.setPoint(MPoint(3, 3));
    EXPECT_EQ(pointsOf(empty), (PointList{{3, 3}}));
}

TEST(MInterpolator, ReplaceOperationsPutTheOldPointBackOnADuplicate)
{
    SegmentCurve curve;
    addPoints(curve, {{0, 1}, {0.5, 2}, {1, 3}});
    // 0.8 still lies between its neighbours 0 and 1, so the point keeps index 1. Moving it to x 1
    // would collide with the last point: the result is -1 and (0.8, 5) must be back in its place.
    EXPECT_EQ(curve.replacePointAt(1, MPoint(0.8, 5)), 1);
    EXPECT_EQ(pointsOf(curve), (PointList{{0, 1}, {0.8, 5}, {1, 3}}));
    EXPECT_EQ(curve.replacePointAt(1, MPoint(1, 6)), -1);
    EXPECT_EQ(pointsOf(curve), (PointList{{0, 1}, {0.8, 5}, {1, 3}}));
    EXPECT_EQ(curve.replacePointAt(7, MPoint(0.3, 6)), -1);
    EXPECT_EQ(curve.replacePointAtX(0.8, MPoint(0.2, 4)), 1);
    // No point is at x 0.5 any more, so there is nothing to replace. replacePoint is stricter
    // still and compares y too: the point is (0.2, 4), so asking for (0.2, 5) fails and asking for
    // (0.2, 4) succeeds.
    EXPECT_EQ(curve.replacePointAtX(0.5, MPoint(0.3, 4)), -1);
    EXPECT_EQ(curve.replacePoint(MPoint(0.2, 5), MPoint(0.4, 4)), -1);
    EXPECT_EQ(curve.replacePoint(MPoint(0.2, 4), MPoint(0.4, 4)), 1);
    EXPECT_EQ(pointsOf(curve), (PointList{{0, 1}, {0.4, 4}, {1, 3}}));
    // Unlike setPoint, setPointValue never inserts: an x without a point gives false and the curve
    // stays as it is.
    EXPECT_TRUE(curve.setPointValue(MPoint(1, 0)));
    EXPECT_FALSE(curve.setPointValue(MPoint(0.99, 0)));
    EXPECT_FALSE(curve.removePointAt(3));
    EXPECT_FALSE(curve.removePointAt(-1));
    EXPECT_TRUE(curve.removePointAt(0));
    EXPECT_EQ(pointsOf(curve), (PointList{{0.4, 4}, {1, 0}}));
}

TEST(MInterpolator, FindSegmentClampsTheHintAndFindsTheSegment)
{
    SegmentCurve curve;
    int32_t hint = 3;
    // Without points there is no segment to name, so the result is false and the caller's hint
    // keeps its value.
    EXPECT_FALSE(curve.findSegment(0.0, hint));
    EXPECT_EQ(hint, 3);
    addPoints(curve, {{0, 0}, {1, 0}, {2, 0}});
    struct Case { int32_t hint; double x; int32_t found; };
    // Hints outside 0 to 2 are brought into that range first: 7 starts at point 2 and walks back
    // to 1 for x 1.5. An x before the first point gives 0, one beyond the last gives the last
    // index, and an x exactly on a point belongs to the segment that starts there.
    const Case cases[] = {{7, 1.5, 1}, {-4, 1.5, 1}, {7, 5, 2}, {0, -3, 0}, {2, 1, 1}, {0, 2, 2}, {2, 0.5, 0}, {0, 1, 1}};
    for (const Case& c : cases) {
        hint = c.hint;
        EXPECT_TRUE(curve.findSegment(c.x, hint));
        EXPECT_EQ(hint, c.found) << c.hint << " at " << c.x;
    }
}

TEST(MInterpolator, FindSegmentOnLongCurvesAgreesWithAPlainScanFromAnyHint)
{
    SegmentCurve curve;
    for (int i = 0; i < 200; ++i)
        curve.addPoint(MPoint(i * 0.5, 0));
    // The hints cover both ends and places between them, so the search has to travel far in both
    // directions. The x values run from -2 to beyond the last point at 99.5, so both outer sides
    // are searched as well.
    for (int32_t start : {0, 3, 57, 120, 199}) {
        for (double x = -2.0; x < 102.0; x += 0.37) {
            int32_t expected = 0;
            // The reference answer is the last point whose x is not above the one searched, or 0
            // when every point lies to the right.
            for (int32_t i = 0; i < 200; ++i)
                if (curve.getPointX(i) <= x)
                    expected = i;
            int32_t hint = start;
            ASSERT_TRUE(curve.findSegment(x, hint));
            EXPECT_EQ(hint, expected) << "from " << start << " at " << x;
        }
    }
}

TEST(MInterpolator, RangesMoveThePointsAndRefuseZeroWidths)
{
    SegmentCurve curve;
    addPoints(curve, {{0, 0}, {0.25, 0.5}, {1, 1}});
    // The points scale along with the range: going from 0...1 to 0...2 takes x 0.25 to 0.5.
    // Setting the same range again changes nothing and gives false, and so does a width of zero,
    // which could not be scaled back.
    EXPECT_TRUE(curve.setXRange(0, 2));
    EXPECT_EQ(pointsOf(curve), (PointList{{0, 0}, {0.5, 0.5}, {2, 1}}));
    EXPECT_FALSE(curve.setXRange(0, 2));
    EXPECT_FALSE(curve.setXRange(5, 5));
    EXPECT_EQ(curve.getXMax(), 2.0);
    EXPECT_TRUE(curve.setYLength(4));
    EXPECT_EQ(pointsOf(curve), (PointList{{0, 0}, {0.5, 2}, {2, 4}}));
    EXPECT_EQ(curve.getYSpan(), 4.0);
    EXPECT_TRUE(curve.offset(1, -1));
    EXPECT_EQ(pointsOf(curve), (PointList{{1, -1}, {1.5, 1}, {3, 3}}));
    // The ranges now come from the points' own extremes, x from 1 to 3 and y from -1 to 3.
    curve.computeRanges();
    EXPECT_EQ(curve.getXMin(), 1.0);
    EXPECT_EQ(curve.getXMax(), 3.0);
    EXPECT_EQ(curve.getYMin(), -1.0);
    EXPECT_EQ(curve.getYMax(), 3.0);

    // With no points to narrow them, the limits keep their starting values, the minimum above the
    // maximum, so they are no usable range.
    SegmentCurve empty;
    empty.computeRanges();
    EXPECT_EQ(empty.getXMin(), std::numeric_limits<double>::max());
    EXPECT_EQ(empty.getXMax(), -std::numeric_limits<double>::max());
}

TEST(MInterpolator, ReverseAndInvertMirrorInTheRanges)
{
    SegmentCurve curve;
    addPoints(curve, {{0, 1}, {0.25, 2}, {1, 3}});
    EXPECT_TRUE(curve.isRising());
    // Each x becomes minimum + maximum - x, so 0.25 goes to 0.75, and the points change order to
    // keep x ascending while each keeps its y.
    curve.reverseX();
    EXPECT_EQ(pointsOf(curve), (PointList{{0, 3}, {0.75, 2}, {1, 1}}));
    EXPECT_FALSE(curve.isRising());
    // Mirroring works in the range 0...1, not between the points' extremes, so y 3 becomes 1 - 3 =
    // -2. The result is the number of points. Rotating mirrors both axes and so undoes the two
    // steps: (0.75, -1) returns to (0.25, 2).
    EXPECT_EQ(curve.invertY(), 3);
    EXPECT_EQ(pointsOf(curve), (PointList{{0, -2}, {0.75, -1}, {1, 0}}));
    curve.rotate();
    EXPECT_EQ(pointsOf(curve), (PointList{{0, 1}, {0.25, 2}, {1, 3}}));
}

TEST(MInterpolator, EqualityToleratesTinyDifferencesWithinOneKind)
{
    SegmentCurve a;
    SegmentCurve b;
    OtherCurve c;
    addPoints(a, {{0, 0}, {0.5, 0.5}});
    addPoints(b, {{0, 0}, {0.5 + 1e-12, 0.5}});
    addPoints(c, {{0, 0}, {0.5, 0.5}});
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&c));
    b.setPointValue(MPoint(0.5 + 1e-12, 0.6));
    EXPECT_FALSE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(nullptr));
}

TEST(MInterpolator, BinaryFormRoundTripsAndCallsUpdate)
{
    SegmentCurve curve;
    addPoints(curve, {{0, 0.25}, {0.5, 0.75}, {2, 1}});
    curve.setYRange(0, 10);
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(curve.writeBinary(writer));
    }
    // The form is a 4 byte count, two doubles for each of the three points and four doubles for
    // the range limits: 4 + 48 + 32 = 84 bytes.
    EXPECT_EQ(stream->getSize(), 4 + 3 * 16 + 4 * 8);
    stream->rewind();
    SegmentCurve read;
    // This point has to be gone after reading: the binary form replaces the points, whereas
    // restoring from attributes appends to them.
    read.addPoint(MPoint(9, 9));
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    ASSERT_TRUE(read.readBinary(reader));
    EXPECT_EQ(pointsOf(read), pointsOf(curve));
    EXPECT_EQ(read.getYMax(), 10.0);
    EXPECT_EQ(read.updates, 1);

    IPtr<FMemoryStream> again = newMemoryStream();
    {
        PlainStreamContext writer(*again, CmStreamContext::kWriting);
        ASSERT_TRUE(read.writeBinary(writer));
    }
    ASSERT_EQ(again->getSize(), stream->getSize());
    EXPECT_EQ(0, memcmp(again->getData(), stream->getData(), size_t(stream->getSize())));
}

TEST(MInterpolator, TruncatedOrNegativeBinaryFormsFailWithoutUpdate)
{
    SegmentCurve curve;
    addPoints(curve, {{0, 0}, {1, 1}});
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(curve.writeBinary(writer));
    }
    // The cuts end inside the count, inside the first point (after its x) and one byte before the
    // end of the last range limit, so each part of the form is found incomplete once.
    for (int64_t cut : {int64_t(2), int64_t(12), stream->getSize() - 1}) {
        auto truncated = adopt(new FMemoryStream(const_cast<void*>(static_cast<const void*>(stream->getData())), int32_t(cut)));
        SegmentCurve read;
        PlainStreamContext reader(*truncated, CmStreamContext::kReading);
        EXPECT_FALSE(read.readBinary(reader)) << cut;
        EXPECT_EQ(read.updates, 0);
        EXPECT_EQ(read.getXMax(), 1.0);
    }
    // A count below zero has to be refused before it is used as a number of points.
    int32_t negative = -5;
    auto bad = adopt(new FMemoryStream(&negative, 4));
    SegmentCurve read;
    PlainStreamContext reader(*bad, CmStreamContext::kReading);
    EXPECT_FALSE(read.readBinary(reader));
    EXPECT_EQ(read.countPoints(), 0);
}

TEST(MInterpolator, AttributeFormRestoresByAppending)
{
    SegmentCurve curve;
    addPoints(curve, {{0.1, 0.2}, {0.3, 0.4}});
    curve.setXRange(0, 4);
    auto attributes = adopt(new FAttributes);
    ASSERT_TRUE(curve.store(*attributes));
    SegmentCurve restored;
    restored.addPoint(MPoint(-1, -1));
    ASSERT_TRUE(restored.restore(*attributes));
    // The old point stays in front and the stored ones follow. They were stored after scaling, 0.1
    // * 4 = 0.4, and must not be scaled again when the range 0...4 is restored. No update is
    // called, so that is left to the caller.
    EXPECT_EQ(pointsOf(restored), (PointList{{-1, -1}, {0.4, 0.2}, {1.2, 0.4}}));
    EXPECT_EQ(restored.getXMax(), 4.0);
    EXPECT_EQ(restored.updates, 0);
}

TEST(MInterpolator, CopiesClonePointsAndCopyPointsFromSkipsTheRanges)
{
    SegmentCurve curve;
    addPoints(curve, {{0, 1}, {1, 2}});
    curve.setYRange(0, 5);
    auto copy = adopt(static_cast<SegmentCurve*>(curve.clone()));
    curve.removeAllPoints();
    // The range 0...5 had scaled y 1 and 2 to 5 and 10 before the copy was made. The clone keeps
    // these values although the original has been emptied.
    EXPECT_EQ(pointsOf(*copy), (PointList{{0, 5}, {1, 10}}));
    EXPECT_EQ(copy->getYMax(), 5.0);
    // The points come over as they are, without scaling, and a null source leaves the curve
    // unchanged.
    curve.copyPointsFrom(copy.get());
    curve.copyPointsFrom(nullptr);
    EXPECT_EQ(pointsOf(curve), pointsOf(*copy));
    EXPECT_EQ(curve.getYMax(), 5.0);
}

} // namespace
} // namespace vorn
