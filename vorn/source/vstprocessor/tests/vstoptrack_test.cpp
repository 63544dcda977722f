// Tests of VstOpTrack: playback, monitored input with its channel mapping, the fades at every
// change of source, the stopped clock, direct monitoring and the bad-number guard.
#include "vstprocessor/vstoptrack.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/iaudioplaybackstream.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"

#include "audio/primitives/optaudioprimitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vorn {
namespace {

using testing::TestRoot;

// Runs a track one block at a time against a stream of constant samples and recorder buffers of
// other constants, so a sample's value tells both its source and the fade gain on it. The fixture
// prepares shared buffers, pool and root, and its helpers configure an operator fully before
// allocating its buffers and starting the track. Tests then request a change, call process() and
// read the output buffers. Most requests show up only in the next processed block, so the number
// and order of process() calls is part of what is asserted.
constexpr int32_t kFrames = 64;
constexpr int32_t kRamp = 32;

// Fills the requested channels with one value and counts the pulls, which lets a test tell a track
// that did not read from one that read silence.
class ConstantStream : public IAudioPlaybackStream
{
public:
    bool pullSamples(int64_t start, int64_t end, int16_t channelCount, float* const* buffers) override
    {
        ++calls;
        for (int16_t c = 0; c < channelCount; ++c)
            std::fill(buffers[c], buffers[c] + (end - start), value);
        if (lastSample)
            buffers[0][end - start - 1] = *lastSample;
        return true;
    }
    float value = 0.5f;
    // Borrowed, not owned: the float must live as long as blocks are pulled. It replaces just the
    // final frame of channel 0, so a test can see whether one bad sample affects the rest of the
    // block and the other channel.
    const float* lastSample = nullptr;
    int32_t calls = 0;
};

ASpeakerArrangement ofType(int32_t type)
{
    ASpeakerArrangement arrangement;
    arrangement.setArrangementType(type);
    return arrangement;
}

class VstOpTrackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Allocated for 64 frames, so no test may configure a larger block without raising
        // kFrames.
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
        // Whether a track reads depends on the process's engine clock: it starts stopped, whatever
        // an earlier test left running.
        VstProcessTimer::getInstance()->reset();
        installOptAudioprimitives();
        pool_ = IPtr<ABufferPool>::adopt(new ABufferPool());
        root_ = IPtr<TestRoot>::adopt(new TestRoot());
    }
    void TearDown() override
    {
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
    }

    // One arrangement serves input and output. prepareBuffers comes last, after the arrangement,
    // block size and slot count it prepares for have been set.
    void configure(VstOperator* op, const ASpeakerArrangement& arrangement, int32_t frames = kFrames,
                   int32_t ramp = kRamp)
    {
        ASpeakerArrangement copy;
        copy.assign(arrangement);
        op->setRoot(root_);
        op->setArrangements(&copy, &copy);
        op->setSampleRate(48000.0);
        op->setBlockSize(frames, ramp);
        op->setSlotCount(1);
        op->prepareBuffers(pool_);
    }

    // Tracks made in one test share stream_, and with it the call counter. Mode 2 makes the track
    // read although SetUp left the clock stopped; with mode 0 process() would return false.
    IPtr<VstOpTrack> track(const ASpeakerArrangement& arrangement, VstOpRecorder* recorder = nullptr,
                           int32_t frames = kFrames, int32_t ramp = kRamp)
    {
        auto made = IPtr<VstOpTrack>::adopt(new VstOpTrack("Track", &stream_, recorder));
        configure(made, arrangement, frames, ramp);
        made->setPlayWhileStopped(2);
        made->start();
        return made;
    }

    // Gives each value to one channel in order, after configure because the buffers must exist by
    // then. Values beyond the last channel are dropped through the null check: a mono recorder
    // given 0.1 and 0.2 holds 0.1 only. The recorder itself is not processed in these tests, so
    // the constants stay in place.
    IPtr<VstOpRecorder> recorder(const ASpeakerArrangement& arrangement, std::initializer_list<float> values)
    {
        auto made = IPtr<VstOpRecorder>::adopt(new VstOpRecorder("recorder bus", kVstBusRecorder, true));
        configure(made, arrangement);
        int32_t c = 0;
        for (float value : values) {
            if (float* buffer = made->getChannelBuffer(c++))
                std::fill(buffer, buffer + kFrames, value);
        }
        return made;
    }

    IPtr<ABufferPool> pool_;
    IPtr<TestRoot> root_;
    // Tracks receive its address. They are locals of the test bodies and are gone before the
    // fixture's members.
    ConstantStream stream_;
};

// The recorder's blocks are the live input: they keep the project position of the block that
// captured them, whatever offset the track plays at.
TEST_F(VstOpTrackTest, CompensationPlaysTheTrackEarlierAndItsRecorderStampsItsBlocksWithoutTheOffset)
{
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    IPtr<VstOpRecorder> input = recorder(stereo, {0.5f, 0.5f});
    IPtr<VstOpTrack> source = track(stereo, input);
    VstLatencyPassContext context;
    context.startOffset = 480;
    source->compensateDelay(context);
    EXPECT_EQ(source->getDelayValue(), 480);
    EXPECT_EQ(source->getInputLatency(), 480);
    EXPECT_EQ(source->getTimeOffsetSamples(), 480);
    EXPECT_EQ(input->getDelayValue(), input->getLatencySamples());
    EXPECT_EQ(input->getTimeOffsetSamples(), input->getLatencySamples());
    source->resetDelayCompensation();
    EXPECT_EQ(source->getTimeOffsetSamples(), 0);
    // A negative start offset is clamped: -5 gives a delay of 0.
    context.startOffset = -5;
    source->compensateDelay(context);
    EXPECT_EQ(source->getDelayValue(), 0);
}

TEST_F(VstOpTrackTest, AnotherRecorderWhileTheEngineRunsRestartsItWithTheNewOrder)
{
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    IPtr<VstOpRecorder> input = recorder(stereo, {0.5f, 0.5f});
    IPtr<VstOpTrack> source = track(stereo);
    // The unit is a probe: its process count shows whether the root really runs blocks after a
    // restart. The track is not a child here and knows the root only through configure.
    auto unit = IPtr<testing::TestUnit>::adopt(new testing::TestUnit("unit"));
    root_->addChild(unit);
    root_->setBlockSize(kFrames, kRamp);
    root_->resumeProcessing();
    ASSERT_FALSE(root_->isStopped());
    // Covers both directions, attaching a recorder and then removing it. The cast gives the list a
    // single element type, which a bare nullptr would prevent.
    for (VstOpRecorder* next : {input.get(), static_cast<VstOpRecorder*>(nullptr)}) {
        source->setRecorder(next);
        EXPECT_FALSE(root_->isStopped()) << (next != nullptr);
        EXPECT_EQ(root_->getPendingRestarts(), 0) << (next != nullptr);
        EXPECT_FALSE(root_->isGraphChanged()) << "the restart ran the latency pass";
        const int32_t before = unit->processCount.load();
        root_->processBuffer(0, 0);
        EXPECT_EQ(unit->processCount.load(), before + 1) << "blocks run again";
    }
    root_->stopProcessing();
    root_->removeChild(unit);
}

TEST_F(VstOpTrackTest, DirectMonitoringReachesTheSwitchThroughTheMonitorInterface)
{
    ASpeakerArrangement stereo = ofType(ASpeakerArrangement::kStereo);
    IPtr<VstOpRecorder> input = recorder(stereo, {0.25f, 0.25f});
    IPtr<VstOpTrack> source = track(stereo, input);
    IPtr<INativeMonitor> monitor = queryInterface<INativeMonitor>(static_cast<CmObject*>(source.get()));
    ASSERT_TRUE(monitor);
    // The interface returns the switch's latency in seconds, here 32 / 48000, about 0.67 ms. The
    // monitoring state itself is checked after a processed block.
    EXPECT_DOUBLE_EQ(monitor->setMonitoring(true), kRamp / 48000.0);
    ASSERT_TRUE(source->process());
    EXPECT_TRUE(source->isMonitoring());
    monitor->setMonitoring(false);
    ASSERT_TRUE(source->process());
    EXPECT_FALSE(source->isMonitoring());
}

// A switch takes two blocks, so the sources do not overlap: the first fades the old one out, the
// second fades the new one in.
TEST_F(VstOpTrackTest, MonitoringSwitchFadesThePlaybackOutAndTheInputIn)
{
    ASpeakerArrangement stereo = ofType(ASpeakerArrangement::kStereo);
    IPtr<VstOpRecorder> input = recorder(stereo, {0.25f, 0.25f});
    IPtr<VstOpTrack> source = track(stereo, input);
    EXPECT_EQ(source->getBusType(), kVstBusTrack);
    EXPECT_EQ(source->countSources(), 1);
    // Fetched once and read after several blocks, which relies on the output buffer staying at the
    // same address between them.
    float* left = source->getOutputs(0)[0];

    ASSERT_TRUE(source->process());
    EXPECT_EQ(left[0], 0.5f);
    source->setMonitoring(true);
    ASSERT_TRUE(source->process());
    // The gain falls from the first sample and reaches zero on the last of the ramp: sample 0 is
    // 0.5 * 31/32 = 0.484375, sample 31 is 0. The other 32 frames stay silent.
    for (int32_t k = 0; k < kRamp; ++k)
        ASSERT_FLOAT_EQ(left[k], 0.5f * (1.0f - static_cast<float>(k + 1) / kRamp)) << k;
    EXPECT_EQ(left[kFrames - 1], 0.0f);
    EXPECT_TRUE(source->isMonitoring());
    ASSERT_TRUE(source->process());
    EXPECT_FLOAT_EQ(left[0], 0.25f / kRamp);
    EXPECT_FLOAT_EQ(left[kFrames - 1], 0.25f);
    ASSERT_TRUE(source->process());
    EXPECT_EQ(left[0], 0.25f);
    EXPECT_DOUBLE_EQ(source->getMonitoringLatency(), kRamp / 48000.0);

    source->setDirectMonitoring(true);
    EXPECT_FALSE(source->process());
}

TEST_F(VstOpTrackTest, NarrowInputsRepeatAcrossTheTracksChannels)
{
    struct Case
    {
        int32_t recorderType;
        int32_t trackType;
        std::vector<float> expected;
    };
    // A stereo input fills the first four of six channels as two pairs, and the last two stay
    // silent.
    const Case cases[] = {
        {ASpeakerArrangement::kMono, ASpeakerArrangement::kStereo, {0.1f, 0.1f}},
        {ASpeakerArrangement::kStereo, ASpeakerArrangement::k51, {0.1f, 0.2f, 0.1f, 0.2f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        IPtr<VstOpRecorder> input = recorder(ofType(c.recorderType), {0.1f, 0.2f});
        IPtr<VstOpTrack> source = track(ofType(c.trackType), input);
        // Requested before start(), so the first block already carries the input instead of fading
        // the playback out. The last frame is compared because it lies beyond any ramp.
        source->setMonitoringRequested(true);
        source->start();
        ASSERT_TRUE(source->process());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(source->getOutputs(0)[i][kFrames - 1], c.expected[i]) << c.trackType << " " << i;
    }
}

TEST_F(VstOpTrackTest, StoppedClockReadsOnlyWhenPlayingWhileStopped)
{
    IPtr<VstOpTrack> source = track(ofType(ASpeakerArrangement::kStereo));
    source->setPlayWhileStopped(0);
    EXPECT_FALSE(source->process());
    EXPECT_EQ(stream_.calls, 0);
    source->setPlayWhileStopped(2);
    EXPECT_TRUE(source->process());
    EXPECT_EQ(stream_.calls, 1);

    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    stream_.lastSample = &notANumber;
    EXPECT_TRUE(source->process());
    EXPECT_EQ(source->getOutputs(0)[0][kFrames - 1], 0.0f);
    // The NaN sat in channel 0 at the end, yet channel 1 is silent from its start: the guard
    // clears the whole block, while process() still returns true.
    EXPECT_EQ(source->getOutputs(0)[1][0], 0.0f);

    const float tiny = std::numeric_limits<float>::denorm_min();
    stream_.lastSample = &tiny;
    EXPECT_TRUE(source->process());
    // In float, 0.5f + 1e-10f rounds to 0.5f, so this shows that a subnormal sample, unlike a NaN,
    // leaves the block at its level.
    EXPECT_FLOAT_EQ(source->getOutputs(0)[1][0], 0.5f + 1e-10f);

    source->setStream(nullptr);
    EXPECT_FALSE(source->process());
}

// A track played ahead of the clock's start is silent before the start, by the clock as the
// block began: a locate that a unit earlier in the block makes reaches the track at the next
// block, not halfway through this one.
TEST_F(VstOpTrackTest, ALocateEarlierInTheBlockKeepsTheSilenceBeforeTheStart)
{
    IPtr<VstOpTrack> source = track(ofType(ASpeakerArrangement::kStereo));
    source->setTimeOffset(-16);
    // Must fall inside the block so that both the silent and the sounding part are seen. An offset
    // of exactly -16 gives 16 silent frames, then 48 of 0.5.
    const int64_t ahead = -source->getTimeOffsetSamples();
    ASSERT_GT(ahead, 0);
    ASSERT_LT(ahead, kFrames);
    VstProcessTimer* clock = VstProcessTimer::getInstance();
    clock->setReference(0.0, 0.0);
    clock->advance(0, 0, kFrames);
    ASSERT_TRUE(clock->isRunning());
    ASSERT_EQ(clock->getStartPosition(), 0);
    // The block begins as the root begins one: its clock held, then the locate inside it.
    VstProcessContext::BlockClock began;
    began.timer = clock->readState();
    // The clock is held before the locate. A track reading the live clock would find it at 44100,
    // past the start, and have no reason for silence.
    root_->getProcessContext().holdBlockClock(began);
    root_->setInProcess(true);
    clock->stopAt(44100);
    clock->setSamplePosition(44100);
    ASSERT_TRUE(source->process());
    root_->setInProcess(false);
    for (int32_t c = 0; c < 2; ++c) {
        const float* out = source->getOutputs(0)[c];
        for (int64_t i = 0; i < kFrames; ++i)
            ASSERT_EQ(out[i], i < ahead ? 0.0f : 0.5f) << "channel " << c << ", frame " << i;
    }
    // The clock is shared by the process. If an assertion returns before this line, the reset in
    // the next SetUp covers it.
    clock->reset();
}

TEST_F(VstOpTrackTest, MutingAndUnmutingFadeOutThenBackIn)
{
    IPtr<VstOpTrack> source = track(ofType(ASpeakerArrangement::kMono));
    float* out = source->getOutputs(0)[0];
    ASSERT_TRUE(source->process());
    source->setPlaybackMuteRequested(true);
    ASSERT_TRUE(source->process());
    EXPECT_EQ(out[kFrames - 1], 0.0f);
    EXPECT_TRUE(source->isPlaybackMuted());
    EXPECT_FALSE(source->process());
    source->setPlaybackMuteRequested(false);
    // Unmuting costs one more silent block: this call clears the muted state but still returns
    // false, and the next block fades in from 0.5 / 32.
    EXPECT_FALSE(source->process());
    EXPECT_FALSE(source->isPlaybackMuted());
    ASSERT_TRUE(source->process());
    EXPECT_FLOAT_EQ(out[0], 0.5f / kRamp);
    EXPECT_EQ(out[kFrames - 1], 0.5f);
}

TEST_F(VstOpTrackTest, FadeOutEndsInSilenceAtEveryBlockSizeTheRootRamps)
{
    // The root's ramp is 5 ms at most, a multiple of 4 and never longer than the block: blocks of
    // fewer than 4 samples have none, and their fade-out block is silent from its first sample.
    for (const int32_t frames : {1, 2, 3, 7, 64}) {
        for (const double rate : {8000.0, 48000.0}) {
            // By that rule 7 frames allow a ramp of at most 4. With 64 frames, 5 ms is 40 frames
            // at 8000 Hz, but 240 at 48000 Hz, where the block length is the limit.
            const int32_t ramp = VstProcessRoot::computeRampFrames(frames, rate);
            IPtr<VstOpTrack> source = track(ofType(ASpeakerArrangement::kMono), nullptr, frames, ramp);
            const float* out = source->getOutputs(0)[0];
            ASSERT_TRUE(source->process());
            ASSERT_EQ(out[frames - 1], 0.5f) << frames;
            source->setPlaybackMuteRequested(true);
            ASSERT_TRUE(source->process());
            for (int32_t k = 0; k < frames; ++k) {
                // With 7 frames and a ramp of 4 the samples are 0.375, 0.25, 0.125 and then zeros.
                // The comparison with ramp also keeps a ramp of 0 out of the division.
                const float expected = k < ramp ? 0.5f * (1.0f - static_cast<float>(k + 1) / ramp) : 0.0f;
                EXPECT_NEAR(out[k], expected, 1e-6f) << frames << " frames at " << rate << " Hz, sample " << k;
            }
            EXPECT_TRUE(source->isPlaybackMuted());
            source->setPlaybackMuteRequested(false);
            EXPECT_FALSE(source->process());
            ASSERT_TRUE(source->process());
            // Without a ramp the playback returns at full level at once. With one, the gain is (k
            // + 1) / ramp, so the last frame is at full level even when the ramp fills the block.
            EXPECT_FLOAT_EQ(out[0], ramp > 0 ? 0.5f / ramp : 0.5f) << frames << " frames at " << rate << " Hz";
            EXPECT_FLOAT_EQ(out[frames - 1], 0.5f) << frames;
        }
    }
}

} // namespace
} // namespace vorn
