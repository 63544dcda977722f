// copyStreamBytes: the byte copy of the streams over memory.
#pragma once

#include <cstddef>
#include <cstring>

namespace vorn {

// Copies n bytes between blocks that may overlap. The sizes of the typed values are copied in
// line: streams over memory move most of their bytes a value at a time.
inline void copyStreamBytes(void* to, const void* from, size_t n)
{
    switch (n) {
    case 1: std::memmove(to, from, 1); break;
    case 2: std::memmove(to, from, 2); break;
    case 4: std::memmove(to, from, 4); break;
    case 8: std::memmove(to, from, 8); break;
    default: std::memmove(to, from, n); break;
    }
}

} // namespace vorn
