// Tests of the X11 display on servers whose screens are not 24-bit: the colours a window paints
// read back from the server in the window's own visual.
#include "gui/os/x11backend.h"

#include "gui/os/osgraphics.h"
#include "gui/os/tests/privatexserver.h"
#include "gui/os/tests/x11windowpixels.h"

#include "swappedimagexdisplay.h"

// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <string>

namespace vorn {

namespace {

// Stripes of known colours, kStripe pixels wide each, across the whole client area.
constexpr int32_t kStripe = 8;
constexpr OsColorRef kStripes[] = {osRgb(255, 0, 0),     osRgb(0, 255, 0),   osRgb(0, 0, 255),
                                   osRgb(255, 255, 255), osRgb(128, 64, 192), osRgb(0, 0, 0)};
constexpr int32_t kStripeCount = int32_t(std::size(kStripes));

struct StripePainter : OsWindowListener
{
    int paints = 0;

    void onPaint(OsWindow&, OsGraphics& g, const Rect&) override
    {
        ++paints;
        for (int32_t i = 0; i < kStripeCount; ++i) {
            OsBrush b;
            b.color = kStripes[i];
            g.fillRect(Rect(i * kStripe, 0, (i + 1) * kStripe, 100), b);
        }
    }
};

bool pumpUntil(OsDisplay& display, int& paints)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        display.processEvents(20);
        if (paints > 0)
            return true;
    }
    return false;
}

// How far a channel may lie from 8 bits when it has fewer: half a step of the channel, and one
// for the rounding.
int toleranceOf(unsigned long mask)
{
    if (mask == 0)
        return 255;
    const unsigned long top = mask >> std::countr_zero(mask);
    return int(255 / top / 2 + 1);
}

struct ScreenCase
{
    const char* screen;
    const char* withoutExtension;
};

} // namespace

// The screen's bits per pixel are those of the pixels its windows hold: 32 for 24 and 30 bits
// of colour, 16 for a 5-6-5 screen, 8 for an 8-bit one.
TEST(X11DisplayOnOtherScreens, TheColourDepthIsTheBitsPerPixelOfTheScreensWindows)
{
    if (!PrivateXServer::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    struct DepthCase
    {
        const char* screen;
        int32_t bitsPerPixel;
    };
    const DepthCase cases[] = {{"64x64x24", 32}, {"64x64x30", 32}, {"64x64x16", 16}, {"64x64x8", 8}};
    for (const DepthCase& c : cases) {
        PrivateXServer server;
        ASSERT_TRUE(server.start(c.screen)) << c.screen;
        std::unique_ptr<X11Display> display = X11Display::open(server.name().c_str());
        ASSERT_NE(display, nullptr) << c.screen;
        EXPECT_EQ(display->colorDepth(), c.bitsPerPixel) << c.screen;
    }
}

// A window of stripes on the display, shown and painted once; null when it cannot be made or is
// not painted.
std::unique_ptr<OsWindow> stripedWindow(X11Display& display, StripePainter& painter)
{
    OsWindowParams params;
    params.clientRect = Rect(10, 10, 10 + kStripe * kStripeCount, 30);
    params.style = OsWindowStyle::kPopup | OsWindowStyle::kToolWindow;
    std::unique_ptr<OsWindow> window = display.createWindow(params, &painter);
    if (!window)
        return nullptr;
    window->show(OsShowCommand::showNoActivate);
    if (!pumpUntil(display, painter.paints))
        return nullptr;
    display.processEvents(20);
    return window;
}

// Reads the window's pixels back through the connection and expects the stripes' colours in the
// window's visual.
void expectStripes(Display* dpy, const OsWindow& window, const std::string& what)
{
    const X11WindowPixels pixels(dpy, Window(window.nativeHandle()), unsigned(kStripe * kStripeCount), 20);
    ASSERT_TRUE(pixels.isRead()) << what;
    const Visual& visual = pixels.visual();
    for (int32_t i = 0; i < kStripeCount; ++i) {
        const unsigned long pixel = pixels.pixel(i * kStripe + kStripe / 2, 10);
        const OsColorRef expected = kStripes[i];
        const int wanted[] = {int(expected & 0xFF), int((expected >> 8) & 0xFF), int((expected >> 16) & 0xFF)};
        const unsigned long masks[] = {visual.red_mask, visual.green_mask, visual.blue_mask};
        const char* names[] = {"red", "green", "blue"};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(channelOf(pixel, masks[k]), wanted[k], toleranceOf(masks[k]))
                << what << ": stripe " << i << ", " << names[k] << " of pixel 0x" << std::hex << pixel;
    }
}

// A screen of 16 bits (5-6-5), of 30 bits (10 bits a channel) or of 8 bits offers no 24-bit
// visual: the display still opens, and a painted window shows its colours in the visual the
// window has, with shared memory and without it.
TEST(X11DisplayOnOtherScreens, AWindowShowsTheColoursItPaintsWhateverTheScreensDepth)
{
    if (!PrivateXServer::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    const ScreenCase cases[] = {{"160x120x24", nullptr}, {"160x120x24", "MIT-SHM"}, {"160x120x16", nullptr},
                                {"160x120x16", "MIT-SHM"}, {"160x120x30", nullptr}, {"160x120x30", "MIT-SHM"},
                                {"160x120x8", nullptr}};
    for (const ScreenCase& c : cases) {
        const std::string what =
            std::string(c.screen) + (c.withoutExtension ? std::string(" without ") + c.withoutExtension : "");
        PrivateXServer server;
        ASSERT_TRUE(server.start(c.screen, c.withoutExtension)) << what;
        std::string failure;
        std::unique_ptr<X11Display> display = X11Display::open(server.name().c_str(), &failure);
        ASSERT_NE(display, nullptr) << what << ": " << failure;
        StripePainter painter;
        std::unique_ptr<OsWindow> window = stripedWindow(*display, painter);
        ASSERT_NE(window, nullptr) << what;
        expectStripes(server.connection(), *window, what);
    }
}

// A server that takes images most significant byte first (one on a big-endian machine, reached
// over the network) is sent the window's pixels in its order.
TEST(X11DisplayOnOtherScreens, AServerTakingImagesMostSignificantByteFirstShowsTheColoursPainted)
{
    if (!PrivateXServer::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    for (const char* screen : {"160x120x24", "160x120x16"}) {
        PrivateXServer server;
        ASSERT_TRUE(server.start(screen)) << screen;
        SwappedImageXDisplay swapped(server.name());
        ASSERT_TRUE(swapped.isOpen()) << screen;
        std::unique_ptr<X11Display> display = X11Display::open(swapped.name().c_str());
        ASSERT_NE(display, nullptr) << screen;
        ASSERT_EQ(ImageByteOrder(display->display()), MSBFirst) << screen;
        StripePainter painter;
        std::unique_ptr<OsWindow> window = stripedWindow(*display, painter);
        ASSERT_NE(window, nullptr) << screen;
        EXPECT_GT(swapped.swappedImages(), 0) << screen;
        expectStripes(server.connection(), *window, screen);
    }
}

} // namespace vorn
