// Connection losses of X servers as flags, and the process-wide handler that routes the errors
// of single requests to the owners of their connections.
#include "base/x11connection.h"

#include "base/brokenpipe.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace vorn {

namespace {

// Xlib's default handler prints and ends the process; the connection's exit handler below
// decides instead. Connections without one still end the process after it (Xlib's default).
int quietIOError(Display*) { return 0; }

// Xlib keeps the connection's user lock for the thread that found the loss; given back here, so
// that another thread's later calls (and XCloseDisplay) fail at once instead of waiting forever.
void setLost(Display* display, void* flag)
{
    static_cast<std::atomic<bool>*>(flag)->store(true);
    XUnlockDisplay(display);
}

struct Route
{
    uint64_t token;
    Display* display;
    X11ErrorSink sink;
};

std::mutex gRouteMutex;
std::vector<Route> gRoutes;
uint64_t gLastToken = 0;
XErrorHandler gPreviousErrorHandler = nullptr;

int routeError(Display* display, XErrorEvent* event)
{
    X11ErrorSink sink = nullptr;
    XErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(gRouteMutex);
        for (const Route& route : gRoutes)
            if (route.display == display)
                sink = route.sink;
        previous = gPreviousErrorHandler;
    }
    if (sink) {
        sink(display, X11Error{event->error_code, event->request_code, event->serial});
        return 0;
    }
    return previous ? previous(display, event) : 0;
}

// Installs the router while the program is loaded: no thread runs yet, so no other handler
// swap can be under way and put back a handler from before the router later.
struct RouterInstallation
{
    RouterInstallation()
    {
        XErrorHandler previous = XSetErrorHandler(&routeError);
        std::lock_guard<std::mutex> lock(gRouteMutex);
        gPreviousErrorHandler = previous;
    }
};
const RouterInstallation gRouterInstallation;

} // namespace

uint64_t routeX11Errors(Display* display, X11ErrorSink sink)
{
    std::lock_guard<std::mutex> lock(gRouteMutex);
    gRoutes.push_back(Route{++gLastToken, display, sink});
    return gLastToken;
}

void stopRoutingX11Errors(uint64_t route)
{
    std::lock_guard<std::mutex> lock(gRouteMutex);
    gRoutes.erase(std::remove_if(gRoutes.begin(), gRoutes.end(), [&](const Route& r) { return r.token == route; }),
                  gRoutes.end());
}

void noteX11ConnectionLoss(Display* display, std::atomic<bool>& lost)
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        XSetIOErrorHandler(&quietIOError);
        // A write to a connection the server has closed would end the process before Xlib can
        // report the loss.
        ignoreBrokenPipeSignal();
    });
    XSetIOErrorExitHandler(display, &setLost, &lost);
}

} // namespace vorn
