// Connection losses of X servers as flags: Xlib's handlers that end the process are replaced.
#include "gui/os/x11connection.h"

#include <X11/Xlib.h>

#include <csignal>
#include <mutex>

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

} // namespace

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
