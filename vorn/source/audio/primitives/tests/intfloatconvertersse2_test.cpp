// Tests of the SSE2 sample conversion against the generic one: bit-identical readers at every
// length and alignment, writers that round to nearest with ties to even, the 24-bit stores that
// write nothing past the run, ramps across head, body and tail, and the fallbacks.
#include "audio/primitives/intfloatconverter.h"

#include "audio/primitives/tests/primitivevariants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace vorn {
namespace {

using testing::awkwardSamples;

// The deleter hands the converter back through release(), so a test that leaves early on a failed
// ASSERT still gives up its converter.
struct Released
{
    void operator()(IntFloatConverter* p) const { p->release(); }
};
using Converter = std::unique_ptr<IntFloatConverter, Released>;

// The scalar converter gives the reference results in the comparisons below.
Converter generic() { return Converter(new IntFloatConverterGeneric); }
// The vector converter is built around a generic one of its own, which takes over runs it does not
// handle itself. The tests keep no pointer to that inner converter and release just the outer one.
Converter vectorised() { return Converter(new IntFloatConverterPIV(new IntFloatConverterGeneric)); }

// Bytes with a 16-byte aligned start, handed out at a byte offset from it.
class Bytes
{
public:
    // The 64 spare bytes cover up to 15 skipped for alignment and leave at least 49 behind the
    // requested size. Two buffers start with the same 0xA5 filling, so a stray write by just one
    // converter shows up when the surroundings of the run are compared too.
    explicit Bytes(size_t size) : storage_(size + 64, 0xA5) {}
    uint8_t* at(size_t offset)
    {
        // The outer modulo keeps an already aligned start where it is. An address ending in 0x8
        // skips 16 - 8 = 8 bytes, while one ending in 0x0 gives 16 - 0 = 16, which the modulo
        // turns into 0.
        const auto address = reinterpret_cast<uintptr_t>(storage_.data());
        return storage_.data() + (16 - address % 16) % 16 + offset;
    }
    // The offset counts bytes, not floats, so callers pass 4 * n to move by n samples. Offsets 0,
    // 4, 8 and 12 cover the four places a float can have within a 16-byte vector.
    float* floats(size_t offset) { return reinterpret_cast<float*>(at(offset)); }

private:
    std::vector<uint8_t> storage_;
};

// A linear congruential generator makes the bytes, so the same seed gives the same data on each
// run and a failure can be repeated. The top byte of the state is taken because the low bits of
// such a generator repeat after short cycles.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    uint32_t state = seed * 747796405u + 2891336453u;
    for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    return bytes;
}

void copyIn(float* dst, const std::vector<float>& samples)
{
    // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
    // zero bytes. The loops below start at count 0, so this case does occur.
    if (!samples.empty())
        std::memcpy(dst, samples.data(), samples.size() * sizeof(float));
}

TEST(IntFloatConverterPIV, IsChosenWithSse2AndReportsItsLevel)
{
    // The feature words are made up here, with nothing set in the first, so the outcome does not
    // depend on the machine running the test.
    Converter converter(IntFloatConverter::createFor(CpuInfo(0, CpuInfo::kEdxSse | CpuInfo::kEdxSse2)));
    EXPECT_EQ(converter->processorLevel(), kLevelPIV);
    EXPECT_EQ(converter->reserved(), 0);
}

TEST(IntFloatConverterPIV, ReadersGiveTheGenericResultsAtEveryLengthAndAlignment)
{
    using Reader = void (IntFloatConverter::*)(const void*, float*, int32_t, float);
    using StereoReader = void (IntFloatConverter::*)(const void*, float*, float*, int32_t, float, float);
    struct Mono { const char* name; Reader read; int32_t bytes; };
    struct Stereo { const char* name; StereoReader read; int32_t bytes; };
    const Mono monos[] = {{"readInt16", &IntFloatConverter::readInt16, 2},
                          {"readInt16BE", &IntFloatConverter::readInt16BE, 2},
                          {"readInt24", &IntFloatConverter::readInt24, 3}};
    const Stereo stereos[] = {{"readInt16Stereo", &IntFloatConverter::readInt16Stereo, 2},
                              {"readInt16BEStereo", &IntFloatConverter::readInt16BEStereo, 2}};
    auto plain = generic();
    auto fast = vectorised();
    // Counts from 0 to 40 take in the empty run, runs too short for a vector loop, and longer ones
    // with each possible remainder after groups of 4, 8 or 16.
    for (int32_t count = 0; count <= 40; ++count) {
        for (int32_t floatOffset = 0; floatOffset < 4; ++floatOffset) {
            // Byte offset 1 puts 16-bit samples on odd addresses, which a reader has to accept
            // because its source is an untyped pointer.
            for (int32_t byteOffset = 0; byteOffset < 3; ++byteOffset) {
                // Six bytes a frame are enough for the widest input here: a stereo 16-bit frame
                // takes 4 and a mono 24-bit sample 3.
                const std::vector<uint8_t> data = randomBytes(size_t(count) * 6 + 8, uint32_t(count * 7 + byteOffset));
                Bytes in(data.size());
                std::memcpy(in.at(size_t(byteOffset)), data.data(), data.size());
                for (const Mono& m : monos) {
                    Bytes a(size_t(count) * 4), b(size_t(count) * 4);
                    (plain.get()->*m.read)(in.at(size_t(byteOffset)), a.floats(size_t(4 * floatOffset)), count, 0.8f);
                    (fast.get()->*m.read)(in.at(size_t(byteOffset)), b.floats(size_t(4 * floatOffset)), count, 0.8f);
                    // The comparison starts at the aligned base, not at the run, and covers count
                    // + 8 floats. At float offset 3 that means 3 untouched floats before the run
                    // and 5 after it, so writes outside the run are compared as well as the
                    // samples.
                    ASSERT_EQ(std::memcmp(a.at(0), b.at(0), size_t(count + 8) * 4), 0)
                        << m.name << " count " << count << " offset " << floatOffset;
                }
                for (const Stereo& s : stereos) {
                    // Left and right lie once at the same alignment and once a float apart. In the
                    // second case no common head can bring both destinations to a 16-byte
                    // boundary.
                    for (int32_t rightOffset : {floatOffset, (floatOffset + 1) % 4}) {
                        Bytes la(size_t(count) * 4), ra(size_t(count) * 4), lb(size_t(count) * 4), rb(size_t(count) * 4);
                        const size_t lo = size_t(4 * floatOffset), ro = size_t(4 * rightOffset);
                        (plain.get()->*s.read)(in.at(size_t(byteOffset)), la.floats(lo), ra.floats(ro), count, 0.5f, 1.5f);
                        (fast.get()->*s.read)(in.at(size_t(byteOffset)), lb.floats(lo), rb.floats(ro), count, 0.5f, 1.5f);
                        // Each channel is compared with its surroundings, as for the mono readers,
                        // so swapped channels or swapped gains of 0.5 and 1.5 would show.
                        ASSERT_EQ(std::memcmp(la.at(0), lb.at(0), size_t(count + 8) * 4), 0) << s.name << " " << count;
                        ASSERT_EQ(std::memcmp(ra.at(0), rb.at(0), size_t(count + 8) * 4), 0) << s.name << " " << count;
                    }
                }
            }
        }
    }
}

TEST(IntFloatConverterPIV, UnityGainFloatReadsKeepEveryBitWhereverTheDestinationLies)
{
    auto plain = generic();
    auto fast = vectorised();
    // The source on a page boundary, the destination two pages on and some bytes past it.
    std::vector<uint8_t> storage(7 * 4096);
    // Seven pages leave room for the worst case: up to 4095 bytes skipped to reach a page start,
    // two pages to the target, a distance of 2048 and a run of nearly one page.
    const auto address = reinterpret_cast<uintptr_t>(storage.data());
    uint8_t* const source = storage.data() + (4096 - address % 4096) % 4096;
    // At distance 0 source and target have the same offset within their pages. Distances 4 and 60
    // put the target off a 16-byte boundary, the others keep it on one.
    for (const size_t distance : {size_t(0), size_t(4), size_t(16), size_t(60), size_t(64), size_t(2048)}) {
        // The counts sit on both sides of 16 and go up to 1023, which is 4092 bytes. With the
        // guard float that is exactly one page, so the source never reaches the target two pages
        // on.
        for (const int32_t count : {15, 16, 17, 33, 1000, 1023}) {
            // Random bits may form NaNs and denormals. Arithmetic can alter those and a float
            // comparison cannot confirm a NaN, so the copy is checked with memcmp.
            const std::vector<uint8_t> bits = randomBytes(size_t(count) * 4, uint32_t(count) + uint32_t(distance));
            std::memcpy(source, bits.data(), bits.size());
            auto* target = reinterpret_cast<float*>(source + 2 * 4096 + distance);
            // One float more than the run is filled, and its first byte serves as the guard
            // checked after the copy.
            std::memset(target, 0xA5, size_t(count + 1) * 4);
            fast->readFloat(source, target, count, 1.0f);
            ASSERT_EQ(std::memcmp(target, bits.data(), bits.size()), 0) << "distance " << distance << " count " << count;
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(target)[bits.size()], 0xA5) << "written past the run";
            std::vector<float> scaled(static_cast<size_t>(count)), plainScaled(static_cast<size_t>(count));
            // Any gain other than 1 needs real multiplication, so here the reference is the
            // generic reader and not the source bits.
            fast->readFloat(source, scaled.data(), count, 0.5f);
            plain->readFloat(source, plainScaled.data(), count, 0.5f);
            EXPECT_EQ(std::memcmp(scaled.data(), plainScaled.data(), bits.size()), 0) << "count " << count;
        }
    }
}

TEST(IntFloatConverterPIV, SixteenBitWritersMatchTheGenericOnesWhereNoTieIsRounded)
{
    using Writer = float (IntFloatConverter::*)(float*, void*, int32_t, float, float, float, bool);
    using Mixer = float (IntFloatConverter::*)(float*, float*, void*, void*, int32_t, float, float, float, float, float,
                                               bool);
    // Both byte orders go through the same checks. The converters are compared with each other, so
    // the stored bytes need no decoding.
    const Writer writers[] = {&IntFloatConverter::writeInt16, &IntFloatConverter::writeInt16BE};
    const Mixer mixers[] = {&IntFloatConverter::mixInt16, &IntFloatConverter::mixInt16BE};
    auto plain = generic();
    auto fast = vectorised();
    for (int32_t count = 0; count <= 40; ++count) {
        for (int32_t offset = 0; offset < 4; ++offset) {
            // Samples of odd 23-bit numerators never land on a half step at these gains.
            std::vector<float> samples = awkwardSamples(count, uint32_t(count + 1));
            // Each sample becomes an odd multiple of 2^-23. For example 0.5 turns into 0.5 +
            // 2^-23, which scales by 32768 to 16384 + 1/256, and an odd count of 1/256 can never
            // be the 128/256 of a tie. The two converters round ties differently, so a tie would
            // make them disagree.
            for (float& x : samples)
                x = std::nearbyint(x * 4194304.0f) / 4194304.0f + 0x1p-23f;
            for (Writer w : writers) {
                for (float gain : {1.0f, 0.75f, 3.0f}) {
                    // Each converter gets its own copy of the samples at the same alignment, as
                    // the writers take a source they are able to modify.
                    Bytes srcA(size_t(count) * 4), srcB(size_t(count) * 4), a(size_t(count) * 2), b(size_t(count) * 2);
                    copyIn(srcA.floats(size_t(4 * offset)), samples);
                    copyIn(srcB.floats(size_t(4 * offset)), samples);
                    // The output starts at byte 1, so the 16-bit stores go to odd addresses. The
                    // arguments after the gain are a step of 0, which holds the gain constant, a
                    // starting peak of -1 and no clearing of the source.
                    const float pa = (plain.get()->*w)(srcA.floats(size_t(4 * offset)), a.at(1), count, gain, 0.0f, -1.0f, false);
                    const float pb = (fast.get()->*w)(srcB.floats(size_t(4 * offset)), b.at(1), count, gain, 0.0f, -1.0f, false);
                    // The bytes compared are the one before the run, the run of count * 2 bytes
                    // and the 31 after it.
                    ASSERT_EQ(std::memcmp(a.at(0), b.at(0), size_t(count) * 2 + 32), 0) << count << " " << offset;
                    // The writers also return the peak, which has to be exactly equal and not
                    // merely close.
                    ASSERT_EQ(pa, pb) << count;
                }
            }
            // A different seed keeps the two sources apart, so a mixer that read one of them twice
            // would not match.
            std::vector<float> second = awkwardSamples(count, uint32_t(count + 99));
            for (float& x : second)
                x = std::nearbyint(x * 4194304.0f) / 4194304.0f + 0x1p-23f;
            for (Mixer m : mixers) {
                // The second source is either aligned like the first or two floats away from it,
                // where at most one of them can be on a 16-byte boundary at a time.
                for (int32_t offsetB : {offset, (offset + 2) % 4}) {
                    Bytes a(size_t(count) * 4), b(size_t(count) * 4);
                    copyIn(a.floats(size_t(4 * offset)), samples);
                    copyIn(b.floats(size_t(4 * offsetB)), second);
                    // A mixer stores its result twice. One output is aligned and the other starts
                    // at byte 3, and both are compared with the bytes around them.
                    Bytes x1(size_t(count) * 2), y1(size_t(count) * 2), x2(size_t(count) * 2), y2(size_t(count) * 2);
                    const float pa = (plain.get()->*m)(a.floats(size_t(4 * offset)), b.floats(size_t(4 * offsetB)),
                                                       x1.at(0), y1.at(3), count, 0.5f, 0.25f, 0.0f, 0.0f, 0.1f, false);
                    const float pb = (fast.get()->*m)(a.floats(size_t(4 * offset)), b.floats(size_t(4 * offsetB)),
                                                      x2.at(0), y2.at(3), count, 0.5f, 0.25f, 0.0f, 0.0f, 0.1f, false);
                    ASSERT_EQ(std::memcmp(x1.at(0), x2.at(0), size_t(count) * 2 + 32), 0) << count;
                    ASSERT_EQ(std::memcmp(y1.at(0), y2.at(0), size_t(count) * 2 + 32), 0) << count;
                    ASSERT_EQ(pa, pb) << count;
                }
            }
        }
    }
}

TEST(IntFloatConverterPIV, TiesRoundToEvenInLongRunsAndGoToTheGenericWriterInShortOnes)
{
    auto fast = vectorised();
    // The sample scales to exactly 2.5. The run of 16 is rounded by the vector code to the even
    // neighbour 2, while the run of 14 goes to the generic writer, which gives 3.
    for (int32_t count : {16, 14}) {
        Bytes src(size_t(count) * 4);
        for (int32_t i = 0; i < count; ++i)
            src.floats(0)[i] = 2.5f * 0x1p-15f;
        std::vector<int16_t> out(static_cast<size_t>(count));
        fast->writeInt16(src.floats(0), out.data(), count, 1.0f, 0.0f, -1.0f, false);
        for (int16_t v : out)
            EXPECT_EQ(v, count == 16 ? 2 : 3) << count;
    }
}

// The rule the vector writers follow: the scaled sample clipped, then rounded to nearest with
// ties to even; NaN stores 0.
int64_t roundedToEven(double x, double low, double high)
{
    // NaN has to be caught first: it fails both comparisons below and would reach the conversion
    // to an integer, which is undefined for it.
    if (std::isnan(x))
        return 0;
    // Full scale lies one step above the largest code, so 1.0 * 8388608 is clipped to 8388607. On
    // the negative side -8388608 is itself a valid code and needs no clipping.
    if (x >= high)
        return int64_t(high);
    if (x < low)
        return int64_t(low);
    // In the default rounding mode nearbyint sends ties to the even neighbour: 2.5 gives 2 and 3.5
    // gives 4.
    return int64_t(std::nearbyint(x));
}

// Three bytes are joined in the given order and the sign is extended from bit 23: 0x800000 becomes
// 8388608 - 16777216 = -8388608, and 0xFFFFFF becomes -1.
int64_t decode24(const uint8_t* p, bool bigEndian)
{
    const uint32_t u = bigEndian ? (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]
                                 : (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    return (u & 0x800000) ? int64_t(u) - 0x1000000 : int64_t(u);
}

TEST(IntFloatConverterPIV, TwentyFourBitWritersRoundToNearestAndWriteNothingPastTheRun)
{
    using Writer = float (IntFloatConverter::*)(float*, void*, int32_t, float, float, float, bool);
    using Mixer = float (IntFloatConverter::*)(float*, float*, void*, void*, int32_t, float, float, float, float, float,
                                               bool);
    // A writer and a mixer of the same byte order are paired with the flag that tells decode24 how
    // to read what they stored.
    struct Case { Writer write; Mixer mix; bool bigEndian; };
    const Case cases[] = {{&IntFloatConverter::writeInt24, &IntFloatConverter::mixInt24, false},
                          {&IntFloatConverter::writeInt24BE, &IntFloatConverter::mixInt24BE, true}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto fast = vectorised();
    for (const Case& c : cases) {
        // The expected values follow the vector rounding rule, so very short runs are left out;
        // the test above shows a 16-bit run of 14 going to the generic writer, which treats ties
        // differently.
        for (int32_t count = 15; count <= 40; ++count) {
            for (int32_t offset = 0; offset < 4; ++offset) {
                std::vector<float> samples = awkwardSamples(count, uint32_t(count * 3 + offset));
                // For counts of 15 and more the three indices are distinct, so no special value
                // overwrites another: a count of 15 puts NaN at 7, 1.0 at 5 and -1.0 at 3.
                samples[size_t(count / 2)] = nan;
                samples[size_t(count / 3)] = 1.0f;
                samples[size_t(count / 4)] = -1.0f;
                Bytes src(size_t(count) * 4), silent(size_t(count) * 4), out(size_t(count) * 3), copy(size_t(count) * 3);
                copyIn(src.floats(size_t(4 * offset)), samples);
                // With a silent second source and unit gains, the mixer has to produce the first
                // source alone.
                std::memset(silent.floats(size_t(4 * offset)), 0, size_t(count) * 4);
                // Starting at byte 2 misaligns the stores and leaves a filled byte in front of the
                // run for the check below.
                const float peak = (fast.get()->*c.write)(src.floats(size_t(4 * offset)), out.at(2), count, 1.0f, 0.0f,
                                                          -1.0f, false);
                // The expected peak grows from the incoming -1, uses the magnitudes before
                // clipping and passes over NaN, so the NaN in the middle must not spoil the
                // returned value.
                float expectedPeak = -1.0f;
                for (int32_t i = 0; i < count; ++i) {
                    const int64_t expected =
                        roundedToEven(double(samples[size_t(i)]) * 8388608.0, -8388608.0, 8388607.0);
                    ASSERT_EQ(decode24(out.at(2 + size_t(3 * i)), c.bigEndian), expected) << count << " " << i;
                    if (!std::isnan(samples[size_t(i)]))
                        expectedPeak = std::max(expectedPeak, std::fabs(samples[size_t(i)]));
                }
                EXPECT_EQ(peak, expectedPeak);
                // Nothing past count x 3 bytes, nothing before the run.
                EXPECT_EQ(*out.at(2 + size_t(3 * count)), 0xA5);
                EXPECT_EQ(*out.at(1), 0xA5);
                (fast.get()->*c.mix)(src.floats(size_t(4 * offset)), silent.floats(size_t(4 * offset)), out.at(0),
                                     copy.at(0), count, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f, false);
                // Both outputs of the mixer have to hold the same bytes. The first overwrites the
                // writer's earlier result, which lay two bytes further on.
                EXPECT_EQ(std::memcmp(out.at(0), copy.at(0), size_t(count) * 3), 0);
                // Only the second buffer can show a write past the mixed run, because the writer
                // has already filled those bytes in the first.
                EXPECT_EQ(*copy.at(size_t(3 * count)), 0xA5);
                // Equal outputs could still both be wrong, so the 1.0 placed at count / 3 is
                // decoded and has to be the largest positive code.
                EXPECT_EQ(decode24(out.at(size_t(3 * (count / 3))), c.bigEndian), 0x7FFFFF);
            }
        }
    }
}

TEST(IntFloatConverterPIV, TheRampRunsOnAcrossHeadBodyAndTail)
{
    auto plain = generic();
    auto fast = vectorised();
    // Moving the source by one float at a time changes how many samples come before the first
    // aligned one, and so where a ramp could break.
    for (int32_t offset = 0; offset < 4; ++offset) {
        const int32_t count = 37;
        Bytes src(size_t(count) * 4);
        for (int32_t i = 0; i < count; ++i)
            src.floats(size_t(4 * offset))[i] = 0.5f;
        std::vector<int16_t> a(static_cast<size_t>(count)), b(static_cast<size_t>(count));
        plain->writeInt16(src.floats(size_t(4 * offset)), a.data(), count, 0.9f, 0.01f, -1.0f, false);
        fast->writeInt16(src.floats(size_t(4 * offset)), b.data(), count, 0.9f, 0.01f, -1.0f, false);
        // The gain passed in is the one reached on the last sample, not the first. Here that is
        // 0.5 * 0.9 * 32768 = 14745.6, stored as 14746, while the first of the 37 samples has a
        // gain of 0.9 - 36 * 0.01 = 0.54.
        EXPECT_EQ(b[size_t(count - 1)], int16_t(std::lrint(0.5 * 0.9 * 32768.0)));
        for (int32_t i = 0; i < count; ++i) {
            // One step of difference is allowed because the converters may round, and work out the
            // ramp, slightly differently.
            EXPECT_LE(std::abs(int32_t(a[size_t(i)]) - int32_t(b[size_t(i)])), 1) << i;
            if (i > 0) {
                const double stepSize = b[size_t(i)] - b[size_t(i - 1)];
                // Neighbouring samples differ by 0.5 * 0.01 * 32768 = 163.84, so by 163 or 164
                // once rounded. A ramp that restarted or stood still between head, body and tail
                // would miss this by far more than 1.
                EXPECT_NEAR(stepSize, 0.5 * 0.01 * 32768.0, 1.0) << i;
            }
        }
    }
}

TEST(IntFloatConverterPIV, ClippedFloatsSkipThePeakOnlyOnTheFastPath)
{
    auto fast = vectorised();
    Bytes src(64), dst(64);
    const float values[9] = {2.0f, -2.0f, 0.5f, -0.25f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 3.0f, -0.75f,
                             0.125f};
    std::memcpy(src.floats(0), values, sizeof(values));
    // A negative incoming peak with no clearing asked for lets the writer skip measuring, and it
    // returns 0 although the samples reach 3.
    EXPECT_EQ(fast->writeFloatClipped(src.floats(0), dst.floats(0), 9, 1.0f, 0.0f, -1.0f, false), 0.0f);
    const float* out = dst.floats(0);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[3], -0.25f);
    // Clipping lets NaN through as NaN instead of turning it into a limit.
    EXPECT_TRUE(std::isnan(out[5]));
    EXPECT_EQ(out[6], 1.0f);
    EXPECT_EQ(out[8], 0.125f);
    // An incoming peak of 0 is enough to have the peak measured. The result is 3 and not 1, so it
    // is taken before clipping, and the NaN does not disturb it.
    EXPECT_EQ(fast->writeFloatClipped(src.floats(0), dst.floats(0), 9, 1.0f, 0.0f, 0.0f, false), 3.0f);
    // Clearing the source also forces the measurement, even with a negative incoming peak. This
    // call has to come last, since it wipes the samples the earlier ones read.
    EXPECT_EQ(fast->writeFloatClipped(src.floats(0), dst.floats(4), 9, 1.0f, 0.0f, -1.0f, true), 3.0f);
    EXPECT_EQ(src.floats(0)[0], 0.0f);
}

TEST(IntFloatConverterPIV, ExtremeValuesClipInEveryPositionOfALongRun)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float sample; int16_t value; };
    const Case cases[] = {{1.0f, 32767}, {-1.0f, -32768}, {inf, 32767}, {-inf, -32768}, {nan, 0},
                          {1.0e-40f, 0}, {1.0e30f, 32767}, {-1.0e30f, -32768}};
    auto fast = vectorised();
    for (const Case& c : cases) {
        // Moving the one special sample through all 20 positions puts it in each vector lane and
        // in whatever remains at the end of the run.
        for (int32_t position = 0; position < 20; ++position) {
            Bytes src(80);
            for (int32_t i = 0; i < 20; ++i)
                src.floats(0)[i] = i == position ? c.sample : 0.0f;
            int16_t le[20], be[20];
            fast->writeInt16(src.floats(0), le, 20, 1.0f, 0.0f, -1.0f, false);
            fast->writeInt16BE(src.floats(0), be, 20, 1.0f, 0.0f, -1.0f, false);
            EXPECT_EQ(le[position], c.value) << c.sample << " at " << position;
            // The big-endian result is swapped back before comparing: on the little-endian host
            // 32767 is stored as the bytes 7F FF and reads as 0xFF7F until then.
            EXPECT_EQ(int16_t(__builtin_bswap16(uint16_t(be[position]))), c.value) << c.sample << " at " << position;
        }
    }
}

} // namespace
} // namespace vorn
