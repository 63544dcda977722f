// Benchmarks of look-ups in the framework's hash tables and B-tree with a million items, beside
// std::unordered_set, std::unordered_map and std::map over the same keys.
#include "collect/cmbtree.h"
#include "collect/cmhashtable.h"
#include "base/thashtable.h"
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vorn {
namespace {

constexpr int64_t kItems = 1000000;
constexpr int64_t kBatch = 4096;

// An object keyed by an integer: equal, ordered and hashed by its key.
class IntKey : public CmObject
{
public:
    explicit IntKey(int64_t value) : value(value) {}
    bool isEqual(const CmObject* other) const override
    {
        return static_cast<const IntKey*>(other)->value == value;
    }
    int32_t compare(const CmObject* other) const override
    {
        const int64_t v = static_cast<const IntKey*>(other)->value;
        return value < v ? -1 : (value > v ? 1 : 0);
    }
    uint32_t hash(uint32_t tableSize) const override { return uint32_t(uint64_t(value) % tableSize); }

    const int64_t value;
};

// Keys 0 .. kItems-1 spread by a multiplier, in a shuffled order of insertion, and the probes
// (each an existing key) in another shuffled order.
struct KeySet
{
    std::vector<int64_t> inserted;
    std::vector<int64_t> probes;

    KeySet()
    {
        for (int64_t i = 0; i < kItems; ++i)
            inserted.push_back(i * 2654435761 % 4294967291);
        probes = inserted;
        std::mt19937_64 random(7);
        std::shuffle(inserted.begin(), inserted.end(), random);
        std::shuffle(probes.begin(), probes.end(), random);
    }
};

const KeySet& keys()
{
    static const KeySet set;
    return set;
}

// The stored objects and a separate probe object per probe key; released at exit by nobody (the
// process ends).
struct Objects
{
    std::vector<IntKey*> stored;
    std::vector<IntKey*> probes;

    Objects()
    {
        for (int64_t k : keys().inserted)
            stored.push_back(new IntKey(k));
        for (int64_t k : keys().probes)
            probes.push_back(new IntKey(k));
    }
};

const Objects& objects()
{
    static const Objects set;
    return set;
}

// Looks up the probes in turn, Vorn's container and the reference side by side.
template <class Own, class Reference>
void compareLookups(benchmark::State& state, Own&& own, Reference&& reference)
{
    const std::vector<IntKey*>& probes = objects().probes;
    size_t at = 0;
    size_t referenceAt = 0;
    bench::compareSideBySide(
        state, kBatch,
        [&] {
            own(probes[at]);
            at = at + 1 == probes.size() ? 0 : at + 1;
        },
        [&] {
            reference(probes[referenceAt]);
            referenceAt = referenceAt + 1 == probes.size() ? 0 : referenceAt + 1;
        });
}

uint32_t hashInt(const int& item, uint32_t buckets) { return uint32_t(item) % buckets; }

// The bucket count is the caller's: 1,024 (a thousand items per bucket) or about one per item.
void BM_THashTableFind(benchmark::State& state)
{
    THashTable<int> table(&hashInt, int32_t(state.range(0)));
    std::unordered_set<int> reference;
    for (int64_t k : keys().inserted) {
        table.add(int(k));
        reference.insert(int(k));
    }
    compareLookups(
        state, [&](const IntKey* probe) { benchmark::DoNotOptimize(table.contains(int(probe->value))); },
        [&](const IntKey* probe) { benchmark::DoNotOptimize(reference.count(int(probe->value))); });
}
BENCHMARK(BM_THashTableFind)->Arg(1024)->Arg(1 << 20);

// Automatic growth from 10 buckets, as the table's users that grow do.
void BM_CmHashTableFind(benchmark::State& state)
{
    CmHashTable table(10);
    table.setAutomaticGrowth(true);
    std::unordered_map<int64_t, CmObject*> reference;
    for (IntKey* item : objects().stored) {
        table.add(item);
        reference.emplace(item->value, item);
    }
    compareLookups(
        state, [&](const IntKey* probe) { benchmark::DoNotOptimize(table.find(probe)); },
        [&](const IntKey* probe) { benchmark::DoNotOptimize(reference.find(probe->value)); });
    state.counters["buckets"] = table.total();
}
BENCHMARK(BM_CmHashTableFind);

// The default order 3 and a wider order 16.
void BM_CmBTreeFind(benchmark::State& state)
{
    CmBTree tree(int32_t(state.range(0)));
    std::map<int64_t, CmObject*> reference;
    for (IntKey* item : objects().stored) {
        tree.add(item);
        reference.emplace(item->value, item);
    }
    compareLookups(
        state, [&](const IntKey* probe) { benchmark::DoNotOptimize(tree.find(probe)); },
        [&](const IntKey* probe) { benchmark::DoNotOptimize(reference.find(probe->value)); });
    state.counters["depth"] = tree.depth();
}
BENCHMARK(BM_CmBTreeFind)->Arg(3)->Arg(16);

} // namespace
} // namespace vorn
