// Tests of the split options of MIDI parts in the preferences: each check box shows its option,
// and ticking it in the dialog and confirming decides what a split of a MIDI part cuts.
#include "midi/mmidieditingpreferences.h"

#include "gui/graphics/urect.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/uview.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidievents.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vorn {
namespace {

// Runs the two split check boxes through the same steps as the preferences dialog and checks what
// comes out in the split options that MMidiEvent holds statically. Each test gets its own manager,
// finds an entry by its title path, makes an editor for it and reads the result from MMidiEvent or
// from the entry's edit value. The options outlive a test, so SetUp saves and clears them and
// TearDown puts them back.
struct MidiEditingPreferences : ::testing::Test
{
    void SetUp() override
    {
        // Saved before the first statement that can fail: a fatal failure in SetUp skips the test
        // body but still runs TearDown, which would otherwise write back 0 in place of the earlier
        // options.
        kept = MMidiEvent::getSplitOptions();
        MMidiEvent::setSplitOptions(0);
        ASSERT_TRUE(addMidiEditingPreferences(*manager));
    }
    void TearDown() override { MMidiEvent::setSplitOptions(kept); }

    GPreferenceValue* entry(const char16_t* title)
    {
        const char16_t* path[] = {u"Editing", u"MIDI", title, nullptr};
        GPreference* found = manager->findObject(path);
        // The class is checked by name before the cast, so a missing entry and one of another
        // class both give null; callers assert on that before using the result.
        return found && found->isTypeOf("GPreferenceValue") ? static_cast<GPreferenceValue*>(found) : nullptr;
    }
    // The dialog's cycle: the row is made over an edit copy, the box ticked or cleared, and
    // the dialog confirmed or cancelled.
    static void edit(GPreferenceValue& preference, bool ticked, bool confirmed)
    {
        IPtr<UView> row = IPtr<UView>::adopt(preference.createEditor(URect(0, 0, 300, 20)));
        ASSERT_NE(preference.getEditValue(), nullptr);
        preference.getEditValue()->setInt(ticked ? 1 : 0);
        if (confirmed)
            preference.applyEdit();
        // Runs on both paths: a cancelled dialog is an edit that ends without applyEdit().
        preference.endEdit();
    }

    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    uint32_t kept = 0;
};

TEST_F(MidiEditingPreferences, EachBoxSetsWhatASplitCutsWhenTheDialogIsConfirmed)
{
    struct Case
    {
        const char16_t* title;
        const char* key;
        uint32_t bit;
    };
    const Case cases[] = {{u"Split MIDI Events", "MIDI-Split Events", MMidiEvent::kSplitNotes},
                          {u"Split MIDI Controllers", "MIDI-Split Controllers", MMidiEvent::kSplitMessages}};
    IPtr<MMidiNote> note = IPtr<MMidiNote>::adopt(new MMidiNote(0.0, 1.0, 60));
    IPtr<MMidiController> controller = IPtr<MMidiController>::adopt(new MMidiController(7, 100));
    // Built once while the options are 0 and used for both cases, so accept() has to follow the
    // options as they are at the call, not at construction.
    const MShouldSplitFilter split;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        GPreferenceValue* preference = entry(c.title);
        ASSERT_NE(preference, nullptr);
        EXPECT_EQ(preference->getKind(), GPreferenceValue::kCheckBox);
        EXPECT_EQ(std::string(String(preference->getKey()).text8()), c.key);
        EXPECT_EQ(std::string(String(preference->getName()).text8()), "MIDI") << "the group";
        EXPECT_EQ(preference->getValue()->getInt(), 0) << "shows the option off";

        edit(*preference, true, false);
        EXPECT_EQ(MMidiEvent::getSplitOptions(), 0u) << "a cancelled dialog changes nothing";
        edit(*preference, true, true);
        EXPECT_EQ(MMidiEvent::getSplitOptions(), c.bit);
        MMidiEvent* crossing = c.bit == MMidiEvent::kSplitNotes ? static_cast<MMidiEvent*>(note.get())
                                                                : static_cast<MMidiEvent*>(controller.get());
        MMidiEvent* other = crossing == note.get() ? static_cast<MMidiEvent*>(controller.get())
                                                   : static_cast<MMidiEvent*>(note.get());
        // With only one bit set, the event of the other kind must be refused: for kSplitNotes the
        // note is accepted and the controller is not.
        EXPECT_TRUE(split.accept(crossing));
        EXPECT_FALSE(split.accept(other));
        // Clearing the box also brings the options back to 0, which the next case needs: it
        // expects its box to show off and the options to equal its single bit exactly.
        edit(*preference, false, true);
        EXPECT_EQ(MMidiEvent::getSplitOptions(), 0u);
        EXPECT_FALSE(split.accept(crossing));
    }
}

// Set elsewhere (a stored setting), the option shows in its box when the dialog opens.
TEST_F(MidiEditingPreferences, AnOptionSetElsewhereShowsInTheDialog)
{
    MMidiEvent::setSplitOptions(MMidiEvent::kSplitMessages);
    const std::pair<const char16_t*, int32_t> shown[] = {{u"Split MIDI Controllers", 1}, {u"Split MIDI Events", 0}};
    for (const auto& [title, ticked] : shown) {
        GPreferenceValue* preference = entry(title);
        ASSERT_NE(preference, nullptr);
        IPtr<UView> row = IPtr<UView>::adopt(preference->createEditor(URect(0, 0, 300, 20)));
        ASSERT_NE(preference->getEditValue(), nullptr);
        // The entries were added in SetUp while the options were 0, so a 1 here shows that the box
        // takes its value later than at registration.
        EXPECT_EQ(preference->getEditValue()->getInt(), ticked) << String(title).text8();
        preference->endEdit();
    }
}

} // namespace
} // namespace vorn
