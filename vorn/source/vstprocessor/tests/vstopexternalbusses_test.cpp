// Tests of the send and return busses of external effects and their bus set: counting, naming,
// wiring, the device path out and back, latency, port checks and the stored set-up.
#include "vstprocessor/vstopexternalbusses.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/deviceporttesting.h"
#include "vstprocessor/vstexternaleffectmanager.h"
#include "vstprocessor/vstprocessroot.h"

#include "devices/pdevice.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"
#include "collect/fattributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vorn {
namespace {

using testing::DevicePort;

// The shared buffers, the nodes and the device ports all take this one block length, so a buffer
// handed from one to another fits, and sample indexes up to kFrames - 1 are valid in all of them.
constexpr int32_t kFrames = 64;
constexpr int32_t kRamp = 32;
// The tests pair kL with pin 0 and channel 0, and kR with pin 1 and channel 1, which is the order
// in which stereoSpeakers() adds them.
constexpr int32_t kL = 1;
constexpr int32_t kR = 2;

ASpeakerArrangement stereoSpeakers()
{
    ASpeakerArrangement arrangement;
    arrangement.addSpeaker(kL);
    arrangement.addSpeaker(kR);
    return arrangement;
}

// An operator that owns a bus set, as the external effect operator does: its output bus
// firstSendOutput + i feeds send i, its input bus firstReturnInput + i reads return i.
class Owner : public VstOperator
{
public:
    // The set gets its owner at construction, so that busses created later can become children of
    // this operator.
    Owner() : busses(this) {}

    // Counts the busses, gives every bus of the owner the stereo arrangement and wires the set.
    void arrange()
    {
        // The order matters: counting fixes the indexes, the bus counts make room for the
        // arrangements, and the wiring then joins busses that already have their speakers.
        int32_t inputs = 0;
        int32_t outputs = 0;
        int32_t firstReturn = 0;
        int32_t firstSend = 0;
        // Besides filling the four values, the count makes the set remember its first return input
        // and first send output, which are -1 until then. One return and two sends give three
        // inputs, three outputs, first return 2 and first send 1.
        busses.countExternalBusses(&inputs, &outputs, &firstReturn, &firstSend);
        setInputBusCount(inputs);
        setOutputBusCount(outputs);
        ASpeakerArrangement stereo = stereoSpeakers();
        for (int32_t i = 0; i < inputs; ++i)
            setInputArrangement(i, &stereo);
        for (int32_t i = 0; i < outputs; ++i)
            setOutputArrangement(i, &stereo);
        busses.connectExternalBusses();
        // Tables for the new busses, the set's busses' included, as the owning unit makes them.
        setSlotCount(getSlotCount());
    }

    VstExternalBusSet busses;

protected:
    // A protected destructor rules out an Owner on the stack or a plain delete. The tests hold it
    // in an IPtr, and its reference count ends it.
    ~Owner() override = default;
};

class ExternalBussesTest : public ::testing::Test
{
protected:
    // A fatal failure here skips the test body, so no test runs without the shared buffers. The
    // silence and scratch buffers that the tests compare against come from the same
    // VstProcessRoot.
    void SetUp() override
    {
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
        installOptAudioprimitives();
        installOptChannelSplitter();
        pool_ = IPtr<ABufferPool>::adopt(new ABufferPool());
        device_ = IPtr<PDevice>::adopt(new PDevice("Card", "Card"));
        owner_ = IPtr<Owner>::adopt(new Owner());
        configure(owner_.get());
    }
    // The owner goes first, so its busses are released while the device they may be connected to
    // still exists. The primitives and the shared buffers follow in the reverse order of SetUp().
    void TearDown() override
    {
        owner_ = nullptr;
        device_ = nullptr;
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
    }

    // Taking a VstProcessNode lets this serve the owner as well as a single bus, as in the
    // receiver test, which prepares the return directly instead of through the owner's set.
    static void configure(VstProcessNode* node)
    {
        node->setSampleRate(48000.0);
        node->setBlockSize(kFrames, kRamp);
        node->setSlotCount(1);
    }

    // A port of the device: an output of the device feeds a return, an input takes a send.
    DevicePort* port(const char* name, int32_t speaker, bool deviceOutput)
    {
        // The constructor takes the opposite sense of deviceOutput, hence the negation. The port
        // is then added to the matching side of the device, and the tests use the returned pointer
        // without releasing it.
        auto* made = new DevicePort(device_, name, speaker, !deviceOutput, kFrames);
        if (deviceOutput)
            device_->addOutput(made, true);
        else
            device_->addInput(made, true);
        return made;
    }

    IPtr<ABufferPool> pool_;
    IPtr<PDevice> device_;
    IPtr<Owner> owner_;
    // A member rather than a local, so the address passed as &stereo_ stays valid for the whole
    // test.
    ASpeakerArrangement stereo_ = stereoSpeakers();
};

// Bus 0 on either side belongs to the channel, but it also serves the first send or return. Inputs
// are max(1, sends) + returns and outputs are max(1, returns) + sends; the first return and the
// first send come right after those maxima.
TEST_F(ExternalBussesTest, CountsGiveOneChannelBusBesideTheSendsAndReturns)
{
    struct Case
    {
        int32_t returns, sends, inputs, outputs, firstReturn, firstSend;
    };
    // The first row has two returns and no send: inputs are 1 + 2 = 3, outputs are 2 + 0 = 2, the
    // first return is input 1, and the first send would be output 2, one past the end.
    const Case cases[] = {{2, 0, 3, 2, 1, 2}, {0, 0, 1, 1, 1, 1}, {1, 1, 2, 2, 1, 1}, {1, 2, 3, 3, 2, 1}};
    for (const Case& c : cases) {
        // This set has no owner. Creating and counting busses works without one; only the child
        // relation and the wiring concern an operator.
        VstExternalBusSet set;
        for (int32_t i = 0; i < c.returns; ++i)
            set.createReceiverBus(i, &stereo_, true);
        for (int32_t i = 0; i < c.sends; ++i)
            set.createDispatcherBus(i, &stereo_, true);
        EXPECT_EQ(set.getFirstReturnInput(), -1);
        int32_t inputs = 0;
        int32_t outputs = 0;
        int32_t firstReturn = 0;
        int32_t firstSend = 0;
        set.countExternalBusses(&inputs, &outputs, &firstReturn, &firstSend);
        EXPECT_EQ(inputs, c.inputs) << c.returns << " returns, " << c.sends << " sends";
        EXPECT_EQ(outputs, c.outputs) << c.returns << " returns, " << c.sends << " sends";
        EXPECT_EQ(firstReturn, c.firstReturn);
        EXPECT_EQ(firstSend, c.firstSend);
        // The set must give the same indexes afterwards, because its getters are asked long after
        // the out values are gone.
        EXPECT_EQ(set.getFirstReturnInput(), c.firstReturn);
        EXPECT_EQ(set.getFirstSendOutput(), c.firstSend);
    }
}

// The count is all or nothing: with one pointer missing, neither the pointer that was passed nor
// the stored indexes change.
TEST_F(ExternalBussesTest, MissingOutArgumentLeavesTheIndexesUncounted)
{
    VstExternalBusSet set;
    // A start value that the count of an empty set would not give, since that is 1, so any write
    // would show.
    int32_t inputs = 7;
    set.countExternalBusses(&inputs, nullptr, nullptr, nullptr);
    EXPECT_EQ(inputs, 7);
    EXPECT_EQ(set.getFirstReturnInput(), -1);
    EXPECT_EQ(set.getFirstSendOutput(), -1);
}

TEST_F(ExternalBussesTest, NewBussesAreNamedByTheirCountAndBecomeExclusiveChildrenOfTheOwner)
{
    VstExternalBusSet& set = owner_->busses;
    set.createDispatcherBus(0, &stereo_, true);
    set.createDispatcherBus(1, &stereo_, true);
    // Inserting at index 0 moves the earlier sends up, while the number in the name comes from how
    // many sends exist at creation. The order is now Send Bus 3, Send Bus 1, Send Bus 2.
    VstOpDispatcherBus* third = set.createDispatcherBus(0, &stereo_, false);
    VstOpReceiverBus* back = set.createReceiverBus(0, &stereo_, true);
    EXPECT_EQ(std::string(third->getName().text8()), "Send Bus 3");
    EXPECT_EQ(set.getDispatcher(0), third);
    EXPECT_EQ(std::string(set.getDispatcher(1)->getName().text8()), "Send Bus 1");
    EXPECT_EQ(std::string(back->getName().text8()), "Return Bus 1");
    EXPECT_EQ(set.countDispatchers(), 3);
    EXPECT_EQ(set.countReceivers(), 1);
    // Index 3 is one past the last send and -1 lies below the first; both answer null instead of
    // reading outside the list.
    EXPECT_EQ(set.getDispatcher(3), nullptr);
    EXPECT_EQ(set.getReceiver(-1), nullptr);
    EXPECT_TRUE(owner_->hasChild(third));
    EXPECT_TRUE(owner_->hasChild(back));
    ASSERT_EQ(third->countPins(), 2);
    EXPECT_TRUE(third->getPin(0)->hasFlag(PPort::kExclusive));
    // The last argument of the create calls decides this flag: the third send was made with false
    // and has disabled pins, while the return was made with true and has enabled ones.
    EXPECT_TRUE(third->getPin(1)->hasFlag(PPort::kDisabled));
    EXPECT_FALSE(back->getPin(0)->hasFlag(PPort::kDisabled));
    EXPECT_TRUE(back->isInputBus());
    EXPECT_FALSE(third->isInputBus());

    // Removal takes the bus out of the set and out of the owner's children together. A second
    // attempt finds nothing in the set and answers false.
    EXPECT_TRUE(set.removeBus(third));
    EXPECT_FALSE(owner_->hasChild(third));
    EXPECT_EQ(set.countDispatchers(), 2);
    EXPECT_FALSE(set.removeBus(third));
}

TEST_F(ExternalBussesTest, SendPinTakesItsPortFromADeviceOutputBus)
{
    DevicePort* left = port("in 1", kL, false);
    auto output = IPtr<VstOpVelkorOutputBus>::adopt(new VstOpVelkorOutputBus("Out"));
    output->setArrangements(&stereo_, &stereo_);
    // An ordinary output bus holds the port first, so the send below has something to take over.
    ASSERT_TRUE(output->getPin(0)->connect(left));
    VstOpDispatcherBus* send = owner_->busses.createDispatcherBus(0, &stereo_, true);
    ASSERT_TRUE(send->getPin(0)->connect(left));
    // The exclusive pin displaces the earlier connection at both ends: the port lists only the
    // send, and the output bus's pin is left with no connection.
    EXPECT_EQ(left->countConnections(), 1);
    EXPECT_EQ(left->getConnection(0), send->getPin(0));
    EXPECT_EQ(output->getPin(0)->countConnections(), 0);
}

TEST_F(ExternalBussesTest, ReclaimingASharedPortLeavesItToTheSendAlone)
{
    DevicePort* left = port("in 1", kL, false);
    // Without this flag the port could not hold the two connections this test starts from.
    left->setFlag(PPort::kSeveralConnections, true);
    auto output = IPtr<VstOpVelkorOutputBus>::adopt(new VstOpVelkorOutputBus("Out"));
    output->setArrangements(&stereo_, &stereo_);
    ASSERT_TRUE(output->getPin(0)->connect(left));
    // A send that took the port while it was not exclusive (an older set-up) shares it.
    VstOpDispatcherBus* send = owner_->busses.createDispatcherBus(0, &stereo_, true);
    // With exclusivity on, the connect below would throw the output bus off the port, as in the
    // test before, and nothing would be shared.
    send->setExclusive(false);
    ASSERT_TRUE(send->getPin(0)->connect(left));
    // Turning exclusivity back on does not itself drop the other connection, so the port still has
    // two and portsExclusive() answers false.
    send->setExclusive(true);
    ASSERT_EQ(left->countConnections(), 2);
    EXPECT_FALSE(owner_->busses.portsExclusive());

    // Reclaiming disconnects the other holder and keeps the send's own connection, so the send
    // does not lose its device path while it is made exclusive again.
    owner_->busses.reclaimSharedPorts();
    ASSERT_EQ(left->countConnections(), 1);
    EXPECT_EQ(left->getConnection(0), send->getPin(0));
    EXPECT_EQ(output->getPin(0)->countConnections(), 0);
    EXPECT_TRUE(owner_->busses.portsExclusive());
    EXPECT_TRUE(owner_->busses.anyPinConnected());
}

TEST_F(ExternalBussesTest, ReceiverHandsOverTheDeviceBuffersWithoutACopy)
{
    VstOpReceiverBus* back = owner_->busses.createReceiverBus(0, &stereo_, true);
    owner_->arrange();
    configure(back);
    ASSERT_TRUE(back->prepareBuffers(pool_));
    // With no pin connected the return has nothing to deliver: process() answers false and its
    // output points to the shared silence buffer, so a reader still finds a valid block.
    EXPECT_FALSE(back->process());
    EXPECT_EQ(back->getOutputs(0)[0], VstProcessRoot::getSilenceBuffer());
    EXPECT_FALSE(owner_->busses.anyPinConnected());

    DevicePort* left = port("out 1", kL, true);
    DevicePort* right = port("out 2", kR, true);
    ASSERT_TRUE(back->getPin(0)->connect(left));
    ASSERT_TRUE(back->getPin(1)->connect(right));
    // The buffer pointers are set up by preparation, so it has to run again after the pins were
    // connected.
    ASSERT_TRUE(back->prepareBuffers(pool_));
    EXPECT_TRUE(back->process());
    // Equal addresses, not equal samples, show that no copy is made: input and output of the
    // return both are the port's own buffer.
    EXPECT_EQ(back->getInputs(0)[0], left->buffer.data());
    EXPECT_EQ(back->getOutputs(0)[0], left->buffer.data());
    EXPECT_EQ(back->getOutputs(0)[1], right->buffer.data());
    EXPECT_EQ(back->getOutputActivity(0)[0], 1);
    EXPECT_EQ(back->getOutputActivity(0)[1], 1);
}

TEST_F(ExternalBussesTest, WiringConnectsTheOwnersOuterBussesToTheSendsAndReturns)
{
    VstOpReceiverBus* back = owner_->busses.createReceiverBus(0, &stereo_, true);
    // Both sends are inserted at index 0, so the one created later becomes send 0 and this one
    // moves to send 1. The wiring has to follow the list, not the order of creation.
    VstOpDispatcherBus* second = owner_->busses.createDispatcherBus(0, &stereo_, true);
    VstOpDispatcherBus* first = owner_->busses.createDispatcherBus(0, &stereo_, true);
    owner_->arrange();
    // Two sends and one return give 2 + 1 inputs and 1 + 2 outputs, which puts the return at input
    // 2 and the sends at outputs 1 and 2.
    ASSERT_EQ(owner_->countInputBusses(), 3);
    ASSERT_EQ(owner_->countOutputBusses(), 3);
    for (int32_t speaker : {kL, kR}) {
        VstSpeakerConnection* returned = owner_->getInputConnection(2, speaker);
        ASSERT_NE(returned, nullptr);
        EXPECT_EQ(returned->getPeer(), back);
        EXPECT_EQ(owner_->getOutputConnection(1, speaker)->getPeer(), first);
        EXPECT_EQ(owner_->getOutputConnection(2, speaker)->getPeer(), second);
        // Input 0 is the channel's own input; the set leaves it unwired for whatever feeds the
        // operator.
        EXPECT_EQ(owner_->getInputConnection(0, speaker)->getPeer(), nullptr);
    }
}

TEST_F(ExternalBussesTest, SignalLeavesThroughTheSendAndComesBackThroughTheReturn)
{
    VstOpReceiverBus* back = owner_->busses.createReceiverBus(0, &stereo_, true);
    VstOpDispatcherBus* send = owner_->busses.createDispatcherBus(0, &stereo_, true);
    owner_->arrange();
    DevicePort* outLeft = port("in 1", kL, false);
    DevicePort* outRight = port("in 2", kR, false);
    DevicePort* inLeft = port("out 1", kL, true);
    DevicePort* inRight = port("out 2", kR, true);
    ASSERT_TRUE(send->getPin(0)->connect(outLeft));
    ASSERT_TRUE(send->getPin(1)->connect(outRight));
    ASSERT_TRUE(back->getPin(0)->connect(inLeft));
    ASSERT_TRUE(back->getPin(1)->connect(inRight));
    configure(owner_.get());

    // The owner is prepared between the two halves of the set because it reads the returns'
    // buffers as its inputs, and the sends read the owner's outputs. Another order would pick up
    // pointers that are not there yet.
    ASSERT_TRUE(owner_->busses.prepareReceivers(pool_));
    ASSERT_TRUE(owner_->prepareBuffers(pool_));
    ASSERT_TRUE(owner_->busses.prepareDispatchers(pool_));
    // The owner's send output is the send's input; the return input is the device's buffer.
    EXPECT_EQ(send->getInputs(0)[0], owner_->getOutputs(1)[0]);
    EXPECT_EQ(send->getOutputs(0)[1], outRight->buffer.data());
    EXPECT_EQ(owner_->getInputs(1)[0], inLeft->buffer.data());

    // The test writes the owner's send output itself, in place of an effect's processing. A rising
    // left and a falling right channel make a swapped channel or a shifted sample visible.
    for (int32_t i = 0; i < kFrames; ++i) {
        owner_->getOutputs(1)[0][i] = 0.5f + static_cast<float>(i);
        owner_->getOutputs(1)[1][i] = -static_cast<float>(i);
    }
    // The returns come before the owner's own work and the sends after it, so one block can read
    // what came in and pass on what was made.
    owner_->busses.processReceivers();
    owner_->busses.processDispatchers();
    // Left sample 3 is 0.5 + 3 = 3.5, and the last right sample is -63.
    EXPECT_EQ(outLeft->buffer[3], 3.5f);
    EXPECT_EQ(outRight->buffer[kFrames - 1], -static_cast<float>(kFrames - 1));
    // The cable from the interface's outputs back to its inputs.
    inLeft->buffer = outLeft->buffer;
    inRight->buffer = outRight->buffer;
    // Nothing is prepared or processed again: the owner's inputs point into the ports' buffers, so
    // the copied samples are there at once, 0.5 + 10 on the left and -20 on the right.
    EXPECT_EQ(owner_->getInputs(1)[0][10], 10.5f);
    EXPECT_EQ(owner_->getInputs(1)[1][20], -20.0f);
}

TEST_F(ExternalBussesTest, UnconnectedSendLeavesTheDeviceUntouched)
{
    VstOpDispatcherBus* send = owner_->busses.createDispatcherBus(0, &stereo_, true);
    owner_->arrange();
    // The port belongs to the device but is not connected to the send, so any sample in its buffer
    // would be a stray write.
    DevicePort* outLeft = port("in 1", kL, false);
    ASSERT_TRUE(owner_->prepareBuffers(pool_));
    ASSERT_TRUE(owner_->busses.prepareDispatchers(pool_));
    std::fill(owner_->getOutputs(1)[0], owner_->getOutputs(1)[0] + kFrames, 1.0f);
    owner_->busses.processDispatchers();
    // An unconnected send channel writes to the shared scratch buffer, which lets the processing
    // run the same way with or without a device behind it.
    EXPECT_EQ(send->getOutputs(0)[0], VstProcessRoot::getScratchBuffer());
    EXPECT_TRUE(std::all_of(outLeft->buffer.begin(), outLeft->buffer.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(ExternalBussesTest, LatencyIsTheLargestSendPlusTheLargestReturn)
{
    VstExternalBusSet& set = owner_->busses;
    // An empty set adds no latency.
    EXPECT_EQ(set.getExternalLatency(), 0);
    VstOpDispatcherBus* a = set.createDispatcherBus(0, &stereo_, true);
    VstOpDispatcherBus* b = set.createDispatcherBus(1, &stereo_, true);
    VstOpReceiverBus* back = set.createReceiverBus(0, &stereo_, true);
    DevicePort* sendA = port("in 1", kL, false);
    DevicePort* sendB = port("in 3", kL, false);
    DevicePort* ret = port("out 1", kL, true);
    // Sends run side by side, so only the slowest counts: max(16, 64) + 32 = 96, not the sum 112.
    // Before the return is connected it adds nothing, and the result is 64.
    sendA->latency = 16;
    sendB->latency = 64;
    ret->latency = 32;
    ASSERT_TRUE(a->getPin(0)->connect(sendA));
    ASSERT_TRUE(b->getPin(0)->connect(sendB));
    EXPECT_EQ(set.getExternalLatency(), 64);
    ASSERT_TRUE(back->getPin(0)->connect(ret));
    EXPECT_EQ(set.getExternalLatency(), 96);
    // Latency is read from the connected ports, so it falls back to 0 once the pins let go,
    // although the busses remain.
    set.disconnectAllPins();
    EXPECT_FALSE(set.anyPinConnected());
    EXPECT_EQ(set.getExternalLatency(), 0);
}

TEST_F(ExternalBussesTest, StoredBussesComeBackWithTheirArrangements)
{
    VstExternalBusSet& set = owner_->busses;
    ASpeakerArrangement mono;
    mono.addSpeaker(kL);
    // The two sends differ in width, so the pin counts 2 and 1 after restoring show that both
    // order and arrangement were kept.
    set.createDispatcherBus(0, &stereo_, true);
    set.createDispatcherBus(1, &mono, true);
    set.createReceiverBus(0, &mono, true);
    auto attributes = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(set.storeExternalBusses(*attributes));
    EXPECT_EQ(attributes->getListCount("Dispatcher Busses"), 2);
    EXPECT_EQ(attributes->getListCount("Receiver Busses"), 1);

    auto other = IPtr<Owner>::adopt(new Owner());
    // The flag is false for the two lists that storeExternalBusses() writes; the test of the older
    // single-bus form passes true.
    ASSERT_TRUE(other->busses.restoreExternalBusses(*attributes, false));
    ASSERT_EQ(other->busses.countDispatchers(), 2);
    ASSERT_EQ(other->busses.countReceivers(), 1);
    EXPECT_EQ(other->busses.getDispatcher(0)->countPins(), 2);
    EXPECT_EQ(other->busses.getDispatcher(1)->countPins(), 1);
    EXPECT_EQ(other->busses.getReceiver(0)->countPins(), 1);
    EXPECT_TRUE(other->busses.getReceiver(0)->getPin(0)->hasFlag(PPort::kExclusive));
    // A restored bus starts disabled even though the stored one was created enabled, while
    // exclusivity is there from the start.
    EXPECT_TRUE(other->busses.getReceiver(0)->getPin(0)->hasFlag(PPort::kDisabled));
    EXPECT_TRUE(other->hasChild(other->busses.getDispatcher(1)));
}

TEST_F(ExternalBussesTest, OlderSetUpWithSingleBussesGivesOneSendAndOneReturn)
{
    // One stored return bus supplies both entries below, so the attribute name alone decides
    // whether a send or a return comes out of it.
    auto single = IPtr<VstOpReceiverBus>::adopt(new VstOpReceiverBus("old", &stereo_));
    auto attributes = IPtr<FAttributes>::adopt(new FAttributes());
    auto* entry = new FAttributes();
    ASSERT_TRUE(single->store(*entry));
    ASSERT_TRUE(attributes->setObject("Receiver Bus", entry, true));
    auto* sendEntry = new FAttributes();
    ASSERT_TRUE(single->store(*sendEntry));
    ASSERT_TRUE(attributes->setObject("Dispatcher Bus", sendEntry, true));

    VstExternalBusSet& set = owner_->busses;
    // Two returns are present beforehand, so the count of one afterwards shows that restoring
    // replaces the busses and does not add to them.
    set.createReceiverBus(0, &stereo_, true);
    set.createReceiverBus(0, &stereo_, true);
    ASSERT_TRUE(set.restoreExternalBusses(*attributes, true));
    ASSERT_EQ(set.countReceivers(), 1);
    ASSERT_EQ(set.countDispatchers(), 1);
    EXPECT_EQ(set.getReceiver(0)->countPins(), 2);
}

TEST_F(ExternalBussesTest, MissingSetUpRemovesTheBusAndAnswersFalse)
{
    auto attributes = IPtr<FAttributes>::adopt(new FAttributes());
    VstExternalBusSet& set = owner_->busses;
    // With neither entry present the call answers false, and no half-made bus stays behind in the
    // set or among the owner's children.
    EXPECT_FALSE(set.restoreExternalBusses(*attributes, true));
    EXPECT_EQ(set.countDispatchers(), 0);
    EXPECT_EQ(set.countReceivers(), 0);
    EXPECT_EQ(owner_->countChildren(), 0);
}

TEST_F(ExternalBussesTest, ClassRecordsMakeTheBussesAndTheDevice)
{
    struct Case
    {
        const char* name;
        const char* base;
    };
    const Case cases[] = {{"VstOpDispatcherBus", "VstOpVelkorOutputBus"},
                          {"VstOpReceiverBus", "VstOpVelkorInputBus"},
                          {"VstExternalEffectManager", "PDevice"}};
    for (const Case& c : cases) {
        const MetaClass* record = ClassFactory::instance()->findByName(c.name);
        ASSERT_NE(record, nullptr) << c.name;
        // The base record is what lets the class system treat a send as an output bus, a return as
        // an input bus and the manager as a device.
        ASSERT_NE(record->base, nullptr);
        EXPECT_STREQ(record->base->className, c.base);
        // The factory hands over a reference that the test owns, hence the release() at the end of
        // the loop.
        FUnknown* made = ClassFactory::instance()->createInstanceByName(c.name);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_TRUE(static_cast<CmObject*>(made)->isTypeOf(c.name));
        made->release();
    }
    auto manager = IPtr<VstExternalEffectManager>::adopt(new VstExternalEffectManager());
    // The manager answers true to each of these with no port added and no hardware behind it.
    EXPECT_TRUE(manager->activate());
    EXPECT_TRUE(manager->reset());
    EXPECT_TRUE(manager->deactivate());
}

} // namespace
} // namespace vorn
