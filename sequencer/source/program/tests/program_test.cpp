// Tests of the program as a user starts it: its settings folder, a display that names no
// server, the audio engine on the stored driver, and the end of its run when the X server goes
// or its window is destroyed from outside.
#include "childprocess.h"
#include "programwaiting.h"
#include "collect/tests/testlanguage.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagefilter.h"
#include "gui/os/tests/privatexserver.h"
#include "gui/os/tests/xkeyevent.h"
#include "gui/os/tests/xclientresources.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "collect/fmemorystream.h"
#include "project/pappversion.h"
#include "project/parrange.h"
#include "project/pprojectfile.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether the process has a handler of its own for the signal (its status's "SigCgt" mask).
bool catchesSignal(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0)
            return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
    }
    return false;
}

// The width and height in the header of the default skin's splash picture beside the program
// (0, 0 when it cannot be read): the size of the about box and the splash.
std::pair<int, int> splashPictureSize()
{
    std::ifstream in(fs::path(VORN_PROGRAM_PATH).parent_path() / "Skins" / "skin" / "bitmaps" / "splash.png",
                     std::ios::binary);
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return {0, 0};
    auto at = [&header](int offset) {
        return int(header[offset]) << 24 | int(header[offset + 1]) << 16 | int(header[offset + 2]) << 8 |
               int(header[offset + 3]);
    };
    return {at(16), at(20)};
}

// One start of the program in a home and temporary folder of its own, its output in files.
class Program : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folders_.isReady()); }

    void TearDown() override
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Starts the program with the display (none when empty) and the arguments after its path.
    void start(const std::string& display, const std::vector<std::string>& arguments = {})
    {
        std::vector<std::string> environment;
        if (!display.empty())
            environment.push_back("DISPLAY=" + display);
        std::vector<std::string> command{VORN_PROGRAM_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        pid_ = startChild(command, folders_, environment, output(), errors());
        ASSERT_GT(pid_, 0);
    }

    // Waits for the program's end: its exit status, -1 when a signal ended it or it runs on.
    int exitStatus()
    {
        int status = 0;
        const bool ended = eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
        if (!ended)
            return -1;
        pid_ = 0;
        if (WIFSIGNALED(status))
            ADD_FAILURE() << "ended by signal " << WTERMSIG(status) << "\n" << readFile(errors());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path output() const { return folders_.root() / "output"; }
    fs::path errors() const { return folders_.root() / "errors"; }
    fs::path settings() const { return folders_.home() / ".config" / "Tarvolund"; }

    ChildFolders folders_;
    pid_t pid_ = 0;
};

// The program on a private X server whose top-level windows the test watches from before the
// start.
class ProgramWatchedOnX11 : public Program
{
protected:
    void SetUp() override
    {
        if (!PrivateXServer::isInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        Program::SetUp();
        ASSERT_TRUE(server_.start("640x480x24"));
        Display* display = server_.connection();
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }
    PrivateXServer server_;

    // The top-level window titled "Vorn", 0 when there is none.
    Window findStartWindow() { return searchTitled(DefaultRootWindow(server_.connection()), false); }

    // A press and release of the key with Control held, sent to the start window.
    void pressWithControl(KeySym symbol) { press(window_, symbol, ControlMask); }

    // A press and release of the key with the modifiers held, sent to the window.
    void press(Window target, KeySym symbol, unsigned int state)
    {
        for (int type : {KeyPress, KeyRelease})
            sendKeyEvent(type, target, symbol, state, CurrentTime);
        XSync(server_.connection(), False);
    }

    // One key event of the type, with the modifiers held, sent to the window at the time.
    void sendKeyEvent(int type, Window target, KeySym symbol, unsigned int state, Time time)
    {
        Display* display = server_.connection();
        XEvent event = makeKeyEvent(display, target, type, XKeysymToKeycode(display, symbol), state, time, 10, 10);
        XSendEvent(display, target, True, KeyPressMask | KeyReleaseMask, &event);
    }

    // The first window titled "Vorn" inside the parent, searched deeply; 0 when there is none.
    Window findInside(Window parent) { return searchTitled(parent, true); }

    // The search of findTitled, where a window destroyed meanwhile (the splash, an earlier run's
    // windows) fails its request instead of ending the test.
    Window searchTitled(Window parent, bool deep)
    {
        Display* display = server_.connection();
        const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        const Window found = findTitled(parent, deep);
        XSync(display, False);
        XSetErrorHandler(previous);
        return found;
    }

    // The first child of the parent titled "Vorn", deep: also inside the children; 0 for none.
    Window findTitled(Window parent, bool deep)
    {
        Display* display = server_.connection();
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, parent, &root, &up, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name) {
                if (std::string(name) == "Vorn")
                    found = children[i];
                XFree(name);
            }
            if (!found && deep)
                found = findTitled(children[i], true);
        }
        if (children)
            XFree(children);
        return found;
    }

    // Waits until a top-level window other than the main window is mapped; false when the
    // program ended first.
    bool anotherWindowMaps()
    {
        Display* display = server_.connection();
        bool mapped = false;
        bool ended = false;
        eventually([&] {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                mapped = mapped || (event.type == MapNotify && event.xmap.window != window_);
            }
            if (!mapped && ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = 0;
                ended = true;
            }
            return mapped || ended;
        });
        return mapped;
    }

    // A press and release of the first button at the point of the window. A window that the
    // press closes (a menu, the about box) fails the release instead of ending the test.
    void click(Window target, int x, int y)
    {
        Display* display = server_.connection();
        const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        for (int type : {ButtonPress, ButtonRelease}) {
            sendButton(type, target, x, y, x, y, Button1, type == ButtonRelease ? Button1Mask : 0, CurrentTime);
            XSync(display, False);
        }
        XSetErrorHandler(previous);
    }

    // One button event of the type at the point, given on the screen and in the window's
    // coordinates, with the buttons and modifiers held, sent to the window at the time.
    void sendButton(int type, Window target, int x, int y, int localX, int localY, unsigned int button,
                    unsigned int state, Time time)
    {
        Display* display = server_.connection();
        XEvent event{};
        placeInputEvent(event.xbutton, display, target, type, state, time, localX, localY, x, y);
        event.xbutton.button = button;
        XSendEvent(display, target, True, ButtonPressMask | ButtonReleaseMask, &event);
    }

    // The window manager's request that the window close (its close box), sent at the time.
    void askToClose(Window target, Time time)
    {
        Display* display = server_.connection();
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = long(time);
        XSendEvent(display, target, False, NoEventMask, &event);
    }

    Window window_ = 0;
};

// The program on a private X server: started, and its start window found on the server.
class ProgramOnX11 : public ProgramWatchedOnX11
{
protected:
    void SetUp() override
    {
        ProgramWatchedOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        start(server_.name());
        ASSERT_TRUE(eventually([&] { return readFile(output()).find("The start window is open") != std::string::npos; }))
            << readFile(output()) << readFile(errors());
        ASSERT_TRUE(eventually([&] { return (window_ = findStartWindow()) != 0; }));
    }

    // The columns of each menu title in the start window's bar: the runs of columns with dark
    // letters in the light band, apart by more than the space inside a title.
    std::vector<std::pair<int, int>> menuTitles()
    {
        constexpr int kWidth = 400;
        std::vector<std::pair<int, int>> titles;
        XImage* band = XGetImage(server_.connection(), window_, 0, 0, kWidth, 16, AllPlanes, ZPixmap);
        if (!band)
            return titles;
        int lastDark = -100;
        for (int x = 0; x < kWidth; ++x) {
            bool dark = false;
            for (int y = 0; y < 16 && !dark; ++y) {
                const unsigned long pixel = XGetPixel(band, x, y);
                dark = int((pixel >> 16) & 0xFF) + int((pixel >> 8) & 0xFF) + int(pixel & 0xFF) < 3 * 0xA0;
            }
            if (!dark)
                continue;
            if (x - lastDark > 8)
                titles.emplace_back(x, x);
            titles.back().second = x;
            lastDark = x;
        }
        XDestroyImage(band);
        return titles;
    }

    // Drops the events the test's connection has received so far.
    void dropEvents()
    {
        Display* display = server_.connection();
        XSync(display, False);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }

    // The first top-level window mapped from now on that the test takes; 0 when none comes.
    Window nextMapped(const std::function<bool(Window, const XWindowAttributes&)>& wanted)
    {
        Display* display = server_.connection();
        Window found = 0;
        eventually([&] {
            while (!found && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                XWindowAttributes mapped;
                if (event.type == MapNotify && XGetWindowAttributes(display, event.xmap.window, &mapped) &&
                    wanted(event.xmap.window, mapped))
                    found = event.xmap.window;
            }
            return found != 0;
        });
        return found;
    }

    // The first top-level window other than the start window mapped from now on; 0 when none comes.
    Window nextMappedBesideTheStartWindow()
    {
        return nextMapped([&](Window mapped, const XWindowAttributes&) { return mapped != window_; });
    }

    // The first top-level window of the size given mapped from now on; 0 when none comes.
    Window nextMappedOfSize(int width, int height)
    {
        return nextMapped([&](Window, const XWindowAttributes& mapped) {
            return mapped.width == width && mapped.height == height;
        });
    }

    // Whether the window is unmapped or destroyed soon.
    bool closes(Window window)
    {
        Display* display = server_.connection();
        bool closed = false;
        return eventually([&] {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                closed = closed || (event.type == UnmapNotify && event.xunmap.window == window) ||
                         (event.type == DestroyNotify && event.xdestroywindow.window == window);
            }
            return closed;
        });
    }

    // What the server holds for the program once it has not changed for ten looks in a row, a
    // tenth of a second apart (at most a minute): a loaded machine holds the program back for
    // some tenths in the middle of a round's end at times.
    std::map<std::string, long> settledResources()
    {
        std::map<std::string, long> last = XClientResources::count(server_.connection());
        for (int same = 0, i = 0; same < 10 && i < 600; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::map<std::string, long> now = XClientResources::count(server_.connection());
            same = now == last ? same + 1 : 0;
            last = std::move(now);
        }
        return last;
    }

    // Whether the server holds no more of any kind than it held once.
    static bool holdsNoMore(const std::map<std::string, long>& now, const std::map<std::string, long>& once)
    {
        return std::all_of(now.begin(), now.end(), [&](const std::pair<const std::string, long>& kind) {
            const auto held = once.find(kind.first);
            return kind.second <= (held == once.end() ? 0 : held->second);
        });
    }

    // Runs a user's round once, then `more` times, and expects the server to hold no more for the
    // program than it held after the first round. What the program still held then of the
    // round's end, if the machine held it back through all the looks, it has freed since.
    void expectRoundsLeaveTheServerHoldingNoMore(const std::function<void()>& round, int more)
    {
        round();
        const std::map<std::string, long> once = settledResources();
        for (int i = 0; i < more && !HasFatalFailure(); ++i)
            round();
        ASSERT_FALSE(HasFatalFailure());
        std::map<std::string, long> after;
        EXPECT_TRUE(eventually([&] { return holdsNoMore(after = XClientResources::count(server_.connection()), once); }))
            << "after one round: " << XClientResources::describe(once) << "\nafter " << more + 1
            << ": " << XClientResources::describe(after);
    }
};

// The program under a user who clicks, drags, scrolls and types anywhere, fast: the seed of a
// case picks the events. After each event, or burst of events, the program must answer a drag's
// position in its main window (its event loop runs, in a dialog's or a menu's too), and a file
// dialog that shows a folder outside the test's own is cancelled, so that no typed name is saved
// there.
class ProgramUnderRandomInputOnX11 : public ProgramOnX11, public ::testing::WithParamInterface<unsigned>
{
protected:
    void SetUp() override
    {
        ProgramOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Display* display = server_.connection();
        previousHandler_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        source_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display, source_, PropertyChangeMask);
        XSync(display, False);
    }

    void TearDown() override
    {
        if (source_)
            XDestroyWindow(server_.connection(), source_);
        if (previousHandler_)
            XSetErrorHandler(previousHandler_);
        ProgramOnX11::TearDown();
    }

    enum class Answer
    {
        answered,
        ended,
        silent
    };

    // A drag of no data entering the main window, moving and leaving: the program answers the
    // position with a status message. Ended when the program ended meanwhile.
    Answer ping()
    {
        Display* display = server_.connection();
        auto send = [&](const char* type, long d1, long d2, long d3, long d4) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window_;
            event.xclient.message_type = XInternAtom(display, type, False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(source_);
            event.xclient.data.l[1] = d1;
            event.xclient.data.l[2] = d2;
            event.xclient.data.l[3] = d3;
            event.xclient.data.l[4] = d4;
            XSendEvent(display, window_, False, NoEventMask, &event);
        };
        const Atom status = XInternAtom(display, "XdndStatus", False);
        send("XdndEnter", 5L << 24, 0, 0, 0);
        send("XdndPosition", 0, (20L << 16) | 60L, long(time_), long(XInternAtom(display, "XdndActionCopy", False)));
        XSync(display, False);
        Answer answer = Answer::silent;
        eventually([&] {
            XEvent event;
            while (XCheckTypedWindowEvent(display, source_, ClientMessage, &event))
                if (event.xclient.message_type == status)
                    answer = Answer::answered;
            if (answer == Answer::silent && ::waitpid(pid_, &endStatus_, WNOHANG) == pid_) {
                pid_ = 0;
                answer = Answer::ended;
            }
            return answer != Answer::silent;
        });
        if (answer == Answer::answered) {
            send("XdndLeave", 0, 0, 0, 0);
            readServerTime();
        }
        return answer;
    }

    // The server's time now, from a property change of the test's own window: the events sent
    // carry times the server has reached, as a user's do.
    void readServerTime()
    {
        Display* display = server_.connection();
        const Atom stamp = XInternAtom(display, "VORN_TEST_TIME", False);
        XChangeProperty(display, source_, stamp, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
        XEvent event;
        XWindowEvent(display, source_, PropertyChangeMask, &event);
        time_ = std::max<Time>(time_ + 1, event.xproperty.time);
    }

    // The mapped top-level windows of the program, bottom first.
    std::vector<Window> shownWindows()
    {
        Display* display = server_.connection();
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::vector<Window> shown;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count))
            return shown;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (children[i] != source_ && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                shown.push_back(children[i]);
        }
        if (children)
            XFree(children);
        return shown;
    }

    // The folder a file dialog's title shows (" - [folder]", its end cut off in a long title),
    // empty for other windows. The main window's title shows a maximized document the same way.
    std::string shownFolder(Window window)
    {
        char* name = nullptr;
        if (window == window_ || !XFetchName(server_.connection(), window, &name) || !name)
            return {};
        const std::string title(name);
        XFree(name);
        const size_t from = title.find(" - [");
        if (from == std::string::npos)
            return {};
        const size_t to = title.rfind(']');
        return title.substr(from + 4, to == std::string::npos || to < from ? std::string::npos : to - from - 4);
    }

    // Whether a file dialog is among the windows shown.
    bool showsAFileDialog()
    {
        const std::vector<Window> shown = shownWindows();
        return std::any_of(shown.begin(), shown.end(), [&](Window window) { return !shownFolder(window).empty(); });
    }

    // Cancels each file dialog that shows a folder outside the test's; false when one stays.
    bool keepDialogsInTheTestsFolder()
    {
        const std::string own = folders_.root().string();
        for (int attempt = 0; attempt < 5; ++attempt) {
            bool outside = false;
            for (Window window : shownWindows()) {
                const std::string folder = shownFolder(window);
                if (!folder.empty() && folder != own && folder.rfind(own + "/", 0) != 0) {
                    outside = true;
                    sendKey(window, XK_Escape, 0);
                }
            }
            if (!outside)
                return true;
            if (ping() != Answer::answered)
                return false;
        }
        return false;
    }

    void sendKey(Window target, KeySym symbol, unsigned int state)
    {
        for (int type : {KeyPress, KeyRelease})
            sendKeyEvent(type, target, symbol, state, time_++);
    }

    // The deepest window at the point of the screen, starting at the top-level window, and the
    // point in its coordinates.
    Window windowAt(Window top, int x, int y, int& localX, int& localY)
    {
        Display* display = server_.connection();
        Window at = top;
        localX = x;
        localY = y;
        for (int depth = 0; depth < 32; ++depth) {
            Window child = 0;
            if (!XTranslateCoordinates(display, DefaultRootWindow(display), at, x, y, &localX, &localY, &child) ||
                !child)
                break;
            at = child;
        }
        return at;
    }

    void sendMotion(Window target, int x, int y, int localX, int localY, unsigned int state)
    {
        Display* display = server_.connection();
        XEvent event{};
        placeInputEvent(event.xmotion, display, target, MotionNotify, state, time_, localX, localY, x, y);
        XSendEvent(display, target, True, PointerMotionMask | ButtonMotionMask, &event);
    }

    // One event of the user's, drawn from the generator, described in the trace.
    void sendRandomEvent(std::mt19937& random)
    {
        Display* display = server_.connection();
        const std::vector<Window> shown = shownWindows();
        if (shown.empty())
            return;
        auto pick = [&](int below) { return int(std::uniform_int_distribution<int>(0, below - 1)(random)); };
        // The windows on top (a menu, a dialog) are the ones a user mostly meets.
        const Window top = pick(2) == 0 ? shown[size_t(pick(int(shown.size())))] : shown.back();
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, top, &attributes))
            return;
        // A tenth of the points lie in the main window's menu bar, whose menus lead to the rest.
        const bool inMenuBar = top == window_ && pick(10) == 0;
        const int x = attributes.x + pick(std::max(1, attributes.width));
        const int y = attributes.y + pick(std::max(1, inMenuBar ? std::min(16, attributes.height) : attributes.height));
        int localX = 0, localY = 0;
        const Window target = windowAt(top, x, y, localX, localY);
        const unsigned int buttonMask[] = {0, Button1Mask, Button2Mask, Button3Mask};
        const unsigned int modifiers[] = {0, 0, 0, 0, ShiftMask, ControlMask, Mod1Mask};
        const unsigned int held = modifiers[pick(int(std::size(modifiers)))];
        const int kind = pick(100);
        std::string said;
        if (kind < 30) {
            // A click, mostly of the first button, sometimes a double click.
            const unsigned int button = pick(5) == 0 ? 3 : pick(10) == 0 ? 2 : 1;
            const int clicks = pick(4) == 0 ? 2 : 1;
            for (int i = 0; i < clicks; ++i) {
                sendButton(ButtonPress, target, x, y, localX, localY, button, held, time_);
                time_ += 30;
                sendButton(ButtonRelease, target, x, y, localX, localY, button, held | buttonMask[button], time_);
                time_ += 60;
            }
            said = (clicks == 2 ? "double click " : "click ") + std::to_string(button);
        } else if (kind < 40) {
            // A drag to another point of the same window.
            const int toX = attributes.x + pick(std::max(1, attributes.width));
            const int toY = attributes.y + pick(std::max(1, attributes.height));
            sendButton(ButtonPress, target, x, y, localX, localY, 1, held, time_);
            const int steps = 1 + pick(6);
            for (int i = 1; i <= steps; ++i) {
                time_ += 20;
                const int atX = x + (toX - x) * i / steps;
                const int atY = y + (toY - y) * i / steps;
                sendMotion(target, atX, atY, localX + atX - x, localY + atY - y, held | Button1Mask);
            }
            sendButton(ButtonRelease, target, toX, toY, localX + toX - x, localY + toY - y, 1, held | Button1Mask,
                       time_);
            said = "drag to " + std::to_string(toX) + "," + std::to_string(toY);
        } else if (kind < 48) {
            // A wheel turn of a few steps up or down.
            const unsigned int button = pick(2) == 0 ? 4 : 5;
            const int steps = 1 + pick(4);
            for (int i = 0; i < steps; ++i) {
                sendButton(ButtonPress, target, x, y, localX, localY, button, held, time_);
                sendButton(ButtonRelease, target, x, y, localX, localY, button, held, time_);
                time_ += 10;
            }
            said = "wheel " + std::to_string(button) + " x" + std::to_string(steps);
        } else if (kind < 53) {
            sendMotion(target, x, y, localX, localY, held);
            said = "move";
        } else if (kind < 56) {
            // The focus given to the window and the window raised, as a window manager does.
            XRaiseWindow(display, top);
            XSetInputFocus(display, top, RevertToParent, CurrentTime);
            said = "focus and raise";
        } else if (kind < 93) {
            // A key: typed into the window with the focus, or into a top-level window.
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            const Window keyTarget = focus > PointerRoot && pick(4) != 0 ? focus : top;
            // The program's key commands but Quit, the keys of lists and dialogs, and printable
            // keys but those that name other folders ('/', '~', '.').
            static const std::pair<KeySym, unsigned int> kCommands[] = {
                {XK_n, ControlMask},
                {XK_o, ControlMask},
                {XK_w, ControlMask},
                {XK_s, ControlMask},
                {XK_s, ControlMask | Mod1Mask},
                {XK_s, ControlMask | ShiftMask},
                {XK_z, ControlMask},
                {XK_z, ControlMask | ShiftMask},
                {XK_x, ControlMask},
                {XK_c, ControlMask},
                {XK_v, ControlMask},
                {XK_a, ControlMask},
                {XK_a, ControlMask | ShiftMask},
                {XK_Delete, 0},
                {XK_BackSpace, 0},
                {XK_Left, 0},
                {XK_Right, 0},
                {XK_Up, 0},
                {XK_Down, 0},
                {XK_Left, ShiftMask},
                {XK_Right, ShiftMask},
                {XK_Up, ShiftMask},
                {XK_Down, ShiftMask},
                {XK_Home, 0},
                {XK_End, 0},
                {XK_Page_Up, 0},
                {XK_Page_Down, 0},
                {XK_Tab, 0},
                {XK_Tab, ShiftMask},
                {XK_F4, 0},
                {XK_F4, ShiftMask},
                {XK_space, 0},
            };
            static const char kPrintable[] = "abcdefghijklmnopqrstuvwxyzABCXYZ0123456789 -_=+,;'[]()!@#$%^&*";
            KeySym symbol = 0;
            unsigned int state = 0;
            const int which = pick(100);
            if (which < 12) {
                symbol = XK_Escape;
            } else if (which < 38) {
                symbol = XK_Return;
            } else if (which < 70) {
                std::tie(symbol, state) = kCommands[pick(int(std::size(kCommands)))];
            } else {
                const char c = kPrintable[pick(int(sizeof kPrintable) - 1)];
                symbol = c == ' ' ? XK_space : XStringToKeysym(std::string(1, c).c_str());
                if (symbol == NoSymbol)
                    symbol = KeySym(static_cast<unsigned char>(c));
                state = std::isupper(static_cast<unsigned char>(c)) ? ShiftMask : 0;
            }
            sendKey(keyTarget, symbol, state);
            const char* name = XKeysymToString(symbol);
            said = std::string("key ") + (state & ControlMask ? "Ctrl+" : "") + (state & Mod1Mask ? "Alt+" : "") +
                   (state & ShiftMask ? "Shift+" : "") + (name ? name : "?");
        } else if (kind < 96) {
            // The close box of the top-level window or of the window inside it at the point (a
            // document window inside the main one); not of the main and start windows, titled
            // "Vorn" (the main one longer while a document in it is maximized), whose close would
            // end the run.
            Window closed = top;
            if (pick(3) == 0) {
                int insideX = 0, insideY = 0;
                Window child = 0;
                if (XTranslateCoordinates(display, DefaultRootWindow(display), top, x, y, &insideX, &insideY, &child) &&
                    child)
                    closed = child;
            }
            char* title = nullptr;
            const bool ending =
                closed == window_ || (XFetchName(display, closed, &title) && title && std::string(title) == "Vorn");
            if (title)
                XFree(title);
            if (ending)
                return;
            askToClose(closed, time_);
            char box[48];
            std::snprintf(box, sizeof box, "close box of 0x%lx", closed);
            said = box;
        } else {
            // A new size (and sometimes place) of a top-level window, as a window manager sets it.
            const unsigned int width = 40 + unsigned(pick(600));
            const unsigned int height = 40 + unsigned(pick(440));
            if (pick(2) == 0)
                XResizeWindow(display, top, width, height);
            else
                XMoveResizeWindow(display, top, pick(300), pick(200), width, height);
            said = "resize to " + std::to_string(width) + "x" + std::to_string(height);
        }
        XFlush(display);
        char where[96];
        std::snprintf(where, sizeof where, " at %d,%d in 0x%lx (top 0x%lx of %zu)", x, y, target, top, shown.size());
        trace_.push_back(said + where);
    }

    // A click in the middle of the window's foot, where a question's buttons are a centred row
    // 10 pixels above the edge: the middle one of the save question's is "Don't Save".
    void answerWithTheMiddleButton(Window question)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(server_.connection(), question, &attributes))
            return;
        const int x = attributes.x + attributes.width / 2;
        const int y = attributes.y + attributes.height - 18;
        int localX = 0, localY = 0;
        const Window button = windowAt(question, x, y, localX, localY);
        sendButton(ButtonPress, button, x, y, localX, localY, 1, 0, time_);
        sendButton(ButtonRelease, button, x, y, localX, localY, 1, Button1Mask, time_);
        trace_.push_back("answered");
    }

    // The last events sent, for the failure's message.
    std::string lastEvents(size_t count) const
    {
        std::string text;
        for (size_t i = trace_.size() > count ? trace_.size() - count : 0; i < trace_.size(); ++i)
            text += std::to_string(i) + ": " + trace_[i] + "\n";
        return text;
    }

    Window source_ = 0;
    Time time_ = 1;
    int endStatus_ = 0;
    std::vector<std::string> trace_;
    XErrorHandler previousHandler_ = nullptr;
};

constexpr const char* kLostMessage = "The connection to the X server was lost: Vorn ends.";

} // namespace

TEST_F(Program, NamesItsSettingsFolderAfterTheMakerTheProductAndItsVersion)
{
    start("");
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(settings()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Vorn 1_64"});
}

TEST_F(Program, WritesItsWorkspacePresetsAtQuitAndReadsThemOnTheNextStart)
{
    start("");
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    const fs::path presets = settings() / "Vorn 1_64" / "Window Layouts.xml";
    std::string text = readFile(presets);
    const std::string off = "<int name=\"UseLayoutIDs\" value=\"0\"/>";
    const size_t at = text.find(off);
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_NE(text.find("<Layouts>"), std::string::npos) << text;

    // A flag changed in the file between the runs is read at the second start and written back
    // at its quit.
    text.replace(at, off.size(), "<int name=\"UseLayoutIDs\" value=\"1\"/>");
    {
        std::ofstream out(presets, std::ios::binary | std::ios::trunc);
        out << text;
    }
    start("");
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    EXPECT_NE(readFile(presets).find("<int name=\"UseLayoutIDs\" value=\"1\"/>"), std::string::npos) << readFile(presets);
}

TEST_F(Program, TakesTheStoredPreferencesAtStartAndKeepsThemAtQuit)
{
    start("");
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    const fs::path defaults = settings() / "Vorn 1_64" / "Defaults.xml";
    std::string stored = readFile(defaults);
    // The value boxes' and time controls' mouse mode: the program's own 2 after the first run.
    const std::string entry = "name=\"Mouse Mode\" value=\"2\"";
    const size_t at = stored.find(entry);
    ASSERT_NE(at, std::string::npos) << stored;

    // The user's choice of text input, stored between the runs, is the mode of the second run,
    // which stores its mode again at quit.
    stored.replace(at, entry.size(), "name=\"Mouse Mode\" value=\"0\"");
    std::ofstream(defaults) << stored;
    start("");
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    const std::string after = readFile(defaults);
    EXPECT_NE(after.find("name=\"Mouse Mode\" value=\"0\""), std::string::npos) << after;
}

TEST_F(Program, KeepsTheToolModifiersTheUserAssignedBetweenItsRuns)
{
    start("");
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    const fs::path modifiers = settings() / "Vorn 1_64" / "Edit Modifiers.xml";
    std::string text = readFile(modifiers);
    const std::string factory = "name=\"Reset to Default Value\" value=\"Ctrl\"";
    const size_t at = text.find(factory);
    ASSERT_NE(at, std::string::npos) << text;

    // An assignment changed between the runs (as the "Tool Modifiers" page stores it) is the
    // second run's, which writes it back at its quit.
    text.replace(at, factory.size(), "name=\"Reset to Default Value\" value=\"Shift\"");
    {
        std::ofstream out(modifiers, std::ios::binary | std::ios::trunc);
        out << text;
    }
    start("");
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    EXPECT_NE(readFile(modifiers).find("name=\"Reset to Default Value\" value=\"Shift\""), std::string::npos)
        << readFile(modifiers);
}

// The integer stored under the key in the section of the preferences file; empty when absent.
std::string storedInteger(const std::string& defaults, const std::string& section, const std::string& key)
{
    const size_t group = defaults.find("<string name=\"Group\" value=\"" + section + "\"/>");
    if (group == std::string::npos)
        return {};
    const size_t end = defaults.find("</item>", group);
    const std::string entry = "<int name=\"" + key + "\" value=\"";
    const size_t at = defaults.find(entry, group);
    if (at == std::string::npos || at > end)
        return {};
    const size_t from = at + entry.size();
    return defaults.substr(from, defaults.find('"', from) - from);
}

TEST_F(Program, AFirstRunKeepsThePreferencesAtTheirDefaults)
{
    start("");
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    const std::string defaults = readFile(settings() / "Vorn 1_64" / "Defaults.xml");
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"VST", "Mute Pre-Send in Mute", "1"},
        {"VST", "Map InputBus Metering", "1"},
        {"VST", "Peak Hold Time", "3000"},
        {"VST", "Slow Meter Fallback", "20"},
        {"VST", "Fast Meter Fallback", "40"},
        {"VST", "Stereo Panner Mode", "2"},
        {"VST", "autoConnectedSend", "0"},
        {"VST", "ActivateSilenceFlags", "1"},
        {"VstDeck", "Scrub Volume", "500"},
        {"VstDeck", "Scrub Quality Mode", "1"},
        {"VstDeck", "Scrub With Inserts Mode", "0"},
        {"VstDeck", "Auto Monitoring", "0"},
        {"VER Ovirizuzuz", "RecordLatencyCompensation", "1"},
        {"VER Ovirizuzuz", "PreRecordMilliseconds", "1000"},
        {"VER Ovirizuzuz", "PreloadSeconds", "2"},
        {"Transport", "Deactivate Punch In on Stop", "1"},
        {"Transport", "Stop playback while winding", "1"},
        {"Transport", "Return to Start Position on Stop", "0"},
        {"Transport", "Stop after Automatic Punchout", "0"},
        {"GApplication", "Knob Mode", "2"},
        {"GApplication", "Slider Mode", "0"},
        {"GApplication", "Drag Delay", "200"},
        {"GEditor", "Popup Toolbox", "1"},
        {"Edit", "Mixer Selection Follows Project", "1"},
        {"Record", "Enable Record on Select MIDI Track", "1"},
        {"Track", "Auto Color Mode", "2"},
        {"MIDI", "TicksPerBeat", "120"},
        {"UCrossHairCursor", "Show Cursor", "1"},
        {"UCrossHairCursor", "Mask Width", "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(storedInteger(defaults, c.section, c.key), c.value) << c.section << " / " << c.key;
}

// The bytes of a project file with one track, as the program writes it.
std::string projectFile()
{
    IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    project->setAuthor(ConstString("Ada"));
    IPtr<PAppVersion> writer = IPtr<PAppVersion>::adopt(new PAppVersion(ConstString("Vorn"), ConstString("1.0"), 300));
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    String error;
    EXPECT_TRUE(PProjectFile::write(*stream, *writer, *project, error)) << error.text8();
    return std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
}

TEST_F(Program, OpensTheProjectFileNamedOnItsCommandLineAndRemembersIt)
{
    const fs::path file = folders_.root() / "Song.vpr";
    {
        std::ofstream out(file, std::ios::binary);
        out << projectFile();
    }
    start("", {file.string()});
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    EXPECT_EQ(readFile(errors()).find("project"), std::string::npos) << readFile(errors());
    const std::string defaults = readFile(settings() / "Vorn 1_64" / "Defaults.xml");
    EXPECT_NE(defaults.find("Song.vpr"), std::string::npos) << "among the recent documents\n" << defaults;
}

TEST_F(Program, OpensAProjectFileNamedRelativeToTheFolderItWasStartedIn)
{
    fs::create_directories(folders_.root() / "Songs");
    {
        std::ofstream out(folders_.root() / "Songs" / "My Song.vpr", std::ios::binary);
        out << projectFile();
    }
    // The program starts in the folder above the file, as from a shell there.
    const fs::path here = fs::current_path();
    fs::current_path(folders_.root());
    start("", {"Songs/My Song.vpr"});
    fs::current_path(here);
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    EXPECT_EQ(readFile(errors()).find("project"), std::string::npos) << readFile(errors());
    const std::string defaults = readFile(settings() / "Vorn 1_64" / "Defaults.xml");
    EXPECT_NE(defaults.find("My Song.vpr"), std::string::npos) << "among the recent documents\n" << defaults;
}

TEST_F(Program, ReportsAProjectFileItCannotReadAndGoesOn)
{
    const std::string whole = projectFile();
    const std::pair<const char*, std::string> cases[] = {{"Damaged.vpr", "RIFF\x10\0\0\0PRVKjunk"},
                                                         {"Truncated.vpr", whole.substr(0, whole.size() / 2)}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const fs::path file = folders_.root() / name;
        {
            std::ofstream out(file, std::ios::binary);
            out << bytes;
        }
        start("", {file.string()});
        ASSERT_EQ(exitStatus(), 0) << readFile(errors());
        const std::string errorText = readFile(errors());
        EXPECT_TRUE(errorText.find("The file is not a project file or it is damaged.") != std::string::npos
                    || errorText.find("The project in the file is damaged and could not be read.") != std::string::npos)
            << errorText;
        EXPECT_TRUE(fs::exists(folders_.temporary() / "vorn-start-window.png")) << "the run went on";
        EXPECT_EQ(readFile(settings() / "Vorn 1_64" / "Defaults.xml").find(name), std::string::npos);
    }
    start("", {(folders_.root() / "Missing.vpr").string()});
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    EXPECT_NE(readFile(errors()).find("The project file could not be opened."), std::string::npos) << readFile(errors());
}

TEST_F(Program, SaysSoWhenTheFileNamedOnItsCommandLineIsNoProjectFile)
{
    fs::create_directories(folders_.root() / "Folder.vpr.d");
    const std::pair<const char*, std::string> cases[] = {
        {"Notes.txt", "some notes"}, {"Song", projectFile()}, {"Folder.vpr.d", ""}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const fs::path file = folders_.root() / name;
        if (!fs::is_directory(file)) {
            std::ofstream out(file, std::ios::binary);
            out << bytes;
        }
        start("", {file.string()});
        ASSERT_EQ(exitStatus(), 0) << readFile(errors());
        EXPECT_NE(readFile(errors()).find("The file is not a project file: only files whose name ends in \".vpr\" "
                                          "are opened."),
                  std::string::npos)
            << readFile(errors());
        EXPECT_TRUE(fs::exists(folders_.temporary() / "vorn-start-window.png")) << "the run went on";
        EXPECT_EQ(readFile(settings() / "Vorn 1_64" / "Defaults.xml").find("value=\"" + std::string(name) + "\""),
                  std::string::npos)
            << "not among the recent documents";
    }
}

// The default skin pack beside the program, read with the translator as it stands.
IPtr<UIDescription> programSkin()
{
    const std::string text = readFile(fs::path(VORN_PROGRAM_PATH).parent_path() / "Skins" / "skin" / "skin.xml");
    UIDescriptionParser parser(text.data(), int32_t(text.size()));
    if (!parser.parseDescription())
        return {};
    return IPtr<UIDescription>::adopt(parser.takeDescription(true));
}

// The titles of the template's labels, in their order; the names of its text elements.
void collectLabels(FTagNode& dialog, std::vector<std::string>& labels, std::vector<std::string>* texts = nullptr)
{
    for (int32_t i = 0; i < dialog.countChildren(); ++i) {
        FTagNode* element = dialog.getChild(i);
        const std::string kind = element->getTagName() ? element->getTagName() : "";
        if (kind == "label")
            labels.push_back(String(static_cast<FViewNode*>(element)->getTitle()).text8());
        else if (kind == "text" && texts)
            texts->push_back(String(element->getName()).text8());
    }
}

TEST(ProgramSkin, TheKeyCommandsDialogShowsItsTitlesAsLabels)
{
    // A text element shows a value with its title beside it: the dialog's titles are labels, and
    // each of its text elements is named after the value it shows.
    IPtr<UIDescription> description = programSkin();
    ASSERT_TRUE(description);
    FTagNode* dialog = description->findTemplate("KeyCommands");
    ASSERT_NE(dialog, nullptr);
    std::vector<std::string> labels;
    std::vector<std::string> texts;
    collectLabels(*dialog, labels, &texts);
    EXPECT_EQ(labels, (std::vector<std::string>{"Commands", "Keys", "Presets"}));
    EXPECT_EQ(texts, std::vector<std::string>{"assignedCommand"});
}

TEST(ProgramSkin, TheLabelsOfTheMetronomeAndSynchronizationDialogsAreShownTranslated)
{
    const TestLanguage language({{u"MIDI Output", u"MIDI-Ausgang"},
                                 {u"Channel", u"Kanal"},
                                 {u"High Note", u"Hohe Note"},
                                 {u"High Velocity", u"Hohe Dynamik"},
                                 {u"Low Note", u"Tiefe Note"},
                                 {u"Low Velocity", u"Tiefe Dynamik"},
                                 {u"Precount Bars", u"Vorzaehler-Takte"},
                                 {u"Timecode Source", u"Timecode-Quelle"},
                                 {u"Machine Control", u"Maschinensteuerung"},
                                 {u"Options", u"Optionen"},
                                 {u"Lock Time", u"Sperrzeit"},
                                 {u"Drop Out Time", u"Aussetzzeit"},
                                 {u"Inhibit Restart", u"Neustart sperren"},
                                 {u"MIDI Timecode Settings", u"MIDI-Timecode-Einstellungen"},
                                 {u"MIDI Machine Control Settings", u"MIDI-Machine-Control-Einstellungen"},
                                 {u"Send MIDI Timecode", u"MIDI-Timecode senden"},
                                 {u"Send MIDI Clock", u"MIDI-Clock senden"}});
    ASSERT_TRUE(language.foundNoStrings());
    ASSERT_TRUE(language.loaded());
    IPtr<UIDescription> description = programSkin();
    ASSERT_TRUE(description);
    const struct
    {
        const char* dialog;
        std::vector<std::string> labels;
    } cases[] = {
        {"MetronomeSetupDialog",
         {"MIDI-Ausgang", "Kanal", "Hohe Note", "Hohe Dynamik", "Tiefe Note", "Tiefe Dynamik",
          "Vorzaehler-Takte"}},
        {"SyncDialog",
         {"Timecode-Quelle", "Maschinensteuerung", "Optionen", "Sperrzeit", "Aussetzzeit", "Neustart sperren",
          "MIDI-Timecode-Einstellungen", "MIDI-Machine-Control-Einstellungen", "MIDI-Timecode senden",
          "MIDI-Clock senden"}},
    };
    for (const auto& one : cases) {
        FTagNode* dialog = description->findTemplate(one.dialog);
        ASSERT_NE(dialog, nullptr) << one.dialog;
        std::vector<std::string> labels;
        collectLabels(*dialog, labels);
        EXPECT_EQ(labels, one.labels) << one.dialog;
    }
}

TEST_F(Program, ADisplayWithoutServerIsNamedBeforeTheRunWithoutDisplay)
{
    const std::string display = ":65534";
    ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X65534")) << "a server answers at " << display;
    start(display);
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    EXPECT_NE(readFile(errors()).find("No X server answers at the display \":65534\"; the windows are drawn without "
                                      "a display."),
              std::string::npos)
        << readFile(errors());
    EXPECT_NE(readFile(output()).find("No display: the start window was drawn headless"), std::string::npos);
    EXPECT_TRUE(fs::exists(folders_.temporary() / "vorn-start-window.png"));
}

TEST_F(Program, ItsOutputIntoAPipeWhoseReaderWentFailsWithoutEndingIt)
{
    // As "vorn | head -1" leaves it once head has its line: the run goes on to write its start
    // window and its settings. The child opens the pipe by the number of the write end, the one
    // end it keeps; the test's own ends close once it runs.
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(::fcntl(ends[1], F_SETFD, 0), 0);
    pid_ = startChild({VORN_PROGRAM_PATH}, folders_, {}, "/proc/self/fd/" + std::to_string(ends[1]), errors());
    ::close(ends[0]);
    ::close(ends[1]);
    ASSERT_GT(pid_, 0);
    EXPECT_EQ(exitStatus(), 0) << readFile(errors());
    EXPECT_TRUE(fs::exists(folders_.temporary() / "vorn-start-window.png"));
    EXPECT_TRUE(fs::exists(settings() / "Vorn 1_64" / "Defaults.xml"));
}

TEST_F(Program, ARelativeTemporaryFolderTextCountsAsUnsetForTheStartWindow)
{
    // As for the program's temporary folder: the text names no folder of its own but one below
    // whatever folder the program was started in, here the one holding "tmp".
    const fs::path here = fs::current_path();
    fs::current_path(folders_.root());
    pid_ = startChild({VORN_PROGRAM_PATH}, folders_, {"TMPDIR=tmp"}, output(), errors());
    fs::current_path(here);
    ASSERT_GT(pid_, 0);
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    EXPECT_FALSE(fs::exists(folders_.temporary() / "vorn-start-window.png"));
    EXPECT_NE(readFile(output()).find("written to /tmp/vorn-start-window.png"), std::string::npos) << readFile(output());
    std::error_code error;
    fs::remove("/tmp/vorn-start-window.png", error);
}

TEST_F(Program, BuildsItsStartWindowFromTheDefaultSkinPack)
{
    start("");
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    const std::string said = readFile(output());
    EXPECT_NE(said.find("Skin: "), std::string::npos) << said;
    EXPECT_NE(said.find("/Skins/skin/skin.xml"), std::string::npos) << said;
    EXPECT_EQ(readFile(errors()).find("No skin pack could be used"), std::string::npos) << readFile(errors());

    // The band's shade comes from the pack's picture: lighter towards its foot than the plain
    // band colour 0x202630 that the window made without a skin has everywhere.
    String png;
    png.assignUtf8((folders_.temporary() / "vorn-start-window.png").c_str());
    IPtr<FNPath> path = IPtr<FNPath>::adopt(new FNPath(png, kFile));
    IPtr<UDIBitmap> picture = IPtr<UDIBitmap>::adopt(loadImage(*path, 0));
    ASSERT_TRUE(picture);
    ASSERT_GE(picture->getHeight(), 120);
    const uint8_t* pixel = picture->getRow(100) + 10 * 4;
    EXPECT_EQ(pixel[2], 0x2A);
    EXPECT_EQ(pixel[1], 0x30);
    EXPECT_EQ(pixel[0], 0x3A);
}

TEST_F(Program, RunsTheAudioEngineOnTheStoredDriverAndStopsItAtExit)
{
    start("");
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    const std::string said = readFile(output());
    const std::string runs = "The audio engine runs: the driver \"";
    const size_t at = said.find(runs);
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_NE(said.find("calls it at ", at), std::string::npos) << said;
    const size_t stopped = said.find("The audio engine has stopped.");
    EXPECT_NE(stopped, std::string::npos) << said;
    EXPECT_GT(stopped, at);
    const std::string driver = said.substr(at + runs.size(), said.find('"', at + runs.size()) - at - runs.size());

    // The driver that ran is stored at quit as the user's choice.
    const fs::path defaults = settings() / "Vorn 1_64" / "Defaults.xml";
    std::string stored = readFile(defaults);
    const std::string entry = "name=\"DeviceName\" value=\"" + driver + "\"";
    const size_t entryAt = stored.find(entry);
    ASSERT_NE(entryAt, std::string::npos) << stored;
    // The mixer device ran in the studio: it stored its meter settings at quit.
    EXPECT_NE(stored.find("VSTMixerDevice"), std::string::npos) << stored;
    EXPECT_NE(stored.find("name=\"Meter Fast\""), std::string::npos) << stored;

    // The stored choice "null" (no driver) is taken at the next start.
    stored.replace(entryAt, entry.size(), "name=\"DeviceName\" value=\"null\"");
    std::ofstream(defaults) << stored;
    start("");
    ASSERT_EQ(exitStatus(), 0) << readFile(errors());
    const std::string second = readFile(output());
    EXPECT_NE(second.find("The audio engine runs without audio hardware: no audio driver could be opened."),
              std::string::npos)
        << second;
    EXPECT_EQ(second.find(runs), std::string::npos) << second;
}

TEST_F(ProgramOnX11, TheServerShuttingDownEndsItWithAMessageAndStatusOne)
{
    server_.stop(SIGTERM);
    EXPECT_EQ(exitStatus(), 1);
    EXPECT_NE(readFile(errors()).find(kLostMessage), std::string::npos) << readFile(errors());
}

TEST_F(ProgramOnX11, TheServerDyingEndsItWithAMessageAndStatusOne)
{
    server_.stop(SIGKILL);
    EXPECT_EQ(exitStatus(), 1);
    EXPECT_NE(readFile(errors()).find(kLostMessage), std::string::npos) << readFile(errors());
}

TEST_F(ProgramOnX11, ItsWindowKilledAsByXkillEndsItWithAMessageAndStatusOne)
{
    // xkill closes the connection of the client that made the window.
    XKillClient(server_.connection(), window_);
    XSync(server_.connection(), False);
    EXPECT_EQ(exitStatus(), 1);
    EXPECT_NE(readFile(errors()).find(kLostMessage), std::string::npos) << readFile(errors());
}

TEST_F(ProgramOnX11, ItsWindowDestroyedByAnotherProgramEndsItAsClosingDoes)
{
    XDestroyWindow(server_.connection(), window_);
    XSync(server_.connection(), False);
    EXPECT_EQ(exitStatus(), 0) << readFile(errors());
    EXPECT_EQ(readFile(errors()).find(kLostMessage), std::string::npos);
}

TEST_F(ProgramOnX11, ItsStartWindowHasAMenuBarWhoseQuitCommandEndsIt)
{
    // The band of the menu bar lies above the skin's dark title band: light, with the dark
    // letters of the menus' titles in it.
    Display* display = server_.connection();
    XImage* band = XGetImage(display, window_, 0, 0, 200, 16, AllPlanes, ZPixmap);
    ASSERT_NE(band, nullptr);
    auto brightness = [&](int x, int y) {
        const unsigned long pixel = XGetPixel(band, x, y);
        return int((pixel >> 16) & 0xFF) + int((pixel >> 8) & 0xFF) + int(pixel & 0xFF);
    };
    int light = 0;
    int dark = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 200; ++x)
            (brightness(x, y) > 3 * 0xA0 ? light : dark) += 1;
    XDestroyImage(band);
    EXPECT_GT(light, 200 * 16 / 2) << "a light band";
    EXPECT_GT(dark, 10) << "with text in it";

    // Control+Q, the key of File/Quit, pressed in the start window.
    pressWithControl(XK_q);
    EXPECT_EQ(exitStatus(), 0) << readFile(errors());
    EXPECT_NE(readFile(output()).find("The audio engine has stopped."), std::string::npos) << readFile(output());
}

TEST_F(ProgramOnX11, TerminateInterruptAndHangUpSignalsEndItAsQuittingDoes)
{
    // As a session manager, a terminal's Control+C or the terminal closing ends it: the devices
    // store their settings and stop, and the program exits normally.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        if (signal != SIGTERM) {
            start(server_.name());
            const bool open =
                eventually([&] { return readFile(output()).find("The start window is open") != std::string::npos; });
            ASSERT_TRUE(open) << readFile(output()) << readFile(errors());
        }
        const fs::path defaults = settings() / "Vorn 1_64" / "Defaults.xml";
        fs::remove(defaults);
        ASSERT_EQ(::kill(pid_, signal), 0);
        EXPECT_EQ(exitStatus(), 0) << readFile(errors());
        EXPECT_NE(readFile(output()).find("The audio engine has stopped."), std::string::npos) << readFile(output());
        EXPECT_NE(readFile(defaults).find("VSTMixerDevice"), std::string::npos) << "the settings were stored";
    }
}

TEST_F(ProgramOnX11, AQuitThatCannotWriteItsSettingsFilesSaysSoOnTheErrorOutput)
{
    // No alert runs once the quit is under way: the failures still reach the user.
    const struct
    {
        const char* file;
        const char* told;
    } cases[] = {
        {"Defaults.xml", "The preferences could not be saved."},
        {"Key Commands.xml", "The key commands could not be saved."},
        {"Window Layouts.xml", "The workspaces could not be saved."},
        {"Port Setup.xml", "The port set-up could not be saved."},
    };
    for (const auto& c : cases) {
        const fs::path file = settings() / "Vorn 1_64" / c.file;
        fs::remove(file);
        ASSERT_TRUE(fs::create_directories(file)) << "a folder in the way of " << c.file;
    }
    ASSERT_EQ(::kill(pid_, SIGTERM), 0);
    EXPECT_EQ(exitStatus(), 0) << readFile(errors());
    for (const auto& c : cases)
        EXPECT_NE(readFile(errors()).find(c.told), std::string::npos) << readFile(errors());
}

TEST_F(ProgramOnX11, ASecondTerminateSignalWhileAModalDialogIsOpenEndsItAtOnce)
{
    // Control+O, the key of File/Open, opens the modal file dialog: a new window on the screen.
    Display* display = server_.connection();
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
    pressWithControl(XK_o);
    ASSERT_TRUE(anotherWindowMaps());
    // The first signal's quit waits for the dialog; the second one ends the program. The second
    // is sent once the first one's handler has run (it puts back the default action): two
    // signals pending at once would be one.
    ASSERT_TRUE(catchesSignal(pid_, SIGTERM));
    ASSERT_EQ(::kill(pid_, SIGTERM), 0);
    ASSERT_TRUE(eventually([&] { return !catchesSignal(pid_, SIGTERM); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(::waitpid(pid_, nullptr, WNOHANG), 0) << "the dialog is still open";
    ASSERT_EQ(::kill(pid_, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }));
    pid_ = 0;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST_F(ProgramOnX11, ClosingItsStartWindowEndsItAsQuittingDoes)
{
    // The start window lies inside the main window, titled as it is.
    Display* display = server_.connection();
    const Window start = findInside(window_);
    ASSERT_NE(start, 0u);
    askToClose(start, CurrentTime);
    XSync(display, False);
    EXPECT_EQ(exitStatus(), 0) << readFile(errors());
    EXPECT_NE(readFile(output()).find("The audio engine has stopped."), std::string::npos) << readFile(output());
}

TEST_F(ProgramOnX11, FileCloseWithNoProjectOpenKeepsTheStartWindowAndTheProgramRunning)
{
    Display* display = server_.connection();
    const Window start = findInside(window_);
    ASSERT_NE(start, 0u);
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
    // Control+W, the key of File/Close, then Control+O, the key of File/Open: the open dialog
    // comes up over the start window, which is still there.
    pressWithControl(XK_w);
    pressWithControl(XK_o);
    ASSERT_TRUE(anotherWindowMaps()) << "the program ended: " << readFile(output());
    // A start window destroyed meanwhile fails the request instead of ending the test.
    XWindowAttributes attributes{};
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Status known = XGetWindowAttributes(display, start, &attributes);
    XSetErrorHandler(previous);
    EXPECT_TRUE(known && attributes.map_state == IsViewable) << "the start window was closed";
    EXPECT_EQ(readFile(output()).find("The audio engine has stopped."), std::string::npos) << readFile(output());
}

TEST_F(ProgramOnX11, ItsMenuBarHoldsFourMenusAndTheLastOneTheHelpMenuOpensTheAboutBox)
{
    const std::vector<std::pair<int, int>> titles = menuTitles();
    ASSERT_EQ(titles.size(), 4u) << "File, Edit, Window and Help";

    // A click on the last title opens its menu: a new window on the screen below the bar.
    dropEvents();
    const int x = (titles.back().first + titles.back().second) / 2;
    click(window_, x, 8);
    const Window menu = nextMappedBesideTheStartWindow();
    ASSERT_NE(menu, 0u);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(server_.connection(), menu, &attributes));
    EXPECT_GE(attributes.height, 16) << "at least the about item";
    EXPECT_LE(attributes.x, x);
    EXPECT_GE(attributes.x + attributes.width, x);

    // The first item opens the about box: a window of the splash picture's size; a click on it
    // closes it.
    const auto [pictureWidth, pictureHeight] = splashPictureSize();
    ASSERT_GT(pictureWidth, 0);
    click(menu, 20, 8);
    const Window about = nextMappedOfSize(pictureWidth, pictureHeight);
    ASSERT_NE(about, 0u) << readFile(errors());
    click(about, pictureWidth / 2, pictureHeight / 2);
    EXPECT_TRUE(closes(about));
}

TEST_F(ProgramOnX11, ItsOpenDialogOpenedAndCancelledAgainAndAgainLeavesTheServerHoldingNoMore)
{
    Display* display = server_.connection();
    if (!XClientResources::isAvailable(display))
        GTEST_SKIP() << "the X server has no X-Resource extension";
    auto round = [&] {
        dropEvents();
        // Control+O, the key of File/Open, then Escape in the dialog.
        pressWithControl(XK_o);
        const Window dialog = nextMappedBesideTheStartWindow();
        ASSERT_NE(dialog, 0u) << readFile(errors());
        press(dialog, XK_Escape, 0);
        ASSERT_TRUE(closes(dialog));
    };
    expectRoundsLeaveTheServerHoldingNoMore(round, 8);
}

TEST_F(ProgramOnX11, ItsMenusOpenedAndClosedAgainAndAgainLeaveTheServerHoldingNoMore)
{
    Display* display = server_.connection();
    if (!XClientResources::isAvailable(display))
        GTEST_SKIP() << "the X server has no X-Resource extension";
    const std::vector<std::pair<int, int>> titles = menuTitles();
    ASSERT_EQ(titles.size(), 4u);
    // Each menu of the bar opened by a click on its title and closed by Escape.
    auto round = [&] {
        for (const auto& title : titles) {
            dropEvents();
            click(window_, (title.first + title.second) / 2, 8);
            const Window menu = nextMappedBesideTheStartWindow();
            ASSERT_NE(menu, 0u) << readFile(errors());
            press(menu, XK_Escape, 0);
            ASSERT_TRUE(closes(menu));
        }
    };
    expectRoundsLeaveTheServerHoldingNoMore(round, 5);
}

TEST_F(ProgramOnX11, ItsAboutBoxOpenedAndClosedAgainAndAgainLeavesTheServerHoldingNoMore)
{
    Display* display = server_.connection();
    if (!XClientResources::isAvailable(display))
        GTEST_SKIP() << "the X server has no X-Resource extension";
    const std::vector<std::pair<int, int>> titles = menuTitles();
    ASSERT_EQ(titles.size(), 4u);
    // Plain names rather than bindings: the round below captures them.
    const std::pair<int, int> picture = splashPictureSize();
    const int pictureWidth = picture.first;
    const int pictureHeight = picture.second;
    ASSERT_GT(pictureWidth, 0);
    auto round = [&] {
        dropEvents();
        click(window_, (titles.back().first + titles.back().second) / 2, 8);
        const Window menu = nextMappedBesideTheStartWindow();
        ASSERT_NE(menu, 0u);
        click(menu, 20, 8);
        const Window about = nextMappedOfSize(pictureWidth, pictureHeight);
        ASSERT_NE(about, 0u) << readFile(errors());
        click(about, pictureWidth / 2, pictureHeight / 2);
        ASSERT_TRUE(closes(about));
    };
    expectRoundsLeaveTheServerHoldingNoMore(round, 8);
}

TEST_F(ProgramWatchedOnX11, StartedWithItsOutputsClosedItKeepsItsConsoleTextOutOfItsServerConnectionAndFiles)
{
    // As a launcher may start it: a closed descriptor would be taken by the next file or the X
    // server's connection the program opens, and its console text written into that.
    const fs::path defaults = settings() / "Vorn 1_64" / "Defaults.xml";
    for (const fs::path& errorOutput : {errors(), fs::path()}) {
        SCOPED_TRACE(errorOutput.empty() ? "output and errors closed" : "output closed");
        fs::remove(defaults);
        pid_ = startChild({VORN_PROGRAM_PATH}, folders_, {"DISPLAY=" + server_.name()}, fs::path(), errorOutput);
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(eventually([&] { return findStartWindow() != 0; })) << readFile(errors());
        ASSERT_EQ(::kill(pid_, SIGTERM), 0);
        EXPECT_EQ(exitStatus(), 0) << readFile(errors());
        EXPECT_NE(readFile(defaults).find("VSTMixerDevice"), std::string::npos) << "the settings were stored";
    }
}

TEST_F(ProgramWatchedOnX11, ShowsItsSplashWhileStartingAndClosesItBeforeTheStartWindow)
{
    start(server_.name());
    ASSERT_TRUE(eventually([&] { return readFile(output()).find("The start window is open") != std::string::npos; }))
        << readFile(output()) << readFile(errors());
    Display* display = server_.connection();
    XSync(display, False);
    // The top-level windows shown, in order, and those destroyed again.
    std::vector<Window> mapped;
    std::vector<Window> destroyed;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && std::find(mapped.begin(), mapped.end(), event.xmap.window) == mapped.end())
            mapped.push_back(event.xmap.window);
        else if (event.type == DestroyNotify)
            destroyed.push_back(event.xdestroywindow.window);
    }
    ASSERT_GE(mapped.size(), 2u) << "the splash, then the start window";
    EXPECT_NE(std::find(destroyed.begin(), destroyed.end(), mapped.front()), destroyed.end())
        << "the splash is gone once the start window opens";
    EXPECT_EQ(std::find(destroyed.begin(), destroyed.end(), mapped.back()), destroyed.end());
}

// The number in the environment variable, or the fallback when it is unset or no number.
unsigned environmentNumber(const char* name, unsigned fallback)
{
    const char* text = std::getenv(name);
    char* end = nullptr;
    const unsigned long value = text ? std::strtoul(text, &end, 10) : 0;
    return text && *text && end && !*end ? unsigned(value) : fallback;
}

TEST_P(ProgramUnderRandomInputOnX11, KeepsAnsweringAndQuitsWithStatusZero)
{
    // A longer hunt names its own seed and count of events in the environment.
    std::mt19937 random(environmentNumber("VORN_RANDOM_INPUT_SEED", GetParam()));
    const unsigned events = environmentNumber("VORN_RANDOM_INPUT_EVENTS", 400);
    readServerTime();
    ASSERT_EQ(ping(), Answer::answered) << readFile(errors());
    int starts = 1;
    for (unsigned i = 0; i < events; ++i) {
        // Now and then a burst of events, sent faster than the program takes them; it stops at a
        // file dialog, whose folder is checked before each of its events.
        const unsigned burst = std::uniform_int_distribution<unsigned>(0, 3)(random) == 0 ? 4 : 1;
        sendRandomEvent(random);
        for (unsigned b = 1; b < burst && !showsAFileDialog(); ++b, ++i)
            sendRandomEvent(random);
        const Answer answer = ping();
        if (answer == Answer::ended) {
            // A click reached File/Quit: the program ended as quitting does, and starts again.
            ASSERT_TRUE(WIFEXITED(endStatus_) && WEXITSTATUS(endStatus_) == 0)
                << "ended with status " << endStatus_ << "\n"
                << readFile(errors()) << lastEvents(60);
            ASSERT_LT(++starts, 20) << lastEvents(60);
            window_ = 0;
            start(server_.name());
            ASSERT_TRUE(eventually([&] { return readFile(output()).find("The start window is open") != std::string::npos; }))
                << readFile(errors());
            ASSERT_TRUE(eventually([&] { return (window_ = findStartWindow()) != 0; }));
            trace_.push_back("started again");
            continue;
        }
        ASSERT_EQ(answer, Answer::answered) << "no answer after\n" << lastEvents(60);
        ASSERT_TRUE(keepDialogsInTheTestsFolder()) << "a file dialog stays outside the test's folder\n"
                                                   << lastEvents(60);
    }

    // The quit asked for once every other window is closed; each question it asks (whether to
    // save a project) is answered by its middle button.
    for (int round = 0; round < 10 && pid_ > 0; ++round) {
        for (Window shown : shownWindows())
            if (shown != window_)
                sendKey(shown, XK_Escape, 0);
        if (ping() != Answer::answered)
            break;
        trace_.push_back("quit");
        sendKey(window_, XK_q, ControlMask);
        Answer answer = ping();
        for (int question = 0; question < 20 && answer == Answer::answered; ++question) {
            const std::vector<Window> shown = shownWindows();
            if (shown.empty() || shown.back() == window_)
                break;
            answerWithTheMiddleButton(shown.back());
            answer = ping();
            ASSERT_TRUE(answer != Answer::answered || keepDialogsInTheTestsFolder()) << lastEvents(60);
        }
        if (answer != Answer::answered)
            break;
    }
    ASSERT_EQ(pid_, 0) << "the program did not quit\n" << lastEvents(60);
    EXPECT_TRUE(WIFEXITED(endStatus_) && WEXITSTATUS(endStatus_) == 0)
        << "ended with status " << endStatus_ << "\n"
        << readFile(errors()) << lastEvents(60);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ProgramUnderRandomInputOnX11, ::testing::Values(1u, 2u, 3u, 4u, 5u));

} // namespace vorn
