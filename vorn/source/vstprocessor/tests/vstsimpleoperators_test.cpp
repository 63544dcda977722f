// Tests of the simple operators: gain with peaks, splitter, merger, delay lines and the bypass
// of an effect with its latency and aliased buffers.
#include "vstprocessor/vstopdelay.h"
#include "vstprocessor/vstopgainvu.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vorn {
namespace {

// Binds plain float arrays to the channels of single operators, runs process() by hand and checks
// the samples that come out. A binding names bus, channel, buffer and an active flag: an inactive
// input counts as silence whatever its buffer holds, and an inactive output is left untouched.
// Buffers are often prefilled with 9, so that a cleared channel and an untouched one can be told
// apart. Each operator gets its block size, rate and slot count before it processes, and a bypass
// also needs prepareBuffers after its effect's bindings are made.
constexpr int32_t kL = 1;
constexpr int32_t kR = 2;
constexpr int32_t kC = 3;

// Adds the speakers in the order of the list. The bypass test relies on this when it puts R before
// L.
ASpeakerArrangement speakers(std::initializer_list<int32_t> types)
{
    ASpeakerArrangement arrangement;
    for (int32_t type : types)
        arrangement.addSpeaker(type);
    return arrangement;
}

using Block = std::vector<float>;

// Supplies the shared buffers, the primitives and a pool to each test, and owns the sample buffers
// that the operators only point to.
class SimpleOperatorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(64));
        installOptAudioprimitives();
        pool_ = IPtr<ABufferPool>::adopt(new ABufferPool());
    }
    void TearDown() override
    {
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
    }

    // A buffer of the test, kept until the test ends.
    float* buffer(int32_t frames, float value)
    {
        blocks_.emplace_back(static_cast<size_t>(frames), value);
        return blocks_.back().data();
    }

    // Gives an operator a ramp as long as its block and a single slot, so that its bindings need
    // no slot of their own.
    void setUp(VstOperator* op, int32_t frames)
    {
        op->setBlockSize(frames, frames);
        op->setSampleRate(48000.0);
        op->setSlotCount(1);
    }

    IPtr<ABufferPool> pool_;
    // When the outer vector grows, the inner ones are moved and their storage stays where it is,
    // so pointers handed out earlier remain valid.
    std::vector<Block> blocks_;
};

// Covers three channels in one operator: one in place, one from buffer to buffer and one with an
// inactive input. The first pass runs at unity gain, the second at 0.5 with metering.
TEST_F(SimpleOperatorsTest, GainCopiesOnlyWhereNeededAndMetersPeaks)
{
    auto gain = IPtr<VstOpGainVu>::adopt(new VstOpGainVu("gain"));
    ASpeakerArrangement lr = speakers({kL, kR});
    ASpeakerArrangement c = speakers({kC});
    ASSERT_TRUE(gain->setArrangements(&lr, &c));
    // Two channels of the first arrangement and one of the second, numbered through as 0 to 2.
    EXPECT_EQ(gain->getInputChannels(), 3);
    setUp(gain, 8);
    float* same = buffer(8, 0.5f);
    float* in = buffer(8, -0.8f);
    float* out = buffer(8, 9.0f);
    float* silentOut = buffer(8, 9.0f);
    gain->setInputBinding(0, 0, same, 1);
    gain->setOutputBinding(0, 0, same, 1);
    gain->setInputBinding(0, 1, in, 1);
    gain->setOutputBinding(0, 1, out, 1);
    // The buffer holds -0.8 but is flagged inactive, so output 2 must be cleared and not copied.
    gain->setInputBinding(0, 2, in, 0);
    gain->setOutputBinding(0, 2, silentOut, 1);

    ASSERT_TRUE(gain->process());
    EXPECT_EQ(same[0], 0.5f);
    EXPECT_EQ(out[7], -0.8f);
    EXPECT_EQ(silentOut[3], 0.0f);

    gain->gain = 0.5f;
    gain->setMetering(true);
    // Filled again because the first pass left zeros, which would hide a missing clear.
    std::fill(silentOut, silentOut + 8, 9.0f);
    ASSERT_TRUE(gain->process());
    EXPECT_EQ(same[0], 0.25f);
    EXPECT_EQ(out[7], -0.4f);
    EXPECT_EQ(silentOut[3], 0.0f);
    // Peaks are absolute values after the gain: -0.8 * 0.5 gives 0.4. The inactive channel reads
    // 0.
    EXPECT_EQ(gain->getPeaks()[1], 0.4f);
    EXPECT_EQ(gain->getPeaks()[2], 0.0f);
    gain->setMetering(false);
    // Switching metering off also clears the peaks, with no further block needed.
    EXPECT_EQ(gain->getPeaks()[1], 0.0f);
}

// The splitter copies one input to each active output; the merger adds two inputs into one output.
TEST_F(SimpleOperatorsTest, SplitterFeedsActiveOutputsAndMergerSums)
{
    ASpeakerArrangement three = speakers({kL, kR, kC});
    auto split = IPtr<VstOpSplitter>::adopt(new VstOpSplitter("split", &three));
    EXPECT_EQ(split->getInputChannels(), 1);
    setUp(split, 4);
    float* in = buffer(4, 0.3f);
    std::array<float*, 3> outs{buffer(4, 9.0f), buffer(4, 9.0f), buffer(4, 9.0f)};
    split->setInputBinding(0, 0, in, 0);
    // Only the middle output is inactive; its 9 must survive both passes.
    for (int32_t k = 0; k < 3; ++k)
        split->setOutputBinding(0, k, outs[static_cast<size_t>(k)], k == 1 ? 0 : 1);
    ASSERT_TRUE(split->process());
    // The input holds 0.3 but is inactive, so active outputs are cleared.
    EXPECT_EQ(outs[0][0], 0.0f);
    EXPECT_EQ(outs[1][0], 9.0f);
    EXPECT_EQ(outs[2][3], 0.0f);
    split->setInputBinding(0, 0, in, 1);
    ASSERT_TRUE(split->process());
    EXPECT_EQ(outs[0][0], 0.3f);
    EXPECT_EQ(outs[1][0], 9.0f);
    EXPECT_EQ(outs[2][3], 0.3f);

    auto merge = IPtr<VstOpMerger>::adopt(new VstOpMerger("merge"));
    EXPECT_EQ(merge->getInputChannels(), 2);
    setUp(merge, 4);
    float* a = buffer(4, 0.25f);
    float* b = buffer(4, 0.5f);
    merge->setInputBinding(0, 0, a, 1);
    merge->setInputBinding(0, 1, b, 1);
    // The output is the first input's own buffer, so the sum is made in place: 0.25 + 0.5 = 0.75.
    merge->setOutputBinding(0, 0, a, 1);
    ASSERT_TRUE(merge->process());
    EXPECT_EQ(a[2], 0.75f);
    merge->setInputBinding(0, 0, a, 0);
    merge->setInputBinding(0, 1, b, 0);
    ASSERT_TRUE(merge->process());
    // With both inputs inactive the earlier 0.75 is replaced by silence.
    EXPECT_EQ(a[2], 0.0f);
    // An inactive output is not even cleared: b keeps its 0.5.
    merge->setOutputBinding(0, 0, b, 0);
    ASSERT_TRUE(merge->process());
    EXPECT_EQ(b[2], 0.5f);
}

// A delay of 3 with blocks of 4 makes each block start with the last three samples of the one
// before.
TEST_F(SimpleOperatorsTest, DelayLagsByItsLengthAcrossBlocks)
{
    ASpeakerArrangement mono = speakers({ASpeakerProperty::kMono});
    auto delay = IPtr<VstOpDelay>::adopt(new VstOpDelay("d", &mono, 3, 4));
    setUp(delay, 4);
    EXPECT_EQ(delay->getLatencySamples(), 3);
    float* in = buffer(4, 0.0f);
    float* out = buffer(4, 0.0f);
    delay->setInputBinding(0, 0, in, 1);
    delay->setOutputBinding(0, 0, out, 1);
    // Returns a copy of the output, so a later run cannot change an earlier result. Each call must
    // pass 4 samples, the size of the buffer.
    auto run = [&](std::initializer_list<float> samples) {
        std::copy(samples.begin(), samples.end(), in);
        delay->process();
        return Block(out, out + 4);
    };
    EXPECT_EQ(run({1, 2, 3, 4}), (Block{0, 0, 0, 1}));
    EXPECT_EQ(run({5, 6, 7, 8}), (Block{2, 3, 4, 5}));
    // The same delay keeps the line; stop clears it.
    delay->setDelay(3);
    EXPECT_EQ(run({9, 10, 11, 12}), (Block{6, 7, 8, 9}));
    delay->stop();
    // Without the clearing, 10, 11 and 12 would come out before 13.
    EXPECT_EQ(run({13, 14, 15, 16}), (Block{0, 0, 0, 13}));
    // In place, over many blocks, with a delay longer than the block.
    delay->setDelay(6);
    // Input and output now share a buffer, so the line must take each sample before it is
    // overwritten.
    delay->setOutputBinding(0, 0, in, 1);
    std::vector<float> heard;
    for (int32_t b = 0; b < 5; ++b) {
        for (int32_t i = 0; i < 4; ++i)
            in[i] = static_cast<float>(b * 4 + i + 1);
        delay->process();
        heard.insert(heard.end(), in, in + 4);
    }
    // The input counts up from 1, so index 6 must hold 1 and index i must hold i - 5. The first 6
    // samples are not checked.
    for (size_t i = 6; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], static_cast<float>(i - 5)) << i;

    delay->addChannel();
    EXPECT_EQ(delay->getInputChannels(), 2);
    auto plain = IPtr<VstOpDelay>::adopt(new VstOpDelay());
    // A delay built without an arrangement has no lines to allocate and reports false.
    EXPECT_FALSE(plain->reallocate());
}

// A length that is too large ends as a delay of 0, both from the constructor and from setDelay,
// and only setDelay can report it by its result.
TEST_F(SimpleOperatorsTest, ADelayBeyondTheLatencyBoundPassesItsInputThroughAndSaysSo)
{
    ASpeakerArrangement mono = speakers({ASpeakerProperty::kMono});
    // The largest int32_t, which overflows if anything is added to it, and the smallest length
    // above the bound.
    for (int32_t length : {INT32_MAX, kMaxLatencySamples + 1}) {
        auto delay = IPtr<VstOpDelay>::adopt(new VstOpDelay("d", &mono, length, 4));
        setUp(delay, 4);
        EXPECT_EQ(delay->getDelay(), 0) << length;
        EXPECT_EQ(delay->getLatencySamples(), 0) << length;
        float* in = buffer(4, 0.0f);
        float* out = buffer(4, 0.0f);
        delay->setInputBinding(0, 0, in, 1);
        delay->setOutputBinding(0, 0, out, 1);
        std::copy_n(std::array<float, 4>{1, 2, 3, 4}.begin(), 4, in);
        ASSERT_TRUE(delay->process());
        EXPECT_EQ(Block(out, out + 4), (Block{1, 2, 3, 4})) << length;
        EXPECT_FALSE(delay->setDelay(length)) << length;
        EXPECT_EQ(delay->getDelay(), 0) << length;
        // A delay within the bound is had again, up to the bound itself.
        EXPECT_TRUE(delay->setDelay(1));
        ASSERT_TRUE(delay->process());
        // The new line starts empty: the first sample is 0, not the 4 that ended the previous
        // block.
        EXPECT_EQ(Block(out, out + 4), (Block{0, 1, 2, 3})) << length;
        EXPECT_TRUE(delay->setDelay(kMaxLatencySamples));
        EXPECT_EQ(delay->getLatencySamples(), kMaxLatencySamples);
    }
}

// Without lines a delay beyond the bound is refused too, and the latency reported stays one the
// graph can compensate.
TEST_F(SimpleOperatorsTest, ADelayWithoutLinesRefusesALengthBeyondTheLatencyBound)
{
    for (int32_t length : {INT32_MAX, kMaxLatencySamples + 1}) {
        auto delay = IPtr<VstOpDelay>::adopt(new VstOpDelay());
        // The largest accepted length is set first, so the zeros below show that a refusal drops
        // the earlier delay instead of keeping it.
        EXPECT_TRUE(delay->setDelay(kMaxLatencySamples));
        EXPECT_EQ(delay->getLatencySamples(), kMaxLatencySamples);
        EXPECT_FALSE(delay->setDelay(length)) << length;
        EXPECT_EQ(delay->getDelay(), 0) << length;
        EXPECT_EQ(delay->getLatencySamples(), 0) << length;
    }
}

// An effect with a latency and its own buffer tables.
class LatentEffect : public VstOperator
{
public:
    int32_t getLatencySamples() override { return latency; }
    // Tests change this directly. A bypass that already exists takes up the new value when it
    // resumes.
    int32_t latency = 0;
};

// First checks how the bypass builds and drops its delay, then how it routes channels when the
// effect's outputs lie on each other's input buffers.
TEST_F(SimpleOperatorsTest, BypassFollowsTheEffectsLatencyAndPassesAliasedChannels)
{
    auto effect = IPtr<LatentEffect>::adopt(new LatentEffect());
    ASpeakerArrangement lr = speakers({kL, kR});
    ASpeakerArrangement rlc = speakers({kR, kL, kC});
    effect->setInputArrangement(0, &lr);
    effect->setOutputArrangement(0, &rlc);
    setUp(effect, 4);
    // Set before the bypass is made, as its constructor already reads the latency.
    effect->latency = 64;
    auto bypass = IPtr<VstOpBypass>::adopt(new VstOpBypass("bypass", effect));
    // L and R exist on both sides, C only in the output. The bypass lists the common speakers
    // first, in the input's order, so its outputs run L, R, C although the effect's run R, L, C.
    EXPECT_EQ(bypass->getCommonChannels(), 2);
    EXPECT_EQ(bypass->getOutputArrangement(0)->getSpeakerType(0), kL);
    EXPECT_EQ(bypass->getOutputArrangement(0)->getSpeakerType(2), kC);
    ASSERT_NE(bypass->getDelayOperator(), nullptr);
    EXPECT_STREQ(bypass->getDelayOperator()->getName().text8(), "bypass delay");
    EXPECT_EQ(bypass->getDelayOperator()->getDelay(), 64);
    EXPECT_EQ(bypass->countChildren(), 1);
    effect->latency = 0;
    // With no latency left the delay goes, and so does its place among the children.
    bypass->resume();
    EXPECT_EQ(bypass->getDelayOperator(), nullptr);
    EXPECT_EQ(bypass->countChildren(), 0);

    // Output L is input R's buffer and output R is input L's: each input still reaches its own
    // output; the centre, which the input lacks, is cleared.
    float* left = buffer(4, 0.25f);
    float* right = buffer(4, 0.5f);
    float* centre = buffer(4, 9.0f);
    effect->setInputBinding(0, 0, left, 1);
    effect->setInputBinding(0, 1, right, 1);
    effect->setOutputBinding(0, 0, left, 1);
    effect->setOutputBinding(0, 1, right, 1);
    effect->setOutputBinding(0, 2, centre, 1);
    setUp(bypass, 4);
    // Comes after the effect's bindings, since the bypass takes its buffers from the effect's
    // tables. The effect's channel 1 is L, so the bypass's output 0 becomes the buffer named
    // right.
    ASSERT_TRUE(bypass->prepareBuffers(pool_));
    EXPECT_EQ(bypass->getOutputs(0)[0], right);
    EXPECT_EQ(bypass->getOutputs(0)[1], left);
    ASSERT_TRUE(bypass->process());
    // The two values have changed places. Copying L straight across would overwrite the 0.5 in
    // right before it was read, leaving 0.25 in both.
    EXPECT_EQ(right[0], 0.25f);
    EXPECT_EQ(left[0], 0.5f);
    EXPECT_EQ(centre[3], 0.0f);
}

// A mono effect of that latency working in place on the buffer of 4 frames.
class SimpleOperatorsBypassTest : public SimpleOperatorsTest
{
protected:
    // The latency is in place before the effect is returned, so a bypass built on it starts with a
    // delay of that length.
    IPtr<LatentEffect> monoInPlace(int32_t latency, float* io)
    {
        auto effect = IPtr<LatentEffect>::adopt(new LatentEffect());
        ASpeakerArrangement mono = speakers({ASpeakerProperty::kMono});
        effect->setInputArrangement(0, &mono);
        effect->setOutputArrangement(0, &mono);
        setUp(effect, 4);
        effect->latency = latency;
        effect->setInputBinding(0, 0, io, 1);
        effect->setOutputBinding(0, 0, io, 1);
        return effect;
    }
};

// A latency of 2 turns 1, 2, 3, 4 into 0, 0, 1, 2 within one buffer.
TEST_F(SimpleOperatorsBypassTest, BypassDelaysTheCommonChannelsInPlace)
{
    float* io = buffer(4, 0.0f);
    IPtr<LatentEffect> effect = monoInPlace(2, io);
    auto bypass = IPtr<VstOpBypass>::adopt(new VstOpBypass("bypass", effect));
    setUp(bypass, 4);
    ASSERT_TRUE(bypass->prepareBuffers(pool_));
    std::copy_n(std::array<float, 4>{1, 2, 3, 4}.begin(), 4, io);
    bypass->process();
    EXPECT_EQ(Block(io, io + 4), (Block{0, 0, 1, 2}));
    auto copy = IPtr<VstOpBypass>::adopt(static_cast<VstOpBypass*>(bypass->clone()));
    ASSERT_NE(copy->getDelayOperator(), nullptr);
    // A clone needs a delay of its own; with a shared one the two bypasses would mix their samples
    // in the same line.
    EXPECT_NE(copy->getDelayOperator(), bypass->getDelayOperator());
    EXPECT_EQ(copy->countChildren(), 1);
}

// An effect's input on the silence buffer (a producer of no frames): the bypass's delay writes
// a buffer of the pool, never the silence buffer, and the delayed silence reaches the output.
TEST_F(SimpleOperatorsBypassTest, TheBypassDelaysAnInputOnTheSilenceBufferElsewhere)
{
    // This buffer is shared across the process, so a single write to it would be heard by every
    // other reader.
    float* silence = VstProcessRoot::getSilenceBuffer();
    float* out = buffer(4, 7.0f);
    IPtr<LatentEffect> effect = monoInPlace(2, out);
    // Only the input moves to the silence buffer; the output stays on out. The input is flagged
    // active, so it takes the path through the delay.
    effect->setInputBinding(0, 0, silence, 1);
    auto bypass = IPtr<VstOpBypass>::adopt(new VstOpBypass("bypass", effect));
    setUp(bypass, 4);
    ASSERT_TRUE(bypass->prepareBuffers(pool_));
    VstOpDelay* delay = bypass->getDelayOperator();
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->getInputs(0)[0], silence);
    EXPECT_NE(delay->getOutputs(0)[0], silence);
    // The bypass reads the delay's output as its own input, so the effect's input buffer is never
    // a target.
    EXPECT_EQ(bypass->getInputs(0)[0], delay->getOutputs(0)[0]);
    ASSERT_TRUE(bypass->process());
    // The 7s are gone, which shows that the delayed silence was really written.
    EXPECT_EQ(Block(out, out + 4), (Block{0, 0, 0, 0}));
    EXPECT_EQ(Block(silence, silence + 4), (Block{0, 0, 0, 0}));
}

// The bypass's latency is the delay it holds: a delay it cannot have leaves its common channels
// undelayed, and its latency says so.
TEST_F(SimpleOperatorsBypassTest, TheBypassReportsTheDelayItHolds)
{
    float* io = buffer(4, 0.0f);
    IPtr<LatentEffect> effect = monoInPlace(2, io);
    auto bypass = IPtr<VstOpBypass>::adopt(new VstOpBypass("bypass", effect));
    EXPECT_EQ(bypass->getLatencySamples(), 2);
    bypass->setBypassDelay(kMaxLatencySamples + 1);
    // The refused length leaves 0 at once, before any buffers are prepared, so the reported
    // latency matches the undelayed samples below.
    EXPECT_EQ(bypass->getLatencySamples(), 0);
    setUp(bypass, 4);
    ASSERT_TRUE(bypass->prepareBuffers(pool_));
    std::copy_n(std::array<float, 4>{1, 2, 3, 4}.begin(), 4, io);
    ASSERT_TRUE(bypass->process());
    EXPECT_EQ(Block(io, io + 4), (Block{1, 2, 3, 4}));
    // The effect's latency is had again when the bypass resumes.
    bypass->resume();
    EXPECT_EQ(bypass->getLatencySamples(), 2);
    auto copy = IPtr<VstOpBypass>::adopt(static_cast<VstOpBypass*>(bypass->clone()));
    // The clone takes over the latency restored by the resume, not the refused one.
    EXPECT_EQ(copy->getLatencySamples(), 2);
    bypass->setBypassDelay(0);
    EXPECT_EQ(bypass->getLatencySamples(), 0);
}

// A latency claimed by the effect is limited to the bound, whereas setBypassDelay with a length
// above the bound falls back to 0.
TEST_F(SimpleOperatorsBypassTest, TheBypassOfAnEffectClaimingTheLargestLatencyDelaysByTheBound)
{
    float* io = buffer(4, 0.0f);
    IPtr<LatentEffect> effect = monoInPlace(INT32_MAX, io);
    auto bypass = IPtr<VstOpBypass>::adopt(new VstOpBypass("bypass", effect));
    ASSERT_NE(bypass->getDelayOperator(), nullptr);
    VstOpDelay* delay = bypass->getDelayOperator();
    EXPECT_EQ(delay->getDelay(), kMaxLatencySamples);
    setUp(bypass, 4);
    bypass->resume();
    // The limited value is what gets compared. Comparing the raw claim with the delay held would
    // differ each time and rebuild the delay at every resume, losing its contents.
    EXPECT_EQ(bypass->getDelayOperator(), delay) << "the same bound latency keeps the delay";
    ASSERT_TRUE(bypass->prepareBuffers(pool_));
    std::copy_n(std::array<float, 4>{1, 2, 3, 4}.begin(), 4, io);
    ASSERT_TRUE(bypass->process());
    // The delay is far longer than these 4 frames, so only the empty start of the line is heard.
    EXPECT_EQ(Block(io, io + 4), (Block{0, 0, 0, 0}));
}

} // namespace
} // namespace vorn
