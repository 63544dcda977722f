// The capture buffer's folding: its laps and the publication of its record.
#include "midi/pcapturefolding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn {

// Turns an engine time into a lap and a project position, and passes the folding this needs from
// one writer to lock-free readers through two versioned slots. The writer makes the version of the
// slot current_ does not name odd, fills the slot, makes the version even and only then points
// current_ at it. A reader takes a ticket, copies the fields and keeps the copy only if the
// version is still the ticket's.
int32_t PCaptureFolding::Record::lapAt(double engine, double& position) const
{
    position = engine - folding.offset;
    double laps = 0.0;
    if (folding.cycling && folding.right > folding.left && position >= folding.right) {
        const double length = folding.right - folding.left;
        // With locators 4 and 8, offset 0 and engine time 13, floor(9 / 4) gives 2 laps and the
        // position 4 + 1 = 5. Exactly at 8 it is lap 1 at position 4.
        laps = std::floor((position - folding.left) / length);
        position = folding.left + std::fmod(position - folding.left, length);
    } else if (folding.skipping && position >= folding.right) {
        // A skip counts no lap: with right 10 and left 20, position 12 becomes 22.
        position += folding.left - folding.right;
    }
    // Clamped while still a double, since converting a value beyond the int32_t range is
    // undefined.
    return static_cast<int32_t>(
        std::clamp(double(lapBase) + laps, 0.0, double(std::numeric_limits<int32_t>::max())));
}

PCaptureFolding::Record PCaptureFolding::read() const
{
    for (;;) {
        const Ticket ticket = beginRead();
        const Record record = readAt(ticket);
        if (isWhole(ticket))
            return record;
    }
}

PCaptureFolding::Ticket PCaptureFolding::beginRead() const
{
    // A slot being written is no longer the current one: the next look finds the other.
    for (;;) {
        const int32_t slot = current_.load(std::memory_order_acquire);
        const uint32_t version = slots_[slot].version.load(std::memory_order_acquire);
        if ((version & 1) == 0)
            return {slot, version};
    }
}

PCaptureFolding::Record PCaptureFolding::readAt(const Ticket& ticket) const
{
    const Slot& slot = slots_[ticket.slot];
    Record record;
    record.folding.cycling = slot.cycling.load(std::memory_order_relaxed);
    record.folding.left = slot.left.load(std::memory_order_relaxed);
    record.folding.right = slot.right.load(std::memory_order_relaxed);
    record.folding.offset = slot.offset.load(std::memory_order_relaxed);
    record.folding.skipping = slot.skipping.load(std::memory_order_relaxed);
    record.lapBase = slot.lapBase.load(std::memory_order_relaxed);
    record.rightLocator = slot.rightLocator.load(std::memory_order_relaxed);
    return record;
}

bool PCaptureFolding::isWhole(const Ticket& ticket) const
{
    // Keeps the field loads of readAt ahead of this version load; without it a mixed copy could
    // pass as whole.
    std::atomic_thread_fence(std::memory_order_acquire);
    return slots_[ticket.slot].version.load(std::memory_order_relaxed) == ticket.version;
}

void PCaptureFolding::publish(const Record& record)
{
    const int32_t next = 1 - current_.load(std::memory_order_relaxed);
    Slot& slot = slots_[next];
    const uint32_t version = slot.version.load(std::memory_order_relaxed);
    slot.version.store(version + 1, std::memory_order_relaxed);
    // A reader that sees one of the new fields must also find the version moved, so the odd
    // version is ordered before them.
    std::atomic_thread_fence(std::memory_order_release);
    slot.cycling.store(record.folding.cycling, std::memory_order_relaxed);
    slot.left.store(record.folding.left, std::memory_order_relaxed);
    slot.right.store(record.folding.right, std::memory_order_relaxed);
    slot.offset.store(record.folding.offset, std::memory_order_relaxed);
    slot.skipping.store(record.folding.skipping, std::memory_order_relaxed);
    slot.lapBase.store(record.lapBase, std::memory_order_relaxed);
    slot.rightLocator.store(record.rightLocator, std::memory_order_relaxed);
    slot.version.store(version + 2, std::memory_order_release);
    current_.store(next, std::memory_order_release);
}

} // namespace vorn
