// The mixer's preferences and their change function.
#include "vstmixer/vstmixerpreferences.h"

#include "devices/psolohandler.h"
#include "vstmixer/vstmixerdevice.h"

#include "collect/utranslatedstring.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/unumericvalue.h"

#include <cmath>

namespace vorn {

namespace {

const UTranslatedString kVstFolder("VST");
const UTranslatedString kMeteringFolder("Metering");
const UTranslatedString kMutePreSendTitle("Mute Pre-Send when Mute");
const UTranslatedString kMuteGroupSourcesTitle("Group Channels: Mute Sources as well");
const UTranslatedString kPeakHoldTitle("Meters' Peak Hold Time");
const UTranslatedString kSlowFallbackTitle("Meters' Slow Fallback");
const UTranslatedString kFastFallbackTitle("Meters' Fast Fallback");
const UTranslatedString kOverloadWarningsTitle("Warn on Processing Overloads");
const UTranslatedString kDelayThresholdTitle("Delay Compensation Threshold (for Recording)");
const UTranslatedString kMapInputBusMeteringTitle("Map Input Bus Metering to Audio Track (in Direct Monitoring)");

// The section half of each preference's storage key, fixed text apart from the translated folder
// title kVstFolder that happens to read the same.
constexpr const char* kSection = "VST";

// Makes the value of one number box. The initial number goes in twice, as the value's default and
// as its current setting: rangeWithDefault(10, 30, 20) spans 10 to 30 and starts at 20.
UIntValue* rangeWithDefault(int32_t minimum, int32_t maximum, int32_t initial)
{
    auto* value = new UIntDefValue(minimum, maximum, initial);
    value->setInt(initial);
    return value;
}

} // namespace

void vstMixerPreferenceChanged(UValue* value, int32_t reason)
{
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    // The mixer is needed for every tag, so the group-sources setting also stays untouched without
    // one, although PSoloManager keeps it.
    if (!value || !mixer)
        return;
    // Only kShowSetting reads from the mixer; every other reason takes the applying branch and
    // writes to it.
    const bool load = reason == GPreferenceValue::kShowSetting;
    switch (value->getTag()) {
    case kMutePreSendPreference:
        if (load)
            value->setInt(mixer->isMutePreSendInMute() ? 1 : 0);
        else
            mixer->setMutePreSendInMute(value->getInt() != 0);
        break;
    case kMuteGroupSourcesPreference:
        // This setting belongs to the solo manager, not to the mixer device.
        if (load)
            value->setInt(PSoloManager::instance().isMuteGroupSources() ? 1 : 0);
        else
            PSoloManager::instance().setMuteGroupSources(value->getInt() != 0);
        break;
    case kPeakHoldTimePreference:
        if (load)
            value->setInt(mixer->getPeakHoldTime());
        else
            mixer->setPeakHoldTime(value->getInt());
        break;
    case kSlowFallbackPreference:
        if (load)
            value->setInt(mixer->getSlowFallbackDecibels());
        else
            mixer->setSlowFallbackDecibels(value->getInt());
        break;
    case kFastFallbackPreference:
        if (load)
            value->setInt(mixer->getFastFallbackDecibels());
        else
            mixer->setFastFallbackDecibels(value->getInt());
        break;
    case kOverloadWarningsPreference:
        if (load)
            value->setInt(mixer->isOverloadWarning() ? 1 : 0);
        else
            mixer->setOverloadWarning(value->getInt() != 0);
        break;
    case kDelayThresholdPreference:
        // The mixer keeps seconds and the value whole milliseconds: 0.02 is shown as 20, and 20 is
        // applied as 20 / 1000.0 = 0.02. Rounding matters because a product just under a whole
        // number would lose a millisecond if cut off. The setter takes the constraint switch along
        // with the threshold, so the present switch is handed back unchanged.
        if (load)
            value->setInt(static_cast<int32_t>(std::lround(mixer->getDelayCompensationThreshold() * 1000.0)));
        else
            mixer->setDelayCompensationConstraint(mixer->isDelayCompensationConstrained(), value->getInt() / 1000.0);
        break;
    case kMapInputBusMeteringPreference:
        if (load)
            value->setInt(mixer->isMapInputBusMetering() ? 1 : 0);
        else
            mixer->setMapInputBusMetering(value->getInt() != 0);
        break;
    default:
        break;
    }
}

// Builds one GPreferenceValue per table row, all sharing vstMixerPreferenceChanged, which tells
// them apart by tag. A new preference needs a tag in the header, a row here and a case in that
// function.
bool addVSTMixerPreferences(GPreferenceManager& manager)
{
    // Folder paths run from the outermost folder inwards and end with a null pointer, which has to
    // stay last.
    const char16_t* vstPath[] = {kVstFolder.text(), nullptr};
    const char16_t* meteringPath[] = {kVstFolder.text(), kMeteringFolder.text(), nullptr};
    struct Entry
    {
        int32_t kind;
        const UTranslatedString& title;
        int32_t tag;
        // Null in the check box rows; the number boxes bring a range of their own.
        UValue* value;
        // The name the setting is stored under, independent of the title: "Mute Pre-Send in Mute"
        // belongs to the title "Mute Pre-Send when Mute". Changing a key cuts the preference off
        // from what was stored under the old one.
        const char* key;
        const char16_t* unit;
        const char16_t* const* path;
    };
    const Entry entries[] = {
        {GPreferenceValue::kCheckBox, kMutePreSendTitle, kMutePreSendPreference, nullptr, "Mute Pre-Send in Mute",
         nullptr, vstPath},
        {GPreferenceValue::kCheckBox, kMuteGroupSourcesTitle, kMuteGroupSourcesPreference, nullptr,
         "Mute Group Sources", nullptr, vstPath},
        {GPreferenceValue::kNumberBox, kDelayThresholdTitle, kDelayThresholdPreference, rangeWithDefault(0, 500, 0),
         "Delay Compensation Threshold", u"ms", vstPath},
        {GPreferenceValue::kCheckBox, kOverloadWarningsTitle, kOverloadWarningsPreference, nullptr, "OverloadWarnings",
         nullptr, vstPath},
        {GPreferenceValue::kNumberBox, kPeakHoldTitle, kPeakHoldTimePreference,
         rangeWithDefault(500, 30000, VSTMixerDevice::kPeakHoldMs), "Peak Hold Time", u"ms", meteringPath},
        {GPreferenceValue::kNumberBox, kSlowFallbackTitle, kSlowFallbackPreference, rangeWithDefault(10, 30, 20),
         "Slow Meter Fallback", u"dB/s", meteringPath},
        {GPreferenceValue::kNumberBox, kFastFallbackTitle, kFastFallbackPreference, rangeWithDefault(30, 80, 40),
         "Fast Meter Fallback", u"dB/s", meteringPath},
        {GPreferenceValue::kCheckBox, kMapInputBusMeteringTitle, kMapInputBusMeteringPreference, nullptr,
         "Map InputBus Metering", nullptr, meteringPath},
    };
    bool added = false;
    for (const Entry& entry : entries) {
        auto* preference =
            new GPreferenceValue(entry.kind, entry.title.text(), &vstMixerPreferenceChanged, entry.tag, entry.value);
        preference->bind(kSection, entry.key);
        if (entry.unit)
            preference->setUnit(entry.unit);
        // The call stands left of the "or" so that it runs for each row. With added first, one
        // success would short-circuit the rest and the remaining preferences would never reach the
        // manager. The result is true once at least one was taken.
        added = manager.addPreference(preference, entry.path, nullptr, false) || added;
    }
    return added;
}

} // namespace vorn
