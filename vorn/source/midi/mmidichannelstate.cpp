// MMidiChannelState: noting sent messages and closing what they left sounding.
#include "midi/mmidichannelstate.h"

#include "engine/pevent.h"
#include "midi/pmidievent.h"

#include <limits>

namespace vorn {

namespace {

// Records what was sent as times: for each channel and key the start and end of up to two notes,
// and for each held value when it returns to rest. noteSent fills the tables and noteWithdrawn
// takes a note-on back; the queries only read them. writeClosing and writeRestsBut turn what is
// still open into messages in a queue. Minus infinity marks an empty place and plus infinity an
// open end, so both compare correctly with real times. No method here takes the lock; the caller
// must hold it.
constexpr double kSilent = -std::numeric_limits<double>::infinity();
constexpr double kForGood = std::numeric_limits<double>::infinity();
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kController = 0xB0;
constexpr uint8_t kChannelPressure = 0xD0;
constexpr uint8_t kPitchBend = 0xE0;
// As the high seven bits this gives 0x40 << 7 = 8192, the centre of the bend.
constexpr uint8_t kPitchBendCentreHigh = 0x40;
constexpr uint8_t kPedalDown = 64;

// The held values by place: the kind of message that moves one (and its controller), and the
// data bytes that bring it back to rest.
constexpr struct
{
    uint8_t kind;
    uint8_t controller;
    // For a controller the first data byte is its number, so the rest message repeats it here and
    // carries the resting value in restData2.
    uint8_t restData1;
    uint8_t restData2;
} kHeldValues[MMidiChannelState::kHeld] = {
    {kChannelPressure, 0, 0, 0},
    {kPitchBend, 0, 0, kPitchBendCentreHigh},
    {kController, 64, 64, 0},
    {kController, 66, 66, 0},
    {kController, 69, 69, 0},
};

// As the output ends it: at its end, which for a note-on without length is its time; one sent
// at once without length (passed thru) sounds until its own note-off.
double endOf(const PMidiEvent& event)
{
    return event.endsAtItsLength() ? event.getEnd() : kForGood;
}

// Whether a note of the start and end sounds at the time (a negative time: at all). A note ended
// at its own time never sounds; one that starts after the time does not yet.
bool soundsAt(double start, double end, double time)
{
    // The start counts and the end does not: a note from 1.0 to 2.0 sounds at 1.0 but no longer at
    // 2.0.
    return end != kSilent && end > start && (time < 0.0 || (start <= time && end > time));
}

void queueNow(PEventQueue& into, uint8_t status, uint8_t data1, uint8_t data2, int32_t& count)
{
    auto* event = new PMidiEvent(status, data1, data2);
    into.insertSorted(event);
    // Drops the reference held from creation, now that the event is in the queue.
    event->release();
    ++count;
}

} // namespace

// Writes away only when a place is found; with a result of -1 the caller's value is left as it
// was.
int32_t MMidiChannelState::heldPlace(const PMidiEvent& event, bool& away)
{
    const uint8_t kind = event.getStatus() & 0xF0;
    const uint8_t data1 = event.getData1() & 0x7F;
    const uint8_t data2 = event.getData2() & 0x7F;
    for (int32_t place = 0; place < kHeld; ++place) {
        const auto& held = kHeldValues[place];
        if (held.kind != kind || (kind == kController && held.controller != data1))
            continue;
        // A pedal counts as down from 64, so 63 is already a return to rest.
        if (kind == kController)
            away = data2 >= kPedalDown;
        else
            away = data1 != held.restData1 || (kind == kPitchBend && data2 != held.restData2);
        return place;
    }
    return -1;
}

void MMidiChannelState::restMessage(int32_t place, int32_t channel, uint8_t (&message)[3])
{
    const auto& held = kHeldValues[place];
    // A bend on channel 2 gives 0xE2, 0x00, 0x40.
    message[0] = uint8_t(held.kind | (channel & 0x0F));
    message[1] = held.restData1;
    message[2] = held.restData2;
}

MMidiChannelState::MMidiChannelState()
{
    reset();
}

void MMidiChannelState::reset()
{
    for (int32_t channel = 0; channel < kChannels; ++channel) {
        for (int32_t pitch = 0; pitch < kNotes; ++pitch) {
            noteStart_[channel][pitch] = kSilent;
            noteEnd_[channel][pitch] = kSilent;
            earlierStart_[channel][pitch] = kSilent;
            earlierEnd_[channel][pitch] = kSilent;
        }
        for (double& rest : restFrom_[channel])
            rest = kSilent;
    }
}

void MMidiChannelState::noteHeld(int32_t channel, int32_t place, bool away, double time)
{
    double& rest = restFrom_[channel][place];
    // A new move away overrides a return noted before. Only the first return after it sets the
    // time: away, then rest at 2.0 and again at 3.0, keeps 2.0. A return without a move before it
    // changes nothing.
    if (away)
        rest = kForGood;
    else if (rest == kForGood)
        rest = time;
}

void MMidiChannelState::noteSent(const PMidiEvent& event)
{
    const uint8_t kind = event.getStatus() & 0xF0;
    const int32_t channel = event.getStatus() & 0x0F;
    const int32_t data1 = event.getData1() & 0x7F;
    switch (kind) {
    case PMidiEvent::kNoteOn:
        if (event.getData2() != 0) {
            const double end = endOf(event);
            // Only a later end replaces the kept note, so the same note handed over twice changes
            // nothing, and a note in the earlier tables ends before the one that replaced it.
            if (end > noteEnd_[channel][data1]) {
                // A repeat handed over ahead leaves the note before it sounding until its end.
                if (noteEnd_[channel][data1] != kSilent && noteStart_[channel][data1] < event.getTime()) {
                    // With a note from 1.0 to 3.0 kept and one from 2.0 to 4.0 arriving, the first
                    // moves here and the second takes its place. A note with the same start is
                    // simply replaced.
                    earlierStart_[channel][data1] = noteStart_[channel][data1];
                    earlierEnd_[channel][data1] = noteEnd_[channel][data1];
                }
                noteStart_[channel][data1] = event.getTime();
                noteEnd_[channel][data1] = end;
            }
            break;
        }
        // Clearing the ends is enough: readers test the end before they trust a start, so old
        // starts may stay behind.
        noteEnd_[channel][data1] = kSilent;
        earlierEnd_[channel][data1] = kSilent;
        break;
    case kNoteOff:
        noteEnd_[channel][data1] = kSilent;
        earlierEnd_[channel][data1] = kSilent;
        break;
    default: {
        bool away = false;
        if (const int32_t place = heldPlace(event, away); place >= 0)
            noteHeld(channel, place, away, event.getTime());
        break;
    }
    }
}

void MMidiChannelState::noteWithdrawn(const PMidiEvent& event)
{
    if ((event.getStatus() & 0xF0) != PMidiEvent::kNoteOn || event.getData2() == 0)
        return;
    const int32_t channel = event.getStatus() & 0x0F;
    const int32_t pitch = event.getData1() & 0x7F;
    const double end = endOf(event);
    // Exact comparison works because the withdrawn event yields the same start and end that were
    // noted when it was sent.
    if (earlierEnd_[channel][pitch] != kSilent && earlierStart_[channel][pitch] == event.getTime() &&
        earlierEnd_[channel][pitch] == end) {
        earlierEnd_[channel][pitch] = kSilent;
    } else if (noteEnd_[channel][pitch] != kSilent && noteStart_[channel][pitch] == event.getTime() &&
               noteEnd_[channel][pitch] == end) {
        // Undoes the replacement made in noteSent: after 2.0 to 4.0 is withdrawn, the note from
        // 1.0 to 3.0 is current again. With no earlier note the end becomes kSilent.
        noteStart_[channel][pitch] = earlierStart_[channel][pitch];
        noteEnd_[channel][pitch] = earlierEnd_[channel][pitch];
        earlierEnd_[channel][pitch] = kSilent;
    }
}

bool MMidiChannelState::isSounding(int32_t channel, int32_t pitch, double time) const
{
    // The arguments come unmasked from the caller, so they are checked before they index the
    // tables.
    if (channel < 0 || channel >= kChannels || pitch < 0 || pitch >= kNotes)
        return false;
    return soundsAt(noteStart_[channel][pitch], noteEnd_[channel][pitch], time) ||
           soundsAt(earlierStart_[channel][pitch], earlierEnd_[channel][pitch], time);
}

bool MMidiChannelState::isSoundingNote(const PMidiEvent& event) const { return soundsAsStruck(event, true); }

bool MMidiChannelState::isSoundingFromStart(const PMidiEvent& event) const { return soundsAsStruck(event, false); }

bool MMidiChannelState::soundsAsStruck(const PMidiEvent& event, bool withEnd) const
{
    if ((event.getStatus() & 0xF0) != PMidiEvent::kNoteOn || event.getData2() == 0)
        return false;
    const int32_t channel = event.getStatus() & 0x0F;
    const int32_t pitch = event.getData1() & 0x7F;
    const double end = withEnd ? endOf(event) : 0.0;
    const auto matches = [&](double start, double sounding) {
        // The end is tested first because an ended note leaves its old start in the table.
        return sounding != kSilent && start == event.getTime() && (!withEnd || sounding == end);
    };
    return matches(noteStart_[channel][pitch], noteEnd_[channel][pitch]) ||
           matches(earlierStart_[channel][pitch], earlierEnd_[channel][pitch]);
}

bool MMidiChannelState::isHeldAway(int32_t channel, int32_t place) const
{
    return channel >= 0 && channel < kChannels && place >= 0 && place < kHeld &&
           restFrom_[channel][place] == kForGood;
}

int32_t MMidiChannelState::writeClosing(double time, PEventQueue& into)
{
    int32_t count = 0;
    for (int32_t channel = 0; channel < kChannels; ++channel) {
        const auto status = [channel](uint8_t kind) { return uint8_t(kind | channel); };
        // Away from rest at the time: no return handed over, or one after the time.
        const auto held = [&](int32_t place) {
            const double rest = restFrom_[channel][place];
            // For a return at 5.0 and a closing at 4.0 the value is still away and is brought
            // back; at 5.0 it is not. kForGood lies after any real time and kSilent before it.
            return time < 0.0 ? rest == kForGood : rest > time;
        };
        for (int32_t place = 0; place < kHeld; ++place)
            if (held(place)) {
                uint8_t rest[3];
                restMessage(place, channel, rest);
                queueNow(into, rest[0], rest[1], rest[2], count);
            }
        for (int32_t pitch = 0; pitch < kNotes; ++pitch)
            if (isSounding(channel, pitch, time))
                queueNow(into, status(kNoteOff), uint8_t(pitch), 0, count);
    }
    // Everything is forgotten, including notes that start after the time and got no note-off.
    reset();
    return count;
}

uint32_t MMidiChannelState::writeRestsBut(int32_t keptChannel, PEventQueue& into)
{
    uint32_t rested = 0;
    int32_t count = 0;
    for (int32_t channel = 0; channel < kChannels; ++channel) {
        // A channel number outside 0 to 15, such as -1, matches none, so no channel is spared.
        if (channel == keptChannel)
            continue;
        for (int32_t place = 0; place < kHeld; ++place) {
            double& rest = restFrom_[channel][place];
            if (rest != kForGood)
                continue;
            uint8_t message[3];
            restMessage(place, channel, message);
            queueNow(into, message[0], message[1], message[2], count);
            // Marked at rest at once, so a second call does not queue the same message again.
            rest = kSilent;
            // Channel 3 sets the bit of value 8; several values brought back on one channel still
            // set one bit.
            rested |= 1u << channel;
        }
    }
    return rested;
}

} // namespace vorn
