// A mixer's channels whose input busses sum their many sources in groups: the groups are summed
// by their units on the threads that ran the sources, to the same bits as on one thread, and a
// channel held for a change leaves them to its own block.
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocesspartialsum.h"

#include "audio/speakers/aspeakerarrangement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vorn {
namespace {

using testing::RealtimeAllocationGuard;
using testing::sine;

constexpr int32_t kFrames = testing::kChannelFrames;
constexpr int32_t kIntoGroup = 40;
constexpr int32_t kIntoMain = 20;
constexpr int32_t kBlocks = 16;

IPtr<VstOpBus> stereoBus(const char* name, int32_t busType)
{
    auto bus = IPtr<VstOpBus>::adopt(new VstOpBus(name, busType));
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    bus->setArrangements(&stereo, &stereo);
    return bus;
}

int32_t groupsOf(int32_t sources)
{
    return (sources + VstOpBus::kSourceGroupSize - 1) / VstOpBus::kSourceGroupSize;
}

struct MixerRender
{
    // Both sides of the output bus, block after block.
    std::vector<float> samples;
    int64_t allocations = -1;
    int32_t groupSums = -1;
    int32_t mainSums = -1;
    bool summedOnWorker = false;
    // No group unit of the held channel summed when a late thread ran it during the hold.
    bool heldSumsRefused = true;
};

class VstChannelGroupSumsTest : public testing::ChannelGraphTest
{
protected:
    // As the mixer builds it: channels into a group channel's input bus, which feeds the output
    // channel's main bus with more channels beside it; the output channel feeds the device bus
    // (the fixture's output bus). A hold of the group channel from block holdFrom, resumed
    // before block holdUntil.
    MixerRender render(const std::vector<int32_t>& workers, int32_t holdFrom = -1, int32_t holdUntil = -1)
    {
        auto groupBus = stereoBus("group in", kVstBusGroup);
        auto mainBus = stereoBus("main in", kVstBusOutputChannel);
        auto group = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, nullptr, 0));
        auto output = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, nullptr, 0));
        for (const IPtr<VstProcessChannel>& channel : {group, output})
            root_->addChild(channel);
        group->setSource(groupBus);
        group->setOutputBus(mainBus);
        group->setVolume(0.75f);
        output->setSource(mainBus);
        output->setOutputBus(outputBus());
        for (int32_t c = 0; c < kIntoGroup + kIntoMain; ++c)
            addChannelFrom(sine(c), nullptr, c < kIntoGroup ? groupBus.get() : mainBus.get(), 0.01f * float(c + 1));
        channels_.push_back(group);
        channels_.push_back(output);
        startGraph(workers);

        MixerRender result;
        RealtimeAllocationGuard::reset();
        for (int32_t b = 0; b < kBlocks; ++b) {
            if (b == holdFrom) {
                EXPECT_TRUE(group->suspendForChange());
                for (int32_t g = 0; g < group->countPartialSums(); ++g)
                    result.heldSumsRefused = result.heldSumsRefused && !group->getPartialSum(g)->process();
            }
            if (b == holdUntil)
                group->resumeAfterChange();
            EXPECT_TRUE(runBlock(b));
            const float* const* out = outputBus()->getOutputs(0);
            for (int32_t c = 0; c < 2; ++c)
                result.samples.insert(result.samples.end(), out[c], out[c] + kFrames);
        }
        root_->stopProcessing();
        result.allocations = RealtimeAllocationGuard::count();
        result.groupSums = group->countPartialSums();
        result.mainSums = output->countPartialSums();
        for (const IPtr<VstProcessChannel>& channel : {group, output})
            for (int32_t g = 0; g < channel->countPartialSums(); ++g)
                result.summedOnWorker = result.summedOnWorker || channel->getPartialSum(g)->getThreadIndex() != 0;

        root_->createWorkers({});
        for (const IPtr<VstProcessChannel>& channel : channels_) {
            channel->setOutputBus(nullptr);
            root_->removeChild(channel);
        }
        // The channels do not own their input busses, which end with this render.
        group->setSource(nullptr);
        output->setSource(nullptr);
        channels_.clear();
        sources_.clear();
        return result;
    }

    static std::vector<float> blocksFrom(const std::vector<float>& samples, int32_t block)
    {
        return {samples.begin() + block * 2 * kFrames, samples.end()};
    }
};

TEST_F(VstChannelGroupSumsTest, GroupsOfChannelInputsSummedOnWorkersGiveTheSameBitsAsOneThread)
{
    const MixerRender single = render({});
    const MixerRender spread = render(someWorkers());
    ASSERT_NO_FATAL_FAILURE(testing::expectSameSamples(single.samples, spread.samples));
    EXPECT_NE(single.samples[2 * kFrames * 3 + 5], 0.0f);
    EXPECT_EQ(single.groupSums, 0);
    EXPECT_EQ(single.mainSums, 0);
    EXPECT_EQ(spread.groupSums, groupsOf(kIntoGroup));
    EXPECT_EQ(spread.mainSums, groupsOf(kIntoMain + 1));
    EXPECT_TRUE(spread.summedOnWorker);
    EXPECT_EQ(single.allocations, 0);
    EXPECT_EQ(spread.allocations, 0);
}

TEST_F(VstChannelGroupSumsTest, AHeldChannelLeavesItsGroupsToItsOwnBlockAndMixesNoEarlierOne)
{
    constexpr int32_t kHoldFrom = 5;
    constexpr int32_t kHoldUntil = 9;
    const MixerRender steady = render({});
    const MixerRender single = render({}, kHoldFrom, kHoldUntil);
    const MixerRender spread = render(someWorkers(), kHoldFrom, kHoldUntil);
    ASSERT_NO_FATAL_FAILURE(testing::expectSameSamples(single.samples, spread.samples));
    EXPECT_TRUE(spread.heldSumsRefused);
    EXPECT_EQ(spread.groupSums, groupsOf(kIntoGroup));
    // The hold is heard, and from the block it ends in, the group channel mixes the current
    // block of its sources.
    EXPECT_NE(blocksFrom(steady.samples, kHoldFrom), blocksFrom(single.samples, kHoldFrom));
    ASSERT_NO_FATAL_FAILURE(
        testing::expectSameSamples(blocksFrom(steady.samples, kHoldUntil), blocksFrom(spread.samples, kHoldUntil)));
    EXPECT_EQ(spread.allocations, 0);
}

} // namespace
} // namespace vorn
