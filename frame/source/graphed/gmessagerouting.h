// The framework's routing of a message through a chain of handlers: the first handler, then the
// others while the answer so far is 2 (handled by adding to the action still to be performed).
#pragma once

#include "base/telllisted.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FMessage;

// Asks first (when given), then every other handler in order; 1 or -1 ends the walk at once.
// While the answer is 2 the others are told the message and their answers are ignored.
// Handlers may change the list while they are told: the walk goes over a copy, and one removed
// meanwhile is not asked.
template <class Handler>
int64_t routeMessage(FMessage* message, Handler* first, const std::vector<Handler*>& handlers)
{
    int64_t result = 0;
    if (first) {
        result = first->notify(message);
        if (result == 1 || result == -1)
            return result;
    }
    tellListed(handlers, [&](Handler* handler) {
        if (handler == first)
            return false;
        if (result == 2) {
            handler->notify(message);
            return false;
        }
        result = handler->notify(message);
        return result == 1 || result == -1;
    });
    return result;
}

} // namespace vorn
