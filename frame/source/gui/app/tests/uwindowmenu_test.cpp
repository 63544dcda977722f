// Tests of windows and the window menu: child windows enter and leave the menus that list them,
// title changes rename their entries, and the "Windows" commands reach the controller's bar
// through the application.
#include "gui/app/uwindow.h"

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uapplication.h"
#include "gui/app/udesktop.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/umenubar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using controllertest::ControllerTest;

std::string text8(const FString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i)
        out += char(text.getChar16(i));
    return out;
}

std::vector<std::string> entryTitles(UMenuBar& bar)
{
    std::vector<std::string> titles;
    UWindowMenu* menu = bar.getWindowMenu();
    for (int32_t i = 0; menu && i < menu->countItems(); ++i) {
        UMenuItem* item = menu->getItem(i);
        if (item->getTag() == UWindowMenuTag::kWindowEntry)
            titles.push_back(text8(item->getTitle()));
    }
    return titles;
}

// Records the window messages it is sent.
class TitleListener : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        if (message->isId("MsgWindowTitle"))
            windows.push_back(message->getObject("Window"));
        return 0;
    }
    std::vector<CmObject*> windows;
};

// Counts the plain changes the desktop announces.
class ChangeCounter : public CmObject
{
public:
    void onChanged(CmObject*, int32_t message) override
    {
        if (message == 1)
            ++changes;
    }
    int changes = 0;
};

class WindowMenuTest : public ControllerTest
{
protected:
    void TearDown() override
    {
        for (UWindow* window : windows_)
            window->release();
        windows_.clear();
        if (application_) {
            // Minimised windows may have made the application inactive: the desktop outlives
            // the test.
            controller().setApplicationActive(true);
            application_->release();
        }
    }

    UMenuBar* makeBar()
    {
        auto* bar = new UMenuBar();
        EXPECT_TRUE(bar->createWindowMenu());
        return bar;
    }
    // The controller's bar with a window menu.
    UMenuBar& controllerBar()
    {
        if (!controller().getMenuBar()) {
            UMenuBar* bar = makeBar();
            controller().setMenuBar(bar);
            bar->release();
        }
        return *controller().getMenuBar();
    }
    UWindow* makeWindow(const char* title, uint32_t style = 0)
    {
        auto* window = new UWindow(URect(100, 100, 400, 300), style, ConstString(title));
        windows_.push_back(window);
        return window;
    }
    void makeApplication(int32_t mode) { application_ = new UApplication(mode); }

    std::vector<UWindow*> windows_;
    UApplication* application_ = nullptr;
};

TEST_F(WindowMenuTest, ChildWindowsEnterAndLeaveTheControllersBar)
{
    UMenuBar& bar = controllerBar();
    UDesktop* desktop = UDesktop::instance();
    UWindow* mixer = makeWindow("Mixer");
    UWindow* editor = makeWindow("Editor");
    UWindow* channel = makeWindow("Channel");
    desktop->addChildWindow(mixer);
    desktop->addChildWindow(editor);
    mixer->addChildWindow(channel);
    EXPECT_EQ(entryTitles(bar), (std::vector<std::string>{"Mixer", "  Channel", "Editor"}));

    EXPECT_TRUE(mixer->removeChildWindow(channel));
    EXPECT_FALSE(mixer->removeChildWindow(channel)) << "no longer a child";
    EXPECT_EQ(entryTitles(bar), (std::vector<std::string>{"Mixer", "Editor"}));
    EXPECT_TRUE(desktop->removeChildWindow(mixer));
    EXPECT_TRUE(desktop->removeChildWindow(editor));
    EXPECT_TRUE(entryTitles(bar).empty());
    EXPECT_EQ(bar.getWindowMenu()->countItems(), bar.getWindowMenu()->getFixedCount())
        << "the separator before the entries went with the last one";
}

TEST_F(WindowMenuTest, AWindowThatGoesLeavesTheMenu)
{
    UMenuBar& bar = controllerBar();
    auto* transient = new UWindow(URect(0, 0, 100, 100), ConstString("Transient"));
    UDesktop::instance()->addChildWindow(transient);
    ASSERT_EQ(entryTitles(bar), std::vector<std::string>{"Transient"});
    transient->release();
    EXPECT_TRUE(entryTitles(bar).empty());
    std::vector<UWindow*> listed;
    bar.collectWindows(listed);
    EXPECT_TRUE(listed.empty());
}

TEST_F(WindowMenuTest, ATitleChangeRenamesTheEntryAndTellsTheController)
{
    UMenuBar& bar = controllerBar();
    UWindow* mixer = makeWindow("Mixer");
    UWindow* channel = makeWindow("Channel");
    IPtr<TitleListener> listener = IPtr<TitleListener>::adopt(new TitleListener());
    channel->setController(static_cast<CmObject*>(listener.get()));
    UDesktop::instance()->addChildWindow(mixer);
    mixer->addChildWindow(channel);
    channel->setTitle(ConstString("Bus"));
    EXPECT_EQ(entryTitles(bar), (std::vector<std::string>{"Mixer", "  Bus"}));
    ASSERT_EQ(listener->windows.size(), 1u);
    EXPECT_EQ(listener->windows[0], channel);
    mixer->setTitle(ConstString("Console"));
    EXPECT_EQ(entryTitles(bar), (std::vector<std::string>{"Console", "  Bus"}));
    channel->setController(nullptr);
}

TEST_F(WindowMenuTest, TheDesktopAnnouncesChildAndTitleChanges)
{
    controllerBar();
    UDesktop* desktop = UDesktop::instance();
    IPtr<ChangeCounter> counter = IPtr<ChangeCounter>::adopt(new ChangeCounter());
    FObject::addDependent(desktop, counter.get());
    UWindow* window = makeWindow("Pool");
    desktop->addChildWindow(window);
    window->setTitle(ConstString("Media"));
    desktop->removeChildWindow(window);
    FObject::removeDependent(desktop, counter.get());
    EXPECT_EQ(counter->changes, 3);
}

TEST_F(WindowMenuTest, WindowModeOneListsChildrenInTheParentsAndFlaggedAncestorsBars)
{
    makeApplication(1);
    UMenuBar& main = controllerBar();
    UWindow* project = makeWindow("Project");
    UWindow* editor = makeWindow("Editor");
    UWindow* plain = makeWindow("Plain");
    UWindow* inspector = makeWindow("Inspector");
    UMenuBar* projectBar = makeBar();
    UMenuBar* editorBar = makeBar();
    project->setMenuBar(projectBar);
    editor->setMenuBar(editorBar);
    projectBar->release();
    editorBar->release();
    EXPECT_TRUE(project->getState() & UWindow::kOwnMenuBar);
    EXPECT_FALSE(plain->getState() & UWindow::kOwnMenuBar);

    project->addChildWindow(editor);
    editor->addChildWindow(plain);
    plain->addChildWindow(inspector);
    EXPECT_TRUE(entryTitles(main).empty()) << "mode 1 leaves the controller's bar alone";
    // The plain window has no bar of its own; its flagged ancestors list its child.
    EXPECT_EQ(entryTitles(*editorBar), (std::vector<std::string>{"Plain", "Inspector"}));
    EXPECT_EQ(entryTitles(*projectBar), (std::vector<std::string>{"Editor", "Plain", "Inspector"}));

    inspector->setTitle(ConstString("Info"));
    plain->removeChildWindow(inspector);
    EXPECT_EQ(entryTitles(*editorBar), (std::vector<std::string>{"Plain"}));
    EXPECT_EQ(entryTitles(*projectBar).size(), 2u);
    project->setMenuBar(nullptr);
    EXPECT_FALSE(project->getState() & UWindow::kOwnMenuBar);
    EXPECT_EQ(project->getWindowMenu(), nullptr);
}

TEST_F(WindowMenuTest, WindowCommandsReachTheControllersBarThroughTheApplication)
{
    makeApplication(0);
    UMenuBar& bar = controllerBar();
    UDesktop* desktop = UDesktop::instance();
    UWindow* first = makeWindow("first", UWindow::kFramed | UWindow::kMinimizeCaption);
    UWindow* second = makeWindow("second", UWindow::kFramed | UWindow::kMinimizeCaption);
    ASSERT_TRUE(first->open());
    ASSERT_TRUE(second->open());
    desktop->addChildWindow(first);
    desktop->addChildWindow(second);

    GCommandManager* manager = GCommandManager::instance();
    ASSERT_NE(manager, nullptr);
    GCommand* minimizeAll = manager->findCommand("Windows", "Minimize All");
    GCommand* restoreAll = manager->findCommand("Windows", "Restore All");
    GCommand* closeAll = manager->findCommand("Windows", "Close All");
    ASSERT_TRUE(minimizeAll && restoreAll && closeAll);
    EXPECT_TRUE(minimizeAll->canExecute());
    EXPECT_TRUE(minimizeAll->execute());
    EXPECT_TRUE(first->isMinimized());
    EXPECT_TRUE(second->isMinimized());
    EXPECT_TRUE(restoreAll->execute());
    EXPECT_FALSE(first->isMinimized());

    // The window menu's own "Close All" item runs the same command.
    UMenuItem* item = bar.getWindowMenu()->findItemByTag(UWindowMenuTag::kCloseAll);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->select());
    EXPECT_FALSE(first->isOpen());
    EXPECT_FALSE(second->isOpen());
    EXPECT_TRUE(entryTitles(bar).empty());
}

TEST_F(WindowMenuTest, OtherCategoriesAndAMissingBarAreNotTheApplicationsToAnswer)
{
    makeApplication(0);
    IPtr<GAction> other = IPtr<GAction>::adopt(new GAction("Edit", "Minimize"));
    IPtr<GAction> windows = IPtr<GAction>::adopt(new GAction("Windows", "Minimize"));
    FMessage ask("CanInterpret");
    ask.setObject("Action", other.get(), false);
    EXPECT_EQ(application_->notify(&ask), 0);
    ask.setObject("Action", windows.get(), false);
    EXPECT_EQ(application_->notify(&ask), 0) << "no bar yet";
    controllerBar();
    EXPECT_EQ(application_->notify(&ask), -1) << "no active window to minimise";
}

} // namespace
} // namespace vorn
