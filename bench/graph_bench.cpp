// Benchmarks of the processing graph's scheduling: one thread running a block slot of gain units
// through its scheduler, against the same gain arithmetic in one plain loop; the root running
// such units over 1, 4 and all processors, back to back and paced at the buffer period; the
// workers' processor time while the root runs paced; and channels summed by a bus across units
// and threads, against the same gain and sum in one plain loop.
#include "ratio.h"
#include "rootbench.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/vstmpbarrierprocess.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessor.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocessunit.h"
#include "vstprocessor/vstrealtimethread.h"

#include "audio/primitives/optaudioprimitives.h"
#include "base/fbarrier.h"
#include "base/fthread.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// A channel's worth of work: a gain over one block of its own.
class GainUnit : public VstProcessUnit
{
public:
    GainUnit(float* samples, int32_t frames) : samples_(samples), frames_(frames) {}

    bool process() override
    {
        // Locals, so that the loop vectorises as the plain one does.
        float* samples = samples_;
        const int32_t frames = frames_;
        for (int32_t i = 0; i < frames; ++i)
            samples[i] = samples[i] * 0.999f + 0.001f;
        return true;
    }

private:
    float* samples_;
    int32_t frames_;
};

// One block of frames floats per unit, each on cache lines of its own and filled with 1, as the
// units' buffer pools give them: units on different threads share no line. The blocks lie side by
// side in one allocation, so that two graphs made one after the other have the same layout: with
// a block allocated at a time, the graph made first got the blocks scattered over the heap's
// leftovers and ran its blocks several percent slower than the other.
class UnitBlocks
{
public:
    UnitBlocks(int32_t count, int32_t frames)
        : stride_((static_cast<size_t>(frames) + kLineFloats - 1) / kLineFloats * kLineFloats),
          samples_(static_cast<float*>(std::aligned_alloc(kCacheLineBytes, stride_ * sizeof(float) * static_cast<size_t>(count))))
    {
        std::fill(samples_.get(), samples_.get() + stride_ * static_cast<size_t>(count), 1.0f);
    }

    float* get(int32_t index) const { return samples_.get() + stride_ * static_cast<size_t>(index); }

private:
    static constexpr size_t kLineFloats = kCacheLineBytes / sizeof(float);
    struct Free
    {
        void operator()(float* block) const { std::free(block); }
    };
    size_t stride_;
    std::unique_ptr<float, Free> samples_;
};

void BM_ScheduledBlockAgainstPlainLoop(benchmark::State& state)
{
    const auto channels = static_cast<int32_t>(state.range(0));
    const auto frames = static_cast<int32_t>(state.range(1));
    std::vector<float> graphSamples(static_cast<size_t>(channels * frames), 1.0f);
    std::vector<float> plainSamples(graphSamples);

    auto processor = IPtr<VstProcessor>::adopt(new VstProcessor(0));
    auto barrier = IPtr<VstMpBarrierProcess>::adopt(new VstMpBarrierProcess("barrier", 1));
    barrier->setThreshold(channels);
    processor->setupLevels(1);
    processor->allocateStack(0, channels);
    processor->setGridColumn(0, barrier);
    std::vector<IPtr<GainUnit>> units;
    for (int32_t c = 0; c < channels; ++c) {
        units.push_back(IPtr<GainUnit>::adopt(new GainUnit(graphSamples.data() + c * frames, frames)));
        processor->pushUnit(0, units.back());
    }
    int64_t position = 0;
    bench::compareSideBySide(
        state, 16,
        [&] {
            processor->runSlot(0, position);
            position += frames;
            benchmark::DoNotOptimize(graphSamples.data());
        },
        [&plainSamples, channels, frames] {
            float* base = plainSamples.data();
            for (int32_t c = 0; c < channels; ++c) {
                float* samples = base + c * frames;
                for (int32_t i = 0; i < frames; ++i)
                    samples[i] = samples[i] * 0.999f + 0.001f;
            }
            benchmark::DoNotOptimize(base);
        });
}

BENCHMARK(BM_ScheduledBlockAgainstPlainLoop)->ArgsProduct({{64, 256, 1024}, {32, 64, 512}});

using bench::BenchRoot;

// The gain graph of the root benchmarks: channels gain units at one level, spread over the driver
// thread and threads - 1 workers. The driver thread is on the driver's processor (processor 0
// where the process may use it) for every thread count, as it pins itself there with workers, so
// that one thread is measured on the same processor as several. Of two graphs compared, the one
// made first would take its units from the heap's leftovers and run a few percent slower: a third
// graph, made before both and not run, takes them.
struct GainGraph
{
    GainGraph(int32_t channels, int32_t frames, int32_t threads,
              VstProcessRoot::BlockSpread spread = VstProcessRoot::BlockSpread::kMeasured)
        : blocks(channels, frames)
    {
        FThread::setCallingThreadAffinity(VstProcessRoot::getDriverProcessor());
        root = IPtr<BenchRoot>::adopt(new BenchRoot());
        root->setSampleRate(48000.0);
        root->setBlockSize(frames, VstProcessRoot::computeRampFrames(frames, 48000.0));
        for (int32_t c = 0; c < channels; ++c) {
            units.push_back(IPtr<GainUnit>::adopt(new GainUnit(blocks.get(c), frames)));
            root->addChild(units.back());
        }
        bench::startOverThreads(*root, threads, spread);
    }
    ~GainGraph() { root->stopProcessing(); }

    // One driver buffer; waits, as a buffer period would, until the workers reach the next slot.
    void runBlock() { bench::runRootBlock(*root, position); }

    UnitBlocks blocks;
    IPtr<BenchRoot> root;
    std::vector<IPtr<GainUnit>> units;
    int64_t position = 0;
};

// The whole root per driver buffer over threads (0: every usable processor). "bufferShare" is
// the block's time over the buffer's time at 48 kHz.
void BM_RootBlockOverThreads(benchmark::State& state)
{
    bench::runGraphOverThreads<GainGraph>(state);
}

BENCHMARK(BM_RootBlockOverThreads)->ArgsProduct({{64, 256, 1024}, {32, 64, 256, 512}, {1, 2, 4, 0}})->UseRealTime();

// The same graph over threads against it on the driver thread alone, buffer by buffer in turn,
// so that a processor that the machine's other work slows for a while slows both alike, and the
// workers, whose spin at the slot gates outlasts one buffer of the other graph, are not put to
// sleep by it: "ratio" is the time per buffer with the workers over the time with one thread
// (below 1: the workers gain). The root chooses block by block whether the driver thread runs it
// alone; "aloneShare" is the part of the blocks it ran alone.
void compareOverThreadsWithOneThread(benchmark::State& state, VstProcessRoot::BlockSpread way)
{
    const auto channels = static_cast<int32_t>(state.range(0));
    const auto frames = static_cast<int32_t>(state.range(1));
    const auto threads = static_cast<int32_t>(state.range(2));
    const GainGraph leftovers(channels, frames, 1);
    GainGraph spread(channels, frames, threads, way);
    GainGraph single(channels, frames, 1);
    bench::compareSideBySide(state, 1, [&spread] { spread.runBlock(); }, [&single] { single.runBlock(); });
    const auto blocks = static_cast<double>(spread.position / frames);
    state.counters["aloneShare"] = blocks > 0 ? double(spread.root->countBlocksRunAlone()) / blocks : 0;
}

void BM_RootBlockOverThreadsAgainstOneThread(benchmark::State& state)
{
    compareOverThreadsWithOneThread(state, VstProcessRoot::BlockSpread::kMeasured);
}

BENCHMARK(BM_RootBlockOverThreadsAgainstOneThread)->ArgsProduct({{64, 256}, {32, 64, 256, 512}, {2, 4}})->UseRealTime();

// The same with every block spread over the workers: the cost of the spread itself.
void BM_RootBlockSpreadOverThreadsAgainstOneThread(benchmark::State& state)
{
    compareOverThreadsWithOneThread(state, VstProcessRoot::BlockSpread::kAlways);
}

BENCHMARK(BM_RootBlockSpreadOverThreadsAgainstOneThread)->ArgsProduct({{64, 256}, {32, 64, 256, 512}, {2, 4}})->UseRealTime();

// The same with every block run on the driver thread alone while the workers wait at their slot
// gates: what a block alone costs over the root without workers.
void BM_RootBlockAloneWithWorkersAgainstOneThread(benchmark::State& state)
{
    compareOverThreadsWithOneThread(state, VstProcessRoot::BlockSpread::kNever);
}

BENCHMARK(BM_RootBlockAloneWithWorkersAgainstOneThread)->ArgsProduct({{64, 256}, {32, 64}, {2, 4}})->UseRealTime();

// The driver's callback as a driver makes it: one buffer per buffer period at 48 kHz, the graph
// over threads and the graph on one thread in turn, so that the workers wait between buffers as
// they do in use, spinning through short ones and asleep over long ones. "callbackNs" and
// "oneThreadNs" are the median times of processBuffer, "ratio" their quotient (below 1: the
// workers gain), "aloneShare" the part of the blocks the driver thread ran alone. The caches go
// cold over a period: the rows for one thread against one thread show what is left between two
// like graphs, and the others are read against them. As a driver, the callback does not wait for
// the workers: a worker kept off its processor for a whole ring of the graph's buffers (another
// process's real-time thread there, as another benchmark's spinning worker) stalls the root,
// which runs no block after it, and the row times empty callbacks; "stalls" counts the stalls of
// the graph over threads, and a row with any is to be run again.
void BM_PacedRootBlockOverThreadsAgainstOneThread(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto channels = static_cast<int32_t>(state.range(0));
    const auto frames = static_cast<int32_t>(state.range(1));
    const int32_t threads = bench::threadsFor(state.range(2));
    const GainGraph leftovers(channels, frames, 1);
    GainGraph spread(channels, frames, threads);
    GainGraph single(channels, frames, 1);
    const auto period = std::chrono::nanoseconds(static_cast<int64_t>(frames * 1e9 / 48000.0));
    std::vector<double> spreadNs;
    std::vector<double> singleNs;
    spreadNs.reserve(static_cast<size_t>(state.max_iterations));
    singleNs.reserve(static_cast<size_t>(state.max_iterations));
    auto next = Clock::now();
    const auto callback = [&](GainGraph& graph, std::vector<double>& times) {
        next += period;
        while (Clock::now() < next)
            cpuPauseHint();
        const auto start = Clock::now();
        graph.root->processBuffer(0, graph.position);
        times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
        graph.position += frames;
    };
    // Each first in turn: the buffer after the other graph's finds the caches as that one left them.
    bool spreadFirst = true;
    for (auto _ : state) {
        if (spreadFirst)
            callback(spread, spreadNs);
        callback(single, singleNs);
        if (!spreadFirst)
            callback(spread, spreadNs);
        spreadFirst = !spreadFirst;
    }
    const auto median = [](std::vector<double>& times) {
        if (times.empty())
            return 0.0;
        const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
        std::nth_element(times.begin(), middle, times.end());
        return *middle;
    };
    const double callbackNs = median(spreadNs);
    const double oneThreadNs = median(singleNs);
    state.counters["callbackNs"] = callbackNs;
    state.counters["oneThreadNs"] = oneThreadNs;
    state.counters["ratio"] = oneThreadNs > 0 ? callbackNs / oneThreadNs : 0;
    const auto blocks = static_cast<double>(spread.position / frames);
    state.counters["aloneShare"] = blocks > 0 ? double(spread.root->countBlocksRunAlone()) / blocks : 0;
    state.counters["stalls"] = double(spread.root->countStalls());
}

BENCHMARK(BM_PacedRootBlockOverThreadsAgainstOneThread)
    ->ArgsProduct({{64, 256}, {32, 64, 256}, {1, 2, 4}})
    ->Iterations(300)
    ->UseRealTime();

// A large graph at buffers long enough that the workers sleep between them (threads 0: every
// usable processor): each buffer wakes them.
BENCHMARK(BM_PacedRootBlockOverThreadsAgainstOneThread)
    ->ArgsProduct({{1024}, {512}, {4, 0}})
    ->Iterations(100)
    ->UseRealTime();

// The processor time of every thread of the process but the calling one, in seconds: the
// workers' here, since the benchmark makes no other thread.
double otherThreadsCpuSeconds()
{
    rusage process{};
    rusage caller{};
    getrusage(RUSAGE_SELF, &process);
    getrusage(RUSAGE_THREAD, &caller);
    const auto seconds = [](const rusage& use) {
        return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
    };
    return seconds(process) - seconds(caller);
}

// What the workers cost the machine while the engine runs, as a driver calls: one buffer of 64,
// 128 or 256 frames per buffer period at 48 kHz, the driver thread asleep in between, the gain
// graph over every usable processor with its blocks as measured (way 0) or all spread (way 1); no
// units is an engine with nothing to do. Each block size runs for about a second.
// "workerCpuPerSecond" is the workers' processor time per second of running (1: one processor
// kept busy), "driverShare" the driver's mean callback time over the buffer period (waking the
// workers is part of it, the wait for the workers after it, which a real driver does not make,
// is not), "aloneShare" the part of the blocks the driver thread ran alone.
void BM_PacedWorkersProcessorTime(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto channels = static_cast<int32_t>(state.range(0));
    const auto way = state.range(1) == 0 ? VstProcessRoot::BlockSpread::kMeasured : VstProcessRoot::BlockSpread::kAlways;
    const auto frames = static_cast<int32_t>(state.range(2));
    GainGraph graph(channels, frames, bench::threadsFor(0), way);
    const auto period = std::chrono::nanoseconds(static_cast<int64_t>(frames * 1e9 / 48000.0));
    double callbackNs = 0;
    const double cpuBefore = otherThreadsCpuSeconds();
    const auto start = Clock::now();
    auto next = start;
    for (auto _ : state) {
        next += period;
        std::this_thread::sleep_until(next);
        const auto callback = Clock::now();
        graph.root->processBuffer(0, graph.position);
        callbackNs += std::chrono::duration<double, std::nano>(Clock::now() - callback).count();
        graph.position += frames;
        bench::awaitWorkers(*graph.root);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["workerCpuPerSecond"] = seconds > 0 ? (otherThreadsCpuSeconds() - cpuBefore) / seconds : 0;
    const auto blocks = static_cast<double>(graph.position / frames);
    state.counters["driverShare"] = blocks > 0 ? callbackNs / blocks / static_cast<double>(period.count()) : 0;
    state.counters["aloneShare"] = blocks > 0 ? double(graph.root->countBlocksRunAlone()) / blocks : 0;
}

BENCHMARK(BM_PacedWorkersProcessorTime)->ArgsProduct({{0, 64, 1024}, {0, 1}, {64}})->Iterations(750)->UseRealTime();
BENCHMARK(BM_PacedWorkersProcessorTime)->ArgsProduct({{0, 64, 1024}, {0, 1}, {128}})->Iterations(375)->UseRealTime();
BENCHMARK(BM_PacedWorkersProcessorTime)->ArgsProduct({{0, 64, 1024}, {0, 1}, {256}})->Iterations(200)->UseRealTime();

// A mono channel: its gain writes its own block, which its output patcher publishes to the bus.
class SourceOperator : public VstOperator
{
public:
    SourceOperator()
    {
        ASpeakerArrangement mono(ASpeakerArrangement::kMono);
        setOutputArrangement(0, &mono);
        setInputBusCount(0);
    }

    bool process() override
    {
        float* samples = getOutputs(0)[0];
        const int32_t frames = blockFrames_;
        for (int32_t i = 0; i < frames; ++i)
            samples[i] = samples[i] * 0.999f + 0.001f;
        return true;
    }
};

class ChannelUnit : public VstProcessUnit
{
public:
    bool process() override
    {
        patcher->refreshRing();
        source->process();
        return patcher->process();
    }

    IPtr<SourceOperator> source;
    IPtr<VstOpOutputPatcher> patcher;
};

class BusUnit : public VstProcessUnit
{
public:
    bool process() override { return bus->process(); }
    int32_t countSources() override { return static_cast<int32_t>(sources.size()); }
    VstProcessUnit* getSource(int32_t index) override
    {
        return index >= 0 && index < countSources() ? sources[static_cast<size_t>(index)] : nullptr;
    }

    IPtr<VstOpBus> bus;
    std::vector<VstProcessUnit*> sources;
};

// The graph of the bus benchmarks: channels units feeding one mono bus unit.
struct BusGraph
{
    BusGraph(int32_t channels, int32_t frames, int32_t threads)
    {
        installOptAudioprimitives();
        VstProcessRoot::allocateSharedBuffers(frames);
        root = IPtr<BenchRoot>::adopt(new BenchRoot());
        root->setSampleRate(48000.0);
        root->setBlockSize(frames, VstProcessRoot::computeRampFrames(frames, 48000.0));
        pool = IPtr<ABufferPool>::adopt(new ABufferPool());
        ASpeakerArrangement mono(ASpeakerArrangement::kMono);
        busUnit = IPtr<BusUnit>::adopt(new BusUnit());
        busUnit->bus = IPtr<VstOpBus>::adopt(new VstOpBus("sum"));
        busUnit->bus->setArrangements(&mono, &mono);
        setUp(busUnit->bus);
        for (int32_t c = 0; c < channels; ++c) {
            auto unit = IPtr<ChannelUnit>::adopt(new ChannelUnit());
            unit->source = IPtr<SourceOperator>::adopt(new SourceOperator());
            unit->patcher = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("out"));
            unit->patcher->setDestination(busUnit->bus);
            setUp(unit->source);
            setUp(unit->patcher);
            const int32_t speaker = mono.getSpeakerType(0);
            unit->patcher->connectInput(unit->source, 0, speaker, 0, speaker);
            unit->source->prepareBuffers(pool);
            std::fill(unit->source->getOutputs(0)[0], unit->source->getOutputs(0)[0] + frames, 1.0f);
            unit->patcher->prepareBuffers(pool);
            root->addChild(unit);
            busUnit->sources.push_back(unit);
            units.push_back(unit);
        }
        busUnit->bus->prepareBuffers(pool);
        busUnit->bus->start();
        root->addChild(busUnit);
        bench::startOverThreads(*root, threads);
    }
    ~BusGraph()
    {
        root->stopProcessing();
        busUnit->bus->stop();
    }

    void setUp(VstOperator* op)
    {
        op->setRoot(root);
        op->setSampleRate(48000.0);
        op->setBlockSize(root->getBlockFrames(), root->getRampFrames());
        op->setSlotCount(1);
    }

    // One driver buffer; waits, as a buffer period would, until the workers reach the next slot.
    void runBlock() { bench::runRootBlock(*root, position); }

    IPtr<BenchRoot> root;
    IPtr<ABufferPool> pool;
    IPtr<BusUnit> busUnit;
    std::vector<IPtr<ChannelUnit>> units;
    int64_t position = 0;
};

// The root on the driver thread alone: channels' gains, their patchers' rings and the bus's sum,
// against the same gains and sum in one plain loop.
void BM_BusSumAgainstPlainLoop(benchmark::State& state)
{
    const auto channels = static_cast<int32_t>(state.range(0));
    const auto frames = static_cast<int32_t>(state.range(1));
    BusGraph graph(channels, frames, 1);
    std::vector<float> plainSamples(static_cast<size_t>(channels * frames), 1.0f);
    std::vector<float> plainSum(static_cast<size_t>(frames), 0.0f);
    bench::compareSideBySide(
        state, 16, [&graph] { graph.runBlock(); },
        [&plainSamples, &plainSum, channels, frames] {
            float* base = plainSamples.data();
            float* sum = plainSum.data();
            for (int32_t i = 0; i < frames; ++i)
                sum[i] = 0.0f;
            for (int32_t c = 0; c < channels; ++c) {
                float* samples = base + c * frames;
                for (int32_t i = 0; i < frames; ++i) {
                    samples[i] = samples[i] * 0.999f + 0.001f;
                    sum[i] += samples[i];
                }
            }
            benchmark::DoNotOptimize(sum);
        });
}

BENCHMARK(BM_BusSumAgainstPlainLoop)->ArgsProduct({{64, 256, 1024}, {32, 64, 512}});

// The same graph spread over threads (0: every usable processor); "bufferShare" as above.
void BM_BusSumOverThreads(benchmark::State& state)
{
    bench::runGraphOverThreads<BusGraph>(state);
}

BENCHMARK(BM_BusSumOverThreads)->ArgsProduct({{64, 256, 1024}, {32, 64, 512}, {1, 4, 0}})->UseRealTime();

} // namespace
} // namespace vorn
