// Benchmarks of a tree viewer's selection over many rows, as a user changes it: inverting it, a
// Shift-click range from the first row to the last and back, and selecting every row of a level
// after a click on it.
// Each is linear in the rows; the rows counts show it.
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gtreeviewer.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"

#include <benchmark/benchmark.h>

#include <string>

namespace vorn {
namespace {

// A root with one open level below it that holds as many open folder rows as asked, in a viewer
// that selects several. Row 1 is the level, its rows follow from row 2 on.
struct Rows
{
    explicit Rows(int32_t count)
    {
        GTreeEntry* level = tree->addFolder(tree->getRoot(), ConstString("Level"));
        for (int32_t i = 0; i < count; ++i)
            tree->addFolder(level, ConstString(("Row " + std::to_string(i)).c_str()));
        tree->openAll(true);
        viewer = IPtr<GTreeViewer>::adopt(
            new GTreeViewer(URect(0, 0, 300, 400), informer.get(), GTreeViewerBase::kMultiSelect));
    }
    // A point on the title of the row.
    UPoint rowPoint(int32_t row) const { return UPoint(60, viewer->rowTop(row) + 2); }
    int32_t selected() const { return viewer->getTreeSelection()->count(); }

    // The modifiers of a click come from the controller.
    UController controller;
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, 0));
    IPtr<GTreeInformer> informer = IPtr<GTreeInformer>::adopt(new GTreeInformer(tree.get()));
    IPtr<GTreeViewer> viewer;
};

void BM_InvertSelection(benchmark::State& state)
{
    Rows rows(int32_t(state.range(0)));
    for (auto _ : state) {
        rows.viewer->invertSelection();
        benchmark::DoNotOptimize(rows.selected());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InvertSelection)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ShiftClickRange(benchmark::State& state)
{
    Rows rows(int32_t(state.range(0)));
    const int32_t last = rows.viewer->countRows() - 1;
    rows.controller.setModifiers(0);
    rows.viewer->clickSelect(rows.rowPoint(2), GTreeViewerBase::ClickDrag::kNone);
    rows.controller.setModifiers(UModifier::kShift);
    for (auto _ : state) {
        rows.viewer->clickSelect(rows.rowPoint(last), GTreeViewerBase::ClickDrag::kNone);
        if (rows.selected() != last - 1)
            state.SkipWithError("the range did not reach the last row");
        rows.viewer->clickSelect(rows.rowPoint(3), GTreeViewerBase::ClickDrag::kNone);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ShiftClickRange)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// A click on the level (which lets go of the rows selected before), then "Select All".
void BM_SelectAllOfALevel(benchmark::State& state)
{
    Rows rows(int32_t(state.range(0)));
    rows.controller.setModifiers(0);
    for (auto _ : state) {
        rows.viewer->clickSelect(rows.rowPoint(1), GTreeViewerBase::ClickDrag::kNone);
        rows.viewer->selectAll(true);
        if (rows.selected() != state.range(0))
            state.SkipWithError("not every row of the level was selected");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SelectAllOfALevel)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
} // namespace vorn
