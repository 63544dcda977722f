// Tests of the control-room channel and its merger: the chain with the merger patcher, listen
// taps of other channels mixed in with a ramped gain, never sleeping, the downmix at its three
// places, detaching and attaching the downmix plug-in, and the click of a mono merger.
#include "vstprocessor/vstprocesscontrolchannel.h"

#include "aoperator/aslot.h"
#include "vstmixer/vstchannel.h"
#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/vstaudioclick.h"
#include "vstprocessor/vstopchannelmerger.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopgainvu.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocesstimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vorn {
namespace {

using testing::kChannelFrames;
using testing::RealtimeAllocationGuard;
using testing::sine;
using testing::sineSample;

class ControlChannelTest : public testing::ChannelGraphTest
{
protected:
    VstProcessControlChannel* addControlChannel(int32_t seed) { return addControlChannel(sine(seed), outputBus()); }
    // A control room of the mixer channel, or of none, fed by the source into the destination,
    // with the panner given.
    VstProcessControlChannel* addControlChannel(const IPtr<testing::SampleSource>& source, VstOpBus* destination,
                                                VSTChannel* mixer = nullptr, VstOperator* panner = nullptr)
    {
        inserts_ = IPtr<ASlotFolder>::adopt(new ASlotFolder());
        auto channel = IPtr<VstProcessControlChannel>::adopt(
            new VstProcessControlChannel(mixer, inserts_, panner, nullptr, nullptr));
        adoptChannel(IPtr<VstProcessChannel>(channel.get()), source, destination);
        return channel;
    }
    // A channel with a listen tap into the control room's merger bus, switched on after the fader.
    VstProcessChannel* addListener(int32_t seed, VstProcessControlChannel* room, float volume)
    {
        auto channel = IPtr<VstProcessChannel>::adopt(
            new VstProcessChannel(nullptr, nullptr, nullptr, nullptr, nullptr, true, false, nullptr, nullptr));
        adoptChannel(channel, sine(seed), outputBus(), volume);
        channel->setListenTarget(room->getMerger()->getMergerBus());
        channel->setListenEnabled(true);
        return channel;
    }

    IPtr<ASlotFolder> inserts_;
    // A room's mixer channel outlives the room, which the fixture releases after the test.
    IPtr<VSTChannel> monitor_;
};

TEST_F(ControlChannelTest, TheMergerPatcherFollowsTheInputSplitterPatcher)
{
    VstProcessControlChannel* room = addControlChannel(0);
    VstOpPatcher* merger = room->getMergerPatcher();
    ASSERT_NE(merger, nullptr);
    EXPECT_STREQ(merger->getName().text8(), "merger patcher");
    EXPECT_STREQ(room->getMerger()->getName().text8(), "listen/talkback merger");
    EXPECT_STREQ(room->getMerger()->getMergerBus()->getName().text8(), "merger bus");
    EXPECT_EQ(merger->getOperator(), room->getMerger());
    EXPECT_EQ(room->getInputSplitterPatcher()->getNext(), merger);
    EXPECT_EQ(merger->getNext(), room->getPreSplitterPatcher());
    EXPECT_EQ(room->getPreSplitterPatcher()->getPrevious(), merger);
    EXPECT_EQ(room->getInsertAnchor(), merger);
    EXPECT_EQ(room->getPreSplitter()->getSendCount(), 0);
    EXPECT_FALSE(room->hasListen());
    EXPECT_EQ(room->getEqPatcher(), nullptr);
    // The merger took the source's arrangement, and so did its bus.
    ASSERT_NE(room->getMerger()->getMergerBus()->getOutputArrangement(0), nullptr);
    EXPECT_EQ(room->getMerger()->getMergerBus()->getOutputArrangement(0)->countSpeakers(), 2);
    EXPECT_EQ(room->getMerger()->countInputBusses(), 2);
    EXPECT_TRUE(room->isTypeOf("VstProcessChannel"));
}

TEST_F(ControlChannelTest, ItProcessesEveryBlockAndKeepsItsMeters)
{
    VstProcessControlChannel* room = addControlChannel(0);
    sources_[0]->silent = true;
    room->setMeterPosition(VstProcessChannel::kMeterInput);
    EXPECT_EQ(room->getMeterPosition(), VstProcessChannel::kMeterOutput);
    EXPECT_TRUE(room->getOutputSplitter()->isMetering());
    EXPECT_FALSE(room->getInputSplitter()->isMetering());
    startGraph();
    EXPECT_TRUE(room->isAlwaysProcessing());
    const uint32_t before = room->getMainOutputPatcher()->getWriteCount();
    for (int64_t b = 0; b < 6; ++b)
        ASSERT_TRUE(runBlock(b));
    EXPECT_FALSE(room->isSleeping());
    EXPECT_EQ(room->getMainOutputPatcher()->getWriteCount(), before + 6u);
}

TEST_F(ControlChannelTest, ListenTapsAreMixedInWithARampedGain)
{
    VstProcessControlChannel* room = addControlChannel(0);
    room->setOutputBus(nullptr);
    auto heard = testing::stereoBus("monitor");
    auto monitor = IPtr<VstProcessBus>::adopt(new VstProcessBus("monitor"));
    monitor->setOperator(heard);
    root_->addChild(monitor);
    room->setOutputBus(heard);
    VstProcessChannel* listener = addListener(5, room, 0.5f);
    // Both listen taps feed the merger bus; the listener comes first in the order.
    EXPECT_EQ(room->countSources(), 2);
    EXPECT_EQ(room->getSource(0), listener);
    EXPECT_EQ(room->getSource(1), listener);
    EXPECT_EQ(room->getSource(2), nullptr);
    startGraph();
    // The count covers every test of the program: only this one's blocks are to be counted.
    RealtimeAllocationGuard::reset();

    auto expected = [](int64_t frame, float gain) {
        return sineSample(frame, 0) + sineSample(frame, 5) * 0.5f * gain;
    };
    for (int64_t b = 0; b < 8; ++b) {
        ASSERT_TRUE(runBlock(b));
        if (b < 2)
            continue;
        const float* left = heard->getOutputs(0)[0];
        for (int32_t i = 0; i < kChannelFrames; ++i)
            ASSERT_FLOAT_EQ(left[i], expected(b * kChannelFrames + i, 1.0f)) << "block " << b << " frame " << i;
    }

    // From 1.0 to 0.5 over the next block's ramp, then held.
    room->getMerger()->busGainTarget = 0.5f;
    const float step = (0.5f - 1.0f) * static_cast<float>(room->getMerger()->getRampInverse());
    const int32_t ramp = room->getMerger()->getRampFrames();
    ASSERT_GT(ramp, 0);
    for (int64_t b = 8; b < 11; ++b) {
        ASSERT_TRUE(runBlock(b));
        const float* left = heard->getOutputs(0)[0];
        for (int32_t i = 0; i < kChannelFrames; ++i) {
            const float gain = b == 8 ? 1.0f + float(std::min(i + 1, ramp)) * step : 0.5f;
            EXPECT_NEAR(left[i], expected(b * kChannelFrames + i, gain), 1e-6f) << "block " << b << " frame " << i;
        }
    }
    EXPECT_EQ(room->getMerger()->getBusGainCurrent(), 0.5f);
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
    room->setOutputBus(nullptr);
    root_->removeChild(monitor);
}

// A source whose outputs carry nothing (a device input without connected pins).
class InactiveSource : public testing::SampleSource
{
public:
    InactiveSource() : SampleSource([](int64_t, int32_t) { return 0.0f; }) {}
    bool isOutputActive(int32_t, int32_t) override { return false; }
};

// The merger's output carries the listen and talkback sum also while the room's own input is
// inactive: the operators after it must not take it for silence.
TEST_F(ControlChannelTest, ListenersAreHeardWhileTheRoomsOwnInputCarriesNothing)
{
    auto heard = testing::stereoBus("monitor");
    auto monitor = IPtr<VstProcessBus>::adopt(new VstProcessBus("monitor"));
    monitor->setOperator(heard);
    root_->addChild(monitor);
    VstProcessControlChannel* room =
        addControlChannel(IPtr<testing::SampleSource>::adopt(new InactiveSource()), heard);
    addListener(5, room, 0.5f);
    startGraph();
    for (int64_t b = 0; b < 6; ++b) {
        ASSERT_TRUE(runBlock(b));
        if (b < 2)
            continue;
        const float* left = heard->getOutputs(0)[0];
        for (int32_t i = 0; i < kChannelFrames; ++i)
            ASSERT_FLOAT_EQ(left[i], sineSample(b * kChannelFrames + i, 5) * 0.5f) << "block " << b << " frame " << i;
    }
    room->setOutputBus(nullptr);
    root_->removeChild(monitor);
}

TEST_F(ControlChannelTest, ListenersOnWorkersGiveTheSameBitsWithoutAllocating)
{
    auto render = [this](const std::vector<int32_t>& workers) {
        VstProcessControlChannel* room = addControlChannel(0);
        for (int32_t c = 1; c <= 6; ++c) {
            VstProcessChannel* listener = addListener(c, room, 0.1f * float(c));
            listener->setListenPreFader(c % 2 == 0);
        }
        startGraph(workers);
        RealtimeAllocationGuard::reset();
        std::vector<float> heard;
        for (int64_t b = 0; b < 16; ++b) {
            if (b == 5)
                room->getMerger()->busGainTarget = 0.3f;
            if (b == 9)
                channels_[3]->setListenEnabled(false);
            EXPECT_TRUE(runBlock(b));
            const float* const* out = outputBus()->getOutputs(0);
            for (int32_t c = 0; c < 2; ++c)
                heard.insert(heard.end(), out[c], out[c] + kChannelFrames);
        }
        root_->stopProcessing();
        EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
        root_->createWorkers({});
        for (auto& channel : channels_) {
            channel->setListenTarget(nullptr);
            channel->setOutputBus(nullptr);
            root_->removeChild(channel);
        }
        channels_.clear();
        sources_.clear();
        return heard;
    };
    const std::vector<float> single = render({});
    const std::vector<float> spread = render(someWorkers());
    ASSERT_NO_FATAL_FAILURE(testing::expectSameSamples(single, spread));
    // The listeners reach the room: the output is not the room's own sine alone.
    const size_t at = size_t(4 * 2 * kChannelFrames + 9);
    EXPECT_GT(std::abs(single[at] - sineSample(4 * kChannelFrames + 9, 0)), 1e-3f);
}

TEST_F(ControlChannelTest, ListenersWithDifferentLatenciesReachTheRoomAlignedToTheSample)
{
    constexpr int64_t kImpulse = 90;
    VstProcessControlChannel* room = addControlChannel(0);
    sources_[0]->silent = true;
    const int32_t latencies[] = {0, 40, 7};
    std::vector<IPtr<testing::DelayingPanner>> panners;
    for (int32_t latency : latencies) {
        panners.push_back(IPtr<testing::DelayingPanner>::adopt(new testing::DelayingPanner(latency)));
        auto channel = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(
            nullptr, nullptr, nullptr, nullptr, panners.back(), true, false, nullptr, nullptr));
        adoptChannel(channel, testing::impulse(kImpulse), nullptr);
        channel->setListenTarget(room->getMerger()->getMergerBus());
        channel->setListenEnabled(true);
    }
    startGraph();
    const std::vector<float> heard = renderLeft(6);
    for (size_t f = 0; f < heard.size(); ++f)
        EXPECT_EQ(heard[f], f == size_t(kImpulse + 40) ? 3.0f : 0.0f) << "frame " << f;
}

// A control room fed by a source of roomSpeakers speakers into a recording bus of its own, and
// a listener fed by a source of listenerSpeakers speakers, its output into the fixture's output
// bus, now a recording one too, and its listen taps into the room's merger bus.
struct ListenScene
{
    static float roomSample(int64_t, int32_t c) { return c == 0 ? 0.25f : 0.5f; }
    static float listenerSample(int64_t frame, int32_t c) { return 1.0f + float(c) + 0.001f * float(frame % 4096); }
    static constexpr int32_t kCapacity = 4096;

    IPtr<VstProcessControlChannel> room;
    testing::SampleSource* roomSource = nullptr;
    VstProcessChannel* listener = nullptr;
    IPtr<testing::RecordingBus> roomRecording;
    IPtr<testing::RecordingBus> listenerRecording;
    IPtr<VstProcessBus> monitor;
};

class ListenSceneTest : public ControlChannelTest
{
protected:
    // A source of that many speakers (one or two) playing the sample, held by the fixture,
    // which lets go of it after the channels.
    testing::SampleSource* speakerSource(int32_t speakers, const testing::SampleSource::Sample& sample)
    {
        sources_.push_back(IPtr<testing::SampleSource>::adopt(new testing::SampleSource(sample)));
        ASpeakerArrangement mono(ASpeakerArrangement::kMono);
        if (speakers == 1)
            sources_.back()->setArrangements(&mono, &mono);
        return sources_.back();
    }
    ListenScene makeScene(int32_t roomSpeakers, int32_t listenerSpeakers)
    {
        ListenScene scene;
        inserts_ = IPtr<ASlotFolder>::adopt(new ASlotFolder());
        scene.room = IPtr<VstProcessControlChannel>::adopt(
            new VstProcessControlChannel(nullptr, inserts_, nullptr, nullptr, nullptr));
        scene.roomRecording = IPtr<testing::RecordingBus>::adopt(new testing::RecordingBus(ListenScene::kCapacity));
        scene.monitor = IPtr<VstProcessBus>::adopt(new VstProcessBus("monitor"));
        scene.monitor->setOperator(scene.roomRecording);
        root_->addChild(scene.monitor);
        scene.roomSource = speakerSource(roomSpeakers, &ListenScene::roomSample);
        adoptChannel(IPtr<VstProcessChannel>(scene.room.get()), IPtr<testing::SampleSource>(scene.roomSource),
                     scene.roomRecording);
        scene.listenerRecording = IPtr<testing::RecordingBus>::adopt(new testing::RecordingBus(ListenScene::kCapacity));
        output_->setOperator(scene.listenerRecording);
        auto listener = IPtr<VstProcessChannel>::adopt(
            new VstProcessChannel(nullptr, nullptr, nullptr, nullptr, nullptr, true, false, nullptr, nullptr));
        adoptChannel(listener, IPtr<testing::SampleSource>(speakerSource(listenerSpeakers, &ListenScene::listenerSample)),
                     scene.listenerRecording);
        listener->setListenTarget(scene.room->getMerger()->getMergerBus());
        listener->setListenEnabled(true);
        scene.listener = listener;
        return scene;
    }
    void dropScene(ListenScene& scene)
    {
        root_->stopProcessing();
        scene.listener->setListenTarget(nullptr);
        for (auto& channel : channels_) {
            channel->setOutputBus(nullptr);
            root_->removeChild(channel);
        }
        channels_.clear();
        root_->removeChild(scene.monitor);
    }
    // The last block both recordings hold (the blocks of both pair up); read while blocks run,
    // it is complete in both.
    static int32_t lastPairedBlock(const ListenScene& scene)
    {
        return std::min(scene.roomRecording->countBlocks(), scene.listenerRecording->countBlocks()) - 1;
    }
    // The room's output less its own source in that block, per side.
    static std::array<std::vector<float>, 2> heardFromListener(const ListenScene& scene, int32_t last)
    {
        std::array<std::vector<float>, 2> heard;
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < kChannelFrames; ++i) {
                const int64_t frame = int64_t(last) * kChannelFrames + i;
                heard[size_t(c)].push_back(scene.roomRecording->sample(c, frame) - ListenScene::roomSample(frame, c));
            }
        return heard;
    }
    // Each block the listener's own output recorded is the listener's next block.
    static void expectEveryListenerBlock(const ListenScene& scene)
    {
        const int32_t recorded = scene.listenerRecording->countBlocks();
        ASSERT_LT(recorded, ListenScene::kCapacity);
        for (int64_t frame = 0; frame < int64_t(recorded) * kChannelFrames; ++frame)
            for (int32_t c = 0; c < 2; ++c)
                ASSERT_EQ(scene.listenerRecording->sample(c, frame), ListenScene::listenerSample(frame, c))
                    << "side " << c << ", block " << frame / kChannelFrames << " of " << recorded;
    }
};

// A mono control room takes a listener; while a driver thread runs blocks the room's source
// turns stereo, then mono and stereo again. The listener's taps follow the merger bus each time
// (their links made anew, the listener's unit prepared for them), the room hears the listener's
// right side once it is stereo, and the listener's own output loses no block to the changes.
TEST_F(ListenSceneTest, ListenersFollowTheMergerBusWhenTheRoomChangesItsSpeakersWhileRunning)
{
    ListenScene scene = makeScene(1, 2);
    std::array<testing::SampleSource*, 2> roomSources{scene.roomSource, speakerSource(2, &ListenScene::roomSample)};
    VstOpBus* mergerBus = scene.room->getMerger()->getMergerBus();
    ASSERT_EQ(mergerBus->getInputChannels(), 1);
    startGraph();

    testing::DriverThread driver(root_, kChannelFrames);
    bool ran = testing::waitForRecordedBlocks(*scene.listenerRecording, 20);
    std::vector<int32_t> tapSpeakers;
    for (int32_t source : {1, 0, 1}) {
        if (!ran)
            break;
        scene.room->setSource(roomSources[size_t(source)]);
        for (VstOpOutputPatcher* tap : {scene.listener->getPreListenPatcher(), scene.listener->getPostListenPatcher()}) {
            EXPECT_TRUE(tap->getArrangement().hasSameSpeakers(*mergerBus->getInputArrangement(0)))
                << "source " << source;
        }
        tapSpeakers.push_back(scene.listener->getPostListenPatcher()->getArrangement().countSpeakers());
        ran = testing::waitForRecordedBlocks(*scene.roomRecording, 20);
    }
    driver.stop();
    ASSERT_TRUE(ran);
    EXPECT_EQ(tapSpeakers, (std::vector<int32_t>{2, 1, 2}));
    ASSERT_EQ(scene.listenerRecording->countBlocks(), scene.roomRecording->countBlocks());
    const int32_t last = lastPairedBlock(scene);
    const std::array<std::vector<float>, 2> heard = heardFromListener(scene, last);
    const int64_t first = int64_t(last) * kChannelFrames;
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t i = 0; i < kChannelFrames; ++i)
            ASSERT_NEAR(heard[size_t(c)][size_t(i)], ListenScene::listenerSample(first + i, c), 1e-5f)
                << "side " << c << " frame " << i;
    expectEveryListenerBlock(scene);
    dropScene(scene);
}

// A listener's source turns mono, stereo and mono again while a driver thread runs blocks, its
// tap before the fader and after it: the tap is routed anew from the new speakers each time, so
// that the stereo room hears from it what its own output into a stereo bus carries, routed from
// the same speakers.
TEST_F(ListenSceneTest, AListenerThatChangesItsSpeakersWhileRunningIsHeardInTheRoom)
{
    for (bool preFader : {true, false}) {
        SCOPED_TRACE(preFader ? "pre-fader" : "post-fader");
        ListenScene scene = makeScene(2, 2);
        scene.listener->setListenPreFader(preFader);
        std::array<testing::SampleSource*, 2> listenerSources{speakerSource(1, &ListenScene::listenerSample),
                                                              speakerSource(2, &ListenScene::listenerSample)};
        startGraph();
        testing::DriverThread driver(root_, kChannelFrames);
        bool ran = testing::waitForRecordedBlocks(*scene.roomRecording, 20);
        std::vector<std::vector<int32_t>> heardSides;
        for (int32_t speakers : {1, 2, 1}) {
            if (!ran)
                break;
            scene.listener->setSource(listenerSources[size_t(speakers - 1)]);
            ran = testing::waitForRecordedBlocks(*scene.roomRecording, 20);
            const int32_t last = lastPairedBlock(scene);
            const std::array<std::vector<float>, 2> heard = heardFromListener(scene, last);
            const int64_t first = int64_t(last) * kChannelFrames;
            std::vector<int32_t> sides;
            for (int32_t c = 0; c < 2; ++c) {
                for (int32_t i = 0; i < kChannelFrames; ++i)
                    ASSERT_NEAR(heard[size_t(c)][size_t(i)], scene.listenerRecording->sample(c, first + i), 1e-5f)
                        << speakers << " speakers, side " << c << " frame " << i;
                if (std::abs(heard[size_t(c)][0]) > 1e-5f)
                    sides.push_back(c);
            }
            heardSides.push_back(sides);
        }
        driver.stop();
        ASSERT_TRUE(ran);
        // Heard on some side with one speaker, on both with two.
        ASSERT_EQ(heardSides.size(), 3u);
        EXPECT_FALSE(heardSides[0].empty());
        EXPECT_EQ(heardSides[1], (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(heardSides[2], heardSides[0]);
        dropScene(scene);
    }
}

TEST_F(ControlChannelTest, WithoutListenersTheOutputIsTheInputAndTheGainStillMoves)
{
    VstProcessControlChannel* room = addControlChannel(2);
    startGraph();
    room->getMerger()->busGainTarget = 0.25f;
    const std::vector<float> heard = renderLeft(4);
    for (size_t f = 0; f < heard.size(); ++f)
        ASSERT_FLOAT_EQ(heard[f], sineSample(int64_t(f), 2)) << "frame " << f;
    EXPECT_EQ(room->getMerger()->getBusGainCurrent(), 0.25f);
}

TEST_F(ControlChannelTest, TheDownmixSitsAtItsPlaceAndCarriesTheSignal)
{
    VstProcessControlChannel* room = addControlChannel(0);
    auto downmix = IPtr<VstOpGainVu>::adopt(new VstOpGainVu("downmix"));
    downmix->gain = 0.5f;
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    struct Case
    {
        int32_t position;
        VstOpPatcher* behind;
        VstOpPatcher* anchor;
    };
    const Case cases[] = {
        {VstProcessControlChannel::kDownmixBehindInput, room->getInputSplitterPatcher(), room->getMergerPatcher()},
        {VstProcessControlChannel::kDownmixBehindMerger, room->getMergerPatcher(), nullptr},
        {VstProcessControlChannel::kDownmixBehindFader, room->getPostSplitterPatcher(), room->getMergerPatcher()},
    };
    for (const Case& c : cases) {
        room->setDownmix(downmix, &stereo, c.position);
        VstOpPatcher* patcher = room->getDownmixPatcher();
        ASSERT_NE(patcher, nullptr);
        EXPECT_STREQ(patcher->getName().text8(), "downmix patcher");
        EXPECT_EQ(room->getDownmixPosition(), c.position);
        EXPECT_EQ(patcher->getPrevious(), c.behind) << c.position;
        EXPECT_EQ(c.behind->getNext(), patcher) << c.position;
        EXPECT_EQ(patcher->getOperator(), downmix.get());
        EXPECT_EQ(patcher->getArrangement().countSpeakers(), 2);
        EXPECT_EQ(room->getInsertAnchor(), c.anchor ? c.anchor : patcher) << c.position;
    }
    startGraph();
    room->setVolume(0.5f);
    renderLeft(2);
    const std::vector<float> heard = renderLeft(3);
    for (size_t f = 0; f < heard.size(); ++f)
        ASSERT_FLOAT_EQ(heard[f], sineSample(int64_t(f) + 2 * kChannelFrames, 0) * 0.25f) << "frame " << f;

    room->setDownmix(nullptr, nullptr, 0);
    EXPECT_EQ(room->getDownmixPatcher(), nullptr);
    EXPECT_EQ(room->getPostSplitterPatcher()->getNext(), room->getMainOutputPatcher());
    EXPECT_EQ(room->getMainOutputPatcher()->getPrevious(), room->getPostSplitterPatcher());
    renderLeft(1);
    const std::vector<float> plain = renderLeft(2);
    for (size_t f = 0; f < plain.size(); ++f)
        ASSERT_FLOAT_EQ(plain[f], sineSample(int64_t(f) + 6 * kChannelFrames, 0) * 0.5f) << "frame " << f;
}

// The downmix (a quarter gain) taken out and put in again while the driver plays, at each of its
// places, and its plug-in detached and attached again, also before a panner whose latency is
// many blocks long: the room dips around each hold, so that no sample steps further than a fade
// of the steady signal over the ramp does, and the room is heard through the downmix and, where
// it goes, without it. A driver that stalls at a change is taken for stopped and its run is
// played again: the fades are measured on a run it kept pace with.
TEST_F(ControlChannelTest, ADownmixChangedWhilePlayingFadesRatherThanJumps)
{
    using testing::RecordingBus;
    struct Case
    {
        const char* name;
        int32_t position;
        bool detach;
        int32_t pannerLatency = 0;
        testing::DriverStall stall = testing::DriverStall::kNone;
    };
    const Case cases[] = {{"behind the input", VstProcessControlChannel::kDownmixBehindInput, false},
                          {"behind the merger", VstProcessControlChannel::kDownmixBehindMerger, false},
                          {"behind the fader", VstProcessControlChannel::kDownmixBehindFader, false},
                          {"plug-in detached", VstProcessControlChannel::kDownmixBehindFader, true},
                          {"plug-in detached before a latent panner", VstProcessControlChannel::kDownmixBehindFader,
                           true, 2000},
                          {"plug-in detached while the driver stalls", VstProcessControlChannel::kDownmixBehindFader,
                           true, 0, testing::DriverStall::kAtFirstChange}};
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    for (const Case& c : cases) {
        auto recording = IPtr<RecordingBus>::adopt(new RecordingBus(8192));
        output_->setOperator(recording);
        auto panner = c.pannerLatency > 0 ? IPtr<testing::DelayingPanner>::adopt(
                                                new testing::DelayingPanner(c.pannerLatency))
                                          : IPtr<testing::DelayingPanner>();
        VstProcessControlChannel* room = addControlChannel(
            IPtr<testing::SampleSource>::adopt(new testing::SampleSource(&testing::swingingLevel)), recording,
            nullptr, panner);
        auto downmix = IPtr<VstOpGainVu>::adopt(new VstOpGainVu("downmix"));
        downmix->gain = 0.25f;
        ASSERT_TRUE(downmix->setArrangements(&stereo, &stereo));
        const auto change = [&](bool on) {
            if (!c.detach)
                room->setDownmix(on ? downmix.get() : nullptr, &stereo, c.position);
            else if (on)
                room->attachDownmixPlugin(downmix);
            else
                room->detachDownmixPlugin();
        };
        room->setDownmix(downmix, &stereo, c.position);
        startGraph();
        const float fadeStep = testing::swingingFadeStep(root_->getRampFrames());

        const testing::PlayedChanges played =
            testing::playChangesWhileDriven(root_, *recording, *room, change, c.stall);
        ASSERT_TRUE(played.ran) << c.name;
        ASSERT_TRUE(played.paced) << c.name << ": the driver stalled at the changes of every run";
        if (c.stall == testing::DriverStall::kAtFirstChange) {
            EXPECT_GT(played.runs, 1) << c.name << ": the stalled run counts as paced";
        }
        ASSERT_LT(recording->countBlocks(), recording->getCapacity()) << c.name;
        EXPECT_TRUE(played.heard.quarter && played.heard.plain == !c.detach) << c.name << ": the paths were heard";
        EXPECT_LE(testing::largestStep(*recording, played.first), fadeStep) << c.name;
        root_->stopProcessing();
        room->setDownmix(nullptr, nullptr, 0);
        root_->removeChild(room);
        channels_.clear();
        sources_.clear();
    }
}

// Blocks run here without a driver playing them: nothing is heard, so the hold comes unfaded.
TEST_F(ControlChannelTest, DetachingTheDownmixPlugInHoldsTheRoomUntilItIsBack)
{
    VstProcessControlChannel* room = addControlChannel(0);
    auto downmix = IPtr<VstOpGainVu>::adopt(new VstOpGainVu("downmix"));
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    room->detachDownmixPlugin();
    room->attachDownmixPlugin(downmix);
    EXPECT_EQ(room->getDownmixPatcher(), nullptr);
    room->setDownmix(downmix, &stereo, VstProcessControlChannel::kDownmixBehindFader);
    startGraph();
    renderLeft(2);

    room->detachDownmixPlugin();
    EXPECT_TRUE(room->isHeldForChange());
    EXPECT_FALSE(room->getPreSplitter()->changeFade);
    EXPECT_EQ(room->getDownmixPatcher()->getOperator(), nullptr);
    // Held: the unit processes nothing until the plug-in is back.
    const uint32_t before = room->getMainOutputPatcher()->getWriteCount();
    renderLeft(2);
    EXPECT_EQ(room->getMainOutputPatcher()->getWriteCount(), before);

    auto next = IPtr<VstOpGainVu>::adopt(new VstOpGainVu("next downmix"));
    next->gain = 0.5f;
    ASSERT_TRUE(next->setArrangements(&stereo, &stereo));
    room->attachDownmixPlugin(next);
    EXPECT_FALSE(room->isHeldForChange());
    EXPECT_FALSE(room->getPreSplitter()->muteRamp);
    EXPECT_EQ(room->getDownmixPatcher()->getOperator(), next.get());
    renderLeft(2);
    EXPECT_GT(room->getMainOutputPatcher()->getWriteCount(), before);
    // The source did not run while the unit was held: it continues where it stopped.
    const int64_t from = sources_[0]->made;
    const std::vector<float> heard = renderLeft(2);
    for (size_t f = 0; f < heard.size(); ++f)
        ASSERT_FLOAT_EQ(heard[f], sineSample(int64_t(f) + from, 0) * 0.5f) << "frame " << f;
}

TEST_F(ControlChannelTest, ADownmixDetachThatCannotHoldTheUnitKeepsItsOperatorThroughTheAttach)
{
    VstProcessControlChannel* room = addControlChannel(0);
    auto downmix = IPtr<VstOpGainVu>::adopt(new VstOpGainVu("downmix"));
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    room->setDownmix(downmix, &stereo, VstProcessControlChannel::kDownmixBehindFader);
    startGraph();
    renderLeft(1);
    // A block that stays inside the unit: the hold gives up.
    room->setBusy(true);
    root_->setInProcess(true);
    room->detachDownmixPlugin();
    EXPECT_FALSE(room->isHeldForChange());
    EXPECT_EQ(room->getDownmixPatcher()->getOperator(), downmix.get());

    auto next = IPtr<VstOpGainVu>::adopt(new VstOpGainVu("next downmix"));
    ASSERT_TRUE(next->setArrangements(&stereo, &stereo));
    room->attachDownmixPlugin(next);
    EXPECT_EQ(room->getDownmixPatcher()->getOperator(), downmix.get()) << "the change is skipped";
    EXPECT_FALSE(room->getPreSplitter()->changeFade);
    EXPECT_FALSE(room->getPreSplitter()->muteRamp);
    root_->setInProcess(false);
    room->setBusy(false);
}

// A muted room channel whose downmix plug-in is replaced stays muted: the fade of the detach gives
// way to the channel's mute state, not to sound.
TEST_F(ControlChannelTest, AMutedRoomStaysSilentWhenItsDownmixPlugInComesBack)
{
    monitor_ = IPtr<VSTChannel>::adopt(new VSTChannel("Monitor", nullptr, kChannelOutput));
    VSTChannel* monitor = monitor_;
    ASSERT_TRUE(monitor->applyMute(true));
    VstProcessControlChannel* room = addControlChannel(sine(0), outputBus(), monitor);
    // The fader mute the muted channel gives its graph, here the room.
    room->getPreSplitter()->muteRamp = true;
    auto downmix = IPtr<VstOpGainVu>::adopt(new VstOpGainVu("downmix"));
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    room->setDownmix(downmix, &stereo, VstProcessControlChannel::kDownmixBehindFader);
    startGraph();
    renderLeft(2);

    auto next = IPtr<VstOpGainVu>::adopt(new VstOpGainVu("next downmix"));
    ASSERT_TRUE(next->setArrangements(&stereo, &stereo));
    room->detachDownmixPlugin();
    room->attachDownmixPlugin(next);
    EXPECT_TRUE(room->getPreSplitter()->muteRamp);
    for (float sample : renderLeft(2))
        ASSERT_EQ(sample, 0.0f);

    // A detach that could not hold the unit leaves the mute as well.
    room->setBusy(true);
    root_->setInProcess(true);
    room->detachDownmixPlugin();
    room->attachDownmixPlugin(downmix);
    EXPECT_TRUE(room->getPreSplitter()->muteRamp);
    root_->setInProcess(false);
    room->setBusy(false);

    ASSERT_FALSE(monitor->applyMute(false));
    room->detachDownmixPlugin();
    room->attachDownmixPlugin(downmix);
    EXPECT_FALSE(room->getPreSplitter()->muteRamp);
}

TEST_F(ControlChannelTest, WithoutARootTheDetachTakesThePlugInOutUnfaded)
{
    auto inserts = IPtr<ASlotFolder>::adopt(new ASlotFolder());
    auto room = IPtr<VstProcessControlChannel>::adopt(
        new VstProcessControlChannel(nullptr, inserts, nullptr, nullptr, nullptr));
    auto downmix = IPtr<VstOpGainVu>::adopt(new VstOpGainVu("downmix"));
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    room->setDownmix(downmix, &stereo, VstProcessControlChannel::kDownmixBehindInput);
    ASSERT_EQ(room->getInputSplitter()->getSampleRate(), 0.0);
    room->detachDownmixPlugin();
    EXPECT_TRUE(room->isHeldForChange());
    EXPECT_FALSE(room->getPreSplitter()->changeFade);
    EXPECT_EQ(room->getDownmixPatcher()->getOperator(), nullptr);
}

TEST_F(ControlChannelTest, ClickSettingsReachTheMerger)
{
    VstProcessControlChannel* room = addControlChannel(0);
    room->setClickEnabled(1);
    room->setClickGains(0.5f, 0.25f);
    EXPECT_TRUE(room->getMerger()->clickEnabled);
    EXPECT_EQ(room->getMerger()->clickGainLeft, 0.5f);
    EXPECT_EQ(room->getMerger()->clickGainRight, 0.25f);
    room->setClickEnabled(0);
    EXPECT_FALSE(room->getMerger()->clickEnabled);
}

TEST(VstOpChannelMerger, AMonoMergerMixesTheClickWithTheMeanOfItsGains)
{
    constexpr int32_t kFrames = 64;
    ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
    installOptAudioprimitives();
    installOptChannelSplitter();
    VstProcessTimer::getInstance()->setSampleRate(48000.0);
    auto root = IPtr<testing::TestRoot>::adopt(new testing::TestRoot());
    auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
    auto click = IPtr<VstAudioClick>::adopt(new VstAudioClick());
    VstAudioClick::setInstance(click);
    auto merger = IPtr<VstOpChannelMerger>::adopt(new VstOpChannelMerger("merger"));
    merger->setRoot(root);
    merger->setSampleRate(48000.0);
    merger->setBlockSize(kFrames, kFrames);
    merger->setSlotCount(1);
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    ASSERT_TRUE(merger->setArrangements(&mono, &mono));
    ASSERT_TRUE(merger->prepareBuffers(pool));
    merger->clickEnabled = true;
    merger->clickGainLeft = 0.5f;
    merger->clickGainRight = 1.0f;
    const int64_t position = root->getProjectSamplePosition(true);
    click->queueFreeClick(false, position);
    EXPECT_TRUE(merger->process());

    auto reference = IPtr<VstAudioClick>::adopt(new VstAudioClick());
    reference->queueFreeClick(false, position);
    std::vector<float> expected(kFrames, 0.0f);
    std::vector<float> other(kFrames, 0.0f);
    VstAudioClick::Reader reader;
    reference->render(reader, false, kFrames, position, 0.75f, 0.75f, expected.data(), other.data());
    VstAudioClick::setInstance(nullptr);
    EXPECT_NE(expected[0], 0.0f);
    const float* out = merger->getOutputs(0)[0];
    for (int32_t i = 0; i < kFrames; ++i)
        ASSERT_EQ(out[i], expected[size_t(i)]) << "frame " << i;
    merger = nullptr;
    releaseOptChannelSplitter();
    releaseOptAudioprimitives();
    VstProcessRoot::releaseSharedBuffers();
}

} // namespace
} // namespace vorn
