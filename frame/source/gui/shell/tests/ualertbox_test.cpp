// Tests of the alert box: the pressed button's number comes back (by click, Return or shortcut),
// the buttons follow the titles given, the not-again check box sets its flag, long messages
// wrap, the conditions, the registry's service, and the controller's notification.
#include "gui/shell/ualertbox.h"

#include "base/classfactory.h"
#include "collect/fmessenger.h"
#include "gui/app/udesktop.h"
#include "gui/app/uviewfilter.h"
#include "gui/controls/ucontrol.h"
#include "gui/os/ossurface.h"
#include "gui/os/oswindow.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/shell/umodaldialog.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {

namespace {

using shelltest::kVkEscape;
using shelltest::kVkReturn;
using shelltest::ShellTest;

class AlertTest : public ShellTest
{
protected:
    // The visible buttons of an alert's dialog, left to right.
    static std::vector<UControl*> buttonsOf(UModalDialog* dialog)
    {
        // Buttons are looked up by their consecutive tags, and a button without a title gives no
        // control, so the vector may hold fewer than three.
        std::vector<UControl*> buttons;
        for (int32_t tag = UAlertController::kButton1Tag; tag <= UAlertController::kButton3Tag; ++tag)
            if (UControl* button = dialog->findControlByTag(tag))
                buttons.push_back(button);
        // Tags number the buttons but say nothing about where they stand, hence the sort by left
        // edge. Index 0 is then the leftmost button.
        std::sort(buttons.begin(), buttons.end(),
                  [](UControl* a, UControl* b) { return a->getFrameRect().left < b->getFrameRect().left; });
        return buttons;
    }
};

TEST_F(AlertTest, ClickOnAButtonReturnsItsNumber)
{
    for (int32_t pressed = 1; pressed <= 3; ++pressed) {
        IPtr<UAlertController> alert = IPtr<UAlertController>::adopt(
            new UAlertController(u"Save the song?", nullptr, kAlertQuestion, u"Yes", u"No", u"Later", nullptr));
        UModalDialog* dialog = alert->createDialog();
        // The dialog must be shown before the click, which converts the button's middle to screen
        // coordinates through its window.
        ASSERT_TRUE(dialog->show());
        std::vector<UControl*> buttons = buttonsOf(dialog);
        ASSERT_EQ(buttons.size(), 3u);
        EXPECT_EQ(std::string(buttons[pressed - 1]->getName().text8()), pressed == 1 ? "Yes" : pressed == 2 ? "No" : "Later");
        // The click only queues mouse events. runModal dispatches them, and the button's release
        // ends the run.
        click(buttons[pressed - 1]);
        dialog->runModal();
        // The result is kept by the alert controller, so it can be read after the dialog has
        // closed. The dialog pointer is not used after runModal, as the test holds no reference to
        // it.
        EXPECT_EQ(alert->getResult(), pressed);
        EXPECT_EQ(UDesktop::instance()->findWindowByType(2), nullptr) << "the box is gone";
    }
}

TEST_F(AlertTest, OnlyAMessageGivesOneOkButtonThatReturnPresses)
{
    IPtr<UAlertController> alert =
        IPtr<UAlertController>::adopt(new UAlertController(u"Done.", nullptr, kAlertInformation, nullptr, nullptr, nullptr, nullptr));
    UModalDialog* dialog = alert->createDialog();
    // Cancelling gives up the creator's reference, so the test keeps one of its own while it
    // inspects the buttons.
    IPtr<UModalDialog> held(dialog);
    std::vector<UControl*> buttons = buttonsOf(dialog);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(std::string(buttons[0]->getName().text8()), "OK");
    dialog->cancel();

    // showAlert blocks until the box closes, so the key that closes it has to be queued
    // beforehand.
    pressKey(kVkReturn);
    EXPECT_EQ(showAlert(u"Done.", kAlertInformation), 1);
    pressKey(kVkEscape);
    // Button numbers start at 1, which leaves 0 free for a box that was closed by Escape.
    EXPECT_EQ(showAlert(u"Done.", kAlertInformation), 0) << "closed without a button";
}

TEST_F(AlertTest, MissingSecondButtonLeavesTheThirdAsTheSecondVisible)
{
    IPtr<UAlertController> alert = IPtr<UAlertController>::adopt(
        new UAlertController(u"Overwrite?", nullptr, kAlertWarning, u"Yes", nullptr, u"Later", nullptr));
    UModalDialog* dialog = alert->createDialog();
    ASSERT_TRUE(dialog->show());
    std::vector<UControl*> buttons = buttonsOf(dialog);
    ASSERT_EQ(buttons.size(), 2u);
    // Index 1 is "Later", the second button on screen but the third title. The result follows the
    // title's place in the arguments, so it is 3 and not 2.
    click(buttons[1]);
    dialog->runModal();
    EXPECT_EQ(alert->getResult(), 3);

    // The shortcut letter of "Later" presses it in a box that showAlert runs.
    pressKey('L', U'l');
    EXPECT_EQ(showAlert(u"Overwrite?", kAlertWarning, u"Yes", nullptr, u"Later"), 3);
}

TEST_F(AlertTest, NotAgainCheckBoxSetsTheFlagWhateverButtonEndsTheBox)
{
    const struct
    {
        int clicks;
        bool flag;
    } cases[] = {{1, true}, {2, false}};
    for (const auto& c : cases) {
        // The flag starts as the opposite of what is expected, so the box has to write it in both
        // cases: one click takes it from false to true, two clicks take it from true to false.
        bool notAgain = !c.flag;
        IPtr<UAlertController> alert = IPtr<UAlertController>::adopt(
            new UAlertController(u"Delete?", nullptr, kAlertQuestion, u"Yes", u"No", nullptr, &notAgain));
        UModalDialog* dialog = alert->createDialog();
        ASSERT_TRUE(dialog->show());
        UControl* box = dialog->findControlByTag(UAlertController::kNotAgainTag);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(std::string(box->getName().text8()), "Please, don't ask again.");
        EXPECT_EQ(box->getValue()->getInt(), 0) << "unchecked whatever the flag";
        for (int i = 0; i < c.clicks; ++i)
            click(box);
        // Ends the box with "No", the second button from the left, to show that the flag is stored
        // without the first button being pressed.
        click(buttonsOf(dialog)[1]);
        dialog->runModal();
        EXPECT_EQ(alert->getResult(), 2);
        EXPECT_EQ(notAgain, c.flag) << c.clicks;
    }
}

TEST_F(AlertTest, CheckBoxTitleFollowsTheKind)
{
    const struct
    {
        int32_t kind;
        const char* title;
    } cases[] = {{kAlertWarning, "Please, don't display this warning again."},
                 {kAlertQuestion, "Please, don't ask again."},
                 {kAlertInformation, "Please, don't show this message again."}};
    bool flag = false;
    for (const auto& c : cases) {
        // Passing a flag is what gives an alert its not-again option. Only the title is read here,
        // so no dialog is created.
        IPtr<UAlertController> alert =
            IPtr<UAlertController>::adopt(new UAlertController(u"m", nullptr, c.kind, nullptr, nullptr, nullptr, &flag));
        EXPECT_EQ(std::string(String(alert->getNotAgainTitle()).text8()), c.title);
    }
}

TEST_F(AlertTest, ConditionsAndTheMessageValue)
{
    bool flag = false;
    // One alert has each optional part and the other has none, so a condition that depends on the
    // titles or the flag must differ between them.
    IPtr<UAlertController> full =
        IPtr<UAlertController>::adopt(new UAlertController(u"Text", nullptr, kAlertQuestion, u"A", u"B", u"C", &flag));
    IPtr<UAlertController> plain =
        IPtr<UAlertController>::adopt(new UAlertController(u"Text", nullptr, kAlertWarning, nullptr, nullptr, nullptr, nullptr));
    // Each row holds a condition's name and the answers expected from the full and the plain
    // alert. The kinds are question and warning, so "isInformation" is false for both, and a name
    // the controller does not know also gives false.
    const struct
    {
        const char* name;
        bool full;
        bool plain;
    } cases[] = {{"skipAddStandardButtons", true, true}, {"hasButton2", true, false},  {"hasButton3", true, false},
                 {"hasNotAgainOption", true, false},     {"hasMessageView", false, false}, {"isWarning", false, true},
                 {"isQuestion", true, false},            {"isInformation", false, false},  {"other", false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(full->testCondition(c.name), c.full) << c.name;
        EXPECT_EQ(plain->testCondition(c.name), c.plain) << c.name;
    }
    UValue* message = plain->getValue("message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getTag(), UAlertController::kMessageTag);
    String text;
    message->toString(text);
    EXPECT_EQ(std::string(text.text8()), "Text");
    // The second call must return the same object, so the pointers are compared and not the texts.
    EXPECT_EQ(plain->getValue("message"), message) << "made once";
}

TEST_F(AlertTest, LongMessageWrapsAndTheBoxGrowsToFitIt)
{
    // Sixty times 15 characters make 900, far too long for one line within the widest message area
    // of 800.
    std::u16string longText;
    for (int i = 0; i < 60; ++i)
        longText += u"wrapping words ";
    IPtr<UAlertController> shortAlert =
        IPtr<UAlertController>::adopt(new UAlertController(u"Short", nullptr, kAlertWarning, nullptr, nullptr, nullptr, nullptr));
    IPtr<UAlertController> longAlert = IPtr<UAlertController>::adopt(
        new UAlertController(longText.c_str(), nullptr, kAlertWarning, nullptr, nullptr, nullptr, nullptr));
    // The plain constructor adds a reference, because both dialogs are cancelled at the end, which
    // releases the creator's.
    IPtr<UModalDialog> small(shortAlert->createDialog());
    IPtr<UModalDialog> large(longAlert->createDialog());
    // The message view is found by its name, the same "message" that names the value in the
    // controller.
    UViewTitleFilter byName{ConstString("message")};
    UView* shortMessage = small->findSubView(byName, true);
    UView* longMessage = large->findSubView(byName, true);
    ASSERT_NE(shortMessage, nullptr);
    ASSERT_NE(longMessage, nullptr);
    EXPECT_EQ(shortMessage->getWidth(), 180) << "never below the minimum";
    EXPECT_EQ(shortMessage->getHeight(), 50);
    // The width may grow only up to 800; what does not fit goes into further lines, which makes
    // the view and then the whole box taller.
    EXPECT_LE(longMessage->getWidth(), 800);
    EXPECT_GT(longMessage->getWidth(), 400);
    EXPECT_GT(longMessage->getHeight(), 50) << "more lines";
    EXPECT_GT(large->getHeight(), small->getHeight());
    small->cancel();
    large->cancel();
}

TEST_F(AlertTest, TheMessageIsDrawnInsideItsArea)
{
    // Letters without descenders: none of the text reaches below its baseline.
    IPtr<UAlertController> alert = IPtr<UAlertController>::adopt(
        new UAlertController(u"The file was stored.", nullptr, kAlertWarning, nullptr, nullptr, nullptr, nullptr));
    UModalDialog* dialog = alert->createDialog();
    IPtr<UModalDialog> held(dialog);
    ASSERT_TRUE(dialog->show());
    // Draws the box now, so that the surface holds the text before its pixels are counted.
    dialog->redraw();
    UViewTitleFilter byName{ConstString("message")};
    UView* message = dialog->findSubView(byName, true);
    ASSERT_NE(message, nullptr);
    // As a direct child its frame is in the dialog's coordinates, so the rectangle can be used on
    // the window's surface without conversion.
    ASSERT_EQ(message->getParent(), dialog);
    ASSERT_NE(dialog->getNativeWindow(), nullptr);
    OsSurface& surface = dialog->getNativeWindow()->surface();
    // Counts the pixels whose lowest byte is under 0x60. Right and bottom edges are excluded, and
    // rows above the surface are skipped by starting at 0 at the earliest.
    const auto darkPixels = [&surface](const URect& rect) {
        int32_t count = 0;
        for (int32_t y = std::max(0, rect.top); y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x)
                count += (surface.pixelAt(x, y) & 0xFF) < 0x60 ? 1 : 0;
        return count;
    };
    const URect area = message->getFrameRect();
    EXPECT_GT(darkPixels(area), 30) << "the text lies in the message area";
    // The strip covers the same columns from the top of the window down to the message. A text
    // drawn too high would leave dark pixels there even if part of it still lay inside its area.
    EXPECT_EQ(darkPixels(URect(area.left, 0, area.right, area.top)), 0) << "none of it above";
    dialog->cancel();
}

TEST_F(AlertTest, ServiceOfTheClassRegistryIsWithheldWhileIdleIsSuspended)
{
    FUnknown* object = ClassFactory::instance()->createInstance(IAlertService::iid().data());
    ASSERT_NE(object, nullptr);
    IPtr<IAlertService> service = vorn::queryInterface<IAlertService>(object);
    ASSERT_TRUE(service);
    // The shortcut letter of "No" waits in the queue for the box that showWarning runs, and 2 is
    // the number of that button.
    pressKey('N', U'n');
    EXPECT_EQ(service->showWarning(u"Warn", u"Yes", u"No", nullptr), 2);

    // While idle is suspended the registry returns null for the service, so a caller has to check
    // the result. The suspension is lifted again before the test ends.
    controller().suspendIdle(true);
    EXPECT_EQ(ClassFactory::instance()->createInstance(IAlertService::iid().data()), nullptr);
    controller().suspendIdle(false);
}

TEST_F(AlertTest, ControllerNotificationShowsAnAlert)
{
    pressKey(kVkReturn);
    FMessage notification("Notification");
    notification.setString("Text", u"Saved.");
    // The box runs inside notify, so by the time the call returns the Return key has been used and
    // the box has closed.
    EXPECT_EQ(controller().notify(&notification), 1);
    EXPECT_FALSE(FMessenger::instance()->hasMessages()) << "the box's posted close was delivered";
    EXPECT_EQ(UDesktop::instance()->findWindowByType(2), nullptr);

    // Posted, the box runs inside the delivery pass, whose nested passes deliver its close.
    controller().postNotification(u"Posted.");
    pressKey(kVkEscape);
    controller().flushDeferred();
    EXPECT_FALSE(FMessenger::instance()->hasMessages());
    EXPECT_EQ(UDesktop::instance()->findWindowByType(2), nullptr);
    EXPECT_EQ(display().countPendingEvents(), 0) << "the box took the key";
}

} // namespace

} // namespace vorn
