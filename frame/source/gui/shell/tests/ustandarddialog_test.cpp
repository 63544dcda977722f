// Tests of the standard dialog around a content view and of running a view as a dialog: the
// layout, the title and limits, the button order, and how each way of ending counts.
#include "gui/shell/ustandarddialog.h"

#include "gui/controls/ucontrol.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/values/fcontroller.h"
#include "gui/values/uvalue.h"
#include "gui/view/ubaseview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vorn {

namespace {

using shelltest::kVkEscape;
using shelltest::kVkReturn;
using shelltest::ShellTest;

// A controller that answers the conditions it is given and runs a reaction on each message.
class ConditionController : public FController
{
public:
    // Notes the id before running the reaction, so the list has the message even if the reaction
    // returns early. Answers 0 throughout, leaving the handling to the sender.
    int64_t notify(FMessage* message) override
    {
        ids.push_back(message->getId().text8());
        if (reaction)
            reaction(message);
        return 0;
    }
    // A null name answers false before it could reach the set, whose string key cannot be made
    // from null.
    bool testCondition(const char* name) override { return name && conditions.count(name) != 0; }

    // Names that answer true; fill it before the dialog is made, as its constructor already asks.
    std::set<std::string> conditions;
    std::vector<std::string> ids;
    // May stay empty, in which case messages are merely recorded.
    std::function<void(FMessage*)> reaction;
};

// Expected positions are computed from the dialog scheme's own metrics, so the tests follow a
// changed margin or inset instead of fixing pixel numbers.
class StandardDialogTest : public ShellTest
{
protected:
    // A 200 x 80 content view named "Content".
    static UBaseView* makeContent() { return new UBaseView(URect(0, 0, 200, 80), 0, ConstString("Content")); }
    static int32_t metric(int32_t index) { return UDelegatingScheme::getDialogScheme()->getMetric(index); }
};

} // namespace

// Checks the layout from top to bottom: margin, content, inset, buttons, inset. With a margin of
// 10 and an inset of 8, for example, the content would be at (10, 10, 210, 90), the buttons would
// start at 98 and the window would be 220 wide.
TEST_F(StandardDialogTest, ContentSitsAtTheMarginWithTheButtonsBelowIt)
{
    UBaseView* content = makeContent();
    IPtr<UStandardDialog> dialog(new UStandardDialog(content, 0, true, nullptr, nullptr, nullptr));
    const int32_t m = metric(UScheme::kMargin);
    EXPECT_EQ(dialog->getContentView(), content);
    EXPECT_EQ(content->getParent(), dialog.get());
    EXPECT_EQ(content->getFrameRect(), URect(m, m, m + 200, m + 80));
    EXPECT_EQ(content->getAttachment(), uint32_t(UView::kAttachAll));
    EXPECT_EQ(std::string(dialog->getTitle().text8()), "Content") << "no title: the content's name";
    EXPECT_EQ(std::string(dialog->getName().text8()), "UBaseView") << "named after the content's class";
    // Comparing the masked value with the whole constant requires all of its bits; a plain
    // non-zero test would pass with one. The style given was 0, so the dialog added them.
    EXPECT_EQ(dialog->getStyleFlags() & UModalDialog::kDialogStyle, UModalDialog::kDialogStyle);

    UControl* ok = dialog->findControlByTag(UModalDialog::kActionTag);
    UControl* cancel = dialog->findControlByTag(UModalDialog::kCancelTag);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(dialog->getFocusControl(), ok);
    EXPECT_EQ(ok->getFrameRect().top, m + 80 + metric(UScheme::kDialogButtonInsetV));
    EXPECT_LT(ok->getFrameRect().right, cancel->getFrameRect().left);
    EXPECT_EQ(dialog->getWidth(), 200 + 2 * m);
    EXPECT_EQ(dialog->getHeight(), ok->getFrameRect().bottom + metric(UScheme::kDialogButtonInsetV));
    // The opening size is also the smallest one, and INT_MAX leaves growth unbounded.
    EXPECT_EQ(dialog->getSizeLimits(), URect(dialog->getWidth(), dialog->getHeight(), INT_MAX, INT_MAX));
    // This dialog was never run, so the test ends it itself.
    dialog->cancel();
}

TEST_F(StandardDialogTest, AGivenTitleWinsAndWithoutCancelThereIsOneButton)
{
    IPtr<UStandardDialog> dialog(new UStandardDialog(makeContent(), 0, false, u"Settings", nullptr, nullptr));
    EXPECT_EQ(std::string(dialog->getTitle().text8()), "Settings");
    EXPECT_FALSE(dialog->hasCancelButton());
    EXPECT_NE(dialog->findControlByTag(UModalDialog::kActionTag), nullptr);
    EXPECT_EQ(dialog->findControlByTag(UModalDialog::kCancelTag), nullptr);
    EXPECT_EQ(dialog->getBarButtons().size(), 1u);
    dialog->cancel();
}

// The condition beats the constructor's request for a cancel button: neither button is made. The
// height then has the plain margin above and below the content, 80 + 2 * m, in place of the button
// insets.
TEST_F(StandardDialogTest, SkippingTheStandardButtonsFitsTheContentWithMargins)
{
    IPtr<ConditionController> controller = IPtr<ConditionController>::adopt(new ConditionController);
    // Must be there before the constructor runs, which decides about the buttons.
    controller->conditions.insert("skipAddStandardButtons");
    IPtr<UStandardDialog> dialog(
        new UStandardDialog(makeContent(), 0, true, nullptr, "help:topic", static_cast<CmObject*>(controller.get())));
    const int32_t m = metric(UScheme::kMargin);
    EXPECT_TRUE(dialog->getBarButtons().empty());
    EXPECT_EQ(dialog->findControlByTag(UModalDialog::kActionTag), nullptr);
    EXPECT_EQ(dialog->getWidth(), 200 + 2 * m);
    EXPECT_EQ(dialog->getHeight(), 80 + 2 * m);
    EXPECT_EQ(std::string(dialog->getHelpId().text8()), "help:topic");
    // Goes through CmObject first so that the address compared is that of the same base the
    // constructor was given.
    EXPECT_EQ(dialog->getController(), static_cast<FUnknown*>(static_cast<CmObject*>(controller.get())));
    dialog->cancel();
}

TEST_F(StandardDialogTest, AContentSchemeOfItsOwnBecomesTheWindowsSchemeWithoutMargin)
{
    UBaseView* content = makeContent();
    auto* scheme = new UDelegatingScheme(UDelegatingScheme::getDefaultScheme());
    // Set before the dialog is built, because the constructor takes over the scheme it finds on
    // the content.
    content->setScheme(scheme);
    IPtr<UStandardDialog> dialog(new UStandardDialog(content, 0, true, nullptr, nullptr, nullptr));
    EXPECT_EQ(dialog->getScheme(), scheme);
    EXPECT_EQ(content->getFrameRect().left, 0) << "no margin outside the dialog scheme";
    EXPECT_EQ(content->getFrameRect().top, 0);
    EXPECT_EQ(content->getFrameRect().getWidth(), dialog->getWidth()) << "the content follows the window";
    dialog->cancel();
    // The dialog goes first, while the test's own reference still keeps the scheme alive.
    dialog.reset();
    scheme->release();
}

// The buttons are made with the action button first and change places once cancel has the focus,
// so the order depends on the focus at the time of showing.
TEST_F(StandardDialogTest, ADefaultCancelButtonIsLaidOutFirstAndReturnPressesIt)
{
    IPtr<UStandardDialog> dialog(new UStandardDialog(makeContent(), 0, true, nullptr, nullptr, nullptr));
    UControl* ok = dialog->findControlByTag(UModalDialog::kActionTag);
    UControl* cancel = dialog->findControlByTag(UModalDialog::kCancelTag);
    ASSERT_NE(cancel, nullptr);
    // The left edge of the bar, read while the action button still stands there.
    const int32_t barLeft = ok->getFrameRect().left;
    // Has to come before show, after which the new order is expected.
    dialog->setFocusView(cancel);
    ASSERT_TRUE(dialog->show());
    EXPECT_EQ(cancel->getFrameRect().left, barLeft);
    EXPECT_LT(cancel->getFrameRect().right, ok->getFrameRect().left);
    // The list of buttons is reordered along with the positions.
    EXPECT_EQ(dialog->getBarButtons().front(), cancel);
    // Queued now and handled inside runModal, where it presses the focused cancel button.
    pressKey(kVkReturn);
    EXPECT_EQ(dialog->runModal(), UWindow::kModalCancelled);
    EXPECT_TRUE(dialog->isCancelled());
}

// Runs both keys with and without a cancel button. Escape gives false just in the row that has
// one; the other three confirm.
TEST_F(StandardDialogTest, RunWithViewAnswersHowTheDialogEnded)
{
    const struct
    {
        bool hasCancel;
        uint8_t key;
        bool confirmed;
    } cases[] = {
        {true, kVkReturn, true},
        {true, kVkEscape, false},
        {false, kVkEscape, true}, // without a cancel button every end confirms
        {false, kVkReturn, true},
    };
    for (const auto& c : cases) {
        // Posted first, because runWithView does not return until something ends the dialog.
        pressKey(c.key);
        EXPECT_EQ(UModalDialog::runWithView(makeContent(), 0, c.hasCancel, nullptr, nullptr), c.confirmed)
            << c.hasCancel << " " << int(c.key);
    }
    // No key is waiting here, so a null view has to be refused without entering a modal loop.
    EXPECT_FALSE(UModalDialog::runWithView(nullptr, 0, true, nullptr, nullptr));
}

// The action button overrides an earlier "modal cancel", while Escape leaves an earlier "modal ok"
// standing. The third row is the counterpart: with "modal cancel" before it, Escape gives false.
TEST_F(StandardDialogTest, ModalMessagesOnlySetTheFlag)
{
    // "modal cancel" then the action button: confirmed; "modal ok" then Escape: confirmed too.
    const struct
    {
        const char* message;
        uint8_t key;
        bool confirmed;
    } cases[] = {{"modal cancel", kVkReturn, true}, {"modal ok", kVkEscape, true}, {"modal cancel", kVkEscape, false}};
    for (const auto& c : cases) {
        IPtr<ConditionController> controller = IPtr<ConditionController>::adopt(new ConditionController);
        // Capturing the row by reference is fine, as the table outlives the modal run that calls
        // this.
        controller->reaction = [&c](FMessage* message) {
            if (!message->isId("Window beginModal"))
                return;
            CmObject* window = message->getObject("UWindow");
            ASSERT_NE(window, nullptr);
            FMessage flag(c.message);
            // Delivered directly and not posted, so its effect can be checked on the next line.
            // The answer 1 says that the window handled it.
            EXPECT_EQ(window->notify(&flag), 1);
            EXPECT_FALSE(static_cast<UWindow*>(window)->isCanceled()) << "the message does not end the dialog";
        };
        pressKey(c.key);
        EXPECT_EQ(UModalDialog::runWithView(makeContent(), 0, true, nullptr, static_cast<CmObject*>(controller.get())),
                  c.confirmed)
            << c.message;
        // Proves that the reaction ran. Without this the first row would pass even if no flag had
        // been sent, since Return confirms anyway.
        EXPECT_EQ(std::count(controller->ids.begin(), controller->ids.end(), "Window beginModal"), 1);
    }
}

// The default constructor builds a dialog with no content, so nothing may rely on a content view
// being there. With true, isTypeOf accepts base classes; with false only the exact class, which is
// why "UModalDialog" gives both answers.
TEST_F(StandardDialogTest, TheRegistryMakesAnEmptyStandardDialog)
{
    IPtr<UStandardDialog> dialog = IPtr<UStandardDialog>::adopt(new UStandardDialog());
    EXPECT_STREQ(dialog->className(), "UStandardDialog");
    EXPECT_TRUE(dialog->isTypeOf("UModalDialog", true));
    EXPECT_TRUE(dialog->isTypeOf("UWindow", true));
    EXPECT_FALSE(dialog->isTypeOf("UModalDialog", false));
    EXPECT_EQ(dialog->getContentView(), nullptr);
}

} // namespace vorn
