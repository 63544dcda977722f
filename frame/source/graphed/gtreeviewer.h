// GTreeViewerBase and GTreeViewer, the viewers that show a GTree as indented rows, with
// GTreeSelection, the selected tree entries, and TreeRowRef, the name of one visible row.
#pragma once

#include "graphed/gselection.h"
#include "graphed/gviewer.h"
#include "gui/os/win/ukeyselector.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace vorn {

class FMessage;
class GAction;
class GTree;
class GTreeEntry;
class GTreeInformer;
class GTreeIterator;
class UBitmap;
class UDragPack;
class UColumnList;
class UDrawPort;
class UValue;
class UView;

// The selected entries, not owned, in the order they were added: the first is the anchor of a
// range selection, the last its moving end. Users of a GSelection see the objects behind the
// entries (the informer's display object), or the entry itself where it has no object.
class GTreeSelection : public GSelection
{
public:
    VORN_DECLARE_TYPE(GTreeSelection, GSelection)

    // The informer is not referenced: the viewer that owns the selection holds it.
    GTreeSelection(GViewer* viewer, GTreeInformer* informer) : GSelection(viewer), informer_(informer) {}

    int32_t count() const override { return int32_t(entries_.size()); }
    // Only tree entries; false for null and for an entry that is selected already.
    bool add(CmObject* entry) override;
    bool remove(CmObject* entry) override;
    bool removeAtIterator(CmIterator& iterator) override;
    void removeAll() override;
    // True for a selected entry and for the object of a selected entry.
    bool contains(const CmObject* item) const override;
    // The display object of the entry at the index (the entry where it has none).
    CmObject* at(int32_t index) const override;
    CmIterator* newIterator() const override { return newIndexIterator(); }
    CmObject* clone() const override;
    int32_t getKind() const override { return kObjects; }

    bool containsEntry(const GTreeEntry* entry) const { return members_.count(entry) != 0; }
    const std::vector<GTreeEntry*>& getEntries() const { return entries_; }
    using GSelection::update;
    // In one pass: drops the dropped entries, keeping the order of the others, and appends the
    // added ones that are not selected yet, in their order. One change notification when
    // anything changed and notifications are on.
    void update(const std::unordered_set<const GTreeEntry*>& dropped, const std::vector<GTreeEntry*>& added);

protected:
    ~GTreeSelection() override = default;

private:
    GTreeInformer* informer_;
    std::vector<GTreeEntry*> entries_;
    // The entries_ again, for the membership test.
    std::unordered_set<const GTreeEntry*> members_;
};

// One visible row: index -1 while not yet known, depth 0 for the root.
struct TreeRowRef
{
    int32_t index = -1;
    int32_t depth = 0;
    GTreeEntry* entry = nullptr;
};

// The rules common to the tree viewers: layout fields, selection, change handling. GUI thread only.
class GTreeViewerBase : public GViewer
{
public:
    VORN_DECLARE_TYPE(GTreeViewerBase, GViewer)

    // The stored viewer flags. Bit 0x1 holds showLeaves; the constructors take hideLeaves there.
    enum Flags : uint32_t
    {
        kShowLeaves = 0x1,
        kHideRoot = 0x2,
        kWithHeader = 0x4,
        kAllExpanded = 0x8,
        kMultiSelect = 0x10,
        kNoIcons = 0x20,
        kColumnLines = 0x40,
        kRowLines = 0x80,
        kLastColumnEdge = 0x100,
        kRubberSelect = 0x200,
        kNotifyActivate = 0x400,
        kTypeAhead = 0x800,
        kNoDragSelect = 0x1000,
        kRowHitsText = 0x2000,
        kTransparent = 0x4000,
        kHoverFeedback = 0x8000,
        kExactDropTarget = 0x10000,
        kNoLines = 0x20000,
        kFocusAlways = 0x40000,
        kDragAlways = 0x80000,
        kKeepSelection = 0x100000,
        kRowHighlight = 0x200000,
        kFixedMainColumn = 0x400000,
    };
    // The constructor's bit 0.
    static constexpr uint32_t kHideLeaves = 0x1;
    // The GViewer option that makes showRow send "Entry Selected".
    static constexpr uint32_t kSendsEntrySelected = 0x10;
    static constexpr int32_t kIconWidth = 20;

    // Holds a reference on the informer, attaches to its viewer list and depends on its tree.
    GTreeViewerBase(const URect& frame, GTreeInformer* informer, uint32_t flags);

    GTreeInformer* getInformer() const { return informer_; }
    GTree* getTree() const;
    uint32_t getViewerFlags() const { return flags_; }
    bool hasViewerFlag(uint32_t flag) const { return (flags_ & flag) != 0; }
    // Sets or clears stored viewer flags (not kTypeAhead, which setTypeAhead keeps).
    void setViewerFlag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    int32_t getIndent() const { return indent_; }
    int32_t getRowHeight() const { return rowHeight_; }
    int32_t getLeftMargin() const { return leftMargin_; }
    int32_t getTopMargin() const { return topMargin_; }
    void setMargins(int32_t left, int32_t top);
    // Not referenced; null when none.
    GTreeEntry* getFocus() const { return focus_; }
    GTreeSelection* getTreeSelection();

    GSelection* createSelection() override;
    void onChanged(CmObject* changedObject, int32_t message) override;
    void onFocusGained() override;
    void onFocusLost() override;
    bool attached(UView* parent) override;
    // With type-ahead on, the type-ahead finder first; then arrow, page, Home, End, "+" and "-"
    // keys move the focus and the selection.
    bool keyDown(const UKeyCode& key) override;
    // Sets or clears kTypeAhead and makes or lets go of the type-ahead finder.
    void setTypeAhead(bool on);
    // Null while type-ahead is off. Not retained.
    UKeySelector* getTypeAheadFinder() const { return finder_; }
    // "Interpret" and "CanInterpret" of the selection and delete commands.
    int64_t notify(FMessage* message) override;

    // Opens or closes the row under the point (the viewer's coordinates) when the point lies on
    // its expand box; false otherwise.
    virtual bool expandClickAt(const UPoint& point) { return false; }
    // Moves to the focus entry's parent.
    virtual bool selectParent() { return false; }
    // The Left and Right keys.
    virtual bool stepHorizontal(bool left) { return false; }
    // The "+" and "-" keys.
    virtual bool expandFocus(bool expand) { return false; }
    // The Return key on the focus entry.
    virtual bool openFocus() { return false; }
    // Removes the selected entries (the root excepted) through the tree's commands, or directly
    // under an immediate parent, and selects the row where they were. False when nothing was
    // selected.
    bool deleteSelection();
    // A folder entry "New Folder" under the parent, made by an undoable "Create Folder" action;
    // its row is shown, selected alone, and its rename starts. False when no entry was made or
    // it has no row to rename in.
    bool createFolder(GTreeEntry* parent);

    // Scrolls the row into view (scroll), selects it exclusively (select) or only focuses it.
    virtual bool showRow(const TreeRowRef& row, bool scroll, bool select);
    // Without an entry: clears the focus (redrawing its row first when redrawOld). False when the
    // entry has no row.
    virtual bool showEntry(GTreeEntry* entry, bool redrawOld, bool scroll, bool select);
    virtual void selectAll(bool select);
    virtual void invertSelection();
    virtual void redrawRow(const TreeRowRef& row) = 0;
    virtual void redrawEntry(GTreeEntry* entry, int32_t index);
    virtual void invalidateEntry(GTreeEntry* entry);
    virtual void getContentSize(URect& rect) = 0;
    // Positioned on the first row; the caller deletes it.
    virtual GTreeIterator* newRowIterator() = 0;
    // The rectangle of the row's icon and title; false when the entry has no title.
    virtual bool getRowRect(const TreeRowRef& row, URect& rect) = 0;
    virtual int32_t countRows() = 0;
    virtual int32_t rowTop(int32_t index) const = 0;
    virtual int32_t rowAt(int32_t y) const = 0;
    virtual bool selectRow(const TreeRowRef& row, const URect& rect, bool exclusive) = 0;
    virtual bool deselectRow(const TreeRowRef& row, const URect& rect) = 0;

    // Completes a row reference from its entry or, without one, from its index; false when the
    // entry is not visible or the index lies past the last row.
    bool findRow(TreeRowRef& row);
    // -1 when the entry has no row.
    int32_t rowIndexOf(GTreeEntry* entry);
    // The informer's filter, and folders only unless showLeaves.
    bool isRowEntry(GTreeEntry* entry) const;
    // Selects, extends (Shift) or toggles (Control) the row under the point; with kFollow and
    // unless noDragSelect it then follows the pressed pointer over the rows. With kDragStarted
    // the press starts a drag: a selected entry is not toggled off and no pointer is followed.
    // True when the pointer ended on another row than the one pressed.
    enum class ClickDrag
    {
        kFollow,
        kNone,
        kDragStarted,
    };
    bool clickSelect(const UPoint& point, ClickDrag drag = ClickDrag::kFollow);
    // Tells the window that the viewer was activated (notifyActivate): its change handler gets a
    // value of tag 1 that is on, with message 1. False without a window.
    bool notifyActivation();
    // Selects (exclusively unless multiSelect) or deselects the row; false when there is none.
    bool setRowSelected(int32_t index, bool select);
    bool selectEntries(const std::vector<GTreeEntry*>& entries, bool scroll, bool replace);
    bool scrollToRow(int32_t index);
    // 20 where the entry shows an icon, else 0.
    int32_t iconWidth(GTreeEntry* entry);
    // The entry's icon image (not referenced); null when the informer gives none.
    UBitmap* iconImage(GTreeEntry* entry);
    // The title measured in the informer's font; 0 without a title.
    int32_t titleWidth(GTreeEntry* entry);
    // The viewer's frame becomes the larger of the needed size and its container's size.
    void updateContentSize(bool recompute, bool withHeight);
    // An entry's change of the informer's kind: a recollected entry refits the content; a
    // redraw repaints the whole view after a refit or a resort, else the entry's row.
    void refreshEntryRow(GTreeEntry* entry, int32_t message);

    // The columns the rows are drawn in (retained; null: one column over the whole width), whose
    // changes the viewer hears. The titles fill the first visible column; the informer draws the
    // cells of the later ones.
    void setColumnList(UColumnList* columns);
    UColumnList* getColumnList() const { return columns_; }
    // The visible column (its number) at x of the viewer; -1 without columns or beside them.
    int32_t columnAtX(int32_t x) const;

    // In-place renaming: a text field over the entry's title in its row (rowRect); Return or the
    // loss of the focus commits a changed title, Escape leaves it. False when the entry is not
    // editable, the informer does not let its object be renamed, or it has no title.
    bool renameEntry(GTreeEntry* entry, const URect& rowRect);
    // The same over the entry's visible row; false when it has none.
    bool renameEntry(GTreeEntry* entry);
    // Whether a rename of the entry can start: it is editable, the informer lets its object be
    // renamed and it has a title. Changes nothing.
    bool canStartRename(GTreeEntry* entry);
    // Ends the open edit (a title typed so far is committed) and places the control in its
    // place, taking over the caller's reference; null only ends the edit.
    void setEditControl(UView* control);
    // A cell edit of the informer (from its cellClicked): ends any edit in progress, keeps the
    // rectangle and the state and places the control, taking over the caller's reference. When
    // the user changed the control's value, its removal hands the value to the informer's
    // setCellValue with the clicked entry and column and this rectangle.
    void startEdit(UView* control, const URect& rect, int32_t state);
    // Not referenced; null while no edit is open.
    UView* getEditControl() const { return editControl_; }
    // Informer flag 0x1 forbids in-place editing of titles.
    bool allowsRenaming() const;

    // Drag and drop as a target. The target entry follows the pointer (the informer's
    // highlighted entry, drawn as the drop target): the row under it, else, unless
    // exactDropTarget, the nearest row above that takes the drop; before the first or after the
    // last row the root. True while a row takes the drag.
    bool dragOver(const UPoint& point, UDragPack* pack) override;
    bool dragLeave(const UPoint& point, UDragPack* pack) override;
    // The entry a drop goes to: the informer's highlighted entry. Not referenced; null for none.
    virtual GTreeEntry* getDropTarget();
    // With hoverFeedback the informer hears the entry, row and column under the pointer, and
    // none (null, -1, -1) when it leaves the rows; no further tracking while an edit is open.
    bool mouseEntered(const UPoint& point) override { return true; }
    bool mouseMoved(const UPoint& point) override;
    bool mouseExited(const UPoint& point) override;
    // 0 nothing dropped, 1 moved, 2 copied or inserted. Entries of this viewer move (or are
    // copied by the informer) under the target through the tree's move commands; objects from
    // elsewhere are inserted through the tree's insert commands, both undoable.
    int32_t drop(const UPoint& point, UDragPack* pack) override;

protected:
    ~GTreeViewerBase() override;

    // The rename field over the row: past the icon, two pixels taller on each side.
    virtual URect renameRect(GTreeEntry* entry, const URect& rowRect);
    // The text typed into the rename field becomes the entry's title: the informer must accept it
    // for an entry with an object; a sorted tree re-sorts the entry.
    void commitRename(const ConstString& text);
    // The edit control or its value announced a change.
    bool editControlChanged(CmObject* changedObject, int32_t message);
    // "ResetEditControl" with the control's "Tag": the edit ends ("Canceled" above 0 reverts).
    bool resetEditControl(FMessage* message);

    // The modifiers the controller holds now; 0 without a controller.
    static uint32_t heldModifiers();
    // Whether the press being handled begins a double click; waits for a second press up to the
    // double-click time.
    static bool isDoubleClick();
    // Whether the entry may be dragged out: editable, and the informer allows drags (flag 0x4).
    bool canDragEntry(const GTreeEntry* entry) const;
    // A drag of the selection out of the viewer, run to its end.
    void startDrag();
    // The objects a drag carries: this viewer's selection, the drag's "GSelection", else its
    // objects from the last to the first.
    void collectDraggedObjects(UDragPack* pack, std::vector<CmObject*>& objects);
    // The entry that would take the drop at the point; null for none. The root when the point
    // lies before the first or after the last row and the root takes it.
    GTreeEntry* findDropTarget(const UPoint& point, const std::vector<CmObject*>& objects, bool& onRow);
    // Whether the entry takes a drop of at least one of the objects.
    bool takesDrop(GTreeEntry* entry, const std::vector<CmObject*>& objects);
    // Makes the entry the drop target (null: none), redrawing both rows.
    void setDropTarget(GTreeEntry* entry, UDragPack* pack);
    // Performs the commands as one action with the title through the edit controller's history,
    // else the global one.
    void performTreeAction(GAction* action, const char16_t* title);
    // Puts the objects the informer makes of them under the target: directly under an immediate
    // target, else through the tree's insert commands as the action "Insert". False when the
    // informer made none.
    bool insertObjects(GTreeEntry* target, const std::vector<CmObject*>& objects);
    // "Copy": the selected objects onto the clipboard. "Paste": the clipboard's objects that
    // the tree accepts under the focus entry, from the last to the first.
    bool copySelection();
    bool pasteIntoFocus(bool perform);

    // Shows the row at the index with scrolling and exclusive selection; false without one.
    bool showRowAt(int32_t index);
    bool moveVertically(uint8_t keyType, uint32_t modifiers);
    int32_t commandAnswer(const ConstString& category, const ConstString& name, bool interpret);

    // "Entry Selected" with the viewer and the entry to the window, with the GViewer option 0x10.
    void sendEntrySelected(GTreeEntry* entry);

    // Runs f with the selection's notifications suspended, restoring them afterwards.
    template <class F>
    void withSelectionSuspended(F&& f)
    {
        GTreeSelection* selection = getTreeSelection();
        bool was = selection->notifies();
        selection->setNotify(false);
        f(selection);
        if (was)
            selection->setNotify(true);
    }
    void setFocus(GTreeEntry* entry) { focus_ = entry; }
    // The icon and the title of the entry in the cell, with its selection band and, when
    // focusFrame, the focus frame.
    void drawEntryCell(UDrawPort& port, const URect& cell, GTreeEntry* entry, bool focusFrame);
    // The entry's icon with its left edge at x in the row from top; nothing without one.
    void drawEntryIcon(UDrawPort& port, int32_t x, int32_t top, GTreeEntry* entry);
    // The selected-row highlights (kRowHighlight) and the lines under the rows (kRowLines) of
    // the first rows that the update rectangle reaches.
    void drawRowBands(UDrawPort& port, const URect& update, int32_t rows);
    // Whether the tree still holds the entry.
    bool treeContains(const GTreeEntry* entry) const;
    // Ends an open edit of an entry below the given one (or of that entry itself, withEntry)
    // while the entry still exists, committing a typed text, and forgets the edited entry.
    void endEditBelow(const GTreeEntry* entry, bool withEntry);

    int32_t indent_ = 20;
    int32_t rowHeight_ = 16;
    GTreeInformer* informer_;
    uint32_t flags_ = 0;
    GTreeEntry* focus_ = nullptr;
    int32_t leftMargin_ = 6;
    int32_t topMargin_ = 6;
    int32_t copyModifiers_ = 4;
    int32_t otherModifiers_ = 0;
    UColumnList* columns_ = nullptr;
    // The entry and column being edited, the edit state (-1000 while a rename is open) and the
    // field's rectangle; the row pressed last (-1 when none).
    GTreeEntry* editEntry_ = nullptr;
    int32_t editColumn_ = -1;
    int32_t editState_ = -1;
    URect editRect_;
    int32_t clickedRow_ = -1;

private:
    // Removes the open control (committing a typed text first) and gives the focus back.
    void removeEditControl();

    UView* editControl_ = nullptr; // a child while an edit is open
    UValue* editValue_ = nullptr;  // the control's value, whose controller is this viewer
    bool placingControl_ = false;
    // The control's value as placed: a removal that finds another value, unless the edit was
    // cancelled, hands it to the informer's setCellValue.
    String editPlacedText_;
    bool editCanceled_ = false;
    // The rows as the type-ahead finder walks them: the focus row (or row 0) first, then on,
    // wrapping to row 0; an untitled row ends the walk.
    class TypeAheadTarget final : public IKeySelectorClient
    {
    public:
        explicit TypeAheadTarget(GTreeViewerBase& viewer) : viewer_(viewer) {}
        bool getCurrent(int32_t& index, int32_t& column, String& text) override;
        bool getNext(int32_t& index, int32_t column, String& text) override;
        void select(int32_t index, int32_t column) override;

    private:
        // The row's title into text; false when the row has none.
        bool titleOf(int32_t index, String& text);

        GTreeViewerBase& viewer_;
    };

    TypeAheadTarget typeAheadTarget_{*this};
    UKeySelector* finder_ = nullptr; // one reference while type-ahead is on
};

// The hierarchical viewer: rows are the expanded part of the tree, with a current folder that
// a folder viewer follows.
class GTreeViewer : public GTreeViewerBase
{
public:
    VORN_DECLARE_TYPE(GTreeViewer, GTreeViewerBase)

    // Constructor flags: as the stored ones, bit 0 meaning hideLeaves.
    GTreeViewer(const URect& frame, GTreeInformer* informer, uint32_t flags);

    void onChanged(CmObject* changedObject, int32_t message) override;
    bool showEntry(GTreeEntry* entry, bool collapseOld, bool scroll, bool select) override;
    void selectAll(bool select) override;
    void redrawRow(const TreeRowRef& row) override;
    void getContentSize(URect& rect) override;
    GTreeIterator* newRowIterator() override;
    bool getRowRect(const TreeRowRef& row, URect& rect) override;
    int32_t countRows() override;
    int32_t rowTop(int32_t index) const override { return index * rowHeight_ + topMargin_; }
    int32_t rowAt(int32_t y) const override { return (y - topMargin_) / rowHeight_; }
    bool selectRow(const TreeRowRef& row, const URect& rect, bool exclusive) override;
    bool deselectRow(const TreeRowRef& row, const URect& rect) override;
    // The background, the row bands and lines, the connectors, expand boxes, icons and titles of
    // the rows that meet the rectangle, then the child views.
    bool drawSubViews(const URect& rect) override;
    // Selects, extends or toggles the clicked row, or opens and closes it at its expand box or
    // by a double click in the main column (unless the informer opens the entry's cell there);
    // a click beside the rows clears the selection unless keepSelection.
    bool mouseDown(const UPoint& point) override;
    // The area left of a row's icon where the expand box sits, two pixels larger on every side.
    bool hitsExpandBox(const TreeRowRef& row, const UPoint& point);
    // On the row's expand box: opens or closes the row; an open row holding the focus becomes the
    // focus, the only selected entry and the current folder first. False beside the box.
    bool expandClick(const TreeRowRef& row, const UPoint& point);
    bool expandClickAt(const UPoint& point) override;
    bool selectParent() override;
    bool stepHorizontal(bool left) override;
    bool expandFocus(bool expand) override;
    // Unless allExpanded or on the root: opens or closes the focus entry; false when it has
    // nothing to open.
    virtual bool toggleFocusExpanded();
    // The informer may open the focus entry's main cell; else its rename starts when renaming is
    // allowed; else the entry opens or closes.
    bool openFocus() override;
    // "ContextMenu" after a right click: the viewer takes the keyboard and a row that is not
    // selected is clicked first; the message goes on to whoever builds the menu (0).
    int64_t notify(FMessage* message) override;

    // Not referenced; null when none.
    GTreeEntry* getCurrentFolder() const { return currentFolder_; }
    // Makes the entry the current folder, the focus and the only selected entry, collapsing the
    // old folder's path unless keepOldPath.
    void setCurrentFolder(GTreeEntry* entry, bool keepOldPath);
    void expandAll(bool expand);
    // Finds the entries of the objects and selects exactly them, expanding their ancestors;
    // false when no entry was found.
    bool selectObjects(const std::vector<CmObject*>& objects, bool collapseFirst);
    bool scrollToEntry(GTreeEntry* entry, bool withChildren);
    // The x of an entry's icon at a depth.
    int32_t entryX(int32_t depth) const { return depth * indent_ + leftMargin_; }
    // Visible descendant rows of an expanded entry; 0 for a collapsed one.
    int32_t countVisibleDescendants(GTreeEntry* entry);

protected:
    ~GTreeViewer() override = default;

    // Widened to the title plus 5, to the visible width (fewer than two columns) or the main
    // column's right edge, and to at least 60 pixels.
    URect renameRect(GTreeEntry* entry, const URect& rowRect) override;

private:
    void expandAncestors(GTreeEntry* entry);
    void collapseAncestors(GTreeEntry* entry);
    void setCurrentFolderFlag(GTreeEntry* entry);
    void handleEntryChange(GTreeEntry* entry, int32_t message);
    void drawExpandBox(UDrawPort& port, int32_t x, int32_t y, bool expanded);
    // The informer's cells of the columns after the first, for the row between top and bottom.
    void drawColumnCells(UDrawPort& port, const URect& update, GTreeEntry* entry, int32_t top, int32_t bottom);

    GTreeEntry* currentFolder_ = nullptr;
    // The re-collected entry that held the current folder: it becomes the current folder once
    // the informer tells that the collection is done. Not referenced.
    GTreeEntry* pendingFolder_ = nullptr;
};

} // namespace vorn
