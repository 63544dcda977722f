// A fixture for tests that hear a mixer channel: a group channel fed by a stereo sine in the
// channel-unit graph, writing the stereo output bus, its stereo panner configured.
#pragma once

#include "vstmixer/vstchannel.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/vstopbus.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn::testing {

class GroupChannelGraphTest : public ChannelGraphTest
{
protected:
    void SetUp() override
    {
        ChannelGraphTest::SetUp();
        channel_ = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
        channel_->getPanner()->setArrangements(2, 2);
        root_->addChild(channel_->getProcessingUnit());
        channel_->setOutputBus(outputBus());
        addChannelFrom(sine(0), nullptr, channel_->getOwnBus());
        startGraph();
    }
    void TearDown() override
    {
        root_->stopProcessing();
        root_->removeChild(channel_->getProcessingUnit());
        channel_ = nullptr;
        ChannelGraphTest::TearDown();
    }
    // The output's two sides over the blocks; the last block is the steady one.
    void render(int64_t from, int64_t to, std::vector<float>& left, std::vector<float>& right)
    {
        left.clear();
        right.clear();
        for (int64_t b = from; b < to; ++b) {
            ASSERT_TRUE(runBlock(b));
            float* const* out = outputBus()->getOutputs(0);
            left.assign(out[0], out[0] + kChannelFrames);
            right.assign(out[1], out[1] + kChannelFrames);
        }
    }

    IPtr<VSTGroupChannel> channel_;
};

} // namespace vorn::testing
