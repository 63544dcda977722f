// Benchmark of the time stretch against its anchors in the same run: the SOLA stretcher and
// Rubber Band's offline stretcher stretch the same ten seconds of stereo material by 1.5, and the
// MPEX stretcher against Rubber Band's real-time stretcher called directly with the same engine;
// the counter "realtime" is seconds of input per second of processing.
#include "audio/algorithms/mpexalgorithm.h"
#include "audio/stretch/solaalgorithm.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace vorn;

// Runs four timed loops over one synthetic stereo signal, built once per benchmark before timing
// begins. The two framework stretchers pull their source through an Input object and are called
// until they produce nothing, while the two direct Rubber Band loops push blocks in and drain what
// is ready. Every iteration builds its stretcher anew, so set-up cost is part of the measured
// time. Output lands in small buffers that are overwritten again and again, since speed is the
// only result.
constexpr double kRate = 44100.0;
// Ten seconds at kRate, or 661500 output frames at the factor of 1.5. Input reads up to this
// constant and not up to the vectors' sizes, so each channel must hold at least this many frames.
constexpr int64_t kFrames = 441000;
constexpr double kFactor = 1.5;

// The chord's three partials sum to at most 1.8 in amplitude, so the 0.3 gain keeps samples within
// 0.54 and clear of full scale.
std::vector<std::vector<float>> material()
{
    std::vector<std::vector<float>> data(2, std::vector<float>(size_t(kFrames)));
    for (int64_t i = 0; i < kFrames; ++i) {
        const double t = double(i) / kRate;
        const double chord = std::sin(2 * M_PI * 220 * t) + 0.5 * std::sin(2 * M_PI * 277.2 * t) +
                             0.3 * std::sin(2 * M_PI * 329.6 * t);
        // Swings between 0 and 1 twice a second, and the right channel gets the complement: at
        // 0.125 s the left is at full level and the right silent, at 0.375 s the reverse. The
        // channels therefore differ all the time, yet always sum to 0.3 times the chord.
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 2 * t);
        data[0][size_t(i)] = float(0.3 * chord * envelope);
        data[1][size_t(i)] = float(0.3 * chord * (1.0 - envelope));
    }
    return data;
}

// A forward-reading source over samples it does not own. One object serves one pass, because its
// position stays at the end once the stretcher has read everything.
class Input : public FObject, public IAudioAlgorithmInput
{
public:
    explicit Input(const std::vector<std::vector<float>>& data) : data(data) {}
    // Both bases declare the reference-counting calls; these overrides route them to FObject's
    // single count, whichever base pointer is used.
    tresult queryInterface(const uint8_t* iid, void** obj) override { return FObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    // A short read still succeeds: 8192 frames asked for at position 434176 yield 6824 and return
    // 0. Only a read that gets nothing returns 1, which marks the end. The caller must supply a
    // pointer for each channel of the data.
    tresult read(int64_t frames, float** out, int64_t& got) override
    {
        got = std::min(frames, kFrames - position);
        for (size_t c = 0; c < data.size(); ++c)
            std::memcpy(out[c], data[c].data() + position, size_t(got) * sizeof(float));
        position += got;
        return got > 0 ? 0 : 1;
    }
    // Clamps to the range 0 to kFrames and moves there even when it returns 1; seeking to 500000
    // leaves the position at 441000, where the next read gets nothing.
    tresult seek(int64_t frame, int64_t& actual) override
    {
        position = std::max<int64_t>(0, std::min(frame, kFrames));
        actual = position;
        return actual == frame ? 0 : 1;
    }
    int64_t getPosition() override { return position; }
    int32_t getChannelCount() override { return int32_t(data.size()); }
    int64_t getStartOffset() override { return 0; }
    double getSampleRate() override { return kRate; }
    int64_t getLength() override { return kFrames; }

private:
    // Held by reference, so the vectors must outlive the object; the benchmarks keep them in a
    // local declared before the timing loop.
    const std::vector<std::vector<float>>& data;
    int64_t position = 0;
};

void BM_SolaStretch(benchmark::State& state)
{
    const auto data = material();
    std::vector<std::vector<float>> out(2, std::vector<float>(8192));
    float* pointers[2] = {out[0].data(), out[1].data()};
    for (auto _ : state) {
        // A new source each time, as the previous one is used up.
        auto input = IPtr<Input>::adopt(new Input(data));
        auto sola = IPtr<SolaAlgorithm>::adopt(new SolaAlgorithm);
        sola->setStretchFactor(kFactor);
        sola->setInput(input);
        int32_t produced = 0;
        // The produced count alone ends the loop; the status that process returns is not looked
        // at.
        do {
            sola->process(8192, pointers, produced);
        } while (produced > 0);
        benchmark::DoNotOptimize(out[0].data());
    }
    // Input seconds over all iterations, divided by elapsed time: 20 iterations in 2 s give 200 /
    // 2 = 100. With UseRealTime the divisor is wall-clock time, so work on other threads is not
    // hidden.
    state.counters["realtime"] = benchmark::Counter(double(kFrames) / kRate * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolaStretch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: Rubber Band's offline stretcher, studied and processed in blocks.
void BM_RubberBandOfflineStretch(benchmark::State& state)
{
    const auto data = material();
    std::vector<std::vector<float>> out(2, std::vector<float>(8192));
    float* outPointers[2] = {out[0].data(), out[1].data()};
    constexpr size_t block = 8192;
    for (auto _ : state) {
        RubberBand::RubberBandStretcher stretcher(size_t(kRate), 2, RubberBand::RubberBandStretcher::OptionProcessOffline,
                                                  kFactor, 1.0);
        stretcher.setExpectedInputDuration(size_t(kFrames));
        // Offline mode needs the whole input studied before any is processed, hence two passes.
        // The 54th block starts at 434176 with 6824 frames, reaches kFrames exactly and raises the
        // final flag.
        for (size_t at = 0; at < size_t(kFrames); at += block) {
            const size_t n = std::min(block, size_t(kFrames) - at);
            const float* in[2] = {data[0].data() + at, data[1].data() + at};
            stretcher.study(in, n, at + n >= size_t(kFrames));
        }
        for (size_t at = 0; at < size_t(kFrames); at += block) {
            const size_t n = std::min(block, size_t(kFrames) - at);
            const float* in[2] = {data[0].data() + at, data[1].data() + at};
            stretcher.process(in, n, at + n >= size_t(kFrames));
            // available() turns negative once all output has been taken, so the test for more than
            // zero must come before the cast to size_t. The cap of 8192 is the size of the output
            // buffers.
            while (stretcher.available() > 0)
                stretcher.retrieve(outPointers, std::min<size_t>(size_t(stretcher.available()), 8192));
        }
        while (stretcher.available() > 0)
            stretcher.retrieve(outPointers, std::min<size_t>(size_t(stretcher.available()), 8192));
        benchmark::DoNotOptimize(out[0].data());
    }
    state.counters["realtime"] = benchmark::Counter(double(kFrames) / kRate * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RubberBandOfflineStretch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The MPEX stretcher pulled through the algorithm framework in blocks of 1024 frames.
void BM_MpexStretch(benchmark::State& state)
{
    const auto data = material();
    std::vector<std::vector<float>> out(2, std::vector<float>(1024));
    float* pointers[2] = {out[0].data(), out[1].data()};
    for (auto _ : state) {
        auto input = IPtr<Input>::adopt(new Input(data));
        auto mpex = IPtr<MpexAlgorithm>::adopt(new MpexAlgorithm);
        mpex->setStretchFactor(kFactor);
        mpex->setInput(input);
        int32_t produced = 0;
        // Here 1024 is the output asked for per call, whereas the direct loop below feeds 1024
        // input frames at a time.
        do {
            mpex->process(1024, pointers, produced);
        } while (produced > 0);
        benchmark::DoNotOptimize(out[0].data());
    }
    state.counters["realtime"] = benchmark::Counter(double(kFrames) / kRate * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MpexStretch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor of MPEX: Rubber Band's real-time stretcher with the same options, fed and drained
// in blocks of 1024 frames.
void BM_RubberBandRealTimeStretch(benchmark::State& state)
{
    using Stretcher = RubberBand::RubberBandStretcher;
    const auto data = material();
    std::vector<std::vector<float>> out(2, std::vector<float>(1024));
    float* outPointers[2] = {out[0].data(), out[1].data()};
    constexpr size_t block = 1024;
    for (auto _ : state) {
        Stretcher stretcher(size_t(kRate), 2,
                            Stretcher::OptionProcessRealTime | Stretcher::OptionPitchHighConsistency |
                                Stretcher::OptionEngineFiner,
                            kFactor, 1.0);
        // Must precede the first process call, and no block may exceed it.
        stretcher.setMaxProcessSize(block);
        // No study pass in real-time mode: 431 blocks go straight in, the last with 680 frames and
        // the final flag, and each is drained before the next is fed.
        for (size_t at = 0; at < size_t(kFrames); at += block) {
            const size_t n = std::min(block, size_t(kFrames) - at);
            const float* in[2] = {data[0].data() + at, data[1].data() + at};
            stretcher.process(in, n, at + n >= size_t(kFrames));
            while (stretcher.available() > 0)
                stretcher.retrieve(outPointers, std::min<size_t>(size_t(stretcher.available()), block));
        }
        benchmark::DoNotOptimize(out[0].data());
    }
    state.counters["realtime"] = benchmark::Counter(double(kFrames) / kRate * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RubberBandRealTimeStretch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
