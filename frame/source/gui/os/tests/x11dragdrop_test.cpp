// Tests of drag and drop with another X client through the XDND protocol: a client of its own
// connection (on a thread of its own, as another program would be) drags into a window of the
// display and takes a drag of the display's; they run only where $DISPLAY opens (for example
// under xvfb-run) and are skipped otherwise.
#include "base/x11connection.h"
#include "gui/os/osclipboard.h"
#include "gui/os/x11backend.h"

// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include "gui/os/tests/selectionreply.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vorn {

namespace {

using Clock = std::chrono::steady_clock;

bool pumpUntil(OsDisplay& display, const std::function<bool()>& done)
{
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
        display.processEvents(10);
        if (done())
            return true;
    }
    return false;
}

// The other program: its own connection and a window of its own.
class OtherClient
{
public:
    explicit OtherClient(const char* name) : dpy_(XOpenDisplay(name))
    {
        if (!dpy_)
            return;
        root_ = DefaultRootWindow(dpy_);
    }
    ~OtherClient()
    {
        if (dpy_) {
            if (window_)
                XDestroyWindow(dpy_, window_);
            XCloseDisplay(dpy_);
        }
    }

    bool isOpen() const { return dpy_ != nullptr; }
    Display* dpy() const { return dpy_; }
    Window window() const { return window_; }
    Atom atom(const char* name) { return XInternAtom(dpy_, name, False); }

    void createWindow(int x, int y, int width, int height, bool aware)
    {
        XSetWindowAttributes attrs{};
        attrs.override_redirect = True;
        attrs.event_mask = PropertyChangeMask;
        window_ = XCreateWindow(dpy_, root_, x, y, unsigned(width), unsigned(height), 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect | CWEventMask, &attrs);
        if (aware) {
            long version = 5;
            XChangeProperty(dpy_, window_, atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&version), 1);
        }
        XMapRaised(dpy_, window_);
        XSync(dpy_, False);
    }

    void send(Window to, const char* type, long d0, long d1 = 0, long d2 = 0, long d3 = 0, long d4 = 0)
    {
        XEvent e;
        std::memset(&e, 0, sizeof(e));
        e.xclient.type = ClientMessage;
        e.xclient.window = to;
        e.xclient.message_type = atom(type);
        e.xclient.format = 32;
        e.xclient.data.l[0] = d0;
        e.xclient.data.l[1] = d1;
        e.xclient.data.l[2] = d2;
        e.xclient.data.l[3] = d3;
        e.xclient.data.l[4] = d4;
        XSendEvent(dpy_, to, False, NoEventMask, &e);
        XFlush(dpy_);
    }

    // A drag of the source entering the window with a file list, and the other type if given.
    void enter(Window to, Window source, const char* alsoType = nullptr)
    {
        send(to, "XdndEnter", long(source), 5L << 24, long(atom("text/uri-list")),
             alsoType ? long(atom(alsoType)) : 0L);
    }

    // The drag of the source at (100, 90) of the screen, proposing the action.
    void moveTo(Window to, Window source, const char* action = "XdndActionCopy")
    {
        send(to, "XdndPosition", long(source), 0, long(100 << 16 | 90), CurrentTime, long(atom(action)));
    }

    void leave(Window to, Window source) { send(to, "XdndLeave", long(source)); }

    // A window of its own, not shown, that a test destroys as its program's end would.
    Window createSourceWindow()
    {
        return XCreateWindow(dpy_, root_, 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, nullptr);
    }

    void destroy(Window window)
    {
        XDestroyWindow(dpy_, window);
        XSync(dpy_, False);
    }

    // The next event of the window; false after five seconds without one.
    bool next(XEvent& event)
    {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            if (XPending(dpy_)) {
                XNextEvent(dpy_, &event);
                return true;
            }
            pollfd fd = {ConnectionNumber(dpy_), POLLIN, 0};
            ::poll(&fd, 1, 20);
        }
        return false;
    }

private:
    Display* dpy_;
    Window root_ = 0;
    Window window_ = 0;
};

// A popup window of the display for the other program's drags, shown; null when none is made.
std::unique_ptr<OsWindow> showDropWindow(X11Display& display)
{
    OsWindowParams params;
    params.clientRect = Rect(40, 40, 240, 190);
    params.style = OsWindowStyle::kPopup;
    std::unique_ptr<OsWindow> window = display.createWindow(params, nullptr);
    if (!window)
        return nullptr;
    window->show(OsShowCommand::showNoActivate);
    for (int i = 0; i < 10; ++i)
        display.processEvents(10);
    return window;
}

// Records what the display reports of the other program's drag and reads its data at the drop.
struct RecordingReceiver : OsDropReceiver
{
    uint32_t dragMove(OsWindow* window, const std::shared_ptr<OsDragData>& data, Point screen,
                      uint32_t allowed) override
    {
        ++moves;
        lastWindow = window;
        lastPoint = screen;
        this->data = data;
        formats = data ? data->formats() : std::vector<std::string>();
        return OsDropEffect::kCopy & allowed;
    }
    void dragLeave() override { ++leaves; }
    uint32_t drop(uint32_t) override
    {
        std::vector<uint8_t> bytes;
        read = data && data->data("text/uri-list", bytes);
        uriList.assign(bytes.begin(), bytes.end());
        dropped = true;
        return OsDropEffect::kCopy;
    }

    std::atomic<int> moves{0};
    int leaves = 0;
    OsWindow* lastWindow = nullptr;
    Point lastPoint;
    std::shared_ptr<OsDragData> data;
    std::vector<std::string> formats;
    bool read = false;
    std::string uriList;
    std::atomic<bool> dropped{false};
};

} // namespace

// The display, the other program's connection and, for the tests that drop into it, a window of
// the display; skipped where $DISPLAY does not open.
class X11DragDrop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* name = std::getenv("DISPLAY");
        display = name && *name ? X11Display::open(name) : nullptr;
        if (!display)
            GTEST_SKIP() << "no X display";
        displayName = name;
        other = std::make_unique<OtherClient>(name);
        ASSERT_TRUE(other->isOpen());
    }

    // Shows the window the other program's drags go to.
    void showTarget()
    {
        window = showDropWindow(*display);
        ASSERT_NE(window, nullptr);
        target = Window(window->nativeHandle());
    }

    // The other program's drag of the source enters the window and moves over it, reported to
    // the receiver; whether the receiver heard of the move.
    bool dragOverTarget(RecordingReceiver& receiver, Window source)
    {
        display->setDropReceiver(&receiver);
        other->enter(target, source);
        other->moveTo(target, source);
        return pumpUntil(*display, [&] { return receiver.moves.load() > 0; });
    }

    std::string displayName;
    std::unique_ptr<X11Display> display;
    std::unique_ptr<OtherClient> other;
    std::unique_ptr<OsWindow> window;
    Window target = 0;
};

// A file list of at least the size: numbered file names, one per line.
std::string fileListOf(size_t size)
{
    std::string list;
    for (int i = 0; list.size() < size; ++i)
        list += "file:///tmp/vorn%20drops/take-" + std::to_string(i) + ".wav\r\n";
    return list;
}

TEST_F(X11DragDrop, AnotherClientsDropReachesTheWindowAndItsDataIsReadWhole)
{
    ASSERT_NO_FATAL_FAILURE(showTarget());

    // The window announces the protocol.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* prop = nullptr;
    ASSERT_EQ(XGetWindowProperty(other->dpy(), Window(window->nativeHandle()), other->atom("XdndAware"), 0, 1, False,
                                 XA_ATOM, &type, &format, &count, &after, &prop),
              Success);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(*reinterpret_cast<long*>(prop), 5);
    XFree(prop);

    struct Case
    {
        const char* name;
        std::string uris;
        // The other program sends the list by increments (INCR), as it must when the list is
        // larger than one request can carry.
        bool byIncrements;
        // The unit width of the answer in one property: longs of format 32 are no list's bytes.
        int unitBits;
    };
    const Case cases[] = {
        {"in one property", "file:///tmp/one.wav\r\nfile:///tmp/two%20words.aif\r\n", false, 8},
        {"by increments", fileListOf(size_t(XMaxRequestSize(other->dpy())) * 4 + 1000), true, 8},
        {"in one property of format 32", "file:///tmp/one.wav\r\nfile:///tmp/two.wav\r\n", false, 32},
    };
    other->createWindow(0, 0, 1, 1, false);
    const Window source = other->window();
    for (const Case& c : cases) {
        RecordingReceiver receiver;
        display->setDropReceiver(&receiver);
        XSetSelectionOwner(other->dpy(), other->atom("XdndSelection"), source, CurrentTime);
        std::atomic<long> statusAccepted{-1};
        std::atomic<long> statusAction{-1};
        std::atomic<long> finishedAccepted{-1};
        std::atomic<bool> served{false};
        std::atomic<int> pieces{0};
        std::thread program([&] {
            constexpr size_t kPiece = 64 * 1024;
            Window incrWindow = 0;
            Atom incrProperty = None;
            size_t offset = 0;
            other->enter(target, source, "UTF8_STRING");
            other->moveTo(target, source);
            XEvent e;
            while (other->next(e)) {
                if (e.type == ClientMessage && e.xclient.message_type == other->atom("XdndStatus")) {
                    statusAccepted = e.xclient.data.l[1] & 1;
                    statusAction = e.xclient.data.l[4];
                    other->send(target, "XdndDrop", long(source), 0, CurrentTime);
                } else if (e.type == SelectionRequest) {
                    XSelectionRequestEvent& r = e.xselectionrequest;
                    Atom answer = None;
                    if (r.target == other->atom("text/uri-list")) {
                        if (c.byIncrements) {
                            // The size first; each deletion of the property asks for a piece.
                            XSelectInput(other->dpy(), r.requestor, PropertyChangeMask);
                            const long size = long(c.uris.size());
                            XChangeProperty(other->dpy(), r.requestor, r.property, other->atom("INCR"), 32,
                                            PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
                            incrWindow = r.requestor;
                            incrProperty = r.property;
                        } else {
                            const int units = c.unitBits == 32 ? int(c.uris.size() / sizeof(long))
                                                               : int(c.uris.size());
                            XChangeProperty(other->dpy(), r.requestor, r.property, r.target, c.unitBits,
                                            PropModeReplace, reinterpret_cast<const unsigned char*>(c.uris.data()),
                                            units);
                        }
                        answer = r.property;
                        served = true;
                    }
                    replyToSelectionRequest(other->dpy(), r, answer);
                } else if (e.type == PropertyNotify && incrWindow && e.xproperty.window == incrWindow &&
                           e.xproperty.atom == incrProperty && e.xproperty.state == PropertyDelete) {
                    // The last piece is empty and ends the transfer.
                    const size_t piece = std::min(kPiece, c.uris.size() - offset);
                    XChangeProperty(other->dpy(), incrWindow, incrProperty, other->atom("text/uri-list"), 8,
                                    PropModeReplace, reinterpret_cast<const unsigned char*>(c.uris.data() + offset),
                                    int(piece));
                    XFlush(other->dpy());
                    offset += piece;
                    ++pieces;
                    if (piece == 0) {
                        XSelectInput(other->dpy(), incrWindow, NoEventMask);
                        incrWindow = 0;
                    }
                } else if (e.type == ClientMessage && e.xclient.message_type == other->atom("XdndFinished")) {
                    finishedAccepted = e.xclient.data.l[1] & 1;
                    return;
                }
            }
        });
        const bool dropped = pumpUntil(*display, [&] { return receiver.dropped.load(); });
        program.join();
        display->setDropReceiver(nullptr);
        ASSERT_TRUE(dropped) << c.name;
        EXPECT_EQ(receiver.lastWindow, window.get()) << c.name;
        EXPECT_EQ(receiver.lastPoint, Point(100, 90)) << c.name;
        EXPECT_EQ(receiver.formats, (std::vector<std::string>{"text/uri-list", "UTF8_STRING"})) << c.name;
        EXPECT_EQ(statusAccepted.load(), 1) << c.name;
        EXPECT_EQ(statusAction.load(), long(other->atom("XdndActionCopy"))) << c.name;
        EXPECT_TRUE(served.load()) << c.name;
        const bool readable = c.unitBits == 8;
        EXPECT_EQ(receiver.read, readable) << c.name;
        const std::string expected = readable ? c.uris : std::string();
        EXPECT_EQ(receiver.uriList.size(), expected.size()) << c.name;
        EXPECT_TRUE(receiver.uriList == expected) << c.name;
        EXPECT_EQ(finishedAccepted.load(), 1) << c.name;
        if (c.byIncrements) {
            EXPECT_GT(pieces.load(), 2) << c.name;
        }
    }
}

// Dragging with Shift held, a file manager proposes a move and lists in XdndActionList the other
// actions it offers; the copy that drops from other programs make is taken where it is listed.
TEST_F(X11DragDrop, AProposedMoveIsAnsweredWithTheCopyTheSourceListsBesideIt)
{
    ASSERT_NO_FATAL_FAILURE(showTarget());
    other->createWindow(0, 0, 1, 1, false);
    const Window source = other->window();

    struct Case
    {
        const char* name;
        bool listed;
        // The type the list is written with: only a list of atoms names actions.
        Atom type;
        bool accepted;
    };
    const Case cases[] = {
        {"listed", true, XA_ATOM, true},
        {"not listed", false, XA_ATOM, false},
        {"listed as cardinals", true, XA_CARDINAL, false},
    };
    for (const Case& c : cases) {
        const Atom listProperty = other->atom("XdndActionList");
        if (c.listed) {
            const long actions[] = {long(other->atom("XdndActionMove")), long(other->atom("XdndActionCopy"))};
            XChangeProperty(other->dpy(), source, listProperty, c.type, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(actions), 2);
        } else {
            XDeleteProperty(other->dpy(), source, listProperty);
        }
        XSync(other->dpy(), False);
        RecordingReceiver receiver;
        display->setDropReceiver(&receiver);
        std::atomic<long> statusAccepted{-1};
        std::atomic<long> statusAction{-1};
        std::thread program([&] {
            other->enter(target, source);
            other->moveTo(target, source, "XdndActionMove");
            XEvent e;
            while (other->next(e)) {
                if (e.type == ClientMessage && e.xclient.message_type == other->atom("XdndStatus")) {
                    statusAction = e.xclient.data.l[4];
                    statusAccepted = e.xclient.data.l[1] & 1;
                    other->leave(target, source);
                    return;
                }
            }
        });
        const bool answered = pumpUntil(*display, [&] { return statusAccepted.load() >= 0; });
        program.join();
        for (int i = 0; i < 5; ++i)
            display->processEvents(10);
        display->setDropReceiver(nullptr);
        ASSERT_TRUE(answered) << c.name;
        EXPECT_EQ(statusAccepted.load(), c.accepted ? 1 : 0) << c.name;
        EXPECT_EQ(statusAction.load(), c.accepted ? long(other->atom("XdndActionCopy")) : 0L) << c.name;
        EXPECT_EQ(receiver.leaves, 1) << c.name;
    }
}

// A file manager killed while it drags over the window sends no leave: the destruction of its
// source window ends the drag for the window's views.
TEST_F(X11DragDrop, ASourceWindowDestroyedDuringTheDragEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(showTarget());
    // The source is a window of its own, destroyed here as its program's end would.
    const Window source = other->createSourceWindow();
    RecordingReceiver receiver;
    const bool moved = dragOverTarget(receiver, source);
    other->destroy(source);
    const bool left = pumpUntil(*display, [&] { return receiver.leaves > 0; });
    display->setDropReceiver(nullptr);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(left);
    EXPECT_EQ(receiver.leaves, 1);
}

// A file manager killed after it sent its enter, before the enter was read here: its source
// window is gone when the drag would watch it, and the drag ends then, as at its destruction.
TEST_F(X11DragDrop, ADragWhoseSourceWindowIsGoneWhenItEntersEndsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(showTarget());
    other->createWindow(0, 0, 1, 1, false);
    const Window gone = other->createSourceWindow();
    RecordingReceiver receiver;
    display->setDropReceiver(&receiver);
    other->enter(target, gone);
    other->moveTo(target, gone);
    other->destroy(gone);
    // A drag of a source still there, read after the first one's messages: it alone moves.
    other->enter(target, other->window());
    other->moveTo(target, other->window());
    const bool moved = pumpUntil(*display, [&] { return receiver.moves.load() > 0; });
    other->leave(target, other->window());
    pumpUntil(*display, [&] { return receiver.leaves > 0; });
    display->setDropReceiver(nullptr);
    ASSERT_TRUE(moved);
    EXPECT_EQ(receiver.moves.load(), 1);
}

// A drag that names a window of this program as its source: the watch on the source's
// destruction leaves the events the window takes selected, during the drag and after it.
TEST_F(X11DragDrop, ADragWhoseSourceIsAWindowOfOursLeavesItsEventsSelected)
{
    ASSERT_NO_FATAL_FAILURE(showTarget());
    const std::unique_ptr<OsWindow> ours = showDropWindow(*display);
    ASSERT_NE(ours, nullptr);
    const Window source = Window(ours->nativeHandle());
    const auto selected = [&] {
        XWindowAttributes attrs;
        return XGetWindowAttributes(display->display(), source, &attrs) ? attrs.your_event_mask : 0L;
    };
    const long before = selected();
    ASSERT_NE(before & KeyPressMask, 0L);
    RecordingReceiver receiver;
    const bool moved = dragOverTarget(receiver, source);
    const long during = selected();
    other->leave(target, source);
    const bool left = pumpUntil(*display, [&] { return receiver.leaves > 0; });
    const long after = selected();
    display->setDropReceiver(nullptr);
    ASSERT_TRUE(moved);
    ASSERT_TRUE(left);
    EXPECT_EQ(during & before, before);
    EXPECT_EQ(after, before);
}

// Another program destroys a window of this program that a drag names as its source: the drag
// ends, and the window still hears of its destruction and closes.
TEST_F(X11DragDrop, AWindowOfOursDestroyedAsADragsSourceEndsTheDragAndStillCloses)
{
    ASSERT_NO_FATAL_FAILURE(showTarget());
    struct Closer : OsWindowListener
    {
        void onCloseRequest(OsWindow&) override { ++closes; }
        int closes = 0;
    } closer;
    OsWindowParams params;
    params.clientRect = Rect(300, 40, 400, 140);
    params.style = OsWindowStyle::kPopup;
    const std::unique_ptr<OsWindow> ours = display->createWindow(params, &closer);
    ASSERT_NE(ours, nullptr);
    const Window source = Window(ours->nativeHandle());
    RecordingReceiver receiver;
    const bool moved = dragOverTarget(receiver, source);
    other->destroy(source);
    const bool closed = pumpUntil(*display, [&] { return closer.closes > 0 && receiver.leaves > 0; });
    display->setDropReceiver(nullptr);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(closed);
    EXPECT_EQ(receiver.leaves, 1);
    EXPECT_EQ(closer.closes, 1);
}

TEST_F(X11DragDrop, DataThatDoesNotComeWithinTheReadTimeFailsWithNoBytesAndTheDropStillFinishes)
{
    // The pieces the other program still sends after the read gave up go to a window that is
    // gone; it carries on, as a program does.
    struct Route
    {
        uint64_t token;
        ~Route() { stopRoutingX11Errors(token); }
    } route{routeX11Errors(other->dpy(), [](Display*, const X11Error&) {})};

    // The receiver reads the data at the drop.
    struct ReadingReceiver : OsDropReceiver
    {
        uint32_t dragMove(OsWindow*, const std::shared_ptr<OsDragData>& dragged, Point, uint32_t allowed) override
        {
            data = dragged;
            return OsDropEffect::kCopy & allowed;
        }
        void dragLeave() override {}
        uint32_t drop(uint32_t) override
        {
            std::vector<uint8_t> bytes;
            read = data && data->data("text/uri-list", bytes);
            size = bytes.size();
            capacity = bytes.capacity();
            dropped = true;
            return OsDropEffect::kCopy;
        }

        std::shared_ptr<OsDragData> data;
        bool read = true;
        size_t size = SIZE_MAX;
        size_t capacity = SIZE_MAX;
        std::atomic<bool> dropped{false};
    };

    // Each piece is one byte, which is no progress, sent the delay after the deletion that asks
    // for it; the empty piece that ends the transfer follows the last at once.
    struct Case
    {
        const char* name;
        int32_t readMs;
        std::vector<int> delaysMs;
    };
    const Case cases[] = {
        {"a piece every 100 ms for four seconds", 500, std::vector<int>(40, 100)},
        // The read's time is longer than the wait for one piece, so that the wait gives up.
        {"two pieces, then one after more than the wait for a piece", 3000, {100, 100, 1500}},
    };
    other->createWindow(0, 0, 1, 1, false);
    const Window source = other->window();
    for (const Case& c : cases) {
        const std::unique_ptr<X11Display> reading = X11Display::open(displayName.c_str(), nullptr, c.readMs);
        ASSERT_NE(reading, nullptr) << c.name;
        const std::unique_ptr<OsWindow> readingWindow = showDropWindow(*reading);
        ASSERT_NE(readingWindow, nullptr) << c.name;
        const Window readingTarget = Window(readingWindow->nativeHandle());
            const int pieces = int(c.delaysMs.size());
        ReadingReceiver receiver;
        reading->setDropReceiver(&receiver);
        XSetSelectionOwner(other->dpy(), other->atom("XdndSelection"), source, CurrentTime);
        std::atomic<bool> finished{false};
        std::atomic<int> sent{0};
        std::thread program([&] {
            Window incrWindow = 0;
            Atom incrProperty = None;
            auto due = Clock::time_point::max();
            other->enter(readingTarget, source);
            other->moveTo(readingTarget, source);
            const auto end = Clock::now() + std::chrono::seconds(10);
            while (Clock::now() < end) {
                while (XPending(other->dpy())) {
                    XEvent e;
                    XNextEvent(other->dpy(), &e);
                    if (e.type == ClientMessage && e.xclient.message_type == other->atom("XdndStatus")) {
                        other->send(readingTarget, "XdndDrop", long(source), 0, CurrentTime);
                    } else if (e.type == SelectionRequest) {
                        XSelectionRequestEvent& r = e.xselectionrequest;
                        XSelectInput(other->dpy(), r.requestor, PropertyChangeMask);
                        const long size = pieces;
                        XChangeProperty(other->dpy(), r.requestor, r.property, other->atom("INCR"), 32,
                                        PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
                        incrWindow = r.requestor;
                        incrProperty = r.property;
                        replyToSelectionRequest(other->dpy(), r, r.property);
                    } else if (e.type == PropertyNotify && incrWindow && e.xproperty.window == incrWindow &&
                               e.xproperty.atom == incrProperty && e.xproperty.state == PropertyDelete) {
                        if (sent < pieces) {
                            due = Clock::now() + std::chrono::milliseconds(c.delaysMs[size_t(sent.load())]);
                        } else {
                            XChangeProperty(other->dpy(), incrWindow, incrProperty, other->atom("text/uri-list"), 8,
                                            PropModeReplace, nullptr, 0);
                            XFlush(other->dpy());
                        }
                    } else if (e.type == ClientMessage && e.xclient.message_type == other->atom("XdndFinished")) {
                        finished = true;
                        return;
                    }
                }
                if (Clock::now() >= due) {
                    XChangeProperty(other->dpy(), incrWindow, incrProperty, other->atom("text/uri-list"), 8,
                                    PropModeReplace, reinterpret_cast<const unsigned char*>("x"), 1);
                    XFlush(other->dpy());
                    ++sent;
                    due = Clock::time_point::max();
                }
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
                pollfd fd = {ConnectionNumber(other->dpy()), POLLIN, 0};
                ::poll(&fd, 1, int(std::clamp<int64_t>(left.count(), 0, 20)));
            }
        });
        const bool dropped = pumpUntil(*reading, [&] { return receiver.dropped.load(); });
        program.join();
        // The errors of those pieces are read while they are still passed over.
        XSync(other->dpy(), False);
        reading->setDropReceiver(nullptr);
        ASSERT_TRUE(dropped) << c.name;
        EXPECT_GE(sent.load(), 2) << c.name << ": the pieces began to come";
        EXPECT_FALSE(receiver.read) << c.name;
        EXPECT_EQ(receiver.size, 0u) << c.name;
        EXPECT_EQ(receiver.capacity, 0u) << c.name << ": the pieces read are freed";
        EXPECT_TRUE(finished.load()) << c.name;
    }
}

TEST_F(X11DragDrop, OurDragDropsIntoAnotherClientWhichReadsTheData)
{
    other->createWindow(300, 300, 200, 200, true);
    const Window target = other->window();

    auto content = std::make_shared<OsClipboardContent>();
    const std::string text = "dragged \xE2\x99\xAA";
    content->formats.emplace_back("UTF8_STRING", std::vector<uint8_t>(text.begin(), text.end()));
    content->formats.emplace_back("text/uri-list", std::vector<uint8_t>{'x'});
    std::unique_ptr<OsForeignDrag> drag =
        display->beginForeignDrag(content, OsDropEffect::kCopy | OsDropEffect::kMove);
    ASSERT_NE(drag, nullptr);

    std::atomic<int> positions{0};
    std::atomic<bool> entered{false};
    std::string received;
    std::vector<std::string> types;
    std::thread program([&] {
        XEvent e;
        Window source = 0;
        while (other->next(e)) {
            if (e.type == ClientMessage && e.xclient.message_type == other->atom("XdndEnter")) {
                source = Window(e.xclient.data.l[0]);
                for (int i = 2; i < 5; ++i)
                    if (e.xclient.data.l[i])
                        if (char* n = XGetAtomName(other->dpy(), Atom(e.xclient.data.l[i]))) {
                            types.emplace_back(n);
                            XFree(n);
                        }
                entered = true;
            } else if (e.type == ClientMessage && e.xclient.message_type == other->atom("XdndPosition")) {
                ++positions;
                other->send(source, "XdndStatus", long(target), 1 | 2, 0, 0, long(other->atom("XdndActionCopy")));
            } else if (e.type == ClientMessage && e.xclient.message_type == other->atom("XdndDrop")) {
                XConvertSelection(other->dpy(), other->atom("XdndSelection"), other->atom("UTF8_STRING"),
                                  other->atom("TAKEN"), target, Time(e.xclient.data.l[2]));
                XFlush(other->dpy());
            } else if (e.type == SelectionNotify) {
                if (e.xselection.property != None) {
                    Atom type = None;
                    int format = 0;
                    unsigned long count = 0, after = 0;
                    unsigned char* data = nullptr;
                    XGetWindowProperty(other->dpy(), target, e.xselection.property, 0, LONG_MAX / 4, True,
                                       AnyPropertyType, &type, &format, &count, &after, &data);
                    if (data) {
                        received.assign(reinterpret_cast<char*>(data), count);
                        XFree(data);
                    }
                }
                other->send(source, "XdndFinished", long(target), 1, long(other->atom("XdndActionCopy")));
                return;
            }
        }
    });

    EXPECT_FALSE(drag->moveTo(Point(100, 100), 0)) << "no target there";
    EXPECT_TRUE(drag->moveTo(Point(350, 360), 0));
    EXPECT_TRUE(pumpUntil(*display, [&] { return drag->effect() == OsDropEffect::kCopy; }));
    EXPECT_EQ(drag->drop(), OsDropEffect::kCopy);
    program.join();
    EXPECT_TRUE(entered.load());
    EXPECT_GE(positions.load(), 1);
    EXPECT_EQ(types, (std::vector<std::string>{"UTF8_STRING", "text/uri-list"}));
    EXPECT_EQ(received, text);
}

} // namespace vorn
