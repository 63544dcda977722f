// GFolderViewer, the flat viewer of one folder entry's children that follows a tree viewer or
// stands alone, and GFolderTitleView, the line that names the folder it shows.
#pragma once

#include "graphed/gtreeviewer.h"

#include <vector>

namespace vorn {

// GUI thread only.
class GFolderViewer : public GTreeViewerBase
{
public:
    VORN_DECLARE_TYPE(GFolderViewer, GTreeViewerBase)

    // The GViewer option that highlights selected rows across the whole width.
    static constexpr uint32_t kFullWidthHighlight = 0x8;

    // Follows the tree viewer (retained; the folder viewer is its dependent) on its informer.
    GFolderViewer(const URect& frame, GTreeViewerBase* treeViewer);
    // Standalone on the informer.
    GFolderViewer(const URect& frame, GTreeInformer* informer);

    GTreeViewerBase* getTreeViewer() const { return treeViewer_; }
    // The folder whose children are the rows; null when none. Not referenced.
    GTreeEntry* getFolder() const { return folder_; }
    // Empties the selection and shows the folder's children, the first of them focused. With a
    // column list the informer may set up the columns for the folder, and a sorting list sorts
    // the children by its sorting column and direction.
    void showFolder(GTreeEntry* folder);
    // Opens the entry's parent in the followed tree viewer when it is collapsed there, then
    // selects the entry there alone, scrolled into view; a folder becomes its current folder,
    // which this viewer then follows. False when standalone.
    bool showInTree(GTreeEntry* entry);
    // The followed tree viewer selects the parent of its focus entry; false when standalone.
    bool selectParent() override;
    // Return with no edit open and a writable informer: the informer may open the focus entry's
    // cell in the edit column; else, in the main column, the rename starts when renaming is
    // allowed; else a folder is shown in the tree.
    bool openFocus() override;
    // Left and Right with columns, a focus entry and no edit open: the edit column moves to the
    // neighbouring visible column; past the first or last one it wraps round and the focus moves
    // a row up or down. The new column is scrolled into view.
    bool stepHorizontal(bool left) override;
    // The column, by number, in which Return and the arrow keys edit; -1 before a folder is shown.
    int32_t getEditColumn() const { return editColumn_; }
    // Shift or Control extend the selection; a press on the icon (the whole row without in-place
    // renaming, or with rowHitsText) may drag the selection out; a click selects the row, opens
    // the informer's cell or the rename of the title; a double click on a folder's icon shows
    // that folder in the tree.
    bool mouseDown(const UPoint& point) override;
    // While a cell or title edit is open, Tab (Shift+Tab), Up and Down end it and move it to the
    // next (previous) cell or the same column of the row below (above), wrapping round; Page Up
    // and Page Down only end it. Other keys as the tree viewers.
    bool keyDown(const UKeyCode& key) override;
    // The informer's highlighted entry unless it is the root; else the shown folder.
    GTreeEntry* getDropTarget() override;

    void onChanged(CmObject* changedObject, int32_t message) override;
    // The background, the row bands and, with a shown folder, the rows the update reaches.
    bool drawSubViews(const URect& update) override;
    void redrawRow(const TreeRowRef& row) override;
    void getContentSize(URect& rect) override;
    GTreeIterator* newRowIterator() override;
    bool getRowRect(const TreeRowRef& row, URect& rect) override;
    int32_t countRows() override;
    int32_t rowTop(int32_t index) const override { return index * rowHeight_; }
    int32_t rowAt(int32_t y) const override { return y / rowHeight_; }
    bool selectRow(const TreeRowRef& row, const URect& rect, bool exclusive) override;
    bool deselectRow(const TreeRowRef& row, const URect& rect) override;

protected:
    ~GFolderViewer() override;

private:
    // The directions in which an open edit moves.
    enum class EditMove
    {
        kPreviousCell,
        kNextCell,
        kRowUp,
        kRowDown,
    };
    void handleEntryChange(GTreeEntry* entry, int32_t message);
    // Ends the open edit (a typed title is committed) and forgets the edited entry, whose row
    // is about to go.
    void endEdit();
    // After the shown folder's children were collected again: the focus the informer finds for
    // its key (else the row of the remembered number), the selection the informer restores (else
    // the focus), the focus scrolled into view.
    void restoreAfterRecollection(CmObject* focusKey, const std::vector<IPtr<CmObject>>& remembered, int32_t message);
    // The folder's sort key for the list's sorting column: its number + 1, negated descending.
    static int16_t sortKeyOf(const UColumnList& columns);
    // A new sorting column sorts the shown folder's children again; a new direction reverses them.
    void columnsChanged();
    // Starts an edit in the next cell in the direction that takes one: the informer's cell, or
    // the rename in the main column. False when none does (the edit column is then kept).
    bool moveEdit(EditMove move);
    // The cell of the row and column (its number): the main column's starts past the icon.
    URect cellRect(const TreeRowRef& row, int32_t column);
    // Whether the rows are laid out in columns: two or more visible ones.
    bool hasColumns() const;
    // Scrolls horizontally so that the left edge of the column (its number) is visible; false
    // when the column cannot be shown.
    bool scrollToColumn(int32_t column);
    // One row from y, clipped to the width: the highlight across the view with kFullWidthHighlight,
    // then the cells of the visible columns, or the title and the informer's rest of the row.
    void drawRow(UDrawPort& port, GTreeEntry* entry, int32_t y, int32_t width);
    // The informer's main column: its icon and title, or the informer's own drawing beside it.
    void drawMainCell(UDrawPort& port, const URect& cell, GTreeEntry* entry, int32_t column);

    GTreeViewerBase* treeViewer_ = nullptr;
    GTreeEntry* folder_ = nullptr;
    // The folder and focus row to restore once a re-collection of the shown folder is told of.
    GTreeEntry* pendingFolder_ = nullptr;
    IPtr<CmObject> pendingFocusKey_;
    // What the informer remembered of this viewer's selection before a re-collection, emptied
    // when it has been restored: the informer tells every viewer before it updates any.
    std::vector<IPtr<CmObject>> rememberedSelection_;
    int32_t pendingFocusRow_ = -1;
    // How many announcements of the pending folder's re-collection are being told (0 when the
    // folder is pending because the shown one left): the restore waits for the update that ends
    // the first of them.
    int32_t pendingAnnouncements_ = 0;
};

// Shows "Viewing: " and the path of the folder viewer's folder. GUI thread only.
class GFolderTitleView : public UView
{
public:
    VORN_DECLARE_TYPE(GFolderTitleView, UView)

    // Retains the folder viewer and becomes its dependent.
    GFolderTitleView(const URect& frame, GFolderViewer* folderViewer);

    // The view's name becomes the path of the shown folder, the titles joined by "\".
    virtual void updateTitle();
    void onChanged(CmObject* changedObject, int32_t message) override;
    // The scheme's sunken frame around the bounds inset by one pixel, one further out at the right.
    bool drawContent(const URect& rect) override;
    // The background, then "Viewing: " and the path in the scheme's label font and colour, left
    // aligned from the scheme's metric 0 inside the content area and vertically centred there.
    bool drawSubViews(const URect& update) override;

protected:
    ~GFolderTitleView() override;

private:
    // The content area, inset from the bounds by 2 at the left, top and bottom and 1 at the right:
    // the text keeps clear of the frame.
    static constexpr int32_t kInsetLeft = 2;
    static constexpr int32_t kInsetTop = 2;
    static constexpr int32_t kInsetRight = 1;
    static constexpr int32_t kInsetBottom = 2;
    URect contentRect() const;

    GFolderViewer* folderViewer_;
};

} // namespace vorn
