// MMidiChaseState: gathering the last values of a chase and the messages that restore them.
#include "midi/mmidichasestate.h"

#include "midi/pmidievent.h"

#include <algorithm>

namespace vorn {

void MMidiChaseState::reset()
{
    usedChannels_ = 0;
    std::fill(std::begin(pressure_), std::end(pressure_), kNone);
    std::fill(std::begin(bendLow_), std::end(bendLow_), kNone);
    std::fill(std::begin(bendHigh_), std::end(bendHigh_), kNone);
    std::fill(std::begin(program_), std::end(program_), kNone);
    std::fill(&controllers_[0][0], &controllers_[0][0] + kChannels * 128, kNone);
    std::fill(&polyPressure_[0][0], &polyPressure_[0][0] + kChannels * 128, kNone);
}

bool MMidiChaseState::update(const PMidiEvent& event, int32_t channel)
{
    if (channel < 0 || channel >= kChannels || event.isTypeOf("PSysexEvent", true))
        return false;
    const int16_t data1 = int16_t(event.getData1() & 0x7F);
    const int16_t data2 = int16_t(event.getData2() & 0x7F);
    const double time = event.getTime();
    switch (event.getStatus() & 0xF0) {
    case 0xA0:
        take(polyPressure_[channel][data1], polyPressureAt_[channel][data1], data2, time);
        break;
    case 0xB0:
        // A data step moves the parameter's value from where it is: sent again it would move it
        // once more.
        if (data1 >= kStateControllers || data1 == kDataIncrement || data1 == kDataDecrement)
            return false;
        take(controllers_[channel][data1], controllersAt_[channel][data1], data2, time);
        break;
    case 0xC0:
        take(program_[channel], programAt_[channel], data1, time);
        break;
    case 0xD0:
        take(pressure_[channel], pressureAt_[channel], data1, time);
        break;
    case 0xE0:
        if (bendLow_[channel] == kNone || time >= bendAt_[channel]) {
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

void MMidiChaseState::take(int16_t& slot, double& at, int16_t value, double time)
{
    if (slot != kNone && time < at)
        return;
    slot = value;
    at = time;
}

double MMidiChaseState::selectedAt(int32_t channel, int32_t high, int32_t low) const
{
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
