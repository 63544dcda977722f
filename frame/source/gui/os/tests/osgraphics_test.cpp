// Tests of OsGraphics on pixels: lines, fills, shapes, raster operations, text, transfers, paths
// and clipping.
#include "gui/os/osgraphics.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace vorn {

namespace {

// Draws on small in-memory surfaces and reads the pixels back, so that expectations are exact
// colours and counts rather than impressions. A canvas joins a surface to the graphics object
// painting on it, and small helpers build the brushes and pens. The graphics object keeps its pen,
// brush, clip, current position and recorded path between calls, so the tests set that state first
// and then draw. Expected pixels come from arithmetic on the rectangles, from a plain reference
// line stepper, or from a nearer copy of the same shape. The last tests cover PNG files and
// surfaces laid over the caller's memory.
constexpr OsColorRef kRed = osRgb(255, 0, 0);
constexpr OsColorRef kWhite = osRgb(255, 255, 255);
constexpr OsColorRef kBlue = osRgb(0, 0, 255);
// Opaque black, the default ground of a canvas. It differs from the 0 that a surface returns for a
// pixel outside its bounds.
constexpr OsPixel kBlackPixel = 0xFF000000u;

// A surface filled with one colour and the graphics that draw on it. Tests draw through g and then
// ask at, painted or count about the result.
struct Canvas
{
    // Declared before the graphics, which are built on a reference to it: members are destroyed in
    // reverse order, so the surface outlives them.
    std::unique_ptr<OsSurface> surface;
    std::unique_ptr<OsGraphics> g;

    Canvas(int32_t w = 40, int32_t h = 40, OsPixel fill = kBlackPixel)
    {
        surface = OsSurface::create(w, h);
        // The ground is laid directly on the surface, before any pen, brush or clip exists.
        surface->fill(fill);
        g = std::make_unique<OsGraphics>(*surface);
    }
    OsPixel at(int32_t x, int32_t y) { return surface->pixelAt(x, y); }
    // Compares the whole pixel, so a blended edge pixel does not count as painted.
    bool painted(int32_t x, int32_t y, OsColorRef c) { return at(x, y) == osPixelOf(c); }
    // Visits the whole surface and adds one for each exact match. Together with a few probed
    // positions, the total also shows that nothing was painted elsewhere.
    int32_t count(OsColorRef c)
    {
        int32_t n = 0;
        for (int32_t y = 0; y < surface->height(); ++y)
            for (int32_t x = 0; x < surface->width(); ++x)
                n += painted(x, y, c);
        return n;
    }
};

// Sets only the colour; the brush's other fields keep their defaults.
OsBrush solid(OsColorRef c)
{
    OsBrush b;
    b.color = c;
    return b;
}

// Width 1 and a solid line are the defaults because the exact one-pixel rules are what many tests
// count on.
OsPen pen(OsColorRef c, int32_t width = 1, OsPenStyle style = OsPenStyle::solid)
{
    OsPen p;
    p.color = c;
    p.width = width;
    p.style = style;
    return p;
}

} // namespace

// The right and bottom edges are left out: 10 columns (10 to 19) times 5 rows (10 to 14) make 50
// pixels.
TEST(OsGraphics, FillRectCoversTheHalfOpenRectangleOnly)
{
    Canvas c;
    c.g->fillRect(Rect(10, 10, 20, 15), solid(kRed));
    EXPECT_EQ(c.count(kRed), 50);
    EXPECT_TRUE(c.painted(10, 10, kRed));
    EXPECT_TRUE(c.painted(19, 14, kRed));
    EXPECT_FALSE(c.painted(20, 14, kRed));
    EXPECT_FALSE(c.painted(19, 15, kRed));
}

TEST(OsGraphics, ClipRegionHoldsForEveryKindOfDrawing)
{
    Canvas c;
    // The clip takes the left half, columns 0 to 19, and the shapes below run across column 20 on
    // purpose.
    OsRegion clip(Rect(0, 0, 20, 40));
    c.g->setClipRegion(&clip);
    c.g->setPen(pen(kRed));
    c.g->setBrush(solid(kRed));
    c.g->fillRect(Rect(0, 0, 40, 5), solid(kRed));
    c.g->moveTo(Point(0, 10));
    c.g->lineTo(Point(40, 10));
    Point triangle[] = {Point(0, 15), Point(40, 15), Point(40, 25)};
    c.g->polygon(triangle, 3);
    c.g->roundRect(Rect(0, 28, 40, 36), 4, 4);
    c.g->setFont(OsFont());
    c.g->setTextColor(kRed);
    // The background is red as well, so a text cell filled past the clip would show just as a
    // glyph would.
    c.g->setBackgroundColor(kRed);
    c.g->textOut(Point(0, 30), "MMMMMMMMMMMM");
    // The right half must be untouched in any colour, hence the comparison with the ground instead
    // of a search for red.
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 20; x < 40; ++x)
            ASSERT_EQ(c.at(x, y), kBlackPixel) << x << "," << y;
    // Column 19 is the last inside the clip. Without this check, a clip that blocked all drawing
    // would pass too.
    EXPECT_TRUE(c.painted(19, 0, kRed));
}

// Leaving out the end point lets joined lines share a corner without painting it twice. The first
// line paints rows 5 to 8 (4 pixels), the second starts at the skipped corner and paints columns 5
// to 14 (10 pixels), 14 in all.
TEST(OsGraphics, OnePixelLinesLeaveOutTheirEndPoint)
{
    Canvas c;
    c.g->setPen(pen(kRed));
    c.g->moveTo(Point(5, 5));
    c.g->lineTo(Point(5, 9));
    // The position moves to the end point although that pixel is not painted; the next lineTo
    // starts from there.
    EXPECT_EQ(c.g->currentPosition(), Point(5, 9));
    for (int32_t y = 5; y < 9; ++y)
        EXPECT_TRUE(c.painted(5, y, kRed)) << y;
    EXPECT_FALSE(c.painted(5, 9, kRed));
    c.g->lineTo(Point(15, 9));
    EXPECT_TRUE(c.painted(5, 9, kRed));
    EXPECT_TRUE(c.painted(14, 9, kRed));
    EXPECT_FALSE(c.painted(15, 9, kRed));
    EXPECT_EQ(c.count(kRed), 14);
}

// Ten steps give ten pixels, (0,0) to (9,9), with no extra pixel where the line changes row.
TEST(OsGraphics, DiagonalLinePaintsOnePixelPerStep)
{
    Canvas c;
    c.g->setPen(pen(kRed));
    c.g->moveTo(Point(0, 0));
    c.g->lineTo(Point(10, 10));
    EXPECT_EQ(c.count(kRed), 10);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_TRUE(c.painted(i, i, kRed));
}

// The dots are counted from the start of the line: steps 0, 2, 4, 6 and 8 paint, the odd ones do
// not.
TEST(OsGraphics, DottedPenPaintsEverySecondPixel)
{
    Canvas c;
    c.g->setPen(pen(kRed, 1, OsPenStyle::dotted));
    c.g->moveTo(Point(0, 3));
    c.g->lineTo(Point(10, 3));
    for (int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(c.painted(x, 3, kRed), x % 2 == 0) << x;
}

// The pixels of a one-pixel line from a to b (end point left out) inside w x h, stepped one by one.
std::vector<bool> steppedLine(Point a, Point b, int32_t w, int32_t h, bool dotted)
{
    // One flag per pixel, row by row: (x, y) is at y * w + x. If a equals b the loop does not run
    // and no flag is set.
    std::vector<bool> on(size_t(w) * size_t(h), false);
    // Bresenham's scheme with dx positive or zero and dy negative or zero. The differences are
    // taken in 64 bits, because two 32-bit coordinates can lie further apart than 32 bits hold.
    const int64_t dx = std::abs(int64_t(b.x) - a.x);
    const int64_t dy = -std::abs(int64_t(b.y) - a.y);
    int64_t err = dx + dy;
    int32_t x = a.x;
    int32_t y = a.y;
    // Steps outside the area are counted too, so the dots keep the phase they have from the line's
    // start, not from where it enters the area.
    for (int64_t step = 0; !(x == b.x && y == b.y); ++step) {
        if ((!dotted || step % 2 == 0) && x >= 0 && y >= 0 && x < w && y < h)
            on[size_t(y) * size_t(w) + size_t(x)] = true;
        // Both tests below use this one value, taken before err changes, so a step can move in x,
        // in y or in both. From (3,4) to (37,20), dx is 34, dy is -16 and err starts at 18: e2 is
        // 36, so only x moves, to (4,4); then e2 is 4 and both move, to (5,5).
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += a.x < b.x ? 1 : -1;
        }
        if (e2 <= dx) {
            err += dx;
            y += a.y < b.y ? 1 : -1;
        }
    }
    return on;
}

// The reference walks the whole line, while the drawing must give the same pixels however far out
// the line begins. A cut at the target's edge that restarted the error term or the dots there
// would shift pixels.
TEST(OsGraphics, LinesReachingFarOutsideTheTargetPaintTheSamePixels)
{
    // Flat, steep and exactly diagonal lines in several directions, some missing the target
    // altogether, such as (-500,10) to (-100,30), and one of no length, which must paint nothing.
    const struct
    {
        Point a;
        Point b;
    } lines[] = {
        {Point(-3000, 5), Point(4000, 17)},  {Point(4000, 30), Point(-3000, -2)}, {Point(13, -5000), Point(20, 4000)},
        {Point(30, 4500), Point(-7, -3500)}, {Point(-2500, -2490), Point(3000, 3010)},
        {Point(-1000, 40), Point(200, -700)}, {Point(-500, 10), Point(-100, 30)},   {Point(3, 4), Point(37, 20)},
        {Point(39, 0), Point(0, 39)},         {Point(-77, 1234), Point(85, -999)},
        {Point(20, 3000), Point(20, -3000)},  {Point(-3001, 9), Point(3000, 9)},     {Point(12, 12), Point(12, 12)},
    };
    for (bool dotted : {false, true}) {
        for (const auto& line : lines) {
            Canvas c(40, 32);
            c.g->setPen(pen(kRed, 1, dotted ? OsPenStyle::dotted : OsPenStyle::solid));
            c.g->moveTo(line.a);
            c.g->lineTo(line.b);
            // In the dotted case the phase depends on the distant start: the line from (-3001,9)
            // reaches column 0 at step 3001, which is odd, so its first visible dot is in column
            // 1.
            const std::vector<bool> expected = steppedLine(line.a, line.b, 40, 32, dotted);
            for (int32_t y = 0; y < 32; ++y)
                for (int32_t x = 0; x < 40; ++x)
                    ASSERT_EQ(c.painted(x, y, kRed), expected[size_t(y) * 40 + size_t(x)])
                        << line.a.x << "," << line.a.y << " to " << line.b.x << "," << line.b.y << " at " << x
                        << "," << y << (dotted ? " dotted" : "");
        }
    }
}

// The first line spans 2^32 - 2 columns, which no signed 32-bit difference can hold. Stepping
// through billions of pixels would take too long, so the expected pixels are stated directly: row
// 5, the diagonal and column 7.
TEST(OsGraphics, LinesAcrossTheWholeCoordinateRangeAreDrawn)
{
    Canvas c(40, 32);
    c.g->setPen(pen(kRed));
    c.g->moveTo(Point(INT32_MIN + 1, 5));
    c.g->lineTo(Point(INT32_MAX, 5));
    c.g->moveTo(Point(-2000000000, -2000000000));
    c.g->lineTo(Point(2000000000, 2000000000));
    c.g->moveTo(Point(7, INT32_MAX));
    c.g->lineTo(Point(7, INT32_MIN));
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 40; ++x)
            ASSERT_EQ(c.painted(x, y, kRed), y == 5 || x == y || x == 7) << x << "," << y;
}

TEST(OsGraphics, ShapesReachingBeyondCairosCoordinatesPaintWhatTheirNearCopiesPaint)
{
    // Cairo holds path coordinates in 24.8 fixed point: past about 8 million pixels they wrap, so
    // a shape running that far (a zoomed-in timeline) lost its visible part or showed somewhere
    // else. Each far shape must paint what a copy with the same visible edges near the target does.
    constexpr int32_t kFar = 9000000;
    // In 24.8 fixed point this is 2^24 * 256 = 2^32, which leaves 0 in 32 bits. A shape at kWrap +
    // 10 would therefore appear at column 10, inside the canvas.
    constexpr int32_t kWrap = 16777216; // read by Cairo as 0
    using Draw = std::function<void(OsGraphics&)>;
    const auto line = [](Point a, Point b, int32_t width) {
        // Captures by value, since the drawing runs after the points passed in have gone out of
        // scope.
        return Draw([=](OsGraphics& g) {
            g.setPen(pen(kRed, width));
            g.moveTo(a);
            g.lineTo(b);
        });
    };
    // A pen width of 0 selects the style none, leaving the fill alone. Closed shapes go through
    // polygon, open ones through polyline.
    const auto shape = [](std::vector<Point> points, int32_t penWidth, bool closed) {
        return Draw([=](OsGraphics& g) {
            g.setPen(pen(kRed, penWidth, penWidth > 0 ? OsPenStyle::solid : OsPenStyle::none));
            g.setBrush(solid(kBlue));
            if (closed)
                g.polygon(points.data(), int32_t(points.size()));
            else
                g.polyline(points.data(), int32_t(points.size()));
        });
    };
    const auto rounded = [](Rect r, int32_t corner, int32_t penWidth) {
        return Draw([=](OsGraphics& g) {
            g.setPen(pen(kRed, penWidth));
            g.setBrush(solid(kBlue));
            g.roundRect(r, corner, corner);
        });
    };
    // The copy for shapes that lie wholly off the canvas: the far drawing must leave the ground as
    // it was.
    const Draw nothing = [](OsGraphics&) {};
    // Near copies keep the direction of each visible edge and shorten only what is out of sight:
    // (20,0) to (9000020, 9000000) and (20,0) to (1020,1000) both fall one row per column.
    const struct
    {
        const char* name;
        Draw far;
        Draw near;
    } cases[] = {
        {"wide line across", line(Point(-100, 20), Point(kFar, 20), 3), line(Point(-100, 20), Point(100, 20), 3)},
        {"wide diagonal", line(Point(-980, -980), Point(20 + kFar, 20 + kFar), 3),
         line(Point(-980, -980), Point(1020, 1020), 3)},
        {"wide line far out", line(Point(kWrap + 10, 10), Point(kWrap + 30, 30), 3), nothing},
        {"wide polyline with a visible join", shape({Point(-1000, 5), Point(20, 5), Point(20, kFar)}, 4, false),
         shape({Point(-1000, 5), Point(20, 5), Point(20, 1000)}, 4, false)},
        {"filled triangle", shape({Point(20, 0), Point(20 + kFar, kFar), Point(-980, 1000)}, 0, true),
         shape({Point(20, 0), Point(1020, 1000), Point(-980, 1000)}, 0, true)},
        {"outlined triangle", shape({Point(20, 3), Point(-980, 1003), Point(20 + kFar, 3 + kFar)}, 3, true),
         shape({Point(20, 3), Point(-980, 1003), Point(1020, 1003)}, 3, true)},
        {"triangle far out", shape({Point(kWrap + 10, 10), Point(kWrap + 30, 10), Point(kWrap + 20, 30)}, 3, true),
         nothing},
        {"rounded rectangle across", rounded(Rect(-100, 10, kFar, 30), 8, 1),
         rounded(Rect(-100, 10, 1000, 30), 8, 1)},
        {"rounded rectangle ending inside", rounded(Rect(-kFar, 5, 30, 35), 12, 3),
         rounded(Rect(-1000, 5, 30, 35), 12, 3)},
        {"rounded rectangle far out", rounded(Rect(kWrap + 10, 10, kWrap + 30, 30), 8, 1), nothing},
        {"pie far out",
         [](OsGraphics& g) {
             g.setPen(pen(kRed));
             g.setBrush(solid(kBlue));
             g.pie(Rect(kWrap + 10, 10, kWrap + 30, 30), Point(kWrap + 30, 20), Point(kWrap + 20, 30));
         },
         nothing},
        {"pie far out at the end of the range",
         [](OsGraphics& g) {
             g.setPen(pen(kRed));
             g.setBrush(solid(kBlue));
             // Here even adding a small width to a coordinate could pass the 32-bit limit, a
             // separate danger from the wrap at 2^24.
             g.pie(Rect(INT32_MAX - 30, 10, INT32_MAX - 10, 30), Point(INT32_MAX - 10, 20),
                   Point(INT32_MAX - 20, 30));
         },
         nothing},
        {"arc far out",
         [](OsGraphics& g) {
             g.setPen(pen(kRed, 3));
             g.arc(Rect(10, kWrap + 10, 30, kWrap + 30), Point(30, kWrap + 20), Point(20, kWrap + 30));
         },
         nothing},
    };
    for (const auto& c : cases) {
        Canvas far;
        c.far(*far.g);
        Canvas near;
        c.near(*near.g);
        // The case names carry meaning: one containing "far out" must show nothing, and any other
        // must show something. A new case has to be named accordingly.
        const bool shows = std::string(c.name).find("far out") == std::string::npos;
        // Checks the copy itself, so that two blank canvases cannot agree by accident where a
        // shape should be seen.
        EXPECT_EQ(near.count(kRed) + near.count(kBlue) > 0, shows) << c.name;
        // Compares whole pixels, so softened edges of wide lines must match as well as the solid
        // parts.
        int32_t differ = 0;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x)
                differ += far.at(x, y) != near.at(x, y);
        EXPECT_EQ(differ, 0) << c.name;
    }
}

// Not-xor undoes itself: ~(~(d ^ p) ^ p) is d again. With a black pen the first pass turns (10,
// 200, 30) into its inverse, and the second turns it back.
TEST(OsGraphics, NotXorLineDrawnTwiceRestoresThePixels)
{
    Canvas c(20, 20, osPixelOf(osRgb(10, 200, 30)));
    c.g->setRop2(OsRop2::kNotXorPen);
    c.g->setPen(pen(osRgb(0, 0, 0), 3));
    for (int pass = 0; pass < 2; ++pass) {
        c.g->moveTo(Point(2, 10));
        c.g->lineTo(Point(18, 10));
        // Only the first pass must leave a visible change; without this check a line that drew
        // nothing would pass as restored.
        if (pass == 0) {
            EXPECT_NE(c.at(10, 10), osPixelOf(osRgb(10, 200, 30)));
        }
    }
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(c.at(x, y), osPixelOf(osRgb(10, 200, 30)));
}

// A width of 3 is centred on the line, so row 20 spreads to rows 19 to 21 and no further.
TEST(OsGraphics, WideFlatPenCoversItsWidthAcrossTheLine)
{
    Canvas c;
    OsPen p = pen(kRed, 3);
    p.flatCaps = true;
    c.g->setPen(p);
    c.g->moveTo(Point(10, 20));
    c.g->lineTo(Point(30, 20));
    for (int32_t y = 19; y <= 21; ++y)
        EXPECT_TRUE(c.painted(20, y, kRed)) << y;
    EXPECT_FALSE(c.painted(20, 18, kRed));
    EXPECT_FALSE(c.painted(20, 22, kRed));
    EXPECT_FALSE(c.painted(8, 20, kRed));
}

// Unlike fillRect, the outline lies on the right and bottom coordinates too. The square covers 11
// by 11 = 121 pixels: 40 of outline and 9 by 9 = 81 of fill.
TEST(OsGraphics, PolygonFillsInsideAndOutlinesWithThePen)
{
    Canvas c;
    c.g->setPen(pen(kWhite));
    c.g->setBrush(solid(kRed));
    Point square[] = {Point(10, 10), Point(20, 10), Point(20, 20), Point(10, 20)};
    c.g->polygon(square, 4);
    EXPECT_TRUE(c.painted(15, 15, kRed));
    EXPECT_TRUE(c.painted(10, 10, kWhite));
    EXPECT_TRUE(c.painted(20, 15, kWhite));
    EXPECT_TRUE(c.painted(15, 20, kWhite));
    EXPECT_FALSE(c.painted(21, 15, kWhite));
    EXPECT_EQ(c.count(kWhite), 40);
    EXPECT_EQ(c.count(kRed), 81);
}

// The box of 41 pixels puts the centre at (20,20). The four probes lie 8 pixels from it in both
// directions, well inside the ellipse, so only the rays decide which is filled.
TEST(OsGraphics, PieCoversTheQuarterBetweenItsRays)
{
    Canvas c;
    c.g->setPen(pen(kRed));
    c.g->setBrush(solid(kRed));
    // Counter-clockwise from the bottom ray to the right ray: the lower right quarter.
    c.g->pie(Rect(0, 0, 41, 41), Point(20, 40), Point(40, 20));
    EXPECT_TRUE(c.painted(28, 28, kRed));
    EXPECT_FALSE(c.painted(12, 12, kRed));
    EXPECT_FALSE(c.painted(28, 12, kRed));
    EXPECT_FALSE(c.painted(12, 28, kRed));
}

// Equal rays could be read as an empty sweep or a full turn; the full turn is required, for both
// pie and arc.
TEST(OsGraphics, PieAndArcWithOneRayMakeTheWholeEllipse)
{
    Canvas c;
    c.g->setPen(pen(kRed));
    c.g->setBrush(solid(kRed));
    c.g->pie(Rect(0, 0, 41, 41), Point(40, 20), Point(40, 20));
    for (const Point p : {Point(28, 28), Point(12, 12), Point(28, 12), Point(12, 28)})
        EXPECT_TRUE(c.painted(p.x, p.y, kRed)) << p.x << ", " << p.y;
    Canvas twoColours;
    // With a blue pen on a red fill, a radius drawn along row 20 would show as blue between the
    // centre and the rim.
    twoColours.g->setPen(pen(kBlue));
    twoColours.g->setBrush(solid(kRed));
    twoColours.g->pie(Rect(0, 0, 41, 41), Point(40, 20), Point(40, 20));
    for (int32_t x = 22; x < 36; ++x)
        EXPECT_TRUE(twoColours.painted(x, 20, kRed)) << x << ": no radius from the centre to the ray";
    // The box of 39 pixels has its centre at (19,19), so the probes are the four extreme points of
    // the outline and the centre, which must stay empty.
    Canvas outline;
    outline.g->setPen(pen(kRed));
    outline.g->arc(Rect(0, 0, 39, 39), Point(38, 19), Point(38, 19));
    for (const Point p : {Point(19, 0), Point(0, 19), Point(19, 38), Point(38, 19)})
        EXPECT_TRUE(outline.painted(p.x, p.y, kRed)) << p.x << ", " << p.y;
    EXPECT_FALSE(outline.painted(19, 19, kRed));
}

// The two ends of the quarter are painted. (27,27) lies inside the curve and shows that nothing is
// filled; the left and top extremes belong to the part of the circle left out.
TEST(OsGraphics, ArcDrawsOnlyTheOutline)
{
    Canvas c;
    c.g->setPen(pen(kRed));
    // Counter-clockwise from the bottom ray to the right ray of the circle of radius 19 around 19, 19.
    c.g->arc(Rect(0, 0, 39, 39), Point(19, 38), Point(38, 19));
    EXPECT_TRUE(c.painted(38, 19, kRed));
    EXPECT_TRUE(c.painted(19, 38, kRed));
    EXPECT_FALSE(c.painted(27, 27, kRed));
    EXPECT_FALSE(c.painted(0, 19, kRed));
    EXPECT_FALSE(c.painted(19, 0, kRed));
}

// The middles of the edges are painted up to column 39, the last inside the rectangle, while the
// outer corner pixels stay clear.
TEST(OsGraphics, RoundRectLeavesItsCornersOut)
{
    Canvas c;
    c.g->setPen(pen(kRed));
    c.g->setBrush(solid(kRed));
    c.g->roundRect(Rect(0, 0, 40, 40), 20, 20);
    EXPECT_TRUE(c.painted(20, 20, kRed));
    EXPECT_TRUE(c.painted(20, 0, kRed));
    EXPECT_TRUE(c.painted(39, 20, kRed));
    EXPECT_FALSE(c.painted(0, 0, kRed));
    EXPECT_FALSE(c.painted(39, 39, kRed));
}

// The dots invert what is below, so drawing the same rectangle again removes them. A dot falls
// where x + y is even: (5,5) has one, (6,5) has none, and (10,10) is even but not on the edge.
TEST(OsGraphics, FocusRectDrawnTwiceRestoresThePixels)
{
    Canvas c;
    c.g->drawFocusRect(Rect(5, 5, 15, 15));
    EXPECT_TRUE(c.painted(5, 5, kWhite));
    EXPECT_FALSE(c.painted(6, 5, kWhite));
    EXPECT_FALSE(c.painted(10, 10, kWhite));
    c.g->drawFocusRect(Rect(5, 5, 15, 15));
    EXPECT_EQ(c.count(kWhite), 0);
}

// The dot pattern hangs on surface coordinates, not on the rectangle's corner, so it can be
// predicted however far away that corner is.
TEST(OsGraphics, FocusRectsReachingFarOutsideTheTargetDotTheVisibleEdges)
{
    // The third rectangle has no edge in sight and must paint nothing. In the last one the clip
    // leaves only the top edge: row 3, columns 5 to 24, with dots on the odd columns.
    const struct
    {
        Rect rect;
        Rect clip;
    } cases[] = {
        {Rect(-2000000000, 3, 2000000000, 10), Rect(0, 0, 40, 40)},
        {Rect(4, -2000000000, 31, 2000000000), Rect(0, 0, 40, 40)},
        {Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), Rect(0, 0, 40, 40)},
        {Rect(2, 3, 30, 20), Rect(5, 0, 25, 18)},
    };
    for (const auto& c : cases) {
        Canvas canvas;
        canvas.g->setClipRect(c.clip);
        canvas.g->drawFocusRect(c.rect);
        const Rect& r = c.rect;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                // The edge is one pixel thick and lies inside the half-open rectangle, so the last
                // row and column are bottom - 1 and right - 1.
                const bool edge = ((y == r.top || y == r.bottom - 1) && x >= r.left && x < r.right) ||
                                  ((x == r.left || x == r.right - 1) && y >= r.top && y < r.bottom);
                const bool dotted = edge && (x + y) % 2 == 0 && c.clip.pointInside(Point(x, y));
                ASSERT_EQ(canvas.painted(x, y, kWhite), dotted) << x << "," << y;
            }
    }
}

// The tile is two pixels wide with red in column 0, so even surface columns are red. Had the
// tiling begun at the rectangle's left edge, column 3 would be red instead.
TEST(OsGraphics, PatternBrushTilesFromTheSurfaceOrigin)
{
    Canvas c;
    auto tile = OsSurface::create(2, 1);
    tile->fill(kBlackPixel);
    const OsPixels& t = tile->pixels();
    t.at(0, 0) = osPixelOf(kRed);
    // The pixel was written straight into memory, not through a drawing call, so the surface is
    // told of it before it serves as a pattern.
    tile->markDirty();
    OsBrush b;
    b.style = OsBrushStyle::pattern;
    // The brush holds a plain pointer, so the tile has to stay alive until the fill is done.
    b.pattern = tile.get();
    c.g->fillRect(Rect(3, 0, 8, 1), b);
    EXPECT_TRUE(c.painted(4, 0, kRed));
    EXPECT_TRUE(c.painted(6, 0, kRed));
    EXPECT_FALSE(c.painted(3, 0, kRed));
    EXPECT_FALSE(c.painted(5, 0, kRed));
}

TEST(OsGraphics, TextIsMeasuredAndDrawnInTheTextColour)
{
    Canvas c(200, 40, 0xFFFFFFFFu);
    OsFont font;
    font.face = "Arial";
    font.size = 20;
    c.g->setFont(font);
    OsFontMetrics m = c.g->fontMetrics();
    EXPECT_GT(m.ascent, 10);
    EXPECT_GT(m.descent, 0);
    EXPECT_EQ(m.height, m.ascent + m.descent);
    Point one = c.g->textExtent("W");
    Point three = c.g->textExtent("WWW");
    EXPECT_GT(one.x, 5);
    // Two pixels of slack allow for rounding of the widths.
    EXPECT_NEAR(three.x, 3 * one.x, 2);
    EXPECT_EQ(three.y, m.height);

    c.g->setTextColor(osRgb(0, 0, 0));
    c.g->setBackgroundMode(OsBackgroundMode::transparent);
    c.g->setTextAlign(OsTextAlign::baseline);
    c.g->textOut(Point(10, 30), "WWW");
    int32_t dark = 0;
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 200; ++x) {
            // Tests the lowest colour byte: black text on white leaves it small only in the body
            // of a stroke, so pale softened edges are passed over.
            if ((c.at(x, y) & 0xFF) < 64) {
                ++dark;
                EXPECT_GE(x, 10);
                // The measured width and the font's ascent and descent must enclose what is really
                // drawn, since callers lay text out by those numbers.
                EXPECT_LT(x, 10 + three.x + 1);
                EXPECT_LT(y, 30 + m.descent);
                EXPECT_GE(y, 30 - m.ascent);
            }
        }
    }
    // The bounds above are checked only for dark pixels, so a blank canvas would satisfy them;
    // this shows that text was drawn.
    EXPECT_GT(dark, 20);
}

TEST(OsGraphics, TextFarOutsideTheTargetDrawsNothing)
{
    // Cairo read a text 2^24 pixels out as placed at 0; at the ends of the range the text's cell
    // and lines overflowed.
    constexpr int32_t kWrap = 16777216;
    const struct
    {
        Point at;
        OsTextAlign align;
    } cases[] = {
        {Point(10, kWrap + 30), OsTextAlign::baseline}, {Point(kWrap + 10, 30), OsTextAlign::baseline},
        {Point(-kWrap + 10, 30), OsTextAlign::top},     {Point(INT32_MAX - 5, 30), OsTextAlign::top},
        {Point(10, INT32_MAX), OsTextAlign::top},       {Point(INT32_MIN, INT32_MIN), OsTextAlign::baseline},
    };
    for (const auto& c : cases) {
        Canvas canvas(200, 40, 0xFFFFFFFFu);
        OsFont font;
        font.face = "Arial";
        font.size = 20;
        // Underline, strike-out and an opaque background are all on, so that glyphs, cell and
        // lines each have a chance to stray onto the canvas.
        font.underline = true;
        font.strikeOut = true;
        canvas.g->setFont(font);
        canvas.g->setTextColor(osRgb(0, 0, 0));
        canvas.g->setBackgroundColor(kRed);
        canvas.g->setBackgroundMode(OsBackgroundMode::opaque);
        canvas.g->setTextAlign(c.align);
        canvas.g->textOut(c.at, "WWW");
        // All 8000 pixels must still be white, whichever part of the text might have landed there.
        EXPECT_EQ(canvas.count(kWhite), 200 * 40) << c.at.x << ", " << c.at.y;
    }
}

TEST(OsGraphics, OpaqueTextFillsItsCellWithTheBackground)
{
    Canvas c(100, 40);
    c.g->setBackgroundMode(OsBackgroundMode::opaque);
    c.g->setBackgroundColor(kRed);
    c.g->setTextColor(kWhite);
    c.g->textOut(Point(0, 0), "x");
    Point size = c.g->textExtent("x");
    EXPECT_TRUE(c.painted(0, 0, kRed));
    EXPECT_TRUE(c.painted(0, size.y - 1, kRed));
    EXPECT_FALSE(c.painted(0, size.y, kRed));
    EXPECT_FALSE(c.painted(size.x, 0, kRed));
}

// Cairo puts a context into a lasting error state when it is given text that is not valid UTF-8,
// and ignores later drawing on it. The line drawn afterwards shows that the graphics remain
// usable.
TEST(OsGraphics, MalformedTextDoesNotStopLaterDrawing)
{
    Canvas c(100, 40, 0xFFFFFFFFu);
    c.g->setBackgroundMode(OsBackgroundMode::transparent);
    c.g->textOut(Point(0, 0), std::string("\xC3\x28\xFF\xED\xA0\x80", 6));
    c.g->setPen(pen(kRed, 2));
    c.g->moveTo(Point(50, 30));
    c.g->lineTo(Point(90, 30));
    EXPECT_TRUE(c.painted(70, 30, kRed));
    // A malformed byte still takes up width, so measuring it gives more than zero.
    EXPECT_GT(c.g->textExtent(std::string("\xFF", 1)).x, 0);
}

TEST(OsGraphics, FamiliesStandInForWindowsFaces)
{
    EXPECT_EQ(osFamilyForFace("Arial"), "Liberation Sans");
    EXPECT_EQ(osFamilyForFace("times new roman"), "Liberation Serif");
    EXPECT_EQ(osFamilyForFace("Courier New"), "Liberation Mono");
    EXPECT_EQ(osFamilyForFace("DejaVu Sans"), "DejaVu Sans");
    EXPECT_EQ(osFamilyForFace(""), "Liberation Sans");
}

TEST(OsGraphics, TransfersRespectTheClip)
{
    auto src = OsSurface::create(10, 10);
    src->fill(osPixelOf(kRed));
    // Pairs a name for the failure message with a function; the lambdas capture nothing, so they
    // convert to plain function pointers.
    struct Transfer
    {
        const char* name;
        void (*run)(OsGraphics&, OsSurface&);
    };
    const Transfer transfers[] = {
        {"bitBlt", [](OsGraphics& g, OsSurface& s) { g.bitBlt(Rect(0, 0, 10, 10), s, Point(), OsRop::kSrcCopy); }},
        {"stretchBlt",
         [](OsGraphics& g, OsSurface& s) {
             g.stretchBlt(Rect(0, 0, 20, 20), s, Rect(0, 0, 10, 10), OsRop::kSrcCopy, OsStretchMode::halftone);
         }},
        {"transparentBlt",
         [](OsGraphics& g, OsSurface& s) { g.transparentBlt(Rect(0, 0, 10, 10), s, Rect(0, 0, 10, 10), kWhite); }},
        {"alphaBlend",
         [](OsGraphics& g, OsSurface& s) { g.alphaBlend(Rect(0, 0, 10, 10), s, Rect(0, 0, 10, 10), 255, true); }},
    };
    for (const Transfer& t : transfers) {
        Canvas c(20, 20);
        c.g->setClipRect(Rect(0, 0, 5, 20));
        t.run(*c.g, *src);
        EXPECT_TRUE(c.painted(4, 4, kRed)) << t.name;
        EXPECT_FALSE(c.painted(5, 4, kRed)) << t.name;
        // Five columns stay visible: 5 by 10 = 50 pixels for the plain copies, 5 by 20 = 100 for
        // the one stretched to twice the size. The name is compared as a std::string because == on
        // two char pointers compares addresses.
        EXPECT_EQ(c.count(kRed), t.name == std::string("stretchBlt") ? 100 : 50) << t.name;
    }
}

// Per channel, 0x5A ^ 0x3C is 0x66, and its inverse is 0x99.
TEST(OsGraphics, BlitCombinesWithNotXorForModeTwoCopies)
{
    Canvas c(4, 1, osPixelOf(osRgb(0x5A, 0x5A, 0x5A)));
    auto src = OsSurface::create(4, 1);
    src->fill(osPixelOf(osRgb(0x3C, 0x3C, 0x3C)));
    c.g->bitBlt(Rect(0, 0, 4, 1), *src, Point(), OsRop::kNotSrcXor);
    EXPECT_TRUE(c.painted(0, 0, osRgb(0x99, 0x99, 0x99)));
}

// Each channel becomes 255 minus itself: (1, 2, 3) turns into (254, 253, 252). The final count of
// 100 covers both the restored square and the border that was left alone.
TEST(OsGraphics, InvertingPatBltTwiceRestores)
{
    Canvas c(10, 10, osPixelOf(osRgb(1, 2, 3)));
    c.g->patBlt(Rect(2, 2, 8, 8), OsRop::kDstInvert);
    EXPECT_TRUE(c.painted(2, 2, osRgb(254, 253, 252)));
    EXPECT_TRUE(c.painted(1, 1, osRgb(1, 2, 3)));
    c.g->patBlt(Rect(2, 2, 8, 8), OsRop::kDstInvert);
    EXPECT_EQ(c.count(osRgb(1, 2, 3)), 100);
}

TEST(OsGraphics, RecordedPathBecomesARegionAndAFill)
{
    Canvas c;
    c.g->beginPath();
    EXPECT_TRUE(c.g->isRecordingPath());
    Point square[] = {Point(5, 5), Point(15, 5), Point(15, 12), Point(5, 12)};
    c.g->setBrush(solid(kRed));
    c.g->polygon(square, 4);
    c.g->endPath();
    EXPECT_EQ(c.count(kRed), 0); // recording draws nothing
    OsRegion region = c.g->pathToRegion();
    // The region has the path's own bounds, 10 by 7 pixels, without the extra row and column that
    // a pen's outline adds to a drawn polygon.
    EXPECT_EQ(region, OsRegion(Rect(5, 5, 15, 12)));
    // Turning the path into a region uses it up, so a new one has to be recorded before the fill
    // below.
    EXPECT_FALSE(c.g->hasPath());

    c.g->beginPath();
    c.g->moveTo(Point(20, 20));
    c.g->lineTo(Point(30, 20));
    c.g->lineTo(Point(30, 30));
    c.g->lineTo(Point(20, 30));
    c.g->endPath();
    // Three lines leave the square open; filling closes it from the last point to the first. The
    // red brush set earlier is still selected and covers 10 by 10 pixels.
    c.g->fillPath();
    EXPECT_EQ(c.count(kRed), 100);
}

TEST(OsGraphics, PathLargerThanAnImageTakesTheRegionItCoversOnTheSurface)
{
    // Wider than an image can be made (32,767 pixels): the part on the surface is the region.
    const Rect shapes[] = {Rect(-20000, 10, 20000, 30), Rect(-40000, -40000, 40000, 40000), Rect(5, -70000, 25, 6)};
    for (const Rect& shape : shapes) {
        Canvas c;
        c.g->beginPath();
        c.g->moveTo(Point(shape.left, shape.top));
        c.g->lineTo(Point(shape.right, shape.top));
        c.g->lineTo(Point(shape.right, shape.bottom));
        c.g->lineTo(Point(shape.left, shape.bottom));
        c.g->endPath();
        // For the three shapes the visible parts are (0,10)-(40,30), the whole canvas, and
        // (5,0)-(25,6).
        Rect expected;
        Rect::getIntersection(shape, c.surface->bounds(), expected);
        EXPECT_EQ(c.g->pathToRegion(), OsRegion(expected)) << shape.left << ", " << shape.top;
    }
}

// The pen is the one selected on the graphics; the path gives only the geometry. Row 4 stays clear
// because the pen is one pixel wide.
TEST(OsGraphics, StrokedPathUsesThePen)
{
    Canvas c;
    c.g->setPen(pen(kRed));
    c.g->beginPath();
    c.g->moveTo(Point(2, 2));
    c.g->lineTo(Point(30, 2));
    c.g->endPath();
    c.g->strokePath();
    EXPECT_TRUE(c.painted(15, 2, kRed));
    EXPECT_FALSE(c.painted(15, 4, kRed));
}

TEST(OsGraphics, SurfaceIsWrittenAsPng)
{
    Canvas c(8, 8);
    c.g->fillRect(Rect(0, 0, 4, 8), solid(kRed));
    std::string path = ::testing::TempDir() + "osgraphics_test.png";
    ASSERT_TRUE(c.surface->writePng(path.c_str()));
    cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
    // Cairo holds these pixels as 32-bit words in native byte order, so the first row can be read
    // directly: column 0 is in the red half, column 5 in the black one.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(back));
    EXPECT_EQ(row[0], osPixelOf(kRed));
    EXPECT_EQ(row[5], kBlackPixel);
    cairo_surface_destroy(back);
    std::remove(path.c_str());
    // A folder that does not exist makes the write report failure through its result.
    EXPECT_FALSE(c.surface->writePng("/nonexistent-folder/x.png"));
}

// The picture is written beside and put in place whole: a write that fails half-way (here at
// the file size limit) leaves the picture that was there, and no part of the new one.
TEST(OsGraphics, AFailedPngWriteKeepsThePictureThatWasThere)
{
    Canvas c(64, 64);
    for (int32_t i = 0; i < 64; i += 4)
        c.g->fillRect(Rect(i, 0, i + 2, 64 - i), solid(kRed));
    const std::string folder = ::testing::TempDir() + "osgraphics-keep";
    // Clears what an earlier run may have left, because the folder's entries are counted below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/start.png";
    const std::string good = "the picture that was there";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // limit is set.
    std::ofstream(path, std::ios::binary) << good;

    struct rlimit previous;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct sigaction ignore = {};
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with an error that the code can report.
    ignore.sa_handler = SIG_IGN;
    struct sigaction previousAction;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previousAction), 0);
    struct rlimit small = previous;
    // A PNG needs 45 bytes for its signature, header and end chunk alone, so 40 bytes always cut
    // it short. Only the soft limit is lowered, so it can be raised again without privileges.
    small.rlim_cur = 40;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later: limit and signal action belong to the whole process,
    // so both are put back before anything else is done.
    const bool written = c.surface->writePng(path.c_str());
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::sigaction(SIGXFSZ, &previousAction, nullptr);
    EXPECT_FALSE(written);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), good);
    // Only start.png may remain; a second entry would be a partly written file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "no part of the new picture was left beside";

    // With the limit gone the same call succeeds, which shows that the limit caused the failure
    // and that an existing file can be replaced.
    ASSERT_TRUE(c.surface->writePng(path.c_str()));
    cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(back);
    std::filesystem::remove_all(folder);
}

TEST(OsSurface, RefusesUnusableSizes)
{
    EXPECT_EQ(OsSurface::create(0, 5), nullptr);
    EXPECT_EQ(OsSurface::create(5, -1), nullptr);
    uint8_t memory[64];
    // Four pixels of four bytes need a row of 16 bytes, so a stride of 15 would make the rows
    // overlap.
    EXPECT_EQ(OsSurface::wrap(memory, 4, 4, 15), nullptr);
    EXPECT_EQ(OsSurface::wrap(nullptr, 4, 4, 16), nullptr);
    // Widths whose row of four-byte pixels no 32-bit stride can hold.
    EXPECT_EQ(OsSurface::wrap(memory, INT32_MAX / 4 + 2, 1, 4), nullptr);
    EXPECT_EQ(OsSurface::wrap(memory, INT32_MAX, 1, 64), nullptr);
    // The surface uses the caller's memory in place, 4 rows of 16 bytes, so the array has to
    // outlive it.
    auto wrapped = OsSurface::wrap(memory, 4, 4, 16);
    ASSERT_NE(wrapped, nullptr);
    wrapped->fill(0xFF112233u);
    // Word 15 is pixel (3,3), the last one: the fill reached the end of the caller's own array.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(memory)[15], 0xFF112233u);
    // Column 4 is past the right edge. Without a bounds check the address would be that of pixel
    // (0,1) and give the fill colour instead of 0.
    EXPECT_EQ(wrapped->pixelAt(4, 0), 0u);
}

} // namespace vorn
