// Benchmarks of the compression stream's whole-stream helpers with the zlib engine, compressing
// and decompressing 4 MB between memory streams, side by side with zlib's own compress2 and
// uncompress on the same bytes at the same level: the counter "ratio" is the stream's time over
// zlib's (above 1: the stream is slower).
#include "collect/fmemorystream.h"
#include "ratio.h"
#include "storage/fcompressionengine.h"
#include "storage/fcompressionstream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Markup and 16-bit sample words mixed, about as compressible as a project file with its
// embedded data.
const std::vector<uint8_t>& plainBytes()
{
    // The lambda runs once, on the first call, and both benchmarks then share the same bytes. Each
    // calls this before its timed passes, so making the data is not measured.
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> made;
        uint32_t state = 17;
        // The size is tested only between rounds, so the result runs past 4 MB by up to one line
        // and 64 bytes; callers go by size(), not by the constant.
        while (made.size() < 4 * 1024 * 1024) {
            const std::string line = "<Event start=\"" + std::to_string(made.size() / 7) + "\" length=\"480\"/>\n";
            made.insert(made.end(), line.begin(), line.end());
            for (int i = 0; i < 32; ++i) {
                state = state * 1664525u + 1013904223u;
                // The top three bits give a value from 0 to 7, so this byte stays compressible,
                // and the fixed seed makes the data the same on every run.
                made.push_back(uint8_t(state >> 29));
                made.push_back(uint8_t(i));
            }
        }
        return made;
    }();
    return bytes;
}

IPtr<FCompressionEngine> zlibEngine()
{
    ZLib::registerZLibEngine();
    return IPtr<FCompressionEngine>::adopt(new ZLib::ZLibEngine);
}

// The stream's level 0.6 is zlib's level 5 (the integer part of 0.6 x 9).
constexpr float kStreamLevel = 0.6f;
// Change this together with kStreamLevel, or the ratio compares different amounts of work.
constexpr int kZlibLevel = 5;

void BM_CompressAgainstZlib(benchmark::State& state)
{
    const std::vector<uint8_t>& plain = plainBytes();
    IPtr<FCompressionEngine> engine = zlibEngine();
    // compressBound gives the worst-case size, so compress2 cannot run out of room whatever the
    // data.
    std::vector<uint8_t> reference(compressBound(uLong(plain.size())));
    bool ownFailed = false;
    bool referenceFailed = false;
    bench::compareSideBySide(
        state, 1,
        [&] {
            // The cast only satisfies the constructor's parameter type: these bytes are shared by
            // all passes and must not be written through the stream.
            auto source = IPtr<FMemoryStream>::adopt(
                new FMemoryStream(const_cast<uint8_t*>(plain.data()), int32_t(plain.size())));
            auto target = IPtr<FMemoryStream>::adopt(new FMemoryStream);
            if (!FCompressionStream::compress(*source, *target, engine.get(), kStreamLevel, nullptr))
                ownFailed = true;
            benchmark::DoNotOptimize(target->getData());
        },
        [&] {
            // compress2 reads the capacity from size and overwrites it with the packed length, so
            // it is set afresh in each pass.
            uLongf size = uLongf(reference.size());
            if (compress2(reference.data(), &size, plain.data(), uLong(plain.size()), kZlibLevel) != Z_OK)
                referenceFailed = true;
            benchmark::DoNotOptimize(reference.data());
        });
    if (ownFailed || referenceFailed)
        state.SkipWithError("compression failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
}
BENCHMARK(BM_CompressAgainstZlib)->Unit(benchmark::kMillisecond);

void BM_DecompressAgainstZlib(benchmark::State& state)
{
    const std::vector<uint8_t>& plain = plainBytes();
    IPtr<FCompressionEngine> engine = zlibEngine();
    // zlib packs the input for both sides, so they unpack identical bytes and this benchmark does
    // not depend on the stream's own compressor.
    std::vector<uint8_t> packed(compressBound(uLong(plain.size())));
    uLongf packedSize = uLongf(packed.size());
    if (compress2(packed.data(), &packedSize, plain.data(), uLong(plain.size()), kZlibLevel) != Z_OK) {
        state.SkipWithError("compression failed");
        return;
    }
    std::vector<uint8_t> reference(plain.size());
    // Declared outside the lambda so that the last pass's output survives for the comparison after
    // the timing.
    IPtr<FMemoryStream> target;
    bool ownFailed = false;
    bool referenceFailed = false;
    bench::compareSideBySide(
        state, 1,
        [&] {
            auto source = IPtr<FMemoryStream>::adopt(new FMemoryStream(packed.data(), int32_t(packedSize)));
            target = IPtr<FMemoryStream>::adopt(new FMemoryStream);
            if (!FCompressionStream::decompress(*source, *target, engine.get(), nullptr, 0))
                ownFailed = true;
        },
        [&] {
            uLongf size = uLongf(reference.size());
            if (uncompress(reference.data(), &size, packed.data(), packedSize) != Z_OK || size != plain.size())
                referenceFailed = true;
            benchmark::DoNotOptimize(reference.data());
        });
    // The order matters: the null test guards getSize, and the equal size keeps memcmp within both
    // buffers. Only the stream's last output is compared byte by byte; zlib's is checked by status
    // and length.
    if (ownFailed || referenceFailed || !target || target->getSize() != int64_t(plain.size())
        || std::memcmp(target->getData(), plain.data(), plain.size()) != 0)
        state.SkipWithError("decompression gave other bytes");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
}
BENCHMARK(BM_DecompressAgainstZlib)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
