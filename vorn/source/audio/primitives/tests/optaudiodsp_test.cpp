// Tests of the biquad section: the alternating offset, state hand-over between calls, in-place
// use, the impulse response, and the variants against one another.
#include "audio/primitives/optaudiodsp.h"

#include "audio/primitives/tests/primitivevariants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace vorn {
namespace {

using testing::awkwardSamples;
using testing::sameBits;

// The deleter goes through release(), the same way out that the tests expect of an instance from
// createFor.
struct Released
{
    void operator()(OptAudioDSP* p) const { p->release(); }
};
using Dsp = std::unique_ptr<OptAudioDSP, Released>;

// The generic variant comes first and the SSE2 one last. The comparison of variants further down
// relies on these positions when it indexes its results.
std::vector<Dsp> allVariants()
{
    std::vector<Dsp> variants;
    variants.emplace_back(new OptAudioDSPGeneric);
    variants.emplace_back(new OptAudioDSPPIII(new OptAudioDSPGeneric));
    variants.emplace_back(new OptAudioDSPPIV(new OptAudioDSPGeneric));
    return variants;
}

// These are the last two inputs and outputs, with 1 the most recent. The filter updates them in
// place, so passing the same State again continues the signal.
struct State
{
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

TEST(OptAudioDSP, TheChoiceTestsTheInvalidOperationFlag)
{
    const uint32_t sse = CpuInfo::kEdxFxsr | CpuInfo::kEdxSse | CpuInfo::kEdxSse2;
    struct Case { uint32_t edx; uint32_t mxcsr; int32_t level; };
    // With all three feature bits, 0x1F80 gives the lower level, while 0x1F81, which differs just
    // in bit 0, and 0 give the higher one. With SSE alone even 0x1F81 does not lift the choice
    // above kLevelPIII.
    const Case cases[] = {{sse, 0x1F80, kLevelPIII}, {sse, 0x1F81, kLevelPIV}, {sse, 0, kLevelPIV},
                          {CpuInfo::kEdxSse, 0x1F81, kLevelPIII}, {0, 0, kLevelGeneric}};
    for (const Case& c : cases) {
        Dsp dsp(OptAudioDSP::createFor(CpuInfo(0, c.edx), c.mxcsr));
        EXPECT_EQ(dsp->processorLevel(), c.level) << c.edx << " " << c.mxcsr;
        EXPECT_EQ(dsp->reserved(), 0);
    }
    EXPECT_EQ(OptAudioDSP::kOffset, 1e-9f);
    uint32_t bits;
    // The bits are copied out to pin the exact float, since the offset is part of the output that
    // other tests compare bit for bit.
    std::memcpy(&bits, &OptAudioDSP::kOffset, 4);
    EXPECT_EQ(bits, 0x3089705Fu);
    installOptAudioDSP();
    // The second install finds an instance already in place, and the second release below finds
    // none; both have to cope.
    installOptAudioDSP();
    ASSERT_NE(gOptAudioDSP, nullptr);
    releaseOptAudioDSP();
    releaseOptAudioDSP();
    EXPECT_EQ(gOptAudioDSP, nullptr);
}

TEST(OptAudioDSP, SilenceBecomesTheAlternatingOffset)
{
    for (auto& v : allVariants()) {
        float silence[4] = {}, out[4];
        State s;
        // With b0 = 1 and the other coefficients 0 the filter passes its input through, so silence
        // leaves nothing but the offset.
        v->biquad(4, silence, out, 1.0f, 0, 0, 0, 0, s.x1, s.x2, s.y1, s.y2);
        const float expected[4] = {1e-9f, -1e-9f, 1e-9f, -1e-9f};
        EXPECT_TRUE(sameBits(out, expected, 4)) << v->processorLevel();
        EXPECT_EQ(s.x1, 0.0f);
        EXPECT_EQ(s.x2, 0.0f);
        // The variants differ in what they remember. The others keep the outputs with the offset
        // added, so it enters the feedback, while the kLevelPIV one keeps them without it.
        if (v->processorLevel() != kLevelPIV) {
            EXPECT_EQ(s.y1, -1e-9f);
            EXPECT_EQ(s.y2, 1e-9f);
        } else {
            EXPECT_EQ(s.y1, 0.0f);
        }
        float odd[3] = {}, oddOut[3];
        v->biquad(3, odd, oddOut, 1.0f, 0, 0, 0, 0, s.x1, s.x2, s.y1, s.y2);
        // The alternation starts afresh with plus on each call, so the third and last sample of an
        // odd run is positive.
        EXPECT_EQ(oddOut[2], 1e-9f);
        // Lengths 2 and 6 leave a pair over after groups of four, and that pair must carry on the
        // same alternation.
        for (int32_t n : {2, 6}) {
            std::vector<float> zeros(static_cast<size_t>(n), 0.0f), o(static_cast<size_t>(n));
            State fresh;
            v->biquad(n, zeros.data(), o.data(), 1.0f, 0, 0, 0, 0, fresh.x1, fresh.x2, fresh.y1, fresh.y2);
            EXPECT_EQ(o[size_t(n - 2)], 1e-9f);
            EXPECT_EQ(o[size_t(n - 1)], -1e-9f);
        }
        State untouched{1, 2, 3, 4};
        // A count of 0 must leave the state as it was, even with coefficients that are not zero.
        v->biquad(0, silence, out, 1.0f, 0.5f, 0, 0.1f, 0, untouched.x1, untouched.x2, untouched.y1, untouched.y2);
        EXPECT_EQ(untouched.y2, 4.0f);
    }
}

TEST(OptAudioDSP, AnImpulseDecaysByTheFeedback)
{
    for (auto& v : allVariants()) {
        float impulse[8] = {1, 0, 0, 0, 0, 0, 0, 0}, out[8];
        State s;
        // The feedback terms are subtracted, so a1 = -0.5 adds half of the previous output and the
        // impulse gives 1, 0.5, 0.25 and so on. An offset in the feedback adds up to at most 1e-9
        // * (1 + 1/2 + 1/4 + ...) = 2e-9, within the tolerance of 4e-9.
        v->biquad(8, impulse, out, 1.0f, 0, 0, -0.5f, 0, s.x1, s.x2, s.y1, s.y2);
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_NEAR(out[i], std::ldexp(1.0, -i), 4e-9) << i;
    }
}

TEST(OptAudioDSP, EvenSplitsInPlaceAndCopiesGiveTheSameSamples)
{
    const float b0 = 0.2f, b1 = 0.35f, b2 = 0.2f, a1 = -0.6f, a2 = 0.15f;
    for (auto& v : allVariants()) {
        const std::vector<float> input = awkwardSamples(40, 4);
        std::vector<float> whole(40), split(40), inPlace = input;
        State a, b, c;
        v->biquad(40, input.data(), whole.data(), b0, b1, b2, a1, a2, a.x1, a.x2, a.y1, a.y2);
        // The split falls after 16 samples, an even number, because each call restarts the offset
        // with plus. An odd split would flip its sign for the rest of the signal and the bits
        // would differ.
        v->biquad(16, input.data(), split.data(), b0, b1, b2, a1, a2, b.x1, b.x2, b.y1, b.y2);
        v->biquad(24, input.data() + 16, split.data() + 16, b0, b1, b2, a1, a2, b.x1, b.x2, b.y1, b.y2);
        // Source and destination are the same buffer here, so each input has to be read before its
        // place is overwritten.
        v->biquad(40, inPlace.data(), inPlace.data(), b0, b1, b2, a1, a2, c.x1, c.x2, c.y1, c.y2);
        EXPECT_TRUE(sameBits(whole.data(), split.data(), 40)) << v->processorLevel();
        EXPECT_TRUE(sameBits(whole.data(), inPlace.data(), 40)) << v->processorLevel();
    }
}

TEST(OptAudioDSP, VariantsAgreeUpToTheOffsetInTheFeedback)
{
    const float b0 = 0.5f, b1 = -0.8f, b2 = 0.31f, a1 = -1.2f, a2 = 0.45f;
    auto variants = allVariants();
    for (int32_t count : {1, 2, 3, 7, 8, 9, 33}) {
        const std::vector<float> input = awkwardSamples(count, uint32_t(count));
        std::vector<std::vector<float>> outs;
        for (auto& v : variants) {
            std::vector<float> out(static_cast<size_t>(count));
            // Starting from a state that is not zero makes even a run of one sample depend on all
            // the history terms but y2.
            State s{0.1f, -0.2f, 0.05f, 0.0f};
            v->biquad(count, input.data(), out.data(), b0, b1, b2, a1, a2, s.x1, s.x2, s.y1, s.y2);
            outs.push_back(out);
        }
        // These two both feed the offset back and have to agree to the bit. The third does not, so
        // it is held to a tolerance that grows with the size of the sample.
        EXPECT_TRUE(sameBits(outs[0].data(), outs[1].data(), count)) << count;
        for (int32_t i = 0; i < count; ++i)
            EXPECT_NEAR(outs[2][size_t(i)], outs[0][size_t(i)], 1e-5f * (1.0f + std::fabs(outs[0][size_t(i)]))) << i;
    }
}

TEST(OptAudioDSP, TheStateNeverDecaysIntoDenormalsAfterTheSignalStops)
{
    // A resonant low-pass (poles at radius 0.99) rings down from an impulse, then runs on
    // silence for longer than its ring takes to fall below the smallest normal float.
    const float b0 = 0.0001f, b1 = 0.0002f, b2 = 0.0001f, a1 = -1.98f, a2 = 0.9801f;
    constexpr int32_t kBlock = 256;
    for (auto& v : allVariants()) {
        State s;
        std::vector<float> in(kBlock, 0.0f), out(kBlock);
        in[0] = 1.0f;
        int32_t denormals = 0;
        // The 64 blocks make 16384 samples, while 0.99^n falls below the smallest normal float at
        // roughly n = 8700.
        for (int32_t block = 0; block < 64; ++block) {
            v->biquad(kBlock, in.data(), out.data(), b0, b1, b2, a1, a2, s.x1, s.x2, s.y1, s.y2);
            // The impulse belongs to the first block alone; from here on the input is silence.
            in[0] = 0.0f;
            for (float x : {s.x1, s.x2, s.y1, s.y2})
                denormals += std::fpclassify(x) == FP_SUBNORMAL;
            for (float y : out)
                denormals += std::fpclassify(y) == FP_SUBNORMAL;
        }
        EXPECT_EQ(denormals, 0) << v->processorLevel();
    }
}

TEST(OptAudioDSP, TheSse2VariantsFlushOfItsStateChangesNoOutputSample)
{
    // The same resonant low-pass rung down past the smallest normal float, left on silence, then
    // fed tiny and normal signals again: every output sample has the bits of the recursion that
    // keeps its state as it falls, with the offset added afterwards.
    const float b0 = 0.0001f, b1 = 0.0002f, b2 = 0.0001f, a1 = -1.98f, a2 = 0.9801f;
    constexpr int32_t kBlock = 256;
    OptAudioDSPPIV dsp(new OptAudioDSPGeneric);
    State s;
    // This is the state of the reference recursion, kept apart from the one the filter updates and
    // never flushed.
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    std::vector<float> in(kBlock), out(kBlock);
    for (int32_t block = 0; block < 96; ++block) {
        for (int32_t i = 0; i < kBlock; ++i) {
            const float rising = block >= 80 ? float(i + 1) : 0.0f;
            // Block 0 holds the impulse, blocks 1 to 63 silence, blocks 64 to 79 values up to
            // 6e-37, and the last 16 blocks a ramp from 1 to 256.
            in[size_t(i)] = block == 0 && i == 0 ? 1.0f : block >= 64 && block < 80 ? 1e-37f * float(i % 7) : rising;
        }
        dsp.biquad(kBlock, in.data(), out.data(), b0, b1, b2, a1, a2, s.x1, s.x2, s.y1, s.y2);
        for (int32_t i = 0; i < kBlock; ++i) {
            const float x = in[size_t(i)];
            // The terms are summed in a fixed order because float addition is not associative, and
            // another order could change the last bit.
            const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            // The offset is added to the heard sample only, after y has gone into the history. At
            // 1e-9 it is so much larger than a state near the denormal range that dropping such a
            // state cannot change its bits.
            const float heard = (i & 1) ? y - OptAudioDSP::kOffset : y + OptAudioDSP::kOffset;
            ASSERT_TRUE(sameBits(&out[size_t(i)], &heard, 1)) << "block " << block << " sample " << i;
        }
    }
}

} // namespace
} // namespace vorn
