// Memory that runs out on demand: the storage test binary's malloc and realloc refuse requests of
// one size on a thread that asks for it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::testing {

// While it lives, malloc and realloc called on the creating thread answer null (errno ENOMEM)
// for requests of exactly the size, as they do when memory is exhausted; every other request goes
// on to the allocator the binary would use without them (the sanitizer's or the C library's).
class RefusedAllocation
{
public:
    explicit RefusedAllocation(size_t size);
    ~RefusedAllocation();
    RefusedAllocation(const RefusedAllocation&) = delete;
    RefusedAllocation& operator=(const RefusedAllocation&) = delete;

    // The requests refused on this thread since the object was made.
    int32_t refusals() const;
};

} // namespace vorn::testing
