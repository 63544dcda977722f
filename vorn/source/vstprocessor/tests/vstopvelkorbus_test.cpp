// Tests of the device busses: pins, the input copy, the output add with fades and the click,
// one buffer update per burst of connection changes, automatic connection and the stored
// connections.
#include "vstprocessor/vstopvelkorbus.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/deviceporttesting.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstaudioclick.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"

#include "devices/pdevice.h"
#include "devices/pportid.h"
#include "devices/pportregistry.h"
#include "devices/pstudio.h"
#include "velkor/iaudioport.h"
#include "velkor/pvelkormanager.h"
#include "vstmixer/vstbusdescriptor.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using testing::DevicePort;
using testing::TestRoot;

constexpr int32_t kL = 1;
constexpr int32_t kR = 2;
constexpr int32_t kC = 3;
constexpr int32_t kFrames = 64;
constexpr int32_t kRamp = 32;

ASpeakerArrangement speakers(std::initializer_list<int32_t> types)
{
    ASpeakerArrangement arrangement;
    for (int32_t type : types)
        arrangement.addSpeaker(type);
    return arrangement;
}

// One pin's connection as older set-ups stored it: the device's port index, the speaker's index
// in the arrangement and the audio device's identifier (none without uid).
void addStoredConnection(FAttributes& set, int32_t portIndex, int32_t speakerIndex,
                         std::initializer_list<int32_t> types, const char* uid)
{
    auto* stored = new FAttributes();
    stored->setInt("Device Port Index", portIndex);
    stored->setInt("Speaker Index", speakerIndex);
    stored->setObject("Speaker Arrangement", new ASpeakerArrangement(speakers(types)), true);
    if (uid) {
        char bytes[256] = {};
        std::memcpy(bytes, uid, std::strlen(uid) + 1);
        stored->setBinary("Audio Device UID", bytes, sizeof bytes, true);
    }
    ASSERT_TRUE(set.addSubAttributes("Connections", stored));
}

class VstOpVelkorBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
        installOptAudioprimitives();
        installOptChannelSplitter();
        pool_ = IPtr<ABufferPool>::adopt(new ABufferPool());
        device_ = IPtr<PDevice>::adopt(new PDevice("Card", "Card"));
    }
    void TearDown() override
    {
        device_ = nullptr;
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
    }

    // A port of the device: an output of the device feeds an input bus.
    DevicePort* port(const char* name, int32_t speaker, bool deviceOutput)
    {
        auto* made = new DevicePort(device_, name, speaker, !deviceOutput);
        if (deviceOutput)
            device_->addOutput(made, true);
        else
            device_->addInput(made, true);
        return made;
    }

    template <class Bus>
    void configure(Bus* bus, std::initializer_list<int32_t> types)
    {
        ASpeakerArrangement arrangement = speakers(types);
        bus->setArrangements(&arrangement, &arrangement);
        bus->setSampleRate(48000.0);
        bus->setBlockSize(kFrames, kRamp);
        bus->setSlotCount(1);
    }

    // A producer of a left and a right channel feeding both into the patcher, prepared.
    IPtr<VstOperator> stereoProducer(VstOpOutputPatcher* patcher)
    {
        auto producer = IPtr<VstOperator>::adopt(new VstOperator());
        ASpeakerArrangement lr = speakers({kL, kR});
        producer->setOutputArrangement(0, &lr);
        producer->setInputBusCount(0);
        producer->setBlockSize(kFrames, kRamp);
        producer->setSlotCount(1);
        EXPECT_TRUE(patcher->connectInput(producer, 0, kL, 0, kL));
        EXPECT_TRUE(patcher->connectInput(producer, 0, kR, 0, kR));
        producer->prepareBuffers(pool_);
        return producer;
    }

    IPtr<ABufferPool> pool_;
    IPtr<PDevice> device_;
};

// Bus and port names hold UTF-8: a bus named outside ASCII, also outside the system code page,
// shows its pins by the same characters.
TEST_F(VstOpVelkorBusTest, APinOfABusNamedOutsideAsciiShowsTheBusNameAsTheSameCharacters)
{
    auto bus = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus("Ger\xC3\xA4t \xE9\x8D\xB5"));
    configure(bus.get(), {kL, kR});
    ASSERT_EQ(bus->countPins(), 2);
    EXPECT_EQ(bus->getPin(1)->getDisplayName(), "Ger\xC3\xA4t \xE9\x8D\xB5 - Right");
}

TEST_F(VstOpVelkorBusTest, InputBusCopiesTheConnectedDevicePortsOnly)
{
    auto bus = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus("In"));
    configure(bus.get(), {kL, kR});
    ASSERT_EQ(bus->countPins(), 2);
    EXPECT_STREQ(bus->getPin(0)->getName(), "left");
    EXPECT_EQ(bus->getPin(1)->getDisplayName(), "In - Right");
    EXPECT_TRUE(bus->isInputBus());
    EXPECT_EQ(bus->getBusType(), kVstBusDeviceInput);
    DevicePort* left = port("in 1", kL, true);
    left->latency = 32;
    ASSERT_TRUE(bus->getPin(0)->connect(left));
    EXPECT_EQ(left->role, kL);
    EXPECT_TRUE(bus->isOutputActive(0, kL));
    EXPECT_FALSE(bus->isOutputActive(0, kR));
    EXPECT_EQ(bus->getLatencySamples(), 32);

    ASSERT_TRUE(bus->prepareBuffers(pool_));
    EXPECT_TRUE(bus->hasConnectedPins());
    EXPECT_EQ(bus->getInputs(0)[0], left->buffer.data());
    EXPECT_EQ(bus->getOutputActivity(0)[1], 0);
    left->buffer[3] = 0.5f;
    EXPECT_TRUE(bus->process());
    EXPECT_EQ(bus->getOutputs(0)[0][3], 0.5f);
    EXPECT_EQ(bus->getOutputs(0)[1], VstProcessRoot::getSilenceBuffer());
    bus->setEnabled(false);
    EXPECT_FALSE(bus->process());

    bus->getPin(0)->disconnectAll();
    ASSERT_TRUE(bus->prepareBuffers(pool_));
    EXPECT_FALSE(bus->hasConnectedPins());
    EXPECT_EQ(bus->getInputs(0)[0], VstProcessRoot::getSilenceBuffer());
}

// An output bus fed by two patchers, of which only the first is ever read.
struct OutputRig
{
    IPtr<VstOpVelkorOutputBus> bus;
    IPtr<VstOpOutputPatcher> first;
    IPtr<VstOpOutputPatcher> second;
    std::vector<float> signal = std::vector<float>(kFrames, 0.25f);
};

TEST_F(VstOpVelkorBusTest, OutputBusAddsItsFirstSourceAndFadesOutOverTheRamp)
{
    OutputRig rig;
    rig.bus = IPtr<VstOpVelkorOutputBus>::adopt(new VstOpVelkorOutputBus("Out", true));
    configure(rig.bus.get(), {kL, kR});
    DevicePort* left = port("out 1", kL, false);
    DevicePort* right = port("out 2", kR, false);
    ASSERT_TRUE(rig.bus->getPin(0)->connect(left));
    ASSERT_TRUE(rig.bus->getPin(1)->connect(right));
    ASSERT_TRUE(rig.bus->prepareBuffers(pool_));
    EXPECT_EQ(rig.bus->getOutputs(0)[1], right->buffer.data());

    for (IPtr<VstOpOutputPatcher>* patcher : {&rig.first, &rig.second}) {
        *patcher = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("p"));
        (*patcher)->setDestination(rig.bus);
        (*patcher)->setBlockSize(kFrames, kRamp);
        (*patcher)->setSlotCount(1);
        (*patcher)->prepareBuffers(pool_);
    }
    // The first patcher carries a producer's constant signal; the second carries silence.
    IPtr<VstOperator> producer = stereoProducer(rig.first);
    rig.first->prepareBuffers(pool_);
    for (int32_t k = 0; k < 2; ++k)
        std::fill(producer->getOutputs(0)[k], producer->getOutputs(0)[k] + kFrames, 0.25f);

    rig.bus->start();
    auto block = [&] {
        std::fill(left->buffer.begin(), left->buffer.end(), 0.0f);
        std::fill(right->buffer.begin(), right->buffer.end(), 0.0f);
        for (VstOpOutputPatcher* patcher : {rig.first.get(), rig.second.get()}) {
            patcher->refreshRing();
            patcher->process();
        }
        return rig.bus->process();
    };
    ASSERT_TRUE(block());
    EXPECT_EQ(left->buffer[0], 0.25f);
    EXPECT_EQ(right->buffer[kFrames - 1], 0.25f);
    EXPECT_EQ(rig.first->getReadCount(), 1u);
    EXPECT_EQ(rig.second->getReadCount(), 0u);

    rig.bus->fadeOut();
    ASSERT_TRUE(block());
    for (int32_t i = 0; i < kRamp; ++i)
        ASSERT_FLOAT_EQ(left->buffer[static_cast<size_t>(i)], 0.25f * (1.0f - static_cast<float>(i + 1) / kRamp)) << i;
    for (int32_t i = kRamp; i < kFrames; ++i)
        ASSERT_EQ(right->buffer[static_cast<size_t>(i)], 0.0f) << i;

    ASSERT_TRUE(block());
    EXPECT_EQ(left->buffer[0], 0.25f);

    rig.bus->fadeIn();
    ASSERT_TRUE(block());
    EXPECT_FLOAT_EQ(left->buffer[0], 0.25f / kRamp);
    EXPECT_FLOAT_EQ(left->buffer[kFrames - 1], 0.25f);
}

// Without a pool both channels' fade buffers are the scratch buffer, which other operators and
// the other channel write too: a fading block adds nothing of them to the device instead of what
// another wrote there (here the right channel's signal into the left port). Outside fades the
// source goes straight to the device.
TEST_F(VstOpVelkorBusTest, AChannelWithoutAFadeBufferOfItsOwnAddsNothingInAFadingBlock)
{
    auto bus = IPtr<VstOpVelkorOutputBus>::adopt(new VstOpVelkorOutputBus("Out", true));
    configure(bus.get(), {kL, kR});
    DevicePort* left = port("out 1", kL, false);
    DevicePort* right = port("out 2", kR, false);
    ASSERT_TRUE(bus->getPin(0)->connect(left));
    ASSERT_TRUE(bus->getPin(1)->connect(right));
    ASSERT_TRUE(bus->prepareBuffers(nullptr));
    auto patcher = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("p"));
    patcher->setDestination(bus);
    patcher->setBlockSize(kFrames, kRamp);
    patcher->setSlotCount(1);
    IPtr<VstOperator> producer = stereoProducer(patcher);
    patcher->prepareBuffers(pool_);
    std::fill(producer->getOutputs(0)[0], producer->getOutputs(0)[0] + kFrames, 0.25f);
    std::fill(producer->getOutputs(0)[1], producer->getOutputs(0)[1] + kFrames, -0.5f);

    bus->start();
    auto block = [&] {
        std::fill(left->buffer.begin(), left->buffer.end(), 0.0f);
        std::fill(right->buffer.begin(), right->buffer.end(), 0.0f);
        patcher->refreshRing();
        patcher->process();
        return bus->process();
    };
    for (const bool fadeIn : {true, false}) {
        SCOPED_TRACE(fadeIn ? "fade in" : "fade out");
        if (fadeIn)
            bus->fadeIn();
        else
            bus->fadeOut();
        ASSERT_TRUE(block());
        for (int32_t i = 0; i < kFrames; ++i) {
            ASSERT_EQ(left->buffer[static_cast<size_t>(i)], 0.0f) << i;
            ASSERT_EQ(right->buffer[static_cast<size_t>(i)], 0.0f) << i;
        }
        ASSERT_TRUE(block());
        EXPECT_EQ(left->buffer[0], 0.25f);
        EXPECT_EQ(right->buffer[kFrames - 1], -0.5f);
    }
}

// A mono output bus over one device port, with a click instance of the test's own.
class MonoClickTest : public VstOpVelkorBusTest
{
protected:
    void SetUp() override
    {
        VstOpVelkorBusTest::SetUp();
        VstProcessTimer::getInstance()->setSampleRate(48000.0);
        VstAudioClick::setInstance(click);
        bus->setRoot(root);
        configure(bus.get(), {ASpeakerProperty::kMono});
        out = port("out 1", ASpeakerProperty::kMono, false);
        ASSERT_TRUE(bus->getPin(0)->connect(out));
        ASSERT_TRUE(bus->prepareBuffers(pool_));
    }
    void TearDown() override
    {
        VstAudioClick::setInstance(nullptr);
        VstOpVelkorBusTest::TearDown();
    }

    // With gains 0.5 and 1: one block renders a queued click at their mean into the port.
    void expectTheClickAtTheMeanGain()
    {
        std::fill(out->buffer.begin(), out->buffer.end(), 0.0f);
        int64_t position = root->getProjectSamplePosition(true);
        click->queueFreeClick(false, position);
        EXPECT_FALSE(bus->process());
        auto reference = IPtr<VstAudioClick>::adopt(new VstAudioClick());
        reference->queueFreeClick(false, position);
        std::vector<float> expected(kFrames, 0.0f);
        std::vector<float> other(kFrames, 0.0f);
        VstAudioClick::Reader reader;
        reference->render(reader, false, kFrames, position, 0.75f, 0.75f, expected.data(), other.data());
        EXPECT_NE(expected[0], 0.0f);
        EXPECT_EQ(out->buffer, expected);
    }

    IPtr<TestRoot> root = IPtr<TestRoot>::adopt(new TestRoot());
    IPtr<VstAudioClick> click = IPtr<VstAudioClick>::adopt(new VstAudioClick());
    IPtr<VstOpVelkorOutputBus> bus = IPtr<VstOpVelkorOutputBus>::adopt(new VstOpVelkorOutputBus("Mono", false));
    DevicePort* out = nullptr;
};

TEST_F(MonoClickTest, MonoOutputBusMixesTheClickWithTheMeanOfItsGains)
{
    bus->setClickEnabled(true);
    bus->setClickGains(0.5f, 1.0f);
    expectTheClickAtTheMeanGain();
}

// Two output busses carry the click (two output channels have their click switched on): each
// hears every click whole, the end of one the other bus finished in the block included.
TEST_F(MonoClickTest, TwoBussesThatCarryTheClickEachHearEveryClick)
{
    auto second = IPtr<VstOpVelkorOutputBus>::adopt(new VstOpVelkorOutputBus("Mono 2", false));
    second->setRoot(root);
    configure(second.get(), {ASpeakerProperty::kMono});
    DevicePort* out2 = port("out 2", ASpeakerProperty::kMono, false);
    ASSERT_TRUE(second->getPin(0)->connect(out2));
    ASSERT_TRUE(second->prepareBuffers(pool_));
    bus->setClickEnabled(true);
    second->setClickEnabled(true);
    // One click ends 10 frames into the block, the next starts at frame 20.
    const int64_t position = root->getProjectSamplePosition(true);
    const auto duration = static_cast<int64_t>(48000.0 * 0.1);
    click->queueFreeClick(false, position - duration + 10);
    click->queueFreeClick(true, position + 20);
    std::fill(out->buffer.begin(), out->buffer.end(), 0.0f);
    std::fill(out2->buffer.begin(), out2->buffer.end(), 0.0f);
    bus->process();
    second->process();
    for (int32_t i = 0; i < kFrames; ++i)
        ASSERT_EQ(out->buffer[size_t(i)] != 0.0f, i < 10 || i >= 20) << "frame " << i;
    EXPECT_EQ(out2->buffer, out->buffer);
}

// A bus that played clicks of one instance goes on with another, as at a restart of the click:
// whatever the two write counts, the next block plays the new instance's clicks, and a block
// after them returns.
TEST_F(MonoClickTest, ABusGoesOnWithTheClicksOfANewInstance)
{
    const int64_t saved = VstProcessTimer::getInstance()->getSamplePosition();
    VstProcessTimer::getInstance()->setSamplePosition(100000);
    const int64_t position = root->getProjectSamplePosition(true);
    const auto duration = static_cast<int64_t>(48000.0 * 0.1);
    bus->setClickEnabled(true);
    struct Case
    {
        int32_t before;
        int32_t after;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.before << " clicks, then " << c.after);
        auto first = IPtr<VstAudioClick>::adopt(new VstAudioClick());
        VstAudioClick::setInstance(first);
        // Each ends 10 frames into the block.
        for (int32_t k = 0; k < c.before; ++k)
            first->queueFreeClick(false, position - duration + 10);
        std::fill(out->buffer.begin(), out->buffer.end(), 0.0f);
        bus->process();
        ASSERT_NE(out->buffer[0], 0.0f);
        ASSERT_EQ(out->buffer[10], 0.0f);

        auto second = IPtr<VstAudioClick>::adopt(new VstAudioClick());
        VstAudioClick::setInstance(second);
        for (int32_t k = 0; k < c.after; ++k)
            second->queueFreeClick(true, position + 20);
        std::fill(out->buffer.begin(), out->buffer.end(), 0.0f);
        bus->process();
        // What a fresh reader of the new instance renders at the bus's gains.
        auto reference = IPtr<VstAudioClick>::adopt(new VstAudioClick());
        for (int32_t k = 0; k < c.after; ++k)
            reference->queueFreeClick(true, position + 20);
        std::vector<float> expected(kFrames, 0.0f);
        std::vector<float> other(kFrames, 0.0f);
        VstAudioClick::Reader reader;
        const float gain = (bus->getClickGainLeft() + bus->getClickGainRight()) * 0.5f;
        reference->render(reader, false, kFrames, position, gain, gain, expected.data(), other.data());
        ASSERT_NE(expected[20], 0.0f);
        EXPECT_EQ(out->buffer, expected);
        // A block once the new clicks are over returns, silent.
        VstProcessTimer::getInstance()->setSamplePosition(position + 20 + duration);
        std::fill(out->buffer.begin(), out->buffer.end(), 0.0f);
        bus->process();
        EXPECT_EQ(out->buffer, std::vector<float>(kFrames, 0.0f));
        VstProcessTimer::getInstance()->setSamplePosition(position);
    }
    VstAudioClick::setInstance(click);
    VstProcessTimer::getInstance()->setSamplePosition(saved);
}

// The click is switched on the GUI thread while the bus's unit processes.
TEST_F(MonoClickTest, TheClickSwitchesWhileTheBusProcesses)
{
    std::atomic<bool> done{false};
    std::atomic<int32_t> blocks{0};
    std::thread gui([&] {
        for (int32_t i = 0; blocks.load() < 200; i++) {
            bus->setClickEnabled(i % 2 == 0);
            bus->setClickGains(0.25f * float(i % 4), 1.0f);
        }
        bus->setClickEnabled(true);
        bus->setClickGains(0.5f, 1.0f);
        done.store(true);
    });
    while (!done.load()) {
        bus->process();
        blocks.fetch_add(1);
    }
    gui.join();
    expectTheClickAtTheMeanGain();
}

// Counts the buffer updates delivered to the bus.
class CountingBus : public VstOpVelkorOutputBus
{
public:
    CountingBus() : VstOpVelkorOutputBus("Out", true) {}
    int64_t notify(FMessage* message) override
    {
        if (message && message->isId("UpdateBuffers"))
            ++updates;
        return VstOpVelkorOutputBus::notify(message);
    }
    int32_t updates = 0;
};

TEST_F(VstOpVelkorBusTest, ABurstOfConnectionChangesPostsOneBufferUpdate)
{
    FMessenger* messenger = FMessenger::instance();
    ASSERT_NE(messenger, nullptr);
    messenger->deliverPostedMessages();
    auto bus = IPtr<CountingBus>::adopt(new CountingBus());
    configure(bus.get(), {kL, kR, kC});
    std::vector<DevicePort*> ports{port("o1", kL, false), port("o2", kR, false), port("o3", kC, false)};
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(bus->getPin(i)->connect(ports[static_cast<size_t>(i)]));
    bus->getPin(2)->disconnect(ports[2]);
    EXPECT_TRUE(bus->getDeviceFlags() & VstOpVelkorBus::kUpdatePending);
    messenger->deliverPostedMessages();
    EXPECT_EQ(bus->updates, 1);
    EXPECT_FALSE(bus->getDeviceFlags() & VstOpVelkorBus::kUpdatePending);
    EXPECT_EQ(bus->getConnectedDevice(), device_.get());

    // Disabling the pins asks once more; a bus destroyed with a message posted gets none.
    bus->setPinsEnabled(false);
    EXPECT_TRUE(bus->getDeviceFlags() & VstOpVelkorBus::kPinsDisabled);
    EXPECT_TRUE(bus->getPin(0)->hasFlag(PPort::kDisabled));
    EXPECT_TRUE(messenger->hasMessages(bus.get(), "UpdateBuffers"));
    CountingBus* gone = bus.get();
    bus = nullptr;
    EXPECT_FALSE(messenger->hasMessages(gone, "UpdateBuffers"));
}

// A unit that records, at each preparation of a slot, whether its first target was held.
class TargetWatchingUnit : public testing::TestUnit
{
public:
    bool prepareSlotBuffers(ABufferPool* pool) override
    {
        targetHeld.push_back(targets[0]->isStopRequested() || targets[0]->isStopped());
        return TestUnit::prepareSlotBuffers(pool);
    }
    std::vector<bool> targetHeld;
};

// Delivery passes until nothing is posted to the bus, at most limit of them; answers the count.
int32_t deliverUntilQuiet(FMessenger* messenger, VstOpVelkorBus* bus, int32_t limit)
{
    int32_t passes = 0;
    while (passes < limit && messenger->hasMessages(bus, "UpdateBuffers")) {
        messenger->deliverPostedMessages();
        ++passes;
    }
    return passes;
}

TEST_F(VstOpVelkorBusTest, ABufferUpdateHoldsTheReadingUnitsAndABusyUnitIsAskedAgainAFewTimes)
{
    FMessenger* messenger = FMessenger::instance();
    ASSERT_NE(messenger, nullptr);
    messenger->deliverPostedMessages();
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(48000.0);
    root->setBlockSize(kFrames, kRamp);
    auto unit = IPtr<TargetWatchingUnit>::adopt(new TargetWatchingUnit());
    auto target = IPtr<testing::TestUnit>::adopt(new testing::TestUnit("target"));
    target->feedFrom(unit.get());
    auto bus = IPtr<VstOpVelkorOutputBus>::adopt(new VstOpVelkorOutputBus("Out", true));
    unit->addChild(bus);
    root->addChild(unit);
    root->addChild(target);
    root->setStopped(false);
    unit->start();
    target->start();

    // The reading unit mixes from the buffers the preparation recycles: it is held meanwhile.
    bus->requestBufferUpdate();
    messenger->deliverPostedMessages();
    ASSERT_FALSE(unit->targetHeld.empty());
    EXPECT_EQ(std::count(unit->targetHeld.begin(), unit->targetHeld.end(), false), 0);
    for (testing::TestUnit* held : {static_cast<testing::TestUnit*>(unit.get()), target.get()}) {
        EXPECT_FALSE(held->isStopRequested());
        EXPECT_FALSE(held->isStopped());
    }
    EXPECT_FALSE(bus->getDeviceFlags() & VstOpVelkorBus::kUpdatePending);

    // A reading unit inside its block: nothing is prepared, and the update is asked again on a
    // later pass, which does it once the unit is free.
    unit->targetHeld.clear();
    target->setBusy(true);
    root->setInProcess(true);
    bus->requestBufferUpdate();
    messenger->deliverPostedMessages();
    root->setInProcess(false);
    target->setBusy(false);
    EXPECT_TRUE(unit->targetHeld.empty());
    EXPECT_FALSE(target->isStopRequested());
    EXPECT_FALSE(target->isStopped());
    EXPECT_TRUE(messenger->hasMessages(bus.get(), "UpdateBuffers"));
    deliverUntilQuiet(messenger, bus.get(), 100);
    EXPECT_FALSE(unit->targetHeld.empty());
    EXPECT_FALSE(bus->getDeviceFlags() & VstOpVelkorBus::kUpdatePending);

    // An owning unit that stays inside its block: asked again a bounded number of times, then
    // the update stays pending without a message.
    unit->targetHeld.clear();
    unit->setBusy(true);
    root->setInProcess(true);
    bus->requestBufferUpdate();
    const int32_t passes = deliverUntilQuiet(messenger, bus.get(), 100);
    root->setInProcess(false);
    unit->setBusy(false);
    EXPECT_GT(passes, VstOpVelkorBus::kUpdateRetryLimit);
    EXPECT_LT(passes, 100);
    EXPECT_FALSE(messenger->hasMessages(bus.get(), "UpdateBuffers"));
    EXPECT_TRUE(unit->targetHeld.empty());
    EXPECT_TRUE(bus->getDeviceFlags() & VstOpVelkorBus::kUpdatePending);
    EXPECT_FALSE(unit->isStopRequested());
    EXPECT_FALSE(unit->isStopped());

    // The next change posts again and does the pending update.
    bus->requestBufferUpdate();
    EXPECT_TRUE(messenger->hasMessages(bus.get(), "UpdateBuffers"));
    messenger->deliverPostedMessages();
    EXPECT_FALSE(unit->targetHeld.empty());
    EXPECT_FALSE(bus->getDeviceFlags() & VstOpVelkorBus::kUpdatePending);

    root->setStopped(true);
    root->removeChild(target);
    root->removeChild(unit);
    unit->removeChild(bus);
}

// A unit over a device bus that prepares the bus with each of its slots and records whether it
// was held meanwhile.
class BusOwningUnit : public testing::TestUnit
{
public:
    explicit BusOwningUnit(VstOpVelkorBus* bus) : TestUnit("bus owner"), bus_(bus) {}
    bool prepareSlotBuffers(ABufferPool* pool) override
    {
        heldAtPreparation.push_back(isStopRequested());
        bus_->prepareBuffers(pool);
        return TestUnit::prepareSlotBuffers(pool);
    }
    std::vector<bool> heldAtPreparation;

private:
    VstOpVelkorBus* bus_;
};

// A posted update whose connections the bus is already bound to holds no unit, so no block of
// the units goes silent for it; an update that changes a binding still holds and rebinds.
TEST_F(VstOpVelkorBusTest, AnUpdateThatChangesNoBindingHoldsNoUnit)
{
    FMessenger* messenger = FMessenger::instance();
    ASSERT_NE(messenger, nullptr);
    messenger->deliverPostedMessages();
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(48000.0);
    root->setBlockSize(kFrames, kRamp);
    auto bus = IPtr<VstOpVelkorOutputBus>::adopt(new VstOpVelkorOutputBus("Out", true));
    configure(bus.get(), {kL, kR});
    auto unit = IPtr<BusOwningUnit>::adopt(new BusOwningUnit(bus.get()));
    auto target = IPtr<testing::TestUnit>::adopt(new testing::TestUnit("target"));
    target->feedFrom(unit.get());
    unit->addChild(bus);
    root->addChild(unit);
    root->addChild(target);
    root->setStopped(false);
    unit->start();
    target->start();
    DevicePort* left = port("o1", kL, false);
    DevicePort* right = port("o2", kR, false);
    DevicePort* other = port("o3", kL, false);
    ASSERT_TRUE(bus->getPin(0)->connect(left));
    ASSERT_TRUE(bus->getPin(1)->connect(right));

    struct Case
    {
        const char* change;
        std::function<void()> make;
        bool rebinds;
        DevicePort* leftBinding;
    };
    const Case cases[] = {
        // A restart after the connections changed prepared the unit with them.
        {"prepared since the change", [&] { unit->prepareBuffers(); }, false, left},
        {"a pin off and on the same port",
         [&] {
             bus->getPin(0)->disconnect(left);
             ASSERT_TRUE(bus->getPin(0)->connect(left));
         },
         false, left},
        {"a pin on another port", [&] { ASSERT_TRUE(bus->getPin(0)->connect(other)); }, true, other},
    };
    for (const Case& c : cases) {
        c.make();
        ASSERT_TRUE(messenger->hasMessages(bus.get(), "UpdateBuffers")) << c.change;
        unit->heldAtPreparation.clear();
        messenger->deliverPostedMessages();
        if (c.rebinds) {
            ASSERT_FALSE(unit->heldAtPreparation.empty()) << c.change;
            EXPECT_EQ(std::count(unit->heldAtPreparation.begin(), unit->heldAtPreparation.end(), false), 0) << c.change;
        } else {
            EXPECT_TRUE(unit->heldAtPreparation.empty()) << c.change;
        }
        EXPECT_FALSE(bus->getDeviceFlags() & VstOpVelkorBus::kUpdatePending) << c.change;
        for (testing::TestUnit* unitOrTarget : {static_cast<testing::TestUnit*>(unit.get()), target.get()}) {
            EXPECT_FALSE(unitOrTarget->isStopRequested()) << c.change;
            EXPECT_FALSE(unitOrTarget->isStopped()) << c.change;
        }
        EXPECT_EQ(bus->getOutputs(0)[0], c.leftBinding->buffer.data()) << c.change;
        EXPECT_EQ(bus->getOutputs(0)[1], right->buffer.data()) << c.change;
    }

    root->setStopped(true);
    root->removeChild(target);
    root->removeChild(unit);
    unit->removeChild(bus);
    bus->disconnectAllPins();
}

TEST_F(VstOpVelkorBusTest, AutoConnectMatchesSpeakersWhateverTheDeviceOrder)
{
    DevicePort* right = port("in R", kR, true);
    DevicePort* left = port("in L", kL, true);
    auto bus = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus("In"));
    configure(bus.get(), {kL, kR});
    bus->autoConnect(device_);
    EXPECT_EQ(bus->getPin(0)->getConnection(0), left);
    EXPECT_EQ(bus->getPin(1)->getConnection(0), right);

    // A second bus finds both ports taken by enabled pins and shares them.
    auto other = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus("In 2"));
    configure(other.get(), {kL});
    other->autoConnect(device_);
    EXPECT_EQ(other->getPin(0)->getConnection(0), left);

    bus->autoConnect(nullptr);
    EXPECT_EQ(bus->getPin(0)->countConnections(), 0);
}

TEST_F(VstOpVelkorBusTest, StoredConnectionsReconnectAndAnEmptyEntryLeavesThePinFree)
{
    DevicePort* a = port("in 1", kL, true);
    DevicePort* c = port("in 3", kC, true);
    auto bus = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus("In"));
    configure(bus.get(), {kL, kR, kC});
    ASSERT_TRUE(bus->getPin(0)->connect(a));
    ASSERT_TRUE(bus->getPin(2)->connect(c));
    auto set = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(bus->store(*set));
    EXPECT_EQ(set->getListCount("Connections"), 3);
    bus = nullptr;

    auto copy = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus());
    ASSERT_TRUE(copy->restore(*set));
    EXPECT_STREQ(copy->getName().text8(), "In");
    ASSERT_EQ(copy->countPins(), 3);
    EXPECT_EQ(copy->getPin(0)->getConnection(0), a);
    EXPECT_EQ(copy->getPin(1)->countConnections(), 0);
    EXPECT_EQ(copy->getPin(2)->getConnection(0), c);
}

TEST_F(VstOpVelkorBusTest, StoredConnectionToAMissingPortWaitsOnItsStandInUntilThePortIsBack)
{
    PPortRegistry& registry = PPortRegistry::instance();
    DevicePort* a = port("in 1", kL, true);
    auto bus = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus("In"));
    configure(bus.get(), {kL, kR});
    ASSERT_TRUE(bus->getPin(0)->connect(a));
    auto set = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(bus->store(*set));
    auto setup = IPtr<FAttributes>::adopt(new FAttributes());
    registry.storeDescriptors(*setup);
    bus = nullptr;
    device_->removeOutput(a);
    const int32_t aliases = registry.countAliases();

    // Without the set-up's descriptions the reference finds nothing.
    auto unknown = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus());
    ASSERT_TRUE(unknown->restore(*set));
    EXPECT_EQ(unknown->getPin(0)->countConnections(), 0);

    registry.restoreDescriptors(*setup);
    auto copy = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus());
    ASSERT_TRUE(copy->restore(*set));
    ASSERT_EQ(copy->getPin(0)->countConnections(), 1);
    PPort* standIn = copy->getPin(0)->getConnection(0);
    EXPECT_TRUE(standIn->isSubType("alias"));
    EXPECT_EQ(standIn->getDisplayName(), "Missing: in 1");
    EXPECT_EQ(registry.countAliases(), aliases + 1);
    EXPECT_EQ(copy->getPin(0)->getDeviceBuffer(), nullptr);

    DevicePort* back = port("in 1", kL, true);
    EXPECT_EQ(copy->getPin(0)->getConnection(0), back);
    EXPECT_EQ(copy->getPin(0)->getDeviceBuffer(), back->buffer.data());
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(registry.countAliases(), aliases);
    auto none = IPtr<FAttributes>::adopt(new FAttributes());
    registry.restoreDescriptors(*none);
    copy->getPin(0)->disconnectAll();
}

TEST_F(VstOpVelkorBusTest, PinsOfOtherSpeakersAreNotReplaced)
{
    auto bus = IPtr<VstOpVelkorOutputBus>::adopt(new VstOpVelkorOutputBus("Out", false));
    configure(bus.get(), {kL, kR});
    ASpeakerArrangement lrc = speakers({kL, kR, kC});
    EXPECT_FALSE(bus->createPins(&lrc));
    EXPECT_EQ(bus->countPins(), 2);
    ASpeakerArrangement rl = speakers({kR, kL});
    EXPECT_TRUE(bus->createPins(&rl));
    EXPECT_EQ(bus->findPinBySpeaker(kR), bus->getPin(1));
    EXPECT_EQ(bus->findPinBySpeaker(kC), nullptr);
    bus->setExclusive(true);
    EXPECT_TRUE(bus->getPin(0)->hasFlag(PPort::kExclusive));
    EXPECT_FALSE(bus->isInputBus());

    // Without forwarding, the output bus holds child busses of its own; the clone keeps pins.
    ASpeakerArrangement l = speakers({kL});
    ASSERT_NE(bus->createChildBus("front", &l), nullptr);
    EXPECT_EQ(bus->countChildBusses(), 1);
    auto forwarding = IPtr<VstOpVelkorOutputBus>::adopt(new VstOpVelkorOutputBus("Fwd", true));
    EXPECT_EQ(forwarding->createChildBus("x", &l), nullptr);
    auto clone = IPtr<VstOpVelkorOutputBus>::adopt(static_cast<VstOpVelkorOutputBus*>(bus->clone()));
    ASSERT_EQ(clone->countPins(), 2);
    EXPECT_NE(clone->getPin(0), bus->getPin(0));
    EXPECT_EQ(clone->getPin(0)->getBus(), clone.get());
}

TEST_F(VstOpVelkorBusTest, ADescribedBusHandsItsPortsAndChildBussesToAnotherBus)
{
    DevicePort* left = port("out 1", kL, false);
    DevicePort* centre = port("out 3", kC, false);
    auto bus = IPtr<VstOpVelkorOutputBus>::adopt(new VstOpVelkorOutputBus("Out", false));
    configure(bus.get(), {kL, kR, kC});
    ASSERT_TRUE(bus->findPinBySpeaker(kL)->connect(left));
    ASSERT_TRUE(bus->findPinBySpeaker(kC)->connect(centre));
    bus->setBusUid(41);
    ASpeakerArrangement front = speakers({kL, kR});
    VstOpBus* child = bus->createChildBus("front", &front);
    ASSERT_NE(child, nullptr);
    child->setBusUid(42);

    auto descriptor = IPtr<Vst::BusDescriptor>::adopt(new Vst::BusDescriptor());
    ASSERT_TRUE(bus->fillBusDescriptor(descriptor));
    ASpeakerArrangement described;
    descriptor->getArrangement(described);
    EXPECT_EQ(described.getSpeakerMask(), speakers({kL, kR, kC}).getSpeakerMask());
    EXPECT_EQ(descriptor->getBusId(), 41u);
    ASSERT_EQ(descriptor->countChildren(), 1);
    auto* childDescriptor = static_cast<Vst::BusDescriptor*>(toCmObject(descriptor->getChild(0)));
    EXPECT_EQ(childDescriptor->getBusId(), 42u);
    EXPECT_EQ(childDescriptor->countPins(), 2);
    EXPECT_EQ(childDescriptor->getPinObject(0), nullptr);

    // Another bus of these speakers takes each port on its speaker.
    auto other = IPtr<VstOpVelkorOutputBus>::adopt(new VstOpVelkorOutputBus("Other", false));
    configure(other.get(), {kL, kR, kC});
    ASSERT_TRUE(other->applyBusDescriptor(descriptor));
    EXPECT_EQ(other->findPinBySpeaker(kL)->getConnection(0), left);
    EXPECT_EQ(other->findPinBySpeaker(kC)->getConnection(0), centre);
    EXPECT_EQ(other->findPinBySpeaker(kR)->countConnections(), 0);

    EXPECT_FALSE(bus->fillBusDescriptor(nullptr));
    // Any other descriptor gets the pins and ports only.
    auto plain = IPtr<Vst::BusDescriptor>::adopt(new Vst::BusDescriptor());
    auto input = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus("In"));
    configure(input.get(), {kL});
    ASSERT_TRUE(input->fillBusDescriptor(plain));
    EXPECT_EQ(plain->countPins(), 1);
    EXPECT_EQ(plain->getPinObject(0), nullptr);
    EXPECT_EQ(plain->countChildren(), 0);
}

// One stored pin of the older binary record: entry version, device port, speaker index, the
// arrangement's record, the identifier (256 bytes after a flag), a name, and for version 4 on
// one more int32.
void writeStoredPin(FStreamer& out, int32_t version, int32_t port, int32_t speakerIndex,
                    std::initializer_list<int32_t> arrangement, const char* uid)
{
    out.writeInt32(version);
    out.writeInt32(port);
    out.writeInt32(speakerIndex);
    out.writeInt32(static_cast<int32_t>(arrangement.size()));
    for (int32_t type : arrangement)
        out.writeInt32(type);
    out.writeInt32(uid ? 1 : 0);
    if (uid) {
        char bytes[256] = {};
        std::memset(bytes, 'x', sizeof bytes);
        std::memcpy(bytes, uid, std::strlen(uid) + 1);
        out.writeRaw(bytes, sizeof bytes);
    }
    out.writeString8("pin");
    if (version > 3)
        out.writeInt32(0);
}

// The bus part of an older binary record of an L R input bus "Old In", up to its count of stored
// pins, which follow.
void writeOldBusRecord(FStreamer& out, int32_t storedPins)
{
    out.writeInt32(3000020);
    out.writeInt32(kVstBusDeviceInput);
    for (int32_t side = 0; side < 2; ++side) {
        out.writeInt32(2);
        out.writeInt32(kL);
        out.writeInt32(kR);
    }
    out.writeString8("Old In");
    out.writeInt8u(2);
    out.writeInt8u(0);
    out.writeInt32(0);  // no child busses
    out.writeInt32(1);  // version
    out.writeInt32(storedPins);
}

TEST_F(VstOpVelkorBusTest, AnOlderBinaryRecordConnectsItsPinsToTheStoredDevicePorts)
{
    auto studio = IPtr<PStudio>::adopt(new PStudio());
    device_->addRef();
    ASSERT_TRUE(studio->addDevice(device_, 0));
    port("out 1", kL, true);
    DevicePort* second = port("out 2", kR, true);
    DevicePort* third = port("out 3", kC, true);
    struct Case
    {
        int32_t version;  // of the second stored pin
        const char* uid;  // of the second stored pin
        bool ok;
    };
    // The second pin names device port 2 (the third output) for speaker 1 of L R: pin R.
    const Case cases[] = {
        {3, "Card", true},        {4, "Card", true},   {3, "Missing", true},
        {3, nullptr, true},       {3, "Ca\\rd", true}, {2, "Card", false},
    };
    for (const Case& c : cases) {
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        writeOldBusRecord(*stream, 2);
        writeStoredPin(*stream, 3, 1, 0, {kL}, "Card");
        writeStoredPin(*stream, c.version, 2, 1, {kL, kR}, c.uid);
        const int64_t size = stream->tell();
        stream->rewind();
        auto bus = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus());
        CmObjectArchive reader(*stream, false);
        ASSERT_EQ(bus->readBinary(reader), c.ok) << c.version << " " << (c.uid ? c.uid : "none");
        EXPECT_STREQ(bus->getName().text8(), "Old In");
        ASSERT_EQ(bus->countPins(), 2);
        EXPECT_EQ(bus->findPinBySpeaker(kL)->getConnection(0), second) << "device output index 1";
        if (!c.ok)
            continue;
        EXPECT_EQ(stream->tell(), size);
        // A device the studio does not hold leaves the pin on a stand-in for its port.
        PPort* connected = bus->findPinBySpeaker(kR)->getConnection(0);
        if (!c.uid)
            EXPECT_EQ(connected, nullptr);
        else if (std::strcmp(c.uid, "Card") == 0)
            EXPECT_EQ(connected, third);
        else
            EXPECT_TRUE(connected && connected->isSubType("alias")) << c.uid;
        bus->disconnectAllPins();
    }
    FMessenger::instance()->deliverPostedMessages();
    studio->releaseDevices();
}

TEST_F(VstOpVelkorBusTest, AnOlderStoredSetUpConnectsThroughTheDeviceItNames)
{
    auto studio = IPtr<PStudio>::adopt(new PStudio());
    device_->addRef();
    ASSERT_TRUE(studio->addDevice(device_, 0));
    DevicePort* first = port("out 1", kL, true);
    port("out 2", kR, true);
    DevicePort* third = port("out 3", kC, true);
    auto bus = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus("In"));
    configure(bus.get(), {kL, kR, kC});
    auto set = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(bus->store(*set));
    set->removeAttribute("Connections");
    // Pin by pin: port 2 for speaker C of L R C, a set without an identifier, port 0 for the
    // only speaker of an L arrangement, a fourth set beyond the pins.
    addStoredConnection(*set, 2, 2, {kL, kR, kC}, "Card");
    addStoredConnection(*set, 1, 1, {kL, kR, kC}, nullptr);
    addStoredConnection(*set, 0, 0, {kL}, "Card");
    addStoredConnection(*set, 1, 1, {kL, kR}, "Card");

    auto copy = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus());
    ASSERT_TRUE(copy->restore(*set));
    ASSERT_EQ(copy->countPins(), 3);
    EXPECT_EQ(copy->findPinBySpeaker(kC)->getConnection(0), third);
    EXPECT_EQ(copy->findPinBySpeaker(kR)->countConnections(), 0);
    EXPECT_EQ(copy->findPinBySpeaker(kL)->getConnection(0), first);
    studio->releaseDevices();
}

// An identifier no top-level device answers to, as every driver's does (the drivers are devices
// of the driver front end), and one holding a backslash, connect through the front end's current
// device.
TEST_F(VstOpVelkorBusTest, AnOlderStoredSetUpOfAnotherDeviceConnectsThroughTheCurrentDriver)
{
    auto studio = IPtr<PStudio>::adopt(new PStudio());
    auto* manager = new PVelkorManager(nullptr);
    device_->addRef();
    ASSERT_TRUE(manager->insertChild(device_, -1));
    ASSERT_TRUE(studio->addDevice(manager, 0));
    DevicePort* first = port("out 1", kL, true);
    DevicePort* second = port("out 2", kR, true);
    auto bus = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus("In"));
    configure(bus.get(), {kL, kR});
    auto set = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(bus->store(*set));
    set->removeAttribute("Connections");
    addStoredConnection(*set, 1, 0, {kL, kR}, "{ASIO Card of another machine}");
    addStoredConnection(*set, 0, 1, {kL, kR}, "Card\\Outputs");

    auto copy = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus());
    ASSERT_TRUE(copy->restore(*set));
    ASSERT_EQ(copy->countPins(), 2);
    ASSERT_EQ(copy->findPinBySpeaker(kL)->countConnections(), 1);
    EXPECT_EQ(copy->findPinBySpeaker(kL)->getConnection(0), second);
    ASSERT_EQ(copy->findPinBySpeaker(kR)->countConnections(), 1);
    EXPECT_EQ(copy->findPinBySpeaker(kR)->getConnection(0), first);
    studio->releaseDevices();
}

// Without a driver front end the pin of a device that is not there waits on a stand-in.
TEST_F(VstOpVelkorBusTest, AnOlderSetUpNamingAMissingDeviceWaitsOnItsStandInUntilTheDeviceIsBack)
{
    PPortRegistry& registry = PPortRegistry::instance();
    auto studio = IPtr<PStudio>::adopt(new PStudio());
    const int32_t aliases = registry.countAliases();
    struct Case
    {
        bool inputBus;
        bool binary;  // the older binary record, else the older attribute sets
    };
    const Case cases[] = {{true, false}, {false, false}, {true, true}};
    for (const Case& c : cases) {
        IPtr<VstOpVelkorBus> bus;
        if (c.inputBus)
            bus = IPtr<VstOpVelkorBus>::adopt(new VstOpVelkorInputBus("In"));
        else
            bus = IPtr<VstOpVelkorBus>::adopt(new VstOpVelkorOutputBus("Out", false));
        configure(bus.get(), {kL, kR});
        if (c.binary) {
            // Device port 3 of "Gone" for speaker R of L R.
            auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
            writeOldBusRecord(*stream, 1);
            writeStoredPin(*stream, 3, 3, 1, {kL, kR}, "Gone");
            stream->rewind();
            CmObjectArchive reader(*stream, false);
            ASSERT_TRUE(bus->readBinary(reader));
        } else {
            auto set = IPtr<FAttributes>::adopt(new FAttributes());
            ASSERT_TRUE(bus->store(*set));
            set->removeAttribute("Connections");
            auto* stored = new FAttributes();
            stored->setInt("Device Port Index", 3);
            stored->setInt("Speaker Index", 1);
            stored->setObject("Speaker Arrangement", new ASpeakerArrangement(speakers({kL, kR})), true);
            char bytes[256] = {};
            std::memcpy(bytes, "Gone", 5);
            stored->setBinary("Audio Device UID", bytes, sizeof bytes, true);
            ASSERT_TRUE(set->addSubAttributes("Connections", stored));
            ASSERT_TRUE(bus->restore(*set));
        }
        ASSERT_EQ(bus->findPinBySpeaker(kL)->countConnections(), 0);
        VstVelkorBusPin* pin = bus->findPinBySpeaker(kR);
        ASSERT_EQ(pin->countConnections(), 1) << c.inputBus << c.binary;
        PPort* standIn = pin->getConnection(0);
        EXPECT_TRUE(standIn->isSubType("alias"));
        PPortID id;
        ASSERT_TRUE(id.fromPort(*standIn));
        EXPECT_EQ(id.text(), std::string(c.inputBus ? "I" : "O") + "|Gone|Port 4");
        EXPECT_EQ(pin->getDeviceBuffer(), nullptr);

        // The device comes back: the pin follows its port.
        auto gone = IPtr<PDevice>::adopt(new PDevice("Gone", "Gone"));
        auto* back = new DevicePort(gone, "Port 4", kR, !c.inputBus);
        if (c.inputBus)
            gone->addOutput(back, true);
        else
            gone->addInput(back, true);
        EXPECT_EQ(pin->getConnection(0), back);
        EXPECT_EQ(pin->getDeviceBuffer(), back->buffer.data());
        FMessenger::instance()->deliverPostedMessages();
        EXPECT_EQ(registry.countAliases(), aliases);
        bus->disconnectAllPins();
        gone = nullptr;
    }
}

} // namespace
} // namespace vorn
