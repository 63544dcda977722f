// Tests of the colour theme's editor and menu: the menu and its messages, the panel opened once
// and closed by its button, a skin change or another theme, the item list's cells, and picking,
// renaming and adding items as a user does.
#include "gui/controls/ucolorthemepanel.h"

#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/ucolorselector.h"
#include "gui/controls/ucontrol.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/udibitmap.h"
#include "gui/matrix/umatrixview.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/tests/schemetesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ucolorvalue.h"
#include "gui/values/upresetlistvalue.h"
#include "storage/fdefaultpool.h"
#include "storage/fpresetlist.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using dialogtest::DialogTest;
namespace key = dialogtest::key;

// The conversion works in place, so it is done on a copy. Code page 65001 is UTF-8, which keeps
// characters outside the local code page.
std::string text8(const ConstString& text)
{
    String copy(text);
    copy.toMultiByte(65001);
    return copy.text8() ? copy.text8() : "";
}

// Each test edits a theme of its own, selected for the test and left afterwards.
class ColorThemePanelTest : public DialogTest
{
protected:
    // The theme and its stored settings are removed before the theme is selected, so each test
    // starts without items, even after a run that ended before its clean-up.
    void SetUp() override
    {
        UpdateHandler::instance(true);
        manager().removeTheme(kThemeName);
        clearStoredState();
        manager().selectTheme(kThemeName);
        theme_ = manager().getCurrentTheme();
        ASSERT_EQ(theme_->getName(), kThemeName);
    }
    // The order matters: the panel is closed while its theme still exists, another theme is
    // selected before the test theme is removed, and the stored settings go last.
    void TearDown() override
    {
        if (UColorThemePanel* open = manager().getOpenEditor())
            open->cancel();
        // Closing may leave posted messages behind. They are delivered now, before the theme they
        // may concern is removed.
        FMessenger::instance()->deliverPostedMessages();
        manager().selectTheme(ConstString());
        manager().removeTheme(kThemeName);
        clearStoredState();
        // The default scheme is shared by all tests in the program, so the text colour that a
        // test's theme changed is put back.
        if (UScheme* scheme = UDelegatingScheme::getDefaultScheme())
            scheme->setColor(UScheme::kText, savedText_);
    }
    static UColorThemeManager& manager() { return UColorThemeManager::instance(); }
    // The test theme's settings, so that no test sees the items of another.
    static void clearStoredState()
    {
        // A temporary theme of the same name serves to work out the settings section, so this also
        // works when the manager has no such theme.
        IPtr<UColorTheme> stored = IPtr<UColorTheme>::adopt(new UColorTheme(ConstString(kThemeName)));
        FDefaultPool::instance().removeSection(stored->settingsSection().text8(), 0);
    }

    static constexpr const char* kThemeName = "ThemePanelTest";
    UColorTheme* theme_ = nullptr;
    // Read while the fixture is constructed, which is before SetUp() selects a theme that could
    // recolour the scheme.
    UColor savedText_ = UDelegatingScheme::getDefaultScheme()->getColor(UScheme::kText);
};

} // namespace

TEST_F(ColorThemePanelTest, TheMenuOffersTheEditorAndTheThemesPresets)
{
    // With true the item is created if the theme lacks it. The item named "scheme.text" is the one
    // that drives the scheme's text colour, as the checks below show.
    theme_->getItem(ConstString("scheme.text"), true)->setChannels(1.f, 0.f, 0.f);
    FPresetList* presets = theme_->getPresetList();
    ASSERT_NE(presets, nullptr);
    // The list takes over the stored tree.
    ASSERT_GE(presets->addPreset(UColorThemeManager::storePreset(theme_), u"Red", true, -1), 0);

    IPtr<UMenu> menu = IPtr<UMenu>::adopt(manager().createMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(text8(menu->getTitle()), "Color Theme");
    // An ASSERT, because item 1 is dereferenced below. The two entries are the editor's and the
    // single preset's.
    ASSERT_EQ(menu->countItems(), 2);
    EXPECT_EQ(text8(menu->getItem(0)->getTitle()), "Edit Theme...");
    EXPECT_EQ(menu->getItem(0)->getTag(), UColorThemeManager::kEditThemeTag);
    EXPECT_EQ(menu->getItem(0)->getTarget(), &manager());
    EXPECT_EQ(text8(menu->getItem(1)->getTitle()), "Red");
    EXPECT_EQ(menu->getItem(1)->getTarget(), &manager());

    // Choosing the preset loads it into the theme, which is applied.
    theme_->getItem(ConstString("scheme.text"), false)->setChannels(0.f, 0.f, 1.f);
    // The message is built by hand in the form the menu's target receives, with the chosen entry's
    // tag. The item was set to blue just before, so red can only come from the preset.
    FMessage choose("MenuSelect");
    choose.setInt("Tag", menu->getItem(1)->getTag());
    EXPECT_EQ(manager().notify(&choose), 1);
    EXPECT_FLOAT_EQ(theme_->getItem(ConstString("scheme.text"), false)->getRed(), 1.f);
    EXPECT_EQ(UDelegatingScheme::getDefaultScheme()->getColor(UScheme::kText).getRGB(), 0xFF0000u);

    FMessage beyond("MenuSelect");
    beyond.setInt("Tag", 77);
    EXPECT_EQ(manager().notify(&beyond), 1) << "a tag without a preset is still handled";
    // The answer 0 means not handled. The manager takes "MenuSelect" whatever its tag and leaves
    // other messages alone.
    FMessage other("Something");
    EXPECT_EQ(manager().notify(&other), 0);
    // The fixture's clean-up does not deal with the presets, so the test empties the list itself.
    presets->clear();
}

TEST_F(ColorThemePanelTest, EditThemeTwiceOpensOnePanelAndActivatesIt)
{
    FMessage edit("MenuSelect");
    edit.setInt("Tag", UColorThemeManager::kEditThemeTag);
    EXPECT_EQ(manager().notify(&edit), 1);
    UColorThemePanel* panel = manager().getOpenEditor();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isOpen());
    EXPECT_EQ(panel->getWidth(), UColorThemePanel::kWidth);
    EXPECT_EQ(panel->getHeight(), UColorThemePanel::kHeight);
    EXPECT_EQ(text8(panel->getTitle()), "Color Theme");
    EXPECT_EQ(panel->getSizeLimits().left, 400);
    EXPECT_EQ(panel->getSizeLimits().top, 300);
    // The same message a second time must leave the panel pointer unchanged.
    EXPECT_EQ(manager().notify(&edit), 1);
    EXPECT_EQ(manager().getOpenEditor(), panel) << "the open panel is activated, not a second one made";
}

// Each round opens a panel, ends it in one of four ways and expects the manager to have no open
// editor afterwards. That is also what the next round needs in order to open a new one.
TEST_F(ColorThemePanelTest, ThePanelClosesByItsButtonASkinChangeOrAnotherTheme)
{
    const struct
    {
        const char* how;
        int32_t way;
    } cases[] = {{"Close button", 0}, {"skin change", 1}, {"other theme", 2}, {"its theme removed", 3}};
    for (const auto& row : cases) {
        ASSERT_TRUE(manager().openEditor()) << row.how;
        UColorThemePanel* panel = manager().getOpenEditor();
        ASSERT_NE(panel, nullptr) << row.how;
        if (row.way == 0) {
            ASSERT_NE(panel->getCloseButton(), nullptr);
            UValue* close = panel->getCloseButton()->getValue();
            // Setting the button's value to 1 stands for a click on it.
            close->editInt(1);
        } else if (row.way == 1) {
            panel->skinChanged();
        } else if (row.way == 2) {
            manager().selectTheme(ConstString("ThemePanelOther"));
        } else {
            // Removes the theme that is selected and being edited, the hardest case for the panel.
            manager().removeTheme(kThemeName);
        }
        // The panel need not be gone when the call returns, so the posted messages are delivered
        // before the manager is asked.
        FMessenger::instance()->deliverPostedMessages();
        EXPECT_EQ(manager().getOpenEditor(), nullptr) << row.how;
        // The last two ways leave another theme selected. The test theme is selected again and
        // theme_ fetched anew, because after a removal the old pointer must not be used.
        if (row.way >= 2) {
            manager().selectTheme(kThemeName);
            manager().removeTheme(ConstString("ThemePanelOther"));
            theme_ = manager().getCurrentTheme();
        }
    }
}

// Checks the reference count after a close the panel began itself. The raw pointer may still be
// read because the manager's reference keeps the panel alive.
TEST_F(ColorThemePanelTest, APanelClosedByItselfGivesUpItsOwnReference)
{
    const struct
    {
        const char* how;
        bool byButton;
    } cases[] = {{"Close button", true}, {"skin change", false}};
    for (const auto& row : cases) {
        ASSERT_TRUE(manager().openEditor()) << row.how;
        UColorThemePanel* panel = manager().getOpenEditor();
        ASSERT_NE(panel, nullptr) << row.how;
        if (row.byButton)
            panel->getCloseButton()->getValue()->editInt(1);
        else
            panel->skinChanged();
        FMessenger::instance()->deliverPostedMessages();
        // The references are counted only after the posted messages and an idle pass, so that work
        // put off until then no longer holds the panel.
        UController::instance()->idle(false);
        ASSERT_EQ(manager().getOpenEditor(), nullptr) << row.how;
        EXPECT_TRUE(panel->isCanceled()) << row.how;
        // Only the manager's reference is left: the next opening releases it with the panel.
        EXPECT_EQ(panel->getRefCount(), 1) << row.how;
    }
}

TEST_F(ColorThemePanelTest, TheListFollowsTheThemesItemsAndDrawsTheirColours)
{
    theme_->getItem(ConstString("accent"), true)->setChannels(0.f, 1.f, 0.f);
    ASSERT_TRUE(manager().openEditor());
    UColorThemeEditor* editor = manager().getOpenEditor()->getEditor();
    UMatrixView* list = editor->getList();
    // The list has one row more than the theme has items: the last row is for adding.
    EXPECT_EQ(list->getRowCount(), 2) << "one item and the add row";
    EXPECT_EQ(list->getRowHeight(), UColorThemeEditor::kRowHeight);
    EXPECT_EQ(list->getHeight(), editor->getHeight() - UColorThemeEditor::kBottomSpace);

    theme_->getItem(ConstString("second"), true);
    // Applying the theme is what brings the new item to the open list: two items and the add row
    // make 3.
    manager().applyTheme(theme_, nullptr);
    EXPECT_EQ(list->getRowCount(), 3);

    // The canvas is twice as wide as the cell. The pixel at x = 10 lies inside it and the one at x
    // = 30 outside, where the drawing must leave 0.
    DrawingCanvas canvas(40, 16);
    {
        // The inner block ends the port before the canvas is read.
        UDrawPort port(canvas.view);
        EXPECT_TRUE(editor->getDefinition()->drawCell(port, URect(0, 0, 20, 16), UColorThemeItemDef::kColorColumn, 0));
    }
    EXPECT_EQ(canvas.rgb(10, 8), 0x00FF00u) << "the item's colour fills its cell";
    EXPECT_EQ(canvas.rgb(30, 8), 0u);
    DrawingCanvas addRow(200, 16);
    {
        UDrawPort port(addRow.view);
        // Row 2 is the add row here, since the items take rows 0 and 1.
        EXPECT_TRUE(editor->getDefinition()->drawCell(port, URect(0, 0, 200, 16), UColorThemeItemDef::kNameColumn, 2));
    }
    // Where the letters fall depends on the font, so the test looks for grey pixels anywhere in
    // the cell.
    EXPECT_GT(addRow.countColor(0xA0A0A0), 0) << "the add row in grey";
}

// editCell() returns only when the picker has closed, so both steps are queued beforehand: the
// first applies green, the second looks at the scheme and then leaves with Escape.
TEST_F(ColorThemePanelTest, PickingAColourRecoloursTheSchemeAtOnce)
{
    UColorThemeItem* text = theme_->getItem(ConstString("scheme.text"), true);
    text->setChannels(0.f, 0.f, 0.f);
    IPtr<UColorThemeItemDef> definition = IPtr<UColorThemeItemDef>::adopt(new UColorThemeItemDef(theme_));
    then([&] {
        UWindow* front = dialogtest::ScriptedDisplay::frontModal();
        ASSERT_NE(front, nullptr);
        ASSERT_TRUE(front->isTypeOf("UColorSelectorDialog")) << front->className();
        // The edited item is set only while the picker is open; it is null again once editCell()
        // has returned.
        EXPECT_EQ(definition->getEditedItem(), text);
        auto* dialog = static_cast<UColorSelectorDialog*>(front);
        dialog->getResult()->editInt(0x00FF00);
        UControl* apply = dialog->findControlByTag(UColorSelectorDialog::kApplyTag);
        ASSERT_NE(apply, nullptr);
        // Setting the button's value to its maximum acts as a press of Apply.
        apply->getValue()->editInt(apply->getValue()->getMax());
    });
    then([&] {
        EXPECT_EQ(UDelegatingScheme::getDefaultScheme()->getColor(UScheme::kText).getRGB(), 0x00FF00u)
            << "while the picker is still open";
        display().typeKey(key::kEscape);
    });
    EXPECT_TRUE(definition->editCell(URect(), UColorThemeItemDef::kColorColumn, 0, false));
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(definition->getEditedItem(), nullptr);
    // Escape closed the picker after Apply, and the applied green stays in the item.
    UColor colour;
    text->getColor(colour);
    EXPECT_EQ(colour.getRGB(), 0x00FF00u);
}

// The four edits build on each other. Row 0 becomes "renamed", then is removed by an empty name,
// so "second" moves up to row 0. With one item left, row 1 is the add row.
TEST_F(ColorThemePanelTest, RenamingToAnEmptyNameRemovesTheItemAndTheLastRowAddsOne)
{
    theme_->getItem(ConstString("first"), true);
    theme_->getItem(ConstString("second"), true);
    IPtr<UColorThemeItemDef> definition = IPtr<UColorThemeItemDef>::adopt(new UColorThemeItemDef(theme_));

    then([&] {
        ASSERT_NE(dialogtest::ScriptedDisplay::frontModal(), nullptr);
        EXPECT_EQ(text8(dialogtest::ScriptedDisplay::frontModal()->getTitle()), "Rename Item");
        display().typeText("renamed");
        display().typeKey(key::kReturn);
    });
    definition->editCell(URect(), UColorThemeItemDef::kNameColumn, 0, false);
    ASSERT_EQ(theme_->countItems(), 2);
    EXPECT_EQ(text8(theme_->itemAt(0)->getName()), "renamed");

    then([&] {
        // "renamed" has seven letters, so ten Backspaces empty the field with some to spare.
        for (int i = 0; i < 10; ++i)
            display().typeKey(key::kBack);
        display().typeKey(key::kReturn);
    });
    definition->editCell(URect(), UColorThemeItemDef::kNameColumn, 0, false);
    ASSERT_EQ(theme_->countItems(), 1);
    EXPECT_EQ(text8(theme_->itemAt(0)->getName()), "second");

    then([&] { display().typeKey(key::kEscape); });
    definition->editCell(URect(), UColorThemeItemDef::kNameColumn, 0, false);
    EXPECT_EQ(theme_->countItems(), 1) << "cancel changes nothing";

    then([&] {
        ASSERT_NE(dialogtest::ScriptedDisplay::frontModal(), nullptr);
        EXPECT_EQ(text8(dialogtest::ScriptedDisplay::frontModal()->getTitle()), "Add Item");
        display().typeText("accent");
        display().typeKey(key::kReturn);
    });
    definition->editCell(URect(), UColorThemeItemDef::kNameColumn, 1, false);
    EXPECT_FALSE(display().exhausted);
    ASSERT_EQ(theme_->countItems(), 2);
    EXPECT_EQ(text8(theme_->itemAt(1)->getName()), "accent");
}

TEST_F(ColorThemePanelTest, SavingTheSettingsWritesTheCurrentTheme)
{
    theme_->getItem(ConstString("accent"), true)->setChannels(0.5f, 0.f, 0.f);
    const String section = theme_->settingsSection();
    // The section is removed first, so whatever is found in it afterwards was written by the
    // callbacks.
    FDefaultPool::instance().removeSection(section.text8(), 0);
    // Runs what is registered to happen before a save, without the save itself.
    for (FDefaultPool::Callback callback : FDefaultPool::getBeforeSaveCallbacks())
        callback();
    // With false the section is not created by asking for it, so null would mean that nothing was
    // written.
    FDefaults* defaults = FDefaultPool::instance().getSection(section.text8(), 0, false);
    ASSERT_NE(defaults, nullptr);
    EXPECT_NE(defaults->getObject("State", "FAttributes"), nullptr);
}

} // namespace vorn
