// Tests of a running graph that grows and shrinks by one channel at a time, as the mixer adds and
// removes channels: once the last change has settled, the output bus holds the exact sum of every
// channel left in the graph, on the driver thread alone and spread over workers.
#include "vstprocessor/tests/channelgraphfixture.h"

#include "vstaudioplug/vstplugpanner.h"
#include "vstmixer/tests/channeldefinestesting.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using testing::SampleSource;

constexpr int32_t kFrames = testing::kChannelFrames;
constexpr float kVolume = 0.8f;
constexpr float kPan = 0.7f;

// Channel k sends a constant of (k + 1) / 256 on the left and twice that on the right: every
// partial sum is exact in a float, so a channel missing from the sum or counted twice shows.
float channelLevel(int32_t k, int32_t side)
{
    return static_cast<float>((k + 1) * (side + 1)) / 256.0f;
}

IPtr<SampleSource> constant(int32_t k)
{
    return IPtr<SampleSource>::adopt(new SampleSource([k](int64_t, int32_t c) { return channelLevel(k, c); }));
}

struct GrowthCase
{
    const char* name;
    // The workers' processors; none: the driver thread alone.
    std::vector<int32_t> workers;
    // With workers: each block spread over them, each on the driver thread alone, or as measured.
    VstProcessRoot::BlockSpread spread = VstProcessRoot::BlockSpread::kAlways;
    int32_t frames = kFrames;

    friend void PrintTo(const GrowthCase& growth, std::ostream* out) { *out << growth.name; }
};

class VstChannelGrowthTest : public testing::ChannelGraphTest, public ::testing::WithParamInterface<GrowthCase>
{
protected:
    // A bare channel unit fed by channel k's constant, joined to the running root: its source
    // and its output bus each restart the root with a new order.
    void growBy(int32_t k)
    {
        addChannelFrom(constant(k), nullptr, outputBus());
        levels_.push_back(k);
    }
    void shrinkBy(size_t index)
    {
        root_->removeChild(channels_[index]);
        channels_.erase(channels_.begin() + static_cast<std::ptrdiff_t>(index));
        sources_.erase(sources_.begin() + static_cast<std::ptrdiff_t>(index));
        levels_.erase(levels_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // Runs blocks past the faders' ramps and the restart's fade-in, then checks every frame of
    // the next blocks against the sum of the channels left, each side times its gain, in the
    // output bus or the bus given.
    void expectSettledSum(const std::string& when, const float (&gains)[2] = {1.0f, 1.0f}, VstOpBus* bus = nullptr)
    {
        for (int32_t b = 0; b < 8; ++b)
            ASSERT_TRUE(runBlock(block_++)) << when;
        float expected[2] = {0.0f, 0.0f};
        for (int32_t k : levels_) {
            expected[0] += channelLevel(k, 0) * gains[0];
            expected[1] += channelLevel(k, 1) * gains[1];
        }
        for (int32_t b = 0; b < 4; ++b) {
            ASSERT_TRUE(runBlock(block_++)) << when;
            const float* const* heard = (bus ? bus : outputBus())->getOutputs(0);
            for (int32_t side = 0; side < 2; ++side)
                for (int32_t i = 0; i < root_->getBlockFrames(); ++i)
                    ASSERT_NEAR(heard[side][i], expected[side], 1e-4f * expected[side])
                        << when << ", side " << side << ", frame " << i;
        }
    }

    // A mixer channel, with its equaliser, fader and panner, and one pre-fader send into the
    // effect bus, joined to the running root step by step as the channel benchmark builds it.
    void growByMixerChannel(int32_t k)
    {
        auto mixerChannel = IPtr<VSTAudioChannel>::adopt(new VSTAudioChannel("Audio", nullptr, nullptr));
        VstProcessChannel* channel = mixerChannel->getProcessUnit();
        auto source = constant(k);
        root_->addChild(channel);
        channel->setSource(source);
        channel->setOutputBus(outputBus());
        channel->setVolume(kVolume);
        mixerChannel->getPanner()->setPanX(kPan);
        auto send = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
        {
            // The send changes the unit's targets and the effect bus's sources: under a stop, as
            // the channel's own send connection makes it, so that the restart orders the unit
            // before the bus and the bus starts reading the new source.
            VstScopedRootStop change(root_, VstScopedRootStop::Wait::kUntilLeft);
            channel->getPreSplitter()->setSend(0, send, static_cast<VstOpBus*>(effects_->getOperator()));
            channel->getPreSplitter()->setSendLevel(0, 1.0f);
            channel->getPreSplitter()->setSendEnabled(0, true);
            channel->rebuildConnectedOutputs();
            channel->prepareBuffers();
        }
        sources_.push_back(source);
        sends_.push_back(send);
        mixerChannels_.push_back(mixerChannel);
        levels_.push_back(k);
    }

    // The case's block size and spread; then the root starts with the case's workers.
    void start()
    {
        const int32_t frames = GetParam().frames;
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(frames));
        root_->setBlockSize(frames, VstProcessRoot::computeRampFrames(frames, testing::kChannelRate));
        root_->setBlockSpread(GetParam().spread);
        startGraph(GetParam().workers);
    }

    std::vector<int32_t> levels_;
    int64_t block_ = 0;
    IPtr<VstProcessBus> effects_;
    std::vector<IPtr<VstOpOutputPatcher>> sends_;
    std::vector<IPtr<VSTAudioChannel>> mixerChannels_;
};

TEST_P(VstChannelGrowthTest, ChannelsAddedOneAtATimeToARunningGraphAllReachTheOutput)
{
    for (int32_t k = 0; k < 8; ++k)
        growBy(k);
    start();
    for (int32_t k = 8; k < 100; ++k) {
        growBy(k);
        ASSERT_FALSE(root_->isStopped());
        ASSERT_TRUE(runBlock(block_++));
        if (k % 50 == 0)
            expectSettledSum("after channel " + std::to_string(k));
    }
    expectSettledSum("after the last channel");
}

TEST_P(VstChannelGrowthTest, ChannelsRemovedOneAtATimeFromARunningGraphLeaveTheOthersSummed)
{
    for (int32_t k = 0; k < 60; ++k)
        growBy(k);
    start();
    expectSettledSum("before the removals");
    // From the middle, the front and the back in turn.
    for (int32_t r = 0; r < 50; ++r) {
        const size_t index = r % 3 == 0 ? channels_.size() / 2 : r % 3 == 1 ? 0 : channels_.size() - 1;
        shrinkBy(index);
        ASSERT_FALSE(root_->isStopped());
        ASSERT_TRUE(runBlock(block_++));
    }
    expectSettledSum("after the last removal");
}

TEST_P(VstChannelGrowthTest, MixerChannelsWithASendAddedOneAtATimeReachTheOutputAndTheEffectBus)
{
    testing::ChannelDefines defines({{"kNumSendsSlotFx", 1}});
    effects_ = IPtr<VstProcessBus>::adopt(new VstProcessBus("effects"));
    effects_->setOperator(testing::stereoBus("Effects"));
    root_->addChild(output_);
    root_->addChild(effects_);
    for (int32_t k = 0; k < 100; ++k)
        growByMixerChannel(k);
    start();
    for (int32_t k = 100; k < 140; ++k) {
        growByMixerChannel(k);
        ASSERT_FALSE(root_->isStopped());
        ASSERT_TRUE(runBlock(block_++));
    }
    const VstPlugPanner::Gains pan = VstPlugPanner::positionGains(VstPlugPanner::kBalance, 1, kPan);
    expectSettledSum("after the last channel", {kVolume * pan.left, kVolume * pan.right});
    // The sends leave before the fader and the panner, at full level.
    expectSettledSum("the sends after the last channel", {1.0f, 1.0f}, static_cast<VstOpBus*>(effects_->getOperator()));
    root_->stopProcessing();
    for (auto& mixerChannel : mixerChannels_)
        root_->removeChild(mixerChannel->getProcessUnit());
    root_->removeChild(effects_);
}

// A driver thread runs block after block, as the device does, while the channels join the graph
// from the control thread; the driver front end reports that it processes, so that each stop
// waits for the driver's fade-out block.
TEST_P(VstChannelGrowthTest, ChannelsAddedWhileADriverThreadRunsBlocksAllReachTheOutput)
{
    for (int32_t k = 0; k < 8; ++k)
        growBy(k);
    start();
    root_->setDriverProcessing(true);
    std::atomic<bool> driving{true};
    std::atomic<int64_t> driverBlocks{0};
    std::thread driver([&] {
        int64_t block = 0;
        while (driving.load()) {
            runBlock(block++);
            driverBlocks.store(block);
        }
    });
    for (int32_t k = 8; k < 60; ++k) {
        growBy(k);
        const int64_t before = driverBlocks.load();
        while (driverBlocks.load() < before + 2)
            std::this_thread::yield();
    }
    driving.store(false);
    driver.join();
    root_->setDriverProcessing(false);
    block_ = driverBlocks.load();
    expectSettledSum("after the last channel");
}

INSTANTIATE_TEST_SUITE_P(Threads, VstChannelGrowthTest,
                         ::testing::Values(GrowthCase{"DriverAlone", {}}, GrowthCase{"OneWorker", {1}},
                                           GrowthCase{"OneWorkerBlocksAlone", {1}, VstProcessRoot::BlockSpread::kNever},
                                           GrowthCase{"ThreeWorkersAsMeasured", {1, 2, 3}, VstProcessRoot::BlockSpread::kMeasured},
                                           GrowthCase{"DriverAloneLongBlocks", {}, VstProcessRoot::BlockSpread::kAlways, 512}),
                         [](const ::testing::TestParamInfo<GrowthCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorn
