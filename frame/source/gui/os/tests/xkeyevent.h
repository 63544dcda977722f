// A test helper: the key event a test sends to a window in place of a key the user presses.
#pragma once

#include <X11/Xlib.h>

namespace vorn {

// A press or a release (the event type given) of the key code, for the window on the
// connection, with the modifier state, at the server time and at the point in the window (the
// same point on the screen), the pointer on the window's screen.
inline XEvent makeKeyEvent(Display* from, Window window, int type, KeyCode code, unsigned int state = 0,
                           Time time = CurrentTime, int x = 0, int y = 0)
{
    XEvent key{};
    key.xkey.type = type;
    key.xkey.display = from;
    key.xkey.window = window;
    key.xkey.root = DefaultRootWindow(from);
    key.xkey.subwindow = None;
    key.xkey.time = time;
    key.xkey.x = key.xkey.x_root = x;
    key.xkey.y = key.xkey.y_root = y;
    key.xkey.state = state;
    key.xkey.keycode = code;
    key.xkey.same_screen = True;
    return key;
}

} // namespace vorn
