// Fixtures for tests that hear a mixer channel: a group channel fed by a stereo sine in the
// channel-unit graph, writing the stereo output bus, its stereo panner configured; the same
// with the built-in plug-ins for its inserts.
#pragma once

#include "gui/app/uloadreport.h"
#include "vstaudioplug/vstplugbuiltin.h"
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

// The group channel's graph with the built-in plug-ins registered for its inserts and the load
// report empty before and after.
class InsertGroupChannelGraphTest : public GroupChannelGraphTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerBuiltInPlugins());
        ULoadReport::instance().clear();
        GroupChannelGraphTest::SetUp();
    }
    void TearDown() override
    {
        ULoadReport::instance().clear();
        GroupChannelGraphTest::TearDown();
    }
    // Each side of the last of three more blocks is the sine times the factor.
    void expectHeardTimes(double factor, const char* what)
    {
        std::vector<float> left;
        std::vector<float> right;
        ASSERT_NO_FATAL_FAILURE(render(block_, block_ + 3, left, right));
        const int64_t first = (block_ + 2) * kChannelFrames;
        block_ += 3;
        for (int32_t i = 0; i < kChannelFrames; ++i) {
            ASSERT_NEAR(left[size_t(i)], sineSample(first + i, 0) * factor, 1e-5) << what << " frame " << i;
            ASSERT_NEAR(right[size_t(i)], sineSample(first + i, 1) * factor, 1e-5) << what << " frame " << i;
        }
    }

    int64_t block_ = 0;
};

} // namespace vorn::testing
