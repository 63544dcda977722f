// VSTChannel and the class records of the channel kinds.
#include "vstmixer/vstchannel.h"

#include "base/classfactory.h"

namespace vorn {

MetaClass VSTChannel::metaClass("VSTChannel", nullptr, nullptr, &PDeviceNode::metaClass);
MetaClass VSTAudioChannel::metaClass("VSTAudioChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VSTGroupChannel::metaClass("VSTGroupChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VSTSynthChannel::metaClass("VSTSynthChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VstInstrumentChannel::metaClass("VstInstrumentChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VSTFxChannel::metaClass("VSTFxChannel", nullptr, nullptr, &VSTChannel::metaClass);

VSTChannel::VSTChannel(const char* name, VSTMixerDevice* mixer, int32_t kind)
    : PDeviceNode(name, name), mixer_(mixer), kind_(kind)
{
}

} // namespace vorn
