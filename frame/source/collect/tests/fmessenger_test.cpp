// Tests of the posted-message queue: passes, delays, coalescing, cancelling, named targets,
// groups, the component interface, and posting from many threads while the GUI thread delivers.
#include "collect/fmessenger.h"

#include "base/classfactory.h"
#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "collect/tests/attributetest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using test::Probe;

// Records the identifiers it is told, in order, on the delivering thread; cancels its messages
// when it dies, as every target must.
class Recorder : public CmObject
{
public:
    VORN_DECLARE_TYPE(Recorder, CmObject)

    int64_t notify(FMessage* message) override
    {
        // Logged before the callback runs, so that messages delivered by a pass nested in the
        // callback come after this one in the list.
        ids.emplace_back(message->getId().text8());
        if (onMessage)
            onMessage(message);
        // Handed back through sendToNamed and FPostedMessage::deliver, so a test can set an
        // unusual value and look for it there.
        return result;
    }

    std::vector<std::string> ids;
    // May stay empty when recording is enough. The tests capture their recorders by reference; a
    // counted pointer to the recorder itself, kept in here, would stop it from ever being
    // destroyed.
    std::function<void(FMessage*)> onMessage;
    int64_t result = 1;

protected:
    ~Recorder() override
    {
        // The queue holds its targets without counting them, so a message left behind would be
        // delivered to a dead object. The null check covers a recorder that goes when there is no
        // messenger.
        if (FMessenger* messenger = FMessenger::instance())
            messenger->cancelMessages(this);
    }
};

IPtr<Recorder> newRecorder() { return IPtr<Recorder>::adopt(new Recorder); }

FMessenger& messenger() { return *FMessenger::instance(); }

void post(FUnknown* target, const char* id, bool coalesce = false, int32_t delay = 0)
{
    // The messenger takes over the new message, so nobody here releases it, not even when it is
    // coalesced away or cancelled.
    messenger().postMessage(target, new FMessage(id), coalesce, delay);
}

// The caller gets the creator's reference and has to pass it on, as the tests do by giving the
// result to postMessage.
FMessage* messageWith(const char* id, const char* name, int64_t value)
{
    auto* message = new FMessage(id);
    message->setInt(name, value);
    return message;
}

using Ids = std::vector<std::string>;

class FMessengerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The messenger is shared by all tests, so a leftover suspension or message would reach
        // the next one. Resuming comes first, because a suspended pass delivers nothing and the
        // loop below would not drain the queue.
        messenger().setSuspended(false);
        // Bounded, so that a handler which keeps posting fails the check and does not hang the
        // run. Ten passes are enough for delays up to 9, since a message with delay d arrives in
        // pass d + 1.
        for (int i = 0; i < 10 && messenger().hasMessages(); ++i)
            messenger().deliverPostedMessages();
        EXPECT_FALSE(messenger().hasMessages());
    }
};

TEST_F(FMessengerTest, ExistsFromLoadAndIsNotCounted)
{
    FMessenger* instance = FMessenger::instance();
    ASSERT_NE(instance, nullptr);
    // Both calls answer 1, however often they are made: the one instance does not live by its
    // count, so a stray release cannot destroy it.
    EXPECT_EQ(instance->addRef(), 1u);
    EXPECT_EQ(instance->release(), 1u);
    EXPECT_EQ(FMessenger::instance(), instance);
    EXPECT_TRUE(instance->isTypeOf("FMessenger", false));
}

TEST_F(FMessengerTest, PostedMessagesArriveInTheNextPassInPostingOrder)
{
    auto a = newRecorder();
    auto b = newRecorder();
    post(a, "1");
    post(b, "2");
    post(a, "3");
    // Posting only queues; the target is not called before the pass.
    EXPECT_TRUE(a->ids.empty());
    EXPECT_TRUE(messenger().hasMessages());
    messenger().deliverPostedMessages();
    EXPECT_EQ(a->ids, (Ids{"1", "3"}));
    EXPECT_EQ(b->ids, (Ids{"2"}));
    EXPECT_FALSE(messenger().hasMessages());
}

TEST_F(FMessengerTest, MessagesPostedByHandlersWaitForTheNextPass)
{
    auto a = newRecorder();
    a->onMessage = [&](FMessage* message) {
        // Posts for "first" only. Without the condition each delivery would queue another message
        // and the queue would never run empty.
        if (message->isId("first"))
            post(a, "second");
    };
    post(a, "first");
    // A pass works on what was queued when it began. "second" goes to the pending queue meanwhile
    // and waits there, which keeps a handler that answers itself from prolonging the pass.
    messenger().deliverPostedMessages();
    EXPECT_EQ(a->ids, (Ids{"first"}));
    messenger().deliverPostedMessages();
    EXPECT_EQ(a->ids, (Ids{"first", "second"}));
}

TEST_F(FMessengerTest, DelayedMessageArrivesInThePassAfterItsDelay)
{
    // The delay is counted in passes, not in time. With delay 2, passes 1 and 2 bring nothing and
    // the third delivers; with delay 0 the inner loop does not run and the first pass delivers.
    for (int32_t delay : {0, 1, 2, 3}) {
        auto a = newRecorder();
        post(a, "late", false, delay);
        for (int32_t pass = 1; pass <= delay; ++pass) {
            messenger().deliverPostedMessages();
            EXPECT_TRUE(a->ids.empty()) << "delay " << delay << " pass " << pass;
        }
        messenger().deliverPostedMessages();
        EXPECT_EQ(a->ids, (Ids{"late"})) << "delay " << delay;
    }
}

TEST_F(FMessengerTest, CoalescingPostsBeforeAPassDeliverOnceKeepingTheFirst)
{
    auto a = newRecorder();
    auto b = newRecorder();
    messenger().postMessage(a, messageWith("Update", "n", 1), true, 0);
    post(a, "Other");
    // Dropped, because a message with the same target and identifier is already pending. The
    // earlier one keeps its value 1 and its place before "Other". The next two posts are kept: one
    // has another target, the other an identifier that differs in case.
    messenger().postMessage(a, messageWith("Update", "n", 2), true, 0);
    messenger().postMessage(b, messageWith("Update", "n", 3), true, 0);
    messenger().postMessage(a, messageWith("update", "n", 4), true, 0);
    a->onMessage = [](FMessage* message) {
        if (message->isId("Update")) {
            EXPECT_EQ(message->getInt("n"), 1);
        }
    };
    messenger().deliverPostedMessages();
    EXPECT_EQ(a->ids, (Ids{"Update", "Other", "update"}));
    EXPECT_EQ(b->ids, (Ids{"Update"}));
}

TEST_F(FMessengerTest, CoalescedMessageKeepsItsDelay)
{
    auto a = newRecorder();
    post(a, "Update", true, 1);
    // Asks for no delay, but is dropped in favour of the pending message, whose delay of 1 stands.
    // The message therefore arrives in the second pass, not the first.
    post(a, "Update", true, 0);
    messenger().deliverPostedMessages();
    EXPECT_TRUE(a->ids.empty());
    messenger().deliverPostedMessages();
    EXPECT_EQ(a->ids, (Ids{"Update"}));
}

TEST_F(FMessengerTest, CoalescingPostWhileAnEqualMessageIsReadyIsQueuedAnew)
{
    auto a = newRecorder();
    auto b = newRecorder();
    // When this runs, "Go" and the first "Update" have both left the pending queue for the ready
    // queue. Coalescing looks at pending messages only, so the new "Update" is queued, although an
    // equal one has not been delivered yet. Dropping it could lose a change made after the first
    // was posted.
    a->onMessage = [&](FMessage*) { post(b, "Update", true); };
    post(a, "Go");
    post(b, "Update");
    messenger().deliverPostedMessages();
    EXPECT_EQ(b->ids, (Ids{"Update"}));
    messenger().deliverPostedMessages();
    EXPECT_EQ(b->ids, (Ids{"Update", "Update"}));
}

TEST_F(FMessengerTest, SuspendedPassesDeliverNothingAndDelaysDoNotCountDown)
{
    auto a = newRecorder();
    post(a, "now");
    post(a, "later", false, 1);
    // The answer is the state before the call: false here, then true for suspending again and true
    // for resuming.
    EXPECT_FALSE(messenger().setSuspended(true));
    for (int i = 0; i < 3; ++i)
        messenger().deliverPostedMessages();
    EXPECT_TRUE(a->ids.empty());
    EXPECT_TRUE(messenger().setSuspended(true));
    EXPECT_TRUE(messenger().setSuspended(false));
    // If the three suspended passes had counted, the delay of "later" would be used up and it
    // would arrive here together with "now".
    messenger().deliverPostedMessages();
    EXPECT_EQ(a->ids, (Ids{"now"}));
    messenger().deliverPostedMessages();
    EXPECT_EQ(a->ids, (Ids{"now", "later"}));
}

TEST_F(FMessengerTest, CancelByMessageComparesIdentifiersOnly)
{
    auto a = newRecorder();
    auto b = newRecorder();
    messenger().postMessage(a, messageWith("X", "n", 1));
    messenger().postMessage(a, messageWith("X", "n", 2));
    post(a, "Y");
    post(b, "X");
    // Delayed, so that cancelling has to find messages that are not yet due as well. The three
    // passes below would have brought it if it had stayed.
    post(a, "X", false, 2);
    // Only the identifier of the pattern matters: it carries no "n" and still matches the messages
    // with 1 and 2. It stays with the caller, so it may live on the stack.
    const FMessage pattern("X");
    messenger().cancelMessages(a, &pattern);
    for (int i = 0; i < 3; ++i)
        messenger().deliverPostedMessages();
    EXPECT_EQ(a->ids, (Ids{"Y"}));
    EXPECT_EQ(b->ids, (Ids{"X"}));
}

TEST_F(FMessengerTest, CancelWithoutMessageRemovesEverythingForTheTargetAndReleasesIt)
{
    int32_t destroyed = 0;
    auto a = newRecorder();
    auto b = newRecorder();
    for (int i = 0; i < 3; ++i) {
        auto* message = new FMessage("M");
        message->setObject("probe", new Probe(&destroyed), true);
        // Delays 0, 1 and 2 spread the messages over three passes; cancelling has to take them all
        // at once.
        messenger().postMessage(a, message, false, i);
    }
    post(b, "kept");
    messenger().cancelMessages(a);
    // Counted before any pass: cancelling releases the messages at once, and each takes its probe
    // along.
    EXPECT_EQ(destroyed, 3);
    EXPECT_FALSE(messenger().hasMessages(a));
    EXPECT_TRUE(messenger().hasMessages(b));
    messenger().deliverPostedMessages();
    EXPECT_TRUE(a->ids.empty());
    EXPECT_EQ(b->ids, (Ids{"kept"}));
}

TEST_F(FMessengerTest, HandlerMayCancelMessagesStillInTheReadyQueue)
{
    auto a = newRecorder();
    auto b = newRecorder();
    // All three messages are in the ready queue when this first runs. "never" is taken out from
    // under the running pass, which then has to carry on with "again". The second call finds
    // nothing left to cancel.
    a->onMessage = [&](FMessage*) { messenger().cancelMessages(b); };
    post(a, "cancel b");
    post(b, "never");
    post(a, "again");
    messenger().deliverPostedMessages();
    EXPECT_EQ(a->ids, (Ids{"cancel b", "again"}));
    EXPECT_TRUE(b->ids.empty());
}

TEST_F(FMessengerTest, NestedPassDeliversTheRestOfTheReadyQueueThenTheNewOnesInOrder)
{
    auto a = newRecorder();
    a->onMessage = [&](FMessage* message) {
        if (message->isId("1")) {
            post(a, "3");
            // At this point "2" is still ready and "3" is pending. The nested pass finishes the
            // ready queue before it takes the new messages; otherwise "3" would overtake "2". The
            // outer pass then finds nothing left to do.
            messenger().deliverPostedMessages();
        }
    };
    post(a, "1");
    post(a, "2");
    messenger().deliverPostedMessages();
    EXPECT_EQ(a->ids, (Ids{"1", "2", "3"}));
    EXPECT_FALSE(messenger().hasMessages());
}

TEST_F(FMessengerTest, HasMessagesMatchesTargetAndIdentifierInBothQueues)
{
    auto a = newRecorder();
    auto b = newRecorder();
    EXPECT_FALSE(messenger().hasMessages());
    post(a, "X", false, 1);
    EXPECT_TRUE(messenger().hasMessages());
    EXPECT_TRUE(messenger().hasMessages(a));
    EXPECT_FALSE(messenger().hasMessages(b));
    EXPECT_TRUE(messenger().hasMessages(a, "X"));
    EXPECT_FALSE(messenger().hasMessages(a, "x"));
    // A null target stands for any target, so this asks by identifier alone.
    EXPECT_TRUE(messenger().hasMessages(nullptr, "X"));
    EXPECT_FALSE(messenger().hasMessages(nullptr, "Y"));

    messenger().cancelMessages(a);
    EXPECT_FALSE(messenger().hasMessages());

    // Seen from a handler, a message still in the ready queue counts; the pending queue is
    // empty then, so the question without criteria answers false.
    bool readySeen = false;
    // Both flags start as the opposite of what is expected, so a handler that is never called
    // fails the test too.
    bool pendingSeen = true;
    b->onMessage = [&](FMessage*) {
        readySeen = messenger().hasMessages(a, "X");
        pendingSeen = messenger().hasMessages();
    };
    // Posted before "X", so that "X" is still waiting in the ready queue when the handler asks.
    post(b, "ask");
    post(a, "X");
    messenger().deliverPostedMessages();
    EXPECT_TRUE(readySeen);
    EXPECT_FALSE(pendingSeen);
    EXPECT_EQ(a->ids, (Ids{"X"}));
}

// A model object and a dependent that logs its changes.
class Model : public FObject
{
public:
    ~Model() override = default;
};

class ChangeLogger : public FObject
{
public:
    explicit ChangeLogger(std::vector<std::string>& log) : log_(log) {}
    ~ChangeLogger() override = default;
    void update(FUnknown*, int32_t message) override { log_.push_back("changed " + std::to_string(message)); }

private:
    // The same log is written by the message target, which is what makes the order of changes and
    // messages comparable.
    std::vector<std::string>& log_;
};

// The GUI controller's idle step: deferred changes, one pass, deferred changes again, so that
// changes announced by the handlers of the pass reach their dependents in the same step.
TEST_F(FMessengerTest, IdleStepDeliversChangesThenMessagesThenTheChangesOfTheirHandlers)
{
    UpdateHandler* hub = UpdateHandler::instance();
    ASSERT_NE(hub, nullptr);
    std::vector<std::string> log;
    Model model;
    ChangeLogger logger(log);
    FObject::addDependent(&model, &logger);
    auto target = newRecorder();
    target->onMessage = [&](FMessage* message) {
        log.push_back(std::string("message ") + message->getId().text8());
        // Called during the pass, this is only deferred. It needs the second trigger after the
        // pass to reach the logger.
        model.deferUpdate(5);
    };
    model.deferUpdate(4);
    post(target, "M");

    hub->triggerDeferedUpdates();
    messenger().deliverPostedMessages();
    hub->triggerDeferedUpdates();
    EXPECT_EQ(log, (Ids{"changed 4", "message M", "changed 5"}));
    // Both objects live on the stack, so the link between them is taken down while both still
    // exist.
    FObject::removeDependent(&model, &logger);
}

// A foreign component that receives through IMessageReceiver only.
class Receiver : public IMessageReceiver
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // Answers for this one interface and refuses all others, so the delivery cannot reach the
        // object by any other way.
        if (IMessageReceiver::iid().equals(iid)) {
            *obj = static_cast<IMessageReceiver*>(this);
            // An interface that is handed out carries a reference for the one who asked. The
            // delivery has to give it back, which the test checks by a count of 1 afterwards.
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return ++count; }
    // Never deletes: the receiver lives on the stack, and the count is there only to be read by
    // the test.
    uint32_t release() override { return --count; }
    int32_t receive(IMessageObject* message) override
    {
        received.emplace_back(message->getMessageId());
        // An unusual value, so that the result of deliver shows which way the message took.
        return 17;
    }

    uint32_t count = 1;
    std::vector<std::string> received;
};

// Answers no interface at all.
class Stranger : public FUnknown
{
public:
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
};

TEST_F(FMessengerTest, PostedMessageReachesReceiverInterfaceThenNotifyElseFails)
{
    Receiver receiver;
    // Built by hand to look at a single delivery and its result, without the queue.
    auto viaReceiver = IPtr<FPostedMessage>::adopt(new FPostedMessage(new FMessage("R"), &receiver, 0));
    EXPECT_EQ(viaReceiver->deliver(), 17);
    EXPECT_EQ(receiver.received, (Ids{"R"}));
    // Still 1 while the posted message exists: it refers to its target without counting it, which
    // is why a target must cancel its messages before it goes.
    EXPECT_EQ(receiver.count, 1u);

    auto recorder = newRecorder();
    recorder->result = 5;
    auto viaNotify = IPtr<FPostedMessage>::adopt(new FPostedMessage(new FMessage("N"), recorder.get(), 0));
    EXPECT_EQ(viaNotify->deliver(), 5);
    EXPECT_EQ(recorder->ids, (Ids{"N"}));

    Stranger stranger;
    auto nowhere = IPtr<FPostedMessage>::adopt(new FPostedMessage(new FMessage("S"), &stranger, 0));
    // With neither the receiver interface nor a notify to call, the answer is -1.
    EXPECT_EQ(nowhere->deliver(), -1);

    auto copy = IPtr<FPostedMessage>::adopt(static_cast<FPostedMessage*>(viaNotify->clone()));
    EXPECT_EQ(copy->getMessage(), viaNotify->getMessage());
    EXPECT_EQ(copy->getTarget(), viaNotify->getTarget());
    // The copy shares the message and adds a reference to it, one for each of the two posted
    // messages. This differs from cloning an FMessage, which duplicates the arguments.
    EXPECT_EQ(copy->getMessage()->getRefCount(), 2);

    // Neither target cancels its messages when it goes, so the pass below has to run while both
    // are in scope. The failed delivery to stranger has no effect beyond the loss of that message.
    post(&receiver, "queued");
    post(&stranger, "dropped");
    messenger().deliverPostedMessages();
    EXPECT_EQ(receiver.received, (Ids{"R", "queued"}));
}

TEST_F(FMessengerTest, PostWithoutTargetReleasesTheMessage)
{
    int32_t destroyed = 0;
    auto* message = new FMessage("orphan");
    message->setObject("probe", new Probe(&destroyed), true);
    // The messenger owns the message from the call on, even if it cannot queue it. The probe is
    // destroyed at once, and the caller must not touch the message again.
    messenger().postMessage(nullptr, message);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(messenger().hasMessages());
}

TEST_F(FMessengerTest, NamedTargetsAreReachedAtOnceOrLater)
{
    auto a = newRecorder();
    a->result = 42;
    EXPECT_TRUE(messenger().registerNamed("Target A", a));
    auto other = newRecorder();
    // A name that is taken is refused and its holder stays, as the 42 below shows. An empty or
    // null name and a null target are refused as well.
    EXPECT_FALSE(messenger().registerNamed("Target A", other));
    EXPECT_FALSE(messenger().registerNamed("", other));
    EXPECT_FALSE(messenger().registerNamed(nullptr, other));
    EXPECT_FALSE(messenger().registerNamed("Target B", nullptr));

    FMessage now("now");
    // Sending calls the target before it returns and hands back what notify answered. The message
    // stays with the caller, so it can live on the stack and be sent again.
    EXPECT_EQ(messenger().sendToNamed("Target A", &now), 42);
    // Names are case-sensitive. An unknown name answers 0, which a caller cannot tell from a
    // target that returned 0.
    EXPECT_EQ(messenger().sendToNamed("target a", &now), 0);
    EXPECT_EQ(a->ids, (Ids{"now"}));

    messenger().postToNamed("Target A", new FMessage("later"));
    // The name is resolved when posting: the message is already queued for the target itself,
    // before any pass.
    EXPECT_TRUE(messenger().hasMessages(a, "later"));
    messenger().deliverPostedMessages();
    EXPECT_EQ(a->ids, (Ids{"now", "later"}));

    int32_t destroyed = 0;
    auto* lost = new FMessage("lost");
    lost->setObject("probe", new Probe(&destroyed), true);
    // Nobody has this name, so the message is released at once, with its probe.
    messenger().postToNamed("Nobody", lost);
    EXPECT_EQ(destroyed, 1);

    messenger().postToNamed("Target A", new FMessage("cancelled"));
    // Giving up the name also cancels what is queued for its target, so "cancelled" never arrives.
    // The name is then free for another target, as the registration below shows.
    EXPECT_TRUE(messenger().unregisterNamed("Target A"));
    EXPECT_FALSE(messenger().hasMessages(a));
    EXPECT_FALSE(messenger().unregisterNamed("Target A"));
    EXPECT_EQ(messenger().sendToNamed("Target A", &now), 0);
    EXPECT_TRUE(messenger().registerNamed("Target A", other));
    EXPECT_TRUE(messenger().unregisterNamed("Target A"));
}

// Records what the network layer is handed, into the same log as the targets.
class ForwardRecorder : public NetworkForwardingHook
{
public:
    explicit ForwardRecorder(std::vector<std::string>& log) : log_(log) {}
    void sendImportantMessage(const char* targetName, FMessage* message) override
    {
        log_.push_back(std::string("forward ") + targetName + " " + message->getId().text8());
    }
    void stop() override { log_.push_back("stop"); }

private:
    // Must outlive the hook; in the test the log is declared before it.
    std::vector<std::string>& log_;
};

TEST_F(FMessengerTest, ForwardFlagHandsTheMessageToTheNetworkHookFirst)
{
    std::vector<std::string> log;
    ForwardRecorder hook(log);
    auto a = newRecorder();
    a->onMessage = [&](FMessage* message) { log.push_back(std::string("local ") + message->getId().text8()); };
    ASSERT_TRUE(messenger().registerNamed("Linked", a));
    EXPECT_EQ(NetworkForwardingHook::get(), nullptr);

    FMessage sent("sent");
    // No hook is installed yet, so the forward flag changes nothing and the log gets "local sent"
    // alone.
    messenger().sendToNamed("Linked", &sent, true);
    NetworkForwardingHook::install(&hook);
    EXPECT_EQ(NetworkForwardingHook::get(), &hook);
    messenger().sendToNamed("Linked", &sent, true);
    messenger().sendToNamed("Linked", &sent, false);
    messenger().postToNamed("Linked", new FMessage("posted"), true);
    // No target here has this name, but the message is forwarded all the same: the name only has
    // to mean something to the hook.
    messenger().postToNamed("Elsewhere", new FMessage("remote only"), true);
    messenger().deliverPostedMessages();
    // The hook lives on the stack, so it is taken out before the test returns.
    NetworkForwardingHook::install(nullptr);
    messenger().unregisterNamed("Linked");

    // With the hook in place a send is forwarded first and then delivered here; without the flag
    // it is only delivered. For a post, forwarding happens at the call and delivery in the pass,
    // so both posts show up as forwarded before "local posted".
    EXPECT_EQ(log, (Ids{"local sent", "forward Linked sent", "local sent", "local sent", "forward Linked posted",
                        "forward Elsewhere remote only", "local posted"}));
}

TEST_F(FMessengerTest, GroupsAreNumberedFromOneAndShiftWhenOneGoes)
{
    auto first = newRecorder();
    auto second = newRecorder();
    auto third = newRecorder();
    const int32_t g1 = messenger().createGroup();
    const int32_t g2 = messenger().createGroup();
    const int32_t g3 = messenger().createGroup();
    // Only the distance between the numbers is checked exactly, so the first need not be 1.
    ASSERT_GE(g1, 1);
    EXPECT_EQ(g2, g1 + 1);
    EXPECT_EQ(g3, g1 + 2);
    EXPECT_TRUE(messenger().addToGroup(g1, first));
    EXPECT_TRUE(messenger().addToGroup(g2, second));
    EXPECT_TRUE(messenger().addToGroup(g3, third));
    EXPECT_FALSE(messenger().addToGroup(g3 + 1, first));
    EXPECT_FALSE(messenger().addToGroup(0, first));

    // A group number is a position. If the groups are 1, 2 and 3, removing 1 makes the second
    // group 1 and the third group 2, and 3 no longer exists. Whoever stores a number has to allow
    // for this when another group is removed.
    EXPECT_TRUE(messenger().removeGroup(g1));
    FMessage hello("hello");
    EXPECT_TRUE(messenger().sendToGroup(g1, &hello));
    EXPECT_TRUE(first->ids.empty());
    EXPECT_EQ(second->ids, (Ids{"hello"}));
    EXPECT_FALSE(messenger().sendToGroup(g3, &hello));
    EXPECT_FALSE(messenger().removeGroup(g3));
    // From the last to the first: removing g1 first would shift the other down to its number, and
    // g1 + 1 would then miss.
    EXPECT_TRUE(messenger().removeGroup(g1 + 1));
    EXPECT_TRUE(messenger().removeGroup(g1));
}

TEST_F(FMessengerTest, AMemberThatLeavesTheGroupWhileItIsSentAMessageIsNotSentItButTheRestAre)
{
    auto first = newRecorder();
    auto last = newRecorder();
    // A bare pointer, because the handler gives up this only reference in the middle of the send.
    Recorder* leaving = new Recorder;
    const int32_t group = messenger().createGroup();
    ASSERT_GT(group, 0);
    messenger().addToGroup(group, first);
    messenger().addToGroup(group, leaving);
    messenger().addToGroup(group, last);
    // The first member takes the second out of the group, and it goes.
    first->onMessage = [&](FMessage*) {
        // Leaving comes before the release: the destructor of Recorder cancels messages but does
        // not take the object out of its groups.
        messenger().removeFromGroup(group, leaving);
        // Clears the variable in the same step, so no dangling pointer stays behind in it.
        std::exchange(leaving, nullptr)->release();
    };
    FMessage hello("hello");
    EXPECT_TRUE(messenger().sendToGroup(group, &hello));
    EXPECT_EQ(first->ids, (Ids{"hello"}));
    // The send may neither call the member that is gone nor stop there. A walk over a list taken
    // at the start, without another look at the membership, would call a dead object.
    EXPECT_EQ(last->ids, (Ids{"hello"}));
    EXPECT_TRUE(messenger().removeGroup(group));
}

TEST_F(FMessengerTest, GroupMembersGetTheirOwnCopiesOfAPostedMessage)
{
    auto a = newRecorder();
    auto b = newRecorder();
    const int32_t group = messenger().createGroup();
    ASSERT_GT(group, 0);
    messenger().addToGroup(group, a);
    messenger().addToGroup(group, b);

    int32_t destroyed = 0;
    auto* message = new FMessage("broadcast");
    message->setObject("probe", new Probe(&destroyed, 3), true);
    messenger().postToGroup(group, message);
    // Each member's copy has been made by now and the original is released, with its probe. The
    // two copies carry probes of their own, cloned with key 3, and the pass brings the count to 3.
    EXPECT_EQ(destroyed, 1);
    const FMessage* seenByA = nullptr;
    const FMessage* seenByB = nullptr;
    a->onMessage = [&](FMessage* m) {
        seenByA = m;
        EXPECT_EQ(static_cast<Probe*>(m->getObject("probe"))->key, 3);
    };
    b->onMessage = [&](FMessage* m) { seenByB = m; };
    messenger().deliverPostedMessages();
    EXPECT_EQ(a->ids, (Ids{"broadcast"}));
    EXPECT_EQ(b->ids, (Ids{"broadcast"}));
    // The copies are gone by now and the pointers are only compared, not followed. Both existed
    // side by side from the posting on, so their addresses must differ.
    EXPECT_NE(seenByA, seenByB);
    EXPECT_EQ(destroyed, 3);

    EXPECT_TRUE(messenger().removeFromGroup(group, a));
    // The second removal finds no such member and answers false.
    EXPECT_FALSE(messenger().removeFromGroup(group, a));
    FMessage direct("direct");
    EXPECT_TRUE(messenger().sendToGroup(group, &direct));
    EXPECT_EQ(a->ids, (Ids{"broadcast"}));
    EXPECT_EQ(b->ids, (Ids{"broadcast", "direct"}));
    EXPECT_TRUE(messenger().removeGroup(group));
}

TEST_F(FMessengerTest, MemberLeavingDuringSendToGroupDoesNotDisturbTheWalk)
{
    auto a = newRecorder();
    auto b = newRecorder();
    const int32_t group = messenger().createGroup();
    messenger().addToGroup(group, a);
    messenger().addToGroup(group, b);
    // The member leaves during its own call. If the walk used a plain index into the shrinking
    // list, b would move to the place just visited and be skipped.
    a->onMessage = [&](FMessage*) { messenger().removeFromGroup(group, a); };
    FMessage message("walk");
    EXPECT_TRUE(messenger().sendToGroup(group, &message));
    EXPECT_EQ(a->ids, (Ids{"walk"}));
    EXPECT_EQ(b->ids, (Ids{"walk"}));
    EXPECT_TRUE(messenger().removeGroup(group));
}

TEST_F(FMessengerTest, PosterInterfaceTakesOnlyMessages)
{
    auto made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstance(IMessagePoster::iid().data()));
    ASSERT_TRUE(made);
    auto poster = vorn::queryInterface<IMessagePoster>(made.get());
    ASSERT_TRUE(poster);
    // The factory makes no second messenger: what it returns is the face of the one instance, so
    // messages posted through it land in the same queue.
    EXPECT_EQ(poster.get(), messenger().getPoster());

    auto a = newRecorder();
    auto* message = new FMessage("via interface");
    // The test keeps no reference to the message: the interface takes it over, as postMessage
    // does.
    EXPECT_EQ(poster->post(a, message->getMessageObject()), kResultOk);
    EXPECT_TRUE(poster->hasMessages(a));

    EXPECT_EQ(poster->post(a, nullptr), kResultFalse);

    post(a, "other");
    auto pattern = IPtr<FMessage>::adopt(new FMessage("via interface"));
    // The pattern is only compared and stays with the test, hence the counted pointer. "other"
    // remains queued, which the next check shows.
    EXPECT_EQ(poster->cancel(a, pattern->getMessageObject()), kResultOk);
    EXPECT_TRUE(poster->hasMessages(a));
    messenger().deliverPostedMessages();
    EXPECT_EQ(a->ids, (Ids{"other"}));

    post(a, "one");
    post(a, "two");
    // Without a pattern everything queued for the target goes.
    EXPECT_EQ(poster->cancel(a, nullptr), kResultOk);
    EXPECT_FALSE(poster->hasMessages(a));
}

// ----------------------------------------------------------------------------------------------
// Threads.

// Counts per producer what arrives and checks that each producer's messages keep their order.
class SequenceChecker : public CmObject
{
public:
    VORN_DECLARE_TYPE(SequenceChecker, CmObject)

    explicit SequenceChecker(int producers) : next(size_t(producers), 0) {}

    int64_t notify(FMessage* message) override
    {
        // A negative number becomes a huge one here, so the single range check below covers both
        // ends before next is indexed.
        const auto producer = size_t(message->getInt("producer"));
        const int64_t sequence = message->getInt("sequence");
        // After a mismatch the expected number does not move on. If message 5 were lost, 6 would
        // count as out of order and so would all later ones of that producer, so one loss cannot
        // go unnoticed.
        if (producer >= next.size() || sequence != next[producer])
            ++outOfOrder;
        else
            ++next[producer];
        ++delivered;
        return 1;
    }

    // Plain numbers are enough: the worker threads only post, and notify runs on the thread that
    // makes the passes.
    std::vector<int64_t> next;
    int64_t delivered = 0;
    int64_t outOfOrder = 0;

protected:
    ~SequenceChecker() override { FMessenger::instance()->cancelMessages(this); }
};

TEST_F(FMessengerTest, ManyProducersPostWhileTheGuiThreadDelivers)
{
    constexpr int kProducers = 8;
    constexpr int kPerProducer = 3000;
    auto checker = IPtr<SequenceChecker>::adopt(new SequenceChecker(kProducers));
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        // The number p is captured by value, because the loop changes it while the threads are
        // already running. The rest is shared by reference and outlives the threads, which are
        // joined below.
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                auto* message = new FMessage(i % 3 == 0 ? "Tick" : "Data");
                message->setInt("producer", p);
                message->setInt("sequence", i);
                messenger().postMessage(checker.get(), message);
                // The answer does not matter. The question has to search the queue while other
                // threads add to it, which is what is being tried.
                if (i % 500 == 0)
                    messenger().hasMessages(checker.get(), "Tick");
            }
            ++finished;
        });
    }
    // The order of the two questions matters. Once all producers are seen to have finished,
    // nothing new can be posted, so an empty queue is then final. Asked the other way round, a
    // message could slip in between.
    while (finished.load() < kProducers || messenger().hasMessages())
        messenger().deliverPostedMessages();
    for (std::thread& t : producers)
        t.join();
    messenger().deliverPostedMessages();
    // 8 producers with 3000 messages each make 24000; none may be lost or delivered twice.
    EXPECT_EQ(checker->delivered, int64_t(kProducers) * kPerProducer);
    EXPECT_EQ(checker->outOfOrder, 0);
}

// Producers post only to targets on the live list, under its mutex; the GUI thread retires
// targets while their messages are queued. A message delivered to a dead target would be a
// use after free, which the sanitizer reports.
TEST_F(FMessengerTest, TargetRetiredWhileItsMessagesAreQueuedGetsNoneOfThem)
{
    constexpr int kTargets = 16;
    constexpr int kProducers = 4;
    std::mutex liveMutex;
    // Holds the only reference to each target, so the release further down destroys it for
    // certain.
    std::vector<Recorder*> live;
    for (int i = 0; i < kTargets; ++i)
        live.push_back(new Recorder);
    std::atomic<bool> stop{false};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            // Starting at p spreads the producers over different targets. The same counter mixes
            // delays of 0, 1 and 2 and makes every fourth post a coalescing one.
            for (unsigned n = unsigned(p); !stop.load(); ++n) {
                // Held from the choice of the target until it is posted to. If the lock were
                // dropped in between, the target could be retired and destroyed before the post.
                std::lock_guard<std::mutex> guard(liveMutex);
                if (live.empty())
                    break;
                FMessage* message = new FMessage("work");
                message->setObject("payload", new Probe, true);
                messenger().postMessage(live[n % live.size()], message, n % 4 == 0, int32_t(n % 3));
            }
        });
    }
    int retiredWithMessagesQueued = 0;
    for (int round = 0; round < kTargets; ++round) {
        Recorder* retired = nullptr;
        {
            std::lock_guard<std::mutex> guard(liveMutex);
            retired = live.back();
        }
        // Until the producers have reached this target a few times (bounded, so a fault fails
        // the test rather than hanging it).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The list ids needs no lock, since only this thread delivers and thus writes it.
        // liveMutex is free during the passes, so the producers can go on posting.
        while (retired->ids.size() < 20 && std::chrono::steady_clock::now() < deadline)
            messenger().deliverPostedMessages();
        EXPECT_GE(retired->ids.size(), 20u);
        {
            std::lock_guard<std::mutex> guard(liveMutex);
            // From here on no producer can choose this target. Only then may it be released: its
            // destructor cancels what is queued, and nothing can be added after that.
            live.pop_back();
        }
        // Counts the rounds in which the case really came up. If no target had messages queued
        // when it was retired, the test would prove nothing, so the total must be above 0 at the
        // end.
        retiredWithMessagesQueued += messenger().hasMessages(retired) ? 1 : 0;
        retired->release();
        // The object is destroyed by now; its pointer serves only as the value to search for.
        EXPECT_FALSE(messenger().hasMessages(retired));
    }
    stop = true;
    for (std::thread& t : producers)
        t.join();
    for (int pass = 0; pass < 5; ++pass)
        messenger().deliverPostedMessages();
    EXPECT_FALSE(messenger().hasMessages());
    EXPECT_GT(retiredWithMessagesQueued, 0);
}

// Every kind of caller at once: posting and named and group posting on workers, cancelling and
// asking on others, handlers that post, cancel, register and run nested passes on the GUI
// thread. The test ends only if no two locks are ever taken in opposite orders.
// Told from several threads at once: counts only.
class Counter : public CmObject
{
public:
    VORN_DECLARE_TYPE(Counter, CmObject)

    int64_t notify(FMessage*) override
    {
        ++count;
        return 1;
    }

    // Atomic, because the group send calls notify on a worker while this thread may be delivering
    // to the same object.
    std::atomic<int64_t> count{0};

protected:
    ~Counter() override { FMessenger::instance()->cancelMessages(this); }
};

TEST_F(FMessengerTest, MixedCallersOnManyThreadsNeverDeadlock)
{
    // The hub may be a plain Recorder, because it is told only in passes on this thread.
    auto hub = newRecorder();
    auto side = IPtr<Counter>::adopt(new Counter);
    ASSERT_TRUE(messenger().registerNamed("Hub", hub));
    const int32_t group = messenger().createGroup();
    messenger().addToGroup(group, side);
    std::atomic<int> handled{0};
    hub->onMessage = [&](FMessage* message) {
        ++handled;
        if (message->isId("nest"))
            messenger().deliverPostedMessages();
        if (message->isId("re-register")) {
            // This also cancels everything queued for the hub, and a post by name that falls
            // between the two calls finds nobody and is released.
            messenger().unregisterNamed("Hub");
            messenger().registerNamed("Hub", hub);
        }
        // Posting and cancelling the same message from inside a handler takes the messenger
        // through both operations while a pass is running. It must not hold a lock of its own that
        // they need.
        post(side, "echo", true);
        const FMessage pattern("echo");
        messenger().cancelMessages(side, &pattern);
    };
    constexpr int kPosts = 4000;
    std::atomic<bool> stop{false};
    std::atomic<int> postersDone{0};
    std::vector<std::thread> workers;
    // The index i % 5 makes one post in five nest a pass and one in five register the name again:
    // 800 of each among the 4000 posts of either poster.
    const char* const kinds[] = {"plain", "nest", "re-register", "plain", "plain"};
    workers.emplace_back([&] {
        for (int i = 0; i < kPosts; ++i)
            messenger().postToNamed("Hub", new FMessage(kinds[i % 5]), false);
        ++postersDone;
    });
    workers.emplace_back([&] {
        for (int i = 0; i < kPosts; ++i) {
            // Even rounds coalesce without delay, odd rounds are queued one by one with delay 1.
            messenger().postMessage(hub, new FMessage(kinds[i % 5]), i % 2 == 0, i % 2);
            messenger().postToGroup(group, new FMessage("group"));
        }
        ++postersDone;
    });
    workers.emplace_back([&] {
        while (!stop.load()) {
            messenger().cancelMessages(side);
            messenger().hasMessages(hub, "nest");
        }
    });
    workers.emplace_back([&] {
        // One message serves for all sends, since sending leaves it with the caller.
        FMessage ping("ping");
        while (!stop.load()) {
            messenger().sendToGroup(group, &ping);
            std::this_thread::yield();
        }
    });
    // Only the two posting threads are counted. The other two run until stop is set, which must
    // come after this loop so that they compete with the posting to the end.
    while (postersDone.load() < 2 || messenger().hasMessages())
        messenger().deliverPostedMessages();
    stop = true;
    for (std::thread& t : workers)
        t.join();
    messenger().unregisterNamed("Hub");
    messenger().removeGroup(group);
    messenger().cancelMessages(hub);
    messenger().cancelMessages(side);
    // An exact number cannot be expected: coalescing, cancelling and registering again drop
    // messages depending on how the threads interleave.
    EXPECT_GT(handled.load(), 0);
    EXPECT_GT(side->count.load(), 0);
}

// A member told through its group on a worker thread cancels its messages there, and a handler
// of a delivery pass on this thread unregisters a name: both take the locks in one order (the
// sanitizer of lock order sees the two threads take them, one after the other).
TEST_F(FMessengerTest, AGroupSendOnAWorkerThreadTakesTheLocksInTheOrderOfADeliveryPass)
{
    auto member = newRecorder();
    member->onMessage = [&](FMessage*) { messenger().cancelMessages(member); };
    const int32_t group = messenger().createGroup();
    ASSERT_GT(group, 0);
    ASSERT_TRUE(messenger().addToGroup(group, member));
    // Never arrives: the handler above cancels it when the group send calls the member, which is
    // why ids holds "ping" alone.
    post(member, "queued");
    std::thread worker([&] {
        FMessage ping("ping");
        EXPECT_TRUE(messenger().sendToGroup(group, &ping));
    });
    // Joined before anything else is done, so the worker's writes to ids are complete and visible
    // when this thread reads them.
    worker.join();
    auto hub = newRecorder();
    ASSERT_TRUE(messenger().registerNamed("Hub", hub));
    // Unregistering cancels the hub's queued messages too, so the handler touches both the names
    // and the queue while a pass is delivering to that same target.
    hub->onMessage = [&](FMessage*) { EXPECT_TRUE(messenger().unregisterNamed("Hub")); };
    post(hub, "leave");
    messenger().deliverPostedMessages();
    EXPECT_EQ(member->ids, (Ids{"ping"}));
    EXPECT_EQ(hub->ids, (Ids{"leave"}));
    EXPECT_FALSE(messenger().hasMessages(member));
    EXPECT_TRUE(messenger().removeGroup(group));
}

// A target that must never be told anything: the process ends with its messages queued.
class MustNotHear : public CmObject
{
public:
    ~MustNotHear() override = default;
    int64_t notify(FMessage*) override
    {
        std::fputs("delivered at exit\n", stderr);
        // Ends the process at once with its own code. This would be called while std::exit is
        // already running, and calling exit again there is undefined.
        std::_Exit(3);
    }
};

// Counts its destruction on stderr, where the death test looks.
class ReleaseReporter : public CmObject
{
protected:
    // The message owns this object, so the line on stderr proves that the message itself was
    // released.
    ~ReleaseReporter() override { std::fputs("queued message released\n", stderr); }
};

TEST(FMessengerExit, MessagesQueuedAtExitAreReleasedWithoutDelivery)
{
    // In this style the child process starts the test program anew and does not go on from a fork,
    // so it has a messenger of its own that goes through a complete exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both conditions must hold. Code 0 rules out a delivery, which would end with 3, and the text
    // on stderr shows that the queued message was destroyed on the way out. No pass is run, so the
    // message is still queued at exit.
    EXPECT_EXIT(
        {
            // On the stack: exit does not unwind, so the target outlives the messenger.
            MustNotHear target;
            auto* message = new FMessage("pending");
            message->setObject("reporter", new ReleaseReporter, true);
            FMessenger::instance()->postMessage(&target, message, false, 5);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "queued message released");
}

} // namespace
} // namespace vorn
