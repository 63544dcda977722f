// Tests of insert slots in a channel: a hosted plug-in in the chain rendered offline and in real
// time, its on switch, its place among the other inserts and its latency compensated.
#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstctrlinternaleffect.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstoppatcher.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/updatehandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <chrono>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using testing::kChannelFrames;
using testing::sineSample;

class VstProcessChannelInsertTest : public testing::ChannelGraphTest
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
        effects_.clear();
        sideChainPlugin_ = nullptr;
        ChannelGraphTest::TearDown();
        slots_.clear();
        channelSlots_.clear();
        folder_ = nullptr;
    }

    // A channel with `count` insert slots, `preFader` of them before the fader.
    VstProcessChannel* addInsertChannel(int32_t count, int32_t preFader, const IPtr<testing::SampleSource>& source)
    {
        folder_ = IPtr<ASlotFolder>::adopt(new ASlotFolder());
        slots_.clear();
        for (int32_t i = 0; i < count; ++i) {
            slots_.push_back(IPtr<APluginSlot>::adopt(new APluginSlot()));
            folder_->addSlot(slots_.back());
        }
        folder_->setPreFaderCount(preFader);
        auto channel = IPtr<VstProcessChannel>::adopt(
            new VstProcessChannel(nullptr, folder_, nullptr, nullptr, nullptr, false, false, nullptr, nullptr));
        return adoptChannel(channel, source, outputBus());
    }

    // An effect over the registered gain plug-in, as the host makes one: its controller makes
    // the operator, which is then switched on.
    VstOpEffect* registeredGain()
    {
        EXPECT_TRUE(registerBuiltInPlugins());
        auto component = IPtr<VstAudioComponent>::adopt(VstAudioComponent::createFromRegistry(VstPlugGain::classId()));
        EXPECT_NE(component, nullptr);
        auto controller = IPtr<VstCtrlInternalEffect>::adopt(new VstCtrlInternalEffect());
        auto effect = IPtr<VstOpEffect>::adopt(controller->instantiate(component, "Vorn Gain"));
        effect->setEnabled(true);
        effects_.push_back(effect);
        return effect;
    }
    VstOpEffect* gainEffect(float gain, int32_t latency)
    {
        auto plugin = IPtr<VstPlugGain>::adopt(new VstPlugGain(gain, latency));
        auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin.get())));
        return addEffect(component, "Gain");
    }
    VstOpEffect* addEffect(VstAudioComponent* component, const char* name)
    {
        auto effect = IPtr<VstOpEffect>::adopt(new VstOpEffect());
        effect->setAudioComponent(component);
        effect->setName(name);
        effect->setEnabled(true);
        effects_.push_back(effect);
        return effect;
    }

    // The left output over the blocks, rendered offline; before(block) runs ahead of each.
    template <class Before>
    std::vector<float> renderOffline(int32_t blocks, Before before)
    {
        startGraph();
        root_->setOfflineMode(true);
        root_->processPendingRestarts();
        std::vector<float> heard;
        for (int32_t b = 0; b < blocks; ++b) {
            before(b);
            root_->processOffline();
            const float* left = outputBus()->getOutputs(0)[0];
            heard.insert(heard.end(), left, left + kChannelFrames);
        }
        root_->setOfflineMode(false);
        return heard;
    }

    // A gain plug-in with a side-chain input in insert slot 0 (kept in sideChainPlugin_): placed
    // first, so that the operator has the plug-in's busses; then side-chaining is switched on,
    // with the plug-in off around it, as the controller does.
    VstOpEffect* placeSideChainedGain(float gain)
    {
        sideChainPlugin_ = IPtr<VstPlugGain>::adopt(new VstPlugGain(gain, 0, true));
        auto component =
            IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(sideChainPlugin_.get())));
        VstOpEffect* effect = addEffect(component, "Comp");
        slots_[0]->setPluginOperator(effect);
        EXPECT_EQ(effect->createSideChainBusses(), 1);
        effect->setEnabled(false);
        EXPECT_TRUE(effect->setSideChainActive(true));
        effect->setEnabled(true);
        return effect;
    }

    // A channel fed by the sample function into the destination, with a pre-fader send at full
    // level into the side chain.
    VstProcessChannel* addSideChainSender(const testing::SampleSource::Sample& sample, VstOpBus* destination,
                                          VstOpBus* sideChain, const IPtr<VstOpOutputPatcher>& send)
    {
        auto sender = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 1, nullptr, 0));
        adoptChannel(sender, IPtr<testing::SampleSource>::adopt(new testing::SampleSource(sample)), destination);
        sender->getPreSplitter()->setSend(0, send, sideChain);
        sender->getPreSplitter()->setSendLevel(0, 1.0f);
        sender->getPreSplitter()->setSendEnabled(0, true);
        sender->rebuildConnectedOutputs();
        return sender.get();
    }

    // The side chain of the plug-in in slot 0 asked for as its controller changes its busses:
    // announced to the slot, the plug-in off around it; the main busses stay stereo.
    bool changeSideChain(VstOpEffect* effect, ASpeakerArrangement* wanted)
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        slots_[0]->announceBusChange(false);
        effect->setEnabled(false);
        const bool accepted = effect->setBusArrangements({&stereo, wanted}, {&stereo});
        effect->setEnabled(true);
        slots_[0]->announceBusChange(true);
        return accepted;
    }

    // A panner over a gain plug-in of its own, made by its controller and switched on.
    VstOpEffect* pannerGain(float gain)
    {
        pannerPlugin_ = IPtr<VstPlugGain>::adopt(new VstPlugGain(gain));
        auto component =
            IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(pannerPlugin_.get())));
        pannerController_ = IPtr<VstCtrlInternalEffect>::adopt(new VstCtrlInternalEffect());
        pannerController_->setParameterIds({VstPlugGain::kGainParameter});
        auto effect = IPtr<VstOpEffect>::adopt(pannerController_->instantiate(component, "Panner"));
        effect->setEnabled(true);
        effects_.push_back(effect);
        return effect;
    }

    IPtr<VstPlugGain> pannerPlugin_;
    IPtr<VstPlugGain> sideChainPlugin_;
    IPtr<VstCtrlInternalEffect> pannerController_;
    IPtr<ASlotFolder> folder_;
    std::vector<IPtr<APluginSlot>> slots_;
    std::vector<IPtr<APluginSlot>> channelSlots_;
    std::vector<IPtr<VstOpEffect>> effects_;
};

TEST_F(VstProcessChannelInsertTest, AnInsertRendersItsEffectFrameForFrameOffline)
{
    VstProcessChannel* channel = addInsertChannel(2, 1, testing::sine(0));
    slots_[0]->setPluginOperator(registeredGain());
    ASSERT_EQ(slots_[0]->getPatcher()->getOperator(), effects_[0].get());
    EXPECT_EQ(channel->getActivePluginCount(), 1);

    const std::vector<float> heard = renderOffline(8, [](int32_t) {});
    ASSERT_EQ(heard.size(), size_t(8 * kChannelFrames));
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_FLOAT_EQ(heard[i], sineSample(int64_t(i), 0) * 0.5f) << i;
}

TEST_F(VstProcessChannelInsertTest, SwitchingTheSlotOffPassesTheSignalAroundThePlugin)
{
    VstProcessChannel* channel = addInsertChannel(1, 1, testing::sine(0));
    slots_[0]->setPluginOperator(gainEffect(0.25f, 0));
    const std::vector<float> heard = renderOffline(8, [this](int32_t b) {
        if (b == 3)
            slots_[0]->setOn(false);
        if (b == 6)
            slots_[0]->setOn(true);
    });
    for (size_t i = 0; i < heard.size(); ++i) {
        const int64_t block = int64_t(i) / kChannelFrames;
        const float gain = block >= 3 && block < 6 ? 1.0f : 0.25f;
        ASSERT_FLOAT_EQ(heard[i], sineSample(int64_t(i), 0) * gain) << i;
    }
    EXPECT_EQ(channel->getActivePluginCount(), 1);
}

TEST_F(VstProcessChannelInsertTest, RemovingThePluginTakesItsPatcherOutOfTheChain)
{
    VstProcessChannel* channel = addInsertChannel(1, 1, testing::sine(0));
    slots_[0]->setPluginOperator(gainEffect(0.25f, 0));
    EXPECT_TRUE(channel->hasChild(slots_[0]->getPatcher()));
    slots_[0]->setPluginOperator(nullptr);
    EXPECT_FALSE(channel->hasChild(slots_[0]->getPatcher()));
    EXPECT_EQ(slots_[0]->getPatcher()->getOperator(), nullptr);
    EXPECT_EQ(channel->countActivePlugins(), 0);
    const std::vector<float> heard = renderOffline(2, [](int32_t) {});
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_FLOAT_EQ(heard[i], sineSample(int64_t(i), 0)) << i;
}

// The slot still holds its plug-in while it announces the removal: the count must not take it
// for an active one, or the channel would stay awake for a plug-in it no longer has.
TEST_F(VstProcessChannelInsertTest, RemovingThePluginLeavesNoActivePluginCounted)
{
    VstProcessChannel* channel = addInsertChannel(2, 1, testing::sine(0));
    slots_[0]->setPluginOperator(gainEffect(0.5f, 0));
    slots_[1]->setPluginOperator(gainEffect(0.5f, 0));
    ASSERT_EQ(channel->getActivePluginCount(), 2);
    slots_[1]->setPluginOperator(nullptr);
    EXPECT_EQ(channel->getActivePluginCount(), 1);
    slots_[0]->setPluginOperator(nullptr);
    EXPECT_EQ(channel->getActivePluginCount(), 0);
    channel->updateTail();
    EXPECT_FALSE(channel->isAlwaysProcessing());
}

// A switched-on plug-in may sound on after its input fell silent: its channel never sleeps; with
// the slot switched off it may.
TEST_F(VstProcessChannelInsertTest, ASwitchedOnPluginKeepsItsChannelAwake)
{
    VstProcessChannel* channel = addInsertChannel(1, 1, testing::impulse(0));
    slots_[0]->setPluginOperator(gainEffect(0.5f, 0));
    startGraph();
    for (const bool on : {true, false}) {
        slots_[0]->setOn(on);
        channel->updateTail();
        EXPECT_EQ(channel->isAlwaysProcessing(), on);
        for (int64_t b = 1; b < 8; ++b)
            EXPECT_TRUE(runBlock(b));
        EXPECT_EQ(channel->isSleeping(), !on) << on;
    }
}

TEST_F(VstProcessChannelInsertTest, AnInsertFollowsTheLastPlacedInsertBeforeIt)
{
    addInsertChannel(4, 4, testing::sine(0));
    slots_[0]->setPluginOperator(gainEffect(1.0f, 0));
    slots_[2]->setPluginOperator(gainEffect(1.0f, 0));
    slots_[3]->setPluginOperator(gainEffect(1.0f, 0));
    EXPECT_EQ(slots_[3]->getPatcher()->getPrevious(), slots_[2]->getPatcher());
    EXPECT_EQ(slots_[2]->getPatcher()->getPrevious(), slots_[0]->getPatcher());
    slots_[2]->setPluginOperator(nullptr);
    EXPECT_EQ(slots_[3]->getPatcher()->getPrevious(), slots_[0]->getPatcher());
}

TEST_F(VstProcessChannelInsertTest, InsertsRunInRealTimeOverWorkersWithoutAllocating)
{
    addInsertChannel(2, 1, testing::sine(0));
    slots_[0]->setPluginOperator(gainEffect(0.5f, 0));
    slots_[1]->setPluginOperator(gainEffect(0.5f, 0));
    startGraph(someWorkers());
    testing::RealtimeAllocationGuard::reset();
    const std::vector<float> heard = renderLeft(16);
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_FLOAT_EQ(heard[i], sineSample(int64_t(i), 0) * 0.25f) << i;
}

TEST_F(VstProcessChannelInsertTest, ALatentInsertIsCompensatedAgainstADryChannel)
{
    constexpr int64_t kAt = 100;
    constexpr int32_t kLatency = 40;
    addChannelFrom(testing::impulse(kAt), nullptr, outputBus());
    addInsertChannel(1, 1, testing::impulse(kAt));
    slots_[0]->setPluginOperator(gainEffect(1.0f, kLatency));
    startGraph();
    // Three blocks: once both channels sleep the bus delivers nothing new to read.
    const std::vector<float> heard = renderLeft(3);
    EXPECT_EQ(channels_[0]->getMainOutputPatcher()->getOutputDelay(), kLatency);
    EXPECT_EQ(channels_[1]->getMainOutputPatcher()->getOutputDelay(), 0);
    EXPECT_EQ(root_->getTotalLatency(), kLatency);
    // Silent input reaches the plug-in with the anti-denormal offset of 1e-10.
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_NEAR(heard[i], i == size_t(kAt + kLatency) ? 2.0f : 0.0f, 1e-9f) << i;
}

// A gain that claims a latency it does not have.
class ClaimedLatencyGain : public VstPlugGain
{
public:
    explicit ClaimedLatencyGain(uint32_t claimed) : VstPlugGain(1.0f, 0), claimed_(claimed) {}
    uint32_t getLatencySamples() override { return claimed_; }

private:
    uint32_t claimed_;
};

TEST_F(VstProcessChannelInsertTest, LatenciesWhoseSumOverflowsCountAsTheBound)
{
    addChannelFrom(testing::impulse(0), nullptr, outputBus());
    VstProcessChannel* latent = addInsertChannel(2, 1, testing::impulse(0));
    for (const IPtr<APluginSlot>& slot : slots_) {
        auto plugin = IPtr<ClaimedLatencyGain>::adopt(new ClaimedLatencyGain(0x40000000));
        auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin.get())));
        slot->setPluginOperator(addEffect(component, "Claims"));
    }
    startGraph();
    renderLeft(2);
    EXPECT_EQ(latent->getLatencySamples(), kMaxLatencySamples);
    EXPECT_EQ(root_->getTotalLatency(), kMaxLatencySamples);
    EXPECT_EQ(channels_[0]->getMainOutputPatcher()->getOutputDelay(), kMaxLatencySamples);
    EXPECT_EQ(latent->getMainOutputPatcher()->getOutputDelay(), 0);
}

TEST_F(VstProcessChannelInsertTest, ThePannersParametersArriveAlsoWhileTheChannelSleeps)
{
    IPtr<testing::SampleSource> source = testing::sine(0);
    VstProcessChannel* channel = addChannelFrom(source, pannerGain(0.5f), outputBus());
    EXPECT_EQ(channel->countOutputEffects(), 1);
    startGraph();
    const std::vector<float> heard = renderLeft(4);
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_FLOAT_EQ(heard[i], sineSample(int64_t(i), 0) * 0.5f) << i;

    source->silent = true;
    renderLeft(4);
    ASSERT_TRUE(channel->isSleeping());
    const int32_t blocks = pannerPlugin_->countProcessCalls();
    ASSERT_TRUE(pannerController_->setParameter(VstPlugGain::kGainParameter, 0.125));
    renderLeft(2);
    EXPECT_EQ(pannerPlugin_->getGain(), 0.125f);
    EXPECT_GE(pannerPlugin_->countParameterCalls(), 1);
    EXPECT_EQ(pannerPlugin_->countProcessCalls(), blocks) << "a sleeping channel processes no block";
}

TEST_F(VstProcessChannelInsertTest, APannerIsSwappedAndItsMessagesReachTheChannel)
{
    VstOpEffect* first = pannerGain(1.0f);
    VstProcessChannel* channel = addChannelFrom(testing::sine(0), first, outputBus());
    VstOpEffect* second = pannerGain(0.5f);
    second->setEnabled(false);
    channel->setPanner(second);
    EXPECT_EQ(channel->getMainOutputPatcher()->getOperator(), second);
    EXPECT_TRUE(second->isEnabled());
    EXPECT_FALSE(first->isEnabled());
    EXPECT_EQ(channel->countOutputEffects(), 1);
    // The old panner is no longer watched; the new one is.
    first->changed(VstProcessChannel::kMsgPannerRemoved);
    EXPECT_EQ(channel->getMainOutputPatcher()->getOperator(), second);
    second->changed(VstProcessChannel::kMsgPannerChanged);
    EXPECT_EQ(channel->getMainOutputPatcher()->getOperator(), second);
    EXPECT_TRUE(second->isEnabled());
    second->changed(VstProcessChannel::kMsgPannerRemoved);
    EXPECT_EQ(channel->getMainOutputPatcher()->getOperator(), nullptr);
    EXPECT_EQ(channel->countOutputEffects(), 0);
}

TEST_F(VstProcessChannelInsertTest, InsertsRenderTheSameBitsOnOneThreadAndOnWorkers)
{
    auto render = [this](const std::vector<int32_t>& workers) {
        for (int32_t c = 0; c < 4; ++c) {
            addInsertChannel(1, 1, testing::sine(c));
            slots_[0]->setPluginOperator(gainEffect(0.2f * float(c + 1), c * 10));
            channelSlots_.push_back(slots_[0]);
        }
        startGraph(workers);
        root_->setOfflineMode(true);
        root_->processPendingRestarts();
        std::vector<float> heard;
        for (int32_t b = 0; b < 12; ++b) {
            root_->processOffline();
            const float* const* out = outputBus()->getOutputs(0);
            for (int32_t c = 0; c < 2; ++c)
                heard.insert(heard.end(), out[c], out[c] + kChannelFrames);
        }
        root_->setOfflineMode(false);
        root_->stopProcessing();
        root_->createWorkers({});
        for (auto& channel : channels_)
            root_->removeChild(channel);
        channels_.clear();
        sources_.clear();
        return heard;
    };
    const std::vector<float> single = render({});
    const std::vector<float> spread = render(someWorkers());
    ASSERT_EQ(single.size(), size_t(12 * 2 * kChannelFrames));
    EXPECT_EQ(single, spread);
    EXPECT_NE(single[kChannelFrames * 8], 0.0f);
}

TEST_F(VstProcessChannelInsertTest, ASendIntoAnInsertsSideChainIsHeardThroughThePlugin)
{
    // Channel B's insert takes a side chain; channel A feeds it through a pre-fader send.
    VstProcessChannel* b = addInsertChannel(1, 1, testing::sine(1));
    VstOpEffect* effect = placeSideChainedGain(0.5f);
    EXPECT_TRUE(sideChainPlugin_->isBusActive(Vst::kInput, 1));
    VstOpBus* sideChain = effect->getSideChain(0);

    auto a = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 1, nullptr, 0));
    adoptChannel(a, testing::sine(0), outputBus());
    auto send = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
    a->getPreSplitter()->setSend(0, send, sideChain);
    a->getPreSplitter()->setSendLevel(0, 1.0f);
    a->getPreSplitter()->setSendEnabled(0, true);
    a->rebuildConnectedOutputs();
    EXPECT_EQ(b->countSources(), 1);
    EXPECT_EQ(b->getSource(0), a.get());

    startGraph();
    const std::vector<float> heard = renderLeft(6);
    // The first block of the send may not have reached the bus yet; from then on every frame
    // holds A, and B with A's send through the plug-in.
    for (size_t i = size_t(kChannelFrames); i < heard.size(); ++i) {
        const float expected = sineSample(int64_t(i), 0) + (sineSample(int64_t(i), 1) + sineSample(int64_t(i), 0)) * 0.5f;
        ASSERT_NEAR(heard[i], expected, 1e-6f) << i;
    }
    a->getPreSplitter()->setSend(0, nullptr, nullptr);
}

TEST_F(VstProcessChannelInsertTest, RemovingASideChainLetsGoOfAllItsSourcesUnderOneRestart)
{
    VstProcessChannel* b = addInsertChannel(1, 1, testing::sine(1));
    VstOpEffect* effect = placeSideChainedGain(0.5f);
    VstOpBus* sideChain = effect->getSideChain(0);
    // Two channels feed the side chain through pre-fader sends.
    std::vector<IPtr<VstProcessChannel>> senders;
    std::vector<IPtr<VstOpOutputPatcher>> sends;
    for (int32_t seed : {0, 2}) {
        auto sender = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 1, nullptr, 0));
        adoptChannel(sender, testing::sine(seed), outputBus());
        sends.push_back(IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send")));
        sender->getPreSplitter()->setSend(0, sends.back(), sideChain);
        sender->getPreSplitter()->setSendEnabled(0, true);
        sender->rebuildConnectedOutputs();
        senders.push_back(sender);
    }
    ASSERT_EQ(sideChain->countSources(), 2);
    ASSERT_EQ(b->countSources(), 2);
    auto counter = IPtr<testing::StartCountingUnit>::adopt(new testing::StartCountingUnit());
    root_->addChild(counter);
    startGraph();
    const int32_t starts = counter->starts;

    ASSERT_TRUE(effect->removeSideChainBus());
    EXPECT_EQ(counter->starts, starts + 1) << "one restart for all the side chain's sources";
    EXPECT_FALSE(root_->isStopped());
    EXPECT_EQ(effect->countSideChains(), 0);
    for (const IPtr<VstOpOutputPatcher>& send : sends)
        EXPECT_EQ(send->getDestination(), nullptr);
    renderLeft(2);
    for (const IPtr<VstProcessChannel>& sender : senders)
        sender->getPreSplitter()->setSend(0, nullptr, nullptr);
    root_->removeChild(counter);
}

// A send whose right channel merges both of its channel's sides feeds a plug-in's side chain; the
// plug-in then asks for a mono side chain and for stereo again. The send follows the bus each
// time, its links made anew (the merge goes with its right speaker, which comes back routed
// from the channel's right), and the sending channel, a unit of its own, is prepared for them:
// its blocks never read the buffers of the links they replaced.
TEST_F(VstProcessChannelInsertTest, ASideChainsSendsArePreparedWhenTheSideChainChangesItsSpeakers)
{
    addInsertChannel(1, 1, IPtr<testing::SampleSource>::adopt(new testing::SampleSource(
                               [](int64_t, int32_t c) { return c == 0 ? 0.25f : 0.5f; })));
    VstOpEffect* effect = placeSideChainedGain(1.0f);
    VstOpBus* sideChain = effect->getSideChain(0);
    // The sender's sides rise a little every frame, so that a block read twice shows.
    const auto senderSample = [](int64_t frame, int32_t c) { return 1.0f + float(c) + 0.001f * float(frame); };
    auto send = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
    VstProcessChannel* sender = addSideChainSender(senderSample, outputBus(), sideChain, send);
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    const int32_t left = stereo.getSpeakerType(0);
    const int32_t right = stereo.getSpeakerType(1);
    auto* sendSource = static_cast<VstOpPatcher*>(send->getPrevious());
    sendSource->addOutputRoute(left, send, 0, right);
    send->addInputRoute(right, sendSource, 0, left);
    sender->applyPatcherChange(send);
    ASSERT_EQ(send->countMergers(), 1);
    startGraph();

    int64_t blocks = 0;
    bool merged = true;
    for (ASpeakerArrangement* wanted : {&stereo, &mono, &stereo}) {
        if (blocks > 0) {
            ASSERT_TRUE(changeSideChain(effect, wanted));
        }
        ASSERT_EQ(sideChain->getInputChannels(), wanted->countSpeakers());
        ASSERT_EQ(send->getInputChannels(), wanted->countSpeakers());
        merged = merged && wanted->countSpeakers() == 2;
        EXPECT_EQ(send->countMergers(), merged ? 1 : 0);
        for (int32_t b = 0; b < 3; ++b, ++blocks)
            ASSERT_TRUE(runBlock(blocks));
        const float* const* out = outputBus()->getOutputs(0);
        for (int32_t i = 0; i < kChannelFrames; ++i) {
            const int64_t frame = (blocks - 1) * kChannelFrames + i;
            const float l = senderSample(frame, 0);
            const float r = senderSample(frame, 1);
            // Each side: the sender's main output, the channel's input, and through the plug-in
            // the side chain: the send's left, and (stereo) its right, merged or the channel's.
            const float sentRight = merged ? l + r : r;
            const bool both = wanted->countSpeakers() == 2;
            ASSERT_FLOAT_EQ(out[0][i], l + 0.25f + l) << wanted->countSpeakers() << " frame " << i;
            ASSERT_FLOAT_EQ(out[1][i], both ? r + 0.5f + sentRight : r + 0.5f) << wanted->countSpeakers() << " frame " << i;
        }
    }
    sender->getPreSplitter()->setSend(0, nullptr, nullptr);
}

// A send joins a plug-in's side chain while it is mono; the plug-in then asks for a stereo side
// chain. The send takes the bus's new speakers, and the plug-in hears the send's right side.
TEST_F(VstProcessChannelInsertTest, ASendIntoASideChainThatGainsASpeakerCarriesIt)
{
    addInsertChannel(1, 1, IPtr<testing::SampleSource>::adopt(new testing::SampleSource(
                               [](int64_t, int32_t c) { return c == 0 ? 0.25f : 0.5f; })));
    VstOpEffect* effect = placeSideChainedGain(1.0f);
    VstOpBus* sideChain = effect->getSideChain(0);
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    ASSERT_TRUE(changeSideChain(effect, &mono));
    const auto senderSample = [](int64_t frame, int32_t c) { return 1.0f + float(c) + 0.001f * float(frame); };
    auto send = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
    VstProcessChannel* sender = addSideChainSender(senderSample, outputBus(), sideChain, send);
    ASSERT_EQ(send->getInputChannels(), 1);
    startGraph();

    int64_t blocks = 0;
    for (ASpeakerArrangement* wanted : {&mono, &stereo}) {
        if (blocks > 0) {
            ASSERT_TRUE(changeSideChain(effect, wanted));
        }
        ASSERT_EQ(sideChain->getInputChannels(), wanted->countSpeakers());
        EXPECT_TRUE(send->getArrangement().hasSameSpeakers(*sideChain->getInputArrangement(0)))
            << wanted->countSpeakers();
        for (int32_t b = 0; b < 3; ++b, ++blocks)
            ASSERT_TRUE(runBlock(blocks));
        const float* const* out = outputBus()->getOutputs(0);
        for (int32_t i = 0; i < kChannelFrames; ++i) {
            const int64_t frame = (blocks - 1) * kChannelFrames + i;
            const float l = senderSample(frame, 0);
            const float r = senderSample(frame, 1);
            // Each side: the sender's main output, the channel's input and, through the plug-in,
            // the side chain's speaker of that side.
            const bool both = wanted->countSpeakers() == 2;
            ASSERT_FLOAT_EQ(out[0][i], l + 0.25f + l) << wanted->countSpeakers() << " frame " << i;
            ASSERT_FLOAT_EQ(out[1][i], both ? r + 0.5f + r : r + 0.5f) << wanted->countSpeakers() << " frame " << i;
        }
    }
    sender->getPreSplitter()->setSend(0, nullptr, nullptr);
}

// The side chain of a plug-in changes its speakers while a driver thread runs blocks. The sending
// channel's main output goes to a bus of its own: every block that bus sums holds the sender's
// next block, none lost to the change, and the plug-in's channel hears the send in the side
// chain's speakers.
TEST_F(VstProcessChannelInsertTest, ASideChainChangeOnARunningGraphLosesNoBlockOfItsSenders)
{
    using testing::RecordingBus;
    constexpr int32_t kCapacity = 4096;
    auto mainRecording = IPtr<RecordingBus>::adopt(new RecordingBus(kCapacity));
    output_->setOperator(mainRecording);
    auto chainOutput = IPtr<VstProcessBus>::adopt(new VstProcessBus("plug-in channel output"));
    auto chainRecording = IPtr<RecordingBus>::adopt(new RecordingBus(kCapacity));
    chainOutput->setOperator(chainRecording);
    root_->addChild(chainOutput);
    VstProcessChannel* chain = addInsertChannel(1, 1, IPtr<testing::SampleSource>::adopt(new testing::SampleSource(
                                                          [](int64_t, int32_t c) { return c == 0 ? 0.25f : 0.5f; })));
    chain->setOutputBus(chainRecording);
    VstOpEffect* effect = placeSideChainedGain(1.0f);
    VstOpBus* sideChain = effect->getSideChain(0);
    const auto senderSample = [](int64_t frame, int32_t c) { return 1.0f + float(c) + 0.001f * float(frame % 4096); };
    auto send = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
    VstProcessChannel* sender = addSideChainSender(senderSample, mainRecording, sideChain, send);
    startGraph();

    testing::DriverThread driver(root_, kChannelFrames);
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    bool ran = testing::waitForRecordedBlocks(*mainRecording, 40);
    std::vector<int32_t> heardSpeakers;
    int32_t changes = 0;
    for (ASpeakerArrangement* wanted : {&mono, &stereo, &mono, &stereo}) {
        if (!ran)
            break;
        EXPECT_TRUE(changeSideChain(effect, wanted));
        ++changes;
        ran = testing::waitForRecordedBlocks(*mainRecording, 40);
        // The last block of the plug-in's channel: its left holds the send's left, its right the
        // send's right (the sender's left plus one) only with a stereo side chain.
        const int64_t last = int64_t(chainRecording->countBlocks() - 1) * kChannelFrames;
        const float sentLeft = chainRecording->sample(0, last) - 0.25f;
        heardSpeakers.push_back(std::abs(chainRecording->sample(1, last) - 0.5f - (sentLeft + 1.0f)) < 1e-3f ? 2 : 1);
    }
    driver.stop();
    ASSERT_TRUE(ran);
    EXPECT_EQ(heardSpeakers, (std::vector<int32_t>{1, 2, 1, 2}));
    const int32_t recorded = mainRecording->countBlocks();
    ASSERT_LT(recorded, kCapacity);
    for (int64_t frame = 0; frame < int64_t(recorded) * kChannelFrames; ++frame)
        for (int32_t c = 0; c < 2; ++c)
            ASSERT_EQ(mainRecording->sample(c, frame), senderSample(frame, c))
                << "side " << c << ", block " << frame / kChannelFrames << " of " << recorded;
    // Both busses sum once in every block, so that block b of the plug-in's channel ran beside
    // block b of the sender. Each block the channel ran holds its own left and, through the
    // plug-in, the send's left of the same block, whole or ramped over the ramp's frames: the
    // send's at the graph's start, the channel's own in its fades out before each change and in
    // after it. A block that ran ahead of the sender heard a silent or an old side chain.
    ASSERT_EQ(chainRecording->countBlocks(), recorded);
    const int32_t ramp = root_->getRampFrames();
    ASSERT_GT(ramp, 0);
    ASSERT_LE(ramp, kChannelFrames);
    int32_t held = 0;
    int32_t sendRamps = 0;
    int32_t fadesIn = 0;
    int32_t fadesOut = 0;
    int32_t strays = 0;
    for (int32_t b = 0; b < recorded; ++b) {
        bool silent = true;
        bool whole = true;
        bool sendRamp = true;
        bool fadeIn = true;
        bool fadeOut = true;
        for (int32_t i = 0; i < kChannelFrames; ++i) {
            const int64_t frame = int64_t(b) * kChannelFrames + i;
            const float left = chainRecording->sample(0, frame);
            const float sent = senderSample(frame, 0);
            const float expected = 0.25f + sent;
            const float ramped = std::min(1.0f, float(i + 1) / float(ramp));
            silent = silent && left == 0.0f && chainRecording->sample(1, frame) == 0.0f;
            whole = whole && std::abs(left - expected) < 1e-5f;
            sendRamp = sendRamp && std::abs(left - (0.25f + ramped * sent)) < 1e-4f;
            fadeIn = fadeIn && std::abs(left - ramped * expected) < 1e-4f;
            fadeOut = fadeOut && std::abs(left - (1.0f - ramped) * expected) < 1e-4f;
        }
        held += silent ? 1 : 0;
        sendRamps += !silent && !whole && sendRamp ? 1 : 0;
        fadesIn += !silent && !whole && fadeIn ? 1 : 0;
        fadesOut += !silent && !whole && fadeOut ? 1 : 0;
        strays += silent || whole || sendRamp || fadeIn || fadeOut ? 0 : 1;
    }
    EXPECT_EQ(strays, 0) << "blocks of the plug-in's channel without its sender's block, " << held << " held of "
                         << recorded;
    EXPECT_LE(sendRamps, 1);
    EXPECT_LE(fadesIn, changes);
    EXPECT_LE(fadesOut, changes);
    sender->getPreSplitter()->setSend(0, nullptr, nullptr);
    root_->removeChild(chainOutput);
}

// An insert changed while the driver plays, first switched off and on: the channel fades out,
// is held for the change and fades in again, so that no sample steps further than a fade of the
// steady signal over the ramp does; the chain around the plug-in and through it at a quarter
// both play. Before the fader and behind it, with a plug-in latency of more than a block, whose
// switch also changes the channel's latency and restarts the root with a new plan, with the
// plug-in taken out of the slot and put back instead, with a change of the plug-in announced,
// which holds the channel to rebuild its link and keeps the path, and with a change of its
// busses, which holds the channel from 1012 to 1013 and keeps the path too. The latent plug-in
// is fed a constant: what its delay line held when it was bypassed, and plays again when it is
// switched back on, is then what it would play anyway. The other holds of the chain dip alike,
// with the quarter gain in their place and the slot left empty: a panner swapped for none and
// back, an equaliser taken out and put in again, and one moved behind the insert slot and back,
// which keeps the path.
TEST_F(VstProcessChannelInsertTest, ChangingAnInsertWhilePlayingFadesRatherThanJumps)
{
    using testing::RecordingBus;
    struct Case
    {
        const char* name;
        int32_t preFader;
        int32_t latency;
        testing::SampleSource::Sample level;
        enum Change { kSwitch, kPlace, kAnnounce, kBusses, kPanner, kEq, kEqMove };
        Change change = kSwitch;
        bool isInsert() const { return change <= kBusses; }
        bool keepsPath() const { return change == kAnnounce || change == kBusses || change == kEqMove; }
    };
    const auto constant = [](int64_t, int32_t) { return testing::swingingLevel(0, 0); };
    const float steadyStep = testing::swingingStep();
    for (const Case& c : {Case{"pre-fader", 1, 0, &testing::swingingLevel},
                          Case{"post-fader", 0, 0, &testing::swingingLevel}, Case{"latent", 1, 100, constant},
                          Case{"placed", 1, 0, &testing::swingingLevel, Case::kPlace},
                          Case{"announced", 1, 0, &testing::swingingLevel, Case::kAnnounce},
                          Case{"busses changed", 1, 0, &testing::swingingLevel, Case::kBusses},
                          Case{"panner", 1, 0, &testing::swingingLevel, Case::kPanner},
                          Case{"equaliser", 1, 0, &testing::swingingLevel, Case::kEq},
                          Case{"equaliser moved", 1, 0, &testing::swingingLevel, Case::kEqMove}}) {
        auto recording = IPtr<RecordingBus>::adopt(new RecordingBus(8192));
        output_->setOperator(recording);
        VstProcessChannel* channel =
            addInsertChannel(1, c.preFader, IPtr<testing::SampleSource>::adopt(new testing::SampleSource(c.level)));
        channel->setOutputBus(recording);
        VstOpEffect* effect = c.change == Case::kPanner ? pannerGain(0.25f) : gainEffect(0.25f, c.latency);
        const auto change = [&](bool on) {
            switch (c.change) {
            case Case::kSwitch:
                slots_[0]->setOn(on);
                break;
            case Case::kPlace:
                slots_[0]->setPluginOperator(on ? effect : nullptr);
                break;
            case Case::kAnnounce:
                slots_[0]->announcePluginChange();
                break;
            case Case::kBusses:
                // As the controller restarts the plug-in: switched off around the change, which
                // takes a few blocks' time.
                slots_[0]->announceBusChange(false);
                effect->setEnabled(false);
                testing::waitForRecordedBlocks(*recording, 3);
                effect->setEnabled(true);
                slots_[0]->announceBusChange(true);
                break;
            case Case::kPanner:
                channel->setPanner(on ? effect : nullptr);
                break;
            case Case::kEq:
                channel->setEq(on ? effect : nullptr);
                break;
            case Case::kEqMove:
                channel->setEqPosition(on ? 1 : 0);
                break;
            }
        };
        if (c.isInsert())
            slots_[0]->setPluginOperator(effect);
        else if (c.change == Case::kPanner)
            channel->setPanner(effect);
        else
            channel->setEq(effect);
        startGraph();
        const int32_t ramp = root_->getRampFrames();
        ASSERT_GT(ramp, 0);
        const float fadeStep = testing::swingingFadeStep(ramp);

        // From a block the channel played whole, before the first switch.
        const testing::PlayedChanges played = testing::playChangesWhileDriven(root_, *recording, *channel, change);
        ASSERT_TRUE(played.ran) << c.name;
        ASSERT_TRUE(played.paced) << c.name << ": the driver stalled at the changes of every run";
        ASSERT_LT(recording->countBlocks(), recording->getCapacity()) << c.name;
        EXPECT_TRUE(played.heard.quarter && played.heard.plain == !c.keepsPath())
            << c.name << ": the paths were heard";
        EXPECT_LE(testing::largestStep(*recording, played.first), fadeStep)
            << c.name << ": the steady signal steps by " << steadyStep << " at most";
        root_->stopProcessing();
        root_->removeChild(channel);
        channels_.clear();
        sources_.clear();
    }
}

TEST_F(VstProcessChannelInsertTest, ABusChangeOfThePluginHoldsTheChannelAndRelinksThePlugin)
{
    VstProcessChannel* channel = addInsertChannel(1, 1, testing::sine(0));
    VstOpEffect* effect = gainEffect(0.5f, 0);
    slots_[0]->setPluginOperator(effect);
    startGraph();
    renderLeft(1);
    slots_[0]->announceBusChange(false);
    EXPECT_TRUE(channel->isStopRequested()) << "held from 1012";
    EXPECT_EQ(slots_[0]->getPatcher()->getOperator(), nullptr);
    slots_[0]->announceBusChange(true);
    EXPECT_FALSE(channel->isStopRequested()) << "released by 1013";
    EXPECT_EQ(slots_[0]->getPatcher()->getOperator(), effect);
    slots_[0]->announcePluginChange();
    EXPECT_FALSE(channel->isStopRequested());
    const std::vector<float> heard = renderLeft(3);
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_FLOAT_EQ(heard[i], sineSample(int64_t(i) + kChannelFrames, 0) * 0.5f) << i;
}

// A channel that counts the preparations of its buffers.
class PrepareCountingChannel : public VstProcessChannel
{
public:
    using VstProcessChannel::VstProcessChannel;
    void slotsPrepared() override
    {
        ++prepares;
        VstProcessChannel::slotsPrepared();
    }

    int32_t prepares = 0;
};

TEST_F(VstProcessChannelInsertTest, ABusChangeThatCannotHoldTheChannelLeavesTheRunningChainAlone)
{
    folder_ = IPtr<ASlotFolder>::adopt(new ASlotFolder());
    slots_.push_back(IPtr<APluginSlot>::adopt(new APluginSlot()));
    folder_->addSlot(slots_.back());
    folder_->setPreFaderCount(1);
    auto made = IPtr<PrepareCountingChannel>::adopt(
        new PrepareCountingChannel(nullptr, folder_, nullptr, nullptr, nullptr, false, false, nullptr, nullptr));
    adoptChannel(IPtr<VstProcessChannel>(made.get()), testing::sine(0), outputBus());
    VstOpEffect* effect = gainEffect(0.5f, 0);
    slots_[0]->setPluginOperator(effect);
    startGraph();
    renderLeft(1);
    // A block that stays inside the channel: the hold of 1012 gives up.
    made->setBusy(true);
    root_->setInProcess(true);
    VstOpPatcher* patcher = slots_[0]->getPatcher();
    const float* input = effect->getInputs(0)[0];
    const float* output = effect->getOutputs(0)[0];
    const int32_t prepares = made->prepares;
    slots_[0]->announceBusChange(false);
    EXPECT_FALSE(made->isHeldForChange());
    slots_[0]->announceBusChange(true);
    EXPECT_EQ(patcher->getOperator(), effect);
    EXPECT_EQ(made->prepares, prepares) << "no buffer of the running unit is prepared again";
    EXPECT_EQ(effect->getInputs(0)[0], input);
    EXPECT_EQ(effect->getOutputs(0)[0], output);
    root_->setInProcess(false);
    made->setBusy(false);
}

// A plug-in operator that carries the left speaker only, at half gain; a stereo link sends the
// right speaker around it.
class LeftHalfOperator : public VstOperator
{
public:
    LeftHalfOperator()
    {
        ASpeakerArrangement left;
        left.addSpeaker(kLeft);
        setInputArrangement(0, &left);
        setOutputArrangement(0, &left);
    }
    bool process() override
    {
        const float* in = getInputs(0)[0];
        float* out = getOutputs(0)[0];
        for (int32_t i = 0; i < blockFrames_; ++i)
            out[i] = in[i] * 0.5f;
        return true;
    }
    static constexpr int32_t kLeft = 1;
    static constexpr int32_t kRight = 2;
};

// A mono channel whose post-fader insert widens the chain to stereo: its pre-fader splitter is
// mono, its post-fader one stereo. A send moved from the one to the other carries what a send
// that was on the new splitter from the start carries, on its speakers.
TEST_F(VstProcessChannelInsertTest, ASendMovedBetweenSplittersOfOtherSpeakersCarriesItsSignalOnTheNewOnes)
{
    using testing::RecordingBus;
    auto source = IPtr<testing::SampleSource>::adopt(
        new testing::SampleSource([](int64_t frame, int32_t) { return 0.25f + 0.001f * float(frame % 64); }));
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    source->setArrangements(&mono, &mono);
    folder_ = IPtr<ASlotFolder>::adopt(new ASlotFolder());
    slots_.assign(1, IPtr<APluginSlot>::adopt(new APluginSlot()));
    folder_->addSlot(slots_[0]);
    folder_->setPreFaderCount(0);
    auto sends = IPtr<ASlotFolder>::adopt(new ASlotFolder());
    std::vector<IPtr<ASendSlot>> sendSlots;
    for (int32_t i = 0; i < 2; ++i) {
        sendSlots.push_back(IPtr<ASendSlot>::adopt(new ASendSlot()));
        sends->addSlot(sendSlots.back());
    }
    auto channel = IPtr<VstProcessChannel>::adopt(
        new VstProcessChannel(nullptr, folder_, sends, nullptr, nullptr, false, false, nullptr, nullptr));
    adoptChannel(channel, source, outputBus());
    slots_[0]->setWidening(1);
    VstOpEffect* gain = gainEffect(0.5f, 0);
    ASSERT_TRUE(gain->renegotiateArrangements(true, false));
    slots_[0]->setPluginOperator(gain);
    ASSERT_EQ(channel->getPreSplitter()->getInputChannels(), 1);
    ASSERT_EQ(channel->getPostSplitter()->getInputChannels(), 2);

    std::vector<IPtr<RecordingBus>> heard;
    std::vector<IPtr<VstProcessBus>> busUnits;
    for (const char* name : {"moved", "reference"}) {
        heard.push_back(IPtr<RecordingBus>::adopt(new RecordingBus(64)));
        busUnits.push_back(IPtr<VstProcessBus>::adopt(new VstProcessBus(name)));
        busUnits.back()->setOperator(heard.back());
        root_->addChild(busUnits.back());
    }
    startGraph();
    for (int32_t i = 0; i < 2; ++i) {
        sendSlots[size_t(i)]->setLevel(1.0f);
        sendSlots[size_t(i)]->setOn(true);
        sendSlots[size_t(i)]->setPreFader(i == 0);
        sendSlots[size_t(i)]->setDestination(heard[size_t(i)]);
    }
    ASSERT_EQ(channel->getPreSplitter()->getSendBus(0), heard[0].get());
    ASSERT_EQ(channel->getPostSplitter()->getSendBus(1), heard[1].get());
    int64_t block = 0;
    for (; block < 4; ++block)
        ASSERT_TRUE(runBlock(block));

    sendSlots[0]->setPreFader(false);
    ASSERT_EQ(channel->getPostSplitter()->getSendBus(0), heard[0].get());
    EXPECT_FALSE(root_->isStopped());
    for (; block < 12; ++block)
        ASSERT_TRUE(runBlock(block));
    ASSERT_EQ(heard[0]->countBlocks(), heard[1]->countBlocks());
    // After the moved send's fade-in, every frame of both sides as the reference has it; the
    // reference hears the source on the left.
    for (int64_t frame = 8 * kChannelFrames; frame < block * kChannelFrames; ++frame) {
        ASSERT_NE(heard[1]->sample(0, frame), 0.0f) << "frame " << frame;
        for (int32_t c = 0; c < 2; ++c)
            ASSERT_FLOAT_EQ(heard[0]->sample(c, frame), heard[1]->sample(c, frame)) << "side " << c << " frame " << frame;
    }
    for (const IPtr<ASendSlot>& slot : sendSlots)
        slot->setDestination(nullptr);
    root_->stopProcessing();
    for (const IPtr<VstProcessBus>& unit : busUnits)
        root_->removeChild(unit);
}

TEST_F(VstProcessChannelInsertTest, ARoutingEditOfAnInsertIsHeardFromTheNextBlock)
{
    addInsertChannel(1, 1, testing::sine(0));
    auto effect = IPtr<LeftHalfOperator>::adopt(new LeftHalfOperator());
    slots_[0]->setPluginOperator(effect);
    VstOpPatcher* link = slots_[0]->getPatcher();
    ASSERT_TRUE(link->isDirectlyRouted(LeftHalfOperator::kRight));
    startGraph();
    root_->setOfflineMode(true);
    root_->processPendingRestarts();
    // Blocks 2 and 3 without the right speaker's route around the plug-in, block 4 after a
    // reset to the automatic routes; the left speaker goes through the plug-in throughout.
    for (int32_t b = 0; b < 5; ++b) {
        if (b == 2) {
            ASSERT_TRUE(link->toggleDirectRoute(LeftHalfOperator::kRight));
        }
        if (b == 4)
            link->resetRouting();
        ASSERT_TRUE(root_->processOffline());
        const float* const* out = outputBus()->getOutputs(0);
        const bool routed = b < 2 || b == 4;
        for (int32_t i = 0; i < kChannelFrames; ++i) {
            const int64_t frame = int64_t(b) * kChannelFrames + i;
            ASSERT_FLOAT_EQ(out[0][i], sineSample(frame, 0) * 0.5f) << frame;
            ASSERT_FLOAT_EQ(out[1][i], routed ? sineSample(frame, 1) : 0.0f) << frame;
        }
    }
    root_->setOfflineMode(false);
}

} // namespace
} // namespace vorn
