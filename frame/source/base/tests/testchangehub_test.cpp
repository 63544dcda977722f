// Tests of the test helper that installs the process-wide change hub for one test.
#include "base/tests/testchangehub.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vorn {
namespace {

class Other : public UpdateHandler
{
};

// Puts back the hub installed when the test began.
class ChangeHubScope : public ::testing::Test
{
protected:
    void SetUp() override { installed_ = FObject::getUpdateHandler(); }
    void TearDown() override { FObject::setUpdateHandler(installed_); }

private:
    IUpdateHandler* installed_ = nullptr;
};

TEST_F(ChangeHubScope, InstallsTheProcessHubWhereNoneIsAndPutsBackNone)
{
    UpdateHandler* process = UpdateHandler::instance();
    ASSERT_NE(process, nullptr);
    FObject::setUpdateHandler(nullptr);
    {
        test::ScopedChangeHub scope;
        EXPECT_EQ(FObject::getUpdateHandler(), static_cast<IUpdateHandler*>(process));
    }
    EXPECT_EQ(FObject::getUpdateHandler(), nullptr) << "none was installed";
}

TEST_F(ChangeHubScope, KeepsAnInstalledHubAndPutsItBackWhateverTheTestInstalled)
{
    UpdateHandler::instance();
    auto other = IPtr<Other>::adopt(new Other);
    FObject::setUpdateHandler(other.get());
    {
        test::ScopedChangeHub scope;
        EXPECT_EQ(FObject::getUpdateHandler(), static_cast<IUpdateHandler*>(other.get()));
        FObject::setUpdateHandler(nullptr);
    }
    EXPECT_EQ(FObject::getUpdateHandler(), static_cast<IUpdateHandler*>(other.get()));
    FObject::setUpdateHandler(nullptr);
}

// A hub first made by the helper stays installed, as it would for any first caller. The check
// runs in a fresh process of this test alone, where no hub has been made yet.
int firstHubStaysInstalled()
{
    if (UpdateHandler::instance(false) || FObject::getUpdateHandler())
        return 2;
    {
        test::ScopedChangeHub scope;
        if (FObject::getUpdateHandler() != static_cast<IUpdateHandler*>(UpdateHandler::instance(false)))
            return 3;
    }
    UpdateHandler* process = UpdateHandler::instance(false);
    if (!process || FObject::getUpdateHandler() != static_cast<IUpdateHandler*>(process))
        return 1;
    return 0;
}

TEST(ChangeHubScopeFirst, AHubFirstMadeByTheHelperStaysInstalledForLaterTests)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(firstHubStaysInstalled()), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vorn
