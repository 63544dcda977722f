// Tests of the small modal questions as a user answers them: typed answers taken on OK and
// dropped on Cancel, the number range, the masked password field, the text prompt that widens
// but does not heighten, and the prompt dialog's values.
#include "gui/shell/ucommondialog.h"

#include "gui/controls/upassworddisplay.h"
#include "gui/controls/upopupselector.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/skin/tests/globalskintesting.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using dialogtest::ScriptedDisplay;
namespace key = dialogtest::key;

// Virtual key code of End. The tests press it before typing so that the typed letter lands behind
// the proposed text: "Take" and then "s" give "Takes".
constexpr uint8_t kVkEnd = 0x23;

// The text edits of a view tree, in tree order.
void collectEdits(UView* view, std::vector<UTextEdit*>& edits)
{
    // With the deep flag an edit of a derived class counts too. The number field (a UValueBox) and
    // the password field (a UPasswordDisplay) are found this way, and the cast below relies on the
    // check.
    if (view->isTypeOf("UTextEdit", true))
        edits.push_back(static_cast<UTextEdit*>(view));
    // Depth first, with a view entered before its children and siblings kept in order. Callers
    // depend on this order when they pick a field by index, such as edits[1] for the password.
    for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
        collectEdits(child, edits);
}

// The ask functions return only when their dialog has ended, so a test queues all of its steps
// first and then makes the call, which runs them one by one. A step queued after the call would
// come too late to close the dialog.
class PromptDialog : public dialogtest::DialogTest
{
protected:
    // The first step runs while the dialog opens; typing starts once it has the focus.
    void waitForDialog()
    {
        // The empty step uses up the turn that falls into the opening. Without it the first key
        // would be typed before a field has the focus. A test whose first step only looks at the
        // dialog doesn't need it.
        then([] {});
    }
    // The text is captured by value because the step runs after this method has returned, when a
    // string made from a literal such as "s" is already gone.
    void typeThen(const std::string& text) { then([this, text] { display().typeText(text); }); }
    void pressThen(uint8_t virtualKey) { then([this, virtualKey] { display().typeKey(virtualKey); }); }
    void eraseThen(int32_t count)
    {
        // All the backspaces belong to one step, so the dialog gets them together before the next
        // step starts.
        then([this, count] {
            for (int32_t i = 0; i < count; ++i)
                display().typeKey(key::kBack);
        });
    }
    // The text edits of the front modal dialog, looked at while it runs.
    std::vector<UTextEdit*> frontEdits()
    {
        // The result stays empty when no modal dialog is in front. Callers therefore assert the
        // size before they index into it. The pointers belong to the dialog and must not be kept
        // beyond the step.
        std::vector<UTextEdit*> edits;
        if (UWindow* window = ScriptedDisplay::frontModal())
            collectEdits(window, edits);
        return edits;
    }
};

// Each row runs one complete dialog with the proposal 10. The cancelled row has the range 5 to 100
// and still expects 0: the answer for Cancel is not clamped to the minimum, so a caller can tell
// it from a number only where 0 lies outside the range.
TEST_F(PromptDialog, AskNumberAnswersTheTypedValueOrZeroWhenCancelled)
{
    const struct
    {
        const char* name;
        const char* typed;
        uint8_t key;
        int32_t minimum;
        int32_t maximum;
        int32_t expected;
    } cases[] = {
        {"accepted start", "", key::kReturn, 1, 100, 10},
        {"typed", "42", key::kReturn, 1, 100, 42},
        {"cancelled, 0 outside the range", "42", key::kEscape, 5, 100, 0},
    };
    for (const auto& c : cases) {
        waitForDialog();
        // An empty string means that nothing is typed, so the first row accepts the untouched
        // proposal and gets 10.
        if (*c.typed) {
            // The proposal "10" has two digits, so three backspaces leave nothing of it in front
            // of the 42. Otherwise the digits could mix into a number such as 1042.
            eraseThen(3);
            typeThen(c.typed);
        }
        // Return or Escape has to be the last step of the row, as it ends the dialog and lets
        // askNumber return.
        pressThen(c.key);
        EXPECT_EQ(askNumber(u"Count", u"Count", 10, c.minimum, c.maximum), c.expected) << c.name;
        EXPECT_FALSE(display().exhausted) << c.name;
    }
}

// The check is made for short and long labels alike, as the field has to grow with its label and
// still stay inside the dialog.
TEST_F(PromptDialog, AskNumberShowsItsWholeLabel)
{
    // The transport's marker commands ask with labels such as these.
    for (const char16_t* label : {u"Count", u"To Marker:", u"Recall Cycle Marker:"}) {
        SCOPED_TRACE(String(label).text8());
        // The expectations sit inside a step. If that step never ran, none of them could fail, so
        // this flag proves that it did.
        bool looked = false;
        // Capturing by reference is sound here because askNumber runs the step before the loop
        // body, and with it the captured locals, ends.
        then([&] {
            looked = true;
            std::vector<UTextEdit*> edits = frontEdits();
            // A failed ASSERT leaves only this lambda, not the test. The Return queued next still
            // closes the dialog, so the run can't hang on a failed check.
            ASSERT_EQ(edits.size(), 1u);
            ASSERT_TRUE(edits[0]->isTypeOf("UValueBox", true));
            EXPECT_GE(edits[0]->getFrameRect().getWidth(), edits[0]->getFittedWidth()) << "room for the whole label";
            ASSERT_NE(edits[0]->getParent(), nullptr);
            // The right edge is compared with the parent's width, so a field that makes room for
            // its label by running out of its parent fails as well.
            EXPECT_LE(edits[0]->getFrameRect().right, edits[0]->getParent()->getWidth());
            EXPECT_GT(edits[0]->getSizeRect().getWidth(), 0);
        });
        pressThen(key::kReturn);
        // Nothing is typed, so Return hands back the starting value 3 whatever the label is.
        EXPECT_EQ(askNumber(u"Number", label, 3, 1, 100), 3);
        EXPECT_TRUE(looked);
    }
}

// The result string starts as "unchanged" in both runs. Accepting replaces it with "Takes", while
// cancelling has to leave it as it was, even though a letter was typed.
TEST_F(PromptDialog, AskTextTakesTheTypedTextOnlyWhenAccepted)
{
    const ConstString initial(u"Take");
    String text(u"unchanged");
    waitForDialog();
    pressThen(kVkEnd);
    typeThen("s");
    pressThen(key::kReturn);
    EXPECT_TRUE(askText(u"Name", u"Preset Name", &initial, text, false));
    EXPECT_EQ(std::string(text.text8()), "Takes");

    // The first run left "Takes" in the string. It is set again so that a write on Cancel would
    // show.
    text = String(u"unchanged");
    waitForDialog();
    typeThen("s");
    pressThen(key::kEscape);
    EXPECT_FALSE(askText(u"Name", u"Preset Name", &initial, text, false));
    EXPECT_EQ(std::string(text.text8()), "unchanged");
    EXPECT_FALSE(display().exhausted);
}

// The dialog is run three times on the same choices value: an entry picked from the list, a text
// typed freely, and a pick followed by Cancel. The value keeps its index from run to run, while
// the proposed text is "Alpha" each time.
TEST_F(PromptDialog, AskChoiceTakesThePickedOrTypedTextOnlyWhenAccepted)
{
    // The list has no count, so the null pointer at its end marks where the entries stop.
    const char* entries[] = {"Alpha", "Beta", "Gamma", nullptr};
    IPtr<UStringListValue> choices = IPtr<UStringListValue>::adopt(new UStringListValue(entries));
    choices->setInt(0);
    const ConstString initial(u"Alpha");
    bool listOpened = false;

    // Down opens the list on the current entry, Down moves to the next, Return picks it and
    // Return again accepts the dialog.
    String text(u"unchanged");
    waitForDialog();
    pressThen(key::kDown);
    // Looks between the two Down keys, while the list should be open. The final "Beta" alone
    // wouldn't prove that a list was shown, since a Down that stepped the value directly would
    // give the same text.
    then([&] { listOpened = UMatrixPopupSelector::getOpenPopup() != nullptr; });
    pressThen(key::kDown);
    pressThen(key::kReturn);
    pressThen(key::kReturn);
    EXPECT_TRUE(askChoice(u"Colour", u"Scheme", &initial, text, choices.get()));
    EXPECT_TRUE(listOpened);
    EXPECT_EQ(std::string(text.text8()), "Beta");
    // The picked entry also moves the bound value, from index 0 (Alpha) to index 1 (Beta).
    EXPECT_EQ(choices->getInt(), 1);

    // The choices value now stands at 1, yet the expected "Alphas" is built on "Alpha": the field
    // starts from the initial text, not from the entry at the current index.
    text = String(u"unchanged");
    waitForDialog();
    pressThen(kVkEnd);
    typeThen("s");
    pressThen(key::kReturn);
    EXPECT_TRUE(askChoice(u"Colour", u"Scheme", &initial, text, choices.get()));
    EXPECT_EQ(std::string(text.text8()), "Alphas") << "a typed text that is no entry";

    text = String(u"unchanged");
    waitForDialog();
    pressThen(key::kDown);
    pressThen(key::kDown);
    pressThen(key::kReturn);
    // The Return before it closed the list with a pick, so this Escape reaches the dialog and
    // drops the picked text.
    pressThen(key::kEscape);
    EXPECT_FALSE(askChoice(u"Colour", u"Scheme", &initial, text, choices.get()));
    EXPECT_EQ(std::string(text.text8()), "unchanged");
    EXPECT_FALSE(display().exhausted);
}

// The size limits come as a rectangle whose left and top are the smallest width and height and
// whose right and bottom are the largest. Top and bottom both equal the opening height, which
// fixes it, while the width may run from the opening width up to 1000.
TEST_F(PromptDialog, TheTextPromptWidensUpTo1000PixelsButKeepsItsHeight)
{
    URect limits;
    int32_t width = 0;
    int32_t height = 0;
    // The sizes are copied out while the dialog runs, because its window is closed by the time
    // askText returns.
    then([&] {
        UWindow* window = ScriptedDisplay::frontModal();
        ASSERT_NE(window, nullptr);
        limits = window->getSizeLimits();
        width = window->getWidth();
        height = window->getHeight();
    });
    pressThen(key::kEscape);
    String text;
    EXPECT_FALSE(askText(u"Name", u"Name", nullptr, text, false));
    EXPECT_EQ(limits.left, width);
    EXPECT_EQ(limits.top, height);
    EXPECT_EQ(limits.right, 1000);
    EXPECT_EQ(limits.bottom, height);
}

TEST_F(PromptDialog, AskPasswordMasksTheFieldAndAnswersTheClearText)
{
    // Starts as false, so the check after the call also fails when the step stops at its ASSERT or
    // never runs.
    bool masked = false;
    // As the first step this also covers the opening, so the typing that follows already meets a
    // focused field.
    then([&] {
        const std::vector<UTextEdit*> edits = frontEdits();
        ASSERT_EQ(edits.size(), 1u);
        masked = edits[0]->isTypeOf("UPasswordDisplay", true);
    });
    typeThen("pw");
    pressThen(key::kReturn);
    String text;
    EXPECT_TRUE(askPassword(u"Login", u"Password", nullptr, text));
    EXPECT_TRUE(masked);
    EXPECT_EQ(std::string(text.text8()), "pw");
}

// Accepting must fill both strings, and cancelling must leave them alone. The name is typed by
// key, while the password is put straight into its field, so the test doesn't depend on how the
// focus moves between the two.
TEST_F(PromptDialog, AskNameAndPasswordAnswersBothFields)
{
    const ConstString name(u"ada");
    String outName(u"x");
    String outPassword(u"y");
    int32_t fields = 0;
    then([&] { fields = int32_t(frontEdits().size()); });
    // The focused name field shows the proposal selected: typing replaces it.
    typeThen("m");
    then([this] {
        const std::vector<UTextEdit*> edits = frontEdits();
        // Tree order puts the name field first and the password field second; the size is asserted
        // before the second one is used.
        ASSERT_EQ(edits.size(), 2u);
        edits[1]->setText(ConstString(u"secret"));
    });
    pressThen(key::kReturn);
    EXPECT_TRUE(askNameAndPassword(u"Login", u"Server wants a login", &name, nullptr, outName, outPassword));
    EXPECT_EQ(fields, 2);
    EXPECT_EQ(std::string(outName.text8()), "m");
    EXPECT_EQ(std::string(outPassword.text8()), "secret");

    waitForDialog();
    typeThen("m");
    pressThen(key::kEscape);
    // Set after the steps are queued but before the call that runs them, so "kept" is what the
    // cancelled dialog finds.
    outName = String(u"kept");
    EXPECT_FALSE(askNameAndPassword(u"Login", nullptr, &name, nullptr, outName, outPassword));
    EXPECT_EQ(std::string(outName.text8()), "kept");
    EXPECT_FALSE(display().exhausted);
}

TEST_F(PromptDialog, ItsIdentityIsTheCommonDialogsOverTheModalDialog)
{
    // The window's own reference goes with cancel; the test holds one more.
    IPtr<UCommonDialog> dialog(
        new UCommonDialog(URect(0, 0, 350, 100), ConstString(u"Title"), 0, UCommonDialog::kTextType, ConstString(u"Prompt")));
    EXPECT_STREQ(dialog->className(), "UCommonDialog");
    EXPECT_TRUE(dialog->isTypeOf("UCommonDialog", false));
    EXPECT_FALSE(dialog->isTypeOf("UModalDialog", false)) << "the bases answer only with the deep flag";
    EXPECT_TRUE(dialog->isTypeOf("UModalDialog", true));
    EXPECT_TRUE(dialog->isTypeOf("UWindow", true));
    // The dialog is never shown, so nothing else ends it. Cancelling gives up the window's own
    // reference, and the test's reference then goes with the pointer.
    dialog->cancel();
}

// Works on a dialog that is built but never shown. The values are fetched by name, as a template's
// controls would find them, and the input value is then checked as a proxy for a value bound from
// outside.
TEST_F(PromptDialog, TheControllerAnswersItsFourValuesAndBindsTheInput)
{
    auto* dialog = new UCommonDialog(URect(0, 0, 350, 100), ConstString(u"Title"), 0, UCommonDialog::kHiddenTextType,
                                     ConstString(u"Prompt"));
    IPtr<UCommonDialog> held(dialog);
    EXPECT_FALSE(dialog->hasTemplateContent()) << "no skin with a CommonDialog template is loaded";
    // Without a template the given style bit 0x100 is contained in the result. The test with a
    // template below expects the same bit to be missing.
    EXPECT_EQ(UCommonDialog::dialogStyle(0x100), 0x800421F0u);
    IPtr<IController> controller = vorn::queryInterface<IController>(static_cast<CmObject*>(dialog));
    ASSERT_NE(controller.get(), nullptr);
    const struct
    {
        const char* name;
        int32_t tag;
        const char* text;
    } cases[] = {{"title", 2000, "Title"}, {"prompt", 2002, "Prompt"}};
    for (const auto& c : cases) {
        UValue* value = controller->getValue(c.name);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->getTag(), c.tag) << c.name;
        String text;
        value->toString(text);
        EXPECT_EQ(std::string(text.text8()), c.text) << c.name;
    }
    ASSERT_NE(controller->getValue("type"), nullptr);
    EXPECT_EQ(controller->getValue("type")->getInt(), UCommonDialog::kHiddenTextType);

    UValue* input = controller->getValue("userinput");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->getTag(), 2003);
    IPtr<UStringValue> answer = IPtr<UStringValue>::adopt(new UStringValue(u"first"));
    // The proxy was fetched before this binding and is used after it. Its text goes to whatever
    // value is bound at the time, so "first" in the bound value becomes "typed".
    dialog->setInputValue(answer.get());
    input->setString(u"typed", false);
    String text;
    answer->toString(text);
    EXPECT_EQ(std::string(text.text8()), "typed") << "the proxy writes through to the bound value";
    dialog->cancel();
}

// The names "title" and "userinput" are the ones the dialog's controller answers to, which ties
// the two controls to its values. The template has no buttons, so a test that uses it must end the
// dialog by other means.
const char* const kCommonDialogSkin = R"(<skin>
<templates>
  <template name="CommonDialog" size="0,0,320,80" style="dialogstyle|noerase">
    <text name="title" size="10,10,100,16"/>
    <edit name="userinput" size="10,40,300,18"/>
  </template>
</templates>
</skin>)";

// A skin with the "CommonDialog" template on the global wizard for one test.
class PromptTemplate : public PromptDialog
{
protected:
    // The skin is a member and so is already installed when this runs. Stopping here keeps the
    // tests from running against a dialog that builds its own content.
    void SetUp() override { ASSERT_TRUE(skin_.installed()); }

    // Lives as long as the fixture, which gtest creates anew for each test, so the template
    // doesn't reach the tests that expect none.
    GlobalSkin skin_{kCommonDialogSkin};
};

TEST_F(PromptTemplate, TheTemplateGivesContentStyleAndTheViewsOfTitleAndInput)
{
    auto* dialog = new UCommonDialog(URect(0, 0, 350, 100), ConstString(u"Name"), 0x100, UCommonDialog::kTextType,
                                     ConstString(u"Preset Name"));
    IPtr<UCommonDialog> held(dialog);
    ASSERT_TRUE(dialog->hasTemplateContent());
    EXPECT_NE(dialog->getTitleView(), nullptr);
    ASSERT_NE(dialog->getInputView(), nullptr);
    // The constructor was given a width of 350, but the template's size of 320 wins.
    EXPECT_EQ(dialog->getWidth(), 320) << "sized around the template's view";
    EXPECT_EQ(UCommonDialog::dialogStyle(0x100) & 0x80000000u, 0x80000000u) << "the template's own style";
    EXPECT_EQ(UCommonDialog::dialogStyle(0x100) & 0x100u, 0u) << "the given style is not used";

    IPtr<UStringValue> answer = IPtr<UStringValue>::adopt(new UStringValue(u"Take"));
    dialog->setInputValue(answer.get());
    EXPECT_EQ(dialog->getFocusView(), dialog->getInputView());
    dialog->cancel();
}

// The whole exchange happens in a single step: read the proposal, replace it through the
// controller's value, and report OK. No key is queued, so the reported value alone has to end the
// run.
TEST_F(PromptTemplate, AskTextAnswersWhatTheTemplatesInputHolds)
{
    const ConstString initial(u"Take");
    String shown;
    then([&] {
        UWindow* window = ScriptedDisplay::frontModal();
        ASSERT_NE(window, nullptr);
        // The deep check comes first because the cast below is unchecked.
        ASSERT_TRUE(window->isTypeOf("UCommonDialog", true));
        auto* dialog = static_cast<UCommonDialog*>(window);
        IPtr<IController> controller = vorn::queryInterface<IController>(static_cast<CmObject*>(dialog));
        ASSERT_NE(controller.get(), nullptr);
        UValue* input = controller->getValue("userinput");
        ASSERT_NE(input, nullptr);
        // Read before the value is overwritten. This is how the test sees that the initial text
        // had reached the input.
        input->toString(shown);
        input->setString(u"Takes", false);
        // The accepting button's value, as the template's OK button reports it.
        IPtr<UIntValue> ok = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
        // Makes the dialog the receiver of the value's changes under the action tag. The change
        // from 0 to 1 that follows is then taken as a press of OK and ends the run as accepted.
        ok->setController(dialog, UModalDialog::kActionTag, false);
        ok->setInt(1, true);
    });
    String text;
    EXPECT_TRUE(askText(u"Name", u"Preset Name", &initial, text, false));
    EXPECT_EQ(std::string(shown.text8()), "Take");
    EXPECT_EQ(std::string(text.text8()), "Takes");
    EXPECT_FALSE(display().exhausted);
}

} // namespace
} // namespace vorn
