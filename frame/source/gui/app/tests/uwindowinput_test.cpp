// Tests of the way input reaches the views of a window, as a user drives it on the headless
// display: clicks, capture during drags, hover, double clicks, keys, focus order and activation.
#include "gui/app/uwindow.h"

#include "collect/fmessenger.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uapplication.h"
#include "gui/app/udesktop.h"
#include "gui/controls/utextbutton.h"
#include "gui/dialogs/ucommondialogwindow.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/mswindow.h"
#include "gui/os/win/osmenu.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/uscrollview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

using controllertest::ControllerTest;

// Windows virtual-key codes, the form in which the display's injectKey takes a key. Character keys
// are passed as their upper-case ASCII code instead, such as 'A'.
constexpr uint8_t kVkTab = 0x09;
constexpr uint8_t kVkShift = 0x10;
constexpr uint8_t kVkEscape = 0x1B;

// A view that records what reaches it, in one log shared by the views of a test.
class InputView : public UView
{
public:
    // The base class is built before the members, so it reads the name before name_ moves it away.
    // The log is kept by reference and has to outlive the view; the tests pass the fixture's log_,
    // which lives until after TearDown.
    InputView(const URect& frame, std::string name, std::vector<std::string>& log)
        : UView(frame, ConstString(name.c_str())), name_(std::move(name)), log_(log)
    {
    }

    // The press is recorded before it is answered, so downs counts the presses offered to the
    // view, also those it refuses with takesClicks off.
    bool mouseDown(const UPoint& p) override
    {
        log_.push_back("down " + name_);
        downs.push_back(p);
        // The capture is taken inside the press handler, while the button is down; the drag tests
        // switch this on before they press.
        if (captures)
            captureMouse();
        // Asked from within the press handler because the answer depends on what comes next: the
        // controller looks for a second press, and for a single click the answer comes only when
        // the double-click time is over.
        if (asksDoubleClick)
            doubleClicks.push_back(UController::instance()->isDoubleClick());
        return takesClicks;
    }
    bool mouseUp(const UPoint& p) override
    {
        log_.push_back("up " + name_);
        ups.push_back(p);
        return true;
    }
    // Moves go into their own list and not into the shared log, so that the hover tests can
    // compare the whole log with just the enter and exit lines they expect.
    bool mouseMoved(const UPoint& p) override
    {
        moves.push_back(p);
        return true;
    }
    // With hovers off the view refuses the hover. The attempt is still logged, which lets a test
    // see the order in which nested views are asked.
    bool mouseEntered(const UPoint&) override
    {
        log_.push_back("enter " + name_);
        return hovers;
    }
    bool mouseExited(const UPoint&) override
    {
        log_.push_back("exit " + name_);
        return true;
    }
    // Like a press, a key is recorded even when takesKeys makes the view refuse it. The Tab test
    // relies on this to show that the view was asked before the focus moved.
    bool keyDown(const UKeyCode& key) override
    {
        keys.push_back(key);
        return takesKeys;
    }
    bool keyUp(const UKeyCode& key) override
    {
        keyUps.push_back(key);
        return takesKeys;
    }

    bool takesClicks = true;
    bool captures = false;
    bool asksDoubleClick = false;
    bool hovers = true;
    bool takesKeys = true;
    std::vector<UPoint> downs, ups, moves;
    std::vector<bool> doubleClicks;
    std::vector<UKeyCode> keys, keyUps;

private:
    // A copy of the name, so a caller may pass a temporary string, as the Tab test does with its
    // numbered fields.
    std::string name_;
    std::vector<std::string>& log_;
};

// The loop of the program as it yields: the display's light pump, and the display's
// double-click time.
class YieldingLoop : public UEventLoop
{
public:
    // Lets waiting events of the display be handled while code is still inside a handler, as when
    // a view asks for a double click during its press.
    void yieldPump() override { OsDisplay::instance().yieldEvents(); }
    // Read from the display at each call, so a time set by a test with setDoubleClickTime takes
    // effect without building a new loop.
    uint32_t getDoubleClickTime() override { return OsDisplay::instance().doubleClickTime(); }
};

// A window at screen (100, 200) with a client area of 300 x 200.
class WindowInputTest : public ControllerTest
{
protected:
    WindowInputTest() : ControllerTest(std::make_unique<YieldingLoop>()) {}

    void SetUp() override
    {
        // The frame is left, top, right, bottom: 400 - 100 gives the width of 300 and 400 - 200
        // the height of 200. The tests count on the client area starting at the frame's corner,
        // which is what screen() adds.
        window_ = new UWindow(URect(100, 200, 400, 400), ConstString("input"));
        ASSERT_TRUE(window_->open());
    }
    void TearDown() override
    {
        // Closing comes first, while the fixture's reference still keeps the window alive; release
        // then gives that reference up. A test that hides the window or starts a drag has to leave
        // it in a state that can be closed here.
        window_->close();
        window_->release();
    }

    // Adds a view in client coordinates of the window. A view added later lies above the earlier
    // ones where they overlap. The returned pointer is for looking at the records only; the tests
    // do not release it.
    InputView* add(const URect& frame, const char* name)
    {
        auto* view = new InputView(frame, name, log_);
        window_->addView(view);
        return view;
    }
    // A client point of the window in screen coordinates.
    static Point screen(int32_t x, int32_t y) { return Point(100 + x, 200 + y); }
    // Press and release at one point, with no move before them. A test that needs the hover
    // settled first injects a move itself.
    void click(Point at)
    {
        display().injectMouseButton(at, OsButton::kLeft, true);
        display().injectMouseButton(at, OsButton::kLeft, false);
    }
    // Only the press carries the character; the release is known by its virtual key alone. Keys
    // without a character, such as Tab here or F1, leave it at 0.
    void typeKey(uint8_t vk, char32_t character = 0)
    {
        display().injectKey(vk, true, character);
        display().injectKey(vk, false);
    }

    UWindow* window_ = nullptr;
    // Shared by the views of a test, so it gives the order of events between views, which the
    // lists inside each view cannot.
    std::vector<std::string> log_;
};

} // namespace

TEST_F(WindowInputTest, AClickReachesTheTopmostViewUnderThePoint)
{
    // The two frames overlap from 60 to 110 on both axes. The point (80, 90) lies in both, while
    // (20, 20) lies in the lower view only.
    InputView* below = add(URect(10, 10, 110, 110), "below");
    InputView* above = add(URect(60, 60, 160, 160), "above");
    click(screen(80, 90));
    ASSERT_EQ(above->downs.size(), 1u);
    // The client point (80, 90) less the view's corner (60, 60) gives (20, 30). The controller
    // keeps the same click as the screen point (100 + 80, 200 + 90).
    EXPECT_EQ(above->downs[0], UPoint(20, 30)) << "in the view's client coordinates";
    EXPECT_TRUE(below->downs.empty());
    EXPECT_EQ(controller().getClickPosition(), UPoint(180, 290)) << "the click is recorded in screen coordinates";
    EXPECT_EQ(controller().getClickButtons(), 1u);

    // The upper view still gets the press and its count goes to 2; its refusal is what passes the
    // press on to the view below.
    above->takesClicks = false;
    click(screen(80, 90));
    EXPECT_EQ(above->downs.size(), 2u);
    EXPECT_EQ(below->downs.size(), 1u) << "a click the topmost view refuses goes to the one below";
    click(screen(20, 20));
    EXPECT_EQ(below->downs.size(), 2u);
    EXPECT_EQ(above->downs.size(), 2u);

    // The key is held on the display around the click. The count of 2 for the lower view comes
    // from the refused click and the one at (20, 20), and must not grow to 3.
    display().injectKey(0x5D, true); // the Apps key
    click(screen(20, 20));
    display().injectKey(0x5D, false);
    EXPECT_EQ(below->downs.size(), 2u) << "presses while the Apps key is held belong to the system";
}

TEST_F(WindowInputTest, TheCaptureHoldsDuringADragOutsideTheViewAndTheWindow)
{
    InputView* dragged = add(URect(10, 10, 60, 60), "dragged");
    InputView* other = add(URect(100, 10, 200, 60), "other");
    dragged->captures = true;
    // The move puts the hover on the view before the press, as with a real mouse.
    display().injectMouseMove(screen(20, 20));
    display().injectMouseButton(screen(20, 20), OsButton::kLeft, true);
    // The capture is kept at three levels that have to agree: the window knows the view, the
    // desktop knows the window, and the display knows the native window. The release has to clear
    // them together.
    EXPECT_EQ(window_->getTrackingView(), dragged);
    EXPECT_EQ(UDesktop::instance()->getCaptureWindow(), window_);
    EXPECT_EQ(display().captureWindow(), window_->getNativeWindow());

    // Counted after the press, so that the move that set the hover does not enter the sum.
    const size_t movesBefore = dragged->moves.size();
    display().injectMouseMove(screen(150, 30)); // over the other view
    display().injectMouseMove(Point(900, 900)); // outside the window
    ASSERT_EQ(dragged->moves.size(), movesBefore + 2);
    // A captured view gets points in its own coordinates even far outside: its corner is at screen
    // (110, 210), so (900, 900) becomes (790, 690).
    EXPECT_EQ(dragged->moves.back(), UPoint(900 - 110, 900 - 210));
    EXPECT_TRUE(other->moves.empty());
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "enter other"), 0) << "no hover change during the drag";

    display().injectMouseButton(Point(900, 900), OsButton::kLeft, false);
    ASSERT_EQ(dragged->ups.size(), 1u) << "the release outside the window reaches the dragged view";
    EXPECT_EQ(UDesktop::instance()->getCaptureWindow(), nullptr);
    EXPECT_EQ(display().captureWindow(), nullptr);

    // The release left the mouse outside the window, so this move comes in from outside and the
    // log's last line has to be the new hover.
    display().injectMouseMove(screen(150, 30));
    EXPECT_EQ(log_.back(), "enter other") << "after the release the view under the mouse takes the hover";
}

// A popup menu opened during a drag, in whose run the button comes up, ends the drag: the dragged
// view hears the release and nobody holds the mouse afterwards, so that a later move reaches the
// view under the mouse. While the button is still held when the menu closes, the drag goes on.
TEST_F(WindowInputTest, AButtonReleasedInAPopupMenuOpenedDuringADragEndsTheDrag)
{
    // Both passes share the window. The second pass adds its view at the same frame, and being
    // added later it lies above the first one and gets the press.
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "released in the menu" : "held through the menu");
        InputView* dragged = add(URect(10, 10, 60, 60), released ? "dragged" : "held");
        dragged->captures = true;
        display().injectMouseMove(screen(20, 20));
        display().injectMouseButton(screen(20, 20), OsButton::kLeft, true);
        ASSERT_EQ(UDesktop::instance()->getCaptureWindow(), window_);
        IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu());
        menu->appendItem(u"One", 1, nullptr);
        // Starting at true in the held pass makes the handler skip the release and go straight to
        // Escape.
        bool releaseSent = !released;
        // The handler runs from within the menu's own loop, so it is the only way to act while
        // popup has not returned. In the released pass the first call lets the button up and a
        // later call closes the menu with Escape; doing both in one call would not show that the
        // menu ran on after the release.
        osSetMenuIdleHandler([&] {
            if (!releaseSent) {
                releaseSent = true;
                display().injectMouseButton(display().mousePosition(), OsButton::kLeft, false);
                return;
            }
            display().injectKey(kVkEscape, true);
            display().injectKey(kVkEscape, false);
        });
        menu->popup(UPoint(250, 300));
        // The handler refers to locals of this pass, so it has to be taken out before they go and
        // before another menu can run.
        osSetMenuIdleHandler({});
        const size_t movesBefore = dragged->moves.size();
        display().injectMouseMove(Point(900, 900)); // outside the window
        if (released) {
            EXPECT_EQ(dragged->ups.size(), 1u) << "the dragged view hears the release the menu took";
            EXPECT_EQ(UDesktop::instance()->getCaptureWindow(), nullptr);
            EXPECT_EQ(display().captureWindow(), nullptr);
            EXPECT_EQ(dragged->moves.size(), movesBefore) << "the drag does not go on without a button held";
        } else {
            EXPECT_TRUE(dragged->ups.empty());
            EXPECT_EQ(UDesktop::instance()->getCaptureWindow(), window_);
            EXPECT_EQ(display().captureWindow(), window_->getNativeWindow());
            EXPECT_EQ(dragged->moves.size(), movesBefore + 1) << "the drag goes on with the button held";
            // The button is still down in this pass; letting it up here shows that the drag ends
            // in the usual way and leaves no capture behind for TearDown.
            display().injectMouseButton(Point(900, 900), OsButton::kLeft, false);
            EXPECT_EQ(dragged->ups.size(), 1u);
        }
    }
}

TEST_F(WindowInputTest, ASecondButtonPressedAndReleasedDuringADragLeavesTheCaptureWithTheDraggedView)
{
    InputView* dragged = add(URect(10, 10, 60, 60), "dragged");
    InputView* other = add(URect(100, 10, 200, 60), "other");
    dragged->captures = true;
    display().injectMouseMove(screen(20, 20));
    // The left button begins the drag. The middle button then goes down and up over the other view
    // while the left one stays held, so its release must not count as the end of the drag.
    display().injectMouseButton(screen(20, 20), OsButton::kLeft, true);
    display().injectMouseMove(screen(150, 30));
    display().injectMouseButton(screen(150, 30), OsButton::kMiddle, true);
    display().injectMouseButton(screen(150, 30), OsButton::kMiddle, false);
    EXPECT_EQ(window_->getTrackingView(), dragged) << "the left button still drags";
    EXPECT_EQ(UDesktop::instance()->getCaptureWindow(), window_);
    const size_t movesBefore = dragged->moves.size();
    // Taken after the middle button came up: the test leaves open whether the dragged view hears
    // that release, and asks only that the left one adds exactly one.
    const size_t upsBefore = dragged->ups.size();
    // One move over the other view and one outside the window. A capture lost with the middle
    // button would send the first to the other view and the second nowhere.
    display().injectMouseMove(screen(170, 40));
    display().injectMouseMove(Point(900, 900));
    EXPECT_EQ(dragged->moves.size(), movesBefore + 2) << "the rest of the drag reaches the dragged view";
    EXPECT_TRUE(other->moves.empty());
    display().injectMouseButton(Point(900, 900), OsButton::kLeft, false);
    EXPECT_EQ(dragged->ups.size(), upsBefore + 1) << "the drag's release reaches the dragged view";
    EXPECT_TRUE(other->ups.empty()) << "no release of a drag it never had";
    EXPECT_EQ(UDesktop::instance()->getCaptureWindow(), nullptr);
    EXPECT_EQ(display().captureWindow(), nullptr);
    // A full click on the other view shows that the mouse is free again and not just reported as
    // free.
    click(screen(150, 30));
    EXPECT_EQ(other->ups.size(), 1u) << "the next click goes to the view under it";
}

// A command hides a window while its background or one of its views drags: the window system
// ends the hidden window's grab and the release goes elsewhere. The other windows have the mouse
// again, and the window shown again follows no move.
TEST_F(WindowInputTest, AWindowHiddenDuringADragLetsGoOfTheMouse)
{
    InputView* other = add(URect(100, 10, 200, 60), "other");
    struct Case
    {
        const char* what;
        uint32_t style;
        bool viewCaptures;
    };
    // The first case drags through a view that captures; the second has no view at all, so the
    // press lands on the background and the window itself follows the mouse.
    const Case cases[] = {{"a view's drag", 0, true}, {"a background drag", UWindow::kDragByBackground, false}};
    for (const Case& c : cases) {
        auto* dragging = new UWindow(URect(600, 200, 800, 400), c.style, ConstString("dragging"));
        ASSERT_TRUE(dragging->open()) << c.what;
        if (c.viewCaptures) {
            auto* dragged = new InputView(URect(10, 10, 60, 60), "dragged", log_);
            dragged->captures = true;
            dragging->addView(dragged);
        }
        // The point (620, 220) is (20, 20) in the second window, inside the captured view's frame
        // of 10 to 60 in the first case and on bare background in the second.
        display().injectMouseMove(Point(620, 220));
        display().injectMouseButton(Point(620, 220), OsButton::kLeft, true);
        ASSERT_EQ(UDesktop::instance()->getCaptureWindow(), dragging) << c.what;

        dragging->hide();
        EXPECT_EQ(UDesktop::instance()->getCaptureWindow(), nullptr) << c.what;
        EXPECT_FALSE(dragging->isDragging()) << c.what;
        // An empty spot of the fixture's window, outside the other view, takes the release. The
        // other view must therefore have no release at the end of the test.
        display().injectMouseMove(screen(250, 150));
        display().injectMouseButton(screen(250, 150), OsButton::kLeft, false);
        // Cleared after the release, so that the next move is judged alone: it may log the new
        // hover but no late exit from the hidden window.
        log_.clear();
        display().injectMouseMove(screen(150, 30));
        EXPECT_EQ(log_, std::vector<std::string>{"enter other"}) << c.what << ": the move reaches the other window";

        dragging->show();
        // Measured after the window is shown again. Both moves that follow lie inside its frame,
        // and a window that still thought itself dragged would move along with them.
        const URect shown(dragging->getFrameRect());
        display().injectMouseMove(Point(650, 250));
        display().injectMouseMove(Point(700, 300));
        EXPECT_EQ(dragging->getFrameRect(), shown) << c.what << ": no drag goes on without a button";
        // Takes the mouse off the second window before it closes, so the next pass starts with the
        // mouse over the fixture's window.
        display().injectMouseMove(screen(150, 30));
        dragging->close();
        dragging->release();
    }
    EXPECT_TRUE(other->ups.empty()) << "no release of a drag it never had";
}

// A modal dialog that opens during a drag takes the mouse; the release comes while it runs and
// reaches no window but the dialog. Afterwards the window that dragged has its hover again and
// the view that dragged follows no more moves.
TEST_F(WindowInputTest, AModalDialogOpenedDuringADragEndsTheDragsCapture)
{
    struct Dialog : UWindow
    {
        Dialog() : UWindow(URect(600, 200, 800, 400), 0, ConstString("dialog")) {}
        int32_t getWindowKind() const override { return 2; }
    };
    InputView* dragged = add(URect(10, 10, 60, 60), "dragged");
    InputView* other = add(URect(100, 10, 200, 60), "other");
    dragged->captures = true;
    display().injectMouseMove(screen(20, 20));
    display().injectMouseButton(screen(20, 20), OsButton::kLeft, true);
    ASSERT_EQ(UDesktop::instance()->getCaptureWindow(), window_);

    // Posted and not injected: the release waits in the queue until the dialog's loop fetches it,
    // whereas an injected one would be handled here, before the dialog runs.
    display().postMouseButton(screen(20, 20), OsButton::kLeft, false);
    IPtr<UWindow> dialog(new Dialog());
    // The close is posted before the run starts, because runModal does not return until the dialog
    // is done. The queued message ends the run from inside.
    dialog->postClose();
    dialog->runModal();
    ASSERT_EQ(display().countPendingEvents(), 0) << "the release came while the dialog ran";

    // Drops what the press and the dialog's run logged. The mouse still stands at (20, 20), so
    // \"exit dragged\" on the next move can come only if the view has its hover back.
    log_.clear();
    const size_t movesBefore = dragged->moves.size();
    display().injectMouseMove(screen(150, 30));
    EXPECT_EQ(dragged->moves.size(), movesBefore) << "the drag is over";
    EXPECT_EQ(log_, (std::vector<std::string>{"exit dragged", "enter other"})) << "the hover moves on";
    click(screen(150, 30));
    EXPECT_EQ(other->downs.size(), 1u);
}

// The common dialogs (file, colour, print, login) run their own modal loop: one that opens
// during a drag takes the mouse as any modal window does, and the window that dragged does not
// take it back when the mouse moves over the dialog.
TEST_F(WindowInputTest, ACommonDialogOpenedDuringADragKeepsTheMouseAsItMovesOverTheDialog)
{
    // A dialog that notes, at the key that ends it, who holds the mouse and which moves it heard.
    struct Dialog : UCommonDialogWindow
    {
        Dialog() : UCommonDialogWindow(URect(600, 200, 800, 400), 0, ConstString("dialog")) {}
        int32_t getWindowKind() const override { return 2; }
        // Opens the dialog's own window in place of a system dialog, so the run can be driven
        // through the headless display.
        bool openDialog() override { return open(); }
        void onMouseEvent(int32_t kind, const UPoint& point, uint32_t buttons, uint32_t modifiers) override
        {
            // Counts the move before the base class handles it, so the count tells what reached
            // the dialog's window, whatever becomes of the event afterwards.
            if (kind == kMouseMoved)
                ++moves;
            UCommonDialogWindow::onMouseEvent(kind, point, buttons, modifiers);
        }
        bool keyDown(const UKeyCode&) override
        {
            // Both holders are read before finish, while the dialog is still running; after
            // runModal returns they would tell nothing about the run.
            captureWhileRunning = OsDisplay::instance().captureWindow();
            desktopCaptureWhileRunning = UDesktop::instance()->getCaptureWindow();
            finish(false);
            return true;
        }
        int32_t moves = 0;
        OsWindow* captureWhileRunning = nullptr;
        UWindow* desktopCaptureWhileRunning = nullptr;
    };
    InputView* dragged = add(URect(10, 10, 60, 60), "dragged");
    dragged->captures = true;
    display().injectMouseMove(screen(20, 20));
    display().injectMouseButton(screen(20, 20), OsButton::kLeft, true);
    ASSERT_EQ(UDesktop::instance()->getCaptureWindow(), window_);

    IPtr<Dialog> dialog(new Dialog());
    // The queue order matters: both moves lie over the dialog, which spans 600 to 800 by 200 to
    // 400, and come before the Escape whose handler ends the run. So the moves are heard before
    // the capture is noted.
    display().postMouseMove(Point(700, 300));
    display().postMouseMove(Point(710, 300));
    display().postKey(OsVirtualKey::kEscape, true);
    display().postKey(OsVirtualKey::kEscape, false);
    dialog->runModal();
    EXPECT_EQ(dialog->desktopCaptureWhileRunning, nullptr) << "the drag ended with the dialog's start";
    // This rules out the dragging window only; the display's capture may be free or held by
    // something else.
    EXPECT_NE(dialog->captureWhileRunning, window_->getNativeWindow()) << "the window that dragged took the mouse back";
    EXPECT_EQ(dialog->moves, 2) << "the moves over the dialog reach it";
    // The button was held through the whole run. It comes up only now, and the following move
    // shows that the old view does not go on dragging.
    display().injectMouseButton(Point(710, 300), OsButton::kLeft, false);
    const size_t movesBefore = dragged->moves.size();
    display().injectMouseMove(screen(150, 30));
    EXPECT_EQ(dragged->moves.size(), movesBefore) << "the drag is over";
}

// A native button of the window holds the mouse capture while it is held; a modal dialog that
// opens meanwhile takes the mouse from it, as the run releases any capture.
TEST_F(WindowInputTest, AModalDialogOpenedWhileANativeButtonIsHeldTakesTheMouseFromIt)
{
    // A dialog that notes who holds the mouse when its run closes it.
    struct Dialog : UWindow
    {
        Dialog() : UWindow(URect(600, 200, 800, 400), 0, ConstString("dialog")) {}
        int32_t getWindowKind() const override { return 2; }
        int64_t notify(FMessage* message) override
        {
            // The message posted by postClose arrives during the run. The capture is noted before
            // the base class handles it, while the dialog is still open.
            if (message->isId("closeWindow"))
                captureWhileRunning = OsDisplay::instance().captureWindow();
            return UWindow::notify(message);
        }
        OsWindow* captureWhileRunning = nullptr;
    };
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    value->setImmediate(true);
    window_->addView(new UTextButton(URect(10, 10, 110, 35), value.get(), ConstString("Go"), 0));
    display().injectMouseMove(screen(50, 20));
    display().injectMouseButton(screen(50, 20), OsButton::kLeft, true);
    // The test asks only that something holds the mouse, since the holder here is the button's
    // native window and not the window it sits in.
    ASSERT_NE(display().captureWindow(), nullptr) << "the held button holds the mouse";

    IPtr<Dialog> dialog(new Dialog());
    dialog->postClose();
    dialog->runModal();
    EXPECT_EQ(dialog->captureWhileRunning, nullptr) << "the dialog's run took the mouse";
    // The release falls inside the button, where it would normally complete a click. The value
    // staying at 0 shows that the press was given up when the run took the mouse.
    display().injectMouseButton(screen(50, 20), OsButton::kLeft, false);
    EXPECT_EQ(value->getInt(), 0) << "a press the run ended is no click";
}

TEST_F(WindowInputTest, AnEscapeReleasedInAnotherComponentsWindowIsNoLongerHeld)
{
    // A native window of another component inside this one (a plug-in editor's, say) that takes
    // the keys it gets.
    struct Foreign : OsWindowListener
    {
        // Taking the key keeps it from going on to anyone else, so the controller gets no word of
        // the release.
        bool onKey(OsWindow&, const OsKeyEvent&) override
        {
            ++keys;
            return true;
        }
        int keys = 0;
    } foreign;
    // The press is heard by this program's window and the release by the other one. The controller
    // therefore cannot rely on the key events it heard alone to say whether Escape is down.
    display().injectKey(kVkEscape, true);
    ASSERT_TRUE(controller().isEscapePressed());
    OsWindowParams params;
    params.style = OsWindowStyle::kChild;
    params.parent = window_->getNativeWindow();
    params.clientRect = Rect(200, 100, 280, 180);
    // The listener is declared before the window that points to it, so at the end of the test the
    // window is destroyed first.
    std::unique_ptr<OsWindow> editor = display().createWindow(params, &foreign);
    editor->show(OsShowCommand::showNoActivate);
    // The focus is moved by hand, as the window was shown without being activated; without this
    // the release would go to the fixture's window.
    editor->setFocus();
    display().injectKey(kVkEscape, false);
    ASSERT_EQ(foreign.keys, 1) << "the release went to the other window";
    EXPECT_FALSE(controller().isEscapePressed()) << "a drag begun now is not cancelled at once";
}

TEST_F(WindowInputTest, HoverEntersAndLeavesTheViewsUnderTheMouse)
{
    InputView* left = add(URect(10, 10, 60, 60), "left");
    // The frame is relative to the parent: with the parent at (10, 10) it starts at client (15,
    // 15), so the point (20, 20) lies in both views.
    InputView* inner = new InputView(URect(5, 5, 20, 20), "inner", log_);
    left->addView(inner);
    InputView* right = add(URect(100, 10, 150, 60), "right");
    right->hovers = true;
    inner->hovers = false;

    display().injectMouseMove(screen(20, 20)); // over inner, which refuses
    EXPECT_EQ(log_, (std::vector<std::string>{"enter inner", "enter left"})) << "innermost first";
    // The view that accepts becomes the tracking view. The one that refused never had the hover,
    // so it gets no exit when the mouse goes on to the right view.
    EXPECT_EQ(window_->getTrackingView(), left);
    EXPECT_EQ(UDesktop::instance()->getHoverWindow(), window_);

    log_.clear();
    // The point (30, 30) is still within the left view's 10 to 60, so no view is asked again.
    display().injectMouseMove(screen(30, 30));
    EXPECT_TRUE(log_.empty()) << "moving inside the hover view keeps it";
    display().injectMouseMove(screen(120, 20));
    EXPECT_EQ(log_, (std::vector<std::string>{"exit left", "enter right"}));
    EXPECT_EQ(window_->getTrackingView(), right);

    log_.clear();
    display().injectMouseMove(Point(900, 900));
    EXPECT_EQ(log_, (std::vector<std::string>{"exit right"})) << "leaving the window";
    EXPECT_EQ(window_->getTrackingView(), nullptr);
    EXPECT_EQ(UDesktop::instance()->getHoverWindow(), nullptr);
}

TEST_F(WindowInputTest, AMovedHoverViewHasTheHoverCheckedAgainOnce)
{
    InputView* moving = add(URect(10, 10, 60, 60), "moving");
    InputView* behind = add(URect(200, 100, 260, 160), "behind");
    display().injectMouseMove(screen(20, 20));
    ASSERT_EQ(window_->getTrackingView(), moving);

    log_.clear();
    // The views change places while the mouse rests at (20, 20): the hover view goes to 100 to 150
    // and the other one now covers the point. No mouse event tells the window, hence the posted
    // check.
    moving->setFrame(URect(100, 100, 150, 150), false);
    behind->setFrame(URect(0, 0, 50, 50), false);
    window_->postMouseMove(moving);
    // A second request while one is waiting adds no second check; otherwise the log could show
    // more than one change of hover.
    window_->postMouseMove(moving);
    window_->postMouseMove(behind) /* not the hover view: nothing posted */;
    EXPECT_TRUE(FMessenger::instance()->hasMessages(window_, "handleMouseMove"));
    // Until the deferred messages are delivered the hover stays as it was; this runs the check now
    // instead of waiting for the loop.
    controller().flushDeferred();
    EXPECT_EQ(log_, (std::vector<std::string>{"exit moving", "enter behind"})) << "one re-check";
    EXPECT_EQ(window_->getTrackingView(), behind);
}

TEST_F(WindowInputTest, ASuspendedControllerPostsNoHoverCheck)
{
    InputView* moving = add(URect(10, 10, 60, 60), "moving");
    display().injectMouseMove(screen(20, 20));
    ASSERT_EQ(window_->getTrackingView(), moving);
    // setSuspended returns the state before the call: false here, and true when the suspension is
    // lifted below.
    EXPECT_FALSE(controller().setSuspended(true));
    window_->postMouseMove(moving);
    EXPECT_FALSE(FMessenger::instance()->hasMessages(window_, "handleMouseMove"));
    EXPECT_TRUE(controller().isIdleSuspended()) << "the same flag as suspendIdle";
    EXPECT_TRUE(controller().setSuspended(false));
    // The request made during the suspension was dropped, not kept for later, so it has to be made
    // again.
    window_->postMouseMove(moving);
    EXPECT_TRUE(FMessenger::instance()->hasMessages(window_, "handleMouseMove"));
    // Delivers the waiting check while the window is still there, before TearDown closes it.
    controller().flushDeferred();
}

TEST_F(WindowInputTest, AMouseMovePostedToAWindowThatGoesIsNeverDelivered)
{
    auto* other = new UWindow(URect(500, 200, 600, 300), ConstString("brief"));
    ASSERT_TRUE(other->open());
    auto* view = new InputView(URect(0, 0, 50, 50), "v", log_);
    other->addView(view);
    // The screen point (510, 210) is (10, 10) in the second window, inside its view; only a view
    // with the hover gets a check posted.
    display().injectMouseMove(Point(510, 210));
    ASSERT_EQ(other->getTrackingView(), view);
    other->postMouseMove(view);
    ASSERT_TRUE(FMessenger::instance()->hasMessages(other));
    other->close();
    other->release();
    // The window has been given up, so the messenger is asked by name without a target. Flushing
    // afterwards must find nothing to deliver to the old address.
    EXPECT_FALSE(FMessenger::instance()->hasMessages(nullptr, "handleMouseMove"));
    controller().flushDeferred();
}

TEST_F(WindowInputTest, ADoubleClickIsReportedOnceAndItsSecondPressIsDropped)
{
    // A short time keeps the single click further down quick, as its handler waits for the whole
    // of it.
    display().setDoubleClickTime(80);
    InputView* target = add(URect(10, 10, 110, 110), "target");
    target->asksDoubleClick = true;
    // The user clicks twice while the program is busy: the events wait in the queue.
    for (int i = 0; i < 2; ++i) {
        display().postMouseButton(screen(20, 20), OsButton::kLeft, true);
        display().postMouseButton(screen(21, 20), OsButton::kLeft, false);
    }
    // One call is enough for all four events: the handler of the first press finds the second one
    // waiting and takes it out, and both releases are delivered by the time the call returns.
    controller().processOne();
    EXPECT_EQ(target->downs.size(), 1u) << "the second press belongs to the double click";
    EXPECT_EQ(target->doubleClicks, std::vector<bool>{true});
    EXPECT_TRUE(controller().isDoubleClick()) << "the answer is kept until the next press";
    EXPECT_EQ(target->ups.size(), 2u) << "the releases stayed queued while the press was handled";
    EXPECT_EQ(display().countPendingEvents(), 0);

    // A single click: the answer comes when the double-click time has passed.
    display().postMouseButton(screen(20, 20), OsButton::kLeft, true);
    display().postMouseButton(screen(20, 20), OsButton::kLeft, false);
    // Nothing follows the release, so the handler can settle on false only once the time is up.
    // The press count goes from 1 to 2.
    controller().processOne();
    EXPECT_EQ(target->downs.size(), 2u);
    EXPECT_EQ(target->doubleClicks, (std::vector<bool>{true, false}));

    // A second press far from the first is a click of its own.
    display().postMouseButton(screen(20, 20), OsButton::kLeft, true);
    display().postMouseButton(screen(20, 20), OsButton::kLeft, false);
    display().postMouseButton(screen(80, 80), OsButton::kLeft, true);
    display().postMouseButton(screen(80, 80), OsButton::kLeft, false);
    // The presses are 60 pixels apart on each axis, too far for a double click. The second is
    // therefore delivered as well, and the count goes from 2 to 4.
    controller().processOne();
    EXPECT_EQ(target->downs.size(), 4u);
}

TEST_F(WindowInputTest, KeysReachTheFocusViewThroughTheController)
{
    struct Hook : IKeyboardHook
    {
        tresult queryInterface(const uint8_t*, void**) override { return kNoInterface; }
        // The hook lives on the stack and counts no references, so nobody else can keep it alive;
        // it has to be removed from the controller before the test ends.
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        bool onKeyDown(const UKeyCode& key) override
        {
            seen.push_back(key);
            // Returning true stops the key at the hook. The key is recorded first, so seen also
            // holds the keys the hook lets through.
            return consume;
        }
        bool onKeyUp(const UKeyCode&) override { return consume; }
        std::vector<UKeyCode> seen;
        bool consume = false;
    } hook;

    InputView* field = add(URect(10, 10, 110, 40), "field");
    field->setWantsFocus(true);
    click(screen(20, 20));
    ASSERT_EQ(UDesktop::instance()->getFocusView(), field) << "a primary click focuses a focusable view";

    controller().addKeyboardHook(&hook);
    display().injectKey('A', true, U'a');
    ASSERT_EQ(field->keys.size(), 1u);
    // The type of a letter key is its distance from '0' added to the character base: 'A' - '0' is
    // 65 - 48 = 17.
    const UKeyCode a(u'a', uint8_t(UKeyType::kCharacterKey + ('A' - '0')), 0);
    EXPECT_EQ(field->keys[0], a);
    EXPECT_EQ(controller().getLastKey(), a) << "held while down";
    display().injectKey('A', false);
    EXPECT_TRUE(controller().getLastKey().isEmpty());
    ASSERT_EQ(field->keyUps.size(), 1u);
    ASSERT_EQ(hook.seen.size(), 1u) << "the hook saw the key first";

    hook.consume = true;
    // The hook takes both the press and the release of this key; only the press is recorded, which
    // makes two entries after the earlier 'A'.
    typeKey(0x70); // F1
    EXPECT_EQ(field->keys.size(), 1u) << "a hook that takes the key keeps it from the view";
    ASSERT_EQ(hook.seen.size(), 2u);
    EXPECT_EQ(hook.seen[1], UKeyCode(0, UKeyType::kF1, 0));
    controller().removeKeyboardHook(&hook);
}

TEST_F(WindowInputTest, TabMovesTheFocusInFocusOrder)
{
    std::vector<InputView*> fields;
    for (int i = 0; i < 3; ++i) {
        // The fields stand in a column, at 10, 50 and 90 from the top, added in the order in which
        // Tab should visit them.
        fields.push_back(add(URect(10, 10 + 40 * i, 110, 40 + 40 * i), ("field" + std::to_string(i)).c_str()));
        fields.back()->setWantsFocus(true);
        // A field that took the key would keep Tab for itself; only a key the focus view refuses
        // is used to move the focus.
        fields.back()->takesKeys = false;
    }
    ASSERT_TRUE(fields[0]->takeFocus());
    UDesktop* desktop = UDesktop::instance();
    typeKey(kVkTab);
    EXPECT_EQ(desktop->getFocusView(), fields[1]);
    typeKey(kVkTab);
    EXPECT_EQ(desktop->getFocusView(), fields[2]);
    // Shift is held around the whole Tab stroke, as the direction is chosen while the Tab press is
    // handled.
    display().injectKey(kVkShift, true);
    typeKey(kVkTab);
    display().injectKey(kVkShift, false);
    EXPECT_EQ(desktop->getFocusView(), fields[1]) << "Shift+Tab goes back";
    // The first field lost the focus with the first Tab, so it has just that one key. The others
    // also saw later keys and would make a less exact check.
    ASSERT_EQ(fields[0]->keys.size(), 1u);
    EXPECT_EQ(fields[0]->keys[0].type, UKeyType::kTab) << "the focus view saw the key before navigation";
}

TEST_F(WindowInputTest, LosingActivationReleasesAHeldKey)
{
    auto* application = new UApplication;
    InputView* field = add(URect(10, 10, 110, 40), "field");
    field->setWantsFocus(true);
    ASSERT_TRUE(field->takeFocus());
    // Pressed and never released by the test: the release the field hears further down has to be
    // made by the program when it loses the activation.
    display().injectKey('K', true, U'k');
    ASSERT_TRUE(controller().isApplicationActive());
    ASSERT_EQ(field->keyUps.size(), 0u);

    // The native window is hidden directly, so the loss of activation reaches the program from the
    // window system and not through UWindow.
    window_->getNativeWindow()->show(OsShowCommand::hide); // activation passes to no window of ours
    EXPECT_FALSE(controller().isApplicationActive());
    ASSERT_EQ(field->keyUps.size(), 1u) << "no key stays pressed while another program has the keyboard";
    EXPECT_EQ(field->keyUps[0].character, u'k');

    // Showing the window again brings the activation back, and leaves the window visible for
    // TearDown.
    window_->getNativeWindow()->show(OsShowCommand::show);
    EXPECT_TRUE(controller().isApplicationActive());
    application->release();
}

// Checks how a native key event becomes a key record: the type comes from the virtual key and the
// character from the event, with exceptions for control characters, for letters without a usable
// character and for characters beyond 16 bits.
TEST(MsWindowKeys, NativeKeysBecomeKeyRecords)
{
    // The type of a digit or letter key.
    auto typeOf = [](char c) { return uint8_t(UKeyType::kCharacterKey + (c - '0')); };
    // The table's letter and digit rows compute their types: 'A' gives 17 above the base, 'Z' 42
    // and '7' 7. Ctrl+A arrives with character 1, so the letter is taken from the virtual key, in
    // lower case. Shift+2 keeps the type of the digit while the character follows the keyboard
    // layout. The key 0xBA has no type and is known by its character alone.
    struct Case
    {
        uint8_t vk;
        char32_t character;
        uint32_t modifiers;
        UKeyCode expected;
    } cases[] = {
        {0x09, U'\t', 0, UKeyCode(u'\t', UKeyType::kTab, 0)},
        {0x0D, U'\r', 0, UKeyCode(u'\r', UKeyType::kReturn, 0)},
        {0x08, 0x08, 0, UKeyCode(0, UKeyType::kBackspace, 0)}, // a control character gives none
        {0x1B, 0x1B, 0, UKeyCode(0, UKeyType::kEscape, 0)},
        {0x20, U' ', 0, UKeyCode(u' ', UKeyType::kSpace, 0)},
        {0x22, 0, OsModifier::kShift, UKeyCode(0, UKeyType::kPageDown, UModifier::kShift)},
        {0x70, 0, 0, UKeyCode(0, UKeyType::kF1, 0)},
        {0x82, 0, 0, UKeyCode(0, 71, 0)}, // F19
        {0xA1, 0, 0, UKeyCode(0, UKeyType::kShiftKey, 0)},
        {0xA2, 0, 0, UKeyCode(0, UKeyType::kControlKey, 0)},
        {'A', U'A', OsModifier::kShift, UKeyCode(u'A', typeOf('A'), UModifier::kShift)},
        {'A', 1, OsModifier::kControl, UKeyCode(u'a', typeOf('A'), UModifier::kCtrl)}, // Ctrl+A: 'a', type 145
        {'Z', 0, 0, UKeyCode(u'z', typeOf('Z'), 0)},
        {'7', U'7', 0, UKeyCode(u'7', typeOf('7'), 0)},
        {'2', U'"', OsModifier::kShift, UKeyCode(u'"', typeOf('2'), UModifier::kShift)}, // German Shift+2
        {0xBA, U'\u00f6', 0, UKeyCode(u'\u00f6', 0, 0)},
        {0x00, U'\U0001F600', 0, UKeyCode()}, // outside 16 bits: no character
    };
    for (const Case& c : cases) {
        OsKeyEvent event;
        event.virtualKey = c.vk;
        event.character = c.character;
        event.modifiers = c.modifiers;
        EXPECT_EQ(MsWindow::keyCodeOf(event), c.expected) << int(c.vk);
    }
}

// With Num Lock off the keypad sends the virtual keys of the navigation keys, so only the event's
// keypad flag tells them apart. The digit 1 has the same type whether it arrives as End (0x23)
// with the flag or as its own key 0x61.
TEST(MsWindowKeys, KeypadKeysGiveTheirOwnTypesWhereTheyShareAVirtualKeyWithAnotherKey)
{
    const uint8_t pad = UKeyType::kPad0;
    struct Case
    {
        uint8_t vk;
        bool keypad;
        uint8_t expected;
    } cases[] = {
        {0x0D, true, UKeyType::kEnter},      {0x0D, false, UKeyType::kReturn},
        {0x2D, true, pad},                   {0x2D, false, UKeyType::kInsert},
        {0x23, true, uint8_t(pad + 1)},      {0x23, false, UKeyType::kEnd},
        {0x28, true, uint8_t(pad + 2)},      {0x28, false, UKeyType::kDown},
        {0x22, true, uint8_t(pad + 3)},      {0x22, false, UKeyType::kPageDown},
        {0x25, true, uint8_t(pad + 4)},      {0x25, false, UKeyType::kLeft},
        {0x0C, true, uint8_t(pad + 5)},      {0x27, true, uint8_t(pad + 6)},
        {0x24, true, uint8_t(pad + 7)},      {0x24, false, UKeyType::kHome},
        {0x26, true, uint8_t(pad + 8)},      {0x26, false, UKeyType::kUp},
        {0x21, true, uint8_t(pad + 9)},      {0x21, false, UKeyType::kPageUp},
        {0x2E, true, UKeyType::kPadDecimal}, {0x2E, false, 22}, // Del
        {0x61, true, uint8_t(pad + 1)},      {0x6F, true, UKeyType::kPadDivide},
    };
    for (const Case& c : cases) {
        OsKeyEvent event;
        event.virtualKey = c.vk;
        event.keypad = c.keypad;
        EXPECT_EQ(MsWindow::keyCodeOf(event).type, c.expected) << int(c.vk) << (c.keypad ? " on the keypad" : "");
    }
    // The way back cannot keep the difference: the keypad Enter has no virtual key of its own and
    // shares 0x0D with Return.
    EXPECT_EQ(MsWindow::virtualKeyOf(UKeyCode(0, UKeyType::kEnter, 0)), 0x0D) << "the keypad Enter is held as Return";
}

TEST(MsWindowKeys, KeyRecordsNameTheVirtualKeyThatGivesThem)
{
    // Every named key, letter and digit key comes back to its virtual key, also in normal form.
    for (int vk = 0x08; vk <= 0x92; ++vk) {
        OsKeyEvent event;
        event.virtualKey = uint8_t(vk);
        UKeyCode key = MsWindow::keyCodeOf(event);
        // Codes that give no key record have nothing to map back and are passed over.
        if (key.isEmpty())
            continue;
        EXPECT_EQ(MsWindow::virtualKeyOf(key), vk) << vk;
        // The normal form may differ from the record as it was made, yet it has to name the same
        // key, so the way back is checked a second time.
        key.normalize();
        EXPECT_EQ(MsWindow::virtualKeyOf(key), vk) << "normal form of " << vk;
    }
    // A letter without a type is still found by its character, and a lower-case 'b' gives the
    // upper-case code. A comma has no such fixed key, and neither has an empty record; both give
    // 0.
    EXPECT_EQ(MsWindow::virtualKeyOf(UKeyCode(u'b', 0, UModifier::kShift)), 'B');
    EXPECT_EQ(MsWindow::virtualKeyOf(UKeyCode(u',', 0, 0)), 0) << "only the character names the comma";
    EXPECT_EQ(MsWindow::virtualKeyOf(UKeyCode()), 0);
}

// The controller's idea of the held modifiers is made wrong in both directions, once with a key it
// believes held and once with one it believes released. The wheel has to follow the modifiers in
// its own event each time.
TEST_F(WindowInputTest, AWheelTurnScrollsByTheKeysItsEventCarries)
{
    auto* content = new UView(URect(0, 0, 1000, 1000), ConstString("content"));
    auto* scroll = new UScrollView(URect(0, 0, 200, 100), 0, content, 0);
    scroll->setScrollSteps(7, 7);
    scroll->setWheelSteps(21, 21);
    window_->addView(scroll);
    scroll->setVerticalPosition(50);
    scroll->setHorizontalPosition(50);
    // Ctrl went up while another program had the keys: the controller never heard it.
    controller().setModifiers(UModifier::kCtrl);
    // A turn of -120 is one notch towards the user on Windows. It moves the vertical position from
    // 50 to 53 and leaves the horizontal one alone.
    display().injectWheel(screen(100, 50), -120);
    EXPECT_EQ(scroll->getVerticalPosition(), 53) << "no key is held: the wheel scrolls down";
    EXPECT_EQ(scroll->getHorizontalPosition(), 50);
    // Shift went down while another program had the keys.
    display().injectKey(kVkShift, true);
    // Shift is really down on the display; clearing the controller's modifiers afterwards makes it
    // look released. In the opposite order the key press could set them again.
    controller().setModifiers(0);
    const int32_t horizontal = scroll->getHorizontalPosition();
    display().injectWheel(screen(100, 50), -120);
    display().injectKey(kVkShift, false);
    // The vertical position still has the 53 of the first turn, so the second went sideways only.
    EXPECT_EQ(scroll->getVerticalPosition(), 53);
    EXPECT_NE(scroll->getHorizontalPosition(), horizontal) << "Shift is held: the wheel scrolls sideways";
}

} // namespace vorn
