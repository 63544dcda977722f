// Tests of FCompressionStream over the zlib engine: output checked with zlib itself, reading,
// seeking, damaged input, the whole-stream helpers and DecompressedCopy.
#include "storage/fcompressionstream.h"

#include "collect/fmemorystream.h"
#include "collect/tests/streamprobe.h"
#include "storage/fcompressionengine.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fprogresshook.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

IPtr<FCompressionEngine> zlibEngine() { return IPtr<FCompressionEngine>::adopt(new ZLib::ZLibEngine); }

// Varied but compressible content.
std::string sample(size_t n)
{
    std::string data(n, '\0');
    // A fixed start value gives the same content on every run. Every seventh byte is the top byte
    // of the generator, the rest cycle through 'a' to 'm': index 15 gives 15 % 13 = 2, so 'c'. The
    // top byte is taken because the low bits of such a generator repeat after short periods.
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = char(i % 7 == 0 ? (x >> 24) : 'a' + (i % 13));
    }
    return data;
}

// Compresses data through a stream and returns the target, positioned at its end, so callers
// rewind it before reading. pieceSize must not be 0, or the loop would not advance.
IPtr<FMemoryStream> compressedWithStream(const std::string& data, float level, size_t pieceSize)
{
    IPtr<FMemoryStream> target = newMemoryStream();
    IPtr<FCompressionStream> stream = IPtr<FCompressionStream>::adopt(new FCompressionStream(target, zlibEngine()));
    EXPECT_TRUE(stream->beginCompress(level));
    for (size_t at = 0; at < data.size(); at += pieceSize) {
        const size_t n = std::min(pieceSize, data.size() - at);
        EXPECT_EQ(stream->writeRaw(data.data() + at, int64_t(n)), int64_t(n));
    }
    // The position counts uncompressed bytes, not the bytes that reached the target.
    EXPECT_EQ(stream->tell(), int64_t(data.size()));
    // Releasing the stream completes the compressed data, as no call here finishes it explicitly.
    // Returning the target while the stream was still open would hand out data without its end.
    stream.reset();
    return target;
}

// Inflates with zlib alone, so an error shared by the engine's two directions cannot hide. The 16
// spare bytes reveal output longer than expected. After a failure the text may be partial, so
// callers check result too, which they preset to an error code.
std::string inflatedByZlib(const FMemoryStream& compressed, size_t expectedSize, int& result)
{
    std::vector<Bytef> out(expectedSize + 16);
    uLongf outSize = uLongf(out.size());
    result = uncompress(out.data(), &outSize, compressed.getData(), uLong(compressed.getSize()));
    return std::string(reinterpret_cast<const char*>(out.data()), outSize);
}

// Opens a stream for reading from the inner stream's current position, so the inner stream has to
// be rewound first. An expected size of -1 means that the size is not known.
IPtr<FCompressionStream> reader(FStream* inner, int64_t expected = -1)
{
    IPtr<FCompressionStream> stream = IPtr<FCompressionStream>::adopt(new FCompressionStream(inner, zlibEngine()));
    EXPECT_TRUE(stream->beginDecompress(expected));
    return stream;
}

TEST(FCompressionStream, WrittenDataInflatesWithZlib)
{
    const struct
    {
        size_t size;
        float level;
        size_t piece;
    } cases[] = {{0, 0.5f, 1}, {1, 0.0f, 1}, {1000, -1.0f, 7}, {200000, 1.0f, 65536}, {300001, 0.5f, 100000}};
    for (const auto& c : cases) {
        const std::string data = sample(c.size);
        IPtr<FMemoryStream> compressed = compressedWithStream(data, c.level, c.piece);
        ASSERT_GT(compressed->getSize(), 0) << c.size;
        int result = Z_ERRNO;
        EXPECT_EQ(inflatedByZlib(*compressed, c.size, result), data) << c.size;
        EXPECT_EQ(result, Z_OK) << c.size;
    }
}

TEST(FCompressionStream, FlushKeepsOutputValid)
{
    IPtr<FMemoryStream> target = newMemoryStream();
    const std::string data = sample(5000);
    {
        IPtr<FCompressionStream> stream =
            IPtr<FCompressionStream>::adopt(new FCompressionStream(target, zlibEngine()));
        ASSERT_TRUE(stream->beginCompress(0.5f));
        stream->writeRaw(data.data(), 2000);
        // 2000 bytes are far too few to fill an output block, so the flush is what brings the
        // first bytes to the target.
        stream->flush();
        EXPECT_GT(target->getSize(), 0);
        stream->writeRaw(data.data() + 2000, 3000);
    }
    // The inner scope has ended by now, so the stream is gone and the compressed data complete.
    // Inside it, uncompress would find no end of stream.
    int result = Z_ERRNO;
    EXPECT_EQ(inflatedByZlib(*target, data.size(), result), data);
    EXPECT_EQ(result, Z_OK);
}

TEST(FCompressionStream, ZeroWriteAndWrongDirectionDoNothing)
{
    IPtr<FMemoryStream> target = newMemoryStream();
    IPtr<FCompressionStream> stream = IPtr<FCompressionStream>::adopt(new FCompressionStream(target, zlibEngine()));
    char byte = 'x';
    EXPECT_EQ(stream->writeRaw(&byte, 1), 0); // not begun
    ASSERT_TRUE(stream->beginCompress(0.5f));
    // A stream keeps the direction it began with: starting to decompress is refused, and reading
    // below answers 0 instead of disturbing the compression.
    EXPECT_FALSE(stream->beginDecompress(-1));
    EXPECT_EQ(stream->writeRaw(&byte, 0), 0);
    EXPECT_EQ(stream->tell(), 0);
    EXPECT_EQ(stream->readRaw(&byte, 1), 0);
}

TEST(FCompressionStream, UnusedCompressingStreamLeavesValidEmptyData)
{
    IPtr<FMemoryStream> target = newMemoryStream();
    {
        // Nothing is written between the start and the release, so the header, empty block and
        // checksum have to come from the begin and the release alone.
        IPtr<FCompressionStream> stream =
            IPtr<FCompressionStream>::adopt(new FCompressionStream(target, zlibEngine()));
        ASSERT_TRUE(stream->beginCompress(0.5f));
    }
    ASSERT_GT(target->getSize(), 0);
    int result = Z_ERRNO;
    EXPECT_EQ(inflatedByZlib(*target, 0, result), "");
    EXPECT_EQ(result, Z_OK);
}

TEST(FCompressionStream, ReadsBackWhatZlibCompressed)
{
    const std::string data = sample(150000);
    std::vector<Bytef> packed(compressBound(uLong(data.size())));
    uLongf packedSize = uLongf(packed.size());
    ASSERT_EQ(compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), 6),
              Z_OK);
    IPtr<FMemoryStream> inner = newMemoryStream();
    inner->writeRaw(packed.data(), int64_t(packedSize));
    inner->rewind();
    IPtr<FCompressionStream> stream = reader(inner);
    std::string back(data.size(), '\0');
    EXPECT_EQ(stream->readRaw(back.data(), 100), 100);
    // Asks for 150000 bytes with 149900 left. The short count marks the end of the data and is not
    // an error, as isOk confirms below.
    EXPECT_EQ(stream->readRaw(back.data() + 100, int64_t(data.size())), int64_t(data.size() - 100));
    EXPECT_EQ(back, data);
    EXPECT_EQ(stream->tell(), int64_t(data.size()));
    char more = 0;
    EXPECT_EQ(stream->readRaw(&more, 1), 0);
    EXPECT_TRUE(stream->isDecompressionComplete());
    EXPECT_TRUE(stream->isOk());
}

TEST(FCompressionStream, SeekingBackRewindsAndReadsForward)
{
    const std::string data = sample(2000);
    IPtr<FMemoryStream> inner = compressedWithStream(data, 0.5f, 2000);
    inner->rewind();
    IPtr<FCompressionStream> stream = reader(inner);
    char buffer[16];
    EXPECT_EQ(stream->seek(500, FStreamer::kSeekSet), 500);
    // Compressed data cannot be read backwards, so going from 500 to 100 means starting over and
    // inflating the first 100 bytes again. The read that follows proves that the content matches
    // the position.
    EXPECT_EQ(stream->seek(100, FStreamer::kSeekSet), 100);
    EXPECT_EQ(stream->tell(), 100);
    ASSERT_EQ(stream->readRaw(buffer, 16), 16);
    EXPECT_EQ(std::string(buffer, 16), data.substr(100, 16));
    // The read of 16 bytes moved the position to 116, and 84 more make 200.
    EXPECT_EQ(stream->seek(84, FStreamer::kSeekCurrent), 200);
    ASSERT_EQ(stream->readRaw(buffer, 16), 16);
    EXPECT_EQ(std::string(buffer, 16), data.substr(200, 16));
    // Seeking from the end is not carried out: the answer is the unchanged position, 200 plus the
    // 16 bytes just read. The step back by 5 on the next line leaves it at 216 as well, so only
    // kSeekSet and rewind move backwards here.
    EXPECT_EQ(stream->seek(0, FStreamer::kSeekEnd), 216);
    EXPECT_EQ(stream->seek(-5, FStreamer::kSeekCurrent), 216);
    // A target beyond the end stops at the end, so the answer is the 2000 bytes that exist.
    EXPECT_EQ(stream->seek(5000, FStreamer::kSeekSet), 2000);
    stream->rewind();
    EXPECT_EQ(stream->tell(), 0);
    ASSERT_EQ(stream->readRaw(buffer, 16), 16);
    EXPECT_EQ(std::string(buffer, 16), data.substr(0, 16));
}

TEST(FCompressionStream, DamagedInputReadsShortWithoutFault)
{
    const std::string data = sample(100000);
    IPtr<FMemoryStream> good = compressedWithStream(data, 0.5f, 100000);
    const int64_t size = good->getSize();
    std::vector<std::string> damaged;
    // The cuts leave half a header, a header alone, a part of the data, and everything but the
    // last checksum byte. The last cut matters most, since all the content is there and only its
    // confirmation is not.
    for (int64_t cut : {int64_t(1), int64_t(2), size / 3, size - 1})
        damaged.emplace_back(reinterpret_cast<const char*>(good->getData()), size_t(cut));
    std::string flipped(reinterpret_cast<const char*>(good->getData()), size_t(size));
    // Inverting a byte always changes it. Starting at 10 leaves the header intact, so the damage
    // lies in the deflate data.
    for (int64_t i = 10; i < size; i += 97)
        flipped[size_t(i)] = char(~flipped[size_t(i)]);
    damaged.push_back(flipped);
    damaged.push_back(std::string(64, '\xff'));
    for (const std::string& bytes : damaged) {
        IPtr<FMemoryStream> inner = newMemoryStream();
        inner->writeRaw(bytes.data(), int64_t(bytes.size()));
        inner->rewind();
        IPtr<FCompressionStream> stream = IPtr<FCompressionStream>::adopt(new FCompressionStream(inner, zlibEngine()));
        // Damage may be refused at the start already. That is a correct outcome too, and the
        // reading checks below do not apply to it.
        if (!stream->beginDecompress(int64_t(data.size())))
            continue;
        std::string back(data.size(), '\0');
        const int64_t got = stream->readRaw(back.data(), int64_t(back.size()));
        // A damaged stream must come up short, and the bytes it did deliver must equal the start
        // of the original, so no wrong content is passed on.
        EXPECT_LT(got, int64_t(data.size())) << bytes.size();
        EXPECT_EQ(back.substr(0, size_t(got)), data.substr(0, size_t(got)));
        EXPECT_FALSE(stream->isDecompressionComplete());
        // Reading that stopped short of the data's end is a failure, not the end of a stream.
        EXPECT_FALSE(stream->isOk()) << bytes.size();
        DecompressedCopy copy(stream);
        EXPECT_EQ(copy.getStream(), stream.get()); // nothing more to copy
        EXPECT_FALSE(copy.isOk());

        // The first inner stream has been consumed, so the helper gets a fresh copy of the same
        // bytes. It has to report the damage by its result, as its caller sees no stream to ask.
        IPtr<FMemoryStream> whole = newMemoryStream();
        whole->writeRaw(bytes.data(), int64_t(bytes.size()));
        whole->rewind();
        IPtr<FMemoryStream> target = newMemoryStream();
        EXPECT_FALSE(FCompressionStream::decompress(*whole, *target, zlibEngine(), nullptr, 0)) << bytes.size();
    }
    IPtr<FMemoryStream> empty = newMemoryStream();
    IPtr<FCompressionStream> stream = IPtr<FCompressionStream>::adopt(new FCompressionStream(empty, zlibEngine()));
    EXPECT_FALSE(stream->beginDecompress(-1));
}

TEST(FCompressionStream, WholeStreamHelpersRoundTrip)
{
    const std::string data = sample(200000);
    IPtr<FMemoryStream> source = newMemoryStream();
    source->writeRaw(data.data(), int64_t(data.size()));
    source->rewind();
    IPtr<FMemoryStream> packed = newMemoryStream();
    FProgressHook progress;
    progress.setScale(1000);
    ASSERT_TRUE(FCompressionStream::compress(*source, *packed, zlibEngine(), 0.5f, &progress));
    int result = Z_ERRNO;
    EXPECT_EQ(inflatedByZlib(*packed, data.size(), result), data);
    EXPECT_EQ(result, Z_OK);

    // compress leaves the packed stream at its end, so without the rewind decompress would find
    // nothing to read.
    packed->rewind();
    IPtr<FMemoryStream> unpacked = newMemoryStream();
    ASSERT_TRUE(FCompressionStream::decompress(*packed, *unpacked, zlibEngine(), nullptr, 1000));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(unpacked->getData()), size_t(unpacked->getSize())), data);
}

// A source whose reads fail part way (a disk that fails there) ends its data early: the
// compressed data then is not what the source holds, and compress fails.
TEST(FCompressionStream, CompressFailsWhenTheSourceCannotBeReadWhole)
{
    const std::string data = sample(200000);
    // The failures come at the first byte, early in the data, and after two full blocks of 65536,
    // which make 131072. In the last case much of the output has already been written, yet the
    // result must be false.
    for (const int64_t failFrom : {int64_t(0), int64_t(1000), int64_t(150000)}) {
        SCOPED_TRACE(failFrom);
        IPtr<FailingFromStream> source = newFailingFromStream(data, failFrom);
        ASSERT_TRUE(source);
        IPtr<FMemoryStream> packed = newMemoryStream();
        EXPECT_FALSE(FCompressionStream::compress(*source, *packed, zlibEngine(), 0.5f, nullptr));
    }
    // The counterpart: failing only from the data's end on means that every byte can be read, so
    // compress succeeds. This shows that the cases above fail because of the reads and not because
    // of the stream class.
    IPtr<FailingFromStream> whole = newFailingFromStream(data, int64_t(data.size()));
    IPtr<FMemoryStream> packed = newMemoryStream();
    EXPECT_TRUE(FCompressionStream::compress(*whole, *packed, zlibEngine(), 0.5f, nullptr));
}

// Lets a number of reads through, then reports the cancel that a file stream's reads then answer
// with -1, the stream itself staying sound.
class CancelAfterReads : public FProgressHook
{
public:
    // The flag given to the base is a member of this object, so the hook has to stay at its
    // address while in use. A count of 0 or less starts out cancelled, so even the first read is
    // stopped.
    explicit CancelAfterReads(int32_t reads) : cancelled_(reads <= 0), reads_(reads) { setCancelFlag(&cancelled_); }
    // Counts calls and ignores the amount. With a count of 1, the first advance brings it to 0 and
    // cancels, so one read has gone through and the next one meets the cancel.
    void advance(int32_t) override
    {
        if (--reads_ <= 0)
            cancel();
    }

private:
    bool cancelled_;
    int32_t reads_;
};

// A file read that the user cancels part way is no end of the file: compress fails rather than
// answer success for the part read before the cancel.
TEST(FCompressionStream, CompressFailsWhenAReadOfTheSourceIsCancelled)
{
    const std::string data = sample(300000);
    TempFolder temp;
    temp.write("source.bin", data);
    FNFileSystem& files = FNFileSystem::instance();
    // Cancelled at the first read, after one block, after three blocks; and never.
    for (const int32_t reads : {0, 1, 3, 100}) {
        SCOPED_TRACE(reads);
        FStream* stream = files.openStream(temp.path("source.bin"), kStreamRead, nullptr);
        ASSERT_NE(stream, nullptr);
        auto* file = static_cast<FFileStream*>(stream);
        CancelAfterReads hook(reads);
        // The hook is set on the file only, while compress below gets no progress hook. The cancel
        // can therefore reach compress only through the answer of the source's reads.
        file->setProgress(&hook);
        IPtr<FMemoryStream> packed = newMemoryStream();
        const bool compressed = FCompressionStream::compress(*stream, *packed, zlibEngine(), 0.5f, nullptr);
        // Detached before the stream is closed and before the hook goes out of scope at the end of
        // the round, so the file does not keep a pointer to it. Closing comes ahead of the checks,
        // so the file is closed whatever the outcome.
        file->setProgress(nullptr);
        EXPECT_TRUE(files.closeStream(stream));
        if (reads < 100) {
            EXPECT_FALSE(compressed);
            continue;
        }
        // The count of 100 is not used up by this file. This round shows that a hook which does
        // not cancel leaves the result whole.
        ASSERT_TRUE(compressed);
        packed->rewind();
        IPtr<FMemoryStream> unpacked = newMemoryStream();
        ASSERT_TRUE(FCompressionStream::decompress(*packed, *unpacked, zlibEngine(), nullptr, 0));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(unpacked->getData()), size_t(unpacked->getSize())), data);
    }
}

TEST(FCompressionStream, HelpersStopWhenCancelled)
{
    const std::string data = sample(300000);
    IPtr<FMemoryStream> source = newMemoryStream();
    source->writeRaw(data.data(), int64_t(data.size()));
    source->rewind();
    IPtr<FMemoryStream> packed = newMemoryStream();
    FProgressHook progress;
    bool cancelled = true;
    progress.setCancelFlag(&cancelled);
    EXPECT_FALSE(FCompressionStream::compress(*source, *packed, zlibEngine(), 0.5f, &progress));
    // The cancelled run may have moved the source, so it is rewound before the complete
    // compression that gives decompress its input.
    source->rewind();
    IPtr<FMemoryStream> complete = newMemoryStream();
    ASSERT_TRUE(FCompressionStream::compress(*source, *complete, zlibEngine(), 0.5f, nullptr));
    complete->rewind();
    IPtr<FMemoryStream> unpacked = newMemoryStream();
    EXPECT_FALSE(FCompressionStream::decompress(*complete, *unpacked, zlibEngine(), &progress, 0));
    // One block of 65536 bytes is written before the cancel takes effect, so a cancelled target
    // holds partial data and the caller has to discard it.
    EXPECT_EQ(unpacked->getSize(), 65536);
}

TEST(FCompressionStream, EstimatesRatio)
{
    IPtr<FMemoryStream> empty = newMemoryStream();
    // With no data to sample the estimate is 1.0, meaning no saving. It is also the answer for an
    // engine without a compressor, further below.
    EXPECT_EQ(FCompressionStream::estimateRatio(*empty, zlibEngine(), 0.5f), 1.0f);

    const std::string repetitive(20000, 'a');
    IPtr<FMemoryStream> source = newMemoryStream();
    source->writeRaw(repetitive.data(), int64_t(repetitive.size()));
    source->rewind();
    const float ratio = FCompressionStream::estimateRatio(*source, zlibEngine(), 0.5f);
    EXPECT_GT(ratio, 0.0f);
    // The ratio is compressed size over original size. Below 0.1 means that the 8192 bytes sampled
    // shrink to less than 820.
    EXPECT_LT(ratio, 0.1f);
    // Only the first 8192 of the 20000 bytes are read, and the source is left after them. A caller
    // that goes on to compress has to rewind first, as is done below.
    EXPECT_EQ(source->tell(), 8192);

    IPtr<FCompressionEngine> none = IPtr<FCompressionEngine>::adopt(new FCompressionEngine);
    source->rewind();
    EXPECT_EQ(FCompressionStream::estimateRatio(*source, none, 0.5f), 1.0f);
}

TEST(FCompressionStream, DecompressedCopyHoldsWholeContent)
{
    const std::string data = sample(150000);
    IPtr<FMemoryStream> inner = compressedWithStream(data, 0.5f, 150000);
    inner->rewind();
    IPtr<FCompressionStream> stream = reader(inner, int64_t(data.size()));
    // With a known size the whole content is inflated into a memory stream, and getStream answers
    // that stream instead of the compressed one.
    DecompressedCopy copy(stream);
    FStream* memory = copy.getStream();
    ASSERT_NE(memory, stream.get());
    ASSERT_TRUE(memory->isTypeOf("FMemoryStream", true));
    const FMemoryStream& bytes = *static_cast<FMemoryStream*>(memory);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.getData()), size_t(bytes.getSize())), data);

    EXPECT_TRUE(copy.isOk());

    IPtr<FMemoryStream> plain = newMemoryStream();
    // A stream that is not compressed needs no copy and is handed through as it is.
    DecompressedCopy untouched(plain);
    EXPECT_EQ(untouched.getStream(), plain.get());
    EXPECT_TRUE(untouched.isOk());
    inner->rewind();
    // Without an expected size no copy is made and the caller gets the compressed stream itself.
    // That does not count as a failure, so isOk stays true.
    IPtr<FCompressionStream> unknownSize = reader(inner, -1);
    DecompressedCopy none(unknownSize);
    EXPECT_EQ(none.getStream(), unknownSize.get());
    EXPECT_TRUE(none.isOk());
}

// The expected size is the size recorded with the data: reading stops there, and data that
// end before it or go on past it fail the stream, and the copy in memory with it.
TEST(FCompressionStream, ReadingStopsAtTheExpectedSizeAndOtherSizesFail)
{
    const std::string data = sample(150000);
    const int64_t size = int64_t(data.size());
    const struct
    {
        int64_t expected;
        int64_t delivered;
        bool ok;
    } cases[] = {{size, size, true}, {-1, size, true}, {size - 1, size - 1, false}, {1000, 1000, false},
                 {size + 1, size, false}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The same result has to come from many small reads, one exact read and one that asks for
        // too much. Blocks of 7 end with a read of 4 bytes, as 21428 times 7 is 149996.
        for (const int64_t block : {int64_t(7), size, size + 100}) {
            IPtr<FMemoryStream> inner = compressedWithStream(data, 0.5f, size_t(size));
            inner->rewind();
            IPtr<FCompressionStream> stream = reader(inner, c.expected);
            std::string back;
            std::string piece(size_t(block), '\0');
            for (int64_t got; (got = stream->readRaw(piece.data(), block)) > 0;)
                back.append(piece, 0, size_t(got));
            EXPECT_EQ(int64_t(back.size()), c.delivered) << block;
            EXPECT_EQ(back, data.substr(0, size_t(c.delivered))) << block;
            EXPECT_EQ(stream->tell(), c.delivered) << block;
            EXPECT_EQ(stream->isOk(), c.ok) << block;
        }
        // The checks below cast the result to a memory stream. An unknown size gives no such copy,
        // and the size 0 is left out as well.
        if (c.expected <= 0)
            continue;
        IPtr<FMemoryStream> inner = compressedWithStream(data, 0.5f, size_t(size));
        inner->rewind();
        IPtr<FCompressionStream> stream = reader(inner, c.expected);
        DecompressedCopy copy(stream);
        EXPECT_EQ(copy.isOk(), c.ok);
        ASSERT_TRUE(copy.getStream()->isTypeOf("FMemoryStream", true));
        // A failed copy still holds the bytes that were delivered, so its size alone does not show
        // the failure and isOk has to be asked.
        EXPECT_EQ(static_cast<FMemoryStream*>(copy.getStream())->getSize(), c.delivered);
    }
}

// Data that inflate far beyond their recorded size are not inflated past it.
TEST(FCompressionStream, ABombIsNotInflatedPastItsExpectedSize)
{
    // 4 << 20 is 4194304 zero bytes, which deflate packs into a few thousand. The recorded size of
    // 100 stands for data that claim to be far smaller than they are.
    const std::string zeros(size_t(4) << 20, '\0');
    IPtr<FMemoryStream> inner = compressedWithStream(zeros, 1.0f, zeros.size());
    inner->rewind();
    IPtr<FCompressionStream> stream = reader(inner, 100);
    // Each read asks for 65536 bytes, much more than the 100 allowed, so the limit has to come
    // from the stream and not from the size of the request.
    std::vector<char> block(65536);
    int64_t total = 0;
    for (int64_t got; (got = stream->readRaw(block.data(), int64_t(block.size()))) > 0;)
        total += got;
    EXPECT_EQ(total, 100);
    EXPECT_FALSE(stream->isOk());
}

TEST(FCompressionStream, WithoutEngineNothingBegins)
{
    IPtr<FMemoryStream> inner = newMemoryStream();
    // The base engine makes no compressor or decompressor, so neither direction can begin.
    IPtr<FCompressionEngine> none = IPtr<FCompressionEngine>::adopt(new FCompressionEngine);
    IPtr<FCompressionStream> stream = IPtr<FCompressionStream>::adopt(new FCompressionStream(inner, none));
    EXPECT_FALSE(stream->beginCompress(0.5f));
    EXPECT_FALSE(stream->beginDecompress(10));
    // The expected size is kept even though beginDecompress failed, so having a size does not mean
    // that the stream is readable.
    EXPECT_EQ(stream->getExpectedSize(), 10);
}

TEST(FCompressionStream, DefaultEngineIsZlib)
{
    // Registering again does no harm, so the test does this itself and does not depend on another
    // test having run first.
    ZLib::registerZLibEngine();
    IPtr<FCompressionEngine> engine = IPtr<FCompressionEngine>::adopt(FCompressionStream::newDefaultEngine());
    ASSERT_TRUE(engine);
    FUID id;
    engine->getClassID(id);
    EXPECT_TRUE(id.equals(ZLib::zlibEngineClassId().data()));
    IPtr<FMemoryStream> target = newMemoryStream();
    {
        // No engine is passed here, so the stream has to find the default one itself. The result
        // is checked with zlib once the scope has released the stream and completed its data.
        IPtr<FCompressionStream> stream = IPtr<FCompressionStream>::adopt(new FCompressionStream(target));
        ASSERT_TRUE(stream->beginCompress(0.5f));
        EXPECT_EQ(stream->writeRaw("abc", 3), 3);
    }
    int result = Z_ERRNO;
    EXPECT_EQ(inflatedByZlib(*target, 3, result), "abc");
}

} // namespace
} // namespace vorn
