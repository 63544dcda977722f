// Tests of the cluster access stream: reads across segments, silence before and after, a file
// that ends early, a substream that cannot be opened, recording data and silence, the close of a
// recording whose file cannot be put in place, and files of another rate than the cluster's read
// converted to it, across the boundary and after seeks, while files of one rate read as stored.
#include "audio/streams/audioclusteraccessstream.h"

#include "audio/streams/audiocluster.h"
#include "audio/streams/audiomemorystream.h"
#include "audiofile/audiofile.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include <stdlib.h>

namespace vorn {
namespace {

IPtr<AudioMemoryStream> numbered(int32_t frames, int16_t first)
{
    auto stream = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    std::vector<int16_t> v(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        v[size_t(i)] = int16_t(first + i);
    stream->write(frames, v.data());
    stream->setPosition(0);
    return stream;
}

// A stream that claims more frames than it delivers, or refuses to open; writable in memory.
class Tape : public AudioMemoryStream
{
public:
    int64_t getFrameCount() override { return claimed >= 0 ? claimed : AudioMemoryStream::getFrameCount(); }
    AudioAccessStream* openAccess(int32_t mode) override { return refuse ? nullptr : this; }
    AudioAccessStream* openWriteAccess(int32_t mode) override { return this; }
    // Short at the end of the frames really held.
    int32_t read(int32_t frames, void* buffer) override
    {
        const int64_t left = AudioMemoryStream::getFrameCount() - getPosition();
        const int32_t n = int32_t(std::clamp<int64_t>(left, 0, frames));
        return n > 0 ? AudioMemoryStream::read(n, buffer) : 0;
    }
    int64_t claimed = -1;
    bool refuse = false;
};

std::vector<int16_t> readAt(AudioAccessStream& access, int64_t at, int32_t frames, int32_t expected)
{
    std::vector<int16_t> out(static_cast<size_t>(frames), 7);
    access.setPosition(at);
    EXPECT_EQ(access.read(frames, out.data()), expected);
    return out;
}

TEST(AudioClusterAccessStream, ReadsRunAcrossSegments)
{
    auto a = numbered(100, 0), b = numbered(1000, 1000);
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(a));
    ASSERT_TRUE(cluster->insertRange(100, 100, b, 500));
    AudioAccessStream* access = cluster->openAccess(1);
    ASSERT_NE(access, nullptr);
    const std::vector<int16_t> out = readAt(*access, 50, 100, 100);
    EXPECT_EQ(out[0], 50);
    EXPECT_EQ(out[49], 99);
    EXPECT_EQ(out[50], 1500);
    EXPECT_EQ(out[99], 1549);
    EXPECT_EQ(access->getPosition(), 150);
    access->close();
    access->dispose();
}

TEST(AudioClusterAccessStream, SilenceFillsBeforeTheStartAndAfterTheEnd)
{
    auto a = numbered(100, 1);
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(a));
    AudioAccessStream* access = cluster->openAccess(1);
    ASSERT_NE(access, nullptr);
    std::vector<int16_t> out = readAt(*access, -10, 30, 30);
    EXPECT_EQ(out[9], 0);
    EXPECT_EQ(out[10], 1);
    EXPECT_EQ(access->getPosition(), 20);
    readAt(*access, -50, 30, 30);
    EXPECT_EQ(access->getPosition(), -20);
    out = readAt(*access, 90, 20, 20);
    EXPECT_EQ(out[9], 100);
    EXPECT_EQ(out[10], 0);
    EXPECT_EQ(out[19], 0);
    // Edits after opening do not reach the reader's copy of the segments.
    cluster->insertRange(0, 10, nullptr, 0);
    EXPECT_EQ(readAt(*access, 0, 1, 1)[0], 1);
    access->dispose();
}

TEST(AudioClusterAccessStream, AFileThatEndsEarlyShortensTheLastSegmentWithoutSilence)
{
    auto tape = IPtr<Tape>::adopt(new Tape);
    std::vector<int16_t> frames(120, 5);
    tape->write(120, frames.data());
    tape->claimed = 200;
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(tape));
    ASSERT_EQ(cluster->getFrameCount(), 200);
    AudioAccessStream* access = cluster->openAccess(1);
    ASSERT_NE(access, nullptr);
    readAt(*access, 100, 50, 20);
    EXPECT_EQ(access->getPosition(), 120);
    access->dispose();
}

TEST(AudioClusterAccessStream, ASubstreamThatCannotOpenRefusesTheWholeCluster)
{
    auto a = numbered(100, 0);
    auto broken = IPtr<Tape>::adopt(new Tape);
    broken->setFrameCount(50);
    broken->refuse = true;
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(a));
    ASSERT_TRUE(cluster->insertRange(100, 50, broken, 0));
    ASSERT_TRUE(cluster->removeRange(100, 50));
    EXPECT_EQ(cluster->countSubstreams(), 2);
    EXPECT_EQ(cluster->openAccess(1), nullptr);
    EXPECT_EQ(cluster->openWriteAccess(2), nullptr);
}

TEST(AudioClusterAccessStream, RecordingAppendsDataAndSilenceSegments)
{
    auto tape = IPtr<Tape>::adopt(new Tape);
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(tape));
    AudioAccessStream* recorder = cluster->openWriteAccess(2);
    ASSERT_NE(recorder, nullptr);
    std::vector<int16_t> frames(100, 9);
    EXPECT_EQ(recorder->write(100, frames.data()), 100);
    EXPECT_EQ(recorder->write(50, nullptr), 50);
    EXPECT_EQ(recorder->write(100, frames.data()), 100);
    ASSERT_EQ(cluster->countSegments(), 3);
    const AClusterSegment* s0 = cluster->getSegment(0);
    const AClusterSegment* s1 = cluster->getSegment(1);
    const AClusterSegment* s2 = cluster->getSegment(2);
    EXPECT_EQ(s0->stream, tape.get());
    EXPECT_EQ(s0->length, 100);
    EXPECT_EQ(s1->stream, nullptr);
    EXPECT_EQ(s1->length, 50);
    EXPECT_EQ(s1->start, 100);
    EXPECT_EQ(s2->stream, tape.get());
    EXPECT_EQ(s2->offset, 100);
    EXPECT_EQ(s2->length, 100);
    EXPECT_EQ(s2->start, 150);
    EXPECT_EQ(recorder->setPosition(0), 250);
    recorder->close();
    EXPECT_EQ(recorder->write(10, frames.data()), -1);
    recorder->dispose();
}

// A recording into a cluster over a new file: the file is put in place when the access stream
// closes, and a close that cannot put it there (its folder removed while it was written, a file
// made at the folder's name) answers false, as the file's own close does, and leaves no file.
TEST(AudioClusterAccessStream, ClosingARecordingTellsWhetherItsFileWasPutInPlace)
{
    for (const bool folderTaken : {false, true}) {
        SCOPED_TRACE(folderTaken);
        std::string folder = (std::filesystem::temp_directory_path() / "cluster-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        const std::string audio = folder + "/Audio";
        ASSERT_TRUE(std::filesystem::create_directory(audio));
        String native;
        FNFileSystem::nativeToText((audio + "/take.wav").c_str(), native);
        auto format = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
        ASSERT_TRUE(format->setChannelCount(1) && format->setSampleRate(44100.0f) &&
                    format->setSampleFormat(kSampleSigned) && format->setSampleSize(16));
        auto file = IPtr<AudioFile>::adopt(AudioFile::createForWriting(FNPath(native, kFile), *format));
        ASSERT_TRUE(file);
        auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(file));
        AudioAccessStream* recorder = cluster->openWriteAccess(AudioStream::kWriteMode);
        ASSERT_NE(recorder, nullptr);
        const std::vector<int16_t> frames(100, 9);
        EXPECT_EQ(recorder->write(100, frames.data()), 100);
        if (folderTaken) {
            std::filesystem::remove_all(audio);
            std::ofstream(audio) << "not a folder";
        }
        EXPECT_EQ(recorder->close(), !folderTaken);
        recorder->dispose();
        EXPECT_EQ(std::filesystem::is_regular_file(audio + "/take.wav"), !folderTaken);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
}

constexpr double kPi = 3.14159265358979323846;

// A mono Wave file of a sine at the rate, 32-bit float or 16 or 24-bit, written by the program's
// own writer and read back as a file; null when that failed.
IPtr<AudioFile> writeSine(const TempFolder& folder, const std::string& name, float rate, int32_t bits,
                          int32_t frames, double frequency)
{
    auto format = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    if (!format->setChannelCount(1) || !format->setSampleRate(rate) ||
        !format->setSampleFormat(bits == 32 ? kSampleFloat : kSampleSigned) || !format->setSampleSize(bits))
        return nullptr;
    auto file = IPtr<AudioFile>::adopt(AudioFile::createForWriting(*folder.path(name), *format));
    if (!file)
        return nullptr;
    AudioAccessStream* writer = file->openWriteAccess(AudioStream::kWriteMode);
    if (!writer)
        return nullptr;
    std::vector<uint8_t> bytes(size_t(frames) * size_t(bits / 8));
    for (int32_t i = 0; i < frames; ++i) {
        const double value = 0.5 * std::sin(2.0 * kPi * frequency * i / rate);
        if (bits == 32) {
            const auto sample = float(value);
            std::memcpy(bytes.data() + size_t(i) * 4, &sample, 4);
        } else if (bits == 24) {
            const auto sample = int32_t(std::lround(value * 8388607.0));
            for (int32_t b = 0; b < 3; ++b)
                bytes[size_t(i) * 3 + size_t(b)] = uint8_t(uint32_t(sample) >> (8 * b));
        } else {
            const auto sample = int16_t(std::lround(value * 32767.0));
            std::memcpy(bytes.data() + size_t(i) * 2, &sample, 2);
        }
    }
    const bool written = writer->write(frames, bytes.data()) == frames;
    const bool closed = writer->close();
    writer->dispose();
    if (!written || !closed)
        return nullptr;
    auto read = IPtr<AudioFile>::adopt(new AudioFile(*folder.path(name)));
    return read->isValid() ? read : nullptr;
}

// The frames of a float or 16 or 24-bit mono stream as doubles, read from the position in reads
// of the given size; the reads must deliver every frame asked.
std::vector<double> readFrames(AudioAccessStream& access, int32_t bits, int64_t from, int64_t frames, int32_t block)
{
    std::vector<double> out;
    std::vector<uint8_t> bytes(size_t(block) * size_t(bits / 8));
    EXPECT_EQ(access.setPosition(from), from);
    for (int64_t done = 0; done < frames;) {
        const auto n = int32_t(std::min<int64_t>(block, frames - done));
        EXPECT_EQ(access.read(n, bytes.data()), n) << "at " << from + done;
        for (int32_t i = 0; i < n; ++i) {
            if (bits == 32) {
                float sample = 0.0f;
                std::memcpy(&sample, bytes.data() + size_t(i) * 4, 4);
                out.push_back(sample);
            } else if (bits == 24) {
                const uint8_t* at = bytes.data() + size_t(i) * 3;
                const auto sample = int32_t(uint32_t(at[0]) << 8 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 24) >> 8;
                out.push_back(sample / 8388607.0);
            } else {
                int16_t sample = 0;
                std::memcpy(&sample, bytes.data() + size_t(i) * 2, 2);
                out.push_back(sample / 32767.0);
            }
        }
        done += n;
    }
    return out;
}

// A 48 kHz file followed by a 44.1 kHz one of a 1500 Hz sine, in the first file's format (float
// and 16-bit): the second counts 4411 x 48000 / 44100 frames in the cluster, and comes out as
// the same sine at 48 kHz, starting at the boundary, nothing lost or repeated there. Reads in
// other sizes, and reads after seeks into the second file (forward, back, near its end), give
// the frames of one read from the start, within the rounding of the converter.
TEST(AudioClusterAccessStream, AFileOfAnotherRateIsReadAtTheClusterRate)
{
    for (const int32_t bits : {32, 16}) {
        SCOPED_TRACE(bits);
        TempFolder folder;
        auto first = writeSine(folder, "first.wav", 48000.0f, bits, 4800, 1000.0);
        auto second = writeSine(folder, "second.wav", 44100.0f, bits, 4411, 1500.0);
        ASSERT_TRUE(first && second);
        auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(first));
        EXPECT_EQ(cluster->framesAtClusterRate(*second), 4801);
        EXPECT_FALSE(cluster->insertRange(4800, 4802, second, 0));
        ASSERT_TRUE(cluster->insertRange(4800, 4801, second, 0));
        EXPECT_EQ(cluster->getFrameCount(), 9601);
        EXPECT_TRUE(cluster->isValid());
        EXPECT_EQ(cluster->getSegment(1)->length, 4801);

        AudioAccessStream* access = cluster->openAccess(1);
        ASSERT_NE(access, nullptr);
        const std::vector<double> whole = readFrames(*access, bits, 0, 9601, 9601);
        EXPECT_EQ(access->getPosition(), 9601);
        const double quantum = bits == 32 ? 1e-5 : 1.5 / 32767.0;
        for (int64_t k = 0; k < 4800; ++k)
            ASSERT_NEAR(whole[size_t(k)], 0.5 * std::sin(2.0 * kPi * 1000.0 * double(k) / 48000.0), quantum) << k;
        // Away from the file's ends, where the converter holds its first and last frames.
        double worst = 0.0;
        for (int64_t k = 100; k < 4700; ++k)
            worst = std::max(worst, std::abs(whole[size_t(4800 + k)] -
                                             0.5 * std::sin(2.0 * kPi * 1500.0 * double(k) / 48000.0)));
        EXPECT_LT(worst, 2e-3);
        EXPECT_NEAR(whole[4800], 0.0, 1e-2);

        for (const int32_t block : {1000, 4799, 333}) {
            const std::vector<double> pieces = readFrames(*access, bits, 0, 9601, block);
            ASSERT_EQ(pieces.size(), whole.size());
            for (size_t k = 0; k < whole.size(); ++k)
                ASSERT_NEAR(pieces[k], whole[k], quantum) << "block " << block << " frame " << k;
        }
        struct Seek { int64_t at; int64_t frames; };
        for (const Seek seek : {Seek{4800 + 2345, 1000}, Seek{4800 + 17, 600}, Seek{4800 + 4000, 801},
                                Seek{4790, 300}, Seek{4800 + 4795, 6}}) {
            const std::vector<double> after = readFrames(*access, bits, seek.at, seek.frames, 257);
            for (int64_t k = 0; k < seek.frames; ++k)
                ASSERT_NEAR(after[size_t(k)], whole[size_t(seek.at + k)], quantum) << seek.at << " + " << k;
        }
        access->close();
        access->dispose();
    }
}

// A 24-bit cluster delivers a float file in 24 bits at its own rate as at another: the float
// sine after the cluster's first file, to the step of 24 bits (away from the converted file's
// ends, where the converter holds its first and last frames).
TEST(AudioClusterAccessStream, AFloatFileIsReadInTheBitsOfTheClusterAtAnyRate)
{
    for (const float rate : {48000.0f, 44100.0f}) {
        SCOPED_TRACE(rate);
        TempFolder folder;
        auto first = writeSine(folder, "first.wav", 48000.0f, 24, 2400, 1000.0);
        auto second = writeSine(folder, "second.wav", rate, 32, 4410, 750.0);
        ASSERT_TRUE(first && second);
        auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(first));
        const int64_t frames = cluster->framesAtClusterRate(*second);
        ASSERT_TRUE(cluster->insertRange(2400, frames, second, 0));
        AudioAccessStream* access = cluster->openAccess(1);
        ASSERT_NE(access, nullptr);
        const std::vector<double> read = readFrames(*access, 24, 0, 2400 + frames, 1000);
        const bool converted = rate != 48000.0f;
        const double tolerance = converted ? 2e-3 : 1.5 / 8388607.0;
        for (int64_t k = 0; k < 2400; ++k)
            ASSERT_NEAR(read[size_t(k)], 0.5 * std::sin(2.0 * kPi * 1000.0 * double(k) / 48000.0), 1.5 / 8388607.0) << k;
        for (int64_t k = converted ? 100 : 0; k < frames - (converted ? 100 : 0); ++k)
            ASSERT_NEAR(read[size_t(2400 + k)], 0.5 * std::sin(2.0 * kPi * 750.0 * double(k) / 48000.0), tolerance) << k;
        access->close();
        access->dispose();
    }
}

// Files of one rate are read as they are stored, byte for byte, whatever the rate they share.
TEST(AudioClusterAccessStream, FilesOfOneRateReadAsStored)
{
    for (const float rate : {48000.0f, 44100.0f}) {
        SCOPED_TRACE(rate);
        TempFolder folder;
        auto first = writeSine(folder, "first.wav", rate, 16, 3000, 700.0);
        auto second = writeSine(folder, "second.wav", rate, 16, 2000, 1900.0);
        ASSERT_TRUE(first && second);
        auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(first));
        ASSERT_TRUE(cluster->insertRange(3000, 2000, second, 0));
        EXPECT_EQ(cluster->getFrameCount(), 5000);
        std::vector<int16_t> stored(5000, 0);
        for (const auto& [file, at, frames] : {std::tuple{first.get(), 0, 3000}, std::tuple{second.get(), 3000, 2000}}) {
            AudioAccessStream* direct = file->openAccess(1);
            ASSERT_NE(direct, nullptr);
            EXPECT_EQ(direct->read(frames, stored.data() + at), frames);
            direct->close();
            direct->dispose();
        }
        AudioAccessStream* access = cluster->openAccess(1);
        ASSERT_NE(access, nullptr);
        std::vector<int16_t> read(5000, 7);
        EXPECT_EQ(access->read(5000, read.data()), 5000);
        EXPECT_EQ(read, stored);
        EXPECT_EQ(readAt(*access, 3500, 100, 100), std::vector<int16_t>(stored.begin() + 3500, stored.begin() + 3600));
        access->close();
        access->dispose();
    }
}

} // namespace
} // namespace vorn
