// Tests of the option pop-up, the item grids and the note-info pop-up control: the grid's item
// rectangles, picking an item in the pop-up with the button held, and where the pop-up opens.
#include "gui/controls/uoptionpopup.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;
using controltest::EditRecorder;

// With a run of 4, index 5 splits into 5 / 4 = 1 remainder 1, so it lies in the second row and
// second column in either order. Index 6 (1 remainder 2) tells the orders apart: row order puts it
// at column 2, row 1, column order at column 1, row 2.
TEST(USubRects, ItemRectanglesFollowTheOrder)
{
    struct Case
    {
        int16_t order;
        int32_t index;
        URect expected;
    };
    const Case cases[] = {
        {0, 5, URect(20, 10, 40, 20)},  {USubRects::kColumnOrder, 5, URect(20, 10, 40, 20)},
        {0, 6, URect(40, 10, 60, 20)},  {USubRects::kColumnOrder, 6, URect(20, 20, 40, 30)},
        {0, 0, URect(0, 0, 20, 10)},    {USubRects::kColumnOrder, 3, URect(0, 30, 20, 40)},
    };
    for (const Case& c : cases) {
        USubRects grid(4, 12, 20, 10, c.order);
        URect r;
        grid.getRect(c.index, r);
        EXPECT_EQ(r, c.expected) << c.order << " " << c.index;
    }
}

// A run that is only partly filled still counts in full: 6 items in runs of 4 need two runs, which
// is 4 x 20 by 2 x 10 in row order and 2 x 20 by 4 x 10 in column order.
TEST(USubRects, BoundsJoinEveryItem)
{
    URect bounds;
    USubRects(4, 6, 20, 10, 0).getBounds(bounds);
    EXPECT_EQ(bounds, URect(0, 0, 80, 20));
    USubRects(4, 6, 20, 10, USubRects::kColumnOrder).getBounds(bounds);
    EXPECT_EQ(bounds, URect(0, 0, 40, 40));
    // The rectangle still holds the previous grid's bounds here, so an empty result shows that
    // getBounds writes its answer even when there are no items.
    USubRects(4, 0, 20, 10, 0).getBounds(bounds);
    EXPECT_TRUE(bounds.isEmpty());
    USubRects(0, 3, 20, 10, 0).getBounds(bounds);
    EXPECT_EQ(bounds, URect(0, 0, 20, 30)) << "a run of 0 is taken as 1, no division by zero";
}

// A grid that records what it is asked to draw and where its pop-up window was.
class RecordingGrid : public USubRectView
{
public:
    RecordingGrid(int16_t run, int16_t count) : USubRectView(run, count, 20, 10, 0) {}
    // Nothing is painted; the order of the calls is what the tests read. The frame has to be noted
    // while drawing, because the grid has left its window by the time the run is over.
    void drawItem(int32_t index, bool highlighted) override
    {
        drawn.emplace_back(index, highlighted);
        if (UWindow* window = getWindow()) {
            windowFrame = window->getFrameRect();
            // This takes a counted reference, which is the single one that the reference test
            // expects to find at the end.
            popup = window;
        }
    }
    std::vector<std::pair<int32_t, bool>> drawn;
    URect windowFrame;
    // The last pop-up window it was drawn in, held so that a test can ask it after the run.
    IPtr<UWindow> popup;
};

class OptionPopupTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // The range is wider than the 12 items on purpose, so that a maximum of 11 can only come
        // from the control.
        value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
        // The starting value is set before the controller is connected, so it can't show up among
        // the recorded edits.
        value_->setInt(3);
        value_->setController(recorder_.get(), 1, false);
        grid_ = IPtr<RecordingGrid>::adopt(new RecordingGrid(4, 12));
        control_ = new NoteInfoPopupControl(URect(20, 20, 100, 40), ConstString("Head"), grid_.get(), value_.get());
        show(control_);
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so recorder_ goes before value_. Disconnecting
        // it first keeps the value from referring to a recorder that no longer exists.
        value_->setController(nullptr, 0, false);
        ControlTest::TearDown();
    }
    // The screen point of the grid's item centre once the grid opened below the control.
    std::function<void()> overItem(int32_t index)
    {
        // The position is worked out when the step runs, not when the list of steps is built. The
        // index is captured by value because the parameter is gone by then.
        return [this, index] {
            URect item;
            grid_->getRect(index, item);
            // The pop-up's top left corner lies 18 down in the 20 high control, so it overlaps the
            // control's last two rows. Item 5 has the rectangle (20, 10, 40, 20), which puts the
            // pointer 30 right of and 15 below this origin.
            const Point origin = toScreen(control_, UPoint(0, 18));
            display().injectMouseMove(Point(origin.x + (item.left + item.right) / 2, origin.y + (item.top + item.bottom) / 2));
        };
    }

    IPtr<UIntValue> value_;
    IPtr<EditRecorder> recorder_ = IPtr<EditRecorder>::adopt(new EditRecorder());
    IPtr<RecordingGrid> grid_;
    NoteInfoPopupControl* control_ = nullptr;
};

TEST_F(OptionPopupTest, ControlLimitsItsValueToTheGrid)
{
    EXPECT_EQ(value_->getMin(), 0);
    EXPECT_EQ(value_->getMax(), 11);
    EXPECT_EQ(control_->getGrid(), grid_.get());
    EXPECT_TRUE(control_->getStyle() & 0x10) << "size-display";
}

TEST_F(OptionPopupTest, MovingOverItemsHighlightsOneAtATimeAndTheReleasePicks)
{
    press(control_, UPoint(5, 5), {wait(0), overItem(2), wait(0), overItem(5), wait(0)});
    EXPECT_EQ(value_->getInt(), 5);
    // Passing over item 2 must not leave an edit behind: only the item under the pointer at the
    // release is reported.
    EXPECT_EQ(recorder_->edits, std::vector<int32_t>{5}) << "the pick is a user edit";
    // Keeps every highlighted draw, and for item 2 the plain ones too. Otherwise the redraw that
    // takes the highlight off item 2 would be lost.
    const std::vector<std::pair<int32_t, bool>> highlights = [this] {
        std::vector<std::pair<int32_t, bool>> out;
        for (const auto& d : grid_->drawn)
            if (d.second || d.first == 2)
                out.push_back(d);
        return out;
    }();
    // Guards the indexing below, since size() - 3 would wrap around on a shorter list. Only the
    // last three entries are compared because opening the grid draws items as well, item 2
    // possibly among them.
    ASSERT_GE(highlights.size(), 3u);
    EXPECT_EQ(highlights[highlights.size() - 3], std::make_pair(2, true));
    EXPECT_EQ(highlights[highlights.size() - 2], std::make_pair(2, false));
    EXPECT_EQ(highlights.back(), std::make_pair(5, true));
    EXPECT_EQ(grid_->getParent(), nullptr) << "the grid leaves the closed pop-up";
    EXPECT_EQ(grid_->windowFrame.getWidth(), 80);

    grid_->drawn.clear();
    // A second press with the same grid shows that it can be put into a new pop-up after it has
    // left the first one.
    press(control_, UPoint(5, 5), {wait(0), overItem(7), wait(0)});
    EXPECT_EQ(value_->getInt(), 7) << "the grid opens again";
}

TEST_F(OptionPopupTest, ReleaseOutsideEveryItemKeepsTheValue)
{
    // Item 2 is highlighted first and then left, so the test also shows that an item once
    // highlighted is not picked when the pointer has moved away. The last point is 30 left of and
    // 30 above the grid's corner.
    press(control_, UPoint(5, 5), {wait(0), overItem(2), wait(0), [this] {
                                       const Point origin = toScreen(control_, UPoint(0, 18));
                                       display().injectMouseMove(Point(origin.x - 30, origin.y - 30));
                                   },
                                   wait(0)});
    EXPECT_EQ(value_->getInt(), 3);
    EXPECT_TRUE(recorder_->edits.empty());
}

TEST_F(OptionPopupTest, GridNearTheScreenEdgeOpensMovedInsideWithItsSize)
{
    display().setMonitors({OsMonitor{Rect(0, 0, 400, 300), Rect(0, 0, 400, 300), true, "test"}});
    IPtr<RecordingGrid> grid = IPtr<RecordingGrid>::adopt(new RecordingGrid(4, 12));
    // The steps are queued before trackPopup is called, because that call returns only when the
    // run has ended, and the release that ends it is one of them.
    steps_.push_back(wait(0));
    steps_.push_back([this] { display().injectMouseButton(display().mousePosition(), OsButton::kLeft, false); });
    display().injectMouseButton(Point(390, 290), OsButton::kLeft, true);
    // Opened at (390, 290), the 80 by 30 grid would reach (470, 320) on a 400 by 300 screen. Flush
    // with the corner it starts at (320, 270), so the pointer is at (70, 20) within it: column 3,
    // row 2, which is 2 x 4 + 3 = 11.
    EXPECT_EQ(grid->trackPopup(UPoint(390, 290)), 11) << "moved back inside, the last item lies under the pointer";
    EXPECT_EQ(grid->windowFrame.getWidth(), 80);
    EXPECT_EQ(grid->windowFrame.getHeight(), 30);
    EXPECT_LE(grid->windowFrame.right, 400);
    EXPECT_LE(grid->windowFrame.bottom, 300);
}

TEST_F(OptionPopupTest, ThePopUpWindowGivesUpItsOwnReferenceWhenTheRunEnds)
{
    const struct
    {
        const char* how;
        bool overAnItem;
    } cases[] = {{"released over an item", true}, {"released outside every item", false}};
    for (const auto& row : cases) {
        // Lets go of the previous row's window, so that the check for null below proves that this
        // run drew in a pop-up of its own.
        grid_->popup = nullptr;
        std::vector<std::function<void()>> steps = {wait(0), overItem(2), wait(0)};
        if (!row.overAnItem)
            steps.insert(steps.end(), {[this] {
                                           const Point origin = toScreen(control_, UPoint(0, 18));
                                           display().injectMouseMove(Point(origin.x - 30, origin.y - 30));
                                       },
                                       wait(0)});
        press(control_, UPoint(5, 5), steps);
        ASSERT_NE(grid_->popup, nullptr) << row.how;
        EXPECT_FALSE(grid_->popup->isOpen()) << row.how;
        // The window ends up cancelled in both rows, so this flag can't be used to tell whether an
        // item was picked.
        EXPECT_TRUE(grid_->popup->isCanceled()) << row.how;
        // A reference kept by the run would make this 2, and the closed window would never be
        // destroyed.
        EXPECT_EQ(grid_->popup->getRefCount(), 1) << row.how << ": only the grid's reference is left";
    }
}

// Counts its pop-ups.
class CountingPopup : public UOptionPopup
{
public:
    CountingPopup(UValue* value) : UOptionPopup(URect(10, 10, 60, 30), 0, value, ConstString(""), -1) {}
    // The answer is false because mouseDown passes it on, while a disabled value makes mouseDown
    // answer true. The two paths can thus be told apart by the result as well as by the count.
    bool runPopup(const UPoint&) override
    {
        ++runs;
        return false;
    }
    int runs = 0;
};

TEST_F(OptionPopupTest, OptionPopupRunsItsPopupOnlyForAnEnabledValue)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 5));
    IPtr<CountingPopup> popup = IPtr<CountingPopup>::adopt(new CountingPopup(value.get()));
    EXPECT_FALSE(popup->mouseDown(UPoint(3, 3))) << "runPopup's answer";
    EXPECT_EQ(popup->runs, 1);
    value->enable(false);
    EXPECT_TRUE(popup->mouseDown(UPoint(3, 3)));
    EXPECT_EQ(popup->runs, 1) << "a disabled value opens nothing";
    // The second argument makes the question cover base classes too.
    EXPECT_TRUE(popup->isTypeOf("UOptionMenu", true));
    EXPECT_TRUE(popup->isTypeOf("UTextDisplay", true));
}

} // namespace
} // namespace vorn
