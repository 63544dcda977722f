// A poll whose time limit holds however often signals interrupt it.
#pragma once

#include <poll.h>

namespace vorn {

// Polls the descriptors as poll does for at most timeoutMs milliseconds (negative: without
// limit, 0: only looks). A signal that interrupts the wait does not end it, nor start its time
// anew: the wait goes on for what is left of the limit. Answers the ready count, 0 when the time
// is up, -1 with errno on any failure other than the interruption. Any thread.
int pollFor(pollfd* descriptors, nfds_t count, int timeoutMs);

} // namespace vorn
