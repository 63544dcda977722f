// Stress tests of the mixer's paths that take units, busses and operators out of the graph while
// the null device runs the engine: each path runs round after round, and under the sanitizers a
// thread that runs what a path freed stops the test.
#include "vstmixer/vstmixerdevice.h"

#include "aoperator/aslot.h"
#include "aoperator/asynthslot.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/tests/insertslottesting.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
#include "vstmixer/vstchannel.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstoppatcher.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"

#include "base/updatehandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace vorn {
namespace {

// Rounds per case, from the environment. atoi gives 0 for text that does not begin with a number,
// so unset, "abc", "0" and "-3" all give 8, while "20" gives 20.
int32_t stressRounds()
{
    const char* value = std::getenv("VORN_REMOVAL_STRESS_ROUNDS");
    const int32_t rounds = value ? std::atoi(value) : 0;
    return rounds > 0 ? rounds : 8;
}

// Counts by asking for indices from 0 until one gives null: with three channels, 0 to 2 answer, 3
// gives null and the count is 3.
int32_t countChannels(const VSTMixerDevice& mixer)
{
    int32_t count = 0;
    while (mixer.getChannelAt(count))
        ++count;
    return count;
}

// The parameter goes to the NullDeviceMixer constructor: 0 is the run named DriverThread, 1 the
// one named Workers.
class MixerRemovalStress : public ::testing::TestWithParam<int>
{
};

struct RemovalCase
{
    const char* name;
    // One round: builds what the path removes, lets the device run it, then removes it.
    std::function<void(testing::NullDeviceMixer&, const std::function<bool()>& run)> round;
};

// A new audio channel with its track, as the engine device makes one for a track.
VSTAudioChannel* newAudioChannel(testing::NullDeviceMixer& engine)
{
    FNode* node = engine.deck->createChannel(1, 0);
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function that gives
    // back a pointer cannot do. The same holds for addSend.
    EXPECT_NE(node, nullptr);
    return static_cast<VSTAudioChannel*>(node);
}

// A send of the channel to the bus, switched on as the user does it.
ASendSlot* addSend(VSTChannel& channel, VstOpBus* destination)
{
    auto* send = new ASendSlot();
    EXPECT_TRUE(channel.getSends()->addSlot(send));
    // Gives up the reference from new, so the channel's send list keeps the slot alive. The
    // pointer returned is borrowed and good while the slot stays in that list.
    send->release();
    // The destination is set before the switch, so the send is never on without a bus to feed.
    send->setDestination(destination);
    send->setOn(true);
    return send;
}

// Each round must leave the channel count and the root's child count as it found them, since the
// test compares both after every round. The lambdas return nothing so that they can use ASSERT.
const RemovalCase kCases[] = {
    {"an audio channel",
     [](testing::NullDeviceMixer& engine, const std::function<bool()>& run) {
         VSTAudioChannel* channel = newAudioChannel(engine);
         // The device has to play buffers with the channel in the graph first; otherwise the
         // removal would take out something that no audio thread had yet run.
         ASSERT_TRUE(run());
         EXPECT_TRUE(engine.deck->removeChannel(channel));
     }},
    {"a group channel",
     [](testing::NullDeviceMixer& engine, const std::function<bool()>& run) {
         VSTChannel* group = engine.mixer->createChannel(nullptr, kChannelGroup);
         ASSERT_NE(group, nullptr);
         ASSERT_TRUE(run());
         EXPECT_TRUE(engine.mixer->removeChannel(group));
     }},
    {"an effect channel that a send still feeds",
     [](testing::NullDeviceMixer& engine, const std::function<bool()>& run) {
         VSTChannel* fx = engine.mixer->createChannel(nullptr, kChannelFx);
         ASSERT_NE(fx, nullptr);
         VSTAudioChannel* channel = newAudioChannel(engine);
         addSend(*channel, fx->getOwnBus());
         ASSERT_TRUE(run());
         // The effect channel goes while the send is still on and pointed at its bus. The run that
         // follows processes the source channel with its destination gone, which is the point of
         // this case.
         EXPECT_TRUE(engine.mixer->removeChannel(fx));
         ASSERT_TRUE(run());
         EXPECT_TRUE(engine.deck->removeChannel(channel));
     }},
    {"a send to an effect channel",
     [](testing::NullDeviceMixer& engine, const std::function<bool()>& run) {
         VSTChannel* fx = engine.mixer->createChannel(nullptr, kChannelFx);
         ASSERT_NE(fx, nullptr);
         VSTAudioChannel* channel = newAudioChannel(engine);
         ASendSlot* send = addSend(*channel, fx->getOwnBus());
         ASSERT_TRUE(run());
         // Here the send goes first and both channels stay, so the run after it plays the two
         // without their link. The channels are then removed source first.
         send->setOn(false);
         EXPECT_TRUE(channel->getSends()->removeSlot(send));
         ASSERT_TRUE(run());
         EXPECT_TRUE(engine.deck->removeChannel(channel));
         EXPECT_TRUE(engine.mixer->removeChannel(fx));
     }},
    {"the plug-in of an insert",
     [](testing::NullDeviceMixer& engine, const std::function<bool()>& run) {
         VSTAudioChannel* channel = newAudioChannel(engine);
         APluginSlot* slot = testing::addInsert(*channel, VstPlugGain::classId(), "Gain");
         ASSERT_NE(slot, nullptr);
         // Taken once and kept through the round: the patcher belongs to the slot's place in the
         // channel, leaves the channel with the first plug-in and comes back holding the next one.
         VstOpPatcher* patcher = slot->getPatcher();
         ASSERT_NE(patcher, nullptr);
         ASSERT_TRUE(run());
         EXPECT_EQ(patcher->getParent(), channel->getProcessUnit()) << "the insert runs in the channel";
         // The plug-in leaves its slot as the user removes it; the next one takes its place.
         slot->setPluginOperator(nullptr);
         ASSERT_TRUE(run());
         EXPECT_EQ(patcher->getParent(), nullptr) << "the insert has left the channel";
         IPtr<VstOpEffect> next = testing::newPlugin(VstPlugGain::classId(), "Next Gain");
         ASSERT_TRUE(next);
         slot->setPluginOperator(next);
         EXPECT_EQ(slot->getPluginOperator(), next.get());
         ASSERT_TRUE(run());
         EXPECT_EQ(patcher->getParent(), channel->getProcessUnit());
         EXPECT_EQ(patcher->getOperator(), next.get());
         // The second plug-in is still in its slot, so this also removes a channel with a running
         // insert.
         EXPECT_TRUE(engine.deck->removeChannel(channel));
     }},
    {"an output bus",
     [](testing::NullDeviceMixer& engine, const std::function<bool()>& run) {
         const int32_t before = engine.mixer->countChannelsOfKind(kChannelOutput);
         ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
         ASSERT_NE(engine.mixer->addOutputBus("Stress Out", stereo, false), nullptr);
         ASSERT_EQ(engine.mixer->countChannelsOfKind(kChannelOutput), before + 1);
         ASSERT_TRUE(run());
         // Indices within a kind start at 0, so the count from before is the index of the new
         // bus's channel: with one output before, the new one is at 1. The lookup is needed
         // because removeChannel takes a channel, not a bus.
         auto* output = static_cast<VSTChannel*>(engine.mixer->getChannelOfKind(kChannelOutput, before));
         EXPECT_TRUE(engine.mixer->removeChannel(output));
     }},
    {"an engine restart",
     [](testing::NullDeviceMixer& engine, const std::function<bool()>& run) {
         VSTAudioChannel* channel = newAudioChannel(engine);
         ASSERT_TRUE(run());
         engine.mixer->restartEngine(true);
         // Runs only if the device calls back again after the restart, with the channel made
         // before it still in the graph.
         ASSERT_TRUE(run());
         EXPECT_TRUE(engine.deck->removeChannel(channel));
     }},
    {"an instrument of the rack",
     [](testing::NullDeviceMixer& engine, const std::function<bool()>& run) {
         const int32_t children = engine.root->countChildren();
         ASynthSlot* slot = engine.mixer->loadRackInstrument(VstPlugGain::classId());
         ASSERT_NE(slot, nullptr);
         EXPECT_EQ(engine.root->countChildren(), children + 1) << "the instrument's unit runs in the root";
         ASSERT_TRUE(run());
         engine.mixer->emptyInstrumentRack();
         // The slot outlives the emptying of the rack and only its unit is gone, so the slot can
         // still be asked here.
         EXPECT_EQ(slot->getProcessUnit(), nullptr);
     }},
    {"a block-size and a sample-rate change of the device",
     [](testing::NullDeviceMixer& engine, const std::function<bool()>& run) {
         VSTAudioChannel* channel = newAudioChannel(engine);
         const int32_t frames = engine.root->getBlockFrames();
         ASSERT_TRUE(run());
         // Doubles the block under a playing channel, for example from 256 to 512 frames, and then
         // goes back. The old size and rate are restored so that the next round starts from the
         // same values.
         EXPECT_TRUE(engine.deck->setBlockSize(frames * 2));
         ASSERT_TRUE(run());
         EXPECT_EQ(engine.root->getBlockFrames(), frames * 2);
         EXPECT_TRUE(engine.deck->setBlockSize(frames));
         const double rate = engine.deck->getSampleRate();
         engine.deck->setSampleRate(48000.0, 1.0, true);
         ASSERT_TRUE(run());
         engine.deck->setSampleRate(rate, 1.0, true);
         ASSERT_TRUE(run());
         EXPECT_EQ(engine.root->getBlockFrames(), frames);
         EXPECT_TRUE(engine.deck->removeChannel(channel));
     }},
    {"a unit taken out of the root and freed without a stop of its own",
     [](testing::NullDeviceMixer& engine, const std::function<bool()>& run) {
         auto* unit = new testing::TestUnit("stress unit");
         {
             // The root is stopped only while the unit is added. The inner braces end the stop
             // before run() waits for buffers, which a stopped root would not be processing.
             VstScopedRootStop stop(engine.root.get(), VstScopedRootStop::Wait::kUntilLeft);
             engine.root->addChild(unit);
         }
         ASSERT_TRUE(run());
         // No stop is held here, unlike at the adding, and the next line drops the reference from
         // new. The removal must therefore have brought the unit out of every thread's reach by
         // the time it returns.
         engine.root->removeChild(unit);
         unit->release();
     }},
};

TEST_P(MixerRemovalStress, RemovalsWhileTheDeviceRunsLeaveTheGraphAsItWas)
{
    // Comes before any engine is made, as the insert and rack cases ask for the built-in gain
    // plug-in by its class id.
    registerBuiltInPlugins();
    const int32_t rounds = stressRounds();
    for (const RemovalCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case, so what one case leaves behind cannot change the counts of
        // the next. The rounds of a case share theirs.
        testing::NullDeviceMixer engine(GetParam());
        ASSERT_NE(engine.hardware, nullptr);
        VstProcessRoot* root = engine.root.get();
        // The device calls back a few more buffers, with the mixer's idle tick between.
        const auto run = [&engine, root] {
            UpdateHandler::instance()->triggerDeferedUpdates();
            const int64_t seen = root->countDriverBuffers();
            // Waits for progress and not for a time: with 100 buffers seen, it returns true once
            // the count reaches 103.
            return engine.runUntil([&] { return root->countDriverBuffers() >= seen + 3; });
        };
        ASSERT_TRUE(run()) << "the device runs";
        // The counts are taken once, after the device has run and before the first round, so a
        // unit left behind in any round shows in every later comparison too.
        const int32_t channels = countChannels(*engine.mixer);
        const int32_t children = root->countChildren();
        for (int32_t round = 0; round < rounds; ++round) {
            SCOPED_TRACE(round);
            // A fatal assertion inside a round only leaves that lambda. This wrapper ends the
            // whole test as well, so no round starts from a half-removed graph.
            ASSERT_NO_FATAL_FAILURE(c.round(engine, run));
            // Plays on after the removal, which gives a thread that still holds something freed
            // the chance to use it.
            ASSERT_TRUE(run());
            EXPECT_EQ(countChannels(*engine.mixer), channels);
            EXPECT_EQ(root->countChildren(), children) << "every unit the path made has left the root";
        }
        engine.idleMixer();
        // Every stop taken on the way has to be matched by a start, or the root would stay silent
        // after the last round.
        EXPECT_FALSE(root->isStopped());
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, MixerRemovalStress, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? "Workers" : "DriverThread";
                         });

} // namespace
} // namespace vorn
