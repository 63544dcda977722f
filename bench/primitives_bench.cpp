// Benchmarks of the engine's buffer primitives in the variant this processor gets (gain, peak,
// fan-out, mixes, accumulation, the alternating offset, the threshold test, fill, copy and the
// delay line), on blocks of 64 and 512 samples, each against the same work as the standard
// library does it (memset, memcpy, std::any_of) or as plain loops the compiler vectorises (the
// peak's loop stays scalar: without fast math the compiler keeps its maximum in order).
#include "audio/primitives/optaudioprimitives.h"
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t kBatch = 4096;
constexpr int32_t kBuffers = 8;
constexpr int32_t kRingLength = 48000;
constexpr float kOffset = 1e-20f;

enum class Work
{
    kScaleWithPeak,
    kCopyWithGain,
    kCopyToMany,
    kMixToOne,
    kAddWithGain,
    kAddToMany,
    kAddMixToOne,
    kAddAlternating,
    kExceeds,
    kClear,
    kFillAlternating,
    kCopy,
    kDelayLine,
};

// Sources of samples below 1 in magnitude, destinations, the delay ring and where it stands.
struct Buffers
{
    explicit Buffers(int32_t frames)
        : frames(frames), ring(size_t(kRingLength), 0.0f), sum(size_t(frames)), alternating(size_t(frames))
    {
        for (int32_t i = 0; i < frames; ++i)
            alternating[size_t(i)] = (i & 1) ? -kOffset : kOffset;
        for (int32_t b = 0; b < kBuffers; ++b) {
            sources[size_t(b)].resize(size_t(frames));
            destinations[size_t(b)].assign(size_t(frames), 0.0f);
            for (int32_t i = 0; i < frames; ++i)
                sources[size_t(b)][size_t(i)] = float(0.9 * std::sin(0.01 * (i + 97 * b)));
            sourceList[size_t(b)] = sources[size_t(b)].data();
            destinationList[size_t(b)] = destinations[size_t(b)].data();
        }
    }

    const float* source() const { return sources[0].data(); }
    float* destination() { return destinations[0].data(); }
    // The delay's positions move on by a block, back to the ring's start before they would pass
    // its end, as the delay's caller keeps them.
    void advance()
    {
        writePos = writePos + 2 * frames > kRingLength ? 0 : writePos + frames;
        readPos = readPos + 2 * frames > kRingLength ? 0 : readPos + frames;
    }

    int32_t frames;
    std::array<std::vector<float>, kBuffers> sources;
    std::array<std::vector<float>, kBuffers> destinations;
    std::array<const float*, kBuffers> sourceList{};
    std::array<float*, kBuffers> destinationList{};
    std::vector<float> ring;
    std::vector<float> sum;
    std::vector<float> alternating;
    int32_t writePos = 4800;
    int32_t readPos = 0;
    float peak = 0.0f;
};

// The primitive's call for the work.
void own(Work work, Buffers& b)
{
    OptAudioprimitives& p = *gOptAudioprimitives;
    const int32_t n = b.frames;
    switch (work) {
    case Work::kScaleWithPeak: p.scaleWithPeak(n, b.source(), b.destination(), b.peak, 0.5f); break;
    case Work::kCopyWithGain: p.copyWithGain(n, b.source(), b.destination(), 0.5f); break;
    case Work::kCopyToMany: p.copyToMany(n, b.source(), b.destinationList.data(), 4, 0.5f); break;
    case Work::kMixToOne: p.mixToOne(n, b.sourceList.data(), b.destination(), kBuffers, 0.5f); break;
    case Work::kAddWithGain: p.addWithGain(n, b.source(), b.destination(), 0.5f); break;
    case Work::kAddToMany: p.addToMany(n, b.source(), b.destinationList.data(), 4, 0.5f); break;
    case Work::kAddMixToOne: p.addMixToOne(n, b.sourceList.data(), b.destination(), kBuffers, 0.5f); break;
    case Work::kAddAlternating: p.addAlternating(n, b.destination(), kOffset); break;
    case Work::kExceeds: benchmark::DoNotOptimize(p.exceeds(n, b.source(), 1.0f)); break;
    case Work::kClear: p.fill(n, b.destination(), 0.0f); break;
    case Work::kFillAlternating: p.fill(n, b.destination(), kOffset); break;
    case Work::kCopy: p.copy(n, b.source(), b.destination()); break;
    case Work::kDelayLine:
        p.delayLine(n, b.source(), b.destination(), b.ring.data(), kRingLength, b.writePos, b.readPos);
        b.advance();
        break;
    }
    benchmark::ClobberMemory();
}

// Plain loops over buffers that do not overlap, which the compiler vectorises.
void scale(int32_t n, const float* __restrict src, float* __restrict dst, float gain)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] = src[i] * gain;
}

void accumulate(int32_t n, const float* __restrict src, float* __restrict dst, float gain)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] += src[i] * gain;
}

// The same work with the standard library or as plain loops; the alternating offset and fill
// copy or add a block of the alternating values made beforehand.
void reference(Work work, Buffers& b)
{
    const int32_t n = b.frames;
    const float* src = b.source();
    float* dst = b.destination();
    switch (work) {
    case Work::kScaleWithPeak: {
        float peak = b.peak;
        for (int32_t i = 0; i < n; ++i) {
            dst[i] = src[i] * 0.5f;
            peak = std::max(peak, std::fabs(dst[i]));
        }
        b.peak = peak;
        break;
    }
    case Work::kCopyWithGain: scale(n, src, dst, 0.5f); break;
    case Work::kMixToOne:
        std::memcpy(dst, b.sourceList[0], size_t(n) * sizeof(float));
        for (int32_t j = 1; j < kBuffers; ++j)
            accumulate(n, b.sourceList[size_t(j)], dst, 1.0f);
        for (int32_t i = 0; i < n; ++i)
            dst[i] *= 0.5f;
        break;
    case Work::kAddWithGain: accumulate(n, src, dst, 0.5f); break;
    case Work::kCopyToMany:
    case Work::kAddToMany:
        for (int32_t j = 0; j < 4; ++j)
            (work == Work::kCopyToMany ? scale : accumulate)(n, src, b.destinationList[size_t(j)], 0.5f);
        break;
    case Work::kAddMixToOne:
        std::memcpy(b.sum.data(), b.sourceList[0], size_t(n) * sizeof(float));
        for (int32_t j = 1; j < kBuffers; ++j)
            accumulate(n, b.sourceList[size_t(j)], b.sum.data(), 1.0f);
        accumulate(n, b.sum.data(), dst, 0.5f);
        break;
    case Work::kAddAlternating: accumulate(n, b.alternating.data(), dst, 1.0f); break;
    case Work::kExceeds:
        benchmark::DoNotOptimize(std::any_of(src, src + n, [](float x) { return std::fabs(x) > 1.0f; }));
        break;
    case Work::kClear: std::memset(dst, 0, size_t(n) * sizeof(float)); break;
    case Work::kFillAlternating: std::memcpy(dst, b.alternating.data(), size_t(n) * sizeof(float)); break;
    case Work::kCopy: std::memcpy(dst, src, size_t(n) * sizeof(float)); break;
    case Work::kDelayLine:
        // The positions never pass the ring's end within a block (see advance).
        std::memcpy(b.ring.data() + b.writePos, src, size_t(n) * sizeof(float));
        std::memcpy(dst, b.ring.data() + b.readPos, size_t(n) * sizeof(float));
        b.advance();
        break;
    }
    benchmark::ClobberMemory();
}

void BM_PrimitiveAgainstPlainLoop(benchmark::State& state, Work work)
{
    if (!gOptAudioprimitives)
        installOptAudioprimitives();
    const auto frames = int32_t(state.range(0));
    Buffers ownBuffers(frames);
    Buffers referenceBuffers(frames);
    // One call of each on the same input gives the same samples and peak: the primitives differ
    // from the loops at most in the order of a mix's sums.
    own(work, ownBuffers);
    reference(work, referenceBuffers);
    for (int32_t b = 0; b < kBuffers; ++b)
        for (int32_t i = 0; i < frames; ++i)
            if (std::fabs(ownBuffers.destinations[size_t(b)][size_t(i)] -
                          referenceBuffers.destinations[size_t(b)][size_t(i)]) > 1e-6f) {
                state.SkipWithError("the primitive and the loop wrote other samples");
                return;
            }
    if (ownBuffers.peak != referenceBuffers.peak || ownBuffers.ring != referenceBuffers.ring) {
        state.SkipWithError("the primitive and the loop kept another peak or ring");
        return;
    }
    bench::compareSideBySide(
        state, kBatch, [&] { own(work, ownBuffers); }, [&] { reference(work, referenceBuffers); });
    state.counters["level"] = gOptAudioprimitives->processorLevel();
}

#define VORN_PRIMITIVE_BENCHMARK(name) \
    BENCHMARK_CAPTURE(BM_PrimitiveAgainstPlainLoop, name, Work::k##name)->Arg(64)->Arg(512)

VORN_PRIMITIVE_BENCHMARK(ScaleWithPeak);
VORN_PRIMITIVE_BENCHMARK(CopyWithGain);
VORN_PRIMITIVE_BENCHMARK(CopyToMany);
VORN_PRIMITIVE_BENCHMARK(MixToOne);
VORN_PRIMITIVE_BENCHMARK(AddWithGain);
VORN_PRIMITIVE_BENCHMARK(AddToMany);
VORN_PRIMITIVE_BENCHMARK(AddMixToOne);
VORN_PRIMITIVE_BENCHMARK(AddAlternating);
VORN_PRIMITIVE_BENCHMARK(Exceeds);
VORN_PRIMITIVE_BENCHMARK(Clear);
VORN_PRIMITIVE_BENCHMARK(FillAlternating);
VORN_PRIMITIVE_BENCHMARK(Copy);
VORN_PRIMITIVE_BENCHMARK(DelayLine);

} // namespace
} // namespace vorn
