// Tests of offscreens that draw for their owner views: telling the view, and grabbing the pixels
// of its window.
#include "gui/graphics/uoffscreen.h"

#include "gui/app/uwindow.h"
#include "gui/graphics/tests/canvas.h"
#include "gui/graphics/tests/offscreentesting.h"
#include "gui/os/osgraphics.h"
#include "gui/view/uview.h"

#include <gtest/gtest.h>

namespace vorn {

TEST_F(OffscreenTest, ToldOwnerDrawsThroughTheOffscreenUntilItGoes)
{
    UView* view = new UView(URect(0, 0, 40, 40), ConstString("v"));
    UPoint origin(0, 0);
    // The view is in no window and no offscreen has been announced to it, so it has nothing to
    // draw on.
    ASSERT_EQ(view->getDrawDevice(origin), nullptr);
    {
        // Opened without the argument, the offscreen does not tell its owner, and the view's
        // answer stays null.
        UOffscreen quiet(view, Rect(0, 0, 40, 40));
        ASSERT_TRUE(quiet.open());
        EXPECT_EQ(view->getDrawDevice(origin), nullptr);
    }
    {
        UOffscreen told(view, Rect(0, 0, 40, 40));
        ASSERT_TRUE(told.open(true));
        UDrawDevice* device = view->getDrawDevice(origin);
        EXPECT_EQ(device, &told);
        // getDrawDevice hands out a reference, which must go back before the offscreen is
        // destroyed at the end of the block.
        if (device)
            device->release();
        // Opening it again while it is open succeeds.
        EXPECT_TRUE(told.open(true));
    }
    // The destructor takes the offscreen back from the view, which would otherwise keep a dangling
    // device. So the offscreen must end before its view does.
    EXPECT_EQ(view->getDrawDevice(origin), nullptr);
    view->release();
}

TEST_F(OffscreenTest, GrabFromWindowCopiesTheWindowPixelsUnderTheBounds)
{
    UWindow* window = new UWindow(URect(100, 100, 200, 160), ConstString("w"));
    UView* view = new UView(URect(10, 10, 60, 50), ConstString("v"));
    window->addView(view);
    // The bounds are in window coordinates and match the view's frame.
    UOffscreen early(view, Rect(10, 10, 60, 50));
    ASSERT_TRUE(early.open());
    EXPECT_FALSE(early.grabFromWindow()) << "no native window yet";
    ASSERT_TRUE(window->open());
    OsSurface& pixels = window->getNativeWindow()->surface();
    pixels.fill(0xFF0000FFu);
    {
        OsGraphics g(pixels);
        OsBrush green;
        green.color = 0x00FF00;
        // One pixel inside the bounds gets another colour, so the checks notice a copy that is
        // shifted as well as one that is missing.
        g.fillRect(Rect(20, 30, 21, 31), green);
    }
    OsSurface* shared = UOffscreen::getSharedScreenBitmap();
    // The offscreens share this bitmap, so it is filled with a colour the window does not use;
    // whatever still has it was not copied.
    shared->fill(0xFF000000u);
    ASSERT_TRUE(early.grabFromWindow());
    EXPECT_EQ(shared->pixelAt(20, 30), pixels.pixelAt(20, 30));
    EXPECT_EQ(shared->pixelAt(10, 10), pixels.pixelAt(10, 10));
    EXPECT_NE(shared->pixelAt(20, 30), shared->pixelAt(10, 10));
    // Outside the bounds nothing is copied.
    EXPECT_EQ(shared->pixelAt(70, 10), 0xFF000000u);
    // Without an owner view there is no window to grab from, so the call fails.
    UOffscreen loose(nullptr, Rect(0, 0, 10, 10));
    EXPECT_FALSE(loose.grabFromWindow());
    window->release();
}

} // namespace vorn
