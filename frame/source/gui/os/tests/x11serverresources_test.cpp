// Tests of what the X server keeps for the X11 display: a round of a user's work (a window
// opened and closed, a cursor set, a window resized, a copy) leaves the server holding no more
// for the program after many rounds than after one.
#include "gui/os/x11backend.h"

#include "base/x11connection.h"
#include "gui/os/osclipboard.h"
#include "gui/os/osgraphics.h"
#include "gui/os/osregion.h"
#include "gui/os/tests/privatexserver.h"
#include "gui/os/tests/x11windowpixels.h"
#include "gui/os/tests/xclientresources.h"

#include "xdisplayproxy.h"

// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn {

namespace {

// The handler is a plain function that gets only the connection and the error, so what it notes
// goes into a global. SetUp empties it for each test, and TearDown reports whatever is left in it
// as failures.
std::vector<X11Error> gErrors;

void noteError(Display*, const X11Error& error)
{
    gErrors.push_back(error);
}

// The shared memory segments that the process created and that are still in the system.
std::vector<int> segmentsCreatedBy(pid_t process)
{
    std::vector<int> found;
    std::ifstream table("/proc/sysvipc/shm");
    std::string header;
    // The heading row has to go first: read as numbers, its words would fail the stream and end
    // the loop before the first segment.
    std::getline(table, header);
    long key = 0, id = 0, size = 0;
    int perms = 0;
    pid_t creator = 0;
    std::string rest;
    // The first five columns are key, id, permissions, size and creator; getline then swallows the
    // rest of the row, so that the next pass starts at a key again. If the table cannot be opened,
    // the loop ends at once and the list is empty, as it is when no segment is left.
    while (table >> key >> id >> perms >> size >> creator && std::getline(table, rest))
        if (creator == process)
            found.push_back(int(id));
    return found;
}

// Fills whatever area it is asked to paint with one colour. Its parts 40, 80 and 120 are 0x28,
// 0x50 and 0x78, the 0x285078 that the last test reads back from the server.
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

// A window of the style over the client area given, untitled, in the parent where one is given.
OsWindowParams windowParams(uint32_t style, const Rect& rect, OsWindow* parent = nullptr)
{
    OsWindowParams params;
    params.style = style;
    params.clientRect = rect;
    params.parent = parent;
    return params;
}

// Gives each test an X server of its own. The display under test is one client of it;
// server_.connection() is another, used to count resources and to act as a different program.
// Whatever error the server sends to the display fails the test in TearDown, even if the test body
// checks nothing of the kind.
class X11ServerResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed assertion here keeps the test body from running, but TearDown still
        // runs, which is why it checks display_ before using it.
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
            // Errors come back asynchronously, so the list is complete only once the server has
            // handled everything the display sent.
            settle();
            for (const X11Error& error : gErrors)
                ADD_FAILURE() << "the server refused request " << error.request << " with error " << error.code;
        }
        stopRoutingX11Errors(errorRoute_);
    }

    // Returns null if the window could not be made, which callers check. The rectangle is in the
    // parent's or the screen's coordinates while the invalidated area starts at 0, 0: Rect(10, 10,
    // 210, 160) gives an area of 200 by 150. Settling makes the window paint, so that what
    // painting needs is part of the round too.
    std::unique_ptr<OsWindow> openWindow(uint32_t style, const Rect& rect, OsWindow* parent = nullptr)
    {
        OsWindowParams params = windowParams(style, rect, parent);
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
        // Handling events can cause further ones, hence several passes. The XSync after them
        // returns only when the server has carried out all requests sent so far and their errors
        // have arrived.
        for (int i = 0; i < 3; ++i)
            display_->processEvents(0);
        XSync(display_->display(), False);
    }
    std::map<std::string, long> held()
    {
        // The count is asked for over another connection, so the display's requests must be
        // finished first; otherwise resources whose release is still under way would be counted.
        settle();
        return XClientResources::count(server_.connection());
    }
    // Runs the round once, counts, runs it rounds - 1 times more and counts again.
    void expectNoGrowth(const std::function<void()>& round, int rounds = 25)
    {
        // What the display makes once and keeps is already in the first count, so only growth per
        // round shows: one resource left behind in each of 25 rounds would give 24 more. A failed
        // ASSERT inside a round leaves just that round's lambda; the remaining rounds still run.
        round();
        const std::map<std::string, long> once = held();
        for (int i = 1; i < rounds; ++i)
            round();
        const std::map<std::string, long> after = held();
        EXPECT_EQ(after, once) << "after one round: " << XClientResources::describe(once)
                               << "\nafter " << rounds << ": " << XClientResources::describe(after);
    }

    // Declared before display_ and so destroyed after it: the display closes its connection while
    // the server is still running.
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
        // The owned window and the child go before their parent, which is destroyed last when the
        // lambda ends.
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
        // The X server destroys subwindows along with their parent, so the child object outlives
        // its server window. A request it then made for that window would come back as an error
        // and fail the test in TearDown.
        window.reset();
        child.reset();
    });
}

TEST_F(X11ServerResources, AWindowThatAnotherProgramDestroyedIsNotDestroyedAgain)
{
    // Both windows report to this one listener, so the expected count of 1 also means that the
    // child asked for no close of its own in that pass.
    struct Closer : Painter
    {
        void onCloseRequest(OsWindow&) override { ++closes; }
        int closes = 0;
    } closer;
    std::unique_ptr<OsWindow> window =
        display_->createWindow(windowParams(OsWindowStyle::kCaption, Rect(10, 10, 210, 160)), &closer);
    ASSERT_NE(window, nullptr);
    std::unique_ptr<OsWindow> child =
        display_->createWindow(windowParams(OsWindowStyle::kChild, Rect(5, 5, 105, 55), window.get()), &closer);
    ASSERT_NE(child, nullptr);
    window->show(OsShowCommand::show);
    child->show(OsShowCommand::show);
    settle();
    // Any client may destroy a window whose id it knows; going through the other connection makes
    // this look like a different program. The child's window goes with it.
    XDestroyWindow(server_.connection(), Window(window->nativeHandle()));
    XSync(server_.connection(), False);
    for (int i = 0; i < 100 && closer.closes == 0; ++i)
        display_->processEvents(10);
    EXPECT_EQ(closer.closes, 1) << "the top-level window closes as by its close box";
    // Until here the server may refuse what the display asks of the window it learns is gone;
    // from here on nothing: the windows' destruction asks for no window again.
    settle();
    // Cleared only after settling, since an error still on its way would otherwise be counted
    // against the destruction below.
    gErrors.clear();
    child.reset();
    window.reset();
}

TEST_F(X11ServerResources, ResizingAndRedrawingAWindowLeavesNothing)
{
    std::unique_ptr<OsWindow> window = openWindow(OsWindowStyle::kCaption, Rect(10, 10, 210, 160));
    ASSERT_NE(window, nullptr);
    int step = 0;
    expectNoGrowth([&] {
        ++step;
        // The size changes on each step: the width grows by 0 to 60 and the height by 0 to 40.
        // Step 1 gives a client area of 210 by 160 and step 25 one of 240 by 150. The pairs repeat
        // only after 35 steps, so 25 rounds use 25 different sizes.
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
        // The window stays open through all rounds, so growth can come only from the band and the
        // shape. Settling before the band is taken away lets it be shown and painted first.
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
        // One value per pixel, 16 times 16; the planes below hold one bit per pixel, 16 rows of 2
        // bytes, hence 32.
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
        // Ends the round with no cursor object set on the window. The empty pointer is typed
        // because setCursor also takes a name, so a bare nullptr would not say which is meant.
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
        // The text is one byte longer in each round, from 101 bytes in the first to 125 in the
        // last, so no two copies are alike.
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
            // The first point lies outside the window's client area and the second inside it, so
            // the drag both passes over empty screen and enters a window.
            drag->moveTo(Point(400, 300), 0);
            drag->moveTo(Point(50, 50), 0);
            settle();
        }
    });
}

// Where the server has MIT-SHM, a window's image reaches it through a segment the server holds.
TEST_F(X11ServerResources, AWindowsImageGoesThroughSharedMemory)
{
    int shmOpcode = 0, firstEvent = 0, firstError = 0;
    if (!XQueryExtension(server_.connection(), "MIT-SHM", &shmOpcode, &firstEvent, &firstError))
        GTEST_SKIP() << "the X server has no MIT-SHM extension";
    // Indexing the map yields 0 for a type the server holds none of, so this also works before the
    // first segment exists.
    const long before = held()["ShmSeg"];
    std::unique_ptr<OsWindow> window = openWindow(OsWindowStyle::kCaption, Rect(10, 10, 210, 160));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(held()["ShmSeg"], before + 1);
}

// A program that ends while the server has not yet taken its window's shared memory (killed, or
// crashed while the server is slow to answer) leaves no segment in the system behind it.
TEST_F(X11ServerResources, AProgramEndedWhileItsWindowsSharedMemoryIsAttachedLeavesNoSegment)
{
    int shmOpcode = 0, firstEvent = 0, firstError = 0;
    if (!XQueryExtension(server_.connection(), "MIT-SHM", &shmOpcode, &firstEvent, &firstError))
        GTEST_SKIP() << "the X server has no MIT-SHM extension";
    // The attach request's head: the extension's opcode, ShmAttach (1) and its length of four units.
    const std::string attach = {char(shmOpcode), 1, 4, 0};
    // Set by the proxy's filter while this thread sleeps in the loop below, hence atomic; tail is
    // used by the filter alone.
    std::atomic<bool> held{false};
    std::string tail;
    // Passes on what the program sends up to its first attach, and from there on holds it back,
    // as a server that has not answered yet.
    XDisplayProxy proxy(
        server_.name(), 620,
        [&](const char* bytes, size_t count, int to) {
            if (held)
                return true;
            // The head may be split between two chunks, so the search runs over the end of the
            // earlier bytes plus the new ones. With 3 bytes kept and the head found at 43, the
            // first 40 bytes of this chunk still go out. If the head starts at or before the kept
            // length, nothing of this chunk is sent, and the server waits for the rest of a
            // request it has at most begun.
            const size_t kept = tail.size();
            tail.append(bytes, count);
            const size_t at = tail.find(attach);
            if (at == std::string::npos) {
                // Keeps the last 3 bytes, one less than the head, which is enough to recognise a
                // split one. The min keeps the unsigned subtraction from wrapping when fewer bytes
                // have been seen.
                tail.erase(0, tail.size() - std::min(tail.size(), attach.size() - 1));
                return XDisplayProxy::sendAll(bytes, count, to);
            }
            held = true;
            return at <= kept || XDisplayProxy::sendAll(bytes, at - kept, to);
        },
        &XDisplayProxy::sendAll);
    ASSERT_TRUE(proxy.isOpen());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which runs no destructors: its display is not closed in an
    // orderly way, and the server and proxy objects it inherited from the test are left alone.
    if (child == 0) {
        std::unique_ptr<X11Display> display = X11Display::open(proxy.name().c_str());
        OsWindowParams params;
        params.clientRect = Rect(0, 0, 300, 200);
        if (display)
            display->createWindow(params, nullptr);
        ::_exit(0);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits until the attach has been held back, the 20 seconds are over or the child has ended by
    // itself; waitpid with WNOHANG returns 0 as long as it is running.
    while (!held && std::chrono::steady_clock::now() < end && ::waitpid(child, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool attaching = held;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const std::vector<int> left = segmentsCreatedBy(child);
    // Removed before the assertions, so that even a failing test leaves no segment in the system.
    for (int id : left)
        ::shmctl(id, IPC_RMID, nullptr);
    // Had the child never come as far as attaching, an empty list would prove nothing.
    ASSERT_TRUE(attaching) << "the program asked the server to attach its window's memory";
    EXPECT_EQ(left, std::vector<int>{}) << "segments the ended program left in the system";
}

// A server that has MIT-SHM but cannot reach the program's memory (one on another machine, which
// looks for the segment among its own) refuses the attach: the window shows what it paints all
// the same, and the segment it made goes with the refusal.
TEST_F(X11ServerResources, AWindowWhoseSharedMemoryTheServerRefusesShowsItsPixelsAndLeavesNoSegment)
{
    int shmOpcode = 0, firstEvent = 0, firstError = 0;
    if (!XQueryExtension(server_.connection(), "MIT-SHM", &shmOpcode, &firstEvent, &firstError))
        GTEST_SKIP() << "the X server has no MIT-SHM extension";
    // The attach request's head; the segment's id follows the server's id for it, 8 bytes on.
    const std::string attach = {char(shmOpcode), 1, 4, 0};
    std::atomic<int> rewritten{0};
    XDisplayProxy proxy(
        server_.name(), 660,
        [&](const char* bytes, size_t count, int to) {
            std::string sent(bytes, count);
            // The request is 16 bytes long: the head, the server's id, the segment's id at 8 and
            // one more unit. It is changed only when it lies whole in the chunk, and the search
            // goes on behind it.
            for (size_t at = sent.find(attach); at != std::string::npos && at + 16 <= sent.size();
                 at = sent.find(attach, at + 16)) {
                // Four bytes of 0xFF make the id -1, which no segment has, so the server's attach
                // fails. The length stays the same, so the requests that follow remain readable.
                std::memset(&sent[at + 8], 0xFF, 4);
                ++rewritten;
            }
            return XDisplayProxy::sendAll(sent.data(), sent.size(), to);
        },
        &XDisplayProxy::sendAll);
    ASSERT_TRUE(proxy.isOpen());
    // A second display beside the fixture's. Errors are noted for display_ alone, so the refusal
    // provoked here does not count as a failure in TearDown.
    std::unique_ptr<X11Display> display = X11Display::open(proxy.name().c_str());
    ASSERT_NE(display, nullptr);
    // Counts paints so that the loop below can stop at the first one. It is declared before the
    // window and therefore outlives it.
    struct Counter : Painter
    {
        void onPaint(OsWindow& window, OsGraphics& g, const Rect& area) override
        {
            Painter::onPaint(window, g, area);
            ++paints;
        }
        int paints = 0;
    } painter;
    std::unique_ptr<OsWindow> window =
        display->createWindow(windowParams(OsWindowStyle::kCaption, Rect(10, 10, 210, 160)), &painter);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(rewritten.load(), 1) << "the program asked the server to attach its window's memory";
    window->show(OsShowCommand::show);
    window->invalidate(Rect(0, 0, 200, 150));
    for (int i = 0; i < 100 && painter.paints == 0; ++i)
        display->processEvents(10);
    ASSERT_GT(painter.paints, 0);
    // The paint callback having run does not mean the image has arrived; the extra pass and the
    // XSync bring it to the server before the other connection reads it.
    display->processEvents(0);
    XSync(display->display(), False);
    const X11WindowPixels pixels(server_.connection(), Window(window->nativeHandle()), 100, 100);
    ASSERT_TRUE(pixels.isRead());
    EXPECT_EQ(pixels.rgb(50, 50), 0x285078u);
    // Checked while the window is still open: the segment must go when the attach is refused, not
    // only when the window closes. Here the test's own process is the creator.
    EXPECT_EQ(segmentsCreatedBy(::getpid()), std::vector<int>{});
}

} // namespace

} // namespace vorn
