// A write of every byte to a descriptor, however the system splits or interrupts it.
#pragma once

#include <cstddef>

namespace vorn {

// Writes the bytes to the descriptor, taking a short or interrupted write again and waiting for
// room on a full non-blocking one; false when the descriptor refused some (a full disk, a pipe
// whose reader went away). Only write(2), poll(2) and errno: safe in a signal handler.
bool writeWhole(int fd, const void* data, size_t length);

} // namespace vorn
