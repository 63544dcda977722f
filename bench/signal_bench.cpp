// Benchmarks of the signal primitives and the spectrum transforms against their anchors in the
// same run: the filter through a state in each processor variant against a plain scalar
// direct-form biquad cascade on eight channels; the primitive's real and complex forward
// transforms in each variant against FFTW (FFTW_MEASURE plans) at sizes 64 to 65,536 and
// against a plain radix-2 reference; and the table-driven and recurrence real transforms.
#include "audio/transform/mfftalgorithm.h"
#include "audio/transform/pfftriscalgorithm.h"
#include "iirfilter.h"
#include "processorvariant.h"
#include "ratio.h"
#include "spectrum.h"
#include "variantroutines.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <utility>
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
BENCHMARK(BM_IirFilterOrder4)->DenseRange(0, 4);

// The plain reference: an iterative radix-2 transform of the half length after a bit-reversal
// permutation, with a twiddle table made beforehand, and the real split one bin at a time.
class PlainRadix2RealTransform
{
public:
    explicit PlainRadix2RealTransform(int32_t n) : n(n), w(size_t(n))
    {
        for (int32_t k = 0; k < n / 2; ++k) {
            w[size_t(2 * k)] = float(std::cos(-2.0 * M_PI * k / n));
            w[size_t(2 * k + 1)] = float(std::sin(-2.0 * M_PI * k / n));
        }
    }

    void forward(float* z) const
    {
        const int32_t m = n / 2;
        for (int32_t i = 1, j = 0; i < m; ++i) {
            int32_t bit = m >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j) {
                std::swap(z[2 * i], z[2 * j]);
                std::swap(z[2 * i + 1], z[2 * j + 1]);
            }
        }
        for (int32_t length = 2; length <= m; length <<= 1) {
            const int32_t half = length / 2, stride = n / length;
            for (int32_t start = 0; start < m; start += length)
                for (int32_t k = 0; k < half; ++k) {
                    const float wr = w[size_t(2 * k * stride)], wi = w[size_t(2 * k * stride + 1)];
                    float* a = z + 2 * (start + k);
                    float* b = a + 2 * half;
                    const float tr = b[0] * wr - b[1] * wi, ti = b[0] * wi + b[1] * wr;
                    b[0] = a[0] - tr;
                    b[1] = a[1] - ti;
                    a[0] += tr;
                    a[1] += ti;
                }
        }
        const float z0r = z[0], z0i = z[1];
        z[0] = z0r + z0i;
        z[1] = z0r - z0i;
        for (int32_t k = 1; k <= m / 2; ++k) {
            const int32_t j = m - k;
            const float ar = z[2 * k], ai = z[2 * k + 1], br = z[2 * j], bi = z[2 * j + 1];
            const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
            const float orr = 0.5f * (ai + bi), oi = -0.5f * (ar - br);
            const float wr = w[size_t(2 * k)], wi = w[size_t(2 * k + 1)];
            const float tr = orr * wr - oi * wi, ti = orr * wi + oi * wr;
            z[2 * k] = er + tr;
            z[2 * k + 1] = ei + ti;
            if (j != k) {
                z[2 * j] = er - tr;
                z[2 * j + 1] = ti - ei;
            }
        }
    }

private:
    int32_t n;
    std::vector<float> w;
};

// Our transform with its own work buffer, so that no call allocates, out of place as the anchors.
struct PrimitiveSetUp
{
    RealFftSpec* spec = nullptr;
    std::vector<char> work;

    explicit PrimitiveSetUp(int32_t order)
    {
        fftCreateSpec(&spec, order, 8, 1);
        int32_t size = 0;
        fftGetWorkSize(spec, &size);
        work.resize(size_t(size) + 1);
    }
    ~PrimitiveSetUp() { fftReleaseSpec(spec); }
};

std::vector<float> testSignal(size_t count)
{
    std::vector<float> x(count);
    for (size_t i = 0; i < count; ++i)
        x[i] = float(std::sin(0.1 * double(i)) + 0.25 * std::cos(0.37 * double(i)));
    return x;
}

int64_t batchFor(int64_t n)
{
    return std::max<int64_t>(1, (int64_t(1) << 16) / n);
}

enum class Values
{
    real,
    complex,
};

// Our forward transform of 2^order real samples or complex points in one variant against FFTW's
// plan of the same kind; "ratio" above 1 means ours is slower.
void compareWithFftw(benchmark::State& state, Values values)
{
    const int32_t order = int32_t(state.range(0));
    if (!forceProcessorVariant(int32_t(state.range(1)))) {
        state.SkipWithError("variant not supported here");
        return;
    }
    const int32_t count = 1 << order;
    const bool complex = values == Values::complex;
    const size_t floats = complex ? 2 * size_t(count) : size_t(count);
    PrimitiveSetUp own(complex ? order + 1 : order);
    const std::vector<float> x = testSignal(floats);
    std::vector<float> out(floats);
    float* in = fftwf_alloc_real(floats);
    fftwf_complex* spectrum = fftwf_alloc_complex(size_t(count) + 1);
    fftwf_plan plan = complex ? fftwf_plan_dft_1d(count, reinterpret_cast<fftwf_complex*>(in), spectrum, FFTW_FORWARD,
                                                  FFTW_MEASURE)
                              : fftwf_plan_dft_r2c_1d(count, in, spectrum, FFTW_MEASURE);
    std::copy(x.begin(), x.end(), in);
    const VariantRoutines& routines = currentRoutines();
    vorn::bench::compareSideBySide(
        state, batchFor(count),
        [&] {
            if (complex)
                routines.transforms->complexForward(x.data(), out.data(), own.spec, own.work.data());
            else
                routines.realFftForward(x.data(), out.data(), own.spec, own.work.data());
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            fftwf_execute(plan);
            benchmark::DoNotOptimize(spectrum);
        });
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(spectrum);
    selectProcessorVariant();
}

void BM_RealForwardAgainstFftw(benchmark::State& state)
{
    compareWithFftw(state, Values::real);
}
BENCHMARK(BM_RealForwardAgainstFftw)->ArgsProduct({benchmark::CreateDenseRange(2, 16, 1), {0, 1, 2, 3, 4}});
// The orders the vector variants cut into levels (from 19 on; the SSE3 variant from 18), and the
// scalar variant's four-step levels.
BENCHMARK(BM_RealForwardAgainstFftw)->ArgsProduct({benchmark::CreateDenseRange(17, 21, 1), {0, 1, 3, 4}});

// An 8K-point complex transform composed of the decimation-by-eight pieces (two first-stage calls
// and the combining radix-8 pass) against FFTW's complex plan of 8K points, in the SSSE3 and
// SSE4.1 variants, whose kernel twiddle table of 8K points serves both pieces.
void BM_Decimated8AgainstFftw(benchmark::State& state)
{
    const int32_t l = int32_t(state.range(0));
    if (!forceProcessorVariant(int32_t(state.range(1)))) {
        state.SkipWithError("variant not supported here");
        return;
    }
    const TransformKernelTable* k = currentRoutines().transforms;
    const int64_t count = int64_t(1) << l, n = 8 * count;
    const int32_t s = std::max(10, l + 3);
    std::vector<float> sine((size_t(1) << (s - 2)) + 16), twiddles(size_t(2 * n) + 16), middle(size_t(2 * n) + 8);
    std::vector<int32_t> perm(size_t(count / 4) + 16);
    auto aligned = [](auto* p) {
        return reinterpret_cast<decltype(p)>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t(31));
    };
    float* sineAt = aligned(sine.data());
    float* table = aligned(twiddles.data());
    float* area = aligned(middle.data());
    int32_t* permAt = aligned(perm.data());
    k->buildQuarterSineTable(s, reinterpret_cast<char*>(sineAt));
    k->buildKernelTwiddleTable(l + 3, sineAt, s, reinterpret_cast<char*>(table));
    k->buildBlockBitReversalTable(l, reinterpret_cast<char*>(permAt));
    const std::vector<float> x = testSignal(size_t(2 * n));
    std::vector<float> out(size_t(2 * n));
    fftwf_complex* in = fftwf_alloc_complex(size_t(n));
    fftwf_complex* spectrum = fftwf_alloc_complex(size_t(n));
    fftwf_plan plan = fftwf_plan_dft_1d(int(n), in, spectrum, FFTW_FORWARD, FFTW_MEASURE);
    std::copy(x.begin(), x.end(), reinterpret_cast<float*>(in));
    vorn::bench::compareSideBySide(
        state, batchFor(n),
        [&] {
            k->complexFftDecimated8Forward(x.data(), area, uint64_t(count), table, permAt, nullptr);
            k->complexFftDecimated8Forward(x.data() + 8, area + 8 * count, uint64_t(count), table, permAt, nullptr);
            k->complexFftRadix8CombineForward(area, out.data(), uint64_t(count), count, table + 2 * (count - 4));
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            fftwf_execute(plan);
            benchmark::DoNotOptimize(spectrum);
        });
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(spectrum);
    selectProcessorVariant();
}
BENCHMARK(BM_Decimated8AgainstFftw)->ArgsProduct({benchmark::CreateDenseRange(6, 14, 2), {2, 3}});

// The orders the straight-line kernels run whole (4 to 32 samples).
void BM_SmallRealForwardAgainstFftw(benchmark::State& state)
{
    compareWithFftw(state, Values::real);
}
BENCHMARK(BM_SmallRealForwardAgainstFftw)->ArgsProduct({benchmark::CreateDenseRange(2, 5, 1), {0, 1, 2, 3, 4}});

void BM_ComplexForwardAgainstFftw(benchmark::State& state)
{
    compareWithFftw(state, Values::complex);
}
BENCHMARK(BM_ComplexForwardAgainstFftw)->ArgsProduct({benchmark::CreateDenseRange(6, 16, 1), {0, 1, 2, 3, 4}});

// Our set-up of a real transform (sizes, allocation, every table) in one variant against FFTW's
// estimated plan of the same size; "ratio" above 1 means ours is slower.
void BM_RealSetUpAgainstFftw(benchmark::State& state)
{
    const int32_t order = int32_t(state.range(0));
    if (!forceProcessorVariant(int32_t(state.range(1)))) {
        state.SkipWithError("variant not supported here");
        return;
    }
    const int32_t count = 1 << order;
    float* in = fftwf_alloc_real(size_t(count));
    fftwf_complex* spectrum = fftwf_alloc_complex(size_t(count) / 2 + 1);
    vorn::bench::compareSideBySide(
        state, 1,
        [&] {
            RealFftSpec* spec = nullptr;
            fftCreateSpec(&spec, order, 8, 1);
            benchmark::DoNotOptimize(spec);
            fftReleaseSpec(spec);
        },
        [&] {
            fftwf_plan plan = fftwf_plan_dft_r2c_1d(count, in, spectrum, FFTW_ESTIMATE);
            benchmark::DoNotOptimize(plan);
            fftwf_destroy_plan(plan);
        });
    fftwf_free(in);
    fftwf_free(spectrum);
    selectProcessorVariant();
}
BENCHMARK(BM_RealSetUpAgainstFftw)->ArgsProduct({{8, 12, 16}, {3, 4}});

// The best variant of this processor against the plain radix-2 reference; "ratio" is the share
// of the reference's time ours takes.
void BM_RealForwardAgainstPlainRadix2(benchmark::State& state)
{
    const int32_t order = int32_t(state.range(0));
    for (int32_t variant = kVariantCount - 1; variant > 0 && !forceProcessorVariant(variant); --variant) {
    }
    const int32_t n = 1 << order;
    PrimitiveSetUp own(order);
    PlainRadix2RealTransform plain(n);
    const std::vector<float> x = testSignal(size_t(n));
    std::vector<float> out(static_cast<size_t>(n)), scratch(static_cast<size_t>(n));
    vorn::bench::compareSideBySide(
        state, batchFor(n),
        [&] {
            currentRoutines().realFftForward(x.data(), out.data(), own.spec, own.work.data());
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            std::copy(x.begin(), x.end(), scratch.begin());
            plain.forward(scratch.data());
            benchmark::DoNotOptimize(scratch.data());
        });
    selectProcessorVariant();
}
BENCHMARK(BM_RealForwardAgainstPlainRadix2)->DenseRange(6, 16, 1);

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


} // namespace
