// VSTMixerDevice: the VST-instrument rack, the instrument slots of the mixer and the files of
// their freeze players.
#include "vstmixer/vstmixerdevice.h"

#include "aoperator/aslot.h"
#include "aoperator/asynthslot.h"
#include "base/fstring.h"
#include "storage/fcomponentregistry.h"
#include "storage/fnpath.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesssynth.h"

namespace vorn {

ASynthSlot* VSTMixerDevice::getRackSlot(int32_t index) const
{
    ASlot* slot = rack_->getSlot(index);
    return slot && slot->isTypeOf("ASynthSlot") ? static_cast<ASynthSlot*>(slot) : nullptr;
}

void VSTMixerDevice::emptyInstrumentRack()
{
    EngineLock lock;
    for (int32_t i = 0; i < rack_->countSlots(); ++i) {
        if (ASynthSlot* slot = getRackSlot(i))
            slot->setInstrument(nullptr, nullptr);
    }
}

ASynthSlot* VSTMixerDevice::loadRackInstrument(const FUID& classId)
{
    ASynthSlot* slot = nullptr;
    for (int32_t i = 0; !slot && i < rack_->countSlots(); ++i) {
        ASynthSlot* candidate = getRackSlot(i);
        if (candidate && !candidate->getPluginOperator())
            slot = candidate;
    }
    if (!slot)
        return nullptr;
    auto component = IPtr<VstAudioComponent>::adopt(VstAudioComponent::createFromRegistry(classId));
    if (!component)
        return nullptr;
    const char* className = FComponentRegistry::instance().getClassNameByID(classId);
    const char* name = className ? className : "";
    auto instrument = IPtr<VstOpEffect>::adopt(new VstOpEffect(name));
    instrument->setAudioComponent(component);
    instrument->setEnabled(slot->isOn());
    EngineLock lock;
    slot->setInstrument(instrument, name);
    VstDeck* deck = VstDeck::getEngineDevice();
    VstProcessRoot* root = deck ? deck->getProcessRoot() : nullptr;
    if (root && slot->getProcessUnit())
        root->addChild(slot->getProcessUnit());
    return slot;
}

void VSTMixerDevice::collectInstrumentSlots(std::vector<ASynthSlot*>& list, int32_t which) const
{
    list.clear();
    if ((which & kRackInstrumentSlots) == 0)
        return;
    for (int32_t i = 0; i < rack_->countSlots(); ++i) {
        if (ASynthSlot* slot = getRackSlot(i))
            list.push_back(slot);
    }
}

void VSTMixerDevice::collectFreezePlayers(std::vector<VstOpFreezePlayer*>& players) const
{
    std::vector<ASynthSlot*> slots;
    collectInstrumentSlots(slots, kRackInstrumentSlots | kTrackInstrumentSlots);
    for (const ASynthSlot* slot : slots) {
        const VstProcessSynth* unit = slot->getProcessUnit();
        for (int32_t output = 0; unit && output < unit->countOutputs(); ++output) {
            if (VstOpFreezePlayer* player = unit->getFreezePlayer(output))
                players.push_back(player);
        }
    }
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i) {
        const VstProcessChannel* unit = channel->getProcessUnit();
        if (VstOpFreezePlayer* player = unit ? unit->getFreezePlayer() : nullptr)
            players.push_back(player);
    }
}

void VSTMixerDevice::releaseFreezeFiles()
{
    std::vector<VstOpFreezePlayer*> players;
    collectFreezePlayers(players);
    for (VstOpFreezePlayer* player : players)
        player->releaseAccessor();
}

bool VSTMixerDevice::collectFreezeFiles(std::vector<String>& list) const
{
    std::vector<VstOpFreezePlayer*> players;
    collectFreezePlayers(players);
    bool any = false;
    for (const VstOpFreezePlayer* player : players) {
        if (const FNPath* path = player->getFilePath()) {
            String text;
            path->getFullPath(text);
            list.push_back(text);
            any = true;
        }
    }
    return any;
}

} // namespace vorn
