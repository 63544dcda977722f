// Tests of a channel's sends, foldbacks, direct outputs and listen and record taps: the splitter
// sends they occupy, the signals that reach their busses before and after the fader, the slot
// notifications that change them, and the same bits on workers without allocation.
#include "vstprocessor/vstprocesschannel.h"

#include "aoperator/aslot.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopoutputpatcher.h"

#include "base/updatehandler.h"
#include "devices/psolohandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorn {
namespace {

using testing::HeardBus;
using testing::kChannelFrames;
using testing::RealtimeAllocationGuard;
using testing::sine;
using testing::sineSample;

IPtr<ASlotFolder> sendFolder(int32_t slots)
{
    auto folder = IPtr<ASlotFolder>::adopt(new ASlotFolder());
    for (int32_t i = 0; i < slots; ++i) {
        auto slot = IPtr<ASendSlot>::adopt(new ASendSlot());
        folder->addSlot(slot);
    }
    return folder;
}

ASendSlot* slotOf(ASlotFolder* folder, int32_t index)
{
    return static_cast<ASendSlot*>(folder->getSlot(index));
}

class ChannelSendsTest : public testing::ChannelGraphTest
{
protected:
    void SetUp() override
    {
        ChannelGraphTest::SetUp();
        // Slot notifications reach the channel through the change hub.
        UpdateHandler::instance(true);
        ASSERT_NE(FObject::getUpdateHandler(), nullptr);
    }
    void TearDown() override
    {
        root_->stopProcessing();
        for (const IPtr<VstProcessChannel>& channel : channels_)
            channel->setOutputBus(nullptr);
        channels_.clear();
        busses_.clear();
        ChannelGraphTest::TearDown();
    }

    // A channel of a sine with its folders, feeding the output bus; under the root.
    VstProcessChannel* makeChannel(int32_t seed, int32_t sends, int32_t foldbacks, int32_t outputs, bool listen,
                                   bool recordTap = false, float volume = 1.0f)
    {
        sends_ = sendFolder(sends);
        foldbacks_ = sendFolder(foldbacks);
        outputs_ = sendFolder(outputs);
        auto channel = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(
            nullptr, nullptr, sends_, nullptr, nullptr, listen, recordTap, outputs_, foldbacks_));
        return adoptChannel(channel, sine(seed), outputBus(), volume);
    }
    // A channel of the swinging level with one send (and a listen tap, if asked), into main
    // (which becomes the output bus's operator), and a bus unit under the root whose operator is
    // fx, for the send to feed.
    VstProcessChannel* addSwingingSendChannel(const IPtr<testing::RecordingBus>& main,
                                              const IPtr<testing::RecordingBus>& fx, bool listen = false)
    {
        output_->setOperator(main);
        sends_ = sendFolder(1);
        auto made = IPtr<VstProcessChannel>::adopt(
            new VstProcessChannel(nullptr, nullptr, sends_, nullptr, nullptr, listen, false, nullptr, nullptr));
        VstProcessChannel* channel = adoptChannel(
            made, IPtr<testing::SampleSource>::adopt(new testing::SampleSource(&testing::swingingLevel)), main);
        auto fxUnit = IPtr<VstProcessBus>::adopt(new VstProcessBus("fx"));
        fxUnit->setOperator(fx);
        root_->addChild(fxUnit);
        busses_.push_back(fxUnit);
        return channel;
    }
    // A bus unit under the root, whose operator sums what is sent to it.
    VstOpBus* addBus(const char* name)
    {
        auto unit = IPtr<VstProcessBus>::adopt(new VstProcessBus(name));
        unit->setOperator(IPtr<HeardBus>::adopt(new HeardBus(name)));
        root_->addChild(unit);
        busses_.push_back(unit);
        return static_cast<VstOpBus*>(unit->getOperator());
    }
    // Blocks from..to-1 of a bus's left channel; silence for a block nothing was delivered to.
    std::vector<float> heardOn(VstOpBus* bus, int64_t from, int64_t to)
    {
        std::vector<float> heard;
        for (int64_t b = from; b < to; ++b) {
            EXPECT_TRUE(runBlock(b));
            const float* left = bus->getOutputs(0)[0];
            if (bus->isTypeOf("HeardBus") && !static_cast<HeardBus*>(bus)->delivered)
                heard.insert(heard.end(), size_t(kChannelFrames), 0.0f);
            else
                heard.insert(heard.end(), left, left + kChannelFrames);
        }
        return heard;
    }
    // The sine of seed at gain over the blocks from..to-1, left channel.
    static void expectSine(const std::vector<float>& heard, int64_t from, float gain, const char* what)
    {
        for (size_t i = 0; i < heard.size(); ++i)
            ASSERT_FLOAT_EQ(heard[i], sineSample(from * kChannelFrames + int64_t(i), 0) * gain)
                << what << " frame " << i;
    }

    IPtr<ASlotFolder> sends_;
    IPtr<ASlotFolder> foldbacks_;
    IPtr<ASlotFolder> outputs_;
    std::vector<IPtr<VstProcessBus>> busses_;
};

TEST_F(ChannelSendsTest, SplittersHaveOneSendPerSlotAndTheListenTapsTheirOwn)
{
    struct Case
    {
        int32_t sends, foldbacks, outputs;
        bool listen, recordTap;
        int32_t input, prePost, output;
    };
    const Case cases[] = {
        {0, 0, 0, false, false, 0, 0, 0},
        {2, 1, 2, false, false, 0, 3, 2},
        {2, 1, 2, true, false, 1, 3, 3},
        {1, 0, 1, true, true, 1, 1, 3},
        {0, 2, 0, false, true, 0, 2, 1},
    };
    for (const Case& c : cases) {
        VstProcessChannel* channel = makeChannel(0, c.sends, c.foldbacks, c.outputs, c.listen, c.recordTap);
        EXPECT_EQ(channel->getInputSplitter()->getSendCount(), c.input);
        EXPECT_EQ(channel->getPreSplitter()->getSendCount(), c.prePost);
        EXPECT_EQ(channel->getPostSplitter()->getSendCount(), c.prePost);
        EXPECT_EQ(channel->getOutputSplitter()->getSendCount(), c.output);
        EXPECT_EQ(channel->hasListen(), c.listen);
        EXPECT_EQ(channel->getPreListenPatcher() != nullptr, c.listen);
        if (c.listen) {
            EXPECT_STREQ(channel->getPreListenPatcher()->getName().text8(), "pre listen patcher");
            EXPECT_STREQ(channel->getPostListenPatcher()->getName().text8(), "post listen patcher");
        }
        for (int32_t i = 0; i < c.foldbacks; ++i)
            EXPECT_EQ(channel->sendIndex(slotOf(foldbacks_, i)), c.sends + i);
        for (int32_t i = 0; i < c.sends; ++i)
            EXPECT_EQ(channel->sendIndex(slotOf(sends_, i)), i);
        if (c.outputs > 0) {
            EXPECT_EQ(channel->sendIndex(slotOf(outputs_, 0)), -1);
        }
    }
}

TEST_F(ChannelSendsTest, WithoutSendsConnectingAndLevelsDoNothing)
{
    VstProcessChannel* channel = makeChannel(0, 0, 0, 0, false);
    IPtr<ASlotFolder> strangers = sendFolder(1);
    ASendSlot* stranger = slotOf(strangers, 0);
    VstOpBus* fx = addBus("fx");
    stranger->setDestination(fx);
    channel->connectSend(stranger);
    channel->setSendLevel(stranger);
    EXPECT_EQ(channel->countTargets(), 1);
    EXPECT_EQ(fx->countSources(), 0);
    EXPECT_EQ(stranger->getChannelUnit(), nullptr);
}

TEST_F(ChannelSendsTest, APostFaderSendCarriesTheFadedSignalAndAPreFaderOneTheUnfaded)
{
    VstProcessChannel* channel = makeChannel(0, 1, 0, 0, false, false, 0.5f);
    VstOpBus* fx = addBus("fx");
    startGraph();
    ASendSlot* send = slotOf(sends_, 0);
    send->setLevel(0.25f);
    send->setOn(true);
    send->setDestination(fx);
    EXPECT_EQ(send->getChannelUnit(), channel);
    EXPECT_EQ(channel->getSendTarget(0), fx);
    EXPECT_EQ(channel->getPostSplitter()->getSendBus(0), fx);
    EXPECT_EQ(channel->getPreSplitter()->getSendBus(0), nullptr);
    ASSERT_EQ(channel->countTargets(), 2);
    EXPECT_EQ(channel->getTarget(1), busses_[0].get());
    EXPECT_EQ(fx->countSources(), 1);

    // The first blocks ramp the fader and the send in; then both hold.
    heardOn(fx, 0, 2);
    expectSine(heardOn(fx, 2, 6), 2, 0.5f * 0.25f, "post-fader");

    send->setPreFader(true);
    EXPECT_EQ(channel->getPreSplitter()->getSendBus(0), fx);
    EXPECT_EQ(channel->getPostSplitter()->getSendBus(0), nullptr);
    EXPECT_EQ(channel->getSendTarget(0), fx);
    // Level and on state went with the send, which fades in on its new splitter.
    heardOn(fx, 6, 7);
    expectSine(heardOn(fx, 7, 10), 7, 0.25f, "pre-fader");

    send->setLevel(0.5f);
    heardOn(fx, 10, 11);
    expectSine(heardOn(fx, 11, 13), 11, 0.5f, "pre-fader, new level");

    send->setOn(false);
    heardOn(fx, 13, 15);
    const std::vector<float> off = heardOn(fx, 15, 17);
    for (float sample : off)
        ASSERT_EQ(sample, 0.0f);

    send->setDestination(nullptr);
    EXPECT_EQ(channel->countTargets(), 1);
    EXPECT_EQ(fx->countSources(), 0);
    EXPECT_EQ(send->getChannelUnit(), nullptr);
    EXPECT_EQ(channel->getSendTarget(0), nullptr);
}

TEST_F(ChannelSendsTest, FoldbacksFollowTheSendsOnTheSameSplitters)
{
    VstProcessChannel* channel = makeChannel(0, 2, 1, 0, false);
    VstOpBus* cue = addBus("cue");
    startGraph();
    ASendSlot* foldback = slotOf(foldbacks_, 0);
    foldback->setPreFader(true);
    foldback->setOn(true);
    foldback->setDestination(cue);
    EXPECT_EQ(channel->getPreSplitter()->getSendBus(2), cue);
    EXPECT_EQ(channel->getFoldbackTarget(0), cue);
    EXPECT_EQ(channel->getSendTarget(0), nullptr);
    heardOn(cue, 0, 2);
    channel->setVolume(0.0f);
    heardOn(cue, 2, 3);
    // Before the fader: the fader at 0 takes nothing from the foldback.
    expectSine(heardOn(cue, 3, 5), 3, 1.0f, "foldback");
}

TEST_F(ChannelSendsTest, ADirectOutputCarriesThePostPannerSignalAndKeepsNoLevel)
{
    VstProcessChannel* channel = makeChannel(0, 0, 0, 2, false, false, 0.5f);
    VstOpBus* direct = addBus("direct");
    startGraph();
    ASendSlot* output = slotOf(outputs_, 1);
    output->setOn(true);
    output->setDestination(direct);
    EXPECT_EQ(channel->getOutputSplitter()->getSendBus(1), direct);
    EXPECT_EQ(output->getChannelUnit(), channel);
    ASSERT_EQ(channel->countTargets(), 2);
    heardOn(direct, 0, 2);
    expectSine(heardOn(direct, 2, 4), 2, 0.5f, "direct output");
    // Message 1005 of a direct output changes nothing.
    output->setLevel(0.1f);
    expectSine(heardOn(direct, 4, 6), 4, 0.5f, "direct output after a level");
    output->setOn(false);
    heardOn(direct, 6, 7);
    for (float sample : heardOn(direct, 7, 9))
        ASSERT_EQ(sample, 0.0f);
    // The main output kept its signal throughout.
    expectSine(heardOn(outputBus(), 9, 10), 9, 0.5f, "main output");
}

TEST_F(ChannelSendsTest, TheListenTapMovesBetweenPreAndPostFader)
{
    VstProcessChannel* channel = makeChannel(0, 0, 0, 1, true, false, 0.5f);
    VstOpBus* listen = addBus("listen");
    startGraph();
    channel->setListenTarget(listen);
    EXPECT_EQ(channel->getPostListenTarget(), listen);
    EXPECT_EQ(channel->getInputSplitter()->getSendBus(0), listen);
    ASSERT_EQ(channel->countTargets(), 3);
    EXPECT_EQ(listen->countSources(), 2);
    // Nothing until it is switched on.
    heardOn(listen, 0, 2);
    for (float sample : heardOn(listen, 2, 3))
        ASSERT_EQ(sample, 0.0f);

    channel->setListenEnabled(true);
    heardOn(listen, 3, 4);
    expectSine(heardOn(listen, 4, 6), 4, 0.5f, "post-fader listen");
    EXPECT_FALSE(channel->getInputSplitter()->isLastSendEnabled());
    EXPECT_TRUE(channel->getOutputSplitter()->isLastSendEnabled());

    channel->setListenPreFader(true);
    EXPECT_TRUE(channel->isListenPreFader());
    EXPECT_TRUE(channel->getInputSplitter()->isLastSendEnabled());
    EXPECT_FALSE(channel->getOutputSplitter()->isLastSendEnabled());
    heardOn(listen, 6, 7);
    expectSine(heardOn(listen, 7, 9), 7, 1.0f, "pre-fader listen");

    channel->setListenEnabled(false);
    EXPECT_FALSE(channel->getInputSplitter()->isLastSendEnabled());
    heardOn(listen, 9, 10);
    for (float sample : heardOn(listen, 10, 11))
        ASSERT_EQ(sample, 0.0f);

    channel->setListenTarget(nullptr);
    EXPECT_EQ(channel->countTargets(), 1);
    EXPECT_EQ(listen->countSources(), 0);
}

TEST_F(ChannelSendsTest, TheRecordTapCarriesThePostPannerSignalToItsBusWhenSwitchedOn)
{
    VstProcessChannel* channel = makeChannel(0, 0, 0, 1, true, true, 0.5f);
    VstOpBus* recorder = addBus("recorder");
    startGraph();
    ASSERT_NE(channel->getRecordTapPatcher(), nullptr);
    EXPECT_STREQ(channel->getRecordTapPatcher()->getName().text8(), "record tap patcher");
    channel->setRecordTapTarget(recorder);
    // Behind the direct output, before the listen tap.
    EXPECT_EQ(channel->getOutputSplitter()->getSendBus(1), recorder);
    ASSERT_EQ(channel->countTargets(), 2);
    EXPECT_EQ(channel->getTarget(1), busses_[0].get());
    heardOn(recorder, 0, 2);
    for (float sample : heardOn(recorder, 2, 3))
        ASSERT_EQ(sample, 0.0f);
    channel->setRecordTapEnabled(true);
    heardOn(recorder, 3, 4);
    expectSine(heardOn(recorder, 4, 6), 4, 0.5f, "record tap");
    channel->setRecordTapTarget(nullptr);
    EXPECT_EQ(channel->countTargets(), 1);
    EXPECT_EQ(recorder->countSources(), 0);
    // Without a record tap there is nothing to target.
    VstProcessChannel* plain = makeChannel(1, 0, 0, 1, true, false);
    EXPECT_EQ(plain->getRecordTapPatcher(), nullptr);
    plain->setRecordTapTarget(recorder);
    EXPECT_EQ(recorder->countSources(), 0);
}

// The record tap behind a panner of 60 samples' latency, delayed by 60 more: an impulse at the
// end of a block reaches the recorder two blocks on, though neither the latency nor the delay
// alone lasts a block. The channel's tail covers the two together.
TEST_F(ChannelSendsTest, AnImpulseThroughALatentPannerAndADelayedRecordTapComesOutWhole)
{
    constexpr int64_t kImpulse = 3 * kChannelFrames - 1;
    auto panner = IPtr<testing::DelayingPanner>::adopt(new testing::DelayingPanner(60));
    sends_ = sendFolder(0);
    foldbacks_ = sendFolder(0);
    outputs_ = sendFolder(0);
    VstProcessChannel* channel = adoptChannel(
        IPtr<VstProcessChannel>::adopt(
            new VstProcessChannel(nullptr, nullptr, sends_, nullptr, panner, false, true, outputs_, foldbacks_)),
        testing::impulse(kImpulse), outputBus());
    VstOpBus* recorder = addBus("recorder");
    startGraph();
    channel->setRecordTapTarget(recorder);
    channel->setRecordTapEnabled(true);
    // As a latency pass sets a compensating delay.
    channel->getRecordTapPatcher()->setOutputDelay(60);
    channel->prepareBuffers();
    channel->updateTail();
    ASSERT_EQ(channel->getLatencySamples(), 60);
    ASSERT_FALSE(channel->isAlwaysProcessing());
    EXPECT_EQ(channel->getTailBlocks(), 120 / kChannelFrames + 1);

    const std::vector<float> heard = heardOn(recorder, 0, 6);
    for (size_t f = 0; f < heard.size(); ++f)
        EXPECT_EQ(heard[f], f == size_t(kImpulse + 120) ? 1.0f : 0.0f) << "frame " << f;
}

TEST_F(ChannelSendsTest, TheRecordTapNeverSwitchesADirectOutput)
{
    VstProcessChannel* channel = makeChannel(0, 0, 0, 1, true, true);
    VstOpBus* direct = addBus("direct");
    startGraph();
    ASendSlot* output = slotOf(outputs_, 0);
    output->setDestination(direct);
    ASSERT_EQ(channel->getOutputSplitter()->getSendBus(0), direct);
    // The record tap is the output splitter's second-to-last send, its own one.
    channel->setRecordTapEnabled(true);
    heardOn(direct, 0, 2);
    for (float sample : heardOn(direct, 2, 4))
        ASSERT_EQ(sample, 0.0f);
    output->setOn(true);
    heardOn(direct, 4, 5);
    expectSine(heardOn(direct, 5, 6), 5, 1.0f, "direct output");
}

TEST_F(ChannelSendsTest, ASlotThatOutlivesItsChannelNamesNoUnit)
{
    IPtr<ASlotFolder> sends = sendFolder(1);
    VstOpBus* fx = addBus("fx");
    {
        auto channel = IPtr<VstProcessChannel>::adopt(
            new VstProcessChannel(nullptr, nullptr, sends, nullptr, nullptr, false, false, nullptr, nullptr));
        slotOf(sends, 0)->setDestination(fx);
        EXPECT_EQ(slotOf(sends, 0)->getChannelUnit(), channel.get());
        EXPECT_EQ(fx->countSources(), 1);
    }
    EXPECT_EQ(slotOf(sends, 0)->getChannelUnit(), nullptr);
    EXPECT_EQ(fx->countSources(), 0);
    // Its notifications reach no channel any more.
    slotOf(sends, 0)->setDestination(nullptr);
    slotOf(sends, 0)->setOn(true);
}

TEST_F(ChannelSendsTest, ConnectingAndMovingASendWhileTheGraphRunsLosesNoBlockOfTheMainOutput)
{
    makeChannel(0, 1, 0, 0, false);
    VstOpBus* fx = addBus("fx");
    startGraph({0});
    ASendSlot* send = slotOf(sends_, 0);
    send->setOn(true);
    RealtimeAllocationGuard::reset();
    for (int64_t b = 0; b < 14; ++b) {
        if (b == 4)
            send->setDestination(fx);
        if (b == 8)
            send->setPreFader(true);
        if (b == 11)
            send->setDestination(nullptr);
        ASSERT_TRUE(runBlock(b));
        const float* left = outputBus()->getOutputs(0)[0];
        for (int32_t i = 0; i < kChannelFrames; ++i)
            ASSERT_FLOAT_EQ(left[i], sineSample(b * kChannelFrames + i, 0)) << "block " << b << " frame " << i;
    }
    EXPECT_EQ(sources_[0]->made, 14 * kChannelFrames);
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
}

// A send moved between the fader's two sides while the driver plays, at unity volume, where
// both carry the same signal: the main output steps no further than a fade of the steady signal
// over the ramp does, the send no further than two such fades at once (behind the fader its own
// ramp from zero meets the channel's fade-in over the same frames).
TEST_F(ChannelSendsTest, ASendMovedBeforeAndBehindTheFaderWhilePlayingFadesRatherThanJumps)
{
    using testing::RecordingBus;
    auto main = IPtr<RecordingBus>::adopt(new RecordingBus(8192));
    auto fx = IPtr<RecordingBus>::adopt(new RecordingBus(8192));
    VstProcessChannel* channel = addSwingingSendChannel(main, fx);
    startGraph();
    ASendSlot* send = slotOf(sends_, 0);
    send->setLevel(1.0f);
    send->setOn(true);
    send->setDestination(fx);
    ASSERT_EQ(channel->getPostSplitter()->getSendBus(0), fx.get());
    const float fadeStep = testing::swingingFadeStep(root_->getRampFrames());
    const float twoFadesStep = testing::swingingFadeStep(root_->getRampFrames(), 2);

    testing::DriverThread driver(root_, kChannelFrames);
    bool ran = testing::waitForRecordedBlocks(*fx, 40);
    const int64_t firstSent = int64_t(fx->countBlocks() - 1) * kChannelFrames;
    const int64_t firstMain = int64_t(main->countBlocks() - 1) * kChannelFrames;
    for (const bool pre : {true, false, true, false}) {
        if (!ran)
            break;
        send->setPreFader(pre);
        ran = testing::waitForRecordedBlocks(*fx, 40);
    }
    driver.stop();
    ASSERT_TRUE(ran);
    EXPECT_EQ(channel->getPostSplitter()->getSendBus(0), fx.get());
    ASSERT_LT(fx->countBlocks(), fx->getCapacity());
    EXPECT_NEAR(fx->sample(0, int64_t(fx->countBlocks()) * kChannelFrames - 1), testing::swingingLevel(0, 0), 0.15f)
        << "the send plays at its level";
    EXPECT_LE(testing::largestStep(*fx, firstSent), twoFadesStep) << "the send";
    EXPECT_LE(testing::largestStep(*main, firstMain), fadeStep) << "the main output";
    root_->stopProcessing();
    send->setDestination(nullptr);
}

// A send's destination operator (a quarter gain) set and taken away while the driver plays: the
// channel dips around the hold that relinks the send, so that neither the send nor the main
// output steps further than a fade of the steady signal over the ramp does, and the send is
// heard through the operator and without it. The listen tap behind the fader, whose effect is
// set and taken away alike, dips the same way. A driver that stalls at a change is taken for
// stopped and its run is played again: the fades are measured on a run it kept pace with.
TEST_F(ChannelSendsTest, ASendTargetChangedWhilePlayingFadesRatherThanJumps)
{
    using testing::RecordingBus;
    struct Case
    {
        const char* name;
        bool listen;
        testing::DriverStall stall = testing::DriverStall::kNone;
    };
    for (const Case& c : {Case{"send target", false}, Case{"listen effect", true},
                          Case{"send target while the driver stalls", false, testing::DriverStall::kAtFirstChange}}) {
        const bool listen = c.listen;
        const char* name = c.name;
        auto main = IPtr<RecordingBus>::adopt(new RecordingBus(8192));
        auto fx = IPtr<RecordingBus>::adopt(new RecordingBus(8192));
        VstProcessChannel* channel = addSwingingSendChannel(main, fx, listen);
        auto plugin = IPtr<VstPlugGain>::adopt(new VstPlugGain(0.25f, 0));
        auto component =
            IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin.get())));
        auto effect = IPtr<VstOpEffect>::adopt(new VstOpEffect());
        effect->setAudioComponent(component);
        effect->setName("Gain");
        startGraph();
        ASendSlot* send = slotOf(sends_, 0);
        VstOpOutputPatcher* patcher = listen ? channel->getPostListenPatcher() : send->getOutputPatcher();
        const auto change = [&](bool through) {
            if (listen)
                channel->setListenEffects(nullptr, through ? effect.get() : nullptr);
            else
                send->setDestinationOperator(through ? effect.get() : nullptr);
        };
        if (listen) {
            channel->setListenTarget(fx);
            channel->setListenEnabled(true);
        } else {
            send->setLevel(1.0f);
            send->setOn(true);
            send->setDestination(fx);
        }
        change(true);
        ASSERT_EQ(patcher->getOperator(), effect.get()) << name;
        const float fadeStep = testing::swingingFadeStep(root_->getRampFrames());

        const testing::PlayedChanges played =
            testing::playChangesWhileDriven(root_, *fx, *channel, change, c.stall, main.get());
        ASSERT_TRUE(played.ran) << name;
        ASSERT_TRUE(played.paced) << name << ": the driver stalled at the changes of every run";
        if (c.stall == testing::DriverStall::kAtFirstChange) {
            EXPECT_GT(played.runs, 1) << name << ": the stalled run counts as paced";
        }
        ASSERT_LT(fx->countBlocks(), fx->getCapacity()) << name;
        ASSERT_LT(main->countBlocks(), main->getCapacity()) << name;
        EXPECT_TRUE(played.heard.plain && played.heard.quarter) << name << ": heard with and without the operator";
        EXPECT_LE(testing::largestStep(*fx, played.first), fadeStep) << name << ": the send";
        EXPECT_LE(testing::largestStep(*main, played.firstBeside), fadeStep) << name << ": the main output";
        root_->stopProcessing();
        change(false);
        if (listen)
            channel->setListenTarget(nullptr);
        else
            send->setDestination(nullptr);
        channel->setOutputBus(nullptr);
        root_->removeChild(channel);
        root_->removeChild(busses_.back());
        channels_.clear();
        sources_.clear();
        busses_.clear();
    }
}

TEST_F(ChannelSendsTest, ARemovedSendNoLongerReachesItsBusWhileTheMainOutputRunsOn)
{
    VstProcessChannel* channel = makeChannel(0, 2, 0, 0, false);
    VstOpBus* fx = addBus("fx");
    VstOpBus* other = addBus("other");
    startGraph({0});
    IPtr<ASendSlot> removed(slotOf(sends_, 0));
    IPtr<ASendSlot> kept(slotOf(sends_, 1));
    for (ASendSlot* send : {removed.get(), kept.get()})
        send->setOn(true);
    removed->setDestination(fx);
    kept->setDestination(other);
    heardOn(fx, 0, 2);
    expectSine(heardOn(fx, 2, 4), 2, 1.0f, "before the removal");

    RealtimeAllocationGuard::reset();
    ASSERT_TRUE(sends_->removeSlot(removed));
    EXPECT_EQ(sends_->countSlots(), 1);
    EXPECT_EQ(removed->getFolder(), nullptr);
    EXPECT_EQ(fx->countSources(), 0);
    EXPECT_EQ(removed->getChannelUnit(), nullptr);
    EXPECT_EQ(channel->getSendTarget(0), nullptr);
    EXPECT_EQ(channel->getSendTarget(1), other) << "the other send keeps its splitter send";
    EXPECT_EQ(channel->countTargets(), 2);
    for (float sample : heardOn(fx, 4, 7))
        ASSERT_EQ(sample, 0.0f);
    expectSine(heardOn(other, 4, 7), 4, 1.0f, "the send that stayed");
    for (int64_t b = 7; b < 9; ++b) {
        ASSERT_TRUE(runBlock(b));
        const float* left = outputBus()->getOutputs(0)[0];
        for (int32_t i = 0; i < kChannelFrames; ++i)
            ASSERT_FLOAT_EQ(left[i], sineSample(b * kChannelFrames + i, 0)) << "block " << b << " frame " << i;
    }
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0);

    // The slot places no longer match the unit's sends: neither slot changes the unit now.
    removed->setDestination(other);
    kept->setDestination(fx);
    EXPECT_EQ(fx->countSources(), 0);
    EXPECT_EQ(channel->getSendTarget(0), nullptr);
    EXPECT_FALSE(sends_->removeSlot(removed));
    EXPECT_FALSE(sends_->removeSlot(nullptr));
}

TEST_F(ChannelSendsTest, MoreSendsThanTheUnitHoldsInlineEachReachTheirBusAndADisconnectedOneNoLonger)
{
    // The main output and five sends: more outputs than the unit keeps inside itself, and back.
    constexpr int32_t kSends = 5;
    VstProcessChannel* channel = makeChannel(0, kSends, 0, 0, false);
    std::vector<VstOpBus*> fx;
    for (int32_t i = 0; i < kSends; ++i)
        fx.push_back(addBus("fx"));
    startGraph({0});
    for (int32_t i = 0; i < kSends; ++i) {
        ASendSlot* send = slotOf(sends_, i);
        send->setLevel(0.125f * float(i + 1));
        send->setOn(true);
        send->setDestination(fx[size_t(i)]);
    }
    ASSERT_EQ(channel->countTargets(), kSends + 1);
    for (int32_t i = 0; i < kSends; ++i)
        EXPECT_EQ(channel->getTarget(i + 1), busses_[size_t(i)].get()) << "send " << i;
    heardOn(outputBus(), 0, 2);
    RealtimeAllocationGuard::reset();
    for (int32_t i = 0; i < kSends; ++i)
        expectSine(heardOn(fx[size_t(i)], 2 + 2 * i, 4 + 2 * i), 2 + 2 * i, 0.125f * float(i + 1), "send");
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0);

    // Down to the main output and two sends, which the unit holds inside itself again.
    for (int32_t i = 0; i < 3; ++i)
        slotOf(sends_, i)->setDestination(nullptr);
    ASSERT_EQ(channel->countTargets(), 3);
    EXPECT_EQ(channel->getTarget(1), busses_[3].get());
    EXPECT_EQ(channel->getTarget(2), busses_[4].get());
    RealtimeAllocationGuard::reset();
    for (float sample : heardOn(fx[0], 12, 14))
        ASSERT_EQ(sample, 0.0f);
    expectSine(heardOn(fx[3], 14, 16), 14, 0.5f, "a send that stayed");
    expectSine(heardOn(fx[4], 16, 18), 16, 0.625f, "a send that stayed");
    expectSine(heardOn(outputBus(), 18, 20), 18, 1.0f, "main output");
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
}

TEST_F(ChannelSendsTest, OnlySendSlotsLeaveAFolder)
{
    auto folder = IPtr<ASlotFolder>::adopt(new ASlotFolder());
    auto plain = IPtr<ASlot>::adopt(new ASlot());
    ASSERT_TRUE(folder->addSlot(plain));
    EXPECT_FALSE(folder->removeSlot(plain));
    EXPECT_EQ(folder->countSlots(), 1);
}

TEST_F(ChannelSendsTest, WorkersRenderTheSameBitsWhileSendsChangeWithoutAllocating)
{
    auto render = [this](const std::vector<int32_t>& workers) {
        VstOpBus* fx = addBus("fx");
        VstOpBus* direct = addBus("direct");
        std::vector<IPtr<ASlotFolder>> sendFolders;
        std::vector<IPtr<ASlotFolder>> outputFolders;
        for (int32_t c = 0; c < 8; ++c) {
            makeChannel(c, 1, 0, 1, false, false, 0.125f * float(c + 1));
            ASendSlot* send = slotOf(sends_, 0);
            send->setPreFader(c % 2 == 0);
            send->setLevel(0.1f * float(c + 1));
            send->setDestination(fx);
            slotOf(outputs_, 0)->setDestination(direct);
            sendFolders.push_back(sends_);
            outputFolders.push_back(outputs_);
        }
        startGraph(workers);
        RealtimeAllocationGuard::reset();
        std::vector<float> heard;
        for (int64_t b = 0; b < 16; ++b) {
            // Control-side changes between blocks: switches and levels hold no lock.
            if (b == 3)
                for (const IPtr<ASlotFolder>& folder : sendFolders)
                    slotOf(folder, 0)->setOn(true);
            if (b == 6)
                slotOf(outputFolders[2], 0)->setOn(true);
            if (b == 9)
                slotOf(sendFolders[5], 0)->setLevel(0.9f);
            EXPECT_TRUE(runBlock(b));
            for (VstOpBus* bus : {outputBus(), fx, direct}) {
                const float* const* out = bus->getOutputs(0);
                for (int32_t c = 0; c < 2; ++c)
                    heard.insert(heard.end(), out[c], out[c] + kChannelFrames);
            }
        }
        root_->stopProcessing();
        EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
        root_->createWorkers({});
        for (auto& channel : channels_) {
            channel->setOutputBus(nullptr);
            root_->removeChild(channel);
        }
        for (auto& unit : busses_)
            root_->removeChild(unit);
        channels_.clear();
        sources_.clear();
        busses_.clear();
        return heard;
    };
    const std::vector<float> single = render({});
    const std::vector<float> spread = render(someWorkers());
    ASSERT_NO_FATAL_FAILURE(testing::expectSameSamples(single, spread));
    // The sends and the direct output carried sound once switched on.
    const size_t block = size_t(3 * 2 * kChannelFrames);
    EXPECT_NE(single[10 * block + 2 * kChannelFrames + 5], 0.0f);
    EXPECT_NE(single[10 * block + 4 * kChannelFrames + 5], 0.0f);
    EXPECT_EQ(single[1 * block + 4 * kChannelFrames + 5], 0.0f);
}

TEST_F(ChannelSendsTest, EveryBlockCarriesTheSignalWhileTheBlocksSwitchBetweenWorkersAndTheDriverThreadAlone)
{
    makeChannel(0, 1, 0, 0, false);
    VstOpBus* fx = addBus("fx");
    startGraph(someWorkers());
    ASendSlot* send = slotOf(sends_, 0);
    send->setOn(true);
    send->setDestination(fx);
    // Each round restarts the graph as a change does, spreads its first two blocks and runs the
    // third alone, as the measured choice does after a restart, then switches every few blocks.
    // The blocks follow each other as the driver calls them: no wait for the workers between.
    constexpr int32_t kRounds = 40;
    constexpr int32_t kBlocksPerRound = 12;
    const auto alone = [](int32_t k) { return k == 2 || (k >= 5 && k % 3 != 0); };
    RealtimeAllocationGuard::reset();
    int64_t b = 0;
    for (int32_t round = 0; round < kRounds; ++round) {
        root_->stopProcessing();
        root_->resumeProcessing();
        for (int32_t k = 0; k < kBlocksPerRound; ++k, ++b) {
            root_->setBlockSpread(alone(k) ? VstProcessRoot::BlockSpread::kNever : VstProcessRoot::BlockSpread::kAlways);
            {
                RealtimeAllocationGuard guard;
                root_->processBuffer(0, b * kChannelFrames);
            }
            // The restart's fade-in block ramps the channel and its send in.
            if (k == 0)
                continue;
            ASSERT_TRUE(static_cast<HeardBus*>(fx)->delivered) << "round " << round << " block " << k;
            const int64_t first = sources_[0]->made - kChannelFrames;
            const float* left = outputBus()->getOutputs(0)[0];
            const float* sent = fx->getOutputs(0)[0];
            for (int32_t i = 0; i < kChannelFrames; ++i) {
                ASSERT_FLOAT_EQ(left[i], sineSample(first + i, 0)) << "round " << round << " block " << k << " frame " << i;
                ASSERT_FLOAT_EQ(sent[i], sineSample(first + i, 0)) << "round " << round << " block " << k << " frame " << i;
            }
        }
    }
    EXPECT_EQ(sources_[0]->made, b * kChannelFrames) << "every block ran the channel once";
    EXPECT_GT(root_->countBlocksRunAlone(), 0);
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
}

class ChannelSoloFeedsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UpdateHandler::instance(true);
        mixer_ = new VSTMixerDevice();
        // A rack channel: it makes its channel graph only when asked, after its slots are in.
        source_ = mixer_->createChannel(nullptr, kChannelSynth);
        ASSERT_NE(source_, nullptr);
        for (ASlotFolder* folder : {source_->getSends(), source_->getFoldbacks()}) {
            auto slot = IPtr<ASendSlot>::adopt(new ASendSlot());
            folder->addSlot(slot);
        }
        ASSERT_TRUE(source_->createProcessUnit());
    }
    void TearDown() override
    {
        for (VSTChannel* channel : fed_)
            channel->setInputBus(nullptr);
        mixer_->release();
    }
    // A channel of the kind whose channel bus is a new bus of the type.
    VSTChannel* addFedChannel(int32_t kind, int32_t busType)
    {
        VSTChannel* channel = mixer_->createChannel(nullptr, kind);
        // Groups and effect returns have their graph from the start; the new bus replaces
        // their own source bus.
        channel->createProcessUnit();
        EXPECT_NE(channel->getProcessUnit(), nullptr);
        busses_.push_back(IPtr<VstOpBus>::adopt(new VstOpBus("fed", busType)));
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        busses_.back()->setArrangements(&stereo, &stereo);
        channel->setInputBus(busses_.back());
        fed_.push_back(channel);
        return channel;
    }
    ASendSlot* send() const { return slotOf(source_->getSends(), 0); }
    ASendSlot* foldback() const { return slotOf(source_->getFoldbacks(), 0); }

    VSTMixerDevice* mixer_ = nullptr;
    VSTChannel* source_ = nullptr;
    std::vector<VSTChannel*> fed_;
    std::vector<IPtr<VstOpBus>> busses_;
};

TEST_F(ChannelSoloFeedsTest, ASwitchedOnSendMakesTheChannelASoloSourceOfTheChannelsItsBusFeeds)
{
    struct Case
    {
        int32_t kind;
        int32_t busType;
        bool linked;
    };
    const Case cases[] = {
        {kChannelGroup, kVstBusGroup, true},
        {kChannelFx, kVstBusFxChannel, true},
        {kChannelGroup, kVstBusOutputChannel, true},
        {kChannelGroup, kVstBusDefault, false},
        {kChannelGroup, kVstBusTrack, false},
    };
    for (const Case& c : cases) {
        VSTChannel* target = addFedChannel(c.kind, c.busType);
        VstOpBus* bus = target->getChannelBus();
        ASSERT_NE(bus, nullptr);
        send()->setOn(true);
        send()->setDestination(bus);
        ASSERT_EQ(source_->getProcessUnit()->getSendTarget(0), bus);
        EXPECT_EQ(target->getSoloHandler().hasSource(&source_->getSoloHandler()), c.linked) << c.busType;
        EXPECT_EQ(source_->getSoloHandler().hasDestination(&target->getSoloHandler()), c.linked) << c.busType;
        // Reconnecting withdraws the relation first.
        send()->setDestination(nullptr);
        EXPECT_FALSE(target->getSoloHandler().hasSource(&source_->getSoloHandler())) << c.busType;
        EXPECT_FALSE(source_->getSoloHandler().hasDestination(&target->getSoloHandler())) << c.busType;
        send()->setOn(false);
    }
}

TEST_F(ChannelSoloFeedsTest, ARemovedSendLeavesTheGraphAndTheSoloOfTheChannelItFed)
{
    VSTChannel* target = addFedChannel(kChannelFx, kVstBusFxChannel);
    VstOpBus* bus = target->getChannelBus();
    IPtr<ASendSlot> removed(send());
    removed->setOn(true);
    removed->setDestination(bus);
    ASSERT_TRUE(target->hasSource(source_));
    ASSERT_EQ(bus->countSources(), 1);
    ASSERT_EQ(source_->getProcessUnit()->getPreSplitter()->getSendCount(), 2);

    EXPECT_FALSE(source_->removeSend(nullptr));
    EXPECT_FALSE(target->removeSend(removed)) << "not a slot of that channel";
    ASSERT_TRUE(source_->removeSend(removed));
    EXPECT_EQ(source_->getSends()->countSlots(), 0);
    EXPECT_FALSE(target->hasSource(source_));
    EXPECT_EQ(bus->countSources(), 0);
    EXPECT_EQ(removed->getChannelUnit(), nullptr);
    VstProcessChannel* unit = source_->getProcessUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getPreSplitter()->getSendCount(), 1) << "the new graph has the foldback's send only";

    // The foldback that stayed works on the new graph.
    foldback()->setOn(true);
    foldback()->setDestination(bus);
    EXPECT_EQ(unit->getFoldbackTarget(0), bus);
    foldback()->setDestination(nullptr);
    // Soloing the channel no longer solos the effect channel.
    ASSERT_TRUE(PSoloManager::instance().solo(source_, true, PSoloManager::kModeNormal));
    EXPECT_FALSE(target->isSoloed());
    ASSERT_TRUE(PSoloManager::instance().solo(source_, false, PSoloManager::kModeNormal));
    EXPECT_FALSE(source_->removeSend(removed)) << "in no folder any more";
}

// The ways a send goes from the bus it fed: removed from its channel, or sent to no bus.
struct SendGoing
{
    const char* what;
    bool remove;
};
constexpr SendGoing kSendGoings[] = {{"removed", true}, {"sent to no bus", false}};

// A send that linked while on keeps its link when it is switched off; the link goes with the send
// when it is removed or sent elsewhere, so that soloing the effect channel no longer solos a
// channel that does not feed it.
TEST_F(ChannelSoloFeedsTest, ASendSwitchedOffAfterItLinkedTakesItsLinkAlongWhenItIsRemovedOrRedirected)
{
    for (const SendGoing& c : kSendGoings) {
        VSTChannel* target = addFedChannel(kChannelFx, kVstBusFxChannel);
        IPtr<ASendSlot> slot(send());
        slot->setOn(true);
        slot->setDestination(target->getChannelBus());
        ASSERT_TRUE(target->hasSource(source_)) << c.what;
        slot->setOn(false);
        ASSERT_TRUE(target->hasSource(source_)) << c.what << ": switching off keeps the link";
        if (c.remove)
            ASSERT_TRUE(source_->removeSend(slot));
        else
            slot->setDestination(nullptr);
        EXPECT_FALSE(target->hasSource(source_)) << c.what;
        EXPECT_FALSE(source_->hasDestination(target)) << c.what;
        ASSERT_TRUE(PSoloManager::instance().solo(target, true, PSoloManager::kModeNormal));
        EXPECT_FALSE(source_->isSoloed()) << c.what;
        ASSERT_TRUE(PSoloManager::instance().solo(target, false, PSoloManager::kModeNormal));
        if (c.remove) {
            auto fresh = IPtr<ASendSlot>::adopt(new ASendSlot());
            ASSERT_TRUE(source_->getSends()->addSlot(fresh));
            source_->createProcessUnit();
        }
    }
}

// Two sends of one channel feed the same channel: the one removed or sent elsewhere takes its link
// along, the other keeps the channel a solo source until it goes too.
TEST_F(ChannelSoloFeedsTest, ASendThatGoesLeavesTheLinkOfAnotherSendToTheSameChannel)
{
    for (const SendGoing& c : kSendGoings) {
        VSTChannel* target = addFedChannel(kChannelFx, kVstBusFxChannel);
        auto second = IPtr<ASendSlot>::adopt(new ASendSlot());
        ASSERT_TRUE(source_->getSends()->addSlot(second));
        source_->createProcessUnit();
        IPtr<ASendSlot> first(send());
        for (ASendSlot* slot : {first.get(), second.get()}) {
            slot->setOn(true);
            slot->setDestination(target->getChannelBus());
        }
        ASSERT_TRUE(target->hasSource(source_)) << c.what;
        if (c.remove)
            ASSERT_TRUE(source_->removeSend(first));
        else
            first->setDestination(nullptr);
        EXPECT_TRUE(target->hasSource(source_)) << c.what << ": the other send still feeds it";
        EXPECT_TRUE(source_->hasDestination(target)) << c.what;
        second->setDestination(nullptr);
        EXPECT_FALSE(target->hasSource(source_)) << c.what;
        ASSERT_TRUE(source_->removeSend(second));
        if (!c.remove) {
            ASSERT_TRUE(source_->removeSend(first));
        }
        auto fresh = IPtr<ASendSlot>::adopt(new ASendSlot());
        ASSERT_TRUE(source_->getSends()->addSlot(fresh));
        source_->createProcessUnit();
    }
}

TEST_F(ChannelSoloFeedsTest, SwitchedOffSendsAndFoldbacksLinkNothing)
{
    VSTChannel* group = addFedChannel(kChannelGroup, kVstBusGroup);
    send()->setDestination(group->getChannelBus());
    EXPECT_FALSE(source_->getSoloHandler().hasDestination(&group->getSoloHandler()));
    foldback()->setOn(true);
    foldback()->setDestination(group->getChannelBus());
    EXPECT_EQ(source_->getProcessUnit()->getFoldbackTarget(0), group->getChannelBus());
    EXPECT_FALSE(source_->getSoloHandler().hasDestination(&group->getSoloHandler()));
    foldback()->setDestination(nullptr);
    send()->setDestination(nullptr);
}

// Two channels routed into each other's source, the first also sending to a bus: the order walk
// places the cycle once, and the latency pass that starts at the bus ends too, so the send is
// heard.
TEST_F(ChannelSendsTest, AChannelInARoutingCycleStillFeedsItsSend)
{
    VstProcessChannel* first = makeChannel(0, 1, 0, 0, false);
    ASendSlot* send = slotOf(sends_, 0);
    VstProcessChannel* second = makeChannel(1, 0, 0, 0, false);
    VstOpBus* fx = addBus("fx");
    first->setOutputBus(second->getSource());
    second->setOutputBus(first->getSource());
    send->setLevel(0.25f);
    send->setOn(true);
    send->setDestination(fx);
    ASSERT_EQ(first->getSendTarget(0), fx);
    startGraph();
    heardOn(fx, 0, 2);
    expectSine(heardOn(fx, 2, 6), 2, 0.25f, "send out of the cycle");
}

} // namespace
} // namespace vorn
