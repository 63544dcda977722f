// Benchmarks of the audio file reader and writer: ten seconds of stereo 48 kHz read from a file on
// disk as interleaved floats in blocks of 4096 frames (the file opened, its header read, every
// frame converted, the file closed), beside libsndfile opening and reading the same file with
// sf_readf_float; the files are written by libsndfile, 16, 24-bit and float Wave files, a 16-bit
// AIFF file and a 24-bit Wave64 file. And the same frames, as stored, written in blocks of 4096
// frames to a new file that replaces the old one when it is closed (header, data, the header
// finished, synchronised, renamed), beside libsndfile writing them with sf_write_raw to a
// temporary file that is synchronised and renamed over the target.
#include "audio/primitives/intfloatconverter.h"
#include "audiofile/audioaccessor.h"
#include "audiofile/audiofile.h"
#include "audiofile/audiofiletypes.h"
#include "audiofile/tests/formatstream.h"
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

enum class Kind { kWave16, kWave24, kWaveFloat, kAiff16, kWave64_24 };

int formatOf(Kind kind)
{
    switch (kind) {
    case Kind::kWave16: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case Kind::kWave24: return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    case Kind::kWaveFloat: return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case Kind::kAiff16: return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    case Kind::kWave64_24: return SF_FORMAT_W64 | SF_FORMAT_PCM_24;
    }
    return 0;
}

const char* extensionOf(Kind kind)
{
    return kind == Kind::kAiff16 ? ".aif" : (kind == Kind::kWave64_24 ? ".w64" : ".wav");
}

// The file of the kind in the temporary folder, written once and removed at exit.
class TestFile
{
public:
    explicit TestFile(Kind kind)
    {
        const char* folder = std::getenv("TMPDIR");
        path_ = std::string(folder && *folder ? folder : "/tmp") + "/audiofile-bench-" + std::to_string(::getpid()) +
                "-" + std::to_string(int(kind)) + extensionOf(kind);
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
BENCHMARK_CAPTURE(BM_ReadFileVsLibsndfile, Wave64_24, Kind::kWave64_24)->Unit(benchmark::kMillisecond);

// The frames of a file as stored (its data chunk's bytes), read by libsndfile; empty when they
// cannot be read.
std::vector<char> storedBytes(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<char> bytes(size_t(kFrames) * size_t(info.channels) * 4);
    const sf_count_t got = sf_read_raw(file, bytes.data(), sf_count_t(bytes.size()));
    sf_close(file);
    bytes.resize(got > 0 ? size_t(got) : 0);
    return bytes;
}

AudioFileFormat storedFormatOf(Kind kind)
{
    AudioFileFormat format;
    format.channels = kChannels;
    format.sampleRate = 48000.0;
    format.sampleFormat = kind == Kind::kWaveFloat ? kSampleFloat : kSampleSigned;
    format.sampleSize = kind == Kind::kWave16 || kind == Kind::kAiff16 ? 16 : (kind == Kind::kWaveFloat ? 32 : 24);
    format.byteOrder = kind == Kind::kAiff16 ? 1 : 0;
    return format;
}

// Writes the stored frames through an audio file of the kind's type at the path; the frames
// written, or -1.
int64_t writeOwn(const std::string& path, Kind kind, const std::vector<char>& bytes)
{
    auto format = IPtr<test::FormatStream>::adopt(new test::FormatStream(storedFormatOf(kind)));
    const FNPath target(ConstString(path.c_str()), kFile);
    auto file = IPtr<AudioFile>::adopt(
        kind == Kind::kWave64_24
            ? AudioFile::createForWriting(target, *format, *AudioFileTypes::getBuiltIn(AudioFileTypes::kWave64))
            : AudioFile::createForWriting(target, *format));
    AudioAccessStream* writer = file ? file->openWriteAccess(0) : nullptr;
    if (!writer)
        return -1;
    const int32_t frameSize = format->getFrameSize();
    const auto frames = int64_t(bytes.size()) / frameSize;
    int64_t total = 0;
    while (total < frames) {
        const auto block = int32_t(std::min<int64_t>(kBlock, frames - total));
        if (writer->write(block, bytes.data() + total * frameSize) != block)
            break;
        total += block;
    }
    const bool closed = writer->close();
    writer->dispose();
    return closed ? total : -1;
}

int64_t writeReference(const std::string& path, Kind kind, const std::vector<char>& bytes)
{
    const std::string temporary = path + ".part";
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = kChannels;
    info.format = formatOf(kind);
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (!file)
        return -1;
    const int32_t frameSize = int32_t(storedFormatOf(kind).getFrameSize());
    const auto frames = int64_t(bytes.size()) / frameSize;
    int64_t total = 0;
    while (total < frames) {
        const int64_t block = std::min<int64_t>(kBlock, frames - total);
        if (sf_write_raw(file, bytes.data() + total * frameSize, block * frameSize) != block * frameSize)
            break;
        total += block;
    }
    sf_write_sync(file);
    sf_close(file);
    return std::rename(temporary.c_str(), path.c_str()) == 0 ? total : -1;
}

void BM_WriteFileVsLibsndfile(benchmark::State& state, Kind kind)
{
    const TestFile file(kind);
    const std::vector<char> bytes = file.written() ? storedBytes(file.path()) : std::vector<char>();
    const int32_t frameSize = storedFormatOf(kind).getFrameSize();
    if (bytes.size() != size_t(kFrames) * size_t(frameSize)) {
        state.SkipWithError("libsndfile could not write and read back the file");
        return;
    }
    const std::string own = file.path() + ".own" + extensionOf(kind);
    const std::string reference = file.path() + ".reference" + extensionOf(kind);
    // Both write files that libsndfile reads back as the same stored frames.
    if (writeOwn(own, kind, bytes) != kFrames || writeReference(reference, kind, bytes) != kFrames ||
        storedBytes(own) != bytes || storedBytes(reference) != bytes) {
        state.SkipWithError("a writer did not write every frame as stored");
        std::remove(own.c_str());
        std::remove(reference.c_str());
        return;
    }
    int64_t ownFrames = 0;
    int64_t referenceFrames = 0;
    bench::compareSideBySide(
        state, 1, [&] { ownFrames += writeOwn(own, kind, bytes); },
        [&] { referenceFrames += writeReference(reference, kind, bytes); });
    if (ownFrames != referenceFrames)
        state.SkipWithError("the writers wrote different frame counts");
    std::remove(own.c_str());
    std::remove(reference.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

BENCHMARK_CAPTURE(BM_WriteFileVsLibsndfile, Wave16, Kind::kWave16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteFileVsLibsndfile, Wave24, Kind::kWave24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteFileVsLibsndfile, WaveFloat, Kind::kWaveFloat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteFileVsLibsndfile, Aiff16, Kind::kAiff16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteFileVsLibsndfile, Wave64_24, Kind::kWave64_24)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
