// Tests of the external plug-in operator: sends and returns from the negotiated busses, the round
// trip through device ports against the reported latency, the return gain and the bypass.
#include "vstprocessor/vstopexternalplugin.h"

#include "vstmixer/vstbusdescriptor.h"
#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/deviceporttesting.h"
#include "vstprocessor/vstopdelay.h"
#include "vstprocessor/vstprocessroot.h"

#include "devices/pdevice.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using testing::DevicePort;

// One block is also the unit of the device round trip: cable() hands a block back for the next
// process() call, so a looped sample returns kFrames later.
constexpr int32_t kFrames = 64;
constexpr int32_t kRamp = 32;
constexpr int32_t kL = 1;
constexpr int32_t kR = 2;

ASpeakerArrangement stereoSpeakers()
{
    ASpeakerArrangement arrangement;
    arrangement.addSpeaker(kL);
    arrangement.addSpeaker(kR);
    return arrangement;
}

// A stereo operator whose output bus the test fills before each block.
class Producer : public VstOperator
{
public:
    // It has no input and no processing of its own; produce() writes straight into its output
    // buffer, which the effect reads through the connection.
    Producer()
    {
        ASpeakerArrangement stereo = stereoSpeakers();
        setOutputBusCount(1);
        setOutputArrangement(0, &stereo);
    }
};

// A stereo operator that reads what the operator under test hands on.
class Sink : public VstOperator
{
public:
    // It only supplies an input bus to look at: what the effect wrote is read through getInputs(0)
    // after process().
    Sink()
    {
        ASpeakerArrangement stereo = stereoSpeakers();
        setInputBusCount(1);
        setInputArrangement(0, &stereo);
    }
};

// The fixture closes a loop around the effect: the producer feeds it, its send writes to device
// inputs, cable() copies those to device outputs, its return reads them, and the sink hears the
// result. A test calls negotiateStereo() first, connectDevice() if it wants the device path, then
// prepare(), and prepares again when the connections change.
class ExternalPluginTest : public ::testing::Test
{
protected:
    // The effect is left without negotiated busses here, so tests can look at its initial state or
    // choose their own arrangements.
    void SetUp() override
    {
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
        installOptAudioprimitives();
        installOptChannelSplitter();
        pool_ = IPtr<ABufferPool>::adopt(new ABufferPool());
        device_ = IPtr<PDevice>::adopt(new PDevice("Card", "Card"));
        effect_ = IPtr<VstOpExternalPlugin>::adopt(new VstOpExternalPlugin("Outboard"));
        configure(effect_.get());
    }
    // The three operators are released before the device whose ports their pins may hold, and the
    // shared buffers go last.
    void TearDown() override
    {
        sink_ = nullptr;
        producer_ = nullptr;
        effect_ = nullptr;
        device_ = nullptr;
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
    }

    static void configure(VstProcessNode* node)
    {
        node->setSampleRate(48000.0);
        node->setBlockSize(kFrames, kRamp);
        node->setSlotCount(1);
    }

    DevicePort* port(const char* name, int32_t speaker, bool deviceOutput)
    {
        auto* made = new DevicePort(device_, name, speaker, !deviceOutput, kFrames);
        if (deviceOutput)
            device_->addOutput(made, true);
        else
            device_->addInput(made, true);
        return made;
    }

    // One stereo send and return, fed by the producer and read by the sink.
    void negotiateStereo()
    {
        // A failed ASSERT in this helper leaves only the helper, not the test that called it. The
        // same holds for connectDevice() and prepare().
        ASpeakerArrangement stereo = stereoSpeakers();
        // The first list becomes the sends and the second the returns. One of each gives two
        // inputs and two outputs, with bus 0 for the channel and bus 1 for the device.
        ASSERT_TRUE(effect_->applyBusArrangements({&stereo}, {&stereo}));
        producer_ = IPtr<Producer>::adopt(new Producer());
        sink_ = IPtr<Sink>::adopt(new Sink());
        configure(producer_.get());
        configure(sink_.get());
        // Connections are made per speaker, so a stereo bus needs two calls on each side. They
        // name bus 0 of the effect, which leaves the send and return busses to its bus set.
        for (int32_t speaker : {kL, kR}) {
            ASSERT_TRUE(effect_->connectInput(producer_, 0, speaker, 0, speaker));
            ASSERT_TRUE(effect_->connectOutput(sink_, 0, speaker, 0, speaker));
        }
        producer_->allocateBuffers();
        sink_->allocateBuffers();
        // The channel's unit selects its slot before it prepares the buffers.
        for (VstOperator* node : {static_cast<VstOperator*>(effect_.get()), static_cast<VstOperator*>(producer_.get()),
                                  static_cast<VstOperator*>(sink_.get())})
            node->setCurrentSlot(0);
    }

    // Sends to interface inputs 1/2 and returns from interface outputs 1/2.
    void connectDevice()
    {
        sendLeft_ = port("in 1", kL, false);
        sendRight_ = port("in 2", kR, false);
        returnLeft_ = port("out 1", kL, true);
        returnRight_ = port("out 2", kR, true);
        VstOpDispatcherBus* send = effect_->getBusSet().getDispatcher(0);
        VstOpReceiverBus* back = effect_->getBusSet().getReceiver(0);
        // The busses exist only after a negotiation, so negotiateStereo() has to come before this
        // helper.
        ASSERT_TRUE(send->getPin(0)->connect(sendLeft_));
        ASSERT_TRUE(send->getPin(1)->connect(sendRight_));
        ASSERT_TRUE(back->getPin(0)->connect(returnLeft_));
        ASSERT_TRUE(back->getPin(1)->connect(returnRight_));
        // Runs after the pins are connected, because it is the step in which the effect looks at
        // its pins and leaves the bypass if one of them has a port.
        effect_->followConnectedPins();
    }

    // Goes downstream, from the producer through the effect to the sink, so each operator finds
    // the buffers of the one before it ready.
    void prepare()
    {
        ASSERT_TRUE(producer_->prepareBuffers(pool_));
        ASSERT_TRUE(effect_->prepareBuffers(pool_));
        ASSERT_TRUE(sink_->prepareBuffers(pool_));
    }

    // Fills the producer's block with the impulse train's samples from frame `start` on: 1 at
    // `at` on the left, -0.5 at `at` on the right, zeros elsewhere.
    void produce(int64_t start, int64_t at)
    {
        // The sum is formed before the comparison, so the impulse falls where start + i equals the
        // wanted frame. With start 64 and at 5 the block is silent, since that frame has passed;
        // at -1 gives silence in any block.
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < kFrames; ++i)
                producer_->getOutputs(0)[c][i] = start + i == at ? (c == 0 ? 1.0f : -0.5f) : 0.0f;
    }

    // The driver between two callbacks: what left through the interface's inputs comes back
    // at its outputs (the loop cable of the test).
    void cable()
    {
        // The sends are copied before they are cleared. The clearing makes a block that the effect
        // fails to write come back as silence and not as a repeat of the last one.
        returnLeft_->buffer = sendLeft_->buffer;
        returnRight_->buffer = sendRight_->buffer;
        std::fill(sendLeft_->buffer.begin(), sendLeft_->buffer.end(), 0.0f);
        std::fill(sendRight_->buffer.begin(), sendRight_->buffer.end(), 0.0f);
    }

    // The frame (from the run's start) of the first non-zero sample the sink got on the
    // channel over `blocks` blocks, and the value; -1 when none.
    std::pair<int64_t, float> firstSignal(int32_t blocks, int64_t impulseAt, int32_t channel, bool withCable)
    {
        // Cabling comes after the sink was read, so a sample sent in block b can be heard in block
        // b + 1 at the earliest. For an impulse at frame 5 that is index 5 of block 1, frame 64 +
        // 5 = 69.
        for (int32_t b = 0; b < blocks; ++b) {
            produce(int64_t(b) * kFrames, impulseAt);
            // An EXPECT, because ASSERT macros cannot be used in a function that returns a value.
            EXPECT_TRUE(effect_->process());
            const float* heard = sink_->getInputs(0)[channel];
            for (int32_t i = 0; i < kFrames; ++i) {
                // The comparison with zero is exact: everything but the impulse is written as
                // 0.0f, so the first other value is the signal.
                if (heard[i] != 0.0f)
                    return {int64_t(b) * kFrames + i, heard[i]};
            }
            // Runs without connectDevice() must pass false here, because cable() reads the four
            // port pointers and they are null until then.
            if (withCable)
                cable();
        }
        return {-1, 0.0f};
    }

    IPtr<ABufferPool> pool_;
    IPtr<PDevice> device_;
    IPtr<VstOpExternalPlugin> effect_;
    IPtr<Producer> producer_;
    IPtr<Sink> sink_;
    // Plain pointers to ports added to device_, set by connectDevice(); the fixture does not
    // release them.
    DevicePort* sendLeft_ = nullptr;
    DevicePort* sendRight_ = nullptr;
    DevicePort* returnLeft_ = nullptr;
    DevicePort* returnRight_ = nullptr;
};

TEST_F(ExternalPluginTest, StartsBypassedWithUnitGainAndOffsetsOfOne)
{
    // With no pin connected there is no device path, so the effect begins bypassed. The bypass
    // also counts as stopped, because it has not processed a block yet.
    EXPECT_TRUE(effect_->isBypassed());
    EXPECT_TRUE(effect_->isBypassStopped());
    EXPECT_EQ(effect_->getReturnGain(), 1.0f);
    // Both offsets start at 1 because bus 0 on either side is the channel's own, even before a
    // negotiation.
    EXPECT_EQ(effect_->getReturnInputOffset(), 1);
    EXPECT_EQ(effect_->getSendOutputOffset(), 1);
    EXPECT_EQ(effect_->countSideChains(), 0);
    EXPECT_EQ(effect_->createSideChainBusses(), 0);
    // There is no side chain at index 0, so activating one is refused.
    EXPECT_FALSE(effect_->activateSideChainInput(0, true));
    EXPECT_TRUE(effect_->isTypeOf("VstOpEffect"));
    const MetaClass* record = ClassFactory::instance()->findByName("VstOpExternalPlugin");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->base->className, "VstOpEffect");
}

TEST_F(ExternalPluginTest, NegotiatedBussesBecomeSendsAndReturns)
{
    struct Case
    {
        int32_t pluginInputs, pluginOutputs, inputBusses, outputBusses, returnOffset, sendOffset;
    };
    // The plug-in's inputs become sends and its outputs become returns. In the second row two
    // sends and one return give 2 + 1 inputs with the return at 2, and 1 + 2 outputs with the
    // sends from 1 on.
    const Case cases[] = {{1, 1, 2, 2, 1, 1}, {2, 1, 3, 3, 2, 1}, {1, 2, 3, 3, 1, 2}};
    ASpeakerArrangement stereo = stereoSpeakers();
    for (const Case& c : cases) {
        auto effect = IPtr<VstOpExternalPlugin>::adopt(new VstOpExternalPlugin());
        configure(effect.get());
        // The same arrangement pointer is repeated once per bus; only the length of the list
        // differs between the cases.
        std::vector<CmObject*> inputs(static_cast<size_t>(c.pluginInputs), &stereo);
        std::vector<CmObject*> outputs(static_cast<size_t>(c.pluginOutputs), &stereo);
        ASSERT_TRUE(effect->applyBusArrangements(inputs, outputs));
        VstExternalBusSet& set = effect->getBusSet();
        EXPECT_EQ(set.countDispatchers(), c.pluginInputs);
        EXPECT_EQ(set.countReceivers(), c.pluginOutputs);
        EXPECT_EQ(effect->countInputBusses(), c.inputBusses);
        EXPECT_EQ(effect->countOutputBusses(), c.outputBusses);
        EXPECT_EQ(effect->getReturnInputOffset(), c.returnOffset);
        EXPECT_EQ(effect->getSendOutputOffset(), c.sendOffset);
        EXPECT_EQ(std::string(set.getDispatcher(0)->getName().text8()), "Send Bus 1");
        EXPECT_EQ(std::string(set.getReceiver(0)->getName().text8()), "Return Bus 1");
        // The bypass operator is made by the negotiation; before the first one the getter answers
        // null.
        ASSERT_NE(effect->getBypassOperator(), nullptr);
        EXPECT_STREQ(effect->getBypassOperator()->getName().text8(), "external device bypass");
        // The offsets are more than numbers: the owner's bus at the send offset must really lead
        // to send 0, and the one at the return offset to return 0.
        EXPECT_EQ(effect->getOutputConnection(c.sendOffset, kL)->getPeer(), set.getDispatcher(0));
        EXPECT_EQ(effect->getInputConnection(c.returnOffset, kR)->getPeer(), set.getReceiver(0));
        // A second negotiation replaces the busses rather than adding to them.
        ASSERT_TRUE(effect->applyBusArrangements(inputs, outputs));
        // If the old busses stayed, the first row would show two sends here instead of one.
        EXPECT_EQ(set.countDispatchers(), c.pluginInputs);
        EXPECT_EQ(effect->countInputBusses(), c.inputBusses);
    }
}

TEST_F(ExternalPluginTest, LatencyIsTheRoundTripThroughTheDevicePorts)
{
    negotiateStereo();
    connectDevice();
    sendLeft_->latency = 64;
    returnLeft_->latency = 32;
    // The send's 64 and the return's 32 samples add up, since the signal passes both one after the
    // other.
    EXPECT_EQ(effect_->getLatencySamples(), 96);
    effect_->setDeviceDelay(0.001);
    // The device delay is given in seconds and comes on top of the ports' latencies: 0.001 s at
    // 48000 Hz is 48 samples.
    EXPECT_EQ(effect_->getLatencySamples(), 96 + 48);
}

// A damaged or huge device delay, or one whose sum with the ports' latencies passes the bound,
// reports a latency within 0 and the bound, as every latency of the graph does.
TEST_F(ExternalPluginTest, ADeviceDelayOutOfRangeReportsALatencyWithinTheBound)
{
    negotiateStereo();
    connectDevice();
    struct Case
    {
        double seconds;
        int32_t portLatency;
        int32_t latency;
    };
    // The bound expressed in seconds, so that the delay alone already reaches it and the port's
    // latency pushes the sum to twice the bound.
    const double boundSeconds = double(kMaxLatencySamples) / 48000.0;
    // The limit applies to the sum, not only to the delay: -1e12 s with a port latency of 64 gives
    // 0, and so does a delay that is not a number. At the upper end 1e9 s is 4.8e13 samples, far
    // beyond int32_t, so limiting must come before the conversion. The last row is an ordinary 48
    // + 64.
    const Case cases[] = {
        {1e9, 0, kMaxLatencySamples},
        {std::numeric_limits<double>::infinity(), 0, kMaxLatencySamples},
        {-1.0, 0, 0},
        {-1e12, 64, 0},
        {std::numeric_limits<double>::quiet_NaN(), 64, 0},
        {boundSeconds, kMaxLatencySamples, kMaxLatencySamples},
        {0.001, 64, 48 + 64},
    };
    for (const Case& c : cases) {
        // Names the delay in a failure message, since all rows run through the same check.
        SCOPED_TRACE(c.seconds);
        // Both values are set anew in each pass, so no row depends on the one before it.
        sendLeft_->latency = c.portLatency;
        effect_->setDeviceDelay(c.seconds);
        EXPECT_EQ(effect_->getLatencySamples(), c.latency);
    }
}

TEST_F(ExternalPluginTest, SignalGoesRoundTheDeviceAndArrivesAtTheReportedLatency)
{
    negotiateStereo();
    connectDevice();
    // One callback out and one back: the ports report the block between them.
    sendLeft_->latency = kFrames / 2;
    // Half a block each way adds up to 64 samples, exactly what one cable() call per block costs.
    returnLeft_->latency = kFrames / 2;
    prepare();
    // The effect works directly on the ports' buffers at both ends, so the only delay in this run
    // is the cable's.
    EXPECT_EQ(effect_->getInputs(effect_->getReturnInputOffset())[0], returnLeft_->buffer.data());
    EXPECT_EQ(effect_->getBusSet().getDispatcher(0)->getOutputs(0)[1], sendRight_->buffer.data());
    const int64_t impulseAt = 5;
    // The impulse leaves in block 0 and is heard in block 1 at frame 69, which is 5 plus the
    // reported 64. Three blocks leave room to see a late arrival instead of finding nothing.
    auto [frame, value] = firstSignal(3, impulseAt, 0, true);
    EXPECT_EQ(frame, impulseAt + effect_->getLatencySamples());
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(effect_->isBypassStopped());
}

TEST_F(ExternalPluginTest, ReturnGainScalesOnlyTheReturnedSignal)
{
    negotiateStereo();
    connectDevice();
    // Set before any processing, so the first returned block already has the full gain.
    effect_->setReturnGain(0.25f);
    prepare();
    produce(0, 7);
    ASSERT_TRUE(effect_->process());
    // The samples reach the device at their original level; a gain applied on the way out would
    // show 0.25 here.
    EXPECT_EQ(sendLeft_->buffer[7], 1.0f);
    EXPECT_EQ(sendRight_->buffer[7], -0.5f);
    cable();
    // No frame equals -1, so the second block sends silence and what the sink hears can only be
    // the return: 1 * 0.25 on the left and -0.5 * 0.25 = -0.125 on the right.
    produce(kFrames, -1);
    ASSERT_TRUE(effect_->process());
    EXPECT_EQ(sink_->getInputs(0)[0][7], 0.25f);
    EXPECT_EQ(sink_->getInputs(0)[1][7], -0.125f);
}

TEST_F(ExternalPluginTest, UnconnectedReturnGivesSilenceWhileTheSendGoesOut)
{
    negotiateStereo();
    connectDevice();
    // Only the return lets go of its ports. The send's pins are still connected, and one connected
    // pin is enough to keep the effect out of the bypass.
    effect_->getBusSet().getReceiver(0)->disconnectAllPins();
    effect_->followConnectedPins();
    ASSERT_FALSE(effect_->isBypassed());
    prepare();
    produce(0, 3);
    ASSERT_TRUE(effect_->process());
    EXPECT_EQ(sendLeft_->buffer[3], 1.0f);
    // The sink must get silence and not the producer's input, because a missing return does not
    // fall back to the dry signal.
    const float* heard = sink_->getInputs(0)[0];
    EXPECT_TRUE(std::all_of(heard, heard + kFrames, [](float v) { return v == 0.0f; }));
}

TEST_F(ExternalPluginTest, WithoutConnectionsTheBypassPassesTheInputDelayedByTheLatency)
{
    negotiateStereo();
    effect_->setDeviceDelay(0.0005);
    // 0.0005 s at 48000 Hz is 24 samples, less than a block, so the delayed impulse at 10 + 24 =
    // 34 still falls into the first block.
    const int32_t latency = effect_->getLatencySamples();
    ASSERT_GT(latency, 0);
    ASSERT_TRUE(effect_->isBypassed());
    prepare();
    // The right channel is checked, so its own level of -0.5 shows that the bypass keeps channels
    // apart and adds no gain. No cable is run, as no ports are set.
    auto [frame, value] = firstSignal(3, 10, 1, false);
    EXPECT_EQ(frame, 10 + latency);
    EXPECT_EQ(value, -0.5f);
    EXPECT_FALSE(effect_->isBypassStopped());

    // One connected pin switches to the device path at the next block and stops the bypass.
    DevicePort* out = port("in 1", kL, false);
    // A single send pin is connected, with no return at all, and that alone ends the bypass.
    ASSERT_TRUE(effect_->getBusSet().getDispatcher(0)->getPin(0)->connect(out));
    effect_->followConnectedPins();
    EXPECT_FALSE(effect_->isBypassed());
    // The send's output has to point to the new port's buffer before the next block, which takes
    // another preparation.
    prepare();
    produce(0, 2);
    ASSERT_TRUE(effect_->process());
    // The bypass stops in the first block that takes the device path, not already when the pins
    // are followed.
    EXPECT_TRUE(effect_->isBypassStopped());
    EXPECT_EQ(out->buffer[2], 1.0f);
}

// While the bypass stands in, the latency is the delay it holds: one it could not have is not
// compensated for a signal that passes undelayed.
TEST_F(ExternalPluginTest, WhileBypassedTheLatencyIsTheDelayTheBypassHolds)
{
    negotiateStereo();
    effect_->setDeviceDelay(0.0005);
    ASSERT_GT(effect_->getLatencySamples(), 0);
    ASSERT_TRUE(effect_->isBypassed());
    // One sample more than the longest delay allowed, so the bypass cannot hold it and ends up
    // with none.
    effect_->getBypassOperator()->setBypassDelay(kMaxLatencySamples + 1);
    EXPECT_EQ(effect_->getLatencySamples(), 0);
    prepare();
    // The signal now passes undelayed and arrives at frame 10. Had the effect still reported 24
    // samples, other channels would be shifted against it for a delay that does not exist.
    auto [frame, value] = firstSignal(3, 10, 1, false);
    EXPECT_EQ(frame, 10 + effect_->getLatencySamples());
    EXPECT_EQ(value, -0.5f);
}

TEST_F(ExternalPluginTest, HandedOverPortsConnectTheSendsAndDecideTheBypass)
{
    negotiateStereo();
    DevicePort* left = port("in 1", kL, false);
    DevicePort* right = port("in 2", kR, false);
    DevicePort* back = port("out 1", kL, true);
    // The return is connected by hand first, so the null descriptor passed for it below has a
    // connection to remove.
    ASSERT_TRUE(effect_->getBusSet().getReceiver(0)->getPin(0)->connect(back));
    auto descriptor = IPtr<Vst::BusDescriptor>::adopt(new Vst::BusDescriptor());
    descriptor->setPinsFromArrangement(stereoSpeakers());
    // A descriptor needs its pins before ports can be attached, and each port is attached by
    // speaker, not by pin index.
    ASSERT_TRUE(descriptor->setPinObjectForSpeaker(kL, static_cast<PPort*>(left)));
    ASSERT_TRUE(descriptor->setPinObjectForSpeaker(kR, static_cast<PPort*>(right)));
    Vst::IBusDescriptor* sends[] = {descriptor.get()};
    Vst::IBusDescriptor* returns[] = {nullptr};
    // Entries are matched to the busses by position. A descriptor connects its bus, and a null
    // entry disconnects it, which is why the port behind the return ends with no connection.
    effect_->setExternalPorts(sends, 1, returns, 1);
    VstOpDispatcherBus* send = effect_->getBusSet().getDispatcher(0);
    EXPECT_EQ(send->getPin(0)->getConnection(0), left);
    EXPECT_EQ(send->getPin(1)->getConnection(0), right);
    EXPECT_EQ(back->countConnections(), 0);
    // No call to followConnectedPins() is needed here: setting the ports settles the bypass as
    // well.
    EXPECT_FALSE(effect_->isBypassed());

    // A descriptor of other speakers leaves the pins as they are.
    auto mono = IPtr<Vst::BusDescriptor>::adopt(new Vst::BusDescriptor());
    ASpeakerArrangement centre;
    // Speaker 3 is neither kL nor kR, so the descriptor does not match the stereo send and is
    // refused before any pin changes.
    centre.addSpeaker(3);
    mono->setPinsFromArrangement(centre);
    EXPECT_FALSE(send->applyBusDescriptor(mono));
    EXPECT_EQ(send->getPin(0)->getConnection(0), left);
    EXPECT_FALSE(send->applyBusDescriptor(nullptr));

    Vst::IBusDescriptor* none[] = {nullptr};
    // Null entries on both sides release the remaining pins, and with none connected the effect
    // returns to its bypass.
    effect_->setExternalPorts(none, 1, none, 1);
    EXPECT_FALSE(effect_->getBusSet().anyPinConnected());
    EXPECT_TRUE(effect_->isBypassed());
}

TEST_F(ExternalPluginTest, ACloneSharesTheBussesAndOutlivesTheOriginalWithABypassOfItsOwn)
{
    ASpeakerArrangement stereo = stereoSpeakers();
    ASSERT_TRUE(effect_->applyBusArrangements({&stereo}, {&stereo}));
    // Both values differ from their starting state, so finding them in the clone shows that they
    // were taken over.
    effect_->setDeviceDelay(0.001);
    effect_->setReturnGain(0.5f);
    auto clone = IPtr<VstOpExternalPlugin>::adopt(static_cast<VstOpExternalPlugin*>(effect_->clone()));
    // The clone refers to the same send object, yet its set names the clone as owner. The shared
    // busses do not become its children; its set alone keeps hold of them.
    EXPECT_EQ(clone->getBusSet().getDispatcher(0), effect_->getBusSet().getDispatcher(0));
    EXPECT_EQ(clone->getBusSet().getOwner(), clone.get());
    EXPECT_EQ(clone->getReturnGain(), 0.5f);
    EXPECT_EQ(clone->getDeviceDelay(), 0.001);
    EXPECT_EQ(clone->getSendOutputOffset(), 1);
    ASSERT_NE(clone->getBypassOperator(), nullptr);
    // A bypass has a delay line and serves one operator, so the clone needs its own.
    EXPECT_NE(clone->getBypassOperator(), effect_->getBypassOperator());
    EXPECT_FALSE(clone->hasChild(clone->getBusSet().getDispatcher(0)));
    // Releasing the original here checks that neither the shared busses nor the clone's bypass
    // depend on it.
    effect_ = nullptr;
    // The bypass reads the latency of the operator it serves.
    clone->getBypassOperator()->resume();
    ASSERT_NE(clone->getBypassOperator()->getDelayOperator(), nullptr);
    // 0.001 s at 48000 Hz is 48 samples, taken from the clone's own latency when the bypass
    // resumes.
    EXPECT_EQ(clone->getBypassOperator()->getDelayOperator()->getDelay(), 48);
    EXPECT_EQ(clone->getBusSet().countDispatchers(), 1);
}

TEST_F(ExternalPluginTest, BeforeTheFirstNegotiationABypassedOperatorWritesNothing)
{
    auto effect = IPtr<VstOpExternalPlugin>::adopt(new VstOpExternalPlugin());
    EXPECT_EQ(effect->getBypassOperator(), nullptr);
    // With neither busses nor a bypass operator there is nothing to read or write, and process()
    // still answers true.
    EXPECT_TRUE(effect->process());
    EXPECT_EQ(effect->getLatencySamples(), 0);
}

} // namespace
} // namespace vorn
