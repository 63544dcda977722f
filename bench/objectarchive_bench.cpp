// Benchmarks of the binary object archive: writing and reading 100,000 small objects, beside a
// plain read of the same bytes from the same kind of stream.
#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace vorn {
namespace {

// Times CmObjectArchive storing and restoring many BenchItem objects in memory. makeItems builds
// the objects, writeArchive streams them into a new FMemoryStream, and the two reading benchmarks
// start from such a stream, made before their timed loops. Each reading pass begins with a rewind,
// since reading moves the stream's position. Bytes are summed over all iterations, so the reported
// figures are throughputs that can be set beside each other.
constexpr int32_t kObjectCount = 100000;

// A small record: an integer and a double.
class BenchItem : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(BenchItem, CmObject)

    explicit BenchItem(int32_t value = 0) : value_(value), weight_(value * 0.5) {}
    // Fields go out integer first, then double, the order readBinary relies on; a change to one
    // method needs the same change in the other. A failed first call skips the second and returns
    // false.
    bool writeBinary(CmStreamContext& archive) const override
    {
        return archive.getStreamer().writeInt32(value_) && archive.getStreamer().writeDouble(weight_);
    }
    bool readBinary(CmStreamContext& archive) override
    {
        return archive.getStreamer().readInt32(value_) && archive.getStreamer().readDouble(weight_);
    }

private:
    int32_t value_;
    double weight_;
};

// Gives an item with value 0 and weight 0, whose fields readBinary can then overwrite.
FUnknown* createBenchItem() { return static_cast<CmObject*>(new BenchItem); }

MetaClass BenchItem::metaClass("BenchItem", &createBenchItem, nullptr, &CmObject::metaClass);

std::vector<IPtr<BenchItem>> makeItems()
{
    std::vector<IPtr<BenchItem>> items;
    items.reserve(kObjectCount);
    // Item i carries i and half of it, so item 3 holds 3 and 1.5.
    for (int32_t i = 0; i < kObjectCount; ++i)
        items.push_back(IPtr<BenchItem>::adopt(new BenchItem(i)));
    return items;
}

IPtr<FMemoryStream> writeArchive(const std::vector<IPtr<BenchItem>>& items)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive archive(*stream, true);
    for (const IPtr<BenchItem>& item : items)
        archive.writeObject(item.get(), true);
    return stream;
}

void BM_ArchiveWrite(benchmark::State& state)
{
    const std::vector<IPtr<BenchItem>> items = makeItems();
    int64_t bytes = 0;
    for (auto _ : state) {
        // The stream is made and released within each iteration, so its allocation is part of the
        // measured time.
        IPtr<FMemoryStream> stream = writeArchive(items);
        bytes += stream->getSize();
        benchmark::DoNotOptimize(stream->getData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ArchiveWrite)->Unit(benchmark::kMillisecond);

void BM_ArchiveRead(benchmark::State& state)
{
    IPtr<FMemoryStream> stream = writeArchive(makeItems());
    int64_t bytes = 0;
    for (auto _ : state) {
        stream->rewind();
        CmObjectArchive archive(*stream, false);
        for (int32_t i = 0; i < kObjectCount; ++i) {
            CmObject* object = archive.readObject("BenchItem");
            benchmark::DoNotOptimize(object);
            if (object)
                object->release();
        }
        bytes += stream->getSize();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ArchiveRead)->Unit(benchmark::kMillisecond);

// The anchor: the same bytes read as 32-bit values through the same stream.
void BM_PlainStreamRead(benchmark::State& state)
{
    IPtr<FMemoryStream> stream = writeArchive(makeItems());
    // Whole 32-bit values only: a stream of 4,003 bytes would give 1,000 words, and the byte total
    // would count 4,000.
    const int64_t words = stream->getSize() / 4;
    int64_t bytes = 0;
    for (auto _ : state) {
        stream->rewind();
        int32_t value = 0;
        for (int64_t i = 0; i < words; ++i) {
            stream->readInt32(value);
            benchmark::DoNotOptimize(value);
        }
        bytes += words * 4;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PlainStreamRead)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
