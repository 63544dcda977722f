// GExplorerView.
#include "graphed/gexplorerview.h"

#include "graphed/gfolderviewer.h"
#include "graphed/gtreeview.h"
#include "graphed/gtreeviewer.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/view/useparatorview.h"

namespace vorn {

namespace {

// Builds a two-pane browser: a tree without leaves on the left, and on the right a container with
// the folder view and an optional title above it. The constructor does all the work, and its order
// matters because the folder view needs the tree, the title needs the folder's viewer, and the
// separator needs both panes.
constexpr int32_t kTitleHeight = 20;
constexpr int32_t kColumnWidth = 50;
constexpr int32_t kTitledStyle = 0x18803;
constexpr int32_t kPlainStyle = 0x11;
constexpr uint16_t kAttachAllEdges = 0xF00;
constexpr uint16_t kAttachLeftTopRight = 0x700;

} // namespace

GExplorerView::GExplorerView(const URect& frame, GTreeInformer* informer, const char16_t* columnTitle, bool withTitle,
                             int32_t treeWidth, int32_t style)
    : UView(frame, columnTitle ? ConstString(columnTitle) : ConstString())
{
    int32_t width = frame.getWidth();
    int32_t height = frame.getHeight();
    // With a width of 400, a treeWidth of 150 gives panes of 150 and 250; zero or less gives 200
    // each.
    int32_t left = treeWidth > 0 ? treeWidth : width / 2;
    int32_t right = treeWidth > 0 ? width - treeWidth : width / 2;
    const int32_t header = columnTitle ? int32_t(UScrollView::kHeader) : 0;

    const uint32_t treeFlags = GTreeViewerBase::kHideLeaves | (columnTitle ? GTreeViewerBase::kWithHeader : 0u);
    treeView_ = new GTreeView(URect(0, 0, left, height), informer, treeFlags, kTitledStyle | style);
    if (columnTitle) {
        // The IPtr gives up the creation reference at the end of the block, after the tree view
        // has been handed the list.
        IPtr<UColumnList> columns = IPtr<UColumnList>::adopt(new UColumnList(3));
        columns->addColumn(kColumnWidth, ConstString(columnTitle));
        treeView_->setColumns(columns.get());
    }
    addView(treeView_);

    int32_t top = withTitle ? kTitleHeight : 0;
    // Coordinates are the container's, so the left edge is 0 and not the tree's width.
    folderView_ = new GFolderView(URect(0, top, right, height), treeView_,
                                  (withTitle ? kTitledStyle : kPlainStyle) | header | style);
    folderView_->setAttachment(kAttachAllEdges);
    auto* container = new UView(URect(left, 0, width, height), ConstString());
    container->addView(folderView_);
    if (withTitle) {
        titleView_ = new GFolderTitleView(URect(0, 0, right, kTitleHeight), folderView_->getFolderViewer());
        titleView_->setAttachment(kAttachLeftTopRight);
        container->addView(titleView_);
    }
    addView(container);
    // It is given the container, not the folder view, so that title and folder count as one pane.
    separator_ = new USeparatorView(treeView_, container, USeparatorView::kSimple, nullptr);
    addView(separator_);
}

} // namespace vorn
