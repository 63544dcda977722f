// Seen: a sequencer event flattened for comparing in the tests of the MIDI ports.
#pragma once

#include <alsa/asoundlib.h>

#include <cstdint>
#include <ostream>

namespace vorn::test {

// What a sequencer event says, flattened for comparing.
struct Seen
{
    int type;
    // Counted from 0 as the sequencer does; -1 where the conversion reads no channel.
    int channel;
    int first;
    int second;

    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup to print a value when a comparison fails.
inline void PrintTo(const Seen& seen, std::ostream* out)
{
    *out << "{" << seen.type << ", " << seen.channel << ", " << seen.first << ", " << seen.second << "}";
}

inline Seen seen(const snd_seq_event_t& event)
{
    switch (event.type) {
    case SND_SEQ_EVENT_NOTEON:
    case SND_SEQ_EVENT_NOTEOFF:
    case SND_SEQ_EVENT_KEYPRESS:
        // For key pressure, the velocity field carries the pressure.
        return {event.type, event.data.note.channel, event.data.note.note, event.data.note.velocity};
    case SND_SEQ_EVENT_CONTROLLER:
        // param is unsigned, so the braces would reject it as narrowing without the cast.
        return {event.type, event.data.control.channel, int(event.data.control.param), event.data.control.value};
    case SND_SEQ_EVENT_PGMCHANGE:
    case SND_SEQ_EVENT_CHANPRESS:
    case SND_SEQ_EVENT_PITCHBEND:
        return {event.type, event.data.control.channel, event.data.control.value, 0};
    case SND_SEQ_EVENT_SYSEX:
        // Keeps only the length and second byte, so the data must hold at least two: F0 7E 7F 09
        // 01 F7 gives 6 and 126.
        return {event.type, -1, int(event.data.ext.len), static_cast<const uint8_t*>(event.data.ext.ptr)[1]};
    case SND_SEQ_EVENT_QFRAME:
    case SND_SEQ_EVENT_SONGPOS:
    case SND_SEQ_EVENT_SONGSEL:
        return {event.type, -1, event.data.control.value, 0};
    default:
        // Events of other types compare equal whenever their types match.
        return {event.type, -1, -1, -1};
    }
}

} // namespace vorn::test
