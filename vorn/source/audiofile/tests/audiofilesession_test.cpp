// A session of audio files through the program: files of every stored form written here byte by
// byte, brought into the project as clips, read back through the accessor sample for sample, one
// played through the engine on the null device, the mix exported and written in every record file
// type, and the damaged, replaced and oversized files a user meets.
#include "audio/paudioclip.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "audio/tests/previewtesting.h"
#include "audiofile/audioaccessor.h"
#include "audiofile/audiofile.h"
#include "audiofile/audiofiletypes.h"
#include "audiofile/tests/formatstream.h"
#include "collect/fattributes.h"
#include "collect/ffiletype.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
#include "vstmixer/vstpreviewer.h"
#include "vstprocessor/vstexportfilewriter.h"
#include "vstprocessor/vstopexportbus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using previewtest::TempFolder;

enum class Container
{
    kWave,
    kWave64,
    kAiff,
    kAifc,
};

// The stored form of a fixture: the container, the samples (format as AudioStream codes them,
// bits per sample) and where the header puts extra chunks.
struct Form
{
    const char* name;
    Container container;
    int32_t channels;
    uint32_t rate;
    int32_t bits;
    int32_t sampleFormat;
    // Wave: the format tag (1, 3 or 0xFFFE); AIFC: unused.
    uint32_t tag = 1;
    // AIFC: the compression type.
    const char* compression = "NONE";
    // Chunks of other writers before the format chunk (one of odd size, with its pad byte) and
    // behind the data.
    bool extraChunks = false;
};

void put(Bytes& out, uint64_t value, int32_t bytes, bool bigEndian)
{
    for (int32_t i = 0; i < bytes; ++i) {
        const int32_t shift = 8 * (bigEndian ? bytes - 1 - i : i);
        out.push_back(uint8_t(value >> shift));
    }
}

void putText(Bytes& out, const char* text, size_t size)
{
    const size_t length = std::min(std::strlen(text), size);
    out.insert(out.end(), text, text + length);
    out.insert(out.end(), size - length, 0);
}

// A chunk of a 4-character identifier and a 32-bit size; an odd body gets its pad byte.
void chunk(Bytes& out, const char* identifier, const Bytes& body, bool bigEndian)
{
    putText(out, identifier, 4);
    put(out, body.size(), 4, bigEndian);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0)
        out.push_back(0);
}

// The 80-bit extended form of a whole rate above 0.
void putExtended(Bytes& out, uint32_t rate)
{
    int32_t top = 31;
    while ((rate >> top) == 0)
        --top;
    put(out, uint64_t(16383 + top), 2, true);
    put(out, uint64_t(rate) << (63 - top), 8, true);
}

// The 16 bytes of a Wave64 identifier whose text form starts with the four characters and ends
// with the tail the form type, format and data identifiers share.
Bytes wave64Identifier(const char* text, bool riff = false)
{
    Bytes id(text, text + 4);
    static const uint8_t tail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    static const uint8_t riffTail[12] = {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    id.insert(id.end(), riff ? riffTail : tail, (riff ? riffTail : tail) + 12);
    return id;
}

void wave64Chunk(Bytes& out, const Bytes& identifier, const Bytes& body)
{
    out.insert(out.end(), identifier.begin(), identifier.end());
    put(out, body.size() + 24, 8, false);
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), (8 - out.size() % 8) % 8, 0);
}

// The samples of a fixture: distinct values over the whole range, the extremes, 0 and ±1 step
// first; each with the float the program must read for it.
struct Samples
{
    Bytes stored;
    std::vector<double> values;
};

Samples samplesOf(const Form& form, int64_t frames, bool bigEndian)
{
    Samples s;
    const int64_t count = frames * form.channels;
    uint32_t noise = 12345;
    for (int64_t i = 0; i < count; ++i) {
        noise = noise * 1664525u + 1013904223u;
        if (form.sampleFormat == kSampleFloat) {
            // Floats keep their headroom beyond full scale.
            static const double special[] = {1.0, -1.0, 0.0, 1.5, -2.25};
            const double value = i < 5 ? special[i] : (double(noise) / 4294967296.0 - 0.5) * 2.0;
            if (form.bits == 32) {
                const float f = float(value);
                uint32_t bits32 = 0;
                std::memcpy(&bits32, &f, 4);
                put(s.stored, bits32, 4, bigEndian);
                s.values.push_back(f);
            } else {
                uint64_t bits64 = 0;
                std::memcpy(&bits64, &value, 8);
                put(s.stored, bits64, 8, bigEndian);
                s.values.push_back(double(float(value)));
            }
            continue;
        }
        const int64_t full = int64_t(1) << (form.bits - 1);
        const int64_t special[] = {-full, full - 1, 0, -1, 1};
        const int64_t value = i < 5 ? special[i] : int64_t(noise >> (32 - form.bits)) - full;
        const bool unsignedBytes = form.sampleFormat == kSampleUnsigned8;
        put(s.stored, uint64_t(unsignedBytes ? value + full : value), form.bits / 8, bigEndian);
        s.values.push_back(double(value) / double(full));
    }
    return s;
}

// A file of the form holding the samples; broadcast adds a "bext" chunk of that body first.
Bytes fileOf(const Form& form, const Samples& samples, const Bytes& broadcast = {})
{
    const uint32_t blockAlign = uint32_t(form.channels * form.bits / 8);
    Bytes out;
    if (form.container == Container::kWave || form.container == Container::kWave64) {
        Bytes format;
        put(format, form.tag, 2, false);
        put(format, uint32_t(form.channels), 2, false);
        put(format, form.rate, 4, false);
        put(format, uint64_t(form.rate) * blockAlign, 4, false);
        put(format, blockAlign, 2, false);
        put(format, uint32_t(form.bits), 2, false);
        if (form.tag == 0xFFFE) {
            put(format, 22, 2, false);
            put(format, uint32_t(form.bits), 2, false);
            put(format, (1u << form.channels) - 1, 4, false);
            const uint32_t sub = form.sampleFormat == kSampleFloat ? 3 : 1;
            static const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            put(format, sub, 2, false);
            format.insert(format.end(), tail, tail + 14);
        } else if (form.tag == 3) {
            put(format, 0, 2, false);
        }
        if (form.container == Container::kWave64) {
            Bytes body = wave64Identifier("wave");
            if (!broadcast.empty())
                wave64Chunk(body, wave64Identifier("bext"), broadcast);
            wave64Chunk(body, wave64Identifier("fmt "), format);
            wave64Chunk(body, wave64Identifier("data"), samples.stored);
            wave64Chunk(out, wave64Identifier("riff", true), body);
            return out;
        }
        Bytes body;
        putText(body, "WAVE", 4);
        if (!broadcast.empty())
            chunk(body, "bext", broadcast, false);
        if (form.extraChunks) {
            chunk(body, "LIST", Bytes{'I', 'N', 'F', 'O', 'x'}, false);
            chunk(body, "JUNK", Bytes(28, 0), false);
        }
        chunk(body, "fmt ", format, false);
        chunk(body, "data", samples.stored, false);
        if (form.extraChunks)
            chunk(body, "cue ", Bytes{0, 0, 0, 0, 7}, false);
        chunk(out, "RIFF", body, false);
        return out;
    }
    const bool aifc = form.container == Container::kAifc;
    Bytes common;
    put(common, uint32_t(form.channels), 2, true);
    put(common, samples.stored.size() / blockAlign, 4, true);
    put(common, uint32_t(form.bits), 2, true);
    putExtended(common, form.rate);
    if (aifc) {
        putText(common, form.compression, 4);
        common.push_back(3);
        putText(common, "odd", 3);
    }
    Bytes sound;
    put(sound, 0, 4, true);
    put(sound, 0, 4, true);
    sound.insert(sound.end(), samples.stored.begin(), samples.stored.end());
    Bytes body;
    putText(body, aifc ? "AIFC" : "AIFF", 4);
    if (aifc)
        chunk(body, "FVER", Bytes{0xA2, 0x80, 0x51, 0x40}, true);
    if (form.extraChunks)
        chunk(body, "NAME", Bytes{'t', 'a', 'k', 'e', '1'}, true);
    chunk(body, "COMM", common, true);
    chunk(body, "SSND", sound, true);
    if (form.extraChunks)
        chunk(body, "ANNO", Bytes{'o', 'd', 'd'}, true);
    chunk(out, "FORM", body, true);
    return out;
}

bool bigEndianOf(const Form& form)
{
    return (form.container == Container::kAiff || form.container == Container::kAifc) &&
           std::strcmp(form.compression, "sowt") != 0;
}

void writeBytes(const std::string& file, const Bytes& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The frames of the stream as interleaved floats, as the program's readers take them: up to the
// stream's frame count, in blocks, until a read gives none; empty when no reader opens.
std::vector<float> floatsOf(AudioStream* stream)
{
    IPtr<AudioAccessor> reader = IPtr<AudioAccessor>::adopt(AudioAccessor::openFloatReader(stream, 0));
    if (!reader)
        return {};
    const int64_t frames = stream->getFrameCount();
    std::vector<float> out(size_t(frames) * size_t(stream->getChannelCount()));
    int64_t at = 0;
    while (at < frames) {
        const int32_t read = reader->read(int32_t(std::min<int64_t>(256, frames - at)), out.data() + at * stream->getChannelCount());
        if (read <= 0)
            break;
        at += read;
    }
    out.resize(size_t(at) * size_t(stream->getChannelCount()));
    return out;
}

// The samples read are the first count of the values, each within the bound. Call through
// ASSERT_NO_FATAL_FAILURE.
template <typename Value>
void expectSamples(const std::vector<float>& read, const std::vector<Value>& values, size_t count, double bound = 0.0)
{
    ASSERT_EQ(read.size(), count);
    ASSERT_LE(count, values.size());
    for (size_t i = 0; i < count; ++i)
        ASSERT_NEAR(read[i], double(values[i]), bound) << "sample " << i;
}

// The frames of the stream delivered by an accessor in the output format; empty when none opens.
Bytes framesAs(AudioStream* stream, int32_t sampleFormat, int32_t bits, int32_t byteOrder)
{
    IPtr<AudioAccessor> reader = IPtr<AudioAccessor>::adopt(new AudioAccessor(stream, 0));
    if (!reader->isOpen())
        return {};
    reader->setSampleFormat(sampleFormat);
    reader->setSampleSize(bits);
    reader->setByteOrder(byteOrder);
    Bytes out(size_t(stream->getFrameCount()) * size_t(reader->getOutputFrameSize()));
    const int32_t read = reader->read(int32_t(stream->getFrameCount()), out.data());
    out.resize(read > 0 ? size_t(read) * size_t(reader->getOutputFrameSize()) : 0);
    return out;
}

// Writes the frames (stored form) as a new file of the format and type; false when any step fails.
bool writeFile(const FNPath& path, const AudioFileFormat& format, const FFileType& type, const Bytes& frames)
{
    test::FormatStream stream(format);
    auto file = IPtr<AudioFile>::adopt(AudioFile::createForWriting(path, stream, type));
    if (!file)
        return false;
    AudioAccessStream* writer = file->openWriteAccess(AudioStream::kWriteMode);
    if (!writer)
        return false;
    const auto count = int32_t(frames.size() / size_t(format.getFrameSize()));
    const bool written = writer->write(count, frames.data()) == count;
    const bool closed = writer->close();
    writer->dispose();
    return written && closed;
}

// Exports the interleaved stereo frames to the file (UTF-8 name) as the export run's writer
// stores the blocks of an output bus; false when any step fails.
bool exportStereo(const std::string& file, const std::vector<float>& frames, double rate)
{
    VstExportFileWriter writer;
    auto bus = IPtr<VstOpExportBus>::adopt(new VstOpExportBus("Stereo Out"));
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    bus->setArrangements(&stereo, &stereo);
    if (!writer.addFile("Stereo Out", file.c_str(), 2, rate))
        return false;
    std::vector<float> left;
    std::vector<float> right;
    for (size_t i = 0; i + 1 < frames.size(); i += 2) {
        left.push_back(frames[i]);
        right.push_back(frames[i + 1]);
    }
    float* const channels[] = {left.data(), right.data()};
    const auto count = int32_t(left.size());
    return writer.writeBlock(0, count, channels, count, bus.get()) && writer.finishExport(false);
}

AudioFileFormat floatFormat(int32_t channels, double rate)
{
    AudioFileFormat format;
    format.channels = channels;
    format.sampleRate = rate;
    format.sampleFormat = kSampleFloat;
    format.sampleSize = 32;
    return format;
}

// 32-bit integers lose the bits a float's mantissa cannot hold; everything else is exact.
double boundOf(const Form& form)
{
    return form.sampleFormat != kSampleFloat && form.bits == 32 ? std::ldexp(1.0, -24) : 0.0;
}

const Form kForms[] = {
    {"wave8", Container::kWave, 1, 8000, 8, kSampleUnsigned8},
    // Odd-sized data, its pad byte and a chunk behind it.
    {"wave8extra", Container::kWave, 1, 8000, 8, kSampleUnsigned8, 1, "NONE", true},
    {"aiff8extra", Container::kAiff, 1, 8000, 8, kSampleSigned, 1, "NONE", true},
    {"wave16", Container::kWave, 2, 44100, 16, kSampleSigned, 1, "NONE", true},
    {"wave24", Container::kWave, 2, 48000, 24, kSampleSigned},
    {"wave32", Container::kWave, 2, 96000, 32, kSampleSigned},
    {"wavefloat", Container::kWave, 2, 44100, 32, kSampleFloat, 3, "NONE", true},
    {"wavedouble", Container::kWave, 1, 22050, 64, kSampleFloat, 3},
    {"wave24six", Container::kWave, 6, 48000, 24, kSampleSigned, 0xFFFE},
    {"wavefloatfour", Container::kWave, 4, 88200, 32, kSampleFloat, 0xFFFE},
    {"w64sixteen", Container::kWave64, 2, 44100, 16, kSampleSigned},
    {"w64twentyfour", Container::kWave64, 1, 192000, 24, kSampleSigned},
    {"w64float", Container::kWave64, 3, 32000, 32, kSampleFloat, 0xFFFE},
    {"aiff8", Container::kAiff, 1, 11025, 8, kSampleSigned},
    {"aiff16", Container::kAiff, 2, 44100, 16, kSampleSigned, 1, "NONE", true},
    {"aiff24", Container::kAiff, 2, 48000, 24, kSampleSigned},
    {"aiff32", Container::kAiff, 4, 96000, 32, kSampleSigned},
    {"aifcnone", Container::kAifc, 2, 44100, 16, kSampleSigned, 1, "NONE"},
    {"aifcsowt", Container::kAifc, 2, 44100, 16, kSampleSigned, 1, "sowt", true},
    {"aifcfloat", Container::kAifc, 2, 48000, 32, kSampleFloat, 1, "fl32"},
    {"aifcdouble", Container::kAifc, 1, 44100, 64, kSampleFloat, 1, "fl64"},
};

const char* extensionOf(const Form& form)
{
    return form.container == Container::kWave ? ".wav" : form.container == Container::kWave64 ? ".w64" : ".aif";
}

class AudioFileSession : public ::testing::Test
{
protected:
    // Brings the file at the name into the project as the media browser does: the file as a
    // medium, then a clip of the path its media set gives.
    IPtr<PAudioClip> import(const std::string& name)
    {
        auto medium = IPtr<AudioFile>::adopt(new AudioFile(pathOf(name)));
        IPtr<CmObject> path = IPtr<CmObject>::adopt(medium->getMediaAttributes()->getObject("FilePath", "FNPath"));
        EXPECT_NE(path, nullptr) << name;
        return IPtr<PAudioClip>::adopt(new PAudioClip(path ? *static_cast<FNPath*>(path.get()) : pathOf(name)));
    }
    // The file's path from its UTF-8 name, as the program makes paths of the names it is given.
    FNPath pathOf(const std::string& name) const { return FNPath(String().assignUtf8(folder.file(name).c_str()), kFile); }

    TempFolder folder;
};

TEST_F(AudioFileSession, EveryStoredFormIsImportedAndReadBackSampleForSample)
{
    constexpr int64_t kFrames = 1001;
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const Samples samples = samplesOf(form, kFrames, bigEndianOf(form));
        const std::string name = std::string(form.name) + extensionOf(form);
        const Bytes bytes = fileOf(form, samples);
        writeBytes(folder.file(name), bytes);

        IPtr<PAudioClip> clip = import(name);
        AudioFile* file = clip->getAudioFile();
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getChannelCount(), form.channels);
        EXPECT_EQ(clip->getSampleRate(), double(form.rate));
        EXPECT_EQ(clip->getFrameCount(), kFrames);
        int64_t mediaFrames = 0;
        EXPECT_TRUE(file->getMediaAttributes()->getInt64("MediaFrameCount", mediaFrames));
        EXPECT_EQ(mediaFrames, kFrames);

        const std::vector<float> read = floatsOf(file);
        ASSERT_NO_FATAL_FAILURE(expectSamples(read, samples.values, samples.values.size(), boundOf(form)));

        // Back from the floats to the stored form: exact wherever a float holds the sample.
        const FNPath floats = pathOf(std::string(form.name) + "-floats.wav");
        ASSERT_TRUE(writeFile(floats, floatFormat(form.channels, form.rate),
                              *AudioFileTypes::getBuiltIn(AudioFileTypes::kWave),
                              Bytes(reinterpret_cast<const uint8_t*>(read.data()),
                                    reinterpret_cast<const uint8_t*>(read.data() + read.size()))));
        if (boundOf(form) == 0.0 && form.bits <= 32) {
            auto floatFile = IPtr<AudioFile>::adopt(new AudioFile(floats));
            EXPECT_EQ(framesAs(floatFile.get(), form.sampleFormat, form.bits, bigEndianOf(form) ? 1 : 0), samples.stored);
        }
        // Written anew in its file type from the frames the accessor delivers in its form, it
        // keeps its format and every sample.
        const bool aiff = form.container == Container::kAiff || form.container == Container::kAifc;
        AudioFileFormat format = floatFormat(form.channels, form.rate);
        format.sampleFormat = form.sampleFormat;
        format.sampleSize = form.bits;
        format.byteOrder = aiff ? 1 : 0;
        format.channelMask = form.tag == 0xFFFE ? (1u << form.channels) - 1 : 0;
        const int32_t type = aiff ? AudioFileTypes::kAiff
                                  : form.container == Container::kWave64 ? AudioFileTypes::kWave64 : AudioFileTypes::kWave;
        const Bytes frames = framesAs(file, form.sampleFormat, form.bits, format.byteOrder);
        const FNPath again = pathOf(std::string(form.name) + "-again" + extensionOf(form));
        ASSERT_TRUE(writeFile(again, format, *AudioFileTypes::getBuiltIn(type), frames));
        auto written = IPtr<AudioFile>::adopt(new AudioFile(again));
        ASSERT_TRUE(written->isValid());
        EXPECT_EQ(written->getChannelCount(), form.channels);
        EXPECT_EQ(written->getSampleRate(), float(form.rate));
        EXPECT_EQ(written->getSampleFormat(), form.sampleFormat);
        EXPECT_EQ(written->getSampleSize(), form.bits);
        EXPECT_EQ(framesAs(written.get(), form.sampleFormat, form.bits, format.byteOrder), frames);
        EXPECT_EQ(floatsOf(written.get()), read);
        EXPECT_EQ(readBytes(folder.file(name)), bytes) << "reading changed the file";
    }
}

// A stereo 16-bit file of the container holding the frames, and its samples.
struct Fixture
{
    Form form;
    Samples samples;
    Bytes bytes;
};

Fixture fixtureOf(Container container, int64_t frames)
{
    Fixture f{{"damaged", container, 2, 44100, 16, kSampleSigned}, {}, {}};
    f.samples = samplesOf(f.form, frames, container == Container::kAiff);
    f.bytes = fileOf(f.form, f.samples);
    return f;
}

// The position of the first byte of the identifier in the bytes (the first one), and its size
// field; for the Wave64 identifiers the text form's first four characters.
size_t offsetOf(const Bytes& bytes, const char* identifier)
{
    for (size_t at = 0; at + 4 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, identifier, 4) == 0)
            return at;
    ADD_FAILURE() << identifier << " not found";
    return 0;
}

void set16(Bytes& bytes, size_t at, uint32_t value, bool bigEndian)
{
    Bytes field;
    put(field, value, 2, bigEndian);
    std::copy(field.begin(), field.end(), bytes.begin() + std::ptrdiff_t(at));
}

void set32(Bytes& bytes, size_t at, uint32_t value, bool bigEndian)
{
    Bytes field;
    put(field, value, 4, bigEndian);
    std::copy(field.begin(), field.end(), bytes.begin() + std::ptrdiff_t(at));
}

// The files a user meets that another program damaged: each is refused (no clip file, frames of
// -1 here), or read as far as it holds whole frames of its data; none is changed by the reading.
TEST_F(AudioFileSession, DamagedFilesAreRefusedOrReadAsFarAsTheyAreSoundAndStayAsTheyWere)
{
    constexpr int64_t kFrames = 1000;
    struct Case
    {
        const char* name;
        Container container;
        std::function<void(Bytes&)> damage;
        int64_t frames;
    };
    const Case cases[] = {
        {"truncated.wav", Container::kWave, [](Bytes& b) { b.resize(b.size() - 500 * 4 - 3); }, 499},
        {"truncated.aif", Container::kAiff, [](Bytes& b) { b.resize(b.size() - 500 * 4 - 3); }, 499},
        {"truncated.w64", Container::kWave64, [](Bytes& b) { b.resize(b.size() - 500 * 4 - 3); }, 499},
        {"claimsmore.wav", Container::kWave, [](Bytes& b) { set32(b, offsetOf(b, "data") + 4, 400000, false); }, kFrames},
        {"claimsmore.aif", Container::kAiff, [](Bytes& b) { set32(b, offsetOf(b, "COMM") + 10, 100000, true); }, kFrames},
        {"claimsmore.w64", Container::kWave64,
         [](Bytes& b) {
             const size_t data = offsetOf(b, "data");
             b[data + 16 + 3] = 0x10;
         },
         kFrames},
        {"claimsfourgigabytes.wav", Container::kWave, [](Bytes& b) { set32(b, offsetOf(b, "data") + 4, 0xFFFFFFFC, false); }, kFrames},
        {"claimsfourgigabytes.aif", Container::kAiff,
         [](Bytes& b) {
             set32(b, offsetOf(b, "COMM") + 10, 0xFFFFFFFF, true);
             set32(b, offsetOf(b, "SSND") + 4, 0xFFFFFFF0, true);
         },
         kFrames},
        {"nochannels.wav", Container::kWave, [](Bytes& b) { set16(b, offsetOf(b, "fmt ") + 10, 0, false); }, -1},
        {"nochannels.aif", Container::kAiff, [](Bytes& b) { set16(b, offsetOf(b, "COMM") + 8, 0, true); }, -1},
        {"nochannels.w64", Container::kWave64, [](Bytes& b) { set16(b, offsetOf(b, "fmt ") + 26, 0, false); }, -1},
        {"manychannels.wav", Container::kWave, [](Bytes& b) { set16(b, offsetOf(b, "fmt ") + 10, 0xFFFF, false); }, -1},
        {"norate.wav", Container::kWave, [](Bytes& b) { set32(b, offsetOf(b, "fmt ") + 12, 0, false); }, -1},
        {"absurdrate.wav", Container::kWave, [](Bytes& b) { set32(b, offsetOf(b, "fmt ") + 12, 0xFFFFFFFF, false); }, -1},
        {"absurdrate.aif", Container::kAiff, [](Bytes& b) { set16(b, offsetOf(b, "COMM") + 16, 0x7FFF, true); }, -1},
        {"absurdrate.w64", Container::kWave64, [](Bytes& b) { set32(b, offsetOf(b, "fmt ") + 28, 0, false); }, -1},
        {"formatpastend.wav", Container::kWave, [](Bytes& b) { set32(b, offsetOf(b, "fmt ") + 4, 0x7FFFFFF0, false); }, -1},
        {"commonpastend.aif", Container::kAiff, [](Bytes& b) { set32(b, offsetOf(b, "COMM") + 4, 0x7FFFFFF0, true); }, -1},
        {"riffpastend.wav", Container::kWave, [](Bytes& b) { set32(b, 4, 0xFFFFFFF0, false); }, kFrames},
        {"formpastend.aif", Container::kAiff, [](Bytes& b) { set32(b, 4, 0xFFFFFFF0, true); }, kFrames},
        {"tailpastend.wav", Container::kWave,
         [](Bytes& b) {
             Bytes tail;
             chunk(tail, "LIST", Bytes(9, 'x'), false);
             set32(tail, 4, 0x7FFFFFF0, false);
             b.insert(b.end(), tail.begin(), tail.end());
         },
         kFrames},
        {"datafirst.wav", Container::kWave,
         [](Bytes& b) {
             // The format chunk moved behind the data, where some writers put it.
             const size_t format = offsetOf(b, "fmt ");
             const Bytes moved(b.begin() + std::ptrdiff_t(format), b.begin() + std::ptrdiff_t(format) + 24);
             b.erase(b.begin() + std::ptrdiff_t(format), b.begin() + std::ptrdiff_t(format) + 24);
             b.insert(b.end(), moved.begin(), moved.end());
         },
         kFrames},
        {"soundoffset.aif", Container::kAiff,
         [](Bytes& b) {
             // Four bytes between the block size and the first frame, counted by the offset.
             const size_t sound = offsetOf(b, "SSND");
             set32(b, sound + 4, 8 + 4 + kFrames * 4, true);
             set32(b, sound + 8, 4, true);
             b.insert(b.begin() + std::ptrdiff_t(sound) + 16, 4, 0xEE);
             set32(b, 4, uint32_t(b.size() - 8), true);
         },
         kFrames},
        // Samples of fewer bits than their container are read as the container's.
        {"twelvebits.wav", Container::kWave, [](Bytes& b) { set16(b, offsetOf(b, "fmt ") + 22, 12, false); }, kFrames},
        {"twelvebits.aif", Container::kAiff, [](Bytes& b) { set16(b, offsetOf(b, "COMM") + 14, 12, true); }, kFrames},
        {"twelvebits.w64", Container::kWave64, [](Bytes& b) { set16(b, offsetOf(b, "fmt ") + 38, 12, false); }, kFrames},
        {"strideone.wav", Container::kWave, [](Bytes& b) { set16(b, offsetOf(b, "fmt ") + 20, 1, false); }, -1},
        // A block align of 0 cannot be: the frames lie one right behind the other.
        {"stridezero.wav", Container::kWave, [](Bytes& b) { set16(b, offsetOf(b, "fmt ") + 20, 0, false); }, kFrames},
        {"stridezero.w64", Container::kWave64, [](Bytes& b) { set16(b, offsetOf(b, "fmt ") + 36, 0, false); }, kFrames},
        {"nobits.wav", Container::kWave, [](Bytes& b) { set16(b, offsetOf(b, "fmt ") + 22, 0, false); }, -1},
        {"sixtyfourbitintegers.wav", Container::kWave, [](Bytes& b) { set16(b, offsetOf(b, "fmt ") + 22, 64, false); }, -1},
        {"nobits.aif", Container::kAiff, [](Bytes& b) { set16(b, offsetOf(b, "COMM") + 14, 0, true); }, -1},
        {"sixtyfourbitintegers.aif", Container::kAiff, [](Bytes& b) { set16(b, offsetOf(b, "COMM") + 14, 64, true); }, -1},
        {"soundoffsetpastend.aif", Container::kAiff, [](Bytes& b) { set32(b, offsetOf(b, "SSND") + 8, 0x7FFFFFF0, true); }, -1},
        {"empty.wav", Container::kWave, [](Bytes& b) { b.clear(); }, -1},
        {"headeronly.aif", Container::kAiff, [](Bytes& b) { b.resize(20); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f = fixtureOf(c.container, kFrames);
        c.damage(f.bytes);
        writeBytes(folder.file(c.name), f.bytes);

        IPtr<PAudioClip> clip = import(c.name);
        AudioFile* file = clip->getAudioFile();
        if (c.frames < 0) {
            EXPECT_EQ(file, nullptr) << "refused";
            IPtr<AudioFile> direct = IPtr<AudioFile>::adopt(new AudioFile(pathOf(c.name)));
            EXPECT_FALSE(direct->isValid());
            EXPECT_TRUE(floatsOf(direct.get()).empty());
        } else {
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(clip->getFrameCount(), c.frames);
            const std::vector<float> read = floatsOf(file);
            ASSERT_NO_FATAL_FAILURE(expectSamples(read, f.samples.values, size_t(c.frames) * 2));
        }
        EXPECT_EQ(readBytes(folder.file(c.name)), f.bytes) << "reading changed the file";
    }
}

TEST_F(AudioFileSession, AFileNamedOutsideAsciiIsImportedReadAndWrittenUnderItsName)
{
    const std::string name = "Straße – 音の素材.wav";
    Fixture f = fixtureOf(Container::kWave, 700);
    writeBytes(folder.file(name), f.bytes);
    IPtr<PAudioClip> clip = import(name);
    ASSERT_NE(clip->getAudioFile(), nullptr);
    const std::vector<float> read = floatsOf(clip->getAudioFile());
    ASSERT_NO_FATAL_FAILURE(expectSamples(read, f.samples.values, f.samples.values.size()));

    // Written back under another such name, it is found there and nowhere else.
    const std::string copy = "Kopie – 音.aif";
    AudioFileFormat format = floatFormat(2, 44100);
    format.sampleFormat = kSampleSigned;
    format.sampleSize = 16;
    format.byteOrder = 1;
    ASSERT_TRUE(writeFile(pathOf(copy), format, *AudioFileTypes::getBuiltIn(AudioFileTypes::kAiff),
                          framesAs(clip->getAudioFile(), kSampleSigned, 16, 1)));
    ASSERT_TRUE(fs::exists(fs::u8path(folder.file(copy))));
    IPtr<PAudioClip> back = import(copy);
    ASSERT_NE(back->getAudioFile(), nullptr);
    EXPECT_EQ(floatsOf(back->getAudioFile()), read);
    EXPECT_EQ(readBytes(folder.file(name)), f.bytes);

    // Exported to such a name, the mix is found there.
    const std::string mix = "Mischung – 音.wav";
    ASSERT_TRUE(exportStereo(folder.file(mix), read, 44100));
    IPtr<PAudioClip> exported = import(mix);
    ASSERT_NE(exported->getAudioFile(), nullptr);
    EXPECT_EQ(floatsOf(exported->getAudioFile()), read);
}

// A file is known by its content: a Wave file named as an AIFF file, an AIFF file named as a Wave
// file and one without extension are read as what they hold.
TEST_F(AudioFileSession, AFileIsReadAsWhatItHoldsWhateverItsName)
{
    const struct
    {
        const char* name;
        Container container;
    } cases[] = {{"wave.aif", Container::kWave}, {"aiff.wav", Container::kAiff}, {"plain", Container::kWave64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Fixture f = fixtureOf(c.container, 256);
        writeBytes(folder.file(c.name), f.bytes);
        IPtr<PAudioClip> clip = import(c.name);
        ASSERT_NE(clip->getAudioFile(), nullptr);
        const std::vector<float> read = floatsOf(clip->getAudioFile());
        ASSERT_NO_FATAL_FAILURE(expectSamples(read, f.samples.values, f.samples.values.size()));
        EXPECT_EQ(readBytes(folder.file(c.name)), f.bytes);
    }
}

// Another program writes a new file over one in the project: the clip's file reads the frames
// that are there now (as far as its length goes) or none, never the old format over the new
// bytes; a clip made again reads the new file.
TEST_F(AudioFileSession, AFileReplacedOnDiskWhileInTheProjectIsReadAsItIsNowOrNotAtAll)
{
    const Form mono{"mono", Container::kAiff, 1, 48000, 24, kSampleSigned};
    const Samples monoSamples = samplesOf(mono, 333, true);
    const struct
    {
        const char* name;
        Bytes bytes;
        std::vector<double> values;
    } replacements[] = {
        {"shorter", fixtureOf(Container::kWave, 400).bytes, fixtureOf(Container::kWave, 400).samples.values},
        {"longer", fixtureOf(Container::kWave, 2500).bytes, fixtureOf(Container::kWave, 2500).samples.values},
        {"otherform", fileOf(mono, monoSamples), monoSamples.values},
    };
    for (const auto& r : replacements) {
        SCOPED_TRACE(r.name);
        const std::string name = std::string("take-") + r.name + ".wav";
        Fixture before = fixtureOf(Container::kWave, 1000);
        // Distinct from the replacement's samples: the first frames of both are the same extremes.
        for (size_t at = 44; at < before.bytes.size(); ++at)
            before.bytes[at] ^= 0x5A;
        writeBytes(folder.file(name), before.bytes);
        IPtr<PAudioClip> clip = import(name);
        ASSERT_NE(clip->getAudioFile(), nullptr);
        ASSERT_EQ(clip->getFrameCount(), 1000);

        const std::string swap = folder.file(name + ".new");
        writeBytes(swap, r.bytes);
        fs::rename(swap, folder.file(name));

        // The clip's file keeps the length it read at first: at most that much of the new file.
        const std::vector<float> read = floatsOf(clip->getAudioFile());
        if (!read.empty()) {
            ASSERT_NO_FATAL_FAILURE(expectSamples(read, r.values, std::min<size_t>(r.values.size(), 2000)));
        }
        IPtr<PAudioClip> again = import(name);
        ASSERT_NE(again->getAudioFile(), nullptr);
        const std::vector<float> now = floatsOf(again->getAudioFile());
        ASSERT_NO_FATAL_FAILURE(expectSamples(now, r.values, r.values.size()));
        EXPECT_EQ(readBytes(folder.file(name)), r.bytes);
    }
}

// A sparse file of more than 4 GB: the header, the first frames and the last ones are written,
// the gigabytes between are a hole the file system reads as zero bytes.
bool writeSparse(const std::string& file, const Bytes& head, int64_t length, const Bytes& tail)
{
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (descriptor < 0)
        return false;
    const bool written = ::pwrite(descriptor, head.data(), head.size(), 0) == ssize_t(head.size()) &&
                         ::pwrite(descriptor, tail.data(), tail.size(), length - int64_t(tail.size())) ==
                             ssize_t(tail.size());
    return ::close(descriptor) == 0 && written;
}

// At most frames frames from the position on, as floats; empty when no reader opens there.
std::vector<float> floatsFrom(AudioStream* stream, int64_t position, int32_t frames)
{
    IPtr<AudioAccessor> reader = IPtr<AudioAccessor>::adopt(AudioAccessor::openFloatReader(stream, position));
    if (!reader)
        return {};
    std::vector<float> out(size_t(frames) * size_t(stream->getChannelCount()));
    const int32_t read = reader->read(frames, out.data());
    out.resize(read > 0 ? size_t(read) * size_t(stream->getChannelCount()) : 0);
    return out;
}

// A recording of more than 4 GB: a Wave file whose 32-bit data size could not count it (0, as the
// program writes it then, or the largest count, as other writers do), an AIFF file whose common
// chunk counts its frames while its sound chunk's 32-bit size cannot (0 or the largest count), and
// a Wave64 file, whose sizes count it. Each holds every frame up to the file's end, its last
// frames where they are.
TEST_F(AudioFileSession, AFileOfMoreThanFourGigabytesHoldsEveryFrameUpToItsEnd)
{
    // Some 4.5 GB of 4-byte frames.
    constexpr int64_t kFrames = (int64_t(9) << 27) + 3;
    constexpr int32_t kTail = 64;
    for (const Container container : {Container::kWave, Container::kAiff, Container::kWave64}) {
        for (const uint32_t dataSize : {0u, 0xFFFFFFFFu}) {
            if (container == Container::kWave64 && dataSize != 0)
                continue;
            SCOPED_TRACE(std::to_string(int(container)) + " " + std::to_string(dataSize));
            Fixture head = fixtureOf(container, 16);
            const Fixture tail = fixtureOf(container, kTail);
            const size_t dataAt = head.bytes.size() - head.samples.stored.size() -
                                  (container == Container::kWave64 ? (8 - head.samples.stored.size() % 8) % 8 : 0);
            const int64_t length = int64_t(dataAt) + kFrames * 4;
            if (container == Container::kWave) {
                set32(head.bytes, dataAt - 4, dataSize, false);
                set32(head.bytes, 4, 0xFFFFFFFF, false);
            } else if (container == Container::kAiff) {
                set32(head.bytes, offsetOf(head.bytes, "SSND") + 4, dataSize, true);
                set32(head.bytes, offsetOf(head.bytes, "COMM") + 10, uint32_t(kFrames), true);
                set32(head.bytes, 4, 0xFFFFFFFF, true);
            } else {
                Bytes sizes;
                put(sizes, uint64_t(length), 8, false);
                std::copy(sizes.begin(), sizes.end(), head.bytes.begin() + 16);
                sizes.clear();
                put(sizes, uint64_t(kFrames * 4 + 24), 8, false);
                std::copy(sizes.begin(), sizes.end(), head.bytes.begin() + std::ptrdiff_t(dataAt) - 8);
            }
            const std::string name = "long" + std::to_string(dataSize) + extensionOf(head.form);
            ASSERT_TRUE(writeSparse(folder.file(name), head.bytes, length, tail.samples.stored));

            IPtr<PAudioClip> clip = import(name);
            AudioFile* file = clip->getAudioFile();
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(clip->getFrameCount(), kFrames);
            const std::vector<float> first = floatsFrom(file, 0, 16);
            ASSERT_NO_FATAL_FAILURE(expectSamples(first, head.samples.values, 2u * 16u));
            // One frame more is asked for than the file holds.
            const std::vector<float> last = floatsFrom(file, kFrames - kTail, kTail + 1);
            ASSERT_NO_FATAL_FAILURE(expectSamples(last, tail.samples.values, 2u * kTail));
            EXPECT_EQ(int64_t(fs::file_size(folder.file(name))), length);
            Bytes start(head.bytes.size());
            std::ifstream in(folder.file(name), std::ios::binary);
            in.read(reinterpret_cast<char*>(start.data()), std::streamsize(start.size()));
            EXPECT_EQ(start, head.bytes) << "reading changed the header";
            fs::remove(folder.file(name));
        }
    }
}

// A broadcast body: description, originator, reference, date, time and time reference.
Bytes broadcastBody(const std::string& description, const std::string& originator, const std::string& reference,
                    uint64_t timeReference)
{
    Bytes body;
    putText(body, description.c_str(), 256);
    putText(body, originator.c_str(), 32);
    putText(body, reference.c_str(), 32);
    putText(body, "2026:11:05", 10);
    putText(body, "17:42:09", 8);
    put(body, timeReference, 8, false);
    put(body, 1, 2, false);
    body.resize(602 + 3, 0);
    std::memcpy(body.data() + 602, "A=P", 3);
    return body;
}

TEST_F(AudioFileSession, ABroadcastWaveFileKeepsItsDescriptionOriginatorAndTimeReference)
{
    const Form forms[] = {{"bwf", Container::kWave, 2, 48000, 24, kSampleSigned},
                          {"bwf64", Container::kWave64, 2, 48000, 24, kSampleSigned}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        const Samples samples = samplesOf(form, 300, false);
        // An odd body: the chunk's pad byte follows it.
        const Bytes bext = broadcastBody("Überblick – scene 4", "Vorn field recorder", "GBAAA0001234567", 48000ull * 3600);
        const std::string name = std::string(form.name) + extensionOf(form);
        const Bytes bytes = fileOf(form, samples, bext);
        writeBytes(folder.file(name), bytes);

        IPtr<PAudioClip> clip = import(name);
        AudioFile* file = clip->getAudioFile();
        ASSERT_NE(file, nullptr);
        const BroadcastInfo* info = file->getBroadcastInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->description, "Überblick – scene 4");
        EXPECT_EQ(info->originator, "Vorn field recorder");
        EXPECT_EQ(info->reference, "GBAAA0001234567");
        EXPECT_EQ(info->year, 2026);
        EXPECT_EQ(info->month, 11);
        EXPECT_EQ(info->day, 5);
        EXPECT_EQ(info->hour, 17);
        EXPECT_EQ(info->minute, 42);
        EXPECT_EQ(info->second, 9);
        EXPECT_EQ(info->timeReference, 48000ull * 3600);
        EXPECT_EQ(info->codingHistory, "A=P");
        if (form.container == Container::kWave) {
            ASSERT_NE(file->getFileType(), nullptr);
            EXPECT_EQ(file->getFileType()->getName(), AudioFileTypes::getBuiltIn(AudioFileTypes::kBroadcastWave)->getName());
        }
        const std::vector<float> read = floatsOf(file);
        ASSERT_NO_FATAL_FAILURE(expectSamples(read, samples.values, samples.values.size()));
        EXPECT_EQ(readBytes(folder.file(name)), bytes);

        // Written anew as a broadcast-wave file with the values read, with texts longer than
        // their fields: the file keeps them, each cut before the character that does not fit.
        BroadcastInfo written = *info;
        written.description = "x";
        for (int i = 0; i < 150; ++i)
            written.description += "é";
        written.originator.clear();
        for (int i = 0; i < 11; ++i)
            written.originator += "音";
        AudioFileFormat format = floatFormat(2, 48000);
        format.sampleFormat = kSampleSigned;
        format.sampleSize = 24;
        const FNPath again = pathOf(std::string(form.name) + "-again.wav");
        {
            test::FormatStream stream(format);
            auto copy = IPtr<AudioFile>::adopt(
                AudioFile::createForWriting(again, stream, *AudioFileTypes::getBuiltIn(AudioFileTypes::kBroadcastWave)));
            ASSERT_NE(copy, nullptr);
            ASSERT_TRUE(copy->setBroadcastInfo(written));
            AudioAccessStream* writer = copy->openWriteAccess(AudioStream::kWriteMode);
            ASSERT_NE(writer, nullptr);
            EXPECT_EQ(writer->write(300, samples.stored.data()), 300);
            EXPECT_TRUE(writer->close());
            writer->dispose();
        }
        auto back = IPtr<AudioFile>::adopt(new AudioFile(again));
        ASSERT_NE(back->getBroadcastInfo(), nullptr);
        BroadcastInfo expected = written;
        expected.description.resize(255);
        expected.originator.resize(30);
        BroadcastInfo got = *back->getBroadcastInfo();
        EXPECT_EQ(got.description, expected.description);
        EXPECT_EQ(got.originator, expected.originator);
        EXPECT_EQ(got.reference, expected.reference);
        EXPECT_EQ(got.timeReference, expected.timeReference);
        EXPECT_EQ(std::tie(got.year, got.month, got.day, got.hour, got.minute, got.second),
                  std::tie(expected.year, expected.month, expected.day, expected.hour, expected.minute, expected.second));
        EXPECT_EQ(got.codingHistory, expected.codingHistory);
        EXPECT_EQ(floatsOf(back.get()), read);
    }
}

class AudioFileSessionOnTheEngine : public AudioFileSession, public testing::NullDeviceMixer
{
protected:
    AudioFileSessionOnTheEngine() : NullDeviceMixer(0) {}

    IPtr<VSTPreviewer> previewer = IPtr<VSTPreviewer>::adopt(new VSTPreviewer);
};

// The stereo 24-bit fixture that tells each of its frames by its samples: the left one is the
// frame less 100000, the right one minus the frame plus one, times 16.
constexpr int64_t kPlayedFrames = 200000;
int64_t leftOf(int64_t frame) { return frame - 100000; }
int64_t rightOf(int64_t frame) { return -(frame + 1) * 16; }

TEST_F(AudioFileSessionOnTheEngine, AnImportedFilePlaysOnTheOutputBusAndItsMixIsExportedInEveryFileType)
{
    const Form form{"played", Container::kWave, 2, uint32_t(previewer->getSampleRate()), 24, kSampleSigned};
    Samples samples;
    for (int64_t f = 0; f < kPlayedFrames; ++f) {
        put(samples.stored, uint64_t(leftOf(f)), 3, false);
        put(samples.stored, uint64_t(rightOf(f)), 3, false);
    }
    writeBytes(folder.file("played.wav"), fileOf(form, samples));
    // A clip of a file that was refused plays nothing and leaves the preview channel free.
    Bytes broken = fileOf(form, samples);
    set16(broken, offsetOf(broken, "fmt ") + 10, 0, false);
    writeBytes(folder.file("broken.wav"), broken);
    IPtr<PAudioClip> refused = import("broken.wav");
    EXPECT_FALSE(previewer->startPreview(static_cast<CmObject*>(refused.get()), 0, 0, true));
    EXPECT_FALSE(mixer->isPreviewActive());

    IPtr<PAudioClip> clip = import("played.wav");
    ASSERT_NE(clip->getAudioFile(), nullptr);
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(clip.get()), 0, 0, true));

    constexpr int64_t kCaptured = 4096;
    std::vector<float> mix(size_t(kCaptured) * 2, 9.0f);
    ASSERT_NO_FATAL_FAILURE(capture(mix.data(), kCaptured));
    ASSERT_TRUE(previewer->stopPreview());
    // After the fade of the block that follows the engine's resumption the output bus carries the
    // file's own frames, one after the other.
    const int64_t last = kCaptured - 1;
    const int64_t lastFrame = std::llround(double(mix[size_t(last) * 2]) * 8388608.0) + 100000;
    ASSERT_GT(lastFrame, last / 2);
    for (int64_t i = last - 1000; i <= last; ++i) {
        const int64_t frame = lastFrame - (last - i);
        ASSERT_EQ(mix[size_t(i) * 2], float(double(leftOf(frame)) / 8388608.0)) << i;
        ASSERT_EQ(mix[size_t(i) * 2 + 1], float(double(rightOf(frame)) / 8388608.0)) << i;
    }

    // The export: the mix as the export writer stores it, read back frame for frame.
    const std::string exported = folder.file("mix.wav");
    ASSERT_TRUE(exportStereo(exported, mix, previewer->getSampleRate()));
    auto mixFile = IPtr<AudioFile>::adopt(new AudioFile(FNPath(ConstString(exported.c_str()), kFile)));
    ASSERT_TRUE(mixFile->isValid());
    EXPECT_EQ(floatsOf(mixFile.get()), mix);

    // Every record file type at every record depth: the mix converted by the accessor, written in
    // the type and read back within half a step of 16 bits, or one step of 24 bits (the converter
    // rounds those down).
    std::vector<const FFileType*> types;
    VstDeck::collectRecordFileTypes(types);
    ASSERT_FALSE(types.empty());
    for (const FFileType* type : types) {
        const bool aiff = type->getName() == AudioFileTypes::getBuiltIn(AudioFileTypes::kAiff)->getName();
        for (const int32_t bits : {16, 24, 32}) {
            SCOPED_TRACE(std::string(String(type->getName()).text8()) + " " + std::to_string(bits));
            AudioFileFormat format = floatFormat(2, previewer->getSampleRate());
            format.sampleFormat = bits == 32 ? kSampleFloat : kSampleSigned;
            format.sampleSize = bits;
            format.byteOrder = aiff ? 1 : 0;
            const FNPath path = pathOf("record" + std::to_string(bits) + "." + std::string(String(type->getExtension()).text8()));
            ASSERT_TRUE(writeFile(path, format, *type, framesAs(mixFile.get(), format.sampleFormat, bits, format.byteOrder)));
            auto back = IPtr<AudioFile>::adopt(new AudioFile(path));
            ASSERT_TRUE(back->isValid());
            ASSERT_NE(back->getFileType(), nullptr);
            EXPECT_EQ(back->getFileType()->getName(), type->getName());
            EXPECT_EQ(back->getSampleSize(), bits);
            EXPECT_EQ(back->getBroadcastInfo() != nullptr,
                      type->getName() == AudioFileTypes::getBuiltIn(AudioFileTypes::kBroadcastWave)->getName());
            const std::vector<float> read = floatsOf(back.get());
            const double bound = bits == 32 ? 0.0 : bits == 24 ? std::ldexp(1.0, -23) : std::ldexp(1.0, -16);
            ASSERT_NO_FATAL_FAILURE(expectSamples(read, mix, mix.size(), bound));
        }
    }
}

} // namespace
} // namespace vorn
