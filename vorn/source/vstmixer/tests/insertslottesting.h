// Helpers of the tests of stored inserts: insert slots hosting plug-ins made as the host makes
// them, the gain plug-in of a slot, a stored slot of a plug-in no registry has, and a tree
// through the object archive.
#pragma once

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstctrlinternaleffect.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/vstchannel.h"
#include "vstprocessor/vstopeffect.h"

namespace vorn::testing {

// A class id no registry entry has.
inline constexpr const char* kUnknownClass = "0123456789ABCDEF0123456789ABCDEF";

// A new instance of the registered class made as the host makes its plug-ins, switched on; null
// when the registry has no such class.
inline IPtr<VstOpEffect> newPlugin(const FUID& classId, const char* name)
{
    auto component = IPtr<VstAudioComponent>::adopt(VstAudioComponent::createFromRegistry(classId));
    if (!component)
        return nullptr;
    auto controller = IPtr<VstCtrlInternalEffect>::adopt(new VstCtrlInternalEffect());
    auto effect = IPtr<VstOpEffect>::adopt(controller->instantiate(component, name, classId));
    if (effect)
        effect->setEnabled(true);
    return effect;
}

// A slot added to the channel's inserts, holding a new instance of the registered class made
// as the host makes its plug-ins.
inline APluginSlot* addInsert(VSTChannel& channel, const FUID& classId, const char* name)
{
    IPtr<VstOpEffect> effect = newPlugin(classId, name);
    if (!effect)
        return nullptr;
    auto slot = IPtr<APluginSlot>::adopt(new APluginSlot());
    slot->setPluginOperator(effect);
    return channel.getInserts()->addSlot(slot) ? slot.get() : nullptr;
}

// The gain plug-in a slot hosts; null when it hosts none.
inline VstPlugGain* gainOf(ASlot* slot)
{
    if (!slot || !slot->isTypeOf("APluginSlot"))
        return nullptr;
    VstOperator* op = static_cast<APluginSlot*>(slot)->getPluginOperator();
    if (!op || !op->isTypeOf("VstOpEffect"))
        return nullptr;
    Vst::IAudioProcessor* processor = static_cast<VstOpEffect*>(op)->getAudioComponent()->getProcessor();
    auto* plugin = static_cast<VstPlugBuiltIn*>(processor);
    return plugin->isTypeOf("VstPlugGain") ? static_cast<VstPlugGain*>(plugin) : nullptr;
}

// The tree written through the object archive into bytes and read back, as a saved file holds
// it; null when either way fails.
inline IPtr<FAttributes> throughTheArchive(FAttributes& tree)
{
    auto bytes = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    {
        CmObjectArchive archive(*bytes, true);
        if (!archive.writeObject(&tree) || archive.getResult() != 0)
            return nullptr;
    }
    bytes->rewind();
    CmObjectArchive archive(*bytes, false);
    CmObject* object = archive.readObject("FAttributes");
    if (object && archive.getResult() != 0) {
        object->release();
        object = nullptr;
    }
    return IPtr<FAttributes>::adopt(static_cast<FAttributes*>(object));
}

// A stored insert slot of a plug-in class no registry entry has.
inline FAttributes* unknownPluginSlot()
{
    auto* slot = new FAttributes();
    slot->setString8("Plugin isA", "VstCtrlInternalEffect", true);
    auto* plugin = new FAttributes();
    auto* uid = new FAttributes();
    uid->setString8("GUID", kUnknownClass, true);
    plugin->setObject("Plugin UID", uid, true);
    plugin->setString8("Plugin Name", "Far Reverb", true);
    auto* state = new FMemoryStream();
    state->writeRaw("\x01\x02\x03", 3);
    plugin->setObject("audioComponent", state, true);
    slot->setObject("Plugin", plugin, true);
    slot->setInt("On", 1);
    slot->setInt("State", 1);
    return slot;
}

} // namespace vorn::testing
