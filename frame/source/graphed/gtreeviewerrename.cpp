// The tree viewers' in-place renaming: the title field over a row, its placing and removal, the
// commit of a typed title and the Return key's open-or-rename.
#include "graphed/gtreeviewer.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/utextedit.h"
#include "gui/graphics/ubrush.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/values/ustringvalue.h"

#include <algorithm>

namespace vorn {

namespace {

// Informer flags the renaming tests.
constexpr int32_t kInformerNoInlineEdit = 0x1;
// The edit state while a rename field is open.
constexpr int32_t kRenaming = -1000;
// The text display style of the rename field.
constexpr uint32_t kRenameFieldStyle = 3;

// Edit controls of all tree viewers take their tags from one counter, so a late
// "ResetEditControl" of an earlier control never ends a later one.
int32_t nextEditTag()
{
    static int32_t counter = -10000;
    if (counter == -10000)
        counter = -1000;
    return counter--;
}

} // namespace

bool GTreeViewerBase::allowsRenaming() const
{
    return informer_ && (informer_->getInformerFlags() & kInformerNoInlineEdit) == 0;
}

URect GTreeViewerBase::renameRect(GTreeEntry* entry, const URect& rowRect)
{
    URect rect = rowRect;
    rect.left += iconWidth(entry) - 2;
    rect.top -= 2;
    rect.bottom += 2;
    return rect;
}

URect GTreeViewer::renameRect(GTreeEntry* entry, const URect& rowRect)
{
    URect rect = GTreeViewerBase::renameRect(entry, rowRect);
    const int32_t titleRight = rowRect.left + iconWidth(entry) + titleWidth(entry);
    rect.right = std::max(rect.right, titleRight + 5);
    if (columns_) {
        URect visible;
        int32_t left = 0;
        int32_t right = 0;
        if (columns_->countVisible() < 2 && getVisibleRect(visible))
            rect.right = std::max(rect.right, visible.right);
        else if (informer_ && columns_->getColumnSpanByNumber(informer_->getMainColumn(), left, right))
            rect.right = std::max(rect.right, right);
    }
    rect.right = std::max(rect.right, rect.left + 60);
    return rect;
}

bool GTreeViewerBase::canStartRename(GTreeEntry* entry)
{
    GTree* tree = getTree();
    if (!entry || !tree || !informer_ || !entry->hasFlag(GTreeEntry::kEditable))
        return false;
    if (entry->getObject() && !informer_->canRename(entry->getObject()))
        return false;
    return !tree->getTitle(entry).isEmpty();
}

bool GTreeViewerBase::renameEntry(GTreeEntry* entry, const URect& rowRect)
{
    if (!canStartRename(entry))
        return false;
    FString title = getTree()->getTitle(entry);
    // A rename already open is committed before the new one starts; its commit may collect the
    // entry's folder again and let go of the entry.
    IPtr<GTreeEntry> keep(entry);
    setEditControl(nullptr);
    if (!treeContains(entry))
        return false;
    editEntry_ = entry;
    editColumn_ = informer_->getMainColumn();
    editState_ = -1;
    auto* value = new UStringValue(title.text16());
    auto* field = new UTextEdit(renameRect(entry, rowRect), kRenameFieldStyle, value, ConstString(""), -1);
    value->release();
    editRect_ = rowRect;
    setEditControl(field);
    editState_ = kRenaming;
    return true;
}

bool GTreeViewerBase::renameEntry(GTreeEntry* entry)
{
    TreeRowRef row;
    row.entry = entry;
    URect rect;
    return entry && findRow(row) && getRowRect(row, rect) && renameEntry(entry, rect);
}

void GTreeViewerBase::startEdit(UView* control, const URect& rect, int32_t state)
{
    setEditControl(nullptr);
    editRect_ = rect;
    setEditControl(control);
    editState_ = state;
}

void GTreeViewerBase::setEditControl(UView* control)
{
    if (placingControl_) {
        if (control)
            control->release();
        return;
    }
    placingControl_ = true;
    removeEditControl();
    if (control) {
        editControl_ = control;
        editCanceled_ = false;
        editPlacedText_ = String();
        if (control->isTypeOf("UControl", true)) {
            auto* edit = static_cast<UControl*>(control);
            edit->setTag(nextEditTag());
            editValue_ = edit->getValue();
            if (editValue_) {
                editValue_->toString(editPlacedText_);
                editValue_->addRef();
                editValue_->setController(this, edit->getTag(), false);
            }
        }
        if (control->isTypeOf("UTextDisplay", true) && informer_) {
            auto* display = static_cast<UTextDisplay*>(control);
            display->setBackgroundBrush(UBrush(informer_->getColor(GTreeInformer::kBackgroundColor)));
            display->setTextFont(informer_->getFont());
        }
        addView(control);
        FObject::addDependent(control, this);
        control->takeFocus();
    }
    placingControl_ = false;
}

void GTreeViewerBase::removeEditControl()
{
    if (!editControl_)
        return;
    UView* control = editControl_;
    // A title typed so far is handed to the value first, which commits it.
    control->notify(IPtr<FMessage>::adopt(new FMessage("SyncValue")).get());
    if (!editCanceled_ && editValue_ && informer_ && editEntry_ && treeContains(editEntry_)) {
        String text;
        editValue_->toString(text);
        if (text.compare(editPlacedText_) != 0)
            informer_->setCellValue(editEntry_, editColumn_, editValue_, editRect_);
    }
    editControl_ = nullptr;
    editState_ = -1;
    FObject::removeDependent(control, this);
    if (editValue_) {
        editValue_->setController(nullptr, 0, false);
        editValue_->release();
        editValue_ = nullptr;
    }
    URect band = control->getFrameRect();
    removeView(control);
    control->release();
    band.left = 0;
    band.right = getFrameRect().getWidth();
    invalidRect(band);
    if (!hasFocus())
        takeFocus();
}

void GTreeViewerBase::commitRename(const ConstString& text)
{
    GTree* tree = getTree();
    // Renaming the object may collect the parent again and let go of the entry: hold it.
    IPtr<GTreeEntry> entry(editEntry_);
    editState_ = -1;
    if (!tree || !entry || !treeContains(entry))
        return;
    const FString old = tree->getTitle(entry);
    if (String(text).isEmpty() || old.compare(text) == 0)
        return;
    if (entry->getObject()) {
        if (!informer_ || !informer_->renameEntry(entry, text))
            return;
    } else if (!entry->setName(text)) {
        return;
    }
    GTreeEntry* parent = treeContains(entry) ? entry->getParentEntry() : nullptr;
    if (tree->hasFlag(GTree::kSortsChildren) && parent)
        parent->resortSubEntry(tree, entry);
    updateContentSize(true, true);
    for (int32_t index = 0; informer_ && index < informer_->countViewers(); ++index)
        if (CmObject* viewer = informer_->viewerAt(index); viewer && viewer->isTypeOf("UView", true))
            static_cast<UView*>(viewer)->invalidate();
}

bool GTreeViewerBase::editControlChanged(CmObject* changedObject, int32_t message)
{
    if (!editControl_ || !changedObject)
        return false;
    if (changedObject == editValue_) {
        if (message != 2 && editState_ == kRenaming && informer_ && editColumn_ == informer_->getMainColumn()) {
            String text;
            editValue_->toString(text);
            commitRename(text);
        }
        return true;
    }
    if (changedObject != editControl_)
        return false;
    // The field closed (Return, Escape or the loss of the focus): it leaves at the next idle.
    if (message != kMsgSizeChanged && message != kMsgDestroyed) {
        auto* reset = new FMessage("ResetEditControl");
        if (editControl_->isTypeOf("UControl", true))
            reset->setInt("Tag", static_cast<UControl*>(editControl_)->getTag());
        FMessenger::instance()->postMessage(static_cast<CmObject*>(this), reset);
    }
    return true;
}

bool GTreeViewerBase::resetEditControl(FMessage* message)
{
    if (!editControl_ || !editControl_->isTypeOf("UControl", true))
        return true;
    auto* control = static_cast<UControl*>(editControl_);
    if (message->getInt("Tag") != control->getTag())
        return true;
    if (message->getInt("Canceled") > 0) {
        // The field goes back to the entry's title: the removal has nothing to commit.
        editState_ = -1;
        GTree* tree = getTree();
        if (editValue_ && tree && editEntry_ && treeContains(editEntry_))
            editValue_->setString(tree->getTitle(editEntry_).text16(), false);
        editCanceled_ = true;
    }
    setEditControl(nullptr);
    UController* controller = UController::instance();
    if (!controller || controller->getMouseButtons() == 0)
        clickedRow_ = -1;
    return true;
}

bool GTreeViewer::openFocus()
{
    if (!focus_)
        return false;
    const bool writable = informer_ && (informer_->getInformerFlags() & GTreeInformer::kReadOnly) == 0;
    if (writable && informer_->cellClicked(focus_, informer_->getMainColumn(), this))
        return true;
    if (allowsRenaming() && renameEntry(focus_))
        return true;
    return toggleFocusExpanded();
}

} // namespace vorn
