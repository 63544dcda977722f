// The requestor's side of X selection transfers: the conversion, the wait for its answer, and
// the pieces of an answer by increments.
#include "gui/os/x11selection.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <climits>
#include <new>

namespace vorn {

namespace {

constexpr int kAnswerTimeoutMs = 1000;

// Waits until an event the test picks arrives for the requestor, at most the answer time.
template <class Pick>
bool waitFor(const X11SelectionReader& reader, int type, XEvent& event, Pick pick)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    for (;;) {
        while (XCheckTypedWindowEvent(reader.display, reader.requestor, type, &event))
            if (pick(event))
                return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd = {ConnectionNumber(reader.display), POLLIN, 0};
        ::poll(&fd, 1, int(left.count()));
        XEventsQueued(reader.display, QueuedAfterReading);
        if (reader.lost && *reader.lost)
            return false;
    }
}

// Reads and deletes the requestor's property; false when there is none or it cannot be held.
// An empty property reads as true with no bytes (the last piece of a transfer by increments).
bool readProperty(const X11SelectionReader& reader, std::vector<uint8_t>& bytes, int& format, Atom& type)
{
    type = None;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(reader.display, reader.requestor, reader.property, 0, LONG_MAX / 4, True,
                           AnyPropertyType, &type, &format, &count, &after, &data) != Success)
        return false;
    const size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    bool ok = type != None;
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

} // namespace

bool readX11Selection(const X11SelectionReader& reader, unsigned long selection, unsigned long target,
                      unsigned long time, std::vector<uint8_t>& bytes, int& format)
{
    bytes.clear();
    format = 0;
    Display* dpy = reader.display;
    XDeleteProperty(dpy, reader.requestor, reader.property);
    XConvertSelection(dpy, selection, target, reader.property, reader.requestor, time);
    XFlush(dpy);
    XEvent event;
    const bool answered = waitFor(reader, SelectionNotify, event, [&](const XEvent& e) {
        return e.xselection.selection == selection && e.xselection.target == target;
    });
    if (!answered || event.xselection.property == None)
        return false;
    // Property events queued so far belong to this answer's own property or earlier ones.
    while (XCheckTypedWindowEvent(dpy, reader.requestor, PropertyNotify, &event)) {
    }
    Atom type = None;
    if (!readProperty(reader, bytes, format, type))
        return false;
    if (type != reader.incr)
        return true;
    // By increments: deleting the property (done by the read) asks for each next piece; an
    // empty piece ends the transfer.
    bytes.clear();
    for (;;) {
        const bool piece = waitFor(reader, PropertyNotify, event, [&](const XEvent& e) {
            return e.xproperty.atom == reader.property && e.xproperty.state == PropertyNewValue;
        });
        if (!piece)
            return false;
        std::vector<uint8_t> chunk;
        if (!readProperty(reader, chunk, format, type))
            return false;
        if (chunk.empty())
            return true;
        if (chunk.size() > kMaxX11SelectionBytes - bytes.size())
            return false;
        try {
            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
}

} // namespace vorn
