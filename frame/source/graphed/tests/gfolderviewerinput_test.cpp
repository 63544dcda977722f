// Tests of the folder viewer as a user drives it with the mouse and keys: click, Shift and
// Control selection, a double click that opens a folder in the tree, cell clicks and renames on
// a click, the edit that moves with Tab and the arrows, drops into the shown folder and the
// window told of an activation.
#include "graphed/gfolderviewer.h"

#include "base/tests/testchangehub.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "graphed/tests/nameditems.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/utextedit.h"
#include "graphed/gtreeview.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/menus/gaction.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/udragpack.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// Drives a folder viewer inside a real window with injected presses and keys, then compares the
// selection, the focus, the open edit field and what the informer recorded. A fixture builds a
// tree, an informer over it and viewers on that informer; a test picks or writes one such setup
// before it touches a viewer. Two queues matter for the order of calls: deferred changes have to
// be flushed before one viewer is seen to follow another, and posted messages delivered before an
// edit moved by a typed key is checked. The later tests use an informer that replaces entries in
// the middle of an operation, so they compare Items rather than entry pointers.
constexpr uint8_t kTabKey = 0x09;
constexpr uint8_t kShiftKey = 0x10;
constexpr uint8_t kReturnKey = 0x0D;
constexpr uint8_t kDownKey = 0x28;

// A named data object.
class Item : public CmObject
{
public:
    // The size counts just for the sorting test; elsewhere it stays 0 and an Item is told by its
    // name.
    explicit Item(const char16_t* name, int32_t size = 0) : name(name), size(size) {}
    std::u16string name;
    int32_t size;
};

// Items by name in two columns, the titles and a "Value" column. A click on a Value cell is
// recorded and, with opensValueEdits, opens a text field there.
class CellInformer : public GTreeInformer
{
public:
    explicit CellInformer(GTree* tree) : GTreeInformer(tree) {}

    // The cast is unchecked, so an object handed in here must be an Item.
    FString getTitle(CmObject* object) override { return FString(static_cast<Item*>(object)->name.c_str()); }
    // Room for an icon, none drawn.
    int32_t getObjectIcon(CmObject* object, bool open, UBitmap*& icon) override
    {
        icon = nullptr;
        return 1;
    }
    // Writes the title straight into the Item and updates no entry, so a commit through this
    // informer leaves the tree's entries as they were. RecollectingInformer further down covers
    // the case where they are replaced.
    bool renameEntry(GTreeEntry* entry, const ConstString& text) override
    {
        static_cast<Item*>(entry->getObject())->name = String(text).text16();
        return true;
    }
    // Every move is allowed, so the outcome of a drop turns on the target that the viewer picks.
    bool canMove(CmObject* what, CmObject* target) override { return true; }
    bool canRename(CmObject* object) override { return renames; }
    // While hidden is null every entry passes, as no entry compares equal to null.
    bool filter(GTreeEntry* entry) override { return entry != hidden; }
    // The answer decides what the viewer does next: true means the informer has opened something
    // of its own, false lets the viewer go on, which on a title cell can lead to a rename.
    bool cellClicked(GTreeEntry* entry, int32_t column, CmObject* viewer) override
    {
        // Recorded ahead of the decision, so clicks that the informer declines are counted as
        // well.
        clicks.push_back({entry, column});
        if (column != 1 || !opensValueEdits)
            return false;
        auto* folderViewer = static_cast<GFolderViewer*>(viewer);
        auto* value = new UStringValue(u"7");
        // The rectangle is the same whichever entry was clicked; the tests read the field's text
        // and its column, not its place.
        folderViewer->setEditControl(new UTextEdit(URect(120, 0, 200, 16), 3, value, ConstString(""), -1));
        // Gives up the reference that came with new. This has to follow the construction of the
        // field, which is handed the value.
        value->release();
        return true;
    }

    // A sorted folder orders its Items by the sorting column: 1 the size, else the name.
    int32_t compare(const GTreeEntry* a, const GTreeEntry* b) override
    {
        // The flag is sticky: one comparison under the wait cursor sets it, and nothing here
        // clears it. A test that wants to watch one sort resets it first.
        if (UDesktop* desktop = UDesktop::peek(); desktop && desktop->isWaitCursor())
            sortedUnderWaitCursor = true;
        const auto* first = static_cast<Item*>(a->getObject());
        const auto* second = static_cast<Item*>(b->getObject());
        // The column is asked of the first entry's parent alone, so both entries must be siblings.
        // By size, Kick (3) against Snare (1) gives 1 and Snare goes first. The direction is not
        // looked at here: the order is always ascending and the reversal is up to the caller.
        if (a->getParentEntry()->getSortColumn() == 1)
            return first->size < second->size ? -1 : (first->size > second->size ? 1 : 0);
        return first->name.compare(second->name) < 0 ? -1 : (first->name == second->name ? 0 : 1);
    }
    // The Name and Size columns for every folder.
    bool getColumns(CmObject* object, UColumnList& columns, bool forFolder) override
    {
        // Each request is noted, even when the columns are already there, so a test can tell how
        // often and for what the viewer asked.
        columnsAskedFor.push_back(object);
        // Adding just to an empty list keeps a second showing of a folder from doubling the
        // columns. Name covers 0 to 110 and Size 110 to 200, which is what the x positions of the
        // header presses rely on.
        if (columns.getColumnCount() == 0) {
            columns.addColumn(110, ConstString("Name"));
            columns.addColumn(90, ConstString("Size"));
        }
        // Claims the columns for a folder viewer and declines for any other asker.
        return forFolder;
    }

    // Entry and column of each click in the order they came. The entries are plain pointers, so
    // they are good for comparing while the tree stands.
    std::vector<std::pair<GTreeEntry*, int32_t>> clicks;
    std::vector<CmObject*> columnsAskedFor;
    bool opensValueEdits = false;
    bool renames = true;
    // The entry the rows leave out.
    GTreeEntry* hidden = nullptr;
    bool sortedUnderWaitCursor = false;
};

// Counts the changes an object announces.
class ChangeCounter : public CmObject
{
public:
    // Counts every message alike, whatever its kind, so a test can ask for at least one change but
    // not for a particular one.
    void onChanged(CmObject* changedObject, int32_t message) override { ++changes; }
    int32_t changes = 0;
};

// Records what its change handler hears: the tag and state of values, with the message.
class ListeningWindow : public UWindow
{
public:
    explicit ListeningWindow(const URect& frame) : UWindow(frame, ConstString("test")) {}
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        // The null test covers changes announced without an object, and the type test guards the
        // cast below.
        if (changedObject && changedObject->isTypeOf("UValue", true)) {
            auto* value = static_cast<UValue*>(changedObject);
            // The sign carries the state: message 1 from a value with tag 1 is kept as {1, 1} when
            // the value is on and as {1, -1} when it is off.
            heard.push_back({value->getTag(), value->hasFlag(UValue::kStateOn) ? message : -message});
        }
        // Passed on in every case, so that listening does not take the change away from the window
        // itself.
        UWindow::onChanged(changedObject, message);
    }
    std::vector<std::pair<int32_t, int32_t>> heard;
};

// Root > A > (B > C, D), E of plain folders; the tree viewer on the left of the window, the
// folder viewer that follows it on the right.
class FolderInputTest : public controltest::ControlTest
{
protected:
    // Swaps the window made by the base class for one that listens. The old one is released before
    // the pointer is overwritten, and the new one is 300 by 200, the room that the viewers' frames
    // in show() are laid out for.
    void SetUp() override
    {
        ControlTest::SetUp();
        window_->release();
        window_ = new ListeningWindow(URect(kWindowLeft, kWindowTop, kWindowLeft + 300, kWindowTop + 200));
    }
    // The base class tears down first and the informer and the tree go afterwards, since the
    // viewers were built on the informer and the informer on the tree.
    void TearDown() override
    {
        ControlTest::TearDown();
        informer = nullptr;
        tree = nullptr;
    }
    void folders(uint32_t folderFlags = 0)
    {
        // With A shown, the rows are B at 0 and D at 1; C is a child of B and has no row of its
        // own.
        tree = IPtr<GTree>::adopt(new GTree(ConstString(u"Root"), nullptr, 0));
        informer = IPtr<GTreeInformer>::adopt(new GTreeInformer(tree.get()));
        GTreeEntry* root = tree->getRoot();
        a = tree->addFolder(root, ConstString(u"A"));
        b = tree->addFolder(a, ConstString(u"B"));
        c = tree->addFolder(b, ConstString(u"C"));
        d = tree->addFolder(a, ConstString(u"D"));
        e = tree->addFolder(root, ConstString(u"E"));
        show(folderFlags);
        // Selecting A in the tree viewer is what brings the folder viewer to A. That step is a
        // deferred change, so the flush has to come before a test looks at the rows.
        treeViewer->showEntry(a, false, false, true);
        controller().flushDeferred();
    }
    // Items under the root, shown in the folder viewer alone.
    void items(std::initializer_list<const char16_t*> names, uint32_t folderFlags = 0)
    {
        tree = IPtr<GTree>::adopt(new GTree(ConstString(u"Root"), nullptr, GTree::kReferencesObjects));
        cells = IPtr<CellInformer>::adopt(new CellInformer(tree.get()));
        // Both pointers hold the same informer: cells gives the tests its switches and records,
        // informer is what show() builds the viewers on. Both must be set before show() is called.
        informer = cells;
        for (const char16_t* name : names) {
            // The Items are kept in the order of their entries, so objects[1] belongs to the
            // root's sub-entry 1. That holds because this tree is made without sorting.
            objects.push_back(IPtr<Item>::adopt(new Item(name)));
            tree->addEntry(tree->getRoot(), objects.back().get());
        }
        show(folderFlags);
        // The root is shown directly, without a selection in the tree viewer, so no flush is
        // needed.
        folderViewer->showFolder(tree->getRoot());
    }
    void show(uint32_t folderFlags)
    {
        // The order is fixed: the folder viewer takes the tree viewer in its constructor and
        // follows its selection from then on. Points given in the folder viewer's own coordinates
        // run from 0 to 200 across.
        treeViewer = new GTreeViewer(URect(0, 0, 100, 200), informer.get(), 0);
        ControlTest::show(treeViewer);
        folderViewer = new GFolderViewer(URect(100, 0, 300, 200), treeViewer);
        ControlTest::show(folderViewer);
        if (folderFlags)
            folderViewer->setViewerFlag(folderFlags, true);
    }
    void twoColumns()
    {
        // Column 0 takes 0 to 110 and column 1 takes 110 to 200, so the presses at x = 150 in the
        // tests fall on the Value cell.
        IPtr<UColumnList> columns = IPtr<UColumnList>::adopt(new UColumnList(3));
        columns->addColumn(110, ConstString("Name"));
        columns->addColumn(90, ConstString("Value"));
        folderViewer->setColumnList(columns.get());
    }
    // Margin and row top are read from the viewer when the point is asked for, so the folder must
    // be showing by then.
    UPoint iconOf(int32_t row) const { return UPoint(folderViewer->getLeftMargin() + 5, folderViewer->rowTop(row) + 8); }
    // Far enough to the right to be past the icon and still inside the first column. A press here
    // can start a rename, a press at iconOf() cannot.
    UPoint titleOf(int32_t row) const { return UPoint(folderViewer->getLeftMargin() + 40, folderViewer->rowTop(row) + 8); }
    void clickAt(const UPoint& point) { press(folderViewer, point); }
    void doubleClickAt(const UPoint& point)
    {
        // The double-click wait reads the pointer from the loop: it stays on the first press.
        loop().mouse = toScreen(folderViewer, point);
        // The release and the second press are queued to arrive while the viewer is still handling
        // the first press, which is where it waits to see whether a double click follows.
        press(folderViewer, point, {button(false), button(true)});
    }
    // Goes through the display and not to the viewer's keyDown(), so the key reaches whichever
    // view has the focus, an open edit field included. The character travels with the press alone,
    // so one call enters it once.
    void typeKey(uint8_t virtualKey, char32_t character = 0)
    {
        display().injectKey(virtualKey, true, character);
        display().injectKey(virtualKey, false, 0);
    }
    // The entries come in the order in which they were selected, not in row order, so comparisons
    // against this list depend on that order.
    std::vector<GTreeEntry*> selected() { return folderViewer->getTreeSelection()->getEntries(); }
    std::u16string fieldText() const
    {
        // No control and a control of another kind give the same marker, which shows up in a
        // failure message instead of a crash.
        UView* control = folderViewer->getEditControl();
        if (!control || !control->isTypeOf("UTextEdit", true))
            return u"(none)";
        String text;
        static_cast<UTextEdit*>(control)->getText(text);
        return std::u16string(text.text16());
    }
    // A typed key that commits or moves an edit finishes its work in a posted message; without
    // this call a test would still see the old field.
    void idle() { FMessenger::instance()->deliverPostedMessages(); }
    // The viewer's answer to "Interpret" or "CanInterpret" of "Edit"/"Rename".
    static int64_t renameCommand(GTreeViewerBase* viewer, const char* id)
    {
        // Takes the base class of the viewers. In these tests the answer is 1 when the rename can
        // start or has started and 0 when it is refused. The action and the message live until
        // notify() has returned.
        IPtr<GAction> rename = IPtr<GAction>::adopt(new GAction("Edit", "Rename"));
        IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage(id));
        message->setObject("Action", rename.get(), false);
        return viewer->notify(message.get());
    }
    // The cast holds because SetUp() has put a ListeningWindow in the place of the base class's
    // window.
    ListeningWindow* window() const { return static_cast<ListeningWindow*>(window_); }

    // Tests that ran before may have left no change hub installed: the viewers' deferred changes
    // go to the process-wide one.
    test::ScopedChangeHub hub_;
    IPtr<GTree> tree;
    IPtr<GTreeInformer> informer;
    IPtr<CellInformer> cells;
    // Keeps the Items alive beside the tree, so that their names can still be read after an entry
    // has left it.
    std::vector<IPtr<Item>> objects;
    GTreeViewer* treeViewer = nullptr;
    // Set by show() alone. A test that adds its own viewers leaves it null and must keep away from
    // the helpers that use it, such as clickAt(), selected() and fieldText().
    GFolderViewer* folderViewer = nullptr;
    // The five entries are set by folders() alone and stay null with every other setup.
    GTreeEntry* a = nullptr;
    GTreeEntry* b = nullptr;
    GTreeEntry* c = nullptr;
    GTreeEntry* d = nullptr;
    GTreeEntry* e = nullptr;
};

TEST_F(FolderInputTest, ClicksSelectAndShiftAndControlExtendTheSelection)
{
    folders();
    ASSERT_EQ(folderViewer->getFolder(), a);
    clickAt(titleOf(1));
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{d}));
    EXPECT_EQ(folderViewer->getFocus(), d);
    holdModifiers(UModifier::kShift);
    clickAt(titleOf(0));
    // The Shift click extends from D up to B, and B is appended behind D: the list keeps the order
    // of selecting.
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{d, b}));
    holdModifiers(UModifier::kCtrl);
    clickAt(titleOf(1));
    // Control toggles the row under the pointer. D was selected, so it leaves and B remains.
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{b}));
    holdModifiers(0);
    clickAt(titleOf(1));
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{d}));
    EXPECT_EQ(folderViewer->getFolder(), a) << "single clicks leave the shown folder";
}

TEST_F(FolderInputTest, DraggingOverTheRowsSelectsTheRangeButShiftClicksDoNotFollowThePointer)
{
    folders();
    tree->addFolder(a, ConstString(u"F"));
    // Showing A again gives the rows B, D and F as 0, 1 and 2.
    folderViewer->showFolder(a);
    ASSERT_EQ(folderViewer->countRows(), 3);
    GTreeEntry* f = a->getLastSubEntry();
    // The pointer runs down to row 2 and comes back to row 1. The range follows it both ways, so F
    // is covered for a moment and has to be let go again.
    press(folderViewer, titleOf(0), {moveTo(folderViewer, titleOf(2)), moveTo(folderViewer, titleOf(1))});
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{b, d}));
    EXPECT_EQ(folderViewer->getFocus(), d);

    holdModifiers(UModifier::kShift);
    // The pointer moves on to row 0 after the press. Had the range followed it there, F would not
    // be part of the selection.
    press(folderViewer, titleOf(2), {moveTo(folderViewer, titleOf(0))});
    holdModifiers(0);
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{b, d, f})) << "the Shift range ends at the pressed row";
}

TEST_F(FolderInputTest, ADoubleClickOnAFolderOpensItInTheTreeAndListsItsChildren)
{
    folders();
    ASSERT_EQ(folderViewer->getFolder(), a);
    // Row 0 is B. The double click selects B in the tree viewer, and the folder viewer then
    // follows that selection as it does any other, so the flush is needed before its rows are
    // checked.
    doubleClickAt(iconOf(0));
    controller().flushDeferred();
    EXPECT_EQ(treeViewer->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{b}));
    EXPECT_EQ(treeViewer->getCurrentFolder(), b);
    EXPECT_EQ(folderViewer->getFolder(), b);
    ASSERT_EQ(folderViewer->countRows(), 1);
    EXPECT_EQ(folderViewer->getFocus(), c);
}

TEST_F(FolderInputTest, WithNotifyActivateADoubleClickTellsTheWindowInstead)
{
    folders(GTreeViewerBase::kNotifyActivate);
    doubleClickAt(iconOf(0));
    controller().flushDeferred();
    // Exactly one notice for the whole double click: tag 1, message 1, with the value on. The
    // first of the two presses on its own tells the window nothing.
    EXPECT_EQ(window()->heard, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
    EXPECT_EQ(folderViewer->getFolder(), a) << "the folder is not opened";

    // Return and the keypad Enter tell the window too and leave the key unused.
    for (uint8_t type : {UKeyType::kReturn, UKeyType::kEnter})
        EXPECT_FALSE(folderViewer->keyDown(UKeyCode(0, type, 0))) << int(type);
    // One from the double click and one from each of the two keys.
    EXPECT_EQ(window()->heard.size(), 3u);
}

TEST_F(FolderInputTest, AClickOnTheTitleOfAnObjectRenamesItAndOnTheIconOnlySelects)
{
    items({u"Kick", u"Snare"});
    // Leaves Snare selected, so the click on its title that follows meets a row that is already
    // chosen.
    clickAt(iconOf(1));
    EXPECT_EQ(selected().size(), 1u);
    EXPECT_EQ(folderViewer->getEditControl(), nullptr) << "the icon is the drag handle";
    clickAt(titleOf(1));
    EXPECT_EQ(fieldText(), u"Snare");
    // For capital letters the virtual key code equals the character code, so one number can serve
    // as both; hence the upper case text. The typed letters replace the old title, which the field
    // holds selected.
    for (char letter : std::string("HAT"))
        typeKey(uint8_t(letter), char32_t(letter));
    typeKey(kReturnKey);
    idle();
    EXPECT_EQ(objects[1]->name, u"HAT");
    EXPECT_EQ(folderViewer->getEditControl(), nullptr);
    // The informer was asked for the title cell at each click first.
    EXPECT_EQ(cells->clicks, (std::vector<std::pair<GTreeEntry*, int32_t>>(2, {tree->getRoot()->getSubEntry(1), 0})));
}

TEST_F(FolderInputTest, ACellClickOpensTheInformersEditAndAPressAfterTheSelectionMovedOnlyEndsIt)
{
    items({u"Kick", u"Snare"});
    twoColumns();
    cells->opensValueEdits = true;
    GTreeEntry* kick = tree->getRoot()->getSubEntry(0);
    GTreeEntry* snare = tree->getRoot()->getSubEntry(1);
    // Lies in the Value column, so the informer opens its own field and returns true, and no
    // rename follows.
    clickAt(UPoint(150, folderViewer->rowTop(0) + 8));
    EXPECT_EQ(cells->clicks, (std::vector<std::pair<GTreeEntry*, int32_t>>{{kick, 1}}));
    EXPECT_EQ(fieldText(), u"7");
    EXPECT_EQ(folderViewer->getEditColumn(), 1);

    // A click in another row ends the edit and opens that row's cell.
    clickAt(UPoint(150, folderViewer->rowTop(1) + 8));
    // One press did both: it ended Kick's edit and counted as a click on Snare's cell.
    EXPECT_EQ(cells->clicks, (std::vector<std::pair<GTreeEntry*, int32_t>>{{kick, 1}, {snare, 1}}));
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{snare}));
    EXPECT_EQ(fieldText(), u"7");

    // The selection moved away from the edited row meanwhile: the press only ends the edit.
    ASSERT_TRUE(folderViewer->showEntry(kick, false, false, true));
    clickAt(UPoint(150, folderViewer->rowTop(1) + 8));
    // The focus is on Kick while the edit still belongs to Snare. The press is used up by ending
    // that edit: no third click is recorded and the selection does not go to the pressed row.
    EXPECT_EQ(folderViewer->getEditControl(), nullptr);
    EXPECT_EQ(cells->clicks.size(), 2u);
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{kick}));

    clickAt(UPoint(150, folderViewer->rowTop(1) + 8));
    EXPECT_EQ(cells->clicks.size(), 3u) << "the next press is a click again";
}

TEST_F(FolderInputTest, AskingWhetherRenameIsEnabledLeavesTheOpenCellEditAlone)
{
    items({u"Kick", u"Snare"});
    twoColumns();
    cells->opensValueEdits = true;
    clickAt(UPoint(150, folderViewer->rowTop(0) + 8));
    ASSERT_EQ(fieldText(), u"7");
    // The question has to be answered without trying the rename out, since trying would end the
    // open edit.
    EXPECT_EQ(renameCommand(folderViewer, "CanInterpret"), 1) << "the rename could start";
    EXPECT_EQ(fieldText(), u"7") << "the value edit stays open and no title field opens";
    EXPECT_EQ(renameCommand(folderViewer, "Interpret"), 1);
    EXPECT_EQ(fieldText(), u"Kick") << "the command itself ends the value edit and opens the title";
}

TEST_F(FolderInputTest, ARenameThatCannotStartLeavesTheOpenCellEditAlone)
{
    items({u"Kick", u"", u"Snare"});
    twoColumns();
    cells->opensValueEdits = true;
    GTreeEntry* root = tree->getRoot();
    // Each case names one ground for refusing and the row it concerns. Calling refuse with true
    // puts the ground in place and with false takes it away, so that no case leaks into the next
    // one.
    struct Case
    {
        const char* refusal;
        int32_t row;
        std::function<void(bool)> refuse;
    };
    const std::vector<Case> cases = {
        {"the informer allows no renaming", 0,
         [&](bool on) {
             // The flags are read afresh on each call and just the one bit is changed, so the
             // informer's other flags survive.
             const int32_t flags = cells->getInformerFlags();
             cells->setInformerFlags(on ? flags | 0x1 : flags & ~0x1);
         }},
        {"the entry has no title", 1, [](bool) {}},
        {"the entry is not editable", 0, [&](bool on) { root->getSubEntry(0)->setFlag(GTreeEntry::kEditable, !on); }},
        {"the informer refuses the object", 2, [&](bool on) { cells->renames = !on; }},
        {"the focus entry has no row", 0, [&](bool on) { cells->hidden = on ? root->getSubEntry(0) : nullptr; }},
    };
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.refusal);
        // The cell edit is opened before the ground for refusing is put in place. For the hidden
        // entry this order is needed: without a row there would be nothing to click.
        clickAt(UPoint(150, folderViewer->rowTop(refused.row) + 8));
        ASSERT_EQ(fieldText(), u"7");
        ASSERT_EQ(folderViewer->getFocus(), root->getSubEntry(refused.row));
        refused.refuse(true);
        for (const char* id : {"CanInterpret", "Interpret"}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(renameCommand(folderViewer, id), 0);
            EXPECT_EQ(fieldText(), u"7") << "the value edit stays open";
        }
        // Ends the edit by hand while the refusal still holds, so the next case begins with no
        // field open.
        folderViewer->setEditControl(nullptr);
        refused.refuse(false);
    }
    // No refused command wrote a title.
    EXPECT_EQ(objects[0]->name, u"Kick");
    EXPECT_EQ(objects[2]->name, u"Snare");
}

TEST_F(FolderInputTest, TabAndTheArrowsMoveTheOpenEditRoundTheCells)
{
    items({u"Kick", u"Snare", u"Hat"});
    twoColumns();
    cells->opensValueEdits = true;
    GTreeEntry* root = tree->getRoot();
    // Return on the first row: the informer declines the title cell, the rename opens.
    folderViewer->takeFocus();
    // Puts selection and focus on the first row, so the Return that follows has a known row to act
    // on.
    ASSERT_TRUE(folderViewer->showEntry(root->getSubEntry(0), false, false, true));
    ASSERT_TRUE(folderViewer->keyDown(UKeyCode(0, UKeyType::kReturn, 0)));
    ASSERT_EQ(fieldText(), u"Kick");

    struct Step
    {
        UKeyCode key;
        GTreeEntry* entry;
        int32_t column;
        const char16_t* field;
    };
    // The path over three rows and two columns: Tab goes from title to value, then on to the next
    // row's title. Down keeps the column and goes from the last row round to the first. Shift+Tab
    // in the very first cell goes back to the very last one, and Up keeps column 1.
    const Step steps[] = {
        {UKeyCode(0, UKeyType::kTab, 0), root->getSubEntry(0), 1, u"7"},
        {UKeyCode(0, UKeyType::kTab, 0), root->getSubEntry(1), 0, u"Snare"},
        {UKeyCode(0, UKeyType::kDown, 0), root->getSubEntry(2), 0, u"Hat"},
        {UKeyCode(0, UKeyType::kDown, 0), root->getSubEntry(0), 0, u"Kick"},
        // Shift+Tab in the first cell of the first row: the last cell of the last row.
        {UKeyCode(0, UKeyType::kTab, UModifier::kShift), root->getSubEntry(2), 1, u"7"},
        {UKeyCode(0, UKeyType::kUp, 0), root->getSubEntry(1), 1, u"7"},
    };
    // Every Value field reads 7, so the text alone cannot tell the rows apart; the focus entry and
    // the edit column are checked with it.
    for (const Step& step : steps) {
        ASSERT_TRUE(folderViewer->keyDown(step.key));
        // The key ends the old edit, and the new one is open once the posted messages have been
        // delivered.
        idle();
        EXPECT_EQ(folderViewer->getFocus(), step.entry);
        EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{step.entry}));
        EXPECT_EQ(folderViewer->getEditColumn(), step.column);
        EXPECT_EQ(fieldText(), step.field);
    }
    ASSERT_TRUE(folderViewer->keyDown(UKeyCode(0, UKeyType::kPageDown, 0)));
    EXPECT_EQ(folderViewer->getEditControl(), nullptr) << "Page Down only ends the edit";
    // The last step left the edit in row 1, and the focus stays there: Page Down is used for
    // closing the field and does not move on.
    EXPECT_EQ(folderViewer->getFocus(), root->getSubEntry(1));
    EXPECT_FALSE(folderViewer->keyDown(UKeyCode(0, UKeyType::kTab, 0))) << "Tab without an edit is not used";
}

TEST_F(FolderInputTest, KeysTypedIntoTheOpenFieldReachTheViewer)
{
    items({u"Kick", u"Snare"});
    folderViewer->takeFocus();
    // No row was chosen beforehand. Return opens Kick, so showing the folder has put the focus on
    // its first row.
    ASSERT_TRUE(folderViewer->keyDown(UKeyCode(0, UKeyType::kReturn, 0)));
    ASSERT_EQ(fieldText(), u"Kick");
    // Typed into the field that has the focus, not handed to the viewer: the field has to pass on
    // the keys that move the edit.
    typeKey(kDownKey);
    idle();
    EXPECT_EQ(fieldText(), u"Snare");
    // Shift goes down before Tab and up after it as a key of its own. The titles are the single
    // column here, so one cell back from Snare is the row above, Kick.
    display().injectKey(kShiftKey, true, 0);
    typeKey(kTabKey);
    display().injectKey(kShiftKey, false, 0);
    idle();
    EXPECT_EQ(fieldText(), u"Kick");
}

TEST_F(FolderInputTest, DropsBesideTheRowsAndIntoAnEmptyFolderGoToTheShownFolder)
{
    tree = IPtr<GTree>::adopt(new GTree(ConstString(u"Root"), nullptr, GTree::kReferencesObjects));
    informer = IPtr<GTreeInformer>::adopt(new CellInformer(tree.get()));
    GTreeEntry* empty = tree->addFolder(tree->getRoot(), ConstString(u"Empty"));
    show(0);
    folderViewer->showFolder(empty);
    ASSERT_EQ(folderViewer->countRows(), 0);
    EXPECT_EQ(folderViewer->getDropTarget(), empty);

    // Hides the fixture's loop() for the rest of this test.
    IPtr<Item> loop = IPtr<Item>::adopt(new Item(u"Loop"));
    IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(loop.get(), treeViewer, 0));
    // The folder has no rows, so the point of row 0 hits nothing and the shown folder takes the
    // object.
    EXPECT_EQ(folderViewer->drop(titleOf(0), pack.get()), 2);
    ASSERT_EQ(empty->countSubEntries(), 1);
    EXPECT_EQ(empty->getSubEntry(0)->getObject(), loop.get());

    // A row under the pointer takes the drop itself.
    informer->setHighlighted(empty->getSubEntry(0));
    EXPECT_EQ(folderViewer->getDropTarget(), empty->getSubEntry(0));
    // The highlighted entry decides the target. The root is not a row of this viewer, so it must
    // not draw the drop away from the shown folder.
    informer->setHighlighted(tree->getRoot());
    EXPECT_EQ(folderViewer->getDropTarget(), empty) << "the root stands for the shown folder";
    informer->setHighlighted(nullptr);
}

TEST_F(FolderInputTest, TheInformerSetsUpTheColumnsAndClicksOnTheHeaderSortTheFolder)
{
    tree = IPtr<GTree>::adopt(new GTree(ConstString(u"Root"), nullptr, GTree::kReferencesObjects | GTree::kSortsChildren));
    cells = IPtr<CellInformer>::adopt(new CellInformer(tree.get()));
    informer = cells;
    // The sizes are chosen so that the order by size (Snare, Hat, Kick) differs from both the
    // order by name (Hat, Kick, Snare) and the order of adding.
    for (auto [name, size] : {std::pair{u"Kick", 3}, std::pair{u"Snare", 1}, std::pair{u"Hat", 2}}) {
        objects.push_back(IPtr<Item>::adopt(new Item(name, size)));
        tree->addEntry(tree->getRoot(), objects.back().get());
    }
    auto* view = new GFolderView(URect(0, 0, 300, 200), informer.get(), int32_t(UScrollView::kHeader));
    ControlTest::show(view);
    GFolderViewer* viewer = view->getFolderViewer();
    UColumnList* columns = viewer->getColumnList();
    ASSERT_NE(columns, nullptr);
    // A press on the header sorts because the list is marked as sortable.
    columns->setFlag(UColumnList::kSortable, true);
    IPtr<ChangeCounter> counter = IPtr<ChangeCounter>::adopt(new ChangeCounter);
    // Attached before the folder is shown, since that is when the informer fills the list.
    FObject::addDependent(columns, counter.get());

    viewer->showFolder(tree->getRoot());
    EXPECT_EQ(cells->columnsAskedFor, (std::vector<CmObject*>{tree->getRoot()})) << "the folder without object";
    EXPECT_EQ(columns->getColumnCount(), 2);
    EXPECT_GE(counter->changes, 1) << "the list announced its new columns";
    // The counter is local to this test, so it is detached from the list before it goes out of
    // scope.
    FObject::removeDependent(columns, counter.get());

    // Reads the names through the viewer's own row iterator and not from the tree, so the result
    // is the order in which the rows are displayed. The iterator may be null, which gives an empty
    // list.
    auto names = [&] {
        std::vector<std::u16string> out;
        std::unique_ptr<GTreeIterator> walk(viewer->newRowIterator());
        for (; walk && !walk->done(); walk->next())
            out.push_back(static_cast<Item*>(walk->getCurrent()->getObject())->name);
        return out;
    };
    UView* header = view->getHeader();
    ASSERT_NE(header, nullptr);
    // The two points are in header coordinates: 150 falls between 110 and 200, the Size column,
    // and 40 falls into Name.
    const UPoint sizeTitle(150, header->getHeight() / 2);
    const UPoint nameTitle(40, header->getHeight() / 2);
    // Earlier sorting may have set the flag, so it is cleared to make it speak for the next press
    // alone.
    cells->sortedUnderWaitCursor = false;
    press(header, sizeTitle);
    EXPECT_EQ(columns->getSortingColumn(), 1);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Snare", u"Hat", u"Kick"})) << "by size";
    EXPECT_TRUE(cells->sortedUnderWaitCursor) << "the wait cursor shows while the folder sorts";
    EXPECT_FALSE(UDesktop::instance()->isWaitCursor()) << "and goes afterwards";
    // A second press on the column that already sorts turns the order round; the comparison is the
    // same and the sign of the sort key says which way it is read.
    press(header, sizeTitle);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Kick", u"Hat", u"Snare"})) << "the other way round";
    EXPECT_LT(tree->getRoot()->getSortKey(), 0);
    press(header, nameTitle);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Hat", u"Kick", u"Snare"})) << "by name";
    // A press on another column starts ascending again although the last order was reversed.
    // Column 0 ascending gives the key 1.
    EXPECT_EQ(tree->getRoot()->getSortKey(), 1);

    // A folder shown again keeps the key it has: the list's key equals it, nothing resorts.
    objects[0]->name = u"Bass";
    viewer->showFolder(tree->getRoot());
    // A new sort would have put Bass in front of Hat. It stays where Kick was.
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Hat", u"Bass", u"Snare"}));
}

TEST_F(FolderInputTest, TheTitleLineDrawsItsTextInsideItsInsetContentArea)
{
    folders();
    auto* title = new GFolderTitleView(URect(0, 150, 300, 170), folderViewer);
    ControlTest::show(title);
    ASSERT_EQ(std::u16string(String(title->getName()).text16()), u"Root\\A");
    UScheme* scheme = title->getScheme();
    ASSERT_NE(scheme, nullptr);
    // Pending changes are flushed before the redraw, so the pixels read afterwards show the final
    // state.
    controller().flushDeferred();
    window_->redraw();
    auto pixel = [&](int32_t x, int32_t y) {
        return painttest::viewPixel(title, x, y);
    };
    // The background between the frame and the text, read in the middle of the line.
    const uint32_t background = pixel(title->getWidth() - 10, 10);
    // Goes through the columns from the left, checking rows 4 to 15 of the 20 in each, and stops
    // at the first pixel that is not background. The margin of 4 on each side keeps the frame from
    // being taken for text.
    int32_t firstInk = -1;
    for (int32_t x = 4; x < title->getWidth() - 4 && firstInk < 0; ++x)
        for (int32_t y = 4; y < title->getHeight() - 4; ++y)
            if (pixel(x, y) != background) {
                firstInk = x;
                break;
            }
    ASSERT_GE(firstInk, 0) << "the text is drawn";
    EXPECT_GE(firstInk, scheme->getMetric(0) + 2) << "the text starts inside the content area";
    // Leaves the first letter up to two pixels beyond the start of the text: with a metric of 2
    // the ink would have to begin at 4, 5 or 6.
    EXPECT_LE(firstInk, scheme->getMetric(0) + 4);
}

TEST_F(FolderInputTest, ATransparentTreeViewLetsTheBackgroundThrough)
{
    tree = IPtr<GTree>::adopt(new GTree(ConstString(u"Root"), nullptr, 0));
    informer = IPtr<GTreeInformer>::adopt(new GTreeInformer(tree.get()));
    informer->setColor(GTreeInformer::kBackgroundColor, UColor(0x123456u));
    auto* backdrop = new controltest::BackdropView(URect(0, 0, 300, 200));
    ControlTest::show(backdrop);
    // Runs the same view with and without the flag, so the opaque pass shows that the point read
    // is one the view paints itself.
    for (uint32_t flags : {0u, uint32_t(GTreeViewerBase::kTransparent)}) {
        auto* view = new GTreeView(URect(10, 10, 110, 110), informer.get(), flags, 0);
        backdrop->addView(view);
        controller().flushDeferred();
        window_->redraw();
        // Near the lower edge of a view 100 high, well below the one row that the root can take
        // up. localToWindow() changes the point in place.
        UPoint at(50, 90);
        view->localToWindow(at);
        const uint32_t below = painttest::windowPixel(window_, at.x, at.y);
        // Inside the backdrop but outside the view, which begins at 10, 10. The comparison takes
        // the backdrop to look the same at both points.
        UPoint outside(5, 5);
        backdrop->localToWindow(outside);
        const uint32_t around = painttest::windowPixel(window_, outside.x, outside.y);
        if (flags)
            EXPECT_EQ(below, around) << "below the rows the backdrop shows";
        else
            EXPECT_EQ(below, 0x123456u) << "the informer's background";
        // Taking the view out of its parent leaves a reference with the caller, which the next
        // line gives up. The second pass then finds the backdrop empty again.
        backdrop->removeView(view);
        view->release();
    }
}

using NamedItem = itemtest::Item;

// Items by name with the Items inside them; remembers the selection and the focus by their Items
// across a re-collection, and collects the folder of a renamed Item anew as it renames it, as an
// informer does whose data announces every change at once (without collectsOnRename it updates
// only the renamed Item's entry).
class RecollectingInformer : public itemtest::NamedItemInformer
{
public:
    using NamedItemInformer::NamedItemInformer;

    bool renameEntry(GTreeEntry* entry, const ConstString& text) override
    {
        // The name is written before any update, so the entries collected below already carry the
        // new title.
        static_cast<NamedItem*>(entry->getObject())->name = String(text).text16();
        ++renames;
        if (collectsOnRename)
            updateEntry(entry->getParentEntry(), true, true);
        else
            updateEntry(entry, true, false);
        return true;
    }
    void saveSelection(const GTreeSelection& selection, std::vector<IPtr<CmObject>>& list) override
    {
        // Saves the objects behind the entries, since the entries themselves are replaced when the
        // folder is collected again.
        for (GTreeEntry* entry : selection.getEntries())
            list.push_back(IPtr<CmObject>(entry->getObject()));
    }
    // Without keysFocus the focus is kept as a plain informer keeps it: by its row.
    IPtr<CmObject> getFocusKey(GTreeEntry* focus) override
    {
        return keysFocus ? IPtr<CmObject>(focus->getObject()) : GTreeInformer::getFocusKey(focus);
    }
    // Looks the key up among the entries that stand now. The entry the viewer offers as a second
    // argument is not used.
    GTreeEntry* findFocusEntry(CmObject* key, GTreeEntry*) override { return getTree()->findEntryOf(key); }
    void restoreSelection(GTreeEntry*, GTreeSelection& selection, const std::vector<IPtr<CmObject>>& list) override
    {
        // Looks each saved object up again. As the key is the object and not its name, an Item
        // renamed in between is still found.
        for (const IPtr<CmObject>& object : list)
            selection.add(getTree()->findEntryOf(object.get()));
    }

    // With dropsClicked, a cell click takes the clicked Item out of its folder and collects the
    // folder anew, opening nothing.
    bool cellClicked(GTreeEntry* entry, int32_t, CmObject*) override
    {
        // The root has no folder to be taken out of, so a click on it changes nothing.
        if (!dropsClicked || !entry->getObject() || !entry->getParentEntry())
            return false;
        GTreeEntry* folder = entry->getParentEntry();
        auto& children = static_cast<NamedItem*>(folder->getObject())->children;
        auto it = std::find_if(children.begin(), children.end(),
                               [entry](const IPtr<NamedItem>& child) { return child.get() == entry->getObject(); });
        if (it == children.end())
            return false;
        // Comes before the erase, which might otherwise drop the last reference to an Item that
        // the clicked entry still names.
        dropped.push_back(*it);
        children.erase(it);
        updateEntry(folder, true, true);
        // Answers that nothing was opened, which normally sends the viewer on to its own rename.
        // The viewer has to notice by itself that the clicked row is gone.
        return false;
    }

    // Lets the tests show that an open rename is committed once, even when that commit sets off a
    // second collection inside the first.
    int32_t renames = 0;
    bool collectsOnRename = true;
    bool keysFocus = true;
    bool dropsClicked = false;
    // The Items taken out, kept alive while old entries may still name them.
    std::vector<IPtr<NamedItem>> dropped;
};

// Top > Folder > A, B, C under a RecollectingInformer, with standalone folder viewers on the
// folder.
class FolderRecollectionTest : public FolderInputTest
{
protected:
    void SetUp() override
    {
        FolderInputTest::SetUp();
        top = IPtr<NamedItem>::adopt(new NamedItem(u"Top"));
        top->children.push_back(IPtr<NamedItem>::adopt(new NamedItem(u"Folder")));
        // A plain pointer into the children of Top, good for as long as top is held and the folder
        // stays in it.
        folderItem = top->children.back().get();
        for (const char16_t* name : {u"A", u"B", u"C"})
            folderItem->children.push_back(IPtr<NamedItem>::adopt(new NamedItem(name)));
        tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), 0));
        recollecting = IPtr<RecollectingInformer>::adopt(new RecollectingInformer(tree.get()));
        informer = recollecting;
        tree->setOpen(tree->getRoot(), true);
        // Looked up after the root has been opened. The tests collect the folder's children anew
        // and not the root's, so this entry stays the same throughout while those below it are
        // replaced.
        folderEntry = tree->findEntryOf(folderItem);
    }
    void TearDown() override
    {
        // This extra reference goes first, so that the base class lets go of the last one the
        // fixture holds.
        recollecting = nullptr;
        FolderInputTest::TearDown();
    }
    // A folder viewer on the folder, in the window from x over the width.
    GFolderViewer* addViewer(int32_t x, int32_t width)
    {
        // Built on the informer and not on a tree viewer, so no selection elsewhere moves it to
        // another folder and several can stand side by side.
        auto* viewer = new GFolderViewer(URect(x, 0, x + width, 200), informer.get());
        ControlTest::show(viewer);
        viewer->showFolder(folderEntry);
        return viewer;
    }
    static std::vector<std::u16string> selectedNames(GFolderViewer* viewer)
    {
        std::vector<std::u16string> names;
        for (GTreeEntry* entry : viewer->getTreeSelection()->getEntries())
            names.push_back(static_cast<NamedItem*>(entry->getObject())->name);
        // Sorted, because collecting again may restore the selection in another order than the one
        // it was made in.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The character doubles as the virtual key code, which fits capital letters; the tests type
    // nothing else.
    void typeText(const char16_t* text)
    {
        for (const char16_t* c = text; *c; ++c)
            typeKey(uint8_t(*c), char32_t(*c));
    }

    IPtr<NamedItem> top;
    NamedItem* folderItem = nullptr;
    IPtr<RecollectingInformer> recollecting;
    GTreeEntry* folderEntry = nullptr;
};

TEST_F(FolderRecollectionTest, ARenameCommittedAsTheFolderIsCollectedAgainKeepsTheSelection)
{
    GFolderViewer* viewer = addViewer(0, 300);
    ASSERT_EQ(viewer->countRows(), 3);
    ASSERT_TRUE(viewer->setRowSelected(0, true));
    ASSERT_TRUE(viewer->setRowSelected(2, true));
    // C is renamed while A is selected too, so both selected rows have to survive the commit. The
    // typed text stays uncommitted in the field until the update below.
    ASSERT_TRUE(viewer->renameEntry(folderEntry->getSubEntry(2)));
    typeText(u"CX");

    // The collection makes the viewer commit CX, and this commit collects the same folder again
    // from inside the first call. The selection saved for the outer pass must still lead to live
    // entries afterwards.
    recollecting->updateEntry(folderEntry, true, true);
    EXPECT_EQ(recollecting->renames, 1);
    EXPECT_EQ(folderItem->children[2]->name, u"CX");
    EXPECT_EQ(viewer->getEditControl(), nullptr);
    EXPECT_EQ(selectedNames(viewer), (std::vector<std::u16string>{u"A", u"CX"}));
    ASSERT_NE(viewer->getFocus(), nullptr);
    EXPECT_EQ(viewer->getFocus()->getObject(), folderItem->children[2].get());
}

// With the viewer that renames told of a re-collection first or after the other one, and a rename
// that collects the folder again or only updates the renamed entry.
class FolderRecollectionOrderTest : public FolderRecollectionTest,
                                    public ::testing::WithParamInterface<std::tuple<bool, bool>>
{
};

TEST_P(FolderRecollectionOrderTest, AnotherViewerKeepsItsSelectionWhenARenameIsCommittedAsTheFolderIsCollected)
{
    const bool renamingFirst = std::get<0>(GetParam());
    recollecting->collectsOnRename = std::get<1>(GetParam());
    // The viewer added first is the one told first, so the parameter can pick the renaming viewer
    // by its place in that order.
    GFolderViewer* first = addViewer(0, 150);
    GFolderViewer* second = addViewer(150, 150);
    GFolderViewer* renaming = renamingFirst ? first : second;
    GFolderViewer* other = renamingFirst ? second : first;
    ASSERT_TRUE(other->setRowSelected(1, true));
    // Selected last, so the focus of the other viewer is on C.
    ASSERT_TRUE(other->setRowSelected(2, true));
    ASSERT_TRUE(renaming->setRowSelected(0, true));
    ASSERT_TRUE(renaming->renameEntry(folderEntry->getSubEntry(0)));
    typeText(u"AX");

    recollecting->updateEntry(folderEntry, true, true);
    EXPECT_EQ(recollecting->renames, 1);
    EXPECT_EQ(folderItem->children[0]->name, u"AX");
    EXPECT_EQ(selectedNames(renaming), std::vector<std::u16string>{u"AX"});
    EXPECT_EQ(selectedNames(other), (std::vector<std::u16string>{u"B", u"C"}));
    // The names alone would match for replaced entries too, as the objects are the same. The
    // parent shows that the selected entries belong to the folder as it is now.
    for (GTreeEntry* entry : other->getTreeSelection()->getEntries())
        EXPECT_EQ(entry->getParentEntry(), folderEntry) << "an entry of the collection that stands";
    ASSERT_NE(other->getFocus(), nullptr);
    EXPECT_EQ(other->getFocus()->getObject(), folderItem->children[2].get()) << "the focus stays on C";
    EXPECT_EQ(other->getFocus()->getParentEntry(), folderEntry);
}

// Two flags give four cases, with names such as ToldFirstCollectingAgain.
INSTANTIATE_TEST_SUITE_P(RenamingViewer, FolderRecollectionOrderTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                             return std::string(std::get<0>(info.param) ? "ToldFirst" : "ToldSecond") +
                                    (std::get<1>(info.param) ? "CollectingAgain" : "UpdatingTheEntry");
                         });

TEST_F(FolderRecollectionTest, AKeyThatMovesTheEditOnGoesFromTheRowOfTheRenamedItemAfterItsCommitCollectsTheFolder)
{
    GFolderViewer* viewer = addViewer(0, 300);
    ASSERT_TRUE(viewer->setRowSelected(0, true));
    ASSERT_TRUE(viewer->renameEntry(folderEntry->getSubEntry(0)));
    typeText(u"AX");
    // Down commits AX first, which replaces the entries of the folder, and the step to the next
    // row is taken after that. It has to start from the new entry of the renamed Item to arrive at
    // B.
    typeKey(kDownKey);
    idle();
    EXPECT_EQ(folderItem->children[0]->name, u"AX");
    UView* field = viewer->getEditControl();
    ASSERT_NE(field, nullptr) << "the edit moved to the row below the renamed one";
    ASSERT_TRUE(field->isTypeOf("UTextEdit", true));
    String text;
    static_cast<UTextEdit*>(field)->getText(text);
    EXPECT_EQ(std::u16string(text.text16()), u"B");
}

TEST_F(FolderRecollectionTest, ReturnOnARowThatTheInformersCellClickTakesAwayOpensNothingElse)
{
    GFolderViewer* viewer = addViewer(0, 300);
    ASSERT_TRUE(viewer->setRowSelected(2, true));
    recollecting->dropsClicked = true;
    // The informer takes C out and still answers that it opened nothing. The viewer must not go on
    // to a rename then, and it leaves the key unused.
    EXPECT_FALSE(viewer->keyDown(UKeyCode(0, UKeyType::kReturn, 0)));
    EXPECT_EQ(viewer->countRows(), 2);
    // The focus is kept by its object here, and C has no entry any more.
    EXPECT_EQ(viewer->getFocus(), nullptr);
    EXPECT_EQ(viewer->getEditControl(), nullptr);
}

TEST_F(FolderRecollectionTest, ReturnOnARowTakenAwayOpensNoRowThatTheFocusIsPutBackOnByItsNumber)
{
    // The focus is now kept by its row. Once B is gone from row 1, C moves up into it, so there is
    // a focus row after the click although it is not the one that was pressed.
    recollecting->keysFocus = false;
    GFolderViewer* viewer = addViewer(0, 300);
    ASSERT_TRUE(viewer->setRowSelected(1, true));
    recollecting->dropsClicked = true;
    EXPECT_FALSE(viewer->keyDown(UKeyCode(0, UKeyType::kReturn, 0)));
    ASSERT_EQ(folderItem->children.size(), 2u) << "the informer took B away";
    ASSERT_NE(viewer->getFocus(), nullptr);
    EXPECT_EQ(viewer->getFocus()->getObject(), folderItem->children[1].get()) << "the focus stays in its row, on C";
    EXPECT_EQ(viewer->getEditControl(), nullptr);
    EXPECT_EQ(recollecting->dropped.size(), 1u) << "only the pressed row was clicked";
}

TEST_F(FolderRecollectionTest, AnEditMovedOntoARowThatTheInformersCellClickTakesAwayStopsThere)
{
    GFolderViewer* viewer = addViewer(0, 300);
    ASSERT_TRUE(viewer->setRowSelected(0, true));
    ASSERT_TRUE(viewer->renameEntry(folderEntry->getSubEntry(0)));
    // Switched on after the rename of A is open, so the first row taken away is the one that the
    // edit moves onto.
    recollecting->dropsClicked = true;
    typeKey(kDownKey);
    idle();
    EXPECT_EQ(viewer->getEditControl(), nullptr);
    ASSERT_EQ(folderItem->children.size(), 2u);
    EXPECT_EQ(folderItem->children[0]->name, u"A");
    // B is gone and C, which moved up into its row, was neither clicked nor opened.
    EXPECT_EQ(folderItem->children[1]->name, u"C");
    EXPECT_EQ(viewer->countRows(), 2);
}

TEST_F(FolderRecollectionTest, AClickOnATitleThatTheInformersCellClickTakesAwayOpensNoRename)
{
    GFolderViewer* viewer = addViewer(0, 300);
    recollecting->dropsClicked = true;
    // Row 1 is B. The informer removes it and returns false, the same answer that lets a title
    // click go on to a rename when the row stays.
    press(viewer, UPoint(viewer->getLeftMargin() + 3, viewer->rowTop(1) + 8));
    ASSERT_EQ(folderItem->children.size(), 2u) << "the informer took B away";
    EXPECT_EQ(viewer->countRows(), 2);
    EXPECT_EQ(viewer->getEditControl(), nullptr);
}

TEST_F(FolderRecollectionTest, RenamingAnotherRowFirstCommitsTheOpenRenameAndGoesOnWithTheLiveRow)
{
    GFolderViewer* viewer = addViewer(0, 300);
    // Puts the focus on B while the renames below begin on row 0. The command at the end acts on
    // the focus, so it has to find B.
    ASSERT_TRUE(viewer->setRowSelected(1, true));
    ASSERT_TRUE(viewer->renameEntry(folderEntry->getSubEntry(0)));
    typeText(u"AX");
    // Committing AX collects the folder again: the row asked for is gone then.
    IPtr<GTreeEntry> gone(folderEntry->getSubEntry(1));
    // Asking for B's row commits AX, and that replaces the entry that was passed in. The rename is
    // refused, and no other row is opened in its place.
    EXPECT_FALSE(viewer->renameEntry(gone.get()));
    EXPECT_EQ(folderItem->children[0]->name, u"AX");
    EXPECT_EQ(viewer->getEditControl(), nullptr);

    ASSERT_TRUE(viewer->renameEntry(folderEntry->getSubEntry(0)));
    // The field opens with its title selected: typing replaces it.
    typeText(u"Y");
    // The command names no row, so it takes the focus. Committing Y collects the folder once more,
    // and the focus is found again by its object before the field for B opens.
    EXPECT_EQ(renameCommand(viewer, "Interpret"), 1);
    EXPECT_EQ(folderItem->children[0]->name, u"Y");
    ASSERT_NE(viewer->getFocus(), nullptr);
    EXPECT_EQ(viewer->getFocus()->getObject(), folderItem->children[1].get());
    UView* field = viewer->getEditControl();
    ASSERT_NE(field, nullptr) << "the focus row, found again, is renamed";
    String text;
    static_cast<UTextEdit*>(field)->getText(text);
    EXPECT_EQ(std::u16string(text.text16()), u"B");
}

TEST_F(FolderInputTest, TheEditOfARowThatLeavesEndsThoughTheFocusStays)
{
    // With this flag the entries hear what their objects announce, which is how the message below
    // gets a row removed.
    tree = IPtr<GTree>::adopt(
        new GTree(ConstString(u"Root"), nullptr, GTree::kReferencesObjects | GTree::kEntriesAreDependents));
    cells = IPtr<CellInformer>::adopt(new CellInformer(tree.get()));
    informer = cells;
    for (const char16_t* name : {u"Kick", u"Snare", u"Hat"}) {
        objects.push_back(IPtr<Item>::adopt(new Item(name)));
        tree->addEntry(tree->getRoot(), objects.back().get());
    }
    show(0);
    folderViewer->showFolder(tree->getRoot());
    // The focus is on Hat in row 2 while the edit is on Kick in row 0, so the loss of Kick's row
    // does not touch the focus and cannot end the edit by way of it.
    ASSERT_TRUE(folderViewer->setRowSelected(2, true));
    ASSERT_TRUE(folderViewer->renameEntry(tree->getRoot()->getSubEntry(0)));
    typeKey('X', U'X');

    // Only announces the end of the Item. The test still holds it, so its name can be checked
    // afterwards.
    objects[0]->changed(kMsgDestroyed);
    EXPECT_EQ(folderViewer->getEditControl(), nullptr);
    EXPECT_EQ(folderViewer->countRows(), 2);
    // With the field gone, these keys and the Return must not land in any title.
    typeKey('Y', U'Y');
    typeKey(kReturnKey);
    idle();
    // The X typed earlier was dropped together with the edit and not committed.
    EXPECT_EQ(objects[0]->name, u"Kick");
    EXPECT_EQ(objects[1]->name, u"Snare");
    EXPECT_EQ(objects[2]->name, u"Hat");
}

} // namespace
} // namespace vorn
