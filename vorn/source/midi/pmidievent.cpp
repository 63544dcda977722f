// PMidiEvent's class record and its pool: fixed blocks in static storage, handed out by a
// lock-free free list tagged against reuse races, and fresh blocks taken in order until the
// storage is used up.
#include "midi/pmidievent.h"

#include "base/classfactory.h"

#include <atomic>
#include <new>

namespace vorn {

namespace {

FUnknown* createMidiPlaybackEvent() { return new PMidiEvent; }

constexpr std::size_t kBlockSize = (sizeof(PMidiEvent) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                   alignof(std::max_align_t);
constexpr uint32_t kNone = 0xffffffffu;

struct Block
{
    alignas(std::max_align_t) unsigned char bytes[kBlockSize];
};

Block storage[PMidiEvent::kPoolSize];
// The free list's link of each block, kept apart from the block so that an event never
// overwrites it.
std::atomic<uint32_t> nextFree[PMidiEvent::kPoolSize];
// The low half is the first free block's index (kNone: empty), the high half a tag that every
// push and pop changes.
std::atomic<uint64_t> freeList{kNone};
std::atomic<uint32_t> fresh{0};
std::atomic<int64_t> overflows{0};

uint32_t indexOf(const void* memory)
{
    return static_cast<uint32_t>(static_cast<const Block*>(memory) - storage);
}

void* popFree()
{
    uint64_t head = freeList.load(std::memory_order_acquire);
    while (static_cast<uint32_t>(head) != kNone) {
        const uint32_t index = static_cast<uint32_t>(head);
        const uint32_t next = nextFree[index].load(std::memory_order_relaxed);
        const uint64_t replacement = ((head >> 32) + 1) << 32 | next;
        if (freeList.compare_exchange_weak(head, replacement, std::memory_order_acq_rel))
            return &storage[index];
    }
    return nullptr;
}

void pushFree(void* memory)
{
    const uint32_t index = indexOf(memory);
    uint64_t head = freeList.load(std::memory_order_relaxed);
    uint64_t replacement;
    do {
        nextFree[index].store(static_cast<uint32_t>(head), std::memory_order_relaxed);
        replacement = ((head >> 32) + 1) << 32 | index;
    } while (!freeList.compare_exchange_weak(head, replacement, std::memory_order_acq_rel));
}

} // namespace

MetaClass PMidiEvent::metaClass("PMidiEvent", &createMidiPlaybackEvent, nullptr, &PEvent::metaClass);

PMidiEvent::PMidiEvent(uint8_t status, uint8_t data1, uint8_t data2, double time)
{
    setMessage(status, data1, data2);
    setTime(time);
}

void* PMidiEvent::operator new(std::size_t size)
{
    if (size <= kBlockSize) {
        if (void* memory = popFree())
            return memory;
        uint32_t index = fresh.load(std::memory_order_relaxed);
        while (index < static_cast<uint32_t>(kPoolSize)) {
            if (fresh.compare_exchange_weak(index, index + 1, std::memory_order_relaxed))
                return &storage[index];
        }
        overflows.fetch_add(1, std::memory_order_relaxed);
    }
    return ::operator new(size);
}

void PMidiEvent::operator delete(void* memory, std::size_t size)
{
    if (isPooled(memory))
        pushFree(memory);
    else
        ::operator delete(memory, size);
}

bool PMidiEvent::isPooled(const void* memory)
{
    const auto* bytes = static_cast<const unsigned char*>(memory);
    const auto* begin = reinterpret_cast<const unsigned char*>(storage);
    return bytes >= begin && bytes < begin + sizeof storage;
}

int64_t PMidiEvent::countOverflows() { return overflows.load(std::memory_order_relaxed); }

} // namespace vorn
