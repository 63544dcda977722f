// The aligned allocator: the raw address sits in the 8 bytes below the aligned block.
#include "signalmemory.h"

#include <cstdlib>
#include <cstring>

namespace vorn::sig {

void* signalAlloc(int32_t size)
{
    if (size <= 0)
        return nullptr;
    void* raw = std::malloc(size_t(size) + 40);
    if (!raw)
        return nullptr;
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + 39) & ~uintptr_t(31);
    std::memcpy(reinterpret_cast<void*>(aligned - 8), &raw, sizeof(raw));
    return reinterpret_cast<void*>(aligned);
}

void signalFree(void* block)
{
    if (!block)
        return;
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<char*>(block) - 8, sizeof(raw));
    std::free(raw);
}

} // namespace vorn::sig
