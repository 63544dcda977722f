// Tests of the tree viewer: rows and their geometry, the selection of entries, focus and current
// folder, and the reactions to changes of the tree and its entries.
#include "graphed/gtreeviewer.h"

#include "base/tests/testchangehub.h"
#include "base/updatehandler.h"
#include "graphed/gfolderviewer.h"
#include "graphed/gtree.h"
#include "collect/fmessage.h"
#include "graphed/gtreeinformer.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/menus/gaction.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/tests/windowpixels.h"

#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/udibitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace vorn {
namespace {

// A data object with a title and children of its own.
class Item : public CmObject
{
public:
    explicit Item(const char* title) : title(title) {}
    std::string title;
    // Owning references in display order. Tests erase from this list and reorder it directly,
    // which can destroy a child; the tree hears of that only through a change message or an
    // updateEntry call.
    std::vector<IPtr<Item>> children;

    // Returns the new child and not this item, so chained calls go downwards:
    // add("Inner")->add("Leaf") puts Leaf inside Inner. The pointer is borrowed and holds as long
    // as the child is alive.
    Item* add(const char* childTitle)
    {
        children.push_back(IPtr<Item>::adopt(new Item(childTitle)));
        return children.back().get();
    }
};

// An item that announces its end to its dependents, as values do.
class MortalItem : public Item
{
public:
    using Item::Item;
    // Sent from this destructor, before the Item part is taken down, so title and children still
    // exist while the dependents react.
    ~MortalItem() override { changed(kMsgDestroyed); }
};

// Shows Items; a display object stands in for one of them, and selection changes are counted.
class ItemInformer : public GTreeInformer
{
public:
    using GTreeInformer::GTreeInformer;

    // Precondition of the casts in this class: the objects put into the tree are Items.
    FString getTitle(CmObject* object) override { return FString(static_cast<Item*>(object)->title.c_str()); }
    bool hasChildren(CmObject* object, GTreeEntry*) override { return !static_cast<Item*>(object)->children.empty(); }
    // Gives borrowed pointers in the order of the item's own list. kKeepOrder is or-ed in, which
    // leaves the other options as they were; tests that find entries by index rest on this order.
    bool getChildren(CmObject* object, std::vector<CmObject*>& children, int32_t& options) override
    {
        options |= kKeepOrder;
        for (const IPtr<Item>& child : static_cast<Item*>(object)->children)
            children.push_back(child.get());
        return true;
    }
    // While mapped and substitute are both null, each object comes back unchanged.
    CmObject* getDisplayObject(CmObject* object) override { return object == mapped ? substitute : object; }
    // Claims each key that arrives, so a test can tell the keys a viewer uses itself from those it
    // passes on.
    bool handleKey(GTreeEntry* entry, CmObject*, const UKeyCode& key) override
    {
        keys.push_back(key.character);
        keyEntry = entry;
        return true;
    }
    void onSelectionChanged(CmObject*) override { ++selectionChanges; }

    // Borrowed, like substitute: the test that sets the two keeps both objects alive.
    CmObject* mapped = nullptr;
    CmObject* substitute = nullptr;
    int32_t selectionChanges = 0;
    std::vector<char16_t> keys;
    GTreeEntry* keyEntry = nullptr;
};

// Counts the changes a viewer announces.
class Recorder : public CmObject
{
public:
    // The sender is ignored, so the list is only meaningful while the recorder depends on a single
    // object.
    void update(FUnknown*, int32_t message) override { messages.push_back(message); }
    std::vector<int32_t> messages;
};

// A key without a character, as the arrow, Home and End keys are sent here. Keys that carry a
// character are built with UKeyCode directly.
UKeyCode named(uint8_t type, uint8_t modifiers = 0)
{
    return UKeyCode(0, type, modifiers);
}

// Root > A > (B > C, D), and E beside A: named folder entries.
void buildFolders(IPtr<GTree>& tree, IPtr<GTreeInformer>& informer, GTreeEntry*& a, GTreeEntry*& b,
                  GTreeEntry*& c, GTreeEntry*& d, GTreeEntry*& e)
{
    // The tree gets a name and no object, so its entries are plain named folders and nothing has
    // to be collected from data. The entries handed out through the references are borrowed from
    // the tree.
    tree = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, 0));
    informer = IPtr<GTreeInformer>::adopt(new GTreeInformer(tree.get()));
    GTreeEntry* root = tree->getRoot();
    a = tree->addFolder(root, ConstString("A"));
    b = tree->addFolder(a, ConstString("B"));
    c = tree->addFolder(b, ConstString("C"));
    d = tree->addFolder(a, ConstString("D"));
    e = tree->addFolder(root, ConstString("E"));
}

// A tree of named folders: Root > A > (B > C, D), and E beside A.
class TreeViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process-wide hub is made first, so that the one put back afterwards is the hub
        // later tests find.
        UpdateHandler::instance();
        previous_ = FObject::getUpdateHandler();
        // The slot is emptied before the test's own handler is created, and tree and informer are
        // made after that, so their changes go through hub_ and not through the process-wide hub.
        FObject::setUpdateHandler(nullptr);
        hub_ = IPtr<UpdateHandler>::adopt(new UpdateHandler);
        buildFolders(tree_, informer_, a_, b_, c_, d_, e_);
    }
    void TearDown() override
    {
        // The reverse of SetUp: informer and tree go while hub_ still exists, then hub_ itself,
        // and only then is the earlier handler put back. In another order an object could announce
        // its end to a handler that is gone.
        informer_ = nullptr;
        tree_ = nullptr;
        hub_ = nullptr;
        FObject::setUpdateHandler(previous_);
    }

    // The viewer is in no window. Several viewers can be made on the one informer; they then share
    // the open state of the entries, since that is kept in the tree and not in a viewer.
    IPtr<GTreeViewer> makeViewer(uint32_t flags)
    {
        return IPtr<GTreeViewer>::adopt(new GTreeViewer(URect(0, 0, 200, 100), informer_.get(), flags));
    }
    // Collects what the viewer itself regards as its rows, top to bottom. The iterator belongs to
    // the caller, hence the unique_ptr; a null iterator gives an empty list.
    std::vector<GTreeEntry*> rows(GTreeViewer* viewer)
    {
        std::vector<GTreeEntry*> out;
        std::unique_ptr<GTreeIterator> walk(viewer->newRowIterator());
        for (; walk && !walk->done(); walk->next())
            out.push_back(walk->getCurrent());
        return out;
    }

    // The handler found at the start of the test. It is not owned, only put back.
    IUpdateHandler* previous_ = nullptr;
    IPtr<UpdateHandler> hub_;
    IPtr<GTree> tree_;
    IPtr<GTreeInformer> informer_;
    // Borrowed from tree_. An entry that a test removes may be gone at once, so such a test takes
    // an IPtr to it first.
    GTreeEntry* a_ = nullptr;
    GTreeEntry* b_ = nullptr;
    GTreeEntry* c_ = nullptr;
    GTreeEntry* d_ = nullptr;
    GTreeEntry* e_ = nullptr;
};

TEST_F(TreeViewerTest, RowsFollowExpansionAndTheHiddenRoot)
{
    IPtr<GTreeViewer> viewer = makeViewer(0);
    // The root is open from the start, as A and E show without any setOpen call. A is closed, so B
    // and D have no rows yet.
    EXPECT_EQ(rows(viewer.get()), (std::vector<GTreeEntry*>{tree_->getRoot(), a_, e_}));
    tree_->setOpen(a_, true);
    EXPECT_EQ(rows(viewer.get()), (std::vector<GTreeEntry*>{tree_->getRoot(), a_, b_, d_, e_}));
    EXPECT_EQ(viewer->countRows(), 5);
    EXPECT_EQ(viewer->rowIndexOf(d_), 3);
    // B, the parent of C, is still closed; an entry without a row has the index -1.
    EXPECT_EQ(viewer->rowIndexOf(c_), -1);

    IPtr<GTreeViewer> hidden = makeViewer(GTreeViewerBase::kHideRoot);
    // Hiding the root moves A to row 0 but does not change the depths, which still count from the
    // root: B in row 1 has depth 2.
    EXPECT_EQ(rows(hidden.get()), (std::vector<GTreeEntry*>{a_, b_, d_, e_}));
    TreeRowRef row;
    row.index = 1;
    ASSERT_TRUE(hidden->findRow(row));
    EXPECT_EQ(row.entry, b_);
    EXPECT_EQ(row.depth, 2);
    // Reset so that the search goes by the index alone and no entry of the last result is left in
    // it. Index 4 is one past the last of the four rows.
    row = TreeRowRef();
    row.index = 4;
    EXPECT_FALSE(hidden->findRow(row));
}

TEST_F(TreeViewerTest, HideLeavesKeepsOnlyFolderRows)
{
    // An entry made by addFolder counts as a folder even while it is empty, as D does. Clearing
    // the flag turns it into a leaf that kHideLeaves can hide.
    d_->setFlag(GTreeEntry::kMayHaveChildren, false);
    tree_->setOpen(a_, true);
    IPtr<GTreeViewer> leaves = makeViewer(0);
    IPtr<GTreeViewer> folders = makeViewer(GTreeViewerBase::kHideLeaves);
    // kShowLeaves is there without being asked for, and kHideLeaves takes it away.
    EXPECT_TRUE(leaves->hasViewerFlag(GTreeViewerBase::kShowLeaves));
    EXPECT_FALSE(folders->hasViewerFlag(GTreeViewerBase::kShowLeaves));
    EXPECT_EQ(leaves->rowIndexOf(d_), 3);
    EXPECT_EQ(folders->rowIndexOf(d_), -1);
    // Root, A, B and E. The other viewer on the same tree has D as a fifth row.
    EXPECT_EQ(folders->countRows(), 4);
}

TEST_F(TreeViewerTest, DefaultMetricsPlaceDepthAndRows)
{
    tree_->setOpen(a_, true);
    IPtr<GTreeViewer> viewer = makeViewer(0);
    // Row 3 starts at 6 + 3 * 16 = 54: a top margin of 6 and rows 16 high. At 53 the point is
    // still in row 2.
    EXPECT_EQ(viewer->rowTop(3), 54);
    EXPECT_EQ(viewer->rowAt(54), 3);
    EXPECT_EQ(viewer->rowAt(53), 2);
    TreeRowRef row;
    row.entry = b_;
    URect rect;
    ASSERT_TRUE(viewer->getRowRect(row, rect));
    // The width of a title depends on the font, so it is measured and not written as a number; the
    // other parts of the rectangle are fixed.
    int32_t title = getStringWidthWithFont(informer_->getFont(), u"B");
    ASSERT_GT(title, 0);
    // B lies at depth 2. An entry at depth 1 starts at 26, so each depth adds 20.
    EXPECT_EQ(rect.left, 46);
    EXPECT_EQ(rect.top, viewer->rowTop(2));
    // The rectangle adds 20 before the title and 4 after it. A title 8 wide would end at 46 + 20 +
    // 8 + 4 = 78.
    EXPECT_EQ(rect.right, 46 + 20 + title + 4);
    EXPECT_EQ(rect.getHeight(), 16);
}

TEST_F(TreeViewerTest, ContentSizeCoversTheWidestRowAndTheMargins)
{
    tree_->setOpen(a_, true);
    IPtr<GTreeViewer> viewer = makeViewer(0);
    URect size;
    viewer->getContentSize(size);
    // Two margins of 6 and five rows of 16 make 12 + 80 = 92.
    EXPECT_EQ(size.getHeight(), 2 * 6 + 5 * 16);
    // Taken from the rows' own rectangles, because both the font and the depth decide which row
    // reaches furthest: B and D start 20 further right than A and E.
    int32_t widest = 0;
    for (GTreeEntry* entry : {tree_->getRoot(), a_, b_, d_, e_}) {
        TreeRowRef row;
        row.entry = entry;
        URect rect;
        ASSERT_TRUE(viewer->getRowRect(row, rect));
        widest = std::max(widest, rect.right);
    }
    EXPECT_EQ(size.getWidth(), widest);
}

// Takes the clicks on expander boxes when told to.
class ExpanderInformer : public GTreeInformer
{
public:
    using GTreeInformer::GTreeInformer;
    // The answer tells the viewer whether the click is dealt with; true keeps it from opening or
    // closing the entry itself. The click is recorded either way.
    bool onExpanderClick(GTreeEntry* entry) override
    {
        clicked.push_back(entry);
        return handles;
    }
    std::vector<GTreeEntry*> clicked;
    bool handles = true;
};

TEST_F(TreeViewerTest, TheInformerMayTakeAClickOnTheExpanderBox)
{
    IPtr<ExpanderInformer> expander = IPtr<ExpanderInformer>::adopt(new ExpanderInformer(tree_.get()));
    IPtr<GTreeViewer> viewer = IPtr<GTreeViewer>::adopt(new GTreeViewer(URect(0, 0, 200, 100), expander.get(), 0));
    // Row index, row height and position of the box are all asked of the viewer, so the test does
    // not depend on its metrics.
    const std::vector<GTreeEntry*> shown = rows(viewer.get());
    const auto at = std::find(shown.begin(), shown.end(), a_);
    ASSERT_NE(at, shown.end());
    const int32_t index = int32_t(at - shown.begin());
    const int32_t height = viewer->rowTop(index + 1) - viewer->rowTop(index);
    // The middle of the box: half an indent left of where an entry at depth 1 starts, and halfway
    // down the row.
    const UPoint box(viewer->entryX(1) - viewer->getIndent() / 2, viewer->rowTop(index) + height / 2);
    ASSERT_TRUE(viewer->expandClickAt(box));
    EXPECT_EQ(expander->clicked, std::vector<GTreeEntry*>{a_});
    EXPECT_FALSE(a_->hasFlag(GTreeEntry::kOpen)) << "the informer took the click";
    expander->handles = false;
    // expandClickAt answers true whether the informer or the viewer dealt with the box, so only
    // the open flag tells the two cases apart.
    ASSERT_TRUE(viewer->expandClickAt(box));
    EXPECT_TRUE(a_->hasFlag(GTreeEntry::kOpen));
}

TEST_F(TreeViewerTest, FolderIconsStandInWhereTheInformerGivesNoneUntilTheStyleIsReset)
{
    IPtr<GTreeViewer> viewer = makeViewer(0);
    IPtr<UBitmap> closed = IPtr<UBitmap>::adopt(new UBitmap(Point(16, 16)));
    IPtr<UBitmap> open = IPtr<UBitmap>::adopt(new UBitmap(Point(16, 16)));
    // Neither the informer nor a folder icon gives an image yet, so there is none.
    EXPECT_EQ(viewer->iconImage(a_), nullptr);
    informer_->setFolderIcons(closed.get(), open.get());
    EXPECT_EQ(viewer->iconImage(a_), closed.get());
    tree_->markEntry(a_, true);
    tree_->setOpen(a_, true);
    EXPECT_EQ(viewer->iconImage(a_), open.get());
    a_->setFlag(GTreeEntry::kMayHaveChildren, false);
    EXPECT_EQ(viewer->iconImage(a_), nullptr) << "not a folder";
    a_->setFlag(GTreeEntry::kMayHaveChildren, true);
    informer_->setColor(GTreeInformer::kTextColor, UColor(5));
    // A new informer serves as the measure for the default text colour, which spares the test a
    // constant. The reset below has to undo the colour as well as the folder icons.
    IPtr<GTreeInformer> fresh = IPtr<GTreeInformer>::adopt(new GTreeInformer);
    informer_->resetStyle();
    EXPECT_EQ(viewer->iconImage(a_), nullptr);
    EXPECT_TRUE(informer_->getColor(GTreeInformer::kTextColor).equals(fresh->getColor(GTreeInformer::kTextColor)));
}

TEST_F(TreeViewerTest, EmptyTreeWithHiddenRootHasNoRows)
{
    IPtr<GTree> empty = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, 0));
    IPtr<GTreeInformer> informer = IPtr<GTreeInformer>::adopt(new GTreeInformer(empty.get()));
    IPtr<GTreeViewer> viewer =
        IPtr<GTreeViewer>::adopt(new GTreeViewer(URect(0, 0, 50, 50), informer.get(), GTreeViewerBase::kHideRoot));
    EXPECT_EQ(viewer->countRows(), 0);
    URect size;
    viewer->getContentSize(size);
    // Without rows only the two margins of 6 are left.
    EXPECT_EQ(size.getHeight(), 12);
    // Whatever rowAt answers for a point in a viewer without rows, setRowSelected has to refuse
    // it.
    EXPECT_FALSE(viewer->setRowSelected(viewer->rowAt(10), true));
}

TEST_F(TreeViewerTest, ColumnAndRowLinesTogetherDropTheMargins)
{
    // With lines in both directions the rows begin at 0. The second viewer has row lines alone and
    // keeps its margin of 6.
    IPtr<GTreeViewer> viewer = makeViewer(GTreeViewerBase::kColumnLines | GTreeViewerBase::kRowLines);
    EXPECT_EQ(viewer->rowTop(0), 0);
    EXPECT_EQ(viewer->getLeftMargin(), 0);
    IPtr<GTreeViewer> one = makeViewer(GTreeViewerBase::kRowLines);
    EXPECT_EQ(one->rowTop(0), 6);
}

TEST_F(TreeViewerTest, UntitledEntryTakesARowButHasNoRectangle)
{
    // An empty name gives an entry that findRow finds and getRowRect refuses, so a caller of
    // getRowRect has to expect false for an existing row. It still counts: Root, A, E and this
    // entry make four.
    GTreeEntry* untitled = tree_->addFolder(tree_->getRoot(), ConstString(""));
    IPtr<GTreeViewer> viewer = makeViewer(0);
    TreeRowRef row;
    row.entry = untitled;
    ASSERT_TRUE(viewer->findRow(row));
    URect rect;
    EXPECT_FALSE(viewer->getRowRect(row, rect));
    EXPECT_EQ(viewer->countRows(), 4);
}

TEST_F(TreeViewerTest, AllExpandedOpensTheWholeTree)
{
    IPtr<GTreeViewer> viewer = makeViewer(GTreeViewerBase::kAllExpanded);
    // Root, A, B, C, D and E show without any setOpen call, with C at index 3 right below B.
    EXPECT_EQ(viewer->countRows(), 6);
    EXPECT_EQ(viewer->rowIndexOf(c_), 3);
}

TEST_F(TreeViewerTest, SelectionRefusesDuplicatesAndOtherObjects)
{
    IPtr<GTreeViewer> viewer = makeViewer(0);
    GTreeSelection* selection = viewer->getTreeSelection();
    EXPECT_TRUE(selection->add(a_));
    EXPECT_FALSE(selection->add(a_));
    EXPECT_FALSE(selection->add(nullptr));
    // An object that is no tree entry is refused in the same way as null.
    IPtr<Item> stranger = IPtr<Item>::adopt(new Item("x"));
    EXPECT_FALSE(selection->add(stranger.get()));
    // Turning the notification off does not relax the check for duplicates. It is turned on again
    // so that later changes are announced.
    selection->setNotify(false);
    EXPECT_FALSE(selection->add(a_));
    selection->setNotify(true);
    EXPECT_EQ(selection->count(), 1);
    EXPECT_TRUE(selection->remove(a_));
    EXPECT_FALSE(selection->remove(a_));
    EXPECT_EQ(selection->count(), 0);
}

TEST(TreeViewerObjects, SelectionShowsTheObjectsBehindTheEntries)
{
    // No fixture here, so the exchange of the handler is written out. The hub is the first object
    // in the inner block and therefore the last to go, and the old handler returns only after the
    // block has ended.
    UpdateHandler::instance();
    IUpdateHandler* previous = FObject::getUpdateHandler();
    FObject::setUpdateHandler(nullptr);
    {
        IPtr<UpdateHandler> hub = IPtr<UpdateHandler>::adopt(new UpdateHandler);
        IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
        Item* first = top->add("First");
        Item* second = top->add("Second");
        IPtr<Item> stand = IPtr<Item>::adopt(new Item("Stand-in"));
        IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), 0));
        IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
        informer->mapped = second;
        informer->substitute = stand.get();
        IPtr<GTreeViewer> viewer = IPtr<GTreeViewer>::adopt(
            new GTreeViewer(URect(0, 0, 100, 100), informer.get(), GTreeViewerBase::kMultiSelect));
        // This entry has no object behind it, so the iterator of the selection gives the entry
        // itself.
        GTreeEntry* named = tree->addFolder(tree->getRoot(), ConstString("Named"));
        GTreeEntry* firstEntry = tree->findEntryOf(first);
        GTreeEntry* secondEntry = tree->findEntryOf(second);
        ASSERT_NE(firstEntry, nullptr);
        ASSERT_NE(secondEntry, nullptr);
        viewer->selectEntries({firstEntry, secondEntry, named}, false, true);
        GSelection* selection = viewer->getSelection();
        std::vector<CmObject*> seen;
        std::unique_ptr<CmIterator> walk(selection->newIterator());
        for (; !walk->done(); walk->next())
            seen.push_back(walk->current());
        EXPECT_EQ(seen, (std::vector<CmObject*>{first, stand.get(), named}));
        EXPECT_TRUE(selection->contains(first));
        // contains takes an object and its entry alike. Top is in the tree but not selected, so it
        // is refused.
        EXPECT_TRUE(selection->contains(firstEntry));
        EXPECT_FALSE(selection->contains(top.get()));
        EXPECT_GT(informer->selectionChanges, 0);

        // Keys the viewer does not use go to the informer with the focus entry.
        EXPECT_TRUE(viewer->keyDown(UKeyCode(u'x', UKeyType::kNone, 0)));
        EXPECT_EQ(informer->keys, (std::vector<char16_t>{u'x'}));
        EXPECT_EQ(informer->keyEntry, viewer->getFocus());
        // Home is a key the viewer uses itself, so the informer's list stays at one key.
        EXPECT_TRUE(viewer->keyDown(UKeyCode(0, UKeyType::kHome, 0)));
        EXPECT_EQ(informer->keys.size(), 1u);

        // The selection of one level: the siblings of a selected object entry.
        viewer->getTreeSelection()->removeAll();
        viewer->getTreeSelection()->add(secondEntry);
        // The root has a row as well but lies on another level, so three entries are selected and
        // not four.
        viewer->selectAll(true);
        EXPECT_EQ(viewer->getTreeSelection()->getEntries(),
                  (std::vector<GTreeEntry*>{firstEntry, secondEntry, named}));
    }
    FObject::setUpdateHandler(previous);
}

TEST_F(TreeViewerTest, RowSelectionIsExclusiveUnlessMultiSelect)
{
    struct Case
    {
        uint32_t flags;
        size_t expected;
    };
    // Without the flag the second selection replaces the first. With it both stay, and the newest
    // is the last in the list.
    for (const Case& c : {Case{0, 1}, Case{GTreeViewerBase::kMultiSelect, 2}}) {
        IPtr<GTreeViewer> viewer = makeViewer(c.flags);
        ASSERT_TRUE(viewer->setRowSelected(1, true));
        ASSERT_TRUE(viewer->setRowSelected(2, true));
        EXPECT_EQ(viewer->getTreeSelection()->getEntries().size(), c.expected) << c.flags;
        EXPECT_EQ(viewer->getTreeSelection()->getEntries().back(), e_);
        EXPECT_EQ(viewer->getFocus(), e_);
        EXPECT_TRUE(viewer->setRowSelected(2, false));
        EXPECT_FALSE(viewer->getTreeSelection()->containsEntry(e_));
        // Row 3 is one past Root, A and E; an index outside the rows is refused and changes
        // nothing.
        EXPECT_FALSE(viewer->setRowSelected(3, true));
        viewer->getTreeSelection()->removeAll();
    }
}

TEST_F(TreeViewerTest, InvertAndSelectAllWorkOnVisibleRows)
{
    IPtr<GTreeViewer> viewer = makeViewer(GTreeViewerBase::kMultiSelect);
    // This flag lets rows of different depths be selected together. The results below need it, as
    // Root is at depth 0 and A and E are at depth 1.
    informer_->setInformerFlags(informer_->getInformerFlags() | 0x80);
    viewer->setRowSelected(1, true);
    viewer->invertSelection();
    // Of the rows Root, A and E only A was selected, so the other two take its place, in row
    // order.
    EXPECT_EQ(viewer->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{tree_->getRoot(), e_}));
    viewer->selectAll(true);
    EXPECT_EQ(viewer->getTreeSelection()->count(), 3);
    viewer->selectAll(false);
    EXPECT_EQ(viewer->getTreeSelection()->count(), 0);
}

TEST_F(TreeViewerTest, ShowEntryExpandsThePathAndMakesTheFolderCurrent)
{
    // Turns C into a leaf, so that it cannot become the current folder itself and its parent B has
    // to.
    c_->setFlag(GTreeEntry::kMayHaveChildren, false);
    IPtr<GTreeViewer> viewer = makeViewer(0);
    // Lives on the stack, so it must be removed as a dependent before the test ends.
    Recorder recorder;
    FObject::addDependent(viewer.get(), &recorder);
    ASSERT_TRUE(viewer->showEntry(c_, false, false, true));
    // The viewer's announcement can wait in the hub until this call, so the recorder is checked
    // only after it.
    hub_->triggerDeferedUpdates();
    EXPECT_TRUE(a_->hasFlag(GTreeEntry::kOpen));
    EXPECT_TRUE(b_->hasFlag(GTreeEntry::kOpen));
    EXPECT_EQ(viewer->getFocus(), c_);
    EXPECT_EQ(viewer->getCurrentFolder(), b_);
    EXPECT_TRUE(b_->hasFlag(GTreeEntry::kOpenedAsFolder));
    EXPECT_EQ(viewer->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{c_}));
    EXPECT_FALSE(recorder.messages.empty());

    // Showing another entry with collapseOld closes the old path below the root.
    ASSERT_TRUE(viewer->showEntry(e_, true, false, true));
    EXPECT_FALSE(b_->hasFlag(GTreeEntry::kOpen));
    EXPECT_FALSE(a_->hasFlag(GTreeEntry::kOpen));
    EXPECT_TRUE(tree_->getRoot()->hasFlag(GTreeEntry::kOpen));
    EXPECT_EQ(viewer->getCurrentFolder(), e_);
    // The mark goes with the current folder: B loses it once E has become current.
    EXPECT_FALSE(b_->hasFlag(GTreeEntry::kOpenedAsFolder));
    FObject::removeDependent(viewer.get(), &recorder);
}

TEST_F(TreeViewerTest, SetCurrentFolderKeepsOrCollapsesTheOldPath)
{
    IPtr<GTreeViewer> viewer = makeViewer(0);
    // The second argument decides about the old path when the folder changes: false closes it,
    // true leaves it as it is.
    viewer->setCurrentFolder(c_, false);
    EXPECT_EQ(viewer->getCurrentFolder(), c_);
    EXPECT_EQ(viewer->getFocus(), c_);
    EXPECT_TRUE(b_->hasFlag(GTreeEntry::kOpen));
    viewer->setCurrentFolder(d_, true);
    EXPECT_TRUE(b_->hasFlag(GTreeEntry::kOpen));
    // As the path was kept, C still carries its mark although D is current now. The next call,
    // which closes the path, takes the mark from D.
    EXPECT_TRUE(c_->hasFlag(GTreeEntry::kOpenedAsFolder));
    viewer->setCurrentFolder(e_, false);
    EXPECT_FALSE(a_->hasFlag(GTreeEntry::kOpen));
    EXPECT_FALSE(d_->hasFlag(GTreeEntry::kOpenedAsFolder));
    EXPECT_EQ(viewer->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{e_}));
}

TEST_F(TreeViewerTest, RemovedEntriesLeaveTheSelectionAndTheFocus)
{
    tree_->setOpen(a_, true);
    IPtr<GTreeViewer> viewer = makeViewer(GTreeViewerBase::kMultiSelect);
    viewer->selectEntries({b_, e_}, false, true);
    viewer->setCurrentFolder(d_, true);
    // setCurrentFolder has put the focus and the selection on D, so both entries are selected
    // again; the first of them, B, then has the focus.
    viewer->selectEntries({b_, e_}, false, true);
    ASSERT_EQ(viewer->getFocus(), b_);
    // Holds B beyond its removal, since the tree's reference may be the last one.
    IPtr<GTreeEntry> keep(b_);
    ASSERT_TRUE(tree_->removeEntry(b_));
    tree_->changed(kMsgChanged);
    EXPECT_EQ(viewer->getFocus(), nullptr);
    // The selection is empty, so E has left it too, although only B was removed. The current
    // folder D stays because it is still in the tree.
    EXPECT_EQ(viewer->getTreeSelection()->count(), 0);
    EXPECT_EQ(viewer->getCurrentFolder(), d_);
    IPtr<GTreeEntry> keepD(d_);
    ASSERT_TRUE(tree_->removeEntry(d_));
    tree_->changed(kMsgChanged);
    // Now the current folder itself was removed. The viewer does not fall back on another entry
    // here but ends up without a folder.
    EXPECT_EQ(viewer->getCurrentFolder(), nullptr);
}

TEST_F(TreeViewerTest, CollapsedFocusPathShowsTheOutermostCollapsedAncestor)
{
    IPtr<GTreeViewer> viewer = makeViewer(0);
    // Puts focus and selection on C, two levels below A. Closing A then takes away C's row, and
    // both have to move to an entry that still has one.
    viewer->showEntry(c_, false, false, true);
    tree_->setOpen(a_, false);
    tree_->changed(kMsgChanged);
    EXPECT_EQ(viewer->getFocus(), a_);
    EXPECT_EQ(viewer->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{a_}));
}

// Answer of the viewer to a command of the edit menu.
int64_t command(GTreeViewer* viewer, const char* id, const char* category, const char* name)
{
    // Sends an edit command as a message: CanInterpret asks, Interpret acts. In the tests below 0
    // means the viewer does not deal with the command, a positive number that it does, and -1 that
    // it knows the command but cannot run it at the moment.
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction(category, name));
    IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage(id));
    message->setObject("Action", action.get(), false);
    return viewer->notify(message.get());
}

// Records the entries of the "Entry Selected" messages it receives.
class RecordingWindow : public UWindow
{
public:
    RecordingWindow() : UWindow(URect(0, 0, 200, 150), ConstString("w")) {}
    // Answers 1 to the message it looks for and keeps the two objects in it as borrowed pointers.
    // Anything else, a null message included, goes on to UWindow.
    int64_t notify(FMessage* message) override
    {
        if (message && message->isId("Entry Selected")) {
            entries.push_back(message->getObject("Entry"));
            viewers.push_back(message->getObject("Viewer"));
            return 1;
        }
        return UWindow::notify(message);
    }
    std::vector<CmObject*> entries;
    std::vector<CmObject*> viewers;
};

TEST_F(TreeViewerTest, ShownRowsTellTheWindowWhenAsked)
{
    IPtr<RecordingWindow> window = IPtr<RecordingWindow>::adopt(new RecordingWindow);
    IPtr<GTreeViewer> viewer = makeViewer(0);
    // The added reference goes to the window with addView, while the IPtr keeps its own, so the
    // viewer is still there after removeView.
    viewer->addRef();
    window->addView(viewer.get());
    ASSERT_EQ(viewer->getWindow(), window.get());
    // This key comes before the option is set and shows that the window is told nothing unless it
    // asked for it.
    EXPECT_TRUE(viewer->keyDown(named(UKeyType::kEnd)));
    EXPECT_TRUE(window->entries.empty());
    viewer->setOptions(viewer->getOptions() | GTreeViewerBase::kSendsEntrySelected);
    EXPECT_TRUE(viewer->keyDown(named(UKeyType::kHome)));
    EXPECT_EQ(window->entries, (std::vector<CmObject*>{tree_->getRoot()}));
    EXPECT_EQ(window->viewers, (std::vector<CmObject*>{viewer.get()}));
    // The window hands its reference back.
    ASSERT_TRUE(window->removeView(viewer.get()));
    viewer->release();
}

TEST_F(TreeViewerTest, TypeAheadSelectsTheNextRowWhoseTitleStartsWithTheTypedLetters)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, 0));
    IPtr<GTreeInformer> informer = IPtr<GTreeInformer>::adopt(new GTreeInformer(tree.get()));
    GTreeEntry* alpha = tree->addFolder(tree->getRoot(), ConstString("Alpha"));
    // beta and Bravo differ in case and share their first letter. Typing b finds beta; a following
    // r makes the prefix br, which beta no longer matches, so the search moves on to Bravo.
    GTreeEntry* beta = tree->addFolder(tree->getRoot(), ConstString("beta"));
    GTreeEntry* bravo = tree->addFolder(tree->getRoot(), ConstString("Bravo"));
    IPtr<GTreeViewer> viewer = IPtr<GTreeViewer>::adopt(
        new GTreeViewer(URect(0, 0, 200, 100), informer.get(), GTreeViewerBase::kHideRoot | GTreeViewerBase::kTypeAhead));
    ASSERT_NE(viewer->getTypeAheadFinder(), nullptr);
    ASSERT_TRUE(viewer->setRowSelected(0, true));
    ASSERT_EQ(viewer->getFocus(), alpha);
    EXPECT_TRUE(viewer->keyDown(UKeyCode(u'b', UKeyType::kNone, 0)));
    EXPECT_EQ(viewer->getFocus(), beta);
    EXPECT_TRUE(viewer->keyDown(UKeyCode(u'r', UKeyType::kNone, 0)));
    EXPECT_EQ(viewer->getFocus(), bravo);
    EXPECT_EQ(viewer->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{bravo})) << "selected alone";
    EXPECT_TRUE(viewer->keyDown(UKeyCode(u'z', UKeyType::kNone, 0))) << "no match is still used";
    EXPECT_EQ(viewer->getFocus(), bravo);
    EXPECT_TRUE(viewer->keyDown(named(UKeyType::kHome))) << "other keys go on to the viewer";
    EXPECT_EQ(viewer->getFocus(), alpha);
    EXPECT_EQ(viewer->getTypeAheadFinder()->getPrefix(), u"") << "and end the prefix";

    viewer->setTypeAhead(false);
    EXPECT_EQ(viewer->getTypeAheadFinder(), nullptr);
    EXPECT_FALSE(viewer->hasViewerFlag(GTreeViewerBase::kTypeAhead));
    // The plain GTreeInformer of this test has no use for the key, so keyDown ends with false.
    // With type-ahead on, the same key was always used.
    EXPECT_FALSE(viewer->keyDown(UKeyCode(u'b', UKeyType::kNone, 0))) << "the informer gets the key";
    EXPECT_EQ(viewer->getFocus(), alpha);
    viewer->setTypeAhead(true);
    // Upper-case B finds beta as well, so the comparison ignores case in both the typed letter and
    // the title.
    EXPECT_TRUE(viewer->keyDown(UKeyCode(u'B', UKeyType::kNone, 0)));
    EXPECT_EQ(viewer->getFocus(), beta);
}

TEST_F(TreeViewerTest, TypeAheadWalksPastRowsWithoutTitle)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, 0));
    IPtr<GTreeInformer> informer = IPtr<GTreeInformer>::adopt(new GTreeInformer(tree.get()));
    GTreeEntry* alpha = tree->addFolder(tree->getRoot(), ConstString("Alpha"));
    // Placed between Alpha and Bravo, so that a search for b has to cross it.
    GTreeEntry* untitled = tree->addFolder(tree->getRoot(), ConstString(""));
    GTreeEntry* bravo = tree->addFolder(tree->getRoot(), ConstString("Bravo"));
    IPtr<GTreeViewer> viewer = IPtr<GTreeViewer>::adopt(
        new GTreeViewer(URect(0, 0, 200, 100), informer.get(), GTreeViewerBase::kHideRoot | GTreeViewerBase::kTypeAhead));
    ASSERT_TRUE(viewer->setRowSelected(0, true));
    ASSERT_EQ(viewer->getFocus(), alpha);
    EXPECT_TRUE(viewer->keyDown(UKeyCode(u'b', UKeyType::kNone, 0)));
    EXPECT_EQ(viewer->getFocus(), bravo) << "the row without a title is passed over";

    // Switched off and on to start with an empty prefix; otherwise the b typed above could still
    // stand in front of the a.
    viewer->setTypeAhead(false);
    viewer->setTypeAhead(true);
    ASSERT_TRUE(viewer->setRowSelected(1, true));
    ASSERT_EQ(viewer->getFocus(), untitled);
    EXPECT_TRUE(viewer->keyDown(UKeyCode(u'a', UKeyType::kNone, 0)));
    // The only match lies above the row where the search starts, so the search must not end at the
    // last row.
    EXPECT_EQ(viewer->getFocus(), alpha) << "a search from a row without a title";
}

TEST_F(TreeViewerTest, ArrowAndPageKeysMoveTheFocusWithinTheRows)
{
    tree_->setOpen(a_, true);
    IPtr<GTreeViewer> viewer = makeViewer(0);
    // Row indexes within Root, A, B, D, E. The ends hold: Up in row 0 stays there, and so do Down
    // and Page Down in row 4.
    struct Case
    {
        uint8_t key;
        int32_t from;
        int32_t to;
    };
    const Case cases[] = {
        {UKeyType::kDown, 0, 1},     {UKeyType::kUp, 0, 0},   {UKeyType::kUp, 3, 2},
        {UKeyType::kPageDown, 4, 4}, {UKeyType::kHome, 3, 0}, {UKeyType::kEnd, 1, 4},
        {UKeyType::kDown, 4, 4},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(viewer->setRowSelected(c.from, true));
        EXPECT_TRUE(viewer->keyDown(named(c.key))) << int(c.key);
        EXPECT_EQ(viewer->rowIndexOf(viewer->getFocus()), c.to) << int(c.key) << " from " << c.from;
        // After a plain move the selection holds the focus row and nothing else.
        EXPECT_EQ(viewer->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{viewer->getFocus()}));
    }
    // Without a focus the first row is taken.
    viewer->showEntry(nullptr, false, false, false);
    EXPECT_TRUE(viewer->keyDown(named(UKeyType::kDown)));
    EXPECT_EQ(viewer->getFocus(), tree_->getRoot());
    // Alt alone is no move key.
    EXPECT_FALSE(viewer->keyDown(named(UKeyType::kDown, UModifier::kAlt)));
}

TEST_F(TreeViewerTest, LeftAndRightOpenCloseAndClimb)
{
    IPtr<GTreeViewer> viewer = makeViewer(0);
    viewer->setRowSelected(1, true);
    ASSERT_EQ(viewer->getFocus(), a_);
    // Right has two uses: it opens a closed folder, and in an open one it moves the focus to the
    // first child. Left mirrors this: from the closed B the focus climbs to A, and on the open A
    // it closes A.
    EXPECT_TRUE(viewer->keyDown(named(UKeyType::kRight)));
    EXPECT_TRUE(a_->hasFlag(GTreeEntry::kOpen));
    EXPECT_TRUE(viewer->keyDown(named(UKeyType::kRight)));
    EXPECT_EQ(viewer->getFocus(), b_);
    EXPECT_TRUE(viewer->keyDown(named(UKeyType::kLeft)));
    EXPECT_EQ(viewer->getFocus(), a_);
    EXPECT_TRUE(viewer->keyDown(named(UKeyType::kLeft)));
    EXPECT_FALSE(a_->hasFlag(GTreeEntry::kOpen));
    EXPECT_TRUE(viewer->keyDown(UKeyCode(u'+', UKeyType::kNone, 0)));
    EXPECT_TRUE(a_->hasFlag(GTreeEntry::kOpen));
    // A plus on a folder that is already open changes nothing, and the key is reported as not
    // used.
    EXPECT_FALSE(viewer->keyDown(UKeyCode(u'+', UKeyType::kNone, 0)));
    EXPECT_TRUE(viewer->keyDown(UKeyCode(u'-', UKeyType::kNone, 0)));
    EXPECT_FALSE(a_->hasFlag(GTreeEntry::kOpen));

    // A was closed just above. Making a viewer with this flag opens it again, and the minus key
    // cannot close it there.
    IPtr<GTreeViewer> expanded = makeViewer(GTreeViewerBase::kAllExpanded);
    expanded->setRowSelected(1, true);
    EXPECT_FALSE(expanded->keyDown(UKeyCode(u'-', UKeyType::kNone, 0)));
    EXPECT_TRUE(a_->hasFlag(GTreeEntry::kOpen));
}

TEST_F(TreeViewerTest, ShiftArrowsGrowAndShrinkTheRangeFromTheAnchor)
{
    tree_->setOpen(a_, true);
    IPtr<GTreeViewer> viewer = makeViewer(GTreeViewerBase::kMultiSelect);
    // Puts the anchor on row 2, B. Two steps down select rows 2 to 4. The step up moves the far
    // end back to row 3, so E drops out while the anchor stays.
    viewer->setRowSelected(2, true);
    EXPECT_TRUE(viewer->keyDown(named(UKeyType::kDown, UModifier::kShift)));
    EXPECT_TRUE(viewer->keyDown(named(UKeyType::kDown, UModifier::kShift)));
    EXPECT_EQ(viewer->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{b_, d_, e_}));
    EXPECT_EQ(viewer->getFocus(), e_);
    EXPECT_TRUE(viewer->keyDown(named(UKeyType::kUp, UModifier::kShift)));
    EXPECT_EQ(viewer->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{b_, d_}));
    EXPECT_EQ(viewer->getFocus(), d_);
    // Control moves the focus alone.
    EXPECT_TRUE(viewer->keyDown(named(UKeyType::kUp, UModifier::kCtrl)));
    EXPECT_EQ(viewer->getFocus(), b_);
    // Both rows stay selected although the focus has left D, so focus and selection can come apart
    // in this mode.
    EXPECT_EQ(viewer->getTreeSelection()->count(), 2);

    IPtr<GTreeViewer> single = makeViewer(0);
    single->setRowSelected(2, true);
    // Without multiple selection there is no range to grow: the key is not used and the one
    // selected row stays.
    EXPECT_FALSE(single->keyDown(named(UKeyType::kDown, UModifier::kShift)));
    EXPECT_EQ(single->getTreeSelection()->count(), 1);
}

TEST_F(TreeViewerTest, SelectionCommandsAnswerAndAct)
{
    IPtr<GTreeViewer> viewer = makeViewer(GTreeViewerBase::kMultiSelect);
    // Mixed depths: "Select All" takes every row.
    informer_->setInformerFlags(informer_->getInformerFlags() | 0x80);
    viewer->setRowSelected(1, true);
    EXPECT_EQ(command(viewer.get(), "CanInterpret", "Edit", "Select All"), 1);
    // CanInterpret only asks, so the selection still has its one entry. Interpret below selects
    // the three rows.
    EXPECT_EQ(viewer->getTreeSelection()->count(), 1);
    EXPECT_EQ(command(viewer.get(), "Interpret", "Edit", "Select All"), 2);
    EXPECT_EQ(viewer->getTreeSelection()->count(), 3);
    // All three rows are selected at this point, so the inversion leaves none.
    EXPECT_EQ(command(viewer.get(), "Interpret", "Edit", "Invert Selection"), 2);
    EXPECT_EQ(viewer->getTreeSelection()->count(), 0);
    // With an empty selection there is nothing to take back, so the answer is -1. Once the toggle
    // below has selected a row, the same question gives 1.
    EXPECT_EQ(command(viewer.get(), "CanInterpret", "Edit", "Select None"), -1);
    EXPECT_EQ(command(viewer.get(), "CanInterpret", "Navigate", "Toggle Selection"), 2);
    EXPECT_EQ(viewer->getTreeSelection()->count(), 0);
    EXPECT_EQ(command(viewer.get(), "Interpret", "Navigate", "Toggle Selection"), 2);
    // The toggle works on the focus row, which stayed in place while the selection was emptied.
    EXPECT_EQ(viewer->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{viewer->getFocus()}));
    EXPECT_EQ(command(viewer.get(), "CanInterpret", "Edit", "Select None"), 1);
    EXPECT_EQ(command(viewer.get(), "Interpret", "Edit", "Select None"), 1);
    EXPECT_EQ(viewer->getTreeSelection()->count(), 0);
    EXPECT_EQ(command(viewer.get(), "Interpret", "Edit", "Cut"), 0);

    // Single selection that is to be kept: the three commands are answered with 0 here and not
    // with -1, so the viewer has no part in them at all.
    IPtr<GTreeViewer> single = makeViewer(GTreeViewerBase::kKeepSelection);
    single->setRowSelected(1, true);
    EXPECT_EQ(command(single.get(), "CanInterpret", "Edit", "Select All"), 0);
    EXPECT_EQ(command(single.get(), "CanInterpret", "Edit", "Select None"), 0);
    EXPECT_EQ(command(single.get(), "CanInterpret", "Navigate", "Toggle Selection"), 0);
}

TEST_F(TreeViewerTest, DeletingTheLastRowSelectsTheNewLastRow)
{
    IPtr<GTreeViewer> viewer = makeViewer(0);
    // Row 2 is E, the last row. After the deletion there is no row 2 any more, so focus and
    // selection go to row 1, A.
    viewer->setRowSelected(2, true);
    ASSERT_EQ(viewer->getFocus(), e_);
    EXPECT_EQ(command(viewer.get(), "CanInterpret", "Edit", "Delete"), 1);
    EXPECT_EQ(command(viewer.get(), "Interpret", "Edit", "Delete"), 1);
    EXPECT_EQ(tree_->getRoot()->countSubEntries(), 1);
    EXPECT_EQ(viewer->getFocus(), a_);
    EXPECT_EQ(viewer->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{a_}));

    // With this informer flag the question gives -1 although a row is selected, and the command
    // itself gives 0 and leaves the tree as it is.
    informer_->setInformerFlags(informer_->getInformerFlags() | 0x8);
    EXPECT_EQ(command(viewer.get(), "CanInterpret", "Edit", "Delete"), -1);
    EXPECT_EQ(command(viewer.get(), "Interpret", "Edit", "Delete"), 0);
    EXPECT_EQ(tree_->getRoot()->countSubEntries(), 1);
    viewer->getTreeSelection()->removeAll();
    // The flag is taken off again, so that the -1 below can only come from the empty selection.
    informer_->setInformerFlags(informer_->getInformerFlags() & ~0x8);
    EXPECT_EQ(command(viewer.get(), "CanInterpret", "Edit", "Delete"), -1);
}

TEST_F(TreeViewerTest, DeletingTheRootAloneRemovesNothing)
{
    IPtr<GTreeViewer> viewer = makeViewer(0);
    viewer->setRowSelected(0, true);
    // The command counts as dealt with, hence the 1, although the root may not be deleted and
    // keeps both of its folders.
    EXPECT_EQ(command(viewer.get(), "Interpret", "Edit", "Delete"), 1);
    EXPECT_EQ(tree_->getRoot()->countSubEntries(), 2);
}

// The tree viewer in a window, driven by the mouse; rows Root, A, B, D, E with A open.
class TreeViewerMouseTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        buildFolders(tree, informer, a, b, c, d, e);
        tree->setOpen(a, true);
    }
    void TearDown() override
    {
        // Drops the fixture's own reference first. The one the window holds is left to the base
        // TearDown, and informer and tree are still alive while that runs.
        viewer = nullptr;
        ControlTest::TearDown();
        informer = nullptr;
        tree = nullptr;
    }
    void showViewer(uint32_t flags)
    {
        // Two references: the IPtr adopts the one from new, and the added one goes to the window.
        // A test that takes the view out of the window releases that second one itself.
        viewer = IPtr<GTreeViewer>::adopt(new GTreeViewer(URect(0, 0, 200, 150), informer.get(), flags));
        viewer->addRef();
        show(viewer.get());
    }
    // A point on the title of the row.
    UPoint rowPoint(int32_t index) { return UPoint(60, viewer->rowTop(index) + 8); }
    std::vector<GTreeEntry*> selected() { return viewer->getTreeSelection()->getEntries(); }

    IPtr<GTree> tree;
    IPtr<GTreeInformer> informer;
    IPtr<GTreeViewer> viewer;
    GTreeEntry* a = nullptr;
    GTreeEntry* b = nullptr;
    GTreeEntry* c = nullptr;
    GTreeEntry* d = nullptr;
    GTreeEntry* e = nullptr;
};

TEST_F(TreeViewerMouseTest, ADoubleClickOnATitleOpensAndClosesTheFolder)
{
    // Opening a folder is no edit, so the double click has to work with a read-only informer just
    // as it does with an editable one.
    for (int32_t informerFlags : {0, int32_t(GTreeInformer::kReadOnly)}) {
        SCOPED_TRACE(informerFlags);
        informer->setInformerFlags(informerFlags);
        showViewer(0);
        ASSERT_FALSE(b->hasFlag(GTreeEntry::kOpen));
        press(viewer.get(), rowPoint(2));
        EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{b}));
        EXPECT_FALSE(b->hasFlag(GTreeEntry::kOpen)) << "a single click only selects";
        // Takes away an edit field that the single click may have opened and empties the
        // selection, so that the double click starts from a plain state.
        viewer->setEditControl(nullptr);
        viewer->selectAll(false);

        // The double-click wait reads the pointer from the loop: it stays on the press.
        loop().mouse = toScreen(viewer.get(), rowPoint(2));
        // The listed steps are played while the press is handled: the button goes up and down
        // again, which makes the second press of a double click.
        press(viewer.get(), rowPoint(2), {button(false), button(true)});
        EXPECT_TRUE(b->hasFlag(GTreeEntry::kOpen));
        EXPECT_EQ(viewer->countRows(), 6) << "C shows below B";
        viewer->selectAll(false);
        press(viewer.get(), rowPoint(2), {button(false), button(true)});
        // B being closed again is also what the ASSERT_FALSE near the top of the loop needs in the
        // second round.
        EXPECT_FALSE(b->hasFlag(GTreeEntry::kOpen));
        EXPECT_EQ(viewer->getEditControl(), nullptr) << "no rename";
        window_->removeView(viewer.get());
        viewer->release();
    }
}

// Collects the top folder again when the selection first changes, as a live data source may,
// and reads the entry it is asked to open.
class RecollectingInformer : public ItemInformer
{
public:
    using ItemInformer::ItemInformer;
    void onSelectionChanged(CmObject*) override
    {
        if (!recollect)
            return;
        // Cleared before updateEntry, as that call can change the selection and lead back into
        // this function.
        recollect = false;
        // Runs while the viewer is handling a click. The entries below the root are replaced, so
        // an entry pointer the viewer took before this moment may no longer be valid.
        updateEntry(getTree()->getRoot(), true, true);
    }
    bool cellClicked(GTreeEntry* entry, int32_t column, CmObject*) override
    {
        // Reads the object through the entry it was given, so an entry from before the
        // re-collection would show here instead of the title A.
        opened.push_back(static_cast<Item*>(entry->getObject())->title);
        return true;
    }
    bool recollect = true;
    std::vector<std::string> opened;
};

using TreeViewerClickTest = controltest::ControlTest;

TEST_F(TreeViewerClickTest, AClickThatCollectsTheRowsAgainGoesOnWithTheNewEntry)
{
    IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
    top->add("A");
    top->add("B");
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), 0));
    IPtr<RecollectingInformer> informer = IPtr<RecollectingInformer>::adopt(new RecollectingInformer(tree.get()));
    tree->setOpen(tree->getRoot(), true);
    // A plain pointer: its one reference goes to the window with show, and the test releases it
    // after removeView.
    auto* viewer = new GTreeViewer(URect(0, 0, 200, 150), informer.get(), 0);
    show(viewer);
    ASSERT_EQ(viewer->countRows(), 3);
    const UPoint title(60, viewer->rowTop(1) + 8);
    loop().mouse = toScreen(viewer, title);
    // The first press changes the selection and so sets off the re-collection; the second press
    // has to arrive at the new entry for A.
    press(viewer, title, {button(false), button(true)});
    EXPECT_FALSE(informer->recollect) << "the click collected the rows again";
    EXPECT_EQ(informer->opened, (std::vector<std::string>{"A"})) << "the double click opens the live entry";
    window_->removeView(viewer);
    viewer->release();
}

TEST_F(TreeViewerMouseTest, SingleSelectionIgnoresModifiers)
{
    showViewer(0);
    press(viewer.get(), rowPoint(2));
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{b}));
    // Two clicks on different rows under each modifier: if Shift or Ctrl had an effect, the second
    // click would leave more than one entry selected.
    for (uint32_t modifiers : {UModifier::kShift, UModifier::kCtrl}) {
        holdModifiers(modifiers);
        press(viewer.get(), rowPoint(4));
        EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{e})) << modifiers;
        press(viewer.get(), rowPoint(3));
        EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{d})) << modifiers;
    }
}

TEST_F(TreeViewerMouseTest, ShiftAndControlClicksBuildRangesAndToggle)
{
    showViewer(GTreeViewerBase::kMultiSelect);
    // The ranges below cross depths: B and D are at depth 2, E at depth 1 and the root at depth 0.
    // Without the flag they could not be selected together.
    informer->setInformerFlags(informer->getInformerFlags() | 0x80);
    // Shift with an empty selection: the range of the clicked row alone.
    holdModifiers(UModifier::kShift);
    press(viewer.get(), rowPoint(2));
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{b}));
    // The range runs from the row of the first Shift click, row 2, to row 4.
    press(viewer.get(), rowPoint(4));
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{b, d, e}));
    holdModifiers(UModifier::kCtrl);
    press(viewer.get(), rowPoint(3));
    // Control toggles a single row: D was selected and goes, the rest stays.
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{b, e}));
    press(viewer.get(), rowPoint(0));
    // The added root stands at the end of the list, which here follows the order of selecting and
    // not the order of the rows.
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{b, e, tree->getRoot()}));
    holdModifiers(0);
    press(viewer.get(), rowPoint(3));
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{d}));
}

TEST_F(TreeViewerMouseTest, DraggingOverRowsExtendsAndShrinksTheRange)
{
    showViewer(GTreeViewerBase::kMultiSelect);
    informer->setInformerFlags(informer->getInformerFlags() | 0x80);
    // Pressed in row 1, moved to row 3 and back to row 2. The range first covers rows 1 to 3 and
    // then shrinks, so D is let go again.
    press(viewer.get(), rowPoint(1), {moveTo(viewer.get(), rowPoint(3)), moveTo(viewer.get(), rowPoint(2))});
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{a, b}));
    EXPECT_EQ(viewer->getFocus(), b);

    // Without mixed depths only rows of the pressed row's depth join.
    informer->setInformerFlags(informer->getInformerFlags() & ~0x80);
    press(viewer.get(), rowPoint(3), {moveTo(viewer.get(), rowPoint(1))});
    // On the way from row 3 up to row 1, B has the depth of D and joins, while A lies one level
    // higher and is passed over. The pressed row comes first in the list.
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{d, b}));

    // showViewer assigns a new viewer to the member, so the earlier one is kept in a pointer of
    // its own until the test ends.
    IPtr<GTreeViewer> first = viewer;
    showViewer(GTreeViewerBase::kMultiSelect | GTreeViewerBase::kNoDragSelect);
    press(viewer.get(), rowPoint(2), {moveTo(viewer.get(), rowPoint(3))});
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{b}));
}

TEST_F(TreeViewerMouseTest, ExpandBoxTogglesAndClicksBesideTheRowsClear)
{
    showViewer(0);
    // The focus is put on B, inside A's branch. Closing A below takes away B's row, so focus and
    // selection have to move to A.
    press(viewer.get(), rowPoint(2));
    ASSERT_EQ(viewer->getFocus(), b);
    // The box of A sits left of its icon at x = 26.
    press(viewer.get(), UPoint(16, viewer->rowTop(1) + 8));
    EXPECT_FALSE(a->hasFlag(GTreeEntry::kOpen));
    EXPECT_EQ(viewer->getFocus(), a);
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{a}));
    press(viewer.get(), UPoint(16, viewer->rowTop(1) + 8));
    EXPECT_TRUE(a->hasFlag(GTreeEntry::kOpen));

    // There are five rows, so row 7 lies beside them all; rowTop goes on counting past the last
    // row. The same click under kKeepSelection below leaves the selection alone.
    press(viewer.get(), UPoint(60, viewer->rowTop(7)));
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(viewer->getFocus(), nullptr);

    IPtr<GTreeViewer> first = viewer;
    showViewer(GTreeViewerBase::kKeepSelection);
    press(viewer.get(), rowPoint(1));
    press(viewer.get(), UPoint(60, viewer->rowTop(7)));
    EXPECT_EQ(selected(), (std::vector<GTreeEntry*>{a}));
}

// The tree viewer drawn in a window with colours of its own, read back by pixel.
class TreeViewerDrawTest : public TreeViewerMouseTest
{
protected:
    // No two roles share a colour, so a pixel read back tells what painted it.
    static constexpr uint32_t kBack = 0xFFFFFF, kSelection = 0x0000FF, kText = 0x000000, kSelectedText = 0xFFFF00,
                              kLine = 0xFF0000, kGrid = 0x00FF00, kRowBand = 0x00FFFF;

    void showDrawn(uint32_t flags)
    {
        // The colours are set before the viewer is shown, so that its first drawing already uses
        // them.
        applyColors();
        showViewer(flags);
    }
    // The informer's colours become the test's own.
    void applyColors()
    {
        const std::pair<int32_t, uint32_t> colors[] = {
            {GTreeInformer::kBackgroundColor, kBack}, {GTreeInformer::kSelectionColor, kSelection},
            {GTreeInformer::kTextColor, kText},       {GTreeInformer::kSelectedTextColor, kSelectedText},
            {GTreeInformer::kLineColor, kLine},       {GTreeInformer::kGridColor, kGrid},
            {GTreeInformer::kSelectedRowColor, kRowBand}};
        for (const auto& [role, rgb] : colors)
            informer->setColor(role, UColor(rgb));
    }
    // The view whose pixels pixelAt and countPixels read, in its own coordinates.
    virtual UView* drawnView() { return viewer.get(); }
    // Runs the deferred work and redraws the window before reading, so the pixel shows the current
    // state. Since each call draws the whole window, areas are better read with countPixels.
    uint32_t pixelAt(int32_t x, int32_t y)
    {
        controller().flushDeferred();
        window_->redraw();
        UPoint at(x, y);
        drawnView()->localToWindow(at);
        return painttest::windowPixel(window_, at.x, at.y);
    }
    // How many pixels in the rectangle match the test.
    template <class Test>
    int32_t countPixels(const URect& rect, Test test)
    {
        // Called for its redraw alone; the loops then read the window without drawing again for
        // each pixel.
        pixelAt(0, 0);
        int32_t count = 0;
        // Right and bottom are exclusive: a rectangle of 200 by 150 at the origin covers 30000
        // pixels.
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x) {
                UPoint at(x, y);
                drawnView()->localToWindow(at);
                count += test(painttest::windowPixel(window_, at.x, at.y)) ? 1 : 0;
            }
        return count;
    }
    int32_t countColor(const URect& rect, uint32_t rgb)
    {
        return countPixels(rect, [rgb](uint32_t pixel) { return pixel == rgb; });
    }
    // The title band of the row: right of the icon of an entry at the depth.
    URect titleBand(int32_t row, int32_t depth)
    {
        // The caller's depth has to fit the row, for example row 3, D, with depth 2; a wrong one
        // moves the band by an indent per level.
        int32_t left = viewer->entryX(depth) + GTreeViewerBase::kIconWidth;
        return URect(left, viewer->rowTop(row), left + 40, viewer->rowTop(row) + viewer->getRowHeight());
    }
    // The bounds of the line-coloured pixels left of the row's icon.
    URect inkLeftOf(int32_t row, int32_t depth)
    {
        pixelAt(0, 0);
        // The strip searched is one indent wide and ends where the icon starts. Connectors have
        // the same colour as the box, so tests that measure the box turn them off with kNoLines.
        int32_t x = viewer->entryX(depth);
        // Starts inside out, so that the first matching pixel sets all four edges. If none
        // matches, right stays at -1, which the tests read as no box.
        URect bounds(1000, 1000, -1, -1);
        for (int32_t y = viewer->rowTop(row); y < viewer->rowTop(row + 1); ++y)
            for (int32_t px = x - viewer->getIndent(); px < x; ++px) {
                UPoint at(px, y);
                viewer->localToWindow(at);
                if ((painttest::windowPixel(window_, at.x, at.y)) != kLine)
                    continue;
                // The added 1 makes right and bottom exclusive: a single pixel at x = 10 gives
                // left 10 and right 11.
                bounds = URect(std::min(bounds.left, px), std::min(bounds.top, y), std::max(bounds.right, px + 1),
                               std::max(bounds.bottom, y + 1));
            }
        return bounds;
    }
};

TEST_F(TreeViewerDrawTest, SelectedRowIsFilledAndItsTitleInkedInTheSelectedTextColour)
{
    showDrawn(0);
    press(viewer.get(), rowPoint(1));
    ASSERT_EQ(selected(), (std::vector<GTreeEntry*>{a}));
    URect selectedBand = titleBand(1, 1);
    // One pixel in from the corner, clear of the band's left edge, where a focus frame can run.
    EXPECT_EQ(pixelAt(selectedBand.left + 1, selectedBand.top + 1), kSelection);
    // The yellow title's edges blend into the blue band: count the pixels with red in them.
    EXPECT_GT(countPixels(selectedBand, [](uint32_t pixel) { return (pixel >> 16) >= 0x80 && pixel != kBack; }), 0)
        << "the title of the selected row";
    EXPECT_EQ(countColor(selectedBand, kText), 0);

    // Row 3 is D, which is not selected: the counterpart that shows the plain colours under the
    // same drawing.
    URect plainBand = titleBand(3, 2);
    EXPECT_EQ(countColor(plainBand, kSelection), 0);
    EXPECT_GT(countColor(plainBand, kText), 0) << "the title of D in its own row";
    EXPECT_EQ(pixelAt(150, viewer->rowTop(6)), kBack) << "below the rows only the background";
}

TEST_F(TreeViewerDrawTest, ExpandBoxesShowMinusWhenExpandedAndPlusWhenCollapsed)
{
    showDrawn(GTreeViewerBase::kNoLines);
    ASSERT_TRUE(a->hasFlag(GTreeEntry::kOpen));
    ASSERT_FALSE(b->hasFlag(GTreeEntry::kOpen));
    // Row, depth and open state: A in row 1 is open, B in row 2 is closed.
    const std::tuple<int32_t, int32_t, bool> rows[] = {{1, 1, true}, {2, 2, false}};
    for (const auto& [row, depth, expanded] : rows) {
        URect box = inkLeftOf(row, depth);
        ASSERT_GT(box.getWidth(), 4) << "row " << row;
        ASSERT_GT(box.getHeight(), 4) << "row " << row;
        // The edges are exclusive, hence the - 1: a box from 10 to 19 covers the pixels 10 to 18
        // and has its middle at (10 + 19 - 1) / 2 = 14.
        int32_t midX = (box.left + box.right - 1) / 2;
        int32_t midY = (box.top + box.bottom - 1) / 2;
        // Two pixels in from the edge the point is past the frame and on the horizontal stroke,
        // which both signs have. The vertical stroke is looked for in the same way from the top
        // and must be there only for the closed folder.
        EXPECT_EQ(pixelAt(box.left + 2, midY), kLine) << "the minus of row " << row;
        EXPECT_EQ(pixelAt(midX, box.top + 2) == kLine, !expanded) << "the plus stroke of row " << row;
    }
    EXPECT_EQ(inkLeftOf(3, 2).right, -1) << "D has no children and no box";
}

TEST_F(TreeViewerDrawTest, ExpanderImagesOfTheInformerReplaceTheDrawnBoxOnlyAsAPair)
{
    // Two colours that none of the fixture's roles has, so finding one proves that an image was
    // drawn.
    constexpr uint32_t kCollapsedInk = 0x808000, kExpandedInk = 0x800080;
    IPtr<UDIBitmap> collapsed = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(20, 16), 32));
    IPtr<UDIBitmap> expanded = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(20, 16), 32));
    collapsed->fill(UColor(kCollapsedInk));
    expanded->fill(UColor(kExpandedInk));
    showDrawn(GTreeViewerBase::kNoLines);
    ASSERT_TRUE(a->hasFlag(GTreeEntry::kOpen));
    ASSERT_FALSE(b->hasFlag(GTreeEntry::kOpen));
    // The middle of the indent left of the icon of A (row 1, open) and of B (row 2, closed).
    auto indentMiddle = [&](int32_t row, int32_t depth) {
        return pixelAt(viewer->entryX(depth) - viewer->getIndent() / 2, viewer->rowTop(row) + viewer->getRowHeight() / 2);
    };
    // Only the image for closed folders is set, so B, which is closed, is the row that would show
    // it.
    informer->setExpanderImages(collapsed.get(), nullptr);
    viewer->invalidate();
    EXPECT_NE(indentMiddle(2, 2), kCollapsedInk) << "one image alone is not used";
    EXPECT_GT(inkLeftOf(2, 2).getWidth(), 4) << "the box is drawn instead";

    informer->setExpanderImages(collapsed.get(), expanded.get());
    viewer->invalidate();
    EXPECT_EQ(indentMiddle(1, 1), kExpandedInk);
    EXPECT_EQ(indentMiddle(2, 2), kCollapsedInk);
    // The images contain no pixel in the line colour, so inkLeftOf finds nothing unless a box is
    // drawn as well.
    EXPECT_EQ(inkLeftOf(2, 2).right, -1) << "no drawn box under the image";
    EXPECT_NE(indentMiddle(3, 2), kCollapsedInk) << "D has no children and no expander";

    informer->resetStyle();
    // The reset also drops the test's colours. Without setting them again, inkLeftOf would look
    // for a line colour the viewer no longer draws with.
    applyColors();
    viewer->invalidate();
    EXPECT_EQ(informer->getExpanderImage(false), nullptr);
    EXPECT_GT(inkLeftOf(2, 2).getWidth(), 4) << "after a reset the box is drawn again";
}

TEST_F(TreeViewerDrawTest, ConnectorsJoinChildrenUnlessNoLines)
{
    for (uint32_t flags : {0u, uint32_t(GTreeViewerBase::kNoLines)}) {
        showDrawn(flags);
        // D's connector runs from under A's box to D's icon.
        int32_t x = viewer->entryX(2) - 3;
        int32_t y = viewer->rowTop(3) + viewer->getRowHeight() / 2;
        // Comparing the pixel test with the flag covers both runs in one line: the connector is
        // there with flags 0 and missing with kNoLines.
        EXPECT_EQ(pixelAt(x, y) == kLine, flags == 0) << "flags " << flags;
    }
}

TEST_F(TreeViewerDrawTest, FocusFrameNeedsKeyboardFocusOrFocusAlways)
{
    for (uint32_t flags : {0u, uint32_t(GTreeViewerBase::kFocusAlways)}) {
        showDrawn(flags);
        // E becomes the focus entry without a click, since a click could give the viewer the
        // keyboard focus that this test has to do without.
        ASSERT_TRUE(viewer->showEntry(e, false, false, false));
        ASSERT_EQ(viewer->getFocus(), e);
        ASSERT_FALSE(viewer->hasFocus());
        URect band = titleBand(4, 1);
        EXPECT_EQ(pixelAt(band.left, band.top + 1) == kText, flags != 0) << "flags " << flags;
    }
}

TEST_F(TreeViewerDrawTest, RowLinesAndFullWidthHighlight)
{
    showDrawn(GTreeViewerBase::kRowLines | GTreeViewerBase::kRowHighlight);
    press(viewer.get(), rowPoint(1));
    ASSERT_EQ(selected(), (std::vector<GTreeEntry*>{a}));
    // x = 190 lies far right of the short titles in a view 200 wide, so a band colour there means
    // that the highlight crosses the whole row.
    EXPECT_EQ(pixelAt(190, viewer->rowTop(1) + 5), kRowBand) << "the selected row across the width";
    EXPECT_EQ(pixelAt(190, viewer->rowTop(3) + 5), kBack);
    // The line under row 2 lies on the first pixel line of row 3. That is why the rows themselves
    // are read 5 further down.
    EXPECT_EQ(pixelAt(190, viewer->rowTop(3)), kGrid) << "the line under row 2";
}

// An informer with columns: it fills the cells of the columns after the main one with a
// colour of their own and remembers where it was asked to draw.
class CellInformer : public GTreeInformer
{
public:
    // Not among the colours of the drawing fixture, so it marks a cell that the informer has
    // painted.
    static constexpr uint32_t kCell = 0xFF00FF;
    using GTreeInformer::GTreeInformer;
    bool drawCell(UDrawPort& port, const URect& cell, GTreeEntry* entry, int32_t column) override
    {
        // Recorded before the refusal, so requests for the main column and those with column -1
        // can be looked up as well.
        cells.push_back({entry, column, cell});
        if (column <= 0)
            return false;
        port.setBrush(UBrush(UColor(kCell)));
        port.fillRect(cell);
        return true;
    }
    struct Cell
    {
        GTreeEntry* entry;
        int32_t column;
        URect rect;
    };
    // Grows with each redraw and is not cleared, so a test searches it for a matching record and
    // does not rely on an index.
    std::vector<Cell> cells;
};

// A standalone folder viewer on A of the folders, drawn in the window.
class FolderViewerDrawTest : public TreeViewerDrawTest
{
protected:
    void SetUp() override
    {
        // The handler is exchanged before the base SetUp builds the tree, so the entries live
        // under the test's own hub. TearDown goes the other way round.
        previous = FObject::getUpdateHandler();
        FObject::setUpdateHandler(nullptr);
        hub = IPtr<UpdateHandler>::adopt(new UpdateHandler);
        TreeViewerDrawTest::SetUp();
        // Takes the place of the informer that buildFolders made. cellInformer is a borrowed
        // second pointer to the same object, for reading its records, and holds only as long as
        // informer does.
        cellInformer = new CellInformer(tree.get());
        informer = IPtr<GTreeInformer>::adopt(cellInformer);
    }
    void TearDown() override
    {
        folderViewer = nullptr;
        TreeViewerDrawTest::TearDown();
        hub = nullptr;
        FObject::setUpdateHandler(previous);
    }
    // Leads pixelAt and countPixels to the folder viewer. The member viewer stays null in this
    // fixture, so titleBand and inkLeftOf, which use it, are not for these tests.
    UView* drawnView() override { return folderViewer.get(); }
    void showFolderViewer(UColumnList* columns)
    {
        applyColors();
        folderViewer = IPtr<GFolderViewer>::adopt(new GFolderViewer(URect(0, 0, 200, 150), informer.get()));
        folderViewer->addRef();
        // With a null list the folder viewer is left without columns.
        if (columns)
            folderViewer->setColumnList(columns);
        show(folderViewer.get());
    }
    int32_t rowTop(int32_t row) { return folderViewer->rowTop(row); }
    // The top of the next row; this works for the last row too, as rowTop goes on counting past
    // the end.
    int32_t rowBottom(int32_t row) { return folderViewer->rowTop(row + 1); }

    IUpdateHandler* previous = nullptr;
    IPtr<UpdateHandler> hub;
    CellInformer* cellInformer = nullptr;
    IPtr<GFolderViewer> folderViewer;
};

TEST_F(FolderViewerDrawTest, WithoutAFolderOnlyTheBackgroundIsDrawn)
{
    showFolderViewer(nullptr);
    EXPECT_EQ(countColor(URect(0, 0, 200, 150), kBack), 200 * 150);
    // A folder viewer lists the direct children alone: B in row 0 and D in row 1. C, inside B,
    // gets no row, so the view is empty from row 2 on.
    folderViewer->showFolder(a);
    EXPECT_GT(countColor(URect(0, rowTop(0), 200, rowBottom(0)), kText), 0) << "B is listed";
    EXPECT_GT(countColor(URect(0, rowTop(1), 200, rowBottom(1)), kText), 0) << "D is listed";
    EXPECT_EQ(countColor(URect(0, rowTop(2), 200, 150), kBack), 200 * (150 - rowTop(2)));
}

TEST_F(FolderViewerDrawTest, SelectedRowIsHighlightedAcrossTheWholeWidth)
{
    showFolderViewer(nullptr);
    folderViewer->showFolder(a);
    ASSERT_TRUE(folderViewer->showEntry(d, false, false, true));
    // x = 195 is far right of the title D, so the colour there has to come from a band over the
    // whole width.
    EXPECT_EQ(pixelAt(195, rowTop(1) + 5), kSelection);
    EXPECT_GT(countColor(URect(0, rowTop(1), 200, rowBottom(1)), kSelectedText), 0);
    EXPECT_EQ(countColor(URect(0, rowTop(1), 200, rowBottom(1)), kText), 0);
    EXPECT_EQ(pixelAt(195, rowTop(0) + 5), kBack);

    // The option is on in a new folder viewer, so it has to be taken off to see the narrow band.
    folderViewer->setOptions(folderViewer->getOptions() & ~GFolderViewer::kFullWidthHighlight);
    folderViewer->invalidate();
    EXPECT_EQ(pixelAt(195, rowTop(1) + 5), kBack) << "without the option only the title band";
    EXPECT_GT(countColor(URect(0, rowTop(1), 200, rowBottom(1)), kSelection), 0);
}

TEST_F(FolderViewerDrawTest, WithoutColumnsTheInformerDrawsTheRestOfTheRow)
{
    showFolderViewer(nullptr);
    folderViewer->showFolder(a);
    // Called for its redraw, during which the informer receives its drawCell calls.
    pixelAt(0, 0);
    URect title;
    ASSERT_TRUE(folderViewer->getRowRect(TreeRowRef{1, 0, d}, title));
    auto cell = std::find_if(cellInformer->cells.begin(), cellInformer->cells.end(),
                             [this](const CellInformer::Cell& c) { return c.entry == d; });
    ASSERT_NE(cell, cellInformer->cells.end());
    EXPECT_EQ(cell->column, -1);
    // The free rest of the row begins 11 right of the title's rectangle. As no column number
    // applies to it, it is passed with -1.
    EXPECT_EQ(cell->rect.left, title.right + 11);
    EXPECT_EQ(cell->rect.top, rowTop(1));
}

TEST_F(FolderViewerDrawTest, ColumnsShapeTheRowsAndTheInformerDrawsItsCells)
{
    IPtr<UColumnList> columns = IPtr<UColumnList>::adopt(new UColumnList(3));
    // Widths 90 and 70 put the second column between x = 90 and 160. The view is 200 wide, so 40
    // on the right belong to no column.
    columns->addColumn(90, ConstString("Name"));
    columns->addColumn(70, ConstString("Size"));
    showFolderViewer(columns.get());
    folderViewer->showFolder(a);

    URect content;
    folderViewer->getContentSize(content);
    EXPECT_EQ(content.right, 160) << "the columns' total width";
    // Two rows, B and D, with a margin above and one below.
    EXPECT_EQ(content.bottom, 2 * folderViewer->getRowHeight() + 2 * folderViewer->getTopMargin());
    URect row;
    ASSERT_TRUE(folderViewer->getRowRect(TreeRowRef{0, 0, b}, row));
    EXPECT_EQ(row.left, folderViewer->getLeftMargin());
    EXPECT_EQ(row.right, 90) << "the main column's right edge";

    // x = 120 lies within the second column, x = 165 right of both columns.
    EXPECT_EQ(pixelAt(120, rowTop(0) + 5), CellInformer::kCell) << "the second column's cell";
    EXPECT_EQ(pixelAt(120, rowTop(1) + 5), CellInformer::kCell);
    EXPECT_EQ(pixelAt(165, rowTop(0) + 5), kBack) << "right of the columns";
    EXPECT_EQ(pixelAt(120, rowTop(2) + 5), kBack) << "below the rows";
    // The rectangle ends just short of the column's edge at 90, so nothing drawn on the edge
    // itself counts.
    EXPECT_GT(countColor(URect(0, rowTop(0), 89, rowBottom(0)), kText), 0) << "the title in the main column";
    // The title does not spill over into the second column, which the informer has filled.
    EXPECT_EQ(countColor(URect(90, rowTop(0), 160, rowBottom(0)), kText), 0);
}

TEST_F(FolderViewerDrawTest, TitleViewWritesViewingAndThePathOfTheFolder)
{
    showFolderViewer(nullptr);
    // Placed at y = 160, below the folder viewer, which ends at 150, so the two views do not
    // overlap.
    IPtr<GFolderTitleView> title =
        IPtr<GFolderTitleView>::adopt(new GFolderTitleView(URect(0, 160, 280, 180), folderViewer.get()));
    title->addRef();
    show(title.get());
    UScheme* scheme = title->getScheme();
    ASSERT_NE(scheme, nullptr);
    // The rightmost pixel of the text, read against the background at the view's right end.
    auto inkRight = [&] {
        controller().flushDeferred();
        window_->redraw();
        auto pixel = [&](int32_t x, int32_t y) {
            return painttest::viewPixel(title, x, y);
        };
        // x = 270 lies beyond the searched range, which ends at 260, so this pixel gives the
        // background. A pixel that differs from it counts as text, and -1 comes back if none does.
        const uint32_t back = pixel(270, 10);
        int32_t right = -1;
        for (int32_t y = 3; y < 17; ++y)
            for (int32_t x = 3; x < 260; ++x)
                if (pixel(x, y) != back)
                    right = std::max(right, x);
        return right;
    };
    const UFont& font = scheme->getFont(1);
    // The text starts at the scheme's metric 0 inside the content area, inset 2 at the left.
    const int32_t left = 2 + scheme->getMetric(0);
    const int32_t alone = inkRight();
    EXPECT_GT(alone, left) << "\"Viewing: \" without a folder";
    EXPECT_LE(alone, left + getStringWidthWithFont(font, u"Viewing: "));

    folderViewer->showFolder(b);
    // The name is the path from the root, joined by backslashes. The word Viewing is only drawn in
    // front of it and is not part of the name.
    EXPECT_EQ(std::string(String(title->getName()).text8()), "Root\\A\\B");
    const int32_t withPath = inkRight();
    // Two bounds: the text has to reach past the last backslash, so that B itself is drawn, and
    // must not go beyond the measured end of the whole text.
    EXPECT_GT(withPath, left + getStringWidthWithFont(font, u"Viewing: Root\\A\\"));
    EXPECT_LE(withPath, left + getStringWidthWithFont(font, u"Viewing: Root\\A\\B"));
}

TEST(TreeViewerObjects, SelectObjectsFindsTheirEntriesAndOpensThePath)
{
    UpdateHandler::instance();
    IUpdateHandler* previous = FObject::getUpdateHandler();
    FObject::setUpdateHandler(nullptr);
    {
        IPtr<UpdateHandler> hub = IPtr<UpdateHandler>::adopt(new UpdateHandler);
        IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
        Item* folder = top->add("Folder");
        Item* deep = folder->add("Deep");
        Item* other = top->add("Other");
        // Gives Other a child, so that it can be opened at all; the last check of the test needs
        // it to have been open.
        other->add("Inside");
        IPtr<Item> stranger = IPtr<Item>::adopt(new Item("Stranger"));
        IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), 0));
        IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
        IPtr<GTreeViewer> viewer = IPtr<GTreeViewer>::adopt(
            new GTreeViewer(URect(0, 0, 100, 100), informer.get(), GTreeViewerBase::kMultiSelect));
        viewer->expandAll(true);
        // Top, Folder, Deep, Other and Inside. After expandAll(false) Top still shows its two
        // children, which leaves three rows.
        EXPECT_EQ(viewer->countRows(), 5);
        viewer->expandAll(false);
        EXPECT_EQ(viewer->countRows(), 3);

        // An object without an entry in the tree selects nothing and the answer is false. Next to
        // a known object, as below, it is passed over and does not spoil the call.
        EXPECT_FALSE(viewer->selectObjects({stranger.get()}, false));
        // Opens the whole tree, so that the closed folder Other at the end proves the collapse
        // that the second argument of selectObjects asks for.
        tree->expandAll();
        ASSERT_TRUE(viewer->selectObjects({deep, stranger.get()}, true));
        GTreeEntry* deepEntry = tree->findEntryOf(deep);
        ASSERT_NE(deepEntry, nullptr);
        EXPECT_EQ(viewer->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{deepEntry}));
        EXPECT_EQ(viewer->getFocus(), deepEntry);
        EXPECT_TRUE(deepEntry->getParentEntry()->hasFlag(GTreeEntry::kOpen));
        // Top is row 0, Folder row 1 and Deep row 2.
        EXPECT_EQ(viewer->rowIndexOf(deepEntry), 2);
        // The whole tree was collapsed first: the other folder is closed again.
        EXPECT_FALSE(tree->findEntryOf(other)->hasFlag(GTreeEntry::kOpen));
    }
    FObject::setUpdateHandler(previous);
}

TEST(TreeViewerObjects, RecollectedFolderDropsItsDescendantsAndComesBackAsCurrent)
{
    UpdateHandler::instance();
    IUpdateHandler* previous = FObject::getUpdateHandler();
    FObject::setUpdateHandler(nullptr);
    {
        IPtr<UpdateHandler> hub = IPtr<UpdateHandler>::adopt(new UpdateHandler);
        IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
        Item* folder = top->add("Folder");
        Item* inner = folder->add("Inner");
        inner->add("Leaf");
        top->add("Other");
        IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), 0));
        IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
        IPtr<GTreeViewer> viewer = IPtr<GTreeViewer>::adopt(
            new GTreeViewer(URect(0, 0, 100, 100), informer.get(), GTreeViewerBase::kMultiSelect));
        GTreeEntry* folderEntry = tree->findEntryOf(folder);
        ASSERT_NE(folderEntry, nullptr);
        tree->setOpen(folderEntry, true);
        GTreeEntry* innerEntry = tree->findEntryOf(inner);
        ASSERT_NE(innerEntry, nullptr);
        // The current folder lies inside the folder that is collected anew below, so its entry is
        // about to go.
        viewer->setCurrentFolder(innerEntry, false);
        GTreeEntry* other = tree->findEntryOf(top->children[1].get());
        viewer->selectEntries({innerEntry, other}, false, false);
        ASSERT_EQ(viewer->getTreeSelection()->count(), 2);

        // Folder's own entry survives, those below it are replaced, so innerEntry must not be used
        // from here on. Folder takes over as current folder, as focus and as the only selected
        // entry; Other leaves the selection as well.
        informer->updateEntry(folderEntry, true, true);
        EXPECT_EQ(viewer->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{folderEntry}));
        EXPECT_EQ(viewer->getFocus(), folderEntry);
        EXPECT_EQ(viewer->getCurrentFolder(), folderEntry);
    }
    FObject::setUpdateHandler(previous);
}

TEST(TreeViewerObjects, EachViewerOfOneInformerGetsBackItsOwnRecollectedFolder)
{
    // Declared outside the block, so the hub is still there when tree, informer and viewers are
    // let go.
    test::ScopedChangeHub hub;
    {
        IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
        Item* folder = top->add("Folder");
        folder->add("Inner")->add("Leaf");
        Item* apart = top->add("Apart");
        apart->add("Below");
        IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), 0));
        IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
        // The first viewer the informer tells works elsewhere; the second has its folder inside
        // the entry that is collected anew.
        IPtr<GTreeViewer> elsewhere =
            IPtr<GTreeViewer>::adopt(new GTreeViewer(URect(0, 0, 100, 100), informer.get(), 0));
        IPtr<GTreeViewer> inside = IPtr<GTreeViewer>::adopt(new GTreeViewer(URect(0, 0, 100, 100), informer.get(), 0));
        GTreeEntry* folderEntry = tree->findEntryOf(folder);
        GTreeEntry* apartEntry = tree->findEntryOf(apart);
        ASSERT_NE(folderEntry, nullptr);
        ASSERT_NE(apartEntry, nullptr);
        tree->setOpen(folderEntry, true);
        elsewhere->setCurrentFolder(apartEntry, false);
        inside->setCurrentFolder(tree->findEntryOf(folder->children[0].get()), false);

        // A single update reaches both viewers through the informer. What is remembered across it
        // must therefore be kept per viewer, or one of them would be given the folder of the
        // other.
        informer->updateEntry(folderEntry, true, true);
        EXPECT_EQ(inside->getCurrentFolder(), folderEntry);
        EXPECT_EQ(inside->getFocus(), folderEntry);
        EXPECT_EQ(inside->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{folderEntry}));
        EXPECT_EQ(elsewhere->getCurrentFolder(), apartEntry);
        EXPECT_EQ(elsewhere->getFocus(), apartEntry);
        EXPECT_EQ(elsewhere->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{apartEntry}));
    }
}

TEST(TreeViewerObjects, TheEntryOfADestroyedObjectLeavesTheSelectionAndTheFocus)
{
    test::ScopedChangeHub hub;
    {
        IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
        Item* folder = top->add("Folder");
        // Only a MortalItem announces its end; a plain Item would vanish without the tree hearing
        // of it.
        folder->children.push_back(IPtr<Item>::adopt(new MortalItem("Gone")));
        folder->add("Stays");
        Item* apart = top->add("Apart");
        apart->add("Below");
        // Under this flag the entries listen to their objects. The destruction below depends on it
        // to reach the entry.
        IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), GTree::kEntriesAreDependents));
        IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
        IPtr<GTreeViewer> viewer = IPtr<GTreeViewer>::adopt(new GTreeViewer(URect(0, 0, 100, 100), informer.get(), 0));
        GTreeEntry* folderEntry = tree->findEntryOf(folder);
        GTreeEntry* apartEntry = tree->findEntryOf(apart);
        ASSERT_NE(folderEntry, nullptr);
        ASSERT_NE(apartEntry, nullptr);
        tree->setOpen(folderEntry, true);
        viewer->setCurrentFolder(apartEntry, false);
        GTreeEntry* gone = tree->findEntryOf(folder->children.front().get());
        ASSERT_NE(gone, nullptr);
        ASSERT_TRUE(viewer->selectObjects({folder->children.front().get()}, false));
        ASSERT_EQ(viewer->getFocus(), gone);
        // Selecting an object has moved the focus but not the current folder, so the checks below
        // can follow the two separately.
        ASSERT_EQ(viewer->getCurrentFolder(), apartEntry);

        // This extra reference splits the removal in two: the item first leaves its parent's list
        // and is destroyed only when last is cleared. When its message goes out, the list is
        // therefore already the new one.
        IPtr<Item> last = folder->children.front();
        folder->children.erase(folder->children.begin());
        last = nullptr;
        EXPECT_EQ(viewer->getTreeSelection()->count(), 0);
        EXPECT_EQ(viewer->getFocus(), nullptr);
        EXPECT_EQ(viewer->getCurrentFolder(), apartEntry);
        ASSERT_EQ(folderEntry->countSubEntries(), 1);
        // Stays has moved to the front of the list, and the one entry left belongs to it.
        EXPECT_EQ(folderEntry->getFirstSubEntry()->getObject(), folder->children.front().get());
    }
}

TEST(TreeViewerObjects, TheEntryOfADestroyedObjectInANamedFolderTakesOnlyItselfOutOfTheSelection)
{
    test::ScopedChangeHub hub;
    {
        IPtr<Item> gone = IPtr<Item>::adopt(new MortalItem("Gone"));
        IPtr<Item> first = IPtr<Item>::adopt(new Item("First"));
        IPtr<Item> second = IPtr<Item>::adopt(new Item("Second"));
        // The root has a name and no object, so the entries below it are put in by hand with
        // addEntry.
        IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, GTree::kEntriesAreDependents));
        IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
        IPtr<GTreeViewer> viewer = IPtr<GTreeViewer>::adopt(new GTreeViewer(URect(0, 0, 100, 100), informer.get(), 0));
        GTreeEntry* folder = tree->addFolder(tree->getRoot(), ConstString("Folder"));
        GTreeEntry* firstEntry = tree->addEntry(folder, first.get());
        ASSERT_NE(tree->addEntry(folder, gone.get()), nullptr);
        GTreeEntry* secondEntry = tree->addEntry(folder, second.get());
        // The children of this folder were not collected from an object and could not be collected
        // again. The entry of the lost object has to be taken out alone, and the entries beside it
        // stay the same ones.
        ASSERT_FALSE(folder->hasFlag(GTreeEntry::kCollected));
        tree->setOpen(tree->getRoot(), true);
        tree->setOpen(folder, true);
        // Both entries are selected although the viewer has no kMultiSelect: selecting objects by
        // a call is not limited to one entry as clicks and keys are.
        ASSERT_TRUE(viewer->selectObjects({first.get(), second.get()}, false));
        // Which of the two gets the focus is left open; the test only asks that it does not
        // change.
        GTreeEntry* focus = viewer->getFocus();
        ASSERT_TRUE(focus == firstEntry || focus == secondEntry);

        // Drops the last reference, so the item announces its end and is destroyed within this
        // line.
        gone = nullptr;
        EXPECT_EQ(folder->countSubEntries(), 2);
        EXPECT_EQ(viewer->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{firstEntry, secondEntry}));
        EXPECT_EQ(viewer->getFocus(), focus);
    }
}

TEST(TreeViewerObjects, TheViewersOfAFolderWhoseObjectIsDestroyedLetGoOfIt)
{
    test::ScopedChangeHub hub;
    {
        IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
        Item* folder = top->add("Folder");
        folder->children.push_back(IPtr<Item>::adopt(new MortalItem("Gone")));
        folder->children.front()->add("Below");
        folder->add("Stays");
        IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), GTree::kEntriesAreDependents));
        IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
        IPtr<GTreeViewer> viewer = IPtr<GTreeViewer>::adopt(new GTreeViewer(URect(0, 0, 100, 100), informer.get(), 0));
        // Made from the informer and not from viewer, so it follows no other viewer. When its
        // folder goes it is left without one, while the tree viewer moves up to the parent.
        IPtr<GFolderViewer> folderViewer =
            IPtr<GFolderViewer>::adopt(new GFolderViewer(URect(0, 0, 100, 100), informer.get()));
        tree->expandAll();
        GTreeEntry* folderEntry = tree->findEntryOf(folder);
        GTreeEntry* goneEntry = tree->findEntryOf(folder->children.front().get());
        ASSERT_NE(folderEntry, nullptr);
        ASSERT_NE(goneEntry, nullptr);
        viewer->setCurrentFolder(goneEntry, false);
        folderViewer->showFolder(goneEntry);
        // Gives the folder viewer a focus and a selection on Below, inside the folder that is
        // about to go, so that the last checks have something to lose.
        ASSERT_TRUE(folderViewer->setRowSelected(0, true));
        ASSERT_EQ(viewer->getCurrentFolder(), goneEntry);
        ASSERT_NE(folderViewer->getFocus(), nullptr);

        IPtr<Item> last = folder->children.front();
        folder->children.erase(folder->children.begin());
        last = nullptr;
        EXPECT_EQ(viewer->getCurrentFolder(), folderEntry) << "the parent stands for the folder";
        EXPECT_EQ(viewer->getTreeSelection()->getEntries(), std::vector<GTreeEntry*>{folderEntry});
        EXPECT_EQ(folderViewer->getFolder(), nullptr);
        EXPECT_EQ(folderViewer->getFocus(), nullptr);
        EXPECT_EQ(folderViewer->getTreeSelection()->count(), 0);
    }
}

// Removes items from the children of their parent and announces the change of the parent.
class RemovingInformer : public ItemInformer
{
public:
    using ItemInformer::ItemInformer;

    // Precondition: each object is a child of parent, because the position that find_if returns is
    // erased directly.
    bool removeObjects(const std::vector<CmObject*>& objects, CmObject* parent) override
    {
        auto* from = static_cast<Item*>(parent);
        for (CmObject* object : objects)
            from->children.erase(std::find_if(from->children.begin(), from->children.end(),
                                              [object](const IPtr<Item>& child) { return child.get() == object; }));
        // Announced once, after the list is final. The entry of the parent can be collected anew
        // within this call, so entries the caller still holds may be replaced when it returns.
        from->changed();
        return true;
    }
};

TEST(TreeViewerObjects, DeletingSeveralEntriesWhoseParentIsCollectedAnewRemovesEveryObject)
{
    test::ScopedChangeHub hub;
    {
        IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
        Item* folder = top->add("Folder");
        for (const char* title : {"One", "Two", "Three", "Four"})
            folder->add(title);
        IPtr<GTree> tree = IPtr<GTree>::adopt(
            new GTree(ConstString(), top.get(), GTree::kEntriesAreDependents | GTree::kReferencesObjects));
        IPtr<RemovingInformer> informer = IPtr<RemovingInformer>::adopt(new RemovingInformer(tree.get()));
        IPtr<GTreeViewer> viewer = IPtr<GTreeViewer>::adopt(
            new GTreeViewer(URect(0, 0, 100, 100), informer.get(), GTreeViewerBase::kMultiSelect));
        GTreeEntry* folderEntry = tree->findEntryOf(folder);
        ASSERT_NE(folderEntry, nullptr);
        tree->setOpen(folderEntry, true);
        // Sub-entries 0 and 2, One and Three: with Two between them, a deletion that went by
        // position would hit the wrong item once the first was gone.
        ASSERT_TRUE(viewer->selectEntries({folderEntry->getSubEntry(0), folderEntry->getSubEntry(2)}, false, true));

        // The informer's change message makes the tree collect Folder anew in the middle of the
        // deletion. Both objects have to be gone afterwards, not just the one handled before that.
        EXPECT_TRUE(viewer->deleteSelection());
        std::vector<std::string> left;
        for (const IPtr<Item>& child : folder->children)
            left.push_back(child->title);
        EXPECT_EQ(left, (std::vector<std::string>{"Two", "Four"}));
        ASSERT_EQ(folderEntry->countSubEntries(), 2);
        // The entries are compared with the item's list by position, so their order is checked
        // along with their number.
        EXPECT_EQ(folderEntry->getSubEntry(0)->getObject(), folder->children[0].get());
        EXPECT_EQ(folderEntry->getSubEntry(1)->getObject(), folder->children[1].get());
    }
}

TEST(TreeViewerObjects, FolderViewerKeepsNoEntryOfARecollection)
{
    UpdateHandler::instance();
    IUpdateHandler* previous = FObject::getUpdateHandler();
    FObject::setUpdateHandler(nullptr);
    {
        IPtr<UpdateHandler> hub = IPtr<UpdateHandler>::adopt(new UpdateHandler);
        IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
        Item* folder = top->add("Folder");
        Item* inner = folder->add("Inner");
        inner->add("Leaf 1");
        inner->add("Leaf 2");
        IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), 0));
        IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
        IPtr<GTreeViewer> viewer =
            IPtr<GTreeViewer>::adopt(new GTreeViewer(URect(0, 0, 100, 100), informer.get(), 0));
        // Made from viewer, so it shows that viewer's current folder and moves with it. The viewer
        // named alone further down is made from the informer.
        IPtr<GFolderViewer> folderViewer =
            IPtr<GFolderViewer>::adopt(new GFolderViewer(URect(0, 0, 100, 100), viewer.get()));
        GTreeEntry* folderEntry = tree->findEntryOf(folder);
        ASSERT_NE(folderEntry, nullptr);
        tree->setOpen(folderEntry, true);
        GTreeEntry* innerEntry = tree->findEntryOf(inner);
        ASSERT_NE(innerEntry, nullptr);

        // The shown folder itself: its children are new, the focus row comes back.
        viewer->setCurrentFolder(innerEntry, false);
        // The folder viewer hears of the new current folder through a deferred update, so the hub
        // has to run before its folder is checked.
        hub->triggerDeferedUpdates();
        ASSERT_EQ(folderViewer->getFolder(), innerEntry);
        ASSERT_TRUE(folderViewer->setRowSelected(1, true));
        informer->updateEntry(innerEntry, true, true);
        EXPECT_EQ(folderViewer->getFolder(), innerEntry);
        EXPECT_EQ(folderViewer->countRows(), 2);
        ASSERT_EQ(folderViewer->getTreeSelection()->count(), 1);
        // Row 1 was selected before the update. Its old entry is gone, so focus and selection are
        // now on the new entry in the same row, the last child.
        EXPECT_EQ(folderViewer->getFocus(), innerEntry->getLastSubEntry());
        EXPECT_EQ(folderViewer->getTreeSelection()->getEntries().front(), innerEntry->getLastSubEntry());

        // An ancestor of the shown folder: the folder itself goes; the tree viewer's folder
        // becomes the re-collected entry and the folder viewer follows it there.
        folderViewer->setRowSelected(0, true);
        informer->updateEntry(folderEntry, true, true);
        hub->triggerDeferedUpdates();
        EXPECT_EQ(viewer->getCurrentFolder(), folderEntry);
        EXPECT_EQ(folderViewer->getFolder(), folderEntry);
        EXPECT_EQ(folderViewer->getTreeSelection()->count(), 0);
        // Folder has the single child Inner, so its list has one row.
        EXPECT_EQ(folderViewer->countRows(), 1);
        EXPECT_EQ(folderViewer->getFocus(), nullptr);

        // A standalone folder viewer inside a re-collected entry lets its folder go.
        IPtr<GFolderViewer> alone =
            IPtr<GFolderViewer>::adopt(new GFolderViewer(URect(0, 0, 100, 100), informer.get()));
        // Asked of folderEntry again: this is the new entry for Inner, as the earlier innerEntry
        // went with the update above.
        alone->showFolder(folderEntry->getFirstSubEntry());
        ASSERT_EQ(alone->countRows(), 2);
        informer->updateEntry(folderEntry, true, true);
        EXPECT_EQ(alone->getFolder(), nullptr);
        EXPECT_EQ(alone->countRows(), 0);
    }
    FObject::setUpdateHandler(previous);
}

// Remembers the selection and the focus by their Items across a re-collection.
class RememberingInformer : public ItemInformer
{
public:
    using ItemInformer::ItemInformer;

    // Keeps the objects and not the entries, since a re-collection replaces the entries while the
    // objects stay.
    void saveSelection(const GTreeSelection& selection, std::vector<IPtr<CmObject>>& list) override
    {
        for (GTreeEntry* entry : selection.getEntries())
            list.push_back(IPtr<CmObject>(entry->getObject()));
    }
    // Needs a focus entry, as it reads its object. That object is the key by which findFocusEntry
    // finds the new entry later.
    IPtr<CmObject> getFocusKey(GTreeEntry* focus) override { return IPtr<CmObject>(focus->getObject()); }
    GTreeEntry* findFocusEntry(CmObject* key, GTreeEntry* folder) override { return getTree()->findEntryOf(key); }
    // Turns the remembered objects into their new entries. If an object no longer has one, a null
    // from findEntryOf does no harm, because the selection refuses null.
    void restoreSelection(GTreeEntry* folder, GTreeSelection& selection, const std::vector<IPtr<CmObject>>& list) override
    {
        ++restores;
        for (const IPtr<CmObject>& object : list)
            selection.add(getTree()->findEntryOf(object.get()));
    }
    // Counts one restore per folder viewer and re-collection: one viewer gives 1, two viewers of
    // the same folder give 2.
    int32_t restores = 0;
};

// Top > Inner > Leaf 1, Leaf 2, Leaf 3, with the root open and a RememberingInformer.
struct LeafTree
{
    // inner is taken from top, so top has to be initialised first. The order of the member
    // declarations decides that and must not be changed.
    LeafTree() : top(IPtr<Item>::adopt(new Item("Top"))), inner(top->add("Inner"))
    {
        for (const char* leaf : {"Leaf 1", "Leaf 2", "Leaf 3"})
            inner->add(leaf);
        tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), 0));
        informer = IPtr<RememberingInformer>::adopt(new RememberingInformer(tree.get()));
        tree->setOpen(tree->getRoot(), true);
        innerEntry = tree->findEntryOf(inner);
    }
    IPtr<Item> top;
    Item* inner;
    IPtr<GTree> tree;
    IPtr<RememberingInformer> informer;
    GTreeEntry* innerEntry = nullptr;
};

TEST(TreeViewerObjects, FolderViewerKeepsTheSelectionAndFocusTheInformerRemembersThroughARecollection)
{
    UpdateHandler::instance();
    IUpdateHandler* previous = FObject::getUpdateHandler();
    FObject::setUpdateHandler(nullptr);
    {
        IPtr<UpdateHandler> hub = IPtr<UpdateHandler>::adopt(new UpdateHandler);
        LeafTree leaves;
        Item* inner = leaves.inner;
        GTreeEntry* innerEntry = leaves.innerEntry;
        RememberingInformer* informer = leaves.informer.get();
        IPtr<GFolderViewer> folderViewer =
            IPtr<GFolderViewer>::adopt(new GFolderViewer(URect(0, 0, 100, 100), informer));
        ASSERT_NE(innerEntry, nullptr);
        folderViewer->showFolder(innerEntry);
        ASSERT_EQ(folderViewer->countRows(), 3);
        // Both rows stay selected although no flag was given: a new folder viewer allows several
        // rows. The row selected last has the focus.
        ASSERT_TRUE(folderViewer->setRowSelected(0, true));
        ASSERT_TRUE(folderViewer->setRowSelected(2, true));
        ASSERT_EQ(folderViewer->getFocus()->getObject(), inner->children[2].get());

        // The data changes order: Leaf 3 comes first. Rows 0 and 2 would now be Leaf 3 and Leaf 2.
        std::rotate(inner->children.begin(), inner->children.begin() + 2, inner->children.end());
        // Reordering the list sends no message, so the test asks for the re-collection itself.
        informer->updateEntry(innerEntry, true, true);
        EXPECT_EQ(informer->restores, 1);
        ASSERT_EQ(folderViewer->countRows(), 3);
        ASSERT_NE(folderViewer->getFocus(), nullptr);
        EXPECT_EQ(folderViewer->getFocus()->getObject(), inner->children[0].get()) << "Leaf 3, now in row 0";
        std::vector<CmObject*> selected;
        for (GTreeEntry* entry : folderViewer->getTreeSelection()->getEntries())
            selected.push_back(entry->getObject());
        // After the rotation children[1] is Leaf 1 and children[0] is Leaf 3. The entries come in
        // the order in which they were saved, not in the new row order.
        EXPECT_EQ(selected, (std::vector<CmObject*>{inner->children[1].get(), inner->children[0].get()}))
            << "Leaf 1 and Leaf 3";
    }
    FObject::setUpdateHandler(previous);
}

TEST(TreeViewerObjects, FolderViewersOfOneInformerEachGetTheirOwnSelectionBackAfterARecollection)
{
    test::ScopedChangeHub hub;
    {
        LeafTree leaves;
        Item* inner = leaves.inner;
        GTreeEntry* innerEntry = leaves.innerEntry;
        RememberingInformer* informer = leaves.informer.get();
        ASSERT_NE(innerEntry, nullptr);
        // Each viewer with the rows it selects, and the Items of those rows.
        struct Shown
        {
            IPtr<GFolderViewer> viewer;
            std::vector<int32_t> rows;
            std::vector<CmObject*> items;
        };
        // The two selections overlap in row 1 and differ in the other row, so a selection saved
        // for both viewers together would give at least one of them the wrong rows.
        std::vector<Shown> shown = {{nullptr, {0, 1}, {}}, {nullptr, {1, 2}, {}}};
        for (Shown& each : shown) {
            each.viewer = IPtr<GFolderViewer>::adopt(new GFolderViewer(URect(0, 0, 100, 100), informer));
            each.viewer->showFolder(innerEntry);
            ASSERT_EQ(each.viewer->countRows(), 3);
            for (int32_t row : each.rows) {
                ASSERT_TRUE(each.viewer->setRowSelected(row, true));
                // The Items are noted now, because the entries of these rows are replaced by the
                // update below.
                each.items.push_back(inner->children[size_t(row)].get());
            }
        }

        informer->updateEntry(innerEntry, true, true);
        EXPECT_EQ(informer->restores, 2);
        for (const Shown& each : shown) {
            SCOPED_TRACE(each.rows.front());
            std::vector<CmObject*> selected;
            for (GTreeEntry* entry : each.viewer->getTreeSelection()->getEntries())
                selected.push_back(entry->getObject());
            // Sorted by address on both sides, so that the order in which the selection was
            // restored plays no part.
            std::sort(selected.begin(), selected.end());
            std::vector<CmObject*> expected = each.items;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(selected, expected);
        }
    }
}

TEST(TreeViewerObjects, FolderViewerKeepsTheSelectionAndFocusOfTheSiblingsOfADestroyedObject)
{
    test::ScopedChangeHub hub;
    {
        IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
        Item* inner = top->add("Inner");
        inner->add("Leaf 1");
        inner->children.push_back(IPtr<Item>::adopt(new MortalItem("Gone")));
        inner->add("Leaf 3");
        IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), GTree::kEntriesAreDependents));
        IPtr<RememberingInformer> informer = IPtr<RememberingInformer>::adopt(new RememberingInformer(tree.get()));
        IPtr<GFolderViewer> folderViewer =
            IPtr<GFolderViewer>::adopt(new GFolderViewer(URect(0, 0, 100, 100), informer.get()));
        tree->setOpen(tree->getRoot(), true);
        GTreeEntry* innerEntry = tree->findEntryOf(inner);
        ASSERT_NE(innerEntry, nullptr);
        folderViewer->showFolder(innerEntry);
        // The children of this folder were collected from its object, so the loss of one of them
        // leads to a re-collection of the whole folder, with new entries for the siblings too.
        ASSERT_TRUE(innerEntry->hasFlag(GTreeEntry::kCollected));
        ASSERT_EQ(folderViewer->countRows(), 3);
        ASSERT_TRUE(folderViewer->setRowSelected(0, true));
        ASSERT_TRUE(folderViewer->setRowSelected(2, true));
        // Taken before the erase, which moves Leaf 3 from index 2 to index 1. The list goes on
        // holding both items, so the pointers stay valid.
        CmObject* leaf1 = inner->children[0].get();
        CmObject* leaf3 = inner->children[2].get();
        ASSERT_EQ(folderViewer->getFocus()->getObject(), leaf3);

        // Holds the item while it leaves the list, so that the re-collection set off by its end
        // already finds Leaf 1 and Leaf 3 alone.
        IPtr<Item> last = inner->children[1];
        inner->children.erase(inner->children.begin() + 1);
        last = nullptr;
        EXPECT_EQ(informer->restores, 1) << "one re-collection";
        ASSERT_EQ(folderViewer->countRows(), 2);
        ASSERT_NE(folderViewer->getFocus(), nullptr);
        EXPECT_EQ(folderViewer->getFocus()->getObject(), leaf3);
        std::vector<CmObject*> selected;
        for (GTreeEntry* entry : folderViewer->getTreeSelection()->getEntries())
            selected.push_back(entry->getObject());
        std::sort(selected.begin(), selected.end());
        std::vector<CmObject*> expected{leaf1, leaf3};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected);
    }
}

} // namespace
} // namespace vorn
