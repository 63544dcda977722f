// GFolderViewer and GFolderTitleView.
#include "graphed/gfolderviewer.h"

#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gwaitcursor.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "collect/utranslator.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"

#include <algorithm>
#include <memory>

namespace vorn {

// Shows the children of one folder as rows, with or without columns, and follows the folder that
// is current in a tree viewer. A change there reaches onChanged, which calls showFolder; its own
// change notice then makes the title view fetch the new path. Counting, measuring and drawing walk
// the same filtered iterator, so row numbers agree among them. Clicks and keys offer a cell to the
// informer first, then try renaming, then opening in the tree. Since the informer may collect the
// children again during such a call, entries are held and checked afterwards, and
// handleEntryChange carries selection and focus over from the old children to the new ones.
GFolderViewer::GFolderViewer(const URect& frame, GTreeViewerBase* treeViewer)
    : GFolderViewer(frame, treeViewer ? treeViewer->getInformer() : nullptr)
{
    treeViewer_ = treeViewer;
    if (!treeViewer_)
        return;
    treeViewer_->addRef();
    FObject::addDependent(treeViewer_, this);
}

GFolderViewer::GFolderViewer(const URect& frame, GTreeInformer* informer)
    : GTreeViewerBase(frame, informer, kMultiSelect | kShowLeaves)
{
    // drawRow reads this option and fills the selection colour across the whole view width.
    setOptions(getOptions() | kFullWidthHighlight);
}

GFolderViewer::~GFolderViewer()
{
    if (!treeViewer_)
        return;
    // Listening ends before the reference is given up, since release() may destroy the tree
    // viewer.
    FObject::removeDependent(treeViewer_, this);
    treeViewer_->release();
}

// Null leaves an empty view. Selection, focus and edit column start afresh, because they belong to
// the rows of the folder shown before.
void GFolderViewer::showFolder(GTreeEntry* folder)
{
    getTreeSelection()->removeAll();
    folder_ = folder;
    focus_ = nullptr;
    editColumn_ = 0;
    if (folder_ && getTree()) {
        // The flag makes the informer collect the folder's children.
        folder_->setFlag(GTreeEntry::kOpenedAsFolder, true);
        getTree()->expand(folder_);
        focus_ = folder_->getFirstSubEntry();
    }
    bool setUp = false;
    if (folder_ && columns_ && informer_) {
        // The extra reference keeps the column list alive through the informer's call and the
        // notification below.
        IPtr<UColumnList> columns(columns_);
        // A folder without an object of its own is described to the informer by the entry itself.
        CmObject* object = folder_->getObject() ? folder_->getObject() : static_cast<CmObject*>(folder_);
        setUp = informer_->getColumns(object, *columns, true);
        if (columns->hasFlag(UColumnList::kSortable)) {
            const int16_t key = sortKeyOf(*columns);
            // The folder remembers the key it was last sorted by, so a folder already in this
            // order is not sorted again.
            if (key != folder_->getSortKey()) {
                GWaitCursor wait;
                folder_->setSortKey(key);
                folder_->sortSubEntries(getTree());
                // Sorting may put another entry first, so the focus is read again.
                focus_ = folder_->getFirstSubEntry();
            }
        }
        if (setUp)
            columns->changed(kMsgChanged);
    }
    if (isAttached()) {
        updateContentSize(true, true);
        if (!setUp)
            invalidate();
    }
    // Sent even when the view is not attached; the title view takes its path from this notice.
    changed(kMsgChanged);
}

// The column number is raised by one because 0 has no negative form: column 0 gives 1 or -1, and
// column 2 descending gives -3.
int16_t GFolderViewer::sortKeyOf(const UColumnList& columns)
{
    // Descending is the negated key, the form the entry's sort column and reverseOrder read.
    const int16_t key = int16_t(columns.getSortingColumn() + 1);
    return columns.isDescending() ? int16_t(-key) : key;
}

void GFolderViewer::columnsChanged()
{
    // Other column changes need no new row order and end here.
    if (!folder_ || !columns_->hasFlag(UColumnList::kSortChanged))
        return;
    if (columns_->hasFlag(UColumnList::kDirectionChanged)) {
        // When just the direction changed, the rows are already sorted by this column, and
        // reversing them saves a full sort.
        folder_->reverseOrder();
    } else {
        GWaitCursor wait;
        folder_->setSortKey(sortKeyOf(*columns_));
        folder_->sortSubEntries(getTree());
    }
    invalidate();
    // The tree viewer shows the same entries, whose order has just changed.
    if (treeViewer_)
        treeViewer_->invalidate();
}

// Makes the tree viewer show the entry, opening its parent first if that is closed and has a row
// there. Gives false when the tree viewer is not a GTreeViewer.
bool GFolderViewer::showInTree(GTreeEntry* entry)
{
    if (!entry || !treeViewer_ || !treeViewer_->isTypeOf("GTreeViewer", true))
        return false;
    auto* treeViewer = static_cast<GTreeViewer*>(treeViewer_);
    GTreeEntry* parent = entry->getParentEntry();
    GTree* tree = treeViewer->getTree();
    if (tree && parent && !parent->hasFlag(GTreeEntry::kOpen) && treeViewer->rowIndexOf(parent) >= 0) {
        tree->setOpen(parent, true);
        if (treeViewer->isAttached()) {
            // Opening the parent adds rows, so the content size is brought up to date before
            // showEntry looks for the entry.
            treeViewer->updateContentSize(true, true);
            treeViewer->invalidate();
        }
    }
    return treeViewer->showEntry(entry, false, true, true);
}

bool GFolderViewer::selectParent()
{
    return treeViewer_ && treeViewer_->selectParent();
}

// The keyboard counterpart of a click on the focused cell. The informer is asked first, then a
// rename is tried in the main column, and last a possible folder is opened in the tree. Nothing
// happens during an edit or with a read-only informer.
bool GFolderViewer::openFocus()
{
    if (!focus_ || getEditControl() || !informer_ || (informer_->getInformerFlags() & GTreeInformer::kReadOnly))
        return false;
    editEntry_ = focus_;
    // The informer's click may collect the folder again and take the row away: the focus may
    // then stand on another row, which was never pressed.
    IPtr<GTreeEntry> pressed(focus_);
    if (informer_->cellClicked(pressed, editColumn_, this))
        return true;
    if (!treeContains(pressed))
        return false;
    if (editColumn_ == informer_->getMainColumn() && allowsRenaming() && renameEntry(pressed))
        return true;
    return pressed->hasFlag(GTreeEntry::kMayHaveChildren) && showInTree(pressed);
}

// Moves the edit column by one visible column and wraps into the neighbouring row. With three
// visible columns, right from index 2 goes to index 0 one row down, and left from index 0 goes to
// index 2 one row up.
bool GFolderViewer::stepHorizontal(bool left)
{
    if (getEditControl() || !hasColumns() || !focus_)
        return false;
    const int32_t last = columns_->countVisible() - 1;
    const int32_t visible = columns_->visibleIndexOf(editColumn_);
    const int32_t old = editColumn_;
    uint8_t rowKey = UKeyType::kNone;
    int32_t next = 0;
    // The edit column is hidden now, so the step starts again at the first visible one.
    if (visible < 0)
        next = 0;
    else if (left && visible == 0) {
        next = last;
        rowKey = UKeyType::kUp;
    } else if (!left && visible == last) {
        next = 0;
        rowKey = UKeyType::kDown;
    } else {
        next = visible + (left ? -1 : 1);
    }
    // Set before the key is passed on, so that the row drawn after the move frames the new column.
    editColumn_ = columns_->columnNumberOfVisible(next);
    // The row change runs as an ordinary arrow key, so focus and selection move the way they do
    // for the user's own key.
    if (rowKey != UKeyType::kNone)
        keyDown(UKeyCode(0, rowKey, 0));
    // The key handling above may have changed or dropped the focus, hence the second test.
    if (editColumn_ != old && focus_) {
        redrawEntry(focus_, -1);
        scrollToColumn(editColumn_);
    }
    return true;
}

bool GFolderViewer::scrollToColumn(int32_t column)
{
    URect visible;
    int32_t left = 0;
    int32_t right = 0;
    if (!getVisibleRect(visible) || !columns_->getColumnSpanByNumber(column, left, right))
        return false;
    // A visible left edge is enough, even when the right part of the column is cut off.
    if (left >= visible.left && left < visible.right)
        return true;
    // The width asked for is capped at the visible width so that the left edge comes into view.
    // With 100 to 300 visible and a column from 350 to 700, the rectangle runs from 350 to 550.
    makeRectVisible(URect(left, visible.top, std::min(right, left + visible.getWidth()), visible.bottom), 0);
    return true;
}

// The order matters: end an open edit, handle modifier keys, select and start a drag, then offer
// the cell to the informer, and finally rename or open in the tree. Presses that reach this code
// are consumed, whether or not they hit a row.
bool GFolderViewer::mouseDown(const UPoint& point)
{
    if (GViewer::mouseDown(point))
        return true;
    // Ending an edit and calling the informer run code outside this class, which may drop the last
    // other reference to the viewer.
    IPtr<GFolderViewer> keep(this);
    setEditControl(nullptr);
    // With Shift or Ctrl the press changes the selection only; it starts neither a drag nor an
    // edit.
    if (heldModifiers() & (UModifier::kShift | UModifier::kCtrl)) {
        clickSelect(point, ClickDrag::kNone);
        return true;
    }
    GTreeSelection* selection = getTreeSelection();
    // clickedRow_ is the row whose press the informer took last time. It is used up here, so it
    // influences one following press at most.
    if (selection->count() == 1 && clickedRow_ >= 0) {
        // The press only ended the cell edit of another row.
        const bool sameRow = rowIndexOf(selection->getEntries().front()) == clickedRow_;
        clickedRow_ = -1;
        if (!sameRow)
            return true;
    }
    TreeRowRef row;
    row.index = point.y >= 0 ? rowAt(point.y) : -1;
    URect rowRect;
    if (row.index < 0 || !findRow(row) || !getRowRect(row, rowRect))
        return true;
    const bool renaming = allowsRenaming();
    const bool rowHitsText = hasViewerFlag(kRowHitsText);
    URect handle = rowRect;
    // When names can be edited, only the icon serves as the handle for dragging and opening, which
    // leaves the text free for renaming. With a rectangle starting at 4 and an icon 16 wide, the
    // handle spans 4 to 20.
    if (renaming)
        handle.right = handle.left + iconWidth(row.entry);
    const bool onHandle = rowHitsText || handle.pointInside(point);
    // Read before the selection changes below, because it later decides whether this press may
    // reach the cell.
    const bool wasSelected = selection->containsEntry(row.entry);
    // Selecting may collect the shown folder again (the informer hears of the selection): the
    // entry is kept alive and, under a collected folder, looked up again after the selection.
    IPtr<GTreeEntry> pressed(row.entry);
    GTreeEntry* parent = row.entry->getParentEntry();
    const bool immediate = parent && parent->hasFlag(GTreeEntry::kCollected);
    if (onHandle && canDragEntry(row.entry)) {
        // The row is selected before a drag can start, so the drag includes the row under the
        // mouse.
        if (!wasSelected)
            selectRow(row, rowRect, true);
        UController* controller = UController::instance();
        if (controller && controller->isDragStarted()) {
            startDrag();
            return true;
        }
    }
    if (clickSelect(point))
        return true;
    // Where activation is wanted, a double click ends here and reaches neither the informer nor
    // the tree.
    if (hasViewerFlag(kNotifyActivate) && isDoubleClick()) {
        notifyActivation();
        return true;
    }
    const bool readOnly = informer_ && (informer_->getInformerFlags() & GTreeInformer::kReadOnly);
    bool doubleClick = false;
    bool cellCondition = false;
    if (informer_ && !readOnly) {
        const int32_t mainColumn = informer_->getMainColumn();
        int32_t column = columnAtX(point.x);
        // A point outside the columns counts as the main column.
        if (column < 0)
            column = mainColumn;
        doubleClick = ((column == mainColumn && onHandle) || rowHitsText) && isDoubleClick();
        if (immediate) {
            // The click may have collected the folder again: the row's entry may be another now.
            row.entry = nullptr;
            if (!findRow(row) || !getRowRect(row, rowRect))
                return true;
            // The entry now in this row is the one given to the informer, so it is also the one to
            // be checked after the call.
            pressed = row.entry;
        }
        // With kRowHitsText the first press on a row only selects it, and a later press on the
        // selected row reaches the cell. Without that flag the first press reaches it too.
        cellCondition = row.entry->getObject() && (!rowHitsText || wasSelected);
        if (row.entry->getObject() && (cellCondition || doubleClick)) {
            // Entry, column and rectangle are stored before the call, since the informer is handed
            // this viewer and can open an edit on it at once.
            editEntry_ = row.entry;
            editColumn_ = column;
            editState_ = -1;
            editRect_ = cellRect(row, column);
            if (informer_->cellClicked(row.entry, column, this)) {
                // Remembered for the next press, which may serve only to end the edit begun here.
                clickedRow_ = row.index;
                return true;
            }
            // The informer's click took the row away: nothing is left to rename or show.
            if (!treeContains(pressed)) {
                editEntry_ = nullptr;
                return true;
            }
        }
    }
    // Renaming needs a press on the text beside the handle. A read-only informer was not offered
    // the cell above, but names can still be edited if allowsRenaming permits it.
    if (renaming && !onHandle && (readOnly || cellCondition) && rowRect.pointInside(point) &&
        renameEntry(row.entry, rowRect))
        return true;
    if (doubleClick && row.entry->hasFlag(GTreeEntry::kMayHaveChildren))
        showInTree(row.entry);
    return true;
}

// Gives the whole row rectangle when there are no columns or the column has no span. In the main
// column the icon is left out: a span of 0 to 120 with an icon 16 wide gives 19 to 120.
URect GFolderViewer::cellRect(const TreeRowRef& row, int32_t column)
{
    URect rect;
    getRowRect(row, rect);
    int32_t left = 0;
    int32_t right = 0;
    if (!hasColumns() || !columns_->getColumnSpanByNumber(column, left, right))
        return rect;
    if (informer_ && column == informer_->getMainColumn())
        left += iconWidth(row.entry) + 3;
    return URect(left, rect.top, right, rect.bottom);
}

bool GFolderViewer::keyDown(const UKeyCode& key)
{
    const uint8_t type = key.type;
    const bool moves = type == UKeyType::kTab || type == UKeyType::kUp || type == UKeyType::kDown ||
                       type == UKeyType::kPageUp || type == UKeyType::kPageDown;
    // Without an open edit, Tab is reported as unhandled, while other keys go to the base class.
    // The same base handling applies to keys that do not move, even during an edit.
    if (!moves || !getEditControl())
        return type != UKeyType::kTab && GTreeViewerBase::keyDown(key);
    IPtr<GFolderViewer> keep(this);
    setEditControl(nullptr);
    // Tab and the up and down arrows carry the edit to another cell. Page up and page down merely
    // end it.
    if (type == UKeyType::kTab)
        moveEdit((key.modifiers & UModifier::kShift) ? EditMove::kPreviousCell : EditMove::kNextCell);
    else if (type == UKeyType::kUp || type == UKeyType::kDown)
        moveEdit(type == UKeyType::kUp ? EditMove::kRowUp : EditMove::kRowDown);
    return true;
}

// Tries cell after cell in the given direction until one accepts an edit or a rename, wrapping at
// the ends. With three rows and two visible columns, the next cell after row 2, index 1 is row 0,
// index 0. Without columns, Tab moves from row to row.
bool GFolderViewer::moveEdit(EditMove move)
{
    const int32_t rows = countRows();
    const int32_t startRow = rowIndexOf(editEntry_ ? editEntry_ : focus_);
    if (!informer_ || rows <= 0 || startRow < 0)
        return false;
    const bool columns = hasColumns();
    const int32_t last = columns ? columns_->countVisible() - 1 : 0;
    const int32_t oldColumn = editColumn_;
    // A hidden edit column counts as the first visible one.
    const int32_t startVisible = columns ? std::max(columns_->visibleIndexOf(editColumn_), 0) : 0;
    const bool writable = (informer_->getInformerFlags() & GTreeInformer::kReadOnly) == 0;
    int32_t row = startRow;
    int32_t visible = startVisible;
    for (;;) {
        const int32_t before = row;
        switch (move) {
            case EditMove::kPreviousCell:
                if (--visible < 0) {
                    visible = last;
                    row = row > 0 ? row - 1 : rows - 1;
                }
                break;
            case EditMove::kNextCell:
                if (++visible > last) {
                    visible = 0;
                    row = row < rows - 1 ? row + 1 : 0;
                }
                break;
            case EditMove::kRowUp:
                row = row > 0 ? row - 1 : rows - 1;
                break;
            case EditMove::kRowDown:
                row = row < rows - 1 ? row + 1 : 0;
                break;
        }
        // Back at the starting cell no other cell took the edit. This also ends the loop at once
        // for an up or down move in a single row.
        if (row == startRow && visible == startVisible)
            break;
        if (row != before)
            showRowAt(row);
        editColumn_ = columns ? columns_->columnNumberOfVisible(visible) : informer_->getMainColumn();
        if (columns && !scrollToColumn(editColumn_))
            break;
        TreeRowRef cell;
        cell.index = row;
        if (!findRow(cell))
            break;
        editEntry_ = cell.entry;
        IPtr<GTreeEntry> clicked(cell.entry);
        // A read-only informer is not asked, but the main column can still be renamed below.
        if (writable && informer_->cellClicked(cell.entry, editColumn_, this))
            return true;
        // The informer's click may have collected the folder again: the rows are others now.
        if (!treeContains(clicked))
            break;
        URect rowRect;
        if (editColumn_ == informer_->getMainColumn() && allowsRenaming() && getRowRect(cell, rowRect)) {
            rowRect.left += leftMargin_;
            if (renameEntry(cell.entry, rowRect))
                return true;
        }
    }
    // No edit was opened, so the column returns to where the user left it.
    editColumn_ = oldColumn;
    return false;
}

// A highlighted row is the target of a drop. With no highlight, or with the tree's root
// highlighted, the drop goes to the folder on show.
GTreeEntry* GFolderViewer::getDropTarget()
{
    GTreeEntry* highlighted = GTreeViewerBase::getDropTarget();
    GTree* tree = getTree();
    if (highlighted && (!tree || highlighted != tree->getRoot()))
        return highlighted;
    return folder_;
}

// The caller owns the iterator, which already stands on the first row. Entries the informer
// filters out get no row number. Null without a tree or folder, so callers test the pointer before
// walking.
GTreeIterator* GFolderViewer::newRowIterator()
{
    GTree* tree = getTree();
    if (!tree || !folder_)
        return nullptr;
    auto* rows = new GTreeIterator(tree, folder_, GTreeIterator::kInformerFilter);
    rows->first();
    return rows;
}

// Walks all rows on each call, so the cost grows with the folder.
int32_t GFolderViewer::countRows()
{
    std::unique_ptr<GTreeIterator> rows(newRowIterator());
    int32_t count = 0;
    for (; rows && !rows->done(); rows->next())
        ++count;
    return count;
}

// A row index of 0 or more is taken as given, so the entry must be set as well, because its title
// is measured when there are no columns.
bool GFolderViewer::getRowRect(const TreeRowRef& row, URect& rect)
{
    TreeRowRef found = row;
    if (found.index < 0 && !findRow(found))
        return false;
    int32_t top = rowTop(found.index);
    int32_t left = 0;
    int32_t right = 0;
    if (hasColumns() && informer_ && columns_->getColumnSpanByNumber(informer_->getMainColumn(), left, right)) {
        // With columns the rectangle covers the main column, not the full row.
        rect = URect(leftMargin_ + left, top, right, top + rowHeight_);
        return true;
    }
    int32_t title = titleWidth(found.entry);
    // The 4 extra pixels are added only to a title that has a width: an icon of 16 and a title of
    // 50 give 70, and an empty title gives 16.
    right = leftMargin_ + iconWidth(found.entry) + (title > 0 ? title + 4 : 0);
    rect = URect(leftMargin_, top, right, top + rowHeight_);
    return true;
}

void GFolderViewer::getContentSize(URect& rect)
{
    int32_t width = 0;
    int32_t count = 0;
    std::unique_ptr<GTreeIterator> rows(newRowIterator());
    const bool columns = hasColumns();
    for (; rows && !rows->done(); rows->next(), ++count) {
        GTreeEntry* entry = rows->getCurrent();
        // Titles are measured only without columns; otherwise the column widths fix the total.
        if (!columns)
            width = std::max(width, leftMargin_ + iconWidth(entry) + titleWidth(entry) + 4);
    }
    if (columns)
        width = columns_->totalVisibleWidth();
    // Ten rows of height 18 with a top margin of 2 give a height of 184.
    rect = URect(0, 0, width, count * rowHeight_ + 2 * topMargin_);
}

bool GFolderViewer::hasColumns() const
{
    // A single visible column is treated like none: the row is then drawn as icon and title, with
    // the informer's cell after it.
    return columns_ && columns_->countVisible() > 1;
}

bool GFolderViewer::drawSubViews(const URect& update)
{
    if (!informer_ || !getTree())
        return GTreeViewerBase::drawSubViews(update);
    {
        // The inner block closes this port before the base class draws the child views.
        UDrawPort port(this);
        if (!hasViewerFlag(kTransparent)) {
            port.setBrush(UBrush(informer_->getColor(GTreeInformer::kBackgroundColor)));
            port.fillRect(update);
        }
        if (folder_) {
            drawRowBands(port, update, countRows());
            const int32_t width = std::min(update.right, getWidth());
            std::unique_ptr<GTreeIterator> walk(newRowIterator());
            // The iterator starts at the first row, so rows above the update area are stepped over
            // undrawn. With rows 20 high and an update from 50 to 90, the row at 20 is passed and
            // the one at 40 is the first drawn.
            for (int32_t y = 0; walk && !walk->done() && y - rowHeight_ <= update.bottom;
                 walk->next(), y += rowHeight_) {
                if (y + rowHeight_ > update.top)
                    drawRow(port, walk->getCurrent(), y, width);
            }
            // drawRow narrows the clip to single rows and cells, so it is set back to the update
            // area.
            port.setClipRect(update);
        }
    }
    return GTreeViewerBase::drawSubViews(update);
}

// Fills the selection band first, then draws the cells over it. The width is the right limit of
// the update and is used to stop early.
void GFolderViewer::drawRow(UDrawPort& port, GTreeEntry* entry, int32_t y, int32_t width)
{
    const URect band(0, y, width, y + rowHeight_);
    port.setClipRect(band);
    if ((getOptions() & kFullWidthHighlight) && getTreeSelection()->containsEntry(entry)) {
        port.setBrush(UBrush(informer_->getColor(GTreeInformer::kSelectionColor)));
        port.fillRect(URect(0, y, getWidth(), y + rowHeight_));
    }
    if (!hasColumns()) {
        drawEntryCell(port, URect(leftMargin_, y, getWidth(), y + rowHeight_), entry, true);
        const int32_t title = titleWidth(entry);
        const int32_t drawn = iconWidth(entry) + (title > 0 ? title + 4 : 0);
        // The informer gets column -1 for the space after the title. With an icon of 16 and a
        // title of 50, its cell starts 81 pixels past the left margin.
        informer_->drawCell(port, URect(leftMargin_ + drawn + 11, y, getWidth(), y + rowHeight_), entry, -1);
        return;
    }
    const int32_t mainColumn = informer_->getMainColumn();
    const bool focused = entry == focus_ && hasFocus();
    for (int32_t visible = 0; visible < columns_->countVisible(); ++visible) {
        const int32_t number = columns_->columnNumberOfVisible(visible);
        int32_t left = 0;
        int32_t right = 0;
        if (!columns_->getColumnSpanByNumber(number, left, right))
            continue;
        // One pixel at the right of each column stays free of the cell.
        const URect cell(left, y, right - 1, y + rowHeight_);
        port.setClipRect(URect(left, y, std::min(right - 1, width), y + rowHeight_));
        if (number == mainColumn)
            drawMainCell(port, cell, entry, number);
        else
            informer_->drawCell(port, cell, entry, number);
        // The frame marks the cell that openFocus would act on, and it shows only while the viewer
        // has the keyboard focus.
        if (focused && number == editColumn_) {
            port.setPen(UPen(informer_->getColor(GTreeInformer::kTextColor)));
            port.frameRect(cell);
        }
        // Later columns lie further right, outside the update area.
        if (right - 1 > width)
            break;
    }
}

void GFolderViewer::drawMainCell(UDrawPort& port, const URect& cell, GTreeEntry* entry, int32_t column)
{
    const int32_t icon = iconWidth(entry);
    URect beside = cell;
    beside.left += leftMargin_ + (icon > 0 ? icon + 3 : 0);
    // For an entry with an object the informer may draw the text itself, and then just the icon is
    // added. If it declines, the standard icon and title are drawn.
    if (entry->getObject() && informer_->drawCell(port, beside, entry, column)) {
        if (icon > 0)
            drawEntryIcon(port, cell.left, cell.top, entry);
        return;
    }
    drawEntryCell(port, URect(cell.left + leftMargin_, cell.top, cell.right, cell.bottom), entry, false);
}

void GFolderViewer::redrawRow(const TreeRowRef& row)
{
    URect visible;
    if (!isAttached() || row.index < 0 || !getVisibleRect(visible))
        return;
    int32_t top = rowTop(row.index);
    // A row below the visible part needs no redraw at once, but while updates are being collected
    // its rectangle is still noted.
    if (top >= visible.bottom && !isCollectingUpdates())
        return;
    invalidRect(URect(visible.left, top, visible.right, top + rowHeight_));
}

bool GFolderViewer::selectRow(const TreeRowRef& row, const URect&, bool exclusive)
{
    if (!row.entry)
        return false;
    GTreeSelection* selection = getTreeSelection();
    if (exclusive) {
        GTreeEntry* old = focus_;
        // An unselected old focus row still carries the cell frame, so it has to be drawn again
        // without it.
        if (old && old != row.entry && !selection->containsEntry(old))
            redrawEntry(old, -1);
        bool alone = selection->count() == 1 && selection->containsEntry(row.entry);
        // If the row is already the sole selection, redrawing it is enough; otherwise several rows
        // may lose their highlight and the whole view is redrawn.
        if (alone) {
            redrawRow(row);
        } else {
            selection->removeAll();
            invalidate();
        }
    }
    focus_ = row.entry;
    if (selection->add(row.entry))
        redrawRow(row);
    return true;
}

// The focus stays on the row, so it can be unselected and still focused.
bool GFolderViewer::deselectRow(const TreeRowRef& row, const URect&)
{
    if (!row.entry || !getTreeSelection()->remove(row.entry))
        return false;
    redrawRow(row);
    return true;
}

// Entries speak in three ways: leaving for good, about to be collected again, or plainly updated.
// The first two drop pointers to old rows and may set pendingFolder_; the update of that entry
// later completes the change.
void GFolderViewer::handleEntryChange(GTreeEntry* entry, int32_t message)
{
    if (entry->hasFlag(GTreeEntry::kLeaving)) {
        if (!folder_)
            return;
        auto goes = [entry](const GTreeEntry* e) { return e == entry || entry->containsEntry(e, true); };
        // The edit of a leaving row, or of the row the focus leaves, ends before anything is
        // dropped: committing its title may tell the viewers of changes at once.
        if (goes(folder_) || (focus_ && goes(focus_)) || (editEntry_ && goes(editEntry_)))
            endEdit();
        // Ending the edit may have told this viewer of changes that took its folder away, so it is
        // tested again.
        if (!folder_)
            return;
        GTreeSelection* selection = getTreeSelection();
        if (goes(folder_)) {
            // The shown folder goes: the tree viewer shows another once the parent's update comes.
            selection->removeAll();
            rememberedSelection_.clear();
            pendingFolder_ = entry->getParentEntry();
            // Nothing is to be restored here: with folder_ null, the parent's update goes to the
            // tree viewer instead.
            pendingAnnouncements_ = 0;
            pendingFocusKey_ = nullptr;
            pendingFocusRow_ = -1;
            focus_ = nullptr;
            folder_ = nullptr;
            return;
        }
        if (focus_ && goes(focus_))
            focus_ = nullptr;
        // A copy is walked, because remove() changes the selection's own list.
        const std::vector<GTreeEntry*> selected = selection->getEntries();
        for (GTreeEntry* picked : selected)
            if (goes(picked))
                selection->remove(picked);
        return;
    }
    if (entry->hasFlag(GTreeEntry::kRecollecting)) {
        if (pendingAnnouncements_ > 0 && pendingFolder_ == entry) {
            // Announced again while its first announcement is told (a rename another viewer
            // commits collects the folder anew): what was remembered before stays, and the
            // restore waits for the update that ends the first announcement.
            ++pendingAnnouncements_;
            return;
        }
        auto reachesFolder = [this, entry] {
            return folder_ && (folder_ == entry || entry->containsEntry(folder_, true));
        };
        if (!reachesFolder())
            return;
        // The edit ends first: committing a title may collect the folder again at once, and what
        // is remembered here must be the selection of the rows that are there after that.
        endEdit();
        if (!reachesFolder())
            return;
        // The old children go with the re-collection: nothing may keep pointing at them.
        rememberedSelection_.clear();
        GTreeSelection* selection = getTreeSelection();
        // Saved before the selection is emptied, while the old entries can still be asked for what
        // identifies them.
        if (selection->count() > 0 && informer_)
            informer_->saveSelection(*selection, rememberedSelection_);
        selection->removeAll();
        pendingFolder_ = entry;
        pendingAnnouncements_ = 1;
        // The informer's key can find the same item among the new children. The row number is kept
        // only when there is no key, and it must be read before focus_ is cleared.
        pendingFocusKey_ = focus_ && informer_ ? informer_->getFocusKey(focus_) : IPtr<CmObject>();
        pendingFocusRow_ = focus_ && !pendingFocusKey_ ? rowIndexOf(focus_) : -1;
        focus_ = nullptr;
        // An ancestor is being collected again, so the folder on show goes with its old children
        // and cannot be kept.
        if (folder_ != entry)
            folder_ = nullptr;
        return;
    }
    // Only the pending folder's own update ends the wait: an update of another entry may come
    // while the announcement is still told (an edit another viewer ends commits a title), before
    // the old children are gone.
    if (pendingFolder_ && entry == pendingFolder_) {
        // Each further announcement needs its own update: after two, the first update lowers the
        // count to 1 and the second one restores.
        if (pendingAnnouncements_ > 1) {
            --pendingAnnouncements_;
            return;
        }
        GTreeEntry* pending = pendingFolder_;
        // The pending state is cleared and moved into locals first, since restoring calls the
        // informer and the selection, which may lead back into this method.
        pendingFolder_ = nullptr;
        pendingAnnouncements_ = 0;
        IPtr<CmObject> focusKey = std::move(pendingFocusKey_);
        std::vector<IPtr<CmObject>> remembered = std::move(rememberedSelection_);
        rememberedSelection_.clear();
        // The same folder is still shown, so its rows are restored in place. Otherwise the tree
        // viewer is asked for an update, which tells this viewer the current folder.
        if (pending == folder_)
            restoreAfterRecollection(focusKey.get(), remembered, message);
        else if (treeViewer_)
            treeViewer_->deferUpdate(kMsgChanged);
        return;
    }
    if (!folder_)
        return;
    if (entry == folder_) {
        // Children replaced without a pending announcement: old selection and focus cannot be
        // carried over and are dropped.
        if (message & GTreeInformer::kMsgRecollected) {
            getTreeSelection()->removeAll();
            focus_ = nullptr;
        }
        updateContentSize(true, true);
        if (message & GTreeInformer::kMsgRedraw)
            invalidate();
        return;
    }
    refreshEntryRow(entry, message);
}

void GFolderViewer::endEdit()
{
    setEditControl(nullptr);
    // Without an edit entry, moveEdit starts from the focus.
    editEntry_ = nullptr;
}

// Finds the focus by key or else by row number, then lets the informer select again what was
// remembered. The pending state has already been cleared, apart from pendingFocusRow_, which is
// used up here.
void GFolderViewer::restoreAfterRecollection(CmObject* focusKey, const std::vector<IPtr<CmObject>>& remembered,
                                             int32_t message)
{
    GTreeSelection* selection = getTreeSelection();
    selection->removeAll();
    // The new rows must be measured before the scrolling at the end can reach the right place.
    updateContentSize(true, true);
    GTreeEntry* focus = focusKey && informer_ ? informer_->findFocusEntry(focusKey, folder_) : nullptr;
    // The informer may find an entry deeper down or one that is filtered out; only a direct child
    // with a row can hold the focus.
    if (focus && (focus->getParentEntry() != folder_ || !isRowEntry(focus)))
        focus = nullptr;
    if (!focus && pendingFocusRow_ >= 0) {
        TreeRowRef row;
        row.index = pendingFocusRow_;
        // If row 4 had the focus and three rows remain, nothing is found and the view has no
        // focus.
        if (findRow(row))
            focus = row.entry;
    }
    pendingFocusRow_ = -1;
    focus_ = focus;
    if (informer_)
        informer_->restoreSelection(folder_, *selection, remembered);
    // When none of the remembered entries came back, the focused row is selected in their place.
    if (focus_ && selection->count() == 0)
        selection->add(focus_);
    if (focus_)
        scrollToRow(rowIndexOf(focus_));
    if (message & GTreeInformer::kMsgRedraw)
        invalidate();
}

// Sorts notifications by their sender. Just tree and unknown senders go on to the base class; the
// others are fully handled here.
void GFolderViewer::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject)
        return;
    if (changedObject == getSelection()) {
        if (informer_)
            informer_->onSelectionChanged(this);
        return;
    }
    if (treeViewer_ && changedObject == treeViewer_) {
        GTreeEntry* current = treeViewer_->isTypeOf("GTreeViewer", true)
                                  ? static_cast<GTreeViewer*>(treeViewer_)->getCurrentFolder()
                                  : nullptr;
        // The tree viewer also announces changes that leave its folder the same; showing it again
        // would lose selection and focus.
        if (current != folder_)
            showFolder(current);
        return;
    }
    if (changedObject->isTypeOf("GTreeEntry", true)) {
        handleEntryChange(static_cast<GTreeEntry*>(changedObject), message);
        return;
    }
    if (columns_ && changedObject == columns_) {
        columnsChanged();
        return;
    }
    // The folder on show was taken out of the tree, so the view is emptied before the base class
    // handles the change.
    if (folder_ && changedObject == getTree() && !treeContains(folder_))
        showFolder(nullptr);
    GTreeViewerBase::onChanged(changedObject, message);
}

// ---------------------------------------------------------------------------------------------

GFolderTitleView::GFolderTitleView(const URect& frame, GFolderViewer* folderViewer)
    : UView(frame, ConstString()), folderViewer_(folderViewer)
{
    if (!folderViewer_)
        return;
    folderViewer_->addRef();
    FObject::addDependent(folderViewer_, this);
    // The folder viewer may already show a folder, and its next notice comes only with a change.
    updateTitle();
}

GFolderTitleView::~GFolderTitleView()
{
    if (!folderViewer_)
        return;
    FObject::removeDependent(folderViewer_, this);
    folderViewer_->release();
}

void GFolderTitleView::updateTitle()
{
    GTreeEntry* folder = folderViewer_ ? folderViewer_->getFolder() : nullptr;
    GTree* tree = folderViewer_ ? folderViewer_->getTree() : nullptr;
    String path;
    // Without a folder or a path the previous name stays.
    if (!folder || !tree || !tree->getPath(folder, path, u'\\'))
        return;
    setName(path);
    // The label comes before the path, so the first 50 pixels are left as they are.
    if (isAttached())
        invalidRect(URect(50, 0, getWidth(), getHeight()));
}

bool GFolderTitleView::drawContent(const URect&)
{
    UScheme* scheme = getScheme();
    if (!scheme)
        return true;
    UDrawPort port(this);
    scheme->drawSunkenFrame(port, URect(1, 1, getWidth(), getHeight() - 1), false);
    return true;
}

// Fills the background and writes the translated label followed by the view's name, which
// updateTitle keeps equal to the folder's path.
bool GFolderTitleView::drawSubViews(const URect& update)
{
    {
        UDrawPort port(this);
        port.setBrush(getBackgroundBrush());
        port.fillRect(update);
        if (UScheme* scheme = getScheme()) {
            UFont font(scheme->getFont(1));
            // The label colour: colour 0 is the button face, on which the text would vanish.
            font.setColor(scheme->getColor(UScheme::kLabelColor));
            port.setFont(font);
            String text(UTranslator::translateText(u"Viewing: "));
            text.append(getName());
            const URect content = contentRect();
            port.drawString(text.text16(),
                            URect(content.left + scheme->getMetric(0), content.top, content.right, content.bottom),
                            UDrawDevice::kAlignLeft, 0);
        }
    }
    return UView::drawSubViews(update);
}

URect GFolderTitleView::contentRect() const
{
    return URect(kInsetLeft, kInsetTop, getWidth() - kInsetRight, getHeight() - kInsetBottom);
}

void GFolderTitleView::onChanged(CmObject* changedObject, int32_t message)
{
    // Each notice from the folder viewer refreshes the path, whatever its message.
    if (changedObject && changedObject == folderViewer_)
        updateTitle();
}

} // namespace vorn
