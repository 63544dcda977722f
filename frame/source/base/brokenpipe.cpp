// Writes to a pipe or connection whose reader has gone: a failure, not the end of the process.
#include "base/brokenpipe.h"

#include <csignal>

namespace vorn {

void ignoreBrokenPipeSignal()
{
    struct sigaction current = {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, SIG_IGN);
}

} // namespace vorn
