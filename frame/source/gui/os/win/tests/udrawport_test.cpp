// Tests of UDrawPort: the mapping of coordinates onto the device, the clip it keeps and gives
// back, and scaled fonts; and of the window's screen device.
#include "gui/os/win/udrawport.h"

#include "gui/app/uoverlaywindow.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/os/win/uscreen.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

// A root view drawing into a 200 x 100 bitmap, with a child at (10, 20).
class DrawPortTest : public ::testing::Test
{
protected:
    // Builds the chain from the pixels up: the offscreen draws into the bitmap, the root draws on
    // the offscreen, and the child has no device of its own, so a port for it has to find the
    // root's. Zeroed pixels let the tests recognise what was never drawn on.
    void SetUp() override
    {
        bitmap = new UDIBitmap(Point(200, 100), 32);
        ASSERT_TRUE(bitmap->hasPixels());
        bitmap->fill(UColor(uint32_t(0)));
        offscreen = new UOffscreen(bitmap, nullptr);
        root = new UView(URect(0, 0, 200, 100), ConstString("root"));
        root->setOwnedDrawDevice(offscreen);
        child = new UView(URect(10, 20, 110, 80), ConstString("child"));
        root->addView(child);
    }
    void TearDown() override
    {
        // The child is not released here, because it goes with the root that holds it. The
        // offscreen and bitmap follow, each giving up the fixture's own reference.
        root->release();
        offscreen->release();
        bitmap->release();
    }
    uint32_t pixel(int32_t x, int32_t y)
    {
        uint32_t value = 0;
        EXPECT_TRUE(bitmap->getPixel(Point(x, y), value));
        // The top byte is dropped so that results compare with plain 24-bit colours, whatever
        // drawing leaves in it.
        return value & 0xFFFFFFu;
    }

    UDIBitmap* bitmap = nullptr;
    UOffscreen* offscreen = nullptr;
    UView* root = nullptr;
    UView* child = nullptr;
};

} // namespace

TEST_F(DrawPortTest, FillRectLandsAtTheViewsPlaceOnTheDevice)
{
    {
        UDrawPort port(child);
        ASSERT_EQ(port.getDevice(), offscreen);
        EXPECT_EQ(port.getTransform().offsetX, 10);
        EXPECT_EQ(port.getTransform().offsetY, 20);
        port.setBrush(UBrush(UColor(uint32_t(0xFF0000))));
        // Right and bottom edges are exclusive: 0 to 5 moved by (10, 20) covers columns 10 to 14
        // and rows 20 to 24, so column 15 below stays 0.
        port.fillRect(URect(0, 0, 5, 5));
    }
    EXPECT_EQ(pixel(10, 20), 0xFF0000u);
    EXPECT_EQ(pixel(14, 24), 0xFF0000u);
    EXPECT_EQ(pixel(15, 24), 0u);
    EXPECT_EQ(pixel(9, 20), 0u);
}

TEST_F(DrawPortTest, DrawingStaysInsideTheViewAndTheClipComesBack)
{
    URect before;
    // Kept for the comparison at the end, after the port has changed the device's clip several
    // times.
    offscreen->getClipRect(before);
    {
        UDrawPort port(child);
        URect clip;
        port.getClipRect(clip);
        // The clip is reported in the view's own coordinates: 110 - 10 = 100 wide and 80 - 20 = 60
        // high.
        EXPECT_TRUE(clip.equals(Rect(0, 0, 100, 60)));
        port.setBrush(UBrush(UColor(uint32_t(0x00FF00))));
        port.fillRect(URect(-50, -50, 500, 500));
        // A wider clip cannot widen drawing beyond the view; one wholly outside becomes empty.
        port.setClipRect(URect(-100, -100, 1000, 1000));
        port.getClipRect(clip);
        EXPECT_TRUE(clip.equals(Rect(0, 0, 100, 60)));
        port.setClipRect(URect(300, 300, 400, 400));
        // Read from the device rather than the port, to see that an empty intersection is stored
        // with its edges in order and not with right below left.
        offscreen->getClipRect(clip);
        EXPECT_GE(clip.right, clip.left);
        EXPECT_GE(clip.bottom, clip.top);
        EXPECT_TRUE(clip.isEmpty());
    }
    EXPECT_EQ(pixel(10, 20), 0x00FF00u);
    // The last pixel inside the view: 10 + 99 = 109 and 20 + 59 = 79. One column further must be
    // untouched.
    EXPECT_EQ(pixel(109, 79), 0x00FF00u);
    EXPECT_EQ(pixel(110, 79), 0u);
    EXPECT_EQ(pixel(9, 19), 0u);
    URect after;
    offscreen->getClipRect(after);
    // The port was left with an empty clip, and its end still has to put back the one it found.
    EXPECT_TRUE(after.equals(before));
}

TEST_F(DrawPortTest, LinesAreMappedInPlaceAndDistancesOnlyScaled)
{
    UDrawPort port(child);
    int32_t values[] = {0, 0, 5, 5};
    // The 4 counts numbers, not points. The array is rewritten in place, (5, 5) becoming (15, 25),
    // so a caller that needs its own coordinates afterwards has to keep a copy.
    port.drawLines(values, 4);
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(values[1], 20);
    EXPECT_EQ(values[2], 15);
    EXPECT_EQ(values[3], 25);
    port.moveTo(UPoint(1, 1));
    // moveTo() maps (1, 1) to (11, 21). The distance gets no offset, which gives (16, 26); adding
    // the offset again would give (26, 46).
    port.moveBy(UPoint(5, 5));
    EXPECT_EQ(offscreen->getPenPosition().x, 16);
    EXPECT_EQ(offscreen->getPenPosition().y, 26);
    UPolygon polygon;
    polygon.addPoint(1, 2);
    port.framePolygon(polygon);
    EXPECT_EQ(polygon.pointAt(0), Point(1, 2)) << "the caller's polygon is not moved";
}

TEST_F(DrawPortTest, ScaledDistancesWrapInsteadOfOverflowing)
{
    UDrawPort port(child);
    port.scaleBy(UPoint(2, 3));
    port.moveTo(UPoint(0, 0));
    const Point start = offscreen->getPenPosition();
    // Twice INT32_MAX is 4294967294, which is -2 in 32 bits, so the pen moves two pixels to the
    // left. Signed overflow would be undefined, so the mapping has to wrap.
    port.moveBy(UPoint(INT32_MAX, INT32_MIN + 1));
    const Point end = offscreen->getPenPosition();
    // Differences and expected values are taken as unsigned numbers, where wrapping is defined;
    // the same sums on signed values could overflow in the test itself.
    EXPECT_EQ(uint32_t(end.x) - uint32_t(start.x), uint32_t(INT32_MAX) * 2u);
    EXPECT_EQ(uint32_t(end.y) - uint32_t(start.y), uint32_t(INT32_MIN + 1) * 3u);
}

TEST_F(DrawPortTest, TilingAlongARectangleFarLongerThanTheClipKeepsItsPhase)
{
    auto tile = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 2), 32));
    // Four different colours, so that a tile shifted by one pixel in either direction gives a
    // wrong value.
    const uint32_t colours[2][2] = {{0x112233u, 0x445566u}, {0x778899u, 0xAABBCCu}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            tile->setPixel(Point(x, y), 0xFF000000u | colours[y][x]);
    {
        UDrawPort port(root);
        // From an odd left edge to the end of the range: the tiles start there, not at the clip.
        port.drawBitmapTiledHorizontally(tile.get(), URect(-1999999999, 5, INT32_MAX, 7), URect(0, 0, 200, 100));
        // The height is 4294967295, more than int32_t holds. The top edge is even, so row y shows
        // tile row y % 2.
        port.drawBitmapTiledVertically(tile.get(), URect(31, INT32_MIN, 33, INT32_MAX), URect(0, 0, 200, 100));
    }
    // The step of 7 is odd, so the samples fall on even and odd columns in turn and check both
    // phases.
    for (int32_t x = 0; x < 200; x += 7) {
        if (x == 31 || x == 32)
            continue;
        EXPECT_EQ(pixel(x, 5), colours[0][(x + 1) % 2]) << x;
        EXPECT_EQ(pixel(x, 6), colours[1][(x + 1) % 2]) << x;
        EXPECT_EQ(pixel(x, 7), 0u) << x;
    }
    for (int32_t y = 0; y < 100; y += 3) {
        EXPECT_EQ(pixel(31, y), colours[y % 2][0]) << y;
        EXPECT_EQ(pixel(32, y), colours[y % 2][1]) << y;
        // Column 33 is just right of the vertical strip. Rows 5 and 6 there belong to the
        // horizontal one, and (33 + 1) % 2 = 0 picks its tile column 0.
        EXPECT_EQ(pixel(33, y), y == 5 || y == 6 ? colours[y - 5][0] : 0u) << y;
    }
}

TEST_F(DrawPortTest, ThreePartMiddlesFarLongerThanTheClipKeepTheirPhase)
{
    // Columns (rows) 0 and 3 are the caps, 1 and 2 the repeated middle.
    auto strip = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(4, 4), 32));
    // The column sets the base colour and the row number is added to it below, so a pixel tells
    // both its source column and its source row.
    const uint32_t colours[4] = {0x111111u, 0x224466u, 0x336699u, 0x444444u};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            strip->setPixel(Point(x, y), 0xFF000000u | (colours[x] + uint32_t(y)));
    {
        UDrawPort port(root);
        // The left cap takes one column, so the middle starts at -1999999998, an even number.
        // Column 0 therefore shows source column 1 and column 7 shows source column 2.
        port.drawThreePartHorizontal(URect(-1999999999, 5, INT32_MAX, 9), URect(0, 0, 200, 100), strip.get(),
                                     URect(1, 0, 1, 0), 0, -1);
        port.drawThreePartVertical(URect(150, INT32_MIN, 154, 2000000000), URect(0, 0, 200, 100), strip.get(),
                                   URect(0, 1, 0, 1), 0, -1);
    }
    // Stops before column 150, where the vertical strip begins. Row 5 is the top row of the band,
    // so nothing is added to the base colour.
    for (int32_t x = 0; x < 150; x += 7)
        EXPECT_EQ(pixel(x, 5), colours[1 + x % 2]) << x;
    // The middle starts one below INT32_MIN, an odd row: rows alternate from source row 1.
    for (int32_t y = 10; y < 100; y += 3)
        EXPECT_EQ(pixel(150, y), colours[0] + uint32_t(1 + (y + 1) % 2)) << y;
}

TEST_F(DrawPortTest, FontSizeFollowsTheVerticalScale)
{
    UDrawPort port(child);
    UFont font;
    font.setSize(10);
    port.setFont(font);
    EXPECT_EQ(offscreen->getFont().size, 10);
    // The scale differs by axis so that the result shows which one counts: 10 x 2 = 20 follows the
    // vertical factor, where the horizontal one would leave 10.
    port.scaleBy(UPoint(1, 2));
    UPoint scale;
    port.getScale(scale);
    EXPECT_EQ(scale.y, 2);
    port.setFont(font);
    EXPECT_EQ(offscreen->getFont().size, 20);
    // The scaling is done for the device and must not reach the caller's font, or setting it
    // repeatedly would make it grow.
    EXPECT_EQ(font.size, 10);
}

TEST_F(DrawPortTest, EraseRectFillsWithTheBackgroundBrush)
{
    {
        UDrawPort port(child);
        port.eraseRect(URect(0, 0, 3, 3));
    }
    const uint32_t background = child->getBackgroundBrush().getColor().getRGB();
    // The bitmap starts out as 0, so with a background of 0 the pixel check below would pass
    // without anything being erased.
    ASSERT_NE(background, 0u);
    EXPECT_EQ(pixel(10, 20), background);
    EXPECT_EQ(pixel(13, 20), 0u);
}

TEST_F(DrawPortTest, ViewWithoutDeviceGivesAPortThatDrawsNothing)
{
    // This view has neither a parent nor a device of its own, so there is nothing a port could
    // draw on.
    UView* loose = new UView(URect(0, 0, 10, 10), ConstString(""));
    {
        UDrawPort port(loose);
        EXPECT_EQ(port.getDevice(), nullptr);
        port.fillRect(URect(0, 0, 5, 5));
        // Starts as a rectangle that is not empty, so the check shows that the port really wrote
        // an empty one.
        URect clip(1, 1, 2, 2);
        port.getClipRect(clip);
        EXPECT_TRUE(clip.isEmpty());
        EXPECT_EQ(port.getStringWidth(u"abc"), 0);
    }
    loose->release();
}

// A view whose client area lies inset inside its frame, as a bordered control's does.
class InsetView : public UView
{
public:
    // The size is computed in this constructor because a virtual call made while the base is being
    // constructed does not reach the override. The inset has to be set by then, which the
    // initializer list ensures.
    InsetView(const URect& frame, int32_t inset) : UView(frame, ConstString("inset")), inset_(inset)
    {
        updateSizeFromFrame();
    }
    void updateSizeFromFrame() override
    {
        // The client area is given in frame coordinates: a frame of 100 x 60 with an inset of 4
        // gives (4, 4, 96, 56), that is 92 x 52.
        sizeRect_ = URect(inset_, inset_, frameRect_.getWidth() - inset_, frameRect_.getHeight() - inset_);
    }

private:
    int32_t inset_;
};

TEST_F(DrawPortTest, PortStartsInContentCoordinatesAndEndDrawReachesTheFrame)
{
    // At (10, 20) in the root, 100 x 60, its client area inset by 4: client origin at (14, 24).
    auto* inset = new InsetView(URect(10, 20, 110, 80), 4);
    // The child has the same frame and is taken out first. After removeView() its reference is the
    // test's to give up, so it is released and the pointer cleared.
    root->removeView(child);
    child->release();
    child = nullptr;
    root->addView(inset);
    {
        UDrawPort port(inset);
        EXPECT_NE(port.getFlags() & UDrawPort::kContentCoordinates, 0);
        // Callers that ask for content coordinates on a fresh port draw where they did before.
        port.beginDraw();
        // A second call must not add the inset again: the offset stays at 14 and does not become
        // 18.
        port.beginDraw();
        EXPECT_EQ(port.getTransform().offsetX, 14);
        EXPECT_EQ(port.getTransform().offsetY, 24);

        port.endDraw();
        EXPECT_EQ(port.getFlags() & UDrawPort::kContentCoordinates, 0);
        EXPECT_EQ(port.getTransform().offsetX, 10);
        EXPECT_EQ(port.getTransform().offsetY, 20);
        URect clip;
        port.getClipRect(clip);
        EXPECT_TRUE(clip.equals(Rect(0, 0, 100, 60)));
        port.setBrush(UBrush(UColor(uint32_t(0xFF0000))));
        port.fillRect(URect(-50, -50, 500, 500));
        // A repeated endDraw() has no effect either; subtracting the inset twice would give an
        // offset of 6.
        port.endDraw();
        EXPECT_EQ(port.getTransform().offsetX, 10);

        port.beginDraw();
        EXPECT_EQ(port.getTransform().offsetX, 14);
        EXPECT_EQ(port.getTransform().offsetY, 24);
        port.getClipRect(clip);
        // The inset comes off both sides: 100 - 2 x 4 = 92 and 60 - 2 x 4 = 52.
        EXPECT_TRUE(clip.equals(Rect(0, 0, 92, 52)));
        port.setBrush(UBrush(UColor(uint32_t(0x00FF00))));
        port.fillRect(URect(-50, -50, 500, 500));
    }
    // The frame is red, the client area green, nothing outside the frame.
    EXPECT_EQ(pixel(10, 20), 0xFF0000u);
    EXPECT_EQ(pixel(109, 79), 0xFF0000u);
    EXPECT_EQ(pixel(13, 23), 0xFF0000u);
    // The green area runs from 14 to 14 + 92 - 1 = 105 across and from 24 to 24 + 52 - 1 = 75
    // down. The pixels checked on either side of it keep the red of the first fill.
    EXPECT_EQ(pixel(14, 24), 0x00FF00u);
    EXPECT_EQ(pixel(105, 75), 0x00FF00u);
    EXPECT_EQ(pixel(106, 76), 0xFF0000u);
    EXPECT_EQ(pixel(110, 80), 0u);
    EXPECT_EQ(pixel(9, 19), 0u);
}

TEST_F(DrawPortTest, SwitchingCoordinatesKeepsTheDeviceClipOfWhenThePortWasMade)
{
    auto* inset = new InsetView(URect(10, 20, 110, 80), 4);
    root->addView(inset);
    // Set before the port is made, because this is the clip that both coordinate systems must stay
    // within and that the port puts back at its end.
    offscreen->setClipRect(URect(0, 0, 50, 50));
    URect clip;
    {
        UDrawPort port(inset);
        port.endDraw();
        port.getClipRect(clip);
        EXPECT_TRUE(clip.equals(Rect(0, 0, 40, 30))) << "the frame within the device clip moved by (-10, -20)";
        port.beginDraw();
        port.getClipRect(clip);
        // The same device clip seen from the client origin: 50 - 14 = 36 and 50 - 24 = 26.
        EXPECT_TRUE(clip.equals(Rect(0, 0, 36, 26)));
    }
    offscreen->getClipRect(clip);
    EXPECT_TRUE(clip.equals(Rect(0, 0, 50, 50)));
}

TEST_F(DrawPortTest, SwitchingCoordinatesOnAScaledPortMovesByTheScaledInset)
{
    auto* inset = new InsetView(URect(10, 20, 110, 80), 4);
    root->addView(inset);
    UDrawPort port(inset);
    // Unequal factors show whether the inset is scaled on each axis separately: 4 x 2 = 8 pixels
    // across and 4 x 3 = 12 down.
    port.scaleBy(UPoint(2, 3));
    UPoint clientOrigin(0, 0);
    // The device position of the client origin is recorded while the port is still in content
    // coordinates; both later switches are measured against it.
    port.getTransform().transform(clientOrigin);
    port.endDraw();
    // The client origin is at (4, 4) of the frame and reaches the device where it did.
    UPoint framePoint(4, 4);
    port.getTransform().transform(framePoint);
    EXPECT_EQ(framePoint.x, clientOrigin.x);
    EXPECT_EQ(framePoint.y, clientOrigin.y);
    port.beginDraw();
    UPoint again(0, 0);
    port.getTransform().transform(again);
    EXPECT_EQ(again.x, clientOrigin.x);
    EXPECT_EQ(again.y, clientOrigin.y);
}

TEST_F(DrawPortTest, ScrolledContentDrawsItsContentCoordinatesWhereTheyShow)
{
    // Content scrolled by (30, 10): its frame sits at minus the scroll position.
    auto* content = new UView(URect(-30, -10, 270, 190), ConstString("content"));
    root->addView(content);
    {
        UDrawPort port(content);
        port.beginDraw();
        URect clip;
        port.getClipRect(clip);
        // The root shows 200 x 100 of the content, whose coordinates there start at (30, 10), so
        // the clip ends at (230, 110).
        EXPECT_TRUE(clip.equals(Rect(30, 10, 230, 110))) << "the part of the content that shows";
        port.setBrush(UBrush(UColor(uint32_t(0x0000FF))));
        // Content point (30, 10) falls on device pixel (0, 0), so the 5 x 5 square ends at pixel
        // (4, 4).
        port.fillRect(URect(30, 10, 35, 15));
    }
    EXPECT_EQ(pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(pixel(4, 4), 0x0000FFu);
    EXPECT_EQ(pixel(5, 5), 0u);
}

TEST_F(DrawPortTest, ShapesReachingTheEndsOfTheRangeDrawTheirVisiblePart)
{
    // The content of a view scrolled two thousand million pixels on, laid over the child: its
    // coordinates run from one end of the range to the other, and the port's offset is large.
    auto* far = new UView(URect(-2000000000, 0, 147483647, 100), ConstString("far"));
    // Inside the child, the far view starts at device x = 10 - 2000000000 = -1999999990. Its
    // drawing is also limited to the child, which ends at column 109.
    child->addView(far);
    struct Case
    {
        UView* view;
        URect fill;      // in the view's coordinates
        Point inside;    // a device pixel the fill must reach
    };
    // In the first case INT32_MAX plus the offset of 10 passes the end of the range, and a wrapped
    // edge would leave the shape empty. In the third the right edge 2000000050 maps to 60, so
    // column 10 has to be covered.
    const Case cases[] = {
        {child, URect(0, 0, INT32_MAX, 5), Point(109, 20)},
        {child, URect(INT32_MIN, 40, 50, 45), Point(10, 60)},
        {far, URect(INT32_MIN, 10, 2000000050, 15), Point(10, 30)},
        {far, URect(2000000000, 20, INT32_MAX, 25), Point(109, 40)},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a pixel drawn by an earlier one cannot satisfy the check.
        bitmap->fill(UColor(uint32_t(0)));
        {
            UDrawPort port(c.view);
            port.setBrush(UBrush(UColor(uint32_t(0xFF0000))));
            port.fillRect(c.fill);
        }
        EXPECT_EQ(pixel(c.inside.x, c.inside.y), 0xFF0000u) << c.fill.left << ".." << c.fill.right;
    }
    // A line from the view's left edge to the end of the range runs along the view.
    bitmap->fill(UColor(uint32_t(0)));
    {
        UDrawPort port(child);
        port.setPen(UPen(UColor(uint32_t(0x00FF00))));
        port.moveTo(UPoint(0, 30));
        // The end maps to INT32_MAX + 10, beyond the range, yet the row must be filled up to the
        // child's last column. Row 30 of the child is row 50 of the device.
        port.lineTo(UPoint(INT32_MAX, 30));
    }
    EXPECT_EQ(pixel(10, 50), 0x00FF00u);
    EXPECT_EQ(pixel(109, 50), 0x00FF00u);
}

TEST_F(DrawPortTest, ContentAsWideAsTheRangeScrolledToItsEndDrawsItsLastPixels)
{
    // The widest content there is, scrolled so that its right edge shows at x = 150.
    auto* content = new UView(URect(150 - INT32_MAX, 0, 150, 100), ConstString("content"));
    root->addView(content);
    {
        UDrawPort port(content);
        URect clip;
        port.getClipRect(clip);
        EXPECT_EQ(clip.right, INT32_MAX);
        // The root shows its columns 0 to 149 of the content, which are the last 150 content
        // columns.
        EXPECT_EQ(clip.left, INT32_MAX - 150);
        port.setBrush(UBrush(UColor(uint32_t(0x0000FF))));
        // The last ten content columns map to device columns 140 to 149, so 139 and 150 have to
        // stay 0.
        port.fillRect(URect(INT32_MAX - 10, 0, INT32_MAX, 10));
    }
    EXPECT_EQ(pixel(140, 5), 0x0000FFu);
    EXPECT_EQ(pixel(149, 5), 0x0000FFu);
    EXPECT_EQ(pixel(150, 5), 0u);
    EXPECT_EQ(pixel(139, 5), 0u);
}

TEST_F(DrawPortTest, SlantedShapesReachingBeyondTheRangeKeepTheirSlopeWhereTheyShow)
{
    // Scaled by 2, the far end of each shape maps beyond the range: (3,000,000,010, 1,500,000,020)
    // on the device, from the child's corner at (10, 20), so its edges rise by one in two pixels.
    const Point far(1500000000, 750000000);
    enum Shape
    {
        kLine,
        kLines,
        kPolyline,
        kFilledTriangle,
    };
    for (const Shape shape : {kLine, kLines, kPolyline, kFilledTriangle}) {
        SCOPED_TRACE(int(shape));
        bitmap->fill(UColor(uint32_t(0)));
        {
            UDrawPort port(child);
            port.scaleBy(UPoint(2, 2));
            port.setPen(UPen(UColor(uint32_t(0x00FF00))));
            port.setBrush(UBrush(UColor(uint32_t(0x00FF00))));
            UPolygon polygon;
            // These two points serve the polyline and the triangle; the line and the array of
            // lines pass the same coordinates themselves.
            polygon.addPoint(0, 0);
            polygon.addPoint(far);
            if (shape == kLine) {
                port.moveTo(UPoint(0, 0));
                port.lineTo(UPoint(far.x, far.y));
            } else if (shape == kLines) {
                int32_t values[] = {0, 0, far.x, far.y};
                port.drawLines(values, 4);
            } else if (shape == kPolyline) {
                port.drawPolyline(polygon);
            } else {
                // The third corner lies straight below the first, so the filled part is on the
                // lower side of the slanted edge.
                polygon.addPoint(0, far.y);
                port.fillPolygon(polygon);
            }
        }
        if (shape == kFilledTriangle) {
            // At column 50 the edge is 40 pixels from its start and so 20 down, at row 40. Row 45
            // is inside the triangle and row 35 outside.
            EXPECT_EQ(pixel(50, 45), 0x00FF00u) << "below the slanted edge";
            EXPECT_EQ(pixel(50, 35), 0u) << "above the slanted edge";
        } else {
            EXPECT_EQ(pixel(50, 40), 0x00FF00u);
            // 80 pixels across give 40 down, hence row 60. Cutting the end point's x to INT32_MAX
            // while keeping its y would steepen the line and put it near row 76 here.
            EXPECT_EQ(pixel(90, 60), 0x00FF00u);
            EXPECT_EQ(pixel(90, 70), 0u);
        }
    }
}

TEST_F(DrawPortTest, ClonedPortHoldsItsOwnReference)
{
    UDrawPort* port = new UDrawPort(child);
    UDrawPort* copy = static_cast<UDrawPort*>(port->clone());
    // The original goes first. Its end must not take away the device that the copy still uses.
    port->release();
    EXPECT_EQ(copy->getDevice(), offscreen);
    EXPECT_EQ(copy->getTransform().offsetX, 10);
    copy->release();
    // root and this fixture still hold the offscreen.
    offscreen->addRef();
    EXPECT_EQ(offscreen->release(), 2u);
}

using ScreenTest = viewtest::HeadlessTest;

TEST_F(ScreenTest, WindowDeviceIsAScreenThatLeavesWithTheWindow)
{
    UWindow* window = makeWindow(40, 30);
    UPoint origin(0, 0);
    EXPECT_EQ(window->getDrawDevice(origin), nullptr) << "no native window before open";
    ASSERT_TRUE(window->open());
    UDrawDevice* device = window->getDrawDevice(origin);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->isA("UScreen"));
    UScreen* screen = static_cast<UScreen*>(device);
    EXPECT_TRUE(screen->ownsDeviceContext());
    EXPECT_EQ(screen->getTarget(), window);
    EXPECT_NE(screen->getNativeContext(), nullptr);
    UDrawDevice* again = window->getDrawDevice(origin);
    // A second request returns the same device with a further reference, so the test releases it
    // once for each successful call.
    EXPECT_EQ(again, device);
    again->release();
    device->release();
    window->release();
}

TEST_F(ScreenTest, ViewDrawnIntoAnOverlayLiesWhereItShowsUnderTheOverlay)
{
    // Owners in a pane at (20, 20) of the window: one scrolled by (30, 10), its frame at minus
    // the scroll position, and one placed at (40, 30) unscrolled. The overlay covers the part of
    // the owner that shows, so the owner's visible corner is the overlay's origin.
    struct Case
    {
        URect ownerFrame;
        int32_t x, y;
    };
    // The last two numbers are where the owner's origin falls in the overlay. The scrolled owner
    // shows from its point (30, 10) on, which puts its origin at (-30, -10); the other shows
    // whole, so its origin is the overlay's.
    const Case cases[] = {
        {URect(-30, -10, 270, 190), -30, -10},
        {URect(40, 30, 100, 80), 0, 0},
    };
    for (const Case& c : cases) {
        UWindow* window = makeWindow(200, 150);
        UView* pane = new UView(URect(20, 20, 180, 130), ConstString("pane"));
        window->addView(pane);
        UView* owner = new UView(c.ownerFrame, ConstString("owner"));
        pane->addView(owner);
        UView* mark = new UView(URect(50, 40, 60, 50), ConstString("mark"));
        owner->addView(mark);
        ASSERT_TRUE(window->open());
        auto* overlay = new UOverlayWindow(owner, URect(0, 0, 160, 110));
        EXPECT_EQ(overlay->getWindowKind(), 6);
        EXPECT_EQ(overlay->getOwnerView(), owner);
        ASSERT_TRUE(overlay->open());
        UPoint unused(0, 0);
        UDrawDevice* device = overlay->getDrawDevice(unused);
        ASSERT_NE(device, nullptr);
        // While this is set, ports for the owner and the views in it use the overlay's device
        // instead of the window's. It is taken off again below before the device is released.
        owner->setDrawDevice(device, true);
        {
            UDrawPort port(owner);
            ASSERT_EQ(port.getDevice(), device);
            EXPECT_EQ(port.getTransform().offsetX, c.x);
            EXPECT_EQ(port.getTransform().offsetY, c.y);
        }
        {
            UDrawPort port(mark);
            // The mark adds its place in the owner: (20, 30) in the overlay for the scrolled owner
            // and (50, 40) for the other.
            EXPECT_EQ(port.getTransform().offsetX, c.x + 50);
            EXPECT_EQ(port.getTransform().offsetY, c.y + 40);
        }
        owner->setDrawDevice(device, false);
        device->release();
        // A view of the overlay itself draws at its place in the overlay, as in any window.
        UView* inside = new UView(URect(5, 6, 50, 50), ConstString("inside"));
        overlay->addView(inside);
        {
            UDrawPort port(inside);
            EXPECT_EQ(port.getTransform().offsetX, 5);
            EXPECT_EQ(port.getTransform().offsetY, 6);
        }
        // The overlay goes before the window, because its owner view belongs to the window.
        overlay->release();
        window->release();
    }
}

TEST_F(ScreenTest, OffscreenPortCopiesTheViewToTheWindowWhenItEnds)
{
    UWindow* window = makeWindow(120, 90);
    UView* view = new UView(URect(20, 30, 60, 70), ConstString("v"));
    window->addView(view);
    ASSERT_TRUE(window->open());
    window->redraw();
    OsSurface& surface = window->getNativeWindow()->surface();
    for (int16_t mode : {int16_t(0), int16_t(2)}) {
        // Black before each mode, so that the second result does not depend on what the first one
        // copied.
        surface.fill(0xFF000000u);
        UPoint offset(0, 0);
        view->addOffsetToWindow(offset);
        // Covers the view's 40 x 40 in window coordinates, starting at (20, 30). The test never
        // releases it: the port disposes of it, as the live count of 0 below shows.
        UOffscreen* offscreen = new UOffscreen(view, Rect(offset.x, offset.y, offset.x + 40, offset.y + 40));
        {
            UDrawPort port(view, offscreen, nullptr, mode);
            ASSERT_EQ(port.getDevice(), offscreen);
            EXPECT_NE(port.getFlags() & UDrawPort::kCopyOutOnEnd, 0);
            port.setBrush(UBrush(UColor(uint32_t(0x00FF00))));
            port.fillRect(URect(0, 0, 10, 10));
            EXPECT_EQ(surface.pixelAt(20, 30) & 0xFFFFFFu, 0u) << "nothing reaches the window before the end";
        }
        // Copy: green; not-xor of green over black: the inverse of green.
        const uint32_t expected = mode == 2 ? 0xFF00FFu : 0x00FF00u;
        EXPECT_EQ(surface.pixelAt(20, 30) & 0xFFFFFFu, expected) << mode;
        // The last pixel of the 10 x 10 fill: 20 + 9 = 29 and 30 + 9 = 39.
        EXPECT_EQ(surface.pixelAt(29, 39) & 0xFFFFFFu, expected) << mode;
        EXPECT_EQ(UOffscreen::countLive(), 0);
    }
    UOffscreen::deleteSharedScreenBitmap();
    window->release();
}

TEST_F(ScreenTest, OffscreenThatCannotOpenDrawsStraightToTheWindowWithinItsRectangle)
{
    UWindow* window = makeWindow(120, 90);
    UView* view = new UView(URect(20, 30, 60, 70), ConstString("v"));
    window->addView(view);
    ASSERT_TRUE(window->open());
    window->redraw();
    OsSurface& surface = window->getNativeWindow()->surface();
    surface.fill(0xFF000000u);
    UPoint origin(0, 0);
    UDrawDevice* screen = window->getDrawDevice(origin);
    URect before;
    screen->getClipRect(before);
    // A second live view offscreen makes the first one refuse to open.
    UOffscreen blocker(view, Rect(0, 0, 1, 1));
    // Smaller than the view on purpose: 5 x 5 at the view's corner in window coordinates. Drawing
    // has to stay within it even when the offscreen is not used.
    UOffscreen* offscreen = new UOffscreen(view, Rect(20, 30, 25, 35));
    {
        UDrawPort port(view, offscreen, nullptr, 0);
        // The port falls back to the window's screen, so there is nothing to copy at the end and
        // the copy flag must be clear.
        ASSERT_EQ(port.getDevice(), screen);
        EXPECT_EQ(port.getFlags() & UDrawPort::kCopyOutOnEnd, 0);
        port.setBrush(UBrush(UColor(uint32_t(0x0000FF))));
        // Asks for 20 x 20, but the offscreen's rectangle limits it to columns 20 to 24 and rows
        // 30 to 34, so column 25 stays black.
        port.fillRect(URect(0, 0, 20, 20));
    }
    EXPECT_EQ(surface.pixelAt(20, 30) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(surface.pixelAt(24, 34) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(surface.pixelAt(25, 34) & 0xFFFFFFu, 0u);
    URect after;
    screen->getClipRect(after);
    // The screen outlives the port, so the narrower clip used for the fallback must not stay on
    // it.
    EXPECT_TRUE(after.equals(before));
    screen->release();
    window->release();
}

} // namespace vorn
