// Tests of the X11 display's window class and icon properties, the window manager's allowed
// functions, the pointer warp and the search for the window under a point; they run only where
// $DISPLAY opens (for example under xvfb-run) and are skipped otherwise.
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

} // namespace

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

} // namespace vorn
