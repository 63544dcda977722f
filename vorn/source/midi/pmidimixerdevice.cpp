// PMidiMixerDevice: the process-wide instance, its start-up procedure and the channel list.
#include "midi/pmidimixerdevice.h"

#include "base/onetimeprocedure.h"
#include "devices/pstudio.h"
#include "gui/values/unumericvalue.h"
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
    if (!insertOrderedChannel(channel)) {
        channel->release();
        return false;
    }
    channel->getMixerIndexValue()->addDependent(static_cast<IDependent*>(this));
    return true;
}

bool PMidiMixerDevice::unregisterChannel(PMidiChannel* channel)
{
    if (!channel || !removeOrderedChannel(channel))
        return false;
    FObject::removeDependent(static_cast<IDependent*>(channel->getMixerIndexValue()), static_cast<IDependent*>(this));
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

namespace {

int32_t mixerIndexOf(const FNode* channel)
{
    return channel && channel->isTypeOf("PMixerChannel", true) ? static_cast<const PMixerChannel*>(channel)->getMixerIndex()
                                                                : 0;
}

} // namespace

bool PMidiMixerDevice::insertOrderedChannel(FNode* channel)
{
    if (!channel)
        return false;
    FNode* selected = getSelectedIndex() >= 0 ? getChannel(getSelectedIndex()) : nullptr;
    const int32_t index = mixerIndexOf(channel);
    int32_t at = 0;
    for (const int32_t count = countChannels(); at < count && mixerIndexOf(getChannel(at)) <= index;)
        ++at;
    if (!insertChannel(channel, at))
        return false;
    if (selected)
        selectChannel(getChannelIndex(selected));
    deferUpdate(kMsgChannelInserted);
    return true;
}

void PMidiMixerDevice::onChanged(CmObject* changedObject, int32_t message)
{
    PMixerDevice::onChanged(changedObject, message);
    if (message != kMsgChanged || !changedObject)
        return;
    for (int32_t i = 0; FNode* node = getChannel(i); ++i) {
        if (node->isTypeOf("PMidiChannel", true) &&
            static_cast<PMidiChannel*>(node)->getMixerIndexValue() == changedObject) {
            sortChannels();
            return;
        }
    }
}

void PMidiMixerDevice::sortChannels()
{
    FNode* selected = getSelectedIndex() >= 0 ? getChannel(getSelectedIndex()) : nullptr;
    bool moved = false;
    // The channels before the one looked at are in order: one out of order goes before the
    // first of them with a greater mixer index, behind those of its own.
    for (int32_t i = 1; i < countChannels(); ++i) {
        FNode* channel = getChannel(i);
        const int32_t index = mixerIndexOf(channel);
        if (index >= mixerIndexOf(getChannel(i - 1)))
            continue;
        int32_t at = 0;
        while (mixerIndexOf(getChannel(at)) <= index)
            ++at;
        // Taken out and put back: the device's reference stays with it.
        if (!removeChannel(channel))
            continue;
        if (!insertChannel(channel, at)) {
            insertChannel(channel, i);
            continue;
        }
        moved = true;
    }
    if (!moved)
        return;
    selectChannel(selected ? getChannelIndex(selected) : -1);
    deferUpdate(kMsgChannelInserted);
}

} // namespace vorn
