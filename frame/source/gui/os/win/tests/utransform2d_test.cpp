// Tests of UTransform2D: mapping, inverse mapping, rectangles, translation, scaling and cloning.
#include "gui/os/win/utransform2d.h"

#include "base/classfactory.h"
#include "gui/graphics/udrawdevice.h"

#include <gtest/gtest.h>

namespace vorn {

// Each coordinate is multiplied by its scale before the offset is added. In the third case x is 3
// * 2 + 10 = 16, where adding first would give 26. The last case covers negative values: 2 * 3 - 5
// = 1 and 3 * -2 + 7 = 1.
TEST(UTransform2D, MapsByScaleThenOffset)
{
    struct Case
    {
        int32_t offsetX, offsetY, scaleX, scaleY;
        Point in;
        Point out;
    };
    const Case cases[] = {
        {10, 20, 1, 1, Point(0, 0), Point(10, 20)},
        {10, 20, 1, 1, Point(5, 5), Point(15, 25)},
        {10, 0, 2, 1, Point(3, 4), Point(16, 4)},
        {-5, 7, 3, -2, Point(2, 3), Point(1, 1)},
    };
    for (const Case& c : cases) {
        UTransform2D t(Point(c.offsetX, c.offsetY));
        t.scaleBy(Point(c.scaleX, c.scaleY));
        Point p = c.in;
        t.transform(p);
        EXPECT_EQ(p, c.out) << c.in.x << "," << c.in.y;
    }
}

// The inverse undoes transform only while the scale is 1, as the second half shows with an exact
// round trip.
TEST(UTransform2D, InverseDividesBeforeSubtracting)
{
    UTransform2D scaled(Point(10, 0));
    scaled.scaleBy(Point(2, 1));
    Point p(16, 0);
    scaled.inverseTransform(p);
    EXPECT_EQ(p.x, -2); // 16 / 2 - 10, not back to 3

    UTransform2D plain(Point(10, 20));
    Point q(7, -3);
    plain.transform(q);
    plain.inverseTransform(q);
    EXPECT_EQ(q, Point(7, -3));
}

TEST(UTransform2D, RectanglesMapCornerByCorner)
{
    UTransform2D t(Point(10, 20));
    Rect r(0, 0, 5, 5);
    t.transformRect(r);
    EXPECT_EQ(r, Rect(10, 20, 15, 25));
    t.inverseTransformRect(r);
    EXPECT_EQ(r, Rect(0, 0, 5, 5));
}

// Translations add up (3 - 1 = 2, 4 + 1 = 5) and scales multiply (2 * 2 = 4, 3 * 1 = 3). Scaling
// leaves the offset as it was, and reset returns to the identity mapping.
TEST(UTransform2D, TranslateScaleAndReset)
{
    UTransform2D t;
    t.translate(Point(3, 4));
    t.translate(Point(-1, 1));
    t.scaleBy(Point(2, 3));
    t.scaleBy(Point(2, 1));
    EXPECT_EQ(t.offsetX, 2);
    EXPECT_EQ(t.offsetY, 5);
    EXPECT_EQ(t.scaleX, 4);
    EXPECT_EQ(t.scaleY, 3);
    t.reset();
    Point p(9, 9);
    t.transform(p);
    EXPECT_EQ(p, Point(9, 9));
}

// Only the final sum is held to the 32-bit range, not the product before it. In the fourth case
// 1500000000 * 2 is already too large for 32 bits, yet adding -2000000000 gives an exact
// 1000000000. The last case reaches INT32_MAX without passing it.
TEST(UTransform2D, MappedCoordinatesBeyondTheRangeAreHeldAtItsEnds)
{
    struct Case
    {
        Point offset, scale, in, out;
    };
    const Case cases[] = {
        {Point(100, -100), Point(1, 1), Point(INT32_MAX, INT32_MIN), Point(INT32_MAX, INT32_MIN)},
        {Point(-100, 100), Point(1, 1), Point(INT32_MIN, INT32_MAX), Point(INT32_MIN, INT32_MAX)},
        {Point(10, 0), Point(3, -2), Point(1000000000, 2000000000), Point(INT32_MAX, INT32_MIN)},
        {Point(-2000000000, 0), Point(2, 1), Point(1500000000, 7), Point(1000000000, 7)},
        {Point(5, 6), Point(1, 1), Point(INT32_MAX - 5, INT32_MIN + 6), Point(INT32_MAX, INT32_MIN + 12)},
    };
    for (const Case& c : cases) {
        UTransform2D t(c.offset);
        t.scaleBy(c.scale);
        Point p = c.in;
        t.transform(p);
        EXPECT_EQ(p, c.out) << c.in.x << ", " << c.in.y;
    }
}

// A zero scale leaves x undivided, so only the offset is subtracted. For y, INT32_MIN / -1 is
// 2147483648, one more than 32 bits can hold, and taking off the offset of 1 gives INT32_MAX.
TEST(UTransform2D, ZeroScaleDoesNotDivideByZero)
{
    UTransform2D t(Point(1, 1));
    t.scaleBy(Point(0, -1));
    Point p(INT32_MIN, INT32_MIN);
    t.inverseTransform(p);
    EXPECT_EQ(p.x, INT32_MAX); // INT32_MIN - 1, wrapped
    EXPECT_EQ(p.y, INT32_MAX);
}

TEST(UTransform2D, CloneCopiesTheFourValuesAndTypeTestsFollowTheBases)
{
    UTransform2D t(Point(7, 8));
    t.scaleBy(Point(2, 5));
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(t.clone());
    ASSERT_TRUE(copy->isA("UTransform2D"));
    auto* c = static_cast<UTransform2D*>(copy.get());
    EXPECT_EQ(c->offsetX, 7);
    EXPECT_EQ(c->offsetY, 8);
    EXPECT_EQ(c->scaleX, 2);
    EXPECT_EQ(c->scaleY, 5);
    // With true the test accepts base classes too, while false accepts the exact class alone.
    EXPECT_TRUE(t.isTypeOf("CmObject", true));
    EXPECT_TRUE(t.isTypeOf("FObject", true));
    EXPECT_FALSE(t.isTypeOf("CmObject", false));
    const MetaClass* record = ClassFactory::instance()->findByName("UTransform2D");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isDerivedFrom("CmObject"));
}

TEST(UDrawDevice, ClassRecordIsAbstractAndDerivesFromCmObject)
{
    EXPECT_STREQ(UDrawDevice::metaClass.className, "UDrawDevice");
    // A null create function marks the class as abstract, though the factory still finds its
    // record by name.
    EXPECT_EQ(UDrawDevice::metaClass.create, nullptr);
    EXPECT_TRUE(UDrawDevice::metaClass.isDerivedFrom("CmObject"));
    EXPECT_EQ(ClassFactory::instance()->findByName("UDrawDevice"), &UDrawDevice::metaClass);
}

} // namespace vorn
