// Benchmark of registering 1,000 to 32,000 plug-in classes of one category whose names come in
// no particular order (as a plug-in folder's modules register), and removing them again, against
// sorting as many names with std::sort; "registerNs" is the registrations' share of each run.
#include "base/fuid.h"
#include "ratio.h"
#include "storage/fcomponentregistry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace vorn {
namespace {

void BM_RegisterClassesInAnyOrder(benchmark::State& state)
{
    std::vector<std::string> names;
    std::vector<FUID> ids;
    for (int64_t i = 0; i < state.range(0); ++i) {
        names.push_back("Plug-in " + std::to_string((i * 7919) % state.range(0)));
        FUID id;
        id.generate();
        ids.push_back(id);
    }
    FComponentRegistry& registry = FComponentRegistry::instance();
    const int32_t before = registry.getClasses().count();
    int32_t registered = 0;
    double registerSeconds = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            for (size_t i = 0; i < names.size(); ++i)
                registered += registry.registerClass("Bench Plug-ins", names[i].c_str(), 0, nullptr, &ids[i]) ? 1 : 0;
            registerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            registered -= registry.getClasses().count() - before;
            for (const FUID& id : ids)
                registry.removeClass(id);
        },
        [&] {
            std::vector<std::string> sorted = names;
            std::sort(sorted.begin(), sorted.end());
            benchmark::DoNotOptimize(sorted.data());
        });
    if (state.iterations() > 0)
        state.counters["registerNs"] = registerSeconds * 1e9 / double(state.iterations());
    if (registered != 0 || registry.getClasses().count() != before)
        state.SkipWithError("the classes were not registered and removed");
}
BENCHMARK(BM_RegisterClassesInAnyOrder)->Arg(1000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
