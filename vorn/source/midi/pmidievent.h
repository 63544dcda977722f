// PMidiEvent, the real-time event of a MIDI message: its status and data bytes in the payload,
// its sender, and storage taken from a fixed pool so that making one never allocates.
#pragma once

#include "engine/pevent.h"

#include <cstddef>

namespace vorn {

class PMidiEvent : public PEvent
{
public:
    VORN_DECLARE_CMCLASS(PMidiEvent, PEvent)

    static constexpr uint8_t kNoteOn = 0x90;
    // The controller "All Notes Off", which the MIDI filter's defaults keep out of recording and
    // thru.
    static constexpr uint8_t kAllNotesOff = 123;
    // Event flags of MIDI outputs.
    enum MidiFlags : uint16_t
    {
        // Sent at once, its processing done (a message passed thru, a click): a note-on so
        // marked and without a length is ended by a note-off of its own, not by the output.
        kImmediate = 0x10,
        kClockStop = 0x100,
    };
    // How many events the pool holds at once; events beyond it come from the heap.
    static constexpr int32_t kPoolSize = 8192;

    PMidiEvent() = default;
    // Time in seconds; -1 (the default) means "at once".
    PMidiEvent(uint8_t status, uint8_t data1, uint8_t data2, double time = -1.0);
    PMidiEvent(const PMidiEvent& other) = default;
    CmObject* clone() const override { return new PMidiEvent(*this); }

    // Pool storage: lock-free, any thread. A block holds a PSysexEvent as well; objects larger
    // than a block (other derived events) and requests the full pool cannot serve go to the
    // heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size);
    // True when the object lives in the pool's storage.
    static bool isPooled(const void* memory);
    // Events taken from the heap because the pool was full.
    static int64_t countOverflows();

    // A note-on's velocity of release, for the note-off an output makes at its end (payload 3).
    uint8_t getOffVelocity() const { return getPayload(3); }
    void setOffVelocity(uint8_t velocity) { setPayload(3, velocity); }
    uint8_t getStatus() const { return getPayload(0); }
    uint8_t getData1() const { return getPayload(1); }
    uint8_t getData2() const { return getPayload(2); }
    void setMessage(uint8_t status, uint8_t data1, uint8_t data2)
    {
        setPayload(0, status);
        setPayload(1, data1);
        setPayload(2, data2);
    }
    // A note-off message: a note-off, or a note-on of velocity 0; never system exclusive, whose
    // first byte gives the status. Any thread, no allocation.
    bool isNoteOff() const;
    // A message a note sounds with, set on its channel or its device: a program change, a
    // controller, the channel's pressure, the wheel, a system-exclusive message. At one time such
    // messages go before the note-ons; pressure on one key is for the key's sounding note and is
    // none of them. Any thread, no allocation.
    bool setsUpNotes() const
    {
        const uint8_t kind = getStatus() & 0xF0;
        return kind == 0xB0 || kind == 0xC0 || kind == 0xD0 || kind == 0xE0 || getStatus() == 0xF0;
    }
    // Whether a note-on ends at its time plus its length, as the outputs end it: one with a
    // length, or one without that is not sent at once; one passed thru (immediate, no length)
    // sounds until its key's own note-off.
    bool endsAtItsLength() const
    {
        const double length = getLength();
        return length > 0.0 || (length == 0.0 && (getFlags() & kImmediate) == 0);
    }
    // Who made the event, not counted: outputs withdraw a sender's queued events by it.
    const void* getSender() const { return sender_; }
    void setSender(const void* sender) { sender_ = sender; }
    // Whether the other is the same message from the same sender at the same time and of the
    // same length: the event a sender's withdrawal of a single event names. Any thread.
    bool isLike(const PMidiEvent& other) const
    {
        return sender_ == other.sender_ && getTime() == other.getTime() && getStatus() == other.getStatus() &&
               getData1() == other.getData1() && getData2() == other.getData2() && getLength() == other.getLength();
    }

protected:
    ~PMidiEvent() override = default;

private:
    const void* sender_ = nullptr;
};

} // namespace vorn
