// Tests of runInFreshProcess: the body runs in a temporary folder of its own, and what the child's
// fixture leaves there goes with the child.
#include "freshprocess.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder ? folder : "";
}

std::set<std::string> temporaryEntries()
{
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(temporaryFolder(), error))
        names.insert(entry.path().filename().string());
    return names;
}

// Keeps a file in the temporary folder while it lives, as the fixtures that make temporary
// folders do; a child that ends without destructors leaves it.
class FreshProcessFixture : public ::testing::Test
{
protected:
    FreshProcessFixture()
    {
        std::string pattern = temporaryFolder() + "/fixture-XXXXXX";
        std::vector<char> text(pattern.begin(), pattern.end());
        text.push_back(0);
        const int fd = ::mkstemp(text.data());
        if (fd >= 0) {
            ::close(fd);
            path_ = text.data();
        }
    }
    ~FreshProcessFixture() override
    {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }

    std::string path_;
};

TEST_F(FreshProcessFixture, TheChildsTemporaryFilesGoWithIt)
{
    ASSERT_FALSE(path_.empty());
    const std::string folder = temporaryFolder();
    const std::set<std::string> before = temporaryEntries();
    runInFreshProcess([&] {
        EXPECT_EQ(fs::path(temporaryFolder()).filename().string().rfind("fresh-process-", 0), 0u) << temporaryFolder();
        EXPECT_TRUE(fs::exists(path_)) << "the child's fixture made its file";
    });
    EXPECT_EQ(temporaryFolder(), folder);
    EXPECT_EQ(temporaryEntries(), before);
}

// A check that fails in the child fails the test with the child's own message. The failure is
// caught here as the child's exit, on this thread only: the child's check runs on a thread of its
// own, so that the child (which runs this code again) reports it as a failure of the test.
TEST(FreshProcess, AFailureInTheChildIsReportedWithItsMessage)
{
    EXPECT_NONFATAL_FAILURE(runInFreshProcess([] { std::thread([] { ADD_FAILURE() << "the child's " << "failure"; }).join(); }),
                            "the child's failure");
}

} // namespace
} // namespace vorn
