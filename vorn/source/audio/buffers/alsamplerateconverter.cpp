// ALSampleRateConverter: the Kaiser-windowed sinc table, the band-limited and linear kernels
// over float, 16-bit and unsigned 8-bit samples, and the block-wise plain conversion. The
// band-limited loop exists for SSE, AVX2 and AVX-512; the widest the processor has is used
// unless another is chosen.
#include "audio/buffers/alsamplerateconverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <immintrin.h>

namespace vorn {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A frame count computed in doubles, truncated and cut to the range of a count: the rates of a
// damaged header can make it exceed any count, fall below zero or be no number.
int64_t framesOf(double frames)
{
    if (!(frames > 0.0))
        return 0;
    return frames >= 9.2e18 ? std::numeric_limits<int64_t>::max() : int64_t(frames);
}

// The modified Bessel function of the first kind, order 0, by its power series.
double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 500; ++k) {
        const double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
        if (term < sum * 1e-21)
            break;
    }
    return sum;
}

template <class Sample>
struct SampleOf;

template <>
struct SampleOf<float>
{
    static float in(float v) { return v; }
    static float out(float v) { return v; }
};

template <>
struct SampleOf<int16_t>
{
    static float in(int16_t v) { return float(v); }
    // Clipped, then rounded half away from zero; NaN gives silence.
    static int16_t out(float v)
    {
        if (!(v == v))
            return 0;
        if (v >= 32767.0f)
            return 32767;
        if (v <= -32768.0f)
            return -32768;
        return int16_t(v >= 0.0f ? std::floor(v + 0.5f) : std::ceil(v - 0.5f));
    }
};

template <>
struct SampleOf<uint8_t>
{
    static float in(uint8_t v) { return float(v); }
    // Truncated toward zero within 0 to 255.
    static uint8_t out(float v)
    {
        if (!(v == v) || v <= 0.0f)
            return 0;
        if (v >= 255.0f)
            return 255;
        return uint8_t(v);
    }
};

// The kernels of the band-limited mode, one set per instruction set. A phase row weighs the
// inputs x[0] to x[2 x taps - 1] in blocks of 16 taps (an even number of blocks, taps being a
// multiple of 16); each weight is interpolated as weights + fraction x slopes. `rowSum` takes
// the weights from the row as it goes; `weigh` lists them once for the channels of a frame and
// `dot` sums with the list, in the same order, so that every channel gets what it would get
// alone. Several partial sums run side by side so that the additions do not wait on one another.
using TapBlock = ALSampleRateConverter::TapBlock;

// Four lanes with separate multiply and add: any x86-64 processor.
struct Sse
{
    struct FromRow
    {
        const TapBlock* row;
        __m128 fraction;
        __m128 operator()(int32_t b, int32_t quarter) const
        {
            return _mm_add_ps(_mm_load_ps(row[b].weights + 4 * quarter),
                              _mm_mul_ps(fraction, _mm_load_ps(row[b].slopes + 4 * quarter)));
        }
    };

    struct FromList
    {
        const float* weights;
        __m128 operator()(int32_t b, int32_t quarter) const { return _mm_loadu_ps(weights + 16 * b + 4 * quarter); }
    };

    template <class Weights>
    static float sum(const Weights& weights, int32_t blocks, const float* x)
    {
        __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (int32_t b = 0; b < blocks; ++b, x += 16) {
            a0 = _mm_add_ps(a0, _mm_mul_ps(weights(b, 0), _mm_loadu_ps(x)));
            a1 = _mm_add_ps(a1, _mm_mul_ps(weights(b, 1), _mm_loadu_ps(x + 4)));
            a2 = _mm_add_ps(a2, _mm_mul_ps(weights(b, 2), _mm_loadu_ps(x + 8)));
            a3 = _mm_add_ps(a3, _mm_mul_ps(weights(b, 3), _mm_loadu_ps(x + 12)));
        }
        return fold(_mm_add_ps(_mm_add_ps(a0, a1), _mm_add_ps(a2, a3)));
    }

    static float fold(__m128 total)
    {
        total = _mm_add_ps(total, _mm_movehl_ps(total, total));
        total = _mm_add_ss(total, _mm_shuffle_ps(total, total, 1));
        return _mm_cvtss_f32(total);
    }

    static float rowSum(const TapBlock* row, int32_t blocks, float fraction, const float* x)
    {
        return sum(FromRow{row, _mm_set1_ps(fraction)}, blocks, x);
    }

    static void weigh(const TapBlock* row, int32_t blocks, float fraction, float* out)
    {
        const FromRow weights{row, _mm_set1_ps(fraction)};
        for (int32_t b = 0; b < blocks; ++b)
            for (int32_t quarter = 0; quarter < 4; ++quarter)
                _mm_storeu_ps(out + 16 * b + 4 * quarter, weights(b, quarter));
    }

    static float dot(const float* weights, int32_t blocks, const float* x)
    {
        return sum(FromList{weights}, blocks, x);
    }

    // Two dots with one list, each summed as dot sums it.
    static void dot2(const float* weights, int32_t blocks, const float* x, const float* y, float* results)
    {
        __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
        for (int32_t b = 0; b < blocks; ++b, x += 16, y += 16, weights += 16) {
            const __m128 w0 = _mm_loadu_ps(weights), w1 = _mm_loadu_ps(weights + 4);
            const __m128 w2 = _mm_loadu_ps(weights + 8), w3 = _mm_loadu_ps(weights + 12);
            a0 = _mm_add_ps(a0, _mm_mul_ps(w0, _mm_loadu_ps(x)));
            b0 = _mm_add_ps(b0, _mm_mul_ps(w0, _mm_loadu_ps(y)));
            a1 = _mm_add_ps(a1, _mm_mul_ps(w1, _mm_loadu_ps(x + 4)));
            b1 = _mm_add_ps(b1, _mm_mul_ps(w1, _mm_loadu_ps(y + 4)));
            a2 = _mm_add_ps(a2, _mm_mul_ps(w2, _mm_loadu_ps(x + 8)));
            b2 = _mm_add_ps(b2, _mm_mul_ps(w2, _mm_loadu_ps(y + 8)));
            a3 = _mm_add_ps(a3, _mm_mul_ps(w3, _mm_loadu_ps(x + 12)));
            b3 = _mm_add_ps(b3, _mm_mul_ps(w3, _mm_loadu_ps(y + 12)));
        }
        results[0] = fold(_mm_add_ps(_mm_add_ps(a0, a1), _mm_add_ps(a2, a3)));
        results[1] = fold(_mm_add_ps(_mm_add_ps(b0, b1), _mm_add_ps(b2, b3)));
    }
};

// Eight lanes with fused multiply-adds (AVX2 and FMA).
struct Avx2
{
    struct FromRow
    {
        const TapBlock* row;
        __m256 fraction;
        __attribute__((target("avx2,fma"))) __m256 operator()(int32_t b, int32_t half) const
        {
            return _mm256_fmadd_ps(fraction, _mm256_load_ps(row[b].slopes + 8 * half),
                                   _mm256_load_ps(row[b].weights + 8 * half));
        }
    };

    struct FromList
    {
        const float* weights;
        __attribute__((target("avx2,fma"))) __m256 operator()(int32_t b, int32_t half) const
        {
            return _mm256_loadu_ps(weights + 16 * b + 8 * half);
        }
    };

    // Eight lanes to one, with AVX alone so that the AVX-512 kernels inline it too.
    __attribute__((target("avx"))) static float fold(__m256 total)
    {
        __m128 half = _mm_add_ps(_mm256_castps256_ps128(total), _mm256_extractf128_ps(total, 1));
        half = _mm_add_ps(half, _mm_movehl_ps(half, half));
        half = _mm_add_ss(half, _mm_shuffle_ps(half, half, 1));
        return _mm_cvtss_f32(half);
    }

    template <class Weights>
    __attribute__((target("avx2,fma"))) static float sum(const Weights& weights, int32_t blocks, const float* x)
    {
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (int32_t b = 0; b < blocks; b += 2, x += 32) {
            a0 = _mm256_fmadd_ps(weights(b, 0), _mm256_loadu_ps(x), a0);
            a1 = _mm256_fmadd_ps(weights(b, 1), _mm256_loadu_ps(x + 8), a1);
            a2 = _mm256_fmadd_ps(weights(b + 1, 0), _mm256_loadu_ps(x + 16), a2);
            a3 = _mm256_fmadd_ps(weights(b + 1, 1), _mm256_loadu_ps(x + 24), a3);
        }
        return fold(_mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3)));
    }

    __attribute__((target("avx2,fma"))) static float rowSum(const TapBlock* row, int32_t blocks, float fraction,
                                                            const float* x)
    {
        return sum(FromRow{row, _mm256_set1_ps(fraction)}, blocks, x);
    }

    __attribute__((target("avx2,fma"))) static void weigh(const TapBlock* row, int32_t blocks, float fraction,
                                                          float* out)
    {
        const FromRow weights{row, _mm256_set1_ps(fraction)};
        for (int32_t b = 0; b < blocks; ++b) {
            _mm256_storeu_ps(out + 16 * b, weights(b, 0));
            _mm256_storeu_ps(out + 16 * b + 8, weights(b, 1));
        }
    }

    __attribute__((target("avx2,fma"))) static float dot(const float* weights, int32_t blocks, const float* x)
    {
        return sum(FromList{weights}, blocks, x);
    }

    __attribute__((target("avx2,fma"))) static void dot2(const float* weights, int32_t blocks, const float* x,
                                                         const float* y, float* results)
    {
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
        for (int32_t b = 0; b < blocks; b += 2, x += 32, y += 32, weights += 32) {
            const __m256 w0 = _mm256_loadu_ps(weights), w1 = _mm256_loadu_ps(weights + 8);
            const __m256 w2 = _mm256_loadu_ps(weights + 16), w3 = _mm256_loadu_ps(weights + 24);
            a0 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(x), a0);
            b0 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(y), b0);
            a1 = _mm256_fmadd_ps(w1, _mm256_loadu_ps(x + 8), a1);
            b1 = _mm256_fmadd_ps(w1, _mm256_loadu_ps(y + 8), b1);
            a2 = _mm256_fmadd_ps(w2, _mm256_loadu_ps(x + 16), a2);
            b2 = _mm256_fmadd_ps(w2, _mm256_loadu_ps(y + 16), b2);
            a3 = _mm256_fmadd_ps(w3, _mm256_loadu_ps(x + 24), a3);
            b3 = _mm256_fmadd_ps(w3, _mm256_loadu_ps(y + 24), b3);
        }
        results[0] = fold(_mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3)));
        results[1] = fold(_mm256_add_ps(_mm256_add_ps(b0, b1), _mm256_add_ps(b2, b3)));
    }
};

// Sixteen lanes, a block at a time, with fused multiply-adds (AVX-512).
struct Avx512
{
    struct FromRow
    {
        const TapBlock* row;
        __m512 fraction;
        __attribute__((target("avx512f"))) __m512 operator()(int32_t b) const
        {
            return _mm512_fmadd_ps(fraction, _mm512_load_ps(row[b].slopes), _mm512_load_ps(row[b].weights));
        }
    };

    struct FromList
    {
        const float* weights;
        __attribute__((target("avx512f"))) __m512 operator()(int32_t b) const
        {
            return _mm512_loadu_ps(weights + 16 * b);
        }
    };

    template <class Weights>
    __attribute__((target("avx512f"))) static float sum(const Weights& weights, int32_t blocks, const float* x)
    {
        __m512 a0 = _mm512_setzero_ps(), a1 = a0;
        for (int32_t b = 0; b < blocks; b += 2, x += 32) {
            a0 = _mm512_fmadd_ps(weights(b), _mm512_loadu_ps(x), a0);
            a1 = _mm512_fmadd_ps(weights(b + 1), _mm512_loadu_ps(x + 16), a1);
        }
        return fold(_mm512_add_ps(a0, a1));
    }

    // The upper eight lanes are added to the lower ones through memory (the compiler makes it a
    // register extract), then as with eight lanes.
    __attribute__((target("avx512f"))) static float fold(__m512 total)
    {
        alignas(64) float lanes[16];
        _mm512_store_ps(lanes, total);
        return Avx2::fold(_mm256_add_ps(_mm256_load_ps(lanes), _mm256_load_ps(lanes + 8)));
    }

    __attribute__((target("avx512f"))) static float rowSum(const TapBlock* row, int32_t blocks, float fraction,
                                                           const float* x)
    {
        return sum(FromRow{row, _mm512_set1_ps(fraction)}, blocks, x);
    }

    __attribute__((target("avx512f"))) static void weigh(const TapBlock* row, int32_t blocks, float fraction,
                                                         float* out)
    {
        const FromRow weights{row, _mm512_set1_ps(fraction)};
        for (int32_t b = 0; b < blocks; ++b)
            _mm512_storeu_ps(out + 16 * b, weights(b));
    }

    __attribute__((target("avx512f"))) static float dot(const float* weights, int32_t blocks, const float* x)
    {
        return sum(FromList{weights}, blocks, x);
    }

    __attribute__((target("avx512f"))) static void dot2(const float* weights, int32_t blocks, const float* x,
                                                        const float* y, float* results)
    {
        __m512 a0 = _mm512_setzero_ps(), a1 = a0, b0 = a0, b1 = a0;
        for (int32_t b = 0; b < blocks; b += 2, x += 32, y += 32, weights += 32) {
            const __m512 w0 = _mm512_loadu_ps(weights), w1 = _mm512_loadu_ps(weights + 16);
            a0 = _mm512_fmadd_ps(w0, _mm512_loadu_ps(x), a0);
            b0 = _mm512_fmadd_ps(w0, _mm512_loadu_ps(y), b0);
            a1 = _mm512_fmadd_ps(w1, _mm512_loadu_ps(x + 16), a1);
            b1 = _mm512_fmadd_ps(w1, _mm512_loadu_ps(y + 16), b1);
        }
        results[0] = fold(_mm512_add_ps(a0, a1));
        results[1] = fold(_mm512_add_ps(b0, b1));
    }
};

using PlannedOutput = ALSampleRateConverter::PlannedOutput;

// One block's run over the band-limited outputs: the filter rows, the histories (one per channel,
// stride apart), the weights of the current output, the room for a plan and its length, the
// weight cache with its keys and cycle and the stream's index of the block's first output, the
// phase and current sample carried from output to output, the first current sample without taps
// inputs after it, the outputs the block still has room for, and whether the stream still plans,
// with the outputs it planned in a row without a period.
struct Pass
{
    const TapBlock* rows;
    int32_t blocks;
    int32_t taps;
    const float* history;
    int64_t stride;
    int32_t channels;
    float* weights;
    PlannedOutput* plan;
    int32_t planLength;
    float* cache;
    PlannedOutput* cacheKeys;
    int32_t cycle;
    int64_t index;
    int32_t last;
    double step;
    double phase;
    int32_t current;
    int64_t room;
    bool periodic;
    int32_t aperiodic;
};

// Takes the phase below the resolution, the current sample along with it, while input remains;
// answers whether an output is due there.
bool nextOutputDue(double& phase, int32_t& current, int32_t last)
{
    constexpr int32_t resolution = ALSampleRateConverter::kResolution;
    while (phase >= resolution && current < last) {
        phase -= resolution;
        ++current;
    }
    return phase < resolution && current < last;
}

// Plans the next outputs while the input lasts, at most the plan's length; answers their number.
// The phase is below the resolution at each output, its whole part picking the row.
int32_t planOutputs(Pass& pass)
{
    PlannedOutput* const plan = pass.plan;
    const int32_t last = pass.last;
    const double step = pass.step;
    double phase = pass.phase;
    int32_t current = pass.current;
    int32_t planned = 0;
    while (planned < pass.planLength && planned < pass.room &&
           nextOutputDue(phase, current, last)) {
        const int32_t whole = int32_t(phase);
        plan[planned++] = {whole, float(phase - whole), current};
        phase += step;
    }
    pass.phase = phase;
    pass.current = current;
    pass.room -= planned;
    return planned;
}

bool sameWeights(const PlannedOutput& a, const PlannedOutput& b) { return a.row == b.row && a.fraction == b.fraction; }

// The period of a ratio of small whole numbers in a plan of that many outputs: the outputs after
// one of the first few until its row and fraction come again (then they repeat for good, but
// for the odd fraction that the phase's rounding moves, hence several tries); else the whole
// plan.
int32_t periodOf(const PlannedOutput* plan, int32_t planned)
{
    constexpr int32_t kTries = 4;
    for (int32_t j = 0; j < kTries && j < planned; ++j)
        for (int32_t i = j + 1; i < planned; ++i)
            if (sameWeights(plan[i], plan[j]))
                return i - j;
    return planned;
}

// What the making of planned outputs reads, as locals, so that the stores of the outputs do not
// make the loops read the pass again: the rows, the first input of current sample 0 per
// channel (stride apart), the weights list, the plan and the weight cache.
struct Making
{
    const TapBlock* rows;
    int32_t blocks;
    const float* start;
    int64_t stride;
    int32_t channels;
    float* weights;
    const PlannedOutput* plan;
    float* cache;
    PlannedOutput* cacheKeys;
    int32_t cycle;
};

Making makingOf(const Pass& pass)
{
    return {pass.rows,    pass.blocks, pass.history - pass.taps + 1, pass.stride, pass.channels, pass.weights,
            pass.plan,    pass.cache,  pass.cacheKeys,               pass.cycle};
}

// The weights of an output of that row and fraction whose index in the stream is index: from the
// cache when its slot holds them, else made there (or in the weights list without a cache).
template <class Kernel>
const float* weightsOf(const Making& m, const PlannedOutput& output, int64_t index)
{
    const TapBlock* row = m.rows + size_t(output.row) * size_t(m.blocks);
    if (m.cycle == 0) {
        Kernel::weigh(row, m.blocks, output.fraction, m.weights);
        return m.weights;
    }
    const auto slot = size_t(index % m.cycle);
    float* weights = m.cache + slot * size_t(16 * m.blocks);
    if (!sameWeights(m.cacheKeys[slot], output)) {
        Kernel::weigh(row, m.blocks, output.fraction, weights);
        m.cacheKeys[slot] = output;
    }
    return weights;
}

// Makes the samples of one output with weights of its own: the row and fraction given, over the
// inputs from current sample current.
template <class Kernel, class Sample>
void produceAlone(const Making& m, int32_t row, float fraction, int32_t current, Sample* frame)
{
    const TapBlock* weights = m.rows + size_t(row) * size_t(m.blocks);
    const float* x = m.start + current;
    if (m.channels == 1) {
        frame[0] = SampleOf<Sample>::out(Kernel::rowSum(weights, m.blocks, fraction, x));
        return;
    }
    Kernel::weigh(weights, m.blocks, fraction, m.weights);
    for (int32_t c = 0; c < m.channels; ++c)
        frame[c] = SampleOf<Sample>::out(Kernel::dot(m.weights, m.blocks, x + c * m.stride));
}

// Makes the samples of planned output index of a run.
template <class Kernel, class Sample>
void producePlanned(const Making& m, int32_t index, Sample* run)
{
    const PlannedOutput& output = m.plan[index];
    produceAlone<Kernel>(m, output.row, output.fraction, output.current, run + int64_t(index) * m.channels);
}

// Makes the samples of the planned outputs first, first + period, ... that have its row and
// fraction, the run's first output having index start in the stream: the weights once (or from
// the cache), then the sums of the outputs' channels two at a time. Answers whether another
// output of these is left to make on its own.
template <class Kernel, class Sample>
bool produceShared(const Making& m, int32_t first, int32_t period, int32_t planned, int64_t start, Sample* run)
{
    const PlannedOutput& shared = m.plan[first];
    const float* weights = weightsOf<Kernel>(m, shared, start + first);
    const float* held = nullptr;
    Sample* heldTarget = nullptr;
    bool apart = false;
    for (int32_t i = first; i < planned; i += period) {
        if (!sameWeights(m.plan[i], shared)) {
            apart = true;
            continue;
        }
        for (int32_t c = 0; c < m.channels; ++c) {
            const float* x = m.start + m.plan[i].current + c * m.stride;
            Sample* target = run + int64_t(i) * m.channels + c;
            if (!held) {
                held = x;
                heldTarget = target;
                continue;
            }
            float results[2];
            Kernel::dot2(weights, m.blocks, held, x, results);
            *heldTarget = SampleOf<Sample>::out(results[0]);
            *target = SampleOf<Sample>::out(results[1]);
            held = nullptr;
        }
    }
    if (held)
        *heldTarget = SampleOf<Sample>::out(Kernel::dot(weights, m.blocks, held));
    return apart;
}

// Produces outputs one after the other while the input lasts; answers their number. The phase
// is below the resolution at each output, its whole part picking the row.
template <class Kernel, class Sample>
int32_t produceInOrder(Pass& pass, Sample* output)
{
    // Locals, so that the stores of the outputs do not make the loop read the pass again.
    const Making m = makingOf(pass);
    const int32_t last = pass.last;
    const double step = pass.step;
    double phase = pass.phase;
    int32_t current = pass.current;
    int32_t produced = 0;
    while (produced < pass.room && nextOutputDue(phase, current, last)) {
        const int32_t whole = int32_t(phase);
        produceAlone<Kernel>(m, whole, float(phase - whole), current, output + int64_t(produced) * m.channels);
        ++produced;
        phase += step;
    }
    pass.phase = phase;
    pass.current = current;
    pass.room -= produced;
    return produced;
}

// Produces outputs while the input lasts; answers their number. Outputs a period apart (a ratio
// of small whole numbers repeats the rows and fractions) have the same weights: they are made
// together, the weights once for all of them and their row read once, where consecutive
// outputs read rows far apart in a table that does not fit the first-level cache. Each output
// is the same sum as in any other order. Plans of a full plan's length in a row without a
// period, in one block or over several, show a ratio that does not repeat within one or blocks
// too short for its period: the pass is marked not periodic and goes on in order, without plans.
template <class Kernel, class Sample>
int32_t produce(Pass& pass, Sample* output)
{
    if (!pass.periodic)
        return produceInOrder<Kernel>(pass, output);
    const Making m = makingOf(pass);
    int32_t produced = 0;
    while (const int32_t planned = planOutputs(pass)) {
        Sample* const run = output + int64_t(produced) * m.channels;
        const int64_t start = pass.index + produced;
        produced += planned;
        const int32_t period = periodOf(m.plan, planned);
        if (period == planned) {
            for (int32_t i = 0; i < planned; ++i)
                producePlanned<Kernel>(m, i, run);
            pass.aperiodic += planned;
            if (pass.aperiodic < ALSampleRateConverter::kPlanLength)
                continue;
            pass.periodic = false;
            return produced + produceInOrder<Kernel>(pass, output + int64_t(produced) * m.channels);
        }
        pass.aperiodic = 0;
        for (int32_t first = 0; first < period; ++first) {
            if (!produceShared<Kernel>(m, first, period, planned, start, run))
                continue;
            for (int32_t i = first + period; i < planned; i += period)
                if (!sameWeights(m.plan[i], m.plan[first]))
                    producePlanned<Kernel>(m, i, run);
        }
    }
    return produced;
}

// The loop compiled for each instruction set with its kernels inlined.
template <class Sample>
__attribute__((flatten)) int32_t produceSse(Pass& pass, Sample* output)
{
    return produce<Sse>(pass, output);
}

template <class Sample>
__attribute__((target("avx2,fma"), flatten)) int32_t produceAvx2(Pass& pass, Sample* output)
{
    return produce<Avx2>(pass, output);
}

template <class Sample>
__attribute__((target("avx512f"), flatten)) int32_t produceAvx512(Pass& pass, Sample* output)
{
    return produce<Avx512>(pass, output);
}

// The loop of the kernel, which the processor must have.
template <class Sample>
int32_t produceOutputs(Pass& pass, Sample* output, ALSampleRateConverter::Kernel kernel)
{
    switch (kernel) {
    case ALSampleRateConverter::kAvx512Kernel:
        return produceAvx512(pass, output);
    case ALSampleRateConverter::kAvx2Kernel:
        return produceAvx2(pass, output);
    case ALSampleRateConverter::kSseKernel:
        break;
    }
    return produceSse(pass, output);
}

// The wing of a filter of that many zero crossings in input samples, in whole blocks of 16: the
// crossings themselves, or when the rate goes down (the cut-off falls with the ratio) the
// crossings stretched by the ratio, so that the stop band stays as far down at any ratio.
int32_t wingTaps(int32_t crossings, double ratio)
{
    if (ratio <= 1.0)
        return crossings;
    const auto stretched = int32_t(std::ceil(double(crossings) * ratio));
    return (stretched + 15) / 16 * 16;
}

// The outputs after which a ratio's phases repeat: the least q up to kPlanLength with ratio x q
// whole (to the rounding of the ratio), else 0.
int32_t cycleOf(double ratio)
{
    for (int32_t q = 1; q <= ALSampleRateConverter::kPlanLength; ++q) {
        const double steps = ratio * q;
        if (std::abs(steps - std::round(steps)) <= 1e-9 * steps)
            return q;
    }
    return 0;
}

// The widest kernel the processor has, found on first use.
ALSampleRateConverter::Kernel widestKernel()
{
    static const ALSampleRateConverter::Kernel widest = [] {
        if (ALSampleRateConverter::supportsKernel(ALSampleRateConverter::kAvx512Kernel))
            return ALSampleRateConverter::kAvx512Kernel;
        if (ALSampleRateConverter::supportsKernel(ALSampleRateConverter::kAvx2Kernel))
            return ALSampleRateConverter::kAvx2Kernel;
        return ALSampleRateConverter::kSseKernel;
    }();
    return widest;
}

} // namespace

ALSampleRateConverter::ALSampleRateConverter(int32_t channelCount, double sourceRate, double destinationRate,
                                             int32_t quality)
    : sourceRate_(sourceRate), destinationRate_(destinationRate), channelCount_(channelCount), kernel_(widestKernel())
{
    updateRatio();
    allocateChannels();
    setQuality(quality > 0 ? kHighestQuality : 0);
}

ALSampleRateConverter::ALSampleRateConverter(const ALSampleRateConverter& other)
    : ALSampleRateConverter(other.channelCount_, other.sourceRate_, other.destinationRate_, 0)
{
    setQuality(other.quality_);
    kernel_ = other.kernel_;
}

bool ALSampleRateConverter::supportsKernel(Kernel kernel)
{
    switch (kernel) {
    case kSseKernel:
        return true;
    case kAvx2Kernel:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case kAvx512Kernel:
        return __builtin_cpu_supports("avx512f");
    }
    return false;
}

bool ALSampleRateConverter::useKernel(Kernel kernel)
{
    if (!supportsKernel(kernel))
        return false;
    // The cached weights were made by the kernel before, whose rounding may differ.
    if (kernel != kernel_ && cacheKeys_)
        std::fill(cacheKeys_.get(), cacheKeys_.get() + cycle_, PlannedOutput{-1, 0.0f, 0});
    kernel_ = kernel;
    return true;
}

void ALSampleRateConverter::updateRatio()
{
    double ratio = sourceRate_ > 0.0 && destinationRate_ > 0.0 ? sourceRate_ / destinationRate_ : 0.0;
    if (!std::isfinite(ratio) || ratio < 0.01 || ratio > 100.0)
        ratio = 0.0;
    ratio_ = ratio;
}

void ALSampleRateConverter::setSampleRates(double sourceRate, double destinationRate)
{
    // The output the input so far is due stays; the new rates apply to the input from here on.
    trimOutputs_ = dueOutputs();
    trimInputs_ = inputFrames_;
    sourceRate_ = sourceRate;
    destinationRate_ = destinationRate;
    const double before = ratio_;
    // The linear position so far stays where it is; the new ratio applies from here on.
    origin_ += double(outputFrames_ - originOutputs_) * before;
    originOutputs_ = outputFrames_;
    updateRatio();
    if (ratio_ != before && ratio_ != 0.0 && bandLimited()) {
        phaseStep_ = kResolution * ratio_;
        if (!resizeWing(wingTaps(crossings_, ratio_)) || !buildFilter())
            ratio_ = 0.0;
    }
}

bool ALSampleRateConverter::resizeWing(int32_t taps)
{
    if (taps == taps_ && histories_)
        return true;
    const int32_t before = taps_;
    std::unique_ptr<float[]> old = std::move(histories_);
    const int32_t oldLength = historyLength_;
    const int32_t fill = historyFill_;
    const int32_t shift = taps - before;
    const bool keeps = !primed_ && old;
    taps_ = taps;
    // Room for what is kept, the held look-ahead of the old wing being longer than the new one's.
    if (!allocateHistories(keeps ? fill + shift : 0))
        return false;
    if (!keeps) {
        // No context to keep, none yet or lost with rates whose wing the histories could not hold:
        // the next block fills the histories as a stream's first one does, where the current
        // sample of the old wing would read before them.
        primed_ = true;
        return true;
    }
    // The kept context: before samples up to the current one, then the held look-ahead. The new
    // wing reaches further back over the oldest sample held, or drops what it no longer reaches.
    for (int32_t c = 0; c < channelCount_; ++c) {
        const float* from = old.get() + int64_t(c) * oldLength;
        float* to = histories_.get() + int64_t(c) * historyLength_;
        if (shift >= 0) {
            std::fill(to, to + shift, from[0]);
            std::copy(from, from + fill, to + shift);
        } else {
            std::copy(from - shift, from + fill, to);
        }
    }
    historyFill_ = fill + shift;
    current_ = taps;
    return true;
}

bool ALSampleRateConverter::allocateChannels()
{
    lastFrame_.reset();
    if (channelCount_ <= 0)
        return false;
    lastFrame_.reset(new (std::nothrow) float[size_t(channelCount_)]());
    return lastFrame_ != nullptr;
}

bool ALSampleRateConverter::allocateHistories(int32_t reach)
{
    histories_.reset();
    historyLength_ = 0;
    if (channelCount_ <= 0)
        return false;
    // The context of 2 x taps, a block, and the taps of look-ahead appended by the last block.
    const int64_t context = 3 * int64_t(std::max(taps_, reach)) + 1;
    const int64_t block = std::min<int64_t>(kInitialCapacity, kMaxHistorySamples / channelCount_ - context);
    if (block < 1)
        return false;
    histories_.reset(new (std::nothrow) float[size_t(block + context) * size_t(channelCount_)]());
    if (!histories_)
        return false;
    historyLength_ = int32_t(block + context);
    capacity_ = int32_t(block);
    return true;
}

void ALSampleRateConverter::setChannelCount(int32_t count)
{
    if (count != channelCount_) {
        channelCount_ = count;
        allocateChannels();
        const bool disabled = ratio_ == 0.0;
        if (bandLimited() && !allocateHistories())
            ratio_ = 0.0;
        else if (bandLimited() && disabled) {
            // Disabled by an earlier count whose histories passed the limit: with this one the
            // rates set convert again, with the wing and filter made for them.
            updateRatio();
            if (ratio_ != 0.0) {
                setQuality(quality_);
                return;
            }
        }
    }
    reset();
}

void ALSampleRateConverter::setQuality(int32_t quality)
{
    if (quality <= 0) {
        quality_ = 0;
        crossings_ = 16;
        taps_ = 16;
        histories_.reset();
        rows_.reset();
        weightStore_.reset();
        weights_ = nullptr;
        plan_.reset();
        cycle_ = 0;
        cacheStore_.reset();
        cache_ = nullptr;
        cacheKeys_.reset();
        reset();
        return;
    }
    quality_ = std::min(quality, kHighestQuality);
    crossings_ = 16 << (quality_ - 1);
    taps_ = wingTaps(crossings_, ratio_);
    // Histories beyond the limit disable the converter before a filter is built for them.
    if (!allocateHistories())
        ratio_ = 0.0;
    phaseStep_ = kResolution * ratio_;
    if (ratio_ != 0.0 && !buildFilter())
        ratio_ = 0.0;
    reset();
}

void ALSampleRateConverter::reset()
{
    if (lastFrame_)
        std::fill(lastFrame_.get(), lastFrame_.get() + channelCount_, 0.0f);
    origin_ = 1.0;
    originOutputs_ = 0;
    inputFrames_ = 0;
    outputFrames_ = 0;
    trimInputs_ = 0;
    trimOutputs_ = 0.0;
    phase_ = 0.0;
    primed_ = true;
    historyFill_ = 0;
    current_ = 0;
    periodic_ = true;
    aperiodic_ = 0;
}

void ALSampleRateConverter::resetToPhase(double fraction)
{
    reset();
    if (bandLimited() && fraction > 0.0)
        phase_ = std::min(fraction, 1.0) * kResolution;
}

bool ALSampleRateConverter::buildFilter()
{
    const int32_t length = taps_ * kResolution + 1;
    const int32_t blocks = taps_ / 8;
    std::unique_ptr<double[]> wing(new (std::nothrow) double[size_t(length)]);
    std::unique_ptr<float[]> table(new (std::nothrow) float[size_t(length)]);
    std::unique_ptr<float[]> deltas(new (std::nothrow) float[size_t(length)]);
    rows_.reset(new (std::nothrow) TapBlock[size_t(kResolution) * size_t(blocks)]);
    constexpr int32_t kLineFloats = 64 / int32_t(sizeof(float));
    weightStore_.reset(new (std::nothrow) float[size_t(2 * taps_ + kLineFloats - 1)]);
    planLength_ = ratio_ < 1.0 ? kRisingPlanLength : kPlanLength;
    plan_.reset(new (std::nothrow) PlannedOutput[size_t(planLength_)]);
    weights_ = nullptr;
    if (!wing || !table || !deltas || !rows_ || !weightStore_ || !plan_) {
        rows_.reset();
        weightStore_.reset();
        plan_.reset();
        return false;
    }
    void* line = weightStore_.get();
    size_t room = size_t(2 * taps_ + kLineFloats - 1) * sizeof(float);
    weights_ = static_cast<float*>(std::align(64, size_t(2 * taps_) * sizeof(float), line, room));
    // The weight cache, left out when the ratio has no short cycle or memory runs out (the weights
    // are then made per plan, to the same values).
    cycle_ = cycleOf(ratio_);
    cacheStore_.reset();
    cache_ = nullptr;
    cacheKeys_.reset();
    const int64_t cacheFloats = int64_t(cycle_) * 2 * taps_;
    if (cycle_ > 0 && cacheFloats * int64_t(sizeof(float)) <= kWeightCacheBytes) {
        cacheStore_.reset(new (std::nothrow) float[size_t(cacheFloats + kLineFloats - 1)]);
        cacheKeys_.reset(new (std::nothrow) PlannedOutput[size_t(cycle_)]);
    }
    if (cacheStore_ && cacheKeys_) {
        std::fill(cacheKeys_.get(), cacheKeys_.get() + cycle_, PlannedOutput{-1, 0.0f, 0});
        void* first = cacheStore_.get();
        size_t cacheRoom = size_t(cacheFloats + kLineFloats - 1) * sizeof(float);
        cache_ = static_cast<float*>(std::align(64, size_t(cacheFloats) * sizeof(float), first, cacheRoom));
    } else {
        cycle_ = 0;
        cacheStore_.reset();
        cacheKeys_.reset();
    }
    periodic_ = true;
    aperiodic_ = 0;
    const double cutoff = ratio_ > 1.0 ? 0.5 / ratio_ : 0.5;
    const double windowScale = 1.0 / besselI0(kKaiserBeta);
    const double span = double(taps_) * kResolution;
    wing[0] = 1.0;
    for (int32_t i = 1; i < length; ++i) {
        const double g = i * 2.0 * kPi * cutoff / kResolution;
        const double t = i / span;
        wing[i] = std::sin(g) / g * besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - t * t))) * windowScale;
    }
    // Unity gain at DC: the taps one input sample apart sum to 1.
    double sum = 0.0;
    for (int32_t k = kResolution; k < length; k += kResolution)
        sum += wing[k];
    const double scale = 1.0 / (wing[0] + 2.0 * sum);
    for (int32_t i = 0; i < length; ++i)
        table[i] = float(wing[i] * scale);
    for (int32_t i = 0; i + 1 < length; ++i)
        deltas[i] = table[i + 1] - table[i];
    deltas[length - 1] = -table[length - 1];
    // Row r: first the left wing from its far end in (entries r + 512 (taps - 1) down to r, for
    // the inputs current - taps + 1 to current), then the right wing (entries 512 - r,
    // 1024 - r, ... for current + 1 to current + taps). A fraction moves the left entries up the
    // table and the right ones down it: the right slopes are the negated deltas below them.
    for (int32_t r = 0; r < kResolution; ++r)
        for (int32_t m = 0; m < 2 * taps_; ++m) {
            TapBlock& block = rows_[size_t(r) * size_t(blocks) + size_t(m / 16)];
            if (m < taps_) {
                const int32_t i = r + kResolution * (taps_ - 1 - m);
                block.weights[m % 16] = table[i];
                block.slopes[m % 16] = deltas[i];
            } else {
                const int32_t i = kResolution * (m - taps_ + 1) - r;
                block.weights[m % 16] = table[i];
                block.slopes[m % 16] = -deltas[i - 1];
            }
        }
    return true;
}

double ALSampleRateConverter::dueOutputs() const
{
    const int64_t frames = inputFrames_ - trimInputs_;
    return trimOutputs_ + (sourceRate_ > 0.0 ? destinationRate_ / sourceRate_ * double(frames) : 0.0);
}

int32_t ALSampleRateConverter::trimLast(int32_t produced, bool lastBlock)
{
    if (lastBlock) {
        const int64_t before = outputFrames_ - produced;
        const auto total = int64_t(dueOutputs());
        const int64_t allowed = std::max<int64_t>(0, total - before);
        if (produced > allowed) {
            produced = int32_t(allowed);
            outputFrames_ = before + produced;
        }
    }
    return produced;
}

template <class Sample>
int32_t ALSampleRateConverter::processBandLimited(const Sample* input, Sample* output, int32_t frames, bool lastBlock)
{
    if (!rows_ || !histories_ || frames < 0)
        return 0;
    inputFrames_ += frames;
    // An output needs taps inputs after the current sample. The output stops where the input so
    // far is due, and a block makes no more than maxOutputFrames gives for it: after rates that
    // shorten the wing, the look-ahead held for the old one would run ahead of both. Neither
    // limit is reached otherwise, the held look-ahead keeping the output behind.
    const int64_t room = std::min(maxOutputFrames(frames, sourceRate_, destinationRate_, true),
                                  std::max<int64_t>(0, int64_t(dueOutputs()) - outputFrames_));
    // A block larger than the histories goes through them in pieces; the limits above are the
    // whole block's, so that the pieces make what one call through larger histories would.
    const int32_t channels = channelCount_;
    int64_t produced = 0;
    int32_t done = 0;
    do {
        const int32_t piece = std::min(frames - done, capacity_);
        const bool last = lastBlock && done + piece == frames;
        produced += convertPiece(input + int64_t(done) * channels, output + produced * channels, piece, last,
                                 room - produced, outputFrames_ + produced);
        done += piece;
    } while (done < frames);
    outputFrames_ += produced;
    return trimLast(int32_t(produced), lastBlock);
}

template <class Sample>
int32_t ALSampleRateConverter::convertPiece(const Sample* input, Sample* output, int32_t frames, bool lastBlock,
                                            int64_t room, int64_t index)
{
    const int32_t channels = channelCount_;
    const int32_t taps = taps_;
    // The first frames of a stream are held before it: an empty block before them waits for them.
    if (primed_ && frames == 0 && !lastBlock)
        return 0;
    if (primed_) {
        primed_ = false;
        for (int32_t c = 0; c < channels; ++c) {
            const float first = frames > 0 ? SampleOf<Sample>::in(input[c]) : 0.0f;
            std::fill(histories_.get() + int64_t(c) * historyLength_,
                      histories_.get() + int64_t(c) * historyLength_ + taps, first);
        }
        historyFill_ = taps;
        current_ = taps;
    }
    for (int32_t c = 0; c < channels; ++c) {
        float* h = histories_.get() + int64_t(c) * historyLength_ + historyFill_;
        for (int32_t i = 0; i < frames; ++i)
            h[i] = SampleOf<Sample>::in(input[int64_t(i) * channels + c]);
        if (lastBlock) {
            const float last = frames > 0 ? h[frames - 1] : 0.0f;
            std::fill(h + frames, h + frames + taps, last);
        }
    }
    historyFill_ += frames + (lastBlock ? taps : 0);

    Pass pass{rows_.get(), taps / 8, taps, histories_.get(), historyLength_, channels, weights_, plan_.get(),
              planLength_, cache_, cacheKeys_.get(), cycle_, index,
              historyFill_ - taps, phaseStep_, phase_, current_, room, periodic_, aperiodic_};
    const int32_t produced = produceOutputs(pass, output, kernel_);
    phase_ = pass.phase;
    current_ = pass.current;
    periodic_ = pass.periodic;
    aperiodic_ = pass.aperiodic;
    // Keep the context around the current sample for the next block.
    const int32_t from = current_ - taps;
    const int32_t kept = historyFill_ - from;
    for (int32_t c = 0; c < channels; ++c) {
        float* h = histories_.get() + int64_t(c) * historyLength_;
        std::memmove(h, h + from, size_t(kept) * sizeof(float));
    }
    historyFill_ = kept;
    current_ = taps;
    return produced;
}

template <class Sample>
int32_t ALSampleRateConverter::processLinear(const Sample* input, Sample* output, int32_t frames, bool lastBlock)
{
    const int32_t channels = channelCount_;
    if (!lastFrame_ || frames < 0)
        return 0;
    inputFrames_ += frames;
    // Position p reads the sequence of the previous block's last frame (index 0) and this
    // block's frames (1 to frames); on the last block the final frame holds beyond its end.
    auto frameAt = [&](int64_t k, int32_t c) {
        if (k <= 0)
            return lastFrame_[c];
        if (k > frames)
            return frames > 0 ? SampleOf<Sample>::in(input[int64_t(frames - 1) * channels + c]) : lastFrame_[c];
        return SampleOf<Sample>::in(input[(k - 1) * channels + c]);
    };
    const double end = lastBlock ? double(frames) + 1.0 : double(frames);
    // Positions come from the output count, not from a running sum, so that the block sizes
    // cannot change their rounding.
    const double consumed = double(inputFrames_ - frames);
    int32_t produced = 0;
    while (true) {
        const double position = origin_ + double(outputFrames_ + produced - originOutputs_) * ratio_ - consumed;
        if (!(position < end))
            break;
        const auto k = int64_t(position);
        const float fraction = float(position - double(k));
        for (int32_t c = 0; c < channels; ++c) {
            const float a = frameAt(k, c), b = frameAt(k + 1, c);
            output[int64_t(produced) * channels + c] = SampleOf<Sample>::out(a + fraction * (b - a));
        }
        ++produced;
    }
    if (frames > 0)
        for (int32_t c = 0; c < channels; ++c)
            lastFrame_[c] = SampleOf<Sample>::in(input[int64_t(frames - 1) * channels + c]);
    outputFrames_ += produced;
    return trimLast(produced, lastBlock);
}

int32_t ALSampleRateConverter::processFloat(const float* input, float* output, int32_t frames, int32_t channels,
                                            bool lastBlock)
{
    if (channels <= 0 || (frames > 0 && (!input || !output)))
        return 0;
    if (channels != channelCount_)
        setChannelCount(channels);
    if (ratio_ == 0.0 || !answersInACount(frames, bandLimited()))
        return 0;
    return bandLimited() ? processBandLimited(input, output, frames, lastBlock)
                         : processLinear(input, output, frames, lastBlock);
}

int32_t ALSampleRateConverter::process16Bit(const int16_t* input, int16_t* output, int32_t frames, int32_t channels,
                                            bool lastBlock)
{
    if (channels <= 0 || (frames > 0 && (!input || !output)))
        return 0;
    if (channels != channelCount_)
        setChannelCount(channels);
    if (!bandLimited() && channels > 2)
        setQuality(1);
    if (ratio_ == 0.0 || !answersInACount(frames, bandLimited()))
        return 0;
    return bandLimited() ? processBandLimited(input, output, frames, lastBlock)
                         : processLinear(input, output, frames, lastBlock);
}

int32_t ALSampleRateConverter::process8Bit(const uint8_t* input, uint8_t* output, int32_t frames, int32_t channels)
{
    if (ratio_ == 0.0 || (channels != 1 && channels != 2) || (frames > 0 && (!input || !output)) ||
        !answersInACount(frames, false))
        return 0;
    if (channels != channelCount_)
        setChannelCount(channels);
    return processLinear(input, output, frames, false);
}

bool ALSampleRateConverter::answersInACount(int32_t frames, bool bandLimited) const
{
    return maxOutputFrames(frames, sourceRate_, destinationRate_, bandLimited) <= std::numeric_limits<int32_t>::max();
}

int64_t ALSampleRateConverter::outputFramesFor(int64_t frames, double sourceRate, double destinationRate)
{
    return sourceRate > 0.0 ? framesOf(destinationRate / sourceRate * double(frames)) : 0;
}

int64_t ALSampleRateConverter::inputFramesFor(int64_t frames, double sourceRate, double destinationRate)
{
    return destinationRate > 0.0 ? framesOf(sourceRate / destinationRate * double(frames)) : 0;
}

int64_t ALSampleRateConverter::maxOutputFrames(int64_t frames, double sourceRate, double destinationRate,
                                               bool bandLimited)
{
    if (sourceRate <= 0.0)
        return 0;
    // The last block drains the wing's look-ahead: 64 input frames, or when the rate goes down
    // the 64 zero crossings stretched by the ratio and rounded up to a block of 16.
    if (bandLimited) {
        // A destination without a rate makes no outputs: no ratio to stretch the wing by.
        const double ratio = destinationRate > 0.0 ? sourceRate / destinationRate : 0.0;
        const double wing = ratio > 1.0 ? 64.0 * ratio + 16.0 : 64.0;
        return framesOf((double(frames) + wing) * destinationRate / sourceRate + 20.0);
    }
    // A block's linear outputs lie in [0, frames + 1) input frames at the ratio's spacing (the
    // first may round to just below 0): at most trunc((frames + 2) / ratio) + 1, which can pass
    // the frames + 10 formula once the ratio is above 8.
    const double perInput = destinationRate / sourceRate;
    return std::max(framesOf(perInput * double(frames + 10)), framesOf(perInput * double(frames + 2) + 1.0));
}

int64_t ALSampleRateConverter::convert(const void* input, void* output, int64_t inputFrames, int32_t sampleType,
                                       int32_t flags)
{
    if (!isUsable() || !input || !output || inputFrames <= 0 || sampleType != kFloat32)
        return 0;
    const auto* in = static_cast<const float*>(input);
    auto* out = static_cast<float*>(output);
    // Output frame j reads the input at j * ratio; every position below inputFrames is produced.
    const int64_t produced = int64_t(std::ceil(double(inputFrames) / ratio_));
    for (int64_t j = 0; j < produced; ++j) {
        const double position = double(j) * ratio_;
        const int64_t i = int64_t(position);
        if (i >= inputFrames - 1) {
            out[j] = in[inputFrames - 1];
            continue;
        }
        const double fraction = position - double(i);
        out[j] = float(double(in[i]) + (double(in[i + 1]) - double(in[i])) * fraction);
    }
    return produced;
}

} // namespace vorn
