// Tests of the list popup selector driven headless: picking by click, drag and Return, Escape
// and clicks outside, the place on the monitor, the auto-scroll of a held button, the listener
// and the one-popup rule.
#include "gui/controls/upopupselector.h"

#include "collect/fmessage.h"
#include "gui/app/udesktop.h"
#include "gui/matrix/tests/matrixtesting.h"
#include "gui/skin/uscheme.h"

#include <string>
#include <vector>

namespace vorn::matrixtest {
namespace {

// Runs a blocking list popup on scripted input: runPopup fills steps_ and calls popup(), and the
// idle client registered in SetUp calls runStep while that call is waiting, so moves, presses and
// checks happen inside the open popup. Steps therefore look the popup up through getOpenPopup when
// they run, not when they are listed. The answer comes back through the row and column references
// and through listener_, which keeps what it was told for checks after the popup has closed.
// makeList has to come before runPopup, since it creates the list and the selector.
constexpr uint8_t kVkEscape = 0x1B;
constexpr int32_t kListWidth = 100;
constexpr int32_t kListHeight = 90;
constexpr int32_t kRowHeight = 18;
const UPoint kAt(400, 300);

// Records the listener's messages, whether the popup was open and active then, and the owner it
// was given.
class Listener : public CmObject
{
public:
    // Runs inside popup(), so the window's state is sampled at the moment of the message; asked
    // later, the window would already be closed. A message without a "Window" records false twice,
    // while one without an "Owner" adds nothing, so owners can be shorter than messages.
    int64_t notify(FMessage* message) override
    {
        messages.push_back(message->getId().text8());
        auto* window = static_cast<UWindow*>(message->getObject("Window"));
        openWhenTold.push_back(window && window->isOpen());
        activeWhenTold.push_back(window && window->isActive());
        if (CmObject* owner = message->getObject("Owner"))
            owners.push_back(owner);
        return 0;
    }
    std::vector<std::string> messages;
    std::vector<bool> openWhenTold;
    std::vector<bool> activeWhenTold;
    // Compared by address only; no reference is taken.
    std::vector<CmObject*> owners;
};

class PopupSelectorTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        owner_ = new UView(URect(10, 10, 60, 30), ConstString("owner"));
        show(owner_);
        stepper_.step = [this] { runStep(); };
        controller().addIdleClient(&stepper_);
    }
    void TearDown() override
    {
        // The stepper is a member of the fixture, so it leaves the controller before the fixture
        // goes. The selector is dropped before the list it was built on.
        controller().removeIdleClient(&stepper_);
        selector_.reset();
        if (list_)
            list_->release();
        ControlTest::TearDown();
    }

    // A list of one column, kListWidth x kListHeight, and its selector.
    void makeList(int32_t rows, uint64_t style = UMatrixView::kRowSelection | UMatrixView::kSingleSelection)
    {
        auto* columns = new UColumnList(0);
        columns->addColumn(kListWidth, ConstString("col"));
        // The creating reference stays with the fixture and is released in TearDown. A second
        // makeList overwrites the pointer, so the caller has to release the old list first.
        list_ = new UMatrixView(URect(0, 0, kListWidth, kListHeight), style, new RecordingDef(), columns, 0, 0);
        list_->setRowHeight(kRowHeight);
        // At 18 pixels a row the height of 90 shows five rows: 5 rows fill the list exactly, 40
        // need scrolling.
        list_->setRowCount(rows);
        selector_ = std::make_unique<UMatrixPopupSelector>(list_, owner_, &listener_);
    }
    // The screen point in the middle of a row of the open popup (rows above 0 lie below it).
    static Point rowPoint(int32_t row)
    {
        // Row 2 gives origin.y + 2 * 18 + 9 = origin.y + 45, the middle of the band from 36 to 54.
        // This holds only while the list is scrolled to its top.
        const Point origin = popupOrigin();
        return Point(origin.x + kListWidth / 2, origin.y + row * kRowHeight + kRowHeight / 2);
    }
    static Point popupOrigin()
    {
        // The answer (-1, -1) keeps a step that runs without a popup from dereferencing null.
        USelectorPopupWindow* open = UMatrixPopupSelector::getOpenPopup();
        return open ? open->clientToScreen(Point(0, 0)) : Point(-1, -1);
    }
    // Takes a function instead of a point because the popup has no place on screen until popup()
    // has opened it; the function is copied into the step and evaluated when the step runs.
    std::function<void()> move(std::function<Point()> where)
    {
        return [this, where] { display().injectMouseMove(where()); };
    }
    bool runPopup(std::vector<std::function<void()>> steps, int32_t& row, int32_t& column, UPoint at = kAt)
    {
        steps_.assign(steps.begin(), steps.end());
        // A popup that stays open after the steps is closed, so that a failing test ends (the
        // second Escape for a nested popup that should not have opened).
        steps_.push_back(key(kVkEscape));
        steps_.push_back(key(kVkEscape));
        const bool picked = selector_->popup(at, row, column, 0);
        // Only the two appended Escapes may be left: both when the steps closed the popup
        // themselves, one when the first Escape did. Three or more mean that a step of the test
        // never ran.
        EXPECT_LE(steps_.size(), 2u) << "the popup closed before the steps ran out";
        // Drops the unused Escapes, so that an idle pass outside a popup finds nothing to inject.
        steps_.clear();
        return picked;
    }

    UView* owner_ = nullptr;
    UMatrixView* list_ = nullptr;
    // Is given the address of listener_, which is declared later and so destroyed earlier; the
    // reset in TearDown ends the selector while the listener still exists.
    std::unique_ptr<UMatrixPopupSelector> selector_;
    controltest::IdleStepper stepper_;
    Listener listener_;
};

TEST_F(PopupSelectorTest, ClickOnARowPicksItAndTellsTheListenerWhileOpen)
{
    makeList(5);
    int32_t row = -1;
    int32_t column = -1;
    EXPECT_TRUE(runPopup({move([] { return rowPoint(2); }), button(true), button(false)}, row, column));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(UMatrixPopupSelector::getOpenPopup(), nullptr);
    EXPECT_EQ(list_->getParent(), nullptr) << "the list leaves the closed popup";
    EXPECT_EQ(listener_.messages, (std::vector<std::string>{"Before Open", "Before Close"}));
    EXPECT_EQ(listener_.openWhenTold, (std::vector<bool>{false, true}));
    // One entry for two messages: only one of them carries an owner.
    EXPECT_EQ(listener_.owners, (std::vector<CmObject*>{owner_}));

    // The list serves a second popup, which preselects the picked row.
    int32_t again = -1;
    // The first step reads row while the popup is open, so 2 shows that opening leaves the
    // caller's row alone. Return then picks without a mouse move, which needs a selection made
    // from that row.
    EXPECT_TRUE(runPopup({[&] { again = row; }, key(0x0D)}, row, column));
    EXPECT_EQ(again, 2);
    EXPECT_EQ(row, 2);
}

TEST_F(PopupSelectorTest, ThePopupIsTheActiveWindowWhileOpenAndNoWindowIsAfterwards)
{
    makeList(5);
    UDesktop* desktop = UDesktop::instance();
    ASSERT_EQ(desktop->getActiveWindow(), window_);
    int32_t row = -1;
    int32_t column = -1;
    runPopup({key(kVkEscape)}, row, column);
    EXPECT_EQ(listener_.activeWhenTold, (std::vector<bool>{false, true})) << "active from before the user interacts";
    // window_ was active at the start, so null shows that closing the popup does not hand the
    // activation back.
    EXPECT_EQ(desktop->getActiveWindow(), nullptr);
    EXPECT_FALSE(window_->isActive());
}

TEST_F(PopupSelectorTest, DragOverRowsPicksTheRowOfTheRelease)
{
    makeList(5);
    int32_t row = -1;
    int32_t column = -1;
    std::vector<bool> highlighted;
    // The highlight is read between two moves with the button still down: row 0, where the press
    // was, must have lost it to row 3. The release then happens over row 4, which is the answer.
    EXPECT_TRUE(runPopup({move([] { return rowPoint(0); }), button(true), move([] { return rowPoint(3); }),
                          [&] { highlighted = {list_->isRowSelected(0), list_->isRowSelected(3)}; },
                          move([] { return rowPoint(4); }), button(false)},
                         row, column));
    EXPECT_EQ(highlighted, (std::vector<bool>{false, true})) << "the highlight follows the held button";
    EXPECT_EQ(row, 4);
}

TEST_F(PopupSelectorTest, EscapeAfterMovingOverRowsAnswersFalse)
{
    makeList(5);
    int32_t row = -1;
    int32_t column = -1;
    bool highlighted = false;
    // Neither step closes the popup; the Escape that runPopup appends does.
    EXPECT_FALSE(runPopup({move([] { return rowPoint(1); }), [&] { highlighted = list_->isRowSelected(1); }}, row,
                          column));
    EXPECT_TRUE(highlighted) << "the row under the mouse is highlighted";
    EXPECT_EQ(UMatrixPopupSelector::getOpenPopup(), nullptr);
}

TEST_F(PopupSelectorTest, ReturnPicksOnlyWithASelection)
{
    makeList(5);
    int32_t row = -1;
    int32_t column = -1;
    bool openAfterFirstReturn = false;
    // row is -1, so the first Return finds no selection. Moving over row 3 makes one, and the
    // second Return picks it.
    EXPECT_TRUE(runPopup({key(0x0D), [&] { openAfterFirstReturn = UMatrixPopupSelector::getOpenPopup() != nullptr; },
                          move([] { return rowPoint(3); }), key(0x0D)},
                         row, column));
    EXPECT_TRUE(openAfterFirstReturn) << "Return with nothing selected keeps the popup open";
    EXPECT_EQ(row, 3);
}

TEST_F(PopupSelectorTest, OtherKeysReachTheList)
{
    makeList(5);
    int32_t row = -1;
    int32_t column = -1;
    // The mouse selects row 1, the Down key moves that to 2, and Return takes what is selected
    // then.
    EXPECT_TRUE(runPopup({move([] { return rowPoint(1); }), key(vk::kDown), key(0x0D)}, row, column));
    EXPECT_EQ(row, 2) << "the list moved its selection down";
}

TEST_F(PopupSelectorTest, PressOutsideThePopupCancels)
{
    makeList(5);
    int32_t row = -1;
    int32_t column = -1;
    // Negative coordinates lie left of and above the popup's own origin. The press goes straight
    // to the window, not through the display.
    EXPECT_FALSE(runPopup({move([] { return rowPoint(1); }),
                           [] { UMatrixPopupSelector::getOpenPopup()->mouseDown(UPoint(-20, -20)); }},
                          row, column));
    EXPECT_EQ(row, 1) << "the cell stays; only the answer is false";
}

TEST_F(PopupSelectorTest, PopupStaysEightPixelsInsideTheMonitor)
{
    makeList(5);
    // The first place fits and stays. The second is pushed left to 1920 - 8 - 100 = 1812. The
    // third moves both ways: x from 2 to 8, y from 1070 to 1080 - 8 - 90 = 982.
    const struct
    {
        UPoint at;
        Point origin;
    } cases[] = {
        {UPoint(400, 300), Point(400, 300)},
        {UPoint(1900, 300), Point(1920 - 8 - kListWidth, 300)},
        {UPoint(2, 1070), Point(8, 1080 - 8 - kListHeight)},
    };
    for (const auto& c : cases) {
        int32_t row = -1;
        int32_t column = -1;
        Point origin;
        // The origin is sampled during the run because popupOrigin has no popup to ask afterwards.
        EXPECT_FALSE(runPopup({[&] { origin = popupOrigin(); }}, row, column, c.at));
        EXPECT_EQ(origin.x, c.origin.x) << c.at.x;
        EXPECT_EQ(origin.y, c.origin.y) << c.at.y;
    }
}

TEST_F(PopupSelectorTest, HeldButtonOutsideTheListScrollsAfterTheIntervalOfItsDistance)
{
    // The farther the mouse is from the list, the shorter the interval: 10 pixels give 90, 35 give
    // 60 and 100 give 5. The distance of 10 is tried on both sides with the same interval.
    const struct
    {
        int32_t offset; // from the list's bottom (positive) or top (negative)
        uint32_t interval;
    } cases[] = {{100, 5}, {10, 90}, {-10, 90}, {-35, 60}};
    for (const auto& c : cases) {
        // From the second round on, list_ is the list of the round before, and makeList is about
        // to overwrite the pointer.
        if (list_)
            list_->release();
        makeList(40, UMatrixView::kRowSelection | UMatrixView::kSingleSelection | UScrollView::kVerticalBar);
        const int32_t step = list_->getScheme()->getMetric(7);
        ASSERT_GT(step, 1);
        // Scrolling up needs room above, so negative offsets start at 200; downward ones start at
        // the top, with 40 * 18 = 720 pixels of rows to move through.
        list_->setVerticalPosition(c.offset < 0 ? 200 : 0);
        const int32_t start = list_->getVerticalPosition();
        int32_t before = -1;
        int32_t after = -1;
        int32_t row = -1;
        int32_t column = -1;
        auto outside = [c] {
            const Point origin = popupOrigin();
            return Point(origin.x + 20, c.offset > 0 ? origin.y + kListHeight + c.offset : origin.y + c.offset);
        };
        // The press lands on row 1 first, so the drag starts in the list. Waiting exactly the
        // interval must not scroll; one unit more must scroll by exactly one step.
        runPopup({move([] { return rowPoint(1); }), button(true), move(outside), wait(c.interval),
                  [&] { before = list_->getVerticalPosition(); }, wait(1),
                  [&] { after = list_->getVerticalPosition(); }, button(false)},
                 row, column);
        EXPECT_EQ(before, start) << c.offset << ": no scroll before the interval has passed";
        EXPECT_EQ(after, start + (c.offset > 0 ? step : -step)) << c.offset;
    }
}

TEST_F(PopupSelectorTest, SecondPopupWhileOneIsOpenIsRefused)
{
    makeList(5);
    auto* otherList = new UMatrixView(URect(0, 0, 50, 50), UMatrixView::kRowSelection, new RecordingDef(), nullptr, 0, 0);
    UMatrixPopupSelector other(otherList, owner_);
    // The last check still reads otherList after this release, so it relies on the selector's own
    // reference.
    otherList->release();
    int32_t row = -1;
    int32_t column = -1;
    // Values that differ from the usual -1, so finding them unchanged shows that the refused call
    // wrote nothing.
    int32_t otherRow = 7;
    int32_t otherColumn = 8;
    bool nested = true;
    EXPECT_FALSE(runPopup({[&] { nested = other.popup(UPoint(10, 10), otherRow, otherColumn, 0); }}, row, column));
    EXPECT_FALSE(nested);
    EXPECT_EQ(otherRow, 7);
    EXPECT_EQ(otherColumn, 8);
    EXPECT_EQ(otherList->getParent(), nullptr);
}

} // namespace
} // namespace vorn::matrixtest
