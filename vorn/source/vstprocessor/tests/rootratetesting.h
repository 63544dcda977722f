// RootPlayingAt, a processing root playing at a rate for a test as it plays at the hardware's:
// the engine clock counts at that rate while the test runs, and at the rate it had before after.
#pragma once

#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"

namespace vorn::testing {

class RootPlayingAt
{
public:
    RootPlayingAt(VstProcessRoot& root, double rate) : before_(VstProcessTimer::getInstance()->getSampleRate())
    {
        root.setSampleRate(rate);
    }
    ~RootPlayingAt() { VstProcessTimer::getInstance()->setSampleRate(before_); }
    RootPlayingAt(const RootPlayingAt&) = delete;
    RootPlayingAt& operator=(const RootPlayingAt&) = delete;

private:
    double before_;
};

} // namespace vorn::testing
