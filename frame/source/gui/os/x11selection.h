// Reading a selection that another X client owns: the answer to one conversion, whole in one
// property or by increments (INCR), for the clipboard and for the data of drags alike.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

typedef struct _XDisplay Display;

namespace vorn {

// Where answers are read: the connection, the requestor window (which must hear of its own
// property changes, PropertyChangeMask, and is best one of the reader's own that nothing else
// uses), the property the answers go to, the connection's INCR atom and the flag its loss sets.
struct X11SelectionReader
{
    Display* display = nullptr;
    unsigned long requestor = 0;
    unsigned long property = 0;
    unsigned long incr = 0;
    const std::atomic<bool>* lost = nullptr;
};

// Another client's answer by increments is refused beyond this size, so that an owner that
// never ends its pieces cannot exhaust the memory.
constexpr size_t kMaxX11SelectionBytes = size_t(512) << 20;

// Asks the selection's owner for the target into the reader's property with the time stamp,
// and reads the answer, also when it comes by increments; the answer and each piece are
// awaited at most one second. The bytes come as Xlib gives them (units of format 32 as longs)
// with the property's format (8, 16 or 32). False when no answer or piece came in time, the
// owner refused, the connection was lost or an answer by increments grew beyond the limit.
// Events other than the requestor's selection and property events stay queued. The thread that
// owns the connection.
bool readX11Selection(const X11SelectionReader& reader, unsigned long selection, unsigned long target,
                      unsigned long time, std::vector<uint8_t>& bytes, int& format);

} // namespace vorn
