// Benchmark of building and removing mixers as the mixer settings fuzz harness does: one with two
// audio channels and a stereo output, one with a stereo input, a stereo output and an effect
// return; against a plain loop making and freeing as many heap blocks of the same mean size as
// that pair allocates.
#include "heapcounter.h"
#include "ratio.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "vstmixer/vstmixerdevice.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vorn {
namespace {

void buildAndRemoveMixers()
{
    auto* mixer = new VSTMixerDevice();
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    mixer->createChannel(nullptr, kChannelAudio);
    mixer->createChannel(nullptr, kChannelAudio);
    benchmark::DoNotOptimize(mixer);
    mixer->release();

    auto* legacy = new VSTMixerDevice();
    legacy->addInputBusOfType("In", ASpeakerArrangement::kStereo, false);
    legacy->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    legacy->createChannel(nullptr, kChannelFx);
    benchmark::DoNotOptimize(legacy);
    legacy->release();
}

// The heap blocks one pair of mixers allocates, and their mean size at the pair's peak.
struct HeapUse
{
    int64_t allocations = 0;
    int64_t meanBytes = 0;
};

HeapUse measureHeapUse()
{
    // A first pair makes the mixers' shared, lasting state, which later pairs find made.
    buildAndRemoveMixers();
    const int64_t start = heapcounter::gCounts.inUse;
    heapcounter::restart();
    buildAndRemoveMixers();
    HeapUse use;
    use.allocations = heapcounter::gCounts.allocations;
    use.meanBytes = use.allocations > 0 ? heapcounter::peakSince(start) / use.allocations : 0;
    return use;
}

void BM_BuildAndRemoveMixers(benchmark::State& state)
{
    const HeapUse use = measureHeapUse();
    std::vector<void*> blocks(static_cast<size_t>(use.allocations));
    const auto size = static_cast<size_t>(use.meanBytes > 0 ? use.meanBytes : 1);
    auto plain = [&blocks, size] {
        for (void*& block : blocks) {
            block = std::malloc(size);
            std::memset(block, 0, size);
        }
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks)
            std::free(block);
    };
    bench::compareSideBySide(state, 1, buildAndRemoveMixers, plain);
    state.counters["allocations"] = double(use.allocations);
}
BENCHMARK(BM_BuildAndRemoveMixers)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
