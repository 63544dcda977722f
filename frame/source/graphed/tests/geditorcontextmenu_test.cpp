// Tests of the edit controller's context-menu entries: the commands the editor can run now,
// mirrored from the controller's main menu bar (the window's own bar in application mode 1) or,
// without a bar, from the command table's categories; never a "File" command, nothing with
// option bit 0.
#include "graphed/geditor.h"

#include "collect/fmessage.h"
#include "graphed/geditunitcontroller.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uapplication.h"
#include "gui/menus/gaction.h"
#include "gui/menus/contextmenu.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A unit that can interpret the commands named in its list.
class CommandUnit : public GEditUnitController
{
public:
    // The accepted names are fixed for the life of the unit; a command whose name is not in the
    // set is refused by it.
    explicit CommandUnit(std::set<std::string> names) : names_(std::move(names)) {}
    // Only the name of the action is looked at, not its category, so "CtxSave" is accepted
    // although it stands under "File". A query without a GAction under "Action" goes on to the
    // base class like other messages.
    int64_t notify(FMessage* message) override
    {
        if (message->isId("CanInterpret"))
            if (CmObject* object = message->getObject("Action"); object && object->isTypeOf("GAction", true))
                return names_.count(String(static_cast<GAction*>(object)->getName()).text8()) ? 1 : 0;
        return GEditUnitController::notify(message);
    }

private:
    std::set<std::string> names_;
};

// A command table handler that takes "Paste" for one window only.
class PasteHandler : public CmObject
{
public:
    // Answers 1 only if three things hold together: the message is "CanInterpret", the action is
    // named "Paste", and its "Window" object is the very window stored here. Other messages get 0.
    int64_t notify(FMessage* message) override
    {
        CmObject* object = message->getObject("Action");
        if (!message->isId("CanInterpret") || !object || !object->isTypeOf("GAction", true))
            return 0;
        if (String(static_cast<GAction*>(object)->getName()).compare(ConstString("Paste")) != 0)
            return 0;
        return message->getObject("Window") == window ? 1 : 0;
    }
    UWindow* window = nullptr;
};

// The titles of a menu's items; a submenu shows as its title followed by its items in brackets.
std::string describe(const UMenu& menu)
{
    // Recursion gives nested brackets, so one string comparison checks order, titles and nesting
    // at once. A separator shows as its own title, "~-~".
    std::string out;
    for (int32_t i = 0; i < menu.countItems(); ++i) {
        UMenuItem* item = menu.getItem(i);
        if (!out.empty())
            out += ", ";
        out += String(item->getTitle()).text8();
        if (UMenu* submenu = item->getSubmenu())
            out += " [" + describe(*submenu) + "]";
    }
    return out;
}

class EditorContextMenu : public controllertest::ControllerTest
{
protected:
    void SetUp() override
    {
        editor_ = IPtr<GEditController>::adopt(new GEditController);
        // The names left out matter as much as those listed: "Paste" can come only from the
        // handler, while "Refused" and "Three" are taken by nobody. "Hidden" and "CtxSave" are
        // listed, so when they are missing from a menu, the hidden flag or the "File" category
        // must be the cause.
        editor_->addUnit(new CommandUnit({"Cut", "Copy", "Metronome", "Deep1", "Deep2", "Hidden", "CtxSave", "One",
                                          "Two", "Only"}));
        window_ = IPtr<UWindow>::adopt(new UWindow(URect(0, 0, 200, 100), ConstString("editor")));
        handler_.window = window_.get();
        GCommandManager::instance()->addCommandHandler(&handler_);
    }
    // The manager is shared by the process while handler_ is a member of the fixture, so it has to
    // be taken out before the fixture is destroyed.
    void TearDown() override { GCommandManager::instance()->removeCommandHandler(&handler_); }

    // The bar of the test: "Edit" (two commands the unit takes, one the table's handler takes for
    // the window, a hidden one and a refused one), "File" and "Tools" with a nested "More".
    static IPtr<UMenuBar> makeBar()
    {
        auto bar = IPtr<UMenuBar>::adopt(new UMenuBar);
        auto* edit = new UMenu(ConstString("Edit"));
        // The last argument becomes the item's tag; it is 0 here and 7 for "Metronome" below,
        // where a test looks for it.
        for (const char* name : {"Cut", "Copy", "Paste", "Hidden", "Refused"})
            edit->appendCommand("CtxEdit", name, nullptr, -1, 0);
        edit->findItemByTitle(u"Hidden")->setFlags(UMenuItemFlag::kHidden, true);
        auto* file = new UMenu(ConstString("File"));
        file->appendCommand("File", "CtxSave", nullptr, -1, 0);
        auto* tools = new UMenu(ConstString("Tools"));
        // "Tools" gets a single command of its own, which is what makes the mirrored entry read
        // "Tools - Metronome" instead of a submenu.
        UCommandMenuItem* metronome = tools->appendCommand("CtxTools", "Metronome", nullptr, -1, 7);
        metronome->setFlags(UMenuItemFlag::kChecked, true);
        auto* more = new UMenu(ConstString("More"));
        more->appendCommand("CtxTools", "Deep1", nullptr, -1, 0);
        more->appendCommand("CtxTools", "Deep2", nullptr, -1, 0);
        tools->addItemObject(more);
        // EXPECT is used because the function returns a value; the fatal ASSERT macros compile
        // only in functions that return void.
        for (UMenu* menu : {edit, file, tools})
            EXPECT_TRUE(bar->addMenu(menu));
        return bar;
    }
    static IPtr<UMenuBar> makeDecoyBar()
    {
        auto bar = IPtr<UMenuBar>::adopt(new UMenuBar);
        auto* decoy = new UMenu(ConstString("Decoy"));
        // The unit accepts "Cut", so if the wrong bar were read, an entry for "Decoy" would appear
        // and the expected text would no longer match.
        decoy->appendCommand("CtxEdit", "Cut", nullptr, -1, 0);
        bar->addMenu(decoy);
        return bar;
    }
    // Sends "ContextMenu" for the window with a menu that holds one item already.
    IPtr<UMenu> requestMenu(int64_t expectedAnswer = 1)
    {
        auto menu = IPtr<UMenu>::adopt(new UMenu);
        // The item already present shows that entries are added behind it and that a separator is
        // put between.
        menu->appendItem(u"Own", 0, nullptr);
        FMessage message("ContextMenu");
        message.setObject("Menu", menu, false);
        message.setObject("Window", window_, false);
        // The editor is expected to answer 1 even when it adds nothing, as in the test of option
        // bit 0.
        EXPECT_EQ(editor_->notify(&message), expectedAnswer);
        return menu;
    }

    IPtr<GEditController> editor_;
    IPtr<UWindow> window_;
    PasteHandler handler_;
};

TEST_F(EditorContextMenu, TheMenusOfTheBarOfTheApplicationModeAreMirrored)
{
    // "Cut" and "Copy" come from the unit and "Paste" from the handler. "File" is missing as a
    // whole, and "More" moves up from inside "Tools" to stand beside "Tools - Metronome".
    const std::string expected =
        "Own, ~-~, Edit [Cut, Copy, Paste], Tools - Metronome, More [Deep1, Deep2]";
    for (int32_t mode : {0, 1}) {
        IPtr<UApplication> application = IPtr<UApplication>::adopt(new UApplication(mode));
        IPtr<UMenuBar> bar = makeBar();
        IPtr<UMenuBar> decoy = makeDecoyBar();
        // The real bar and the decoy change places with the mode: in mode 0 the controller holds
        // the real one, in mode 1 the window does. Either way the text must be the same.
        controller().setMenuBar(mode == 1 ? decoy.get() : bar.get());
        window_->setMenuBar(mode == 1 ? bar.get() : decoy.get());
        IPtr<UMenu> menu = requestMenu();
        EXPECT_EQ(describe(*menu), expected) << "mode " << mode;
        UMenuItem* metronome = menu->findItemByTitle(u"Tools - Metronome");
        ASSERT_NE(metronome, nullptr);
        EXPECT_EQ(metronome->getTag(), 7);
        EXPECT_TRUE(metronome->isChecked()) << "the check mark is carried over";
        ASSERT_NE(metronome->getTarget(), nullptr);
        EXPECT_TRUE(metronome->getTarget()->isTypeOf("GCommand", true));
        // The pointers are compared, so the mirrored item has to refer to the command in the
        // manager's table itself and not to an equal copy.
        EXPECT_EQ(static_cast<GCommand*>(metronome->getTarget()), GCommandManager::instance()->findCommand("CtxTools", "Metronome"));
        UMenuItem* edit = menu->findItemByTitle(u"Edit");
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->hasFlag(UMenuItemFlag::kNoMnemonic));
        // The bars belong to this pass of the loop, while the controller and window_ outlast it,
        // so both let go of them first.
        controller().setMenuBar(nullptr);
        window_->setMenuBar(nullptr);
    }
}

TEST_F(EditorContextMenu, AViewOfTheEditorsBaseViewCollectsTheEntries)
{
    IPtr<UMenuBar> bar = makeBar();
    controller().setMenuBar(bar.get());
    IPtr<UView> base = IPtr<UView>::adopt(editor_->createView(URect(0, 0, 200, 100)));
    ASSERT_TRUE(base);
    // The inner view has no controller set here; the request made on it has to reach the editor
    // through its parent, the base view.
    auto* inner = new UView(URect(10, 10, 50, 50), ConstString("inner"));
    base->addView(inner);
    const UPoint where(20, 20);
    bool handled = false;
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(buildContextMenu(inner, &where, handled));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(handled) << "the editor took the request";
    // The menu starts empty, so no separator leads. The view does not stand in window_, so the
    // handler refuses "Paste".
    EXPECT_EQ(describe(*menu), "Edit [Cut, Copy], Tools - Metronome, More [Deep1, Deep2]")
        << "Paste belongs to the handler's window only";
    controller().setMenuBar(nullptr);
}

TEST_F(EditorContextMenu, OptionBitZeroAddsNothingAndTheTablesHandlerAnswersForItsWindowOnly)
{
    IPtr<UMenuBar> bar = makeBar();
    controller().setMenuBar(bar.get());
    // With the mirror switched off the menu keeps its single item, without even a separator after
    // it.
    editor_->setOptions(GEditController::kNoContextMenuMirror);
    IPtr<UMenu> menu = requestMenu();
    EXPECT_EQ(describe(*menu), "Own");
    editor_->setOptions(0);
    // The message still names window_, which no longer equals the handler's pointer, so "Paste"
    // drops out of "Edit" while the rest stays.
    handler_.window = nullptr;
    menu = requestMenu();
    EXPECT_EQ(describe(*menu), "Own, ~-~, Edit [Cut, Copy], Tools - Metronome, More [Deep1, Deep2]")
        << "the table's handler takes Paste for its own window only";
    controller().setMenuBar(nullptr);
}

TEST_F(EditorContextMenu, WithoutABarTheCommandTablesCategoriesAreOffered)
{
    GCommandManager* manager = GCommandManager::instance();
    // "One" and "Two" are on the unit's list and "Three" is not, so this category must give a
    // submenu of two items.
    for (const char* name : {"One", "Two", "Three"})
        ASSERT_NE(manager->addCommand("CtxTableA", name, ConstString(), UKeyCode()), nullptr);
    ASSERT_NE(manager->addCommand("CtxTableB", "Only", ConstString(), UKeyCode()), nullptr);
    ASSERT_NE(manager->addCommand("File", "CtxSave", ConstString(), UKeyCode()), nullptr);
    // The categories of the table are used only when there is no bar, so a bar left behind by
    // another test would spoil this one.
    ASSERT_EQ(controller().getMenuBar(), nullptr);
    IPtr<UMenu> menu = requestMenu();
    // Four is the least possible: "Own", the separator, "CtxTableA" and "CtxTableB - Only". The
    // table is shared by the process and may hold further categories, so the count is not fixed.
    ASSERT_GE(menu->countItems(), 4);
    EXPECT_EQ(String(menu->getItem(1)->getTitle()).compare(ConstString(UMenuItem::kSeparatorTitle)), 0);
    UMenuItem* several = menu->findItemByTitle(u"CtxTableA");
    ASSERT_NE(several, nullptr);
    ASSERT_NE(several->getSubmenu(), nullptr);
    EXPECT_EQ(describe(*several->getSubmenu()), "One, Two");
    // One accepted command gives a flat entry, with category and command joined by " - ", in place
    // of a submenu of one.
    UMenuItem* only = menu->findItemByTitle(u"CtxTableB - Only");
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->getTarget(), manager->findCommand("CtxTableB", "Only"));
    for (int32_t i = 0; i < menu->countItems(); ++i)
        EXPECT_EQ(std::string(String(menu->getItem(i)->getTitle()).text8()).find("File"), std::string::npos)
            << "no File command";
}

} // namespace
} // namespace vorn
