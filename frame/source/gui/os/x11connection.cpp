// Connection losses of X servers as flags: Xlib's handlers that end the process are replaced.
#include "gui/os/x11connection.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <mutex>
#include <utility>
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

std::mutex gSinkMutex;
std::vector<std::pair<Display*, X11ErrorSink>> gSinks;
XErrorHandler gPreviousErrorHandler = nullptr;

int routeError(Display* display, XErrorEvent* event)
{
    X11ErrorSink sink = nullptr;
    XErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(gSinkMutex);
        for (const auto& entry : gSinks)
            if (entry.first == display)
                sink = entry.second;
        previous = gPreviousErrorHandler;
    }
    if (sink) {
        sink(display, X11Error{event->error_code, event->request_code, event->serial});
        return 0;
    }
    return previous ? previous(display, event) : 0;
}

} // namespace

void routeX11Errors(Display* display, X11ErrorSink sink)
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        XErrorHandler previous = XSetErrorHandler(&routeError);
        std::lock_guard<std::mutex> lock(gSinkMutex);
        gPreviousErrorHandler = previous;
    });
    std::lock_guard<std::mutex> lock(gSinkMutex);
    gSinks.emplace_back(display, sink);
}

void stopRoutingX11Errors(Display* display)
{
    std::lock_guard<std::mutex> lock(gSinkMutex);
    gSinks.erase(std::remove_if(gSinks.begin(), gSinks.end(), [&](const auto& e) { return e.first == display; }),
                 gSinks.end());
}

void noteX11ConnectionLoss(Display* display, std::atomic<bool>& lost)
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        XSetIOErrorHandler(&quietIOError);
        // A write to a connection the server has closed raises SIGPIPE, whose default ends the
        // process before Xlib can report the loss; a handler the program set stays.
        struct sigaction current = {};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(SIGPIPE, SIG_IGN);
    });
    XSetIOErrorExitHandler(display, &setLost, &lost);
}

} // namespace vorn
