// VstCtrlEQ: its descriptor table, the value bindings, the user's edits, the engine hand-off,
// the reset, the automation playback and the controller face.
#include "vstmixer/vstctrleq.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "base/updatehandler.h"
#include "collect/utranslator.h"
#include "gui/shell/ualertbox.h"
#include "vstmixer/vsteqgraphic.h"
#include "vstmixer/vsteqvalues.h"
#include "vstprocessor/vstopeq.h"

#include <cstring>

namespace vorn {

namespace {

// Going through CmObject settles which base the FUnknown pointer is taken from, as the class has
// several interface bases.
FUnknown* createEQ()
{
    return static_cast<CmObject*>(new VstCtrlEQ());
}

using Descriptor = VstCtrlEQ::ValueDescriptor;

// One row per tag, searched from the top by tag or by identifier, so both must be unique. Band
// rows use the first tag of a group plus the band index: "band3:gain" is kTagBandGain + 2. A null
// short title makes getParameterShortTitle fall back on the full title.
constexpr Descriptor kDescriptors[] = {
    {VstCtrlEQ::kTagWriteEnable, "writeEnable", u"Write Enable", nullptr, false, true},
    {VstCtrlEQ::kTagReadEnable, "readEnable", u"Read Enable", nullptr, false, true},
    {VstCtrlEQ::kTagReset, "reset", u"Reset", nullptr, false, true},
    {VstCtrlEQ::kTagResetWarn, "resetWarn", u"Reset", nullptr, false, true},
    {VstCtrlEQ::kTagVolume, "volume", u"Volume", nullptr, false, true},
    {VstCtrlEQ::kTagBypass, "bypass", u"Bypass", nullptr, true, true},
    {VstCtrlEQ::kTagBandOn, "band1:on", u"EQ 1 On", u"On1", true, true},
    {VstCtrlEQ::kTagBandType, "band1:type", u"EQ 1 Type", u"Type1", true, false},
    {VstCtrlEQ::kTagBandGain, "band1:gain", u"EQ 1 Gain", u"Gain1", true, true},
    {VstCtrlEQ::kTagBandFrequency, "band1:freq", u"EQ 1 Freq.", u"Freq1", true, true},
    {VstCtrlEQ::kTagBandQ, "band1:q", u"EQ 1 Quality", u"Q1", true, true},
    {VstCtrlEQ::kTagBandInverse, "band1:inv", u"EQ 1 Inverse", u"Inv1", false, false},
    {VstCtrlEQ::kTagBandOn + 1, "band2:on", u"EQ 2 On", u"On2", true, true},
    {VstCtrlEQ::kTagBandType + 1, "band2:type", u"EQ 2 Type", u"Type2", true, false},
    {VstCtrlEQ::kTagBandGain + 1, "band2:gain", u"EQ 2 Gain", u"Gain2", true, true},
    {VstCtrlEQ::kTagBandFrequency + 1, "band2:freq", u"EQ 2 Freq.", u"Freq2", true, true},
    {VstCtrlEQ::kTagBandQ + 1, "band2:q", u"EQ 2 Quality", u"Q2", true, true},
    {VstCtrlEQ::kTagBandInverse + 1, "band2:inv", u"EQ 2 Inverse", u"Inv2", false, false},
    {VstCtrlEQ::kTagBandOn + 2, "band3:on", u"EQ 3 On", u"On3", true, true},
    {VstCtrlEQ::kTagBandType + 2, "band3:type", u"EQ 3 Type", u"Type3", true, false},
    {VstCtrlEQ::kTagBandGain + 2, "band3:gain", u"EQ 3 Gain", u"Gain3", true, true},
    {VstCtrlEQ::kTagBandFrequency + 2, "band3:freq", u"EQ 3 Freq.", u"Freq3", true, true},
    {VstCtrlEQ::kTagBandQ + 2, "band3:q", u"EQ 3 Quality", u"Q3", true, true},
    {VstCtrlEQ::kTagBandInverse + 2, "band3:inv", u"EQ 3 Inverse", u"Inv3", false, false},
    {VstCtrlEQ::kTagBandOn + 3, "band4:on", u"EQ 4 On", u"On4", true, true},
    {VstCtrlEQ::kTagBandType + 3, "band4:type", u"EQ 4 Type", u"Type4", true, false},
    {VstCtrlEQ::kTagBandGain + 3, "band4:gain", u"EQ 4 Gain", u"Gain4", true, true},
    {VstCtrlEQ::kTagBandFrequency + 3, "band4:freq", u"EQ 4 Freq.", u"Freq4", true, true},
    {VstCtrlEQ::kTagBandQ + 3, "band4:q", u"EQ 4 Quality", u"Q4", true, true},
    {VstCtrlEQ::kTagBandInverse + 3, "band4:inv", u"EQ 4 Inverse", u"Inv4", false, false},
    {VstCtrlEQ::kTagActive, "active", u"Active", nullptr, false, false},
    {VstCtrlEQ::kTagInverse, "inverse", u"Inverse", nullptr, false, false},
    {VstCtrlEQ::kTagStorePreset, "storePreset", u"Store Preset", nullptr, false, false},
};

constexpr int32_t kDescriptorCount = static_cast<int32_t>(sizeof kDescriptors / sizeof kDescriptors[0]);

// The parameters at indexes 0 to 6, in this order; the band parameters follow from index 7. Moving
// an entry changes which index reaches which tag.
constexpr int32_t kFixedParameters[] = {
    VstCtrlEQ::kTagWriteEnable, VstCtrlEQ::kTagReadEnable, VstCtrlEQ::kTagReset, VstCtrlEQ::kTagActive,
    VstCtrlEQ::kTagBypass,      VstCtrlEQ::kTagVolume,     VstCtrlEQ::kTagUnused,
};
// Has to equal the number of entries in kFixedParameters, because getParameterTag uses it as the
// bound for reading that array.
constexpr int32_t kFixedParameterCount = 7;
// The on, type, gain, frequency and Q groups. The inverse buttons are left out, so the count is 7
// + 4 * 5 = 27.
constexpr int32_t kBandParameterKinds = 5;

struct BandDefault
{
    float hz;
    float q;
};

// The frequency is in hertz and goes through hzToValue before it is set, whereas q is already a
// normalized position. The constructor and resetToDefaults both read this table, which keeps the
// stored defaults and the reset in step.
constexpr BandDefault kBandDefaults[VstCtrlEQ::kBandCount] = {
    {100.0f, 0.5871503f},
    {800.0f, 0.018783292f},
    {2000.0f, 0.018783292f},
    {12000.0f, 0.5871503f},
};

// The band kinds the reset gives the type values; they never change afterwards, so the
// automation playback takes them from here rather than from the values.
constexpr int32_t kBandKinds[VstCtrlEQ::kBandCount] = {VstEqTypeValue::kLowestBand, VstEqTypeValue::kMiddleBand,
                                                       VstEqTypeValue::kMiddleBand, VstEqTypeValue::kHighestBand};

// The band of a tag in the group that starts at first, or -1.
int32_t bandOf(int32_t tag, int32_t first)
{
    // With first at kTagBandOn, the tag kTagBandOn + 2 gives 2 and kTagBandOn + 4 gives -1, as it
    // lies past the four bands. Callers use the result as an array index, so they must test for -1
    // first.
    return tag >= first && tag < first + VstCtrlEQ::kBandCount ? tag - first : -1;
}

// A range test, so the pass types have to stay next to each other in the enumeration, with no
// other type between them.
bool isPassType(int32_t typeId) { return typeId >= kEqHighPass1 && typeId <= kEqLowPass2; }

// The automation lanes applied in one playback interval.
constexpr int32_t kPlayedParameters = 64;

} // namespace

MetaClass VstCtrlEQ::metaClass("VstCtrlEQ", &createEQ, nullptr, &PDevice::metaClass);

// Creates the values, binds them to the device and then sets the defaults. Band kinds and engine
// parameters are not set here; that is the work of resetToDefaults.
VstCtrlEQ::VstCtrlEQ()
    : PDevice("EQ"), storePreset_(new UValue()), reset_(new UValue()), resetWarn_(new UValue()),
      volume_(new VSTGainValue()), bypass_(new UValue()), active_(new UValue()), inverse_(new UValue()),
      operator_(new VstOpEQ())
{
    for (int32_t b = 0; b < kBandCount; ++b) {
        type_[size_t(b)] = new VstEqTypeValue();
        on_[size_t(b)] = new UValue();
        gain_[size_t(b)] = new VSTGainValue();
        frequency_[size_t(b)] = new VSTFreqValue();
        q_[size_t(b)] = new VSTQValue();
        bandInverse_[size_t(b)] = new UValue();
    }
    // Has to come after the loop above, since binding reaches the band arrays through valueOfTag.
    bindValues();
    for (int32_t b = 0; b < kBandCount; ++b) {
        gain_[size_t(b)]->setDefault(VSTGainValue::kMaximum / 2);
        VSTFreqValue* frequency = frequency_[size_t(b)];
        frequency->setFloat(VSTFreqValue::hzToValue(kBandDefaults[b].hz));
        // The default is read back from the value, so it is exactly what the value holds after
        // setFloat. The Q below is treated the same way.
        frequency->setDefaultFloat(frequency->getFloat());
        VSTQValue* q = q_[size_t(b)];
        q->setNormalized(kBandDefaults[b].q);
        q->setDefault(q->getInt());
    }
}

// Values are cloned, so the copy can be edited on its own, but the operator is shared: both
// devices hold a reference to one VstOpEQ, and parameters set through either reach the same engine
// object.
VstCtrlEQ::VstCtrlEQ(const VstCtrlEQ& other)
    : PDevice(other), storePreset_(static_cast<UValue*>(other.storePreset_->clone())),
      reset_(static_cast<UValue*>(other.reset_->clone())), resetWarn_(static_cast<UValue*>(other.resetWarn_->clone())),
      volume_(static_cast<VSTGainValue*>(other.volume_->clone())), bypass_(static_cast<UValue*>(other.bypass_->clone())),
      active_(static_cast<UValue*>(other.active_->clone())), inverse_(static_cast<UValue*>(other.inverse_->clone())),
      operator_(other.operator_)
{
    // Balances the release in the destructor, which runs for the copy as well as for the source.
    operator_->addRef();
    for (size_t b = 0; b < size_t(kBandCount); ++b) {
        type_[b] = static_cast<VstEqTypeValue*>(other.type_[b]->clone());
        on_[b] = static_cast<UValue*>(other.on_[b]->clone());
        gain_[b] = static_cast<VSTGainValue*>(other.gain_[b]->clone());
        frequency_[b] = static_cast<VSTFreqValue*>(other.frequency_[b]->clone());
        q_[b] = static_cast<VSTQValue*>(other.q_[b]->clone());
        bandInverse_[b] = static_cast<UValue*>(other.bandInverse_[b]->clone());
    }
    // The clones name the source as their controller.
    for (UValue* value : allValues())
        value->setController(nullptr, value->getTag(), false);
    // Binding works only because the controllers were cleared just before: getValueByTag leaves a
    // value alone that already has one, and the clones would go on reporting to the source.
    bindValues();
}

VstCtrlEQ::~VstCtrlEQ()
{
    // Dependents such as the response curves let go while the values still live.
    if (UpdateHandler* hub = UpdateHandler::instance(false)) {
        // The message goes out before pending updates are cancelled, and before any value is
        // released below.
        hub->triggerUpdates(static_cast<IDependent*>(this), kMsgDestroyed);
        hub->cancelUpdates(static_cast<IDependent*>(this));
    }
    operator_->release();
    if (preset_) {
        // The controller is cleared before the release, so if someone else still holds the preset
        // value it does not point at a dead device. The values in the loop below are handled
        // likewise.
        preset_->setController(nullptr, 0, false);
        preset_->release();
    }
    for (UValue* value : allValues()) {
        value->setController(nullptr, 0, false);
        value->release();
    }
}

// Lists the 7 single values and 6 for each of the 4 bands, 31 in all. The copy constructor and the
// destructor walk this list, so a new value member must be added here or it is neither rebound nor
// released. The preset value is not in it and is handled apart.
std::vector<UValue*> VstCtrlEQ::allValues() const
{
    std::vector<UValue*> values{storePreset_, reset_, resetWarn_, volume_, bypass_, active_, inverse_};
    for (size_t b = 0; b < size_t(kBandCount); ++b)
        values.insert(values.end(), {type_[b], on_[b], gain_[b], frequency_[b], q_[b], bandInverse_[b]});
    return values;
}

void VstCtrlEQ::bindValues()
{
    // Called for its side effect: getValueByTag sets the controller, the tag and the flags of a
    // value as it looks it up. The returned pointers are not needed.
    for (const Descriptor& descriptor : kDescriptors)
        getValueByTag(descriptor.tag);
}

int32_t VstCtrlEQ::countValueDescriptors() { return kDescriptorCount; }

const VstCtrlEQ::ValueDescriptor* VstCtrlEQ::getValueDescriptor(int32_t index)
{
    return index >= 0 && index < kDescriptorCount ? &kDescriptors[index] : nullptr;
}

const VstCtrlEQ::ValueDescriptor* VstCtrlEQ::findValueDescriptor(int32_t tag)
{
    for (const Descriptor& descriptor : kDescriptors)
        if (descriptor.tag == tag)
            return &descriptor;
    return nullptr;
}

// Maps a tag to the member that holds it, without binding or flagging it. Null means the device
// keeps no value for that tag, which can be so even where a descriptor exists.
UValue* VstCtrlEQ::valueOfTag(int32_t tag) const
{
    switch (tag) {
    case kTagReset:
        return reset_;
    case kTagResetWarn:
        return resetWarn_;
    case kTagVolume:
        return volume_;
    case kTagBypass:
        return bypass_;
    case kTagActive:
        return active_;
    case kTagInverse:
        return inverse_;
    case kTagStorePreset:
        return storePreset_;
    default:
        break;
    }
    if (const int32_t b = bandOf(tag, kTagBandOn); b >= 0)
        return on_[size_t(b)];
    if (const int32_t b = bandOf(tag, kTagBandType); b >= 0)
        return type_[size_t(b)];
    if (const int32_t b = bandOf(tag, kTagBandGain); b >= 0)
        return gain_[size_t(b)];
    if (const int32_t b = bandOf(tag, kTagBandFrequency); b >= 0)
        return frequency_[size_t(b)];
    if (const int32_t b = bandOf(tag, kTagBandQ); b >= 0)
        return q_[size_t(b)];
    if (const int32_t b = bandOf(tag, kTagBandInverse); b >= 0)
        return bandInverse_[size_t(b)];
    return nullptr;
}

// Needs both a descriptor and a value for the tag, else it returns null. The value still belongs
// to the device and no reference is added. Repeated calls do no harm, since the controller is set
// once and the flags are merely set again.
UValue* VstCtrlEQ::getValueByTag(int32_t tag) const
{
    const Descriptor* descriptor = findValueDescriptor(tag);
    UValue* value = descriptor ? valueOfTag(tag) : nullptr;
    if (!value)
        return nullptr;
    if (!value->getControllerObject())
        // Binding a value to the device changes the value, not the device.
        value->setController(const_cast<VstCtrlEQ*>(this), tag, false);
    if (descriptor->automatable)
        value->setAutomatable(true);
    if (descriptor->marked)
        value->setFlagBits(UValue::kFlagType2, true);
    return value;
}

UValue* VstCtrlEQ::getValueByName(const char* name)
{
    if (!name)
        return nullptr;
    // The preset value has no row in the table, so it is answered before the search.
    if (std::strcmp(name, "preset") == 0)
        return getPresetValue();
    for (const Descriptor& descriptor : kDescriptors)
        if (std::strcmp(descriptor.identifier, name) == 0)
            return getValueByTag(descriptor.tag);
    int32_t tag = 0;
    // A name that matches no identifier may also be a tag written as a number. "band2:gain" is
    // found in the loop above, while a text of digits is scanned here and looked up by tag.
    return String(name).scanInt32(tag, 0, false) ? getValueByTag(tag) : nullptr;
}

bool VstCtrlEQ::getParameterTitle(int32_t tag, String& title)
{
    const Descriptor* descriptor = findValueDescriptor(tag);
    if (!descriptor)
        return false;
    title = UTranslator::translateText(descriptor->title);
    return true;
}

bool VstCtrlEQ::getParameterShortTitle(int32_t tag, String& title)
{
    const Descriptor* descriptor = findValueDescriptor(tag);
    if (!descriptor)
        return false;
    // For example, the gain of band 1 gives "Gain1", while the volume has no short title and gives
    // "Volume".
    title = UTranslator::translateText(descriptor->shortTitle ? descriptor->shortTitle : descriptor->title);
    return true;
}

int32_t VstCtrlEQ::getParameterCount() { return kFixedParameterCount + kBandCount * kBandParameterKinds; }

int32_t VstCtrlEQ::getParameterTag(int32_t index)
{
    if (index < 0 || index >= getParameterCount())
        return -1;
    if (index < kFixedParameterCount)
        return kFixedParameters[index];
    // Indexes run band by band but tags run group by group, so the two are crossed over. Index 13
    // is 6 past the fixed ones: band 6 / 5 = 1, kind 6 % 5 = 1, tag kTagBandOn + 4 * 1 + 1. The
    // five groups must therefore lie one after another, four tags each, starting at kTagBandOn.
    const int32_t band = (index - kFixedParameterCount) / kBandParameterKinds;
    const int32_t kind = (index - kFixedParameterCount) % kBandParameterKinds;
    return kTagBandOn + kBandCount * kind + band;
}

// Appends to the list and does not clear it. Mode 1 collects the other automatable parameters of
// the whole device; any other mode takes those of the same band. The given tag itself is left out
// in both.
bool VstCtrlEQ::collectLinkedValues(int32_t mode, int32_t tag, std::vector<UValue*>& list) const
{
    const size_t before = list.size();
    if (mode == 1) {
        for (int32_t i = 0; i < getParameterCount(); ++i) {
            const int32_t other = getParameterTag(i);
            // Fixed parameters without a value here come back null and are skipped.
            UValue* value = other != tag ? getValueByTag(other) : nullptr;
            if (value && value->isAutomatable())
                list.push_back(value);
        }
        return list.size() > before;
    }
    if (tag < kTagBandOn || tag >= kTagBandQ + kBandCount)
        return false;
    // Works because each group has four tags: kTagBandOn + 6 gives 6 % 4 = 2, the third band,
    // whichever group the tag is in.
    const int32_t band = (tag - kTagBandOn) % kBandCount;
    for (int32_t first : {kTagBandOn, kTagBandType, kTagBandGain, kTagBandFrequency, kTagBandQ}) {
        UValue* value = first + band != tag ? getValueByTag(first + band) : nullptr;
        if (value && value->isAutomatable())
            list.push_back(value);
    }
    // True as soon as the tag belongs to a band, even if nothing was appended, unlike mode 1,
    // which reports whether the list grew.
    return true;
}

VstEqTypeValue* VstCtrlEQ::getTypeValue(int32_t band) const
{
    return band >= 0 && band < kBandCount ? type_[size_t(band)] : nullptr;
}

UValue* VstCtrlEQ::getOnValue(int32_t band) const
{
    return band >= 0 && band < kBandCount ? on_[size_t(band)] : nullptr;
}

VSTGainValue* VstCtrlEQ::getGainValue(int32_t band) const
{
    return band >= 0 && band < kBandCount ? gain_[size_t(band)] : nullptr;
}

VSTFreqValue* VstCtrlEQ::getFrequencyValue(int32_t band) const
{
    return band >= 0 && band < kBandCount ? frequency_[size_t(band)] : nullptr;
}

VSTQValue* VstCtrlEQ::getQValue(int32_t band) const
{
    return band >= 0 && band < kBandCount ? q_[size_t(band)] : nullptr;
}

bool VstCtrlEQ::isActive() const { return active_->getInt() != 0; }

// Sets the values first, then brings the engine into line. Gains and volume go to the middle
// position and all bands are switched off, so updateActive at the end finds no band on.
void VstCtrlEQ::resetToDefaults()
{
    reset_->setInt(0);
    volume_->setNormalized(0.5f);
    bypass_->setInt(0);
    for (int32_t b = 0; b < kBandCount; ++b) {
        // Each band starts as a middle one; the first and last get their own kinds after the loop.
        // The result must agree with kBandKinds, which automation playback uses in place of the
        // values.
        type_[size_t(b)]->setBandKind(VstEqTypeValue::kMiddleBand);
        on_[size_t(b)]->setInt(0);
        gain_[size_t(b)]->setNormalized(0.5f);
        // Called on the class and not on this band's value, and placed ahead of the hzToValue
        // conversion on the next line.
        VSTFreqValue::setFrequencyLaw(VSTFreqValue::kCubic);
        frequency_[size_t(b)]->setFloat(VSTFreqValue::hzToValue(kBandDefaults[b].hz));
        q_[size_t(b)]->setNormalized(kBandDefaults[b].q);
    }
    type_[0]->setBandKind(VstEqTypeValue::kLowestBand);
    type_[kBandCount - 1]->setBandKind(VstEqTypeValue::kHighestBand);
    // Clears the engine's bands before the types are sent, so the types set in the loop below are
    // not wiped out again. The recalculation follows when they are all in place.
    operator_->resetBands();
    for (int32_t b = 0; b < kBandCount; ++b)
        setEngineParameter(float(type_[size_t(b)]->getTypeId()), kTagBandType + b);
    operator_->recalculateBands(-1);
    updateActive();
}

// Entry point for edits of the bound values. Buttons such as reset and inverse are handled and put
// back to 0 here; volume, bypass and the band parameters go on to applyValue.
void VstCtrlEQ::onChanged(CmObject* changedObject, int32_t message)
{
    if (message != kMsgChanged || !changedObject || !changedObject->isTypeOf("UValue", true))
        return;
    auto* value = static_cast<UValue*>(changedObject);
    const int32_t tag = value->getTag();
    // Read before the switch, because the button cases set the value back to 0 and still need to
    // know whether it was pressed.
    const int32_t current = value->getInt();
    // Compares the object and not just the tag, so a value of another owner that carries the same
    // number is ignored.
    if (valueOfTag(tag) != value)
        return;
    switch (tag) {
    case kTagReset:
        if (current != 0) {
            value->setInt(0);
            // The user's reset changes the settings kept with the project.
            markModified();
            resetToDefaults();
        }
        return;
    case kTagResetWarn:
        if (current != 0) {
            // The button is put back before the question is shown, so it is no longer set while
            // the alert is open, whatever the answer.
            value->setInt(0);
            const int32_t answer =
                showAlert(UTranslator::translateText(u"Are you sure you want to reset the EQs?"), kAlertQuestion,
                          UTranslator::translateText(u"Reset"), UTranslator::translateText(u"No"));
            if (answer == 1) {
                markModified();
                resetToDefaults();
            }
        }
        return;
    case kTagStorePreset:
        // Stores only on a press and only if a preset value exists; the button returns to 0 in
        // either case.
        if (preset_ && current != 0)
            preset_->storePreset(nullptr);
        value->setInt(0);
        return;
    case kTagInverse:
        value->setInt(0);
        // Covers all four bands but leaves pass filters alone. A band's own inverse button below
        // passes false and so turns the gain over whatever the type.
        invertGains(0, kBandCount - 1, true, current != 0);
        return;
    default:
        break;
    }
    if (const int32_t b = bandOf(tag, kTagBandInverse); b >= 0) {
        value->setInt(0);
        invertGains(b, b, false, current != 0);
        return;
    }
    // One range test covers the five band groups. Changes of the active value match nothing here,
    // so updateActive does not cause another round of engine updates.
    if (tag == kTagVolume || tag == kTagBypass || (tag >= kTagBandOn && tag < kTagBandQ + kBandCount))
        applyValue(value);
}

// Press and release come as two calls. The press opens an edit on each gain and mirrors it; the
// release closes the edits. The bands are an inclusive range, and both ends must be valid indexes.
void VstCtrlEQ::invertGains(int32_t firstBand, int32_t lastBand, bool skipPassTypes, bool pressed)
{
    for (int32_t b = firstBand; b <= lastBand; ++b) {
        VSTGainValue* gain = gain_[size_t(b)];
        if (!pressed) {
            // Tests each gain, since a band skipped at the press has no edit open to end.
            if (gain->isEditing())
                gain->endEdit(true);
            continue;
        }
        if (skipPassTypes && isPassType(type_[size_t(b)]->getTypeId()))
            continue;
        gain->beginEdit();
        // Mirrors around the middle: 0.75 becomes 0.25 and 0.5 stays, so a second press restores
        // the first setting.
        gain->setNormalized(1.0f - gain->getNormalized());
        gain->performEdit();
    }
}

// Turns a normalized value into the form the engine expects and sends it. Type, gain, frequency
// and Q also recalculate their band; on and bypass refresh the active value instead; volume needs
// neither.
bool VstCtrlEQ::applyValue(UValue* value)
{
    markModified();
    const int32_t tag = value->getTag();
    const float normalized = value->getNormalized();
    if (tag == kTagBypass) {
        setEngineParameter(normalized, tag);
        updateActive();
    } else if (tag == kTagVolume) {
        // The middle position 0.5, which the reset uses, reaches the engine as 1, and the top
        // position as 2.
        setEngineParameter(normalized * 2.0f, tag);
    } else if (bandOf(tag, kTagBandOn) >= 0) {
        setEngineParameter(normalized, tag);
        updateActive();
    } else if (const int32_t b = bandOf(tag, kTagBandType); b >= 0) {
        // The type id is taken from the value object, not from the normalized number, because the
        // same position can mean another type in a band of another kind.
        setEngineParameter(float(type_[size_t(b)]->getTypeId()), tag);
        operator_->recalculateBands(b);
    } else if (const int32_t b = bandOf(tag, kTagBandGain); b >= 0) {
        setEngineParameter(VSTGainValue::decibelsOf(normalized), tag);
        operator_->recalculateBands(b);
    } else if (const int32_t b = bandOf(tag, kTagBandFrequency); b >= 0) {
        setEngineParameter(frequency_[size_t(b)]->getHz(), tag);
        operator_->recalculateBands(b);
    } else if (const int32_t b = bandOf(tag, kTagBandQ); b >= 0) {
        setEngineParameter(VSTQValue::engineFormOf(normalized), tag);
        operator_->recalculateBands(b);
    }
    return true;
}

void VstCtrlEQ::setNormalizedByTag(int32_t tag, float x)
{
    UValue* value = getValueByTag(tag);
    if (!value)
        return;
    value->setNormalized(x);
    value->performEdit();
    // The active value depends on bypass and on the four on values, so it is worked out again
    // after setting one of these.
    if (tag == kTagBypass || bandOf(tag, kTagBandOn) >= 0)
        updateActive();
}

void VstCtrlEQ::setEngineParameter(float value, int32_t tag) { operator_->setParameter(value, tag); }

// Takes the integer of the first band that is on, or 0 if none is or bypass is set. With just band
// 3 on, the loop passes two zeros and takes the third value.
void VstCtrlEQ::updateActive()
{
    int32_t active = 0;
    if (bypass_->getInt() == 0)
        for (UValue* on : on_)
            if (on->getInt() != 0) {
                active = on->getInt();
                break;
            }
    active_->setInt(active);
}

// Sends one band's five settings to the operator in a single call, taken from the values as they
// stand. A band outside 0 to 3 is ignored.
void VstCtrlEQ::pushBand(int32_t band)
{
    if (band < 0 || band >= kBandCount)
        return;
    const size_t b = size_t(band);
    operator_->setBand(band, type_[b]->getTypeId(), on_[b]->getInt() > 0, gain_[b]->getDecibels(),
                       frequency_[b]->getHz(), q_[b]->getEngineForm());
}

// Reads each lane at the end of the interval and posts it in engine form. The value objects are
// not touched, so the conversions work on the number x alone. Without automation nothing happens.
void VstCtrlEQ::applyAutomation(double from, double to)
{
    if (!automation_)
        return;
    IAutomationParameter* parameters[kPlayedParameters];
    const int32_t count = automation_->collectParameters(from, to, parameters, kPlayedParameters);
    bool applied = false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t tag = parameters[i]->getTag();
        float x = 0.0f;
        // A lane with no readable value at that time is passed over, and the engine keeps its
        // present setting for it.
        if (!parameters[i]->readValue(to, IAutomationParameter::kReadNormal, x))
            continue;
        // Posted, not set: the user's edits are the operator's other producer, and this thread
        // waits for none of them.
        if (tag == kTagBypass || bandOf(tag, kTagBandOn) >= 0)
            operator_->postParameter(x, tag);
        else if (bandOf(tag, kTagBandFrequency) >= 0)
            operator_->postParameter(VSTFreqValue::hzOfNormalized(x), tag);
        else if (bandOf(tag, kTagBandGain) >= 0)
            operator_->postParameter(VSTGainValue::decibelsOf(x), tag);
        else if (bandOf(tag, kTagBandQ) >= 0)
            operator_->postParameter(VSTQValue::engineFormOf(x), tag);
        else if (const int32_t b = bandOf(tag, kTagBandType); b >= 0)
            operator_->postParameter(float(VstEqTypeValue::typeIdFromNormalized(kBandKinds[b], x)), tag);
        else
            continue;
        applied = true;
    }
    // The posted values, then all bands recalculated, now or by the edit at work.
    if (applied)
        operator_->applyPostedParameters();
}

bool VstCtrlEQ::testCondition(const char* name) const
{
    if (!name || std::strncmp(name, "hasEQ", 5) != 0)
        return false;
    int32_t band = 0;
    String(name + 5).scanInt32(band, 0, false);
    // Tests the number after "hasEQ": "hasEQ4" is true and "hasEQ5" is false.
    return band < 5;
}

// Answers two interfaces itself and leaves the rest to PDevice. Both branches check obj and iid
// before using them.
tresult VstCtrlEQ::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && iid && IController::iid().equals(iid)) {
        // The face passes its reference counting on to this device, so the reference is taken here
        // and a release through the returned pointer gives it back.
        addRef();
        *obj = static_cast<IController*>(&controllerPart_);
        return kResultOk;
    }
    if (obj && iid && IVSTEQGraphic::iid().equals(iid)) {
        *obj = static_cast<IVSTEQGraphic*>(new VstEqGraphic(this));
        // Each query makes a new graphic object for this device, so two queries give two different
        // pointers and the caller must release each one.
        return kResultOk;
    }
    return PDevice::queryInterface(iid, obj);
}

} // namespace vorn
