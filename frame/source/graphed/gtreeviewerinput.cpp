// The tree viewers' keys, mouse and commands: focus moves, range extension, expansion, the
// selection and delete commands, and drag and drop of entries and objects.
#include "graphed/gtreeviewer.h"

#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "graphed/gactionprocessor.h"
#include "graphed/geditor.h"
#include "graphed/gtree.h"
#include "graphed/gtreecommands.h"
#include "graphed/gtreeinformer.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/menus/gaction.h"
#include "gui/os/oswindow.h"
#include "gui/view/clipboardshortcuts.h"
#include "gui/values/uvalue.h"
#include "gui/view/udragpack.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

namespace vorn {

namespace {

// Informer flags the commands test.
constexpr int32_t kInformerSelectsAlone = 0x2;
constexpr int32_t kInformerNoDrag = 0x4;
constexpr int32_t kInformerRefusesDelete = 0x8;
constexpr int32_t kInformerCopies = 0x20;
constexpr int32_t kInformerPastes = 0x40;
// With this flag a Shift range in clickSelect takes rows of every depth between its ends. Without
// it only the rows at the pressed row's depth join the range.
constexpr int32_t kInformerMixedDepths = 0x80;

// Null gives false, so the missing parent of the root counts as not immediate. The callers use the
// answer to choose between undoable commands and direct changes: children of a collected entry are
// added, moved and removed on the tree itself.
bool isImmediate(const GTreeEntry* entry)
{
    return entry && entry->hasFlag(GTreeEntry::kCollected);
}

// The two questions of a drag from a tree viewer: the copy modifier and the other one, each
// an exact match of the held modifiers.
class TreeDragModifiers final : public IModifierCallback
{
public:
    TreeDragModifiers(int32_t copy, int32_t other) : copy_(copy), other_(other) {}
    // The whole modifier value is compared, not one bit. With the default copy value 4, held
    // modifiers of 4 mean a copy, but 4 together with any other bit does not; mouseDown, by
    // contrast, tests the same value bit by bit.
    bool isCopy(uint32_t modifiers) override { return int32_t(modifiers) == copy_; }
    bool isConstrain(uint32_t modifiers) override { return int32_t(modifiers) == other_; }

private:
    int32_t copy_;
    int32_t other_;
};

} // namespace

uint32_t GTreeViewerBase::heldModifiers()
{
    UController* controller = UController::instance();
    return controller ? controller->getModifiers() : 0;
}

bool GTreeViewerBase::isDoubleClick()
{
    UController* controller = UController::instance();
    return controller && controller->isDoubleClick();
}

bool GTreeViewerBase::canDragEntry(const GTreeEntry* entry) const
{
    return entry && entry->hasFlag(GTreeEntry::kEditable) && informer_ &&
           (informer_->getInformerFlags() & kInformerNoDrag) == 0;
}

bool GTreeViewerBase::showRowAt(int32_t index)
{
    TreeRowRef row;
    row.index = index;
    // The reference starts with the index alone, and findRow fills in the entry and the depth.
    // Callers may pass 0 for an empty tree or an index past the end: no row is found, nothing
    // changes and the result is false.
    return index >= 0 && findRow(row) && showRow(row, true, true);
}

void GTreeViewerBase::setTypeAhead(bool on)
{
    flags_ = on ? (flags_ | kTypeAhead) : (flags_ & ~kTypeAhead);
    // A second call with on keeps the finder it has. If the allocation fails, finder_ stays null
    // while the flag is set, which is why keyDown tests the pointer and not kTypeAhead.
    if (on && !finder_)
        finder_ = new (std::nothrow) UKeySelector(&typeAheadTarget_);
    if (!on && finder_) {
        // This gives up the viewer's one reference. The pointer must be cleared with it, since
        // both keyDown and a later setTypeAhead(true) decide by it.
        finder_->release();
        finder_ = nullptr;
    }
}

bool GTreeViewerBase::TypeAheadTarget::titleOf(int32_t index, String& text)
{
    TreeRowRef row;
    row.index = index;
    GTree* tree = viewer_.getTree();
    if (!tree || !viewer_.findRow(row))
        return false;
    // A row without a title is an item like any other: it matches no letter, and the walk goes on.
    text = tree->getTitle(row.entry);
    return true;
}

bool GTreeViewerBase::TypeAheadTarget::getCurrent(int32_t& index, int32_t& column, String& text)
{
    if (viewer_.countRows() <= 0)
        return false;
    // The focus entry may have no visible row, for example under a closed parent. rowIndexOf then
    // gives -1, which is raised to 0 so that the walk starts at the first row.
    index = viewer_.focus_ ? std::max(viewer_.rowIndexOf(viewer_.focus_), 0) : 0;
    column = 0;
    return titleOf(index, text);
}

bool GTreeViewerBase::TypeAheadTarget::getNext(int32_t& index, int32_t column, String& text)
{
    const int32_t rows = viewer_.countRows();
    // Steps on and wraps. With 5 rows, 2 becomes 3, while 4 and any negative index become 0. With
    // no rows the index is 0 too, and titleOf then answers false because findRow fails.
    index = index + 1 < rows && index >= 0 ? index + 1 : 0;
    return titleOf(index, text);
}

void GTreeViewerBase::TypeAheadTarget::select(int32_t index, int32_t column)
{
    if (index >= 0 && index < viewer_.countRows())
        viewer_.showRowAt(index);
}

bool GTreeViewerBase::keyDown(const UKeyCode& key)
{
    // A key the finder takes goes no further, so the navigation below sees only what it leaves.
    if (finder_ && finder_->onKey(key))
        return true;
    uint32_t modifiers = key.modifiers;
    uint8_t type = key.type;
    if (modifiers == 0 && (type == UKeyType::kLeft || type == UKeyType::kRight)) {
        if (focus_)
            return stepHorizontal(type == UKeyType::kLeft);
        return showRowAt(0);
    }
    if (modifiers == 0 && (key.character == u'+' || key.character == u'-'))
        return expandFocus(key.character == u'+');
    if (modifiers == 0 && (type == UKeyType::kHome || type == UKeyType::kEnd)) {
        // In a tree without rows End gives 0 - 1 = -1, which is refused next. With 10 rows it
        // gives 9.
        int32_t index = type == UKeyType::kHome ? 0 : countRows() - 1;
        if (index < 0)
            return false;
        // The focus is there already: the key counts as handled, and the selection is left as it
        // is instead of being reduced to this row.
        if (focus_ && rowIndexOf(focus_) == index)
            return true;
        return showRowAt(index);
    }
    // This stands before the test for openFocus, so with notifyActivate a plain Return tells the
    // window and does not open the entry. The false result reports the key as not handled even
    // though the window was told.
    if (modifiers == 0 && (type == UKeyType::kReturn || type == UKeyType::kEnter) && hasViewerFlag(kNotifyActivate)) {
        notifyActivation();
        return false;
    }
    if (modifiers == 0 && type == UKeyType::kReturn && focus_)
        return openFocus();
    if (type == UKeyType::kUp || type == UKeyType::kDown || type == UKeyType::kPageUp || type == UKeyType::kPageDown) {
        // Ending the edit commits a typed title, which can re-sort the entry. It must happen
        // before moveVertically reads row indexes, or the move would start from an outdated row.
        setEditControl(nullptr);
        return moveVertically(type, modifiers);
    }
    if (type == UKeyType::kEscape) {
        // A list popped up for a choice goes with Escape; the close is posted, as the viewer
        // goes with its window.
        UWindow* window = getWindow();
        // In any other kind of window Escape is answered with false here and does not reach the
        // informer's handleKey below.
        return window && window->isTypeOf("UPopupWindow", true) && window->postClose();
    }
    return focus_ && informer_ && informer_->handleKey(focus_, this, key);
}

// Without modifiers the focus and the selection move together. Shift moves the end of the selected
// range, and Control moves the focus alone, leaving the selection for "Toggle Selection" to
// change.
bool GTreeViewerBase::moveVertically(uint8_t type, uint32_t modifiers)
{
    constexpr uint32_t kShiftOrControl = UModifier::kShift | UModifier::kCtrl;
    // A modified key passes only when Shift or Control is among the modifiers and the viewer
    // selects several rows. Any other combination is reported as not handled.
    if (modifiers != 0 && (!(modifiers & kShiftOrControl) || !hasViewerFlag(kMultiSelect)))
        return false;
    if (!focus_)
        return showRowAt(0);
    int32_t rows = countRows();
    int32_t current = rowIndexOf(focus_);
    if (rows == 0 || current < 0)
        return showRowAt(0);
    bool up = type == UKeyType::kUp || type == UKeyType::kPageUp;
    bool page = type == UKeyType::kPageUp || type == UKeyType::kPageDown;

    if (modifiers & UModifier::kShift) {
        if (page)
            return false;
        GTreeSelection* selection = getTreeSelection();
        // With nothing selected, the focus entry becomes both the anchor and the moving end of the
        // new range.
        if (selection->count() == 0)
            selection->add(focus_);
        int32_t anchor = rowIndexOf(selection->getEntries().front());
        GTreeEntry* endEntry = selection->getEntries().back();
        int32_t end = rowIndexOf(endEntry);
        if (anchor < 0 || end < 0)
            return false;
        int32_t target = end + (up ? -1 : 1);
        // The range already touches the first or last row: the key is used up and nothing changes.
        if (target < 0 || target >= rows)
            return true;
        // Tells whether the step leads away from the anchor. With the anchor at row 3 and the end
        // at row 5, Down is away, so row 6 is added; Up is not, so row 5 is removed and the focus
        // goes to row 4. When anchor and end are the same row, both directions extend.
        bool away = up ? anchor >= end : anchor <= end;
        TreeRowRef row;
        row.index = target;
        findRow(row);
        if (away) {
            scrollToRow(target);
            focus_ = row.entry;
            // A newly added entry goes to the back of the entries and is therefore the moving end
            // that the next Shift step reads.
            selection->add(row.entry);
        } else {
            selection->remove(endEntry);
            focus_ = row.entry;
        }
        invalidate();
        return true;
    }
    if (modifiers & UModifier::kCtrl) {
        if (page)
            return false;
        TreeRowRef row;
        // At the first or last row the clamp keeps the focus where it is. The selection is not
        // touched on this path.
        row.index = std::clamp(current + (up ? -1 : 1), 0, rows - 1);
        findRow(row);
        focus_ = row.entry;
        invalidate();
        return true;
    }
    int32_t step = 1;
    URect visible;
    // A page is the number of whole rows that fit the visible height: 330 pixels at 16 per row
    // make 20. A height below one row still moves by one, and so does a viewer without a visible
    // rectangle.
    if (page && getVisibleRect(visible))
        step = std::max(1, visible.getHeight() / rowHeight_);
    // A step past the end stops at the last row: from row 45 of 50 a page of 20 aims at 65 and
    // lands on 49.
    int32_t target = std::clamp(current + (up ? -step : step), 0, rows - 1);
    if (target == current)
        return true;
    return showRowAt(target);
}

// Serves both "Interpret" and "CanInterpret", so a command's conditions stand in one place. With
// interpret false no branch may change the selection, the tree or an open edit. An unknown
// category or name gives 0, and several commands use -1 for being known but having nothing to act
// on now.
int32_t GTreeViewerBase::commandAnswer(const ConstString& category, const ConstString& name, bool interpret)
{
    GTreeSelection* selection = getTreeSelection();
    bool multi = hasViewerFlag(kMultiSelect);
    auto is = [](const ConstString& text, const char* literal) { return text.compare(ConstString(literal)) == 0; };
    if (is(category, "Navigate")) {
        if (!is(name, "Toggle Selection") || !multi)
            return 0;
        // The query only answers: toggling on "CanInterpret" would change the selection
        // whenever a menu asks whether the command is enabled.
        if (interpret && focus_ && !selection->remove(focus_))
            selection->add(focus_);
        if (interpret)
            invalidate();
        return 2;
    }
    if (!is(category, "Edit"))
        return 0;
    if (is(name, "Select All") || is(name, "Invert Selection")) {
        if (!multi)
            return 0;
        if (!interpret)
            return 1;
        is(name, "Select All") ? selectAll(true) : invertSelection();
        return 2;
    }
    if (is(name, "Select None")) {
        if (hasViewerFlag(kKeepSelection))
            return 0;
        if (!interpret)
            return selection->count() > 0 ? 1 : -1;
        selectAll(false);
        return 1;
    }
    if (is(name, "Delete")) {
        bool allowed = selection->count() > 0 && !(informer_ && (informer_->getInformerFlags() & kInformerRefusesDelete));
        if (!interpret)
            return allowed ? 1 : -1;
        // deleteSelection also returns true when it had entries but removed none, for instance
        // with only the root selected. An answer of 1 therefore means the command was taken, not
        // that an entry is gone.
        return allowed && deleteSelection() ? 1 : 0;
    }
    const int32_t informerFlags = informer_ ? informer_->getInformerFlags() : 0;
    if (is(name, "Copy")) {
        if (selection->count() == 0 || !(informerFlags & kInformerCopies))
            return -1;
        return !interpret || copySelection() ? 1 : 0;
    }
    if (is(name, "Paste")) {
        if (selection->count() == 0 || !(informerFlags & kInformerPastes) || !focus_)
            return -1;
        // The query runs the same acceptance test over the clipboard as the command itself, but
        // inserts nothing.
        if (!interpret)
            return pasteIntoFocus(false) ? 1 : -1;
        return pasteIntoFocus(true) ? 1 : 0;
    }
    if (is(name, "Open")) {
        if (!focus_ || (informerFlags & GTreeInformer::kReadOnly))
            return -1;
        if (!interpret)
            return 1;
        // The edited entry and column are set before the informer is called, because it may call
        // startEdit from inside cellClicked, and the edit's result is later handed back with
        // exactly these two.
        editEntry_ = focus_;
        editColumn_ = informer_->getMainColumn();
        editState_ = -1;
        informer_->cellClicked(focus_, editColumn_, this);
        return 1;
    }
    if (is(name, "Rename")) {
        // The query only answers: a menu asking whether the command is enabled opens no field
        // and ends no edit.
        if (!focus_ || !allowsRenaming() || !canStartRename(focus_) || rowIndexOf(focus_) < 0)
            return 0;
        if (!interpret)
            return 1;
        // Only a rename that can start ends an open edit, before the rename reads the focus:
        // the commit may collect the focus row again.
        setEditControl(nullptr);
        // The focus is tested again because the commit just made may have cleared it.
        return focus_ && renameEntry(focus_) ? 1 : 0;
    }
    return 0;
}

bool GTreeViewerBase::copySelection()
{
    GTreeSelection* selection = getTreeSelection();
    auto* package = new UDataPackage();
    // at gives the informer's display object, or the entry itself where there is none. The package
    // is filled in selection order, and pasteIntoFocus reads the clipboard from its end.
    for (int32_t index = 0; index < selection->count(); ++index)
        if (CmObject* object = selection->at(index))
            package->addObject(object);
    setClipboardPackage(static_cast<IDataPackage*>(package));
    return true;
}

bool GTreeViewerBase::pasteIntoFocus(bool perform)
{
    GTree* tree = getTree();
    IDataPackage* clipboard = getClipboardPackage();
    if (!tree || !focus_ || !clipboard)
        return false;
    std::vector<CmObject*> accepted;
    // The objects are taken backwards: three on the clipboard are tested as 2, 1, 0 and handed on
    // in that order. Those the tree does not accept under the focus are left out without failing
    // the rest.
    for (int32_t index = clipboard->countObjects() - 1; index >= 0; --index)
        if (CmObject* object = clipboard->getObject(index); object && tree->acceptsObject(focus_, object))
            accepted.push_back(object);
    if (accepted.empty())
        return false;
    // A query succeeds as soon as one object is accepted. The paste itself can still give false,
    // when the informer makes nothing of the accepted objects in insertObjects.
    return !perform || insertObjects(focus_, accepted);
}

int64_t GTreeViewerBase::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("ResetEditControl"))
        return resetEditControl(message) ? 1 : 0;
    bool interpret = message->isId("Interpret");
    if (!interpret && !message->isId("CanInterpret"))
        return GViewer::notify(message);
    // The command travels as a GAction in the message. The type test that follows is what permits
    // the cast, and a message without such an object is answered with 0.
    CmObject* object = message->getObject("Action");
    if (!object || !object->isTypeOf("GAction", true))
        return 0;
    auto* action = static_cast<GAction*>(object);
    return commandAnswer(action->getCategory(), action->getName(), interpret);
}

bool GTreeViewerBase::mouseMoved(const UPoint& point)
{
    GViewer::mouseMoved(point);
    if (hasViewerFlag(kHoverFeedback) && informer_) {
        TreeRowRef row;
        // The comparison with rowTop(0) is needed because rowAt divides with rounding toward zero.
        // With a top margin of 6 and 16 pixels per row, y = 0 gives -6 / 16 = 0, which would pass
        // the margin off as row 0. The other pointer handlers use the same guard.
        row.index = point.y >= rowTop(0) ? rowAt(point.y) : -1;
        if (row.index >= 0 && findRow(row))
            informer_->onHover(row.entry, row.index, columnAtX(point.x));
        else
            informer_->onHover(nullptr, -1, -1);
    }
    return editControl_ == nullptr;
}

bool GTreeViewerBase::mouseExited(const UPoint& point)
{
    GViewer::mouseExited(point);
    if (hasViewerFlag(kHoverFeedback) && informer_)
        informer_->onHover(nullptr, -1, -1);
    return true;
}

int64_t GTreeViewer::notify(FMessage* message)
{
    if (message && message->isId("ContextMenu")) {
        UController* controller = UController::instance();
        CmObject* where = message->getObject("Where");
        if (controller && controller->getClickButtons() == OsButton::kRight && where && where->isTypeOf("UPoint", true)) {
            const UPoint point = *static_cast<UPoint*>(where);
            takeFocus();
            TreeRowRef row;
            row.index = point.y >= rowTop(0) ? rowAt(point.y) : -1;
            // A row that is already selected is not clicked, so a menu opened over one of several
            // selected rows applies to all of them.
            if (row.index >= 0 && findRow(row) && !getTreeSelection()->containsEntry(row.entry))
                clickSelect(point);
        }
        return 0;
    }
    return GTreeViewerBase::notify(message);
}

// The informer is asked first and may do the deletion itself. Otherwise the tree removes the
// entries, directly under a collected parent and through one undoable action elsewhere. In both
// cases the selection and focus are emptied and a row near the old place is selected.
bool GTreeViewerBase::deleteSelection()
{
    GTree* tree = getTree();
    GTreeSelection* selection = getTreeSelection();
    if (!tree || selection->count() == 0)
        return false;
    // The topmost visible row of the selection, taken before anything goes: rows 7, 3 and 5 give
    // 3. Entries without a row are skipped, and if none has one the value stays -1.
    int32_t first = -1;
    for (GTreeEntry* entry : selection->getEntries()) {
        int32_t index = rowIndexOf(entry);
        if (index >= 0 && (first < 0 || index < first))
            first = index;
    }
    std::vector<GTreeEntry*> entries;
    for (GTreeEntry* entry : selection->getEntries())
        if (entry != tree->getRoot())
            entries.push_back(entry);
    if (entries.empty())
        return true;
    GTreeEntry* parent = entries.front()->getParentEntry();
    // Entries of different parents are removed together only when none of these parents is
    // collected, as the direct removal below works for one parent. Otherwise nothing is deleted
    // and the command still counts as handled.
    for (GTreeEntry* entry : entries)
        if (entry->getParentEntry() != parent && (isImmediate(parent) || isImmediate(entry->getParentEntry())))
            return true;
    // Only entries with an object are named to the informer; entries without one, such as plain
    // folders, are missing from this list.
    std::vector<CmObject*> objects;
    for (GTreeEntry* entry : entries)
        if (entry->getObject())
            objects.push_back(entry->getObject());
    const int32_t byInformer = informer_ ? informer_->deleteObjects(objects) : 0;
    // An answer of 1 means the informer did the deletion, so only the viewer's own state is
    // brought up to date. With 0 the tree carries on below, and any other value ends the command
    // with nothing more done.
    if (byInformer == 1) {
        withSelectionSuspended([](GTreeSelection* suspended) { suspended->removeAll(); });
        focus_ = nullptr;
        int32_t rows = countRows();
        // Selects the row that moved into the gap, or the last one left. If rows 8 and 9 of 10
        // went, first is 8, 8 rows remain and min(7, 8) picks row 7. With no rows left,
        // showRowAt(0) finds nothing and does no harm.
        withSelectionSuspended([&](GTreeSelection*) { showRowAt(rows == 0 ? 0 : std::min(rows - 1, std::max(first, 0))); });
        return true;
    }
    if (byInformer != 0)
        return true;
    // The tree can refuse single entries. They are dropped from the list and the others are still
    // removed.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](GTreeEntry* entry) { return !tree->canRemove(entry); }),
                  entries.end());
    if (entries.empty())
        return true;
    // The selection and the focus hold no references: let go before the entries go.
    withSelectionSuspended([](GTreeSelection* suspended) { suspended->removeAll(); });
    focus_ = nullptr;
    if (isImmediate(parent)) {
        // All under the one parent, removed together: the informer's notification of one
        // removal may collect the parent anew and so release the other entries.
        tree->removeEntries(entries);
        tree->changed(kMsgChanged);
    } else {
        // One action holds a remove command for each entry, so a single undo brings all of them
        // back.
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "Remove"));
        for (GTreeEntry* entry : entries)
            action->addTarget(new GTreeRemoveCommand(tree, entry, false), false);
        performTreeAction(action, UTranslator::translateText(u"Remove"));
        // The commands announce the tree's change deferred: the viewers follow at once here.
        tree->changed(kMsgChanged);
    }
    int32_t rows = countRows();
    withSelectionSuspended([&](GTreeSelection*) { showRowAt(rows == 0 ? 0 : std::min(rows - 1, std::max(first, 0))); });
    return true;
}

// ---------------------------------------------------------------------------------------------

bool GTreeViewer::selectParent()
{
    GTreeEntry* parent = focus_ ? focus_->getParentEntry() : nullptr;
    if (!parent)
        return false;
    TreeRowRef row;
    row.entry = parent;
    // The parent can exist without a row, as with a hidden root. The focus then stays where it is.
    if (!findRow(row))
        return false;
    return showRow(row, true, true);
}

bool GTreeViewer::toggleFocusExpanded()
{
    GTree* tree = getTree();
    if (!tree || !focus_ || hasViewerFlag(kAllExpanded) || focus_ == tree->getRoot())
        return false;
    if (!tree->setOpen(focus_, !focus_->hasFlag(GTreeEntry::kOpen)))
        return false;
    // Opening or closing changes the number of rows, so the content size is computed anew before
    // the repaint.
    updateContentSize(true, true);
    invalidate();
    return true;
}

bool GTreeViewer::expandFocus(bool expand)
{
    GTree* tree = getTree();
    if (!tree || !focus_)
        return false;
    bool open = focus_->hasFlag(GTreeEntry::kOpen);
    // Refuses what would change nothing: opening an open entry or one with no children to show,
    // and closing a closed one. While leaves are hidden the question to hasChildren is narrowed
    // accordingly.
    if (expand ? open || !tree->hasChildren(focus_, !hasViewerFlag(kShowLeaves))
               : !open || hasViewerFlag(kAllExpanded))
        return false;
    return toggleFocusExpanded();
}

// Left closes an open entry and otherwise goes to the parent. Right opens a closed entry that has
// children and otherwise goes one row down, which from an open entry is its first child. On an
// open root Left gives false, as toggleFocusExpanded leaves the root alone.
bool GTreeViewer::stepHorizontal(bool left)
{
    GTree* tree = getTree();
    if (!tree || !focus_)
        return false;
    bool open = focus_->hasFlag(GTreeEntry::kOpen);
    if (left) {
        if (!open || hasViewerFlag(kAllExpanded))
            return selectParent();
        return toggleFocusExpanded();
    }
    if (!open && tree->hasChildren(focus_, !hasViewerFlag(kShowLeaves)))
        return toggleFocusExpanded();
    return moveVertically(UKeyType::kDown, 0);
}

bool GTreeViewer::hitsExpandBox(const TreeRowRef& row, const UPoint& point)
{
    GTree* tree = getTree();
    if (!tree || row.depth <= 0 || hasViewerFlag(kAllExpanded) ||
        !tree->hasChildren(row.entry, !hasViewerFlag(kShowLeaves)))
        return false;
    int32_t x = entryX(row.depth);
    int32_t top = rowTop(row.index);
    // With the default sizes, row 3 at depth 2 has its icon at x = 2 * 20 + 6 = 46 and its top at
    // 3 * 16 + 6 = 54. The box spans 27 to 47 by 54 to 70, and the negative inset widens it to 25
    // to 49 by 52 to 72.
    URect box(x - indent_ + 1, top, x + 1, top + rowHeight_);
    box.insetUniform(-2);
    return box.pointInside(point);
}

bool GTreeViewer::expandClick(const TreeRowRef& row, const UPoint& point)
{
    if (!hitsExpandBox(row, point))
        return false;
    // The informer can take the click for itself; the row is then neither opened nor closed here.
    if (informer_ && informer_->onExpanderClick(row.entry))
        return true;
    GTree* tree = getTree();
    bool open = row.entry->hasFlag(GTreeEntry::kOpen);
    // The row is about to close over the focus. The focus, the selection and the current folder
    // move up to the row first, or they would stay on entries that no longer have a row.
    if (open && focus_ && row.entry->containsEntry(focus_, true)) {
        withSelectionSuspended([&](GTreeSelection* selection) {
            selection->removeAll();
            selection->add(row.entry);
        });
        focus_ = row.entry;
        setCurrentFolderFlag(row.entry);
        // The two selection steps above were silent. The change is announced once here, after the
        // selection, the focus and the current folder agree with each other.
        changed(kMsgChanged);
    }
    tree->setOpen(row.entry, !open);
    updateContentSize(true, true);
    invalidate();
    return true;
}

bool GTreeViewer::expandClickAt(const UPoint& point)
{
    TreeRowRef row;
    row.index = point.y >= rowTop(0) ? rowAt(point.y) : -1;
    return row.index >= 0 && findRow(row) && expandClick(row, point);
}

// The order of the tests matters. Child views come first, then modifier clicks, the empty area,
// cells of later columns, the expand box, dragging, selecting, activation, renaming and the double
// click. Each stage that uses up the press returns, and a press that survives them all reduces a
// multiple selection to the pressed row.
bool GTreeViewer::mouseDown(const UPoint& point)
{
    if (GViewer::mouseDown(point))
        return true;
    // The informer, a drag or a listener called from here may let go of the viewer; this reference
    // keeps it alive until the method returns.
    IPtr<GTreeViewer> keep(this);
    // The commit of a typed title may re-sort or re-collect rows, so the edit ends before a row is
    // looked up.
    setEditControl(nullptr);
    uint32_t modifiers = heldModifiers();
    // A column that does not select leaves the click to its cell: no selection, drag or rename.
    const int32_t column = columnAtX(point.x);
    // A point beside the columns, or a viewer without columns, gives -1 and counts as selecting.
    const bool selects = column < 0 || !informer_ || informer_->isColumnEditable(column);
    // A press with the copy modifiers may drag the selection (a copy) instead of extending it,
    // where the pressed entry can go with a drag (an editable one, pressed on its row); on any
    // other the press stays the modifier click.
    bool dragDetected = false;
    if (selects && hasViewerFlag(kMultiSelect) && (modifiers & (UModifier::kShift | UModifier::kCtrl))) {
        TreeRowRef pressed;
        pressed.index = point.y >= rowTop(0) ? rowAt(point.y) : -1;
        URect pressedRect;
        const bool mayDrag = (modifiers & uint32_t(copyModifiers_)) != 0 && informer_ &&
                             (hasViewerFlag(kDragAlways) || (informer_->getInformerFlags() & kInformerNoDrag) == 0) &&
                             pressed.index >= 0 && findRow(pressed) && pressed.entry->hasFlag(GTreeEntry::kEditable) &&
                             ((getRowRect(pressed, pressedRect) && pressedRect.pointInside(point)) ||
                              hasViewerFlag(kRowHitsText));
        UController* controller = UController::instance();
        // isDragStarted is asked only when the row can go with a drag. If a drag did start, the
        // press does not return below but falls through to the common path, which calls startDrag.
        dragDetected = mayDrag && controller && controller->isDragStarted();
        clickSelect(point, dragDetected ? ClickDrag::kDragStarted : ClickDrag::kFollow);
        if (!dragDetected)
            return true;
    }
    TreeRowRef row;
    row.index = point.y >= rowTop(0) ? rowAt(point.y) : -1;
    if (row.index < 0 || !findRow(row)) {
        if (!hasViewerFlag(kKeepSelection)) {
            focus_ = nullptr;
            selectAll(false);
        }
        return true;
    }
    // The informer's cell click or the selection may collect the entry's folder again: the entry
    // is kept alive and, under a collected folder, looked up again after the selection.
    IPtr<GTreeEntry> pressed(row.entry);
    // columnAtX gives -1 without a column list, so column >= 0 also ensures that columns_ is set.
    // Only columns after the first visible one are offered here; the main column gets its cell
    // click further down, on a double click.
    if (column >= 0 && informer_ && columns_->visibleIndexOf(column) > 0) {
        editEntry_ = row.entry;
        editColumn_ = column;
        editState_ = -1;
        if (informer_->cellClicked(row.entry, column, this))
            return true;
        // The click took the row away: nothing is left to select, open or edit.
        if (!treeContains(pressed)) {
            // The entry has left the tree, so the edit must not keep pointing at it. Until the
            // return, pressed still holds the object that was compared.
            editEntry_ = nullptr;
            return true;
        }
    }
    // This comes before any selecting, so a click on the expand box does not select the row, apart
    // from the case in expandClick where the focus lies inside it.
    if (expandClick(row, point))
        return true;
    if (selects) {
        // Noted before the click changes the selection: renaming further down needs a row that was
        // selected when the press came, so a first click selects and only a later one edits.
        bool wasSelected = getTreeSelection()->containsEntry(row.entry);
        const bool immediate = isImmediate(row.entry->getParentEntry());
        URect rowRect;
        const bool hasRect = getRowRect(row, rowRect);
        const bool draggable = canDragEntry(row.entry) || dragDetected;
        if (draggable && ((hasRect && rowRect.pointInside(point)) || hasViewerFlag(kRowHitsText))) {
            // The drag carries the selection, so a row that was not selected becomes the selection
            // before the drag is tested for.
            if (!wasSelected)
                selectRow(row, rowRect, true);
            UController* controller = UController::instance();
            if (dragDetected || (controller && controller->isDragStarted())) {
                startDrag();
                return true;
            }
        }
        // True means the press is finished, for example because the pointer ended on another row.
        // If it stayed on the pressed row, activation and the double click are still tested.
        if (!wasSelected && clickSelect(point))
            return true;
        if (hasViewerFlag(kNotifyActivate) && isDoubleClick()) {
            notifyActivation();
            return true;
        }
        if (immediate) {
            // The click may have collected the folder again: the row's entry may be another now.
            row.entry = nullptr;
            // Without an entry findRow goes by the index, which gives whatever entry stands in
            // that row now. If the rows have become fewer, there is nothing left to do.
            if (!findRow(row))
                return true;
        }
        if (wasSelected && hasRect) {
            URect text = rowRect;
            // A click on the icon does not start a rename; only the part of the rectangle holding
            // the title does.
            text.left += iconWidth(row.entry);
            if (text.pointInside(point)) {
                GTreeSelection* selection = getTreeSelection();
                // With several entries selected, such an informer gets the clicked one selected
                // alone first, and a rename has to wait for another click.
                if ((informer_->getInformerFlags() & kInformerSelectsAlone) && selection->count() > 1) {
                    selectRow(row, rowRect, true);
                    return true;
                }
                if (allowsRenaming() && renameEntry(row.entry, rowRect))
                    return true;
            }
        }
    }
    // A double click in the main column: the informer may open the entry's cell; otherwise, as
    // in a read-only tree, a double click on the focus entry opens or closes it.
    const int32_t mainColumn = informer_ ? informer_->getMainColumn() : 0;
    if (informer_ && (column < 0 || column == mainColumn) && isDoubleClick()) {
        bool opened = false;
        // In a read-only tree the cell is not offered to the informer, so opened stays false and
        // the double click always goes on to opening or closing the focus entry.
        if (!(informer_->getInformerFlags() & GTreeInformer::kReadOnly)) {
            editEntry_ = row.entry;
            editColumn_ = mainColumn;
            editState_ = -1;
            opened = informer_->cellClicked(row.entry, mainColumn, this);
        }
        if (!opened && row.entry == focus_)
            toggleFocusExpanded();
        return true;
    }
    // A press on one of several selected rows had to keep them all while it could still become a
    // drag. Now that it did not, the clicked row is selected alone. It is looked up by entry
    // because its index may have changed.
    if (selects && hasViewerFlag(kMultiSelect)) {
        TreeRowRef again;
        again.entry = row.entry;
        if (findRow(again))
            selectRow(again, URect(), true);
    }
    return true;
}

bool GTreeViewerBase::notifyActivation()
{
    UWindow* window = getWindow();
    if (!window)
        return false;
    // The value lives only for this call: adopt takes over the reference from new, and the return
    // releases it.
    IPtr<UValue> activated = IPtr<UValue>::adopt(new UValue);
    activated->setTag(1);
    activated->setFlagBits(UValue::kStateOn, true);
    window->onChanged(activated.get(), kMsgChanged);
    return true;
}

bool GTreeViewerBase::clickSelect(const UPoint& point, ClickDrag drag)
{
    TreeRowRef pressed;
    pressed.index = point.y >= rowTop(0) ? rowAt(point.y) : -1;
    if (pressed.index < 0 || !findRow(pressed))
        return true;
    GTreeSelection* selection = getTreeSelection();
    bool multi = hasViewerFlag(kMultiSelect);
    uint32_t modifiers = heldModifiers();
    // Control is tested before Shift, so with both held the row is toggled. The focus goes to the
    // row even when it is deselected, and the result is true although the pointer did not change
    // rows.
    if (multi && (modifiers & UModifier::kCtrl)) {
        focus_ = pressed.entry;
        // A selected entry that starts a drag stays selected: it goes with the drag.
        if (!selection->containsEntry(pressed.entry)) {
            selection->add(pressed.entry);
            sendEntrySelected(pressed.entry);
        } else if (drag != ClickDrag::kDragStarted) {
            selection->remove(pressed.entry);
        }
        invalidate();
        return true;
    }
    bool mixed = informer_ && (informer_->getInformerFlags() & kInformerMixedDepths);
    int32_t depth = pressed.depth;
    // The rows in one walk: finding each row by its index would walk from the top every time.
    auto collectRows = [&] {
        std::vector<TreeRowRef> out;
        std::unique_ptr<GTreeIterator> it(newRowIterator());
        for (int32_t index = 0; it && !it->done(); ++index, it->next()) {
            TreeRowRef row;
            row.index = index;
            row.entry = it->getCurrent();
            row.depth = row.entry->getDepth();
            out.push_back(row);
        }
        return out;
    };
    // For a press at depth 2, rows of depth 1 or 3 between the ends are passed over, so the range
    // holds entries of one level unless the informer allows mixed depths.
    auto fits = [&](const TreeRowRef& row) { return row.entry && (mixed || row.depth == depth); };

    // The rows of a Shift range that were selected before stay selected when the range shrinks.
    std::vector<bool> remembered;
    int32_t start = pressed.index;
    int32_t previous = pressed.index;
    if (multi && (modifiers & UModifier::kShift)) {
        const std::vector<TreeRowRef> rows = collectRows();
        remembered.assign(rows.size(), false);
        if (selection->count() > 0) {
            // The first selected entry is the fixed end of the range. If it has no visible row,
            // the range starts at the pressed row and holds only that.
            int32_t anchor = rowIndexOf(selection->getEntries().front());
            if (anchor >= 0)
                start = anchor;
        }
        int32_t low = std::min(start, pressed.index);
        int32_t high = std::max(start, pressed.index);
        withSelectionSuspended([&](GTreeSelection* suspended) {
            std::unordered_set<const GTreeEntry*> dropped;
            std::vector<GTreeEntry*> added;
            for (const TreeRowRef& row : rows) {
                // With the anchor at row 2 and a press on row 6, fitting rows 2 to 6 are inside. A
                // selected row 9 is dropped, a selected row 4 stays and is remembered, and the
                // others are added.
                bool inside = row.index >= low && row.index <= high && fits(row);
                bool selected = suspended->containsEntry(row.entry);
                if (!inside && selected)
                    dropped.insert(row.entry);
                else if (inside && selected)
                    remembered[size_t(row.index)] = true;
                else if (inside)
                    added.push_back(row.entry);
            }
            // One update instead of clearing and adding again: entries that stay keep their order,
            // so an anchor that fits remains first for the next Shift click.
            suspended->update(dropped, added);
        });
        focus_ = pressed.entry;
        invalidate();
    } else {
        selectRow(pressed, URect(), true);
        if (multi)
            sendEntrySelected(pressed.entry);
    }

    UController* controller = UController::instance();
    // The pointer is followed by polling until no button is pressed. yieldStep lets other work run
    // in between, so rows, count and button state are read anew in each round.
    while (drag == ClickDrag::kFollow && !hasViewerFlag(kNoDragSelect) && getMouseButtons() != 0) {
        if (controller)
            controller->yieldStep();
        if (getMouseButtons() == 0)
            break;
        UPoint where;
        getMousePosition(where);
        int32_t rowCount = countRows();
        // A pointer above the rows counts as row 0, one below them as the last: at row 14 of 10
        // rows it gives 9.
        int32_t current = std::clamp(where.y >= rowTop(0) ? rowAt(where.y) : 0, 0, std::max(rowCount - 1, 0));
        if (current == previous || rowCount == 0)
            continue;
        const std::vector<TreeRowRef> rows = collectRows();
        auto rowOf = [&](int32_t index) { return index < int32_t(rows.size()) ? rows[size_t(index)] : TreeRowRef(); };
        if (!multi) {
            selectRow(rowOf(current), URect(), true);
        } else {
            // Only rows touched by the old or the new range are looked at. With start 5, previous
            // 7 and current 3 these are 3 to 7: rows 6 and 7 leave, 3 and 4 join, and 5 is in both
            // ranges and stays.
            int32_t low = std::min({start, previous, current});
            int32_t high = std::max({start, previous, current});
            std::unordered_set<const GTreeEntry*> dropped;
            std::vector<GTreeEntry*> added;
            for (int32_t index = low; index <= high; ++index) {
                bool before = index >= std::min(start, previous) && index <= std::max(start, previous);
                bool now = index >= std::min(start, current) && index <= std::max(start, current);
                TreeRowRef row = rowOf(index);
                // Rows that were selected before a Shift press stay when the range shrinks past
                // them. After a plain press remembered is empty, so each row that leaves the range
                // is dropped.
                if (before && !now && !(index < int32_t(remembered.size()) && remembered[size_t(index)])) {
                    if (row.entry)
                        dropped.insert(row.entry);
                } else if (!before && now && fits(row)) {
                    added.push_back(row.entry);
                }
            }
            selection->update(dropped, added);
            TreeRowRef under = rowOf(current);
            // A row passed over for its depth is not selected, and the focus then stays on the
            // last row that was.
            if (under.entry && selection->containsEntry(under.entry))
                focus_ = under.entry;
            invalidate();
        }
        previous = current;
    }
    // False when the pointer came back to the pressed row, even if it visited others; mouseDown
    // then goes on as for a simple click.
    return previous != pressed.index;
}


// ---------------------------------------------------------------------------------------------
// Drag and drop

void GTreeViewerBase::startDrag()
{
    GTreeSelection* selection = getTreeSelection();
    if (selection->count() == 0)
        return;
    // The drag runs to its end inside this method, and a drop may bring down the window with the
    // viewer; the reference keeps the viewer until the highlight is cleared.
    IPtr<GTreeViewerBase> keep(this);
    const uint16_t options = hasViewerFlag(kDragAlways) ? uint16_t(UDragPack::kOptionCopy) : uint16_t(0);
    IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(selection, this, options));
    pack->setModifierCallback(new TreeDragModifiers(copyModifiers_, otherModifiers_));
    URect region;
    bool any = false;
    for (GTreeEntry* entry : selection->getEntries()) {
        TreeRowRef row;
        row.entry = entry;
        URect rect;
        if (!findRow(row) || !getRowRect(row, rect))
            continue;
        // The first rectangle starts the region. Joining it to the default one instead could
        // stretch the region beyond the rows.
        if (any)
            region.join(rect);
        else
            region = rect;
        any = true;
    }
    URect visible;
    URect clipped;
    // Only the part of the selected rows that is in view becomes the drag rectangle. If none is,
    // the pack is given no rectangle and the drag still starts.
    if (any && getVisibleRect(visible) && URect::getIntersection(region, visible, clipped))
        pack->setDragRect(clipped);
    pack->startDrag(nullptr, nullptr);
    if (informer_)
        informer_->setHighlighted(nullptr);
}

void GTreeViewerBase::collectDraggedObjects(UDragPack* pack, std::vector<CmObject*>& objects)
{
    GSelection* selection = nullptr;
    // A drag from this viewer uses the live selection, and one led by another GSelection is
    // unpacked the same way, both in selection order. Only loose objects take the reversed loop
    // below.
    if (pack->isSource(this))
        selection = getTreeSelection();
    else if (CmObject* first = pack->getObject(0); first && first->isTypeOf("GSelection", true))
        selection = static_cast<GSelection*>(first);
    if (selection) {
        for (int32_t index = 0; index < selection->count(); ++index)
            objects.push_back(selection->at(index));
        return;
    }
    for (int32_t index = pack->countObjects() - 1; index >= 0; --index)
        if (CmObject* object = pack->getObject(index))
            objects.push_back(object);
}

bool GTreeViewerBase::takesDrop(GTreeEntry* entry, const std::vector<CmObject*>& objects)
{
    if (!entry || !informer_)
        return false;
    CmObject* where = entry->getObject() ? entry->getObject() : static_cast<CmObject*>(entry);
    // Asked without an object first: a target that refuses this is out, whatever is dragged.
    if (!informer_->canMove(nullptr, where))
        return false;
    // One acceptable object is enough to make the entry a target; drop later sorts out the objects
    // or entries that do not fit. An empty list gives false.
    for (CmObject* object : objects)
        if (informer_->canMove(object, where))
            return true;
    return false;
}

GTreeEntry* GTreeViewerBase::findDropTarget(const UPoint& point, const std::vector<CmObject*>& objects, bool& onRow)
{
    onRow = false;
    GTree* tree = getTree();
    const int32_t rows = countRows();
    if (!tree || rows == 0)
        return nullptr;
    const int32_t index = point.y >= rowTop(0) ? rowAt(point.y) : -1;
    // Here onRow stays false although the root may be returned. dragOver thus marks the root as
    // target while reporting that no row takes the drag.
    if (index < 0 || index >= rows)
        return takesDrop(tree->getRoot(), objects) ? tree->getRoot() : nullptr;
    onRow = true;
    // Looks upward from the pointer: if rows 7 and 6 refuse and row 5 accepts, a drop at row 7
    // goes to row 5. With exactDropTarget the search ends after row 7.
    for (int32_t at = index; at >= 0; --at) {
        TreeRowRef row;
        row.index = at;
        if (findRow(row) && takesDrop(row.entry, objects))
            return row.entry;
        if (hasViewerFlag(kExactDropTarget))
            break;
    }
    return nullptr;
}

void GTreeViewerBase::setDropTarget(GTreeEntry* entry, UDragPack* pack)
{
    // Pointer moves within the same target end here, without repainting the rows each time.
    if (!informer_ || informer_->getHighlighted() == entry)
        return;
    const bool shown = pack && pack->isFeedbackShown();
    // The drag feedback is taken off the screen while the rows are redrawn beneath it and put back
    // afterwards.
    if (shown)
        pack->hideFeedback();
    GTreeEntry* old = informer_->getHighlighted();
    informer_->setHighlighted(entry);
    // The new target is already set, so this repaint draws the old row without its highlight. The
    // old entry may have left the tree meanwhile and is then not touched.
    if (old && treeContains(old))
        redrawEntry(old, -1);
    if (entry)
        redrawEntry(entry, -1);
    if (shown)
        pack->showFeedback();
}

bool GTreeViewerBase::dragOver(const UPoint& point, UDragPack* pack)
{
    if (!pack || !informer_ || (informer_->getInformerFlags() & GTreeInformer::kReadOnly) || countRows() == 0)
        return false;
    std::vector<CmObject*> objects;
    collectDraggedObjects(pack, objects);
    bool onRow = false;
    GTreeEntry* target = findDropTarget(point, objects, onRow);
    setDropTarget(target, pack);
    return onRow && target != nullptr;
}

GTreeEntry* GTreeViewerBase::getDropTarget()
{
    return informer_ ? informer_->getHighlighted() : nullptr;
}

bool GTreeViewerBase::dragLeave(const UPoint& point, UDragPack* pack)
{
    setDropTarget(nullptr, pack);
    return true;
}

void GTreeViewerBase::performTreeAction(GAction* action, const char16_t* title)
{
    GEditController* editor = getEditController();
    GActionProcessorBase* processor = editor ? editor->getActionProcessor() : nullptr;
    if (!processor)
        processor = getGlobalProcessor();
    // With a processor the action goes through its history under the title. When neither the edit
    // controller nor the global one supplies a processor, the action is performed directly and the
    // title is unused.
    if (processor)
        processor->performAction(action, title);
    else
        action->perform();
}

int32_t GTreeViewerBase::drop(const UPoint& point, UDragPack* pack)
{
    GTree* tree = getTree();
    if (!pack || !tree || !informer_)
        return 0;
    IPtr<GTreeViewerBase> keep(this);
    // The target may have left the tree since the last dragOver (a re-collection clears it
    // itself): one the tree no longer holds is found again under the pointer.
    if (informer_->getHighlighted() && !treeContains(informer_->getHighlighted()))
        informer_->setHighlighted(nullptr);
    // Called for its side effect of setting the highlighted entry; its result is ignored because a
    // root target is valid even where dragOver reports false.
    if (!informer_->getHighlighted())
        dragOver(point, pack);
    GTreeEntry* target = getDropTarget();
    // The highlight is cleared before the tree changes, and so the target had to be read first.
    setDropTarget(nullptr, pack);
    if (!target)
        return 0;
    const bool copy = pack->isCopy();
    if (pack->isSource(this)) {
        std::vector<GTreeEntry*> entries;
        bool immediateMet = false;
        for (GTreeEntry* entry : getTreeSelection()->getEntries()) {
            GTreeEntry* parent = entry->getParentEntry();
            // The root has no parent, so a selection that includes it cancels the whole drop.
            if (!parent || (immediateMet && !isImmediate(parent)))
                return 0;
            immediateMet = immediateMet || isImmediate(parent);
            // Entries the tree will not let go to the target are left out, and the rest still
            // goes. Only when none remains is nothing dropped.
            if (copy ? tree->canCopy(entry, target) : tree->canMove(entry, target))
                entries.push_back(entry);
        }
        if (entries.empty())
            return 0;
        std::vector<CmObject*> objects;
        for (GTreeEntry* entry : entries)
            if (entry->getObject())
                objects.push_back(entry->getObject());
        // The informer gets the first chance to carry the objects over itself. When it does, the
        // tree's own commands below are not used.
        if (copy && informer_->copyObjectsTo(objects, target))
            return 2;
        if (!copy && informer_->moveObjectsTo(objects, target))
            return 1;
        if (immediateMet) {
            tree->moveEntries(entries, target);
            tree->deferUpdate(kMsgChanged);
        } else {
            // All entries move in one action, so one undo puts the whole group back.
            IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "Move"));
            for (GTreeEntry* entry : entries)
                action->addTarget(new GTreeMoveCommand(tree, entry, target, false), false);
            performTreeAction(action, UTranslator::translateText(u"Move"));
            // The commands announce the tree's change deferred: the viewers follow at once here.
            tree->changed(kMsgChanged);
        }
        return 1;
    }
    std::vector<CmObject*> dropped;
    collectDraggedObjects(pack, dropped);
    std::vector<CmObject*> accepted;
    for (CmObject* object : dropped)
        if (tree->acceptsObject(target, object))
            accepted.push_back(object);
    if (accepted.empty())
        return 0;
    // The informer may take the data in its own way; any result other than 0 ends the drop as an
    // insertion.
    if (informer_->dropData(accepted, target, pack) != 0)
        return 2;
    return insertObjects(target, accepted) ? 2 : 0;
}

bool GTreeViewerBase::createFolder(GTreeEntry* parent)
{
    GTree* tree = getTree();
    if (!tree || !parent)
        return false;
    IPtr<GTreeViewerBase> keep(this);
    auto* command = new GTreeInsertCommand(tree, parent, nullptr, ConstString(UTranslator::translateText(u"New Folder")), false);
    // A reference of its own keeps the command alive after the action was performed, whatever
    // becomes of the action, because the new entry is read from it afterwards.
    IPtr<GTreeInsertCommand> held(command);
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "Create Folder"));
    action->addTarget(command, false);
    performTreeAction(action, UTranslator::translateText(u"Create Folder"));
    GTreeEntry* entry = command->getEntry();
    // No folder came about, or it is not in the tree; there is nothing to show or rename.
    if (!entry || !tree->getRoot()->containsEntry(entry, true))
        return false;
    // The command announces the tree's change deferred: the viewers follow at once here.
    tree->changed(kMsgChanged);
    // The rename field needs the entry's row, so the entry is shown first; if that fails, no
    // rename is tried.
    return showEntry(entry, false, true, true) && renameEntry(entry);
}

bool GTreeViewerBase::insertObjects(GTreeEntry* target, const std::vector<CmObject*>& objects)
{
    GTree* tree = getTree();
    std::vector<CmObject*> inserted;
    // The objects are not inserted as they came: the informer fills the list of what goes into the
    // tree. Without an informer the list stays empty and the result is false.
    if (informer_)
        informer_->collectDragObjects(objects, inserted);
    if (!tree || inserted.empty())
        return false;
    // Under a collected target the objects are added to the tree directly and leave no undo step;
    // elsewhere each gets an insert command within one action.
    if (isImmediate(target)) {
        for (CmObject* object : inserted)
            tree->addEntry(target, object);
    } else {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "Insert"));
        for (CmObject* object : inserted)
            action->addTarget(new GTreeInsertCommand(tree, target, object, ConstString(), false), false);
        performTreeAction(action, UTranslator::translateText(u"Insert"));
    }
    // The commands announce the tree's change deferred: the viewers follow at once here.
    tree->changed(kMsgChanged);
    return true;
}

} // namespace vorn
