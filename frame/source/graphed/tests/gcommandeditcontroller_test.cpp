// Tests of the key-commands dialog on the headless display: the command trees and their columns,
// the key field, assigning, removing and finding keys, the search, the "Store" marks and the
// selection store, macros, alternate key sets, and the dialog run from "File"/"Key Commands".
#include "graphed/gcommded.h"

#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "graphed/gapp.h"
#include "graphed/gtree.h"
#include "graphed/gtreeview.h"
#include "graphed/gtreeviewer.h"
#include "graphed/ukeycodeedit.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/utextedit.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/ucolumnview.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/ustringlist.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/gkeycommand.h"
#include "gui/menus/gmacrocommand.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/upresetlistvalue.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using shelltest::kVkEscape;
using shelltest::kVkReturn;
using shelltest::ShellTest;

// The view names tie this skin to the controller: build() asks for the template "KeyCommands", and
// controlOf() later finds "searchText" and "search" through the values bound to them. Values such
// as "assignKeyCommand", "removeKeyCommand" and "storageFilter" have no control here, so the tests
// drive them directly with press() or editInt().
const char* const kSkin = R"(<skin>
<templates>
  <template name="KeyCommands" title="Key Commands" size="0,0,640,420" buttons="ok">
    <view name="commandTree" size="10,10,400,300"/>
    <view name="keyList" size="420,10,200,100"/>
    <view name="keyInput" size="420,120,200,20"/>
    <text name="assignedCommand" size="420,150,200,20"/>
    <view name="altKeySetList" size="420,180,200,100"/>
    <edit name="searchText" size="420,290,120,20"/>
    <button name="search" title="Search" size="545,290,75,20"/>
    <button name="showMacros" title="Macros" size="10,320,100,20"/>
    <view name="macroControls" size="120,320,500,90">
      <view name="macroView" size="0,0,300,90"/>
    </view>
    <controller name="Preset">
      <view name="preset control" size="10,395,100,20"/>
      <button name="store preset" title="Store" size="120,395,60,20"/>
    </controller>
  </template>
</templates>
</skin>)";

// In these key codes the first field is the character, the second the key type and the third the
// modifiers. A letter key leaves the type 0, and a key such as the pad's leaves the character 0.
constexpr uint8_t kCtrl = UModifier::kCtrl;
constexpr UKeyCode kCtrlZ{u'Z', 0, kCtrl};
constexpr UKeyCode kCtrlY{u'Y', 0, kCtrl};
constexpr UKeyCode kPad1{0, UKeyType::kPad0 + 1, 0};

// Keeps the letter's case as given. ctrl(u'y') is still expected to find the command holding
// kCtrlY, whose letter is an upper-case Y, so key lookups must not depend on the case.
UKeyCode ctrl(char16_t letter)
{
    return UKeyCode(letter, 0, kCtrl);
}

std::string text8(const ConstString& text)
{
    return String(text).text8();
}

// The control of the window bound to the controller's value of the name; null when none is.
UControl* controlOf(GCommandEditController* controller, const char* name)
{
    // A filter object handed to findSubView(), which tests the views with it. The type check has
    // to come before the cast, because the dialog also holds views that are not controls.
    struct BoundTo : CmObjectFilter
    {
        bool test(CmObject* item) override
        {
            return item && item->isTypeOf("UControl", true) && static_cast<UControl*>(item)->getValue() == value;
        }
        UValue* value = nullptr;
    } filter;
    filter.value = controller->getValueByName(name);
    UWindow* dialog = controller->getDialog();
    // A null value must not reach the search: test() would then match a control whose getValue()
    // is null too, and return one that has nothing to do with the name.
    return dialog && filter.value ? static_cast<UControl*>(dialog->findSubView(filter, true)) : nullptr;
}

// Runs a reaction when the dialog's modal run begins.
class RunController : public GCommandEditController
{
public:
    using GCommandEditController::GCommandEditController;
    // The base class handles the message first, so the reaction finds the dialog as its own
    // start-up left it, and the base class's answer is passed on unchanged. The reactions below
    // end the run themselves, by cancelDialog(), the "ok" value or the "Interpret" message, so
    // that runDialog() can return.
    int64_t notify(FMessage* message) override
    {
        const int64_t answer = GCommandEditController::notify(message);
        if (message && message->isId("Window beginModal") && onRun)
            onRun(this);
        return answer;
    }
    // May stay empty, in which case notify() adds nothing to the base class. It runs inside
    // runDialog(), so whatever it captures by reference from the test is still alive.
    std::function<void(RunController*)> onRun;
};

// Gives each test a command manager and skin of its own. A test takes one of two routes: build()
// makes the views without a modal run, and values are then edited directly, or a RunController
// goes through runDialog() and acts from inside the run. The skin and the two remembered commands
// are global state, so SetUp() sets them and TearDown() puts the skin back.
class KeyCommandsDialogTest : public ShellTest
{
protected:
    void SetUp() override
    {
        UIWizard* global = UIWizard::getGlobal();
        ASSERT_NE(global, nullptr);
        // The wizard's description is replaced below, so the old one is kept alive by a reference
        // of the fixture's own until TearDown() has put it back. It may be null.
        previous_ = global->getDescription();
        if (previous_)
            previous_->addRef();
        UIDescriptionParser parser(kSkin, int32_t(std::strlen(kSkin)));
        ASSERT_TRUE(parser.parseDescription());
        // The description taken from the parser comes with a reference, which is given up a few
        // lines below, once the wizard has been handed the description.
        UIDescription* description = parser.takeDescription(true);
        ASSERT_NE(description, nullptr);
        global->setDescription(description);
        description->release();

        // A private manager, not GCommandManager::instance(), so assignments made in one test
        // cannot reach the next. adopt() takes over the reference that comes with new.
        manager = IPtr<GCommandManager>::adopt(new GCommandManager());
        manager->setMacrosEnabled(true);
        // The tests count on this order and these texts. "Start Recording" has the title "Record",
        // so name and title can be told apart: a search for "sta" must stop at "Start" only. Undo
        // and Redo start with a default key, the others with none.
        manager->addCommand("Edit", "Undo", ConstString(u"Undo"), kCtrlZ);
        manager->addCommand("Edit", "Redo", ConstString(u"Redo"), kCtrlY);
        manager->addCommand("Edit", "Select All", ConstString(u"Select All"), UKeyCode());
        manager->addCommand("Transport", "Start", ConstString(u"Start"), UKeyCode());
        manager->addCommand("Transport", "Stop", ConstString(u"Stop"), UKeyCode());
        manager->addCommand("Transport", "Start Recording", ConstString(u"Record"), UKeyCode());
        // An assigned key on top of the default one. Undo therefore has two keys, Ctrl+Z at index
        // 0 and the pad key at index 1, and a reset must leave only the first.
        manager->assignKey("Edit", "Undo", kPad1);
        // Both remembered commands are static and outlive a test. Overwriting them with a nameless
        // command keeps a selection made in an earlier test from being restored here.
        IPtr<GCommand> none = IPtr<GCommand>::adopt(new GCommand("", "", ConstString(u"")));
        GCommandEditController::lastSelectedCommand().assign(*none);
        GCommand::preselectedCommand().assign(*none);
    }
    // The controller is closed while the manager and the test's skin are still there. The old skin
    // goes back to the wizard before the fixture drops its own reference, as that may be the last
    // one.
    void TearDown() override
    {
        closeController();
        UIWizard::getGlobal()->setDescription(previous_);
        if (previous_)
            previous_->release();
    }

    // Builds the template's views with a new controller, as the dialog does before it runs.
    GCommandEditController* build()
    {
        // Ends the controller of an earlier build(), so a test can call build() twice to play
        // closing and reopening the dialog. A pointer returned by the earlier call is no longer
        // valid after this.
        closeController();
        controller_ = new GCommandEditController(manager);
        // The views come without a window around them, and the fixture owns the returned reference
        // until closeController(). A test that needs a real window has to add the views to one
        // itself.
        content_ = UIWizard::getGlobal()->createView("KeyCommands", static_cast<IController*>(controller_), nullptr);
        EXPECT_NE(content_, nullptr);
        return controller_;
    }
    // Can be called when nothing was built or twice in a row, since both pointers are checked and
    // then cleared. TearDown() relies on that.
    void closeController()
    {
        if (content_)
            content_->release();
        content_ = nullptr;
        if (controller_) {
            // The controller is told of the close before it is released. This message is what
            // makes it remember the selected command, which the reopening tests read back from
            // lastSelectedCommand().
            FMessage close("Before Close");
            controller_->notify(&close);
            controller_->release();
        }
        controller_ = nullptr;
    }

    // The tree is expanded first so that commands below the categories have entries to be found.
    // The result is null when the tree has no entry for the command, and some callers use it
    // unchecked.
    GTreeEntry* entryOf(GCommandEditController* controller, const char* category, const char* name)
    {
        GTree* tree = controller->getCommandInformer()->getTree();
        tree->expandAll();
        return tree->findEntryOf(manager->findCommand(category, name));
    }
    void select(GCommandEditController* controller, const char* category, const char* name)
    {
        // A failed ASSERT leaves only this helper, not the calling test. The streamed category and
        // name then tell which selection went wrong.
        ASSERT_TRUE(controller->selectCommand(manager->findCommand(category, name))) << category << "/" << name;
        // The idle pass delivers the tree's deferred selection notice, as after a click.
        UController::instance()->idle(false);
    }
    static std::vector<std::string> rows(UStringList* list)
    {
        // Reads the rows in list order, so a comparison with the result also checks the order. It
        // serves both the key list and the list of key sets.
        std::vector<std::string> out;
        for (int32_t row = 0; row < list->countRows(); ++row)
            out.push_back(String(list->getRowText(row)).text8());
        return out;
    }
    static std::string keyText(const UKeyCode& key)
    {
        // Expected key texts are mostly built through this function instead of being written out,
        // so the comparisons do not hang on how a key such as Ctrl+Z is spelled.
        String text;
        key.toString(text, true, false);
        return text.text8();
    }
    std::vector<std::string> keysOf(const char* category, const char* name)
    {
        // Asks the manager, not the dialog. Tests pair it with rows(getKeyList()) to check that
        // the assignment and the view of it agree.
        std::vector<std::string> out;
        for (const UKeyCode& key : manager->getKeys(category, name))
            out.push_back(keyText(key));
        return out;
    }
    std::string selectedTitle(GCommandEditController* controller)
    {
        // No selection gives an empty string, which the search cases use as an expected value. The
        // title is returned, not the name: "Start Recording" comes back as "Record".
        GCommand* command = controller->getSelectedCommand();
        return command ? text8(command->getTitle()) : std::string();
    }
    // A committed text edit, as the search field reports it.
    static void type(GCommandEditController* controller, const char16_t* text)
    {
        // The search runs within this call, so a test can check the selection right afterwards
        // without an idle pass.
        controller->setValueTextNotify(GCommandEditController::kSearchText, text, true);
    }
    static void press(GCommandEditController* controller, const char* name)
    {
        // Edits the value itself, so no control has to exist for it. The name must be one of the
        // controller's values, as the result of the lookup is used unchecked. Switches such as
        // "showMacros" stay on after this and are turned off with editInt(0).
        controller->getValueByName(name)->editInt(1);
    }

    // Types the text as the keys that give its characters, then Return.
    void typeLine(const std::string& text)
    {
        for (char c : text) {
            // The virtual key sent for a character that none of the branches below names, for
            // instance the colon in a path. The character itself travels as the second argument of
            // pressKey().
            uint8_t virtualKey = 0xBA;
            // Letters of either case share the virtual key of the capital: 'b' gives 98 - 97 + 65
            // = 66, which is 'B'. The case survives only in the character passed along.
            if (c >= 'a' && c <= 'z')
                virtualKey = uint8_t(c - 'a' + 'A');
            else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
                virtualKey = uint8_t(c);
            else if (c == '.')
                virtualKey = 0xBE;
            else if (c == '-' || c == '_')
                virtualKey = 0xBD;
            else if (c == '/')
                virtualKey = 0xBF;
            pressKey(virtualKey, char32_t(c));
        }
        // The keys are queued, not handled here. A caller therefore types the line before it
        // presses the button, and the modal dialog opened by that button takes the keys and the
        // closing Return.
        pressKey(kVkReturn);
    }
    // A key-commands file of the old text form in the temporary folder; its full path.
    std::string writeKeyFile(const std::string& lines)
    {
        // Binary mode keeps the \r\n line ends exactly as written. The stream is a temporary, so
        // the file is closed and complete at the end of the statement, before the path is
        // returned.
        const std::string path = sandbox_.temp().native("imported.key");
        std::ofstream(path, std::ios::binary) << "Exported\r\n# Key Commands File\r\n# Version: 1.1\r\n" << lines;
        return path;
    }

    // Shared by the controllers a test builds one after another, so key changes last across a
    // close and a reopening.
    IPtr<GCommandManager> manager;
    // Owned through a plain pointer: build() stores the reference from new and closeController()
    // releases it.
    GCommandEditController* controller_ = nullptr;
    UView* content_ = nullptr;
    // The wizard's description from before the test, with a reference held from SetUp() to
    // TearDown(); null if there was none.
    UIDescription* previous_ = nullptr;
};

TEST_F(KeyCommandsDialogTest, TheTemplateGetsTheControllersViews)
{
    GCommandEditController* controller = build();
    ASSERT_NE(controller->getCommandTree(), nullptr);
    ASSERT_NE(controller->getMacroTree(), nullptr);
    ASSERT_NE(controller->getKeyList(), nullptr);
    ASSERT_NE(controller->getKeySetList(), nullptr);
    ASSERT_NE(controller->getKeyInput(), nullptr);
    EXPECT_EQ(text8(controller->getMacroTree()->getName()), "Macros");
    EXPECT_TRUE(controller->areMacrosHidden()) << "the macro panel is taken out at first";
    EXPECT_TRUE(controller->testCondition("macroCommands"));
    // The condition has to follow the manager's current setting, so the second answer is expected
    // from the same controller without building it again.
    manager->setMacrosEnabled(false);
    EXPECT_FALSE(controller->testCondition("macroCommands"));

    UColumnList* columns = controller->getCommandTree()->getTreeViewer()->getColumnList();
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->countVisible(), 2) << "the Store column is hidden at first";
    UView* header = controller->getCommandTree()->getHeader();
    ASSERT_NE(header, nullptr) << "the command tree has a column header";
    ASSERT_TRUE(header->isTypeOf("UColumnView", true));
    EXPECT_EQ(static_cast<UColumnView*>(header)->getColumnList(), columns) << "over the informer's columns";
    // The column list is fetched again after the switch because the viewer may have been given
    // another one. Comparing the header's list with the freshly fetched one catches a header left
    // with the old columns.
    press(controller, "storageFilter");
    columns = controller->getCommandTree()->getTreeViewer()->getColumnList();
    ASSERT_EQ(columns->countVisible(), 3);
    EXPECT_EQ(text8(columns->getVisibleColumn(2)->getTitle()), "Store");
    EXPECT_EQ(static_cast<UColumnView*>(header)->getColumnList(), columns) << "the header follows";
    controller->getValueByName("storageFilter")->editInt(0);
    EXPECT_EQ(controller->getCommandTree()->getTreeViewer()->getColumnList()->countVisible(), 2);
}

TEST_F(KeyCommandsDialogTest, TheKeyListsKeepTheirColumnTitlesUnderTheSkinsNames)
{
    GCommandEditController* controller = build();
    // The template calls these views "keyList" and "altKeySetList" and gives them no titles. Each
    // list must still carry its own single column title, and the streamed title tells which of the
    // two failed.
    const std::pair<UStringList*, const char*> lists[] = {{controller->getKeyList(), "Keys"},
                                                          {controller->getKeySetList(), "Alternative Key Sets"}};
    for (const auto& [list, title] : lists) {
        ASSERT_NE(list, nullptr) << title;
        UColumnList* columns = list->getColumnList();
        ASSERT_NE(columns, nullptr) << title;
        ASSERT_EQ(columns->getColumnCount(), 1) << title;
        EXPECT_EQ(text8(columns->getColumn(0)->getTitle()), title);
    }
}

TEST_F(KeyCommandsDialogTest, TheCommandTreeListsCategoriesInTheManagersOrderWithTheirKeys)
{
    GCommandEditController* controller = build();
    GCommandInformer* informer = controller->getCommandInformer();
    GTree* tree = informer->getTree();
    tree->expandAll();
    GTreeEntry* root = tree->getRoot();
    // The entries are compared with the manager's categories by pointer and index, so both the set
    // of categories and their order are checked.
    ASSERT_EQ(root->countSubEntries(), manager->countCategories());
    for (int32_t i = 0; i < manager->countCategories(); ++i)
        EXPECT_EQ(root->getSubEntry(i)->getObject(), manager->getCategory(i));
    GTreeEntry* transport = tree->findEntryOf(manager->findCategory("Transport"));
    ASSERT_NE(transport, nullptr);
    // The commands must keep the order in which SetUp() added them. Sorting by title would put
    // "Record" first, and showing names would give "Start Recording" in its place.
    std::vector<std::string> titles;
    for (int32_t i = 0; i < transport->countSubEntries(); ++i)
        titles.push_back(text8(informer->getTitle(transport->getSubEntry(i)->getObject())));
    EXPECT_EQ(titles, (std::vector<std::string>{"Start", "Stop", "Record"}));

    // The keys are joined with "; " in the manager's order, the default key before the assigned
    // one. A command without keys gives an empty text.
    EXPECT_EQ(text8(informer->getKeysText(*manager->findCommand("Edit", "Undo"))),
              keyText(kCtrlZ) + "; " + keyText(kPad1));
    EXPECT_TRUE(informer->getKeysText(*manager->findCommand("Edit", "Select All")).isEmpty());
}

TEST_F(KeyCommandsDialogTest, SelectingACommandFillsTheKeyList)
{
    GCommandEditController* controller = build();
    select(controller, "Edit", "Undo");
    EXPECT_EQ(rows(controller->getKeyList()), (std::vector<std::string>{keyText(kCtrlZ), keyText(kPad1)}));
    // Filling the list selects its first key, which is why the removal test has to pick row 1
    // itself.
    EXPECT_EQ(controller->getKeyList()->getSelection(), 0);
    // Stop has no keys, so this also checks that the rows of the command selected before are
    // cleared.
    select(controller, "Transport", "Stop");
    EXPECT_TRUE(rows(controller->getKeyList()).empty());
}

TEST_F(KeyCommandsDialogTest, TheKeyFieldShowsWhichCommandHoldsTheKey)
{
    GCommandEditController* controller = build();
    UKeyCodeEdit* input = controller->getKeyInput();
    // The typed letter is a small y while Redo holds a capital Y; the holder must be found all the
    // same and shown as category, dash, command.
    EXPECT_TRUE(input->keyDown(ctrl(u'y')));
    String shown;
    controller->getValueText(GCommandEditController::kAssignedCommand, shown);
    EXPECT_EQ(std::string(shown.text8()), "Edit - Redo");
    // Nothing holds Ctrl+Q. The text must be emptied, or the field would go on naming Redo for a
    // key that is free.
    EXPECT_TRUE(input->keyDown(ctrl(u'q')));
    controller->getValueText(GCommandEditController::kAssignedCommand, shown);
    EXPECT_TRUE(shown.isEmpty()) << shown.text8();

    // Typing a key only shows its holder. Going to that command in the tree is the separate press
    // that follows.
    input->keyDown(kCtrlY);
    press(controller, "findCommandFromKey");
    EXPECT_EQ(selectedTitle(controller), "Redo");
}

TEST_F(KeyCommandsDialogTest, AssigningAKeyHeldByAnotherCommandAsksFirst)
{
    GCommandEditController* controller = build();
    select(controller, "Transport", "Stop");
    controller->getKeyInput()->keyDown(kCtrlY);

    // The answer is queued before the button is pressed, because the question runs modally inside
    // press() and takes the key from the queue. An empty queue afterwards proves that a question
    // came up; a key still pending would mean that none was asked.
    pressKey(kVkEscape);
    press(controller, "assignKeyCommand");
    EXPECT_EQ(display().countPendingEvents(), 0) << "the question was asked";
    EXPECT_EQ(keysOf("Edit", "Redo"), (std::vector<std::string>{keyText(kCtrlY)})) << "Cancel changes nothing";
    EXPECT_FALSE(controller->isModified());

    // The same press again, now answered with Return. The key must move over: Redo loses it, Stop
    // gets it, and the manager, the key list and the modified mark all have to show that.
    pressKey(kVkReturn);
    press(controller, "assignKeyCommand");
    EXPECT_EQ(display().countPendingEvents(), 0);
    EXPECT_TRUE(keysOf("Edit", "Redo").empty()) << "the other command lost the key";
    EXPECT_EQ(keysOf("Transport", "Stop"), (std::vector<std::string>{keyText(kCtrlY)}));
    EXPECT_EQ(rows(controller->getKeyList()), (std::vector<std::string>{keyText(kCtrlY)}));
    EXPECT_TRUE(controller->isModified());
}

TEST_F(KeyCommandsDialogTest, AssigningAKeyTheCommandHasDoesNothingAndAsksNothing)
{
    GCommandEditController* controller = build();
    select(controller, "Edit", "Undo");
    // Ctrl+Z already belongs to Undo, so assigning it must change nothing. No answer is queued,
    // since no question is expected here.
    controller->getKeyInput()->keyDown(kCtrlZ);
    press(controller, "assignKeyCommand");
    EXPECT_FALSE(controller->isModified());
    EXPECT_EQ(keysOf("Edit", "Undo").size(), 2u);

    // Ctrl+Shift+U is held by no command, so it becomes the third key after Ctrl+Z and the pad
    // key.
    controller->getKeyInput()->keyDown(UKeyCode(u'u', 0, uint8_t(UModifier::kCtrl | UModifier::kShift)));
    press(controller, "assignKeyCommand");
    EXPECT_EQ(keysOf("Edit", "Undo").size(), 3u) << "a free key is assigned without a question";
}

TEST_F(KeyCommandsDialogTest, RemovingTheSelectedKeyAsksAndClearsTheKeyField)
{
    GCommandEditController* controller = build();
    select(controller, "Edit", "Undo");
    // The field and the selected row now hold the same key, the pad key at row 1. Only with this
    // match does the removal have to empty the field as well.
    controller->getKeyInput()->keyDown(kPad1);
    controller->getKeyList()->selectRow(1);
    ASSERT_EQ(controller->getKeyList()->getSelection(), 1);

    pressKey(kVkEscape);
    press(controller, "removeKeyCommand");
    EXPECT_EQ(keysOf("Edit", "Undo").size(), 2u) << "Cancel keeps the key";

    // Return confirms the question. The default key at row 0 must survive, which shows that the
    // selected row and not the first one was removed.
    pressKey(kVkReturn);
    press(controller, "removeKeyCommand");
    EXPECT_EQ(keysOf("Edit", "Undo"), (std::vector<std::string>{keyText(kCtrlZ)}));
    EXPECT_EQ(rows(controller->getKeyList()), (std::vector<std::string>{keyText(kCtrlZ)}));
    EXPECT_TRUE(controller->getKeyInput()->getKey().isEmpty()) << "the field showed the removed key";
    EXPECT_TRUE(controller->isModified());
}

TEST_F(KeyCommandsDialogTest, ResettingGivesTheDefaultKeysBack)
{
    GCommandEditController* controller = build();
    select(controller, "Edit", "Undo");
    controller->getKeyInput()->keyDown(ctrl(u'k'));
    press(controller, "assignKeyCommand");
    ASSERT_EQ(keysOf("Edit", "Undo").size(), 3u);
    // Undo goes from three keys to one. The pad key disappears along with Ctrl+K, because SetUp()
    // assigned it and did not make it a default. Resetting one command asks nothing, so no answer
    // is queued.
    press(controller, "resetCurrent");
    EXPECT_EQ(keysOf("Edit", "Undo"), (std::vector<std::string>{keyText(kCtrlZ)}));
    EXPECT_EQ(rows(controller->getKeyList()), (std::vector<std::string>{keyText(kCtrlZ)}));

    // Start has no default key, so this assignment has to vanish with a full reset. It is made in
    // the manager directly, without the dialog taking part.
    manager->assignKey("Transport", "Start", ctrl(u'p'));
    pressKey(kVkEscape);
    press(controller, "resetAll");
    EXPECT_EQ(keysOf("Transport", "Start").size(), 1u) << "Cancel keeps the assignments";
    pressKey(kVkReturn);
    press(controller, "resetAll");
    EXPECT_TRUE(keysOf("Transport", "Start").empty());
    // A full reset returns commands to their defaults instead of clearing them, so Redo still has
    // its Ctrl+Y.
    EXPECT_EQ(keysOf("Edit", "Redo"), (std::vector<std::string>{keyText(kCtrlY)}));
}

TEST_F(KeyCommandsDialogTest, SearchStepsThroughTheMatchesAndWrapsAround)
{
    GCommandEditController* controller = build();
    // Among the titles Start, Stop and Record only the first contains "sta". The name "Start
    // Recording" contains it too, but names are not searched, so the next press comes round to
    // Start again.
    type(controller, u"sta");
    EXPECT_EQ(selectedTitle(controller), "Start");
    press(controller, "search");
    EXPECT_EQ(selectedTitle(controller), "Start") << "the only title with the text, found again";

    // The category's name is tested for the first command examined in each category, and for
    // the first command after the selected one.
    type(controller, u"trans");
    EXPECT_EQ(selectedTitle(controller), "Stop");
    press(controller, "search");
    EXPECT_EQ(selectedTitle(controller), "Record");
    // The search goes on after Record, the last command, and starts over at the front. Neither
    // Edit nor its commands contain "trans", so the next hit is Start, the first command examined
    // in Transport.
    press(controller, "search");
    EXPECT_EQ(selectedTitle(controller), "Start") << "wrapped around to the first match";

    type(controller, u"*RECORD");
    EXPECT_EQ(selectedTitle(controller), "Record") << "case-insensitive, the leading star kept";
    // A search without a match must not clear the selection, so Record from the search before is
    // still there.
    type(controller, u"nothing like it");
    EXPECT_EQ(selectedTitle(controller), "Record") << "no match leaves the selection";
}

TEST_F(KeyCommandsDialogTest, EveryCommittedSearchTextSearchesOnceAndEachFurtherClickFindsTheNext)
{
    // The text typed into the search field, then how it ends, then the Search button clicked
    // three times: the selection after the ending and after each click.
    enum class Ending { kNothing, kReturn, kReturnOverSearch, kTabOverSearch, kPressOnSearchDraggedOff };
    // Each expected list has four entries: the selected title after the ending, then after each of
    // the three clicks.
    struct Case
    {
        const char* name;
        Ending ending;
        std::vector<std::string> expected;
    };
    // A text must be searched once when it is committed. In the first case nothing is committed
    // until the click, so the first entry is empty and that click gives Start; searching for both
    // the commit and the click would already give Stop. In the other cases the ending commits, so
    // the clicks go on from Start to Stop and Record and wrap to Start.
    const Case cases[] = {
        {"the click right after the typing", Ending::kNothing, {"", "Start", "Stop", "Record"}},
        {"Return", Ending::kReturn, {"Start", "Stop", "Record", "Start"}},
        {"Return with the pointer resting on Search", Ending::kReturnOverSearch, {"Start", "Stop", "Record", "Start"}},
        {"Tab with the pointer resting on Search", Ending::kTabOverSearch, {"Start", "Stop", "Record", "Start"}},
        {"a press on Search dragged off and released", Ending::kPressOnSearchDraggedOff,
         {"Start", "Stop", "Record", "Start"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Opening the dialog selects the command remembered at the last close. Without this reset
        // a case would start at the command where the case before it ended, and its first hit
        // would differ.
        IPtr<GCommand> none = IPtr<GCommand>::adopt(new GCommand("", "", ConstString(u"")));
        GCommandEditController::lastSelectedCommand().assign(*none);
        IPtr<RunController> controller = IPtr<RunController>::adopt(new RunController(manager));
        std::vector<std::string> selected;
        controller->onRun = [&](RunController* running) {
            UControl* field = controlOf(running, "searchText");
            UControl* search = controlOf(running, "search");
            ASSERT_NE(field, nullptr);
            ASSERT_NE(search, nullptr);
            // The pointer events are posted in screen coordinates, so the button's centre is
            // converted from the view to the window and from there to the screen.
            UPoint centre(search->getWidth() / 2, search->getHeight() / 2);
            search->localToWindow(centre);
            const Point onSearch = search->getWindow()->clientToScreen(Point(centre.x, centre.y));
            // Works off the queued input, then runs an idle pass so that the tree's deferred
            // selection notice arrives, and only then records the title. Recording earlier could
            // note the selection from before the input.
            auto settle = [&] {
                display().processEvents(0);
                UController::instance()->idle(false);
                selected.push_back(selectedTitle(running));
            };
            // The click puts the input into the search field, so that the keys posted next arrive
            // there.
            click(field);
            for (char c : std::string("trans"))
                pressKey(uint8_t(c - 'a' + 'A'), char32_t(c));
            switch (test.ending) {
            case Ending::kNothing: break;
            case Ending::kReturn: pressKey(kVkReturn); break;
            // The pointer rests on the button but no mouse button is pressed. The commit by the
            // key must search once and must not count as a click on Search as well.
            case Ending::kReturnOverSearch:
                display().postMouseMove(onSearch);
                pressKey(kVkReturn);
                break;
            case Ending::kTabOverSearch:
                display().postMouseMove(onSearch);
                pressKey(shelltest::kVkTab);
                break;
            case Ending::kPressOnSearchDraggedOff: {
                // Three button heights below the centre is well outside the button: with the
                // template's height of 20 the point lies 60 below the centre, 50 past the lower
                // edge. The release there makes no click, yet the text is expected to be searched
                // once.
                const Point below(onSearch.x, onSearch.y + 3 * search->getHeight());
                display().postMouseMove(onSearch);
                display().postMouseButton(onSearch, OsButton::kLeft, true);
                // The press is taken while the pointer is on the button; the drag comes after.
                display().processEvents(0);
                display().postMouseMove(below);
                display().postMouseButton(below, OsButton::kLeft, false);
                break;
            }
            }
            settle();
            for (int press = 0; press < 3; ++press) {
                click(search);
                settle();
            }
            // Ends the modal run, so that runDialog() returns and the recorded titles can be
            // compared.
            running->cancelDialog();
        };
        controller->runDialog(0x3001, u"Key Commands");
        EXPECT_EQ(selected, test.expected);
    }
}

TEST_F(KeyCommandsDialogTest, ClickingTheStoreCellOfACategoryMarksAllItsCommands)
{
    GCommandEditController* controller = build();
    controller->setStoreShown(true);
    GCommandInformer* informer = controller->getCommandInformer();
    GTree* tree = informer->getTree();
    tree->expandAll();
    GTreeEntry* transport = tree->findEntryOf(manager->findCategory("Transport"));
    ASSERT_NE(transport, nullptr);
    // One of the three commands is marked beforehand. The click on the category must then mark all
    // of them, not turn each mark over, which would clear this one.
    transport->getSubEntry(1)->setFlag(GTreeEntry::kMarked, true);
    GTreeViewer* viewer = controller->getCommandTree()->getTreeViewer();
    EXPECT_TRUE(informer->cellClicked(transport, GCommandInformer::kStoreColumn, viewer));
    for (int32_t i = 0; i < transport->countSubEntries(); ++i)
        EXPECT_TRUE(transport->getSubEntry(i)->hasFlag(GTreeEntry::kMarked)) << i;
    EXPECT_FALSE(entryOf(controller, "Edit", "Undo")->hasFlag(GTreeEntry::kMarked));
    // False tells the viewer that the click was not used, so that a press in the keys column can
    // go on to select the row.
    EXPECT_FALSE(informer->cellClicked(transport, GCommandInformer::kKeysColumn, viewer));
    // With all commands marked, the next click on the category takes the marks away again.
    EXPECT_TRUE(informer->cellClicked(transport, GCommandInformer::kStoreColumn, viewer));
    EXPECT_FALSE(transport->getSubEntry(1)->hasFlag(GTreeEntry::kMarked));
}

TEST_F(KeyCommandsDialogTest, APressInTheStoreColumnMarksTheRowAndAPressInTheKeysColumnSelectsIt)
{
    GCommandEditController* controller = build();
    controller->setStoreShown(true);
    GTreeViewer* viewer = controller->getCommandTree()->getTreeViewer();
    GTreeEntry* stop = entryOf(controller, "Transport", "Stop");
    ASSERT_NE(stop, nullptr);
    // Only rows that are shown have an index, so the categories are opened and the content size is
    // brought up to date before the row of Stop is looked up.
    viewer->getTree()->openAll(false);
    viewer->updateContentSize(true, true);
    const int32_t row = viewer->rowIndexOf(stop);
    ASSERT_GE(row, 0);
    UColumnList* columns = viewer->getColumnList();
    int32_t left = 0;
    int32_t right = 0;
    // The column is looked up by its number, not by its place on the screen, and the span gives
    // the x range to press in. The press lands 2 pixels inside the left edge and at half the row's
    // height.
    ASSERT_TRUE(columns->getColumnSpanByNumber(GCommandInformer::kStoreColumn, left, right));
    const int32_t y = viewer->rowTop(row) + viewer->getRowHeight() / 2;
    EXPECT_EQ(viewer->columnAtX(left + 2), GCommandInformer::kStoreColumn);
    EXPECT_TRUE(viewer->mouseDown(UPoint(left + 2, y)));
    EXPECT_TRUE(stop->hasFlag(GTreeEntry::kMarked));
    EXPECT_EQ(controller->getSelectedCommand(), nullptr) << "the store press selects nothing";

    ASSERT_TRUE(columns->getColumnSpanByNumber(GCommandInformer::kKeysColumn, left, right));
    EXPECT_TRUE(viewer->mouseDown(UPoint(left + 2, y)));
    // The second press only selects. The mark set by the first one must still be there.
    EXPECT_TRUE(stop->hasFlag(GTreeEntry::kMarked));
    EXPECT_EQ(selectedTitle(controller), "Stop") << "other columns select the row as before";
}

TEST_F(KeyCommandsDialogTest, TheSelectionStoreWritesOnlyMarkedCommands)
{
    GCommandEditController* controller = build();
    IPtr<FAttributes> whole = IPtr<FAttributes>::adopt(new FAttributes());
    // While the Store column is hidden, marks play no part and both categories are written.
    EXPECT_TRUE(controller->storeSelection(*whole)) << "the whole manager without the Store column";
    EXPECT_EQ(whole->getListCount(ConstString("Categories")), 2);

    // With the column shown only marked commands count. Nothing is marked yet, so the call answers
    // false and leaves the attributes empty.
    controller->setStoreShown(true);
    IPtr<FAttributes> none = IPtr<FAttributes>::adopt(new FAttributes());
    EXPECT_FALSE(controller->storeSelection(*none)) << "nothing marked";
    EXPECT_EQ(none->getListCount(ConstString("Categories")), 0);

    entryOf(controller, "Edit", "Undo")->setFlag(GTreeEntry::kMarked, true);
    entryOf(controller, "Transport", "Stop")->setFlag(GTreeEntry::kMarked, true);
    IPtr<FAttributes> marked = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(controller->storeSelection(*marked));
    ASSERT_EQ(marked->getListCount(ConstString("Categories")), 2);
    // The sub-attributes are read one after another from a remembered position, so reading is set
    // back to the start first. Each one returned is owned by the caller, hence adopt().
    marked->resetReadPositions();
    IPtr<FAttributes> edit = IPtr<FAttributes>::adopt(marked->getNextSubAttributes(ConstString("Categories")));
    ASSERT_NE(edit.get(), nullptr);
    // Edit comes first, as in the manager, and holds Undo alone, although the category has three
    // commands.
    EXPECT_EQ(std::string(edit->getString8(ConstString("Name"))), "Edit");
    EXPECT_EQ(edit->getListCount(ConstString("Commands")), 1);

    // The marked assignments come back into a manager that lost them.
    manager->unassignKeys("Edit", "Undo");
    // Undo lost both its keys above, and the stored selection must give back the default and the
    // assigned one.
    manager->restoreKeyCommands(*marked);
    EXPECT_EQ(keysOf("Edit", "Undo").size(), 2u);
}

TEST_F(KeyCommandsDialogTest, NewMacrosGetNumberedNamesAndTakeCommands)
{
    GCommandEditController* controller = build();
    // Each press needs a name not yet taken: the first gets the plain one, and the second and
    // third get a two-digit number starting at 01.
    press(controller, "newMacro");
    press(controller, "newMacro");
    press(controller, "newMacro");
    GCommandCategory* macros = manager->findCategory("Macro");
    ASSERT_NE(macros, nullptr);
    ASSERT_EQ(macros->countCommands(), 3);
    EXPECT_EQ(text8(macros->getCommand(0)->getName()), "New Command");
    EXPECT_EQ(text8(macros->getCommand(1)->getName()), "New Command 01");
    EXPECT_EQ(text8(macros->getCommand(2)->getName()), "New Command 02");

    // The cast holds because the commands in this category were all made by the "newMacro" presses
    // above.
    auto* macro = static_cast<GMacroCommand*>(macros->getCommand(2));
    GTreeViewer* macroViewer = controller->getMacroTree()->getTreeViewer();
    ASSERT_NE(macroViewer->getFocus(), nullptr);
    EXPECT_EQ(macroViewer->getFocus()->getObject(), macro) << "the new macro is selected";

    // "addToMacro" joins the two trees: it takes the command selected in the command tree and
    // appends it to the macro selected in the macro tree. The macro stays selected while the
    // command tree's selection moves from Start to Stop.
    select(controller, "Transport", "Start");
    press(controller, "addToMacro");
    select(controller, "Transport", "Stop");
    press(controller, "addToMacro");
    ASSERT_EQ(macro->countCommands(), 2);
    EXPECT_EQ(text8(macro->getCommandAt(1)->getName()), "Stop");
    GTreeEntry* macroEntry = controller->getMacroTree()->getTreeViewer()->getInformer()->getTree()->findEntryOf(macro);
    ASSERT_NE(macroEntry, nullptr);
    EXPECT_EQ(macroEntry->countSubEntries(), 2);
    // Inside a macro the title carries the category as well, unlike the plain "Start" shown in the
    // command tree.
    EXPECT_EQ(text8(controller->getMacroTree()->getTreeViewer()->getInformer()->getTitle(macro->getCommandAt(0))),
              "Transport - Start");

    // Undo may not run inside a macro.
    select(controller, "Edit", "Undo");
    // Return is queued for the message that refuses the command. The count of 2 afterwards shows
    // that nothing was appended.
    pressKey(kVkReturn);
    press(controller, "addToMacro");
    EXPECT_EQ(display().countPendingEvents(), 0) << "the refusal was shown";
    EXPECT_EQ(macro->countCommands(), 2);
}

TEST_F(KeyCommandsDialogTest, DeletingACommandInsideAMacroKeepsTheMacroAndSelectsItsNeighbour)
{
    GCommandEditController* controller = build();
    GMacroCommand* macro = manager->createMacro("Tidy", ConstString(u"Tidy"));
    ASSERT_NE(macro, nullptr);
    macro->appendCommand(manager->findCommand("Transport", "Start"));
    macro->appendCommand(manager->findCommand("Transport", "Stop"));
    // The first macro was made in the manager and not through the dialog. After this press the
    // macro tree has an entry for it, and there is a second macro for the later part of the test.
    press(controller, "newMacro");
    GTree* tree = controller->getMacroTree()->getTreeViewer()->getInformer()->getTree();
    GTreeEntry* macroEntry = tree->findEntryOf(macro);
    ASSERT_NE(macroEntry, nullptr);
    // The macro's entry is expanded and opened before its first command is shown, as that command
    // is a row below it.
    tree->expand(macroEntry);
    tree->setOpen(macroEntry, true);
    GTreeViewer* viewer = controller->getMacroTree()->getTreeViewer();
    ASSERT_TRUE(viewer->showEntry(macroEntry->getSubEntry(0), false, true, true));
    // The selected entry is a command used in the macro, so only that use is removed and no
    // question is asked. Stop moves up from index 1 to index 0 and becomes the selected entry.
    press(controller, "deleteMacro");
    ASSERT_EQ(macro->countCommands(), 1);
    EXPECT_EQ(text8(macro->getCommandAt(0)->getName()), "Stop");
    ASSERT_NE(viewer->getFocus(), nullptr);
    EXPECT_EQ(viewer->getFocus()->getObject(), macro->getCommandAt(0));
    EXPECT_NE(manager->findCommand("Macro", "Tidy"), nullptr);

    // A macro used by another asks first.
    macro->appendCommand(manager->findCommand("Macro", "New Command"));
    GTreeEntry* inner = tree->findEntryOf(manager->findCommand("Macro", "New Command"));
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(viewer->showEntry(inner, false, true, true));
    pressKey(kVkEscape);
    press(controller, "deleteMacro");
    EXPECT_NE(manager->findCommand("Macro", "New Command"), nullptr) << "Cancel keeps it";
    // The entry is looked up again, because the one found before the press may no longer be valid
    // afterwards.
    inner = tree->findEntryOf(manager->findCommand("Macro", "New Command"));
    ASSERT_TRUE(viewer->showEntry(inner, false, true, true));
    pressKey(kVkReturn);
    press(controller, "deleteMacro");
    EXPECT_EQ(manager->findCommand("Macro", "New Command"), nullptr);
    // Tidy held Stop and the deleted macro; only Stop is left.
    EXPECT_EQ(macro->countCommands(), 1) << "its use in the other macro went with it";
}

TEST_F(KeyCommandsDialogTest, ANewMacroOpensItsNameForEditingInTheMacroTree)
{
    GCommandEditController* controller = build();
    // The name field is a native edit: the dialog's views are shown in a window.
    auto* window = new UWindow(URect(100, 100, 900, 700), ConstString("Key Commands"));
    // The window releases the views added to it, and closeController() releases them too. The
    // extra reference gives each side one of its own.
    content_->addRef();
    window->addView(content_);
    ASSERT_TRUE(window->open());
    // The macro panel is hidden after building. It has to be shown first, so that the tree and its
    // name field are part of the open window.
    press(controller, "showMacros");
    press(controller, "newMacro");
    GTreeViewer* viewer = controller->getMacroTree()->getTreeViewer();
    UView* control = viewer->getEditControl();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isTypeOf("UTextEdit", true));
    auto* field = static_cast<UTextEdit*>(control);
    ASSERT_TRUE(field->isEditing());
    String text;
    field->getText(text);
    EXPECT_EQ(text8(text), "New Command");

    // Ending the edit with a commit, as Return does, passes the text on to the macro. Both its
    // name and its title must change.
    field->setText(ConstString(u"Mix Down"));
    field->endEdit(true, UTextEdit::kCommitReturn);
    GCommandCategory* macros = manager->findCategory("Macro");
    ASSERT_NE(macros, nullptr);
    ASSERT_EQ(macros->countCommands(), 1);
    EXPECT_EQ(text8(macros->getCommand(0)->getName()), "Mix Down");
    EXPECT_EQ(text8(macros->getCommand(0)->getTitle()), "Mix Down");
    window->release();
}

TEST_F(KeyCommandsDialogTest, RenamingAMacroToATakenNameIsRefused)
{
    GCommandEditController* controller = build();
    GMacroCommand* first = manager->createMacro("First", ConstString(u"First"));
    GMacroCommand* second = manager->createMacro("Second", ConstString(u"Second"));
    ASSERT_TRUE(first && second);
    // Both macros were made directly in the manager; after this press the macro tree has entries
    // for them. The macro it creates is not used further.
    press(controller, "newMacro");
    GTreeInformer* informer = controller->getMacroTree()->getTreeViewer()->getInformer();
    GTreeEntry* entry = informer->getTree()->findEntryOf(second);
    ASSERT_NE(entry, nullptr);
    // Only macros can be renamed; an ordinary command such as Undo cannot.
    EXPECT_TRUE(informer->canRename(second));
    EXPECT_FALSE(informer->canRename(manager->findCommand("Edit", "Undo")));

    pressKey(kVkReturn);
    EXPECT_FALSE(informer->renameEntry(entry, ConstString(u"First")));
    EXPECT_EQ(display().countPendingEvents(), 0) << "the refusal was shown";
    EXPECT_EQ(text8(second->getName()), "Second");
    // A macro's own name does not count as taken, so keeping it is accepted without a message, and
    // no key is queued for one.
    EXPECT_TRUE(informer->renameEntry(entry, ConstString(u"Second")));
    EXPECT_TRUE(informer->renameEntry(entry, ConstString(u"Tidy Up")));
    EXPECT_EQ(text8(second->getName()), "Tidy Up");
    EXPECT_EQ(text8(second->getTitle()), "Tidy Up");
}

TEST_F(KeyCommandsDialogTest, ShowMacrosPutsThePanelBackAndTakesItOutAgain)
{
    GCommandEditController* controller = build();
    ASSERT_TRUE(controller->areMacrosHidden());
    // The value works as a switch: 1 puts the panel in, and 0 below takes it out again.
    press(controller, "showMacros");
    EXPECT_FALSE(controller->areMacrosHidden());
    controller->getValueByName("showMacros")->editInt(0);
    EXPECT_TRUE(controller->areMacrosHidden());
}

TEST_F(KeyCommandsDialogTest, AlternateKeySetsAreStoredListedLoadedAndDeleted)
{
    // Sends settings files to a folder that belongs to the test, so that the sets stored here do
    // not touch real settings.
    SettingsSandbox sandbox;
    GCommandEditController* controller = build();
    controller->fillAlternateSetList();
    EXPECT_TRUE(rows(controller->getKeySetList()).empty());
    ASSERT_TRUE(controller->storeAlternateSet(ConstString(u"Studio")));
    EXPECT_EQ(rows(controller->getKeySetList()), (std::vector<std::string>{"Studio"}));
    // The sets lie in "Alt_Keycommands" inside the settings folder, so this name would lead to
    // "Outside.xml" one level up. That is the place checked next.
    EXPECT_FALSE(controller->storeAlternateSet(ConstString(u"../Outside"))) << "a name may not leave the folder";
    EXPECT_FALSE(std::filesystem::exists(sandbox.settingsFile("Outside.xml")));
    EXPECT_FALSE(controller->storeAlternateSet(ConstString(u"")));

    // The button asks for the name.
    pressKey(kVkEscape);
    press(controller, "storeAlternateSet");
    EXPECT_EQ(display().countPendingEvents(), 0);
    EXPECT_EQ(rows(controller->getKeySetList()), (std::vector<std::string>{"Studio"})) << "cancelled: nothing stored";
    // The name and its Return are queued first, and the name question opened by the press takes
    // them.
    typeLine("Live");
    press(controller, "storeAlternateSet");
    EXPECT_EQ(display().countPendingEvents(), 0);
    std::vector<std::string> sets = rows(controller->getKeySetList());
    // The order of the rows is not part of what is checked, so they are sorted before the
    // comparison.
    std::sort(sets.begin(), sets.end());
    EXPECT_EQ(sets, (std::vector<std::string>{"Live", "Studio"}));

    manager->unassignKeys("Edit", "Undo");
    // Either set will do here: both were stored while Undo had its two keys.
    controller->getKeySetList()->selectRow(0);
    press(controller, "loadAlternateSet");
    EXPECT_EQ(keysOf("Edit", "Undo").size(), 2u) << "the stored set gives the keys back";

    controller->setStoreShown(true);
    EXPECT_FALSE(controller->storeAlternateSet(ConstString(u"Empty"))) << "nothing marked: no file";
    EXPECT_FALSE(std::filesystem::exists(sandbox.settingsFile("Alt_Keycommands") + "/Empty.xml"));

    // Again it does not matter which set is in row 0, since only the number left is checked.
    // Return answers the question asked before deleting.
    controller->getKeySetList()->selectRow(0);
    pressKey(kVkReturn);
    press(controller, "deleteAlternateSet");
    EXPECT_EQ(rows(controller->getKeySetList()).size(), 1u);
}

TEST_F(KeyCommandsDialogTest, AKeySetThatCannotBeWrittenIsTold)
{
    SettingsSandbox sandbox;
    GCommandEditController* controller = build();
    ASSERT_TRUE(controller->storeAlternateSet(ConstString(u"Studio")));
    // A folder where the set's file belongs: the file cannot be written.
    std::filesystem::create_directories(sandbox.settingsFile("Alt_Keycommands") + "/Live.xml");
    // A set the folder got meanwhile shows only once the list is filled again.
    std::ofstream(sandbox.settingsFile("Alt_Keycommands") + "/Other.xml") << "<KeyCommands/>";
    // Return is queued for the alert that reports the failed write.
    pressKey(kVkReturn);
    EXPECT_FALSE(controller->storeAlternateSet(ConstString(u"Live")));
    EXPECT_EQ(display().countPendingEvents(), 0) << "an alert took the Return";
    EXPECT_EQ(rows(controller->getKeySetList()), (std::vector<std::string>{"Studio"})) << "the list is not refilled";
    // The failed write must leave what stood in its place untouched.
    EXPECT_TRUE(std::filesystem::is_directory(sandbox.settingsFile("Alt_Keycommands") + "/Live.xml"));
}

TEST_F(KeyCommandsDialogTest, AClickOnARowOfTheKeyListOrTheKeySetListSelectsIt)
{
    // Remove acts on the key, Load Set and Delete Set on the key set that the user picked.
    SettingsSandbox sandbox;
    GCommandEditController* controller = build();
    select(controller, "Edit", "Undo");
    ASSERT_TRUE(controller->storeAlternateSet(ConstString(u"Live")));
    ASSERT_TRUE(controller->storeAlternateSet(ConstString(u"Studio")));
    // Both lists need two rows for this: Undo brings two keys, and two sets were stored above.
    for (UStringList* list : {controller->getKeyList(), controller->getKeySetList()}) {
        SCOPED_TRACE(String(list->getName()).text8());
        ASSERT_EQ(list->countRows(), 2);
        const int32_t height = list->getRowHeight();
        // With a row height h, the point h + h / 2 is the middle of the second row: a height of 20
        // gives 30, between 20 and 40. The second click goes back to row 0, so that the selection
        // is seen to follow the click in both directions.
        list->getMatrixClient()->mouseDown(UPoint(4, height + height / 2));
        EXPECT_EQ(list->getSelection(), 1);
        list->getMatrixClient()->mouseDown(UPoint(4, height / 2));
        EXPECT_EQ(list->getSelection(), 0);
    }
}

TEST_F(KeyCommandsDialogTest, ReopeningSelectsTheCommandSelectedAtTheLastClose)
{
    GCommandEditController* controller = build();
    select(controller, "Transport", "Stop");
    closeController();
    EXPECT_EQ(text8(GCommandEditController::lastSelectedCommand().getName()), "Stop");
    controller = build();
    // build() only makes the views. The remembered command is selected when the controller hears
    // this message, which therefore has to be sent by hand here.
    FMessage open("Before Open");
    controller->notify(&open);
    EXPECT_EQ(selectedTitle(controller), "Stop");
}

TEST_F(KeyCommandsDialogTest, APreselectedCommandWinsOverTheLastCloseAndIsUsedOnce)
{
    GCommandEditController* controller = build();
    select(controller, "Transport", "Stop");
    closeController();
    // Redo is set as the command to start with while Stop is remembered from the last close, so
    // the two compete at the next opening.
    GCommand::preselectedCommand().assign(*manager->findCommand("Edit", "Redo"));
    controller = build();
    FMessage open("Before Open");
    controller->notify(&open);
    EXPECT_EQ(selectedTitle(controller), "Redo");
    EXPECT_TRUE(GCommand::preselectedCommand().getName().isEmpty());
    // This close remembers Redo. The third opening finds no preselected command any more and gets
    // Redo from the last close instead.
    closeController();
    controller = build();
    controller->notify(&open);
    EXPECT_EQ(selectedTitle(controller), "Redo");
}

TEST_F(KeyCommandsDialogTest, TheDialogRunsModallyAndItsCommandClosesIt)
{
    IPtr<RunController> controller = IPtr<RunController>::adopt(new RunController(manager));
    // Set by the reaction and checked after the run. If the reaction were not called, the
    // expectations inside it would pass unnoticed.
    bool ran = false;
    controller->onRun = [&](RunController* running) {
        ran = true;
        ASSERT_NE(running->getDialog(), nullptr);
        EXPECT_EQ(running->getCommandTree()->getWindow(), running->getDialog());
        // The command that opens the dialog is sent to the dialog while it is open. It must take
        // the command, answer 1 and close, which is also what ends this run.
        IPtr<GAction> request = IPtr<GAction>::adopt(new GAction("File", "Key Commands"));
        FMessage message("Interpret");
        message.setObject("Action", request, false);
        EXPECT_EQ(running->notify(&message), 1);
    };
    controller->runDialog(0x3001, u"Key Commands");
    EXPECT_TRUE(ran);
    EXPECT_EQ(controller->getDialog(), nullptr) << "closed";
}

TEST_F(KeyCommandsDialogTest, OkClosesTheDialogAndWritesTheSettingsFile)
{
    SettingsSandbox sandbox;
    IPtr<RunController> controller = IPtr<RunController>::adopt(new RunController(manager));
    controller->onRun = [&](RunController* running) {
        // The whole route from selecting to assigning happens inside the modal run, and "ok" then
        // ends it. The settings file must exist once runDialog() has returned true.
        running->selectCommand(manager->findCommand("Transport", "Start"));
        running->getKeyInput()->keyDown(ctrl(u'j'));
        press(running, "assignKeyCommand");
        press(running, "ok");
    };
    EXPECT_TRUE(controller->runDialog(0x3001, u"Key Commands"));
    EXPECT_TRUE(std::filesystem::exists(sandbox.settingsFile("Key Commands.xml")));
    EXPECT_EQ(keysOf("Transport", "Start").size(), 1u);
}

TEST_F(KeyCommandsDialogTest, OkTellsASettingsFileThatCannotBeWritten)
{
    SettingsSandbox sandbox;
    // A folder where the file belongs: the file cannot be written.
    std::filesystem::create_directories(sandbox.settingsFile("Key Commands.xml"));
    IPtr<RunController> controller = IPtr<RunController>::adopt(new RunController(manager));
    controller->onRun = [&](RunController* running) {
        // Return is queued only now, with the dialog already running, so it is there for the alert
        // that "ok" brings up.
        pressKey(kVkReturn);
        press(running, "ok");
        EXPECT_EQ(display().countPendingEvents(), 0) << "an alert took the Return";
    };
    // The dialog still closes with true although the file could not be written.
    EXPECT_TRUE(controller->runDialog(0x3001, u"Key Commands"));
    EXPECT_TRUE(std::filesystem::is_directory(sandbox.settingsFile("Key Commands.xml")));
}

TEST_F(KeyCommandsDialogTest, ImportAsksForAFileAndShowsTheImportedKeys)
{
    GCommandEditController* controller = build();
    select(controller, "Transport", "Start");
    // A line holds the category, the command and the key, each in quotes.
    const std::string path = writeKeyFile("\"Transport\" \"Start\" \"F2\"\r\n");

    pressKey(kVkEscape);
    press(controller, "importKeyFile");
    EXPECT_EQ(display().countPendingEvents(), 0) << "the file dialog ran";
    EXPECT_TRUE(keysOf("Transport", "Start").empty()) << "cancelled: nothing imported";
    EXPECT_FALSE(controller->isModified());

    // The path is typed into the file dialog and confirmed with Return, all queued before the
    // press that opens it.
    typeLine(path);
    press(controller, "importKeyFile");
    EXPECT_EQ(display().countPendingEvents(), 0);
    EXPECT_EQ(keysOf("Transport", "Start"), (std::vector<std::string>{"F2"}));
    EXPECT_EQ(rows(controller->getKeyList()), (std::vector<std::string>{"F2"})) << "the views follow the import";
    EXPECT_TRUE(controller->isModified());
}

TEST_F(KeyCommandsDialogTest, WithoutTheTemplateTheDialogDoesNotOpen)
{
    // TearDown() puts back the earlier description, so clearing it here does not affect other
    // tests.
    UIWizard::getGlobal()->setDescription(nullptr);
    EXPECT_FALSE(openKeyCommandsDialog());
}

// The application's File menu and command table lead to the dialog.
class KeyCommandsCommandTest : public KeyCommandsDialogTest
{
protected:
    int32_t run(const char* name, bool perform = true)
    {
        // Sends the request to the application as the menu would. With perform false the message
        // only asks whether the command can be carried out, and nothing is opened. The answer 1
        // means yes, or done.
        IPtr<GAction> request = IPtr<GAction>::adopt(new GAction("File", name));
        FMessage message(perform ? "Interpret" : "CanInterpret");
        message.setObject("Action", request, false);
        return int32_t(application->notify(&message));
    }
    // Created with the fixture object, so it already exists when SetUp() runs.
    IPtr<GApplication> application = IPtr<GApplication>::adopt(new GApplication());
};

TEST_F(KeyCommandsCommandTest, TheFileCommandRunsTheDialog)
{
    // The question alone must not open the dialog, so no key is queued for it.
    EXPECT_EQ(run("Key Commands", false), 1);
    pressKey(kVkEscape);
    EXPECT_EQ(run("Key Commands"), 1);
    EXPECT_EQ(display().countPendingEvents(), 0) << "the dialog ran and Escape closed it";
    EXPECT_EQ(UDesktop::instance()->findWindowByType(2), nullptr);

    UIWizard::getGlobal()->setDescription(nullptr);
    // The Escape stays in the queue, as there is no dialog to take it. The command still answers
    // 1, because the application handled it even though nothing opened.
    pressKey(kVkEscape);
    EXPECT_EQ(run("Key Commands"), 1);
    EXPECT_GT(display().countPendingEvents(), 0) << "without the template nothing ran";
}

TEST_F(KeyCommandsCommandTest, TheFileMenuHasPreferencesAndKeyCommandsAfterRevert)
{
    IPtr<UMenuBar> bar = IPtr<UMenuBar>::adopt(application->createMainMenu());
    // The Revert item serves as the anchor: the menu is reached through it and the other positions
    // are counted from it.
    UMenuItem* revert = application->getMenuItem(UApplication::kRevertItem);
    ASSERT_NE(revert, nullptr);
    UMenu* file = revert->getParentMenu();
    ASSERT_NE(file, nullptr);
    const int32_t at = file->indexOfItem(revert);
    // Makes sure that the three items after Revert exist before they are read.
    ASSERT_LT(at + 3, file->countItems());
    EXPECT_TRUE(file->getItem(at + 1)->isSeparator());
    EXPECT_EQ(text8(file->getItem(at + 2)->getTitle()), "Preferences...");
    EXPECT_EQ(text8(file->getItem(at + 2)->getName()), "preferences item");
    EXPECT_EQ(text8(file->getItem(at + 3)->getTitle()), "Key Commands...");
    EXPECT_NE(GCommandManager::instance()->findCommand("File", "Key Commands"), nullptr)
        << "the item's command is registered";
}

TEST_F(KeyCommandsCommandTest, TheFrameworkCommandTableGivesTheDefaultKeys)
{
    // Fills the global manager, which is separate from the fixture's own. Redo has Ctrl+Shift+Z
    // there, not the Ctrl+Y from SetUp().
    GApplication::registerCommands();
    GCommandManager* global = GCommandManager::instance();
    struct Case
    {
        const char* category;
        const char* name;
        std::vector<UKeyCode> keys;
    };
    // An empty list of keys means that the command must have no default key. Where there are
    // several, as for Delete, their order counts.
    const Case cases[] = {
        {"File", "Key Commands", {}},
        {"File", "Save New Version", {UKeyCode(u'S', 0, uint8_t(UModifier::kCtrl | UModifier::kAlt))}},
        {"Edit", "Redo", {UKeyCode(u'Z', 0, uint8_t(UModifier::kCtrl | UModifier::kShift))}},
        {"Edit", "Delete", {UKeyCode(0, 22, 0), UKeyCode(0, UKeyType::kBackspace, 0)}},
        {"Navigate", "Add Down", {UKeyCode(0, UKeyType::kDown, UModifier::kShift)}},
        {"Navigate", "Bottom", {UKeyCode(0, UKeyType::kEnd, 0)}},
    };
    for (const Case& c : cases) {
        GCommand* command = global->findCommand(c.category, c.name);
        ASSERT_NE(command, nullptr) << c.name;
        // The count is checked first, so the loop below asks only for keys that exist.
        ASSERT_EQ(command->countDefaultKeys(), int32_t(c.keys.size())) << c.name;
        for (size_t i = 0; i < c.keys.size(); ++i)
            EXPECT_TRUE(command->getDefaultKey(int32_t(i)).isEqual(c.keys[i])) << c.name << " " << i;
    }
    EXPECT_NE(global->findCategory("Navigate"), nullptr);
}


// Names the preset to store without asking.
class PresetName : public IPresetNameCallback
{
public:
    // Stands in for the question to the user. True tells the caller to go on with the name,
    // whichever target is passed.
    bool getName(CmObject* target, String& name) override
    {
        name = String(u"Mixing Keys");
        return true;
    }
};

TEST_F(KeyCommandsDialogTest, APresetHoldsTheKeysAndChoosingItGivesThemBack)
{
    SettingsSandbox sandbox;
    GCommandEditController* controller = build();
    IController* presets = controller->getSubController("Preset");
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(controller->getSubController("Preset"), presets) << "made once";
    UValue* found = presets->getValue("preset list");
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(found->isTypeOf("UPresetListValue", true));
    auto* value = static_cast<UPresetListValue*>(found);
    ASSERT_NE(value->getList(), nullptr);
    // The template's preset control shows that value, and its store button is the controller's.
    bool shown = false;
    bool storeBound = false;
    // Walks the whole view tree with a list of views still to visit. The children are added before
    // the type check, so controls inside plain container views are reached too.
    std::vector<UView*> pending{content_};
    while (!pending.empty()) {
        UView* item = pending.back();
        pending.pop_back();
        for (UView* child = item->getFirstSubView(); child; child = item->getNextSubView(child))
            pending.push_back(child);
        if (!item->isTypeOf("UControl", true))
            continue;
        UValue* bound = static_cast<UControl*>(item)->getValue();
        shown = shown || (item->isTypeOf("UPresetOptionMenu", true) && bound == value);
        storeBound = storeBound || bound == presets->getValue("store preset");
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(storeBound);
    PresetName name;
    // The value is given a pointer to a local object, which has to live until storePreset() has
    // asked it for the name.
    value->setNameCallback(&name);

    const size_t keys = keysOf("Edit", "Undo").size();
    ASSERT_GT(keys, 0u);
    ASSERT_TRUE(value->storePreset(nullptr));
    // Storing also chooses the new preset, so the value now holds its index.
    ASSERT_GE(value->getInt(), 0);
    const int32_t stored = value->getInt();

    manager->unassignKeys("Edit", "Undo");
    ASSERT_TRUE(keysOf("Edit", "Undo").empty());
    // The value leaves the stored preset while it is not live, so the move to -1 is not acted on.
    // Setting the stored index again is then a real change, made live, and that is what applies
    // the preset.
    value->setLive(false);
    value->setInt(-1);
    value->setLive(true);
    value->setInt(stored);
    EXPECT_EQ(keysOf("Edit", "Undo").size(), keys) << "the preset gives the keys back";
    EXPECT_EQ(value->getInt(), stored) << "the preset taken stays chosen";
}

// The controller answers whether it took a preset: a set of keys it gave the manager, or
// something that is no set, which changes nothing.
TEST_F(KeyCommandsDialogTest, APresetOfKeysIsAnsweredTakenAndAnythingElseRefused)
{
    SettingsSandbox sandbox;
    GCommandEditController* controller = build();
    IPtr<CmObject> preset = IPtr<CmObject>::adopt(controller->createPresetObject(nullptr));
    ASSERT_TRUE(preset);
    // The keys are noted before they are removed, so the whole list can be compared after the
    // preset is applied, not just its length.
    const std::vector<std::string> keys = keysOf("Edit", "Undo");
    ASSERT_FALSE(keys.empty());
    manager->unassignKeys("Edit", "Undo");
    EXPECT_TRUE(controller->applyPresetObject(nullptr, preset.get()));
    EXPECT_EQ(keysOf("Edit", "Undo"), keys);

    manager->unassignKeys("Edit", "Undo");
    IPtr<CmObject> other = IPtr<CmObject>::adopt(new GCommandManager());
    // One refused object is null and the other is a manager, an object but no preset. Undo's keys
    // were removed beforehand, so an object applied by mistake would show up as keys coming back.
    // The cast gives both items of the list the same type.
    for (CmObject* refused : {static_cast<CmObject*>(nullptr), other.get()}) {
        EXPECT_FALSE(controller->applyPresetObject(nullptr, refused));
        EXPECT_TRUE(keysOf("Edit", "Undo").empty());
    }
}

} // namespace
} // namespace vorn
