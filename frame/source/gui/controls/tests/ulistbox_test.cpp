// Tests of UListBox as a user drives it: the rows of a value's range and texts, the selection that
// follows the value, clicks reported as edits without a second redraw, string-list rows, the
// titled column that fits its texts, empty and inverted ranges, and copies.
#include "gui/controls/ulistbox.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/os/headlessbackend.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"

#include <string>
#include <vector>

namespace vorn {
namespace {

using controltest::EditRecorder;

// Picks whole rows, one at a time. Tests add kSelectCurrent where the row of the current value is
// to be selected.
constexpr uint64_t kPickStyle = UMatrixView::kRowSelection | UMatrixView::kSingleSelection;
constexpr uint32_t kMarker = 0xFF12ABCDu;

// Counts the change reports of the object it depends on.
class ChangeCounter : public CmObject
{
public:
    void onChanged(CmObject*, int32_t message) override
    {
        // Other messages to a dependent are ignored, so the count stands for reported changes
        // alone.
        if (message == kMsgChanged)
            ++count;
    }
    int32_t count = 0;
};

// Fixture that keeps the value, the box and a recorder of edits. A test makes the value first,
// then the box, and reads the rows and pixels after the deferred reports have run.
class ListBoxTest : public controltest::ControlTest
{
protected:
    void TearDown() override
    {
        // Drops the reference that makeValue created. Tests on string lists never set value_,
        // hence the check for null.
        if (value_)
            value_->release();
        controltest::ControlTest::TearDown();
    }

    // A UIntValue minimum..maximum at current, reporting its edits to the recorder.
    UIntValue* makeValue(int32_t minimum, int32_t maximum, int32_t current)
    {
        // Meant for one call per test: a second call would overwrite the pointer and lose the
        // first reference.
        value_ = new UIntValue(minimum, maximum);
        value_->setInt(current);
        // The controller is set after the starting value, so that setInt above does not appear
        // among the recorded edits.
        value_->setController(&recorder_, 0, false);
        return value_;
    }
    UListBox* makeBox(uint64_t style, UValue* value, const char16_t* title = u"")
    {
        box_ = new UListBox(URect(10, 10, 150, 150), style, ConstString(title), value);
        show(box_);
        // Runs the reports that building the box left waiting, so tests start from a settled
        // state.
        controller().flushDeferred();
        return box_;
    }
    UMatrixClient* client() const { return box_->getList()->getMatrixClient(); }
    UPoint rowPoint(int32_t row) const
    {
        URect cell;
        client()->getCellRect(0, row, cell);
        // A point 30 pixels into the row at half its height, in the coordinates of the matrix
        // client.
        return UPoint(cell.left + 30, (cell.top + cell.bottom) / 2);
    }
    std::vector<std::string> rowTexts() const
    {
        std::vector<std::string> texts;
        for (int32_t row = 0; row < box_->getList()->getRowCount(); ++row) {
            String text;
            box_->getRowText(row, text);
            texts.push_back(text.text8());
        }
        return texts;
    }
    HeadlessWindow* native() { return static_cast<HeadlessWindow*>(window_->getNativeWindow()); }
    // Paints everything pending, then writes a marker pixel straight into the window's surface
    // inside the row; a later redraw of that row overwrites it.
    UPoint markRow(int32_t row)
    {
        // Anything still waiting has to be painted before the marker is written, or a leftover
        // redraw would wipe it and look like one caused by the test.
        controller().flushDeferred();
        window_->redraw();
        UPoint at = rowPoint(row);
        // Cell positions belong to the client, while the surface is addressed in window
        // coordinates.
        client()->localToWindow(at);
        OsSurface& surface = native()->surface();
        surface.pixels().at(at.x, at.y) = kMarker;
        surface.markDirty();
        return at;
    }
    bool markerSurvived(const UPoint& at) { return native()->surface().pixelAt(at.x, at.y) == kMarker; }

    UIntValue* value_ = nullptr;
    UListBox* box_ = nullptr;
    EditRecorder recorder_;
};

// The range includes both ends, so 3 to 7 gives 7 - 3 + 1 = 5 rows. Without kSelectCurrent no row
// is selected, and building the list leaves the value alone.
TEST_F(ListBoxTest, RowsShowEveryValueOfTheRange)
{
    makeBox(kPickStyle, makeValue(3, 7, 5));
    EXPECT_EQ(box_->getList()->getRowCount(), 5);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"3", "4", "5", "6", "7"}));
    EXPECT_EQ(box_->getList()->getSelectedRow(), -1);
    EXPECT_EQ(value_->getInt(), 5);
    EXPECT_TRUE(recorder_.edits.empty());
}

TEST_F(ListBoxTest, KeptSelectionSelectsTheCurrentRowAtConstruction)
{
    makeBox(kPickStyle | UListBox::kSelectCurrent, makeValue(3, 7, 5));
    // The value passes through 3, that of row 0, before it settles on 5, whose row is 5 - 3 = 2.
    // Code that listens to the edits sees both.
    EXPECT_EQ(recorder_.edits, (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(value_->getInt(), 5);
    EXPECT_EQ(box_->getList()->getSelectedRow(), 2);
}

TEST_F(ListBoxTest, ClickingARowEditsTheValueWithoutASecondRedraw)
{
    makeBox(kPickStyle | UListBox::kSelectCurrent, makeValue(3, 7, 5));
    // Forgets the edits 3 and 5 from construction, so just those of the click are compared.
    recorder_.edits.clear();
    // Row 4 is neither the old selection, row 2, nor the clicked row 0. Repainting those two
    // leaves the marker in place, and a redraw of the whole list would overwrite it.
    const UPoint marker = markRow(4);
    press(client(), rowPoint(0));
    controller().flushDeferred();
    EXPECT_EQ(value_->getInt(), 3);
    EXPECT_EQ(recorder_.edits, (std::vector<int32_t>{3}));
    EXPECT_EQ(box_->getList()->getSelectedRow(), 0);
    EXPECT_TRUE(markerSurvived(marker));
}

TEST_F(ListBoxTest, AChangeFromElsewhereSelectsItsRowAndRedrawsTheList)
{
    makeBox(kPickStyle | UListBox::kSelectCurrent, makeValue(3, 7, 5));
    // Row 3 lies between the old selection, row 2, and the new one, row 4, so the marker goes when
    // the whole list is redrawn and not just the rows whose selection changed.
    const UPoint marker = markRow(3);
    value_->setInt(7);
    controller().flushDeferred();
    EXPECT_EQ(box_->getList()->getSelectedRow(), 4);
    EXPECT_FALSE(markerSurvived(marker));
}

// Clicking the selected row changes nothing, so no report follows. If the click left the box
// waiting to skip the redraw of its own change, the next change from elsewhere would be swallowed,
// and the marker would survive.
TEST_F(ListBoxTest, ClickingTheSelectedRowLeavesLaterChangesRedrawn)
{
    makeBox(kPickStyle | UListBox::kSelectCurrent, makeValue(3, 7, 5));
    press(client(), rowPoint(2));
    controller().flushDeferred();
    ASSERT_EQ(value_->getInt(), 5);
    const UPoint marker = markRow(3);
    value_->setInt(6);
    controller().flushDeferred();
    EXPECT_EQ(box_->getList()->getSelectedRow(), 3);
    EXPECT_FALSE(markerSurvived(marker));
}

TEST_F(ListBoxTest, TheListBoxAnnouncesEveryChangeOfItsValue)
{
    makeBox(kPickStyle, makeValue(0, 3, 0));
    ChangeCounter watcher;
    // The watcher depends on the box, not on the value, so it counts what the box passes on, both
    // for a change from elsewhere and for a click.
    FObject::addDependent(box_, &watcher);
    value_->setInt(2);
    controller().flushDeferred();
    EXPECT_EQ(watcher.count, 1);
    press(client(), rowPoint(1));
    controller().flushDeferred();
    // The watcher lives on the stack and must leave the dependents before it is destroyed. The
    // flush comes first, so that the report of the click still reaches it.
    FObject::removeDependent(box_, &watcher);
    EXPECT_EQ(watcher.count, 2);
    EXPECT_EQ(value_->getInt(), 1);
}

TEST_F(ListBoxTest, AStringListValueGivesARowPerEntry)
{
    auto* strings = new UStringListValue();
    for (int32_t i = 0; i < 12; ++i)
        strings->add(("entry " + std::to_string(i)).c_str());
    // The maximum of 3 would make four rows if the range counted. For a string list the number of
    // entries decides, hence 12.
    strings->setMax(3);
    makeBox(kPickStyle, strings);
    // The test gives up its reference while the box still shows the rows, so the box must keep the
    // value alive itself.
    strings->release();
    EXPECT_EQ(box_->getList()->getRowCount(), 12);
    String text;
    box_->getRowText(1, text);
    EXPECT_EQ(std::string(text.text8()), "entry 1");
}

// A list without entries is valid and gives no rows. Entries and range changed afterwards reach
// the box through its reports, and the flush brings the list to two rows.
TEST_F(ListBoxTest, AnEmptyStringListEmptiesTheListAndEntriesFillIt)
{
    auto* strings = new UStringListValue();
    makeBox(kPickStyle, strings);
    EXPECT_EQ(box_->getList()->getRowCount(), 0);
    strings->add("one");
    strings->add("two");
    strings->setMin(0);
    strings->setMax(1);
    controller().flushDeferred();
    strings->release();
    EXPECT_EQ(box_->getList()->getRowCount(), 2);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"one", "two"}));
}

// A range over all of int32 has 2^32 values, more than an int32 row count can hold. countRows
// answers -1 for it, and the list stays at its six rows from 0 to 5.
TEST_F(ListBoxTest, ARangeBeyondAnyListKeepsThePreviousRows)
{
    makeBox(kPickStyle, makeValue(0, 5, 0));
    ASSERT_EQ(box_->getList()->getRowCount(), 6);
    value_->setMin(INT32_MIN);
    value_->setMax(INT32_MAX);
    controller().flushDeferred();
    EXPECT_EQ(box_->countRows(), -1);
    EXPECT_EQ(box_->getList()->getRowCount(), 6);
}

// Here there are no earlier rows to keep, so the list stays empty. kSelectCurrent then finds no
// row to select, and the value gets no edit.
TEST_F(ListBoxTest, AListMadeOverAFullIntegerRangeHasNoRowsAndLeavesTheValue)
{
    makeBox(kPickStyle | UListBox::kSelectCurrent, makeValue(INT32_MIN, INT32_MAX, 0));
    EXPECT_EQ(box_->countRows(), -1);
    EXPECT_EQ(box_->getList()->getRowCount(), 0);
    EXPECT_EQ(box_->getList()->getSelectedRow(), -1);
    EXPECT_EQ(value_->getInt(), 0);
    EXPECT_TRUE(recorder_.edits.empty());
}

TEST_F(ListBoxTest, ATitleGivesOneColumnThatFitsTheWidestText)
{
    auto* strings = new UStringListValue();
    strings->add("a");
    strings->add("a much longer entry of the list");
    makeBox(kPickStyle | UScrollView::kHeader, strings, u"Pick");
    strings->release();
    UColumnList* columns = box_->getList()->getColumnList();
    ASSERT_EQ(columns->getColumnCount(), 1);
    URect size;
    measureStringWithFont(box_->getList()->getScheme()->getFont(UScheme::kListFont), u"a much longer entry of the list", size);
    // Makes sure the font really measured the text, so that the comparison below does not pass on
    // an empty size.
    EXPECT_GT(size.getWidth(), 100);
    // The column is as wide as the longest entry plus 6 pixels.
    EXPECT_EQ(columns->totalVisibleWidth(), size.getWidth() + 6);
    EXPECT_EQ(box_->getList()->getRowHeight(), box_->getScheme()->getMetric(UScheme::kListRowHeight));
}

TEST_F(ListBoxTest, RowsDrawTheirTextsInsetFromTheLeft)
{
    makeBox(kPickStyle, makeValue(0, 2, 0));
    controller().flushDeferred();
    window_->redraw();
    URect cell;
    client()->getCellRect(0, 1, cell);
    // Tells whether a pixel between two columns of the cell differs from its top-left corner,
    // which stands for the background. Row 1 is not selected, so its background is plain.
    auto inked = [&](int32_t fromX, int32_t toX) {
        for (int32_t y = cell.top; y < cell.bottom; ++y)
            for (int32_t x = fromX; x < toX; ++x) {
                UPoint at(x, y);
                client()->localToWindow(at);
                UPoint corner(cell.left, cell.top);
                client()->localToWindow(corner);
                if (native()->surface().pixelAt(at.x, at.y) != native()->surface().pixelAt(corner.x, corner.y))
                    return true;
            }
        return false;
    };
    // The first 3 pixels of the cell stay empty, and the text begins within the next 17.
    EXPECT_FALSE(inked(cell.left, cell.left + 3));
    EXPECT_TRUE(inked(cell.left + 3, cell.left + 20));
}

TEST_F(ListBoxTest, ClassNameTypeTestAndCopy)
{
    makeBox(kPickStyle, makeValue(0, 4, 2), u"Title");
    EXPECT_STREQ(box_->className(), "UListBox");
    EXPECT_TRUE(box_->isTypeOf("UControl", true));
    EXPECT_FALSE(box_->isTypeOf("UControl", false));
    IPtr<UListBox> copy = IPtr<UListBox>::adopt(static_cast<UListBox*>(box_->clone()));
    // The copy shares the value with the original but has a list of its own, filled with the same
    // 5 rows and the titled column.
    EXPECT_EQ(copy->getValue(), value_);
    ASSERT_NE(copy->getList(), nullptr);
    EXPECT_NE(copy->getList(), box_->getList());
    EXPECT_EQ(copy->getList()->getRowCount(), 5);
    EXPECT_EQ(copy->getList()->getColumnList()->getColumnCount(), 1);
}

} // namespace
} // namespace vorn
