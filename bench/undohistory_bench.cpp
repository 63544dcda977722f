// Benchmark of an undo history of 1,000 to 16,000 recorded steps: undoing all of them and redoing
// them again one by one, against walking a std::vector of as many steps back and forth; and
// removing every recorded action, newest first.
#include "graphed/gactionprocessor.h"
#include "gui/menus/gaction.h"
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace vorn {
namespace {

// A step that only counts its calls.
class CountingStep : public GActionTarget
{
public:
    explicit CountingStep(int64_t& calls) : calls_(calls) {}
    bool doAction() override { return ++calls_ > 0; }
    bool undoAction() override { return ++calls_ > 0; }
    bool redoAction() override { return ++calls_ > 0; }

private:
    int64_t& calls_;
};

// A history with that many actions recorded in line, outside the merge window of each other.
IPtr<GActionProcessor> recordedHistory(int64_t count, int64_t& calls, std::vector<GAction*>& actions)
{
    setMaximumUndoCount(-1);
    setUndoMergeWindow(0);
    auto history = IPtr<GActionProcessor>::adopt(new GActionProcessor);
    for (int64_t i = 0; i < count; ++i) {
        auto* action = new GAction("Bench", "Step");
        action->addTarget(new CountingStep(calls), false);
        history->performAction(action, nullptr);
        actions.push_back(action);
        action->release();
    }
    return history;
}

void BM_UndoAndRedoEveryStep(benchmark::State& state)
{
    int64_t calls = 0;
    std::vector<GAction*> actions;
    IPtr<GActionProcessor> history = recordedHistory(state.range(0), calls, actions);
    std::vector<int64_t> steps(size_t(state.range(0)), 0);
    int64_t referenceCalls = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            while (history->undo()) {
            }
            while (history->redo()) {
            }
        },
        [&] {
            for (auto it = steps.rbegin(); it != steps.rend(); ++it)
                referenceCalls += ++*it;
            for (int64_t& step : steps)
                referenceCalls += ++step;
            benchmark::DoNotOptimize(referenceCalls);
        });
    if (history->getUndoAction() != actions.back() || calls != int64_t(actions.size()) * (1 + 2 * int64_t(state.iterations())))
        state.SkipWithError("not every step was undone and redone");
}
BENCHMARK(BM_UndoAndRedoEveryStep)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_RemoveEveryAction(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        int64_t calls = 0;
        std::vector<GAction*> actions;
        IPtr<GActionProcessor> history = recordedHistory(state.range(0), calls, actions);
        state.ResumeTiming();
        int64_t removed = 0;
        for (auto it = actions.rbegin(); it != actions.rend(); ++it)
            removed += history->removeAction(*it) ? 1 : 0;
        if (removed != int64_t(actions.size()) || history->getUndoAction())
            state.SkipWithError("not every action was removed");
    }
}
BENCHMARK(BM_RemoveEveryAction)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
