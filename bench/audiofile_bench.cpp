// Benchmarks of the audio file reader: ten seconds of stereo 48 kHz read from a file on disk as
// interleaved floats in blocks of 4096 frames (the file opened, its header read, every frame
// converted, the file closed), beside libsndfile opening and reading the same file with
// sf_readf_float; the files are written by libsndfile, 16, 24-bit and float Wave files and a
// 16-bit AIFF file.
#include "audio/primitives/intfloatconverter.h"
#include "audiofile/audioaccessor.h"
#include "audiofile/audiofile.h"
#include "storage/fnpath.h"

#include "ratio.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t kChannels = 2;
constexpr int64_t kFrames = 480000;
constexpr int32_t kBlock = 4096;

enum class Kind { kWave16, kWave24, kWaveFloat, kAiff16 };

int formatOf(Kind kind)
{
    switch (kind) {
    case Kind::kWave16: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case Kind::kWave24: return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    case Kind::kWaveFloat: return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case Kind::kAiff16: return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    }
    return 0;
}

// The file of the kind in the temporary folder, written once and removed at exit.
class TestFile
{
public:
    explicit TestFile(Kind kind)
    {
        const char* folder = std::getenv("TMPDIR");
        path_ = std::string(folder && *folder ? folder : "/tmp") + "/audiofile-bench-" + std::to_string(::getpid()) +
                "-" + std::to_string(int(kind)) + (kind == Kind::kAiff16 ? ".aif" : ".wav");
        std::vector<float> frames(size_t(kFrames) * kChannels);
        for (int64_t n = 0; n < kFrames; ++n)
            for (int32_t c = 0; c < kChannels; ++c)
                frames[size_t(n * kChannels + c)] = float(0.8 * std::sin(0.013 * double(n) + c) + 0.1 * std::sin(0.41 * double(n)));
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = kChannels;
        info.format = formatOf(kind);
        SNDFILE* file = sf_open(path_.c_str(), SFM_WRITE, &info);
        written_ = file && sf_writef_float(file, frames.data(), kFrames) == kFrames;
        if (file)
            sf_close(file);
    }
    ~TestFile() { std::remove(path_.c_str()); }
    TestFile(const TestFile&) = delete;
    TestFile& operator=(const TestFile&) = delete;

    const std::string& path() const { return path_; }
    bool written() const { return written_; }

private:
    std::string path_;
    bool written_ = false;
};

// The file's frames through the audio file and its float reader, up to the limit; the frames
// read, or -1.
int64_t readOwn(const std::string& path, std::vector<float>& block, int64_t limit = kFrames)
{
    auto file = IPtr<AudioFile>::adopt(new AudioFile(FNPath(ConstString(path.c_str()), kFile)));
    auto reader = IPtr<AudioAccessor>::adopt(AudioAccessor::openFloatReader(file.get(), 0));
    if (!reader)
        return -1;
    int64_t total = 0;
    for (int32_t got; total < limit && (got = reader->read(kBlock, block.data())) > 0;)
        total += got;
    return total;
}

int64_t readReference(const std::string& path, std::vector<float>& block, int64_t limit = kFrames)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return -1;
    int64_t total = 0;
    for (sf_count_t got; total < limit && (got = sf_readf_float(file, block.data(), kBlock)) > 0;)
        total += got;
    sf_close(file);
    return total;
}

void BM_ReadFileVsLibsndfile(benchmark::State& state, Kind kind)
{
    // The converter of this processor, as the program installs it at its start.
    if (!gIntFloatConverter)
        installIntFloatConverter();
    const TestFile file(kind);
    std::vector<float> own(size_t(kBlock) * kChannels);
    std::vector<float> reference(own.size());
    if (!file.written()) {
        state.SkipWithError("libsndfile could not write the file");
        return;
    }
    // Both read the same frames: the first blocks agree, and so do the counts.
    if (readOwn(file.path(), own) != kFrames || readReference(file.path(), reference) != kFrames ||
        readOwn(file.path(), own, kBlock) != kBlock || readReference(file.path(), reference, kBlock) != kBlock) {
        state.SkipWithError("a reader did not read every frame");
        return;
    }
    float difference = 0.0f;
    for (size_t i = 0; i < own.size(); ++i)
        difference = std::max(difference, std::fabs(own[i] - reference[i]));
    if (difference > 1e-6f) {
        state.SkipWithError("the readers read other samples");
        return;
    }
    int64_t ownFrames = 0;
    int64_t referenceFrames = 0;
    bench::compareSideBySide(
        state, 1, [&] { ownFrames += readOwn(file.path(), own); },
        [&] { referenceFrames += readReference(file.path(), reference); });
    if (ownFrames != referenceFrames)
        state.SkipWithError("the readers read different frame counts");
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * kChannels * int64_t(sizeof(float)));
}

BENCHMARK_CAPTURE(BM_ReadFileVsLibsndfile, Wave16, Kind::kWave16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadFileVsLibsndfile, Wave24, Kind::kWave24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadFileVsLibsndfile, WaveFloat, Kind::kWaveFloat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadFileVsLibsndfile, Aiff16, Kind::kAiff16)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
