// Benchmark of the channel equaliser's filtering: four biquad bands over a stereo block through
// the biquad primitive in the variant chosen for this processor, against a plain scalar
// direct-form I loop over the same coefficients and data; and the SSE2 variant's ring-down on
// silence, against the same ring-down with the processor's flush-to-zero and denormals-are-zero
// modes set, where denormals cost nothing.
#include "audio/primitives/optaudiodsp.h"

#include "ratio.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

using namespace vorn;

namespace {

constexpr int kBands = 4;
constexpr int kChannels = 2;

struct Coefficients
{
    float b0, b1, b2, a1, a2;
};

// Peaking sections at 100 Hz, 1 kHz, 4 kHz and 10 kHz, +6 dB, Q 1, at 48 kHz.
std::array<Coefficients, kBands> bandCoefficients()
{
    std::array<Coefficients, kBands> bands{};
    const double frequencies[kBands] = {100.0, 1000.0, 4000.0, 10000.0};
    for (int b = 0; b < kBands; ++b) {
        const double a = std::pow(10.0, 6.0 / 40.0);
        const double w = 2.0 * M_PI * frequencies[b] / 48000.0;
        const double alpha = std::sin(w) / 2.0;
        const double a0 = 1.0 + alpha / a;
        bands[b] = {float((1.0 + alpha * a) / a0), float(-2.0 * std::cos(w) / a0), float((1.0 - alpha * a) / a0),
                    float(-2.0 * std::cos(w) / a0), float((1.0 - alpha / a) / a0)};
    }
    return bands;
}

std::vector<float> noise(int frames)
{
    std::vector<float> out(size_t(frames) * kChannels);
    uint32_t state = 12345;
    for (float& sample : out) {
        state = state * 1664525u + 1013904223u;
        sample = float(int32_t(state) >> 8) / float(1 << 23);
    }
    return out;
}

struct State
{
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Runs the four bands over each channel of the block, the first band reading the input and the
// later ones the output in place, with filter(count, src, dst, coefficients, state).
template <class Filter>
void runBands(benchmark::State& state, Filter filter)
{
    const int frames = int(state.range(0));
    const auto bands = bandCoefficients();
    const std::vector<float> input = noise(frames);
    std::vector<float> output(input.size());
    std::array<State, kBands * kChannels> memory{};
    for (auto _ : state) {
        for (int c = 0; c < kChannels; ++c) {
            const float* src = input.data() + size_t(c) * frames;
            float* dst = output.data() + size_t(c) * frames;
            for (int b = 0; b < kBands; ++b)
                filter(frames, b == 0 ? src : dst, dst, bands[b], memory[size_t(c) * kBands + b]);
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * frames * kChannels);
}

void BM_EqBandsThroughThePrimitive(benchmark::State& state)
{
    std::unique_ptr<OptAudioDSP, void (*)(OptAudioDSP*)> dsp(OptAudioDSP::create(), [](OptAudioDSP* d) { d->release(); });
    runBands(state, [&](int frames, const float* src, float* dst, const Coefficients& k, State& s) {
        dsp->biquad(frames, src, dst, k.b0, k.b1, k.b2, k.a1, k.a2, s.x1, s.x2, s.y1, s.y2);
    });
}

// The anchor: the same four sections per channel as a plain scalar loop.
void BM_EqBandsAsAPlainLoop(benchmark::State& state)
{
    runBands(state, [](int frames, const float* src, float* dst, const Coefficients& k, State& s) {
        for (int i = 0; i < frames; ++i) {
            const float x = src[i];
            const float y = k.b0 * x + k.b1 * s.x1 + k.b2 * s.x2 - k.a1 * s.y1 - k.a2 * s.y2;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
            dst[i] = y;
        }
    });
}

#if defined(__SSE__)
// The SSE2 variant's low-pass band (a double pole at radius 0.99) rung by an impulse, then on
// silence long after the ring has fallen below the smallest normal float: left to itself the
// recursion's rounding holds the state at a denormal value for good.
void BM_EqRingDownOnSilence(benchmark::State& state)
{
    const int frames = int(state.range(0));
    OptAudioDSPPIV dsp(new OptAudioDSPGeneric);
    std::vector<float> input(static_cast<size_t>(frames), 0.0f);
    std::vector<float> output(static_cast<size_t>(frames));
    auto block = [&](State& s) {
        dsp.biquad(frames, input.data(), output.data(), 0.0001f, 0.0002f, 0.0001f, -1.98f, 0.9801f, s.x1, s.x2, s.y1,
                   s.y2);
        benchmark::DoNotOptimize(output.data());
    };
    auto ringDown = [&](State& s) {
        input[0] = 1.0f;
        block(s);
        input[0] = 0.0f;
        for (int i = 0; i < 20000 / frames; ++i)
            block(s);
    };
    const unsigned int modes = _mm_getcsr();
    const unsigned int flushing = modes | 0x8040u;
    State own, reference;
    ringDown(own);
    _mm_setcsr(flushing);
    ringDown(reference);
    _mm_setcsr(modes);
    vorn::bench::compareSideBySide(state, 16, [&] { block(own); }, [&] {
        _mm_setcsr(flushing);
        block(reference);
        _mm_setcsr(modes);
    });
}
#endif

} // namespace

BENCHMARK(BM_EqBandsThroughThePrimitive)->Arg(64)->Arg(512);
BENCHMARK(BM_EqBandsAsAPlainLoop)->Arg(64)->Arg(512);
#if defined(__SSE__)
BENCHMARK(BM_EqRingDownOnSilence)->Arg(512);
#endif
