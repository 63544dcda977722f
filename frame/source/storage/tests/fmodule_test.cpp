// Tests of loadable modules: loading with the entry points, use counts, keep-loaded and the
// plug-in factory of component modules.
#include "storage/fmodule.h"

#include "base/classfactory.h"
#include "storage/fservicemanager.h"
#include "storage/tests/moduletesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace vorn {
namespace {

IPtr<FModule> moduleAt(const FNPath& path) { return IPtr<FModule>::adopt(new FModule(&path)); }

TEST(FModule, LoadsWithInitDllAndUnloadsWithExitDll)
{
    ModuleFolder folder;
    IPtr<FNPath> path = folder.addModule("Alpha.so");
    IPtr<FModule> module = moduleAt(*path);
    ASSERT_FALSE(module->isLoaded());
    ASSERT_TRUE(module->load());
    EXPECT_TRUE(module->isLoaded());
    EXPECT_TRUE(module->isKeptLoaded());
    EXPECT_NE(module->getProcAddress("GetPluginFactory"), nullptr);
    EXPECT_EQ(module->getProcAddress("NoSuchExport"), nullptr);
    EXPECT_NE(module->getFactory(false), nullptr);
    EXPECT_EQ(folder.count("init Alpha"), 1);
    EXPECT_EQ(folder.count("factory Alpha"), 1);
    EXPECT_EQ(folder.count("context Alpha"), 1);

    EXPECT_TRUE(module->load());
    EXPECT_EQ(folder.count("init Alpha"), 1);

    module->unload();
    EXPECT_FALSE(module->isLoaded());
    EXPECT_EQ(module->getFactory(false), nullptr);
    EXPECT_EQ(module->getProcAddress("GetPluginFactory"), nullptr);
    EXPECT_EQ(folder.count("exit Alpha"), 1);
}

TEST(FModule, HandsTheHostContextToTheThirdFactory)
{
    ModuleFolder folder;
    IPtr<FNPath> path = folder.addModule("Beta.so");
    IPtr<FModule> module = moduleAt(*path);
    IPluginFactory* factory = module->getFactory(true);
    ASSERT_NE(factory, nullptr);
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(testClassId("Beta", 1).data(), testmodule::kITestWidgetId.bytes, &obj), kResultOk);
    auto* widget = static_cast<testmodule::ITestWidget*>(obj);
    EXPECT_EQ(widget->getFactoryContext(), getHostContext());
    EXPECT_STREQ(widget->getModuleName(), "Beta");
    widget->release();
}

TEST(FModule, FailuresLeaveTheModuleUnloaded)
{
    ModuleFolder folder;
    struct Case
    {
        const char* file;
        const char* expectedEvent;
    };
    const Case cases[] = {
        {"FailInit.so", "init FailInit"},
        {"NoFactory.so", "factory NoFactory"},
        {"Missing.so", nullptr},
        {"Broken.so", nullptr},
    };
    folder.writeFile("Broken.so", "this is no shared library");
    folder.addModule("FailInit.so");
    folder.addModule("NoFactory.so");
    for (const Case& c : cases) {
        IPtr<FModule> module = moduleAt(*folder.path(c.file));
        EXPECT_FALSE(module->load()) << c.file;
        EXPECT_FALSE(module->isLoaded()) << c.file;
        EXPECT_EQ(module->getFactory(true), nullptr) << c.file;
        if (c.expectedEvent) {
            EXPECT_GE(folder.count(c.expectedEvent), 1) << c.file;
        }
    }
    // A refused start never reaches the stop entry point; a failed factory does.
    EXPECT_EQ(folder.count("exit FailInit"), 0);
    EXPECT_GE(folder.count("exit NoFactory"), 1);

    IPtr<FNPath> plain = IPtr<FNPath>::adopt(new FNPath(String().assignUtf8(VORN_TEST_PLAIN_LIBRARY_PATH), kFile));
    IPtr<FModule> noEntryPoints = moduleAt(*plain);
    EXPECT_FALSE(noEntryPoints->load());
    EXPECT_FALSE(noEntryPoints->isLoaded());

    IPtr<FModule> pathless = IPtr<FModule>::adopt(new FModule);
    EXPECT_FALSE(pathless->load());
}

TEST(FModuleBase, LibraryWithoutEntryPointsLoadsAndUnloads)
{
    IPtr<FNPath> plain = IPtr<FNPath>::adopt(new FNPath(String().assignUtf8(VORN_TEST_PLAIN_LIBRARY_PATH), kFile));
    IPtr<FModuleBase> module = IPtr<FModuleBase>::adopt(new FModuleBase(plain.get()));
    ASSERT_TRUE(module->load());
    EXPECT_NE(module->getProcAddress("vornPlainLibraryAnswer"), nullptr);
    EXPECT_FALSE(module->isKeptLoaded());
    module->unload();
    EXPECT_FALSE(module->isLoaded());
}

TEST(FModuleBase, ReleaseOfLastUseUnloadsUnlessKeptLoaded)
{
    IPtr<FNPath> plain = IPtr<FNPath>::adopt(new FNPath(String().assignUtf8(VORN_TEST_PLAIN_LIBRARY_PATH), kFile));
    for (bool keep : {false, true}) {
        IPtr<FModuleBase> module = IPtr<FModuleBase>::adopt(new FModuleBase(plain.get()));
        ASSERT_TRUE(module->load());
        module->setKeepLoaded(keep);
        EXPECT_EQ(module->addUse(), 1);
        EXPECT_EQ(module->addUse(), 2);
        EXPECT_EQ(module->releaseUse(), 1);
        EXPECT_TRUE(module->isLoaded());
        EXPECT_EQ(module->releaseUse(), 0);
        EXPECT_EQ(module->isLoaded(), keep);
        EXPECT_EQ(module->releaseUse(), 0);
        EXPECT_EQ(module->getUseCount(), 0);
    }
}

TEST(FModule, FactoryInfoWithNonDiscardableFlagKeepsTheModuleLoaded)
{
    ModuleFolder folder;
    IPtr<FModule> module = moduleAt(*folder.addModule("Gamma.so"));
    PFactoryInfo info{};
    std::strcpy(info.vendor, "Someone");
    info.flags = PFactoryInfo::kUnicode;
    module->setFactoryInfo(info);
    EXPECT_FALSE(module->isKeptLoaded());
    EXPECT_STREQ(module->getFactoryInfo().vendor, "Someone");

    ASSERT_NE(module->getFactory(true), nullptr);
    module->setKeepLoaded(false);
    module->addUse();
    EXPECT_EQ(module->releaseUse(), 0);
    EXPECT_FALSE(module->isLoaded());

    info.flags |= PFactoryInfo::kComponentNonDiscardable;
    module->setFactoryInfo(info);
    EXPECT_TRUE(module->isKeptLoaded());
    ASSERT_NE(module->getFactory(true), nullptr);
    module->addUse();
    EXPECT_EQ(module->releaseUse(), 0);
    EXPECT_TRUE(module->isLoaded());
}

TEST(FModule, GetFactoryLoadsOnlyWhenAsked)
{
    ModuleFolder folder;
    IPtr<FModule> module = moduleAt(*folder.addModule("Delta.so"));
    EXPECT_EQ(module->getFactory(false), nullptr);
    EXPECT_FALSE(module->isLoaded());
    EXPECT_NE(module->getFactory(true), nullptr);
    EXPECT_TRUE(module->isLoaded());
}

TEST(FModule, NamesEqualityAndClassRecords)
{
    ModuleFolder folder;
    IPtr<FNPath> path = folder.addModule("Sub/Epsilon.so");
    IPtr<FModule> first = moduleAt(*path);
    IPtr<FModule> second = moduleAt(*path);
    IPtr<FModule> other = moduleAt(*folder.addModule("Zeta.so"));
    String name(u"x:");
    EXPECT_EQ(String(first->getName(name)).compare(ConstString(u"x:Epsilon")), 0);
    EXPECT_TRUE(first->isEqual(second.get()));
    EXPECT_FALSE(first->isEqual(other.get()));
    IPtr<FModule> empty = IPtr<FModule>::adopt(new FModule);
    String none;
    EXPECT_TRUE(empty->getName(none).isEmpty());
    EXPECT_FALSE(empty->isEqual(IPtr<FModule>::adopt(new FModule).get()));

    EXPECT_TRUE(first->isTypeOf("FModuleBase", true));
    EXPECT_FALSE(first->isTypeOf("FModuleBase", false));
    for (const char* name : {"FModule", "FModuleBase"}) {
        FUnknown* made = ClassFactory::instance()->createInstanceByName(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_TRUE(toCmObject(made)->isA(name));
        made->release();
    }
}

TEST(FModule, UsesFromManyThreadsBalance)
{
    ModuleFolder folder;
    IPtr<FModule> module = moduleAt(*folder.addModule("Eta.so"));
    ASSERT_NE(module->getFactory(true), nullptr);
    module->setKeepLoaded(false);
    module->addUse();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                module->addUse();
                module->releaseUse();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(module->isLoaded());
    EXPECT_EQ(module->getUseCount(), 1);
    EXPECT_EQ(module->releaseUse(), 0);
    EXPECT_FALSE(module->isLoaded());
}

} // namespace
} // namespace vorn
