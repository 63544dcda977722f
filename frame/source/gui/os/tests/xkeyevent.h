// A test helper: the key, button and motion events a test sends to a window in place of the user.
#pragma once

#include <X11/Xlib.h>

namespace vorn {

// The fields a key, button or motion event shares: the event type, the window on the
// connection (under its screen's root, no child window), the modifier and button state, the
// server time, the point in the window and on the screen, the pointer on the window's screen.
template <class Input>
void placeInputEvent(Input& event, Display* from, Window window, int type, unsigned int state, Time time, int x,
                     int y, int xRoot, int yRoot)
{
    event.type = type;
    event.display = from;
    event.window = window;
    event.root = DefaultRootWindow(from);
    event.subwindow = None;
    event.time = time;
    event.x = x;
    event.y = y;
    event.x_root = xRoot;
    event.y_root = yRoot;
    event.state = state;
    event.same_screen = True;
}

// A press or a release (the event type given) of the key code, for the window on the
// connection, with the modifier state, at the server time and at the point in the window (the
// same point on the screen), the pointer on the window's screen.
inline XEvent makeKeyEvent(Display* from, Window window, int type, KeyCode code, unsigned int state = 0,
                           Time time = CurrentTime, int x = 0, int y = 0)
{
    XEvent key{};
    placeInputEvent(key.xkey, from, window, type, state, time, x, y, x, y);
    key.xkey.keycode = code;
    return key;
}

} // namespace vorn
