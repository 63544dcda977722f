// Benchmark of the plug-in information table over a category of 125 to 2,000 plug-ins: building
// its rows and writing the exported list, against one walk of the registry's classes that
// collects the category's descriptions in a std::vector.
#include "base/fuid.h"
#include "graphed/gpluginpref.h"
#include "ratio.h"
#include "storage/fcomponentregistry.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

constexpr const char* kCategory = "Bench Plug-ins";

// That many plug-ins of the category in the registry for the benchmark's lifetime.
struct Plugins
{
    explicit Plugins(int64_t count)
    {
        FComponentRegistry& registry = FComponentRegistry::instance();
        for (int64_t i = 0; i < count; ++i) {
            FUID id;
            id.generate();
            ids.push_back(id);
            registry.registerClass(kCategory, ("Plug-in " + std::to_string(i)).c_str(), 0, nullptr, &id);
        }
    }
    ~Plugins()
    {
        for (const FUID& id : ids)
            FComponentRegistry::instance().removeClass(id);
    }
    Plugins(const Plugins&) = delete;
    Plugins& operator=(const Plugins&) = delete;

    std::vector<FUID> ids;
};

size_t collectOnce()
{
    std::vector<FComponentDescription*> found;
    CmLinkedListIterator walk(&FComponentRegistry::instance().getClasses());
    while (CmObject* item = walk.next()) {
        auto* description = static_cast<FComponentDescription*>(item);
        if (std::strcmp(description->getCategory(), kCategory) == 0)
            found.push_back(description);
    }
    return found.size();
}

void BM_BuildThePluginRows(benchmark::State& state)
{
    const Plugins plugins(state.range(0));
    bench::compareSideBySide(
        state, 1,
        [] {
            const auto rows = IPtr<GPluginsDef>::adopt(new GPluginsDef(ConstString(kCategory), nullptr));
            benchmark::DoNotOptimize(rows->countRows());
        },
        [] { benchmark::DoNotOptimize(collectOnce()); });
}
BENCHMARK(BM_BuildThePluginRows)->Arg(125)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ExportThePluginList(benchmark::State& state)
{
    const Plugins plugins(state.range(0));
    const auto rows = IPtr<GPluginsDef>::adopt(new GPluginsDef(ConstString(kCategory), nullptr));
    bench::compareSideBySide(
        state, 1, [&rows] { benchmark::DoNotOptimize(rows->writeComponents().size()); },
        [] { benchmark::DoNotOptimize(collectOnce()); });
}
BENCHMARK(BM_ExportThePluginList)->Arg(125)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
