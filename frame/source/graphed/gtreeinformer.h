// GTreeInformer, what a tree knows of its data objects (titles, children, permissions) and the
// list of viewers it tells of changed entries; GTreeObjectsInformer, several informers as one.
#pragma once

#include "base/fstring.h"
#include "base/fobject.h"
#include "gui/graphics/ucolor.h"

#include <cstdint>
#include <vector>

namespace vorn {

class GTree;
class GTreeEntry;
class GTreeSelection;
class UBitmap;
class UBrush;
class UColumnList;
class UDrawPort;
class UFont;
class URect;
class UScheme;
class UValue;
struct UKeyCode;

// Every kind of tree derives its own informer; the base answers each question with a neutral
// default. GUI thread only.
class GTreeInformer : public CmObject
{
public:
    VORN_DECLARE_TYPE(GTreeInformer, CmObject)

    enum Flags : int32_t
    {
        kMovesRefused = 0x4,
        // The viewers open no cells and start no renames.
        kReadOnly = 0x10,
    };
    // Messages of updateEntry to the viewers.
    static constexpr int32_t kMsgRedraw = 0x100;
    static constexpr int32_t kMsgRecollected = 0x200;
    // Options of getChildren and getChildEntries.
    static constexpr int32_t kInvertSort = 0x2;
    static constexpr int32_t kKeepOrder = 0x4;

    // No tree, flags 2.
    GTreeInformer();
    // Holds a reference on the tree and installs itself when the tree has no informer yet.
    GTreeInformer(GTree* tree, int32_t flags = 2);

    virtual FString getTitle(CmObject* object) { return FString(); }
    virtual bool renameEntry(GTreeEntry* entry, const ConstString& text) { return false; }
    // Positive when answered (the icon, not referenced, may stay null; viewers reserve icon space
    // for 1), 0 when not answered, negative for no icon at all.
    virtual int32_t getObjectIcon(CmObject* object, bool open, UBitmap*& icon)
    {
        icon = nullptr;
        return 0;
    }
    virtual bool getEntryIcon(GTreeEntry* entry, bool open, UBitmap*& icon)
    {
        icon = nullptr;
        return false;
    }
    // A key the viewer does not use itself, with the viewer's focus entry; true when handled.
    virtual bool handleKey(GTreeEntry* entry, CmObject* viewer, const UKeyCode& key) { return false; }
    virtual bool hasChildren(CmObject* object, GTreeEntry* parent) { return false; }
    // Whether the entry is shown (iterator filter 0x20).
    virtual bool filter(GTreeEntry* entry) { return true; }
    // Appends the children (not referenced for the caller) and may set options.
    virtual bool getChildren(CmObject* object, std::vector<CmObject*>& children, int32_t& options) { return false; }
    virtual bool getChildEntries(GTreeEntry* entry, std::vector<CmObject*>& children, int32_t& options)
    {
        return false;
    }
    // -1: unknown.
    virtual int32_t countChildren(CmObject* object, bool foldersOnly) { return -1; }
    virtual bool canAddObjects(const std::vector<CmObject*>& objects) { return false; }
    virtual bool removeObjects(const std::vector<CmObject*>& objects, CmObject* parent) { return true; }
    virtual bool moveObjects(const std::vector<CmObject*>& objects, CmObject* oldParent, CmObject* newParent)
    {
        return true;
    }
    // The entry or its object, the target entry or its object. Asked for drops with a null
    // object first: whether the target takes drops at all.
    virtual bool canMove(CmObject* what, CmObject* target) { return false; }
    // Drops and pastes: the informer may move or copy the objects under the target itself
    // (true when it did), insert dropped objects itself (non-zero: handled) and turns the
    // dropped objects into those to insert (the base takes each as it is).
    virtual bool moveObjectsTo(const std::vector<CmObject*>& objects, GTreeEntry* target) { return false; }
    virtual bool copyObjectsTo(const std::vector<CmObject*>& objects, GTreeEntry* target) { return false; }
    virtual int32_t dropData(const std::vector<CmObject*>& objects, GTreeEntry* target, CmObject* drag) { return 0; }
    virtual bool collectDragObjects(const std::vector<CmObject*>& source, std::vector<CmObject*>& result)
    {
        result.insert(result.end(), source.begin(), source.end());
        return true;
    }
    virtual bool canRemove(CmObject* object) { return true; }
    // The viewer's Delete: 1 when the informer deleted the objects itself, another non-zero
    // answer ends the command, 0 lets the viewer remove the entries.
    virtual int32_t deleteObjects(const std::vector<CmObject*>& objects) { return 0; }
    virtual bool canRename(CmObject* object) { return true; }
    virtual int32_t getMainColumn() { return 0; }
    using CmObject::compare;
    // An entry with children first; else the titles in natural order, ignoring case.
    virtual int32_t compare(const GTreeEntry* a, const GTreeEntry* b);
    virtual void onHover(GTreeEntry* entry, int32_t row, int32_t column) {}
    virtual CmObject* getDisplayObject(CmObject* object) { return object; }
    virtual GTree* getTree() const { return tree_; }
    // The viewer's selection changed.
    virtual void onSelectionChanged(CmObject* viewer) {}
    // A folder viewer keeps its selection and focus through a re-collection of its folder's
    // children: before it, saveSelection puts into the list what identifies the selected entries
    // and getFocusKey what identifies the focus entry (null: the viewer keeps the row number);
    // after it, findFocusEntry gives the entry to focus in the folder and restoreSelection
    // selects again what the list names.
    virtual void saveSelection(const GTreeSelection& selection, std::vector<IPtr<CmObject>>& list) {}
    virtual IPtr<CmObject> getFocusKey(GTreeEntry* focus) { return IPtr<CmObject>(); }
    virtual GTreeEntry* findFocusEntry(CmObject* key, GTreeEntry* folder) { return nullptr; }
    virtual void restoreSelection(GTreeEntry* folder, GTreeSelection& selection,
                                  const std::vector<IPtr<CmObject>>& list)
    {
    }

    // Columns. The first column shows the titles and is drawn by the viewer; the informer adds
    // its columns to the list and draws and answers clicks for the cells of the later ones.
    // Each answers false when the informer has no columns or does not handle that cell.
    virtual bool setupColumns(UColumnList& columns) { return false; }
    // The columns a folder viewer shows for a folder: the folder's object, or the folder entry
    // where it has none. True when the informer filled the list.
    virtual bool getColumns(CmObject* object, UColumnList& columns, bool forFolder) { return false; }
    virtual bool drawCell(UDrawPort& port, const URect& cell, GTreeEntry* entry, int32_t column) { return false; }
    virtual bool cellClicked(GTreeEntry* entry, int32_t column, CmObject* viewer) { return false; }
    // Whether a click in the column selects its row (and may drag or rename the entry there);
    // a click in a column that does not select goes to its cell alone.
    virtual bool isColumnEditable(int32_t column) { return true; }
    // An edit control placed in a cell closed with a value the user changed: the informer takes
    // the value for the entry's column; rect is where the control lay. True when taken.
    virtual bool setCellValue(GTreeEntry* entry, int32_t column, UValue* value, const URect& rect)
    {
        return false;
    }
    // A click on the entry's expander box; true when handled, else the viewer opens or closes
    // the entry.
    virtual bool onExpanderClick(GTreeEntry* entry) { return false; }

    // The font the viewers measure and draw titles with: the own font, else one process-wide
    // default. Valid until the next setFont.
    const UFont& getFont() const;
    // Holds a reference on the font and releases the previous one; null restores the default.
    void setFont(UFont* font);

    // The colours the viewers draw with, by role.
    enum ColorRole : int32_t
    {
        kBackgroundColor = 0,
        kSelectionColor = 1,
        kTextColor = 2,
        kDropTargetColor = 3,
        kLineColor = 4,
        kGridColor = 5,
        kColumnLineColor = 6,
        kFolderColor = 7,
        kSelectedTextColor = 8,
        kSelectedRowColor = 9,
        kColorCount = 10,
    };
    // A role outside the range answers the text colour.
    const UColor& getColor(int32_t role) const;
    // Nothing for a role outside the range.
    void setColor(int32_t role, const UColor& color);
    // The icons the viewers show for folder entries the informer gives no icon for; each is
    // held with a reference, null for none.
    void setFolderIcons(UBitmap* closed, UBitmap* open);
    UBitmap* getFolderIcon(bool open) const { return open ? openFolderIcon_ : closedFolderIcon_; }
    // The images of the expander box, each held with a reference; the viewers draw the box
    // themselves unless both are set.
    void setExpanderImages(UBitmap* collapsed, UBitmap* expanded);
    UBitmap* getExpanderImage(bool expanded) const { return expanded ? expandedImage_ : collapsedImage_; }
    // The brush the viewers fill with: the own brush, else the scheme's brush 28. Valid until
    // the brush is replaced.
    const UBrush& getBrush() const;
    // Holds a reference on the brush and releases the previous one; null restores the default.
    void setBrush(UBrush* brush);
    // A brush of that colour becomes the own brush.
    void setBrushColour(const UColor& colour);
    // The colours, brush, font, folder icons and expander images back to their defaults.
    void resetStyle();

    int32_t getInformerFlags() const { return flags_; }
    void setInformerFlags(int32_t flags) { flags_ = flags; }
    bool refusesMoves() const { return (flags_ & kMovesRefused) != 0; }
    GTreeEntry* getHighlighted() const { return highlighted_.get(); }
    // Held while highlighted, so that an entry freed by a new collection leaves no address a
    // new entry could take: it is told apart from the entries the tree holds.
    void setHighlighted(GTreeEntry* entry);

    // Viewers attach in their construction and detach when destroyed; not owned. They are told
    // of a changed entry through their onChanged (the entry, the update messages).
    void attachViewer(CmObject* viewer);
    void detachViewer(CmObject* viewer);
    int32_t countViewers() const { return int32_t(viewers_.size()); }
    CmObject* viewerAt(int32_t index) const;

    // Re-sorts or re-collects the entry (or the entry of the object) and tells the viewers;
    // nothing when the object is in no entry.
    void updateEntry(CmObject* target, bool redraw, bool recollect);
    // Tells the viewers that the entry's children are about to be released and collected anew,
    // so that they let go of the focus, folder and selected entries below it; a highlighted
    // drop target below it is cleared.
    void announceRecollection(GTreeEntry* entry);
    // Tells the viewers that the entry is about to leave its parent, so that they let go of it
    // and of what is below it, and only of that; a highlighted drop target there is cleared.
    void announceLeaving(GTreeEntry* entry);

    // The first entry object, from the entry up through its parents, of that class.
    CmObject* findOwnerOfType(GTreeEntry* entry, const char* className) const;
    // The same from the parent entry of the entry that holds an equal object; null when none.
    CmObject* findOwnerOfObjectType(const CmObject* object, const char* className) const;
    // From every attached viewer (or only the given one) with a selection: mode 0 the selected
    // entries' objects, any other mode the selected items that are not tree entries. Items in
    // the result already are skipped; true when the result grew.
    bool collectSelection(std::vector<CmObject*>& result, int32_t mode, CmObject* onlyViewer) const;

    // Gives the mark to the entry and to all of its descendants, collecting collapsed children.
    void markSubtree(GTreeEntry* entry, bool marked);

protected:
    ~GTreeInformer() override;

    // The check mark of a marked entry in its cell: 30 x 8 pixels, centred vertically, in the
    // scheme's colour 10.
    static void drawMarkCell(UDrawPort& port, const URect& cell, const GTreeEntry* entry);
    // A click on a mark cell: the entry's mark toggles and its subtree takes the new mark; with a
    // modifier key held, the whole tree does. The viewer is redrawn.
    void toggleMarks(GTreeEntry* entry, CmObject* viewer);

private:
    // Tells every viewer of the entry (message 0) while the entry carries the flag.
    void tellViewersWhileFlagged(GTreeEntry* entry, uint16_t flag);

    GTree* tree_ = nullptr;
    UFont* font_ = nullptr;
    UBrush* brush_ = nullptr;
    UBitmap* closedFolderIcon_ = nullptr;
    UBitmap* collapsedImage_ = nullptr;
    UBitmap* expandedImage_ = nullptr;
    UBitmap* openFolderIcon_ = nullptr;
    IPtr<GTreeEntry> highlighted_;
    int32_t flags_ = 2;
    UColor colors_[kColorCount];
    // The colour scheme current when the informer was made: its colours are the defaults.
    IPtr<UScheme> scheme_;

    void setDefaultColors();
    std::vector<CmObject*> viewers_;
};

// Asks its members in order of adding; owns them.
class GTreeObjectsInformer : public GTreeInformer
{
public:
    VORN_DECLARE_TYPE(GTreeObjectsInformer, GTreeInformer)

    GTreeObjectsInformer() = default;
    explicit GTreeObjectsInformer(GTree* tree) : GTreeInformer(tree) {}

    // Takes over the caller's reference; false for null.
    bool addInformer(GTreeInformer* informer);

    FString getTitle(CmObject* object) override;
    bool renameEntry(GTreeEntry* entry, const ConstString& text) override;
    // The first member's answer above 0 with its icon; else 0 and no icon.
    int32_t getObjectIcon(CmObject* object, bool open, UBitmap*& icon) override;
    // The first member that answers with an icon; else false and no icon.
    bool getEntryIcon(GTreeEntry* entry, bool open, UBitmap*& icon) override;
    bool getColumns(CmObject* object, UColumnList& columns, bool forFolder) override;
    bool drawCell(UDrawPort& port, const URect& cell, GTreeEntry* entry, int32_t column) override;
    // Needs an entry and a viewer.
    bool cellClicked(GTreeEntry* entry, int32_t column, CmObject* viewer) override;
    bool hasChildren(CmObject* object, GTreeEntry* parent) override;
    bool filter(GTreeEntry* entry) override { return true; }
    bool getChildren(CmObject* object, std::vector<CmObject*>& children, int32_t& options) override;
    int32_t countChildren(CmObject* object, bool foldersOnly) override;
    bool canRename(CmObject* object) override;
    bool setCellValue(GTreeEntry* entry, int32_t column, UValue* value, const URect& rect) override;

protected:
    ~GTreeObjectsInformer() override;

private:
    std::vector<GTreeInformer*> members_;
};

} // namespace vorn
