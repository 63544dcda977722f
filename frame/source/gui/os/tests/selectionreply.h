// A test helper: the answer of a selection's owner to a request, as another X client sends it.
#pragma once

#include "gui/os/x11selectionreply.h"

#include <X11/Xlib.h>

namespace vorn {

// Tells the requestor that the answer went into the property, or that the owner refused (None),
// and sends it at once.
inline void replyToSelectionRequest(Display* dpy, const XSelectionRequestEvent& request, Atom property)
{
    XSelectionEvent reply = selectionReplyTo(request, property);
    XSendEvent(dpy, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(dpy);
}

} // namespace vorn
