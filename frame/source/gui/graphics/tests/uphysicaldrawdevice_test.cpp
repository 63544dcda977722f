// Tests of the physical draw device on a bitmap offscreen: lines, rectangles, clipping, arcs,
// text placement, bitmaps, the measuring helpers and the software alpha blend.
#include "gui/graphics/uphysicaldrawdevice.h"

#include "base/tarray.h"
#include "gui/graphics/tests/canvas.h"
#include "gui/graphics/upolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vorn {

namespace {

// Each test draws through a device onto a small white bitmap and then reads the pixels back, so a
// painted pixel is one that differs from this white. Most expectations are exact counts or edge
// pixels, which pins down which ends and borders belong to a shape. Pen, brush, font and clip are
// state kept by the device between calls, so the order of setters and drawing calls matters within
// a test. Text depends on the font at hand, so its tests compare with measured metrics or replace
// the width through a probe.
constexpr uint32_t kWhite = 0xFFFFFF;

// Records where drawString places its text.
class PlacementProbe : public UOffscreen
{
public:
    using UOffscreen::UOffscreen;
    void drawStringAt(const char16_t* text, const UPoint& point) override
    {
        placed = Point(point.x, point.y);
        UOffscreen::drawStringAt(text, point);
    }
    // A width of zero or more replaces the measured one, which makes the horizontal placement
    // independent of the installed font.
    int32_t getStringWidth(const char16_t* text) override { return fixedWidth >= 0 ? fixedWidth : UOffscreen::getStringWidth(text); }

    Point placed;
    int32_t fixedWidth = -1;
};

// Scans row by row from the top, left to right, over a half-open rectangle. Callers rely on this
// order: for a vertical line the front is the top pixel and the back the bottom one.
std::vector<Point> paintedIn(Canvas& c, const Rect& r)
{
    std::vector<Point> out;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            if (c.rgb(x, y) != kWhite)
                out.emplace_back(x, y);
    return out;
}

} // namespace

TEST(UPhysicalDrawDevice, SolidVerticalLinesPaintBothEnds)
{
    struct Case
    {
        Point from, to;
        int32_t firstRow, lastRow;
    };
    // A single point, a line drawn upwards and one drawn downwards. From row 9 to row 5 all five
    // rows 5 to 9 must be painted, whatever the direction.
    const Case cases[] = {{Point(5, 5), Point(5, 5), 5, 5}, {Point(5, 9), Point(5, 5), 5, 9}, {Point(5, 2), Point(5, 7), 2, 7}};
    for (const Case& c : cases) {
        Canvas canvas(12, 12);
        canvas.device->setPenColor(0);
        canvas.device->moveTo(UPoint(c.from));
        canvas.device->lineTo(UPoint(c.to));
        const std::vector<Point> painted = paintedIn(canvas, Rect(0, 0, 12, 12));
        // This must stop the test on a mismatch, because front() and back() below need a non-empty
        // vector.
        ASSERT_EQ(int32_t(painted.size()), c.lastRow - c.firstRow + 1);
        EXPECT_EQ(painted.front(), Point(5, c.firstRow));
        EXPECT_EQ(painted.back(), Point(5, c.lastRow));
        EXPECT_EQ(canvas.device->getPenPosition(), c.to);
    }
}

TEST(UPhysicalDrawDevice, EmptyClipDrawsNothingButMovesThePen)
{
    Canvas canvas(20, 20);
    // The right edge 40 lies left of 50. The stored clip gets its left edge pulled to 40, so it
    // has zero width and nothing passes it.
    canvas.device->setClipRect(URect(50, 50, 40, 60));
    URect clip;
    canvas.device->getClipRect(clip);
    EXPECT_TRUE(clip.equals(Rect(40, 50, 40, 60)));
    canvas.device->moveTo(UPoint(1, 1));
    canvas.device->lineTo(UPoint(10, 1));
    canvas.device->fillRect(URect(0, 0, 20, 20));
    canvas.device->setPenColor(0);
    canvas.device->frameRect(URect(0, 0, 20, 20));
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 20, 20)), 0);
    // The pen ends where lineTo sent it although no pixel was drawn, so a following line would
    // start at the right place.
    EXPECT_EQ(canvas.device->getPenPosition(), Point(10, 1));
}

TEST(UPhysicalDrawDevice, DottedLinesKeepTheirPhaseWithTheCoordinates)
{
    Canvas canvas(10, 4);
    UPen dotted;
    dotted.style = 1;
    canvas.device->setPen(dotted);
    // Starting at -3 and painting every second pixel gives -3, -1, 1, 3 and 5, of which the canvas
    // shows the last three. A pattern restarted at the visible edge would paint 0, 2 and 4
    // instead.
    canvas.device->moveTo(UPoint(-3, 2));
    canvas.device->lineTo(UPoint(6, 2));
    const std::vector<Point> painted = paintedIn(canvas, Rect(0, 0, 10, 4));
    const std::vector<Point> expected = {Point(1, 2), Point(3, 2), Point(5, 2)};
    EXPECT_EQ(painted, expected);
}

TEST(UPhysicalDrawDevice, FrameRectPaintsExactlyTheBorder)
{
    Canvas canvas(30, 30);
    canvas.device->setPenColor(0);
    canvas.device->frameRect(URect(10, 10, 20, 20));
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 30; ++x) {
            // The rectangle is half-open, so the right and bottom borders lie at 19, not 20. The
            // inside has to stay white as well.
            const bool border = x >= 10 && x <= 19 && y >= 10 && y <= 19 && (x == 10 || x == 19 || y == 10 || y == 19);
            EXPECT_EQ(canvas.rgb(x, y) != kWhite, border) << x << "," << y;
        }
    }
}

TEST(UPhysicalDrawDevice, FillRectIsHalfOpenAndClipped)
{
    Canvas canvas(20, 20);
    canvas.device->setBrushColor(12);
    canvas.device->setClipRect(URect(0, 0, 8, 20));
    canvas.device->fillRect(URect(2, 3, 12, 6));
    // Columns 2 to 11 are cut by the clip to 2 to 7, and rows run from 3 to 5: 6 times 3 pixels.
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 20, 20)), 6 * 3);
    EXPECT_EQ(canvas.rgb(2, 3), 0xFF0000u);
    EXPECT_EQ(canvas.rgb(7, 5), 0xFF0000u);
    EXPECT_EQ(canvas.rgb(8, 5), kWhite);
    EXPECT_EQ(canvas.rgb(7, 6), kWhite);
    // The clip is still set, but all that was painted lies inside it, so the canvas becomes white
    // again.
    canvas.device->eraseRect(URect(0, 0, 20, 20));
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 20, 20)), 0);
}

TEST(UPhysicalDrawDevice, TranslucentFillBlendsTheBrushColourOverTheClippedRectangle)
{
    // The reference: a plain surface of the brush colour stretched and blended over the clipped
    // part of the rectangle, on a copy of the same striped background.
    struct Case
    {
        float alpha;
        URect rect;
        URect clip;
    };
    const Case cases[] = {
        {0.25f, URect(2, 3, 17, 12), URect(0, 0, 20, 20)},
        {0.5f, URect(-4, -2, 9, 8), URect(0, 0, 20, 20)},
        {0.8f, URect(5, 5, 30, 30), URect(3, 4, 14, 16)},
        {0.1f, URect(0, 0, 20, 20), URect(6, 0, 11, 20)},
    };
    for (const Case& c : cases) {
        Canvas canvas(20, 20);
        Canvas expected(20, 20);
        Canvas background(20, 20);
        for (Canvas* each : {&canvas, &expected, &background}) {
            // Stripes two pixels wide with one white column between them, each in another colour,
            // so the blend is checked against many destination values. They are painted on all
            // three canvases before any clip is set.
            for (int32_t x = 0; x < 20; x += 3) {
                each->device->setBrush(UBrush(UColor(uint32_t(0x102030u * uint32_t(x + 1)))));
                each->device->fillRect(URect(x, 0, x + 2, 20));
            }
        }
        UBrush brush(UColor(uint32_t(0x3366CCu)));
        brush.alpha = c.alpha;
        canvas.device->setClipRect(c.clip);
        canvas.device->setBrush(brush);
        canvas.device->fillRect(c.rect);

        Rect part;
        // For the second case this turns (-4,-2,9,8) into (0,0,9,8); for the third it leaves
        // (5,5,14,16). The reference has no clip of its own, so it must be given the part already
        // cut.
        ASSERT_TRUE(Rect::getIntersection(c.rect, c.clip, part));
        std::unique_ptr<OsSurface> colour = OsSurface::create(4, 4);
        ASSERT_TRUE(colour);
        colour->fill(osPixelOf(OsColorRef(brush.color.toNativeColor())));
        // The opacity is rounded to the nearest byte, halves upwards: 0.25 gives 63.75 and so 64,
        // and 0.5 gives 127.5 and so 128. Truncating would give 63 and 127. As the source has a
        // single colour, stretching it from 4 by 4 does not alter the result.
        expected.device->getNativeContext()->alphaBlend(part, *colour, Rect(0, 0, 4, 4),
                                                        uint8_t(std::lround(c.alpha * 255.0f)), false);
        int32_t differing = 0;
        int32_t changed = 0;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x) {
                differing += canvas.argb(x, y) != expected.argb(x, y);
                changed += canvas.argb(x, y) != background.argb(x, y);
            }
        EXPECT_EQ(differing, 0) << c.alpha;
        // Equal canvases alone would also result if neither blend had done anything, so some pixel
        // must differ from the untouched stripes.
        EXPECT_GT(changed, 0) << c.alpha;
    }
}

TEST(UPhysicalDrawDevice, PatternBrushTilesFromTheRectangleCorner)
{
    IPtr<UDIBitmap> tile = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 1), 32));
    tile->setPixel(Point(0, 0), 0xFFFF0000);
    tile->setPixel(Point(1, 0), 0xFF0000FF);
    Canvas canvas(10, 2);
    UBrush brush(tile.get());
    canvas.device->setBrush(brush);
    // The left edge is odd on purpose. Counted from the corner, column 3 is red, 4 blue and 7 red
    // again; counted from the canvas origin, column 3 would be blue. The tile is one row high, so
    // row 1 repeats row 0.
    canvas.device->fillRect(URect(3, 0, 8, 2));
    EXPECT_EQ(canvas.rgb(2, 0), kWhite);
    EXPECT_EQ(canvas.rgb(3, 0), 0xFF0000u);
    EXPECT_EQ(canvas.rgb(4, 1), 0x0000FFu);
    EXPECT_EQ(canvas.rgb(7, 0), 0xFF0000u);
    EXPECT_EQ(canvas.rgb(8, 0), kWhite);
}

TEST(UPhysicalDrawDevice, DrawLinesInOneCallOrSegmentBySegment)
{
    // The two counts must give the same picture, whichever way the segments are sent.
    for (int32_t segments : {512, 513}) {
        Canvas canvas(600, 4);
        canvas.device->setPenColor(0);
        std::vector<int32_t> values;
        for (int32_t s = 0; s < segments; ++s) {
            // Four values make one segment, here a vertical one in column s from row 1 to row 3.
            // With the end point left out, rows 1 and 2 are painted, hence two pixels a segment.
            values.insert(values.end(), {s, 1, s, 3});
        }
        values.push_back(0); // a stray value past the last whole segment is not read
        canvas.device->drawLines(values.data(), int32_t(values.size()));
        // Through the context each segment leaves out its end point.
        EXPECT_EQ(canvas.countPainted(Rect(0, 0, 600, 4)), segments * 2) << segments;
        EXPECT_EQ(canvas.rgb(segments - 1, 1), 0u);
        // The column after the last segment stays white, which shows that the stray value did not
        // start another one.
        EXPECT_EQ(canvas.rgb(segments, 1), kWhite);
    }
}

TEST(UPhysicalDrawDevice, InvertRectByBlockOrByNotXorLine)
{
    Canvas wide(10, 4);
    wide.device->invertRect(URect(2, 0, 8, 4));
    EXPECT_EQ(wide.countPainted(Rect(0, 0, 10, 4)), 24);
    EXPECT_EQ(wide.rgb(2, 0), 0u);
    Canvas narrow(10, 6);
    narrow.device->invertRect(URect(2, 1, 7, 5));
    // Columns 2 to 6 and rows 1 to 4 turn from white to black; (7,4) is already outside.
    EXPECT_EQ(narrow.countPainted(Rect(0, 0, 10, 6)), 5 * 4);
    EXPECT_EQ(narrow.rgb(2, 1), 0u);
    EXPECT_EQ(narrow.rgb(6, 4), 0u);
    EXPECT_EQ(narrow.rgb(7, 4), kWhite);
    // Inverting the same rectangle twice must restore each pixel, so the count returns to zero.
    narrow.device->invertRect(URect(2, 1, 7, 5));
    EXPECT_EQ(narrow.countPainted(Rect(0, 0, 10, 6)), 0);
}

TEST(UPhysicalDrawDevice, ArcFromZeroOverAQuarterIsTheLowerRight)
{
    Canvas canvas(41, 41);
    canvas.device->setPenColor(0);
    // Angle zero points right and the sweep grows towards larger y, so a quarter turn ends at the
    // bottom.
    canvas.device->drawArc(URect(0, 0, 40, 40), 0.0f, float(M_PI / 2));
    EXPECT_GT(canvas.countPainted(Rect(21, 21, 41, 41)), 10);
    // The centre is at 20. Columns and rows 19 and 20 are left out of the two empty areas, so
    // pixels near the axes do not matter.
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 19, 41)), 0);
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 41, 19)), 0);
}

TEST(UPhysicalDrawDevice, PieWithZeroSweepDrawsNothingAndOutlinesInTheBrushColour)
{
    Canvas canvas(41, 41);
    canvas.device->setBrushColor(18);
    canvas.device->setPenColor(12);
    // The zero sweep comes first, while the canvas is still white, so that a stray outline would
    // show up in the count.
    canvas.device->fillPie(URect(0, 0, 40, 40), 0.0f, 0.0f);
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 41, 41)), 0);
    canvas.device->fillPie(URect(0, 0, 40, 40), 0.0f, float(M_PI / 2));
    EXPECT_EQ(canvas.rgb(30, 30), 0x0000FFu);
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 19, 41)), 0);
    // The pen is red and the brush blue. One red pixel on the edge would mean the outline had used
    // the pen.
    for (const Point& p : paintedIn(canvas, Rect(0, 0, 41, 41)))
        EXPECT_EQ(canvas.rgb(p.x, p.y), 0x0000FFu) << p.x << "," << p.y;
    // The device's own pen must still be red after the pie, or later lines would take on the brush
    // colour.
    EXPECT_EQ(canvas.device->getPen().color.getRGB(), 0xFF0000u);
}

TEST(UPhysicalDrawDevice, PolygonsFillAndFrame)
{
    Canvas canvas(20, 20);
    UPolygon square;
    // Four corners without repeating the first; filling still covers the inside.
    square.addPoint(2, 2);
    square.addPoint(12, 2);
    square.addPoint(12, 12);
    square.addPoint(2, 12);
    canvas.device->setBrushColor(15);
    canvas.device->fillPolygon(square);
    EXPECT_EQ(canvas.rgb(7, 7), 0x00FF00u);
    EXPECT_EQ(canvas.rgb(15, 15), kWhite);
    Canvas framed(20, 20);
    framed.device->setPenColor(0);
    framed.device->framePolygon(square);
    EXPECT_EQ(framed.rgb(7, 7), kWhite);
    EXPECT_NE(framed.rgb(7, 2), kWhite);
}

TEST(UPhysicalDrawDevice, DrawStringPlacesByAlignment)
{
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(120, 40), 32));
    PlacementProbe probe(bitmap.get(), nullptr);
    probe.setFont(UFont(1, 12, 0, 0, 1.0f));
    // With width 30 and margin 2, right alignment gives 67, which is 100 - 30 - 2 - 1; left
    // alignment gives the margin itself, and centring gives (100 - 30) / 2 = 35.
    probe.fixedWidth = 30;
    UFontMetrics m;
    probe.getFontMetrics(m);
    ASSERT_GT(m.ascent, 0);
    probe.drawString(u"Text", URect(0, 0, 100, 20), UDrawDevice::kAlignRight | UDrawDevice::kAlignBottom, 2);
    EXPECT_EQ(probe.placed, Point(67, 20));
    probe.drawString(u"Text", URect(0, 0, 100, 20), UDrawDevice::kAlignLeft | UDrawDevice::kAlignTop, 2);
    EXPECT_EQ(probe.placed, Point(2, m.ascent - m.descent));
    probe.drawString(u"Text", URect(0, 0, 100, 20), 0, 0);
    // Without flags the text is centred both ways, and y is the baseline. An ascent of 11 and a
    // descent of 3, for example, give (20 - 3 - 11) / 2 + 11 = 14.
    EXPECT_EQ(probe.placed, Point(35, (20 - m.descent - m.ascent) / 2 + m.ascent));
}

TEST(UPhysicalDrawDevice, TextLandsWhereItsMetricsSay)
{
    Canvas canvas(200, 40);
    UFont font(1, 20, 0, 0, 1.0f);
    font.setColor(UColor(int32_t(12)));
    canvas.device->setFont(font);
    UFontMetrics m;
    canvas.device->getFontMetrics(m);
    const int32_t width = canvas.device->getStringWidth(u"HHHH");
    ASSERT_GT(width, 20);
    canvas.device->drawStringAt(u"HHHH", UPoint(10, 30));
    const std::vector<Point> painted = paintedIn(canvas, Rect(0, 0, 200, 40));
    ASSERT_FALSE(painted.empty());
    for (const Point& p : painted) {
        EXPECT_GE(p.x, 10);
        // One more column than the measured width is allowed on the right, while the left side has
        // no such slack.
        EXPECT_LT(p.x, 10 + width + 1);
        EXPECT_GE(p.y, 30 - m.ascent);
        EXPECT_LT(p.y, 30 + m.descent);
    }
    // "H" stands on the baseline: the row above it is inked, the row below is not.
    EXPECT_GT(canvas.countPainted(Rect(0, 29, 200, 30)), 0);
    // None of the letters reaches below the baseline, so nothing may be painted from row 30 down,
    // though the descent would allow it.
    EXPECT_EQ(canvas.countPainted(Rect(0, 30, 200, 40)), 0);
    URect measured;
    canvas.device->measureString(u"HHHH", measured);
    EXPECT_TRUE(measured.equals(Rect(0, 0, width, m.height)));
}

TEST(UPhysicalDrawDevice, TextFarOutsideTheCoordinateRangeIsNotDrawn)
{
    Canvas canvas(50, 30);
    canvas.device->drawStringAt(u"Wide", UPoint(40000, 20));
    // This position and the rectangle below lie inside the canvas, so it is the null text alone
    // that keeps them from drawing.
    canvas.device->drawStringAt(nullptr, UPoint(0, 20));
    canvas.device->drawString(nullptr, URect(0, 0, 50, 30), 0, 0);
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 50, 30)), 0);
}

TEST(UPhysicalDrawDevice, OpaqueTextFillsItsCellWithTheBrushColour)
{
    Canvas canvas(100, 30);
    // The fourth argument is 1 here and 0 in the other tests' fonts; this text also paints the
    // background of its cell.
    UFont font(1, 12, 0, 1, 1.0f);
    canvas.device->setFont(font);
    canvas.device->setBrushColor(18);
    canvas.device->drawStringAt(u"ab", UPoint(5, 20));
    EXPECT_GT(canvas.countPainted(Rect(0, 0, 100, 30)), 20);
    EXPECT_EQ(canvas.device->getSelectionCache().backgroundMode, 2);
}

TEST(UPhysicalDrawDevice, MeasuringWithoutAView)
{
    UFont font(1, 14, 0, 0, 1.0f);
    EXPECT_EQ(getStringWidthWithFont(font, nullptr), 0);
    const int32_t one = getStringWidthWithFont(font, u"M");
    const int32_t three = getStringWidthWithFont(font, u"MMM");
    EXPECT_GT(one, 0);
    // The width of three letters may differ from three single widths by up to 2 pixels, so no
    // exact multiple is expected.
    EXPECT_NEAR(three, 3 * one, 2);
    URect r;
    measureStringWithFont(font, u"MMM", r);
    UFontMetrics m;
    getFontMetricsWithFont(font, m);
    // The measured rectangle starts at the origin, is as wide as the string and as high as ascent
    // and descent together, even for capitals alone.
    EXPECT_TRUE(r.equals(Rect(0, 0, three, m.height)));
    EXPECT_EQ(m.height, m.ascent + m.descent);
}

TEST(UPhysicalDrawDevice, StateChangesReachTheContextOnlyWhenTheyDiffer)
{
    Canvas canvas(4, 4);
    UPhysicalDrawDevice& d = *canvas.device;
    d.setBrushColor(12);
    d.fillRect(URect(0, 0, 1, 1));
    // Brush colour 12 reads back from the canvas as 0xFF0000, but the cache holds the native form
    // with red in the lowest byte. The fill comes before the check so that the brush has been
    // used.
    EXPECT_EQ(d.getSelectionCache().brushColor, 0x0000FF);
    d.setClipRect(URect(0, 0, 2, 2));
    d.fillRect(URect(0, 0, 4, 4));
    EXPECT_TRUE(d.getSelectionCache().appliedClip.equals(Rect(0, 0, 2, 2)));
    // The 4 by 4 fill is cut to the 2 by 2 clip, which also covers the pixel painted first.
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 4, 4)), 4);
    d.resetState();
    // The value -1 equals no colour of the native form, so the cache cannot be mistaken for one
    // that already holds the next brush.
    EXPECT_EQ(d.getSelectionCache().brushColor, -1);
    EXPECT_EQ(d.getBrush().pattern, 0);
    URect clip;
    d.getClipRect(clip);
    EXPECT_TRUE(clip.equals(Rect(-30000, -30000, 30000, 30000)));
    EXPECT_EQ(d.getLowerLimit(), -5); // an offscreen's own limits
}

TEST(UPhysicalDrawDevice, RectListsFillOrFrame)
{
    Canvas canvas(20, 20);
    URect a(0, 0, 2, 2), b(10, 10, 13, 12);
    // The list holds pointers to the two local rectangles, so both must outlive the call.
    TArray<URect*> list(0, 4);
    list.add(&a);
    list.add(&b);
    canvas.device->setBrushColor(0);
    canvas.device->drawRects(list, true);
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 20, 20)), 4 + 6);
}

TEST(UAlphaBlend, OpaqueSourceReplacesTransparentSourceKeeps)
{
    struct Case
    {
        uint32_t sourcePixel;
        uint8_t opacity;
        uint32_t expected;
    };
    // Both ends of the source alpha are covered. A transparent source has to leave the white
    // destination alone at full opacity and at 100 alike.
    const Case cases[] = {
        {0xFF204060, 255, 0x204060}, // fully opaque source: its colour exactly
        {0x00000000, 255, 0xFFFFFF}, // fully transparent: the destination stays
        {0x00000000, 100, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 4);
        IPtr<UDIBitmap> source = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 2), 32));
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x)
                source->setPixel(Point(x, y), c.sourcePixel);
        ASSERT_TRUE(UAlphaBlend(*canvas.device, Rect(1, 1, 3, 3), source.get(), Rect(0, 0, 2, 2), c.opacity));
        EXPECT_EQ(canvas.rgb(1, 1), c.expected);
        EXPECT_EQ(canvas.rgb(2, 2), c.expected);
        // The target covers only the middle 2 by 2 pixels, so the corners have to stay white in
        // each case.
        EXPECT_EQ(canvas.rgb(0, 0), 0xFFFFFFu);
        EXPECT_EQ(canvas.rgb(3, 3), 0xFFFFFFu);
    }
    Canvas canvas(4, 4);
    IPtr<UDIBitmap> source = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 2), 32));
    // The target has zero width, which is reported as a failure and not as an empty success.
    EXPECT_FALSE(UAlphaBlend(*canvas.device, Rect(1, 1, 1, 3), source.get(), Rect(0, 0, 2, 2), 255));
}

} // namespace vorn
