// Tests of writing a stream into a new audio file: every stored format read back frame for
// frame, ranges, refused formats, failures and cancels that leave nothing behind, temporary
// files, names beside the stream's own file, the disk-space alert, and whether a cluster over
// written files is available.
#include "audio/streams/streamutilities.h"

#include "audio/streams/audiocluster.h"
#include "audio/streams/audiostream.h"
#include "audiofile/audiofile.h"
#include "base/fstring.h"
#include "gui/controls/uprogressdisplay.h"
#include "gui/shell/tests/shelltesting.h"
#include "storage/fnpath.h"

#include "filesizelimit.h"
#include "freshprocess.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Frames held as bytes in a format of the test's choosing; reads fail from failAt on.
class RawStream : public AudioStream
{
public:
    // The members are set before the body runs, which getFrameSize() below depends on. The stream
    // can claim any number of frames while holding only the first part of them.
    RawStream(int32_t format, int32_t bits, int32_t byteOrder, int32_t channels, int64_t frames)
        : format_(format), bits_(bits), byteOrder_(byteOrder), channels_(channels), frames_(frames)
    {
        // At most 1048576 frames are held: a claim of 1 << 50 stereo 16-bit frames takes 4 MiB
        // here.
        const int64_t held = std::min<int64_t>(frames, 1 << 20);
        bytes.resize(size_t(held) * size_t(getFrameSize()));
        // The i / 7 term stretches the pattern's period from 256 to 1792 bytes. No power of two is
        // a multiple of that, so a block of such a size written at the wrong place shows up in the
        // comparison.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 37 + i / 7) & 0xFF);
        // 8-bit and float samples stay well-formed: no NaN patterns in the float data.
        if (format == kSampleFloat && (bits == 32 || bits == 64))
            for (size_t i = 0; i < bytes.size(); i += size_t(bits / 8)) {
                // Here i is a byte offset, so the values climb from -1.0 to just below 1.0 and
                // start again every 2000 bytes.
                const float value = float(int32_t(i % 2000) - 1000) / 1000.0f;
                if (bits == 32) {
                    std::memcpy(&bytes[i], &value, 4);
                } else {
                    const double wide = value;
                    std::memcpy(&bytes[i], &wide, 8);
                }
                // The copies above store the value in the machine's order, taken to be
                // little-endian; a byte order other than 0 stands for big-endian.
                if (byteOrder != 0)
                    std::reverse(bytes.begin() + long(i), bytes.begin() + long(i) + bits / 8);
            }
    }

    // Multiplied before dividing, so that two channels of 12 bits give 3 bytes and not 2.
    int32_t getFrameSize() override { return channels_ * bits_ / 8; }
    int32_t getByteOrder() override { return byteOrder_; }
    int32_t getChannelCount() override { return channels_; }
    float getSampleRate() override { return 48000.0f; }
    int64_t getFrameCount() override { return frames_; }
    int32_t getSampleFormat() override { return format_; }
    int32_t getSampleSize() override { return bits_; }

    // The mode makes no difference. Each access has its own position but reads the stream's bytes
    // and failAt through a reference, so the stream must outlive it.
    AudioAccessStream* openAccess(int32_t mode) override { return new Access(*this); }

    // Open to the tests, which compare files with it or put their own samples into it.
    std::vector<char> bytes;
    // A negative value means that no read fails.
    int64_t failAt = -1;

private:
    class Access : public AudioAccessStream
    {
    public:
        explicit Access(RawStream& owner) : owner_(owner) {}
        int32_t read(int32_t frames, void* buffer) override
        {
            // Only the position at which a read begins counts: with failAt at 20000, a read of
            // 16384 frames from 16384 still delivers them all, and the next one fails.
            if (owner_.failAt >= 0 && position_ >= owner_.failAt)
                return kStreamFailure;
            const int64_t held = int64_t(owner_.bytes.size()) / owner_.getFrameSize();
            // Limited to the frames really held, not to the claimed count. Behind them the read
            // gives 0 frames instead of kStreamFailure.
            const auto count = int32_t(std::max<int64_t>(std::min<int64_t>(frames, held - position_), 0));
            std::memcpy(buffer, owner_.bytes.data() + position_ * owner_.getFrameSize(),
                        size_t(count) * size_t(owner_.getFrameSize()));
            position_ += count;
            return count;
        }
        // The stream is only a source: a write takes no frames.
        int32_t write(int32_t frames, const void* buffer) override { return 0; }
        int64_t setPosition(int64_t frame) override { return position_ = frame; }
        int64_t getPosition() override { return position_; }

    private:
        RawStream& owner_;
        int64_t position_ = 0;
    };

    int32_t format_;
    int32_t bits_;
    int32_t byteOrder_;
    int32_t channels_;
    int64_t frames_;
};

// Records what the writing asks of it; cancels at the given value.
class RecordingProgress : public FObject, public IProgressDisplay
{
public:
    // These three pass on to FObject, so that one reference count governs the object through
    // either base.
    tresult queryInterface(const uint8_t* iid, void** obj) override { return FObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    tresult open(int32_t kind, const char16_t* text, bool* cancelFlag) override
    {
        title = String(text).text8();
        // The flag belongs to the caller and is set later from setValue, so it has to stay valid
        // while values are still reported.
        cancel = cancelFlag;
        ++opened;
        return kResultOk;
    }
    tresult setMin(int32_t minimum) override { return kResultOk; }
    tresult setMax(int32_t maximum) override
    {
        max = maximum;
        return kResultOk;
    }
    tresult setValue(int32_t value) override
    {
        // Recorded before the cancel, so the value that triggers it is the last one in the list
        // when the writing stops at once.
        values.push_back(value);
        // A negative cancelAt never cancels, and a display that was given no flag only records.
        if (cancelAt >= 0 && value >= cancelAt && cancel)
            *cancel = true;
        return kResultOk;
    }
    tresult setText(const char16_t*) override { return kResultOk; }
    tresult setSubMax(int32_t) override { return kResultOk; }
    tresult advance(int32_t) override { return kResultOk; }
    tresult setSubText(const char16_t*) override { return kResultOk; }
    tresult show() override { return kResultOk; }
    tresult close() override
    {
        ++closed;
        return kResultOk;
    }

    std::string title;
    bool* cancel = nullptr;
    int32_t opened = 0;
    int32_t closed = 0;
    // Stays at -1 until setMax is called.
    int32_t max = -1;
    int32_t cancelAt = -1;
    std::vector<int32_t> values;
};

// Gives each test an empty folder of its own, so that tests can count its entries to find
// leftovers.
class StreamWritingTest : public ::testing::Test
{
protected:
    StreamWritingTest()
    {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        folder = fs::temp_directory_path() / ("streamwriting-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run with the same id may have left files behind, which would upset the entry
        // counts.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~StreamWritingTest() override { fs::remove_all(folder); }

    // Only builds the path; no file is made.
    FNPath pathOf(const std::string& name) const
    {
        return FNPath(ConstString((folder / name).string().c_str()), kFile);
    }
    // Reads the whole file in a single call, so its frame count must fit 32 bits. After a short
    // read the rest of the buffer stays zero.
    static std::vector<char> readAll(AudioFile& file)
    {
        std::vector<char> bytes(size_t(file.getFrameCount()) * size_t(file.getFrameSize()));
        AudioAccessStream* access = file.openAccess(0);
        EXPECT_NE(access, nullptr);
        if (!access)
            return {};
        const int32_t got = access->read(int32_t(file.getFrameCount()), bytes.data());
        EXPECT_EQ(got, file.getFrameCount());
        // The access is closed first and disposed of after that; it is not touched again.
        access->close();
        access->dispose();
        return bytes;
    }

    fs::path folder;
};

TEST_F(StreamWritingTest, EveryStoredFormatIsReadBackFrameForFrame)
{
    // Rows with byte order 0 go to a Wave file and those with 1 to an AIFF file. 8-bit samples are
    // unsigned in the first and signed in the second.
    const struct
    {
        int32_t format;
        int32_t bits;
        int32_t byteOrder;
        int32_t channels;
    } cases[] = {{kSampleSigned, 16, 0, 2},  {kSampleSigned, 24, 0, 1}, {kSampleSigned, 32, 0, 3},
                 {kSampleFloat, 32, 0, 2},   {kSampleFloat, 64, 0, 1},  {kSampleUnsigned8, 8, 0, 2},
                 {kSampleSigned, 16, 1, 2},  {kSampleSigned, 24, 1, 2}, {kSampleFloat, 32, 1, 1},
                 {kSampleSigned, 8, 1, 1}};
    int32_t n = 0;
    for (const auto& c : cases) {
        // 40000 frames make two blocks of 16384 and a last one of 7232, so both full and partial
        // blocks are written.
        auto stream = IPtr<RawStream>::adopt(new RawStream(c.format, c.bits, c.byteOrder, c.channels, 40000));
        const FNPath path = pathOf("format" + std::to_string(n++) + (c.byteOrder ? ".aif" : ".wav"));
        auto written = IPtr<AudioFile>::adopt(writeStreamToFile(stream, &path, false, nullptr, 0, 0));
        ASSERT_NE(written.get(), nullptr) << c.format << "/" << c.bits << "/" << c.byteOrder;
        EXPECT_EQ(written->getFrameCount(), 40000);
        EXPECT_FALSE(written->isTemporary());

        // Opened by path alone, so the format comes from what stands in the file and not from what
        // the written object remembers.
        auto reread = IPtr<AudioFile>::adopt(new AudioFile(path));
        ASSERT_TRUE(reread->isValid()) << n;
        EXPECT_EQ(reread->getChannelCount(), c.channels);
        EXPECT_EQ(reread->getSampleRate(), 48000.0f);
        EXPECT_EQ(reread->getSampleFormat(), c.format);
        EXPECT_EQ(reread->getSampleSize(), c.bits);
        EXPECT_EQ(reread->getByteOrder(), c.byteOrder);
        EXPECT_EQ(reread->getFrameCount(), 40000);
        // Compared inside EXPECT_TRUE so that a failure prints the format and not both buffers.
        EXPECT_TRUE(readAll(*reread) == stream->bytes) << c.format << "/" << c.bits << "/" << c.byteOrder;
    }
    // The folder holds the files and nothing half-written.
    int32_t entries = 0;
    // A leftover with the extension .writing counts as 100, which can't add up to n for these ten
    // cases.
    for (const auto& entry : fs::directory_iterator(folder))
        entries += entry.path().extension() == ".writing" ? 100 : 1;
    EXPECT_EQ(entries, n);
}

TEST_F(StreamWritingTest, TheFilesHoldTheSamplesAsAnotherReaderDecodesThem)
{
    // 16-bit little-endian and big-endian streams of the same samples give a Wave and an AIFF
    // file whose samples libsndfile decodes to those values.
    for (int32_t byteOrder : {0, 1}) {
        auto stream = IPtr<RawStream>::adopt(new RawStream(kSampleSigned, 16, byteOrder, 2, 300));
        std::vector<int16_t> values(600);
        for (size_t i = 0; i < values.size(); ++i) {
            // Steps of 109 from -32000 give both signs and change both bytes. From i = 595 on the
            // sum passes 32767 and wraps: 32855 becomes -32681.
            values[i] = int16_t(int32_t(i) * 109 - 32000);
            const auto bits = uint16_t(values[i]);
            // The low byte goes first for byte order 0 and second for 1: 0x1234 is stored as 34 12
            // or as 12 34.
            stream->bytes[i * 2 + size_t(byteOrder)] = char(bits & 0xFF);
            stream->bytes[i * 2 + 1 - size_t(byteOrder)] = char(bits >> 8);
        }
        const std::string name = byteOrder ? "decoded.aif" : "decoded.wav";
        const FNPath path = pathOf(name);
        auto written = IPtr<AudioFile>::adopt(writeStreamToFile(stream, &path, false, nullptr, 0, 0));
        ASSERT_NE(written.get(), nullptr);
        // libsndfile wants the format field to be zero when a file is opened for reading.
        SF_INFO info{};
        SNDFILE* file = sf_open((folder / name).string().c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, byteOrder ? SF_FORMAT_AIFF : SF_FORMAT_WAV);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.samplerate, 48000);
        std::vector<int16_t> decoded(600);
        // Counts frames, not samples: 300 frames of two channels fill the 600 values.
        EXPECT_EQ(sf_readf_short(file, decoded.data(), 300), 300);
        sf_close(file);
        EXPECT_EQ(decoded, values) << name;
    }
}

TEST_F(StreamWritingTest, TheRangeStartsAtTheStartFrameAndTakesAtMostTheLength)
{
    auto stream = IPtr<RawStream>::adopt(new RawStream(kSampleSigned, 16, 0, 2, 1000));
    // Each row gives start, length and the frames expected. Length 0 means up to the end, so start
    // 200 gives 800 frames. A length past the end is cut, so 990 gives 10. A negative start counts
    // as 0 without shortening the length, so -5 with 30 still gives 30.
    const struct
    {
        int64_t start;
        int64_t length;
        int64_t frames;
    } cases[] = {{100, 50, 50}, {990, 50, 10}, {0, 0, 1000}, {-5, 30, 30}, {200, 0, 800}};
    int32_t n = 0;
    for (const auto& c : cases) {
        const FNPath path = pathOf("range" + std::to_string(n++) + ".wav");
        auto written = IPtr<AudioFile>::adopt(writeStreamToFile(stream, &path, false, nullptr, c.start, c.length));
        ASSERT_NE(written.get(), nullptr) << c.start;
        ASSERT_EQ(written->getFrameCount(), c.frames) << c.start;
        // A stereo 16-bit frame has 4 bytes.
        const size_t first = size_t(std::max<int64_t>(c.start, 0)) * 4;
        const std::vector<char> expected(stream->bytes.begin() + long(first),
                                         stream->bytes.begin() + long(first + size_t(c.frames) * 4));
        EXPECT_TRUE(readAll(*written) == expected) << c.start;
    }
}

TEST_F(StreamWritingTest, FormatsWithoutAFileFormMakeNoFile)
{
    // Signed 8-bit samples are refused with byte order 0, though the same samples with byte order
    // 1 are written as AIFF above.
    const struct
    {
        int32_t format;
        int32_t bits;
        int32_t byteOrder;
    } cases[] = {{kSampleSigned, 8, 0}, {kSampleSigned, 12, 0}, {kSampleUnsigned8, 16, 0}, {kSampleFloat, 16, 0}, {7, 16, 0}};
    for (const auto& c : cases) {
        auto stream = IPtr<RawStream>::adopt(new RawStream(c.format, c.bits, c.byteOrder, 2, 100));
        const FNPath path = pathOf("refused.wav");
        EXPECT_EQ(writeStreamToFile(stream, &path, false, nullptr, 0, 0), nullptr) << c.format << "/" << c.bits;
        EXPECT_FALSE(fs::exists(folder / "refused.wav"));
    }
    // Also finds half-written files under other names, which the check in the loop would miss.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(StreamWritingTest, AFailedReadLeavesNoFileAndKeepsTheOneThatWasThere)
{
    const fs::path target = folder / "kept.wav";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // writing starts.
    std::ofstream(target) << "the previous file";
    auto stream = IPtr<RawStream>::adopt(new RawStream(kSampleSigned, 16, 0, 2, 40000));
    // The blocks start at 0, 16384 and 32768, so two are read in full and the third fails: some
    // data has been taken by the time the writing gives up.
    stream->failAt = 20000;
    const FNPath path = pathOf("kept.wav");
    EXPECT_EQ(writeStreamToFile(stream, &path, false, nullptr, 0, 0), nullptr);
    std::ifstream in(target);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the previous file");
    // One entry is the kept file itself; a second would be a leftover of the failed writing.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // The stream still fails at the same frame, this time with no file at the path beforehand.
    const FNPath fresh = pathOf("fresh.wav");
    EXPECT_EQ(writeStreamToFile(stream, &fresh, false, nullptr, 0, 0), nullptr);
    EXPECT_FALSE(fs::exists(folder / "fresh.wav"));
}

// A disk that fills part way through (a file-size limit stands in for it, in a fresh process)
// stops the writing at the refused block: none is answered, no block is read behind it, the
// file that stood at the path stays as it was and nothing is left beside it; without one no
// file is left.
TEST_F(StreamWritingTest, ADiskThatFillsPartWayStopsTheWritingAndKeepsTheFileThatWasThere)
{
    runInFreshProcess([this] {
        const fs::path target = folder / "kept.wav";
        std::ofstream(target) << "the previous file";
        // Stereo 16-bit frames, many blocks of 16384; room for a little over two blocks.
        auto stream = IPtr<RawStream>::adopt(new RawStream(kSampleSigned, 16, 0, 2, 400000));
        auto progress = IPtr<RecordingProgress>::adopt(new RecordingProgress());
        const FNPath kept = pathOf("kept.wav");
        const FNPath fresh = pathOf("fresh.wav");
        {
            // A block takes 65536 bytes, so two need 131072 and a third would reach 196608, over
            // the limit. The inner scope ends the limit before the results are looked at.
            testing::FileSizeLimit limit(150000);
            ASSERT_TRUE(limit.isSet());
            EXPECT_EQ(writeStreamToFile(stream, &kept, false, progress, 0, 0), nullptr);
            EXPECT_EQ(writeStreamToFile(stream, &fresh, false, nullptr, 0, 0), nullptr);
        }
        ASSERT_FALSE(progress->values.empty());
        // The value after the second block is the last one: a refused block must not be reported
        // as progress.
        EXPECT_EQ(progress->values.back(), 2 * 16384) << "written on after the disk filled";
        std::ifstream in(target);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "the previous file");
        EXPECT_FALSE(fs::exists(folder / "fresh.wav"));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    });
}

TEST_F(StreamWritingTest, TheProgressFollowsTheBlocksAndACancelLeavesNoFile)
{
    auto stream = IPtr<RawStream>::adopt(new RawStream(kSampleSigned, 16, 0, 1, 40000));
    auto progress = IPtr<RecordingProgress>::adopt(new RecordingProgress());
    const FNPath path = pathOf("progress.wav");
    auto written = IPtr<AudioFile>::adopt(writeStreamToFile(stream, &path, false, progress, 0, 0));
    ASSERT_NE(written.get(), nullptr);
    EXPECT_EQ(progress->title, "Writing file...");
    EXPECT_EQ(progress->max, 40000);
    // The first value comes before any block, then one follows each block. The last is the true
    // count of 40000 and not three full blocks, 49152.
    EXPECT_EQ(progress->values, (std::vector<int32_t>{0, 16384, 32768, 40000}));
    EXPECT_EQ(progress->opened, 1);
    EXPECT_EQ(progress->closed, 1);

    auto cancelling = IPtr<RecordingProgress>::adopt(new RecordingProgress());
    cancelling->cancelAt = 16384;
    const FNPath cancelled = pathOf("cancelled.wav");
    EXPECT_EQ(writeStreamToFile(stream, &cancelled, false, cancelling, 0, 0), nullptr);
    // The cancel is set while the first block is reported, and no further value may follow it.
    EXPECT_EQ(cancelling->values, (std::vector<int32_t>{0, 16384}));
    // The display is closed after a cancel just as after a complete writing.
    EXPECT_EQ(cancelling->closed, 1);
    EXPECT_FALSE(fs::exists(folder / "cancelled.wav"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(StreamWritingTest, TheProgressKeepsItsProportionForCountsBeyondThe32BitRange)
{
    // The stream claims more frames than it holds: the writing stops at the first failed read,
    // after the held frames, and the progress shown by then is compared with the share written.
    const int64_t held = 1 << 20;
    // The counts lie at and around the limits of 32 bits, where a narrowed count goes wrong: 1 <<
    // 32 cut to 32 bits is 0, and 3000000000 turns negative as a signed number.
    for (const int64_t frames : {int64_t(0x7FFFFFFF), int64_t(0xFFFFFFFF), int64_t(1) << 32, (int64_t(1) << 32) + 1,
                                 int64_t(3000000000), int64_t(1) << 40}) {
        SCOPED_TRACE(frames);
        auto stream = IPtr<RawStream>::adopt(new RawStream(kSampleSigned, 16, 0, 1, frames));
        auto progress = IPtr<RecordingProgress>::adopt(new RecordingProgress());
        const FNPath path = pathOf("long.wav");
        EXPECT_EQ(writeStreamToFile(stream, &path, false, progress, 0, 0), nullptr);
        EXPECT_FALSE(fs::exists(folder / "long.wav"));
        ASSERT_GT(progress->max, 0);
        ASSERT_FALSE(progress->values.empty());
        const double shown = double(progress->values.back());
        // Compared as a share of whatever maximum was set, so the test does not fix how counts are
        // scaled. For 1 << 40 frames the share is 1 / 1048576 of the maximum; the tolerance of 1
        // allows for rounding.
        EXPECT_NEAR(shown, double(held) * double(progress->max) / double(frames), 1.0);
    }
}

// A cluster can be played and drawn while every audio file it is made of can: one over a written
// file can, one over a file that is not there cannot, and streams that are no files do not count.
TEST_F(StreamWritingTest, AClusterIsAvailableWhileEveryFileOfItIs)
{
    auto stream = IPtr<RawStream>::adopt(new RawStream(kSampleSigned, 16, 0, 2, 1000));
    const FNPath path = pathOf("kept.wav");
    auto written = IPtr<AudioFile>::adopt(writeStreamToFile(stream, &path, false, nullptr, 0, 0));
    ASSERT_NE(written.get(), nullptr);
    ASSERT_TRUE(written->isAvailable());
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(written));
    EXPECT_TRUE(cluster->isAvailable());
    // Placed at frame 500, the stream lies in the middle of the file's 1000 frames, so the cluster
    // mixes both kinds.
    ASSERT_TRUE(cluster->insertRange(500, 1000, stream, 0));
    EXPECT_TRUE(cluster->isAvailable()) << "a stream that is no file";

    auto missing = IPtr<AudioFile>::adopt(new AudioFile(pathOf("missing.wav")));
    ASSERT_FALSE(missing->isAvailable());
    // The temporary pointer lives until the end of the full expression, so the cluster is still
    // there when it is asked.
    EXPECT_FALSE(IPtr<AudioCluster>::adopt(new AudioCluster(missing))->isAvailable());
}

TEST_F(StreamWritingTest, ATemporaryFileGoesWithItsObject)
{
    auto stream = IPtr<RawStream>::adopt(new RawStream(kSampleSigned, 16, 0, 2, 100));
    const FNPath path = pathOf("temporary.wav");
    // Held as a plain pointer so that the test decides when the last reference goes.
    AudioFile* file = createFileForStream(stream, &path, true);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->isTemporary());
    // Creating the object puts nothing at the path yet; the file is found there once the writer
    // has been closed.
    EXPECT_FALSE(fs::exists(folder / "temporary.wav"));
    AudioAccessStream* writer = file->openWriteAccess(AudioStream::kWriteMode);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->write(100, stream->bytes.data()), 100);
    EXPECT_TRUE(writer->close());
    writer->dispose();
    EXPECT_TRUE(fs::exists(folder / "temporary.wav"));
    EXPECT_EQ(file->getFrameCount(), 100);
    // Drops the only reference, which deletes the file from disk as well. The pointer must not be
    // used after this.
    file->release();
    EXPECT_FALSE(fs::exists(folder / "temporary.wav"));
}

TEST_F(StreamWritingTest, WithoutAPathTheFileGoesBesideTheStreamsOwnFile)
{
    auto stream = IPtr<RawStream>::adopt(new RawStream(kSampleSigned, 24, 0, 2, 500));
    const FNPath path = pathOf("take.wav");
    auto first = IPtr<AudioFile>::adopt(writeStreamToFile(stream, &path, false, nullptr, 0, 0));
    ASSERT_NE(first.get(), nullptr);
    // The source is now the first file itself, which has a path. Its name is taken, so the new
    // file gets a number: take.wav leads to take-01.wav.
    auto second = IPtr<AudioFile>::adopt(writeStreamToFile(first, nullptr, false, nullptr, 0, 0));
    ASSERT_NE(second.get(), nullptr);
    EXPECT_EQ(std::string(second->getPath().getName().text8()), "take-01.wav");
    EXPECT_TRUE(readAll(*second) == stream->bytes);
    // A stream of no file has nothing to go beside.
    EXPECT_EQ(createFileForStream(stream, nullptr, false), nullptr);
    // A path alone is not enough either: without a stream there is no format to create the file
    // for.
    EXPECT_EQ(createFileForStream(nullptr, &path, false), nullptr);
}

// The alert needs the display that ShellTest provides, so this test does not use the fixture above
// and makes and removes its folder itself.
class StreamWritingSpaceTest : public shelltest::ShellTest
{
};

TEST_F(StreamWritingSpaceTest, AVolumeWithoutRoomShowsTheAlertAndWritesNothing)
{
    const fs::path folder = fs::temp_directory_path() / ("streamwriting-space-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Far more frames than any disk holds; none is ever read.
    auto stream = IPtr<RawStream>::adopt(new RawStream(kSampleSigned, 16, 0, 2, int64_t(1) << 50));
    const FNPath path(ConstString((folder / "huge.wav").string().c_str()), kFile);
    // The key is queued before the call, because the alert is shown and answered inside it and the
    // test can't press anything meanwhile. If no alert came up, the key would still be pending
    // afterwards.
    pressKey(shelltest::kVkReturn);
    EXPECT_EQ(writeStreamToFile(stream, &path, true, nullptr, 0, 0), nullptr);
    EXPECT_EQ(display().countPendingEvents(), 0) << "the alert took the key";
    EXPECT_TRUE(fs::is_empty(folder));
    // Reached even when a check fails, since the checks above are EXPECTs, which do not leave the
    // test.
    fs::remove_all(folder);
}

} // namespace
} // namespace vorn
