// Tests of the multiple-document frame: document windows live in the client window inside the
// frame's client area, are activated by opening, pressing, the window menu and the switching
// keys, are maximised, minimised, tiled and cascaded there, and go with the frame.
#include "gui/shell/msmdiclient.h"

#include "collect/fmessage.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/os/headlessbackend.h"
#include "gui/os/win/mswindow.h"
#include "gui/shell/mseventhandler.h"
#include "gui/shell/udocwindow.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Drives the frame through a headless display. The fixture installs a display and an event loop,
// builds an application of mode 0 and takes the frame and the client window from the event
// handler. The tests place document windows at exact client coordinates, act through injected
// input or direct calls, and read back native rectangles, the client's active and maximised child,
// and the frame's title. Display and loop are installed process-wide, so windows and application
// must be released before the former ones are put back. The last test stands outside the fixture
// because it needs an application of another mode.
constexpr uint8_t kVkControl = 0x11;
constexpr uint8_t kVkShift = 0x10;
// Windows virtual key codes number the function keys upwards from 0x70 for F1, so F4 is 0x70 + 3
// and F6 is 0x70 + 5.
constexpr uint8_t kVkF4 = 0x73;
constexpr uint8_t kVkF6 = 0x75;

// Gives the frame a fixed title, on which the caption checks build: "Vorn Test" alone, or followed
// by the maximised window's title in brackets.
class MdiApplication : public UApplication
{
public:
    MdiApplication() : UApplication(0) {}
    void getFullTitle(String& out) const override { out.assign16(u"Vorn Test"); }
};

// A headless display, an application of mode 0 and its controller with the frame window,
// shown as the main loop shows it.
class MdiFrame : public ::testing::Test
{
protected:
    // Display and loop come first because constructing the application already makes the frame
    // window, which needs a display to live on.
    void SetUp() override
    {
        auto display = std::make_unique<HeadlessDisplay>();
        // The raw pointer is taken before the move, since install() takes ownership; the tests
        // inject input through it.
        display_ = display.get();
        previousDisplay_ = OsDisplay::install(std::move(display));
        previousLoop_ = UEventLoop::install(std::make_unique<UEventLoop>());
        MsEventHandler::instance().setCommandLine("\"vorn\"");
        application_ = new MdiApplication();
        controller_ = application_->getOwnController();
        frame_ = MsEventHandler::instance().getFrameWindow();
        // A fatal failure here skips the test body but still runs TearDown, which is why that
        // checks its pointers for null.
        ASSERT_NE(frame_, nullptr);
        // Made while the application was being built, the frame takes its full title when shown.
        String title;
        application_->getFullTitle(title);
        frame_->setTitle(title);
        frame_->setSizeState(UWindow::kRestored);
        // The rectangle is 1000 by 700, but the tests read the client's real area back instead of
        // relying on these numbers.
        frame_->setFrame(URect(100, 100, 1100, 800), true);
        frame_->open();
        client_ = MsEventHandler::instance().getMdiClient();
        ASSERT_NE(client_, nullptr);
    }
    // Goes backwards through the set-up: document windows, application, event loop, display.
    // Releasing a window or the application after its display was replaced would leave it with a
    // native window of a display that is gone.
    void TearDown() override
    {
        // Gives up the test's own reference to each window, including those already closed and
        // those that went with the frame.
        for (UWindow* window : windows_)
            window->release();
        // The controller belongs to the application, so it is used before the release below. A
        // test that releases the application itself clears both pointers first.
        if (controller_)
            controller_->setApplicationActive(true);
        controller_ = nullptr;
        if (application_)
            application_->release();
        // What install() returns is dropped at once, which destroys the fixture's loop here and
        // its display in the next statement; display_ must not be used after that.
        UEventLoop::install(std::move(previousLoop_));
        OsDisplay::install(std::move(previousDisplay_));
    }

    // An open document window at the rectangle of the client's coordinates; the test holds a
    // reference besides the window's own.
    UDocWindow* openDocument(const char* title, const URect& rect)
    {
        auto* window = new UDocWindow(rect, UWindow::kResizable | UWindow::kMaximizable, ConstString(title));
        // The extra reference keeps the object readable after close(true), so a test can still ask
        // a closed window whether it is active or open.
        window->addRef();
        windows_.push_back(window);
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // a pointer, so this is an EXPECT.
        EXPECT_TRUE(window->open());
        // Opening centres nothing here: the window is put where the test wants it.
        window->getNativeWindow()->setClientRect(Rect(rect));
        return window;
    }
    // For a document window the result is in the client window's coordinates, so it compares
    // directly with the rectangle given to openDocument().
    static Rect rectOf(UWindow* window) { return window->getNativeWindow()->clientRect(); }
    // Modifiers go down before the key and come up after it, so the key arrives with them held and
    // none stays pressed for the next call.
    void pressCtrl(uint8_t key, bool shift = false)
    {
        display_->injectKey(kVkControl, true);
        if (shift)
            display_->injectKey(kVkShift, true);
        display_->injectKey(key, true);
        display_->injectKey(key, false);
        if (shift)
            display_->injectKey(kVkShift, false);
        display_->injectKey(kVkControl, false);
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    SettingsSandbox sandbox_;
    // Not owned: the installed display belongs to OsDisplay until TearDown replaces it.
    HeadlessDisplay* display_ = nullptr;
    // What was installed before the test, kept from SetUp to TearDown so that it can be put back.
    std::unique_ptr<OsDisplay> previousDisplay_;
    std::unique_ptr<UEventLoop> previousLoop_;
    MdiApplication* application_ = nullptr;
    UController* controller_ = nullptr; // the application's
    UWindow* frame_ = nullptr;
    MsMdiClient* client_ = nullptr;
    // One reference is held for each entry; a test that makes a window by hand must call addRef()
    // before adding it here.
    std::vector<UWindow*> windows_;
};

TEST_F(MdiFrame, DocumentWindowsLiveInsideTheFramesClientArea)
{
    OsWindow* clientWindow = client_->getNativeWindow();
    EXPECT_EQ(clientWindow->parent(), frame_->getNativeWindow());
    // The client's handle is also registered with MsWindow, and both ways of finding it must
    // agree.
    EXPECT_EQ(MsWindow::getMdiClient(), client_->getNativeHandle());
    const Rect frameClient = frame_->getNativeWindow()->clientRect();
    // Only the size is taken from the frame's client rectangle, because the client window's area
    // starts at 0, 0.
    EXPECT_EQ(client_->getArea(), Rect(0, 0, frameClient.getWidth(), frameClient.getHeight()));

    UDocWindow* song = openDocument("Song", URect(10, 20, 310, 220));
    OsWindow* native = song->getNativeWindow();
    EXPECT_EQ(native->parent(), clientWindow);
    const std::vector<OsWindow*> tops = display_->topLevelWindows();
    EXPECT_EQ(std::count(tops.begin(), tops.end(), native), 0) << "not a window of its own on the desktop";
    // The client starts at the corner of the frame's client area, so the window's own 0, 0 and the
    // frame's 10, 20 are the same point on the screen.
    EXPECT_EQ(native->clientToScreen(Point(0, 0)), frame_->getNativeWindow()->clientToScreen(Point(10, 20)));
    EXPECT_EQ(client_->getChildren(), std::vector<UWindow*>{song});
}

TEST_F(MdiFrame, TheClientFollowsTheFramesSize)
{
    UDocWindow* song = openDocument("Song", URect(0, 0, 300, 200));
    // Maximised before the resize, so the window has to be sized again together with the client
    // and not just once when its state changes.
    song->setSizeState(UWindow::kMaximized);
    display_->injectResize(*frame_->getNativeWindow(), 700, 500);
    // Read after the resize, so the check does not depend on how 700 by 500 divides between border
    // and client area.
    const Rect frameClient = frame_->getNativeWindow()->clientRect();
    EXPECT_EQ(client_->getArea(), Rect(0, 0, frameClient.getWidth(), frameClient.getHeight()));
    EXPECT_EQ(rectOf(song), client_->getArea()) << "the maximised window fills the client again";
}

TEST_F(MdiFrame, OpeningAPressAndTheWindowMenuActivateADocumentWindow)
{
    UDocWindow* first = openDocument("First", URect(0, 0, 300, 200));
    // Placed from x 400, clear of the first window's right edge at 300, so the press below reaches
    // the first one although the second is in front.
    UDocWindow* second = openDocument("Second", URect(400, 0, 700, 200));
    EXPECT_EQ(client_->getActiveChild(), second);
    EXPECT_TRUE(second->isActive());
    EXPECT_FALSE(first->isActive());
    // The client, the window itself, the desktop and the display's focus each keep their own idea
    // of what is active; all four have to change together.
    EXPECT_EQ(UDesktop::instance()->getActiveWindow(), second);
    EXPECT_EQ(display_->focusWindow(), second->getNativeWindow());

    const Point inFirst = first->getNativeWindow()->clientToScreen(Point(50, 50));
    display_->injectMouseButton(inFirst, OsButton::kLeft, true);
    display_->injectMouseButton(inFirst, OsButton::kLeft, false);
    EXPECT_EQ(client_->getActiveChild(), first);
    EXPECT_TRUE(first->isActive());
    EXPECT_FALSE(second->isActive());
    EXPECT_EQ(UDesktop::instance()->getActiveWindow(), first);
    // The children are listed front to back, so activating a window also moves it to the head of
    // the list.
    EXPECT_EQ(client_->getChildren().front(), first);

    auto bar = IPtr<UMenuBar>::adopt(new UMenuBar);
    ASSERT_TRUE(bar->createWindowMenu());
    bar->addWindow(first);
    bar->addWindow(second);
    UWindowMenu* menu = bar->getWindowMenu();
    UMenuItem* entry = nullptr;
    // The entry is found by its target, so the test does not depend on where the menu puts it.
    for (int32_t i = 0; i < menu->countItems(); ++i)
        if (menu->getItem(i)->getTarget() == second)
            entry = menu->getItem(i);
    ASSERT_NE(entry, nullptr);
    entry->select();
    EXPECT_EQ(client_->getActiveChild(), second);
    EXPECT_EQ(UDesktop::instance()->getActiveWindow(), second);
    // The bar goes at the end of this test, before TearDown releases the windows, so both are
    // taken out of it while they still exist.
    bar->removeWindow(first);
    bar->removeWindow(second);
}

TEST_F(MdiFrame, TheFramesActivationKeepsTheActiveDocumentWindow)
{
    openDocument("First", URect(0, 0, 300, 200));
    UDocWindow* second = openDocument("Second", URect(400, 0, 700, 200));
    // release() takes the window out of its unique_ptr, so it is deleted by hand at the end of the
    // test.
    OsWindow* other = display_->createWindow(OsWindowParams{}, nullptr).release();
    other->show(OsShowCommand::show);
    // Makes sure the plain window really took the activation; otherwise bringing the frame to the
    // front would prove nothing.
    EXPECT_NE(display_->activeWindow(), frame_->getNativeWindow());
    frame_->getNativeWindow()->toFront();
    EXPECT_EQ(display_->activeWindow(), frame_->getNativeWindow());
    EXPECT_EQ(UDesktop::instance()->getActiveWindow(), second);
    EXPECT_TRUE(second->isActive());
    delete other;
}

TEST_F(MdiFrame, ClosingTheActiveWindowActivatesTheNextOne)
{
    UDocWindow* first = openDocument("First", URect(0, 0, 300, 200));
    UDocWindow* second = openDocument("Second", URect(400, 0, 700, 200));
    ASSERT_TRUE(second->close(true));
    EXPECT_EQ(client_->getActiveChild(), first);
    EXPECT_TRUE(first->isActive());
    EXPECT_FALSE(second->isActive());
    ASSERT_TRUE(first->close(true));
    // With no window left the client reports null, not the window that was closed last.
    EXPECT_EQ(client_->getActiveChild(), nullptr);
    EXPECT_FALSE(first->isActive());
}

TEST_F(MdiFrame, AMaximisedWindowFillsTheClientAndPassesTheStateToTheNextActiveOne)
{
    const URect firstRect(10, 10, 310, 210);
    const URect secondRect(400, 30, 700, 230);
    UDocWindow* first = openDocument("First", firstRect);
    UDocWindow* second = openDocument("Second", secondRect);
    // Only the active window is maximised at this point; the first keeps its rectangle until the
    // state is passed to it.
    second->setSizeState(UWindow::kMaximized);
    EXPECT_EQ(rectOf(second), client_->getArea());
    EXPECT_EQ(client_->getMaximizedChild(), second);
    EXPECT_EQ(frame_->getNativeWindow()->title(), "Vorn Test - [Second]");

    // The client works with platform windows, so the document window's one is looked up and
    // converted before the call.
    ASSERT_TRUE(client_->activate(MsWindow::toMsWindow(first->getPlatformWindow())));
    EXPECT_TRUE(first->isMaximized());
    EXPECT_EQ(rectOf(first), client_->getArea());
    EXPECT_FALSE(second->isMaximized());
    // The rectangle from before maximising has to be remembered per window: this one returns to
    // 400, 30 with its size of 300 by 200.
    EXPECT_EQ(rectOf(second), Rect(secondRect)) << "restored where it was";
    EXPECT_EQ(frame_->getNativeWindow()->title(), "Vorn Test - [First]");

    // The caption holds a copy of the title, so renaming a maximised window must update the frame
    // as well.
    first->setTitle(ConstString("First, renamed"));
    EXPECT_EQ(frame_->getNativeWindow()->title(), "Vorn Test - [First, renamed]");
    first->setSizeState(UWindow::kRestored);
    EXPECT_EQ(rectOf(first), Rect(firstRect));
    EXPECT_EQ(client_->getMaximizedChild(), nullptr);
    EXPECT_EQ(frame_->getNativeWindow()->title(), "Vorn Test");
}

TEST_F(MdiFrame, AWindowShownMaximisedOrBesideAMaximisedOneIsMaximised)
{
    UDocWindow* first = openDocument("First", URect(10, 10, 310, 210));
    first->setSizeState(UWindow::kMaximized);
    // openDocument() sets a rectangle after opening, when this window is already maximised, so
    // only its state is checked below and not its place.
    UDocWindow* second = openDocument("Second", URect(20, 20, 320, 220));
    EXPECT_TRUE(second->isMaximized());
    EXPECT_FALSE(first->isMaximized());
    EXPECT_EQ(client_->getMaximizedChild(), second);

    // Made by hand because openDocument() opens at once, while here the state has to be set before
    // open().
    auto* third = new UDocWindow(URect(30, 30, 330, 230), UWindow::kResizable | UWindow::kMaximizable, ConstString("Third"));
    third->addRef();
    windows_.push_back(third);
    third->setSizeState(UWindow::kMaximized);
    ASSERT_TRUE(third->open());
    EXPECT_EQ(client_->getMaximizedChild(), third);
    EXPECT_EQ(rectOf(third), client_->getArea());
}

TEST_F(MdiFrame, AMinimisedWindowIsHiddenUntilItIsActivated)
{
    const URect firstRect(10, 10, 310, 210);
    UDocWindow* first = openDocument("First", firstRect);
    UDocWindow* second = openDocument("Second", URect(400, 30, 700, 230));
    // Minimising the active window also hands the activation to the other one, as closing it does.
    second->setSizeState(UWindow::kMinimized);
    EXPECT_FALSE(second->getNativeWindow()->isVisible());
    EXPECT_EQ(client_->getActiveChild(), first);
    EXPECT_TRUE(first->isActive());
    EXPECT_FALSE(second->isActive());
    EXPECT_EQ(client_->getChildSizeState(second), UWindow::kMinimized);

    // Activating is enough to restore the window: it becomes visible and takes its old rectangle
    // without a separate change of state.
    second->activate();
    EXPECT_TRUE(second->getNativeWindow()->isVisible());
    EXPECT_FALSE(second->isMinimized());
    EXPECT_EQ(client_->getActiveChild(), second);
    EXPECT_EQ(rectOf(second), Rect(400, 30, 700, 230));
}

TEST_F(MdiFrame, CascadeOverlapsTheWindowsWithTheFrontOneOnTop)
{
    UDocWindow* back = openDocument("Back", URect(500, 300, 600, 400));
    UDocWindow* middle = openDocument("Middle", URect(0, 0, 100, 100));
    UDocWindow* front = openDocument("Front", URect(200, 200, 300, 300));
    // The front window starts maximised, so cascading has to end that state before it can place
    // the window.
    front->setSizeState(UWindow::kMaximized);
    client_->cascade();
    EXPECT_EQ(client_->getMaximizedChild(), nullptr);
    const Rect area = client_->getArea();
    // Each window gets three quarters of the client in both directions; an area of 1000 by 700
    // would give 750 by 525.
    const int32_t width = area.getWidth() * 3 / 4;
    const int32_t height = area.getHeight() * 3 / 4;
    const int32_t step = MsMdiClient::kCascadeStep;
    // Steps are counted from the back: the backmost window is at 0, 0 and each one nearer the
    // front lies one step further right and down.
    EXPECT_EQ(rectOf(back), Rect(0, 0, width, height));
    EXPECT_EQ(rectOf(middle), Rect(step, step, step + width, step + height));
    EXPECT_EQ(rectOf(front), Rect(2 * step, 2 * step, 2 * step + width, 2 * step + height));
    // Where all three overlap, the front one is hit.
    const Point shared = client_->getNativeWindow()->clientToScreen(Point(width - 5, height - 5));
    // The point lies 5 inside the bottom right corner of the back window, which the two shifted
    // windows cover too, so the hit shows the stacking order.
    EXPECT_EQ(display_->windowAt(shared), front->getNativeWindow());
}

TEST_F(MdiFrame, CascadeStartsOverWhenTheStepsLeaveTheClient)
{
    // A small client leaves little room beside a window of three quarters its size, so eight
    // windows need more than one round.
    display_->injectResize(*frame_->getNativeWindow(), 400, 300);
    std::vector<UDocWindow*> windows;
    for (int i = 0; i < 8; ++i)
        windows.push_back(openDocument("Window", URect(0, 0, 50, 50)));
    client_->cascade();
    const Rect area = client_->getArea();
    for (UDocWindow* window : windows) {
        const Rect rect = rectOf(window);
        EXPECT_LE(rect.right, area.right);
        EXPECT_LE(rect.bottom, area.bottom);
    }
    const int32_t step = MsMdiClient::kCascadeStep;
    // The room is what a window leaves free in the tighter direction. For a client of 400 by 300
    // that is the smaller of 100 and 75; with a step of 20, 75 / 20 + 1 makes 4 windows a round,
    // at 0, 20, 40 and 60.
    const int32_t room = std::min(area.getWidth() - area.getWidth() * 3 / 4, area.getHeight() - area.getHeight() * 3 / 4);
    const size_t perRound = size_t(room / step + 1);
    // Fatal because windows[perRound] below would otherwise read past the end of the vector.
    ASSERT_LT(perRound, windows.size()) << "the client is small enough for a second round";
    EXPECT_EQ(rectOf(windows.front()).left, 0) << "the backmost window starts the first round";
    EXPECT_EQ(rectOf(windows[perRound]).left, 0) << "and the next round starts at the top left again";
    EXPECT_EQ(rectOf(windows[perRound - 1]).left, int32_t(perRound - 1) * step);
}

// Three checks together prove an exact cover: every tile lies inside the client, no two overlap,
// and their areas add up to the client's. A gap would make the sum too small.
TEST_F(MdiFrame, TilingCoversTheClientWithoutOverlapForAnyNumberOfWindows)
{
    for (int count = 1; count <= 7; ++count) {
        for (MsMdiClient::Tiling how : {MsMdiClient::Tiling::sideBySide, MsMdiClient::Tiling::stacked}) {
            std::vector<UDocWindow*> windows;
            // The starting rectangles overlap on purpose, each 5 further than the last, so a
            // window that tiling missed would show up.
            for (int i = 0; i < count; ++i)
                windows.push_back(openDocument("Window", URect(5 * i, 5 * i, 5 * i + 80, 5 * i + 60)));
            client_->tile(how);
            const Rect area = client_->getArea();
            int64_t covered = 0;
            for (size_t i = 0; i < windows.size(); ++i) {
                const Rect a = rectOf(windows[i]);
                EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= area.right && a.bottom <= area.bottom) << count;
                covered += int64_t(a.getWidth()) * a.getHeight();
                for (size_t j = i + 1; j < windows.size(); ++j) {
                    Rect overlap;
                    // Neighbouring tiles share an edge, so an intersection without any area does
                    // not count as an overlap.
                    const bool meets = Rect::getIntersection(a, rectOf(windows[j]), overlap) && !overlap.isEmpty();
                    EXPECT_FALSE(meets) << count << " windows, " << i << " and " << j;
                }
            }
            EXPECT_EQ(covered, int64_t(area.getWidth()) * area.getHeight()) << count;
            // Closed so that the next round tiles only its own windows; the test's references stay
            // until TearDown.
            for (UDocWindow* window : windows)
                window->close(true);
        }
    }
}

TEST_F(MdiFrame, TilingPutsTheFrontWindowFirstInColumnsOrRows)
{
    UDocWindow* back = openDocument("Back", URect(0, 0, 50, 50));
    UDocWindow* front = openDocument("Front", URect(60, 60, 110, 110));
    const Rect area = client_->getArea();
    client_->tile(MsMdiClient::Tiling::sideBySide);
    // The last tile ends at the client's edge, so an odd size loses nothing: a width of 1001 gives
    // columns from 0 to 500 and from 500 to 1001.
    EXPECT_EQ(rectOf(front), Rect(0, 0, area.getWidth() / 2, area.getHeight()));
    EXPECT_EQ(rectOf(back), Rect(area.getWidth() / 2, 0, area.getWidth(), area.getHeight()));
    // Tiling again straight away also shows that the first tiling left the order of the windows
    // alone.
    client_->tile(MsMdiClient::Tiling::stacked);
    EXPECT_EQ(rectOf(front), Rect(0, 0, area.getWidth(), area.getHeight() / 2));
    EXPECT_EQ(rectOf(back), Rect(0, area.getHeight() / 2, area.getWidth(), area.getHeight()));
}

TEST_F(MdiFrame, TilingSkipsMinimisedWindowsAndKeepsSizeLimits)
{
    UDocWindow* limited = openDocument("Limited", URect(0, 0, 50, 50));
    // The right and bottom values act as the largest width and height, as the 200 by 100 expected
    // below shows.
    limited->setSizeLimits(URect(10, 10, 200, 100));
    UDocWindow* minimised = openDocument("Minimised", URect(60, 60, 110, 110));
    minimised->setSizeState(UWindow::kMinimized);
    client_->tile(MsMdiClient::Tiling::sideBySide);
    // With the other window minimised this is the only tile and would fill the client; the limits
    // cut it down, and it stays at the top left.
    EXPECT_EQ(rectOf(limited), Rect(0, 0, 200, 100));
    EXPECT_EQ(rectOf(minimised), Rect(60, 60, 110, 110));
    EXPECT_FALSE(minimised->getNativeWindow()->isVisible());
}

TEST_F(MdiFrame, CtrlF6VisitsEveryWindowAndCtrlF4ClosesTheActiveOne)
{
    UDocWindow* a = openDocument("A", URect(0, 0, 100, 100));
    UDocWindow* b = openDocument("B", URect(10, 10, 110, 110));
    UDocWindow* c = openDocument("C", URect(20, 20, 120, 120));
    ASSERT_EQ(client_->getActiveChild(), c);
    std::vector<UWindow*> visited;
    // From front to back the order is c, b, a. The window being left must go to the back: if it
    // stayed second, the second press would return to c and a would never be reached.
    for (int i = 0; i < 3; ++i) {
        pressCtrl(kVkF6);
        visited.push_back(client_->getActiveChild());
    }
    EXPECT_EQ(visited, (std::vector<UWindow*>{b, a, c}));
    // After three presses the order is c, b, a again, so going backwards brings a forward first
    // and then b.
    pressCtrl(kVkF6, true);
    EXPECT_EQ(client_->getActiveChild(), a) << "backwards the backmost one comes forward";
    pressCtrl(kVkF6, true);
    EXPECT_EQ(client_->getActiveChild(), b);

    pressCtrl(kVkF4);
    EXPECT_FALSE(b->isOpen());
    // Which of the two remaining windows follows is left open; the check is only that one of them
    // is active.
    EXPECT_NE(client_->getActiveChild(), b);
    EXPECT_NE(client_->getActiveChild(), nullptr);

    // kF1 + 5 is F6 and kF1 + 3 is F4. The switching keys count only with the exact modifiers: F6
    // alone, Ctrl+Alt+F6, Ctrl+Shift+F4 and Ctrl+X are refused. Ctrl+F6 comes last because it
    // changes the active window.
    const struct
    {
        UKeyCode key;
        bool taken;
    } others[] = {
        {UKeyCode(0, UKeyType::kF1 + 5, 0), false},
        {UKeyCode(0, UKeyType::kF1 + 5, uint8_t(UModifier::kCtrl | UModifier::kAlt)), false},
        {UKeyCode(0, UKeyType::kF1 + 3, uint8_t(UModifier::kCtrl | UModifier::kShift)), false},
        {UKeyCode(u'x', 0, uint8_t(UModifier::kCtrl)), false},
        {UKeyCode(0, UKeyType::kF1 + 5, uint8_t(UModifier::kCtrl)), true},
    };
    for (const auto& other : others)
        EXPECT_EQ(client_->handleKey(other.key), other.taken) << int(other.key.type) << " " << int(other.key.modifiers);
}

TEST_F(MdiFrame, KeysTheClientWindowGetsOverTheWorkspaceAreTheFramesKeys)
{
    // The X server hands a key to the window under the pointer inside the focused frame: over
    // the empty workspace that is the client window, which has no key handling of its own.
    UDocWindow* a = openDocument("A", URect(0, 0, 100, 100));
    UDocWindow* b = openDocument("B", URect(10, 10, 110, 110));
    ASSERT_EQ(client_->getActiveChild(), b);
    OsWindow* workspace = client_->getNativeWindow();
    ASSERT_NE(workspace->listener(), nullptr);
    // Handed straight to the client window's listener, because injectKey() has no parameter to
    // name the window that gets the key.
    OsKeyEvent key;
    key.virtualKey = kVkF6;
    key.modifiers = OsModifier::kControl;
    EXPECT_TRUE(workspace->listener()->onKey(*workspace, key));
    EXPECT_EQ(client_->getActiveChild(), a) << "Ctrl+F6 brought the next document window forward";
    // The release completes the key press; its result is not checked.
    key.down = false;
    workspace->listener()->onKey(*workspace, key);
}

TEST_F(MdiFrame, TheSwitchingKeyDoesNothingWithOneWindow)
{
    UDocWindow* only = openDocument("Only", URect(0, 0, 100, 100));
    // A false result in both directions says that nothing was switched, and the single window
    // stays active.
    EXPECT_FALSE(client_->activateNext(false));
    EXPECT_FALSE(client_->activateNext(true));
    EXPECT_EQ(client_->getActiveChild(), only);
}

TEST_F(MdiFrame, DocumentWindowsStillOpenGoWithTheFrame)
{
    UDocWindow* left = openDocument("Left open", URect(0, 0, 100, 100));
    // The controller goes with the application, and clearing both pointers keeps TearDown from
    // using or releasing them again.
    controller_ = nullptr;
    application_->release();
    application_ = nullptr;
    // The test's own reference keeps the object readable here, although its platform window is
    // already gone.
    EXPECT_TRUE(left->isCanceled());
    EXPECT_EQ(left->getPlatformWindow(), nullptr);
    // Both the client instance and the handle registered with MsWindow must be cleared, or the
    // next frame would start with a stale client.
    EXPECT_EQ(MsMdiClient::instance(), nullptr);
    EXPECT_EQ(MsWindow::getMdiClient(), 0u);
}

TEST_F(MdiFrame, AMinimisedFrameKeepsTheApplicationInactive)
{
    MsEventHandler& handler = MsEventHandler::instance();
    // Starts from a known active state, so that the panel's hiding below is caused by the
    // deactivation.
    handler.applicationActivated(true);
    IPtr<UPanel> panel = IPtr<UPanel>::adopt(new UPanel(URect(10, 10, 110, 60), 0, ConstString("panel")));
    ASSERT_TRUE(panel->open());
    handler.applicationActivated(false);
    ASSERT_FALSE(panel->isVisible());
    // The frame is minimised while the application is inactive, so the next call is an activation
    // that must not take effect.
    frame_->setSizeState(UWindow::kMinimized);
    handler.applicationActivated(true);
    EXPECT_FALSE(controller_->isApplicationActive());
    EXPECT_FALSE(panel->isVisible()) << "the floating windows wait for the frame";
    frame_->setSizeState(UWindow::kRestored);
    // The activation refused before is sent again; with the frame restored it now counts and the
    // panel returns.
    handler.applicationActivated(true);
    EXPECT_TRUE(controller_->isApplicationActive());
    EXPECT_TRUE(panel->isVisible());
    panel->close();
}

TEST_F(MdiFrame, TheFrameSizedInFrontMakesAnInactiveApplicationActive)
{
    MsEventHandler& handler = MsEventHandler::instance();
    handler.applicationActivated(true);
    IPtr<UPanel> panel = IPtr<UPanel>::adopt(new UPanel(URect(10, 10, 110, 60), 0, ConstString("panel")));
    ASSERT_TRUE(panel->open());
    // The frame has to be the display's active window, since the change of size below counts only
    // for a frame in front.
    frame_->getNativeWindow()->toFront();
    ASSERT_EQ(display_->activeWindow(), frame_->getNativeWindow());
    // As when the frame's activation came while it was still minimised.
    handler.applicationActivated(false);
    ASSERT_FALSE(panel->isVisible());
    // No activation call follows: the frame's change of size alone has to bring the application
    // and its panel back.
    frame_->setSizeState(UWindow::kMaximized);
    EXPECT_TRUE(controller_->isApplicationActive());
    EXPECT_TRUE(panel->isVisible());
    panel->close();
}

TEST(MdiFrameModes, AnEmbeddedFrameHasNoClientWindow)
{
    SettingsSandbox sandbox;
    std::unique_ptr<OsDisplay> previousDisplay = OsDisplay::install(std::make_unique<HeadlessDisplay>());
    std::unique_ptr<UEventLoop> previousLoop = UEventLoop::install(std::make_unique<UEventLoop>());
    MsEventHandler::instance().setCommandLine("\"vorn\"");
    // Mode 3 still makes a frame window but no client, so neither the handler nor MsWindow has one
    // to report.
    auto* application = new UApplication(3);
    ASSERT_NE(application->getOwnController(), nullptr);
    EXPECT_NE(MsEventHandler::instance().getFrameWindow(), nullptr);
    EXPECT_EQ(MsEventHandler::instance().getMdiClient(), nullptr);
    EXPECT_EQ(MsWindow::getMdiClient(), 0u);
    // Released before the loop and the display are replaced, in the same order as the fixture's
    // TearDown.
    application->release();
    UEventLoop::install(std::move(previousLoop));
    OsDisplay::install(std::move(previousDisplay));
}

} // namespace
} // namespace vorn
