// GTreeViewBase, GTreeView and GFolderView, the scroll views through which a tree viewer or a
// folder viewer is put on screen.
#pragma once

#include "gui/view/uscrollview.h"

namespace vorn {

class GFolderViewer;
class UColumnList;
class GTreeEntry;
class GTreeInformer;
class GTreeViewer;
class GTreeViewerBase;

// A scroll view whose content is a tree or folder viewer. GUI thread only.
class GTreeViewBase : public UScrollView
{
public:
    VORN_DECLARE_TYPE(GTreeViewBase, UScrollView)

    // Takes over the caller's reference on the viewer.
    GTreeViewBase(const URect& frame, int32_t style, GTreeViewerBase* viewer);

    // Not referenced; null without content.
    GTreeViewerBase* getViewer() const;
    // The entry and row index under a point of this view; false when the point lies outside the
    // client or on no row.
    bool entryAt(const UPoint& point, GTreeEntry*& entry, int32_t& row) const;
    // The viewer's expand click at a point of this view: true when the point lay on a row's
    // expand box (the row then opened or closed); false outside the client or beside the boxes.
    bool expandClickAt(const UPoint& point);
    // After the scroll view's own handling the viewer refits its content.
    bool sizeChanged(const URect& previousSize) override;
    // Shows a column header over the viewer's columns (a new column list when the viewer has
    // none) as wide as the view; hiding removes it. False without the header style.
    bool showHeader(bool show);
    // The columns (retained by the users) go to the header, when there is one, and the viewer.
    void setColumns(UColumnList* columns);

protected:
    ~GTreeViewBase() override = default;

private:
    // The point of this view in the viewer's coordinates; false outside the client.
    bool toViewer(const UPoint& point, UPoint& local) const;
};

class GTreeView : public GTreeViewBase
{
public:
    VORN_DECLARE_TYPE(GTreeView, GTreeViewBase)

    // A GTreeViewer of the frame's size on the informer with the viewer's constructor flags; with
    // kWithHeader under a column header.
    GTreeView(const URect& frame, GTreeInformer* informer, uint32_t flags, int32_t style);

    GTreeViewer* getTreeViewer() const;

protected:
    ~GTreeView() override = default;
};

class GFolderView : public GTreeViewBase
{
public:
    VORN_DECLARE_TYPE(GFolderView, GTreeViewBase)

    // A folder viewer that follows the tree view's viewer. Each has a column header with the
    // header style.
    GFolderView(const URect& frame, GTreeView* treeView, int32_t style);
    GFolderView(const URect& frame, GTreeViewerBase* treeViewer, int32_t style);
    // A standalone folder viewer on the informer.
    GFolderView(const URect& frame, GTreeInformer* informer, int32_t style);

    GFolderViewer* getFolderViewer() const;

protected:
    ~GFolderView() override = default;
};

} // namespace vorn
