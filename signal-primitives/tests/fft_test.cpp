// Tests of the fast transforms in every variant the processor runs: the set-up's tables against
// values computed here, real and complex transforms of every order against a double-precision
// reference, Parseval's relation, linearity, the round trip, and agreement with the baseline
// variant on misaligned buffers under each scaling.
#include "signalmemory.h"
#include "spectrum.h"
#include "tests/packedspectrum.h"
#include "tests/variantprobe.h"
#include "variantroutines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vorn::sig {
namespace {

using Complex = std::complex<double>;
constexpr double kFloatEps = 1.1920929e-7;

// The largest order the long cases run; VORN_FFT_MAX_ORDER raises it up to 27.
int32_t maxTestedOrder(int32_t standard)
{
    if (const char* text = std::getenv("VORN_FFT_MAX_ORDER")) {
        const int value = std::atoi(text);
        if (value >= 3 && value <= 27)
            return value;
    }
    return standard;
}

// The plain DFT in double: sign -1 forward, +1 inverse.
std::vector<Complex> plainDft(const std::vector<Complex>& x, int sign)
{
    const size_t n = x.size();
    std::vector<Complex> roots(n), out(n);
    for (size_t j = 0; j < n; ++j)
        roots[j] = std::polar(1.0, sign * 2.0 * M_PI * double(j) / double(n));
    for (size_t k = 0; k < n; ++k) {
        Complex sum = 0.0;
        for (size_t j = 0; j < n; ++j)
            sum += x[j] * roots[(j * k) % n];
        out[k] = sum;
    }
    return out;
}

// A recursive radix-2 transform in double for the sizes a plain DFT takes too long for; checked
// against the plain DFT below.
void referenceFft(std::vector<Complex>& x, int sign)
{
    const size_t n = x.size();
    if (n == 1)
        return;
    std::vector<Complex> even(n / 2), odd(n / 2);
    for (size_t i = 0; i < n / 2; ++i) {
        even[i] = x[2 * i];
        odd[i] = x[2 * i + 1];
    }
    referenceFft(even, sign);
    referenceFft(odd, sign);
    for (size_t k = 0; k < n / 2; ++k) {
        const Complex t = std::polar(1.0, sign * 2.0 * M_PI * double(k) / double(n)) * odd[k];
        x[k] = even[k] + t;
        x[k + n / 2] = even[k] - t;
    }
}

std::vector<Complex> referenceTransform(const std::vector<Complex>& x, int sign)
{
    if (x.size() <= 512)
        return plainDft(x, sign);
    std::vector<Complex> out = x;
    referenceFft(out, sign);
    return out;
}

// The reference packed spectrum of real samples.
std::vector<double> referencePacked(const std::vector<float>& x)
{
    std::vector<Complex> z(x.begin(), x.end());
    return packedOf(referenceTransform(z, -1));
}

// sqrt(sum |got - want|^2 / sum |want|^2).
double relativeRms(const float* got, const std::vector<double>& want)
{
    double error = 0.0, energy = 0.0;
    for (size_t i = 0; i < want.size(); ++i) {
        error += (double(got[i]) - want[i]) * (double(got[i]) - want[i]);
        energy += want[i] * want[i];
    }
    return energy > 0.0 ? std::sqrt(error / energy) : std::sqrt(error);
}

// The bound the transforms keep: a few float epsilons times log2 of the size.
double errorBound(int32_t log2Size)
{
    return 4.0 * kFloatEps * double(std::max(1, log2Size));
}

std::vector<double> widened(const std::vector<Complex>& z)
{
    std::vector<double> out(2 * z.size());
    for (size_t i = 0; i < z.size(); ++i) {
        out[2 * i] = z[i].real();
        out[2 * i + 1] = z[i].imag();
    }
    return out;
}

struct OwnedSpec
{
    RealFftSpec* spec = nullptr;
    std::vector<char> work;

    OwnedSpec(int32_t order, int32_t flag)
    {
        EXPECT_EQ(fftCreateSpec(&spec, order, flag, 1), statusOk);
        int32_t size = 0;
        EXPECT_EQ(fftGetWorkSize(spec, &size), statusOk);
        work.resize(size_t(size) + 8);
    }
    ~OwnedSpec() { fftReleaseSpec(spec); }
};

// The first 32-byte boundary in the storage.
char* alignedIn(std::vector<char>& storage)
{
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(storage.data()) + 31) & ~uintptr_t(31));
}

int32_t reversedByCounting(int32_t value, int32_t bits)
{
    // Bit reversal by building the number digit by digit from the top.
    int32_t out = 0;
    for (int32_t b = 0; b < bits; ++b) {
        out = 2 * out + value % 2;
        value /= 2;
    }
    return out;
}

// The scalar variant's record (orders 5 to 15): no tables up to order 6 but the split ones, then
// the swap list of the half length and a radix-4 table of 2^m points, from 2^11 points the table
// of 1024-point blocks (2^11, 2^12) or of the 2^8-point rows of a level; the split table follows.
void checkScalarTables(const RealFftSpec* spec, const TransformKernelTable* kernels, const float* sine, int32_t s,
                       char* scratch)
{
    const int32_t order = spec->order, m = order - 1;
    if (order <= 6) {
        EXPECT_EQ(spec->permTable, nullptr);
        EXPECT_EQ(spec->twiddleTable, nullptr);
        if (order == 6) {
            EXPECT_EQ(reinterpret_cast<const char*>(spec->splitTable), reinterpret_cast<const char*>(spec) + 160);
        }
        return;
    }
    const int64_t quarter = int64_t(1) << (m - 2);
    const char* end = kernels->buildSwapList(m, scratch);
    ASSERT_EQ(0, std::memcmp(scratch, spec->permTable, size_t(4 * (quarter + 1))));
    const int32_t rows = m <= 10 ? m : m <= 12 ? 10 : 8;
    end = kernels->buildRadix4Table(rows, sine, s, scratch);
    ASSERT_EQ(0, std::memcmp(scratch, spec->twiddleTable, size_t(24 * ((int64_t(1) << rows) / 4 + 1))));
    // Entry 0 is 1 three times; entry l holds w^l, w^2l, w^3l.
    const int64_t length = int64_t(1) << rows;
    for (int64_t l = 0; l <= length / 4; ++l)
        for (int64_t q = 1; q <= 3; ++q) {
            const long double angle = 2.0L * M_PIl * (long double)(q * l) / (long double)length;
            ASSERT_NEAR(spec->twiddleTable[6 * l + 2 * q - 2], double(cosl(angle)), 6e-8) << l << " " << q;
            ASSERT_NEAR(spec->twiddleTable[6 * l + 2 * q - 1], double(-sinl(angle)), 6e-8) << l << " " << q;
        }
    if (m <= 10) {
        EXPECT_EQ(reinterpret_cast<const char*>(spec->splitTable),
                  reinterpret_cast<const char*>(spec->twiddleTable) + (end - scratch));
    }
}

// The tables of a record are the builders' tables for its order, read from the quarter sine
// table of the order (of order 10 below 11), and spot values agree with long double ones.
TEST(FftTables, RecordHoldsTheBuildersTables)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* kernels = routinesOf(variant).transforms;
        for (int32_t order = 5; order <= 15; ++order) {
            SCOPED_TRACE(order);
            OwnedSpec own(order, 8);
            const RealFftSpec* spec = own.spec;
            ASSERT_NE(spec, nullptr);
            const int32_t m = order - 1, s = order <= 10 ? 10 : order;
            const int64_t count = int64_t(1) << m;
            std::vector<char> storage((size_t(16) << m) + 64), sineStorage((size_t(1) << s) + 64);
            char* scratch = alignedIn(storage);
            char* sineAt = alignedIn(sineStorage);
            kernels->buildQuarterSineTable(s, sineAt);
            const float* table = reinterpret_cast<const float*>(sineAt);
            if (variant == 0) {
                checkScalarTables(spec, kernels, table, s, scratch);
            } else if (order >= 7) {
                ASSERT_EQ(spec->permTable[0], 0);
                ASSERT_EQ(spec->permTable[count / 4], 0);
                for (int64_t t = 1; t < count / 4; ++t)
                    ASSERT_EQ(spec->permTable[t], 2 * reversedByCounting(int32_t(t), m - 2)) << t;
                const char* end = kernels->buildKernelTwiddleTable(m, table, s, scratch);
                ASSERT_EQ(0, std::memcmp(scratch, spec->twiddleTable, size_t(end - scratch) - 32));
                EXPECT_EQ(reinterpret_cast<const char*>(spec->splitTable),
                          reinterpret_cast<const char*>(spec->twiddleTable) + (end - scratch));
                // Index 0 of the first record: (1, +0).
                EXPECT_EQ(spec->twiddleTable[0], 1.0f);
                EXPECT_EQ(spec->twiddleTable[4], 0.0f);
                EXPECT_FALSE(std::signbit(spec->twiddleTable[4]));
            } else {
                EXPECT_EQ(spec->permTable, nullptr);
                EXPECT_EQ(spec->twiddleTable, nullptr);
                EXPECT_EQ(reinterpret_cast<const char*>(spec->splitTable), reinterpret_cast<const char*>(spec) + 160);
            }
            if (variant == 0 && order == 5) {
                // Real transforms of 32 samples run whole in the fixed-size kernels.
                EXPECT_EQ(spec->splitTable, nullptr);
                continue;
            }
            const size_t splitBytes = size_t(2) << order;
            kernels->buildSplitTable(order, table, s, scratch);
            EXPECT_EQ(0, std::memcmp(scratch, spec->splitTable, splitBytes));
            kernels->buildUnsplitTable(order, table, s, scratch);
            EXPECT_EQ(0, std::memcmp(scratch, spec->unsplitTable, splitBytes));
            EXPECT_EQ(reinterpret_cast<const char*>(spec->unsplitTable),
                      reinterpret_cast<const char*>(spec->splitTable) + splitBytes);
        }
    });
}

TEST(FftReference, RadixTwoReferenceAgreesWithThePlainDft)
{
    std::vector<Complex> x(1024);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = Complex(std::sin(0.3 * double(i)) + 0.1 * double(i % 7), std::cos(1.7 * double(i)));
    const std::vector<Complex> plain = plainDft(x, -1);
    std::vector<Complex> fast = x;
    referenceFft(fast, -1);
    for (size_t k = 0; k < x.size(); ++k)
        ASSERT_LT(std::abs(plain[k] - fast[k]), 1e-9 * std::abs(plain[0]) + 1e-9) << k;
}

TEST(FftForwardReal, EveryOrderMatchesTheDoubleReference)
{
    const int32_t top = maxTestedOrder(17);
    for (int32_t order = 0; order <= top; ++order) {
        SCOPED_TRACE(order);
        const size_t n = size_t(1) << order;
        const std::vector<float> x = awkwardSignal(n, 11u + uint32_t(order), false);
        const std::vector<double> reference = referencePacked(x);
        forEachSupportedVariant([&](int32_t) {
            OwnedSpec own(order, 8);
            std::vector<float> data = x;
            ASSERT_EQ(fftForwardRealInPlace(data.data(), own.spec, own.work.data()), statusOk);
            EXPECT_LE(relativeRms(data.data(), reference), errorBound(order));
        });
    }
}

// Up to 2^18 points at least: beyond the vector variants' largest direct size (2^16 points in the
// SSE3 variant, 2^17 in the others) the records hold the large-order tables instead of one table.
TEST(FftComplex, ForwardAndInverseMatchTheDoubleReference)
{
    const int32_t top = std::max(maxTestedOrder(17), 19);
    for (int32_t m = 2; m < top; ++m) {
        SCOPED_TRACE(m);
        const size_t count = size_t(1) << m;
        const std::vector<float> raw = awkwardSignal(2 * count, 21u + uint32_t(m), false);
        std::vector<Complex> z(count);
        for (size_t i = 0; i < count; ++i)
            z[i] = Complex(raw[2 * i], raw[2 * i + 1]);
        const std::vector<double> forward = widened(referenceTransform(z, -1));
        const std::vector<double> inverse = widened(referenceTransform(z, 1));
        forEachSupportedVariant([&](int32_t variant) {
            const TransformKernelTable* kernels = routinesOf(variant).transforms;
            ASSERT_NE(kernels, nullptr);
            OwnedSpec own(m + 1, 8);
            std::vector<float> out(2 * count);
            kernels->complexForward(raw.data(), out.data(), own.spec, own.work.data());
            EXPECT_LE(relativeRms(out.data(), forward), errorBound(m));
            kernels->complexInverse(raw.data(), out.data(), own.spec, own.work.data());
            EXPECT_LE(relativeRms(out.data(), inverse), errorBound(m));
            std::vector<float> data = raw;
            kernels->complexInverse(data.data(), data.data(), own.spec, own.work.data());
            EXPECT_LE(relativeRms(data.data(), inverse), errorBound(m));
        });
    }
}

TEST(FftComplex, RoundTripRestoresTheInput)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* kernels = routinesOf(variant).transforms;
        for (int32_t m : {2, 3, 6, 9, 12, 15}) {
            SCOPED_TRACE(m);
            const size_t count = size_t(1) << m;
            const std::vector<float> raw = awkwardSignal(2 * count, 5u + uint32_t(m), false);
            OwnedSpec own(m + 1, 8);
            // In place, both ways.
            std::vector<float> data = raw;
            kernels->complexForward(data.data(), data.data(), own.spec, own.work.data());
            kernels->complexInverse(data.data(), data.data(), own.spec, own.work.data());
            for (float& v : data)
                v /= float(count);
            EXPECT_LE(relativeRms(data.data(), std::vector<double>(raw.begin(), raw.end())), errorBound(m));
        }
    });
}

TEST(FftForwardReal, KeepsParsevalsRelationAndLinearity)
{
    forEachSupportedVariant([](int32_t) {
        for (int32_t order : {3, 4, 7, 10, 13, 16}) {
            SCOPED_TRACE(order);
            const size_t n = size_t(1) << order;
            const std::vector<float> x = awkwardSignal(n, 31u + uint32_t(order), false);
            const std::vector<float> y = awkwardSignal(n, 41u + uint32_t(order), false);
            OwnedSpec own(order, 8);
            std::vector<float> fx(n), fy(n), fsum(n), sum(n);
            for (size_t i = 0; i < n; ++i)
                sum[i] = 0.75f * x[i] - 2.0f * y[i];
            auto& transform = currentRoutines().realFftForward;
            ASSERT_EQ(transform(x.data(), fx.data(), own.spec, own.work.data()), statusOk);
            ASSERT_EQ(transform(y.data(), fy.data(), own.spec, own.work.data()), statusOk);
            ASSERT_EQ(transform(sum.data(), fsum.data(), own.spec, own.work.data()), statusOk);
            double timeEnergy = 0.0;
            for (float v : x)
                timeEnergy += double(v) * v;
            double bins = double(fx[0]) * fx[0] + double(fx[1]) * fx[1];
            for (size_t i = 2; i < n; ++i)
                bins += 2.0 * double(fx[i]) * fx[i];
            EXPECT_NEAR(bins / double(n), timeEnergy, timeEnergy * errorBound(order));
            std::vector<double> combined(n);
            for (size_t i = 0; i < n; ++i)
                combined[i] = 0.75 * fx[i] - 2.0 * fy[i];
            EXPECT_LE(relativeRms(fsum.data(), combined), errorBound(order));
        }
    });
}

TEST(FftForwardReal, ImpulseConstantAndAlternatingSignals)
{
    forEachSupportedVariant([](int32_t) {
        for (int32_t order = 1; order <= 12; ++order) {
            SCOPED_TRACE(order);
            const size_t n = size_t(1) << order;
            OwnedSpec own(order, 8);
            std::vector<float> impulse(n, 0.0f), constant(n, 1.0f), alternating(n);
            impulse[0] = 1.0f;
            for (size_t i = 0; i < n; ++i)
                alternating[i] = i % 2 ? -1.0f : 1.0f;
            for (auto* data : {&impulse, &constant, &alternating})
                ASSERT_EQ(fftForwardRealInPlace(data->data(), own.spec, nullptr), statusOk);
            for (size_t i = 0; i < n; ++i) {
                EXPECT_FLOAT_EQ(impulse[i], i % 2 && i > 1 ? 0.0f : 1.0f) << i;
                EXPECT_NEAR(constant[i], i == 0 ? float(n) : 0.0f, 1e-4f * float(n)) << i;
                EXPECT_NEAR(alternating[i], i == 1 ? float(n) : 0.0f, 1e-4f * float(n)) << i;
            }
        }
    });
}

// Each variant on misaligned and aligned buffers, in place and apart, with its own, a misaligned
// or no work buffer, under each scaling, against the baseline variant.
TEST(FftForwardReal, VariantsAgreeWithTheBaselineOnMisalignedBuffersAndEveryScaling)
{
    const int32_t orders[] = {3, 4, 5, 6, 9, 12, 15, 17, 18, 19};
    const int32_t flags[] = {1, 2, 4, 8};
    std::vector<std::vector<float>> baseline;
    forEachSupportedVariant([&](int32_t variant) {
        size_t index = 0;
        for (int32_t order : orders)
            for (int32_t flag : flags) {
                SCOPED_TRACE(testing::Message() << "order " << order << " flag " << flag);
                const size_t n = size_t(1) << order;
                const std::vector<float> x = awkwardSignal(n, 61u + uint32_t(order), false);
                OwnedSpec own(order, flag);
                std::vector<float> aligned = x;
                ASSERT_EQ(fftForwardRealInPlace(aligned.data(), own.spec, own.work.data()), statusOk);
                std::vector<float> source(n + 1), apart(n + 3, -9.0f);
                std::memcpy(source.data() + 1, x.data(), n * sizeof(float));
                ASSERT_EQ(currentRoutines().realFftForward(source.data() + 1, apart.data() + 1, own.spec,
                                                           own.work.data() + 3),
                          statusOk);
                EXPECT_EQ(apart[0], -9.0f);
                EXPECT_EQ(apart[n + 1], -9.0f);
                EXPECT_EQ(0, std::memcmp(apart.data() + 1, aligned.data(), n * sizeof(float)));
                EXPECT_EQ(0, std::memcmp(source.data() + 1, x.data(), n * sizeof(float)));
                std::vector<float> noWork(n + 1);
                std::memcpy(noWork.data() + 1, x.data(), n * sizeof(float));
                ASSERT_EQ(fftForwardRealInPlace(noWork.data() + 1, own.spec, nullptr), statusOk);
                EXPECT_EQ(0, std::memcmp(noWork.data() + 1, aligned.data(), n * sizeof(float)));
                if (variant == 0) {
                    baseline.push_back(aligned);
                } else {
                    const std::vector<double> want(baseline[index].begin(), baseline[index].end());
                    EXPECT_LE(relativeRms(aligned.data(), want), errorBound(order));
                }
                // The scaled results are the unscaled ones times the scale.
                OwnedSpec plain(order, 8);
                std::vector<float> unscaled = x;
                ASSERT_EQ(fftForwardRealInPlace(unscaled.data(), plain.spec, plain.work.data()), statusOk);
                const double scale = flag == 1 ? 1.0 / double(n) : flag == 4 ? 1.0 / std::sqrt(double(n)) : 1.0;
                std::vector<double> scaled(n);
                for (size_t i = 0; i < n; ++i)
                    scaled[i] = unscaled[i] * scale;
                EXPECT_LE(relativeRms(aligned.data(), scaled), 2.0 * kFloatEps);
                ++index;
            }
    });
}

TEST(FftComplex, VariantsAgreeWithTheBaselineOnMisalignedBuffers)
{
    std::vector<std::vector<float>> baseline;
    forEachSupportedVariant([&](int32_t variant) {
        const TransformKernelTable* kernels = routinesOf(variant).transforms;
        size_t index = 0;
        for (int32_t m : {2, 3, 4, 5, 8, 11, 14})
            for (bool inverse : {false, true}) {
                SCOPED_TRACE(testing::Message() << m << " " << inverse);
                const size_t count = size_t(1) << m;
                const std::vector<float> raw = awkwardSignal(2 * count, 71u + uint32_t(m), false);
                std::vector<float> source(2 * count + 1), out(2 * count + 2, -5.0f);
                std::memcpy(source.data() + 1, raw.data(), raw.size() * sizeof(float));
                OwnedSpec own(m + 1, 8);
                auto transform = inverse ? kernels->complexInverse : kernels->complexForward;
                transform(source.data() + 1, out.data() + 1, own.spec, own.work.data() + 5);
                EXPECT_EQ(out[0], -5.0f);
                EXPECT_EQ(out[2 * count + 1], -5.0f);
                std::vector<float> result(out.begin() + 1, out.end() - 1);
                if (variant == 0) {
                    baseline.push_back(result);
                } else {
                    const std::vector<double> want(baseline[index].begin(), baseline[index].end());
                    EXPECT_LE(relativeRms(result.data(), want), errorBound(m));
                }
                ++index;
            }
    });
}

TEST(RealFftSpec, SizesFollowTheOrder)
{
    forEachSupportedVariant([](int32_t variant) {
        for (int32_t order : {0, 1, 2, 3, 6, 7, 10, 11, 20, 27}) {
            SCOPED_TRACE(order);
            int32_t specSize = -1, setUpSize = -1, workSize = -1;
            ASSERT_EQ(routinesOf(variant).realFftSpecSize(order, 2, 1, &specSize, &setUpSize, &workSize), statusOk);
            // The quarter sine table of the order from order 11 on, 32 bytes to align it; the scalar
            // variant adds the scratch rows and swap list of each level, 2^10 points wide at order 20,
            // 2^10 and 2^8 at order 27.
            const int32_t sineBytes = order <= 10 ? 0 : ((4 * ((1 << order) / 4 + 1) + 31) / 32) * 32 + 32;
            auto scratchOf = [](int32_t outer) { return (outer + 4 + 31) / 32 * 32 + 32 * outer; };
            const int32_t levelScratch =
                variant != 0 ? 0 : order == 20 ? scratchOf(1024) : order == 27 ? scratchOf(1024) + scratchOf(256) : 0;
            EXPECT_EQ(setUpSize, sineBytes + levelScratch);
            // The vector variants: two float arrays of the M complex values from order 7 on, and
            // 32 bytes to align them; they cut orders above 18 into levels with smaller work areas.
            // The scalar variant: four columns of its widest level (2^10 points at orders 20, 27).
            if (variant == 0)
                EXPECT_EQ(workSize, order >= 20 ? 32 * 1024 + 32 : 0);
            else if (order <= 18)
                EXPECT_EQ(workSize, order >= 7 ? (4 << order) + 32 : 0);
            else
                EXPECT_LE(workSize, (4 << 18) + 32);
            EXPECT_GE(specSize, 168);
            if (order == 20) {
                // Offsets, twiddles and two split tables: well under nine bytes per sample.
                EXPECT_LT(specSize, 9 << 20);
            }
        }
    });
}

TEST(RealFftSpec, LargeOrdersSetUpAndTransform)
{
    const int32_t top = maxTestedOrder(18);
    const size_t n = size_t(1) << top;
    const std::vector<float> x = awkwardSignal(n, 81u, false);
    const std::vector<double> reference = referencePacked(x);
    selectProcessorVariant();
    OwnedSpec own(top, 2);
    ASSERT_NE(own.spec, nullptr);
    std::vector<float> data = x;
    ASSERT_EQ(fftForwardRealInPlace(data.data(), own.spec, own.work.data()), statusOk);
    EXPECT_LE(relativeRms(data.data(), reference), errorBound(top));
}

// The interleaved floats of the plain DFT of the complex view of raw.
std::vector<double> complexViewDft(const std::vector<float>& raw)
{
    std::vector<Complex> z(raw.size() / 2);
    for (size_t i = 0; i < z.size(); ++i)
        z[i] = Complex(raw[2 * i], raw[2 * i + 1]);
    return widened(plainDft(z, -1));
}

// Every entry of a small-order table, unscaled and scaled, in place and between misaligned arrays:
// the real kinds of 2^f reals and the complex kinds of 2^(f-1) complex values.
TEST(FftSmallOrders, EveryKernelMatchesThePlainDftInPlaceAndMisaligned)
{
    const float scale = 0.3f;
    forEachSupportedVariant([&](int32_t variant) {
        const SmallOrderKernelTable* table = routinesOf(variant).transforms->smallOrder;
        ASSERT_NE(table, nullptr);
        for (int32_t f = 0; f <= 6; ++f)
            for (bool real : {true, false}) {
                if ((real && f > 5) || (!real && f < 1))
                    continue;
                SCOPED_TRACE(testing::Message() << "order " << f << (real ? " real" : " complex"));
                const size_t n = size_t(1) << f;
                const std::vector<float> x = awkwardSignal(n, 91u + uint32_t(f), false);
                const std::vector<double> want = real ? referencePacked(x) : complexViewDft(x);
                auto unscaled = real ? table->real[f] : table->complex[f - 1];
                auto withScale = real ? table->realScaled[f] : table->complexScaled[f - 1];
                std::vector<float> inPlace = x;
                unscaled(inPlace.data(), inPlace.data());
                EXPECT_LE(relativeRms(inPlace.data(), want), errorBound(f));
                std::vector<float> source(n + 1), apart(n + 3, -7.0f);
                std::memcpy(source.data() + 1, x.data(), n * sizeof(float));
                unscaled(source.data() + 1, apart.data() + 2);
                EXPECT_EQ(apart[1], -7.0f);
                EXPECT_EQ(apart[n + 2], -7.0f);
                EXPECT_EQ(0, std::memcmp(apart.data() + 2, inPlace.data(), n * sizeof(float)));
                EXPECT_EQ(0, std::memcmp(source.data() + 1, x.data(), n * sizeof(float)));
                std::vector<float> scaled = x;
                withScale(scaled.data(), scaled.data(), scale);
                std::vector<double> wantScaled(n);
                for (size_t i = 0; i < n; ++i)
                    wantScaled[i] = double(inPlace[i]) * scale;
                EXPECT_LE(relativeRms(scaled.data(), wantScaled), 2.0 * kFloatEps);
                withScale(source.data() + 1, apart.data() + 2, scale);
                EXPECT_EQ(0, std::memcmp(apart.data() + 2, scaled.data(), n * sizeof(float)));
            }
    });
}

// The real kinds run the same operations in every variant; the complex kinds agree exactly up to
// 4 points and within rounding above.
TEST(FftSmallOrders, VariantsAgreeWithTheBaseline)
{
    const SmallOrderKernelTable* base = routinesOf(0).transforms->smallOrder;
    forEachSupportedVariant([&](int32_t variant) {
        const SmallOrderKernelTable* table = routinesOf(variant).transforms->smallOrder;
        for (int32_t f = 0; f <= 6; ++f) {
            SCOPED_TRACE(f);
            const size_t n = size_t(1) << f;
            const std::vector<float> x = awkwardSignal(n, 101u + uint32_t(f), false);
            std::vector<float> mine(n), theirs(n);
            if (f <= 5) {
                table->real[f](x.data(), mine.data());
                base->real[f](x.data(), theirs.data());
                EXPECT_EQ(0, std::memcmp(mine.data(), theirs.data(), n * sizeof(float)));
                table->realScaled[f](x.data(), mine.data(), 0.125f);
                base->realScaled[f](x.data(), theirs.data(), 0.125f);
                EXPECT_EQ(0, std::memcmp(mine.data(), theirs.data(), n * sizeof(float)));
            }
            if (f >= 1) {
                table->complex[f - 1](x.data(), mine.data());
                base->complex[f - 1](x.data(), theirs.data());
                if (f <= 3) {
                    EXPECT_EQ(0, std::memcmp(mine.data(), theirs.data(), n * sizeof(float)));
                }
                const std::vector<double> want(theirs.begin(), theirs.end());
                EXPECT_LE(relativeRms(mine.data(), want), errorBound(f));
            }
        }
    });
}

TEST(FftSmallOrders, LowestOrdersImpulseAndConstant)
{
    forEachSupportedVariant([](int32_t variant) {
        const SmallOrderKernelTable* table = routinesOf(variant).transforms->smallOrder;
        float out[4] = {};
        const float one[1] = {2.5f};
        table->real[0](one, out);
        EXPECT_EQ(out[0], 2.5f);
        table->realScaled[0](one, out, 4.0f);
        EXPECT_EQ(out[0], 10.0f);
        const float two[2] = {3.0f, 5.0f};
        table->real[1](two, out);
        EXPECT_EQ(out[0], 8.0f);
        EXPECT_EQ(out[1], -2.0f);
        const float four[4] = {1.0f, 2.0f, 4.0f, 8.0f};
        table->real[2](four, out);
        const float wantFour[4] = {15.0f, -5.0f, -3.0f, 6.0f};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], wantFour[i]) << i;
        table->complex[0](two, out);
        EXPECT_EQ(out[0], 3.0f);
        EXPECT_EQ(out[1], 5.0f);
        for (int32_t f = 1; f <= 5; ++f) {
            SCOPED_TRACE(f);
            const size_t n = size_t(1) << f;
            std::vector<float> impulse(n, 0.0f), constant(n, 0.5f);
            impulse[0] = 1.0f;
            table->real[f](impulse.data(), impulse.data());
            table->real[f](constant.data(), constant.data());
            for (size_t i = 0; i < n; ++i) {
                EXPECT_EQ(impulse[i], i % 2 && i > 1 ? 0.0f : 1.0f) << i;
                EXPECT_NEAR(constant[i], i == 0 ? 0.5f * float(n) : 0.0f, 1e-6f) << i;
            }
        }
    });
}

// Orders up to 4 (5 in the scalar variant) are the real kernel alone; up to 6 the small complex
// kernel runs in the destination. Both leave the work buffer untouched; order 7 uses it in the
// vector variants, while the scalar variant's radix-4 core needs none.
TEST(FftSmallOrders, DriverRunsTheSmallKernelsAndLeavesTheWorkAlone)
{
    forEachSupportedVariant([](int32_t variant) {
        const SmallOrderKernelTable* table = routinesOf(variant).transforms->smallOrder;
        const int32_t realLimit = variant == 0 ? 5 : 4, workFreeLimit = variant == 0 ? 7 : 6;
        for (int32_t order = 0; order <= 7; ++order)
            for (int32_t flag : {1, 8}) {
                SCOPED_TRACE(testing::Message() << order << " " << flag);
                const size_t n = size_t(1) << order;
                const std::vector<float> x = awkwardSignal(n, 111u + uint32_t(order), false);
                OwnedSpec own(order, flag);
                std::vector<char> work(std::max(size_t(1) << 9, own.work.size()), char(0x5A));
                std::vector<float> data = x;
                ASSERT_EQ(fftForwardRealInPlace(data.data(), own.spec, work.data()), statusOk);
                const bool untouched =
                    std::all_of(work.begin(), work.end(), [](char c) { return c == char(0x5A); });
                EXPECT_EQ(untouched, order <= workFreeLimit);
                if (order > realLimit)
                    continue;
                std::vector<float> direct(n);
                if (flag == 1)
                    table->realScaled[order](x.data(), direct.data(), 1.0f / float(n));
                else
                    table->real[order](x.data(), direct.data());
                EXPECT_EQ(0, std::memcmp(direct.data(), data.data(), n * sizeof(float)));
            }
    });
}

// The outer order of the scalar variant's four-step level of complex order m, 0 for the
// block-and-combine form, as tabulated for it.
int32_t scalarOuterOrder(int32_t m)
{
    const int32_t outer[] = {0, 0, 5, 6, 7, 8, 8, 8, 10, 10, 10, 10, 8, 8, 10, 10, 10};
    return outer[m - 11];
}

// w^p (w = exp(-2 pi i / e)) in long double, to the last float bit a table entry may differ by.
void expectTwiddle(const float* at, long double p, long double e)
{
    const long double angle = 2.0L * M_PIl * p / e;
    ASSERT_NEAR(at[0], double(cosl(angle)), 6e-8) << p << " / " << e;
    ASSERT_NEAR(at[1], double(-sinl(angle)), 6e-8) << p << " / " << e;
}

// The scalar variant's large-order tables against values computed here: the 1024-point blocks'
// combining list w^i, or per level the radix-4 table of the column transforms and the factors
// w^((4g + j) rev(l)) between rows and columns, column group by column group. Depth 1 exists
// from order 24 on (under VORN_FFT_MAX_ORDER).
TEST(ScalarCore, LevelTablesHoldTheFourStepFactors)
{
    ASSERT_TRUE(forceProcessorVariant(0));
    std::vector<int32_t> orders = {12, 13, 14, 17, 20};
    if (maxTestedOrder(20) >= 24)
        orders.push_back(24);
    for (int32_t order : orders) {
        SCOPED_TRACE(order);
        OwnedSpec own(order, 8);
        const RealFftSpec* spec = own.spec;
        int32_t m = order - 1, depth = 0;
        // From order 20 on a sample of the factors is enough to catch a wrong index.
        const int64_t sampleStep = order >= 20 ? 97 : 1;
        for (; m > 10 && scalarOuterOrder(m) > 0; ++depth) {
            SCOPED_TRACE(depth);
            const int32_t x = scalarOuterOrder(m), r = m - x;
            const int64_t rows = int64_t(1) << x, columns = int64_t(1) << r;
            ASSERT_NE(spec->factorTables[depth], nullptr);
            ASSERT_NE(spec->passTables[depth], nullptr);
            for (int64_t l = 0; l <= rows / 4; ++l)
                for (int64_t q = 1; q <= 3; ++q)
                    expectTwiddle(spec->factorTables[depth] + 6 * l + 2 * q - 2, (long double)(q * l),
                                  (long double)rows);
            for (int64_t i = 0; i < rows * columns; i += sampleStep) {
                const int64_t g = i / (4 * rows), l = i / 4 % rows, j = i % 4;
                const int64_t p = (4 * g + j) * reversedByCounting(int32_t(l), x);
                expectTwiddle(spec->passTables[depth] + 2 * i, (long double)p, (long double)(int64_t(1) << m));
            }
            m = r;
        }
        for (; depth < 3; ++depth)
            EXPECT_EQ(spec->passTables[depth], nullptr) << depth;
        if (m > 10) {
            // The rows run as 1024-point blocks merged by radix-2 passes.
            ASSERT_NE(spec->blockCombineTable, nullptr);
            const int64_t length = int64_t(1) << m;
            for (int64_t i = 0; i < length / 4; ++i)
                expectTwiddle(spec->blockCombineTable + 2 * i, (long double)i, (long double)length);
        } else {
            EXPECT_EQ(spec->blockCombineTable, nullptr);
        }
    }
    selectProcessorVariant();
}

// The scalar core's paths: radix-4 alone (orders 7 to 11), the 1024-point blocks (12, 13), one
// level over radix-4 rows (14, 17), one level over blocks (22) and two levels (24), in place
// and apart against the double reference; each path scales once, so the scaled results are the
// unscaled ones times the factor to one rounding. Orders above 20 under VORN_FFT_MAX_ORDER.
TEST(ScalarCore, EveryPathMatchesTheReferenceAndScalesOnce)
{
    ASSERT_TRUE(forceProcessorVariant(0));
    std::vector<int32_t> orders = {7, 8, 11, 12, 13, 14, 17};
    for (int32_t order : {22, 24})
        if (order <= maxTestedOrder(20))
            orders.push_back(order);
    for (int32_t order : orders) {
        SCOPED_TRACE(order);
        const size_t n = size_t(1) << order;
        const std::vector<float> x = awkwardSignal(n, 300u + uint32_t(order), false);
        const std::vector<double> reference = referencePacked(x);
        OwnedSpec plain(order, 8), forward(order, 1), root(order, 4);
        std::vector<float> apart(n, -7.0f), inPlace = x;
        ASSERT_EQ(currentRoutines().realFftForward(x.data(), apart.data(), plain.spec, nullptr), statusOk);
        ASSERT_EQ(fftForwardRealInPlace(inPlace.data(), plain.spec, plain.work.data() + 3), statusOk);
        EXPECT_EQ(0, std::memcmp(apart.data(), inPlace.data(), sizeof(float) * n));
        EXPECT_LE(relativeRms(apart.data(), reference), errorBound(order));
        for (const OwnedSpec* scaled : {&forward, &root}) {
            std::vector<float> out = x;
            ASSERT_EQ(fftForwardRealInPlace(out.data(), scaled->spec, nullptr), statusOk);
            std::vector<double> want(n);
            for (size_t i = 0; i < n; ++i)
                want[i] = double(apart[i]) * double(scaled->spec->scaleFactor);
            EXPECT_LE(relativeRms(out.data(), want), 2.0 * kFloatEps);
        }
    }
    selectProcessorVariant();
}

// Orders above 18 run the level tables in the vector variants: blocked permutation, sub-transforms
// and combining passes. In place and apart agree bit for bit, the result matches the reference,
// and the scaling is applied once. VORN_FFT_MAX_ORDER takes the orders up to 27.
TEST(RealFftSpec, LevelOrdersMatchTheReferenceInPlaceAndApart)
{
    std::vector<int32_t> orders = {19, 20};
    for (int32_t order = 21; order <= maxTestedOrder(20); ++order)
        orders.push_back(order);
    for (int32_t order : orders) {
        SCOPED_TRACE(order);
        const size_t n = size_t(1) << order;
        const std::vector<float> x = awkwardSignal(n, 200u + uint32_t(order), false);
        // The double reference costs most of the time and, from order 25 on, gigabytes: order 20
        // and orders from 25 on are checked against the scalar variant's single-table path
        // (itself checked against the reference up to order 17, and further under the switch).
        const bool exact = order == 19 || (order > 20 && order <= 24);
        std::vector<double> reference = exact ? referencePacked(x) : std::vector<double>();
        forEachSupportedVariant([&](int32_t variant) {
            OwnedSpec plain(order, 8), scaled(order, 4);
            std::vector<float> apart(n), inPlace = x, scaledOut(n);
            ASSERT_EQ(currentRoutines().realFftForward(x.data(), apart.data(), plain.spec, plain.work.data() + 1),
                      statusOk);
            ASSERT_EQ(fftForwardRealInPlace(inPlace.data(), plain.spec, nullptr), statusOk);
            EXPECT_EQ(0, std::memcmp(apart.data(), inPlace.data(), sizeof(float) * n));
            if (reference.empty() && variant == 0)
                reference.assign(apart.begin(), apart.end());
            EXPECT_LE(relativeRms(apart.data(), reference), (exact ? 1.0 : 2.0) * errorBound(order));
            ASSERT_EQ(currentRoutines().realFftForward(x.data(), scaledOut.data(), scaled.spec, nullptr), statusOk);
            std::vector<double> want(n);
            for (size_t i = 0; i < n; ++i)
                want[i] = apart[i] / std::sqrt(double(n));
            EXPECT_LE(relativeRms(scaledOut.data(), want), 2.0 * kFloatEps);
        });
    }
}

} // namespace
} // namespace vorn::sig
