// Tests of the stream base: the IBStream face, text lines, comparing and copying, file types.
#include "collect/fstream.h"

#include "base/buffer.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Checks streams two ways: by their own calls, and through the IBStream face from getIBStream,
// which answers with result codes and out values. streamOf fills a memory stream and rewinds it,
// since writing leaves the position at the end, where a read would find nothing. Both ways share
// one position, so a seek on the stream moves the face as well. Later tests read lines into a
// Buffer, compare and copy whole streams, and match file types by their texts.
IPtr<FMemoryStream> streamOf(const std::string& text)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->writeRaw(text.data(), int64_t(text.size()));
    stream->rewind();
    return stream;
}

// Takes exactly getFill() bytes. readLine puts a zero behind the fill, and that byte is not part
// of the line.
std::string lineText(const Buffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.getData()), buffer.getFill());
}

TEST(FStream, QueryAnswersTheIBStreamFaceWithAReference)
{
    IPtr<FMemoryStream> stream = streamOf("abc");
    IPtr<IBStream> face = queryInterface<IBStream>(static_cast<FObject*>(stream.get()));
    ASSERT_TRUE(face);
    // Face and stream are one object with one count: 1 from adopt plus 1 that the query added for
    // the caller. Dropping the face brings it back to 1.
    EXPECT_EQ(face.get(), stream->getIBStream());
    EXPECT_EQ(stream->getRefCount(), 2);
    face.reset();
    EXPECT_EQ(stream->getRefCount(), 1);

    IPtr<IDependent> plain = queryInterface<IDependent>(stream->getIBStream());
    EXPECT_TRUE(plain);
}

TEST(FStream, IBStreamReadAndWriteResults)
{
    IPtr<FMemoryStream> stream = streamOf("abcdef");
    IBStream* face = stream->getIBStream();
    char out[8] = {};
    // No call gives back -7, so a count still at -7 afterwards shows that the out value was not
    // written.
    int32_t count = -7;
    EXPECT_EQ(face->read(out, 4, &count), kResultOk);
    EXPECT_EQ(count, 4);
    // After four of six bytes "ef" is left. Getting 2 of the 8 asked for is still kResultOk, and
    // the count may be null.
    EXPECT_EQ(face->read(out, 8, nullptr), kResultOk);
    count = -7;
    // With nothing left the answer is kResultFalse and the count stays as it was, so a caller must
    // look at the result before using the count.
    EXPECT_EQ(face->read(out, 8, &count), kResultFalse);
    EXPECT_EQ(count, -7);

    count = -7;
    EXPECT_EQ(face->write("xyz", 3, &count), kResultOk);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(face->write("xyz", 0, &count), kResultOk);
    EXPECT_EQ(face->write(nullptr, 3, &count), kResultFalse);

    uint8_t block[2] = {};
    // A stream over a caller's block does not grow: three bytes do not fit in two, which gives
    // kResultFalse without touching the count.
    IPtr<FMemoryStream> small = IPtr<FMemoryStream>::adopt(new FMemoryStream(block, 2));
    count = -7;
    EXPECT_EQ(small->getIBStream()->write("xyz", 3, &count), kResultFalse);
    EXPECT_EQ(count, -7);
}

TEST(FStream, IBStreamSeekMapsModesAndRefusesNegativePositions)
{
    // Each seek starts from position 4 of 10. From the end, -2 gives 10 - 2 = 8; from the current
    // position, 2 gives 6. A mode that is none of the three, here 7, counts from the start. A
    // refused seek still reports the position it worked out, 4 - 9 = -5.
    const struct
    {
        int64_t position;
        int32_t mode;
        int64_t result;
        tresult answer;
    } cases[] = {
        {3, IBStream::kSeekSet, 3, kResultOk},      {-2, IBStream::kSeekEnd, 8, kResultOk},
        {2, IBStream::kSeekCurrent, 6, kResultOk},  {5, 7, 5, kResultOk},
        {-1, IBStream::kSeekSet, -1, kResultFalse}, {-9, IBStream::kSeekCurrent, -5, kResultFalse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        IPtr<FMemoryStream> stream = streamOf("0123456789");
        stream->seek(4, FStreamer::kSeekSet);
        int64_t result = 99;
        EXPECT_EQ(stream->getIBStream()->seek(c.position, c.mode, &result), c.answer);
        EXPECT_EQ(result, c.result);
    }
    IPtr<FMemoryStream> stream = streamOf("0123");
    EXPECT_EQ(stream->getIBStream()->seek(2, IBStream::kSeekSet, nullptr), kResultOk);
    EXPECT_EQ(stream->tell(), 2);
}

TEST(FStream, IBStreamTellNeedsAnOutValue)
{
    IPtr<FMemoryStream> stream = streamOf("0123");
    stream->seek(3, FStreamer::kSeekSet);
    EXPECT_EQ(stream->getIBStream()->tell(nullptr), kInvalidArgument);
    int64_t position = 0;
    EXPECT_EQ(stream->getIBStream()->tell(&position), kResultOk);
    EXPECT_EQ(position, 3);
}

TEST(FStream, StreamerOverTheIBStreamFaceReadsWhatWasWritten)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    IBStreamer streamer(stream->getIBStream(), FStreamer::kBigEndian);
    ASSERT_TRUE(streamer.writeInt32(0x01020304));
    ASSERT_TRUE(streamer.writeString8("vst"));
    EXPECT_EQ(std::memcmp(stream->getData(), "\x01\x02\x03\x04", 4), 0);
    streamer.seek(0, FStreamer::kSeekSet);
    int32_t value = 0;
    ASSERT_TRUE(streamer.readInt32(value));
    EXPECT_EQ(value, 0x01020304);
    // The text is allocated for the caller, who must release it with std::free.
    char* text = streamer.readString8();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "vst");
    std::free(text);
    uint8_t beyond = 1;
    EXPECT_FALSE(streamer.readInt8u(beyond));
    EXPECT_EQ(beyond, 0);
}

TEST(FStream, ReadLineTrimsAndSkipsEmptyLines)
{
    IPtr<FMemoryStream> stream = streamOf("ab  \r\n\r\ncd");
    Buffer line;
    // The four characters "ab  " end at \r. The line end and the empty line behind it are consumed
    // too, 4 + 4 = 8, so the next call starts right at "cd".
    ASSERT_TRUE(stream->readLine(line, 1));
    EXPECT_EQ(lineText(line), "ab");
    EXPECT_EQ(line.getData()[line.getFill()], 0);
    EXPECT_EQ(stream->tell(), 8);
    ASSERT_TRUE(stream->readLine(line, 1));
    EXPECT_EQ(lineText(line), "cd");
    EXPECT_EQ(stream->tell(), 10);
    EXPECT_FALSE(stream->readLine(line, 1));
}

TEST(FStream, ReadLineModes)
{
    const struct
    {
        const char* name;
        const char* input;
        int32_t mode;
        const char* line;
        // Position after the call. It shows that a run of \r and \n in any order is taken as one
        // line end: "ab" and five such characters give 7.
        int64_t next;
    } cases[] = {
        {"mode 0 keeps blanks", " \tab \n", 0, " \tab ", 6},
        {"mode 1 trims both ends", " \ta b\t \nx", 1, "a b", 8},
        {"blank line in mode 1", "   \nx", 1, "", 4},
        {"other mode keeps nothing", "abc\nx", 2, "", 4},
        {"line feed alone", "\nx", 0, "", 1},
        {"carriage return ends the line", "ab\rcd", 0, "ab", 3},
        {"runs of line ends", "ab\n\r\n\n\rcd", 0, "ab", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<FMemoryStream> stream = streamOf(c.input);
        Buffer line;
        ASSERT_TRUE(stream->readLine(line, c.mode));
        EXPECT_EQ(lineText(line), c.line);
        ASSERT_GE(line.getSize(), line.getFill() + 1);
        EXPECT_EQ(line.getData()[line.getFill()], 0);
        EXPECT_EQ(stream->tell(), c.next);
    }
}

TEST(FStream, ReadLineOnAnEmptyStreamAnswersFalse)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    Buffer line;
    EXPECT_FALSE(stream->readLine(line, 0));
}

TEST(FStream, ReadLineLongerThanTheBufferGrowsIt)
{
    const std::string longLine(10000, 'w');
    IPtr<FMemoryStream> stream = streamOf(longLine + "\nnext");
    Buffer line(4);
    ASSERT_TRUE(stream->readLine(line, 0));
    EXPECT_EQ(lineText(line), longLine);
    EXPECT_EQ(stream->tell(), 10001);
}

TEST(FStream, ContentEqualsComparesAllBytesFromTheStart)
{
    const std::string text(2048, 'e');
    IPtr<FMemoryStream> a = streamOf(text);
    IPtr<FMemoryStream> b = streamOf(text);
    // The comparison must not start here at 100: the rest of a would then be 1,948 bytes against
    // 2,048, and the answer false.
    a->seek(100, FStreamer::kSeekSet);
    EXPECT_TRUE(a->contentEquals(*b));

    IPtr<FMemoryStream> longer = streamOf(text + "x");
    EXPECT_FALSE(a->contentEquals(*longer));

    std::string changed = text;
    changed[1500] = 'f';
    IPtr<FMemoryStream> different = streamOf(changed);
    EXPECT_FALSE(a->contentEquals(*different));

    IPtr<FMemoryStream> empty1 = streamOf("");
    IPtr<FMemoryStream> empty2 = streamOf("");
    EXPECT_TRUE(empty1->contentEquals(*empty2));
    EXPECT_TRUE(a->contentEquals(*a));
}

TEST(FStream, WriteText16WritesUnitsAndTheTerminatorWhenAsked)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // Two units and the terminator make 3 * 2 = 6 bytes. A null text writes nothing, not even the
    // terminator asked for.
    EXPECT_EQ(stream->writeText16(u"a\u00E9", true), 6);
    EXPECT_EQ(stream->writeText16(u"b", false), 2);
    EXPECT_EQ(stream->writeText16(nullptr, true), 0);
    EXPECT_EQ(stream->getSize(), 8);
    EXPECT_EQ(std::memcmp(stream->getData(), "a\0\xE9\0\0\0b\0", 8), 0);
}

TEST(FStream, GenericCopyAndWriteToCheckTheCounts)
{
    Buffer source("0123456789", 10);
    // A buffer stream uses the buffer's fill as its position, so 0 makes it read from the first
    // byte.
    source.setFillSize(0);
    IPtr<FBufferStream> from = IPtr<FBufferStream>::adopt(new FBufferStream(source));
    Buffer sink;
    IPtr<FBufferStream> to = IPtr<FBufferStream>::adopt(new FBufferStream(sink));
    ASSERT_TRUE(from->copyTo(*to, 4));
    EXPECT_EQ(lineText(sink), "0123");
    // Six bytes are left of the 20 asked for. They are copied all the same, and the false tells
    // the caller that the count fell short.
    EXPECT_FALSE(from->copyTo(*to, 20));
    EXPECT_EQ(lineText(sink), "0123456789");
    EXPECT_FALSE(from->copyTo(*from, 1));

    Buffer whole;
    IPtr<FBufferStream> target = IPtr<FBufferStream>::adopt(new FBufferStream(whole));
    // writeTo, unlike copyTo, starts at the first byte wherever the stream stands: from 7 the
    // result is still all ten digits.
    source.setFillSize(7);
    ASSERT_TRUE(from->writeTo(*target));
    EXPECT_EQ(lineText(whole), "0123456789");
}

TEST(FStream, WriteToStopsAtAShortWrite)
{
    std::string text(3000, 'p');
    Buffer source(text.data(), uint32_t(text.size()));
    source.setFillSize(0);
    IPtr<FBufferStream> from = IPtr<FBufferStream>::adopt(new FBufferStream(source));
    // Half of the 3,000 bytes fit. The target then takes less than it is given, and writeTo has to
    // notice this instead of answering true.
    uint8_t block[1500] = {};
    IPtr<FMemoryStream> target = IPtr<FMemoryStream>::adopt(new FMemoryStream(block, sizeof(block)));
    EXPECT_FALSE(from->writeTo(*target));
}

TEST(FStream, CopiesTakeTheFileTypeAndByteOrder)
{
    IPtr<FMemoryStream> stream = streamOf("x");
    EXPECT_FALSE(stream->getFileType().isEqual(&stream->getFileType()));
    const FFileType wave(u"Wave File", u"WAVE", u"WAV", u"wav", u"audio/wav");
    stream->setFileType(wave);
    stream->setByteOrder(FStreamer::kBigEndian);
    EXPECT_TRUE(stream->getFileType().isEqual(&wave));

    IPtr<CmObject> clone = IPtr<CmObject>::adopt(stream->clone());
    FMemoryStream* copy = static_cast<FMemoryStream*>(clone.get());
    EXPECT_TRUE(copy->getFileType().isEqual(&wave));
    EXPECT_EQ(copy->getByteOrder(), FStreamer::kBigEndian);
}

TEST(FFileType, EqualWhenAnyKnownTypeTextIsShared)
{
    // Texts are compared without regard to case, "WAV" with "wav" and "Audio/X-Wav" with
    // "audio/x-wav", and one pair in common is enough. wave and mime share none. A text missing on
    // both sides is no match, so empty differs even from itself.
    const FFileType wave(u"Wave", u"WAVE", u"WAV", nullptr, nullptr);
    const FFileType byExtension(nullptr, nullptr, u"wav", nullptr, nullptr);
    const FFileType byMime(nullptr, nullptr, u"wave", nullptr, u"Audio/X-Wav");
    const FFileType mime(nullptr, nullptr, nullptr, nullptr, u"audio/x-wav");
    const FFileType empty;
    EXPECT_TRUE(wave.isEqual(&byExtension));
    EXPECT_TRUE(byMime.isEqual(&mime));
    EXPECT_FALSE(wave.isEqual(&mime));
    EXPECT_FALSE(empty.isEqual(&empty));
    EXPECT_FALSE(wave.isEqual(nullptr));
    IPtr<FMemoryStream> other = streamOf("");
    EXPECT_FALSE(wave.isEqual(other.get()));

    FFileType copy(wave);
    EXPECT_TRUE(copy.isEqual(&byExtension));
    FFileType assigned;
    assigned = mime;
    EXPECT_TRUE(assigned.isEqual(&byMime));
}

} // namespace
} // namespace vorn
