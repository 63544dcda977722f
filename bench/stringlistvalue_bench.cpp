// Benchmarks of a long string-list value beside the same texts in a standard list doing the same
// work: storing every entry as an attribute, selecting the entry of a text (found last) and
// inserting a text in sorted place (a walk to the first greater text). Each of them is linear in
// the entries for both; the ratio stays flat as the entries grow.
#include "collect/fattributes.h"
#include "gui/values/ustringvalue.h"
#include "numberedtext.h"
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <list>
#include <string>

namespace vorn {
namespace {

std::u16string entryText(int32_t i) { return bench::numberedText("Entry", i); }

// A value of count entries "Entry 100000" upwards (so in sorted order), the same texts beside it.
struct Entries
{
    explicit Entries(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            texts.push_back(entryText(i));
            value->add(texts.back().c_str());
        }
    }
    ~Entries() { value->release(); }
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;

    UStringListValue* value = new UStringListValue();
    std::list<std::u16string> texts;
};

void BM_StoreEntries(benchmark::State& state)
{
    Entries entries(int32_t(state.range(0)));
    bench::compareSideBySide(
        state, 1,
        [&] {
            auto attributes = IPtr<FAttributes>::adopt(new FAttributes());
            entries.value->store(*attributes);
            benchmark::DoNotOptimize(attributes.get());
        },
        [&] {
            auto attributes = IPtr<FAttributes>::adopt(new FAttributes());
            attributes->setInt("Value", 0);
            attributes->setInt("Min", 0);
            attributes->setInt("Max", int32_t(entries.texts.size()) - 1);
            for (const std::u16string& text : entries.texts)
                attributes->addString16("Strings", text.c_str(), true);
            benchmark::DoNotOptimize(attributes.get());
        });
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StoreEntries)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond)->Complexity();

// The last text is chosen, then the first again, so that each choice is a change.
void BM_SelectLastText(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    Entries entries(count);
    const std::u16string last = entryText(count - 1);
    bench::compareSideBySide(
        state, 1,
        [&] {
            entries.value->fromString(last.c_str());
            if (entries.value->getInt() != count - 1)
                state.SkipWithError("the last text is not selected");
            entries.value->setInt(0);
        },
        [&] {
            benchmark::DoNotOptimize(std::find(entries.texts.begin(), entries.texts.end(), last));
        });
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SelectLastText)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond)->Complexity();

// A text that belongs in the middle goes in and out again.
void BM_AddSorted(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    Entries entries(count);
    const std::u16string middle = entryText(count / 2) + u" b";
    const int32_t place = count / 2 + 1;
    bench::compareSideBySide(
        state, 1,
        [&] {
            entries.value->addSorted(middle.c_str());
            if (std::u16string(entries.value->getString(place)) != middle)
                state.SkipWithError("the text is not in its sorted place");
            entries.value->removeAt(place);
        },
        [&] {
            auto at = std::find_if(entries.texts.begin(), entries.texts.end(),
                                   [&middle](const std::u16string& text) { return text > middle; });
            entries.texts.erase(entries.texts.insert(at, middle));
        });
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddSorted)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond)->Complexity();

} // namespace
} // namespace vorn
