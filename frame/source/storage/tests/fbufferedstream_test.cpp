// Tests of the buffered stream, the block reader and the window stream, over memory and files.
#include "storage/fbufferedstream.h"

#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fstreamproxy.h"
#include "storage/tests/filetesting.h"
#include "collect/tests/streamprobe.h"
#include "filesizelimit.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A memory stream of n bytes 0, 1, 2, ... (mod 256), positioned at 0.
IPtr<FMemoryStream> numbered(int32_t n)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        bytes[size_t(i)] = uint8_t(i);
    stream->writeRaw(bytes.data(), n);
    // The write leaves the position at n, where a read would answer 0 bytes, so the stream is
    // wound back before a test gets it.
    stream->rewind();
    return stream;
}

// Counts the calls that reach the inner stream.
class CountingStream : public FMemoryStream
{
public:
    // Counts the call, then lets FMemoryStream do the work, so the bytes and the answer stay those
    // of a plain memory stream. A read that answers 0 counts too.
    int64_t readRaw(void* buffer, int64_t size) override
    {
        ++reads;
        return FMemoryStream::readRaw(buffer, size);
    }
    int64_t seek(int64_t position, int32_t mode) override
    {
        ++seeks;
        return FMemoryStream::seek(position, mode);
    }
    // Filling and rewinding the stream may already have moved these counters, so a test notes both
    // before the calls it watches and compares afterwards, instead of expecting zero.
    int32_t reads = 0;
    int32_t seeks = 0;
};

TEST(FBufferedStream, AShortWriteToAFileLeavesExactlyThoseBytes)
{
    TempFolder temp;
    IPtr<FNPath> path = temp.path("out.bin");
    FNFileSystem& files = FNFileSystem::instance();
    FStream* file = files.createStream(path, kStreamRead | kStreamWrite, nullptr);
    ASSERT_NE(file, nullptr);
    {
        // No flush is called in this scope. Ten bytes are far short of the 4,096-byte block, so
        // they wait in the buffer, and its destruction at the closing brace has to bring them to
        // the file. The scope must therefore end before closeStream runs.
        IPtr<FBufferedStream> buffered = IPtr<FBufferedStream>::adopt(FBufferedStream::create(file, 4096));
        ASSERT_EQ(buffered->writeRaw("0123456789", 10), 10);
        EXPECT_EQ(buffered->getLength(), 10);
    }
    EXPECT_TRUE(files.closeStream(file));
    EXPECT_EQ(temp.read("out.bin"), "0123456789");
}

// A small save through a large block grows the file only by the bytes written, so it fits under
// a cap on the file size far below the block.
TEST(FBufferedStream, ASmallSaveFitsUnderAFileSizeLimitBelowTheBlock)
{
    runInFreshProcess([] {
        TempFolder temp;
        const std::string content(1600, 'm');
        // The three sizes make the test: 1,600 bytes of content fit under the limit of 32,768,
        // while one whole block of 65,536 does not. A buffer that wrote out its full block would
        // run into the limit.
        testing::FileSizeLimit limit(32 * 1024);
        ASSERT_TRUE(limit.isSet());
        FNFileSystem& files = FNFileSystem::instance();
        FStream* file = files.createStream(temp.path("small.bin"), kStreamRead | kStreamWrite, nullptr);
        ASSERT_NE(file, nullptr);
        {
            IPtr<FBufferedStream> buffered = IPtr<FBufferedStream>::adopt(FBufferedStream::create(file, 64 * 1024));
            ASSERT_EQ(buffered->writeRaw(content.data(), int64_t(content.size())), int64_t(content.size()));
            // Flushing by hand brings a failed write to light while the buffer still exists to be
            // asked; after its destruction there is no isOk left to call.
            buffered->flush();
            EXPECT_TRUE(buffered->isOk());
        }
        EXPECT_TRUE(files.closeStream(file));
        EXPECT_EQ(temp.read("small.bin"), content);
    });
}

// The same writes, seeks and reads on two copies of a file of several blocks, one through the
// buffer and one straight: every read answers the same bytes and the files end up equal.
TEST(FBufferedStream, WritesSeeksAndRewritesAcrossBlocksLeaveTheFileAsUnbufferedOnesDo)
{
    constexpr int32_t kBlock = 4096;
    TempFolder temp;
    // The length is 13,522 bytes, three whole blocks and a last one filled only to 1,234, so the
    // steps below also meet a block that the file covers in part.
    std::string start(size_t(3 * kBlock + 1234), '\0');
    for (size_t i = 0; i < start.size(); ++i)
        start[i] = char(i * 7 + 3);
    temp.write("buffered.bin", start);
    temp.write("straight.bin", start);
    FNFileSystem& files = FNFileSystem::instance();
    FStream* file = files.openStream(temp.path("buffered.bin"), kStreamRead | kStreamWrite, nullptr);
    FStream* straight = files.openStream(temp.path("straight.bin"), kStreamRead | kStreamWrite, nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(straight, nullptr);
    {
        IPtr<FBufferedStream> buffered = IPtr<FBufferedStream>::adopt(new FBufferedStream(file, kBlock, true));
        // The fixed seed gives the same 300 steps on every run, so the step number printed by a
        // failing check is enough to find the same case again.
        std::mt19937 random(22);
        for (int32_t step = 0; step < 300; ++step) {
            const int64_t length = straight->seek(0, FStreamer::kSeekEnd);
            // The position runs up to 2,047 bytes past the end, so some writes leave a gap to be
            // filled and some reads begin where there is nothing to read.
            const int64_t position = int64_t(random() % uint32_t(length + kBlock / 2));
            // Sizes run from 1 to 8,292. The largest can touch four blocks: begun on the last byte
            // of one, it takes 1 byte there, two whole blocks, and 99 bytes of a fourth.
            const int64_t size = 1 + int64_t(random() % uint32_t(2 * kBlock + 100));
            ASSERT_EQ(buffered->seek(position, FStreamer::kSeekSet), straight->seek(position, FStreamer::kSeekSet));
            if (random() % 3 == 0) {
                // Both vectors start as zeros, so after a short read their untouched tails are
                // equal and the whole vectors can be compared. A byte stored past the answered
                // count would show up as a difference.
                std::vector<uint8_t> want(size_t(size), 0);
                std::vector<uint8_t> got(size_t(size), 0);
                const int64_t wanted = straight->readRaw(want.data(), size);
                ASSERT_EQ(buffered->readRaw(got.data(), size), wanted) << step;
                ASSERT_EQ(got, want) << step;
            } else {
                std::vector<uint8_t> bytes(static_cast<size_t>(size));
                for (uint8_t& byte : bytes)
                    byte = uint8_t(random());
                ASSERT_EQ(buffered->writeRaw(bytes.data(), size), straight->writeRaw(bytes.data(), size)) << step;
            }
            ASSERT_EQ(buffered->tell(), straight->tell()) << step;
        }
        // Flushed, the file holds no bytes past those written.
        buffered->flush();
        EXPECT_TRUE(buffered->isOk());
        EXPECT_EQ(static_cast<FFileStream*>(file)->getSize(), straight->seek(0, FStreamer::kSeekEnd));
    }
    EXPECT_TRUE(files.closeStream(file));
    EXPECT_TRUE(files.closeStream(straight));
    const std::string result = temp.read("buffered.bin");
    // The random writes must have made the file longer; otherwise equal files would say nothing
    // about growing through the buffer.
    EXPECT_GT(result.size(), start.size());
    EXPECT_TRUE(result == temp.read("straight.bin"));
}

// Cut through the buffer, a file or memory stream ends at the size with the bytes before it
// kept, changed ones included; a read-only buffer cuts nothing.
TEST(FBufferedStream, TruncateCutsTheInnerFileOrMemoryStream)
{
    TempFolder temp;
    temp.write("cut.bin", std::string(3 * 4096, 'a'));
    FNFileSystem& files = FNFileSystem::instance();
    FStream* file = files.openStream(temp.path("cut.bin"), kStreamRead | kStreamWrite, nullptr);
    ASSERT_NE(file, nullptr);
    {
        IPtr<FBufferedStream> buffered = IPtr<FBufferedStream>::adopt(new FBufferedStream(file, 4096, true));
        buffered->seek(4096 + 10, FStreamer::kSeekSet);
        // The two letters go to offsets 4,106 and 4,107, in the second block, and are still
        // unflushed when the cut comes at 4,107. So 'b' has to be kept and 'c' has to go.
        ASSERT_EQ(buffered->writeRaw("bc", 2), 2);
        EXPECT_TRUE(buffered->truncate(4096 + 11));
        EXPECT_EQ(buffered->getLength(), 4096 + 11);
        // The cut does not move the position: it stays at 4,108, behind the 'c', one byte past the
        // new end.
        EXPECT_EQ(buffered->tell(), 4096 + 12);
    }
    EXPECT_TRUE(files.closeStream(file));
    EXPECT_EQ(temp.read("cut.bin"), std::string(4096 + 10, 'a') + "b");

    IPtr<FMemoryStream> memory = numbered(10000);
    IPtr<FBufferedStream> buffered = IPtr<FBufferedStream>::adopt(new FBufferedStream(memory, 4096, true));
    EXPECT_TRUE(buffered->truncate(5000));
    EXPECT_EQ(memory->getSize(), 5000);
    EXPECT_EQ(memory->getData()[4999], uint8_t(4999));
    // Asked to cut to 10, the read-only buffer answers false. The temporary lives until the end of
    // this statement, so truncate still runs on a live object.
    EXPECT_FALSE(IPtr<FBufferedStream>::adopt(new FBufferedStream(memory, 4096, false))->truncate(10));

    // A cut past the memory stream's end reads as zeros, not as what its block held before.
    ASSERT_TRUE(memory->setSize(100));
    EXPECT_TRUE(buffered->truncate(3000));
    ASSERT_EQ(memory->getSize(), 3000);
    // Bytes 100 to 2,999 must all be zero, which makes 2,900. The old numbered content would give
    // only 11 zeros in that range, at the multiples of 256 from 256 to 2,816.
    EXPECT_EQ(std::count(memory->getData() + 100, memory->getData() + 3000, uint8_t(0)), 2900);
}

TEST(FBufferedStream, RoundsTheBlockSizeAndWritesThroughWholeBlocks)
{
    IPtr<FMemoryStream> inner = newMemoryStream();
    // A block size of 100 is raised to 4,096, and the size 0 further down gives the same.
    IPtr<FBufferedStream> buffered = IPtr<FBufferedStream>::adopt(new FBufferedStream(inner, 100, true));
    EXPECT_EQ(buffered->getBlockSize(), 4096);
    std::vector<uint8_t> block(8192, 7);
    // Two whole blocks, starting on a block boundary, reach the inner stream within this call. The
    // checks that follow run without a flush, and the buffer must not be dirty.
    EXPECT_EQ(buffered->writeRaw(block.data(), 8192), 8192);
    EXPECT_EQ(inner->getSize(), 8192);
    EXPECT_EQ(buffered->tell(), 8192);
    EXPECT_FALSE(buffered->isDirty());
    EXPECT_EQ(IPtr<FBufferedStream>::adopt(new FBufferedStream(inner, 0, false))->getBlockSize(), 4096);
}

// A memory stream that takes at most `room` bytes in all.
class ShortStream : public FMemoryStream
{
public:
    explicit ShortStream(int64_t room) : room_(room) {}
    int64_t writeRaw(const void* buffer, int64_t size) override
    {
        // The room is shared by all writes. With room for 50, a write of 100 stores 50 and answers
        // 50, and the next write stores nothing and answers 0.
        const int64_t taken = size < room_ ? size : room_;
        room_ -= taken;
        return FMemoryStream::writeRaw(buffer, taken);
    }

private:
    int64_t room_;
};

TEST(FBufferedStream, AnInnerWriteFallingShortMarksTheStreamFailed)
{
    struct Case
    {
        int64_t room;
        int64_t size;
        bool ok;
    };
    // Sizes of 4,096 go straight through; others wait in the buffer until the flush.
    const Case cases[] = {{10000, 100, true}, {10000, 4096, true}, {50, 100, false}, {4000, 4096, false},
                          {0, 1, false}};
    for (const Case& c : cases) {
        // Locals are destroyed in reverse order, so the buffer goes first and its inner stream is
        // still there if it has something left to write.
        auto inner = IPtr<ShortStream>::adopt(new ShortStream(c.room));
        auto buffered = IPtr<FBufferedStream>::adopt(new FBufferedStream(inner, 4096, true));
        std::vector<uint8_t> bytes(size_t(c.size), 3);
        buffered->writeRaw(bytes.data(), c.size);
        // A buffered write of 100 into room for 50 can only fail here, while the write of 4,096
        // into room for 4,000 has failed already and must stay failed. The answer of writeRaw is
        // ignored because the two paths learn of the shortage at different times.
        buffered->flush();
        EXPECT_EQ(buffered->isOk(), c.ok) << c.room << " " << c.size;
    }
}

// A memory stream whose reads take nothing, as reading a file opened for writing only.
class UnreadableStream : public FMemoryStream
{
public:
    // Only reading is blocked. Writes, getSize and getData still work, so the test can look at
    // what arrived.
    int64_t readRaw(void*, int64_t) override { return 0; }
};

TEST(FBufferedStream, AWriteIntoABlockThatCannotBeReadBackFailsAndKeepsItsBytes)
{
    auto inner = IPtr<UnreadableStream>::adopt(new UnreadableStream);
    auto buffered = IPtr<FBufferedStream>::adopt(new FBufferedStream(inner, 4096, true));
    std::vector<uint8_t> bytes(6000, 9);
    // This fills one block and 1,904 bytes of the next in an empty stream. There is no earlier
    // content to fetch, so the write succeeds although the stream cannot be read.
    ASSERT_EQ(buffered->writeRaw(bytes.data(), int64_t(bytes.size())), int64_t(bytes.size()));
    ASSERT_TRUE(buffered->isOk());
    // Back in the first block, which went to the inner stream when the writes left it.
    ASSERT_EQ(buffered->seek(4, FStreamer::kSeekSet), 4);
    // Four bytes in the middle of a block need the rest of that block from the inner stream. As
    // the read gives nothing, the write is refused with 0; taking it would later put made-up bytes
    // around "abcd".
    EXPECT_EQ(buffered->writeRaw("abcd", 4), 0);
    buffered->flush();
    EXPECT_FALSE(buffered->isOk());
    // All 6,000 bytes are there, so the refused write cost neither the first block nor the 1,904
    // bytes behind it.
    ASSERT_EQ(inner->getSize(), 6000);
    EXPECT_EQ(inner->getData()[0], 9);
    EXPECT_EQ(inner->getData()[4], 9);
}

TEST(FBufferedStream, SeeksWithinTheLengthUnlessWritable)
{
    IPtr<FMemoryStream> inner = numbered(1000);
    IPtr<FBufferedStream> reading = IPtr<FBufferedStream>::adopt(new FBufferedStream(inner, 4096, false));
    // A read-only buffer holds the position between 0 and the length: 1,000 + 100 becomes 1,000
    // and -5 becomes 0. It refuses a write with -1, unlike the 0 given for a block that cannot be
    // read back.
    EXPECT_EQ(reading->seek(100, FStreamer::kSeekEnd), 1000);
    EXPECT_EQ(reading->seek(-5, FStreamer::kSeekSet), 0);
    EXPECT_EQ(reading->writeRaw("x", 1), -1);

    IPtr<FBufferedStream> writing = IPtr<FBufferedStream>::adopt(new FBufferedStream(inner, 4096, true));
    // A writable buffer may stand past the end, so the three bytes go to 1,100 to 1,102 and the
    // length becomes 1,103.
    EXPECT_EQ(writing->seek(100, FStreamer::kSeekEnd), 1100);
    EXPECT_EQ(writing->writeRaw("end", 3), 3);
    EXPECT_EQ(writing->getLength(), 1103);
    writing->flush();
    EXPECT_EQ(inner->getSize(), 1103);
    EXPECT_EQ(inner->getData()[1100], 'e');
    // The skipped range from 1,000 to 1,099 has to read as zeros, and the last old byte at 999 has
    // to survive.
    EXPECT_EQ(inner->getData()[1050], 0);
    EXPECT_EQ(inner->getData()[999], uint8_t(999));
}

TEST(FBufferedStream, ReadsAcrossBlocksAndAnswersZeroAtTheEnd)
{
    IPtr<FMemoryStream> inner = numbered(10000);
    IPtr<FBufferedStream> buffered = IPtr<FBufferedStream>::adopt(new FBufferedStream(inner, 4096, false));
    std::vector<uint8_t> out(10000);
    EXPECT_EQ(buffered->readRaw(out.data(), 3000), 3000);
    // Starting at 3,000, this read takes the last 1,096 bytes of the first block, the whole second
    // one and 1,808 bytes of the third.
    EXPECT_EQ(buffered->readRaw(out.data() + 3000, 7000), 7000);
    for (int32_t i = 0; i < 10000; ++i)
        ASSERT_EQ(out[size_t(i)], uint8_t(i)) << i;
    EXPECT_EQ(buffered->readRaw(out.data(), 10), 0);
    // Meeting the end where it was expected is no failure; the next test shows the case that is.
    EXPECT_TRUE(buffered->isOk());
    buffered->rewind();
    EXPECT_EQ(buffered->tell(), 0);
}

TEST(FBufferedStream, AnInnerStreamCutShortUnderItMarksTheReadFailed)
{
    IPtr<FMemoryStream> inner = numbered(10000);
    IPtr<FBufferedStream> buffered = IPtr<FBufferedStream>::adopt(new FBufferedStream(inner, 4096, false));
    // The cut happens behind the buffer's back, after it was made over 10,000 bytes. The 3,000
    // remaining bytes are still delivered, but an end that comes this early marks the stream
    // failed.
    ASSERT_TRUE(inner->setSize(3000));
    std::vector<uint8_t> out(10000);
    int64_t total = 0;
    // A read may answer fewer bytes than asked, so the loop goes on from the running total until
    // an answer of 0 or less.
    for (int64_t got; (got = buffered->readRaw(out.data() + total, 10000 - total)) > 0;)
        total += got;
    EXPECT_EQ(total, 3000);
    EXPECT_EQ(out[2999], uint8_t(2999));
    EXPECT_FALSE(buffered->isOk());
}

TEST(FBufferedStream, ReadsBackWhatWasJustWrittenInTheSameBlock)
{
    IPtr<FMemoryStream> inner = numbered(10);
    IPtr<FBufferedStream> buffered = IPtr<FBufferedStream>::adopt(new FBufferedStream(inner, 4096, true));
    buffered->seek(8, FStreamer::kSeekSet);
    // Written at 8 in a stream of ten bytes, the five letters replace two bytes and add three,
    // ending at 13. They are read back with no flush in between.
    ASSERT_EQ(buffered->writeRaw("ABCDE", 5), 5);
    buffered->seek(8, FStreamer::kSeekSet);
    char out[5] = {};
    EXPECT_EQ(buffered->readRaw(out, 5), 5);
    EXPECT_EQ(std::string(out, 5), "ABCDE");
    // The cast is needed because clone answers a more general type. The copy takes over the
    // position, 13, and the unsaved state of the block.
    IPtr<FBufferedStream> copy = IPtr<FBufferedStream>::adopt(static_cast<FBufferedStream*>(buffered->clone()));
    EXPECT_EQ(copy->tell(), 13);
    EXPECT_TRUE(copy->isDirty());
}

TEST(FBufferedStream, CreateUsesTheSectorSizeOfWriteThroughFiles)
{
    TempFolder temp;
    FNFileSystem& files = FNFileSystem::instance();
    FStream* file = files.createStream(temp.path("s.bin"), kStreamWrite | kStreamWriteThrough, nullptr);
    ASSERT_NE(file, nullptr);
    const int32_t sector = static_cast<FFileStream*>(file)->getSectorSize();
    ASSERT_GT(sector, 0);
    IPtr<FBufferedStream> buffered = IPtr<FBufferedStream>::adopt(FBufferedStream::create(file, 100));
    // The requested 100 gives way to a whole number of sectors; with sectors of 512, for example,
    // 100 would fail this check and 4,096 would pass.
    EXPECT_EQ(buffered->getBlockSize() % sector, 0);
    // The buffer is let go while its file is still open, as closeStream ends the stream it works
    // on.
    buffered.reset();
    files.closeStream(file);
    EXPECT_EQ(FBufferedStream::create(nullptr, 4096), nullptr);
}

// A counted stream of the bytes 0, 1, 2 ... of 1,000 bytes.
IPtr<CountingStream> numberedCounting()
{
    IPtr<CountingStream> inner = IPtr<CountingStream>::adopt(new CountingStream);
    std::vector<uint8_t> bytes(1000);
    std::iota(bytes.begin(), bytes.end(), uint8_t(0));
    inner->writeRaw(bytes.data(), 1000);
    inner->rewind();
    return inner;
}

TEST(FBlockStreamReader, ServesSmallReadsFromItsBlock)
{
    IPtr<CountingStream> inner = numberedCounting();
    IPtr<FBlockStreamReader> reader = IPtr<FBlockStreamReader>::adopt(new FBlockStreamReader(inner, 100));
    uint8_t out[300];
    EXPECT_EQ(reader->readRaw(out, 10), 10);
    EXPECT_EQ(out[9], 9);
    // The first read has loaded the block with bytes 0 to 99. Both seeks and the read of 10 to 14
    // stay inside it, so neither counter may move.
    const int32_t readsBefore = inner->reads;
    const int32_t seeksBefore = inner->seeks;
    EXPECT_EQ(reader->seek(50, FStreamer::kSeekSet), 50);
    EXPECT_EQ(reader->seek(-40, FStreamer::kSeekCurrent), 10);
    EXPECT_EQ(reader->readRaw(out, 5), 5);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(inner->reads, readsBefore);
    EXPECT_EQ(inner->seeks, seeksBefore);
    // Seeking from the end is refused with -1 and leaves the position at 15, where the long read
    // below begins. Writing is answered with 0.
    EXPECT_EQ(reader->seek(0, FStreamer::kSeekEnd), -1);
    EXPECT_EQ(reader->writeRaw(out, 5), 0);

    // The block still holds 85 bytes from 15 on; the other 165 must come from the inner stream and
    // join on without a gap, ending at 265.
    EXPECT_EQ(reader->readRaw(out, 250), 250);
    for (int32_t i = 0; i < 250; ++i)
        ASSERT_EQ(out[i], uint8_t(15 + i));
    EXPECT_EQ(reader->tell(), 265);
    EXPECT_EQ(reader->seek(900, FStreamer::kSeekSet), 900);
    EXPECT_EQ(reader->readRaw(out, 300), 100);
    EXPECT_EQ(out[0], uint8_t(900 % 256));
    EXPECT_EQ(reader->readRaw(out, 10), 0);
    IPtr<FBlockStreamReader> copy = IPtr<FBlockStreamReader>::adopt(static_cast<FBlockStreamReader*>(reader->clone()));
    EXPECT_EQ(copy->tell(), reader->tell());
}

TEST(FBlockStreamReader, SeeksBackAfterAReadPastItsBlockReadTheBytesThere)
{
    IPtr<CountingStream> inner = numberedCounting();
    IPtr<FBlockStreamReader> reader = IPtr<FBlockStreamReader>::adopt(new FBlockStreamReader(inner, 100));
    uint8_t out[250];
    // Half of the first block, then the rest of it and two whole blocks read past it.
    ASSERT_EQ(reader->readRaw(out, 50), 50);
    // The position is now 300, past the block loaded first. The seeks back go to 200, 299 and 0,
    // and a reader that took its old block for the bytes just before 300 would answer wrong
    // values.
    ASSERT_EQ(reader->readRaw(out, 250), 250);
    const struct
    {
        int64_t back;
        int64_t size;
    } cases[] = {{100, 10}, {1, 1}, {300, 20}};
    for (const auto& c : cases) {
        ASSERT_EQ(reader->seek(300 - c.back, FStreamer::kSeekSet), 300 - c.back);
        ASSERT_EQ(reader->readRaw(out, c.size), c.size);
        for (int64_t i = 0; i < c.size; ++i)
            EXPECT_EQ(out[i], uint8_t(300 - c.back + i)) << c.back << " back, byte " << i;
        ASSERT_EQ(reader->seek(300, FStreamer::kSeekSet), 300);
    }
}

TEST(FBlockStreamReader, FlushDropsTheBufferedBytesAndTakesTheInnerPosition)
{
    IPtr<CountingStream> inner = numberedCounting();
    IPtr<FBlockStreamReader> reader = IPtr<FBlockStreamReader>::adopt(new FBlockStreamReader(inner, 100));
    uint8_t out[5];
    ASSERT_EQ(reader->readRaw(out, 5), 5);
    // The inner stream moved by another user: the block read first holds none of its bytes there.
    ASSERT_EQ(inner->seek(500, FStreamer::kSeekSet), 500);
    // Before this the reader stood at 5 with a block from the start of the stream. Flushing makes
    // it take 500 from the inner stream, so the next bytes are 244 to 248, which is 500 to 504
    // modulo 256.
    reader->flush();
    EXPECT_EQ(reader->tell(), 500);
    ASSERT_EQ(reader->readRaw(out, 5), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(out[i], uint8_t(500 + i)) << i;
}

TEST(FStreamProxy, KeepsTransfersInsideTheWindow)
{
    IPtr<FMemoryStream> inner = numbered(1000);
    // The window covers inner bytes 100 to 149, so its position 0 is inner byte 100. Seeks outside
    // are pulled to its edges, 70 to 50 and -5 to 0, rather than refused.
    IPtr<FStreamProxy> window = IPtr<FStreamProxy>::adopt(new FStreamProxy(inner, 100, 50));
    EXPECT_EQ(window->seek(70, FStreamer::kSeekSet), 50);
    uint8_t out[20];
    EXPECT_EQ(window->readRaw(out, 10), 0);
    EXPECT_EQ(window->seek(-5, FStreamer::kSeekSet), 0);
    EXPECT_EQ(window->readRaw(out, 20), 20);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(window->seek(45, FStreamer::kSeekSet), 45);
    EXPECT_EQ(window->readRaw(out, 20), 5);
    EXPECT_EQ(window->seek(-10, FStreamer::kSeekEnd), 40);
    // From 40 only ten bytes are left in the window, so 'a' to 'j' land on inner bytes 140 to 149
    // and the other six letters are dropped. Inner byte 150 keeps its old value.
    EXPECT_EQ(window->writeRaw("abcdefghijklmnop", 16), 10);
    EXPECT_EQ(inner->getData()[149], 'j');
    EXPECT_EQ(inner->getData()[150], 150);
    window->rewind();
    EXPECT_EQ(window->tell(), 0);

    // A length of 0 opens the window to the end of the inner stream, 1,000 - 100 = 900 bytes.
    IPtr<FStreamProxy> open = IPtr<FStreamProxy>::adopt(new FStreamProxy(inner, 100, 0));
    EXPECT_EQ(open->seek(0, FStreamer::kSeekEnd), 900);
    // A window over no stream can be built, but reading and telling answer -1 and it is not ok.
    IPtr<FStreamProxy> none = IPtr<FStreamProxy>::adopt(new FStreamProxy(nullptr, 0, 0));
    EXPECT_EQ(none->readRaw(out, 1), -1);
    EXPECT_EQ(none->tell(), -1);
    EXPECT_FALSE(none->isOk());
}

// A memory stream that reports a failure.
class FailedStream : public FMemoryStream
{
public:
    // Reads still deliver their bytes, so a failure can reach the window only through this answer.
    bool isOk() const override { return false; }
};

// Read to its end, a window reports a failure when its inner stream ended inside it or failed.
TEST(FStreamProxy, AWindowWhoseBytesAreMissingReportsTheFailure)
{
    const struct
    {
        int32_t innerSize;
        int64_t start;
        int64_t length;
        bool innerFails;
        int64_t bytes;
        bool ok;
    } cases[] = {
        {1000, 100, 50, false, 50, true},    // wholly inside
        {1000, 100, 0, false, 900, true},    // to the end of the inner stream
        {300, 100, 500, false, 200, false},  // the inner stream ends inside the window
        {300, 400, 50, false, 0, false},     // the window starts after the inner stream's end
        {1000, 100, 50, true, 50, false},    // the inner stream failed under it
    };
    for (const auto& c : cases) {
        IPtr<FMemoryStream> inner = c.innerFails ? IPtr<FMemoryStream>::adopt(new FailedStream) : newMemoryStream();
        const std::vector<uint8_t> bytes(size_t(c.innerSize), 7);
        // The write leaves the inner position at the end, so the window has to go to its own start
        // before it reads.
        inner->writeRaw(bytes.data(), c.innerSize);
        IPtr<FStreamProxy> window = IPtr<FStreamProxy>::adopt(new FStreamProxy(inner, c.start, c.length));
        std::vector<uint8_t> out(1000);
        int64_t total = 0;
        for (int64_t got; (got = window->readRaw(out.data() + total, 1000 - total)) > 0;)
            total += got;
        EXPECT_EQ(total, c.bytes) << c.innerSize << " " << c.start << " " << c.length;
        // Where the window ends decides: asked for 500 bytes from 100 in a stream of 300, it gets
        // 200 and reports a failure, while the open window also stops at the inner end and stays
        // ok.
        EXPECT_EQ(window->isOk(), c.ok) << c.innerSize << " " << c.start << " " << c.length;
    }
}

} // namespace
} // namespace vorn
