// VSTExportChannel, the channel an export run routes a rendered channel through into its export
// bus.
#pragma once

#include "vstmixer/vstchannel.h"

#include <cstdint>

namespace vorn {

// Made by VSTMixerDevice::createExportChannel with its channel graph and removed by
// removeExportChannels; it belongs to none of the mixer's kind lists. Its panner pans no
// surround (balance only). GUI thread.
class VSTExportChannel : public VSTChannel
{
public:
    VORN_DECLARE_CMCLASS(VSTExportChannel, VSTChannel)

    VSTExportChannel(const char* name, VSTMixerDevice* mixer, int32_t channelId);

    int32_t getChannelId() const { return channelId_; }

protected:
    ~VSTExportChannel() override = default;

private:
    int32_t channelId_;
};

} // namespace vorn
