// Tests of the extended tool tips on a private X server: the pointer really rests on a view, the
// delay runs on the test's clock, and the pop-up is a window the server shows below the pointer.
#include "gui/app/utooltiphandler.h"

#include "gui/app/tests/installedxserver.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ueventloop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/upopupwindow.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

namespace vorn {
namespace {

// The real loop with the test's clock.
class ClockedLoop : public UEventLoop
{
public:
    // Time stands still until a test adds to now, so delays can be checked to the millisecond.
    uint32_t getTicks() override { return now; }
    uint32_t now = 5000;
};

class ToolTipOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, but TearDown still runs, which is why the handler and the
        // window are checked for null there.
        if (!PrivateXServer::isInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        // The installed loop is the ClockedLoop that loop() later casts back to, so that cast
        // holds only after this line.
        ASSERT_TRUE(x11_.install("800x600x24", std::make_unique<ClockedLoop>()));
        controller_ = std::make_unique<UController>();
        // The process's own handler would react to the same pointer, so it is switched off while
        // handler_ is under test.
        if (UToolTipHandler* global = UToolTipHandler::getInstance(false))
            global->setEnabled(false);
        handler_ = IPtr<UToolTipHandler>::adopt(new UToolTipHandler());
        const char* xml = "<tipex><tip ID=\"A\"><title>Fader</title><brief>Level</brief></tip></tipex>";
        String error;
        ASSERT_TRUE(handler_->readItems(xml, int32_t(std::strlen(xml)), error));
        window_ = new UWindow(URect(100, 100, 400, 300), ConstString("tips"));
        view_ = new UView(URect(20, 20, 220, 120), ConstString("v"));
        view_->setTooltipExId(ConstString(u"A"));
        window_->addView(view_);
        ASSERT_TRUE(window_->open());
    }
    void TearDown() override
    {
        // The tip is hidden and the handler dropped while the window and the controller still
        // exist.
        if (handler_)
            handler_->hideTip(true);
        handler_.reset();
        if (window_) {
            window_->close();
            window_->release();
        }
        controller_.reset();
        if (UToolTipHandler* global = UToolTipHandler::getInstance(false))
            global->setEnabled(true);
    }
    ClockedLoop& loop() { return static_cast<ClockedLoop&>(UEventLoop::instance()); }
    // Handles the server's events until the condition holds; false after five seconds.
    bool pumpUntil(const std::function<bool()>& condition)
    {
        // The deadline runs on the real clock, because the test's clock does not move by itself
        // and would never time out.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Waits until the server has handled this connection's requests, such as the pointer
            // warp; False keeps events that are already queued.
            XSync(x11_.server().connection(), False);
            x11_.display().processEvents(10);
        }
        return true;
    }
    bool isViewable(uintptr_t window)
    {
        // The display's requests must reach the server first, because the question below goes over
        // the test's connection.
        XSync(x11_.display().display(), False);
        XWindowAttributes attributes{};
        return XGetWindowAttributes(x11_.server().connection(), Window(window), &attributes) && attributes.map_state == IsViewable;
    }

    SettingsSandbox sandbox_;
    InstalledXServer x11_;
    std::unique_ptr<UController> controller_;
    IPtr<UToolTipHandler> handler_;
    UWindow* window_ = nullptr;
    UView* view_ = nullptr;
};

TEST_F(ToolTipOnX11, TheRestingPointerOpensAShownPopupBelowIt)
{
    // Positions are counted from the origin the window reports, not from the (100, 100) it was
    // created with.
    const Point origin = window_->clientToScreen(Point(0, 0));
    // With no source window and the root as destination, the warp goes to absolute screen
    // coordinates. The point (50, 40) in the window lies inside the view.
    XWarpPointer(x11_.server().connection(), None, DefaultRootWindow(x11_.server().connection()), 0, 0, 0, 0, origin.x + 50,
                 origin.y + 40);
    ASSERT_TRUE(pumpUntil([&] { return handler_->getCurrentView() == view_; })) << "the pointer reached the view";
    EXPECT_TRUE(handler_->isDelayPending());
    loop().now += UToolTipHandler::kDefaultDelay - 1;
    controller_->idle(false);
    EXPECT_EQ(handler_->getPopup(), nullptr);
    // The clock has now advanced by exactly the delay, one millisecond more than at the idle pass
    // that opened nothing.
    loop().now += 1;
    controller_->idle(false);
    UPopupWindow* popup = handler_->getPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return isViewable(popup->getNativeHandle()); })) << "the server shows the pop-up";
    const Point shown = popup->clientToScreen(Point(0, 0));
    // The pop-up sits 10 pixels right of and below the pointer: (50, 40) becomes (60, 50).
    EXPECT_EQ(shown.x, origin.x + 60);
    EXPECT_EQ(shown.y, origin.y + 50);

    // An extra reference keeps the pop-up alive once the handler lets go of it, so isOpen can
    // still be asked.
    IPtr<UPopupWindow> held(popup);
    loop().now += UToolTipHandler::kPopupLifetime;
    controller_->idle(false);
    EXPECT_EQ(handler_->getPopup(), nullptr) << "closed after its lifetime";
    EXPECT_FALSE(popup->isOpen());
}

} // namespace
} // namespace vorn
