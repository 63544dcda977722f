// The posted-message queue, its named targets and groups, and the network forwarding hook.
#include "collect/fmessenger.h"

#include "base/classfactory.h"
#include "base/tarray.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "collect/fmessage.h"

#include <new>

namespace vorn {

namespace {

std::atomic<NetworkForwardingHook*> gForwardingHook{nullptr};
std::atomic<FMessenger*> gMessenger{nullptr};
std::atomic<bool> gMessengerGone{false};

// The messenger exists from program load on, whatever the order of static initialisers.
[[maybe_unused]] const bool gMessengerMade = FMessenger::instance() != nullptr;

// A key for the look-ups, on the stack.
class LookupKey final : public CmString
{
public:
    using CmString::CmString;
    ~LookupKey() override = default;
};

bool sameIdentifier(const FMessage* queued, const FMessage* message)
{
    return queued && message && queued->getId().compare(message->getId()) == 0;
}

// Releases everything collected; called with neither the queue nor the registry lock held.
void releaseAll(CmQueue& taken)
{
    while (CmObject* item = taken.dequeue())
        item->release();
}

void forward(const char* name, FMessage* message)
{
    if (NetworkForwardingHook* hook = gForwardingHook.load(std::memory_order_acquire))
        hook->sendImportantMessage(name, message);
}

} // namespace

NetworkForwardingHook* NetworkForwardingHook::get() { return gForwardingHook.load(std::memory_order_acquire); }

void NetworkForwardingHook::install(NetworkForwardingHook* hook) { gForwardingHook.store(hook, std::memory_order_release); }

const FUID& IMessagePoster::iid()
{
    static const FUID id = FUID::fromInts(0xC3BB1A7E, 0x4A0042AB, 0x95143F8E, 0x6042499D);
    return id;
}

// ----------------------------------------------------------------------------------------------

FPostedMessage::FPostedMessage(FMessage* message, FUnknown* target, int32_t delay)
    : message_(message), target_(target), delay_(delay)
{
}

FPostedMessage::FPostedMessage(const FPostedMessage& other)
    : CmObject(), message_(other.message_), target_(other.target_), delay_(other.delay_)
{
    if (message_)
        message_->addRef();
}

FPostedMessage::~FPostedMessage()
{
    if (message_)
        message_->release();
}

int32_t FPostedMessage::deliver()
{
    if (!target_ || !message_)
        return -1;
    if (IPtr<IMessageReceiver> receiver = vorn::queryInterface<IMessageReceiver>(target_))
        return receiver->receive(message_->getMessageObject());
    if (CmObject* object = toCmObject(target_))
        return int32_t(object->notify(message_));
    return -1;
}

// ----------------------------------------------------------------------------------------------

MetaClass FMessenger::posterClass(nullptr, &FMessenger::createPoster, IMessagePoster::iid().data(), nullptr);

FUnknown* FMessenger::createPoster()
{
    FMessenger* messenger = instance();
    return messenger ? messenger->getPoster() : nullptr;
}

FMessenger* FMessenger::instance()
{
    if (gMessengerGone.load(std::memory_order_acquire))
        return nullptr;
    static FMessenger messenger;
    return gMessenger.load(std::memory_order_acquire);
}

FMessenger::FMessenger()
{
    pending_.setOwnership(CmContainer::kTakesOver);
    ready_.setOwnership(CmContainer::kTakesOver);
    gMessenger.store(this, std::memory_order_release);
}

FMessenger::~FMessenger()
{
    // From here on nobody reaches the messenger: releasing the queued messages below may run
    // destructors that would cancel their messages.
    gMessengerGone.store(true, std::memory_order_release);
    gMessenger.store(nullptr, std::memory_order_release);
    if (groups_)
        groups_->release();
    if (CmIterator* walk = named_.newIterator()) {
        while (CmObject* pair = walk->next())
            if (CmObject* key = static_cast<CmAssociation*>(pair)->getKey())
                key->release();
        delete walk;
    }
    named_.removeAllPairs();
    // The queues own their posted messages and release them as they go.
}

tresult FMessenger::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && IMessagePoster::iid().equals(iid)) {
        *obj = &poster_;
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

bool FMessenger::pendingHolds(FUnknown* target, const FMessage* message) const
{
    CmIterator* walk = pending_.newIterator();
    if (!walk)
        return false;
    bool found = false;
    while (CmObject* item = walk->next()) {
        const auto* posted = static_cast<FPostedMessage*>(item);
        if (posted->getTarget() == target && sameIdentifier(posted->getMessage(), message)) {
            found = true;
            break;
        }
    }
    delete walk;
    return found;
}

void FMessenger::postMessage(FUnknown* target, FMessage* message, bool coalesce, int32_t delay)
{
    if (!message)
        return;
    if (target) {
        FScopedLock lock(queueLock_);
        if (!coalesce || !pendingHolds(target, message)) {
            // The posted message gets a reference of its own, so that whatever fails here never
            // destroys the message under the lock.
            message->addRef();
            auto* posted = new (std::nothrow) FPostedMessage(message, target, delay);
            if (!posted)
                message->release();
            else if (!pending_.enqueue(posted))
                posted->release();
        }
    }
    // The caller's reference: a queued posted message holds its own.
    message->release();
}

void FMessenger::deliverPostedMessages()
{
    if (suspended_.load(std::memory_order_acquire))
        return;
    {
        FScopedLock lock(queueLock_);
        if (pending_.isEmpty())
            return;
    }
    FScopedLock delivery(deliveryLock_);
    {
        FScopedLock lock(queueLock_);
        CmQueue waiting;
        while (CmObject* item = pending_.dequeue()) {
            auto* posted = static_cast<FPostedMessage*>(item);
            bool kept;
            if (posted->getDelay() <= 0) {
                kept = ready_.enqueue(posted);
            } else {
                posted->setDelay(posted->getDelay() - 1);
                kept = waiting.enqueue(posted);
            }
            if (!kept)
                posted->release();
        }
        while (CmObject* item = waiting.dequeue())
            if (!pending_.enqueue(item))
                item->release();
    }
    // The ready queue is guarded by the delivery lock alone, which this thread holds.
    while (CmObject* item = ready_.dequeue()) {
        auto* posted = static_cast<FPostedMessage*>(item);
        posted->deliver();
        posted->release();
    }
}

void FMessenger::takeMatching(CmQueue& queue, FUnknown* target, const FMessage* message, CmQueue& taken)
{
    CmQueue kept;
    while (CmObject* item = queue.dequeue()) {
        const auto* posted = static_cast<FPostedMessage*>(item);
        const bool matches = posted->getTarget() == target
                             && (!message || sameIdentifier(posted->getMessage(), message));
        if (!(matches ? taken.enqueue(item) : kept.enqueue(item)))
            item->release();
    }
    while (CmObject* item = kept.dequeue())
        if (!queue.enqueue(item))
            item->release();
}

void FMessenger::cancelMessages(FUnknown* target, const FMessage* message)
{
    CmQueue taken;
    {
        FScopedLock delivery(deliveryLock_);
        FScopedLock lock(queueLock_);
        if (pending_.isEmpty() && ready_.isEmpty())
            return;
        takeMatching(pending_, target, message, taken);
        takeMatching(ready_, target, message, taken);
    }
    releaseAll(taken);
}

bool FMessenger::hasMessages(FUnknown* target, const char* identifier)
{
    FScopedLock delivery(deliveryLock_);
    FScopedLock lock(queueLock_);
    if (!target && !identifier)
        return !pending_.isEmpty();
    for (CmQueue* queue : {&pending_, &ready_}) {
        CmIterator* walk = queue->newIterator();
        if (!walk)
            continue;
        bool found = false;
        while (CmObject* item = walk->next()) {
            const auto* posted = static_cast<FPostedMessage*>(item);
            if ((!target || posted->getTarget() == target) && (!identifier || posted->getMessage()->isId(identifier))) {
                found = true;
                break;
            }
        }
        delete walk;
        if (found)
            return true;
    }
    return false;
}

bool FMessenger::setSuspended(bool suspended) { return suspended_.exchange(suspended, std::memory_order_acq_rel); }

// ----------------------------------------------------------------------------------------------

int64_t FMessenger::sendToNamed(const char* name, FMessage* message, bool forwardIt)
{
    if (!name || !message)
        return 0;
    if (forwardIt)
        forward(name, message);
    // The handler may cancel or ask, which takes the delivery lock: it is taken first here,
    // as a delivery pass whose handlers register or unregister takes it before the registry's.
    FScopedLock delivery(deliveryLock_);
    FScopedLock registry(registryLock_);
    const LookupKey key(name);
    CmObject* target = named_.lookup(&key);
    return target ? target->notify(message) : 0;
}

void FMessenger::postToNamed(const char* name, FMessage* message, bool forwardIt)
{
    if (!message)
        return;
    if (name) {
        if (forwardIt)
            forward(name, message);
        FScopedLock registry(registryLock_);
        const LookupKey key(name);
        if (CmObject* target = named_.lookup(&key)) {
            postMessage(target, message, false, 0);
            return;
        }
    }
    message->release();
}

bool FMessenger::registerNamed(const char* name, CmObject* target)
{
    if (!name || !*name || !target)
        return false;
    auto* key = new (std::nothrow) CmString(name);
    if (!key)
        return false;
    {
        FScopedLock registry(registryLock_);
        if (named_.add(key, target))
            return true;
    }
    key->release();
    return false;
}

bool FMessenger::unregisterNamed(const char* name)
{
    if (!name)
        return false;
    CmObject* storedKey = nullptr;
    CmObject* target = nullptr;
    {
        FScopedLock registry(registryLock_);
        const LookupKey key(name);
        CmAssociation* pair = named_.findAssociation(&key);
        if (!pair)
            return false;
        storedKey = pair->getKey();
        target = pair->getValue();
        named_.removeKey(&key);
    }
    storedKey->release();
    // Outside the registry lock: cancelling takes the delivery lock, which a handler that
    // registers or unregisters already holds.
    cancelMessages(target);
    return true;
}

// ----------------------------------------------------------------------------------------------

CmLinkedList* FMessenger::groupAt(int32_t group) const
{
    if (!groups_ || group < 1 || group > groups_->count())
        return nullptr;
    return static_cast<CmLinkedList*>(groups_->at(group - 1));
}

int32_t FMessenger::createGroup()
{
    FScopedLock registry(registryLock_);
    if (!groups_) {
        groups_ = new (std::nothrow) CmArray(0, 10);
        if (!groups_)
            return 0;
        groups_->setOwnership(CmContainer::kTakesOver);
    }
    auto* members = new (std::nothrow) CmLinkedList;
    if (!members)
        return 0;
    if (!groups_->add(members)) {
        members->release();
        return 0;
    }
    return groups_->count();
}

bool FMessenger::addToGroup(int32_t group, CmObject* target)
{
    FScopedLock registry(registryLock_);
    CmLinkedList* members = groupAt(group);
    return members && target && members->append(target);
}

bool FMessenger::removeFromGroup(int32_t group, CmObject* target)
{
    FScopedLock registry(registryLock_);
    CmLinkedList* members = groupAt(group);
    return members && target && members->remove(target);
}

bool FMessenger::removeGroup(int32_t group)
{
    FScopedLock registry(registryLock_);
    return groupAt(group) && groups_->removeAt(group - 1);
}

bool FMessenger::sendToGroup(int32_t group, FMessage* message)
{
    // The delivery lock first, as in sendToNamed.
    FScopedLock delivery(deliveryLock_);
    FScopedLock registry(registryLock_);
    CmLinkedList* members = groupAt(group);
    if (!members || !message)
        return false;
    // A handler may leave or change the group: the walk goes over the members of the moment,
    // and one that left meanwhile (and may be gone) is not told.
    TArray<CmObject*> snapshot(members->count(), 10);
    for (int32_t i = 0; i < members->count(); ++i)
        snapshot.add(members->at(i));
    for (int32_t i = 0; i < snapshot.total(); ++i) {
        CmLinkedList* now = groupAt(group);
        if (now && now->containsObject(snapshot[i]))
            snapshot[i]->notify(message);
    }
    return true;
}

void FMessenger::postToGroup(int32_t group, FMessage* message)
{
    if (!message)
        return;
    {
        FScopedLock registry(registryLock_);
        if (CmLinkedList* members = groupAt(group)) {
            if (CmIterator* walk = members->newIterator()) {
                while (CmObject* member = walk->next())
                    postMessage(member, static_cast<FMessage*>(message->clone()), false, 0);
                delete walk;
            }
        }
    }
    message->release();
}

// ----------------------------------------------------------------------------------------------

tresult FMessenger::Poster::post(FUnknown* target, IMessageObject* message)
{
    CmObject* object = toCmObject(message);
    if (!object || !object->isTypeOf("FMessage", true))
        return kResultFalse;
    owner_.postMessage(target, static_cast<FMessage*>(object), false, 0);
    return kResultOk;
}

tresult FMessenger::Poster::cancel(FUnknown* target, IMessageObject* message)
{
    CmObject* object = toCmObject(message);
    const bool isMessage = object && object->isTypeOf("FMessage", true);
    owner_.cancelMessages(target, isMessage ? static_cast<const FMessage*>(object) : nullptr);
    return kResultOk;
}

} // namespace vorn
