// Tests of window geometry and look: a maximum below the minimum, constraining a frame, moves and
// sizes collected into one change of the native window (nested collecting, the update
// collector), what a new size tells the controller and the dependents, the default, set and
// alternate limits and the transparency colour.
#include "gui/app/uwindow.h"

#include "collect/fattributevalue.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/app/uwindowupdatecollector.h"
#include "gui/graphics/ucolor.h"
#include "gui/os/headlessbackend.h"
#include "gui/skin/uscheme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using desktoptest::DesktopTest;

// A panel that records the messages its controller would get.
class SizedWindow : public UWindow
{
public:
    explicit SizedWindow(const URect& frame, uint32_t style = 0) : UWindow(frame, style, ConstString("sized")) {}
    // Kind 1 is the panel kind, one of those that get default limits when the style has
    // kResizable.
    int32_t getWindowKind() const override { return 1; }
};

// Records the messages sent to it and the old sizes of "MsgWindowSized".
class SizeListener : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        if (message->isId("MsgWindowSized")) {
            CmObject* old = message->getObject("OldSize");
            // Asks for the exact class, without bases, before the cast. The rectangle is then
            // copied, so the record does not depend on the message's object.
            if (old && old->isTypeOf("URect", false))
                oldSizes.push_back(*static_cast<URect*>(old));
        }
        return 0;
    }
    std::vector<URect> oldSizes;
};

// Counts change 11 of the object it listens to.
class FrameChangeCounter : public FObject
{
public:
    void update(FUnknown*, int32_t message) override
    {
        // The tests below see this change once for a new size and once for a move.
        if (message == 11)
            ++count;
    }
    int count = 0;
};

class WindowGeometryTest : public DesktopTest
{
protected:
    // Gives an empty rectangle while there is no native window, so a comparison fails instead of
    // crashing. For the windows opened here the client area equals the frame rectangle.
    static Rect nativeClient(UWindow& window)
    {
        OsWindow* native = window.getNativeWindow();
        return native ? native->clientRect() : Rect();
    }
};

TEST_F(WindowGeometryTest, AMaximumBelowTheMinimumWins)
{
    IPtr<SizedWindow> window = IPtr<SizedWindow>::adopt(new SizedWindow(URect(0, 0, 300, 200)));
    // Limits are packed into a rectangle: left and top are the smallest width and height, right
    // and bottom the largest. Here the minimum is 400 by 300 and the maximum 250 by 150, so the
    // 300 by 200 window shrinks at once.
    window->setSizeLimits(URect(400, 300, 250, 150));
    EXPECT_EQ(window->getFrameRect(), URect(0, 0, 250, 150));
    URect proposed(10, 10, 1000, 20);
    EXPECT_FALSE(window->constrainFrame(proposed));
    // The proposed 990 by 20 minus 10 is 990 by 10. The width is cut to 250 and the height ends at
    // the maximum of 150, not the minimum of 300, which gives 10 + 250 = 260 and 10 + 150 = 160.
    EXPECT_EQ(proposed, URect(10, 10, 260, 160));
}

// The result is true only when the rectangle was left as it was. In the second row 10 by 10 grows
// to the minimum of 100 by 50, so right becomes 5 + 100 = 105 and bottom 6 + 50 = 56. In the
// third, 1000 by 1000 is cut to 500 by 400, and the negative corner stays.
TEST_F(WindowGeometryTest, ConstrainFrameMovesOnlyTheRightAndBottomEdges)
{
    const struct
    {
        URect proposed;
        bool unchanged;
        URect result;
    } cases[] = {
        {URect(5, 6, 305, 206), true, URect(5, 6, 305, 206)},
        {URect(5, 6, 15, 16), false, URect(5, 6, 105, 56)},
        {URect(-50, -60, 950, 940), false, URect(-50, -60, 450, 340)},
        {URect(0, 0, 600, 10), false, URect(0, 0, 500, 50)},
    };
    IPtr<SizedWindow> window = IPtr<SizedWindow>::adopt(new SizedWindow(URect(0, 0, 300, 200)));
    window->setSizeLimits(URect(100, 50, 500, 400));
    for (const auto& c : cases) {
        // constrainFrame changes its argument, so it works on a copy of the constant row.
        URect rect(c.proposed);
        EXPECT_EQ(window->constrainFrame(rect), c.unchanged) << c.proposed.left << "," << c.proposed.right;
        EXPECT_EQ(rect, c.result) << c.proposed.left << "," << c.proposed.right;
    }
}

TEST_F(WindowGeometryTest, CollectedMovesAndSizesReachTheNativeWindowWhenCollectingEnds)
{
    // The pointer is not adopted here as it is for windows that are never opened: the reference
    // from new is left for cancel() to give up at the end.
    IPtr<SizedWindow> window(new SizedWindow(URect(100, 100, 400, 300)));
    ASSERT_TRUE(window->open());
    ASSERT_EQ(nativeClient(*window), Rect(100, 100, 400, 300));
    EXPECT_FALSE(window->collectUpdates(true));
    window->setSize(UPoint(500, 350));
    window->setPosition(UPoint(150, 120));
    // Size and position add up: 150 + 500 = 650 and 120 + 350 = 470.
    EXPECT_EQ(window->getFrameRect(), URect(150, 120, 650, 470)) << "the window's own rectangles follow at once";
    EXPECT_EQ(nativeClient(*window), Rect(100, 100, 400, 300)) << "the native window waits";
    // What is waiting for the native window is kept as attributes of the window under these two
    // names.
    ASSERT_NE(window->find(ConstString("collectUpdatePosition")), nullptr);
    ASSERT_NE(window->find(ConstString("collectUpdateClientSize")), nullptr);
    // Ending the collecting hands over both changes and answers true; starting it answered false.
    EXPECT_TRUE(window->collectUpdates(false));
    EXPECT_EQ(nativeClient(*window), Rect(150, 120, 650, 470));
    EXPECT_EQ(window->getFrameRect(), URect(150, 120, 650, 470));
    window->cancel();
}

TEST_F(WindowGeometryTest, NestedCollectorsFlushOnceWhenTheOuterOneEnds)
{
    IPtr<SizedWindow> window(new SizedWindow(URect(100, 100, 400, 300)));
    ASSERT_TRUE(window->open());
    {
        UWindowUpdateCollector outer(window);
        {
            UWindowUpdateCollector inner(window);
            window->setSize(UPoint(320, 240));
        }
        // The inner collector has already ended, but the outer one still holds the window in
        // collecting, so the new size waits for the move that follows.
        EXPECT_TRUE(window->isCollectingUpdates());
        EXPECT_EQ(nativeClient(*window), Rect(100, 100, 400, 300)) << "the inner end flushes nothing";
        window->setPosition(UPoint(200, 50));
        // Ends the collecting before the scope does. The destructor still runs afterwards and must
        // not flush or end it a second time. The size set inside and the position set outside
        // arrive together: 200 + 320 = 520 and 50 + 240 = 290.
        outer.finish();
        EXPECT_FALSE(window->isCollectingUpdates());
        EXPECT_EQ(nativeClient(*window), Rect(200, 50, 520, 290));
    }
    EXPECT_EQ(nativeClient(*window), Rect(200, 50, 520, 290)) << "finish runs once";
    window->cancel();
}

TEST_F(WindowGeometryTest, ACollectedFlushKeepsTheWindowOnTheMonitors)
{
    IPtr<SizedWindow> window(new SizedWindow(URect(100, 100, 400, 300)));
    ASSERT_TRUE(window->open());
    const URect screen = [] {
        URect area;
        UDesktop::instance()->getMonitorRect(0, true, area);
        return area;
    }();
    window->collectUpdates(true);
    // Far beyond the monitor's top left corner, so that fitting has to move both coordinates.
    window->setPosition(UPoint(screen.left - 5000, screen.top - 5000));
    EXPECT_EQ(window->getFrameRect().left, screen.left - 5000) << "not fitted while collecting";
    // The flush moves the window back to the monitor's corner, and the window's own rectangle
    // follows the corrected place.
    window->collectUpdates(false);
    EXPECT_EQ(nativeClient(*window).left, screen.left);
    EXPECT_EQ(nativeClient(*window).top, screen.top);
    EXPECT_EQ(window->getFrameRect().left, screen.left);
    window->cancel();
}

TEST_F(WindowGeometryTest, ANewSizeTellsTheControllerTheOldSizeAndTheDependentsOnce)
{
    IPtr<SizedWindow> window(new SizedWindow(URect(100, 100, 400, 300)));
    IPtr<SizeListener> listener = IPtr<SizeListener>::adopt(new SizeListener);
    // Set before opening, so the single entry expected below also shows that opening reports no
    // new size.
    window->setController(listener.get());
    ASSERT_TRUE(window->open());
    // Attached only after opening, so it counts nothing but the changes made below.
    IPtr<FrameChangeCounter> counter = IPtr<FrameChangeCounter>::adopt(new FrameChangeCounter);
    FObject::addDependent(window.get(), counter.get());
    window->setSize(UPoint(350, 260));
    // The old size comes as a rectangle at the origin, 300 by 200, without the window's place at
    // 100, 100.
    EXPECT_EQ(listener->oldSizes, std::vector<URect>{URect(0, 0, 300, 200)});
    EXPECT_EQ(counter->count, 1);
    window->setPosition(UPoint(120, 130));
    EXPECT_EQ(listener->oldSizes.size(), 1u) << "a move is no new size";
    EXPECT_EQ(counter->count, 2);
    window->setSize(UPoint(350, 260));
    EXPECT_EQ(counter->count, 2) << "the same size changes nothing";
    FObject::removeDependent(window.get(), counter.get());
    window->cancel();
}

TEST_F(WindowGeometryTest, TheAlternateLimitsAreOnlyKept)
{
    IPtr<SizedWindow> window = IPtr<SizedWindow>::adopt(new SizedWindow(URect(0, 0, 300, 200)));
    EXPECT_EQ(window->getAlternateSizeLimits(), URect(0, 0, 0, 0));
    // A minimum of 400 by 300 would enlarge the 300 by 200 window if these limits were applied.
    window->setAlternateSizeLimits(URect(400, 300, 500, 400));
    EXPECT_EQ(window->getAlternateSizeLimits(), URect(400, 300, 500, 400));
    EXPECT_EQ(window->getSizeLimits(), URect(0, 0, 0, 0));
    EXPECT_EQ(window->getFrameRect(), URect(0, 0, 300, 200)) << "they limit nothing";
}

// Default limits need both the kResizable style and one of the kinds 0, 1 or 2. The last row meets
// both but uses the default constructor, and it gets none.
TEST_F(WindowGeometryTest, DesktopWindowsTheUserSizesHaveDefaultLimitsAndOthersNone)
{
    const URect defaults(80, 20, 10000, 10000);
    const URect none(0, 0, 0, 0);
    const struct
    {
        const char* name;
        int32_t kind;
        uint32_t style;
        bool defaultConstructor;
        URect limits;
    } cases[] = {
        {"document window", 0, UWindow::kResizable, false, defaults},
        {"panel", 1, UWindow::kResizable | UWindow::kCaption, false, defaults},
        {"modal dialog", 2, UWindow::kResizable, false, defaults},
        {"fixed-size document window", 0, 0, false, none},
        {"fixed-size dialog", 2, UWindow::kCaption, false, none},
        {"pop-up", 3, UWindow::kResizable, false, none},
        {"full screen", 4, UWindow::kResizable, false, none},
        {"overlay", 6, UWindow::kResizable, false, none},
        {"child window", 7, UWindow::kResizable, false, none},
        {"off-screen window", 8, UWindow::kResizable, false, none},
        {"default constructor", 0, UWindow::kResizable, true, none},
    };
    for (const auto& c : cases) {
        IPtr<UWindow> window = c.defaultConstructor
                                   ? IPtr<UWindow>::adopt(new UWindow())
                                   : IPtr<UWindow>::adopt(new desktoptest::TestWindow(URect(0, 0, 300, 200), c.kind));
        // The style comes after construction, so the default limits must follow a later change of
        // style.
        window->setStyleFlags(c.style);
        EXPECT_EQ(window->getSizeLimits(), c.limits) << c.name;
        window->setSize(UPoint(10, 10));
        // A left value above 0 marks the rows with default limits. There 10 by 10 grows to 80 by
        // 20 and 12000 by 11000 is cut to 10000 by 10000; in the other rows both sizes are taken
        // as given.
        const UPoint small = c.limits.left > 0 ? UPoint(80, 20) : UPoint(10, 10);
        EXPECT_EQ(window->getFrameRect().getWidth(), small.x) << c.name;
        EXPECT_EQ(window->getFrameRect().getHeight(), small.y) << c.name;
        window->setSize(UPoint(12000, 11000));
        const UPoint large = c.limits.left > 0 ? UPoint(10000, 10000) : UPoint(12000, 11000);
        EXPECT_EQ(window->getFrameRect().getWidth(), large.x) << c.name;
        EXPECT_EQ(window->getFrameRect().getHeight(), large.y) << c.name;
    }
}

TEST_F(WindowGeometryTest, ALimitSetOnADefaultLimitedWindowReplacesOnlyThatDefault)
{
    IPtr<SizedWindow> window = IPtr<SizedWindow>::adopt(new SizedWindow(URect(0, 0, 700, 200), UWindow::kResizable));
    // A zero leaves that limit at its default, so only the largest width changes, from 10000 to
    // 500.
    window->setSizeLimits(URect(0, 0, 500, 0));
    EXPECT_EQ(window->getSizeLimits(), URect(80, 20, 500, 10000));
    EXPECT_EQ(window->getFrameRect(), URect(0, 0, 500, 200)) << "the window wider than 500 shrank";
    URect proposed(0, 0, 30, 5);
    EXPECT_FALSE(window->constrainFrame(proposed));
    EXPECT_EQ(proposed, URect(0, 0, 80, 20)) << "the default minimum still holds";
}

TEST_F(WindowGeometryTest, TheTransparencyColourWaitsForTheNativeWindowAndIsFoundByName)
{
    IPtr<SizedWindow> window(new SizedWindow(URect(100, 100, 400, 300)));
    // There is no native window yet, so the colour is kept as an attribute of the window.
    window->setTransparencyColor(UColor(uint32_t(0xFF00FF)));
    FStringIDAttribute* kept = window->find(ConstString("transparencyColor"));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->getObject(), nullptr);
    EXPECT_EQ(static_cast<UColor*>(kept->getObject())->getRGB(), 0xFF00FFu);
    IPtr<UScheme> scheme = IPtr<UScheme>::adopt(new UScheme);
    scheme->setSkinColor("panelKey", UColor(uint32_t(0x00FF00)));
    window->setScheme(scheme.get());
    // A name the scheme does not know answers false and leaves the colour set before in place.
    EXPECT_FALSE(window->setTransparencyColorByName("no such colour"));
    EXPECT_EQ(static_cast<UColor*>(window->find(ConstString("transparencyColor"))->getObject())->getRGB(), 0xFF00FFu);
    EXPECT_TRUE(window->setTransparencyColorByName("panelKey"));
    EXPECT_EQ(static_cast<UColor*>(window->find(ConstString("transparencyColor"))->getObject())->getRGB(), 0x00FF00u);
    // Opening creates the native window, which then receives the colour that was kept.
    ASSERT_TRUE(window->open());
    ASSERT_TRUE(window->getNativeWindow()->colorKey().has_value()) << "the native window took it";
    window->cancel();
}

} // namespace
} // namespace vorn
