// Tests of the window browser on the headless display: the tree follows the open windows, its
// buttons act on the selected or all windows, one browser window keeps its place, and the window
// menu's "Windows..." entry opens the window or runs the modal dialog.
#include "graphed/gwindowsbrowser.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "graphed/gframeworkstartup.h"
#include "graphed/gtree.h"
#include "graphed/gtreeview.h"
#include "graphed/gtreeviewer.h"
#include "gui/app/uapplication.h"
#include "gui/app/udesktop.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/utextdisplay.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/menus/umenubar.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/values/ustringvalue.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using shelltest::kVkEscape;
using shelltest::ShellTest;

// Opens real windows on the headless desktop and drives the window browser as a view, as a window
// and as a modal dialog. The helpers find a button by the tag of its value, press it through that
// value, and select a window through its tree entry; the tests then look at the windows themselves
// or at the titles in the tree. Windows are reference counted, and the fixture keeps one reference
// to each window it opens, so a test can still ask a closed window for its state. The destructor
// cancels what is left and checks that no other reference remains.
class WindowsBrowserTest : public ShellTest
{
protected:
    WindowsBrowserTest() { EXPECT_TRUE(initWindowsBrowserDefaults()); }
    ~WindowsBrowserTest() override
    {
        // Cancelling lets a window go as the program does: it releases the creator's reference,
        // which closing keeps. Held meanwhile, a child cancelled with its parent stays for its turn.
        std::vector<IPtr<UWindow>> open;
        // Cancelling takes windows off the desktop's list, so the loop that cancels runs over a
        // copy.
        for (UWindow* window : UDesktop::instance()->getWindows())
            open.push_back(IPtr<UWindow>(window));
        for (const IPtr<UWindow>& window : open)
            window->cancel();
        // These references must go before the counts are checked below, or each window still held
        // here would count one too many.
        open.clear();
        for (UWindow* window : windows_) {
            // A window that a test closed is no longer on the desktop's list and still has its
            // creator's reference, which this call releases. For a window cancelled above it must
            // release nothing more, as the expected count of 1 shows.
            window->cancel();
            EXPECT_EQ(window->getRefCount(), 1) << "the test's is the window's last reference";
            window->release();
        }
    }

    UWindow* openWindow(const char* title)
    {
        auto* window = new UWindow(URect(100, 100, 400, 300), ConstString(title));
        // The tests minimize these windows, so they get a frame and a minimize box in the caption.
        window->setStyleFlags(window->getStyleFlags() | UWindow::kFramed | UWindow::kMinimizeCaption);
        EXPECT_TRUE(window->open());
        // This is the test's own reference beside the creator's one; the destructor gives it back.
        window->addRef();
        windows_.push_back(window);
        return window;
    }

    // The titles of the tree's entries below the root, depth first.
    static std::vector<std::string> treeTitles(GWindowsBrowserView* view)
    {
        std::vector<UWindow*> windows;
        view->getInformer()->collectTreeWindows(windows);
        std::vector<std::string> titles;
        for (UWindow* window : windows)
            titles.push_back(view->getInformer()->getTitle(window).text8());
        return titles;
    }

    // Looks at the direct children of the view only and returns null if no control carries the
    // tag, which the tests also use to show that a button is absent.
    static UControl* button(UView* view, int32_t tag)
    {
        for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
            if (child->isTypeOf("UControl", true)) {
                auto* control = static_cast<UControl*>(child);
                // A control may have no value, so that is checked before its tag is read.
                if (control->getValue() && control->getValue()->getTag() == tag)
                    return control;
            }
        return nullptr;
    }

    // Presses the button as a click does: its value goes to the maximum as a user edit.
    static void press(UView* view, int32_t tag)
    {
        // A failed assertion leaves only this helper, and the calling test goes on.
        UControl* control = button(view, tag);
        ASSERT_NE(control, nullptr) << tag;
        control->getValue()->setValue(control->getValue()->getMax());
        control->getValue()->edited();
    }

    // Adds the window to the selection and does not replace what was selected before; a second
    // call leaves both windows selected.
    static void select(GWindowsBrowserView* view, UWindow* window)
    {
        GTreeViewer* viewer = view->getTreeView()->getTreeViewer();
        // The tree is searched on each call, so no entry is carried over from a tree that has
        // since been rebuilt.
        GTreeEntry* entry = viewer->getTree()->findEntryOf(window);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(viewer->getTreeSelection()->add(entry));
    }

    static IPtr<GWindowsBrowserView> makeView()
    {
        return IPtr<GWindowsBrowserView>::adopt(new GWindowsBrowserView(URect(0, 0, 350, 350), false));
    }

    // Returns a borrowed pointer, or null when no browser window is open.
    static UWindow* findBrowser()
    {
        for (UWindow* window : UDesktop::instance()->getWindows())
            if (window->isTypeOf("GWindowsBrowserWindow", true))
                return window;
        return nullptr;
    }

    // Each pointer here owns one reference, taken in openWindow and released in the destructor.
    std::vector<UWindow*> windows_;
};

TEST_F(WindowsBrowserTest, TheTreeFollowsTheOpenWindows)
{
    UWindow* first = openWindow("first");
    IPtr<GWindowsBrowserView> view = makeView();
    EXPECT_EQ(treeTitles(view), std::vector<std::string>{"first"});
    // The view is already there when this window opens, so its tree has to follow without being
    // asked.
    UWindow* second = openWindow("second");
    EXPECT_EQ(treeTitles(view), (std::vector<std::string>{"first", "second"}));
    first->close();
    EXPECT_EQ(treeTitles(view), std::vector<std::string>{"second"});
    second->close();
    EXPECT_TRUE(treeTitles(view).empty());
}

TEST_F(WindowsBrowserTest, ARebuiltTreeKeepsTheFocusedWindowForTheKeys)
{
    UWindow* parent = openWindow("parent");
    UWindow* child = openWindow("child");
    parent->addChildWindow(child);
    IPtr<GWindowsBrowserView> view = makeView();
    GTreeViewer* viewer = view->getTreeView()->getTreeViewer();
    GTree* tree = viewer->getTree();
    ASSERT_NE(tree->findEntryOf(child), nullptr);
    // Showing the parent's entry makes it the current folder, the state that has to survive the
    // rebuild.
    ASSERT_TRUE(viewer->showEntry(tree->findEntryOf(parent), false, false, true));
    ASSERT_EQ(viewer->getCurrentFolder(), tree->findEntryOf(parent));

    // Opening another window rebuilds the tree. From here on entries are looked up again by their
    // window, since the entries of the old tree cannot be relied on.
    openWindow("later");
    ASSERT_NE(tree->findEntryOf(parent), nullptr);
    EXPECT_EQ(viewer->getFocus(), tree->findEntryOf(parent));
    EXPECT_EQ(viewer->getCurrentFolder(), tree->findEntryOf(parent));
    ASSERT_EQ(viewer->getTreeSelection()->count(), 1);
    // The selection hands out the window behind the entry, not the entry, so it can be compared
    // with the parent directly.
    EXPECT_EQ(viewer->getTreeSelection()->at(0), parent);

    EXPECT_EQ(viewer->rowIndexOf(tree->findEntryOf(child)), viewer->rowIndexOf(tree->findEntryOf(parent)) + 1)
        << "the rebuilt tree is shown all open";
    // The child sits one row below the parent, so a single step down has to reach it, which works
    // only if the focus was restored to the parent.
    EXPECT_TRUE(viewer->keyDown(UKeyCode(0, UKeyType::kDown, 0)));
    EXPECT_EQ(viewer->getFocus(), tree->findEntryOf(child));
    EXPECT_EQ(viewer->getCurrentFolder(), tree->findEntryOf(parent)) << "the child has no children of its own";
}

TEST_F(WindowsBrowserTest, EveryModeFitsItsField)
{
    IPtr<GWindowsBrowserView> view = makeView();
    UTextDisplay* mode = nullptr;
    for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
        if (child->isTypeOf("UOptionToggle", true))
            mode = static_cast<UTextDisplay*>(child);
    ASSERT_NE(mode, nullptr);
    const int32_t field = mode->getSizeRect().getWidth();
    // The field must hold the text of each of the three modes, 0 to 2, measured in the font the
    // display itself uses.
    for (int32_t value = 0; value < 3; ++value) {
        mode->getValue()->setValue(value);
        String text;
        mode->getText(text);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_LE(getStringWidthWithFont(mode->getTextFont(), text.text16()), field) << text.text8();
    }
}

TEST_F(WindowsBrowserTest, ButtonsActOnTheSelectedWindowsOrOnAll)
{
    UWindow* one = openWindow("one");
    UWindow* two = openWindow("two");
    UWindow* three = openWindow("three");
    IPtr<GWindowsBrowserView> view = makeView();
    EXPECT_EQ(button(view, GWindowsBrowserView::kActivate), nullptr) << "no Activate beside a menu bar per window";
    ASSERT_NE(button(view, GWindowsBrowserView::kOk), nullptr);

    select(view, two);
    press(view, GWindowsBrowserView::kMinimize);
    EXPECT_TRUE(two->isMinimized());
    EXPECT_FALSE(one->isMinimized());
    // The window is still selected after being minimized, so the next button acts on it without a
    // new selection.
    press(view, GWindowsBrowserView::kRestore);
    EXPECT_FALSE(two->isMinimized());

    // In this mode the selection, still only "two", no longer matters.
    view->getModeValue()->setValue(GWindowsBrowserView::kModeAll);
    press(view, GWindowsBrowserView::kMinimize);
    EXPECT_TRUE(one->isMinimized());
    EXPECT_TRUE(two->isMinimized());
    EXPECT_TRUE(three->isMinimized());
    press(view, GWindowsBrowserView::kRestore);
    EXPECT_FALSE(one->isMinimized());
    EXPECT_FALSE(three->isMinimized());

    view->getModeValue()->setValue(GWindowsBrowserView::kModeSelected);
    // This joins "two", which has been selected since the first step. Closing the selected windows
    // therefore closes both, and the tree keeps only "three".
    select(view, one);
    press(view, GWindowsBrowserView::kCloseWindows);
    EXPECT_FALSE(one->isOpen());
    EXPECT_TRUE(three->isOpen());
    EXPECT_EQ(treeTitles(view), std::vector<std::string>{"three"});

    view->getModeValue()->setValue(GWindowsBrowserView::kModeAll);
    press(view, GWindowsBrowserView::kCloseWindows);
    EXPECT_FALSE(three->isOpen()) << "closed although not selected";
    EXPECT_TRUE(UDesktop::instance()->getWindows().empty());
    // A tag that belongs to no button is refused.
    EXPECT_FALSE(view->perform(42));
}

TEST_F(WindowsBrowserTest, OneBrowserWindowKeepsItsPlaceAndSize)
{
    FDefaults* defaults = FDefaultPool::instance().getSection("GWindowsBrowser", 0, true);
    ASSERT_NE(defaults, nullptr);
    // With -1 as the stored XPos the window opens centred, so the first frame differs from the
    // place stored later.
    defaults->setInt("XPos", -1);
    defaults->setInt("Width", 350);
    defaults->setInt("Height", 350);

    IPtr<GWindowsBrowserWindow> browser(GWindowsBrowserWindow::open());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(std::string(browser->getTitle().text8()), "Windows");
    const URect first = browser->getFrameRect();
    EXPECT_EQ(browser->getFrameRect().getWidth(), 350);
    EXPECT_EQ(browser->getFrameRect().getHeight(), 350);
    // Both calls have to return the same object, and the count below confirms that the desktop
    // holds one browser.
    EXPECT_EQ(GWindowsBrowserWindow::open(), browser.get()) << "a second opening activates the first";
    int32_t browsers = 0;
    for (UWindow* window : UDesktop::instance()->getWindows())
        browsers += window->isTypeOf("GWindowsBrowserWindow", true) ? 1 : 0;
    EXPECT_EQ(browsers, 1);
    EXPECT_EQ(findBrowser(), browser.get());

    // The new frame is 500 - 100 = 400 wide and 380 - 80 = 300 high, the numbers expected in the
    // defaults after closing.
    ASSERT_TRUE(browser->setFrame(URect(100, 80, 500, 380), false));
    press(browser->getBrowserView(), GWindowsBrowserView::kOk);
    EXPECT_FALSE(browser->isOpen());
    // The defaults are read only after the browser has been closed and let go.
    browser = nullptr;
    EXPECT_EQ(defaults->getInt("Width"), 400);
    EXPECT_EQ(defaults->getInt("Height"), 300);
    EXPECT_EQ(defaults->getInt("XPos"), 100);
    EXPECT_EQ(defaults->getInt("YPos"), 80);

    IPtr<GWindowsBrowserWindow> again(GWindowsBrowserWindow::open());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getFrameRect(), URect(100, 80, 500, 380));
    EXPECT_NE(again->getFrameRect(), first) << "the first opening was centred, not at the stored place";
    again->close();
}

// A hand-edited or damaged defaults file: the window opens where the user can reach it, and a
// place near the ends of the coordinates does not overflow its far edges.
TEST_F(WindowsBrowserTest, AStoredPlaceOffEveryMonitorOpensOnOne)
{
    FDefaults* defaults = FDefaultPool::instance().getSection("GWindowsBrowser", 0, true);
    ASSERT_NE(defaults, nullptr);
    URect monitor;
    ASSERT_TRUE(UDesktop::instance()->getMonitorRect(0, true, monitor));
    // The first two places lie far off to either side. In the third the right edge, 2147483000 +
    // 350 = 2147483350, still just fits 32 bits. In the last the position is fine, but 100 +
    // 2147483647 does not fit, so the size has to be limited before the edges are computed.
    const struct
    {
        int32_t x, y, width, height;
    } cases[] = {{60000, 60000, 350, 350},
                 {-60000, -60000, 350, 350},
                 {2147483000, 2147483000, 350, 350},
                 {-2147483000, 100, 350, 350},
                 {100, 80, 2147483647, 2147483647}};
    for (const auto& each : cases) {
        defaults->setInt("XPos", each.x);
        defaults->setInt("YPos", each.y);
        defaults->setInt("Width", each.width);
        defaults->setInt("Height", each.height);
        IPtr<GWindowsBrowserWindow> browser(GWindowsBrowserWindow::open());
        ASSERT_NE(browser, nullptr) << each.x;
        const URect frame = browser->getFrameRect();
        EXPECT_GT(frame.getWidth(), 0) << each.x;
        EXPECT_LE(frame.getWidth(), 1000) << each.x;
        EXPECT_LE(frame.getHeight(), 1000) << each.x;
        // Across, it is enough that the frame overlaps the monitor; down, the top edge itself must
        // be on it, so that the caption can be reached.
        EXPECT_TRUE(frame.left < monitor.right && frame.right > monitor.left && frame.top >= monitor.top &&
                    frame.top < monitor.bottom)
            << "stored at " << each.x << ", " << each.y << ": opened at " << frame.left << ", " << frame.top;
        // Closing lets the next case open a new browser; one still open would only be activated
        // and would ignore the new defaults.
        browser->close();
    }
}

TEST_F(WindowsBrowserTest, TheWindowMenuEntryOpensTheBrowserByMenuMode)
{
    IPtr<UMenuBar> bar = IPtr<UMenuBar>::adopt(new UMenuBar());
    ASSERT_TRUE(bar->createWindowMenu());
    FMessage select("MenuSelect");
    select.setInt("Tag", UWindowMenuTag::kWindowList);
    {
        // The application exists only inside this block. Its mode 1 makes the menu entry open the
        // browser window, while the same message after the block runs the modal dialog.
        IPtr<UApplication> application = IPtr<UApplication>::adopt(new UApplication(1));
        EXPECT_EQ(bar->notify(&select), 1);
        UWindow* browser = findBrowser();
        ASSERT_NE(browser, nullptr);
        browser->close();
    }

    UWindow* doc = openWindow("doc");
    // The key has to be waiting before notify is called, because the dialog runs inside that call
    // and would not return without it.
    pressKey(kVkEscape);
    EXPECT_EQ(bar->notify(&select), 1) << "mode 0: the modal dialog ran and was cancelled";
    EXPECT_EQ(findBrowser(), nullptr);
    EXPECT_TRUE(doc->isOpen());
}

TEST_F(WindowsBrowserTest, AClosedBrowserLetsGoOfItselfAndOfTheWindowsItListed)
{
    UWindow* doc = openWindow("doc");
    // Both counts are taken before the browser opens, so they can show afterwards that it left no
    // reference behind.
    const int32_t held = doc->getRefCount();
    const int32_t desktopHeld = UDesktop::instance()->getRefCount();
    GWindowsBrowserWindow* browser = GWindowsBrowserWindow::open();
    ASSERT_NE(browser, nullptr);
    EXPECT_GT(doc->getRefCount(), held) << "the tree holds the windows it lists";
    browser->close();
    // Closing leaves work in posted messages; the counts are back to their old values only once
    // these are delivered.
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(findBrowser(), nullptr);
    EXPECT_EQ(doc->getRefCount(), held);
    EXPECT_EQ(UDesktop::instance()->getRefCount(), desktopHeld) << "the browser went, and with it its tree";
}

TEST_F(WindowsBrowserTest, TheDialogActivatesTheFirstSelectedWindow)
{
    UWindow* back = openWindow("back");
    // Opened last, this window lies in front, so finding "back" active at the end shows that the
    // dialog did it.
    openWindow("front");
    auto* dialog = new GWindowsBrowserDialog();
    // A second reference beside the creator's keeps the dialog valid for the test after it has
    // ended.
    IPtr<GWindowsBrowserDialog> held(dialog);
    ASSERT_NE(button(dialog->getBrowserView(), GWindowsBrowserView::kActivate), nullptr);
    ASSERT_TRUE(dialog->show());
    select(dialog->getBrowserView(), back);
    UControl* ok = button(dialog->getBrowserView(), GWindowsBrowserView::kOk);
    ASSERT_NE(ok, nullptr);
    // The click comes before runModal, which returns only when the dialog ends.
    click(ok);
    EXPECT_EQ(dialog->runModal(), UWindow::kModalAccepted);
    // The active window is checked after the posted messages have been delivered.
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(UDesktop::instance()->getActiveWindow(), back);
}

TEST_F(WindowsBrowserTest, TheDialogOpensWithTheFocusOnOk)
{
    openWindow("doc");
    auto* dialog = new GWindowsBrowserDialog();
    IPtr<GWindowsBrowserDialog> held(dialog);
    ASSERT_TRUE(dialog->show());
    UControl* focus = dialog->getFocusControl();
    ASSERT_NE(focus, nullptr);
    ASSERT_NE(focus->getValue(), nullptr);
    // Return pressed right after opening would act on the focused button, so this must be the
    // harmless one.
    EXPECT_EQ(focus->getValue()->getTag(), GWindowsBrowserView::kOk) << "never the destructive \"Close Windows\"";
    pressKey(kVkEscape);
    EXPECT_EQ(dialog->runModal(), UWindow::kModalCancelled);
}

} // namespace
} // namespace vorn
