// Benchmark of the time buffer's real-time read: one block of stereo frames copied out of the
// ring through VSTTimeBuffer::read, beside memcpy of the same frames from the same ring.
#include "ratio.h"

#include "audio/primitives/optaudioprimitives.h"
#include "vstprocessor/vsttimebuffer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t kCapacity = 48000;

// Every frame is its position, so the ring holds something to copy.
class RampSource : public IVSTTimeBufferSource
{
public:
    int32_t read(int64_t position, int32_t frames, int32_t channelCount, float** buffers) override
    {
        for (int32_t c = 0; c < channelCount; ++c)
            for (int32_t i = 0; i < frames; ++i)
                buffers[c][i] = static_cast<float>(position + i);
        return 0;
    }
    bool isRangeReady(int64_t, int64_t, bool) override { return true; }
    int64_t getDelay() override { return 0; }
};

void BM_TimeBufferRead(benchmark::State& state)
{
    if (!gOptAudioprimitives)
        installOptAudioprimitives();
    const auto frames = static_cast<int32_t>(state.range(0));
    RampSource source;
    VSTTimeBuffer buffer(&source);
    buffer.resize(2, kCapacity);
    buffer.request(0, kCapacity);
    std::vector<float> left(static_cast<size_t>(frames));
    std::vector<float> right(static_cast<size_t>(frames));
    float* out[] = {left.data(), right.data()};
    int64_t start = 0;
    int64_t plainStart = 0;
    bench::compareSideBySide(
        state, 64,
        [&] {
            benchmark::DoNotOptimize(buffer.read(start, start + frames, out));
            start = (start + frames) % (kCapacity - frames);
        },
        [&] {
            std::memcpy(left.data(), buffer.getChannel(0) + plainStart, size_t(frames) * sizeof(float));
            std::memcpy(right.data(), buffer.getChannel(1) + plainStart, size_t(frames) * sizeof(float));
            benchmark::DoNotOptimize(left.data());
            plainStart = (plainStart + frames) % (kCapacity - frames);
        });
}
BENCHMARK(BM_TimeBufferRead)->Arg(32)->Arg(64)->Arg(512);

} // namespace
} // namespace vorn
