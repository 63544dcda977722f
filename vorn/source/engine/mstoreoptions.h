// MStoreOptions, the options of the project model's storing pass that the stored objects read.
#pragma once

#include <cstdint>

namespace vorn {

// Set by the code that stores a project part, for the duration of that pass; GUI thread.
class MStoreOptions
{
public:
    // Shared objects (tempo and signature tracks) are left out of what is stored.
    static constexpr int32_t kOmitSharedObjects = 0x1;
    // A track is being copied through a memory archive: not-copied attributes stay out.
    static constexpr int32_t kInMemoryCopy = 0x2;
    // The working directory and the pool are left out, and track lists store nothing.
    static constexpr int32_t kOmitProjectFiles = 0x8;
    // The root's table of event identifiers is left out.
    static constexpr int32_t kOmitEventIds = 0x40;

    static int32_t get();
    static void set(int32_t options);
    static bool test(int32_t mask) { return (get() & mask) != 0; }
};

} // namespace vorn
