// Tests of the memory streams: growth, bounds, caller blocks, copying, archive form, class records.
#include "collect/fmemorystream.h"

#include "base/buffer.h"
#include "base/classfactory.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"

#include "addressspacelimit.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

// A context for the objects' own binary forms; object records are not needed here.
class TestContext : public CmStreamContext
{
public:
    using CmStreamContext::CmStreamContext;
    CmObject* readObject(const char*, bool) override { return nullptr; }
    bool writeObject(const CmObject*, bool) override { return false; }
    bool writeClass(const MetaClass*) override { return false; }
    // Both out values are set although no class is found, so the calling code never goes on with
    // uninitialised ones.
    const MetaClass* readClass(int32_t& tag, int16_t& version) override
    {
        tag = 0;
        version = 0;
        return nullptr;
    }
};

// The pointer adopts the reference that new gives and adds none. AnswersItsIdentityInterface
// relies on this when it expects a count of 2 after one further query.
IPtr<FMemoryStream> newStream() { return IPtr<FMemoryStream>::adopt(new FMemoryStream); }

// The stream comes back at position 0, so tests that need another place must seek first. With an
// empty text the write does nothing and the stream has no block yet.
IPtr<FMemoryStream> streamOf(const std::string& text)
{
    IPtr<FMemoryStream> stream = newStream();
    stream->writeRaw(text.data(), int64_t(text.size()));
    stream->rewind();
    return stream;
}

// The whole content is taken whatever the position is. The null test matters beyond empty streams:
// after detachData the size is still set while the data pointer is null, and such a stream counts
// as empty here.
Bytes contentOf(const FMemoryStream& stream)
{
    return stream.getData() ? Bytes(stream.getData(), stream.getData() + stream.getSize()) : Bytes();
}

TEST(FMemoryStream, GrowsInBlocksOf4096)
{
    IPtr<FMemoryStream> stream = newStream();
    EXPECT_EQ(stream->getData(), nullptr);
    const uint8_t one = 1;
    ASSERT_EQ(stream->writeRaw(&one, 1), 1);
    EXPECT_EQ(stream->getCapacity(), 4096);
    EXPECT_EQ(stream->getSize(), 1);
    std::vector<uint8_t> more(4096, 2);
    // 4097 bytes are needed in all. Rounding that up and doubling 4096 both give 8192, so the two
    // rules agree here; the next test uses sizes that tell them apart.
    ASSERT_EQ(stream->writeRaw(more.data(), 4096), 4096);
    EXPECT_EQ(stream->getCapacity(), 8192);
    EXPECT_EQ(stream->getSize(), 4097);
    EXPECT_EQ(stream->tell(), 4097);
    EXPECT_TRUE(stream->isOk());
}

// Each growth takes the larger of the bytes needed and twice the capacity, both rounded up to a
// multiple of 4096.
TEST(FMemoryStream, GrowthAtLeastDoublesTheBlock)
{
    // One stream goes through all the steps, so the capacity expected in a row depends on the rows
    // before it and their order cannot be changed freely.
    IPtr<FMemoryStream> stream = newStream();
    const struct
    {
        int64_t size;
        // When set, the step trims the block instead of setting the size, and the size column just
        // states what the stream must still hold.
        bool trim;
        // For example, 8193 bytes would fit in 12288, but twice 8192 gives 16384. For 100000 the
        // need wins: 102400 against 32768. After the trim, twice 100000 rounds up to 200704, and
        // 401409 is one byte more than twice that, so it rounds up to 405504.
        int64_t capacity;
    } steps[] = {
        {1, false, 4096},           {4097, false, 8192},    {8193, false, 16384},  {16384, false, 16384},
        {100000, false, 102400},    {100000, true, 100000}, {100001, false, 200704}, {10, false, 200704},
        {401409, false, 405504},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.size);
        ASSERT_TRUE(step.trim ? stream->trimCapacity() : stream->setSize(step.size));
        EXPECT_EQ(stream->getSize(), step.size);
        EXPECT_EQ(stream->getCapacity(), step.capacity);
    }
    // Written piece by piece, the stream keeps every byte through its growths.
    IPtr<FMemoryStream> written = newStream();
    Bytes expected;
    for (int i = 0; i < 300; ++i) {
        // The pieces are 97 to 396 bytes long, 73950 in total, so their ends fall at odd places
        // around the block borders. Neighbouring pieces have different fill values, which makes a
        // lost or shifted piece visible.
        const Bytes piece(size_t(97 + i), uint8_t(i));
        ASSERT_EQ(written->writeRaw(piece.data(), int64_t(piece.size())), int64_t(piece.size()));
        expected.insert(expected.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(contentOf(*written), expected);
}

// The address space that reallocating a block of from bytes to to bytes maps more; 0 when the
// blocks cannot be had.
uint64_t addressSpaceOfGrowth(size_t from, size_t to)
{
    void* block = std::malloc(from);
    if (!block)
        return 0;
    // Measured after the first block exists, so that the difference counts the reallocation alone.
    const uint64_t before = testing::AddressSpaceLimit::mappedBytes();
    void* grown = std::realloc(block, to);
    const uint64_t after = testing::AddressSpaceLimit::mappedBytes();
    // A failed realloc leaves the old block valid and still owned here, while a successful one has
    // already released it. Exactly one of the two is freed.
    std::free(grown ? grown : block);
    // The values are unsigned, so a total that went down would wrap to a huge number if it were
    // subtracted. That case gives 0, as a failure does.
    return grown && after > before ? after - before : 0;
}

// Where twice the capacity cannot be had but the bytes needed can, the growth takes those.
TEST(FMemoryStream, GrowthTakesTheBytesNeededWhenTwiceTheBlockCannotBeHad)
{
    testing::runWhereMemoryCanRunOut([] {
        // 48 MiB is a multiple of 4096, so the capacity equals the size exactly and a single
        // further byte forces a growth.
        const int64_t big = int64_t(48) << 20;
        IPtr<FMemoryStream> stream = newStream();
        ASSERT_TRUE(stream->setSize(big));
        std::memset(stream->getData(), 'b', size_t(big));
        stream->seek(big, FStreamer::kSeekSet);
        // What growing the block by a granule maps depends on the allocator: the C library
        // remaps a block this large where it lies (a page more), the address sanitizer's copies
        // it into a new one (the whole block again). The cap leaves that and half the block
        // more, never room for the doubled block.
        const uint64_t growth = addressSpaceOfGrowth(size_t(big), size_t(big) + 4096);
        // With a growth of 0 the limit below would be based on no measurement, so the test stops
        // here.
        ASSERT_GT(growth, 0u);
        // Half the block is 24 MiB of spare room, while doubling would need about 48 MiB more than
        // the growth by one granule does.
        const testing::AddressSpaceLimit limit(growth + uint64_t(big) / 2);
        ASSERT_TRUE(limit.isSet());
        ASSERT_EQ(stream->writeRaw("e", 1), 1);
        EXPECT_TRUE(stream->isOk());
        // The need of big + 1 bytes rounds up to one more granule. A doubled block would show 96
        // MiB here.
        EXPECT_EQ(stream->getCapacity(), big + 4096);
        EXPECT_EQ(stream->getSize(), big + 1);
        // The first and last old bytes and the new one are checked, since the growth may have
        // moved the block.
        EXPECT_EQ(stream->getData()[0], 'b');
        EXPECT_EQ(stream->getData()[big - 1], 'b');
        EXPECT_EQ(stream->getData()[big], 'e');
    });
}

TEST(FMemoryStream, ShrinkingKeepsTheCapacity)
{
    IPtr<FMemoryStream> stream = newStream();
    ASSERT_TRUE(stream->setSize(100));
    EXPECT_EQ(stream->getCapacity(), 4096);
    ASSERT_TRUE(stream->setSize(10));
    EXPECT_EQ(stream->getCapacity(), 4096);
    EXPECT_EQ(stream->getSize(), 10);
    ASSERT_TRUE(stream->setSize(5000));
    // 5000 bytes no longer fit in the 4096 kept through the shrink, so the block doubles.
    EXPECT_EQ(stream->getCapacity(), 8192);
    // Size 0 is special: it gives the block up, where any smaller but positive size keeps it. To
    // empty a stream and keep its block, clear is used.
    ASSERT_TRUE(stream->setSize(0));
    EXPECT_EQ(stream->getData(), nullptr);
    EXPECT_EQ(stream->getCapacity(), 0);
    // A negative size is refused and leaves the size at 0.
    EXPECT_FALSE(stream->setSize(-1));
    EXPECT_EQ(stream->getSize(), 0);
}

TEST(FMemoryStream, GrowthKeepsTheBytes)
{
    IPtr<FMemoryStream> stream = streamOf("abc");
    ASSERT_TRUE(stream->setSize(100000));
    EXPECT_EQ(std::memcmp(stream->getData(), "abc", 3), 0);
}

// Grows a stream holding 5000 bytes to `far` bytes by each way in turn and checks that each is
// refused and keeps the stream's bytes, size, position and block.
void expectGrowthsToKeepTheStream(int64_t far)
{
    // Each row is one way to grow. The functions capture nothing, so they convert to plain
    // function pointers and get the stream and far as arguments.
    const struct
    {
        const char* name;
        // Whether the growth writes 3 bytes that end at far (else it sets the size to far).
        bool writes;
        bool (*refused)(FMemoryStream& stream, int64_t far);
    } cases[] = {
        {"size", false, [](FMemoryStream& stream, int64_t far) { return !stream.setSize(far); }},
        {"write", true, [](FMemoryStream& stream, int64_t) { return stream.writeRaw("xyz", 3) == 0; }},
        {"copy", true, [](FMemoryStream& stream, int64_t) {
             IPtr<FMemoryStream> source = streamOf("abc");
             // The source really holds the 3 bytes asked for, so the copy can fail only because
             // the target cannot grow.
             return !stream.copyFrom(*source, 3);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<FMemoryStream> stream = streamOf(std::string(5000, 'q') + "end");
        // The writing ways start 3 bytes before far so that their 3 bytes end exactly there.
        // Setting the size does not use the position, and 1234 is simply a place that must not
        // change.
        const int64_t position = c.writes ? far - 3 : 1234;
        stream->seek(position, FStreamer::kSeekSet);
        const Bytes before = contentOf(*stream);
        // The address and capacity are noted before the attempt, because equal bytes alone would
        // not show whether the block had been replaced.
        uint8_t* block = stream->getData();
        const int64_t capacity = stream->getCapacity();
        EXPECT_TRUE(c.refused(*stream, far));
        // A refused growth leaves a lasting error state, unlike a write with invalid arguments,
        // which InvalidWritesAnswerZero expects to leave the stream ok.
        EXPECT_FALSE(stream->isOk());
        EXPECT_EQ(stream->getData(), block);
        EXPECT_EQ(stream->getCapacity(), capacity);
        EXPECT_EQ(stream->getSize(), 5003);
        EXPECT_EQ(stream->tell(), position);
        EXPECT_EQ(contentOf(*stream), before);
    }
}

// The size itself fits in 64 bits, but rounding it up to a multiple of 4096 gives 2 to the power
// of 63, which does not. The growth must be refused before such a sum is used.
TEST(FMemoryStream, AGrowthBeyondAnySizeKeepsTheStream) { expectGrowthsToKeepTheStream(INT64_MAX - 100); }

TEST(FMemoryStream, AGrowthTheMemoryCannotSupplyKeepsTheStream)
{
    testing::runWhereMemoryCanRunOut([] {
        // Here even the bytes needed are out of reach: 4 GiB are asked for under a limit of 64
        // MiB, so falling back from the doubled size does not help.
        const testing::AddressSpaceLimit limit(uint64_t(64) << 20);
        ASSERT_TRUE(limit.isSet());
        expectGrowthsToKeepTheStream(int64_t(1) << 32);
    });
}

TEST(FMemoryStream, CallerBlockTakesWritesWithinItOnly)
{
    // The stream is told of 16 bytes of the 20. The last 4 keep their dots and show whether
    // anything was written past the stated length.
    uint8_t block[20];
    std::memset(block, '.', sizeof(block));
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(block, 16));
    // A caller's block counts as content from the start: its size is the full 16 bytes, and the
    // position is at the beginning, so the first write replaces bytes instead of appending.
    EXPECT_EQ(stream->getSize(), 16);
    EXPECT_EQ(stream->getCapacity(), 16);
    ASSERT_EQ(stream->writeRaw("0123456789abcdef", 16), 16);
    EXPECT_TRUE(stream->isOk());

    stream->seek(10, FStreamer::kSeekSet);
    // The write would end at 20, beyond the 16 allowed. It is refused as a whole; the 6 bytes that
    // would fit are not written either.
    EXPECT_EQ(stream->writeRaw("XXXXXXXXXX", 10), 0);
    EXPECT_FALSE(stream->isOk());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 20), "0123456789abcdef....");
    EXPECT_EQ(stream->getData(), block);

    stream->rewind();
    // This byte would fit, but the earlier failure still holds and blocks further writes.
    // Rewinding does not lift it.
    EXPECT_EQ(stream->writeRaw("Z", 1), 0);
    EXPECT_EQ(block[0], '0');

    // The caller's block is handed back; the stream works again with a block of its own.
    EXPECT_EQ(stream->detachData(), block);
    // Detaching also ends the error state, which is what lets the stream be written again.
    EXPECT_TRUE(stream->isOk());
    // detachData leaves the size as it was, so the stream is cleared to start again from size 0
    // and position 0.
    stream->clear();
    ASSERT_EQ(stream->writeRaw("Z", 1), 1);
    EXPECT_NE(stream->getData(), block);
    EXPECT_EQ(stream->getCapacity(), 4096);
}

TEST(FMemoryStream, CallerBlockCanShrinkAndBeLetGo)
{
    uint8_t block[16] = {};
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(block, 16));
    ASSERT_TRUE(stream->setSize(8));
    EXPECT_TRUE(stream->isOk());
    EXPECT_EQ(stream->getData(), block);
    // Size 0 makes the stream let go of the caller's block. The next write allocates one of the
    // stream's own, and trimming then succeeds, which it does not for a caller's block.
    ASSERT_TRUE(stream->setSize(0));
    EXPECT_EQ(stream->getData(), nullptr);
    ASSERT_EQ(stream->writeRaw("abc", 3), 3);
    EXPECT_NE(stream->getData(), block);
    EXPECT_TRUE(stream->trimCapacity());
}

TEST(FMemoryStream, BadCallerBlocksGiveEmptyStreams)
{
    uint8_t block[4] = {};
    // The block is valid but its length is not, so the stream must not keep the pointer either.
    IPtr<FMemoryStream> negative = IPtr<FMemoryStream>::adopt(new FMemoryStream(block, -4));
    IPtr<FMemoryStream> null = IPtr<FMemoryStream>::adopt(new FMemoryStream(nullptr, 4));
    for (FMemoryStream* stream : {negative.get(), null.get()}) {
        EXPECT_EQ(stream->getSize(), 0);
        EXPECT_EQ(stream->getData(), nullptr);
        uint8_t out[4];
        EXPECT_EQ(stream->readRaw(out, 4), 0);
    }
}

TEST(FMemoryStream, SeekModes)
{
    // Offsets from the end are added to the size of 10: -3 gives 7, while +5 is held at 10. The
    // other modes do not clamp: 50 stays 50, and -9 from 4 gives -5. An unknown mode, or a sum
    // that would overflow as 4 + INT64_MAX does, leaves the position alone.
    const struct
    {
        int64_t start;
        int64_t offset;
        int32_t mode;
        int64_t position;
    } cases[] = {
        {0, 5, FStreamer::kSeekEnd, 10},   {0, -3, FStreamer::kSeekEnd, 7}, {4, 3, FStreamer::kSeekSet, 3},
        {4, 3, FStreamer::kSeekCurrent, 7}, {4, 50, FStreamer::kSeekSet, 50}, {4, -9, FStreamer::kSeekCurrent, -5},
        {4, 3, 9, 4},
        {4, INT64_MAX, FStreamer::kSeekCurrent, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        IPtr<FMemoryStream> stream = streamOf("0123456789");
        stream->seek(c.start, FStreamer::kSeekSet);
        EXPECT_EQ(stream->seek(c.offset, c.mode), c.position);
        EXPECT_EQ(stream->tell(), c.position);
    }
}

TEST(FMemoryStream, ReadsStopAtTheEnd)
{
    IPtr<FMemoryStream> stream = streamOf("abcdef");
    char out[10];
    std::memset(out, '#', sizeof(out));
    stream->seek(4, FStreamer::kSeekSet);
    EXPECT_EQ(stream->readRaw(out, 8), 2);
    // The third character is still the filler, so the short read touched nothing beyond the 2
    // bytes it reported.
    EXPECT_EQ(std::string(out, 3), "ef#");
    EXPECT_EQ(stream->readRaw(out, 8), 0);
    EXPECT_EQ(stream->tell(), 6);

    stream->seek(40, FStreamer::kSeekSet);
    EXPECT_EQ(stream->readRaw(out, 1), 0);
    // The seek itself allowed 40, but the read brought the position back to the size. The relative
    // seek below depends on that: 6 - 2 gives 4.
    EXPECT_EQ(stream->tell(), 6);

    stream->seek(-2, FStreamer::kSeekCurrent);
    EXPECT_EQ(stream->readRaw(out, -5), 0);
    EXPECT_EQ(stream->readRaw(nullptr, 2), 0);
    EXPECT_EQ(stream->tell(), 4);

    // A stream that was never written has no block at all, and reading must cope with that.
    IPtr<FMemoryStream> empty = newStream();
    EXPECT_EQ(empty->readRaw(out, 1), 0);
}

TEST(FMemoryStream, PositionsBeforeTheStartReadAndWriteNothing)
{
    IPtr<FMemoryStream> stream = streamOf("abcdef");
    stream->seek(-3, FStreamer::kSeekSet);
    char out[4] = {};
    EXPECT_EQ(stream->readRaw(out, 4), 0);
    // A negative position makes the write a no-op and not a failure: it returns 0 and the stream
    // stays ok.
    EXPECT_EQ(stream->writeRaw("xy", 2), 0);
    EXPECT_EQ(contentOf(*stream), (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));
    EXPECT_TRUE(stream->isOk());
}

TEST(FMemoryStream, WritingBeyondTheEndClearsTheGap)
{
    IPtr<FMemoryStream> stream = newStream();
    // The block is filled with 0xCC first and clear then keeps it, so old bytes lie where the gap
    // will be. In a fresh block the gap might be zero by chance and the test would prove nothing.
    ASSERT_TRUE(stream->setSize(4000));
    std::memset(stream->getData(), 0xCC, 4000);
    stream->clear();
    stream->writeRaw("ab", 2);
    stream->seek(10, FStreamer::kSeekSet);
    ASSERT_EQ(stream->writeRaw("z", 1), 1);
    // Positions 2 to 9 were never written and must read as zero, not as the old 0xCC.
    EXPECT_EQ(contentOf(*stream), (Bytes{'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 'z'}));
}

TEST(FMemoryStream, InvalidWritesAnswerZero)
{
    IPtr<FMemoryStream> stream = newStream();
    EXPECT_EQ(stream->writeRaw(nullptr, 3), 0);
    EXPECT_EQ(stream->writeRaw("abc", 0), 0);
    EXPECT_EQ(stream->writeRaw("abc", -1), 0);
    EXPECT_EQ(stream->getSize(), 0);
    EXPECT_TRUE(stream->isOk());
}

TEST(FMemoryStream, CopiesOwnTheirBytes)
{
    IPtr<FMemoryStream> original = streamOf("hello");
    original->setByteOrder(FStreamer::kBigEndian);
    IPtr<FMemoryStream> copy = IPtr<FMemoryStream>::adopt(new FMemoryStream(*original));
    EXPECT_EQ(contentOf(*copy), contentOf(*original));
    EXPECT_NE(copy->getData(), original->getData());
    // The copy stands at its end, although the original is at 0. Code that reads from a copy has
    // to rewind it first.
    EXPECT_EQ(copy->tell(), 5);
    EXPECT_EQ(copy->getByteOrder(), FStreamer::kBigEndian);

    IPtr<CmObject> clone = IPtr<CmObject>::adopt(original->clone());
    ASSERT_TRUE(clone->isTypeOf("FMemoryStream"));
    EXPECT_EQ(contentOf(*static_cast<FMemoryStream*>(clone.get())), contentOf(*original));

    IPtr<FMemoryStream> target = streamOf("old content");
    target->assign(*original);
    EXPECT_EQ(contentOf(*target), contentOf(*original));
    EXPECT_EQ(target->getByteOrder(), FStreamer::kBigEndian);
    // Assigning a stream to itself must not release or clear the block before the bytes are taken
    // from it.
    target->assign(*target);
    EXPECT_EQ(contentOf(*target), contentOf(*original));
}

TEST(FMemoryStream, MoveFromTakesTheBlock)
{
    IPtr<FMemoryStream> source = streamOf("moved");
    source->seek(2, FStreamer::kSeekSet);
    source->setByteOrder(FStreamer::kBigEndian);
    uint8_t* block = source->getData();
    IPtr<FMemoryStream> target = streamOf("x");
    target->moveFrom(*source);
    EXPECT_EQ(target->getData(), block);
    EXPECT_EQ(target->getSize(), 5);
    // Unlike a copy, a move takes the position over as well as the block and the byte order.
    EXPECT_EQ(target->tell(), 2);
    EXPECT_EQ(target->getByteOrder(), FStreamer::kBigEndian);
    EXPECT_EQ(source->getData(), nullptr);
    EXPECT_EQ(source->getSize(), 0);
    EXPECT_EQ(source->tell(), 0);
    // The emptied source is still usable and gets a new block with its next write.
    ASSERT_EQ(source->writeRaw("ok", 2), 2);
}

TEST(FMemoryStream, DetachDataHandsOverTheBlockAndKeepsTheSize)
{
    IPtr<FMemoryStream> stream = streamOf("detach");
    uint8_t* block = stream->detachData();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "detach", 6), 0);
    EXPECT_EQ(stream->getData(), nullptr);
    EXPECT_EQ(stream->getCapacity(), 0);
    // The size outlives the block, so size and data pointer no longer belong together until the
    // stream is cleared or set anew.
    EXPECT_EQ(stream->getSize(), 6);
    // The block belongs to the caller after detaching and is released with the C library's free,
    // so the stream has to allocate it from the same heap.
    std::free(block);
}

TEST(FMemoryStream, TrimAndTruncate)
{
    IPtr<FMemoryStream> stream = streamOf("0123456789");
    ASSERT_TRUE(stream->trimCapacity());
    EXPECT_EQ(stream->getCapacity(), 10);
    stream->seek(4, FStreamer::kSeekSet);
    // Truncating cuts the content at the position and also trims the block, so the capacity falls
    // from 10 to 4.
    ASSERT_TRUE(stream->truncate());
    EXPECT_EQ(stream->getSize(), 4);
    EXPECT_EQ(stream->getCapacity(), 4);
    EXPECT_EQ(contentOf(*stream), (Bytes{'0', '1', '2', '3'}));

    stream->seek(100, FStreamer::kSeekSet);
    // A position beyond the end does not extend the stream: the size stays 4.
    ASSERT_TRUE(stream->truncate());
    EXPECT_EQ(stream->getSize(), 4);
    stream->seek(-1, FStreamer::kSeekSet);
    // A position before the start counts as 0, and size 0 gives the block up.
    ASSERT_TRUE(stream->truncate());
    EXPECT_EQ(stream->getSize(), 0);
    EXPECT_EQ(stream->getData(), nullptr);

    uint8_t block[8] = {};
    IPtr<FMemoryStream> caller = IPtr<FMemoryStream>::adopt(new FMemoryStream(block, 8));
    // A caller's block cannot be reallocated, so the trim reports failure.
    EXPECT_FALSE(caller->trimCapacity());
}

TEST(FMemoryStream, ClearKeepsTheBlock)
{
    IPtr<FMemoryStream> stream = streamOf("abc");
    uint8_t* block = stream->getData();
    stream->seek(2, FStreamer::kSeekSet);
    stream->clear();
    EXPECT_EQ(stream->getSize(), 0);
    EXPECT_EQ(stream->tell(), 0);
    EXPECT_EQ(stream->getData(), block);
}

TEST(FMemoryStream, CopyFromAnotherMemoryStreamGoesBlockToBlock)
{
    IPtr<FMemoryStream> source = streamOf("0123456789");
    source->seek(3, FStreamer::kSeekSet);
    IPtr<FMemoryStream> target = newStream();
    ASSERT_TRUE(target->copyFrom(*source, 4));
    EXPECT_EQ(contentOf(*target), (Bytes{'3', '4', '5', '6'}));
    EXPECT_EQ(source->tell(), 7);
    EXPECT_EQ(target->tell(), 4);

    // Just 3 of the 10 bytes are left in the source. They are copied and both positions move, yet
    // the answer is false: false does not mean that nothing was written.
    EXPECT_FALSE(target->copyFrom(*source, 10));
    EXPECT_EQ(source->tell(), 10);
    EXPECT_EQ(std::memcmp(target->getData() + 4, "789", 3), 0);
    EXPECT_FALSE(target->copyFrom(*target, 1));
    EXPECT_FALSE(target->copyFrom(*source, -1));
}

// A short source gives what it holds: the stream keeps its bytes around them, and its size
// counts no byte that was never written.
TEST(FMemoryStream, CopyFromAShortMemoryStreamKeepsWhatTheStreamHeld)
{
    // The source has 3 bytes left and 10 are asked for. Into "abcdefghij" at 2 they replace "cde",
    // and the size stays 10 instead of becoming 12. Into "abc" at 2 they end at 5, which becomes
    // the new size.
    const struct
    {
        const char* held;
        int64_t position;
        const char* after;
    } cases[] = {{"", 0, "789"}, {"abcdefghij", 2, "ab789fghij"}, {"abc", 2, "ab789"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        IPtr<FMemoryStream> source = streamOf("0123456789");
        source->seek(7, FStreamer::kSeekSet);
        IPtr<FMemoryStream> target = streamOf(c.held);
        target->seek(c.position, FStreamer::kSeekSet);
        EXPECT_FALSE(target->copyFrom(*source, 10));
        EXPECT_EQ(contentOf(*target), Bytes(c.after, c.after + std::strlen(c.after)));
        EXPECT_EQ(target->tell(), c.position + 3);
        EXPECT_EQ(source->tell(), 10);
    }
}

TEST(FMemoryStream, CopyFromOtherStreamsUsesPieces)
{
    std::string text(3000, 'k');
    // The last byte differs from the rest, so a lost final piece or a wrong order of pieces shows
    // up in the comparison.
    text[2999] = 'z';
    Buffer buffer(text.data(), uint32_t(text.size()));
    // The buffer stream reads from the buffer's fill, so a fill of 0 puts the source at its start.
    buffer.setFillSize(0);
    IPtr<FBufferStream> source = IPtr<FBufferStream>::adopt(new FBufferStream(buffer));
    IPtr<FMemoryStream> target = newStream();
    ASSERT_TRUE(target->copyFrom(*source, 3000));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(target->getData()), size_t(target->getSize())), text);

    buffer.setFillSize(2990);
    IPtr<FMemoryStream> shortTarget = newStream();
    // 10 bytes remain before the end at 3000. A buffer stream that is read at its end goes back to
    // the start, so the copy must stop at the first empty read; going on would fetch the beginning
    // of the text.
    EXPECT_FALSE(shortTarget->copyFrom(*source, 20));
    EXPECT_EQ(shortTarget->getSize(), 10);
}

TEST(FMemoryStream, WriteToRewindsAndWritesAll)
{
    IPtr<FMemoryStream> source = streamOf("payload");
    source->seek(3, FStreamer::kSeekSet);
    IPtr<FMemoryStream> target = newStream();
    // The position of 3 is ignored: the source is rewound and written from its first byte, and it
    // is at 0 again afterwards.
    ASSERT_TRUE(source->writeTo(*target));
    EXPECT_EQ(contentOf(*target), contentOf(*source));
    EXPECT_EQ(source->tell(), 0);
    EXPECT_FALSE(source->writeTo(*source));

    uint8_t block[3] = {};
    IPtr<FMemoryStream> tooSmall = IPtr<FMemoryStream>::adopt(new FMemoryStream(block, 3));
    // The 7 bytes do not fit in the caller's block of 3, and the target's failure is passed on.
    EXPECT_FALSE(source->writeTo(*tooSmall));
}

TEST(FMemoryStream, ArchiveFormOfAnEmptyStreamIsALengthOfZero)
{
    IPtr<FMemoryStream> archive = newStream();
    IPtr<FMemoryStream> empty = newStream();
    {
        TestContext writer(*archive, CmStreamContext::kWriting);
        ASSERT_TRUE(empty->writeBinary(writer));
    }
    EXPECT_EQ(contentOf(*archive), (Bytes{0, 0, 0, 0}));

    archive->rewind();
    IPtr<FMemoryStream> target = streamOf("kept");
    target->seek(2, FStreamer::kSeekSet);
    TestContext reader(*archive, CmStreamContext::kReading);
    // A length of 0 is a valid record but changes nothing: the target keeps its old content and
    // even its position, so reading an empty stream does not empty the target.
    ASSERT_TRUE(target->readBinary(reader));
    EXPECT_EQ(contentOf(*target), (Bytes{'k', 'e', 'p', 't'}));
    EXPECT_EQ(target->tell(), 2);
}

TEST(FMemoryStream, ArchiveFormRoundTripsInTheStreamsByteOrder)
{
    for (int16_t order : {int16_t(0), int16_t(1)}) {
        IPtr<FMemoryStream> archive = newStream();
        archive->setByteOrder(order);
        IPtr<FMemoryStream> original = streamOf("abcde");
        TestContext writer(*archive, CmStreamContext::kWriting);
        ASSERT_TRUE(original->writeBinary(writer));
        // This byte after the record shows below that reading consumes the length and the content
        // and not one byte more.
        archive->writeInt8u(0xEE);
        // The length is 4 bytes in the archive's byte order: 0 puts the low byte first, 1 the high
        // byte first.
        const Bytes expectedLength = order ? Bytes{0, 0, 0, 5} : Bytes{5, 0, 0, 0};
        EXPECT_EQ(Bytes(archive->getData(), archive->getData() + 4), expectedLength);

        archive->rewind();
        // The old content is longer than the new, so leftover bytes would show if the size were
        // not replaced too.
        IPtr<FMemoryStream> copy = streamOf("something longer than five");
        TestContext reader(*archive, CmStreamContext::kReading);
        ASSERT_TRUE(copy->readBinary(reader));
        EXPECT_EQ(contentOf(*copy), contentOf(*original));
        EXPECT_EQ(copy->tell(), 0);
        uint8_t after = 0;
        ASSERT_TRUE(archive->readInt8u(after));
        EXPECT_EQ(after, 0xEE);
    }
}

TEST(FMemoryStream, ArchiveReadRefusesDamagedLengths)
{
    // In turn: 2 bytes where the length needs 4, a length of -1, a length of 9 with 2 bytes left,
    // and the largest 32-bit length with 1 byte left.
    const struct
    {
        const char* name;
        Bytes input;
    } cases[] = {
        {"no length", {1, 0}},
        {"negative", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2}},
        {"beyond the stream", {9, 0, 0, 0, 'a', 'b'}},
        {"huge", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<FMemoryStream> archive = newStream();
        archive->writeRaw(c.input.data(), int64_t(c.input.size()));
        archive->rewind();
        IPtr<FMemoryStream> target = newStream();
        TestContext reader(*archive, CmStreamContext::kReading);
        EXPECT_FALSE(target->readBinary(reader));
        // The length has to be checked against what the archive still holds before memory is
        // taken. Otherwise the last case would ask for almost 2 GiB.
        EXPECT_LE(target->getCapacity(), 4096);
    }
}

TEST(FMemoryStream, StoresItsBlockAsTheDataAttributeWithoutCopying)
{
    IPtr<FMemoryStream> stream = streamOf("stored");
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(stream->store(*attributes));
    EXPECT_EQ(attributes->getBinarySize("Data"), 6u);
    // The attribute refers to the stream's own block, so that block must stay in place for as long
    // as the attribute is read.
    EXPECT_EQ(attributes->getBinaryData("Data"), stream->getData());

    IPtr<FMemoryStream> restored = streamOf("previous content");
    restored->seek(3, FStreamer::kSeekSet);
    ASSERT_TRUE(restored->restore(*attributes));
    EXPECT_EQ(contentOf(*restored), contentOf(*stream));
    EXPECT_NE(restored->getData(), stream->getData());
    EXPECT_EQ(restored->tell(), 0);

    stream->seek(4, FStreamer::kSeekSet);
    // Here the attribute's bytes are the stream's own block. Restoring must not release or
    // overwrite it before they have been read.
    ASSERT_TRUE(stream->restore(*attributes));
    EXPECT_EQ(contentOf(*stream), (Bytes{'s', 't', 'o', 'r', 'e', 'd'}));
    EXPECT_EQ(stream->tell(), 0);
}

TEST(FMemoryStream, RestoreFromAnAbsentAttributeEmptiesTheStream)
{
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(attributes->setBinary("Other", bytes, 3, true));
    IPtr<FMemoryStream> stream = streamOf("content");
    // A missing attribute counts as success with no content. A caller cannot tell it from a stored
    // empty stream by the result.
    EXPECT_TRUE(stream->restore(*attributes));
    EXPECT_EQ(stream->getSize(), 0);
    ASSERT_TRUE(stream->restoreFrom("Other", *attributes));
    EXPECT_EQ(contentOf(*stream), (Bytes{1, 2, 3}));

    uint8_t block[2] = {};
    IPtr<FMemoryStream> small = IPtr<FMemoryStream>::adopt(new FMemoryStream(block, 2));
    // The value has 3 bytes and the caller's block holds 2, so the restore fails instead of
    // growing.
    EXPECT_FALSE(small->restoreFrom("Other", *attributes));
}

// A value that is no binary value is refused, unlike an absent one: a stream of more bytes than
// the 32-bit count holds (its bytes never touched, so only address space is taken) and a text.
TEST(FMemoryStream, RestoreFromAValueThatIsNoBinaryValueFailsAndKeepsTheStream)
{
    auto* large = new FMemoryStream;
    // Cut to 32 bits this size would be 16, so a count that was merely truncated would look like a
    // small valid value instead of being refused.
    if (!large->setSize((int64_t(1) << 32) + 16)) {
        // The stream has not been given to the attributes on this path, so its reference is
        // released by hand.
        large->release();
        GTEST_SKIP() << "no address space for a stream of 4 GiB";
    }
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(attributes->setObject("bin", large, true));
    ASSERT_TRUE(attributes->setString8("text", "bytes", true));
    for (const char* name : {"bin", "text"}) {
        SCOPED_TRACE(name);
        IPtr<FMemoryStream> stream = streamOf("content");
        stream->seek(2, FStreamer::kSeekSet);
        EXPECT_FALSE(stream->restoreFrom(name, *attributes));
        EXPECT_EQ(contentOf(*stream), contentOf(*streamOf("content")));
        EXPECT_EQ(stream->tell(), 2);
    }
}

TEST(FMemoryStream, AnswersItsIdentityInterface)
{
    IPtr<FMemoryStream> stream = newStream();
    IPtr<IMemoryStream> identity = queryInterface<IMemoryStream>(static_cast<FObject*>(stream.get()));
    ASSERT_TRUE(identity);
    // Two references: the test's own and the one added by the query.
    EXPECT_EQ(stream->getRefCount(), 2);
    IPtr<IBStream> bstream = queryInterface<IBStream>(identity.get());
    EXPECT_TRUE(bstream);
    EXPECT_EQ(toCmObject(identity.get()), static_cast<CmObject*>(stream.get()));
}

TEST(FMemoryStream, HasTwoClassRecords)
{
    ClassFactory* factory = ClassFactory::instance();
    const MetaClass* named = factory->findByName("FMemoryStream");
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(named->isDerivedFrom("FStream"));
    EXPECT_TRUE(named->isDerivedFrom("CmObject"));
    // The create function returns an object with a reference that belongs to the caller, hence
    // adopt.
    IPtr<FUnknown> made = IPtr<FUnknown>::adopt(named->create());
    CmObject* object = toCmObject(made);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->className(), "FMemoryStream");

    IPtr<FUnknown> byId = IPtr<FUnknown>::adopt(factory->createInstance(IMemoryStream::iid().data()));
    ASSERT_TRUE(byId);
    void* identity = nullptr;
    ASSERT_EQ(byId->queryInterface(IMemoryStream::iid().data(), &identity), kResultOk);
    // The object made by identifier is already the identity interface, so asking for that
    // interface again must give the same address.
    EXPECT_EQ(identity, static_cast<void*>(byId.get()));
    // The query added a reference that no smart pointer holds, so it is given back here.
    static_cast<FUnknown*>(identity)->release();
    EXPECT_STREQ(toCmObject(byId)->className(), "FMemoryStream");

    const MetaClass* base = factory->findByName("FStream");
    ASSERT_NE(base, nullptr);
    // The base class has a record for type tests, but nothing can be created through it.
    EXPECT_EQ(base->create, nullptr);
}

TEST(FMemoryStream, TypeTestsFollowTheChain)
{
    IPtr<FMemoryStream> stream = newStream();
    for (const char* name : {"FMemoryStream", "FStream", "CmObject", "FObject"})
        EXPECT_TRUE(stream->isTypeOf(name)) << name;
    EXPECT_FALSE(stream->isTypeOf("FBufferStream"));
    // With false as the second argument the base classes are not searched, so the name must be
    // that of the class itself.
    EXPECT_FALSE(stream->isTypeOf("FStream", false));
}

TEST(FBufferStream, ReadAtTheEndGoesBackToTheStart)
{
    Buffer buffer("abcdef", 6);
    // The buffer's fill serves as the stream's position: at 4 of 6 there are 2 bytes left to read.
    buffer.setFillSize(4);
    IPtr<FBufferStream> stream = IPtr<FBufferStream>::adopt(new FBufferStream(buffer));
    char out[8];
    std::memset(out, '#', sizeof(out));
    EXPECT_EQ(stream->readRaw(out, 8), 2);
    EXPECT_EQ(std::string(out, 3), "ef#");
    EXPECT_EQ(buffer.getFill(), 6u);
    // The empty read is what moves the fill back to 0. The short read before it stopped at 6, so a
    // reader sees one result of 0 between the last byte and the first.
    EXPECT_EQ(stream->readRaw(out, 1), 0);
    EXPECT_EQ(buffer.getFill(), 0u);
    EXPECT_EQ(stream->readRaw(out, 3), 3);
    EXPECT_EQ(std::string(out, 3), "abc");
    EXPECT_EQ(stream->readRaw(out, 0), 0);
    EXPECT_EQ(stream->readRaw(nullptr, 3), 0);
    // The last byte is read before the start is.
    buffer.setFillSize(5);
    EXPECT_EQ(stream->readRaw(out, 8), 1);
    EXPECT_EQ(out[0], 'f');
    EXPECT_EQ(buffer.getFill(), 6u);
}

TEST(FBufferStream, SeekModes)
{
    // From the end the offset counts backwards, opposite to the memory stream: 4 gives 10 - 4 = 6.
    // A target before the start, such as 10 - 11 or 2 - 3, is refused and keeps the position, and
    // so are -1 from the end and the unknown mode 9.
    const struct
    {
        uint32_t fill;
        int64_t offset;
        int32_t mode;
        uint32_t result;
    } cases[] = {
        {0, 4, FStreamer::kSeekEnd, 6},     {0, 0, FStreamer::kSeekEnd, 10},   {2, 11, FStreamer::kSeekEnd, 2},
        {2, -1, FStreamer::kSeekEnd, 2},    {2, 5, FStreamer::kSeekSet, 5},    {2, 3, FStreamer::kSeekCurrent, 5},
        {2, -3, FStreamer::kSeekCurrent, 2}, {2, -1, FStreamer::kSeekSet, 2},  {2, 1, 9, 2},
        {2, 0, FStreamer::kSeekSet, 0},     {2, -2, FStreamer::kSeekCurrent, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        Buffer buffer(10, 0);
        buffer.setFillSize(c.fill);
        IPtr<FBufferStream> stream = IPtr<FBufferStream>::adopt(new FBufferStream(buffer));
        EXPECT_EQ(stream->seek(c.offset, c.mode), int64_t(c.result));
        EXPECT_EQ(buffer.getFill(), c.result);
        EXPECT_EQ(buffer.getSize(), 10u);
    }
}

TEST(FBufferStream, SeekBeyondTheSizeGrowsTheBuffer)
{
    Buffer buffer(10, 0);
    IPtr<FBufferStream> stream = IPtr<FBufferStream>::adopt(new FBufferStream(buffer));
    EXPECT_EQ(stream->seek(5000, FStreamer::kSeekSet), 5000);
    // Seeking alone enlarges the buffer, here to 5000 rounded up to a multiple of 4096. The
    // position is the fill, so it has to lie within the buffer.
    EXPECT_EQ(buffer.getSize(), 8192u);
    EXPECT_EQ(stream->seek(10, FStreamer::kSeekCurrent), 5010);
}

// A position far beyond the size that the memory cannot supply leaves the stream where it was,
// with everything written before.
TEST(FBufferStream, ASeekTheMemoryCannotSupplyKeepsTheBytes)
{
    testing::runWhereMemoryCanRunOut([] {
        Buffer buffer;
        IPtr<FBufferStream> stream = IPtr<FBufferStream>::adopt(new FBufferStream(buffer));
        // Written before the limit is set, so that the first block is sure to exist when the seeks
        // fail.
        ASSERT_EQ(stream->writeRaw("abcdef", 6), 6);
        const testing::AddressSpaceLimit limit(uint64_t(16) << 20);
        ASSERT_TRUE(limit.isSet());
        for (const int32_t mode : {FStreamer::kSeekSet, FStreamer::kSeekCurrent}) {
            SCOPED_TRACE(mode);
            // 256 MiB cannot be had under the limit of 16 MiB. The answer is the old position, and
            // a caller notices the failure by comparing it with the one asked for. The second mode
            // starts from the 6 that the first left.
            EXPECT_EQ(stream->seek(int64_t(256) << 20, mode), 6);
            ASSERT_NE(buffer.getData(), nullptr);
            EXPECT_EQ(buffer.getFill(), 6u);
            EXPECT_EQ(std::memcmp(buffer.getData(), "abcdef", 6), 0);
        }
    });
}

TEST(FBufferStream, WritesAppendAtTheFill)
{
    Buffer buffer;
    IPtr<FBufferStream> stream = IPtr<FBufferStream>::adopt(new FBufferStream(buffer));
    ASSERT_TRUE(stream->writeInt32(0x01020304));
    EXPECT_EQ(stream->writeRaw("xy", 2), 2);
    EXPECT_EQ(stream->writeRaw(nullptr, 2), 0);
    EXPECT_EQ(stream->tell(), 6);
    EXPECT_EQ(buffer.getFill(), 6u);
    // The number is stored low byte first, the stream's order when none has been set.
    EXPECT_EQ(std::memcmp(buffer.getData(), "\x04\x03\x02\x01xy", 6), 0);
    // Rewinding sets the fill to 0 but leaves the bytes in the buffer, so they can be read back.
    stream->rewind();
    int32_t value = 0;
    ASSERT_TRUE(stream->readInt32(value));
    EXPECT_EQ(value, 0x01020304);
}

TEST(FBufferStream, TypeTestsAndClassRecord)
{
    Buffer buffer;
    IPtr<FBufferStream> stream = IPtr<FBufferStream>::adopt(new FBufferStream(buffer));
    for (const char* name : {"FBufferStream", "FStream", "CmObject", "FObject"})
        EXPECT_TRUE(stream->isTypeOf(name)) << name;
    // The class has no record of its own and answers with that of its base, so its type name and
    // its record differ.
    EXPECT_EQ(stream->getMetaClass(), &FStream::metaClass);
    IPtr<CmObject> clone = IPtr<CmObject>::adopt(stream->clone());
    ASSERT_TRUE(clone->isTypeOf("FBufferStream"));
    // A clone refers to the same buffer instead of copying it. The fill is the position, so moving
    // one stream moves the other, and the buffer has to outlive both.
    EXPECT_EQ(&static_cast<FBufferStream*>(clone.get())->getBuffer(), &buffer);
}

} // namespace
} // namespace vorn
