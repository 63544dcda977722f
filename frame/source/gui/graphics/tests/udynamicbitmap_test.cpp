// Tests of the dynamic bitmap: the nine pieces around its centre, stretched or repeated, and the
// bands of a destination too low for the middle.
#include "gui/graphics/udynamicbitmap.h"

#include "gui/graphics/tests/canvas.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/urect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

// The colour of the piece at column c and row r (0 to 2 each) of the nine pieces.
uint32_t pieceRgb(int32_t c, int32_t r)
{
    return (uint32_t(0x40 * (r + 1)) << 16) | (uint32_t(0x40 * (c + 1)) << 8) | 0x20u;
}

// The colour of the marks of a marked bitmap.
constexpr uint32_t kMark = 0xFF00FFu;

// A 30 by 30 bitmap of nine solid 10 by 10 pieces; with marked, column 10 and row 10, where the
// edges and the centre begin, take the mark colour, so that copies show where a piece starts.
IPtr<UDIBitmap> ninePieces(bool marked)
{
    auto bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(30, 30), 32));
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 30; ++x) {
            const bool mark = marked && (x == 10 || y == 10);
            bitmap->setPixel(Point(x, y), 0xFF000000u | (mark ? kMark : pieceRgb(x / 10, y / 10)));
        }
    return bitmap;
}

const Rect kCentre(10, 10, 20, 20);

// The columns of row y in [from, to) that are marked.
std::vector<int32_t> markedColumns(Canvas& canvas, int32_t y, int32_t from, int32_t to)
{
    std::vector<int32_t> columns;
    for (int32_t x = from; x < to; ++x) {
        if (canvas.rgb(x, y) == kMark)
            columns.push_back(x);
    }
    return columns;
}

void drawInto(Canvas& canvas, UBitmap* bitmap, const Rect& destination)
{
    canvas.device->drawBitmap(bitmap, URect(0, 0, 30, 30), URect(destination), UDrawDevice::kTransferCopy);
}

} // namespace

TEST(UDynamicBitmap, KeepsTheCornersAndStretchesEdgesAndCentre)
{
    auto delegate = ninePieces(false);
    auto dynamic = IPtr<UDynamicBitmap>::adopt(new UDynamicBitmap(delegate, 0, kCentre));
    EXPECT_EQ(dynamic->getDelegate(), delegate.get());
    EXPECT_EQ(dynamic->getWidth(), 30);
    EXPECT_EQ(dynamic->getHeight(), 30);
    EXPECT_TRUE(dynamic->isTypeOf("UDynamicBitmap"));
    EXPECT_TRUE(dynamic->isTypeOf("UDelegatedBitmap"));

    Canvas canvas(100, 50);
    drawInto(canvas, dynamic, Rect(0, 0, 100, 50));
    // Corners keep their 10 by 10 pixels.
    const struct {
        Rect area;
        int32_t c, r;
    } pieces[] = {
        {Rect(0, 0, 10, 10), 0, 0},   {Rect(90, 0, 100, 10), 2, 0},  {Rect(0, 40, 10, 50), 0, 2},
        {Rect(90, 40, 100, 50), 2, 2}, {Rect(10, 0, 90, 10), 1, 0},  {Rect(10, 40, 90, 50), 1, 2},
        {Rect(0, 10, 10, 40), 0, 1},  {Rect(90, 10, 100, 40), 2, 1}, {Rect(10, 10, 90, 40), 1, 1},
    };
    // Points a quarter inside each piece, clear of the blending at the seams of a stretch.
    for (const auto& piece : pieces) {
        const Rect& a = piece.area;
        const int32_t w = a.right - a.left;
        const int32_t h = a.bottom - a.top;
        for (const Point p : {Point(a.left + w / 4, a.top + h / 4), Point(a.right - 1 - w / 4, a.bottom - 1 - h / 4),
                              Point(a.left + w / 2, a.top + h / 2)})
            EXPECT_EQ(canvas.rgb(p.x, p.y), pieceRgb(piece.c, piece.r)) << p.x << "," << p.y;
    }
    // The corners are copied, not scaled: their edge pixels are theirs too.
    EXPECT_EQ(canvas.rgb(0, 0), pieceRgb(0, 0));
    EXPECT_EQ(canvas.rgb(99, 49), pieceRgb(2, 2));
    EXPECT_EQ(canvas.rgb(90, 40), pieceRgb(2, 2));
}

TEST(UDynamicBitmap, RepeatsTheEdgesAndCentreAlongTheAxesItsStyleNames)
{
    auto delegate = ninePieces(true);
    const struct {
        uint32_t style;
        int32_t width;
        std::vector<int32_t> topEdge;  // marked columns of row 5 between the corners
        std::vector<int32_t> leftEdge; // marked rows of column 5 between the corners
    } cases[] = {
        // Eight copies of the top edge's ten columns from x 10; the left edge is stretched.
        {UDynamicBitmap::kRepeatHorizontally, 100, {10, 20, 30, 40, 50, 60, 70, 80}, {}},
        // Seven whole copies and one cut to 5 pixels.
        {UDynamicBitmap::kRepeatHorizontally, 95, {10, 20, 30, 40, 50, 60, 70, 80}, {}},
        {UDynamicBitmap::kRepeatVertically, 100, {}, {10, 20, 30, 40, 50, 60}},
        {UDynamicBitmap::kRepeatHorizontally | UDynamicBitmap::kRepeatVertically, 100,
         {10, 20, 30, 40, 50, 60, 70, 80}, {10, 20, 30, 40, 50, 60}},
    };
    for (const auto& c : cases) {
        auto dynamic = IPtr<UDynamicBitmap>::adopt(new UDynamicBitmap(delegate, c.style, kCentre));
        Canvas canvas(100, 80);
        drawInto(canvas, dynamic, Rect(0, 0, c.width, 80));
        const int32_t right = c.width - 10;
        std::vector<int32_t> rows;
        for (int32_t y = 10; y < 70; ++y) {
            if (canvas.rgb(5, y) == kMark)
                rows.push_back(y);
        }
        const std::vector<int32_t> columns = markedColumns(canvas, 5, 10, right);
        // A stretched edge shows its marked first line once, as one band at its start.
        if (!c.topEdge.empty())
            EXPECT_EQ(columns, c.topEdge) << c.style << " " << c.width;
        else
            EXPECT_TRUE(columns.empty() || columns.back() < 20) << c.style;
        if (!c.leftEdge.empty())
            EXPECT_EQ(rows, c.leftEdge) << c.style;
        else
            EXPECT_TRUE(rows.empty() || rows.back() < 20) << c.style;
        if (c.style & UDynamicBitmap::kRepeatHorizontally) {
            // The last copy, whole or cut, ends where the right corner starts.
            EXPECT_EQ(canvas.rgb(right - 1, 5), pieceRgb(1, 0)) << c.width;
            EXPECT_EQ(canvas.rgb(right, 5), pieceRgb(2, 0)) << c.width;
        }
        // With both axes repeated the centre's marks cross at the corner of every copy.
        if (c.style == (UDynamicBitmap::kRepeatHorizontally | UDynamicBitmap::kRepeatVertically)) {
            EXPECT_EQ(canvas.rgb(40, 45), kMark);
            EXPECT_EQ(canvas.rgb(45, 40), kMark);
            EXPECT_EQ(canvas.rgb(45, 45), pieceRgb(1, 1));
        }
    }
}

TEST(UDynamicBitmap, ADestinationTooLowShortensTheTopBandAndSkipsTheMiddle)
{
    auto delegate = ninePieces(false);
    auto dynamic = IPtr<UDynamicBitmap>::adopt(new UDynamicBitmap(delegate, 0, kCentre));
    Canvas canvas(60, 30);
    drawInto(canvas, dynamic, Rect(0, 0, 60, 15));
    // Five rows of the top pieces, then the bottom band's ten rows from y 5.
    for (int32_t y = 0; y < 5; ++y) {
        EXPECT_EQ(canvas.rgb(2, y), pieceRgb(0, 0)) << y;
        EXPECT_EQ(canvas.rgb(57, y), pieceRgb(2, 0)) << y;
    }
    for (int32_t y = 5; y < 15; ++y) {
        EXPECT_EQ(canvas.rgb(2, y), pieceRgb(0, 2)) << y;
        EXPECT_EQ(canvas.rgb(30, y), pieceRgb(1, 2)) << y;
        EXPECT_EQ(canvas.rgb(57, y), pieceRgb(2, 2)) << y;
    }
    for (int32_t y = 0; y < 15; ++y) {
        for (int32_t x = 0; x < 60; ++x)
            EXPECT_NE(canvas.rgb(x, y), pieceRgb(1, 1)) << x << "," << y;
    }
    EXPECT_EQ(canvas.countPainted(Rect(0, 15, 60, 30)), 0);
}

TEST(UDynamicBitmap, AStretchedTopEdgeOfADestinationTooLowStaysInTheShortenedTopBand)
{
    // A top band of 20 rows over a bottom band of 5, drawn 10 rows high: the top band keeps 5.
    auto delegate = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(30, 30), 32));
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 30; ++x)
            delegate->setPixel(Point(x, y), 0xFF000000u | pieceRgb(x / 10, y < 20 ? 0 : y < 25 ? 1 : 2));
    auto dynamic = IPtr<UDynamicBitmap>::adopt(new UDynamicBitmap(delegate, 0, Rect(10, 20, 20, 25)));
    Canvas canvas(60, 40);
    drawInto(canvas, dynamic, Rect(0, 0, 60, 10));
    for (int32_t y = 0; y < 5; ++y) {
        for (const int32_t x : {2, 30, 57})
            EXPECT_EQ(canvas.rgb(x, y), pieceRgb(x / 20, 0)) << x << "," << y;
    }
    for (int32_t y = 5; y < 10; ++y) {
        for (const int32_t x : {2, 30, 57})
            EXPECT_EQ(canvas.rgb(x, y), pieceRgb(x / 20, 2)) << x << "," << y;
    }
    EXPECT_EQ(canvas.countPainted(Rect(0, 10, 60, 40)), 0);
}

TEST(UDynamicBitmap, ADestinationLowerThanTheBottomBandShowsItsLowerRowsOnly)
{
    auto delegate = ninePieces(true);
    for (const uint32_t style : {0u, UDynamicBitmap::kRepeatHorizontally}) {
        auto dynamic = IPtr<UDynamicBitmap>::adopt(new UDynamicBitmap(delegate, style, kCentre));
        Canvas canvas(60, 40);
        // Five rows for a bottom band of ten: the band's rows 25 to 30, and nothing above.
        drawInto(canvas, dynamic, Rect(0, 20, 60, 25));
        EXPECT_EQ(canvas.countPainted(Rect(0, 0, 60, 20)), 0) << style;
        EXPECT_EQ(canvas.countPainted(Rect(0, 25, 60, 40)), 0) << style;
        for (int32_t y = 20; y < 25; ++y) {
            EXPECT_EQ(canvas.rgb(2, y), pieceRgb(0, 2)) << style << " " << y;
            EXPECT_EQ(canvas.rgb(35, y), pieceRgb(1, 2)) << style << " " << y;
            EXPECT_EQ(canvas.rgb(57, y), pieceRgb(2, 2)) << style << " " << y;
        }
    }
}

TEST(UDynamicBitmap, ADestinationNarrowerThanItsCornersStaysInsideItself)
{
    auto delegate = ninePieces(false);
    const struct {
        int32_t left, right;
        int32_t leftColumns; // columns of the left pieces before the right ones
    } cases[] = {
        {10, 25, 5},  // the left column shortened to 5, the right one whole
        {20, 25, 0},  // the right column's last 5 columns only
        {20, 30, 0},  // exactly the right column
    };
    for (const uint32_t style : {0u, UDynamicBitmap::kRepeatVertically}) {
        for (const auto& c : cases) {
            auto dynamic = IPtr<UDynamicBitmap>::adopt(new UDynamicBitmap(delegate, style, kCentre));
            Canvas canvas(40, 50);
            drawInto(canvas, dynamic, Rect(c.left, 0, c.right, 40));
            const std::string where = std::to_string(style) + " " + std::to_string(c.left) + "-" + std::to_string(c.right);
            EXPECT_EQ(canvas.countPainted(Rect(0, 0, c.left, 50)), 0) << where;
            EXPECT_EQ(canvas.countPainted(Rect(c.right, 0, 40, 50)), 0) << where;
            EXPECT_EQ(canvas.countPainted(Rect(0, 40, 40, 50)), 0) << where;
            for (int32_t x = c.left; x < c.right; ++x) {
                const int32_t column = x - c.left < c.leftColumns ? 0 : 2;
                for (const int32_t y : {2, 25, 37})
                    EXPECT_EQ(canvas.rgb(x, y), pieceRgb(column, y / 15)) << where << " " << x << "," << y;
            }
        }
    }
}

// Counts the draws it is asked for.
class CountingBitmap : public UDIBitmap
{
public:
    CountingBitmap() : UDIBitmap(Point(30, 30), 32) {}
    void draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode) override
    {
        ++draws;
        UDIBitmap::draw(device, source, destination, mode);
    }
    int32_t draws = 0;
};

TEST(UDynamicBitmap, RepeatsOnlyWhereTheDeviceCanShowThem)
{
    auto delegate = IPtr<CountingBitmap>::adopt(new CountingBitmap);
    delegate->fill(UColor(pieceRgb(1, 0)));
    // A centre one pixel wide, repeated across a destination a million pixels wide.
    auto dynamic = IPtr<UDynamicBitmap>::adopt(
        new UDynamicBitmap(delegate, UDynamicBitmap::kRepeatHorizontally, Rect(10, 10, 11, 20)));
    Canvas canvas(200, 80);
    canvas.device->setClipRect(URect(0, 0, 200, 80));
    canvas.device->drawBitmap(dynamic, URect(0, 0, 30, 30), URect(-500000, 0, 500000, 80),
                                 UDrawDevice::kTransferCopy);
    // Three bands of about 200 copies each, and the corners.
    EXPECT_GT(delegate->draws, 3 * 190);
    EXPECT_LT(delegate->draws, 3 * 210);
    EXPECT_EQ(canvas.rgb(0, 5), pieceRgb(1, 0));
    EXPECT_EQ(canvas.rgb(199, 75), pieceRgb(1, 0));
}

TEST(UDynamicBitmap, ACloneSharesTheDelegateWithTheSameCentreAndStyle)
{
    auto delegate = ninePieces(false);
    auto dynamic = IPtr<UDynamicBitmap>::adopt(new UDynamicBitmap(delegate, 3, kCentre));
    auto copy = IPtr<CmObject>::adopt(dynamic->clone());
    ASSERT_TRUE(copy && copy->isTypeOf("UDynamicBitmap"));
    auto* other = static_cast<UDynamicBitmap*>(copy.get());
    EXPECT_EQ(other->getDelegate(), delegate.get());
    EXPECT_EQ(other->getCentre(), kCentre);
    EXPECT_EQ(other->getStyle(), 3u);
}

} // namespace vorn
