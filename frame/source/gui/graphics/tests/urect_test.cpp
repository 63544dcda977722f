// Tests of URect and UPoint: construction, attribute and binary forms, class records.
#include "gui/graphics/urect.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/fattributes.h"
#include "collect/tests/streamprobe.h"

#include <gtest/gtest.h>

namespace vorn {

// Checks the rectangle and point classes against values written out as numbers. The rectangle
// cases run from construction and hit testing through the strips left by a move to the stored
// forms in memory streams and attribute containers. Stream cases rewind between writing and
// reading, because both work from the stream's one position. The last case makes both classes by
// name through the class registry.
TEST(URect, KeepsUnsortedCoordinatesAndCountsAsEmpty)
{
    URect r(10, 20, 5, 5);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.bottom, 5);
    EXPECT_TRUE(r.isEmpty());
    // This form takes the top left point, then width and height: 3 + 10 gives right 13 and 4 + 20
    // gives bottom 24.
    EXPECT_TRUE(URect(Point(3, 4), 10, 20).equals(Rect(3, 4, 13, 24)));
    EXPECT_TRUE(URect(7, 8).equals(Rect(0, 0, 7, 8)));
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(r.clone());
    EXPECT_TRUE(static_cast<URect*>(copy.get())->equals(r));
    EXPECT_FALSE(copy->isEqual(&r)); // catalogued equality is identity
}

TEST(URect, HalfOpenContainmentAndEdgeContact)
{
    URect r(0, 0, 10, 10);
    EXPECT_TRUE(r.pointInside(Point(9, 9)));
    // The right and bottom edges lie outside, so (9, 9) is the last whole point within a 10 by 10
    // rectangle.
    EXPECT_FALSE(r.pointInside(Point(10, 10)));
    // The two rectangles share just the edge x = 10, and intersects counts that contact although
    // no point lies inside both.
    EXPECT_TRUE(Rect::intersects(r, URect(10, 0, 20, 10)));
}

TEST(URect, SplitMoveGivesTheUncoveredStripsAndTheOverlap)
{
    struct Case
    {
        Rect from;
        Rect to;
        Rect stripA;
        Rect stripB;
        Rect overlap;
    };
    // In the first case the 10 by 10 rectangle moves by (3, 4): strip A is the full-width band of
    // 4 rows (40 pixels), strip B the 3 columns beside the overlap (18), and the overlap holds the
    // other 42, so the parts make up all 100.
    const Case cases[] = {
        // Down and right, and the reverse.
        {{0, 0, 10, 10}, {3, 4, 13, 14}, {0, 0, 10, 4}, {0, 4, 3, 10}, {3, 4, 10, 10}},
        {{3, 4, 13, 14}, {0, 0, 10, 10}, {3, 10, 13, 14}, {10, 4, 13, 10}, {3, 4, 10, 10}},
        // Up and right, down and left.
        {{0, 10, 10, 20}, {2, 5, 12, 15}, {0, 15, 10, 20}, {0, 10, 2, 15}, {2, 10, 10, 15}},
        {{5, 0, 15, 10}, {0, 3, 10, 13}, {5, 0, 15, 3}, {10, 3, 15, 10}, {5, 3, 10, 10}},
        // Apart, and not moved: no strips, the overlap is the rectangle itself.
        {{0, 0, 10, 10}, {30, 30, 40, 40}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 10, 10}},
        {{4, 4, 14, 14}, {4, 4, 14, 14}, {0, 0, 0, 0}, {0, 0, 0, 0}, {4, 4, 14, 14}},
    };
    for (const Case& c : cases) {
        Rect a, b, overlap;
        URect(c.from).splitMove(c.to, a, b, overlap);
        EXPECT_TRUE(a.equals(c.stripA)) << c.from.left << "," << c.from.top << " -> " << c.to.left << "," << c.to.top;
        EXPECT_TRUE(b.equals(c.stripB)) << c.from.left << "," << c.from.top << " -> " << c.to.left << "," << c.to.top;
        EXPECT_TRUE(overlap.equals(c.overlap)) << c.from.left << "," << c.from.top;
    }
}

TEST(URect, NormalizeSortsTheCornersAndSetCornersTakesTwoPoints)
{
    URect r(10, 20, 0, 5);
    r.normalize();
    EXPECT_TRUE(r.equals(Rect(0, 5, 10, 20)));
    r.normalize();
    EXPECT_TRUE(r.equals(Rect(0, 5, 10, 20)));
    // The points are taken as given: left 7 stays greater than right 1 until normalize is called.
    r.setCorners(Point(7, 8), Point(1, 2));
    EXPECT_TRUE(r.equals(Rect(7, 8, 1, 2)));
}

TEST(URect, BinaryFormIsTopLeftBottomRight)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(URect(1, 2, 3, 4).writeBinary(writer));
    }
    stream->rewind();
    PlainStreamContext raw(*stream, CmStreamContext::kReading);
    FStreamer& s = raw.getStreamer();
    // Reading bare integers pins the order in the stream. A round trip alone could not, since a
    // reader and writer with the same wrong order would still agree.
    int32_t values[4] = {};
    for (int32_t& v : values)
        ASSERT_TRUE(s.readInt32(v));
    EXPECT_EQ(values[0], 2);
    EXPECT_EQ(values[1], 1);
    EXPECT_EQ(values[2], 4);
    EXPECT_EQ(values[3], 3);
    stream->rewind();
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    URect back;
    EXPECT_TRUE(back.readBinary(reader));
    EXPECT_TRUE(back.equals(Rect(1, 2, 3, 4)));
}

TEST(URect, ShortReadGivesZeroForMissingCoordinates)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        // One of four integers is present. It lands in top, and the old 9s of the other three must
        // give way to 0.
        writer.getStreamer().writeInt32(7);
    }
    stream->rewind();
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    URect r(9, 9, 9, 9);
    r.readBinary(reader);
    EXPECT_TRUE(r.equals(Rect(0, 7, 0, 0)));
}

TEST(URect, RestoreKeepsCoordinatesWhoseAttributesAreMissing)
{
    IPtr<FAttributes> a = IPtr<FAttributes>::adopt(new FAttributes);
    // Left and bottom are given, so top 2 and right 3 must survive, and restore still reports
    // success.
    a->setInt("L", -5);
    a->setInt("B", 50);
    URect r(1, 2, 3, 4);
    EXPECT_TRUE(r.restore(*a));
    EXPECT_TRUE(r.equals(Rect(-5, 2, 3, 50)));

    IPtr<FAttributes> b = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_TRUE(URect(1, 2, 3, 4).store(*b));
    EXPECT_EQ(b->getIntValue("L"), 1);
    EXPECT_EQ(b->getIntValue("T"), 2);
    EXPECT_EQ(b->getIntValue("R"), 3);
    EXPECT_EQ(b->getIntValue("B"), 4);
}

TEST(UPoint, AttributeAndStreamerForms)
{
    IPtr<FAttributes> a = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_TRUE(UPoint(3, -4).store(*a));
    EXPECT_EQ(a->getIntValue("H"), 3);
    EXPECT_EQ(a->getIntValue("V"), -4);
    UPoint p;
    EXPECT_TRUE(p.restore(*a));
    EXPECT_EQ(p, Point(3, -4));

    IPtr<FMemoryStream> stream = newMemoryStream();
    PlainStreamContext context(*stream, CmStreamContext::kWriting);
    EXPECT_TRUE(UPoint(11, 12).writeTo(context.getStreamer()));
    // Two 32-bit coordinates take 8 bytes, with no header before them.
    EXPECT_EQ(stream->tell(), 8);
    stream->rewind();
    UPoint q;
    EXPECT_TRUE(q.readFrom(context.getStreamer()));
    EXPECT_EQ(q, Point(11, 12));
}

TEST(URect, ClassRegistryCreatesZeroObjects)
{
    for (const char* name : {"URect", "UPoint"}) {
        FUnknown* made = ClassFactory::instance()->createInstanceByName(name);
        ASSERT_NE(made, nullptr) << name;
        CmObject* object = toCmObject(made);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->className(), name);
        EXPECT_TRUE(object->isTypeOf("FObject"));
        // With false as the second argument the name of a base class no longer matches.
        EXPECT_FALSE(object->isTypeOf("CmObject", false));
        if (object->isA("URect"))
            EXPECT_TRUE(static_cast<URect*>(object)->equals(Rect()));
        else
            EXPECT_EQ(*static_cast<UPoint*>(object), Point());
        // Gives back the reference that creation handed out.
        made->release();
    }
    EXPECT_EQ(URect::metaClass.base, &CmObject::metaClass);
}

} // namespace vorn
