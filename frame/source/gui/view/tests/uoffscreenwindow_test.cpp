// Tests of the offscreen window: a view tree drawn into a bitmap of its extent, attached only
// while rendering, nothing for hidden children, and the view given up to renderViewToBitmap.
#include "gui/view/uoffscreenwindow.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/graphics/udibitmap.h"
#include "gui/os/win/udrawport.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Fills itself with its colour and notes whether its window counted as attached meanwhile.
class FilledView : public UView
{
public:
    FilledView(const URect& frame, uint32_t colour) : UView(frame, ConstString("")), colour_(colour) {}
    bool drawContent(const URect&) override
    {
        // Asked in the middle of drawing because the test itself can look at the window only
        // before and after the render, when it is not attached.
        UWindow* window = getWindow();
        attachedWhileDrawing = window && window->isAttached();
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(colour_)));
        // The fill uses the view's own coordinates, so it starts at (0, 0) wherever the frame lies
        // in the parent.
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        return true;
    }
    bool attachedWhileDrawing = false;

private:
    uint32_t colour_;
};

class OffscreenWindowTest : public controllertest::ControllerTest
{
};

uint32_t pixelOf(UDIBitmap& bitmap, int32_t x, int32_t y)
{
    // If getPixel fails, the check is recorded, the test goes on and the colour reads as 0.
    uint32_t value = 0;
    EXPECT_TRUE(bitmap.getPixel(Point(x, y), value));
    // Drops the top byte, so that a 32-bit pixel compares with a plain 0xRRGGBB value.
    return value & 0xFFFFFFu;
}

TEST_F(OffscreenWindowTest, RendersItsViewsIntoABitmapOfTheirExtent)
{
    auto window = IPtr<UOffscreenWindow>::adopt(new UOffscreenWindow(32));
    auto* red = new FilledView(URect(0, 0, 40, 30), 0xFF0000u);
    auto* blue = new FilledView(URect(40, 10, 60, 50), 0x0000FFu);
    window->addView(red);
    window->addView(blue);
    EXPECT_FALSE(window->isAttached());
    // The two frames reach to x = 60 and y = 50 together, which gives the 60 x 50 bitmap. The
    // caller owns the result, hence adopt.
    auto bitmap = IPtr<UDIBitmap>::adopt(window->renderToBitmap());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getWidth(), 60);
    EXPECT_EQ(bitmap->getHeight(), 50);
    EXPECT_EQ(pixelOf(*bitmap, 5, 5), 0xFF0000u);
    EXPECT_EQ(pixelOf(*bitmap, 50, 40), 0x0000FFu);
    EXPECT_TRUE(red->attachedWhileDrawing);
    EXPECT_FALSE(window->isAttached());
    EXPECT_EQ(window->getWindowKind(), 8);
}

TEST_F(OffscreenWindowTest, HiddenChildrenGiveNoBitmap)
{
    auto window = IPtr<UOffscreenWindow>::adopt(new UOffscreenWindow(32));
    auto* hidden = new FilledView(URect(0, 0, 40, 30), 0xFF0000u);
    hidden->hide();
    window->addView(hidden);
    EXPECT_EQ(window->renderToBitmap(), nullptr);
}

TEST_F(OffscreenWindowTest, RenderViewToBitmapDestroysTheView)
{
    auto* view = new FilledView(URect(0, 0, 16, 8), 0x00FF00u);
    // This second reference keeps the view readable after the call, which gives up the one from
    // new. Without it getRefCount would read a destroyed object.
    view->addRef();
    auto bitmap = IPtr<UDIBitmap>::adopt(renderViewToBitmap(view));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(pixelOf(*bitmap, 15, 7), 0x00FF00u);
    EXPECT_EQ(view->getRefCount(), 1) << "only the test's own reference is left";
    view->release();
    EXPECT_EQ(renderViewToBitmap(nullptr), nullptr);
}

} // namespace
} // namespace vorn
