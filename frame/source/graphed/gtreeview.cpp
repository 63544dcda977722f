// GTreeViewBase, GTreeView and GFolderView.
#include "graphed/gtreeview.h"

#include "graphed/gfolderviewer.h"
#include "graphed/gtreeviewer.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/ucolumnview.h"

namespace vorn {

namespace {

// The frame's size moved to the origin, because a viewer lies inside its scroll view: a frame at
// (10, 20) of 100 by 200 gives (0, 0, 100, 200).
URect sizeOf(const URect& frame)
{
    return URect(0, 0, frame.getWidth(), frame.getHeight());
}

} // namespace

// The viewer is kept only as the scroll view's content; getViewer reads it back from there.
GTreeViewBase::GTreeViewBase(const URect& frame, int32_t style, GTreeViewerBase* viewer)
    : UScrollView(frame, style | int32_t(kNoClientBackground), viewer, -1)
{
}

GTreeViewerBase* GTreeViewBase::getViewer() const
{
    UView* content = getContent();
    // The type is checked by name before the cast, so content of another class gives null and
    // callers must test for it.
    return content && content->isTypeOf("GTreeViewerBase", true) ? static_cast<GTreeViewerBase*>(content) : nullptr;
}

bool GTreeViewBase::toViewer(const UPoint& point, UPoint& local) const
{
    GTreeViewerBase* viewer = getViewer();
    URect client = getClientRect();
    if (!viewer || !client.pointInside(point))
        return false;
    const URect& frame = viewer->getFrameRect();
    // Takes off the client's origin, then the viewer's own: with a client top of 20 and a viewer
    // top of -100, y 50 becomes 130.
    local = UPoint(point.x - client.left - frame.left, point.y - client.top - frame.top);
    return true;
}

bool GTreeViewBase::expandClickAt(const UPoint& point)
{
    UPoint local;
    // toViewer succeeds only with a viewer, so the second call needs no null test.
    return toViewer(point, local) && getViewer()->expandClickAt(local);
}

bool GTreeViewBase::entryAt(const UPoint& point, GTreeEntry*& entry, int32_t& row) const
{
    // Reset first, so that every false return leaves a null entry and row -1.
    entry = nullptr;
    row = -1;
    UPoint local;
    if (!toViewer(point, local))
        return false;
    GTreeViewerBase* viewer = getViewer();
    int32_t y = local.y;
    if (y < viewer->rowTop(0))
        return false;
    TreeRowRef found;
    // findRow looks the row up by this index and supplies its entry.
    found.index = viewer->rowAt(y);
    if (!viewer->findRow(found))
        return false;
    entry = found.entry;
    row = found.index;
    return true;
}

bool GTreeViewBase::sizeChanged(const URect& previousSize)
{
    bool result = UScrollView::sizeChanged(previousSize);
    // A change of width alone passes false as the second argument.
    if (GTreeViewerBase* viewer = getViewer(); viewer && isAttached())
        viewer->updateContentSize(false, previousSize.getHeight() != getHeight());
    return result;
}

bool GTreeViewBase::showHeader(bool show)
{
    GTreeViewerBase* viewer = getViewer();
    if (!viewer || !(getStyle() & kHeader))
        return false;
    // The viewer keeps its column list, so showing the header again brings back the same columns.
    if (!show)
        return setHeader(nullptr);
    if (!viewer->getColumnList()) {
        // The local reference ends with this block; from then on the viewer's reference keeps the
        // list alive.
        IPtr<UColumnList> columns = IPtr<UColumnList>::adopt(new UColumnList(3));
        viewer->setColumnList(columns.get());
    }
    auto* header = new UColumnView(URect(0, 0, getWidth(), getHeaderHeight()), viewer->getColumnList(), viewer);
    if (setHeader(header))
        return true;
    // A refused header was not taken over, so the creation reference is dropped here.
    header->release();
    return false;
}

void GTreeViewBase::setColumns(UColumnList* columns)
{
    UView* header = getHeader();
    // Another kind of header is left alone, while the viewer still gets the columns.
    if (header && header->isTypeOf("UColumnView", true))
        static_cast<UColumnView*>(header)->setColumnList(columns);
    if (GTreeViewerBase* viewer = getViewer())
        viewer->setColumnList(columns);
}

// The viewer flag is turned into the kHeader style because showHeader refuses without it.
GTreeView::GTreeView(const URect& frame, GTreeInformer* informer, uint32_t flags, int32_t style)
    : GTreeViewBase(frame, style | ((flags & GTreeViewerBase::kWithHeader) ? int32_t(kHeader) : 0),
                    new GTreeViewer(sizeOf(frame), informer, flags))
{
    if (flags & GTreeViewerBase::kWithHeader)
        showHeader(true);
}

GTreeViewer* GTreeView::getTreeViewer() const
{
    return static_cast<GTreeViewer*>(getViewer());
}

GFolderView::GFolderView(const URect& frame, GTreeView* treeView, int32_t style)
    : GFolderView(frame, treeView ? treeView->getViewer() : static_cast<GTreeViewerBase*>(nullptr), style)
{
}

GFolderView::GFolderView(const URect& frame, GTreeViewerBase* treeViewer, int32_t style)
    : GTreeViewBase(frame, style, new GFolderViewer(sizeOf(frame), treeViewer))
{
    // Runs after the base is built, since showHeader needs the viewer in place.
    if (style & kHeader)
        showHeader(true);
}

GFolderView::GFolderView(const URect& frame, GTreeInformer* informer, int32_t style)
    : GTreeViewBase(frame, style, new GFolderViewer(sizeOf(frame), informer))
{
    if (style & kHeader)
        showHeader(true);
}

GFolderViewer* GFolderView::getFolderViewer() const
{
    return static_cast<GFolderViewer*>(getViewer());
}

} // namespace vorn
