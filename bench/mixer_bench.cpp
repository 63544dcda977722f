// Benchmarks of building and removing mixers as the mixer settings fuzz harness does: one with two
// audio channels and a stereo output, one with a stereo input, a stereo output and an effect
// return; against a plain loop making and freeing as many heap blocks of the same mean size as
// that pair allocates. And of saving a mixer's settings file against writing the same bytes with
// one fwrite to a temporary file that is synchronised and renamed over the target, as the save
// puts its file in place.
#include "heapcounter.h"
#include "plainsave.h"
#include "ratio.h"
#include "systemcallcount.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/fstring.h"
#include "vstmixer/vstmixerdevice.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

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

// A mixer of the given audio channels and a stereo output saves all of them; the counters
// "bytes" and "writeCalls" are the file's size and the write system calls of one save.
void BM_SaveMixerSettings(benchmark::State& state)
{
    const auto folder = std::filesystem::temp_directory_path();
    const std::string path = (folder / ("vorn-mixer-bench-" + std::to_string(::getpid()) + ".vmx")).string();
    const std::string plainPath = path + ".plain";
    const std::string temporaryPath = path + ".tmp";
    auto* mixer = new VSTMixerDevice();
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    for (int64_t i = 0; i < state.range(0); ++i)
        mixer->createChannel(nullptr, kChannelAudio);
    String message;
    const int64_t before = testing::ioCallsSoFar(testing::IoCalls::kWrites);
    if (!mixer->saveMixerSettings(ConstString(path.c_str()), false, message)) {
        state.SkipWithError("the mixer settings could not be saved");
        mixer->release();
        return;
    }
    const int64_t calls = testing::ioCallsSoFar(testing::IoCalls::kWrites) - before;
    const std::string bytes = bench::fileBytes(path);
    bench::compareSideBySide(
        state, 1, [&] { benchmark::DoNotOptimize(mixer->saveMixerSettings(ConstString(path.c_str()), false, message)); },
        [&] { bench::saveWithOneWrite(bytes, temporaryPath, plainPath); });
    state.counters["bytes"] = double(bytes.size());
    state.counters["writeCalls"] = double(calls);
    mixer->release();
    std::filesystem::remove(path);
    std::filesystem::remove(plainPath);
}
BENCHMARK(BM_SaveMixerSettings)->Arg(4)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn
