// FFixedPool: fixed blocks in static storage, handed out and taken back without locks, for the
// objects that real-time code makes and releases.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vorn {

// Count blocks of at least size bytes each. Free blocks are linked by a lock-free list tagged
// against reuse races; blocks never used are taken in order until the storage is used up. Any
// thread. Meant for objects of static storage duration (its state is constant-initialised).
template <std::size_t size, uint32_t count>
class FFixedPool
{
public:
    static constexpr std::size_t kBlockSize =
        (size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

    // A block for an object of the size; null when the size exceeds a block or every block is
    // in use.
    void* allocate(std::size_t bytes)
    {
        if (bytes > kBlockSize)
            return nullptr;
        if (void* memory = popFree())
            return memory;
        uint32_t index = fresh_.load(std::memory_order_relaxed);
        while (index < count) {
            if (fresh_.compare_exchange_weak(index, index + 1, std::memory_order_relaxed))
                return &storage_[index];
        }
        return nullptr;
    }
    // Takes the block back; false (nothing done) when the memory is not this pool's.
    bool free(void* memory)
    {
        if (!owns(memory))
            return false;
        const auto index = static_cast<uint32_t>(static_cast<Block*>(memory) - storage_);
        uint64_t head = freeList_.load(std::memory_order_relaxed);
        uint64_t replacement;
        do {
            nextFree_[index].store(static_cast<uint32_t>(head), std::memory_order_relaxed);
            replacement = ((head >> 32) + 1) << 32 | index;
        } while (!freeList_.compare_exchange_weak(head, replacement, std::memory_order_acq_rel));
        return true;
    }
    bool owns(const void* memory) const
    {
        const auto* bytes = static_cast<const unsigned char*>(memory);
        const auto* begin = reinterpret_cast<const unsigned char*>(storage_);
        return bytes >= begin && bytes < begin + sizeof storage_;
    }

private:
    static constexpr uint32_t kNone = 0xffffffffu;

    struct Block
    {
        alignas(std::max_align_t) unsigned char bytes[kBlockSize];
    };

    void* popFree()
    {
        uint64_t head = freeList_.load(std::memory_order_acquire);
        while (static_cast<uint32_t>(head) != kNone) {
            const auto index = static_cast<uint32_t>(head);
            const uint32_t next = nextFree_[index].load(std::memory_order_relaxed);
            const uint64_t replacement = ((head >> 32) + 1) << 32 | next;
            if (freeList_.compare_exchange_weak(head, replacement, std::memory_order_acq_rel))
                return &storage_[index];
        }
        return nullptr;
    }

    Block storage_[count]{};
    // The free list's link of each block, kept apart from the block so that an object never
    // overwrites it.
    std::atomic<uint32_t> nextFree_[count];
    // The low half is the first free block's index (kNone: empty), the high half a tag that
    // every push and pop changes.
    std::atomic<uint64_t> freeList_{kNone};
    std::atomic<uint32_t> fresh_{0};
};

} // namespace vorn
