// Tests of the mixer's preferences: the change function in both directions for each of them,
// and the entries in their folders with their keys and ranges.
#include "vstmixer/vstmixerpreferences.h"

#include "vstmixer/vstmixerdevice.h"

#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/unumericvalue.h"

#include "devices/psolohandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vorn {
namespace {

// Checks that the preference change function carries settings between a value and the mixer, and
// that the entries are registered with matching ranges. The function is given no mixer: the
// value's tag picks the setting, and the function finds the live mixer itself, so one must exist
// for a change to take effect. Showing copies the mixer's setting into the value; applying goes
// the other way and converts units where the two sides differ. The second test needs no mixer, as
// it looks at the entries alone.
TEST(VSTMixerPreferences, ChangeFunctionLoadsFromAndAppliesToTheMixer)
{
    auto* mixer = new VSTMixerDevice();
    struct Case
    {
        int32_t tag;
        int32_t minimum;
        int32_t maximum;
        int32_t shown;   // what the value shows of the mixer's initial setting
        int32_t applied; // the value applied
        // Reads the result back from where it is kept. The group-sources case ignores its argument
        // because that setting lives in the solo manager.
        std::function<double(VSTMixerDevice&)> setting;
        double expected; // the mixer's setting afterwards
    };
    // The expected numbers are in the mixer's own units: a slow fallback of 10 dB/s is kept as
    // 1.15, a fast one of 80 as 9.2, and a delay of 250 ms as 0.25 s.
    const Case cases[] = {
        {kMutePreSendPreference, 0, 1, 1, 0, [](VSTMixerDevice& m) { return double(m.isMutePreSendInMute()); }, 0.0},
        {kPeakHoldTimePreference, 500, 30000, 3000, 1500, [](VSTMixerDevice& m) { return double(m.getPeakHoldTime()); },
         1500.0},
        {kSlowFallbackPreference, 10, 30, 20, 10, [](VSTMixerDevice& m) { return m.getSlowFallback(); }, 10 * 2.3 / 20},
        // 40 dB/s stores 4.6.
        {kFastFallbackPreference, 30, 80, 40, 80, [](VSTMixerDevice& m) { return m.getFastFallback(); }, 80 * 4.6 / 40},
        {kOverloadWarningsPreference, 0, 1, 0, 1, [](VSTMixerDevice& m) { return double(m.isOverloadWarning()); }, 1.0},
        // Milliseconds shown, seconds kept.
        {kDelayThresholdPreference, 0, 500, 0, 250,
         [](VSTMixerDevice& m) { return m.getDelayCompensationThreshold(); }, 0.25},
        {kMapInputBusMeteringPreference, 0, 1, 1, 0, [](VSTMixerDevice& m) { return double(m.isMapInputBusMetering()); },
         0.0},
        {kMuteGroupSourcesPreference, 0, 1, 0, 1,
         [](VSTMixerDevice&) { return double(PSoloManager::instance().isMuteGroupSources()); }, 1.0},
    };
    for (const Case& c : cases) {
        auto value = IPtr<UIntValue>::adopt(new UIntValue(c.minimum, c.maximum));
        value->setTag(c.tag);
        // Starts from a limit that differs from the expected value, so a call that did nothing
        // would fail. With 0 to 1 and 1 expected it starts at 0; the hold time starts at 30000 and
        // must become 3000.
        value->setInt(c.maximum == c.shown ? c.minimum : c.maximum);
        vstMixerPreferenceChanged(value.get(), GPreferenceValue::kShowSetting);
        EXPECT_EQ(value->getInt(), c.shown) << c.tag;
        value->setInt(c.applied);
        vstMixerPreferenceChanged(value.get(), GPreferenceValue::kApplySetting);
        EXPECT_DOUBLE_EQ(c.setting(*mixer), c.expected) << c.tag;
    }
    // The solo manager is shared by the process, so its switch is put back for later tests.
    PSoloManager::instance().setMuteGroupSources(false);
    // A null value must be accepted without effect.
    vstMixerPreferenceChanged(nullptr, GPreferenceValue::kApplySetting);
    mixer->release();
    // Without a mixer nothing happens.
    auto value = IPtr<UIntValue>::adopt(new UIntValue(500, 30000));
    value->setTag(kPeakHoldTimePreference);
    value->setInt(700);
    vstMixerPreferenceChanged(value.get(), GPreferenceValue::kShowSetting);
    // 700 is neither a limit nor the default, so finding it unchanged shows that the value was
    // left alone.
    EXPECT_EQ(value->getInt(), 700);
}

TEST(VSTMixerPreferences, EntriesGoIntoTheirFoldersWithTheirRanges)
{
    auto manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    ASSERT_TRUE(addVSTMixerPreferences(*manager));
    // A path lists folder names from the top, then the entry's title, and ends with a null
    // pointer.
    const char16_t* mutePath[] = {u"VST", u"Mute Pre-Send when Mute", nullptr};
    const char16_t* warningsPath[] = {u"VST", u"Warn on Processing Overloads", nullptr};
    const char16_t* mappingPath[] = {u"VST", u"Metering", u"Map Input Bus Metering to Audio Track (in Direct Monitoring)",
                                     nullptr};
    const char16_t* groupPath[] = {u"VST", u"Group Channels: Mute Sources as well", nullptr};
    for (const char16_t* const* path : {mutePath, warningsPath, mappingPath, groupPath}) {
        auto* check = static_cast<GPreferenceValue*>(manager->findObject(path));
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->getKind(), GPreferenceValue::kCheckBox);
    }
    struct Case
    {
        const char16_t* title;
        int32_t minimum;
        int32_t maximum;
        int32_t initial;
        const char16_t* unit;
    };
    const Case cases[] = {
        {u"Meters' Peak Hold Time", 500, 30000, 3000, u"ms"},
        {u"Meters' Slow Fallback", 10, 30, 20, u"dB/s"},
        {u"Meters' Fast Fallback", 30, 80, 40, u"dB/s"},
        {u"Delay Compensation Threshold (for Recording)", 0, 500, 0, u"ms"},
    };
    for (const Case& c : cases) {
        // Titles that begin with "Meters'" sit in the "Metering" folder, while the others lie
        // directly under "VST".
        const bool metering = std::u16string(c.title).rfind(u"Meters'", 0) == 0;
        // For the delay threshold the third element is already null, so the path ends after the
        // title. For the meter titles it holds the title and the last null ends the path.
        const char16_t* path[] = {u"VST", metering ? u"Metering" : c.title, metering ? c.title : nullptr, nullptr};
        auto* preference = static_cast<GPreferenceValue*>(manager->findObject(path));
        ASSERT_NE(preference, nullptr);
        EXPECT_EQ(preference->getKind(), GPreferenceValue::kNumberBox);
        EXPECT_EQ(preference->getValue()->getMin(), c.minimum);
        EXPECT_EQ(preference->getValue()->getMax(), c.maximum);
        int32_t initial = 0;
        // The default is asked for separately from the current value, since it is what the entry
        // returns to.
        ASSERT_TRUE(preference->getValue()->getDefault(initial));
        EXPECT_EQ(initial, c.initial);
        EXPECT_EQ(std::u16string(preference->getUnit().text16()), std::u16string(c.unit));
    }
    const char16_t* meteringPath[] = {u"VST", u"Metering", nullptr};
    ASSERT_NE(manager->findFolder(meteringPath, false), nullptr);
    // The four are the three meter numbers and the check box for input bus metering.
    EXPECT_EQ(manager->findFolder(meteringPath, false)->children.size(), 4u);
}

} // namespace
} // namespace vorn
