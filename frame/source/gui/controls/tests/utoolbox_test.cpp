// Tests of the tool box driven as a user does, headless: the grid's numbering and size, clicks on
// tools, icons from a film strip, the hovered cell and the hint after the mouse rests.
#include "gui/controls/utoolbox.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/controls/ufilmstrip.h"
#include "gui/matrix/umatrixview.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vorn {
namespace {

using controltest::ControlTest;
using controltest::EditRecorder;

// The value runs from 0 to 9, so a box on it has ten tools, and the recorder counts the edits that
// reach the value's controller.
class ToolBoxTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 9));
        value_->setController(recorder_.get(), 1, false);
    }
    void TearDown() override
    {
        // recorder_ is declared after value_ and is therefore released before it. Taking the
        // controller off here means the value no longer refers to the recorder by then.
        value_->setController(nullptr, 0, false);
        ControlTest::TearDown();
    }
    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window_, x, y); }
    // Pixels of the window's rectangle that differ from the colour.
    int32_t countOther(const URect& r, uint32_t colour)
    {
        int32_t n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                n += pixel(x, y) != colour ? 1 : 0;
        return n;
    }
    // Rests the mouse at the tool box's point for the time, then runs one idle pass.
    void rest(UToolBox* box, const UPoint& local, uint32_t milliseconds)
    {
        display().injectMouseMove(toScreen(box, local));
        controller().flushDeferred();
        controller().idle(false);
        loop().now += milliseconds;
        controller().idle(false);
    }

    IPtr<UIntValue> value_;
    IPtr<EditRecorder> recorder_ = IPtr<EditRecorder>::adopt(new EditRecorder());
};

TEST_F(ToolBoxTest, ToolsRunDownEachColumnAndTheLastCellsStayEmpty)
{
    // Ten tools in three columns need four rows. The 10 x 10 size passed in gives way to the
    // grid's: 3 * 26 = 78 wide and 4 * 26 = 104 high.
    IPtr<UToolBox> box = IPtr<UToolBox>::adopt(new UToolBox(URect(0, 0, 10, 10), "tools", value_.get(), 3, nullptr));
    EXPECT_STREQ(box->className(), "UToolBox");
    EXPECT_TRUE(box->isTypeOf("UControl", true));
    EXPECT_EQ(box->getRowCount(), 4);
    ASSERT_NE(box->getGrid(), nullptr);
    EXPECT_EQ(box->getGrid()->getRowCount(), 4);
    EXPECT_EQ(box->getCell(), URect(0, 0, 26, 26));
    EXPECT_EQ(box->getWidth(), 78);
    EXPECT_EQ(box->getHeight(), 104);
    // toolAt takes column, then row, and counts down the columns: column * 4 + row. Column 2, row
    // 1 is 9, the last tool; column 2, row 2 gives 10, which is past the value's maximum and marks
    // an empty cell.
    EXPECT_EQ(box->toolAt(0, 3), 3);
    EXPECT_EQ(box->toolAt(1, 0), 4);
    EXPECT_EQ(box->toolAt(2, 0), 8);
    EXPECT_EQ(box->toolAt(2, 1), 9);
    EXPECT_GT(box->toolAt(2, 2), value_->getMax());

    // The copy shares the value but must not share the grid.
    IPtr<UToolBox> copy = IPtr<UToolBox>::adopt(static_cast<UToolBox*>(box->clone()));
    EXPECT_EQ(copy->getValue(), value_.get());
    EXPECT_EQ(copy->getRowCount(), 4);
    ASSERT_NE(copy->getGrid(), nullptr);
    EXPECT_NE(copy->getGrid(), box->getGrid()) << "a grid of its own";
    EXPECT_EQ(copy->getWidth(), 78);

    IPtr<UToolBar> bar = IPtr<UToolBar>::adopt(new UToolBar(URect(0, 0, 50, 20), "Tools"));
    EXPECT_STREQ(bar->className(), "UToolBar");
    EXPECT_TRUE(bar->isTypeOf("UView", true));
    EXPECT_FALSE(bar->isTypeOf("UControl", true));
}

TEST_F(ToolBoxTest, AHugeRangeOrNoColumnsStillGiveAGridWithinTheCoordinates)
{
    // This range holds 2^32 values, more than an int32_t can count. The rows stop at INT32_MAX /
    // 26, so that rows times the 26 pixel cell still fits: 82595524 * 26 = 2147483624.
    auto huge = IPtr<UIntValue>::adopt(new UIntValue(INT32_MIN, INT32_MAX));
    IPtr<UToolBox> box = IPtr<UToolBox>::adopt(new UToolBox(URect(0, 0, 10, 10), "tools", huge.get(), 1, nullptr));
    EXPECT_EQ(box->getRowCount(), INT32_MAX / 26);
    EXPECT_GT(box->getHeight(), 0);
    // Zero columns count as one, which puts all ten tools in ten rows.
    IPtr<UToolBox> none = IPtr<UToolBox>::adopt(new UToolBox(URect(0, 0, 10, 10), "tools", value_.get(), 0, nullptr));
    EXPECT_EQ(none->getColumnCount(), 1);
    EXPECT_EQ(none->getRowCount(), 10);
}

TEST_F(ToolBoxTest, OnlyIdleIsHandled)
{
    IPtr<UToolBox> box = IPtr<UToolBox>::adopt(new UToolBox(URect(0, 0, 10, 10), "tools", value_.get(), 3, nullptr));
    IPtr<FMessage> idle = IPtr<FMessage>::adopt(new FMessage("Idle"));
    IPtr<FMessage> wheel = IPtr<FMessage>::adopt(new FMessage("Wheel"));
    // A result of 1 means handled, 0 not handled. A null message is accepted and counts as not
    // handled.
    EXPECT_EQ(box->notify(idle.get()), 1);
    EXPECT_EQ(box->notify(wheel.get()), 0);
    EXPECT_EQ(box->notify(nullptr), 0);
}

TEST_F(ToolBoxTest, ClickingAToolSelectsItAndTheCurrentToolSendsNothing)
{
    // The start value differs from the tool clicked first, so that this click is a real change.
    value_->setInt(2);
    auto* box = new UToolBox(URect(10, 10, 20, 20), "tools", value_.get(), 3, nullptr);
    show(box);
    // The centre of column 1, row 1, which is tool 1 * 4 + 1 = 5.
    press(box, UPoint(26 + 13, 26 + 13));
    EXPECT_EQ(value_->getInt(), 5);
    ASSERT_EQ(recorder_->edits.size(), 1u);
    press(box, UPoint(26 + 13, 26 + 13));
    EXPECT_EQ(value_->getInt(), 5);
    EXPECT_EQ(recorder_->edits.size(), 1u) << "the current tool";
    // Column 2, row 2 would be tool 10. The point lies inside the box, yet neither the value nor
    // the number of edits may change.
    press(box, UPoint(52 + 13, 52 + 13));
    EXPECT_EQ(value_->getInt(), 5) << "an empty cell";
    EXPECT_EQ(recorder_->edits.size(), 1u);
}

TEST_F(ToolBoxTest, SmallFilmStripFramesGiveMinimumCellsWithTheIconCentred)
{
    // Four 16 x 16 frames stacked, each a colour of its own; ten tools leave six cells bare.
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    IPtr<UDIBitmap> sheet = controltest::makeBitmap(16, 64, [&](int32_t, int32_t y) { return colours[y / 16]; });
    IPtr<UFilmStrip> strip = IPtr<UFilmStrip>::adopt(new UFilmStrip(sheet.get(), 4, 0, 100, 0));
    // Tool 9 lies in column 2, which keeps the selected cell away from the cells whose pixels are
    // read below.
    value_->setInt(9);
    auto* box = new UToolBox(URect(10, 10, 20, 20), "tools", value_.get(), 3, strip.get());
    EXPECT_EQ(box->getCell(), URect(0, 0, 26, 26));
    show(box);
    window_->redraw();
    for (int32_t tool = 0; tool < 4; ++tool) {
        // Tools 0 to 3 all fall in column 0. The 5 is the margin that centres a 16 pixel icon in a
        // 26 pixel cell: (26 - 16) / 2. For tool 2 the icon starts at x 15, y 10 + 52 + 5 = 67.
        const int32_t left = 10 + (tool / 4) * 26 + 5;
        const int32_t top = 10 + (tool % 4) * 26 + 5;
        EXPECT_EQ(pixel(left, top), colours[tool]) << tool;
        EXPECT_EQ(pixel(left + 15, top + 15), colours[tool]) << tool;
        EXPECT_NE(pixel(left - 1, top - 1), colours[tool]) << "the icon is centred " << tool;
    }
    // Tool 5 has no frame: no colour of the strip in its cell.
    const URect bare(10 + 26 + 5, 10 + 26 + 5, 10 + 26 + 21, 10 + 26 + 21);
    for (uint32_t colour : colours)
        EXPECT_EQ(countOther(bare, colour), bare.getWidth() * bare.getHeight());
}

TEST_F(ToolBoxTest, HoveringACellRaisesIt)
{
    // The current tool is in column 0, so the cell watched here, tool 4, changes only through
    // hovering.
    value_->setInt(0);
    auto* box = new UToolBox(URect(10, 10, 20, 20), "tools", value_.get(), 3, nullptr);
    show(box);
    window_->redraw();
    // The inside of column 1, row 0, 2 pixels in from its edges. The test compares counts taken
    // before, during and after the hover, so it does not depend on how many pixels a button
    // covers.
    const URect cell(10 + 26 + 2, 10 + 2, 10 + 52 - 2, 10 + 24);
    const uint32_t ground = pixel(10 + 26 + 1, 10 + 1);
    const int32_t before = countOther(cell, ground);
    for (int32_t x : {26 + 12, 26 + 13}) {
        display().injectMouseMove(toScreen(box, UPoint(x, 13)));
        controller().flushDeferred();
    }
    EXPECT_EQ(box->getHoveredColumn(), 1);
    EXPECT_EQ(box->getHoveredRow(), 0);
    window_->redraw();
    EXPECT_NE(countOther(cell, ground), before) << "the hovered cell is drawn as a button";
    // The box is 78 x 104, so this point is outside it, and both hovered indexes go back to -1.
    display().injectMouseMove(toScreen(box, UPoint(200, 150)));
    controller().flushDeferred();
    EXPECT_EQ(box->getHoveredColumn(), -1);
    EXPECT_EQ(box->getHoveredRow(), -1);
    window_->redraw();
    EXPECT_EQ(countOther(cell, ground), before);
}

TEST_F(ToolBoxTest, TheHintShowsOnlyAfterTheMouseRestsMoreThanHalfASecond)
{
    auto* box = new UToolBox(URect(10, 10, 20, 20), "tools", value_.get(), 3, nullptr);
    show(box);
    rest(box, UPoint(13, 13), 500);
    EXPECT_FALSE(box->isHintShown()) << "500 ms is not enough";
    // One more millisecond without a move makes 501, the first time past the limit.
    loop().now += 1;
    controller().idle(false);
    EXPECT_TRUE(box->isHintShown());
    URect hint;
    String text;
    ASSERT_TRUE(box->getHintRect(hint, text));
    EXPECT_EQ(text, ConstString("0"));
    EXPECT_EQ(hint.top, 13 + 24 - 2) << "24 pixels below the mouse, grown by 2";
    // Drawn in the tooltip colour with a black frame.
    window_->redraw();
    const uint32_t back = box->getScheme()->getColor(UScheme::kTooltipBack).getRGB();
    // The hint's rectangle is in the box's coordinates, so the box's position of 10 is added to
    // reach the window's pixels. The corner belongs to the frame, the pixel diagonally inside it
    // to the background.
    EXPECT_EQ(pixel(10 + hint.left, 10 + hint.top), 0x000000u);
    EXPECT_EQ(pixel(10 + hint.left + 1, 10 + hint.top + 1), back);

    // One pixel is enough to hide the hint, even though the mouse stays over tool 0. The clock
    // does not move, so the hint cannot come back in the same pass.
    display().injectMouseMove(toScreen(box, UPoint(14, 13)));
    controller().flushDeferred();
    controller().idle(false);
    EXPECT_FALSE(box->isHintShown()) << "a move hides it";
}

TEST_F(ToolBoxTest, TheHintStaysInsideTheToolBoxNearItsEdges)
{
    auto* box = new UToolBox(URect(10, 10, 20, 20), "tools", value_.get(), 3, nullptr);
    show(box);
    URect hint;
    String text;
    // 76 / 26 = 2 and 102 / 26 = 3 give tool 11, which does not exist. isHintShown tells only that
    // the mouse has rested long enough; getHintRect also needs a tool under it.
    rest(box, UPoint(76, 102), 600);
    EXPECT_TRUE(box->isHintShown());
    EXPECT_FALSE(box->getHintRect(hint, text)) << "the bottom right cell is empty";

    // Column 2, row 1: tool 9. Only the horizontal place is corrected here, as the top still
    // follows the mouse.
    rest(box, UPoint(76, 50), 600);
    ASSERT_TRUE(box->getHintRect(hint, text));
    EXPECT_EQ(text, ConstString("9"));
    EXPECT_EQ(hint.right, box->getWidth()) << "moved left to end at the right edge";
    EXPECT_EQ(hint.top, 50 + 24 - 2);

    // Column 0, row 3: tool 3. A hint 24 pixels below y 100 would start at 124, past the box's
    // height of 104, so its bottom is put at 104 - 24 = 80.
    rest(box, UPoint(1, 100), 600);
    ASSERT_TRUE(box->getHintRect(hint, text));
    EXPECT_EQ(text, ConstString("3"));
    EXPECT_EQ(hint.left, 0) << "moved right to the left edge";
    EXPECT_EQ(hint.bottom, box->getHeight() - 24) << "moved up above the bottom edge";
}

} // namespace
} // namespace vorn
