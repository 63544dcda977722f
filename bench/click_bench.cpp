// Benchmark of a bus rendering the audio click: a second of 64-frame blocks with a click queued
// every quarter second, against a plain loop that synthesises the same decaying square waves
// into the same buffers, so that the ratio shows what the queues and their reader cost.
#include "ratio.h"
#include "vstprocessor/vstaudioclick.h"
#include "vstprocessor/vstprocesstimer.h"

#include <vector>

namespace vorn {
namespace {

constexpr double kRate = 44100.0;
constexpr int32_t kFrames = 64;
constexpr int64_t kSpan = 44100;
constexpr int64_t kEvery = kSpan / 4;
// The click's length, as the click renders it.
constexpr int64_t kClickFrames = int64_t(kRate * 0.1);

// The plain loop: each click's square wave of the click's frequency, its envelope the fourth
// power of the falling line, added with the gains where it overlaps the block.
void addPlainClicks(const VstAudioClick& click, int64_t blockStart, float* left, float* right)
{
    const auto period = int64_t(kRate / click.getNormalFrequency());
    const int64_t half = period / 2;
    const float amplitude = click.getNormalLevel() * 0.499999f;
    const auto length = double(kClickFrames);
    for (int64_t time = 0; time < kSpan; time += kEvery) {
        const int64_t from = std::max(blockStart, time);
        const int64_t to = std::min(blockStart + kFrames, time + kClickFrames);
        for (int64_t at = from; at < to; ++at) {
            const int64_t c = at - time;
            const double e = 1.0 - double(c) / length;
            const double e2 = e * e;
            const auto value = float(e2 * e2 * amplitude * (c % period > half ? 1.0 : -1.0));
            left[at - blockStart] += value;
            right[at - blockStart] += value * 0.5f;
        }
    }
}

void BM_ClickAgainstPlainLoop(benchmark::State& state)
{
    VstProcessTimer* timer = VstProcessTimer::getInstance();
    const double oldRate = timer->getSampleRate();
    timer->setSampleRate(kRate);
    IPtr<VstAudioClick> click = IPtr<VstAudioClick>::adopt(new VstAudioClick());
    std::vector<float> left(kFrames);
    std::vector<float> right(kFrames);
    float sink = 0.0f;
    int64_t pass = 0;
    VstAudioClick::Reader reader;
    bench::compareSideBySide(
        state, 1,
        [&] {
            // Each pass plays the span again, later on the clock, with its clicks queued anew.
            const int64_t offset = pass++ * kSpan;
            for (int64_t time = 0; time < kSpan; time += kEvery)
                click->queuePlayClick(false, offset + time);
            for (int64_t start = 0; start < kSpan; start += kFrames) {
                std::fill(left.begin(), left.end(), 0.0f);
                std::fill(right.begin(), right.end(), 0.0f);
                click->render(reader, true, kFrames, offset + start, 1.0f, 0.5f, left.data(), right.data());
                sink += left[0];
            }
        },
        [&] {
            for (int64_t start = 0; start < kSpan; start += kFrames) {
                std::fill(left.begin(), left.end(), 0.0f);
                std::fill(right.begin(), right.end(), 0.0f);
                addPlainClicks(*click, start, left.data(), right.data());
                sink += left[0];
            }
        });
    benchmark::DoNotOptimize(sink);
    timer->setSampleRate(oldRate);
}
BENCHMARK(BM_ClickAgainstPlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn
