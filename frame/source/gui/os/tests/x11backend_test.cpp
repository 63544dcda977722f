// Tests of the X11 display against a real X server; they run only where $DISPLAY opens (for
// example under xvfb-run) and are skipped otherwise.
#include "gui/os/x11backend.h"

#include "gui/os/osgraphics.h"
#include "gui/os/tests/privatexserver.h"
#include "gui/os/tests/x11windowpixels.h"
#include "gui/os/tests/xkeyevent.h"
#include "storage/tests/filetesting.h"

#include "cuttingxdisplay.h"
#include "environmentsetting.h"
#include "generatedlocale.h"

// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <clocale>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

namespace {

struct Painter : OsWindowListener
{
    int paints = 0;
    std::vector<OsKeyEvent> keys;
    std::vector<OsMouseEvent> mouse;

    void onPaint(OsWindow&, OsGraphics& g, const Rect&) override
    {
        ++paints;
        OsBrush b;
        b.color = osRgb(255, 0, 0);
        g.fillRect(Rect(0, 0, 1000, 1000), b);
        b.color = osRgb(0, 0, 255);
        g.fillRect(Rect(10, 10, 20, 20), b);
    }
    bool onKey(OsWindow&, const OsKeyEvent& e) override
    {
        keys.push_back(e);
        return true;
    }
    void onMouse(OsWindow&, const OsMouseEvent& e) override { mouse.push_back(e); }
};

struct FocusRecorder : Painter
{
    void onFocus(OsWindow&, bool gained) override { (gained ? gains : losses) += 1; }
    int gains = 0;
    int losses = 0;
};

// Notes which window the display names active whenever its window loses the activation.
struct ActivationRecorder : FocusRecorder
{
    void onActivate(OsWindow&, bool active) override
    {
        if (!active)
            activeWhenLost.push_back(display->activeWindow());
    }
    OsDisplay* display = nullptr;
    std::vector<OsWindow*> activeWhenLost;
};

// A rectangle given to the display and the one it should come out as.
struct RectCase
{
    Rect given;
    Rect expected;
};

// A popup without window manager frame at the rectangle, not shown; null when it cannot be made.
std::unique_ptr<OsWindow> popupWindow(OsDisplay& display, const Rect& rect, OsWindowListener* listener)
{
    OsWindowParams params;
    params.clientRect = rect;
    params.style = OsWindowStyle::kPopup | OsWindowStyle::kToolWindow;
    return display.createWindow(params, listener);
}

// A top-level window with a caption at (20, 20, 120, 80), not shown; null when it cannot be made.
std::unique_ptr<OsWindow> captionWindow(OsDisplay& display, OsWindowListener* listener)
{
    OsWindowParams params;
    params.clientRect = Rect(20, 20, 120, 80);
    params.style = OsWindowStyle::kCaption | OsWindowStyle::kAppWindow;
    return display.createWindow(params, listener);
}

// The X window's place in its parent and its size, as the server has them.
Rect xGeometry(Display* dpy, const OsWindow& window)
{
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(dpy, Window(window.nativeHandle()), &root, &x, &y, &width, &height, &border, &depth);
    return Rect(x, y, x + int32_t(width), y + int32_t(height));
}

// Whether the server has the shape extension the shape tests need.
bool hasShapeExtension(Display* dpy)
{
    int eventBase = 0, errorBase = 0;
    return XShapeQueryExtension(dpy, &eventBase, &errorBase);
}

// The bounds of the window's shape as the server has it.
Rect shownShape(Display* dpy, const OsWindow& window)
{
    XSync(dpy, False);
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(dpy, Window(window.nativeHandle()), ShapeBounding, &count, &ordering);
    OsRegion shown;
    for (int i = 0; i < count; ++i)
        shown.combine(OsRegion(Rect(rects[i].x, rects[i].y, rects[i].x + rects[i].width, rects[i].y + rects[i].height)),
                      OsRegionOp::unite);
    if (rects)
        XFree(rects);
    return shown.bounds();
}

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

// A window shown and painted once: top-level at the rectangle without a parent, else a child of
// the parent; null when it cannot be made or is not painted.
std::unique_ptr<OsWindow> shownWindow(OsDisplay& display, Painter& painter, OsWindow* parent, const Rect& rect)
{
    OsWindowParams params;
    params.clientRect = rect;
    params.style = parent ? OsWindowStyle::kChild
                          : OsWindowStyle::kCaption | OsWindowStyle::kThickFrame | OsWindowStyle::kAppWindow;
    params.parent = parent;
    std::unique_ptr<OsWindow> window = display.createWindow(params, &painter);
    if (!window)
        return nullptr;
    window->show(parent ? OsShowCommand::showNoActivate : OsShowCommand::show);
    return pumpUntil(display, [&] { return painter.paints > 0; }) ? std::move(window) : nullptr;
}

// The caption window shown and painted once; null when it cannot be made or is not painted.
std::unique_ptr<OsWindow> shownCaptionWindow(OsDisplay& display, Painter& painter)
{
    std::unique_ptr<OsWindow> window = captionWindow(display, &painter);
    if (!window)
        return nullptr;
    window->show(OsShowCommand::show);
    return pumpUntil(display, [&] { return painter.paints > 0; }) ? std::move(window) : nullptr;
}

XID gReusedId = 0;
XID (*gXAllocator)(Display*) = nullptr;

XID allocateTheReusedIdFirst(Display* dpy)
{
    const XID id = gReusedId;
    gReusedId = 0;
    return id ? id : gXAllocator(dpy);
}

// A window made with the id given: Xlib hands out again the ids the server has freed once the
// program's own range of ids has run out, and the first id this window asks for is that one.
std::unique_ptr<OsWindow> windowWithId(X11Display& display, XID id, OsWindowListener* listener)
{
    OsWindowParams params;
    params.clientRect = Rect(40, 40, 140, 100);
    params.style = OsWindowStyle::kCaption | OsWindowStyle::kAppWindow;
    params.title = "new";
    auto* dpy = reinterpret_cast<_XPrivDisplay>(display.display());
    gXAllocator = dpy->resource_alloc;
    gReusedId = id;
    dpy->resource_alloc = &allocateTheReusedIdFirst;
    std::unique_ptr<OsWindow> window = display.createWindow(params, listener);
    dpy->resource_alloc = gXAllocator;
    gReusedId = 0;
    return window;
}

struct CloseRecorder : Painter
{
    void onCloseRequest(OsWindow&) override { ++closes; }
    int closes = 0;
};

} // namespace

// Tests on the X server the environment names: skipped without one.
class X11DisplayOnAServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        name = std::getenv("DISPLAY");
        display = name && *name ? X11Display::open(name) : nullptr;
        if (!display)
            GTEST_SKIP() << "no X display";
    }

    // Another program destroys a window of ours, as a window manager or a killing tool may: the
    // server destroys the windows inside it with it, and the window is asked to close.
    void destroyByAnotherProgram(OsWindow& window, const CloseRecorder& closer)
    {
        std::unique_ptr<Display, int (*)(Display*)> other(XOpenDisplay(name), XCloseDisplay);
        ASSERT_NE(other, nullptr);
        XDestroyWindow(other.get(), Window(window.nativeHandle()));
        XSync(other.get(), False);
        ASSERT_TRUE(pumpUntil(*display, [&] { return closer.closes > 0; }));
    }

    const char* name = nullptr;
    std::unique_ptr<X11Display> display;
};

TEST_F(X11DisplayOnAServer, PaintsShowsAndTranslatesInputOnARealServer)
{
    EXPECT_FALSE(display->monitors().empty());

    Painter painter;
    OsWindowParams params;
    params.clientRect = Rect(20, 20, 120, 80);
    params.style = OsWindowStyle::kCaption | OsWindowStyle::kThickFrame | OsWindowStyle::kAppWindow;
    params.title = "Vorn \xE2\x99\xAA test";
    auto window = display->createWindow(params, &painter);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(display->findWindow(window->nativeHandle()), window.get());
    window->show(OsShowCommand::show);
    ASSERT_TRUE(pumpUntil(*display, [&] { return painter.paints > 0; }));

    Display* dpy = display->display();
    {
        const X11WindowPixels pixels(dpy, Window(window->nativeHandle()), 100, 60);
        ASSERT_TRUE(pixels.isRead());
        EXPECT_EQ(pixels.rgb(5, 5), 0xFF0000u);
        EXPECT_EQ(pixels.rgb(15, 15), 0x0000FFu);
        EXPECT_EQ(pixels.rgb(20, 15), 0xFF0000u);
    }

    // Synthetic key and button events take the same road as real ones.
    XEvent key = makeKeyEvent(dpy, Window(window->nativeHandle()), KeyPress, XKeysymToKeycode(dpy, XK_a), ShiftMask);
    XSendEvent(dpy, key.xkey.window, False, KeyPressMask, &key);
    XEvent button{};
    button.xbutton.type = ButtonPress;
    button.xbutton.display = dpy;
    button.xbutton.window = key.xkey.window;
    button.xbutton.root = key.xkey.root;
    button.xbutton.button = Button3;
    button.xbutton.x = 7;
    button.xbutton.y = 9;
    button.xbutton.x_root = 307;
    button.xbutton.y_root = 409;
    button.xbutton.same_screen = True;
    XSendEvent(dpy, button.xbutton.window, False, ButtonPressMask, &button);
    XEvent motion{};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.display = dpy;
    motion.xmotion.window = key.xkey.window;
    motion.xmotion.root = key.xkey.root;
    motion.xmotion.x = 11;
    motion.xmotion.y = 13;
    motion.xmotion.x_root = 511;
    motion.xmotion.y_root = 613;
    motion.xmotion.same_screen = True;
    XSendEvent(dpy, motion.xmotion.window, False, PointerMotionMask, &motion);
    XEvent leave{};
    leave.xcrossing.type = LeaveNotify;
    leave.xcrossing.display = dpy;
    leave.xcrossing.window = key.xkey.window;
    leave.xcrossing.root = key.xkey.root;
    leave.xcrossing.x = 130;
    leave.xcrossing.y = 15;
    leave.xcrossing.x_root = 730;
    leave.xcrossing.y_root = 815;
    leave.xcrossing.mode = NotifyNormal;
    leave.xcrossing.detail = NotifyAncestor;
    leave.xcrossing.same_screen = True;
    XSendEvent(dpy, leave.xcrossing.window, False, LeaveWindowMask, &leave);
    auto ofType = [&painter](OsMouseEventType type) {
        return std::find_if(painter.mouse.begin(), painter.mouse.end(),
                            [type](const OsMouseEvent& e) { return e.type == type; });
    };
    auto moved = [&] { return ofType(OsMouseEventType::moved); };
    auto left = [&] { return ofType(OsMouseEventType::left); };
    ASSERT_TRUE(pumpUntil(*display, [&] { return !painter.keys.empty() && left() != painter.mouse.end(); }));
    ASSERT_NE(moved(), painter.mouse.end());
    EXPECT_EQ(painter.keys[0].virtualKey, 'A');
    EXPECT_EQ(painter.keys[0].modifiers, OsModifier::kShift);
    EXPECT_EQ(painter.mouse[0].type, OsMouseEventType::down);
    EXPECT_EQ(painter.mouse[0].button, OsButton::kRight);
    EXPECT_EQ(painter.mouse[0].point, Point(7, 9));
    // The screen point is the event's own, whatever the window's place: none is asked for.
    EXPECT_EQ(painter.mouse[0].screen, Point(307, 409));
    EXPECT_EQ(moved()->point, Point(11, 13));
    EXPECT_EQ(moved()->screen, Point(511, 613));
    EXPECT_EQ(left()->point, Point(130, 15));
    EXPECT_EQ(left()->screen, Point(730, 815));

    // A resize gives a new client surface of the new size.
    window->setClientRect(Rect(20, 20, 220, 120));
    EXPECT_EQ(window->surface().width(), 200);
    OsRegion shape(Rect(0, 0, 50, 50));
    window->setShape(&shape);
    window->setOpacity(128);
    EXPECT_EQ(window->opacity(), 128);
    ASSERT_TRUE(pumpUntil(*display, [&] { return painter.paints > 1; }));
    window->show(OsShowCommand::hide);
    EXPECT_FALSE(window->isVisible());
}

// WM_NAME is of the type STRING, which window managers read as Latin-1: a title beyond ASCII
// went there as its UTF-8 bytes and showed garbled ("M\xC3\xBCller") where a manager reads it.
TEST_F(X11DisplayOnAServer, TheTitleIsWholeInNetWmNameAndLatin1InWmName)
{
    Painter painter;
    auto window = captionWindow(*display, &painter);
    ASSERT_NE(window, nullptr);
    Display* dpy = display->display();
    const Window id = Window(window->nativeHandle());
    const struct
    {
        std::string title;
        std::string latin1;
    } cases[] = {
        {"Song.vpr", "Song.vpr"},
        {"M\u00fcller \u2013 \u65e5\u672c", "M\xFCller ? ??"},
        {"Cut \xC3", "Cut ?"},
    };
    for (const auto& c : cases) {
        window->setTitle(c.title);
        XSync(dpy, False);
        XTextProperty name{};
        ASSERT_TRUE(XGetWMName(dpy, id, &name));
        EXPECT_EQ(name.encoding, XA_STRING);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.value), name.nitems), c.latin1);
        XFree(name.value);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        ASSERT_EQ(XGetWindowProperty(dpy, id, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 1024, False,
                                     XInternAtom(dpy, "UTF8_STRING", False), &type, &format, &count, &after, &data),
                  Success);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), count), c.title);
        XFree(data);
    }
}

TEST_F(X11DisplayOnAServer, TheFocusRevertsToTheParentWhenTheFocusedChildIsDestroyed)
{
    // The headless display copies this: keys reach a dialog after its edit field closes.
    Painter parentPainter;
    Painter childPainter;
    auto parent = shownWindow(*display, parentPainter, nullptr, Rect(20, 20, 220, 120));
    ASSERT_NE(parent, nullptr);
    auto child = shownWindow(*display, childPainter, parent.get(), Rect(10, 10, 110, 30));
    ASSERT_NE(child, nullptr);
    child->setFocus();
    ASSERT_TRUE(pumpUntil(*display, [&] { return display->focusWindow() == child.get(); }));
    child.reset();
    EXPECT_TRUE(pumpUntil(*display, [&] { return display->focusWindow() == parent.get(); }));
}

TEST_F(X11DisplayOnAServer, ADestroyedParentLeavesItsChildrenHiddenWithoutParentAndSafe)
{
    // The server destroys the windows inside the parent with it; their objects stay.
    Painter parentPainter;
    FocusRecorder editRecorder;
    Painter buttonPainter;
    auto parent = shownWindow(*display, parentPainter, nullptr, Rect(20, 20, 220, 120));
    ASSERT_NE(parent, nullptr);
    auto edit = shownWindow(*display, editRecorder, parent.get(), Rect(10, 10, 110, 30));
    ASSERT_NE(edit, nullptr);
    auto button = shownWindow(*display, buttonPainter, parent.get(), Rect(10, 40, 110, 60));
    ASSERT_NE(button, nullptr);
    Painter innerPainter;
    auto inner = shownWindow(*display, innerPainter, edit.get(), Rect(2, 2, 20, 10));
    ASSERT_NE(inner, nullptr);
    edit->setFocus();
    ASSERT_TRUE(pumpUntil(*display, [&] { return editRecorder.gains > 0 && display->focusWindow() == edit.get(); }));
    // A focus asked for that the server has not answered yet.
    button->setFocus();
    ASSERT_EQ(display->focusWindow(), button.get());

    parent.reset();
    for (OsWindow* child : {edit.get(), button.get()}) {
        EXPECT_EQ(child->parent(), nullptr);
        EXPECT_FALSE(child->isVisible());
        EXPECT_EQ(display->findWindow(child->nativeHandle()), child);
    }
    // Inside a child, the window keeps its parent and is hidden with it.
    EXPECT_EQ(inner->parent(), edit.get());
    EXPECT_FALSE(inner->isVisible());
    EXPECT_EQ(display->focusWindow(), nullptr);
    EXPECT_EQ(editRecorder.losses, 1);
    EXPECT_EQ(display->activeWindow(), nullptr);
    // What reads the parent: the focus, the place and the events the server still sends.
    edit->setFocus();
    inner->setFocus();
    button->setClientRect(Rect(5, 5, 50, 20));
    EXPECT_EQ(button->clientRect(), Rect(5, 5, 50, 20));
    display->processEvents(20);
    EXPECT_EQ(display->focusWindow(), nullptr);
}

TEST_F(X11DisplayOnAServer, AWindowItsListenerDestroysOnLosingTheFocusIsLeftAlone)
{
    // An edit field that ends its edit on losing the focus may let its native window go there,
    // as the name field of a prompt does when its OK button is clicked.
    struct ClosingOnFocusLoss : Painter
    {
        void onFocus(OsWindow&, bool gained) override
        {
            if (gained)
                told = true;
            else
                window.reset();
        }
        std::unique_ptr<OsWindow> window;
        bool told = false;
    };
    Painter parentPainter;
    ClosingOnFocusLoss edit;
    Painter buttonPainter;
    auto parent = shownWindow(*display, parentPainter, nullptr, Rect(20, 20, 220, 120));
    ASSERT_NE(parent, nullptr);
    parent->setFocus();
    edit.window = shownWindow(*display, edit, parent.get(), Rect(10, 10, 110, 30));
    ASSERT_NE(edit.window, nullptr);
    auto button = shownWindow(*display, buttonPainter, parent.get(), Rect(10, 40, 110, 60));
    ASSERT_NE(button, nullptr);
    edit.window->setFocus();
    // The server's answer, not the request, which counts at once: the focus must have reached
    // the field before it moves on.
    ASSERT_TRUE(pumpUntil(*display, [&] { return edit.told; }));
    button->setFocus();
    EXPECT_TRUE(pumpUntil(*display, [&] { return !edit.window; }));
    EXPECT_TRUE(pumpUntil(*display, [&] { return display->focusWindow() == button.get(); }));
}

TEST_F(X11DisplayOnAServer, AWindowItsListenerDestroysOnGainingTheActivationOrTheFocusIsLeftAlone)
{
    // A window that closes as it comes up (the program's activation hides its floating windows,
    // the one the user went to among them): nothing of it is read once its listener let it go.
    struct ClosingOnGain : Painter
    {
        void onActivate(OsWindow&, bool active) override
        {
            if (active && onActivation)
                window.reset();
        }
        void onFocus(OsWindow&, bool gained) override
        {
            if (gained && !onActivation)
                window.reset();
        }
        std::unique_ptr<OsWindow> window;
        bool onActivation = false;
    };
    for (const bool onActivation : {true, false}) {
        SCOPED_TRACE(onActivation ? "destroyed on gaining the activation" : "destroyed on gaining the focus");
        ClosingOnGain closing;
        closing.onActivation = onActivation;
        closing.window = shownWindow(*display, closing, nullptr, Rect(20, 20, 220, 120));
        ASSERT_NE(closing.window, nullptr);
        const OsWindow* gone = closing.window.get();
        closing.window->setFocus();
        ASSERT_TRUE(pumpUntil(*display, [&] { return !closing.window; }));
        EXPECT_NE(display->focusWindow(), gone);
        EXPECT_NE(display->activeWindow(), gone);
        // Another window takes the focus as before.
        FocusRecorder otherRecorder;
        auto other = shownWindow(*display, otherRecorder, nullptr, Rect(300, 20, 500, 120));
        ASSERT_NE(other, nullptr);
        other->setFocus();
        EXPECT_TRUE(pumpUntil(*display, [&] { return otherRecorder.gains > 0; }));
        EXPECT_EQ(display->focusWindow(), other.get());
    }
}

TEST_F(X11DisplayOnAServer, TheFocusLeavesAWindowWhoseActivationWentToAWindowTheCallbacksDestroyed)
{
    // The headless display copies this: the window losing the activation loses the focus with
    // it, and nothing holds the focus once the window activated is gone.
    struct Closer : FocusRecorder
    {
        void onActivate(OsWindow&, bool active) override
        {
            if (active == onGain && victim)
                victim->reset();
        }
        std::unique_ptr<OsWindow>* victim = nullptr;
        bool onGain = false;
    };
    for (const bool byItself : {false, true}) {
        SCOPED_TRACE(byItself ? "closed by itself as it is activated" : "closed by the window deactivated");
        Closer first, second;
        auto a = shownWindow(*display, first, nullptr, Rect(20, 20, 220, 120));
        ASSERT_NE(a, nullptr);
        auto b = shownWindow(*display, second, nullptr, Rect(300, 20, 500, 120));
        ASSERT_NE(b, nullptr);
        a->setFocus();
        ASSERT_TRUE(pumpUntil(*display, [&] { return first.gains > 0; }));
        ASSERT_EQ(display->activeWindow(), a.get());
        Closer& closer = byItself ? second : first;
        closer.victim = &b;
        closer.onGain = byItself;
        b->setFocus();
        ASSERT_TRUE(pumpUntil(*display, [&] { return !b; }));
        pumpUntil(*display, [] { return false; });
        EXPECT_EQ(display->activeWindow(), nullptr);
        EXPECT_EQ(display->focusWindow(), nullptr);
        EXPECT_EQ(first.losses, 1);
    }
}

TEST_F(X11DisplayOnAServer, OnlyAnEnabledWindowClosesOnTheWindowManagersDeleteMessage)
{
    struct Case
    {
        const char* name;
        bool enabled;
        const char* type;
        int closes;
    };
    const Case cases[] = {
        {"enabled", true, "WM_PROTOCOLS", 1},
        {"disabled, as the owner of a modal window", false, "WM_PROTOCOLS", 0},
        {"another message type", true, "_VORN_TEST_MESSAGE", 0},
    };
    std::unique_ptr<Display, int (*)(Display*)> manager(XOpenDisplay(name), XCloseDisplay);
    ASSERT_NE(manager, nullptr);
    const Atom deleteWindow = XInternAtom(manager.get(), "WM_DELETE_WINDOW", False);
    for (const Case& c : cases) {
        CloseRecorder recorder;
        auto window = shownWindow(*display, recorder, nullptr, Rect(20, 20, 120, 80));
        ASSERT_NE(window, nullptr) << c.name;
        window->setEnabled(c.enabled);
        auto send = [&](const char* type) {
            XEvent message{};
            message.xclient.type = ClientMessage;
            message.xclient.window = Window(window->nativeHandle());
            message.xclient.message_type = XInternAtom(manager.get(), type, False);
            message.xclient.format = 32;
            message.xclient.data.l[0] = long(deleteWindow);
            message.xclient.data.l[1] = CurrentTime;
            XSendEvent(manager.get(), message.xclient.window, False, NoEventMask, &message);
            XFlush(manager.get());
        };
        send(c.type);
        // Both round trips done, the message waits in this program's queue.
        XSync(manager.get(), False);
        XSync(display->display(), False);
        display->processEvents(0);
        EXPECT_EQ(recorder.closes, c.closes) << c.name;
        // The window enabled again closes: the message reached it.
        window->setEnabled(true);
        send("WM_PROTOCOLS");
        EXPECT_TRUE(pumpUntil(*display, [&] { return recorder.closes > c.closes; })) << c.name;
    }
}

// A drag's status or finished message to the window of a file manager that went away fails on
// the server after it was sent: that failure belongs to the message, and a window made next
// (a dialog the user opens) is made all the same.
TEST_F(X11DisplayOnAServer, AWindowIsMadeThoughAMessageToAVanishedWindowOfAnotherProgramFailedBefore)
{
    std::unique_ptr<Display, int (*)(Display*)> other(XOpenDisplay(name), XCloseDisplay);
    ASSERT_NE(other, nullptr);
    const Window gone = XCreateWindow(other.get(), DefaultRootWindow(other.get()), 0, 0, 1, 1, 0, CopyFromParent,
                                      InputOnly, CopyFromParent, 0, nullptr);
    XDestroyWindow(other.get(), gone);
    XSync(other.get(), False);

    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = gone;
    message.xclient.message_type = XInternAtom(display->display(), "XdndFinished", False);
    message.xclient.format = 32;
    XSendEvent(display->display(), gone, False, NoEventMask, &message);
    XFlush(display->display());

    OsWindowParams params;
    params.clientRect = Rect(20, 20, 120, 80);
    params.style = OsWindowStyle::kCaption | OsWindowStyle::kAppWindow;
    const std::unique_ptr<OsWindow> window = display->createWindow(params, nullptr);
    EXPECT_NE(window, nullptr);
}

// The server frees the id of a window it destroys, with its parent or at another program's
// request, and may see it given to a window made later: the window it destroyed acts on that
// id no more, and closing it leaves the later window as it is.
TEST_F(X11DisplayOnAServer, AWindowTheServerDestroyedLeavesItsIdToTheWindowThatGetsItNext)
{
    CloseRecorder closer;
    Painter painter;
    auto gone = shownWindow(*display, closer, nullptr, Rect(20, 20, 220, 160));
    ASSERT_NE(gone, nullptr);
    auto goneChild = shownWindow(*display, painter, gone.get(), Rect(5, 5, 105, 55));
    ASSERT_NE(goneChild, nullptr);
    auto parent = shownWindow(*display, painter, nullptr, Rect(240, 20, 440, 160));
    ASSERT_NE(parent, nullptr);
    auto orphan = shownWindow(*display, painter, parent.get(), Rect(5, 5, 105, 55));
    ASSERT_NE(orphan, nullptr);
    const XID ids[] = {XID(gone->nativeHandle()), XID(goneChild->nativeHandle()), XID(orphan->nativeHandle())};

    destroyByAnotherProgram(*gone, closer);
    ASSERT_FALSE(HasFatalFailure());
    parent.reset();
    XSync(display->display(), False);

    Painter later;
    std::vector<std::unique_ptr<OsWindow>> next;
    for (XID id : ids) {
        next.push_back(windowWithId(*display, id, &later));
        ASSERT_NE(next.back(), nullptr);
        ASSERT_EQ(next.back()->nativeHandle(), id);
        next.back()->show(OsShowCommand::show);
    }
    gone->setTitle("closed");
    // Shown still, the window another program destroyed takes no focus from the others.
    next[1]->setFocus();
    const auto focused = [&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display->display(), &focus, &revert);
        return focus;
    };
    ASSERT_TRUE(pumpUntil(*display, [&] { return focused() == Window(ids[1]); }));
    gone->setFocus();
    XSync(display->display(), False);
    EXPECT_EQ(focused(), Window(ids[1]));
    goneChild->show(OsShowCommand::hide);
    orphan->show(OsShowCommand::hide);
    orphan.reset();
    goneChild.reset();
    gone.reset();
    XSync(display->display(), False);
    for (size_t i = 0; i < next.size(); ++i) {
        EXPECT_EQ(display->findWindow(ids[i]), next[i].get()) << i;
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(display->display(), Window(ids[i]), &attributes)) << i;
        EXPECT_EQ(attributes.map_state, IsViewable) << i;
        char* title = nullptr;
        ASSERT_TRUE(XFetchName(display->display(), Window(ids[i]), &title)) << i;
        EXPECT_STREQ(title, "new") << i;
        XFree(title);
    }
}

// A child whose id went to a later window is no longer in the display's table: the parent that
// closes after it would not find it among the windows inside, and leave it its pointer.
TEST_F(X11DisplayOnAServer, AChildThatLeftItsIdKeepsNoPointerToTheParentThatCloses)
{
    CloseRecorder closer;
    Painter painter;
    auto gone = shownWindow(*display, closer, nullptr, Rect(20, 20, 220, 160));
    ASSERT_NE(gone, nullptr);
    auto goneChild = shownWindow(*display, painter, gone.get(), Rect(5, 5, 105, 55));
    ASSERT_NE(goneChild, nullptr);
    const XID childId = XID(goneChild->nativeHandle());

    destroyByAnotherProgram(*gone, closer);
    ASSERT_FALSE(HasFatalFailure());

    Painter later;
    auto next = windowWithId(*display, childId, &later);
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(next->nativeHandle(), childId);
    gone.reset();
    EXPECT_EQ(goneChild->parent(), nullptr);
    goneChild.reset();
    EXPECT_EQ(display->findWindow(childId), next.get());
}

TEST_F(X11DisplayOnAServer, TheFocusAskedForCountsAtOnceAndOnlyItsWindowAndNotTheParentIsTold)
{
    // An edit field inside a dialog takes the focus; the dialog or another control taking the
    // focus view then would end the edit at once.
    FocusRecorder parentRecorder;
    FocusRecorder childRecorder;
    FocusRecorder buttonRecorder;
    auto parent = shownWindow(*display, parentRecorder, nullptr, Rect(20, 20, 220, 120));
    ASSERT_NE(parent, nullptr);
    parent->setFocus();
    ASSERT_TRUE(pumpUntil(*display, [&] { return parentRecorder.gains > 0; }));
    auto child = shownWindow(*display, childRecorder, parent.get(), Rect(10, 10, 110, 30));
    ASSERT_NE(child, nullptr);
    auto button = shownWindow(*display, buttonRecorder, parent.get(), Rect(10, 40, 110, 60));
    ASSERT_NE(button, nullptr);
    // A button focused first, the edit field right after: the button's focus only passes by.
    button->setFocus();
    child->setFocus();
    // The focus asked for counts before the server's answer: a modal run starting then sees
    // the focus inside the dialog and leaves it there.
    EXPECT_EQ(display->focusWindow(), child.get());
    ASSERT_TRUE(pumpUntil(*display, [&] { return childRecorder.gains > 0; }));
    EXPECT_EQ(display->focusWindow(), child.get());
    EXPECT_EQ(childRecorder.gains, 1);
    EXPECT_EQ(buttonRecorder.gains, 0);
    EXPECT_EQ(parentRecorder.losses, 0);
}

TEST_F(X11DisplayOnAServer, AWindowLosingTheActivationToAFocusAskedForInAnotherOfOurWindowsSeesThatWindowActive)
{
    // A dialog opened from a dialog puts the focus into its edit field at once. The server tells
    // the first dialog it lost the activation before it tells the new one it has it: asking then
    // which window is active must not answer "none", which would read as the program losing the
    // activation and end the edit just begun.
    ActivationRecorder outerRecorder;
    outerRecorder.display = display.get();
    FocusRecorder innerRecorder;
    FocusRecorder fieldRecorder;
    auto outer = shownWindow(*display, outerRecorder, nullptr, Rect(20, 20, 220, 120));
    ASSERT_NE(outer, nullptr);
    outer->setFocus();
    ASSERT_TRUE(pumpUntil(*display, [&] { return outerRecorder.gains > 0; }));
    ASSERT_EQ(display->activeWindow(), outer.get());
    auto inner = shownWindow(*display, innerRecorder, nullptr, Rect(60, 60, 260, 160));
    ASSERT_NE(inner, nullptr);
    auto field = shownWindow(*display, fieldRecorder, inner.get(), Rect(10, 10, 110, 30));
    ASSERT_NE(field, nullptr);

    field->setFocus();
    EXPECT_EQ(display->activeWindow(), inner.get());
    ASSERT_TRUE(pumpUntil(*display, [&] { return fieldRecorder.gains > 0; }));
    ASSERT_EQ(outerRecorder.activeWhenLost.size(), 1u);
    EXPECT_EQ(outerRecorder.activeWhenLost.front(), inner.get());
    EXPECT_EQ(display->activeWindow(), inner.get());
    EXPECT_EQ(fieldRecorder.gains, 1);
    EXPECT_EQ(innerRecorder.gains, 0);
}

TEST_F(X11DisplayOnAServer, AWindowLosingTheActivationToAnotherOfOurWindowsFocusedFromOutsideSeesThatWindowActive)
{
    // The window manager focuses a window the program has just opened: the server tells the window
    // that had the focus it lost the activation before it tells the new one it has it. Asked
    // then which window is active, the display must name the new one: "none" reads as the program
    // losing the activation, which hides its floating windows, the new one among them.
    // The window manager's connection.
    std::unique_ptr<Display, int (*)(Display*)> manager(XOpenDisplay(name), XCloseDisplay);
    ASSERT_NE(manager, nullptr);
    ActivationRecorder firstRecorder;
    firstRecorder.display = display.get();
    FocusRecorder secondRecorder;
    auto first = shownWindow(*display, firstRecorder, nullptr, Rect(20, 20, 220, 120));
    ASSERT_NE(first, nullptr);
    first->setFocus();
    ASSERT_TRUE(pumpUntil(*display, [&] { return firstRecorder.gains > 0; }));
    auto second = shownWindow(*display, secondRecorder, nullptr, Rect(300, 20, 500, 120));
    ASSERT_NE(second, nullptr);

    XSetInputFocus(manager.get(), Window(second->nativeHandle()), RevertToParent, CurrentTime);
    XSync(manager.get(), False);
    ASSERT_TRUE(pumpUntil(*display, [&] { return secondRecorder.gains > 0; }));
    ASSERT_EQ(firstRecorder.activeWhenLost.size(), 1u);
    EXPECT_EQ(firstRecorder.activeWhenLost.front(), second.get());
    EXPECT_EQ(display->activeWindow(), second.get());
}

TEST_F(X11DisplayOnAServer, AChildThatHadTheFocusGetsItBackWhenTheWindowManagerFocusesItsWindow)
{
    // A dialog puts the focus into its name field as it opens; the window manager, once it has
    // mapped the dialog, focuses the dialog's own window. The field must keep the keys.
    std::unique_ptr<Display, int (*)(Display*)> manager(XOpenDisplay(name), XCloseDisplay);
    ASSERT_NE(manager, nullptr);
    FocusRecorder dialogRecorder;
    FocusRecorder fieldRecorder;
    auto dialog = shownWindow(*display, dialogRecorder, nullptr, Rect(20, 20, 220, 120));
    ASSERT_NE(dialog, nullptr);
    auto field = shownWindow(*display, fieldRecorder, dialog.get(), Rect(10, 10, 110, 30));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    ASSERT_TRUE(pumpUntil(*display, [&] { return fieldRecorder.gains > 0; }));

    for (const bool fromAnotherProgram : {false, true}) {
        SCOPED_TRACE(fromAnotherProgram);
        // From within the dialog, or back from another program's window (the root here).
        if (fromAnotherProgram) {
            XSetInputFocus(manager.get(), DefaultRootWindow(manager.get()), RevertToParent, CurrentTime);
            XSync(manager.get(), False);
            ASSERT_TRUE(pumpUntil(*display, [&] { return display->focusWindow() == nullptr; }));
        }
        const int gains = fieldRecorder.gains;
        XSetInputFocus(manager.get(), Window(dialog->nativeHandle()), RevertToParent, CurrentTime);
        XSync(manager.get(), False);
        EXPECT_TRUE(pumpUntil(*display, [&] { return fieldRecorder.gains > gains; }));
        EXPECT_EQ(display->focusWindow(), field.get());
        EXPECT_EQ(display->activeWindow(), dialog.get());
    }

    // Asked for the dialog itself, the focus stays there.
    dialog->setFocus();
    ASSERT_TRUE(pumpUntil(*display, [&] { return display->focusWindow() == dialog.get(); }));
    const int gains = fieldRecorder.gains;
    XSetInputFocus(manager.get(), DefaultRootWindow(manager.get()), RevertToParent, CurrentTime);
    XSync(manager.get(), False);
    ASSERT_TRUE(pumpUntil(*display, [&] { return display->focusWindow() == nullptr; }));
    XSetInputFocus(manager.get(), Window(dialog->nativeHandle()), RevertToParent, CurrentTime);
    XSync(manager.get(), False);
    ASSERT_TRUE(pumpUntil(*display, [&] { return display->focusWindow() == dialog.get(); }));
    pumpUntil(*display, [] { return false; });
    EXPECT_EQ(fieldRecorder.gains, gains);
    EXPECT_EQ(display->focusWindow(), dialog.get());
}

TEST_F(X11DisplayOnAServer, AFocusAskedForTheFocusedWindowEndsWhenAnotherProgramTakesTheFocus)
{
    // The server sends no FocusIn to the window that has the focus already; the request must not
    // stay open, or the display names our window active after the user went to another program.
    // Another program's connection.
    std::unique_ptr<Display, int (*)(Display*)> other(XOpenDisplay(name), XCloseDisplay);
    ASSERT_NE(other, nullptr);
    FocusRecorder recorder;
    auto window = shownWindow(*display, recorder, nullptr, Rect(20, 20, 220, 120));
    ASSERT_NE(window, nullptr);
    window->setFocus();
    ASSERT_TRUE(pumpUntil(*display, [&] { return recorder.gains > 0; }));
    ASSERT_EQ(display->activeWindow(), window.get());

    window->setFocus();
    EXPECT_EQ(display->focusWindow(), window.get());
    // Our request is done before the other program's: the server orders the requests of two
    // connections only by when it reads them.
    XSync(display->display(), False);
    XSetInputFocus(other.get(), DefaultRootWindow(other.get()), RevertToParent, CurrentTime);
    XSync(other.get(), False);
    EXPECT_TRUE(pumpUntil(*display, [&] { return recorder.losses > 0; }));
    EXPECT_EQ(display->activeWindow(), nullptr);
    EXPECT_EQ(display->focusWindow(), nullptr);

    // Asked again while it has the focus, then another of our windows is focused from outside:
    // that window gets the focus, rather than seem to pass it on to the one asked for.
    FocusRecorder secondRecorder;
    auto second = shownWindow(*display, secondRecorder, nullptr, Rect(300, 20, 500, 120));
    ASSERT_NE(second, nullptr);
    window->setFocus();
    ASSERT_TRUE(pumpUntil(*display, [&] { return recorder.gains > 1; }));
    window->setFocus();
    XSync(display->display(), False);
    XSetInputFocus(other.get(), Window(second->nativeHandle()), RevertToParent, CurrentTime);
    XSync(other.get(), False);
    EXPECT_TRUE(pumpUntil(*display, [&] { return secondRecorder.gains > 0; }));
    EXPECT_EQ(display->focusWindow(), second.get());
    EXPECT_EQ(display->activeWindow(), second.get());
}

} // namespace vorn

namespace vorn {

namespace {

struct BandPainter : OsMenuBandListener
{
    int paints = 0;
    std::vector<OsMouseEvent> mouse;
    void onBandPaint(OsWindow&, OsGraphics& g, const Rect&) override
    {
        ++paints;
        OsBrush b;
        b.color = osRgb(0, 255, 0);
        g.fillRect(Rect(0, 0, 1000, 1000), b);
    }
    void onBandMouse(OsWindow&, const OsMouseEvent& e) override { mouse.push_back(e); }
};

} // namespace

TEST_F(X11DisplayOnAServer, AMenuBandLiesAboveTheClientAreaOfARealWindow)
{
    Painter painter;
    BandPainter band;
    OsWindowParams params;
    params.clientRect = Rect(30, 30, 130, 110);
    params.style = OsWindowStyle::kPopup;
    auto window = display->createWindow(params, &painter);
    ASSERT_NE(window, nullptr);
    window->show(OsShowCommand::showNoActivate);
    ASSERT_TRUE(pumpUntil(*display, [&] { return painter.paints > 0; }));
    const Point origin = window->clientToScreen(Point());

    const int paintsBefore = painter.paints;
    ASSERT_TRUE(window->setMenuBand(20, &band));
    EXPECT_EQ(window->clientRect().getHeight(), 60) << "the client area gives the band its room";
    EXPECT_EQ(window->clientToScreen(Point()), Point(origin.x, origin.y + 20));
    EXPECT_EQ(window->bandToScreen(Point()), origin);
    ASSERT_TRUE(pumpUntil(*display, [&] { return band.paints > 0 && painter.paints > paintsBefore; }));
    display->processEvents(20);

    Display* dpy = display->display();
    {
        const X11WindowPixels pixels(dpy, Window(window->nativeHandle()), 100, 80);
        ASSERT_TRUE(pixels.isRead());
        EXPECT_EQ(pixels.rgb(50, 5), 0x00FF00u) << "the band on top";
        EXPECT_EQ(pixels.rgb(5, 25), 0xFF0000u) << "the client below it";
        EXPECT_EQ(pixels.rgb(15, 35), 0x0000FFu) << "client (10, 10) lies 20 pixels lower";
    }

    // A press in the band goes to the band, one below it to the window in client coordinates.
    for (int y : {5, 45}) {
        XEvent button{};
        button.xbutton.type = ButtonPress;
        button.xbutton.display = dpy;
        button.xbutton.window = Window(window->nativeHandle());
        button.xbutton.root = DefaultRootWindow(dpy);
        button.xbutton.button = Button1;
        button.xbutton.x = 12;
        button.xbutton.y = y;
        button.xbutton.same_screen = True;
        XSendEvent(dpy, button.xbutton.window, False, ButtonPressMask, &button);
    }
    ASSERT_TRUE(pumpUntil(*display, [&] { return !band.mouse.empty() && !painter.mouse.empty(); }));
    EXPECT_EQ(band.mouse[0].type, OsMouseEventType::down);
    EXPECT_EQ(band.mouse[0].point, Point(12, 5));
    EXPECT_EQ(painter.mouse.back().point, Point(12, 25));

    // The pointer moving from the client area into the band and back: the side it left hears a
    // leave with the point it went to, in that side's coordinates, and its screen point.
    struct Move
    {
        int x, y;
    };
    const Move moves[] = {{40, 45}, {12, 5}, {60, 50}};
    for (const Move& at : moves) {
        XEvent motion{};
        motion.xmotion.type = MotionNotify;
        motion.xmotion.display = dpy;
        motion.xmotion.window = Window(window->nativeHandle());
        motion.xmotion.root = DefaultRootWindow(dpy);
        motion.xmotion.x = at.x;
        motion.xmotion.y = at.y;
        motion.xmotion.x_root = 500 + at.x;
        motion.xmotion.y_root = 600 + at.y;
        motion.xmotion.same_screen = True;
        XSendEvent(dpy, motion.xmotion.window, False, PointerMotionMask, &motion);
    }
    auto leftOf = [](const std::vector<OsMouseEvent>& events) {
        return std::find_if(events.begin(), events.end(),
                            [](const OsMouseEvent& e) { return e.type == OsMouseEventType::left; });
    };
    ASSERT_TRUE(pumpUntil(*display, [&] {
        return leftOf(band.mouse) != band.mouse.end() && leftOf(painter.mouse) != painter.mouse.end();
    }));
    // Into the band: the client's leave in client coordinates, 20 pixels below the band's.
    EXPECT_EQ(leftOf(painter.mouse)->point, Point(12, -15));
    EXPECT_EQ(leftOf(painter.mouse)->screen, Point(512, 605));
    // Back into the client area: the band's leave in band coordinates.
    EXPECT_EQ(leftOf(band.mouse)->point, Point(60, 50));
    EXPECT_EQ(leftOf(band.mouse)->screen, Point(560, 650));

    ASSERT_TRUE(window->setMenuBand(0, nullptr));
    EXPECT_EQ(window->clientRect().getHeight(), 80);
    EXPECT_EQ(window->menuBandSurface(), nullptr);
}

// Fills the whole client area with one colour.
struct FillPainter : OsWindowListener
{
    OsColorRef colour = osRgb(255, 0, 0);
    int paints = 0;

    void onPaint(OsWindow&, OsGraphics& g, const Rect&) override
    {
        ++paints;
        OsBrush b;
        b.color = colour;
        g.fillRect(Rect(0, 0, 1000, 1000), b);
    }
};

TEST_F(X11DisplayOnAServer, AWindowInvalidatedAndThenMadeSmallerShowsWhatItPaintsNext)
{
    FillPainter painter;
    OsWindowParams params;
    params.clientRect = Rect(40, 40, 240, 160);
    params.style = OsWindowStyle::kPopup;
    auto window = display->createWindow(params, &painter);
    ASSERT_NE(window, nullptr);
    window->show(OsShowCommand::showNoActivate);
    ASSERT_TRUE(pumpUntil(*display, [&] { return painter.paints > 0; }));
    display->processEvents(20);

    // The whole window waits to be painted when it shrinks, as a frame's client does when the
    // frame gets its menu bar: the next paint reaches the screen.
    const int paintsBefore = painter.paints;
    window->invalidateAll();
    window->setClientRect(Rect(40, 40, 140, 100));
    painter.colour = osRgb(0, 255, 0);
    ASSERT_TRUE(pumpUntil(*display, [&] { return painter.paints > paintsBefore; }));
    display->processEvents(20);

    Display* dpy = display->display();
    const X11WindowPixels pixels(dpy, Window(window->nativeHandle()), 100, 60);
    ASSERT_TRUE(pixels.isRead());
    EXPECT_EQ(pixels.rgb(5, 5), 0x00FF00u);
    EXPECT_EQ(pixels.rgb(95, 55), 0x00FF00u);
}

TEST_F(X11DisplayOnAServer, AShapeReachingBeyondTheWindowOrTheXCoordinatesShowsThePartInsideTheWindow)
{
    // X takes shape rectangles in 16 bits: each must be cut to the window before it is sent.
    const RectCase cases[] = {
        {Rect(0, 0, 65536, 50), Rect(0, 0, 100, 50)},
        {Rect(-40000, 0, 40000, 50), Rect(0, 0, 100, 50)},
        {Rect(20, -70000, 70000, 30), Rect(20, 0, 100, 30)},
        {Rect(40000, 0, 40100, 50), Rect()},
    };
    auto window = popupWindow(*display, Rect(40, 40, 140, 90), nullptr);
    ASSERT_NE(window, nullptr);
    Display* dpy = display->display();
    if (!hasShapeExtension(dpy))
        GTEST_SKIP() << "the server has no shape extension";
    for (const auto& c : cases) {
        OsRegion shape(c.given);
        window->setShape(&shape);
        EXPECT_EQ(shownShape(dpy, *window), c.expected) << c.given.left << ", " << c.given.top << ", "
                                                        << c.given.right << ", " << c.given.bottom;
    }
}

TEST_F(X11DisplayOnAServer, AShapeReachingBeyondTheWindowShowsMoreOfItWhenTheWindowGrows)
{
    // The shape sent is cut to the window: a window made larger shows as much more of it.
    auto window = popupWindow(*display, Rect(40, 40, 140, 90), nullptr);
    ASSERT_NE(window, nullptr);
    Display* dpy = display->display();
    if (!hasShapeExtension(dpy))
        GTEST_SKIP() << "the server has no shape extension";
    OsRegion shape(Rect(0, 0, 400, 40));
    window->setShape(&shape);
    ASSERT_EQ(shownShape(dpy, *window), Rect(0, 0, 100, 40));

    window->setClientRect(Rect(40, 40, 240, 90));
    EXPECT_EQ(shownShape(dpy, *window), Rect(0, 0, 200, 40)) << "resized by the program";

    XResizeWindow(dpy, Window(window->nativeHandle()), 300, 50);
    XSync(dpy, False);
    ASSERT_TRUE(pumpUntil(*display, [&] { return window->clientRect().getWidth() == 300; }));
    EXPECT_EQ(shownShape(dpy, *window), Rect(0, 0, 300, 40)) << "resized by the server";

    // A band above the client moves the shape down with it, below the band that shows whole.
    ASSERT_TRUE(window->setMenuBand(10, nullptr));
    EXPECT_EQ(shownShape(dpy, *window), Rect(0, 0, 300, 50)) << "a band added";
}

TEST_F(X11DisplayOnAServer, AWindowPlacedOrSizedBeyondTheXCoordinatesIsHeldAtTheirEnds)
{
    // X takes a window's place and size in 16 bits; what the window reaches inside is 16 bits
    // signed, so a wider one is held at 32,767 pixels, with its client image of the same size.
    const RectCase cases[] = {
        {Rect(10, 10, 70010, 60), Rect(10, 10, 32777, 60)},
        {Rect(10, 10, 110, 65546), Rect(10, 10, 110, 32777)},
        {Rect(40000, 10, 40100, 60), Rect(32767, 10, 32867, 60)},
        {Rect(-70000, -70000, -69900, -69950), Rect(-32768, -32768, -32668, -32718)},
    };
    Display* dpy = display->display();
    for (const auto& c : cases) {
        const std::string asked = std::to_string(c.given.left) + ", " + std::to_string(c.given.top) + ", " +
                                  std::to_string(c.given.right) + ", " + std::to_string(c.given.bottom);
        auto made = popupWindow(*display, c.given, nullptr);
        ASSERT_NE(made, nullptr) << asked;
        EXPECT_EQ(xGeometry(dpy, *made), c.expected) << asked;
        EXPECT_EQ(made->surface().width(), c.expected.getWidth()) << asked;
        EXPECT_EQ(made->surface().height(), c.expected.getHeight()) << asked;

        auto moved = popupWindow(*display, Rect(10, 10, 110, 60), nullptr);
        ASSERT_NE(moved, nullptr) << asked;
        moved->setClientRect(c.given);
        EXPECT_EQ(xGeometry(dpy, *moved), c.expected) << asked;
        EXPECT_EQ(moved->clientRect(), c.expected) << asked;
        EXPECT_EQ(moved->surface().width(), c.expected.getWidth()) << asked;
        EXPECT_EQ(moved->surface().height(), c.expected.getHeight()) << asked;
    }
}

// Holds the window at least as wide and high as it is told.
struct SizeHolder : OsWindowListener
{
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    void onConstrainSize(OsWindow&, int32_t& width, int32_t& height) override
    {
        width = std::max(width, minWidth);
        height = std::max(height, minHeight);
    }
};

TEST_F(X11DisplayOnAServer, ASizeTheWindowCorrectsToBeyondTheXCoordinatesIsHeldAtTheirEnds)
{
    // The corrected size went to the server in 16 bits: 70,000 came back as 4,464.
    SizeHolder holder;
    holder.minWidth = 70000;
    holder.minHeight = 40;
    auto window = popupWindow(*display, Rect(10, 10, 110, 60), &holder);
    ASSERT_NE(window, nullptr);
    Display* dpy = display->display();
    XResizeWindow(dpy, Window(window->nativeHandle()), 200, 80);
    XSync(dpy, False);
    const auto width = [&] { return xGeometry(dpy, *window).getWidth(); };
    EXPECT_TRUE(pumpUntil(*display, [&] { return width() == 32767 && window->clientRect().getWidth() == 32767; }))
        << width();
    display->processEvents(50);
    EXPECT_EQ(width(), 32767) << "a size that cannot be corrected further is left as it is";
}

// Tests on an X server of the test's own, which it may end: skipped without Xvfb.
class X11DisplayOnItsOwnServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PrivateXServer::isInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.start("320x240x24"));
        display = X11Display::open(server.name().c_str());
        ASSERT_NE(display, nullptr);
    }

    // Opens the display again in the locale with the input methods named (null: none named) and,
    // where a file is given, that compose table; the settings hold until the next reopening or the
    // end of the test, and a compose table not given is left as the environment has it.
    void reopenIn(const char* locale, const char* methods, const char* composeFile = nullptr)
    {
        display.reset();
        compose.reset();
        modifiers.reset();
        all.reset();
        all.emplace("LC_ALL", locale);
        modifiers.emplace("XMODIFIERS", methods);
        if (composeFile)
            compose.emplace("XCOMPOSEFILE", composeFile);
        display = X11Display::open(server.name().c_str());
        ASSERT_NE(display, nullptr);
    }

    PrivateXServer server;
    std::unique_ptr<X11Display> display;

private:
    std::optional<testing::EnvironmentSetting> all;
    std::optional<testing::EnvironmentSetting> modifiers;
    std::optional<testing::EnvironmentSetting> compose;
};

TEST_F(X11DisplayOnItsOwnServer, TheWheelAndTheSidewaysWheelTurnAsPressesOfButtonsFourToSeven)
{
    Painter painter;
    auto window = shownCaptionWindow(*display, painter);
    ASSERT_NE(window, nullptr);
    Display* dpy = display->display();
    const struct
    {
        unsigned int button;
        OsMouseEventType type;
        int32_t delta;
    } cases[] = {{4, OsMouseEventType::wheel, 120},
                 {5, OsMouseEventType::wheel, -120},
                 {6, OsMouseEventType::horizontalWheel, -120},
                 {7, OsMouseEventType::horizontalWheel, 120}};
    for (const auto& c : cases) {
        XEvent button{};
        button.xbutton.type = ButtonPress;
        button.xbutton.display = dpy;
        button.xbutton.window = Window(window->nativeHandle());
        button.xbutton.root = DefaultRootWindow(dpy);
        button.xbutton.button = c.button;
        button.xbutton.state = ShiftMask;
        button.xbutton.x = 7;
        button.xbutton.y = 9;
        button.xbutton.same_screen = True;
        painter.mouse.clear();
        XSendEvent(dpy, button.xbutton.window, False, ButtonPressMask, &button);
        button.xbutton.type = ButtonRelease;
        XSendEvent(dpy, button.xbutton.window, False, ButtonReleaseMask, &button);
        XFlush(dpy);
        ASSERT_TRUE(pumpUntil(*display, [&] { return !painter.mouse.empty(); })) << c.button;
        display->processEvents(20);
        ASSERT_EQ(painter.mouse.size(), 1u) << "the release turns nothing, button " << c.button;
        EXPECT_EQ(painter.mouse[0].type, c.type) << c.button;
        EXPECT_EQ(painter.mouse[0].wheelDelta, c.delta) << c.button;
        EXPECT_EQ(painter.mouse[0].point, Point(7, 9)) << c.button;
        EXPECT_EQ(painter.mouse[0].modifiers, OsModifier::kShift) << c.button;
    }
}

TEST_F(X11DisplayOnItsOwnServer, KeypadKeysAreToldFromTheKeysWhoseVirtualKeysTheyShare)
{
    Painter painter;
    auto window = shownCaptionWindow(*display, painter);
    ASSERT_NE(window, nullptr);
    Display* dpy = display->display();
    const unsigned int numLock = Mod2Mask;
    struct Case
    {
        KeySym symbol;
        unsigned int state;
        uint8_t virtualKey;
        bool keypad;
    } cases[] = {
        {XK_KP_Enter, 0, 0x0D, true}, {XK_Return, 0, 0x0D, false}, {XK_KP_End, 0, 0x23, true},
        {XK_KP_End, numLock, 0x61, true}, {XK_End, 0, 0x23, false}, {XK_KP_Up, 0, 0x26, true},
        {XK_Up, 0, 0x26, false}, {XK_KP_Delete, 0, 0x2E, true}, {XK_Delete, 0, 0x2E, false},
    };
    for (const Case& c : cases) {
        XEvent key =
            makeKeyEvent(dpy, Window(window->nativeHandle()), KeyPress, XKeysymToKeycode(dpy, c.symbol), c.state);
        ASSERT_NE(key.xkey.keycode, 0) << XKeysymToString(c.symbol);
        painter.keys.clear();
        XSendEvent(dpy, key.xkey.window, False, KeyPressMask, &key);
        key.xkey.type = KeyRelease;
        XSendEvent(dpy, key.xkey.window, False, KeyReleaseMask, &key);
        XFlush(dpy);
        ASSERT_TRUE(pumpUntil(*display, [&] { return painter.keys.size() >= 2; })) << XKeysymToString(c.symbol);
        for (const OsKeyEvent& heard : painter.keys) {
            EXPECT_EQ(heard.virtualKey, c.virtualKey) << XKeysymToString(c.symbol);
            EXPECT_EQ(heard.keypad, c.keypad) << XKeysymToString(c.symbol) << (heard.down ? " down" : " up");
        }
    }
}

namespace {

// Maps each symbol onto a key of the server's map that holds none, before the display opens;
// the keys, fewer where the map has too few free.
std::vector<KeyCode> mapOntoFreeKeys(Display* other, std::initializer_list<KeySym> symbols)
{
    int lowest = 0;
    int highest = 0;
    XDisplayKeycodes(other, &lowest, &highest);
    std::vector<KeyCode> free;
    for (int code = highest; code >= lowest && free.size() < symbols.size(); --code) {
        int perCode = 0;
        KeySym* held = XGetKeyboardMapping(other, KeyCode(code), 1, &perCode);
        bool none = true;
        for (int i = 0; i < perCode; ++i)
            none = none && held[i] == NoSymbol;
        XFree(held);
        if (none)
            free.push_back(KeyCode(code));
    }
    for (size_t i = 0; i < free.size(); ++i)
        XChangeKeyboardMapping(other, free[i], 1, const_cast<KeySym*>(symbols.begin() + i), 1);
    XSync(other, False);
    return free;
}

// Sends a press or a release (the event type given) of the key to the window from the other
// connection, unflushed.
void sendKey(Display* other, Window window, int type, KeyCode code)
{
    XEvent key = makeKeyEvent(other, window, type, code);
    XSendEvent(other, window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &key);
}

// Presses the keys in turn on the window, sent from the other connection.
void pressKeys(Display* other, Window window, std::initializer_list<KeyCode> codes)
{
    for (KeyCode code : codes)
        sendKey(other, window, KeyPress, code);
    XSync(other, False);
}

} // namespace

// The compose table of the C locale holds only Latin-1: a dead caron and c gave no character
// there, and a dead acute and c gave the cedilla. An input method the environment names that does
// not run (XMODIFIERS left by a session whose method was stopped) gave no method at all, and the
// dead keys only the few accents the program knows itself.
TEST_F(X11DisplayOnItsOwnServer, DeadKeysComposeAsTheUsersLocaleComposesThem)
{
    testing::GeneratedLocale czech("cs_CZ");
    if (!czech.isMade())
        GTEST_SKIP() << "no locale can be generated on this machine";
    // Two keys that hold no symbol become the dead keys and the letter, before the display opens.
    Display* other = server.connection();
    const std::vector<KeyCode> free = mapOntoFreeKeys(other, {XK_dead_caron, XK_dead_acute, XK_c});
    ASSERT_EQ(free.size(), 3u) << "the server's key map has no three free keys";

    for (const char* methods : {static_cast<const char*>(nullptr), "@im=vorn-test-absent"}) {
        ASSERT_NO_FATAL_FAILURE(reopenIn(czech.name(), methods));
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << "the program stays in the C locale";
        Painter painter;
        auto window = shownCaptionWindow(*display, painter);
        ASSERT_NE(window, nullptr);
        const struct
        {
            KeyCode dead;
            char32_t typed;
        } cases[] = {{free[0], U'\u010D'}, {free[1], U'\u0107'}};
        for (const auto& c : cases) {
            painter.keys.clear();
            pressKeys(other, Window(window->nativeHandle()), {c.dead, free[2]});
            const auto typed = [&] {
                return std::find_if(painter.keys.begin(), painter.keys.end(),
                                    [](const OsKeyEvent& e) { return e.down && e.character != 0; });
            };
            ASSERT_TRUE(pumpUntil(*display, [&] { return typed() != painter.keys.end(); }))
                << "nothing was typed, " << (methods ? methods : "no method named");
            EXPECT_EQ(uint32_t(typed()->character), uint32_t(c.typed)) << (methods ? methods : "no method named");
        }
        window.reset();
    }
}

// An input method may hand over a whole text for one key (a phrase converted, a compose result
// of several characters, one longer than a short buffer holds): each of its characters is
// typed, in order, not only the first, and a long one not dropped.
TEST_F(X11DisplayOnItsOwnServer, EveryCharacterAnInputMethodCommitsForAKeyIsTyped)
{
    testing::GeneratedLocale english("en_US");
    if (!english.isMade())
        GTEST_SKIP() << "no locale can be generated on this machine";
    Display* other = server.connection();
    const std::vector<KeyCode> free = mapOntoFreeKeys(other, {XK_dead_acute, XK_F20, XK_F21, XK_F22});
    ASSERT_EQ(free.size(), 4u) << "the server's key map has no four free keys";

    const struct
    {
        const char* keyName;
        std::u32string typed;
    } cases[] = {
        {"F20", U"\u30C9\u30E9\u30E0"},
        {"F21", U"\u30C9\u30E9\u30E0\u3068\u30D9\u30FC\u30B9\u3068\u30AE\u30BF\u30FC"},
        {"F22", U"e\U0001F3B8"},
    };
    std::string table;
    const char* texts[] = {"\xE3\x83\x89\xE3\x83\xA9\xE3\x83\xA0",
                           ("\xE3\x83\x89\xE3\x83\xA9\xE3\x83\xA0\xE3\x81\xA8\xE3\x83\x99\xE3\x83\xBC"
                            "\xE3\x82\xB9\xE3\x81\xA8\xE3\x82\xAE\xE3\x82\xBF\xE3\x83\xBC"),
                           "e\xF0\x9F\x8E\xB8"};
    for (size_t i = 0; i < std::size(cases); ++i)
        table += std::string("<dead_acute> <") + cases[i].keyName + "> : \"" + texts[i] + "\"\n";
    TempFolder folder;
    folder.write("Compose", table);
    ASSERT_NO_FATAL_FAILURE(reopenIn(english.name(), nullptr, folder.native("Compose").c_str()));
    Painter painter;
    auto window = shownCaptionWindow(*display, painter);
    ASSERT_NE(window, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        painter.keys.clear();
        pressKeys(other, Window(window->nativeHandle()), {free[0], free[i + 1]});
        const auto typed = [&] {
            std::u32string text;
            for (const OsKeyEvent& e : painter.keys)
                if (e.down && e.character != 0)
                    text += e.character;
            return text;
        };
        pumpUntil(*display, [&] { return typed().size() >= cases[i].typed.size(); });
        EXPECT_TRUE(typed() == cases[i].typed) << cases[i].keyName << ": " << typed().size() << " characters typed";
    }
}

// A character composed with the Compose key comes on key code 0 and has no release: each
// composed character is a press of its own, none the repeat of the one before.
TEST_F(X11DisplayOnItsOwnServer, CharactersComposedOneAfterAnotherAreNoRepeats)
{
    testing::GeneratedLocale english("en_US");
    if (!english.isMade())
        GTEST_SKIP() << "no locale can be generated on this machine";
    Display* other = server.connection();
    const std::vector<KeyCode> free = mapOntoFreeKeys(other, {XK_Multi_key, XK_F20});
    ASSERT_EQ(free.size(), 2u) << "the server's key map has no two free keys";
    TempFolder folder;
    folder.write("Compose", "<Multi_key> <F20> : \"\xC3\xA9\"\n");
    ASSERT_NO_FATAL_FAILURE(reopenIn(english.name(), nullptr, folder.native("Compose").c_str()));
    Painter painter;
    auto window = shownCaptionWindow(*display, painter);
    ASSERT_NE(window, nullptr);
    const auto composed = [&] {
        std::vector<OsKeyEvent> found;
        for (const OsKeyEvent& e : painter.keys)
            if (e.down && e.character == U'\u00E9')
                found.push_back(e);
        return found;
    };
    for (int i = 0; i < 3; ++i)
        pressKeys(other, Window(window->nativeHandle()), {free[0], free[1]});
    ASSERT_TRUE(pumpUntil(*display, [&] { return composed().size() >= 3; }));
    for (const OsKeyEvent& e : composed())
        EXPECT_FALSE(e.repeat);
}

// A key let go while its window is disabled (a modal dialog opened by the press) is up: its
// next press is a new press, not a repeat of the one before.
TEST_F(X11DisplayOnItsOwnServer, AKeyReleasedOverADisabledWindowIsNoLongerDown)
{
    Painter painter;
    auto window = shownCaptionWindow(*display, painter);
    ASSERT_NE(window, nullptr);
    Display* other = server.connection();
    auto send = [&](int type) {
        sendKey(other, Window(window->nativeHandle()), type, XKeysymToKeycode(other, XK_k));
        XSync(other, False);
    };
    send(KeyPress);
    ASSERT_TRUE(pumpUntil(*display, [&] { return painter.keys.size() == 1; }));
    window->setEnabled(false);
    send(KeyRelease);
    pumpUntil(*display, [&] { return !display->hasPendingEvents(); });
    window->setEnabled(true);
    send(KeyPress);
    ASSERT_TRUE(pumpUntil(*display, [&] { return painter.keys.size() == 2; }));
    EXPECT_TRUE(painter.keys[1].down) << "the disabled window hears no release";
    EXPECT_FALSE(painter.keys[1].repeat);
}

// A key pressed while its window is disabled (a modal dialog in front) is down all the same:
// once the window is enabled again while the key is still held, its next press is the key's
// repeat, not a new press.
TEST_F(X11DisplayOnItsOwnServer, AKeyPressedOverADisabledWindowIsHeld)
{
    Painter painter;
    auto window = shownCaptionWindow(*display, painter);
    ASSERT_NE(window, nullptr);
    Display* other = server.connection();
    auto press = [&] { pressKeys(other, Window(window->nativeHandle()), {XKeysymToKeycode(other, XK_k)}); };
    window->setEnabled(false);
    press();
    pumpUntil(*display, [&] { return !display->hasPendingEvents(); });
    EXPECT_TRUE(painter.keys.empty()) << "the disabled window hears no key";
    window->setEnabled(true);
    press();
    ASSERT_TRUE(pumpUntil(*display, [&] { return painter.keys.size() == 1; }));
    EXPECT_TRUE(painter.keys[0].down);
    EXPECT_TRUE(painter.keys[0].repeat);
}

TEST_F(X11DisplayOnItsOwnServer, TheFirstQueuedKeyPressIsReadOrTakenAndTheOtherEventsStayInOrder)
{
    Painter painter;
    auto window = shownCaptionWindow(*display, painter);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(display->queuedKeyPress(false), 0) << "nothing queued";

    // Another client sends a press of K, its release and a press of L.
    Display* other = server.connection();
    auto send = [&](int type, KeySym keysym) {
        sendKey(other, Window(window->nativeHandle()), type, XKeysymToKeycode(other, keysym));
    };
    send(KeyPress, XK_k);
    send(KeyRelease, XK_k);
    send(KeyPress, XK_l);
    XSync(other, False);
    uint8_t first = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (first == 0 && std::chrono::steady_clock::now() < end)
        first = display->queuedKeyPress(false);
    EXPECT_EQ(first, 'K');
    EXPECT_EQ(display->queuedKeyPress(false), 'K') << "reading leaves it queued";
    EXPECT_EQ(display->queuedKeyPress(true), 'K');
    EXPECT_EQ(display->queuedKeyPress(true), 'L');
    EXPECT_EQ(display->queuedKeyPress(false), 0);
    EXPECT_TRUE(display->hasPendingEvents()) << "the release is still queued";
    ASSERT_TRUE(pumpUntil(*display, [&] { return !painter.keys.empty(); }));
    ASSERT_EQ(painter.keys.size(), 1u);
    EXPECT_FALSE(painter.keys[0].down);
    EXPECT_EQ(painter.keys[0].virtualKey, 'K');
}

TEST_F(X11DisplayOnAServer, AFocusTheServerRefusesDoesNotHideTheNextWindowFocused)
{
    // A child of a window not shown yet is mapped but not viewable: the server refuses its focus
    // and sends no FocusIn, so the focus given to another window after it must count.
    FocusRecorder hiddenRecorder;
    FocusRecorder childRecorder;
    FocusRecorder otherRecorder;
    OsWindowParams params;
    params.clientRect = Rect(20, 20, 220, 120);
    params.style = OsWindowStyle::kCaption | OsWindowStyle::kAppWindow;
    std::unique_ptr<OsWindow> hidden = display->createWindow(params, &hiddenRecorder);
    ASSERT_NE(hidden, nullptr);
    params.clientRect = Rect(10, 10, 110, 30);
    params.style = OsWindowStyle::kChild;
    params.parent = hidden.get();
    std::unique_ptr<OsWindow> child = display->createWindow(params, &childRecorder);
    ASSERT_NE(child, nullptr);
    child->show(OsShowCommand::showNoActivate);
    auto other = shownWindow(*display, otherRecorder, nullptr, Rect(300, 20, 500, 120));
    ASSERT_NE(other, nullptr);

    child->setFocus();
    EXPECT_EQ(display->focusWindow(), child.get());
    // Another program or the window manager focuses the other window.
    XSetInputFocus(display->display(), Window(other->nativeHandle()), RevertToParent, CurrentTime);
    ASSERT_TRUE(pumpUntil(*display, [&] { return otherRecorder.gains > 0; }));
    EXPECT_EQ(display->focusWindow(), other.get());
    EXPECT_EQ(childRecorder.gains, 0);
}

namespace {

// A top-level window with a field-sized child window in it, neither shown; a window that could
// not be made is null.
struct TopAndChild
{
    std::unique_ptr<OsWindow> top;
    std::unique_ptr<OsWindow> child;
};

TopAndChild makeTopAndChild(X11Display& display, FocusRecorder& topRecorder, FocusRecorder& childRecorder)
{
    TopAndChild windows;
    OsWindowParams params;
    params.clientRect = Rect(20, 20, 220, 120);
    params.style = OsWindowStyle::kCaption | OsWindowStyle::kAppWindow;
    windows.top = display.createWindow(params, &topRecorder);
    if (!windows.top)
        return windows;
    params.clientRect = Rect(10, 10, 110, 30);
    params.style = OsWindowStyle::kChild;
    params.parent = windows.top.get();
    windows.child = display.createWindow(params, &childRecorder);
    return windows;
}

} // namespace

TEST_F(X11DisplayOnAServer, AChildWhoseFocusWasRefusedBeforeItsWindowWasShownGetsItWhenTheWindowManagerFocusesTheWindow)
{
    // A dialog's text field asks for the focus while the dialog is being opened; the server
    // refuses it until the window manager has mapped the dialog, and then focuses the dialog.
    FocusRecorder topRecorder;
    FocusRecorder childRecorder;
    auto [top, child] = makeTopAndChild(*display, topRecorder, childRecorder);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(child, nullptr);
    child->show(OsShowCommand::showNoActivate);
    child->setFocus();
    top->show(OsShowCommand::show);
    ASSERT_TRUE(pumpUntil(*display, [&] { return topRecorder.paints > 0; }));
    EXPECT_EQ(childRecorder.gains, 0);
    // The window manager focuses the window it mapped.
    XSetInputFocus(display->display(), Window(top->nativeHandle()), RevertToParent, CurrentTime);
    ASSERT_TRUE(pumpUntil(*display, [&] { return childRecorder.gains > 0; }));
    EXPECT_EQ(display->focusWindow(), child.get());

    // A focus the child had is not taken back when the window manager focuses the window again.
    top->setFocus();
    ASSERT_TRUE(pumpUntil(*display, [&] { return childRecorder.losses > 0; }));
    XSetInputFocus(display->display(), None, RevertToParent, CurrentTime);
    XSetInputFocus(display->display(), Window(top->nativeHandle()), RevertToParent, CurrentTime);
    pumpUntil(*display, [&] { return childRecorder.gains > 1; });
    EXPECT_EQ(childRecorder.gains, 1);
    EXPECT_EQ(display->focusWindow(), top.get());
}

TEST_F(X11DisplayOnAServer, ARefusedFocusRequestWaitsOnlyForTheWindowManagersFirstFocus)
{
    // The child that asked is hidden when the window manager first focuses the window: the
    // request ends there, and a focus of the window much later leaves the keys with it.
    FocusRecorder topRecorder;
    FocusRecorder childRecorder;
    auto [top, child] = makeTopAndChild(*display, topRecorder, childRecorder);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(child, nullptr);
    child->show(OsShowCommand::showNoActivate);
    child->setFocus();
    // The server's refusal arrives before the child is hidden.
    XSync(display->display(), False);
    display->processEvents(20);
    child->show(OsShowCommand::hide);
    top->show(OsShowCommand::show);
    ASSERT_TRUE(pumpUntil(*display, [&] { return topRecorder.paints > 0; }));
    XSetInputFocus(display->display(), Window(top->nativeHandle()), RevertToParent, CurrentTime);
    ASSERT_TRUE(pumpUntil(*display, [&] { return topRecorder.gains > 0; }));
    EXPECT_EQ(childRecorder.gains, 0);

    child->show(OsShowCommand::showNoActivate);
    XSetInputFocus(display->display(), None, RevertToParent, CurrentTime);
    XSync(display->display(), False);
    ASSERT_TRUE(pumpUntil(*display, [&] { return topRecorder.losses > 0; }));
    XSetInputFocus(display->display(), Window(top->nativeHandle()), RevertToParent, CurrentTime);
    ASSERT_TRUE(pumpUntil(*display, [&] { return topRecorder.gains > 1; }));
    pumpUntil(*display, [&] { return childRecorder.gains > 0; });
    EXPECT_EQ(childRecorder.gains, 0);
    EXPECT_EQ(display->focusWindow(), top.get());
}

namespace {

// The atoms of the window's _NET_WM_STATE property, as the window manager reads them when it maps
// the window.
std::vector<Atom> netStates(X11Display& display, OsWindow& window)
{
    std::vector<Atom> states;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display.display(), "_NET_WM_STATE", False);
    if (XGetWindowProperty(display.display(), Window(window.nativeHandle()), property, 0, 32, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32)
        states.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
    if (data)
        XFree(data);
    return states;
}

} // namespace

TEST_F(X11DisplayOnAServer, AWindowMaximisedOrMinimisedBeforeItIsShownIsMappedSo)
{
    // A window manager ignores state requests for a window it does not manage yet: the frame
    // window, maximised before it is first shown, must carry the state into its mapping.
    const Atom vertical = XInternAtom(display->display(), "_NET_WM_STATE_MAXIMIZED_VERT", False);
    const Atom horizontal = XInternAtom(display->display(), "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    struct Case
    {
        const char* what;
        std::vector<OsSizeState> states;
        bool maximized;
        bool iconic;
    };
    const Case cases[] = {
        {"maximised", {OsSizeState::maximized}, true, false},
        {"maximised, then restored", {OsSizeState::maximized, OsSizeState::restored}, false, false},
        {"minimised", {OsSizeState::minimized}, false, true},
        {"minimised, then maximised", {OsSizeState::minimized, OsSizeState::maximized}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Painter painter;
        OsWindowParams params;
        params.clientRect = Rect(20, 20, 220, 120);
        params.style = OsWindowStyle::kCaption | OsWindowStyle::kThickFrame | OsWindowStyle::kAppWindow;
        std::unique_ptr<OsWindow> window = display->createWindow(params, &painter);
        ASSERT_NE(window, nullptr);
        for (OsSizeState state : c.states)
            window->setSizeState(state);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display->display(), Window(window->nativeHandle()), &attributes);
        EXPECT_EQ(attributes.map_state, IsUnmapped) << "a state set before does not show the window";
        window->show(OsShowCommand::show);
        const std::vector<Atom> states = netStates(*display, *window);
        const auto holds = [&states](Atom atom) {
            return std::find(states.begin(), states.end(), atom) != states.end();
        };
        EXPECT_EQ(holds(vertical), c.maximized);
        EXPECT_EQ(holds(horizontal), c.maximized);
        XWMHints* hints = XGetWMHints(display->display(), Window(window->nativeHandle()));
        ASSERT_NE(hints, nullptr);
        EXPECT_TRUE(hints->flags & InputHint) << "the window still takes the focus";
        EXPECT_EQ((hints->flags & StateHint) && hints->initial_state == IconicState, c.iconic);
        XFree(hints);
    }
}

// Destroys the other window when it paints, as a handler closing a sibling does.
struct ClosingPainter : Painter
{
    std::unique_ptr<OsWindow>* other = nullptr;

    void onPaint(OsWindow& window, OsGraphics& g, const Rect& r) override
    {
        Painter::onPaint(window, g, r);
        if (other)
            other->reset();
    }
};

TEST_F(X11DisplayOnAServer, AWindowThatAnEarlierPaintDestroyedIsNotPainted)
{
    ClosingPainter first, second;
    std::unique_ptr<OsWindow> a = shownWindow(*display, first, nullptr, Rect(10, 10, 110, 90));
    std::unique_ptr<OsWindow> b = shownWindow(*display, second, nullptr, Rect(130, 10, 230, 90));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    display->processEvents(20);
    const int firstBefore = first.paints;
    const int secondBefore = second.paints;

    // Whichever window paints first destroys the other.
    first.other = &b;
    second.other = &a;
    a->invalidateAll();
    b->invalidateAll();
    display->processEvents(0);

    const bool firstPainted = first.paints > firstBefore;
    const bool secondPainted = second.paints > secondBefore;
    EXPECT_NE(firstPainted, secondPainted);
    EXPECT_EQ(b == nullptr, firstPainted);
    EXPECT_EQ(a == nullptr, secondPainted);
}

// The server goes away while the display opens (at its first extension query): the open fails,
// as where no server answers, and the program goes on.
TEST_F(X11DisplayOnItsOwnServer, AServerThatGoesAwayWhileTheDisplayOpensFailsTheOpenOnly)
{
    CuttingXDisplay cutting(server.name(), "MIT-SHM");
    ASSERT_TRUE(cutting.isOpen());
    // In a child process, so that an end of the program shows as its exit code.
    const auto openThroughTheCut = [&] {
        std::string failure;
        const std::unique_ptr<X11Display> opened = X11Display::open(cutting.name().c_str(), &failure);
        return opened ? 2 : failure.find(cutting.name()) != std::string::npos ? 3 : 4;
    };
    EXPECT_EXIT(_exit(openThroughTheCut()), ::testing::ExitedWithCode(3), "");
    EXPECT_TRUE(cutting.hasCut());
}

// The server ended: a lost connection answers no query, so no key counts as held, as no
// character and no queued key press is told.
TEST_F(X11DisplayOnItsOwnServer, OnALostConnectionNoKeyIsHeld)
{
    server.stop(SIGKILL);
    display->processEvents(0);
    ASSERT_TRUE(display->isConnectionLost());
    std::vector<int> held;
    for (int key = 1; key < 256; ++key)
        if (display->isKeyHeld(uint8_t(key)))
            held.push_back(key);
    EXPECT_EQ(held, std::vector<int>{});
    EXPECT_EQ(display->characterOfScanCode(30), 0u);
    EXPECT_EQ(display->queuedKeyPress(false), 0);
}

// Leaves set bits on the stack below the caller, where the next call keeps its reply.
__attribute__((noinline, no_sanitize_address)) static void fillStackBelow()
{
    volatile unsigned char filled[16384];
    for (volatile unsigned char& byte : filled)
        byte = 0xFF;
}

// The server ended and nothing asked it since: the key-map query is what finds the connection
// lost. Its failed reply leaves the map as the stack held it, whose keys the keyboard map read
// before would name: the query counts no key as held, Escape no more than the others.
TEST_F(X11DisplayOnItsOwnServer, AKeyQueryThatFindsTheConnectionLostCountsNoKeyAsHeld)
{
    ASSERT_NE(display->characterOfScanCode(30), 0u) << "the keyboard map is read";
    server.stop(SIGKILL);
    ASSERT_FALSE(display->isConnectionLost());
    fillStackBelow();
    EXPECT_FALSE(display->isKeyHeld(OsVirtualKey::kEscape));
    EXPECT_TRUE(display->isConnectionLost());
    std::vector<int> held;
    for (int key = 1; key < 256; ++key)
        if (display->isKeyHeld(uint8_t(key)))
            held.push_back(key);
    EXPECT_EQ(held, std::vector<int>{});
}

namespace {

// Whether a grab of the pointer by the other client is refused because a grab is active. Our
// own connection is synced first: a request only flushed there may still wait in the server
// while the other client's grab is answered.
bool pointerHeldElsewhere(Display* own, Display* other)
{
    XSync(own, False);
    const int result = XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    if (result == GrabSuccess) {
        XUngrabPointer(other, CurrentTime);
        XSync(other, False);
    }
    return result == AlreadyGrabbed;
}

} // namespace

// The server ends the grab of a window that is no longer viewable: the window holds no capture
// after that, and one asked for once it shows again grabs the pointer anew.
TEST_F(X11DisplayOnItsOwnServer, AWindowUnmappedWhileItHoldsThePointerGrabsItAgainWhenAskedOnceShown)
{
    struct Case
    {
        const char* what;
        bool byAnotherProgram;
    };
    const Case cases[] = {{"hidden here", false}, {"unmapped by another program", true}};
    Display* other = server.connection();
    for (const Case& c : cases) {
        Painter painter;
        auto window = shownWindow(*display, painter, nullptr, Rect(20, 20, 120, 80));
        ASSERT_NE(window, nullptr) << c.what;
        window->setMouseCapture(true);
        ASSERT_EQ(display->captureWindow(), window.get()) << c.what;
        ASSERT_TRUE(pointerHeldElsewhere(display->display(), other)) << c.what;

        if (c.byAnotherProgram) {
            XUnmapWindow(other, Window(window->nativeHandle()));
            XSync(other, False);
            ASSERT_TRUE(pumpUntil(*display, [&] { return display->captureWindow() == nullptr; })) << c.what;
        } else {
            window->show(OsShowCommand::hide);
            EXPECT_EQ(display->captureWindow(), nullptr) << c.what;
        }
        EXPECT_FALSE(pointerHeldElsewhere(display->display(), other)) << c.what << ": the server ended the grab";

        const int paints = painter.paints;
        if (c.byAnotherProgram)
            XMapWindow(other, Window(window->nativeHandle()));
        else
            window->show(OsShowCommand::show);
        XSync(other, False);
        ASSERT_TRUE(pumpUntil(*display, [&] { return painter.paints > paints; })) << c.what;
        window->setMouseCapture(true);
        EXPECT_EQ(display->captureWindow(), window.get()) << c.what;
        EXPECT_TRUE(pointerHeldElsewhere(display->display(), other)) << c.what << ": grabbed again";
        window->setMouseCapture(false);
        EXPECT_FALSE(pointerHeldElsewhere(display->display(), other)) << c.what;
    }
}

} // namespace vorn

namespace vorn {

// The program holds one pointer grab: a window that captures the mouse takes it from the one
// that held it. The capture is told of the window that holds it; its release ends the grab, and
// the window that held it before grabs anew when it asks again (as a popup menu gives it back).
TEST_F(X11DisplayOnItsOwnServer, AWindowThatCapturesTheMouseTakesItFromTheOneThatHeldIt)
{
    Display* other = server.connection();
    Painter firstPainter;
    Painter secondPainter;
    auto first = shownWindow(*display, firstPainter, nullptr, Rect(20, 20, 120, 80));
    auto second = shownWindow(*display, secondPainter, nullptr, Rect(140, 20, 240, 80));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->setMouseCapture(true);
    ASSERT_EQ(display->captureWindow(), first.get());
    second->setMouseCapture(true);
    EXPECT_EQ(display->captureWindow(), second.get());
    second->setMouseCapture(false);
    EXPECT_EQ(display->captureWindow(), nullptr);
    EXPECT_FALSE(pointerHeldElsewhere(display->display(), other)) << "the release ended the grab";
    first->setMouseCapture(true);
    EXPECT_EQ(display->captureWindow(), first.get());
    EXPECT_TRUE(pointerHeldElsewhere(display->display(), other)) << "asked again, it grabs anew";
    first->setMouseCapture(false);
    EXPECT_FALSE(pointerHeldElsewhere(display->display(), other));
}

} // namespace vorn
