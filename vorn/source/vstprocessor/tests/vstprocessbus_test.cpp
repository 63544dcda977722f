// Tests of the bus units: answers through the operator and the neutral ones without, and the
// order of a device output unit whose device ports are shared.
#include "vstprocessor/vstprocessbus.h"

#include "devices/pport.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstmpbarrierprocess.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocesschannel.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using testing::TestRoot;

// Drives bus units by hand or inside a small graph and checks what they answer. The plain tests
// build a unit, give it an operator and read the results back; the fixture hangs a bus recorder
// under the root and compares its left buffer with sines computed in the test. Recordings are
// counted on the recorder unit, and the count decides whether the unit, its operator and the
// record taps aimed at it are on. Tests with a root of their own allocate the shared buffers first
// and release them after the inner scope has let go of the root and its units.
class LatentBus : public VstOpBus
{
public:
    LatentBus() : VstOpBus("latent") {}
    // A fixed, nonzero latency makes the sums in the first test traceable: a start offset of 30
    // plus these 12 samples gives a delay value of 42.
    int32_t getLatencySamples() override { return 12; }
};

// A stereo bus recorder under the root, and channels with a record tap.
class BusRecorderTapTest : public testing::ChannelGraphTest
{
protected:
    void SetUp() override
    {
        testing::ChannelGraphTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be asked for here before root_ is used.
        if (HasFatalFailure())
            return;
        recorder_ = IPtr<VstProcessBusRecorder>::adopt(new VstProcessBusRecorder("unit recorder"));
        bus_ = static_cast<VstOpRecorder*>(recorder_->getOperator());
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        // Set before the unit joins the root, so the recorder does not run in this graph with
        // another arrangement.
        bus_->setArrangements(&stereo, &stereo);
        root_->addChild(recorder_);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp returned early, so recorder_ may still be null here.
        if (root_ && recorder_) {
            // Processing stops before the recorder leaves the graph, and the base class takes down
            // the rest last because root_ is still needed for both steps.
            root_->stopProcessing();
            root_->removeChild(recorder_);
        }
        testing::ChannelGraphTest::TearDown();
    }

    // A channel with a record tap fed by the sine of the seed into the output bus.
    VstProcessChannel* addTappedChannel(int32_t seed, float volume)
    {
        auto unit = IPtr<VstProcessChannel>::adopt(
            new VstProcessChannel(nullptr, nullptr, nullptr, nullptr, nullptr, false, true, nullptr, nullptr));
        return adoptChannel(unit, testing::sine(seed), outputBus(), volume);
    }

    // Three blocks from block on: after the first, which ramps a switched send, the recorder's
    // left side is the sum of the sines of the seeds at their volumes.
    void expectHeard(int64_t& block, std::initializer_list<std::pair<int32_t, float>> sines, const char* what)
    {
        // The block number belongs to the caller and runs on across calls, so the sines stay in
        // step: a first call uses blocks 0 to 2, the next one 3 to 5. The first of the three must
        // run but its samples are not compared.
        EXPECT_TRUE(runBlock(block++));
        for (int32_t b = 0; b < 2; ++b, ++block) {
            ASSERT_TRUE(runBlock(block));
            const float* left = bus_->getChannelBuffer(0);
            ASSERT_NE(left, nullptr);
            for (int32_t i = 0; i < testing::kChannelFrames; ++i) {
                const int64_t frame = block * testing::kChannelFrames + i;
                float expected = 0.0f;
                for (const auto& [seed, volume] : sines)
                    expected += testing::sineSample(frame, seed) * volume;
                // The expected value is summed in list order from zero; the tolerance takes up the
                // rounding another order of sums would give. A failure here leaves only this
                // helper, and the test body goes on behind the call.
                ASSERT_NEAR(left[i], expected, 1e-6f) << what << " block " << block << " frame " << i;
            }
        }
    }

    IPtr<VstProcessBusRecorder> recorder_;
    // Borrowed from recorder_, which makes its operator itself; null until SetUp has run, and good
    // as long as the recorder keeps that operator.
    VstOpRecorder* bus_ = nullptr;
};

// Goes through three stages: a unit without an operator, the same unit with a LatentBus, and the
// class entries by which units are made and related.
TEST(VstProcessBus, AnswersThroughItsOperatorAndNeutrallyWithout)
{
    auto unit = IPtr<VstProcessBus>::adopt(new VstProcessBus("group"));
    EXPECT_STREQ(unit->getName().text8(), "group");
    EXPECT_FALSE(unit->process());
    EXPECT_EQ(unit->getLatencySamples(), 0);
    EXPECT_EQ(unit->countSources(), 0);
    EXPECT_EQ(unit->getSource(0), nullptr);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int32_t value = -1;
    unit->getUnitLatency(value, nullptr);
    EXPECT_EQ(value, 0);

    auto bus = IPtr<LatentBus>::adopt(new LatentBus());
    unit->setOperator(bus);
    EXPECT_EQ(unit->getOperator(), bus.get());
    // Setting the operator links both ways: it becomes a child of the unit and names the unit as
    // its owner.
    EXPECT_TRUE(unit->hasChild(bus));
    EXPECT_EQ(bus->getOwnerUnit(), unit.get());
    EXPECT_EQ(unit->getLatencySamples(), 12);
    VstLatencyPassContext context;
    // The pass brings 30 samples, the bus adds its 12 and keeps 42. From then on getUnitLatency
    // answers 42, while getLatencySamples stays the bus's own 12.
    context.startOffset = 30;
    unit->beginLatencyPass(context, nullptr);
    EXPECT_EQ(bus->getDelayValue(), 42);
    unit->getUnitLatency(value, nullptr);
    EXPECT_EQ(value, 42);
    unit->setOperator(nullptr);
    // The test still holds the bus, so it can be asked for as a child after the unit has let it
    // go.
    EXPECT_FALSE(unit->hasChild(bus));

    EXPECT_STREQ(VstProcessBus::metaClass.base->className, "VstProcessUnit");
    EXPECT_STREQ(VstProcessVelkorOutputs::metaClass.base->className, "VstProcessBus");
    // The creator is a function pointer, checked before it is called. A unit made this way gets no
    // arguments from the caller and must still come with its operator in place.
    ASSERT_NE(VstProcessVelkorOutputs::metaClass.create, nullptr);
    auto outputs = IPtr<VstProcessVelkorOutputs>::adopt(
        static_cast<VstProcessVelkorOutputs*>(VstProcessVelkorOutputs::metaClass.create()));
    ASSERT_NE(outputs->getOperator(), nullptr);
    EXPECT_TRUE(outputs->getOperator()->isTypeOf("VstOpVelkorOutputBus"));
}

// Three conditions must hold together for a true answer: a bus is set, the owning unit has run a
// block, and no hold is on it. Each EXPECT_FALSE below is asked with one of them missing.
TEST(VstProcessPartialSum, SumsOnlyWhileItsBusUnitRunsWithoutAHold)
{
    auto unit = IPtr<VstProcessBus>::adopt(new VstProcessBus("sum"));
    auto bus = IPtr<VstOpBus>::adopt(new VstOpBus("sum"));
    unit->setOperator(bus);
    auto partial = IPtr<VstProcessPartialSum>::adopt(new VstProcessPartialSum(unit, 0));
    EXPECT_FALSE(partial->process()) << "without a bus";
    partial->setBus(bus);
    EXPECT_FALSE(partial->process()) << "before the bus unit's first block";
    // The answer is not looked at; the call is made so that the unit counts as having run.
    unit->process();
    EXPECT_TRUE(partial->process());
    // Must succeed, or the false answer below would say nothing about a hold.
    ASSERT_TRUE(unit->suspendForChange());
    EXPECT_FALSE(partial->process()) << "under a hold";
    unit->resumeAfterChange();
    // As at the start, the unit runs a block of its own before the partial sum is asked again.
    unit->process();
    EXPECT_TRUE(partial->process()) << "after the hold";
    EXPECT_EQ(partial->getOwner(), unit.get());
    EXPECT_EQ(partial->countSources(), 0);
    EXPECT_EQ(partial->getSource(0), nullptr);
}

TEST(VstProcessVelkorOutputs, SharedPortsPutTheUnitBehindABarrierOfEveryThread)
{
    // The buffers belong to the class and not to one root. The 64 frames match the block size the
    // root is given below.
    ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(64));
    {
        auto root = IPtr<TestRoot>::adopt(new TestRoot());
        root->setSampleRate(48000.0);
        root->setBlockSize(64, 32);
        auto outputs = IPtr<VstProcessVelkorOutputs>::adopt(new VstProcessVelkorOutputs("Stereo Out", true));
        auto* bus = static_cast<VstOpVelkorOutputBus*>(outputs->getOperator());
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        bus->setArrangements(&stereo, &stereo);
        auto channel = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, nullptr, 0));
        root->addChild(channel);
        root->addChild(outputs);
        channel->setOutputBus(bus);
        auto port = IPtr<PMultiOutput>::adopt(new PMultiOutput(nullptr, "device out 1"));
        // One connection does not make the port shared; sharing starts when the pin named "other
        // bus pin" joins the same port below.
        ASSERT_TRUE(bus->getPin(0)->connect(port));
        // Collects the order afresh on each call, so that every check sees the routing, threads
        // and enabled state of that moment. The secondary list is required by the call but not
        // examined.
        auto order = [&] {
            std::vector<VstProcessUnit*> list;
            std::vector<VstProcessUnit*> secondary;
            outputs->collectProcessOrder(list, secondary);
            return list;
        };

        // One thread, or ports of its own: the usual order.
        EXPECT_FALSE(outputs->needsExclusiveRun());
        EXPECT_EQ(order(), (std::vector<VstProcessUnit*>{channel.get(), outputs.get()}));
        auto other = IPtr<PMultiOutput>::adopt(new PMultiOutput(nullptr, "other bus pin"));
        ASSERT_TRUE(other->connect(port));
        EXPECT_TRUE(outputs->needsExclusiveRun());
        // Sharing alone changes nothing in the order: the unit already asks for an exclusive run,
        // but with a single thread there is no other to wait for.
        EXPECT_EQ(order(), (std::vector<VstProcessUnit*>{channel.get(), outputs.get()}));

        // One worker and the thread that drives the root make the two threads counted below.
        root->createWorkers({0});
        ASSERT_EQ(root->getThreadCount(), 2);
        std::vector<VstProcessUnit*> shared = order();
        ASSERT_EQ(shared.size(), 4u);
        EXPECT_EQ(shared[0], channel.get());
        EXPECT_TRUE(shared[1]->isTypeOf("VstMpBarrierProcess"));
        // One barrier entered twice, once for each thread, so the list reads channel, barrier,
        // barrier, outputs and both threads have to arrive before the outputs run.
        EXPECT_EQ(shared[1], shared[2]);
        EXPECT_EQ(shared[3], outputs.get());

        outputs->setEnabled(false);
        // A disabled unit drops out together with its barrier entries; its source stays in the
        // list.
        EXPECT_EQ(order(), (std::vector<VstProcessUnit*>{channel.get()}));
        outputs->setEnabled(true);
        // Without sources: the barrier still comes first while the ports are shared.
        channel->setOutputBus(nullptr);
        std::vector<VstProcessUnit*> alone = order();
        // Barrier, barrier, outputs: the channel is gone because it no longer feeds this unit.
        ASSERT_EQ(alone.size(), 3u);
        EXPECT_TRUE(alone[0]->isTypeOf("VstMpBarrierProcess"));
        EXPECT_EQ(alone[2], outputs.get());
        // With the second pin gone the port has one user again, so the barrier disappears although
        // there are still two threads.
        other->disconnectAll();
        EXPECT_FALSE(outputs->needsExclusiveRun());
        EXPECT_EQ(order(), (std::vector<VstProcessUnit*>{outputs.get()}));

        // Taken apart in steps: first the workers, then the pins on the ports, then the barriers,
        // and the children last.
        root->createWorkers({});
        bus->disconnectAllPins();
        root->releaseBarriers();
        root->removeChild(channel);
        root->removeChild(outputs);
    }
    VstProcessRoot::releaseSharedBuffers();
}

// Follows the count through 0, 1, 2, 1, 0. Only the steps from 0 to 1 and from 1 to 0 change the
// enabled state, and the unit and its operator change together.
TEST(VstProcessBusRecorder, TheFirstRecordingSwitchesItOnAndTheLastOff)
{
    ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(64));
    {
        auto root = IPtr<TestRoot>::adopt(new TestRoot());
        root->setSampleRate(48000.0);
        root->setBlockSize(64, 32);
        auto recorder = IPtr<VstProcessBusRecorder>::adopt(new VstProcessBusRecorder("unit recorder"));
        ASSERT_NE(recorder->getOperator(), nullptr);
        EXPECT_STREQ(recorder->getOperator()->getName().text8(), "recorder bus");
        EXPECT_EQ(static_cast<VstOpBus*>(recorder->getOperator())->getBusType(), kVstBusUnitRecorder);
        EXPECT_FALSE(recorder->isEnabled());
        EXPECT_FALSE(recorder->getOperator()->isEnabled());
        root->addChild(recorder);
        // The restart is asked for and carried out at once, so that the root is running when the
        // recorder is switched and can be checked to be running afterwards.
        root->requestRestart();
        root->processPendingRestarts();
        ASSERT_FALSE(root->isStopped());

        // A stop without a start answers 0 and does not count below it; otherwise the next start
        // would not answer 1.
        EXPECT_EQ(recorder->stopRecording(), 0);
        EXPECT_FALSE(recorder->isEnabled());
        EXPECT_EQ(recorder->startRecording(), 1);
        EXPECT_TRUE(recorder->isEnabled());
        EXPECT_TRUE(recorder->getOperator()->isEnabled());
        EXPECT_FALSE(root->isStopped());
        EXPECT_EQ(recorder->startRecording(), 2);
        EXPECT_EQ(recorder->stopRecording(), 1);
        EXPECT_TRUE(recorder->isEnabled());
        EXPECT_EQ(recorder->stopRecording(), 0);
        EXPECT_FALSE(recorder->isEnabled());
        EXPECT_FALSE(recorder->getOperator()->isEnabled());
        EXPECT_FALSE(root->isStopped());
        EXPECT_EQ(recorder->getRecordingCount(), 0);
        root->stopProcessing();
        root->removeChild(recorder);
    }
    VstProcessRoot::releaseSharedBuffers();
}

// A channel whose record tap feeds a bus recorder is heard by the recorder only while a
// recording uses it: the first start switches the tap on, the last stop off.
TEST_F(BusRecorderTapTest, RecordingsSwitchTheRecordTapOfTheChannelThatFeedsTheRecorder)
{
    // At volume 0.5 the recorder must hear half the sine, which shows that the tap lies behind the
    // fader.
    VstProcessChannel* channel = addTappedChannel(0, 0.5f);
    startGraph();
    channel->setRecordTapTarget(bus_);
    // The channel's main output goes to the fixture's output bus, so it is a source of the
    // recorder through its tap alone.
    ASSERT_EQ(recorder_->getSource(0), channel);
    // The tap is the output splitter's only send.
    VstOpChannelSplitter* splitter = channel->getOutputSplitter();
    EXPECT_FALSE(splitter->isLastSendEnabled());

    int64_t block = 0;
    EXPECT_EQ(recorder_->startRecording(), 1);
    EXPECT_TRUE(splitter->isLastSendEnabled());
    expectHeard(block, {{0, 0.5f}}, "first recording");
    EXPECT_EQ(recorder_->startRecording(), 2);
    EXPECT_EQ(recorder_->stopRecording(), 1);
    // One of two recordings is still running, so the tap must stay on and the next blocks must
    // sound the same.
    EXPECT_TRUE(splitter->isLastSendEnabled());
    expectHeard(block, {{0, 0.5f}}, "second recording stopped");
    EXPECT_EQ(recorder_->stopRecording(), 0);
    EXPECT_FALSE(splitter->isLastSendEnabled());
    EXPECT_FALSE(recorder_->isEnabled());
    EXPECT_FALSE(root_->isStopped());
}

// A recorder fed by one channel's main output (its first source) and another's record tap: the
// recordings switch the tap of the second, which stays switched with the recorder even after
// its patcher let go of the recorder.
TEST_F(BusRecorderTapTest, RecordingsSwitchTheTapThatFeedsTheRecorderNotItsFirstSource)
{
    // Made first so that it becomes source 0 and the tapped channel source 1; a recorder that
    // looked at its first source alone would miss the tap.
    VstProcessChannel* direct = addChannelFrom(testing::sine(0), nullptr, bus_, 0.25f);
    VstProcessChannel* tapped = addTappedChannel(3, 0.5f);
    startGraph();
    tapped->setRecordTapTarget(bus_);
    ASSERT_EQ(recorder_->getSource(0), direct);
    ASSERT_EQ(recorder_->getSource(1), tapped);
    VstOpChannelSplitter* splitter = tapped->getOutputSplitter();

    EXPECT_EQ(recorder_->startRecording(), 1);
    EXPECT_TRUE(splitter->isLastSendEnabled());
    int64_t block = 0;
    // Each frame is 0.25 times the sine of seed 0 plus 0.5 times the sine of seed 3.
    expectHeard(block, {{0, 0.25f}, {3, 0.5f}}, "both channels");
    {
        // The tap's patcher lets go of the recorder, as when its unit is detached.
        VstScopedRootStop change(root_, VstScopedRootStop::Wait::kUntilLeft);
        // Done on the patcher itself and not through setRecordTapTarget, so the channel is not
        // told of the change. The root is stopped for the length of this scope.
        tapped->getRecordTapPatcher()->setDestination(nullptr);
    }
    // The tapped channel can no longer be found among the recorder's sources, yet the last stop
    // below must still switch its tap off.
    ASSERT_EQ(recorder_->countSources(), 1);
    EXPECT_TRUE(splitter->isLastSendEnabled());
    EXPECT_EQ(recorder_->stopRecording(), 0);
    EXPECT_FALSE(splitter->isLastSendEnabled());
}

// A tap aimed at a recorder that records already is on: the recorder hears the channel without
// another start, and the last stop switches the tap off; aimed while none records, it is off.
TEST_F(BusRecorderTapTest, ATapAimedAtARecordingRecorderIsHeardAtOnce)
{
    VstProcessChannel* channel = addTappedChannel(0, 0.5f);
    startGraph();
    ASSERT_EQ(recorder_->startRecording(), 1);
    channel->setRecordTapTarget(bus_);
    VstOpChannelSplitter* splitter = channel->getOutputSplitter();
    EXPECT_TRUE(splitter->isLastSendEnabled());
    int64_t block = 0;
    expectHeard(block, {{0, 0.5f}}, "aimed while recording");
    EXPECT_EQ(recorder_->stopRecording(), 0);
    EXPECT_FALSE(splitter->isLastSendEnabled());

    // The same target once more, now with the count at 0: the tap takes its state from the
    // recorder at the moment it is aimed.
    channel->setRecordTapTarget(bus_);
    EXPECT_FALSE(splitter->isLastSendEnabled());
}

TEST(VstProcessRecorder, ItsTargetsAreTheChannelsThatRecordFromItOrItsChildren)
{
    auto recorder = IPtr<VstProcessRecorder>::adopt(new VstProcessRecorder("input recorder", kVstBusRecorder));
    EXPECT_EQ(static_cast<VstOpBus*>(recorder->getOperator())->getBusType(), kVstBusRecorder);
    EXPECT_EQ(recorder->countTargets(), 0);
    auto* mixer = new VSTMixerDevice();
    // The recorder is not handed the mixer. Its count is 0 before this mixer is made and stays 0
    // while no channel is routed to it.
    EXPECT_EQ(recorder->countTargets(), 0);
    auto* bus = static_cast<VstOpBus*>(recorder->getOperator());
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    bus->setArrangements(&stereo, &stereo);
    ASpeakerArrangement left(ASpeakerArrangement::kMono);
    VstOpBus* child = bus->createChildBus("left", &left);
    ASSERT_NE(child, nullptr);
    VSTChannel* first = mixer->createChannel(nullptr, kChannelAudio);
    // Left without an input bus, so it must be passed over: target 1 is the third channel, not
    // this one.
    VSTChannel* second = mixer->createChannel(nullptr, kChannelAudio);
    VSTChannel* third = mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_NE(third, nullptr);
    // Audio channels make their units themselves.
    for (VSTChannel* channel : {first, second, third})
        ASSERT_NE(channel->getProcessUnit(), nullptr);
    first->setInputBus(bus);
    third->setInputBus(child);
    EXPECT_EQ(recorder->countTargets(), 2);
    EXPECT_EQ(recorder->getTarget(0), first->getProcessUnit());
    EXPECT_EQ(recorder->getTarget(1), third->getProcessUnit());
    // An index past the end and a negative one both answer null.
    EXPECT_EQ(recorder->getTarget(2), nullptr);
    EXPECT_EQ(recorder->getTarget(-1), nullptr);
    // The channels let go of the recorder's busses before the mixer is released, and the count
    // follows at once.
    first->setInputBus(nullptr);
    third->setInputBus(nullptr);
    EXPECT_EQ(recorder->countTargets(), 0);
    mixer->release();
}

} // namespace
} // namespace vorn
