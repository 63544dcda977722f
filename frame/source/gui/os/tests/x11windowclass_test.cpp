// Tests of the X11 display's window class and icon properties, the window manager's allowed
// functions and size hints, the pointer warp and the search for the window under a point; they
// run only where $DISPLAY opens (for example under xvfb-run) and are skipped otherwise.
#include "gui/os/x11backend.h"

// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vorn {

namespace {

struct MoveRecorder : OsWindowListener
{
    std::vector<Point> moves;
    void onMouse(OsWindow&, const OsMouseEvent& e) override
    {
        if (e.type == OsMouseEventType::moved)
            moves.push_back(e.point);
    }
};

bool pumpUntil(OsDisplay& display, const std::function<bool()>& done)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        display.processEvents(20);
        if (done())
            return true;
    }
    return false;
}

std::unique_ptr<X11Display> openDisplay()
{
    const char* name = std::getenv("DISPLAY");
    return name && *name ? X11Display::open(name) : nullptr;
}

// The 32-bit items of a window property.
std::vector<unsigned long> property(Display* dpy, Window window, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, name, False), 0, 1 << 16, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands 32-bit items out in longs, sign-extended.
        auto* longs = reinterpret_cast<unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            items.push_back(longs[i] & 0xFFFFFFFFul);
    }
    if (data)
        XFree(data);
    return items;
}

// The minimum and maximum sizes of a window's WM_NORMAL_HINTS; -1 where a bound is not given.
struct SizeHints
{
    int minWidth = -1, minHeight = -1, maxWidth = -1, maxHeight = -1;
    bool operator==(const SizeHints&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SizeHints& h)
{
    return out << "min " << h.minWidth << "x" << h.minHeight << " max " << h.maxWidth << "x" << h.maxHeight;
}

SizeHints sizeHintsOf(Display* dpy, const OsWindow& window)
{
    XSizeHints hints{};
    long supplied = 0;
    SizeHints result;
    if (!XGetWMNormalHints(dpy, Window(window.nativeHandle()), &hints, &supplied))
        return result;
    if (hints.flags & PMinSize) {
        result.minWidth = hints.min_width;
        result.minHeight = hints.min_height;
    }
    if (hints.flags & PMaxSize) {
        result.maxWidth = hints.max_width;
        result.maxHeight = hints.max_height;
    }
    return result;
}

struct BlankBand : OsMenuBandListener
{
    void onBandPaint(OsWindow&, OsGraphics&, const Rect&) override {}
    void onBandMouse(OsWindow&, const OsMouseEvent&) override {}
};

} // namespace

TEST(X11WindowClass, SizeLimitsBecomeTheWindowManagersMinimumAndMaximumSize)
{
    std::unique_ptr<X11Display> display = openDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    Display* dpy = display->display();
    OsWindowParams params;
    params.clientRect = Rect(10, 10, 210, 110);
    params.style = OsWindowStyle::kCaption | OsWindowStyle::kThickFrame;
    params.sizeLimits = OsSizeLimits{80, 20, 10000, 10000};
    auto window = display->createWindow(params, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(sizeHintsOf(dpy, *window), (SizeHints{80, 20, 10000, 10000})) << "given when the window is made";

    BlankBand band;
    struct Step
    {
        OsSizeLimits limits;
        int32_t bandHeight;
        SizeHints expected;
    };
    const Step steps[] = {
        {{150, 60, 400, 300}, 0, {150, 60, 400, 300}},
        // The X window holds the menu band above the client area.
        {{150, 60, 400, 300}, 20, {150, 80, 400, 320}},
        // Open or oversized bounds become the largest size X has; no minimum stays open.
        {{0, 0, INT32_MAX, 0}, 20, {-1, -1, 32767, 32767}},
        // A maximum below the minimum wins.
        {{500, 60, 400, 300}, 0, {400, 60, 400, 300}},
        {{0, 0, 0, 0}, 0, {}},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(window->setMenuBand(step.bandHeight, step.bandHeight > 0 ? &band : nullptr));
        window->setSizeLimits(step.limits);
        EXPECT_EQ(window->sizeLimits(), step.limits);
        EXPECT_EQ(sizeHintsOf(dpy, *window), step.expected) << "band " << step.bandHeight;
    }
    // A band that comes later moves the height bounds with it.
    window->setSizeLimits(OsSizeLimits{100, 50, 300, 200});
    ASSERT_TRUE(window->setMenuBand(30, &band));
    EXPECT_EQ(sizeHintsOf(dpy, *window), (SizeHints{100, 80, 300, 230}));
    // Losing the sizing border fixes the size the X window has (band included).
    window->setStyleBits(OsWindowStyle::kThickFrame, false);
    EXPECT_EQ(sizeHintsOf(dpy, *window), (SizeHints{200, 100, 200, 100}));

    // A window without sizing border keeps its own size, whatever limits it holds.
    params.style = OsWindowStyle::kCaption;
    auto fixed = display->createWindow(params, nullptr);
    ASSERT_NE(fixed, nullptr);
    fixed->setSizeLimits(OsSizeLimits{80, 20, 10000, 10000});
    EXPECT_EQ(sizeHintsOf(dpy, *fixed), (SizeHints{200, 100, 200, 100}));
    // Sizing it keeps the placement in the hints for the window manager.
    fixed->setClientRect(Rect(20, 30, 260, 150));
    EXPECT_EQ(sizeHintsOf(dpy, *fixed), (SizeHints{240, 120, 240, 120}));
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(dpy, Window(fixed->nativeHandle()), &hints, &supplied));
    EXPECT_EQ(hints.flags & (PPosition | PSize), PPosition | PSize);
    EXPECT_EQ(Point(hints.x, hints.y), Point(20, 30));
}

TEST(X11WindowClass, ClassIconAndAllowedFunctionsReachTheServer)
{
    std::unique_ptr<X11Display> display = openDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    auto icon = std::make_shared<OsIcon>();
    icon->width = 2;
    icon->height = 1;
    icon->pixels = {0xFFFF0000u, 0x800000FFu};
    OsWindowParams params;
    params.clientRect = Rect(30, 30, 130, 90);
    params.style = OsWindowStyle::kCaption | OsWindowStyle::kThickFrame | OsWindowStyle::kMinimizeBox |
                   OsWindowStyle::kMaximizeBox | OsWindowStyle::kAppWindow;
    params.className = "TarvolundWindowClass";
    params.icon = icon;
    auto window = display->createWindow(params, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->className(), "TarvolundWindowClass");
    Display* dpy = display->display();
    Window xid = Window(window->nativeHandle());

    XClassHint hint{};
    ASSERT_NE(XGetClassHint(dpy, xid, &hint), 0);
    EXPECT_STREQ(hint.res_class, "TarvolundWindowClass");
    EXPECT_NE(std::strlen(hint.res_name), 0u);
    XFree(hint.res_name);
    XFree(hint.res_class);

    std::vector<unsigned long> iconItems = property(dpy, xid, "_NET_WM_ICON");
    EXPECT_EQ(iconItems, (std::vector<unsigned long>{2, 1, 0xFFFF0000u, 0x800000FFu}));

    // Motif hints: flags, functions, decorations; the functions follow the system commands.
    constexpr unsigned long kMinimize = 8, kMaximize = 16, kClose = 32;
    std::vector<unsigned long> motif = property(dpy, xid, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 2u);
    EXPECT_EQ(motif[1] & (kMinimize | kMaximize | kClose), kMinimize | kMaximize | kClose);
    window->setSystemCommands(OsSystemCommand::kAll & ~(OsSystemCommand::kMaximize | OsSystemCommand::kMinimize));
    motif = property(dpy, xid, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 2u);
    EXPECT_EQ(motif[1] & (kMinimize | kMaximize | kClose), kClose);
}

TEST(X11WindowClass, WarpedPointerFindsTheWindowUnderIt)
{
    std::unique_ptr<X11Display> display = openDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    MoveRecorder recorder;
    OsWindowParams params;
    params.clientRect = Rect(200, 200, 300, 260);
    // A popup without caption: no window manager frame moves it.
    params.style = OsWindowStyle::kPopup | OsWindowStyle::kToolWindow;
    auto window = display->createWindow(params, &recorder);
    ASSERT_NE(window, nullptr);
    window->show(OsShowCommand::showNoActivate);
    ASSERT_TRUE(pumpUntil(*display, [&] { return display->windowAt(Point(250, 230)) == window.get(); }));

    display->warpPointer(Point(210, 215));
    EXPECT_EQ(display->mousePosition(), Point(210, 215));
    ASSERT_TRUE(pumpUntil(*display, [&] { return !recorder.moves.empty() && recorder.moves.back() == Point(10, 15); }));

    // A window that lets the pointer through is passed over.
    OsWindowParams overParams;
    overParams.clientRect = Rect(240, 220, 260, 240);
    overParams.style = OsWindowStyle::kPopup | OsWindowStyle::kToolWindow | OsWindowStyle::kInputTransparent;
    auto over = display->createWindow(overParams, nullptr);
    ASSERT_NE(over, nullptr);
    over->show(OsShowCommand::showNoActivate);
    display->processEvents(20);
    EXPECT_EQ(display->windowAt(Point(250, 230)), window.get());
    window->show(OsShowCommand::hide);
    ASSERT_TRUE(pumpUntil(*display, [&] { return display->windowAt(Point(250, 230)) == nullptr; }));
}

TEST(X11WindowClass, APointerWarpedBeyondTheXCoordinatesStopsAtTheScreensEdge)
{
    std::unique_ptr<X11Display> display = openDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    Display* dpy = display->display();
    const int32_t right = DisplayWidth(dpy, DefaultScreen(dpy)) - 1;
    const int32_t bottom = DisplayHeight(dpy, DefaultScreen(dpy)) - 1;
    // X takes the point in 16 bits: 65,636 read as 100 put the pointer inside the screen.
    const struct
    {
        Point to;
        Point reached;
    } cases[] = {
        {Point(65636, 10), Point(right, 10)},
        {Point(-65436, 20), Point(0, 20)},
        {Point(30, 65546), Point(30, bottom)},
        {Point(INT32_MIN, INT32_MAX), Point(0, bottom)},
    };
    for (const auto& c : cases) {
        display->warpPointer(c.to);
        EXPECT_EQ(display->mousePosition(), c.reached) << c.to.x << ", " << c.to.y;
    }
}

} // namespace vorn
