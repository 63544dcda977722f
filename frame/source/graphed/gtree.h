// GTree, the model behind every tree and list view: GTreeEntry nodes that hold a data object or
// a name, children collected lazily from the tree's informer, and GTreeIterator, the depth-first
// walk with filter flags.
#pragma once

#include "base/fstring.h"
#include "collect/cmilinkedlist.h"

#include <cstdint>
#include <vector>

namespace vorn {

class CmObjectFilter;
class FAttributes;
class GTree;
class GTreeInformer;

// An entry sits directly in its parent's child list. GUI thread only.
class GTreeEntry : public CmIDLink
{
public:
    VORN_DECLARE_CMCLASS(GTreeEntry, CmIDLink)

    enum Flags : uint16_t
    {
        kOwnsObject = 0x0001,
        kSorted = 0x0002,
        // Set and cleared only by the informer that shows marks (the key-commands tree's "Store").
        kMarked = 0x0004,
        kOpenedAsFolder = 0x0008,
        kOpen = 0x0010,
        kEditable = 0x0020,
        kAcceptsChildren = 0x0040,
        kCollected = 0x0100,
        kMayHaveChildren = 0x0200,
        kDependent = 0x0400,
        kStoredChildren = 0x0800,
        kResorted = 0x1000,
        kRecollecting = 0x2000,
        kLeaving = 0x4000,
    };
    static constexpr uint16_t kNewEntryFlags = kMayHaveChildren | kAcceptsChildren | kEditable;

    // An empty entry with the new-entry flags.
    GTreeEntry();
    // Flags derive from the tree's; with an object the entry owns it as the tree's flags say
    // (tree flag 2 adds a reference, tree flag 1 takes over the caller's).
    GTreeEntry(GTree* tree, const ConstString& name, CmObject* object, CmObject* parent);
    GTreeEntry(const GTreeEntry&) = delete;
    GTreeEntry& operator=(const GTreeEntry&) = delete;

    bool isEqual(const CmObject* other) const override;
    // A change of the entry's object, in a tree with kEntriesAreDependents and an informer:
    // the informer's updateEntry re-sorts or collects the entry anew. When the object is
    // destroyed (kMsgDestroyed) the entry lets go of it, also out of every tree; in such a tree
    // the viewers are told that the parent is collected anew, the entry leaves its parent and
    // the parent is collected anew in its place; the root only lets go of it.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "DataObject", "Flags", "Name" (when not empty), one "SubEntries" object per child when
    // the children are stored (not collected from the informer, or stored data) and "ID".
    bool store(FAttributes& attributes) const override;
    // The object (held with a reference), flags, name, ID and the stored children; children
    // that were collected and are no stored data come back not collected and closed. A child
    // that already sits in another tree is passed over.
    bool restore(const FAttributes& attributes) override;
    // The binary form: object, int16 flags, int32 child count (0 when the children are not
    // stored) and the children, the name as an archived string, int32 ID. Reading refuses
    // class version 0 and a failed stream; version 1 holds the children as one archived list
    // in place of the count and the entries; an unreadable child is passed over, except that
    // a child record (or that list's record) of negative size ends the list and the entry,
    // which then succeeds without a name and ID (the archive's result stays that error); an
    // object record of negative size fails the entry; the ID is read from version 3 on.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

    int32_t getID() const { return id_; }
    void setID(int32_t id) { id_ = id; }
    CmObject* getObject() const { return object_; }
    CmObject* getParent() const { return parent_; }
    void setParent(CmObject* parent) { parent_ = parent; }
    GTreeEntry* getParentEntry() const;
    GTree* getTree() const;
    uint16_t getFlags() const { return flags_; }
    bool hasFlag(uint16_t flag) const { return (flags_ & flag) != 0; }
    // Changes the bits alone: no reference or dependency follows.
    void setFlag(uint16_t flag, bool on) { flags_ = uint16_t(on ? (flags_ | flag) : (flags_ & ~flag)); }

    // Only entries without object have a name of their own; false for object entries.
    const FString& getName() const { return name_; }
    bool setName(const ConstString& name);

    bool hasSubEntries() const { return subEntries_ && subEntries_->count() > 0; }
    bool hasChildren() const { return hasSubEntries() || hasFlag(kMayHaveChildren); }
    int32_t countSubEntries(bool recursive = false) const;
    // Children that hold an object (that may have children); recursive descends only into
    // children that have children.
    int32_t countObjectEntries(bool recursive = false) const;
    int32_t countFolderEntries(bool recursive = false) const;
    GTreeEntry* getSubEntry(int32_t index) const;
    GTreeEntry* getFirstSubEntry() const;
    GTreeEntry* getLastSubEntry() const;
    int32_t getDepth() const;
    GTreeEntry* findSubEntryOf(const CmObject* object) const;
    bool containsEntry(const GTreeEntry* entry, bool recursive) const;
    // A child (or descendant) whose object isEqual the given one.
    bool containsObject(const CmObject* object, bool recursive) const;

    int16_t getSortKey() const { return sortKey_; }
    void setSortKey(int16_t key) { sortKey_ = key; }
    int32_t getSortColumn() const { return sortKey_ < 0 ? -sortKey_ - 1 : sortKey_ - 1; }
    int16_t getVisibleRowCount() const { return visibleRowCount_; }
    void setVisibleRowCount(int16_t count) { visibleRowCount_ = count; }
    // -1 on this entry and on every ancestor.
    void invalidateRowCount();

    // A new child (index -1: at the end, or at its sorted place in a sorted entry); null when the
    // index lies beyond the children.
    GTreeEntry* addSubEntry(GTree* tree, const ConstString& name, CmObject* object, int32_t index);
    // Makes this entry the existing entry's parent; takes a reference of its own.
    bool insertSubEntry(GTree* tree, GTreeEntry* entry, int32_t index);
    // Unlinks the child and releases this entry's reference on it.
    bool removeSubEntry(GTreeEntry* child);
    // Clears the collected flag and releases the children.
    void collapse();
    void sortSubEntries(GTree* tree);
    void resortSubEntry(GTree* tree, GTreeEntry* child);
    void reverseOrder();

protected:
    ~GTreeEntry() override;

private:
    bool insertSorted(GTree* tree, GTreeEntry* entry);
    void releaseChildren();
    // Stops depending on the object and releases it as the flags say.
    void letGoOfObject();
    // Takes over the object read or restored (the entry then owns it) and the flags.
    void takeObject(CmObject* object, uint16_t flags);
    // Appends a child read or restored, taking over the reference; false (released) for one
    // that already sits in a tree.
    bool adoptChild(CmObject* child);
    // The children of the oldest binary form, one archived list; false when the stream failed.
    // A list record whose size is lost leaves that error as the archive's result.
    bool readChildList(CmStreamContext& archive);
    // After reading: children collected from the informer and no stored data are collected
    // again later, closed; the folder mark is cleared.
    void settleReadFlags();
    CmIDLinkedList* ensureList();

    int32_t id_ = 0;
    CmObject* object_ = nullptr;
    CmIDLinkedList* subEntries_ = nullptr;
    CmObject* parent_ = nullptr;
    FString name_;
    int16_t visibleRowCount_ = -1;
    uint16_t flags_ = kNewEntryFlags;
    int16_t sortKey_ = 0;

    friend class GTree;
};

class GTree : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(GTree, CmObject)

    enum Flags : uint32_t
    {
        kTakesOverObjects = 0x1,
        kReferencesObjects = 0x2,
        kSortsChildren = 0x4,
        kEntriesAreDependents = 0x8,
        kChildrenAreData = 0x10,
        kModified = 0x100,
    };

    GTree() : GTree(ConstString(), nullptr, 0) {}
    GTree(const ConstString& title, CmObject* rootObject, uint32_t flags);
    GTree(const GTree&) = delete;
    GTree& operator=(const GTree&) = delete;

    // "Root" (when its children were not collected, or with kChildrenAreData) and "Flags"
    // without kModified; the tree is not modified afterwards.
    bool store(FAttributes& attributes) const override;
    // Needs a "Root" entry; the tree is not modified afterwards and counts IDs on from the
    // largest one read. False, with the tree unchanged, without a root entry.
    bool restore(const FAttributes& attributes) override;
    // The root (null when its children were collected, unless with kChildrenAreData) and the
    // int32 flags without kModified; once written, the tree is not modified. Reading keeps the
    // tree's root when the stream holds none.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

    uint32_t getFlags() const { return flags_; }
    bool hasFlag(uint32_t flag) const { return (flags_ & flag) != 0; }
    void setFlag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    bool isModified() const { return hasFlag(kModified); }

    GTreeEntry* getRoot() const { return root_; }
    void setRoot(CmObject* object);
    // Takes the other tree's root, last ID and flags; the other tree gets a fresh empty root
    // so that it stays usable. The root is opened and a deferred change is announced.
    bool takeOverRoot(GTree* other);
    // Not owned: the informer installs itself and removes itself when destroyed.
    GTreeInformer* getInformer() const { return informer_; }
    void setInformer(GTreeInformer* informer) { informer_ = informer; }
    int32_t nextID() { return ++lastID_; }
    int32_t getLastID() const { return lastID_; }

    // An entry without object: its name; otherwise the informer's title; empty without one.
    FString getTitle(const GTreeEntry* entry) const;
    // The titles from below stopAt (or the root) down to the entry, joined by the separator;
    // false when a title is missing.
    bool getPath(const GTreeEntry* entry, String& path, char16_t separator, const GTreeEntry* stopAt = nullptr) const;
    // Follows the titles of the path; without start the first must be the root's title.
    GTreeEntry* findByPath(const ConstString& path, char16_t separator, GTreeEntry* start = nullptr,
                           bool noExpand = false);

    GTreeEntry* addEntry(GTreeEntry* parent, CmObject* object, const ConstString& name = ConstString(),
                         int32_t index = -1);
    GTreeEntry* addFolder(GTreeEntry* parent, const ConstString& name, int32_t index = -1);
    bool insertEntry(GTreeEntry* parent, GTreeEntry* entry, int32_t index = -1);
    // Refused for the root and where the informer refuses.
    bool removeEntry(GTreeEntry* entry);
    bool removeObject(const CmObject* object);
    bool removeEqualObject(const CmObject* object);
    // All entries under one parent entry, none the root; the informer is asked once with the
    // objects of all of them. False, with nothing removed, otherwise.
    bool removeEntries(const std::vector<GTreeEntry*>& entries);
    // Needs an informer and an object on the parent: one entry per object at the end (or
    // sorted) when the informer's canAddObjects agrees; false when refused or empty.
    bool addEntries(GTreeEntry* parent, const std::vector<CmObject*>& objects);
    // Refused for entries without parent entry and where the informer refuses. When moved, the
    // entry that now shows the object (another one where the new parent was collected anew)
    // goes to movedTo if given.
    bool moveEntry(GTreeEntry* entry, GTreeEntry* newParent, GTreeEntry** movedTo = nullptr);
    // One common parent; refused when the new parent is one of the entries or below one.
    bool moveEntries(const std::vector<GTreeEntry*>& entries, GTreeEntry* newParent);
    bool canRemove(const GTreeEntry* entry) const;
    bool canCopy(const GTreeEntry* entry, const GTreeEntry* target) const;
    // Whether the object may be put under the entry: the entry must accept children, and the
    // informer's canMove (object, the entry's object or the entry) decides.
    bool acceptsObject(const GTreeEntry* entry, CmObject* object) const;
    bool canMove(const GTreeEntry* entry, const GTreeEntry* target) const;

    // Collects the children of an object entry from the informer.
    bool expand(GTreeEntry* entry);
    void expandAll();
    void collapseAll();
    void collapseRoot();
    bool refreshEntry(GTreeEntry* entry);
    virtual bool hasChildren(GTreeEntry* entry, bool foldersOnly);
    bool setOpen(GTreeEntry* entry, bool open);
    void openAll(bool includeRoot);
    bool markEntry(GTreeEntry* entry, bool on);

    GTreeEntry* findEntryOf(const CmObject* object) const;
    GTreeEntry* findEqualEntry(const CmObject* object) const;
    GTreeEntry* findEntryByID(int32_t id) const;
    // The parent entry of findEqualEntry (object); null when none.
    GTreeEntry* getParentOf(const CmObject* object) const;
    bool containsEqualObject(const CmObject* object) const;
    // Appends every entry the predicate passes; true when any was added.
    bool collectEntries(CmObjectFilter& predicate, std::vector<GTreeEntry*>& result) const;
    // Through the informer: the objects selected in its viewers not yet in the result; true
    // when the result grew.
    bool collectSelectedObjects(std::vector<CmObject*>& result) const;
    void renumber();
    // Every entry takes the root's sort key and has its children sorted.
    void sortAll();
    // Resets the row caches of every object entry and of its ancestors.
    void invalidateAllRows();

    // Positions in the depth-first order from the root (root included) of the entries that
    // pass the iterator's filter flags; -1 or null when absent.
    int32_t count(uint32_t filter) const;
    GTreeEntry* entryAt(int32_t index, uint32_t filter) const;
    int32_t indexOfEntry(const GTreeEntry* entry, uint32_t filter) const;
    CmObject* objectAt(int32_t index, uint32_t filter) const;
    int32_t indexOfObject(const CmObject* object, uint32_t filter) const;

    // The order of two entries under a sorted parent.
    int32_t compareEntries(const GTreeEntry* a, const GTreeEntry* b) const;

protected:
    ~GTree() override;

private:
    // Unlinks the root from the tree and releases it.
    void releaseRoot();

    // Mutable: storing the tree, which leaves it unchanged otherwise, clears kModified.
    mutable uint32_t flags_;
    int32_t lastID_ = 0;
    GTreeEntry* root_ = nullptr;
    GTreeInformer* informer_ = nullptr;
};

// A tree for containers: a GTree of its own class name.
class GContainerTree : public GTree
{
public:
    VORN_DECLARE_CMCLASS(GContainerTree, GTree)

    GContainerTree() = default;

protected:
    ~GContainerTree() override = default;
};

// A value on the caller's stack: depth first, parent before children, children in list order.
class GTreeIterator
{
public:
    enum Filter : uint32_t
    {
        kFoldersOnly = 0x2,
        kObjectsOnly = 0x4,
        kRecursive = 0x8,
        kOpenOnly = 0x10,
        kInformerFilter = 0x20,
    };

    // From the root, the root included.
    GTreeIterator(const GTree* tree, uint32_t filter);
    // The start's descendants, without the start itself.
    GTreeIterator(const GTree* tree, GTreeEntry* start, uint32_t filter);

    void first();
    void last();
    // Answers the current entry and moves on; null when done.
    GTreeEntry* next();
    GTreeEntry* previous();
    bool done() const { return current_ == nullptr; }
    GTreeEntry* getCurrent() const { return current_; }
    // The nesting depth of the current entry below the start.
    int32_t depth() const { return int32_t(levels_.size()); }

private:
    bool passes(GTreeEntry* entry) const;
    bool descends(GTreeEntry* entry) const;
    GTreeEntry* stepForward(GTreeEntry* entry);
    GTreeEntry* stepBackward(GTreeEntry* entry);
    GTreeEntry* deepestLast(GTreeEntry* entry);

    GTreeEntry* current_ = nullptr;
    const GTree* tree_;
    uint32_t filter_;
    std::vector<GTreeEntry*> levels_;
    GTreeEntry* start_;
    bool skipStart_;
};

} // namespace vorn
