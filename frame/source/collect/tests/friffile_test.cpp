// Tests of RIFF-style chunk headers: the written layout and its size patching, nesting, write
// failures, and reading that refuses truncated and lying files.
#include "collect/friffile.h"

#include "collect/fmemorystream.h"
#include "collect/tests/attributetest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vorn {
namespace {

using test::bytesOf;
using test::streamOf;

// The first letter is in the highest byte, so a big-endian stream writes the identifiers in
// reading order.
constexpr int32_t kForm = 0x54455354;  // "TEST"
constexpr int32_t kChunk = 0x44415441; // "DATA"
constexpr int32_t kInner = 0x494E4E52; // "INNR"

int32_t wordAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    int32_t value = 0;
    // Copied because offsets such as 23 are not aligned for a 32-bit read. The bytes are taken in
    // the machine's own order.
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

void writeBytes(FStream& stream, int32_t n)
{
    // Counting bytes make stray data recognisable: bytes 4 to 7 read as the little-endian word
    // 0x07060504.
    for (int32_t i = 0; i < n; ++i)
        stream.writeInt8u(uint8_t(i));
}

IPtr<FMemoryStream> newStream() { return IPtr<FMemoryStream>::adopt(new FMemoryStream); }

TEST(FRiffFile, OneChunkGivesTheSpecifiedLayout)
{
    IPtr<FMemoryStream> stream = newStream();
    FRiffFile riff(*stream);
    ASSERT_TRUE(riff.beginForm(kForm));
    ASSERT_TRUE(riff.beginChunk(kChunk));
    writeBytes(*stream, 10);
    ASSERT_TRUE(riff.endChunk());
    ASSERT_TRUE(riff.endForm());

    const std::vector<uint8_t> bytes = bytesOf(*stream);
    // 12 bytes of outer header, 8 of chunk header and 10 of data.
    ASSERT_EQ(bytes.size(), 30u);
    EXPECT_EQ(wordAt(bytes, 0), FRiffFile::kRiffIdentifier);
    // The form's size counts what follows the 12-byte header, 8 + 10, and leaves out the form type
    // itself.
    EXPECT_EQ(wordAt(bytes, 4), 18);
    EXPECT_EQ(wordAt(bytes, 8), kForm);
    EXPECT_EQ(wordAt(bytes, 12), kChunk);
    EXPECT_EQ(wordAt(bytes, 16), 10);
    // Sizes are patched by going back to offsets 4 and 16; the position must return to the end, or
    // the next write would land inside the file.
    EXPECT_EQ(stream->tell(), 30);
}

TEST(FRiffFile, AnEmptyChunkClosesWithSizeZero)
{
    IPtr<FMemoryStream> stream = newStream();
    FRiffFile riff(*stream);
    ASSERT_TRUE(riff.beginForm(kForm));
    ASSERT_TRUE(riff.beginChunk(kChunk));
    ASSERT_TRUE(riff.endChunk());
    ASSERT_TRUE(riff.endForm());
    const std::vector<uint8_t> bytes = bytesOf(*stream);
    ASSERT_EQ(bytes.size(), 20u);
    // An empty chunk still adds its 8 header bytes to the form.
    EXPECT_EQ(wordAt(bytes, 4), 8);
    EXPECT_EQ(wordAt(bytes, 16), 0);
}

TEST(FRiffFile, ANewFormLeavesNoChunkOfTheFormBeforeOpen)
{
    IPtr<FMemoryStream> stream = newStream();
    FRiffFile riff(*stream);
    ASSERT_TRUE(riff.beginForm(kForm));
    ASSERT_TRUE(riff.beginChunk(kChunk));
    // The write given up: the form starts again at the stream's start, where the chunk stood.
    ASSERT_TRUE(riff.beginForm(kForm));
    writeBytes(*stream, 10);
    // The new form has forgotten the open chunk, so there is nothing to close and no size is
    // patched.
    EXPECT_FALSE(riff.endChunk());
    // 12 bytes of the new header plus the 10 written. A form that began at the old position would
    // end further on.
    EXPECT_EQ(stream->tell(), 22);
    // Bytes 4 to 7 of those written stay where the given-up chunk's size stood.
    EXPECT_EQ(wordAt(bytesOf(*stream), 16), 0x07060504);
}

TEST(FRiffFile, BigEndianStreamsReadRiffInTheFirstBytes)
{
    IPtr<FMemoryStream> stream = newStream();
    // Set before the first write, since the identifiers are written in the order in force at that
    // moment.
    stream->setByteOrder(FStreamer::kBigEndian);
    FRiffFile riff(*stream);
    ASSERT_TRUE(riff.beginForm(kForm));
    ASSERT_TRUE(riff.endForm());
    const std::vector<uint8_t> bytes = bytesOf(*stream);
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "TEST", 4), 0);
}

TEST(FRiffFile, NestedChunksPatchTheirOwnSizes)
{
    IPtr<FMemoryStream> stream = newStream();
    FRiffFile riff(*stream);
    ASSERT_TRUE(riff.beginForm(kForm));
    ASSERT_TRUE(riff.beginChunk(kChunk));
    // An odd count on purpose: no pad byte follows the data, so the inner header starts at 12 + 8
    // + 3 = 23 and its size is at 27.
    writeBytes(*stream, 3);
    ASSERT_TRUE(riff.beginChunk(kInner));
    writeBytes(*stream, 4);
    // Closes the innermost chunk; the byte written next belongs to the outer one again.
    ASSERT_TRUE(riff.endChunk());
    writeBytes(*stream, 1);
    ASSERT_TRUE(riff.endChunk());
    ASSERT_TRUE(riff.endForm());

    const std::vector<uint8_t> bytes = bytesOf(*stream);
    ASSERT_EQ(bytes.size(), 12u + 8 + 3 + 8 + 4 + 1);
    // The outer size takes in the inner chunk with its header: 3 + 8 + 4 + 1 = 16.
    EXPECT_EQ(wordAt(bytes, 16), 3 + 8 + 4 + 1);
    EXPECT_EQ(wordAt(bytes, 23), kInner);
    EXPECT_EQ(wordAt(bytes, 27), 4);
    EXPECT_EQ(wordAt(bytes, 4), int32_t(bytes.size()) - 12);
}

TEST(FRiffFile, ListSizesCountTheBytesAfterTheType)
{
    IPtr<FMemoryStream> stream = newStream();
    FRiffFile riff(*stream);
    ASSERT_TRUE(riff.beginForm(kForm));
    ASSERT_TRUE(riff.beginList(kChunk, kInner));
    writeBytes(*stream, 6);
    EXPECT_FALSE(riff.endChunk()); // a list is innermost
    // The list before is still open, as endChunk() refused it, so this one nests inside it. It
    // starts at 12 + 12 + 6 = 30, with its size at 34 and its type at 38.
    ASSERT_TRUE(riff.beginList(kChunk, kInner));
    writeBytes(*stream, 6);
    ASSERT_TRUE(riff.endList());
    ASSERT_TRUE(riff.endForm());
    const std::vector<uint8_t> bytes = bytesOf(*stream);
    // The list's 4-byte type is not counted, just the 6 bytes after it.
    EXPECT_EQ(wordAt(bytes, 30 + 4), 6);
    EXPECT_EQ(wordAt(bytes, 30 + 8), kInner);
}

TEST(FRiffFile, EndsWithoutABeginFail)
{
    IPtr<FMemoryStream> stream = newStream();
    FRiffFile riff(*stream);
    EXPECT_FALSE(riff.endChunk());
    EXPECT_FALSE(riff.endList());
    EXPECT_FALSE(riff.endForm()); // shorter than the outer header
    // The refused ends must not write even part of a header.
    EXPECT_EQ(stream->getSize(), 0);
}

TEST(FRiffFile, WriteFailuresAnswerFalse)
{
    // Room for the 12-byte outer header and 2 bytes more, so the 8-byte chunk header cannot fit.
    uint8_t block[14] = {};
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(block, sizeof block));
    FRiffFile riff(*stream);
    EXPECT_TRUE(riff.beginForm(kForm));
    EXPECT_FALSE(riff.beginChunk(kChunk));
    EXPECT_FALSE(riff.endChunk()); // the failed chunk was never opened

    // Too short even for the outer header.
    uint8_t tiny[6] = {};
    IPtr<FMemoryStream> small = IPtr<FMemoryStream>::adopt(new FMemoryStream(tiny, sizeof tiny));
    FRiffFile cramped(*small);
    EXPECT_FALSE(cramped.beginForm(kForm));
}

TEST(FRiffFile, ReadsBackWhatItWrote)
{
    IPtr<FMemoryStream> stream = newStream();
    FRiffFile writer(*stream);
    ASSERT_TRUE(writer.beginForm(kForm));
    ASSERT_TRUE(writer.beginChunk(kChunk));
    writeBytes(*stream, 5);
    ASSERT_TRUE(writer.endChunk());
    ASSERT_TRUE(writer.beginChunk(kInner));
    writeBytes(*stream, 2);
    ASSERT_TRUE(writer.endChunk());
    ASSERT_TRUE(writer.endForm());

    // The stream is not rewound here although the writer left it at the end: readForm() goes to
    // the start by itself.
    FRiffFile reader(*stream);
    int32_t form = 0;
    int32_t size = 0;
    ASSERT_TRUE(reader.readForm(form, size));
    EXPECT_EQ(form, kForm);
    EXPECT_EQ(size, 8 + 5 + 8 + 2);
    int32_t id = 0;
    ASSERT_TRUE(reader.readChunkHeader(id, size));
    EXPECT_EQ(id, kChunk);
    EXPECT_EQ(size, 5);
    // A chunk header leaves the position at the data, here 20, and the caller skips it by the
    // announced size. 20 + 5 = 25 is odd and the next header stands right there, without padding.
    EXPECT_EQ(reader.seek(size, FStreamer::kSeekCurrent), 25);
    ASSERT_TRUE(reader.readChunkHeader(id, size));
    EXPECT_EQ(id, kInner);
    EXPECT_EQ(size, 2);
    reader.seek(size, FStreamer::kSeekCurrent);
    EXPECT_FALSE(reader.readChunkHeader(id, size)); // the end
    // The id of the chunk before must not linger after a failed read, or a loop that looks at the
    // id would take it for another chunk.
    EXPECT_EQ(id, 0);
}

std::vector<uint8_t> littleWords(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes;
    for (int32_t word : words) {
        // Unsigned, so the shifts of negative words such as -4 are well defined. Writing byte by
        // byte gives the same file on any machine.
        const auto value = uint32_t(word);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    }
    return bytes;
}

TEST(FRiffFile, DamagedOuterHeadersAreRefused)
{
    const std::vector<std::vector<uint8_t>> files = {
        {},
        {'R', 'I'},
        littleWords({0x46464952, 0, kForm}),                 // "RIFF" in the wrong byte order
        littleWords({FRiffFile::kRiffIdentifier}),         // truncated after the identifier
        littleWords({FRiffFile::kRiffIdentifier, 0}),      // truncated before the form
        littleWords({FRiffFile::kRiffIdentifier, 1, kForm}), // claims a byte that is not there
        littleWords({FRiffFile::kRiffIdentifier, -4, kForm}),
        littleWords({FRiffFile::kRiffIdentifier, 0x7FFFFFFF, kForm, 0}),
    };
    for (const auto& file : files) {
        IPtr<FMemoryStream> stream = streamOf(file);
        FRiffFile reader(*stream);
        // Starting from -1 shows that a refusal sets both outputs to 0 and does not merely leave
        // them alone.
        int32_t form = -1;
        int32_t size = -1;
        EXPECT_FALSE(reader.readForm(form, size)) << file.size();
        EXPECT_EQ(form, 0);
        EXPECT_EQ(size, 0);
    }

    // The counterpart of the refused files: the 4 bytes claimed are exactly the one word after the
    // form.
    IPtr<FMemoryStream> exact = streamOf(littleWords({FRiffFile::kRiffIdentifier, 4, kForm, 7}));
    FRiffFile reader(*exact);
    int32_t form = 0;
    int32_t size = 0;
    EXPECT_TRUE(reader.readForm(form, size));
    EXPECT_EQ(size, 4);
}

TEST(FRiffFile, DamagedChunkHeadersAreRefused)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool valid;
    };
    // The size is checked against the bytes left after the header: with 4 there, 4 is accepted and
    // 5 refused. A size of 0 needs no data and is valid.
    const Case cases[] = {
        {{}, false},
        {{1, 2, 3}, false},
        {littleWords({kChunk}), false},
        {littleWords({kChunk, 4}), false},        // announces data that is missing
        {littleWords({kChunk, -1, 0}), false},    // negative
        {littleWords({kChunk, 5, 0}), false},     // one byte more than there is
        {littleWords({kChunk, 4, 0}), true},
        {littleWords({kChunk, 0}), true},
    };
    for (const Case& c : cases) {
        IPtr<FMemoryStream> stream = streamOf(c.bytes);
        FRiffFile reader(*stream);
        int32_t id = -1;
        int32_t size = -1;
        EXPECT_EQ(reader.readChunkHeader(id, size), c.valid) << int(&c - cases);
        // The outputs are checked for refused headers alone; both must have been changed from -1
        // to 0.
        if (!c.valid) {
            EXPECT_EQ(id, 0);
            EXPECT_EQ(size, 0);
        }
    }
}

} // namespace
} // namespace vorn
