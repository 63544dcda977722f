// Benchmark of the change hub: a change deferred for each of many objects, each deferred again
// (merged into the queued one), then delivered by one flush, against queueing as many pairs in a
// vector beside a standard hash set that merges the repeats, and walking the vector.
#include "base/updatehandler.h"
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace vorn {
namespace {

// A model that counts the changes it was told were delivered.
class Model : public FObject
{
public:
    void updateDone(int32_t) override { ++done; }

    int64_t done = 0;
};

// A dependent that counts its calls.
class Listener : public FObject
{
public:
    void update(FUnknown*, int32_t) override { ++calls; }

    int64_t calls = 0;
};

void BM_DeferManyChangesThenFlush(benchmark::State& state)
{
    const auto count = size_t(state.range(0));
    IPtr<UpdateHandler> hub = IPtr<UpdateHandler>::adopt(new UpdateHandler);
    std::vector<IPtr<Model>> models;
    IPtr<Listener> listener = IPtr<Listener>::adopt(new Listener);
    for (size_t i = 0; i < count; ++i) {
        models.push_back(IPtr<Model>::adopt(new Model));
        hub->addDependent(static_cast<IDependent*>(models.back().get()), listener);
    }
    int64_t walked = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            for (int32_t pass = 0; pass < 2; ++pass)
                for (const IPtr<Model>& model : models)
                    hub->deferUpdates(static_cast<IDependent*>(model.get()), 1);
            hub->triggerDeferedUpdates(nullptr);
        },
        [&] {
            std::vector<const Model*> queue;
            std::unordered_set<const Model*> queued;
            for (int32_t pass = 0; pass < 2; ++pass)
                for (const IPtr<Model>& model : models)
                    if (queued.insert(model.get()).second)
                        queue.push_back(model.get());
            for (const Model* model : queue)
                walked += model->done >= 0 ? 1 : 0;
        });
    if (listener->calls != int64_t(count) * int64_t(state.iterations()))
        state.SkipWithError("a change was lost or delivered twice");
    benchmark::DoNotOptimize(walked);
    hub->removeDependent(nullptr, listener);
    state.SetComplexityN(int64_t(count));
}
BENCHMARK(BM_DeferManyChangesThenFlush)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
} // namespace vorn
