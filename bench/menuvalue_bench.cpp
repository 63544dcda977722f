// Benchmarks of a long menu value in tag mode beside the same items in a standard container doing
// the same work: the text of the chosen item (found by its tag, the last one), choosing an item by
// its title (the last one) and the range of the tags. Each of them is linear in the items for
// both; the ratio stays flat as the items grow.
#include "gui/menus/umenu.h"
#include "gui/values/umenuvalue.h"
#include "numberedtext.h"
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

std::u16string itemTitle(int32_t i) { return bench::numberedText("Item", i); }

// A tag-mode value over count items "Item 100000" upwards with the tags 10, 20, ..., in submenus
// of 100 items each, and the same (tag, title) pairs beside it.
struct Items
{
    explicit Items(int32_t count)
    {
        auto* menu = new UMenu();
        UMenu* submenu = nullptr;
        for (int32_t i = 0; i < count; ++i) {
            if (i % 100 == 0) {
                submenu = new UMenu(ConstString(u"Group"));
                menu->addItemObject(submenu);
            }
            pairs.emplace_back(10 * (i + 1), itemTitle(i));
            submenu->appendItem(pairs.back().second.c_str(), pairs.back().first, nullptr);
        }
        value = new UMenuValue(menu, true);
        menu->release();
    }
    ~Items() { value->release(); }
    Items(const Items&) = delete;
    Items& operator=(const Items&) = delete;

    UMenuValue* value = nullptr;
    std::vector<std::pair<int32_t, std::u16string>> pairs;
};

void BM_TextOfTheLastItem(benchmark::State& state)
{
    Items items(int32_t(state.range(0)));
    const int32_t lastTag = items.pairs.back().first;
    items.value->setInt(lastTag);
    String text;
    std::u16string reference;
    bench::compareSideBySide(
        state, 1,
        [&] {
            items.value->toString(text);
            if (std::u16string(text.text16()) != items.pairs.back().second)
                state.SkipWithError("the last item's title is not shown");
        },
        [&] {
            auto found = std::find_if(items.pairs.begin(), items.pairs.end(),
                                      [lastTag](const auto& pair) { return pair.first == lastTag; });
            reference = found->second;
            benchmark::DoNotOptimize(reference.data());
        });
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TextOfTheLastItem)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond)->Complexity();

// The last title is chosen, then the first tag again, so that each choice is a change.
void BM_ChooseTheLastTitle(benchmark::State& state)
{
    Items items(int32_t(state.range(0)));
    const std::u16string& last = items.pairs.back().second;
    const int32_t lastTag = items.pairs.back().first;
    bench::compareSideBySide(
        state, 1,
        [&] {
            items.value->fromString(last.c_str());
            if (items.value->getInt() != lastTag)
                state.SkipWithError("the last title is not chosen");
            items.value->setInt(items.pairs.front().first);
        },
        [&] {
            benchmark::DoNotOptimize(std::find_if(items.pairs.begin(), items.pairs.end(),
                                                  [&last](const auto& pair) { return pair.second == last; }));
        });
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ChooseTheLastTitle)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_RangeOfTheTags(benchmark::State& state)
{
    Items items(int32_t(state.range(0)));
    bench::compareSideBySide(
        state, 1,
        [&] {
            items.value->updateRange();
            benchmark::DoNotOptimize(items.value->getMax());
        },
        [&] {
            benchmark::DoNotOptimize(std::minmax_element(items.pairs.begin(), items.pairs.end(),
                                                         [](const auto& a, const auto& b) { return a.first < b.first; }));
        });
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RangeOfTheTags)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond)->Complexity();

} // namespace
} // namespace vorn
