// Tests of the workspace commands and menus: the command table, the menu and command answers
// with the workspaces on and off, workspace numbers by position or by ID, the Workspaces menu
// with its nine items and "More...", the window-list menu's title, and "Workspace X" typed.
#include "gui/workspace/uwindowmanager.h"

#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/app/uapplication.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/workspace/uwindowlayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

std::string text8(const FString& text) { return String(text).text8(); }

class WorkspaceCommands : public shelltest::ShellTest
{
protected:
    WorkspaceCommands() : manager(UWindowManager::instance())
    {
        clearWorkspaces();
        manager.initialize();
        manager.setWorkspacesEnabled(true);
    }
    ~WorkspaceCommands() override
    {
        manager.setWorkspacesEnabled(false);
        manager.setUseLayoutIDs(false);
        clearWorkspaces();
        // An initialised manager would give the window menus of later tests a Workspaces submenu.
        UWindowManager::releaseInstance();
    }
    void clearWorkspaces()
    {
        IPtr<FAttributes> none = IPtr<FAttributes>::adopt(new FAttributes);
        none->setObject("Workspaces", new FAttributes, true);
        manager.restoreWorkspaces(*none);
        manager.clearModified();
    }
    // The workspaces "Workspace 1" to "Workspace n"; the last made is active.
    void makeWorkspaces(int count)
    {
        for (int i = 0; i < count; ++i)
            manager.newWorkspace();
    }
    int64_t select(int32_t tag)
    {
        FMessage message("MenuSelect");
        message.setInt("Tag", tag);
        return manager.notify(&message);
    }
    int64_t interpret(const char* category, const char* name)
    {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction(category, name));
        FMessage message("Interpret");
        message.setObject("Action", action.get(), false);
        return manager.notify(&message);
    }

    UWindowManager& manager;
};

TEST_F(WorkspaceCommands, TheCommandTableHoldsTheThirteenCommandsWithTheirKeys)
{
    GCommandManager* commands = GCommandManager::instance();
    const struct
    {
        const char* name;
        UKeyCode key;
    } rows[] = {
        {"New", UKeyCode(0, UKeyType::kPad0, UModifier::kCtrl)},
        {"Lock/Unlock Active Workspace", UKeyCode(0, UKeyType::kPad0, UModifier::kAlt)},
        {"Organize", UKeyCode(u'W', 0, 0)},
        {"Workspace 1", UKeyCode(0, UKeyType::kPad0 + 1, UModifier::kAlt)},
        {"Workspace 9", UKeyCode(0, UKeyType::kPad0 + 9, UModifier::kAlt)},
        {"Workspace X", UKeyCode(0, UKeyType::kPad0, UModifier::kAlt | UModifier::kCtrl)},
    };
    for (const auto& row : rows) {
        GCommand* command = commands->findCommand("Workspaces", row.name);
        ASSERT_NE(command, nullptr) << row.name;
        ASSERT_GE(command->countDefaultKeys(), 1) << row.name;
        EXPECT_TRUE(command->getDefaultKey(0).isEqual(row.key)) << row.name;
    }
    for (int n = 2; n <= 8; ++n)
        EXPECT_NE(commands->findCommand("Workspaces", ("Workspace " + std::to_string(n)).c_str()), nullptr);
}

TEST_F(WorkspaceCommands, WithoutAProjectNothingIsAnswered)
{
    makeWorkspaces(2);
    manager.setWorkspacesEnabled(false);
    for (int32_t tag : {2, 1025, 1026, 2048})
        EXPECT_EQ(select(tag), -1) << tag;
    EXPECT_EQ(interpret("Workspaces", "Workspace 1"), 0);
    EXPECT_EQ(interpret("Workspaces", "New"), 0);
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 1);
    EXPECT_EQ(manager.countWorkspaces(), 2);
}

// A key runs a command whatever its enabled query answers: the query says what a run would do,
// enabled while a project is open and disabled without one, and carries nothing out.
TEST_F(WorkspaceCommands, TheCommandsShowAsEnabledExactlyWhenTheyRun)
{
    makeWorkspaces(2);
    // Recapture and a preset number want a preset there, the active one for recapture.
    const int32_t preset = manager.newLayout();
    ASSERT_GE(preset, 0);
    GCommandManager* commands = GCommandManager::instance();
    const struct
    {
        const char* category;
        const char* name;
        bool known;
    } cases[] = {
        {"Workspaces", "New", true},          {"Workspaces", "Lock/Unlock Active Workspace", true},
        {"Workspaces", "Organize", true},     {"Workspaces", "Workspace 1", true},
        {"Workspaces", "Workspace X", true},  {"Window Layout", "Recapture", true},
        {"Window Layout", "Layout 1", true},  {"Workspaces", "Other", false},
    };
    for (bool open : {true, false}) {
        manager.setWorkspacesEnabled(open);
        for (const auto& c : cases) {
            IPtr<GAction> action = IPtr<GAction>::adopt(new GAction(c.category, c.name));
            FMessage query("CanInterpret");
            query.setObject("Action", action.get(), false);
            EXPECT_EQ(manager.notify(&query), open && c.known ? 1 : 0) << c.category << "/" << c.name << open;
            EXPECT_EQ(manager.getActiveWorkspaceIndex(), 1) << "asking runs nothing: " << c.name;
            EXPECT_EQ(manager.countWorkspaces(), 2) << c.name;
            EXPECT_FALSE(manager.getWorkspace(1)->getFlags() & UWindowLayout::kLocked) << c.name;
        }
        GCommand* command = commands->findCommand("Workspaces", "Workspace 1");
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->canExecute(), open) << "through the global dispatch, as a menu asks";
    }
    EXPECT_TRUE(manager.removeLayout(preset));
}

// A command that would do nothing shows as disabled, as the Workspaces menu's lock item does
// without an active workspace, and run it answers so too: a number naming no workspace or preset,
// the lock with no active workspace, recapture with no active preset.
TEST_F(WorkspaceCommands, ACommandThatWouldDoNothingShowsAsDisabled)
{
    const auto query = [this](const char* category, const std::string& name) {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction(category, name.c_str()));
        FMessage message("CanInterpret");
        message.setObject("Action", action.get(), false);
        return manager.notify(&message);
    };
    const std::string beyond = "Layout " + std::to_string(manager.countLayouts() + 1);
    const struct
    {
        const char* category;
        std::string name;
        int64_t none;
        int64_t some;
    } cases[] = {
        {"Workspaces", "Lock/Unlock Active Workspace", -1, 1},
        {"Workspaces", "Workspace 1", -1, 1},
        {"Workspaces", "Workspace", -1, 1},
        {"Workspaces", "Workspace 3", -1, -1},
        {"Workspaces", "New", 1, 1},
        {"Window Layout", "Recapture", -1, 1},
        {"Window Layout", beyond, -1, 1},
        {"Window Layout", "Layout", -1, -1},
        {"Window Layout", "Layout 99", -1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(c.category, c.name), c.none) << "with none: " << c.category << "/" << c.name;
    for (const char* name : {"Lock/Unlock Active Workspace", "Workspace 1"})
        EXPECT_EQ(interpret("Workspaces", name), -1) << "run, it answers as asked: " << name;
    EXPECT_EQ(interpret("Window Layout", "Recapture"), -1) << "run, it answers as asked";
    makeWorkspaces(2);
    const int32_t preset = manager.newLayout();
    ASSERT_GE(preset, 0);
    for (const auto& c : cases)
        EXPECT_EQ(query(c.category, c.name), c.some) << "with some: " << c.category << "/" << c.name;

    manager.setUseLayoutIDs(true);
    manager.getWorkspace(0)->setID(5);
    manager.setLayoutID(preset, 6);
    EXPECT_EQ(query("Workspaces", "Workspace 5"), 1) << "the ID of a workspace";
    EXPECT_EQ(query("Workspaces", "Workspace 4"), -1) << "an ID no workspace has";
    EXPECT_EQ(query("Window Layout", "Layout 6"), 1) << "the ID of a preset";
    EXPECT_EQ(query("Window Layout", "Layout 7"), -1) << "an ID no preset has";
    EXPECT_TRUE(manager.removeLayout(preset));
}

TEST_F(WorkspaceCommands, MenuTagsActivateMakeAndLock)
{
    makeWorkspaces(3);
    EXPECT_EQ(select(1026), 1);
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 0);
    pressKey(shelltest::kVkReturn);
    EXPECT_EQ(select(1025), 1) << "the name dialog confirmed";
    EXPECT_EQ(manager.countWorkspaces(), 4);
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 3);
    EXPECT_EQ(select(2048), 1);
    EXPECT_TRUE(manager.getWorkspace(3)->getFlags() & UWindowLayout::kLocked);
    EXPECT_EQ(select(999999), 0) << "a tag of nothing";
    pressKey(shelltest::kVkEscape);
    EXPECT_EQ(interpret("Workspaces", "New"), 1);
    EXPECT_EQ(manager.countWorkspaces(), 4) << "the name dialog cancelled makes nothing";
}

TEST_F(WorkspaceCommands, NewAndRecapturedPresetsAreNamedInTheDialog)
{
    const int32_t before = manager.countLayouts();
    pressKey(shelltest::kVkEscape);
    EXPECT_EQ(select(2), 1);
    EXPECT_EQ(manager.countLayouts(), before) << "cancelled: no preset";
    pressKey(shelltest::kVkReturn);
    EXPECT_EQ(select(2), 1);
    ASSERT_EQ(manager.countLayouts(), before + 1);
    EXPECT_EQ(manager.getActiveLayoutIndex(), before);
    pressKey(shelltest::kVkEscape);
    EXPECT_FALSE(manager.recaptureLayout());
    pressKey(shelltest::kVkReturn);
    EXPECT_TRUE(manager.recaptureLayout());
    EXPECT_TRUE(manager.removeLayout(before));
}

TEST_F(WorkspaceCommands, WorkspaceNumbersArePositionsOrIDs)
{
    makeWorkspaces(4);
    for (int32_t i = 0; i < 4; ++i)
        manager.getWorkspace(i)->setID(10 - i);
    EXPECT_EQ(interpret("Workspaces", "Workspace 3"), 1);
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 2) << "the third by position";

    manager.setUseLayoutIDs(true);
    EXPECT_EQ(interpret("Workspaces", "Workspace 9"), 1);
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 1) << "the one with ID 9";
    EXPECT_EQ(interpret("Workspaces", "Workspace 3"), -1);
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 1) << "no workspace has ID 3: nothing happens";

    manager.setUseLayoutIDs(false);
    EXPECT_EQ(interpret("Workspaces", "Workspace"), 1);
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 0) << "no number: the first";
    EXPECT_EQ(interpret("Edit", "Undo"), 0);
    FMessage noAction("Interpret");
    EXPECT_EQ(manager.notify(&noAction), -1);
}

TEST_F(WorkspaceCommands, LayoutNumbersArePositionsOrTheFirstPresetWithTheID)
{
    const int32_t before = manager.countLayouts();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(manager.newLayout(), before + i);
    manager.setLayoutID(before, 7);
    manager.setLayoutID(before + 1, 4);
    manager.setLayoutID(before + 2, 4);
    EXPECT_EQ(interpret("Window Layout", ("Layout " + std::to_string(before + 1)).c_str()), 1);
    EXPECT_EQ(manager.getActiveLayoutIndex(), before) << "by position";

    manager.setUseLayoutIDs(true);
    EXPECT_EQ(interpret("Window Layout", "Layout 4"), 1);
    EXPECT_EQ(manager.getActiveLayoutIndex(), before + 1) << "the first of the two with ID 4";
    EXPECT_EQ(interpret("Window Layout", "Layout 5"), -1);
    EXPECT_EQ(manager.getActiveLayoutIndex(), before + 1) << "none has ID 5: nothing happens";
    for (int i = 2; i >= 0; --i)
        EXPECT_TRUE(manager.removeLayout(before + i));
}

TEST_F(WorkspaceCommands, WorkspaceXActivatesTheTypedNumber)
{
    makeWorkspaces(3);
    pressKey('2', U'2');
    pressKey(shelltest::kVkReturn);
    EXPECT_EQ(interpret("Workspaces", "Workspace X"), 1);
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 1);

    pressKey(shelltest::kVkEscape);
    EXPECT_EQ(interpret("Workspaces", "Workspace X"), -1) << "a cancelled input";
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 1);
}

TEST_F(WorkspaceCommands, AMenuOfADiscardedBarIsNoLongerFilled)
{
    IPtr<UApplication> application = IPtr<UApplication>::adopt(new UApplication());
    IPtr<UMenuBar> bar = IPtr<UMenuBar>::adopt(new UMenuBar());
    UMenu* menu = manager.createWorkspacesMenu();
    ASSERT_NE(menu, nullptr);
    IPtr<UMenu> watched(menu);
    menu->addRef();
    ASSERT_TRUE(bar->addMenu(menu));
    makeWorkspaces(1);
    const int32_t shown = watched->countItems();
    ASSERT_GT(shown, 4) << "the shown menu lists the new workspace";
    bar.reset();
    makeWorkspaces(1);
    EXPECT_EQ(watched->countItems(), shown) << "the manager let the menu go with its bar";
}

// Without a project the Workspaces menu is empty and disabled: tidying the menus around it must
// not hide it, nor may the menu's own update enable it or its items.
TEST_F(WorkspaceCommands, TheEmptyWorkspacesMenuStaysShownAndKeepsTheStatesItWasFilledWith)
{
    manager.setWorkspacesEnabled(false);
    IPtr<UMenu> parent = IPtr<UMenu>::adopt(new UMenu(ConstString("Window")));
    parent->appendItem(u"Close All", 1, nullptr);
    UMenu* menu = manager.createWorkspacesMenu();
    ASSERT_NE(menu, nullptr);
    menu->addRef();
    ASSERT_TRUE(parent->addItemObject(menu));
    parent->tidy();
    EXPECT_FALSE(menu->isHidden());
    EXPECT_FALSE(menu->updateItemStates()) << "still disabled";
    manager.setWorkspacesEnabled(true);
    makeWorkspaces(1);
    parent->tidy();
    EXPECT_FALSE(menu->isHidden());
    EXPECT_TRUE(menu->updateItemStates());
    ASSERT_GT(menu->countItems(), 0);
    EXPECT_TRUE(menu->getItem(0)->isEnabled()) << "the lock item with an active workspace";
}

TEST_F(WorkspaceCommands, AWindowMenuMadeOnceTheyAreOnHoldsTheWorkspacesAfterTheWindowCommands)
{
    makeWorkspaces(2);
    IPtr<UMenuBar> bar = IPtr<UMenuBar>::adopt(new UMenuBar());
    ASSERT_TRUE(bar->createWindowMenu());
    UWindowMenu* window = bar->getWindowMenu();
    ASSERT_NE(window, nullptr);
    int32_t restoreAll = -1;
    for (int32_t i = 0; i < window->countItems(); ++i)
        if (window->getItem(i)->getTag() == UWindowMenuTag::kRestoreAll)
            restoreAll = i;
    ASSERT_GE(restoreAll, 0);
    ASSERT_LT(restoreAll + 2, window->countItems());
    EXPECT_TRUE(window->getItem(restoreAll + 1)->isSeparator());
    UMenu* workspaces = window->getItem(restoreAll + 2)->getSubmenu();
    ASSERT_NE(workspaces, nullptr);
    EXPECT_EQ(text8(workspaces->getTitle()), "Workspaces");
    const int32_t listed = workspaces->countItems();
    EXPECT_GT(listed, 4) << "filled: lock, new, organize, a separator and the workspaces";
    makeWorkspaces(1);
    EXPECT_EQ(workspaces->countItems(), listed + 1) << "kept filled by the manager";
}

TEST_F(WorkspaceCommands, TheMenuListsNineWorkspacesThenMore)
{
    makeWorkspaces(10);
    manager.activateWorkspace(1);
    UMenu* menu = manager.createWorkspacesMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> titles;
    std::vector<int32_t> tags;
    for (int32_t i = 0; i < menu->countItems(); ++i) {
        titles.push_back(text8(menu->getItem(i)->getTitle()));
        tags.push_back(menu->getItem(i)->getTag());
    }
    ASSERT_EQ(menu->countItems(), 4 + 9 + 1);
    EXPECT_EQ(titles[0], "Lock Active Workspace");
    EXPECT_EQ(tags[0], 2048);
    EXPECT_EQ(tags[1], 1025);
    EXPECT_EQ(tags[2], 2046);
    EXPECT_TRUE(menu->getItem(3)->isSeparator());
    EXPECT_EQ(titles[4], "(1) - Workspace 1");
    EXPECT_EQ(tags[4], 1026);
    EXPECT_EQ(titles[12], "(9) - Workspace 9");
    EXPECT_EQ(titles[13], "More...");
    EXPECT_EQ(tags[13], 2046);
    EXPECT_TRUE(menu->getItem(5)->isChecked()) << "the active workspace";
    EXPECT_FALSE(menu->getItem(4)->isChecked());

    manager.toggleWorkspaceLock(1);
    manager.updateMenus();
    EXPECT_EQ(text8(menu->getItem(0)->getTitle()), "Unlock Active Workspace");
    EXPECT_EQ(text8(menu->getItem(5)->getTitle()), "(2.) - Workspace 2");

    manager.setWorkspacesEnabled(false);
    manager.updateMenus();
    EXPECT_EQ(menu->countItems(), 0);
    EXPECT_FALSE(menu->isEnabled());
}

TEST_F(WorkspaceCommands, TheMenusItemsCanBeChosenWhileAProjectIsOpen)
{
    // Without a workspace the lock has nothing to lock; with one every item can be chosen.
    for (int count : {0, 2}) {
        SCOPED_TRACE(count);
        makeWorkspaces(count);
        UMenu* menu = manager.createWorkspacesMenu();
        ASSERT_NE(menu, nullptr);
        std::vector<std::string> selectable;
        for (int32_t i = 0; i < menu->countItems(); ++i)
            if (menu->getItem(i)->canSelect())
                selectable.push_back(text8(menu->getItem(i)->getTitle()));
        std::vector<std::string> expected = {"New Workspace", "Organize..."};
        if (count > 0)
            expected = {"Lock Active Workspace", "New Workspace", "Organize...", "(1) - Workspace 1", "(2) - Workspace 2"};
        EXPECT_EQ(selectable, expected);

        manager.setWorkspacesEnabled(false);
        EXPECT_FALSE(menu->getItem(1)->canSelect()) << "nothing to choose without a project";
        manager.setWorkspacesEnabled(true);
        manager.forgetMenu(menu);
    }
}

TEST_F(WorkspaceCommands, RestoringThePresetsRefreshesTheMenusAndDropsAPresetOfTheListLeft)
{
    makeWorkspaces(2);
    UMenu* menu = manager.createWorkspacesMenu();
    ASSERT_NE(menu, nullptr);
    // A name given to the layout itself reaches the menu only with its next refresh, which the
    // restore of the presets makes.
    ASSERT_GT(menu->countItems(), 4);
    manager.getWorkspace(0)->setName(ConstString("Mixing"));
    EXPECT_EQ(text8(menu->getItem(4)->getTitle()), "(1) - Workspace 1");
    IPtr<FAttributes> ids = IPtr<FAttributes>::adopt(new FAttributes);
    ids->setInt("UseLayoutIDs", 0);
    ASSERT_TRUE(manager.restore(*ids));
    ASSERT_GT(menu->countItems(), 4);
    EXPECT_EQ(text8(menu->getItem(4)->getTitle()), "(1) - Mixing");

    // The active project preset is no element of the global list: restoring the switch there
    // drops it, and it stays dropped when a later restore switches back.
    manager.setUseProjectLayouts(true);
    ASSERT_EQ(manager.newLayout(), 0);
    ASSERT_EQ(manager.getActiveLayoutIndex(), 0);
    for (const int on : {0, 1}) {
        IPtr<FAttributes> flags = IPtr<FAttributes>::adopt(new FAttributes);
        flags->setInt("UseProjectLayouts", on);
        ASSERT_TRUE(manager.restore(*flags));
    }
    EXPECT_TRUE(manager.useProjectLayouts());
    ASSERT_EQ(manager.getActiveLayoutIndex(), -1);
    EXPECT_FALSE(manager.recaptureLayout()) << "no active preset";
    EXPECT_TRUE(manager.removeLayout(0));
    manager.setUseProjectLayouts(false);
    manager.forgetMenu(menu);
}

TEST_F(WorkspaceCommands, SwitchingLayoutIDsOrProjectPresetsRefreshesTheMenus)
{
    makeWorkspaces(2);
    UMenu* menu = manager.createWorkspacesMenu();
    ASSERT_NE(menu, nullptr);
    // A name given to the layout itself reaches the menu only with its next refresh.
    const struct
    {
        const char* name;
        bool projectPresets;
    } switches[] = {{"Mixing", false}, {"Editing", true}};
    for (const auto& row : switches) {
        SCOPED_TRACE(row.name);
        manager.getWorkspace(0)->setName(ConstString(row.name));
        manager.clearModified();
        if (row.projectPresets)
            manager.setUseProjectLayouts(true);
        else
            manager.setUseLayoutIDs(true);
        ASSERT_GT(menu->countItems(), 4);
        EXPECT_EQ(text8(menu->getItem(4)->getTitle()), std::string("(1) - ") + row.name);
        EXPECT_TRUE(manager.isModified());
    }
    manager.setUseProjectLayouts(false);
    manager.forgetMenu(menu);
}

TEST_F(WorkspaceCommands, TheWindowMenuTitleShowsTheActiveWorkspace)
{
    makeWorkspaces(3);
    manager.activateWorkspace(1);
    String title;
    manager.getWindowMenuTitle(title);
    EXPECT_STREQ(title.text8(), "Window (2)");
    manager.toggleWorkspaceLock(1);
    manager.getWindowMenuTitle(title);
    EXPECT_STREQ(title.text8(), "Window (2.)");
    manager.setWorkspacesEnabled(false);
    manager.getWindowMenuTitle(title);
    EXPECT_STREQ(title.text8(), "Window");
}

} // namespace
} // namespace vorn
