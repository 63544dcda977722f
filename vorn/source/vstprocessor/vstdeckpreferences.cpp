// The engine's preferences and their change function.
#include "vstprocessor/vstdeckpreferences.h"

#include "vstprocessor/vstdeck.h"

#include "collect/utranslatedstring.h"
#include "gui/menus/umenu.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/unumericvalue.h"

#include <cmath>

namespace vorn {

namespace {

// Connects five settings of the engine device with the preferences the user sees.
// addVstDeckPreferences builds one preference per table entry and gives it
// vstDeckPreferenceChanged as its callback. The callback runs in both directions, device to value
// or value to device, and finds the setting by the value's tag alone, so the table's tags and the
// switch cases must agree.
const UTranslatedString kTransportFolder("Transport");
const UTranslatedString kScrubFolder("Scrub");
const UTranslatedString kVstFolder("VST");
const UTranslatedString kRecordFolder("Record");
const UTranslatedString kAudioFolder("Audio");
const UTranslatedString kScrubVolumeTitle("Scrub Volume");
const UTranslatedString kScrubQualityTitle("Use High Quality Scrub Mode");
const UTranslatedString kScrubInsertsTitle("Use Inserts While Scrubbing");
const UTranslatedString kAutoMonitoringTitle("Auto Monitoring");
const UTranslatedString kPreRecordTitle("Audio Pre-Record Seconds");
// The order matters: an entry's index becomes its menu tag, from 0 for "Manual" to 3 for
// "Tapemachine Style", and the number chosen goes to the device as the monitoring mode.
const UTranslatedString kMonitoringModes[] = {UTranslatedString("Manual"), UTranslatedString("While Record Enabled"),
                                               UTranslatedString("While Record Running"),
                                               UTranslatedString("Tapemachine Style")};

constexpr const char* kSection = "VstDeck";

UValue* monitoringModes()
{
    auto* menu = new UMenu();
    int32_t tag = 0;
    for (const UTranslatedString& mode : kMonitoringModes)
        menu->appendItem(mode.text(), tag++, nullptr);
    auto* value = new UMenuValue(menu);
    // Gives up the reference from new, leaving the menu to the value that was built on it.
    menu->release();
    return value;
}

} // namespace

void vstDeckPreferenceChanged(UValue* value, int32_t reason)
{
    VstDeck* deck = VstDeck::getEngineDevice();
    if (!value || !deck)
        return;
    // Any reason other than kShowSetting is taken as a change to apply.
    const bool load = reason == GPreferenceValue::kShowSetting;
    switch (value->getTag()) {
    case kScrubVolumePreference:
        // Loading assumes the slider range 0 to 1000 and cuts off the fraction: 0.2505 shows as
        // 250. Applying uses the value's own range, so 250 gives 0.25; the casts to double keep
        // the division from being an integer one, and the range must not be empty.
        if (load)
            value->setInt(static_cast<int32_t>(deck->getScrubVolume() * 1000.0));
        else
            deck->setScrubVolume(double(value->getInt() - value->getMin()) / double(value->getMax() - value->getMin()));
        break;
    case kScrubQualityPreference:
        if (load)
            value->setInt(deck->getScrubQualityMode());
        else
            deck->setScrubQualityMode(value->getInt());
        break;
    case kAutoMonitoringPreference:
        if (load)
            value->setInt(deck->getAutoMonitoringMode());
        else
            deck->setAutoMonitoringMode(value->getInt());
        break;
    case kPreRecordPreference:
        // The device may hold a fraction, while the box takes whole seconds, so 2.6 loads as 3.
        if (load)
            value->setInt(static_cast<int32_t>(std::lround(deck->getPreRecordSeconds())));
        else
            deck->setPreRecordSeconds(value->getInt());
        break;
    case kScrubInsertsPreference:
        if (load)
            value->setInt(deck->getScrubWithInserts());
        else
            deck->setScrubWithInserts(value->getInt());
        break;
    default:
        break;
    }
}

bool addVstDeckPreferences(GPreferenceManager& manager)
{
    // The null entry ends each path, since no length is passed along.
    const char16_t* scrubPath[] = {kTransportFolder.text(), kScrubFolder.text(), nullptr};
    const char16_t* vstPath[] = {kVstFolder.text(), nullptr};
    const char16_t* recordPath[] = {kRecordFolder.text(), kAudioFolder.text(), nullptr};
    struct Entry
    {
        int32_t kind;
        const UTranslatedString& title;
        int32_t tag;
        UValue* value;
        const char* key;
        const char16_t* const* path;
    };
    const Entry entries[] = {
        {GPreferenceValue::kSlider, kScrubVolumeTitle, kScrubVolumePreference, new UIntValue(0, 1000), "Scrub Volume", scrubPath},
        {GPreferenceValue::kCheckBox, kScrubQualityTitle, kScrubQualityPreference, nullptr, "Scrub Quality Mode", scrubPath},
        {GPreferenceValue::kCheckBox, kScrubInsertsTitle, kScrubInsertsPreference, nullptr, "Scrub With Inserts Mode", scrubPath},
        {GPreferenceValue::kOptionMenu, kAutoMonitoringTitle, kAutoMonitoringPreference, monitoringModes(), "Auto Monitoring", vstPath},
        {GPreferenceValue::kNumberBox, kPreRecordTitle, kPreRecordPreference, new UIntValue(0, 60), nullptr, recordPath},
    };
    bool added = false;
    for (const Entry& entry : entries) {
        auto* preference = new GPreferenceValue(entry.kind, entry.title.text(), &vstDeckPreferenceChanged, entry.tag, entry.value);
        // An entry without a key, here the pre-record time, stays unbound.
        if (entry.key)
            preference->bind(kSection, entry.key);
        // The call stands before the || so that it runs for each entry; with "added" first, the
        // first success would skip the remaining ones. The result is true once at least one
        // preference was taken.
        added = manager.addPreference(preference, entry.path, nullptr, false) || added;
    }
    return added;
}

} // namespace vorn
