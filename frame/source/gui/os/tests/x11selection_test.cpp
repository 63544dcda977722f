// Tests of reading another X client's selection: a client of its own connection (on a thread of
// its own, as another program would be) owns a selection and answers by increments; they run
// only where $DISPLAY opens (for example under xvfb-run) and are skipped otherwise.
#include "gui/os/x11selection.h"

// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include "base/x11connection.h"
#include "gui/os/tests/selectionreply.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace vorn {

namespace {

// Writes into windows that went away fail on the owner's connection; they are passed over.
void ignoreError(Display*, const X11Error&) {}

// A piece of an owner's answer: its bytes as Xlib holds them (units of format 32 as longs) and
// its format.
struct Piece
{
    Piece(std::string b, int f = 8) : bytes(std::move(b)), format(f) {}
    std::string bytes;
    int format;
};

// Another program that owns the selection and answers two targets by increments, each piece the
// delay after the requestor deleted the last: "endless" with one byte 'a' after every deletion
// and no end, "pieces" with the pieces of the list and then the empty piece (format 8) that ends
// it. A transfer goes on after a new request into the same property, as a slow owner's would. It
// answers "whole" with the bytes of the pieces in one property of format 8.
class IncrementalOwner
{
public:
    IncrementalOwner(const char* name, std::vector<Piece> pieces,
                     std::chrono::milliseconds delay = std::chrono::milliseconds(0))
        : dpy_(XOpenDisplay(name)), pieces_(std::move(pieces)), delay_(delay)
    {
        if (!dpy_)
            return;
        route_ = routeX11Errors(dpy_, &ignoreError);
        window_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0,
                                nullptr);
        selection_ = XInternAtom(dpy_, "VORN_TEST_SELECTION", False);
        endless_ = XInternAtom(dpy_, "application/x-vorn-endless", False);
        piecewise_ = XInternAtom(dpy_, "application/x-vorn-pieces", False);
        whole_ = XInternAtom(dpy_, "application/x-vorn-whole", False);
        incr_ = XInternAtom(dpy_, "INCR", False);
        XSetSelectionOwner(dpy_, selection_, window_, CurrentTime);
        XSync(dpy_, False);
        thread_ = std::thread([this] { serve(); });
    }
    ~IncrementalOwner()
    {
        if (!dpy_)
            return;
        stop_ = true;
        thread_.join();
        XDestroyWindow(dpy_, window_);
        XCloseDisplay(dpy_);
        stopRoutingX11Errors(route_);
    }

    bool isOpen() const { return dpy_ != nullptr; }
    Atom selection() const { return selection_; }
    Atom endless() const { return endless_; }
    Atom piecewise() const { return piecewise_; }
    Atom whole() const { return whole_; }

private:
    struct Transfer
    {
        Window requestor;
        Atom property;
        Atom target;
        size_t next;
    };

    void serve()
    {
        while (!stop_) {
            while (XPending(dpy_)) {
                XEvent event;
                XNextEvent(dpy_, &event);
                if (event.type == SelectionRequest)
                    answer(event.xselectionrequest);
                else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete)
                    continueTransfers(event.xproperty);
            }
            pollfd fd = {ConnectionNumber(dpy_), POLLIN, 0};
            ::poll(&fd, 1, 20);
        }
    }

    void answer(const XSelectionRequestEvent& request)
    {
        Atom answer = None;
        if (request.target == endless_ || request.target == piecewise_) {
            XSelectInput(dpy_, request.requestor, PropertyChangeMask);
            const long size = 1;
            XChangeProperty(dpy_, request.requestor, request.property, incr_, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            transfers_.push_back(Transfer{request.requestor, request.property, request.target, 0});
            answer = request.property;
        } else if (request.target == whole_) {
            std::string all;
            for (const Piece& piece : pieces_)
                all += piece.bytes;
            XChangeProperty(dpy_, request.requestor, request.property, whole_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(all.data()), int(all.size()));
            answer = request.property;
        }
        replyToSelectionRequest(dpy_, request, answer);
    }

    void continueTransfers(const XPropertyEvent& event)
    {
        std::this_thread::sleep_for(delay_);
        // The newest transfer first: an older one's piece lands over it, as a slow owner's does.
        for (auto it = transfers_.rbegin(); it != transfers_.rend(); ++it) {
            Transfer& t = *it;
            if (t.requestor != event.window || t.property != event.atom)
                continue;
            Piece piece("a");
            if (t.target == piecewise_)
                piece = t.next < pieces_.size() ? pieces_[t.next++] : Piece(std::string());
            const size_t unit = piece.format == 32 ? sizeof(long) : piece.format == 16 ? sizeof(short) : 1;
            XChangeProperty(dpy_, t.requestor, t.property, t.target, piece.format, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(piece.bytes.data()),
                            int(piece.bytes.size() / unit));
        }
        XFlush(dpy_);
    }

    Display* dpy_;
    std::vector<Piece> pieces_;
    std::chrono::milliseconds delay_;
    uint64_t route_ = 0;
    Window window_ = None;
    Atom selection_ = None;
    Atom endless_ = None;
    Atom piecewise_ = None;
    Atom whole_ = None;
    Atom incr_ = None;
    std::vector<Transfer> transfers_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

TEST(X11SelectionReader, ATransferGivenUpFeedsNothingIntoTheNextRead)
{
    const char* name = std::getenv("DISPLAY");
    Display* dpy = name && *name ? XOpenDisplay(name) : nullptr;
    if (!dpy)
        GTEST_SKIP() << "no X display";
    const std::vector<Piece> pieces = {Piece("first piece|"), Piece("second piece|"), Piece("third piece")};
    {
        IncrementalOwner owner(name, pieces);
        ASSERT_TRUE(owner.isOpen());
        X11SelectionReader reader(dpy, "VORN_TEST_READ", nullptr, 300);

        // The owner goes on sending the first transfer's pieces after the reader gave it up.
        std::vector<uint8_t> bytes;
        int format = -1;
        EXPECT_FALSE(reader.read(owner.selection(), owner.endless(), CurrentTime, bytes, format));
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(format, 0);
        // The events of the given-up transfer's window are not left queued.
        EXPECT_EQ(XEventsQueued(dpy, QueuedAlready), 0);

        ASSERT_TRUE(reader.read(owner.selection(), owner.piecewise(), CurrentTime, bytes, format));
        EXPECT_EQ(format, 8);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), pieces[0].bytes + pieces[1].bytes + pieces[2].bytes);
    }
    XCloseDisplay(dpy);
}

TEST(X11SelectionReader, ASteadyOwnerIsReadWholePastTheTimeLimit)
{
    const char* name = std::getenv("DISPLAY");
    Display* dpy = name && *name ? XOpenDisplay(name) : nullptr;
    if (!dpy)
        GTEST_SKIP() << "no X display";
    // Twelve pieces 50 ms apart take longer than the read's 500 ms, and every four of them are
    // progress that starts the time again.
    std::vector<Piece> pieces;
    for (char c = 'a'; c < 'a' + 12; ++c)
        pieces.push_back(std::string(kX11SelectionProgressBytes / 4, c));
    {
        IncrementalOwner owner(name, pieces, std::chrono::milliseconds(50));
        ASSERT_TRUE(owner.isOpen());
        X11SelectionReader reader(dpy, "VORN_TEST_READ", nullptr, 500);
        std::vector<uint8_t> bytes;
        int format = -1;
        ASSERT_TRUE(reader.read(owner.selection(), owner.piecewise(), CurrentTime, bytes, format));
        EXPECT_EQ(format, 8);
        std::string whole;
        for (const Piece& piece : pieces)
            whole += piece.bytes;
        EXPECT_EQ(bytes.size(), whole.size());
        EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == whole);
    }
    XCloseDisplay(dpy);
}

TEST(X11SelectionReader, AnAnswerByIncrementsKeepsTheFormatOfItsPiecesWithBytes)
{
    const char* name = std::getenv("DISPLAY");
    Display* dpy = name && *name ? XOpenDisplay(name) : nullptr;
    if (!dpy)
        GTEST_SKIP() << "no X display";
    const long units[] = {0x01020304, 0x05060708};
    const std::string longs(reinterpret_cast<const char*>(units), sizeof(units));
    struct Case
    {
        std::vector<Piece> pieces;
        bool read;
    };
    // The empty piece in format 8 that ends each answer does not make units of 32 bits bytes,
    // and a piece with bytes in another format than the first is refused.
    const Case cases[] = {
        {{Piece(longs, 32)}, true},
        {{Piece(longs, 32), Piece("bytes")}, false},
    };
    // A fresh owner for each read: an ended transfer's empty pieces would land over the next's.
    for (const Case& c : cases) {
        {
            IncrementalOwner owner(name, c.pieces);
            ASSERT_TRUE(owner.isOpen());
            X11SelectionReader reader(dpy, "VORN_TEST_READ", nullptr, 300);
            std::vector<uint8_t> bytes = {1};
            int format = -1;
            EXPECT_EQ(reader.read(owner.selection(), owner.piecewise(), CurrentTime, bytes, format), c.read);
            EXPECT_EQ(format, c.read ? 32 : 0);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.read ? longs : std::string());
        }
        IncrementalOwner owner(name, c.pieces);
        ASSERT_TRUE(owner.isOpen());
        X11SelectionReader reader(dpy, "VORN_TEST_READ", nullptr, 300);
        std::vector<uint8_t> bytes = {1};
        EXPECT_FALSE(reader.readBytes(owner.selection(), owner.piecewise(), CurrentTime, bytes));
        EXPECT_TRUE(bytes.empty());
    }
    XCloseDisplay(dpy);
}

TEST(X11SelectionReader, AnAnswerBeyondTheLargestIsRefusedWholeOrByIncrements)
{
    const char* name = std::getenv("DISPLAY");
    Display* dpy = name && *name ? XOpenDisplay(name) : nullptr;
    if (!dpy)
        GTEST_SKIP() << "no X display";
    constexpr size_t kLargest = 1000;
    struct Case
    {
        std::vector<Piece> pieces;
        bool read;
    };
    const Case cases[] = {
        {{Piece(std::string(kLargest, 'x'))}, true},
        {{Piece(std::string(kLargest + 1, 'x'))}, false},
        {{Piece(std::string(kLargest / 2, 'x')), Piece(std::string(kLargest / 2 + 1, 'y'))}, false},
    };
    for (const Case& c : cases) {
        std::string all;
        for (const Piece& piece : c.pieces)
            all += piece.bytes;
        for (const bool whole : {true, false}) {
            IncrementalOwner owner(name, c.pieces);
            ASSERT_TRUE(owner.isOpen());
            X11SelectionReader reader(dpy, "VORN_TEST_READ", nullptr, 300, kLargest);
            const Atom target = whole ? owner.whole() : owner.piecewise();
            std::vector<uint8_t> bytes = {1};
            EXPECT_EQ(reader.readBytes(owner.selection(), target, CurrentTime, bytes), c.read) << all.size();
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.read ? all : std::string()) << all.size();
        }
    }
    XCloseDisplay(dpy);
}

} // namespace vorn
