// ABufferPool: block buffers for operator outputs, reused across preparations.
#include "vstprocessor/abufferpool.h"

#include "base/fbarrier.h"

#include <cstring>
#include <new>

namespace vorn {

// Hands out zeroed buffers in call order, with used_ marking the next free one, and allocates only
// when no kept buffer fits.
float* ABufferPool::acquire(int32_t frames)
{
    if (frames <= 0)
        return nullptr;
    // Drops the buffers from used_ on; those handed out since the last recycle lie before it, so
    // their pointers stay valid.
    if (used_ < buffers_.size() && buffers_[used_].frames < frames)
        buffers_.resize(used_);
    if (used_ == buffers_.size()) {
        const size_t bytes = (static_cast<size_t>(frames) * sizeof(float) + kCacheLineBytes - 1) & ~(kCacheLineBytes - 1);
        auto* block = static_cast<float*>(std::aligned_alloc(kCacheLineBytes, bytes));
        if (!block)
            return nullptr;
        buffers_.push_back(Block{std::unique_ptr<float, Free>(block), frames});
    }
    Block& block = buffers_[used_++];
    std::memset(block.data.get(), 0, static_cast<size_t>(block.frames) * sizeof(float));
    return block.data.get();
}

} // namespace vorn
