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

} // namespace vorn
