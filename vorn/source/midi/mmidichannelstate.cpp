// MMidiChannelState: noting sent messages and closing what they left sounding.
#include "midi/mmidichannelstate.h"

#include "engine/pevent.h"
#include "midi/pmidievent.h"

#include <limits>

namespace vorn {

namespace {

constexpr double kSilent = -std::numeric_limits<double>::infinity();
constexpr double kForGood = std::numeric_limits<double>::infinity();
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kController = 0xB0;
constexpr uint8_t kChannelPressure = 0xD0;
constexpr uint8_t kPitchBend = 0xE0;
constexpr uint8_t kPitchBendCentreHigh = 0x40;
// The places of restFrom_.
constexpr int32_t kPressurePlace = 0;
constexpr int32_t kBendPlace = 1;
constexpr int32_t kFirstPedalPlace = 2;

// As the output ends it: at its end, which for a note-on without length is its time; one sent
// at once without length (passed thru) sounds until its own note-off.
double endOf(const PMidiEvent& event)
{
    return event.endsAtItsLength() ? event.getEnd() : kForGood;
}

void queueNow(PEventQueue& into, uint8_t status, uint8_t data1, uint8_t data2, int32_t& count)
{
    auto* event = new PMidiEvent(status, data1, data2);
    into.insertSorted(event);
    event->release();
    ++count;
}

} // namespace

int32_t MMidiChannelState::pedalIndex(int32_t controller)
{
    for (int32_t pedal = 0; pedal < kPedalCount; ++pedal)
        if (controller == kPedals[pedal])
            return pedal;
    return -1;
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
        }
        for (double& rest : restFrom_[channel])
            rest = kSilent;
    }
}

void MMidiChannelState::noteHeld(int32_t channel, int32_t place, bool away, double time)
{
    double& rest = restFrom_[channel][place];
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
            if (end > noteEnd_[channel][data1]) {
                noteStart_[channel][data1] = event.getTime();
                noteEnd_[channel][data1] = end;
            }
            break;
        }
        noteEnd_[channel][data1] = kSilent;
        break;
    case kNoteOff:
        noteEnd_[channel][data1] = kSilent;
        break;
    case kPitchBend:
        noteHeld(channel, kBendPlace, data1 != 0 || event.getData2() != kPitchBendCentreHigh, event.getTime());
        break;
    case kChannelPressure:
        noteHeld(channel, kPressurePlace, data1 != 0, event.getTime());
        break;
    case kController:
        if (const int32_t pedal = pedalIndex(data1); pedal >= 0)
            noteHeld(channel, kFirstPedalPlace + pedal, (event.getData2() & 0x7F) >= kPedalDown, event.getTime());
        break;
    default:
        break;
    }
}

bool MMidiChannelState::isSounding(int32_t channel, int32_t pitch, double time) const
{
    if (channel < 0 || channel >= kChannels || pitch < 0 || pitch >= kNotes)
        return false;
    // A note ended at its own time never sounds; one that starts after the time does not yet.
    const double start = noteStart_[channel][pitch];
    const double end = noteEnd_[channel][pitch];
    return end != kSilent && end > start && (time < 0.0 || (start <= time && end > time));
}

bool MMidiChannelState::isSoundingNote(const PMidiEvent& event) const
{
    if ((event.getStatus() & 0xF0) != PMidiEvent::kNoteOn || event.getData2() == 0)
        return false;
    const int32_t channel = event.getStatus() & 0x0F;
    const int32_t pitch = event.getData1() & 0x7F;
    return noteEnd_[channel][pitch] != kSilent && noteStart_[channel][pitch] == event.getTime() &&
           noteEnd_[channel][pitch] == endOf(event);
}

int32_t MMidiChannelState::writeClosing(double time, PEventQueue& into)
{
    int32_t count = 0;
    for (int32_t channel = 0; channel < kChannels; ++channel) {
        const auto status = [channel](uint8_t kind) { return uint8_t(kind | channel); };
        // Away from rest at the time: no return handed over, or one after the time.
        const auto held = [&](int32_t place) {
            const double rest = restFrom_[channel][place];
            return time < 0.0 ? rest == kForGood : rest > time;
        };
        if (held(kPressurePlace))
            queueNow(into, status(kChannelPressure), 0, 0, count);
        if (held(kBendPlace))
            queueNow(into, status(kPitchBend), 0, kPitchBendCentreHigh, count);
        for (int32_t pedal = 0; pedal < kPedalCount; ++pedal)
            if (held(kFirstPedalPlace + pedal))
                queueNow(into, status(kController), kPedals[pedal], 0, count);
        for (int32_t pitch = 0; pitch < kNotes; ++pitch)
            if (isSounding(channel, pitch, time))
                queueNow(into, status(kNoteOff), uint8_t(pitch), 0, count);
    }
    reset();
    return count;
}

} // namespace vorn
