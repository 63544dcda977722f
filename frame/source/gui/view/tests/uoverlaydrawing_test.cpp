// Tests of the overlay drawing: what it remembers as drawn, how each mode gives the view its
// content back, and what its drawing helpers put into a view's pixels.
#include "gui/view/uoverlaydrawing.h"

#include "gui/app/uoverlaywindow.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/tests/windowpixels.h"
#include "gui/view/uview.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Records the repaint requests it gets instead of making them.
class RecordingView : public UView
{
public:
    // The frame is larger than the rectangles the tests report as drawn, so none of them reaches
    // past the view.
    RecordingView() : UView(URect(0, 0, 200, 100), ConstString("recording")) {}
    // Overriding the request itself keeps the tests independent of any window: the view is never
    // shown, and the vector tells how often and for which rectangle it was asked. Returning true
    // reports success to the caller.
    bool invalidRect(const URect& rect) override
    {
        invalidated.push_back(rect);
        return true;
    }
    bool updateRect(const URect& rect) override
    {
        updated.push_back(rect);
        return true;
    }
    std::vector<URect> invalidated;
    std::vector<URect> updated;
};

class OverlayDrawingTest : public controltest::ControlTest
{
protected:
    // The test framework builds a new fixture for each test, so the recorded requests start out
    // empty.
    IPtr<RecordingView> view = IPtr<RecordingView>::adopt(new RecordingView);
};

TEST_F(OverlayDrawingTest, WhatIsDrawnAddsUpUntilAnEraseGivesItBackOnce)
{
    IPtr<UOverlayDrawing> overlay = IPtr<UOverlayDrawing>::adopt(new UOverlayDrawing);
    EXPECT_EQ(overlay->getMode(), UOverlayDrawing::kInvalidate) << "a new drawing invalidates";
    EXPECT_FALSE(overlay->isDirty());
    // The erase before any drawing must be silent, otherwise the single request counted further
    // down could come from here.
    overlay->erase(view.get(), false);
    EXPECT_TRUE(view->invalidated.empty()) << "nothing drawn, nothing to give back";

    IPtr<UDrawPort> port = IPtr<UDrawPort>::adopt(overlay->getDrawPort(view.get()));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(overlay->getDrawPort(nullptr), nullptr);
    overlay->addDirty(*port, URect(10, 10, 20, 20));
    overlay->addDirty(*port, URect(50, 5, 60, 15));
    ASSERT_TRUE(overlay->isDirty());
    // Left and top are the smaller ones, right and bottom the larger: (10, 10, 20, 20) and (50, 5,
    // 60, 15) give (10, 5, 60, 20). The area between the two is included although nothing was
    // drawn there.
    EXPECT_EQ(overlay->getDirty(), URect(10, 5, 60, 20)) << "the union of what was drawn";
    overlay->erase(view.get(), false);
    EXPECT_FALSE(overlay->isDirty());
    // One request for the union, not one for each rectangle. With immediate false in the default
    // mode it arrives as an invalidation, so the list of updates stays empty.
    EXPECT_EQ(view->invalidated, std::vector<URect>{URect(10, 5, 60, 20)});
    EXPECT_TRUE(view->updated.empty());
    overlay->erase(view.get(), false);
    EXPECT_EQ(view->invalidated.size(), 1u) << "an erase empties the dirty rectangle";
}

TEST_F(OverlayDrawingTest, EachModeGivesTheContentBackItsOwnWay)
{
    struct Case
    {
        int32_t mode;
        bool immediate;
        bool invalidated;
        bool updated;
    };
    // The immediate flag turns an invalidation into an update for kInvalidate and kUpdate alike.
    // The kRedraw case updates even without the flag, and the kOverlayWindow case asks the view
    // for nothing even with it.
    for (const Case& c : {Case{UOverlayDrawing::kInvalidate, false, true, false},
                          Case{UOverlayDrawing::kInvalidate, true, false, true},
                          Case{UOverlayDrawing::kUpdate, false, true, false},
                          Case{UOverlayDrawing::kUpdate, true, false, true},
                          Case{UOverlayDrawing::kRedraw, false, false, true},
                          Case{UOverlayDrawing::kOverlayWindow, true, false, false}}) {
        // A new target for each case keeps the counts at 0 or 1, so a request cannot be credited
        // to the wrong mode.
        IPtr<RecordingView> target = IPtr<RecordingView>::adopt(new RecordingView);
        IPtr<UOverlayDrawing> overlay = IPtr<UOverlayDrawing>::adopt(new UOverlayDrawing);
        overlay->setMode(c.mode);
        overlay->restore(URect(1, 2, 3, 4), target.get(), c.immediate);
        EXPECT_EQ(target->invalidated.size(), c.invalidated ? 1u : 0u) << "mode " << c.mode << " " << c.immediate;
        EXPECT_EQ(target->updated.size(), c.updated ? 1u : 0u) << "mode " << c.mode << " " << c.immediate;
        // The total must stay what the first restore made it. The flag is true here, so an empty
        // rectangle is ignored even when an immediate repaint is wanted.
        overlay->restore(URect(), target.get(), true);
        EXPECT_EQ(target->invalidated.size() + target->updated.size(), (c.invalidated || c.updated) ? 1u : 0u)
            << "an empty rectangle asks for nothing";
    }
}

TEST_F(OverlayDrawingTest, ACopyKeepsTheModeAndNothingDrawn)
{
    IPtr<UOverlayDrawing> overlay = IPtr<UOverlayDrawing>::adopt(new UOverlayDrawing);
    overlay->setMode(UOverlayDrawing::kRedraw);
    IPtr<UDrawPort> port = IPtr<UDrawPort>::adopt(overlay->getDrawPort(view.get()));
    // The original has to be dirty before it is cloned. Only then does a clean copy prove that the
    // dirty rectangle is left behind while the mode is taken over.
    overlay->addDirty(*port, URect(0, 0, 5, 5));
    // The clone comes back as a base class pointer with a reference for the caller, so it is cast
    // and adopted.
    IPtr<UOverlayDrawing> copy = IPtr<UOverlayDrawing>::adopt(static_cast<UOverlayDrawing*>(overlay->clone()));
    EXPECT_EQ(copy->getMode(), UOverlayDrawing::kRedraw);
    EXPECT_FALSE(copy->isDirty());
    EXPECT_EQ(copy->getOverlayWindow(), nullptr);

    IPtr<UOverlayWindow> window = IPtr<UOverlayWindow>::adopt(new UOverlayWindow(view.get(), URect(0, 0, 10, 10)));
    overlay->setOverlayWindow(window.get());
    EXPECT_EQ(overlay->getOverlayWindow(), window.get());
    // One reference is the test's own and one the drawing's. Setting null further down must give
    // the second one back, which brings the count to 1 again.
    EXPECT_EQ(window->getRefCount(), 2) << "the drawing holds the window";
    EXPECT_EQ(copy->getOverlayWindow(), nullptr) << "copies do not share it";
    overlay->setOverlayWindow(nullptr);
    EXPECT_EQ(window->getRefCount(), 1);
}

// A plain coloured view in the test window, painted before each helper draws over it.
class OverlayHelperTest : public controltest::ControlTest
{
protected:
    static constexpr uint32_t kBackdrop = controltest::BackdropView::kBackdrop;
    // Inverting flips each of the 24 colour bits, so exclusive or with 0xFFFFFF gives the expected
    // pixel, and doing it twice gives the backdrop again.
    static constexpr uint32_t kInverted = kBackdrop ^ 0xFFFFFFu;

    void SetUp() override
    {
        // The base class goes first, as the view is then shown and repainted in the window it
        // works with. The pixel check at the end makes sure that the backdrop was painted before a
        // test compares against it.
        ControlTest::SetUp();
        view_ = new controltest::BackdropView(URect(0, 0, 300, 200));
        show(view_);
        painttest::repaint(window_);
        ASSERT_EQ(pixel(150, 100), kBackdrop);
    }
    uint32_t pixel(int32_t x, int32_t y) const { return painttest::viewPixel(view_, x, y); }
    // The first column from the left of the rectangle that holds a pixel of neither colour.
    int32_t firstInk(const URect& rect, uint32_t paper) const
    {
        // Columns are the outer loop, so the first hit has the smallest x whatever its height. A
        // rectangle of paper colour only gives -1, which then fails the callers' comparisons
        // instead of passing as a position.
        for (int32_t x = rect.left; x < rect.right; ++x)
            for (int32_t y = rect.top; y < rect.bottom; ++y)
                if (pixel(x, y) != paper)
                    return x;
        return -1;
    }
    static void expectNear(uint32_t rgb, uint32_t expected, const char* what)
    {
        // Compares the three colour bytes one by one with a tolerance of 3, since blending may
        // round differently from the calculation in the test. A comparison of the whole number
        // would let a small error in a high byte look huge.
        for (int32_t shift : {16, 8, 0})
            EXPECT_NEAR(int32_t((rgb >> shift) & 0xFF), int32_t((expected >> shift) & 0xFF), 3)
                << what << std::hex << " 0x" << rgb << " for 0x" << expected;
    }

    UView* view_ = nullptr;
};

TEST_F(OverlayHelperTest, FrameOrInvertFramesInTheOverlayWindowModeAndInvertsOtherwise)
{
    const URect rect(20, 30, 60, 70);
    for (int32_t mode : {UOverlayDrawing::kOverlayWindow, UOverlayDrawing::kInvalidate, UOverlayDrawing::kRedraw}) {
        // Takes away what the previous mode drew. An inversion left standing would be undone by
        // the next one and the pixels would read as backdrop.
        painttest::repaint(window_);
        UOverlayDrawing overlay;
        overlay.setMode(mode);
        {
            // The port lives in its own block so that it is gone before the pixels are read.
            UDrawPort port(view_);
            port.setPenColor(0);
            overlay.frameOrInvert(port, rect);
        }
        const bool framed = mode == UOverlayDrawing::kOverlayWindow;
        // Column 20 is the left edge of the rectangle and carries the frame line, while (40, 50)
        // lies inside and changes only when inverted. Column 60 is the exclusive right edge and
        // stays backdrop in both forms.
        EXPECT_EQ(pixel(20, 50), framed ? 0x000000u : kInverted) << "mode " << mode;
        EXPECT_EQ(pixel(40, 50), framed ? kBackdrop : kInverted) << "mode " << mode;
        EXPECT_EQ(pixel(60, 50), kBackdrop) << "mode " << mode;
        EXPECT_EQ(overlay.getDirty(), rect) << "mode " << mode;
    }
}

TEST_F(OverlayHelperTest, AHighlightLaysTwoTranslucentLayersOrInvertsWithoutAddingAnything)
{
    const URect rect(20, 30, 60, 70);
    UOverlayDrawing overlay;
    overlay.setMode(UOverlayDrawing::kOverlayWindow);
    {
        UDrawPort port(view_);
        overlay.drawHighlight(port, rect);
    }
    // White at 0.8 over the backdrop, and black at 0.7 over that inside the rectangle.
    const auto over = [](uint32_t below, uint32_t top, double alpha) {
        uint32_t out = 0;
        for (int32_t shift : {16, 8, 0}) {
            // Ordinary blending, with 0.5 added so that the cut to an integer rounds. A channel of
            // 0 under white at 0.8 becomes 204, and black at 0.7 over that leaves 0.3 * 204 =
            // 61.2, so 61.
            const double mixed = alpha * ((top >> shift) & 0xFF) + (1.0 - alpha) * ((below >> shift) & 0xFF);
            out |= uint32_t(mixed + 0.5) << shift;
        }
        return out;
    };
    const uint32_t light = over(kBackdrop, 0xFFFFFF, 0.8);
    expectNear(pixel(19, 50), light, "the column widened on the left");
    expectNear(pixel(60, 50), light, "the column widened on the right");
    expectNear(pixel(40, 50), over(light, 0x000000, 0.7), "inside");
    // The light layer is one column wider on each side, 19 to 61 instead of 20 to 60, but not
    // taller. So column 18 and row 29 keep the backdrop, and the dirty rectangle has grown only
    // sideways.
    EXPECT_EQ(pixel(18, 50), kBackdrop);
    EXPECT_EQ(pixel(40, 29), kBackdrop);
    EXPECT_EQ(overlay.getDirty(), URect(19, 30, 61, 70));

    painttest::repaint(window_);
    UOverlayDrawing inverting;
    // The new drawing is in its default mode, in which the highlight inverts exactly the given
    // rectangle, without the extra columns. The second pass inverts again and so restores the
    // pixels.
    for (int32_t pass = 0; pass < 2; ++pass) {
        UDrawPort port(view_);
        inverting.drawHighlight(port, rect);
        EXPECT_EQ(pixel(40, 50), pass == 0 ? kInverted : kBackdrop) << "drawing twice gives the content back";
        EXPECT_EQ(pixel(19, 50), kBackdrop);
    }
    // Nothing is noted as drawn, because the caller takes the highlight away by drawing it again.
    // This differs from frameOrInvert, which adds its rectangle in the inverting modes too.
    EXPECT_FALSE(inverting.isDirty());
}

TEST_F(OverlayHelperTest, ATextBoxSitsBesideThePointAndItsAreaReachesEightPixelsBeyond)
{
    const UPoint point(40, 30);
    UOverlayDrawing overlay;
    {
        UDrawPort port(view_);
        overlay.drawTextBox(port, u"1:02:03", point);
    }
    ASSERT_TRUE(overlay.isDirty());
    URect box(overlay.getDirty());
    // The dirty area reaches 8 pixels beyond the box on each side, so shrinking it by 8 gives the
    // box that the following checks measure from. This must work on a copy, as the drawing's own
    // area is compared again later.
    box.insetUniform(8);
    EXPECT_EQ(box.left, point.x + 5);
    // With the point at y = 30 the box starts at 27 plus its own height. The height depends on the
    // font, so it is taken from the box instead of being written as a number.
    EXPECT_EQ(box.top, point.y - 3 + box.getHeight()) << "moved down by the box's height";
    EXPECT_GT(box.getWidth(), 10);
    EXPECT_EQ(pixel(box.left, box.top), 0x323232u) << "framed in standard pen 31";
    EXPECT_EQ(pixel(box.right - 1, box.bottom - 1), 0x323232u);
    EXPECT_EQ(pixel(box.left + 1, box.top + 1), 0xFFFFFFu) << "filled with standard brush 1";
    EXPECT_EQ(pixel(box.left - 1, box.top), kBackdrop);
    // Leaves out the one pixel wide frame line, so that the search for ink meets only paper and
    // text.
    const URect inside(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
    const int32_t plainInk = firstInk(inside, 0xFFFFFF);
    EXPECT_GE(plainInk, box.left + 5) << "the text starts after the margin";
    // Compares the red byte with the blue one moved up by 16 bits. Coloured text or coloured edges
    // on the letters would make the two differ.
    for (int32_t y = inside.top; y < inside.bottom; ++y)
        for (int32_t x = inside.left; x < inside.right; ++x)
            ASSERT_EQ(pixel(x, y) & 0xFF0000u, (pixel(x, y) & 0xFFu) << 16) << "grey text: standard colour 0";

    // The second form: the scheme's font as it is, the text 4 pixels further right.
    UScheme* scheme = view_->getScheme();
    ASSERT_NE(scheme, nullptr);
    const UFont& font = scheme->getFont(5);
    painttest::repaint(window_);
    UOverlayDrawing second;
    {
        UDrawPort port(view_);
        second.drawTextBox(port, u"1:02:03", point, scheme);
        second.drawTextBox(port, u"nothing", UPoint(200, 100), nullptr);
    }
    // Guards the comparison of the two boxes below: a scheme font with a style of its own could
    // measure differently, and the boxes would differ without a fault in the drawing.
    ASSERT_EQ(font.getStyle(), 0) << "a plain scheme font measures as the first form's";
    // Also shows that the call with a null scheme added nothing, since its point at (200, 100)
    // would have stretched the area.
    EXPECT_EQ(second.getDirty(), overlay.getDirty()) << "the same box";
    EXPECT_EQ(firstInk(inside, 0xFFFFFF), plainInk + 4);
    EXPECT_EQ(pixel(205, 100 - 3 + 2), kBackdrop) << "no box without a scheme";
    {
        UDrawPort port(view_);
        UOverlayDrawing none;
        none.drawTextBox(port, u"", point);
        EXPECT_FALSE(none.isDirty()) << "an empty text draws no box";
    }
}

} // namespace
} // namespace vorn
