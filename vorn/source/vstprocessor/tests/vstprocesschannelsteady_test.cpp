// Tests of a channel's steady blocks, which replay the record of their fused output while nothing
// it was made from changes: every edit of a running channel is heard as a channel made with the
// edit from its start plays it, a preparation or a hold drops the record, and the record's blocks
// give the same bits on workers as on one thread, and offline as in real time.
#include "vstprocessor/vstprocesschannel.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "audio/eq/meqbandfilter.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/tests/channeldefinestesting.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopeq.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstpeaktap.h"
#include "vstprocessor/vstprocessbus.h"

#include "base/updatehandler.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::kChannelFrames;
using testing::RealtimeAllocationGuard;

// A mixer channel of a sine, at a fader of 0.7 and a pan of 0.3, with its one send slot's
// pre-fader send on at 0.5, feeding busses of its own; the insert slot holds a gain plug-in,
// switched off.
struct Side
{
    IPtr<VSTAudioChannel> mixerChannel;
    IPtr<VstProcessBus> outputUnit;
    IPtr<VstProcessBus> effectsUnit;
    VstOpBus* output = nullptr;
    VstOpBus* effects = nullptr;
    IPtr<testing::SampleSource> source;
    IPtr<VstOpOutputPatcher> send;
    IPtr<VstPlugGain> plugin;
    IPtr<VstOpEffect> insert;
    VstProcessChannel* unit() const { return mixerChannel->getProcessUnit(); }
    ASendSlot* sendSlot() const { return static_cast<ASendSlot*>(mixerChannel->getSends()->getSlot(0)); }
    APluginSlot* insertSlot() const { return static_cast<APluginSlot*>(mixerChannel->getInserts()->getSlot(0)); }
    VstOpEQ* eq() const { return static_cast<VstOpEQ*>(unit()->getEqPatcher()->getOperator()); }
};

// What an edit is heard in: the main output, the send's bus, or the channel's meter.
enum class Heard { kOutput, kSend, kMeter };

struct SteadyEdit
{
    const char* name;
    std::function<void(Side&)> edit;
    Heard heard;
};

class ChannelSteadyTest : public testing::ChannelGraphTest
{
protected:
    void SetUp() override
    {
        ChannelGraphTest::SetUp();
        // The slots' notifications reach the unit through the change hub.
        UpdateHandler::instance(true);
    }
    void TearDown() override
    {
        dropSides();
        ChannelGraphTest::TearDown();
    }

    // Stops the root and takes both sides and its workers out.
    void dropSides()
    {
        root_->stopProcessing();
        root_->createWorkers({});
        for (Side& side : sides_) {
            if (side.mixerChannel)
                root_->removeChild(side.unit());
            for (VstProcessBus* bus : {side.outputUnit.get(), side.effectsUnit.get()})
                if (bus)
                    root_->removeChild(bus);
            side = Side();
        }
    }

    void makeSide(Side& side)
    {
        side.mixerChannel = IPtr<VSTAudioChannel>::adopt(new VSTAudioChannel("Audio", nullptr, nullptr));
        for (IPtr<VstProcessBus>* bus : {&side.outputUnit, &side.effectsUnit}) {
            *bus = IPtr<VstProcessBus>::adopt(new VstProcessBus("bus"));
            (*bus)->setOperator(IPtr<testing::HeardBus>::adopt(new testing::HeardBus("bus")));
            root_->addChild(*bus);
        }
        side.output = static_cast<VstOpBus*>(side.outputUnit->getOperator());
        side.effects = static_cast<VstOpBus*>(side.effectsUnit->getOperator());
        side.source = testing::sine(3);
        VstProcessChannel* unit = side.unit();
        root_->addChild(unit);
        unit->setSource(side.source);
        unit->setOutputBus(side.output);
        side.mixerChannel->setVolume(0.7f);
        side.mixerChannel->getPanner()->setPanX(0.3f);
        side.send = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
        ASendSlot* slot = side.sendSlot();
        ASSERT_NE(slot, nullptr);
        slot->setPreFader(true);
        slot->setLevel(0.5f);
        {
            VstScopedRootStop change(root_.get(), VstScopedRootStop::Wait::kUntilLeft);
            unit->getPreSplitter()->setSend(0, side.send, side.effects);
            slot->setOn(true);
            unit->rebuildConnectedOutputs();
            unit->prepareBuffers();
        }
        side.plugin = IPtr<VstPlugGain>::adopt(new VstPlugGain(0.25f));
        auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(side.plugin.get())));
        side.insert = IPtr<VstOpEffect>::adopt(new VstOpEffect());
        side.insert->setAudioComponent(component);
        side.insert->setEnabled(true);
        ASSERT_NE(side.insertSlot(), nullptr);
        side.insertSlot()->setPluginOperator(side.insert);
        side.insertSlot()->setOn(false);
    }

    // What the side's edit is heard in over the last block: both channels' samples (silence where
    // nothing reached the bus, whose output then holds an older block), or both meter cells.
    static std::vector<float> heardIn(const Side& side, Heard heard)
    {
        std::vector<float> samples;
        if (heard == Heard::kMeter) {
            const VSTPeakTap* cells = side.unit()->getMeterCells();
            EXPECT_NE(cells, nullptr);
            for (int32_t c = 0; cells && c < 2; ++c)
                samples.push_back(cells->peek(c));
            return samples;
        }
        const auto* bus = static_cast<const testing::HeardBus*>(heard == Heard::kOutput ? side.output : side.effects);
        for (int32_t c = 0; c < 2; ++c) {
            if (bus->delivered)
                samples.insert(samples.end(), bus->getOutputs(0)[c], bus->getOutputs(0)[c] + kChannelFrames);
            else
                samples.insert(samples.end(), size_t(kChannelFrames), 0.0f);
        }
        return samples;
    }

    static bool near(const std::vector<float>& a, const std::vector<float>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::fabs(a[i] - b[i]) > 1e-6f + 1e-5f * std::fabs(b[i]))
                return false;
        return true;
    }

    testing::ChannelDefines defines_{{"kNumInsertsFx", 1}, {"kNumPreInsertsFx", 1}, {"kNumSendsSlotFx", 1}};
    // The edited channel, and the one made with the edit before its start.
    Side sides_[2];
};

TEST_F(ChannelSteadyTest, APreparationOfTheChainOrAHoldForAChangeDropsTheRecord)
{
    ASSERT_NO_FATAL_FAILURE(makeSide(sides_[0]));
    VstProcessChannel* unit = sides_[0].unit();
    startGraph();
    int64_t block = 0;
    for (; block < 8; ++block)
        ASSERT_TRUE(runBlock(block));
    ASSERT_TRUE(unit->isPlayingSteadyRecord());
    // A preparation may give the chain other buffers than the record names.
    unit->prepareBuffers();
    ASSERT_TRUE(runBlock(block++));
    EXPECT_FALSE(unit->isPlayingSteadyRecord()) << "the block after a preparation makes the record anew";
    ASSERT_TRUE(runBlock(block++));
    EXPECT_TRUE(unit->isPlayingSteadyRecord());
    ASSERT_TRUE(unit->suspendForChange());
    unit->resumeAfterChange();
    ASSERT_TRUE(runBlock(block++));
    EXPECT_FALSE(unit->isPlayingSteadyRecord()) << "the block after a hold makes the record anew";
}

TEST_F(ChannelSteadyTest, ChannelsPlayingTheirRecordsRenderTheSameBitsOnWorkersWithoutAllocating)
{
    auto render = [this](const std::vector<int32_t>& workers) {
        std::vector<float> heard;
        for (Side& side : sides_) {
            EXPECT_NO_FATAL_FAILURE(makeSide(side));
        }
        startGraph(workers);
        RealtimeAllocationGuard::reset();
        int32_t replayed = 0;
        for (int64_t b = 0; b < 24; ++b) {
            if (b == 10)
                sides_[0].mixerChannel->setVolume(0.4f);
            if (b == 14)
                sides_[1].mixerChannel->getPanner()->setPanX(0.8f);
            if (b == 18)
                sides_[0].sendSlot()->setLevel(0.25f);
            EXPECT_TRUE(runBlock(b));
            for (const Side& side : sides_) {
                replayed += side.unit()->isPlayingSteadyRecord() ? 1 : 0;
                for (const VstOpBus* bus : {side.output, side.effects})
                    for (int32_t c = 0; c < 2; ++c)
                        heard.insert(heard.end(), bus->getOutputs(0)[c], bus->getOutputs(0)[c] + kChannelFrames);
            }
        }
        EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
        EXPECT_GT(replayed, 24) << "the channels replay their records in most blocks";
        dropSides();
        return heard;
    };
    const std::vector<float> single = render({});
    const std::vector<float> spread = render(someWorkers());
    ASSERT_NO_FATAL_FAILURE(testing::expectSameSamples(single, spread));
}

TEST_F(ChannelSteadyTest, OfflineBlocksOfChannelsPlayingTheirRecordsGiveTheBitsOfRealTimeOnes)
{
    auto render = [this](bool offline) {
        std::vector<float> heard;
        for (Side& side : sides_) {
            EXPECT_NO_FATAL_FAILURE(makeSide(side));
        }
        startGraph();
        if (offline) {
            root_->setOfflineMode(true);
            root_->processPendingRestarts();
            EXPECT_TRUE(root_->isOffline());
        }
        int32_t replayed = 0;
        for (int64_t b = 0; b < 16; ++b) {
            if (b == 10)
                sides_[1].mixerChannel->setVolume(0.3f);
            if (offline)
                root_->processOffline();
            else
                EXPECT_TRUE(runBlock(b));
            for (const Side& side : sides_) {
                replayed += side.unit()->isPlayingSteadyRecord() ? 1 : 0;
                for (int32_t c = 0; c < 2; ++c)
                    heard.insert(heard.end(), side.output->getOutputs(0)[c],
                                 side.output->getOutputs(0)[c] + kChannelFrames);
            }
        }
        EXPECT_GT(replayed, 16) << (offline ? "offline" : "real time");
        if (offline)
            root_->setOfflineMode(false);
        dropSides();
        return heard;
    };
    const std::vector<float> realTime = render(false);
    const std::vector<float> offline = render(true);
    ASSERT_NO_FATAL_FAILURE(testing::expectSameSamples(realTime, offline));
}

TEST_F(ChannelSteadyTest, BlocksReplayingTheRecordGiveTheBitsOfTheFullPath)
{
    for (Side& side : sides_) {
        ASSERT_NO_FATAL_FAILURE(makeSide(side));
    }
    Side& replaying = sides_[0];
    Side& full = sides_[1];
    startGraph();
    int32_t replayed = 0;
    for (int64_t b = 0; b < 40; ++b) {
        for (Side& side : sides_) {
            if (b == 12)
                side.mixerChannel->setVolume(0.4f);
            if (b == 20)
                side.mixerChannel->getPanner()->setPanX(-0.5f);
            if (b == 28)
                side.sendSlot()->setLevel(0.25f);
        }
        // The fader's volume written again as it stands: the full side's count moves before every
        // block, so that it never replays its record.
        VstOpChannelVolumeSplitter* fader = full.unit()->getPreSplitter();
        fader->targetVolume = fader->targetVolume.load();
        ASSERT_TRUE(runBlock(b));
        ASSERT_FALSE(full.unit()->isPlayingSteadyRecord()) << "block " << b;
        replayed += replaying.unit()->isPlayingSteadyRecord() ? 1 : 0;
        for (const Heard heard : {Heard::kOutput, Heard::kSend}) {
            const std::vector<float> played = heardIn(replaying, heard);
            const std::vector<float> made = heardIn(full, heard);
            ASSERT_EQ(played.size(), made.size());
            for (size_t i = 0; i < played.size(); ++i)
                ASSERT_EQ(played[i], made[i]) << "block " << b << " sample " << i;
        }
    }
    EXPECT_GT(replayed, 24) << "the replaying side plays its record in most blocks";
}

// An insert whose block, the one of index editAt, sets the channel's input gain to 0.5: an edit
// made after the block chose whether its input splitter runs and before its fused output.
class InputGainEditingInsert : public VstOpEffect
{
public:
    bool process() override
    {
        const bool processed = VstOpEffect::process();
        if (calls++ == editAt)
            channel->setInputGain(0.5f);
        return processed;
    }
    VSTAudioChannel* channel = nullptr;
    int32_t editAt = -1;
    int32_t calls = 0;
};

TEST_F(ChannelSteadyTest, AnInputGainSetWithinABlockIsHeardInTheBlocksAfterIt)
{
    for (Side& side : sides_) {
        ASSERT_NO_FATAL_FAILURE(makeSide(side));
    }
    Side& edited = sides_[0];
    Side& reference = sides_[1];
    edited.plugin = IPtr<VstPlugGain>::adopt(new VstPlugGain(0.25f));
    auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(edited.plugin.get())));
    auto insert = IPtr<InputGainEditingInsert>::adopt(new InputGainEditingInsert());
    insert->setAudioComponent(component);
    insert->setEnabled(true);
    insert->channel = edited.mixerChannel.get();
    insert->editAt = 8;
    edited.insert = insert;
    edited.insertSlot()->setPluginOperator(insert);
    for (Side& side : sides_)
        side.insertSlot()->setOn(true);
    reference.mixerChannel->setInputGain(0.5f);
    startGraph();
    int64_t block = 0;
    for (; block < 8; ++block)
        ASSERT_TRUE(runBlock(block));
    ASSERT_TRUE(edited.unit()->isPlayingSteadyRecord()) << "the insert's block comes after steady ones";
    ASSERT_FALSE(near(heardIn(edited, Heard::kOutput), heardIn(reference, Heard::kOutput)));
    for (const int64_t end = block + 49; block < end; ++block)
        ASSERT_TRUE(runBlock(block));
    ASSERT_GT(insert->calls, insert->editAt);
    EXPECT_TRUE(edited.unit()->isPlayingSteadyRecord()) << "the record is made anew with the gain";
    EXPECT_TRUE(near(heardIn(edited, Heard::kOutput), heardIn(reference, Heard::kOutput)));
}

// A flat equaliser's steady channel reads nothing of it; whatever makes it filter is heard in the
// very next block, and one that goes flat again passes the samples on from the next block.
TEST_F(ChannelSteadyTest, AnEqualiserThatStartsOrStopsFilteringIsHeardFromTheNextBlock)
{
    struct Case
    {
        const char* name;
        // Made on both sides before the start: the equaliser filters nothing.
        std::function<void(Side&)> flat;
        std::function<void(Side&)> filter;
        std::function<void(Side&)> flatAgain;
    };
    const auto band = [](Side& side, bool on) {
        side.eq()->setBand(0, MEqBandFilter::kParametric1, on, 6.0f, 1000.0f, 1.0f);
        side.eq()->recalculateBands(0);
    };
    const Case cases[] = {
        {"band", [](Side&) {}, [&band](Side& side) { band(side, true); }, [&band](Side& side) { band(side, false); }},
        {"band switch", [&band](Side& side) { band(side, false); },
         [](Side& side) { side.eq()->setParameter(1.0f, VstOpEQ::kTagBandOn); },
         [](Side& side) { side.eq()->setParameter(0.0f, VstOpEQ::kTagBandOn); }},
        {"bypass",
         [&band](Side& side) {
             band(side, true);
             side.eq()->setParameter(1.0f, VstOpEQ::kTagBypass);
         },
         [](Side& side) { side.eq()->setParameter(0.0f, VstOpEQ::kTagBypass); },
         [](Side& side) { side.eq()->setParameter(1.0f, VstOpEQ::kTagBypass); }},
    };
    for (const Case& c : cases) {
        for (Side& side : sides_) {
            ASSERT_NO_FATAL_FAILURE(makeSide(side));
            c.flat(side);
            ASSERT_TRUE(side.eq()->filtersNothing()) << c.name;
        }
        Side& edited = sides_[0];
        Side& reference = sides_[1];
        startGraph();
        int64_t block = 0;
        for (; block < 8; ++block)
            ASSERT_TRUE(runBlock(block));
        ASSERT_TRUE(edited.unit()->isPlayingSteadyRecord()) << c.name;
        ASSERT_EQ(heardIn(edited, Heard::kOutput), heardIn(reference, Heard::kOutput)) << c.name;
        c.filter(edited);
        ASSERT_TRUE(runBlock(block++));
        EXPECT_FALSE(near(heardIn(edited, Heard::kOutput), heardIn(reference, Heard::kOutput)))
            << c.name << ": the block after the edit filters";
        for (const int64_t end = block + 4; block < end; ++block)
            ASSERT_TRUE(runBlock(block));
        c.flatAgain(edited);
        ASSERT_TRUE(runBlock(block++));
        EXPECT_EQ(heardIn(edited, Heard::kOutput), heardIn(reference, Heard::kOutput))
            << c.name << ": the block after the equaliser went flat passes the samples on";
        dropSides();
    }
}

// A slot added while the root is stopped makes the channel's unit anew, and the new unit runs the
// channel's equaliser. The old unit, held elsewhere, may go only after the new one started: the
// equaliser still counts its changes on the new unit's count, so a band switched on while the
// steady channel skips the flat equaliser is heard from the next block.
TEST_F(ChannelSteadyTest, AnEqualiserTheOldUnitLeftAfterARebuildIsHeardFromTheNextBlock)
{
    for (Side& side : sides_)
        ASSERT_NO_FATAL_FAILURE(makeSide(side));
    Side& edited = sides_[0];
    Side& reference = sides_[1];
    startGraph();
    int64_t block = 0;
    for (; block < 4; ++block)
        ASSERT_TRUE(runBlock(block));
    root_->stopProcessing();
    IPtr<VstProcessChannel> oldUnits[2];
    for (int32_t s = 0; s < 2; ++s) {
        oldUnits[s] = sides_[s].unit();
        auto send = IPtr<ASendSlot>::adopt(new ASendSlot());
        ASSERT_TRUE(sides_[s].mixerChannel->getSends()->addSlot(send));
        ASSERT_NE(sides_[s].unit(), oldUnits[s].get());
        ASSERT_TRUE(sides_[s].eq()->filtersNothing());
    }
    // The reference's old unit goes before the new one binds the equaliser, the edited's after.
    oldUnits[1] = nullptr;
    startGraph();
    ASSERT_TRUE(runBlock(block++));
    oldUnits[0] = nullptr;
    for (const int64_t end = block + 8; block < end; ++block)
        ASSERT_TRUE(runBlock(block));
    ASSERT_TRUE(edited.unit()->isPlayingSteadyRecord());
    ASSERT_EQ(heardIn(edited, Heard::kOutput), heardIn(reference, Heard::kOutput));
    edited.eq()->setBand(0, MEqBandFilter::kParametric1, true, 6.0f, 1000.0f, 1.0f);
    edited.eq()->recalculateBands(0);
    ASSERT_TRUE(runBlock(block++));
    EXPECT_FALSE(near(heardIn(edited, Heard::kOutput), heardIn(reference, Heard::kOutput)))
        << "the block after the band was switched on filters";
}

class ChannelSteadyEditTest : public ChannelSteadyTest, public ::testing::WithParamInterface<SteadyEdit>
{
protected:
    // Both sides, the reference with the edit, run until the edited one plays its steady record;
    // block is the next block's index.
    void startSteady(const SteadyEdit& edit, int64_t& block);
    // The edit made between two blocks of a running graph, after steady ones.
    void expectHeardBetweenBlocks(const SteadyEdit& edit);
    void expectHeardUnderDriverThread(const SteadyEdit& edit);

    Side& edited = sides_[0];
    Side& reference = sides_[1];
};

// The edits that reach a running channel as changes of its chain, under a hold or a stop.
class ChannelSteadyChainEditTest : public ChannelSteadyEditTest
{
};

// An edit of an operator the steady record does not stand for. Made from another thread, the
// band may come in within a block: the filter's float memory then keeps rounding differences
// from the reference's about as large as near() allows, so it is compared between blocks only.
class ChannelSteadyEqualiserEditTest : public ChannelSteadyEditTest
{
};

void ChannelSteadyEditTest::startSteady(const SteadyEdit& edit, int64_t& block)
{
    ASSERT_NO_FATAL_FAILURE(makeSide(edited));
    ASSERT_NO_FATAL_FAILURE(makeSide(reference));
    edit.edit(reference);
    startGraph();
    for (block = 0; block < 8; ++block)
        ASSERT_TRUE(runBlock(block));
    ASSERT_TRUE(edited.unit()->isPlayingSteadyRecord()) << edit.name << ": the channel plays its steady record";
}

void ChannelSteadyEditTest::expectHeardBetweenBlocks(const SteadyEdit& edit)
{
    int64_t block = 0;
    ASSERT_NO_FATAL_FAILURE(startSteady(edit, block));
    const std::vector<float> before = heardIn(edited, edit.heard);
    ASSERT_FALSE(near(before, heardIn(reference, edit.heard))) << edit.name << " is heard";

    edit.edit(edited);
    // Past the ramps the edit starts, the tails of the sends and the equaliser's transient.
    for (const int64_t end = block + 48; block < end; ++block)
        ASSERT_TRUE(runBlock(block));
    EXPECT_TRUE(near(heardIn(edited, edit.heard), heardIn(reference, edit.heard))) << edit.name;
}

TEST_P(ChannelSteadyEditTest, AnEditOfARunningChannelIsHeardAsAChannelMadeWithItPlaysIt)
{
    expectHeardBetweenBlocks(GetParam());
}

TEST_P(ChannelSteadyChainEditTest, AnEditOfARunningChannelIsHeardAsAChannelMadeWithItPlaysIt)
{
    expectHeardBetweenBlocks(GetParam());
}

TEST_P(ChannelSteadyEqualiserEditTest, AnEditOfARunningChannelIsHeardAsAChannelMadeWithItPlaysIt)
{
    expectHeardBetweenBlocks(GetParam());
}

// The edit made from this thread while the driver's thread runs the blocks. The sources follow
// the root's position: a hold the edit makes meanwhile skips blocks of the edited channel only.
void ChannelSteadyEditTest::expectHeardUnderDriverThread(const SteadyEdit& edit)
{
    int64_t block = 0;
    ASSERT_NO_FATAL_FAILURE(startSteady(edit, block));
    for (Side& side : sides_)
        side.source->clock = root_.get();
    const auto& clock = *static_cast<const testing::HeardBus*>(reference.output);
    {
        testing::DriverThread driver(root_.get(), kChannelFrames);
        ASSERT_TRUE(testing::waitForHeardBlocks(clock, 4)) << edit.name;
        edit.edit(edited);
        ASSERT_TRUE(testing::waitForHeardBlocks(clock, 48)) << edit.name;
    }
    ASSERT_TRUE(runBlock(block));
    EXPECT_TRUE(near(heardIn(edited, edit.heard), heardIn(reference, edit.heard))) << edit.name;
}

TEST_P(ChannelSteadyEditTest, AnEditMadeWhileADriverThreadRunsTheBlocksIsHeardAsAChannelMadeWithItPlaysIt)
{
    expectHeardUnderDriverThread(GetParam());
}

TEST_P(ChannelSteadyChainEditTest, AnEditMadeWhileADriverThreadRunsTheBlocksIsHeardAsAChannelMadeWithItPlaysIt)
{
    expectHeardUnderDriverThread(GetParam());
}

// Settings written while blocks run, which count a change of the channel.
const SteadyEdit kSettingEdits[] = {
    {"fader", [](Side& side) { side.mixerChannel->setVolume(0.25f); }, Heard::kOutput},
    {"mute", [](Side& side) { side.mixerChannel->setMute(true); }, Heard::kOutput},
    {"pan", [](Side& side) { side.mixerChannel->getPanner()->setPanX(0.9f); }, Heard::kOutput},
    {"send level", [](Side& side) { side.sendSlot()->setLevel(0.125f); }, Heard::kSend},
    {"send switched off", [](Side& side) { side.sendSlot()->setOn(false); }, Heard::kSend},
    {"meter behind the fader", [](Side& side) { side.mixerChannel->setMeterPosition(2); }, Heard::kMeter},
    {"meter at the input", [](Side& side) { side.mixerChannel->setMeterPosition(0); }, Heard::kMeter},
    {"input gain", [](Side& side) { side.mixerChannel->setInputGain(0.5f); }, Heard::kOutput},
    {"input phase", [](Side& side) { side.mixerChannel->setInputPhase(true); }, Heard::kOutput},
};

// Chain changes.
const SteadyEdit kChainEdits[] = {
    {"send behind the fader", [](Side& side) { side.sendSlot()->setPreFader(false); }, Heard::kSend},
    {"insert switched on", [](Side& side) { side.insertSlot()->setOn(true); }, Heard::kOutput},
    {"output routing", [](Side& side) { side.unit()->setOutputBus(side.effects); }, Heard::kSend},
};

const SteadyEdit kEqualiserEdits[] = {
    {"equaliser band",
     [](Side& side) {
         side.eq()->setBand(0, MEqBandFilter::kParametric1, true, 6.0f, 1000.0f, 1.0f);
         side.eq()->recalculateBands(0);
     },
     Heard::kOutput},
};

std::string editName(const ::testing::TestParamInfo<SteadyEdit>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Settings, ChannelSteadyEditTest, ::testing::ValuesIn(kSettingEdits), editName);
INSTANTIATE_TEST_SUITE_P(ChainChanges, ChannelSteadyChainEditTest, ::testing::ValuesIn(kChainEdits), editName);
INSTANTIATE_TEST_SUITE_P(Equaliser, ChannelSteadyEqualiserEditTest, ::testing::ValuesIn(kEqualiserEdits), editName);

} // namespace
} // namespace vorn
