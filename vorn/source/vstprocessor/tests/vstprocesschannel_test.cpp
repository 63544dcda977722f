// Tests of the channel unit: a sine through a channel's chain into its output bus, sample by
// sample; silence, tails, sleeping and waking; latencies and offsets; the same bits on workers
// without allocation on the processing threads; the mixer channel's hook.
#include "vstprocessor/vstprocesschannel.h"

#include "aoperator/apluginslot.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/tests/channeldefinestesting.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/tests/watchedsplitter.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopeq.h"
#include "vstprocessor/vstopgainvu.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocessor.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstrealtimethread.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "gui/graphics/urect.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/uview.h"
#include "base/updatehandler.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include <unistd.h>

namespace vorn {
namespace {

using testing::RealtimeAllocationGuard;
using testing::TestRoot;

// Builds small graphs of sources, channels and busses and compares what reaches the output bus
// with values computed frame by frame. The fixture adds the channels and starts the graph;
// runBlock then drives one block at a time, while other tests render offline or on a driver
// thread. Frames are counted from the start, frame i of block b being b * kFrames + i. A
// parameterized fixture runs two equal channels, one by its unit's process and one link by link,
// and asks both for the same bits. The last tests cover the silence flag preference and the mixer
// channel's unit.
constexpr int32_t kFrames = testing::kChannelFrames;
// Needed where an offset in samples is answered in seconds: 480 samples are 480.0 / kRate.
constexpr double kRate = testing::kChannelRate;

using testing::impulse;
using testing::SampleSource;
using testing::sine;
using testing::sineSample;

using testing::LatentPanner;

class VstProcessChannelTest : public testing::ChannelGraphTest
{
};

TEST_F(VstProcessChannelTest, BuildsTheChainFromTheSourceToTheOutputBus)
{
    VstProcessChannel* channel = addChannel(0);
    EXPECT_STREQ(channel->getInputSplitter()->getName().text8(), "input splitter");
    EXPECT_STREQ(channel->getInputSplitterPatcher()->getName().text8(), "input splitter patcher");
    EXPECT_STREQ(channel->getPreSplitterPatcher()->getName().text8(), "pre splitter patcher");
    EXPECT_STREQ(channel->getPostSplitterPatcher()->getName().text8(), "post splitter patcher");
    EXPECT_STREQ(channel->getMainOutputPatcher()->getName().text8(), "main output patcher");
    // The four patchers form one linked chain in this order; getNext walks it towards the output
    // and getPrevious back.
    EXPECT_EQ(channel->getInputSplitterPatcher()->getNext(), channel->getPreSplitterPatcher());
    EXPECT_EQ(channel->getPreSplitterPatcher()->getNext(), channel->getPostSplitterPatcher());
    EXPECT_EQ(channel->getPostSplitterPatcher()->getNext(), channel->getMainOutputPatcher());
    EXPECT_EQ(channel->getMainOutputPatcher()->getPrevious(), channel->getPostSplitterPatcher());
    EXPECT_EQ(channel->getPreSplitterPatcher()->getOperator(), channel->getPreSplitter());
    EXPECT_EQ(channel->getPostSplitterPatcher()->getOperator(), channel->getPostSplitter());
    EXPECT_EQ(channel->getMainOutputPatcher()->getSplitter(), channel->getOutputSplitter());
    // The meter position a new channel starts with, so its output splitter meters without being
    // told to.
    EXPECT_EQ(channel->getMeterPosition(), VstProcessChannel::kMeterOutput);
    EXPECT_TRUE(channel->getOutputSplitter()->isMetering());
    EXPECT_EQ(channel->getInputSplitterPatcher()->getArrangement().countSpeakers(), 2);
    EXPECT_EQ(channel->getMainOutputPatcher()->getArrangement().countSpeakers(), 2);

    EXPECT_EQ(channel->countTargets(), 1);
    EXPECT_EQ(channel->getTarget(0), output_.get());
    // Indices past the end and below zero answer null; the same holds for the bus unit's sources
    // below.
    EXPECT_EQ(channel->getTarget(1), nullptr);
    EXPECT_EQ(channel->getTarget(-1), nullptr);
    EXPECT_EQ(output_->countSources(), 1);
    EXPECT_EQ(output_->getSource(0), channel);
    EXPECT_EQ(output_->getSource(1), nullptr);

    // Taking the bus away clears both ends of the link, the channel's target and the bus unit's
    // source.
    channel->setOutputBus(nullptr);
    EXPECT_EQ(channel->countTargets(), 0);
    EXPECT_EQ(output_->countSources(), 0);
}

TEST_F(VstProcessChannelTest, SineReachesTheOutputBusSampleBySample)
{
    // The seed plus the side picks the sine: the left side is made of sines 0 and 3, the right one
    // of sines 1 and 4.
    addChannel(0, 0.5f);
    addChannel(3, 0.25f);
    startGraph();
    // Compared from the very first block, as a graph that starts fresh has no fade-in, unlike one
    // restarted by a routing change.
    for (int64_t b = 0; b < 12; ++b) {
        ASSERT_TRUE(runBlock(b));
        const float* const* heard = outputBus()->getOutputs(0);
        ASSERT_NE(heard, nullptr);
        for (int32_t c = 0; c < 2; ++c) {
            for (int32_t i = 0; i < kFrames; ++i) {
                const int64_t frame = b * kFrames + i;
                const float expected = sineSample(frame, c) * 0.5f + sineSample(frame, 3 + c) * 0.25f;
                ASSERT_FLOAT_EQ(heard[c][i], expected) << "block " << b << " channel " << c << " frame " << i;
            }
        }
    }
    // A lower bound only, since the highest sample of a block need not fall on the crest of the
    // sine.
    EXPECT_GT(channels_[0]->getOutputSplitter()->getPeak(0), 0.24f);
}

// A number of channels like the first one whose listed memory outgrows the cache `shares` times
// over, with a quarter to spare: channels list a line more or less as their buffers fall.
size_t channelsOutgrowingCache(const VstProcessChannel& first, size_t shares)
{
    constexpr long kAssumedCacheBytes = 512 * 1024;
    // The system may answer 0 or -1 when it does not know the size; the assumed 512 KB then stands
    // in.
    const long reported = sysconf(_SC_LEVEL2_CACHE_SIZE);
    const auto cache = static_cast<size_t>(reported > 0 ? reported : kAssumedCacheBytes);
    // The first channel must list at least one line, or the division below would be by zero. The
    // callers start it before they ask.
    const auto channelBytes = static_cast<size_t>(first.countHotLines()) * VstProcessUnit::kHotLineBytes;
    // The division rounds down and the added one makes up for it. With one share, a cache of
    // 524288 bytes and channels of 4096 bytes: 524288 * 5 / 4 is 655360, divided by 4096 is 160,
    // so 161 channels. Multiplying before dividing keeps the quarter from being lost.
    return shares * cache * 5 / 4 / channelBytes + 1;
}

class VstProcessChannelPrefetchTest : public VstProcessChannelTest
{
protected:
    // One channel of sine(0), started with the workers: it lists more than its own object, and
    // that alone prefetches nothing. Answers the number of its lines.
    int32_t startWithOneChannel(const std::vector<int32_t>& workers)
    {
        addChannel(0);
        startGraph(workers);
        const int32_t lines = channels_[0]->countHotLines();
        // The right side is the number of whole lines the object itself fills; a larger count
        // means that the channel lists memory beyond its own object.
        EXPECT_GT(lines, static_cast<int32_t>(sizeof(VstProcessChannel) / VstProcessUnit::kHotLineBytes));
        EXPECT_FALSE(root_->isPrefetchingInOrder());
        return lines;
    }
    // Channels of sine(0) added up to the count; then, after the restart's fade-in block, the
    // output holds the count times the sine in each block.
    void addUpToAndHearEverySum(size_t count)
    {
        // The channel made at the start counts too, so a count of 2 adds one. The additions happen
        // while the graph is running.
        while (channels_.size() < count)
            addChannel(0);
        ASSERT_TRUE(runBlock(0));
        for (int64_t b = 1; b < 4; ++b) {
            ASSERT_TRUE(runBlock(b));
            const float* const* heard = outputBus()->getOutputs(0);
            ASSERT_NE(heard, nullptr);
            for (int32_t c = 0; c < 2; ++c) {
                for (int32_t i = 0; i < kFrames; ++i) {
                    // No block has run before block 0, so all sources begin at frame 0 together
                    // and stay in phase. The sum is therefore one sine times the count.
                    const float expected = static_cast<float>(count) * sineSample(b * kFrames + i, c);
                    // The tolerance grows with the count because the rounding of the sum does:
                    // 1e-5 for one channel, 1.61e-3 for 161.
                    ASSERT_NEAR(heard[c][i], expected, 1e-5f * static_cast<float>(count))
                        << "block " << b << " channel " << c << " frame " << i;
                }
            }
        }
    }
    // Whether every channel's last block ran on a thread that prefetches, which the channel's
    // block follows for the lines it asks for itself.
    void expectChannelsOnPrefetchingThreads(bool prefetching)
    {
        for (size_t i = 0; i < channels_.size(); ++i)
            EXPECT_EQ(channels_[i]->isThreadPrefetching(), prefetching) << "channel " << i;
    }
};

TEST_F(VstProcessChannelPrefetchTest, ChannelsWithinTheCacheRunOnAThreadThatDoesNotPrefetch)
{
    startWithOneChannel({});
    // Two channels are meant to stay within the cache, so this is the counterpart of the test that
    // follows: the same sound, with prefetching off.
    addUpToAndHearEverySum(2);
    EXPECT_FALSE(root_->isPrefetchingInOrder());
    expectChannelsOnPrefetchingThreads(false);
}

TEST_F(VstProcessChannelPrefetchTest, TheDriverThreadPrefetchesOnceTheChannelsOutgrowTheCache)
{
    startWithOneChannel({});
    // One share, because without workers the driver's thread carries all channels itself.
    const size_t count = channelsOutgrowingCache(*channels_[0], 1);
    addUpToAndHearEverySum(count);
    EXPECT_TRUE(root_->isPrefetchingInOrder());
    expectChannelsOnPrefetchingThreads(true);
}

TEST_F(VstProcessChannelPrefetchTest, WorkersPrefetchOnceTheirShareOutgrowsTheCache)
{
    startWithOneChannel({1});
    ASSERT_EQ(root_->countWorkers(), 1);
    // The worker's processor has a flag of its own, off for the small graph and expected to follow
    // once the larger one is in place.
    EXPECT_FALSE(root_->getWorker(0)->getProcessor()->isPrefetching());
    // Two shares, as the channels are spread over the worker and the driver's thread and each half
    // has to outgrow a cache.
    addUpToAndHearEverySum(channelsOutgrowingCache(*channels_[0], 2));
    EXPECT_TRUE(root_->isPrefetchingInOrder());
    EXPECT_TRUE(root_->getWorker(0)->getProcessor()->isPrefetching());
    expectChannelsOnPrefetchingThreads(true);
}

TEST_F(VstProcessChannelTest, RoutingChangesWhileTheEngineRunsRestartItWithTheNewRouting)
{
    VstProcessChannel* channel = addChannel(0);
    startGraph();
    ASSERT_TRUE(runBlock(0));
    // Asked after every change: by the time the setter returns, the restart must be over, none may
    // be pending and the graph must no longer be marked as changed.
    auto expectRunning = [this](const char* what) {
        EXPECT_FALSE(root_->isStopped()) << what;
        EXPECT_EQ(root_->getPendingRestarts(), 0) << what;
        EXPECT_FALSE(root_->isGraphChanged()) << what << ": the restart ran the latency pass";
    };

    channel->setOutputBus(nullptr);
    expectRunning("no output bus");
    // The bus unit's side is checked as well, so that a restart with the old routing would not
    // pass.
    EXPECT_EQ(output_->countSources(), 0);
    channel->setOutputBus(outputBus());
    expectRunning("the output bus again");
    EXPECT_EQ(output_->countSources(), 1);

    IPtr<SampleSource> other = sine(5);
    // The channel does not own its source, so the fixture's list keeps the new one alive while it
    // is in use.
    sources_.push_back(other);
    channel->setSource(other);
    expectRunning("a new source");
    // The first block after the restart fades in; the next one is the new source as it is.
    ASSERT_TRUE(runBlock(1));
    ASSERT_TRUE(runBlock(2));
    // The new source counts its own frames: block 1 made its frames 0 to 63, so block 2 must hold
    // frames 64 to 127, which is why the comparison starts at kFrames and not at twice that.
    const float* const* heard = outputBus()->getOutputs(0);
    ASSERT_NE(heard, nullptr);
    for (int32_t c = 0; c < 2; ++c) {
        for (int32_t i = 0; i < kFrames; ++i)
            ASSERT_FLOAT_EQ(heard[c][i], sineSample(kFrames + i, 5 + c)) << "channel " << c << " frame " << i;
    }
}

TEST_F(VstProcessChannelTest, SilentSourceSleepsAfterItsTailAndWakesInTheBlockWithSignal)
{
    VstProcessChannel* channel = addChannel(0);
    startGraph();
    // An output delay of exactly one block (as a latency pass sets it): the tail lasts
    // 64 / 64 + 1 = 2 blocks.
    channel->getMainOutputPatcher()->setOutputDelay(kFrames);
    // The tail was worked out before the delay was set by hand, so it has to be worked out again.
    channel->updateTail();
    EXPECT_FALSE(channel->isAlwaysProcessing());
    EXPECT_EQ(channel->getTailBlocks(), 2);
    EXPECT_FALSE(channel->isSleeping());

    ASSERT_TRUE(runBlock(0));
    sources_[0]->silent = true;
    // The count tells which blocks were really written. Silent blocks 1 and 2 are the tail and are
    // written, blocks 3 and 4 are not, so it stands at before + 2 until the waking block makes it
    // before + 3.
    const uint32_t before = channel->getMainOutputPatcher()->getWriteCount();
    ASSERT_TRUE(runBlock(1));
    ASSERT_TRUE(runBlock(2));
    // Two silent blocks use up the tail of two but do not exceed it, so the channel is still
    // awake.
    EXPECT_FALSE(channel->isSleeping());
    EXPECT_EQ(channel->getSilentBlocks(), 2);
    EXPECT_EQ(channel->getMainOutputPatcher()->getWriteCount(), before + 2u);
    // The third silent block is past the tail: the channel falls asleep in it without writing.
    ASSERT_TRUE(runBlock(3));
    EXPECT_TRUE(channel->isSleeping());
    ASSERT_TRUE(runBlock(4));
    EXPECT_EQ(channel->getMainOutputPatcher()->getWriteCount(), before + 2u);

    sources_[0]->silent = false;
    // Waking costs no block: the one in which the signal returns is already written, and the count
    // of silent blocks goes back to 0.
    ASSERT_TRUE(runBlock(5));
    EXPECT_FALSE(channel->isSleeping());
    EXPECT_EQ(channel->getSilentBlocks(), 0);
    EXPECT_EQ(channel->getMainOutputPatcher()->getWriteCount(), before + 3u);
}

// A change on a channel whose blocks do not come, asleep or outside the processing order while
// the driver plays, holds it without waiting for fade blocks; once its blocks come it plays the
// change, faded in from silence to the new panner's quarter gain.
TEST_F(VstProcessChannelTest, AChangeOnAChannelWhoseBlocksDoNotComeHoldsWithoutWaitingForThem)
{
    using testing::RecordingBus;
    struct Case
    {
        const char* name;
        bool ordered;
    };
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    for (const Case& c : {Case{"asleep", true}, Case{"outside the order", false}}) {
        auto recording = IPtr<RecordingBus>::adopt(new RecordingBus(8192));
        auto elsewhere = IPtr<VstProcessBus>::adopt(new VstProcessBus("elsewhere"));
        // In the ordered case the recording bus sits in the fixture's output unit, which is in the
        // graph. Otherwise it sits in a unit not yet added to the root, which leaves the channel
        // feeding it outside the processing order.
        if (c.ordered)
            output_->setOperator(recording);
        else
            elsewhere->setOperator(recording);
        auto source = IPtr<SampleSource>::adopt(new SampleSource([](int64_t, int32_t) { return 0.5f; }));
        // Silence is what sends the ordered channel to sleep. The other one needs none, since its
        // blocks do not come anyway.
        source->silent = c.ordered;
        VstProcessChannel* channel = addChannelFrom(source, nullptr, recording);
        auto quarter = IPtr<VstOpGainVu>::adopt(new VstOpGainVu("quarter"));
        quarter->gain = 0.25f;
        ASSERT_TRUE(quarter->setArrangements(&stereo, &stereo));
        startGraph();
        {
            // Runs blocks on a thread of its own for the length of the scope, so the panner below
            // is changed while the driver plays.
            testing::DriverThread driver(root_, kFrames);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // Waits for sleep, five seconds at most, so that a channel that stays awake fails the
            // test instead of hanging it. The case outside the order skips the loop.
            while (c.ordered && !channel->isSleeping() && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(channel->isSleeping() || !c.ordered) << c.name;
            // Remembered so that the change can be shown to have played no fade block; a wait that
            // ran out would show in the other counter.
            const int32_t fadeBlocks = channel->getPreSplitter()->countChangeFadeBlocks();
            channel->setPanner(quarter);
            EXPECT_EQ(channel->countChangeFadeWaitsRunOut(), 0) << c.name;
            EXPECT_EQ(channel->getPreSplitter()->countChangeFadeBlocks(), fadeBlocks) << c.name;
            EXPECT_EQ(channel->getMainOutputPatcher()->getOperator(), quarter.get()) << c.name;
            // The hold must be over when setPanner returns, or the blocks that come later would
            // not play.
            EXPECT_FALSE(channel->isHeldForChange()) << c.name;
        }
        // Changed between the two driver scopes, when no driver thread is running blocks.
        source->silent = false;
        // Joining the root brings the unit, and with it the channel, into the processing order.
        if (!c.ordered)
            root_->addChild(elsewhere);
        root_->processPendingRestarts();
        ASSERT_FALSE(root_->isStopped()) << c.name;
        {
            testing::DriverThread driver(root_, kFrames);
            // Forty blocks leave room for the fade-in to end, so that the last frame is at full
            // level.
            ASSERT_TRUE(testing::waitForRecordedBlocks(*recording, 40)) << c.name;
        }
        // The last recorded frame is a source sample of 0.5 times the new panner's gain of 0.25,
        // which is 0.125 on both sides.
        const int64_t last = int64_t(recording->countBlocks()) * kFrames - 1;
        EXPECT_FLOAT_EQ(recording->sample(0, last), 0.125f) << c.name;
        EXPECT_FLOAT_EQ(recording->sample(1, last), 0.125f) << c.name;
        root_->stopProcessing();
        // The next case needs an empty graph: the channel leaves the root before the lists that
        // hold it and its source are cleared.
        root_->removeChild(channel);
        if (!c.ordered)
            root_->removeChild(elsewhere);
        channels_.clear();
        sources_.clear();
    }
}

TEST_F(VstProcessChannelTest, SilenceFlagsOffStillLetTheChannelSleep)
{
    // The flag is shared by all channels of the process, so the test sets it back at its end for
    // those that follow.
    VstProcessChannel::setSilenceFlagsActive(false);
    VstProcessChannel* channel = addChannel(0);
    sources_[0]->silent = true;
    startGraph();
    // With a tail of 0 blocks the first silent block is already past it, so one block is enough to
    // fall asleep.
    EXPECT_EQ(channel->getTailBlocks(), 0);
    ASSERT_TRUE(runBlock(0));
    EXPECT_TRUE(channel->isSleeping());
    VstProcessChannel::setSilenceFlagsActive(true);
}

class AlwaysPanner : public LatentPanner
{
public:
    // No latency, so no tail comes from the panner and its wish alone can keep the channel awake.
    AlwaysPanner() : LatentPanner(0) {}
    bool isAlwaysProcessWanted() override { return true; }
};

TEST_F(VstProcessChannelTest, PannerThatWantsAlwaysProcessKeepsTheChannelAwake)
{
    auto panner = IPtr<AlwaysPanner>::adopt(new AlwaysPanner());
    VstProcessChannel* channel = addChannel(0, 1.0f, panner);
    sources_[0]->silent = true;
    startGraph();
    EXPECT_TRUE(channel->isAlwaysProcessing());
    // Four silent blocks in a row; a channel with no tail and no such wish would sleep after the
    // first.
    for (int64_t b = 0; b < 4; ++b)
        ASSERT_TRUE(runBlock(b));
    EXPECT_FALSE(channel->isSleeping());
}

TEST_F(VstProcessChannelTest, LatencyCoversTheChainAndOffsetsFollowIt)
{
    auto panner = IPtr<LatentPanner>::adopt(new LatentPanner(40));
    VstProcessChannel* channel = addChannel(0, 1.0f, panner);
    EXPECT_EQ(channel->getMainOutputPatcher()->getOperator(), panner.get());
    // The whole value comes from the panner; the other links of this chain add nothing.
    EXPECT_EQ(channel->getLatencySamples(), 40);
    int32_t value = -1;
    channel->computeLatency(value, channel->getMainOutputPatcher());
    EXPECT_EQ(value, 40);
    // Ignoring hides the latency from the answer and does not touch the panner, so the 40 samples
    // can be asked for again afterwards.
    channel->setLatencyIgnored(true);
    EXPECT_EQ(channel->getLatencySamples(), 0);
    channel->setLatencyIgnored(false);

    // A pass: the reset, then one request for an offset of 100 samples.
    channel->endLatencyPass();
    // Starts at -1 so that the 0 expected after the reset must have been written by the call.
    int32_t inputLatency = -1;
    channel->getUnitLatency(inputLatency, nullptr);
    EXPECT_EQ(inputLatency, 0);
    VstLatencyPassContext context;
    context.startOffset = 100;
    // The request enters at the main output patcher and reaches the links before it. Links up to
    // that patcher get the offset of 100; the output splitter lies behind the panner and gets 100
    // + 40 = 140.
    channel->beginLatencyPass(context, channel->getMainOutputPatcher());
    EXPECT_EQ(channel->getStartOffset(), 100);
    EXPECT_EQ(context.startOffset, 100);
    EXPECT_EQ(channel->getInputSplitter()->getTimeOffsetSamples(), 100);
    EXPECT_EQ(channel->getPostSplitterPatcher()->getTimeOffsetSamples(), 100);
    EXPECT_EQ(channel->getMainOutputPatcher()->getTimeOffsetSamples(), 100);
    EXPECT_EQ(channel->getOutputSplitter()->getTimeOffsetSamples(), 140);
    channel->clearOffsets();
    EXPECT_EQ(channel->getMainOutputPatcher()->getTimeOffsetSamples(), 0);
}

using testing::DelayingPanner;

TEST_F(VstProcessChannelTest, PathsWithDifferentLatenciesReachTheBusAlignedToTheSample)
{
    // The longest path takes 100 samples and the others are delayed by what they lack: 100 - 0 =
    // 100, 100 - 48 = 52, 100 - 100 = 0 and 100 - 7 = 93.
    const int32_t latencies[] = {0, 48, 100, 7};
    constexpr int64_t kImpulse = 130;
    std::vector<IPtr<DelayingPanner>> panners;
    for (int32_t latency : latencies) {
        panners.push_back(IPtr<DelayingPanner>::adopt(new DelayingPanner(latency)));
        addChannelFrom(impulse(kImpulse), panners.back(), outputBus());
    }
    startGraph();
    EXPECT_EQ(channels_[0]->getMainOutputPatcher()->getOutputDelay(), 100);
    EXPECT_EQ(channels_[1]->getMainOutputPatcher()->getOutputDelay(), 52);
    EXPECT_EQ(channels_[2]->getMainOutputPatcher()->getOutputDelay(), 0);
    EXPECT_EQ(channels_[3]->getMainOutputPatcher()->getOutputDelay(), 93);
    // The offset is the same for all four, because every path takes 100 samples once its output
    // delay is added.
    for (const auto& channel : channels_)
        EXPECT_EQ(channel->getStartOffset(), 100);
    // The slowest channel's impulse is still inside its panner when its input falls silent:
    // its tail covers the chain's latency (100 / 64 + 1 blocks).
    EXPECT_EQ(channels_[2]->getTailBlocks(), 2);

    // All four impulses must fall on frame 130 + 100 = 230, in block 3. Ones add up exactly in
    // floating point, so the sum of 4 and the zeros around it are compared without a tolerance.
    const std::vector<float> heard = renderLeft(8);
    for (size_t f = 0; f < heard.size(); ++f)
        EXPECT_EQ(heard[f], f == size_t(kImpulse + 100) ? 4.0f : 0.0f) << "frame " << f;
}

// A channel of 60 samples' latency meets one of 120 with an output delay of 60: its impulse,
// played at the end of a block, comes out 120 samples later, two blocks on, though neither the
// latency nor the delay alone lasts a block. Its tail covers the two together.
TEST_F(VstProcessChannelTest, AnImpulseThroughALatentChainAndAnOutputDelayComesOutWhole)
{
    // The last frame of block 0, so that the blocks after it are silent and the channel has
    // nothing but its tail to bring the impulse out.
    constexpr int64_t kImpulse = kFrames - 1;
    auto shorter = IPtr<DelayingPanner>::adopt(new DelayingPanner(60));
    auto longer = IPtr<DelayingPanner>::adopt(new DelayingPanner(120));
    VstProcessChannel* delayed = addChannelFrom(impulse(kImpulse), shorter, outputBus());
    addChannelFrom(impulse(kImpulse), longer, outputBus());
    startGraph();
    ASSERT_EQ(delayed->getLatencySamples(), 60);
    ASSERT_EQ(delayed->getMainOutputPatcher()->getOutputDelay(), 60);
    ASSERT_FALSE(delayed->isAlwaysProcessing());
    // 120 / 64 + 1 gives 2 blocks. The latency of 60 alone would give 60 / 64 + 1 = 1, and the
    // channel would sleep before the impulse is out.
    EXPECT_EQ(delayed->getTailBlocks(), 120 / kFrames + 1);

    // Up to the block the impulse comes out in: a bus nothing delivers to holds its last block.
    const std::vector<float> heard = renderLeft(3);
    for (size_t f = 0; f < heard.size(); ++f)
        EXPECT_EQ(heard[f], f == size_t(kImpulse + 120) ? 2.0f : 0.0f) << "frame " << f;
    EXPECT_FALSE(delayed->isSleeping());
    // Blocks 1 and 2 were the silent tail; block 3 is the third silent one and ends it.
    ASSERT_TRUE(runBlock(3));
    EXPECT_TRUE(delayed->isSleeping()) << "asleep once its tail is out";
}

TEST_F(VstProcessChannelTest, PathsThroughAGroupReachTheBusAlignedToTheSample)
{
    constexpr int64_t kImpulse = 70;
    // Channels of 0 and 30 samples feed a group channel; a channel of 50 feeds the output.
    auto groupBus = IPtr<VstOpBus>::adopt(new VstOpBus("group in"));
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    groupBus->setArrangements(&stereo, &stereo);
    // Made here rather than by the fixture's helper, because its source is a bus that other
    // channels feed.
    auto group = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, nullptr, 0));
    root_->addChild(group);
    group->setSource(groupBus);
    group->setOutputBus(outputBus());
    std::vector<IPtr<DelayingPanner>> panners;
    const int32_t latencies[] = {0, 30, 50};
    for (int32_t latency : latencies) {
        // The local list holds the panners for the rest of the test. The latency also picks the
        // route: only the channel of 50 samples goes straight to the output.
        panners.push_back(IPtr<DelayingPanner>::adopt(new DelayingPanner(latency)));
        addChannelFrom(impulse(kImpulse), panners.back(),
                       latency == 50 ? outputBus() : groupBus.get());
    }
    // Put last so that the group's delay is the last entry in the lists compared below.
    channels_.push_back(group);
    startGraph();
    // The three paths meet at frame 70 + 50 = 120, the longest of them being the direct one.
    const std::vector<float> heard = renderLeft(4);
    for (size_t f = 0; f < heard.size(); ++f)
        EXPECT_EQ(heard[f], f == size_t(kImpulse + 50) ? 3.0f : 0.0f) << "frame " << f;
    // A second pass finds the same delays: nothing of the first is taken for a latency.
    std::vector<int32_t> delays;
    for (const auto& channel : channels_)
        delays.push_back(channel->getMainOutputPatcher()->getOutputDelay());
    // In the order of channels_. Before the group the channel of 0 waits 30 for the one of 30; at
    // the output the group's path is 30 long and waits another 20 for the channel of 50, which
    // waits for nothing.
    EXPECT_EQ(delays, (std::vector<int32_t>{30, 0, 0, 20}));
    // A rebuild runs the latency pass over a graph that already has output delays; counting those
    // as latency would make the delays grow.
    root_->requestRebuild();
    root_->processPendingRestarts();
    for (size_t c = 0; c < channels_.size(); ++c)
        EXPECT_EQ(channels_[c]->getMainOutputPatcher()->getOutputDelay(), delays[c]) << "channel " << c;
    group->setOutputBus(nullptr);
    for (const auto& channel : channels_)
        channel->setOutputBus(nullptr);
    // The group's input bus ends with this test, and the channel does not own its source.
    group->setSource(nullptr);
}

// An impulse at a project position, read as a track reads: at the block's project position
// plus the source's time offset.
class ProjectImpulse : public VstOpBus
{
public:
    explicit ProjectImpulse(int64_t at) : VstOpBus("project impulse"), at_(at)
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        setArrangements(&stereo, &stereo);
    }
    bool process() override
    {
        VstProcessRoot* root = getProcessRoot();
        // The offset moves reading ahead of the block. With the impulse at 1000 and an offset of
        // 150, the block at position 832 starts reading at 982 and gets the impulse at index 18,
        // which is frame 850 of the output.
        const int64_t start = root->getProjectSamplePosition(false) + getTimeOffsetSamples();
        float* const* outputs = getOutputs(0);
        for (int32_t c = 0; c < getOutputChannels(); ++c)
            for (int32_t i = 0; i < blockFrames_; ++i)
                outputs[c][i] = start + i == at_ ? 1.0f : 0.0f;
        return true;
    }

private:
    int64_t at_;
};

// Sources that read ahead by their offset: a group channel's latent plug-in is met by the
// channels behind it as by a channel beside it.
TEST_F(VstProcessChannelTest, SourcesReadingAheadMeetALatentGroupAsAChannelBesideIt)
{
    // Lies well past the longest path of 100 + 50 samples, so that reading ahead does not start
    // beyond the impulse.
    constexpr int64_t kImpulse = 1000;
    auto groupBus = IPtr<VstOpBus>::adopt(new VstOpBus("group in"));
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    groupBus->setArrangements(&stereo, &stereo);
    auto groupPlugin = IPtr<DelayingPanner>::adopt(new DelayingPanner(50));
    auto group = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, groupPlugin, 0));
    root_->addChild(group);
    group->setSource(groupBus);
    group->setOutputBus(outputBus());
    std::vector<IPtr<DelayingPanner>> panners;
    std::vector<IPtr<ProjectImpulse>> impulses;
    // Channels of 0 and 100 samples feed the group; a channel of 0 feeds the output.
    const int32_t latencies[] = {0, 100, 0};
    // Each channel gets a source of its own because the time offset is kept on the source and
    // differs from path to path.
    for (size_t i = 0; i < std::size(latencies); ++i) {
        panners.push_back(IPtr<DelayingPanner>::adopt(new DelayingPanner(latencies[i])));
        impulses.push_back(IPtr<ProjectImpulse>::adopt(new ProjectImpulse(kImpulse)));
        auto channel = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, panners.back(), 0));
        root_->addChild(channel);
        channel->setSource(impulses.back());
        channel->setOutputBus(i < 2 ? groupBus.get() : outputBus());
        channels_.push_back(channel);
    }
    channels_.push_back(group);
    startGraph();
    // Offline rendering moves the project position on from the 0 set below. The pending restarts
    // are carried out before the first block, so the heard frames count from project position 0.
    root_->setOfflineMode(true);
    root_->setOfflinePosition(0);
    root_->processPendingRestarts();
    std::vector<float> heard;
    // 24 blocks of 64 are 1536 frames, enough to pass the impulse at 1000 and to show one that
    // came too late.
    for (int64_t b = 0; b < 24; ++b) {
        ASSERT_TRUE(root_->processOffline());
        const float* left = outputBus()->getOutputs(0)[0];
        heard.insert(heard.end(), left, left + testing::kChannelFrames);
    }
    root_->setOfflineMode(false);
    // The impulse is expected at its own project position and not later by the latency, as in the
    // tests with plain sources: reading ahead has made up for every path.
    for (size_t f = 0; f < heard.size(); ++f)
        EXPECT_EQ(heard[f], f == size_t(kImpulse) ? 3.0f : 0.0f) << "frame " << f;
    // The busses, sources and panners end with this test, so the channels let go of them while
    // they still exist.
    group->setOutputBus(nullptr);
    for (const auto& channel : channels_) {
        channel->setOutputBus(nullptr);
        channel->setSource(nullptr);
    }
}

TEST_F(VstProcessChannelTest, WorkersRenderTheSameBitsWithoutAllocating)
{
    // Builds the same eight channels from scratch, renders sixteen blocks with the given workers
    // and takes the graph apart again, so that the two calls differ in nothing but the threads.
    auto render = [this](const std::vector<int32_t>& workers) {
        std::vector<float> heard;
        for (int32_t c = 0; c < 8; ++c)
            addChannel(c, 0.125f * float(c + 1));
        startGraph(workers);
        // Counting starts after the graph is up, so what building it allocates is left out.
        RealtimeAllocationGuard::reset();
        for (int64_t b = 0; b < 16; ++b) {
            // A fader move in the middle brings a changing gain into the comparison, not steady
            // blocks alone.
            if (b == 5)
                channels_[2]->setVolume(0.9f);
            EXPECT_TRUE(runBlock(b));
            const float* const* out = outputBus()->getOutputs(0);
            for (int32_t c = 0; c < 2; ++c)
                heard.insert(heard.end(), out[c], out[c] + kFrames);
        }
        root_->stopProcessing();
        EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
        // The workers go before the channels they might run; clearing both lists then lets the
        // next render start its sources at frame 0.
        root_->createWorkers({});
        for (auto& channel : channels_)
            root_->removeChild(channel);
        channels_.clear();
        sources_.clear();
        return heard;
    };
    const std::vector<float> single = render({});
    const std::vector<float> spread = render(someWorkers());
    ASSERT_NO_FATAL_FAILURE(testing::expectSameSamples(single, spread));
    // Each block adds two sides of kFrames samples, so this index is frame 7 of the left side in
    // block 6. A sound there shows that two silences were not compared.
    EXPECT_NE(single[kFrames * 2 * 6 + 7], 0.0f);
}

TEST_F(VstProcessChannelTest, AChannelAddedWhileTheGraphRunsLosesNoBlockOfTheOthers)
{
    addChannel(0);
    startGraph({0});
    int64_t heardA = 0;
    // Below zero while the second channel does not exist yet; afterwards the number of frames its
    // source has played.
    int64_t heardB = -1;
    RealtimeAllocationGuard::reset();
    for (int64_t b = 0; b < 12; ++b) {
        if (b == 5) {
            // A routing change: the root stops, the channel joins, the root starts again.
            root_->stopProcessing();
            // Added between stop and resume, so the channel joins while no block runs.
            addChannel(3);
            root_->resumeProcessing();
            ASSERT_FALSE(root_->isStopped());
            heardB = 0;
        }
        ASSERT_TRUE(runBlock(b));
        const float* const* heard = outputBus()->getOutputs(0);
        for (int32_t i = 0; i < kFrames; ++i) {
            // Each source counts its own frames: in block 5 the first is at frame 320 and the new
            // one at frame 0. The first block after the change is compared too.
            float expected = sineSample(heardA + i, 0);
            if (heardB >= 0)
                expected += sineSample(heardB + i, 3);
            ASSERT_FLOAT_EQ(heard[0][i], expected) << "block " << b << " frame " << i;
        }
        heardA += kFrames;
        if (heardB >= 0)
            heardB += kFrames;
    }
    // The first source was asked for exactly one block per call, 12 * 64 = 768 frames: the stop
    // neither lost a block nor asked for one twice.
    EXPECT_EQ(sources_[0]->made, 12 * kFrames);
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
}

TEST_F(VstProcessChannelTest, MeterPositionChoosesTheOneSplitterThatMeters)
{
    VstProcessChannel* channel = addChannel(0);
    struct Case
    {
        int32_t position;
        bool input, post, output;
    };
    // Position 0 meters nowhere, 1 at the input splitter, 2 at the post-fader splitter and 3 at
    // the output splitter. Choosing one must also switch off the one before it.
    const Case cases[] = {{0, false, false, false}, {1, true, false, false}, {2, false, true, false}, {3, false, false, true}};
    for (const Case& c : cases) {
        channel->setMeterPosition(c.position);
        EXPECT_EQ(channel->getMeterPosition(), c.position);
        EXPECT_EQ(channel->getInputSplitter()->isMetering(), c.input) << c.position;
        EXPECT_EQ(channel->getPostSplitter()->isMetering(), c.post) << c.position;
        EXPECT_EQ(channel->getOutputSplitter()->isMetering(), c.output) << c.position;
    }
    // Positions outside 0 to 3 are ignored, so the 3 left by the last case stays.
    channel->setMeterPosition(4);
    channel->setMeterPosition(-1);
    EXPECT_EQ(channel->getMeterPosition(), 3);
    EXPECT_TRUE(channel->getOutputSplitter()->isMetering());
    // The answer follows the offset of the splitter that meters, here the output one, turned from
    // samples into seconds.
    channel->getOutputSplitter()->setTimeOffset(480);
    EXPECT_DOUBLE_EQ(channel->getMeterTimeOffset(), 480.0 / kRate);
    // With no metering splitter there is no offset to answer, though the output splitter still has
    // its 480 samples.
    channel->setMeterPosition(0);
    EXPECT_EQ(channel->getMeterTimeOffset(), 0.0);
}

TEST_F(VstProcessChannelTest, ClickSettingsReachOnlyADeviceOutputBus)
{
    VstProcessChannel* channel = addChannel(0);
    // Sent while the channel feeds a plain bus. The settings are dropped and not kept for later,
    // as the device bus shows below: its click is off after it is connected.
    channel->setClickEnabled(1);
    channel->setClickGains(0.5f, 0.25f);
    auto device = IPtr<VstOpVelkorOutputBus>::adopt(new VstOpVelkorOutputBus("Stereo Out", true));
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    device->setArrangements(&stereo, &stereo);
    channel->setOutputBus(device);
    EXPECT_FALSE(device->isClickEnabled());
    // The same call again, now with a device bus behind the channel, which passes it on at once.
    channel->setClickEnabled(1);
    EXPECT_TRUE(device->isClickEnabled());
    channel->setClickGains(0.5f, 0.25f);
    EXPECT_EQ(device->getClickGainLeft(), 0.5f);
    EXPECT_EQ(device->getClickGainRight(), 0.25f);
    channel->setClickEnabled(0);
    EXPECT_FALSE(device->isClickEnabled());
    // The device bus belongs to this test, so the channel lets go of it before it ends.
    channel->setOutputBus(nullptr);
}

TEST_F(VstProcessChannelTest, OfflineRenderingTwiceGivesTheSameBits)
{
    // Makes the graph anew on each call, with fresh channels and sources, so that nothing of the
    // first rendering can carry over into the second.
    auto render = [this] {
        for (int32_t c = 0; c < 4; ++c)
            addChannel(c, 0.2f * float(c + 1));
        startGraph();
        root_->setOfflineMode(true);
        // The mode is checked after the pending restarts have been carried out.
        root_->processPendingRestarts();
        EXPECT_TRUE(root_->isOffline());
        std::vector<float> heard;
        for (int32_t b = 0; b < 10; ++b) {
            // A fader move at the same block in both renderings, so that changing gains have to
            // repeat exactly as well.
            if (b == 4)
                channels_[1]->setVolume(0.05f);
            root_->processOffline();
            const float* const* out = outputBus()->getOutputs(0);
            for (int32_t c = 0; c < 2; ++c)
                heard.insert(heard.end(), out[c], out[c] + kFrames);
        }
        root_->setOfflineMode(false);
        root_->stopProcessing();
        for (auto& channel : channels_)
            root_->removeChild(channel);
        channels_.clear();
        sources_.clear();
        return heard;
    };
    const std::vector<float> first = render();
    const std::vector<float> second = render();
    ASSERT_EQ(first.size(), size_t(10 * 2 * kFrames));
    EXPECT_EQ(first, second);
    // Index 7 is frame 7 of the left side in block 0, where the four sines have the volumes 0.2,
    // 0.4, 0.6 and 0.8. It ties the result to a computed value, since two equal renderings could
    // both be wrong.
    EXPECT_FLOAT_EQ(first[7], sineSample(7, 0) * 0.2f + sineSample(7, 1) * 0.4f + sineSample(7, 2) * 0.6f +
                                  sineSample(7, 3) * 0.8f);
}

// A mixer channel's set-up for the comparison of its block program with its links run one by one.
struct ChannelSetUp
{
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits. The set-ups are filled by position: a field added between others would shift the
    // values in the lists below.
    const char* name;
    int32_t stereoPanType;
    bool pannerBypass;
    // Puts the send on the post-fader splitter; otherwise it sits on the pre-fader one.
    bool postFaderSend;
    // The mute is started at block 2, so the first two blocks still sound.
    bool muted;
    // -1: no insert; else the slot's on state.
    int32_t insertOn;
    // The source gives zeros, and the test then expects no sound at the output at all.
    bool silent;
    // The main output patcher's output delay in samples, 0 for none.
    int32_t outputDelay = 0;
    // The post-fader meter on.
    bool postMeter = true;
    // From 0 at the left through 0.5 in the centre to 1 at the right.
    float pan = 0.3f;
    // A plug-in in the panner's place.
    bool plugInPanner = false;
    // The fader moves in blocks 3 and 4 and the pan in block 6.
    bool moves = false;
    // The blocks in which the program fuses the fader, the panner and the output meter into one
    // pass over each channel: not the first, in which the send starts, nor one that ramps.
    int32_t fusedBlocks = 0;
    // The equaliser's first band filters, but not in blocks 5 to 7, where it is bypassed.
    bool eqFilters = false;
    // The source's block 2 ends in an exact zero and its block 9 in a denormal: the panner
    // protects its input in the one and repairs its output in the other.
    bool edgeSamples = false;
    // One thing changed in block 8, after steady blocks (the send starts off for kSendOn).
    enum Change { kNone, kFader, kPan, kSendOn, kPostMeterOn, kMute, kSendLevel, kSendOff, kInputGain, kInputMeterOn };
    // The change is applied to both sides before either runs block 8.
    Change late = kNone;
};

// Two mixer channels made alike, one run by its unit's block, the other by its links one after
// another as the chain links them; each feeds busses of its own.
class VstProcessChannelProgramTest : public testing::ChannelGraphTest,
                                     public ::testing::WithParamInterface<ChannelSetUp>
{
protected:
    struct Side
    {
        IPtr<VSTAudioChannel> mixerChannel;
        // Units of their own, so that the root gives the busses their buffers.
        IPtr<VstProcessBus> outputUnit;
        IPtr<VstProcessBus> effectsUnit;
        // The two busses are borrowed from the units above, which hold them as their operators.
        VstOpBus* output = nullptr;
        VstOpBus* effects = nullptr;
        IPtr<SampleSource> source;
        IPtr<VstOpOutputPatcher> send;
        // Kept so that its process calls can be counted; null when the set-up has no insert.
        IPtr<VstPlugGain> plugin;
        IPtr<VstOpEffect> insert;
        IPtr<VstPlugGain> pannerPlugin;
        IPtr<VstOpEffect> pannerEffect;
        VstProcessChannel* unit() const { return mixerChannel->getProcessUnit(); }
    };

    void SetUp() override
    {
        ChannelGraphTest::SetUp();
        UpdateHandler::instance(true);
        installed_ = gOptChannelSplitter;
        // Wraps the splitter installed at that moment and counts the passes with two gains, which
        // is how the test sees that steps were fused.
        counting_ = new testing::WatchedSplitter(installed_);
        gOptChannelSplitter = counting_;
    }
    void TearDown() override
    {
        // The global is put back before the counting splitter is released, so it does not point at
        // a released object.
        gOptChannelSplitter = installed_;
        counting_->release();
        root_->stopProcessing();
        // A set-up that failed half way leaves some of these null, and those are skipped.
        for (Side& side : sides_) {
            if (side.mixerChannel)
                root_->removeChild(side.unit());
            for (VstProcessBus* bus : {side.outputUnit.get(), side.effectsUnit.get()})
                if (bus)
                    root_->removeChild(bus);
        }
        // Emptied by hand after the units have left the root and before the base class takes the
        // root down; left to the fixture's destructor, it would happen later than both.
        for (Side& side : sides_)
            side = Side();
        ChannelGraphTest::TearDown();
    }

    // Fills one side from the set-up and is called once for each side, so that both are built by
    // the same steps. It returns nothing because the ASSERT macros need that, and the caller
    // checks for a failure in it.
    void makeSide(Side& side, const ChannelSetUp& setUp)
    {
        side.mixerChannel = IPtr<VSTAudioChannel>::adopt(new VSTAudioChannel("Audio", nullptr, nullptr));
        // Walks over pointers to the members, so that the new units are stored in the side itself.
        for (IPtr<VstProcessBus>* bus : {&side.outputUnit, &side.effectsUnit}) {
            *bus = IPtr<VstProcessBus>::adopt(new VstProcessBus("bus"));
            (*bus)->setOperator(testing::stereoBus("bus"));
            root_->addChild(*bus);
        }
        side.output = static_cast<VstOpBus*>(side.outputUnit->getOperator());
        side.effects = static_cast<VstOpBus*>(side.effectsUnit->getOperator());
        side.source = setUp.silent ? IPtr<SampleSource>::adopt(new SampleSource([](int64_t, int32_t) { return 0.0f; }))
                                   : sine(3);
        if (setUp.edgeSamples)
            side.source = IPtr<SampleSource>::adopt(new SampleSource([](int64_t frame, int32_t c) {
                // With blocks of 64 this is frame 191, the last of block 2; the denormal below is
                // frame 639, the last of block 9. Both sides of the stereo signal get them.
                if (frame == 3 * kFrames - 1)
                    return 0.0f;
                // Below the smallest normal float, which is about 1.18e-38.
                if (frame == 10 * kFrames - 1)
                    return 1e-38f;
                return sineSample(frame, 3 + c);
            }));
        VstProcessChannel* unit = side.unit();
        root_->addChild(unit);
        unit->setSource(side.source);
        unit->setOutputBus(side.output);
        unit->setVolume(0.7f);
        VstCtrlPanner* panner = side.mixerChannel->getPanner();
        panner->setStereoPanType(setUp.stereoPanType);
        panner->setPanX(setUp.pan);
        panner->setPanX2(0.8f);
        panner->setBypass(setUp.pannerBypass);
        side.send = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
        VstOpChannelSplitter* splitter = sendSplitter(side, setUp);
        // The defines of this fixture give each channel one send, and the index 0 used for it here
        // and in the late changes rests on that.
        ASSERT_EQ(splitter->getSendCount(), 1);
        splitter->setSend(0, side.send, side.effects);
        splitter->setSendLevel(0, 0.5f);
        // The set-up that switches the send on in block 8 has to start with it off.
        splitter->setSendEnabled(0, setUp.late != ChannelSetUp::kSendOn);
        // Negative leaves the slot empty. With 0 the plug-in is placed but its slot is off, and
        // with 1 it runs.
        if (setUp.insertOn >= 0) {
            side.plugin = IPtr<VstPlugGain>::adopt(new VstPlugGain(0.25f));
            auto component =
                IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(side.plugin.get())));
            side.insert = IPtr<VstOpEffect>::adopt(new VstOpEffect());
            side.insert->setAudioComponent(component);
            // The operator itself is enabled in both cases; the slot's on state decides whether it
            // is heard.
            side.insert->setEnabled(true);
            auto* slot = static_cast<APluginSlot*>(side.mixerChannel->getInserts()->getSlot(0));
            ASSERT_NE(slot, nullptr);
            slot->setPluginOperator(side.insert);
            slot->setOn(setUp.insertOn != 0);
        }
        if (setUp.plugInPanner) {
            // A gain of 0.5 takes the built-in panner's place, so the panner set up above no
            // longer has a part in the chain.
            side.pannerPlugin = IPtr<VstPlugGain>::adopt(new VstPlugGain(0.5f));
            auto component =
                IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(side.pannerPlugin.get())));
            side.pannerEffect = IPtr<VstOpEffect>::adopt(new VstOpEffect("plug-in panner"));
            side.pannerEffect->setAudioComponent(component);
            unit->setPanner(side.pannerEffect);
            ASSERT_EQ(unit->getMainOutputPatcher()->getOperator(), side.pannerEffect.get());
        }
        // Comes last, when the source, the bus, the send and the plug-ins are in place, and the
        // buffers are prepared after the outputs have been rebuilt.
        unit->rebuildConnectedOutputs();
        unit->prepareBuffers();
    }

    // The set-up, the late changes and the comparison all ask here, so that they mean the same
    // splitter.
    static VstOpChannelSplitter* sendSplitter(const Side& side, const ChannelSetUp& setUp)
    {
        if (setUp.postFaderSend)
            return side.unit()->getPostSplitter();
        return side.unit()->getPreSplitter();
    }

    // The channel's block with its links one after another, each enabled one processed whole
    // with its silence check, as the chain links them: the operator-by-operator path the
    // program stands for.
    static void runLinks(const Side& side)
    {
        VstProcessChannel* unit = side.unit();
        // When syncSlots answers false, the slot is moved on here by hand. The mask wraps a count
        // that is a power of two: with four slots, slot 3 goes to (3 + 1) & 3 = 0.
        if (!unit->syncSlots())
            unit->setCurrentSlot((unit->getCurrentSlot() + 1) & (unit->getSlotCount() - 1));
        // A source that answers false is not measured; one that answers true must still have a
        // sample above the threshold to count as signal.
        const bool signal = side.source->process() && side.source->hasSignalAbove(1e-10f);
        // What lies below the threshold is wiped, so the links get exact zeros and not small
        // leftovers.
        if (!signal)
            side.source->clearOutputs();
        bool silenceFlags = !signal && VstProcessChannel::areSilenceFlagsActive();
        // The input splitter is run by itself, and the walk begins behind its patcher so that it
        // does not run twice.
        unit->getInputSplitter()->process();
        for (VstOperator* link = unit->getInputSplitterPatcher()->getNext(); link;
             link = static_cast<VstOpPatcher*>(link)->getNext()) {
            if (!link->isEnabled())
                continue;
            // Armed before the link runs and checked after it. Once a link has made sound out of
            // silence the flag stays off for the links behind it; a disabled link is passed over
            // without changing it.
            if (silenceFlags)
                link->armSilenceCheck(0);
            link->process();
            silenceFlags = silenceFlags && link->checkSilent(0);
        }
        // The panner's effect gets its parameters flushed once a block, after the last link has
        // run.
        VstOperator* panner = unit->getMainOutputPatcher()->getOperator();
        if (VstOpEffect::isEffect(panner))
            static_cast<VstOpEffect*>(panner)->flushParameters();
    }

    static void expectSameBits(const float* a, const float* b, const char* what, int32_t block)
    {
        // A null buffer must stop here, before memcmp reads it.
        ASSERT_NE(a, nullptr) << what;
        ASSERT_NE(b, nullptr) << what;
        // Compares bits and not values, so even zeros of different sign count as a difference.
        EXPECT_EQ(std::memcmp(a, b, sizeof(float) * kFrames), 0) << what << " in block " << block;
    }

    // Channels with an insert before the fader and a send.
    testing::ChannelDefines defines_{{"kNumInsertsFx", 1}, {"kNumPreInsertsFx", 1}, {"kNumSendsSlotFx", 1}};
    // The first side runs through its unit's process, the second through runLinks.
    Side sides_[2];
    // The splitter found by SetUp, kept so that TearDown can install it again.
    OptChannelSplitter* installed_ = nullptr;
    testing::WatchedSplitter* counting_ = nullptr;
};

TEST_P(VstProcessChannelProgramTest, TheBlockProgramGivesTheSamplesAndMetersOfTheLinksRunOneByOne)
{
    const ChannelSetUp& setUp = GetParam();
    ASSERT_NO_FATAL_FAILURE(makeSide(sides_[0], setUp));
    ASSERT_NO_FATAL_FAILURE(makeSide(sides_[1], setUp));
    // Starting runs the latency pass and the restart. The blocks below are then run by hand on the
    // units and not through the root.
    startGraph();
    // The tail rules again with the insert placed: a channel with a plug-in on keeps processing
    // its silent input, so that the silent set-up runs its blocks with the silence flags. The
    // output delay as a latency pass sets it, after the start's pass.
    for (Side& side : sides_) {
        side.unit()->getMainOutputPatcher()->setOutputDelay(setUp.outputDelay);
        // The buffers are prepared again for the delay just set, and the delay must survive that.
        side.unit()->prepareBuffers();
        EXPECT_EQ(side.unit()->getMainOutputPatcher()->getOutputDelay(), setUp.outputDelay);
        side.unit()->updateTail();
        // The post-fader meter reads between the fader and the panner, so this setting decides
        // whether the program can fuse the two.
        side.unit()->getPostSplitter()->setMetering(setUp.postMeter);
    }
    bool anySound = false;
    for (int32_t block = 0; block < 12; ++block) {
        // The mute ramps down in the block it is switched on, the sends with it.
        if (setUp.muted && block == 2)
            for (Side& side : sides_)
                side.unit()->getPreSplitter()->muteRamp = true;
        // Two fader moves in a row, each ramping in its block, then a pan move.
        if (setUp.moves && (block == 3 || block == 4))
            for (Side& side : sides_)
                side.unit()->setVolume(block == 3 ? 0.4f : 0.9f);
        // A pan move on its own, with the fader steady since block 4.
        if (setUp.moves && block == 6)
            for (Side& side : sides_)
                side.mixerChannel->getPanner()->setPanX(0.9f);
        // All changes are made on both sides before either runs, so that they land in the same
        // block.
        if (block == 8) {
            for (Side& side : sides_) {
                VstProcessChannel* unit = side.unit();
                switch (setUp.late) {
                case ChannelSetUp::kNone:
                    break;
                case ChannelSetUp::kFader:
                    unit->setVolume(0.5f);
                    break;
                case ChannelSetUp::kPan:
                    side.mixerChannel->getPanner()->setPanX(0.1f);
                    break;
                case ChannelSetUp::kSendOn:
                    sendSplitter(side, setUp)->setSendEnabled(0, true);
                    break;
                case ChannelSetUp::kPostMeterOn:
                    unit->getPostSplitter()->setMetering(true);
                    break;
                case ChannelSetUp::kMute:
                    unit->getPreSplitter()->muteRamp = true;
                    break;
                case ChannelSetUp::kSendLevel:
                    sendSplitter(side, setUp)->setSendLevel(0, 0.25f);
                    break;
                case ChannelSetUp::kSendOff:
                    sendSplitter(side, setUp)->setSendEnabled(0, false);
                    break;
                case ChannelSetUp::kInputGain:
                    // The input gain lies before the fused steps, so its ramp must not keep them
                    // apart; the set-up for it expects 11 fused blocks.
                    unit->getInputSplitter()->targetVolume = 0.5f;
                    break;
                case ChannelSetUp::kInputMeterOn:
                    unit->getInputSplitter()->setMetering(true);
                    break;
                }
            }
        }
        // Block 0 sets the band, block 5 switches the bypass on and block 8 off again. The
        // equaliser thus filters in blocks 0 to 4 and 8 to 11.
        if (setUp.eqFilters && (block == 0 || block == 5 || block == 8)) {
            for (Side& side : sides_) {
                auto* eq = static_cast<VstOpEQ*>(side.unit()->getEqPatcher()->getOperator());
                if (block == 0) {
                    eq->setBand(0, MEqBandFilter::kParametric1, true, 6.0f, 1000.0f, 1.0f);
                    eq->recalculateBands(0);
                }
                // Runs at block 0 too, where it makes sure that the bypass is off.
                eq->setParameter(block == 5 ? 1.0f : 0.0f, VstOpEQ::kTagBypass);
                ASSERT_EQ(eq->filtersNothing(), block == 5);
            }
        }
        // Must answer true in every block, for the silent set-ups as well, whose insert keeps the
        // channel awake.
        ASSERT_TRUE(sides_[0].unit()->process()) << "block " << block;
        runLinks(sides_[1]);
        for (Side& side : sides_) {
            // The busses are run by hand once both channels have delivered, as the root drives no
            // blocks here.
            side.output->process();
            side.effects->process();
        }
        for (int32_t c = 0; c < 2; ++c) {
            expectSameBits(sides_[0].output->getOutputs(0)[c], sides_[1].output->getOutputs(0)[c], "main output",
                           block);
            // Index 1 is the splitter's output for the send, as index 0 of the busses is their
            // main one.
            VstOpChannelSplitter* splitters[2] = {sendSplitter(sides_[0], setUp), sendSplitter(sides_[1], setUp)};
            expectSameBits(splitters[0]->getOutputs(1)[c], splitters[1]->getOutputs(1)[c], "send", block);
            // Taken every block, as the meter passes take them: each block's own peak, which a
            // block's meter that wrote nothing or too little would not match.
            EXPECT_EQ(sides_[0].unit()->getOutputSplitter()->getPeakCells().take(c),
                      sides_[1].unit()->getOutputSplitter()->getPeakCells().take(c))
                << "output meter in block " << block;
            EXPECT_EQ(sides_[0].unit()->getPostSplitter()->getPeakCells().take(c),
                      sides_[1].unit()->getPostSplitter()->getPeakCells().take(c))
                << "post-fader meter in block " << block;
            EXPECT_EQ(sides_[0].unit()->getInputSplitter()->getPeak(c), sides_[1].unit()->getInputSplitter()->getPeak(c))
                << "input meter in block " << block;
            // One sample per side and block is enough, the last one: over twelve blocks a channel
            // that sounds shows up.
            anySound = anySound || std::fabs(sides_[0].output->getOutputs(0)[c][kFrames - 1]) > 1e-6f;
        }
    }
    // The set-ups that pass sound to the output do: the comparison is not one of silences.
    EXPECT_EQ(anySound, !setUp.silent);
    // The insert's plug-in runs on both paths while its slot is on, on neither while it is off.
    for (const Side& side : sides_) {
        if (side.plugin) {
            // Covers both directions: calls must have been made when the slot is on and none when
            // it is off.
            EXPECT_EQ(side.plugin->countProcessCalls() > 0, setUp.insertOn == 1);
        }
    }
    // Muted, only the effects' anti-denormal offset is left.
    if (setUp.muted) {
        EXPECT_LT(std::fabs(sides_[0].output->getOutputs(0)[0][kFrames - 1]), 1e-9f);
    }
    // The links walked one by one never fuse: every fused pass, one per channel, is the
    // program's.
    EXPECT_EQ(counting_->twoGainCalls, 2 * setUp.fusedBlocks);
    // The built-in panner ran in every block on both paths (directly on the program's); a
    // plug-in panner in its place too.
    for (const Side& side : sides_) {
        if (side.pannerPlugin) {
            // One call for each of the twelve blocks, on both paths alike.
            EXPECT_EQ(side.pannerPlugin->countProcessCalls(), 12);
        } else {
            auto* panner = static_cast<VstOpEffect*>(side.unit()->getMainOutputPatcher()->getOperator());
            // Checked before anything is asked of the cast pointer, as the cast itself checks
            // nothing.
            ASSERT_TRUE(VstOpEffect::isEffect(panner));
            ASSERT_NE(panner->getDirectPanner(), nullptr);
            EXPECT_EQ(panner->getDirectPanner()->countProcessCalls(), 12);
        }
    }
}

// The fused counts follow from twelve blocks. The send's start takes the first, leaving 11; moves
// in blocks 3, 4 and 6 leave 8; the edge samples in blocks 2 and 9 leave 9. A mute at block 2
// leaves block 1 alone. A ramp in block 8 leaves 10, while a mute or post-fader meter from block 8
// on leaves blocks 1 to 7. With the send off at first, block 0 fuses too and only block 8 is lost,
// so 11 again.
INSTANTIATE_TEST_SUITE_P(
    SetUps, VstProcessChannelProgramTest,
    ::testing::Values(ChannelSetUp{"balance", VstCtrlPanner::kStereoBalance, false, false, false, -1, false},
                      ChannelSetUp{"dual", VstCtrlPanner::kStereoDual, false, false, false, -1, false},
                      ChannelSetUp{"combined", VstCtrlPanner::kStereoCombined, false, true, false, -1, false},
                      ChannelSetUp{"pannerBypassed", VstCtrlPanner::kStereoCombined, true, false, false, -1, false},
                      ChannelSetUp{"postFaderSend", VstCtrlPanner::kStereoBalance, false, true, false, -1, false},
                      ChannelSetUp{"muted", VstCtrlPanner::kStereoBalance, false, false, true, -1, false},
                      ChannelSetUp{"insertOn", VstCtrlPanner::kStereoBalance, false, true, false, 1, false},
                      ChannelSetUp{"insertBypassed", VstCtrlPanner::kStereoDual, false, false, false, 0, false},
                      ChannelSetUp{"silentInput", VstCtrlPanner::kStereoBalance, false, false, false, 1, true},
                      ChannelSetUp{"outputDelay", VstCtrlPanner::kStereoDual, false, true, false, -1, false, 5},
                      ChannelSetUp{"silentInputWithOutputDelay", VstCtrlPanner::kStereoBalance, false, false, false,
                                   1, true, kFrames + 3},
                      // Without a post-fader meter the balance blocks fuse, at any position and
                      // through moves of the fader and the pan.
                      ChannelSetUp{"fusedBalance", VstCtrlPanner::kStereoBalance, false, false, false, -1, false, 0,
                                   false, 0.3f, false, false, 11},
                      ChannelSetUp{"fusedHardLeft", VstCtrlPanner::kStereoBalance, false, false, false, -1, false, 0,
                                   false, 0.0f, false, false, 11},
                      ChannelSetUp{"fusedCentre", VstCtrlPanner::kStereoBalance, false, false, false, -1, false, 0,
                                   false, 0.5f, false, false, 11},
                      ChannelSetUp{"fusedHardRight", VstCtrlPanner::kStereoBalance, false, false, false, 1, false, 0,
                                   false, 1.0f, false, false, 11},
                      ChannelSetUp{"fusedThroughMoves", VstCtrlPanner::kStereoBalance, false, false, false, -1, false,
                                   0, false, 0.3f, false, true, 8},
                      ChannelSetUp{"fusedBehindAFilteringEqualiser", VstCtrlPanner::kStereoBalance, false, false,
                                   false, -1, false, 0, false, 0.3f, false, false, 11, true},
                      ChannelSetUp{"fusedAroundProtectedBlocks", VstCtrlPanner::kStereoBalance, false, false, false,
                                   -1, false, 0, false, 0.3f, false, false, 9, false, true},
                      ChannelSetUp{"fusedWithOutputDelay", VstCtrlPanner::kStereoBalance, false, false, false, -1,
                                   false, 7, false, 0.7f, false, true, 8},
                      // What reads between the fader and the panner, another routing, a mute or
                      // a plug-in panner keeps the steps apart.
                      ChannelSetUp{"unfusedPostFaderSend", VstCtrlPanner::kStereoBalance, false, true, false, -1,
                                   false, 0, false, 0.3f, false, true, 0},
                      ChannelSetUp{"unfusedDual", VstCtrlPanner::kStereoDual, false, false, false, -1, false, 0, false,
                                   0.3f, false, true, 0},
                      ChannelSetUp{"mutedStopsFusing", VstCtrlPanner::kStereoBalance, false, false, true, -1, false, 0,
                                   false, 0.3f, false, false, 1},
                      ChannelSetUp{"unfusedPlugInPanner", VstCtrlPanner::kStereoBalance, false, false, false, -1,
                                   false, 0, false, 0.3f, true, true, 0},
                      // After steady fused blocks one change lands in the very block it is made:
                      // a ramp or a new send, meter or mute keeps that block and the rest apart.
                      ChannelSetUp{"steadyThenFader", VstCtrlPanner::kStereoBalance, false, false, false, -1, false,
                                   0, false, 0.3f, false, false, 10, false, false, ChannelSetUp::kFader},
                      ChannelSetUp{"steadyThenPan", VstCtrlPanner::kStereoBalance, false, false, false, -1, false, 0,
                                   false, 0.3f, false, false, 10, false, false, ChannelSetUp::kPan},
                      ChannelSetUp{"steadyThenSendOn", VstCtrlPanner::kStereoBalance, false, false, false, -1, false,
                                   0, false, 0.3f, false, false, 11, false, false, ChannelSetUp::kSendOn},
                      ChannelSetUp{"steadyThenPostMeterOn", VstCtrlPanner::kStereoBalance, false, false, false, -1,
                                   false, 0, false, 0.3f, false, false, 7, false, false, ChannelSetUp::kPostMeterOn},
                      ChannelSetUp{"steadyThenMute", VstCtrlPanner::kStereoBalance, false, false, false, -1, false, 0,
                                   false, 0.3f, false, false, 7, false, false, ChannelSetUp::kMute},
                      ChannelSetUp{"steadyThenSendLevel", VstCtrlPanner::kStereoBalance, false, false, false, -1,
                                   false, 0, false, 0.3f, false, false, 10, false, false, ChannelSetUp::kSendLevel},
                      ChannelSetUp{"steadyThenSendOff", VstCtrlPanner::kStereoBalance, false, false, false, -1,
                                   false, 0, false, 0.3f, false, false, 10, false, false, ChannelSetUp::kSendOff},
                      ChannelSetUp{"steadyThenInputGain", VstCtrlPanner::kStereoBalance, false, false, false, -1,
                                   false, 0, false, 0.3f, false, false, 11, false, false, ChannelSetUp::kInputGain},
                      ChannelSetUp{"steadyThenInputMeterOn", VstCtrlPanner::kStereoBalance, false, false, false, -1,
                                   false, 0, false, 0.3f, false, false, 11, false, false,
                                   ChannelSetUp::kInputMeterOn}),
    [](const ::testing::TestParamInfo<ChannelSetUp>& info) { return std::string(info.param.name); });

TEST(VstProcessChannelPreferences, SilenceFlagsAreAPreferenceOfTheVstPlugInsPage)
{
    // Removes a stored value before the manager is made, so that the 1 read below is the default;
    // the same call at the end leaves nothing behind for other tests.
    FDefaultPool::instance().removeSection("VST", 0);
    auto manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    ASSERT_TRUE(addChannelPreferences(*manager));
    // The path is read up to the null that ends it: page group, page and entry.
    const char16_t* path[] = {u"VST", u"Plug-ins", u"Activate Silence Flags", nullptr};
    auto* preference = static_cast<GPreferenceValue*>(manager->findObject(path));
    ASSERT_NE(preference, nullptr);
    EXPECT_EQ(preference->getValue()->getInt(), 1);
    // Edited and applied as the dialog does.
    for (int32_t on : {0, 1}) {
        // The edit value is asked for once the editor exists, and the row is held until the edit
        // has ended.
        IPtr<UView> row = IPtr<UView>::adopt(preference->createEditor(URect()));
        ASSERT_NE(preference->getEditValue(), nullptr);
        preference->getEditValue()->setInt(on, true);
        preference->applyEdit();
        preference->endEdit();
        // Applying the edit must reach the channels' shared flag, not the stored value alone.
        EXPECT_EQ(VstProcessChannel::areSilenceFlagsActive(), on == 1);
    }
    EXPECT_EQ(preference->getKey(), String("ActivateSilenceFlags"));
    FDefaultPool::instance().removeSection("VST", 0);
}

TEST(VSTChannelUnit, TheMixerChannelMakesItsUnitOnceAndRoutesThroughIt)
{
    auto channel = IPtr<VSTAudioChannel>::adopt(new VSTAudioChannel("Audio 01", nullptr, nullptr));
    EXPECT_NE(channel->getProcessUnit(), nullptr);
    // Without an input bus set, the channel's track serves as its bus.
    EXPECT_EQ(channel->getChannelBus(), channel->getTrack());
    EXPECT_EQ(channel->getOutputBus(), nullptr);
    // The unit was already made with the channel. A second request answers false and leaves the
    // first one in place, as the pointers below show.
    EXPECT_FALSE(channel->createProcessUnit());
    VstProcessChannel* unit = channel->getProcessUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_STREQ(unit->getName().text8(), "Audio 01");
    EXPECT_EQ(unit->getMixerChannel(), channel.get());

    auto input = IPtr<VstOpBus>::adopt(new VstOpBus("in"));
    auto output = IPtr<VstOpBus>::adopt(new VstOpBus("out"));
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    input->setArrangements(&stereo, &stereo);
    output->setArrangements(&stereo, &stereo);
    // An input bus takes the track's place as the channel's bus, and the output bus reaches the
    // unit, which then counts as a source of it.
    channel->setInputBus(input);
    channel->setOutputBus(output);
    EXPECT_EQ(channel->getChannelBus(), input.get());
    EXPECT_EQ(channel->getOutputBus(), output.get());
    EXPECT_EQ(output->countSources(), 1);
    // Both busses end with this test, so the channel lets go of them first.
    channel->setOutputBus(nullptr);
    channel->setInputBus(nullptr);
    EXPECT_EQ(output->countSources(), 0);
    // Clearing the input bus leaves the channel without one; it does not fall back to the track it
    // began with.
    EXPECT_EQ(channel->getChannelBus(), nullptr);
}

} // namespace
} // namespace vorn
