// Tests of the test main: a run gets a private home, XDG folders and temporary folder, leaves
// the folders it was given untouched, and fails when a test leaves temporary files behind.
#include "childprocess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

namespace vorn {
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

// This test executable run again for the one test, with only a home and temporary folder of
// its own (no XDG variables), its output in a file.
class TestMainRun : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folders_.isReady()); }

    // Answers the child's exit status, -1 when it did not end normally.
    int run(const std::string& test)
    {
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const pid_t child = startChild({self, "--gtest_filter=TestMainChild." + test, "--gtest_also_run_disabled_tests"},
                                       folders_, {}, output(), output());
        int status = 0;
        if (child <= 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }
    fs::path home() const { return folders_.home(); }
    fs::path temporary() const { return folders_.temporary(); }
    fs::path output() const { return folders_.root() / "output"; }

    ChildFolders folders_;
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

// A run under the thread sanitizer hands its options to the child (its suppressions among them);
// other variables of this process stay behind.
TEST_F(TestMainRun, TheChildGetsTheThreadSanitizersOptionsAndNoOtherVariable)
{
    const char* given = std::getenv("TSAN_OPTIONS");
    const std::string options = given ? given : "halt_on_error=0";
    ASSERT_EQ(::setenv("TSAN_OPTIONS", options.c_str(), 1), 0);
    ASSERT_EQ(::setenv("VORN_STRAY_VARIABLE", "1", 1), 0);
    const int status = run("DISABLED_PrintsTheVariablesItGot");
    ::unsetenv("VORN_STRAY_VARIABLE");
    if (!given)
        ::unsetenv("TSAN_OPTIONS");
    ASSERT_EQ(status, 0) << readFile(output());
    const std::string text = readFile(output());
    EXPECT_NE(text.find("sanitizer options: " + options + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("stray variable: none\n"), std::string::npos) << text;
}

TEST_F(TestMainRun, TheChildStartsWithTheSignalsThatEndASessionAtTheirDefault)
{
    // As under nohup or in a background job of a script: the child still starts as from a
    // terminal.
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction before[3]{};
    for (int i = 0; i < 3; ++i) {
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ASSERT_EQ(::sigaction(signals[i], &ignore, &before[i]), 0);
    }
    const int status = run("DISABLED_PrintsItsIgnoredSignals");
    for (int i = 0; i < 3; ++i)
        ::sigaction(signals[i], &before[i], nullptr);
    ASSERT_EQ(status, 0) << readFile(output());
    EXPECT_NE(readFile(output()).find("ignored end signals: 0\n"), std::string::npos) << readFile(output());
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

TEST(TestMainChild, DISABLED_PrintsTheVariablesItGot)
{
    const char* options = std::getenv("TSAN_OPTIONS");
    const char* stray = std::getenv("VORN_STRAY_VARIABLE");
    std::printf("sanitizer options: %s\nstray variable: %s\n", options ? options : "none", stray ? stray : "none");
    SUCCEED();
}

TEST(TestMainChild, DISABLED_PrintsItsIgnoredSignals)
{
    int ignored = 0;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current{};
        ASSERT_EQ(::sigaction(signal, nullptr, &current), 0);
        ignored += current.sa_handler == SIG_IGN ? 1 : 0;
    }
    std::printf("ignored end signals: %d\n", ignored);
}

TEST(TestMainChild, DISABLED_LeavesATemporaryFile)
{
    std::ofstream(fs::path(std::getenv("TMPDIR")) / "left-behind.txt") << "left";
    SUCCEED();
}

} // namespace vorn
