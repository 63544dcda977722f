// Tests of how the program finds the audio driver component: the component registry's scan of
// the "Components" folder beside the executable, and the start procedure of the front end.
#include "velkor/pvelkormanager.h"

#include "velkor/ivelkor.h"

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
}

} // namespace
} // namespace vorn
