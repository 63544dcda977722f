// Tests of channels that join a root which has already run blocks: every channel is heard whole
// and in step with its own source across the restart the change makes.
#include "vstprocessor/tests/channelgraphfixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vorn {
namespace {

using testing::kChannelFrames;
using testing::sineSample;

class VstProcessRootJoinTest : public testing::ChannelGraphTest
{
};

struct JoinCase
{
    const char* name;
    int64_t earlierBlocks;
    bool workers;
};

// One channel runs some blocks; two more join it, each through the stops and restarts of its
// adding and routing. The restart's fade-in is the device output busses' alone (the output bus
// here has none), and no unit fades in of its own when it joins: from the first block after the
// restart each channel is heard whole, the one that ran before with its source's next frames (no
// block lost or run twice across the restarts), the joining ones from their sources' first frame.
// A check that counts every source from the same frame finds the first channel one block ahead
// per earlier block, from frame 0 of each block on.
TEST_F(VstProcessRootJoinTest, ChannelsJoiningARunningRootAreHeardWholeAndTheOthersLoseNoBlock)
{
    const JoinCase cases[] = {
        {"one earlier block", 1, false},
        {"two earlier blocks", 2, false},
        {"one earlier block, workers", 1, true},
    };
    const int32_t seeds[] = {0, 3, 7};
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addChannel(seeds[0]);
        startGraph(c.workers ? someWorkers() : std::vector<int32_t>{});
        for (int64_t b = 0; b < c.earlierBlocks; ++b)
            ASSERT_TRUE(runBlock(b));
        addChannel(seeds[1]);
        addChannel(seeds[2]);
        ASSERT_FALSE(root_->isStopped());
        for (int64_t b = 0; b < 4; ++b) {
            ASSERT_TRUE(runBlock(b));
            const float* const* heard = outputBus()->getOutputs(0);
            ASSERT_NE(heard, nullptr);
            for (int32_t side = 0; side < 2; ++side) {
                for (int32_t i = 0; i < kChannelFrames; ++i) {
                    const int64_t joined = b * kChannelFrames + i;
                    const float expected = sineSample((c.earlierBlocks * kChannelFrames) + joined, seeds[0] + side) +
                                           sineSample(joined, seeds[1] + side) + sineSample(joined, seeds[2] + side);
                    ASSERT_NEAR(heard[side][i], expected, 3e-5f) << "block " << b << " side " << side << " frame " << i;
                }
            }
        }
    }
}

} // namespace
} // namespace vorn
