// Tests of window geometry: keeping windows reachable on the monitors (the point monitor, the
// best monitor by overlap or centre distance, the 50 pixels that stay visible, setPosition using
// it) and new size limits clamping the current size.
#include "gui/app/uwindow.h"

#include "gui/app/tests/desktoptesting.h"
#include "gui/os/headlessbackend.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using desktoptest::DesktopTest;

// A window of a chosen size and style that never opens.
class PlacedWindow : public UWindow
{
public:
    PlacedWindow(int32_t width, int32_t height, uint32_t style, bool fits = true)
        : UWindow(URect(0, 0, width, height), style, ConstString("placed")), fits_(fits)
    {
    }
    int32_t getWindowKind() const override { return 1; }
    bool keepsInsideMonitor() const override { return fits_; }

private:
    bool fits_;
};

class WindowMonitorFitTest : public DesktopTest
{
protected:
    static HeadlessDisplay& display() { return static_cast<HeadlessDisplay&>(OsDisplay::instance()); }
    // Work areas 0, 0, 1000, 760 (primary) and 1000, 0, 2000, 760 beside it.
    static void twoMonitors()
    {
        OsMonitor primary;
        primary.rect = Rect(0, 0, 1000, 800);
        primary.workArea = Rect(0, 0, 1000, 760);
        primary.primary = true;
        OsMonitor second;
        second.rect = Rect(1000, 0, 2000, 800);
        second.workArea = Rect(1000, 0, 2000, 760);
        display().setMonitors({primary, second});
    }
};

TEST_F(WindowMonitorFitTest, APointIsMovedOnlyAsFarAsTheRulesAsk)
{
    twoMonitors();
    const struct
    {
        const char* what;
        uint32_t style;
        UPoint proposed;
        bool changed;
        UPoint fitted;
    } cases[] = {
        {"inside the primary", 0, UPoint(100, 100), false, UPoint(100, 100)},
        {"across both monitors", 0, UPoint(900, 100), false, UPoint(900, 100)},
        {"50 pixels still visible", UWindow::kFramed, UPoint(-150, 100), false, UPoint(-150, 100)},
        {"only 20 pixels visible", UWindow::kFramed, UPoint(-180, 100), true, UPoint(-150, 100)},
        {"top edge above the monitor", UWindow::kFramed, UPoint(100, -30), true, UPoint(100, 0)},
        {"framed window low", UWindow::kFramed, UPoint(100, 740), true, UPoint(100, 710)},
        {"plain window low", 0, UPoint(100, 740), true, UPoint(100, 660)},
        {"beyond the right monitor", 0, UPoint(2500, 100), true, UPoint(1800, 100)},
        {"below the right monitor", 0, UPoint(1200, 1000), true, UPoint(1200, 660)},
        {"below the left monitor", 0, UPoint(300, 1000), true, UPoint(300, 660)},
    };
    for (const auto& c : cases) {
        IPtr<PlacedWindow> window = IPtr<PlacedWindow>::adopt(new PlacedWindow(200, 100, c.style));
        UPoint point(c.proposed);
        EXPECT_EQ(UWindow::fitToMonitors(window, point), c.changed) << c.what;
        EXPECT_EQ(point.x, c.fitted.x) << c.what;
        EXPECT_EQ(point.y, c.fitted.y) << c.what;
    }
}

TEST_F(WindowMonitorFitTest, WithoutOverlapTheNearestMonitorByCentreTakesTheWholeWindow)
{
    OsMonitor left;
    left.rect = left.workArea = Rect(0, 0, 800, 600);
    left.primary = true;
    OsMonitor right;
    right.rect = right.workArea = Rect(1000, 700, 1800, 1300);
    display().setMonitors({left, right});
    IPtr<PlacedWindow> window = IPtr<PlacedWindow>::adopt(new PlacedWindow(100, 50, 0));
    // Below both, touching the right monitor's left edge: no horizontal overlap with either,
    // and the right monitor's centre is nearer.
    UPoint point(900, 1400);
    EXPECT_TRUE(UWindow::fitToMonitors(window, point));
    EXPECT_EQ(point.x, 1000);
    EXPECT_EQ(point.y, 1250);
}

TEST_F(WindowMonitorFitTest, AWindowThatKeepsNoPlaceOnTheMonitorsIsLeftAlone)
{
    IPtr<PlacedWindow> free = IPtr<PlacedWindow>::adopt(new PlacedWindow(200, 100, 0, false));
    UPoint point(-5000, -5000);
    EXPECT_FALSE(UWindow::fitToMonitors(free, point));
    EXPECT_EQ(point.x, -5000);
    EXPECT_FALSE(UWindow::fitToMonitors(nullptr, point));
    EXPECT_EQ(point.y, -5000);
}

TEST_F(WindowMonitorFitTest, SetPositionKeepsTheWindowOnTheMonitors)
{
    twoMonitors();
    // The test's reference beside the window's own, which cancel gives up.
    IPtr<PlacedWindow> window(new PlacedWindow(200, 100, 0));
    ASSERT_TRUE(window->open());
    window->setPosition(UPoint(-500, -500));
    EXPECT_EQ(window->getFrameRect(), URect(0, 0, 200, 100));
    window->setPosition(UPoint(1500, 300));
    EXPECT_EQ(window->getFrameRect(), URect(1500, 300, 1700, 400));
    window->cancel();
}

TEST_F(WindowMonitorFitTest, NewSizeLimitsClampTheCurrentSize)
{
    const struct
    {
        URect limits;
        URect kept;
        UPoint size;
    } cases[] = {
        {URect(0, 0, 500, 0), URect(0, 0, 500, 0), UPoint(500, 300)},
        {URect(0, 400, 0, 0), URect(0, 400, 0, 0), UPoint(600, 400)},
        {URect(-1, -1, -1, -1), URect(0, 0, 0, 0), UPoint(600, 300)},
        {URect(700, 0, 0, 200), URect(700, 0, 0, 200), UPoint(700, 200)},
    };
    for (const auto& c : cases) {
        IPtr<PlacedWindow> window(new PlacedWindow(600, 300, 0));
        ASSERT_TRUE(window->open());
        window->setSizeLimits(c.limits);
        EXPECT_EQ(window->getSizeLimits(), c.kept);
        EXPECT_EQ(window->getFrameRect().getWidth(), c.size.x) << c.limits.left << " " << c.limits.right;
        EXPECT_EQ(window->getFrameRect().getHeight(), c.size.y) << c.limits.top << " " << c.limits.bottom;
        window->cancel();
    }
}

} // namespace
} // namespace vorn
