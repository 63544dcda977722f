// A mixer's channels whose input busses sum their many sources in groups: the groups are summed
// by their units on the threads that ran the sources, to the same bits as on one thread; a
// channel held for a change leaves them to its own block, a frozen channel places none, and a
// track's channel leaves its recorder's to the recorder's unit.
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocesspartialsum.h"

#include "audio/speakers/aspeakerarrangement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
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

// Whether a worker ran any of the unit's partial-sum units.
template <class Unit>
bool summedOnWorker(const Unit& unit)
{
    bool found = false;
    for (int32_t g = 0; g < unit.countPartialSums(); ++g)
        found = found || unit.getPartialSum(g)->getThreadIndex() != 0;
    return found;
}

// Plays a level of its own on each side where a frozen file would play.
class LevelPlayer : public VstOpFreezePlayer
{
public:
    VORN_DECLARE_TYPE(LevelPlayer, VstOpFreezePlayer)

    LevelPlayer() : VstOpFreezePlayer("frozen", nullptr)
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        setArrangements(&stereo, &stereo);
    }
    bool process() override
    {
        float* const* outputs = getOutputs(0);
        for (int32_t c = 0; outputs && c < getOutputChannels(); ++c)
            std::fill(outputs[c], outputs[c] + blockFrames_, 0.125f * float(c + 1));
        return outputs != nullptr;
    }
};

// A freeze of the group channel from block from, thawed before block until; the group's sources
// play their sines from the seed on.
struct Freeze
{
    int32_t from = -1;
    int32_t until = -1;
    int32_t groupSeed = 0;
};

struct MixerRender
{
    // Both sides of the output bus, block after block.
    std::vector<float> samples;
    // On the driver's thread and on the workers.
    int64_t allocations = -1;
    // The partial-sum units of the group channel, or of the track channel, and of the output
    // channel and of the recorder's unit.
    int32_t groupSums = -1;
    int32_t mainSums = -1;
    int32_t recorderSums = -1;
    // The group channel's units in the order of its freeze.
    int32_t frozenSums = -1;
    bool summedOnWorker = false;
    // No group unit of the held channel summed when a late thread ran it during the hold.
    bool heldSumsRefused = true;
};

// The group and output channels of a mixer and their input busses.
struct Mixer
{
    IPtr<VstOpBus> groupBus;
    IPtr<VstOpBus> mainBus;
    IPtr<VstProcessChannel> group;
    IPtr<VstProcessChannel> output;
};

class VstChannelGroupSumsTest : public testing::ChannelGraphTest
{
protected:
    // As the mixer builds it: channels into a group channel's input bus, which feeds the output
    // channel's main bus with more channels beside it; the output channel feeds the device bus
    // (the fixture's output bus). Channel c plays source(c), the first kIntoGroup into the group.
    Mixer buildMixer(const std::function<IPtr<testing::SampleSource>(int32_t)>& source)
    {
        Mixer mixer{stereoBus("group in", kVstBusGroup), stereoBus("main in", kVstBusOutputChannel),
                    IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, nullptr, 0)),
                    IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, nullptr, 0))};
        for (const IPtr<VstProcessChannel>& channel : {mixer.group, mixer.output})
            root_->addChild(channel);
        mixer.group->setSource(mixer.groupBus);
        mixer.group->setOutputBus(mixer.mainBus);
        mixer.group->setVolume(0.75f);
        mixer.output->setSource(mixer.mainBus);
        mixer.output->setOutputBus(outputBus());
        for (int32_t c = 0; c < kIntoGroup + kIntoMain; ++c)
            addChannelFrom(source(c), nullptr, c < kIntoGroup ? mixer.groupBus.get() : mixer.mainBus.get(),
                           0.01f * float(c + 1));
        channels_.push_back(mixer.group);
        channels_.push_back(mixer.output);
        return mixer;
    }

    // The mixer's channels leave the root, thawed, which goes back to no workers.
    void removeMixer(const Mixer& mixer)
    {
        if (mixer.group->isFrozen())
            mixer.group->setFreezePlayer(nullptr);
        removeChannels();
        // The channels do not own their input busses, which end with the mixer.
        mixer.group->setSource(nullptr);
        mixer.output->setSource(nullptr);
    }

    // The mixer on sines, a hold of the group channel from block holdFrom, resumed before block
    // holdUntil, and its freeze.
    MixerRender render(const std::vector<int32_t>& workers, int32_t holdFrom = -1, int32_t holdUntil = -1,
                       const Freeze& freeze = {})
    {
        const Mixer mixer = buildMixer([&freeze](int32_t c) { return sine(c < kIntoGroup ? c + freeze.groupSeed : c); });
        VstProcessChannel* group = mixer.group;
        startGraph(workers);

        MixerRender result;
        auto player = IPtr<LevelPlayer>::adopt(new LevelPlayer());
        const auto ranOnWorker = [&mixer] { return summedOnWorker(*mixer.group) || summedOnWorker(*mixer.output); };
        play(result, ranOnWorker, [&](int32_t b) {
            if (b == holdFrom) {
                EXPECT_TRUE(group->suspendForChange());
                for (int32_t g = 0; g < group->countPartialSums(); ++g)
                    result.heldSumsRefused = result.heldSumsRefused && !group->getPartialSum(g)->process();
            }
            if (b == holdUntil)
                group->resumeAfterChange();
            if (b == freeze.from) {
                group->setFreezePlayer(player);
                EXPECT_TRUE(group->isFrozen());
                EXPECT_FALSE(root_->isStopped());
                result.frozenSums = group->countPartialSums();
            }
            if (b == freeze.until)
                group->setFreezePlayer(nullptr);
        });
        result.groupSums = group->countPartialSums();
        result.mainSums = mixer.output->countPartialSums();
        removeMixer(mixer);
        return result;
    }

    // A track channel monitoring its recorder, whose unit sums the many channels recorded into
    // it; the track channel feeds the device bus.
    MixerRender renderMonitoredTrack(const std::vector<int32_t>& workers)
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        auto recorder = IPtr<VstOpRecorder>::adopt(new VstOpRecorder("recorder bus", kVstBusRecorder, true));
        recorder->setArrangements(&stereo, &stereo);
        auto recorderUnit = IPtr<VstProcessBus>::adopt(new VstProcessBus("recorder"));
        recorderUnit->setOperator(recorder);
        root_->addChild(recorderUnit);
        auto track = IPtr<VstOpTrack>::adopt(new VstOpTrack("monitored", nullptr, recorder));
        track->setArrangements(&stereo, &stereo);
        track->setMonitoringRequested(true);
        auto trackChannel = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, nullptr, 0));
        root_->addChild(trackChannel);
        trackChannel->setSource(track);
        trackChannel->setOutputBus(outputBus());
        for (int32_t c = 0; c < kIntoGroup; ++c)
            addChannelFrom(sine(c), nullptr, recorder, 0.01f * float(c + 1));
        channels_.push_back(trackChannel);
        startGraph(workers);

        MixerRender result;
        play(result, [&recorderUnit] { return summedOnWorker(*recorderUnit); }, [](int32_t) {});
        result.groupSums = trackChannel->countPartialSums();
        result.recorderSums = recorderUnit->countPartialSums();

        removeChannels();
        trackChannel->setSource(nullptr);
        root_->removeChild(recorderUnit);
        return result;
    }

    // Runs the blocks, each after change(block), keeping both sides of the output bus and counting
    // the allocations of the driver's thread and of the workers in them; the root stops after.
    // ranOnWorker is asked after every block: a unit keeps the index of the thread that ran it
    // last, and on a loaded machine the driver's thread may steal every group of one block.
    void play(MixerRender& result, const std::function<bool()>& ranOnWorker,
              const std::function<void(int32_t)>& change)
    {
        RealtimeAllocationGuard::reset();
        for (int32_t b = 0; b < kBlocks; ++b) {
            change(b);
            // Only while the block runs: a restart starts the workers' threads anew.
            RealtimeAllocationGuard::guardThreadsNamed("VST Realtime");
            EXPECT_TRUE(runBlock(b));
            RealtimeAllocationGuard::guardThreadsNamed(nullptr);
            result.summedOnWorker = result.summedOnWorker || ranOnWorker();
            const float* const* out = outputBus()->getOutputs(0);
            for (int32_t c = 0; c < 2; ++c)
                result.samples.insert(result.samples.end(), out[c], out[c] + kFrames);
        }
        root_->stopProcessing();
        result.allocations = RealtimeAllocationGuard::count();
    }

    // The render's channels leave the root, which goes back to no workers.
    void removeChannels()
    {
        root_->createWorkers({});
        for (const IPtr<VstProcessChannel>& channel : channels_) {
            channel->setOutputBus(nullptr);
            root_->removeChild(channel);
        }
        channels_.clear();
        sources_.clear();
    }

    static std::vector<float> blocksFrom(const std::vector<float>& samples, int32_t block)
    {
        return {samples.begin() + block * 2 * kFrames, samples.end()};
    }
    // Blocks first up to before until.
    static std::vector<float> blocksOf(const std::vector<float>& samples, int32_t first, int32_t until)
    {
        return {samples.begin() + first * 2 * kFrames, samples.begin() + until * 2 * kFrames};
    }
    // The render on workers, which ran group units, has the bits of the one on one thread, which
    // sounds; neither allocated on a processing thread.
    static void expectSpreadAsOneThread(const MixerRender& single, const MixerRender& spread)
    {
        ASSERT_NO_FATAL_FAILURE(testing::expectSameSamples(single.samples, spread.samples));
        EXPECT_NE(single.samples[2 * kFrames * 3 + 5], 0.0f);
        EXPECT_TRUE(spread.summedOnWorker);
        EXPECT_EQ(single.allocations, 0);
        EXPECT_EQ(spread.allocations, 0);
    }
};

TEST_F(VstChannelGroupSumsTest, GroupsOfChannelInputsSummedOnWorkersGiveTheSameBitsAsOneThread)
{
    const MixerRender single = render({});
    const MixerRender spread = render(someWorkers());
    ASSERT_NO_FATAL_FAILURE(expectSpreadAsOneThread(single, spread));
    EXPECT_EQ(single.groupSums, 0);
    EXPECT_EQ(single.mainSums, 0);
    EXPECT_EQ(spread.groupSums, groupsOf(kIntoGroup));
    EXPECT_EQ(spread.mainSums, groupsOf(kIntoMain + 1));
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

// Frozen, the group channel's block reads its player and no input bus: it places no units, and
// what it sounds does not depend on its sources; thawed, the next order sums its groups on the
// workers again, to the same bits as on one thread.
TEST_F(VstChannelGroupSumsTest, AFrozenChannelPlacesNoGroupUnitsAndThawedPlacesThemOnTheNextOrder)
{
    constexpr Freeze kFreeze{5, 10};
    constexpr Freeze kOtherSources{kFreeze.from, kFreeze.until, 100};
    const MixerRender single = render({}, -1, -1, kFreeze);
    const MixerRender spread = render(someWorkers(), -1, -1, kFreeze);
    const MixerRender other = render(someWorkers(), -1, -1, kOtherSources);
    ASSERT_NO_FATAL_FAILURE(expectSpreadAsOneThread(single, spread));
    EXPECT_EQ(single.frozenSums, 0);
    EXPECT_EQ(spread.frozenSums, 0);
    EXPECT_EQ(spread.groupSums, groupsOf(kIntoGroup));
    EXPECT_EQ(spread.mainSums, groupsOf(kIntoMain + 1));
    // Other sources are heard before the freeze and after the thaw, never while frozen.
    EXPECT_NE(blocksOf(spread.samples, 0, kFreeze.from), blocksOf(other.samples, 0, kFreeze.from));
    ASSERT_NO_FATAL_FAILURE(testing::expectSameSamples(blocksOf(spread.samples, kFreeze.from, kFreeze.until),
                                                       blocksOf(other.samples, kFreeze.from, kFreeze.until)));
    EXPECT_NE(blocksFrom(spread.samples, kFreeze.until), blocksFrom(other.samples, kFreeze.until));
}

// Frozen and thawed while a driver plays on several threads, each change restarting the root with
// a new order: after the thaw every group of the group channel's sources is heard once in each
// block, to the bits of one thread, and none while frozen. The sources play constant levels, so
// that a group heard twice or left out shows in any block.
TEST_F(VstChannelGroupSumsTest, AChannelFrozenAndThawedWhilePlayingOnWorkersHearsEachGroupOnce)
{
    // The driver runs blocks as fast as they take, while each change lasts as long as the machine
    // makes it: the bus goes on over its oldest blocks rather than fill up.
    auto recording = IPtr<testing::RecordingBus>::adopt(
        new testing::RecordingBus(8192, testing::RecordingBus::Keeping::kLatestBlocks));
    output_->setOperator(recording);
    const Mixer mixer = buildMixer([](int32_t) {
        return IPtr<testing::SampleSource>::adopt(
            new testing::SampleSource([](int64_t, int32_t side) { return 0.5f - 0.25f * float(side); }));
    });
    auto player = IPtr<LevelPlayer>::adopt(new LevelPlayer());
    // The last frame's two sides once the blocks have settled.
    auto lastFrame = [&recording] {
        const int64_t frame = int64_t(recording->countBlocks()) * kFrames - 1;
        return std::vector<float>{recording->sample(0, frame), recording->sample(1, frame)};
    };
    startGraph();
    int64_t block = 0;
    auto settle = [&] {
        for (const int64_t until = block + 40; block < until; ++block)
            EXPECT_TRUE(runBlock(block));
    };
    settle();
    const std::vector<float> live = lastFrame();
    mixer.group->setFreezePlayer(player);
    settle();
    const std::vector<float> frozen = lastFrame();
    mixer.group->setFreezePlayer(nullptr);
    EXPECT_NE(live, frozen);

    root_->stopProcessing();
    startGraph(someWorkers());
    // The driver calls each block once the workers have finished the one before, as a device's
    // callbacks come no sooner than the blocks take; each stop waits for its fade-out block.
    root_->setDriverProcessing(true);
    RealtimeAllocationGuard::reset();
    std::atomic<bool> driving{true};
    std::thread driver([&, first = block] {
        for (int64_t b = first; driving.load(); ++b)
            runBlock(b);
    });
    // What a wait that ran out found, while the driver still calls: whether the ring stalled,
    // whether the driver's calls went on, and where each worker stood against the ring's slot.
    const auto engineState = [&] {
        std::ostringstream text;
        text << recording->countBlocks() << " blocks recorded, " << root_->countDriverBuffers() << " driver buffers, "
             << root_->countStalls() << " stalls" << (root_->isStalled() ? " (stalled now)" : "") << ", ring slot "
             << root_->getRingSlot();
        for (int32_t w = 0; w < root_->countWorkers(); ++w)
            text << ", worker " << w << " at slot " << root_->getWorker(w)->getSlot();
        return text.str();
    };
    std::vector<std::vector<float>> heard;
    std::string stopped;
    bool ran = testing::waitForRecordedBlocks(*recording, 40);
    heard.push_back(lastFrame());
    for (const bool freeze : {true, false, true, false}) {
        if (!ran)
            break;
        mixer.group->setFreezePlayer(freeze ? player.get() : nullptr);
        ran = testing::waitForRecordedBlocks(*recording, 40);
        heard.push_back(lastFrame());
    }
    if (!ran)
        stopped = engineState();
    driving.store(false);
    driver.join();
    root_->setDriverProcessing(false);
    EXPECT_TRUE(ran) << "after change " << heard.size() - 1 << ": " << stopped;
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0) << "on the driver's thread";
    EXPECT_EQ(mixer.group->countPartialSums(), groupsOf(kIntoGroup));
    EXPECT_EQ(heard, (std::vector<std::vector<float>>{live, frozen, live, frozen, live}));
    root_->stopProcessing();
    removeMixer(mixer);
}

// A track channel's one source is its recorder, whose unit sums the channels recorded into it in
// groups; the channel places none of its own and hears the recorder's block of the same bits.
TEST_F(VstChannelGroupSumsTest, ATrackChannelLeavesItsRecordersGroupsToTheRecordersUnit)
{
    const MixerRender single = renderMonitoredTrack({});
    const MixerRender spread = renderMonitoredTrack(someWorkers());
    ASSERT_NO_FATAL_FAILURE(expectSpreadAsOneThread(single, spread));
    EXPECT_EQ(spread.groupSums, 0);
    EXPECT_EQ(spread.recorderSums, groupsOf(kIntoGroup));
}

} // namespace
} // namespace vorn
