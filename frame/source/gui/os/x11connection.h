// The loss of an X server connection: noted by a flag, never the end of the process.
#pragma once

#include <atomic>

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
// the process; errors on connections without a sink go to the handler installed before. One
// process-wide handler routes them, so that connections of different owners keep their sinks.
// Any thread.
void routeX11Errors(Display* display, X11ErrorSink sink);
// The connection (closed now) has no sink any more. Any thread.
void stopRoutingX11Errors(Display* display);

} // namespace vorn
