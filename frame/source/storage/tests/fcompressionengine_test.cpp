// Tests of the compression engine: zlib compatibility both ways, flush modes, levels, block sizes
// and damaged input.
#include "storage/fcompressionengine.h"

#include "collect/fmemorystream.h"
#include "storage/fcomponentregistry.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;
using ZLib::ZLibCompressor;
using ZLib::ZLibDecompressor;

// A memory stream that records the size of every raw write and read, and can refuse writes.
class RecordingStream : public FMemoryStream
{
public:
    // The requested size is logged before the refusal is decided, so refused writes appear in the
    // log too. A refusal answers 0 and leaves the stored bytes as they were.
    int64_t writeRaw(const void* buffer, int64_t size) override
    {
        writes.push_back(size);
        if (refuseWrites)
            return 0;
        return FMemoryStream::writeRaw(buffer, size);
    }
    // Logs what the read answered, not what was asked for. A short read near the end of the data
    // therefore shows its real length, which the block size test relies on.
    int64_t readRaw(void* buffer, int64_t size) override
    {
        int64_t n = FMemoryStream::readRaw(buffer, size);
        reads.push_back(n);
        return n;
    }

    std::vector<int64_t> writes;
    std::vector<int64_t> reads;
    bool refuseWrites = false;

protected:
    // Protected, so a test can neither put a stream on the stack nor delete one directly.
    // newStream hands each new one to an IPtr instead.
    ~RecordingStream() override = default;
};

IPtr<RecordingStream> newStream() { return IPtr<RecordingStream>::adopt(new RecordingStream); }

// Fills the stream through writeRaw, then rewinds so that reading starts at the first byte. The
// log of writes is cleared afterwards, because the filling itself was recorded there.
IPtr<RecordingStream> sourceOf(const Bytes& bytes)
{
    IPtr<RecordingStream> source = newStream();
    source->writeRaw(bytes.data(), int64_t(bytes.size()));
    source->rewind();
    source->writes.clear();
    return source;
}

// Copies from the first byte to the full size, whatever the stream's position. The result is a
// snapshot: the flush test keeps one while the compressor goes on writing to the same stream.
Bytes bytesOf(const FMemoryStream& stream) { return Bytes(stream.getData(), stream.getData() + stream.getSize()); }

// Text-like data: compressible, but not trivially.
Bytes sampleData(size_t n, uint32_t seed = 1)
{
    // A fixed seed gives the same bytes on every run, and a shorter sample is the beginning of a
    // longer one with the same seed. Twelve letters carry about 3.6 bits each, so deflate gets the
    // data down to roughly half.
    std::mt19937 random(seed);
    Bytes data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = uint8_t('a' + random() % 12);
    return data;
}

// Uses all 256 byte values evenly, so deflate finds nothing to save. Tests that count blocks need
// this: the compressed size stays close to n.
Bytes randomData(size_t n, uint32_t seed = 7)
{
    std::mt19937 random(seed);
    Bytes data(n);
    for (uint8_t& b : data)
        b = uint8_t(random());
    return data;
}

// Writes the data in pieces, the last one shorter when piece does not divide the size. Empty data
// skips the loop and only finishes the stream. The checks are EXPECT, not ASSERT, because gtest's
// ASSERT macros need a function that returns void.
Bytes compressWithEngine(const Bytes& data, float level, size_t piece = 1000)
{
    IPtr<RecordingStream> target = newStream();
    ZLibCompressor compressor;
    EXPECT_TRUE(compressor.init(target, level));
    for (size_t at = 0; at < data.size(); at += piece)
        EXPECT_TRUE(compressor.write(data.data() + at, int32_t(std::min(piece, data.size() - at))));
    EXPECT_TRUE(compressor.finish());
    return bytesOf(*target);
}

bool zlibUncompress(const Bytes& compressed, size_t expected, Bytes& out)
{
    // The 16 spare bytes let a stream that inflates to more than expected show up as a longer
    // result, and they keep the buffer from being empty when expected is 0. n goes in as the room
    // available and comes back as the length produced.
    out.assign(expected + 16, 0);
    uLongf n = uLongf(out.size());
    if (uncompress(out.data(), &n, compressed.data(), uLong(compressed.size())) != Z_OK)
        return false;
    out.resize(n);
    return true;
}

Bytes zlibCompress(const Bytes& data, int level)
{
    // compressBound is zlib's worst case for this size, so compress2 cannot fail for lack of room,
    // even at level 0 where the output is larger than the input.
    Bytes out(compressBound(uLong(data.size())));
    uLongf n = uLongf(out.size());
    EXPECT_EQ(compress2(out.data(), &n, data.data(), uLong(data.size()), level), Z_OK);
    out.resize(n);
    return out;
}

// Compresses with zlib against a preset dictionary, so the header asks the reader for it.
Bytes zlibCompressWithDictionary(const Bytes& data, const Bytes& dictionary)
{
    // The zeroed structure matters: null zalloc, zfree and opaque make deflateInit use zlib's own
    // allocator.
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 6), Z_OK);
    // The dictionary has to be set before the first deflate call, since the zlib header announces
    // it and carries its checksum.
    EXPECT_EQ(deflateSetDictionary(&stream, dictionary.data(), uInt(dictionary.size())), Z_OK);
    // Sized for the whole output, so the single Z_FINISH call below can end the stream. With less
    // room it would answer Z_OK and leave the stream unfinished.
    Bytes out(deflateBound(&stream, uLong(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Decompresses everything with the engine, reading in pieces.
Bytes decompressWithEngine(const Bytes& compressed, int32_t piece, bool* initOk = nullptr)
{
    IPtr<RecordingStream> source = sourceOf(compressed);
    ZLibDecompressor decompressor;
    bool ok = decompressor.init(source);
    // Lets a caller tell a failed init from a stream that yielded no bytes, as both return an
    // empty result.
    if (initOk)
        *initOk = ok;
    Bytes out;
    if (!ok)
        return out;
    Bytes buffer(static_cast<size_t>(piece));
    for (;;) {
        // Zero ends the loop for the end of the data and for a failure alike, so callers have to
        // judge by the bytes returned.
        int32_t n = decompressor.read(buffer.data(), piece);
        if (n <= 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    // The truncation test comes through here as well, so finish is expected to succeed even after
    // a read that failed.
    EXPECT_TRUE(decompressor.finish());
    return out;
}

TEST(ZLibEngine, CompressedDataInflatesWithZlibAtEveryLevel)
{
    const Bytes data = sampleData(200000);
    // A negative level asks for zlib's default and 0.0 for stored data. Each round makes 200
    // writes of 1000 bytes, so the compressor has to carry its state from call to call.
    for (float level : {-1.0f, 0.0f, 0.1f, 0.5f, 1.0f}) {
        Bytes restored;
        ASSERT_TRUE(zlibUncompress(compressWithEngine(data, level), data.size(), restored)) << level;
        EXPECT_EQ(restored, data) << level;
    }
}

TEST(ZLibEngine, ZlibCompressedDataDecompressesWithTheEngine)
{
    // 65536 is exactly one block of the engine and 300001 ends one byte past a round size. Reading
    // one byte at a time makes the decompressor resume between any two output bytes, while 100000
    // asks for more than the smaller samples hold.
    for (size_t size : {size_t(1), size_t(100), size_t(65536), size_t(300001)}) {
        const Bytes data = sampleData(size, uint32_t(size));
        for (int32_t piece : {1, 4096, 100000})
            EXPECT_EQ(decompressWithEngine(zlibCompress(data, 6), piece), data) << size << " " << piece;
    }
}

TEST(ZLibEngine, LevelsMapOntoZlibLevels)
{
    // The cases fit nine times the level with the fraction dropped: 0.5 gives 4.5 and so 4, 0.99
    // gives 8.91 and so 8. Negative levels become -1, zlib's default, and anything above 1 stays
    // at 9.
    const struct
    {
        float level;
        int zlib;
    } cases[] = {{-0.5f, -1}, {0.0f, 0}, {0.5f, 4}, {0.99f, 8}, {1.0f, 9}, {3.0f, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(ZLibCompressor::zlibLevel(c.level), c.zlib) << c.level;
    // The same parameters as zlib's own compress2, so the same bytes.
    const Bytes data = sampleData(50000);
    // The engine gets the data in pieces of 1000 bytes and compress2 gets it at once, so equal
    // bytes also show that the split leaves no trace in the output.
    EXPECT_EQ(compressWithEngine(data, -1.0f), zlibCompress(data, Z_DEFAULT_COMPRESSION));
    EXPECT_EQ(compressWithEngine(data, 1.0f), zlibCompress(data, 9));
}

TEST(ZLibEngine, LevelZeroStoresTheDataUncompressed)
{
    const Bytes data = sampleData(3000);
    const Bytes compressed = compressWithEngine(data, 0.0f);
    // Stored data grows by the zlib header, the block header and the checksum. The search needs
    // the input in one unbroken run, which 3000 bytes allow, as a stored block holds up to 65535.
    EXPECT_GT(compressed.size(), data.size());
    EXPECT_NE(std::search(compressed.begin(), compressed.end(), data.begin(), data.end()), compressed.end());
}

TEST(ZLibEngine, CompressingNothingWritesAnEmptyZlibStream)
{
    IPtr<RecordingStream> target = newStream();
    ZLibCompressor compressor;
    ASSERT_TRUE(compressor.init(target, 0.5f));
    EXPECT_TRUE(compressor.finish());
    const Bytes compressed = bytesOf(*target);
    // Six bytes are the two of the zlib header and the four of the checksum, before counting the
    // empty deflate block between them.
    ASSERT_GE(compressed.size(), 6u);
    EXPECT_EQ(compressed[0], 0x78);
    // The Adler-32 checksum of no data is 1.
    EXPECT_EQ(Bytes(compressed.end() - 4, compressed.end()), (Bytes{0, 0, 0, 1}));
    Bytes restored;
    EXPECT_TRUE(zlibUncompress(compressed, 0, restored));
    EXPECT_TRUE(restored.empty());
}

TEST(ZLibEngine, OutputReachesTheTargetInFullBlocksAndOneFinalShorterWrite)
{
    // Stored random data comes out slightly larger than 200000 bytes. Three blocks of 65536 make
    // 196608, and the remaining 3392 bytes plus overhead form the fourth, shorter write.
    const Bytes data = randomData(200000);
    IPtr<RecordingStream> target = newStream();
    ZLibCompressor compressor;
    ASSERT_TRUE(compressor.init(target, 0.0f));
    ASSERT_TRUE(compressor.write(data.data(), int32_t(data.size())));
    ASSERT_TRUE(compressor.finish());
    ASSERT_GE(target->writes.size(), 4u);
    // The bound i + 1 < size leaves out the last write, which is checked on its own below.
    for (size_t i = 0; i + 1 < target->writes.size(); ++i)
        EXPECT_EQ(target->writes[i], 65536) << i;
    EXPECT_GT(target->writes.back(), 0);
    EXPECT_LT(target->writes.back(), 65536);
}

TEST(ZLibEngine, FlushMakesEverythingWrittenSoFarReadable)
{
    // 70000 bytes of this sample compress to about half, less than one 65536-byte block, so
    // without the flush the output would still be waiting inside the compressor.
    const Bytes first = sampleData(70000, 3);
    const Bytes second = sampleData(5000, 4);
    IPtr<RecordingStream> target = newStream();
    ZLibCompressor compressor;
    ASSERT_TRUE(compressor.init(target, 0.5f));
    ASSERT_TRUE(compressor.write(first.data(), int32_t(first.size())));
    ASSERT_TRUE(compressor.flush());
    // zlib answers Z_BUF_ERROR to a repeated flush without new input. That is no damage to the
    // stream, so the engine must not report it as a failure.
    EXPECT_TRUE(compressor.flush()) << "a second flush has nothing to do";
    const Bytes flushed = bytesOf(*target);

    // What was flushed inflates to all of the first part before the stream is finished.
    z_stream inflater{};
    ASSERT_EQ(inflateInit(&inflater), Z_OK);
    Bytes partial(first.size() + 10);
    inflater.next_in = const_cast<Bytef*>(flushed.data());
    inflater.avail_in = uInt(flushed.size());
    inflater.next_out = partial.data();
    inflater.avail_out = uInt(partial.size());
    int result = inflate(&inflater, Z_SYNC_FLUSH);
    // Z_STREAM_END would be wrong here: it would mean that the flush had closed the stream and
    // that the second part could not follow in it.
    EXPECT_TRUE(result == Z_OK || result == Z_BUF_ERROR) << result;
    EXPECT_EQ(inflater.total_out, first.size());
    inflateEnd(&inflater);
    partial.resize(first.size());
    EXPECT_EQ(partial, first);

    ASSERT_TRUE(compressor.write(second.data(), int32_t(second.size())));
    ASSERT_TRUE(compressor.finish());
    Bytes all = first;
    all.insert(all.end(), second.begin(), second.end());
    Bytes restored;
    ASSERT_TRUE(zlibUncompress(bytesOf(*target), all.size(), restored));
    EXPECT_EQ(restored, all);
    // The engine reads its own flushed and finished output back too.
    EXPECT_EQ(decompressWithEngine(bytesOf(*target), 777), all);
}

TEST(ZLibEngine, ATargetThatRefusesBytesFailsTheCompressor)
{
    // Stored, 70000 random bytes overflow the first 65536-byte block, so write itself has to pass
    // output on and meets the refusal.
    const Bytes data = randomData(70000);
    IPtr<RecordingStream> target = newStream();
    target->refuseWrites = true;
    {
        ZLibCompressor compressor;
        ASSERT_TRUE(compressor.init(target, 0.0f));
        EXPECT_FALSE(compressor.write(data.data(), int32_t(data.size())));
    }
    ZLibCompressor small;
    ASSERT_TRUE(small.init(target, 0.5f));
    // Ten bytes fit in the compressor's buffer, so this write succeeds although the target takes
    // nothing. The refusal comes to light at the flush, and finish then has to fail as well.
    ASSERT_TRUE(small.write(data.data(), 10));
    EXPECT_FALSE(small.flush());
    EXPECT_FALSE(small.finish());
}

TEST(ZLibEngine, OperationsOutsideTheirLifetimeFail)
{
    ZLibCompressor compressor;
    uint8_t byte = 1;
    EXPECT_FALSE(compressor.write(&byte, 1));
    EXPECT_FALSE(compressor.flush());
    EXPECT_FALSE(compressor.finish());
    EXPECT_FALSE(compressor.init(nullptr, 0.5f));
    IPtr<RecordingStream> target = newStream();
    ASSERT_TRUE(compressor.init(target, 0.5f));
    EXPECT_FALSE(compressor.init(target, 0.5f)) << "one stream per object";
    EXPECT_FALSE(compressor.write(nullptr, 5));
    EXPECT_FALSE(compressor.write(&byte, -1));
    // The refused second init and the two bad writes must not have harmed the running stream, so
    // the first finish still succeeds. Only the second finish fails.
    ASSERT_TRUE(compressor.finish());
    EXPECT_FALSE(compressor.finish());

    ZLibDecompressor decompressor;
    EXPECT_EQ(decompressor.read(&byte, 1), 0);
    EXPECT_FALSE(decompressor.finish());
    EXPECT_FALSE(decompressor.init(nullptr));
}

TEST(ZLibEngine, DecompressorOnAnEmptySourceFailsInit)
{
    // Starts as true, so the test can pass only if the helper really reports the failed init.
    bool initOk = true;
    decompressWithEngine(Bytes(), 100, &initOk);
    EXPECT_FALSE(initOk);
}

TEST(ZLibEngine, ReadingPastTheEndAnswersTheLengthThenZero)
{
    const Bytes data = sampleData(1234);
    IPtr<RecordingStream> source = sourceOf(zlibCompress(data, 6));
    ZLibDecompressor decompressor;
    ASSERT_TRUE(decompressor.init(source));
    EXPECT_FALSE(decompressor.isComplete());
    Bytes buffer(5000);
    // Asking for 5000 bytes of a 1234-byte stream makes this one call run through to zlib's end of
    // stream, which is why isComplete holds right after it.
    EXPECT_EQ(decompressor.read(buffer.data(), 5000), 1234);
    EXPECT_TRUE(decompressor.isComplete());
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 1234), data);
    EXPECT_EQ(decompressor.read(buffer.data(), 5000), 0);
    EXPECT_EQ(decompressor.read(buffer.data(), 5000), 0);
    EXPECT_TRUE(decompressor.finish());
}

TEST(ZLibEngine, SourceIsReadInBlocksOfAtMost65536Bytes)
{
    // Level 0 keeps the compressed size above 150000 bytes: two full blocks take 131072 and the
    // rest needs at least a third read.
    const Bytes data = randomData(150000);
    IPtr<RecordingStream> source = sourceOf(zlibCompress(data, 0));
    ZLibDecompressor decompressor;
    ASSERT_TRUE(decompressor.init(source));
    Bytes out(data.size());
    EXPECT_EQ(decompressor.read(out.data(), int32_t(out.size())), int32_t(data.size()));
    EXPECT_EQ(out, data);
    ASSERT_GE(source->reads.size(), 3u);
    EXPECT_EQ(source->reads[0], 65536);
    EXPECT_EQ(source->reads[1], 65536);
    for (int64_t n : source->reads)
        EXPECT_LE(n, 65536);
    EXPECT_TRUE(decompressor.finish());
}

TEST(ZLibEngine, CorruptOrTruncatedInputAnswersZero)
{
    const Bytes data = sampleData(100000);
    const Bytes compressed = zlibCompress(data, 6);
    struct Case
    {
        const char* what;
        Bytes input;
    };
    std::vector<Case> cases;
    Bytes flipped = compressed;
    // XOR with a nonzero mask changes every one of the 40 bytes. They lie beyond the two-byte
    // header, so the damage is in the deflate data and not in the header check.
    for (size_t i = 100; i < 140; ++i)
        flipped[i] ^= 0x5A;
    cases.push_back({"flipped bytes", flipped});
    Bytes badChecksum = compressed;
    badChecksum.back() ^= 1;
    cases.push_back({"bad checksum", badChecksum});
    cases.push_back({"truncated", Bytes(compressed.begin(), compressed.begin() + long(compressed.size() / 2))});
    // The deflate data is whole in this case and in the bad checksum case, so every byte could be
    // inflated. The read must still answer 0, because the checksum was not confirmed.
    cases.push_back({"no trailer", Bytes(compressed.begin(), compressed.end() - 4)});
    // Read as one number, 0x1234 is 4660, which leaves 10 when divided by 31. A zlib header has to
    // divide evenly, so this one is rejected at once.
    cases.push_back({"bad header", Bytes{0x12, 0x34, 0x56, 0x78, 0x9A}});
    cases.push_back({"random", randomData(5000)});
    // No dictionary can be given, so a stream that needs one must fail rather than wait for it.
    cases.push_back({"preset dictionary", zlibCompressWithDictionary(data, sampleData(2000))});
    for (const Case& c : cases) {
        IPtr<RecordingStream> source = sourceOf(c.input);
        ZLibDecompressor decompressor;
        // Init accepts even a bad header, so damage shows at the first read and not before.
        ASSERT_TRUE(decompressor.init(source)) << c.what;
        // The buffer is larger than the data, so one read has to reach the damage or the end. It
        // answers 0 even when part of the data had inflated before the failure.
        Bytes out(data.size() + 100);
        EXPECT_EQ(decompressor.read(out.data(), int32_t(out.size())), 0) << c.what;
        EXPECT_EQ(decompressor.read(out.data(), int32_t(out.size())), 0) << c.what << ": failure is final";
        EXPECT_FALSE(decompressor.isComplete()) << c.what;
        decompressor.finish();
    }
}

TEST(ZLibEngine, EveryTruncationOfASmallStreamFailsCleanly)
{
    const Bytes data = sampleData(300);
    const Bytes compressed = zlibCompress(data, 9);
    // Starts at 1 because an empty source already fails init. The piece of 1000 exceeds the 300
    // bytes of data, so the first read runs into the cut and yields nothing. Smaller pieces could
    // deliver some bytes before reaching it.
    for (size_t n = 1; n < compressed.size(); ++n) {
        bool initOk = false;
        Bytes out = decompressWithEngine(Bytes(compressed.begin(), compressed.begin() + long(n)), 1000, &initOk);
        EXPECT_TRUE(initOk) << n;
        EXPECT_TRUE(out.empty()) << n;
    }
}

TEST(ZLibEngine, EngineMakesZlibObjectsAndTheBaseMakesNone)
{
    IPtr<ZLib::ZLibEngine> engine = IPtr<ZLib::ZLibEngine>::adopt(new ZLib::ZLibEngine);
    // The create calls return raw pointers that the caller owns, so they go straight into
    // unique_ptr.
    std::unique_ptr<ICompressor> compressor(engine->createCompressor());
    std::unique_ptr<IDecompressor> decompressor(engine->createDecompressor());
    EXPECT_NE(dynamic_cast<ZLibCompressor*>(compressor.get()), nullptr);
    EXPECT_NE(dynamic_cast<ZLibDecompressor*>(decompressor.get()), nullptr);
    EXPECT_FALSE(decompressor->canSeek());
    EXPECT_EQ(decompressor->seek(10, 0), -1);
    EXPECT_EQ(engine->getEngineKind(), 1);
    FUID id;
    engine->getClassID(id);
    EXPECT_EQ(id, FUID::fromInts(0x443752F1, 0x5680439C, 0xAC5CB48A, 0x13A8D6DE));
    EXPECT_EQ(id, ZLib::zlibEngineClassId());
    // The engine reports the name of its base class, and that is the name to use in isTypeOf
    // checks.
    EXPECT_STREQ(engine->className(), "FCompressionEngine");
    EXPECT_TRUE(engine->isTypeOf("CmObject"));
    EXPECT_TRUE(engine->isTypeOf("FObject"));
}

TEST(ZLibEngine, AbandonedObjectsReleaseTheirZlibState)
{
    // Runs under the leak checker: deleting without finish must not leak zlib's state.
    IPtr<RecordingStream> target = newStream();
    // Held by unique_ptr so that reset destroys the object at a chosen point, with written data
    // still unfinished. The decompressor below is dropped in the same way after 10 of its 1000
    // bytes.
    auto compressor = std::make_unique<ZLibCompressor>();
    ASSERT_TRUE(compressor->init(target, 0.5f));
    const Bytes data = sampleData(1000);
    ASSERT_TRUE(compressor->write(data.data(), int32_t(data.size())));
    compressor.reset();
    IPtr<RecordingStream> source = sourceOf(zlibCompress(data, 6));
    auto decompressor = std::make_unique<ZLibDecompressor>();
    ASSERT_TRUE(decompressor->init(source));
    uint8_t buffer[10];
    EXPECT_EQ(decompressor->read(buffer, 10), 10);
    decompressor.reset();
}

TEST(ZLibEngine, RegistersOnceAsACompressionEngineComponent)
{
    FComponentRegistry& registry = FComponentRegistry::instance();
    EXPECT_TRUE(ZLib::registerZLibEngine());
    // The registry is shared by the whole process and other tests may have registered the engine
    // already. The count is therefore compared before and after a second registration, not with a
    // fixed number.
    const int32_t count = registry.countClasses("Compression Engine");
    EXPECT_TRUE(ZLib::registerZLibEngine());
    EXPECT_EQ(registry.countClasses("Compression Engine"), count);
    ASSERT_GE(count, 1);
    FUnknown* made = registry.createInstance("Compression Engine", "Zlib Compressor");
    ASSERT_NE(made, nullptr);
    CmObject* object = toCmObject(made);
    ASSERT_NE(object, nullptr);
    // The static_cast below checks nothing at run time, so the type has to be confirmed first.
    ASSERT_TRUE(object->isTypeOf("FCompressionEngine"));
    FUID id;
    static_cast<FCompressionEngine*>(object)->getClassID(id);
    EXPECT_EQ(id, ZLib::zlibEngineClassId());
    // The instance came from the registry as a raw pointer and goes back through it, not through
    // delete.
    registry.releaseInstance(made);
}

} // namespace
} // namespace vorn
