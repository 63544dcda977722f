// Tests of the menu bar as a user drives it on the headless display: the strip under the title,
// clicks on titles that open menus, chosen items, shortcuts, paths, and the window menu's entries
// and commands.
#include "gui/menus/umenubar.h"

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gcommand.h"
#include "gui/os/ossurface.h"
#include "gui/os/win/mswindow.h"
#include "gui/os/win/osmenu.h"
#include "gui/os/win/uwindowsplatformmenu.h"
#include "gui/view/tests/viewtesting.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using controllertest::ControllerTest;

// Windows virtual-key code, the form that injectKey takes; script() sends it to end a menu loop.
constexpr uint8_t kVkEscape = 0x1B;

// Records the tags of the items chosen and asked about; every item is selectable.
class Target : public CmObject
{
public:
    // Answers 1 to the two menu messages and 0 to anything else, and notes each tag on the way, so
    // that a test can read afterwards what was asked and what was run.
    int64_t notify(FMessage* message) override
    {
        if (message->isId("MenuSelect")) {
            selected.push_back(int32_t(message->getInt("Tag")));
            return 1;
        }
        if (message->isId("MenuCanSelect")) {
            asked.push_back(int32_t(message->getInt("Tag")));
            return 1;
        }
        return 0;
    }
    // Tags in the order their MenuSelect messages came. Repeats are kept, so an item that ran
    // twice shows up as an extra entry.
    std::vector<int32_t> selected;
    // Kept apart from selected, so that asking about an item does not count as choosing it.
    std::vector<int32_t> asked;
};

// A red view that records the presses reaching it.
class ClickView : public viewtest::ProbeView
{
public:
    explicit ClickView(const URect& frame) : ProbeView(frame, 0xFF0000) {}
    // Stores the point as it arrives. The view in the test sits at the client's origin, so view
    // and client coordinates agree there.
    bool mouseDown(const UPoint& point) override
    {
        presses.push_back(point);
        return true;
    }
    std::vector<UPoint> presses;
};

// A window that refuses to close.
class StubbornWindow : public UWindow
{
public:
    using UWindow::UWindow;
    // Close All has to pass over this window and go on to the next; the test then expects it open
    // and still listed.
    bool canClose() override { return false; }
};

// Narrows each 16-bit unit to one char, which is right for ASCII only. The titles in these tests
// are ASCII; any other character would lose its upper bits and compare wrongly.
std::string text8(const FString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i)
        out += char(text.getChar16(i));
    return out;
}

// Each test starts with a bar that has no menus and is not installed. A test that needs "File" and
// "Edit" calls buildMenus() first, and one that needs the strip installs the bar in a window from
// openWindow().
class MenuBarTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        // adopt() takes over the reference that new made and adds none, so dropping the pointer is
        // enough to give it back.
        target_ = IPtr<Target>::adopt(new Target());
        bar_ = IPtr<UMenuBar>::adopt(new UMenuBar());
    }
    void TearDown() override
    {
        // The handler set by script() captures this fixture, so it has to go before the fixture
        // does.
        osSetMenuIdleHandler({});
        // The fixture lets go of the bar while all the windows still exist, because the bar may
        // still be installed in one of them or list them by plain pointer.
        bar_.reset();
        for (UWindow* window : windows_) {
            // Also runs on windows that a test has closed already and on those from makeWindow()
            // that were never open, so close() has to accept a window that is not open. The
            // release() after it gives back the reference from new.
            window->close();
            window->release();
        }
    }

    // Windows after the first open beside it, so that they do not cover its menu bar.
    UWindow* openWindow(const char* title, bool stubborn = false)
    {
        // There are only two places: the first window spans x 100 to 500 and every later one 600
        // to 1000, so the second and third lie on top of each other. Windows from makeWindow()
        // count as well, since they are in the same list.
        int32_t left = windows_.empty() ? 100 : 600;
        URect frame(left, 100, left + 400, 400);
        UWindow* window = stubborn ? new StubbornWindow(frame, ConstString(title)) : new UWindow(frame, ConstString(title));
        // The flags are added to the default style instead of replacing it, and before open(), so
        // that the window opens with them.
        window->setStyleFlags(window->getStyleFlags() | UWindow::kFramed | UWindow::kMinimizeCaption);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(window->open());
        // From here on TearDown() closes and releases the window; a test must not release it
        // itself.
        windows_.push_back(window);
        return window;
    }
    // A window that is never opened: the window menu lists whatever it is given.
    UWindow* makeWindow(const char* title)
    {
        auto* window = new UWindow(URect(0, 0, 100, 100), ConstString(title));
        windows_.push_back(window);
        return window;
    }

    // "File" (Open 1, Save 2) and "Edit" (Undo 8, a "Format" submenu with Bold 21 on Ctrl+B).
    void buildMenus()
    {
        auto* file = new UMenu(ConstString("File"));
        file->setName(ConstString("File"));
        // The order of the calls is the order of the rows: Open is row 0 and Save row 1, which is
        // why a click on rowCentre(1) must select tag 2.
        file->appendItem(u"Open", 1, target_);
        file->appendItem(u"Save", 2, target_);
        // A fatal failure here leaves only this helper; the calling test goes on with whatever was
        // built so far.
        ASSERT_TRUE(bar_->addMenu(file));
        auto* edit = new UMenu(ConstString("Edit"));
        edit->setName(ConstString("Edit"));
        edit->appendItem(u"Undo", 8, target_);
        auto* format = new UMenu(ConstString("Format"));
        format->setName(ConstString("Format"));
        UCommandMenuItem* bold = format->appendItem(u"Bold", 21, target_);
        UKeyCode key;
        // The key events in the shortcut tests are filled in with the same lower-case character
        // and the same modifier.
        key.character = u'b';
        key.modifiers = UModifier::kCtrl;
        bold->setShortcut(key);
        // The submenu goes in as an ordinary item after Undo, which puts Bold two levels below the
        // bar.
        edit->addItemObject(format);
        ASSERT_TRUE(bar_->addMenu(edit));
    }

    // The cast is unchecked and relies on the bar making the Windows kind of platform menu. A null
    // pointer stays null, so tests can use this to ask whether there is a platform menu at all.
    UWindowsPlatformMenu* platform() const { return static_cast<UWindowsPlatformMenu*>(bar_->getPlatformMenu()); }
    // The screen centre of the bar's title i.
    Point titleCentre(int32_t index) const
    {
        // The title's rectangle is in strip coordinates, while the mouse functions take screen
        // coordinates, hence the conversion. A title from x 10 to 50 and y 0 to 20 gives (30, 10)
        // in the strip. Needs an installed bar with a platform menu, as platform() is used without
        // a check.
        Rect r = platform()->getBarItemRect(index);
        return platform()->getStripWindow()->menuStripToScreen(Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    void click(Point screen)
    {
        // All three events use the same point. When the point is on a title, the menu loop runs
        // inside this function: it returns only after the menu has closed, so the steps must be
        // set with script() beforehand and the results can be checked right after.
        display().injectMouseMove(screen);
        display().injectMouseButton(screen, OsButton::kLeft, true);
        display().injectMouseButton(screen, OsButton::kLeft, false);
    }
    // One step per idle pass of the menu loop; Escape once the steps are used up.
    void script(std::vector<std::function<void()>> steps)
    {
        // Replaces the steps of an earlier script and starts from the first. overruns_ is not
        // reset, so it adds up over all the scripts of one test.
        steps_ = std::move(steps);
        next_ = 0;
        osSetMenuIdleHandler([this] {
            if (next_ < steps_.size()) {
                // The index moves on before the step runs. A step that causes another idle pass
                // from within itself therefore continues with the next step and does not start
                // again.
                steps_[next_++]();
            } else {
                // Without this branch a menu left open by the script would keep the test in its
                // loop for good. The count tells the tests apart: 0 means that the steps closed
                // the menu themselves or that no loop ran, 1 that a single Escape was needed.
                ++overruns_;
                display().injectKey(kVkEscape, true);
                display().injectKey(kVkEscape, false);
            }
        });
    }
    // The centre of row i of the open menu window (no separators above it).
    Point rowCentre(int32_t row)
    {
        // The focus window is the menu window only while a menu is open, so this has to be called
        // from inside a script step. The point lies 40 pixels from the left edge and 10 pixels
        // into the row; for row 1 that is the frame, one item height and 10 below the window's
        // top.
        Rect window = display().focusWindow()->clientRect();
        return Point(window.left + 40, window.top + OsMenuMetric::kFrame + row * OsMenuMetric::kItemHeight + 10);
    }
    std::vector<std::string> entryTitles() const
    {
        // Picks the entries by tag, so fixed commands and separators drop out. Windows in the
        // overflow have no item and are missing too. createWindowMenu() must have been called,
        // since the menu is used without a check.
        std::vector<std::string> titles;
        UWindowMenu* menu = bar_->getWindowMenu();
        for (int32_t i = 0; i < menu->countItems(); ++i)
            if (menu->getItem(i)->getTag() == UWindowMenuTag::kWindowEntry)
                titles.push_back(text8(menu->getItem(i)->getTitle()));
        return titles;
    }

    IPtr<Target> target_;
    IPtr<UMenuBar> bar_;
    // Plain pointers, each standing for the one reference that new gave; TearDown() releases them.
    std::vector<UWindow*> windows_;
    std::vector<std::function<void()>> steps_;
    // Index of the next step. After a menu has run, it equals the number of steps if all of them
    // had their turn.
    size_t next_ = 0;
    // Idle passes that found no step left, each answered with Escape.
    int32_t overruns_ = 0;
};

TEST_F(MenuBarTest, InstallShowsTheTitlesInAStripAcrossTheTopOfTheWindow)
{
    buildMenus();
    UWindow* window = openWindow("main");
    bar_->install(window);
    ASSERT_TRUE(bar_->isInstalled());
    ASSERT_NE(platform(), nullptr);
    MsWindow* stripWindow = platform()->getStripWindow();
    ASSERT_NE(stripWindow, nullptr);
    // The strip has no window of its own: it is part of the document window's native window.
    EXPECT_EQ(stripWindow, MsWindow::fromNative(window->getNativeWindow()));
    EXPECT_EQ(stripWindow->getMenuStripHeight(), UWindowsPlatformMenu::kBarHeight);
    OsSurface* strip = window->getNativeWindow()->menuBandSurface();
    ASSERT_NE(strip, nullptr);
    const int32_t width = window->getNativeWindow()->clientRect().getWidth();
    EXPECT_EQ(strip->width(), width);
    EXPECT_EQ(strip->height(), UWindowsPlatformMenu::kBarHeight);
    EXPECT_TRUE(bar_->getMenu(0)->isRealisedItem());
    EXPECT_TRUE(bar_->getMenu(1)->isRealisedItem());

    // Text pixels inside each title, background between and behind them.
    auto hasText = [strip](const Rect& r) {
        // Right and bottom are exclusive, and the mask drops the top byte so that only the colour
        // counts. A single pixel in the text colour is enough.
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if ((strip->pixelAt(x, y) & 0xFFFFFF) == OsMenuColor::kText)
                    return true;
        return false;
    };
    Rect file = platform()->getBarItemRect(0);
    Rect edit = platform()->getBarItemRect(1);
    // Neighbouring titles may touch but not overlap.
    EXPECT_LE(file.right, edit.left);
    EXPECT_TRUE(hasText(file));
    EXPECT_TRUE(hasText(edit));
    // Starts one pixel past the last title and runs to the end of the strip, where nothing may be
    // written.
    EXPECT_FALSE(hasText(Rect(edit.right + 1, 0, width, UWindowsPlatformMenu::kBarHeight)));

    bar_->uninstall();
    EXPECT_FALSE(bar_->isInstalled());
    // The pointer was fetched before uninstall(), since platform() is null by now. It can still be
    // used because it belongs to the document window.
    EXPECT_EQ(stripWindow->getMenuStripHeight(), 0) << "the client area gets the strip's height back";
    EXPECT_EQ(bar_->getPlatformMenu(), nullptr);
    EXPECT_FALSE(bar_->getMenu(0)->isRealisedItem());
}

TEST_F(MenuBarTest, ContentViewsStartBelowTheBarAndAreNotCovered)
{
    buildMenus();
    UWindow* window = openWindow("main");
    auto* view = new ClickView(URect(0, 0, 40, 30));
    window->addView(view);
    window->show();
    // Height and outer frame are taken before the bar goes in, as the values to compare with.
    const int32_t height = window->getHeight();
    const Rect outer = window->getNativeWindow()->outerRect();
    bar_->install(window);
    // Lets pending events run before positions and pixels are read.
    display().processEvents(0);
    EXPECT_EQ(window->getHeight(), height - UWindowsPlatformMenu::kBarHeight);
    EXPECT_EQ(window->getNativeWindow()->outerRect(), outer) << "the frame stays";
    const Point origin = window->clientToScreen(Point(0, 0));
    // Strip row kBarHeight is the first one below the strip, and it must be the same screen point
    // as the client's (0, 0).
    EXPECT_EQ(origin, platform()->getStripWindow()->menuStripToScreen(Point(0, UWindowsPlatformMenu::kBarHeight)));

    // The view is drawn whole at the client's top-left, and nothing lies over it.
    EXPECT_EQ(painttest::windowPixel(window, 0, 0), 0xFF0000u);
    // Column 39 and row 29 are the last of a 40 by 30 view, as its right and bottom edges are
    // exclusive.
    EXPECT_EQ(painttest::windowPixel(window, 39, 29), 0xFF0000u);
    const Point inside(origin.x + 5, origin.y + 5);
    EXPECT_EQ(display().windowAt(inside), window->getNativeWindow());
    click(inside);
    ASSERT_EQ(view->presses.size(), 1u);
    // The click was 5 pixels into the client area. If the bar's height were still in the
    // coordinates, y would be 5 plus kBarHeight.
    EXPECT_EQ(view->presses[0], UPoint(5, 5));

    bar_->uninstall();
    EXPECT_EQ(window->getHeight(), height);
}

TEST_F(MenuBarTest, ClickingATitleOpensItsMenuAndChoosingAnItemSelectsIt)
{
    buildMenus();
    UWindow* window = openWindow("main");
    bar_->install(window);
    // Neither a menu index nor the -1 for "none open", so a step that never ran cannot pass for a
    // result.
    int32_t openWhileShown = -2;
    bool trackingWhileShown = false;
    // The first pass only looks at the open menu; the second clicks "Save". What the first one saw
    // is kept in locals, because the menu is closed again when click() returns.
    script({[&] {
                openWhileShown = platform()->getOpenBarMenu();
                trackingWhileShown = controller().isMenuTracking();
            },
            [&] { click(rowCentre(1)); }});
    click(titleCentre(0));
    EXPECT_EQ(next_, 2u) << "the menu ran";
    EXPECT_EQ(openWhileShown, 0);
    EXPECT_TRUE(trackingWhileShown);
    EXPECT_FALSE(controller().isMenuTracking());
    EXPECT_EQ(platform()->getOpenBarMenu(), -1);
    EXPECT_EQ(target_->asked, (std::vector<int32_t>{1, 2})) << "the opening menu asks its items";
    EXPECT_EQ(target_->selected, (std::vector<int32_t>{2}));
    // The click on the item closed the menu by itself, with no Escape from the script.
    EXPECT_EQ(overruns_, 0);
}

TEST_F(MenuBarTest, EscapeClosesTheMenuWithoutAChoice)
{
    buildMenus();
    bar_->install(openWindow("main"));
    // With no steps the very first idle pass sends Escape, so a count of exactly 1 shows that one
    // key press was enough.
    script({});
    click(titleCentre(1));
    EXPECT_EQ(overruns_, 1);
    EXPECT_TRUE(target_->selected.empty());
}

TEST_F(MenuBarTest, ADisabledBarOpensNoMenu)
{
    buildMenus();
    bar_->install(openWindow("main"));
    bar_->setDisabled(true);
    EXPECT_TRUE(bar_->getMenu(0)->hasFlag(UMenuItemFlag::kBarDisabled));
    // A safeguard: should a menu open after all, Escape closes it and the count gives it away,
    // where the test would otherwise hang.
    script({});
    click(titleCentre(0));
    EXPECT_EQ(overruns_, 0) << "no menu loop ran";
    bar_->setDisabled(false);
    // The set flag was read from "File" and the cleared one is read from "Edit", so both top-level
    // menus are covered.
    EXPECT_FALSE(bar_->getMenu(1)->hasFlag(UMenuItemFlag::kBarDisabled));
}

TEST_F(MenuBarTest, MenuCommandsSelectVisibleItemsOnlyWhileInstalled)
{
    buildMenus();
    UMenuItem* save = bar_->getMenu(0)->getItem(1);
    EXPECT_FALSE(bar_->onMenuCommand(0, save->getId())) << "not installed";
    bar_->install(openWindow("main"));
    // The command is addressed by the item's id, whereas the target records its tag, which is 2
    // for "Save".
    EXPECT_TRUE(bar_->onMenuCommand(0, save->getId()));
    EXPECT_EQ(target_->selected, (std::vector<int32_t>{2}));
    save->setHidden(true);
    EXPECT_FALSE(bar_->onMenuCommand(0, save->getId()));
    EXPECT_FALSE(bar_->onMenuCommand(0, -5));
    // Still the one selection from before: neither refused command got through to the target.
    EXPECT_EQ(target_->selected.size(), 1u);
}

TEST_F(MenuBarTest, HidingAndShowingATopLevelMenuFollowsOnTheStrip)
{
    buildMenus();
    bar_->install(openWindow("main"));
    UMenu* file = bar_->getMenu(0);
    file->setHidden(true);
    EXPECT_FALSE(file->isRealisedItem());
    // The native menu holds visible menus only, so its indexes shift while "File" is hidden and
    // "Edit" moves to 0.
    ASSERT_EQ(platform()->getNativeMenu()->count(), 1);
    EXPECT_EQ(osMenuLabel(platform()->getNativeMenu()->items()[0].text), u"Edit");
    file->setHidden(false);
    ASSERT_EQ(platform()->getNativeMenu()->count(), 2);
    EXPECT_EQ(osMenuLabel(platform()->getNativeMenu()->items()[0].text), u"File") << "back in front of Edit";

    auto* added = new UMenu(ConstString("View"));
    // The second argument is the menu to insert in front of. That is "Edit" here, so the order
    // becomes File, View, Edit and the new title gets index 1.
    ASSERT_TRUE(bar_->insertMenu(added, bar_->getMenu(1)));
    ASSERT_EQ(platform()->getNativeMenu()->count(), 3);
    EXPECT_EQ(osMenuLabel(platform()->getNativeMenu()->items()[1].text), u"View");
    ASSERT_TRUE(bar_->removeMenu(added));
    EXPECT_EQ(platform()->getNativeMenu()->count(), 2);
    EXPECT_EQ(added->getParent(), nullptr);
    // Removal leaves the menu alive, as the check of its parent shows, and the test drops the last
    // reference it holds.
    added->release();
}

TEST_F(MenuBarTest, RenamingATopLevelMenuChangesItsTitleOnTheStrip)
{
    buildMenus();
    bar_->install(openWindow("main"));
    UMenu* edit = bar_->getMenu(1);
    ASSERT_TRUE(edit->isRealisedItem());
    edit->setTitle(ConstString("Change"));
    // The title changes in place: still two items, and the renamed one keeps its position.
    ASSERT_EQ(platform()->getNativeMenu()->count(), 2);
    EXPECT_EQ(osMenuLabel(platform()->getNativeMenu()->items()[1].text), u"Change");
}

TEST_F(MenuBarTest, ShortcutsRunTheFirstMatchingItemAtAnyDepth)
{
    buildMenus();
    UKeyCode ctrlB;
    ctrlB.character = u'b';
    ctrlB.modifiers = UModifier::kCtrl;
    // Runs without install(), as the search goes through the bar's own menus and needs no strip.
    // The match is found in "Format" inside "Edit".
    EXPECT_TRUE(bar_->handleKey(ctrlB));
    EXPECT_EQ(target_->selected, (std::vector<int32_t>{21}));
    UKeyCode plainB;
    plainB.character = u'b';
    // The same character without Ctrl must not match, so the modifiers count as much as the
    // character.
    EXPECT_FALSE(bar_->handleKey(plainB));
    EXPECT_EQ(target_->selected.size(), 1u);
}

TEST_F(MenuBarTest, TheControllersBarTakesShortcutsBehindTheFrontDocumentWindow)
{
    buildMenus();
    UKeyCode ctrlB;
    ctrlB.character = u'b';
    ctrlB.modifiers = UModifier::kCtrl;
    controller().setMenuBar(bar_);
    EXPECT_EQ(controller().getMenuBar(), bar_);
    EXPECT_FALSE(controller().keyDown(ctrlB)) << "no document window in front";
    // The bar is not installed in this window. An open document window in front is enough for the
    // controller to pass the key on.
    openWindow("main");
    EXPECT_TRUE(controller().keyDown(ctrlB));
    EXPECT_EQ(target_->selected, (std::vector<int32_t>{21}));
    // Takes the bar away from the controller again, after which the same key finds nothing
    // although the window is still in front.
    controller().setMenuBar(nullptr);
    EXPECT_EQ(controller().getMenuBar(), nullptr);
    EXPECT_FALSE(controller().keyDown(ctrlB));
    EXPECT_EQ(target_->selected.size(), 1u);
}

TEST_F(MenuBarTest, AltAloneIsConsumedOnlyWithoutAPlatformBar)
{
    UKeyCode alt;
    alt.type = UKeyType::kAltKey;
    EXPECT_FALSE(bar_->handleKey(alt));
    bar_->setBarFlags(UMenuBar::kNoPlatformBar, true);
    EXPECT_TRUE(bar_->handleKey(alt));
    // With kNoPlatformBar set, the bar can be installed without a window.
    bar_->install(nullptr);
    EXPECT_TRUE(bar_->isInstalled()) << "installed even without a platform bar";
    EXPECT_EQ(bar_->getPlatformMenu(), nullptr);
}

TEST_F(MenuBarTest, PathsResolveThroughSubmenusOnly)
{
    auto* audio = new UMenu(ConstString("Audio"));
    audio->setName(ConstString("Audio"));
    auto* plugins = new UMenu(ConstString("Plugins"));
    plugins->setName(ConstString("Plugins"));
    // A command item with a name, so that the longest path below leads to something that exists
    // but is not a menu.
    plugins->appendItem(u"Scan", 1, nullptr)->setName(ConstString("Scan"));
    audio->addItemObject(plugins);
    ASSERT_TRUE(bar_->addMenu(audio));

    struct Case
    {
        const char* path;
        UMenu* expected;
    };
    // The second path shows that case, spaces around a part and empty parts are ignored. A path
    // that ends at a command, names an unknown menu or is empty gives null.
    const Case cases[] = {
        {"Audio/Plugins", plugins}, {" audio // PLUGINS ", plugins}, {"Audio", audio},
        {"Audio/Plugins/Scan", nullptr}, {"Video", nullptr}, {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bar_->findMenuByPath(c.path), c.expected) << c.path;
    String path;
    // The way back from an item to its path. The result starts with a slash and the root
    // "MainMenu", which the paths searched for above do not carry.
    EXPECT_TRUE(plugins->getItem(0)->getMenuPath(path));
    EXPECT_EQ(path.compare(ConstString("/MainMenu/Audio/Plugins/Scan")), 0);
}

TEST_F(MenuBarTest, WindowMenuListsTenWindowsAndBringsTheOverflowInWhenOneCloses)
{
    ASSERT_TRUE(bar_->createWindowMenu());
    // A second call is refused and the bar keeps the menu it has.
    EXPECT_FALSE(bar_->createWindowMenu());
    UWindowMenu* menu = bar_->getWindowMenu();
    EXPECT_EQ(text8(menu->getTitle()), "Window");
    // Six commands and two separators; the separators are the entries with tag 0 in the table
    // below.
    ASSERT_EQ(menu->getFixedCount(), 8);
    const int32_t fixedTags[] = {UWindowMenuTag::kMinimize, UWindowMenuTag::kMaximize, 0, UWindowMenuTag::kCloseAll,
                                 UWindowMenuTag::kMinimizeAll, UWindowMenuTag::kRestoreAll, 0,
                                 UWindowMenuTag::kWindowList};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(menu->getItem(i)->getTag(), fixedTags[i]) << i;
    EXPECT_NE(GCommandManager::instance()->findCommand("Windows", "Restore All"), nullptr);

    std::vector<UWindow*> made;
    // Twelve windows against ten places: w0 to w9 are shown, w10 and w11 go to the overflow.
    for (int32_t i = 0; i < 12; ++i)
        made.push_back(makeWindow(("w" + std::to_string(i)).c_str()));
    for (UWindow* window : made)
        bar_->addWindow(window);
    EXPECT_EQ(entryTitles().size(), 10u);
    // Index 8 comes right after the fixed items, so the entries themselves start at index 9.
    EXPECT_TRUE(menu->getItem(8)->isSeparator());
    std::vector<UWindow*> listed;
    bar_->collectWindows(listed);
    // Shown and overflowing windows together, in the order they were added.
    EXPECT_EQ(listed, made);

    // Removing a shown window frees one place. The first window in the overflow, w10, takes it at
    // the end of the list, and w11 goes on waiting.
    bar_->removeWindow(made[3]);
    std::vector<std::string> expected = {"w0", "w1", "w2", "w4", "w5", "w6", "w7", "w8", "w9", "w10"};
    EXPECT_EQ(entryTitles(), expected);
    EXPECT_EQ(menu->getOverflow(), std::vector<UWindow*>{made[11]});

    bar_->removeWindow(made[11]);
    EXPECT_TRUE(menu->getOverflow().empty());
    // made[3] and made[11] are gone already, so this also covers removing a window the menu does
    // not know.
    for (UWindow* window : made)
        bar_->removeWindow(window);
    EXPECT_TRUE(entryTitles().empty());
    EXPECT_EQ(menu->countItems(), 8) << "the separator before the entries went with the last one";
}

TEST_F(MenuBarTest, ChildWindowsFollowTheirParentIndented)
{
    ASSERT_TRUE(bar_->createWindowMenu());
    UWindow* parent = makeWindow("Mixer");
    UWindow* other = makeWindow("Editor");
    UWindow* child = makeWindow("Channel");
    UWindow* grandchild = makeWindow("Insert");
    // The relations are set before the windows are added, so the menu finds each window's parent
    // when its entry is made.
    parent->addChildWindow(child);
    child->addChildWindow(grandchild);
    bar_->addWindow(parent);
    bar_->addWindow(other);
    // Added after "Editor" but listed straight below "Mixer": a child goes under its parent
    // whatever the order of the calls, indented by two spaces for each level.
    bar_->addWindow(child);
    bar_->addWindow(grandchild);
    std::vector<std::string> expected = {"Mixer", "  Channel", "    Insert", "Editor"};
    EXPECT_EQ(entryTitles(), expected);
    child->setTitle(ConstString("Bus"));
    // The entry takes the new title and keeps its indentation.
    bar_->updateWindowTitle(child);
    EXPECT_EQ(entryTitles()[1], "  Bus");
}

TEST_F(MenuBarTest, WindowEntriesAreAlwaysEnabledAndTheActiveOneIsChecked)
{
    ASSERT_TRUE(bar_->createWindowMenu());
    UWindow* first = openWindow("first");
    UWindow* second = openWindow("second");
    bar_->addWindow(first);
    bar_->addWindow(second);
    // The test reports the activation itself, so the check marks do not depend on which window the
    // display would activate.
    UDesktop::instance()->activationChanged(second, true);
    UWindowMenu* menu = bar_->getWindowMenu();
    // The extra 1 steps over the separator before the entries: with 8 fixed items the first entry
    // is at 9 and the second at 10.
    UMenuItem* firstEntry = menu->getItem(menu->getFixedCount() + 1);
    UMenuItem* secondEntry = menu->getItem(menu->getFixedCount() + 2);
    EXPECT_FALSE(firstEntry->isChecked());
    EXPECT_TRUE(secondEntry->isChecked());
    UDesktop::instance()->activationChanged(first, true);
    EXPECT_TRUE(firstEntry->isChecked());
    EXPECT_FALSE(secondEntry->isChecked());
    EXPECT_TRUE(firstEntry->hasFlag(UMenuItemFlag::kManualState));
    EXPECT_TRUE(firstEntry->canSelect());
}

TEST_F(MenuBarTest, PickingAWindowEntryActivatesThatWindow)
{
    ASSERT_TRUE(bar_->createWindowMenu());
    // Carries the bar and is opened first, so the other windows are placed beside it. It is not
    // added to the window menu, which leaves two entries.
    UWindow* window = openWindow("main");
    bar_->install(window);
    UWindow* first = openWindow("first");
    UWindow* second = openWindow("second");
    bar_->addWindow(first);
    bar_->addWindow(second);
    // Makes sure that "second" is inactive, so that only the click can be what activates it.
    first->activate();
    ASSERT_FALSE(second->isActive());
    int32_t windowMenu = bar_->countMenus() - 1;
    // Seven rows and three separators lie above the second entry.
    script({[&] {
        // The seven rows are the six commands and the entry of "first"; the separators are the two
        // fixed ones and the one before the entries. rowCentre() cannot be used because it leaves
        // separators out.
        Rect menuWindow = display().focusWindow()->clientRect();
        click(Point(menuWindow.left + 40, menuWindow.top + OsMenuMetric::kFrame + 7 * OsMenuMetric::kItemHeight +
                                              3 * OsMenuMetric::kSeparatorHeight + 10));
    }});
    click(titleCentre(windowMenu));
    EXPECT_EQ(next_, 1u) << "the menu ran";
    EXPECT_EQ(overruns_, 0);
    EXPECT_TRUE(second->isActive());
    EXPECT_EQ(UDesktop::instance()->getActiveWindow(), second);
}

TEST_F(MenuBarTest, CloseAllClosesEveryWindowThatAgrees)
{
    ASSERT_TRUE(bar_->createWindowMenu());
    UWindow* stubborn = openWindow("stubborn", true);
    UWindow* plain = openWindow("plain");
    UWindow* last = openWindow("last");
    bar_->addWindow(plain);
    // Listed between two windows that agree, so Close All has to carry on after the refusal to
    // reach "last".
    bar_->addWindow(stubborn);
    bar_->addWindow(last);
    ASSERT_NE(GCommandManager::instance()->findCommand("Windows", "Close All"), nullptr);
    IPtr<GAction> closeAll = IPtr<GAction>::adopt(new GAction("Windows", "Close All"));
    FMessage run("Interpret");
    run.setObject("Action", closeAll, false);
    EXPECT_EQ(bar_->notify(&run), 1);
    EXPECT_FALSE(plain->isOpen());
    EXPECT_FALSE(last->isOpen());
    EXPECT_TRUE(stubborn->isOpen());
    // The closed windows lost their entries without a call to removeWindow() from the test.
    EXPECT_EQ(entryTitles(), std::vector<std::string>{"stubborn"});
}

TEST_F(MenuBarTest, WindowCommandsAnswerByTheWindowsThereAre)
{
    FMessage can("MenuCanSelect");
    can.setInt("Tag", UWindowMenuTag::kMinimize);
    // Three answers are told apart: -1 when the bar has no window menu, 0 when the command cannot
    // run now, 1 when it can.
    EXPECT_EQ(bar_->notify(&can), -1) << "no window menu";
    ASSERT_TRUE(bar_->createWindowMenu());
    EXPECT_EQ(bar_->notify(&can), 0) << "no window open";
    can.setInt("Tag", UWindowMenuTag::kWindowList);
    // The window list is available even while no window is open.
    EXPECT_EQ(bar_->notify(&can), 1);

    UWindow* window = openWindow("doc");
    bar_->addWindow(window);
    // Gives Minimize an active window to work on.
    UDesktop::instance()->activationChanged(window, true);
    can.setInt("Tag", UWindowMenuTag::kMinimize);
    EXPECT_EQ(bar_->notify(&can), 1);

    ASSERT_NE(GCommandManager::instance()->findCommand("Windows", "Minimize"), nullptr);
    IPtr<GAction> minimize = IPtr<GAction>::adopt(new GAction("Windows", "Minimize"));
    FMessage ask("CanInterpret");
    ask.setObject("Action", minimize, false);
    EXPECT_EQ(bar_->notify(&ask), 1);
    // Asking with CanInterpret must not carry out the command.
    EXPECT_FALSE(window->isMinimized());
    FMessage run("Interpret");
    run.setObject("Action", minimize, false);
    EXPECT_EQ(bar_->notify(&run), 1);
    EXPECT_TRUE(window->isMinimized());

    // The same commands can be reached by tag through MenuSelect and by action through Interpret;
    // this one takes the first way.
    FMessage restore("MenuSelect");
    restore.setInt("Tag", UWindowMenuTag::kRestoreAll);
    EXPECT_EQ(bar_->notify(&restore), 1);
    EXPECT_FALSE(window->isMinimized());

    // The name matches a window command but the category does not, so the bar answers 0 and leaves
    // the action to others.
    IPtr<GAction> foreign = IPtr<GAction>::adopt(new GAction("File", "Minimize"));
    FMessage other("Interpret");
    other.setObject("Action", foreign, false);
    EXPECT_EQ(bar_->notify(&other), 0);
}

} // namespace
} // namespace vorn
