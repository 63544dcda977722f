// VSTExportChannel: its class record and its channel graph.
#include "vstmixer/vstexportchannel.h"

#include "base/classfactory.h"
#include "vstmixer/vstctrlpanner.h"

namespace vorn {

MetaClass VSTExportChannel::metaClass("VSTExportChannel", nullptr, nullptr, &VSTChannel::metaClass);

VSTExportChannel::VSTExportChannel(const char* name, VSTMixerDevice* mixer, int32_t channelId)
    : VSTChannel(name, mixer, 0), channelId_(channelId)
{
    // A rendered channel keeps its stereo image: balance, whatever new channels take.
    getPanner()->disallowSurround();
    ChannelConfig config;
    config.eqPosition = ChannelConfig::countOf("kEqPosition");
    buildChannel(config);
    createProcessUnit();
}

} // namespace vorn
