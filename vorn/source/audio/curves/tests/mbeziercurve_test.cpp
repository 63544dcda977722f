// Tests of Bezier curves: linked editing along a chain, tied control points, hit tests, bounds,
// drawing into a bitmap and the binary form.
#include "audio/curves/mbeziercurve.h"

#include "base/classfactory.h"
#include "collect/tests/streamprobe.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/os/win/udrawport.h"
#include "gui/view/uview.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorn {
namespace {

// Builds curves from known points and checks where those points lie after edits, links and
// storage, and which pixels a drawing lights. curve makes a curve from its four points, and the
// holder it returns owns the one reference. pointOf reads a point back through the getter a test
// names. Linked curves are joined by separate calls for each direction, and the tests cut those
// links again before their holders go. The drawing tests put a bitmap behind a view, draw through
// a port on that view and then read the pixels.
IPtr<MBezierCurve> curve(UPoint p0, UPoint p1, UPoint p2, UPoint p3)
{
    auto c = IPtr<MBezierCurve>::adopt(new MBezierCurve(p0));
    c->setControlPoint1(p1);
    c->setControlPoint2(p2);
    c->setEndPoint(p3);
    return c;
}

// The getter fills p and returns a reference, which may be to p itself, so the point is returned
// by value.
UPoint pointOf(UPoint& (MBezierCurveAbstract::*get)(UPoint&) const, const MBezierCurveAbstract& c)
{
    UPoint p;
    return (c.*get)(p);
}

TEST(MBezierCurve, ANewCurveSitsAtTheOriginWithEmptyBounds)
{
    auto made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("MBezierCurve"));
    ASSERT_TRUE(made);
    auto* c = static_cast<MBezierCurve*>(toCmObject(made.get()));
    // Starts with other numbers, so the zeros below must have been written by getBounds.
    URect bounds(1, 2, 3, 4);
    EXPECT_TRUE(c->getBounds(bounds));
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.bottom, 0);
    // The abstract base doesn't answer to its name in the type test, though CmObject further up
    // does.
    EXPECT_FALSE(c->isTypeOf("MBezierCurveAbstract"));
    EXPECT_TRUE(c->isTypeOf("CmObject"));
    // The bounds enclose the control points too: the top of -20 comes from control point 2, which
    // the curve itself doesn't reach.
    auto shaped = curve(UPoint(10, 50), UPoint(0, 0), UPoint(90, -20), UPoint(60, 40));
    ASSERT_TRUE(shaped->getBounds(bounds));
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.top, -20);
    EXPECT_EQ(bounds.right, 90);
    EXPECT_EQ(bounds.bottom, 50);
}

TEST(MBezierCurve, MovingTheEndPointCarriesTheJoinAlongOneCurve)
{
    auto a = curve(UPoint(0, 0), UPoint(10, 0), UPoint(20, 10), UPoint(30, 10));
    auto b = curve(UPoint(30, 10), UPoint(40, 10), UPoint(50, 0), UPoint(60, 0));
    auto c = curve(UPoint(60, 0), UPoint(70, 0), UPoint(80, 5), UPoint(90, 5));
    // The three curves already join smoothly: (20, 10) mirrored at (30, 10) is (40, 10), and (50,
    // 0) mirrored at (60, 0) is (70, 0).
    a->setNext(b);
    b->setPrevious(a);
    b->setNext(c);
    c->setPrevious(b);
    // The end moves by (5, 10), and the control points on both sides of the join move by the same
    // amount. The change stops at b, so c stays where it was.
    a->moveEndPoint(UPoint(35, 20));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getStartPoint, *b), UPoint(35, 20));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getControlPoint2, *a), UPoint(25, 20));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getControlPoint1, *b), UPoint(45, 20));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getStartPoint, *c), UPoint(60, 0));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getControlPoint1, *c), UPoint(70, 0));

    // The opposite control point is mirrored at the join (35, 20): 2 * 35 - 30 = 40 and 2 * 20 -
    // 30 = 10.
    a->moveControlPoint2(UPoint(30, 30));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getControlPoint1, *b), UPoint(40, 10));
    // The guards are clear again: b passes its own change on to c.
    b->moveEndPoint(UPoint(62, 2));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getStartPoint, *c), UPoint(62, 2));
    a->setNext(nullptr);
    b->setPrevious(nullptr);
    b->setNext(nullptr);
    c->setPrevious(nullptr);
}

TEST(MBezierCurve, LinkingAlignsOnlyTheNamedPoints)
{
    auto a = curve(UPoint(0, 0), UPoint(10, 0), UPoint(20, 10), UPoint(30, 10));
    auto b = curve(UPoint(31, 12), UPoint(45, 15), UPoint(50, 0), UPoint(60, 0));
    // Setting the previous curve pulls a's end onto b's start and leaves b's control point alone.
    b->setPrevious(a);
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getEndPoint, *a), UPoint(31, 12));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getControlPoint1, *b), UPoint(45, 15));
    auto c = curve(UPoint(0, 0), UPoint(5, 5), UPoint(5, 5), UPoint(1, 1));
    // Setting the next curve does more: c's start goes to a's end, and its control point 1 becomes
    // the mirror of a's control point 2, here (42, 14).
    a->setNext(c);
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getStartPoint, *c), UPoint(31, 12));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getControlPoint1, *c), UPoint(2 * 31 - 20, 2 * 12 - 10));
    b->setPrevious(nullptr);
    a->setNext(nullptr);
}

// Points read from a stored curve may lie anywhere in the 32-bit range: the mirrors, offsets and
// tolerances formed from them stop at its ends instead of overflowing.
TEST(MBezierCurve, LinkedEditsAndHitTestsHoldAtTheEndsOfTheCoordinateRange)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // Mirroring this control point 2 at the end point passes kMax in x and kMin in y, so the
    // neighbour's control point stops at (kMax, kMin).
    auto a = curve(UPoint(0, 0), UPoint(0, 0), UPoint(kMin + 5, kMax - 5), UPoint(kMax - 5, kMin + 5));
    auto b = curve(UPoint(kMax - 5, kMin + 5), UPoint(0, 0), UPoint(0, 0), UPoint(kMax, kMax));
    a->setNext(b);
    b->setPrevious(a);
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getControlPoint1, *b), UPoint(kMax, kMin));
    // The offset is nearly the whole range, more than 32 bits hold, and must be added at full
    // width: kMax + (kMin - kMax + 5) is kMin + 5. An offset first cut to kMin would give -1.
    a->moveEndPoint(UPoint(kMin, kMax));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getStartPoint, *b), UPoint(kMin, kMax));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getControlPoint2, *a), UPoint(kMin, kMax));
    // b's control point 1 as it stood after the start moved, shifted by the end's offset.
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getControlPoint1, *b), UPoint(kMin + 5, kMax - 5));
    // kMin + kMax is -1, so the start lands on (-1, -1), while the end's x is already kMax and
    // stays there.
    b->moveBy(kMax, kMin);
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getStartPoint, *b), UPoint(-1, -1));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getEndPoint, *b), UPoint(kMax, -1));
    EXPECT_TRUE(b->hitTest(UPoint(kMax, -1), kMax));
    // The end is at (kMax, -1), one unit away on each axis.
    EXPECT_TRUE(b->hitTest(UPoint(kMax - 1, 0), 1));
    EXPECT_FALSE(b->hitTest(UPoint(kMin, kMin), 1));
    a->setNext(nullptr);
    b->setPrevious(nullptr);
}

TEST(MBezierCurve, TiedControlPointsMoveTogether)
{
    auto c = curve(UPoint(0, 0), UPoint(10, 10), UPoint(20, 20), UPoint(30, 0));
    // The second argument true brings control point 2 onto control point 1 at once.
    c->setControlPointsTied(true, true);
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getControlPoint2, *c), UPoint(10, 10));
    c->moveControlPoint2(UPoint(15, 25));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getControlPoint1, *c), UPoint(15, 25));
    c->setControlPoint1(UPoint(1, 1));
    // With false as the second argument, control point 1 keeps the place it was just given.
    c->setControlPointsTied(true, false);
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getControlPoint1, *c), UPoint(1, 1));
    c->moveBy(5, -5);
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getStartPoint, *c), UPoint(5, -5));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getEndPoint, *c), UPoint(35, -5));
}

TEST(MBezierCurve, HitTestsFollowTheCurveWithinTheTolerance)
{
    // All four points coincide, so the curve has no length and the tolerance alone decides. It is
    // inclusive: 2 units away hits with a tolerance of 2, 3 units away doesn't.
    auto point = curve(UPoint(5, 5), UPoint(5, 5), UPoint(5, 5), UPoint(5, 5));
    EXPECT_TRUE(point->hitTest(UPoint(5, 5), 0));
    EXPECT_FALSE(point->hitTest(UPoint(6, 5), 0));
    EXPECT_TRUE(point->hitTest(UPoint(7, 5), 2));
    EXPECT_FALSE(point->hitTest(UPoint(8, 5), 2));
    // Halfway along, y is (3 * 100 + 3 * 100) / 8 = 75, so the top is (50, 75). The two misses lie
    // inside the arch and between the arch and its control points.
    auto arch = curve(UPoint(0, 0), UPoint(0, 100), UPoint(100, 100), UPoint(100, 0));
    EXPECT_TRUE(arch->hitTest(UPoint(50, 75), 1));
    EXPECT_FALSE(arch->hitTest(UPoint(50, 50), 3));
    EXPECT_FALSE(arch->hitTest(UPoint(50, 90), 3));
}

TEST(MBezierCurve, DrawsItsSegmentsInGreen)
{
    auto bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(120, 120), 32));
    ASSERT_TRUE(bitmap->hasPixels());
    bitmap->fill(UColor(uint32_t(0)));
    auto offscreen = IPtr<UOffscreen>::adopt(new UOffscreen(bitmap, nullptr));
    auto view = IPtr<UView>::adopt(new UView(URect(0, 0, 120, 120), ConstString("curve")));
    view->setOwnedDrawDevice(offscreen);
    auto arch = curve(UPoint(10, 10), UPoint(10, 110), UPoint(110, 110), UPoint(110, 10));
    {
        // The port's scope ends before any pixel is read.
        UDrawPort port(view);
        arch->draw(port, 5, 1);
    }
    // The mask drops the top byte, and a pixel that can't be read counts as not green.
    auto green = [&](int32_t x, int32_t y) {
        uint32_t value = 0;
        return bitmap->getPixel(Point(x, y), value) && (value & 0xFFFFFFu) == 0x00FF00u;
    };
    // The top of the arch: (10 + 330 + 330 + 10) / 8 = 85.
    EXPECT_TRUE(green(60, 85));
    EXPECT_TRUE(green(10, 10));
    EXPECT_FALSE(green(60, 60));
    // Clears the solid arch, so the count below sees only the dashes.
    bitmap->fill(UColor(uint32_t(0)));
    {
        UDrawPort port(view);
        arch->drawDashed(port, 7, 8);
    }
    int32_t lit = 0;
    for (int32_t x = 0; x < 120; ++x)
        for (int32_t y = 0; y < 120; ++y)
            lit += green(x, y) ? 1 : 0;
    // The count is only bracketed, so the test doesn't depend on where each dash starts.
    EXPECT_GT(lit, 40);
    EXPECT_LT(lit, 200);
}

// A thick curve whose pushed control points pass the ends of the range runs there: its points
// beyond the range were converted back to coordinates with an overflow.
TEST(MBezierCurve, AThickCurveAtTheEndsOfTheRangeIsDrawnThere)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    auto bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(40, 40), 32));
    ASSERT_TRUE(bitmap->hasPixels());
    auto offscreen = IPtr<UOffscreen>::adopt(new UOffscreen(bitmap, nullptr));
    auto view = IPtr<UView>::adopt(new UView(URect(0, 0, 40, 40), ConstString("curve")));
    view->setOwnedDrawDevice(offscreen);
    int32_t lit = 0;
    // The curves hug the greatest y, the least x, and the corner of greatest x and least y, with
    // control points on the very ends of the range.
    const IPtr<MBezierCurve> curves[] = {
        curve(UPoint(10, kMax - 1), UPoint(10, kMax), UPoint(30, kMax), UPoint(30, kMax - 1)),
        curve(UPoint(kMin + 1, 10), UPoint(kMin, 10), UPoint(kMin, 30), UPoint(kMin + 1, 30)),
        curve(UPoint(kMax, kMin + 2), UPoint(kMax, kMin), UPoint(kMax - 40, kMin), UPoint(kMax - 40, kMin + 2))};
    for (const auto& c : curves) {
        bitmap->fill(UColor(uint32_t(0)));
        {
            UDrawPort port(view);
            c->draw(port, 6, 3);
        }
        for (int32_t x = 0; x < 40; ++x)
            for (int32_t y = 0; y < 40; ++y) {
                uint32_t value = 0;
                // Any colour counts here. A coordinate that wrapped round the range could land
                // among these 40 by 40 pixels.
                lit += bitmap->getPixel(Point(x, y), value) && (value & 0xFFFFFFu) != 0;
            }
    }
    EXPECT_EQ(lit, 0) << "each curve lies far outside the bitmap";
}

TEST(MBezierCurve, BinaryFormHoldsFourPointsAndTheTiedFlag)
{
    auto c = curve(UPoint(1, -2), UPoint(3, 4), UPoint(-5, 6), UPoint(7, 8));
    // Tying moves control point 2 from (-5, 6) to (3, 4) before writing, which is why the copy is
    // expected to have (3, 4) there.
    c->setControlPointsTied(true, true);
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(c->writeBinary(writer));
    }
    // Four points of two 4-byte coordinates make 32 bytes, and the flag takes 2 more.
    EXPECT_EQ(stream->getSize(), 4 * 8 + 2);
    stream->rewind();
    auto read = IPtr<MBezierCurve>::adopt(new MBezierCurve);
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    ASSERT_TRUE(read->readBinary(reader));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getStartPoint, *read), UPoint(1, -2));
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getControlPoint2, *read), UPoint(3, 4));
    EXPECT_TRUE(read->areControlPointsTied());
    // 20 bytes hold two whole points and half of the third, so the read breaks off in the middle.
    auto truncated = IPtr<FMemoryStream>::adopt(new FMemoryStream(const_cast<void*>(static_cast<const void*>(stream->getData())), 20));
    auto untouched = IPtr<MBezierCurve>::adopt(new MBezierCurve(UPoint(9, 9)));
    PlainStreamContext shortReader(*truncated, CmStreamContext::kReading);
    EXPECT_FALSE(untouched->readBinary(shortReader));
    // A failed read changes nothing: the start keeps (9, 9) although the stored start was complete
    // in the short stream.
    EXPECT_EQ(pointOf(&MBezierCurveAbstract::getStartPoint, *untouched), UPoint(9, 9));
}

} // namespace
} // namespace vorn
