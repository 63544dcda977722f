// The owner's side of a selection request: the SelectionNotify that answers it.
#pragma once

#include <X11/Xlib.h>

namespace vorn {

// The answer to a request: the answer went into the property, or the owner refused (property
// None). The caller sends it to the requestor.
inline XSelectionEvent selectionReplyTo(const XSelectionRequestEvent& request, Atom property)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = property;
    return reply;
}

} // namespace vorn
