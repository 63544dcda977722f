// VSTMixerDevice: the VST-instrument rack, the instrument slots of the mixer and the files of
// their freeze players.
#include "vstmixer/vstmixerdevice.h"

#include "aoperator/aslot.h"
#include "aoperator/asynthslot.h"
#include "base/fstring.h"
#include "collect/fattributes.h"
#include "storage/fcomponentregistry.h"
#include "storage/fnpath.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstctrlinternaleffect.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesssynth.h"

namespace vorn {

// The type test is what makes the cast valid; a slot of another type is answered with null, just
// like a missing one, so callers need a single check.
ASynthSlot* VSTMixerDevice::getRackSlot(int32_t index) const
{
    ASlot* slot = rack_->getSlot(index);
    return slot && slot->isTypeOf("ASynthSlot") ? static_cast<ASynthSlot*>(slot) : nullptr;
}

// Takes the instrument out of each synth slot but keeps the slots themselves. The mixer's restore
// calls this before it reads a stored rack, because reading one replaces only the slots it names.
void VSTMixerDevice::emptyInstrumentRack()
{
    EngineLock lock;
    for (int32_t i = 0; i < rack_->countSlots(); ++i) {
        if (ASynthSlot* slot = getRackSlot(i))
            slot->setInstrument(nullptr, nullptr);
    }
}

namespace {

// The registered instrument class, made and named after its class through a controller of its
// own, goes into the slot, whose unit joins the processing root. A stored state (the
// controller's stored form) reaches the instrument before anything processes it. False, leaving
// the slot as it was, for an unknown class.
bool loadInstrumentInto(ASynthSlot& slot, const FUID& classId, const FAttributes* state = nullptr)
{
    // Made before the slot is touched, so an unknown class can still return with the slot
    // unchanged.
    auto component = IPtr<VstAudioComponent>::adopt(VstAudioComponent::createFromRegistry(classId));
    if (!component)
        return false;
    const char* className = FComponentRegistry::instance().getClassNameByID(classId);
    const char* name = className ? className : "";
    auto controller =
        IPtr<VstCtrlInternalEffect>::adopt(new VstCtrlInternalEffect(VstCtrlInternalEffect::kKindInstrument));
    auto instrument = IPtr<VstOpEffect>::adopt(controller->instantiate(component, name, classId));
    if (state)
        controller->restore(*state);
    // The new instrument follows the slot's present switch; restoreInstrumentRack sets the stored
    // one after the load.
    instrument->setEnabled(slot.isOn());
    // Creating the instrument and restoring its state come before this lock, which covers just the
    // handover to the slot and the processing root.
    EngineLock lock;
    slot.setInstrument(instrument, name);
    slot.setClassId(classId);
    // Without an engine deck the instrument still sits in the slot and the load counts as done;
    // only the joining to the root is left out.
    VstDeck* deck = VstDeck::getEngineDevice();
    VstProcessRoot* root = deck ? deck->getProcessRoot() : nullptr;
    if (root && slot.getProcessUnit())
        root->addChild(slot.getProcessUnit());
    return true;
}

// The controller of the slot's instrument, which stores the instrument's own state; null for an
// instrument given to the slot without one.
const VstCtrlInternalEffect* instrumentController(const ASynthSlot& slot)
{
    VstOperator* op = slot.getPluginOperator();
    return op && op->isTypeOf("VstOpEffect") ? static_cast<VstOpEffect*>(op)->getController() : nullptr;
}

} // namespace

// Fills the first synth slot without an instrument: with slots 0 and 1 taken, slot 2 is tried. If
// the class cannot be loaded the answer is null and no later slot is tried; a full rack gives null
// as well.
ASynthSlot* VSTMixerDevice::loadRackInstrument(const FUID& classId)
{
    for (int32_t i = 0; i < rack_->countSlots(); ++i) {
        ASynthSlot* slot = getRackSlot(i);
        if (slot && !slot->getPluginOperator())
            return loadInstrumentInto(*slot, classId) ? slot : nullptr;
    }
    return nullptr;
}

void VSTMixerDevice::storeInstrumentRack(FAttributes& rack) const
{
    for (int32_t i = 0; i < rack_->countSlots(); ++i) {
        const ASynthSlot* slot = getRackSlot(i);
        // Empty slots leave no entry, and neither does an instrument whose class id is not valid,
        // since restoring finds the class by that id alone.
        if (!slot || !slot->getPluginOperator() || !slot->getClassId().isValid())
            continue;
        // Room for the 32 hexadecimal digits of the id and the closing zero.
        char classId[33] = {};
        slot->getClassId().toString(classId);
        auto* entry = new FAttributes();
        // The position is stored because empty slots are skipped: instruments in slots 0 and 2
        // give two entries, with the indexes 0 and 2, and return to the same places.
        entry->setInt("Index", i);
        entry->setString8("ClassID", classId, true);
        entry->setInt("On", slot->isOn() ? 1 : 0);
        if (const VstCtrlInternalEffect* controller = instrumentController(*slot))
            entry->storeObject("Plugin", *controller);
        rack.addSubAttributes("Slots", entry);
    }
}

// Reads the entries from the list's current read position. An entry with a missing index, an
// unreadable id or an unknown class is passed over and the next ones are still read.
void VSTMixerDevice::restoreInstrumentRack(FAttributes& rack)
{
    while (FAttributes* entry = rack.getNextSubAttributes("Slots")) {
        int32_t index = -1;
        FUID classId;
        const char* text = entry->getString8("ClassID");
        ASynthSlot* slot = entry->getInt32("Index", index) ? getRackSlot(index) : nullptr;
        // The tests run from left to right, so the instrument is made only once slot and id are
        // known. The stored switch is applied last, and only to a slot whose load succeeded.
        if (slot && text && classId.fromString(text) &&
            loadInstrumentInto(*slot, classId, entry->getAttributes("Plugin")))
            slot->setOn(entry->getIntValue("On") != 0);
        // Each entry handed out is released here, the skipped ones included.
        entry->release();
    }
}

// The list is emptied first, even when the rack's bit is not set in which, so nothing from an
// earlier call remains. Synth slots without an instrument are listed too.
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

// Appends to players without clearing it: first the players of the instruments' outputs, slot by
// slot, then those of the channels. Outputs and channels without a player add nothing, so no entry
// is null.
void VSTMixerDevice::collectFreezePlayers(std::vector<VstOpFreezePlayer*>& players) const
{
    std::vector<ASynthSlot*> slots;
    collectInstrumentSlots(slots, kRackInstrumentSlots | kTrackInstrumentSlots);
    for (const ASynthSlot* slot : slots) {
        const VstProcessSynth* unit = slot->getProcessUnit();
        // The unit is tested in the loop condition, so a slot without a processing unit runs no
        // pass.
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

// Has each freeze player give up its accessor; the players themselves stay where they are.
void VSTMixerDevice::releaseFreezeFiles()
{
    std::vector<VstOpFreezePlayer*> players;
    collectFreezePlayers(players);
    for (VstOpFreezePlayer* player : players)
        player->releaseAccessor();
}

// Adds the full path of each player that has a file. What the list already held stays, and a path
// used by two players appears twice. The answer tells whether this call added a path, not whether
// the list holds one.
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
