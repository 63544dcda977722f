// Tests of AffinityKeeper: a thread pinned during a test runs on all its processors again after it.
#include "affinitykeeper.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace vorn {
namespace {

TEST(AffinityKeeper, GivesTheThreadItsProcessorsBackAtTheTestsEnd)
{
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    if (CPU_COUNT(&before) < 2)
        GTEST_SKIP() << "one processor: a pin changes nothing";
    AffinityKeeper keeper;
    int first = 0;
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    keeper.OnTestEnd(*::testing::UnitTest::GetInstance()->current_test_info());
    cpu_set_t after;
    CPU_ZERO(&after);
    ASSERT_EQ(sched_getaffinity(0, sizeof(after), &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
    EXPECT_EQ(CPU_COUNT(&after), CPU_COUNT(&before));
}

} // namespace
} // namespace vorn
