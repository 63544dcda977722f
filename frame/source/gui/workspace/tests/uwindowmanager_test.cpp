// Tests of the workspaces and presets: switching, locking, presets applied into workspaces, the
// stored forms, and workspaces that bring the windows back across a restart through the files.
#include "gui/workspace/uwindowmanager.h"

#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/tests/testlanguage.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/graphics/urect.h"
#include "gui/workspace/uwindowfactory.h"
#include "gui/workspace/uwindowlayout.h"
#include "storage/cmobjectarchive.h"
#include "storage/fdefaultpool.h"
#include "storage/tests/ownprogramfolder.h"
#include "storage/tests/settingssandbox.h"
#include "storage/tests/unreadableuserfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

// The returned pointer adopts the creation reference, so callers need no release of their own.
IPtr<FAttributes> newAttributes() { return IPtr<FAttributes>::adopt(new FAttributes); }

// A window of a named kind that records its corner.
class PlacedWindow : public desktoptest::TestWindow
{
public:
    // The corner is copied from the frame once, at construction. In the initialiser the inner kind
    // is the parameter, which hides the member of the same name.
    PlacedWindow(const URect& frame, std::string kind) : TestWindow(frame, 0), kind(std::move(kind)), corner(frame.left, frame.top) {}
    // The position is the whole of the stored state, so a window brought back from a layout can be
    // told apart by its corner alone.
    bool store(FAttributes& attributes) const override { return attributes.storeObject("Position", corner); }
    // Changes the recorded corner and leaves the real frame where it was. The tests therefore
    // compare corners, not window rectangles.
    bool restore(const FAttributes& attributes) override { return attributes.restoreObject("Position", corner); }
    std::string kind;
    UPoint corner;
};

// Makes, keeps and recognises the windows of one kind; they all belong to every context.
class PlacedFactory : public UWindowFactory
{
public:
    // The characters are copied into a string, so the pointer getFactoryID hands out stays valid
    // for as long as the factory lives.
    explicit PlacedFactory(const char* id) : id_(id) {}
    const char* getFactoryID() const override { return id_.c_str(); }
    bool ownsWindow(UWindow* window) const override
    {
        // The cast gives null for a plain TestWindow, and the kind then separates the factories of
        // one run: a TestPanel window is not owned by the TestEditor factory.
        auto* placed = dynamic_cast<PlacedWindow*>(window);
        return placed && placed->kind == id_;
    }
    bool belongsToContext(UWindow*, CmObject*) const override { return true; }
    // Opens at the origin. A layout that remakes a window moves its corner afterwards through
    // restore, so a corner of (0, 0) would mean that no state reached it.
    UWindow* createWindow(CmObject*) override { return open(0, 0); }
    PlacedWindow* open(int32_t x, int32_t y)
    {
        // The list holds a reference, so the plain pointer returned stays usable after the window
        // is closed, until the list is cleared. open(10, 20) gives a frame from (10, 20) to (110,
        // 100).
        windows.push_back(IPtr<PlacedWindow>::adopt(new PlacedWindow(URect(x, y, x + 100, y + 80), id_)));
        EXPECT_TRUE(windows.back()->open());
        return windows.back().get();
    }
    // Holds closed windows as well as open ones, whether a test or a layout made them. The last
    // entry is the window made most recently, which is what the tests close through back().
    std::vector<IPtr<PlacedWindow>> windows;

private:
    std::string id_;
};

// One run of the program: a fresh desktop, the factories of the window kinds it knows, and the
// manager emptied of what an earlier run left in memory.
class ProgramRun
{
public:
    // The manager is one instance for the whole process, so what an earlier test left has to be
    // cleared by hand before the new kinds are added.
    explicit ProgramRun(std::initializer_list<const char*> kinds)
    {
        if (UDesktop* old = UDesktop::peek())
            old->release();
        desktop_ = new UDesktop();
        UWindowManager& manager = UWindowManager::instance();
        IPtr<FAttributes> empty = newAttributes();
        // Restoring from empty attributes does not touch the flags, because a flag that is absent
        // keeps its value. That is why two of them are set explicitly below.
        manager.restore(*empty);
        IPtr<FAttributes> noWorkspaces = newAttributes();
        // An empty Workspaces entry is needed here: with no entry at all, restoreWorkspaces
        // answers false for nothing stored.
        noWorkspaces->setObject("Workspaces", new FAttributes, true);
        manager.restoreWorkspaces(*noWorkspaces);
        manager.setUseProjectLayouts(false);
        manager.setAutoInstantiate(true);
        // Comes after the resets, so that isModified reports what the test did and not this
        // preparation.
        manager.clearModified();
        for (const char* kind : kinds) {
            // The creation reference is dropped at once while the plain pointer stays in use. The
            // code relies on a reference held elsewhere until the destructor passes the factory to
            // removeFactory.
            auto* factory = new PlacedFactory(kind);
            factory->release();
            factories_.push_back(factory);
        }
    }
    // Takes the run apart in order: windows are closed while their desktop still exists, the
    // factories go next, and the desktop is released last.
    ~ProgramRun()
    {
        for (PlacedFactory* factory : factories_) {
            // Tests and applied layouts have already closed some of these windows, so the desktop
            // is asked first whether it still holds each one.
            for (IPtr<PlacedWindow>& window : factory->windows)
                if (desktop_->containsWindow(window.get()))
                    window->close();
            factory->windows.clear();
            // Has to be the last use of the factory, since removing it may end its life. The
            // windows are cleared before this for the same reason.
            UWindowManager::instance().removeFactory(factory);
        }
        desktop_->release();
    }
    // The index follows the order of the kinds given to the constructor: with TestEditor and
    // TestPanel, factory(1) is the one for panels. It is not range checked.
    PlacedFactory& factory(size_t index) { return *factories_[index]; }
    // The corners of the open windows of the kind, in the desktop's order.
    std::vector<std::pair<int32_t, int32_t>> corners(const std::string& kind) const
    {
        // Reads what is open on the desktop and not the factory's own list, which also keeps
        // closed windows. A test that does not care about the order sorts the result before
        // comparing.
        std::vector<std::pair<int32_t, int32_t>> out;
        for (UWindow* window : desktop_->getWindows())
            if (auto* placed = dynamic_cast<PlacedWindow*>(window); placed && placed->kind == kind)
                out.emplace_back(placed->corner.x, placed->corner.y);
        return out;
    }
    // Counts windows of every kind, so it also catches a window that corners() would leave out
    // because its kind was not asked for.
    size_t countOpen() const { return desktop_->getWindows().size(); }

private:
    UDesktop* desktop_ = nullptr;
    std::vector<PlacedFactory*> factories_;
};

using Corners = std::vector<std::pair<int32_t, int32_t>>;

// Makes document windows that keep their state as any window does (position, size, size state).
class MaximizingFactory : public UWindowFactory
{
public:
    const char* getFactoryID() const override { return "Maximizing"; }
    bool ownsWindow(UWindow* window) const override
    {
        // These windows carry no kind, so ownership is decided by identity with the ones held. A
        // closed window still counts as owned while it is in the list.
        return std::find_if(windows.begin(), windows.end(), [window](const IPtr<desktoptest::TestWindow>& held) {
                   return held.get() == window;
               }) != windows.end();
    }
    bool belongsToContext(UWindow*, CmObject*) const override { return true; }
    UWindow* createWindow(CmObject*) override { return open(0); }
    desktoptest::TestWindow* open(int32_t x)
    {
        windows.push_back(IPtr<desktoptest::TestWindow>::adopt(new desktoptest::TestWindow(URect(x, 10, x + 100, 90), 0)));
        // The style is set before opening, so the window can be maximised from the moment it is on
        // the desktop.
        windows.back()->setStyleFlags(UWindow::kMaximizable | UWindow::kResizable);
        EXPECT_TRUE(windows.back()->open());
        return windows.back().get();
    }
    std::vector<IPtr<desktoptest::TestWindow>> windows;
};

class WorkspaceTest : public viewtest::HeadlessTest
{
protected:
    // A layout of one editor at (40, 50), captured and closed, and then the project window the
    // opening restores first, open at (600, 600).
    PlacedWindow* openAfterLayout(ProgramRun& run, IPtr<UWindowLayout>& layout)
    {
        // The window has to be open during the capture to be recorded. Closing it afterwards
        // leaves the layout with one state at (40, 50), while the factory's list ends up with two
        // entries, the closed window and the project window.
        run.factory(0).open(40, 50);
        layout = IPtr<UWindowLayout>::adopt(manager.captureLayout(nullptr));
        run.factory(0).windows.back()->close();
        return run.factory(0).open(600, 600);
    }
    // The same instance in each test of this process. A test that needs a known starting state
    // makes a ProgramRun before using it.
    UWindowManager& manager = UWindowManager::instance();
};

// The first part checks the rule on a single window, and the second checks a whole layout that
// goes through it. Maximising waits only when windows maximise together and a layout is being
// applied; otherwise restore maximises at once.
TEST_F(WorkspaceTest, AWindowRestoredMaximisedTogetherDefersItsMaximisingToTheEndOfTheLayout)
{
    UDesktop* desktop = UDesktop::instance();
    const struct
    {
        bool together;
        bool applying;
        bool deferred;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        auto* window = new desktoptest::TestWindow(URect(0, 0, 100, 80), 0);
        // Keeps the window alive past the cancel at the end of the pass. It is never opened, so no
        // desktop holds it.
        IPtr<desktoptest::TestWindow> held(window);
        window->setStyleFlags(UWindow::kMaximizable);
        IPtr<FAttributes> state = newAttributes();
        state->setInt("Maximized", 1);
        desktop->setMaximizeTogether(c.together);
        desktop->setLayoutApplying(c.applying);
        window->restore(*state);
        EXPECT_EQ(window->isMaximizeDeferred(), c.deferred) << c.together << c.applying;
        EXPECT_EQ(window->isMaximized(), !c.deferred) << c.together << c.applying;
        // Cleared within each pass, because the flag lives on the shared desktop and would reach
        // the next case and the layout below.
        desktop->setLayoutApplying(false);
        window->cancel();
    }

    auto* factory = new MaximizingFactory;
    desktoptest::TestWindow* plain = factory->open(10);
    desktoptest::TestWindow* big = factory->open(200);
    desktop->setMaximizeTogether(true);
    // The capture records big as maximised and plain as normal. The two are then swapped, so the
    // apply has to undo the present state as well as bring back the stored one.
    big->setSizeState(UWindow::kMaximized);
    IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(manager.captureLayout(nullptr));
    big->setSizeState(UWindow::kRestored);
    plain->setSizeState(UWindow::kMaximized);
    EXPECT_TRUE(plain->isMaximized());
    const size_t before = factory->windows.size();
    // The factory holds two windows before the apply and four after it, and the new ones sit at
    // positions 2 and 3. The pointer plain stays readable because the list still refers to the old
    // window.
    ASSERT_TRUE(layout->apply(nullptr));
    EXPECT_FALSE(plain->isMaximized()) << "the open windows return to normal size first";
    // The layout's windows are made again by the factory.
    ASSERT_EQ(factory->windows.size(), before + 2);
    desktoptest::TestWindow* first = factory->windows[before].get();
    desktoptest::TestWindow* second = factory->windows[before + 1].get();
    // Exactly one of the two may be maximised. Comparing them with each other avoids relying on
    // the order in which the layout remakes its windows.
    EXPECT_NE(first->isMaximized(), second->isMaximized()) << "only the one stored maximised";
    EXPECT_FALSE(first->isMaximizeDeferred());
    EXPECT_FALSE(second->isMaximizeDeferred());
    EXPECT_FALSE(desktop->isLayoutApplying());
    // The setting belongs to the desktop and not to this test, so it is put back before the
    // windows are closed.
    desktop->setMaximizeTogether(false);
    for (IPtr<desktoptest::TestWindow>& window : factory->windows)
        window->close();
    factory->windows.clear();
    // Unlike in ProgramRun, the creation reference was kept until here, so the factory is certain
    // to be alive through its removal.
    manager.removeFactory(factory);
    factory->release();
}

// A window that is already open takes over one of the layout's two states before the apply. The
// apply then has to make a window for the other state only.
TEST_F(WorkspaceTest, AWindowRestoredInAdvanceStandsForItsStateAndStaysOpen)
{
    ProgramRun run({"TestEditor", "TestPanel"});
    run.factory(0).open(10, 20);
    run.factory(0).open(200, 30);
    IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(manager.captureLayout(nullptr));
    ASSERT_EQ(layout->countStates(), 2);
    for (IPtr<PlacedWindow>& window : run.factory(0).windows)
        window->close();
    PlacedWindow* project = run.factory(0).open(500, 500);

    // Either editor state may be chosen, so the next check asks only that the corner has moved
    // away from (500, 500).
    ASSERT_TRUE(manager.restoreWindowFromLayout(*layout, project));
    EXPECT_NE(project->corner, UPoint(500, 500)) << "placed as its state says";
    EXPECT_EQ(manager.getWindowRestoredInAdvance(), project);
    ASSERT_TRUE(layout->apply(nullptr));
    Corners open = run.corners("TestEditor");
    // Which corner the project window took is open, so the order on the desktop is too. Making
    // both states again beside it would give three corners here.
    std::sort(open.begin(), open.end());
    EXPECT_EQ(open, (Corners{{10, 20}, {200, 30}})) << "two windows: the one restored in advance was not made again";
    // The corners alone would also match if the project window had been closed and both states
    // made again, so its presence is checked separately.
    EXPECT_TRUE(UDesktop::peek()->containsWindow(project)) << "and not closed";
    EXPECT_EQ(manager.getWindowRestoredInAdvance(), nullptr) << "the apply consumed the pair";

    PlacedWindow* panel = run.factory(1).open(0, 0);
    EXPECT_FALSE(manager.restoreWindowFromLayout(*layout, panel)) << "no state of its factory";
    // A plain TestWindow fails the cast in ownsWindow, so neither factory of this run claims it.
    auto* stranger = new desktoptest::TestWindow(URect(0, 0, 50, 50), 0);
    IPtr<desktoptest::TestWindow> held(stranger);
    EXPECT_FALSE(manager.restoreWindowFromLayout(*layout, stranger)) << "no factory owns it";
    stranger->cancel();
}

TEST_F(WorkspaceTest, AProjectLayoutRestoresTheProjectWindowFirst)
{
    ProgramRun run({"TestEditor"});
    IPtr<UWindowLayout> layout;
    PlacedWindow* project = openAfterLayout(run, layout);

    // Refused because the applying flag is not set. The window must stay open and where it was,
    // which the next two lines check.
    EXPECT_FALSE(manager.applyProjectLayout(project, nullptr, layout.get())) << "only while the manager applies";
    EXPECT_TRUE(project->isOpen());
    EXPECT_EQ(project->corner, UPoint(600, 600));

    manager.setApplyingLayout(true);
    IPtr<FAttributes> notALayout = newAttributes();
    // Plain attributes passed in place of a layout are refused, yet the flag is still used up. It
    // therefore has to be set again before the next attempt.
    EXPECT_FALSE(manager.applyProjectLayout(project, nullptr, notALayout.get()));
    EXPECT_FALSE(manager.isApplyingLayout()) << "the flag is cleared";

    manager.setApplyingLayout(true);
    EXPECT_TRUE(manager.applyProjectLayout(project, nullptr, layout.get()));
    EXPECT_EQ(project->corner, UPoint(40, 50));
    // One corner and not two: the project window took the layout's single state, so the apply made
    // no second editor.
    EXPECT_EQ(run.corners("TestEditor"), (Corners{{40, 50}}));
    EXPECT_FALSE(manager.isApplyingLayout());
}

TEST_F(WorkspaceTest, AProjectLayoutThatCannotBeAppliedLeavesNoWindowRestoredInAdvance)
{
    ProgramRun run({"TestEditor"});
    IPtr<UWindowLayout> layout;
    PlacedWindow* project = openAfterLayout(run, layout);
    // An old stored form that holds states but no recorded windows: the layout itself applies
    // nothing.
    layout->setFlag(UWindowLayout::kCaptured, false);

    manager.setApplyingLayout(true);
    // Succeeds although the layout itself applies nothing, since the project window could still
    // take its state. With no apply to consume the pair, applyProjectLayout has to drop it itself.
    EXPECT_TRUE(manager.applyProjectLayout(project, nullptr, layout.get()));
    EXPECT_EQ(project->corner, UPoint(40, 50));
    EXPECT_EQ(manager.getWindowRestoredInAdvance(), nullptr) << "the pair does not outlive the opening";

    // A later layout without that window closes it as any other window of its context.
    IPtr<UWindowLayout> empty = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    // The flag turns an empty list into a record of no open windows. Without it the layout would
    // count as not recorded and would close nothing. A pair left over from above would have spared
    // the project window here.
    empty->setFlag(UWindowLayout::kCaptured, true);
    ASSERT_TRUE(empty->apply(nullptr));
    EXPECT_FALSE(UDesktop::peek()->containsWindow(project));
}

// Follows two workspaces through their switches. The first is recorded with (10, 20) when the new
// one is made, and the second with (300, 40) when the first is entered again, so each brings back
// its own corner.
TEST_F(WorkspaceTest, SwitchingRecordsTheWorkspaceLeftAndRestoresTheOneEntered)
{
    ProgramRun run({"TestEditor"});
    manager.resetWorkspaces();
    ASSERT_EQ(manager.countWorkspaces(), 1);
    EXPECT_EQ(std::string(manager.getWorkspace(0)->getName().text8()), "Main");
    run.factory(0).open(10, 20);

    EXPECT_EQ(manager.newWorkspace(), 1);
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 1);
    EXPECT_EQ(run.corners("TestEditor"), (Corners{{10, 20}})) << "a new workspace keeps the open windows";
    // The number is the index plus one: index 1 gives Workspace 2.
    EXPECT_EQ(std::string(manager.getWorkspace(1)->getName().text8()), "Workspace 2");
    run.factory(0).windows.back()->close();
    run.factory(0).open(300, 40);

    ASSERT_TRUE(manager.activateWorkspace(0));
    EXPECT_EQ(run.corners("TestEditor"), (Corners{{10, 20}}));
    EXPECT_FALSE(manager.activateWorkspace(0)) << "the active, unlocked workspace";
    ASSERT_TRUE(manager.activateWorkspace(1));
    EXPECT_EQ(run.corners("TestEditor"), (Corners{{300, 40}})) << "recorded when it was left";
    EXPECT_FALSE(manager.removeWorkspace(1)) << "the active workspace cannot be removed";
    EXPECT_FALSE(manager.activateWorkspace(5));
}

// The translated pattern must keep its %d, which takes the same number as the English one, so
// indexes 1 and 2 give the names ending in 2 and 3.
TEST_F(WorkspaceTest, ANewWorkspaceIsNamedInTheLanguageOfTheProgram)
{
    const TestLanguage language({{u"Workspace %d", u"Arbeitsbereich %d"}});
    ASSERT_TRUE(language.foundNoStrings());
    ASSERT_TRUE(language.loaded());
    ProgramRun run({"TestEditor"});
    manager.resetWorkspaces();
    ASSERT_EQ(manager.newWorkspace(), 1);
    ASSERT_EQ(manager.newWorkspace(), 2);
    EXPECT_EQ(std::string(manager.getWorkspace(1)->getName().text8()), "Arbeitsbereich 2");
    EXPECT_EQ(std::string(manager.getWorkspace(2)->getName().text8()), "Arbeitsbereich 3");
}

TEST_F(WorkspaceTest, ALockedWorkspaceBringsBackTheWindowsItHeldWhenLocked)
{
    ProgramRun run({"TestEditor"});
    manager.resetWorkspaces();
    run.factory(0).open(10, 20);
    // Records the editor at (10, 20) at this moment. The windows moved about afterwards must not
    // reach the locked record.
    ASSERT_TRUE(manager.toggleWorkspaceLock(0));
    EXPECT_NE(manager.getWorkspace(0)->getFlags() & UWindowLayout::kLocked, 0);
    EXPECT_TRUE(manager.getWorkspace(0)->isCaptured()) << "locking the active workspace records it";
    run.factory(0).windows.back()->close();
    run.factory(0).open(500, 60);

    ASSERT_TRUE(manager.activateWorkspace(0)) << "a locked active workspace is applied again";
    EXPECT_EQ(run.corners("TestEditor"), (Corners{{10, 20}}));
    manager.newWorkspace();
    // The last entry is now the editor the apply above made again, not the one opened at the
    // start.
    run.factory(0).windows.back()->close();
    run.factory(0).open(700, 70);
    ASSERT_TRUE(manager.activateWorkspace(0));
    EXPECT_EQ(run.corners("TestEditor"), (Corners{{10, 20}})) << "not what was open at the switch";

    UWindowLayout* other = manager.getWorkspace(1);
    const int32_t states = other->countStates();
    // A second editor is open now, so recording workspace 1 afresh would change its count of
    // states. An unchanged count and the same object show that locking an inactive workspace does
    // not record it.
    run.factory(0).open(800, 10);
    ASSERT_TRUE(manager.toggleWorkspaceLock(1));
    EXPECT_EQ(manager.getWorkspace(1), other) << "locking another workspace only sets the flag";
    EXPECT_EQ(other->countStates(), states);
    EXPECT_NE(other->getFlags() & UWindowLayout::kLocked, 0);
    ASSERT_TRUE(manager.toggleWorkspaceLock(1));
    EXPECT_EQ(other->getFlags() & UWindowLayout::kLocked, 0);
}

// Walks a preset through the exchange in both directions: into the active workspace, against a
// locked one, and as a copy into a new workspace and back.
TEST_F(WorkspaceTest, APresetReplacesTheUnlockedActiveWorkspaceUnderItsName)
{
    ProgramRun run({"TestEditor"});
    manager.resetWorkspaces();
    run.factory(0).open(50, 60);
    ASSERT_EQ(manager.newLayout(), 0);
    EXPECT_EQ(manager.getActiveLayoutIndex(), 0);
    EXPECT_EQ(std::string(manager.getLayout(0)->getName().text8()), "Layout 1");
    EXPECT_EQ(manager.getLayout(0)->getScreenWidth(), 0) << "presets record no screen size";
    // An ID that can be traced: after the restore the workspace carries 4 from the preset but
    // keeps its own name, Main.
    manager.getLayout(0)->setID(4);
    run.factory(0).windows.back()->close();
    run.factory(0).open(900, 90);

    ASSERT_TRUE(manager.restoreLayout(0));
    EXPECT_EQ(run.corners("TestEditor"), (Corners{{50, 60}}));
    UWindowLayout* workspace = manager.getWorkspace(0);
    EXPECT_EQ(std::string(workspace->getName().text8()), "Main");
    EXPECT_EQ(workspace->getID(), 4);
    EXPECT_NE(workspace->getFlags() & UWindowLayout::kWorkspace, 0);

    ASSERT_TRUE(manager.toggleWorkspaceLock(0));
    // Fetched again after the lock, because locking the active workspace records it and the
    // earlier pointer may no longer be the current one.
    UWindowLayout* locked = manager.getWorkspace(0);
    ASSERT_TRUE(manager.restoreLayout(0));
    EXPECT_EQ(manager.getWorkspace(0), locked) << "a locked workspace stays as it was";

    // The copy is added at the end, at index 1, and the active workspace stays at 0.
    ASSERT_TRUE(manager.layoutToWorkspace(0));
    EXPECT_EQ(manager.countWorkspaces(), 2);
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 0);
    ASSERT_TRUE(manager.workspaceToLayout(1));
    EXPECT_EQ(manager.countLayouts(), 2);
    // The workspace flag has to be dropped on the way back, or the new preset would still be
    // marked as a workspace.
    EXPECT_EQ(manager.getLayout(1)->getFlags() & UWindowLayout::kWorkspace, 0);
    // The removed preset was the active one, so no preset is active afterwards, although another
    // still exists and has moved down to index 0.
    ASSERT_TRUE(manager.removeLayout(0));
    EXPECT_EQ(manager.getActiveLayoutIndex(), -1);
    manager.setUseProjectLayouts(true);
    EXPECT_EQ(manager.getActiveLayoutIndex(), -1);
}

TEST_F(WorkspaceTest, ProjectsWithoutWorkspacesGetThePresetsWhenAutoInstantiating)
{
    ProgramRun run({"TestEditor"});
    for (int32_t i = 0; i < 3; ++i)
        manager.newLayout();
    manager.resetWorkspaces();
    EXPECT_EQ(manager.countWorkspaces(), 3);
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 0);
    EXPECT_NE(manager.getWorkspace(2), manager.getLayout(2)) << "copies";

    // Stays empty until the last check, where it stands for a project that holds no workspaces.
    IPtr<FAttributes> stored = newAttributes();
    IPtr<FAttributes> one = newAttributes();
    auto* workspaces = new FAttributes;
    // Builds the stored form by hand: an active index and a list with one entry. That entry fills
    // position 0, so the presets at positions 1 and 2 are copied in to make three.
    workspaces->setInt("Active Workspace Index", 0);
    auto* single = new FAttributes;
    single->setString("Name", ConstString("Only"), true);
    workspaces->addSubAttributes("Layouts", single);
    one->setObject("Workspaces", workspaces, true);
    ASSERT_TRUE(manager.restoreWorkspaces(*one));
    EXPECT_EQ(manager.countWorkspaces(), 3) << "copies of presets 2 and 3 join the one stored";
    EXPECT_EQ(std::string(manager.getWorkspace(0)->getName().text8()), "Only");

    manager.setAutoInstantiate(false);
    manager.resetWorkspaces();
    ASSERT_EQ(manager.countWorkspaces(), 1);
    EXPECT_EQ(std::string(manager.getWorkspace(0)->getName().text8()), "Main");
    EXPECT_FALSE(manager.restoreWorkspaces(*stored)) << "nothing stored";
}

TEST_F(WorkspaceTest, ThePresetsFileTakesOnlyTheFlagsItHolds)
{
    ProgramRun run({});
    // Set to true so that an absent entry read as false would show. ProgramRun does not reset this
    // flag, so the test puts it back itself at the end.
    manager.setUseLayoutIDs(true);
    IPtr<FAttributes> stored = newAttributes();
    stored->setInt("UseProjectLayouts", 1);
    ASSERT_TRUE(manager.restore(*stored));
    EXPECT_TRUE(manager.useLayoutIDs()) << "no UseLayoutIDs: left as it was";
    EXPECT_TRUE(manager.useProjectLayouts());
    EXPECT_TRUE(manager.isAutoInstantiate());
    // An entry that is present counts even when its value is 0, which is different from an absent
    // one.
    stored->setInt("AutoInstantiate", 0);
    ASSERT_TRUE(manager.restore(*stored));
    EXPECT_FALSE(manager.isAutoInstantiate());
    manager.setUseLayoutIDs(false);
}

// The block is the first run and ends with its desktop and factories gone. The second run empties
// the manager, so whatever it finds afterwards has come from the two files.
TEST_F(WorkspaceTest, WorkspacesBringTheWindowsBackAfterARestartWithoutMissingKinds)
{
    SettingsSandbox settings;
    const ConstString projectFile("Workspaces Project");
    {
        ProgramRun first({"TestEditor", "TestRemoved"});
        first.factory(0).open(120, 80);
        first.factory(1).open(400, 90);
        manager.resetWorkspaces();
        // Made after the workspaces were reset, so the preset records both windows but is not
        // turned into a workspace of its own.
        ASSERT_EQ(manager.newLayout(), 0);
        manager.newWorkspace();
        first.factory(0).windows.front()->close();
        first.factory(0).open(640, 200);
        // Entering workspace 0 records workspace 1 with the editor at (640, 200). Going back to 1
        // makes the stored active index 1, so it cannot be mistaken for a default of 0.
        ASSERT_TRUE(manager.activateWorkspace(0));
        ASSERT_TRUE(manager.activateWorkspace(1));
        ASSERT_TRUE(manager.savePresets());
        IPtr<FAttributes> project = newAttributes();
        ASSERT_TRUE(manager.storeWorkspaces(*project));
        ASSERT_TRUE(FAttributes::saveToXmlFile(projectFile, "Project", *project, false));
    }
    ProgramRun second({"TestEditor"});
    EXPECT_EQ(second.countOpen(), 0u);
    ASSERT_TRUE(manager.loadPresets());
    EXPECT_EQ(manager.countLayouts(), 1);
    IPtr<FAttributes> project = newAttributes();
    ASSERT_TRUE(FAttributes::loadFromXmlFile(projectFile, "Project", *project));
    ASSERT_TRUE(manager.restoreWorkspaces(*project));
    // Automatic instantiation is on, but the two stored workspaces already cover the position of
    // the single preset, so none is added.
    ASSERT_EQ(manager.countWorkspaces(), 2);
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 1);

    ASSERT_TRUE(manager.activateWorkspace(0));
    EXPECT_EQ(second.corners("TestEditor"), (Corners{{120, 80}}));
    EXPECT_EQ(second.countOpen(), 1u) << "the kind that no longer exists is left out";
    // The preset also recorded a window of the kind that is gone, so the same omission is checked
    // for presets.
    ASSERT_TRUE(manager.restoreLayout(0));
    EXPECT_EQ(second.corners("TestEditor"), (Corners{{120, 80}}));
}

TEST_F(WorkspaceTest, ThePresetsFileGoesWithTheUserDefaultsOnceTheWorkspacesAreInitialised)
{
    // A fresh process: other tests of this one initialise the workspace functions for good.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style runs the test program again for the child, while the fast style would
    // fork this process and inherit workspace functions that are already initialised.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each failed step sets its own bit, so an exit code of 12 would mean that steps 4 and 8
    // failed. The inner block ends before _Exit, which runs no destructors, so the sandbox is
    // still cleaned up.
    EXPECT_EXIT(
        {
            int failed = 0;
            {
                SettingsSandbox settings;
                const auto& saves = FDefaultPool::getBeforeSaveCallbacks();
                if (std::find(saves.begin(), saves.end(), &UWindowManager::savePresetsWithDefaults) == saves.end())
                    failed |= 1;
                if (manager.newLayout() != 0)
                    failed |= 2;
                UWindowManager::savePresetsWithDefaults();
                if (manager.loadPresets())
                    failed |= 4; // written before the workspace functions were on
                manager.initialize();
                UWindowManager::savePresetsWithDefaults();
                if (!manager.removeLayout(0) || manager.countLayouts() != 0)
                    failed |= 8;
                FDefaultPool::instance().applyLoaded();
                if (manager.countLayouts() != 1)
                    failed |= 16; // not read back when the defaults were applied
            }
            std::_Exit(failed);
        },
        ::testing::ExitedWithCode(0), "");
    // The flag is global to the test program, so the style found at the start is put back for
    // later tests.
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(WorkspaceTest, AnUnreadablePresetsFileIsSetAsideInsteadOfBeingOverwritten)
{
    SettingsSandbox settings;
    ProgramRun run({});
    // Binary mode avoids newline translation, so the set-aside file can be compared byte for byte
    // with what was written.
    const auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream out(settings.settingsFile(name), std::ios::binary | std::ios::trunc);
        out << content;
        return out.good();
    };
    // A missing file reads as an empty string, which differs from both contents used here, so a
    // file that was not set aside fails the comparison.
    const auto read = [&](const std::string& name) {
        std::ifstream in(settings.settingsFile(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string first = "<?xml version=\"1.0\"?>\n<WindowLayouts><Layouts";
    ASSERT_TRUE(write("Window Layouts.xml", first));
    EXPECT_FALSE(manager.loadPresets());
    EXPECT_EQ(read("Window Layouts (unreadable).xml"), first);
    ASSERT_TRUE(manager.savePresets());
    EXPECT_TRUE(manager.loadPresets()) << "the new file is a readable one";
    EXPECT_EQ(read("Window Layouts (unreadable).xml"), first) << "the save left the set-aside file alone";

    const std::string second = "not xml at all";
    // The first set-aside name is already taken, so this file has to get a numbered one, and the
    // earlier content must survive.
    ASSERT_TRUE(write("Window Layouts.xml", second));
    EXPECT_FALSE(manager.loadPresets());
    EXPECT_EQ(read("Window Layouts (unreadable 2).xml"), second);
    EXPECT_EQ(read("Window Layouts (unreadable).xml"), first);
}

// Run from a program folder whose presets file has windows not made at once (the test below).
TEST_F(WorkspaceTest, DISABLED_UnreadableUserFilesAreSetAsideAndTheProgramFoldersPresetsRead)
{
    for (const UnreadableUserFiles& files : kUnreadableUserFiles) {
        SCOPED_TRACE(files.what);
        SettingsSandbox settings;
        const DamagedUserFiles damaged(settings, "Window Layouts", files);
        // Made afresh in each pass, which turns automatic instantiation back on. Finding it off
        // after loadPresets shows that the program folder's file was read, since that file stores
        // it as off.
        ProgramRun run({});
        EXPECT_TRUE(manager.loadPresets());
        EXPECT_FALSE(manager.isAutoInstantiate());
        damaged.expectKeptAside();
    }
}

// A user whose presets file, or its copy read in its place, cannot be read gets the program
// folder's presets that session, and keeps the unreadable files.
TEST_F(WorkspaceTest, UnreadableUserFilesLeaveTheProgramFoldersPresetsRead)
{
    OwnProgramFolder program;
    {
        // This sandbox only serves to have the manager write a genuine presets file with automatic
        // instantiation off. Its bytes are copied to the program folder, and the block ends before
        // the other test is started.
        SettingsSandbox settings;
        ProgramRun run({});
        manager.setAutoInstantiate(false);
        ASSERT_TRUE(manager.savePresets());
        std::ifstream in(settings.settingsFile("Window Layouts.xml"), std::ios::binary);
        program.write("Window Layouts.xml", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        manager.setAutoInstantiate(true);
    }
    program.runTest("WorkspaceTest.DISABLED_UnreadableUserFilesAreSetAsideAndTheProgramFoldersPresetsRead");
}

TEST_F(WorkspaceTest, MissingFilesAndPositionsChangeNothing)
{
    SettingsSandbox settings;
    ProgramRun run({});
    EXPECT_FALSE(manager.loadPresets());
    EXPECT_EQ(manager.countLayouts(), 0);
    // With no workspaces and no presets, even 0 is out of range, so the three values cover below,
    // at and above the end of an empty list.
    for (int32_t index : {-1, 0, 3}) {
        EXPECT_FALSE(manager.removeWorkspace(index));
        EXPECT_FALSE(manager.toggleWorkspaceLock(index));
        EXPECT_FALSE(manager.restoreLayout(index));
        EXPECT_FALSE(manager.removeLayout(index));
        EXPECT_FALSE(manager.toggleLayoutLock(index));
        EXPECT_FALSE(manager.workspaceToLayout(index));
        EXPECT_FALSE(manager.layoutToWorkspace(index));
        EXPECT_FALSE(manager.renameWorkspace(index, ConstString("x")));
    }
    // Refused calls must not mark the manager as changed, or a save could follow from nothing.
    EXPECT_FALSE(manager.isModified());
}

// The bytes of a binary layout list of the names, then the position.
std::vector<uint8_t> layoutSelection(std::initializer_list<const char*> names, int32_t position, int32_t marker = 0)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*stream, true);
        EXPECT_TRUE(stream->writeInt32(marker) && stream->writeInt32(int32_t(names.size())));
        for (const char* name : names) {
            IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
            layout->setName(ConstString(name));
            EXPECT_TRUE(layout->writeBinary(writer));
        }
        EXPECT_TRUE(stream->writeInt32(position));
    }
    // The bytes are copied out because the stream goes away on return. The writer's block has
    // ended by then, so the archive is finished with the stream.
    return std::vector<uint8_t>(stream->getData(), stream->getData() + stream->getSize());
}

// The bytes are taken by value, so the memory given to the stream stays in place for the whole
// read. The result is adopted, which makes the caller the owner of the reference.
IPtr<UWindowLayout> readSelection(std::vector<uint8_t> bytes)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
    CmObjectArchive reader(*stream, false);
    return IPtr<UWindowLayout>::adopt(UWindowManager::readLayoutSelection(reader));
}

TEST(UWindowManager, ALayoutSelectionAnswersTheLayoutAtItsPosition)
{
    IPtr<UWindowLayout> second = readSelection(layoutSelection({"Edit", "Mix", "Score"}, 1));
    ASSERT_TRUE(second);
    EXPECT_EQ(std::string(String(second->getName()).text8()), "Mix");
    // The list read along with it must have let go of the layout, otherwise the count would be
    // higher and the layout would leak.
    EXPECT_EQ(second->getRefCount(), 1) << "the caller's reference only";
    EXPECT_FALSE(readSelection(layoutSelection({"Edit", "Mix"}, 2))) << "a position that holds nothing";
    EXPECT_FALSE(readSelection(layoutSelection({"Edit"}, 0, -1))) << "an empty list";
    const std::vector<uint8_t> whole = layoutSelection({"Edit", "Mix"}, 0);
    // Tries each shorter length from 0 up to one byte less than the whole. Even a selection that
    // lacks just the last byte of its position has to give null and not a layout.
    for (size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_FALSE(readSelection(std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(cut)))) << cut;
    std::vector<uint8_t> huge = whole;
    // Read as a little-endian number, FF FF FF 7F is 2147483647, the largest count an int32_t can
    // hold. The reader has to refuse it and not make room for that many layouts.
    huge[4] = 0xFF;
    huge[5] = 0xFF;
    huge[6] = 0xFF;
    huge[7] = 0x7F;
    EXPECT_FALSE(readSelection(huge)) << "a count the stream cannot hold";
}

} // namespace
} // namespace vorn
