// Tests of the plug matrix: the kept and the view's row count, selection through the value and
// its interface, flag cells toggled through the source, and creation by class identifier.
#include "gui/dialogs/uplugmatrix.h"

#include "base/classfactory.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/app/uwindow.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/controls/ucontrol.h"
#include "gui/values/ivalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace vorn {

namespace {

using controllertest::ControllerTest;

// Flags and texts by row and column; counts the calls; answers failure for rows it lacks.
class TableSource : public FObject, public IPlugMatrixSource
{
public:
    // The source interface is tried first, and anything else is left to FObject, so the object
    // still answers for its base class.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IPlugMatrixSource>(this, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    // Both bases declare the reference calls, so they are sent on to FObject here; a reference
    // taken through either base then counts on the same object.
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    // A missing entry gives kResultFalse and leaves the text untouched; the tests rely on this for
    // cells that must stay empty or refuse an editor.
    tresult getText(int32_t row, const char* column, String& text) override
    {
        auto found = texts.find({row, column});
        if (found == texts.end())
            return kResultFalse;
        text.assign8(found->second.c_str());
        return kResultOk;
    }
    tresult setText(int32_t row, const char* column, const char16_t* text) override
    {
        String stored(text);
        // The text is turned into its 8-bit form so that the map can be compared with plain
        // literals.
        stored.toMultiByte(65001);
        // A null result is stored as an empty string, because building a std::string from a null
        // pointer is undefined.
        texts[{row, column}] = stored.text8() ? stored.text8() : "";
        ++textWrites;
        return kResultOk;
    }
    // The flag is written only when the entry exists, so a caller has to look at the result before
    // using it.
    tresult getFlag(int32_t row, const char* column, uint8_t& flag) override
    {
        auto found = flags.find({row, column});
        if (found == flags.end())
            return kResultFalse;
        flag = found->second;
        return kResultOk;
    }
    tresult setFlag(int32_t row, const char* column, uint8_t flag) override
    {
        // Writes are counted even when the flag keeps its value, so a test can tell a refused
        // click from one that wrote the same flag again.
        ++flagWrites;
        flags[{row, column}] = flag;
        return kResultOk;
    }

    // The key is the row with the column's name, not its index, since the source is asked by name.
    // Tests fill and read the maps directly, which does not touch the write counters.
    std::map<std::pair<int32_t, std::string>, std::string> texts;
    std::map<std::pair<int32_t, std::string>, uint8_t> flags;
    int32_t flagWrites = 0;
    int32_t textWrites = 0;
};

class PlugMatrixTest : public ControllerTest
{
protected:
    PlugMatrixTest() : value(IPtr<UMatrixValue>::adopt(new UMatrixValue)) {}
    // The view is a plain pointer holding one reference, given back here. The body runs before the
    // members are destroyed, so the view lets go of the definition while the value still exists,
    // unless the test has reset it.
    ~PlugMatrixTest() override
    {
        if (view)
            view->release();
    }
    // A view over the value's definition, which it holds with a reference of its own.
    UMatrixView* attachView()
    {
        value->getDefinition()->addRef();
        view = new UMatrixView(URect(0, 0, 200, 200), 0, value->getDefinition(), nullptr, 16, 0);
        return view;
    }

    IPtr<UMatrixValue> value;
    UMatrixView* view = nullptr;
};

} // namespace

TEST_F(PlugMatrixTest, TheRowCountIsKeptUntilAViewShowsIt)
{
    // No view exists yet, so the value has to remember the number itself and hand it on when a
    // view is attached.
    EXPECT_EQ(value->setRowCount(5), kResultOk);
    EXPECT_EQ(value->getRowCount(), 5);
    // The maximum is the last row's index, one less than the count: 5 rows give 4, and setMax(7)
    // below gives 8 rows.
    EXPECT_EQ(value->getMax(), 4);
    // The selection is held by the view, so without one there is no selected row, although rows
    // are already counted.
    EXPECT_EQ(value->getSelectedRow(), -1) << "no view";
    EXPECT_FALSE(value->isRowSelected(0));
    attachView();
    EXPECT_EQ(view->getRowCount(), 5);
    value->setMax(7);
    EXPECT_EQ(view->getRowCount(), 8);
    EXPECT_EQ(value->getMin(), 0);
}

TEST_F(PlugMatrixTest, SelectionGoesThroughTheViewAndTheSameCountKeepsIt)
{
    value->setRowCount(5);
    attachView();
    // As a number the value stands for the selected row, so setting 2 selects row 2 in the view.
    value->setInt(2);
    EXPECT_EQ(value->getInt(), 2);
    EXPECT_TRUE(value->isRowSelected(2));
    EXPECT_EQ(value->getSelectedRow(), 2);
    value->setRowCount(5);
    EXPECT_TRUE(value->isRowSelected(2)) << "the same count only redraws";

    // A row of -1 stands for all rows, both when selecting and when deselecting.
    value->selectRow(-1);
    for (int32_t row = 0; row < 5; ++row)
        EXPECT_TRUE(value->isRowSelected(row)) << row;
    value->deselectRow(-1);
    for (int32_t row = 0; row < 5; ++row)
        EXPECT_FALSE(value->isRowSelected(row)) << row;
}

TEST_F(PlugMatrixTest, ASelectedRowIsReportedAsAnEditOfTheValue)
{
    IPtr<controltest::EditRecorder> recorder = IPtr<controltest::EditRecorder>::adopt(new controltest::EditRecorder);
    value->setController(recorder.get(), 4, false);
    value->setRowCount(3);
    attachView();
    // The row is selected in the view, as by a click, and not through the value, to show that the
    // change travels back to the value's controller.
    view->selectRow(1);
    EXPECT_TRUE(value->getDefinition()->rowSelected(1));
    // Must be an ASSERT: back() on an empty vector is undefined.
    ASSERT_FALSE(recorder->edits.empty());
    EXPECT_EQ(recorder->edits.back(), 1);
}

TEST_F(PlugMatrixTest, OnlyEditableFlagCellsOfAnEnabledValueAreToggledThroughTheSource)
{
    UPlugMatrixDef* definition = value->getDefinition();
    definition->addColumn(ConstString("Mute"), UPlugColDef::kCheckBox, 0, nullptr);
    definition->addColumn(ConstString("Solo"), UPlugColDef::kCheckBox | UPlugColDef::kEditable, 0, nullptr);
    definition->addColumn(ConstString("Name"), UPlugColDef::kText | UPlugColDef::kEditable, 1, nullptr);
    // Indexes follow the order of adding: Mute is 0, Solo 1 and Name 2, and the calls of editCell
    // below use these numbers.
    EXPECT_EQ(definition->findColumn("Solo"), 1);
    EXPECT_EQ(definition->findColumn("solo"), -1) << "names compare exactly";
    EXPECT_EQ(definition->findColumn(nullptr), -1);

    IPtr<TableSource> source = IPtr<TableSource>::adopt(new TableSource);
    // Both flag columns have data in row 0, so a refused click there is due to the column's
    // options and not to a missing flag.
    source->flags[{0, "Mute"}] = 0;
    source->flags[{0, "Solo"}] = 0;
    value->setSource(source.get());
    value->setRowCount(2);
    attachView();

    EXPECT_FALSE(definition->editCell(URect(), 0, 0, false)) << "a column without the edit option ignores clicks";
    EXPECT_EQ(source->flagWrites, 0);
    // The click reads the flag from the source and writes back its opposite: 0 becomes 1, and the
    // second click makes it 0 again.
    EXPECT_TRUE(definition->editCell(URect(), 1, 0, false));
    EXPECT_EQ((source->flags[{0, "Solo"}]), 1);
    EXPECT_TRUE(definition->editCell(URect(), 1, 0, false));
    EXPECT_EQ((source->flags[{0, "Solo"}]), 0);
    EXPECT_FALSE(definition->editCell(URect(), 2, 0, false)) << "a text cell without a text opens no editor";
    EXPECT_FALSE(definition->editCell(URect(), 7, 0, false)) << "no such column";
    // The column is added after the view was attached and becomes index 3. It has the edit option
    // and a flag, so what stops the click is kDoubleClickOnly alone.
    definition->addColumn(ConstString("Arm"),
                          UPlugColDef::kCheckBox | UPlugColDef::kEditable | UPlugColDef::kDoubleClickOnly, 0, nullptr);
    source->flags[{0, "Arm"}] = 0;
    EXPECT_FALSE(definition->editCell(URect(), 3, 0, false)) << "a single click on a double-click column";

    // The Solo cell accepted clicks before, so its refusal now comes from the disabled value.
    value->enable(false);
    EXPECT_FALSE(definition->editCell(URect(), 1, 0, false));
    // The two writes are the two Solo clicks; none of the refused clicks reached the source.
    EXPECT_EQ(source->flagWrites, 2);
}

TEST_F(PlugMatrixTest, AViewThatOutlivesItsValueKeepsAWorkingDefinition)
{
    value->setRowCount(2);
    attachView();
    UPlugMatrixDef* definition = value->getDefinition();
    // After this the plain definition pointer stays valid through the view's reference alone.
    value.reset();
    // The definition must cope without the value it used to report to, and still accepts the
    // selection.
    EXPECT_TRUE(definition->rowSelected(0)) << "no owner to report to any more";
    EXPECT_EQ(view->getDefinition(), definition);
}

TEST_F(PlugMatrixTest, MarkerCellsAreFilledWithTheRowsColourAndFailedTextsLeaveTheCellEmpty)
{
    UPlugMatrixDef* definition = value->getDefinition();
    definition->addColumn(ConstString("Mark"), UPlugColDef::kMarker, 0, nullptr);
    // The source gets no text for this column, so its cells show what a failed getText leaves on
    // the screen.
    definition->addColumn(ConstString("Name"), UPlugColDef::kText, 1, nullptr);
    IPtr<TableSource> source = IPtr<TableSource>::adopt(new TableSource);
    source->flags[{0, "Mark"}] = 1;
    source->flags[{1, "Mark"}] = 0;
    value->setSource(source.get());
    value->setRowCount(2);
    // The view's columns carry the definition's names in the same order, and their widths 40 + 100
    // fill the view's 140.
    auto* columns = new UColumnList;
    columns->addColumn(40, ConstString("Mark"));
    columns->addColumn(100, ConstString("Name"));
    value->getDefinition()->addRef();
    view = new UMatrixView(URect(0, 0, 140, 100), 0, value->getDefinition(), columns, 16, 0);
    UWindow* window = new UWindow(URect(100, 100, 300, 300), ConstString("table"));
    // The window takes over one reference when the view is added; this extra one leaves the
    // fixture its own to release in its destructor.
    view->addRef();
    window->addView(view);
    ASSERT_TRUE(window->open());
    // Colour 4 is used for a marker in an unselected row and colour 3 for one in a selected row.
    // Two different colours let a single pixel tell the cases apart.
    definition->setClientColor(4, UColor(0x0000FFu));
    definition->setClientColor(3, UColor(0x00FF00u));

    // Reads the pixel at a cell's centre: for a cell from 0 to 40 that is x = 20. The point is
    // moved from the client view to the window first, because the pixels are read from the window.
    // It shows the last repaint, so changes must be painted before it is called.
    auto pixelAt = [&](int32_t column, int32_t row) {
        URect cell;
        EXPECT_TRUE(view->getCellRect(column, row, cell));
        UPoint centre((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        view->getMatrixClient()->localToWindow(centre);
        return painttest::windowPixel(window, centre.x, centre.y);
    };
    // Deferred work is carried out before painting, so that the picture includes it.
    controller().flushDeferred();
    painttest::repaint(window);
    EXPECT_EQ(pixelAt(0, 0), 0x0000FFu) << "a set marker in an unselected row";
    // The cell with the clear marker serves as the sample of an empty cell, with which the cell
    // without a text is compared next.
    const uint32_t unmarked = pixelAt(0, 1);
    EXPECT_NE(unmarked, 0x0000FFu) << "a clear marker draws nothing";
    EXPECT_EQ(pixelAt(1, 0), unmarked) << "no text from the source: the cell stays empty";

    // Selects row 0 through the value; the marker's flag stays 1, so the new colour comes from the
    // selection.
    value->setInt(0);
    controller().flushDeferred();
    painttest::repaint(window);
    EXPECT_EQ(pixelAt(0, 0), 0x00FF00u) << "a marker in a selected row";
    // The view survives this through the fixture's reference and is released in the fixture's
    // destructor.
    window->release();
}

TEST_F(PlugMatrixTest, AnEditableTextCellIsEditedInPlaceAndTheTextGoesToTheSource)
{
    UPlugMatrixDef* definition = value->getDefinition();
    definition->addColumn(ConstString("Name"), UPlugColDef::kText | UPlugColDef::kEditable, 1, nullptr);
    IPtr<TableSource> source = IPtr<TableSource>::adopt(new TableSource);
    // The text must be there beforehand: an editable text cell for which the source has no text
    // opens no editor.
    source->texts[{0, "Name"}] = "Kick";
    value->setSource(source.get());
    value->setRowCount(1);
    auto* columns = new UColumnList;
    columns->addColumn(100, ConstString("Name"));
    value->getDefinition()->addRef();
    view = new UMatrixView(URect(0, 0, 140, 100), 0, value->getDefinition(), columns, 16, 0);
    UWindow* window = new UWindow(URect(100, 100, 300, 300), ConstString("table"));
    view->addRef();
    window->addView(view);
    ASSERT_TRUE(window->open());
    view->setFocusRowAndAnchor(0);
    view->setFocusColumn(0);
    URect cell;
    // The real rectangle of the cell is passed on here, while the flag tests get by with an empty
    // one because no editor is opened there.
    ASSERT_TRUE(view->getCellRect(0, 0, cell));
    ASSERT_TRUE(definition->editCell(cell, 0, 0, false));
    UView* editor = view->getEditControl();
    ASSERT_NE(editor, nullptr);
    // Editor and value are checked by type name before the unchecked casts that follow.
    ASSERT_TRUE(editor->isTypeOf("UTextEdit"));
    UValue* edited = static_cast<UControl*>(editor)->getValue();
    ASSERT_TRUE(edited->isTypeOf("UStringValue"));
    String shown;
    edited->toString(shown);
    EXPECT_STREQ(shown.text8(), "Kick");
    // The new text is set as an edit, and the source receives it within this call: one write, with
    // no need to close the editor first.
    static_cast<UStringValue*>(edited)->setStringAndEdit(ConstString("Snare"));
    EXPECT_EQ(source->textWrites, 1);
    EXPECT_EQ((source->texts[{0, "Name"}]), "Snare");
    window->release();
}

TEST(UMatrixValue, ACopyKeepsTheColumnsWithTheirOptions)
{
    IPtr<UMatrixValue> value = IPtr<UMatrixValue>::adopt(new UMatrixValue);
    value->getDefinition()->addColumn(ConstString("Mute"), UPlugColDef::kCheckBox, 0, nullptr);
    value->getDefinition()->addColumn(
        ConstString("Arm"), UPlugColDef::kCheckBox | UPlugColDef::kEditable | UPlugColDef::kDoubleClickOnly, 3, nullptr);
    value->getDefinition()->addColumn(ConstString("Name"), UPlugColDef::kText | UPlugColDef::kEditable, 1, nullptr);
    // clone() returns a new object with a reference for the caller, which adopt takes over without
    // adding another.
    IPtr<UMatrixValue> copy = IPtr<UMatrixValue>::adopt(static_cast<UMatrixValue*>(value->clone()));
    // An ASSERT, because the loop below uses the columns 0 to 2 of the copy without checking them
    // for null.
    ASSERT_EQ(copy->getDefinition()->countColumns(), 3);
    EXPECT_EQ(copy->getDefinition()->findColumn("Arm"), 1);
    // Columns are compared by index, so their order counts too. The parameters 0, 3 and 1 differ,
    // which would expose a copy that gave them all the same one.
    for (int32_t i = 0; i < 3; ++i) {
        const UPlugColDef* original = value->getDefinition()->getColumn(i);
        const UPlugColDef* copied = copy->getDefinition()->getColumn(i);
        EXPECT_EQ(copied->getKindAndOptions(), original->getKindAndOptions()) << i;
        EXPECT_EQ(copied->hasOption(UPlugColDef::kEditable), original->hasOption(UPlugColDef::kEditable)) << i;
        EXPECT_EQ(copied->getParameter(), original->getParameter()) << i;
    }
}

TEST(UMatrixValue, TheClassIdentifierMakesAValueAnsweringThePlugMatrix)
{
    // The object is made from its class identifier alone, as by code that does not know the class,
    // and is then used through the interface it answers.
    IPtr<FUnknown> made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstance(UMatrixValue::classId().data()));
    ASSERT_TRUE(made);
    IPtr<IPlugMatrix> matrix = queryInterface<IPlugMatrix>(made.get());
    ASSERT_TRUE(matrix);
    EXPECT_EQ(matrix->setRowCount(3), kResultOk);
    EXPECT_EQ(matrix->getRowCount(), 3);
    // Leads from the plain interface back to the class object, which can be asked for its type;
    // isTypeOf also answers for the base class UValue.
    CmObject* object = toCmObject(made.get());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isTypeOf("UMatrixValue"));
    EXPECT_TRUE(object->isTypeOf("UValue"));
}

} // namespace vorn
