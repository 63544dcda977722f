// GFolderViewer and GFolderTitleView.
#include "graphed/gfolderviewer.h"

#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"

#include <algorithm>
#include <memory>

namespace vorn {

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
    setOptions(getOptions() | kFullWidthHighlight);
}

GFolderViewer::~GFolderViewer()
{
    if (!treeViewer_)
        return;
    FObject::removeDependent(treeViewer_, this);
    treeViewer_->release();
}

void GFolderViewer::showFolder(GTreeEntry* folder)
{
    getTreeSelection()->removeAll();
    folder_ = folder;
    focus_ = nullptr;
    if (folder_ && getTree()) {
        // The flag makes the informer collect the folder's children.
        folder_->setFlag(GTreeEntry::kOpenedAsFolder, true);
        getTree()->expand(folder_);
        focus_ = folder_->getFirstSubEntry();
    }
    if (isAttached()) {
        updateContentSize(true, true);
        invalidate();
    }
    changed(kMsgChanged);
}

GTreeIterator* GFolderViewer::newRowIterator()
{
    GTree* tree = getTree();
    if (!tree || !folder_)
        return nullptr;
    auto* rows = new GTreeIterator(tree, folder_, GTreeIterator::kInformerFilter);
    rows->first();
    return rows;
}

int32_t GFolderViewer::countRows()
{
    std::unique_ptr<GTreeIterator> rows(newRowIterator());
    int32_t count = 0;
    for (; rows && !rows->done(); rows->next())
        ++count;
    return count;
}

bool GFolderViewer::getRowRect(const TreeRowRef& row, URect& rect)
{
    TreeRowRef found = row;
    if (found.index < 0 && !findRow(found))
        return false;
    int32_t title = titleWidth(found.entry);
    int32_t top = rowTop(found.index);
    int32_t right = leftMargin_ + iconWidth(found.entry) + (title > 0 ? title + 4 : 0);
    rect = URect(leftMargin_, top, right, top + rowHeight_);
    return true;
}

void GFolderViewer::getContentSize(URect& rect)
{
    int32_t width = 0;
    int32_t count = 0;
    std::unique_ptr<GTreeIterator> rows(newRowIterator());
    for (; rows && !rows->done(); rows->next(), ++count) {
        GTreeEntry* entry = rows->getCurrent();
        width = std::max(width, leftMargin_ + iconWidth(entry) + titleWidth(entry) + 4);
    }
    rect = URect(0, 0, width, count * rowHeight_ + 2 * topMargin_);
}

void GFolderViewer::redrawRow(const TreeRowRef& row)
{
    URect visible;
    if (!isAttached() || row.index < 0 || !getVisibleRect(visible))
        return;
    int32_t top = rowTop(row.index);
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
        if (old && old != row.entry && !selection->containsEntry(old))
            redrawEntry(old, -1);
        bool alone = selection->count() == 1 && selection->containsEntry(row.entry);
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

bool GFolderViewer::deselectRow(const TreeRowRef& row, const URect&)
{
    if (!row.entry || !getTreeSelection()->remove(row.entry))
        return false;
    redrawRow(row);
    return true;
}

void GFolderViewer::handleEntryChange(GTreeEntry* entry, int32_t message)
{
    if (entry->hasFlag(GTreeEntry::kRecollecting)) {
        if (!folder_ || (folder_ != entry && !entry->containsEntry(folder_, true)))
            return;
        // The old children go with the re-collection: nothing may keep pointing at them.
        getTreeSelection()->removeAll();
        pendingFolder_ = entry;
        pendingFocusRow_ = focus_ ? rowIndexOf(focus_) : -1;
        focus_ = nullptr;
        if (folder_ != entry)
            folder_ = nullptr;
        return;
    }
    if (pendingFolder_) {
        GTreeEntry* pending = pendingFolder_;
        pendingFolder_ = nullptr;
        if (pending == folder_) {
            updateContentSize(true, true);
            setRowSelected(pendingFocusRow_, true);
            if (message & GTreeInformer::kMsgRedraw)
                invalidate();
        } else if (treeViewer_) {
            treeViewer_->deferUpdate(kMsgChanged);
        }
        return;
    }
    if (!folder_)
        return;
    if (entry == folder_) {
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
        if (current != folder_)
            showFolder(current);
        return;
    }
    if (changedObject->isTypeOf("GTreeEntry", true)) {
        handleEntryChange(static_cast<GTreeEntry*>(changedObject), message);
        return;
    }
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
    if (!folder || !tree || !tree->getPath(folder, path, u'\\'))
        return;
    setName(path);
    if (isAttached())
        invalidRect(URect(50, 0, getWidth(), getHeight()));
}

void GFolderTitleView::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject && changedObject == folderViewer_)
        updateTitle();
}

} // namespace vorn
