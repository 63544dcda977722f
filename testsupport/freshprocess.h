// A test helper: runs a test's body in a fresh run of the test program, for tests of state that
// lives for the whole process (registries, process-wide switches) which other tests may have
// changed before, or which the body changes for good.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace vorn {

// The body runs in a new start of this test program that runs only the current test (gtest's
// re-executing death-test style), so it sees the process as it is at start and leaves this
// process unchanged. Failures inside it are reported from the child's output.
// The child ends without running destructors, so its fixture's temporary files would stay: it
// gets a temporary folder of its own inside this one, removed with all it holds once it ended.
template <typename Body>
void runInFreshProcess(Body body)
{
    const char* outer = std::getenv("TMPDIR");
    const bool hadOuter = outer != nullptr;
    const std::string saved = hadOuter ? outer : "";
    std::string pattern = (hadOuter && *outer ? saved : std::string("/tmp")) + "/fresh-process-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back(0);
    ASSERT_NE(::mkdtemp(folder.data()), nullptr) << "no temporary folder for the fresh process in " << pattern;
    ::setenv("TMPDIR", folder.data(), 1);

    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);

    if (hadOuter)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    std::error_code error;
    std::filesystem::remove_all(folder.data(), error);
}

} // namespace vorn
