// The change-notification hub.
#include "base/updatehandler.h"

#include <atomic>
#include <mutex>
#include <new>
#include <utility>

namespace vorn {

using Update::DeferedChange;
using Update::Dependency;
using Update::UpdateData;

namespace {

UpdateHandler* gInstance = nullptr;

// Never destroyed: instance may still be asked while the process's statics are torn down.
std::mutex& instanceMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// Slots of a running delivery are read by the delivering thread while another thread may clear
// them under the hub's lock.
IDependent* loadSlot(IDependent*& slot) { return std::atomic_ref<IDependent*>(slot).load(std::memory_order_acquire); }
void clearSlot(IDependent*& slot) { std::atomic_ref<IDependent*>(slot).store(nullptr, std::memory_order_release); }

// The installed hub when it is an UpdateHandler, else null. The hub is no CmObject, so the
// object behind the interface is found by the language's own cast rather than toCmObject's query.
UpdateHandler* installedHub() { return dynamic_cast<UpdateHandler*>(FObject::getUpdateHandler()); }

// Runs its action when the scope ends, by return or by exception.
template <class Action>
class AtScopeEnd
{
public:
    explicit AtScopeEnd(Action action) : action_(std::move(action)) {}
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;
    ~AtScopeEnd() { action_(); }

private:
    Action action_;
};

} // namespace

// ChangeQueue

UpdateHandler::ChangeQueue::~ChangeQueue()
{
    while (first_) {
        Node* node = first_;
        detach(nullptr, node);
        delete node;
    }
}

bool UpdateHandler::ChangeQueue::add(const DeferedChange& change)
{
    // Read under the hub's lock, as every change list is changed.
    if (hub_.failChangeStorage_)
        return false;
    auto node = std::unique_ptr<Node>(new (std::nothrow) Node);
    if (!node)
        return false;
    node->item = change;
    node->list = this;
    if (!index_.insert(node.get(), true))
        return false;
    linkLast(node.release());
    return true;
}

void UpdateHandler::ChangeQueue::linkLast(Node* node)
{
    if (last_)
        last_->next = node;
    else
        first_ = node;
    last_ = node;
}

void UpdateHandler::ChangeQueue::detach(Node* previous, Node* node)
{
    if (previous)
        previous->next = node->next;
    else
        first_ = node->next;
    if (last_ == node)
        last_ = previous;
    node->next = nullptr;
    index_.erase(node);
    node->list = nullptr;
}

std::unique_ptr<UpdateHandler::ChangeQueue::Node> UpdateHandler::ChangeQueue::takeFirstOf(FUnknown* object)
{
    Node* previous = nullptr;
    for (Node* node = first_; node; previous = node, node = node->next) {
        if (object && node->item.object != object)
            continue;
        detach(previous, node);
        return std::unique_ptr<Node>(node);
    }
    return nullptr;
}

void UpdateHandler::ChangeQueue::append(std::unique_ptr<Node> node)
{
    // The node was in the index before: there are buckets, and linking it in allocates nothing.
    Node* added = node.release();
    added->list = this;
    index_.insert(added, false);
    linkLast(added);
}

void UpdateHandler::ChangeQueue::removeAllOf(FUnknown* object, FObject* target)
{
    Node* previous = nullptr;
    Node* node = first_;
    while (node) {
        Node* next = node->next;
        if (node->item.object == object || (target && node->item.target == target)) {
            detach(previous, node);
            delete node;
        } else {
            previous = node;
        }
        node = next;
    }
}

bool UpdateHandler::ChangeQueue::holds(const DeferedChange& change) const
{
    return index_.find(change, this) != nullptr;
}

// ChangeIndex

namespace {

// The buckets the index starts with; it doubles them whenever it holds as many nodes.
constexpr size_t kFirstChangeBuckets = 64;

} // namespace

size_t UpdateHandler::ChangeIndex::bucketOf(const DeferedChange& change, size_t bucketCount)
{
    // Addresses share their low bits and messages are small: both are mixed into every bit.
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(change.object)) * 0x9E3779B97F4A7C15ull;
    h += uint32_t(change.message);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return size_t(h) & (bucketCount - 1);
}

void UpdateHandler::ChangeIndex::grow()
{
    const size_t count = bucketCount_ ? 2 * bucketCount_ : kFirstChangeBuckets;
    std::unique_ptr<ChangeQueue::Node*[]> grown(new (std::nothrow) ChangeQueue::Node*[count]());
    if (!grown)
        return;
    for (size_t b = 0; b < bucketCount_; ++b) {
        ChangeQueue::Node* node = buckets_[b];
        while (node) {
            ChangeQueue::Node* next = node->sameBucket;
            ChangeQueue::Node*& head = grown[bucketOf(node->item, count)];
            node->sameBucket = head;
            head = node;
            node = next;
        }
    }
    buckets_ = std::move(grown);
    bucketCount_ = count;
}

bool UpdateHandler::ChangeIndex::insert(ChangeQueue::Node* node, bool mayGrow)
{
    if (mayGrow && nodes_ >= bucketCount_)
        grow();
    if (!bucketCount_)
        return false;
    ChangeQueue::Node*& head = buckets_[bucketOf(node->item, bucketCount_)];
    node->sameBucket = head;
    head = node;
    ++nodes_;
    return true;
}

void UpdateHandler::ChangeIndex::erase(ChangeQueue::Node* node)
{
    for (ChangeQueue::Node** link = &buckets_[bucketOf(node->item, bucketCount_)]; *link; link = &(*link)->sameBucket) {
        if (*link == node) {
            *link = node->sameBucket;
            node->sameBucket = nullptr;
            --nodes_;
            return;
        }
    }
}

const UpdateHandler::ChangeQueue::Node* UpdateHandler::ChangeIndex::find(const DeferedChange& change,
                                                                         const ChangeQueue* list) const
{
    if (!bucketCount_)
        return nullptr;
    for (const ChangeQueue::Node* node = buckets_[bucketOf(change, bucketCount_)]; node; node = node->sameBucket)
        if (node->list == list && node->item == change)
            return node;
    return nullptr;
}

// UpdateHandler

UpdateHandler::UpdateHandler()
{
    if (!FObject::getUpdateHandler())
        FObject::setUpdateHandler(this);
}

UpdateHandler::~UpdateHandler()
{
    if (FObject::getUpdateHandler() == static_cast<IUpdateHandler*>(this))
        FObject::setUpdateHandler(nullptr);
}

void UpdateHandler::failChangeStorage(bool fail)
{
    FScopedLock guard(lock_);
    failChangeStorage_ = fail;
}

UpdateHandler* UpdateHandler::instance(bool create)
{
    std::lock_guard<std::mutex> guard(instanceMutex());
    // A hub installed by someone else is the one FObject's announcements reach: a second one
    // would queue and deliver beside it.
    if (UpdateHandler* installed = installedHub())
        return installed;
    if (!gInstance && create && !isShuttingDown()) {
        gInstance = new UpdateHandler;
        addSingleton(&gInstance);
    }
    return gInstance;
}

tresult UpdateHandler::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (IUpdateHandler::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IUpdateHandler*>(this);
        return kResultOk;
    }
    if (IUpdateManager::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IUpdateManager*>(this);
        return kResultOk;
    }
    return FObject::queryInterface(iid, obj);
}

FUnknown* UpdateHandler::identityOf(FUnknown* object)
{
    if (!object)
        return nullptr;
    void* obj = nullptr;
    if (object->queryInterface(FUnknown::iid().data(), &obj) != kResultOk || !obj)
        return nullptr;
    FUnknown* identity = static_cast<FUnknown*>(obj);
    identity->release();
    return identity;
}

FObject* UpdateHandler::objectOf(FUnknown* object)
{
    void* obj = nullptr;
    if (object->queryInterface(FObject::iid().data(), &obj) != kResultOk || !obj)
        return nullptr;
    FObject* target = static_cast<FObject*>(static_cast<IDependent*>(obj));
    target->release();
    return target;
}

void UpdateHandler::callUpdateDone(FUnknown* object, int32_t message)
{
    void* obj = nullptr;
    if (object->queryInterface(FObject::iid().data(), &obj) != kResultOk || !obj)
        return;
    const IPtr<FObject> target = IPtr<FObject>::adopt(static_cast<FObject*>(static_cast<IDependent*>(obj)));
    target->updateDone(message);
}

TOrderedArray<Dependency>& UpdateHandler::bucketOf(FUnknown* identity)
{
    return buckets_[(reinterpret_cast<uintptr_t>(identity) >> 12) & 0xFF];
}

int32_t UpdateHandler::firstPairOf(TOrderedArray<Dependency>& bucket, FUnknown* identity) const
{
    // Pairs compare by object only, so the ordered search lands on the object's first pair.
    return bucket.indexOf(Dependency{identity, nullptr});
}

bool UpdateHandler::hasDependents(FUnknown* identity)
{
    return firstPairOf(bucketOf(identity), identity) >= 0;
}

bool UpdateHandler::isDelivering(FUnknown* identity) const
{
    for (const UpdateData* record = deliveries_; record; record = record->next)
        if (record->object == identity)
            return true;
    return false;
}

template <class Predicate>
void UpdateHandler::removePairs(TOrderedArray<Dependency>& bucket, int32_t from, Predicate matches)
{
    // One pass that keeps the order: many copies of one pair must not cost a shift each.
    Dependency* pairs = bucket.begin();
    const int32_t total = bucket.total();
    int32_t kept = from;
    for (int32_t i = from; i < total; ++i)
        if (!matches(pairs[i]))
            pairs[kept++] = pairs[i];
    for (int32_t i = total - 1; i >= kept; --i)
        bucket.removeAt(i);
}

void UpdateHandler::cancelQueued(FUnknown* identity, FObject* target)
{
    queue_.removeAllOf(identity, target);
    // Changes a running flush has set aside would otherwise come back into the queue later.
    for (Flush* flush = flushes_; flush; flush = flush->next)
        flush->setAside.removeAllOf(identity, target);
}

bool UpdateHandler::beginDelivery(UpdateData& record)
{
    FScopedLock guard(lock_);
    TOrderedArray<Dependency>& bucket = bucketOf(record.object);
    const int32_t first = firstPairOf(bucket, record.object);
    if (first >= 0) {
        for (int32_t i = first; i < bucket.total() && bucket[i].object == record.object && record.count < kMaxDependents; ++i)
            record.dependents[record.count++] = bucket[i].dependent;
    }
    if (record.count == 0)
        return false;
    record.next = deliveries_;
    deliveries_ = &record;
    return true;
}

void UpdateHandler::unlinkDelivery(UpdateData& record)
{
    for (UpdateData** link = &deliveries_; *link; link = &(*link)->next) {
        if (*link == &record) {
            *link = record.next;
            return;
        }
    }
}

void UpdateHandler::endFlush(Flush& flush)
{
    // Moved, not copied: ending a flush allocates nothing, so it cannot fail, also on the way out
    // of an exception.
    while (std::unique_ptr<ChangeQueue::Node> node = flush.setAside.takeFirstOf(nullptr))
        if (!queue_.holds(node->item))
            queue_.append(std::move(node));
    for (Flush** link = &flushes_; *link; link = &(*link)->next) {
        if (*link == &flush) {
            *link = flush.next;
            return;
        }
    }
}

tresult UpdateHandler::addDependent(FUnknown* object, IDependent* dependent)
{
    FUnknown* identity = identityOf(object);
    if (!identity || !dependent)
        return kResultFalse;
    FScopedLock guard(lock_);
    return bucketOf(identity).add(Dependency{identity, dependent}) ? kResultOk : kResultFalse;
}

tresult UpdateHandler::removeDependent(FUnknown* object, IDependent* dependent)
{
    if (!object && !dependent)
        return kResultFalse;
    FUnknown* identity = nullptr;
    if (object) {
        identity = identityOf(object);
        if (!identity)
            return kResultFalse;
    }

    FScopedLock guard(lock_);
    if (dependent) {
        for (UpdateData* record = deliveries_; record; record = record->next) {
            if (identity && record->object != identity)
                continue;
            for (int32_t i = 0; i < record->count; ++i)
                if (loadSlot(record->dependents[i]) == dependent)
                    clearSlot(record->dependents[i]);
        }
    }

    if (!identity) {
        for (TOrderedArray<Dependency>& bucket : buckets_)
            removePairs(bucket, 0, [dependent](const Dependency& pair) { return pair.dependent == dependent; });
        return kResultOk;
    }

    TOrderedArray<Dependency>& bucket = bucketOf(identity);
    const int32_t first = firstPairOf(bucket, identity);
    if (first >= 0) {
        removePairs(bucket, first, [identity, dependent](const Dependency& pair) {
            return pair.object == identity && (!dependent || pair.dependent == dependent);
        });
        if (firstPairOf(bucket, identity) >= 0)
            return kResultOk;
    }
    cancelQueued(identity, nullptr);
    return kResultOk;
}

bool UpdateHandler::isRegistered(IDependent* dependent)
{
    FScopedLock guard(lock_);
    for (TOrderedArray<Dependency>& bucket : buckets_)
        for (const Dependency& pair : bucket)
            if (pair.dependent == dependent)
                return true;
    return false;
}

tresult UpdateHandler::triggerUpdates(FUnknown* object, int32_t message)
{
    FUnknown* identity = identityOf(object);
    if (!identity)
        return kResultFalse;
    // A dependent may let go of the object's last reference while it is told: the delivery holds
    // one until updateDone has run. An object announcing its destruction (2) is told without.
    const IPtr<FUnknown> held(message != kMsgDestroyed ? identity : nullptr);

    // The copy lives on the stack so that a delivery allocates nothing; its record is linked
    // into the running list so that removeDependent can clear slots while the calls run.
    IDependent* slots[kMaxDependents];
    UpdateData record;
    record.object = identity;
    record.dependents = slots;
    if (beginDelivery(record)) {
        // However the calls end: a record left linked would point into this dead frame.
        const AtScopeEnd unlink([this, &record] {
            FScopedLock guard(lock_);
            unlinkDelivery(record);
        });
        for (int32_t i = 0; i < record.count; ++i)
            if (IDependent* dependent = loadSlot(slots[i]))
                dependent->update(identity, message);
    }
    if (message != kMsgDestroyed)
        callUpdateDone(identity, message);
    return record.count > 0 ? kResultOk : kResultFalse;
}

tresult UpdateHandler::deferUpdates(FUnknown* object, int32_t message)
{
    FUnknown* identity = identityOf(object);
    if (!identity)
        return kResultFalse;
    {
        FObject* target = objectOf(identity);
        FScopedLock guard(lock_);
        if (hasDependents(identity)) {
            const DeferedChange change{identity, message, target};
            if (queue_.holds(change))
                return kResultOk;
            if (!queue_.add(change))
                return kResultFalse;
            // Under the lock, so that a destructor that sees no flag has no change to cancel.
            if (target)
                target->changesQueued_.store(true, std::memory_order_release);
            return kResultOk;
        }
    }
    // Outside the lock: updateDone is the object's own code and may wait for other threads.
    if (message != kMsgDestroyed)
        callUpdateDone(identity, message);
    return kResultOk;
}

tresult UpdateHandler::cancelUpdates(FUnknown* object)
{
    FUnknown* identity = identityOf(object);
    if (!identity)
        return kResultFalse;
    FObject* target = objectOf(identity);
    FScopedLock guard(lock_);
    cancelQueued(identity, target);
    return kResultOk;
}

tresult UpdateHandler::triggerDeferedUpdates(FUnknown* object)
{
    FUnknown* identity = nullptr;
    if (object) {
        identity = identityOf(object);
        if (!identity)
            return kResultOk;
    }

    Flush flush(*this, index_);
    {
        FScopedLock guard(lock_);
        flush.next = flushes_;
        flushes_ = &flush;
    }
    // However the flush ends, its set-aside changes go back into the queue: a flush left linked
    // would point into this dead frame.
    const AtScopeEnd end([this, &flush] {
        FScopedLock guard(lock_);
        endFlush(flush);
    });
    for (;;) {
        DeferedChange change;
        IPtr<FObject> held;
        {
            FScopedLock guard(lock_);
            std::unique_ptr<ChangeQueue::Node> node = queue_.takeFirstOf(identity);
            if (!node)
                break;
            change = node->item;
            // A change of an object that is being notified further up a call chain waits for
            // the next flush. Its node is moved, not copied: setting it aside cannot fail.
            if (isDelivering(change.object)) {
                if (!flush.setAside.holds(change))
                    flush.setAside.append(std::move(node));
                continue;
            }
            // Its destructor cancels under this lock, so the target is still there; a target
            // that its last release is destroying, here or on another thread, is not told.
            if (change.target) {
                if (!change.target->addRefUnlessDying())
                    continue;
                held = IPtr<FObject>::adopt(change.target);
            }
        }
        triggerUpdates(change.object, change.message);
    }
    return kResultOk;
}

} // namespace vorn
