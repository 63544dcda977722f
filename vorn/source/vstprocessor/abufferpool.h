// ABufferPool, the block buffers a processing unit hands to the operator outputs that have no
// other buffer.
#pragma once

#include "base/fobject.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vorn {

// Buffers stay with the pool until it is released; recycle makes them available again for the
// next preparation of the unit. Control thread, while the unit is not processed.
class ABufferPool : public CmObject
{
public:
    VORN_DECLARE_TYPE(ABufferPool, CmObject)

    ABufferPool() = default;
    ABufferPool(const ABufferPool&) = delete;
    ABufferPool& operator=(const ABufferPool&) = delete;

    // A zeroed buffer of at least frames floats on cache lines of its own (so 16-byte aligned),
    // owned by the pool; null when frames is not positive or memory runs out. Units on different
    // threads thus never write to one line.
    float* acquire(int32_t frames);
    // Every buffer becomes free for acquire again; their memory is kept.
    void recycle() { used_ = 0; }
    int32_t countBuffers() const { return static_cast<int32_t>(buffers_.size()); }

private:
    ~ABufferPool() override = default;

    struct Free
    {
        void operator()(float* block) const { std::free(block); }
    };
    struct Block
    {
        std::unique_ptr<float, Free> data;
        int32_t frames = 0;
    };

    std::vector<Block> buffers_;
    size_t used_ = 0;
};

} // namespace vorn
