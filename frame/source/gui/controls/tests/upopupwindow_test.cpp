// Tests of the popup window's services: the popup message (one at a time, closing after its
// duration), the modal run (one at a time, ended by Escape), and the close suspender.
#include "gui/controls/upopupwindow.h"

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "gui/skin/udelegatingscheme.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

using controllertest::ControllerTest;

// Checks popup windows through the desktop's window list and the event loop. Message popups stay
// open after the call that shows them and are counted from outside; modal runs block, so their
// Escape is posted before the run, or a second run is started from an idle client. Time-outs and
// closing on deactivation are checked only after an idle pass or a flush of deferred work. Where a
// test looks at a popup after it has closed, it holds a reference of its own.
constexpr uint8_t kVkEscape = 0x1B;

class PopupTest : public ControllerTest
{
protected:
    // Asks the desktop instead of the popups, so it also works once a message popup has closed and
    // its pointer may no longer be used.
    static int countPopups()
    {
        int count = 0;
        for (UWindow* window : UDesktop::instance()->getWindows())
            if (window->isTypeOf("UPopupWindow", true))
                ++count;
        return count;
    }
};

TEST_F(PopupTest, MessageReplacesTheOpenOneAndClosesAfterItsDuration)
{
    // A duration of 0 means no time-out, as the check on isTimeoutRunning shows.
    UPopupWindow* first = UPopupWindow::showMessage(u"First", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->closesOnDeactivate());
    EXPECT_FALSE(first->isTimeoutRunning());
    EXPECT_EQ(first->getStyleFlags(), 0x80u);
    EXPECT_EQ(countPopups(), 1);

    // Showing this one closes the first, to which the test holds no reference, so first is not
    // touched from here on.
    UPopupWindow* second = UPopupWindow::showMessage(u"Second", 50);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(countPopups(), 1) << "the first one was closed";
    // The timed message has the bit 0x10000 on top of the 0x80 of the untimed one.
    EXPECT_EQ(second->getStyleFlags(), 0x10080u);
    EXPECT_TRUE(second->isTimeoutRunning());
    // The label sits 5 pixels in from the sides and 2 from top and bottom.
    UView* label = second->getFirstSubView();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFrameRect().left, 5);
    EXPECT_EQ(label->getFrameRect().top, 2);
    // The margins count twice: 5 + 5 across and 2 + 2 down.
    EXPECT_EQ(second->getWidth(), label->getWidth() + 10);
    EXPECT_EQ(second->getHeight(), label->getHeight() + 4);

    // Sleeps past the duration of 50; the idle pass after it gives the controller its turn to act
    // on the time-out.
    UEventLoop::instance().sleep(60);
    controller().idle(false);
    EXPECT_EQ(countPopups(), 0) << "the time-out closed it";
}

TEST_F(PopupTest, ControllerAnswersPopupMessageWithAPopup)
{
    FMessage message("PopupMessage");
    message.setString("Text", u"Hello");
    message.setInt("Duration", 2000);
    EXPECT_EQ(controller().notify(&message), 1);
    ASSERT_EQ(countPopups(), 1);
    // notify hands back no pointer, so the popup is looked up on the desktop.
    UWindow* popup = UDesktop::instance()->findWindowByType(3);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(static_cast<UPopupWindow*>(popup)->isTimeoutRunning());
    popup->cancel();
    EXPECT_EQ(countPopups(), 0);
}

TEST_F(PopupTest, MessageColoursReplaceTheSchemeColours)
{
    // The message colours hold for the process and have no way back: a fresh one starts with the scheme's.
    runInFreshProcess([&] {
        UPopupWindow* plain = UPopupWindow::showMessage(u"Plain", 0);
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(plain->getBackgroundBrush().getColor().equals(
            UDelegatingScheme::getDefaultScheme()->getBrush(UScheme::kDataFieldBack).getColor()));
        // Only popups shown afterwards are checked for the new colours, so plain had to come
        // first. The second colour is the background; the first one is not checked here.
        UPopupWindow::setMessageColors(UColor(uint32_t(0x102030)), UColor(uint32_t(0x405060)));
        UPopupWindow* coloured = UPopupWindow::showMessage(u"Coloured", 0);
        ASSERT_NE(coloured, nullptr);
        EXPECT_TRUE(coloured->getBackgroundBrush().getColor().equals(UColor(uint32_t(0x405060))));
        coloured->cancel();
    });
}

TEST_F(PopupTest, ModalRunEndsOnEscapeAndASecondRunCancelsBoth)
{
    auto* popup = new UPopupWindow(URect(0, 0, 100, 50), 0, ConstString("popup"));
    // Keeps the popup alive for the checks that follow its closing.
    IPtr<UPopupWindow> held(popup);
    // Queued beforehand because runModal does not return until the popup has ended; the run itself
    // picks the keys up.
    display().postKey(kVkEscape, true);
    display().postKey(kVkEscape, false);
    EXPECT_TRUE(UPopupWindow::runModal(popup));
    EXPECT_FALSE(popup->isOpen());
    EXPECT_TRUE(popup->isCanceled());
    EXPECT_EQ(UPopupWindow::getRunningPopup(), nullptr);

    // A run started while one runs cancels both.
    auto* outer = new UPopupWindow(URect(0, 0, 100, 50), 0, ConstString("outer"));
    auto* nested = new UPopupWindow(URect(0, 0, 100, 50), 0, ConstString("nested"));
    IPtr<UPopupWindow> outerHeld(outer);
    IPtr<UPopupWindow> nestedHeld(nested);
    // Starts as true, so that false can only come from the nested run.
    bool nestedAnswer = true;
    // The nested run starts from the outer run's idle pass.
    struct Starter : CmObject
    {
        UPopupWindow* nested = nullptr;
        bool* answer = nullptr;
        bool started = false;
        int64_t notify(FMessage* message) override
        {
            if (!started && message->isId("Idle")) {
                // Set before the call, so that another idle pass during the nested run cannot
                // start it a second time.
                started = true;
                *answer = UPopupWindow::runModal(nested);
            }
            return 0;
        }
    } starter;
    starter.nested = nested;
    starter.answer = &nestedAnswer;
    controller().addIdleClient(&starter);
    // No Escape is queued this time, so what ends the outer run is the nested attempt. The outer
    // run still answers true, while the nested one answers false.
    EXPECT_TRUE(UPopupWindow::runModal(outer));
    // starter is a local object, so it has to leave the controller before the test returns.
    controller().removeIdleClient(&starter);
    EXPECT_FALSE(nestedAnswer);
    EXPECT_TRUE(outer->isCanceled());
    EXPECT_TRUE(nested->isCanceled());
}

TEST_F(PopupTest, DoubleClickClosesAndAClickOutsideATimedPopupDeactivatesIt)
{
    display().setDoubleClickTime(30);
    auto* popup = new UPopupWindow(URect(100, 100, 200, 150), 0, ConstString("popup"));
    IPtr<UPopupWindow> held(popup);
    ASSERT_TRUE(popup->show());
    popup->setPopupState(UPopupWindow::kCloseOnDoubleClick, true);
    const Point inside = popup->clientToScreen(Point(20, 20));
    display().postMouseButton(inside, OsButton::kLeft, true);
    display().postMouseButton(inside, OsButton::kLeft, false);
    controller().pumpUntilIdle();
    EXPECT_TRUE(popup->isOpen()) << "a single click";
    // Two complete clicks on the same point, where the single one before left the popup open.
    for (int i = 0; i < 2; ++i) {
        display().postMouseButton(inside, OsButton::kLeft, true);
        display().postMouseButton(inside, OsButton::kLeft, false);
    }
    // The pump delivers the posted clicks, and the flush carries out what they deferred; the popup
    // is checked after both.
    controller().pumpUntilIdle();
    controller().flushDeferred();
    EXPECT_FALSE(popup->isOpen());
    EXPECT_TRUE(popup->isCanceled());

    auto* timed = new UPopupWindow(URect(100, 100, 200, 150), 0, ConstString("timed"));
    IPtr<UPopupWindow> timedHeld(timed);
    ASSERT_TRUE(timed->show());
    timed->setPopupState(UPopupWindow::kCloseOnDeactivate, true);
    // Far longer than the test takes, so a popup found closed at the end was not closed by its
    // time-out.
    timed->setTimeout(60000);
    timed->mouseDown(UPoint(20, 20));
    controller().flushDeferred();
    EXPECT_TRUE(timed->isOpen()) << "a click inside";
    // The popup is 100 pixels wide, so x = 500 lies outside it, while (20, 20) above lies inside.
    EXPECT_TRUE(timed->mouseDown(UPoint(500, 20)));
    controller().flushDeferred();
    EXPECT_FALSE(timed->isOpen()) << "a click outside deactivated it";
}

TEST_F(PopupTest, CloseSuspenderKeepsThePopupOpenWhileANestedPopupRuns)
{
    auto* popup = new UPopupWindow(URect(0, 0, 100, 50), 0, ConstString("popup"));
    IPtr<UPopupWindow> held(popup);
    ASSERT_TRUE(popup->show());
    popup->setPopupState(UPopupWindow::kCloseOnDeactivate, true);
    {
        UPopupCloseSuspender suspender(popup);
        EXPECT_FALSE(popup->closesOnDeactivate());
        auto* nested = new UPopupWindow(URect(200, 0, 300, 50), 0, ConstString("nested"));
        IPtr<UPopupWindow> nestedHeld(nested);
        // Posted before suspender.run, which blocks like runModal; the nested popup takes the
        // keys.
        display().postKey(kVkEscape, true);
        display().postKey(kVkEscape, false);
        EXPECT_EQ(suspender.run(nested), 1);
        EXPECT_FALSE(nested->isOpen());
        EXPECT_TRUE(popup->isOpen()) << "the suspended popup stays";
        // Called by hand, so that the returned flag can be checked while the suspender still
        // exists.
        suspender.restore();
        EXPECT_TRUE(popup->closesOnDeactivate());
    }
    // A suspender without a popup is allowed: restore has nothing to give back, and running no
    // popup answers 0.
    UPopupCloseSuspender none(nullptr);
    none.restore();
    EXPECT_EQ(none.run(nullptr), 0);
    popup->cancel();
}

} // namespace

} // namespace vorn
