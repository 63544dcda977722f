// A test helper: runs a test's body in a fresh run of the test program, for tests of state that
// lives for the whole process (registries, process-wide switches) which other tests may have
// changed before, or which the body changes for good.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vorn {

// The body runs in a new start of this test program that runs only the current test (gtest's
// re-executing death-test style), so it sees the process as it is at start and leaves this
// process unchanged. Failures inside it are reported from the child's output.
template <typename Body>
void runInFreshProcess(Body body)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace vorn
