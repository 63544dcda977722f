// Tests of the "Custom Warp Settings" dialog driven as a user drives it: the boxes seeded from
// the results, the results written while editing, and the custom preset changed only by the
// action button.
#include "audio/stretch/solaparameterdialog.h"

#include "audio/algorithms/audioalgorithmpresetregistry.h"
#include "audio/stretch/solapreset.h"
#include "gui/controls/uvaluebox.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/values/uvalue.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorn {
namespace {

using dialogtest::DialogTest;

// Runs the warp settings dialog from scripted steps and checks what reaches the caller's three
// numbers and the shared custom preset. Tests that need a modal run queue their steps with then()
// first, because the modal call returns only once a step has ended the dialog. The steps look the
// dialog up when they run, since it does not exist yet when they are queued. The custom preset
// lives in a process-wide registry, so tests that compare it set its values beforehand.
SolaParameterDialog* frontDialog()
{
    UWindow* window = dialogtest::ScriptedDisplay::frontModal();
    // The class check comes before the downcast, so another window in front, or none, gives null
    // instead of a wrongly typed pointer.
    return window && window->isTypeOf("SolaParameterDialog") ? static_cast<SolaParameterDialog*>(window) : nullptr;
}

class SolaDialogTest : public DialogTest
{
protected:
    SolaDialogTest()
    {
        AudioAlgorithmPresetRegistry& registry = AudioAlgorithmPresetRegistry::instance();
        // Built-ins are registered only when no custom preset exists, and filled_ records that
        // this fixture did it.
        if (!registry.customPreset()) {
            registry.registerBuiltIns();
            filled_ = true;
        }
    }
    ~SolaDialogTest() override
    {
        // Only a registry this fixture filled is emptied; presets registered by others stay for
        // the tests that follow.
        if (filled_)
            AudioAlgorithmPresetRegistry::instance().removeAll();
    }
    static SolaPreset* custom()
    {
        // A missing custom preset passes through the cast as null, which is why tests assert
        // custom() before using it.
        return static_cast<SolaPreset*>(AudioAlgorithmPresetRegistry::instance().customPreset());
    }
    // Edits the three boxes' values as the user would, then the next step ends the dialog.
    void editTo(int32_t grain, int32_t overlapPercent, int32_t variancePercent)
    {
        // Captured by value, because the step runs after editTo has returned and its parameters
        // are gone.
        then([=] {
            SolaParameterDialog* dialog = frontDialog();
            // A failed assertion here leaves only this step, not the test that queued it.
            ASSERT_NE(dialog, nullptr);
            dialog->getGrainBox()->getValue()->editInt(grain);
            dialog->getOverlapBox()->getValue()->editInt(overlapPercent);
            dialog->getVarianceBox()->getValue()->editInt(variancePercent);
        });
    }
    void pressActionButton()
    {
        then([this] {
            SolaParameterDialog* dialog = frontDialog();
            ASSERT_NE(dialog, nullptr);
            ASSERT_FALSE(dialog->getBarButtons().empty());
            UControl* button = dialog->getBarButtons()[0];
            // The centre starts in the button's own coordinates, so an 80 by 20 button gives (40,
            // 10); localToWindow then rewrites the point in place for the click on the window.
            UPoint centre(button->getWidth() / 2, button->getHeight() / 2);
            button->localToWindow(centre);
            display().clickAt(dialog, Point(centre.x, centre.y));
        });
    }

    bool filled_ = false;
};

TEST_F(SolaDialogTest, TheBoxesShowTheResultsWithinTheirRanges)
{
    // 3001 lies within 444 to 15000 and shows unchanged, while an overlap of 0.01 is 1 percent and
    // shows as the minimum of 5.
    int32_t grain = 3001;
    double overlap = 0.01; // below the box's 5 percent
    double variance = 0.5;
    auto dialog = IPtr<SolaParameterDialog>::adopt(new SolaParameterDialog(&grain, &overlap, &variance));
    EXPECT_EQ(dialog->getGrainBox()->getValue()->getInt(), 3001);
    EXPECT_EQ(dialog->getOverlapBox()->getValue()->getInt(), 5);
    EXPECT_EQ(dialog->getOverlapBox()->getValue()->getMin(), 5);
    EXPECT_EQ(dialog->getOverlapBox()->getValue()->getMax(), 50);
    EXPECT_EQ(dialog->getVarianceBox()->getValue()->getInt(), 50);
    EXPECT_EQ(dialog->getGrainBox()->getValue()->getMin(), 444);
    EXPECT_EQ(dialog->getGrainBox()->getValue()->getMax(), 15000);
    EXPECT_EQ(std::u16string(dialog->getOverlapBox()->getUnit().text16()), u"%");
    EXPECT_EQ(std::u16string(dialog->getTitle().text16()), u"Custom Warp Settings");
    EXPECT_EQ(dialog->getBarButtons().size(), 2u);
    EXPECT_EQ(overlap, 0.01) << "nothing is written before the user edits";
    // The variance box lies below the overlap box, which lies right of the grain box.
    EXPECT_GT(dialog->getOverlapBox()->getFrameRect().left, dialog->getGrainBox()->getFrameRect().right);
    EXPECT_GE(dialog->getVarianceBox()->getFrameRect().top, dialog->getOverlapBox()->getFrameRect().bottom);
    EXPECT_EQ(dialog->getVarianceBox()->getFrameRect().left, dialog->getOverlapBox()->getFrameRect().left);
    EXPECT_EQ(dialog->clone(), nullptr);
}

// The dialog writes a box's percent k as k x 0.01; opened on that result it shows k again (29
// x 0.01 x 100 lies just below 29).
TEST_F(SolaDialogTest, EveryPercentTheDialogWritesShowsAgainAsItself)
{
    for (int32_t percent = 5; percent <= 100; ++percent) {
        SCOPED_TRACE(percent);
        int32_t grain = 3480;
        // Overlap stops at 50 percent while variance runs to 100, so percent 75 opens the dialog
        // with 0.5 and 0.75 and expects 50 and 75.
        double overlap = std::min(percent, 50) * 0.01;
        double variance = percent * 0.01;
        auto dialog = IPtr<SolaParameterDialog>::adopt(new SolaParameterDialog(&grain, &overlap, &variance));
        EXPECT_EQ(dialog->getOverlapBox()->getValue()->getInt(), std::min(percent, 50));
        EXPECT_EQ(dialog->getVarianceBox()->getValue()->getInt(), percent);
    }
}

TEST_F(SolaDialogTest, TheActionButtonAppliesTheEditsToTheCustomPreset)
{
    ASSERT_NE(custom(), nullptr);
    // The starting values differ from all three edits, so an edit that is not applied shows up
    // below.
    custom()->setGrainSize(3480);
    custom()->setOverlap(0.2);
    custom()->setVariance(1.0);
    // Both steps must be queued before editCustomWarpSettings, and the edits before the click that
    // ends the dialog.
    editTo(5000, 30, 75);
    pressActionButton();
    EXPECT_TRUE(editCustomWarpSettings(nullptr));
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(custom()->getGrainSize(), 5000);
    EXPECT_DOUBLE_EQ(custom()->getOverlap(), 0.30);
    EXPECT_DOUBLE_EQ(custom()->getVariance(), 0.75);
}

TEST_F(SolaDialogTest, CancellingOrClosingKeepsThePresetThoughTheResultsWereWritten)
{
    ASSERT_NE(custom(), nullptr);
    custom()->setGrainSize(3480);
    custom()->setOverlap(0.2);
    custom()->setVariance(1.0);
    // The preset is not reset between the passes, so the close request also starts from whatever
    // the Escape pass left behind.
    for (const bool closeBox : {false, true}) {
        editTo(6000, 40, 10);
        then([this, closeBox] {
            if (closeBox)
                display().injectCloseRequest(*frontDialog()->getNativeWindow());
            else
                display().typeKey(dialogtest::key::kEscape);
        });
        EXPECT_FALSE(editCustomWarpSettings(nullptr));
        EXPECT_FALSE(display().exhausted);
        EXPECT_EQ(custom()->getGrainSize(), 3480);
        EXPECT_DOUBLE_EQ(custom()->getOverlap(), 0.2);
    }
    // The results themselves follow every edit.
    int32_t grain = 1000;
    double overlap = 0.2;
    double variance = 1.0;
    editTo(2000, 10, 20);
    then([this] { display().typeKey(dialogtest::key::kEscape); });
    // The dialog writes through these pointers while it runs, so the three locals must outlive it.
    IPtr<SolaParameterDialog> dialog(new SolaParameterDialog(&grain, &overlap, &variance));
    // A cancelled run still leaves 2000, 0.10 and 0.20 in the results, so a caller has to look at
    // the modal result before using them.
    EXPECT_EQ(dialog->runModal(), UWindow::kModalCancelled);
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_EQ(grain, 2000);
    EXPECT_DOUBLE_EQ(overlap, 0.10);
    EXPECT_DOUBLE_EQ(variance, 0.20);
}

TEST_F(SolaDialogTest, ASolaPresetInUseSeedsTheDialog)
{
    auto inUse = IPtr<SolaPreset>::adopt(new SolaPreset(7000, 0.35, 0.4, 3));
    int32_t seen = 0;
    // Capturing seen by reference works because the step runs inside editCustomWarpSettings, while
    // this test's locals are still alive.
    then([&seen] {
        seen = frontDialog()->getGrainBox()->getValue()->getInt();
        dialogtest::ScriptedDisplay::frontModal()->cancel();
    });
    EXPECT_FALSE(editCustomWarpSettings(inUse.get()));
    EXPECT_EQ(seen, 7000);
}

} // namespace
} // namespace vorn
