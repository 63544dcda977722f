// AffinityKeeper: the main thread's processors taken at the start and given back after each test.
#include "affinitykeeper.h"

#include <cstdio>

namespace vorn {

AffinityKeeper::AffinityKeeper()
{
    CPU_ZERO(&processors_);
    known_ = sched_getaffinity(0, sizeof(processors_), &processors_) == 0;
}

void AffinityKeeper::OnTestEnd(const ::testing::TestInfo& test)
{
    if (known_ && sched_setaffinity(0, sizeof(processors_), &processors_) != 0)
        std::fprintf(stderr, "The processors of the main thread could not be restored after %s.%s.\n",
                     test.test_suite_name(), test.name());
}

} // namespace vorn
