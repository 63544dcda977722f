// The requestor's side of X selection transfers: the conversion, the wait for its answer, and
// the pieces of an answer by increments, within a time limit that progress starts again.
#include "gui/os/x11selection.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <new>

namespace vorn {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAnswerTimeoutMs = 1000;

// Waits until an event the test picks arrives for the requestor, at most the answer time and
// never past the end.
template <class Pick>
bool waitFor(Display* dpy, Window requestor, const std::atomic<bool>* lost, int type, Clock::time_point end,
             XEvent& event, Pick pick)
{
    const auto deadline = std::min(end, Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs));
    for (;;) {
        while (XCheckTypedWindowEvent(dpy, requestor, type, &event))
            if (pick(event))
                return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd = {ConnectionNumber(dpy), POLLIN, 0};
        ::poll(&fd, 1, int(left.count()));
        XEventsQueued(dpy, QueuedAfterReading);
        if (lost && *lost)
            return false;
    }
}

// Reads and deletes the requestor's property; false when there is none, it cannot be held or it
// holds more than maxBytes once read. An empty property reads as true with no bytes (the last
// piece of a transfer by increments).
bool readProperty(Display* dpy, Window requestor, Atom property, size_t maxBytes, std::vector<uint8_t>& bytes,
                  int& format, Atom& type)
{
    type = None;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // One long more than the limit's worth shows a property beyond it without fetching it all.
    const long longs = long(std::min<size_t>(maxBytes / 4 + 1, LONG_MAX / 4));
    if (XGetWindowProperty(dpy, requestor, property, 0, longs, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success)
        return false;
    const size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    bool ok = type != None;
    if (ok && (after > 0 || count > maxBytes / unit)) {
        // The server deletes a property only when it was read to its end.
        XDeleteProperty(dpy, requestor, property);
        ok = false;
    }
    if (ok && data && count) {
        try {
            bytes.assign(data, data + count * unit);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (data)
        XFree(data);
    return ok;
}

Bool isForWindow(Display*, XEvent* event, XPointer window)
{
    return event->xany.window == *reinterpret_cast<Window*>(window);
}

} // namespace

X11SelectionReader::X11SelectionReader(Display* display, const char* property, const std::atomic<bool>* lost,
                                       int32_t readMs, size_t maxBytes)
    : display_(display), lost_(lost), readMs_(std::max(readMs, 0)), maxBytes_(maxBytes)
{
    property_ = XInternAtom(display_, property, False);
    incr_ = XInternAtom(display_, "INCR", False);
    requestor_ = createRequestor();
}

X11SelectionReader::~X11SelectionReader()
{
    XDestroyWindow(display_, requestor_);
}

unsigned long X11SelectionReader::createRequestor()
{
    const Window window = XCreateWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, InputOnly,
                                        CopyFromParent, 0, nullptr);
    XSelectInput(display_, window, PropertyChangeMask);
    return window;
}

void X11SelectionReader::renewRequestor()
{
    Window old = requestor_;
    requestor_ = createRequestor();
    XDestroyWindow(display_, old);
    // Once the server has destroyed the old window nothing more comes for it; what came before
    // would stay queued, as nothing asks for it any more.
    XSync(display_, False);
    XEvent event;
    while (XCheckIfEvent(display_, &event, &isForWindow, reinterpret_cast<XPointer>(&old))) {
    }
}

bool X11SelectionReader::read(unsigned long selection, unsigned long target, unsigned long time,
                              std::vector<uint8_t>& bytes, int& format)
{
    const Outcome outcome = transfer(selection, target, time, bytes, format);
    if (outcome == Outcome::kRead)
        return true;
    // Nothing of a failed read reaches the caller, and the pieces read so far are freed.
    std::vector<uint8_t>().swap(bytes);
    format = 0;
    if (outcome == Outcome::kAbandoned)
        renewRequestor();
    return false;
}

bool X11SelectionReader::readBytes(unsigned long selection, unsigned long target, unsigned long time,
                                   std::vector<uint8_t>& bytes)
{
    int format = 0;
    if (read(selection, target, time, bytes, format) && format == 8)
        return true;
    std::vector<uint8_t>().swap(bytes);
    return false;
}

X11SelectionReader::Outcome X11SelectionReader::transfer(unsigned long selection, unsigned long target,
                                                         unsigned long time, std::vector<uint8_t>& bytes,
                                                         int& format)
{
    bytes.clear();
    format = 0;
    const auto limit = std::chrono::milliseconds(readMs_);
    auto end = Clock::now() + limit;
    XDeleteProperty(display_, requestor_, property_);
    XConvertSelection(display_, selection, target, property_, requestor_, time);
    XFlush(display_);
    XEvent event;
    const bool answered = waitFor(display_, requestor_, lost_, SelectionNotify, end, event, [&](const XEvent& e) {
        return e.xselection.selection == selection && e.xselection.target == target;
    });
    if (!answered)
        return Outcome::kAbandoned;
    if (event.xselection.property == None)
        return Outcome::kRefused;
    // Property events queued so far belong to this answer's own property or earlier ones.
    while (XCheckTypedWindowEvent(display_, requestor_, PropertyNotify, &event)) {
    }
    Atom type = None;
    if (!readProperty(display_, requestor_, property_, maxBytes_, bytes, format, type))
        return Outcome::kAbandoned;
    if (type != incr_)
        return Outcome::kRead;
    // By increments: deleting the property (done by the read) asks for each next piece; an
    // empty piece ends the transfer. Each kX11SelectionProgressBytes received start the time
    // limit again, so that a steady owner's large answer is not cut off. The answer has the
    // format of its first piece with bytes; the empty last piece may come in any format.
    bytes.clear();
    format = 0;
    size_t progressMark = 0;
    for (;;) {
        const bool piece = waitFor(display_, requestor_, lost_, PropertyNotify, end, event, [&](const XEvent& e) {
            return e.xproperty.atom == property_ && e.xproperty.state == PropertyNewValue;
        });
        if (!piece)
            return Outcome::kAbandoned;
        std::vector<uint8_t> chunk;
        int pieceFormat = 0;
        if (!readProperty(display_, requestor_, property_, maxBytes_ - bytes.size(), chunk, pieceFormat, type))
            return Outcome::kAbandoned;
        if (chunk.empty()) {
            if (format == 0)
                format = pieceFormat;
            return Outcome::kRead;
        }
        if (format != 0 && pieceFormat != format)
            return Outcome::kAbandoned;
        format = pieceFormat;
        try {
            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        } catch (const std::bad_alloc&) {
            return Outcome::kAbandoned;
        }
        if (bytes.size() - progressMark >= kX11SelectionProgressBytes) {
            progressMark = bytes.size();
            end = Clock::now() + limit;
        }
    }
}

} // namespace vorn
