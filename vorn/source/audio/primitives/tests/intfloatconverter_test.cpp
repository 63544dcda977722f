// Tests of the integer/float sample conversion: the variant choice, the clipping and rounding of
// every format in both byte orders at the extreme values, readers, ramps, peaks, mixers and the
// interleaving writers.
#include "audio/primitives/intfloatconverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace vorn {
namespace {

// Lets unique_ptr give a converter back through its own release instead of delete, also when an
// ASSERT leaves the test early.
struct Released
{
    void operator()(IntFloatConverter* p) const { p->release(); }
};
using Converter = std::unique_ptr<IntFloatConverter, Released>;

Converter generic()
{
    return Converter(new IntFloatConverterGeneric);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The test's own decoding of stored integers, independent of the converter's.
int64_t decode(const uint8_t* p, int32_t bytes, bool bigEndian, bool isSigned)
{
    // Collects the bytes from the most significant down. Little-endian data is therefore indexed
    // from its end.
    uint64_t u = 0;
    for (int32_t k = 0; k < bytes; ++k)
        u |= uint64_t(p[bigEndian ? k : bytes - 1 - k]) << (8 * (bytes - 1 - k));
    // Subtracts 2^(8 * bytes) when the top bit is set: the two bytes of 0x8000 give 32768 - 65536
    // = -32768.
    if (isSigned && (u >> (8 * bytes - 1)) & 1)
        return int64_t(u) - (int64_t(1) << (8 * bytes));
    return int64_t(u);
}

// The inverse of decode. It goes from the least significant byte up and drops whatever lies above
// the given width, so -1 in three bytes is 0xFF three times.
void encode(uint8_t* p, int64_t value, int32_t bytes, bool bigEndian)
{
    const auto u = uint64_t(value);
    for (int32_t k = 0; k < bytes; ++k)
        p[bigEndian ? bytes - 1 - k : k] = uint8_t(u >> (8 * k));
}

using Writer = float (IntFloatConverter::*)(float*, void*, int32_t, float, float, float, bool);
using ShiftWriter = float (IntFloatConverter::*)(float*, void*, int32_t, float, float, float, bool, int32_t);

// Describes one integer writer for the table below. Exactly one of the two method pointers is set,
// and writeOne and the round-trip test choose the call by testing write for null; shift matters
// only to the other one.
struct IntegerFormat
{
    const char* name;
    Writer write;
    ShiftWriter writeShifted;
    int32_t shift;
    int32_t bytes;
    bool bigEndian;
    bool isSigned;
};

// The tests look entries up by name, so names must be unique. The entries ending in s8 run the
// 32-bit writers with shift 8, that is, with a 24-bit field in a four-byte word.
const IntegerFormat kFormats[] = {
    {"int8", &IntFloatConverter::writeInt8, nullptr, 0, 1, false, true},
    {"uint8", &IntFloatConverter::writeUint8, nullptr, 0, 1, false, false},
    {"int16", &IntFloatConverter::writeInt16, nullptr, 0, 2, false, true},
    {"int16be", &IntFloatConverter::writeInt16BE, nullptr, 0, 2, true, true},
    {"int24", &IntFloatConverter::writeInt24, nullptr, 0, 3, false, true},
    {"int24be", &IntFloatConverter::writeInt24BE, nullptr, 0, 3, true, true},
    {"int32", nullptr, &IntFloatConverter::writeInt32, 0, 4, false, true},
    {"int32be", nullptr, &IntFloatConverter::writeInt32BE, 0, 4, true, true},
    {"int32s8", nullptr, &IntFloatConverter::writeInt32, 8, 4, false, true},
    {"int32bes8", nullptr, &IntFloatConverter::writeInt32BE, 8, 4, true, true},
};

// Sends one sample through the writer at gain 1 without a ramp and returns the stored integer, so
// that the expected values can be written as plain numbers. The peak that the writer returns is
// ignored here.
int64_t writeOne(IntFloatConverter& c, const IntegerFormat& f, float sample)
{
    uint8_t out[8] = {};
    float src[1] = {sample};
    if (f.write)
        (c.*f.write)(src, out, 1, 1.0f, 0.0f, -1.0f, false);
    else
        (c.*f.writeShifted)(src, out, 1, 1.0f, 0.0f, -1.0f, false, f.shift);
    return decode(out, f.bytes, f.bigEndian, f.isSigned);
}

TEST(IntFloatConverter, TheChoiceFollowsTheFeatureBits)
{
    struct Case { uint32_t edx; int32_t level; };
    // The two cases differ only in the SSE bit: without it the generic level is expected, with it
    // the PIII level.
    const Case cases[] = {{0, kLevelGeneric}, {CpuInfo::kEdxSse, kLevelPIII}};
    for (const Case& c : cases) {
        Converter converter(IntFloatConverter::createFor(CpuInfo(0, c.edx)));
        EXPECT_EQ(converter->processorLevel(), c.level);
        EXPECT_EQ(converter->reserved(), 0);
    }
    // Starts from a released global, so the result does not depend on what ran before. Installing
    // and releasing are each done twice in a row, to check that a repeated call leaves the pointer
    // set or null as a single one would.
    releaseIntFloatConverter();
    installIntFloatConverter();
    installIntFloatConverter();
    ASSERT_NE(gIntFloatConverter, nullptr);
    releaseIntFloatConverter();
    releaseIntFloatConverter();
    EXPECT_EQ(gIntFloatConverter, nullptr);
}

TEST(IntFloatConverter, IntegerWritersClipAndRoundTheExtremesOfEveryFormat)
{
    // One step of the 16-bit and of the 24-bit formats, so that samples can be given in fractions
    // of a stored unit.
    const float step15 = 0x1p-15f, step23 = 0x1p-23f;
    // The largest float below 1. It is under the clip limit before scaling but can round up to
    // full scale afterwards.
    const float belowOne = 1.0f - 0x1p-24f;
    struct Case { const char* format; float sample; int64_t value; };
    // The values show how the formats differ. The 8-bit ones truncate: 0.99 * 128 = 126.72 gives
    // 126. The 16-bit ones round halves away from zero: 2.5 steps give 3. The 24-bit ones round
    // down: -1.7 steps give -2, but 1.7 steps give 1. A NaN gives the silent level, 128 for uint8
    // and 0 for the signed formats. For shift 8, 0xFF800000 is -0x800000 with its sign extended
    // over the whole word.
    const Case cases[] = {
        {"int8", 0.99f, 126}, {"int8", -0.99f, -126}, {"int8", 1.0f, 127}, {"int8", -1.0f, -128},
        {"int8", 5.0f, 127}, {"int8", -kInf, -128}, {"int8", kNaN, 0},
        {"uint8", 0.0f, 128}, {"uint8", 1.0f, 255}, {"uint8", -1.0f, 0}, {"uint8", 0.5f, 192},
        {"uint8", kInf, 255}, {"uint8", kNaN, 128},
        {"int16", 1.0f, 32767}, {"int16", -1.0f, -32768}, {"int16", 0.5f * step15, 1}, {"int16", -0.5f * step15, -1},
        {"int16", 2.5f * step15, 3}, {"int16", 1.0e-40f, 0}, {"int16", kInf, 32767}, {"int16", -kInf, -32768},
        {"int16", kNaN, 0}, {"int16be", 1.0f, 32767}, {"int16be", -1.0f, -32768}, {"int16be", 2.5f * step15, 3},
        {"int24", 1.0f, 0x7FFFFF}, {"int24", -1.0f, -0x800000}, {"int24", 1.7f * step23, 1},
        {"int24", -1.7f * step23, -2}, {"int24", belowOne, 0x7FFFFF}, {"int24", kNaN, 0},
        {"int24be", 1.0f, 0x7FFFFF}, {"int24be", -1.0f, -0x800000}, {"int24be", -1.7f * step23, -2},
        {"int32", 1.0f, 0x7FFFFFFF}, {"int32", -1.0f, INT32_MIN}, {"int32", belowOne, 0x7FFFFF80},
        {"int32", 2.0f, 0x7FFFFFFF}, {"int32", kNaN, 0}, {"int32be", 1.0f, 0x7FFFFFFF}, {"int32be", -1.0f, INT32_MIN},
        {"int32s8", 1.0f, 0x007FFFFF}, {"int32s8", -1.0f, int32_t(0xFF800000u)}, {"int32s8", 0.5f * step23, 1},
        {"int32bes8", 1.0f, 0x007FFFFF}, {"int32bes8", -1.0f, int32_t(0xFF800000u)},
        // Just below full scale rounds up to a value the 24-bit field cannot hold; it is held at
        // the highest value instead of wrapping to full-scale negative.
        {"int32s8", belowOne, 0x007FFFFF}, {"int32bes8", belowOne, 0x007FFFFF},
    };
    auto converter = generic();
    for (const Case& c : cases) {
        const IntegerFormat* format = nullptr;
        for (const IntegerFormat& f : kFormats)
            if (std::strcmp(f.name, c.format) == 0)
                format = &f;
        // Ends the test on a misspelt name, before the null pointer is dereferenced below.
        ASSERT_NE(format, nullptr) << c.format;
        EXPECT_EQ(writeOne(*converter, *format, c.sample), c.value) << c.format << " " << c.sample;
    }
}

TEST(IntFloatConverter, TwentyFourBitsAreWrittenInBothByteOrders)
{
    auto converter = generic();
    float src[2] = {1.0f, -1.0f};
    uint8_t le[6] = {}, be[6] = {};
    converter->writeInt24(src, le, 2, 1.0f, 0.0f, -1.0f, false);
    converter->writeInt24BE(src, be, 2, 1.0f, 0.0f, -1.0f, false);
    // Full scale is 0x7FFFFF and -0x800000. The bytes are compared directly and not through
    // decode, so that a mistake shared by the writer and the helper about the byte order would
    // show.
    const uint8_t expectedLe[6] = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80};
    const uint8_t expectedBe[6] = {0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(le, expectedLe, 6), 0);
    EXPECT_EQ(std::memcmp(be, expectedBe, 6), 0);
}

TEST(IntFloatConverter, FloatWritersClipOnlyWhereTheySayAndReverseBigEndianBytes)
{
    auto converter = generic();
    // Two samples lie outside the range, one inside, and the NaN shows that clipping lets it
    // through.
    float src[4] = {2.0f, -3.0f, 0.5f, kNaN};
    float clipped[4], plain[4];
    uint8_t big[16];
    converter->writeFloatClipped(src, clipped, 4, 1.0f, 0.0f, -1.0f, false);
    converter->writeFloat(src, plain, 4, 1.0f, 0.0f, -1.0f, false);
    converter->writeFloatBEClipped(src, big, 4, 1.0f, 0.0f, -1.0f, false);
    EXPECT_EQ(clipped[0], 1.0f);
    EXPECT_EQ(clipped[1], -1.0f);
    EXPECT_EQ(clipped[2], 0.5f);
    EXPECT_TRUE(std::isnan(clipped[3]));
    EXPECT_EQ(plain[0], 2.0f);
    EXPECT_EQ(plain[1], -3.0f);
    // The bit patterns of 1.0f and -1.0f with the highest byte first, which are the clipped forms
    // of the first two samples.
    const uint8_t expected[8] = {0x3F, 0x80, 0x00, 0x00, 0xBF, 0x80, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(big, expected, 8), 0);
}

TEST(IntFloatConverter, ReadersMapTheExtremeValuesByPowersOfTwo)
{
    auto converter = generic();
    float out[4];
    // The lowest and highest 16-bit values. The lowest reads as exactly -1, the highest as 32767 /
    // 32768, one step short of 1.
    const uint8_t int16le[4] = {0x00, 0x80, 0xFF, 0x7F};
    converter->readInt16(int16le, out, 2, 1.0f);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.999969482421875f);
    const uint8_t int16be[4] = {0x80, 0x00, 0x7F, 0xFF};
    converter->readInt16BE(int16be, out, 2, 1.0f);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.999969482421875f);
    // Silence comes first: 128 reads as 0, and 255 as 127 / 128 = 0.9921875.
    const uint8_t uint8s[3] = {128, 0, 255};
    converter->readUint8(uint8s, out, 3, 1.0f);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 0.9921875f);
    const int8_t int8s[2] = {-128, 127};
    converter->readInt8(int8s, out, 2, 1.0f);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 127.0f / 128.0f);
    const uint8_t int24le[3] = {0xFF, 0xFF, 0x7F}, int24be[3] = {0x80, 0x00, 0x00};
    converter->readInt24(int24le, out, 1, 1.0f);
    EXPECT_EQ(out[0], 0.99999988079071044921875f);
    converter->readInt24BE(int24be, out, 1, 1.0f);
    EXPECT_EQ(out[0], -1.0f);
    // With shift 8 only the low 24 bits count, so the two words read alike although their top
    // bytes differ.
    const uint32_t words[2] = {0x00800000u, 0xFF800000u};
    converter->readInt32(words, out, 2, 1.0f, 8);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], -1.0f);
    // 0x7FFFFFFF has more bits than a float holds and rounds up to 2^31, which is why the result
    // is exactly the gain of 0.5.
    const uint32_t full[2] = {0x7FFFFFFFu, 0x80000000u};
    converter->readInt32(full, out, 2, 0.5f, 0);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -0.5f);
    const uint8_t fullBe[4] = {0x80, 0, 0, 0};
    converter->readInt32BE(fullBe, out, 1, 1.0f, 0);
    EXPECT_EQ(out[0], -1.0f);
}

TEST(IntFloatConverter, UnityGainFloatReadsKeepEveryBit)
{
    auto converter = generic();
    // Negative zero, a NaN with a payload, the smallest denormal and 1.0: patterns that arithmetic
    // might change or that a comparison of floats would not tell apart. The results are therefore
    // compared as words or bytes.
    const uint32_t bits[4] = {0x80000000u, 0x7FC01234u, 0x00000001u, 0x3F800000u};
    uint32_t out[4];
    converter->readFloat(bits, reinterpret_cast<float*>(out), 4, 1.0f);
    EXPECT_EQ(std::memcmp(bits, out, 16), 0);
    uint32_t swapped[4], back[4];
    for (int i = 0; i < 4; ++i)
        swapped[i] = __builtin_bswap32(bits[i]);
    converter->readFloatBE(swapped, reinterpret_cast<float*>(back), 4, 1.0f);
    EXPECT_EQ(std::memcmp(bits, back, 16), 0);
    uint32_t left[2], right[2];
    // Here the NaN goes to the right channel, so the splitting reader has to keep its payload as
    // well.
    converter->readFloatStereo(bits, reinterpret_cast<float*>(left), reinterpret_cast<float*>(right), 2, 1.0f, 1.0f);
    EXPECT_EQ(left[0], bits[0]);
    EXPECT_EQ(right[0], bits[1]);
    EXPECT_EQ(left[1], bits[2]);
    // Any other gain takes the multiplying path; only the plain value 1.0 is checked there.
    float scaled[4];
    converter->readFloat(bits, scaled, 4, 2.0f);
    EXPECT_EQ(scaled[3], 2.0f);
}

TEST(IntFloatConverter, EveryIntegerValueSurvivesAReadAndAWrite)
{
    // Reading a stored value and writing it back gives the same bytes, for every 8- and 16-bit
    // value and a dense sweep of 24- and 32-bit values, in both byte orders.
    using Reader = void (IntFloatConverter::*)(const void*, float*, int32_t, float);
    using ShiftReader = void (IntFloatConverter::*)(const void*, float*, int32_t, float, int32_t);
    // As in IntegerFormat, one of the two reader pointers is null. The stride is the distance
    // between tested values: 1 covers a format completely, 97 keeps the 24-bit sweeps to about
    // 173000 values each.
    struct Pair { const char* format; Reader read; ShiftReader readShifted; int64_t stride; };
    // The 32-bit formats take part only with shift 8: a float has 24 significant bits, so full
    // 32-bit values could not all come back unchanged.
    const Pair pairs[] = {
        {"int8", &IntFloatConverter::readInt8, nullptr, 1},
        {"uint8", &IntFloatConverter::readUint8, nullptr, 1},
        {"int16", &IntFloatConverter::readInt16, nullptr, 1},
        {"int16be", &IntFloatConverter::readInt16BE, nullptr, 1},
        {"int24", &IntFloatConverter::readInt24, nullptr, 97},
        {"int24be", &IntFloatConverter::readInt24BE, nullptr, 97},
        {"int32s8", nullptr, &IntFloatConverter::readInt32, 97},
        {"int32bes8", nullptr, &IntFloatConverter::readInt32BE, 97},
    };
    auto converter = generic();
    for (const Pair& pair : pairs) {
        const IntegerFormat* f = nullptr;
        for (const IntegerFormat& candidate : kFormats)
            if (std::strcmp(candidate.name, pair.format) == 0)
                f = &candidate;
        ASSERT_NE(f, nullptr);
        // The width of the value, not of its storage: 24 for a 32-bit word with shift 8. It gives
        // the limits below, for example -8388608 to 8388607, or 0 to 255 for uint8.
        const int32_t bits = f->shift ? 32 - f->shift : 8 * f->bytes;
        const int64_t low = f->isSigned ? -(int64_t(1) << (bits - 1)) : 0;
        const int64_t high = f->isSigned ? (int64_t(1) << (bits - 1)) - 1 : (int64_t(1) << bits) - 1;
        std::vector<int64_t> values;
        for (int64_t v = low; v <= high; v += pair.stride)
            values.push_back(v);
        // A stride of 97 steps over the highest value, so it is added by hand; with stride 1 it is
        // merely tested twice.
        values.push_back(high);
        const int32_t n = int32_t(values.size());
        std::vector<uint8_t> stored(size_t(n) * size_t(f->bytes)), written(stored.size());
        // For shift 8 encode fills the top byte with the sign, as the writer does; otherwise
        // negative values would differ in a byte that the reader ignores.
        for (int32_t i = 0; i < n; ++i)
            encode(stored.data() + size_t(i) * size_t(f->bytes), values[size_t(i)], f->bytes, f->bigEndian);
        std::vector<float> samples(static_cast<size_t>(n));
        if (pair.read)
            (converter.get()->*pair.read)(stored.data(), samples.data(), n, 1.0f);
        else
            (converter.get()->*pair.readShifted)(stored.data(), samples.data(), n, 1.0f, f->shift);
        if (f->write)
            (converter.get()->*f->write)(samples.data(), written.data(), n, 1.0f, 0.0f, -1.0f, false);
        else
            (converter.get()->*f->writeShifted)(samples.data(), written.data(), n, 1.0f, 0.0f, -1.0f, false, f->shift);
        // Compares all bytes of the run at once; a failure names the format but not the value.
        EXPECT_EQ(stored, written) << pair.format;
    }
}

TEST(IntFloatConverter, TheRampEndsAtTheGainAndPeaksStartWhereAsked)
{
    auto converter = generic();
    float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float out[4];
    // The ramp starts at 1 - 4 * 0.25 = 0 and steps before each sample, so the first output is
    // 0.25 and the last is the gain itself.
    converter->writeFloat(ones, out, 4, 1.0f, 0.25f, -1.0f, false);
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_EQ(out[2], 0.75f);
    EXPECT_EQ(out[3], 1.0f);

    float samples[2] = {0.25f, -0.5f};
    int16_t pcm[2];
    // The start of -1 lies below every magnitude, so the peak comes from the samples alone: 0.5,
    // from the negative one. In the next call the start of 0.75 is higher and is returned.
    EXPECT_EQ(converter->writeInt16(samples, pcm, 2, 1.0f, 0.0f, -1.0f, false), 0.5f);
    EXPECT_EQ(converter->writeInt16(samples, pcm, 2, 1.0f, 0.0f, 0.75f, false), 0.75f);
    uint8_t packed[6];
    // The peak is measured after the gain: 0.5 * 0.5 = 0.25.
    EXPECT_EQ(converter->writeInt24(samples, packed, 2, 0.5f, 0.0f, -1.0f, false), 0.25f);
    uint8_t untouched[4] = {7, 7, 7, 7};
    // With a count of zero the start value is returned, nothing is written, and the source keeps
    // its samples although clearing is asked for.
    EXPECT_EQ(converter->writeInt16(samples, untouched, 0, 1.0f, 0.0f, 0.3f, true), 0.3f);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(samples[0], 0.25f);
    // The NaN is passed over, and the peak comes from the sample after it.
    float nans[2] = {kNaN, 0.125f};
    EXPECT_EQ(converter->writeInt16(nans, pcm, 2, 1.0f, 0.0f, -1.0f, false), 0.125f);
    // The peak of an unsigned format leaves out the added zero level: 0.25 * 0.5 = 0.125.
    EXPECT_EQ(converter->writeUint8(samples, untouched, 1, 0.5f, 0.0f, -1.0f, false), 0.125f);
}

TEST(IntFloatConverter, ClearingZeroesTheFloatSources)
{
    auto converter = generic();
    float a[3] = {0.1f, 0.2f, 0.3f}, b[3] = {0.4f, 0.5f, 0.6f};
    int16_t x[3], y[3];
    // One sample of three bytes fits easily into x, which serves only as room for output. Clearing
    // must stop at the count, so a[1] keeps its value.
    converter->writeInt24(a, x, 1, 1.0f, 0.0f, -1.0f, true);
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[1], 0.2f);
    // The mixer has two sources, and both must be zero afterwards.
    converter->mixInt16(a, b, x, y, 3, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f, true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i], 0.0f);
        EXPECT_EQ(b[i], 0.0f);
    }
}

TEST(IntFloatConverter, MixersWriteTheSumToBothDestinationsOrOnce)
{
    auto converter = generic();
    // With b at gain 0.5 the first sum is 0.5 + 0.125 = 0.625, stored as 20480. The fourth, 1.35,
    // and the last, -1.25, lie outside the range and are clipped.
    float a[5] = {0.5f, -0.25f, 0.75f, 0.9f, -1.0f}, b[5] = {0.25f, -0.25f, 0.5f, 0.9f, -0.5f};
    int16_t x[5], y[5];
    const float peak = converter->mixInt16(a, b, x, y, 5, 1.0f, 0.5f, 0.0f, 0.0f, -1.0f, false);
    EXPECT_EQ(std::memcmp(x, y, sizeof(x)), 0);
    EXPECT_EQ(x[0], 20480);
    EXPECT_EQ(x[3], 32767);
    EXPECT_EQ(x[4], -32768);
    // The peak is that of the sum before clipping. 0.9 and 0.45 are not exact in binary, hence the
    // comparison with a tolerance.
    EXPECT_FLOAT_EQ(peak, 1.35f);
    uint8_t u[5], v[5];
    converter->mixUint8(a, b, u, v, 5, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f, false);
    // Sums of 0.75 and -0.5 give 96 + 128 = 224 and -64 + 128 = 64; -1.5 is held at level 0.
    EXPECT_EQ(u[0], 224);
    EXPECT_EQ(u[1], 64);
    EXPECT_EQ(u[4], 0);
    EXPECT_EQ(std::memcmp(u, v, 5), 0);
    // The sixth element is a guard that shows whether the mixer writes past the count. This mixer
    // takes one destination and does not clip, so -1.5 stays.
    float sum[6] = {0, 0, 0, 0, 0, 9};
    converter->mixFloat(a, b, sum, 5, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f, false);
    EXPECT_EQ(sum[3], 0.9f + 0.9f);
    EXPECT_EQ(sum[4], -1.5f);
    EXPECT_EQ(sum[5], 9.0f);
    int32_t words[2], copies[2];
    // With shift 8 full scale is 2^23, so 0.75 gives 0x600000 and -0.5 gives -0x400000. One value
    // is read from each destination, which covers both.
    converter->mixInt32(a, b, words, copies, 2, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f, false, 8);
    EXPECT_EQ(words[0], 0x600000);
    EXPECT_EQ(copies[1], -0x400000);
}

TEST(IntFloatConverter, InterleavingWritersKeepAPeakPerChannelOrNone)
{
    auto converter = generic();
    float left[3] = {0.5f, -0.25f, 0.125f}, right[3] = {-0.75f, 0.0f, 0.25f};
    int16_t frames[6];
    // The left start lies below its channel's peak of 0.5 and is raised; the right one lies above
    // 0.75 and must stay at 0.9.
    float peakLeft = 0.1f, peakRight = 0.9f;
    converter->writeInt16Stereo(left, right, frames, 3, 1.0f, 1.0f, 0.0f, 0.0f, &peakLeft, &peakRight, false);
    EXPECT_EQ(frames[0], 16384);
    EXPECT_EQ(frames[1], -24576);
    EXPECT_EQ(frames[2], -8192);
    EXPECT_EQ(frames[5], 8192);
    EXPECT_EQ(peakLeft, 0.5f);
    EXPECT_EQ(peakRight, 0.9f);
    uint8_t packed[18];
    // Null peaks must be accepted. The right gain of 2 takes -0.75 to -1.5, which clips to
    // -0x800000, and the set flag clears both sources.
    converter->writeInt24BEStereo(left, right, packed, 3, 1.0f, 2.0f, 0.0f, 0.0f, nullptr, nullptr, true);
    EXPECT_EQ(decode(packed, 3, true, true), 0x400000);
    EXPECT_EQ(decode(packed + 3, 3, true, true), -0x800000);
    EXPECT_EQ(left[0], 0.0f);
    EXPECT_EQ(right[0], 0.0f);
}

TEST(IntFloatConverter, StereoReadersSplitFramesWithAGainPerChannel)
{
    auto converter = generic();
    // The left channel holds 16384 and 8192, the right one -16384 and 32767. The right gain of 0.5
    // halves -0.5 to -0.25, so exchanged gains would show.
    const int16_t frames[4] = {16384, -16384, 8192, 32767};
    float left[2], right[2];
    converter->readInt16Stereo(frames, left, right, 2, 1.0f, 0.5f);
    EXPECT_EQ(left[0], 0.5f);
    EXPECT_EQ(right[0], -0.25f);
    EXPECT_EQ(left[1], 0.25f);
    const uint8_t big[12] = {0x40, 0, 0, 0xC0, 0, 0, 0x20, 0, 0, 0x7F, 0xFF, 0xFF};
    converter->readInt24BEStereo(big, left, right, 2, 1.0f, 1.0f);
    EXPECT_EQ(left[0], 0.5f);
    EXPECT_EQ(right[0], -0.5f);
    EXPECT_EQ(left[1], 0.25f);
    // The words are half of full scale with either sign; the right gain of 2 brings -0.5 to -1.
    const uint32_t words[4] = {0x40000000u, 0xC0000000u, 0, 0};
    converter->readInt32Stereo(words, left, right, 2, 1.0f, 2.0f, 0);
    EXPECT_EQ(left[0], 0.5f);
    EXPECT_EQ(right[0], -1.0f);
    // One frame for each 8-bit format: 0x40 and 0xC0 are 64 and -64 when signed, while 128 and 0
    // are silence and the lowest level when unsigned.
    const uint8_t bytes[4] = {0x40, 0xC0, 128, 0};
    converter->readInt8Stereo(bytes, left, right, 1, 1.0f, 1.0f);
    EXPECT_EQ(left[0], 0.5f);
    EXPECT_EQ(right[0], -0.5f);
    converter->readUint8Stereo(bytes + 2, left, right, 1, 1.0f, 1.0f);
    EXPECT_EQ(left[0], 0.0f);
    EXPECT_EQ(right[0], -1.0f);
}

TEST(IntFloatConverter, TheHandingOnVariantGivesTheGenericResults)
{
    auto plain = generic();
    // The second variant is built around a generic converter of its own, so both sides should give
    // identical results.
    Converter wrapped(new IntFloatConverterPIII(new IntFloatConverterGeneric));
    EXPECT_EQ(wrapped->processorLevel(), kLevelPIII);
    // Besides ordinary values there are two beyond full scale and a denormal, where different
    // arithmetic would most easily give different results.
    float src[7] = {0.1f, -0.7f, 1.5f, -2.0f, 0.33f, 1.0e-39f, 0.999f};
    int16_t a[7], b[7];
    // Compares the returned peaks while filling a and b for the byte comparison that follows. The
    // gain and step are not exact in binary, so the ramps must accumulate their rounding in the
    // same way.
    EXPECT_EQ(plain->writeInt16(src, a, 7, 0.9f, 0.01f, -1.0f, false),
              wrapped->writeInt16(src, b, 7, 0.9f, 0.01f, -1.0f, false));
    EXPECT_EQ(std::memcmp(a, b, sizeof(a)), 0);
    float x[7], y[7];
    // Both readers get the same input, a, so a difference can come only from reading.
    plain->readInt16(a, x, 7, 0.5f);
    wrapped->readInt16(a, y, 7, 0.5f);
    EXPECT_EQ(std::memcmp(x, y, sizeof(x)), 0);
}

} // namespace
} // namespace vorn
