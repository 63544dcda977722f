// PMidiMixerDevice, the studio's one MIDI mixer device "Midi Mixer": it lists the channel of
// every active MIDI track of a project, in the order of the tracks.
#pragma once

#include "devices/pmixerdevice.h"

namespace vorn {

class PMidiChannel;

// Answers the class name and type tests of PMixerDevice. GUI thread.
class PMidiMixerDevice : public PMixerDevice
{
public:
    // The process-wide device, made on first use; it lives until the process ends. No
    // reference added. The start-up procedure "PMidiMixerDevice" adds it to the studio.
    static PMidiMixerDevice* instance();
    // Adds the device to the process-wide studio (flags 0x1102) unless it holds it already or
    // there is none. The start-up procedure's step;
    // true. GUI thread.
    static bool addToStudio();

    // Lists the channel (the device holds a reference to it) at its track's place; false when
    // it is listed already or cannot be.
    bool registerChannel(PMidiChannel* channel);
    // Takes the channel out of the list, the device taking over its modified mark; false when it
    // is not listed.
    bool unregisterChannel(PMidiChannel* channel);
    // Null out of range.
    PMidiChannel* getMidiChannel(int32_t index) const;
    // The channel's position from 0; -1 when it is not listed.
    int32_t getChannelPosition(const PMidiChannel* channel) const;

    // Inserts the channel before the first listed channel whose mixer index (its track's place
    // in the project's track list) is above its own, or at the end, and defers
    // kMsgChannelInserted; the selected channel stays selected.
    bool insertOrderedChannel(FNode* channel) override;
    // A change of a listed channel's mixer index (the tracks numbered again after one moved,
    // came or went), delivered with the changes at the next idle, puts the channels in order.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    PMidiMixerDevice() : PMixerDevice("Midi Mixer") {}
    ~PMidiMixerDevice() override = default;

private:
    // Puts the channels in the order of their mixer indexes, those of one index in the order
    // they have; the selected channel stays selected. A move defers kMsgChannelInserted.
    void sortChannels();
};

} // namespace vorn
