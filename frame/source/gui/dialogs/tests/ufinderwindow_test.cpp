// Tests of the finder's modal dialog and document window: Accept and Close, the answer of the
// dialog run, the keys of the window and the size and position it keeps.
#include "gui/dialogs/ufinderwindow.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/controls/ucontrol.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/dialogs/tests/findertesting.h"
#include "gui/dialogs/ufinder.h"
#include "gui/dialogs/ufinderview.h"
#include "gui/matrix/umatrixview.h"
#include "gui/values/uvalue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vorn {
namespace {

using dialogtest::DialogTest;
using findertest::TextFinder;
using findertest::WordFilter;

// The tests run a finder over a fixed list of texts, once inside the modal dialog and once in a
// document window. A modal run blocks, so a test first queues its steps with then() and calls
// runDialog() last; the steps act on the front dialog from inside that call, and its return value
// is checked afterwards. The window tests call the window directly and cancel it at the end. Both
// kinds share one finder and one filter, whose counters and onMatch hook show how far a search
// came.
class FinderDialogTest : public DialogTest
{
protected:
    FinderDialogTest()
    {
        // Without a filter openWindow() answers null, as AWindowNeedsAFilter shows, so the filter
        // goes in before a test starts.
        finder_->addFilter(filter_);
        // Any position stored earlier is dropped, so that a window in these tests does not open
        // where a previous one was closed. A null section has nothing to remove.
        if (FDefaults* section = FDefaultPool::instance().getSection("TextFinder", 0, false))
            section->removeKey("Location");
    }
    // The cast is unchecked. Call this only while the finder's dialog is the front modal window;
    // with no modal window the answer is null.
    UFinderDialog* dialog() { return static_cast<UFinderDialog*>(dialogtest::ScriptedDisplay::frontModal()); }
    // Runs the search in the dialog; the next step is queued once the search is over, so that
    // the search's yields to the pump do not run it in the middle.
    void startThen(dialogtest::ScriptedDisplay::Step next)
    {
        dialog()->getFinderView()->pressStart();
        then(std::move(next));
    }
    // Exactly the row is selected (none for -1).
    void selectOnly(int32_t row)
    {
        // Every row is deselected first, because the search may have left a selection of its own.
        // With -1 the loop is all that happens.
        UMatrixView* list = dialog()->getFinderView()->getResultList();
        for (int32_t r = 0; r < list->getRowCount(); ++r)
            list->deselectRow(r);
        if (row >= 0)
            list->selectRow(row);
    }

    IPtr<TextFinder> finder_ = IPtr<TextFinder>::adopt(new TextFinder(findertest::kTexts));
    // The raw pointer stays beside the finder so that tests can set onMatch and read tested and
    // told on the filter in use.
    WordFilter* filter_ = new WordFilter(".wav", "Wave");
};

TEST_F(FinderDialogTest, TheDialogAnswersTheSelectedResultAfterAccept)
{
    // The outer step runs before any search and the inner one after it, which lets one dialog run
    // check Accept in both states.
    then([&] {
        ASSERT_NE(dialog(), nullptr);
        EXPECT_FALSE(dialog()->getAcceptButton()->isEnabled()) << "no results yet";
        startThen([&] {
            EXPECT_TRUE(dialog()->getAcceptButton()->isEnabled()) << "the finder's change enables Accept";
            selectOnly(1);
            dialog()->pressAccept();
        });
    });
    CmObject* result = finder_->runDialog(ConstString("Find"), 0);
    EXPECT_FALSE(display().exhausted);
    ASSERT_NE(result, nullptr);
    // The same object is expected, not an equal one: row 1 was selected, so the answer is the
    // finder's result 1, which must still exist after the dialog has closed.
    EXPECT_EQ(result, finder_->getResult(1));
}

TEST_F(FinderDialogTest, AcceptWithNothingSelectedAnswersNull)
{
    then([&] {
        startThen([&] {
            selectOnly(-1);
            dialog()->pressAccept();
        });
    });
    EXPECT_EQ(finder_->runDialog(ConstString("Find"), 0), nullptr);
    EXPECT_FALSE(display().exhausted);
    // Null alone would not tell this case from Close. The count does: 3 results after Accept, 0
    // after Close.
    EXPECT_EQ(finder_->countResults(), 3) << "the results stay";
}

TEST_F(FinderDialogTest, CloseClearsTheResults)
{
    then([&] {
        startThen([&] {
            selectOnly(0);
            dialog()->pressClose();
        });
    });
    EXPECT_EQ(finder_->runDialog(ConstString("Find"), 0), nullptr);
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(finder_->countResults(), 0);
}

// The hook presses Accept from inside the running search. The press only requests the stop, the
// dialog stays open until the search has ended, and then runDialog() answers the selected result.
TEST_F(FinderDialogTest, AcceptDuringASearchStopsItAndCompletesAfterwards)
{
    int presses = 0;
    filter_->onMatch = [&] {
        // The hook may be called for several candidates, so it acts only when the count of tested
        // ones is exactly 2.
        if (filter_->tested.load() != 2)
            return;
        selectOnly(0);
        dialog()->pressAccept();
        // The second press checks that Accept can be repeated while the stop is still pending.
        dialog()->pressAccept();
        ++presses;
        EXPECT_TRUE(dialog()->isOpen()) << "the running search keeps the dialog open";
        EXPECT_TRUE(finder_->isStopRequested());
    };
    then([&] { dialog()->getFinderView()->pressStart(); });
    CmObject* result = finder_->runDialog(ConstString("Find"), 0);
    EXPECT_FALSE(display().exhausted);
    // This counts the runs of the hook's body, not the calls of pressAccept(), of which there were
    // two.
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(filter_->tested.load(), 2) << "the search stopped after the candidate";
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(finder_->countResults(), 1);
    EXPECT_EQ(result, finder_->getResult(0));
}

TEST_F(FinderDialogTest, AWindowNeedsAFilter)
{
    // This finder has neither texts nor filters; the fixture's own finder, which has a filter,
    // gets its window below.
    IPtr<TextFinder> empty = IPtr<TextFinder>::adopt(new TextFinder({}));
    EXPECT_EQ(empty->openWindow(ConstString("Find"), 0), nullptr);
    UFinderWindow* window = finder_->openWindow(ConstString("Find"), UFinderView::kSearchInThread);
    ASSERT_NE(window, nullptr);
    // The window's kSearchInThread flag must have reached the finder by the time openWindow()
    // returns.
    EXPECT_TRUE(finder_->isThreaded());
    window->cancel();
}

TEST_F(FinderDialogTest, ReturnInTheWindowPressesStartOnlyWhileItIsEnabled)
{
    UFinderWindow* window = finder_->openWindow(ConstString("Find"), 0);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->open());
    window->getFinderView()->getStartButton()->setEnabled(false);
    // The key counts as taken even though the disabled button starts nothing, so begun stays 0.
    // After enabling, the Enter key raises it to 1, which also shows that both key types lead to
    // the same button.
    EXPECT_TRUE(window->keyDown(UKeyCode(0, UKeyType::kReturn, 0)));
    EXPECT_EQ(finder_->begun, 0);
    window->getFinderView()->getStartButton()->setEnabled(true);
    EXPECT_TRUE(window->keyDown(UKeyCode(0, UKeyType::kEnter, 0)));
    EXPECT_EQ(finder_->begun, 1);
    EXPECT_EQ(finder_->countResults(), 3);
    window->cancel();
}

TEST_F(FinderDialogTest, TheWindowHandsTheInterpretCommandsToTheCurrentFilter)
{
    UFinderWindow* window = finder_->openWindow(ConstString("Find"), 0);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->open());
    for (const char* id : {"Interpret", "CanInterpret"}) {
        IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage(id));
        // For both identifiers notify() must answer 5 through the window.
        EXPECT_EQ(window->notify(message), 5) << id;
    }
    IPtr<FMessage> other = IPtr<FMessage>::adopt(new FMessage("Other"));
    window->notify(other);
    // The list holds just the two interpret messages in the order sent, so "Other" did not reach
    // the filter.
    EXPECT_EQ(filter_->told, (std::vector<std::string>{"Interpret", "CanInterpret"}));
    window->cancel();
}

TEST_F(FinderDialogTest, TheWindowReopensWhereItWasClosed)
{
    UFinderWindow* window = finder_->openWindow(ConstString("Find"), 0);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->open());
    // The fixture removed the stored position, so a second window at 222, 177 can only have it
    // from this one.
    window->setPosition(UPoint(222, 177));
    ASSERT_TRUE(window->close());
    // The first window is closed and cancelled before the second is asked for, so the position has
    // to outlive the window object.
    window->cancel();

    UFinderWindow* again = finder_->openWindow(ConstString("Find"), 0);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->open());
    EXPECT_EQ(again->getFrameRect().left, 222);
    EXPECT_EQ(again->getFrameRect().top, 177);
    again->cancel();
}

TEST_F(FinderDialogTest, AClosedWindowGivesUpItsOwnReferenceAtTheNextIdle)
{
    // Each row is one way of closing. In the first three the idle call cancels the window; in the
    // last the window is open again by then, so it must survive.
    const struct
    {
        const char* how;
        bool posted;
        bool byUser;
        bool reopened;
    } cases[] = {{"close box", false, true, false},
                 {"closed by the program", false, false, false},
                 {"posted close", true, false, false},
                 {"opened again before the idle", false, true, true}};
    for (const auto& row : cases) {
        // The pointer takes a reference of its own here instead of adopting one, which keeps the
        // window readable after it has given up its own.
        IPtr<UFinderWindow> window(finder_->openWindow(ConstString("Find"), UFinderView::kSearchInThread));
        ASSERT_NE(window, nullptr) << row.how;
        ASSERT_TRUE(window->open()) << row.how;
        if (row.posted) {
            window->postClose();
            // A posted close takes effect only when the messages are delivered, so the window
            // would still be open at the check below without this call.
            FMessenger::instance()->deliverPostedMessages();
        } else {
            window->close(row.byUser);
        }
        ASSERT_FALSE(window->isOpen()) << row.how;
        if (row.reopened) {
            ASSERT_TRUE(window->open()) << row.how;
        }
        controller_->idle(false);
        // Expected is true for the three rows that stay closed and false for the reopened one.
        EXPECT_EQ(window->isCanceled(), !row.reopened) << row.how;
        // The reopened window kept its own reference at the idle, so it is cancelled by hand
        // before the count is compared with 1.
        if (row.reopened)
            window->cancel();
        // Only the test's reference is left: the window goes with its view and its search.
        EXPECT_EQ(window->getRefCount(), 1) << row.how;
    }
}

TEST_F(FinderDialogTest, ClosingTheWindowEndsAThreadedSearchFirst)
{
    UFinder* raw = finder_.get();
    // The hook runs on the search's thread and holds the first candidate until a stop is
    // requested, so the search cannot finish before close() is called. The deadline of 10 seconds
    // keeps a missing stop request from hanging the test.
    filter_->onMatch = [raw] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!raw->isStopRequested() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    UFinderWindow* window = finder_->openWindow(ConstString("Find"), UFinderView::kSearchInThread);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->open());
    window->getFinderView()->pressStart();
    ASSERT_TRUE(window->getFinderView()->isSearching());
    EXPECT_TRUE(window->close());
    // No waiting lies between close() and this check, so close() itself must have ended the search
    // before returning.
    EXPECT_FALSE(window->getFinderView()->isSearching());
    // Only the held candidate was tested; the stop came before a second one.
    EXPECT_EQ(filter_->tested.load(), 1);
    window->cancel();
}

} // namespace
} // namespace vorn
