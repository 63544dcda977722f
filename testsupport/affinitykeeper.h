// AffinityKeeper: a test listener that gives the main thread back its processors after each test.
#pragma once

#include <gtest/gtest.h>

#include <sched.h>

namespace vorn {

// A test that plays the audio driver on the main thread has it pinned to one processor, as the
// engine pins its driver's thread, and every thread made after that would inherit the pin. The
// keeper takes the processors of the thread that makes it and gives them back at each test's end.
class AffinityKeeper : public ::testing::EmptyTestEventListener
{
public:
    AffinityKeeper();
    void OnTestEnd(const ::testing::TestInfo& test) override;

private:
    cpu_set_t processors_;
    bool known_ = false;
};

} // namespace vorn
