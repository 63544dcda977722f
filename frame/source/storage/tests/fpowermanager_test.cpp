// Tests of the power manager on a system without power schemes: one instance, and switching
// answers false and loads the library at most once.
#include "storage/fpowermanager.h"

#include "storage/fpowerscheme.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(FPowerManager, WithoutPowerSchemesSwitchingChangesNothing)
{
    FPowerManager* manager = FPowerManager::instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(FPowerManager::instance(), manager);
    EXPECT_TRUE(manager->isTypeOf("FObject", true));
    EXPECT_FALSE(manager->isAvailable());
    EXPECT_FALSE(manager->enableAudioPowerScheme(true));
    EXPECT_FALSE(manager->enableAudioPowerScheme(false));
    EXPECT_EQ(PowerFunctions::getLoadAttempts(), 1);
}

} // namespace
} // namespace vorn
