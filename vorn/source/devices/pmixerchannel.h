// PMixerChannel, the abstract mixer channel of the device layer: a channel node that owns the
// automation state of its subtree and carries the mixer index of its track.
#pragma once

#include "base/fobject.h"
#include "devices/pchannel.h"

namespace vorn {

class UIntValue;

// The base of the concrete mixer channels, the audio engine's and the MIDI channels; its class
// record has no creation function. GUI thread.
class PMixerChannel : public PChannel
{
public:
    VORN_DECLARE_CMCLASS(PMixerChannel, PChannel)

    // Sets kAutomationOwner; "mixerIndex" starts at 0, disabled.
    PMixerChannel(const char* identifierName = nullptr, const char* displayName = nullptr);
    // A copy has a "mixerIndex" value of its own.
    PMixerChannel(const PMixerChannel& other);

    // "mixerIndex": the position of the channel's track in the project's track list from 1, 0
    // for none (range 0 to 100000); else none. No reference for the caller.
    UValue* getControllerValue(const char* name) const override;
    UIntValue* getMixerIndexValue() const { return mixerIndex_.get(); }
    // The mixer index; setting it enables "mixerIndex" while it is above 0 and disables it at 0.
    int32_t getMixerIndex() const;
    void setMixerIndex(int32_t index);
    // A change of "mixerIndex", however it was written, enables or disables it by the same rule.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~PMixerChannel() override;

private:
    void followMixerIndex();

    IPtr<UIntValue> mixerIndex_;
};

} // namespace vorn
