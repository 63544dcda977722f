// MMidiChaseState: gathering the last values of a chase and the messages that restore them.
#include "midi/mmidichasestate.h"

#include "midi/pmidievent.h"

#include <algorithm>
#include <iterator>

namespace vorn {

// Keeps the last value and its time for each kind of continuous MIDI message on 16 channels.
// Events walked before a position enter through update, messages already sent through noteSent;
// both meet in gather, which sorts them by status and leaves most of the time comparison to take.
// kNone marks a slot as unknown, and its time then means nothing. emit compares a table filled by
// update with one filled by noteSent, so both must follow the same slot rules.
void MMidiChaseState::reset()
{
    usedChannels_ = 0;
    for (int32_t channel = 0; channel < kChannels; ++channel)
        forget(channel);
}

bool MMidiChaseState::update(const PMidiEvent& event, int32_t channel)
{
    return gather(event, channel, false);
}

void MMidiChaseState::noteSent(const PMidiEvent& event, int32_t channel)
{
    if (event.isTypeOf("PSysexEvent", true)) {
        reset();
        return;
    }
    if (channel < 0 || channel >= kChannels)
        return;
    if ((event.getStatus() & 0xF0) == 0xB0) {
        const int32_t controller = event.getData1() & 0x7F;
        // Pressure, bend and program are dropped along with the controllers, so the next emit
        // against this table sends whatever it has gathered for the channel.
        if (controller == kResetControllers) {
            forget(channel);
            return;
        }
        // kNone differs from any gathered value of 0 to 127, so after a step emit sends the
        // parameter numbers and the data again.
        if (controller == kDataIncrement || controller == kDataDecrement) {
            controllers_[channel][kDataEntry] = kNone;
            controllers_[channel][kDataEntryLow] = kNone;
            return;
        }
    }
    gather(event, channel, true);
}

void MMidiChaseState::forget(int32_t channel)
{
    // The times and the channel's bit in usedChannels_ stay: a time is not read beside kNone, and
    // a used channel without values makes emit send nothing.
    pressure_[channel] = kNone;
    bendLow_[channel] = kNone;
    bendHigh_[channel] = kNone;
    program_[channel] = kNone;
    std::fill(std::begin(controllers_[channel]), std::end(controllers_[channel]), kNone);
    std::fill(std::begin(polyPressure_[channel]), std::end(polyPressure_[channel]), kNone);
}

bool MMidiChaseState::holdsValue(const PMidiEvent& event, int32_t channel) const
{
    if (channel < 0 || channel >= kChannels || !(usedChannels_ & (1u << channel)))
        return false;
    const int32_t data1 = event.getData1() & 0x7F;
    switch (event.getStatus() & 0xF0) {
    case 0xA0:
        return polyPressure_[channel][data1] != kNone;
    case 0xB0:
        return controllers_[channel][data1] != kNone;
    case 0xC0:
        return program_[channel] != kNone;
    case 0xD0:
        return pressure_[channel] != kNone;
    case 0xE0:
        return bendLow_[channel] != kNone;
    default:
        return false;
    }
}

bool MMidiChaseState::gather(const PMidiEvent& event, int32_t channel, bool latest)
{
    if (channel < 0 || channel >= kChannels || event.isTypeOf("PSysexEvent", true))
        return false;
    // Seven bits keep the data byte inside the 128 entries it indexes.
    const int16_t data1 = int16_t(event.getData1() & 0x7F);
    const int16_t data2 = int16_t(event.getData2() & 0x7F);
    const double time = event.getTime();
    switch (event.getStatus() & 0xF0) {
    case 0xA0:
        take(polyPressure_[channel][data1], polyPressureAt_[channel][data1], data2, time, latest);
        break;
    case 0xB0:
        // A data step moves the parameter's value from where it is: sent again it would move it
        // once more.
        if (data1 >= kStateControllers || data1 == kDataIncrement || data1 == kDataDecrement)
            return false;
        take(controllers_[channel][data1], controllersAt_[channel][data1], data2, time, latest);
        break;
    case 0xC0:
        take(program_[channel], programAt_[channel], data1, time, latest);
        break;
    case 0xD0:
        take(pressure_[channel], pressureAt_[channel], data1, time, latest);
        break;
    case 0xE0:
        // The two halves share one time and must change together, which take cannot do for a pair.
        if (latest || bendLow_[channel] == kNone || time >= bendAt_[channel]) {
            bendLow_[channel] = data1;
            bendHigh_[channel] = data2;
            bendAt_[channel] = time;
        }
        break;
    default:
        return false;
    }
    usedChannels_ |= 1u << channel;
    return true;
}

void MMidiChaseState::take(int16_t& slot, double& at, int16_t value, double time, bool latest)
{
    // On equal times the newcomer wins: after 64 at 480.0, a 100 at 240.0 is dropped, but a 100 at
    // 480.0 replaces it.
    if (!latest && slot != kNone && time < at)
        return;
    slot = value;
    at = time;
}

double MMidiChaseState::selectedAt(int32_t channel, int32_t high, int32_t low) const
{
    // Lies below any time from 0 on, so in emit a pair never selected loses to a selected one.
    double at = -1.0;
    for (int32_t n : {high, low})
        if (controllers_[channel][n] != kNone)
            at = std::max(at, controllersAt_[channel][n]);
    return at;
}

PMidiEvent* MMidiChaseState::make(uint8_t status, uint8_t data1, uint8_t data2, double time, int32_t mode)
{
    auto* event = new PMidiEvent(status, data1, data2, time);
    event->setMode(mode);
    return event;
}

} // namespace vorn
