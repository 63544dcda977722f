// Tests of the "Process Bars" dialog as a user drives it from the skin pack after the signature
// track's "Insert Bars" command: the values it opens with, typed counts, end bars and
// signatures, the operations run from its buttons and its list, and leaving it with "exit".
#include "tempobeat/insertdeletebarsdialog.h"

#include "collect/cmarray.h"
#include "engine/mcontext.h"
#include "gui/controls/urationalvaluebox.h"
#include "gui/controls/utextedit.h"
#include "gui/controls/uvaluebox.h"
#include "gui/menus/gaction.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "programskin.h"
#include "gui/values/uvalue.h"
#include "project/tests/projectsetuptesting.h"
#include "storage/fnpath.h"
#include "tempobeat/msignatureeditmethods.h"
#include "tempobeat/msignaturetrack.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace vorn {
namespace {

namespace key = dialogtest::key;

// What the dialog showed when it opened.
struct Shown
{
    // look() fills these fields with a braced list, so their order must stay the order of the
    // values there.
    std::string title;
    std::string start;
    std::string count;
    std::string end;
    std::string projectEnd;
    std::string signature;
};

// The command opens a modal dialog and returns only after it closes, so a test queues the user's
// steps with then() first and starts the command last. The steps run while the dialog waits, and
// results they capture are checked after the command has returned.
class ProcessBarsDialog : public test::ProjectSetupTest
{
protected:
    // install hands back the display it replaces; it is kept here so that the destructor can put
    // it back.
    ProcessBarsDialog() : scripted_(OsDisplay::install(std::make_unique<dialogtest::TrackingDisplay>())) {}
    ~ProcessBarsDialog() override { OsDisplay::install(std::move(scripted_)); }

    void SetUp() override
    {
        test::ProjectSetupTest::SetUp();
        // Held in an optional so that TearDown can release the skin before the base fixture takes
        // the project down.
        skin_.emplace();
        ASSERT_TRUE(skin_->loaded()) << skin_->message();
        // 120 BPM in 4/4: a bar lasts 2 seconds. The project ends in bar 11 (shown number).
        root->setLength(20.5);
        // Ends the locator range at 1 s, so a test that goes to 9 s lies outside it unless it sets
        // locators of its own.
        device->setLocatorsSeconds(0.0, 1.0);
    }
    void TearDown() override
    {
        skin_.reset();
        test::ProjectSetupTest::TearDown();
    }

    MSignatureTrackEvent* signatures() const { return root->getSignatureTrackEvent(); }
    // The signature in force in the bar (0-based), as "n/d".
    std::string signatureAt(int64_t bar) const
    {
        BarInfo info;
        // Goes from the bar to the tick of its first beat and asks for the signature in force at
        // that tick.
        signatures()->barInfo(signatures()->barToTicks(bar, 0, 0.0), info);
        return std::to_string(info.numerator) + "/" + std::to_string(info.denominator);
    }
    // The command as the menus send it; its answer.
    int32_t insertBarsCommand(bool checkOnly = false)
    {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction);
        action->setName("Insert Bars");
        const MContext ctx(root);
        // The tests below see three answers: 1 for done or available, 0 for an action of another
        // name, 5 for a refusal.
        return MSignatureTrackEditMethods::instance().interpretAction(ctx, action.get(), checkOnly);
    }

    static UTextEdit* field(const char* name)
    {
        // The signature box wraps its text field, while the other boxes are text fields
        // themselves, so only this one needs the extra step inwards.
        if (std::string(name) == "signature") {
            auto* box = dialogtest::namedView<URationalValueBox>("URationalValueBox", name);
            return box ? box->getEdit() : nullptr;
        }
        return dialogtest::namedView<UValueBox>("UValueBox", name);
    }
    static std::string shownText(const char* name)
    {
        UTextEdit* edit = field(name);
        if (!edit)
            return "(missing)";
        String text;
        edit->getText(text);
        return text.text8();
    }
    void click(UView* view)
    {
        // ASSERT leaves only this helper, not the test that called it; the failure is recorded and
        // the later steps still run.
        ASSERT_NE(view, nullptr);
        dialogtest::clickMiddle(static_cast<dialogtest::TrackingDisplay&>(display()), view);
    }
    // The dialog's button of the value with the tag (the signature box's steppers have tags of
    // their own).
    void clickButton(int32_t tag)
    {
        UWindow* window = dialogtest::ScriptedDisplay::frontModal();
        ASSERT_NE(window, nullptr);
        CmArray buttons;
        window->collectSubViewsOfType("UTextButton", buttons, true);
        UControl* found = nullptr;
        // Stops at the first button whose value has the tag. Buttons without a value are passed
        // over, and if none matches, click() reports the null view.
        for (int32_t i = 0; i < buttons.count() && !found; ++i) {
            auto* button = static_cast<UControl*>(buttons.at(i));
            if (button->getValue() && button->getValue()->getTag() == tag)
                found = button;
        }
        click(found);
    }
    // Clicks into the field, clears it, types the text and Return.
    void type(const char* name, const std::string& text)
    {
        UTextEdit* edit = field(name);
        ASSERT_NE(edit, nullptr) << name;
        click(edit);
        // The length is read once, before the first key, so "10" gets exactly two backspaces
        // although the shown text shrinks meanwhile.
        for (size_t i = shownText(name).size(); i > 0; --i)
            display().typeKey(key::kBack);
        display().typeText(text);
        // Return completes the entry, so a step queued after this one can read the fields that
        // depend on it.
        display().typeKey(key::kReturn);
    }
    // Records what the dialog shows once it is open.
    void look(Shown& shown)
    {
        // The step keeps a reference and runs later, so the caller's Shown must live until the
        // command has returned.
        then([&shown] {
            UWindow* window = dialogtest::ScriptedDisplay::frontModal();
            ASSERT_NE(window, nullptr);
            shown = {String(window->getTitle()).text8(), shownText("barposition"),   shownText("barstoprocess"),
                     shownText("barposition2"),         shownText("projectbarend"), shownText("signature")};
        });
    }
    // The user leaves with "exit" after the steps so far; the command opened the dialog, which
    // took every step.
    void exitAfterCommand()
    {
        // Queued last, since the dialog stays open after an operation and the command would not
        // return without it.
        then([this] { clickButton(InsertDeleteBarsDialog::kExit); });
        EXPECT_EQ(insertBarsCommand(), 1);
        expectScriptUsed();
    }
    void expectScriptUsed()
    {
        // Steps left over mean the dialog closed too early; an exhausted script means it stayed
        // open too long.
        EXPECT_TRUE(display().steps.empty());
        EXPECT_FALSE(display().exhausted) << "the dialog waited for a user who had nothing left to do";
        EXPECT_EQ(dialogtest::ScriptedDisplay::frontModal(), nullptr);
    }

    std::unique_ptr<OsDisplay> scripted_;
    std::optional<testing::ProgramSkin> skin_;
};

TEST_F(ProcessBarsDialog, OpensAtTheBarOfThePositionAndExitChangesNothing)
{
    // 9 s at 2 s a bar lies in bar index 4, shown as 5. One bar from there ends at 6.
    device->locateSeconds(9.0);
    Shown shown;
    look(shown);
    exitAfterCommand();
    EXPECT_EQ(shown.title, "Process Bars");
    EXPECT_EQ(shown.start, "5");
    EXPECT_EQ(shown.count, "1");
    EXPECT_EQ(shown.end, "6");
    EXPECT_EQ(shown.projectEnd, "11");
    EXPECT_EQ(shown.signature, "4/4");
    EXPECT_TRUE(recordedNothing());
}

TEST_F(ProcessBarsDialog, ThePositionBetweenTheLocatorsTakesTheBarsUpToTheRightLocator)
{
    // The right locator at 16 s is the start of bar index 8, shown as 9, so bars 5 to 8 make a
    // count of 4.
    device->setLocatorsSeconds(8.0, 16.0);
    device->locateSeconds(9.0);
    Shown shown;
    look(shown);
    exitAfterCommand();
    EXPECT_EQ(shown.start, "5");
    EXPECT_EQ(shown.count, "4");
    EXPECT_EQ(shown.end, "9");
}

TEST_F(ProcessBarsDialog, TypedBarsAndSignatureAreInsertedAsOneUndoableStep)
{
    device->locateSeconds(9.0);
    // Placed 100 ticks into bar index 4, where the new bars go in, so the insertion has to move
    // it.
    MMidiNote* note = addNote(4.0 * 1920.0 + 100.0);
    then([this] { type("barstoprocess", "2"); });
    std::string endAfterCount;
    // Read in a step of its own between the two entries, to show that the end bar follows the
    // typed count at once: 5 + 2 = 7.
    then([&] { endAfterCount = shownText("barposition2"); });
    then([this] { type("signature", "3/4"); });
    then([this] { clickButton(InsertDeleteBarsDialog::kInsert); });
    std::string shownAfterRun;
    then([&] { shownAfterRun = shownText("barstoprocess"); });
    exitAfterCommand();
    EXPECT_EQ(endAfterCount, "7");
    EXPECT_EQ(shownAfterRun, "2") << "the values stay as they were after an operation";
    EXPECT_EQ(undoTitle(), "Insert Bars");
    // Bar index 3 lies before the insertion and 6 is the first bar after it, so both must still be
    // 4/4.
    EXPECT_EQ(signatureAt(3), "4/4");
    EXPECT_EQ(signatureAt(4), "3/4");
    EXPECT_EQ(signatureAt(5), "3/4");
    EXPECT_EQ(signatureAt(6), "4/4");
    // Two bars of 3/4 are 2 x 1440 = 2880 ticks, which takes the note from 7780 to 10660.
    EXPECT_DOUBLE_EQ(ticksOf(note), 4.0 * 1920.0 + 2.0 * 1440.0 + 100.0) << "two bars of 3/4 came before it";
    // A single undo must take back both the signatures and the note's move.
    ASSERT_TRUE(root->getActionProcessor()->undo());
    EXPECT_EQ(signatureAt(4), "4/4");
    EXPECT_DOUBLE_EQ(ticksOf(note), 4.0 * 1920.0 + 100.0);
}

TEST_F(ProcessBarsDialog, AnEndBarBelowTheStartBecomesTheBarAfterIt)
{
    device->locateSeconds(9.0);
    // The dialog starts at bar 5, so 3 lies before the start; the end becomes 6 and the count 1.
    then([this] { type("barposition2", "3"); });
    std::string end;
    std::string count;
    then([&] {
        end = shownText("barposition2");
        count = shownText("barstoprocess");
    });
    then([this] { type("projectbarend", "40"); });
    std::string projectEnd;
    then([&] { projectEnd = shownText("projectbarend"); });
    exitAfterCommand();
    EXPECT_EQ(end, "6");
    EXPECT_EQ(count, "1");
    EXPECT_EQ(projectEnd, "11") << "the project's end is shown, not edited";
}

TEST_F(ProcessBarsDialog, TheChosenOperationRunsFromProcessAndDeleteNeedsNoSignature)
{
    device->locateSeconds(9.0);
    // The start of bar index 6. Deleting bar indexes 4 and 5 brings it to index 4, tick 7680.
    MMidiNote* note = addNote(6.0 * 1920.0);
    // Starts as true, so the check below fails if the step never gets as far as reading the field.
    bool signatureEnabled = true;
    then([&] {
        // The list as the user picks its second entry: one step down from "Insert Bars".
        UView* list = dialogtest::namedView<UView>("UOptionMenu", "operation");
        ASSERT_NE(list, nullptr);
        UValue* operation = static_cast<UControl*>(list)->getValue();
        ASSERT_NE(operation, nullptr);
        operation->editInt(1);
        // Read straight after the choice, as the box must be disabled by the choice itself and not
        // by running the operation.
        signatureEnabled = field("signature")->getValue()->isEnabled();
    });
    then([this] { type("barstoprocess", "2"); });
    // Process runs whatever the list has selected, unlike the Insert button used in the other
    // tests.
    then([this] { clickButton(InsertDeleteBarsDialog::kProcess); });
    exitAfterCommand();
    EXPECT_FALSE(signatureEnabled);
    EXPECT_EQ(undoTitle(), "Delete Bars");
    EXPECT_DOUBLE_EQ(ticksOf(note), 4.0 * 1920.0);
}

TEST_F(ProcessBarsDialog, BarsAreCountedAsShownWithTheProjectsBarOffset)
{
    // The offset adds to the shown numbers only: bar index 4 shows as 4 + 1 + 2 = 7, and the
    // project's end as 11 + 2 = 13.
    device->setBarOffset(2);
    device->locateSeconds(9.0);
    Shown shown;
    look(shown);
    then([this] { type("signature", "6/8"); });
    then([this] { clickButton(InsertDeleteBarsDialog::kInsert); });
    exitAfterCommand();
    EXPECT_EQ(shown.start, "7");
    EXPECT_EQ(shown.projectEnd, "13");
    EXPECT_EQ(signatureAt(3), "4/4");
    EXPECT_EQ(signatureAt(4), "6/8") << "shown bar 7 is the fifth bar of the project";
    EXPECT_EQ(signatureAt(5), "4/4");
}

TEST_F(ProcessBarsDialog, AProjectThatIsNotTheActiveOneCountsBarsWithItsOwnOffset)
{
    // The active project gets a different offset from the other one, so using the wrong project's
    // offset would show in the numbers.
    device->setBarOffset(2);
    auto other = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    other->getSetup()->setBarOffset(-1);
    MSignatureTrackEvent* track = other->getRoot()->getSignatureTrackEvent();
    ASSERT_NE(track, nullptr);
    // Shown bar 1 is the second bar of that project (0-based bar 1).
    IPtr<InsertDeleteBarsDialog> dialog = IPtr<InsertDeleteBarsDialog>::adopt(new InsertDeleteBarsDialog(track));
    // The first bar, index 0, shows as 0 + 1 - 1 = 0 here; counted with the active project's
    // offset it would be 3.
    EXPECT_EQ(dialog->findValue(InsertDeleteBarsDialog::kStartBar)->getMin(), 0);
    ASSERT_TRUE(track->processBars(1, 1, MSignatureTrackEvent::kInsertBars, 6, 8));
    BarInfo info;
    const auto signatureOf = [&](int64_t bar) {
        track->barInfo(track->barToTicks(bar, 0, 0.0), info);
        return std::to_string(info.numerator) + "/" + std::to_string(info.denominator);
    };
    EXPECT_EQ(signatureOf(0), "4/4");
    EXPECT_EQ(signatureOf(1), "6/8");
    EXPECT_EQ(signatureOf(2), "4/4");
    EXPECT_EQ(signatureAt(2), "4/4") << "the active project is left alone";
}

TEST_F(ProcessBarsDialog, TheCommandIsRefusedForALockedTrackAndAsksNothingWhenOnlyChecked)
{
    // Only checking answers 1 without opening the dialog; no steps are queued, so an open dialog
    // would find nobody to close it.
    EXPECT_EQ(insertBarsCommand(true), 1);
    IPtr<GAction> other = IPtr<GAction>::adopt(new GAction);
    other->setName("Process Tempo");
    EXPECT_EQ(MSignatureTrackEditMethods::instance().interpretAction(MContext(root), other.get(), false), 0);
    const uint32_t flags = signatures()->getFlags();
    // The lock refuses the command when it runs, while the check alone still answers 1.
    signatures()->setFlags(flags | MEvent::kOthersLocked);
    EXPECT_EQ(insertBarsCommand(), 5);
    EXPECT_EQ(insertBarsCommand(true), 1);
    // Unlocked again, so that the last refusal can come only from the missing skin description.
    signatures()->setFlags(flags);
    UIWizard::getGlobal()->setDescription(nullptr);
    EXPECT_EQ(insertBarsCommand(), 5) << "no template";
    // With no steps queued, this shows that none of the calls above left a dialog open or waiting
    // for the user.
    expectScriptUsed();
}

} // namespace
} // namespace vorn
