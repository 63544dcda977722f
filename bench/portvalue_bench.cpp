// Benchmark of the port choice values following the registry, for 250 to 4,000 values over a few
// registered MIDI outputs: one change message refreshing every value, against refreshing the same
// values in a plain loop (the work every pass must do); and making and releasing that many values
// in the order made, against making and releasing them with no registry to follow.
#include "collect/fnode.h"
#include "devices/pportquery.h"
#include "devices/pportregistry.h"
#include "devices/pportvalue.h"
#include "midi/pmidiport.h"
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace vorn {
namespace {

constexpr int kOutputs = 4;

// A few MIDI outputs of one device in the registry for the benchmark's lifetime.
struct Outputs
{
    Outputs()
    {
        for (int i = 0; i < kOutputs; ++i) {
            ports.push_back(IPtr<PMidiInput>::adopt(new PMidiInput(box.get(), ("Out " + std::to_string(i)).c_str())));
            PPortRegistry::instance().registerPort(ports.back());
        }
    }
    ~Outputs()
    {
        for (PMidiInput* port : ports)
            PPortRegistry::instance().unregisterPort(port);
    }
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    IPtr<FNode> box = IPtr<FNode>::adopt(new FNode("Bench Box", nullptr));
    std::vector<IPtr<PMidiInput>> ports;
};

std::vector<IPtr<PPortValue>> makeValues(int64_t count)
{
    std::vector<IPtr<PPortValue>> values;
    values.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i)
        values.push_back(IPtr<PPortValue>::adopt(new PPortValue(nullptr, PPortQuery::kOutputs, "midi", nullptr)));
    return values;
}

void BM_RefreshEveryValueForOneChange(benchmark::State& state)
{
    const Outputs outputs;
    const std::vector<IPtr<PPortValue>> values = makeValues(state.range(0));
    bench::compareSideBySide(
        state, 1, [] { PPortValue::updateAll(nullptr, 0); },
        [&values] {
            for (PPortValue* value : values)
                value->refresh();
        });
}
BENCHMARK(BM_RefreshEveryValueForOneChange)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_MakeAndReleaseValues(benchmark::State& state)
{
    const Outputs outputs;
    const int64_t count = state.range(0);
    bench::compareSideBySide(
        state, 1,
        [count] {
            std::vector<IPtr<PPortValue>> values = makeValues(count);
            benchmark::DoNotOptimize(values.data());
        },
        [count] {
            // Copies follow no registry: the same values made and released without the live list.
            const IPtr<PPortValue> original = makeValues(1).front();
            std::vector<IPtr<PPortValue>> copies;
            copies.reserve(size_t(count));
            for (int64_t i = 0; i < count; ++i) {
                copies.push_back(IPtr<PPortValue>::adopt(static_cast<PPortValue*>(original->clone())));
                copies.back()->refresh();
            }
            benchmark::DoNotOptimize(copies.data());
        });
}
BENCHMARK(BM_MakeAndReleaseValues)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
