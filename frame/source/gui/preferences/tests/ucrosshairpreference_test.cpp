// Tests of the cross-hair preference: the mask width as the band's pixels, the command that
// switches the setting, the colour cells of its page, the user defaults and the attribute form,
// and its registration.
#include "gui/preferences/ucrosshairpreference.h"

#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "gui/controls/ucolorcell.h"
#include "gui/controls/ucolorselector.h"
#include "gui/controls/utextbutton.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/ucrosshair.h"
#include "gui/values/fcontroller.h"
#include "gui/values/ucolorvalue.h"
#include "gui/values/uvalue.h"
#include "storage/fdefaultpool.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Exercises one preference object against the process-wide CrossHairSettings::global(), which both
// fixtures reset before and after a test. An edit starts in a UValue obtained by name, reaches the
// settings through applyEdit, and travels from there to the defaults or an attribute object and
// back. Commands take another route: a message sent through GCommandManager finds the living
// preference and switches the setting directly. The second fixture adds the colour dialog, whose
// steps are queued before the click that opens it.
class CrossHairPreference : public ::testing::Test
{
protected:
    void SetUp() override { CrossHairSettings::global() = CrossHairSettings(); }
    void TearDown() override { CrossHairSettings::global() = CrossHairSettings(); }
    // Copies the text into a std::string, because the String that text8() points into ends with
    // this function.
    static std::string shown(UValue* value)
    {
        String text;
        value->toString(text);
        return text.text8();
    }
    // Sends the message id ("CanInterpret" to ask, "Interpret" to act) with the action attached
    // under "Action", which names the command by category and name. The result is the
    // dispatcher's: the tests see 1 while a preference exists and 0 once it is gone.
    static int64_t command(const char* id)
    {
        IPtr<GAction> request = IPtr<GAction>::adopt(new GAction("Preferences", "Tools - Use Cross Hair Cursor"));
        FMessage message(id);
        message.setObject("Action", request, false);
        return GCommandManager::instance()->dispatchToHandlers(&message);
    }
    SettingsSandbox sandbox_;
};

TEST_F(CrossHairPreference, TheMaskWidthIsShownAndTypedAsTheBandsPixels)
{
    IPtr<UCrossHairPreference> preference = IPtr<UCrossHairPreference>::adopt(new UCrossHairPreference());
    UValue* width = preference->getEditValue("maskWidth");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(preference->getEditValue("nothing"), nullptr);
    // The value n stands for a band of 2n - 1 pixels and is held within 1 to 3. Typing 4 gives (4
    // + 1) / 2 = 2, shown as 3. The unreadable "x" follows the value 3 and gives 1, so it falls to
    // the smallest width instead of keeping the last one. At the int32 maximum a plain typed + 1
    // would overflow, hence that row.
    const struct
    {
        const char16_t* typed;
        int32_t value;
        const char* shows;
    } cases[] = {{u"1", 1, "1"}, {u"4", 2, "3"}, {u"5", 3, "5"}, {u"x", 1, "1"}, {u"3", 2, "3"},
                 {u"-2147483648", 1, "1"}, {u"2147483647", 3, "5"}};
    for (const auto& c : cases) {
        width->fromString(c.typed);
        EXPECT_EQ(width->getInt(), c.value) << c.shows;
        EXPECT_EQ(shown(width), c.shows);
    }
    EXPECT_EQ(preference->getController()->getValue("maskWidth"), width) << "the view finds it by name";
}

TEST_F(CrossHairPreference, TheCommandSwitchesTheSettingWhileTheDialogIsClosed)
{
    IPtr<UCrossHairPreference> preference = IPtr<UCrossHairPreference>::adopt(new UCrossHairPreference());
    EXPECT_EQ(command("CanInterpret"), 1);
    // The query must leave the setting alone. This is an ASSERT because the switches below count
    // on starting from true: true to false, then back to true.
    ASSERT_TRUE(CrossHairSettings::global().enabled);
    EXPECT_EQ(command("Interpret"), 1);
    EXPECT_FALSE(CrossHairSettings::global().enabled);
    // Asked for only now, while the setting is off, so the 1 expected below can only come from the
    // second switch.
    UValue* enabled = preference->getEditValue("enabled");
    EXPECT_EQ(command("Interpret"), 1);
    EXPECT_TRUE(CrossHairSettings::global().enabled);
    EXPECT_EQ(enabled->getInt(), 1) << "the edit value follows";

    preference->storeToDefaults();
    // Turned off behind the preference's back, so that true after the load proves the switched
    // setting was stored.
    CrossHairSettings::global().enabled = false;
    preference->loadFromDefaults();
    EXPECT_TRUE(CrossHairSettings::global().enabled) << "stored with the next store";
    // Drops the only reference the test holds, which destroys the preference and ends its command
    // handling.
    preference = nullptr;
    EXPECT_EQ(command("CanInterpret"), 0) << "a destroyed preference handles no command";
}

TEST_F(CrossHairPreference, EditsApplyAndRoundTripThroughDefaultsAndAttributes)
{
    IPtr<UCrossHairPreference> preference = IPtr<UCrossHairPreference>::adopt(new UCrossHairPreference());
    preference->getEditValue("maskWidth")->setInt(3, true);
    preference->getEditValue("lineColor")->setInt(0x102030, true);
    preference->getEditValue("lineStyle")->setInt(1, true);
    preference->applyEdit();
    EXPECT_EQ(CrossHairSettings::global().maskWidth, 3);
    EXPECT_EQ(CrossHairSettings::global().lineColor, 0x102030u);
    // maskColor had no edit value when applyEdit ran, so applying must skip it and not write some
    // blank colour over the default.
    EXPECT_EQ(CrossHairSettings::global().maskColor, 0xDEDEDEu) << "a value never asked for keeps its setting";

    preference->storeToDefaults();
    // Resetting the settings makes sure that what is read next came from the defaults and is not
    // left over from the edit.
    CrossHairSettings::global() = CrossHairSettings();
    preference->loadFromDefaults();
    EXPECT_EQ(CrossHairSettings::global().maskWidth, 3);
    EXPECT_EQ(CrossHairSettings::global().lineStyle, 1);
    EXPECT_EQ(preference->getEditValue("lineColor")->getInt(), 0x102030);

    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(preference->store(*attributes));
    // One setting goes by several spellings: "maskWidth" as edit value, "Mask Width" in the
    // defaults and "MaskWidth" here, while the line colour's attribute is "UserLineColor".
    // Changing a stored spelling loses the values saved under it.
    EXPECT_EQ(attributes->getIntValue(ConstString("MaskWidth")), 3);
    EXPECT_EQ(attributes->getIntValue(ConstString("UserLineColor")), 0x102030);
    CrossHairSettings::global() = CrossHairSettings();
    ASSERT_TRUE(preference->restore(*attributes));
    EXPECT_EQ(CrossHairSettings::global().maskWidth, 3);
    EXPECT_EQ(CrossHairSettings::global().lineColor, 0x102030u);

    preference->resetToDefault();
    // The edit value is what is checked here: it goes from 3 back to the default 2.
    EXPECT_EQ(preference->getEditValue("maskWidth")->getInt(), 2);
    String key;
    EXPECT_TRUE(preference->getConfigurationKey(key));
    EXPECT_EQ(std::string(key.text8()), "Cross Hair Cursor");
}

TEST_F(CrossHairPreference, ACopyKeepsTheSharedValuesUsableAfterTheOriginalIsGone)
{
    // Held as a raw pointer so that the test itself decides when the original is released.
    auto* original = new UCrossHairPreference();
    UValue* width = original->getEditValue("maskWidth");
    ASSERT_NE(width, nullptr);
    IPtr<UCrossHairPreference> copy =
        IPtr<UCrossHairPreference>::adopt(static_cast<UCrossHairPreference*>(original->clone()));
    ASSERT_EQ(copy->getEditValue("maskWidth"), width) << "the copy shares the value";
    // Taken before the release and used for its address alone; nothing may be read through it
    // afterwards.
    const CmObject* gone = original;
    original->release();
    EXPECT_NE(width->getControllerObject(), gone) << "the value no longer reports to the destroyed original";
    // With the original gone, the edit must reach the settings through the copy's applyEdit.
    width->setInt(3, true);
    copy->applyEdit();
    EXPECT_EQ(CrossHairSettings::global().maskWidth, 3);
}

TEST_F(CrossHairPreference, DamagedDefaultsKeepTheSettings)
{
    FDefaults* section = FDefaultPool::instance().getSection("UCrossHairCursor", 0, true);
    ASSERT_NE(section, nullptr);
    // Both numbers are out of range: the mask width allows 1 to 3, and a line style cannot be
    // negative. Loading must leave the settings at 2 and 0 and not clamp 9 to 3.
    section->setInt("Mask Width", 9);
    section->setInt("Line Style", -4);
    IPtr<UCrossHairPreference> preference = IPtr<UCrossHairPreference>::adopt(new UCrossHairPreference());
    preference->loadFromDefaults();
    EXPECT_EQ(CrossHairSettings::global().maskWidth, 2);
    EXPECT_EQ(CrossHairSettings::global().lineStyle, 0);
}

TEST_F(CrossHairPreference, RegistrationAddsTheCommandAndThePreference)
{
    EXPECT_FALSE(registerCrossHairPreference(nullptr, true)) << "no preferences manager";
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    // Registration is handed no manager, so it depends on the constructor having made this one the
    // global one.
    ASSERT_EQ(GPreferenceManager::global(), manager.get());
    // The path has no length beside it; the closing nullptr ends it.
    const char16_t* const path[] = {u"Editing", u"Tools", nullptr};
    ASSERT_TRUE(registerCrossHairPreference(path, true));
    EXPECT_NE(GCommandManager::instance()->findCommand("Preferences", "Tools - Use Cross Hair Cursor"), nullptr);
    std::vector<GPreference*> found;
    ASSERT_TRUE(manager->collectObjects(path, found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0]->isTypeOf("UCrossHairPreference", true));
}

// A click on a colour cell of the page opens the colour dialog on the cell's colour; the colour
// confirmed there becomes the value's, a cancelled dialog leaves it.
class CrossHairColourCells : public dialogtest::DialogTest
{
protected:
    void SetUp() override { CrossHairSettings::global() = CrossHairSettings(); }
    void TearDown() override { CrossHairSettings::global() = CrossHairSettings(); }
    // Gives null when no modal window is in front or when it is of another type, so each step
    // asserts the result before using it.
    static UColorSelectorDialog* frontSelectorDialog()
    {
        UWindow* window = dialogtest::ScriptedDisplay::frontModal();
        return window && window->isTypeOf("UColorSelectorDialog") ? static_cast<UColorSelectorDialog*>(window)
                                                                   : nullptr;
    }
    // Presses the dialog's button whose value has the tag.
    static void press(UColorSelectorDialog* dialog, int32_t tag)
    {
        for (UView* view = dialog->getFirstSubView(); view; view = dialog->getNextSubView(view))
            if (view->isTypeOf("UTextButton") && static_cast<UControl*>(view)->getValue()->getTag() == tag) {
                // Setting the button's value to 1 through editInt stands for the press, without
                // needing the button's position.
                static_cast<UControl*>(view)->getValue()->editInt(1);
                return;
            }
        ADD_FAILURE() << "no button " << tag;
    }
};

TEST_F(CrossHairColourCells, AClickedCellTakesTheColourConfirmedInTheColourDialog)
{
    IPtr<UCrossHairPreference> preference = IPtr<UCrossHairPreference>::adopt(new UCrossHairPreference());
    UValue* lineColour = preference->getEditValue("lineColor");
    ASSERT_TRUE(lineColour && lineColour->isTypeOf("UColorValue"));
    lineColour->setInt(0x102030, false);
    IPtr<UColorCell> cell = IPtr<UColorCell>::adopt(
        new UColorCell(URect(0, 0, 20, 20), static_cast<UColorValue*>(lineColour), 0, 0));

    // Queued before the click, because mouseDown returns only after the modal dialog has closed.
    // The step runs inside that call, so capturing by reference is sound. An ASSERT in it leaves
    // the lambda only, not the test.
    then([&] {
        UColorSelectorDialog* dialog = frontSelectorDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getResult()->getInt(), 0x102030) << "the dialog starts on the cell's colour";
        dialog->getRed()->setInt(255);
        dialog->getGreen()->setInt(128);
        dialog->getBlue()->setInt(7);
        display().typeKey(dialogtest::key::kEscape);
    });
    cell->mouseDown(UPoint(5, 5));
    // Had the dialog never opened, the queued step would still be waiting here.
    EXPECT_TRUE(display().steps.empty()) << "the colour dialog ran";
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(lineColour->getInt(), 0x102030) << "a cancelled dialog";

    then([&] {
        UColorSelectorDialog* dialog = frontSelectorDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->getRed()->setInt(255);
        dialog->getGreen()->setInt(128);
        dialog->getBlue()->setInt(7);
        press(dialog, UColorSelectorDialog::kOkTag);
    });
    cell->mouseDown(UPoint(5, 5));
    EXPECT_TRUE(display().steps.empty());
    EXPECT_FALSE(display().exhausted);
    // Red is the high byte: 255, 128 and 7 are 0xFF, 0x80 and 0x07, which make 0xFF8007.
    EXPECT_EQ(lineColour->getInt(), 0xFF8007);
    // The cell changes just the edit value; the settings get the colour with this call.
    preference->applyEdit();
    EXPECT_EQ(CrossHairSettings::global().lineColor, 0xFF8007u);
}

} // namespace
} // namespace vorn
