// Tests of the chunk list on real files and on a stream that fails after a number of bytes:
// best-fit reuse, splitting, freeing, merging, moving, truncating, the id kinds, and that a
// failed write leaves a file whose chunks still read.
#include "storage/fchunklist.h"

#include "collect/fmemorystream.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

// The lists below are told that this id marks free space. Ids are four characters long, which is
// why the one for "cue " ends in a space.
const WaveChunkID kFake("Fake");
const WaveChunkID kList("LIST");
const WaveChunkID kData("data");
const WaveChunkID kCue("cue ");

// Lowest byte first, so 30 becomes the bytes 30, 0, 0, 0.
std::string le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

uint32_t readLe32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    // Goes from the highest byte down, undoing le32. The cast to uint8_t matters where char is
    // signed: a byte of 0x80 or more would otherwise spread ones over the upper bits.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

// One RIFF-style chunk with its pad bytes (filled with the pad character).
std::string chunk(const char* id, const std::string& data, int alignment = 2, char padChar = '\0')
{
    // The size field counts the data alone, without the header or pad bytes. "abc" gives a size of
    // 3 and 11 bytes, padded to 12. Padding is reckoned from this chunk's own start, which holds
    // in a joined file because every chunk before it is padded as well.
    std::string s = std::string(id, 4) + le32(static_cast<uint32_t>(data.size())) + data;
    while (s.size() % static_cast<size_t>(alignment) != 0)
        s += padChar;
    return s;
}

struct Parsed
{
    std::string id;
    uint32_t offset;
    uint32_t size;
};

// Walks the chunk chain of the bytes; false when a chunk runs past the end.
bool parseChain(const std::string& bytes, std::vector<Parsed>& chunks, int alignment = 2)
{
    // Starts afresh on each call. After an answer of false, the vector holds the chunks found
    // before the break.
    chunks.clear();
    size_t at = 0;
    while (at < bytes.size()) {
        if (at + 8 > bytes.size())
            return false;
        const uint32_t size = readLe32(bytes, at + 4);
        size_t end = at + 8 + size;
        if (end > bytes.size())
            return false;
        chunks.push_back({bytes.substr(at, 4), static_cast<uint32_t>(at), size});
        // The pad bytes must really be there: a last chunk of 3 data bytes in an 11-byte file
        // moves the end to 12, so the final comparison fails.
        while (end % static_cast<size_t>(alignment) != 0)
            ++end;
        at = end;
    }
    return at == bytes.size();
}

IPtr<FMemoryStream> dataOf(const std::string& text)
{
    auto data = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // The position stays at the end of the text, yet the tests expect writeChunk to store the
    // whole text, so it must not depend on where the data stream stands.
    data->writeRaw(text.data(), static_cast<int64_t>(text.size()));
    return data;
}

// A file in a temporary folder opened for reading and writing.
class ChunkFile
{
public:
    explicit ChunkFile(const std::string& content)
    {
        temp_.write("chunks.bin", content);
        stream_ = FNFileSystem::instance().openStream(temp_.path("chunks.bin"), kStreamRead | kStreamWrite, nullptr);
        EXPECT_NE(stream_, nullptr);
    }
    // Closes the file for tests that never ask for the bytes. Members are destroyed after this
    // body, so the temporary folder is still there while the file closes.
    ~ChunkFile() { close(); }

    FStream& stream() { return *stream_; }
    // Closes the stream and answers the file's bytes.
    std::string bytes()
    {
        // Closing first makes sure that what was written is in the file. The pointer is null from
        // here on, so stream() must not be used after bytes().
        close();
        return temp_.read("chunks.bin");
    }

private:
    void close()
    {
        // The check lets close run twice, once from bytes() and again from the destructor.
        if (stream_)
            FNFileSystem::instance().closeStream(stream_);
        stream_ = nullptr;
    }

    TempFolder temp_;
    FStream* stream_ = nullptr;
};

TEST(ChunkList, ABigFreeChunkIsSplitIntoTheNewChunkAndAFreeRest)
{
    ChunkFile file(chunk("Fake", std::string(30, ' ')));
    ChunkList list(kFake, 2);
    // The list is told the layout by hand with header offset and data size, so these numbers have
    // to match the bytes in the file.
    list.add(kFake, 0, 30);
    auto data = dataOf("0123456789");
    FChunkInfo* written = list.writeChunk(file.stream(), kList, *data);
    ASSERT_NE(written, nullptr);
    EXPECT_TRUE(written->id->isEqual(kList));
    EXPECT_EQ(written->offset, 0);
    EXPECT_EQ(written->size, 10);
    // The free chunk takes 38 bytes with its header. The new one uses 8 + 10 = 18, and the 20 left
    // become a free chunk at 18 with a header and 12 bytes of data.
    ASSERT_EQ(list.count(), 2);
    EXPECT_TRUE(list.at(1)->id->isEqual(kFake));
    EXPECT_EQ(list.at(1)->offset, 18);
    EXPECT_EQ(list.at(1)->size, 12);
    EXPECT_EQ(file.bytes(), chunk("LIST", "0123456789") + chunk("Fake", std::string(12, ' ')));
}

TEST(ChunkList, ARestTooSmallForAHeaderStaysInsideAsZeroBytes)
{
    ChunkFile file(chunk("Fake", std::string(14, ' ')));
    ChunkList list(kFake, 2);
    list.add(kFake, 0, 14);
    auto data = dataOf("0123456789");
    FChunkInfo* written = list.writeChunk(file.stream(), kList, *data);
    ASSERT_NE(written, nullptr);
    // After ten of the 14 bytes only four are left, less than the eight a header needs. The new
    // chunk therefore keeps the old size and the four bytes are zeroed, so the next chunk is still
    // found at the right place.
    EXPECT_EQ(written->size, 14);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(file.bytes(), chunk("LIST", std::string("0123456789") + std::string(4, '\0')));
}

// A free chunk whose data ends short of its aligned end takes data that fills its pad bytes too:
// the size field then counts all the data, where the old size would cut its last bytes off.
TEST(ChunkList, DataReachingIntoTheFreeChunksPadBytesIsCountedWhole)
{
    struct Case
    {
        uint16_t alignment;
        int32_t freeSize;
        const char* data;
    };
    const Case cases[] = {
        {2, 11, "0123456789ab"},
        {8, 5, "01234567"},
        {8, 17, "0123456789abcdefghijklm"},
    };
    // In the first case 11 bytes of free data end at 19 and are padded to 20, just enough for a
    // header and 12 bytes. In the last, 17 bytes are padded to 32, which leaves room for 24, and
    // the 23 bytes of data fit with one pad byte.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        ChunkFile file(chunk("Fake", std::string(size_t(c.freeSize), ' '), c.alignment));
        ChunkList list(kFake, c.alignment);
        list.add(kFake, 0, c.freeSize);
        auto data = dataOf(c.data);
        FChunkInfo* written = list.writeChunk(file.stream(), kList, *data);
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->size, int64_t(std::strlen(c.data)));
        EXPECT_EQ(list.count(), 1);
        EXPECT_EQ(file.bytes(), chunk("LIST", c.data, c.alignment));
    }
}

TEST(ChunkList, TheSmallestFreeChunkThatFitsIsTaken)
{
    const std::string content = chunk("Fake", std::string(30, ' ')) + chunk("data", "abcd") + chunk("Fake", std::string(12, ' '));
    ChunkFile file(content);
    ChunkList list(kFake, 2);
    list.add(kFake, 0, 30);
    list.add(kData, 38, 4);
    list.add(kFake, 50, 12);
    auto data = dataOf("0123456789");
    FChunkInfo* written = list.writeChunk(file.stream(), kList, *data);
    ASSERT_NE(written, nullptr);
    // Both free chunks can hold ten bytes, and the one of 12 wins over the one of 30 although it
    // comes later. Its two spare bytes are too few for a header, so the size stays 12 and they
    // become zeros.
    EXPECT_EQ(written->offset, 50);
    EXPECT_EQ(written->size, 12);
    EXPECT_EQ(file.bytes(), content.substr(0, 50) + chunk("LIST", std::string("0123456789") + std::string(2, '\0')));
}

TEST(ChunkList, WithoutAFitTheChunkGoesAfterTheLastOrIntoAFreeLastChunk)
{
    {
        ChunkFile file(chunk("data", "abc"));
        ChunkList list(kFake, 2);
        list.add(kData, 0, 3);
        auto data = dataOf("xyz");
        FChunkInfo* written = list.writeChunk(file.stream(), kList, *data);
        ASSERT_NE(written, nullptr);
        // The 11 bytes of the first chunk are padded to 12, so the new header goes there and not
        // at 11.
        EXPECT_EQ(written->offset, 12);
        EXPECT_EQ(file.bytes(), chunk("data", "abc") + chunk("LIST", "xyz"));
    }
    {
        ChunkFile file(chunk("data", "abcd") + chunk("Fake", "  "));
        ChunkList list(kFake, 2);
        list.add(kData, 0, 4);
        // Two bytes are too few for the data, but a free chunk at the very end can grow. It is
        // taken over in place, so the count stays 2.
        list.add(kFake, 12, 2);
        auto data = dataOf("0123456789");
        FChunkInfo* written = list.writeChunk(file.stream(), kList, *data);
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->offset, 12);
        EXPECT_EQ(list.count(), 2);
        EXPECT_EQ(file.bytes(), chunk("data", "abcd") + chunk("LIST", "0123456789"));
    }
    {
        ChunkFile file("");
        ChunkList list(kFake, 2);
        auto data = dataOf("a");
        FChunkInfo* written = list.writeChunk(file.stream(), kList, *data);
        ASSERT_NE(written, nullptr);
        // In an empty list the first chunk starts at 0.
        EXPECT_EQ(written->offset, 0);
        EXPECT_EQ(file.bytes(), chunk("LIST", "a"));
    }
}

TEST(ChunkList, FreeingWritesSpacesOverTheDataAndLeavesThePadByte)
{
    // The '#' as pad byte shows how far the spaces reach: five data bytes are overwritten, and the
    // sixth byte has to stay as it was.
    ChunkFile file(chunk("cue ", "12345", 2, '#') + chunk("data", "ab"));
    ChunkList list(kFake, 2);
    list.add(kCue, 0, 5);
    list.add(kData, 14, 2);
    EXPECT_TRUE(list.freeChunks(file.stream(), kCue));
    EXPECT_TRUE(list.at(0)->id->isEqual(kFake));
    EXPECT_EQ(list.at(0)->size, 5);
    EXPECT_TRUE(list.at(1)->id->isEqual(kData));
    EXPECT_EQ(file.bytes(), chunk("Fake", "     ", 2, '#') + chunk("data", "ab"));
}

TEST(ChunkList, NeighbouringFreeChunksMergeWithTheSecondHeaderBlanked)
{
    ChunkFile file(chunk("Fake", "abcd") + chunk("Fake", "efgh") + chunk("data", "xy"));
    ChunkList list(kFake, 2);
    list.add(kFake, 0, 4);
    list.add(kFake, 12, 4);
    FChunkInfo* data = list.add(kData, 24, 2);
    // A fixed chunk may not be moved, so the merged free chunk has to stay in front of it.
    data->fixed = true;
    EXPECT_TRUE(list.defragment(file.stream()));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(0)->offset, 0);
    // The second header becomes part of the data: 4 + 8 + 4 = 16. Only those eight header bytes
    // turn to spaces; "abcd" and "efgh" are left in the file.
    EXPECT_EQ(list.at(0)->size, 16);
    EXPECT_EQ(file.bytes(), std::string("Fake") + le32(16) + "abcd" + std::string(8, ' ') + "efgh" + chunk("data", "xy"));
}

TEST(ChunkList, MovableChunksMoveDownAndAFixedChunkStopsTheRun)
{
    const std::string content = chunk("Fake", "    ") + chunk("LIST", "abc") + chunk("cue ", "de") + chunk("data", "FIXED") +
                                chunk("LIST", "zz");
    ChunkFile file(content);
    ChunkList list(kFake, 2);
    list.add(kFake, 0, 4);
    list.add(kList, 12, 3);
    list.add(kCue, 24, 2);
    // The entry that add answers is the one in the list, so setting fixed on it takes effect
    // there.
    list.add(kData, 34, 5)->fixed = true;
    list.add(kList, 48, 2);
    EXPECT_TRUE(list.defragment(file.stream()));
    ASSERT_EQ(list.count(), 5);
    // LIST moves from 12 to 0 and cue from 24 to 12, and the free chunk ends up at 22, up against
    // the fixed chunk at 34. The last LIST stays at 48, because free space cannot pass the fixed
    // one.
    const int64_t offsets[] = {0, 12, 22, 34, 48};
    const IChunkHeader* ids[] = {&kList, &kCue, &kFake, &kData, &kList};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.at(i)->offset, offsets[i]) << i;
        EXPECT_TRUE(list.at(i)->id->isEqual(*ids[i])) << i;
    }
    EXPECT_EQ(file.bytes(), chunk("LIST", "abc") + chunk("cue ", "de") + chunk("Fake", "    ") + content.substr(34));
}

TEST(ChunkList, TruncateDropsAndShortensByTheLength)
{
    struct Case
    {
        int64_t length;
        int32_t count;
        int64_t lastSize;
    };
    // Chunks: data at 0 (size 10, end 18), LIST at 18 (size 6, end 32), cue at 32 (size 4, end 44).
    const Case cases[] = {
        {100, 3, 4}, {44, 3, 4}, {40, 3, 0}, {36, 2, 6}, {30, 2, 4}, {20, 1, 10}, {10, 1, 2}, {4, 0, 0}, {0, 0, 0},
    };
    // What counts is whether a header survives. Cut at 40, the last chunk keeps its header from 32
    // and a size of 0; cut at 36, the header is broken and the chunk is dropped. At 30, LIST keeps
    // its four bytes from 26 on. A length past the end changes nothing.
    for (const Case& c : cases) {
        ChunkList list(kFake, 2);
        list.add(kData, 0, 10);
        list.add(kList, 18, 6);
        list.add(kCue, 32, 4);
        list.truncate(c.length);
        ASSERT_EQ(list.count(), c.count) << c.length;
        // With no chunk left, there is no last one to look at.
        if (c.count > 0) {
            EXPECT_EQ(list.at(c.count - 1)->size, c.lastSize) << c.length;
        }
    }
}

TEST(ChunkList, SixteenByteIdsCountTheirHeaderInTheSize)
{
    const uint8_t junkBytes[16] = {'j', 'u', 'n', 'k', 0xAC, 0xF3, 0x11, 0xD3, 0x8C, 0xD1, 0, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    const uint8_t listBytes[16] = {'l', 'i', 's', 't', 0x2F, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0, 0};
    const AUID junk(junkBytes), listId(listBytes);
    EXPECT_FALSE(junk.isEqual(listId));
    EXPECT_TRUE(junk.isEqual(AUID(junkBytes)));
    // Ids of different kinds are never equal here, whatever their bytes.
    EXPECT_FALSE(junk.isEqual(kFake));

    std::string content(reinterpret_cast<const char*>(junkBytes), 16);
    // The size field is eight bytes, lowest first. The value 88, a header of 24 and 64 bytes of
    // data, fits in the first, so the other seven are zero.
    for (int i = 0; i < 8; ++i)
        content += static_cast<char>(i == 0 ? 24 + 64 : 0);
    content += std::string(64, ' ');
    ChunkFile file(content);
    ChunkList list(junk, 8);
    list.add(junk, 0, 88);
    // The header has to be taken off, since the size includes it: 88 - 24 = 64.
    EXPECT_EQ(list.capacity(*list.at(0)), 64);
    auto data = dataOf("hello");
    FChunkInfo* written = list.writeChunk(file.stream(), listId, *data);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->size, 24 + 5);
    ASSERT_EQ(list.count(), 2);
    // The new chunk has a size of 29 and is padded to 32 by the alignment of 8. The free rest
    // starts there with 88 - 32 = 56 bytes, its own header included.
    EXPECT_EQ(list.at(1)->offset, 32);
    EXPECT_EQ(list.at(1)->size, 56);
    const std::string bytes = file.bytes();
    ASSERT_EQ(bytes.size(), 88u);
    EXPECT_EQ(bytes.compare(0, 16, std::string(reinterpret_cast<const char*>(listBytes), 16)), 0);
    EXPECT_EQ(static_cast<uint8_t>(bytes[16]), 29);
    EXPECT_EQ(bytes.compare(24, 8, std::string("hello") + std::string(3, '\0')), 0);
    EXPECT_EQ(bytes.compare(32, 16, std::string(reinterpret_cast<const char*>(junkBytes), 16)), 0);
    EXPECT_EQ(static_cast<uint8_t>(bytes[48]), 56);
}

TEST(ChunkList, BigEndianIdsWriteTheirSizeBigEndian)
{
    const AiffChunkID fake("Fake"), name("NAME");
    EXPECT_FALSE(fake.isEqual(kFake));
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    ChunkList list(fake, 2);
    auto data = dataOf("abc");
    ASSERT_NE(list.writeChunk(*out, name, *data), nullptr);
    ASSERT_EQ(out->getSize(), 12);
    // Compares by length because the expected bytes contain zeros: the id, the size 3 with its
    // highest byte first, the data and one pad byte.
    EXPECT_EQ(std::memcmp(out->getData(), "NAME\0\0\0\3abc\0", 12), 0);
}

// A memory stream whose writes stop after a budget of bytes.
class FailingStream : public FMemoryStream
{
public:
    // Holds the content; writes then go through until the budget is spent.
    FailingStream(const std::string& content, int64_t budget)
    {
        // Calls the base class directly, so the starting content is stored whole and costs none of
        // the budget.
        FMemoryStream::writeRaw(content.data(), static_cast<int64_t>(content.size()));
        budget_ = budget;
    }
    int64_t writeRaw(const void* buffer, int64_t size) override
    {
        // A write goes through whole or not at all. A refused one leaves the budget as it is, so a
        // smaller write after it may still succeed.
        if (size > budget_)
            return 0;
        budget_ -= size;
        return FMemoryStream::writeRaw(buffer, size);
    }

private:
    int64_t budget_ = 0;
};

std::string contentOf(FMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
}

TEST(ChunkList, AFailedWriteLeavesAChainThatReadsAndTheListUnchanged)
{
    const std::string content = chunk("data", "abcd") + chunk("Fake", std::string(30, ' ')) + chunk("cue ", "xy");
    bool succeeded = false;
    // The budget grows by one byte per round, so the save is stopped at each of its writes in
    // turn, until the first round that gets through.
    for (int64_t budget = 0; budget < 80 && !succeeded; ++budget) {
        auto failing = IPtr<FailingStream>::adopt(new FailingStream(content, budget));
        ChunkList list(kFake, 2);
        list.add(kData, 0, 4);
        list.add(kFake, 12, 30);
        list.add(kCue, 50, 2);
        auto data = dataOf("0123456789");
        FChunkInfo* written = list.writeChunk(*failing, kList, *data);
        std::vector<Parsed> chain;
        // Checked in every round, failed or not: the headers in the stream must still lead from
        // chunk to chunk up to the exact end.
        ASSERT_TRUE(parseChain(contentOf(*failing), chain)) << budget;
        if (!written) {
            // The new chunk appears only once all of it is in place.
            for (const Parsed& p : chain)
                EXPECT_NE(p.id, "LIST") << budget;
            EXPECT_EQ(list.count(), 3) << budget;
            EXPECT_TRUE(list.at(1)->id->isEqual(kFake)) << budget;
            EXPECT_EQ(list.at(1)->size, 30) << budget;
            continue;
        }
        succeeded = true;
        ASSERT_EQ(chain.size(), 4u);
        EXPECT_EQ(chain[1].id, "LIST");
        EXPECT_EQ(chain[2].id, "Fake");
        EXPECT_EQ(list.count(), 4);
    }
    // Without this, a save that failed at every budget would pass the test.
    EXPECT_TRUE(succeeded);
}

TEST(ChunkList, AFailedFreeLeavesTheChunkAsItWas)
{
    for (int64_t budget = 0; budget < 20; ++budget) {
        auto failing = IPtr<FailingStream>::adopt(new FailingStream(chunk("cue ", "12345") + chunk("data", "ab"), budget));
        ChunkList list(kFake, 2);
        list.add(kCue, 0, 5);
        list.add(kData, 14, 2);
        const bool done = list.freeChunks(*failing, kCue);
        std::vector<Parsed> chain;
        ASSERT_TRUE(parseChain(contentOf(*failing), chain)) << budget;
        ASSERT_EQ(chain.size(), 2u);
        // File and list must agree on whether the chunk was freed, however far the writes got.
        EXPECT_EQ(chain[0].id == "Fake", list.at(0)->id->isEqual(kFake)) << budget;
        if (done) {
            EXPECT_EQ(contentOf(*failing), chunk("Fake", "     ") + chunk("data", "ab"));
        }
    }
}

TEST(ChunkList, DefragmentOnARealFileEndsWithOneFreeChunkAtTheEnd)
{
    const std::string content = chunk("Fake", "    ") + chunk("LIST", "abc") + chunk("Fake", "      ") + chunk("cue ", "de");
    ChunkFile file(content);
    ChunkList list(kFake, 2);
    list.add(kFake, 0, 4);
    list.add(kList, 12, 3);
    list.add(kFake, 24, 6);
    list.add(kCue, 38, 2);
    EXPECT_TRUE(list.defragment(file.stream()));
    ASSERT_EQ(list.count(), 3);
    EXPECT_TRUE(list.at(2)->id->isEqual(kFake));
    const std::string bytes = file.bytes();
    std::vector<Parsed> chain;
    ASSERT_TRUE(parseChain(bytes, chain));
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0].id, "LIST");
    // The used chunks fill bytes 0 to 21, and both free ones, 12 and 14 bytes with headers and
    // padding, are gathered behind them as a single chunk.
    EXPECT_EQ(chain[1].id, "cue ");
    EXPECT_EQ(chain[2].id, "Fake");
    EXPECT_EQ(bytes.substr(0, 22), chunk("LIST", "abc") + chunk("cue ", "de"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.at(i)->offset, chain[static_cast<size_t>(i)].offset);
}

TEST(ChunkList, FailedSeeksGiveTheFailureValues)
{
    ChunkFile file(chunk("Fake", std::string(30, ' ')));
    ChunkList list(kFake, 2);
    // The header offset of -4 is no position in a file, so the seek to it fails. The save has to
    // answer null and leave the list with its one entry.
    list.add(kFake, -4, 30);
    auto data = dataOf("0123456789");
    EXPECT_EQ(list.writeChunk(file.stream(), kList, *data), nullptr);
    EXPECT_EQ(list.count(), 1);
}

} // namespace
} // namespace vorn
