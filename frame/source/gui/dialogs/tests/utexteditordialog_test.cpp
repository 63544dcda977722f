// Tests of the text editor dialog: its layout and limits, the text shown and read back after OK,
// and Cancel leaving it cancelled.
#include "gui/dialogs/utexteditordialog.h"

#include "gui/controls/utexteditorview.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace vorn {
namespace {

using dialogtest::DialogTest;
using dialogtest::ScriptedDisplay;

// Works on a copy because toMultiByte converts a string in place. 65001 is the UTF-8 code page,
// and a null result becomes "" because a std::string must not be built from a null pointer.
std::string text8(const String& text)
{
    String copy(text);
    copy.toMultiByte(65001);
    return copy.text8() ? copy.text8() : "";
}

class TextEditorDialogTest : public DialogTest
{
protected:
    // Presses the button of the tag in the dialog in front.
    void pressLater(int32_t tag)
    {
        // The step runs after pressLater has returned, so the tag is captured by value. A failed
        // ASSERT leaves only this lambda, not the test that queued it.
        then([tag] {
            auto* dialog = static_cast<UModalDialog*>(ScriptedDisplay::frontModal());
            ASSERT_NE(dialog, nullptr);
            dialog->findControlByTag(tag)->getValue()->setInt(1, true);
        });
    }
};

TEST_F(TextEditorDialogTest, TheEditorFillsTheDialogAboveItsButtons)
{
    // The rectangle runs from 100 to 500 and from 100 to 400, so the dialog is 400 wide and 300
    // high. The editor's frame below is checked in the dialog's own coordinates, from those sizes
    // less the margin.
    IPtr<UTextEditorDialog> dialog(new UTextEditorDialog(URect(100, 100, 500, 400), ConstString("Edit"), 0));
    const int32_t margin = dialog->getScheme()->getMetric(UScheme::kMargin);
    UTextEditorView* editor = dialog->getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getParent(), dialog.get());
    EXPECT_EQ(editor->getFrameRect(), URect(margin, margin, 400 - margin, 300 - margin));
    EXPECT_EQ(editor->getAttachment(), uint32_t(UView::kAttachAll));
    EXPECT_EQ(editor->getStyle() & 0x01u, 0x01u) << "the editor has a border";
    UControl* ok = dialog->findControlByTag(UModalDialog::kActionTag);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(dialog->findControlByTag(UModalDialog::kCancelTag), nullptr);
    EXPECT_GE(ok->getFrameRect().top, editor->getFrameRect().bottom) << "the buttons lie below the editor";
    EXPECT_EQ(dialog->getSizeLimits().left, 200);
    EXPECT_EQ(dialog->getSizeLimits().top, 150);
    EXPECT_EQ(dialog->getSizeLimits().right, INT_MAX);
    // A dialog that has not been run already counts as cancelled; the next test shows OK clearing
    // that state.
    EXPECT_TRUE(dialog->isCancelled());
    dialog->cancel();
}

TEST_F(TextEditorDialogTest, OkGivesTheEditedTextAndCancelLeavesItCancelled)
{
    IPtr<UTextEditorDialog> dialog(new UTextEditorDialog(URect(100, 100, 500, 400), ConstString("Edit"), 0));
    dialog->setText(u"first line");
    EXPECT_EQ(text8(dialog->getText()), "first line") << "kept while not shown";
    std::string shown;
    // Capturing by reference is sound here because runModal below runs the step while these locals
    // still live.
    then([&] {
        shown = text8(dialog->getText());
        dialog->getEditor()->setText(u"second take");
    });
    // Queued after the edit on purpose: the press ends the dialog, so in the other order the new
    // text would come too late.
    pressLater(UModalDialog::kActionTag);
    dialog->runModal();
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(shown, "first line") << "the editor showed the text";
    EXPECT_FALSE(dialog->isCancelled());
    EXPECT_EQ(text8(dialog->getText()), "second take");

    // A second dialog is needed because the first has already ended with OK.
    IPtr<UTextEditorDialog> cancelled(new UTextEditorDialog(URect(100, 100, 500, 400), ConstString("Edit"), 0));
    cancelled->setText(u"kept");
    pressLater(UModalDialog::kCancelTag);
    cancelled->runModal();
    EXPECT_TRUE(cancelled->isCancelled());
}

} // namespace
} // namespace vorn
