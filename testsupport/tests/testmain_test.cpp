// Tests of the test main: a run gets a private home, XDG folders and temporary folder, leaves
// the folders it was given untouched, and fails when a test leaves temporary files behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                      "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR", "TMPDIR"};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool isEmptyFolder(const fs::path& path) { return fs::is_directory(path) && fs::is_empty(path); }

// This test executable run again for the one test, with only the given home and temporary
// folder (no XDG variables); its output goes to the file. Answers the exit status, -1 when it
// did not end normally.
int runChild(const std::string& test, const fs::path& home, const fs::path& temporary, const fs::path& output)
{
    std::vector<std::string> environment = {"HOME=" + home.string(), "TMPDIR=" + temporary.string()};
    if (const char* path = std::getenv("PATH"))
        environment.push_back(std::string("PATH=") + path);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=TestMainChild." + test;
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string self = fs::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Two empty folders standing for the user's home and temporary folder, and the child's output.
class TestMainRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* temporary = std::getenv("TMPDIR");
        ASSERT_NE(temporary, nullptr);
        folder_ = fs::path(temporary) / ("run-" + std::to_string(::getpid()));
        ASSERT_TRUE(fs::create_directories(folder_ / "home"));
        ASSERT_TRUE(fs::create_directories(folder_ / "tmp"));
    }
    void TearDown() override { fs::remove_all(folder_); }

    int run(const std::string& test) { return runChild(test, home(), folder_ / "tmp", output()); }
    fs::path home() const { return folder_ / "home"; }
    fs::path temporary() const { return folder_ / "tmp"; }
    fs::path output() const { return folder_ / "output"; }

    fs::path folder_;
};

} // namespace

TEST(TestMain, EveryVariableNamesAFolderOfOnePrivateTree)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const fs::path root = fs::path(home).parent_path();
    EXPECT_EQ(root.filename().string().rfind("vorn-tests-", 0), 0u) << root;
    for (const char* variable : kVariables) {
        const char* value = std::getenv(variable);
        ASSERT_NE(value, nullptr) << variable;
        EXPECT_EQ(fs::path(value).parent_path(), root) << variable;
        EXPECT_TRUE(fs::is_directory(value)) << variable;
    }
}

TEST_F(TestMainRun, ARunLeavesTheGivenHomeAndTemporaryFolderEmptyAndRemovesItsOwn)
{
    ASSERT_EQ(run("DISABLED_WritesWhereTestsWrite"), 0) << readFile(output());
    EXPECT_TRUE(isEmptyFolder(home()));
    EXPECT_TRUE(isEmptyFolder(temporary()));
    const std::string text = readFile(output());
    const size_t at = text.find("private home: ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string privateHome = text.substr(at + 14, text.find('\n', at) - at - 14);
    EXPECT_NE(fs::path(privateHome), home());
    EXPECT_FALSE(fs::exists(fs::path(privateHome).parent_path())) << "the private tree is removed";
}

TEST_F(TestMainRun, ATemporaryFileATestLeavesFailsTheRunAndIsNamed)
{
    EXPECT_EQ(run("DISABLED_LeavesATemporaryFile"), 1);
    EXPECT_NE(readFile(output()).find("left-behind.txt"), std::string::npos) << readFile(output());
    EXPECT_TRUE(isEmptyFolder(temporary())) << "the private tree goes also then";
}

// Run only as the children of the tests above.
TEST(TestMainChild, DISABLED_WritesWhereTestsWrite)
{
    std::printf("private home: %s\n", std::getenv("HOME"));
    for (const char* variable : kVariables) {
        const fs::path folder = fs::path(std::getenv(variable)) / "Tarvolund";
        ASSERT_TRUE(fs::create_directories(folder)) << variable;
        std::ofstream(folder / "settings.xml") << "<Settings/>";
    }
    // The temporary folder's content is the tests' to remove.
    fs::remove_all(fs::path(std::getenv("TMPDIR")) / "Tarvolund");
}

TEST(TestMainChild, DISABLED_LeavesATemporaryFile)
{
    std::ofstream(fs::path(std::getenv("TMPDIR")) / "left-behind.txt") << "left";
    SUCCEED();
}
