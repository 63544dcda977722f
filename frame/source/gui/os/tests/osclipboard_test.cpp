// Tests of the X selection clipboard between two clipboards of one X server: formats small and
// large (by increments) offered by one and read by the other, and the clipboard of the process
// where its serving thread cannot be made; they run only where $DISPLAY opens.
#include "gui/os/osclipboard.h"

// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include "gui/os/tests/selectionreply.h"
#include "gui/os/x11backend.h"
#include "gui/os/x11window.h"

#include "addressspacelimit.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorn {

namespace {

class OsClipboardX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* name = std::getenv("DISPLAY");
        owner = OsClipboard::open(name);
        reader = OsClipboard::open(name);
        if (!owner->usesDisplay() || !reader->usesDisplay())
            GTEST_SKIP() << "no X display";
    }

    // Content of one format whose bytes count through 0..250.
    static std::shared_ptr<OsClipboardContent> contentOf(const char* format, size_t size)
    {
        auto content = std::make_shared<OsClipboardContent>();
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i % 251);
        content->formats.push_back({format, std::move(bytes)});
        return content;
    }

    std::unique_ptr<OsClipboard> owner;
    std::unique_ptr<OsClipboard> reader;
};

TEST_F(OsClipboardX11Test, SmallAndLargeFormatsReadBackWhole)
{
    // Below, at and well above the size that goes by increments.
    for (size_t size : {size_t(1000), size_t(256 * 1024), size_t(3 * 1024 * 1024 + 17)}) {
        const auto content = contentOf("application/x-vorn-test", size);
        ASSERT_NE(owner->setContent(content), 0u);
        uint64_t identity = 0;
        std::vector<std::string> formats;
        ASSERT_TRUE(reader->foreignFormats(identity, formats)) << size;
        EXPECT_NE(std::find(formats.begin(), formats.end(), "application/x-vorn-test"), formats.end())
            << "a large format is offered too";
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(reader->foreignData("application/x-vorn-test", bytes)) << size;
        EXPECT_EQ(bytes, content->formats[0].second) << size;
    }
}

TEST_F(OsClipboardX11Test, LargeTransfersFollowEachOtherAndAnUnofferedFormatFails)
{
    const auto content = contentOf("text/plain", 600 * 1024);
    ASSERT_NE(owner->setContent(content), 0u);
    for (int round = 0; round < 2; ++round) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(reader->foreignData("text/plain", bytes)) << round;
        EXPECT_EQ(bytes.size(), content->formats[0].second.size());
    }
    std::vector<uint8_t> none;
    EXPECT_FALSE(reader->foreignData("image/png", none));
    EXPECT_TRUE(none.empty());
}

// A requestor of its own connection that asks for the clipboard step by step, as another
// program does.
class RawRequestor
{
public:
    explicit RawRequestor(const char* name) : display_(XOpenDisplay(name))
    {
        if (!display_)
            return;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, InputOnly,
                                CopyFromParent, 0, nullptr);
        XSelectInput(display_, window_, PropertyChangeMask);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        incr_ = XInternAtom(display_, "INCR", False);
        property_ = XInternAtom(display_, "VORN_TEST_PROPERTY", False);
    }
    ~RawRequestor()
    {
        if (display_) {
            XDestroyWindow(display_, window_);
            XCloseDisplay(display_);
        }
    }

    bool isOpen() const { return display_ != nullptr; }

    // Asks for the format into the one property; true when the owner answered with increments,
    // whose announcement is then deleted so that the first piece comes.
    bool askByIncrements(const char* format)
    {
        XConvertSelection(display_, clipboard_, XInternAtom(display_, format, False), property_, window_,
                          CurrentTime);
        XEvent event;
        if (!waitFor(SelectionNotify, event) || event.xselection.property != property_)
            return false;
        // The property events of the announcement came before the answer.
        XSync(display_, False);
        while (XCheckTypedWindowEvent(display_, window_, PropertyNotify, &event)) {
        }
        Atom type = None;
        read(type, True);
        return type == incr_;
    }

    // Asks for the format; true when the owner answered with the data in the property.
    bool ask(const char* format)
    {
        XConvertSelection(display_, clipboard_, XInternAtom(display_, format, False), property_, window_,
                          CurrentTime);
        XEvent event;
        return waitFor(SelectionNotify, event) && event.xselection.property == property_;
    }

    // Sends the owner a request for the format on behalf of a window that no longer exists, as
    // arrives when a requestor goes away before it is answered.
    void askForAWindowThatIsGone(const char* format)
    {
        const Window gone = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, InputOnly,
                                          CopyFromParent, 0, nullptr);
        XDestroyWindow(display_, gone);
        XEvent event;
        std::memset(&event, 0, sizeof(event));
        XSelectionRequestEvent& request = event.xselectionrequest;
        request.type = SelectionRequest;
        request.owner = XGetSelectionOwner(display_, clipboard_);
        request.requestor = gone;
        request.selection = clipboard_;
        request.target = XInternAtom(display_, format, False);
        request.property = property_;
        request.time = CurrentTime;
        XSendEvent(display_, request.owner, False, NoEventMask, &event);
        XSync(display_, False);
    }

    // Waits for the next piece and takes it (deleting it asks for the one after); false when
    // no piece comes.
    bool nextPiece(std::vector<uint8_t>& piece)
    {
        Atom type = None;
        if (!waitForPiece())
            return false;
        piece = read(type, True);
        return type != None;
    }

    // Reads the next piece without deleting it, as a requestor that stops does.
    std::vector<uint8_t> peekPiece()
    {
        Atom type = None;
        return waitForPiece() ? read(type, False) : std::vector<uint8_t>();
    }

private:
    bool waitForPiece()
    {
        XEvent event;
        do {
            if (!waitFor(PropertyNotify, event))
                return false;
        } while (event.xproperty.atom != property_ || event.xproperty.state != PropertyNewValue);
        return true;
    }

    std::vector<uint8_t> read(Atom& type, Bool remove)
    {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<uint8_t> bytes;
        if (XGetWindowProperty(display_, window_, property_, 0, LONG_MAX / 4, remove, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            if (format == 8)
                bytes.assign(data, data + count);
            XFree(data);
        }
        XFlush(display_);
        return bytes;
    }

    // The next event of the type for the window; false when none comes within a few seconds.
    bool waitFor(int type, XEvent& event)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!XCheckTypedWindowEvent(display_, window_, type, &event)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fd = {ConnectionNumber(display_), POLLIN, 0};
            ::poll(&fd, 1, int(left.count()));
            XEventsQueued(display_, QueuedAfterReading);
        }
        return true;
    }

    Display* display_ = nullptr;
    Window window_ = None;
    Atom clipboard_ = None;
    Atom incr_ = None;
    Atom property_ = None;
};

TEST_F(OsClipboardX11Test, ARequestorThatAsksAgainIntoTheSamePropertyGetsTheWholeContent)
{
    const auto content = contentOf("application/x-vorn-test", 1024 * 1024);
    ASSERT_NE(owner->setContent(content), 0u);
    RawRequestor requestor(std::getenv("DISPLAY"));
    ASSERT_TRUE(requestor.isOpen());

    // The first transfer stops after its first piece.
    ASSERT_TRUE(requestor.askByIncrements("application/x-vorn-test"));
    EXPECT_FALSE(requestor.peekPiece().empty());

    ASSERT_TRUE(requestor.askByIncrements("application/x-vorn-test"));
    std::vector<uint8_t> bytes;
    for (;;) {
        std::vector<uint8_t> piece;
        ASSERT_TRUE(requestor.nextPiece(piece)) << "after " << bytes.size() << " bytes";
        if (piece.empty())
            break;
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    ASSERT_EQ(bytes.size(), content->formats[0].second.size());
    EXPECT_TRUE(bytes == content->formats[0].second) << "the pieces come in order from the start";
}

TEST_F(OsClipboardX11Test, AStalledTransferIsDroppedWithTheContentItKeepsOnceItsTimeHasPassed)
{
    const char* name = std::getenv("DISPLAY");
    struct Case
    {
        const char* name;
        int32_t stalledTransferMs;
        bool dropped;
    };
    const Case cases[] = {
        {"before its time", OsClipboard::kStalledTransferMs, false},
        {"after its time", 0, true},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<OsClipboard> clipboard = OsClipboard::open(name, c.stalledTransferMs);
        ASSERT_TRUE(clipboard->usesDisplay()) << c.name;
        std::shared_ptr<OsClipboardContent> content = contentOf("application/x-vorn-test", 1024 * 1024);
        const std::weak_ptr<OsClipboardContent> kept = content;
        ASSERT_NE(clipboard->setContent(std::move(content)), 0u) << c.name;

        // The requestor takes the announcement and no piece after it.
        RawRequestor requestor(name);
        ASSERT_TRUE(requestor.isOpen());
        ASSERT_TRUE(requestor.askByIncrements("application/x-vorn-test")) << c.name;
        // The clipboard lets go of the content: only the transfer still keeps it.
        ASSERT_NE(clipboard->setContent(contentOf("text/plain", 10)), 0u) << c.name;
        if (!c.dropped) {
            EXPECT_FALSE(kept.expired()) << c.name;
            continue;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!kept.expired() && std::chrono::steady_clock::now() < end)
            ::poll(nullptr, 0, 2);
        EXPECT_TRUE(kept.expired()) << c.name;
    }
}

// Another program that owns the clipboard over a connection of its own and answers each request
// through the function given (which writes the property and answers it, or None to refuse) on a
// thread of its own until it is destroyed.
class ForeignOwner
{
public:
    using Answer = std::function<Atom(Display*, const XSelectionRequestEvent&)>;

    explicit ForeignOwner(Answer answer) : display_(XOpenDisplay(std::getenv("DISPLAY"))), answer_(std::move(answer))
    {
        if (!display_)
            return;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, InputOnly,
                                CopyFromParent, 0, nullptr);
        XSetSelectionOwner(display_, XInternAtom(display_, "CLIPBOARD", False), window_, CurrentTime);
        XSync(display_, False);
        thread_ = std::thread([this] { serve(); });
    }
    ~ForeignOwner()
    {
        if (!display_)
            return;
        stop_ = true;
        thread_.join();
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }

    bool isOpen() const { return display_ != nullptr; }

private:
    void serve()
    {
        while (!stop_) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == SelectionRequest)
                    replyToSelectionRequest(display_, event.xselectionrequest,
                                            answer_(display_, event.xselectionrequest));
            }
            pollfd fd = {ConnectionNumber(display_), POLLIN, 0};
            ::poll(&fd, 1, 20);
        }
    }

    Display* display_;
    Answer answer_;
    Window window_ = None;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(OsClipboardX11Test, AnAnswerInUnitsWiderThanBytesFailsWithNoBytes)
{
    // Another program owns the clipboard and answers the format in units of 32 bits.
    ForeignOwner program([](Display* dpy, const XSelectionRequestEvent& r) -> Atom {
        const Atom longs = XInternAtom(dpy, "application/x-vorn-longs", False);
        if (r.target != longs)
            return None;
        const long units[4] = {1, 2, 3, 4};
        XChangeProperty(dpy, r.requestor, r.property, longs, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(units), 4);
        return r.property;
    });
    ASSERT_TRUE(program.isOpen());
    std::vector<uint8_t> bytes = {1, 2, 3};
    EXPECT_FALSE(reader->foreignData("application/x-vorn-longs", bytes));
    EXPECT_TRUE(bytes.empty());
}

// Each target named may cost a round trip to the server for its name: an owner naming a great many
// would hold the reading thread for as long as it likes, so only the first ones are taken.
TEST_F(OsClipboardX11Test, AVeryLongListOfTargetsIsReadOnlyToItsLimit)
{
    constexpr size_t named = OsClipboard::kMaxForeignFormats * 8;
    ForeignOwner program([](Display* dpy, const XSelectionRequestEvent& r) -> Atom {
        if (r.target != XInternAtom(dpy, "TARGETS", False))
            return None;
        std::vector<long> atoms(named, long(XInternAtom(dpy, "application/x-vorn-filler", False)));
        atoms[0] = long(XInternAtom(dpy, "text/plain", False));
        XChangeProperty(dpy, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
        return r.property;
    });
    ASSERT_TRUE(program.isOpen());
    uint64_t identity = 0;
    std::vector<std::string> formats;
    ASSERT_TRUE(reader->foreignFormats(identity, formats));
    EXPECT_LE(formats.size(), OsClipboard::kMaxForeignFormats);
    ASSERT_FALSE(formats.empty());
    EXPECT_EQ(formats.front(), "text/plain");
}

TEST_F(OsClipboardX11Test, ErrorsOnTheClipboardsConnectionsDoNotReachADisplayOpenedAfterIt)
{
    const char* name = std::getenv("DISPLAY");
    const std::unique_ptr<X11Display> display = X11Display::open(name);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(owner->setContent(contentOf("text/plain", 100)), 0u);
    RawRequestor requestor(name);
    ASSERT_TRUE(requestor.isOpen());

    x11::lastXError = 0;
    // The answer to the gone window fails on the owner's connection. The owner reads that error
    // before the request after the next answered one, so two answers later it has been handled.
    requestor.askForAWindowThatIsGone("text/plain");
    ASSERT_TRUE(requestor.ask("text/plain"));
    ASSERT_TRUE(requestor.ask("text/plain"));
    EXPECT_EQ(x11::lastXError, 0) << "the display's own requests count as failed only by their own errors";
}


// The system refuses the thread that serves the selection: the clipboard opened is the one
// inside the process; with room again the display's.
TEST(OsClipboardX11, AClipboardWhoseServingThreadCannotBeMadeIsTheProcesssOwn)
{
    const char* name = std::getenv("DISPLAY");
    Display* display = name && *name ? XOpenDisplay(name) : nullptr;
    if (!display)
        GTEST_SKIP() << "no X display";
    XCloseDisplay(display);
    vorn::testing::runWhereThreadsCanBeRefused([name] {
        std::unique_ptr<OsClipboard> clipboard;
        {
            // No room for a thread's stack.
            const vorn::testing::AddressSpaceLimit limit(uint64_t(1) << 20);
            ASSERT_TRUE(limit.isSet());
            EXPECT_NO_THROW(clipboard = OsClipboard::open(name));
        }
        ASSERT_NE(clipboard, nullptr);
        EXPECT_FALSE(clipboard->usesDisplay());
        EXPECT_TRUE(OsClipboard::open(name)->usesDisplay());
    });
}

} // namespace

} // namespace vorn
