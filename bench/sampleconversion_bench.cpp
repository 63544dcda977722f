// Benchmarks of the sample conversion against libsndfile's own conversion (reading and writing a
// raw in-memory file of the same format) and against a plain memory copy of the float block, in
// the same run: 16-bit, packed 24-bit and float samples in both directions, in the variant the
// processor gets. The counters ns and refNs are per block of kSamples samples.
#include "audio/primitives/intfloatconverter.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include "ratio.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace vorn;

constexpr int32_t kSamples = 4096;

// A memory file for libsndfile's virtual I/O.
struct MemoryFile
{
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;

    static sf_count_t length(void* self) { return sf_count_t(static_cast<MemoryFile*>(self)->bytes.size()); }
    static sf_count_t seek(sf_count_t offset, int whence, void* self)
    {
        auto* f = static_cast<MemoryFile*>(self);
        const sf_count_t base = whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? f->position : sf_count_t(f->bytes.size()));
        f->position = base + offset;
        return f->position;
    }
    static sf_count_t read(void* out, sf_count_t n, void* self)
    {
        auto* f = static_cast<MemoryFile*>(self);
        const sf_count_t available = sf_count_t(f->bytes.size()) - f->position;
        const sf_count_t count = n < available ? n : (available > 0 ? available : 0);
        std::memcpy(out, f->bytes.data() + f->position, size_t(count));
        f->position += count;
        return count;
    }
    static sf_count_t write(const void* in, sf_count_t n, void* self)
    {
        auto* f = static_cast<MemoryFile*>(self);
        if (f->position + n > sf_count_t(f->bytes.size()))
            f->bytes.resize(size_t(f->position + n));
        std::memcpy(f->bytes.data() + f->position, in, size_t(n));
        f->position += n;
        return n;
    }
    static sf_count_t tell(void* self) { return static_cast<MemoryFile*>(self)->position; }
};

SF_VIRTUAL_IO gVirtual = {&MemoryFile::length, &MemoryFile::seek, &MemoryFile::read, &MemoryFile::write,
                          &MemoryFile::tell};

// A raw mono file of the subtype, opened for reading or writing over memory.
class SndFile
{
public:
    SndFile(int subtype, int mode, int32_t bytesPerSample)
    {
        file_.bytes.resize(size_t(kSamples) * size_t(bytesPerSample));
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 1;
        info.format = SF_FORMAT_RAW | subtype;
        handle_ = sf_open_virtual(&gVirtual, mode, &info, &file_);
        // The converter clips, so libsndfile is asked to clip too.
        if (handle_)
            sf_command(handle_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    ~SndFile()
    {
        if (handle_)
            sf_close(handle_);
    }
    SNDFILE* handle() const { return handle_; }
    MemoryFile& memory() { return file_; }

private:
    MemoryFile file_;
    SNDFILE* handle_ = nullptr;
};

std::vector<float> signal()
{
    std::vector<float> samples(kSamples);
    for (int32_t i = 0; i < kSamples; ++i)
        samples[size_t(i)] = float(0.9 * std::sin(0.013 * i) + 0.2 * std::sin(0.37 * i));
    return samples;
}

IntFloatConverter* converter()
{
    if (!gIntFloatConverter)
        installIntFloatConverter();
    return gIntFloatConverter;
}

enum class Format { kInt16, kInt24, kFloat };

int subtypeOf(Format f)
{
    return f == Format::kInt16 ? SF_FORMAT_PCM_16 : (f == Format::kInt24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
}

int32_t bytesOf(Format f)
{
    return f == Format::kInt16 ? 2 : (f == Format::kInt24 ? 3 : 4);
}

// Our reader into floats.
void readOwn(Format f, const uint8_t* in, float* out)
{
    IntFloatConverter* c = converter();
    if (f == Format::kInt16)
        c->readInt16(in, out, kSamples, 1.0f);
    else if (f == Format::kInt24)
        c->readInt24(in, out, kSamples, 1.0f);
    else
        c->readFloat(in, out, kSamples, 1.0f);
}

// Our writer from floats.
void writeOwn(Format f, float* in, uint8_t* out)
{
    IntFloatConverter* c = converter();
    if (f == Format::kInt16)
        c->writeInt16(in, out, kSamples, 1.0f, 0.0f, -1.0f, false);
    else if (f == Format::kInt24)
        c->writeInt24(in, out, kSamples, 1.0f, 0.0f, -1.0f, false);
    else
        c->writeFloatClipped(in, out, kSamples, 1.0f, 0.0f, -1.0f, false);
}

void BM_ReadVsLibsndfile(benchmark::State& state, Format f)
{
    SndFile reference(subtypeOf(f), SFM_READ, bytesOf(f));
    std::vector<float> source = signal();
    std::vector<uint8_t> stored(size_t(kSamples) * size_t(bytesOf(f)));
    writeOwn(f, source.data(), stored.data());
    reference.memory().bytes = stored;
    std::vector<float> out(kSamples);
    if (!reference.handle()) {
        state.SkipWithError("libsndfile could not open the memory file");
        return;
    }
    vorn::bench::compareSideBySide(
        state, 16, [&] { readOwn(f, stored.data(), out.data()); benchmark::DoNotOptimize(out.data()); },
        [&] {
            sf_seek(reference.handle(), 0, SEEK_SET);
            benchmark::DoNotOptimize(sf_read_float(reference.handle(), out.data(), kSamples));
        });
}

void BM_WriteVsLibsndfile(benchmark::State& state, Format f)
{
    SndFile reference(subtypeOf(f), SFM_WRITE, bytesOf(f));
    std::vector<float> source = signal();
    std::vector<uint8_t> stored(size_t(kSamples) * size_t(bytesOf(f)));
    if (!reference.handle()) {
        state.SkipWithError("libsndfile could not open the memory file");
        return;
    }
    vorn::bench::compareSideBySide(
        state, 16, [&] { writeOwn(f, source.data(), stored.data()); benchmark::DoNotOptimize(stored.data()); },
        [&] {
            sf_seek(reference.handle(), 0, SEEK_SET);
            benchmark::DoNotOptimize(sf_write_float(reference.handle(), source.data(), kSamples));
        });
}

// The goal: within 2x of copying the float block.
void BM_ReadVsMemoryCopy(benchmark::State& state, Format f)
{
    std::vector<float> source = signal();
    std::vector<uint8_t> stored(size_t(kSamples) * size_t(bytesOf(f)));
    writeOwn(f, source.data(), stored.data());
    std::vector<float> out(kSamples), copy(kSamples);
    vorn::bench::compareSideBySide(
        state, 16, [&] { readOwn(f, stored.data(), out.data()); benchmark::DoNotOptimize(out.data()); },
        [&] {
            std::memcpy(copy.data(), source.data(), size_t(kSamples) * sizeof(float));
            benchmark::DoNotOptimize(copy.data());
        });
}

void BM_WriteVsMemoryCopy(benchmark::State& state, Format f)
{
    std::vector<float> source = signal();
    std::vector<uint8_t> stored(size_t(kSamples) * size_t(bytesOf(f)));
    std::vector<float> copy(kSamples);
    vorn::bench::compareSideBySide(
        state, 16, [&] { writeOwn(f, source.data(), stored.data()); benchmark::DoNotOptimize(stored.data()); },
        [&] {
            std::memcpy(copy.data(), source.data(), size_t(kSamples) * sizeof(float));
            benchmark::DoNotOptimize(copy.data());
        });
}

BENCHMARK_CAPTURE(BM_ReadVsLibsndfile, Int16, Format::kInt16);
BENCHMARK_CAPTURE(BM_ReadVsLibsndfile, Int24, Format::kInt24);
BENCHMARK_CAPTURE(BM_ReadVsLibsndfile, Float, Format::kFloat);
BENCHMARK_CAPTURE(BM_WriteVsLibsndfile, Int16, Format::kInt16);
BENCHMARK_CAPTURE(BM_WriteVsLibsndfile, Int24, Format::kInt24);
BENCHMARK_CAPTURE(BM_WriteVsLibsndfile, Float, Format::kFloat);
BENCHMARK_CAPTURE(BM_ReadVsMemoryCopy, Int16, Format::kInt16);
BENCHMARK_CAPTURE(BM_ReadVsMemoryCopy, Int24, Format::kInt24);
BENCHMARK_CAPTURE(BM_ReadVsMemoryCopy, Float, Format::kFloat);
BENCHMARK_CAPTURE(BM_WriteVsMemoryCopy, Int16, Format::kInt16);
BENCHMARK_CAPTURE(BM_WriteVsMemoryCopy, Int24, Format::kInt24);
BENCHMARK_CAPTURE(BM_WriteVsMemoryCopy, Float, Format::kFloat);

} // namespace
