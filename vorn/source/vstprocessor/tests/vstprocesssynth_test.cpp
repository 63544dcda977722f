// Tests of the instrument and ReWire units and the ReWire operator: an instrument plug-in heard on
// "Stereo Out", connected outputs, disabled instruments, the ReWire device's outputs, tables and
// render, and the ReWire unit's place behind a barrier.
#include "vstprocessor/vstprocesssynth.h"

#include "aoperator/apluginslot.h"
#include "aoperator/asynthslot.h"
#include "aoperator/vstrewiredevice.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstprocessor/tests/changingtone.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/vstfreezeexporter.h"
#include "vstprocessor/vstmpbarrierprocess.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstoprewire.h"

#include "base/updatehandler.h"
#include "storage/fnfilesystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include <vector>

namespace vorn {
namespace {

using testing::ChangingTone;
using testing::kChannelFrames;

// A device of the tests' own: it counts the engine's calls and renders a constant per channel.
class TestRewireDevice : public VSTReWireDevice
{
public:
    explicit TestRewireDevice(int32_t channels) : VSTReWireDevice(channels) {}

    void setSampleRate(double rate) override
    {
        ++rateCalls;
        VSTReWireDevice::setSampleRate(rate);
    }
    void releaseBuffers() override
    {
        ++releases;
        VSTReWireDevice::releaseBuffers();
    }
    void render(bool running, double offset) override
    {
        ++renders;
        for (int32_t k = 0; k < countTableChannels(); ++k)
            if (float* buffer = getChannelBuffer(k))
                for (int32_t i = 0; i < kChannelFrames; ++i)
                    buffer[i] = 0.125f * float(k + 1);
    }

    int32_t rateCalls = 0;
    int32_t releases = 0;
    int32_t renders = 0;
};

// An instrument unit that counts the preparations of its buffers and the latency passes it took
// part in.
class CountingSynth : public VstProcessSynth
{
public:
    using VstProcessSynth::VstProcessSynth;
    void slotsPrepared() override { ++prepares; }
    void endLatencyPass() override
    {
        ++latencyPasses;
        VstProcessSynth::endLatencyPass();
    }

    int32_t prepares = 0;
    int32_t latencyPasses = 0;

protected:
    ~CountingSynth() override = default;
};

// An instrument unit whose fades of the channels it feeds the test starts and lifts itself.
class FadingSynth : public VstProcessSynth
{
public:
    using VstProcessSynth::VstProcessSynth;
    using VstProcessSynth::endTargetFades;
    using VstProcessSynth::fadeTargetsForChange;

protected:
    ~FadingSynth() override = default;
};

class VstProcessSynthTest : public testing::ChannelGraphTest
{
protected:
    void TearDown() override
    {
        root_->stopProcessing();
        for (auto& unit : units_)
            root_->removeChild(unit);
        units_.clear();
        busUnits_.clear();
        effects_.clear();
        ChannelGraphTest::TearDown();
    }

    // The tone plug-in with that many outputs as an instrument: the effect takes the plug-in's
    // output busses, as an instrument slot has it do.
    VstOpEffect* tone(int32_t outputs) { return instrumentOf(IPtr<VstPlugTone>::adopt(new VstPlugTone(outputs)).get()); }
    // The same for that plug-in, which the test keeps.
    VstOpEffect* instrumentOf(VstPlugTone* plugin)
    {
        plugin_ = plugin;
        auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin_.get())));
        auto effect = IPtr<VstOpEffect>::adopt(new VstOpEffect("Tone"));
        effect->setAudioComponent(component);
        effect->removeSideChainBus();
        EXPECT_TRUE(effect->renegotiateArrangements(true, false));
        effect->setEnabled(true);
        effects_.push_back(effect);
        return effect;
    }
    // A gain plug-in of that latency as an instrument, switched on.
    VstOpEffect* latentInstrument(int32_t latency)
    {
        auto plugin = IPtr<VstPlugGain>::adopt(new VstPlugGain(1.0f, latency));
        auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin.get())));
        auto instrument = IPtr<VstOpEffect>::adopt(new VstOpEffect("Latent"));
        instrument->setAudioComponent(component);
        EXPECT_TRUE(instrument->renegotiateArrangements(true, false));
        instrument->setEnabled(true);
        effects_.push_back(instrument);
        return instrument;
    }
    VstProcessSynth* addUnit(const IPtr<VstProcessSynth>& unit)
    {
        root_->addChild(unit);
        units_.push_back(unit);
        return unit;
    }
    // A slot whose instrument is the changing tone plug-in with one output, switched on, and the
    // slot's unit under the root.
    struct ChangingToneSlot
    {
        IPtr<ChangingTone> plugin;
        IPtr<VstOpEffect> instrument;
        IPtr<ASynthSlot> slot;
        VstProcessSynth* unit;
    };
    ChangingToneSlot changingToneSlot()
    {
        auto plugin = IPtr<ChangingTone>::adopt(new ChangingTone(1));
        auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin.get())));
        auto instrument = IPtr<VstOpEffect>::adopt(new VstOpEffect("Tone"));
        instrument->setAudioComponent(component);
        instrument->setEnabled(true);
        auto slot = IPtr<ASynthSlot>::adopt(new ASynthSlot());
        slot->setInstrument(instrument, "Tone");
        VstProcessSynth* unit = addUnit(IPtr<VstProcessSynth>(slot->getProcessUnit()));
        return {plugin, instrument, slot, unit};
    }
    // A bus with a unit of its own under the root.
    VstOpBus* addBusUnit(const char* name)
    {
        auto unit = IPtr<VstProcessBus>::adopt(new VstProcessBus(name));
        unit->setOperator(testing::stereoBus(name));
        root_->addChild(unit);
        busUnits_.push_back(unit);
        return static_cast<VstOpBus*>(unit->getOperator());
    }

    IPtr<VstPlugTone> plugin_;
    std::vector<IPtr<VstOpEffect>> effects_;
    std::vector<IPtr<VstProcessSynth>> units_;
    std::vector<IPtr<VstProcessBus>> busUnits_;
};

TEST_F(VstProcessSynthTest, AnInstrumentIsHeardOnStereoOut)
{
    VstOpEffect* instrument = tone(1);
    ASSERT_EQ(instrument->countOutputBusses(), 1);
    VstProcessSynth* unit = addUnit(IPtr<VstProcessSynth>::adopt(new VstProcessSynth("Tone", instrument)));
    unit->connectInstrumentOutput(0, outputBus());
    EXPECT_EQ(unit->getOutputDestination(0), outputBus());
    EXPECT_EQ(unit->countTargets(), 1);
    EXPECT_EQ(unit->getTarget(0), output_.get());
    startGraph(someWorkers());
    testing::RealtimeAllocationGuard::reset();
    const std::vector<float> heard = renderLeft(6);
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    EXPECT_STREQ(outputBus()->getName().text8(), "Stereo Out");
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], VstPlugTone::sampleAt(0, int64_t(i))) << i;
}

TEST_F(VstProcessSynthTest, ConnectingAnOutputWhileTheEngineRunsRestartsItWithTheNewOrder)
{
    VstProcessSynth* unit = addUnit(IPtr<VstProcessSynth>::adopt(new VstProcessSynth("Tone", tone(1))));
    startGraph();
    unit->connectInstrumentOutput(0, outputBus());
    EXPECT_FALSE(root_->isStopped());
    EXPECT_EQ(root_->getPendingRestarts(), 0);
    const std::vector<float> heard = renderLeft(2);
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](float sample) { return sample != 0.0f; }))
        << "the tone is heard";
}

TEST_F(VstProcessSynthTest, ConnectingOrDisconnectingAnOutputRestartsARunningEngineOnce)
{
    VstProcessSynth* unit = addUnit(IPtr<VstProcessSynth>::adopt(new VstProcessSynth("Tone", tone(1))));
    auto counter = IPtr<testing::StartCountingUnit>::adopt(new testing::StartCountingUnit());
    root_->addChild(counter);
    startGraph();
    for (VstOpBus* bus : {outputBus(), static_cast<VstOpBus*>(nullptr)}) {
        const int32_t starts = counter->starts;
        unit->connectInstrumentOutput(0, bus);
        EXPECT_EQ(counter->starts, starts + 1) << (bus ? "connecting" : "disconnecting");
        EXPECT_FALSE(root_->isStopped());
        EXPECT_EQ(unit->getOutputDestination(0), bus);
        renderLeft(1);
    }
    root_->removeChild(counter);
}

TEST_F(VstProcessSynthTest, OnlyConnectedOutputsAreTargetsAndDisconnectingRemovesThePair)
{
    VstProcessSynth* unit = addUnit(IPtr<VstProcessSynth>::adopt(new VstProcessSynth("Tone", tone(3))));
    ASSERT_EQ(unit->countOutputs(), 3);
    VstOpBus* bus = addBusUnit("Group");
    unit->connectInstrumentOutput(1, bus);
    EXPECT_EQ(unit->countTargets(), 1);
    EXPECT_EQ(unit->getTarget(0), busUnits_[0].get());
    EXPECT_EQ(unit->getTarget(1), nullptr);
    EXPECT_EQ(unit->getOutputDestination(0), nullptr);
    EXPECT_EQ(unit->getOutputDestination(-1), nullptr);
    EXPECT_TRUE(unit->hasChild(unit->getOutputPatcher(1)));
    EXPECT_TRUE(unit->hasChild(unit->getSourcePatcher(1)));
    EXPECT_EQ(unit->getInstrumentOutputArrangement(1)->countSpeakers(), 1);

    unit->connectInstrumentOutput(1, nullptr);
    EXPECT_EQ(unit->countTargets(), 0);
    EXPECT_FALSE(unit->hasChild(unit->getOutputPatcher(1)));
    EXPECT_FALSE(unit->hasChild(unit->getSourcePatcher(1)));
}

TEST_F(VstProcessSynthTest, ADisabledInstrumentIsNotProcessedAndHasNoLatency)
{
    VstOpEffect* instrument = tone(1);
    VstProcessSynth* unit = addUnit(IPtr<VstProcessSynth>::adopt(new VstProcessSynth("Tone", instrument)));
    unit->connectInstrumentOutput(0, outputBus());
    startGraph();
    renderLeft(2);
    const int32_t calls = plugin_->countProcessCalls();
    EXPECT_EQ(calls, 2);
    root_->stopProcessing();
    instrument->setEnabled(false);
    root_->resumeProcessing();
    EXPECT_TRUE(unit->process());
    EXPECT_EQ(plugin_->countProcessCalls(), calls);
    EXPECT_EQ(unit->getLatencySamples(), 0);
}

TEST_F(VstProcessSynthTest, ReWireOutputsFollowTheStereoPairs)
{
    auto device = IPtr<TestRewireDevice>::adopt(new TestRewireDevice(6));
    device->setStereoPair(0, true);
    VstOpRewire* op = device->createOperator("ReWire");
    EXPECT_EQ(device->createOperator("again"), op);
    op->configureOutputs();
    ASSERT_EQ(op->countOutputBusses(), 5);
    EXPECT_EQ(op->getOutputBus(0)->countChannels(), 2);
    for (int32_t j = 1; j < 5; ++j)
        EXPECT_EQ(op->getOutputBus(j)->countChannels(), 1) << j;
}

TEST_F(VstProcessSynthTest, ReWireOperatorTellsItsDeviceOnlyOfChanges)
{
    auto device = IPtr<TestRewireDevice>::adopt(new TestRewireDevice(2));
    VstOpRewire* op = device->createOperator("ReWire");
    op->setBlockSize(64, 32);
    EXPECT_EQ(device->releases, 1);
    op->setBlockSize(64, 32);
    EXPECT_EQ(device->releases, 1);
    op->setBlockSize(64, 16);
    EXPECT_EQ(device->releases, 2);
    op->setSampleRate(48000.0);
    op->setSampleRate(48000.0);
    EXPECT_EQ(device->rateCalls, 1);
    EXPECT_EQ(device->getSampleRate(), 48000.0);
}

TEST_F(VstProcessSynthTest, ReWireApplicationRendersIntoTheGraph)
{
    auto device = IPtr<TestRewireDevice>::adopt(new TestRewireDevice(2));
    device->setStereoPair(0, true);
    VstOpRewire* op = device->createOperator("ReWire");
    op->configureOutputs();
    VstProcessSynth* unit = addUnit(IPtr<VstProcessSynth>::adopt(new VstProcessRewire("ReWire", op)));
    EXPECT_FALSE(unit->isEnabled());
    unit->setEnabled(true);
    unit->connectInstrumentOutput(0, outputBus());
    startGraph();
    const std::vector<float> heard = renderLeft(2);
    EXPECT_EQ(device->countTableChannels(), 2);
    EXPECT_TRUE(device->isChannelUsed(0));
    EXPECT_GE(device->renders, 2);
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], 0.125f) << i;
}

TEST_F(VstProcessSynthTest, SwitchingTheReWireSlotWhileTheEngineRunsRestartsItWithTheNewOrder)
{
    auto device = IPtr<TestRewireDevice>::adopt(new TestRewireDevice(2));
    device->setStereoPair(0, true);
    auto slot = IPtr<ARewireSlot>::adopt(new ARewireSlot());
    slot->setDevice(device, "ReWire");
    VstProcessSynth* unit = addUnit(IPtr<VstProcessSynth>(slot->getProcessUnit()));
    ASSERT_NE(unit, nullptr);
    unit->connectInstrumentOutput(0, outputBus());
    startGraph();
    for (bool on : {false, true}) {
        slot->setOn(on);
        EXPECT_EQ(unit->isEnabled(), on);
        EXPECT_FALSE(root_->isStopped()) << on;
        EXPECT_EQ(root_->getPendingRestarts(), 0) << on;
        EXPECT_FALSE(root_->isGraphChanged()) << on << ": the restart ran the latency pass";
        const int32_t renders = device->renders;
        const std::vector<float> heard = renderLeft(2);
        EXPECT_EQ(device->renders > renders, on) << "the unit is in the order only when on";
        if (on) {
            for (size_t i = 0; i < heard.size(); ++i)
                ASSERT_EQ(heard[i], 0.125f) << i;
        }
    }
    root_->stopProcessing();
    root_->removeChild(unit);
    units_.clear();
    slot->setDevice(nullptr, nullptr);
}

TEST_F(VstProcessSynthTest, ReWireUnitWaitsBehindABarrierOfEveryThreadOnlyWhenEnabled)
{
    auto device = IPtr<TestRewireDevice>::adopt(new TestRewireDevice(2));
    VstOpRewire* op = device->createOperator("ReWire");
    op->configureOutputs();
    VstProcessSynth* unit = addUnit(IPtr<VstProcessSynth>::adopt(new VstProcessRewire("ReWire", op)));
    root_->createWorkers(someWorkers());
    ASSERT_TRUE(root_->isMultiprocessing());
    std::vector<VstProcessUnit*> list;
    std::vector<VstProcessUnit*> secondary;
    unit->collectProcessOrder(list, secondary);
    EXPECT_TRUE(list.empty());

    unit->setEnabled(true);
    unit->collectProcessOrder(list, secondary);
    const size_t threads = size_t(root_->getThreadCount());
    ASSERT_EQ(list.size(), threads + 1);
    for (size_t i = 0; i < threads; ++i) {
        EXPECT_TRUE(list[i]->isTypeOf("VstMpBarrierProcess"));
        EXPECT_EQ(list[i], list[0]);
    }
    EXPECT_EQ(list.back(), unit);
    unit->collectProcessOrder(list, secondary);
    EXPECT_EQ(list.size(), threads + 1);
    root_->releaseBarriers();
}

TEST_F(VstProcessSynthTest, AnOperatorOutlivingItsDeviceForgetsIt)
{
    auto device = IPtr<TestRewireDevice>::adopt(new TestRewireDevice(2));
    IPtr<VstOpRewire> op(device->createOperator("ReWire"));
    device = nullptr;
    EXPECT_EQ(op->getDevice(), nullptr);
    EXPECT_TRUE(op->process());
}

TEST_F(VstProcessSynthTest, TheSlotSwitchesItsInstrumentWhileTheUnitIsHeld)
{
    // The slot's announcements reach the unit through the change hub.
    UpdateHandler::instance(true);
    auto slot = IPtr<ASynthSlot>::adopt(new ASynthSlot());
    VstOpEffect* instrument = tone(1);
    slot->setInstrument(instrument, "Tone");
    VstProcessSynth* unit = addUnit(IPtr<VstProcessSynth>(slot->getProcessUnit()));
    unit->connectInstrumentOutput(0, outputBus());
    startGraph();
    renderLeft(2);
    ASSERT_EQ(plugin_->countProcessCalls(), 2);

    slot->setOn(false);
    EXPECT_FALSE(instrument->isEnabled());
    EXPECT_FALSE(unit->isStopRequested()) << "1010 released the unit that 1009 held";
    renderLeft(2);
    EXPECT_EQ(plugin_->countProcessCalls(), 2);

    slot->setOn(true);
    EXPECT_TRUE(instrument->isEnabled());
    renderLeft(1);
    EXPECT_EQ(plugin_->countProcessCalls(), 3);
}

TEST_F(VstProcessSynthTest, ALatentInstrumentDelaysTheOtherPathsIntoItsBus)
{
    constexpr int32_t kLatency = 40;
    VstOpEffect* instrument = latentInstrument(kLatency);
    VstProcessSynth* unit = addUnit(IPtr<VstProcessSynth>::adopt(new VstProcessSynth("Latent", instrument)));
    unit->connectInstrumentOutput(0, outputBus());
    VstProcessChannel* dry = addChannel(0);
    EXPECT_EQ(unit->getLatencySamples(), kLatency);
    int32_t value = 0;
    unit->computeLatency(value, unit->getOutputPatcher(0));
    EXPECT_EQ(value, kLatency);
    startGraph();
    EXPECT_EQ(root_->getTotalLatency(), kLatency);
    EXPECT_EQ(dry->getMainOutputPatcher()->getOutputDelay(), kLatency);
    EXPECT_EQ(unit->getOutputPatcher(0)->getOutputDelay(), 0);
    // Like a channel's, the unit starts at the largest latency into the bus; the instrument's
    // blocks carry that offset.
    EXPECT_EQ(unit->getStartOffset(), kLatency);
    EXPECT_EQ(instrument->getTimeOffsetSamples(), kLatency);
}

// Beside a latent instrument on the same bus, whose offset the bus asks of every source: a
// frozen output's player, with no patcher delay behind it, reads only as far ahead as its own
// path lags (here not at all), so that its file meets the bus where the latent one's blocks do.
TEST_F(VstProcessSynthTest, EveryFrozenOutputsPlayerReadsAsFarAheadAsItsOwnPathLags)
{
    constexpr int32_t kLatency = 40;
    VstOpEffect* latent = latentInstrument(kLatency);
    addUnit(IPtr<VstProcessSynth>::adopt(new VstProcessSynth("Latent", latent)))->connectInstrumentOutput(0, outputBus());

    VstProcessSynth* frozen = addUnit(IPtr<VstProcessSynth>::adopt(new VstProcessSynth("Frozen", tone(2))));
    ASSERT_EQ(frozen->countOutputs(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        frozen->connectInstrumentOutput(i, outputBus());
        frozen->setFreezePlayer(i, IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("Frozen", nullptr)));
    }
    startGraph();
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(frozen->getFreezePlayer(i), nullptr);
        EXPECT_EQ(frozen->getFreezePlayer(i)->getDelayValue(), 0) << "the file is read at the project position";
        EXPECT_EQ(frozen->getOutputPatcher(i)->getOutputDelay(), 0);
        EXPECT_EQ(frozen->getOutputPatcher(i)->getTimeOffsetSamples(), 0);
    }
    for (int32_t i = 0; i < 2; ++i)
        frozen->setFreezePlayer(i, nullptr);
}

// A block stays inside the unit: the holds of the slot's changes give up.
TEST_F(VstProcessSynthTest, ChangesTheUnitCouldNotBeHeldForLeaveItRunningOrWaitForTheRootsStop)
{
    auto unit = IPtr<CountingSynth>::adopt(new CountingSynth("Tone", tone(2)));
    addUnit(IPtr<VstProcessSynth>(unit.get()));
    unit->connectInstrumentOutput(0, outputBus());
    auto counter = IPtr<testing::StartCountingUnit>::adopt(new testing::StartCountingUnit());
    root_->addChild(counter);
    startGraph();
    renderLeft(1);
    unit->setBusy(true);
    root_->setInProcess(true);

    const int32_t prepares = unit->prepares;
    unit->onChanged(nullptr, APluginSlot::kMsgOnChanged);
    EXPECT_EQ(unit->prepares, prepares) << "no buffer of the running unit is prepared again";

    const int32_t starts = counter->starts;
    unit->onChanged(nullptr, APluginSlot::kMsgBusesChanging);
    ASSERT_FALSE(unit->isHeldForChange());
    unit->onChanged(nullptr, APluginSlot::kMsgBusesChanged);
    EXPECT_EQ(counter->starts, starts + 1) << "the outputs are relinked under a stop of the root";
    root_->setInProcess(false);
    unit->setBusy(false);
    EXPECT_FALSE(root_->isStopped());
    root_->removeChild(counter);
}

TEST_F(VstProcessSynthTest, TheReWireSlotMakesAReWireUnitThatFollowsItsOnSwitch)
{
    auto device = IPtr<TestRewireDevice>::adopt(new TestRewireDevice(3));
    device->setStereoPair(0, true);
    auto slot = IPtr<ARewireSlot>::adopt(new ARewireSlot());
    slot->setDevice(device, "ReWire");
    VstProcessSynth* unit = slot->getProcessUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->isTypeOf("VstProcessRewire"));
    EXPECT_EQ(unit->getInstrument(), device->getOperator());
    EXPECT_EQ(unit->countOutputs(), 2);
    EXPECT_TRUE(unit->isEnabled());
    slot->setOn(false);
    EXPECT_FALSE(unit->isEnabled());
    EXPECT_FALSE(device->getOperator()->isEnabled());
    slot->setDevice(nullptr, nullptr);
    EXPECT_EQ(slot->getProcessUnit(), nullptr);
}

// The instrument drops its second output without announcing it, and the mixer then disconnects
// that output on the running graph: the pairs follow, the unit gets the buffers of the first
// output's new links and the root a new order, and the first output plays on block after block.
TEST_F(VstProcessSynthTest, DisconnectingAnOutputTheInstrumentDroppedKeepsTheOtherSounding)
{
    auto plugin = IPtr<ChangingTone>::adopt(new ChangingTone(2));
    VstOpEffect* instrument = instrumentOf(plugin.get());
    auto counting = IPtr<CountingSynth>::adopt(new CountingSynth("Tone", instrument));
    VstProcessSynth* unit = addUnit(IPtr<VstProcessSynth>(counting.get()));
    unit->connectInstrumentOutput(0, outputBus());
    unit->connectInstrumentOutput(1, addBusUnit("Aux"));
    startGraph(someWorkers());
    std::vector<float> heard = renderLeft(2);
    plugin->setOutputCount(1);
    ASSERT_TRUE(instrument->renegotiateArrangements(true, false));
    const int32_t prepares = counting->prepares;
    const int32_t latencyPasses = counting->latencyPasses;
    unit->connectInstrumentOutput(1, nullptr);
    EXPECT_GT(counting->prepares, prepares) << "the relinked pair got its buffers";
    EXPECT_GT(counting->latencyPasses, latencyPasses) << "the new order had its latency pass";
    EXPECT_EQ(unit->countOutputs(), 1);
    EXPECT_EQ(unit->countTargets(), 1);
    EXPECT_FALSE(root_->isStopped());
    EXPECT_FALSE(root_->isGraphChanged()) << "the restart ran the latency pass";
    const std::vector<float> after = renderLeft(3);
    heard.insert(heard.end(), after.begin(), after.end());
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], ChangingTone::rampAt(0, int64_t(i))) << i;
}

// The instrument's slot announces a change of its busses on the running graph. When the outputs
// keep their number and speakers, the root runs on and the connected outputs lose no block; when
// one goes, the root restarts once with the new order.
TEST_F(VstProcessSynthTest, ABusChangeRestartsTheRootOnlyWhenTheOutputsChanged)
{
    UpdateHandler::instance(true);
    auto plugin = IPtr<ChangingTone>::adopt(new ChangingTone(2));
    VstOpEffect* instrument = instrumentOf(plugin.get());
    auto slot = IPtr<ASynthSlot>::adopt(new ASynthSlot());
    slot->setInstrument(instrument, "Tone");
    VstProcessSynth* unit = addUnit(IPtr<VstProcessSynth>(slot->getProcessUnit()));
    VstOpBus* aux = addBusUnit("Aux");
    unit->connectInstrumentOutput(0, outputBus());
    unit->connectInstrumentOutput(1, aux);
    auto counter = IPtr<testing::StartCountingUnit>::adopt(new testing::StartCountingUnit());
    root_->addChild(counter);
    startGraph();
    std::vector<float> heard = renderLeft(2);
    const std::vector<VstOperator*> sources = outputBus()->getSources();
    struct Case
    {
        int32_t outputs;
        int32_t restarts;
    };
    for (const Case& change : {Case{2, 0}, Case{1, 1}}) {
        SCOPED_TRACE(change.outputs);
        const int32_t starts = counter->starts;
        slot->announceBusChange(false);
        plugin->setOutputCount(change.outputs);
        ASSERT_TRUE(instrument->renegotiateArrangements(true, false));
        slot->announceBusChange(true);
        EXPECT_EQ(counter->starts, starts + change.restarts);
        EXPECT_FALSE(root_->isStopped());
        EXPECT_FALSE(unit->isStopRequested());
        EXPECT_EQ(unit->countOutputs(), change.outputs);
        EXPECT_EQ(unit->getOutputDestination(0), outputBus());
        EXPECT_EQ(outputBus()->getSources(), sources);
        if (change.restarts == 0) {
            // The rings kept their counts: the blocks go on from where they were.
            const std::vector<float> after = renderLeft(2);
            heard.insert(heard.end(), after.begin(), after.end());
            for (size_t i = 0; i < heard.size(); ++i)
                ASSERT_EQ(heard[i], ChangingTone::rampAt(0, int64_t(i))) << i;
        }
    }
    root_->removeChild(counter);
}

// An instrument gains a second output and loses it again while a driver thread runs blocks; its
// slot announces each change of its busses, as the plug-in's controller does. A channel for the
// new output joins while the unit is held (as the mixer adds it) or after the change, and leaves
// with the output. The channel is ordered after the instrument and before the bus it feeds, the
// main output loses no block but those of the holds, and every block of the new channel holds
// the instrument's second output of that block, never one of an old buffer.
TEST_F(VstProcessSynthTest, AnInstrumentsOutputsChangeOnARunningGraphWithTheirChannels)
{
    using testing::RecordingBus;
    constexpr int32_t kCapacity = 4096;
    UpdateHandler::instance(true);
    for (bool whileHeld : {true, false}) {
        SCOPED_TRACE(whileHeld ? "channel joins while held" : "channel joins after the change");
        // Named references rather than bindings: the lambdas below capture them.
        ChangingToneSlot tone = changingToneSlot();
        IPtr<ChangingTone>& plugin = tone.plugin;
        IPtr<VstOpEffect>& instrument = tone.instrument;
        IPtr<ASynthSlot>& slot = tone.slot;
        VstProcessSynth* const unit = tone.unit;
        auto mainRecording = IPtr<RecordingBus>::adopt(new RecordingBus(kCapacity));
        output_->setOperator(mainRecording);
        unit->connectInstrumentOutput(0, mainRecording);
        auto secondRecording = IPtr<RecordingBus>::adopt(new RecordingBus(kCapacity));
        auto secondBus = IPtr<VstProcessBus>::adopt(new VstProcessBus("second output bus"));
        secondBus->setOperator(secondRecording);
        root_->addChild(secondBus);
        IPtr<VstProcessChannel> channel;
        auto channelInput = testing::stereoBus("second output");
        startGraph();

        testing::DriverThread driver(root_, kChannelFrames);
        // The plug-in's busses change as its controller changes them: announced, the plug-in off
        // around the change; between the two announcements the mixer's part, if any.
        const auto changeOutputs = [&](int32_t count, const std::function<void()>& whileChanging) {
            slot->announceBusChange(false);
            instrument->setEnabled(false);
            plugin->setOutputCount(count);
            EXPECT_TRUE(instrument->renegotiateArrangements(true, false));
            instrument->setEnabled(true);
            whileChanging();
            slot->announceBusChange(true);
        };
        const auto addChannel = [&] {
            channel = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, nullptr, 0));
            root_->addChild(channel);
            channel->setSource(channelInput);
            channel->setOutputBus(secondRecording);
            unit->connectInstrumentOutput(1, channelInput);
        };
        bool ran = testing::waitForRecordedBlocks(*mainRecording, 20);
        if (ran) {
            changeOutputs(2, [&] {
                if (whileHeld)
                    addChannel();
            });
            if (!whileHeld)
                addChannel();
            ASSERT_EQ(unit->countOutputs(), 2);
            ASSERT_EQ(unit->getOutputDestination(1), channelInput.get());
            const std::vector<VstProcessUnit*>& order = root_->getSingleOrder();
            const auto at = [&order](VstProcessUnit* u) { return std::find(order.begin(), order.end(), u) - order.begin(); };
            EXPECT_LT(at(unit), at(channel));
            EXPECT_LT(at(channel), at(secondBus));
            ran = testing::waitForRecordedBlocks(*secondRecording, 30);
        }
        // The channel fades out for the hold of the change that takes its output away.
        const int32_t fadeFrom = secondRecording->countBlocks();
        if (ran) {
            changeOutputs(1, [&] {
                unit->connectInstrumentOutput(1, nullptr);
                root_->removeChild(channel);
            });
            EXPECT_EQ(unit->countOutputs(), 1);
            ran = testing::waitForRecordedBlocks(*mainRecording, 20);
        }
        driver.stop();
        ASSERT_TRUE(ran);

        // The main output: blocks of the tone's first output one after the other, the blocks of
        // the holds silent.
        const int32_t recorded = std::min(mainRecording->countBlocks(), secondRecording->countBlocks());
        ASSERT_LT(mainRecording->countBlocks(), kCapacity);
        int64_t played = 0;
        // Each hold of the unit, one for each change of the busses, silences a run of blocks.
        int32_t silentRuns = 0;
        bool wasSilent = false;
        int32_t heardSecond = 0;
        int32_t heardRuns = 0;
        bool lastHeard = false;
        for (int32_t b = 0; b < mainRecording->countBlocks(); ++b) {
            const int64_t first = int64_t(b) * kChannelFrames;
            bool silent = true;
            for (int32_t i = 0; i < kChannelFrames; ++i)
                silent = silent && mainRecording->sample(0, first + i) == 0.0f && mainRecording->sample(1, first + i) == 0.0f;
            if (silent) {
                silentRuns += wasSilent ? 0 : 1;
                wasSilent = true;
                continue;
            }
            wasSilent = false;
            for (int32_t i = 0; i < kChannelFrames; ++i)
                for (int32_t c = 0; c < 2; ++c)
                    ASSERT_EQ(mainRecording->sample(c, first + i), ChangingTone::rampAt(0, played + i))
                        << "side " << c << ", block " << b;
            // The second output's block, when the channel ran: the same frames of the second
            // output, faded towards zero from the last change on. It runs from joining to
            // leaving without a gap.
            const bool heard = b < recorded && secondRecording->sample(0, first + 1) != 0.0f;
            heardRuns += heard && !lastHeard ? 1 : 0;
            lastHeard = heard;
            if (heard) {
                ++heardSecond;
                for (int32_t i = 0; i < kChannelFrames; ++i)
                    for (int32_t c = 0; c < 2; ++c) {
                        const float sample = secondRecording->sample(c, first + i);
                        const float expected = ChangingTone::rampAt(1, played + i);
                        if (b < fadeFrom)
                            ASSERT_EQ(sample, expected) << "side " << c << ", block " << b;
                        else
                            ASSERT_TRUE(sample >= 0.0f && sample <= expected) << "side " << c << ", block " << b;
                    }
            }
            played += kChannelFrames;
        }
        EXPECT_GE(heardSecond, 30);
        EXPECT_EQ(heardRuns, 1);
        EXPECT_LE(silentRuns, 2);
        unit->connectInstrumentOutput(0, nullptr);
        root_->stopProcessing();
        root_->removeChild(secondBus);
        root_->removeChild(unit);
        units_.clear();
        channel = nullptr;
        root_->resumeProcessing();
    }
}

// The changing tone plug-in playing a steady tone, the tests' sine, on every output.
class SineTone : public ChangingTone
{
public:
    SineTone() : ChangingTone(1) {}

protected:
    ~SineTone() override = default;
    float sampleOf(int32_t, int32_t c, int64_t frame) const override { return testing::sineSample(frame, c); }
};

// A fresh instrument slot playing SineTone through a channel into a recording bus.
class VstProcessSynthToneTest : public VstProcessSynthTest
{
protected:
    struct ToneChannel
    {
        IPtr<SineTone> plugin;
        VstOpEffect* instrument;
        IPtr<ASynthSlot> slot;
        VstProcessSynth* unit;
        testing::RecordingBus* recording;
    };
    // With a driver running blocks: change(tone, step) for steps 0 to 3, each followed by 40
    // blocks whose last has the tone heard or, when toneAfter(step) is false, silence; then the
    // largest step between samples from a block before the first change on, which a cut of the
    // tone exceeds many times, against the fade's.
    template <class Change, class ToneAfter>
    void expectChangesFade(Change change, ToneAfter toneAfter)
    {
        auto plugin = IPtr<SineTone>::adopt(new SineTone());
        VstOpEffect* instrument = instrumentOf(plugin.get());
        auto slot = IPtr<ASynthSlot>::adopt(new ASynthSlot());
        slot->setInstrument(instrument, "Tone");
        auto recording = IPtr<testing::RecordingBus>::adopt(new testing::RecordingBus(4096));
        ToneChannel tone{plugin, instrument, slot, addUnit(IPtr<VstProcessSynth>(slot->getProcessUnit())), recording};
        output_->setOperator(recording);
        const std::vector<IPtr<VstProcessChannel>> channels = feedChannels(tone.unit, recording, "Tone", 1);
        startGraph();
        const float fadeStep = testing::sineFadeStep(root_->getRampFrames());

        testing::DriverThread driver(root_, kChannelFrames);
        bool ran = testing::waitForRecordedBlocks(*recording, 40);
        const int64_t first = int64_t(recording->countBlocks() - 1) * kChannelFrames;
        for (int32_t step = 0; step < 4 && ran; ++step) {
            change(tone, step);
            ran = testing::waitForRecordedBlocks(*recording, 40);
            EXPECT_EQ(testing::lastBlockPeak(*recording) > 0.1f, toneAfter(step)) << "after step " << step;
        }
        driver.stop();
        ASSERT_TRUE(ran);
        ASSERT_LT(recording->countBlocks(), recording->getCapacity());
        EXPECT_LE(testing::largestStep(*recording, first), fadeStep);
        removeFedChannels(tone.unit, channels);
    }

    // count channels into the recording bus, output i of the unit feeding channel i through an
    // input bus of the given name, which the fixture keeps.
    std::vector<IPtr<VstProcessChannel>> feedChannels(VstProcessSynth* unit, testing::RecordingBus* recording,
                                                      const char* name, int32_t count)
    {
        std::vector<IPtr<VstProcessChannel>> channels;
        for (int32_t i = 0; i < count; ++i) {
            auto channel = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, nullptr, 0));
            root_->addChild(channel);
            fedInputs_.push_back(testing::stereoBus(name));
            channel->setSource(fedInputs_.back());
            channel->setOutputBus(recording);
            unit->connectInstrumentOutput(i, fedInputs_.back());
            channels.push_back(channel);
        }
        return channels;
    }
    // The unit and the channels it feeds leave the root.
    void removeFedChannels(VstProcessSynth* unit, const std::vector<IPtr<VstProcessChannel>>& channels)
    {
        root_->stopProcessing();
        for (size_t i = 0; i < channels.size(); ++i) {
            unit->connectInstrumentOutput(int32_t(i), nullptr);
            root_->removeChild(channels[i]);
        }
        root_->removeChild(unit);
        units_.clear();
        root_->resumeProcessing();
    }

    std::vector<IPtr<VstOpBus>> fedInputs_;
};

// An instrument playing a steady tone into a channel changes its busses while a driver runs
// blocks, keeping its outputs (the root runs on) or gaining one and losing it again (the root
// restarts): the unit's hold silences it, and the channel it feeds fades out before the hold and
// in after it rather than cutting the tone.
TEST_F(VstProcessSynthToneTest, ABusChangeWhilePlayingFadesTheChannelItFeedsRatherThanJumps)
{
    UpdateHandler::instance(true);
    for (const bool outputsChange : {false, true}) {
        SCOPED_TRACE(outputsChange ? "outputs change" : "outputs kept");
        expectChangesFade(
            [&](ToneChannel& tone, int32_t step) {
                // As the controller restarts the plug-in: switched off around the change, which
                // takes a few blocks' time.
                tone.slot->announceBusChange(false);
                tone.instrument->setEnabled(false);
                tone.plugin->setOutputCount(outputsChange && step % 2 == 0 ? 2 : 1);
                EXPECT_TRUE(tone.instrument->renegotiateArrangements(true, false));
                testing::waitForRecordedBlocks(*tone.recording, 3);
                tone.instrument->setEnabled(true);
                tone.slot->announceBusChange(true);
            },
            [](int32_t) { return true; });
    }
}

// A freeze exporter put on the instrument's output while a driver runs blocks, and taken off
// again: the exporter silences the output, and the channel the output feeds fades out before
// the unit's hold and in after it rather than cutting the tone to that silence and back.
TEST_F(VstProcessSynthToneTest, AFreezeExporterOnAPlayingOutputFadesTheChannelItFeedsRatherThanJumps)
{
    auto exporter = IPtr<VstOpFreezeExporter>::adopt(new VstOpFreezeExporter("Frozen", nullptr));
    expectChangesFade(
        [&](ToneChannel& tone, int32_t step) { tone.unit->setFreezeExporter(0, step % 2 == 0 ? exporter.get() : nullptr); },
        [](int32_t step) { return step % 2 == 1; });
}

// The instrument switched off and on again through its slot while a driver runs blocks: off, its
// output falls silent, and the channel it feeds fades to that silence before the unit's hold and
// back up from it after, rather than cutting the tone and starting it at full level.
TEST_F(VstProcessSynthToneTest, SwitchingAPlayingInstrumentOffOrOnFadesTheChannelItFeedsRatherThanJumps)
{
    UpdateHandler::instance(true);
    expectChangesFade([](ToneChannel& tone, int32_t step) { tone.slot->setOn(step % 2 == 1); },
                      [](int32_t step) { return step % 2 == 1; });
}

// An instrument of many outputs, each feeding a channel of its own, fades them all before a hold:
// every channel plays its whole fade, and they play them together, so that the wait is the
// slowest fade's rather than the sum of them all.
TEST_F(VstProcessSynthToneTest, TheChannelsAnInstrumentFeedsFadeTogetherAndTheWaitIsTheSlowestFade)
{
    constexpr int32_t kOutputs = 8;
    // Neither latency nor output delay: a fade is the fader's one block.
    constexpr int32_t kFadeBlocks = 1;
    auto plugin = IPtr<SineTone>::adopt(new SineTone());
    plugin->setOutputCount(kOutputs);
    VstOpEffect* instrument = instrumentOf(plugin.get());
    auto unit = IPtr<FadingSynth>::adopt(new FadingSynth("Tone", instrument));
    addUnit(IPtr<VstProcessSynth>(unit.get()));
    auto recording = IPtr<testing::RecordingBus>::adopt(new testing::RecordingBus(4096));
    output_->setOperator(recording);
    const std::vector<IPtr<VstProcessChannel>> channels = feedChannels(unit, recording, "Tone", kOutputs);
    ASSERT_EQ(unit->countOutputs(), kOutputs);
    startGraph();

    // The change-fade blocks each channel played while the unit faded them, and while it lifted
    // their fades after the change.
    std::vector<int32_t> fading(kOutputs);
    std::vector<int32_t> lifting(kOutputs);
    {
        testing::DriverThread driver(root_, kChannelFrames);
        ASSERT_TRUE(testing::waitForRecordedBlocks(*recording, 20));
        const auto countDuring = [&](std::vector<int32_t>& played, const std::function<void()>& wait) {
            for (int32_t i = 0; i < kOutputs; ++i)
                played[size_t(i)] = -channels[size_t(i)]->getPreSplitter()->countChangeFadeBlocks();
            wait();
            for (int32_t i = 0; i < kOutputs; ++i)
                played[size_t(i)] += channels[size_t(i)]->getPreSplitter()->countChangeFadeBlocks();
        };
        countDuring(fading, [&] { unit->fadeTargetsForChange(); });
        countDuring(lifting, [&] { unit->endTargetFades(); });
    }
    for (int32_t i = 0; i < kOutputs; ++i) {
        EXPECT_GE(fading[size_t(i)], kFadeBlocks) << "channel " << i;
        // The block under way, then the one that plays the return at the fade's zero.
        EXPECT_GE(lifting[size_t(i)], kFadeBlocks + 1) << "channel " << i;
        EXPECT_EQ(channels[size_t(i)]->countChangeFadeWaitsRunOut(), 0) << "channel " << i;
        EXPECT_FALSE(channels[size_t(i)]->getPreSplitter()->changeFade.load()) << "channel " << i;
    }
    // One after the other, the first channel would have faded on through the waits of all the
    // others, and the last stayed faded through them before its own fade was lifted.
    EXPECT_LE(fading.front(), fading.back() + 2);
    EXPECT_LE(lifting.back(), lifting.front() + 2);

    removeFedChannels(unit, channels);
}

// The changing tone plug-in playing silence on every output.
class SilentTone : public ChangingTone
{
public:
    SilentTone() : ChangingTone(1) {}

protected:
    ~SilentTone() override = default;
    float sampleOf(int32_t, int32_t, int64_t) const override { return 0.0f; }
};

// An instrument playing a steady tone into a channel holds its unit with the channel faded, and
// while it holds, a second change fades the same channel and ends: another instrument feeding the
// channel, or the channel's own change. The channel stays faded until the last of them ends, so
// that the tone comes back through the fade once the first instrument runs again, rather than
// jumping back from the silence of its hold.
TEST_F(VstProcessSynthToneTest, AChannelFadedByTwoChangesStaysFadedUntilTheLastEnds)
{
    auto tone = IPtr<SineTone>::adopt(new SineTone());
    auto unit = IPtr<FadingSynth>::adopt(new FadingSynth("Tone", instrumentOf(tone.get())));
    addUnit(IPtr<VstProcessSynth>(unit.get()));
    auto silence = IPtr<SilentTone>::adopt(new SilentTone());
    auto other = IPtr<FadingSynth>::adopt(new FadingSynth("Silence", instrumentOf(silence.get())));
    addUnit(IPtr<VstProcessSynth>(other.get()));
    auto recording = IPtr<testing::RecordingBus>::adopt(new testing::RecordingBus(4096));
    output_->setOperator(recording);
    auto channel = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, nullptr, 0));
    root_->addChild(channel);
    auto input = testing::stereoBus("Tone");
    channel->setSource(input);
    channel->setOutputBus(recording);
    unit->connectInstrumentOutput(0, input);
    other->connectInstrumentOutput(0, input);
    startGraph();
    const float fadeStep = testing::sineFadeStep(root_->getRampFrames());

    const std::vector<std::pair<const char*, std::function<void()>>> secondChanges = {
        {"another instrument", [&] {
             other->fadeTargetsForChange();
             other->endTargetFades();
         }},
        {"the channel's own change", [&] { channel->setPanner(nullptr); }},
    };
    for (const auto& [name, secondChange] : secondChanges) {
        SCOPED_TRACE(name);
        testing::DriverThread driver(root_, kChannelFrames);
        ASSERT_TRUE(testing::waitForRecordedBlocks(*recording, 40));
        const int64_t first = int64_t(recording->countBlocks() - 1) * kChannelFrames;
        unit->fadeTargetsForChange();
        ASSERT_TRUE(unit->suspendForChange());
        secondChange();
        EXPECT_TRUE(channel->getPreSplitter()->changeFade.load());
        EXPECT_TRUE(testing::waitForRecordedBlocks(*recording, 10));
        unit->resumeAfterChange();
        unit->endTargetFades();
        EXPECT_FALSE(channel->getPreSplitter()->changeFade.load());
        EXPECT_TRUE(testing::waitForRecordedBlocks(*recording, 40));
        driver.stop();
        ASSERT_LT(recording->countBlocks(), recording->getCapacity());
        EXPECT_GT(testing::lastBlockPeak(*recording), 0.1f);
        EXPECT_LE(testing::largestStep(*recording, first), fadeStep);
    }

    root_->stopProcessing();
    unit->connectInstrumentOutput(0, nullptr);
    other->connectInstrumentOutput(0, nullptr);
    root_->removeChild(channel);
    root_->removeChild(unit);
    root_->removeChild(other);
    units_.clear();
    root_->resumeProcessing();
}

// An instrument of many outputs playing silence, each output feeding a channel of its own that
// has fallen asleep, lifts their fades after a change: no channel wakes to play the fade's
// blocks, and each wait runs out, but the waits run out together, so that the whole lift takes
// no longer than a lift of one of the channels rather than the sum of all their waits.
TEST_F(VstProcessSynthToneTest, TheAsleepChannelsAnInstrumentFeedsWaitForTheirFadesTogether)
{
    constexpr int32_t kOutputs = 8;
    auto plugin = IPtr<SilentTone>::adopt(new SilentTone());
    plugin->setOutputCount(kOutputs);
    auto unit = IPtr<FadingSynth>::adopt(new FadingSynth("Silence", instrumentOf(plugin.get())));
    addUnit(IPtr<VstProcessSynth>(unit.get()));
    auto recording = IPtr<testing::RecordingBus>::adopt(new testing::RecordingBus(1 << 16));
    output_->setOperator(recording);
    const std::vector<IPtr<VstProcessChannel>> channels = feedChannels(unit, recording, "Silence", kOutputs);
    startGraph();

    // A wait that sees no block runs out after two blocks' time and the idle limit, never
    // sooner: the lift of one channel takes at least that long, and lifts one after the other
    // at least the channels' count of it. Measured on the clock the waits use rather than in
    // the driver's blocks, which a loaded machine runs at any pace.
    struct FadeLimits : VstProcessChannel
    {
        using VstProcessChannel::kChangeFadeIdleMs;
    };
    using Clock = std::chrono::steady_clock;
    const auto blockMs = static_cast<int64_t>(double(kChannelFrames) / testing::kChannelRate * 1000.0) + 1;
    const auto idleLimit = std::chrono::milliseconds(2 * blockMs + FadeLimits::kChangeFadeIdleMs);
    Clock::duration one{};
    Clock::duration all{};
    {
        testing::DriverThread driver(root_, kChannelFrames);
        ASSERT_TRUE(testing::waitForRecordedBlocks(*recording, 40));
        for (const auto& channel : channels)
            ASSERT_TRUE(channel->isSleeping());
        const auto timeOf = [](const std::function<void()>& lift) {
            const auto from = Clock::now();
            lift();
            return Clock::now() - from;
        };
        EXPECT_TRUE(channels.front()->startFadeOutForSourceChange());
        one = timeOf([&] {
            channels.front()->startEndAfterPassage();
            channels.front()->finishEndAfterPassage();
        });
        unit->fadeTargetsForChange();
        all = timeOf([&] { unit->endTargetFades(); });
    }
    for (const auto& channel : channels)
        EXPECT_FALSE(channel->getPreSplitter()->changeFade.load());
    EXPECT_EQ(channels.front()->countChangeFadeWaitsRunOut(), 2);
    EXPECT_GE(one, idleLimit);
    EXPECT_GE(all, idleLimit);
    // The waits in turn would take the count of idle limits or more; together, one and the
    // moment the others take to find their time spent.
    EXPECT_LT(all, kOutputs * idleLimit);

    removeFedChannels(unit, channels);
}

// The slot's frozen files follow the instrument's outputs as they change on a running graph: a
// new output is frozen through the slot, the frozen file of the first stays, and the file of an
// output that goes goes with it.
TEST_F(VstProcessSynthTest, ANewOutputOfARunningInstrumentIsFrozenThroughItsSlot)
{
    UpdateHandler::instance(true);
    // Named references rather than bindings: the lambdas below capture them.
    ChangingToneSlot tone = changingToneSlot();
    IPtr<ChangingTone>& plugin = tone.plugin;
    IPtr<VstOpEffect>& instrument = tone.instrument;
    IPtr<ASynthSlot>& slot = tone.slot;
    VstProcessSynth* const unit = tone.unit;
    unit->connectInstrumentOutput(0, outputBus());
    startGraph();
    const std::string first = ::testing::TempDir() + "tone_1.wav";
    const std::string second = ::testing::TempDir() + "tone_2.wav";
    slot->setFrozenStream(0, first);
    ASSERT_NE(unit->getFreezePlayer(0), nullptr);

    const auto changeOutputs = [&](int32_t count) {
        slot->announceBusChange(false);
        instrument->setEnabled(false);
        plugin->setOutputCount(count);
        EXPECT_TRUE(instrument->renegotiateArrangements(true, false));
        instrument->setEnabled(true);
        slot->announceBusChange(true);
        ASSERT_EQ(unit->countOutputs(), count);
    };
    changeOutputs(2);
    EXPECT_FALSE(root_->isStopped());
    EXPECT_EQ(slot->getFrozenStream(1), "");
    slot->setFrozenStream(1, second);
    EXPECT_EQ(slot->getFrozenStream(1), second);
    EXPECT_NE(unit->getFreezePlayer(1), nullptr) << "the new output's freeze player";
    EXPECT_EQ(slot->getFrozenStream(0), first);
    EXPECT_NE(unit->getFreezePlayer(0), nullptr);
    EXPECT_FALSE(root_->isStopped());

    changeOutputs(1);
    EXPECT_EQ(slot->getFrozenStream(1), "") << "the output is gone";
    EXPECT_EQ(slot->getFrozenStream(0), first);
    slot->setFrozenStream(0, "");
    EXPECT_EQ(unit->getFreezePlayer(0), nullptr);
}

// A frozen file in a folder named by bytes outside UTF-8 is played by those bytes.
TEST_F(VstProcessSynthTest, AnOutputFrozenInAFolderOutsideUtf8PlaysThatFile)
{
    auto [plugin, instrument, slot, unit] = changingToneSlot();
    unit->connectInstrumentOutput(0, outputBus());
    const std::string native = ::testing::TempDir() + "caf\xE9/Freeze/Tone.wav";
    slot->setFrozenStream(0, native);
    VstOpFreezePlayer* player = unit->getFreezePlayer(0);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->getFilePath(), nullptr);
    char played[FNFileSystem::kNativeTextSize];
    ASSERT_TRUE(FNFileSystem::getNativeText(*player->getFilePath(), played));
    EXPECT_EQ(std::string(played), native);
    slot->setFrozenStream(0, "");
}

} // namespace
} // namespace vorn
