// Tests of the finder: the search loop, stopping, the view's layout and controls, and the
// threaded search that reports through posted messages.
#include "gui/dialogs/ufinder.h"

#include "gui/dialogs/tests/findertesting.h"

#include "collect/cmstring.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/dialogs/ufinderview.h"
#include "gui/matrix/umatrixview.h"
#include "gui/values/uvalue.h"
#include "gui/view/uframe.h"
#include "gui/view/ulabel.h"

#include "addressspacelimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using controllertest::ControllerTest;
using findertest::kTexts;
using findertest::TextFinder;
using findertest::WordFilter;

class FinderTest : public ControllerTest
{
protected:
    IPtr<TextFinder> makeFinder(std::vector<UObjectFilter*> filters)
    {
        IPtr<TextFinder> finder = IPtr<TextFinder>::adopt(new TextFinder(kTexts));
        for (UObjectFilter* filter : filters)
            EXPECT_TRUE(finder->addFilter(filter));
        return finder;
    }
    IPtr<UFinderView> makeView(UFinder* finder, int32_t flags)
    {
        return IPtr<UFinderView>::adopt(new UFinderView(URect(0, 0, 350, 250), finder, flags));
    }
    static std::string label(UFinderView* view) { return view->getLocationLabel()->getName().text8(); }
    // Delivers the posted messages until the view's threaded search is over (10 s at most).
    static void deliverUntilTheSearchEnds(UFinderView& view)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (view.isSearching() && std::chrono::steady_clock::now() < deadline) {
            FMessenger::instance()->deliverPostedMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST_F(FinderTest, ASearchKeepsTheCandidatesThatPassAndShowsTheirCount)
{
    auto* filter = new WordFilter(".wav", "Wave");
    IPtr<TextFinder> finder = makeFinder({filter});
    IPtr<UFinderView> view = makeView(finder.get(), UFinderView::kLocationLine);
    view->pressStart();
    ASSERT_EQ(finder->countResults(), 3);
    EXPECT_EQ(finder->resultText(0), "kick.wav");
    EXPECT_EQ(finder->resultText(1), "hat.wav");
    EXPECT_EQ(finder->resultText(2), "pad.wav");
    EXPECT_EQ(filter->tested.load(), 5);
    EXPECT_EQ(finder->begun, 1);
    EXPECT_EQ(finder->ended, 1);
    EXPECT_EQ(label(view.get()), "3 file(s) found");
    EXPECT_EQ(view->getResultList()->getRowCount(), 3);
    EXPECT_EQ((std::vector<bool>{false, true}), filter->editing) << "fixed for the search, then editable";
    EXPECT_TRUE(view->getStartButton()->isEnabled());
    EXPECT_FALSE(view->getStopButton()->isEnabled());

    view->pressStart();
    EXPECT_EQ(finder->countResults(), 3) << "a new search starts from no results";
}

TEST_F(FinderTest, AStopEndsTheSearchAfterTheCurrentCandidate)
{
    auto* filter = new WordFilter(".wav", "Wave");
    IPtr<TextFinder> finder = makeFinder({filter});
    IPtr<UFinderView> view = makeView(finder.get(), UFinderView::kLocationLine);
    filter->onMatch = [&] {
        if (filter->tested.load() == 3)
            view->getStopButton()->getValue()->setInt(1, true);
    };
    view->pressStart();
    EXPECT_EQ(filter->tested.load(), 3);
    EXPECT_EQ(finder->countResults(), 2) << "the third candidate is still tested and kept";
    EXPECT_EQ(label(view.get()), "2 file(s) found");
    EXPECT_FALSE(finder->isStopRequested() && view->getStopButton()->isEnabled());
}

TEST_F(FinderTest, OneFilterHasNoMenuAndShowsItsViewAtOnce)
{
    auto* filter = new WordFilter("a", "Only");
    IPtr<TextFinder> finder = makeFinder({filter});
    IPtr<UFinderView> view = makeView(finder.get(), 0);
    EXPECT_EQ(view->getFilterMenu(), nullptr);
    ASSERT_NE(view->getFilterView(0), nullptr);
    EXPECT_EQ(view->getFilterView(0)->getParent(), view->getFilterFrame());
    EXPECT_EQ(view->getLocationLabel(), nullptr);
    EXPECT_EQ(finder->getView(), view.get());
}

TEST_F(FinderTest, TwoFiltersGetAMenuThatSwitchesTheParameterView)
{
    auto* wave = new WordFilter(".wav", "Wave");
    auto* midi = new WordFilter(".mid", "Midi");
    IPtr<TextFinder> finder = makeFinder({wave, midi});
    IPtr<UFinderView> view = makeView(finder.get(), UFinderView::kLocationLine);
    ASSERT_NE(view->getFilterMenu(), nullptr);
    EXPECT_EQ(view->getCurrentFilter(), wave);
    UValue* menu = view->getFilterMenu()->getValue();
    menu->setInt(1, true);
    EXPECT_EQ(view->getCurrentFilter(), midi);
    EXPECT_EQ(view->getFilterView(1)->getParent(), view->getFilterFrame());
    EXPECT_EQ(view->getFilterView(0)->getParent(), nullptr);
    view->pressStart();
    ASSERT_EQ(finder->countResults(), 1);
    EXPECT_EQ(finder->resultText(0), "loop.mid");
}

TEST_F(FinderTest, AFilterWithoutAViewLeavesTheOthersTheirOwnViews)
{
    auto* wave = new WordFilter(".wav", "Wave", URect(0, 0, 0, 0));
    auto* midi = new WordFilter(".mid", "Midi");
    IPtr<TextFinder> finder = makeFinder({wave, midi});
    IPtr<UFinderView> view = makeView(finder.get(), 0);
    EXPECT_EQ(view->getFilterView(0), nullptr);
    UView* own = view->getFilterView(1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(std::string(own->getName().text8()), "Midi");
    EXPECT_EQ(view->getFilterFrame()->getFirstSubView(), nullptr) << "the first filter has no view to show";

    view->pressStart();
    EXPECT_EQ((std::vector<UView*>{nullptr, nullptr}), wave->editedViews);
    view->getFilterMenu()->getValue()->setInt(1, true);
    EXPECT_EQ(own->getParent(), view->getFilterFrame());
    view->pressStart();
    EXPECT_EQ((std::vector<UView*>{own, own}), midi->editedViews);
    ASSERT_EQ(finder->countResults(), 1);
    EXPECT_EQ(finder->resultText(0), "loop.mid");
}

TEST_F(FinderTest, WithoutAFilterStartDoesNothing)
{
    IPtr<TextFinder> finder = makeFinder({});
    IPtr<UFinderView> view = makeView(finder.get(), 0);
    view->pressStart();
    EXPECT_EQ(finder->begun, 0);
    EXPECT_TRUE(view->getStartButton()->isEnabled());
}

TEST_F(FinderTest, ALargeFilterViewGrowsTheView)
{
    auto* filter = new WordFilter("a", "Big", URect(0, 0, 600, 200));
    IPtr<TextFinder> finder = makeFinder({filter});
    IPtr<UFinderView> view = makeView(finder.get(), 0);
    EXPECT_GT(view->getFrameRect().getWidth(), 600);
    EXPECT_GE(view->getFilterFrame()->getFrameRect().getWidth(), 600);
    EXPECT_GE(view->getFilterFrame()->getFrameRect().getHeight(), 200);
    EXPECT_LT(view->getFilterFrame()->getFrameRect().bottom, view->getResultList()->getFrameRect().top);
}

TEST_F(FinderTest, TheListStyleFollowsTheOpenFlags)
{
    struct Case
    {
        int32_t flags;
        uint64_t set;
        uint64_t clear;
    };
    const Case cases[] = {
        {0, 0xA00012 | 0x400000, 0x10000000 | 0x2000000 | 0x4},
        {UFinderView::kListStyle10000000 | UFinderView::kDragResults, 0x10000000 | 0x2000000, 0},
        {UFinderView::kNoListStyle400000, 0, 0x400000},
    };
    for (const Case& c : cases) {
        IPtr<TextFinder> finder = makeFinder({new WordFilter("a", "A")});
        IPtr<UFinderView> view = makeView(finder.get(), c.flags);
        const uint64_t style = view->getResultList()->getMatrixStyle();
        EXPECT_EQ(style & c.set, c.set) << c.flags;
        EXPECT_EQ(style & c.clear, 0u) << c.flags;
    }
}

TEST_F(FinderTest, TheStartFlagPostsStartSoTheSearchBeginsOnDelivery)
{
    IPtr<TextFinder> finder = makeFinder({new WordFilter(".wav", "Wave")});
    IPtr<UFinderView> view = makeView(finder.get(), UFinderView::kStartAtOnce);
    EXPECT_EQ(finder->begun, 0);
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(finder->begun, 1);
    EXPECT_EQ(finder->countResults(), 3);
}

TEST_F(FinderTest, AThreadedSearchReportsThroughPostedMessages)
{
    auto* filter = new WordFilter(".wav", "Wave");
    IPtr<TextFinder> finder = makeFinder({filter});
    IPtr<UFinderView> view = makeView(finder.get(), UFinderView::kSearchInThread | UFinderView::kLocationLine);
    ASSERT_TRUE(finder->isThreaded());
    std::thread::id searchThread;
    filter->onMatch = [&] { searchThread = std::this_thread::get_id(); };
    view->pressStart();
    EXPECT_TRUE(view->isSearching());
    EXPECT_FALSE(view->getStartButton()->isEnabled());
    view->pressStart();
    deliverUntilTheSearchEnds(*view);
    ASSERT_FALSE(view->isSearching());
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_NE(searchThread, std::this_thread::get_id()) << "the candidates are tested in the search thread";
    EXPECT_EQ(finder->begun, 1) << "a second Start while searching is ignored";
    EXPECT_EQ(finder->countResults(), 3);
    EXPECT_EQ(view->getResultList()->getRowCount(), 3);
    EXPECT_EQ(label(view.get()), "3 file(s) found");
    EXPECT_TRUE(view->getStartButton()->isEnabled());
}

TEST_F(FinderTest, AThreadedSearchKeepsTheFilterItStartedWithWhenTheMenuChanges)
{
    auto* wave = new WordFilter(".wav", "Wave");
    auto* midi = new WordFilter(".mid", "Midi");
    IPtr<TextFinder> finder = makeFinder({wave, midi});
    IPtr<UFinderView> view = makeView(finder.get(), UFinderView::kSearchInThread);
    ASSERT_NE(view->getFilterMenu(), nullptr);
    // The candidates wait until the user has chosen the other filter.
    std::atomic<bool> switched{false};
    wave->onMatch = [&switched] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!switched.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    view->pressStart();
    ASSERT_TRUE(view->isSearching());
    view->getFilterMenu()->getValue()->setInt(1, true);
    switched = true;
    deliverUntilTheSearchEnds(*view);
    ASSERT_FALSE(view->isSearching());
    EXPECT_EQ(finder->countResults(), 3) << "the search ran with the filter it started with";
    EXPECT_EQ(wave->editing, (std::vector<bool>{false, true})) << "its editing is given back at the end";
    EXPECT_EQ(wave->editedViews, (std::vector<UView*>{view->getFilterView(0), view->getFilterView(0)}));
    EXPECT_TRUE(midi->editing.empty());
    EXPECT_EQ(view->getFilterView(1)->getParent(), view->getFilterFrame()) << "the chosen filter stays shown";
    EXPECT_TRUE(view->getStartButton()->isEnabled());
}

TEST_F(FinderTest, StopAndWaitEndsAThreadedSearch)
{
    auto* filter = new WordFilter(".wav", "Wave");
    IPtr<TextFinder> finder = makeFinder({filter});
    IPtr<UFinderView> view = makeView(finder.get(), UFinderView::kSearchInThread);
    // The first candidate is held until the stop is requested.
    UFinder* raw = finder.get();
    filter->onMatch = [raw] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!raw->isStopRequested() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    view->pressStart();
    ASSERT_TRUE(view->isSearching());
    view->stopAndWait();
    EXPECT_FALSE(view->isSearching());
    EXPECT_EQ(filter->tested.load(), 1) << "the stop ends the search after the candidate being tested";
    EXPECT_EQ(finder->countResults(), 1);
}

// A search thread the system refuses (the thread limit reached, no room for its stack) leaves no
// search that never ends: the search runs in the GUI thread, as an unthreaded one does, and the
// controls come back.
TEST_F(FinderTest, AThreadedSearchWhoseThreadIsRefusedRunsInTheGuiThread)
{
    vorn::testing::runWhereThreadsCanBeRefused([this] {
        auto* filter = new WordFilter(".wav", "Wave");
        IPtr<TextFinder> finder = makeFinder({filter});
        IPtr<UFinderView> view = makeView(finder.get(), UFinderView::kSearchInThread | UFinderView::kLocationLine);
        ASSERT_TRUE(finder->isThreaded());
        {
            const vorn::testing::AddressSpaceLimit limit(uint64_t(2) << 20);
            ASSERT_TRUE(limit.isSet());
            view->pressStart();
        }
        EXPECT_FALSE(view->isSearching());
        FMessenger::instance()->deliverPostedMessages();
        EXPECT_EQ(finder->begun, 1);
        EXPECT_EQ(finder->countResults(), 3);
        EXPECT_EQ(view->getResultList()->getRowCount(), 3);
        EXPECT_TRUE(view->getStartButton()->isEnabled());
        EXPECT_FALSE(view->getStopButton()->isEnabled());
    });
}

// A search that runs in the GUI thread because its thread was refused is a synchronous one: it
// shows its results as it goes and yields to the pump, so that Stop can be heard, and the next
// search asks for a thread again.
TEST_F(FinderTest, ASearchWhoseThreadIsRefusedShowsItsResultsAsItGoes)
{
    vorn::testing::runWhereThreadsCanBeRefused([this] {
        auto* filter = new WordFilter(".wav", "Wave");
        IPtr<TextFinder> finder = makeFinder({filter});
        IPtr<UFinderView> view = makeView(finder.get(), UFinderView::kSearchInThread | UFinderView::kLocationLine);
        int32_t found = -1;
        int32_t shown = -1;
        filter->onMatch = [&] {
            if (filter->tested.load() == 4) {
                found = finder->countResults();
                shown = view->getResultList()->getRowCount();
            }
        };
        {
            const vorn::testing::AddressSpaceLimit limit(uint64_t(2) << 20);
            ASSERT_TRUE(limit.isSet());
            view->pressStart();
        }
        EXPECT_GT(found, 0);
        EXPECT_EQ(shown, found);
        EXPECT_TRUE(finder->isThreaded());
    });
}

TEST_F(FinderTest, TheLocationMessageSetsTheLineOnTheGuiThread)
{
    IPtr<TextFinder> finder = makeFinder({new WordFilter("a", "A")});
    IPtr<UFinderView> view = makeView(finder.get(), UFinderView::kLocationLine);
    finder->setThreaded(true);
    finder->setSearchLocation(ConstString(u"/music/drums"));
    EXPECT_EQ(label(view.get()), "") << "posted, not set at once";
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(label(view.get()), "/music/drums");
}

// Opens the row lookup of the list definition.
class ProbeDef : public UFinderDef
{
public:
    using UFinderDef::UFinderDef;
    using UFinderDef::resultAt;
};

TEST_F(FinderTest, ADrawingPassWalksTheResultsWithOneIterator)
{
    IPtr<TextFinder> finder = makeFinder({new WordFilter(".wav", "Wave")});
    IPtr<UFinderView> view = makeView(finder.get(), 0);
    view->pressStart();
    ASSERT_EQ(finder->countResults(), 3);
    IPtr<ProbeDef> def = IPtr<ProbeDef>::adopt(new ProbeDef(finder.get()));
    {
        FScopedLock lock(finder->lockResults());
        EXPECT_EQ(def->resultAt(2), finder->getResults().at(2)) << "outside a pass: by row";
    }
    def->beginDraw(URect(0, 0, 100, 100));
    for (int32_t row = 0; row < 3; ++row) {
        {
            FScopedLock lock(finder->lockResults());
            EXPECT_EQ(def->resultAt(-7), finder->getResults().at(row)) << "during a pass the row is not looked up";
        }
        def->endRow();
    }
    def->endDraw();
    FScopedLock lock(finder->lockResults());
    EXPECT_EQ(def->resultAt(7), nullptr);
}

TEST_F(FinderTest, ANewThreadedSearchBetweenTwoRowsOfAPassLeavesThePassOnTheNewResults)
{
    IPtr<TextFinder> finder = makeFinder({new WordFilter(".wav", "Wave")});
    IPtr<UFinderView> view = makeView(finder.get(), UFinderView::kSearchInThread);
    auto searchToTheEnd = [&] {
        view->pressStart();
        deliverUntilTheSearchEnds(*view);
        ASSERT_FALSE(view->isSearching());
    };
    searchToTheEnd();
    ASSERT_EQ(finder->countResults(), 3);
    IPtr<ProbeDef> def = IPtr<ProbeDef>::adopt(new ProbeDef(finder.get()));
    def->beginDraw(URect(0, 0, 100, 100));
    def->endRow();
    // The search thread clears the results and finds them anew while the list draws.
    searchToTheEnd();
    ASSERT_EQ(finder->countResults(), 3);
    for (int32_t row = 1; row < 3; ++row) {
        {
            FScopedLock lock(finder->lockResults());
            EXPECT_EQ(def->resultAt(row), finder->getResults().at(row)) << row;
        }
        def->endRow();
    }
    def->endDraw();
}

TEST_F(FinderTest, TheViewLeavesTheFinderWhenItGoes)
{
    IPtr<TextFinder> finder = makeFinder({new WordFilter("a", "A"), new WordFilter("b", "B")});
    {
        IPtr<UFinderView> view = makeView(finder.get(), 0);
        EXPECT_EQ(finder->getView(), view.get());
        EXPECT_GT(finder->getRefCount(), 1);
    }
    EXPECT_EQ(finder->getView(), nullptr);
    EXPECT_EQ(finder->getRefCount(), 1);
}

} // namespace
} // namespace vorn
