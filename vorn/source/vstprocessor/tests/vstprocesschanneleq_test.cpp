// Tests of the channel equaliser in a channel's chain: where the eq patcher is placed and moved,
// a channel's output against each band's analytic response, taking the equaliser out again, and
// the same bits on workers without allocation.
#include "vstprocessor/vstprocesschannel.h"

#include "aoperator/aslot.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "vstmixer/vstchannel.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/tests/eqmeasuring.h"
#include "vstprocessor/vstopeq.h"
#include "vstprocessor/vstoppatcher.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace vorn {
namespace {

using testing::analyticMagnitude;
using testing::kChannelFrames;
using testing::kChannelRate;
using testing::RealtimeAllocationGuard;
using testing::SampleSource;

constexpr double kPi = 3.14159265358979323846;

// Makes a source of a full-scale sine that ignores its channel argument, so both sides carry the
// same signal and the level measured at the output is directly the gain of the path.
IPtr<SampleSource> tone(double frequency)
{
    return IPtr<SampleSource>::adopt(new SampleSource([frequency](int64_t frame, int32_t) {
        // The phase comes from the absolute frame number, not from a running sum, so the tone
        // continues without a seam from block to block. The sum is done in double and narrowed
        // last, which keeps the phase exact at high frame numbers.
        return static_cast<float>(std::sin(2.0 * kPi * frequency * double(frame) / kChannelRate));
    }));
}

// The slots stay without plug-ins, so they add no patcher to the chain and matter only as
// positions. The first preFader of them count as lying before the fader; {4, 2} puts slots 0 and 1
// before it and 2 and 3 behind it.
IPtr<ASlotFolder> insertFolder(int32_t slots, int32_t preFader)
{
    auto folder = IPtr<ASlotFolder>::adopt(new ASlotFolder());
    for (int32_t i = 0; i < slots; ++i) {
        auto slot = IPtr<ASlot>::adopt(new ASlot());
        folder->addSlot(slot);
    }
    folder->setPreFaderCount(preFader);
    return folder;
}

// Builds channels whose chain holds an equaliser and lets tests compare what they play with what
// the band should do. A filtering test makes the equaliser and the channel, starts the graph, then
// calls setBand, because the equaliser takes the rate of the channel at that moment. The expected
// level is the channel volume times the analytic response of the same band object, and the
// measured one comes from running blocks.
class ChannelEqTest : public testing::ChannelGraphTest
{
protected:
    // The fixture keeps a reference in call order, so tests may pass the equaliser on as a raw
    // pointer, take it out of a channel and still put the same one back.
    IPtr<VstOpEQ> makeEq()
    {
        auto eq = IPtr<VstOpEQ>::adopt(new VstOpEQ());
        eqs_.push_back(eq);
        return eq;
    }
    // A null eq gives a channel without an eq patcher, and a null insert folder keeps even a given
    // equaliser out of the chain. With a full-scale tone the volume is the unfiltered output
    // level, so 0.5 here means 0.5 at the bus.
    VstProcessChannel* addEqChannel(const IPtr<SampleSource>& source, ASlotFolder* inserts, VstOpEQ* eq,
                                    float volume = 1.0f)
    {
        auto channel = IPtr<VstProcessChannel>::adopt(
            new VstProcessChannel(nullptr, inserts, nullptr, eq, nullptr, false, false, nullptr, nullptr));
        return adoptChannel(channel, source, outputBus(), volume);
    }
    // The equaliser takes the channel's rate, then the band's values, as its controller sets them.
    void setBand(VstOpEQ* eq, int32_t band, int32_t type, float gain, float frequency, float q)
    {
        eq->resume();
        // The reset goes before the new values, so that nothing set earlier remains and the one
        // band given here shapes the signal alone.
        eq->resetBands();
        eq->setBand(band, type, true, gain, frequency, q);
        // The filter must be worked out from the values just stored, since the tests afterwards
        // read their expected response from this very band.
        eq->recalculateBands(band);
    }

    std::vector<IPtr<VstOpEQ>> eqs_;
};

TEST_F(ChannelEqTest, TheEqPatcherSitsBeforeTheFirstPostFaderInsert)
{
    struct Case
    {
        int32_t slots;
        int32_t preFader;
    };
    // With no plug-in in any slot the equaliser follows the input splitter patcher directly.
    const Case cases[] = {{0, 0}, {4, 0}, {4, 2}, {4, 4}};
    // The channels pile up on the one root from case to case. That does no harm here, since the
    // graph is never started and only the links of the newest channel are looked at.
    for (const Case& c : cases) {
        IPtr<ASlotFolder> inserts = insertFolder(c.slots, c.preFader);
        IPtr<VstOpEQ> eq = makeEq();
        VstProcessChannel* channel = addEqChannel(tone(1000.0), inserts, eq);
        EXPECT_EQ(channel->getPreFaderInsertCount(), c.preFader);
        // Without a call to setEqPosition the position is the pre-fader count: {4, 2} gives 2, the
        // place behind slots 0 and 1.
        EXPECT_EQ(channel->getEqPosition(), c.preFader);
        VstOpPatcher* eqPatcher = channel->getEqPatcher();
        ASSERT_NE(eqPatcher, nullptr) << c.slots << "/" << c.preFader;
        EXPECT_STREQ(eqPatcher->getName().text8(), "eq patcher");
        EXPECT_EQ(eqPatcher->getOperator(), eq.get());
        // The chain is linked both ways, so each neighbour is checked in both directions; a link
        // set on one side only would show here.
        EXPECT_EQ(channel->getInputSplitterPatcher()->getNext(), eqPatcher);
        EXPECT_EQ(eqPatcher->getPrevious(), channel->getInputSplitterPatcher());
        EXPECT_EQ(eqPatcher->getNext(), channel->getPreSplitterPatcher());
        EXPECT_EQ(channel->getPreSplitterPatcher()->getPrevious(), eqPatcher);
        EXPECT_EQ(eqPatcher->getArrangement().countSpeakers(), 2);
        // At position 0 the first pre-fader insert follows the equaliser.
        EXPECT_EQ(channel->getInsertAnchor(), c.preFader == 0 ? eqPatcher : channel->getInputSplitterPatcher());
    }
}

// An equaliser's place is counted in insert slots. With no folder there is no such place, so the
// given equaliser stays out, no anchor exists and the input splitter leads straight to the
// pre-fader splitter.
TEST_F(ChannelEqTest, WithoutAnInsertFolderNoEqualiserIsPlaced)
{
    IPtr<VstOpEQ> eq = makeEq();
    VstProcessChannel* channel = addEqChannel(tone(1000.0), nullptr, eq);
    EXPECT_EQ(channel->getEqPatcher(), nullptr);
    EXPECT_EQ(channel->insertAnchorFor(0), nullptr);
    EXPECT_EQ(channel->getInputSplitterPatcher()->getNext(), channel->getPreSplitterPatcher());
}

TEST_F(ChannelEqTest, TheChannelsOutputFollowsTheBandsAnalyticResponse)
{
    struct Case
    {
        int32_t type;
        float frequency;
        float gain;
        float q;
        double probe;
    };
    // Probe frequencies complete whole cycles over the measured half (32 blocks of 64 frames).
    const Case cases[] = {
        {8, 1500.0f, 12.0f, 0.1f, 1500.0}, // parametric, at its centre
        {8, 1500.0f, 12.0f, 0.1f, 375.0},  // parametric, below it
        {8, 3000.0f, -9.0f, 0.3f, 6000.0}, // parametric cut, above it
        {6, 2000.0f, 0.0f, 0.1f, 187.5},   // high-pass, in its stop band
        {7, 1000.0f, 0.0f, 0.1f, 8250.0},  // low-pass, in its stop band
    };
    for (const Case& c : cases) {
        IPtr<ASlotFolder> inserts = insertFolder(2, 1);
        IPtr<VstOpEQ> eq = makeEq();
        VstProcessChannel* channel = addEqChannel(tone(c.probe), inserts, eq, 0.5f);
        startGraph();
        // Set after the start, since the equaliser takes the channel's rate here; the assertion on
        // the band's sample rate below holds it to that.
        setBand(eq, 1, c.type, c.gain, c.frequency, c.q);
        const MEqBandFilter* band = eq->getBand(1);
        ASSERT_EQ(band->getSampleRate(), kChannelRate);
        const double expected = 0.5 * analyticMagnitude(*band, c.probe);
        // Of the 64 blocks the second half is measured, which leaves the first half for the filter
        // to settle.
        const double measured = measuredMagnitude(c.probe, 64);
        // The margin is 0.2 percent of the expected level plus a fixed 1e-5. The fixed part
        // matters in the stop bands: an expected 0.01 allows 3e-5 in all.
        EXPECT_NEAR(measured, expected, expected * 0.002 + 1e-5) << "type " << c.type << " at " << c.probe;
        // Not the unfiltered level: the band acts.
        EXPECT_GT(std::abs(measured - 0.5), 0.01) << "type " << c.type << " at " << c.probe;
        // Each case must leave the graph before the next one starts, or its tone would be summed
        // into the same bus and measured along with the next. The channel pointer is not to be
        // used once the fixture's list is cleared.
        root_->stopProcessing();
        root_->removeChild(channel);
        channels_.clear();
        sources_.clear();
    }
}

TEST_F(ChannelEqTest, TakingTheEqualiserOutRejoinsTheChainAndPassesTheSignalUnchanged)
{
    IPtr<ASlotFolder> inserts = insertFolder(0, 0);
    IPtr<VstOpEQ> eq = makeEq();
    VstProcessChannel* channel = addEqChannel(testing::sine(0), inserts, eq);
    startGraph();
    setBand(eq, 0, 8, 12.0f, 2000.0f, 0.1f);
    std::vector<float> filtered = renderLeft(4);

    channel->setEq(nullptr);
    EXPECT_EQ(channel->getEqPatcher(), nullptr);
    EXPECT_EQ(channel->getInputSplitterPatcher()->getNext(), channel->getPreSplitterPatcher());
    EXPECT_EQ(channel->getPreSplitterPatcher()->getPrevious(), channel->getInputSplitterPatcher());
    // These are blocks 4 to 11 of the run. The first four are left out of the comparison, as the
    // channel may still be fading back in after the change.
    const std::vector<float> plain = renderLeft(8);
    for (int32_t i = 0; i < 4 * kChannelFrames; ++i) {
        // Index i + 256 of this rendering is frame 512 + i of the source, because 256 frames were
        // played before it. The comparison is exact: at full volume the bare chain must not alter
        // a single bit.
        const int64_t frame = 4 * kChannelFrames + i;
        ASSERT_EQ(plain[size_t(i + 4 * kChannelFrames)], testing::sineSample(frame + 4 * kChannelFrames, 0))
            << "frame " << i;
    }
    // Frame 197 shows that the band did act before the removal; otherwise the unchanged signal
    // above would prove nothing.
    EXPECT_NE(filtered[3 * kChannelFrames + 5], testing::sineSample(3 * kChannelFrames + 5, 0));

    // And in again: a new eq patcher at the same place, filtering.
    channel->setEq(eq);
    ASSERT_NE(channel->getEqPatcher(), nullptr);
    EXPECT_EQ(channel->getInputSplitterPatcher()->getNext(), channel->getEqPatcher());
    const std::vector<float> again = renderLeft(4);
    // Twelve blocks were played before this rendering, so its index 197 is source frame 965, which
    // is 15 * 64 + 5. No band is set again: the equaliser kept its values while it was out.
    EXPECT_NE(again[3 * kChannelFrames + 5], testing::sineSample(15 * kChannelFrames + 5, 0));
}

TEST_F(ChannelEqTest, AnEqualiserPlacedWhileTheGraphRunsFiltersFromTheNextBlock)
{
    IPtr<ASlotFolder> inserts = insertFolder(1, 1);
    VstProcessChannel* channel = addEqChannel(tone(1500.0), inserts, nullptr, 0.5f);
    EXPECT_EQ(channel->getEqPatcher(), nullptr);
    startGraph();
    // The count covers every test of the program: only this one's blocks are to be counted.
    RealtimeAllocationGuard::reset();
    // The level before the change, at the channel's volume alone, is the base from which the cut
    // below is heard.
    EXPECT_NEAR(measuredMagnitude(1500.0, 8), 0.5, 1e-4);

    IPtr<VstOpEQ> eq = makeEq();
    channel->setEq(eq);
    ASSERT_NE(channel->getEqPatcher(), nullptr);
    setBand(eq, 3, 8, -12.0f, 1500.0f, 0.1f);
    const double expected = 0.5 * analyticMagnitude(*eq->getBand(3), 1500.0);
    EXPECT_NEAR(measuredMagnitude(1500.0, 64), expected, expected * 0.002);
    // The equaliser was allocated since the reset, yet the count must be 0: it covers allocations
    // made while blocks are processed, not those of the test between them.
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
}

TEST_F(ChannelEqTest, TheEqualiserMovesBehindTheFaderAndBack)
{
    IPtr<ASlotFolder> inserts = insertFolder(3, 1);
    IPtr<VstOpEQ> eq = makeEq();
    VstProcessChannel* channel = addEqChannel(tone(1500.0), inserts, eq);
    VstOpPatcher* eqPatcher = channel->getEqPatcher();
    ASSERT_NE(eqPatcher, nullptr);

    // With one pre-fader slot, position 1 is the last place before the fader and 2 the first
    // behind it. A move relinks the existing patcher, so the pointer taken above stays valid
    // throughout.
    channel->setEqPosition(2);
    EXPECT_EQ(channel->getEqPosition(), 2);
    EXPECT_EQ(channel->getInputSplitterPatcher()->getNext(), channel->getPreSplitterPatcher());
    EXPECT_EQ(channel->getPreSplitterPatcher()->getNext(), eqPatcher);
    EXPECT_EQ(eqPatcher->getNext(), channel->getPostSplitterPatcher());
    EXPECT_EQ(channel->getPostSplitterPatcher()->getPrevious(), eqPatcher);

    // Behind the fader the equaliser filters the faded signal: the fader's gain and the band's
    // response multiply.
    startGraph();
    channel->setVolume(0.25f);
    setBand(eq, 2, 8, 12.0f, 1500.0f, 0.1f);
    const double expected = 0.25 * analyticMagnitude(*eq->getBand(2), 1500.0);
    EXPECT_NEAR(measuredMagnitude(1500.0, 64), expected, expected * 0.002);

    channel->setEqPosition(1);
    EXPECT_EQ(channel->getInputSplitterPatcher()->getNext(), eqPatcher);
    EXPECT_EQ(eqPatcher->getNext(), channel->getPreSplitterPatcher());
    EXPECT_EQ(channel->getPreSplitterPatcher()->getNext(), channel->getPostSplitterPatcher());
    // Gain and filter are both linear, so their order makes no difference to the level, and the
    // same expected value holds after the move back.
    EXPECT_NEAR(measuredMagnitude(1500.0, 64), expected, expected * 0.002);
}

TEST_F(ChannelEqTest, AMixerChannelRunsItsEqualiser)
{
    auto mixerChannel = IPtr<VSTAudioChannel>::adopt(new VSTAudioChannel("Audio 01", nullptr, nullptr));
    // The channel made its unit itself.
    EXPECT_FALSE(mixerChannel->createProcessUnit());
    // This reference lets the unit outlive its mixer channel at the end of the test. The equaliser
    // below is a bare pointer and must not be used after that.
    IPtr<VstProcessChannel> unit(mixerChannel->getProcessUnit());
    ASSERT_NE(unit, nullptr);
    VstOpEQ* eq = mixerChannel->getEqualiser();
    ASSERT_NE(eq, nullptr);
    ASSERT_NE(unit->getEqPatcher(), nullptr);
    EXPECT_EQ(unit->getEqPatcher()->getOperator(), eq);
    adoptChannel(unit, tone(3000.0), outputBus());
    startGraph();
    setBand(eq, 2, 8, 9.0f, 3000.0f, 0.2f);
    const double expected = analyticMagnitude(*eq->getBand(2), 3000.0);
    // Makes sure the band boosts clearly; with a response near 1 the next check would pass even if
    // the equaliser were never run.
    EXPECT_GT(expected, 2.0);
    EXPECT_NEAR(measuredMagnitude(3000.0, 64), expected, expected * 0.002);
    root_->stopProcessing();
    root_->removeChild(unit);
    channels_.clear();
    // The mixer channel goes first: the unit that outlives it keeps no equaliser.
    mixerChannel = nullptr;
    EXPECT_EQ(unit->getEqPatcher(), nullptr);
}

TEST_F(ChannelEqTest, PositionsOutsideTheInsertFolderChangeNothing)
{
    IPtr<ASlotFolder> inserts = insertFolder(2, 1);
    IPtr<VstOpEQ> eq = makeEq();
    VstProcessChannel* channel = addEqChannel(tone(1000.0), inserts, eq);
    VstOpPatcher* eqPatcher = channel->getEqPatcher();
    ASSERT_NE(eqPatcher, nullptr);
    // With two slots the places are 0 to 2. The nearest values outside and the largest integer,
    // which would overflow if one were added to it, must all leave the position at 1.
    for (int32_t index : {-1, 3, 1000000000, INT32_MAX}) {
        channel->setEqPosition(index);
        EXPECT_EQ(channel->getEqPosition(), 1) << index;
        EXPECT_EQ(eqPatcher->getNext(), channel->getPreSplitterPatcher()) << index;
    }
    // The anchor of a place beyond the folder is the one after its last slot.
    EXPECT_EQ(channel->insertAnchorFor(INT32_MAX), channel->getPreSplitterPatcher());
    // The slot count itself is still a valid place, behind the last slot, and therefore behind the
    // fader here.
    channel->setEqPosition(2);
    EXPECT_EQ(channel->getEqPosition(), 2);
    EXPECT_EQ(eqPatcher->getPrevious(), channel->getPreSplitterPatcher());
}

// A panner in the test's hands that adds its left channel into its right, in place.
class LeftIntoRight : public VstOperator
{
public:
    LeftIntoRight()
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        setInputArrangement(0, &stereo);
        setOutputArrangement(0, &stereo);
    }
    bool process() override
    {
        float* const* in = getInputs(0);
        float* const* out = getOutputs(0);
        for (int32_t i = 0; i < blockFrames_; ++i) {
            // Input and output may be the same buffers: left is written back unchanged before
            // right adds it. Whatever the right buffer still held is added too, which makes stale
            // samples audible.
            out[0][i] = in[0][i];
            out[1][i] = in[1][i] + in[0][i];
        }
        return true;
    }
};

// With its right input taken off, the equaliser writes its right output into a buffer of its own
// (it does not work in place): with every band off its block still runs, clearing that buffer,
// which the operators after it reuse, so the right side holds each block's left alone.
TEST_F(ChannelEqTest, AnEqualiserNotInPlaceRunsItsBlockWithEveryBandOff)
{
    IPtr<ASlotFolder> inserts = insertFolder(0, 0);
    IPtr<VstOpEQ> eq = makeEq();
    auto panner = IPtr<LeftIntoRight>::adopt(new LeftIntoRight());
    auto channel = IPtr<VstProcessChannel>::adopt(
        new VstProcessChannel(nullptr, inserts, nullptr, eq, panner, false, false, nullptr, nullptr));
    adoptChannel(channel, testing::sine(0), outputBus());
    startGraph();
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    VstOpPatcher::RouteList* right = channel->getInputSplitterPatcher()->getOutputRoutes(stereo.getSpeakerType(1));
    ASSERT_NE(right, nullptr);
    right->clear();
    // The route list was edited directly, so the channel has to be told to apply the change to its
    // links.
    channel->applyPatcherChange(channel->getEqPatcher());
    ASSERT_FALSE(eq->worksInPlace());
    // No band was ever set. This and the check above secure the situation under test before blocks
    // run.
    ASSERT_TRUE(eq->filtersNothing());
    for (int64_t b = 0; b < 6; ++b) {
        ASSERT_TRUE(runBlock(b));
        const float* const* out = outputBus()->getOutputs(0);
        for (int32_t i = 0; i < kChannelFrames; ++i) {
            const float left = testing::sineSample(b * kChannelFrames + i, 0);
            ASSERT_EQ(out[0][i], left) << "block " << b << " frame " << i;
            // If the right buffer were not cleared, block 1 would hold the left of block 0 plus
            // its own.
            ASSERT_EQ(out[1][i], left) << "block " << b << " frame " << i;
        }
    }
}

TEST_F(ChannelEqTest, WorkersRenderTheSameBitsWithoutAllocating)
{
    auto render = [this](const std::vector<int32_t>& workers) {
        std::vector<IPtr<ASlotFolder>> folders;
        for (int32_t c = 0; c < 8; ++c) {
            folders.push_back(insertFolder(2, 1));
            IPtr<VstOpEQ> eq = makeEq();
            addEqChannel(testing::sine(c), folders.back(), eq, 0.125f * float(c + 1));
        }
        startGraph(workers);
        // The index fits because every render clears the list at its end, so entry c belongs to
        // channel c. Band, gain and frequency differ per channel: channel 0 gets -4 at 500,
        // channel 7 gets 3 at 2600.
        for (int32_t c = 0; c < 8; ++c)
            setBand(eqs_[size_t(c)], c % 4, 8, float(c) - 4.0f, 500.0f + 300.0f * float(c), 0.2f);
        RealtimeAllocationGuard::reset();
        std::vector<float> heard;
        for (int64_t b = 0; b < 16; ++b) {
            EXPECT_TRUE(runBlock(b));
            const float* const* out = outputBus()->getOutputs(0);
            for (int32_t c = 0; c < 2; ++c)
                heard.insert(heard.end(), out[c], out[c] + kChannelFrames);
        }
        root_->stopProcessing();
        EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
        // Back to no workers, so that the next render starts from the same state as the first.
        root_->createWorkers({});
        for (auto& channel : channels_)
            root_->removeChild(channel);
        channels_.clear();
        sources_.clear();
        eqs_.clear();
        return heard;
    };
    const std::vector<float> single = render({});
    const std::vector<float> spread = render(someWorkers());
    // Equal bits require that the bus sums its channels in an order that does not depend on which
    // worker finishes first, since float sums change with their order.
    ASSERT_NO_FATAL_FAILURE(testing::expectSameSamples(single, spread));
    // Each block adds 64 left and then 64 right samples, so this is frame 7 of the left side in
    // block 6. It rules out two equal but silent renderings.
    EXPECT_NE(single[kChannelFrames * 2 * 6 + 7], 0.0f);
}

} // namespace
} // namespace vorn
