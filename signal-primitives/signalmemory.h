// The 32-byte aligned allocator of the signal primitives.
#pragma once

#include <cstdint>

namespace vorn::sig {

// A block whose address is a multiple of 32; null for a size of 0 or less or when memory is
// short. Any thread.
void* signalAlloc(int32_t size);
// Releases a block of signalAlloc; null does nothing.
void signalFree(void* block);

} // namespace vorn::sig
