// Tests of the folder viewer, its title line and the scroll views of tree and folder viewers: a
// folder viewer follows its tree viewer's current folder and survives re-collections.
#include "graphed/gfolderviewer.h"

#include "base/updatehandler.h"
#include "graphed/gexplorerview.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gtreeview.h"
#include "gui/app/ukeycode.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/ucolumnview.h"
#include "gui/values/uvalue.h"
#include "gui/view/useparatorview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A tree of named folders, Root > A > (B > C, D), E beside A, with a change hub of its own.
class FolderViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process-wide hub is made first, so that the one put back afterwards is the hub
        // later tests find.
        UpdateHandler::instance();
        previous_ = FObject::getUpdateHandler();
        // The place for the hub is emptied before a new one is made. No call installs hub_
        // explicitly, yet the tests count on it to carry the changes of the objects created below.
        FObject::setUpdateHandler(nullptr);
        hub_ = IPtr<UpdateHandler>::adopt(new UpdateHandler);
        tree_ = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, 0));
        informer_ = IPtr<GTreeInformer>::adopt(new GTreeInformer(tree_.get()));
        GTreeEntry* root = tree_->getRoot();
        a_ = tree_->addFolder(root, ConstString("A"));
        b_ = tree_->addFolder(a_, ConstString("B"));
        c_ = tree_->addFolder(b_, ConstString("C"));
        d_ = tree_->addFolder(a_, ConstString("D"));
        // Clearing the flag turns D into a leaf: it cannot be entered and has no icon, while it
        // stays a child of A.
        d_->setFlag(GTreeEntry::kMayHaveChildren, false);
        e_ = tree_->addFolder(root, ConstString("E"));
        // The two viewers form a chain: the tree viewer reads the informer, and the folder viewer
        // is tied to the tree viewer, whose current folder it follows.
        treeViewer_ = IPtr<GTreeViewer>::adopt(new GTreeViewer(URect(0, 0, 200, 100), informer_.get(), 0));
        folderViewer_ = IPtr<GFolderViewer>::adopt(new GFolderViewer(URect(0, 0, 200, 100), treeViewer_.get()));
    }
    void TearDown() override
    {
        // Things are released in the reverse order of their creation, with the hub after
        // everything that may still use it. The earlier hub goes back last.
        folderViewer_ = nullptr;
        treeViewer_ = nullptr;
        informer_ = nullptr;
        tree_ = nullptr;
        hub_ = nullptr;
        FObject::setUpdateHandler(previous_);
    }
    // Collects the entries in the order of the rows. A viewer that gives no iterator yields an
    // empty list, and the iterator is deleted here.
    std::vector<GTreeEntry*> rows(GTreeViewerBase* viewer)
    {
        std::vector<GTreeEntry*> out;
        std::unique_ptr<GTreeIterator> walk(viewer->newRowIterator());
        for (; walk && !walk->done(); walk->next())
            out.push_back(walk->getCurrent());
        return out;
    }

    // A plain pointer that is only kept to be put back; the fixture neither releases it nor holds
    // a reference.
    IUpdateHandler* previous_ = nullptr;
    IPtr<UpdateHandler> hub_;
    IPtr<GTree> tree_;
    IPtr<GTreeInformer> informer_;
    IPtr<GTreeViewer> treeViewer_;
    IPtr<GFolderViewer> folderViewer_;
    // The entries belong to the tree, so these pointers are good only as long as the entry stays
    // in it; the removal test takes a reference of its own.
    GTreeEntry* a_ = nullptr;
    GTreeEntry* b_ = nullptr;
    GTreeEntry* c_ = nullptr;
    GTreeEntry* d_ = nullptr;
    GTreeEntry* e_ = nullptr;
};

TEST_F(FolderViewerTest, ShowsNothingUntilTheTreeViewerAnnounces)
{
    EXPECT_EQ(folderViewer_->getFolder(), nullptr);
    EXPECT_EQ(folderViewer_->countRows(), 0);
    URect size;
    folderViewer_->getContentSize(size);
    // The height without rows is 12; each row adds 16 to it, as the test of the flat geometry
    // shows.
    EXPECT_EQ(size.getHeight(), 12);
}

TEST_F(FolderViewerTest, FollowsTheCurrentFolderOfTheTreeViewer)
{
    treeViewer_->showEntry(a_, false, false, true);
    // The tree viewer's announcement waits in the hub; the folder viewer catches up when the hub
    // delivers it.
    hub_->triggerDeferedUpdates();
    EXPECT_EQ(folderViewer_->getFolder(), a_);
    // Only the direct children are rows: C lies under B and does not appear.
    EXPECT_EQ(rows(folderViewer_.get()), (std::vector<GTreeEntry*>{b_, d_}));
    // The focus goes to the first row of the new folder, but nothing gets selected by that.
    EXPECT_EQ(folderViewer_->getFocus(), b_);
    EXPECT_EQ(folderViewer_->getTreeSelection()->count(), 0);

    // A leaf selected in the tree keeps its folder as the folder viewer's folder.
    treeViewer_->showEntry(d_, false, false, true);
    hub_->triggerDeferedUpdates();
    EXPECT_EQ(treeViewer_->getCurrentFolder(), a_);
    EXPECT_EQ(folderViewer_->getFolder(), a_);

    treeViewer_->showEntry(b_, false, false, true);
    hub_->triggerDeferedUpdates();
    EXPECT_EQ(folderViewer_->getFolder(), b_);
    EXPECT_EQ(rows(folderViewer_.get()), (std::vector<GTreeEntry*>{c_}));
}

TEST_F(FolderViewerTest, MovingTheTreeFocusOntoAFolderShowsItsChildren)
{
    treeViewer_->showEntry(a_, false, false, true);
    // With A open its child B is the next row, so the Down key leads there; with A closed it would
    // go on to E.
    tree_->setOpen(a_, true);
    hub_->triggerDeferedUpdates();
    ASSERT_EQ(folderViewer_->getFolder(), a_);
    EXPECT_TRUE(treeViewer_->keyDown(UKeyCode(0, UKeyType::kDown, 0)));
    hub_->triggerDeferedUpdates();
    ASSERT_EQ(treeViewer_->getFocus(), b_);
    EXPECT_EQ(treeViewer_->getCurrentFolder(), b_);
    EXPECT_EQ(folderViewer_->getFolder(), b_);
    EXPECT_EQ(rows(folderViewer_.get()), (std::vector<GTreeEntry*>{c_}));
}

TEST_F(FolderViewerTest, ReturnOnAFolderOpensItInTheTreeAndSelectParentGoesBack)
{
    // Without in-place renaming Return on a folder row shows that folder in the tree.
    informer_->setInformerFlags(informer_->getInformerFlags() | 0x1);
    treeViewer_->showEntry(a_, false, false, true);
    hub_->triggerDeferedUpdates();
    ASSERT_EQ(folderViewer_->getFocus(), b_);
    // The folder viewer passes the folder on to the tree viewer, whose announcement then comes
    // back and changes the folder shown here. Both steps have to be complete before the checks.
    EXPECT_TRUE(folderViewer_->keyDown(UKeyCode(0, UKeyType::kReturn, 0)));
    hub_->triggerDeferedUpdates();
    EXPECT_EQ(treeViewer_->getFocus(), b_);
    EXPECT_EQ(treeViewer_->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{b_}));
    EXPECT_EQ(treeViewer_->getCurrentFolder(), b_);
    EXPECT_EQ(folderViewer_->getFolder(), b_);
    EXPECT_EQ(rows(folderViewer_.get()), (std::vector<GTreeEntry*>{c_}));

    // Going up also works through the tree viewer: its focus moves from B to A, and the folder
    // viewer follows.
    EXPECT_TRUE(folderViewer_->selectParent());
    hub_->triggerDeferedUpdates();
    EXPECT_EQ(treeViewer_->getFocus(), a_);
    EXPECT_EQ(folderViewer_->getFolder(), a_);
}

TEST_F(FolderViewerTest, ReturnOpensNothingOnALeafOrWithAReadOnlyInformer)
{
    informer_->setInformerFlags(informer_->getInformerFlags() | 0x1);
    treeViewer_->showEntry(a_, false, false, true);
    hub_->triggerDeferedUpdates();
    ASSERT_TRUE(folderViewer_->showEntry(d_, false, false, true));
    // The key is reported as not used, so that it can be handled elsewhere.
    EXPECT_FALSE(folderViewer_->keyDown(UKeyCode(0, UKeyType::kReturn, 0))) << "D is no folder";
    ASSERT_TRUE(folderViewer_->showEntry(b_, false, false, true));
    // B is a folder and would open, so only the read-only flag can stop it. The flag is added to
    // those already set, which keeps bit 0x1 in force.
    informer_->setInformerFlags(informer_->getInformerFlags() | GTreeInformer::kReadOnly);
    EXPECT_FALSE(folderViewer_->keyDown(UKeyCode(0, UKeyType::kReturn, 0)));
    hub_->triggerDeferedUpdates();
    EXPECT_EQ(treeViewer_->getFocus(), a_);
    EXPECT_EQ(folderViewer_->getFolder(), a_);
}

TEST_F(FolderViewerTest, StandaloneViewerHasNoTreeToOpenOrGoUpIn)
{
    // This viewer is made from the informer alone, so it has no tree viewer to send requests to.
    IPtr<GFolderViewer> alone = IPtr<GFolderViewer>::adopt(new GFolderViewer(URect(0, 0, 200, 100), informer_.get()));
    alone->showFolder(a_);
    EXPECT_FALSE(alone->showInTree(b_));
    EXPECT_FALSE(alone->selectParent());
    EXPECT_EQ(alone->getFolder(), a_);
}

TEST_F(FolderViewerTest, LeftAndRightStepThroughTheColumnsAndWrapRoundToTheNextRow)
{
    IPtr<UColumnList> columns = IPtr<UColumnList>::adopt(new UColumnList(3));
    for (const char* title : {"Name", "Size", "Date"})
        columns->addColumn(60, ConstString(title));
    IPtr<GFolderViewer> viewer =
        IPtr<GFolderViewer>::adopt(new GFolderViewer(URect(0, 0, 200, 100), informer_.get()));
    // Without columns there is no column to edit, which is shown as -1.
    EXPECT_EQ(viewer->getEditColumn(), -1);
    viewer->showFolder(a_);
    ASSERT_EQ(viewer->getFocus(), b_);
    EXPECT_FALSE(viewer->keyDown(UKeyCode(0, UKeyType::kRight, 0))) << "without columns nothing to step through";
    viewer->setColumnList(columns.get());
    // The entry is shown again after the columns are set; the edit column then stands at 0, where
    // the steps below begin.
    ASSERT_TRUE(viewer->showEntry(b_, false, false, true));
    ASSERT_EQ(viewer->getEditColumn(), 0);

    const struct
    {
        uint8_t key;
        int32_t column;
        // From column 0 of B, Right gives 1, then 2, then wraps to column 0 of D, the next row.
        // Left from there goes back to column 2 of B and then to 1.
        GTreeEntry* focus;
    } steps[] = {{UKeyType::kRight, 1, b_}, {UKeyType::kRight, 2, b_}, {UKeyType::kRight, 0, d_},
                 {UKeyType::kLeft, 2, b_},  {UKeyType::kLeft, 1, b_}};
    for (const auto& step : steps) {
        EXPECT_TRUE(viewer->keyDown(UKeyCode(0, step.key, 0)));
        EXPECT_EQ(viewer->getEditColumn(), step.column);
        EXPECT_EQ(viewer->getFocus(), step.focus) << "column " << step.column;
    }
}

TEST_F(FolderViewerTest, FlatGeometryHasNoTopMarginInItsRows)
{
    folderViewer_->showFolder(a_);
    // Rows are 16 high and the first begins at 0, so row 1 covers 16 to 31; the next check uses
    // its last line.
    EXPECT_EQ(folderViewer_->rowTop(1), 16);
    EXPECT_EQ(folderViewer_->rowAt(31), 1);
    TreeRowRef row;
    // Only the entry is filled in; the viewer has to find the index of the row by itself.
    row.entry = d_;
    URect rect;
    ASSERT_TRUE(folderViewer_->getRowRect(row, rect));
    int32_t title = getStringWidthWithFont(informer_->getFont(), u"D");
    EXPECT_EQ(rect.left, 6);
    EXPECT_EQ(rect.top, 16);
    // D is no folder: no icon space.
    EXPECT_EQ(rect.right, 6 + title + 4);
    URect size;
    folderViewer_->getContentSize(size);
    // Two rows of 16 and the fixed 12 make 44.
    EXPECT_EQ(size.getHeight(), 2 * 16 + 12);
}

TEST_F(FolderViewerTest, ExclusiveSelectionReplacesAndAddsKeep)
{
    folderViewer_->showFolder(a_);
    ASSERT_TRUE(folderViewer_->setRowSelected(0, true));
    EXPECT_EQ(folderViewer_->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{b_}));
    TreeRowRef row;
    row.index = 1;
    // Here it is the index that is given, and findRow has to supply the entry for the calls that
    // follow.
    ASSERT_TRUE(folderViewer_->findRow(row));
    folderViewer_->selectRow(row, URect(), false);
    EXPECT_EQ(folderViewer_->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{b_, d_}));
    // The last argument asks for an exclusive selection: B is dropped, while D, selected already,
    // stays.
    folderViewer_->selectRow(row, URect(), true);
    EXPECT_EQ(folderViewer_->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{d_}));
    EXPECT_EQ(folderViewer_->getFocus(), d_);
}

TEST_F(FolderViewerTest, TitleViewShowsThePathOfTheShownFolder)
{
    // The title view is made before a folder is shown, so it has to follow the change; its name
    // holds the path, with single backslashes between the folders.
    IPtr<GFolderTitleView> title =
        IPtr<GFolderTitleView>::adopt(new GFolderTitleView(URect(0, 0, 200, 20), folderViewer_.get()));
    folderViewer_->showFolder(b_);
    EXPECT_EQ(std::string(String(title->getName()).text8()), "Root\\A\\B");
}

TEST_F(FolderViewerTest, RemovedFolderIsNoLongerShown)
{
    folderViewer_->showFolder(b_);
    // The extra reference keeps the entry alive after the tree gives it up, so the viewer is not
    // tested with a pointer to a destroyed entry.
    IPtr<GTreeEntry> keep(b_);
    ASSERT_TRUE(tree_->removeEntry(b_));
    // The change is announced by hand after the removal; on hearing of it the viewer collects its
    // rows anew and finds its folder gone.
    tree_->changed(kMsgChanged);
    EXPECT_EQ(folderViewer_->getFolder(), nullptr);
    EXPECT_EQ(folderViewer_->countRows(), 0);
}

TEST_F(FolderViewerTest, ScrollViewsHoldTheirViewersAndFindEntries)
{
    IPtr<GTreeView> treeView =
        IPtr<GTreeView>::adopt(new GTreeView(URect(0, 0, 150, 120), informer_.get(), GTreeViewerBase::kHideRoot, 0));
    ASSERT_NE(treeView->getTreeViewer(), nullptr);
    EXPECT_TRUE(treeView->isTypeOf("GTreeViewBase", true));
    EXPECT_TRUE(treeView->getTreeViewer()->hasViewerFlag(GTreeViewerBase::kHideRoot));
    IPtr<GFolderView> folderView =
        IPtr<GFolderView>::adopt(new GFolderView(URect(0, 0, 150, 120), treeView.get(), 0));
    ASSERT_NE(folderView->getFolderViewer(), nullptr);
    // Given a tree view, the folder view ties its viewer to the tree viewer inside it.
    EXPECT_EQ(folderView->getFolderViewer()->getTreeViewer(), treeView->getTreeViewer());

    GTreeEntry* entry = nullptr;
    int32_t row = -1;
    URect client = treeView->getClientRect();
    // The root is hidden and A is closed, so the rows are A and E. The height adds up as a margin
    // of 6, the 16 of row 0 and 3 more, which lies in row 1.
    ASSERT_TRUE(treeView->entryAt(UPoint(client.left + 10, client.top + 6 + 16 + 3), entry, row));
    EXPECT_EQ(entry, e_);
    EXPECT_EQ(row, 1);
    // At 6 + 32 + 3 = 41 the point is below the last row, which ends at 38. The call then also
    // clears the entry that was found before.
    EXPECT_FALSE(treeView->entryAt(UPoint(client.left + 10, client.top + 6 + 2 * 16 + 3), entry, row));
    EXPECT_EQ(entry, nullptr);
}

TEST_F(FolderViewerTest, ATreeViewScrollsToRowsThatExpandingAllBringsBelowItsBottom)
{
    IPtr<GTreeView> treeView = IPtr<GTreeView>::adopt(new GTreeView(
        URect(0, 0, 150, 50), informer_.get(), GTreeViewerBase::kHideRoot, int32_t(UScrollView::kVerticalBar)));
    GTreeViewer* viewer = treeView->getTreeViewer();
    UValue* vertical = treeView->getVerticalValue();
    ASSERT_NE(vertical, nullptr);
    ASSERT_EQ(viewer->countRows(), 2) << "A and E fit";
    EXPECT_EQ(vertical->getMax(), 0);

    viewer->expandAll(true);
    // The rows are now A, B, C, D and E; the hidden root does not count.
    ASSERT_EQ(viewer->countRows(), 5);
    URect needed;
    viewer->getContentSize(needed);
    ASSERT_GT(needed.getHeight(), treeView->getClientRect().getHeight());
    // The viewer itself grows to the height of its content, and the scroll range is worked out
    // from that.
    EXPECT_EQ(viewer->getHeight(), needed.getHeight());
    // The range reaches the last row: what lies below the bottom can be scrolled to.
    EXPECT_EQ(vertical->getMax(), needed.getHeight() - treeView->getClientRect().getHeight());
}

TEST_F(FolderViewerTest, ExpandClicksAtAPointOfTheTreeViewOpenAndCloseTheRowUnderIt)
{
    IPtr<GTreeView> treeView =
        IPtr<GTreeView>::adopt(new GTreeView(URect(0, 0, 150, 120), informer_.get(), GTreeViewerBase::kHideRoot, 0));
    GTreeViewer* viewer = treeView->getTreeViewer();
    const URect client = treeView->getClientRect();
    // Row 0 is A, at depth 1; its box lies in the indent left of its icon.
    const UPoint onBox(client.left + viewer->entryX(1) - viewer->getIndent() / 2, client.top + viewer->rowTop(0) + 8);
    ASSERT_FALSE(a_->hasFlag(GTreeEntry::kOpen));
    EXPECT_TRUE(treeView->expandClickAt(onBox));
    EXPECT_TRUE(a_->hasFlag(GTreeEntry::kOpen));
    // Only A was opened; B is still closed, so C does not count.
    EXPECT_EQ(viewer->countRows(), 4) << "A, B, D and E";
    EXPECT_TRUE(treeView->expandClickAt(onBox));
    EXPECT_FALSE(a_->hasFlag(GTreeEntry::kOpen));

    // The point is in the same row but right of where the entry begins, so the click is refused
    // and the row stays closed.
    const UPoint onTitle(client.left + viewer->entryX(1) + 30, onBox.y);
    EXPECT_FALSE(treeView->expandClickAt(onTitle));
    EXPECT_FALSE(treeView->expandClickAt(UPoint(client.right + 5, onBox.y))) << "outside the client";
    EXPECT_FALSE(a_->hasFlag(GTreeEntry::kOpen));

    IPtr<GFolderView> folderView = IPtr<GFolderView>::adopt(new GFolderView(URect(0, 0, 150, 120), treeView.get(), 0));
    // The root's children are shown, so row 0 is A here too and the point does hit a row.
    folderView->getFolderViewer()->showFolder(tree_->getRoot());
    EXPECT_FALSE(folderView->expandClickAt(onBox)) << "a folder viewer has no expand boxes";
}

TEST_F(FolderViewerTest, HeaderStyleGivesTheScrollViewsAColumnHeaderOverTheViewersColumns)
{
    IPtr<GTreeView> plain = IPtr<GTreeView>::adopt(new GTreeView(URect(0, 0, 150, 120), informer_.get(), 0, 0));
    EXPECT_EQ(plain->getHeader(), nullptr);
    // The style given at construction decides whether there can be a header; it cannot be added
    // later by this call.
    EXPECT_FALSE(plain->showHeader(true)) << "no header without the header style";

    IPtr<GTreeView> treeView = IPtr<GTreeView>::adopt(
        new GTreeView(URect(0, 0, 150, 120), informer_.get(), GTreeViewerBase::kWithHeader, 0));
    ASSERT_NE(treeView->getHeader(), nullptr);
    ASSERT_TRUE(treeView->getHeader()->isTypeOf("UColumnView", true));
    auto* header = static_cast<UColumnView*>(treeView->getHeader());
    ASSERT_NE(treeView->getTreeViewer()->getColumnList(), nullptr);
    // Header and viewer must share one list object; with a copy, a column resized in the header
    // would not change in the rows.
    EXPECT_EQ(header->getColumnList(), treeView->getTreeViewer()->getColumnList());
    EXPECT_EQ(header->getWidth(), 150);
    EXPECT_EQ(header->getHeight(), treeView->getHeaderHeight());

    IPtr<UColumnList> columns = IPtr<UColumnList>::adopt(new UColumnList(3));
    columns->addColumn(50, ConstString("Name"));
    // One call has to change both users of the list, the header and the viewer.
    treeView->setColumns(columns.get());
    EXPECT_EQ(header->getColumnList(), columns.get());
    EXPECT_EQ(treeView->getTreeViewer()->getColumnList(), columns.get());
    EXPECT_TRUE(treeView->showHeader(false));
    EXPECT_EQ(treeView->getHeader(), nullptr);

    IPtr<GFolderView> folderView = IPtr<GFolderView>::adopt(
        new GFolderView(URect(0, 0, 150, 120), treeView.get(), int32_t(UScrollView::kHeader)));
    ASSERT_NE(folderView->getHeader(), nullptr);
    EXPECT_EQ(static_cast<UColumnView*>(folderView->getHeader())->getColumnList(),
              folderView->getFolderViewer()->getColumnList());
    IPtr<GFolderView> alone = IPtr<GFolderView>::adopt(new GFolderView(URect(0, 0, 150, 120), informer_.get(), 0));
    EXPECT_EQ(alone->getHeader(), nullptr);
}

TEST_F(FolderViewerTest, ExplorerSplitsItsWidthAndKeepsBothSidesInStep)
{
    struct Case
    {
        int32_t treeWidth;
        bool withTitle;
        int32_t tree;
        int32_t folderTop;
        const char16_t* columnTitle;
    };
    // A tree width of 0 means half of the 400, hence 200, while 210 is taken as it is. A title
    // line moves the folder view down by 20, and only a column title brings headers.
    for (const Case& c : {Case{0, false, 200, 0, nullptr}, Case{210, true, 210, 20, nullptr}, Case{0, true, 200, 20, u"Presets"}}) {
        IPtr<GExplorerView> explorer = IPtr<GExplorerView>::adopt(
            new GExplorerView(URect(0, 0, 400, 300), informer_.get(), c.columnTitle, c.withTitle, c.treeWidth, 0));
        GTreeView* treeView = explorer->getTreeView();
        if (c.columnTitle) {
            EXPECT_EQ(std::u16string(String(explorer->getName()).text16()), c.columnTitle);
            ASSERT_NE(treeView->getHeader(), nullptr);
            UColumnList* columns = treeView->getTreeViewer()->getColumnList();
            ASSERT_NE(columns, nullptr);
            ASSERT_EQ(columns->getColumnCount(), 1);
            EXPECT_EQ(columns->getColumn(0)->getWidth(), 50);
            EXPECT_EQ(std::u16string(String(columns->getColumn(0)->getTitle()).text16()), c.columnTitle);
            EXPECT_EQ(static_cast<UColumnView*>(treeView->getHeader())->getColumnList(), columns);
            EXPECT_NE(explorer->getFolderView()->getHeader(), nullptr);
        } else {
            EXPECT_EQ(treeView->getHeader(), nullptr) << "no column title, no header";
            EXPECT_EQ(explorer->getFolderView()->getHeader(), nullptr);
        }
        ASSERT_NE(explorer->getTreeView(), nullptr);
        // The right side is a container that holds the folder view and, if wanted, the title line;
        // the separator moves the container and not the folder view itself.
        UView* container = explorer->getFolderView()->getParent();
        ASSERT_NE(container, nullptr);
        // The separator lies on the border at c.tree and takes its width from both sides.
        USeparatorView* separator = explorer->getSeparator();
        ASSERT_NE(separator, nullptr);
        EXPECT_EQ(separator->getParent(), explorer.get());
        EXPECT_EQ(separator->getStyle(), USeparatorView::kSimple);
        EXPECT_EQ(separator->beforeViewAt(0), explorer->getTreeView());
        EXPECT_EQ(separator->afterViewAt(0), container);
        // The separator is 2 wide and centred on the border. With a border at 200 the tree ends at
        // 199, the separator covers 199 to 201, and the container begins at 201.
        EXPECT_EQ(explorer->getTreeView()->getFrameRect().getWidth(), c.tree - 1);
        EXPECT_EQ(separator->getFrameRect().left, c.tree - 1);
        EXPECT_EQ(separator->getFrameRect().right, c.tree + 1);
        EXPECT_EQ(container->getFrameRect().left, c.tree + 1);
        EXPECT_EQ(container->getFrameRect().right, 400);
        EXPECT_EQ(explorer->getFolderView()->getFrameRect().top, c.folderTop);
        EXPECT_EQ(explorer->getTitleView() != nullptr, c.withTitle);
        if (c.withTitle) {
            EXPECT_EQ(explorer->getTitleView()->getFrameRect().getHeight(), 20);
        }
        // Leaves are left to the folder side; the tree shows folders only.
        EXPECT_FALSE(explorer->getTreeView()->getTreeViewer()->hasViewerFlag(GTreeViewerBase::kShowLeaves));

        explorer->getTreeView()->getTreeViewer()->showEntry(b_, false, false, true);
        hub_->triggerDeferedUpdates();
        EXPECT_EQ(explorer->getFolderView()->getFolderViewer()->getFolder(), b_);
        if (c.withTitle) {
            EXPECT_EQ(std::string(String(explorer->getTitleView()->getName()).text8()), "Root\\A\\B");
        }
        explorer->getTreeView()->getTreeViewer()->showEntry(e_, true, false, true);
        hub_->triggerDeferedUpdates();

        // A move by 30 from 200 makes the tree 229 wide and puts the container's left edge at 231,
        // while its right edge stays at 400: what one side gains, the other loses.
        separator->moveBy(30, false);
        EXPECT_EQ(explorer->getTreeView()->getFrameRect().getWidth(), c.tree + 29) << "moving the border widens the tree";
        EXPECT_EQ(container->getFrameRect().left, c.tree + 31);
        EXPECT_EQ(container->getFrameRect().right, 400);
    }
}

} // namespace
} // namespace vorn
