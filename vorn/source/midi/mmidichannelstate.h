// MMidiChannelState, what a MIDI track has sent on each of the 16 channels that a stop or a mute
// must close: the sounding notes, a bent pitch, a held channel pressure and a pedal held down.
#pragma once

#include <cstdint>
#include <mutex>

namespace vorn {

class PEventQueue;
class PMidiEvent;

// A fixed table (no allocation once made). Its lock guards it for the track that sends from the
// transport's task (which only tries it) and closes from the GUI thread: the caller holds it
// around every operation.
class MMidiChannelState
{
public:
    static constexpr int32_t kChannels = 16;
    static constexpr int32_t kNotes = 128;
    // The values a channel holds away from rest that a closing brings back, by place: channel
    // pressure, pitch bend, and the pedals that keep notes sounding past their note-offs,
    // sustain, sostenuto and hold 2 (held down from 64).
    static constexpr int32_t kHeld = 5;
    // The place of the value the message moves, with whether it moves it away from rest; -1
    // for a message that moves none.
    static int32_t heldPlace(const PMidiEvent& event, bool& away);
    // The message (status with the channel, two data bytes) that brings the value at the place
    // back to rest.
    static void restMessage(int32_t place, int32_t channel, uint8_t (&message)[3]);

    MMidiChannelState();
    MMidiChannelState(const MMidiChannelState&) = delete;
    MMidiChannelState& operator=(const MMidiChannelState&) = delete;

    void lock() { lock_.lock(); }
    bool try_lock() { return lock_.try_lock(); }
    void unlock() { lock_.unlock(); }

    // Nothing sounding, every channel at rest.
    void reset();
    // Notes what the event leaves behind: a note-on with a velocity sounds until its end, as the
    // output ends it (one without length at its time, but for good when it is marked
    // PMidiEvent::kImmediate), and a note of the key still sounding before its start sounds on
    // to its own end; a note-off or a note-on of velocity 0 ends the key's notes, pitch bend
    // and channel pressure away from rest are remembered, and so is the sustain, sostenuto or
    // hold 2 pedal held down (64 or more), each until the time of the message that brings it
    // back to rest. Other messages change nothing.
    void noteSent(const PMidiEvent& event);
    // Forgets the note-on with a velocity that the output was sent and has withdrawn before it
    // sounded (the same start and end): a note of the key it took the place of sounds on. Other
    // messages change nothing.
    void noteWithdrawn(const PMidiEvent& event);
    // Whether the note sounds at the time (seconds; a negative time asks whether it sounds at
    // all): it has started by then and not yet ended. A note ended at its own time does not.
    bool isSounding(int32_t channel, int32_t pitch, double time) const;
    // Whether the note-on is one already sounding: the same note with the same start and end
    // (a playback collected again hands it over once more).
    bool isSoundingNote(const PMidiEvent& event) const;
    // Whether a note of the note-on's key sounds from its start, whatever its end.
    bool isSoundingFromStart(const PMidiEvent& event) const;
    // Whether the channel holds the value at the place away from rest with no return to rest
    // handed over.
    bool isHeldAway(int32_t channel, int32_t place) const;
    // Queues the messages that bring the channels back to rest, at once (time -1): channel
    // pressure 0 and pitch bend to the centre where they were moved, a held pedal up (0), so
    // that the notes ended next are not held on by it, each unless its return to rest lies at
    // or before the time (a return handed over ahead has not gone out, and the closing drops
    // it), and a note-off (0x80, velocity 0) for every note sounding at the time; a negative
    // time takes everything handed over as gone out. Then the state is at rest. How many were
    // queued.
    int32_t writeClosing(double time, PEventQueue& into);
    // Queues, at once, the messages that bring back to rest what every channel but the kept one
    // holds away from rest with no return handed over (a return handed over still goes out),
    // and notes those channels at rest; the sounding notes stay, as the output ends them. A bit
    // per channel that had a value brought back.
    uint32_t writeRestsBut(int32_t keptChannel, PEventQueue& into);

private:
    // Whether a note of the note-on's key sounds from its start, and to its end with withEnd.
    bool soundsAsStruck(const PMidiEvent& event, bool withEnd) const;

    std::mutex lock_;
    // The start and end of each sounding note; the end kSilent when it does not sound.
    double noteStart_[kChannels][kNotes];
    double noteEnd_[kChannels][kNotes];
    // The note of the key that a later one, handed over ahead while it still sounds (a repeated
    // note), took the place of: it sounds until its own end.
    double earlierStart_[kChannels][kNotes];
    double earlierEnd_[kChannels][kNotes];
    // What a channel holds away from rest, by place: the time of its return to rest after it
    // last moved away, kForGood while none was handed over, kSilent when at rest.
    double restFrom_[kChannels][kHeld];
    // Notes that the held value at the place moves away from rest or returns to it.
    void noteHeld(int32_t channel, int32_t place, bool away, double time);
};

} // namespace vorn
