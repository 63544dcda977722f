// Tests of the channel splitter: the ramp rule, the own outputs, in-place use, many
// destinations, the two-gain pass, and the SSE variant against the scalar one at odd lengths and
// alignments.
#include "audio/primitives/optchannelsplitter.h"

#include "audio/primitives/tests/primitivevariants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::OffsetBuffer;
using testing::awkwardSamples;
using testing::sameBits;

// Lets a unique_ptr end a splitter through its release() call instead of delete. unique_ptr skips
// the deleter for a null pointer, so p needs no check here.
struct Released
{
    void operator()(OptChannelSplitter* p) const { p->release(); }
};
using Splitter = std::unique_ptr<OptChannelSplitter, Released>;

// Builds one splitter of each kind, the scalar one first and the SSE one second. The comparison of
// the two at the end relies on this order and on there being exactly two entries.
std::vector<Splitter> allVariants()
{
    std::vector<Splitter> variants;
    variants.emplace_back(new OptChannelSplitterGeneric);
    // The SSE variant is built around a scalar one of its own. No pointer to that inner object is
    // kept here, so nothing in the tests releases it separately.
    variants.emplace_back(new OptChannelSplitterPIII(new OptChannelSplitterGeneric));
    return variants;
}

// Chooses by hand-made feature words, so the result does not depend on the machine running the
// test: no bits must give the generic level, the SSE bit alone the PIII level.
TEST(OptChannelSplitter, TheChoiceFollowsTheFeatureBitsAndInstallsOnce)
{
    Splitter plain(OptChannelSplitter::createFor(CpuInfo(0, 0)));
    Splitter sse(OptChannelSplitter::createFor(CpuInfo(0, CpuInfo::kEdxSse)));
    EXPECT_EQ(plain->processorLevel(), kLevelGeneric);
    EXPECT_EQ(sse->processorLevel(), kLevelPIII);
    EXPECT_EQ(sse->reserved(), 0);
    // Two installs are matched by two releases, so the null pointer at the end is right whether or
    // not installs are counted. The test leaves the global pointer null behind it.
    installOptChannelSplitter();
    installOptChannelSplitter();
    ASSERT_NE(gOptChannelSplitter, nullptr);
    releaseOptChannelSplitter();
    releaseOptChannelSplitter();
    EXPECT_EQ(gOptChannelSplitter, nullptr);
}

// Pins down the ramp rule: the increment is added before a sample is scaled, so sample i has the
// gain start + min(i + 1, ramp) * increment. The start gain itself is heard on no sample of a
// ramp.
TEST(OptChannelSplitter, GainsRampOverTheStartOfTheBlockThenHold)
{
    for (auto& v : allVariants()) {
        // The source is all ones, so each output shows its gain directly. The outputs start at 9,
        // a value no gain here gives, so a sample left unwritten would show.
        std::vector<float> src(8, 1.0f), out(8, 9.0f), own(8, 9.0f);
        float* dsts[] = {out.data()};
        const float gains[] = {0.0f}, increments[] = {0.25f};
        // Eight samples with a ramp of four: the destination climbs from 0 by 0.25 a sample and
        // holds at 1, while the own output falls from 1 by 0.25 and holds at 0. These steps are
        // exact in binary, which is why the results can be compared bit by bit.
        v->splitWithGain(8, 4, src.data(), own.data(), dsts, gains, increments, 1, 1.0f, -0.25f);
        const float rising[] = {0.25f, 0.5f, 0.75f, 1, 1, 1, 1, 1};
        const float falling[] = {0.75f, 0.5f, 0.25f, 0, 0, 0, 0, 0};
        EXPECT_TRUE(sameBits(out.data(), rising, 8)) << v->processorLevel();
        EXPECT_TRUE(sameBits(own.data(), falling, 8)) << v->processorLevel();
        // The ramp ended at 1, yet the caller's gain still reads 0: the end gain is not handed
        // back through the array, so a caller going on with the next block has to work it out
        // itself.
        EXPECT_EQ(gains[0], 0.0f);
    }
}

// With increments of 0 the ramp length of 8 must make no difference: samples before and after it
// get the same gain.
TEST(OptChannelSplitter, NoIncrementMeansTheStartGainForTheWholeBlock)
{
    for (auto& v : allVariants()) {
        // Eleven samples are two groups of four and three left over, so a variant working in fours
        // has to finish the tail one by one.
        std::vector<float> src = awkwardSamples(11, 2), a(11), b(11);
        float* dsts[] = {a.data(), b.data()};
        const float gains[] = {0.5f, -2.0f}, increments[] = {0.0f, 0.0f};
        v->split(11, 8, src.data(), dsts, gains, increments, 2);
        for (size_t i = 0; i < 11; ++i) {
            EXPECT_EQ(a[i], src[i] * 0.5f);
            EXPECT_EQ(b[i], src[i] * -2.0f);
        }
    }
}

// With a count of 0 destinations the three arrays may be null, for each of the calls. The split
// alone then has no output at all and still reports 1.
TEST(OptChannelSplitter, WithoutDestinationsOnlyTheOwnOutputIsWritten)
{
    for (auto& v : allVariants()) {
        std::vector<float> src = {0.25f, -0.75f, 0.5f, 0.1f, 0.2f}, own(5, 0.0f);
        EXPECT_EQ(v->split(5, 4, src.data(), nullptr, nullptr, nullptr, 0), 1);
        // Nothing to write: not even the source is read.
        EXPECT_EQ(v->split(5, 4, nullptr, nullptr, nullptr, nullptr, 0), 1);
        // The peak is read as well as written: it starts as the value so far and is replaced just
        // by a larger magnitude. Here 0.5 gives way to 0.75, from the sample -0.75, so the sign is
        // dropped.
        float peak = 0.5f;
        v->splitWithPeak(5, 4, src.data(), own.data(), nullptr, nullptr, nullptr, 0, peak);
        EXPECT_EQ(own, src);
        EXPECT_EQ(peak, 0.75f);
        // A ramp length of 0 is allowed too: the own gain of 2 holds from the first sample, and
        // -0.75 becomes -1.5.
        v->splitWithGain(5, 0, src.data(), own.data(), nullptr, nullptr, nullptr, 0, 2.0f, 0.0f);
        EXPECT_EQ(own[1], -1.5f);
    }
}

// The own output overwrites the source here, so each destination has to take its samples before
// they are scaled. One that read too late would come out three times too large.
TEST(OptChannelSplitter, InPlaceOwnOutputLeavesTheDestinationsTheUnscaledSource)
{
    for (auto& v : allVariants()) {
        const std::vector<float> original = awkwardSamples(13, 5);
        std::vector<float> buffer = original;
        // Ten destinations are more than a single pass is likely to cover; if they are served in
        // groups, the own output has to wait for the last group.
        std::vector<std::vector<float>> outs(10, std::vector<float>(13));
        std::vector<float*> dsts;
        std::vector<float> gains, increments;
        for (int32_t k = 0; k < 10; ++k) {
            dsts.push_back(outs[size_t(k)].data());
            gains.push_back(0.1f * float(k + 1));
            increments.push_back(0.0f);
        }
        v->splitWithGain(13, 8, buffer.data(), buffer.data(), dsts.data(), gains.data(), increments.data(), 10, 3.0f,
                         0.0f);
        for (size_t k = 0; k < 10; ++k)
            for (size_t i = 0; i < 13; ++i)
                ASSERT_EQ(outs[k][i], original[i] * gains[k]) << k << " " << i;
        for (size_t i = 0; i < 13; ++i)
            EXPECT_EQ(buffer[i], original[i] * 3.0f);
    }
}

// A destination that is the source itself is written in the same pass as the others: none of
// them may read a sample it has already overwritten, also while the gains ramp.
TEST(OptChannelSplitter, ADestinationInTheSourceLeavesTheOtherOutputsTheOriginalSamples)
{
    for (auto& v : allVariants()) {
        // Three samples hold no full group of four, 16 are whole groups, and 23 leave three over.
        // With 3 the ramp of 8 is also longer than the block.
        for (int32_t count : {3, 16, 23}) {
            const std::vector<float> original = awkwardSamples(count, 7);
            std::vector<float> buffer = original;
            std::vector<float> a(static_cast<size_t>(count)), own(static_cast<size_t>(count));
            // The source comes first in the list, so finishing it before turning to the second
            // destination would feed that one scaled samples.
            float* dsts[] = {buffer.data(), a.data()};
            // Gains and increments are multiples of 1/16, so adding the increment step by step is
            // exact and equals the closed formula used for the expected values below.
            const float gains[] = {0.5f, 0.25f}, increments[] = {0.125f, -0.0625f};
            const int32_t ramp = 8;
            v->splitWithGain(count, ramp, buffer.data(), own.data(), dsts, gains, increments, 2, 2.0f, 0.5f);
            for (int32_t i = 0; i < count; ++i) {
                // Number of increments added by sample i, bounded by the ramp and the block. For
                // 16 samples it stays at 8 from i = 7 on, giving gains of 1.5, -0.25 and 6; for 3
                // samples it ends at 3, giving 0.875 for the first destination.
                const auto step = float(std::min(i + 1, std::min(ramp, count)));
                const auto s = size_t(i);
                ASSERT_EQ(buffer[s], original[s] * (0.5f + step * 0.125f)) << v->processorLevel() << " " << i;
                ASSERT_EQ(a[s], original[s] * (0.25f + step * -0.0625f)) << v->processorLevel() << " " << i;
                ASSERT_EQ(own[s], original[s] * (2.0f + step * 0.5f)) << v->processorLevel() << " " << i;
            }
        }
    }
}

// Metering in place: the source stays as it was, bit for bit, and the destinations and the peak
// come from it.
TEST(OptChannelSplitter, APeakInPlaceLeavesTheSourceAsItWas)
{
    for (auto& v : allVariants()) {
        std::vector<float> buffer = awkwardSamples(21, 4);
        // Larger in magnitude than anything awkwardSamples makes (at most 7.25), and negative, so
        // the expected peak is known and has to come from the absolute value.
        buffer[5] = -30.5f;
        const std::vector<float> original = buffer;
        std::vector<float> a(21);
        float* dsts[] = {a.data()};
        const float gains[] = {0.5f}, increments[] = {0.0f};
        float peak = 0.25f;
        v->splitWithPeak(21, 8, buffer.data(), buffer.data(), dsts, gains, increments, 1, peak);
        EXPECT_TRUE(sameBits(buffer.data(), original.data(), 21)) << v->processorLevel();
        EXPECT_EQ(peak, 30.5f);
        for (size_t i = 0; i < 21; ++i)
            ASSERT_EQ(a[i], original[i] * 0.5f) << i;
        // Metering once more from 0 and without destinations must find the same peak, since the
        // first call left the samples alone.
        float again = 0.0f;
        v->splitWithPeak(21, 8, buffer.data(), buffer.data(), nullptr, nullptr, nullptr, 0, again);
        EXPECT_EQ(again, 30.5f);
        EXPECT_TRUE(sameBits(buffer.data(), original.data(), 21)) << v->processorLevel();
    }
}

// Runs nine destinations in one call and then each on its own; how the list is divided into passes
// must not show in the result.
TEST(OptChannelSplitter, ManyDestinationsReceiveWhatSingleCallsWouldGive)
{
    for (auto& v : allVariants()) {
        const int32_t count = 24, n = 9;
        const std::vector<float> src = awkwardSamples(count, 8);
        std::vector<std::vector<float>> together(n, std::vector<float>(count)), alone(n, std::vector<float>(count));
        std::vector<float*> dsts;
        std::vector<float> gains, increments;
        for (int32_t k = 0; k < n; ++k) {
            dsts.push_back(together[size_t(k)].data());
            gains.push_back(0.3f * float(k));
            // Even destinations hold and odd ones ramp. A held one thus shares a ramping call in
            // the first run but is alone in a wholly held call in the second, and both ways have
            // to agree.
            increments.push_back(k % 2 ? 0.01f * float(k) : 0.0f);
        }
        v->split(count, 8, src.data(), dsts.data(), gains.data(), increments.data(), n);
        for (int32_t k = 0; k < n; ++k) {
            float* one[] = {alone[size_t(k)].data()};
            v->split(count, 8, src.data(), one, &gains[size_t(k)], &increments[size_t(k)], 1);
            EXPECT_EQ(together[size_t(k)], alone[size_t(k)]) << k;
        }
    }
}

// Calls whose gains all hold, in every shape a channel's splitters use and past them: each output
// is the source times its gain, sample for sample at any length and alignment; the peak is the
// largest magnitude, which a NaN sample never replaces; a copy is the source. One increment that
// is not 0 (a NaN among them) makes the call ramp.
TEST(OptChannelSplitter, HeldGainsGiveTheSourceTimesTheGainInEveryShape)
{
    enum class Call { kSplit, kGain, kPeak, kPeakInPlace };
    for (auto& v : allVariants()) {
        for (Call call : {Call::kSplit, Call::kGain, Call::kPeak, Call::kPeakInPlace}) {
            // A plain split starts at one destination, since with none it has no output to check.
            // The other calls still have their own output or their peak.
            for (int32_t n = call == Call::kSplit ? 1 : 0; n <= 4; ++n) {
                for (int32_t count : {1, 3, 4, 7, 13}) {
                    for (int32_t offset = 0; offset < 4; ++offset) {
                        // The own output is always aligned differently from the source, and so are
                        // the first three destinations; the fourth shares the source's alignment.
                        // A variant cannot count on one alignment for all its pointers.
                        OffsetBuffer src(count, offset), own(count, (offset + 3) % 4);
                        std::vector<float> original = awkwardSamples(count, uint32_t(count * 5 + n));
                        // One NaN in the middle of the block. With a count of 1 it is the whole
                        // block, and the peak must then stay at its starting 0.125.
                        original[size_t(count / 2)] = std::nanf("");
                        std::copy(original.begin(), original.end(), src.data());
                        std::vector<OffsetBuffer> outs;
                        std::vector<float*> dsts;
                        std::vector<float> gains, increments(size_t(n), 0.0f);
                        for (int32_t k = 0; k < n; ++k) {
                            outs.emplace_back(count, (offset + k + 1) % 4);
                            gains.push_back(0.375f - 0.5f * float(k));
                        }
                        // The pointers are collected once the list is complete, so they do not
                        // depend on what happens to a buffer while the list grows.
                        for (auto& o : outs)
                            dsts.push_back(o.data());
                        float* dst = call == Call::kPeakInPlace ? src.data() : own.data();
                        float peak = 0.125f;
                        if (call == Call::kSplit)
                            v->split(count, 2, src.data(), dsts.data(), gains.data(), increments.data(), n);
                        else if (call == Call::kGain)
                            v->splitWithGain(count, 2, src.data(), dst, dsts.data(), gains.data(), increments.data(),
                                             n, -1.25f, 0.0f);
                        else
                            v->splitWithPeak(count, 2, src.data(), dst, dsts.data(), gains.data(), increments.data(),
                                             n, peak);
                        const std::string what = "level " + std::to_string(v->processorLevel()) + " call " +
                                                 std::to_string(int(call)) + " n " + std::to_string(n) + " count " +
                                                 std::to_string(count) + " offset " + std::to_string(offset);
                        float largest = 0.125f;
                        for (int32_t i = 0; i < count; ++i) {
                            // Read back after the call. For the peak in place this is the buffer
                            // the call wrote to, which is why it is also compared with the
                            // original samples further down.
                            const float x = src.data()[i];
                            const float same[] = {x};
                            for (int32_t k = 0; k < n; ++k) {
                                const float expected[] = {x * gains[size_t(k)]};
                                ASSERT_TRUE(sameBits(&outs[size_t(k)].data()[i], expected, 1)) << what << " k " << k;
                            }
                            if (call == Call::kGain) {
                                const float expected[] = {x * -1.25f};
                                ASSERT_TRUE(sameBits(&own.data()[i], expected, 1)) << what << " i " << i;
                            }
                            if (call == Call::kPeak) {
                                ASSERT_TRUE(sameBits(&own.data()[i], same, 1)) << what << " i " << i;
                            }
                            // Skipping the NaN here mirrors the rule expected of the splitter: it
                            // neither becomes the peak nor wipes out the largest value found
                            // before it.
                            if (!std::isnan(x))
                                largest = std::max(largest, std::fabs(x));
                        }
                        if (call == Call::kPeakInPlace) {
                            EXPECT_TRUE(sameBits(src.data(), original.data(), count)) << what;
                        }
                        if (call == Call::kPeak || call == Call::kPeakInPlace) {
                            EXPECT_EQ(peak, largest) << what;
                        }
                    }
                }
            }
        }
        // A NaN increment ramps: the gain is NaN from the first sample.
        std::vector<float> src(8, 0.5f), a(8), b(8);
        float* dsts[] = {a.data(), b.data()};
        const float gains[] = {0.5f, 0.5f}, increments[] = {0.0f, std::nanf("")};
        v->split(8, 4, src.data(), dsts, gains, increments, 2);
        // The held destination beside the NaN one keeps its gain: 0.5 * 0.5 = 0.25. The other is
        // still NaN at sample 7, past the ramp of four, because the held gain is the one the ramp
        // ended with.
        EXPECT_EQ(a[0], 0.25f);
        EXPECT_TRUE(std::isnan(b[0]));
        EXPECT_TRUE(std::isnan(b[7]));
    }
}

// Compares the single pass, which scales the own output twice and may meter it, with the same work
// done in separate calls. Destinations get the source times their own gain, without either of the
// two own gains.
TEST(OptChannelSplitter, TwoGainsGiveTheBitsOfTheSplitThenTheScalingThenThePeak)
{
    for (auto& v : allVariants()) {
        for (int32_t n = 0; n <= 3; ++n) {
            for (float postGain : {1.0f, 0.6f, -1.5f}) {
                for (bool peaks : {false, true}) {
                    for (int32_t count : {1, 4, 7, 13, 64}) {
                        for (int32_t offset = 0; offset < 4; ++offset) {
                            // The fused and the stepped outputs lie at different alignments, so
                            // equal bits also show that alignment does not affect the result.
                            OffsetBuffer src(count, offset), fused(count, (offset + 1) % 4);
                            OffsetBuffer stepped(count, (offset + 2) % 4);
                            std::vector<float> samples = awkwardSamples(count, uint32_t(count * 7 + n));
                            samples[size_t(count / 2)] = std::nanf("");
                            std::copy(samples.begin(), samples.end(), src.data());
                            std::vector<OffsetBuffer> fusedOuts, steppedOuts;
                            std::vector<float*> fusedDsts, steppedDsts;
                            std::vector<float> gains, increments(size_t(n), 0.0f);
                            for (int32_t k = 0; k < n; ++k) {
                                fusedOuts.emplace_back(count, (offset + k) % 4);
                                steppedOuts.emplace_back(count, (offset + k + 3) % 4);
                                gains.push_back(0.5f - 0.25f * float(k));
                            }
                            for (int32_t k = 0; k < n; ++k) {
                                fusedDsts.push_back(fusedOuts[size_t(k)].data());
                                steppedDsts.push_back(steppedOuts[size_t(k)].data());
                            }
                            float fusedPeak = 0.0f;
                            ASSERT_EQ(v->splitWithTwoGains(count, src.data(), fused.data(), fusedDsts.data(),
                                                           gains.data(), n, 0.8f, postGain,
                                                           peaks ? &fusedPeak : nullptr),
                                      1);
                            // The steps the fused pass stands for: the fader's split, a separate
                            // scaling (none at exactly 1) and the meter's peak of the result.
                            v->splitWithGain(count, 2, src.data(), stepped.data(), steppedDsts.data(), gains.data(),
                                             increments.data(), n, 0.8f, 0.0f);
                            // The second gain multiplies the already rounded product: (x * 0.8) *
                            // postGain. Multiplying the two gains first would round differently
                            // and could change the last bit.
                            if (!(postGain == 1.0f))
                                for (int32_t i = 0; i < count; ++i)
                                    stepped.data()[i] = stepped.data()[i] * postGain;
                            // The meter runs after both gains, so the peak is that of the finished
                            // own output. It starts from 0, as the fused one does.
                            float steppedPeak = 0.0f;
                            v->splitWithPeak(count, 2, stepped.data(), stepped.data(), nullptr, nullptr, nullptr, 0,
                                             steppedPeak);
                            const std::string what = "level " + std::to_string(v->processorLevel()) + " n " +
                                                     std::to_string(n) + " post " + std::to_string(postGain) +
                                                     " count " + std::to_string(count) + " offset " +
                                                     std::to_string(offset);
                            EXPECT_TRUE(sameBits(fused.data(), stepped.data(), count)) << what;
                            for (int32_t k = 0; k < n; ++k) {
                                EXPECT_TRUE(sameBits(fusedDsts[size_t(k)], steppedDsts[size_t(k)], count))
                                    << what << " k " << k;
                            }
                            // Without a peak pointer the fused call has nowhere to report to, and
                            // the variable keeps its 0.
                            EXPECT_EQ(fusedPeak, peaks ? steppedPeak : 0.0f) << what;
                        }
                    }
                }
            }
        }
        // In place, and more destinations than one pass holds: nothing is written.
        std::vector<float> samples(8, 0.5f), a(8, 2.0f), b(8, 2.0f), c(8, 2.0f), d(8, 2.0f);
        // Four destinations are refused with a result of 0, while up to three were accepted above.
        // As the buffers are untouched then, a caller can still do the work in separate steps.
        float* four[] = {a.data(), b.data(), c.data(), d.data()};
        const float gains[] = {1.0f, 1.0f, 1.0f, 1.0f};
        EXPECT_EQ(v->splitWithTwoGains(8, samples.data(), samples.data(), four, gains, 4, 0.5f, 0.5f, nullptr), 0);
        EXPECT_EQ(samples[7], 0.5f);
        EXPECT_EQ(a[7], 2.0f);
        // The same array with a count of 1 is accepted, and just its first entry is used. In
        // place, the source becomes 0.5 * 0.5 * 0.5 = 0.125, while the destination gets the
        // unscaled 0.5 times 1.
        EXPECT_EQ(v->splitWithTwoGains(8, samples.data(), samples.data(), four, gains, 1, 0.5f, 0.5f, nullptr), 1);
        EXPECT_EQ(samples[7], 0.125f);
        EXPECT_EQ(a[7], 0.5f);
    }
}

// Runs both variants on identical input and compares all they wrote. Counts from 0 to 37 cover the
// empty block, blocks too short for one group of four, and each possible remainder after several
// groups.
TEST(OptChannelSplitter, TheVectorVariantMatchesTheScalarOneAtEveryLengthAndAlignment)
{
    auto variants = allVariants();
    for (int32_t count = 0; count <= 37; ++count) {
        for (int32_t offset = 0; offset < 4; ++offset) {
            for (int32_t n : {0, 1, 3, 9}) {
                for (bool held : {false, true}) {
                    std::vector<std::vector<float>> results;
                    std::vector<float> peaks;
                    for (auto& v : variants) {
                        // One sample more than the count is allocated and filled, so a count of 0
                        // still has real samples behind its pointers.
                        OffsetBuffer src(count + 1, offset), own(count + 1, (offset + 1) % 4);
                        const std::vector<float> init = awkwardSamples(count + 1, uint32_t(count + 3 * n));
                        std::copy(init.begin(), init.end(), src.data());
                        std::vector<OffsetBuffer> outs;
                        std::vector<float*> dsts;
                        std::vector<float> gains, increments;
                        for (int32_t k = 0; k < n; ++k) {
                            outs.emplace_back(count + 1, (offset + k) % 4);
                            gains.push_back(0.7f - 0.2f * float(k));
                            // When not held, even destinations ramp and odd ones hold. Increments
                            // such as 0.013 have no exact float value, so both variants must round
                            // their running gains in the same way to agree bit for bit.
                            increments.push_back(held || k % 2 ? 0.0f : 0.013f * float(k + 1));
                        }
                        for (auto& o : outs)
                            dsts.push_back(o.data());
                        // Half the block rounded down to a multiple of four: a count of 37 gives
                        // 18 and then 16. Counts below 8 give 0, so nonzero increments are also
                        // tried with no ramp at all.
                        const int32_t ramp = (count / 2) & ~3;
                        std::vector<float> all;
                        v->splitWithGain(count, ramp, src.data(), own.data(), dsts.data(), gains.data(),
                                         increments.data(), n, 0.9f, held ? 0.0f : -0.02f);
                        // The outputs are saved before the peak call below writes to the same
                        // buffers, so results from both calls end up in the comparison.
                        for (float* d : dsts)
                            all.insert(all.end(), d, d + count);
                        all.insert(all.end(), own.data(), own.data() + count);
                        float peak = 0.1f;
                        v->splitWithPeak(count, ramp, src.data(), own.data(), dsts.data(), gains.data(),
                                         increments.data(), n, peak);
                        for (float* d : dsts)
                            all.insert(all.end(), d, d + count);
                        all.insert(all.end(), own.data(), own.data() + count);
                        results.push_back(all);
                        peaks.push_back(peak);
                    }
                    // Equal sizes have to be certain before the bits are compared, as that reads
                    // as many floats from the second list as the first one holds. At a count of 0
                    // both lists are empty and count as equal.
                    ASSERT_EQ(results[0].size(), results[1].size());
                    ASSERT_TRUE(sameBits(results[0].data(), results[1].data(), int32_t(results[0].size())))
                        << "count " << count << " offset " << offset << " n " << n << " held " << held;
                    ASSERT_EQ(peaks[0], peaks[1]);
                }
            }
        }
    }
}

} // namespace
} // namespace vorn
