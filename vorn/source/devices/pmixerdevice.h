// PMixerDevice, the base of the studio's mixer devices: the ordered list of its channels and the
// selection among them.
#pragma once

#include "devices/pdevice.h"

#include <cstdint>

namespace vorn {

// The channels are the device's channel nodes; a selected channel is one whose index is in the
// selection. GUI thread.
class PMixerDevice : public PDevice
{
public:
    VORN_DECLARE_CMCLASS(PMixerDevice, PDevice)

    // Announced (deferred) after a channel was inserted.
    static constexpr int32_t kMsgChannelInserted = 1;

    explicit PMixerDevice(const char* identifierName = nullptr, const char* displayName = nullptr)
        : PDevice(identifierName, displayName)
    {
    }

    // Appends the channel (its reference passes to the device) and defers kMsgChannelInserted.
    virtual bool insertOrderedChannel(FNode* channel);
    // Takes the channel out, dropping it from the selection; the caller receives its reference.
    // False when the device does not hold it.
    virtual bool removeOrderedChannel(FNode* channel);
    // Selects the channel at the index alone; -1 clears the selection. False outside the range.
    bool selectChannel(int32_t index);
    // -1 when nothing is selected.
    int32_t getSelectedIndex() const { return selectedIndex_; }
    bool isChannelSelected(const FNode* channel) const;

protected:
    ~PMixerDevice() override = default;

private:
    int32_t selectedIndex_ = -1;
};

} // namespace vorn
