// Tests of the host context and the service manager: starting, refusing, stopping services and
// their availability, with compiled-in services and with a module's service class.
#include "storage/fservicemanager.h"

#include "base/ipluginbase.h"
#include "collect/cmarray.h"
#include "storage/fcomponentregistry.h"
#include "storage/fdefaultpool.h"
#include "storage/tests/moduletesting.h"
#include "storage/tests/scriptedservice.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

constexpr InterfaceId kMarkerId = makeInterfaceId(0xABCD0001, 0x11112222, 0x33334444, 0x55556666);

// Answers the marker interface (as itself) and FUnknown.
class Marker : public FObject
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (std::memcmp(iid, kMarkerId.bytes, 16) == 0) {
            // The caller receives a counted reference and has to release it, as the tests below
            // do.
            addRef();
            *obj = static_cast<FUnknown*>(this);
            return kResultOk;
        }
        return FObject::queryInterface(iid, obj);
    }
};

// Lives on the stack, so counting is switched off: addRef and release both answer 1 and nothing is
// deleted. Whoever adds a probe to the host context must remove it before the probe goes out of
// scope.
class Probe : public testmodule::ITestProbe
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (std::memcmp(iid, testmodule::kITestProbeId.bytes, 16) == 0) {
            *obj = static_cast<ITestProbe*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void record(const char* event) override { events.emplace_back(event); }

    std::vector<std::string> events;
};

TEST(HostContext, WithoutInterfacesAnswersNoInterface)
{
    FUnknown* context = getHostContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context, getHostContext());
    // Starts as a non-null pointer to show that a failed query clears it.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(context->queryInterface(kMarkerId.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // The constant 1 shows that the context is not counted; users of getHostContext() need not
    // release it.
    EXPECT_EQ(context->addRef(), 1u);
    EXPECT_EQ(context->release(), 1u);
}

TEST(HostContext, TheFirstAddedObjectThatAnswersDecides)
{
    IPtr<Marker> first = IPtr<Marker>::adopt(new Marker);
    IPtr<Marker> second = IPtr<Marker>::adopt(new Marker);
    addHostContextInterface(first.get());
    addHostContextInterface(second.get());
    void* obj = nullptr;
    ASSERT_EQ(getHostContext()->queryInterface(kMarkerId.bytes, &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<FUnknown*>(first.get()));
    static_cast<FUnknown*>(obj)->release();
    // With the query's reference released, just the test's own is left: adding an object to the
    // host context does not keep it alive. It must be removed before it is destroyed.
    EXPECT_EQ(first->getRefCount(), 1);

    removeHostContextInterface(first.get());
    ASSERT_EQ(getHostContext()->queryInterface(kMarkerId.bytes, &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<FUnknown*>(second.get()));
    static_cast<FUnknown*>(obj)->release();
    removeHostContextInterface(second.get());
    // Removing an object that is no longer there does nothing. The query after it confirms that
    // this process-wide context is left without a marker for the tests that follow.
    removeHostContextInterface(second.get());
    EXPECT_EQ(getHostContext()->queryInterface(kMarkerId.bytes, &obj), kNoInterface);
}

// Creation succeeds, so the manager has to find out from the object itself that it is not a
// service.
FUnknown* makeNonService(void*) { return new FObject; }

class ServiceManager : public ::testing::Test
{
protected:
    // The script's address goes to makeService, and the scripts are locals of the test body.
    // TearDown runs after they are gone, so each test must stop its services before it returns.
    FUID registerService(const char* name, ServiceScript& script, const char* category = "Service")
    {
        FUID id;
        id.generate();
        registry_.registerCompiledInClass(1, name, category, &id, makeService, &script);
        return id;
    }
    // Releases the manager while registry_, whose address it was given, still exists.
    void TearDown() override
    {
        if (manager_)
            manager_->release();
    }
    // Made at first use, which lets a test register its classes beforehand.
    FServiceManager& manager()
    {
        if (!manager_)
            manager_ = new FServiceManager(&registry_);
        return *manager_;
    }

    // Declared first, so it is set up before the registry and destroyed after it.
    SettingsSandbox sandbox_;
    FComponentRegistry registry_;
    FServiceManager* manager_ = nullptr;
};

TEST_F(ServiceManager, StartsAvailableServicesWithTheHostContextAndStopsThemAll)
{
    ServiceScript good;
    ServiceScript failing;
    failing.initializeAnswer = kResultFalse;
    ServiceScript off;
    const FUID goodId = registerService("Good", good);
    const FUID failingId = registerService("Failing", failing);
    const FUID offId = registerService("Off", off);
    registry_.findByID(offId)->setAvailable(false);
    registry_.registerCompiledInClass(1, "Not A Service", "Service", nullptr, makeNonService, nullptr);

    // One of four: "Failing" refuses, "Off" is unavailable and the last is no service.
    EXPECT_EQ(manager().startAll(), 1);
    EXPECT_EQ(good.initialized, 1);
    EXPECT_EQ(good.context, getHostContext());
    EXPECT_NE(manager().getService(goodId), nullptr);
    EXPECT_EQ(failing.initialized, 1);
    // terminate is called even though initialize failed; then the object is destroyed and its
    // class is marked unavailable.
    EXPECT_EQ(failing.terminated, 1);
    EXPECT_EQ(failing.destroyed, 1);
    EXPECT_FALSE(registry_.isAvailable(failingId));
    EXPECT_EQ(manager().getService(failingId), nullptr);
    EXPECT_EQ(off.initialized, 0);
    EXPECT_FALSE(registry_.findClass("Service", "Not A Service")->isAvailable());

    // Starting a running service gives false and does not initialize it again.
    EXPECT_FALSE(manager().startServiceByID(goodId));
    EXPECT_EQ(good.initialized, 1);
    EXPECT_TRUE(manager().stopAll());
    EXPECT_EQ(good.terminated, 1);
    EXPECT_EQ(good.destroyed, 1);
    EXPECT_EQ(manager().countRunning(), 0);
}

TEST_F(ServiceManager, SwitchedOffServiceStartsByIdentifierAndStoresItsAvailability)
{
    ServiceScript script;
    const FUID id = registerService("Later", script);
    registry_.findByID(id)->setAvailable(false);
    EXPECT_EQ(manager().startAll(), 0);
    // Being unavailable keeps a service out of startAll, but not from being started by its
    // identifier.
    EXPECT_TRUE(manager().startServiceByID(id));
    registry_.findByID(id)->setAvailable(true);
    manager().storeAvailability();
    // Neither 0 nor 1, so the value checked below must come from the pool.
    int32_t stored = -1;
    EXPECT_TRUE(FDefaultPool::instance().getInt("Components\\Category Service\\Available", "Later", stored));
    EXPECT_EQ(stored, 1);
    EXPECT_FALSE(manager().startServiceByID(FUID::fromInts(1, 2, 3, 4)));
    manager().stopAll();
    EXPECT_EQ(script.terminated, 1);
    // The pool is shared by the whole process, so the stored entry is taken out again.
    FDefaultPool::instance().removeSection("Components\\Category Service\\Available", 0);
}

TEST_F(ServiceManager, ServiceThatRefusesToStopKeepsRunning)
{
    ServiceScript stubborn;
    stubborn.terminateAnswer = kResultFalse;
    const FUID id = registerService("Stubborn", stubborn);
    ASSERT_EQ(manager().startAll(), 1);
    EXPECT_FALSE(manager().stopService(id));
    EXPECT_NE(manager().getService(id), nullptr);
    EXPECT_EQ(stubborn.destroyed, 0);
    // The running service takes its answer from the script at each call, so the same object now
    // agrees to stop.
    stubborn.terminateAnswer = kResultOk;
    EXPECT_TRUE(manager().stopService(id));
    EXPECT_EQ(manager().getService(id), nullptr);
    EXPECT_EQ(stubborn.destroyed, 1);
    EXPECT_FALSE(manager().stopService(id));
}

TEST_F(ServiceManager, CategoriesGetTheirOwnContext)
{
    IPtr<Marker> own = IPtr<Marker>::adopt(new Marker);
    ServiceScript remote;
    ServiceScript plain;
    const FUID remoteId = registerService("Remote", remote, "Remote Service");
    registerService("Plain", plain);
    manager().registerCategory(ConstString("Remote Service"), own.get());
    // A null context stands for the host context, as the check of "Plain" shows.
    manager().registerCategory(ConstString("Service"), nullptr);
    EXPECT_EQ(manager().startAll(), 2);
    EXPECT_EQ(remote.context, static_cast<FUnknown*>(own.get()));
    EXPECT_EQ(plain.context, getHostContext());

    IPtr<CmArray> all = IPtr<CmArray>::adopt(new CmArray);
    manager().collectServices(*all);
    ASSERT_EQ(all->count(), 2);
    // "Remote" was registered first but comes second: the list does not follow the order of
    // registration.
    EXPECT_STREQ(static_cast<FComponentDescription*>(all->at(0))->getName8(), "Plain");
    EXPECT_STREQ(static_cast<FComponentDescription*>(all->at(1))->getName8(), "Remote");
    EXPECT_TRUE(manager().stopService(remoteId));
    manager().stopAll();
}

TEST_F(ServiceManager, ModuleServicesReachTheHostContext)
{
    ModuleFolder modules;
    modules.addModule("Watcher.so");
    modules.addModule("FailServiceOne.so");
    ASSERT_EQ(registry_.scanFolder(*modules.folder(), nullptr), 2);
    Probe probe;
    // Added before the start, because the modules' services report to the probe from initialize
    // on.
    addHostContextInterface(&probe);
    EXPECT_EQ(manager().startAll(), 1);
    EXPECT_FALSE(registry_.isAvailable(testClassId("FailServiceOne", 0)));
    manager().stopAll();
    removeHostContextInterface(&probe);
    // "FailServiceOne" is terminated within startAll because its initialize fails; "Watcher" is
    // terminated by stopAll.
    const std::vector<std::string> expected = {"initialize FailServiceOne", "terminate FailServiceOne",
                                               "initialize Watcher", "terminate Watcher"};
    EXPECT_EQ(probe.events, expected);
}

TEST(FServiceManager, TheProgramsManagerIsMadeOnce)
{
    FServiceManager::create();
    FServiceManager* made = FServiceManager::instance();
    ASSERT_NE(made, nullptr);
    // A second create keeps the existing manager, so pointers obtained earlier stay valid.
    FServiceManager::create();
    EXPECT_EQ(FServiceManager::instance(), made);
}

} // namespace
} // namespace vorn
