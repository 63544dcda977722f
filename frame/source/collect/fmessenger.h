// FMessenger, the process-wide queue that carries posted messages from any thread to the GUI
// thread, with its named targets and target groups; FPostedMessage, one queued delivery;
// IMessagePoster, its interface for components; NetworkForwardingHook, the network layer's hook.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "collect/cmassociation.h"
#include "collect/cmstack.h"

#include <atomic>
#include <cstdint>

namespace vorn {

class CmArray;
class FMessage;
class IMessageObject;

// The network messenger's forwarding hook: handed every message sent or posted to a named
// target with the forward flag, before the local delivery. Installed by the network layer; the
// messenger neither owns the hook nor keeps the message beyond the call, so a hook that sends
// later adds its own reference to the message.
class NetworkForwardingHook
{
public:
    // Called on the thread that sends or posts; must not block for long.
    virtual void sendImportantMessage(const char* targetName, FMessage* message) = 0;
    // Ends the network messenger's two endpoints and removes its named target. The application
    // calls it while it ends, before the stop procedures run; GUI thread.
    virtual void stop() = 0;

    // The installed hook, or null while nobody listens. Any thread.
    static NetworkForwardingHook* get();
    // Installs the hook; null uninstalls it. The installer keeps the hook alive until it has
    // uninstalled it and no forward can still be running.
    static void install(NetworkForwardingHook* hook);

protected:
    ~NetworkForwardingHook() = default;
};

// The messenger's interface for components; answers kResultOk or kResultFalse.
class IMessagePoster : public FUnknown
{
public:
    // {C3BB1A7E-4A00-42AB-9514-3F8E6042499D}
    static const FUID& iid();

    // Queues the message for the target (delay 0, no coalescing) when it is an FMessage: the
    // caller's reference passes to the messenger. Anything else is refused and stays the
    // caller's.
    virtual tresult post(FUnknown* target, IMessageObject* message) = 0;
    // Cancels the target's messages with that message's identifier, or all of them when the
    // message is null or not an FMessage. The message stays the caller's.
    virtual tresult cancel(FUnknown* target, IMessageObject* message) = 0;
    virtual bool hasMessages(FUnknown* target) = 0;
};

// One queued delivery: the message (one reference held), the target (no reference held: a
// target cancels its messages before it dies) and the passes still to wait.
class FPostedMessage : public CmObject
{
public:
    VORN_DECLARE_TYPE(FPostedMessage, CmObject)

    // Takes over the caller's reference to the message.
    FPostedMessage(FMessage* message, FUnknown* target, int32_t delay);
    // The same three fields, with a reference of its own to the message.
    FPostedMessage(const FPostedMessage& other);
    FPostedMessage& operator=(const FPostedMessage&) = delete;

    CmObject* clone() const override { return new FPostedMessage(*this); }

    // Hands the message to the target's IMessageReceiver when it has one, else to its notify
    // when it is a CmObject; answers the target's result, or -1 for any other target.
    int32_t deliver();

    FMessage* getMessage() const { return message_; }
    FUnknown* getTarget() const { return target_; }
    int32_t getDelay() const { return delay_; }
    void setDelay(int32_t delay) { delay_ = delay; }

protected:
    ~FPostedMessage() override;

private:
    FMessage* message_;
    FUnknown* target_;
    int32_t delay_;
};

// Any thread but a real-time one may post (posting allocates and locks). Delivery runs on the
// thread that calls deliverPostedMessages (the GUI thread at idle) and holds the delivery lock
// for the whole pass; handlers run without the queue lock, so they may post, cancel, ask or run
// a nested pass. Other threads that cancel, ask or send wait until the pass is over. Lock
// order: delivery lock, registry lock, queue lock; messages are released only when neither the
// queue lock nor the registry lock is held, so their destructors may cancel. A handler reached
// through sendToNamed or sendToGroup runs under the delivery and registry locks, so it may cancel
// or ask on any thread.
class FMessenger : public CmObject
{
public:
    VORN_DECLARE_TYPE(FMessenger, CmObject)

    // The process-wide messenger, made when the program is loaded; null once it is destroyed
    // at exit. Any thread; no reference is added (the messenger is not counted).
    static FMessenger* instance();

    FMessenger(const FMessenger&) = delete;
    FMessenger& operator=(const FMessenger&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // The messenger lives as long as the process: counting does nothing.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    IMessagePoster* getPoster() { return &poster_; }

    // Queues the message for the target; the caller's reference passes to the messenger (a
    // null target or a full memory releases it at once). With coalesce, a message still
    // waiting for the same target with the same identifier makes the new one superfluous: it
    // is released and the queued one keeps its place and delay. A message with delay n is
    // delivered in the (n + 1)-th pass after it was posted.
    void postMessage(FUnknown* target, FMessage* message, bool coalesce = false, int32_t delay = 0);
    // One delivery pass; nothing while suspended or when nothing is pending. Messages posted
    // during the pass wait for the next one.
    void deliverPostedMessages();
    // Removes and releases the queued messages for the target: all of them, or those whose
    // identifier equals the message's. The message stays the caller's.
    void cancelMessages(FUnknown* target, const FMessage* message = nullptr);
    // True when a queued message matches the target and the identifier, where given; with
    // neither, true when a message is pending.
    bool hasMessages(FUnknown* target = nullptr, const char* identifier = nullptr);
    // While set, passes do nothing and delays do not count down; answers the previous flag.
    bool setSuspended(bool suspended);

    // Named targets: the messenger keeps no reference to them, so a target unregisters itself
    // before it dies. With forward the message also goes to the network hook first.

    // Calls the named target's notify at once and answers its result; 0 when no target has the
    // name. The message stays the caller's.
    int64_t sendToNamed(const char* name, FMessage* message, bool forward = false);
    // Queues the message (the caller's reference passes on) for the named target with delay 0;
    // released at once when no target has the name.
    void postToNamed(const char* name, FMessage* message, bool forward = false);
    // False for a null or empty name, a null target, or a name already taken.
    bool registerNamed(const char* name, CmObject* target);
    // Removes the name and cancels every message queued for its target; false when the name is
    // not registered.
    bool unregisterNamed(const char* name);

    // Groups: numbered from 1 in order of creation; removing one shifts the later numbers down.
    // Members are held without references, like named targets.

    // Appends an empty group; answers its number, the new count of groups (0 when out of memory).
    int32_t createGroup();
    // False when the group does not exist or the target is null.
    bool addToGroup(int32_t group, CmObject* target);
    // False when the group does not exist or the target is not a member.
    bool removeFromGroup(int32_t group, CmObject* target);
    bool removeGroup(int32_t group);
    // Calls notify of every member at once, in the order they joined; false when the group does
    // not exist. The message stays the caller's.
    bool sendToGroup(int32_t group, FMessage* message);
    // Queues a clone of the message for every member (delay 0), then releases the message.
    void postToGroup(int32_t group, FMessage* message);

private:
    class Poster final : public IMessagePoster
    {
    public:
        explicit Poster(FMessenger& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        tresult post(FUnknown* target, IMessageObject* message) override;
        tresult cancel(FUnknown* target, IMessageObject* message) override;
        bool hasMessages(FUnknown* target) override { return owner_.hasMessages(target); }

    private:
        FMessenger& owner_;
    };

    FMessenger();
    ~FMessenger() override;

    static FUnknown* createPoster();
    static MetaClass posterClass;

    // True when a pending message has the target and the message's identifier; the queue lock
    // is held.
    bool pendingHolds(FUnknown* target, const FMessage* message) const;
    // The group's member list, or null; the registry lock is held.
    CmLinkedList* groupAt(int32_t group) const;
    // Moves the posted messages that match out of the queue into the collection; the locks are
    // held.
    static void takeMatching(CmQueue& queue, FUnknown* target, const FMessage* message, CmQueue& taken);

    FLock queueLock_{"FLock"};
    CmQueue pending_;
    FLock deliveryLock_{"FLock"};
    CmQueue ready_;
    FLock registryLock_{"FLock"};
    std::atomic<bool> suspended_{false};
    CmBTreeDictionary named_{3};
    CmArray* groups_ = nullptr;
    Poster poster_{*this};
};

} // namespace vorn
