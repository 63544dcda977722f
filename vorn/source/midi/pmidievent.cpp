// PMidiEvent's class record and its pool of fixed blocks.
#include "midi/pmidievent.h"

#include "base/classfactory.h"
#include "base/ffixedpool.h"
#include "midi/psysexevent.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace vorn {

namespace {

FUnknown* createMidiPlaybackEvent() { return new PMidiEvent; }

// A block holds a system-exclusive event too, so that one made on a real-time path needs no heap.
constinit FFixedPool<std::max(sizeof(PMidiEvent), sizeof(PSysexEvent)), PMidiEvent::kPoolSize> pool;
std::atomic<int64_t> overflows{0};

} // namespace

MetaClass PMidiEvent::metaClass("PMidiEvent", &createMidiPlaybackEvent, nullptr, &PEvent::metaClass);

PMidiEvent::PMidiEvent(uint8_t status, uint8_t data1, uint8_t data2, double time)
{
    setMessage(status, data1, data2);
    setTime(time);
}

bool PMidiEvent::isNoteOff() const
{
    const uint8_t kind = getStatus() & 0xF0;
    return (kind == 0x80 || (kind == kNoteOn && getData2() == 0)) && !isTypeOf("PSysexEvent", true);
}

void* PMidiEvent::operator new(std::size_t size)
{
    if (void* memory = pool.allocate(size))
        return memory;
    if (size <= pool.kBlockSize)
        overflows.fetch_add(1, std::memory_order_relaxed);
    return ::operator new(size);
}

void PMidiEvent::operator delete(void* memory, std::size_t size)
{
    if (!pool.free(memory))
        ::operator delete(memory);
}

bool PMidiEvent::isPooled(const void* memory)
{
    return pool.owns(memory);
}

int64_t PMidiEvent::countOverflows() { return overflows.load(std::memory_order_relaxed); }

} // namespace vorn
