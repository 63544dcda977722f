// Writes to a pipe or connection whose reader has gone: a failure, not the end of the process.
#pragma once

namespace vorn {

// From now on a write to a pipe or stream socket whose other end was closed fails with EPIPE
// instead of ending the process by SIGPIPE, whose default does that; a handler the program set
// stays. Any thread, any number of times.
void ignoreBrokenPipeSignal();

} // namespace vorn
