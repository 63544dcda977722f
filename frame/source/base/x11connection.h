// The loss of an X server connection: noted by a flag, never the end of the process; and the
// errors of single requests, routed to the owner of the connection they came on.
#pragma once

#include <atomic>
#include <cstdint>

typedef struct _XDisplay Display;

namespace vorn {

// From now on a broken connection (the server ended, or killed this client) sets lost, from
// whichever thread's Xlib call found it, instead of ending the process as Xlib does by default;
// every later call on the connection then fails at once, and XCloseDisplay still frees it. The
// flag must outlive the connection. Any thread.
void noteX11ConnectionLoss(Display* display, std::atomic<bool>& lost);

// An error the server reported for one request: its code, the request's major code and serial.
struct X11Error
{
    int code = 0;
    int request = 0;
    unsigned long serial = 0;
};
using X11ErrorSink = void (*)(Display* display, const X11Error& error);

// From now on the errors of single requests on the connection (a window that went away, a
// refused attach) go to the sink, on whichever thread's Xlib call read them, instead of ending
// the process; errors on connections without a route go to the handler that was installed
// before. One process-wide handler routes them. It is installed as the program is loaded,
// before any thread runs, so that no handler swap elsewhere interleaves with its installation;
// code that swaps in a handler of its own for a while and puts back the one it found keeps it.
// A connection with several routes sends its errors to the newest. Answers the route's token
// (never 0). Any thread.
uint64_t routeX11Errors(Display* display, X11ErrorSink sink);
// Ends the route of the token, and only that one: a connection closed before (whose address a
// new connection may have already) loses no route of the new one. 0 does nothing. Any thread.
void stopRoutingX11Errors(uint64_t route);

} // namespace vorn
