// Tests of the scheme's standard drawings, read back from the pixels they leave.
#include "gui/skin/tests/schemetesting.h"
#include "gui/skin/udelegatingscheme.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn {

namespace {

// Every test here draws with a fresh UScheme whose colours have been marked, so a pixel read with
// canvas.rgb can be matched through markedRgb to the palette index that painted it. Each drawing
// happens in an inner block that destroys the UDrawPort before the pixels are checked. Tests that
// try several cases use a local canvas per case instead of the shared one.
class SchemeDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scheme = IPtr<UScheme>::adopt(new UScheme());
        scheme->initDefaultFonts();
        markColors(*scheme);
    }

    IPtr<UScheme> scheme;
    DrawingCanvas canvas{60, 40};
};

} // namespace

TEST_F(SchemeDrawingTest, SunkenFrameDrawsTwoRingsInsideTheRectangle)
{
    {
        UDrawPort port(canvas.view);
        scheme->drawSunkenFrame(port, URect(10, 10, 30, 30), false);
    }
    // Outer ring: pen 8 top-left, pen 7 bottom-right.
    EXPECT_EQ(canvas.rgb(10, 20), markedRgb(8));
    EXPECT_EQ(canvas.rgb(20, 10), markedRgb(8));
    // Right and bottom are exclusive: the rectangle runs from 10 to 30, so its last row and column
    // are 29. The outer ring therefore sits on 10 and 29, the inner ring on 11 and 28.
    EXPECT_EQ(canvas.rgb(20, 29), markedRgb(7));
    EXPECT_EQ(canvas.rgb(29, 20), markedRgb(7));
    // Inner ring: pen 6 top-left, pen 8 bottom-right.
    EXPECT_EQ(canvas.rgb(11, 20), markedRgb(6));
    EXPECT_EQ(canvas.rgb(20, 11), markedRgb(6));
    EXPECT_EQ(canvas.rgb(20, 28), markedRgb(8));
    EXPECT_EQ(canvas.rgb(28, 20), markedRgb(8));
    // Nothing outside the rectangle, nothing in the middle.
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 60, 10)), 0);
    EXPECT_EQ(canvas.countPainted(Rect(30, 0, 60, 40)), 0);
    EXPECT_EQ(canvas.countPainted(Rect(0, 30, 60, 40)), 0);
    // Two rings of one pixel leave columns and rows 12 to 27 of the 20 by 20 rectangle untouched.
    EXPECT_EQ(canvas.countPainted(Rect(12, 12, 28, 28)), 0);
}

TEST_F(SchemeDrawingTest, NotchedFrameLeavesTheScrollBarCornerOpen)
{
    // The notch takes its size from this metric, so it has to be set before the frame is drawn.
    scheme->setMetric(UScheme::kScrollBarWidth, 6);
    {
        UDrawPort port(canvas.view);
        scheme->drawFrame(port, URect(0, 0, 40, 40), true);
    }
    EXPECT_EQ(canvas.rgb(10, 39), markedRgb(7));
    EXPECT_EQ(canvas.rgb(39, 10), markedRgb(7));
    // The corner square of side 6 stays open; its inner edges carry the frame.
    EXPECT_EQ(canvas.countPainted(Rect(35, 35, 40, 40)), 0);
    // 40 - 6 = 34 is where the open square starts, so its vertical edge lies on column 33. Row 36
    // is inside the notch's height.
    EXPECT_EQ(canvas.rgb(33, 36), markedRgb(7));
}

TEST_F(SchemeDrawingTest, BevelSwapsItsPensWhenSunken)
{
    struct Case
    {
        bool sunken;
        int32_t topLeft;
        int32_t bottomRight;
    };
    for (const Case& c : {Case{false, 4, 3}, Case{true, 3, 4}}) {
        // A new canvas for each case keeps pixels of the raised bevel from satisfying the checks
        // of the sunken one.
        DrawingCanvas local(40, 40);
        {
            UDrawPort port(local.view);
            scheme->drawBevel(port, URect(5, 5, 25, 25), c.sunken);
        }
        EXPECT_EQ(local.rgb(5, 15), markedRgb(c.topLeft)) << c.sunken;
        EXPECT_EQ(local.rgb(15, 5), markedRgb(c.topLeft)) << c.sunken;
        // Unlike the sunken frame, the bevel puts its far edges on the right and bottom
        // coordinates themselves: 25 here, not 24.
        EXPECT_EQ(local.rgb(15, 25), markedRgb(c.bottomRight)) << c.sunken;
        EXPECT_EQ(local.rgb(25, 15), markedRgb(c.bottomRight)) << c.sunken;
    }
}

TEST_F(SchemeDrawingTest, SeparatorRunsAlongTheLongerSide)
{
    {
        UDrawPort port(canvas.view);
        // The direction follows from the shape alone: 2 wide by 28 high gives vertical lines, and
        // the next rectangle, 30 wide by 2 high, gives horizontal ones.
        scheme->drawSeparator(port, URect(5, 2, 7, 30));
        scheme->drawSeparator(port, URect(20, 10, 50, 12));
    }
    EXPECT_EQ(canvas.rgb(5, 15), markedRgb(7));
    EXPECT_EQ(canvas.rgb(6, 15), markedRgb(8));
    EXPECT_EQ(canvas.rgb(30, 10), markedRgb(7));
    EXPECT_EQ(canvas.rgb(30, 11), markedRgb(8));
    // Columns 5 and 6 hold the two lines. Column 7 is the exclusive right side and must keep the
    // canvas's initial 0; row 12 is the same for the horizontal separator.
    EXPECT_EQ(canvas.rgb(7, 15), 0u);
    EXPECT_EQ(canvas.rgb(30, 12), 0u);
}

TEST_F(SchemeDrawingTest, SeparatorBarFillsAndEdgesTheBar)
{
    {
        UDrawPort port(canvas.view);
        // The flag agrees with the shape of the bar: true for the one 6 wide and 40 high, false
        // for the one 30 wide and 6 high.
        scheme->drawSeparatorBar(port, URect(10, 0, 16, 40), true);
        scheme->drawSeparatorBar(port, URect(30, 10, 60, 16), false);
    }
    // The upright bar covers columns 10 to 15: pen 16 on the first, pen 15 on the last and brush
    // 17 between them.
    EXPECT_EQ(canvas.rgb(10, 20), markedRgb(16));
    EXPECT_EQ(canvas.rgb(15, 20), markedRgb(15));
    EXPECT_EQ(canvas.rgb(12, 20), markedRgb(17));
    EXPECT_EQ(canvas.rgb(40, 10), markedRgb(16));
    EXPECT_EQ(canvas.rgb(30, 13), markedRgb(16));
    EXPECT_EQ(canvas.rgb(40, 15), markedRgb(15));
    EXPECT_EQ(canvas.rgb(40, 12), markedRgb(17));
}

TEST_F(SchemeDrawingTest, ProgressBarShowsTheFraction)
{
    const URect bar(0, 0, 40, 10);
    // The last argument of drawProgress is null in these tests, and the bar is then expected in
    // this blue.
    const uint32_t barColor = 0x0000FF;
    struct Case
    {
        float fraction;
        int32_t barPixels;    // in the first row
        int32_t fieldPixels;  // brush 12 in the first row
        int32_t windowPixels; // brush 17 in the first row
    };
    // A fraction of 0.25 over 40 columns gives 10 of bar and 30 of field. Values above 1 fill the
    // bar like 1, and NaN looks like 0. A negative fraction is a case of its own: no field at all,
    // just the window brush over the whole row.
    const Case cases[] = {{-1.0f, 0, 0, 40}, {0.0f, 0, 40, 0}, {0.25f, 10, 30, 0}, {1.0f, 40, 0, 0}, {3.0f, 40, 0, 0},
                          {std::nanf(""), 0, 40, 0}};
    for (const Case& c : cases) {
        DrawingCanvas local(40, 10);
        {
            UDrawPort port(local.view);
            scheme->drawProgress(port, bar, c.fraction, false, nullptr);
        }
        int32_t barCount = 0, field = 0, window = 0;
        for (int32_t x = 0; x < 40; ++x) {
            uint32_t p = local.rgb(x, 0);
            // Each comparison adds 1 or 0. A pixel with none of the three colours is counted
            // nowhere, so the sums would fall short of 40 and a check would fail.
            barCount += p == barColor;
            field += p == markedRgb(12);
            window += p == markedRgb(17);
        }
        EXPECT_EQ(barCount, c.barPixels) << c.fraction;
        EXPECT_EQ(field, c.fieldPixels) << c.fraction;
        EXPECT_EQ(window, c.windowPixels) << c.fraction;
    }
}

TEST_F(SchemeDrawingTest, BusyProgressMovesAQuarterWideBlockAcross)
{
    struct Case
    {
        float fraction;
        int32_t first; // first bar column, -1 none
        int32_t count;
    };
    // The cases fit a block of 40 / 4 = 10 columns whose left side travels from -10 to 40. At 0.5
    // it starts at 0.5 * 50 - 10 = 15. At 0.1 it starts at -5, so clipping leaves columns 0 to 4.
    // At 0 and 1 it lies just outside, and NaN shows no block.
    for (const Case& c :
         {Case{0.0f, -1, 0}, Case{0.5f, 15, 10}, Case{1.0f, -1, 0}, Case{0.1f, 0, 5}, Case{std::nanf(""), -1, 0}}) {
        DrawingCanvas local(40, 10);
        {
            UDrawPort port(local.view);
            scheme->drawProgress(port, URect(0, 0, 40, 10), c.fraction, true, nullptr);
        }
        int32_t first = -1, count = 0;
        for (int32_t x = 0; x < 40; ++x) {
            if (local.rgb(x, 5) == 0x0000FFu) {
                if (first < 0)
                    first = x;
                ++count;
            }
        }
        EXPECT_EQ(first, c.first) << c.fraction;
        EXPECT_EQ(count, c.count) << c.fraction;
        // All 40 * 10 pixels are painted in every case, so the field is drawn even when no block
        // is visible.
        EXPECT_EQ(local.countPainted(Rect(0, 0, 40, 10)), 400) << c.fraction;
    }
}

TEST_F(SchemeDrawingTest, UnknownElementKindsDrawNothingAndAnswerTrue)
{
    {
        UDrawPort port(canvas.view);
        // With a white brush set, a stray fill by an unknown kind would show up in the count over
        // the whole canvas.
        port.setBrush(UBrush(UColor(uint32_t(0xFFFFFF))));
        EXPECT_TRUE(scheme->drawElement(port, URect(0, 0, 60, 40), 19, nullptr));
        EXPECT_TRUE(scheme->drawElement(port, URect(0, 0, 60, 40), -4, nullptr));
    }
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 60, 40)), 0);
}

TEST_F(SchemeDrawingTest, ElementKindsSelectTheirDrawing)
{
    {
        UDrawPort port(canvas.view);
        port.setBrush(UBrush(UColor(uint32_t(0x00FF00))));
        // The solid rectangle takes the brush already set on the port, hence the green at (5, 5).
        // The three rectangles do not overlap, so each check below belongs to one element.
        EXPECT_TRUE(scheme->drawElement(port, URect(0, 0, 10, 10), UScheme::kSolidRectElement, nullptr));
        EXPECT_TRUE(scheme->drawElement(port, URect(20, 0, 40, 20), UScheme::kDataFieldElement, nullptr));
        EXPECT_TRUE(scheme->drawElement(port, URect(0, 20, 20, 40), UScheme::kButtonElement, nullptr));
    }
    EXPECT_EQ(canvas.rgb(5, 5), 0x00FF00u);
    EXPECT_EQ(canvas.rgb(30, 10), markedRgb(12));
    // The data field's left edge has the same pen 8 as the outer ring of the sunken frame.
    EXPECT_EQ(canvas.rgb(20, 10), markedRgb(8));
    // The button has face colour 0 inside two rings: 4 and 5 outside, 2 and 3 one pixel further
    // in. Its rectangle ends at 40, so the outer bottom row is 39 and the inner one 38.
    EXPECT_EQ(canvas.rgb(10, 30), markedRgb(0));
    EXPECT_EQ(canvas.rgb(0, 30), markedRgb(4));
    EXPECT_EQ(canvas.rgb(10, 39), markedRgb(5));
    EXPECT_EQ(canvas.rgb(1, 30), markedRgb(2));
    EXPECT_EQ(canvas.rgb(10, 38), markedRgb(3));
}

TEST_F(SchemeDrawingTest, DownArrowIsFivePixelsWideAtItsTopRow)
{
    {
        UDrawPort port(canvas.view);
        port.setPen(UPen(UColor(uint32_t(0xFFFFFF))));
        scheme->drawElement(port, URect(0, 0, 20, 20), UScheme::kDownArrowElement, nullptr);
    }
    // Centre (9, 10): rows 9, 10 and 11 hold 5, 3 and 1 pixels.
    EXPECT_EQ(canvas.countPainted(Rect(0, 9, 20, 10)), 5);
    EXPECT_EQ(canvas.countPainted(Rect(0, 10, 20, 11)), 3);
    EXPECT_EQ(canvas.countPainted(Rect(0, 11, 20, 12)), 1);
    // 5 + 3 + 1 = 9, so no pixel lies outside the three rows.
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 20, 20)), 9);
    // The top row reaches two columns either side of the centre, so it starts at 9 - 2 = 7. The
    // tip is on the centre column.
    EXPECT_EQ(canvas.rgb(7, 9), 0xFFFFFFu);
    EXPECT_EQ(canvas.rgb(9, 11), 0xFFFFFFu);
}

TEST_F(SchemeDrawingTest, ArrowsPointTheirWay)
{
    // The widest row or column of each arrow lies on the side it points away from.
    struct Case
    {
        int32_t direction;
        Rect widest;
        int32_t count;
    };
    // Each rectangle is a strip one pixel thick. Around the centre (9, 10) the left arrow covers
    // columns 8 to 10 with its widest at 10, and the right arrow has its widest at 8. The up and
    // down arrows do the same with rows 11 and 9.
    const Case cases[] = {
        {UScheme::kArrowLeft, Rect(10, 0, 11, 20), 5},
        {UScheme::kArrowRight, Rect(8, 0, 9, 20), 5},
        {UScheme::kArrowUp, Rect(0, 11, 20, 12), 5},
        {UScheme::kArrowDown, Rect(0, 9, 20, 10), 5},
    };
    for (const Case& c : cases) {
        DrawingCanvas local(20, 20);
        {
            UDrawPort port(local.view);
            port.setPen(UPen(UColor(uint32_t(0xFFFFFF))));
            scheme->drawArrow(port, URect(0, 0, 20, 20), c.direction);
        }
        EXPECT_EQ(local.countPainted(c.widest), c.count) << c.direction;
        EXPECT_EQ(local.countPainted(Rect(0, 0, 20, 20)), 9) << c.direction;
    }
}

TEST_F(SchemeDrawingTest, CheckBoxFillsFramesAndMarksByState)
{
    const UColor frame(uint32_t(0xFF0000)), fill(uint32_t(0xFFFFFF)), mark(uint32_t(0));
    struct Result
    {
        int32_t dark; // mark pixels darker than the half-light grey
        int32_t grey; // mark pixels of the lightened grey or lighter, but not white
    };
    // Draws one state on a fresh canvas, checks the frame and returns the counts of mark pixels. A
    // box of 16 centred in 30 starts at (30 - 16) / 2 = 7, so column 7 is the red frame and column
    // 6 must still be 0.
    auto draw = [&](int32_t state) {
        DrawingCanvas local(30, 30);
        {
            UDrawPort port(local.view);
            scheme->drawCheckBox(port, URect(0, 0, 30, 30), state, frame, fill, mark, 16);
        }
        EXPECT_EQ(local.rgb(7, 15), 0xFF0000u) << state;
        EXPECT_EQ(local.rgb(15, 7), 0xFF0000u) << state;
        EXPECT_EQ(local.rgb(6, 15), 0u) << state;
        Result r{0, 0};
        // The box covers 7 to 22; leaving out its one-pixel frame gives 8 to 21.
        for (int32_t y = 8; y < 22; ++y) {
            for (int32_t x = 8; x < 22; ++x) {
                uint32_t p = local.rgb(x, y);
                // One channel is enough to sort the pixels, because a black mark on a white fill
                // gives only greys.
                uint32_t g = p & 0xFF;
                if (p == 0xFFFFFF)
                    continue;
                if (g < 0x70)
                    ++r.dark;
                else
                    ++r.grey;
            }
        }
        return r;
    };
    Result none = draw(0);
    EXPECT_EQ(none.dark + none.grey, 0);
    Result full = draw(1);
    // Just a lower bound is checked, which leaves the exact shape and smoothing of the mark open.
    EXPECT_GT(full.dark, 10);
    Result half = draw(2);
    // A single dark pixel would mean that the half state was drawn with the full mark colour.
    EXPECT_EQ(half.dark, 0);
    EXPECT_GT(half.grey, 10);
}

TEST_F(SchemeDrawingTest, TopTabOfADialogSchemeFillsWithTheParentsWindowColour)
{
    // The dialog scheme itself is not marked. Finding marked colour 17 in its tab therefore shows
    // that the fill came from the parent.
    auto dialog = IPtr<UDialogScheme>::adopt(new UDialogScheme(scheme.get()));
    {
        UDrawPort port(canvas.view);
        dialog->drawTopTab(port, URect(10, 10, 40, 30), true, false);
    }
    EXPECT_EQ(canvas.rgb(25, 20), markedRgb(17));
    EXPECT_EQ(canvas.rgb(10, 20), markedRgb(4));
    EXPECT_EQ(canvas.rgb(39, 20), markedRgb(5));
}

TEST(USystemSchemeDrawing, SunkenFrameTakesTheWindowColourForFrameBottom)
{
    auto scheme = IPtr<USystemScheme>::adopt(new USystemScheme());
    markColors(*scheme);
    DrawingCanvas canvas(40, 40);
    {
        UDrawPort port(canvas.view);
        scheme->drawSunkenFrame(port, URect(10, 10, 30, 30), false);
    }
    EXPECT_EQ(canvas.rgb(10, 20), markedRgb(17));
    // Both places where the plain scheme draws pen 8 change to 17: the outer top-left and the
    // inner bottom-right.
    EXPECT_EQ(canvas.rgb(28, 20), markedRgb(17));
    EXPECT_EQ(canvas.rgb(29, 20), markedRgb(7));
    EXPECT_EQ(canvas.countColor(markedRgb(8)), 0);
    // The replacement holds for the drawing alone; the scheme still reports its own frame colour
    // afterwards.
    EXPECT_EQ(scheme->getColor(UScheme::kFrameBottom).getRGB(), markedRgb(8));
}

} // namespace vorn
