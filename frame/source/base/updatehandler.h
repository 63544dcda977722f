// UpdateHandler: the process-wide change-notification hub that keeps the {object, dependent}
// pairs, delivers changes at once and queues deferred ones for the GUI thread's idle flush.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "base/iupdatehandler.h"
#include "base/tarray.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorn {

namespace Update {

// One registration; ordered and compared by the object's address only, so that a bucket keeps
// the dependents of one object together in registration order.
struct Dependency
{
    FUnknown* object = nullptr;
    IDependent* dependent = nullptr;

    bool operator==(const Dependency& other) const { return object == other.object; }
    bool operator<(const Dependency& other) const
    {
        return reinterpret_cast<uintptr_t>(object) < reinterpret_cast<uintptr_t>(other.object);
    }
};

struct DeferedChange
{
    FUnknown* object = nullptr;
    int32_t message = 0;
    // The FObject behind the object, or null when it is none; not part of the change's key.
    FObject* target = nullptr;

    bool operator==(const DeferedChange& other) const
    {
        return object == other.object && message == other.message;
    }
};

// One delivery in progress: the dependents copied for it, in a block owned by the delivery.
// A slot set to null is skipped.
struct UpdateData
{
    FUnknown* object = nullptr;
    IDependent** dependents = nullptr;
    int32_t count = 0;
    UpdateData* next = nullptr;
};

} // namespace Update

// Any thread may call every operation. Deliveries run on the calling thread (deferred ones on
// the thread that flushes, the GUI thread); the hub's lock is never held while a dependent's
// update or an object's updateDone runs, so both may call back into the hub. Registrations are
// weak: neither objects nor dependents are referenced, and a dependent removes itself before it
// dies. A queued change does not keep its object alive either: an FObject's destruction cancels
// its queued changes with the installed hub, and a flush leaves out an FObject that its last
// release is destroying and holds a reference to the others while it delivers. An FObject that
// dies otherwise (on the stack, as a member, deleted directly) keeps its count through its
// destructors, so it must not die while a flush on another thread can take its change. An object
// that is no FObject, or whose changes a hub other than the installed one queued, must cancel
// them before it dies.
// An object's identity is the pointer its queryInterface answers for FUnknown.
//
// An exception from a dependent's update or an object's updateDone propagates to the caller of
// the delivery; the hub's records of that delivery are gone by then.
//
// A dependent removed during a delivery that has copied it is skipped by that delivery, on every
// call level and thread; but removal cannot recall an update call that another thread has
// already entered, so a dependent shared between threads must not be freed while such a call
// may still run.
class UpdateHandler : public FObject, public IUpdateHandler, public IUpdateManager
{
public:
    // The most dependents one delivery notifies; further ones are left out of that delivery.
    static constexpr int32_t kMaxDependents = 10240;
    static constexpr int32_t kBucketCount = 256;

    // Count 1; installs itself as the process-wide hub when none is installed yet.
    UpdateHandler();

    // The process-wide hub, without an added reference: the installed one when that is an
    // UpdateHandler; else created on first use when create is set and the process is not
    // shutting down (then installed when none is, and released at exit); else null.
    static UpdateHandler* instance(bool create = true);

    VORN_DECLARE_TYPE(UpdateHandler, FObject)

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    // kResultFalse for a null object, an object without identity, a null dependent, or when the
    // pair cannot be stored.
    tresult addDependent(FUnknown* object, IDependent* dependent) override;
    // Object and dependent: removes that pair (every copy of it). Dependent null: removes all
    // pairs of the object. Object null: removes the dependent from every object. Removing an
    // object's last dependent cancels its queued changes. kResultFalse when both are null.
    tresult removeDependent(FUnknown* object, IDependent* dependent) override;
    // Calls update(identity, message) on the object's dependents in registration order, then the
    // object's updateDone (not for kMsgDestroyed). kResultFalse when it had no dependent. When a
    // dependent throws, the later ones and updateDone are not called.
    tresult triggerUpdates(FUnknown* object, int32_t message) override;
    // Queues {object, message} unless the same pair is queued; an object without dependents gets
    // updateDone at once instead (not for kMsgDestroyed). kResultFalse for a null object, or when
    // the change cannot be stored (then it is lost). kResultOk when it was queued before already.
    tresult deferUpdates(FUnknown* object, int32_t message) override;
    // Drops every queued change of the object, also those queued under another identity of the
    // FObject it is (as its destructor asks, when its identity is no longer the derived face).
    // kResultFalse for a null object.
    tresult cancelUpdates(FUnknown* object) override;
    // Delivers the queued changes of the object, or all of them with null, including those
    // queued meanwhile. Changes of an object whose immediate delivery is still running wait at
    // the end of the queue for the next flush. A change of an FObject that its last release is
    // destroying is dropped. A delivery's exception ends the flush: the change being delivered is dropped,
    // the others stay queued. Answers kResultOk.
    tresult triggerDeferedUpdates(FUnknown* object = nullptr) override;
    // Whether the dependent is registered with any object; compares addresses only, so it may be
    // asked for a dependent that is gone (to check that its owner left nothing behind).
    bool isRegistered(IDependent* dependent);

protected:
    ~UpdateHandler() override;

    // For tests: while set, storing a change in any of the hub's change lists fails, as when
    // memory runs out. Costs a test of the flag where a change is stored.
    void failChangeStorage(bool fail);

private:
    class ChangeIndex;

    // A first-in, first-out list of changes, singly linked, whose nodes the hub's index finds by
    // object and message. The lock is held for every operation.
    class ChangeQueue
    {
    public:
        struct Node
        {
            Node* next = nullptr;
            // The next node of the same bucket of the index.
            Node* sameBucket = nullptr;
            // The list that holds the node, while one does.
            const ChangeQueue* list = nullptr;
            Update::DeferedChange item;
        };

        ChangeQueue(const UpdateHandler& hub, ChangeIndex& index) : hub_(hub), index_(index) {}
        ChangeQueue(const ChangeQueue&) = delete;
        ChangeQueue& operator=(const ChangeQueue&) = delete;
        ~ChangeQueue();

        // False when the change cannot be stored.
        bool add(const Update::DeferedChange& change);
        // Takes off the node of the first change of the object (of any object when null), or
        // null when there is none. With append, a change moves between lists without allocating.
        std::unique_ptr<Node> takeFirstOf(FUnknown* object);
        void append(std::unique_ptr<Node> node);
        // Drops the changes of the identity, and those of the FObject target when it is not null.
        void removeAllOf(FUnknown* object, FObject* target);
        // Whether a change of the same object and message is in the list; asks the index, so it
        // costs no walk of the list.
        bool holds(const Update::DeferedChange& change) const;

    private:
        // Takes the node after previous (the first when null) out of the list and the index.
        void detach(Node* previous, Node* node);
        // Puts the node at the end of the list.
        void linkLast(Node* node);

        const UpdateHandler& hub_;
        ChangeIndex& index_;
        Node* first_ = nullptr;
        Node* last_ = nullptr;
    };

    // The nodes of all the hub's change lists (the queue and what running flushes set aside) by
    // object and message, chained through the nodes themselves: a node that moves between lists
    // is linked out and in again without allocating. The buckets grow only where a new change is
    // stored, never in a flush.
    class ChangeIndex
    {
    public:
        ChangeIndex() = default;
        ChangeIndex(const ChangeIndex&) = delete;
        ChangeIndex& operator=(const ChangeIndex&) = delete;

        // With mayGrow the buckets grow as the nodes do (a failed growth keeps the present
        // ones); without, nothing is allocated. False when there are no buckets to link into.
        bool insert(ChangeQueue::Node* node, bool mayGrow);
        void erase(ChangeQueue::Node* node);
        // The node of the change (same object and message) that the list holds, or null.
        const ChangeQueue::Node* find(const Update::DeferedChange& change, const ChangeQueue* list) const;

    private:
        static size_t bucketOf(const Update::DeferedChange& change, size_t bucketCount);
        void grow();

        std::unique_ptr<ChangeQueue::Node*[]> buckets_;
        size_t bucketCount_ = 0;
        size_t nodes_ = 0;
    };

    // The changes a running flush has set aside, reachable by cancelUpdates.
    struct Flush
    {
        Flush(const UpdateHandler& hub, ChangeIndex& index) : setAside(hub, index) {}

        ChangeQueue setAside;
        Flush* next = nullptr;
    };

    static FUnknown* identityOf(FUnknown* object);
    // The FObject behind the object, without an added reference, or null.
    static FObject* objectOf(FUnknown* object);
    static void callUpdateDone(FUnknown* object, int32_t message);

    TOrderedArray<Update::Dependency>& bucketOf(FUnknown* identity);
    // The index of the first pair of the identity in its bucket, or -1. The lock is held.
    int32_t firstPairOf(TOrderedArray<Update::Dependency>& bucket, FUnknown* identity) const;
    // Removes the pairs from index from on that match, keeping the others in order.
    template <class Predicate>
    static void removePairs(TOrderedArray<Update::Dependency>& bucket, int32_t from, Predicate matches);
    bool hasDependents(FUnknown* identity);
    bool isDelivering(FUnknown* identity) const;
    void cancelQueued(FUnknown* identity, FObject* target);
    // Copies the object's dependents into the record's block and, when there are any, links the
    // record into the running deliveries; answers whether it did. The caller unlinks it.
    bool beginDelivery(Update::UpdateData& record);
    void unlinkDelivery(Update::UpdateData& record);
    // Puts the flush's set-aside changes back at the end of the queue, dropping those queued again
    // meanwhile, and forgets the flush.
    void endFlush(Flush& flush);

    FLock lock_{"FLock"};
    TOrderedArray<Update::Dependency> buckets_[kBucketCount];
    // Before the lists, which link their nodes out of it as they go.
    ChangeIndex index_;
    ChangeQueue queue_{*this, index_};
    Update::UpdateData* deliveries_ = nullptr;
    Flush* flushes_ = nullptr;
    bool failChangeStorage_ = false;
};

} // namespace vorn
