// Benchmarks of the sample-rate converter against libsoxr at its high-quality setting on the
// same signal, in the same run: the speed of 44.1 kHz to 48 kHz and back on mono blocks of 4096
// frames (and of 44.1 kHz to 48 kHz on stereo ones), of ratios whose weights do not repeat
// within a plan (44.1 kHz to 44.11 kHz and to 62.3664 kHz) and of 44.1 kHz to 48 kHz on blocks
// of the sizes a real-time stream has, and the quality of both on one second of a 5 kHz tone
// (the counters errorDb and refErrorDb: what is left after fitting the tone, in dB below it),
// and steep ratios (192 kHz to 44.1 kHz, 96 kHz to 22.05 kHz, 8:1, and up 22.05 kHz to 192 kHz,
// 44.1 kHz to 96 kHz and 48 kHz to 192 kHz),
// where a downward case also counts aliasDb and refAliasDb: the output of a tone at 0.56 of
// the new rate, above its Nyquist frequency, in dB against the tone.
// The windowed-sinc strategy runs the same ratios and blocks (and four channels) against
// libsoxr's low-quality recipe at 15 bits, the least precision libsoxr accepts and so its nearest
// match: the 17-frame Kaiser kernel is about 60 dB down in its stop band and leaves 70 to 83 dB
// below the tone, libsoxr at 15 bits about 106 dB, and libsoxr's cubic setting, the only one
// below, about 55 dB (15 dB on a 15 kHz tone).
#include "audio/buffers/alsamplerateconverter.h"
#include "audio/resample/vsresamplesinc.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include "ratio.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace vorn;

constexpr double kPi = 3.14159265358979323846;

std::vector<float> toneAt(double rate, int32_t frames, double frequency)
{
    std::vector<float> x(static_cast<size_t>(frames));
    for (int32_t n = 0; n < frames; ++n)
        x[size_t(n)] = float(0.5 * std::sin(2.0 * kPi * frequency * n / rate));
    return x;
}

// The residual after a least-squares fit of the tone (any phase), away from the ends, in dB.
double residualDb(const std::vector<float>& y, double frequency, double rate)
{
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    const size_t margin = 1000;
    for (size_t k = margin; k + margin < y.size(); ++k) {
        const double s = std::sin(2.0 * kPi * frequency * double(k) / rate), c = std::cos(2.0 * kPi * frequency * double(k) / rate);
        ss += s * s; sc += s * c; cc += c * c; ys += y[k] * s; yc += y[k] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double residual = 0, fitted = 0;
    for (size_t k = margin; k + margin < y.size(); ++k) {
        const double f = a * std::sin(2.0 * kPi * frequency * double(k) / rate) + b * std::cos(2.0 * kPi * frequency * double(k) / rate);
        residual += (y[k] - f) * (y[k] - f);
        fitted += f * f;
    }
    return 10.0 * std::log10(residual / fitted);
}

std::vector<float> ownConvert(double from, double to, const std::vector<float>& in)
{
    auto c = IPtr<ALSampleRateConverter>::adopt(new ALSampleRateConverter(1, from, to, 1));
    std::vector<float> out(size_t(ALSampleRateConverter::maxOutputFrames(int64_t(in.size()), from, to, true)));
    out.resize(size_t(c->processFloat(in.data(), out.data(), int32_t(in.size()), 1, true)));
    return out;
}

soxr_quality_spec_t sincMatch()
{
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_LQ, 0);
    quality.precision = 15;
    return quality;
}

std::vector<float> soxrConvert(double from, double to, const std::vector<float>& in,
                               const soxr_quality_spec_t& quality = soxr_quality_spec(SOXR_HQ, 0))
{
    std::vector<float> out(size_t(double(in.size()) * to / from + 1000));
    size_t done = 0;
    soxr_oneshot(from, to, 1, in.data(), in.size(), nullptr, out.data(), out.size(), &done, nullptr, &quality, nullptr);
    out.resize(done);
    return out;
}

// The tone in each of the channels of frames interleaved frames.
std::vector<float> interleavedTone(double rate, int32_t frames, int32_t channels)
{
    const std::vector<float> tone = toneAt(rate, frames, 5000.0);
    std::vector<float> block(tone.size() * size_t(channels));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = tone[i / size_t(channels)];
    return block;
}

// The output's level against the level of a tone of amplitude 0.5, away from the ends, in dB.
double levelDb(const std::vector<float>& y)
{
    const size_t margin = 1000;
    double energy = 0;
    for (size_t k = margin; k + margin < y.size(); ++k)
        energy += double(y[k]) * y[k];
    return 10.0 * std::log10(energy / double(y.size() - 2 * margin) / 0.125);
}

// Times own against a libsoxr stream of the quality given that converts the first frames frames
// of the same block into the same output.
template <class Own>
void timeAgainstSoxr(benchmark::State& state, double from, double to, int32_t channels, int32_t frames,
                     const soxr_quality_spec_t& quality, const std::vector<float>& block, std::vector<float>& out,
                     Own&& own)
{
    soxr_error_t error = nullptr;
    soxr_t reference = soxr_create(from, to, unsigned(channels), &error, nullptr, &quality, nullptr);
    if (!reference || error) {
        state.SkipWithError("libsoxr could not be set up");
        return;
    }
    vorn::bench::compareSideBySide(state, 4, own, [&] {
        size_t used = 0, made = 0;
        soxr_process(reference, block.data(), size_t(frames), &used, out.data(), out.size() / size_t(channels), &made);
        benchmark::DoNotOptimize(made);
    });
    soxr_delete(reference);
}

// The quality counters come from mono conversions; the timed blocks have the given frames and
// channels, each the same tone.
void BM_ConverterVsSoxr(benchmark::State& state, double from, double to, int32_t channels, int32_t frames)
{
    const std::vector<float> second = toneAt(from, int32_t(from), 5000.0);
    state.counters["errorDb"] = residualDb(ownConvert(from, to, second), 5000.0, to);
    state.counters["refErrorDb"] = residualDb(soxrConvert(from, to, second), 5000.0, to);
    if (from > to) {
        const std::vector<float> above = toneAt(from, int32_t(from), 0.56 * to);
        state.counters["aliasDb"] = levelDb(ownConvert(from, to, above));
        state.counters["refAliasDb"] = levelDb(soxrConvert(from, to, above));
    }

    const std::vector<float> block = interleavedTone(from, frames, channels);
    std::vector<float> out((size_t(ALSampleRateConverter::maxOutputFrames(frames, from, to, true)) + 64) *
                           size_t(channels));
    auto own = IPtr<ALSampleRateConverter>::adopt(new ALSampleRateConverter(channels, from, to, 1));
    timeAgainstSoxr(state, from, to, channels, frames, soxr_quality_spec(SOXR_HQ, 0), block, out, [&] {
        benchmark::DoNotOptimize(own->processFloat(block.data(), out.data(), frames, channels, false));
    });
}

// The sinc strategy's outputs for a block of `frames` input frames at the step from / to; its
// input holds the kernel's 16 frames of margin past the block.
int32_t sincOutputs(double from, double to, int32_t frames)
{
    return int32_t(double(frames - 1) * to / from);
}

void sincBlock(vorn::Tarvolund::VsResampleSinc<float>& sinc, const float* in, float* out, int32_t channels, float step,
               int32_t count)
{
    if (channels == 1)
        sinc.resampleMono(in, out, 0.37f, step, count);
    else if (channels == 2)
        sinc.resampleStereo(in, out, 0.37f, step, count);
    else
        sinc.resampleChannels(in, out, channels, 0.37f, step, count);
}

void BM_SincVsSoxr(benchmark::State& state, double from, double to, int32_t channels, int32_t frames)
{
    vorn::Tarvolund::VsResampleSinc<float> sinc;
    const float step = float(from / to);
    const int32_t window = sinc.getLength() - 1;
    std::vector<float> second = toneAt(from, int32_t(from), 5000.0);
    const soxr_quality_spec_t quality = sincMatch();
    state.counters["refErrorDb"] = residualDb(soxrConvert(from, to, second, quality), 5000.0, to);
    second.resize(second.size() + size_t(window), 0.0f);
    std::vector<float> converted(static_cast<size_t>(sincOutputs(from, to, int32_t(from))));
    sincBlock(sinc, second.data(), converted.data(), 1, step, int32_t(converted.size()));
    state.counters["errorDb"] = residualDb(converted, 5000.0, to);

    const std::vector<float> block = interleavedTone(from, frames + window, channels);
    const int32_t count = sincOutputs(from, to, frames);
    std::vector<float> out((size_t(double(frames) * to / from) + 64) * size_t(channels));
    timeAgainstSoxr(state, from, to, channels, frames, quality, block, out, [&] {
        sincBlock(sinc, block.data(), out.data(), channels, step, count);
        benchmark::DoNotOptimize(out.data());
    });
}

// The rate pairs and blocks, each for both; the four channels for the sinc strategy alone, the
// steep ratios for the converter alone.
enum Runs : int32_t
{
    kBoth,
    kSincOnly,
    kConverterOnly,
};

struct Case
{
    const char* name;
    double from;
    double to;
    int32_t channels;
    int32_t frames;
    Runs runs;
};

const Case kCases[] = {
    {"Up44100To48000", 44100.0, 48000.0, 1, 4096, kBoth},
    {"Down48000To44100", 48000.0, 44100.0, 1, 4096, kBoth},
    {"StereoUp44100To48000", 44100.0, 48000.0, 2, 4096, kBoth},
    {"Up44100To44110Block256", 44100.0, 44110.0, 1, 256, kBoth},
    {"Up44100To62366Block512", 44100.0, 62366.4, 1, 512, kBoth},
    {"StereoUp44100To62366Block128", 44100.0, 62366.4, 2, 128, kBoth},
    {"Up44100To48000Block64", 44100.0, 48000.0, 1, 64, kBoth},
    {"FourChannelsUp44100To48000", 44100.0, 48000.0, 4, 4096, kSincOnly},
    {"Down192000To44100", 192000.0, 44100.0, 1, 4096, kConverterOnly},
    {"Down96000To22050", 96000.0, 22050.0, 1, 4096, kConverterOnly},
    {"Down384000To48000", 384000.0, 48000.0, 1, 4096, kConverterOnly},
    {"Up22050To192000", 22050.0, 192000.0, 1, 4096, kConverterOnly},
    {"Up44100To96000", 44100.0, 96000.0, 1, 4096, kConverterOnly},
    {"Up48000To192000", 48000.0, 192000.0, 1, 4096, kConverterOnly},
};

using Run = void (*)(benchmark::State&, double, double, int32_t, int32_t);

struct Family
{
    const char* name;
    Run run;
    bool sinc;
};

const Family kFamilies[] = {{"BM_ConverterVsSoxr", BM_ConverterVsSoxr, false}, {"BM_SincVsSoxr", BM_SincVsSoxr, true}};

const bool kRegistered = [] {
    for (const Family& family : kFamilies)
        for (const Case& c : kCases)
            if (c.runs == kBoth || (c.runs == kSincOnly) == family.sinc)
                benchmark::RegisterBenchmark((std::string(family.name) + "/" + c.name).c_str(), family.run, c.from,
                                             c.to, c.channels, c.frames);
    return true;
}();

} // namespace
