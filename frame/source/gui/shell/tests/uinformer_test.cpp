// Tests of the informer: placement by flags over the anchor's window, the pop-up form, one
// current informer at a time, closing by timer and on request, and its translucent drawing.
#include "gui/shell/uinformer.h"

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/utimer.h"
#include "gui/app/uwindow.h"
#include "gui/controls/upopupwindow.h"
#include "gui/graphics/ubrush.h"
#include "gui/os/osdisplay.h"
#include "gui/os/oswindow.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

class InformerTest : public controllertest::ControllerTest
{
protected:
    // Opens a white window from (100, 100) to (400, 300). Its content of 300 by 200 is what the
    // frames and centre points in the tests are worked out from. The check is an EXPECT because
    // gtest's ASSERT can't be used in a constructor.
    InformerTest()
    {
        window = new UWindow(URect(100, 100, 400, 300), ConstString("main"));
        window->setBackgroundBrush(UBrush(UColor(0xFFFFFFu)));
        EXPECT_TRUE(window->open());
    }
    ~InformerTest() override
    {
        // The current informer is shared by all tests and may be a child of this window. It is
        // closed first, so that neither a stale current informer nor a child of a closed window is
        // left for the next test.
        UInformer::closeInformer();
        window->close();
        window->release();
    }

    // Counts direct children of exactly this class. An informer in a pop-up sits in another window
    // and so isn't counted.
    int32_t informersIn(UView* view) const
    {
        int32_t count = 0;
        for (int32_t i = 0; i < view->countSubViews(); ++i)
            if (view->getSubViews().at(i)->isTypeOf("UInformer", false))
                ++count;
        return count;
    }

    UWindow* window = nullptr;
};

} // namespace

// In the window of 300 by 200 a strip 25 high covers 0 to 25 at the top or 175 to 200 at the
// bottom, and without flags the informer fills the whole area. No case closes its informer, so
// each call also has to replace the one before it.
TEST_F(InformerTest, TheFlagsPlaceItOverTheAnchorsWindow)
{
    struct Case
    {
        int32_t flags;
        URect frame;
        uint32_t attachment;
    };
    const Case cases[] = {
        {UInformer::kTop, URect(0, 0, 300, 25), 0x700},
        {UInformer::kBottom, URect(0, 175, 300, 200), 0xD00},
        {0, URect(0, 0, 300, 200), 0},
    };
    for (const Case& c : cases) {
        UInformer::showInformer(u"Saved", window, c.flags, 4000, UColor(0x0000FFu));
        UInformer* informer = UInformer::getCurrent();
        ASSERT_NE(informer, nullptr);
        EXPECT_EQ(informer->getParent(), window);
        EXPECT_EQ(informer->getFrameRect(), c.frame) << c.flags;
        EXPECT_EQ(informer->getAttachment(), c.attachment) << c.flags;
        ASSERT_NE(informer->getTimer(), nullptr);
        EXPECT_EQ(informer->getTimer()->getInterval(), 4000);
        EXPECT_EQ(informersIn(window), 1) << "the previous informer is gone";
    }
}

// The frame's middle has to be at (150, 100), half of 300 by 200. Half of the height of 25 is 12
// in whole numbers, and the tolerance of 1 allows for such rounding in both directions.
TEST_F(InformerTest, CentredItIsTheTextsWidthWide)
{
    UInformer::showInformer(u"A longer message", window, UInformer::kCentered, 4000, UColor(0x0000FFu));
    UInformer* informer = UInformer::getCurrent();
    ASSERT_NE(informer, nullptr);
    const URect frame = informer->getFrameRect();
    EXPECT_EQ(frame.getHeight(), 25);
    EXPECT_GT(frame.getWidth(), 60);
    EXPECT_NEAR(frame.left + frame.getWidth() / 2, 150, 1);
    EXPECT_NEAR(frame.top + 12, 100, 1);
}

TEST_F(InformerTest, ItsTimerOrARequestClosesIt)
{
    UInformer::showInformer(u"Saved", window, UInformer::kTop, 4000, UColor(0x0000FFu));
    UInformer* informer = UInformer::getCurrent();
    ASSERT_NE(informer, nullptr);
    // A timer message made by hand stands for the end of the 4000 milliseconds, so the test
    // needn't wait. The informer may be gone once it has handled it, so only getCurrent is asked
    // afterwards.
    IPtr<FMessage> tick = IPtr<FMessage>::adopt(new FMessage("Timer"));
    EXPECT_EQ(informer->notify(tick), 1);
    EXPECT_EQ(UInformer::getCurrent(), nullptr);
    EXPECT_EQ(informersIn(window), 0);

    UInformer::showInformer(u"Again", UInformer::kBottom, 4000, UColor(0x0000FFu));
    ASSERT_NE(UInformer::getCurrent(), nullptr);
    EXPECT_EQ(UInformer::getCurrent()->getParent(), window) << "the main window is the anchor";
    UInformer::closeInformer();
    EXPECT_EQ(UInformer::getCurrent(), nullptr);
    EXPECT_EQ(informersIn(window), 0);
}

// A view outside any window offers no place to show the informer. It still becomes the current one
// but gets no timer, so it stays current until it is closed or replaced.
TEST_F(InformerTest, WithoutAWindowItIsCurrentButNotShown)
{
    IPtr<UView> loose = IPtr<UView>::adopt(new UView(URect(0, 0, 50, 50), ConstString("loose")));
    UInformer::showInformer(u"Nowhere", loose, UInformer::kTop, 4000, UColor(0x0000FFu));
    UInformer* informer = UInformer::getCurrent();
    ASSERT_NE(informer, nullptr);
    EXPECT_EQ(informer->getParent(), nullptr);
    EXPECT_EQ(informer->getTimer(), nullptr);
    UInformer::closeInformer();
    EXPECT_EQ(UInformer::getCurrent(), nullptr);
}

TEST_F(InformerTest, InAPopUpItHasAWindowOfItsOwn)
{
    UInformer::showInformer(u"Floating", window, UInformer::kTop | UInformer::kPopup, 4000, UColor(0x00FF00u));
    UInformer* informer = UInformer::getCurrent();
    ASSERT_NE(informer, nullptr);
    UPopupWindow* popup = informer->getPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(informer->getParent(), popup);
    // The frame counts from the pop-up's own corner. That the pop-up lies over the anchor is
    // checked separately, by comparing its left edge on the screen with that of the window's
    // content.
    EXPECT_EQ(informer->getFrameRect(), URect(0, 0, 300, 25));
    EXPECT_EQ(popup->getWindowKind(), 3);
    ASSERT_NE(popup->getNativeWindow(), nullptr);
    EXPECT_EQ(popup->getNativeWindow()->clientRect().left, window->clientToScreen(Point(0, 0)).x);
    EXPECT_EQ(informersIn(window), 0);
    UInformer::closeInformer();
    EXPECT_EQ(UInformer::getCurrent(), nullptr);
}

// The text is empty so that no letter can cover the sampled point. Blue 0x0000FF over white
// 0xFFFFFF must give neither of the two, but the lowest byte is FF in both and so stays FF in any
// mix; at half opacity the result would be near 0x7F7FFF.
TEST_F(InformerTest, InsideAWindowTheBackgroundIsTranslucent)
{
    UInformer::showInformer(u"", window, UInformer::kTop, 4000, UColor(0x0000FFu));
    // Forces a full repaint and lets it happen, as the pixels read next would otherwise be those
    // from before the informer.
    window->getNativeWindow()->invalidateAll();
    OsDisplay::instance().processEvents(0);
    // Row 10 lies inside the strip, which is 25 high, and row 100 lies well below it, where the
    // window's white must be untouched.
    const uint32_t strip = painttest::windowPixel(window, 150, 10);
    const uint32_t below = painttest::windowPixel(window, 150, 100);
    EXPECT_EQ(below, 0xFFFFFFu);
    EXPECT_NE(strip, 0xFFFFFFu);
    EXPECT_NE(strip, 0x0000FFu);
    EXPECT_EQ(strip & 0xFF, 0xFFu);
}

} // namespace vorn
