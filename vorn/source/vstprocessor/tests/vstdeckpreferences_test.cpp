// Tests of the engine's preferences: the change function in both directions for each of the
// five, and the entries in their folders with their keys.
#include "vstprocessor/vstdeckpreferences.h"

#include "vstprocessor/vstdeck.h"

#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/unumericvalue.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <functional>

namespace vorn {
namespace {

// The tag tells the change function which setting the value stands for. The caller gets the only
// reference, through adopt.
IPtr<UIntValue> valueWithTag(int32_t tag, int32_t maximum)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, maximum));
    value->setTag(tag);
    return value;
}

TEST(VstDeckPreferences, ChangeFunctionLoadsFromAndAppliesToTheEngineDevice)
{
    // The change function is given no deck, so it must find this one by itself; the deck has to
    // exist before the first call and outlive the loop.
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    struct Case
    {
        int32_t tag;
        int32_t maximum;
        int32_t shown;   // what the value shows of the device's initial setting
        int32_t applied; // the value applied
        std::function<double(VstDeck&)> setting;
        double expected; // the device's setting afterwards
    };
    // The volume counts in thousandths, so 250 is read back as 0.25, while the pre-record time
    // passes unscaled: 12 gives 12.0. These numbers are exact in a double, so EXPECT_EQ needs no
    // tolerance.
    const Case cases[] = {
        {kScrubVolumePreference, 1000, 500, 250, [](VstDeck& d) { return d.getScrubVolume(); }, 0.25},
        {kScrubQualityPreference, 1, 1, 0, [](VstDeck& d) { return double(d.getScrubQualityMode()); }, 0.0},
        {kAutoMonitoringPreference, 3, 0, 3, [](VstDeck& d) { return double(d.getAutoMonitoringMode()); }, 3.0},
        {kPreRecordPreference, 60, 1, 12, [](VstDeck& d) { return d.getPreRecordSeconds(); }, 12.0},
        {kScrubInsertsPreference, 1, 0, 1, [](VstDeck& d) { return double(d.getScrubWithInserts()); }, 1.0},
    };
    for (const Case& c : cases) {
        IPtr<UIntValue> value = valueWithTag(c.tag, c.maximum);
        // Starting from the maximum exposes a load that writes nothing: the pre-record value would
        // stay at 60 instead of showing 1.
        value->setInt(c.maximum);
        vstDeckPreferenceChanged(value.get(), GPreferenceValue::kShowSetting);
        EXPECT_EQ(value->getInt(), c.shown) << c.tag;
        value->setInt(c.applied);
        vstDeckPreferenceChanged(value.get(), GPreferenceValue::kApplySetting);
        EXPECT_EQ(c.setting(*deck), c.expected) << c.tag;
    }
    // Neither the tag 9 nor a null value may disturb the deck; the volume keeps the 0.25 of the
    // first case.
    IPtr<UIntValue> other = valueWithTag(9, 1);
    vstDeckPreferenceChanged(other.get(), GPreferenceValue::kApplySetting);
    vstDeckPreferenceChanged(nullptr, GPreferenceValue::kApplySetting);
    EXPECT_EQ(deck->getScrubVolume(), 0.25);
}

TEST(VstDeckPreferences, EntriesGoIntoTheirFoldersAndBindTheirKeys)
{
    // The pool is shared by the whole process, so keys left by other code could make the checks
    // below depend on the test order.
    FDefaultPool::instance().removeSection("VstDeck", 0);
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    auto manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    ASSERT_TRUE(addVstDeckPreferences(*manager));
    // A path runs from the outermost folder to the entry and ends with a null pointer.
    const char16_t* volumePath[] = {u"Transport", u"Scrub", u"Scrub Volume", nullptr};
    auto* volume = static_cast<GPreferenceValue*>(manager->findObject(volumePath));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->getValue()->getInt(), 500);
    EXPECT_EQ(volume->getValue()->getMax(), 1000);
    const char16_t* scrubPath[] = {u"Transport", u"Scrub", nullptr};
    ASSERT_NE(manager->findFolder(scrubPath, false), nullptr);
    EXPECT_EQ(manager->findFolder(scrubPath, false)->children.size(), 3u);
    const char16_t* monitoringPath[] = {u"VST", u"Auto Monitoring", nullptr};
    EXPECT_NE(manager->findObject(monitoringPath), nullptr);
    const char16_t* preRecordPath[] = {u"Record", u"Audio", u"Audio Pre-Record Seconds", nullptr};
    auto* preRecord = static_cast<GPreferenceValue*>(manager->findObject(preRecordPath));
    ASSERT_NE(preRecord, nullptr);
    EXPECT_EQ(preRecord->getValue()->getMax(), 60);
    FDefaults* section = FDefaultPool::instance().getSection("VstDeck", 0, false);
    ASSERT_NE(section, nullptr);
    int32_t stored = 0;
    // Nothing here sets the volume, so adding the entries is enough to put its 500 into the
    // section.
    EXPECT_TRUE(section->getIntChecked("Scrub Volume", stored));
    EXPECT_EQ(stored, 500);
    EXPECT_TRUE(section->hasKey("Auto Monitoring"));
    // The pre-record entry was found in its folder above, yet it puts no key into this section.
    EXPECT_FALSE(section->hasKey("Audio Pre-Record Seconds"));
    FDefaultPool::instance().removeSection("VstDeck", 0);
}

} // namespace
} // namespace vorn
