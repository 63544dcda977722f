// MDataNode, the content node a container event owns, and MListNode and MPartNode, which keep
// the container's events in a sorted intrusive list, with MListAccessor, the cursor over them.
#pragma once

#include "base/fstring.h"
#include "collect/cmilinkedlist.h"
#include "engine/maccessor.h"
#include "transport/ttime.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorn {

class FMessage;
class MEvent;
class MRoot;

// What the owners of a content share: name, root link, pending changes announced together, and
// the events that own it (several when copies share it). Owners hold references to the node;
// the node holds none to its owners. Changed in the GUI thread.
class MDataNode : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(MDataNode, CmObject)

    enum NodeFlags : uint32_t
    {
        // The node's content is being edited under edit solo.
        kEditSoloMark = 0x1,
        kQueued = 0x2,
        kDistinctPositions = 0x4,
        kKeepsContextList = 0x8,
        kTrackList = 0x10,
        kMaxPriorityValid = 0x20,
        kInstanceCountValid = 0x40,
        kNoModifications = 0x80,
        kIndexStale = 0x200,
        kIndexed = 0x400,
    };
    enum Pending : uint32_t
    {
        kModified = 0x1,
        kChanged = 0x2,
        kNameChanged = 0x4,
        kInvalidated = 0x8,
        kEventsAddedOrRemoved = 0x10,
        kPropagate = 0x20,
        kChildOfTrackChanged = 0x40,
        kActivation = 0x200,
    };

    MDataNode() = default;
    // Name and the flags 0x4 and 0x8; no root, no owners, nothing pending.
    MDataNode(const MDataNode& other);
    MDataNode& operator=(const MDataNode&) = delete;

    CmObject* clone() const override { return new MDataNode(*this); }

    // Queues the change at the root; without root through the framework's deferred updates.
    void changed(int32_t message = kMsgChanged) override { deferUpdate(message); }
    void deferUpdate(int32_t message = kMsgChanged) override;
    // Applies the pending changes: a track owning the node first hears "UpdateDone" (with
    // "Node" and nothing else), then processes the update under the root's write lock while the
    // pending bits still tell what changed. Nothing without root or while the root's updates are
    // suspended; a node a listener of the notice takes out of every project is processed
    // without a lock. The notice is the node's own and heard again at the next update: a
    // listener that keeps it or changes it leaves the node to build a new one. GUI thread.
    void applyUpdate();
    // Completes the update: settles the node and clears the pending bits under the root's write
    // lock, unless the node is queued again (its bits wait for the next pass). A node without
    // root only clears them: it settles when it enters a project. GUI thread.
    void updateDone(int32_t message) override;
    // Settles this node and every node below it (the content and further nodes of its events):
    // what a node derives from its content and left for later is brought up to date. Under the
    // root's write lock, or where no other thread reaches the nodes. GUI thread.
    void settleTree();

    // Keeps the longest beginning of the name, cut at a character, that the stored form takes,
    // as restoring does.
    virtual void setName(const ConstString& name);
    FString getName() const { return name_; }
    // The time domain of the positions of the node's events; seconds for a new node.
    virtual const TTimeDomain& getDomain() const { return domain_; }
    // The domain a change of time domain converts from: the same member.
    virtual const TTimeDomain& getDomainForChange() const { return domain_; }
    // Copies the domain; nothing is announced.
    virtual void setDomain(const TTimeDomain& domain) { domain_ = domain; }
    virtual int32_t countEvents() const { return 0; }
    virtual MEvent* eventAt(int32_t index) const { return nullptr; }
    // A new accessor of that kind, owned by the caller; null for nodes without events.
    virtual MAccessor* newAccessor(int32_t kind) const { return nullptr; }
    // Marks the node changed (and modified); in a track's node also "a child of a track
    // changed".
    virtual void childChanged(MEvent* event, bool modified);
    virtual bool activate();
    virtual bool deactivate();
    // Through a write accessor: the node takes over the caller's reference (add) or hands its
    // reference to the caller (remove).
    virtual bool removeEvent(MEvent* event) { return false; }
    virtual bool addEvent(MEvent* event) { return false; }
    // Nodes that keep their events in the order they were added answer the event's index, and
    // lists kept by start its place among the events of its start, so that an undo can put it
    // back there (putBack, called while a write accessor is open); other nodes answer -1 and
    // leave a given-back event where it is.
    virtual int32_t placeOf(const MEvent* event) const { return -1; }
    virtual void putBack(MEvent* event, int32_t index) {}
    virtual void setRoot(MRoot* root);
    // Kind 0 takes (on) or drops the read side of the root's lock, kind 1 the write side;
    // nothing without root or for other kinds.
    virtual void lock(int32_t kind, bool on) const;

    MRoot* getRoot() const { return root_; }
    // The flags are read and set by readers under the root's read lock (the player, the updater
    // taking the node off its queue), so each change is one atomic operation on the word.
    uint32_t getNodeFlags() const { return flags_.load(std::memory_order_relaxed); }
    void setNodeFlag(uint32_t flag, bool on)
    {
        if (on)
            flags_.fetch_or(flag, std::memory_order_relaxed);
        else
            flags_.fetch_and(~flag, std::memory_order_relaxed);
    }
    uint32_t getPending() const { return pending_; }
    void addDirtyFlags(uint32_t bits);
    void clearDirtyFlags(uint32_t bits) { pending_ &= ~bits; }

    void addOwner(MEvent* event);
    void removeOwner(MEvent* event);
    int32_t countOwners() const { return int32_t(owners_.size()); }
    MEvent* getOwner(int32_t index) const;
    // The number of places in the project where this content is used.
    int32_t getInstanceCount() const;

    // Called after an event entered the node's events (takeEvent) or before it leaves them.
    void takeEvent(MEvent* event);
    void releaseEvent(MEvent* event);
    // Marks the content and every child's content as changed.
    bool invalidateContent();

    // The largest priority magnitude among the events, cached; renumbers the priorities
    // densely when one exceeds 0x3FFFFFFF.
    int32_t getMaxPriority();
    int32_t nextPriority();

    // "Name" (when not empty) and the domain under "Domain".
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The name as an archived string, then the domain's binary form. Reading answers false,
    // leaving the name as it was, on a short or damaged stream.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MDataNode() override;

    // Brings what the node derives from its content up to date once a batch of edits is
    // delivered, when the node enters a project, and when a project that did not queue its
    // changes starts to; under the root's write lock when the node has a root.
    virtual void settle() {}

    FString name_;
    TTimeDomain domain_;
    MRoot* root_ = nullptr;
    std::atomic<uint32_t> flags_{kKeepsContextList};

private:
    // Clears the pending bits (under the root's write lock when there is a root), settling the
    // node first when asked; nothing while the node is queued.
    void complete(bool settling);
    // applyUpdate, then, when completing, the update completed as a change delivered at once
    // completes it; under one round of the root's write lock where the update leaves that
    // possible.
    void applyPending(bool completing);
    void completeAtOnce();
    // The node's "UpdateDone" notice, built when no intact one is held by the node alone.
    FMessage* updateNotice();

    std::vector<MEvent*> owners_;
    // Cached by readers under the read lock; published before the flag that says it is valid.
    mutable std::atomic<int32_t> instanceCount_{0};
    uint32_t pending_ = 0;
    int32_t maxPriority_ = 0;
    // One reference, released with the node; null until a track first hears of an update.
    FMessage* updateNotice_ = nullptr;
};

// Keeps the events sorted by start in an intrusive list holding one reference per event, with an
// index of every 200th event for seeking in long lists.
class MListNode : public MDataNode
{
public:
    VORN_DECLARE_CMCLASS(MListNode, MDataNode)

    static constexpr int32_t kIndexStep = 200;

    MListNode();
    // The data node's copy, flag 0x400, and clones of the events in order.
    MListNode(const MListNode& other);

    CmObject* clone() const override { return new MListNode(*this); }

    int32_t countEvents() const override { return events_.count(); }
    MEvent* eventAt(int32_t index) const override;
    MAccessor* newAccessor(int32_t kind) const override;
    bool removeEvent(MEvent* event) override;
    bool addEvent(MEvent* event) override;
    // The place is the event's among those of its start (-1 for an event of another list);
    // putBack moves a listed event to that place among them, so that undo restores the order of
    // equal starts (of automation points, the direction of a jump).
    int32_t placeOf(const MEvent* event) const override;
    void putBack(MEvent* event, int32_t index) override;
    void setRoot(MRoot* root) override;

    // Releases every event, leaving the pending changes their removal one by one would leave,
    // with one child notice for all of them (null for the event), and has them delivered as a
    // write would. Nothing for an empty list.
    void clearEvents();
    // Refills the index from the list; it writes the index, so it runs where no seek can run
    // at the same time (under the root's write lock, or on a node not yet shared).
    void rebuildIndex();
    // The index entries (for tests and seeking): empty while the index is stale, so that a
    // seek never starts from an entry an edit has moved or removed.
    const std::vector<MEvent*>& getIndex() const { return index_; }

    bool store(FAttributes& attributes) const override;
    // Appends the stored events; one that cannot be made or whose position is not finite is
    // left out. Answers true.
    bool restore(const FAttributes& attributes) override;
    // The data node's form, an int32 count and each event as an archived object. A short write
    // puts the number really written into the count. Reading appends the events read, skipping
    // one that cannot be read unless the archive is broken; a negative count or a count larger
    // than the bytes left could hold is refused before anything is read.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MListNode() override;

    // Rebuilds a stale index.
    void settle() override;

    // The event records of the binary form: writeBinary's after the data node's part.
    bool writeEvents(CmStreamContext& archive) const;
    bool readEvents(CmStreamContext& archive);
    // The events as a non-owning object list of that name, in list order.
    void storeEvents(FAttributes& attributes, const char* listName) const;
    // Appends the list's events of class "MEvent" in order, each pointing to this node; false
    // when an entry is no event or cannot be made (the others are appended).
    bool restoreEvents(const FAttributes& attributes, const char* listName);
    MEvent* head() const;
    MEvent* tail() const;

private:
    // Releases every event without a notice; answers whether one of them was not recording.
    bool unlinkAll();
    // Every edit of the list: the index is emptied (which frees nothing) until it is rebuilt.
    void markIndexStale();
    // Links the event in order; false when it is in this list already (or in another list).
    bool insertOrdered(MEvent* event);
    // Links an event read from a file: appended, as stored, unless it starts before the last
    // one, where a list kept by start takes it in order (a track list keeps the stored order).
    bool linkRead(MEvent* event);
    // The last event whose start is not after start, or null when every event starts later.
    MEvent* lastNotAfter(double start) const;

    CmIDLinkedList events_;
    std::vector<MEvent*> index_;
    // An event of this list at the place of the last insertion or removal (null or listed,
    // never owned): an event moved by a little lands a few steps from it, which keeps moving
    // many events linear where a walk from the tail each time is quadratic.
    MEvent* hint_ = nullptr;
    // An event of this list where the last seek landed (null or listed, never owned). A seek to
    // a later position walks on from it rather than from an index entry, so that blocks sought
    // in order cost the events between them. Readers holding the root's read lock together
    // share it, hence atomic.
    mutable std::atomic<MEvent*> sought_{nullptr};

    friend class MListAccessor;
};

// The content node of parts.
class MPartNode : public MListNode
{
public:
    VORN_DECLARE_CMCLASS(MPartNode, MListNode)

    MPartNode() = default;
    MPartNode(const MPartNode& other) = default;
    CmObject* clone() const override { return new MPartNode(*this); }

protected:
    ~MPartNode() override = default;
};

// Reads an int32 count and that many archived objects of the class, handing each (with the
// reference for the caller) to take. A record that cannot be read, or one still being read (take
// would come to hold it inside itself), is skipped unless the archive is broken; a count the
// bytes left cannot hold is refused before anything is read. Answers whether the archive is
// still well.
bool readObjectRecords(CmStreamContext& archive, const char* className, const std::function<void(CmObject*)>& take);
// Which events a reader of stored events takes a copy of in place of the event itself.
enum class StoredEventCopies
{
    // Those a node holds already: a node links only events without a parent node and sets it.
    kOfHeldEvents,
    // All of them: a plain list sets no parent, and an event that is the only one of another
    // list shows no link either, so the list cannot tell when another list holds it.
    kOfEveryEvent,
};
// The event read, with the caller's reference, or in its place a copy of it when the rule names
// it (the event released then); null when the copy cannot be made.
MEvent* eventToHold(MEvent* event, StoredEventCopies copies);
// Walks the attribute list by its count and hands each event made from it (with the reference
// for the caller) to take, which answers whether it holds it; one it refuses is released. In
// place of an event the rule names, take gets a copy of it (a document naming one stored event
// in two holders, or attributes stored from live events). Answers whether every entry was taken.
bool restoreEventRecords(const FAttributes& attributes, const char* listName, StoredEventCopies copies,
                         const std::function<bool(MEvent*)>& take);
// Writes an int32 count and each event of the list as an archived object. A short write puts
// the number really written into the count and leaves the stream behind the last event written.
// Answers whether the archive is still well.
bool writeEventRecords(CmStreamContext& archive, const CmIDLinkedList& events);

// The longest beginning of the name, cut at a character, that the binary form takes: a longer
// name would keep the project from being saved.
String storableName(const ConstString& name);

// Whether the event's start and length are finite. The kinds that read records of their own
// take their positions as they come: a node lists an event it reads only when this holds.
bool hasFinitePosition(const MEvent& event);

// Tells the project's load, once, that events it could not read were left out.
void reportEventsLeftOut();

// Settles the event's content node and further nodes with every node below them.
void settleContentOf(const MEvent& event);

// An empty node of the node's class with its name and domain (the caller's reference); null for
// none.
MListNode* newNodeLike(const MListNode* node);
// Makes node the node held in slot by owner: the old node loses the owner and the slot's
// reference, the new one gains both. For container events and their further nodes.
template <class Node>
void holdContentNode(MEvent* owner, Node*& slot, Node* node)
{
    if (node == slot)
        return;
    if (node) {
        node->addRef();
        node->addOwner(owner);
    }
    if (slot) {
        slot->removeOwner(owner);
        slot->release();
    }
    slot = node;
}
// The copy of a container event whose clone shares its content node: a deep copy gets a clone of
// the node (its events cloned, its parts given copies of their content), a copy without content
// none and offset 0, a sharing copy the same node. Null for another mode.
MEvent* copyContainerEvent(const MEvent& event, MListNode* content, int32_t mode);

// The cursor over a list node. Made by the node's newAccessor; kinds 0 and 1 hold the root's
// lock from construction to destruction, and a write accessor announces the node's pending
// changes when it ends.
class MListAccessor : public MAccessor
{
public:
    VORN_DECLARE_TYPE(MListAccessor, MAccessor)

    MListAccessor(MListNode* node, int32_t kind);

    // How many cursors the pool holds at once; cursors beyond it come from the heap.
    static constexpr uint32_t kPoolSize = 256;
    // Pool storage, so that walks of real-time code make their cursors without allocating:
    // lock-free, any thread. Larger derived cursors and requests the full pool cannot serve go
    // to the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size);

    MEvent* next() override;
    MEvent* previous() override;
    MEvent* current() const override { return cursor_; }
    void setTo(MEvent* event) override { cursor_ = event; }
    void seek(double position) override;
    bool removeCurrent() override;
    bool remove(MEvent* event) override;
    bool add(MEvent* event) override;
    bool contains(MEvent* event) const override;
    int32_t indexOf(MEvent* event) const override;
    MEvent* at(int32_t index) const override;
    int32_t count() const override;
    bool removeAll() override;
    bool isDone() const override { return cursor_ == nullptr; }
    void first() override;
    void last() override;

protected:
    ~MListAccessor() override;

    enum class Place
    {
        kEnd,
        kBefore,
        kAfter,
    };
    // Links the event at the end of the list or beside the reference (which must be in the
    // list) and attaches it to the node as add does; false for null events, an event in a
    // list already, or a reference that is not here.
    bool link(MEvent* event, MEvent* reference, Place place);
    MListNode* getNode() const { return node_; }

private:
    MEvent* following(MEvent* event) const;
    MEvent* preceding(MEvent* event) const;

    MListNode* node_;
    MEvent* cursor_;
};

} // namespace vorn
