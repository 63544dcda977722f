// GExplorerView, a tree of folders on the left beside the contents of its current folder.
#pragma once

#include "gui/view/uview.h"

namespace vorn {

class GFolderTitleView;
class GFolderView;
class GTreeInformer;
class GTreeView;
class USeparatorView;

// The parts are children of the explorer view and are not referenced otherwise; the separator
// between the two sides takes its width from both. GUI thread only.
class GExplorerView : public UView
{
public:
    VORN_DECLARE_TYPE(GExplorerView, UView)

    // columnTitle (null: none) names the view and gives the tree a column header with one column
    // of that title; both scroll views then have headers. withTitle places a title bar above the
    // folder view. treeWidth 0 or less: half the frame's width. style is added to both scroll
    // views' styles.
    GExplorerView(const URect& frame, GTreeInformer* informer, const char16_t* columnTitle, bool withTitle,
                  int32_t treeWidth, int32_t style);

    GTreeView* getTreeView() const { return treeView_; }
    GFolderView* getFolderView() const { return folderView_; }
    // Null without title.
    GFolderTitleView* getTitleView() const { return titleView_; }
    // The movable border between the tree view and the folder side.
    USeparatorView* getSeparator() const { return separator_; }

protected:
    ~GExplorerView() override = default;

private:
    GTreeView* treeView_ = nullptr;
    GFolderView* folderView_ = nullptr;
    GFolderTitleView* titleView_ = nullptr;
    USeparatorView* separator_ = nullptr;
};

} // namespace vorn
