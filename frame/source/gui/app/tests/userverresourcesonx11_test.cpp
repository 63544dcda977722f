// Tests of what the X server keeps for the program's windows on a private X server: a round of
// a user's work (a window opened and closed, a message pop-up shown and timed out, a cursor
// changed over a view) leaves the server holding no more for the program after many rounds than after one.
#include "base/x11connection.h"
#include "gui/app/tests/installedxserver.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ucursor.h"
#include "gui/app/ueventloop.h"
#include "gui/app/utooltiphandler.h"
#include "gui/app/uwindow.h"
#include "gui/controls/upopupwindow.h"
#include "gui/os/tests/xclientresources.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

std::vector<X11Error> gErrors;

void noteError(Display*, const X11Error& error)
{
    gErrors.push_back(error);
}

// The real loop with the test's clock.
class ClockedLoop : public UEventLoop
{
public:
    uint32_t getTicks() override { return now; }
    uint32_t now = 5000;
};

class ServerResourcesOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PrivateXServer::isInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(x11_.install("800x600x24", std::make_unique<ClockedLoop>()));
        if (!XClientResources::isAvailable(x11_.server().connection()))
            GTEST_SKIP() << "the X server has no X-Resource extension";
        controller_ = std::make_unique<UController>();
        if (UToolTipHandler* global = UToolTipHandler::getInstance(false))
            global->setEnabled(false);
        gErrors.clear();
        errorRoute_ = routeX11Errors(x11_.display().display(), &noteError);
    }
    void TearDown() override
    {
        if (errorRoute_) {
            settle();
            for (const X11Error& error : gErrors)
                ADD_FAILURE() << "the server refused request " << error.request << " with error " << error.code;
            stopRoutingX11Errors(errorRoute_);
        }
        controller_.reset();
        if (UToolTipHandler* global = UToolTipHandler::getInstance(false))
            global->setEnabled(true);
    }
    ClockedLoop& loop() { return static_cast<ClockedLoop&>(UEventLoop::instance()); }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            XSync(x11_.display().display(), False);
            x11_.display().processEvents(0);
            controller_->idle(false);
        }
    }
    std::map<std::string, long> held()
    {
        settle();
        return XClientResources::count(x11_.server().connection());
    }
    void expectNoGrowth(const std::function<void()>& round, int rounds = 20)
    {
        round();
        const std::map<std::string, long> once = held();
        for (int i = 1; i < rounds; ++i)
            round();
        const std::map<std::string, long> after = held();
        EXPECT_EQ(after, once) << "after one round: " << XClientResources::describe(once) << "\nafter " << rounds
                               << ": " << XClientResources::describe(after);
    }
    UWindow* openWindow()
    {
        UWindow* window = new UWindow(URect(100, 100, 400, 300), ConstString("round"));
        window->addView(new UView(URect(20, 20, 220, 120), ConstString("v")));
        EXPECT_TRUE(window->open());
        settle();
        return window;
    }

    SettingsSandbox sandbox_;
    InstalledXServer x11_;
    std::unique_ptr<UController> controller_;
    uint64_t errorRoute_ = 0;
};

TEST_F(ServerResourcesOnX11, OpeningAndClosingWindowsLeavesNothing)
{
    expectNoGrowth([&] {
        UWindow* window = openWindow();
        window->close();
        window->release();
        settle();
    });
}

TEST_F(ServerResourcesOnX11, MessagePopupsShownAndTimedOutLeaveNothing)
{
    expectNoGrowth([&] {
        UPopupWindow* popup = UPopupWindow::showMessage(u"Saved", 1000);
        ASSERT_NE(popup, nullptr);
        IPtr<UPopupWindow> held(popup);
        settle();
        loop().now += 1001;
        settle();
        EXPECT_FALSE(held->isOpen());
    });
}

TEST_F(ServerResourcesOnX11, ChangingCursorsOverAViewLeavesNothing)
{
    UWindow* window = openWindow();
    const char* names[] = {"beam", "size-horizontal", "wait", "pointhand", "arrow", "cross"};
    expectNoGrowth([&] {
        for (const char* name : names) {
            UCursor::setNamed(name);
            settle();
        }
    });
    window->close();
    window->release();
}

// The cursors by name hold native cursors of a connection: made while another server's
// connection was the display, they are made again for the windows of this one.
TEST_F(ServerResourcesOnX11, NamedCursorsMadeOnAConnectionSinceClosedAreMadeAgain)
{
    const char* names[] = {"wait", "beam"};
    {
        InstalledXServer earlier;
        ASSERT_TRUE(earlier.install("640x480x24"));
        for (const char* name : names)
            EXPECT_TRUE(UCursor::setNamed(name)) << name;
        XSync(earlier.display().display(), False);
    }
    UWindow* window = openWindow();
    for (const char* name : names) {
        EXPECT_TRUE(UCursor::setNamed(name)) << name;
        settle();
    }
    window->close();
    window->release();
}

} // namespace
} // namespace vorn
