// Tests of the sample-rate converter: output lengths and the last-block drain, continuity over
// any block sizes, the band-limited output against the filter's definition and every channel
// alike, the disabled ratios, the linear, 16-bit and 8-bit paths, and the measured quality of
// the band-limited mode (passband ripple, error against the ideal resampled tone, stop-band
// rejection) with a 44.1 kHz to 48 kHz and back round trip; outputs made together or one by one,
// on every kernel the processor has, through rate changes, resets and long streams, bit for bit;
// at steep ratios the rejection above the new Nyquist frequency, the passband, the images going
// up, the steepest ratios taken and those refused, the wing changing length mid-stream, the
// histories of very many channels held to their limit, blocks larger than the histories taken in
// pieces, and blocks whose outputs a count cannot hold refused.
#include "audio/buffers/alsamplerateconverter.h"
#include "base/tests/heappeak.h"
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace vorn {
namespace {

constexpr double kPi = 3.14159265358979323846;

IPtr<ALSampleRateConverter> converter(int32_t channels, double from, double to, int32_t quality)
{
    return IPtr<ALSampleRateConverter>::adopt(new ALSampleRateConverter(channels, from, to, quality));
}

std::vector<float> tone(int64_t frames, double frequency, double rate, double amplitude = 0.5)
{
    std::vector<float> x(static_cast<size_t>(frames));
    for (int64_t n = 0; n < frames; ++n)
        x[size_t(n)] = float(amplitude * std::sin(2.0 * kPi * frequency * double(n) / rate));
    return x;
}

// Converts a whole mono signal in blocks of the given size, the last call marked last.
std::vector<float> convertAll(ALSampleRateConverter& c, const std::vector<float>& in, int32_t block, double from,
                              double to)
{
    std::vector<float> out(size_t(ALSampleRateConverter::maxOutputFrames(int64_t(in.size()), from, to, true) + 256));
    size_t written = 0;
    size_t done = 0;
    while (true) {
        const int32_t n = int32_t(std::min<size_t>(size_t(block), in.size() - done));
        const bool last = done + size_t(n) >= in.size();
        std::vector<float> chunkOut(size_t(ALSampleRateConverter::maxOutputFrames(n, from, to, true)));
        const int32_t got = c.processFloat(in.data() + done, chunkOut.data(), n, 1, last);
        std::copy(chunkOut.begin(), chunkOut.begin() + got, out.begin() + long(written));
        written += size_t(got);
        done += size_t(n);
        if (last)
            break;
    }
    out.resize(written);
    return out;
}

struct Measured
{
    double gainDb;  // amplitude of the fitted tone, in dB against the input's
    double errorDb; // everything that is not the ideal resampled tone, in dB against it
};

// Fits the output to the tone the ideal converter gives (output frame k at input time k x ratio)
// away from the ends.
Measured measure(const std::vector<float>& out, double frequency, double from, double to, double amplitude)
{
    const double ratio = from / to;
    const size_t margin = 400;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0, errors = 0, ideals = 0;
    for (size_t k = margin; k + margin < out.size(); ++k) {
        const double phase = 2.0 * kPi * frequency * double(k) * ratio / from;
        const double s = std::sin(phase), co = std::cos(phase);
        ss += s * s;
        sc += s * co;
        cc += co * co;
        ys += out[k] * s;
        yc += out[k] * co;
        const double ideal = amplitude * s;
        errors += (out[k] - ideal) * (out[k] - ideal);
        ideals += ideal * ideal;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    return {20.0 * std::log10(std::sqrt(a * a + b * b) / amplitude), 10.0 * std::log10(errors / ideals)};
}

// A reproducible noise of the given amplitude, so that every tap of the filter matters.
std::vector<float> noise(int64_t frames, uint32_t seed, double amplitude = 0.5)
{
    std::vector<float> x(static_cast<size_t>(frames));
    uint32_t state = seed;
    for (float& v : x) {
        state = state * 1664525u + 1013904223u;
        v = float(amplitude * (double(state) / 4294967296.0 * 2.0 - 1.0));
    }
    return x;
}

// The band-limited output of a whole mono stream as the filter's definition gives it, summed in
// double: the Kaiser-windowed sinc wing of taps zero crossings at 512 steps each, interpolated
// in the table with single-precision fractions; the first input frame held before the stream and
// the last one after it; output k at input time k x ratio.
std::vector<double> definedOutput(const std::vector<float>& in, double from, double to, int32_t taps)
{
    constexpr int32_t kSteps = 512;
    const double ratio = from / to;
    const double cutoff = ratio > 1.0 ? 0.5 / ratio : 0.5;
    const int32_t length = taps * kSteps + 1;
    const auto i0 = [](double x) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 500 && term >= sum * 1e-21; ++k) {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    };
    std::vector<double> wing(size_t(length), 1.0);
    for (int32_t i = 1; i < length; ++i) {
        const double g = i * 2.0 * kPi * cutoff / kSteps, t = double(i) / (double(taps) * kSteps);
        wing[size_t(i)] = std::sin(g) / g * i0(8.96 * std::sqrt(1.0 - t * t)) / i0(8.96);
    }
    double sum = 0.0;
    for (int32_t k = kSteps; k < length; k += kSteps)
        sum += wing[size_t(k)];
    std::vector<float> table(static_cast<size_t>(length)), deltas(static_cast<size_t>(length));
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = float(wing[i] / (wing[0] + 2.0 * sum));
    for (size_t i = 0; i + 1 < table.size(); ++i)
        deltas[i] = table[i + 1] - table[i];
    deltas.back() = -table.back();
    const auto w = [&](double p) {
        const auto i = size_t(p);
        return double(table[i] + float(p - double(i)) * deltas[i]);
    };
    std::vector<float> x(size_t(taps), in.front());
    x.insert(x.end(), in.begin(), in.end());
    x.insert(x.end(), size_t(taps), in.back());
    std::vector<double> out(size_t(ALSampleRateConverter::outputFramesFor(int64_t(in.size()), from, to)));
    double phase = 0.0;
    size_t current = size_t(taps);
    for (double& y : out) {
        y = 0.0;
        for (int32_t j = 0; j < taps; ++j)
            y += w(phase + kSteps * j) * x[current - size_t(j)] +
                 w(kSteps - phase + kSteps * j) * x[current + 1 + size_t(j)];
        phase += kSteps * ratio;
        while (int32_t(phase) >= kSteps) {
            phase -= kSteps;
            ++current;
        }
    }
    return out;
}

TEST(ALSampleRateConverter, BandLimitedLengthsDrainTheLookAheadOnTheLastBlock)
{
    const std::vector<float> in = tone(1000, 440.0, 44100.0);
    std::vector<float> out(2000);
    auto twoCalls = converter(1, 44100.0, 48000.0, 1);
    EXPECT_EQ(twoCalls->getTaps(), 64);
    EXPECT_EQ(twoCalls->processFloat(in.data(), out.data(), 1000, 1, false), 1019);
    EXPECT_EQ(twoCalls->processFloat(nullptr, out.data(), 0, 1, true), 69);
    EXPECT_EQ(twoCalls->getOutputFrames(), 1088);
    auto oneCall = converter(1, 44100.0, 48000.0, 5);
    EXPECT_EQ(oneCall->processFloat(in.data(), out.data(), 1000, 1, true), 1088);
}

TEST(ALSampleRateConverter, EqualRatesReproduceTheInput)
{
    const std::vector<float> in = tone(1000, 3000.0, 48000.0);
    std::vector<float> out(1200);
    auto c = converter(1, 48000.0, 48000.0, 1);
    ASSERT_EQ(c->processFloat(in.data(), out.data(), 1000, 1, false), 936);
    ASSERT_EQ(c->processFloat(nullptr, out.data() + 936, 0, 1, true), 64);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_NEAR(out[i], in[i], 1e-6) << i;
}

TEST(ALSampleRateConverter, BlockSizesDoNotChangeTheResult)
{
    struct Case { double from; double to; int32_t quality; };
    const Case cases[] = {{44100, 48000, 1}, {48000, 44100, 1}, {96000, 44100, 1}, {44101, 48000, 0}, {48000, 22050, 0},
                          {192000, 44100, 1}, {96000, 22050, 1}, {384000, 48000, 1}, {22050, 192000, 1}};
    const std::vector<float> in = tone(5000, 1234.5, 44100.0);
    for (const Case& c : cases) {
        auto whole = converter(1, c.from, c.to, c.quality);
        const std::vector<float> reference = convertAll(*whole, in, 100000, c.from, c.to);
        EXPECT_EQ(int64_t(reference.size()), ALSampleRateConverter::outputFramesFor(5000, c.from, c.to));
        for (int32_t block : {1, 7, 63, 64, 65, 1000}) {
            auto pieces = converter(1, c.from, c.to, c.quality);
            const std::vector<float> got = convertAll(*pieces, in, block, c.from, c.to);
            ASSERT_EQ(got.size(), reference.size()) << block;
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], reference[i]) << "block " << block << " frame " << i << " " << c.from << ">" << c.to;
        }
    }
}

// A stream taken up again at a later input frame, reset to the fraction of the output time
// there, goes on with the outputs of the stream converted from its start, at rates going up and
// down and at ratios without a short period; a reset without the fraction would land between them.
TEST(ALSampleRateConverter, AStreamTakenUpAtTheOutputsPhaseGoesOnWithTheOutputsFromItsStart)
{
    struct Case { double from; double to; };
    const Case cases[] = {{44100, 48000}, {48000, 44100}, {44101, 48000}, {22050, 96000}, {96000, 44100}};
    const std::vector<float> in = noise(12000, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from / c.to);
        auto whole = converter(1, c.from, c.to, 1);
        const std::vector<float> reference = convertAll(*whole, in, 700, c.from, c.to);
        auto later = converter(1, c.from, c.to, 1);
        const double ratio = later->getRatio();
        for (const int64_t first : {int64_t(1500), int64_t(2501)}) {
            const double at = double(first) * ratio;
            const auto frame = int64_t(std::floor(at));
            later->resetToPhase(at - double(frame));
            const std::vector<float> tail(in.begin() + frame, in.end());
            const std::vector<float> got = convertAll(*later, tail, 700, c.from, c.to);
            later->reset();
            const std::vector<float> plain = convertAll(*later, tail, 700, c.from, c.to);
            // From where the wing no longer reaches before the frame taken up at.
            const auto settled = size_t(std::ceil(later->getTaps() / ratio)) + 1;
            ASSERT_GE(got.size() + size_t(first), reference.size());
            double worst = 0.0, between = 0.0;
            for (size_t k = settled; size_t(first) + k < reference.size(); ++k) {
                worst = std::max(worst, double(std::abs(got[k] - reference[size_t(first) + k])));
                between = std::max(between, double(std::abs(plain[k] - reference[size_t(first) + k])));
            }
            EXPECT_LT(worst, 1e-5) << first;
            EXPECT_GT(between, 1e-2) << first;
        }
    }
}

TEST(ALSampleRateConverter, BandLimitedOutputFollowsTheFilterDefinition)
{
    struct Case { double from; double to; int32_t quality; int32_t block; };
    const Case cases[] = {{44100, 48000, 3, 4096}, {48000, 44100, 3, 4096}, {44100, 48000, 3, 777},
                          {48000, 44100, 3, 1},    {44100, 62366.4, 3, 4096}, {48000, 31415.9265, 3, 1000},
                          {96000, 8000, 3, 4096},  {48000, 48000, 3, 512},   {44100, 48000, 1, 333},
                          {48000, 44100, 2, 4096}, {22050, 48000, 2, 1025}, {22050, 192000, 3, 4096},
                          {44100, 96000, 3, 333},  {22050, 192001, 3, 4096}};
    const std::vector<float> in = noise(12000, 7);
    for (const Case& c : cases) {
        auto bandLimited = converter(1, c.from, c.to, 1);
        bandLimited->setQuality(c.quality);
        const std::vector<float> got = convertAll(*bandLimited, in, c.block, c.from, c.to);
        const std::vector<double> expected = definedOutput(in, c.from, c.to, bandLimited->getTaps());
        ASSERT_EQ(got.size(), expected.size()) << c.from << ">" << c.to;
        double worst = 0.0;
        for (size_t k = 0; k < got.size(); ++k)
            worst = std::max(worst, std::fabs(double(got[k]) - expected[k]));
        EXPECT_LT(worst, 1e-6) << c.from << ">" << c.to << " quality " << c.quality << " block " << c.block;
    }
}

TEST(ALSampleRateConverter, EveryChannelConvertsAsItWouldAlone)
{
    struct Case { double from; double to; int32_t channels; };
    const Case cases[] = {{44100, 48000, 2}, {48000, 44100, 3}, {44100, 62366.4, 6}, {22050, 192000, 2}};
    for (const Case& c : cases) {
        std::vector<std::vector<float>> alone;
        std::vector<float> interleaved(size_t(5000 * c.channels));
        for (int32_t ch = 0; ch < c.channels; ++ch) {
            alone.push_back(noise(5000, uint32_t(11 + ch)));
            for (size_t i = 0; i < 5000; ++i)
                interleaved[i * size_t(c.channels) + size_t(ch)] = alone.back()[i];
        }
        auto together = converter(c.channels, c.from, c.to, 1);
        std::vector<float> out(size_t(ALSampleRateConverter::maxOutputFrames(5000, c.from, c.to, true) * c.channels));
        const int32_t first = together->processFloat(interleaved.data(), out.data(), 3000, c.channels, false);
        const int32_t rest = together->processFloat(interleaved.data() + 3000 * c.channels,
                                                    out.data() + int64_t(first) * c.channels, 2000, c.channels, true);
        for (int32_t ch = 0; ch < c.channels; ++ch) {
            auto mono = converter(1, c.from, c.to, 1);
            const std::vector<float> expected = convertAll(*mono, alone[size_t(ch)], 4096, c.from, c.to);
            ASSERT_EQ(size_t(first + rest), expected.size());
            for (size_t k = 0; k < expected.size(); ++k)
                ASSERT_EQ(out[k * size_t(c.channels) + size_t(ch)], expected[k])
                    << "channel " << ch << " frame " << k << " " << c.from << ">" << c.to;
        }
    }
}

TEST(ALSampleRateConverter, UnusableRatesAndLayoutsProduceNothing)
{
    std::vector<float> in(100, 0.25f), out(1000);
    auto c = converter(1, 48000.0, 44100.0, 1);
    c->setSampleRates(48000.0, 400.0);
    EXPECT_EQ(c->processFloat(in.data(), out.data(), 100, 1, true), 0);
    c->setSampleRates(0.0, 48000.0);
    EXPECT_EQ(c->processFloat(in.data(), out.data(), 100, 1, true), 0);
    c->setSampleRates(48000.0, 44100.0);
    EXPECT_GT(c->processFloat(in.data(), out.data(), 100, 1, true), 0);
    EXPECT_EQ(c->processFloat(in.data(), out.data(), 100, 0, true), 0);
    std::vector<uint8_t> bytes(300, 128), bytesOut(1000);
    EXPECT_EQ(c->process8Bit(bytes.data(), bytesOut.data(), 100, 3), 0);
    auto huge = converter(1, 44100.0, 48000.0, 1);
    huge->setQuality(40);
    EXPECT_EQ(huge->getTaps(), 64);
}

// A destination without a rate yet (an engine that has not run) makes no outputs: the
// band-limited size is the formula's at a rate of 0, its margin of 20 frames, never a number cast
// from infinity times zero.
TEST(ALSampleRateConverter, ADestinationWithoutARateIsSizedForNoOutputs)
{
    for (const int64_t frames : {int64_t(0), int64_t(100), int64_t(44100)})
        EXPECT_EQ(ALSampleRateConverter::maxOutputFrames(frames, 44100.0, 0.0, true), 20) << frames;
}

// Rates a damaged file header gives (a source rate near zero, one beyond any number of frames)
// size within the range of a frame count, never a number cast from beyond it.
TEST(ALSampleRateConverter, RatesFarOutOfRangeSizeWithinAFrameCount)
{
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
    const struct
    {
        double from, to;
    } cases[] = {{1e-40, 48000.0}, {48000.0, 1e300}, {1e-300, 1e300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        EXPECT_EQ(ALSampleRateConverter::outputFramesFor(1000, c.from, c.to), kMost);
        EXPECT_EQ(ALSampleRateConverter::inputFramesFor(1000, c.to, c.from), kMost);
        for (const bool bandLimited : {true, false})
            EXPECT_EQ(ALSampleRateConverter::maxOutputFrames(1000, c.from, c.to, bandLimited), kMost);
    }
}

TEST(ALSampleRateConverter, SixteenBitsWithManyChannelsSwitchToTheShortFilterForGood)
{
    auto c = converter(6, 44100.0, 48000.0, 0);
    EXPECT_EQ(c->getQuality(), 0);
    std::vector<int16_t> in(6 * 500, 1000), out(6 * 700);
    EXPECT_GT(c->process16Bit(in.data(), out.data(), 500, 6, false), 0);
    EXPECT_EQ(c->getQuality(), 1);
    EXPECT_EQ(c->getTaps(), 16);
    // A constant comes through as that constant once the start is passed.
    EXPECT_EQ(out[6 * 100 + 3], 1000);
}

TEST(ALSampleRateConverter, SixteenBitResultsAreTheFloatResultsClippedAndRounded)
{
    // A full-scale square wave overshoots when band-limited: the 16-bit path clips what the float
    // path lets through, and rounds the rest half away from zero.
    std::vector<int16_t> in(2000);
    std::vector<float> asFloat(2000);
    for (size_t i = 0; i < in.size(); ++i) {
        in[i] = (i / 40) % 2 ? int16_t(-32768) : int16_t(32767);
        asFloat[i] = float(in[i]);
    }
    auto integers = converter(1, 48000.0, 44100.0, 1);
    auto floats = converter(1, 48000.0, 44100.0, 1);
    std::vector<int16_t> out(2100);
    std::vector<float> reference(2100);
    const int32_t n = integers->process16Bit(in.data(), out.data(), 2000, 1, true);
    ASSERT_EQ(n, floats->processFloat(asFloat.data(), reference.data(), 2000, 1, true));
    bool clipped = false;
    for (int32_t i = 0; i < n; ++i) {
        const float r = reference[size_t(i)];
        const double expected = r >= 32767.0f ? 32767.0 : (r <= -32768.0f ? -32768.0 : std::round(double(r)));
        clipped = clipped || r > 32767.0f;
        ASSERT_EQ(double(out[size_t(i)]), expected) << i;
    }
    EXPECT_TRUE(clipped);
}

TEST(ALSampleRateConverter, LinearModeInterpolatesContinuouslyFromTheFirstFrame)
{
    struct Case { double from; double to; };
    const Case cases[] = {{22050, 44100}, {44100, 44100}, {48000, 32000}, {48000, 16000}};
    for (const Case& c : cases) {
        std::vector<float> ramp(300);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = float(i);
        auto linear = converter(1, c.from, c.to, 0);
        const std::vector<float> out = convertAll(*linear, ramp, 37, c.from, c.to);
        const double ratio = c.from / c.to;
        ASSERT_EQ(int64_t(out.size()), ALSampleRateConverter::outputFramesFor(300, c.from, c.to));
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_NEAR(out[k], std::min(double(k) * ratio, 299.0), 1e-3) << k << " " << c.from << ">" << c.to;
    }
    std::vector<uint8_t> bytes = {0, 100, 201, 255}, bytesOut(20);
    auto eight = converter(1, 22050.0, 44100.0, 1);
    const int32_t n = eight->process8Bit(bytes.data(), bytesOut.data(), 4, 1);
    ASSERT_GE(n, 5);
    EXPECT_EQ(bytesOut[0], 0);
    EXPECT_EQ(bytesOut[1], 50);
    EXPECT_EQ(bytesOut[2], 100);
    EXPECT_EQ(bytesOut[3], 150);
    EXPECT_EQ(bytesOut[4], 201);
}

// Steep downward ratios: each block's output fits the size maxOutputFrames gives for it (the
// output buffers are exactly that size, so a write past them is caught by the address checks).
TEST(ALSampleRateConverter, LinearOutputFitsTheAdvertisedSizeAtSteepRatios)
{
    const double ratios[] = {9.5, 12.0, 50.0, 100.0};
    const double to = 1000.0;
    for (const double ratio : ratios) {
        const double from = ratio * to;
        const std::vector<float> in(size_t(3 * ratio) + 3, 0.5f);
        auto fits = [&](ALSampleRateConverter& c, int32_t frames, bool last) {
            const int64_t bound = ALSampleRateConverter::maxOutputFrames(frames, from, to, false);
            EXPECT_GE(bound, int64_t(to / from * double(frames + 10)));
            const auto out = std::make_unique<float[]>(size_t(bound));
            const int32_t produced = c.processFloat(in.data(), out.get(), frames, 1, last);
            EXPECT_LE(produced, bound) << "ratio " << ratio << " block " << frames << (last ? " last" : "");
        };
        auto alone = converter(1, from, to, 0);
        fits(*alone, 1, true);
        for (int32_t n = 1; n <= int32_t(in.size()); ++n)
            for (const bool last : {false, true}) {
                auto c = converter(1, from, to, 0);
                fits(*c, 1, false);
                fits(*c, n, last);
            }
    }
}

TEST(ALSampleRateConverter, PassbandIsFlatAndTheToneIsResampledCleanly)
{
    struct Case { double from; double to; double top; };
    const Case cases[] = {{44100, 48000, 20000}, {48000, 44100, 19500}, {96000, 48000, 20000}};
    for (const Case& c : cases) {
        double worstRipple = 0, worstError = -1000;
        for (double f = 100.0; f <= c.top; f *= 1.25) {
            auto bandLimited = converter(1, c.from, c.to, 1);
            const std::vector<float> out = convertAll(*bandLimited, tone(16000, f, c.from), 4096, c.from, c.to);
            const Measured m = measure(out, f, c.from, c.to, 0.5);
            worstRipple = std::max(worstRipple, std::fabs(m.gainDb));
            worstError = std::max(worstError, m.errorDb);
        }
        EXPECT_LT(worstRipple, 0.001) << c.from << ">" << c.to;
        EXPECT_LT(worstError, -90.0) << c.from << ">" << c.to;
    }
}

TEST(ALSampleRateConverter, TonesAboveTheNewNyquistAreRejected)
{
    const double from = 96000, to = 44100;
    double worst = -1000;
    for (double f = 27000; f < 47000; f += 2500) {
        auto bandLimited = converter(1, from, to, 1);
        const std::vector<float> out = convertAll(*bandLimited, tone(16000, f, from), 4096, from, to);
        double energy = 0;
        for (size_t k = 400; k + 400 < out.size(); ++k)
            energy += double(out[k]) * out[k];
        const double rms = std::sqrt(energy / double(out.size() - 800));
        worst = std::max(worst, 20.0 * std::log10(rms / (0.5 / std::sqrt(2.0))));
    }
    EXPECT_LT(worst, -90.0);
}

TEST(ALSampleRateConverter, ARoundTripReturnsTheSignalWithinTheError)
{
    std::vector<float> in(20000);
    for (size_t n = 0; n < in.size(); ++n)
        in[n] = float(0.3 * std::sin(2 * kPi * 440.0 * double(n) / 44100.0) +
                      0.2 * std::sin(2 * kPi * 5100.0 * double(n) / 44100.0) +
                      0.1 * std::sin(2 * kPi * 15700.0 * double(n) / 44100.0));
    auto up = converter(1, 44100.0, 48000.0, 1);
    const std::vector<float> high = convertAll(*up, in, 3000, 44100.0, 48000.0);
    auto down = converter(1, 48000.0, 44100.0, 1);
    const std::vector<float> back = convertAll(*down, high, 3000, 48000.0, 44100.0);
    ASSERT_GE(back.size(), in.size() - 2);
    double errors = 0, signal = 0;
    for (size_t n = 400; n + 400 < in.size(); ++n) {
        errors += (double(back[n]) - in[n]) * (double(back[n]) - in[n]);
        signal += double(in[n]) * in[n];
    }
    EXPECT_LT(10.0 * std::log10(errors / signal), -100.0);
}

TEST(ALSampleRateConverter, CopiesConvertAlikeAndStartFresh)
{
    auto original = converter(2, 44100.0, 48000.0, 1);
    std::vector<float> in(2 * 800), a(2 * 1000), b(2 * 1000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(std::sin(0.01 * double(i)));
    original->processFloat(in.data(), a.data(), 400, 2, false);
    auto copy = IPtr<ALSampleRateConverter>::adopt(static_cast<ALSampleRateConverter*>(original->clone()));
    original->reset();
    const int32_t na = original->processFloat(in.data(), a.data(), 800, 2, true);
    const int32_t nb = copy->processFloat(in.data(), b.data(), 800, 2, true);
    ASSERT_EQ(na, nb);
    for (int32_t i = 0; i < 2 * na; ++i)
        ASSERT_EQ(a[size_t(i)], b[size_t(i)]) << i;
}

// One part of a stream: its rates (set when they differ from the converter's), its frames, and
// whether the converter is reset before it (the part before then ends with a last block).
struct Part
{
    double from;
    double to;
    int32_t frames;
    bool resetBefore = false;
};

// Converts an interleaved stream part by part in blocks of the given size through the float or
// the 16-bit entry; the output of each part (reset or not) goes into its own vector.
template <class Sample>
std::vector<std::vector<Sample>> convertParts(ALSampleRateConverter& c, const std::vector<Sample>& in, int32_t channels,
                                              const std::vector<Part>& parts, int32_t block)
{
    std::vector<std::vector<Sample>> outputs(parts.size());
    std::vector<Sample> chunk;
    int64_t start = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
        const Part& part = parts[p];
        if (part.resetBefore)
            c.reset();
        if (part.from / part.to != c.getRatio())
            c.setSampleRates(part.from, part.to);
        const bool endsStream = p + 1 == parts.size() || parts[p + 1].resetBefore;
        for (int32_t done = 0; done < part.frames;) {
            const int32_t n = std::min(block, part.frames - done);
            const bool last = endsStream && done + n == part.frames;
            chunk.resize(size_t(ALSampleRateConverter::maxOutputFrames(n, part.from, part.to, true) * channels));
            const Sample* from = in.data() + (start + done) * channels;
            int32_t got = 0;
            if constexpr (std::is_same_v<Sample, int16_t>)
                got = c.process16Bit(from, chunk.data(), n, channels, last);
            else
                got = c.processFloat(from, chunk.data(), n, channels, last);
            outputs[p].insert(outputs[p].end(), chunk.begin(), chunk.begin() + int64_t(got) * channels);
            done += n;
        }
        start += part.frames;
    }
    return outputs;
}

std::vector<int16_t> noise16(int64_t frames, uint32_t seed)
{
    const std::vector<float> values = noise(frames, seed);
    std::vector<int16_t> x(values.size());
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = int16_t(std::lround(values[i] * 60000.0));
    return x;
}

const ALSampleRateConverter::Kernel kKernels[] = {ALSampleRateConverter::kSseKernel, ALSampleRateConverter::kAvx2Kernel,
                                                  ALSampleRateConverter::kAvx512Kernel};

// Large blocks make outputs a period apart together (or, for a ratio without a period, plan
// and fall back to the one-by-one loop); single frames and blocks of 97 make them one by one
// or in short plans. Each stream is converted on every kernel the processor has.
struct StreamCase
{
    const char* what;
    int32_t channels;
    bool sixteenBits;
    std::vector<Part> parts;
    int32_t smallBlock;
};

template <class Sample>
void expectPlannedAsSmallBlocks(const StreamCase& c, ALSampleRateConverter::Kernel kernel, const std::vector<Sample>& in)
{
    const auto run = [&](int32_t block) {
        auto converting = converter(c.channels, c.parts[0].from, c.parts[0].to, 1);
        EXPECT_TRUE(converting->useKernel(kernel));
        EXPECT_EQ(converting->getKernel(), kernel);
        return convertParts(*converting, in, c.channels, c.parts, block);
    };
    const auto planned = run(65536);
    for (const int32_t block : {1, c.smallBlock}) {
        const auto small = run(block);
        ASSERT_EQ(small.size(), planned.size());
        for (size_t p = 0; p < planned.size(); ++p) {
            ASSERT_EQ(small[p].size(), planned[p].size()) << c.what << " part " << p << " block " << block;
            ASSERT_GT(double(planned[p].size()), c.parts[p].frames * c.parts[p].to / c.parts[p].from / 2) << c.what;
            for (size_t i = 0; i < planned[p].size(); ++i)
                ASSERT_EQ(small[p][i], planned[p][i])
                    << c.what << " kernel " << kernel << " part " << p << " block " << block << " sample " << i;
        }
    }
    // A part after a reset is what a new converter makes of it.
    int64_t start = 0;
    for (size_t p = 0; p < c.parts.size(); ++p) {
        if (c.parts[p].resetBefore) {
            auto fresh = converter(c.channels, c.parts[p].from, c.parts[p].to, 1);
            fresh->useKernel(kernel);
            const std::vector<Sample> rest(in.begin() + start * c.channels, in.end());
            const std::vector<Part> alone(c.parts.begin() + long(p), c.parts.end());
            EXPECT_EQ(convertParts(*fresh, rest, c.channels, alone, 65536)[0], planned[p]) << c.what;
        }
        start += c.parts[p].frames;
    }
}

TEST(ALSampleRateConverter, OutputsMadeTogetherAreTheOutputsMadeOneByOneOnEveryKernel)
{
    const StreamCase cases[] = {
        {"44.1 to 48 kHz", 1, false, {{44100, 48000, 9000}}, 97},
        {"48 to 44.1 kHz, three channels", 3, false, {{48000, 44100, 9000}}, 97},
        {"44.1 to 48 kHz, 16 bits, two channels", 2, true, {{44100, 48000, 9000}}, 97},
        {"48 to 44.1 kHz, 16 bits", 1, true, {{48000, 44100, 9000}}, 64},
        {"no period: 44.1 to 62.3664 kHz", 1, false, {{44100, 62366.4, 9000}}, 97},
        {"no period: 44.1 to 44.11 kHz, two channels", 2, false, {{44100, 44110, 9000}}, 97},
        {"periodic, then none, then periodic again",
         2,
         false,
         {{44100, 48000, 5000}, {44100, 62366.4, 5000}, {44100, 48000, 5000}},
         97},
        {"a reset after the fall back", 1, false, {{44100, 44110, 5000}, {44100, 44110, 5000, true}}, 97},
        {"a reset while periodic, then none", 2, true, {{48000, 44100, 5000}, {44100, 62366.4, 5000, true}}, 61},
        {"200000 frames of 48 to 44.1 kHz", 1, false, {{48000, 44100, 200000}}, 97},
        {"a wing growing with the ratio mid-stream",
         2,
         false,
         {{48000, 44100, 5000}, {192000, 44100, 20000}, {384000, 48000, 10000}},
         97},
        {"a wing shortening mid-stream", 1, true, {{192000, 44100, 20000}, {48000, 44100, 5000}}, 97},
        {"22.05 to 192 kHz, two channels: plans of many periods", 2, false, {{22050, 192000, 9000}}, 97},
        {"down, then steeply up, then down: the plans lengthen and shorten",
         1,
         false,
         {{48000, 44100, 5000}, {22050, 192000, 5000}, {48000, 44100, 5000}},
         97},
    };
    for (const ALSampleRateConverter::Kernel kernel : kKernels) {
        if (!ALSampleRateConverter::supportsKernel(kernel)) {
            auto unsupported = converter(1, 44100, 48000, 1);
            const ALSampleRateConverter::Kernel before = unsupported->getKernel();
            EXPECT_FALSE(unsupported->useKernel(kernel));
            EXPECT_EQ(unsupported->getKernel(), before);
            continue;
        }
        for (const StreamCase& c : cases) {
            int32_t frames = 0;
            for (const Part& part : c.parts)
                frames += part.frames;
            if (c.sixteenBits)
                expectPlannedAsSmallBlocks(c, kernel, noise16(int64_t(frames) * c.channels, 3));
            else
                expectPlannedAsSmallBlocks(c, kernel, noise(int64_t(frames) * c.channels, 3));
        }
    }
}

// A kernel chosen mid-stream makes the outputs from there on as it does when it made them all:
// nothing the kernel before made for a ratio whose phases repeat carries over.
TEST(ALSampleRateConverter, AKernelChosenMidStreamMakesWhatItMakesFromTheStart)
{
    const std::vector<float> in = noise(6000, 17);
    for (const ALSampleRateConverter::Kernel before : kKernels)
        for (const ALSampleRateConverter::Kernel after : kKernels) {
            if (before == after || !ALSampleRateConverter::supportsKernel(before) ||
                !ALSampleRateConverter::supportsKernel(after))
                continue;
            std::vector<float> seconds[2];
            for (int32_t switched = 0; switched < 2; ++switched) {
                auto c = converter(1, 48000, 44100, 1);
                ASSERT_TRUE(c->useKernel(switched ? before : after));
                std::vector<float> out(size_t(ALSampleRateConverter::maxOutputFrames(3000, 48000, 44100, true)));
                ASSERT_GT(c->processFloat(in.data(), out.data(), 3000, 1, false), 0);
                ASSERT_TRUE(c->useKernel(after));
                out.resize(size_t(c->processFloat(in.data() + 3000, out.data(), 3000, 1, false)));
                seconds[switched] = out;
            }
            EXPECT_FALSE(seconds[0].empty());
            EXPECT_EQ(seconds[1], seconds[0]) << "kernel " << before << " then " << after;
        }
}

// The last block cuts the output to what each part of the input is due at its own rates, where
// it was cut to the whole input at the last rates (which cut a large last block short and let
// small ones through). The band-limited look-ahead held at the change goes out at the new rates:
// going down, the stream makes a little less than it is due.
TEST(ALSampleRateConverter, ARateChangeMidStreamCutsTheOutputToWhatEachPartIsDue)
{
    struct Case { double to; int32_t quality; bool makesAllItIsDue; };
    const Case cases[] = {{22050, 0, true}, {96000, 0, true}, {96000, 1, true}, {22050, 1, false}};
    const std::vector<float> in = noise(10000, 9);
    for (const Case& c : cases) {
        const std::vector<Part> parts = {{44100, 48000, 4000}, {44100, c.to, 6000}};
        const auto due = int64_t(4000.0 * 48000.0 / 44100.0 + 6000.0 * c.to / 44100.0);
        std::vector<float> whole;
        for (const int32_t block : {65536, 7, 1}) {
            auto changing = converter(1, 44100, 48000, c.quality);
            const auto outputs = convertParts(*changing, in, 1, parts, block);
            std::vector<float> joined = outputs[0];
            joined.insert(joined.end(), outputs[1].begin(), outputs[1].end());
            EXPECT_EQ(changing->getOutputFrames(), int64_t(joined.size()));
            if (c.makesAllItIsDue)
                EXPECT_EQ(int64_t(joined.size()), due) << c.to << " quality " << c.quality << " block " << block;
            else
                EXPECT_GT(int64_t(joined.size()), due - 64) << c.to << " quality " << c.quality << " block " << block;
            if (whole.empty())
                whole = joined;
            EXPECT_EQ(joined, whole) << c.to << " quality " << c.quality << " block " << block;
        }
    }
}

// Rates that shorten the band-limited wing leave more look-ahead held than the new wing holds
// back: it goes out over the blocks after the change, none of them making more than the size
// maxOutputFrames gives for it (the buffers are exactly that size), and the samples and their
// number do not depend on the block sizes.
TEST(ALSampleRateConverter, TheLookAheadOfALongerWingGoesOutOverTheBlocksAfterAChange)
{
    const std::vector<Part> parts = {{192000, 44100, 20000}, {48000, 44100, 20000}};
    const std::vector<float> in = noise(40000, 13);
    const auto due = int64_t(20000.0 * 44100.0 / 192000.0 + 20000.0 * 44100.0 / 48000.0);
    std::vector<float> first;
    for (const int32_t block : {4096, 97, 1}) {
        auto c = converter(1, parts[0].from, parts[0].to, 1);
        std::vector<int32_t> wings;
        std::vector<float> out;
        int32_t start = 0;
        for (size_t p = 0; p < parts.size(); ++p) {
            c->setSampleRates(parts[p].from, parts[p].to);
            wings.push_back(c->getTaps());
            for (int32_t done = 0; done < parts[p].frames;) {
                const int32_t n = std::min(block, parts[p].frames - done);
                const bool last = p + 1 == parts.size() && done + n == parts[p].frames;
                const int64_t bound = ALSampleRateConverter::maxOutputFrames(n, parts[p].from, parts[p].to, true);
                const auto chunk = std::make_unique<float[]>(size_t(bound));
                const int32_t got = c->processFloat(in.data() + start + done, chunk.get(), n, 1, last);
                ASSERT_LE(got, bound) << "block " << block;
                out.insert(out.end(), chunk.get(), chunk.get() + got);
                done += n;
            }
            start += parts[p].frames;
        }
        EXPECT_EQ(wings, (std::vector<int32_t>{288, 80}));
        EXPECT_EQ(int64_t(out.size()), due) << "block " << block;
        if (first.empty())
            first = out;
        EXPECT_EQ(out, first) << "block " << block;
    }
}

// Both ends of a kernel, the sums of a period's outputs together and of one output alone, follow
// the filter's definition, so that the comparison above cannot pass with a kernel wrong in both.
TEST(ALSampleRateConverter, EveryKernelFollowsTheFilterDefinition)
{
    const std::vector<float> in = noise(9000, 5);
    for (const ALSampleRateConverter::Kernel kernel : kKernels) {
        if (!ALSampleRateConverter::supportsKernel(kernel))
            continue;
        for (const double to : {48000.0, 62366.4}) {
            for (const int32_t block : {1, 65536}) {
                auto c = converter(1, 44100, to, 1);
                ASSERT_TRUE(c->useKernel(kernel));
                const std::vector<float> got = convertAll(*c, in, block, 44100, to);
                const std::vector<double> expected = definedOutput(in, 44100, to, c->getTaps());
                ASSERT_EQ(got.size(), expected.size());
                double worst = 0.0;
                for (size_t k = 0; k < got.size(); ++k)
                    worst = std::max(worst, std::fabs(double(got[k]) - expected[k]));
                EXPECT_LT(worst, 1e-6) << "kernel " << kernel << " to " << to << " block " << block;
            }
        }
    }
}

// The level of one frequency in a signal (rate given) by a Goertzel filter over a Hann window,
// away from the ends, in dB against a sine of the given amplitude.
double levelAtDb(const std::vector<float>& y, double frequency, double rate, double amplitude)
{
    const size_t margin = 1000, length = y.size() - 2 * margin;
    const double coefficient = 2.0 * std::cos(2.0 * kPi * frequency / rate);
    double s1 = 0, s2 = 0, gain = 0;
    for (size_t n = 0; n < length; ++n) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * double(n) / double(length));
        const double s0 = window * y[margin + n] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
        gain += window;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 20.0 * std::log10(2.0 * std::sqrt(std::max(power, 1e-300)) / gain / amplitude);
}

// The output's level against that of a sine of the given amplitude, away from the ends, in dB.
double levelDb(const std::vector<float>& y, double amplitude)
{
    double energy = 0;
    for (size_t k = 400; k + 400 < y.size(); ++k)
        energy += double(y[k]) * y[k];
    return 10.0 * std::log10(std::max(energy, 1e-300) / double(y.size() - 800) / (amplitude * amplitude / 2.0));
}

// The steep rate pairs the quality checks run: the filter's stop band, 90 dB down, must hold
// however far the rate goes down or up.
struct SteepCase
{
    double from;
    double to;
};

const SteepCase kSteepDown[] = {{192000, 44100}, {96000, 22050}, {384000, 48000}, {1536000, 48000}};

// Every tone above the new Nyquist frequency, from just past the filter's transition band to
// near the input's, leaves the output far down.
TEST(ALSampleRateConverter, SteepDownwardRatiosRejectTonesAboveTheNewNyquist)
{
    for (const SteepCase& c : kSteepDown) {
        double worst = -1000, worstAt = 0;
        for (const double share : {0.56, 0.7, 0.95, 1.5, 2.6, 3.9, 7.7, 15.1}) {
            const double f = share * c.to;
            if (f >= 0.48 * c.from)
                continue;
            auto bandLimited = converter(1, c.from, c.to, 1);
            const int64_t frames = int64_t(4000.0 * c.from / c.to);
            const std::vector<float> out = convertAll(*bandLimited, tone(frames, f, c.from), 65536, c.from, c.to);
            const double level = levelDb(out, 0.5);
            if (level > worst) {
                worst = level;
                worstAt = f;
            }
        }
        EXPECT_LT(worst, -90.0) << c.from << ">" << c.to << " at " << worstAt << " Hz";
    }
}

// Up to 0.44 of the lower rate a tone keeps its level at steep ratios, either way.
TEST(ALSampleRateConverter, SteepRatiosKeepThePassbandFlat)
{
    const SteepCase cases[] = {{192000, 44100}, {96000, 22050}, {384000, 48000}, {22050, 192000}, {8000, 96000}};
    for (const SteepCase& c : cases) {
        const double lower = std::min(c.from, c.to);
        double worst = 0, worstAt = 0;
        for (double f = 100.0; f <= 0.44 * lower; f *= 1.3) {
            auto bandLimited = converter(1, c.from, c.to, 1);
            const int64_t frames = int64_t(5000.0 * std::max(1.0, c.from / c.to));
            const std::vector<float> out = convertAll(*bandLimited, tone(frames, f, c.from), 4096, c.from, c.to);
            const Measured m = measure(out, f, c.from, c.to, 0.5);
            if (std::fabs(m.gainDb) > worst) {
                worst = std::fabs(m.gainDb);
                worstAt = f;
            }
        }
        EXPECT_LT(worst, 0.001) << c.from << ">" << c.to << " at " << worstAt << " Hz";
    }
}

// Going up steeply, a tone comes out without its images about the multiples of the input rate.
TEST(ALSampleRateConverter, SteepUpwardRatiosLeaveNoImages)
{
    const SteepCase cases[] = {{22050, 192000}, {8000, 96000}, {44100, 384000}};
    for (const SteepCase& c : cases) {
        double worst = -1000, worstAt = 0;
        for (const double share : {0.05, 0.21, 0.43}) {
            const double f = share * c.from;
            auto bandLimited = converter(1, c.from, c.to, 1);
            const std::vector<float> out = convertAll(*bandLimited, tone(3000, f, c.from), 4096, c.from, c.to);
            ASSERT_GT(levelAtDb(out, f, c.to, 0.5), -0.01) << c.from << ">" << c.to << " tone " << f;
            for (int32_t k = 1; double(k) * c.from + f < 0.5 * c.to; ++k)
                for (const double image : {double(k) * c.from - f, double(k) * c.from + f}) {
                    const double level = levelAtDb(out, image, c.to, 0.5);
                    if (level > worst) {
                        worst = level;
                        worstAt = image;
                    }
                }
        }
        EXPECT_LT(worst, -90.0) << c.from << ">" << c.to << " at " << worstAt << " Hz";
    }
}

// At the steepest ratios the converter takes, either way, every block's output fits the size
// maxOutputFrames gives for it (the buffers are exactly that size, so a write past them is
// caught by the address checks), the whole stream makes what it is due, and a constant comes
// through as that constant. Just beyond them the converter is disabled and writes nothing.
TEST(ALSampleRateConverter, TheSteepestRatiosConvertSoundlyAndThoseBeyondAreRefused)
{
    struct Case { double from; double to; };
    const Case cases[] = {{100000, 1000}, {1000, 100000}, {4410000, 44100}, {192000, 44100}, {44100, 4410000}};
    for (const Case& c : cases) {
        const int32_t frames = c.from > c.to ? int32_t(std::max(20000.0, 300.0 * c.from / c.to)) : 2000;
        const std::vector<float> in(size_t(frames), 0.25f);
        for (const int32_t block : {frames, 4999, 333}) {
            auto steep = converter(1, c.from, c.to, 1);
            ASSERT_TRUE(steep->isUsable());
            std::vector<float> out;
            for (int32_t done = 0; done < frames;) {
                const int32_t n = std::min(block, frames - done);
                const bool last = done + n == frames;
                const int64_t bound = ALSampleRateConverter::maxOutputFrames(n, c.from, c.to, true);
                const auto chunk = std::make_unique<float[]>(size_t(bound));
                const int32_t got = steep->processFloat(in.data() + done, chunk.get(), n, 1, last);
                ASSERT_LE(got, bound) << c.from << ">" << c.to << " block " << block;
                out.insert(out.end(), chunk.get(), chunk.get() + got);
                done += n;
            }
            ASSERT_EQ(int64_t(out.size()), ALSampleRateConverter::outputFramesFor(frames, c.from, c.to))
                << c.from << ">" << c.to << " block " << block;
            for (size_t k = 0; k < out.size(); ++k)
                ASSERT_NEAR(out[k], 0.25f, 2.5e-5) << c.from << ">" << c.to << " block " << block << " frame " << k;
        }
    }
    const Case beyond[] = {{100010, 1000}, {1000, 100010}, {4420000, 44100}, {44100, 4420000}};
    for (const Case& c : beyond) {
        auto refused = converter(1, c.from, c.to, 1);
        EXPECT_FALSE(refused->isUsable()) << c.from << ">" << c.to;
        std::vector<float> in(5000, 0.25f), out(1000, -1.0f);
        EXPECT_EQ(refused->processFloat(in.data(), out.data(), 5000, 1, true), 0) << c.from << ">" << c.to;
        EXPECT_EQ(out, std::vector<float>(1000, -1.0f)) << c.from << ">" << c.to;
        auto changed = converter(1, 48000, 44100, 1);
        changed->setSampleRates(c.from, c.to);
        EXPECT_EQ(changed->processFloat(in.data(), out.data(), 5000, 1, true), 0) << c.from << ">" << c.to;
        EXPECT_EQ(out, std::vector<float>(1000, -1.0f)) << c.from << ">" << c.to;
    }
}

// The histories of every channel stay within their limit: with 32767 channels the converter takes
// blocks of fewer frames and converts them (a level stays that level in every channel), and a
// wing that would need more for as many channels disables it before anything is sized for it,
// while two channels take that wing (and the filter of its length).
TEST(ALSampleRateConverter, TheHistoriesOfVeryManyChannelsStayWithinTheirLimit)
{
    struct Case { int32_t channels; double from; double to; bool usable; int64_t megabytes; };
    const Case cases[] = {{32767, 44100.0, 48000.0, true, 40}, {4000, 44100.0, 441.0, false, 1},
                          {2, 44100.0, 441.0, true, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        if (!HeapPeak::start())
            GTEST_SKIP() << "the heap is counted only in the sanitized build";
        auto made = converter(c.channels, c.from, c.to, ALSampleRateConverter::kHighestQuality);
        EXPECT_LT(HeapPeak::peak(), c.megabytes << 20);
        ASSERT_EQ(made->isUsable(), c.usable);
        if (!c.usable)
            continue;
        const int32_t frames = made->getCapacity();
        EXPECT_EQ(frames < ALSampleRateConverter::kInitialCapacity, c.channels > 1000);
        const std::vector<float> in(size_t(frames) * size_t(c.channels), 0.25f);
        std::vector<float> out(size_t(ALSampleRateConverter::maxOutputFrames(frames, c.from, c.to, true)) *
                               size_t(c.channels));
        const int32_t produced = made->processFloat(in.data(), out.data(), frames, c.channels, true);
        EXPECT_EQ(produced, ALSampleRateConverter::outputFramesFor(frames, c.from, c.to));
        for (size_t k = 0; k < size_t(produced) * size_t(c.channels); ++k)
            ASSERT_NEAR(out[k], 0.25f, 1e-4f) << k;
    }
}

// A call with more channels than the histories of the wing hold converts nothing, and leaves
// the converter to convert the next call with as many channels as they hold, as a converter made
// for them would.
TEST(ALSampleRateConverter, ACallWithTooManyChannelsForTheHistoriesLeavesTheNextCallConverting)
{
    constexpr int32_t kMany = 4000;
    constexpr double kFrom = 44100.0;
    constexpr double kTo = 441.0;
    auto made = converter(2, kFrom, kTo, ALSampleRateConverter::kHighestQuality);
    ASSERT_TRUE(made->isUsable());
    constexpr int32_t kFew = 64;
    const std::vector<float> many(size_t(kFew) * kMany, 0.25f);
    std::vector<float> manyOut(size_t(ALSampleRateConverter::maxOutputFrames(kFew, kFrom, kTo, true)) * kMany);
    EXPECT_EQ(made->processFloat(many.data(), manyOut.data(), kFew, kMany, true), 0);

    const int32_t frames = made->getCapacity();
    ASSERT_GT(frames, 0);
    const std::vector<float> in(size_t(frames) * 2, 0.25f);
    std::vector<float> out(size_t(ALSampleRateConverter::maxOutputFrames(frames, kFrom, kTo, true)) * 2);
    const int32_t produced = made->processFloat(in.data(), out.data(), frames, 2, true);
    EXPECT_TRUE(made->isUsable());
    EXPECT_EQ(produced, ALSampleRateConverter::outputFramesFor(frames, kFrom, kTo));
    for (size_t k = 0; k < size_t(std::max(produced, 0)) * 2; ++k)
        ASSERT_NEAR(out[k], 0.25f, 1e-4f) << k;
}

// One channel of an interleaved stream.
template <class Sample>
std::vector<Sample> channelOf(const std::vector<Sample>& interleaved, int32_t channels, int32_t channel)
{
    std::vector<Sample> alone(interleaved.size() / size_t(channels));
    for (size_t i = 0; i < alone.size(); ++i)
        alone[i] = interleaved[i * size_t(channels) + size_t(channel)];
    return alone;
}

// Converts a whole block and then an empty last block through the float or the 16-bit entry;
// answers the output frames of both.
template <class Sample>
std::vector<Sample> convertBlockThenDrain(ALSampleRateConverter& c, const std::vector<Sample>& in, int32_t channels,
                                          double from, double to)
{
    const auto frames = int32_t(in.size() / size_t(channels));
    std::vector<Sample> out(size_t(ALSampleRateConverter::maxOutputFrames(frames, from, to, true) +
                                   ALSampleRateConverter::maxOutputFrames(0, from, to, true)) *
                            size_t(channels));
    const auto process = [&](const Sample* input, Sample* output, int32_t n, bool last) {
        if constexpr (std::is_same_v<Sample, int16_t>)
            return c.process16Bit(input, output, n, channels, last);
        else
            return c.processFloat(input, output, n, channels, last);
    };
    const int32_t first = process(in.data(), out.data(), frames, false);
    const int32_t rest = process(nullptr, out.data() + int64_t(std::max(first, 0)) * channels, 0, true);
    out.resize(size_t(std::max(first, 0) + std::max(rest, 0)) * size_t(channels));
    return out;
}

// A block of more frames than the histories of many channels hold is converted whole, in pieces
// that fit: each channel comes out bit for bit as a converter of that channel alone makes it of
// the block in one call, with the look-ahead drained by the empty last block after it, going up,
// steeply down and in 16 bits.
template <class Sample>
void expectABlockBeyondTheCapacityConvertedWhole(int32_t channels, double from, double to, int32_t frames)
{
    SCOPED_TRACE(::testing::Message() << channels << " channels " << from << ">" << to);
    std::vector<Sample> in;
    if constexpr (std::is_same_v<Sample, int16_t>)
        in = noise16(int64_t(frames) * channels, 23);
    else
        in = noise(int64_t(frames) * channels, 23);
    auto many = converter(channels, from, to, ALSampleRateConverter::kHighestQuality);
    ASSERT_TRUE(many->isUsable());
    ASSERT_LT(many->getCapacity(), frames);
    const std::vector<Sample> out = convertBlockThenDrain(*many, in, channels, from, to);
    ASSERT_EQ(int64_t(out.size() / size_t(channels)), ALSampleRateConverter::outputFramesFor(frames, from, to));
    for (const int32_t channel : {0, channels / 2, channels - 1}) {
        auto alone = converter(1, from, to, ALSampleRateConverter::kHighestQuality);
        ASSERT_GE(alone->getCapacity(), frames);
        const std::vector<Sample> expected =
            convertBlockThenDrain(*alone, channelOf(in, channels, channel), 1, from, to);
        EXPECT_EQ(channelOf(out, channels, channel), expected) << "channel " << channel;
    }
}

TEST(ALSampleRateConverter, ABlockBeyondTheCapacityOfManyChannelsIsConvertedInPiecesThatFit)
{
    expectABlockBeyondTheCapacityConvertedWhole<float>(1024, 44100.0, 48000.0, 9000);
    expectABlockBeyondTheCapacityConvertedWhole<float>(400, 44100.0, 441.0, 25000);
    expectABlockBeyondTheCapacityConvertedWhole<int16_t>(1024, 48000.0, 44100.0, 9000);
}

// A block whose outputs could pass the range of the count a process call answers (22 million
// frames going up 100 times) is refused: nothing is written and the stream goes on as if the call
// had not been made, in either mode and every sample format.
TEST(ALSampleRateConverter, ABlockWhoseOutputsPassTheRangeOfACountIsRefused)
{
    constexpr double kFrom = 1000.0, kTo = 100000.0;
    constexpr int32_t kFrames = 22000000;
    ASSERT_GT(ALSampleRateConverter::maxOutputFrames(kFrames, kFrom, kTo, false), std::numeric_limits<int32_t>::max());
    const std::vector<float> small = noise(100, 29);
    struct Case { const char* what; int32_t quality; };
    for (const Case c : {Case{"linear", 0}, Case{"band-limited", 1}}) {
        SCOPED_TRACE(c.what);
        auto refusing = converter(1, kFrom, kTo, c.quality);
        std::vector<float> out(64, -3.0f);
        {
            const std::vector<float> huge(size_t(kFrames), 0.5f);
            EXPECT_EQ(refusing->processFloat(huge.data(), out.data(), kFrames, 1, false), 0);
        }
        EXPECT_EQ(out, std::vector<float>(64, -3.0f));
        {
            const std::vector<int16_t> huge(size_t(kFrames), 1000);
            std::vector<int16_t> sixteen(64, -3);
            EXPECT_EQ(refusing->process16Bit(huge.data(), sixteen.data(), kFrames, 1, false), 0);
            EXPECT_EQ(sixteen, std::vector<int16_t>(64, -3));
        }
        if (c.quality == 0) {
            const std::vector<uint8_t> huge(size_t(kFrames), 200);
            std::vector<uint8_t> eight(64, 3);
            EXPECT_EQ(refusing->process8Bit(huge.data(), eight.data(), kFrames, 1), 0);
            EXPECT_EQ(eight, std::vector<uint8_t>(64, 3));
        }
        EXPECT_EQ(refusing->getInputFrames(), 0);
        auto fresh = converter(1, kFrom, kTo, c.quality);
        EXPECT_EQ(convertAll(*refusing, small, 100, kFrom, kTo), convertAll(*fresh, small, 100, kFrom, kTo));
    }
}

// A block of more frames than the histories take, in the middle of a stream, goes on from the
// context of the blocks before it, where re-allocated histories started it again from silence,
// and allocates nothing: the stream is what blocks within the capacity make of it.
TEST(ALSampleRateConverter, ABlockBeyondTheCapacityMidStreamKeepsTheContextAndAllocatesNothing)
{
    constexpr double kFrom = 44100.0, kTo = 48000.0;
    constexpr int32_t kTotal = 140000;
    for (const int32_t channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const std::vector<float> in = noise(int64_t(kTotal) * channels, 31);
        auto small = converter(channels, kFrom, kTo, ALSampleRateConverter::kHighestQuality);
        const std::vector<float> expected = convertParts(*small, in, channels, {{kFrom, kTo, kTotal}}, 1000)[0];
        ASSERT_EQ(int64_t(expected.size()), ALSampleRateConverter::outputFramesFor(kTotal, kFrom, kTo) * channels);

        auto large = converter(channels, kFrom, kTo, ALSampleRateConverter::kHighestQuality);
        const int32_t frames = 2 * large->getCapacity() + 50;
        ASSERT_LT(1000 + frames, kTotal);
        const int32_t rest = kTotal - 1000 - frames;
        std::vector<float> out(size_t(ALSampleRateConverter::maxOutputFrames(1000, kFrom, kTo, true) +
                                      ALSampleRateConverter::maxOutputFrames(frames, kFrom, kTo, true) +
                                      ALSampleRateConverter::maxOutputFrames(rest, kFrom, kTo, true)) *
                               size_t(channels));
        int32_t made = large->processFloat(in.data(), out.data(), 1000, channels, false);
        {
            testing::RealtimeAllocationGuard guard;
            testing::RealtimeAllocationGuard::reset();
            made += large->processFloat(in.data() + int64_t(1000) * channels, out.data() + int64_t(made) * channels,
                                        frames, channels, false);
            EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
        }
        made += large->processFloat(in.data() + int64_t(1000 + frames) * channels,
                                    out.data() + int64_t(made) * channels, rest, channels, true);
        out.resize(size_t(made) * size_t(channels));
        EXPECT_EQ(out, expected);
    }
}

// The frames the histories take at a time follow the channel count: a converter that held very
// many channels takes the full capacity again with two, so that their blocks are not cut into
// small pieces for good.
TEST(ALSampleRateConverter, TheHistoriesTakeTheFramesTheChannelCountAllows)
{
    auto c = converter(32767, 44100.0, 48000.0, ALSampleRateConverter::kHighestQuality);
    ASSERT_TRUE(c->isUsable());
    EXPECT_LT(c->getCapacity(), 256);
    c->setChannelCount(2);
    EXPECT_TRUE(c->isUsable());
    EXPECT_EQ(c->getCapacity(), ALSampleRateConverter::kInitialCapacity);
}

// Rates whose wing the histories of many channels cannot hold disable the converter mid-stream
// and lose the context; rates with a longer wing than the stream had before then go on from the
// next block as a stream starts, its first frame held before it, where they read before the
// start of the histories: a level comes through as that level.
TEST(ALSampleRateConverter, RatesBackWithinTheHistoriesAfterOnesBeyondThemGoOnAsAStreamStarts)
{
    constexpr int32_t kChannels = 2000, kFrames = 1000;
    auto c = converter(kChannels, 44100.0, 48000.0, ALSampleRateConverter::kHighestQuality);
    ASSERT_TRUE(c->isUsable());
    const std::vector<float> in(size_t(kFrames) * kChannels, 0.25f);
    std::vector<float> out(size_t(ALSampleRateConverter::maxOutputFrames(kFrames, 44100.0, 48000.0, true)) *
                           kChannels);
    ASSERT_GT(c->processFloat(in.data(), out.data(), kFrames, kChannels, false), 0);
    c->setSampleRates(44100.0, 2000.0);
    ASSERT_FALSE(c->isUsable());
    EXPECT_EQ(c->processFloat(in.data(), out.data(), kFrames, kChannels, false), 0);
    c->setSampleRates(48000.0, 44100.0);
    ASSERT_TRUE(c->isUsable());
    ASSERT_GT(c->getTaps(), 64);
    for (const bool last : {false, true}) {
        const int32_t produced = c->processFloat(in.data(), out.data(), kFrames, kChannels, last);
        ASSERT_GT(produced, 0);
        for (size_t k = 0; k < size_t(produced) * kChannels; ++k)
            ASSERT_NEAR(out[k], 0.25f, 1e-4f) << "last " << last << " sample " << k;
    }
}

// An empty block that is not the last changes nothing, before the stream's first frame too: the
// first block with frames holds its first frame before it, where an empty one before it held
// silence there and the outputs rose from it.
TEST(ALSampleRateConverter, AnEmptyBlockBeforeTheFirstFramesChangesNothing)
{
    const std::vector<float> in = noise(3000, 41);
    for (const double to : {48000.0, 22050.0}) {
        SCOPED_TRACE(to);
        auto plain = converter(1, 44100.0, to, ALSampleRateConverter::kHighestQuality);
        const std::vector<float> expected = convertAll(*plain, in, 1000, 44100.0, to);
        auto emptyFirst = converter(1, 44100.0, to, ALSampleRateConverter::kHighestQuality);
        std::vector<float> none(size_t(ALSampleRateConverter::maxOutputFrames(0, 44100.0, to, true)));
        ASSERT_EQ(emptyFirst->processFloat(nullptr, none.data(), 0, 1, false), 0);
        EXPECT_EQ(convertAll(*emptyFirst, in, 1000, 44100.0, to), expected);
    }
}

// After rates that shorten the wing, the look-ahead held for the old one goes out over the next
// blocks; a block larger than the histories then taken in pieces makes what a converter of one
// channel, whose histories hold the block, makes of it.
TEST(ALSampleRateConverter, ABlockBeyondTheCapacityAfterAShorterWingIsConvertedWhole)
{
    constexpr int32_t kChannels = 400, kBefore = 3000, kFrames = 30000;
    const std::vector<float> in = noise(int64_t(kBefore + kFrames) * kChannels, 43);
    const auto run = [&](ALSampleRateConverter& c, const std::vector<float>& samples, int32_t channels) {
        std::vector<float> out(size_t(ALSampleRateConverter::maxOutputFrames(kBefore, 44100.0, 441.0, true) +
                                      ALSampleRateConverter::maxOutputFrames(kFrames, 44100.0, 48000.0, true) +
                                      ALSampleRateConverter::maxOutputFrames(0, 44100.0, 48000.0, true)) *
                               size_t(channels));
        int32_t made = c.processFloat(samples.data(), out.data(), kBefore, channels, false);
        c.setSampleRates(44100.0, 48000.0);
        made += c.processFloat(samples.data() + int64_t(kBefore) * channels, out.data() + int64_t(made) * channels,
                               kFrames, channels, false);
        made += c.processFloat(nullptr, out.data() + int64_t(made) * channels, 0, channels, true);
        out.resize(size_t(made) * size_t(channels));
        return out;
    };
    auto many = converter(kChannels, 44100.0, 441.0, ALSampleRateConverter::kHighestQuality);
    ASSERT_TRUE(many->isUsable());
    const std::vector<float> out = run(*many, in, kChannels);
    ASSERT_LT(many->getCapacity(), kFrames);
    for (const int32_t channel : {0, kChannels - 1}) {
        auto alone = converter(1, 44100.0, 441.0, ALSampleRateConverter::kHighestQuality);
        const std::vector<float> expected = run(*alone, channelOf(in, kChannels, channel), 1);
        ASSERT_GE(alone->getCapacity(), kFrames);
        EXPECT_EQ(channelOf(out, kChannels, channel), expected) << "channel " << channel;
    }
}

} // namespace
} // namespace vorn
