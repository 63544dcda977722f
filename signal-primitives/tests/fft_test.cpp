// Tests of the fast transforms in every variant the processor runs: the set-up's tables against
// values computed here, real and complex transforms of every order against a double-precision
// reference, Parseval's relation, linearity, the round trip, and agreement with the baseline
// variant on misaligned buffers under each scaling.
#include "signalmemory.h"
#include "spectrum.h"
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
    const size_t n = x.size();
    std::vector<Complex> z(x.begin(), x.end());
    const std::vector<Complex> spectrum = referenceTransform(z, -1);
    std::vector<double> packed(n);
    packed[0] = spectrum[0].real();
    if (n > 1)
        packed[1] = spectrum[n / 2].real();
    for (size_t k = 1; k < n / 2; ++k) {
        packed[2 * k] = spectrum[k].real();
        packed[2 * k + 1] = spectrum[k].imag();
    }
    return packed;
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
    FftSpec* spec = nullptr;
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

TEST(FftTables, MatchValuesComputedIndependently)
{
    forEachSupportedVariant([](int32_t) {
        for (int32_t order = 3; order <= 15; ++order) {
            SCOPED_TRACE(order);
            OwnedSpec own(order, 8);
            const FftSpec* spec = own.spec;
            ASSERT_NE(spec, nullptr);
            const int32_t m = order - 1;
            const int64_t count = int64_t(1) << m;
            // Radix 8 first (4 for m = 2 and 4), radix-8 passes, then radix-4 passes for the bits
            // left; above 4096 points three radix-4 passes for the two widest radix-8 ones.
            const int32_t radixLog = m == 2 || m == 4 ? 2 : 3;
            for (int64_t t = 0; t < (count >> radixLog); ++t)
                ASSERT_EQ(spec->perm[t], reversedByCounting(int32_t(t), m - radixLog)) << t;
            int32_t left = m - radixLog, fours = 0;
            while (left % 3 != 0) {
                left -= 2;
                ++fours;
            }
            if (m > 12 && left >= 6) {
                left -= 6;
                fours += 3;
            }
            std::vector<int32_t> passes(size_t(left / 3), 3);
            passes.insert(passes.end(), size_t(fours), 2);
            const float* w = spec->twiddles;
            int64_t g = int64_t(1) << radixLog;
            for (int32_t passLog : passes) {
                const int64_t radix = int64_t(1) << passLog;
                const int64_t lanes = g >= spec->lanes ? spec->lanes : 4;
                for (int64_t k0 = 0; k0 < g; k0 += lanes)
                    for (int64_t power = 1; power < radix; ++power, w += 2 * lanes)
                        for (int64_t lane = 0; lane < lanes; ++lane) {
                            const long double angle = -2.0L * 3.14159265358979323846264338L *
                                                      (long double)(power * (k0 + lane)) / (long double)(radix * g);
                            ASSERT_NEAR(w[lane], double(cosl(angle)), 6e-8) << g << " " << k0 + lane;
                            ASSERT_NEAR(w[lanes + lane], double(sinl(angle)), 6e-8) << g << " " << k0 + lane;
                        }
                g *= radix;
            }
            EXPECT_EQ(g, count);
            ASSERT_GE(spec->splitCount, count / 2 + spec->lanes);
            for (int64_t k = 0; k < spec->splitCount; ++k) {
                const long double angle = -3.14159265358979323846264338L * (long double)k / (long double)count;
                ASSERT_NEAR(spec->splitTwiddles[k], double(cosl(angle)), 6e-8) << k;
                ASSERT_NEAR(spec->splitTwiddles[spec->splitCount + k], double(sinl(angle)), 6e-8) << k;
            }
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

TEST(FftComplex, ForwardAndInverseMatchTheDoubleReference)
{
    const int32_t top = maxTestedOrder(17);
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
            auto& transform = currentRoutines().fftForwardReal;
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
    const int32_t orders[] = {3, 4, 5, 6, 9, 12, 15};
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
                ASSERT_EQ(currentRoutines().fftForwardReal(source.data() + 1, apart.data() + 1, own.spec,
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

TEST(FftSpec, SizesFollowTheOrder)
{
    forEachSupportedVariant([](int32_t variant) {
        for (int32_t order : {0, 1, 2, 3, 10, 20, 27}) {
            SCOPED_TRACE(order);
            int32_t specSize = -1, setUpSize = -1, workSize = -1;
            ASSERT_EQ(routinesOf(variant).fftSpecSize(order, 2, 1, &specSize, &setUpSize, &workSize), statusOk);
            EXPECT_EQ(setUpSize, 0);
            EXPECT_EQ(workSize, order >= 3 ? (4 << order) + 32 : 0);
            EXPECT_GT(specSize, 64);
            if (order == 20) {
                // Offsets, twiddles and split factors: well under seven bytes per sample.
                EXPECT_LT(specSize, 7 << 20);
            }
        }
    });
}

TEST(FftSpec, LargeOrdersSetUpAndTransform)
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

// Orders up to the variant's real-kind limit are the real kernel alone and leave the work buffer
// untouched; the next order uses it.
TEST(FftSmallOrders, DriverRunsTheRealKernelsAndLeavesTheWorkAlone)
{
    forEachSupportedVariant([](int32_t variant) {
        const SmallOrderKernelTable* table = routinesOf(variant).transforms->smallOrder;
        const int32_t limit = variant == 0 ? 5 : 4;
        for (int32_t order = 0; order <= 6; ++order)
            for (int32_t flag : {1, 8}) {
                SCOPED_TRACE(testing::Message() << order << " " << flag);
                const size_t n = size_t(1) << order;
                const std::vector<float> x = awkwardSignal(n, 111u + uint32_t(order), false);
                OwnedSpec own(order, flag);
                std::vector<char> work(size_t(1) << 9, char(0x5A));
                std::vector<float> data = x;
                ASSERT_EQ(fftForwardRealInPlace(data.data(), own.spec, work.data()), statusOk);
                const bool untouched =
                    std::all_of(work.begin(), work.end(), [](char c) { return c == char(0x5A); });
                EXPECT_EQ(untouched, order <= limit);
                if (order > limit)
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

} // namespace
} // namespace vorn::sig
