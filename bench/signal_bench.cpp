// Benchmarks of the signal primitives and the spectrum transforms against their anchors in the
// same run: the filter through a state in each processor variant against a plain scalar
// direct-form biquad cascade on eight channels, and the real transforms (the primitive, the
// table-driven one and the recurrence one) against FFTW at sizes 256 to 16,384.
#include "audio/transform/mfftalgorithm.h"
#include "audio/transform/pfftriscalgorithm.h"
#include "iirfilter.h"
#include "processorvariant.h"
#include "spectrum.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <vector>

namespace {

using namespace vorn::sig;

constexpr int kChannels = 8;
constexpr int kFrames = 4096;

// Two cascaded second-order sections, multiplied out into one fourth-order filter for the
// state; the anchor runs the two sections.
const double kSection1[6] = {0.0675, 0.135, 0.0675, 1.0, -1.1430, 0.4128};
const double kSection2[6] = {0.0675, 0.135, 0.0675, 1.0, -1.1430, 0.4128};

std::vector<double> multiplyOut()
{
    std::vector<double> taps(10, 0.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            taps[size_t(i + j)] += kSection1[i] * kSection2[j];
            taps[size_t(5 + i + j)] += kSection1[3 + i] * kSection2[3 + j];
        }
    return taps;
}

std::vector<std::vector<float>> channels()
{
    std::vector<std::vector<float>> data(kChannels, std::vector<float>(kFrames));
    for (int c = 0; c < kChannels; ++c)
        for (int i = 0; i < kFrames; ++i)
            data[size_t(c)][size_t(i)] = float(std::sin(0.01 * (c + 1) * i));
    return data;
}

// The anchor: a plain scalar direct-form I biquad per section and channel.
void BM_ScalarDirectFormBiquadCascade(benchmark::State& state)
{
    auto data = channels();
    std::vector<float> out(kFrames);
    double memory[kChannels][2][4] = {};
    for (auto _ : state) {
        for (int c = 0; c < kChannels; ++c) {
            const float* in = data[size_t(c)].data();
            for (int i = 0; i < kFrames; ++i) {
                double v = in[i];
                for (int s = 0; s < 2; ++s) {
                    const double* k = s == 0 ? kSection1 : kSection2;
                    double* m = memory[c][s];
                    const double y = k[0] * v + k[1] * m[0] + k[2] * m[1] - k[4] * m[2] - k[5] * m[3];
                    m[1] = m[0];
                    m[0] = v;
                    m[3] = m[2];
                    m[2] = y;
                    v = y;
                }
                out[size_t(i)] = float(v);
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kChannels * kFrames * 2);
}
BENCHMARK(BM_ScalarDirectFormBiquadCascade);

void BM_IirFilterOrder4(benchmark::State& state)
{
    const int32_t variant = int32_t(state.range(0));
    if (!forceProcessorVariant(variant)) {
        state.SkipWithError("variant not supported here");
        return;
    }
    const std::vector<double> taps = multiplyOut();
    auto data = channels();
    std::vector<float> out(kFrames);
    IirState* states[kChannels] = {};
    for (auto& s : states)
        iirCreate(&s, taps.data(), 4, nullptr);
    for (auto _ : state) {
        for (int c = 0; c < kChannels; ++c) {
            iirFilter(data[size_t(c)].data(), out.data(), kFrames, states[c]);
            benchmark::DoNotOptimize(out.data());
        }
    }
    for (auto* s : states)
        iirFree(s);
    selectProcessorVariant();
    // Counted per sample and section, as the anchor.
    state.SetItemsProcessed(state.iterations() * kChannels * kFrames * 2);
}
BENCHMARK(BM_IirFilterOrder4)->DenseRange(0, 3);

void BM_FftForwardRealPrimitive(benchmark::State& state)
{
    const int32_t order = int32_t(state.range(0));
    const int32_t variant = int32_t(state.range(1));
    if (!forceProcessorVariant(variant)) {
        state.SkipWithError("variant not supported here");
        return;
    }
    FftSpec* spec = nullptr;
    fftCreateSpec(&spec, order, 2, 1);
    std::vector<float> data(size_t(1) << order);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = float(std::sin(0.1 * double(i)));
    for (auto _ : state) {
        fftForwardRealInPlace(data.data(), spec, nullptr);
        benchmark::DoNotOptimize(data.data());
    }
    fftReleaseSpec(spec);
    selectProcessorVariant();
    state.SetItemsProcessed(state.iterations() * int64_t(data.size()));
}
BENCHMARK(BM_FftForwardRealPrimitive)->ArgsProduct({{8, 10, 12, 14}, {0, 3}});


template <class Transform>
void runTransform(benchmark::State& state)
{
    const int32_t n = 1 << state.range(0);
    Transform transform;
    std::vector<float> data(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        data[size_t(i)] = float(std::sin(0.1 * i));
    transform.transform(true, data.data(), data.data(), n);
    for (auto _ : state) {
        transform.transform(true, data.data(), data.data(), n);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_TableDrivenRealTransform(benchmark::State& state)
{
    runTransform<vorn::PFftRiscAlgorithm>(state);
}
BENCHMARK(BM_TableDrivenRealTransform)->DenseRange(8, 14, 2);

void BM_RecurrenceRealTransform(benchmark::State& state)
{
    runTransform<vorn::PFfcAlgorithm>(state);
}
BENCHMARK(BM_RecurrenceRealTransform)->DenseRange(8, 14, 2);

// The anchor of the transforms: FFTW's real-to-complex plan of the same size.
void BM_FftwRealForward(benchmark::State& state)
{
    const int n = 1 << state.range(0);
    float* in = fftwf_alloc_real(size_t(n));
    fftwf_complex* out = fftwf_alloc_complex(size_t(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    for (int i = 0; i < n; ++i)
        in[i] = float(std::sin(0.1 * i));
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FftwRealForward)->DenseRange(8, 14, 2);

} // namespace
