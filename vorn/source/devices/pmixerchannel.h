// PMixerChannel, the abstract mixer channel of the device layer: a channel node that owns the
// automation state of its subtree and carries the mixer index of its track.
#pragma once

#include "base/fobject.h"
#include "devices/pchannel.h"

namespace vorn {

class UIntValue;

// The base of the concrete mixer channels; it has no creation function of its own. GUI thread.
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

protected:
    ~PMixerChannel() override;

private:
    IPtr<UIntValue> mixerIndex_;
};

} // namespace vorn
