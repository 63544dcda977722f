// Tests of the cross-hair cursor: its bands, the areas a show, hide and move redraw, and the
// mask drawn one or more pixels wide.
#include "gui/ucrosshair.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/app/uwindow.h"
#include "gui/os/oswindow.h"
#include "gui/os/win/udrawport.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Records the areas marked for redrawing, and whether at once.
class RecordingView : public UView
{
public:
    RecordingView() : UView(URect(0, 0, 100, 80), ConstString()) {}
    // Neither override calls UView, so a request is only noted and nothing is painted. The two
    // lists keep the order of the calls, which the tests compare as well as the rectangles.
    bool invalidRect(const URect& rect) override
    {
        later.push_back(rect);
        return true;
    }
    bool updateRect(const URect& rect) override
    {
        now.push_back(rect);
        return true;
    }
    std::vector<URect> later;
    std::vector<URect> now;
};

class CrossHair : public ::testing::Test
{
protected:
    // The settings are one global object that cursors read when they are built. Resetting them
    // before and after each test keeps a changed width or colour from leaking into the next one.
    void SetUp() override { CrossHairSettings::global() = CrossHairSettings(); }
    void TearDown() override { CrossHairSettings::global() = CrossHairSettings(); }
};

TEST_F(CrossHair, BandsSpanTheViewerAroundThePosition)
{
    IPtr<RecordingView> view = IPtr<RecordingView>::adopt(new RecordingView());
    IPtr<UCrossHairCursor> cursor = IPtr<UCrossHairCursor>::adopt(new UCrossHairCursor(view, 0));
    cursor->moveTo(UPoint(10, 20));
    URect horizontal;
    URect vertical;
    cursor->getBands(horizontal, vertical);
    // A band runs from 2 before the position to 4 after it, over the full length of the view: y 20
    // gives 18 to 24, x 10 gives 8 to 14.
    EXPECT_EQ(horizontal, URect(0, 18, 100, 24));
    EXPECT_EQ(vertical, URect(8, 0, 14, 80));

    IPtr<UCrossHairCursor> verticalOnly =
        IPtr<UCrossHairCursor>::adopt(new UCrossHairCursor(view, UCrossHairCursor::kNoHorizontal));
    // Both rectangles still hold the bands of the first cursor, so the empty one shows that
    // getBands overwrites a band that is switched off instead of leaving it untouched.
    verticalOnly->getBands(horizontal, vertical);
    EXPECT_TRUE(horizontal.isEmpty());
    EXPECT_FALSE(vertical.isEmpty());
}

TEST_F(CrossHair, MovingAlongARowRedrawsOnlyTheVerticalBands)
{
    IPtr<RecordingView> view = IPtr<RecordingView>::adopt(new RecordingView());
    IPtr<UCrossHairCursor> cursor = IPtr<UCrossHairCursor>::adopt(new UCrossHairCursor(view, 0));
    cursor->moveTo(UPoint(10, 20));
    EXPECT_TRUE(view->now.empty()) << "hidden: nothing to redraw";
    cursor->show();
    // Showing repaints both bands at once through updateRect, the horizontal one first.
    EXPECT_EQ(view->now, (std::vector<URect>{URect(0, 18, 100, 24), URect(8, 0, 14, 80)}));
    view->now.clear();

    cursor->moveTo(UPoint(30, 20));
    // The row stays at 20, so the horizontal band is left alone. The old vertical band around x 10
    // is repainted to erase the line, then the new one around x 30 to draw it.
    EXPECT_EQ(view->now, (std::vector<URect>{URect(8, 0, 14, 80), URect(28, 0, 34, 80)}))
        << "the old and the new vertical band";
    EXPECT_TRUE(cursor->isShown());
    view->now.clear();

    cursor->moveTo(UPoint(30, 20));
    EXPECT_TRUE(view->now.empty()) << "the same point";

    cursor->hide();
    EXPECT_TRUE(view->now.empty()) << "hiding paints later";
    // The list holds exactly these two areas, so no earlier show or move went through invalidRect.
    // The vertical band is that of the current position, x 30, not of the one where the cursor was
    // first shown.
    EXPECT_EQ(view->later, (std::vector<URect>{URect(0, 18, 100, 24), URect(28, 0, 34, 80)}));
}

TEST_F(CrossHair, StyleComesFromTheSettings)
{
    // The settings must be in place before the cursor is built, because it takes its style from
    // them at that moment.
    CrossHairSettings::global().maskWidth = 3;
    CrossHairSettings::global().lineColor = 0x123456;
    CrossHairSettings::global().lineStyle = 1;
    IPtr<RecordingView> view = IPtr<RecordingView>::adopt(new RecordingView());
    IPtr<UCrossHairCursor> cursor = IPtr<UCrossHairCursor>::adopt(new UCrossHairCursor(view, 0));
    EXPECT_EQ(cursor->getMaskWidth(), 3);
    EXPECT_EQ(cursor->getPen().color.getRGB(), 0x123456u);
    EXPECT_EQ(cursor->getPen().style, 1);
    EXPECT_FLOAT_EQ(cursor->getMask().alpha, 0.8f);
    CrossHairSettings::global().maskWidth = 1;
    EXPECT_EQ(cursor->getMaskWidth(), 3) << "until the next updateStyle";
    cursor->updateStyle();
    EXPECT_EQ(cursor->getMaskWidth(), 1);
}

// Draws a shown cross-hair in a window.
class CrossHairView : public UView
{
public:
    CrossHairView() : UView(URect(0, 0, 100, 80), ConstString()) {}
    // The sub views are drawn first and the cross-hair after them, so it lies on top. The cursor
    // is still null while the window opens, hence the check.
    bool drawSubViews(const URect& rect) override
    {
        const bool result = UView::drawSubViews(rect);
        if (cursor) {
            UDrawPort port(this);
            cursor->draw(port, rect);
        }
        return result;
    }
    IPtr<UCrossHairCursor> cursor;
};

class CrossHairDrawing : public controllertest::ControllerTest
{
protected:
    void TearDown() override
    {
        CrossHairSettings::global() = CrossHairSettings();
        if (window_)
            window_->cancel();
    }
    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window_, x, y); }
    void showAt(int32_t maskWidth)
    {
        // Mask and line get different pure colours so that a pixel tells which of the two it
        // shows. They are set before the cursor is created, which copies them into its style.
        CrossHairSettings::global().maskWidth = maskWidth;
        CrossHairSettings::global().maskColor = 0x0000FF;
        CrossHairSettings::global().lineColor = 0xFF0000;
        window_ = new UWindow(URect(100, 100, 200, 180), ConstString("Cross"));
        view_ = new CrossHairView();
        window_->addView(view_);
        ASSERT_TRUE(window_->open());
        // The cursor is made only after the window is open. It is moved while hidden and then
        // shown, so its first bands already belong to 40, 30.
        view_->cursor = IPtr<UCrossHairCursor>::adopt(new UCrossHairCursor(view_, 0));
        view_->cursor->moveTo(UPoint(40, 30));
        view_->cursor->show();
        window_->redraw();
    }
    UWindow* window_ = nullptr;
    CrossHairView* view_ = nullptr;
};

TEST_F(CrossHairDrawing, TheMaskLiesUnderTheLinesAsWideAsTheSettingSays)
{
    showAt(1);
    EXPECT_EQ(pixel(40, 10), 0xFF0000u) << "the vertical line";
    EXPECT_EQ(pixel(70, 30), 0xFF0000u) << "the horizontal line";
    // A point away from both lines gives the colour to compare with, so the test does not depend
    // on what the window's background happens to be.
    const uint32_t background = pixel(90, 70);
    EXPECT_EQ(pixel(41, 10), background) << "width 1: the mask lies under the line only";
    window_->cancel();
    window_ = nullptr;

    showAt(2);
    // Width 2 reaches one pixel beyond the line, to column 41, and column 42 is background again.
    // The test asks only for a difference because the mask is drawn with an alpha below 1, so its
    // exact colour would depend on what lies beneath.
    EXPECT_NE(pixel(41, 10), background) << "width 2: a band of three pixels";
    EXPECT_EQ(pixel(42, 10), pixel(90, 70));
}

} // namespace
} // namespace vorn
