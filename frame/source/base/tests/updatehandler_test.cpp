// Tests of the change-notification hub: registration, immediate and deferred delivery, removal
// during deliveries, and use from several threads at once.
#include "base/updatehandler.h"

#include "base/flock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// adopt takes over the reference that new hands out, so the object starts with a count of 1, held
// by the returned pointer. Tests that need to end a lifetime at a certain step use a bare new and
// release instead.
template <class T, class... Args>
IPtr<T> make(Args&&... args)
{
    return IPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

// The FUnknown pointer the hub is expected to hand to update and to know the object by. An object
// may contain several FUnknown bases at different addresses, so the tests compare against this one
// path through IDependent.
FUnknown* identity(FObject* object) { return static_cast<IDependent*>(object); }

// A changed object that records its updateDone calls.
class Model : public FObject
{
public:
    VORN_DECLARE_TYPE(Model, FObject)

    void updateDone(int32_t message) override
    {
        // Deliveries can run on several threads at once, and updateDone is called on whichever
        // thread delivers.
        std::lock_guard<std::mutex> guard(mutex_);
        done_.push_back(message);
    }
    // Returns a copy made under the lock, so the caller can compare it while further deliveries
    // add to the list.
    std::vector<int32_t> done() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return done_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<int32_t> done_;
};

struct Call
{
    // An address for comparison only. The log holds no references, so an entry may outlast the
    // objects it names and must not be used to reach them.
    const void* dependent;
    FUnknown* object;
    int32_t message;
    bool operator==(const Call& other) const
    {
        return dependent == other.dependent && object == other.object && message == other.message;
    }
};

// A dependent that writes its calls into a shared log and may act inside update.
class Listener : public FObject
{
public:
    // Without a log only the calls are counted. The log is written without a lock, so a listener
    // that several threads may notify at once has to be made without one.
    explicit Listener(std::vector<Call>* log = nullptr) : log_(log) {}
    VORN_DECLARE_TYPE(Listener, FObject)

    void update(FUnknown* changedObject, int32_t message) override
    {
        // Counted and logged before the callback runs, so this call comes ahead of those from
        // deliveries nested in onUpdate and is recorded even when onUpdate throws.
        calls.fetch_add(1);
        if (log_)
            log_->push_back({this, changedObject, message});
        if (onUpdate)
            onUpdate(changedObject, message);
    }

    // Runs on the delivering thread inside the hub's delivery, and may call the hub again or
    // throw. It is read without a lock, so it must be set before other threads can deliver to this
    // listener.
    std::function<void(FUnknown*, int32_t)> onUpdate;
    std::atomic<int32_t> calls{0};

private:
    // Not owned, may be null, and must outlive the last delivery to this listener.
    std::vector<Call>* log_;
};

// A second interface, to register an object through a pointer that is not its identity.
class ISecond : public FUnknown
{
public:
    static const FUID& iid()
    {
        static const FUID id = FUID::fromInts(0x1B2C3D4E, 0x5F607182, 0x93A4B5C6, 0xD7E8F901);
        return id;
    }
    virtual int32_t value() = 0;
};

// An object with a second face; made with identityOnSecond it answers for FUnknown with that face
// too, other than the one it is an FObject through.
class TwoFaced : public Model, public ISecond
{
public:
    explicit TwoFaced(bool identityOnSecond = false) : identityOnSecond_(identityOnSecond) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // The cast picks the ISecond part, which lies at another address than the FObject part.
        // With identityOnSecond_ set, a request for FUnknown gets that address too, so the pointer
        // that identifies the object differs from the one identity would give. Every other request
        // goes to Model.
        if (obj && (ISecond::iid().equals(iid) || (identityOnSecond_ && FUnknown::iid().equals(iid)))) {
            addRef();
            *obj = static_cast<ISecond*>(this);
            return kResultOk;
        }
        return Model::queryInterface(iid, obj);
    }
    // Both bases declare the reference count methods. Forwarding to Model keeps a single count,
    // whichever face a reference is taken through.
    uint32_t addRef() override { return Model::addRef(); }
    uint32_t release() override { return Model::release(); }
    int32_t value() override { return 42; }

private:
    const bool identityOnSecond_;
};

// An object that answers no interface at all, so it has no identity.
class Faceless : public FUnknown
{
public:
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // Nothing is counted and nothing is ever deleted, which is why a test can keep one of these on
    // the stack.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
};

// A hub whose change lists a test can make fail, as when memory runs out, and that counts the
// cancellations asked of it.
class TestHub : public UpdateHandler
{
public:
    using UpdateHandler::failChangeStorage;

    // Only calls that come through the virtual method are counted, whether from a test or from an
    // object on its way out. The work itself is left to the base class.
    tresult cancelUpdates(FUnknown* object) override
    {
        cancels.fetch_add(1);
        return UpdateHandler::cancelUpdates(object);
    }

    std::atomic<int32_t> cancels{0};
};

// Each test has a hub of its own, so a storage failure a test leaves set ends with its hub.
class UpdateHandlerTest : public ::testing::Test
{
protected:
    // A new hub installs itself only when none is installed, so the slot is emptied first.
    // Otherwise the fixture's hub would stay beside the old one, and objects reaching the hub
    // through FObject would miss it.
    void SetUp() override
    {
        previous_ = FObject::getUpdateHandler();
        FObject::setUpdateHandler(nullptr);
        hub = IPtr<TestHub>::adopt(new TestHub);
        ASSERT_EQ(FObject::getUpdateHandler(), static_cast<IUpdateHandler*>(hub.get()));
    }
    void TearDown() override
    {
        // The hub goes first, as it empties the slot when it is destroyed, and then the earlier
        // handler is put back. The locals of the test body are already gone, so their destructors
        // still found this hub. A test may have reset the hub itself; a second reset does nothing.
        hub.reset();
        FObject::setUpdateHandler(previous_);
    }

    // Runs produce(t) for each t below producers on a thread of its own while another thread
    // flushes the hub until every producer is done, and once more after; that thread stores its
    // id in flusherId, when given, before it first flushes.
    void produceWhileFlushing(int producers, const std::function<void(int)>& produce,
                              std::atomic<std::thread::id>* flusherId = nullptr)
    {
        // Set to the full number before the flusher starts, so the flusher cannot see zero and
        // stop before the producers have begun.
        std::atomic<int32_t> running{producers};
        std::thread flusher([&] {
            if (flusherId)
                *flusherId = std::this_thread::get_id();
            while (running.load() > 0)
                hub->triggerDeferedUpdates(nullptr);
            // A producer may defer a change after the last flush of the loop has passed and before
            // the count drops to zero. Once zero is seen every change is queued, so this flush
            // picks up the rest.
            hub->triggerDeferedUpdates(nullptr);
        });
        std::vector<std::thread> threads;
        for (int t = 0; t < producers; ++t) {
            // t is captured by value, because the loop goes on changing it while the thread runs.
            threads.emplace_back([&, t] {
                produce(t);
                running.fetch_sub(1);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        flusher.join();
    }

    IPtr<TestHub> hub;

private:
    IUpdateHandler* previous_ = nullptr;
};

TEST_F(UpdateHandlerTest, TriggerWithoutDependentsAnswersFalseAndStillCallsUpdateDone)
{
    struct Case
    {
        int32_t message;
        std::vector<int32_t> done;
    };
    // updateDone follows a trigger even when nobody listens, except for kMsgDestroyed, whose row
    // expects an empty list.
    const Case cases[] = {{1, {1}}, {7, {7}}, {kMsgDestroyed, {}}};
    for (const Case& c : cases) {
        auto model = make<Model>();
        EXPECT_EQ(hub->triggerUpdates(model, c.message), kResultFalse);
        EXPECT_EQ(model->done(), c.done) << c.message;
    }
}

// Registering a pair again adds an entry instead of replacing the first: the order a, b, a gives
// three calls for message 4. updateDone still runs once per trigger, not once per dependent.
TEST_F(UpdateHandlerTest, DependentsAreNotifiedInRegistrationOrderOncePerRegistration)
{
    std::vector<Call> log;
    auto model = make<Model>();
    auto a = make<Listener>(&log);
    auto b = make<Listener>(&log);
    EXPECT_EQ(hub->addDependent(model, a), kResultOk);
    EXPECT_EQ(hub->addDependent(model, b), kResultOk);
    EXPECT_EQ(hub->addDependent(model, a), kResultOk);

    EXPECT_EQ(hub->triggerUpdates(model, 4), kResultOk);
    const std::vector<Call> expected = {{a.get(), identity(model), 4}, {b.get(), identity(model), 4}, {a.get(), identity(model), 4}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(model->done(), std::vector<int32_t>{4});

    // Removing A takes both of its registrations.
    log.clear();
    EXPECT_EQ(hub->removeDependent(model, a), kResultOk);
    hub->triggerUpdates(model, 5);
    EXPECT_EQ(log, (std::vector<Call>{{b.get(), identity(model), 5}}));
    hub->removeDependent(model, b);
}

// isRegistered looks at the dependent across all objects, so it stays true until the last object
// lets go of it. A null object in removeDependent stands for every object.
TEST_F(UpdateHandlerTest, ADependentIsRegisteredUntilItsLastPairGoes)
{
    std::vector<Call> log;
    auto first = make<Model>();
    auto second = make<Model>();
    auto listener = make<Listener>(&log);
    auto other = make<Listener>(&log);
    EXPECT_FALSE(hub->isRegistered(listener));
    hub->addDependent(first, listener);
    hub->addDependent(second, listener);
    hub->addDependent(first, other);
    EXPECT_TRUE(hub->isRegistered(listener));
    hub->removeDependent(first, listener);
    EXPECT_TRUE(hub->isRegistered(listener)) << "still a dependent of the second";
    hub->removeDependent(second, listener);
    EXPECT_FALSE(hub->isRegistered(listener));
    EXPECT_TRUE(hub->isRegistered(other));
    hub->removeDependent(nullptr, other);
    EXPECT_FALSE(hub->isRegistered(other));
}

TEST_F(UpdateHandlerTest, DependentsOfManyObjectsKeepTheirOwnObject)
{
    // Objects spread over several buckets and share some; each delivery reaches only its own.
    std::vector<IPtr<Model>> models;
    std::vector<IPtr<Listener>> listeners;
    for (int i = 0; i < 40; ++i) {
        models.push_back(make<Model>());
        listeners.push_back(make<Listener>());
    }
    // Object i gets i % 5 + 1 dependents, beginning with listener i and wrapping at 40: object 39
    // has the listeners 39, 0, 1, 2 and 3. The expected counts below are built by the same walk.
    for (int i = 0; i < 40; ++i)
        for (int k = 0; k <= i % 5; ++k)
            hub->addDependent(models[i], listeners[(i + k) % 40]);
    for (int i = 0; i < 40; ++i)
        hub->triggerUpdates(models[i], 1);
    std::vector<int32_t> expected(40, 0);
    for (int i = 0; i < 40; ++i)
        for (int k = 0; k <= i % 5; ++k)
            ++expected[(i + k) % 40];
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(listeners[i]->calls.load(), expected[i]) << i;
    // A null dependent removes all dependents of the object, which the kResultFalse of the next
    // triggers confirms.
    for (int i = 0; i < 40; ++i)
        hub->removeDependent(models[i], nullptr);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(hub->triggerUpdates(models[i], 1), kResultFalse);
}

TEST_F(UpdateHandlerTest, AnObjectIsOneKeyThroughAnyOfItsInterfaces)
{
    std::vector<Call> log;
    auto object = make<TwoFaced>();
    auto listener = make<Listener>(&log);
    ISecond* second = object.get();
    // Guards the premise: if both faces had the same address, the test would pass without the hub
    // resolving an object to its identity.
    ASSERT_NE(static_cast<void*>(second), static_cast<void*>(identity(object)));

    // Registered through one face and triggered through the other, and the reverse for the removal
    // below. Both work only if the hub asks the object for its FUnknown and files it under that.
    hub->addDependent(second, listener);
    EXPECT_EQ(hub->triggerUpdates(identity(object), 3), kResultOk);
    EXPECT_EQ(log, (std::vector<Call>{{listener.get(), identity(object), 3}}));
    hub->removeDependent(identity(object), listener);
    EXPECT_EQ(hub->triggerUpdates(second, 3), kResultFalse);
}

TEST_F(UpdateHandlerTest, NullAndFacelessArgumentsAnswerFalse)
{
    auto model = make<Model>();
    auto listener = make<Listener>();
    Faceless faceless;
    EXPECT_EQ(hub->addDependent(nullptr, listener), kResultFalse);
    EXPECT_EQ(hub->addDependent(model, nullptr), kResultFalse);
    EXPECT_EQ(hub->addDependent(&faceless, listener), kResultFalse);
    EXPECT_EQ(hub->removeDependent(nullptr, nullptr), kResultFalse);
    EXPECT_EQ(hub->removeDependent(&faceless, listener), kResultFalse);
    EXPECT_EQ(hub->triggerUpdates(nullptr, 1), kResultFalse);
    EXPECT_EQ(hub->triggerUpdates(&faceless, 1), kResultFalse);
    EXPECT_EQ(hub->deferUpdates(nullptr, 1), kResultFalse);
    EXPECT_EQ(hub->deferUpdates(&faceless, 1), kResultFalse);
    EXPECT_EQ(hub->cancelUpdates(nullptr), kResultFalse);
    EXPECT_EQ(hub->cancelUpdates(&faceless), kResultFalse);
    // Unlike the calls above, a flush answers kResultOk even for an object without identity: there
    // is simply nothing to deliver.
    EXPECT_EQ(hub->triggerDeferedUpdates(&faceless), kResultOk);
    EXPECT_EQ(hub->triggerDeferedUpdates(nullptr), kResultOk);
    EXPECT_EQ(listener->calls.load(), 0);
    EXPECT_TRUE(model->done().empty());
}

TEST_F(UpdateHandlerTest, DependentRemovedDuringDeliveryIsSkipped)
{
    std::vector<Call> log;
    auto model = make<Model>();
    auto a = make<Listener>(&log);
    auto b = make<Listener>(&log);
    auto c = make<Listener>(&log);
    IUpdateHandler* handler = hub;
    // Runs while the hub is delivering to a. The delivery covers the dependents registered when it
    // began, less those removed since, so b is skipped and c waits for the next trigger.
    a->onUpdate = [&](FUnknown* object, int32_t) {
        handler->removeDependent(object, b);
        // Added during the delivery: not part of it.
        handler->addDependent(object, c);
    };
    hub->addDependent(model, a);
    hub->addDependent(model, b);
    EXPECT_EQ(hub->triggerUpdates(model, 1), kResultOk);
    EXPECT_EQ(log, (std::vector<Call>{{a.get(), identity(model), 1}}));

    // Without this the second trigger would remove and add again, and c would be registered twice.
    a->onUpdate = nullptr;
    log.clear();
    hub->triggerUpdates(model, 2);
    EXPECT_EQ(log, (std::vector<Call>{{a.get(), identity(model), 2}, {c.get(), identity(model), 2}}));
    hub->removeDependent(model, nullptr);
}

TEST_F(UpdateHandlerTest, RemovalFromEveryObjectReachesRunningDeliveriesOfOtherObjects)
{
    std::vector<Call> log;
    auto outer = make<Model>();
    auto inner = make<Model>();
    auto trigger = make<Listener>(&log);
    auto victim = make<Listener>(&log);
    auto bystander = make<Listener>(&log);
    IUpdateHandler* handler = hub;
    // A nested delivery of another object removes the victim everywhere, while the outer
    // delivery still has it to come.
    auto innerTrigger = make<Listener>();
    // Reached from within trigger's own update: the outer delivery calls trigger, that triggers
    // inner, and this removes the victim from both objects while both deliveries are still
    // running.
    innerTrigger->onUpdate = [&](FUnknown*, int32_t) { handler->removeDependent(nullptr, victim); };
    hub->addDependent(inner, innerTrigger);
    trigger->onUpdate = [&](FUnknown*, int32_t) { handler->triggerUpdates(inner, 9); };
    hub->addDependent(outer, trigger);
    hub->addDependent(outer, victim);
    hub->addDependent(outer, bystander);
    hub->addDependent(inner, victim);

    hub->triggerUpdates(outer, 1);
    // The bystander stands behind the victim in the outer list and must still be called, so taking
    // an entry out may not make the running delivery skip its neighbour.
    EXPECT_EQ(log, (std::vector<Call>{{trigger.get(), identity(outer), 1}, {bystander.get(), identity(outer), 1}}));
    EXPECT_EQ(victim->calls.load(), 0);
    hub->removeDependent(nullptr, trigger);
    hub->removeDependent(nullptr, bystander);
    hub->removeDependent(nullptr, innerTrigger);
}

TEST_F(UpdateHandlerTest, MessageTwoLetsHoldersDropTheirReferenceWithoutUpdateDone)
{
    auto model = make<Model>();
    IPtr<Model> held = model;
    auto holder = make<Listener>();
    holder->onUpdate = [&](FUnknown*, int32_t message) {
        if (message == kMsgDestroyed)
            held.reset();
    };
    hub->addDependent(model, holder);
    // One reference is model's and the other is held's. During the delivery the holder drops held,
    // and the count of 1 afterwards shows that the hub has given back whatever it took for the
    // delivery.
    EXPECT_EQ(model->getRefCount(), 2);
    EXPECT_EQ(hub->triggerUpdates(model, kMsgDestroyed), kResultOk);
    EXPECT_FALSE(held);
    EXPECT_EQ(model->getRefCount(), 1);
    EXPECT_TRUE(model->done().empty());
    hub->removeDependent(model, holder);
}

// An object that writes its updateDone calls, and -1 when it is destroyed, into a log that
// outlives it.
class LoggedModel : public FObject
{
public:
    explicit LoggedModel(std::vector<int32_t>& log) : log_(log) {}
    void updateDone(int32_t message) override { log_.push_back(message); }

protected:
    // Protected, so the object can only end through release. As the base destructor it runs after
    // that of a derived class, and the -1 therefore follows anything the derived destructor logs.
    ~LoggedModel() override { log_.push_back(-1); }

private:
    std::vector<int32_t>& log_;
};

TEST_F(UpdateHandlerTest, AnObjectWhoseDependentDropsItsLastReferenceIsDoneBeforeItGoes)
{
    for (bool deferred : {false, true}) {
        std::vector<int32_t> log;
        // A bare pointer whose single reference is dropped by the owner's callback in the middle
        // of the delivery.
        auto* model = new LoggedModel(log);
        auto owner = make<Listener>();
        IUpdateHandler* handler = hub;
        // After release only the hub's own reference, taken for the delivery, keeps the model
        // alive. It has to last until updateDone has run, which the log shows as 5 before -1.
        // Without it updateDone would be called on freed memory.
        owner->onUpdate = [&](FUnknown* object, int32_t) {
            handler->removeDependent(object, owner);
            model->release();
        };
        hub->addDependent(model, owner);
        if (deferred) {
            hub->deferUpdates(model, 5);
            hub->triggerDeferedUpdates(nullptr);
        } else {
            EXPECT_EQ(hub->triggerUpdates(model, 5), kResultOk);
        }
        EXPECT_EQ(log, (std::vector<int32_t>{5, -1})) << deferred;
        EXPECT_EQ(owner->calls.load(), 1) << deferred;
    }
}

// A model whose updateDone fails for one message, as a container's allocation would.
class FragileModel : public Model
{
public:
    void updateDone(int32_t message) override
    {
        // Recorded before the throw, so done() also holds the message whose delivery failed.
        Model::updateDone(message);
        if (message == failOn)
            throw std::bad_alloc();
    }

    // 0 serves as no failure, which works because the test never sends message 0.
    int32_t failOn = 0;
};

TEST_F(UpdateHandlerTest, ADeliveryThatThrowsLeavesNoRecordBehindAndKeepsSetAsideChanges)
{
    enum class FailIn { Update, UpdateDone };
    struct Case
    {
        const char* name;
        FailIn failIn;
        bool fromFlush;
    };
    // Two choices are crossed: whether a dependent or the object itself throws, and whether the
    // failing delivery is a direct trigger or part of a flush. Each has its own records to clear
    // when the exception passes through.
    const Case cases[] = {
        {"update, delivered at once", FailIn::Update, false},
        {"updateDone, delivered at once", FailIn::UpdateDone, false},
        {"update, delivered by a flush", FailIn::Update, true},
        {"updateDone, delivered by a flush", FailIn::UpdateDone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Call> log;
        auto outer = make<Model>();
        auto model = make<FragileModel>();
        auto onOuter = make<Listener>(&log);
        auto first = make<Listener>(&log);
        auto second = make<Listener>(&log);
        IUpdateHandler* handler = hub;
        IUpdateManager* manager = hub;
        // The failing delivery of the model runs inside a delivery of the outer object: straight,
        // or from a flush that sets the outer object's queued change aside before it reaches it.
        onOuter->onUpdate = [&](FUnknown*, int32_t message) {
            // Only the first trigger may nest. The queued change with message 5 reaches this
            // callback later and must not start another delivery.
            if (message != 1)
                return;
            if (c.fromFlush)
                manager->triggerDeferedUpdates(nullptr);
            else
                handler->triggerUpdates(model, 3);
        };
        if (c.failIn == FailIn::UpdateDone)
            model->failOn = 3;
        else
            first->onUpdate = [](FUnknown*, int32_t) { throw std::bad_alloc(); };
        hub->addDependent(outer, onOuter);
        hub->addDependent(model, first);
        hub->addDependent(model, second);
        // Still queued when the failure happens. In the flush cases the outer object is being
        // delivered at that moment, so the flush sets this change aside and must put it back
        // although it ends by an exception.
        hub->deferUpdates(outer, 5);
        if (c.fromFlush)
            hub->deferUpdates(model, 3);

        // The exception leaves the nested delivery or flush, passes through onOuter and then
        // leaves the outer delivery, so the hub has to clean up at each of these levels.
        EXPECT_THROW(hub->triggerUpdates(outer, 1), std::bad_alloc);
        EXPECT_EQ(model->getRefCount(), 1) << "the references taken for the delivery are released";

        // The outer object is no longer being delivered, and its change is queued again.
        model->failOn = 0;
        first->onUpdate = nullptr;
        log.clear();
        hub->triggerDeferedUpdates(nullptr);
        // Only the outer object's change remains. In the flush cases the model's change with
        // message 3 was taken off the queue before its delivery failed, and it is not tried again.
        EXPECT_EQ(log, (std::vector<Call>{{onOuter.get(), identity(outer), 5}}));

        // A removal walks the running deliveries: none of them is left.
        EXPECT_EQ(hub->removeDependent(model, second), kResultOk);
        log.clear();
        EXPECT_EQ(hub->triggerUpdates(model, 6), kResultOk);
        EXPECT_EQ(log, (std::vector<Call>{{first.get(), identity(model), 6}}));
        // Only the last entry is compared, since in the updateDone cases the list already holds
        // the 3 of the failed delivery.
        EXPECT_EQ(model->done().back(), 6);
        hub->removeDependent(outer, nullptr);
        hub->removeDependent(model, nullptr);
    }
}

// Like the values, an object that announces its destruction and cancels its own queued changes
// as it goes.
class ClosingModel : public LoggedModel
{
public:
    ClosingModel(std::vector<int32_t>& log, UpdateHandler& hub) : LoggedModel(log), hub_(hub) {}

protected:
    // Announces first and cancels second, while the base parts are still whole. The cast through
    // IDependent gives the pointer the hub knows the object by.
    ~ClosingModel() override
    {
        hub_.triggerUpdates(static_cast<IDependent*>(this), kMsgDestroyed);
        hub_.cancelUpdates(static_cast<IDependent*>(this));
    }

private:
    UpdateHandler& hub_;
};

TEST_F(UpdateHandlerTest, AQueuedChangeDoesNotKeepItsObjectAlive)
{
    std::vector<int32_t> done;
    std::vector<Call> log;
    auto* model = new ClosingModel(done, *hub);
    // Taken while the object is alive, because the log is compared after it has been freed. From
    // then on only the address is used.
    FUnknown* const key = identity(model);
    auto listener = make<Listener>(&log);
    hub->addDependent(model, listener);
    hub->deferUpdates(model, 5);

    model->release();
    EXPECT_EQ(done, std::vector<int32_t>{-1}) << "destroyed when its owner lets go";
    // The listener hears of the destruction, but not of message 5, which was still queued when the
    // object went.
    EXPECT_EQ(log, (std::vector<Call>{{listener.get(), key, kMsgDestroyed}}));
    hub->triggerDeferedUpdates(nullptr);
    EXPECT_EQ(log.size(), 1u) << "its queued change went with it";
    hub->removeDependent(nullptr, listener);
}

TEST_F(UpdateHandlerTest, AnObjectFreedWithChangesQueuedIsLeftOutOfTheFlush)
{
    // None of these objects cancels its own changes: the flush must not reach freed memory.
    enum class Before { KeepsItsDependent, LosesItsDependentEverywhere };
    struct Case
    {
        const char* name;
        bool foreignFaced;
        Before before;
    };
    const Case cases[] = {
        {"its dependent still registered", false, Before::KeepsItsDependent},
        {"its dependent removed from every object", false, Before::LosesItsDependentEverywhere},
        {"identity on another face, dependent removed from every object", true, Before::LosesItsDependentEverywhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Call> log;
        auto listener = make<Listener>(&log);
        auto survivor = make<Model>();
        auto onSurvivor = make<Listener>(&log);
        // Holds the only reference to the object. With TwoFaced(true) the pointer the hub files
        // the change under is not the one the object has as an FObject, so dropping the change on
        // destruction must work for that address too.
        FObject* model = c.foreignFaced ? static_cast<FObject*>(new TwoFaced(true)) : new Model;
        ASSERT_EQ(hub->addDependent(model, listener), kResultOk);
        hub->addDependent(survivor, onSurvivor);
        ASSERT_EQ(hub->deferUpdates(model, 5), kResultOk);
        hub->deferUpdates(survivor, 6);
        if (c.before == Before::LosesItsDependentEverywhere)
            hub->removeDependent(nullptr, listener);

        // The object is destroyed here with its change still unflushed. The flush that follows
        // must pass over that change and still deliver message 6 to the survivor.
        model->release();
        hub->triggerDeferedUpdates(nullptr);
        EXPECT_EQ(log, (std::vector<Call>{{onSurvivor.get(), identity(survivor), 6}}));
        hub->removeDependent(nullptr, listener);
        hub->removeDependent(survivor, onSurvivor);
    }
}

TEST_F(UpdateHandlerTest, OnlyAnObjectThatHadAChangeQueuedCancelsAsItGoes)
{
    auto listener = make<Listener>();
    // Three ways to meet the hub: queued has a change stored, plain defers without a dependent and
    // so has nothing queued, and unstored has a dependent but its change cannot be stored.
    auto* queued = new Model;
    auto* plain = new Model;
    auto* unstored = new Model;
    hub->addDependent(queued, listener);
    hub->addDependent(unstored, listener);
    hub->deferUpdates(queued, 5);
    plain->deferUpdate(5);
    hub->failChangeStorage(true);
    hub->deferUpdates(unstored, 5);
    hub->failChangeStorage(false);
    hub->removeDependent(nullptr, listener);

    plain->release();
    unstored->release();
    // An object asks for a cancellation only when a change of its own did get into the queue,
    // which spares the others the call to the hub as they are destroyed.
    EXPECT_EQ(hub->cancels.load(), 0) << "nothing of theirs was queued";
    // It still cancels although its dependent was removed everywhere beforehand: having had a
    // change queued is what counts, not having a dependent now.
    queued->release();
    EXPECT_EQ(hub->cancels.load(), 1);
    hub->triggerDeferedUpdates(nullptr);
    EXPECT_EQ(listener->calls.load(), 0);
}

TEST_F(UpdateHandlerTest, AChangeThatCannotBeStoredAnswersFalseAndIsLost)
{
    enum class Through { Hub, FObject };
    for (Through through : {Through::Hub, Through::FObject}) {
        SCOPED_TRACE(through == Through::Hub ? "deferred with the hub" : "deferred by the object");
        auto model = make<Model>();
        auto listener = make<Listener>();
        hub->addDependent(model, listener);
        // Stored while storage still works, so that the same message can be merged below without
        // needing any.
        ASSERT_EQ(hub->deferUpdates(model, 3), kResultOk);

        hub->failChangeStorage(true);
        EXPECT_EQ(hub->deferUpdates(model, 3), kResultOk) << "merged into the queued change, nothing to store";
        // The hub reports the loss, whereas the call through FObject gives the caller no answer
        // here. In both cases the loss shows only in what the flush delivers.
        if (through == Through::Hub)
            EXPECT_EQ(hub->deferUpdates(model, 4), kResultFalse);
        else
            model->deferUpdate(4);
        hub->failChangeStorage(false);

        hub->triggerDeferedUpdates(nullptr);
        EXPECT_EQ(listener->calls.load(), 1);
        // Message 4 reaches neither the listener nor updateDone, so an object waiting for
        // updateDone cannot mistake a lost change for a delivered one.
        EXPECT_EQ(model->done(), std::vector<int32_t>{3}) << "the lost change is not taken for done either";
        hub->removeDependent(model, listener);
    }
}

// An object whose teardown runs the idle flush, as an owner closing a window may.
class FlushingModel : public LoggedModel
{
public:
    FlushingModel(std::vector<int32_t>& log, UpdateHandler& hub) : LoggedModel(log), hub_(hub) {}

protected:
    // Flushes while this object's own change is still queued, as the destructors of its bases have
    // not run yet.
    ~FlushingModel() override { hub_.triggerDeferedUpdates(nullptr); }

private:
    UpdateHandler& hub_;
};

TEST_F(UpdateHandlerTest, AnObjectBeingDestroyedIsNotToldOfItsQueuedChanges)
{
    std::vector<int32_t> done;
    std::vector<Call> log;
    auto* model = new FlushingModel(done, *hub);
    auto listener = make<Listener>(&log);
    hub->addDependent(model, listener);
    hub->deferUpdates(model, 5);

    // The last reference goes, the destructor flushes, and that flush comes upon the change with
    // message 5. It must pass over it, because the object can no longer be handed out.
    model->release();
    EXPECT_TRUE(log.empty()) << "no dependent is handed an object that is being destroyed";
    EXPECT_EQ(done, std::vector<int32_t>{-1}) << "nor is updateDone called on it";
    hub->triggerDeferedUpdates(nullptr);
    EXPECT_TRUE(log.empty());
    hub->removeDependent(nullptr, listener);
}

TEST_F(UpdateHandlerTest, ObjectsReachTheHubThroughFObject)
{
    std::vector<Call> log;
    auto model = make<Model>();
    auto listener = make<Listener>(&log);
    FObject::addDependent(model, listener);
    // Without an argument changed sends kMsgChanged, and at once, while deferUpdate only queues.
    // The log therefore holds a single call until the flush.
    model->changed();
    model->deferUpdate(6);
    EXPECT_EQ(log, (std::vector<Call>{{listener.get(), identity(model), kMsgChanged}}));
    hub->triggerDeferedUpdates();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(log.back().message, 6);
    EXPECT_EQ(model->done(), (std::vector<int32_t>{kMsgChanged, 6}));
    FObject::removeDependent(model, listener);
    model->changed(8);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(UpdateHandlerTest, DeferredChangesMergePerObjectAndMessage)
{
    std::vector<Call> log;
    auto model = make<Model>();
    auto listener = make<Listener>(&log);
    hub->addDependent(model, listener);
    // The six deferrals become three changes, 1, 3 and 5, in the order in which each message first
    // came. A merged deferral answers kResultOk like a stored one.
    for (int32_t message : {1, 1, 3, 1, 5, 5})
        EXPECT_EQ(hub->deferUpdates(model, message), kResultOk);
    EXPECT_TRUE(log.empty());
    // updateDone waits for the flush as well. It marks the end of a delivery, not the moment of
    // deferral.
    EXPECT_TRUE(model->done().empty());

    hub->triggerDeferedUpdates(nullptr);
    std::vector<int32_t> delivered;
    for (const Call& call : log)
        delivered.push_back(call.message);
    EXPECT_EQ(delivered, (std::vector<int32_t>{1, 3, 5}));
    EXPECT_EQ(model->done(), (std::vector<int32_t>{1, 3, 5}));

    log.clear();
    hub->triggerDeferedUpdates(nullptr);
    EXPECT_TRUE(log.empty());
    hub->removeDependent(model, listener);
}

TEST_F(UpdateHandlerTest, DeferringWithoutDependentsCallsUpdateDoneAtOnceAndQueuesNothing)
{
    auto model = make<Model>();
    // With nobody to tell, the change is over at once: message 5 goes straight to updateDone.
    // kMsgDestroyed answers the same, but as with a trigger there is no updateDone for it.
    EXPECT_EQ(hub->deferUpdates(model, 5), kResultOk);
    EXPECT_EQ(hub->deferUpdates(model, kMsgDestroyed), kResultOk);
    EXPECT_EQ(model->done(), std::vector<int32_t>{5});

    // Registered only after the deferrals. It hears nothing from the flush, which shows that
    // nothing had been queued for a later dependent to find.
    auto listener = make<Listener>();
    hub->addDependent(model, listener);
    hub->triggerDeferedUpdates(nullptr);
    EXPECT_EQ(listener->calls.load(), 0);
    EXPECT_EQ(model->done(), std::vector<int32_t>{5});
    hub->removeDependent(model, listener);
}

TEST_F(UpdateHandlerTest, RemovingTheLastDependentDiscardsQueuedChanges)
{
    auto model = make<Model>();
    auto a = make<Listener>();
    auto b = make<Listener>();
    hub->addDependent(model, a);
    hub->addDependent(model, b);
    hub->deferUpdates(model, 1);
    hub->deferUpdates(model, 2);

    // The object still has b, so its changes stay queued and b gets both.
    hub->removeDependent(model, a);
    hub->triggerDeferedUpdates(nullptr);
    EXPECT_EQ(b->calls.load(), 2);
    // Message 2 is kMsgDestroyed: b is told of it, but updateDone is called for message 1 only.
    EXPECT_EQ(model->done(), std::vector<int32_t>{1});

    hub->deferUpdates(model, 3);
    // b was the last dependent, so the change with message 3 is dropped, and the flush finds
    // nothing and calls no updateDone.
    hub->removeDependent(model, b);
    hub->triggerDeferedUpdates(nullptr);
    EXPECT_EQ(b->calls.load(), 2);
    EXPECT_EQ(model->done(), std::vector<int32_t>{1});
}

TEST_F(UpdateHandlerTest, CancelDropsEveryQueuedChangeOfTheObjectOnly)
{
    auto first = make<Model>();
    auto second = make<Model>();
    auto listener = make<Listener>();
    hub->addDependent(first, listener);
    hub->addDependent(second, listener);
    // The changes of first lie on both sides of the one of second, so the cancellation has to go
    // through the whole queue and leave the middle one in place.
    hub->deferUpdates(first, 1);
    hub->deferUpdates(second, 1);
    hub->deferUpdates(first, 4);
    EXPECT_EQ(hub->cancelUpdates(first), kResultOk);
    hub->triggerDeferedUpdates(nullptr);
    // A cancelled change is not a finished one, so no updateDone is called for it.
    EXPECT_TRUE(first->done().empty());
    EXPECT_EQ(second->done(), std::vector<int32_t>{1});
    hub->removeDependent(nullptr, listener);
}

TEST_F(UpdateHandlerTest, FlushOfOneObjectLeavesOthersInPlaceAndInOrder)
{
    std::vector<Call> log;
    auto a = make<Model>();
    auto b = make<Model>();
    auto listener = make<Listener>(&log);
    hub->addDependent(a, listener);
    hub->addDependent(b, listener);
    // The changes of the two objects alternate. Flushing a must pick out 1 and 3, and the later
    // full flush must still find 2 before 4.
    hub->deferUpdates(a, 1);
    hub->deferUpdates(b, 2);
    hub->deferUpdates(a, 3);
    hub->deferUpdates(b, 4);

    hub->triggerDeferedUpdates(a);
    EXPECT_EQ(log, (std::vector<Call>{{listener.get(), identity(a), 1}, {listener.get(), identity(a), 3}}));
    log.clear();
    hub->triggerDeferedUpdates(nullptr);
    EXPECT_EQ(log, (std::vector<Call>{{listener.get(), identity(b), 2}, {listener.get(), identity(b), 4}}));
    hub->removeDependent(nullptr, listener);
}

TEST_F(UpdateHandlerTest, ManyDeferredChangesAreEachDeliveredOnceInTheOrderOfTheirFirstDeferral)
{
    // More changes than the hub's first buckets hold, deferred in a scattered order with repeats.
    constexpr int32_t kModels = 300;
    constexpr int32_t kMessages = 3;
    std::vector<Call> log;
    auto listener = make<Listener>(&log);
    std::vector<IPtr<Model>> models;
    for (int32_t i = 0; i < kModels; ++i) {
        models.push_back(make<Model>());
        hub->addDependent(models.back(), listener);
    }
    std::vector<Call> expected;
    std::set<std::pair<FUnknown*, int32_t>> seen;
    for (int32_t i = 0; i < 3 * kModels * kMessages; ++i) {
        // 7 and 300 have no common factor, so every 300 steps visit each model once in a scattered
        // order, all with the same message. The first 900 of the 2700 steps cover every pair once,
        // and the other 1800 repeat them.
        FUnknown* object = identity(models[size_t((i * 7) % kModels)]);
        const int32_t message = 1 + (i / kModels) % kMessages;
        EXPECT_EQ(hub->deferUpdates(object, message), kResultOk);
        // Only the first deferral of a pair sets its place in the expected order. Later ones must
        // merge without moving it to the back.
        if (seen.insert({object, message}).second)
            expected.push_back({listener.get(), object, message});
    }
    ASSERT_EQ(expected.size(), size_t(kModels * kMessages)) << "every pair was deferred";

    hub->triggerDeferedUpdates(nullptr);
    EXPECT_EQ(log, expected);
    log.clear();
    hub->triggerDeferedUpdates(nullptr);
    EXPECT_TRUE(log.empty());
    hub->removeDependent(nullptr, listener);
}

TEST_F(UpdateHandlerTest, AChangeDeliveredOrDroppedIsQueuedAnewWhenDeferredAgain)
{
    enum class Gone { Delivered, Cancelled, ObjectFreedDuringTheFlush };
    for (Gone gone : {Gone::Delivered, Gone::Cancelled, Gone::ObjectFreedDuringTheFlush}) {
        SCOPED_TRACE(int(gone));
        std::vector<Call> log;
        auto x = make<Model>();
        auto* freed = new Model;
        auto onX = make<Listener>(&log);
        auto onFreed = make<Listener>(&log);
        IUpdateHandler* handler = hub;
        // Limits the repeat to the first call, so that x does not go on deferring itself in each
        // delivery.
        int32_t told = 0;
        onX->onUpdate = [&](FUnknown*, int32_t) {
            // Deferred again once it was taken off the queue: the same flush delivers it again.
            if (gone == Gone::Delivered && ++told == 1)
                handler->deferUpdates(x, 1);
            // Its last reference goes while its changes wait behind x's in the queue.
            if (gone == Gone::ObjectFreedDuringTheFlush && freed) {
                // onFreed moves over to x before the object is released, so it remains a dependent
                // in the hub. As it is added during a delivery of x, it first hears from x in the
                // last flush.
                handler->removeDependent(nullptr, onFreed);
                handler->addDependent(x, onFreed);
                freed->release();
                freed = nullptr;
            }
        };
        hub->addDependent(x, onX);
        hub->addDependent(freed, onFreed);
        hub->deferUpdates(x, 1);
        hub->deferUpdates(freed, 2);
        hub->deferUpdates(freed, 3);
        if (gone == Gone::Cancelled) {
            // The second deferral goes to the end of the queue instead of the old place: the
            // expected order is 2, 3 of the other object and then 1 of x.
            hub->cancelUpdates(x);
            hub->deferUpdates(x, 1);
        }

        hub->triggerDeferedUpdates(nullptr);
        std::vector<Call> expected;
        // The three cases add up as follows: delivered gives x 1, freed 2, freed 3, x 1; cancelled
        // gives freed 2, freed 3, x 1; freed during the flush gives x 1 alone.
        if (gone != Gone::Cancelled)
            expected.push_back({onX.get(), identity(x), 1});
        if (gone != Gone::ObjectFreedDuringTheFlush) {
            expected.push_back({onFreed.get(), identity(freed), 2});
            expected.push_back({onFreed.get(), identity(freed), 3});
        }
        // Queued anew, behind the changes that stayed.
        if (gone != Gone::ObjectFreedDuringTheFlush)
            expected.push_back({onX.get(), identity(x), 1});
        EXPECT_EQ(log, expected);

        // The changes of the freed object left nothing behind that a new change would meet.
        log.clear();
        hub->deferUpdates(x, 1);
        hub->triggerDeferedUpdates(nullptr);
        // Counts only the calls to onX, because in the last case onFreed is a dependent of x by
        // now and appears in the log too.
        EXPECT_EQ(std::count(log.begin(), log.end(), Call{onX.get(), identity(x), 1}), 1);
        hub->removeDependent(nullptr, onX);
        hub->removeDependent(nullptr, onFreed);
        // Null when the callback has already dropped the last reference; otherwise it is dropped
        // here.
        if (freed)
            freed->release();
    }
}

TEST_F(UpdateHandlerTest, ChangeDeferredDuringTheFlushIsDeliveredByTheSameFlush)
{
    std::vector<Call> log;
    auto x = make<Model>();
    auto y = make<Model>();
    auto onX = make<Listener>(&log);
    auto onY = make<Listener>(&log);
    IUpdateHandler* handler = hub;
    // y has nothing queued when the flush starts. The flush goes on to what is queued while it
    // runs, so this change does not wait for another one.
    onX->onUpdate = [&](FUnknown*, int32_t) { handler->deferUpdates(y, 7); };
    hub->addDependent(x, onX);
    hub->addDependent(y, onY);
    hub->deferUpdates(x, 1);

    hub->triggerDeferedUpdates(nullptr);
    EXPECT_EQ(log, (std::vector<Call>{{onX.get(), identity(x), 1}, {onY.get(), identity(y), 7}}));
    hub->removeDependent(nullptr, onX);
    hub->removeDependent(nullptr, onY);
}

TEST_F(UpdateHandlerTest, FlushDuringADeliveryOfTheObjectRequeuesItsChangesAtTheEnd)
{
    std::vector<Call> log;
    auto x = make<Model>();
    auto y = make<Model>();
    auto z = make<Model>();
    auto onX = make<Listener>(&log);
    auto onY = make<Listener>(&log);
    auto onZ = make<Listener>(&log);
    IUpdateHandler* handler = hub;
    IUpdateManager* manager = hub;
    hub->addDependent(x, onX);
    hub->addDependent(y, onY);
    hub->addDependent(z, onZ);
    onX->onUpdate = [&](FUnknown*, int32_t message) {
        if (message != 1)
            return;
        // x is being delivered, so the flush sets its change with message 5 aside, delivers
        // message 6 to y, and puts x's change back before it returns.
        manager->triggerDeferedUpdates(nullptr);
        // Queued after the flush has put x's change back: it comes after it.
        handler->deferUpdates(z, 8);
    };
    hub->deferUpdates(x, 5);
    hub->deferUpdates(y, 6);

    hub->triggerUpdates(x, 1);
    EXPECT_EQ(log, (std::vector<Call>{{onX.get(), identity(x), 1}, {onY.get(), identity(y), 6}}));

    log.clear();
    hub->triggerDeferedUpdates(nullptr);
    // x comes before z only because the set-aside change was back in the queue by the time z's
    // change was deferred.
    EXPECT_EQ(log, (std::vector<Call>{{onX.get(), identity(x), 5}, {onZ.get(), identity(z), 8}}));
    hub->removeDependent(nullptr, onX);
    hub->removeDependent(nullptr, onY);
    hub->removeDependent(nullptr, onZ);
}

TEST_F(UpdateHandlerTest, CancelReachesChangesAFlushHasSetAside)
{
    auto x = make<Model>();
    auto y = make<Model>();
    auto onX = make<Listener>();
    auto onY = make<Listener>();
    IUpdateHandler* handler = hub;
    IUpdateManager* manager = hub;
    hub->addDependent(x, onX);
    hub->addDependent(y, onY);
    // Triggering message 1 starts the flush from inside a delivery of x, which makes the flush set
    // x's change with message 5 aside instead of delivering it.
    onX->onUpdate = [&](FUnknown*, int32_t message) {
        if (message == 1)
            manager->triggerDeferedUpdates(nullptr);
    };
    // Delivered by the nested flush after x's change was set aside: x loses its last dependent.
    onY->onUpdate = [&](FUnknown*, int32_t) { handler->removeDependent(x, onX); };
    hub->deferUpdates(x, 5);
    hub->deferUpdates(y, 6);

    hub->triggerUpdates(x, 1);
    hub->triggerDeferedUpdates(nullptr);
    // The single call is the one for message 1, the trigger itself. A second would mean that the
    // set-aside change had survived the removal.
    EXPECT_EQ(onX->calls.load(), 1);
    EXPECT_EQ(x->done(), std::vector<int32_t>{1});
    hub->removeDependent(nullptr, onY);
}

TEST_F(UpdateHandlerTest, AChangeQueuedAgainWhileSetAsideIsDeliveredOnce)
{
    // The second copy meets the set-aside one in the running flush, or, when the flush ends by an
    // exception, in the queue that the set-aside one goes back to.
    for (bool flushThrows : {false, true}) {
        SCOPED_TRACE(flushThrows ? "the flush ends by an exception" : "the flush ends normally");
        std::vector<Call> log;
        auto x = make<Model>();
        auto y = make<Model>();
        auto onX = make<Listener>(&log);
        auto onY = make<Listener>();
        IUpdateHandler* handler = hub;
        IUpdateManager* manager = hub;
        onX->onUpdate = [&](FUnknown*, int32_t message) {
            if (message == 1)
                manager->triggerDeferedUpdates(nullptr);
        };
        // Delivered by the nested flush after x's change was set aside.
        onY->onUpdate = [&](FUnknown*, int32_t) {
            // The first copy of x's change is set aside at this point, so the queue has no entry
            // to merge this one with. The two have to be brought together later.
            handler->deferUpdates(x, 5);
            if (flushThrows)
                throw std::bad_alloc();
        };
        hub->addDependent(x, onX);
        hub->addDependent(y, onY);
        hub->deferUpdates(x, 5);
        hub->deferUpdates(y, 6);

        if (flushThrows)
            EXPECT_THROW(hub->triggerUpdates(x, 1), std::bad_alloc);
        else
            hub->triggerUpdates(x, 1);
        // Drops the call for message 1, so that the log shows only what the last flush delivers: a
        // single call for message 5, although two copies existed for a while.
        log.clear();
        hub->triggerDeferedUpdates(nullptr);
        EXPECT_EQ(log, (std::vector<Call>{{onX.get(), identity(x), 5}}));
        hub->removeDependent(x, onX);
        hub->removeDependent(y, onY);
    }
}

TEST_F(UpdateHandlerTest, AFlushKeepsItsSetAsideChangesWhenNothingCanBeStored)
{
    // Storage fails from before the nested flush sets x's change aside, or from after it, so
    // that only the end of the flush has to do without.
    for (bool failFromTheStart : {true, false}) {
        SCOPED_TRACE(failFromTheStart ? "fails while the change is set aside" : "fails while the flush ends");
        std::vector<Call> log;
        auto x = make<Model>();
        auto y = make<Model>();
        auto onX = make<Listener>(&log);
        auto onY = make<Listener>();
        // The switch for storage failures is made public by TestHub only, so the callbacks need
        // this type and not the interface.
        TestHub* testHub = hub;
        onX->onUpdate = [&](FUnknown*, int32_t message) {
            if (message != 1)
                return;
            if (failFromTheStart)
                testHub->failChangeStorage(true);
            testHub->triggerDeferedUpdates(nullptr);
            // Storage works again as soon as the nested flush has returned. The final flush is
            // therefore an ordinary one and shows what was kept.
            testHub->failChangeStorage(false);
        };
        // Delivered by the nested flush after x's change was set aside.
        onY->onUpdate = [&](FUnknown*, int32_t) {
            // From here to the end of the nested flush nothing can be stored, so putting x's
            // change back may not depend on new storage. In the first round storage has failed
            // since before the change was set aside.
            testHub->failChangeStorage(true);
            EXPECT_EQ(testHub->deferUpdates(y, 9), kResultFalse) << "nothing can be stored";
        };
        hub->addDependent(x, onX);
        hub->addDependent(y, onY);
        hub->deferUpdates(x, 5);
        hub->deferUpdates(y, 6);

        hub->triggerUpdates(x, 1);
        EXPECT_EQ(onY->calls.load(), 1);
        log.clear();
        hub->triggerDeferedUpdates(nullptr);
        EXPECT_EQ(log, (std::vector<Call>{{onX.get(), identity(x), 5}}));
        hub->removeDependent(x, onX);
        hub->removeDependent(y, onY);
    }
}

TEST_F(UpdateHandlerTest, DeliveryNotifiesAtMostTheLimitOfDependents)
{
    auto model = make<Model>();
    auto listener = make<Listener>();
    // Registrations beyond the limit are still accepted with kResultOk. The limit applies to how
    // many calls one delivery makes, not to the list.
    for (int32_t i = 0; i < UpdateHandler::kMaxDependents + 5; ++i)
        ASSERT_EQ(hub->addDependent(model, listener), kResultOk);
    hub->triggerUpdates(model, 1);
    EXPECT_EQ(listener->calls.load(), UpdateHandler::kMaxDependents);
    hub->removeDependent(model, listener);
    // The removal took all the entries, including the five no delivery had reached; one left over
    // would make this kResultOk.
    EXPECT_EQ(hub->triggerUpdates(model, 1), kResultFalse);
}

TEST_F(UpdateHandlerTest, AnswersItsInterfacesAndTypeAndUninstallsWhenDestroyed)
{
    EXPECT_STREQ(hub->className(), "UpdateHandler");
    EXPECT_TRUE(hub->isTypeOf("FObject"));
    // Asked through either interface, the hub answers for the other one and for IDependent, so a
    // holder of one pointer can get to the rest.
    EXPECT_TRUE(queryInterface<IUpdateHandler>(static_cast<IUpdateHandler*>(hub.get())));
    EXPECT_TRUE(queryInterface<IUpdateManager>(static_cast<IUpdateHandler*>(hub.get())));
    EXPECT_TRUE(queryInterface<IDependent>(static_cast<IUpdateManager*>(hub.get())));

    // A second hub does not replace the installed one.
    auto second = make<UpdateHandler>();
    EXPECT_EQ(FObject::getUpdateHandler(), static_cast<IUpdateHandler*>(hub.get()));
    // The installed hub clears the slot as it goes. The second one is still alive but does not
    // move up into its place. TearDown copes with the empty pointer.
    hub.reset();
    EXPECT_EQ(FObject::getUpdateHandler(), nullptr);
}

TEST_F(UpdateHandlerTest, InstanceIsTheInstalledHubAndMakesNoSecondBesideIt)
{
    // With a hub installed, the argument makes no difference: both calls return that hub.
    EXPECT_EQ(UpdateHandler::instance(true), hub.get());
    EXPECT_EQ(UpdateHandler::instance(false), hub.get());
    // A change deferred through FObject is flushed by whoever asks the instance.
    std::vector<Call> log;
    auto model = make<Model>();
    auto listener = make<Listener>(&log);
    FObject::addDependent(model, listener);
    model->deferUpdate(7);
    // Called without arguments, instance still finds the fixture's hub, the same one that
    // deferUpdate reached through FObject.
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(log, (std::vector<Call>{{listener.get(), identity(model.get()), 7}}));
    FObject::removeDependent(model, listener);
}

// Uses no fixture, so it works with whatever handler is installed in the process. The hub is not
// released here, since instance keeps it for later callers.
TEST(UpdateHandler, InstanceIsCreatedOnceAndKept)
{
    UpdateHandler* first = UpdateHandler::instance(true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(UpdateHandler::instance(true), first);
    EXPECT_EQ(UpdateHandler::instance(false), first);
}

// Concurrency

TEST_F(UpdateHandlerTest, ThreadsAddTriggerAndRemoveConcurrently)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 400;
    std::vector<IPtr<Model>> models;
    for (int i = 0; i < 4; ++i)
        models.push_back(make<Model>());
    std::vector<IPtr<Listener>> listeners;
    for (int t = 0; t < kThreads; ++t)
        listeners.push_back(make<Listener>());

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // Each thread starts at another model and moves on by one per round. With eight
                // threads on four models, several work on the same object at the same time.
                Model* model = models[(t + i) % models.size()];
                hub->addDependent(model, listeners[t]);
                // The thread's own listener is registered on this model right now, so each round
                // is sure to give it one call.
                hub->triggerUpdates(model, 1);
                hub->deferUpdates(model, i % 3);
                hub->removeDependent(model, listeners[t]);
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i)
            hub->triggerDeferedUpdates(nullptr);
    });
    for (std::thread& thread : threads)
        thread.join();
    hub->triggerDeferedUpdates(nullptr);

    // Each listener heard at least its own trigger of every round; nothing is left registered.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_GE(listeners[t]->calls.load(), kRounds) << t;
    for (auto& model : models)
        EXPECT_EQ(hub->triggerUpdates(model, 1), kResultFalse);
}

TEST_F(UpdateHandlerTest, ChangesDeferredOnManyThreadsAreEachDeliveredOnceByTheFlushingThread)
{
    constexpr int kProducers = 6;
    constexpr int kChanges = 300;
    std::vector<IPtr<Model>> models;
    for (int i = 0; i < 3; ++i)
        models.push_back(make<Model>());
    std::mutex mutex;
    std::map<std::pair<FUnknown*, int32_t>, int32_t> delivered;
    std::atomic<std::thread::id> flushingThread{};
    std::atomic<bool> wrongThread{false};
    auto listener = make<Listener>();
    listener->onUpdate = [&](FUnknown* object, int32_t message) {
        // Deferred changes must be delivered on the thread that flushes, never on a producer's.
        // The id is stored before the first flush, so it is known by the time any call arrives.
        if (std::this_thread::get_id() != flushingThread)
            wrongThread = true;
        std::lock_guard<std::mutex> guard(mutex);
        ++delivered[{object, message}];
    };
    // Registered before the producers start. Without a dependent a deferral would queue nothing,
    // and the count at the end would fall short.
    for (auto& model : models)
        hub->addDependent(model, listener);

    produceWhileFlushing(
        kProducers,
        [&](int t) {
            // The messages of one producer lie within its own block of 100000, and i stays below
            // 300, so no two deferrals share a message and none can merge. That makes 6 * 300 =
            // 1800 changes.
            for (int i = 0; i < kChanges; ++i)
                hub->deferUpdates(models[i % models.size()], t * 100000 + i);
        },
        &flushingThread);

    EXPECT_FALSE(wrongThread);
    EXPECT_EQ(delivered.size(), size_t(kProducers * kChanges));
    for (const auto& [change, count] : delivered)
        EXPECT_EQ(count, 1) << change.second;
    hub->removeDependent(nullptr, listener);
}

// The objects alive now, so that a test can tell whether a call reached one that is gone.
class LivingObjects
{
public:
    void add(const void* object)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        living_.insert(object);
    }
    void remove(const void* object)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        living_.erase(object);
    }
    // Compares the address only and never touches the object, so it can be asked about one that
    // has been freed. The shared lock orders it against add and remove on other threads.
    void check(const void* object)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!living_.count(object))
            ++deadReached_;
    }
    int32_t deadReached() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return deadReached_;
    }

private:
    mutable std::mutex mutex_;
    std::set<const void*> living_;
    int32_t deadReached_ = 0;
};

class LivingModel : public FObject
{
public:
    // Entered by the constructor and taken out at the start of the destructor, so a call that
    // arrives during destruction already counts as having reached a dead object.
    explicit LivingModel(LivingObjects& living) : living_(living) { living_.add(this); }
    void updateDone(int32_t) override { living_.check(this); }

protected:
    ~LivingModel() override { living_.remove(this); }

private:
    LivingObjects& living_;
};

TEST_F(UpdateHandlerTest, ObjectsFreedOnOtherThreadsWithChangesQueuedAreNeverReachedByTheFlush)
{
    constexpr int kProducers = 4;
    constexpr int kObjects = 1500;
    LivingObjects living;
    std::vector<IPtr<Listener>> listeners;
    for (int t = 0; t < kProducers; ++t) {
        listeners.push_back(make<Listener>());
        // The casts go back along the path that identity takes, to arrive at the object's own
        // address, the one its constructor entered.
        listeners.back()->onUpdate = [&living](FUnknown* object, int32_t) {
            living.check(static_cast<FObject*>(static_cast<IDependent*>(object)));
        };
    }
    produceWhileFlushing(kProducers, [&](int t) {
        // One listener per producer, because the removal from every object in the loop would
        // otherwise take away the registrations of the other threads.
        Listener* listener = listeners[t];
        for (int i = 0; i < kObjects; ++i) {
            auto* model = new LivingModel(living);
            hub->addDependent(model, listener);
            hub->deferUpdates(model, 1);
            // Gone with its change queued, while the flush may be taking that very change.
            hub->removeDependent(nullptr, listener);
            // Drops the only reference on the producer's thread. The flushing thread must either
            // hold the object by then or leave its change out; nothing in between is allowed.
            model->release();
        }
    });
    hub->triggerDeferedUpdates(nullptr);

    EXPECT_EQ(living.deadReached(), 0);
}

TEST_F(UpdateHandlerTest, DependentRemovedOnAnotherThreadDuringADeliveryIsSkipped)
{
    auto model = make<Model>();
    auto first = make<Listener>();
    auto second = make<Listener>();
    FAutoEvent inFirst, removed;
    // The two events stop the delivery inside the first dependent until the main thread has
    // removed the second, so the order does not depend on timing.
    first->onUpdate = [&](FUnknown*, int32_t) {
        inFirst.signal();
        removed.wait();
    };
    hub->addDependent(model, first);
    hub->addDependent(model, second);

    std::thread deliverer([&] { hub->triggerUpdates(model, 1); });
    inFirst.wait();
    // This has to return while the delivery is still stopped in first. If a removal waited for
    // running deliveries to finish, the two threads would wait for each other.
    EXPECT_EQ(hub->removeDependent(model, second), kResultOk);
    removed.signal();
    deliverer.join();
    EXPECT_EQ(first->calls.load(), 1);
    EXPECT_EQ(second->calls.load(), 0);
    hub->removeDependent(model, first);
}

TEST_F(UpdateHandlerTest, FlushSetsAsideChangesOfAnObjectBeingDeliveredOnAnotherThread)
{
    auto x = make<Model>();
    auto onX = make<Listener>();
    FAutoEvent inDelivery, finish;
    onX->onUpdate = [&](FUnknown*, int32_t message) {
        if (message != 1)
            return;
        // Tells the main thread that x is now in delivery, and then holds it there until the flush
        // has been tried.
        inDelivery.signal();
        finish.wait();
    };
    hub->addDependent(x, onX);
    hub->deferUpdates(x, 5);

    std::thread deliverer([&] { hub->triggerUpdates(x, 1); });
    inDelivery.wait();
    // The flush must not wait for the other thread, which stays stopped until finish is signalled.
    // It sets message 5 aside, puts it back and returns, so onX has still been called only once.
    hub->triggerDeferedUpdates(nullptr);
    EXPECT_EQ(onX->calls.load(), 1);
    finish.signal();
    deliverer.join();
    // x is no longer in delivery, so the change that was kept is delivered now, and updateDone has
    // seen 1 before 5.
    hub->triggerDeferedUpdates(nullptr);
    EXPECT_EQ(onX->calls.load(), 2);
    EXPECT_EQ(x->done(), (std::vector<int32_t>{1, 5}));
    hub->removeDependent(x, onX);
}

} // namespace
} // namespace vorn
