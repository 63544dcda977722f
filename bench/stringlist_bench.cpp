// Benchmarks of a long string list beside the same texts in a standard container doing the same
// work: widening the list to its widest text (each text measured once), inserting a row in sorted
// place (a walk to the first greater text), and a paint of the last rows the way the list client
// drives its definition (every row above the update area passed, the visible ones drawn).
// Each of them is linear in the rows for both; the ratio stays flat as the rows grow.
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/ustringlist.h"
#include "gui/os/win/udrawport.h"
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t kRowHeight = 18;
constexpr int32_t kShownRows = 20;

std::u16string rowText(int32_t i)
{
    const std::string text = "Row " + std::to_string(100000 + i);
    return std::u16string(text.begin(), text.end());
}

// A list of count rows "Row 100000" upwards (so in sorted order), with the same texts beside it.
struct Rows
{
    explicit Rows(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            texts.push_back(rowText(i));
            list->addRowString(texts.back().c_str());
        }
        sorted.assign(texts.begin(), texts.end());
    }
    ~Rows() { list->release(); }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    UStringList* list = new UStringList(URect(0, 0, 200, kShownRows * kRowHeight), 0, 0, nullptr);
    std::vector<std::u16string> texts;
    std::list<std::u16string> sorted;
};

void BM_WidenToFit(benchmark::State& state)
{
    Rows rows(int32_t(state.range(0)));
    const UFont font = rows.list->getFont();
    bench::compareSideBySide(
        state, 1, [&] { rows.list->widenToFit(8, 100000); },
        [&] {
            int32_t widest = 0;
            for (const std::u16string& text : rows.texts) {
                URect size;
                measureStringWithFont(font, text.c_str(), size);
                widest = std::max(widest, size.getWidth());
            }
            benchmark::DoNotOptimize(widest);
        });
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WidenToFit)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

// A row that belongs in the middle goes in and out again.
void BM_AddRowSorted(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    Rows rows(count);
    const std::u16string middle = rowText(count / 2) + u" b";
    const int32_t place = count / 2 + 1;
    bench::compareSideBySide(
        state, 1,
        [&] {
            rows.list->addRowSorted(middle.c_str());
            if (std::u16string(rows.list->getRowText(place)) != middle)
                state.SkipWithError("the row is not in its sorted place");
            rows.list->removeRow(place);
        },
        [&] {
            auto at = std::find_if(rows.sorted.begin(), rows.sorted.end(),
                                   [&middle](const std::u16string& text) { return text > middle; });
            rows.sorted.erase(rows.sorted.insert(at, middle));
        });
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddRowSorted)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond)->Complexity();

// The list scrolled to its end: the definition hears of every row and draws the last ones; the
// reference walks a linked list of the texts from its head and draws the same last ones.
void BM_PaintLastRows(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    Rows rows(count);
    UMatrixDef* definition = rows.list->getDefinition();
    auto* bitmap = new UDIBitmap(Point(200, kShownRows * kRowHeight), 32);
    auto* offscreen = new UOffscreen(bitmap, rows.list);
    const URect area(0, 0, 200, kShownRows * kRowHeight);
    const int32_t firstShown = count - kShownRows;
    {
        UDrawPort port(rows.list, offscreen, area);
        bench::compareSideBySide(
            state, 1,
            [&] {
                definition->beginDraw(area);
                for (int32_t row = 0; row < count; ++row) {
                    if (row >= firstShown) {
                        const int32_t top = (row - firstShown) * kRowHeight;
                        definition->drawCell(port, URect(0, top, 200, top + kRowHeight), 0, row);
                    }
                    definition->endRow();
                }
                definition->endDraw();
            },
            [&] {
                int32_t row = 0;
                for (const std::u16string& text : rows.sorted) {
                    if (row >= firstShown) {
                        const int32_t top = (row - firstShown) * kRowHeight;
                        port.drawString(text.c_str(), URect(3, top, 200, top + kRowHeight), 1, 0);
                    }
                    benchmark::DoNotOptimize(++row);
                }
            });
    }
    offscreen->release();
    bitmap->release();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PaintLastRows)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMicrosecond)->Complexity();

} // namespace
} // namespace vorn
