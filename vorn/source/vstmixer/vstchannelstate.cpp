// VSTChannel's stored state: the values it keeps in projects, mixer settings files and the
// channel clipboard, their restore, and the test that refuses a damaged record.
#include "vstmixer/vstchannel.h"

#include "devices/pdevicenode.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "audiofile/audiofile.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/utranslatedstring.h"
#include "gui/app/uapplication.h"
#include "gui/app/uloadreport.h"
#include "gui/values/ustringvalue.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "vstmixer/gaincurve.h"
#include "vstmixer/storednumbers.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstctrleq.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstprocesschannel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

namespace {

const UTranslatedString kLoadingChannel("Loading Channel: ");
const UTranslatedString kFreezeFileMissing(
    "The cache file for frozen channel \"%s\" could not be found. The channel will be unfrozen.");

// A number under the key, when there is one, is made of the bits of the mask alone.
bool isMaskedIn(const FAttributes& attributes, const char* key, int64_t mask)
{
    if (!attributes.hasAttribute(key))
        return true;
    int64_t number = 0;
    return attributes.getInt64(key, number) && (number & ~mask) == 0;
}

// A value's tree under the key, when there is one, holds a finite position on the channel scale
// and a finite anchor.
bool isPositionTree(const FAttributes& attributes, const char* key)
{
    if (!attributes.hasAttribute(key))
        return true;
    const FAttributes* tree = attributes.getAttributes(key);
    if (!tree)
        return false;
    double number = 0.0;
    if (tree->hasAttribute("Value") && (!tree->getDouble("Value", number) || !std::isfinite(number) ||
                                        number < 0.0 || number > GainCurve::kMaxPosition))
        return false;
    return isFiniteIn(*tree, "AnchorValue");
}

// Each stored send slot under the key: "On" and "PreFader" of 0 or 1, a "Level" gain that is a
// finite number not below 0.
bool areSendsRestorable(const FAttributes& attributes, const char* key)
{
    if (!attributes.hasAttribute(key))
        return true;
    const FAttributes* folder = attributes.getAttributes(key);
    if (!folder)
        return false;
    auto* copy = static_cast<FAttributes*>(folder->clone());
    bool restorable = true;
    while (FAttributes* slot = copy->getNextSubAttributes("Slot")) {
        double level = 0.0;
        restorable = restorable && isIntegerIn(*slot, "On", 0, 1) && isIntegerIn(*slot, "PreFader", 0, 1) &&
                     (!slot->hasAttribute("Level") ||
                      (slot->getDouble("Level", level) && std::isfinite(level) && level >= 0.0));
        slot->release();
    }
    copy->release();
    return restorable;
}

// The equaliser's sub-set, when there is one, is one the equaliser can take
// (VstCtrlEQ::isRestorable).
bool isEqualiserRestorable(const FAttributes& attributes)
{
    if (!attributes.hasAttribute("EQ"))
        return true;
    const FAttributes* eq = attributes.getAttributes("EQ");
    return eq && VstCtrlEQ::isRestorable(*eq);
}

// The stored insert folder, when there is one, is a tree the insert rack can take, with a
// "Bypass" of 0 or 1.
bool areInsertsRestorable(const FAttributes& attributes)
{
    if (!attributes.hasAttribute("InsertFolder"))
        return true;
    const FAttributes* folder = attributes.getAttributes("InsertFolder");
    return folder && isIntegerIn(*folder, "Bypass", 0, 1) && ASlotFolder::isRestorable(*folder);
}

// The stored monitor mode, when there is one, is a tree whose "Value" is 0 to 2.
bool isMonitorRestorable(const FAttributes& attributes)
{
    if (!attributes.hasAttribute("Monitor"))
        return true;
    const FAttributes* monitor = attributes.getAttributes("Monitor");
    return monitor && isIntegerIn(*monitor, "Value", 0, 2);
}

// The stored panner, when there is one, is a tree the panner can take.
bool isPannerRestorable(const FAttributes& attributes)
{
    if (!attributes.hasAttribute("Panner"))
        return true;
    const FAttributes* panner = attributes.getAttributes("Panner");
    return panner && VstCtrlPanner::isRestorable(*panner);
}

} // namespace

bool VSTChannel::store(FAttributes& attributes) const
{
    attributes.storeObject("Name", *nameValue_);
    attributes.setInt("Type", kind_);
    attributes.storeObject("InputGain", *inputGainValue_);
    attributes.setInt("InputPhase", inputPhaseInverted_ ? 1 : 0);
    attributes.storeObject("Volume", *volume_);
    // The user's own mute: a mute by another channel's solo comes back with that solo.
    attributes.setInt("Mute", isUserMuted() ? 1 : 0);
    storeInserts(attributes);
    const VstProcessChannel* unit = getProcessUnit();
    attributes.setInt("EQPosition", unit ? unit->getEqPosition() : 0);
    if (equaliser_->isActive())
        attributes.setInt("hasEQ", 1);
    attributes.storeObject("EQ", *equaliser_);
    storeSends(*sends_, "SendFolder", attributes);
    attributes.storeObject("Panner", *panner_);
    if (isSoloed())
        attributes.setInt("Solo", 1);
    const int32_t soloFlag = (isUserMuted() ? kStoredUserMute : 0) | (isSoloDefeated() ? kStoredSoloDefeat : 0);
    if (soloFlag != 0)
        attributes.setInt("SoloFlag", soloFlag);
    storeMeterSettings(attributes);
    if (isTypeOf("VSTAudioChannel")) {
        const auto* audio = static_cast<const VSTAudioChannel*>(this);
        auto* monitor = new FAttributes();
        monitor->setInt("Value", audio->getMonitorMode());
        attributes.setObject("Monitor", monitor, true);
        if (const FNPath* folder = audio->getOwnRecordFolder())
            attributes.setObject("RecordDir", new FNPath(*folder), true);
    }
    if (unit)
        attributes.setInt("FreezePosition", unit->getFreezePosition());
    if (const VstOpFreezePlayer* player = unit ? unit->getFreezePlayer() : nullptr)
        attributes.storeObject("ChannelFreezePlayer", *player);
    attributes.setInt("Listen Mode", listening_ ? 1 : 0);
    if (!tag_.empty())
        attributes.setString8("Tag", tag_.c_str(), true);
    storeSends(*foldbacks_, "foldbackSendFolder", attributes);
    if (clickValue_->isEnabled()) {
        attributes.setInt("clickEnable", clickValue_->getInt());
        attributes.storeObject("clickVolume", *clickVolumeValue_);
        attributes.storeObject("clickPan", *clickPanValue_);
    }
    const bool stored = storeBus(attributes);
    // A copy of the identifier: the device-node form points at the node's text, and the record
    // may outlive the channel.
    attributes.setString8("IDString", getName(), true);
    return stored;
}

bool VSTChannel::restore(const FAttributes& attributes) { return restoreState(attributes, kRestoreProject); }

bool VSTChannel::restoreState(const FAttributes& attributes, int32_t mode)
{
    // The partial modes take the stored rack in place of the whole current one.
    if (mode == kRestoreSettings || mode == kRestorePartial)
        resetInserts();
    if (mode == kRestoreProject)
        restoreName(attributes);
    // A project and a preset bring the bus; settings (a paste, a settings file) are another
    // channel's, whose name and ports the bus would take with it.
    if (mode == kRestoreProject || mode == kRestorePreset)
        restoreBus(attributes);
    if (mixer_) {
        String name;
        nameValue_->toString(name);
        String progress(kLoadingChannel.text());
        progress.append(name);
        mixer_->showLoadingProgress(progress.text16());
    }
    int64_t number = 0;
    // Each restore is an edit of the value, which the channel applies to the engine.
    attributes.restoreObject("InputGain", *inputGainValue_);
    if (attributes.getInt64("InputPhase", number))
        setInputPhase(number != 0);
    attributes.restoreObject("Volume", *volume_);
    if (mode == kRestoreProject)
        restoreSolo(attributes);
    else if (attributes.getInt64("Mute", number))
        setMute(number != 0);
    restoreMeterSettings(attributes);
    restoreMonitor(attributes);
    restoreInserts(attributes, mode);
    VstProcessChannel* unit = getProcessUnit();
    if (unit && attributes.getInt64("EQPosition", number))
        unit->setEqPosition(static_cast<int32_t>(number));
    attributes.restoreObject("EQ", *equaliser_);
    restoreSends(*sends_, "SendFolder", attributes);
    attributes.restoreObject("Panner", *panner_);
    restoreFreezePlayer(attributes);
    if (attributes.getInt64("Listen Mode", number))
        setListening(number != 0);
    // Both hold UTF-8, stored as 8-bit texts; an attribute document gives one beyond ASCII back
    // as 16-bit text, which the code page would not keep whole.
    std::string identifier;
    if (mode == kRestoreProject && attributes.getStringUtf8("IDString", identifier) && !identifier.empty())
        setName(identifier.c_str());
    if (mode == kRestoreProject)
        attributes.getStringUtf8("Tag", tag_);
    if (mode != kRestorePartial)
        restoreSends(*foldbacks_, "foldbackSendFolder", attributes);
    if (clickValue_->isEnabled() && attributes.getInt64("clickEnable", number)) {
        clickValue_->editInt(number != 0 ? 1 : 0);
        attributes.restoreObject("clickVolume", *clickVolumeValue_);
        attributes.restoreObject("clickPan", *clickPanValue_);
    }
    if (mode != kRestorePartial && isTypeOf("VSTAudioChannel"))
        static_cast<VSTAudioChannel*>(this)->restoreRecordFolder(attributes);
    return true;
}

void VSTChannel::storeSends(const ASlotFolder& folder, const char* key, FAttributes& attributes)
{
    auto* stored = new FAttributes();
    for (int32_t i = 0; i < folder.countSlots(); ++i) {
        ASlot* slot = folder.getSlot(i);
        auto* entry = new FAttributes();
        if (slot->isTypeOf("ASendSlot")) {
            const auto* send = static_cast<const ASendSlot*>(slot);
            entry->setInt("On", send->isOn() ? 1 : 0);
            entry->setFloat("Level", send->getLevel());
            entry->setInt("PreFader", send->isPreFader() ? 1 : 0);
        }
        stored->addSubAttributes("Slot", entry);
    }
    attributes.setObject(key, stored, true);
}

void VSTChannel::restoreSends(ASlotFolder& folder, const char* key, const FAttributes& attributes)
{
    const FAttributes* stored = attributes.getAttributes(key);
    if (!stored)
        return;
    // Slot by slot in order; stored slots beyond the channel's own are left out.
    auto* copy = static_cast<FAttributes*>(stored->clone());
    for (int32_t i = 0; FAttributes* entry = copy->getNextSubAttributes("Slot"); ++i) {
        ASlot* slot = folder.getSlot(i);
        auto* send = slot && slot->isTypeOf("ASendSlot") ? static_cast<ASendSlot*>(slot) : nullptr;
        int64_t number = 0;
        double level = 0.0;
        if (send && entry->getInt64("PreFader", number))
            send->setPreFader(number != 0);
        if (send && entry->getDouble("Level", level))
            send->setLevel(static_cast<float>(level));
        if (send && entry->getInt64("On", number))
            send->setOn(number != 0);
        entry->release();
    }
    copy->release();
}

bool VSTChannel::hasInsertContent() const
{
    for (int32_t i = 0; i < inserts_->countSlots(); ++i) {
        ASlot* slot = inserts_->getSlot(i);
        if (slot->isTypeOf("APluginSlot") && (static_cast<APluginSlot*>(slot)->getPluginOperator() ||
                                              static_cast<APluginSlot*>(slot)->getKeptRecord()))
            return true;
    }
    return false;
}

void VSTChannel::storeInserts(FAttributes& attributes) const
{
    auto* folder = new FAttributes();
    inserts_->store(*folder);
    if (bypassAll_) {
        // The slots are stored with their own switches: on unless they were off on their own
        // when bypass-all went on.
        folder->setInt("Bypass", 1);
        for (int32_t i = 0; FAttributes* slot = folder->getNextSubAttributes("Slot"); ++i) {
            ASlot* own = inserts_->getSlot(i);
            const bool alone = std::any_of(bypassedAlone_.begin(), bypassedAlone_.end(),
                                           [own](const IPtr<APluginSlot>& held) { return held.get() == own; });
            slot->setInt("On", alone ? 0 : 1);
            slot->release();
        }
        folder->resetReadPositions();
    }
    if (hasInsertContent())
        attributes.setInt("hasAudioInserts", 1);
    attributes.setObject("InsertFolder", folder, true);
}

void VSTChannel::resetInserts()
{
    setBypassAll(false);
    for (int32_t i = 0; i < inserts_->countSlots(); ++i) {
        ASlot* slot = inserts_->getSlot(i);
        if (!slot->isTypeOf("APluginSlot"))
            continue;
        static_cast<APluginSlot*>(slot)->setPluginOperator(nullptr);
        static_cast<APluginSlot*>(slot)->setOn(true);
    }
}

void VSTChannel::restoreInserts(const FAttributes& attributes, int32_t mode)
{
    const FAttributes* folder = attributes.getAttributes("InsertFolder");
    if (!folder)
        return;
    setBypassAll(false);
    // A channel makes its insert slots as they are needed: the rack grows to the stored slots,
    // up to its largest size.
    while (inserts_->countSlots() < std::min(folder->getListCount("Slot"), kMaxInsertSlots)) {
        auto slot = IPtr<APluginSlot>::adopt(new APluginSlot());
        inserts_->addSlot(slot);
    }
    inserts_->restoreState(*folder, mode, getDeviceNodeName());
    int64_t bypass = 0;
    if (folder->getInt64("Bypass", bypass) && bypass != 0)
        setBypassAll(true);
    // The channel graph takes the pre-fader count when it is made.
    const VstProcessChannel* unit = getProcessUnit();
    if (unit && unit->getPreFaderInsertCount() != inserts_->getPreFaderCount())
        rebuildProcessUnit();
}

void VSTChannel::restoreMonitor(const FAttributes& attributes)
{
    const FAttributes* monitor = attributes.getAttributes("Monitor");
    int64_t mode = 0;
    if (!monitor || !isTypeOf("VSTAudioChannel") || !monitor->getInt64("Value", mode))
        return;
    // The automatic monitoring's mode 2 is the engine's decision, not a setting.
    static_cast<VSTAudioChannel*>(this)->setMonitor(mode == 2 ? 0 : static_cast<int32_t>(mode));
}

void VSTChannel::restoreFreezePlayer(const FAttributes& attributes)
{
    // Audio channels are the channels that freeze: their file is the frozen stream.
    if (!isTypeOf("VSTAudioChannel"))
        return;
    auto* channel = static_cast<VSTAudioChannel*>(this);
    std::string path;
    if (const FAttributes* stored = attributes.getAttributes("ChannelFreezePlayer")) {
        auto player = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer());
        const FNPath* file = player->restore(*stored) ? player->getFilePath() : nullptr;
        // A file gone from where the project kept it is looked for in the project's "Freeze"
        // folder: the project may have moved with it.
        if (file && !player->getStream()->isValid())
            relocateFreezeFile(*player);
        // The frozen stream is named by the operating system's form of the path, its bytes.
        char native[FNFileSystem::kNativeTextSize];
        if (file && FNFileSystem::getNativeText(*file, native))
            path = native;
        // A file removed or no longer readable as sound would play silence: the channel plays
        // live again and the load tells the user.
        if (!path.empty() && !player->getStream()->isValid()) {
            String name;
            nameValue_->toString(name);
            String warning;
            warning.printf16(kFreezeFileMissing.text(), name.text16());
            ULoadReport::instance().addLine(warning);
            path.clear();
        }
    }
    if (path != channel->getFrozenStream())
        channel->setFrozenStream(path);
}

void VSTChannel::relocateFreezeFile(VstOpFreezePlayer& player)
{
    UApplication* application = UApplication::getApplication();
    if (!application)
        return;
    // Without "Device": the folder is all that is asked, and while the project loads no track
    // plays into the channel yet.
    FMessage request("GetFreezeParams");
    if (application->notify(&request) != 1)
        return;
    CmObject* folder = request.getObject("Path");
    if (folder && folder->isTypeOf("FNPath"))
        player.relocate(static_cast<FNPath*>(folder));
}

void VSTChannel::storeMeterSettings(FAttributes& attributes) const
{
    attributes.setInt("VUSelect", getMeterPosition());
    attributes.setInt("VURange", meterRangeValue_->getInt());
}

void VSTChannel::restoreMeterSettings(const FAttributes& attributes)
{
    int64_t number = 0;
    if (attributes.getInt64("VUSelect", number))
        meterSelectValue_->editInt(static_cast<int32_t>(number));
    if (attributes.getInt64("VURange", number))
        meterRangeValue_->editInt(static_cast<int32_t>(number));
}

void VSTChannel::restoreName(const FAttributes& attributes)
{
    String text;
    const FAttributes* name = attributes.getAttributes("Name");
    if (!name || !name->getString("String", text) || text.isEmpty())
        return;
    setChannelName(deviceNameUtf8(text).c_str());
}

void VSTChannel::restoreSolo(const FAttributes& attributes)
{
    // The flags are rebuilt from the record alone; "Mute", where a record has it, is the user's
    // mute too.
    uint32_t flags = 0;
    int64_t number = 0;
    if (attributes.getInt64("Solo", number) && number != 0)
        flags |= kSoloed;
    if (attributes.getInt64("SoloFlag", number)) {
        if ((number & kStoredUserMute) != 0)
            flags |= kUserMute;
        if ((number & kStoredSoloDefeat) != 0)
            flags |= kSoloDefeat;
    }
    if (attributes.getInt64("Mute", number))
        flags = number != 0 ? (flags | kUserMute) : (flags & ~kUserMute);
    PSoloManager& manager = PSoloManager::instance();
    if (manager.isSoloable(this)) {
        // Leaving the manager ends the channel's own solo; joining again applies the stored flags.
        manager.unregisterHandler(this);
        applyMute(false);
        setSoloFlags(flags);
        manager.registerHandler(this);
    } else {
        // An input channel is never soloed: it keeps the defeat and the user's mute.
        setFlag(kSoloDefeat, (flags & kSoloDefeat) != 0);
        setMute((flags & kUserMute) != 0);
    }
    soloDefeat_->setInt(isSoloDefeated() ? 1 : 0);
    solo_->setInt(isSoloed() && !isSoloDefeated() ? 1 : 0);
}

namespace {

// A text under the key, when there is one.
bool isTextIn(const FAttributes& attributes, const char* key)
{
    String text;
    return !attributes.hasAttribute(key) || attributes.getString(key, text);
}

// A "Name" tree, when there is one, whose "String" is a text.
bool isNameTree(const FAttributes& attributes, const char* key)
{
    if (!attributes.hasAttribute(key))
        return true;
    const FAttributes* tree = attributes.getAttributes(key);
    String name;
    return tree && (!tree->hasAttribute("String") || tree->getString("String", name));
}

struct KeyCheck
{
    const char* key;
    bool (*restorable)(const FAttributes& attributes, const char* key);
};

// Each key of a stored state that the channel reads, with what it may hold; a key restores on
// its own, so a bad one can be left out while the others are read.
const KeyCheck kKeyChecks[] = {
    {"BusName", isTextIn},
    {"SendFolder", areSendsRestorable},
    {"foldbackSendFolder", areSendsRestorable},
    {"EQ", [](const FAttributes& a, const char*) { return isEqualiserRestorable(a); }},
    {"Panner", [](const FAttributes& a, const char*) { return isPannerRestorable(a); }},
    {"InsertFolder", [](const FAttributes& a, const char*) { return areInsertsRestorable(a); }},
    {"Monitor", [](const FAttributes& a, const char*) { return isMonitorRestorable(a); }},
    {"IDString", isTextIn},
    {"Tag", isTextIn},
    {"ChannelFreezePlayer",
     [](const FAttributes& a, const char* k) { return !a.hasAttribute(k) || a.getAttributes(k) != nullptr; }},
    {"Name", isNameTree},
    {"InputPhase", [](const FAttributes& a, const char* k) { return isIntegerIn(a, k, 0, 1); }},
    {"Mute", [](const FAttributes& a, const char* k) { return isIntegerIn(a, k, 0, 1); }},
    {"Solo", [](const FAttributes& a, const char* k) { return isIntegerIn(a, k, 0, 1); }},
    {"SoloFlag",
     [](const FAttributes& a, const char* k) {
         return isMaskedIn(a, k, VSTChannel::kStoredUserMute | VSTChannel::kStoredSoloDefeat);
     }},
    {"clickEnable", [](const FAttributes& a, const char* k) { return isIntegerIn(a, k, 0, 1); }},
    {"VUSelect", [](const FAttributes& a, const char* k) { return isIntegerIn(a, k, 0, 3); }},
    {"VURange", [](const FAttributes& a, const char* k) { return isIntegerIn(a, k, 0, INT32_MAX); }},
    {"hasAudioInserts", [](const FAttributes& a, const char* k) { return isIntegerIn(a, k, 0, 1); }},
    {"hasEQ", [](const FAttributes& a, const char* k) { return isIntegerIn(a, k, 0, 1); }},
    {"EQPosition", [](const FAttributes& a, const char* k) { return isIntegerIn(a, k, 0, INT32_MAX); }},
    {"Listen Mode", [](const FAttributes& a, const char* k) { return isIntegerIn(a, k, 0, 1); }},
    {"SpeakerArr", [](const FAttributes& a, const char* k) { return isIntegerIn(a, k, INT32_MIN, INT32_MAX); }},
    {"InputGain", isPositionTree},
    {"Volume", isPositionTree},
    {"clickVolume", isPositionTree},
    {"clickPan", isPositionTree},
};

} // namespace

bool VSTChannel::isOfKind(const FAttributes& attributes, int32_t kind)
{
    if (kind >= 0 && attributes.hasAttribute("Type") && !isIntegerIn(attributes, "Type", kind, kind))
        return false;
    return isIntegerIn(attributes, "Type", INT32_MIN, INT32_MAX);
}

std::vector<std::string> VSTChannel::damagedKeys(const FAttributes& attributes)
{
    std::vector<std::string> keys;
    for (const KeyCheck& check : kKeyChecks)
        if (!check.restorable(attributes, check.key))
            keys.emplace_back(check.key);
    return keys;
}

std::vector<std::string> VSTChannel::removeDamagedKeys(FAttributes& attributes)
{
    std::vector<std::string> keys = damagedKeys(attributes);
    for (const std::string& key : keys)
        attributes.removeAttribute(key.c_str());
    return keys;
}

bool VSTChannel::isRestorable(const FAttributes& attributes, int32_t kind)
{
    return isOfKind(attributes, kind) && damagedKeys(attributes).empty();
}

} // namespace vorn
