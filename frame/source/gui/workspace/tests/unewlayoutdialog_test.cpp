// Tests of the dialog that names a new workspace or preset: the label by the layout's kind, the
// name taken on OK (an empty one too) and left on Cancel, and keys typed into it.
#include "gui/workspace/unewlayoutdialog.h"

#include "gui/controls/utextedit.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/values/uvalue.h"
#include "gui/workspace/uwindowfactory.h"
#include "gui/workspace/uwindowlayout.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace vorn {
namespace {

using shelltest::kVkEscape;
using shelltest::kVkReturn;

// Runs UNewLayoutDialog over layouts made here and reads back the layout's name. Tests that run
// the dialog press the closing key before they call runModal or askName, so Return or Escape is
// waiting when the modal loop starts. The remaining test looks only at a built dialog's controls
// and cancels it.
class NewLayoutDialog : public shelltest::ShellTest
{
protected:
    IPtr<UWindowLayout> makeLayout(const char* name, bool workspace)
    {
        IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
        layout->setName(ConstString(name));
        layout->setFlag(UWindowLayout::kWorkspace, workspace);
        return layout;
    }
};

TEST_F(NewLayoutDialog, OkTakesTheTypedNameAndCancelLeavesIt)
{
    // The cancel row types Mixing and still expects Workspace 3, so text in the field reaches the
    // layout only when the dialog is confirmed.
    const struct
    {
        const char* name;
        const char16_t* typed;
        uint8_t key;
        bool accepted;
        const char* result;
    } cases[] = {
        {"ok", u"Mixing", kVkReturn, true, "Mixing"},
        {"empty", u"", kVkReturn, true, ""},
        {"cancel", u"Mixing", kVkEscape, false, "Workspace 3"},
    };
    for (const auto& c : cases) {
        IPtr<UWindowLayout> layout = makeLayout("Workspace 3", true);
        auto* dialog = new UNewLayoutDialog(layout.get(), ConstString(u"New Workspace"));
        // Keeps the dialog alive past runModal, because isAccepted is read afterwards.
        IPtr<UNewLayoutDialog> held(dialog);
        ASSERT_TRUE(dialog->show());
        String shown;
        dialog->getTextField()->getValue()->toString(shown);
        EXPECT_EQ(std::string(shown.text8()), "Workspace 3") << "the field holds the name: " << c.name;
        // Sets the text directly on the field, so this test does not depend on how typed
        // characters are handled.
        dialog->getTextField()->setText(ConstString(c.typed));
        pressKey(c.key);
        dialog->runModal();
        EXPECT_EQ(dialog->isAccepted(), c.accepted) << c.name;
        EXPECT_EQ(std::string(layout->getName().text8()), c.result) << c.name;
    }
}

TEST_F(NewLayoutDialog, KeysTypedIntoTheShownDialogNameTheLayout)
{
    IPtr<UWindowLayout> layout = makeLayout("Workspace 2", true);
    auto* dialog = new UNewLayoutDialog(layout.get(), ConstString(u"New Workspace"));
    IPtr<UNewLayoutDialog> held(dialog);
    // The name shown is selected: what the user types replaces it.
    for (const char character : std::string("Mix"))
        pressKey(uint8_t(std::toupper(character)), char32_t(character));
    pressKey(kVkReturn);
    dialog->runModal();
    EXPECT_TRUE(dialog->isAccepted());
    // Mix, not Workspace 2Mix or MIX: the first character replaces the selected name, and the
    // character passed beside the upper-case virtual key keeps its case.
    EXPECT_EQ(std::string(layout->getName().text8()), "Mix");
}

TEST_F(NewLayoutDialog, TheLabelFollowsTheKindOfLayout)
{
    const struct
    {
        bool workspace;
        const char* label;
    } cases[] = {{true, "Workspace Name"}, {false, "Layout Name"}};
    for (const auto& c : cases) {
        IPtr<UWindowLayout> layout = makeLayout("Name", c.workspace);
        auto* dialog = new UNewLayoutDialog(layout.get(), ConstString(u"Title"));
        IPtr<UNewLayoutDialog> held(dialog);
        // The label is read as the name of the text field.
        EXPECT_EQ(std::string(String(dialog->getTextField()->getName()).text8()), c.label);
        EXPECT_NE(dialog->findControlByTag(UModalDialog::kActionTag), nullptr);
        EXPECT_NE(dialog->findControlByTag(UModalDialog::kCancelTag), nullptr);
        // This dialog is never run, so no key closes it; it is cancelled before its pointer goes.
        dialog->cancel();
    }
}

TEST_F(NewLayoutDialog, AskNameAnswersWhetherTheNameWasConfirmed)
{
    IPtr<UWindowLayout> layout = makeLayout("Layout 1", false);
    // Pressed first because askName builds and runs the dialog itself and returns only once it is
    // closed. Return on the untouched field confirms Layout 1 again, so the name is the same after
    // both calls.
    pressKey(kVkReturn);
    EXPECT_TRUE(UNewLayoutDialog::askName(layout.get(), u"New Window Layout"));
    pressKey(kVkEscape);
    EXPECT_FALSE(UNewLayoutDialog::askName(layout.get(), u"New Window Layout"));
    EXPECT_EQ(std::string(layout->getName().text8()), "Layout 1");
}

} // namespace
} // namespace vorn
