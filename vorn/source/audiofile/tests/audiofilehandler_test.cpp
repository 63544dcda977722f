// Tests of the Wave, AIFF and Wave64 header handlers and the audio file over them: the written
// layouts, every written format decoded by libsndfile, damaged headers refused, truncated files
// and unfinished recordings read with the frames they hold, headers of other writers read,
// reads that stop at the data, the 32-bit sizes (AIFF's limit, Wave data beyond them) and the
// 64-bit sizes, a writer after a failed write or any failed call on its file, the 64-bit float
// samples read as engine floats,
// the 80-bit sample rate, and the broadcast-wave chunk of Wave and Wave64 files read and written.
#include "audio/speakers/aspeakerarrangement.h"
#include "audiofile/aifffilehandler.h"
#include "audiofile/audioaccessor.h"
#include "audiofile/audiofile.h"
#include "audiofile/audiofiletypes.h"
#include "audiofile/tests/formatstream.h"
#include "audiofile/wave64filehandler.h"
#include "audiofile/wavefilehandler.h"

#include "collect/fattributes.h"
#include "collect/ffiletype.h"

#include "collect/fmemorystream.h"
#include "collect/tests/streamprobe.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "failingcalls.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

enum class Kind
{
    kWave,
    kAiff,
    kWave64,
};

std::unique_ptr<AudioFileHandler> handlerOf(Kind kind, AudioFileFormat& format)
{
    if (kind == Kind::kWave)
        return std::make_unique<WaveFileHandler>(format);
    if (kind == Kind::kWave64)
        return std::make_unique<Wave64FileHandler>(format);
    return std::make_unique<AIFFFileHandler>(format);
}

AudioFileFormat formatOf(int32_t sampleFormat, int32_t bits, int32_t byteOrder, int32_t channels, double rate = 48000.0)
{
    AudioFileFormat format;
    format.channels = channels;
    format.sampleRate = rate;
    format.sampleFormat = sampleFormat;
    format.sampleSize = bits;
    format.byteOrder = byteOrder;
    return format;
}

IPtr<FMemoryStream> streamOf(const Bytes& bytes)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    if (!bytes.empty())
        stream->writeRaw(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    return stream;
}

Bytes bytesOf(FMemoryStream& stream)
{
    return Bytes(stream.getData(), stream.getData() + stream.getSize());
}

// A complete file of the format holding the data, written by the handler.
Bytes writtenFile(Kind kind, AudioFileFormat format, const Bytes& data)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    std::unique_ptr<AudioFileHandler> handler = handlerOf(kind, format);
    EXPECT_TRUE(handler->writeHeader(*stream));
    EXPECT_EQ(stream->writeRaw(data.data(), int64_t(data.size())), int64_t(data.size()));
    EXPECT_TRUE(handler->finishHeader(*stream, int64_t(data.size()) / format.getFrameSize()));
    return bytesOf(*stream);
}

// Bytes that stay well-formed samples of every format (no NaN patterns in float data).
Bytes samplesOf(const AudioFileFormat& format, int64_t frames)
{
    Bytes data(size_t(frames * format.getFrameSize()));
    const int32_t bytes = format.sampleSize / 8;
    for (size_t i = 0; i < data.size() / size_t(bytes); ++i) {
        uint8_t* at = data.data() + i * size_t(bytes);
        if (format.sampleFormat == kSampleFloat) {
            const double value = double(int32_t(i % 2000) - 1000) / 1000.0;
            const float narrow = float(value);
            if (bytes == 4)
                std::memcpy(at, &narrow, 4);
            else
                std::memcpy(at, &value, 8);
            if (format.byteOrder != 0)
                std::reverse(at, at + bytes);
        } else {
            for (int32_t b = 0; b < bytes; ++b)
                at[b] = uint8_t((i * 37 + size_t(b) * 101 + i / 7) & 0xFF);
        }
    }
    return data;
}

// The value libsndfile gives a stored sample when it reads doubles.
double decodedValue(const AudioFileFormat& format, const uint8_t* at)
{
    const int32_t bytes = format.sampleSize / 8;
    uint8_t ordered[8];
    std::memcpy(ordered, at, size_t(bytes));
    if (format.byteOrder != 0)
        std::reverse(ordered, ordered + bytes);
    if (format.sampleFormat == kSampleFloat) {
        if (bytes == 4) {
            float value;
            std::memcpy(&value, ordered, 4);
            return value;
        }
        double value;
        std::memcpy(&value, ordered, 8);
        return value;
    }
    if (format.sampleFormat == kSampleUnsigned8)
        return (double(ordered[0]) - 128.0) / 128.0;
    int64_t value = 0;
    for (int32_t b = bytes - 1; b >= 0; --b)
        value = value * 256 + ordered[b];
    const int64_t range = int64_t(1) << (bytes * 8 - 1);
    if (value >= range)
        value -= 2 * range;
    return double(value) / double(range);
}

bool parses(Kind kind, const Bytes& bytes, AudioFileFormat& format, int64_t* dataOffset = nullptr)
{
    IPtr<FMemoryStream> stream = streamOf(bytes);
    std::unique_ptr<AudioFileHandler> handler = handlerOf(kind, format);
    const bool parsed = handler->parseHeader(*stream);
    if (dataOffset)
        *dataOffset = handler->getDataOffset();
    return parsed;
}

bool parses(Kind kind, const Bytes& bytes)
{
    AudioFileFormat format;
    return parses(kind, bytes, format);
}

void put32(Bytes& bytes, size_t at, uint32_t value, bool bigEndian)
{
    for (int32_t b = 0; b < 4; ++b)
        bytes[at + size_t(b)] = uint8_t(value >> (bigEndian ? 24 - 8 * b : 8 * b));
}

void put16(Bytes& bytes, size_t at, uint32_t value, bool bigEndian)
{
    bytes[at + (bigEndian ? 1 : 0)] = uint8_t(value);
    bytes[at + (bigEndian ? 0 : 1)] = uint8_t(value >> 8);
}

void put64(Bytes& bytes, size_t at, uint64_t value)
{
    for (int32_t b = 0; b < 8; ++b)
        bytes[at + size_t(b)] = uint8_t(value >> (8 * b));
}

uint64_t get64(const Bytes& bytes, size_t at)
{
    uint64_t value = 0;
    for (int32_t b = 7; b >= 0; --b)
        value = value << 8 | bytes[at + size_t(b)];
    return value;
}

uint32_t get32(const Bytes& bytes, size_t at, bool bigEndian)
{
    uint32_t value = 0;
    for (int32_t b = 0; b < 4; ++b)
        value |= uint32_t(bytes[at + size_t(b)]) << (bigEndian ? 24 - 8 * b : 8 * b);
    return value;
}

uint32_t get16(const Bytes& bytes, size_t at)
{
    return uint32_t(bytes[at] | bytes[at + 1] << 8);
}

// The stored frames a reader of the file delivers for one read of that many frames; empty when
// none opens.
Bytes storedFrames(AudioFile& file, int32_t frames)
{
    AudioAccessStream* reader = file.openAccess(0);
    if (!reader)
        return {};
    Bytes got(size_t(frames) * size_t(file.getFrameSize()));
    const int32_t read = reader->read(frames, got.data());
    reader->close();
    reader->dispose();
    got.resize(read > 0 ? size_t(read) * size_t(file.getFrameSize()) : 0);
    return got;
}

bool hasIdentifierAt(const Bytes& bytes, size_t at, const Wave64FileHandler::Identifier& identifier)
{
    return bytes.size() >= at + 16 && std::memcmp(bytes.data() + at, identifier, 16) == 0;
}

// Appends a Wave chunk, or a big-endian AIFF one: identifier, size and body, and a pad byte
// behind an odd body when asked.
void appendChunk(Bytes& file, const char* identifier, const Bytes& body, bool pad = true, bool bigEndian = false)
{
    file.insert(file.end(), identifier, identifier + 4);
    file.resize(file.size() + 4);
    put32(file, file.size() - 4, uint32_t(body.size()), bigEndian);
    file.insert(file.end(), body.begin(), body.end());
    if (pad && (body.size() & 1))
        file.push_back(0);
}

// Appends a Wave64 chunk (its size counts its 24-byte header), padded to 8 bytes.
void appendWave64Chunk(Bytes& file, const uint8_t* identifier, const Bytes& body)
{
    file.insert(file.end(), identifier, identifier + 16);
    file.resize(file.size() + 8);
    put64(file, file.size() - 8, body.size() + 24);
    file.insert(file.end(), body.begin(), body.end());
    file.resize((file.size() + 7) / 8 * 8, 0);
}

// The start of a Wave file: "RIFF", a size put in by finishedWave, "WAVE".
Bytes waveStart()
{
    return {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
}

Bytes finishedWave(Bytes file)
{
    put32(file, 4, uint32_t(file.size() - 8), false);
    return file;
}

// The start of a Wave64 file: the riff chunk, a size put in by finishedWave64, the form type.
Bytes wave64Start()
{
    Bytes file(Wave64FileHandler::kRiff, Wave64FileHandler::kRiff + 16);
    file.resize(24);
    file.insert(file.end(), Wave64FileHandler::kWave, Wave64FileHandler::kWave + 16);
    return file;
}

Bytes finishedWave64(Bytes file)
{
    put64(file, 16, file.size());
    return file;
}

// The body of a format chunk of 16-bit stereo samples at 48 kHz: 4 bytes a frame.
Bytes stereoFormatBody()
{
    Bytes body(16, 0);
    put16(body, 0, 1, false);
    put16(body, 2, 2, false);
    put32(body, 4, 48000, false);
    put32(body, 8, 48000 * 4, false);
    put16(body, 12, 4, false);
    put16(body, 14, 16, false);
    return body;
}

// The body of an extensible format chunk: channels of bits-bit samples at the rate, the mask,
// and the sub-format of the plain tag (1 integer, 3 float).
Bytes extensibleFormatBody(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t mask, uint32_t tag)
{
    const uint32_t blockAlign = channels * (bits / 8);
    Bytes body(40, 0);
    put16(body, 0, 0xFFFE, false);
    put16(body, 2, channels, false);
    put32(body, 4, rate, false);
    put32(body, 8, rate * blockAlign, false);
    put16(body, 12, blockAlign, false);
    put16(body, 14, bits, false);
    put16(body, 16, 22, false);
    put16(body, 18, bits, false);
    put32(body, 20, mask, false);
    put16(body, 24, tag, false);
    std::memcpy(body.data() + 26, AudioFileHandler::kWaveSubFormatTail, 14);
    return body;
}

// The last 14 bytes of the ambisonic B-format sub-formats of the extensible format, whose first
// two bytes hold the plain tag as the other sub-formats' do.
const uint8_t kAmbisonicSubFormatTail[14] = {0x00, 0x00, 0x21, 0x07, 0xD3, 0x11, 0x86,
                                             0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00};

// A broadcast body of size bytes with the description; the rest is zeros.
Bytes broadcastBodyOf(const std::string& description, size_t size)
{
    Bytes body(size, 0);
    std::memcpy(body.data(), description.data(), description.size());
    return body;
}

using test::FormatStream;

class AudioFileHandlerTest : public ::testing::Test
{
protected:
    AudioFileHandlerTest()
    {
        folder = fs::temp_directory_path() / ("audiofilehandler-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~AudioFileHandlerTest() override { fs::remove_all(folder); }

    FNPath pathOf(const std::string& name) const { return FNPath(ConstString((folder / name).string().c_str()), kFile); }

    // Writes the data through an AudioFile of the format, in the type when one is given, with
    // framesPerWrite frames a call (0: all in one); null when it was refused.
    IPtr<AudioFile> writeFile(const std::string& name, const AudioFileFormat& format, const Bytes& data,
                              const FFileType* type = nullptr, int32_t framesPerWrite = 0)
    {
        auto source = IPtr<FormatStream>::adopt(new FormatStream(format));
        auto file = IPtr<AudioFile>::adopt(type ? AudioFile::createForWriting(pathOf(name), *source, *type)
                                                : AudioFile::createForWriting(pathOf(name), *source));
        if (!file)
            return file;
        AudioAccessStream* writer = file->openWriteAccess(AudioStream::kWriteMode);
        EXPECT_NE(writer, nullptr);
        if (!writer)
            return {};
        const auto frames = int32_t(int64_t(data.size()) / format.getFrameSize());
        const int32_t step = framesPerWrite > 0 ? framesPerWrite : frames;
        int32_t at = 0;
        do {
            const int32_t count = std::min(step, frames - at);
            EXPECT_EQ(writer->write(count, data.data() + size_t(at) * size_t(format.getFrameSize())), count);
            at += count;
        } while (at < frames);
        EXPECT_TRUE(writer->close());
        writer->dispose();
        return file;
    }

    void saveBytes(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    fs::path folder;
};

TEST(AudioFileHandler, NewHeadersHaveTheLayoutOfTheirFormat)
{
    const struct
    {
        Kind kind;
        AudioFileFormat format;
        int64_t dataOffset;
        size_t identifierAt;
        const char* identifier;
        uint32_t tagOrSize; // Wave: the format tag; AIFF: the common chunk's size
    } cases[] = {
        {Kind::kWave, formatOf(kSampleSigned, 16, 0, 2), 44, 12, "fmt ", 1},
        {Kind::kWave, formatOf(kSampleUnsigned8, 8, 0, 1), 44, 12, "fmt ", 1},
        {Kind::kWave, formatOf(kSampleFloat, 32, 0, 2), 56, 12, "Fake", 3},
        {Kind::kWave, formatOf(kSampleFloat, 64, 0, 1), 56, 12, "Fake", 3},
        {Kind::kWave, formatOf(kSampleSigned, 24, 0, 2), 44, 12, "fmt ", 1},
        {Kind::kWave, formatOf(kSampleSigned, 24, 0, 1), 44, 12, "fmt ", 1},
        {Kind::kWave, formatOf(kSampleSigned, 32, 0, 1), 68, 12, "fmt ", 0xFFFE},
        {Kind::kWave, formatOf(kSampleSigned, 16, 0, 6), 68, 12, "fmt ", 0xFFFE},
        {Kind::kWave, formatOf(kSampleFloat, 32, 0, 3), 68, 12, "fmt ", 0xFFFE},
        {Kind::kAiff, formatOf(kSampleSigned, 16, 1, 2), 64, 38, "ANNO", 18},
        {Kind::kAiff, formatOf(kSampleSigned, 8, 1, 1), 64, 38, "ANNO", 18},
        {Kind::kAiff, formatOf(kSampleFloat, 32, 1, 2), 80, 38, "fl32", 44},
        {Kind::kAiff, formatOf(kSampleFloat, 64, 1, 2), 80, 38, "fl64", 44},
    };
    for (const auto& c : cases) {
        AudioFileFormat format = c.format;
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        std::unique_ptr<AudioFileHandler> handler = handlerOf(c.kind, format);
        ASSERT_TRUE(handler->writeHeader(*stream)) << c.identifier;
        EXPECT_EQ(handler->getDataOffset(), c.dataOffset) << c.identifier << c.format.sampleSize;
        EXPECT_EQ(stream->getSize(), c.dataOffset);
        EXPECT_EQ(stream->tell(), c.dataOffset);
        const Bytes bytes = bytesOf(*stream);
        ASSERT_GE(bytes.size(), c.identifierAt + 4);
        EXPECT_EQ(std::string(bytes.begin() + long(c.identifierAt), bytes.begin() + long(c.identifierAt) + 4),
                  c.identifier);
        if (c.kind == Kind::kWave) {
            const size_t fmtAt = std::string(bytes.begin() + 12, bytes.begin() + 16) == "fmt " ? 12 : 22;
            EXPECT_EQ(bytes[fmtAt + 8] | bytes[fmtAt + 9] << 8, int32_t(c.tagOrSize)) << c.format.sampleSize;
            EXPECT_EQ(std::string(bytes.end() - 8, bytes.end() - 4), "data");
        } else {
            EXPECT_EQ(uint32_t(bytes[16] << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19]), c.tagOrSize);
            EXPECT_EQ(std::string(bytes.end() - 16, bytes.end() - 12), "SSND");
        }
    }
}

TEST(AudioFileHandler, FormatsWithoutAStoredFormAreRefused)
{
    const struct
    {
        Kind kind;
        AudioFileFormat format;
    } cases[] = {
        {Kind::kWave, formatOf(kSampleSigned, 8, 0, 2)},      {Kind::kWave, formatOf(kSampleSigned, 12, 0, 2)},
        {Kind::kWave, formatOf(kSampleFloat, 16, 0, 2)},      {Kind::kWave, formatOf(kSampleSigned, 16, 1, 2)},
        {Kind::kWave, formatOf(kSampleSigned, 16, 0, 0)},     {Kind::kWave, formatOf(kSampleSigned, 16, 0, 2, 0.0)},
        {Kind::kWave, formatOf(kSampleSigned, 16, 0, 2, 2e7)}, {Kind::kWave, formatOf(kSampleFloat, 64, 0, 8192)},
        {Kind::kAiff, formatOf(kSampleUnsigned8, 8, 1, 1)},   {Kind::kAiff, formatOf(kSampleSigned, 16, 0, 2)},
        {Kind::kAiff, formatOf(kSampleFloat, 24, 1, 2)},      {Kind::kAiff, formatOf(kSampleSigned, 16, 1, 40000)},
        {Kind::kAiff, formatOf(kSampleSigned, 16, 1, 2, NAN)},
    };
    for (const auto& c : cases) {
        AudioFileFormat format = c.format;
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        std::unique_ptr<AudioFileHandler> handler = handlerOf(c.kind, format);
        EXPECT_FALSE(handler->canWrite()) << c.format.sampleFormat << "/" << c.format.sampleSize << "/" << c.format.channels;
        EXPECT_FALSE(handler->writeHeader(*stream));
        EXPECT_EQ(stream->getSize(), 0);
    }
}

TEST(AudioFileHandler, WrittenHeadersReadBackWithTheirFormatAndData)
{
    const struct
    {
        Kind kind;
        AudioFileFormat format;
    } cases[] = {
        {Kind::kWave, formatOf(kSampleUnsigned8, 8, 0, 1, 8000.0)}, {Kind::kWave, formatOf(kSampleSigned, 16, 0, 2)},
        {Kind::kWave, formatOf(kSampleSigned, 24, 0, 5)},           {Kind::kWave, formatOf(kSampleFloat, 64, 0, 2)},
        {Kind::kAiff, formatOf(kSampleSigned, 8, 1, 3, 22050.5)},   {Kind::kAiff, formatOf(kSampleSigned, 24, 1, 1)},
        {Kind::kAiff, formatOf(kSampleFloat, 32, 1, 2, 96000.0)},   {Kind::kAiff, formatOf(kSampleFloat, 64, 1, 1)},
        {Kind::kWave64, formatOf(kSampleUnsigned8, 8, 0, 1, 8000.0)}, {Kind::kWave64, formatOf(kSampleSigned, 24, 0, 2)},
        {Kind::kWave64, formatOf(kSampleSigned, 32, 0, 6)},           {Kind::kWave64, formatOf(kSampleFloat, 64, 0, 2)},
    };
    for (const auto& c : cases) {
        // An odd frame count of 8-bit mono data leaves a pad byte behind the data.
        const Bytes data = samplesOf(c.format, 301);
        const Bytes file = writtenFile(c.kind, c.format, data);
        AudioFileFormat read;
        int64_t dataOffset = 0;
        ASSERT_TRUE(parses(c.kind, file, read, &dataOffset)) << c.format.sampleSize;
        EXPECT_EQ(read.channels, c.format.channels);
        EXPECT_EQ(read.sampleRate, c.format.sampleRate);
        EXPECT_EQ(read.sampleFormat, c.format.sampleFormat);
        EXPECT_EQ(read.sampleSize, c.format.sampleSize);
        EXPECT_EQ(read.byteOrder, c.format.byteOrder);
        EXPECT_EQ(read.frames, 301);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + long(dataOffset)));
        if (c.kind == Kind::kWave64) {
            // The data ends the file, unpadded; the riff size counts the whole file, the data
            // chunk's size its header and the data.
            EXPECT_EQ(file.size(), size_t(dataOffset) + data.size());
            EXPECT_EQ(get64(file, 16), file.size());
            EXPECT_EQ(get64(file, size_t(dataOffset) - 8), data.size() + 24);
            continue;
        }
        EXPECT_EQ(file.size(), size_t(dataOffset) + data.size() + (data.size() & 1));
        // The outer size counts everything behind its field, the pad byte included.
        const bool big = c.kind == Kind::kAiff;
        const uint32_t outer = big ? uint32_t(file[4] << 24 | file[5] << 16 | file[6] << 8 | file[7])
                                   : uint32_t(file[4] | file[5] << 8 | file[6] << 16 | file[7] << 24);
        EXPECT_EQ(outer, file.size() - 8);
    }
}

TEST_F(AudioFileHandlerTest, LibsndfileDecodesEveryWrittenFormat)
{
    const struct
    {
        AudioFileFormat format;
        int32_t container;
        int32_t subtype;
    } cases[] = {
        {formatOf(kSampleUnsigned8, 8, 0, 1), SF_FORMAT_W64, SF_FORMAT_PCM_U8},
        {formatOf(kSampleSigned, 16, 0, 2), SF_FORMAT_W64, SF_FORMAT_PCM_16},
        {formatOf(kSampleSigned, 24, 0, 6), SF_FORMAT_W64, SF_FORMAT_PCM_24},
        {formatOf(kSampleSigned, 32, 0, 1), SF_FORMAT_W64, SF_FORMAT_PCM_32},
        // libsndfile reads every extensible Wave64 format as integer samples: float samples of
        // three or more channels are left out.
        {formatOf(kSampleFloat, 32, 0, 2), SF_FORMAT_W64, SF_FORMAT_FLOAT},
        {formatOf(kSampleSigned, 32, 0, 3), SF_FORMAT_W64, SF_FORMAT_PCM_32},
        {formatOf(kSampleFloat, 64, 0, 2), SF_FORMAT_W64, SF_FORMAT_DOUBLE},
        {formatOf(kSampleUnsigned8, 8, 0, 2), SF_FORMAT_WAV, SF_FORMAT_PCM_U8},
        {formatOf(kSampleSigned, 16, 0, 1), SF_FORMAT_WAV, SF_FORMAT_PCM_16},
        {formatOf(kSampleSigned, 16, 0, 6), SF_FORMAT_WAVEX, SF_FORMAT_PCM_16},
        {formatOf(kSampleSigned, 24, 0, 2), SF_FORMAT_WAV, SF_FORMAT_PCM_24},
        {formatOf(kSampleSigned, 32, 0, 2), SF_FORMAT_WAVEX, SF_FORMAT_PCM_32},
        {formatOf(kSampleFloat, 32, 0, 2), SF_FORMAT_WAV, SF_FORMAT_FLOAT},
        {formatOf(kSampleFloat, 64, 0, 1), SF_FORMAT_WAV, SF_FORMAT_DOUBLE},
        {formatOf(kSampleFloat, 32, 0, 4), SF_FORMAT_WAVEX, SF_FORMAT_FLOAT},
        {formatOf(kSampleSigned, 8, 1, 1), SF_FORMAT_AIFF, SF_FORMAT_PCM_S8},
        {formatOf(kSampleSigned, 16, 1, 2), SF_FORMAT_AIFF, SF_FORMAT_PCM_16},
        {formatOf(kSampleSigned, 24, 1, 3), SF_FORMAT_AIFF, SF_FORMAT_PCM_24},
        {formatOf(kSampleSigned, 32, 1, 2), SF_FORMAT_AIFF, SF_FORMAT_PCM_32},
        {formatOf(kSampleFloat, 32, 1, 2), SF_FORMAT_AIFF, SF_FORMAT_FLOAT},
        {formatOf(kSampleFloat, 64, 1, 1), SF_FORMAT_AIFF, SF_FORMAT_DOUBLE},
    };
    int32_t n = 0;
    for (const auto& c : cases) {
        const bool wave64 = c.container == SF_FORMAT_W64;
        const std::string name = "decoded" + std::to_string(n++) + (wave64 ? ".w64" : c.format.byteOrder ? ".aif" : ".wav");
        const int64_t frames = 1001;
        const Bytes data = samplesOf(c.format, frames);
        const FFileType* type = wave64 ? AudioFileTypes::getBuiltIn(AudioFileTypes::kWave64) : nullptr;
        ASSERT_NE(writeFile(name, c.format, data, type).get(), nullptr) << name;
        SF_INFO info{};
        SNDFILE* file = sf_open((folder / name).string().c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << name << ": " << sf_strerror(nullptr);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.container) << name;
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, c.subtype) << name;
        EXPECT_EQ(info.channels, c.format.channels);
        EXPECT_EQ(info.samplerate, 48000);
        EXPECT_EQ(info.frames, frames);
        std::vector<double> decoded(size_t(frames * c.format.channels));
        sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
        EXPECT_EQ(sf_readf_double(file, decoded.data(), frames), frames);
        sf_close(file);
        const int32_t bytes = c.format.sampleSize / 8;
        int32_t wrong = 0;
        for (size_t i = 0; i < decoded.size(); ++i)
            wrong += std::fabs(decoded[i] - decodedValue(c.format, data.data() + i * size_t(bytes))) > 1e-9 ? 1 : 0;
        EXPECT_EQ(wrong, 0) << name;
    }
}

TEST_F(AudioFileHandlerTest, TheChannelMaskIsTheStreamsSpeakers)
{
    const struct
    {
        int32_t channels;
        uint32_t mask;
    } cases[] = {{1, 0x1}, {2, 0x3}, {6, 0x3F}, {8, 0xFF}, {3, 0x7}};
    for (const auto& c : cases) {
        const std::string name = "mask" + std::to_string(c.channels) + ".wav";
        // 32-bit integers are written extensible whatever the channel count.
        const AudioFileFormat format = formatOf(kSampleSigned, 32, 0, c.channels);
        ASSERT_NE(writeFile(name, format, samplesOf(format, 10)).get(), nullptr);
        std::ifstream in(folder / name, std::ios::binary);
        Bytes head(48);
        in.read(reinterpret_cast<char*>(head.data()), 48);
        EXPECT_EQ(uint32_t(head[40] | head[41] << 8 | head[42] << 16 | head[43] << 24), c.mask) << c.channels;
    }
}

// Files of other writers keep 24-bit stereo samples in the extensible format.
TEST(AudioFileHandler, AnExtensible24BitStereoFileIsRead)
{
    Bytes file = waveStart();
    appendChunk(file, "fmt ", extensibleFormatBody(2, 48000, 24, 0x3, 1));
    appendChunk(file, "data", Bytes(6 * 4, 0x11));
    AudioFileFormat read;
    int64_t dataOffset = 0;
    ASSERT_TRUE(parses(Kind::kWave, finishedWave(file), read, &dataOffset));
    EXPECT_EQ(read.channels, 2);
    EXPECT_EQ(read.sampleSize, 24);
    EXPECT_EQ(read.sampleFormat, kSampleSigned);
    EXPECT_EQ(read.frames, 4);
    EXPECT_EQ(read.channelMask, 0x3u);
    EXPECT_EQ(dataOffset, 68);
}

TEST_F(AudioFileHandlerTest, AReadFileHasTheSpeakersItsChannelMaskNames)
{
    const struct
    {
        bool wave64;
        int32_t channels;
        uint32_t written; // the mask in the file, put over the written one
        uint32_t speakers; // the mask of the arrangement read, 0 for the channel count's
    } cases[] = {
        {false, 3, 0x7, 0x7},    {true, 3, 0x7, 0x7},     {false, 4, 0x33, 0x33},  {false, 3, 0x103, 0x103},
        {false, 5, 0x2F, 0x10F}, {false, 5, 0x1F, 0x10F}, {true, 5, 0x2F, 0x2F},   {true, 5, 0x1F, 0x1F},
        {false, 3, 0x3, 0},      {true, 4, 0x7, 0},
    };
    int32_t n = 0;
    for (const auto& c : cases) {
        const std::string name = "speakers" + std::to_string(n++) + (c.wave64 ? ".w64" : ".wav");
        SCOPED_TRACE(name);
        AudioFileFormat format = formatOf(kSampleSigned, 16, 0, c.channels);
        format.channelMask = c.written;
        const FFileType* type = c.wave64 ? AudioFileTypes::getBuiltIn(AudioFileTypes::kWave64) : nullptr;
        ASSERT_NE(writeFile(name, format, samplesOf(format, 10), type).get(), nullptr);
        {
            std::fstream file(folder / name, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(c.wave64 ? 84 : 40);
            const uint8_t mask[4] = {uint8_t(c.written), uint8_t(c.written >> 8), uint8_t(c.written >> 16),
                                     uint8_t(c.written >> 24)};
            file.write(reinterpret_cast<const char*>(mask), 4);
        }
        auto read = IPtr<AudioFile>::adopt(new AudioFile(pathOf(name)));
        ASSERT_TRUE(read->isValid());
        // Without a mask, the speakers of the channel count.
        AudioFileFormat named = format;
        named.channelMask = c.speakers;
        ASpeakerArrangement expected;
        IPtr<FormatStream>::adopt(new FormatStream(named))->getSpeakerArrangement(expected);
        ASpeakerArrangement speakers;
        EXPECT_TRUE(read->getSpeakerArrangement(speakers));
        EXPECT_EQ(speakers.countSpeakers(), c.channels);
        for (int32_t i = 0; i < expected.countSpeakers(); ++i)
            EXPECT_EQ(speakers.getSpeakerType(i), expected.getSpeakerType(i)) << i;
    }
}

// A file cut short inside its data holds the whole frames left; one cut inside its header is
// refused.
TEST(AudioFileHandler, ATruncatedFileHoldsTheFramesLeft)
{
    for (Kind kind : {Kind::kWave, Kind::kAiff, Kind::kWave64}) {
        const AudioFileFormat format = formatOf(kSampleSigned, 16, kind == Kind::kAiff ? 1 : 0, 2);
        const Bytes file = writtenFile(kind, format, samplesOf(format, 50));
        AudioFileFormat whole;
        int64_t dataOffset = 0;
        ASSERT_TRUE(parses(kind, file, whole, &dataOffset));
        for (size_t length = 0; length < file.size(); ++length) {
            AudioFileFormat read;
            const bool parsed = parses(kind, Bytes(file.begin(), file.begin() + long(length)), read);
            if (int64_t(length) < dataOffset) {
                EXPECT_FALSE(parsed) << length;
                continue;
            }
            ASSERT_TRUE(parsed) << length;
            EXPECT_EQ(read.frames, (int64_t(length) - dataOffset) / 4) << length;
        }
    }
}

// Sizes that cannot count the frames behind the header (the outer size, a data size past the
// end or, with nothing behind the data, a data size of 0) are taken from the file's length.
TEST(AudioFileHandler, FrameCountsTheSizesCannotGiveComeFromTheFileLength)
{
    const AudioFileFormat format = formatOf(kSampleSigned, 16, 0, 2);
    const AudioFileFormat aiffFormat = formatOf(kSampleSigned, 16, 1, 2);
    // Wave: the outer size at 4, the data size at 40. Wave64: the riff size at 16, the data
    // size at 256. AIFF: the outer size at 4, the frame count at 22, the sound chunk's size at
    // 52, its data at 64.
    const struct
    {
        const char* what;
        Kind kind;
        void (*damage)(Bytes&);
        int64_t frames;
    } cases[] = {
        {"outer size past the end", Kind::kWave, [](Bytes& b) { put32(b, 4, uint32_t(b.size()), false); }, 20},
        {"outer size below the form type", Kind::kWave, [](Bytes& b) { put32(b, 4, 3, false); }, 20},
        {"data past the end by a byte", Kind::kWave, [](Bytes& b) { put32(b, 40, 81, false); }, 20},
        {"data past the end", Kind::kWave, [](Bytes& b) { put32(b, 40, 0x7FFFFFF0, false); }, 20},
        {"data shorter than the file", Kind::kWave, [](Bytes& b) { put32(b, 40, 40, false); }, 10},
        {"no data size", Kind::kWave, [](Bytes& b) { put32(b, 40, 0, false); }, 20},
        {"finished with no frames, a known chunk behind", Kind::kWave,
         [](Bytes& b) {
             b.resize(44);
             put32(b, 40, 0, false);
             appendChunk(b, "cue ", Bytes(4, 0));
         },
         0},
        {"less than a frame of data, then garbage with a known chunk", Kind::kWave,
         [](Bytes& b) {
             b.resize(44);
             put32(b, 40, 2, false);
             b.insert(b.end(), {1, 2});
             appendChunk(b, "cue ", Bytes(4, 0));
             for (int i = 0; i < 20; ++i)
                 appendChunk(b, "abcd", Bytes());
         },
         (44 + 2 + 12 + 20 * 8 - 44) / 4},
        {"riff size below the form type", Kind::kWave64, [](Bytes& b) { put64(b, 16, 39); }, 20},
        {"riff size past the end", Kind::kWave64, [](Bytes& b) { put64(b, 16, b.size() + 8); }, 20},
        {"riff size beyond 63 bits", Kind::kWave64, [](Bytes& b) { put64(b, 16, ~uint64_t(0)); }, 20},
        {"data past the end by a byte", Kind::kWave64, [](Bytes& b) { put64(b, 256, 24 + 81); }, 20},
        {"data past the end", Kind::kWave64, [](Bytes& b) { put64(b, 256, uint64_t(1) << 40); }, 20},
        {"data size beyond 63 bits", Kind::kWave64, [](Bytes& b) { put64(b, 256, ~uint64_t(0)); }, 20},
        {"data shorter than the file", Kind::kWave64, [](Bytes& b) { put64(b, 256, 24 + 40); }, 10},
        {"data size below its header", Kind::kWave64, [](Bytes& b) { put64(b, 256, 20); }, 20},
        {"data size of its header alone, frames behind", Kind::kWave64, [](Bytes& b) { put64(b, 256, 24); }, 20},
        {"data size of its header alone, silent frames behind", Kind::kWave64,
         [](Bytes& b) {
             std::fill(b.begin() + 264, b.end(), uint8_t(0));
             put64(b, 256, 24);
         },
         20},
        {"finished with no frames, a chunk behind", Kind::kWave64,
         [](Bytes& b) {
             b.resize(264);
             put64(b, 256, 24);
             appendWave64Chunk(b, Wave64FileHandler::kMarker, Bytes(4, 0));
         },
         0},
        {"outer size past the end", Kind::kAiff, [](Bytes& b) { put32(b, 4, uint32_t(b.size()), true); }, 20},
        {"no outer size", Kind::kAiff, [](Bytes& b) { put32(b, 4, 0, true); }, 20},
        {"more frames than the sound chunk holds", Kind::kAiff, [](Bytes& b) { put32(b, 22, 21, true); }, 20},
        {"sound chunk past the end", Kind::kAiff, [](Bytes& b) { put32(b, 52, 0x7FFFFFF0, true); }, 20},
        {"sound chunk shorter than the file", Kind::kAiff, [](Bytes& b) { put32(b, 52, 8 + 40, true); }, 10},
        {"no sound size, no frame count", Kind::kAiff,
         [](Bytes& b) {
             put32(b, 52, 0, true);
             put32(b, 22, 0, true);
         },
         20},
        {"finished with no frames, a chunk behind", Kind::kAiff,
         [](Bytes& b) {
             b.resize(64);
             put32(b, 22, 0, true);
             put32(b, 52, 8, true);
             b.insert(b.end(), {'C', 'O', 'M', 'T', 0, 0, 0, 2, 0, 0});
         },
         0},
        {"finished with no frames, another writer's odd chunk and its pad byte behind", Kind::kAiff,
         [](Bytes& b) {
             b.resize(64);
             put32(b, 22, 0, true);
             put32(b, 52, 8, true);
             b.insert(b.end(), {'I', 'D', '3', ' ', 0, 0, 0, 3, 0x55, 0x55, 0x55, 0});
         },
         0},
        {"finished with no frames, another writer's odd chunk without its pad byte behind", Kind::kAiff,
         [](Bytes& b) {
             b.resize(64);
             put32(b, 22, 0, true);
             put32(b, 52, 8, true);
             b.insert(b.end(), {'I', 'D', '3', ' ', 0, 0, 0, 3, 0x55, 0x55, 0x55});
         },
         0},
        {"finished with no frames, another writer's chunk behind", Kind::kAiff,
         [](Bytes& b) {
             b.resize(64);
             put32(b, 22, 0, true);
             put32(b, 52, 8, true);
             b.insert(b.end(), {'I', 'D', '3', ' ', 0, 0, 0, 100});
             b.insert(b.end(), 100, uint8_t(0x55));
         },
         0},
        {"no frames, a chunk of the form behind, then garbage", Kind::kAiff,
         [](Bytes& b) {
             b.resize(64);
             put32(b, 22, 0, true);
             put32(b, 52, 8, true);
             b.insert(b.end(), {'C', 'O', 'M', 'T', 0, 0, 0, 2, 0, 0});
             for (int i = 0; i < 20; ++i)
                 b.insert(b.end(), {'a', 'b', 'c', 'd', 0, 0, 0, 0});
         },
         (10 + 20 * 8) / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AudioFileFormat& written = c.kind == Kind::kAiff ? aiffFormat : format;
        Bytes file = writtenFile(c.kind, written, samplesOf(written, 20));
        c.damage(file);
        AudioFileFormat read;
        int64_t dataOffset = 0;
        ASSERT_TRUE(parses(c.kind, file, read, &dataOffset));
        EXPECT_EQ(read.frames, c.frames);
        EXPECT_EQ(dataOffset, c.kind == Kind::kWave ? 44 : c.kind == Kind::kAiff ? 64 : 264);
    }
    {
        // A sound offset of one byte leaves room for one frame less.
        Bytes shifted = writtenFile(Kind::kAiff, aiffFormat, samplesOf(aiffFormat, 20));
        put32(shifted, 56, 1, true);
        AudioFileFormat read;
        int64_t dataOffset = 0;
        ASSERT_TRUE(parses(Kind::kAiff, shifted, read, &dataOffset));
        EXPECT_EQ(read.frames, 19);
        EXPECT_EQ(dataOffset, 65);
    }

    // A recording whose header was never finished: the header as written at its start, the
    // frames behind it.
    for (Kind kind : {Kind::kWave, Kind::kWave64, Kind::kAiff}) {
        AudioFileFormat written = kind == Kind::kAiff ? aiffFormat : format;
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        std::unique_ptr<AudioFileHandler> handler = handlerOf(kind, written);
        ASSERT_TRUE(handler->writeHeader(*stream));
        const Bytes frames = samplesOf(format, 1000);
        ASSERT_EQ(stream->writeRaw(frames.data(), int64_t(frames.size())), int64_t(frames.size()));
        AudioFileFormat read;
        ASSERT_TRUE(parses(kind, bytesOf(*stream), read));
        EXPECT_EQ(read.frames, 1000);
    }
}

TEST(AudioFileHandler, DamagedHeadersAreRefused)
{
    const AudioFileFormat waveFormat = formatOf(kSampleSigned, 16, 0, 2);
    const AudioFileFormat aiffFormat = formatOf(kSampleSigned, 16, 1, 2);
    const Bytes wave = writtenFile(Kind::kWave, waveFormat, samplesOf(waveFormat, 20));
    const Bytes aiff = writtenFile(Kind::kAiff, aiffFormat, samplesOf(aiffFormat, 20));
    const Bytes wave64 = writtenFile(Kind::kWave64, waveFormat, samplesOf(waveFormat, 20));
    // Wave: "fmt " at 12 (body at 20), "data" at 36. AIFF: "COMM" at 12 (body at 20), "SSND" at
    // 48 (body at 56). Wave64: the riff size at 16, the format chunk at 40 (its size at 56, body
    // at 64), the marker chunk at 80 (its size at 96), the data chunk at 240 (its size at 256).
    const struct
    {
        const char* what;
        Kind kind;
        void (*damage)(Bytes&);
    } cases[] = {
        {"outer identifier", Kind::kWave, [](Bytes& b) { b[0] = 'X'; }},
        {"form type", Kind::kWave, [](Bytes& b) { b[8] = 'X'; }},
        {"zero channels", Kind::kWave, [](Bytes& b) { put16(b, 22, 0, false); }},
        {"zero rate", Kind::kWave, [](Bytes& b) { put32(b, 24, 0, false); }},
        {"absurd rate", Kind::kWave, [](Bytes& b) { put32(b, 24, 0xFFFFFFFF, false); }},
        {"zero bits", Kind::kWave, [](Bytes& b) { put16(b, 34, 0, false); }},
        {"too many bits", Kind::kWave, [](Bytes& b) { put16(b, 34, 40, false); }},
        {"unknown tag", Kind::kWave, [](Bytes& b) { put16(b, 20, 2, false); }},
        {"block align below a frame", Kind::kWave, [](Bytes& b) { put16(b, 32, 2, false); }},
        {"float of 16 bits", Kind::kWave, [](Bytes& b) { put16(b, 20, 3, false); }},
        {"format chunk too short", Kind::kWave, [](Bytes& b) { put32(b, 16, 14, false); }},
        {"format chunk past the end", Kind::kWave, [](Bytes& b) { put32(b, 16, 0x7FFFFFF0, false); }},
        {"no data chunk", Kind::kWave, [](Bytes& b) { std::memcpy(&b[36], "datx", 4); }},
        {"no format chunk", Kind::kWave, [](Bytes& b) { std::memcpy(&b[12], "fmtx", 4); }},
        {"outer identifier", Kind::kAiff, [](Bytes& b) { b[0] = 'X'; }},
        {"form type", Kind::kAiff, [](Bytes& b) { b[11] = 'X'; }},
        {"zero channels", Kind::kAiff, [](Bytes& b) { put16(b, 20, 0, true); }},
        {"negative channels", Kind::kAiff, [](Bytes& b) { put16(b, 20, 0xFFFE, true); }},
        {"zero bits", Kind::kAiff, [](Bytes& b) { put16(b, 26, 0, true); }},
        {"too many bits", Kind::kAiff, [](Bytes& b) { put16(b, 26, 33, true); }},
        {"zero rate", Kind::kAiff, [](Bytes& b) { std::fill(b.begin() + 28, b.begin() + 38, 0); }},
        {"negative rate", Kind::kAiff, [](Bytes& b) { b[28] |= 0x80; }},
        {"infinite rate", Kind::kAiff, [](Bytes& b) { put16(b, 28, 0x7FFF, true); }},
        {"absurd rate", Kind::kAiff, [](Bytes& b) { put16(b, 28, 0x4100, true); }},
        {"common chunk too short", Kind::kAiff, [](Bytes& b) { put32(b, 16, 17, true); }},
        {"common chunk past the end", Kind::kAiff, [](Bytes& b) { put32(b, 16, 0xFFFFFF00, true); }},
        {"sound offset past the chunk", Kind::kAiff, [](Bytes& b) { put32(b, 56, 81, true); }},
        {"sound offset past the end", Kind::kAiff,
         [](Bytes& b) {
             put32(b, 52, 0, true);
             put32(b, 56, 81, true);
         }},
        {"sound chunk too short", Kind::kAiff, [](Bytes& b) { put32(b, 52, 7, true); }},
        {"no sound chunk", Kind::kAiff, [](Bytes& b) { std::memcpy(&b[48], "SSNX", 4); }},
        {"no common chunk", Kind::kAiff, [](Bytes& b) { std::memcpy(&b[12], "COMX", 4); }},
        {"riff identifier", Kind::kWave64, [](Bytes& b) { b[15] ^= 1; }},
        {"form type", Kind::kWave64, [](Bytes& b) { b[24] ^= 1; }},
        {"zero channels", Kind::kWave64, [](Bytes& b) { put16(b, 66, 0, false); }},
        {"zero rate", Kind::kWave64, [](Bytes& b) { put32(b, 68, 0, false); }},
        {"unknown tag", Kind::kWave64, [](Bytes& b) { put16(b, 64, 2, false); }},
        {"block align below a frame", Kind::kWave64, [](Bytes& b) { put16(b, 76, 3, false); }},
        {"format size below its header", Kind::kWave64, [](Bytes& b) { put64(b, 56, 23); }},
        {"format size zero", Kind::kWave64, [](Bytes& b) { put64(b, 56, 0); }},
        {"format chunk too short", Kind::kWave64, [](Bytes& b) { put64(b, 56, 24 + 14); }},
        {"format chunk past the end", Kind::kWave64, [](Bytes& b) { put64(b, 56, uint64_t(1) << 40); }},
        {"format chunk beyond 63 bits", Kind::kWave64, [](Bytes& b) { put64(b, 56, ~uint64_t(0) - 7); }},
        {"marker chunk past the end", Kind::kWave64, [](Bytes& b) { put64(b, 96, b.size()); }},
        {"no data chunk", Kind::kWave64, [](Bytes& b) { b[240] ^= 1; }},
        {"no format chunk", Kind::kWave64, [](Bytes& b) { b[40] ^= 1; }},
    };
    const char* const names[] = {"Wave: ", "AIFF: ", "Wave64: "};
    for (const auto& c : cases) {
        Bytes damaged = c.kind == Kind::kWave ? wave : c.kind == Kind::kAiff ? aiff : wave64;
        c.damage(damaged);
        EXPECT_FALSE(parses(c.kind, damaged)) << names[int32_t(c.kind)] << c.what;
    }
    // A file of the one kind is no file of another.
    for (Kind kind : {Kind::kWave, Kind::kAiff, Kind::kWave64})
        for (const Bytes* file : {&wave, &aiff, &wave64})
            EXPECT_EQ(parses(kind, *file), file == (kind == Kind::kWave ? &wave : kind == Kind::kAiff ? &aiff : &wave64))
                << names[int32_t(kind)] << (file == &wave ? "wave" : file == &aiff ? "aiff" : "wave64");
}

TEST(AudioFileHandler, HeadersOfOtherWritersAreRead)
{
    // A Wave file with an odd-sized chunk (and its pad byte) before the format chunk, the data
    // before the format, and a chunk behind the data; the extensible format with a float
    // sub-format.
    Bytes wave = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0,
                  'd', 'a', 't', 'a', 8, 0, 0, 0};
    for (int32_t i = 0; i < 8; ++i)
        wave.push_back(uint8_t(i));
    const uint8_t extensible[] = {'f', 'm', 't', ' ', 40, 0, 0, 0, 0xFE, 0xFF, 1, 0, 0x44, 0xAC, 0, 0, 0, 0, 0, 0, 8, 0,
                                  64, 0, 22, 0, 64, 0, 4, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38,
                                  0x9B, 0x71};
    wave.insert(wave.end(), std::begin(extensible), std::end(extensible));
    const uint8_t trailing[] = {'c', 'u', 'e', ' ', 4, 0, 0, 0, 0, 0, 0, 0};
    wave.insert(wave.end(), std::begin(trailing), std::end(trailing));
    put32(wave, 4, uint32_t(wave.size() - 8), false);
    AudioFileFormat read;
    int64_t dataOffset = 0;
    ASSERT_TRUE(parses(Kind::kWave, wave, read, &dataOffset));
    EXPECT_EQ(read.sampleFormat, kSampleFloat);
    EXPECT_EQ(read.sampleSize, 64);
    EXPECT_EQ(read.channels, 1);
    EXPECT_EQ(read.sampleRate, 44100.0);
    EXPECT_EQ(read.frames, 1);
    EXPECT_EQ(dataOffset, 32);

    // AIFC compression types decide the stored samples; an unknown type is refused, and a type
    // whose frames the sound chunk cannot all hold keeps those it holds. The two plain integer
    // types take the width the common chunk gives (other writers store 8, 24 and 32-bit samples
    // so), 16 bits where it gives none they can hold.
    const struct
    {
        const char* type;
        int32_t writtenBits;
        int32_t commonBits;
        int32_t sampleFormat; // -1: refused
        int32_t bits;
        int32_t byteOrder;
        int64_t frames;
    } compressions[] = {{"NONE", 32, 20, kSampleSigned, 24, 1, 16}, {"twos", 32, 16, kSampleSigned, 16, 1, 16},
                        {"sowt", 32, 16, kSampleSigned, 16, 0, 16}, {"in24", 32, 16, kSampleSigned, 24, 1, 16},
                        {"in32", 32, 32, kSampleSigned, 32, 1, 16}, {"FL32", 32, 32, kSampleFloat, 32, 1, 16},
                        {"FL64", 64, 64, kSampleFloat, 64, 1, 16},  {"fl64", 32, 64, kSampleFloat, 64, 1, 8},
                        {"sowt", 32, 24, kSampleSigned, 24, 0, 16}, {"sowt", 32, 32, kSampleSigned, 32, 0, 16},
                        {"sowt", 32, 20, kSampleSigned, 24, 0, 16}, {"twos", 32, 24, kSampleSigned, 24, 1, 16},
                        {"twos", 32, 8, kSampleSigned, 8, 1, 16},   {"twos", 32, 0, kSampleSigned, 16, 1, 16},
                        {"sowt", 32, 40, kSampleSigned, 16, 0, 16}, {"ulaw", 32, 16, -1, 0, 0, 0}};
    for (const auto& c : compressions) {
        const AudioFileFormat stored = formatOf(kSampleFloat, c.writtenBits, 1, 1);
        Bytes aifc = writtenFile(Kind::kAiff, stored, samplesOf(stored, 16));
        std::memcpy(&aifc[38], c.type, 4);
        put16(aifc, 26, uint32_t(c.commonBits), true);
        AudioFileFormat format;
        const bool parsed = parses(Kind::kAiff, aifc, format);
        EXPECT_EQ(parsed, c.sampleFormat >= 0) << c.type;
        if (!parsed)
            continue;
        EXPECT_EQ(format.sampleFormat, c.sampleFormat) << c.type;
        EXPECT_EQ(format.sampleSize, c.bits) << c.type;
        EXPECT_EQ(format.byteOrder, c.byteOrder) << c.type;
        EXPECT_EQ(format.frames, c.frames) << c.type;
    }
}

// Format chunks of other writers, in Wave and Wave64 files made byte by byte: frames lie block
// align bytes apart (one right behind the other for a block align of 0), tag 0 holds 8-bit samples, and the extensible
// format is read as far as its extension and the chunk hold it, with float samples for the float
// sub-format (of either family of sub-formats, the plain tags' or the ambisonic B-format ones);
// 32-bit samples of a Wave64 file are float ones unless the integer sub-format is held.
TEST(AudioFileHandler, FormatChunksOfOtherWritersAreRead)
{
    auto plain = [](uint32_t tag, uint32_t channels, uint32_t bits, uint32_t blockAlign) {
        Bytes body(16, 0);
        put16(body, 0, tag, false);
        put16(body, 2, channels, false);
        put32(body, 4, 44100, false);
        put32(body, 8, 44100 * blockAlign, false);
        put16(body, 12, blockAlign, false);
        put16(body, 14, bits, false);
        return body;
    };
    // An extensible body of bits-bit stereo samples, mask 3, with the extension length and the
    // sub-format's tag, cut to size bytes.
    auto extensible = [](uint32_t bits, uint32_t length, uint32_t subFormat, size_t size) {
        Bytes body = extensibleFormatBody(2, 44100, bits, 3, subFormat);
        put16(body, 16, length, false);
        body.resize(size);
        return body;
    };
    auto unknown = [&](uint32_t bits) {
        Bytes body = extensible(bits, 22, 1, 40);
        body[30] ^= 0x5A;
        return body;
    };
    auto ambisonic = [&](uint32_t bits, uint32_t subFormat) {
        Bytes body = extensible(bits, 22, subFormat, 40);
        std::memcpy(body.data() + 26, kAmbisonicSubFormatTail, 14);
        return body;
    };
    const int32_t kInt = kSampleSigned;
    const int32_t kFloat = kSampleFloat;
    const struct
    {
        const char* what;
        Bytes body;
        int32_t channels;
        int32_t waveFormat;
        int32_t wave64Format;
        int32_t bits;
        uint32_t mask;
        int64_t frames; // of the 48 data bytes
    } cases[] = {
        {"tag 0", plain(0, 1, 16, 2), 1, kSampleUnsigned8, kSampleUnsigned8, 8, 0, 24},
        {"a block align of padded frames", plain(1, 2, 16, 6), 2, kInt, kInt, 16, 0, 8},
        {"a block align of 0", plain(3, 2, 32, 0), 2, kFloat, kFloat, 32, 0, 6},
        {"extensible, no extension", plain(0xFFFE, 2, 24, 6), 2, kInt, kInt, 24, 0, 8},
        {"extensible of 32 bits, no extension", plain(0xFFFE, 2, 32, 8), 2, kInt, kFloat, 32, 0, 6},
        {"extensible, extension length 0", extensible(32, 0, 3, 18), 2, kInt, kFloat, 32, 0, 6},
        {"extensible, extension of 10 bytes", extensible(32, 10, 3, 40), 2, kInt, kFloat, 32, 3, 6},
        {"extensible, chunk of 24 bytes", extensible(32, 22, 3, 24), 2, kInt, kFloat, 32, 3, 6},
        {"extensible, extension length above 64", extensible(32, 65, 3, 40), 2, kInt, kFloat, 32, 0, 6},
        {"extensible, unknown sub-format", unknown(16), 2, kInt, kInt, 16, 3, 12},
        {"extensible, unknown sub-format of 32 bits", unknown(32), 2, kInt, kFloat, 32, 3, 6},
        {"extensible, ambisonic integer sub-format", ambisonic(16, 1), 2, kInt, kInt, 16, 3, 12},
        {"extensible, ambisonic integer sub-format of 32 bits", ambisonic(32, 1), 2, kInt, kInt, 32, 3, 6},
        {"extensible, ambisonic float sub-format", ambisonic(32, 3), 2, kFloat, kFloat, 32, 3, 6},
        {"extensible, integer sub-format of 32 bits", extensible(32, 22, 1, 40), 2, kInt, kInt, 32, 3, 6},
        {"extensible, float sub-format", extensible(32, 22, 3, 40), 2, kFloat, kFloat, 32, 3, 6},
        {"extensible, float sub-format of 64 bits", extensible(64, 22, 3, 40), 2, kFloat, kFloat, 64, 3, 3},
    };
    const Bytes data(48, 0x11);
    for (const auto& c : cases) {
        for (Kind kind : {Kind::kWave, Kind::kWave64}) {
            SCOPED_TRACE(testing::Message() << c.what << (kind == Kind::kWave ? " (Wave)" : " (Wave64)"));
            Bytes file;
            if (kind == Kind::kWave) {
                file = waveStart();
                appendChunk(file, "fmt ", c.body);
                appendChunk(file, "data", data);
                file = finishedWave(file);
            } else {
                file = wave64Start();
                appendWave64Chunk(file, Wave64FileHandler::kFormat, c.body);
                appendWave64Chunk(file, Wave64FileHandler::kData, data);
                file = finishedWave64(file);
            }
            AudioFileFormat read;
            int64_t dataOffset = 0;
            ASSERT_TRUE(parses(kind, file, read, &dataOffset));
            EXPECT_EQ(read.channels, c.channels);
            EXPECT_EQ(read.sampleFormat, kind == Kind::kWave ? c.waveFormat : c.wave64Format);
            EXPECT_EQ(read.sampleSize, c.bits);
            EXPECT_EQ(read.channelMask, c.mask);
            EXPECT_EQ(read.sampleRate, 44100.0);
            EXPECT_EQ(read.frames, c.frames);
            EXPECT_EQ(dataOffset, int64_t(file.size() - data.size()));
        }
    }
}

// An extensible format whose sub-format names a coding other than integer or float samples
// (A-law, mu-law, ADPCM), in either family of sub-formats, holds no samples the reader can give:
// the file is refused, in a Wave and in a Wave64 file, rather than read as noise.
TEST(AudioFileHandler, ExtensibleFilesOfAnotherCodingAreRefused)
{
    const struct
    {
        const char* what;
        uint32_t bits;
        uint32_t subFormat;
        bool ambisonic;
    } cases[] = {
        {"A-law", 8, 6, false},          {"mu-law", 8, 7, false},         {"ADPCM", 4, 2, false},
        {"ADPCM of 32 bits", 32, 2, false}, {"ambisonic A-law", 8, 6, true},
    };
    const Bytes data(48, 0x55);
    for (const auto& c : cases) {
        Bytes body = extensibleFormatBody(1, 8000, c.bits, 4, c.subFormat);
        put16(body, 12, std::max<uint32_t>(1, c.bits / 8), false);
        if (c.ambisonic)
            std::memcpy(body.data() + 26, kAmbisonicSubFormatTail, 14);
        for (Kind kind : {Kind::kWave, Kind::kWave64}) {
            SCOPED_TRACE(testing::Message() << c.what << (kind == Kind::kWave ? " (Wave)" : " (Wave64)"));
            Bytes file;
            if (kind == Kind::kWave) {
                file = waveStart();
                appendChunk(file, "fmt ", body);
                appendChunk(file, "data", data);
                file = finishedWave(file);
            } else {
                file = wave64Start();
                appendWave64Chunk(file, Wave64FileHandler::kFormat, body);
                appendWave64Chunk(file, Wave64FileHandler::kData, data);
                file = finishedWave64(file);
            }
            EXPECT_FALSE(parses(kind, file));
            // The same chunk naming integer samples is read.
            put16(file, kind == Kind::kWave ? 20 + 24 : 64 + 24, 1, false);
            EXPECT_TRUE(parses(kind, file));
        }
    }
}

// The frames of samples (16-bit stereo, 4 bytes each) stored 6 bytes apart, 2 bytes of padding
// behind each, in a Wave or Wave64 file whose data chunk gives their size or, unsized, 0.
Bytes paddedStereoFile(Kind kind, const Bytes& samples, bool sized)
{
    Bytes body = stereoFormatBody();
    put32(body, 8, 48000 * 6, false);
    put16(body, 12, 6, false);
    Bytes stored;
    for (size_t i = 0; i < samples.size(); ++i) {
        stored.push_back(samples[i]);
        if (i % 4 == 3)
            stored.insert(stored.end(), {0xEE, 0xEE});
    }
    Bytes file;
    if (kind == Kind::kWave) {
        file = waveStart();
        appendChunk(file, "fmt ", body);
        appendChunk(file, "data", stored);
        if (!sized)
            put32(file, file.size() - stored.size() - 4, 0, false);
        return finishedWave(file);
    }
    file = wave64Start();
    appendWave64Chunk(file, Wave64FileHandler::kFormat, body);
    const size_t sizeAt = file.size() + 16;
    appendWave64Chunk(file, Wave64FileHandler::kData, stored);
    if (!sized)
        put64(file, sizeAt, 0);
    return finishedWave64(file);
}

// Padded frames are counted by the block align, whether the data chunk gives their size or the
// file's length gives it, and read without the padding, in one read or in pieces.
TEST(AudioFileHandler, PaddedFramesAreReadWithoutTheirPadding)
{
    // 48 stored bytes: no Wave64 alignment padding follows the data.
    constexpr int32_t kFrames = 8;
    const Bytes samples = samplesOf(formatOf(kSampleSigned, 16, 0, 2), kFrames);
    for (Kind kind : {Kind::kWave, Kind::kWave64}) {
        for (bool sized : {true, false}) {
            SCOPED_TRACE(testing::Message() << (kind == Kind::kWave ? "Wave" : "Wave64")
                                            << (sized ? ", data sized" : ", data size 0"));
            const Bytes file = paddedStereoFile(kind, samples, sized);
            AudioFileFormat read;
            int64_t dataOffset = 0;
            ASSERT_TRUE(parses(kind, file, read, &dataOffset));
            ASSERT_EQ(read.frames, kFrames);
            EXPECT_EQ(read.getFrameSize(), 4);
            IPtr<FMemoryStream> stream = streamOf(file);
            for (int32_t piece : {kFrames + 3, 3}) {
                AudioFileReader reader(stream.get(), dataOffset, read);
                Bytes got(samples.size() + 8, 0);
                int32_t total = 0;
                for (int32_t n = 0; (n = reader.read(piece, got.data() + total * 4)) > 0;)
                    total += n;
                EXPECT_EQ(total, kFrames) << piece;
                EXPECT_TRUE(std::equal(samples.begin(), samples.end(), got.begin())) << piece;
                EXPECT_EQ(reader.setPosition(5), 5);
                EXPECT_EQ(reader.read(1, got.data()), 1);
                EXPECT_EQ(std::memcmp(got.data(), samples.data() + 20, 4), 0);
            }
        }
    }
}

// Counts the reads and keeps the furthest byte any of them reached; a read gives no more than
// the cap.
class CountingStream : public FMemoryStream
{
public:
    int64_t readRaw(void* buffer, int64_t size) override
    {
        ++reads;
        furthest = std::max(furthest, tell() + size);
        return FMemoryStream::readRaw(buffer, std::min(size, cap));
    }
    int32_t reads = 0;
    int64_t furthest = 0;
    int64_t cap = std::numeric_limits<int64_t>::max();
};

// A read of many frames takes a handful of stream reads whether the frames are padded or not
// (padded ones as many as their strides fit into the buffer at once, an unpadded run in one),
// and reads nothing past the samples of the last frame.
TEST(AudioFileHandler, ManyFramesAreReadInAFewStreamReads)
{
    const AudioFileFormat stereo = formatOf(kSampleSigned, 16, 0, 2);
    const struct
    {
        bool padded;
        int32_t frames;
        int32_t mostReads;
    } cases[] = {{true, 1000, 8}, {false, 64, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << (c.padded ? " padded frames" : " frames"));
        const Bytes samples = samplesOf(stereo, c.frames);
        const Bytes file = c.padded ? paddedStereoFile(Kind::kWave, samples, true)
                                    : writtenFile(Kind::kWave, stereo, samples);
        AudioFileFormat read;
        int64_t dataOffset = 0;
        ASSERT_TRUE(parses(Kind::kWave, file, read, &dataOffset));
        ASSERT_EQ(read.frames, c.frames);
        auto stream = IPtr<CountingStream>::adopt(new CountingStream);
        stream->writeRaw(file.data(), int64_t(file.size()));
        AudioFileReader reader(stream.get(), dataOffset, read);
        Bytes got(samples.size(), 0);
        EXPECT_EQ(reader.read(c.frames, got.data()), c.frames);
        EXPECT_EQ(got, samples);
        EXPECT_GE(stream->reads, 1);
        EXPECT_LE(stream->reads, c.mostReads);
        EXPECT_EQ(stream->furthest, dataOffset + (c.frames - 1) * read.getFrameStride() + 4);
    }
}

// Stream reads that come up short amid padded frames deliver the whole frames they hold; the
// next read goes on behind them.
TEST(AudioFileHandler, ShortStreamReadsDeliverTheWholePaddedFramesTheyHold)
{
    constexpr int32_t kFrames = 40;
    const Bytes samples = samplesOf(formatOf(kSampleSigned, 16, 0, 2), kFrames);
    const Bytes file = paddedStereoFile(Kind::kWave, samples, true);
    AudioFileFormat read;
    int64_t dataOffset = 0;
    ASSERT_TRUE(parses(Kind::kWave, file, read, &dataOffset));
    // Frames of 4 bytes 6 apart: 20 bytes hold three whole frames and part of a fourth.
    for (int64_t cap : {3, 4, 20, 22}) {
        SCOPED_TRACE(cap);
        auto stream = IPtr<CountingStream>::adopt(new CountingStream);
        stream->writeRaw(file.data(), int64_t(file.size()));
        stream->cap = cap;
        AudioFileReader reader(stream.get(), dataOffset, read);
        Bytes got(samples.size(), 0);
        const int32_t first = reader.read(kFrames, got.data());
        EXPECT_EQ(first, cap < 4 ? 0 : 1 + (cap - 4) / 6);
        EXPECT_EQ(reader.getPosition(), first);
        if (first <= 0)
            continue;
        int32_t total = first;
        for (int32_t n = 0; (n = reader.read(kFrames - total, got.data() + total * 4)) > 0;)
            total += n;
        EXPECT_EQ(total, kFrames);
        EXPECT_EQ(got, samples);
        EXPECT_EQ(reader.getPosition(), kFrames);
    }
}

// A stream that fails amid the data (a read error on the disk) ends no file: the frames before
// the error read, and a read that meets the error fails whole rather than answer the frames
// before it, or 0, as at the end of the file; so do the reads after it. Frames are padded or not, and the error is at the
// data's start or amid it.
TEST(AudioFileHandler, AReadErrorFailsTheReadInsteadOfEndingTheFile)
{
    constexpr int32_t kFrames = 40;
    const AudioFileFormat stereo = formatOf(kSampleSigned, 16, 0, 2);
    const Bytes samples = samplesOf(stereo, kFrames);
    const struct
    {
        bool padded;
        int32_t framesBeforeError;
    } cases[] = {{false, 0}, {false, 10}, {true, 0}, {true, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.framesBeforeError << (c.padded ? " padded frames" : " frames"));
        const Bytes file = c.padded ? paddedStereoFile(Kind::kWave, samples, true)
                                    : writtenFile(Kind::kWave, stereo, samples);
        AudioFileFormat read;
        int64_t dataOffset = 0;
        ASSERT_TRUE(parses(Kind::kWave, file, read, &dataOffset));
        const int64_t errorAt = dataOffset + c.framesBeforeError * read.getFrameStride();
        const auto stream = newFailingFromStream(std::string(file.begin(), file.end()), errorAt);
        ASSERT_TRUE(stream);
        AudioFileReader reader(stream.get(), dataOffset, read);
        Bytes got(samples.size(), 0);
        EXPECT_EQ(reader.read(c.framesBeforeError, got.data()), c.framesBeforeError);
        EXPECT_EQ(std::memcmp(got.data(), samples.data(), size_t(c.framesBeforeError) * 4), 0);
        EXPECT_EQ(reader.read(kFrames, got.data()), kStreamFailure);
        EXPECT_EQ(reader.getPosition(), c.framesBeforeError);
        EXPECT_EQ(reader.read(kFrames, got.data()), kStreamFailure) << "the stream keeps its error";
        const auto fresh = newFailingFromStream(std::string(file.begin(), file.end()), errorAt);
        ASSERT_TRUE(fresh);
        AudioFileReader across(fresh.get(), dataOffset, read);
        EXPECT_EQ(across.read(kFrames, got.data()), kStreamFailure) << "a read across the error";
        EXPECT_EQ(across.getPosition(), 0);
    }
}

// An error the file stream recorded before (a read of a share that failed and works again) fails
// no later read of the readable file: the reader fails a read only for an error it meets itself.
TEST_F(AudioFileHandlerTest, AnErrorRecordedBeforeFailsNoReadOfAReadableFile)
{
    constexpr int32_t kFrames = 40;
    const AudioFileFormat stereo = formatOf(kSampleSigned, 16, 0, 2);
    const Bytes samples = samplesOf(stereo, kFrames);
    const Bytes file = writtenFile(Kind::kWave, stereo, samples);
    AudioFileFormat read;
    int64_t dataOffset = 0;
    ASSERT_TRUE(parses(Kind::kWave, file, read, &dataOffset));
    {
        std::ofstream out(folder / "share.wav", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    auto path = IPtr<FNPath>::adopt(new FNPath(pathOf("share.wav")));
    auto stream = IPtr<FStream>::adopt(FNFileSystem::instance().openStream(path.get(), kStreamRead, nullptr));
    ASSERT_TRUE(stream);
    ASSERT_TRUE(stream->isTypeOf("FFileStream", true));
    static_cast<FFileStream*>(stream.get())->setError(EIO);
    AudioFileReader reader(stream.get(), dataOffset, read);
    Bytes got(samples.size(), 0);
    EXPECT_EQ(reader.read(kFrames, got.data()), kFrames);
    EXPECT_EQ(got, samples);
}

// The audio file over a file of padded frames reads them without the padding; written over, it
// holds frames one behind the other, tells their stride so and reads them so.
TEST_F(AudioFileHandlerTest, AFileOfPaddedFramesIsReadAndWrittenOver)
{
    const AudioFileFormat format = formatOf(kSampleSigned, 16, 0, 2);
    const Bytes samples = samplesOf(format, 10);
    saveBytes("padded.wav", paddedStereoFile(Kind::kWave, samples, true));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf("padded.wav")));
    ASSERT_TRUE(file->isValid());
    EXPECT_EQ(file->getFrameCount(), 10);
    EXPECT_EQ(file->getFrameSize(), 4);
    EXPECT_EQ(file->getFrameStride(), 6);
    AudioAccessStream* reader = file->openAccess(0);
    ASSERT_NE(reader, nullptr);
    Bytes got(samples.size(), 0);
    EXPECT_EQ(reader->read(10, got.data()), 10);
    EXPECT_EQ(got, samples);
    reader->close();
    reader->dispose();

    const Bytes written(samples.begin(), samples.begin() + 12);
    AudioAccessStream* writer = file->openWriteAccess(AudioStream::kWriteMode);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->write(3, written.data()), 3);
    EXPECT_TRUE(writer->close());
    writer->dispose();
    EXPECT_EQ(file->getFrameCount(), 3);
    EXPECT_EQ(file->getFrameStride(), 4);
    reader = file->openAccess(0);
    ASSERT_NE(reader, nullptr);
    Bytes again(written.size() + 4, 0);
    EXPECT_EQ(reader->read(4, again.data()), 3);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), again.begin()));
    reader->close();
    reader->dispose();
}

TEST(AudioFileHandler, TheReaderStopsAtTheData)
{
    const AudioFileFormat format = formatOf(kSampleSigned, 16, 0, 2);
    const Bytes data = samplesOf(format, 30);
    Bytes file = writtenFile(Kind::kWave, format, data);
    // A chunk behind the data must never come out as frames.
    const uint8_t trailing[] = {'J', 'U', 'N', 'K', 4, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
    file.insert(file.end(), std::begin(trailing), std::end(trailing));
    put32(file, 4, uint32_t(file.size() - 8), false);
    IPtr<FMemoryStream> stream = streamOf(file);
    AudioFileFormat read;
    WaveFileHandler handler(read);
    ASSERT_TRUE(handler.parseHeader(*stream));
    AudioFileReader reader(stream.get(), handler.getDataOffset(), read);
    Bytes got(data.size() + 64, 0);
    EXPECT_EQ(reader.read(25, got.data()), 25);
    EXPECT_EQ(reader.read(16, got.data() + 100), 5);
    EXPECT_EQ(reader.read(16, got.data() + 120), 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + long(data.size()), got.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(reader.getPosition(), 30);
    EXPECT_EQ(reader.setPosition(31), -1);
    EXPECT_EQ(reader.setPosition(10), 10);
    EXPECT_EQ(reader.read(1, got.data()), 1);
    EXPECT_EQ(std::memcmp(got.data(), data.data() + 40, 4), 0);
    EXPECT_EQ(reader.read(-1, got.data()), kStreamFailure);
    EXPECT_EQ(reader.read(1, nullptr), kStreamFailure);
    EXPECT_TRUE(reader.close());
    EXPECT_EQ(reader.read(1, got.data()), kStreamFailure);
}

// Keeps the first bytes written and only the length of the rest, as a disk of any size would:
// a header can be written, finished and read again over data of any length.
class HeadKeepingStream : public FStream
{
public:
    VORN_DECLARE_TYPE(HeadKeepingStream, FStream)
    static constexpr int64_t kKept = 4096;
    CmObject* clone() const override { return new HeadKeepingStream; }
    int64_t readRaw(void* buffer, int64_t size) override
    {
        const int64_t got = std::clamp<int64_t>(std::min(kKept, length_) - position_, 0, size);
        if (got > 0)
            std::memcpy(buffer, head_ + position_, size_t(got));
        position_ += got;
        return got;
    }
    int64_t writeRaw(const void* buffer, int64_t size) override
    {
        const int64_t kept = std::clamp<int64_t>(kKept - position_, 0, size);
        if (kept > 0)
            std::memcpy(head_ + position_, buffer, size_t(kept));
        position_ += size;
        length_ = std::max(length_, position_);
        return size;
    }
    int64_t seek(int64_t position, int32_t mode) override
    {
        return position_ = mode == kSeekSet ? position : mode == kSeekEnd ? length_ + position : position_ + position;
    }
    int64_t tell() override { return position_; }
    void rewind() override { position_ = 0; }
    Bytes head() const { return Bytes(head_, head_ + std::min(kKept, length_)); }

private:
    uint8_t head_[kKept] = {};
    int64_t length_ = 0;
    int64_t position_ = 0;
};

// The most frames the 32-bit sizes hold (the outer size field holds the header behind it, the
// data and a pad byte) are counted in them; AIFF refuses more.
TEST(AudioFileHandler, DataUpToTheThirtyTwoBitSizesIsCountedInThem)
{
    for (Kind kind : {Kind::kWave, Kind::kAiff}) {
        SCOPED_TRACE(int32_t(kind));
        const bool big = kind == Kind::kAiff;
        AudioFileFormat format = formatOf(kSampleSigned, 16, big ? 1 : 0, 2);
        auto sink = IPtr<HeadKeepingStream>::adopt(new HeadKeepingStream);
        std::unique_ptr<AudioFileHandler> handler = handlerOf(kind, format);
        ASSERT_TRUE(handler->writeHeader(*sink));
        const int64_t dataOffset = handler->getDataOffset();
        const int64_t most = (int64_t(0xFFFFFFFF) - (dataOffset - 8) - 1) / 4;
        EXPECT_EQ(handler->finishHeader(*sink, most + 1), kind == Kind::kWave);
        ASSERT_TRUE(handler->finishHeader(*sink, most));
        EXPECT_EQ(sink->tell(), dataOffset + most * 4);
        const Bytes head = sink->head();
        EXPECT_EQ(get32(head, size_t(dataOffset) - (big ? 12 : 4), big), uint32_t(most * 4 + (big ? 8 : 0)));
        EXPECT_EQ(get32(head, 4, big), uint32_t(dataOffset - 8 + most * 4));
    }
}

// A Wave file's data beyond the 32-bit sizes is finished with a data size of 0 and an outer size
// that ends at the data header, and read with the frames the file's length holds; no pad byte
// follows odd data.
TEST(AudioFileHandler, WaveDataBeyondTheThirtyTwoBitSizesIsCountedByTheFileLength)
{
    const struct
    {
        AudioFileFormat format;
        int64_t frames;
    } cases[] = {
        {formatOf(kSampleSigned, 16, 0, 2), (int64_t(0xFFFFFFFF) - 36 - 1) / 4 + 1},
        {formatOf(kSampleSigned, 16, 0, 2), (int64_t(5) << 30) + 1},
        {formatOf(kSampleUnsigned8, 8, 0, 1), 0xFFFFFFFFll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        AudioFileFormat format = c.format;
        auto stream = IPtr<HeadKeepingStream>::adopt(new HeadKeepingStream);
        WaveFileHandler handler(format);
        ASSERT_TRUE(handler.writeHeader(*stream));
        const int64_t dataOffset = handler.getDataOffset();
        const int64_t end = dataOffset + c.frames * format.getFrameSize();
        const uint8_t last = 0;
        ASSERT_EQ(stream->seek(end - 1, FStreamer::kSeekSet), end - 1);
        ASSERT_EQ(stream->writeRaw(&last, 1), 1);
        ASSERT_GT(handler.getMaxFrames(), c.frames);
        ASSERT_TRUE(handler.finishHeader(*stream, c.frames));
        EXPECT_EQ(stream->tell(), end);
        EXPECT_EQ(stream->seek(0, FStreamer::kSeekEnd), end);
        const Bytes head = stream->head();
        EXPECT_EQ(get32(head, 4, false), uint32_t(dataOffset - 8));
        EXPECT_EQ(get32(head, size_t(dataOffset) - 4, false), 0u);
        AudioFileFormat read;
        WaveFileHandler reader(read);
        ASSERT_TRUE(reader.parseHeader(*stream));
        EXPECT_EQ(read.frames, c.frames);
        EXPECT_EQ(reader.getDataOffset(), dataOffset);
        // More frames than a file's length can count are refused, and the header stays as it was.
        EXPECT_FALSE(handler.finishHeader(*stream, handler.getMaxFrames() + 1));
        EXPECT_EQ(stream->head(), head);
    }
}

TEST(AudioFileHandler, Wave64SizesHoldDataBeyondThirtyTwoBits)
{
    AudioFileFormat format = formatOf(kSampleSigned, 24, 0, 2);
    auto stream = IPtr<HeadKeepingStream>::adopt(new HeadKeepingStream);
    Wave64FileHandler handler(format);
    ASSERT_TRUE(handler.writeHeader(*stream));
    // Some 30 GB of 6-byte frames, of which the stream keeps only the length.
    const int64_t frames = (int64_t(5) << 30) + 1;
    const int64_t end = 264 + frames * 6;
    const uint8_t last = 0;
    ASSERT_EQ(stream->seek(end - 1, FStreamer::kSeekSet), end - 1);
    ASSERT_EQ(stream->writeRaw(&last, 1), 1);
    ASSERT_GT(handler.getMaxFrames(), frames);
    ASSERT_TRUE(handler.finishHeader(*stream, frames));
    EXPECT_EQ(stream->tell(), end);
    const Bytes head = stream->head();
    EXPECT_EQ(get64(head, 16), uint64_t(end));
    EXPECT_EQ(get64(head, 256), uint64_t(frames * 6 + 24));
    AudioFileFormat read;
    Wave64FileHandler reader(read);
    ASSERT_TRUE(reader.parseHeader(*stream));
    EXPECT_EQ(read.frames, frames);
    EXPECT_EQ(reader.getDataOffset(), 264);
    EXPECT_FALSE(handler.finishHeader(*stream, handler.getMaxFrames() + 1));
}

TEST(AudioFileHandler, NewWave64HeadersHaveTheirLayout)
{
    const struct
    {
        AudioFileFormat format;
        uint32_t tag;
        uint64_t formatSize;
        size_t markerAt;
        int64_t dataOffset;
        uint64_t riffSize;
    } cases[] = {
        {formatOf(kSampleSigned, 16, 0, 2, 44100.0), 1, 40, 80, 264, 236},
        {formatOf(kSampleFloat, 32, 0, 2, 48000.0), 3, 42, 88, 272, 238},
        {formatOf(kSampleSigned, 24, 0, 6, 96000.0), 0xFFFE, 64, 104, 288, 260},
        {formatOf(kSampleFloat, 32, 0, 3, 22050.75), 0xFFFE, 64, 104, 288, 260},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        AudioFileFormat format = c.format;
        format.channelMask = c.format.channels == 6 ? 0x3F : 0;
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        Wave64FileHandler handler(format);
        ASSERT_TRUE(handler.writeHeader(*stream));
        EXPECT_EQ(handler.getDataOffset(), c.dataOffset);
        const Bytes b = bytesOf(*stream);
        ASSERT_EQ(b.size(), size_t(c.dataOffset));
        EXPECT_TRUE(hasIdentifierAt(b, 0, Wave64FileHandler::kRiff));
        EXPECT_EQ(get64(b, 16), c.riffSize);
        EXPECT_TRUE(hasIdentifierAt(b, 24, Wave64FileHandler::kWave));
        EXPECT_TRUE(hasIdentifierAt(b, 40, Wave64FileHandler::kFormat));
        EXPECT_EQ(get64(b, 56), c.formatSize);
        EXPECT_EQ(get16(b, 64), c.tag);
        EXPECT_EQ(get16(b, 66), uint32_t(c.format.channels));
        const auto rate = uint32_t(c.format.sampleRate);
        const uint32_t blockAlign = uint32_t(c.format.getFrameSize());
        EXPECT_EQ(get64(b, 68) & 0xFFFFFFFF, rate) << "the rate is stored truncated";
        EXPECT_EQ(get64(b, 72) & 0xFFFFFFFF, blockAlign * rate);
        EXPECT_EQ(get16(b, 76), blockAlign);
        EXPECT_EQ(get16(b, 78), uint32_t(c.format.sampleSize));
        if (c.tag != 1) {
            EXPECT_EQ(get16(b, 80), c.tag == 3 ? 0u : 22u);
        }
        if (c.tag == 0xFFFE) {
            EXPECT_EQ(get16(b, 82), uint32_t(c.format.sampleSize));
            EXPECT_EQ(get64(b, 84) & 0xFFFFFFFF, format.channelMask);
            EXPECT_EQ(get16(b, 88), c.format.sampleFormat == kSampleFloat ? 3u : 1u);
        }
        // Zero padding to 8 bytes behind the format chunk; the marker chunk of no loops holds
        // its count and four zero records, and is padded as well.
        for (size_t at = 40 + c.formatSize; at < c.markerAt; ++at)
            EXPECT_EQ(b[at], 0) << at;
        EXPECT_TRUE(hasIdentifierAt(b, c.markerAt, Wave64FileHandler::kMarker));
        EXPECT_EQ(get64(b, c.markerAt + 16), 156u);
        EXPECT_TRUE(std::all_of(b.begin() + long(c.markerAt) + 24, b.begin() + long(c.markerAt) + 160,
                                [](uint8_t v) { return v == 0; }));
        EXPECT_TRUE(hasIdentifierAt(b, c.markerAt + 160, Wave64FileHandler::kData));
        EXPECT_EQ(get64(b, c.markerAt + 176), 0u);
    }
}

// A Wave64 file of another writer, made byte by byte: a junk chunk of an odd size (padded to 8)
// and a broadcast chunk before the format chunk, the extensible format with the float sub-format
// and three channels, the data, then a chunk of its own behind it.
TEST(AudioFileHandler, AHandMadeWave64FileIsRead)
{
    const auto chunk = appendWave64Chunk;
    Bytes file = wave64Start();
    const uint8_t junk[16] = {'j', 'u', 'n', 'k', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    chunk(file, junk, Bytes(13, 0xAB));
    Bytes broadcast(602 + 6, 0);
    std::memcpy(broadcast.data(), "Room tone", 9);
    std::memcpy(broadcast.data() + 256, "Field recorder", 14);
    put32(broadcast, 338, 96000 * 60, false);
    std::memcpy(broadcast.data() + 602, "A=PCM", 5);
    chunk(file, Wave64FileHandler::kBroadcast, broadcast);
    chunk(file, Wave64FileHandler::kFormat, extensibleFormatBody(3, 96000, 32, 0x7, 3));
    Bytes data(12 * 5);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    const auto dataAt = int64_t(file.size() + 24);
    chunk(file, Wave64FileHandler::kData, data);
    chunk(file, junk, Bytes(5, 0xEE));
    put64(file, 16, file.size());

    AudioFileFormat read;
    int64_t dataOffset = 0;
    ASSERT_TRUE(parses(Kind::kWave64, file, read, &dataOffset));
    EXPECT_EQ(read.channels, 3);
    EXPECT_EQ(read.sampleRate, 96000.0);
    EXPECT_EQ(read.sampleFormat, kSampleFloat);
    EXPECT_EQ(read.sampleSize, 32);
    EXPECT_EQ(read.byteOrder, 0);
    EXPECT_EQ(read.frames, 5);
    EXPECT_EQ(dataOffset, dataAt);
    ASSERT_TRUE(read.broadcast.has_value());
    EXPECT_EQ(read.broadcast->description, "Room tone");
    EXPECT_EQ(read.broadcast->originator, "Field recorder");
    EXPECT_EQ(read.broadcast->timeReference, uint64_t(96000 * 60));
    EXPECT_EQ(read.broadcast->codingHistory, "A=PCM");

    IPtr<FMemoryStream> stream = streamOf(file);
    AudioFileReader frames(stream.get(), dataOffset, read);
    Bytes got(data.size() + 12, 0);
    EXPECT_EQ(frames.read(6, got.data()), 5) << "the chunk behind the data is no frame";
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));

    // The walk goes to the file's end whatever the riff size says; a file missing the padding
    // behind its last chunk is read.
    Bytes shortened = file;
    put64(shortened, 16, 40);
    AudioFileFormat again;
    ASSERT_TRUE(parses(Kind::kWave64, shortened, again));
    EXPECT_EQ(again.frames, 5);
    EXPECT_TRUE(again.broadcast.has_value());
    shortened = Bytes(file.begin(), file.end() - 3);
    EXPECT_TRUE(parses(Kind::kWave64, shortened));
}

// A format read before keeps nothing of its broadcast values when a file without them is read
// into it.
TEST(AudioFileHandler, AFileWithoutABroadcastChunkLeavesNoBroadcastValues)
{
    for (Kind kind : {Kind::kWave, Kind::kWave64}) {
        SCOPED_TRACE(int32_t(kind));
        const AudioFileFormat format = formatOf(kSampleSigned, 16, 0, 2);
        AudioFileFormat read;
        read.broadcast = BroadcastInfo();
        read.broadcast->description = "An earlier file";
        ASSERT_TRUE(parses(kind, writtenFile(kind, format, samplesOf(format, 20)), read));
        EXPECT_EQ(read.frames, 20);
        EXPECT_FALSE(read.broadcast.has_value());
    }
}

// Files of other writers that put the broadcast chunk behind the data, made byte by byte. The
// walk behind the data ends at the twentieth unknown chunk.
TEST_F(AudioFileHandlerTest, ABroadcastChunkBehindTheDataIsRead)
{
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const uint8_t other[16] = {'o', 't', 'h', 'r', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    const struct
    {
        int32_t unknownBefore; // unknown chunks between the data and the broadcast chunk
        bool broadcastRead;
    } cases[] = {{0, true}, {19, true}, {20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unknownBefore);
        Bytes wave = waveStart();
        appendChunk(wave, "fmt ", stereoFormatBody());
        appendChunk(wave, "data", data);
        const auto waveDataAt = int64_t(wave.size() - data.size());
        for (int32_t i = 0; i < c.unknownBefore; ++i)
            appendChunk(wave, "othr", Bytes(3, 0xEE));
        appendChunk(wave, "bext", broadcastBodyOf("Behind the data", 802));
        saveBytes("behind.wav", finishedWave(wave));
        auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf("behind.wav")));
        ASSERT_TRUE(file->isValid());
        EXPECT_EQ(file->getFrameCount(), 3);
        EXPECT_EQ(file->getFileType(), AudioFileTypes::getBuiltIn(c.broadcastRead ? AudioFileTypes::kBroadcastWave
                                                                                 : AudioFileTypes::kWave));
        ASSERT_EQ(file->getBroadcastInfo() != nullptr, c.broadcastRead);
        String type;
        ASSERT_EQ(file->getMediaAttributes()->getString("FileType", type), c.broadcastRead);
        if (c.broadcastRead) {
            EXPECT_EQ(file->getBroadcastInfo()->description, "Behind the data");
            EXPECT_EQ(std::string(type.text8()), "Broadcast Wave File");
        }
        AudioAccessStream* reader = file->openAccess(0);
        ASSERT_NE(reader, nullptr);
        Bytes got(data.size() + 8, 0);
        EXPECT_EQ(reader->read(5, got.data()), 3);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
        reader->close();
        reader->dispose();
        AudioFileFormat waveRead;
        int64_t dataOffset = 0;
        ASSERT_TRUE(parses(Kind::kWave, finishedWave(wave), waveRead, &dataOffset));
        EXPECT_EQ(dataOffset, waveDataAt);

        Bytes wave64 = wave64Start();
        appendWave64Chunk(wave64, Wave64FileHandler::kFormat, stereoFormatBody());
        appendWave64Chunk(wave64, Wave64FileHandler::kData, data);
        const auto wave64DataAt = int64_t(wave64.size() - 16);
        for (int32_t i = 0; i < c.unknownBefore; ++i)
            appendWave64Chunk(wave64, other, Bytes(3, 0xEE));
        appendWave64Chunk(wave64, Wave64FileHandler::kBroadcast, broadcastBodyOf("Behind the data", 802));
        AudioFileFormat read;
        ASSERT_TRUE(parses(Kind::kWave64, finishedWave64(wave64), read, &dataOffset));
        EXPECT_EQ(read.frames, 3);
        EXPECT_EQ(dataOffset, wave64DataAt);
        ASSERT_TRUE(read.broadcast.has_value());
        EXPECT_EQ(read.broadcast->description, "Behind the data");
    }
}

// An odd broadcast chunk of another writer, with or without the pad byte behind it: the file is
// read either way.
TEST(AudioFileHandler, AnOddChunkIsReadWithOrWithoutItsPadByte)
{
    Bytes body = broadcastBodyOf("Odd", 603);
    body[602] = 'X';
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad);
        Bytes wave = waveStart();
        appendChunk(wave, "bext", body, pad);
        appendChunk(wave, "fmt ", stereoFormatBody());
        appendChunk(wave, "data", data);
        const auto dataAt = int64_t(wave.size() - data.size());
        AudioFileFormat read;
        int64_t dataOffset = 0;
        ASSERT_TRUE(parses(Kind::kWave, finishedWave(wave), read, &dataOffset));
        EXPECT_EQ(dataOffset, dataAt);
        EXPECT_EQ(read.frames, 2);
        EXPECT_EQ(read.channels, 2);
        ASSERT_TRUE(read.broadcast.has_value());
        EXPECT_EQ(read.broadcast->description, "Odd");
        EXPECT_EQ(read.broadcast->codingHistory, "X");
    }
}

// An AIFF file of another writer, made byte by byte: an odd chunk with or without its pad byte,
// behind a "KVst" application chunk or not, before a sound chunk of 4 frames. A "KVst" chunk also
// makes 32-bit samples float.
TEST(AudioFileHandler, AnOddAiffChunkIsReadWithOrWithoutItsPadByte)
{
    auto append = [](Bytes& file, const char* identifier, const Bytes& body, bool pad) {
        appendChunk(file, identifier, body, pad, true);
    };
    for (bool kvst : {false, true}) {
        for (bool pad : {false, true}) {
            for (uint32_t bits : {16u, 32u}) {
                SCOPED_TRACE(testing::Message() << "KVst " << kvst << ", pad " << pad << ", bits " << bits);
                Bytes file = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'F'};
                Bytes common(18, 0);
                put16(common, 0, 1, true);
                put32(common, 2, 4, true);
                put16(common, 6, bits, true);
                AIFFFileHandler::writeExtended(44100.0, common.data() + 8);
                append(file, "COMM", common, true);
                if (kvst)
                    append(file, "APPL", {'K', 'V', 's', 't'}, true);
                append(file, "NAME", {'o', 'd', 'd', 'l', 'y'}, pad);
                Bytes sound(8, 0);
                for (uint32_t i = 0; i < 4 * bits / 8; ++i)
                    sound.push_back(uint8_t(0x40 + i));
                append(file, "SSND", sound, true);
                put32(file, 4, uint32_t(file.size() - 8), true);
                AudioFileFormat read;
                int64_t dataOffset = 0;
                ASSERT_TRUE(parses(Kind::kAiff, file, read, &dataOffset));
                EXPECT_EQ(read.frames, 4);
                EXPECT_EQ(dataOffset, int64_t(file.size()) - 4 * bits / 8);
                EXPECT_EQ(read.sampleSize, int32_t(bits));
                EXPECT_EQ(read.sampleFormat, kvst && bits == 32 ? kSampleFloat : kSampleSigned);
            }
        }
    }
}

// A "KVst" chunk makes 32-bit samples float in an AIFC file too, whatever its compression type
// names: that writer stores float samples as 32-bit ones.
TEST(AudioFileHandler, AKvstChunkMakesAnAifcFilesThirtyTwoBitSamplesFloat)
{
    for (const char* compression : {"in32", "NONE", "fl32"}) {
        SCOPED_TRACE(compression);
        Bytes file = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'C'};
        Bytes common(22, 0);
        put16(common, 0, 2, true);
        put32(common, 2, 3, true);
        put16(common, 6, 32, true);
        AIFFFileHandler::writeExtended(48000.0, common.data() + 8);
        std::memcpy(common.data() + 18, compression, 4);
        appendChunk(file, "COMM", common, true, true);
        appendChunk(file, "APPL", {'K', 'V', 's', 't'}, true, true);
        Bytes sound(8 + 3 * 8, 0x21);
        std::fill(sound.begin(), sound.begin() + 8, 0);
        appendChunk(file, "SSND", sound, true, true);
        put32(file, 4, uint32_t(file.size() - 8), true);
        AudioFileFormat read;
        ASSERT_TRUE(parses(Kind::kAiff, file, read));
        EXPECT_EQ(read.frames, 3);
        EXPECT_EQ(read.sampleSize, 32);
        EXPECT_EQ(read.sampleFormat, kSampleFloat);
    }
}

// A Wave64 file read with broadcast values shows them but takes no new ones: its writer stores
// none.
TEST_F(AudioFileHandlerTest, AWave64FileTakesNoBroadcastValues)
{
    Bytes wave64 = wave64Start();
    appendWave64Chunk(wave64, Wave64FileHandler::kBroadcast, broadcastBodyOf("Read", 802));
    appendWave64Chunk(wave64, Wave64FileHandler::kFormat, stereoFormatBody());
    appendWave64Chunk(wave64, Wave64FileHandler::kData, Bytes(16, 0x11));
    saveBytes("read.w64", finishedWave64(wave64));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf("read.w64")));
    ASSERT_TRUE(file->isValid());
    EXPECT_EQ(file->getFileType(), AudioFileTypes::getBuiltIn(AudioFileTypes::kWave64));
    ASSERT_NE(file->getBroadcastInfo(), nullptr);
    BroadcastInfo other = *file->getBroadcastInfo();
    other.description = "Given";
    EXPECT_FALSE(file->setBroadcastInfo(other));
    EXPECT_EQ(file->getBroadcastInfo()->description, "Read");
}

TEST(AudioFileHandler, TheContentTellsTheAudioFileType)
{
    const AudioFileFormat little = formatOf(kSampleSigned, 16, 0, 2);
    const AudioFileFormat big = formatOf(kSampleSigned, 16, 1, 2);
    AudioFileFormat broadcast = little;
    broadcast.broadcast = BroadcastInfo();
    const Bytes wave = writtenFile(Kind::kWave, little, samplesOf(little, 4));
    const Bytes broadcastWave = writtenFile(Kind::kWave, broadcast, samplesOf(little, 4));
    const Bytes wave64 = writtenFile(Kind::kWave64, little, samplesOf(little, 4));
    const Bytes aiff = writtenFile(Kind::kAiff, big, samplesOf(big, 4));
    // Chunks before the format or broadcast chunk: the filler of a float header, another
    // writer's "JUNK" chunk, and one whose body reaches beyond the bytes a detection looks at.
    const AudioFileFormat floats = formatOf(kSampleFloat, 32, 0, 2);
    const Bytes floatWave = writtenFile(Kind::kWave, floats, samplesOf(floats, 4));
    Bytes junkWave = waveStart();
    appendChunk(junkWave, "JUNK", Bytes(27, 0));
    appendChunk(junkWave, "fmt ", stereoFormatBody());
    appendChunk(junkWave, "data", Bytes(16, 0));
    junkWave = finishedWave(junkWave);
    Bytes junkBroadcastWave = waveStart();
    appendChunk(junkBroadcastWave, "JUNK", Bytes(28, 0));
    appendChunk(junkBroadcastWave, "bext", broadcastBodyOf("Junk first", 602));
    appendChunk(junkBroadcastWave, "fmt ", stereoFormatBody());
    junkBroadcastWave = finishedWave(junkBroadcastWave);
    Bytes longJunkWave = waveStart();
    appendChunk(longJunkWave, "JUNK", Bytes(2000, 0));
    appendChunk(longJunkWave, "fmt ", stereoFormatBody());
    longJunkWave = finishedWave(longJunkWave);
    const struct
    {
        const Bytes* file;
        size_t length;
        int32_t type; // -1: none
    } cases[] = {
        {&wave, wave.size(), AudioFileTypes::kWave},
        {&wave, 15, AudioFileTypes::kWave},
        {&wave, 14, -1},
        {&broadcastWave, broadcastWave.size(), AudioFileTypes::kBroadcastWave},
        {&broadcastWave, 15, -1},
        {&floatWave, floatWave.size(), AudioFileTypes::kWave},
        {&junkWave, junkWave.size(), AudioFileTypes::kWave},
        {&junkWave, 12 + 8 + 28 + 4, AudioFileTypes::kWave},
        {&junkWave, 12 + 8 + 28 + 3, -1},
        {&junkBroadcastWave, junkBroadcastWave.size(), AudioFileTypes::kBroadcastWave},
        {&longJunkWave, 1024, -1},
        {&longJunkWave, longJunkWave.size(), AudioFileTypes::kWave},
        {&wave64, wave64.size(), AudioFileTypes::kWave64},
        {&wave64, 28, AudioFileTypes::kWave64},
        {&wave64, 27, -1},
        {&aiff, aiff.size(), -1},
    };
    for (const auto& c : cases) {
        const Bytes start(c.file->begin(), c.file->begin() + long(c.length));
        EXPECT_EQ(AudioFileTypes::detect(start.data(), int32_t(start.size())), AudioFileTypes::getBuiltIn(c.type))
            << "case " << (&c - cases) << ": " << c.length << " bytes";
    }
    // The known file types ask the detector.
    EXPECT_EQ(FFileType::detectFromStream(*streamOf(wave64)), AudioFileTypes::getBuiltIn(AudioFileTypes::kWave64));
    EXPECT_EQ(FFileType::detectFromStream(*streamOf(broadcastWave)),
              AudioFileTypes::getBuiltIn(AudioFileTypes::kBroadcastWave));
}

TEST_F(AudioFileHandlerTest, AWave64FileIsWrittenAndReadInItsType)
{
    const FFileType* wave64 = AudioFileTypes::getBuiltIn(AudioFileTypes::kWave64);
    EXPECT_EQ(String(wave64->getExtension()).text8(), std::string("w64"));
    EXPECT_EQ(String(wave64->getMimeType()).text8(), std::string("audio/w64"));
    const AudioFileFormat format = formatOf(kSampleSigned, 24, 0, 2, 44100.75);
    const Bytes data = samplesOf(format, 777);
    IPtr<AudioFile> written = writeFile("take.w64", format, data, wave64);
    ASSERT_NE(written.get(), nullptr);
    EXPECT_EQ(written->getFileType(), wave64);
    EXPECT_EQ(written->getSampleRate(), 44100.0f) << "the rate is kept truncated";
    auto read = IPtr<AudioFile>::adopt(new AudioFile(pathOf("take.w64")));
    ASSERT_TRUE(read->isValid());
    EXPECT_EQ(read->getFileType(), wave64);
    EXPECT_EQ(read->getFrameCount(), 777);
    EXPECT_EQ(read->getSampleRate(), 44100.0f);
    EXPECT_EQ(read->getSampleSize(), 24);
    EXPECT_EQ(read->getBroadcastInfo(), nullptr);
    EXPECT_EQ(storedFrames(*read, 800), data);

    // A Wave64 file of libsndfile's, without a marker chunk and with an odd data size, is read.
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_W64 | SF_FORMAT_PCM_U8;
    SNDFILE* other = sf_open((folder / "other.w64").string().c_str(), SFM_WRITE, &info);
    ASSERT_NE(other, nullptr) << sf_strerror(nullptr);
    std::vector<short> ramp(101);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = short((int32_t(i) - 50) * 256);
    EXPECT_EQ(sf_writef_short(other, ramp.data(), 101), 101);
    sf_close(other);
    auto theirs = IPtr<AudioFile>::adopt(new AudioFile(pathOf("other.w64")));
    ASSERT_TRUE(theirs->isValid());
    EXPECT_EQ(theirs->getFileType(), wave64);
    EXPECT_EQ(theirs->getFrameCount(), 101);
    EXPECT_EQ(theirs->getSampleFormat(), kSampleUnsigned8);
    AudioAccessStream* theirReader = theirs->openAccess(0);
    ASSERT_NE(theirReader, nullptr);
    Bytes unsignedSamples(101);
    EXPECT_EQ(theirReader->read(101, unsignedSamples.data()), 101);
    theirReader->close();
    theirReader->dispose();
    for (size_t i = 0; i < ramp.size(); ++i)
        EXPECT_EQ(int32_t(unsignedSamples[i]), int32_t(i) - 50 + 128) << i;

    // A type that does not store the stream's byte order, or one that is not built in, is refused.
    const struct
    {
        AudioFileFormat format;
        const FFileType* type;
    } refused[] = {
        {formatOf(kSampleSigned, 16, 1, 2), wave64},
        {formatOf(kSampleSigned, 16, 1, 2), AudioFileTypes::getBuiltIn(AudioFileTypes::kBroadcastWave)},
        {formatOf(kSampleSigned, 16, 0, 2), AudioFileTypes::getBuiltIn(AudioFileTypes::kAiff)},
        {formatOf(kSampleUnsigned8, 8, 0, 1), AudioFileTypes::getBuiltIn(AudioFileTypes::kAiff)},
        {formatOf(kSampleSigned, 16, 0, 2), &FFileType::textFile()},
    };
    for (const auto& c : refused) {
        auto source = IPtr<FormatStream>::adopt(new FormatStream(c.format));
        auto file = IPtr<AudioFile>::adopt(AudioFile::createForWriting(pathOf("refused"), *source, *c.type));
        EXPECT_EQ(file.get(), nullptr) << c.type->getName().text8();
    }
    EXPECT_FALSE(fs::exists(folder / "refused"));
}

// A Wave file of another writer with a broadcast chunk before its format chunk, made byte by
// byte; and one whose broadcast chunk is too short for the fixed fields, which is read without
// them.
TEST_F(AudioFileHandlerTest, TheBroadcastChunkOfAHandMadeWaveFileIsRead)
{
    auto waveWith = [](const Bytes& broadcast) {
        Bytes file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'b', 'e', 'x', 't', 0, 0, 0, 0};
        put32(file, 16, uint32_t(broadcast.size()), false);
        file.insert(file.end(), broadcast.begin(), broadcast.end());
        if (broadcast.size() & 1)
            file.push_back(0);
        const uint8_t format[] = {'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x80, 0xBB, 0, 0,
                                  0, 0x77, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 6, 0, 0, 0, 1, 2, 3, 4, 5, 6};
        file.insert(file.end(), std::begin(format), std::end(format));
        put32(file, 4, uint32_t(file.size() - 8), false);
        return file;
    };
    Bytes body(602 + 21, 0);
    const std::string description = "Dialogue, scene 12";
    std::memcpy(body.data(), description.data(), description.size());
    // The originator fills its field without a terminating zero.
    std::memcpy(body.data() + 256, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 32);
    std::memcpy(body.data() + 288, "GBAAA0000000001", 15);
    std::memcpy(body.data() + 320, "2023:07:14", 10);
    std::memcpy(body.data() + 330, "08:30:00", 8);
    put32(body, 338, 4410000, false);
    put32(body, 342, 1, false);
    for (int32_t i = 0; i < 10; ++i)
        body[348 + size_t(i)] = uint8_t(0xA0 + i);
    std::memcpy(body.data() + 602, "A=PCM,F=48000,W=16", 18);
    saveBytes("broadcast.wav", waveWith(body));
    saveBytes("short.wav", waveWith(Bytes(body.begin(), body.begin() + 601)));

    auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf("broadcast.wav")));
    ASSERT_TRUE(file->isValid());
    EXPECT_EQ(file->getFileType(), AudioFileTypes::getBuiltIn(AudioFileTypes::kBroadcastWave));
    EXPECT_EQ(file->getFrameCount(), 3);
    const BroadcastInfo* info = file->getBroadcastInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->description, description);
    EXPECT_EQ(info->originator, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_EQ(info->reference, "GBAAA0000000001");
    EXPECT_EQ((std::vector<int32_t>{info->year, info->month, info->day, info->hour, info->minute, info->second}),
              (std::vector<int32_t>{2023, 7, 14, 8, 30, 0}));
    EXPECT_EQ(info->timeReference, (uint64_t(1) << 32) + 4410000);
    // The UMID's last set byte is its tenth: the 16 bytes of a basic UMID are kept.
    ASSERT_EQ(info->umid.size(), 16u);
    EXPECT_EQ(info->umid[9], 0xA9);
    EXPECT_EQ(info->umid[10], 0);
    EXPECT_EQ(info->codingHistory, "A=PCM,F=48000,W=16");

    auto plain = IPtr<AudioFile>::adopt(new AudioFile(pathOf("short.wav")));
    ASSERT_TRUE(plain->isValid());
    EXPECT_EQ(plain->getFrameCount(), 3);
    EXPECT_EQ(plain->getBroadcastInfo(), nullptr);
    EXPECT_EQ(plain->getFileType(), AudioFileTypes::getBuiltIn(AudioFileTypes::kWave));
}

// A broadcast-wave file as libsndfile reads it: the values given before the writer opened, and
// those given while it wrote, which reach the chunk when it closes.
TEST_F(AudioFileHandlerTest, ABroadcastWaveFileCarriesItsValuesToLibsndfile)
{
    const AudioFileFormat format = formatOf(kSampleSigned, 16, 0, 2, 48000.0);
    auto source = IPtr<FormatStream>::adopt(new FormatStream(format));
    const FFileType& type = *AudioFileTypes::getBuiltIn(AudioFileTypes::kBroadcastWave);
    auto file = IPtr<AudioFile>::adopt(AudioFile::createForWriting(pathOf("take.wav"), *source, type));
    ASSERT_NE(file.get(), nullptr);
    ASSERT_NE(file->getBroadcastInfo(), nullptr);
    EXPECT_EQ(file->getFileType(), &type);
    BroadcastInfo values;
    values.description = "Take of the choir";
    values.originator = "Vorn";
    values.reference = "CCOOONNNNNNNNNNNNHHMMSSRRRRRRRRR";
    values.year = 2026;
    values.month = 12;
    values.day = 30;
    values.hour = 1;
    values.minute = 2;
    values.second = 3;
    values.umid = Bytes(16, 0x5A);
    ASSERT_TRUE(file->setBroadcastInfo(values));
    AudioAccessStream* writer = file->openWriteAccess(AudioStream::kWriteMode);
    ASSERT_NE(writer, nullptr);
    const Bytes data = samplesOf(format, 480);
    EXPECT_EQ(writer->write(480, data.data()), 480);
    // 26 hours: the time reference is the frame since midnight, one day taken away.
    values.timeReference = ABroadcastChunkHandler::timeReferenceOf(26 * 3600.0 + 0.5, 48000.0);
    EXPECT_EQ(values.timeReference, uint64_t(2 * 3600 * 48000 + 24000));
    ASSERT_TRUE(file->setBroadcastInfo(values));
    EXPECT_TRUE(writer->close());
    writer->dispose();

    SF_INFO info{};
    SNDFILE* sound = sf_open((folder / "take.wav").string().c_str(), SFM_READ, &info);
    ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.frames, 480);
    SF_BROADCAST_INFO broadcast{};
    ASSERT_EQ(sf_command(sound, SFC_GET_BROADCAST_INFO, &broadcast, sizeof broadcast), SF_TRUE);
    std::vector<int16_t> samples(960);
    EXPECT_EQ(sf_readf_short(sound, samples.data(), 480), 480);
    sf_close(sound);
    EXPECT_EQ(std::memcmp(samples.data(), data.data(), data.size()), 0);
    EXPECT_EQ(std::string(broadcast.description), values.description);
    EXPECT_EQ(std::string(broadcast.originator), values.originator);
    EXPECT_EQ(std::string(broadcast.originator_reference, 32), values.reference);
    EXPECT_EQ(std::string(broadcast.origination_date, 10), "2026:12:30");
    EXPECT_EQ(std::string(broadcast.origination_time, 8), "01:02:03");
    EXPECT_EQ(broadcast.time_reference_low, uint32_t(values.timeReference));
    EXPECT_EQ(broadcast.time_reference_high, 0u);
    EXPECT_EQ(broadcast.version, 1);
    EXPECT_EQ(std::memcmp(broadcast.umid, values.umid.data(), 16), 0);

    // Our reader gives back every value; the chunk reserves 200 bytes of coding history.
    auto read = IPtr<AudioFile>::adopt(new AudioFile(pathOf("take.wav")));
    ASSERT_TRUE(read->isValid());
    ASSERT_NE(read->getBroadcastInfo(), nullptr);
    EXPECT_EQ(*read->getBroadcastInfo(), values);
    EXPECT_EQ(read->getFileType(), &type);
    std::ifstream in(folder / "take.wav", std::ios::binary);
    Bytes head(20);
    in.read(reinterpret_cast<char*>(head.data()), 20);
    EXPECT_EQ(std::string(head.begin() + 12, head.begin() + 16), "bext");
    EXPECT_EQ(head[16] | head[17] << 8, 802);

    // A plain Wave file carries no broadcast chunk and takes no values.
    IPtr<AudioFile> plain = writeFile("plain.wav", format, data, AudioFileTypes::getBuiltIn(AudioFileTypes::kWave));
    ASSERT_NE(plain.get(), nullptr);
    EXPECT_FALSE(plain->setBroadcastInfo(values));
    EXPECT_EQ(fs::file_size(folder / "plain.wav"), 44 + data.size());
}

// The float reader the renderer and the waveform image use delivers the samples of every 64-bit
// float file the program writes.
TEST_F(AudioFileHandlerTest, SixtyFourBitFloatFilesReadAsEngineFloats)
{
    const struct
    {
        const char* name;
        int32_t byteOrder;
        int32_t type; // -1: by the byte order
    } cases[] = {{"double.wav", 0, -1}, {"double.aif", 1, -1}, {"double.w64", 0, AudioFileTypes::kWave64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioFileFormat format = formatOf(kSampleFloat, 64, c.byteOrder, 2);
        const Bytes data = samplesOf(format, 50);
        IPtr<AudioFile> file =
            writeFile(c.name, format, data, c.type >= 0 ? AudioFileTypes::getBuiltIn(c.type) : nullptr);
        ASSERT_NE(file.get(), nullptr);
        auto read = IPtr<AudioFile>::adopt(new AudioFile(pathOf(c.name)));
        ASSERT_TRUE(read->isValid());
        auto reader = IPtr<AudioAccessor>::adopt(AudioAccessor::openFloatReader(read.get(), 0));
        ASSERT_NE(reader.get(), nullptr);
        std::vector<float> samples(100, 99.0f);
        ASSERT_EQ(reader->read(50, samples.data()), 50);
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(samples[i], float(decodedValue(format, data.data() + i * 8))) << "sample " << i;
    }
}

TEST_F(AudioFileHandlerTest, AWriteBeyondTheSizesFailsAndLeavesNoFile)
{
    const AudioFileFormat format = formatOf(kSampleFloat, 64, 1, 2);
    auto source = IPtr<FormatStream>::adopt(new FormatStream(format));
    auto file = IPtr<AudioFile>::adopt(AudioFile::createForWriting(pathOf("huge.aif"), *source));
    ASSERT_NE(file.get(), nullptr);
    AudioAccessStream* writer = file->openWriteAccess(AudioStream::kWriteMode);
    ASSERT_NE(writer, nullptr);
    const Bytes block(16 * 16);
    EXPECT_EQ(writer->write(16, block.data()), 16);
    // 16-byte frames: this count is some 34 GB, far past 4 GB; nothing of the block is read.
    EXPECT_EQ(writer->write(0x7FFFFFFF, block.data()), kStreamFailure);
    EXPECT_FALSE(writer->close());
    writer->dispose();
    EXPECT_TRUE(fs::is_empty(folder));
}

// A recording killed part way (the program killed, a crash in a plug-in) leaves its take at its
// name, the frames written before the kill read behind the header written at its start; a take
// armed but never given frames leaves nothing, and a take closed leaves only its file.
TEST_F(AudioFileHandlerTest, ATakeKilledWhileItRecordsIsReadAsFarAsItsFramesGo)
{
    const FFileType* wave64 = AudioFileTypes::getBuiltIn(AudioFileTypes::kWave64);
    const struct
    {
        const char* name;
        int32_t byteOrder;
        const FFileType* type;
    } cases[] = {{"take.wav", 0, nullptr}, {"take.aif", 1, nullptr}, {"take.w64", 0, wave64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioFileFormat format = formatOf(kSampleSigned, 16, c.byteOrder, 2);
        const Bytes block = samplesOf(format, 1000);
        auto record = [&](int32_t blocks, bool close) {
            auto source = IPtr<FormatStream>::adopt(new FormatStream(format));
            auto file = IPtr<AudioFile>::adopt(c.type ? AudioFile::createForWriting(pathOf(c.name), *source, *c.type)
                                                      : AudioFile::createForWriting(pathOf(c.name), *source));
            AudioAccessStream* writer =
                file ? file->openWriteAccess(AudioStream::kWriteMode | AudioStream::kKeepWrittenMode) : nullptr;
            if (!writer)
                std::_Exit(1);
            for (int32_t n = 0; n < blocks; ++n)
                if (writer->write(1000, block.data()) != 1000)
                    std::_Exit(2);
            if (close)
                std::_Exit(writer->close() ? 0 : 3);
            std::raise(SIGKILL);
        };
        EXPECT_EXIT(record(0, false), ::testing::KilledBySignal(SIGKILL), "");
        EXPECT_FALSE(fs::exists(folder / c.name));
        EXPECT_EXIT(record(3, false), ::testing::KilledBySignal(SIGKILL), "");
        auto read = IPtr<AudioFile>::adopt(new AudioFile(pathOf(c.name)));
        ASSERT_TRUE(read->isValid());
        EXPECT_EQ(read->getFrameCount(), 3000);
        Bytes frames;
        for (int n = 0; n < 3; ++n)
            frames.insert(frames.end(), block.begin(), block.end());
        EXPECT_EQ(storedFrames(*read, 3000), frames);
        fs::remove_all(folder);
        fs::create_directories(folder);
        EXPECT_EXIT(record(2, true), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        EXPECT_EQ(fs::hard_link_count(folder / c.name), 1u);
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
}

// A write of no frames gives a recording no first frames: killed after it, the take leaves
// nothing at its name, as a take armed and never given frames.
TEST_F(AudioFileHandlerTest, ATakeKilledAfterAWriteOfNoFramesLeavesNothingAtItsName)
{
    const AudioFileFormat format = formatOf(kSampleSigned, 16, 0, 2);
    const Bytes block = samplesOf(format, 1000);
    auto record = [&] {
        auto source = IPtr<FormatStream>::adopt(new FormatStream(format));
        auto file = IPtr<AudioFile>::adopt(AudioFile::createForWriting(pathOf("take.wav"), *source));
        AudioAccessStream* writer =
            file ? file->openWriteAccess(AudioStream::kWriteMode | AudioStream::kKeepWrittenMode) : nullptr;
        if (!writer || writer->write(0, block.data()) != 0)
            std::_Exit(1);
        std::raise(SIGKILL);
    };
    EXPECT_EXIT(record(), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_FALSE(fs::exists(folder / "take.wav"));
}

// A file that comes to the path while a recording's writer writes is not replaced when the
// writer closes: the close fails, the file stays as it was and nothing is left beside it.
TEST_F(AudioFileHandlerTest, AWriterKeepingWhatWasWrittenNeverReplacesAFileThatCameMeanwhile)
{
    const AudioFileFormat format = formatOf(kSampleSigned, 16, 0, 2);
    auto source = IPtr<FormatStream>::adopt(new FormatStream(format));
    auto file = IPtr<AudioFile>::adopt(AudioFile::createForWriting(pathOf("take.wav"), *source));
    ASSERT_NE(file, nullptr);
    AudioAccessStream* writer = file->openWriteAccess(AudioStream::kWriteMode | AudioStream::kKeepWrittenMode);
    ASSERT_NE(writer, nullptr);
    const std::vector<int16_t> block(2000, 7);
    EXPECT_EQ(writer->write(1000, block.data()), 1000);
    // Saved as programs save, written beside the name and renamed over it: the recording's
    // file, which stands at its name from its first frames on, loses the name to it.
    const std::string other = "another program's file";
    {
        std::ofstream out(folder / "other", std::ios::binary);
        out << other;
    }
    fs::rename(folder / "other", folder / "take.wav");
    EXPECT_FALSE(writer->close());
    writer->dispose();
    std::ifstream in(folder / "take.wav", std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, other);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A writer opened ahead of its first frames, as an armed track's take is, whose folder was
// removed before they came (a clean-up in a file manager): the frames still reach a file at the
// path when it closes, the folder made again; where the folder cannot be made again (a file
// stands in its place) the first write fails at once rather than the close after the whole take.
TEST_F(AudioFileHandlerTest, AWriterWhoseFolderWentBeforeItsFirstFramesPutsThemInPlace)
{
    const AudioFileFormat format = formatOf(kSampleSigned, 16, 0, 2);
    const fs::path takes = folder / "Audio";
    for (const bool fileInItsPlace : {true, false}) {
        SCOPED_TRACE(fileInItsPlace ? "a file in the folder's place" : "the folder removed");
        fs::create_directories(takes);
        const FNPath path(ConstString((takes / "take.wav").string().c_str()), kFile);
        auto source = IPtr<FormatStream>::adopt(new FormatStream(format));
        auto file = IPtr<AudioFile>::adopt(AudioFile::createForWriting(path, *source));
        ASSERT_NE(file, nullptr);
        AudioAccessStream* writer = file->openWriteAccess(AudioStream::kWriteMode | AudioStream::kKeepWrittenMode);
        ASSERT_NE(writer, nullptr);
        fs::remove_all(takes);
        if (fileInItsPlace)
            std::ofstream(takes, std::ios::binary) << "not a folder";
        std::vector<int16_t> block(2000);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = int16_t(i);
        if (fileInItsPlace) {
            EXPECT_LT(writer->write(1000, block.data()), 0);
            writer->dispose();
            EXPECT_TRUE(fs::is_regular_file(takes));
            fs::remove(takes);
            continue;
        }
        EXPECT_EQ(writer->write(1000, block.data()), 1000);
        EXPECT_TRUE(writer->close());
        writer->dispose();
        auto read = IPtr<AudioFile>::adopt(new AudioFile(path));
        ASSERT_TRUE(read->isValid());
        EXPECT_EQ(read->getFrameCount(), 1000);
        std::ifstream in(takes / "take.wav", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), 44u + 4000u);
        EXPECT_EQ(std::memcmp(bytes.data() + 44, block.data(), 4000), 0);
        EXPECT_EQ(std::distance(fs::directory_iterator(takes), fs::directory_iterator()), 1);
    }
}

// A writer after a write the file cannot take: a count past an AIFF file's 32-bit sizes, and a
// disk that fills up in the middle of a write (a file-size limit stands in for it, in a child
// process so that the limit binds nothing else). A later write that the file could take fails
// too. A writer that keeps what was written, as a recording's is, puts the file in place with
// the frames written before the failure, its header counting exactly them; any other leaves no
// file.
TEST_F(AudioFileHandlerTest, AfterAFailedWriteLaterWritesFailAndOnlyTheFramesBeforeAreKept)
{
    constexpr int32_t kBlockFrames = 1000;
    auto sampleAt = [](int64_t frame, int32_t channel) { return int16_t((frame * 2 + channel) % 30000 - 15000); };
    enum class Failure
    {
        kBeyondTheSizes,
        kDiskFull,
    };
    // What happened: the failed write failed, the later write too, and the writer closed.
    enum Outcome
    {
        kRefused = 1,
        kLaterRefused = 2,
        kClosed = 4,
    };
    // Writes blocks until one fails, then a block of a tenth of the size.
    auto writeUntilRefused = [&](const std::string& name, const AudioFileFormat& format, Failure failure, bool keep) {
        auto source = IPtr<FormatStream>::adopt(new FormatStream(format));
        auto file = IPtr<AudioFile>::adopt(AudioFile::createForWriting(pathOf(name), *source));
        const int32_t mode = AudioStream::kWriteMode | (keep ? AudioStream::kKeepWrittenMode : 0);
        AudioAccessStream* writer = file ? file->openWriteAccess(mode) : nullptr;
        if (!writer)
            return 0;
        std::vector<int16_t> block(size_t(kBlockFrames) * 2);
        int32_t outcome = 0;
        for (int64_t start = 0; start < 100 * kBlockFrames && outcome == 0; start += kBlockFrames) {
            for (int32_t f = 0; f < kBlockFrames; ++f) {
                for (int32_t c = 0; c < 2; ++c) {
                    const auto sample = uint16_t(sampleAt(start + f, c));
                    block[size_t(f) * 2 + size_t(c)] = int16_t(format.byteOrder != 0 ? uint16_t(sample >> 8 | sample << 8) : sample);
                }
            }
            const int32_t count = failure == Failure::kBeyondTheSizes && start == 5 * kBlockFrames ? 0x7FFFFFFF : kBlockFrames;
            if (writer->write(count, block.data()) != count)
                outcome = kRefused;
        }
        if (writer->write(kBlockFrames / 10, block.data()) == kStreamFailure)
            outcome |= kLaterRefused;
        if (writer->close())
            outcome |= kClosed;
        writer->dispose();
        return outcome;
    };
    const AudioFileFormat wave = formatOf(kSampleSigned, 16, 0, 2);
    const AudioFileFormat aiff = formatOf(kSampleSigned, 16, 1, 2);
    const struct
    {
        Failure failure;
        const char* name;
        const AudioFileFormat& format;
        int64_t headerSize;
        bool keep;
    } cases[] = {
        {Failure::kBeyondTheSizes, "beyond.aif", aiff, 64, true},
        {Failure::kBeyondTheSizes, "beyond-dropped.aif", aiff, 64, false},
        {Failure::kDiskFull, "full.wav", wave, 44, true},
        {Failure::kDiskFull, "full-dropped.wav", wave, 44, false},
    };
    int64_t kept = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t expected = kRefused | kLaterRefused | (c.keep ? kClosed : 0);
        if (c.failure == Failure::kBeyondTheSizes) {
            EXPECT_EQ(writeUntilRefused(c.name, c.format, c.failure, c.keep), expected);
        } else {
            // A forked child (the fast style) writes into this test's folder. 9.9 blocks of data
            // after the header: the tenth write fails part-way, a tenth of a block would fit.
            auto writeUnderTheLimit = [&] {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{};
                limit.rlim_cur = limit.rlim_max = rlim_t(c.headerSize + 39600);
                ::setrlimit(RLIMIT_FSIZE, &limit);
                std::_Exit(writeUntilRefused(c.name, c.format, c.failure, c.keep));
            };
            EXPECT_EXIT(writeUnderTheLimit(), ::testing::ExitedWithCode(expected), "");
        }
        if (!c.keep) {
            EXPECT_FALSE(fs::exists(folder / c.name));
            continue;
        }
        ++kept;
        SF_INFO info{};
        SNDFILE* read = sf_open((folder / c.name).string().c_str(), SFM_READ, &info);
        ASSERT_NE(read, nullptr) << sf_strerror(nullptr);
        const int64_t frames = c.failure == Failure::kBeyondTheSizes ? 5 * kBlockFrames : 9 * kBlockFrames;
        EXPECT_EQ(info.frames, frames);
        std::vector<int16_t> samples(size_t(std::max<int64_t>(info.frames, 0)) * 2);
        EXPECT_EQ(sf_readf_short(read, samples.data(), info.frames), info.frames);
        sf_close(read);
        for (int64_t f = 0; f < int64_t(samples.size() / 2); ++f)
            for (int32_t ch = 0; ch < 2; ++ch)
                ASSERT_EQ(samples[size_t(f) * 2 + size_t(ch)], sampleAt(f, ch)) << "frame " << f;
        EXPECT_EQ(fs::file_size(folder / c.name), uintmax_t(c.headerSize + frames * 4));
    }
    // Nothing is left beside the files kept.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), kept);
}

// A file written in blocks, as a recording's take (keeping what was written) and as any other
// file, with each call on its folder failing in turn: a writer that closed left a file that
// reads back with exactly the frames its writes took, one whose close failed left no file.
TEST_F(AudioFileHandlerTest, EachFailingCallOfAWriterLeavesTheFramesItTookOrNoFile)
{
    constexpr int32_t kBlockFrames = 1000;
    constexpr int32_t kBlocks = 5;
    const AudioFileFormat wave = formatOf(kSampleSigned, 16, 0, 2);
    const auto sampleAt = [](int64_t frame, int32_t channel) { return int16_t((frame * 2 + channel) % 30000 - 15000); };
    const fs::path takes = folder / "takes";
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keeping what was written" : "whole or nothing");
        int64_t taken = 0;
        const auto prepare = [&] {
            fs::remove_all(takes);
            fs::create_directory(takes);
            taken = 0;
        };
        const auto record = [&] {
            auto source = IPtr<FormatStream>::adopt(new FormatStream(wave));
            auto file = IPtr<AudioFile>::adopt(AudioFile::createForWriting(pathOf("takes/Take.wav"), *source));
            const int32_t mode = AudioStream::kWriteMode | (keep ? AudioStream::kKeepWrittenMode : 0);
            AudioAccessStream* writer = file ? file->openWriteAccess(mode) : nullptr;
            if (!writer)
                return false;
            std::vector<int16_t> block(size_t(kBlockFrames) * 2);
            for (int32_t b = 0; b < kBlocks; ++b) {
                for (int32_t f = 0; f < kBlockFrames; ++f)
                    for (int32_t c = 0; c < 2; ++c)
                        block[size_t(f) * 2 + size_t(c)] = sampleAt(taken + f, c);
                if (writer->write(kBlockFrames, block.data()) != kBlockFrames)
                    break;
                taken += kBlockFrames;
            }
            const bool closed = writer->close();
            writer->dispose();
            return closed;
        };
        const auto check = [&](bool done, int32_t n, FileCall) {
            EXPECT_TRUE(done || n > 0);
            const std::string take = (takes / "Take.wav").string();
            if (!done) {
                EXPECT_FALSE(fs::exists(take));
                return;
            }
            EXPECT_TRUE(keep || taken == int64_t(kBlocks) * kBlockFrames) << taken;
            SF_INFO info{};
            SNDFILE* read = sf_open(take.c_str(), SFM_READ, &info);
            ASSERT_NE(read, nullptr) << sf_strerror(nullptr);
            EXPECT_EQ(info.frames, taken);
            std::vector<int16_t> samples(size_t(std::max<int64_t>(info.frames, 0)) * 2);
            EXPECT_EQ(sf_readf_short(read, samples.data(), info.frames), info.frames);
            sf_close(read);
            for (int64_t f = 0; f < int64_t(samples.size() / 2); ++f)
                for (int32_t c = 0; c < 2; ++c)
                    ASSERT_EQ(samples[size_t(f) * 2 + size_t(c)], sampleAt(f, c)) << "frame " << f;
        };
        EXPECT_GT(walkFailingCalls(takes.string(), prepare, record, check), kBlocks);
    }
}

// A take whose data ends on an odd byte (24-bit mono, an odd count of frames) needs a pad byte
// behind it, which a full disk may refuse at the close (a file-size limit at the data's end
// stands in for it, in a child process), after every write succeeded or after a later write
// was refused at the limit. A writer that keeps what was written puts the file in place with
// the frames before the last, its data even and unpadded, read back whole by the program's
// reader and libsndfile; any other leaves no file. With room for the pad every frame is kept.
TEST_F(AudioFileHandlerTest, APadByteTheDiskRefusesCostsARecordingItsLastFrameOnly)
{
    constexpr int32_t kFrames = 1001;
    // What happened: the frames were written, the later write was refused, the writer closed.
    enum Outcome
    {
        kWritten = 1,
        kLaterRefused = 2,
        kClosed = 4,
    };
    const AudioFileFormat wave = formatOf(kSampleSigned, 24, 0, 1);
    const AudioFileFormat aiff = formatOf(kSampleSigned, 24, 1, 1);
    const struct
    {
        const char* name;
        const AudioFileFormat& format;
        bool laterWrite;
        bool keep;
        int64_t room;
        int64_t keptFrames;
    } cases[] = {
        {"full.wav", wave, false, true, 0, kFrames - 1},
        {"full.aif", aiff, false, true, 0, kFrames - 1},
        {"full-refused.wav", wave, true, true, 0, kFrames - 1},
        {"full-refused.aif", aiff, true, true, 0, kFrames - 1},
        {"full-dropped.wav", wave, false, false, 0, 0},
        {"padded.wav", wave, false, true, 1, kFrames},
        {"padded.aif", aiff, false, true, 1, kFrames},
    };
    int64_t kept = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(writeFile(c.name, c.format, {}), nullptr);
        const auto headerSize = int64_t(fs::file_size(folder / c.name));
        fs::remove(folder / c.name);
        const Bytes data = samplesOf(c.format, kFrames);
        auto writeUnderTheLimit = [&] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = rlim_t(headerSize + kFrames * 3 + c.room);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            auto source = IPtr<FormatStream>::adopt(new FormatStream(c.format));
            auto file = IPtr<AudioFile>::adopt(AudioFile::createForWriting(pathOf(c.name), *source));
            const int32_t mode = AudioStream::kWriteMode | (c.keep ? AudioStream::kKeepWrittenMode : 0);
            AudioAccessStream* writer = file ? file->openWriteAccess(mode) : nullptr;
            if (!writer)
                std::_Exit(0);
            int32_t outcome = writer->write(kFrames, data.data()) == kFrames ? kWritten : 0;
            if (c.laterWrite && writer->write(10, data.data()) == kStreamFailure)
                outcome |= kLaterRefused;
            if (writer->close())
                outcome |= kClosed;
            writer->dispose();
            std::_Exit(outcome);
        };
        const int32_t expected = kWritten | (c.laterWrite ? kLaterRefused : 0) | (c.keep ? kClosed : 0);
        EXPECT_EXIT(writeUnderTheLimit(), ::testing::ExitedWithCode(expected), "");
        if (!c.keep) {
            EXPECT_FALSE(fs::exists(folder / c.name));
            continue;
        }
        ++kept;
        const int64_t dataBytes = c.keptFrames * 3;
        EXPECT_EQ(fs::file_size(folder / c.name), uintmax_t(headerSize + dataBytes + (dataBytes & 1)));
        auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf(c.name)));
        ASSERT_TRUE(file->isValid());
        EXPECT_EQ(file->getFrameCount(), c.keptFrames);
        AudioAccessStream* reader = file->openAccess(0);
        ASSERT_NE(reader, nullptr);
        Bytes got(data.size());
        EXPECT_EQ(reader->read(kFrames, got.data()), c.keptFrames);
        reader->close();
        reader->dispose();
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + dataBytes, data.begin()));
        SF_INFO info{};
        SNDFILE* read = sf_open((folder / c.name).string().c_str(), SFM_READ, &info);
        ASSERT_NE(read, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.frames, c.keptFrames);
        std::vector<double> values(static_cast<size_t>(kFrames));
        EXPECT_EQ(sf_readf_double(read, values.data(), kFrames), c.keptFrames);
        sf_close(read);
        for (int64_t f = 0; f < c.keptFrames; ++f)
            ASSERT_NEAR(values[size_t(f)], decodedValue(c.format, data.data() + f * 3), 1e-9) << "frame " << f;
    }
    // Nothing is left beside the files kept.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), kept);
}

TEST(AudioFileHandler, SampleRatesTakeTheEightyBitFormExactly)
{
    uint8_t bytes[10];
    AIFFFileHandler::writeExtended(44100.0, bytes);
    const uint8_t expected[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, 10), 0);
    for (double rate : {1.0, 8000.0, 22050.5, 44100.0, 48000.0, 96000.0, 192000.0, 352800.0, 9999999.75}) {
        AIFFFileHandler::writeExtended(rate, bytes);
        EXPECT_EQ(AIFFFileHandler::readExtended(bytes), rate);
    }
    const uint8_t zero[10] = {};
    EXPECT_EQ(AIFFFileHandler::readExtended(zero), 0.0);
    const uint8_t negative[10] = {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::isnan(AIFFFileHandler::readExtended(negative)));
    const uint8_t infinite[10] = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::isnan(AIFFFileHandler::readExtended(infinite)));
}

TEST_F(AudioFileHandlerTest, AFileChangedOnDiskIsReadAsItIsNow)
{
    const AudioFileFormat format = formatOf(kSampleSigned, 16, 0, 2);
    const Bytes data = samplesOf(format, 100);
    ASSERT_NE(writeFile("changed.wav", format, data).get(), nullptr);
    auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf("changed.wav")));
    ASSERT_TRUE(file->isValid());
    EXPECT_EQ(file->getFrameCount(), 100);

    // Cut short behind the object's back: the reader gets the whole frames left, never more.
    const Bytes whole = writtenFile(Kind::kWave, format, data);
    saveBytes("changed.wav", Bytes(whole.begin(), whole.end() - 10));
    AudioAccessStream* cut = file->openAccess(0);
    ASSERT_NE(cut, nullptr);
    Bytes left(data.size());
    EXPECT_EQ(cut->read(100, left.data()), 97);
    EXPECT_TRUE(std::equal(left.begin(), left.begin() + 97 * 4, data.begin()));
    cut->close();
    cut->dispose();
    // Another format in its place: refused as well.
    const AudioFileFormat mono = formatOf(kSampleSigned, 16, 0, 1);
    saveBytes("changed.wav", writtenFile(Kind::kWave, mono, samplesOf(mono, 100)));
    EXPECT_EQ(file->openAccess(0), nullptr);
    // Shorter but whole: the reader ends where the data ends now.
    saveBytes("changed.wav", writtenFile(Kind::kWave, format, Bytes(data.begin(), data.begin() + 200)));
    AudioAccessStream* reader = file->openAccess(0);
    ASSERT_NE(reader, nullptr);
    Bytes got(data.size());
    EXPECT_EQ(reader->read(100, got.data()), 50);
    reader->close();
    reader->dispose();
}

TEST_F(AudioFileHandlerTest, LittleEndianAifcSamplesAreReportedLittleEndian)
{
    const AudioFileFormat format = formatOf(kSampleSigned, 16, 0, 2);
    const Bytes data = samplesOf(format, 40);
    const AudioFileFormat carrier = formatOf(kSampleFloat, 32, 1, 1);
    // An AIFC file of 40 frames of 4 bytes, made "sowt": 16-bit little-endian stereo.
    Bytes file = writtenFile(Kind::kAiff, carrier, data);
    std::memcpy(&file[38], "sowt", 4);
    put16(file, 20, 2, true);
    put16(file, 26, 16, true);
    saveBytes("sowt.aif", file);
    auto read = IPtr<AudioFile>::adopt(new AudioFile(pathOf("sowt.aif")));
    ASSERT_TRUE(read->isValid());
    EXPECT_EQ(read->getByteOrder(), 0);
    EXPECT_EQ(read->getSampleSize(), 16);
    EXPECT_EQ(read->getFrameCount(), 40);
    EXPECT_EQ(storedFrames(*read, 40), data);
}

// 8-bit samples of the little-endian AIFC type are the bytes of the big-endian one: a file made
// anew like such a file, as an edit or a process makes its new version, is written and holds
// the same samples.
TEST_F(AudioFileHandlerTest, AnEightBitLittleEndianAifcFileIsWrittenAnewLikeItself)
{
    const AudioFileFormat carrier = formatOf(kSampleFloat, 32, 1, 1);
    const AudioFileFormat eight = formatOf(kSampleSigned, 8, 1, 4);
    const Bytes data = samplesOf(eight, 32);
    // An AIFC file of 32 frames of 4 bytes, made "sowt": 8-bit samples of 4 channels.
    Bytes file = writtenFile(Kind::kAiff, carrier, data);
    std::memcpy(&file[38], "sowt", 4);
    put16(file, 20, 4, true);
    put16(file, 26, 8, true);
    saveBytes("eight.aif", file);
    auto read = IPtr<AudioFile>::adopt(new AudioFile(pathOf("eight.aif")));
    ASSERT_TRUE(read->isValid());
    EXPECT_EQ(read->getSampleSize(), 8);
    EXPECT_EQ(read->getFrameCount(), 32);
    ASSERT_EQ(storedFrames(*read, 32), data);

    auto made = IPtr<AudioFile>::adopt(AudioFile::createForWriting(pathOf("made"), *read));
    ASSERT_NE(made.get(), nullptr) << "a file like it is refused";
    AudioAccessStream* writer = made->openWriteAccess(AudioStream::kWriteMode);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->write(32, data.data()), 32);
    EXPECT_TRUE(writer->close());
    writer->dispose();
    auto again = IPtr<AudioFile>::adopt(new AudioFile(made->getPath()));
    ASSERT_TRUE(again->isValid());
    EXPECT_EQ(again->getSampleSize(), 8);
    EXPECT_EQ(storedFrames(*again, 32), data);
}

TEST_F(AudioFileHandlerTest, FramesOfOneByteWrittenOneAtATimeAreKept)
{
    const AudioFileFormat format = formatOf(kSampleUnsigned8, 8, 0, 1);
    const Bytes data = {0x11, 0x22, 0x33};
    ASSERT_TRUE(writeFile("single.wav", format, data, nullptr, 1));
    auto read = IPtr<AudioFile>::adopt(new AudioFile(pathOf("single.wav")));
    ASSERT_TRUE(read->isValid());
    EXPECT_EQ(read->getFrameCount(), 3);
    EXPECT_EQ(storedFrames(*read, 3), data);
}

TEST_F(AudioFileHandlerTest, AWaveFileKeepsTheRateRoundedToWholeHertz)
{
    for (double rate : {47999.996, 44100.4, 22050.5}) {
        const AudioFileFormat format = formatOf(kSampleSigned, 16, 0, 1, rate);
        IPtr<AudioFile> written = writeFile("rate.wav", format, samplesOf(format, 4));
        ASSERT_NE(written.get(), nullptr);
        const float whole = float(std::floor(float(rate) + 0.5));
        EXPECT_EQ(written->getSampleRate(), whole) << rate;
        auto read = IPtr<AudioFile>::adopt(new AudioFile(pathOf("rate.wav")));
        EXPECT_EQ(read->getSampleRate(), whole) << rate;
    }
}

TEST_F(AudioFileHandlerTest, DamagedOrForeignFilesMakeNoValidAudioFile)
{
    saveBytes("text.wav", Bytes{'h', 'e', 'l', 'l', 'o'});
    saveBytes("empty.wav", Bytes{});
    const AudioFileFormat format = formatOf(kSampleSigned, 16, 1, 2);
    const Bytes aiff = writtenFile(Kind::kAiff, format, samplesOf(format, 10));
    saveBytes("cut.aif", Bytes(aiff.begin(), aiff.begin() + 40));
    saveBytes("short.aif", Bytes(aiff.begin(), aiff.end() - 1));
    saveBytes("whole.aif", aiff);
    for (const char* name : {"text.wav", "empty.wav", "cut.aif", "missing.wav"}) {
        auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf(name)));
        EXPECT_FALSE(file->isValid()) << name;
        EXPECT_EQ(file->getChannelCount(), 0) << name;
        EXPECT_EQ(file->openAccess(0), nullptr) << name;
        EXPECT_EQ(file->openWriteAccess(AudioStream::kWriteMode), nullptr) << name;
    }
    auto whole = IPtr<AudioFile>::adopt(new AudioFile(pathOf("whole.aif")));
    EXPECT_TRUE(whole->isValid());
    EXPECT_EQ(whole->getFrameCount(), 10);
    // A file cut inside its frames keeps the whole frames left.
    auto cutShort = IPtr<AudioFile>::adopt(new AudioFile(pathOf("short.aif")));
    EXPECT_TRUE(cutShort->isValid());
    EXPECT_EQ(cutShort->getFrameCount(), 9);
}

} // namespace
} // namespace vorn
