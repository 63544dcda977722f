// Tests of component modules: folder scans, the module cache, failed modules, module classes,
// their components and raw instances, factories registered from outside and init hooks.
#include "storage/fcomponentmodule.h"

#include "base/classfactory.h"
#include "collect/cmdelegatingunknown.h"
#include "collect/cmstring.h"
#include "collect/cmtime.h"
#include "storage/applicationfolders.h"
#include "storage/fcomponentregistry.h"
#include "storage/fdefaultpool.h"
#include "storage/fmodule.h"
#include "storage/fnpath.h"
#include "storage/fplugincomponent.h"
#include "storage/fregistry.h"
#include "storage/fservicemanager.h"
#include "storage/tests/moduletesting.h"
#include "storage/tests/settingssandbox.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vorn {
namespace {

using testmodule::ITestWidget;

std::string text8(const char16_t* text) { return String(text).text8(); }
std::string text8(const String& text) { return String(text).text8(); }

FPluginComponent* pluginClass(FComponentRegistry& registry, const char* module, int32_t index)
{
    FComponentDescription* description = registry.findByID(testClassId(module, index));
    return description && description->isTypeOf("FPluginComponent", true) ? static_cast<FPluginComponent*>(description)
                                                                           : nullptr;
}

// A separate pool holding the module cache file as it is on disk.
IPtr<FDefaultPool> readCacheFile()
{
    FUnknown* made = ClassFactory::instance()->createInstance(FDefaultPool::separatePoolClassId().data());
    IPtr<FDefaultPool> pool = IPtr<FDefaultPool>::adopt(static_cast<FDefaultPool*>(toCmObject(made)));
    EXPECT_TRUE(pool && pool->loadFile(ConstString("Module Cache"), "ModuleManager"));
    return pool;
}

class ComponentModules : public ::testing::Test
{
protected:
    SettingsSandbox sandbox_;
    ModuleFolder modules_;
};

TEST_F(ComponentModules, ScanRegistersTheClassesOfEveryModuleBelowTheFolder)
{
    modules_.addModule("Alpha.so");
    modules_.addModule("Sub/Beta.so");
    modules_.writeFile("readme.txt", "not a module");
    FComponentRegistry registry;
    EXPECT_EQ(registry.scanFolder(*modules_.folder(), nullptr), 2);
    EXPECT_EQ(registry.getModules().count(), 2);
    EXPECT_EQ(modules_.count("init Alpha"), 1);
    EXPECT_EQ(modules_.count("init Beta"), 1);

    FPluginComponent* service = pluginClass(registry, "Alpha", 0);
    FPluginComponent* widget = pluginClass(registry, "Alpha", 1);
    ASSERT_NE(service, nullptr);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(text8(service->getName()), "Alpha Service");
    EXPECT_STREQ(service->getCategory(), "Service");
    EXPECT_EQ(service->getCardinality(), 1);
    EXPECT_EQ(widget->getCardinality(), kManyInstances);
    EXPECT_EQ(text8(service->getVendor()), "Test Vendor Alpha");
    EXPECT_EQ(text8(widget->getVendor()), "Class Vendor");
    EXPECT_EQ(text8(widget->getURL()), "http://www.example.com/Alpha");
    EXPECT_EQ(text8(widget->getEmail()), "Alpha@example.com");
    EXPECT_EQ(text8(widget->getVersion()), "1.0.1");
    EXPECT_EQ(text8(widget->getSdkVersion()), "Test SDK");
    EXPECT_EQ(text8(widget->getSubCategories()), "Sub|Alpha");
    EXPECT_EQ(widget->getClassFlags(), 2u);
    EXPECT_EQ(text8(widget->getFileName()), "Alpha.so");
    EXPECT_EQ(widget->getPath().compare(modules_.path("Alpha.so").get()), 0);
    EXPECT_EQ(text8(widget->getLocation()), "");
    EXPECT_EQ(text8(pluginClass(registry, "Beta", 0)->getLocation()), "Sub");
    EXPECT_EQ(registry.findClass("Test Widget", "beta widget"), pluginClass(registry, "Beta", 1));

    EXPECT_EQ(::access(sandbox_.settingsFile("Module Cache.xml").c_str(), F_OK), 0);
    IPtr<FDefaultPool> cache = readCacheFile();
    FDefaults* section = cache->getSection("Components\\Alpha", 1, false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->getInt("NumClasses"), 2);
    int64_t modified = 0;
    ASSERT_TRUE(section->getIntChecked("LastModified", modified));
    EXPECT_EQ(modified, int64_t(ModuleFolder::kStableTime) + CmTime::kUnixEpoch);
    EXPECT_STREQ(section->getString8("Vendor"), "Test Vendor Alpha");
    EXPECT_EQ(section->getInt("Flags"), PFactoryInfo::kUnicode);
    EXPECT_STREQ(section->getString8("Class 01 - Category"), "Test Widget");
    EXPECT_EQ(text8(section->getString16("Class 00 - Name")), "Alpha Service");
    char cid[33];
    testClassId("Alpha", 1).toString(cid);
    EXPECT_EQ(text8(section->getString16("Class 01 - CID")), cid);
    EXPECT_EQ(section->getInt("Class 01 - Cardinality"), kManyInstances);
    EXPECT_NE(cache->getSection("Components\\Beta", 1, false), nullptr);

    EXPECT_EQ(registry.scanFolder(*modules_.folder(), nullptr), 0);
    EXPECT_EQ(modules_.count("init Alpha"), 1);
}

TEST_F(ComponentModules, SecondStartRegistersUnchangedModulesFromTheCacheWithoutLoading)
{
    modules_.addModule("Alpha.so");
    modules_.addModule("Sub/Beta.so");
    {
        FComponentRegistry first;
        ASSERT_EQ(first.scanFolder(*modules_.folder(), nullptr), 2);
    }
    modules_.clearEvents();
    {
        FComponentRegistry second;
        EXPECT_EQ(second.scanFolder(*modules_.folder(), nullptr), 2);
        EXPECT_EQ(modules_.count("init Alpha"), 0);
        EXPECT_EQ(modules_.count("init Beta"), 0);
        FPluginComponent* widget = pluginClass(second, "Alpha", 1);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(text8(widget->getName()), "Alpha Widget");
        EXPECT_EQ(text8(widget->getVendor()), "Class Vendor");
        EXPECT_EQ(text8(widget->getURL()), "http://www.example.com/Alpha");
        EXPECT_EQ(text8(pluginClass(second, "Beta", 1)->getLocation()), "Sub");
        EXPECT_FALSE(widget->getModule()->isLoaded());

        // The first instance loads the module.
        IPtr<CmObject> component = IPtr<CmObject>::adopt(second.createComponentByID(nullptr, testClassId("Alpha", 1)));
        ASSERT_TRUE(component);
        EXPECT_EQ(modules_.count("init Alpha"), 1);
        EXPECT_TRUE(widget->getModule()->isLoaded());
    }
    modules_.clearEvents();
    modules_.setTime("Alpha.so", ModuleFolder::kStableTime + 100);
    {
        FComponentRegistry third;
        EXPECT_EQ(third.scanFolder(*modules_.folder(), nullptr), 2);
        EXPECT_EQ(modules_.count("init Alpha"), 1);
        EXPECT_EQ(modules_.count("init Beta"), 0);
    }
    int64_t modified = 0;
    ASSERT_TRUE(readCacheFile()->getSection("Components\\Alpha", 1, false)->getIntChecked("LastModified", modified));
    EXPECT_EQ(modified, int64_t(ModuleFolder::kStableTime + 100) + CmTime::kUnixEpoch);
}

TEST_F(ComponentModules, IncompleteCacheSectionsAreRewrittenByLoading)
{
    // "Class count" stands for a count far beyond the classes listed, which must not be allocated.
    const char* damages[] = {"NumClasses", "Class count", "Class 00 - Category", "Class 01 - CID",
                             "Class 00 - Cardinality"};
    modules_.addModule("Alpha.so");
    {
        FComponentRegistry first;
        ASSERT_EQ(first.scanFolder(*modules_.folder(), nullptr), 1);
    }
    for (const char* damage : damages) {
        IPtr<FDefaultPool> cache = readCacheFile();
        FDefaults* section = cache->getSection("Components\\Alpha", 1, false);
        ASSERT_NE(section, nullptr);
        if (std::strcmp(damage, "NumClasses") == 0)
            section->setInt(damage, 0);
        else if (std::strcmp(damage, "Class count") == 0)
            section->setInt("NumClasses", INT32_MAX);
        else if (std::strcmp(damage, "Class 01 - CID") == 0)
            section->setString16(damage, u"not an identifier");
        else
            section->removeKey(damage);
        ASSERT_TRUE(cache->saveFile(ConstString("Module Cache"), "ModuleManager"));
        modules_.clearEvents();
        FComponentRegistry next;
        EXPECT_EQ(next.scanFolder(*modules_.folder(), nullptr), 1) << damage;
        EXPECT_EQ(modules_.count("init Alpha"), 1) << damage;
        EXPECT_NE(pluginClass(next, "Alpha", 1), nullptr) << damage;
        IPtr<FDefaultPool> reread = readCacheFile();
        FDefaults* rewritten = reread->getSection("Components\\Alpha", 1, false);
        ASSERT_NE(rewritten, nullptr);
        EXPECT_EQ(rewritten->getInt("NumClasses"), 2) << damage;
        EXPECT_TRUE(rewritten->hasKey("Class 00 - Category")) << damage;
    }
}

TEST_F(ComponentModules, UncachedClassNameLoadsItsModuleAtEveryStart)
{
    modules_.addModule("EuConSurface.so");
    for (int start = 0; start < 2; ++start) {
        modules_.clearEvents();
        FComponentRegistry registry;
        registry.addUncachedClassName("EuCon");
        EXPECT_EQ(registry.scanFolder(*modules_.folder(), nullptr), 1);
        EXPECT_EQ(modules_.count("init EuConSurface"), 1) << start;
        EXPECT_STREQ(registry.getClassNameByID(testClassId("EuConSurface", 1)), "EuCon");
    }
}

TEST_F(ComponentModules, DiscardableClassesAreNotCached)
{
    modules_.addModule("Discardable.so");
    for (int start = 0; start < 2; ++start) {
        modules_.clearEvents();
        FComponentRegistry registry;
        EXPECT_EQ(registry.scanFolder(*modules_.folder(), nullptr), 1);
        EXPECT_EQ(modules_.count("init Discardable"), 1);
        EXPECT_NE(pluginClass(registry, "Discardable", 0), nullptr);
    }
    IPtr<FDefaultPool> cache = readCacheFile();
    FDefaults* section = cache->getSection("Components\\Discardable", 1, false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->getInt("NumClasses"), -1);
    EXPECT_FALSE(section->hasKey("Class 00 - CID"));
}

TEST_F(ComponentModules, ModulesWithoutClassesAreReportedAndNotLoadedAgain)
{
    modules_.addModule("Empty.so");
    modules_.addModule("FailInit.so");
    modules_.addModule("NoFactory.so");
    modules_.addModule("NoEntry.so", VORN_TEST_PLAIN_LIBRARY_PATH);
    modules_.writeFile("Broken.so", "garbage, no library");
    {
        FComponentRegistry registry;
        EXPECT_EQ(registry.scanFolder(*modules_.folder(), nullptr), 0);
        EXPECT_EQ(registry.getModules().count(), 0);
        EXPECT_EQ(registry.getClasses().count(), 0);
    }
    EXPECT_EQ(modules_.count("init Empty"), 1);
    EXPECT_EQ(modules_.count("init FailInit"), 1);
    EXPECT_EQ(modules_.count("factory NoFactory"), 1);
    for (const char* name : {"Empty.so", "FailInit.so", "NoFactory.so", "NoEntry.so", "Broken.so"})
        EXPECT_TRUE(isFailedModule(*modules_.path(name))) << name;

    FComponentRegistry again;
    EXPECT_EQ(again.scanFolder(*modules_.folder(), nullptr), 0);
    EXPECT_FALSE(again.addModule(*modules_.path("Empty.so")));
    EXPECT_EQ(modules_.count("init Empty"), 1);
    EXPECT_EQ(modules_.count("init FailInit"), 1);
}

TEST_F(ComponentModules, OldStyleModulesNeedTheModuleCategories)
{
    modules_.addModule("Legacy.so");
    modules_.addModule("Plain.so");
    {
        FComponentRegistry strict;
        EXPECT_EQ(strict.scanFolder(*modules_.folder(), nullptr), 0);
        // Refused by category, not failed: a registry that knows the categories takes them.
        EXPECT_FALSE(isFailedModule(*modules_.path("Legacy.so")));
    }
    FComponentRegistry registry;
    registry.addModuleCategory("Service");
    registry.addModuleCategory("Test Widget");
    EXPECT_EQ(registry.scanFolder(*modules_.folder(), nullptr), 2);
    FPluginComponent* legacy = pluginClass(registry, "Legacy", 1);
    ASSERT_NE(legacy, nullptr);
    EXPECT_EQ(text8(legacy->getName()), "Legacy Widget");
    EXPECT_EQ(text8(legacy->getVersion()), "1.0.1");
    EXPECT_EQ(text8(legacy->getVendor()), "Class Vendor");
    FPluginComponent* plain = pluginClass(registry, "Plain", 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(text8(plain->getName()), "Plain Service");
    EXPECT_EQ(text8(plain->getVersion()), "");
    EXPECT_EQ(text8(plain->getVendor()), "Test Vendor Plain");
}

TEST_F(ComponentModules, CacheKeysAndLocationsFollowTheFolders)
{
    FComponentRegistry registry;
    FNPath components(ConstString(u"Components"), getProgramFolder(), kFolder);
    FNPath sub(ConstString(u"Sub"), components, kFolder);
    FNPath inSub(ConstString(u"Alpha.so"), sub, kFile);
    String key;
    registry.makeCacheKey(key, inSub);
    EXPECT_EQ(text8(key), "Components\\Sub\\Alpha");
    FNPath direct(ConstString(u"Alpha.so"), components, kFile);
    registry.makeCacheKey(key, direct);
    EXPECT_EQ(text8(key), "Components\\Alpha");
    registry.makeCacheKey(key, *modules_.path("Deep/Alpha.so"));
    EXPECT_EQ(text8(key), "Components\\Alpha");

    String location(u"stale");
    EXPECT_FALSE(registry.getLocation(*modules_.path("Sub/Alpha.so"), location));
    EXPECT_TRUE(location.isEmpty());
}

TEST_F(ComponentModules, AddModuleRegistersOneModuleOnce)
{
    IPtr<FNPath> path = modules_.addModule("Single.so");
    FComponentRegistry registry;
    EXPECT_TRUE(registry.addModule(*path));
    EXPECT_FALSE(registry.addModule(*path));
    EXPECT_EQ(registry.getModules().count(), 1);
    EXPECT_NE(pluginClass(registry, "Single", 0), nullptr);
}

TEST_F(ComponentModules, ClassesWhoseIdentifierIsTakenAreSkipped)
{
    FComponentRegistry registry;
    const FUID taken = testClassId("Dup", 0);
    registry.registerClass("Service", "Compiled", 1, nullptr, &taken);
    EXPECT_TRUE(registry.addModule(*modules_.addModule("Dup.so")));
    EXPECT_STREQ(registry.getClassNameByID(taken), "Compiled");
    EXPECT_NE(pluginClass(registry, "Dup", 1), nullptr);
}

TEST_F(ComponentModules, ComponentsHoldAModuleUseUntilReleased)
{
    modules_.addModule("Alpha.so");
    FComponentRegistry registry;
    ASSERT_EQ(registry.scanFolder(*modules_.folder(), nullptr), 1);
    FPluginComponent* widgetClass = pluginClass(registry, "Alpha", 1);
    ASSERT_NE(widgetClass, nullptr);
    FModule* module = widgetClass->getModule();
    widgetClass->setAvailable(false);

    IPtr<CmObject> component = IPtr<CmObject>::adopt(registry.createComponent(nullptr, "Test Widget", "alpha widget"));
    ASSERT_TRUE(component);
    EXPECT_TRUE(component->isA("CmDelegatingUnknown"));
    EXPECT_TRUE(widgetClass->isAvailable());
    EXPECT_EQ(module->getUseCount(), 1);
    void* face = nullptr;
    ASSERT_EQ(component->queryInterface(testmodule::kITestWidgetId.bytes, &face), kResultOk);
    EXPECT_EQ(static_cast<ITestWidget*>(face)->getFactoryContext(), getHostContext());
    static_cast<ITestWidget*>(face)->release();

    // Not resident any more: the last use unloads the module.
    EXPECT_TRUE(registry.setPluginResident(testClassId("Alpha", 1), false));
    EXPECT_FALSE(registry.setPluginResident(FUID::fromInts(1, 2, 3, 4), false));
    component.reset();
    EXPECT_EQ(module->getUseCount(), 0);
    EXPECT_FALSE(module->isLoaded());
    EXPECT_EQ(modules_.count("exit Alpha"), 1);

    // A wrapper keeps the module object alive after the registry let it go.
    IPtr<CmObject> survivor = IPtr<CmObject>::adopt(registry.createComponentByID(nullptr, testClassId("Alpha", 1)));
    ASSERT_TRUE(survivor);
    registry.terminate();
    EXPECT_EQ(registry.getModules().count(), 0);
    face = nullptr;
    ASSERT_EQ(survivor->queryInterface(testmodule::kITestWidgetId.bytes, &face), kResultOk);
    EXPECT_STREQ(static_cast<ITestWidget*>(face)->getModuleName(), "Alpha");
    static_cast<ITestWidget*>(face)->release();
    survivor.reset();
    EXPECT_EQ(modules_.count("exit Alpha"), 2);
}

TEST_F(ComponentModules, RawInstancesAreGivenBackThroughTheRegistry)
{
    modules_.addModule("Alpha.so");
    FComponentRegistry registry;
    ASSERT_EQ(registry.scanFolder(*modules_.folder(), nullptr), 1);
    FPluginComponent* widgetClass = pluginClass(registry, "Alpha", 1);
    IComponentRegistry& face = registry;
    FUnknown* raw = face.createInstance("Test Widget", "Alpha Widget");
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(widgetClass->countInstances(), 1);
    EXPECT_EQ(widgetClass->getModule()->getUseCount(), 1);
    char cid[33];
    testClassId("Alpha", 1).toString(cid);
    FUnknown* second = face.createInstance("UID", cid);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(widgetClass->countInstances(), 2);

    EXPECT_EQ(face.releaseInstance(raw), 0u);
    EXPECT_EQ(widgetClass->countInstances(), 1);
    EXPECT_EQ(widgetClass->getModule()->getUseCount(), 1);
    EXPECT_FALSE(widgetClass->releaseInstance(raw));
    EXPECT_EQ(face.releaseInstance(second), 0u);
    EXPECT_EQ(widgetClass->getModule()->getUseCount(), 0);
    EXPECT_TRUE(widgetClass->getModule()->isLoaded());

    IPtr<FObject> stranger = IPtr<FObject>::adopt(new FObject);
    stranger->addRef();
    EXPECT_EQ(face.releaseInstance(stranger.get()), 1u);
    EXPECT_EQ(stranger->getRefCount(), 1);
}

int gOddWrapped = 0;
CmObject* wrapOdd(CmObject* wrapped, FComponentDescription* description, CmObject*)
{
    ++gOddWrapped;
    return description && std::strcmp(description->getCategory(), "Odd Widget") == 0 ? new CmString : nullptr;
}

TEST_F(ComponentModules, CategoryWrappersMakeTheProgramObjectOfAModuleClass)
{
    // The wrappers stay registered for the process: a fresh one has only this test's.
    runInFreshProcess([&] {
        FComponentRegistry::registerPluginWrapper("Odd Widget", wrapOdd);
        modules_.addModule("OddOne.so");
        FComponentRegistry registry;
        ASSERT_EQ(registry.scanFolder(*modules_.folder(), nullptr), 1);
        IPtr<CmObject> made = IPtr<CmObject>::adopt(registry.createComponentByID(nullptr, testClassId("OddOne", 1)));
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->isA("CmString"));
        EXPECT_EQ(gOddWrapped, 1);
        // The wrapper kept no reference: the module use ended with the temporary wrapper.
        EXPECT_EQ(pluginClass(registry, "OddOne", 1)->getModule()->getUseCount(), 0);
    });
}

class Provider : public FObject
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IClassInfoProvider>(&face_, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }

private:
    class Face : public IClassInfoProvider
    {
    public:
        tresult queryInterface(const uint8_t* iid, void** obj) override { return kNoInterface; }
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        tresult getClassPath(const PClassInfoW* info, char16_t* buffer, int32_t length) override
        {
            std::u16string text = u"\\opt\\modules\\Outside.so";
            std::copy(text.begin(), text.end(), buffer);
            buffer[text.size()] = 0;
            return kResultOk;
        }
        tresult getClassLocation(const PClassInfoW* info, char16_t* buffer, int32_t length) override
        {
            return kResultFalse;
        }
    };
    Face face_;
};

TEST_F(ComponentModules, FactoriesRegisteredFromOutsideMustBelongToAListedModule)
{
    modules_.addModule("In/Alpha.so");
    IPtr<FModule> stranger = IPtr<FModule>::adopt(new FModule(modules_.addModule("Stranger.so").get()));
    FComponentRegistry registry;
    ASSERT_EQ(registry.scanFolder(*modules_.folder("In"), nullptr), 1);
    ASSERT_NE(stranger->getFactory(true), nullptr);
    IComponentRegistry& face = registry;
    EXPECT_EQ(face.registerFactory(stranger->getFactory(false), nullptr), kInvalidArgument);
    EXPECT_EQ(face.registerFactory(nullptr, nullptr), kInvalidArgument);

    FModule* alpha = pluginClass(registry, "Alpha", 0)->getModule();
    IPluginFactory* factory = alpha->getFactory(true);
    const int32_t before = registry.getClasses().count();
    EXPECT_EQ(face.registerFactory(factory, nullptr), kResultOk);
    EXPECT_EQ(registry.getClasses().count(), before);

    registry.removeClass(testClassId("Alpha", 0));
    IPtr<Provider> provider = IPtr<Provider>::adopt(new Provider);
    EXPECT_EQ(face.registerFactory(factory, provider.get()), kResultOk);
    FPluginComponent* again = pluginClass(registry, "Alpha", 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(text8(again->getFileName()), "Outside.so");
    EXPECT_EQ(text8(again->getLocation()), "");
}

class RecordingHook : public IPluginInitHook
{
public:
    void classFromCache(FModule*, const PClassInfoW& info, int32_t index, FDefaults& section) override
    {
        fromCache += index + 1;
        EXPECT_EQ(section.getInt("Extra"), 7);
    }
    void classLoaded(FModule*, const PClassInfoW& info, int32_t index, FDefaults& section) override
    {
        loaded += index + 1;
        section.setInt("Extra", 7);
    }
    int fromCache = 0;
    int loaded = 0;
};

TEST_F(ComponentModules, InitHooksAreToldOfEveryClassAndKeepDataInTheCache)
{
    RecordingHook hook;
    FComponentRegistry::addInitHook(&hook);
    modules_.addModule("Hooked.so");
    {
        FComponentRegistry first;
        first.scanFolder(*modules_.folder(), nullptr);
    }
    EXPECT_EQ(hook.loaded, 3);
    {
        FComponentRegistry second;
        second.scanFolder(*modules_.folder(), nullptr);
    }
    EXPECT_EQ(hook.fromCache, 3);
    FComponentRegistry::removeInitHook(&hook);
    FComponentRegistry::removeInitHook(&hook);
    {
        FComponentRegistry third;
        third.scanFolder(*modules_.folder(), nullptr);
    }
    EXPECT_EQ(hook.fromCache, 3);
}

// Leaves the hooks when it is told of its first class.
class LeavingHook : public IPluginInitHook
{
public:
    void classFromCache(FModule*, const PClassInfoW&, int32_t, FDefaults&) override { leave(); }
    void classLoaded(FModule*, const PClassInfoW&, int32_t, FDefaults&) override { leave(); }
    int told = 0;

private:
    void leave()
    {
        ++told;
        FComponentRegistry::removeInitHook(this);
    }
};

TEST_F(ComponentModules, AHookThatLeavesWhileItIsToldLetsEachOtherHookBeToldOnce)
{
    modules_.addModule("Hooked.so");
    for (bool cached : {false, true}) {
        LeavingHook leaving;
        RecordingHook first;
        RecordingHook second;
        for (IPluginInitHook* hook : std::initializer_list<IPluginInitHook*>{&leaving, &first, &second})
            FComponentRegistry::addInitHook(hook);
        {
            FComponentRegistry registry;
            registry.scanFolder(*modules_.folder(), nullptr);
        }
        EXPECT_EQ(leaving.told, 1) << cached;
        for (const RecordingHook* hook : {&first, &second})
            EXPECT_EQ(cached ? hook->fromCache : hook->loaded, 3) << cached;
        FComponentRegistry::removeInitHook(&second);
        FComponentRegistry::removeInitHook(&first);
    }
}

TEST_F(ComponentModules, TheApplicationShowsWhatIsBeingRegistered)
{
    modules_.addModule("Shown.so");
    IPtr<RecordingApplication> application = IPtr<RecordingApplication>::adopt(new RecordingApplication);
    FComponentRegistry registry;
    ASSERT_EQ(registry.scanFolder(*modules_.folder(), nullptr), 1);
    String path;
    modules_.path("Shown.so")->getFullPath(path);
    const std::vector<std::string>& shown = application->splashTexts;
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], text8(path));
    EXPECT_EQ(shown[1], "Service -> Shown Service");
    EXPECT_EQ(shown[2], "Test Widget -> Shown Widget");
    EXPECT_EQ(application->registered, 2);
    registry.loadModules();
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(shown[3], "Components");
    EXPECT_EQ(shown.back(), "");
}

// Copies of this test program running at once share the machine store beside the program, and
// the shared components value is one key of it: a test that changes the key takes its turn.
class MachineStoreTurn
{
public:
    MachineStoreTurn()
    {
        String store;
        EXPECT_TRUE(FRegistry::getStoreFile(FRegistry::kLocalMachine, store));
        fd_ = ::open((std::string(store.text8()) + ".turn").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_GE(fd_, 0);
        int locked = -1;
        do
            locked = fd_ >= 0 ? ::flock(fd_, LOCK_EX) : 0;
        while (locked != 0 && errno == EINTR);
        EXPECT_EQ(locked, 0);
    }
    ~MachineStoreTurn()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    MachineStoreTurn(const MachineStoreTurn&) = delete;
    MachineStoreTurn& operator=(const MachineStoreTurn&) = delete;

private:
    int fd_ = -1;
};

TEST_F(ComponentModules, SharedComponentsFolderComesFromTheRegistry)
{
    MachineStoreTurn turn;
    FPath value(ConstString(u"Software\\Tarvolund\\Shared Components\\Path"), kFile);
    FPath key(ConstString(u"Software\\Tarvolund\\Shared Components"), kFolder);
    String saved;
    const bool hadValue = FRegistry::getString(FRegistry::kLocalMachine, value, saved);

    FRegistry::deleteValue(FRegistry::kLocalMachine, value);
    FComponentRegistry defaults;
    EXPECT_EQ(scanSharedComponents(defaults), 0);
    String written;
    ASSERT_TRUE(FRegistry::getString(FRegistry::kLocalMachine, value, written));
    String expected;
    getSystemFolder().getFullPath(expected);
    expected.append16(u"\\Tarvolund\\Shared Components");
    EXPECT_EQ(text8(written), text8(expected));

    modules_.addModule("Shared.so");
    String folder;
    modules_.folder()->getFullPath(folder);
    ASSERT_TRUE(FRegistry::setString(FRegistry::kLocalMachine, value, folder.text16()));
    FComponentRegistry registry;
    EXPECT_EQ(scanSharedComponents(registry), 1);
    EXPECT_NE(pluginClass(registry, "Shared", 0), nullptr);

    if (hadValue)
        FRegistry::setString(FRegistry::kLocalMachine, value, saved.text16());
    else
        FRegistry::deleteKey(FRegistry::kLocalMachine, key);
}

TEST_F(ComponentModules, TerminateSavesTheCacheAndReleasesTheModules)
{
    modules_.addModule("Alpha.so");
    FComponentRegistry registry;
    ASSERT_EQ(registry.scanFolder(*modules_.folder(), nullptr), 1);
    ::unlink(sandbox_.settingsFile("Module Cache.xml").c_str());
    registry.terminate();
    EXPECT_EQ(registry.getModules().count(), 0);
    EXPECT_EQ(registry.getClasses().count(), 0);
    EXPECT_EQ(modules_.count("exit Alpha"), 1);
    EXPECT_EQ(::access(sandbox_.settingsFile("Module Cache.xml").c_str(), F_OK), 0);
}

} // namespace
} // namespace vorn
