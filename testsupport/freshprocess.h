// A test helper: runs a test's body in a fresh run of the test program, for tests of state that
// lives for the whole process (registries, process-wide switches) which other tests may have
// changed before, or which the body changes for good.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace vorn {

namespace fresh_process_detail {

// Runs the body in the child and ends the child, 1 when a check failed. A death-test child
// prints no failures of its own: they are written to its error output, which the parent shows,
// and every output is flushed, as _Exit flushes nothing.
template <typename Body>
[[noreturn]] void runAndEnd(Body& body)
{
    body();
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        const ::testing::TestResult& result = *test->result();
        for (int i = 0; i < result.total_part_count(); ++i) {
            const ::testing::TestPartResult& part = result.GetTestPartResult(i);
            if (part.failed())
                std::fprintf(stderr, "%s:%d: Failure\n%s\n", part.file_name() ? part.file_name() : "unknown file",
                             part.line_number(), part.message());
        }
    }
    std::fflush(nullptr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

} // namespace fresh_process_detail

// The body runs in a new start of this test program that runs only the current test (gtest's
// re-executing death-test style), so it sees the process as it is at start and leaves this
// process unchanged. Failures inside it are reported with the child's output.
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
    EXPECT_EXIT(fresh_process_detail::runAndEnd(body), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);

    if (hadOuter)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    std::error_code error;
    std::filesystem::remove_all(folder.data(), error);
}

} // namespace vorn
