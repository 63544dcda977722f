// Reading a selection that another X client owns: the answer to one conversion, whole in one
// property or by increments (INCR), for the clipboard and for the data of drags alike.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct _XDisplay Display;

namespace vorn {

// Another client's answer is refused beyond this size, whole or by increments, so that an owner
// with a huge property or one that never ends its pieces cannot exhaust the memory.
constexpr size_t kMaxX11SelectionBytes = size_t(512) << 20;

// The longest a read may go without progress, so that an owner that keeps sending small pieces
// slowly cannot hold the reading thread: the time counts from the read's start and starts again
// each time another kX11SelectionProgressBytes of an answer by increments have arrived. An owner
// sending at least that much per limit is never refused for its time, however large its answer
// (up to kMaxX11SelectionBytes).
constexpr int32_t kX11SelectionReadMs = 5000;
constexpr size_t kX11SelectionProgressBytes = size_t(256) << 10;

// Reads other clients' answers into a property of a hidden window of its own, which hears of
// its own property changes and which nothing else uses. A read that gives up while the owner
// may still be answering (no answer or piece in time, no progress in time, over the size
// limit) replaces the window, so that the owner's further pieces cannot reach the next read.
// The thread that owns the connection.
class X11SelectionReader
{
public:
    // property: the name of the property answers go to; lost: the flag the connection's loss
    // sets (null when none), which must outlive the reader; readMs: the longest one read may go
    // without progress; maxBytes: the largest answer read. The connection must outlive the reader.
    X11SelectionReader(Display* display, const char* property, const std::atomic<bool>* lost,
                       int32_t readMs = kX11SelectionReadMs, size_t maxBytes = kMaxX11SelectionBytes);
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    // Asks the selection's owner for the target with the time stamp and reads the answer, also
    // when it comes by increments; the answer and each piece are awaited at most one second, and
    // the read gives up after the reader's time without progress. The bytes come as Xlib gives
    // them (units of format 32 as longs) with the property's format (8, 16 or 32); an answer by
    // increments has the format of its first piece with bytes. False, with no bytes (their memory
    // freed) and format 0, when no answer or piece came in time, the read made no progress in
    // time, the owner refused, the connection was lost, the answer grew beyond the reader's
    // largest or a piece with bytes came in another format than the first. Events other than the
    // requestor's selection and property events stay queued.
    bool read(unsigned long selection, unsigned long target, unsigned long time, std::vector<uint8_t>& bytes,
              int& format);

    // Reads the target as a format's bytes, as read() does: an answer in units of 16 or 32 bits
    // is no format's bytes, and gives false with no bytes (their memory freed).
    bool readBytes(unsigned long selection, unsigned long target, unsigned long time, std::vector<uint8_t>& bytes);

private:
    enum class Outcome
    {
        kRead,
        kRefused,   // the owner answered that it has nothing: no transfer is left under way
        kAbandoned, // the owner may still be answering into the property
    };

    Outcome transfer(unsigned long selection, unsigned long target, unsigned long time, std::vector<uint8_t>& bytes,
                     int& format);
    unsigned long createRequestor();
    void renewRequestor();

    Display* display_;
    const std::atomic<bool>* lost_;
    const int32_t readMs_;
    const size_t maxBytes_;
    unsigned long property_ = 0;
    unsigned long incr_ = 0;
    unsigned long requestor_ = 0;
};

} // namespace vorn
