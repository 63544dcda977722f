// VSTChannel and the class records of the channel kinds.
#include "vstmixer/vstchannel.h"

#include "base/classfactory.h"
#include "vstprocessor/vstopvelkorbus.h"

namespace vorn {

MetaClass VSTChannel::metaClass("VSTChannel", nullptr, nullptr, &PDeviceNode::metaClass);
MetaClass VSTAudioChannel::metaClass("VSTAudioChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VSTGroupChannel::metaClass("VSTGroupChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VSTSynthChannel::metaClass("VSTSynthChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VstInstrumentChannel::metaClass("VstInstrumentChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VSTFxChannel::metaClass("VSTFxChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VSTInputChannel::metaClass("VSTInputChannel", nullptr, nullptr, &VSTChannel::metaClass);
MetaClass VSTOutputChannel::metaClass("VSTOutputChannel", nullptr, nullptr, &VSTChannel::metaClass);

VSTChannel::VSTChannel(const char* name, VSTMixerDevice* mixer, int32_t kind)
    : PDeviceNode(name, name), mixer_(mixer), kind_(kind)
{
}

VSTInputChannel::VSTInputChannel(const char* name, VSTMixerDevice* mixer, int32_t identifier)
    : VSTChannel(name, mixer, kChannelInput), inputBus_(new VstOpVelkorInputBus(name)), identifier_(identifier)
{
}

VSTInputChannel::~VSTInputChannel()
{
    inputBus_->release();
}

ASpeakerArrangement* VSTInputChannel::getArrangement() const
{
    return inputBus_->getOutputArrangement(0);
}

VSTOutputChannel::VSTOutputChannel(const char* name, VSTMixerDevice* mixer, int32_t identifier)
    : VSTChannel(name, mixer, kChannelOutput), mainBus_(new VstOpBus(name, kVstBusOutputChannel)),
      driverBus_(new VstOpVelkorOutputBus(name)), identifier_(identifier)
{
}

VSTOutputChannel::~VSTOutputChannel()
{
    driverBus_->release();
    mainBus_->release();
}

ASpeakerArrangement* VSTOutputChannel::getArrangement() const
{
    return mainBus_->getOutputArrangement(0);
}

} // namespace vorn
