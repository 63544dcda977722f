// Tests of the cluster access stream: reads across segments, silence before and after, a file
// that ends early, a substream that cannot be opened, recording data and silence, and the close
// of a recording whose file cannot be put in place.
#include "audio/streams/audioclusteraccessstream.h"

#include "audio/streams/audiocluster.h"
#include "audio/streams/audiomemorystream.h"
#include "audiofile/audiofile.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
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

} // namespace
} // namespace vorn
