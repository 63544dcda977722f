// The fuzz harnesses as the replay tests see them: a name and the entry point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn::fuzz {

struct Harness
{
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

// Every harness of fuzz/CMakeLists.txt, in its order.
const std::vector<Harness>& harnesses();

} // namespace vorn::fuzz
