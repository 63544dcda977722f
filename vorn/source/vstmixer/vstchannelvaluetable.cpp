// VSTChannel's value table: the tags, keys, titles and flags of the channel's values, the
// queries over them, the normalized conversions of the automation, and the values of the
// entries the strip, the mixer and remote controls bind (name, selection, remote focus, routing
// announcement, stream and meter counts, meter select and range, listen position, bypass-all).
#include "vstmixer/vstchannel.h"

#include "devices/pdevicenode.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "collect/utranslator.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "vstmixer/gaincurve.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstprocesschannel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace vorn {

namespace {

// One row describes one channel value. Rows hold no pointer to the value itself; the key is the
// link, handed to getValueByName whenever a query wants the object.
struct ValueTableEntry
{
    // Must be unique in the table: entryOfTag stops at the first match, so a second row with the
    // same tag could be reached only by key or index.
    int32_t tag;
    // Never null, since entryOfKey passes it to strcmp unchecked. It also stands in as the
    // displayed text when a row has no title.
    const char* key;
    const char16_t* title;
    // Null falls back to the title, and from there to the key.
    const char16_t* shortTitle;
    bool automatable;
    // Becomes UValue::kFlagType2 on the value when it is fetched through the table.
    bool marked;
};

// The order of rows is visible to callers, because kTableTagAt answers by index; a row inserted in
// the middle shifts the index of those after it. Tags follow no order, so lookups scan.
constexpr ValueTableEntry kValueTable[] = {
    {4013, "writeEnable", u"Write Enable", nullptr, false, true},
    {4014, "readEnable", u"Read Enable", nullptr, false, true},
    {1024, "name", u"Name", nullptr, false, false},
    {4040, "editSetting", u"Edit Setting", nullptr, false, false},
    {4096, "editInsert", u"Edit Inserts", nullptr, false, false},
    {4000, "selected", u"Selected", nullptr, false, false},
    {4047, "remoted", u"Remoted", nullptr, false, false},
    {VSTChannel::kVolumeTag, "volume", u"Volume", nullptr, true, true},
    {VSTChannel::kMuteTag, "mute", u"Mute", nullptr, true, true},
    {1028, "solo", u"Solo", nullptr, false, true},
    {8203, "soloDefeat", u"Solo Defeat", nullptr, false, false},
    {4101, "inputBus", u"Input", nullptr, false, false},
    {4102, "outputBus", u"Output", nullptr, false, false},
    {4039, "bypassAll", u"Pre Fader Listen", nullptr, false, false},
    {VSTChannel::kInputGainTag, "inputGain", u"Input Gain", u"Gain", false, false},
    {VSTChannel::kInputPhaseTag, "inputPhase", u"Input Phase", u"Phase", false, false},
    {4105, "automationMeter", u"Automation Meter", nullptr, false, false},
    {4011, "clip", u"Clip", nullptr, false, true},
    {4012, "peak", u"Peak", nullptr, false, false},
    {4103, "vuSelect", u"Meter Select", nullptr, false, false},
    {4104, "vuRange", u"Meter Range", nullptr, false, false},
    {4009, "allMeter", u"Meter All", nullptr, false, false},
    {4010, "allMeterMax", u"Meter Max", nullptr, false, false},
    {4019, "meter", u"Meter", nullptr, false, false},
    {4114, "vuCount", u"Meter Count", nullptr, false, false},
    {4003, "streamCount", u"Streams", nullptr, false, false},
    {4002, "recordEnable", u"Record Enable", nullptr, false, true},
    {4048, "monitorMode", u"Monitor", nullptr, false, true},
    {4001, "monitor", u"Monitor", nullptr, false, true},
    {4106, "ioChanged", nullptr, nullptr, false, false},
    {4113, "freeze", nullptr, nullptr, false, false},
    {4111, "listen", nullptr, nullptr, false, false},
    {4112, "listenPos", nullptr, nullptr, false, false},
    {4115, "reset", nullptr, nullptr, false, false},
    {4116, "click", nullptr, nullptr, false, false},
    {4117, "clickVolume", nullptr, nullptr, false, false},
    {4118, "clickPan", nullptr, nullptr, false, false},
};

constexpr int32_t kValueTableSize = static_cast<int32_t>(sizeof kValueTable / sizeof kValueTable[0]);

const ValueTableEntry* entryOfTag(int32_t tag)
{
    for (const ValueTableEntry& entry : kValueTable)
        if (entry.tag == tag)
            return &entry;
    return nullptr;
}

const ValueTableEntry* entryOfKey(const char* key)
{
    // A null key starts the loop at a null entry, which ends it at once, so the result is null and
    // strcmp is not reached.
    for (const ValueTableEntry* entry = key ? kValueTable : nullptr; entry && entry < kValueTable + kValueTableSize;
         ++entry)
        if (std::strcmp(entry->key, key) == 0)
            return entry;
    return nullptr;
}

} // namespace

// Single entry point for the table queries; the answer field that gets filled (number, text or
// value) depends on the kind. False means an unknown kind, tag, key or index, or a row whose value
// the channel does not have.
bool VSTChannel::queryValueTable(int32_t kind, int32_t tagOrIndex, const char* key, ValueTableAnswer& answer)
{
    // Count and index queries are settled before the row lookup, since for them tagOrIndex is not
    // a tag and the lookup would fail.
    if (kind == kTableCount) {
        answer.number = kValueTableSize;
        return true;
    }
    if (kind == kTableTagAt) {
        // -1 marks an index outside the table, so no row may use -1 as its tag. With 37 rows,
        // index 36 answers 4118 and index 37 answers false.
        answer.number = tagOrIndex >= 0 && tagOrIndex < kValueTableSize ? kValueTable[tagOrIndex].tag : -1;
        return answer.number != -1;
    }
    // Only kTableValueOfKey reads the key argument; the other kinds look up by tag and callers
    // pass null for it.
    const ValueTableEntry* entry = kind == kTableValueOfKey ? entryOfKey(key) : entryOfTag(tagOrIndex);
    if (!entry)
        return false;
    switch (kind) {
    case kTableKeyOf:
        answer.text.assign8(entry->key);
        return true;
    case kTableTitleOf:
    case kTableShortTitleOf: {
        // For the short title, "inputGain" gives "Gain", "volume" has none and gives "Volume", and
        // "ioChanged" has neither and gives its key, which is not translated.
        const char16_t* title = kind == kTableShortTitleOf && entry->shortTitle ? entry->shortTitle : entry->title;
        if (title)
            answer.text = UTranslator::translateText(title);
        else
            answer.text.assign8(entry->key);
        return true;
    }
    case kTableValueOfTag:
    case kTableValueOfKey: {
        UValue* value = getValueByName(entry->key);
        if (!value)
            return false;
        // Binding happens on fetch and only once: a value that already has a controller keeps that
        // controller and its tag, so fetching again does not take it away from another owner.
        if (!value->getControllerObject())
            value->setController(this, entry->tag, false);
        // Both flags are only ever switched on here; a false column leaves whatever the value
        // already carries.
        if (entry->automatable)
            value->setAutomatable(true);
        if (entry->marked)
            value->setFlagBits(UValue::kFlagType2, true);
        // No reference is added for the caller here.
        answer.value = value;
        return true;
    }
    case kTableAutomatable:
        answer.number = entry->automatable ? 1 : 0;
        return true;
    case kTableMarked:
        answer.number = entry->marked ? 1 : 0;
        return true;
    default:
        return false;
    }
}

// The title is written only on success, so a caller's default text survives an unknown tag.
bool VSTChannel::getParameterTitle(int32_t tag, String& title)
{
    ValueTableAnswer answer;
    if (!queryValueTable(kTableTitleOf, tag, nullptr, answer))
        return false;
    title = answer.text;
    return true;
}

bool VSTChannel::getParameterShortTitle(int32_t tag, String& title)
{
    ValueTableAnswer answer;
    if (!queryValueTable(kTableShortTitleOf, tag, nullptr, answer))
        return false;
    title = answer.text;
    return true;
}

// True only for rows marked automatable, which are volume and mute; a tag that is in the table but
// not automatable gives false just like an unknown one.
bool VSTChannel::hasParameter(int32_t tag)
{
    ValueTableAnswer answer;
    return queryValueTable(kTableAutomatable, tag, nullptr, answer) && answer.number != 0;
}

// More than a lookup: the first fetch also makes the channel the controller of an unbound value,
// and makeEntryValues relies on that effect.
UValue* VSTChannel::getValueByTag(int32_t tag) const
{
    ValueTableAnswer answer;
    // Binding a value to the channel changes the value, not the channel.
    return const_cast<VSTChannel*>(this)->queryValueTable(kTableValueOfTag, tag, nullptr, answer) ? answer.value
                                                                                                   : nullptr;
}

// Volume goes from gain to its place on the fader curve, divided by the top position. Other tags,
// mute included, pass through unchanged.
float VSTChannel::toNormalized(int32_t tag, float x) const
{
    if (tag != kVolumeTag)
        return x;
    return static_cast<float>(gGainCurve.gainToPosition(x, true) / GainCurve::kMaxPosition);
}

// The opposite direction asks volume_ for the gain, so for the volume tag volume_ must exist.
float VSTChannel::fromNormalized(int32_t tag, float x) const
{
    if (tag != kVolumeTag)
        return x;
    return volume_->getGainAt(x);
}

// Must run before the other entry methods, which use these pointers without a null check. Starting
// contents are set before the loop at the end binds the values to the channel.
void VSTChannel::makeEntryValues(const char* name)
{
    nameValue_ = new UStringValue();
    nameValue_->setString(deviceNameText(name));
    selectedValue_ = new UValue();
    remotedValue_ = new UValue();
    ioChangedValue_ = new UValue();
    streamCountValue_ = new UIntValue(0, 100);
    bypassAllValue_ = new UValue();
    editInsertValue_ = new UValue();
    meterSelectValue_ = new UIntValue(0, 3);
    meterSelectValue_->setInt(1);
    // No range is given for it: any whole number from 0 is kept.
    meterRangeValue_ = new UIntValue(0, INT32_MAX);
    meterCountValue_ = new UIntValue(0, 100);
    listenPositionValue_ = new UIntValue(0, 1);
    listenPositionValue_->setInt(1);
    listenValue_ = new UIntValue(0, 1);
    // The returned pointers are ignored; the calls are made for the binding inside
    // queryValueTable. All values must exist by now, and a new entry value needs a table row and a
    // place in this list, in releaseEntryValues and in findEntryValue.
    for (int32_t tag : {kNameTag, kSelectedTag, kRemotedTag, kIoChangedTag, kStreamCountTag, kBypassAllTag,
                        kEditInsertTag, kMeterSelectTag, kMeterRangeTag, kMeterCountTag, kListenPositionTag,
                        kListenTag})
        getValueByTag(tag);
}

// Gives up the channel's reference to each entry value. The pointers are not reset, so the entry
// methods must not be used afterwards.
void VSTChannel::releaseEntryValues()
{
    // The casts give the braced list one element type, without which the loop would not compile.
    for (UValue* value : {static_cast<UValue*>(nameValue_), selectedValue_, remotedValue_, ioChangedValue_,
                          static_cast<UValue*>(streamCountValue_), bypassAllValue_, editInsertValue_,
                          static_cast<UValue*>(meterSelectValue_), static_cast<UValue*>(meterRangeValue_),
                          static_cast<UValue*>(meterCountValue_), static_cast<UValue*>(listenPositionValue_),
                          static_cast<UValue*>(listenValue_)}) {
        // Detached before the release, because a view may still hold the value and would otherwise
        // keep a controller pointer to a channel that is going away.
        value->setController(nullptr, 0, false);
        value->release();
    }
}

// The names must match the keys in kValueTable, through which the values are requested. The name
// must not be null.
UValue* VSTChannel::findEntryValue(const char* name) const
{
    const struct
    {
        const char* key;
        UValue* value;
    } entries[] = {
        {"name", nameValue_},
        {"selected", selectedValue_},
        {"remoted", remotedValue_},
        {"ioChanged", ioChangedValue_},
        {"streamCount", streamCountValue_},
        {"bypassAll", bypassAllValue_},
        {"editInsert", editInsertValue_},
        {"vuSelect", meterSelectValue_},
        {"vuRange", meterRangeValue_},
        {"vuCount", meterCountValue_},
        {"listenPos", listenPositionValue_},
        {"listen", listenValue_},
    };
    for (const auto& entry : entries)
        if (std::strcmp(entry.key, name) == 0)
            return entry.value;
    return nullptr;
}

// Carries an edited entry value over into the channel and the mixer. True means the object was
// recognised, even if there was nothing to do; false covers other objects, among them entry values
// without an action such as the stream count.
bool VSTChannel::applyEntryEdit(CmObject* changedObject)
{
    if (changedObject == nameValue_) {
        const FString& text = nameValue_->getString();
        // An empty name is not accepted: the field goes back to the current node name and the
        // channel is not renamed.
        if (text.isEmpty()) {
            nameValue_->setString(deviceNameText(getDeviceNodeName()));
            return true;
        }
        // Works on a copy, as text refers to the string inside nameValue_. Without a mixer the
        // typed name is used as it stands.
        String name(text);
        if (mixer_)
            mixer_->makeUniqueBusName(name, *this);
        setChannelName(deviceNameUtf8(name).c_str());
        return true;
    }
    if (changedObject == selectedValue_) {
        if (!mixer_)
            return true;
        // Deselecting clears the mixer's selection only if this channel holds it: with channel 5
        // selected, switching off channel 3 leaves 5 alone. The test for 0 or more keeps a
        // negative "none" from matching a negative channel index.
        if (isSelected())
            mixer_->selectOnlyChannel(this);
        else if (mixer_->getSelectedIndex() >= 0 && mixer_->getSelectedIndex() == mixer_->getChannelIndex(this))
            mixer_->selectChannel(-1);
        return true;
    }
    if (changedObject == meterSelectValue_) {
        setMeterPosition(meterSelectValue_->getInt());
        return true;
    }
    if (changedObject == listenPositionValue_) {
        setListenPosition(listenPositionValue_->getInt());
        return true;
    }
    if (changedObject == listenValue_) {
        // The channel's state is updated first, so the mixer sees the new one in
        // updateListenState.
        setListening(listenValue_->getInt() != 0);
        if (mixer_)
            mixer_->updateListenState(this);
        return true;
    }
    if (changedObject == bypassAllValue_) {
        setBypassAll(bypassAllValue_->getInt() != 0);
        return true;
    }
    return false;
}

UValue* VSTChannel::getStripValue(const char* name)
{
    // The strip's listen position switch moves the mixer's, which every channel follows.
    if (mixer_ && name && std::strcmp(name, "listenPos") == 0)
        return mixer_->getValueByName(name);
    // Other names, and "listenPos" too on a channel without a mixer, give the channel's own value.
    return getValueByName(name);
}

// The selection has no field of its own; selectedValue_ is the state, and any nonzero number
// counts as selected.
bool VSTChannel::isSelected() const
{
    return selectedValue_->getInt() != 0;
}

void VSTChannel::setSelected(bool on)
{
    selectedValue_->setInt(on ? 1 : 0);
}

int32_t VSTChannel::getMeterPosition() const
{
    return meterSelectValue_->getInt();
}

// Keeps three places in step: the field, the shown value and, if there is one, the process unit.
// The mixer is not told here; applyEntryEdit does that for edits.
void VSTChannel::setListening(bool on)
{
    listening_ = on;
    listenValue_->setInt(on ? 1 : 0);
    if (VstProcessChannel* unit = getProcessUnit())
        unit->setListenEnabled(on);
}

int32_t VSTChannel::getListenPosition() const
{
    return listenPositionValue_->getInt();
}

void VSTChannel::setDeviceNodeName(const char* name)
{
    // The base class goes first, since the next line reads the name back through
    // getDeviceNodeName.
    PMixerChannel::setDeviceNodeName(name);
    nameValue_->setString(deviceNameText(getDeviceNodeName()));
}

// Switches all plug-in inserts off and later back on, except those that were already off. With
// insert A on and B off, switching on remembers B and turns both off; switching off turns A on,
// leaves B off and forgets the list.
void VSTChannel::setBypassAll(bool on)
{
    if (on == bypassAll_)
        return;
    // Stored before the value is set, so a call that comes back in through applyEntryEdit with the
    // same state ends at the check above.
    bypassAll_ = on;
    bypassAllValue_->setInt(on ? 1 : 0);
    if (on)
        bypassedAlone_.clear();
    for (int32_t i = 0; i < inserts_->countSlots(); ++i) {
        ASlot* slot = inserts_->getSlot(i);
        // Checked before the static_cast, which would not notice a slot of another type.
        if (!slot->isTypeOf("APluginSlot"))
            continue;
        auto* insert = static_cast<APluginSlot*>(slot);
        // Has to come before setOn below, which overwrites the state being remembered.
        if (on && !insert->isOn())
            bypassedAlone_.emplace_back(insert);
        // Compared by object, not by slot index, so a changed slot order does not matter.
        const bool alone = std::any_of(bypassedAlone_.begin(), bypassedAlone_.end(),
                                       [insert](const IPtr<APluginSlot>& held) { return held.get() == insert; });
        insert->setOn(!on && !alone);
    }
    if (!on)
        bypassedAlone_.clear();
}

void VSTChannel::setMeterCount(int32_t count)
{
    meter_.setCount(count);
    // Shows the count meter_ reports after the change rather than the one asked for.
    meterCountValue_->setInt(meter_.getCount());
}

// Makes the number of meters follow the input channels of the splitter at the unit's metering
// point. Without a process unit, or without that splitter, the count is 0.
void VSTChannel::updateMeterCount()
{
    const VstProcessChannel* unit = getProcessUnit();
    const VstOperator* metered = nullptr;
    if (unit) {
        switch (unit->getMeterPosition()) {
        case VstProcessChannel::kMeterInput:
            metered = unit->getInputSplitter();
            break;
        case VstProcessChannel::kMeterPostFader:
            metered = unit->getPostSplitter();
            break;
        default:
            metered = unit->getOutputSplitter();
            break;
        }
    }
    const int32_t count = metered ? metered->getInputChannels() : 0;
    // An unchanged count leaves the existing meters untouched.
    if (count != meter_.getCount())
        setMeterCount(count);
}

// The stream count is the number of speakers in the first output arrangement of the channel's bus,
// 2 for stereo, and 0 when there is no bus or no arrangement.
void VSTChannel::updateStreamCount()
{
    VstOpBus* source = getChannelBus();
    const ASpeakerArrangement* arrangement = source ? source->getOutputArrangement(0) : nullptr;
    streamCountValue_->setInt(arrangement ? arrangement->countSpeakers() : 0);
}

} // namespace vorn
