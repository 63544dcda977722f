// Tests of the full-screen window on the headless display: it covers the monitor under a point
// (and stays put for a point on none), and with the close keys the secondary button or Escape
// closes it.
#include "gui/shell/ufullscreenwindow.h"

#include "collect/fmessenger.h"
#include "gui/app/udesktop.h"
#include "gui/os/headlessbackend.h"
#include "gui/shell/tests/shelltesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using shelltest::kVkEscape;

class FullScreenWindow : public shelltest::ShellTest
{
protected:
    FullScreenWindow()
    {
        OsMonitor left;
        left.rect = Rect(0, 0, 1920, 1080);
        left.workArea = Rect(0, 0, 1920, 1040);
        left.primary = true;
        OsMonitor right;
        right.rect = Rect(1920, 0, 3200, 1024);
        right.workArea = right.rect;
        display().setMonitors({left, right});
    }
    // An open window of the style, with a reference of the test's own beside the window's own,
    // which cancel gives up.
    IPtr<UFullScreenWindow> openWindow(uint32_t style)
    {
        IPtr<UFullScreenWindow> window(new UFullScreenWindow(style));
        EXPECT_TRUE(window->open());
        window->activate();
        return window;
    }
    void pump()
    {
        for (int i = 0; i < 50 && display().countPendingEvents() > 0; ++i)
            controller().processOne();
        for (int i = 0; i < 3; ++i)
            FMessenger::instance()->deliverPostedMessages();
    }
};

TEST_F(FullScreenWindow, ItIsTitledAndCoversTheMonitorUnderThePoint)
{
    IPtr<UFullScreenWindow> window = openWindow(0);
    EXPECT_EQ(std::string(String(window->getTitle()).text8()), "FullScreen");
    EXPECT_EQ(window->getWindowKind(), 4);
    EXPECT_FALSE(window->keepsInsideMonitor());

    EXPECT_TRUE(window->moveToScreenAt(UPoint(2500, 300)));
    EXPECT_EQ(window->getFrameRect(), URect(1920, 0, 3200, 1024)) << "the whole monitor, not its work area";
    EXPECT_TRUE(window->moveToScreenAt(UPoint(10, 1060)));
    EXPECT_EQ(window->getFrameRect(), URect(0, 0, 1920, 1080));

    EXPECT_FALSE(window->moveToScreenAt(UPoint(2500, 1500))) << "below the right monitor";
    EXPECT_EQ(window->getFrameRect(), URect(0, 0, 1920, 1080)) << "left where it was";
    window->cancel();
}

TEST_F(FullScreenWindow, WithTheCloseKeysEscapeAndTheSecondaryButtonClose)
{
    const struct
    {
        uint32_t style;
        bool escape; // else a press of the button
        uint32_t button;
        bool closes;
    } cases[] = {
        {UWindow::kCloseKeys, true, 0, true},
        {UWindow::kCloseKeys, false, OsButton::kRight, true},
        {UWindow::kCloseKeys, false, OsButton::kLeft, false},
        {0, true, 0, false},
        {0, false, OsButton::kRight, false},
    };
    for (const auto& c : cases) {
        IPtr<UFullScreenWindow> window = openWindow(c.style);
        ASSERT_TRUE(window->moveToScreenAt(UPoint(100, 100)));
        if (c.escape) {
            pressKey(kVkEscape);
        } else {
            const Point at = window->clientToScreen(Point(200, 200));
            display().postMouseMove(at);
            display().postMouseButton(at, c.button, true);
            display().postMouseButton(at, c.button, false);
        }
        pump();
        EXPECT_EQ(!window->isOpen(), c.closes) << c.style << " " << c.escape << " " << c.button;
        window->cancel();
    }
}

} // namespace
} // namespace vorn
