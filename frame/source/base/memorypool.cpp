// Small allocators in front of the heap and aligned heap memory.
#include "base/memorypool.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace vorn {

namespace {

// Header fields, read and written byte-wise so that no alignment is assumed.
uint32_t readWord(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void writeWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

void writeHeader(uint8_t* header, uint32_t size, uint8_t inUse)
{
    writeWord(header, FBlockAllocator::kPieceTag);
    writeWord(header + 4, size);
    header[8] = inUse;
}

// Free lists link items through their first bytes; items need not be pointer-aligned.
void* readLink(const void* item)
{
    void* next;
    std::memcpy(&next, item, sizeof next);
    return next;
}

void writeLink(void* item, void* next) { std::memcpy(item, &next, sizeof next); }

// Headers start 4 bytes before an 8-byte boundary so that payloads start on one.
constexpr int32_t kHeaderOffset = FBlockAllocator::kAlignment - FBlockAllocator::kHeaderSize % FBlockAllocator::kAlignment;

} // namespace

// FBlockAllocator

FBlockAllocator::FBlockAllocator(int32_t blockSize) : blockSize_(blockSize) {}

FBlockAllocator::~FBlockAllocator()
{
    for (const Block& block : blocks_)
        std::free(block.memory - kHeaderOffset);
}

int32_t FBlockAllocator::getBlockSize() const
{
    FScopedLock guard(lock_);
    return blockSize_;
}

int32_t FBlockAllocator::countBlocks() const
{
    FScopedLock guard(lock_);
    return blocks_.total();
}

void* FBlockAllocator::allocate(int32_t n)
{
    if (n < 1)
        return nullptr;
    // Round so that header + payload is a multiple of the alignment.
    const int64_t rounded = ((int64_t(n) + kHeaderSize + kAlignment - 1) / kAlignment) * kAlignment - kHeaderSize;
    if (rounded + kHeaderSize > std::numeric_limits<int32_t>::max())
        return nullptr;
    const int32_t size = static_cast<int32_t>(rounded);

    FScopedLock guard(lock_);
    uint8_t* header = takeFromBlocks(size);
    if (!header)
        header = addBlock(size);
    if (!header)
        return nullptr;
    header[8] = 1;
    return header + kHeaderSize;
}

uint8_t* FBlockAllocator::takeFromBlocks(int32_t n)
{
    for (const Block& block : blocks_) {
        if (block.size < n + kHeaderSize)
            continue;
        if (uint8_t* header = takeFromBlock(block, n))
            return header;
    }
    return nullptr;
}

uint8_t* FBlockAllocator::takeFromBlock(const Block& block, int32_t n)
{
    const int64_t needed = int64_t(n) + kHeaderSize;
    uint8_t* candidate = nullptr;
    int64_t offset = 0;
    while (block.size - offset >= needed) {
        uint8_t* header = block.memory + offset;
        const uint32_t size = readWord(header + 4);
        if (size == 0) {
            // The never-used rest of the block: zero-filled, so the next header reads as rest too.
            writeHeader(header, static_cast<uint32_t>(n), 0);
            return header;
        }
        if (readWord(header) != kPieceTag)
            return nullptr;
        // A header whose piece would reach past the block was overwritten; stop trusting it.
        if (int64_t(size) > block.size - offset - kHeaderSize)
            return nullptr;
        if (header[8] != 0) {
            candidate = nullptr;
        } else if (size >= uint32_t(n)) {
            if (int64_t(size) > 2 * int64_t(n) + 2 * kHeaderSize) {
                writeWord(header + 4, static_cast<uint32_t>(n));
                writeHeader(header + kHeaderSize + n, size - static_cast<uint32_t>(n) - kHeaderSize, 0);
            }
            return header;
        } else if (candidate && int64_t(readWord(candidate + 4)) + kHeaderSize + size >= n) {
            writeWord(candidate + 4, readWord(candidate + 4) + kHeaderSize + size);
            return candidate;
        } else {
            candidate = header;
        }
        offset += kHeaderSize + int64_t(size);
    }
    return nullptr;
}

uint8_t* FBlockAllocator::addBlock(int32_t n)
{
    const int64_t needed = int64_t(n) + kHeaderSize;
    int64_t size = blockSize_;
    while (n > size / 2 || size < needed)
        size = size > 0 ? size * 2 : needed;
    if (size > std::numeric_limits<int32_t>::max() - kAlignment)
        return nullptr;
    blockSize_ = static_cast<int32_t>(size);

    uint8_t* raw = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(size) + kAlignment));
    if (!raw)
        return nullptr;
    Block block;
    block.size = blockSize_;
    block.memory = raw + kHeaderOffset;
    if (!blocks_.add(block)) {
        std::free(raw);
        return nullptr;
    }
    writeHeader(block.memory, static_cast<uint32_t>(n), 0);
    return block.memory;
}

void FBlockAllocator::free(void* pointer)
{
    if (!pointer)
        return;
    uint8_t* payload = static_cast<uint8_t*>(pointer);
    FScopedLock guard(lock_);
    for (const Block& block : blocks_) {
        const auto at = reinterpret_cast<uintptr_t>(payload);
        const auto start = reinterpret_cast<uintptr_t>(block.memory);
        if (at < start + kHeaderSize || at >= start + uintptr_t(block.size))
            continue;
        uint8_t* header = payload - kHeaderSize;
        if (readWord(header) == kPieceTag)
            header[8] = 0;
        return;
    }
}

// FChunkPool

FChunkPool::FChunkPool(int32_t itemsPerChunk, int32_t itemSize)
    : itemsPerChunk_(itemsPerChunk), itemSize_(itemSize < int32_t(sizeof(void*)) ? int32_t(sizeof(void*)) : itemSize)
{
}

FChunkPool::~FChunkPool()
{
    for (void* chunk : chunks_)
        std::free(chunk);
}

void* FChunkPool::allocate()
{
    FScopedLock guard(lock_);
    if (!freeList_) {
        if (itemsPerChunk_ < 1)
            return nullptr;
        const uint64_t bytes = uint64_t(itemsPerChunk_) * uint64_t(itemSize_);
        if (bytes > std::numeric_limits<size_t>::max() / 2)
            return nullptr;
        uint8_t* chunk = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
        if (!chunk)
            return nullptr;
        if (!chunks_.add(chunk)) {
            std::free(chunk);
            return nullptr;
        }
        for (int32_t i = 0; i < itemsPerChunk_; ++i) {
            uint8_t* item = chunk + size_t(i) * size_t(itemSize_);
            writeLink(item, i + 1 < itemsPerChunk_ ? item + itemSize_ : nullptr);
        }
        freeList_ = chunk;
    }
    void* item = freeList_;
    freeList_ = readLink(item);
    return item;
}

void FChunkPool::free(void* item)
{
    if (!item)
        return;
    FScopedLock guard(lock_);
    writeLink(item, freeList_);
    freeList_ = item;
}

// FRecyclePool

FRecyclePool::FRecyclePool(int32_t maximumKept, int32_t itemSize)
    : maximumKept_(maximumKept), itemSize_(itemSize < int32_t(sizeof(void*)) ? int32_t(sizeof(void*)) : itemSize)
{
}

FRecyclePool::~FRecyclePool()
{
    void* item = keptList_.load();
    while (item) {
        void* next = readLink(item);
        std::free(item);
        item = next;
    }
}

void* FRecyclePool::allocate()
{
    // A look without the lock first: an empty cache goes to the heap at once.
    if (keptList_.load(std::memory_order_relaxed)) {
        FScopedLock guard(lock_);
        if (void* item = keptList_.load(std::memory_order_relaxed)) {
            keptList_.store(readLink(item), std::memory_order_relaxed);
            kept_.fetch_sub(1, std::memory_order_relaxed);
            return item;
        }
    }
    return std::malloc(static_cast<size_t>(itemSize_));
}

void FRecyclePool::free(void* item)
{
    if (!item)
        return;
    if (kept_.load(std::memory_order_relaxed) >= maximumKept_) {
        std::free(item);
        return;
    }
    FScopedLock guard(lock_);
    writeLink(item, keptList_.load(std::memory_order_relaxed));
    keptList_.store(item, std::memory_order_relaxed);
    kept_.fetch_add(1, std::memory_order_relaxed);
}

// FObjectBlock

FObjectBlock::FObjectBlock(uint16_t itemSize) : itemSize_(itemSize)
{
    if (itemSize_ == 0)
        return;
    freeSlots_ = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * kSlotCount));
    memory_ = static_cast<uint8_t*>(std::malloc(size_t(itemSize_) * kSlotCount));
}

FObjectBlock::~FObjectBlock()
{
    std::free(freeSlots_);
    std::free(memory_);
}

void* FObjectBlock::take()
{
    if (!isValid())
        return nullptr;
    if (freeCount_ > 0)
        return memory_ + size_t(freeSlots_[--freeCount_]) * itemSize_;
    if (usedCount_ < kSlotCount)
        return memory_ + size_t(usedCount_++) * itemSize_;
    return nullptr;
}

bool FObjectBlock::contains(const void* pointer) const
{
    if (!memory_)
        return false;
    const auto at = reinterpret_cast<uintptr_t>(pointer);
    const auto start = reinterpret_cast<uintptr_t>(memory_);
    return at >= start && at < start + size_t(itemSize_) * kSlotCount;
}

bool FObjectBlock::isFull() const { return !isValid() || (freeCount_ == 0 && usedCount_ == kSlotCount); }

void FObjectBlock::giveBack(void* pointer)
{
    if (!contains(pointer))
        return;
    const size_t offset = static_cast<uint8_t*>(pointer) - memory_;
    if (offset % itemSize_ != 0)
        return;
    const size_t slot = offset / itemSize_;
    if (slot >= usedCount_ || freeCount_ >= usedCount_)
        return;
    freeSlots_[freeCount_++] = static_cast<uint16_t>(slot);
}

// FObjectBlockAllocator

FObjectBlockAllocator::FObjectBlockAllocator(int32_t itemSize) : itemSize_(itemSize)
{
    if (itemSize_ < 1 || itemSize_ > 0xFFFF)
        return;
    auto* block = new (std::nothrow) FObjectBlock(static_cast<uint16_t>(itemSize_));
    if (block && (!block->isValid() || !blocks_.add(block)))
        delete block;
}

FObjectBlockAllocator::~FObjectBlockAllocator()
{
    for (FObjectBlock* block : blocks_)
        delete block;
}

int32_t FObjectBlockAllocator::countBlocks() const
{
    FScopedLock guard(lock_);
    return blocks_.total();
}

void* FObjectBlockAllocator::allocate()
{
    if (itemSize_ < 1 || itemSize_ > 0xFFFF)
        return nullptr;
    FScopedLock guard(lock_);
    for (FObjectBlock* block : blocks_) {
        if (!block->isFull())
            return block->take();
    }
    auto* block = new (std::nothrow) FObjectBlock(static_cast<uint16_t>(itemSize_));
    if (!block)
        return nullptr;
    if (!block->isValid() || !blocks_.add(block)) {
        delete block;
        return nullptr;
    }
    return block->take();
}

void FObjectBlockAllocator::free(void* pointer)
{
    if (!pointer)
        return;
    FScopedLock guard(lock_);
    for (FObjectBlock* block : blocks_) {
        if (block->contains(pointer)) {
            block->giveBack(pointer);
            return;
        }
    }
}

// Aligned heap memory

void* allocAligned(size_t size, size_t alignment)
{
    if (alignment < 2 || alignment % 2 != 0)
        return nullptr;
    constexpr size_t kStored = sizeof(uintptr_t);
    if (size > std::numeric_limits<size_t>::max() - alignment - kStored)
        return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(size + alignment + kStored));
    if (!block)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t limit = start + alignment + kStored;
    uint8_t* result = block + ((limit - limit % alignment) - start);
    std::memcpy(result - kStored, &start, kStored);
    return result;
}

bool freeAligned(void* pointer)
{
    if (pointer) {
        uintptr_t start;
        std::memcpy(&start, static_cast<uint8_t*>(pointer) - sizeof start, sizeof start);
        std::free(reinterpret_cast<void*>(start));
    }
    return true;
}

// The process-wide pools

FBlockAllocator& automationDataAllocator()
{
    static FBlockAllocator allocator(0x30000);
    return allocator;
}

FChunkPool& automationCurvePool()
{
    static FChunkPool pool(500, 104);
    return pool;
}

FRecyclePool& playbackEventPool()
{
    static FRecyclePool pool(2000, 144);
    return pool;
}

FRecyclePool& midiEventPool()
{
    static FRecyclePool pool(2000, 184);
    return pool;
}

} // namespace vorn
