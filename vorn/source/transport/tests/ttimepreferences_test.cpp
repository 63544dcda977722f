// Tests of the time display preferences: the change handler in both directions and the entries.
#include "transport/ttimepreferences.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/shell/udocwindow.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/controls/ucontrol.h"
#include "gui/values/unumericvalue.h"
#include "transport/ttime.h"
#include "transport/ttimecontrol.h"
#include "transport/ttimefields.h"
#include "transport/ttimevalue.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Both settings under test are reached through free functions, not through an object of the test,
// so what one test sets stays set for the next. The tests rely on the starting values that
// TearDown puts back.
struct TimeDisplayPreferences : ::testing::Test
{
    // Puts back 480 ticks per quarter and the flags without subframes. Otherwise the 960 left by
    // the tick tests would make a later test read 240 ticks per sixteenth where it expects 120.
    void TearDown() override
    {
        setPPQBase(480.0);
        setTimeDisplayFlags(kFeetFromProjectStart);
    }
    // Builds the kind of value the change handler gets. The tag must be set, because the handler
    // picks the setting by it. The caller owns the one reference that adopt takes over.
    static IPtr<UIntValue> valueWithTag(int32_t tag, int32_t maximum)
    {
        IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, maximum));
        value->setTag(tag);
        return value;
    }
};

TEST_F(TimeDisplayPreferences, TickResolutionIsShownAndSetInTicksPerSixteenth)
{
    IPtr<UIntValue> ticks = valueWithTag(kTicksPerSixteenthTag, 1000);
    // Showing copies the setting into the value and answers false, as no setting changes. A
    // quarter holds four sixteenths, so 480 / 4 = 120.
    EXPECT_FALSE(timeDisplayPreferenceChanged(ticks.get(), GPreferenceValue::kShowSetting));
    EXPECT_EQ(ticks->getInt(), 120);
    ticks->setInt(240);
    EXPECT_TRUE(timeDisplayPreferenceChanged(ticks.get(), GPreferenceValue::kApplySetting));
    EXPECT_EQ(getPPQBase(), 960.0);
    // 240 * 4 = 960 is already in force, so applying it again answers false. True is the answer
    // for a real change only.
    EXPECT_FALSE(timeDisplayPreferenceChanged(ticks.get(), GPreferenceValue::kApplySetting));
    // Zero ticks are refused: the answer is false and the resolution stays at 960.
    ticks->setInt(0);
    EXPECT_FALSE(timeDisplayPreferenceChanged(ticks.get(), GPreferenceValue::kApplySetting));
    EXPECT_EQ(getPPQBase(), 960.0);
}

TEST_F(TimeDisplayPreferences, SubframesFollowTheSwitch)
{
    IPtr<UIntValue> subframes = valueWithTag(kShowSubframesTag, 1);
    timeDisplayPreferenceChanged(subframes.get(), GPreferenceValue::kShowSetting);
    EXPECT_EQ(subframes->getInt(), 0);
    subframes->setInt(1);
    EXPECT_TRUE(timeDisplayPreferenceChanged(subframes.get(), GPreferenceValue::kApplySetting));
    EXPECT_TRUE(hasTimeDisplayFlag(kShowTimecodeSubframes));
    // The switch turns on its own bit and must leave the other flags as they were.
    EXPECT_TRUE(hasTimeDisplayFlag(kFeetFromProjectStart));
    EXPECT_FALSE(timeDisplayPreferenceChanged(subframes.get(), GPreferenceValue::kApplySetting));
    // A tag of neither setting, and a null value, are both answered with false.
    IPtr<UIntValue> other = valueWithTag(7, 1);
    EXPECT_FALSE(timeDisplayPreferenceChanged(other.get(), GPreferenceValue::kApplySetting));
    EXPECT_FALSE(timeDisplayPreferenceChanged(nullptr, GPreferenceValue::kApplySetting));
}

TEST_F(TimeDisplayPreferences, EntriesGoUnderTransportAndMidi)
{
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    ASSERT_TRUE(addTimeDisplayPreferences(*manager));
    // A path is a list of names from folder to entry, ended by a null pointer.
    const char16_t* subframesPath[] = {u"Transport", u"Show Timecode Subframes", nullptr};
    GPreference* subframes = manager->findObject(subframesPath);
    ASSERT_NE(subframes, nullptr);
    UValue* value = static_cast<GPreferenceValue*>(subframes)->getValue();
    EXPECT_EQ(value->getTag(), kShowSubframesTag);
    const char16_t* midiPath[] = {u"MIDI", nullptr};
    GPreferenceManager::Entry* midi = manager->findFolder(midiPath, false);
    ASSERT_NE(midi, nullptr);
    // The count is asserted before children[0] is read, so an empty folder ends the test there.
    ASSERT_EQ(midi->children.size(), 1u);
    auto* ticks = static_cast<GPreferenceValue*>(midi->children[0]->preference.get());
    // The limits are per sixteenth, so they stand for 240 to 4000 ticks per quarter.
    EXPECT_EQ(ticks->getValue()->getMin(), 60);
    EXPECT_EQ(ticks->getValue()->getMax(), 1000);
    EXPECT_EQ(ticks->getValue()->getInt(), 120);
}

TEST_F(TimeDisplayPreferences, TheTickEditorShowsTicksPerQuarterBesideTheTicksPerSixteenth)
{
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    ASSERT_TRUE(addTimeDisplayPreferences(*manager));
    const char16_t* midiPath[] = {u"MIDI", nullptr};
    GPreferenceManager::Entry* midi = manager->findFolder(midiPath, false);
    ASSERT_NE(midi, nullptr);
    ASSERT_EQ(midi->children.size(), 1u);
    GPreference* entry = midi->children[0]->preference.get();
    // The type is checked by name first, because the static_cast below checks nothing at run time.
    ASSERT_TRUE(entry->isTypeOf("TPPQBasePref"));
    auto* ticks = static_cast<TPPQBasePref*>(entry);
    // The quarter display lives from createEditor to endEdit and is null outside that span.
    EXPECT_EQ(ticks->getQuarterDisplay(), nullptr);
    IPtr<UView> row = IPtr<UView>::adopt(ticks->createEditor(URect(0, 0, 400, 20)));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(ticks->getQuarterDisplay(), nullptr);
    EXPECT_EQ(ticks->getEditValue()->getInt(), 120);
    EXPECT_EQ(ticks->getQuarterDisplay()->getInt(), 480);
    // The box over the ticks, and the display of the quarter's ticks, both in the row.
    bool box = false;
    bool quarter = false;
    // Comparing the value pointers, not just the class names, proves that each control is bound to
    // the editor's own value.
    for (UView* child = row->getFirstSubView(); child; child = row->getNextSubView(child)) {
        box = box || (child->isTypeOf("UValueBox") && static_cast<UControl*>(child)->getValue() == ticks->getEditValue());
        quarter = quarter || (child->isTypeOf("UTextDisplay") &&
                              static_cast<UControl*>(child)->getValue() == ticks->getQuarterDisplay());
    }
    EXPECT_TRUE(box);
    EXPECT_TRUE(quarter);
    // Editing moves only the editor's values: the display follows with 240 * 4 = 960, while the
    // resolution waits for applyEdit.
    ticks->getEditValue()->editInt(240);
    EXPECT_EQ(ticks->getQuarterDisplay()->getInt(), 960);
    EXPECT_EQ(getPPQBase(), 480.0) << "the setting changes on apply only";
    ticks->applyEdit();
    EXPECT_EQ(getPPQBase(), 960.0);
    ticks->endEdit();
    EXPECT_EQ(ticks->getQuarterDisplay(), nullptr);
}

struct TimeDisplayRedraw : controllertest::ControllerTest
{
    void TearDown() override
    {
        // The window is closed before the flags are reset, so no open display is left when they
        // change back.
        window->cancel();
        setTimeDisplayFlags(kFeetFromProjectStart);
    }
    IPtr<UPanel> window = IPtr<UPanel>::adopt(new UPanel(URect(100, 100, 400, 140), 0, ConstString(u"Time")));
};

TEST_F(TimeDisplayRedraw, TurningSubframesOnShowsThemInOpenTimeDisplays)
{
    // 10.53 s at 25 frames: frame 13 and a quarter, 20 subframes.
    IPtr<TTimeValue> value =
        IPtr<TTimeValue>::adopt(new TTimeValue(TTime(TTimeDomain(kTime25, 48000.0), TTime(TTimeDomain::secondsDomain(), 10.53))));
    auto* control = new TTimeControl(URect(0, 0, 280, 30), 0, value.get(), ConstString(), -1);
    window->addView(control);
    // Takes a reference for the shown window besides the one the fixture's pointer holds.
    window->addRef();
    ASSERT_TRUE(window->show());
    window->redraw();
    // In a 25 fps record the last field holds the subframes. With the flag off it reads 0,
    // although the time lies a quarter frame past frame 13.
    const int32_t subframe = control->getFields().lastFieldIndex();
    ASSERT_EQ(control->getFields().getNumber(subframe), 0);
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    ASSERT_TRUE(addTimeDisplayPreferences(*manager));
    const char16_t* path[] = {u"Transport", u"Show Timecode Subframes", nullptr};
    auto* entry = static_cast<GPreferenceValue*>(manager->findObject(path));
    ASSERT_NE(entry, nullptr);
    // This entry needs no applyEdit: editing its value sets the flag at once.
    entry->getValue()->editInt(1);
    ASSERT_TRUE(hasTimeDisplayFlag(kShowTimecodeSubframes));
    // The time value itself has not changed, so the new number comes from the flag alone. A frame
    // has 80 subframes, and 0.25 * 80 = 20.
    window->redraw();
    EXPECT_EQ(control->getFields().getNumber(subframe), 20);
}

} // namespace
} // namespace vorn
