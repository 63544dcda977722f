// The main function of every test executable: the tests run with a home, XDG folders and a
// temporary folder of their own, made fresh for the run and removed after it.
#include "addresssanitizer.h"
#include "affinitykeeper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The variables through which a test would reach the user's own files, and the folder of the
// private tree each one is pointed at.
struct Redirect
{
    const char* variable;
    const char* folder;
};

constexpr Redirect kRedirects[] = {
    {"HOME", "home"},           {"XDG_CONFIG_HOME", "config"},    {"XDG_DATA_HOME", "data"},
    {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"},     {"XDG_DOCUMENTS_DIR", "documents"},
    {"TMPDIR", "tmp"},
};

// A death test's child runs inside the tree its parent made.
bool isDeathTestChild(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            return true;
    return false;
}

// Makes the private tree below the temporary folder the run was given and points the variables
// at it; false (with a message) when it cannot be made.
bool makePrivateTree(std::string& root)
{
    const char* outer = std::getenv("TMPDIR");
    std::string pattern = std::string(outer && *outer ? outer : "/tmp") + "/vorn-tests-XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back(0);
    if (!::mkdtemp(text.data())) {
        std::fprintf(stderr, "The private folder %s for the tests could not be made.\n", pattern.c_str());
        return false;
    }
    root = text.data();
    for (const Redirect& redirect : kRedirects) {
        const fs::path folder = fs::path(root) / redirect.folder;
        std::error_code error;
        if (!fs::create_directory(folder, error) || ::setenv(redirect.variable, folder.c_str(), 1) != 0) {
            std::fprintf(stderr, "The private folder %s for the tests could not be made.\n", folder.c_str());
            return false;
        }
    }
    return true;
}

// The names of what the tests left in the private temporary folder.
std::vector<std::string> leftovers(const std::string& root)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(root) / "tmp", error))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

#if defined(VORN_ADDRESS_SANITIZER)
// glibc's newlocale keeps the copy of LOCPATH it splits into folders and never frees it: a locale
// found through LOCPATH (a test's generated locale) leaves that block behind, no fault of ours.
// The pattern matches part of a frame's name: GCC's runtime names the function __argz_add_sep,
// clang's its alias argz_add_sep.
extern "C" const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }
#endif

int main(int argc, char** argv)
{
    const bool deathTestChild = isDeathTestChild(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (deathTestChild)
        return RUN_ALL_TESTS();
    // Tests that pin the main thread leave no pin to the tests after them.
    ::testing::UnitTest::GetInstance()->listeners().Append(new vorn::AffinityKeeper());
    std::string root;
    if (!makePrivateTree(root)) {
        if (!root.empty())
            fs::remove_all(root);
        return 1;
    }
    int result = RUN_ALL_TESTS();
    // Tests remove the temporary files they make: what is left fails the run.
    const std::vector<std::string> left = leftovers(root);
    if (!left.empty()) {
        std::fprintf(stderr, "The tests left these in the temporary folder:");
        for (const std::string& name : left)
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        result = 1;
    }
    std::error_code error;
    fs::remove_all(root, error);
    return result;
}
