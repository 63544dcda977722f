// Tests of sends made on a graph that runs, by a caller that does not stop the root around the
// change: the splitter takes the change under a stop itself, so that the send's bus hears every
// channel from the blocks after the change, on the driver thread alone and with a worker.
#include "vstprocessor/tests/channelgraphfixture.h"

#include "vstmixer/tests/channeldefinestesting.h"
#include "vstmixer/vstchannel.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::SampleSource;

// Channel k sends a constant of (k + 1) / 64 on the left and twice that on the right: every
// partial sum is exact in a float, so a channel missing from the sum shows.
float channelLevel(int32_t k, int32_t side)
{
    return static_cast<float>((k + 1) * (side + 1)) / 64.0f;
}

struct SendCase
{
    const char* name;
    // The workers' processors; none: the driver thread alone.
    std::vector<int32_t> workers;

    friend void PrintTo(const SendCase& send, std::ostream* out) { *out << send.name; }
};

class VstSendOnRunningGraphTest : public testing::ChannelGraphTest, public ::testing::WithParamInterface<SendCase>
{
protected:
    void SetUp() override
    {
        testing::ChannelGraphTest::SetUp();
        effects_ = IPtr<VstProcessBus>::adopt(new VstProcessBus("effects"));
        effects_->setOperator(testing::stereoBus("Effects"));
        root_->addChild(output_);
        root_->addChild(effects_);
    }
    void TearDown() override
    {
        root_->stopProcessing();
        for (auto& mixerChannel : mixerChannels_)
            root_->removeChild(mixerChannel->getProcessUnit());
        root_->removeChild(effects_);
        mixerChannels_.clear();
        sends_.clear();
        effects_ = nullptr;
        testing::ChannelGraphTest::TearDown();
    }

    VstOpBus* effectBus() const { return static_cast<VstOpBus*>(effects_->getOperator()); }

    // A mixer channel fed by channel k's constant with one pre-fader send into the effect bus,
    // set on the splitter with no stop of the root around it.
    void addChannelWithSend(int32_t k)
    {
        auto mixerChannel = IPtr<VSTAudioChannel>::adopt(new VSTAudioChannel("Audio", nullptr, nullptr));
        VstProcessChannel* channel = mixerChannel->getProcessUnit();
        auto source = IPtr<SampleSource>::adopt(new SampleSource([k](int64_t, int32_t c) { return channelLevel(k, c); }));
        root_->addChild(channel);
        channel->setSource(source);
        channel->setOutputBus(outputBus());
        auto send = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
        channel->getPreSplitter()->setSend(0, send, effectBus());
        channel->getPreSplitter()->setSendLevel(0, 1.0f);
        channel->getPreSplitter()->setSendEnabled(0, true);
        channel->rebuildConnectedOutputs();
        channel->prepareBuffers();
        sources_.push_back(source);
        sends_.push_back(send);
        mixerChannels_.push_back(mixerChannel);
        levels_.push_back(k);
    }

    // Runs blocks past the sends' ramps and the restart's fade-in, then checks every frame of
    // the next blocks of the effect bus against the sum of the channels' constants.
    void expectEffectSum(const std::string& when)
    {
        for (int32_t b = 0; b < 8; ++b)
            ASSERT_TRUE(runBlock(block_++)) << when;
        float expected[2] = {0.0f, 0.0f};
        for (int32_t k : levels_) {
            expected[0] += channelLevel(k, 0);
            expected[1] += channelLevel(k, 1);
        }
        for (int32_t b = 0; b < 4; ++b) {
            ASSERT_TRUE(runBlock(block_++)) << when;
            const float* const* heard = effectBus()->getOutputs(0);
            for (int32_t side = 0; side < 2; ++side)
                for (int32_t i = 0; i < root_->getBlockFrames(); ++i)
                    ASSERT_NEAR(heard[side][i], expected[side], 1e-5f * expected[side])
                        << when << ", side " << side << ", frame " << i;
        }
    }

    testing::ChannelDefines defines_{{"kNumSendsSlotFx", 1}};
    IPtr<VstProcessBus> effects_;
    std::vector<IPtr<VstOpOutputPatcher>> sends_;
    std::vector<IPtr<VSTAudioChannel>> mixerChannels_;
    std::vector<int32_t> levels_;
    int64_t block_ = 0;
};

TEST_P(VstSendOnRunningGraphTest, ASendSetWithoutAStopAroundItReachesItsBusFromTheNextBlocks)
{
    addChannelWithSend(0);
    startGraph(GetParam().workers);
    expectEffectSum("the channel made before the start");
    for (int32_t k = 1; k < 6; ++k) {
        addChannelWithSend(k);
        ASSERT_FALSE(root_->isStopped());
        expectEffectSum("after channel " + std::to_string(k));
    }
}

TEST_P(VstSendOnRunningGraphTest, ASendTakenDownWithoutAStopAroundItLeavesTheOthersSummed)
{
    for (int32_t k = 0; k < 4; ++k)
        addChannelWithSend(k);
    startGraph(GetParam().workers);
    expectEffectSum("before the send goes");
    VstProcessChannel* channel = mixerChannels_[1]->getProcessUnit();
    channel->getPreSplitter()->setSend(0, sends_[1], nullptr);
    channel->rebuildConnectedOutputs();
    channel->prepareBuffers();
    ASSERT_FALSE(root_->isStopped());
    EXPECT_EQ(effectBus()->countSources(), 3);
    levels_.erase(levels_.begin() + 1);
    expectEffectSum("after the send went");
}

INSTANTIATE_TEST_SUITE_P(Threads, VstSendOnRunningGraphTest,
                         ::testing::Values(SendCase{"DriverAlone", {}}, SendCase{"OneWorker", {1}}),
                         [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorn
