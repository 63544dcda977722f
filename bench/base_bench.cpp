// Benchmarks of the object model and container templates: reference counting, type tests,
// interface queries and array and hash-table look-ups, against the standard library's
// equivalents where one exists.
#include "base/classfactory.h"
#include "base/fobject.h"
#include "base/tarray.h"
#include "base/thashtable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

namespace vorn {
namespace {

// Adds only its type declaration to CmObject, so the benchmarks on it time the inherited counting,
// type test and interface query.
class BenchObject : public CmObject
{
public:
    VORN_DECLARE_TYPE(BenchObject, CmObject)
};

void BM_AddRefRelease(benchmark::State& state)
{
    // The pointer keeps one reference throughout, so each release in the loop only undoes the
    // addRef before it and does not destroy the object.
    IPtr<BenchObject> object = IPtr<BenchObject>::adopt(new BenchObject);
    for (auto _ : state) {
        object->addRef();
        benchmark::DoNotOptimize(object->release());
    }
}
BENCHMARK(BM_AddRefRelease);

void BM_SharedPtrCopy(benchmark::State& state)
{
    auto object = std::make_shared<int>(1);
    for (auto _ : state) {
        // The copy dies at the end of each pass, so one pass times an increment and a decrement,
        // matching the addRef and release pair.
        std::shared_ptr<int> copy = object;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SharedPtrCopy);

void BM_TypeTestAlongBases(benchmark::State& state)
{
    IPtr<BenchObject> object = IPtr<BenchObject>::adopt(new BenchObject);
    for (auto _ : state)
        benchmark::DoNotOptimize(object->isTypeOf("FObject", true));
}
BENCHMARK(BM_TypeTestAlongBases);

void BM_ToCmObject(benchmark::State& state)
{
    IPtr<BenchObject> object = IPtr<BenchObject>::adopt(new BenchObject);
    // Going through IDependent makes toCmObject start from that interface's pointer. No reference
    // is taken, so object must outlive unknown.
    FUnknown* unknown = static_cast<IDependent*>(object.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(toCmObject(unknown));
}
BENCHMARK(BM_ToCmObject);

void BM_OrderedArrayInsert(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        TOrderedArray<int> array(0, -1);
        // 7919 is prime and divides neither size, so each value from 0 to n - 1 comes once,
        // scattered: for n = 1000 the order starts 0, 919, 838, 757.
        for (int i = 0; i < n; ++i)
            array.add((i * 7919) % n);
        benchmark::DoNotOptimize(array.total());
    }
}
BENCHMARK(BM_OrderedArrayInsert)->Arg(1000)->Arg(10000);

void BM_VectorSortedInsert(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::vector<int> items;
        for (int i = 0; i < n; ++i) {
            const int value = (i * 7919) % n;
            // Takes the ordered array's value sequence; the search is logarithmic, but each insert
            // shifts the items behind it.
            items.insert(std::upper_bound(items.begin(), items.end(), value), value);
        }
        benchmark::DoNotOptimize(items.size());
    }
}
BENCHMARK(BM_VectorSortedInsert)->Arg(1000)->Arg(10000);

// The cast comes before the remainder, so a negative item still gives an index below buckets,
// which must not be zero.
uint32_t hashInt(const int& item, uint32_t buckets) { return uint32_t(item) % buckets; }

void BM_HashTableFind(benchmark::State& state)
{
    THashTable<int> table(&hashInt, 1024);
    for (int i = 0; i < 10000; ++i)
        table.add(i);
    int probe = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.contains(probe));
        // 7 shares no factor with 10000, so the probe visits every stored key before repeating
        // (9996 is followed by 3) and each look-up is a hit.
        probe = (probe + 7) % 10000;
    }
}
BENCHMARK(BM_HashTableFind);

void BM_UnorderedSetFind(benchmark::State& state)
{
    std::unordered_set<int> table;
    for (int i = 0; i < 10000; ++i)
        table.insert(i);
    int probe = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.count(probe));
        // Steps as in the hash-table benchmark, so both look up the same keys in the same order.
        probe = (probe + 7) % 10000;
    }
}
BENCHMARK(BM_UnorderedSetFind);

void BM_ClassFactoryCreateByName(benchmark::State& state)
{
    ClassFactory* factory = ClassFactory::instance();
    for (auto _ : state) {
        // The loop owns the reference it gets and must release it, so giving the object up is
        // timed along with its creation.
        FUnknown* created = factory->createInstanceByName("CmObject");
        created->release();
    }
}
BENCHMARK(BM_ClassFactoryCreateByName);

} // namespace
} // namespace vorn
