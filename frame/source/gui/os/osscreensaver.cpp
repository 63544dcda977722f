// OsScreenSaver: the X server's screen-saver timeout, or one value for the headless display.
#include "gui/os/osscreensaver.h"

#include "gui/os/osdisplay.h"
#include "gui/os/x11backend.h"

#include <X11/Xlib.h>

namespace vorn::OsScreenSaver {

namespace {

// The headless display has no screen saver of its own: this stands for it.
int32_t gHeadlessTimeout = kHeadlessDefault;

// The X connection of the current display; null when headless or lost.
Display* connection()
{
    OsDisplay& display = OsDisplay::instance();
    if (display.isHeadless() || display.isConnectionLost())
        return nullptr;
    return static_cast<X11Display&>(display).display();
}

} // namespace

int32_t getTimeout()
{
    if (OsDisplay::instance().isHeadless())
        return gHeadlessTimeout;
    Display* x = connection();
    if (!x)
        return -1;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(x, &timeout, &interval, &blanking, &exposures);
    return timeout;
}

bool setTimeout(int32_t seconds)
{
    if (seconds < -1)
        return false;
    if (OsDisplay::instance().isHeadless()) {
        gHeadlessTimeout = seconds == -1 ? kHeadlessDefault : seconds;
        return true;
    }
    Display* x = connection();
    if (!x)
        return false;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(x, &timeout, &interval, &blanking, &exposures);
    XSetScreenSaver(x, seconds, interval, blanking, exposures);
    XSync(x, False);
    return true;
}

} // namespace vorn::OsScreenSaver
