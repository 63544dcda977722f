// Small allocators in front of the heap: FBlockAllocator, FChunkPool, FRecyclePool,
// FObjectBlockAllocator with FObjectBlock, the global pools, and aligned heap memory.
#pragma once

#include "base/flock.h"
#include "base/tarray.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vorn {

// Variable-size pieces carved out of large zero-filled blocks, with first-fit reuse, splitting
// and pairwise merging of neighbouring free pieces. Each piece is preceded by a 12-byte header
// {tag 0x40834779, payload size, in-use byte, 3 unused bytes}. Payloads start on 8-byte
// boundaries; requested sizes are rounded up so that the next header keeps that alignment.
// Blocks go back to the heap only in the destructor. Any thread may allocate and free.
class FBlockAllocator
{
public:
    struct Block
    {
        int32_t size = 0;           // bytes usable for headers and payloads
        uint8_t* memory = nullptr;  // the first header; 4 bytes into the heap block

        bool operator==(const Block& other) const { return memory == other.memory; }
    };

    static constexpr uint32_t kPieceTag = 0x40834779u;
    static constexpr int32_t kHeaderSize = 12;
    static constexpr int32_t kAlignment = 8;

    explicit FBlockAllocator(int32_t blockSize);
    FBlockAllocator(const FBlockAllocator&) = delete;
    FBlockAllocator& operator=(const FBlockAllocator&) = delete;
    ~FBlockAllocator();

    // n bytes or more, aligned to 8; null for n < 1, for a size that cannot be represented, or
    // when the heap refuses a new block. The memory is not cleared on reuse.
    void* allocate(int32_t n);
    // Marks the piece free. Null, and a pointer that is not a piece of this allocator (outside its
    // blocks, or without the tag in front of it), change nothing.
    void free(void* pointer);

    // The size the next new block will have (it grows for large requests and stays grown).
    int32_t getBlockSize() const;
    int32_t countBlocks() const;

private:
    // Takes a piece of payload size n (already rounded) from an existing block; null when none fits.
    uint8_t* takeFromBlocks(int32_t n);
    uint8_t* takeFromBlock(const Block& block, int32_t n);
    uint8_t* addBlock(int32_t n);

    TArray<Block> blocks_{0, 10};
    int32_t blockSize_;
    mutable FLock lock_{"FLock"};
};

// Fixed-size items cut from chunks of many items; free items are linked through their first
// pointer-sized bytes. Chunks go back to the heap only in the destructor. Any thread may use it.
class FChunkPool
{
public:
    // The item size is raised to the size of a pointer when smaller. Items lie itemSize bytes
    // apart, so an item size that is a multiple of the stored type's alignment keeps them aligned.
    FChunkPool(int32_t itemsPerChunk, int32_t itemSize);
    FChunkPool(const FChunkPool&) = delete;
    FChunkPool& operator=(const FChunkPool&) = delete;
    ~FChunkPool();

    // One item; null when no chunk could be made (also for an items-per-chunk count below 1).
    void* allocate();
    // Null is ignored; the pointer must come from this pool.
    void free(void* item);

    int32_t getItemSize() const { return itemSize_; }

private:
    int32_t itemsPerChunk_;
    int32_t itemSize_;
    void* freeList_ = nullptr;
    TArray<void*> chunks_{0, 10};
    FLock lock_{"FLock"};
};

// A bounded cache of freed fixed-size items in front of the heap. Any thread may use it; under
// contention the number of kept items may pass the maximum by a few.
class FRecyclePool
{
public:
    // The item size is raised to the size of a pointer when smaller.
    FRecyclePool(int32_t maximumKept, int32_t itemSize);
    FRecyclePool(const FRecyclePool&) = delete;
    FRecyclePool& operator=(const FRecyclePool&) = delete;
    ~FRecyclePool();

    // A kept item, else a new one from the heap; null when the heap refuses.
    void* allocate();
    // Keeps the item, or returns it to the heap when the maximum is reached. Null is ignored.
    void free(void* item);

    int32_t countKept() const { return kept_.load(std::memory_order_relaxed); }

private:
    int32_t maximumKept_;
    int32_t itemSize_;
    std::atomic<int32_t> kept_{0};
    std::atomic<void*> keptList_{nullptr};
    FLock lock_{"FLock"};
};

// 65,535 fixed-size slots with a stack of freed slot numbers. Not locked: its allocator guards it.
class FObjectBlock
{
public:
    static constexpr int32_t kSlotCount = 65535;

    explicit FObjectBlock(uint16_t itemSize);
    FObjectBlock(const FObjectBlock&) = delete;
    FObjectBlock& operator=(const FObjectBlock&) = delete;
    ~FObjectBlock();

    // False when the heap refused the slot memory or the stack; such a block hands out nothing.
    bool isValid() const { return memory_ != nullptr && freeSlots_ != nullptr; }
    // The last freed slot, else the next fresh one; null when the block is full or invalid.
    void* take();
    bool contains(const void* pointer) const;
    // No freed slot and all 65,535 slots handed out (an invalid block is full).
    bool isFull() const;
    // Pushes the slot back. A pointer that is not the start of a handed-out slot, and frees beyond
    // the number of handed-out slots, are ignored so the stack cannot overflow; a slot freed twice
    // while others are out is not detected.
    void giveBack(void* pointer);

private:
    uint16_t* freeSlots_ = nullptr;
    uint8_t* memory_ = nullptr;
    uint16_t freeCount_ = 0;
    uint16_t usedCount_ = 0;
    uint16_t itemSize_;
};

// Fixed-size slots in blocks of 65,535; a new block is added when every block is full. Blocks go
// back to the heap only in the destructor. Any thread may use it.
class FObjectBlockAllocator
{
public:
    // Item sizes from 1 to 65,535; the first block is made at once.
    explicit FObjectBlockAllocator(int32_t itemSize);
    FObjectBlockAllocator(const FObjectBlockAllocator&) = delete;
    FObjectBlockAllocator& operator=(const FObjectBlockAllocator&) = delete;
    ~FObjectBlockAllocator();

    // Null for an item size out of range or when no block could be made.
    void* allocate();
    // A pointer that no block contains is ignored.
    void free(void* pointer);

    int32_t countBlocks() const;

private:
    mutable FLock lock_{"FLock"};
    int32_t itemSize_;
    TArray<FObjectBlock*> blocks_{0, 10};
};

// Heap memory whose address is a multiple of alignment (an even number from 2 on); null for an
// odd or smaller alignment and when the heap refuses. The block start is kept in the 8 bytes in
// front of the answer. Free it with freeAligned only.
void* allocAligned(size_t size, size_t alignment);
// Frees memory from allocAligned; null frees nothing. Answers true.
bool freeAligned(void* pointer);

// The process-wide pools, made on first use and destroyed at exit.
// Arrays of 24-byte automation entries (block size 0x30000).
FBlockAllocator& automationDataAllocator();
// Automation curve objects (500 items of 104 bytes per chunk).
FChunkPool& automationCurvePool();
// Playback events (at most 2,000 kept items of 144 bytes).
FRecyclePool& playbackEventPool();
// Real-time MIDI events (at most 2,000 kept items of 184 bytes).
FRecyclePool& midiEventPool();

} // namespace vorn
