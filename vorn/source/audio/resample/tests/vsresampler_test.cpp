// Tests of the resampling strategies and their table: the block loop, each polynomial formula,
// the windowed sinc with its table, pass band and stop band, and the table's lifecycle.
#include "audio/resample/vsresamplepolynomial.h"
#include "audio/resample/vsresampler.h"
#include "audio/resample/vsresamplesinc.h"
#include "freshprocess.h"
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vorn::Tarvolund {
namespace {

template <class T>
T mono(VsIResampleStrategy<T>& strategy, std::vector<T> window, float phase)
{
    T out = -1;
    strategy.interpolateMono(window.data(), &out, phase);
    return out;
}

TEST(VsResamplePolynomial, FormulasReproduceTheirTextbookValues)
{
    VsResampleNearestNeighbor<float> nearest;
    VsResampleLinear<float> linear;
    VsResampleQuadratic<float> quadratic;
    VsResampleCubic<float> cubic;
    VsResampleHermite<double> hermite;
    VsResampleSpline<double> spline;
    EXPECT_EQ(mono<float>(nearest, {7}, 0.99f), 7.0f);
    EXPECT_EQ(mono<float>(linear, {1, 3}, 0.25f), 1.5f);
    EXPECT_EQ(mono<float>(quadratic, {0, 1, 4}, 0.5f), 0.25f);
    EXPECT_EQ(mono<float>(quadratic, {0, 1, 4}, 0.0f), 0.0f);
    EXPECT_EQ(mono<float>(cubic, {0, 0, 1, 1}, 0.5f), 0.5f);
    EXPECT_EQ(mono<float>(cubic, {1, 2, 3, 4}, 0.5f), 2.5f);
    EXPECT_EQ(mono<double>(hermite, {1, 2, 3, 4}, 0.5f), 2.5);
    EXPECT_NEAR(mono<double>(spline, {0, 1, 2, 3, 4, 5}, 0.5f), 2.5, 1e-9);
    EXPECT_EQ(mono<double>(spline, {0, 1, 2, 3, 4, 5}, 0.0f), 2.0);
    EXPECT_EQ(hermite.getType(), 4);
    EXPECT_EQ(spline.getLength(), 6);
    EXPECT_FALSE(spline.isRateDependent());
}

TEST(VsResamplePolynomial, StereoAndManyChannelsKeepTheirChannelsApart)
{
    VsResampleCubic<float> cubic;
    const float frames[8] = {0, 10, 1, 11, 2, 12, 3, 13};
    float out[2] = {};
    cubic.interpolateStereo(frames, out, 0.5f);
    EXPECT_EQ(out[0], 1.5f);
    EXPECT_EQ(out[1], 11.5f);
    cubic.interpolateStereo(frames, out, 0.0f);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 11.0f);

    VsResampleQuadratic<float> quadratic;
    const float three[9] = {0, 5, 10, 1, 6, 11, 4, 7, 12};
    float slots[3] = {};
    quadratic.interpolateChannels(three, slots, 3, 0.5f);
    EXPECT_EQ(slots[0], 0.25f);
    EXPECT_EQ(slots[1], 5.5f);
    EXPECT_EQ(slots[2], 10.5f);
}

TEST(VsIResampleStrategy, BlockLoopCopiesInterpolatesAndAdvances)
{
    VsResampleCubic<float> cubic;
    std::vector<float> ramp(40);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i);
    std::vector<float> out(10, -1.0f);
    cubic.resampleMono(ramp.data() + 5, out.data(), 0.0f, 1.0f, 10);
    EXPECT_EQ(out[0], 6.0f);
    EXPECT_EQ(out[9], 15.0f);
    cubic.resampleMono(ramp.data(), out.data(), -0.0f, 1.0f, 10);
    EXPECT_EQ(out[0], 1.0f);
    cubic.resampleMono(ramp.data(), out.data(), 0.5f, 1.0f, 10);
    for (int k = 0; k < 10; ++k)
        EXPECT_FLOAT_EQ(out[size_t(k)], 1.5f + float(k));
    cubic.resampleMono(ramp.data(), out.data(), 0.25f, 0.0f, 10);
    for (float v : out)
        EXPECT_FLOAT_EQ(v, 1.25f);
    cubic.resampleMono(ramp.data(), out.data(), 0.0f, 2.0f, 10);
    for (int k = 0; k < 10; ++k)
        EXPECT_FLOAT_EQ(out[size_t(k)], 1.0f + 2.0f * float(k));
    cubic.resampleMono(ramp.data(), out.data(), 1.25f, 0.5f, 3);
    EXPECT_FLOAT_EQ(out[0], 2.25f);
    EXPECT_FLOAT_EQ(out[1], 2.75f);
    EXPECT_FLOAT_EQ(out[2], 3.25f);
    std::fill(out.begin(), out.end(), -1.0f);
    cubic.resampleMono(ramp.data(), out.data(), 0.5f, 1.0f, 0);
    EXPECT_EQ(out[0], -1.0f);

    VsResampleSpline<float> spline;
    std::vector<float> frames(4 * 12);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = float(i);
    std::vector<float> copied(8);
    spline.resampleChannels(frames.data() + 4, copied.data(), 4, 0.0f, 1.0f, 2);
    EXPECT_EQ(copied[0], frames[4 + 2 * 4]);
    std::vector<float> inlineOut(4 * 5), loopOut(4 * 5);
    spline.resampleChannels(frames.data(), inlineOut.data(), 4, 0.3f, 1.3f, 5);
    spline.VsIResampleStrategy<float>::resampleChannels(frames.data(), loopOut.data(), 4, 0.3f, 1.3f, 5);
    EXPECT_EQ(inlineOut, loopOut);
}

// A step so large that subtracting 1 no longer changes the phase must not hold the block up:
// one output needs only its window, whatever the step after it.
TEST(VsIResampleStrategy, AStepBeyondFloatPrecisionEndsTheBlock)
{
    VsResampleLinear<float> linear;
    VsResampleCubic<float> cubic;
    VsResampleSinc<float> sinc;
    VsIResampleStrategy<float>* strategies[] = {&linear, &cubic, &sinc};
    std::vector<float> ramp(40);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i);
    for (VsIResampleStrategy<float>* strategy : strategies) {
        for (float step : {1e9f, std::numeric_limits<float>::infinity()}) {
            SCOPED_TRACE(strategy->getType());
            SCOPED_TRACE(step);
            float expected = 0.0f;
            float out = -1.0f;
            strategy->resampleMono(ramp.data(), &out, 0.25f, step, 1);
            // The single-output interpolation with the step remembered where a strategy keeps it.
            strategy->interpolateMono(ramp.data(), &expected, 0.25f);
            EXPECT_EQ(out, expected);
        }
    }
}

TEST(VsResampleSinc, TableAndBesselFunctionHaveTheirDefaultFigures)
{
    VsResampleSinc<double> sinc;
    EXPECT_EQ(sinc.getLength(), 17);
    EXPECT_EQ(sinc.getOrder(), 16);
    EXPECT_EQ(sinc.centre(), 8);
    EXPECT_EQ(sinc.getTableResolution(), 512);
    EXPECT_DOUBLE_EQ(sinc.getTableStep(), 0.017578125);
    EXPECT_DOUBLE_EQ(sinc.tableValue(0), 1.0);
    EXPECT_EQ(sinc.tableValue(456), 0.0);
    EXPECT_EQ(sinc.tableValue(513), 0.0);
    EXPECT_DOUBLE_EQ(VsResampleSinc<double>::besselI0(0.0), 1.0);
    EXPECT_NEAR(VsResampleSinc<double>::besselI0(8.0), 427.564, 1e-3);
    EXPECT_NEAR(VsResampleSinc<float>::besselI0(8.0f), 427.564f, 1e-1f);

    sinc.setKernel(8, VsResampleSinc<double>::kHamming, 8.0);
    EXPECT_EQ(sinc.getLength(), 9);
    EXPECT_EQ(sinc.centre(), 4);
    EXPECT_EQ(sinc.getTableResolution(), 256);
    EXPECT_DOUBLE_EQ(sinc.getTableStep(), 5.0 / 256.0);
    EXPECT_DOUBLE_EQ(sinc.tableValue(0), 1.0);
    sinc.setKernel(7, VsResampleSinc<double>::kHamming, 8.0);
    EXPECT_EQ(sinc.getLength(), 9);
}

// An order whose table of 32 entries a frame no int32 counts is refused, the kernel kept whole:
// its length, its table and what it interpolates.
TEST(VsResampleSinc, AnOrderBeyondTheTablesCountKeepsTheKernel)
{
    VsResampleSinc<double> sinc;
    sinc.setKernel(8, VsResampleSinc<double>::kHamming, 8.0);
    std::vector<double> ramp(9);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = double(i * i);
    double before = 0.0;
    sinc.interpolateMono(ramp.data(), &before, 0.25f);
    for (const int32_t order : {int32_t(1) << 26, int32_t(1) << 27, int32_t(1) << 30, 2147483646}) {
        SCOPED_TRACE(order);
        sinc.setKernel(order, VsResampleSinc<double>::kKaiser, 8.0);
        EXPECT_EQ(sinc.getLength(), 9);
        EXPECT_EQ(sinc.getOrder(), 8);
        EXPECT_EQ(sinc.getTableResolution(), 256);
        EXPECT_DOUBLE_EQ(sinc.getTableStep(), 5.0 / 256.0);
        double after = 0.0;
        sinc.interpolateMono(ramp.data(), &after, 0.25f);
        EXPECT_EQ(after, before);
    }
    EXPECT_FALSE(sinc.buildWindowTable(2147483646, VsResampleSinc<double>::kKaiser, 8.0));
    EXPECT_EQ(sinc.getTableResolution(), 256);
}

TEST(VsResampleSinc, ConstantInputStaysNearOneAndTheCentreWeightFollowsTheStep)
{
    VsResampleSinc<float> sinc;
    std::vector<float> ones(400, 1.0f);
    std::vector<float> out(8);
    for (float step : {1.0f, 1.5f, 2.0f}) {
        for (float phase : {0.0f, 0.25f, 0.5f}) {
            sinc.resampleMono(ones.data(), out.data(), phase, step, 8);
            for (float v : out)
                EXPECT_NEAR(v, 1.0f, 1e-3f) << "step " << step << " phase " << phase;
        }
    }
    sinc.resampleMono(ones.data(), out.data(), 0.0f, 4.0f, 8);
    EXPECT_NEAR(out[0], 0.985f, 5e-3f);

    std::vector<float> impulse(17, 0.0f);
    impulse[8] = 1.0f;
    sinc.resampleMono(ones.data(), out.data(), 0.5f, 2.0f, 1);
    float centre = 0.0f;
    sinc.interpolateMono(impulse.data(), &centre, 0.0f);
    EXPECT_NEAR(centre, 0.5f, 1e-6f);
    sinc.resampleMono(ones.data(), out.data(), 0.5f, 1.0f, 1);
    sinc.interpolateMono(impulse.data(), &centre, 0.0f);
    EXPECT_NEAR(centre, 1.0f, 1e-6f);
}

// One output of the sinc strategy worked out tap by tap in long double, at the exact distances
// phase - k, from the strategy's window table: what its sums must stay near.
template <class T>
double exactSinc(const VsResampleSinc<T>& sinc, const T* window, int32_t stride, float phase, float step)
{
    const int32_t c = sinc.centre();
    const long double pi = std::acos(-1.0L);
    const long double band = step > 1.0f ? 1.0L / step : 1.0L;
    long double total = 0;
    for (int32_t k = -c; k <= c; ++k) {
        const long double u = (long double)phase - k;
        const long double p = std::fabs(u) / (long double)sinc.getTableStep();
        const int32_t i = int32_t(p);
        long double w = 0;
        if (i <= sinc.getTableResolution())
            w = sinc.tableValue(i) + (p - i) * ((long double)sinc.tableValue(i + 1) - sinc.tableValue(i));
        const long double s = std::fabs(u) > 1e-8L ? std::sin(pi * band * u) / (pi * u) : band;
        total += s * w * (long double)window[int64_t(c + k) * stride];
    }
    return double(total);
}

// One output of the sinc strategy as its weight formula gives it, one tap at a time in the
// sample type: the distances phase - k and phase + k in single precision, the weight
// sin(pi b u) / (pi u) times the window looked up with its fraction and value rounded to single
// precision, the centre frame first, then the frames k after and before it, k by k.
template <class T>
double formulaSinc(const VsResampleSinc<T>& sinc, const T* window, int32_t stride, float phase, float step)
{
    const int32_t c = sinc.centre();
    const T pi = T(std::acos(-1.0));
    const T inverse = T(1.0 / double(step));
    const T band = inverse < T(1) ? inverse : T(1);
    const T scale = T(1.0 / double(sinc.getTableStep()));
    auto weight = [&](T u) {
        const T p = std::fabs(u) * scale;
        const int32_t i = int32_t(p);
        T w = 0;
        if (i <= sinc.getTableResolution()) {
            const T fraction = T(float(p - T(i)));
            w = T(float(sinc.tableValue(i) + fraction * (sinc.tableValue(i + 1) - sinc.tableValue(i))));
        }
        const T s = std::fabs(u) > T(1e-8) ? std::sin(pi * band * u) / (pi * u) : band;
        return s * w;
    };
    const T* y = window + int64_t(c) * stride;
    T total = weight(T(phase)) * y[0];
    for (int32_t k = 1; k <= c; ++k) {
        total += weight(T(phase - float(k))) * y[int64_t(k) * stride];
        total += weight(T(phase + float(k))) * y[-int64_t(k) * stride];
    }
    return double(total);
}

// The largest difference between a block of count frames of the given channels, each channel a
// sine of its own frequency and amplitude 1, resampled by one block operation, and the reference
// at the window and phase the block loop gives each output.
template <class T>
double blockWorst(VsResampleSinc<T>& sinc, int32_t channels, float phase, float step, int32_t count,
                  double (*reference)(const VsResampleSinc<T>&, const T*, int32_t, float, float))
{
    const int32_t frames = int32_t(std::ceil(double(phase) + double(count) * double(step))) + sinc.getLength() + 2;
    std::vector<T> in(size_t(frames) * size_t(channels));
    for (int32_t n = 0; n < frames; ++n)
        for (int32_t ch = 0; ch < channels; ++ch)
            in[size_t(n * channels + ch)] = T(std::sin(0.37 + 2.0 * M_PI * (0.05 + 0.13 * ch) * n));
    std::vector<T> out(size_t(count) * size_t(channels) + 1, T(-7));
    {
        testing::RealtimeAllocationGuard guard;
        testing::RealtimeAllocationGuard::reset();
        if (channels == 1)
            sinc.resampleMono(in.data(), out.data(), phase, step, count);
        else if (channels == 2)
            sinc.resampleStereo(in.data(), out.data(), phase, step, count);
        else
            sinc.resampleChannels(in.data(), out.data(), channels, phase, step, count);
        EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    }
    EXPECT_EQ(out.back(), T(-7)) << "wrote past the block";
    const T* window = in.data();
    float x = phase;
    double worst = 0;
    for (int32_t k = 0; k < count; ++k) {
        for (int32_t ch = 0; ch < channels; ++ch)
            worst = std::max(worst, std::fabs(double(out[size_t(k * channels + ch)]) -
                                              reference(sinc, window + ch, channels, x, step)));
        x += step;
        while (x >= 1.0f) {
            x -= 1.0f;
            window += channels;
        }
    }
    return worst;
}

// Every case's block within bound of the reference, for the default kernel and others.
template <class T>
void expectStrategyNear(double (*reference)(const VsResampleSinc<T>&, const T*, int32_t, float, float),
                        double bound)
{
    VsResampleSinc<T> sinc;
    auto expectNear = [&](int32_t channels, float phase, float step, int32_t count) {
        EXPECT_LE(blockWorst(sinc, channels, phase, step, count, reference), bound)
            << channels << " channels, phase " << phase << ", step " << step << ", order " << sinc.getOrder();
    };
    struct Case { int32_t channels; float phase; float step; int32_t count; };
    // Unit and near-unit steps, the common rate pairs, extreme ratios both ways, blocks of one
    // and no frames, a phase past 1 on entry and a step of 0.
    const Case cases[] = {
        {1, 0.37f, 1.0f, 300},   {1, 0.0f, 0.91875f, 300}, {1, 0.5f, 1.0884354f, 300},
        {1, 0.25f, 2.0f, 200},   {1, 0.1f, 0.0625f, 300},  {1, 0.9f, 16.0f, 40},
        {2, 0.37f, 0.91875f, 300}, {2, 0.6f, 1.0884354f, 300}, {3, 0.2f, 0.70711f, 200},
        {5, 0.8f, 1.4142135f, 100}, {1, 0.3f, 1.5f, 1},      {2, 0.3f, 0.5f, 1},
        {1, 0.3f, 1.5f, 0},      {1, 1.25f, 0.91875f, 50}, {1, 0.3f, 0.0f, 10},
    };
    for (const Case& c : cases)
        expectNear(c.channels, c.phase, c.step, c.count);
    // A rate change between blocks: each block follows its own step.
    expectNear(1, 0.4f, 3.0f, 100);
    expectNear(1, 0.4f, 0.75f, 100);
    // Kernels of as many frame pairs as are made at once and of more: a last chunk of one pair
    // and of an odd number of pairs, and a narrow one.
    sinc.setKernel(64, VsResampleSinc<T>::kKaiser, T(8));
    expectNear(3, 0.37f, 1.0884354f, 100);
    sinc.setKernel(66, VsResampleSinc<T>::kKaiser, T(8));
    expectNear(1, 0.37f, 0.91875f, 100);
    expectNear(2, 0.6f, 2.5f, 60);
    sinc.setKernel(80, VsResampleSinc<T>::kKaiser, T(8));
    expectNear(1, 0.37f, 0.91875f, 200);
    expectNear(2, 0.6f, 2.5f, 100);
    sinc.setKernel(126, VsResampleSinc<T>::kBlackman, T(8));
    expectNear(1, 0.81f, 1.0884354f, 100);
    expectNear(3, 0.2f, 0.70711f, 60);
    sinc.setKernel(2, VsResampleSinc<T>::kHann, T(8));
    expectNear(1, 0.37f, 1.25f, 100);
}

TEST(VsResampleSinc, BlocksMatchTheExactSincSumPerSample)
{
    expectStrategyNear<float>(exactSinc<float>, 1e-6);
    // The double kind's distances and window values are single precision.
    expectStrategyNear<double>(exactSinc<double>, 2e-7);
}

TEST(VsResampleSinc, BlocksFollowTheWeightFormulaTapByTap)
{
    // The float kind's sines are evaluated in double and rounded once: where the single-precision
    // sine rounds the other way, a sum moves by at most one unit in the last place of 1.
    expectStrategyNear<float>(formulaSinc<float>, std::ldexp(1.0, -23));
    expectStrategyNear<double>(formulaSinc<double>, 1e-12);
}

// The sums of stereo and of many channels equal the mono sums of each channel on its own, for
// block operations and for direct interpolations at the step of the last block.
template <class T>
void expectChannelsSummedAlone()
{
    VsResampleSinc<T> sinc;
    for (const int32_t order : {16, 66}) {
        sinc.setKernel(order, VsResampleSinc<T>::kKaiser, T(8));
        for (const int32_t channels : {2, 3}) {
            const size_t length = 3 * size_t(order) + 120;
            std::vector<T> frames(size_t(channels) * length);
            for (size_t i = 0; i < frames.size(); ++i)
                frames[i] = T(std::sin(0.3 * double(i)) + 0.1 * double(i % 3));
            std::vector<T> together(size_t(channels) * 60);
            if (channels == 2)
                sinc.resampleStereo(frames.data(), together.data(), 0.41f, 1.37f, 60);
            else
                sinc.resampleChannels(frames.data(), together.data(), channels, 0.41f, 1.37f, 60);
            std::vector<std::vector<T>> monos(size_t(channels), std::vector<T>(length, T(0)));
            for (int32_t ch = 0; ch < channels; ++ch) {
                for (size_t n = 0; n < length; ++n)
                    monos[size_t(ch)][n] = frames[n * size_t(channels) + size_t(ch)];
                std::vector<T> alone(60);
                sinc.resampleMono(monos[size_t(ch)].data(), alone.data(), 0.41f, 1.37f, 60);
                for (size_t n = 0; n < alone.size(); ++n)
                    EXPECT_EQ(together[n * size_t(channels) + size_t(ch)], alone[n])
                        << "order " << order << ", channel " << ch << " of " << channels << ", frame " << n;
            }
            for (const float phase : {0.0f, 0.37f, 0.93f}) {
                std::vector<T> direct(size_t(channels), T(-7));
                if (channels == 2)
                    sinc.interpolateStereo(frames.data() + 5 * channels, direct.data(), phase);
                else
                    sinc.interpolateChannels(frames.data() + 5 * channels, direct.data(), channels, phase);
                for (int32_t ch = 0; ch < channels; ++ch) {
                    T alone = T(-7);
                    sinc.interpolateMono(monos[size_t(ch)].data() + 5, &alone, phase);
                    EXPECT_EQ(direct[size_t(ch)], alone) << "order " << order << ", channel " << ch << " of "
                                                         << channels << ", phase " << phase;
                }
            }
        }
    }
}

TEST(VsResampleSinc, ChannelsAreSummedAsTheirOwnMonoSignals)
{
    expectChannelsSummedAlone<float>();
    expectChannelsSummedAlone<double>();
}

// The RMS of a resampled tone of f cycles per input frame, against the input's RMS.
double toneGain(VsIResampleStrategy<double>& strategy, double f, float step)
{
    std::vector<double> tone(6000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = std::sin(2.0 * M_PI * f * double(i));
    const int32_t count = int32_t(4000.0 / step);
    std::vector<double> out(static_cast<size_t>(count));
    strategy.resampleMono(tone.data(), out.data(), 0.37f, step, count);
    double energy = 0.0;
    for (size_t i = 100; i < out.size(); ++i)
        energy += out[i] * out[i];
    return std::sqrt(energy / double(out.size() - 100)) / std::sqrt(0.5);
}

TEST(VsResampleSinc, MeetsItsPassBandAndStopBandFigures)
{
    VsResampleSinc<double> sinc;
    // Pass band: tones well inside the output band come through within 0.1 dB.
    for (float step : {1.0f, 2.0f})
        for (double f : {0.01, 0.05, 0.1})
            EXPECT_NEAR(20.0 * std::log10(toneGain(sinc, f, step)), 0.0, 0.1) << "step " << step << " f " << f;
    // Stop band: at step 2 the output band ends at 0.25 cycles per input frame; the Kaiser
    // kernel of 17 frames is 40 dB down at 0.375 and 60 dB down from 0.42 on.
    struct Case { double f; double ceiling; };
    for (const Case& c : {Case{0.375, -40.0}, Case{0.42, -60.0}, Case{0.48, -60.0}})
        EXPECT_LT(20.0 * std::log10(toneGain(sinc, c.f, 2.0f)), c.ceiling) << c.f;
}

TEST(VsResamplePolynomial, PassBandOfTheScrubStrategies)
{
    VsResampleQuadratic<double> quadratic;
    VsResampleSpline<double> spline;
    // A low tone passes within 0.1 dB through both; the spline keeps 0.1 of the band flatter.
    EXPECT_NEAR(20.0 * std::log10(toneGain(quadratic, 0.02, 1.13f)), 0.0, 0.1);
    EXPECT_NEAR(20.0 * std::log10(toneGain(spline, 0.02, 1.13f)), 0.0, 0.01);
    EXPECT_LT(std::fabs(20.0 * std::log10(toneGain(spline, 0.1, 1.13f))),
              std::fabs(20.0 * std::log10(toneGain(quadratic, 0.1, 1.13f))));
}

TEST(VsResampler, TheTableFillsOnceAndOutlivesTheResampler)
{
    // The table is filled once for the process: a fresh one has not filled it yet.
    runInFreshProcess([] {
        EXPECT_EQ(VsResampler<double>::getStrategy(2), nullptr);
        VsResampler<double>* first = VsResampler<double>::getInstance();
        EXPECT_EQ(VsResampler<double>::getInstance(), first);
        VsIResampleStrategy<double>* sinc = VsResampler<double>::getStrategy(5);
        ASSERT_NE(sinc, nullptr);
        EXPECT_EQ(sinc->getLength(), 17);
        EXPECT_EQ(VsResampler<double>::getStrategy(6)->getLength(), 6);
        for (int32_t type = 0; type < 7; ++type)
            EXPECT_EQ(VsResampler<double>::getStrategy(type)->getType(), type);
        EXPECT_EQ(VsResampler<double>::getStrategy(7), nullptr);
        EXPECT_EQ(VsResampler<double>::getStrategy(-1), nullptr);
        VsResampler<double>::releaseInstance();
        EXPECT_EQ(VsResampler<double>::getStrategy(5), sinc);

        VsResampler<float>* floats = VsResampler<float>::getInstance();
        ASSERT_NE(floats, nullptr);
        VsIResampleStrategy<float>* quadratic = VsResampler<float>::getStrategy(2);
        {
            VsResampler<float> second;
            EXPECT_NE(VsResampler<float>::getStrategy(2), nullptr);
        }
        EXPECT_NE(VsResampler<float>::getStrategy(2), nullptr);
        (void)quadratic;
        VsResampler<float>::releaseInstance();
    });
}

} // namespace
} // namespace vorn::Tarvolund
