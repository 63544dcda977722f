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
    switch (event.getStatus() & 0xF0) {
    case 0xA0:
        polyPressure_[channel][data1] = data2;
        break;
    case 0xB0:
        if (data1 >= kStateControllers)
            return false;
        controllers_[channel][data1] = data2;
        break;
    case 0xC0:
        program_[channel] = data1;
        break;
    case 0xD0:
        pressure_[channel] = data1;
        break;
    case 0xE0:
        bendLow_[channel] = data1;
        bendHigh_[channel] = data2;
        break;
    default:
        return false;
    }
    usedChannels_ |= 1u << channel;
    return true;
}

PMidiEvent* MMidiChaseState::make(uint8_t status, uint8_t data1, uint8_t data2, double time, int32_t mode)
{
    auto* event = new PMidiEvent(status, data1, data2, time);
    event->setMode(mode);
    return event;
}

} // namespace vorn
