// Tests of the start-up and shut-down procedure lists.
#include "base/onetimeprocedure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Records the names of the callbacks in the order they run, and the tests compare this list with
// the order they expect. Constructing a OneTimeProcedure registers a callback with a priority,
// with true for the start-up list and false for the shut-down list. runInit then works through the
// first list up to a limit, and runTerm through the second. Both lists are static, so the fixture
// clears them around each test.
std::vector<std::string> gCalls;

bool callAlpha() { gCalls.push_back("alpha"); return true; }
bool callBeta() { gCalls.push_back("beta"); return true; }
bool callGamma() { gCalls.push_back("gamma"); return true; }
bool callDelta() { gCalls.push_back("delta"); return true; }
bool callFailing() { gCalls.push_back("failing"); return false; }

class OneTimeProcedureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OneTimeProcedure::clearAll();
        gCalls.clear();
    }
    // The lists outlive the procedures local to a test, so an entry that was never run, such as
    // one of priority 101, would otherwise reach the next test.
    void TearDown() override { OneTimeProcedure::clearAll(); }
};

TEST_F(OneTimeProcedureTest, InitRunsByPriorityThenRegistrationOrder)
{
    OneTimeProcedure a(true, &callAlpha, "a", 50);
    OneTimeProcedure b(true, &callBeta, "b", 0);
    OneTimeProcedure c(true, &callGamma, "c", 50);
    OneTimeProcedure d(true, &callDelta, "d", 25);
    EXPECT_TRUE(OneTimeProcedure::runInit(100));
    // Priorities 0 and 25 come first; the two of 50 keep the order in which they were registered.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"beta", "delta", "alpha", "gamma"}));
}

TEST_F(OneTimeProcedureTest, StagesCallUpToTheirLimitAndKeepTheRest)
{
    OneTimeProcedure a(true, &callAlpha, "a", 0);
    OneTimeProcedure b(true, &callBeta, "b", 0);
    OneTimeProcedure c(true, &callGamma, "c", 50);
    OneTimeProcedure late(true, &callDelta, "late", 101);
    // The limit is inclusive: 0 calls the procedures of priority 0.
    EXPECT_TRUE(OneTimeProcedure::runInit(0));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_TRUE(OneTimeProcedure::runInit(99));
    // Alpha and beta are not called a second time, because a procedure leaves the list once it has
    // run.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_TRUE(OneTimeProcedure::runInit(100));
    EXPECT_EQ(gCalls.size(), 3u) << "priority 101 never runs in the three stages";
}

TEST_F(OneTimeProcedureTest, StageBelowFirstPriorityCallsNothing)
{
    OneTimeProcedure a(true, &callAlpha, "a", 25);
    // A stage with nothing to call still succeeds and leaves the later entry waiting.
    EXPECT_TRUE(OneTimeProcedure::runInit(0));
    EXPECT_TRUE(gCalls.empty());
    EXPECT_TRUE(OneTimeProcedure::runInit(99));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"alpha"}));
}

TEST_F(OneTimeProcedureTest, FailingInitDropsTheRest)
{
    OneTimeProcedure a(true, &callAlpha, "a", 0);
    OneTimeProcedure f(true, &callFailing, "f", 10);
    OneTimeProcedure c(true, &callGamma, "c", 20);
    EXPECT_FALSE(OneTimeProcedure::runInit(100));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"alpha", "failing"}));
    // The failure dropped gamma too, so this run finds an empty list and answers true.
    EXPECT_TRUE(OneTimeProcedure::runInit(100));
    EXPECT_EQ(gCalls.size(), 2u);
}

TEST_F(OneTimeProcedureTest, TermRunsOnlyAfterInitBegan)
{
    OneTimeProcedure t1(false, &callAlpha, "t1", 50);
    OneTimeProcedure t0(false, &callBeta, "t0", 0);
    // No start-up procedure is registered, yet this call is enough to let runTerm work. Shut-down
    // also goes from low to high priority, so t0 runs before t1 although it was registered later.
    EXPECT_TRUE(OneTimeProcedure::runInit(0));
    EXPECT_TRUE(OneTimeProcedure::runTerm());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"beta", "alpha"}));
    gCalls.clear();
    EXPECT_TRUE(OneTimeProcedure::runTerm());
    EXPECT_TRUE(gCalls.empty()) << "the term list is freed after its run";
}

// The init-began flag is process-wide, so this runs in a fresh process of its own.
TEST(OneTimeProcedureDeathTest, TermBeforeAnyInitCallsNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program anew for the child, so earlier runInit calls in
    // this process do not count. The first runTerm calls nothing and also drops its entry, which
    // is why the second one, after runInit, still finds nothing. The child's list cannot be seen
    // from here, so the exit code carries the result.
    EXPECT_EXIT(
        {
            OneTimeProcedure::clearAll();
            OneTimeProcedure term(false, &callAlpha, "term", 0);
            OneTimeProcedure::runTerm();
            OneTimeProcedure::runInit(0);
            const bool calledNothing = gCalls.empty() && OneTimeProcedure::runTerm();
            std::exit(calledNothing && gCalls.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vorn
