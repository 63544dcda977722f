// Tests of the screen-saver switch: it changes the display's screen saver, and the frame
// window's end gives back the setting the display had before the first change.
#include "gui/shell/mseventhandler.h"

#include "gui/app/uapplication.h"
#include "gui/app/ueventloop.h"
#include "gui/os/headlessbackend.h"
#include "gui/os/tests/privatexserver.h"
#include "gui/os/x11backend.h"
#include "gui/view/tests/viewtesting.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vorn {
namespace {

// A fresh headless display for each test.
class HeadlessScreenSaver : public viewtest::HeadlessTest
{
protected:
    HeadlessDisplay& display() { return static_cast<HeadlessDisplay&>(OsDisplay::instance()); }
};

} // namespace

TEST_F(HeadlessScreenSaver, TheSwitchSetsTheDisplayAndTheEndGivesBackTheFirstSetting)
{
    const struct
    {
        int32_t before;              // the display's idle time before the first call
        std::vector<bool> switches;  // the calls, in order
        std::vector<int32_t> after;  // the display's idle time after each call
        int32_t atEnd;               // after closeMainWindow
    } cases[] = {
        {300, {false}, {0}, 300},
        {300, {false, true}, {0, 300}, 300},
        {300, {true}, {300}, 300},
        {300, {true, false}, {300, 0}, 300},
        {0, {true}, {600}, 0},
        {0, {false, true, false}, {0, 600, 0}, 0},
        {0, {true, false, true}, {600, 0, 600}, 0},
    };
    MsEventHandler& handler = MsEventHandler::instance();
    for (const auto& c : cases) {
        ASSERT_TRUE(display().setScreenSaverTimeout(c.before));
        for (size_t i = 0; i < c.switches.size(); ++i) {
            EXPECT_TRUE(handler.setScreenSaverActive(c.switches[i]));
            EXPECT_EQ(display().screenSaverTimeout(), c.after[i]) << c.before << " call " << i;
        }
        handler.closeMainWindow(true);
        EXPECT_EQ(display().screenSaverTimeout(), c.atEnd) << c.before << " with " << c.switches.size() << " calls";
    }
}

TEST_F(HeadlessScreenSaver, NegativeIdleTimesOtherThanTheDefaultAreRefused)
{
    ASSERT_TRUE(display().setScreenSaverTimeout(120));
    EXPECT_FALSE(display().setScreenSaverTimeout(-2));
    EXPECT_EQ(display().screenSaverTimeout(), 120);
    EXPECT_TRUE(display().setScreenSaverTimeout(-1));
    EXPECT_EQ(display().screenSaverTimeout(), HeadlessDisplay::kDefaultScreenSaverTimeout);
}

// On a private X server: another client of the server sees the screen saver switched off, and
// the end of the program's frame window gives the server its setting back.
TEST(ScreenSaverOnX11, AnotherClientSeesTheSwitchAndTheProgramsEndRestoresTheServer)
{
    if (!PrivateXServer::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    SettingsSandbox sandbox;
    PrivateXServer server;
    ASSERT_TRUE(server.start("320x240x24"));
    auto readTimeout = [&server] {
        int timeout = -1, interval = 0, blanking = 0, exposures = 0;
        XGetScreenSaver(server.connection(), &timeout, &interval, &blanking, &exposures);
        return timeout;
    };
    XSetScreenSaver(server.connection(), 240, 30, PreferBlanking, AllowExposures);
    XSync(server.connection(), False);
    std::unique_ptr<X11Display> display = X11Display::open(server.name().c_str());
    ASSERT_NE(display, nullptr);
    std::unique_ptr<OsDisplay> previousDisplay = OsDisplay::install(std::move(display));
    std::unique_ptr<UEventLoop> previousLoop = UEventLoop::install(std::make_unique<UEventLoop>());
    MsEventHandler::instance().setCommandLine("\"vorn\"");
    auto* application = new UApplication(0);
    EXPECT_NE(MsEventHandler::instance().getFrameWindow(), nullptr);
    EXPECT_TRUE(MsEventHandler::instance().setScreenSaverActive(false));
    EXPECT_EQ(readTimeout(), 0);
    EXPECT_TRUE(MsEventHandler::instance().setScreenSaverActive(true));
    EXPECT_EQ(readTimeout(), 240);
    EXPECT_TRUE(MsEventHandler::instance().setScreenSaverActive(false));
    EXPECT_EQ(readTimeout(), 0);
    // The application's end ends its controller, which closes the frame window.
    application->release();
    EXPECT_EQ(MsEventHandler::instance().getFrameWindow(), nullptr);
    EXPECT_EQ(readTimeout(), 240);
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(server.connection(), &timeout, &interval, &blanking, &exposures);
    EXPECT_EQ(interval, 30) << "the other settings are kept";
    EXPECT_EQ(blanking, PreferBlanking);
    UEventLoop::install(std::move(previousLoop));
    OsDisplay::install(std::move(previousDisplay));
}

} // namespace vorn
