// Tests of how the program finds the audio driver component: the component registry's scan of
// the "Components" folder beside the executable, and the start procedure of the front end.
#include "velkor/pvelkormanager.h"

#include "velkor/ivelkor.h"

#include "devices/pstudio.h"
#include "storage/applicationfolders.h"
#include "storage/fcomponentregistry.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(DriverComponentRegistration, RegistryScanOfTheComponentsFolderFindsTheDeviceManager)
{
    ASSERT_TRUE(initApplicationFolders());
    FComponentRegistry registry;
    ASSERT_GT(registry.loadModules(), 0);
    ASSERT_EQ(registry.countComponents(kVelkorCategory), 1);
    FUnknown* object = registry.createInstance(kVelkorCategory, kVelkorDeviceManagerName);
    ASSERT_NE(object, nullptr);
    void* manager = nullptr;
    EXPECT_EQ(object->queryInterface(kIVelkorDeviceManagerId.bytes, &manager), kResultOk);
    ASSERT_NE(manager, nullptr);
    auto* devices = static_cast<IVelkorDeviceManager*>(manager);
    ASSERT_EQ(devices->initialize(nullptr), kResultOk);
    EXPECT_GT(devices->countDrivers(), 0);
    devices->terminate();
    devices->release();
    registry.releaseInstance(object);
    registry.terminate();
    // A registry that was ended (the application's end) scans the folder again when asked.
    EXPECT_FALSE(registry.isScanned());
    EXPECT_GT(registry.loadModules(), 0);
    EXPECT_EQ(registry.countComponents(kVelkorCategory), 1);
    registry.terminate();
}

// The program's registry with the modules of the Components folder beside the executable.
FComponentRegistry& scannedRegistry()
{
    initApplicationFolders();
    FComponentRegistry& registry = FComponentRegistry::instance();
    registry.loadModules();
    return registry;
}

TEST(DriverComponentRegistration, StartProcedureAddsTheFrontEndOverTheComponentToTheStudio)
{
    ASSERT_EQ(scannedRegistry().countComponents(kVelkorCategory), 1);
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    EXPECT_TRUE(PVelkorManager::startUp());
    PVelkorManager* manager = PVelkorManager::instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(studio->findDeviceByName("Velkor Manager"), manager);
    EXPECT_STREQ(manager->getDeviceNodeName(), "VST Audio System");
    EXPECT_NE(manager->getNodeFlags() & PDeviceNode::kBuiltIn, 0u);
    ASSERT_NE(manager->getComponent(), nullptr);
    EXPECT_GT(manager->countDrivers(), 0);
    // The studio owns it: releasing the devices destroys the front end.
    studio->releaseDevices();
    EXPECT_EQ(PVelkorManager::instance(), nullptr);
}

TEST(DriverComponentRegistration, StartProcedureWithoutStudioLeavesNoFrontEnd)
{
    scannedRegistry();
    ASSERT_EQ(PStudio::instance(), nullptr);
    EXPECT_TRUE(PVelkorManager::startUp());
    EXPECT_EQ(PVelkorManager::instance(), nullptr);
}

} // namespace
} // namespace vorn
