// Tests of the racks a channel builds from the application's defines: each kind's insert, send,
// output and foldback slots with their names, titles and pre-fader count, the defines read as
// counts, an insert put into a built slot heard through the running channel graph and the empty
// built slots leaving the signal as it was.
#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "vstmixer/tests/channeldefinestesting.h"
#include "vstmixer/tests/groupchannelgraphtesting.h"
#include "vstmixer/tests/insertslottesting.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstexportchannel.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstprocesschannel.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::ChannelDefines;
using testing::gainOf;

// The rack has the name, the slots of the kind, named "1".."N" (or as the names say), each at
// its place.
void expectRack(const ASlotFolder& rack, const char* name, int32_t count, const char* type, const char* what,
                const char* prefix = "")
{
    // These are non-fatal checks, so one wrong rack does not keep the caller from checking the
    // remaining kinds.
    EXPECT_EQ(rack.countSlots(), count) << what << " " << name;
    // A rack without slots is expected to have no name either, whatever name the caller passed.
    EXPECT_EQ(rack.getName(), count > 0 ? name : "") << what;
    // Runs to the rack's own count, not the expected one, so a count mismatch is reported above
    // without asking for a slot that is not there.
    for (int32_t i = 0; i < rack.countSlots(); ++i) {
        ASlot* slot = rack.getSlot(i);
        EXPECT_TRUE(slot->isTypeOf(type)) << what << " " << name << " " << i;
        EXPECT_EQ(slot->getIndex(), i) << what << " " << name;
        // Indexes start at 0 and names at 1: with the prefix "Studio " the slot at index 0 is
        // named "Studio 1".
        EXPECT_EQ(slot->getName(), prefix + std::to_string(i + 1)) << what << " " << name;
    }
}

TEST(VSTChannelBuild, EachKindBuildsTheRacksOfItsDefines)
{
    // Must come before the table, because the channels take their slot counts while they are being
    // constructed.
    ChannelDefines defines;
    // One channel with the counts expected of it. preFader is the part of the inserts that lies
    // before the fader, not an addition to them.
    struct Case
    {
        const char* what;
        IPtr<VSTChannel> channel;
        int32_t inserts;
        int32_t preFader;
        int32_t sends;
    };
    // Effect, input and output channels get no sends, the output has its own insert counts (7, of
    // which 2 are pre-fader), and the export channel gets no racks at all.
    const Case cases[] = {
        {"audio", IPtr<VSTChannel>::adopt(new VSTAudioChannel("Audio 01", nullptr, nullptr)), 5, 3, 4},
        {"group", IPtr<VSTChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr)), 5, 3, 4},
        {"effect", IPtr<VSTChannel>::adopt(new VSTFxChannel("FX 1", nullptr, nullptr)), 5, 3, 0},
        {"synth", IPtr<VSTChannel>::adopt(new VSTSynthChannel("Synth 1", nullptr, nullptr)), 5, 3, 4},
        {"instrument", IPtr<VSTChannel>::adopt(new VstInstrumentChannel("Inst 1", nullptr, nullptr)), 5, 3, 4},
        {"input", IPtr<VSTChannel>::adopt(new VSTInputChannel("In", nullptr, 10000)), 5, 3, 0},
        {"output", IPtr<VSTChannel>::adopt(new VSTOutputChannel("Out", nullptr, 20000)), 7, 2, 0},
        {"export", IPtr<VSTChannel>::adopt(new VSTExportChannel("Export", nullptr, 1)), 0, 0, 0},
    };
    for (const Case& c : cases) {
        VSTChannel& channel = *c.channel;
        expectRack(*channel.getInserts(), "Inserts", c.inserts, "APluginSlot", c.what);
        EXPECT_EQ(channel.getInserts()->getPreFaderCount(), c.preFader) << c.what;
        EXPECT_EQ(channel.getInserts()->getTitle(), c.inserts > 0 ? u"Ins." : u"") << c.what;
        expectRack(*channel.getSends(), "Sends", c.sends, "ASendSlot", c.what);
        for (int32_t i = 0; i < channel.getSends()->countSlots(); ++i) {
            // The cast relies on the slot type that expectRack has just checked.
            const auto* send = static_cast<const ASendSlot*>(channel.getSends()->getSlot(i));
            // A fresh send is off, post-fader and without a destination, yet its level already
            // stands at 1.
            EXPECT_FALSE(send->isOn() || send->isPreFader() || send->getDestination()) << c.what << " send " << i;
            EXPECT_EQ(send->getLevel(), 1.0f) << c.what;
        }
        // None of these kinds gets output or foldback slots from the defines. Those racks are
        // tested further down with a configuration filled in by hand.
        EXPECT_EQ(channel.getOutputs()->countSlots(), 0) << c.what;
        EXPECT_EQ(channel.getFoldbacks()->countSlots(), 0) << c.what;
        EXPECT_EQ(channel.getValueByTag(VSTChannel::kEditInsertTag)->isEnabled(), c.inserts > 0) << c.what;
        // A channel may have no process unit. Where there is one, its pre-fader count must agree
        // with the rack's, since both describe the same split around the fader.
        if (VstProcessChannel* unit = channel.getProcessUnit()) {
            EXPECT_EQ(unit->getPreFaderInsertCount(), c.preFader) << c.what;
        }
        // Building the racks must not count as a change to the channel.
        EXPECT_TRUE(channel.isInDefaultState()) << c.what;
    }
}

TEST(VSTChannelBuild, WithoutDefinesAChannelHasNoRacksAndNoInsertEditing)
{
    // No ChannelDefines is set up here, so the counts read as 0, the same result as the unset case
    // in the next test.
    auto channel = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    EXPECT_EQ(channel->getInserts()->countSlots(), 0);
    EXPECT_EQ(channel->getInserts()->getName(), "");
    EXPECT_EQ(channel->getSends()->countSlots(), 0);
    EXPECT_FALSE(channel->getValueByTag(VSTChannel::kEditInsertTag)->isEnabled());
}

TEST(VSTChannelBuild, ADefineReadsAsATruncatedCountAndANegativeOneAsTheLargest)
{
    // When set is false the define is left out entirely and value is ignored.
    struct Case
    {
        bool set;
        double value;
        int32_t count;
    };
    // Fractions are cut off, so 3.9 gives 3. A negative number and one too large for 32 bits both
    // give the largest int32_t, and a NaN gives 0.
    const Case cases[] = {{false, 0, 0},
                          {true, 3.9, 3},
                          {true, 0, 0},
                          {true, -1, 2147483647},
                          {true, 1e12, 2147483647},
                          {true, std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        if (c.set)
            UApplication::setDefine("kNumInsertsFx", c.value);
        EXPECT_EQ(ChannelConfig::countOf("kNumInsertsFx"), c.count) << c.set << " " << c.value;
        // Removed after each case so that no define is left behind for the next case or the next
        // test.
        UApplication::removeDefine("kNumInsertsFx");
    }
}

TEST(VSTChannelBuild, ANegativeCountBuildsTheMostSlotsARackTakes)
{
    // A group channel reads the defines ending in Fx. Each negative count reads as 2147483647 and
    // is then cut to kMaxInsertSlots; without that limit the channel would try to build some two
    // billion slots.
    ChannelDefines defines({{"kNumInsertsFx", -1}, {"kNumSendsSlotFx", -5}, {"kNumPreInsertsFx", -1}});
    auto channel = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    EXPECT_EQ(channel->getInserts()->countSlots(), VSTChannel::kMaxInsertSlots);
    EXPECT_EQ(channel->getInserts()->getPreFaderCount(), VSTChannel::kMaxInsertSlots);
    // Sends are held to the same limit as inserts.
    EXPECT_EQ(channel->getSends()->countSlots(), VSTChannel::kMaxInsertSlots);
}

TEST(VSTChannelBuild, FoldbacksAndOutputsAreNamedAndSwitchedOff)
{
    // A channel that calls buildChannel from its own constructor with a hand-made configuration.
    // Only outputs and studio sends are set, so the insert rack stays empty, as the last check
    // confirms.
    class Built : public VSTChannel
    {
    public:
        Built() : VSTChannel("Studio", nullptr, kChannelGroup)
        {
            ChannelConfig config;
            config.outputs = 2;
            config.studioSends = 3;
            buildChannel(config);
        }
    };
    auto channel = IPtr<Built>::adopt(new Built());
    expectRack(*channel->getOutputs(), "Outputs", 2, "ASendSlot", "outputs");
    expectRack(*channel->getFoldbacks(), "Foldbacks", 3, "ASendSlot", "foldbacks", "Studio ");
    EXPECT_EQ(channel->getFoldbacks()->getTitle(), u"Studio Sends");
    for (const ASlotFolder* rack : {channel->getOutputs(), channel->getFoldbacks()})
        for (int32_t i = 0; i < rack->countSlots(); ++i)
            EXPECT_FALSE(static_cast<const ASendSlot*>(rack->getSlot(i))->isOn()) << rack->getName() << " " << i;
    EXPECT_EQ(channel->getInserts()->countSlots(), 0);
}

// A group channel built with the defines, fed by the sine in the running channel graph.
class BuiltChannelGraphTest : public testing::InsertGroupChannelGraphTest
{
protected:
    // A fixture member is constructed before SetUp runs and destroyed after TearDown, so the
    // defines are in place when the base fixture builds its channel.
    ChannelDefines defines_;
};

TEST_F(BuiltChannelGraphTest, AGainPutIntoABuiltSlotOfTheRunningChannelIsHeard)
{
    // Ends the test early if the rack was not built, since slot index 2 is used below.
    ASSERT_EQ(channel_->getInserts()->countSlots(), 5);
    // The level before any plug-in is inserted; the later factors are measured against the same
    // signal.
    expectHeardTimes(1.0, "the empty built slots");
    IPtr<VstOpEffect> gain = testing::newPlugin(VstPlugGain::classId(), "Gain");
    ASSERT_NE(gain, nullptr);
    // Index 2 is the slot named "3", the last of the three pre-fader inserts.
    auto* slot = static_cast<APluginSlot*>(channel_->getInserts()->getSlot(2));
    // The plug-in is put in while processing is stopped, and the graph is started again
    // afterwards.
    root_->stopProcessing();
    slot->setPluginOperator(gain);
    // A fatal failure inside startGraph returns only from that function; this wrapper makes it end
    // the test too.
    ASSERT_NO_FATAL_FAILURE(startGraph());
    ASSERT_NE(gainOf(slot), nullptr);
    // Set with the graph already running, so the new gain has to reach the live signal: a quarter
    // of the level is heard.
    gainOf(slot)->setGain(0.25f);
    expectHeardTimes(0.25, "a gain in slot 3");
    // A slot that is switched off passes the signal on unchanged rather than silencing it, so the
    // factor returns to 1.
    slot->setOn(false);
    expectHeardTimes(1.0, "slot 3 switched off");
}

} // namespace
} // namespace vorn
