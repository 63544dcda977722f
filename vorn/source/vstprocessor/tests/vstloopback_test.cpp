// A loopback through a device that reports its latencies: a track's sample and the metronome's
// click at one project position leave the device together, and a second track recording the
// device's input places the looped sample at that position on the time line, as a take of a
// group the track plays through places the sample, whatever the block size, the device's
// latencies and the latencies of plug-ins on the track and the group; a track monitoring that
// group hands its copy to the device where the tap and the compensation place it.
#include "vstprocessor/iaudioplaybackstream.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/tests/deviceporttesting.h"
#include "vstprocessor/vstaudioclick.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstopvelkorbus.h"

#include "devices/pdevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vorn {
namespace {

using testing::DevicePort;
using testing::TestRoot;

constexpr double kRate = 48000.0;
constexpr int64_t kPosition = 6000;

// One sample of 1.0 at the project position on the right side; silence elsewhere.
class OneSampleStream : public IAudioPlaybackStream
{
public:
    bool pullSamples(int64_t start, int64_t end, int16_t channelCount, float* const* buffers) override
    {
        for (int16_t c = 0; c < channelCount; ++c)
            std::fill(buffers[c], buffers[c] + (end - start), 0.0f);
        if (channelCount > 1 && kPosition >= start && kPosition < end)
            buffers[1][kPosition - start] = 1.0f;
        return true;
    }
};

// A recorder whose ring length the test sets, there being no engine device.
class LoopRecorder : public VstOpRecorder
{
public:
    LoopRecorder() : VstOpRecorder("recorder bus", kVstBusRecorder, true) {}
    void setRingFrames(int32_t frames)
    {
        wantedFrames_ = frames;
        resizeRing();
    }
};

// A latent plug-in that keeps its channel awake, as a switched-on insert does.
class AwakeDelayingPanner : public testing::DelayingPanner
{
public:
    using DelayingPanner::DelayingPanner;
    bool isAlwaysProcessWanted() override { return true; }
};

struct Loop
{
    int32_t frames;
    int32_t outputLatency;
    int32_t inputLatency;
    int32_t pluginLatency;
};

class LoopbackTest : public ::testing::TestWithParam<Loop>
{
protected:
    void SetUp() override
    {
        const Loop loop = GetParam();
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(loop.frames));
        VstProcessTimer::getInstance()->reset();
        installOptAudioprimitives();
        installOptChannelSplitter();
        installOptAudioDSP();
        VstAudioClick::setInstance(click_);
        device_ = IPtr<PDevice>::adopt(new PDevice("Card", "Card"));
        root_ = IPtr<TestRoot>::adopt(new TestRoot());
        root_->setSampleRate(kRate);
        root_->setBlockSize(loop.frames, VstProcessRoot::computeRampFrames(loop.frames, kRate));
    }
    void TearDown() override
    {
        root_->stopProcessing();
        for (const auto& channel : channels_) {
            channel->setOutputBus(nullptr);
            channel->setSource(nullptr);
        }
        channels_.clear();
        root_ = nullptr;
        device_ = nullptr;
        VstAudioClick::setInstance(nullptr);
        releaseOptAudioDSP();
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
    }

    DevicePort* port(const char* name, int32_t speaker, bool deviceOutput, int32_t latency)
    {
        auto* made = new DevicePort(device_, name, speaker, !deviceOutput, GetParam().frames);
        made->latency = latency;
        if (deviceOutput)
            device_->addOutput(made, true);
        else
            device_->addInput(made, true);
        return made;
    }

    VstProcessChannel* addChannel(VstOpBus* source, VstOperator* panner, VstOpBus* destination)
    {
        auto channel = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, panner, 0));
        root_->addChild(channel);
        channel->setSource(source);
        channel->setOutputBus(destination);
        channels_.push_back(channel);
        return channel;
    }

    // The device's stereo output bus with the click, its input bus feeding the recorder through
    // an input channel, a playing track with a latent plug-in and a track recording the input.
    // With a group latency, the playing track plays into a group channel with a plug-in of that
    // latency, whose record tap feeds a bus recorder that a third track records from.
    void build(int32_t groupLatency = -1)
    {
        const Loop loop = GetParam();
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        output_ = IPtr<VstProcessVelkorOutputs>::adopt(new VstProcessVelkorOutputs("Stereo Out", false));
        auto* out = static_cast<VstOpVelkorOutputBus*>(output_->getOperator());
        out->setArrangements(&stereo, &stereo);
        out->setClickEnabled(true);
        // The click on the left side alone, the track's sample on the right.
        out->setClickGains(1.0f, 0.0f);
        input_ = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus("Stereo In"));
        input_->setArrangements(&stereo, &stereo);
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t speaker = stereo.getSpeakerType(i);
            sinks_.push_back(port(i == 0 ? "in 1" : "in 2", speaker, false, loop.outputLatency));
            returns_.push_back(port(i == 0 ? "out 1" : "out 2", speaker, true, loop.inputLatency));
            ASSERT_TRUE(out->getPin(i)->connect(sinks_.back()));
            ASSERT_TRUE(input_->getPin(i)->connect(returns_.back()));
        }
        // Without the mixer the recorder's unit has no targets and takes part in the pass on its
        // own; added first, it does so before the recording track hands it its part.
        recorder_ = IPtr<LoopRecorder>::adopt(new LoopRecorder());
        recorder_->setArrangements(&stereo, &stereo);
        recorderUnit_ = IPtr<VstProcessBus>::adopt(new VstProcessBus("recorder"));
        recorderUnit_->setOperator(recorder_);
        root_->addChild(recorderUnit_);
        recorder_->setSampleRate(kRate);
        recorder_->setBlockSize(loop.frames, VstProcessRoot::computeRampFrames(loop.frames, kRate));
        recorder_->setRingFrames(1 << 16);
        addChannel(input_, nullptr, recorder_);
        root_->addChild(output_);
        // The channels play into the output channel's bus, whose channel alone feeds the device's
        // output bus, as the mixer's output channel does.
        outputMix_ = IPtr<VstOpBus>::adopt(new VstOpBus("Stereo Out mix"));
        outputMix_->setArrangements(&stereo, &stereo);
        addChannel(outputMix_, nullptr, out);
        playing_ = IPtr<VstOpTrack>::adopt(new VstOpTrack("played", &stream_, nullptr));
        playing_->setArrangements(&stereo, &stereo);
        plugin_ = IPtr<testing::DelayingPanner>::adopt(new testing::DelayingPanner(loop.pluginLatency));
        VstOpBus* playedInto = outputMix_;
        if (groupLatency >= 0) {
            groupBus_ = IPtr<VstOpBus>::adopt(new VstOpBus("group in"));
            groupBus_->setArrangements(&stereo, &stereo);
            groupPlugin_ = IPtr<AwakeDelayingPanner>::adopt(new AwakeDelayingPanner(groupLatency));
            auto group = IPtr<VstProcessChannel>::adopt(
                new VstProcessChannel(nullptr, nullptr, nullptr, nullptr, groupPlugin_, false, true, nullptr, nullptr));
            root_->addChild(group);
            group->setSource(groupBus_);
            group->setOutputBus(outputMix_);
            channels_.push_back(group);
            busRecorder_ = IPtr<LoopRecorder>::adopt(new LoopRecorder());
            busRecorder_->setArrangements(&stereo, &stereo);
            busRecorderUnit_ = IPtr<VstProcessBusRecorder>::adopt(new VstProcessBusRecorder("bus recorder"));
            busRecorderUnit_->setOperator(busRecorder_);
            busRecorder_->setEnabled(false);
            root_->addChild(busRecorderUnit_);
            busRecorder_->setSampleRate(kRate);
            busRecorder_->setBlockSize(loop.frames, VstProcessRoot::computeRampFrames(loop.frames, kRate));
            busRecorder_->setRingFrames(1 << 16);
            group->setRecordTapTarget(busRecorder_);
            bouncing_ = IPtr<VstOpTrack>::adopt(new VstOpTrack("bouncing", nullptr, busRecorder_));
            bouncing_->setArrangements(&stereo, &stereo);
            bouncingChannel_ = addChannel(bouncing_, nullptr, outputMix_);
            playedInto = groupBus_;
        }
        addChannel(playing_, plugin_, playedInto);
        recording_ = IPtr<VstOpTrack>::adopt(new VstOpTrack("recording", nullptr, recorder_));
        recording_->setArrangements(&stereo, &stereo);
        addChannel(recording_, nullptr, outputMix_);
        if (busRecorderUnit_) {
            ASSERT_EQ(busRecorderUnit_->startRecording(), 1);
        }
        root_->requestRestart();
        root_->processPendingRestarts();
        ASSERT_FALSE(root_->isStopped());
    }

    // Runs offline blocks from project position 0 until well past the position, the device
    // looping what it is handed at its output back to its input after both latencies; answers
    // the two sides of what it was handed.
    void run(std::vector<float>& left, std::vector<float>& right)
    {
        const Loop loop = GetParam();
        const int64_t loopFrames = int64_t(loop.outputLatency) + loop.inputLatency;
        // A device hands back nothing of a buffer before it has played it.
        ASSERT_GE(loopFrames, loop.frames);
        const int64_t blocks = (kPosition + 4 * (loopFrames + loop.pluginLatency)) / loop.frames + 4;
        root_->setOfflineMode(true);
        root_->setOfflinePosition(0);
        root_->processPendingRestarts();
        ASSERT_FALSE(root_->isStopped());
        click_->queuePlayClick(false, kPosition);
        left.assign(size_t(blocks * loop.frames), 0.0f);
        right.assign(size_t(blocks * loop.frames), 0.0f);
        for (int64_t b = 0; b < blocks; ++b) {
            const int64_t first = b * loop.frames;
            for (int32_t i = 0; i < loop.frames; ++i) {
                const int64_t from = first + i - loopFrames;
                returns_[0]->buffer[size_t(i)] = from < 0 ? 0.0f : left[size_t(from)];
                returns_[1]->buffer[size_t(i)] = from < 0 ? 0.0f : right[size_t(from)];
            }
            std::fill(sinks_[0]->buffer.begin(), sinks_[0]->buffer.end(), 0.0f);
            std::fill(sinks_[1]->buffer.begin(), sinks_[1]->buffer.end(), 0.0f);
            ASSERT_TRUE(root_->processOffline());
            std::copy(sinks_[0]->buffer.begin(), sinks_[0]->buffer.end(), left.begin() + first);
            std::copy(sinks_[1]->buffer.begin(), sinks_[1]->buffer.end(), right.begin() + first);
        }
        root_->setOfflineMode(false);
    }

    // The project position at which a take recorded now places what its input captured at the
    // engine position: a take starting at a project position reads the ring from that position
    // plus the record latency (the input's) plus the recorder's song offset.
    int64_t placedAt(int64_t captured)
    {
        int64_t offset = 0;
        EXPECT_TRUE(recorder_->getSongOffset(offset));
        return captured - input_->getLatencySamples() - offset;
    }

    IPtr<VstAudioClick> click_ = IPtr<VstAudioClick>::adopt(new VstAudioClick());
    IPtr<PDevice> device_;
    IPtr<TestRoot> root_;
    IPtr<VstProcessVelkorOutputs> output_;
    IPtr<VstOpVelkorInputBus> input_;
    IPtr<VstOpBus> outputMix_;
    IPtr<LoopRecorder> recorder_;
    IPtr<VstProcessBus> recorderUnit_;
    OneSampleStream stream_;
    IPtr<VstOpTrack> playing_;
    IPtr<VstOpTrack> recording_;
    IPtr<testing::DelayingPanner> plugin_;
    IPtr<VstOpBus> groupBus_;
    IPtr<AwakeDelayingPanner> groupPlugin_;
    IPtr<LoopRecorder> busRecorder_;
    IPtr<VstProcessBusRecorder> busRecorderUnit_;
    IPtr<VstOpTrack> bouncing_;
    VstProcessChannel* bouncingChannel_ = nullptr;
    std::vector<DevicePort*> sinks_;
    std::vector<DevicePort*> returns_;
    std::vector<IPtr<VstProcessChannel>> channels_;
};

int64_t firstNonZero(const std::vector<float>& samples)
{
    const auto found = std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0f; });
    return found == samples.end() ? -1 : int64_t(found - samples.begin());
}

TEST_P(LoopbackTest, TheTracksSampleAndTheClickLeaveTheDeviceTogether)
{
    const Loop loop = GetParam();
    ASSERT_NO_FATAL_FAILURE(build());
    std::vector<float> left;
    std::vector<float> right;
    ASSERT_NO_FATAL_FAILURE(run(left, right));
    // What the device is handed at a frame sounds the output latency later.
    const int64_t clickAt = firstNonZero(left);
    const int64_t sampleAt = firstNonZero(right);
    ASSERT_GE(clickAt, 0) << "no click";
    ASSERT_GE(sampleAt, 0) << "no sample";
    EXPECT_EQ(clickAt + loop.outputLatency, kPosition) << "the click sounds at its position";
    EXPECT_EQ(sampleAt, clickAt) << "the track's sample leaves the device with the click";
    EXPECT_EQ(right[size_t(sampleAt)], 1.0f);
}

TEST_P(LoopbackTest, TheTakePlacesTheLoopedSampleWhereItWasHeard)
{
    const Loop loop = GetParam();
    ASSERT_NO_FATAL_FAILURE(build());
    std::vector<float> left;
    std::vector<float> right;
    ASSERT_NO_FATAL_FAILURE(run(left, right));
    const int64_t sampleAt = firstNonZero(right);
    ASSERT_GE(sampleAt, 0) << "no sample";
    // The recorder captured the looped sample at the engine position it came back in.
    const int64_t back = sampleAt + loop.outputLatency + loop.inputLatency;
    std::vector<float> captured(size_t(loop.frames) * 2, 0.0f);
    ASSERT_TRUE(recorder_->read(back, loop.frames, captured.data()));
    ASSERT_EQ(captured[1], 1.0f) << "the looped sample is in the ring";
    EXPECT_EQ(placedAt(back), sampleAt + loop.outputLatency) << "the take places it where it was heard";
    EXPECT_EQ(placedAt(back), kPosition) << "which is where the track plays it";
}

// A bus recorded on a track, its record latency none: the take places the sample where the
// track behind the bus plays it, the bus's own plug-in and the device's latency notwithstanding.
TEST_P(LoopbackTest, ATakeOfAGroupPlacesTheSampleWhereTheTrackPlaysIt)
{
    const Loop loop = GetParam();
    ASSERT_NO_FATAL_FAILURE(build(loop.pluginLatency / 2 + 16));
    std::vector<float> left;
    std::vector<float> right;
    ASSERT_NO_FATAL_FAILURE(run(left, right));
    EXPECT_EQ(firstNonZero(right) + loop.outputLatency, kPosition) << "the group plays the sample at its position";
    int64_t first = 0;
    int32_t count = 0;
    ASSERT_TRUE(busRecorder_->getCapturedRange(first, count));
    std::vector<float> ring(size_t(count) * 2, 0.0f);
    ASSERT_TRUE(busRecorder_->read(first, count, ring.data()));
    int64_t captured = -1;
    for (int32_t f = 0; f < count && captured < 0; ++f)
        if (ring[size_t(f) * 2 + 1] != 0.0f)
            captured = first + f;
    ASSERT_GE(captured, 0) << "the bus recorder holds no sample";
    EXPECT_EQ(ring[size_t(captured - first) * 2 + 1], 1.0f);
    int64_t offset = 0;
    ASSERT_TRUE(busRecorder_->getSongOffset(offset));
    EXPECT_EQ(captured - offset, kPosition) << "the take places the sample where the track plays it";
}

// A track monitoring the group's record tap hands the group's sample to the device a second
// time. The tap stands at project time, where the take needs it, one output latency after the
// group's own block; the monitoring channel, whose path has no latency, is then delayed to line
// up with the latent path through the group, as every source of the mix is.
TEST_P(LoopbackTest, ATrackMonitoringAGroupsRecordTapIsHeard)
{
    const Loop loop = GetParam();
    const int32_t groupLatency = loop.pluginLatency / 2 + 16;
    ASSERT_NO_FATAL_FAILURE(build(groupLatency));
    bouncing_->setMonitoring(true);
    std::vector<float> left;
    std::vector<float> right;
    ASSERT_NO_FATAL_FAILURE(run(left, right));
    const int64_t groupAt = firstNonZero(right);
    ASSERT_EQ(groupAt + loop.outputLatency, kPosition) << "the group plays the sample at its position";
    std::vector<int64_t> heard;
    for (size_t f = 0; f < right.size(); ++f)
        if (right[f] != 0.0f)
            heard.push_back(int64_t(f));
    ASSERT_EQ(heard.size(), 2u) << "the group's sample and the monitored copy, once each";
    EXPECT_EQ(right[size_t(heard[1])], 1.0f) << "the copy is whole";
    const int32_t monitorDelay = bouncingChannel_->getMainOutputPatcher()->getOutputDelay();
    EXPECT_EQ(monitorDelay, loop.pluginLatency + groupLatency) << "the monitoring channel lines up with the group";
    EXPECT_EQ(heard[1], groupAt + loop.outputLatency + monitorDelay) << "where the tap and the compensation place it";
}

INSTANTIATE_TEST_SUITE_P(Latencies, LoopbackTest,
                         ::testing::Values(Loop{64, 64, 64, 0}, Loop{64, 64, 32, 100}, Loop{128, 256, 128, 37},
                                           Loop{32, 200, 0, 0}, Loop{256, 512, 300, 1000}, Loop{64, 0, 64, 48}));

} // namespace
} // namespace vorn
