// Benchmark of filling memory streams: 64 MB written in 4 KB pieces into a fresh stream, beside
// std::vector<char>::insert and std::string::append of the same pieces; and two streams of 32 MB
// each written piece by piece in turn, so that neither block can grow in place at the heap's end,
// beside two vectors filled the same way.
#include "collect/fmemorystream.h"
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Times stream filling against standard containers by handing compareSideBySide two callables that
// copy the same bytes the same number of times. The callables create their containers anew on each
// call and reserve nothing, so growth from empty is part of the measured work. All of them read
// one shared source block, which the benchmarks fetch before the comparison starts.
constexpr int64_t kTotal = int64_t(64) << 20;
// Must divide kTotal, or the loops would write past the total: 67108864 / 4096 gives exactly 16384
// pieces.
constexpr int64_t kPiece = 4096;

const std::vector<char>& piece()
{
    // Built on the first call only, so later calls inside the measured callables merely return the
    // reference.
    static const std::vector<char> bytes = [] {
        std::vector<char> made(static_cast<size_t>(kPiece));
        // The values wrap at 256: index 0 gives 7, index 1 gives 38, and index 9 gives 286, stored
        // as 30.
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = char(i * 31 + 7);
        return made;
    }();
    return bytes;
}

void fillStream()
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    const char* bytes = piece().data();
    // A short write ends the process, so an incomplete fill can't yield a timing.
    for (int64_t written = 0; written < kTotal; written += kPiece)
        if (stream->writeRaw(bytes, kPiece) != kPiece)
            std::abort();
    benchmark::DoNotOptimize(stream->getData());
}

void BM_MemoryStreamWrite4KBPiecesVsVectorInsert(benchmark::State& state)
{
    const std::vector<char>& bytes = piece();
    bench::compareSideBySide(state, 1, fillStream, [&bytes] {
        std::vector<char> vector;
        for (int64_t written = 0; written < kTotal; written += kPiece)
            vector.insert(vector.end(), bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(vector.data());
    });
}
BENCHMARK(BM_MemoryStreamWrite4KBPiecesVsVectorInsert)->Unit(benchmark::kMillisecond);

void BM_MemoryStreamWrite4KBPiecesVsStringAppend(benchmark::State& state)
{
    const std::vector<char>& bytes = piece();
    // Capturing by reference is sound because the block is static and outlives the lambda.
    bench::compareSideBySide(state, 1, fillStream, [&bytes] {
        std::string text;
        for (int64_t written = 0; written < kTotal; written += kPiece)
            text.append(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(text.data());
    });
}
BENCHMARK(BM_MemoryStreamWrite4KBPiecesVsStringAppend)->Unit(benchmark::kMillisecond);

void fillTwoStreams()
{
    IPtr<FMemoryStream> first = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    IPtr<FMemoryStream> second = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    const char* bytes = piece().data();
    // Each round writes one piece to both streams, hence the doubled step: 8192 rounds, 32 MB per
    // stream.
    for (int64_t written = 0; written < kTotal; written += 2 * kPiece)
        if (first->writeRaw(bytes, kPiece) != kPiece || second->writeRaw(bytes, kPiece) != kPiece)
            std::abort();
    benchmark::DoNotOptimize(first->getData());
    benchmark::DoNotOptimize(second->getData());
}

void BM_TwoMemoryStreamsWrittenInTurnVsVectorInsert(benchmark::State& state)
{
    const std::vector<char>& bytes = piece();
    bench::compareSideBySide(state, 1, fillTwoStreams, [&bytes] {
        std::vector<char> first;
        std::vector<char> second;
        // Keep the inserts alternating as in fillTwoStreams; filling one vector after the other
        // would change the heap pattern being compared.
        for (int64_t written = 0; written < kTotal; written += 2 * kPiece) {
            first.insert(first.end(), bytes.begin(), bytes.end());
            second.insert(second.end(), bytes.begin(), bytes.end());
        }
        benchmark::DoNotOptimize(first.data());
        benchmark::DoNotOptimize(second.data());
    });
}
BENCHMARK(BM_TwoMemoryStreamsWrittenInTurnVsVectorInsert)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
