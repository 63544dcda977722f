// Tests of what the X server keeps for the X11 display: a round of a user's work (a window
// opened and closed, a cursor set, a window resized, a copy) leaves the server holding no more
// for the program after many rounds than after one.
#include "gui/os/x11backend.h"

#include "base/x11connection.h"
#include "gui/os/osclipboard.h"
#include "gui/os/osgraphics.h"
#include "gui/os/osregion.h"
#include "gui/os/tests/privatexserver.h"
#include "gui/os/tests/xclientresources.h"

// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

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

struct Painter : OsWindowListener
{
    void onPaint(OsWindow&, OsGraphics& g, const Rect& area) override
    {
        OsBrush b;
        b.color = osRgb(40, 80, 120);
        g.fillRect(area, b);
    }
};

struct BandPainter : OsMenuBandListener
{
    void onBandPaint(OsWindow&, OsGraphics& g, const Rect& area) override
    {
        OsBrush b;
        b.color = osRgb(200, 200, 200);
        g.fillRect(area, b);
    }
    void onBandMouse(OsWindow&, const OsMouseEvent&) override {}
};

class X11ServerResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PrivateXServer::isInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server_.start("640x480x24"));
        if (!XClientResources::isAvailable(server_.connection()))
            GTEST_SKIP() << "the X server has no X-Resource extension";
        display_ = X11Display::open(server_.name().c_str());
        ASSERT_NE(display_, nullptr);
        gErrors.clear();
        errorRoute_ = routeX11Errors(display_->display(), &noteError);
    }
    void TearDown() override
    {
        if (display_) {
            settle();
            for (const X11Error& error : gErrors)
                ADD_FAILURE() << "the server refused request " << error.request << " with error " << error.code;
        }
        stopRoutingX11Errors(errorRoute_);
    }

    std::unique_ptr<OsWindow> openWindow(uint32_t style, const Rect& rect, OsWindow* parent = nullptr)
    {
        OsWindowParams params;
        params.style = style;
        params.clientRect = rect;
        params.parent = parent;
        params.title = "round";
        std::unique_ptr<OsWindow> window = display_->createWindow(params, &painter_);
        if (window) {
            window->show(OsShowCommand::show);
            window->invalidate(Rect(0, 0, rect.getWidth(), rect.getHeight()));
            settle();
        }
        return window;
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            display_->processEvents(0);
        XSync(display_->display(), False);
    }
    std::map<std::string, long> held()
    {
        settle();
        return XClientResources::count(server_.connection());
    }
    // Runs the round once, counts, runs it rounds - 1 times more and counts again.
    void expectNoGrowth(const std::function<void()>& round, int rounds = 25)
    {
        round();
        const std::map<std::string, long> once = held();
        for (int i = 1; i < rounds; ++i)
            round();
        const std::map<std::string, long> after = held();
        EXPECT_EQ(after, once) << "after one round: " << XClientResources::describe(once)
                               << "\nafter " << rounds << ": " << XClientResources::describe(after);
    }

    PrivateXServer server_;
    std::unique_ptr<X11Display> display_;
    Painter painter_;
    BandPainter band_;
    uint64_t errorRoute_ = 0;
};

TEST_F(X11ServerResources, OpeningAndClosingWindowsLeavesNothing)
{
    expectNoGrowth([&] {
        std::unique_ptr<OsWindow> window = openWindow(OsWindowStyle::kCaption, Rect(10, 10, 210, 160));
        ASSERT_NE(window, nullptr);
        std::unique_ptr<OsWindow> tip =
            openWindow(OsWindowStyle::kPopup | OsWindowStyle::kToolWindow, Rect(30, 30, 130, 50), window.get());
        ASSERT_NE(tip, nullptr);
        std::unique_ptr<OsWindow> child = openWindow(OsWindowStyle::kChild, Rect(5, 5, 105, 55), window.get());
        ASSERT_NE(child, nullptr);
        tip.reset();
        child.reset();
    });
}

TEST_F(X11ServerResources, ClosingAParentBeforeItsChildLeavesNothing)
{
    expectNoGrowth([&] {
        std::unique_ptr<OsWindow> window = openWindow(OsWindowStyle::kCaption, Rect(10, 10, 210, 160));
        ASSERT_NE(window, nullptr);
        std::unique_ptr<OsWindow> child = openWindow(OsWindowStyle::kChild, Rect(5, 5, 105, 55), window.get());
        ASSERT_NE(child, nullptr);
        window.reset();
        child.reset();
    });
}

TEST_F(X11ServerResources, ResizingAndRedrawingAWindowLeavesNothing)
{
    std::unique_ptr<OsWindow> window = openWindow(OsWindowStyle::kCaption, Rect(10, 10, 210, 160));
    ASSERT_NE(window, nullptr);
    int step = 0;
    expectNoGrowth([&] {
        ++step;
        window->setClientRect(Rect(10, 10, 210 + step % 7 * 10, 160 + step % 5 * 10));
        window->invalidate(Rect(0, 0, 400, 400));
        settle();
    });
}

TEST_F(X11ServerResources, MenuBandsAndShapesLeaveNothing)
{
    std::unique_ptr<OsWindow> window = openWindow(OsWindowStyle::kCaption, Rect(10, 10, 210, 160));
    ASSERT_NE(window, nullptr);
    expectNoGrowth([&] {
        ASSERT_TRUE(window->setMenuBand(20, &band_));
        settle();
        OsRegion shape(Rect(0, 0, 100, 100));
        window->setShape(&shape);
        window->setShape(nullptr);
        ASSERT_TRUE(window->setMenuBand(0, nullptr));
        settle();
    });
}

TEST_F(X11ServerResources, ChangingCursorsLeavesNothing)
{
    std::unique_ptr<OsWindow> window = openWindow(OsWindowStyle::kCaption, Rect(10, 10, 210, 160));
    ASSERT_NE(window, nullptr);
    expectNoGrowth([&] {
        OsCursorShape picture;
        picture.type = OsCursorShape::Type::picture;
        picture.width = picture.height = 16;
        picture.pixels.assign(256, 0xFF00FF00u);
        window->setCursor(display_->createCursor(picture));
        OsCursorShape plane;
        plane.type = OsCursorShape::Type::monochrome;
        plane.width = plane.height = 16;
        plane.andPlane.assign(32, 0);
        plane.xorPlane.assign(32, 0xFF);
        window->setCursor(display_->createCursor(plane));
        OsCursorShape standard;
        standard.name = "text";
        window->setCursor(display_->createCursor(standard));
        window->setCursor("wait");
        window->setCursor("default");
        display_->setProcessCursor(display_->createCursor(picture));
        display_->setProcessCursor(nullptr);
        window->setCursor(std::shared_ptr<const OsCursor>());
    });
}

TEST_F(X11ServerResources, CopyingToTheClipboardLeavesNothing)
{
    std::unique_ptr<OsClipboard> clipboard = OsClipboard::open(server_.name().c_str());
    ASSERT_NE(clipboard, nullptr);
    int step = 0;
    expectNoGrowth([&] {
        auto content = std::make_shared<OsClipboardContent>();
        content->formats.push_back({"text/plain", std::vector<uint8_t>(size_t(100 + ++step), 'a')});
        EXPECT_NE(clipboard->setContent(content), 0u);
        std::vector<std::string> formats;
        uint64_t identity = 0;
        clipboard->foreignFormats(identity, formats);
    });
}

TEST_F(X11ServerResources, ForeignDragsLeaveNothing)
{
    std::unique_ptr<OsWindow> window = openWindow(OsWindowStyle::kCaption, Rect(10, 10, 210, 160));
    ASSERT_NE(window, nullptr);
    expectNoGrowth([&] {
        auto content = std::make_shared<OsClipboardContent>();
        content->formats.push_back({"text/plain", std::vector<uint8_t>(10, 'a')});
        std::unique_ptr<OsForeignDrag> drag = display_->beginForeignDrag(content, 1);
        if (drag) {
            drag->moveTo(Point(400, 300), 0);
            drag->moveTo(Point(50, 50), 0);
            settle();
        }
    });
}

} // namespace

} // namespace vorn
