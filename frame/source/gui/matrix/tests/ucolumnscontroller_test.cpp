// Tests of the column chooser's controller: its list of columns, the buttons, the width field,
// and OK and Cancel in live and copy mode.
#include "gui/matrix/ucolumnscontroller.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/values/uvalue.h"

#include <string>
#include <vector>

namespace vorn {
namespace {

class ColumnsController : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        list_ = IPtr<UColumnList>::adopt(new UColumnList(UColumnList::kMovable | UColumnList::kHideable));
        for (int32_t width : {40, 50, 60, 70})
            list_->addColumn(width, ConstString("c"));
        list_->getColumn(3)->setFlag(UColumn::kHideable, false);
        list_->getColumn(3)->setFlag(UColumn::kMovable, false);
    }
    // The controller with its list view shown in the test window.
    UColumnsController* open(bool live)
    {
        controller_ = IPtr<UColumnsController>::adopt(new UColumnsController(list_, live));
        view_ = controller_->createListView(URect(10, 10, 210, 190));
        show(view_);
        controller().flushDeferred();
        return controller_;
    }
    void TearDown() override
    {
        controller_.reset();
        ControlTest::TearDown();
    }
    void pressValue(int32_t tag)
    {
        UValue* value = controller_->findValue(tag);
        ASSERT_NE(value, nullptr);
        value->edit(1);
        value->setInt(0);
    }
    std::vector<int32_t> order(const UColumnList& list) const
    {
        std::vector<int32_t> numbers;
        for (int32_t i = 0; i < list.getColumnCount(); ++i)
            numbers.push_back(list.getColumn(i)->getNumber());
        return numbers;
    }
    void clickCheckBox(int32_t row)
    {
        URect cell;
        view_->getMatrixClient()->getCellRect(0, row, cell);
        press(view_->getMatrixClient(), UPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    }

    IPtr<UColumnList> list_;
    IPtr<UColumnsController> controller_;
    UMatrixView* view_ = nullptr;
};

TEST_F(ColumnsController, ListsEveryColumnAndShowsTheFirst)
{
    open(true);
    ASSERT_NE(view_, nullptr);
    EXPECT_EQ(controller_->createListView(URect(0, 0, 10, 10)), nullptr) << "made once";
    EXPECT_EQ(view_->getRowCount(), 4);
    EXPECT_EQ(controller_->getSelectedRow(), 0) << "the list is never empty";
    EXPECT_EQ(controller_->getInt(UColumnsController::kWidthTag), 40);
    EXPECT_FALSE(controller_->findValue(UColumnsController::kUpTag)->isEnabled());
    EXPECT_TRUE(controller_->findValue(UColumnsController::kDownTag)->isEnabled());
    EXPECT_TRUE(controller_->findValue(UColumnsController::kHideTag)->isEnabled());
    EXPECT_FALSE(controller_->findValue(UColumnsController::kShowTag)->isEnabled());
}

TEST_F(ColumnsController, LiveCancelRestoresOrderWidthsAndVisibility)
{
    open(true);
    pressValue(UColumnsController::kDownTag);
    EXPECT_EQ(order(*list_), (std::vector<int32_t>{1, 0, 2, 3})) << "live: the list itself moves";
    EXPECT_EQ(controller_->getSelectedRow(), 1);
    controller_->findValue(UColumnsController::kWidthTag)->edit(90);
    EXPECT_EQ(list_->findColumn(0)->getWidth(), 90);
    pressValue(UColumnsController::kHideTag);
    EXPECT_FALSE(list_->findColumn(0)->isVisible());
    pressValue(UColumnsController::kCancelTag);
    EXPECT_EQ(order(*list_), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(list_->findColumn(0)->getWidth(), 40);
    EXPECT_TRUE(list_->findColumn(0)->isVisible());
}

TEST_F(ColumnsController, CopyModeChangesNothingUntilOk)
{
    open(false);
    pressValue(UColumnsController::kDownTag);
    clickCheckBox(2);
    EXPECT_EQ(order(*list_), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(list_->findColumn(2)->isVisible());
    EXPECT_EQ(order(*controller_->getEditedList()), (std::vector<int32_t>{1, 0, 2, 3}));
    pressValue(UColumnsController::kOkTag);
    EXPECT_EQ(order(*list_), (std::vector<int32_t>{1, 0, 2, 3}));
    EXPECT_FALSE(list_->findColumn(2)->isVisible());
}

TEST_F(ColumnsController, UpOnTheFirstRowAndImmovableColumnsDoNothing)
{
    open(true);
    pressValue(UColumnsController::kUpTag);
    EXPECT_EQ(order(*list_), (std::vector<int32_t>{0, 1, 2, 3}));
    view_->selectRow(3);
    EXPECT_FALSE(controller_->findValue(UColumnsController::kUpTag)->isEnabled());
    EXPECT_FALSE(controller_->findValue(UColumnsController::kDownTag)->isEnabled());
    pressValue(UColumnsController::kUpTag);
    EXPECT_EQ(order(*list_), (std::vector<int32_t>{0, 1, 2, 3}));
    view_->selectRow(2);
    pressValue(UColumnsController::kDownTag);
    EXPECT_EQ(order(*list_), (std::vector<int32_t>{0, 1, 2, 3})) << "not across the immovable column";
}

TEST_F(ColumnsController, CheckBoxOfAColumnThatCannotBeHiddenStaysChecked)
{
    open(true);
    clickCheckBox(3);
    EXPECT_TRUE(list_->findColumn(3)->isVisible());
    clickCheckBox(1);
    EXPECT_FALSE(list_->findColumn(1)->isVisible());
    clickCheckBox(1);
    EXPECT_TRUE(list_->findColumn(1)->isVisible());
}

TEST_F(ColumnsController, WidthKeepsToTheRangeAndTheMinimum)
{
    open(true);
    list_->findColumn(0)->setMinWidth(30);
    UValue* width = controller_->findValue(UColumnsController::kWidthTag);
    EXPECT_EQ(width->getMax(), 10000);
    width->edit(20000);
    EXPECT_EQ(list_->findColumn(0)->getWidth(), 10000);
    width->edit(5);
    EXPECT_EQ(list_->findColumn(0)->getWidth(), 30);
}

class ColumnChooserDialog : public dialogtest::DialogTest
{
};

TEST_F(ColumnChooserDialog, ShowsItsTwoLabelsAndAWidthFieldForTheSelectedColumn)
{
    IPtr<UColumnList> list = IPtr<UColumnList>::adopt(new UColumnList(UColumnList::kMovable | UColumnList::kHideable));
    for (int32_t width : {40, 50})
        list->addColumn(width, ConstString("c"));
    IPtr<UColumnsController> controller = IPtr<UColumnsController>::adopt(new UColumnsController(list, true));
    UValue* width = controller->findValue(UColumnsController::kWidthTag);
    std::vector<std::string> labels;
    UTextEdit* field = nullptr;
    then([&] {
        UWindow* dialog = dialogtest::ScriptedDisplay::frontModal();
        ASSERT_NE(dialog, nullptr);
        CmArray views;
        dialog->collectSubViewsOfType("UTextDisplay", views, true);
        for (int32_t i = 0; i < views.count(); ++i) {
            auto* display = static_cast<UTextDisplay*>(views.at(i));
            if (display->isTypeOf("UTextEdit", true)) {
                if (display->getValue() == width)
                    field = static_cast<UTextEdit*>(display);
                continue;
            }
            String text;
            if (display->getValue())
                display->getValue()->toString(text);
            labels.push_back(text.text8());
        }
        ASSERT_NE(field, nullptr) << "a field edits the selected column's width";
        field->commitText(ConstString("75"));
    });
    then([&] { controller->findValue(UColumnsController::kOkTag)->edit(1); });
    runColumnChooser(controller.get());
    EXPECT_EQ(labels, (std::vector<std::string>{"Select the columns you want to display.",
                                                "Width of selected column (in pixels):"}));
    EXPECT_EQ(list->findColumn(0)->getWidth(), 75) << "typed into the field";
    EXPECT_FALSE(display().exhausted);
}

TEST_F(ColumnChooserDialog, LiveEditsAreTakenBackWhenTheDialogIsClosedWithoutOk)
{
    const struct
    {
        const char* how;
        bool escape;
    } cases[] = {{"close box", false}, {"Escape", true}};
    for (const auto& row : cases) {
        IPtr<UColumnList> list = IPtr<UColumnList>::adopt(new UColumnList(UColumnList::kMovable | UColumnList::kHideable));
        for (int32_t width : {40, 50, 60})
            list->addColumn(width, ConstString("c"));
        IPtr<UColumnsController> controller = IPtr<UColumnsController>::adopt(new UColumnsController(list, true));
        then([&] {
            controller->findValue(UColumnsController::kWidthTag)->edit(90);
            UValue* down = controller->findValue(UColumnsController::kDownTag);
            down->edit(1);
            down->setInt(0);
            UValue* hide = controller->findValue(UColumnsController::kHideTag);
            hide->edit(1);
            hide->setInt(0);
        });
        then([&] {
            ASSERT_EQ(list->getColumn(1)->getNumber(), 0) << row.how << ": live, the list itself moved";
            ASSERT_FALSE(list->findColumn(0)->isVisible()) << row.how;
            UWindow* dialog = dialogtest::ScriptedDisplay::frontModal();
            ASSERT_NE(dialog, nullptr) << row.how;
            if (row.escape)
                display().typeKey(dialogtest::key::kEscape);
            else
                display().injectCloseRequest(*dialog->getNativeWindow());
        });
        runColumnChooser(controller.get());
        EXPECT_EQ(dialogtest::ScriptedDisplay::frontModal(), nullptr) << row.how;
        EXPECT_EQ(list->getColumn(0)->getNumber(), 0) << row.how << ": the order as it was";
        EXPECT_EQ(list->findColumn(0)->getWidth(), 40) << row.how;
        EXPECT_TRUE(list->findColumn(0)->isVisible()) << row.how;
        EXPECT_FALSE(display().exhausted) << row.how;
    }
}

TEST_F(ColumnChooserDialog, LiveEditsStayWhenOkClosesTheDialog)
{
    IPtr<UColumnList> list = IPtr<UColumnList>::adopt(new UColumnList(UColumnList::kMovable | UColumnList::kHideable));
    for (int32_t width : {40, 50})
        list->addColumn(width, ConstString("c"));
    IPtr<UColumnsController> controller = IPtr<UColumnsController>::adopt(new UColumnsController(list, true));
    then([&] { controller->findValue(UColumnsController::kWidthTag)->edit(90); });
    then([&] { controller->findValue(UColumnsController::kOkTag)->edit(1); });
    runColumnChooser(controller.get());
    EXPECT_EQ(list->findColumn(0)->getWidth(), 90);
    EXPECT_FALSE(display().exhausted);
}

} // namespace
} // namespace vorn
