// PMidiMixerDevice: the process-wide instance, its start-up procedure and the channel list.
#include "midi/pmidimixerdevice.h"

#include "base/onetimeprocedure.h"
#include "devices/pstudio.h"
#include "midi/pmidichannel.h"

namespace vorn {

namespace {

// The device's flags in the studio: built in (it may not be removed), its name hidden in titles,
// and taken into account by the studio's modified test.
constexpr uint32_t kStudioFlags = 0x1102;

OneTimeProcedure startDevice(true, &PMidiMixerDevice::addToStudio, "PMidiMixerDevice", 50);

} // namespace

bool PMidiMixerDevice::addToStudio()
{
    PMidiMixerDevice* device = instance();
    PStudio* studio = PStudio::instance();
    if (studio && !studio->findDeviceByName(device->getName())) {
        device->addRef();
        if (!studio->addDevice(device, kStudioFlags))
            device->release();
    }
    return true;
}

PMidiMixerDevice* PMidiMixerDevice::instance()
{
    static const IPtr<PMidiMixerDevice> device = IPtr<PMidiMixerDevice>::adopt(new PMidiMixerDevice);
    return device.get();
}

bool PMidiMixerDevice::registerChannel(PMidiChannel* channel)
{
    if (!channel || getChannelIndex(channel) >= 0)
        return false;
    channel->addRef();
    if (insertOrderedChannel(channel))
        return true;
    channel->release();
    return false;
}

bool PMidiMixerDevice::unregisterChannel(PMidiChannel* channel)
{
    if (!channel || !removeOrderedChannel(channel))
        return false;
    // The channel's edits stay the project's changes after the channel left with its project.
    // The device takes the mark over: a save clears it here, and the channel listed again (its
    // track's deletion undone) brings no mark of edits already saved.
    if (channel->isModifiedDeep()) {
        markModified();
        channel->clearModifiedDeep();
    }
    channel->release();
    return true;
}

PMidiChannel* PMidiMixerDevice::getMidiChannel(int32_t index) const
{
    FNode* node = getChannel(index);
    return node && node->isTypeOf("PMidiChannel", true) ? static_cast<PMidiChannel*>(node) : nullptr;
}

int32_t PMidiMixerDevice::getChannelPosition(const PMidiChannel* channel) const
{
    return channel ? getChannelIndex(channel) : -1;
}

} // namespace vorn
