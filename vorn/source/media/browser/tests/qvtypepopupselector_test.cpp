// Tests of the media type pop-up driven by the pointer and keys: hovering highlights no row,
// clicks toggle types, Return keeps it open and Escape closes it with the choice applied.
#include "media/browser/qvtypepopupselector.h"

#include "gui/controls/tests/groupvalueselectortesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using groupvaluetest::GroupValueSelectorPopupTest;
using groupvaluetest::kVkEscape;
using groupvaluetest::kVkReturn;

// Drives the media type pop-up through scripted pointer and key steps, with the grouped pop-up as
// the point of comparison for hovering. The helpers return closures that go to runPopup as an
// ordered list: some act on the pop-up, while look writes what it sees into the test's locals.
// Those locals and the choice held in types_ are checked once runPopup has returned.
class TypePopupSelectorTest : public GroupValueSelectorPopupTest
{
protected:
    // A step that records the list's selected row and whether the pop-up is open.
    std::function<void()> look(int32_t& selected, bool& open)
    {
        // Both results are captured by reference, so the caller's locals must outlive runPopup. A
        // row of -2 means there was no list or matrix view, which keeps that case apart from the
        // -1 of a list with nothing selected.
        return [&selected, &open] {
            GroupValueSelectorDef* list = GroupValueSelectorDef::current();
            selected = list && list->getMatrixView() ? list->getMatrixView()->getSelectedRow() : -2;
            open = UMatrixPopupSelector::getOpenPopup() != nullptr;
        };
    }
    std::function<void()> hover(int32_t row)
    {
        // The point is worked out when the step runs, because the step list is built before
        // runPopup opens the pop-up.
        return [this, row] { display().injectMouseMove(rowPoint(row)); };
    }
};

TEST_F(TypePopupSelectorTest, HoveringARowHighlightsNothingWhereTheGroupedPopupHighlightsIt)
{
    int32_t groupedRow = -2;
    int32_t typeRow = -2;
    bool open = false;
    GroupValueSelectorPopup grouped(&types_, owner_);
    EXPECT_TRUE(runPopup(grouped, "TypePopup", {hover(2), look(groupedRow, open), key(kVkEscape)}));
    EXPECT_EQ(groupedRow, 2);
    QvMedia::TypePopupSelector type(&types_, owner_);
    EXPECT_TRUE(runPopup(type, "TypePopup", {hover(2), look(typeRow, open), key(kVkEscape)}));
    EXPECT_TRUE(open);
    EXPECT_EQ(typeRow, -1);
    int32_t row = 0;
    int32_t column = 0;
    EXPECT_FALSE(type.findCell(UPoint(10, 10), row, column));
    EXPECT_FALSE(type.getSelection(row, column));
}

TEST_F(TypePopupSelectorTest, ClicksToggleTypesReturnKeepsItOpenAndEscapeAppliesTheChoice)
{
    int32_t selected = -2;
    bool openAfterReturn = false;
    QvMedia::TypePopupSelector type(&types_, owner_);
    EXPECT_TRUE(runPopup(type, "TypePopup",
                         {clickAt(2), clickAt(4), key(kVkReturn), look(selected, openAfterReturn), key(kVkEscape)}));
    EXPECT_TRUE(openAfterReturn) << "no selection to pick";
    EXPECT_EQ(UMatrixPopupSelector::getOpenPopup(), nullptr);
    // The click on row 2 sets index 1 and the click on row 4 sets index 3; Return changes neither.
    EXPECT_EQ(types_.chosen(), (std::vector<int32_t>{0, 1, 0, 1}));
}

TEST_F(TypePopupSelectorTest, ATemplateWithoutTheListShowsNothingAndTheTextIsKept)
{
    QvMedia::TypePopupSelector type(&types_, owner_);
    type.setText(ConstString("Audio Files"));
    EXPECT_FALSE(runPopup(type, "NoList", {}));
    EXPECT_EQ(types_.chosen(), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_STREQ(type.getText().text8(), "Audio Files");
}

} // namespace
} // namespace vorn
