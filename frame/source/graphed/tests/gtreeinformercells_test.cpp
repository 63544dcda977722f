// Tests of the informer's cells as a user meets them in a tree viewer with columns: columns that
// do not select, a value edited in a cell and handed to the informer, and the informer's style
// brush.
#include "graphed/gtreeinformer.h"

#include "collect/fmessenger.h"
#include "graphed/gtree.h"
#include "graphed/gtreeviewer.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/utextedit.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ubrush.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Virtual key codes for typeKey. Neither key is sent with a character; the tests end an open edit
// field with Return and give it up with Escape.
constexpr uint8_t kReturnKey = 0x0D;
constexpr uint8_t kEscapeKey = 0x1B;
// cellPoint and the rectangle of the edit field are both computed from these widths: column 0
// spans x = 0 to 120, column 1 spans 120 to 200 and column 2 spans 200 to 280, which fits the
// viewer's width of 300.
constexpr int32_t kNameWidth = 120;
constexpr int32_t kValueWidth = 80;
// Column 1 holds a value edited in place; column 2 shows a note whose clicks do not select.
constexpr int32_t kValueColumn = 1;
constexpr int32_t kNoteColumn = 2;

// One call of setCellValue as the informer received it, with the value already turned into text,
// so that a test can compare it without holding the UValue.
struct CellValue
{
    GTreeEntry* entry;
    int32_t column;
    std::u16string text;
    URect rect;
};

// Records the clicks and values it is handed. The switches noteSelects and removesNotes change how
// the note column answers, so a test sets them before the click they are meant for.
class CellInformer : public GTreeInformer
{
public:
    explicit CellInformer(GTree* tree) : GTreeInformer(tree) {}

    // The order of the addColumn calls gives the numbers that kValueColumn and kNoteColumn rely
    // on: Name is 0, Value is 1, Note is 2.
    bool setupColumns(UColumnList& columns) override
    {
        columns.addColumn(kNameWidth, ConstString(u"Name"));
        columns.addColumn(kValueWidth, ConstString(u"Value"));
        columns.addColumn(kValueWidth, ConstString(u"Note"));
        return true;
    }
    // True for the other columns at any time and for the note column only while noteSelects is
    // set. Whether a click in the column selects its row follows this answer.
    bool isColumnEditable(int32_t column) override { return column != kNoteColumn || noteSelects; }
    // A click in the value column places a text field over the cell.
    bool cellClicked(GTreeEntry* entry, int32_t column, CmObject* viewer) override
    {
        // Recorded before any branch, so that a click which removes the row or opens no field is
        // counted too.
        clicked.push_back(column);
        if (removesNotes && column == kNoteColumn) {
            // This runs in the middle of the viewer's click handling, and the entry may be gone
            // afterwards, hence the immediate return without another use of it.
            getTree()->removeEntry(entry);
            return false;
        }
        if (column != kValueColumn)
            return false;
        // Precondition of the cast: the object passed as viewer is a GTreeViewerBase.
        auto* treeViewer = static_cast<GTreeViewerBase*>(viewer);
        // Only the entry is filled in; findRow supplies the index, from which the top edge of the
        // cell is taken. An entry without a row opens no field.
        TreeRowRef row;
        row.entry = entry;
        if (!treeViewer->findRow(row))
            return false;
        // The value cell of the row: x from 120 to 200 and one row high. It is kept so that a test
        // can compare it with the rectangle that setCellValue receives later.
        fieldRect = URect(kNameWidth, treeViewer->rowTop(row.index), kNameWidth + kValueWidth,
                          treeViewer->rowTop(row.index) + treeViewer->getRowHeight());
        // The field opens with the text 7, so that a typed 42 can be told from the value it
        // started with.
        IPtr<UStringValue> value = IPtr<UStringValue>::adopt(new UStringValue(u"7"));
        treeViewer->startEdit(new UTextEdit(fieldRect, 3, value.get(), ConstString(""), -1), fieldRect, -1);
        return true;
    }
    // Takes whatever value it is offered. The number of records tells a test how often the viewer
    // handed a value over, and their fields tell for which cell.
    bool setCellValue(GTreeEntry* entry, int32_t column, UValue* value, const URect& rect) override
    {
        String text;
        value->toString(text);
        values.push_back(CellValue{entry, column, std::u16string(text.text16()), rect});
        return true;
    }

    bool noteSelects = false;
    // A click on a note takes its row out of the tree and opens nothing.
    bool removesNotes = false;
    std::vector<int32_t> clicked;
    std::vector<CellValue> values;
    // Written by a click in the value column that found its row, and read by the tests only after
    // such a click.
    URect fieldRect;
};

// Fixture with a root and two folders: row 0 is Root, row 1 Drums and row 2 Bass. The viewer is a
// plain pointer, so a test that takes it out of the window has to release it as well.
class TreeCellTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        tree = IPtr<GTree>::adopt(new GTree(ConstString(u"Root"), nullptr, 0));
        informer = IPtr<CellInformer>::adopt(new CellInformer(tree.get()));
        first = tree->addFolder(tree->getRoot(), ConstString(u"Drums"));
        second = tree->addFolder(tree->getRoot(), ConstString(u"Bass"));
    }
    void TearDown() override
    {
        // The informer and the tree are let go last, so that a viewer which the base fixture still
        // has to take down finds both alive.
        viewer = nullptr;
        ControlTest::TearDown();
        informer = nullptr;
        tree = nullptr;
    }
    void showViewer(uint32_t flags)
    {
        viewer = new GTreeViewer(URect(0, 0, 300, 200), informer.get(), flags | GTreeViewerBase::kFixedMainColumn);
        // The columns are put in by hand through setupColumns, before the viewer is shown.
        IPtr<UColumnList> columns = IPtr<UColumnList>::adopt(new UColumnList(3));
        informer->setupColumns(*columns);
        viewer->setColumnList(columns.get());
        show(viewer);
    }
    // A point 8 below the top of the row. Column 0 uses x = 60, half its width; column 1 gives 120
    // + 0 + 20 = 140 and column 2 gives 120 + 80 + 20 = 220, both 20 right of the cell's left
    // edge.
    UPoint cellPoint(int32_t row, int32_t column) const
    {
        return UPoint(column == 0 ? 60 : kNameWidth + (column - 1) * kValueWidth + 20, viewer->rowTop(row) + 8);
    }
    std::vector<GTreeEntry*> selected() const { return viewer->getTreeSelection()->getEntries(); }
    void typeKey(uint8_t virtualKey, char32_t character = 0)
    {
        display().injectKey(virtualKey, true, character);
        display().injectKey(virtualKey, false, 0);
    }
    // Called after Return or Escape and before the checks, so that work put off by a posted
    // message is done by then.
    void idle() { FMessenger::instance()->deliverPostedMessages(); }

    IPtr<GTree> tree;
    IPtr<CellInformer> informer;
    GTreeViewer* viewer = nullptr;
    GTreeEntry* first = nullptr;
    GTreeEntry* second = nullptr;
};

TEST_F(TreeCellTest, AClickInAColumnThatDoesNotSelectLeavesTheSelectionToTheCell)
{
    // The result follows noteSelects alone: holding Ctrl changes nothing in either half of the
    // table.
    struct Case
    {
        bool noteSelects;
        uint32_t modifiers;
        bool rowSelected;
    };
    for (const Case& c : {Case{false, 0, false}, Case{false, UModifier::kCtrl, false}, Case{true, 0, true},
                          Case{true, UModifier::kCtrl, true}}) {
        // A new viewer for each case, so that the selection starts empty and a selected row can
        // only come from this press.
        showViewer(GTreeViewerBase::kMultiSelect);
        informer->noteSelects = c.noteSelects;
        informer->clicked.clear();
        holdModifiers(c.modifiers);
        press(viewer, cellPoint(1, kNoteColumn));
        holdModifiers(0);
        EXPECT_EQ(selected() == std::vector<GTreeEntry*>{first}, c.rowSelected)
            << "note selects " << c.noteSelects << ", modifiers " << c.modifiers;
        // With Ctrl held the test makes no statement on whether the cell hears of the click.
        if (c.modifiers == 0) {
            EXPECT_EQ(informer->clicked, std::vector<int32_t>{kNoteColumn}) << "the cell hears of the click";
        }
        // The window no longer holds the view after removeView, so its reference is dropped here,
        // before the next showViewer overwrites the pointer.
        window_->removeView(viewer);
        viewer->release();
        viewer = nullptr;
    }
    showViewer(GTreeViewerBase::kMultiSelect);
    press(viewer, cellPoint(2, 0));
    EXPECT_EQ(selected(), std::vector<GTreeEntry*>{second}) << "the title column still selects";
}

TEST_F(TreeCellTest, AValueTypedIntoACellGoesToTheInformerWithItsEntryColumnAndRectangle)
{
    showViewer(0);
    press(viewer, cellPoint(2, kValueColumn));
    ASSERT_NE(viewer->getEditControl(), nullptr) << "the informer placed its field";
    EXPECT_TRUE(informer->values.empty()) << "nothing is handed over while the field is open";
    typeKey(uint8_t('4'), U'4');
    typeKey(uint8_t('2'), U'2');
    typeKey(kReturnKey);
    idle();
    EXPECT_EQ(viewer->getEditControl(), nullptr);
    ASSERT_EQ(informer->values.size(), 1u);
    const CellValue& value = informer->values.front();
    EXPECT_EQ(value.entry, second);
    EXPECT_EQ(value.column, kValueColumn);
    // Looks for 42 inside the text instead of comparing the whole, so the check does not depend on
    // whether the digits replace the initial 7 or join it.
    EXPECT_NE(value.text.find(u"42"), std::u16string::npos) << std::string(value.text.begin(), value.text.end());
    EXPECT_TRUE(value.rect.equals(informer->fieldRect));
}

TEST_F(TreeCellTest, AFieldLeftUnchangedOrCancelledHandsNothingOver)
{
    showViewer(0);
    press(viewer, cellPoint(1, kValueColumn));
    ASSERT_NE(viewer->getEditControl(), nullptr);
    typeKey(kReturnKey);
    idle();
    EXPECT_EQ(viewer->getEditControl(), nullptr);
    EXPECT_TRUE(informer->values.empty()) << "Return on an unchanged field";
    press(viewer, cellPoint(1, kValueColumn));
    ASSERT_NE(viewer->getEditControl(), nullptr);
    // A digit is typed before Escape so that there is a changed value to throw away; without it
    // this would repeat the unchanged case above.
    typeKey(uint8_t('9'), U'9');
    typeKey(kEscapeKey);
    idle();
    EXPECT_EQ(viewer->getEditControl(), nullptr);
    EXPECT_TRUE(informer->values.empty()) << (informer->values.empty() ? "" : std::string(informer->values.front().text.begin(), informer->values.front().text.end()));
}

// A member that takes the values of one column only.
class ColumnMember : public GTreeInformer
{
public:
    // The vector is shared by the members of one composite and held by reference, so it has to
    // exist whenever a member is asked. A member appends its own column, not the one asked for.
    explicit ColumnMember(int32_t column, std::vector<int32_t>& asked) : column_(column), asked_(asked) {}
    bool setCellValue(GTreeEntry* entry, int32_t column, UValue* value, const URect& rect) override
    {
        asked_.push_back(column_);
        return column == column_;
    }

private:
    int32_t column_;
    std::vector<int32_t>& asked_;
};

TEST(TreeObjectsInformer, ACellValueGoesToTheFirstMemberThatTakesIt)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(u"Root"), nullptr, 0));
    IPtr<GTreeObjectsInformer> informer = IPtr<GTreeObjectsInformer>::adopt(new GTreeObjectsInformer(tree.get()));
    std::vector<int32_t> asked;
    ASSERT_TRUE(informer->addInformer(new ColumnMember(1, asked)));
    // Two members take column 2, so that the table can show the second of them is not reached once
    // the first has taken the value.
    ASSERT_TRUE(informer->addInformer(new ColumnMember(2, asked)));
    ASSERT_TRUE(informer->addInformer(new ColumnMember(2, asked)));
    IPtr<UStringValue> value = IPtr<UStringValue>::adopt(new UStringValue(u"x"));
    GTreeEntry* entry = tree->getRoot();
    struct Case
    {
        GTreeEntry* entry;
        int32_t column;
        bool taken;
        std::vector<int32_t> asked;
    };
    // Column 2 is refused by the first member and taken by the second, so the trace is 1, 2.
    // Column 3 is refused by all three, which gives 1, 2, 2. A null entry reaches no member.
    for (const Case& c : {Case{entry, 1, true, {1}}, Case{entry, 2, true, {1, 2}}, Case{entry, 3, false, {1, 2, 2}},
                          Case{nullptr, 1, false, {}}}) {
        asked.clear();
        EXPECT_EQ(informer->setCellValue(c.entry, c.column, value.get(), URect()), c.taken) << "column " << c.column;
        EXPECT_EQ(asked, c.asked) << "column " << c.column;
    }
    IPtr<GTreeInformer> plain = IPtr<GTreeInformer>::adopt(new GTreeInformer(tree.get()));
    EXPECT_FALSE(plain->setCellValue(entry, 1, value.get(), URect())) << "the base takes no value";
    EXPECT_TRUE(plain->isColumnEditable(5)) << "every column selects in the base";
}

// A member that answers every icon, column, cell and click question as told, with its own icon,
// and notes that it was asked.
class AnsweringMember : public GTreeInformer
{
public:
    AnsweringMember(char name, bool answers, std::string& asked) : name_(name), answers_(answers), asked_(asked) {}
    UBitmap* icon() { return icon_.get(); }

    // A refusal sets the icon to null instead of leaving it alone, so an icon from the caller
    // cannot pass for an answer. The answer is a count here and a bool in getEntryIcon.
    int32_t getObjectIcon(CmObject*, bool, UBitmap*& icon) override
    {
        icon = noted() ? icon_.get() : nullptr;
        return answers_ ? 1 : 0;
    }
    bool getEntryIcon(GTreeEntry*, bool, UBitmap*& icon) override
    {
        icon = noted() ? icon_.get() : nullptr;
        return answers_;
    }
    // The column is added only with an answer, so a composite that went on to a later member would
    // end up with two visible columns instead of one.
    bool getColumns(CmObject*, UColumnList& columns, bool) override
    {
        if (noted())
            columns.addColumn(kValueWidth, ConstString(u"Value"));
        return answers_;
    }
    bool drawCell(UDrawPort&, const URect&, GTreeEntry*, int32_t) override { return noted(); }
    bool cellClicked(GTreeEntry*, int32_t, CmObject*) override { return noted(); }

private:
    // Each override calls this exactly once, so one letter in the shared string stands for one
    // question.
    bool noted()
    {
        asked_.push_back(name_);
        return answers_;
    }
    char name_;
    bool answers_;
    std::string& asked_;
    IPtr<UBitmap> icon_ = IPtr<UBitmap>::adopt(new UBitmap(Point(16, 16)));
};

TEST_F(TreeCellTest, ACompositeInformerAnswersIconsColumnsCellsAndClicksAsItsFirstAnsweringMember)
{
    showViewer(0);
    std::string asked;
    IPtr<GTreeObjectsInformer> composite = IPtr<GTreeObjectsInformer>::adopt(new GTreeObjectsInformer(tree.get()));
    // The members are asked in the order they are added. The trace ab shows both that a refusal
    // passes the question on and that an answer ends it before c.
    auto* silent = new AnsweringMember('a', false, asked);
    auto* answering = new AnsweringMember('b', true, asked);
    auto* later = new AnsweringMember('c', true, asked);
    for (AnsweringMember* member : {silent, answering, later})
        ASSERT_TRUE(composite->addInformer(member));
    IPtr<GTreeObjectsInformer> empty = IPtr<GTreeObjectsInformer>::adopt(new GTreeObjectsInformer(tree.get()));
    ASSERT_TRUE(empty->addInformer(new AnsweringMember('z', false, asked)));

    GTreeEntry* entry = first;
    UDrawPort port(viewer);
    struct Question
    {
        const char* name;
        // Whether the informer answered, with the icon it gave where the question has one.
        std::function<bool(GTreeObjectsInformer&, UBitmap*&)> ask;
    };
    // The questions share one signature, so a single loop can put them to both composites. Those
    // without an icon leave the variable as the caller set it.
    const Question questions[] = {
        {"object icon", [&](GTreeObjectsInformer& i, UBitmap*& icon) { return i.getObjectIcon(entry, false, icon) > 0; }},
        {"entry icon", [&](GTreeObjectsInformer& i, UBitmap*& icon) { return i.getEntryIcon(entry, true, icon); }},
        {"columns",
         [&](GTreeObjectsInformer& i, UBitmap*&) {
             IPtr<UColumnList> columns = IPtr<UColumnList>::adopt(new UColumnList);
             return i.getColumns(entry, *columns, true) && columns->countVisible() == 1;
         }},
        {"cell", [&](GTreeObjectsInformer& i, UBitmap*&) { return i.drawCell(port, URect(0, 0, 80, 16), entry, 1); }},
        {"click", [&](GTreeObjectsInformer& i, UBitmap*&) { return i.cellClicked(entry, 1, viewer); }},
    };
    for (const Question& question : questions) {
        SCOPED_TRACE(question.name);
        UBitmap* icon = nullptr;
        asked.clear();
        EXPECT_TRUE(question.ask(*composite, icon));
        EXPECT_EQ(asked, "ab") << "asked in order up to the first that answers";
        const bool iconQuestion = std::string(question.name).find("icon") != std::string::npos;
        EXPECT_EQ(icon, iconQuestion ? answering->icon() : nullptr) << "the icon of the member that answered";
        asked.clear();
        // For the icon questions the variable starts with a real icon, so the null expected below
        // proves that the refusal cleared it.
        icon = iconQuestion ? answering->icon() : nullptr;
        EXPECT_FALSE(question.ask(*empty, icon));
        EXPECT_EQ(asked, "z");
        EXPECT_EQ(icon, nullptr) << "no icon without an answer";
    }
    asked.clear();
    EXPECT_FALSE(composite->cellClicked(entry, 1, nullptr)) << "a click needs a viewer";
    EXPECT_FALSE(composite->drawCell(port, URect(), nullptr, 1));
    EXPECT_EQ(asked, "") << "without entry or viewer no member is asked";
}

TEST_F(TreeCellTest, TheBrushIsTheSchemesUntilAColourOrBrushReplacesItAndAResetRestoresIt)
{
    IPtr<UScheme> scheme = IPtr<UScheme>::adopt(new UScheme());
    scheme->setColor(UScheme::kListBack, UColor(0x5A6B7Cu));
    IPtr<GTreeInformer> styled;
    {
        // The scheme is current only while the informer is built; the checks run after the scope
        // has ended, so they show what the informer keeps from its construction.
        USchemeScope scope(scheme.get());
        styled = IPtr<GTreeInformer>::adopt(new GTreeInformer(tree.get()));
    }
    EXPECT_EQ(styled->getBrush().getColor().getRGB(), 0x5A6B7Cu)
        << "the brush 28 of the scheme current when the informer was made";

    styled->setBrushColour(UColor(0x204060u));
    EXPECT_EQ(styled->getBrush().getColor().getRGB(), 0x204060u);
    IPtr<UBrush> own = IPtr<UBrush>::adopt(new UBrush(UColor(0x102030u)));
    styled->setBrush(own.get());
    EXPECT_EQ(&styled->getBrush(), own.get()) << "the brush itself is held";
    // One reference is the test's IPtr, the other is the informer's.
    EXPECT_EQ(own->getRefCount(), 2);
    styled->setBrush(own.get());
    EXPECT_EQ(own->getRefCount(), 2) << "setting the same brush again keeps one reference";
    styled->resetStyle();
    EXPECT_EQ(own->getRefCount(), 1) << "a reset lets the brush go";
    EXPECT_EQ(styled->getBrush().getColor().getRGB(), 0x5A6B7Cu);
}

TEST_F(TreeCellTest, TheBackgroundAndTextAreTheSchemesListColoursUnlessTheBackgroundEqualsTheSelection)
{
    // In the first case list background and selection differ and the background stays white. In
    // the second both are 0x3399FF, and red, 0xFF0000, takes its place.
    struct Case
    {
        uint32_t focus;
        uint32_t list;
        uint32_t selection;
        uint32_t background;
    };
    // As the system colours make them, the focus colour equals the selection colour.
    const Case cases[] = {
        {0x3399FFu, 0xFFFFFFu, 0x3399FFu, 0xFFFFFFu},
        {0x3399FFu, 0x3399FFu, 0x3399FFu, 0xFF0000u},
    };
    for (const Case& c : cases) {
        IPtr<UScheme> scheme = IPtr<UScheme>::adopt(new UScheme());
        scheme->setColor(UScheme::kFocus, UColor(c.focus));
        scheme->setColor(UScheme::kListBack, UColor(c.list));
        scheme->setColor(UScheme::kListFore, UColor(0x101820u));
        scheme->setColor(UScheme::kListSelect, UColor(c.selection));
        IPtr<GTreeInformer> styled;
        {
            USchemeScope scope(scheme.get());
            styled = IPtr<GTreeInformer>::adopt(new GTreeInformer(tree.get()));
        }
        EXPECT_EQ(styled->getColor(GTreeInformer::kBackgroundColor).getRGB(), c.background) << std::hex << c.list;
        EXPECT_EQ(styled->getColor(GTreeInformer::kSelectionColor).getRGB(), c.selection);
        EXPECT_EQ(styled->getColor(GTreeInformer::kTextColor).getRGB(), 0x101820u) << "the list's text colour";
    }
}

TEST_F(TreeCellTest, AClickOnACellWhoseInformerTakesTheRowAwayGoesNoFurther)
{
    informer->removesNotes = true;
    showViewer(GTreeViewerBase::kMultiSelect);
    ASSERT_EQ(viewer->countRows(), 3);
    // Row 2 is selected beforehand, so a click that leaves the selection alone can be told from
    // one that clears it or moves it to row 1.
    ASSERT_TRUE(viewer->setRowSelected(2, true));
    press(viewer, cellPoint(1, kNoteColumn));
    EXPECT_EQ(informer->clicked, std::vector<int32_t>{kNoteColumn});
    EXPECT_EQ(viewer->countRows(), 2);
    EXPECT_EQ(selected(), std::vector<GTreeEntry*>{second}) << "the click selected nothing";
    EXPECT_EQ(viewer->getEditControl(), nullptr);
}

} // namespace
} // namespace vorn
