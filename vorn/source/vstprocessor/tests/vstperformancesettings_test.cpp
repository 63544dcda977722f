// Tests of the performance validation's settings dialog as a user drives it from the skin pack:
// the preset values, typing a name and a count and confirming, cancelling, an empty name, the
// "ExportSettings" command, and the answer without the dialog's template.
#include "vstprocessor/vstperformanceanalyser.h"

#include "gui/controls/utextedit.h"
#include "gui/controls/uvaluebox.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/shell/umodaldialog.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "programskin.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace vorn {
namespace {

namespace key = dialogtest::key;

class PerformanceSettingsDialog : public dialogtest::DialogTest
{
protected:
    // Installing a display returns the one it replaces. The base class is constructed first, so
    // its display is kept here and put back by the destructor. In between, the installed display
    // is a TrackingDisplay, which the cast in click() relies on.
    PerformanceSettingsDialog() : scripted_(OsDisplay::install(std::make_unique<dialogtest::TrackingDisplay>())) {}
    ~PerformanceSettingsDialog() override { OsDisplay::install(std::move(scripted_)); }

    void SetUp() override
    {
        skin_.emplace();
        ASSERT_TRUE(skin_->loaded()) << skin_->message();
        // Known values are set for each test, so both what the dialog shows and what a cancelled
        // dialog leaves alone can be compared.
        analyser_.setFileName(ConstString("performance"));
        analyser_.setFramesCount(1000);
    }
    // The skin goes here, before the destructor swaps the displays back.
    void TearDown() override { skin_.reset(); }

    static UTextEdit* nameField() { return dialogtest::namedView<UTextEdit>("UTextEdit", "fileName"); }
    static UValueBox* countBox() { return dialogtest::namedView<UValueBox>("UValueBox", "framesCount"); }
    static std::string text8(const ConstString& text)
    {
        // The conversion changes the string it is called on, so it works on a copy. 65001 is the
        // code page of UTF-8, and a null result becomes an empty string.
        String copy(text);
        copy.toMultiByte(65001);
        return copy.text8() ? copy.text8() : "";
    }
    static std::string shownText(UTextEdit* field)
    {
        String text;
        field->getText(text);
        return text8(text);
    }
    // A click at the middle of the view, as the user's mouse gives it.
    void click(UView* view) { dialogtest::clickMiddle(static_cast<dialogtest::TrackingDisplay&>(display()), view); }
    // Clicks into the field, clears what it shows and types the text.
    void retype(UTextEdit* field, const std::string& text)
    {
        click(field);
        // One backspace is typed per UTF-8 byte, which equals one per character for the ASCII
        // texts used here: "performance" takes 11. An empty field takes none.
        for (size_t i = shownText(field).size(); i > 0; --i)
            display().typeKey(key::kBack);
        display().typeText(text);
    }
    // Answers the dialog once it is open: the name and the count typed into their fields, each
    // committed with Return, then the OK or the cancel button clicked.
    void answer(const std::string& name, const std::string& count, int32_t buttonTag)
    {
        // The steps only run once a dialog is open, after this method has returned, so they hold
        // copies of the name, the count and the tag. Call answer() before the call that opens the
        // dialog.
        then([=, this] {
            // A failed assertion leaves only this step, not the test; the later steps stay queued.
            ASSERT_NE(nameField(), nullptr);
            retype(nameField(), name);
            display().typeKey(key::kReturn);
        });
        then([=, this] {
            ASSERT_NE(countBox(), nullptr);
            retype(countBox(), count);
            display().typeKey(key::kReturn);
        });
        then([=, this] {
            auto* dialog = static_cast<UModalDialog*>(dialogtest::ScriptedDisplay::frontModal());
            ASSERT_NE(dialog, nullptr);
            UControl* button = dialog->findControlByTag(buttonTag);
            ASSERT_NE(button, nullptr);
            click(button);
        });
    }

    std::unique_ptr<OsDisplay> scripted_;
    VstRootPerformanceAnalyser analyser_;
    std::optional<testing::ProgramSkin> skin_;
};

TEST_F(PerformanceSettingsDialog, ShowsTheSettingsAndOkTakesWhatTheUserTyped)
{
    std::string title;
    std::string shownName;
    std::string shownCount;
    // Queued ahead of the steps from answer(), this one reads the fields before anything is typed.
    // It may capture by reference, since editSettings() runs it while these locals are alive.
    then([&] {
        UWindow* window = dialogtest::ScriptedDisplay::frontModal();
        ASSERT_NE(window, nullptr);
        title = text8(window->getTitle());
        ASSERT_NE(nameField(), nullptr);
        ASSERT_NE(countBox(), nullptr);
        shownName = shownText(nameField());
        shownCount = shownText(countBox());
    });
    answer("run2", "64", UModalDialog::kActionTag);
    EXPECT_TRUE(analyser_.editSettings());
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(title, "Performance Validation");
    EXPECT_EQ(shownName, "performance");
    EXPECT_EQ(shownCount, "1000");
    EXPECT_EQ(text8(analyser_.getFileName()), "run2");
    EXPECT_EQ(analyser_.getFramesCount(), 64);
}

TEST_F(PerformanceSettingsDialog, CancelChangesNothingAndAnEmptyNameKeepsTheFileName)
{
    // Both values are committed in their fields before the cancel button is clicked, so this shows
    // that the analyser takes them on OK and not while they are edited.
    answer("other", "12", UModalDialog::kCancelTag);
    EXPECT_FALSE(analyser_.editSettings());
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(text8(analyser_.getFileName()), "performance");
    EXPECT_EQ(analyser_.getFramesCount(), 1000);

    // Retyping with an empty text just clears the field. The dialog still counts as confirmed and
    // the new count is taken; only the name is left as it was.
    answer("", "1024", UModalDialog::kActionTag);
    EXPECT_TRUE(analyser_.editSettings());
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(text8(analyser_.getFileName()), "performance") << "an empty name is not taken";
    EXPECT_EQ(analyser_.getFramesCount(), 1024);
}

TEST_F(PerformanceSettingsDialog, TheSettingsCommandIsHandledOnlyWhenConfirmed)
{
    const ConstString category("PerformanceValidation");
    const ConstString name("ExportSettings");
    EXPECT_EQ(analyser_.interpretCommand(category, name, false), 1);
    EXPECT_EQ(dialogtest::ScriptedDisplay::frontModal(), nullptr) << "asking opens no dialog";

    then([this] { display().typeKey(key::kEscape); });
    // A cancelled dialog gives the same 0 as an unknown command, so the caller can't tell the two
    // apart by the result.
    EXPECT_EQ(analyser_.interpretCommand(category, name, true), 0) << "a dialog cancelled with Escape";
    EXPECT_EQ(analyser_.getFramesCount(), 1000);

    answer("validation", "5", UModalDialog::kActionTag);
    EXPECT_EQ(analyser_.interpretCommand(category, name, true), 1);
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(text8(analyser_.getFileName()), "validation");
    EXPECT_EQ(analyser_.getFramesCount(), 5);
    // No step is queued for this call: the category is turned down before a dialog could open.
    EXPECT_EQ(analyser_.interpretCommand(ConstString("Edit"), name, true), 0);
}

TEST_F(PerformanceSettingsDialog, WithoutTheTemplateNothingIsShownOrChanged)
{
    IPtr<UIDescription> empty = IPtr<UIDescription>::adopt(new UIDescription());
    // An empty description replaces the one the dialog's template is looked up in. The local
    // pointer keeps it alive for the calls below, and SetUp loads the skin anew for each test.
    UIWizard::getGlobal()->setDescription(empty.get());
    EXPECT_FALSE(analyser_.editSettings());
    // Through the command, the missing template gives the same answer as a cancelled dialog.
    EXPECT_EQ(analyser_.interpretCommand(ConstString("PerformanceValidation"), ConstString("ExportSettings"), true), 0);
    EXPECT_TRUE(display().steps.empty());
    EXPECT_EQ(dialogtest::ScriptedDisplay::frontModal(), nullptr);
    EXPECT_EQ(text8(analyser_.getFileName()), "performance");
    EXPECT_EQ(analyser_.getFramesCount(), 1000);
    EXPECT_FALSE(VstUnitPerformanceAnalyser::instance().editSettings()) << "the per-unit analyser has no settings";
}

} // namespace
} // namespace vorn
