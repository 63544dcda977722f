// GExplorerView, a tree of folders on the left beside the contents of its current folder.
#pragma once

#include "gui/view/uview.h"

namespace vorn {

class GFolderTitleView;
class GFolderView;
class GTreeInformer;
class GTreeView;

// The parts are children of the explorer view and are not referenced otherwise. GUI thread only.
class GExplorerView : public UView
{
public:
    VORN_DECLARE_TYPE(GExplorerView, UView)

    // treeWidth 0 or less: half the frame's width. withTitle places a title bar above the folder
    // view. style is added to both scroll views' styles.
    GExplorerView(const URect& frame, GTreeInformer* informer, bool withTitle, int32_t treeWidth, int32_t style);

    GTreeView* getTreeView() const { return treeView_; }
    GFolderView* getFolderView() const { return folderView_; }
    // Null without title.
    GFolderTitleView* getTitleView() const { return titleView_; }

protected:
    ~GExplorerView() override = default;

private:
    GTreeView* treeView_ = nullptr;
    GFolderView* folderView_ = nullptr;
    GFolderTitleView* titleView_ = nullptr;
};

} // namespace vorn
