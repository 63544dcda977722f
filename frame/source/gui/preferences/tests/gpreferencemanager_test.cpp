// Tests of the preferences tree: folders by translated titles, their order, look-ups, the
// process's manager, the preferences commands, configurations, the defaults and "pref:" look-ups.
#include "gui/preferences/gpreferencemanager.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/udesktop.h"
#include "gui/controls/upopupwindow.h"
#include "gui/graphics/urect.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/view/uview.h"
#include "gui/values/unumericvalue.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Drives the preferences tree through its public calls: preferences are added under title paths,
// then found, stepped by command messages, stored in configurations or exchanged with the defaults
// pool. Much of the state is shared by the whole process, namely the global manager, the command
// manager, the desktop's windows and the defaults pool. Each test therefore has to release its
// manager, and the fixtures take out the commands and notices they caused. The tests keep raw
// pointers to preferences, which are valid as long as the tree that took them over exists.
std::u16string titleOf(const GPreferenceManager::Entry& entry) { return entry.displayTitle().text16(); }

TEST(GPreferenceManager, SharesFoldersOfTheSameTitlesAndAppendsNewOnes)
{
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
    const char16_t* const general[] = {u"General", nullptr};
    const char16_t* const editing[] = {u"Editing", u"Controls", nullptr};
    // The new object's reference passes to the tree with addPreference; the raw pointer is kept
    // for comparisons and must not be released here.
    auto* language = new GPreferenceValue(GPreferenceValue::kOptionMenu, u"Language", nullptr);
    ASSERT_TRUE(manager->addPreference(language, general, "b", false));
    ASSERT_TRUE(manager->addPreference(new GPreferenceValue(GPreferenceValue::kCheckBox, u"Knob Mode", nullptr),
                                       editing, nullptr, false));
    // This call names General a second time. The folder has to be found again, so the root ends
    // with two children and General holds both Language and Page.
    ASSERT_TRUE(manager->addPreference(new GPreference(u"Page"), general, nullptr, false));

    const GPreferenceManager::Entry& root = manager->getRoot();
    EXPECT_EQ(titleOf(root), u"Preferences");
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(titleOf(*root.children[0]), u"General");
    EXPECT_EQ(titleOf(*root.children[1]), u"Editing");
    const GPreferenceManager::Entry& folder = *root.children[0];
    ASSERT_EQ(folder.children.size(), 2u);
    EXPECT_EQ(folder.children[0]->preference.get(), language);
    EXPECT_FALSE(folder.children[0]->container) << "a page item";
    EXPECT_TRUE(folder.children[1]->container) << "a page of its own";
    EXPECT_EQ(titleOf(*folder.children[1]), u"Page");
    EXPECT_EQ(std::string(language->getName().text8()), "b");
    // A count of 1 shows that addPreference took over the caller's reference instead of adding
    // another, which would leak the preference.
    EXPECT_EQ(language->getRefCount(), 1) << "the tree holds the only reference";

    const char16_t* const languagePath[] = {u"General", u"Language", nullptr};
    EXPECT_EQ(manager->findObject(languagePath), language);
    const char16_t* const knobPath[] = {u"Editing", u"Controls", u"Knob Mode", nullptr};
    ASSERT_TRUE(manager->findObject(knobPath));
    EXPECT_TRUE(manager->findObject(knobPath)->isA("GPreferenceValue"));
    // Titles are compared with case, so "general" does not find the folder "General".
    const char16_t* const wrongCase[] = {u"general", u"Language", nullptr};
    EXPECT_EQ(manager->findObject(wrongCase), nullptr);
    EXPECT_EQ(manager->findFolder(wrongCase, false), nullptr);
    EXPECT_EQ(root.children.size(), 2u) << "a look-up makes no folder";
    // A null path means the root for a folder look-up. For an object look-up it names no
    // preference and gives null.
    EXPECT_EQ(manager->findFolder(nullptr, false), &root);
    EXPECT_EQ(manager->findObject(nullptr), nullptr);
}

TEST(GPreferenceManager, AddingNoPreferenceFails)
{
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
    const char16_t* const general[] = {u"General", nullptr};
    // The refusal has to come before the folder is made, or General would be left behind empty.
    EXPECT_FALSE(manager->addPreference(nullptr, general, nullptr, false));
    EXPECT_TRUE(manager->getRoot().children.empty());
}

TEST(GPreferenceManager, TheFirstManagerIsTheProcessManagerUntilItGoes)
{
    // This holds only when earlier tests have let go of their managers, since the global one is
    // shared by the process.
    ASSERT_EQ(GPreferenceManager::global(), nullptr);
    {
        IPtr<GPreferenceManager> first = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
        IPtr<GPreferenceManager> second = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
        EXPECT_EQ(GPreferenceManager::global(), first.get());
        first->setPresetsEnabled(true);
        // The clone is made while the first manager is global. It shares the tree by address and
        // takes over the presets setting.
        IPtr<GPreferenceManager> copy = IPtr<GPreferenceManager>::adopt(static_cast<GPreferenceManager*>(first->clone()));
        EXPECT_EQ(&copy->getRoot(), &first->getRoot()) << "copies share the tree";
        EXPECT_TRUE(copy->arePresetsEnabled());
        // The second manager and the copy are still alive here, yet neither moves up to be the
        // global manager.
        first = nullptr;
        EXPECT_EQ(GPreferenceManager::global(), nullptr);
    }
    // A manager made by name through the class factory also becomes the global one, since no other
    // manager exists at this point.
    FUnknown* made = ClassFactory::instance()->createInstanceByName("GPreferenceManager");
    CmObject* object = toCmObject(made);
    ASSERT_TRUE(object && object->isA("GPreferenceManager"));
    EXPECT_EQ(GPreferenceManager::global(), object);
    // The factory's object came with a reference for the caller; releasing it destroys the manager
    // and clears the global pointer.
    made->release();
    EXPECT_EQ(GPreferenceManager::global(), nullptr);
}

// Sends the action of the category and name to the manager as the message.
int64_t send(GPreferenceManager& manager, const char* id, const char* category, const char* name)
{
    // The action has to stay alive until notify returns, as the manager reads category and name
    // from it.
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction(category, name));
    action->setTitle(ConstString(name));
    FMessage message(id);
    message.setObject("Action", action.get(), false);
    return manager.notify(&message);
}

// A manager with commands enabled that takes its commands out of the command manager again.
class PreferenceCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The windows that are open before the test are remembered, so that TearDown can tell the
        // notices from them.
        before = UDesktop::instance()->getWindows();
        manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
        manager->setCommandsEnabled(true);
    }
    void TearDown() override
    {
        // The commands are registered with the process-wide command manager under "folder -
        // title". The list covers the names used by all tests of this fixture, so some may be
        // missing in a given test.
        for (const char* name : {"Editing - Snap", "Editing - Mode", "Editing - Quiet"})
            GCommandManager::instance()->removeCommand("Preferences", name);
        manager = nullptr;
        // The commands' notices are pop-ups that would time out in a later test's idle pass and
        // hide that test's tool tip as they close: they go with this test.
        for (UWindow* window : std::vector<UWindow*>(UDesktop::instance()->getWindows()))
            if (std::find(before.begin(), before.end(), window) == before.end())
                window->cancel();
        // The loop above runs over a copy of the window list because cancel can change the list
        // itself. Afterwards exactly the earlier windows must remain, in their old order.
        EXPECT_EQ(UDesktop::instance()->getWindows(), before);
    }
    IPtr<GPreferenceManager> manager;
    std::vector<UWindow*> before;
};

TEST_F(PreferenceCommands, CheckBoxAndOptionMenuBecomeCommandsThatStepThem)
{
    const char16_t* const editing[] = {u"Editing", nullptr};
    auto* snap = new GPreferenceValue(GPreferenceValue::kCheckBox, u"Snap", nullptr);
    // The range 0 to 2 gives the menu three positions, enough to tell a step from a wrap.
    auto* mode = new GPreferenceValue(GPreferenceValue::kOptionMenu, u"Mode", new UIntValue(0, 2));
    auto* quiet = new GPreferenceValue(GPreferenceValue::kCheckBox, u"Quiet", nullptr);
    auto* number = new GPreferenceValue(GPreferenceValue::kNumberBox, u"Count", nullptr);
    ASSERT_TRUE(manager->addPreference(snap, editing, nullptr, false));
    ASSERT_TRUE(manager->addPreference(mode, editing, nullptr, false));
    // The last argument is true, which keeps this check box from becoming a command although its
    // kind would allow one.
    ASSERT_TRUE(manager->addPreference(quiet, editing, nullptr, true));
    ASSERT_TRUE(manager->addPreference(number, editing, nullptr, false));

    EXPECT_EQ(std::string(snap->getCommandName().text8()), "Editing - Snap");
    GCommand* command = GCommandManager::instance()->findCommand("Preferences", "Editing - Snap");
    ASSERT_TRUE(command);
    EXPECT_TRUE(GCommandManager::instance()->findCommand("Preferences", "Editing - Mode"));
    EXPECT_FALSE(GCommandManager::instance()->findCommand("Preferences", "Editing - Quiet")) << "no-command flag";
    EXPECT_TRUE(quiet->getCommandName().isEmpty());
    EXPECT_TRUE(number->getCommandName().isEmpty()) << "only switches and choices are commands";

    // CanInterpret must only answer. The next message is the first one to step the switch, from 0
    // to 1; had this one toggled it too, the value would be back at 0.
    EXPECT_EQ(send(*manager, "CanInterpret", "Preferences", "Editing - Snap"), 1);
    EXPECT_EQ(send(*manager, "Interpret", "Preferences", "Editing - Snap"), 1);
    EXPECT_EQ(snap->getValue()->getInt(), 1);
    EXPECT_EQ(send(*manager, "Interpret", "Preferences", "Editing - Snap"), 1);
    EXPECT_EQ(snap->getValue()->getInt(), 0) << "twice returns the switch to where it was";

    // The menu starts at 0, so three steps give 1, 2 and then 0 again.
    const int32_t expected[] = {1, 2, 0};
    for (int32_t value : expected) {
        EXPECT_EQ(send(*manager, "Interpret", "Preferences", "Editing - Mode"), 1);
        EXPECT_EQ(mode->getValue()->getInt(), value) << "the last entry wraps to the first";
    }
}

TEST_F(PreferenceCommands, AnswersOnlyItsOwnCommandsAndLeavesEditedPreferencesAlone)
{
    const char16_t* const editing[] = {u"Editing", nullptr};
    auto* snap = new GPreferenceValue(GPreferenceValue::kCheckBox, u"Snap", nullptr);
    ASSERT_TRUE(manager->addPreference(snap, editing, nullptr, false));
    // These four messages each miss one condition: a known command name, the category
    // "Preferences", a message the manager interprets, and an attached action. Each must be
    // answered with 0.
    EXPECT_EQ(send(*manager, "Interpret", "Preferences", "Editing - Nothing"), 0);
    EXPECT_EQ(send(*manager, "Interpret", "Edit", "Editing - Snap"), 0);
    EXPECT_EQ(send(*manager, "Perform", "Preferences", "Editing - Snap"), 0);
    FMessage noAction("Interpret");
    EXPECT_EQ(manager->notify(&noAction), 0);

    // The temporary pointer releases the row at the end of this statement. The preference still
    // counts as being edited, because its edit copy stays until endEdit.
    IPtr<UView>::adopt(snap->createEditor(URect()));
    // The answer is 1 because the command is known, even though the step is refused and the value
    // stays at 0.
    EXPECT_EQ(send(*manager, "Interpret", "Preferences", "Editing - Snap"), 1);
    EXPECT_EQ(snap->getValue()->getInt(), 0) << "the dialog edits it";
    snap->endEdit();
    EXPECT_EQ(send(*manager, "Interpret", "Preferences", "Editing - Snap"), 1);
    EXPECT_EQ(snap->getValue()->getInt(), 1);
}

// Commands on a headless display, where the notices show.
class PreferenceNotices : public controllertest::ScriptedControllerTest
{
protected:
    PreferenceNotices() : manager(IPtr<GPreferenceManager>::adopt(new GPreferenceManager))
    {
        // Commands must be enabled before preferences are added, as these tests expect
        // addPreference to make the commands.
        manager->setCommandsEnabled(true);
    }
    ~PreferenceNotices() override
    {
        for (const char* name : {"Editing - Snap", "Editing - Mode"})
            GCommandManager::instance()->removeCommand("Preferences", name);
        // The manager is let go here, before the base class takes down the display on which its
        // notices were shown.
        manager = nullptr;
    }
    // The text of the notice shown now; empty when none shows.
    std::u16string notice()
    {
        // A notice is recognized as a pop-up window with a subview, whose name carries the text.
        // The first such window is taken, which is enough while a new notice replaces the old one.
        for (UWindow* window : UDesktop::instance()->getWindows())
            if (window->isTypeOf("UPopupWindow", true) && window->getFirstSubView())
                return window->getFirstSubView()->getName().text16();
        return u"";
    }
    IPtr<GPreferenceManager> manager;
};

TEST_F(PreferenceNotices, EachStepShowsItsNoticeForItsTime)
{
    const char16_t* const editing[] = {u"Editing", nullptr};
    auto* snap = new GPreferenceValue(GPreferenceValue::kCheckBox, u"Snap", nullptr);
    auto* mode = new GPreferenceValue(GPreferenceValue::kOptionMenu, u"Mode", new UIntValue(0, 2));
    ASSERT_TRUE(manager->addPreference(snap, editing, nullptr, false));
    ASSERT_TRUE(manager->addPreference(mode, editing, nullptr, false));
    // The steps build on one another: Snap goes from 0 to 1 and back, Mode from 0 to 1. The last
    // command has no preference, so it is answered with 0 and still gets a notice, with the
    // neutral word "Changed".
    const struct
    {
        const char* command;
        int64_t answer;
        const char16_t* text;
    } steps[] = {
        {"Editing - Snap", 1, u"Activated: Editing - Snap"},
        {"Editing - Snap", 1, u"Deactivated: Editing - Snap"},
        {"Editing - Mode", 1, u"Editing - Mode: 1"},
        {"Editing - Gone", 0, u"Changed: Editing - Gone"},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(send(*manager, "Interpret", "Preferences", step.command), step.answer) << step.command;
        EXPECT_EQ(notice(), step.text) << step.command;
    }
    // Four notices were shown in a row, so a count of 1 means that the earlier three were closed.
    int popups = 0;
    for (UWindow* window : UDesktop::instance()->getWindows())
        popups += window->isTypeOf("UPopupWindow", true) ? 1 : 0;
    EXPECT_EQ(popups, 1) << "a notice replaces the one before";

    // The time counts from the last notice. At 2100 ms the idle pass must keep it; 200 ms later,
    // at 2300 ms, the next pass must close it. The notice goes in an idle pass, so sleeping alone
    // would not do.
    loop().sleep(2100);
    controller().idle(false);
    EXPECT_EQ(notice(), u"Changed: Editing - Gone") << "still shown before 2200 ms";
    loop().sleep(200);
    controller().idle(false);
    EXPECT_EQ(notice(), u"") << "gone after 2200 ms";
}

TEST_F(PreferenceNotices, AStepRefusedWhileTheDialogEditsShowsNoNotice)
{
    const char16_t* const editing[] = {u"Editing", nullptr};
    auto* snap = new GPreferenceValue(GPreferenceValue::kCheckBox, u"Snap", nullptr);
    ASSERT_TRUE(manager->addPreference(snap, editing, nullptr, false));
    // The row is held in a variable here, and the edit copy made with it is what makes the step
    // fail.
    IPtr<UView> row = IPtr<UView>::adopt(snap->createEditor(URect(0, 0, 100, 20)));
    // stepForCommand gives -1 while the dialog edits, so there is no new value to announce. The
    // message itself still counts as handled.
    EXPECT_EQ(send(*manager, "Interpret", "Preferences", "Editing - Snap"), 1);
    EXPECT_EQ(notice(), u"");
    snap->endEdit();
}

TEST_F(PreferenceCommands, TheManagerIsAHandlerOfTheCommandManagerWhileEnabled)
{
    const char16_t* const editing[] = {u"Editing", nullptr};
    auto* snap = new GPreferenceValue(GPreferenceValue::kCheckBox, u"Snap", nullptr);
    ASSERT_TRUE(manager->addPreference(snap, editing, nullptr, false));
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Preferences", "Editing - Snap"));
    FMessage message("Interpret");
    message.setObject("Action", action.get(), false);
    // The message goes through the command manager this time instead of straight to the manager,
    // which shows that enabling commands registered it as a handler.
    EXPECT_EQ(GCommandManager::instance()->dispatchToHandlers(&message), 1);
    EXPECT_EQ(snap->getValue()->getInt(), 1);
    // Disabling takes the manager out of the handlers at once. The same message then finds nobody
    // to answer it, and the switch keeps its 1.
    manager->setCommandsEnabled(false);
    EXPECT_EQ(GCommandManager::instance()->dispatchToHandlers(&message), 0);
    EXPECT_EQ(snap->getValue()->getInt(), 1);
}

// Three bound switches in two folders, with a configuration key each.
struct ConfiguredTree
{
    ConfiguredTree()
    {
        const char16_t* const general[] = {u"General", nullptr};
        const char16_t* const editing[] = {u"Editing", nullptr};
        for (int32_t i = 0; i < 3; ++i) {
            // The switches share one title, two of them even in the same folder. Equal titles
            // merge folders but not preferences, so all three stay separate.
            switches[i] = new GPreferenceValue(GPreferenceValue::kCheckBox, u"Switch", nullptr);
            // setKey leaves the section empty, so the configuration key is the bare key, such as
            // "Switch0".
            switches[i]->setKey(("Switch" + std::to_string(i)).c_str());
            // Switches 0 and 1 go to General and switch 2 to Editing, which makes Editing the
            // root's second child.
            manager->addPreference(switches[i], i < 2 ? general : editing, nullptr, false);
        }
    }
    // This initializer runs before the constructor's body, which already adds to the manager.
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
    // These pointers do not own the switches; the tree does, so they are good for as long as the
    // manager is.
    GPreferenceValue* switches[3] = {};
};

TEST(GPreferenceManager, ConfigurationsStoreAndRestoreThePreferences)
{
    ConfiguredTree tree;
    tree.switches[0]->getValue()->setInt(1);
    tree.switches[2]->getValue()->setInt(1);
    IPtr<FAttributes> storedSet = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributes& stored = *storedSet;
    ASSERT_TRUE(tree.manager->store(stored));
    // All live values are cleared after storing, so the ones found later can only come from the
    // configuration.
    for (GPreferenceValue* preference : tree.switches)
        preference->getValue()->setInt(0);

    // No edit copy exists, so the restored values go into the live values directly. Switch 1 was
    // stored as 0 and is marked as editing too, although its value does not change.
    ASSERT_TRUE(tree.manager->restore(stored));
    EXPECT_EQ(tree.switches[0]->getValue()->getInt(), 1);
    EXPECT_EQ(tree.switches[1]->getValue()->getInt(), 0);
    EXPECT_EQ(tree.switches[2]->getValue()->getInt(), 1);
    for (GPreferenceValue* preference : tree.switches)
        EXPECT_TRUE(preference->isEditing()) << "restored preferences are applied by Apply or OK";
}

TEST(GPreferenceManager, MarkedOnlyConfigurationsHoldTheMarkedFolders)
{
    ConfiguredTree tree;
    tree.manager->setStoreMarkedOnly(true);
    for (GPreferenceValue* preference : tree.switches)
        preference->getValue()->setInt(1);
    IPtr<FAttributes> nothingMarkedSet = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributes& nothingMarked = *nothingMarkedSet;
    // Storing succeeds even when no folder is marked; the configuration simply has no entry for
    // any switch.
    ASSERT_TRUE(tree.manager->store(nothingMarked));
    for (const char* key : {"Switch0", "Switch1", "Switch2"})
        EXPECT_FALSE(nothingMarked.getAttributes(key)) << key;

    // The second child of the root is Editing. Marking it lets Switch2 through and keeps the two
    // switches of General out.
    tree.manager->getRoot().children[1]->marked = true;
    IPtr<FAttributes> editingOnlySet = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributes& editingOnly = *editingOnlySet;
    ASSERT_TRUE(tree.manager->store(editingOnly));
    EXPECT_FALSE(editingOnly.getAttributes("Switch0"));
    EXPECT_TRUE(editingOnly.getAttributes("Switch2"));

    for (GPreferenceValue* preference : tree.switches)
        preference->getValue()->setInt(0);
    // The live values are 0 here and were 1 when this configuration was made, so a value that had
    // slipped into it would show. A preference without an entry must not be marked as editing
    // either.
    ASSERT_TRUE(tree.manager->restore(nothingMarked));
    for (GPreferenceValue* preference : tree.switches) {
        EXPECT_EQ(preference->getValue()->getInt(), 0) << "restoring an empty configuration changes nothing";
        EXPECT_FALSE(preference->isEditing());
    }
}

TEST(GPreferenceManager, ApplyEditsAppliesOnlyTheEditedPreferences)
{
    ConfiguredTree tree;
    for (GPreferenceValue* preference : tree.switches) {
        // The row is released at once; only the edit copy that createEditor makes is needed for
        // the next line.
        IPtr<UView>::adopt(preference->createEditor(URect()));
        preference->getEditValue()->setInt(1);
    }
    // Every switch now has an edit copy with 1, but just the first is marked as editing.
    // applyEdits goes by that mark, so switch 1 keeps its live value 0.
    tree.switches[0]->setEditing(true);
    tree.manager->applyEdits();
    EXPECT_EQ(tree.switches[0]->getValue()->getInt(), 1);
    EXPECT_EQ(tree.switches[1]->getValue()->getInt(), 0);
    std::vector<GPreference*> general;
    const char16_t* const path[] = {u"General", nullptr};
    // The preferences come in the order in which they were added to the folder. A path that does
    // not exist gives false.
    EXPECT_TRUE(tree.manager->collectObjects(path, general));
    EXPECT_EQ(general, (std::vector<GPreference*>{tree.switches[0], tree.switches[1]}));
    std::vector<GPreference*> none;
    const char16_t* const missing[] = {u"Missing", nullptr};
    EXPECT_FALSE(tree.manager->collectObjects(missing, none));
}

TEST(GPreferenceManager, DefaultsPoolLoadsAndStoresEveryPreference)
{
    constexpr const char* kSection = "PreferenceManagerTest";
    // The callback refers to this variable, so it is declared outside the block and outlives the
    // manager with its preference.
    int32_t setting = 7;
    {
        IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
        auto* count = new GPreferenceValue(
            GPreferenceValue::kNumberBox, u"Count",
            [&setting](UValue* value, int32_t reason) {
                if (reason == GPreferenceValue::kApplySetting)
                    setting = value->getInt();
                else
                    value->setInt(setting);
            },
            1, new UIntValue(0, 100));
        // The constructor has already called the callback to show the setting, so the live value
        // is 7 by now and bind registers that number for the missing key.
        count->bind(kSection, "Count");
        const char16_t* const general[] = {u"General", nullptr};
        ASSERT_TRUE(manager->addPreference(count, general, nullptr, false));
        FDefaults* section = FDefaultPool::instance().getSection(kSection, 0, false);
        ASSERT_TRUE(section);
        EXPECT_EQ(section->getInt("Count"), 7) << "bind registers the current value";

        const std::vector<FDefaultPool::Callback>& beforeSave = FDefaultPool::getBeforeSaveCallbacks();
        // The pool has to know storeAll as a callback to run before saving, or changes of the
        // settings would not reach the saved defaults.
        EXPECT_NE(std::find(beforeSave.begin(), beforeSave.end(), &GPreferenceManager::storeAll), beforeSave.end());
        // The setting is changed without telling the preference, whose live value is still 7.
        // Storing must therefore read the real setting, and 12 ends up under the key.
        setting = 12;
        GPreferenceManager::storeAll();
        EXPECT_EQ(section->getInt("Count"), 12);

        // The opposite direction: 40 is put into the pool, and loading must carry it to the real
        // setting and to the live value.
        section->setInt("Count", 40);
        GPreferenceManager::loadAll();
        EXPECT_EQ(setting, 40);
        EXPECT_EQ(count->getValue()->getInt(), 40);
    }
    // The manager went with the block above. The pool now holds 3, and loadAll must leave the
    // setting at 40 because there is no tree to load into.
    FDefaultPool::instance().getSection(kSection, 0, false)->setInt("Count", 3);
    GPreferenceManager::loadAll();
    EXPECT_EQ(setting, 40) << "nothing is loaded while no manager exists";
    FDefaultPool::instance().removeSection(kSection, 0);
}

TEST(GPreferenceValueAccessor, PrefReferencesNameLiveValues)
{
    // Look-ups go through the global manager, so without one the answer is null even for a
    // well-formed reference.
    EXPECT_EQ(GPreferenceValueAccessor::getValue("pref:Editing:Controls:Knob Mode"), nullptr) << "no manager";
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
    const char16_t* const controls[] = {u"Editing", u"Controls", nullptr};
    auto* knob = new GPreferenceValue(GPreferenceValue::kOptionMenu, u"Knob Mode", nullptr);
    ASSERT_TRUE(manager->addPreference(knob, controls, nullptr, false));
    ASSERT_TRUE(manager->addPreference(new GPreference(u"Page"), controls, nullptr, false));

    // Blanks around a part and empty parts between colons are ignored, so the second row finds the
    // same preference as the first. A folder, a page without a value, an unknown title, a missing
    // or differently written prefix and a null reference all give null.
    const struct
    {
        const char* reference;
        bool found;
    } cases[] = {
        {"pref:Editing:Controls:Knob Mode", true},
        {"pref: Editing ::Controls: Knob Mode ", true},
        {"pref:", false},
        {"pref:Editing:Controls", false},
        {"pref:Editing:Controls:Page", false},
        {"pref:Editing:Controls:Missing", false},
        {"Pref:Editing:Controls:Knob Mode", false},
        {"Editing:Controls:Knob Mode", false},
        {nullptr, false},
    };
    // Pointers are compared, so a found reference must give the live value itself and not a copy
    // of it.
    for (const auto& row : cases)
        EXPECT_EQ(GPreferenceValueAccessor::getValue(row.reference), row.found ? knob->getValue() : nullptr)
            << (row.reference ? row.reference : "null");
}

} // namespace
} // namespace vorn
