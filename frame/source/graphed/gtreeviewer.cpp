// GTreeSelection, GTreeViewerBase and GTreeViewer.
#include "graphed/gtreeviewer.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <memory>
#include <new>

namespace vorn {

// Appends the entry to entries_, which keeps the order of selection, and to members_, a set of the
// same pointers for quick lookup. Every method that changes one has to change the other. Null, an
// object that is not a GTreeEntry and an entry already selected all answer false and announce
// nothing.
bool GTreeSelection::add(CmObject* entry)
{
    // Duplicates are refused even while notifications are suspended: a second copy would
    // outlive the entry's removal and keep a deselected row selected.
    if (!entry || !entry->isTypeOf("GTreeEntry", true) || containsEntry(static_cast<GTreeEntry*>(entry)))
        return false;
    entries_.push_back(static_cast<GTreeEntry*>(entry));
    members_.insert(static_cast<GTreeEntry*>(entry));
    if (notifies())
        deferUpdate(kMsgChanged);
    return true;
}

// Looks the object up by its address in entries_, so only the entry itself matches, not the object
// it stands for. False means that it was not selected and that nothing was announced.
bool GTreeSelection::remove(CmObject* entry)
{
    auto it = std::find(entries_.begin(), entries_.end(), entry);
    if (it == entries_.end())
        return false;
    // The set goes first because it reads the entry through the vector's iterator, which the next
    // erase makes invalid.
    members_.erase(*it);
    entries_.erase(it);
    if (notifies())
        deferUpdate(kMsgChanged);
    return true;
}

bool GTreeSelection::removeAtIterator(CmIterator& iterator)
{
    // The iterator answers display objects: find the entry that stands for the current one.
    for (int32_t index = 0; index < count(); ++index)
        if (at(index) == iterator.current())
            return remove(entries_[size_t(index)]);
    return false;
}

// An empty selection stays silent, so clearing twice announces one change at most.
void GTreeSelection::removeAll()
{
    if (entries_.empty())
        return;
    entries_.clear();
    members_.clear();
    if (notifies())
        deferUpdate(kMsgChanged);
}

// Exchanges many entries in one pass with at most one announcement. Drops come before additions,
// so an entry named in both lists ends up selected, at the end of the order. Null and already
// selected entries in added are skipped, and dropped may name entries that were never selected.
void GTreeSelection::update(const std::unordered_set<const GTreeEntry*>& dropped, const std::vector<GTreeEntry*>& added)
{
    const size_t before = entries_.size();
    bool changed = false;
    if (!dropped.empty()) {
        auto gone = [&](GTreeEntry* entry) { return dropped.count(entry) != 0; };
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), gone), entries_.end());
        for (const GTreeEntry* entry : dropped)
            members_.erase(entry);
        // Comparing sizes tells whether any of the dropped entries was really selected; if none
        // was, no change is announced for them.
        changed = entries_.size() != before;
    }
    for (GTreeEntry* entry : added)
        if (entry && members_.insert(entry).second) {
            entries_.push_back(entry);
            changed = true;
        }
    if (changed && notifies())
        deferUpdate(kMsgChanged);
}

// Accepts either an entry or the object behind one, which is why it scans entries_: the set knows
// entries alone and could not answer for an object.
bool GTreeSelection::contains(const CmObject* item) const
{
    if (!item)
        return false;
    for (const GTreeEntry* entry : entries_)
        if (entry == item || entry->getObject() == item)
            return true;
    return false;
}

// Answers what the selected entry shows: the entry itself when it carries no object, otherwise the
// informer's display object, or the plain object when there is no informer. An index outside 0 to
// count() - 1 gives null.
CmObject* GTreeSelection::at(int32_t index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    GTreeEntry* entry = entries_[size_t(index)];
    if (!entry->getObject())
        return entry;
    return informer_ ? informer_->getDisplayObject(entry->getObject()) : entry->getObject();
}

// The copy has its own containers but points to the same entries, viewer and informer, so it does
// not keep the entries alive. It announces nothing while it is filled, because the containers are
// assigned directly.
CmObject* GTreeSelection::clone() const
{
    auto* copy = new GTreeSelection(getViewer(), informer_);
    copy->entries_ = entries_;
    copy->members_ = members_;
    return copy;
}

// ---------------------------------------------------------------------------------------------

GTreeViewerBase::GTreeViewerBase(const URect& frame, GTreeInformer* informer, uint32_t flags)
    : GViewer(frame, ConstString()), informer_(informer), flags_(flags)
{
    // The nothrow form leaves finder_ null when memory runs out, and the viewer then works without
    // type-ahead; the destructor tests for that.
    if (flags_ & kTypeAhead)
        finder_ = new (std::nothrow) UKeySelector(&typeAheadTarget_);
    if (!informer_)
        return;
    // The reference, the attachment and the dependency on the tree taken here are each given back
    // in the destructor.
    informer_->addRef();
    informer_->attachViewer(this);
    if (GTree* tree = informer_->getTree())
        FObject::addDependent(tree, this);
}

GTreeViewerBase::~GTreeViewerBase()
{
    // An open edit control is a child: the view releases it with the others.
    if (editControl_)
        FObject::removeDependent(editControl_, this);
    // The value may outlive this release if others hold it, so its link back to the viewer is cut
    // first.
    if (editValue_) {
        editValue_->setController(nullptr, 0, false);
        editValue_->release();
    }
    // A posted end of the edit must not reach a viewer that is gone.
    FMessenger::instance()->cancelMessages(static_cast<CmObject*>(this));
    if (finder_)
        finder_->release();
    if (columns_) {
        FObject::removeDependent(columns_, this);
        columns_->release();
    }
    if (!informer_)
        return;
    // The tree is reached through the informer, so the dependency on it has to end before the
    // informer is released.
    if (GTree* tree = informer_->getTree())
        FObject::removeDependent(tree, this);
    informer_->detachViewer(this);
    informer_->release();
}

// Replaces the column list, with null meaning no columns. The viewer holds one reference and one
// dependency on the current list, and the destructor gives both back.
void GTreeViewerBase::setColumnList(UColumnList* columns)
{
    if (columns == columns_)
        return;
    // The new list is secured before the old one is let go, so a list that only the old one kept
    // alive would survive the exchange.
    if (columns) {
        columns->addRef();
        FObject::addDependent(columns, this);
    }
    if (columns_) {
        FObject::removeDependent(columns_, this);
        columns_->release();
    }
    columns_ = columns;
    invalidate();
}

int32_t GTreeViewerBase::columnAtX(int32_t x) const
{
    return columns_ ? columns_->columnNumberAtX(x) : -1;
}

GTree* GTreeViewerBase::getTree() const
{
    return informer_ ? informer_->getTree() : nullptr;
}

void GTreeViewerBase::setMargins(int32_t left, int32_t top)
{
    leftMargin_ = left;
    topMargin_ = top;
}

GSelection* GTreeViewerBase::createSelection()
{
    return new GTreeSelection(this, informer_);
}

// The cast is unchecked and relies on createSelection: a derived viewer that overrides it has to
// answer a GTreeSelection as well.
GTreeSelection* GTreeViewerBase::getTreeSelection()
{
    return static_cast<GTreeSelection*>(getSelection());
}

// Decides whether an entry may have a row: the informer's filter must accept it and, unless leaves
// are shown, it must be able to have children. countVisibleDescendants counts with this test, so
// it has to agree with the filter flags that newRowIterator sets, or the connecting lines get the
// wrong length.
bool GTreeViewerBase::isRowEntry(GTreeEntry* entry) const
{
    if (!entry)
        return false;
    if (informer_ && !informer_->filter(entry))
        return false;
    return hasViewerFlag(kShowLeaves) || entry->hasFlag(GTreeEntry::kMayHaveChildren);
}

// Completes a row reference by walking the rows from the top. A given entry decides the match, and
// the index is used only when entry is null: with no entry and index 2, the third row is found. On
// success index, depth and entry are all filled in; on failure row stays as it was. The cost grows
// with the position of the row, so avoid calling it for each row in a loop.
bool GTreeViewerBase::findRow(TreeRowRef& row)
{
    if (!row.entry && row.index < 0)
        return false;
    std::unique_ptr<GTreeIterator> rows(newRowIterator());
    if (!rows)
        return false;
    for (int32_t index = 0; !rows->done(); ++index, rows->next()) {
        GTreeEntry* entry = rows->getCurrent();
        if (row.entry ? entry == row.entry : index == row.index) {
            row.index = index;
            row.depth = entry->getDepth();
            row.entry = entry;
            return true;
        }
    }
    return false;
}

// Answers -1 for null and for an entry that has no row at the moment, such as one below a closed
// folder in GTreeViewer.
int32_t GTreeViewerBase::rowIndexOf(GTreeEntry* entry)
{
    TreeRowRef row;
    row.entry = entry;
    return entry && findRow(row) ? row.index : -1;
}

// Expects a reference completed by findRow, since it scrolls by row.index and passes the row on
// without a new search. With select the row becomes the only selected one through selectRow;
// without it only the focus moves, and the old and new focus rows are redrawn. The window is told
// in both cases.
bool GTreeViewerBase::showRow(const TreeRowRef& row, bool scroll, bool select)
{
    if (!row.entry)
        return false;
    if (isAttached() && scroll)
        scrollToRow(row.index);
    if (select) {
        URect rect;
        getRowRect(row, rect);
        selectRow(row, rect, true);
    } else {
        GTreeEntry* old = focus_;
        focus_ = row.entry;
        if (old && old != row.entry)
            redrawEntry(old, -1);
        redrawRow(row);
    }
    sendEntrySelected(row.entry);
    return true;
}

// Does nothing unless the kSendsEntrySelected option is set and the viewer has a window. The smart
// pointer adopts the new message, so it is released on return.
void GTreeViewerBase::sendEntrySelected(GTreeEntry* entry)
{
    UWindow* window = getWindow();
    if (!(getOptions() & kSendsEntrySelected) || !window || !entry)
        return;
    IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("Entry Selected"));
    message->setObject("Viewer", this, false);
    message->setObject("Entry", entry, false);
    window->notify(message.get());
}

// Fails only when the entry has no row. Null is a valid request that takes the focus away;
// redrawOld matters in that case alone, since showRow redraws the old focus row by itself.
bool GTreeViewerBase::showEntry(GTreeEntry* entry, bool redrawOld, bool scroll, bool select)
{
    if (entry) {
        TreeRowRef row;
        row.entry = entry;
        return findRow(row) && showRow(row, scroll, select);
    }
    // The row is looked up from focus_, so the redraw has to be requested before focus_ is
    // cleared.
    if (redrawOld && isAttached() && focus_)
        redrawEntry(focus_, -1);
    focus_ = nullptr;
    return true;
}

// Selects every current row, or none. The old selection is removed first, so entries without a row
// do not stay selected and the new order follows the rows.
void GTreeViewerBase::selectAll(bool select)
{
    withSelectionSuspended([&](GTreeSelection* selection) {
        selection->removeAll();
        if (!select)
            return;
        std::unique_ptr<GTreeIterator> rows(newRowIterator());
        for (; rows && !rows->done(); rows->next())
            selection->add(rows->getCurrent());
    });
    invalidate();
}

// Looks only at rows, so a selected entry that has no row at the moment keeps its selection.
// Collecting both lists first and handing them to update leaves the selection unchanged during the
// walk.
void GTreeViewerBase::invertSelection()
{
    withSelectionSuspended([&](GTreeSelection* selection) {
        // The selected rows go and the others come, in one pass over the rows.
        std::unordered_set<const GTreeEntry*> dropped;
        std::vector<GTreeEntry*> added;
        std::unique_ptr<GTreeIterator> rows(newRowIterator());
        for (; rows && !rows->done(); rows->next()) {
            GTreeEntry* entry = rows->getCurrent();
            if (selection->containsEntry(entry))
                dropped.insert(entry);
            else
                added.push_back(entry);
        }
        selection->update(dropped, added);
    });
    invalidate();
}

// The index counts only when entry is null. An entry that has no row is ignored without a message.
void GTreeViewerBase::redrawEntry(GTreeEntry* entry, int32_t index)
{
    TreeRowRef row;
    row.entry = entry;
    row.index = entry ? -1 : index;
    if (findRow(row))
        redrawRow(row);
}

void GTreeViewerBase::invalidateEntry(GTreeEntry* entry)
{
    TreeRowRef row;
    row.entry = entry;
    URect rect;
    if (!entry || !findRow(row) || !getRowRect(row, rect))
        return;
    // The negative inset grows the rectangle by one on each side. drawEntryCell paints its
    // highlight and focus frame to 5 beyond the title's width, while GTreeViewer's row rectangle
    // ends at 4 beyond it.
    rect.insetUniform(-1);
    invalidRect(rect);
}

// Takes a row number from 0. Without kMultiSelect, selecting a row is exclusive and clears the
// others first.
bool GTreeViewerBase::setRowSelected(int32_t index, bool select)
{
    TreeRowRef row;
    row.index = index;
    if (index < 0 || !findRow(row))
        return false;
    URect rect;
    getRowRect(row, rect);
    return select ? selectRow(row, rect, !hasViewerFlag(kMultiSelect)) : deselectRow(row, rect);
}

bool GTreeViewerBase::selectEntries(const std::vector<GTreeEntry*>& entries, bool scroll, bool replace)
{
    if (entries.size() == 1)
        return showEntry(entries.front(), false, scroll, true);
    if (!entries.empty())
        focus_ = entries.front();
    withSelectionSuspended([&](GTreeSelection* selection) {
        if (replace)
            selection->removeAll();
        for (GTreeEntry* entry : entries)
            selection->add(entry);
    });
    if (scroll && isAttached()) {
        // Joins the rectangles of all entries that have a row, so that one scroll covers them:
        // rows at 0 to 16 and 48 to 64 give 0 to 64. The first rectangle replaces the empty bounds
        // instead of joining them, so the origin is not drawn in by accident.
        URect bounds;
        for (GTreeEntry* entry : entries) {
            TreeRowRef row;
            row.entry = entry;
            URect rect;
            if (findRow(row) && getRowRect(row, rect))
                bounds.isEmpty() ? void(bounds = rect) : void(bounds.join(rect));
        }
        if (!bounds.isEmpty())
            makeRectVisible(bounds, 0);
    }
    invalidate();
    return true;
}

// False also means that no scrolling was needed, so it is no sign of failure. A row must be
// visible in full: with a row height of 16 and a visible range of 0 to 100, a row at 90 ends at
// 106 and is scrolled to, while one at 80 is left alone.
bool GTreeViewerBase::scrollToRow(int32_t index)
{
    URect visible;
    if (index < 0 || !getVisibleRect(visible))
        return false;
    int32_t top = rowTop(index);
    if (top >= visible.top && top + rowHeight_ <= visible.bottom)
        return false;
    return makeRectVisible(URect(visible.left, top, visible.right, top + rowHeight_), 0);
}

void GTreeViewerBase::refreshEntryRow(GTreeEntry* entry, int32_t message)
{
    TreeRowRef row;
    row.entry = entry;
    if (!findRow(row))
        return;
    // Newly collected children change the number of rows, so the frame has to be refitted before
    // anything is redrawn.
    bool refit = entry->hasFlag(GTreeEntry::kCollected) && (message & GTreeInformer::kMsgRecollected);
    if (refit)
        updateContentSize(true, true);
    if (message & GTreeInformer::kMsgRedraw) {
        // After a refit or a new sort order other rows have moved too, so redrawing the entry's
        // own row would leave the rest out of date.
        if (refit || entry->hasFlag(GTreeEntry::kResorted))
            invalidate();
        else
            redrawRow(row);
    }
}

// Fits the frame to the rows but never makes it smaller than the container, so the viewer fills
// its surroundings: contents of 120 by 300 in a container of 200 by 200 give 200 by 300. Call it
// after rows come or go and before scrolling, because a row outside the old frame may be out of
// reach.
void GTreeViewerBase::updateContentSize(bool recompute, bool withHeight)
{
    URect needed;
    getContentSize(needed);
    int32_t width = needed.getWidth();
    int32_t height = needed.getHeight();
    if (UView* container = getParent()) {
        width = std::max(width, container->getWidth());
        height = std::max(height, container->getHeight());
    }
    const URect& frame = getFrameRect();
    // Stopping at an unchanged size spares the container a new layout on each small change of the
    // tree.
    if (frame.getWidth() == width && frame.getHeight() == height)
        return;
    const URect sized(frame.left, frame.top, frame.left + width, frame.top + height);
    // Through the container, so that a scroll view around the viewer follows the new size with
    // its scroll ranges.
    if (UView* container = getParent())
        container->setChildFrame(this, sized, false);
    else
        setFrame(sized, false);
}

// Accepts the root as well as everything below it. Without an entry, a tree or a root the answer
// is false, so callers treat their stored entries as gone.
bool GTreeViewerBase::treeContains(const GTreeEntry* entry) const
{
    GTree* tree = getTree();
    if (!entry || !tree || !tree->getRoot())
        return false;
    return entry == tree->getRoot() || tree->getRoot()->containsEntry(entry, true);
}

// Ends an edit in progress when the edited entry lies below the given one or, with withEntry, is
// that entry. The given entry must not be null while an edit is open. editEntry_ is still set
// while setEditControl runs, unlike in onChanged, where the entry may already be gone.
void GTreeViewerBase::endEditBelow(const GTreeEntry* entry, bool withEntry)
{
    if (!editEntry_ || !((withEntry && editEntry_ == entry) || entry->containsEntry(editEntry_, true)))
        return;
    setEditControl(nullptr);
    editEntry_ = nullptr;
}

// Reacts to a change of the whole tree by letting go of every stored entry that is no longer in
// it, then fitting and redrawing. The stored pointers are checked before anything else uses them.
// GTreeViewer calls this from its own onChanged after checking its current folder.
void GTreeViewerBase::onChanged(CmObject* changedObject, int32_t message)
{
    if (editControlChanged(changedObject, message))
        return;
    GTree* tree = getTree();
    if (!tree || changedObject != tree)
        return;
    // The selection holds entries it does not own: drop it when any of them left the tree.
    if (focus_ && !treeContains(focus_))
        focus_ = nullptr;
    // An edit of an entry that left unannounced ends with nothing to commit.
    if (editEntry_ && !treeContains(editEntry_)) {
        editEntry_ = nullptr;
        setEditControl(nullptr);
    }
    GTreeSelection* selection = getTreeSelection();
    bool stale = false;
    for (GTreeEntry* entry : selection->getEntries())
        stale = stale || !treeContains(entry);
    if (stale)
        selection->removeAll();
    updateContentSize(true, true);
    invalidate();
}

void GTreeViewerBase::onFocusGained()
{
    GViewer::onFocusGained();
    if (focus_)
        redrawEntry(focus_, -1);
}

void GTreeViewerBase::onFocusLost()
{
    if (focus_)
        redrawEntry(focus_, -1);
}

bool GTreeViewerBase::attached(UView* parent)
{
    // The base class goes first because updateContentSize measures the container that the viewer
    // is being attached to.
    bool result = GViewer::attached(parent);
    updateContentSize(true, true);
    return result;
}

// ---------------------------------------------------------------------------------------------

GTreeViewer::GTreeViewer(const URect& frame, GTreeInformer* informer, uint32_t flags)
    : GTreeViewerBase(frame, informer, (flags ^ kHideLeaves) & ~kWithHeader)
{
    // With both kinds of grid lines drawn, the rows start right at the edge, so the margins go.
    if (hasViewerFlag(kColumnLines) && hasViewerFlag(kRowLines))
        setMargins(0, 0);
    GTree* tree = getTree();
    if (!tree || !tree->getRoot())
        return;
    // expandAll and openAll belong together, since the rows follow only open entries. Without the
    // flag at least the root is opened, or the viewer would show the root alone, or nothing at all
    // when the root is hidden.
    if (hasViewerFlag(kAllExpanded)) {
        tree->expandAll();
        tree->openAll(true);
    } else {
        tree->setOpen(tree->getRoot(), true);
    }
}

// Answers a new iterator that the caller owns and that already stands on the first row, or null
// without a tree or root. Callers must not call first() again, because that would bring back a
// root skipped for kHideRoot. Rows, counts, sizes and drawing all go through here, so they agree
// on what row 0 is.
GTreeIterator* GTreeViewer::newRowIterator()
{
    GTree* tree = getTree();
    if (!tree || !tree->getRoot())
        return nullptr;
    uint32_t filter = GTreeIterator::kRecursive | GTreeIterator::kOpenOnly | GTreeIterator::kInformerFilter;
    if (!hasViewerFlag(kShowLeaves))
        filter |= GTreeIterator::kFoldersOnly;
    auto* rows = new GTreeIterator(tree, filter);
    rows->first();
    if (hasViewerFlag(kHideRoot) && rows->getCurrent() == tree->getRoot())
        rows->next();
    return rows;
}

int32_t GTreeViewer::countRows()
{
    std::unique_ptr<GTreeIterator> rows(newRowIterator());
    int32_t count = 0;
    for (; rows && !rows->done(); rows->next())
        ++count;
    return count;
}

namespace {

// Whether the entry's icon shows the open state.
bool iconOpen(const GTreeEntry* entry, uint32_t flags)
{
    // A viewer without leaves shows the folder whose contents are open elsewhere, marked by
    // kOpenedAsFolder. With leaves, a folder that has sub-entries follows its own kOpen flag
    // instead.
    bool open = entry->hasFlag(GTreeEntry::kOpenedAsFolder) && !(flags & GTreeViewerBase::kAllExpanded);
    if ((flags & GTreeViewerBase::kShowLeaves) && entry->hasFlag(GTreeEntry::kMayHaveChildren) &&
        entry->hasSubEntries())
        open = entry->hasFlag(GTreeEntry::kOpen);
    return open;
}

} // namespace

// Gives the room kept for the icon: either kIconWidth or 0, whatever the bitmap's size, because
// drawEntryIcon scales the image to that width. The object's icon is asked for first: an answer of
// 1 means there is one, 0 leaves the choice to the entry's icon, and a negative answer means no
// icon. An entry that may have children keeps the room for a folder icon.
int32_t GTreeViewerBase::iconWidth(GTreeEntry* entry)
{
    if (hasViewerFlag(kNoIcons) || !entry)
        return 0;
    bool folder = entry->hasFlag(GTreeEntry::kMayHaveChildren);
    bool open = iconOpen(entry, flags_);
    if (entry->getObject() && informer_) {
        UBitmap* icon = nullptr;
        int32_t answer = informer_->getObjectIcon(entry->getObject(), open, icon);
        if (answer == 1)
            return kIconWidth;
        if (answer != 0)
            return 0;
        if (informer_->getEntryIcon(entry, open, icon))
            return kIconWidth;
    }
    return folder ? kIconWidth : 0;
}

// Looks for the picture in the order object, entry, folder. A negative answer for the object ends
// the search without an icon, while 0 passes on to the next source. Null means that nothing is
// drawn.
UBitmap* GTreeViewerBase::iconImage(GTreeEntry* entry)
{
    if (hasViewerFlag(kNoIcons) || !entry || !informer_)
        return nullptr;
    bool open = iconOpen(entry, flags_);
    UBitmap* icon = nullptr;
    if (entry->getObject()) {
        int32_t answer = informer_->getObjectIcon(entry->getObject(), open, icon);
        if (answer < 0)
            return nullptr;
        if (answer > 0)
            return icon;
    }
    if (informer_->getEntryIcon(entry, open, icon))
        return icon;
    return entry->hasFlag(GTreeEntry::kMayHaveChildren) ? informer_->getFolderIcon(open) : nullptr;
}

// Paints in layers: highlight, icon, title, focus frame. It needs both a tree and an informer,
// which drawSubViews checks before the rows are drawn. The colour of a drop target wins over that
// of a selected entry.
void GTreeViewerBase::drawEntryCell(UDrawPort& port, const URect& cell, GTreeEntry* entry, bool focusFrame)
{
    GTree* tree = getTree();
    FString title = tree->getTitle(entry);
    const int32_t x = cell.left;
    const int32_t icon = iconWidth(entry);
    int32_t width = 0;
    if (!title.isEmpty()) {
        // A local copy of the font, so that setting the text colour for this entry does not carry
        // over to the next one.
        UFont font(informer_->getFont());
        width = getStringWidthWithFont(font, title.text16());
        const bool dropTarget = informer_->getHighlighted() == entry;
        if (dropTarget || getTreeSelection()->containsEntry(entry)) {
            port.setBrush(UBrush(informer_->getColor(dropTarget ? GTreeInformer::kDropTargetColor
                                                                 : GTreeInformer::kSelectionColor)));
            // The highlight covers the title and leaves the icon free: a cell starting at 20 with
            // an icon width of 16 and a title width of 50 is filled from 36 to 91. The focus frame
            // below uses the same rectangle.
            port.fillRect(URect(x + icon, cell.top, x + icon + width + 5, cell.bottom));
            font.setColor(informer_->getColor(GTreeInformer::kSelectedTextColor));
        } else {
            font.setColor(informer_->getColor(GTreeInformer::kTextColor));
        }
        port.setFont(font);
    }
    if (icon > 0)
        drawEntryIcon(port, x, cell.top, entry);
    if (!title.isEmpty())
        port.drawString(title.text16(), URect(x + icon, cell.top, cell.right, cell.bottom), UDrawDevice::kAlignLeft, 3);
    if (focusFrame && entry == focus_ && icon + width + 4 > 0 && (hasFocus() || hasViewerFlag(kFocusAlways))) {
        port.setPen(UPen(informer_->getColor(GTreeInformer::kTextColor)));
        port.frameRect(URect(x + icon, cell.top, x + icon + width + 5, cell.bottom));
    }
}

void GTreeViewerBase::drawEntryIcon(UDrawPort& port, int32_t x, int32_t top, GTreeEntry* entry)
{
    if (UBitmap* image = iconImage(entry))
        port.drawBitmap(image, URect(0, 0, image->getWidth(), image->getHeight()),
                        URect(x, top, x + kIconWidth, top + rowHeight_), 0);
}

int32_t GTreeViewerBase::titleWidth(GTreeEntry* entry)
{
    GTree* tree = getTree();
    if (!tree || !informer_)
        return 0;
    FString title = tree->getTitle(entry);
    return title.isEmpty() ? 0 : getStringWidthWithFont(informer_->getFont(), title.text16());
}

// Answers the icon and title area, not the full width. A reference with an index is taken as
// complete, and only a negative index starts a search. An entry with an empty title has no
// rectangle, and rect then stays untouched.
bool GTreeViewer::getRowRect(const TreeRowRef& row, URect& rect)
{
    TreeRowRef found = row;
    if (found.index < 0 && !findRow(found))
        return false;
    GTree* tree = getTree();
    if (!tree || tree->getTitle(found.entry).isEmpty())
        return false;
    int32_t x = entryX(found.depth);
    int32_t top = rowTop(found.index);
    rect = URect(x, top, x + iconWidth(found.entry) + titleWidth(found.entry) + 4, top + rowHeight_);
    return true;
}

// Measures every row in one walk: the widest row gives the width, and the count gives the height
// with a margin above and below. Ten rows of 16 with a top margin of 2 come to 164.
void GTreeViewer::getContentSize(URect& rect)
{
    int32_t width = 0;
    int32_t count = 0;
    std::unique_ptr<GTreeIterator> rows(newRowIterator());
    for (; rows && !rows->done(); rows->next(), ++count) {
        GTreeEntry* entry = rows->getCurrent();
        width = std::max(width, entryX(entry->getDepth()) + iconWidth(entry) + titleWidth(entry) + 4);
    }
    rect = URect(0, 0, width, 2 * topMargin_ + count * rowHeight_);
}

// Paints what lies behind the rows, so it has to run before their icons and titles. The row at
// position d - 1 reaches from rowTop(d - 1) to rowTop(d), and the walk stops at the first row
// below the update area.
void GTreeViewerBase::drawRowBands(UDrawPort& port, const URect& update, int32_t rows)
{
    const bool highlight = hasViewerFlag(kRowHighlight);
    const bool lines = hasViewerFlag(kRowLines);
    if (!highlight && !lines)
        return;
    std::unique_ptr<GTreeIterator> walk(newRowIterator());
    for (int32_t d = 1; d <= rows && walk && !walk->done(); ++d, walk->next()) {
        const int32_t top = rowTop(d - 1);
        const int32_t bottom = rowTop(d);
        if (top > update.bottom)
            break;
        if (highlight && bottom > update.top && getTreeSelection()->containsEntry(walk->getCurrent())) {
            port.setBrush(UBrush(informer_->getColor(GTreeInformer::kSelectedRowColor)));
            port.fillRect(URect(0, top, std::min(update.right, getWidth()), bottom));
        }
        // The line sits on the bottom edge itself, so a row that ends exactly where the update
        // area starts still has its line drawn; the highlight above needs a real overlap.
        if (lines && bottom >= update.top) {
            port.setPen(UPen(informer_->getColor(GTreeInformer::kGridColor)));
            port.moveTo(UPoint(update.left, bottom));
            port.lineTo(UPoint(update.right, bottom));
        }
    }
}

void GTreeViewer::drawExpandBox(UDrawPort& port, int32_t x, int32_t y, bool expanded)
{
    // The informer's images, when it has both, fill the indent left of the icon.
    UBitmap* collapsedImage = informer_->getExpanderImage(false);
    UBitmap* expandedImage = informer_->getExpanderImage(true);
    if (collapsedImage && expandedImage) {
        UBitmap* image = expanded ? expandedImage : collapsedImage;
        port.drawBitmap(image, URect(0, 0, image->getWidth(), image->getHeight()),
                        URect(x - indent_, y, x, y + rowHeight_), 0);
        return;
    }
    // The box of the scheme's size, centred in the indent left of the icon; the line colour
    // draws its frame, its minus and, while collapsed, the stroke that makes it a plus.
    UScheme* scheme = getScheme();
    // A missing scheme or a metric that is not positive falls back to 9, so the box never loses
    // its size.
    const int32_t width = scheme && scheme->getMetric(17) > 0 ? scheme->getMetric(17) : 9;
    const int32_t height = scheme && scheme->getMetric(18) > 0 ? scheme->getMetric(18) : 9;
    URect box(x, y, x + kIconWidth, y + rowHeight_);
    // Example with an icon width of 20, an indent of 20 and a box width of 9: the shift is 5 - 19
    // = -14, so the box reaches from x - 14 to x - 5. In a row of height 16 a box of height 9
    // starts 3 below the top.
    box.left += (kIconWidth - width) / 2 - (indent_ - 1);
    box.top += (rowHeight_ - height) / 2;
    box.right = box.left + width;
    box.bottom = box.top + height;
    // The filled box hides the connecting lines that were drawn beneath it, so the box has to come
    // after them.
    port.setBrush(UBrush(informer_->getColor(GTreeInformer::kBackgroundColor)));
    port.fillRect(box);
    port.setPen(UPen(informer_->getColor(GTreeInformer::kLineColor)));
    port.frameRect(box);
    const int32_t midX = (box.left + box.right) / 2;
    const int32_t midY = (box.top + box.bottom) / 2;
    port.moveTo(UPoint(box.left + 2, midY));
    port.lineTo(UPoint(box.right - 2, midY));
    if (!expanded) {
        port.moveTo(UPoint(midX, box.top + 2));
        port.lineTo(UPoint(midX, box.bottom - 2));
    }
}

bool GTreeViewer::drawSubViews(const URect& update)
{
    GTree* tree = getTree();
    if (!informer_ || !tree || !tree->getRoot())
        return GTreeViewerBase::drawSubViews(update);
    {
        // The enclosing braces end this draw port before the base class draws the child views,
        // such as an open edit control.
        UDrawPort port(this);
        if (!hasViewerFlag(kTransparent)) {
            port.setBrush(UBrush(informer_->getColor(GTreeInformer::kBackgroundColor)));
            port.fillRect(update);
        }
        const int32_t rows = countRows();
        drawRowBands(port, update, rows);
        const bool lines = !hasViewerFlag(kNoLines);
        // A grid line lies on the top pixel of the row below it, so with row lines each cell
        // starts one pixel lower and does not paint over the line.
        const int32_t lowered = hasViewerFlag(kRowLines) ? 1 : 0;
        UPen linePen(informer_->getColor(GTreeInformer::kLineColor));
        // The hidden root lies one row above the view; its line still joins its children.
        if (hasViewerFlag(kHideRoot) && lines) {
            // With a margin of 2, a row height of 16 and 3 visible descendants, y is -14 and the
            // line ends at 40, just above the middle of the last row, which lies at 42. A closed
            // or empty root counts 0 and gets no line.
            int32_t h = countVisibleDescendants(tree->getRoot());
            int32_t y = topMargin_ - rowHeight_;
            int32_t x = entryX(0) + 10;
            int32_t start = y & ~1;
            int32_t end = (rowHeight_ * (h + 1) + y - rowHeight_ / 2 - 1) & ~1;
            if (h > 0 && start < end) {
                port.setPen(linePen);
                port.moveTo(UPoint(x, start));
                port.lineTo(UPoint(x, end));
            }
        }
        std::unique_ptr<GTreeIterator> walk(newRowIterator());
        for (int32_t index = 0; walk && !walk->done(); ++index, walk->next()) {
            GTreeEntry* entry = walk->getCurrent();
            const int32_t y = rowTop(index);
            if (y > update.bottom)
                break;
            const int32_t depth = entry->getDepth();
            const int32_t x = entryX(depth);
            // Rows above the update area are still walked, because the vertical line of a folder
            // further up may run through the area; meets only skips the parts that lie within the
            // row itself.
            const bool meets = update.top < y + rowHeight_;
            if (lines && meets && depth > 0) {
                int32_t mid = y + rowHeight_ / 2;
                port.setPen(linePen);
                // The stroke from the line on the left to the icon. With x at 40 and an indent of
                // 20 it runs from 30 to 39 when the middle is even, and starts at 31 when it is
                // odd.
                port.moveTo(UPoint(x - (indent_ - 10) + (mid & 1), mid));
                port.lineTo(UPoint(x - 1, mid));
            }
            if (tree->hasChildren(entry, !hasViewerFlag(kShowLeaves))) {
                int32_t h = countVisibleDescendants(entry);
                // The vertical line starts below the folder's row, or at the update area if that
                // begins lower. With y at 34, a row height of 16, 2 visible descendants and an
                // update area from 0, it runs from 50 to 72, while the middle of the last row is
                // 74.
                int32_t start = std::max(y + rowHeight_, update.top) & ~1;
                int32_t end = (rowHeight_ * (h + 1) + y - rowHeight_ / 2 - 1) & ~1;
                if (h > 0 && lines && start < end) {
                    port.setPen(linePen);
                    port.moveTo(UPoint(x + 10, start));
                    port.lineTo(UPoint(x + 10, end));
                }
                if (meets && depth > 0 && !hasViewerFlag(kAllExpanded))
                    drawExpandBox(port, x, y + lowered, entry->hasFlag(GTreeEntry::kOpen));
            }
            if (meets) {
                int32_t titleRight = getWidth();
                int32_t left = 0;
                // With several visible columns the title may not run past the first one. The
                // span's left edge is not used, because the title starts at the indented x.
                if (columns_ && columns_->countVisible() > 1)
                    columns_->getColumnSpan(columns_->positionOf(columns_->getVisibleColumn(0)), left, titleRight);
                // An entry nested so deep that x lies beyond the first column gets a cell of no
                // width, not one whose right edge lies left of its left edge.
                URect cell(x, y + lowered, std::max(x, titleRight), y + rowHeight_);
                port.setClipRect(cell);
                drawEntryCell(port, cell, entry, true);
                // The clip goes back to the update area, or the next row's lines would be cut off
                // by this cell.
                port.setClipRect(update);
                drawColumnCells(port, update, entry, y + lowered, y + rowHeight_);
            }
        }
    }
    return GTreeViewerBase::drawSubViews(update);
}

// Visible column 0 holds the title and is drawn by drawEntryCell, so this starts at 1. Positions
// among the visible columns are turned into column numbers, since the informer draws by number and
// hidden columns make the two differ. A column without a span is skipped.
void GTreeViewer::drawColumnCells(UDrawPort& port, const URect& update, GTreeEntry* entry, int32_t top, int32_t bottom)
{
    if (!columns_)
        return;
    for (int32_t visible = 1; visible < columns_->countVisible(); ++visible) {
        const int32_t number = columns_->columnNumberOfVisible(visible);
        int32_t left = 0;
        int32_t right = 0;
        if (!columns_->getColumnSpanByNumber(number, left, right))
            continue;
        URect cell(left, top, right, bottom);
        port.setClipRect(cell);
        informer_->drawCell(port, cell, entry, number);
        port.setClipRect(update);
    }
}

// Counts the rows below an entry at all levels, going down only into open entries. An open folder
// with three children, one of them open with two of its own, gives 5. A child that fails
// isRowEntry is left out together with everything below it.
int32_t GTreeViewer::countVisibleDescendants(GTreeEntry* entry)
{
    if (!entry || !entry->hasFlag(GTreeEntry::kOpen))
        return 0;
    int32_t count = 0;
    for (auto* child = entry->getFirstSubEntry(); child; child = static_cast<GTreeEntry*>(child->getNext())) {
        if (!isRowEntry(child))
            continue;
        ++count;
        if (child->hasFlag(GTreeEntry::kOpen) && child->hasSubEntries())
            count += countVisibleDescendants(child);
    }
    return count;
}

void GTreeViewer::redrawRow(const TreeRowRef& row)
{
    if (!isAttached() || row.index < 0)
        return;
    int32_t top = rowTop(row.index);
    URect rect;
    // Row highlighting spans the full width, and an entry without a title has no rectangle of its
    // own, so both cases redraw the whole strip.
    if (hasViewerFlag(kRowHighlight) || !getRowRect(row, rect))
        rect = URect(0, top, getWidth(), top + rowHeight_);
    invalidRect(rect);
}

// Moves the focus to the row and adds it to the selection, or makes it the only one when
// exclusive. The removal and the addition run as one suspended change, so listeners do not see an
// empty selection in between.
bool GTreeViewer::selectRow(const TreeRowRef& row, const URect&, bool exclusive)
{
    if (!row.entry)
        return false;
    GTreeEntry* old = focus_;
    focus_ = row.entry;
    // Selecting a folder alone opens it for the folder viewers that follow this viewer.
    if (exclusive && row.entry->hasFlag(GTreeEntry::kMayHaveChildren))
        setCurrentFolderFlag(row.entry);
    withSelectionSuspended([&](GTreeSelection* selection) {
        if (exclusive)
            selection->removeAll();
        selection->add(row.entry);
    });
    // An exclusive selection may have cleared rows anywhere, so everything is redrawn. Otherwise
    // only the old focus row and the new row look different.
    if (exclusive)
        invalidate();
    else {
        if (old && old != row.entry)
            redrawEntry(old, -1);
        redrawRow(row);
    }
    return true;
}

// Only the selection changes; the focus stays where it is, even on the row just deselected. False
// means that the row was not selected.
bool GTreeViewer::deselectRow(const TreeRowRef& row, const URect&)
{
    if (!row.entry || !getTreeSelection()->remove(row.entry))
        return false;
    redrawRow(row);
    return true;
}

// Opens every folder above the entry but not the entry itself. The path is collected upwards and
// opened in reverse, so each folder is opened after those that contain it.
void GTreeViewer::expandAncestors(GTreeEntry* entry)
{
    GTree* tree = getTree();
    std::vector<GTreeEntry*> path;
    for (GTreeEntry* up = entry ? entry->getParentEntry() : nullptr; up; up = up->getParentEntry())
        path.push_back(up);
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        tree->setOpen(*it, true);
}

// Closes the folders above the entry, leaving the entry itself and the root alone; closing the
// root would hide all other rows. A viewer that is kept fully expanded ignores the request.
void GTreeViewer::collapseAncestors(GTreeEntry* entry)
{
    GTree* tree = getTree();
    if (!entry || hasViewerFlag(kAllExpanded))
        return;
    for (GTreeEntry* up = entry->getParentEntry(); up && up != tree->getRoot(); up = up->getParentEntry())
        tree->setOpen(up, false);
}

// Moves the kOpenedAsFolder mark from the old folder to the new one, with null just clearing it.
// The old folder is written to, so currentFolder_ must point to a living entry or be null;
// handleEntryChange and onChanged clear it when that entry goes away.
void GTreeViewer::setCurrentFolderFlag(GTreeEntry* entry)
{
    if (currentFolder_)
        currentFolder_->setFlag(GTreeEntry::kOpenedAsFolder, false);
    currentFolder_ = entry;
    if (currentFolder_)
        currentFolder_->setFlag(GTreeEntry::kOpenedAsFolder, true);
}

// The second parameter here closes the old focus entry's path, whereas in the base class it asks
// for a redraw. Asking for the entry that already has the focus changes nothing, neither selection
// nor scroll position. Null, or a missing tree, takes the focus away and answers true.
bool GTreeViewer::showEntry(GTreeEntry* entry, bool collapseOld, bool scroll, bool select)
{
    if (entry && entry == focus_)
        return true;
    GTree* tree = getTree();
    if (!entry || !tree) {
        if (currentFolder_ && currentFolder_ == focus_)
            setCurrentFolderFlag(nullptr);
        focus_ = nullptr;
        return true;
    }
    // The old path is found through focus_, so it has to be closed before focus_ changes.
    // expandAncestors comes later and reopens any folders that both paths share.
    if (collapseOld)
        collapseAncestors(focus_);
    focus_ = entry;
    // The current folder is the entry itself or the nearest one above it that may have children;
    // if there is none, the mark is cleared.
    GTreeEntry* folder = entry;
    while (folder && !folder->hasFlag(GTreeEntry::kMayHaveChildren))
        folder = folder->getParentEntry();
    setCurrentFolderFlag(folder);
    expandAncestors(entry);
    withSelectionSuspended([&](GTreeSelection* selection) {
        if (select) {
            selection->removeAll();
            selection->add(entry);
        } else {
            invalidate();
        }
        deferUpdate(kMsgChanged);
    });
    if (isAttached() && scroll) {
        // The row must exist and the frame must reach it before scrolling, so the ancestors are
        // opened first, then the frame is fitted, then the row's index is looked up.
        updateContentSize(true, true);
        scrollToRow(rowIndexOf(entry));
        invalidate();
    }
    return true;
}

// Makes the entry the current folder, the focus and the only selection. Without keepOldPath the
// folders above the previous one are closed, and naming the same folder again does nothing.
void GTreeViewer::setCurrentFolder(GTreeEntry* entry, bool keepOldPath)
{
    GTree* tree = getTree();
    if (!entry || !tree || (entry == currentFolder_ && !keepOldPath))
        return;
    if (!keepOldPath) {
        collapseAncestors(currentFolder_);
        if (currentFolder_)
            currentFolder_->setFlag(GTreeEntry::kOpenedAsFolder, false);
    }
    // Assigned before the flag is set, so that any notification raised by the flag already finds
    // the new folder here.
    currentFolder_ = entry;
    // The flag makes the informer collect the folder's children for the folder viewer.
    entry->setFlag(GTreeEntry::kOpenedAsFolder, true);
    tree->expand(entry);
    expandAncestors(entry);
    focus_ = entry;
    withSelectionSuspended([&](GTreeSelection* selection) {
        selection->removeAll();
        selection->add(entry);
    });
    deferUpdate(kMsgChanged);
    if (isAttached()) {
        updateContentSize(true, true);
        scrollToRow(rowIndexOf(entry));
        invalidate();
    }
}

// Selects one level instead of all rows, unless selection is being cleared or the informer's flags
// ask for the base behaviour. The first selected entry picks the level: one with an object stands
// for its siblings, one without stands for its own children. With nothing selected there is no
// level, and nothing happens.
void GTreeViewer::selectAll(bool select)
{
    if (!select || (informer_ && (informer_->getInformerFlags() & 0x80))) {
        GTreeViewerBase::selectAll(select);
        return;
    }
    GTreeSelection* selection = getTreeSelection();
    if (selection->count() == 0)
        return;
    GTreeEntry* first = selection->getEntries().front();
    GTreeEntry* level = first->getObject() ? first->getParentEntry() : first;
    if (!level)
        return;
    if (!level->hasChildren())
        return;
    // With focus_ cleared here, the loop below gives the focus to the first child it selects.
    if (!level->hasFlag(GTreeEntry::kOpen)) {
        // The level's children become visible before they are selected.
        focus_ = nullptr;
        selection->removeAll();
        getTree()->setOpen(level, true);
        updateContentSize(true, true);
    }
    withSelectionSuspended([&](GTreeSelection* suspended) {
        suspended->removeAll();
        for (auto* child = level->getFirstSubEntry(); child; child = static_cast<GTreeEntry*>(child->getNext()))
            if (isRowEntry(child)) {
                suspended->add(child);
                if (!focus_)
                    focus_ = child;
            }
    });
    invalidate();
}

// Opens or closes the whole tree, keeping the root open so that the first level stays visible. The
// closing changed() comes back to this viewer through onChanged, which drops lost entries, refits
// the frame and redraws.
void GTreeViewer::expandAll(bool expand)
{
    GTree* tree = getTree();
    if (!tree || !tree->getRoot())
        return;
    if (expand) {
        tree->expandAll();
        tree->openAll(true);
    } else {
        // Collapsing releases the collected children, an entry being edited among them.
        endEditBelow(tree->getRoot(), false);
        tree->collapseAll();
        tree->setOpen(tree->getRoot(), true);
    }
    tree->changed(kMsgChanged);
}

// Selects the entries of the given objects and opens the path to each. Null and unknown objects
// are skipped; if none is found the answer is false, and neither the selection nor the open
// folders have changed.
bool GTreeViewer::selectObjects(const std::vector<CmObject*>& objects, bool collapseFirst)
{
    GTree* tree = getTree();
    if (!tree)
        return false;
    std::vector<GTreeEntry*> entries;
    for (CmObject* object : objects)
        if (GTreeEntry* entry = object ? tree->findEntryOf(object) : nullptr)
            entries.push_back(entry);
    if (entries.empty())
        return false;
    if (collapseFirst) {
        // Closed only: the tree's collapseAll would release the children, the found entries
        // among them.
        GTreeIterator all(tree, GTreeIterator::kRecursive);
        for (all.first(); !all.done(); all.next())
            if (all.getCurrent() != tree->getRoot())
                tree->setOpen(all.getCurrent(), false);
    }
    // The paths are opened after any collapsing above, so in the end only the folders leading to
    // the selected entries are open, besides the root.
    withSelectionSuspended([&](GTreeSelection* selection) {
        selection->removeAll();
        for (GTreeEntry* entry : entries) {
            selection->add(entry);
            expandAncestors(entry);
        }
    });
    focus_ = entries.front();
    updateContentSize(true, true);
    if (isAttached())
        scrollToRow(rowIndexOf(focus_));
    invalidate();
    return true;
}

// With withChildren the target covers the entry and its visible descendants: 3 descendants and a
// row height of 16 ask for a strip of 64. False for an entry without a row.
bool GTreeViewer::scrollToEntry(GTreeEntry* entry, bool withChildren)
{
    int32_t index = rowIndexOf(entry);
    if (index < 0)
        return false;
    if (!withChildren)
        return scrollToRow(index);
    int32_t rows = 1 + countVisibleDescendants(entry);
    URect visible;
    getVisibleRect(visible);
    return makeRectVisible(URect(visible.left, rowTop(index), visible.right, rowTop(index) + rows * rowHeight_), 0);
}

// Follows one entry through its changes. kLeaving and kRecollecting arrive while the old entries
// still exist, so stored pointers to them are dropped then. The place to return to is kept in
// pendingFolder_ and taken up by the next change that carries neither flag.
void GTreeViewer::handleEntryChange(GTreeEntry* entry, int32_t message)
{
    GTree* tree = getTree();
    if (entry->hasFlag(GTreeEntry::kLeaving)) {
        // Matches the leaving entry and everything below it, since the whole branch goes with it.
        auto goes = [entry](const GTreeEntry* e) { return e == entry || entry->containsEntry(e, true); };
        if (currentFolder_ && goes(currentFolder_)) {
            // The parent takes over as current folder once the change is complete. currentFolder_
            // becomes null at once, so nobody writes a flag to the entry that is going.
            pendingFolder_ = entry->getParentEntry();
            currentFolder_ = nullptr;
        }
        if (focus_ && goes(focus_))
            focus_ = nullptr;
        endEditBelow(entry, true);
        // Works on a copy, because remove changes the selection's own list during the loop.
        // Suspending only when something matches avoids touching a selection that is not affected.
        std::vector<GTreeEntry*> selected = getTreeSelection()->getEntries();
        if (std::any_of(selected.begin(), selected.end(), goes))
            withSelectionSuspended([&](GTreeSelection* suspended) {
                for (GTreeEntry* picked : selected)
                    if (goes(picked))
                        suspended->remove(picked);
            });
        return;
    }
    if (entry->hasFlag(GTreeEntry::kRecollecting)) {
        // Here the entry stays and only its children are replaced. If the entry itself is the
        // current folder it remains so, but it is still noted as pending, so that the focus and
        // selection are set again afterwards.
        if (currentFolder_ && (currentFolder_ == entry || entry->containsEntry(currentFolder_, true))) {
            pendingFolder_ = entry;
            // A current folder below the entry is about to be destroyed with the old children.
            if (currentFolder_ != entry)
                currentFolder_ = nullptr;
        }
        if (focus_ && entry->containsEntry(focus_, true))
            focus_ = nullptr;
        endEditBelow(entry, false);
        GTreeSelection* selection = getTreeSelection();
        if (selection->count() > 0 && entry->hasSubEntries()) {
            std::vector<GTreeEntry*> selected = selection->getEntries();
            withSelectionSuspended([&](GTreeSelection* suspended) {
                for (GTreeEntry* picked : selected)
                    if (entry->containsEntry(picked, true))
                        suspended->remove(picked);
            });
        }
        return;
    }
    if (pendingFolder_) {
        // The pending folder is cleared before it is used, so that a change raised by the steps
        // below does not enter this block again.
        GTreeEntry* folder = pendingFolder_;
        pendingFolder_ = nullptr;
        // The noted folder may itself have left the tree in the meantime, so it is looked up
        // before its flag is set.
        if (treeContains(folder)) {
            focus_ = folder;
            setCurrentFolderFlag(folder);
            withSelectionSuspended([&](GTreeSelection* selection) {
                selection->removeAll();
                selection->add(folder);
            });
        }
    }
    // A hidden root has no row, so refreshEntryRow would not find it and the new children would
    // bring neither a refit nor a redraw.
    if (hasViewerFlag(kHideRoot) && entry == tree->getRoot()) {
        updateContentSize(true, true);
        if (message & GTreeInformer::kMsgRedraw)
            invalidate();
        return;
    }
    refreshEntryRow(entry, message);
}

// Sorts notifications by sender: the edit control, the selection, the tree as a whole, or a single
// entry. A change of selection goes to the informer first and then to those who depend on this
// viewer.
void GTreeViewer::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || editControlChanged(changedObject, message))
        return;
    if (changedObject == getSelection()) {
        if (informer_)
            informer_->onSelectionChanged(this);
        changed(kMsgChanged);
        return;
    }
    GTree* tree = getTree();
    if (tree && changedObject == tree) {
        // Cleared before the base class runs and before showEntry below, which would write a flag
        // to the old folder.
        if (currentFolder_ && !treeContains(currentFolder_))
            currentFolder_ = nullptr;
        GTreeViewerBase::onChanged(changedObject, message);
        // The base class clears focus_ when that entry has left the tree, and then there is
        // nothing to bring into view.
        if (!focus_)
            return;
        std::vector<GTreeEntry*> path;
        for (GTreeEntry* up = focus_->getParentEntry(); up; up = up->getParentEntry())
            path.push_back(up);
        // Searches from the root downwards for the first closed folder above the focus, as its row
        // is the deepest one still visible on that path. With the focus on C in A, B, C and B
        // closed, B takes over focus and selection.
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            if (!(*it)->hasFlag(GTreeEntry::kOpen)) {
                showEntry(*it, false, true, true);
                break;
            }
        return;
    }
    if (changedObject->isTypeOf("GTreeEntry", true))
        handleEntryChange(static_cast<GTreeEntry*>(changedObject), message);
}

} // namespace vorn
