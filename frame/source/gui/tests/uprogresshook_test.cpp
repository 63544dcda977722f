// Tests of the progress hooks: the value-driven base, the dialog hook's outermost begin and end,
// cancel flags, the indeterminate display and the step hook on a caller's dialog.
#include "gui/uprogresshook.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/uprogressdialog.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {

namespace {

using controllertest::ControllerTest;

// The text is copied into a std::string because the local String ends with the function.
std::string textOf(UValue* value)
{
    String text;
    value->toString(text);
    return text.text8();
}

} // namespace

TEST(UProgressHook, WithoutTargetNothingChangesAndValueIsZero)
{
    UProgressHook hook;
    // With no target these calls have nothing to write to, and getValue() answers 0 rather than
    // the last value given.
    hook.setMin(3);
    hook.setMax(9);
    hook.setValue(5);
    hook.advance(2);
    hook.setText(u"ignored");
    EXPECT_EQ(hook.getValue(), 0);

    UIntValue* target = new UIntValue(0, 1);
    hook.setTarget(target);
    // The maximum is raised before the minimum. The target starts with the range 0 to 1, so
    // setting 10 as minimum first would put it above the maximum.
    hook.setMax(100);
    hook.setMin(10);
    hook.setValue(40);
    hook.advance(5);
    EXPECT_EQ(hook.getValue(), 45);
    EXPECT_EQ(target->getMin(), 10);
    EXPECT_EQ(target->getMax(), 100);
    hook.setTarget(nullptr);
    // The hook has let go of the target, so this step is lost and the value stays at 45.
    hook.advance(5);
    EXPECT_EQ(target->getValue(), 45);
    target->release();
}

TEST(UProgressHook, TextGoesToTheTextValue)
{
    UProgressHook hook;
    UStringValue* text = new UStringValue;
    hook.setTextValue(text);
    hook.setText(u"Scanning");
    EXPECT_EQ(textOf(text), "Scanning");
    // A null text is ignored; it does not clear the text shown before.
    hook.setText(nullptr);
    EXPECT_EQ(textOf(text), "Scanning");
    text->release();
}

TEST(UProgressHook, DepthCountsNestedBeginAndEnd)
{
    UProgressHook hook;
    EXPECT_FALSE(hook.isActive());
    hook.begin();
    hook.begin();
    hook.end();
    EXPECT_TRUE(hook.isActive());
    hook.end();
    EXPECT_FALSE(hook.isActive());
    // The depth is not held at zero. This end takes it from 0 to -1, and the begin that follows
    // only brings it back to 0, which still counts as inactive. Each end therefore needs its own
    // begin.
    hook.end();
    EXPECT_FALSE(hook.isActive()) << "an end too many leaves the hook inactive";
    hook.begin();
    EXPECT_FALSE(hook.isActive());
}

TEST(UProgressHook, CancelFlagIsTheCallersByte)
{
    UProgressHook hook;
    EXPECT_FALSE(hook.isCanceled());
    // Without a flag there is nowhere to store the request, so it is not remembered and the flag
    // attached next is still false.
    hook.cancel();
    bool flag = false;
    hook.setCancelFlag(&flag);
    EXPECT_EQ(hook.getCancelFlag(), &flag);
    EXPECT_FALSE(hook.isCanceled());
    // The hook keeps no state of its own but reads the caller's variable on each query. Neither
    // begin nor end resets it; that is up to the caller.
    flag = true;
    EXPECT_TRUE(hook.isCanceled());
    hook.begin();
    hook.end();
    EXPECT_TRUE(hook.isCanceled());
    flag = false;
    hook.cancel();
    EXPECT_TRUE(flag);
    hook.setCancelFlag(nullptr);
    EXPECT_FALSE(hook.isCanceled());
}

TEST(UProgressHook, ScaleBringsTotalsIntoTheIntegerRange)
{
    struct Case
    {
        int64_t total;
        int32_t scale;
    };
    // Scales are powers of ten. 2147483647 still fits an int32_t, one more needs 10. For
    // 3000000000000 a scale of 1000 would leave 3000000000, which is too large, so the answer is
    // 10000.
    const Case cases[] = {{0, 1},           {2147483647LL, 1},      {2147483648LL, 10},
                          {5000000000LL, 10}, {3000000000000LL, 10000}, {9223372036854775807LL, 1000000000}};
    for (const Case& c : cases)
        EXPECT_EQ(UProgressHook::scaleFor(c.total), c.scale) << c.total;
    UProgressHook hook;
    EXPECT_EQ(hook.getScale(), 1);
    UIntValue* target = new UIntValue(0, 1);
    hook.setTarget(target);
    hook.setScale(UProgressHook::scaleFor(5000000000LL));
    // The hook only stores the scale. The caller divides its numbers itself: 5000000000 with scale
    // 10 gives a maximum of 500000000.
    hook.setMax(int32_t(5000000000LL / hook.getScale()));
    EXPECT_EQ(target->getMax(), 500000000);
    target->release();
}

TEST(UProgressHook, IndeterminateStateIsStored)
{
    UProgressHook hook;
    EXPECT_FALSE(hook.isIndeterminate());
    hook.setIndeterminate(true);
    EXPECT_TRUE(hook.isIndeterminate());
    hook.setIndeterminate(false);
    EXPECT_FALSE(hook.isIndeterminate());
}

class DialogHookTest : public ControllerTest
{
};

TEST_F(DialogHookTest, OnlyTheOutermostPairOpensAndClosesTheDialog)
{
    UDialogHook hook(u"Import", u"Reading files", UProgressDialog::kFramed);
    // The dialog exists from construction on, so title, text and target can be checked, and set,
    // before begin opens it.
    UProgressDialog* first = hook.getDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isOpen()) << "built hidden";
    EXPECT_EQ(textOf(first->getDialogValue(UProgressDialog::kInfoTag)), "Reading files");
    EXPECT_EQ(std::string(first->getTitle().text8()), "Import");
    ASSERT_NE(hook.getTarget(), nullptr);
    EXPECT_EQ(hook.getTarget(), first->getDialogValue(UProgressDialog::kProgressTag));

    hook.begin();
    EXPECT_TRUE(first->isOpen());
    hook.begin();
    hook.end();
    EXPECT_EQ(hook.getDialog(), first);
    EXPECT_TRUE(first->isOpen());
    hook.end();
    // The outermost end gives up dialog and target together. The pointer in first must not be used
    // from here on.
    EXPECT_EQ(hook.getDialog(), nullptr);
    EXPECT_EQ(hook.getTarget(), nullptr);

    hook.begin();
    ASSERT_NE(hook.getDialog(), nullptr) << "a later begin builds a new dialog";
    EXPECT_TRUE(hook.getDialog()->isOpen());
    // The new dialog has the style passed to the constructor, so the hook has to keep that style
    // beyond the life of the first dialog.
    EXPECT_EQ(hook.getDialog()->getProgressControl()->getStyle(), uint32_t(UProgressDialog::kFramed));
    hook.end();
}

TEST_F(DialogHookTest, ReportsReachTheDialog)
{
    UDialogHook hook(nullptr, nullptr, 0);
    // Reports made before begin are accepted, because the hidden dialog already supplies the
    // target value.
    hook.setMax(200);
    hook.setValue(0);
    hook.begin();
    UProgressDialog* dialog = hook.getDialog();
    hook.setValue(50);
    EXPECT_EQ(dialog->getProgressControl()->getInt(), 50);
    hook.advance(25);
    EXPECT_EQ(hook.getValue(), 75);
    hook.setText(u"Stage two");
    EXPECT_EQ(textOf(dialog->getDialogValue(UProgressDialog::kInfoTag)), "Stage two");
    hook.end();
    // The target went with the dialog, so late reports have no effect and the value reads 0.
    hook.setValue(10);
    hook.advance(1);
    EXPECT_EQ(hook.getValue(), 0);
}

TEST_F(DialogHookTest, AbortSetsTheCallersFlag)
{
    UDialogHook hook(u"Consolidate", nullptr, 0);
    bool flag = false;
    hook.setCancelFlag(&flag);
    hook.begin();
    UProgressDialog* dialog = hook.getDialog();
    ASSERT_NE(dialog->getAbortButton(), nullptr);
    EXPECT_FALSE(hook.isCanceled());
    UValue* abort = dialog->getDialogValue(UProgressDialog::kAbortTag);
    // Setting the value behind the abort tag has the effect of pressing the button, without any
    // mouse input.
    abort->setInt(1, true);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(hook.isCanceled());
    hook.end();
    // The flag is declared after the hook and so is destroyed before it. Detaching it keeps the
    // hook from holding a pointer to a dead variable.
    hook.setCancelFlag(nullptr);
}

TEST_F(DialogHookTest, IndeterminateSwitchesTheBarWithoutChangingTheValue)
{
    UDialogHook hook(nullptr, nullptr, 0);
    hook.setMax(10);
    hook.begin();
    hook.setValue(4);
    UControl* bar = hook.getDialog()->getProgressControl();
    ASSERT_NE(bar, nullptr);
    // Bar and hook share one value object. The indeterminate display is therefore purely a style
    // bit of the control, and the 4 survives switching it on and off.
    EXPECT_EQ(bar->getValue(), hook.getDialog()->getDialogValue(UProgressDialog::kProgressTag));
    hook.setIndeterminate(true);
    EXPECT_TRUE(hook.isIndeterminate());
    EXPECT_NE(bar->getStyle() & UProgressDialog::kIndeterminate, 0u);
    hook.setIndeterminate(false);
    EXPECT_FALSE(hook.isIndeterminate());
    EXPECT_EQ(bar->getStyle() & UProgressDialog::kIndeterminate, 0u);
    EXPECT_EQ(hook.getValue(), 4);
    EXPECT_EQ(bar->getInt(), 4) << "the bar shows the value again";
    hook.setValue(7);
    EXPECT_EQ(bar->getInt(), 7);
    hook.end();
}

TEST_F(DialogHookTest, StepHookDrivesTheCallersDialogAndRaisesTheFlag)
{
    bool dialogFlag = false;
    UProgressDialog* dialog = new UProgressDialog(u"Mixdown", &dialogFlag, 0);
    dialog->show();
    {
        UStepProgressHook hook(dialog);
        EXPECT_EQ(hook.getTarget(), dialog->getDialogValue(UProgressDialog::kProgressTag));
        // The hook starts with the flag the dialog was given; setCancelFlag below replaces it in
        // the hook only, while the dialog goes on using its own.
        EXPECT_EQ(hook.getCancelFlag(), &dialogFlag);
        bool own = false;
        hook.setCancelFlag(&own);
        hook.setMax(100);
        hook.setValue(30);
        EXPECT_EQ(dialog->getProgressControl()->getInt(), 30);
        EXPECT_FALSE(own);
        hook.setText(u"Rendering");
        EXPECT_EQ(textOf(dialog->getDialogValue(UProgressDialog::kInfoTag)), "Rendering");
        // Escape raises the dialog's flag at once, but the hook's separate flag stays false until
        // the next setValue passes the state on. A loop that watches its own flag must therefore
        // keep reporting progress.
        EXPECT_TRUE(dialog->keyDown(UKeyCode(0, UKeyType::kEscape, 0)));
        EXPECT_TRUE(dialogFlag);
        EXPECT_FALSE(own);
        hook.setValue(31);
        EXPECT_TRUE(own) << "the dialog's canceled state reaches the hook's flag";
        EXPECT_TRUE(hook.isCanceled());
    }
    EXPECT_TRUE(dialog->isOpen()) << "the step hook leaves the dialog to its owner";
    // The test opened the dialog, so it also closes it, after the hook has been destroyed.
    dialog->cancel();
}

TEST(UStepProgressHook, WithoutDialogReportsNothing)
{
    // A null dialog is allowed: reports are dropped and there is no flag to take over.
    UStepProgressHook hook(nullptr);
    hook.setValue(5);
    hook.setText(u"x");
    EXPECT_EQ(hook.getValue(), 0);
    EXPECT_EQ(hook.getCancelFlag(), nullptr);
}

} // namespace vorn
