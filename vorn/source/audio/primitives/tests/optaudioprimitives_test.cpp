// Tests of the buffer primitives: the variant choice, each operation's rules, and every vector
// variant against the scalar one at odd lengths, misaligned buffers and denormal samples.
#include "audio/primitives/optaudioprimitives.h"

#include "audio/primitives/tests/primitivevariants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace vorn {
namespace {

using testing::OffsetBuffer;
using testing::awkwardSamples;
using testing::sameBits;

// Instances are given up through release() here too, so those made directly and those from
// createFor are treated alike.
struct Released
{
    void operator()(OptAudioprimitives* p) const { p->release(); }
};
using Instance = std::unique_ptr<OptAudioprimitives, Released>;

// The generic variant comes first and serves as the reference for the others. The list has two or
// three entries, so tests loop over it and do not assume a length.
std::vector<Instance> allVariants()
{
    std::vector<Instance> variants;
    variants.emplace_back(new OptAudioprimitivesGeneric);
    variants.emplace_back(new OptAudioprimitivesPIII(new OptAudioprimitivesGeneric));
    // The SSE3 variant is left out where the processor lacks those instructions, as running them
    // there would stop the test program.
    if (testing::processorHasSse3())
        variants.emplace_back(new OptAudioprimitivesPrescott(new OptAudioprimitivesGeneric));
    return variants;
}

TEST(OptAudioprimitives, TheChoiceFollowsTheFeatureBits)
{
    struct Case { uint32_t ecx; uint32_t edx; int32_t level; };
    // The last case sets the SSE3 bit alone and still gets the highest level, so that bit decides
    // without the other two. No audio operation is run on these instances, so the bits need not
    // match the real processor.
    const Case cases[] = {
        {0, 0, kLevelGeneric},
        {0, CpuInfo::kEdxSse | CpuInfo::kEdxSse2, kLevelPIII},
        {CpuInfo::kEcxSse3, CpuInfo::kEdxSse | CpuInfo::kEdxSse2, kLevelPIV},
        {CpuInfo::kEcxSse3, 0, kLevelPIV},
    };
    for (const Case& c : cases) {
        Instance instance(OptAudioprimitives::createFor(CpuInfo(c.ecx, c.edx)));
        EXPECT_EQ(instance->processorLevel(), c.level) << c.ecx << " " << c.edx;
        EXPECT_EQ(instance->reserved(), 0);
    }
}

TEST(OptAudioprimitives, InstallingTwiceReplacesTheInstanceAndReleasingTwiceIsHarmless)
{
    // Releasing first gives the test a known start, whatever was installed before it.
    releaseOptAudioprimitives();
    EXPECT_EQ(gOptAudioprimitives, nullptr);
    installOptAudioprimitives();
    ASSERT_NE(gOptAudioprimitives, nullptr);
    installOptAudioprimitives();
    ASSERT_NE(gOptAudioprimitives, nullptr);
    // Installing looks at the real processor, so the expected level depends on the machine.
    EXPECT_EQ(gOptAudioprimitives->processorLevel(), testing::processorHasSse3() ? kLevelPIV : kLevelPIII);
    releaseOptAudioprimitives();
    releaseOptAudioprimitives();
    EXPECT_EQ(gOptAudioprimitives, nullptr);
}

TEST(OptAudioprimitives, FillAlternatesANonZeroValueAndClearsForZero)
{
    for (auto& v : allVariants()) {
        float out[11];
        std::fill(std::begin(out), std::end(out), 9.0f);
        v->fill(5, out, 0.0f);
        // Comparing with 0.0 alone would accept -0.0 as well. A set sign bit is therefore turned
        // into 1, which fails, so the cleared samples must be positive zeros.
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(std::signbit(out[i]) ? 1.0f : out[i], 0.0f);
        // The sixth sample keeps its 9 and shows that the fill stopped after 5.
        EXPECT_EQ(out[5], 9.0f);
        // Eleven samples leave three over after groups of four, and the sign has to go on
        // alternating through them.
        v->fill(11, out, 2.0f);
        for (int32_t i = 0; i < 11; ++i)
            EXPECT_EQ(out[i], (i % 2) ? -2.0f : 2.0f) << i << " level " << v->processorLevel();
    }
}

TEST(OptAudioprimitives, ZeroOffsetLeavesEvenNaNAndDenormalsUntouched)
{
    for (auto& v : allVariants()) {
        // These values reveal an addition that should not take place: -0.0 + 0.0 gives +0.0, and
        // NaN or denormal bits may change in arithmetic.
        float buffer[9] = {std::numeric_limits<float>::quiet_NaN(), 1.0e-40f, -0.0f, 3, 4, 5, 6, 7, 8};
        float before[9];
        std::memcpy(before, buffer, sizeof(buffer));
        v->addAlternating(9, buffer, 0.0f);
        EXPECT_TRUE(sameBits(buffer, before, 9));
        // Even positions gain the offset and odd ones lose it: 8 + 0.5 = 8.5 at index 8 and 7 -
        // 0.5 = 6.5 at index 7.
        v->addAlternating(9, buffer, 0.5f);
        EXPECT_EQ(buffer[8], 8.5f);
        EXPECT_EQ(buffer[7], 6.5f);
    }
}

TEST(OptAudioprimitives, UnityGainCopiesBitExactAndOtherGainsScale)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto& v : allVariants()) {
        float src[10] = {-0.0f, nan, 1.0e-40f, 2, 4, 6, 8, 10, 12, 14};
        float dst[10] = {};
        v->copyWithGain(10, src, dst, 1.0f);
        // The bits are compared because NaN is unequal to itself and -0.0 equals 0.0, so a value
        // comparison would fail on one and miss the other.
        EXPECT_TRUE(sameBits(src, dst, 10));
        v->copyWithGain(10, src, dst, 0.5f);
        // The check begins at index 3, past the special values, since the NaN would never compare
        // equal.
        for (int32_t i = 3; i < 10; ++i)
            EXPECT_EQ(dst[i], src[i] / 2);
    }
}

TEST(OptAudioprimitives, FanOutWritesEveryDestinationOrNone)
{
    for (auto& v : allVariants()) {
        std::vector<float> src = awkwardSamples(13, 3);
        // Nine destinations leave one over after groups of two, four or eight, so a variant that
        // serves several at a time has to finish the last one too.
        std::vector<std::vector<float>> outs(9, std::vector<float>(13, 5.0f));
        std::vector<float*> dsts;
        for (auto& o : outs)
            dsts.push_back(o.data());
        // With no destinations the list must not be followed, and the buffers keep their 5.
        v->copyToMany(13, src.data(), dsts.data(), 0, 2.0f);
        for (auto& o : outs)
            EXPECT_EQ(o[0], 5.0f);
        v->copyToMany(13, src.data(), dsts.data(), 9, 2.0f);
        for (auto& o : outs)
            for (int32_t i = 0; i < 13; ++i)
                EXPECT_EQ(o[size_t(i)], src[size_t(i)] * 2.0f);
    }
}

TEST(OptAudioprimitives, MixingSumsTheSourcesThenAppliesTheGain)
{
    for (auto& v : allVariants()) {
        std::vector<float> a(9, 1.0f), b(9, 2.0f), c(9, 3.0f), out(9, 0.0f);
        const float* srcs[] = {a.data(), b.data(), c.data()};
        // The sum 1 + 2 + 3 = 6 is halved to 3, so the gain applies once to the whole mix.
        v->mixToOne(9, srcs, out.data(), 3, 0.5f);
        for (float x : out)
            EXPECT_EQ(x, 3.0f);
        // Here the same mix is added to what the output already holds, giving 3 + 3 = 6.
        v->addMixToOne(9, srcs, out.data(), 3, 0.5f);
        for (float x : out)
            EXPECT_EQ(x, 6.0f);
    }
}

TEST(OptAudioprimitives, PeakKeepsItsIncomingValueAndGrowsWithTheWrittenSamples)
{
    for (auto& v : allVariants()) {
        const float src[2] = {0.1f, -0.5f};
        float dst[2];
        float peak = 0.8f;
        // The largest written magnitude is 0.5, below the incoming 0.8, so the peak stays.
        v->scaleWithPeak(2, src, dst, peak, 1.0f);
        EXPECT_EQ(peak, 0.8f);
        // Now 0.5 * 2 = 1 is written and replaces 0.8, which shows that the peak is taken after
        // the gain.
        v->scaleWithPeak(2, src, dst, peak, 2.0f);
        EXPECT_EQ(peak, 1.0f);
        std::vector<float> loud(16, 0.25f);
        // The loudest sample is negative and sits in the last lane of a group of four, so the
        // magnitude counts and each lane has to enter the final maximum.
        loud[11] = -0.9f;
        std::vector<float> out(16);
        float fresh = -1.0f;
        v->scaleWithPeak(16, loud.data(), out.data(), fresh, 1.0f);
        EXPECT_EQ(fresh, 0.9f);
    }
}

TEST(OptAudioprimitives, ExceedsIsStrictAndFindsTheLastSample)
{
    for (auto& v : allVariants()) {
        std::vector<float> samples(13, -0.5f);
        // A magnitude equal to the limit does not count as exceeding it.
        EXPECT_EQ(v->exceeds(13, samples.data(), 0.5f), 0);
        // Index 12 is the one sample left over after three groups of four.
        samples[12] = 0.51f;
        EXPECT_EQ(v->exceeds(13, samples.data(), 0.5f), 1);
        samples[12] = 0.0f;
        samples[5] = -0.75f;
        EXPECT_EQ(v->exceeds(13, samples.data(), 0.5f), 1);
        // The loud sample at index 5 is still there, so the 0 comes from the empty count and not
        // from quiet data.
        EXPECT_EQ(v->exceeds(0, samples.data(), 0.5f), 0);
    }
}

TEST(OptAudioprimitives, DelayLineReadsTheRingThenTheNewInput)
{
    for (auto& v : allVariants()) {
        float ring[10] = {0, 0, 0, 0, 0, 0, 0, 70, 80, 90};
        const float src[7] = {1, 2, 3, 4, 5, 6, 7};
        float dst[7] = {};
        // Reading starts at 7 and writing at 0, a delay of 3 in a ring of 10. After 70, 80 and 90
        // the reading wraps to slot 0 and needs input stored during this same call, as the run of
        // 7 is longer than the delay.
        v->delayLine(7, src, dst, ring, 10, 0, 7);
        const float expected[7] = {70, 80, 90, 1, 2, 3, 4};
        EXPECT_TRUE(sameBits(dst, expected, 7)) << v->processorLevel();
    }
}

TEST(OptAudioprimitives, DelayLineAcrossTheRingEndLosesAndRepeatsNothing)
{
    // A long run through a ring of 11 with delay 4, in blocks of 7 from many starting points,
    // must give the input delayed by exactly 4 samples.
    for (auto& v : allVariants()) {
        // The block length 7 shares no factor with the ring length 11, so within 20 blocks the
        // write position starts from each of the 11 slots.
        const int32_t ringLength = 11, delay = 4, block = 7, blocks = 20;
        std::vector<float> ring(ringLength, 0.0f);
        std::vector<float> input(size_t(block * blocks)), output(input.size());
        // The samples are distinct and never 0, so a lost, repeated or silent one cannot pass for
        // its neighbour.
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = float(i + 1);
        // The ring length is added before the modulo so that the difference cannot be negative: (6
        // - 4 + 11) % 11 = 2.
        int32_t writePos = 6, readPos = (writePos - delay + ringLength) % ringLength;
        for (int32_t b = 0; b < blocks; ++b) {
            v->delayLine(block, input.data() + b * block, output.data() + b * block, ring.data(), ringLength, writePos,
                         readPos);
            // The positions are passed by value, so the caller moves both on by the block length
            // and wraps them, which keeps the delay constant.
            writePos = (writePos + block) % ringLength;
            readPos = (readPos + block) % ringLength;
        }
        // The first 4 outputs come from the cleared ring and have no matching input, so the
        // comparison starts after them.
        for (size_t i = size_t(delay); i < output.size(); ++i)
            ASSERT_EQ(output[i], input[i - size_t(delay)]) << i << " level " << v->processorLevel();
    }
}

TEST(OptAudioprimitives, DelayLineWithPositionsItCannotUseGivesSilence)
{
    struct Case { int32_t ringLength; int32_t writePos; int32_t readPos; };
    // In order, these are equal positions, a negative write position, a read position one past the
    // last slot, and a ring of no length.
    const Case cases[] = {{10, 3, 3}, {10, -1, 4}, {10, 2, 10}, {0, 0, 0}};
    for (auto& v : allVariants()) {
        for (const Case& c : cases) {
            float ring[10] = {};
            const float src[5] = {1, 2, 3, 4, 5};
            // The destination starts at 9, so the expected zeros have to be written and cannot be
            // left over.
            float dst[5] = {9, 9, 9, 9, 9};
            v->delayLine(5, src, dst, ring, c.ringLength, c.writePos, c.readPos);
            for (float x : dst)
                EXPECT_EQ(x, 0.0f) << c.ringLength << " " << c.writePos << " " << c.readPos;
        }
    }
}

// One operation run on the same inputs by two variants, compared bit for bit.
struct Operation
{
    const char* name;
    // Results come back through the buffers and the peak. An operation that returns a value has to
    // place it in the peak, or it would not be compared.
    std::function<void(OptAudioprimitives&, int32_t count, std::vector<float*>& buffers, float& peak)> run;
};

TEST(OptAudioprimitives, VectorVariantsMatchTheScalarOneAtEveryLengthAndAlignment)
{
    const Operation operations[] = {
        {"scaleWithPeak", [](OptAudioprimitives& v, int32_t n, std::vector<float*>& b, float& peak) {
             v.scaleWithPeak(n, b[0], b[1], peak, 0.7f);
         }},
        {"fill", [](OptAudioprimitives& v, int32_t n, std::vector<float*>& b, float&) { v.fill(n, b[1], 1.0e-30f); }},
        {"copyWithGain", [](OptAudioprimitives& v, int32_t n, std::vector<float*>& b, float&) {
             v.copyWithGain(n, b[0], b[1], -1.3f);
         }},
        {"copyToMany", [](OptAudioprimitives& v, int32_t n, std::vector<float*>& b, float&) {
             // The source is also the last destination, so its samples must reach the other two
             // unscaled before they are replaced.
             float* dsts[] = {b[1], b[2], b[0]};
             v.copyToMany(n, b[0], dsts, 3, 0.3f);
         }},
        {"mixToOne", [](OptAudioprimitives& v, int32_t n, std::vector<float*>& b, float&) {
             // Five sources, some of them repeated, leave one over after pairs or groups of four.
             const float* srcs[] = {b[0], b[2], b[3], b[0], b[2]};
             v.mixToOne(n, srcs, b[1], 5, 0.9f);
         }},
        {"mixToOne2", [](OptAudioprimitives& v, int32_t n, std::vector<float*>& b, float&) {
             const float* srcs[] = {b[0], b[2]};
             v.mixToOne(n, srcs, b[1], 2, 1.0f);
         }},
        {"addWithGain", [](OptAudioprimitives& v, int32_t n, std::vector<float*>& b, float&) {
             v.addWithGain(n, b[0], b[1], 0.25f);
         }},
        {"addToMany", [](OptAudioprimitives& v, int32_t n, std::vector<float*>& b, float&) {
             // The source is a destination here as well, so each sample has to be read before its
             // own sum is stored over it.
             float* dsts[] = {b[1], b[2], b[3], b[0]};
             v.addToMany(n, b[0], dsts, 4, 1.7f);
         }},
        {"addMixToOne", [](OptAudioprimitives& v, int32_t n, std::vector<float*>& b, float&) {
             const float* srcs[] = {b[0], b[2], b[3]};
             v.addMixToOne(n, srcs, b[1], 3, -0.6f);
         }},
        {"addAlternating", [](OptAudioprimitives& v, int32_t n, std::vector<float*>& b, float&) {
             v.addAlternating(n, b[1], 0.015625f);
         }},
        {"exceeds", [](OptAudioprimitives& v, int32_t n, std::vector<float*>& b, float& peak) {
             // The two answers are packed into one number: 0 for neither limit exceeded, 2 for
             // just 1.2, and 3 for both.
             peak = float(v.exceeds(n, b[0], 7.0f)) + 2.0f * float(v.exceeds(n, b[0], 1.2f));
         }},
        {"copy", [](OptAudioprimitives& v, int32_t n, std::vector<float*>& b, float&) { v.copy(n, b[0], b[1]); }},
        {"delayLine", [](OptAudioprimitives& v, int32_t n, std::vector<float*>& b, float&) {
             // The ring of n + 3 samples fits in the buffer of n + 8. From n = 3 on the delay is
             // 5, for example (1 - 99 + 103) % 103 = 5 at n = 100. At n = 2 both positions are 1,
             // which is the silent case, and n = 1 uses a ring of 4 with a delay of 2.
             v.delayLine(n, b[0], b[1], b[2], n + 3, n > 1 ? 1 : 0, n > 1 ? n - 1 : 2);
         }},
    };
    // The counts lie around 8, 16 and 32, where a vector loop would begin, end exactly or leave a
    // remainder.
    const int32_t counts[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 100};
    auto variants = allVariants();
    for (const Operation& op : operations) {
        for (int32_t count : counts) {
            for (int32_t offset = 0; offset < 4; ++offset) {
                std::vector<std::vector<float>> results;
                std::vector<float> peaks;
                for (auto& v : variants) {
                    // Each variant gets fresh buffers with the same contents, since many
                    // operations change them, some even their own source.
                    std::vector<OffsetBuffer> storage;
                    std::vector<float*> buffers;
                    for (int32_t k = 0; k < 4; ++k) {
                        // Buffers at different offsets from one another, one of them aligned.
                        storage.emplace_back(count + 8, k == 1 ? 0 : (offset + k) % 4);
                        const std::vector<float> init = awkwardSamples(count + 8, uint32_t(k + 1));
                        std::memcpy(storage.back().data(), init.data(), init.size() * sizeof(float));
                    }
                    // The pointers are collected only after the last buffer is in place, because a
                    // growing vector may move its elements.
                    for (auto& s : storage)
                        buffers.push_back(s.data());
                    float peak = -1.0f;
                    op.run(*v, count, buffers, peak);
                    std::vector<float> all;
                    // All four buffers are kept with the 8 samples behind the run, so a changed
                    // source or a write past the count also breaks the match.
                    for (float* b : buffers)
                        all.insert(all.end(), b, b + count + 8);
                    results.push_back(all);
                    peaks.push_back(peak);
                }
                // Index 0 is the scalar result, and each vector variant present is compared with
                // it.
                for (size_t k = 1; k < results.size(); ++k) {
                    ASSERT_TRUE(sameBits(results[0].data(), results[k].data(), int32_t(results[0].size())))
                        << op.name << " count " << count << " offset " << offset << " level "
                        << variants[k]->processorLevel();
                    // For most operations the peak stays at -1; it carries a result just for
                    // scaleWithPeak and exceeds.
                    ASSERT_EQ(peaks[0], peaks[k]) << op.name << " count " << count;
                }
            }
        }
    }
}

} // namespace
} // namespace vorn
