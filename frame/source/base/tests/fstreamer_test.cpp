// Tests of the typed streamer: wire forms in both byte orders, truncated input, texts, size sections.
#include "base/fstreamer.h"

#include "base/ibstream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

// A streamer over a byte vector; reads end at the vector's end.
class VectorStreamer : public FStreamer
{
public:
    explicit VectorStreamer(int16_t byteOrder = kLittleEndian, Bytes content = {})
        : FStreamer(byteOrder), bytes(std::move(content))
    {
    }

    // Copies what lies between the position and the end, and advances by that amount only: 4 bytes
    // asked for with 3 left gives 3.
    int64_t readRaw(void* buffer, int64_t size) override
    {
        // The outer clamp covers a position beyond the end, where the remaining size is negative
        // and must count as 0.
        const int64_t count = std::max<int64_t>(0, std::min<int64_t>(size, int64_t(bytes.size()) - position));
        if (count > 0)
            std::memcpy(buffer, bytes.data() + position, size_t(count));
        position += count;
        return count;
    }
    // Overwrites in place and grows the vector only past its end, so a size field can be filled in
    // later without cutting off what follows it.
    int64_t writeRaw(const void* buffer, int64_t size) override
    {
        // With a limit of 3, a write of 4 bytes at position 0 stores 3, and the next write stores
        // none. The short count is what tells the caller of the failure.
        if (writeLimit >= 0 && position + size > writeLimit)
            size = std::max<int64_t>(0, writeLimit - position);
        if (bytes.size() < size_t(position + size))
            bytes.resize(size_t(position + size));
        if (size > 0)
            std::memcpy(bytes.data() + position, buffer, size_t(size));
        position += size;
        return size;
    }
    // Any mode but the first two counts from the end. The result is not clamped: from a position
    // past the end, reads give 0 bytes and a write fills the gap with zeros.
    int64_t seek(int64_t target, int32_t mode) override
    {
        if (mode == kSeekSet)
            position = target;
        else if (mode == kSeekCurrent)
            position += target;
        else
            position = int64_t(bytes.size()) + target;
        return position;
    }
    int64_t tell() override { return position; }

    Bytes bytes;
    int64_t position = 0;
    // An absolute end position for writes; a negative value means no limit.
    int64_t writeLimit = -1;
};

// One row of the width tables. The functions hide the value type, so one loop can run rows of
// different types.
struct WidthCase
{
    const char* name;
    std::function<bool(FStreamer&)> write;
    // Reads one value; answers whether the read succeeded and the value equals the written one.
    std::function<bool(FStreamer&)> readsBack;
    // Reads one value from short input; answers whether it failed and stored 0.
    std::function<bool(FStreamer&)> failsWithZero;
    Bytes little;
    Bytes big;
};

// Binds a value and its matching pair of write and read members into closures. They capture by
// copy, because the row outlives this call and its parameters.
template <class T>
WidthCase widthCase(const char* name, T value, bool (FStreamer::*write)(T), bool (FStreamer::*read)(T&), Bytes little,
                    Bytes big)
{
    return WidthCase{
        name,
        [=](FStreamer& s) { return (s.*write)(value); },
        [=](FStreamer& s) {
            T got{};
            return (s.*read)(got) && got == value;
        },
        [=](FStreamer& s) {
            // Starts at the written value, which is nonzero in each row, so a 0 afterwards must
            // have been stored by the failed read.
            T got = value;
            return !(s.*read)(got) && got == T(0);
        },
        little,
        big,
    };
}

std::vector<WidthCase> widthCases()
{
    // The integer -2 in 16 bits is 0xFFFE, so FE comes first in little endian. The float 1.0 has
    // the bits 0x3F800000 and the double -2.5 the bits 0xC004000000000000. A bool takes two bytes
    // on the wire, as a 16-bit integer does.
    return {
        widthCase<int8_t>("int8", -2, &FStreamer::writeInt8, &FStreamer::readInt8, {0xFE}, {0xFE}),
        widthCase<uint8_t>("uint8", 0xAB, &FStreamer::writeInt8u, &FStreamer::readInt8u, {0xAB}, {0xAB}),
        widthCase<int16_t>("int16", -2, &FStreamer::writeInt16, &FStreamer::readInt16, {0xFE, 0xFF}, {0xFF, 0xFE}),
        widthCase<uint16_t>("uint16", 0xBEEF, &FStreamer::writeInt16u, &FStreamer::readInt16u, {0xEF, 0xBE},
                            {0xBE, 0xEF}),
        widthCase<int32_t>("int32", 0x01020304, &FStreamer::writeInt32, &FStreamer::readInt32, {4, 3, 2, 1},
                           {1, 2, 3, 4}),
        widthCase<uint32_t>("uint32", 0xDEADBEEF, &FStreamer::writeInt32u, &FStreamer::readInt32u,
                            {0xEF, 0xBE, 0xAD, 0xDE}, {0xDE, 0xAD, 0xBE, 0xEF}),
        widthCase<int64_t>("int64", 0x0102030405060708, &FStreamer::writeInt64, &FStreamer::readInt64,
                           {8, 7, 6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6, 7, 8}),
        widthCase<uint64_t>("uint64", 0xF1F2F3F4F5F6F7F8, &FStreamer::writeInt64u, &FStreamer::readInt64u,
                            {0xF8, 0xF7, 0xF6, 0xF5, 0xF4, 0xF3, 0xF2, 0xF1},
                            {0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8}),
        widthCase<float>("float", 1.0f, &FStreamer::writeFloat, &FStreamer::readFloat, {0, 0, 0x80, 0x3F},
                         {0x3F, 0x80, 0, 0}),
        widthCase<double>("double", -2.5, &FStreamer::writeDouble, &FStreamer::readDouble,
                          {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, {0xC0, 0x04, 0, 0, 0, 0, 0, 0}),
        widthCase<bool>("bool", true, &FStreamer::writeBool, &FStreamer::readBool, {1, 0}, {0, 1}),
    };
}

TEST(FStreamer, EveryWidthHasItsWireFormInBothByteOrders)
{
    for (const WidthCase& c : widthCases()) {
        for (int16_t order : {int16_t(FStreamer::kLittleEndian), int16_t(FStreamer::kBigEndian)}) {
            SCOPED_TRACE(std::string(c.name) + (order ? " big" : " little"));
            VectorStreamer s(order);
            ASSERT_TRUE(c.write(s));
            EXPECT_EQ(s.bytes, order ? c.big : c.little);
            s.position = 0;
            EXPECT_TRUE(c.readsBack(s));
            // The read must use up the whole form; a narrower read could give the right value for
            // a small number and still leave bytes behind.
            EXPECT_EQ(s.position, int64_t(s.bytes.size()));
        }
    }
}

TEST(FStreamer, TruncatedInputGivesFalseAndZeroForEveryWidth)
{
    for (const WidthCase& c : widthCases()) {
        for (int16_t order : {int16_t(FStreamer::kLittleEndian), int16_t(FStreamer::kBigEndian)}) {
            SCOPED_TRACE(std::string(c.name) + (order ? " big" : " little"));
            Bytes shortInput = order ? c.big : c.little;
            // One missing byte is the smallest possible truncation: an 8-bit value finds an empty
            // stream, a 64-bit value finds 7 of its 8 bytes.
            shortInput.pop_back();
            VectorStreamer s(order, shortInput);
            EXPECT_TRUE(c.failsWithZero(s));
        }
    }
}

TEST(FStreamer, AnyNonZeroByteOrderSwaps)
{
    // The byte order works as a flag: 7 gives the same bytes as big endian.
    VectorStreamer s(7);
    ASSERT_TRUE(s.writeInt32(0x01020304));
    EXPECT_EQ(s.bytes, (Bytes{1, 2, 3, 4}));
}

TEST(FStreamer, BoolReadsAnyNonZeroValueAsTrue)
{
    // Two values of two bytes each. The first is 0x0200, whose low byte is zero, so a reader that
    // looked at one byte only would take it for false.
    VectorStreamer s(FStreamer::kLittleEndian, {0x00, 0x02, 0x00, 0x00});
    bool value = false;
    EXPECT_TRUE(s.readBool(value));
    EXPECT_TRUE(value);
    EXPECT_TRUE(s.readBool(value));
    EXPECT_FALSE(value);
}

TEST(FStreamer, ShortWriteAnswersFalse)
{
    VectorStreamer s;
    s.writeLimit = 3;
    // Three of the four bytes still fit before the limit. That partial write counts as a failure,
    // and the following 16-bit write finds no room at all.
    EXPECT_FALSE(s.writeInt32(1));
    EXPECT_FALSE(s.writeInt16(1));
}

TEST(FStreamer, ArrayReadStopsAtTheFirstFailingValue)
{
    VectorStreamer writer(FStreamer::kBigEndian);
    const int16_t values[] = {1, -2, 3};
    ASSERT_TRUE(writer.writeInt16Array(values, 3));
    EXPECT_EQ(writer.bytes, (Bytes{0, 1, 0xFF, 0xFE, 0, 3}));

    Bytes truncated = writer.bytes;
    truncated.resize(3); // the second value is cut in half
    VectorStreamer reader(FStreamer::kBigEndian, truncated);
    // The filler 9 tells three outcomes apart: 1 was read, 0 was stored by the failing read, and 9
    // was never reached.
    int16_t read[] = {9, 9, 9};
    EXPECT_FALSE(reader.readInt16Array(read, 3));
    EXPECT_EQ(read[0], 1);
    EXPECT_EQ(read[1], 0);
    EXPECT_EQ(read[2], 9);
}

TEST(FStreamer, Int32ArraysRoundTripInBothByteOrders)
{
    for (int16_t order : {int16_t(0), int16_t(1)}) {
        VectorStreamer s(order);
        // The first value has four different bytes, so a swap done on one side only would change
        // it.
        const uint32_t values[] = {0xDEADBEEF, 1, 0};
        ASSERT_TRUE(s.writeInt32uArray(values, 3));
        s.position = 0;
        uint32_t read[3] = {};
        EXPECT_TRUE(s.readInt32uArray(read, 3));
        EXPECT_EQ(std::memcmp(read, values, sizeof(values)), 0);
    }
}

TEST(FStreamer, String8HasItsLengthPrefixedForm)
{
    VectorStreamer s;
    ASSERT_TRUE(s.writeString8("abc"));
    // The length counts the terminator, so three characters give 4.
    EXPECT_EQ(s.bytes, (Bytes{4, 0, 0, 0, 'a', 'b', 'c', 0}));

    VectorStreamer null;
    ASSERT_TRUE(null.writeString8(nullptr));
    // A null text becomes a bare length of 0. The reader answers null for that length, so null and
    // the empty text, which has length 1, stay distinct.
    EXPECT_EQ(null.bytes, (Bytes{0, 0, 0, 0}));

    VectorStreamer big(FStreamer::kBigEndian);
    ASSERT_TRUE(big.writeString8("abc"));
    // Only the length follows the byte order; the characters are single bytes.
    EXPECT_EQ(big.bytes, (Bytes{0, 0, 0, 4, 'a', 'b', 'c', 0}));
}

TEST(FStreamer, String8ReadsBackAndIsFreedByTheCaller)
{
    VectorStreamer s;
    ASSERT_TRUE(s.writeString8("hello"));
    s.position = 0;
    char* text = s.readString8();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello");
    // The text comes from the C heap, so it has to go back through free and not through delete.
    std::free(text);
    EXPECT_EQ(s.position, int64_t(s.bytes.size()));
}

TEST(FStreamer, String8ReadRefusesBadLengthsAndShortStreams)
{
    const struct
    {
        const char* name;
        Bytes input;
    } cases[] = {
        {"no length", {}},
        {"half a length", {4, 0}},
        {"length 0", {0, 0, 0, 0, 'a'}},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}},
        {"ends inside the text", {4, 0, 0, 0, 'a', 'b'}},
        {"huge length, few bytes", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c', 0}},
    };
    // The huge length is 2147483647 with four bytes behind it. It passes any test for a positive
    // number, so the reader has to notice that the stream ends early.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VectorStreamer s(FStreamer::kLittleEndian, c.input);
        char* text = s.readString8();
        EXPECT_EQ(text, nullptr);
        // Freeing null does nothing; this matters only if the expectation above failed and a
        // buffer came back.
        std::free(text);
    }
}

TEST(FStreamer, String8WithoutTerminatorInTheStreamIsTerminated)
{
    // The length 3 covers x, y and z. The last counted byte is the terminator's place, so z gives
    // way to a zero. The w is not touched, and the position ends at 4 + 3 = 7.
    VectorStreamer s(FStreamer::kLittleEndian, {3, 0, 0, 0, 'x', 'y', 'z', 'w'});
    char* text = s.readString8();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "xy");
    std::free(text);
    EXPECT_EQ(s.position, 7);
}

TEST(FStreamer, String8LongerThanOnePieceReadsBack)
{
    // Together with the terminator this makes 200001 bytes, so pieces joined wrongly would show in
    // the comparison.
    const std::string longText(200000, 'q');
    VectorStreamer s;
    ASSERT_TRUE(s.writeString8(longText.c_str()));
    s.position = 0;
    char* text = s.readString8();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), longText);
    std::free(text);
}

TEST(FStreamer, Text8WritesItsBytesAndTheTerminatorOnlyWhenAsked)
{
    VectorStreamer s;
    // The answer is the number of bytes written: two characters here, then one character and its
    // terminator. A null text writes nothing, not even the terminator that was asked for.
    EXPECT_EQ(s.writeText8("ab", false), 2);
    EXPECT_EQ(s.writeText8("c", true), 2);
    EXPECT_EQ(s.writeText8(nullptr, true), 0);
    EXPECT_EQ(s.bytes, (Bytes{'a', 'b', 'c', 0}));
}

TEST(FStreamer, ReadText8EndsLinesAndStaysInsideTheBuffer)
{
    // A line feed ends the line. It is kept when it stands alone and removed together with a
    // carriage return before it; a carriage return elsewhere is ordinary text.
    const struct
    {
        const char* name;
        std::string input;
        // Includes the terminator. With capacity 2, "abc" gives "a" but moves the position by 2,
        // as the last byte taken gives way to the terminator.
        int32_t capacity;
        std::string text;
        int64_t consumed;
    } cases[] = {
        {"carriage return and line feed removed", "ab\r\nz", 10, "ab", 4},
        {"line feed alone stays", "ab\nz", 10, "ab\n", 3},
        {"full buffer", "abc", 2, "a", 2},
        {"line feed first", "\nab", 10, "\n", 1},
        {"carriage return alone stays", "a\rb", 10, "a\rb", 3},
        {"zero byte ends the text", std::string("ab\0cd", 5), 10, "ab", 3},
        {"stream ends", "abc", 10, "abc", 3},
        {"empty stream", "", 10, "", 0},
        {"crlf only", "\r\n", 10, "", 2},
        {"crlf fills the buffer", "a\r\n", 3, "a", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VectorStreamer s(FStreamer::kLittleEndian, Bytes(c.input.begin(), c.input.end()));
        // The extra element behind the stated capacity holds a marker, which shows whether the
        // reader writes past its limit.
        std::vector<char> buffer(size_t(c.capacity) + 1, '#');
        const int32_t length = s.readText8(buffer.data(), c.capacity);
        EXPECT_EQ(length, int32_t(c.text.size()));
        EXPECT_EQ(std::string(buffer.data()), c.text);
        EXPECT_EQ(buffer[size_t(c.capacity)], '#');
        EXPECT_EQ(s.position, c.consumed);
    }
}

TEST(FStreamer, ReadText8WithoutCapacityTouchesNothing)
{
    VectorStreamer s(FStreamer::kLittleEndian, {'a', 'b'});
    char sentinel = '#';
    // Without room for even a terminator nothing is stored, and no input is used up either. A null
    // buffer is treated the same way.
    EXPECT_EQ(s.readText8(&sentinel, 0), 0);
    EXPECT_EQ(sentinel, '#');
    EXPECT_EQ(s.readText8(nullptr, 5), 0);
    EXPECT_EQ(s.position, 0);
}

TEST(FStreamer, StringUtf8MarksTextsBeyondAscii)
{
    VectorStreamer ascii;
    ASSERT_TRUE(ascii.writeStringUtf8(u"abc"));
    // Plain ASCII reads the same in either encoding, so no mark is written.
    EXPECT_EQ(ascii.bytes, (Bytes{'a', 'b', 'c', 0}));

    VectorStreamer accented;
    ASSERT_TRUE(accented.writeStringUtf8(u"caf\u00E9"));
    // The three leading bytes are the UTF-8 mark, and U+00E9 becomes C3 A9. Without the mark the
    // reader would decode these bytes by the system code page.
    EXPECT_EQ(accented.bytes, (Bytes{0xEF, 0xBB, 0xBF, 'c', 'a', 'f', 0xC3, 0xA9, 0}));

    VectorStreamer null;
    ASSERT_TRUE(null.writeStringUtf8(nullptr));
    // Null is written as an empty text here, so unlike in writeString8 the difference between the
    // two is lost.
    EXPECT_EQ(null.bytes, (Bytes{0}));
}

TEST(FStreamer, StringUtf8ShortWriteAnswersFalse)
{
    VectorStreamer s;
    s.writeLimit = 2;
    // The limit of 2 falls inside the mark.
    EXPECT_FALSE(s.writeStringUtf8(u"\u00E9"));
    VectorStreamer t;
    t.writeLimit = 3;
    // All three characters fit but the terminator does not, which still counts as a failure.
    EXPECT_FALSE(t.writeStringUtf8(u"abc"));
}

TEST(FStreamer, ReadStringUtf8DecodesByItsMark)
{
    // Input that starts with the mark is decoded as UTF-8, anything else by the system code page,
    // where 0xE9 is U+00E9 and 0x80 is the euro sign.
    const struct
    {
        const char* name;
        Bytes input;
        // Counts 16-bit units with the terminator. A capacity of 3 leaves two units, just enough
        // for one character beyond 16 bits, which needs a pair.
        int32_t capacity;
        std::u16string text;
        // Bytes are used up through the zero even when the text is cut, so the next read starts at
        // the next item: "abcd" with room for two characters still moves by 5.
        int64_t consumed;
    } cases[] = {
        {"marked UTF-8", {0xEF, 0xBB, 0xBF, 'c', 0xC3, 0xA9, 0, 'x'}, 10, u"c\u00E9", 7},
        {"system code page", {'c', 0xE9, 0x80, 0, 'x'}, 10, u"c\u00E9\u20AC", 4},
        {"stream ends before the zero", {'a', 'b'}, 10, u"ab", 2},
        {"one byte only", {'a'}, 10, u"", 1},
        {"empty text", {0, 'a'}, 10, u"", 1},
        {"nothing", {}, 10, u"", 0},
        {"cut to the buffer", {'a', 'b', 'c', 'd', 0}, 3, u"ab", 5},
        {"mark alone", {0xEF, 0xBB, 0xBF, 0}, 10, u"", 4},
        // A cut between the halves of a character beyond 16 bits leaves it out whole.
        {"cut inside a character", {0xEF, 0xBB, 0xBF, 'a', 0xF0, 0x9F, 0x8E, 0xB5, 0}, 3, u"a", 9},
        {"character whole at the cut", {0xEF, 0xBB, 0xBF, 0xF0, 0x9F, 0x8E, 0xB5, 'a', 0}, 3, u"\U0001F3B5", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VectorStreamer s(FStreamer::kLittleEndian, c.input);
        std::vector<char16_t> buffer(size_t(c.capacity) + 1, u'#');
        const int32_t length = s.readStringUtf8(buffer.data(), c.capacity);
        EXPECT_EQ(length, int32_t(c.text.size()));
        EXPECT_EQ(std::u16string(buffer.data()), c.text);
        EXPECT_EQ(buffer[size_t(c.capacity)], u'#');
        EXPECT_EQ(s.position, c.consumed);
    }
}

TEST(FStreamer, StringUtf8RoundTrips)
{
    // The set covers both forms on the wire: the first two texts go out unmarked, the others with
    // the mark. The last one needs a pair of units for its first character, and lengths are
    // compared in units.
    const std::u16string texts[] = {u"", u"plain", u"Gr\u00FC\u00DFe \u20AC \u65E5\u672C", u"\U0001F3B5 note"};
    for (const std::u16string& text : texts) {
        VectorStreamer s;
        ASSERT_TRUE(s.writeStringUtf8(text.c_str()));
        s.position = 0;
        char16_t buffer[64] = {};
        EXPECT_EQ(s.readStringUtf8(buffer, 64), int32_t(text.size()));
        EXPECT_EQ(std::u16string(buffer), text);
    }
}

TEST(StreamSizeHolder, SectionSizeIsWrittenAndSkipped)
{
    VectorStreamer s;
    StreamSizeHolder writer(s);
    // Leaves four bytes free for the size, which is known only at the end. endWrite goes back to
    // fill them in and then returns behind the section, to 4 + 10 = 14.
    writer.beginWrite();
    for (int i = 0; i < 10; ++i)
        s.writeInt8u(uint8_t(i));
    EXPECT_EQ(writer.endWrite(), 10);
    EXPECT_EQ(s.position, 14);
    s.writeInt8u(0xAA);
    EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + 4), (Bytes{10, 0, 0, 0}));

    s.position = 0;
    StreamSizeHolder reader(s);
    EXPECT_EQ(reader.beginRead(), 10);
    int32_t partial = 0;
    // Uses only 4 of the 10 bytes. endRead has to skip the other 6, or the next read would give 4
    // instead of 0xAA. This is how a reader gets past content it does not know.
    s.readInt32(partial);
    reader.endRead();
    uint8_t after = 0;
    ASSERT_TRUE(s.readInt8u(after));
    EXPECT_EQ(after, 0xAA);
}

TEST(StreamSizeHolder, SizeFollowsTheByteOrder)
{
    VectorStreamer s(FStreamer::kBigEndian);
    StreamSizeHolder holder(s);
    holder.beginWrite();
    s.writeInt16(7);
    EXPECT_EQ(holder.endWrite(), 2);
    // The size field is swapped like any 32-bit value and counts the content only, not its own
    // four bytes.
    EXPECT_EQ(s.bytes, (Bytes{0, 0, 0, 2, 0, 7}));
}

TEST(StreamSizeHolder, EndWithoutBeginDoesNothing)
{
    VectorStreamer s(FStreamer::kLittleEndian, {1, 2, 3});
    StreamSizeHolder holder(s);
    // With no section begun there is no start to return to, so neither call may write or move the
    // position.
    EXPECT_EQ(holder.endWrite(), 0);
    holder.endRead();
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(s.bytes, (Bytes{1, 2, 3}));
}

TEST(StreamSizeHolder, BadSizesSkipOnlyTheSizeField)
{
    // The first input holds the size -8, which would send the position backwards if it were
    // believed. The second ends inside the size field. Both count as an empty section.
    const Bytes inputs[] = {{0xF8, 0xFF, 0xFF, 0xFF, 9}, {1, 2}};
    for (const Bytes& input : inputs) {
        VectorStreamer s(FStreamer::kLittleEndian, input);
        StreamSizeHolder holder(s);
        EXPECT_EQ(holder.beginRead(), 0);
        holder.endRead();
        // The end is reckoned from the start of the section, so it is 4 even where only two bytes
        // could be read.
        EXPECT_EQ(s.position, 4);
    }
}

// An IBStream that records calls and reports what it is told to.
class FakeStream : public IBStream
{
public:
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // The object lives on a test's stack, so it keeps no count, and releasing it destroys nothing.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    // Reports half of what was asked for and leaves the buffer alone. A caller that took the
    // success code for a full transfer would answer 8 instead of 4.
    tresult read(void* buffer, int32_t n, int32_t* bytesRead) override
    {
        lastCount = n;
        if (reports && bytesRead)
            *bytesRead = n / 2;
        return kResultOk;
    }
    tresult write(const void*, int32_t n, int32_t* bytesWritten) override
    {
        lastCount = n;
        if (reports && bytesWritten)
            *bytesWritten = n;
        return kResultOk;
    }
    // The added 100 tells the position reported by the stream from the one requested: a seek to 5
    // must answer 105.
    tresult seek(int64_t position, int32_t mode, int64_t* newPosition) override
    {
        lastMode = mode;
        if (reports && newPosition)
            *newPosition = position + 100;
        return kResultOk;
    }
    tresult tell(int64_t* position) override
    {
        if (reports && position)
            *position = 42;
        return kResultOk;
    }

    // When false, each call still succeeds but leaves its output values untouched, so a caller
    // sees whatever it stored there before.
    bool reports = true;
    int32_t lastCount = -1;
    int32_t lastMode = -1;
};

TEST(IBStreamer, AnswersWhatTheStreamReports)
{
    FakeStream stream;
    IBStreamer streamer(&stream);
    uint8_t buffer[8] = {};
    EXPECT_EQ(streamer.readRaw(buffer, 8), 4);
    EXPECT_EQ(streamer.writeRaw(buffer, 6), 6);
    EXPECT_EQ(streamer.seek(5, FStreamer::kSeekEnd), 105);
    EXPECT_EQ(stream.lastMode, FStreamer::kSeekEnd);
    EXPECT_EQ(streamer.tell(), 42);
}

TEST(IBStreamer, StreamThatReportsNothingGivesZeroOrMinusOne)
{
    FakeStream stream;
    stream.reports = false;
    IBStreamer streamer(&stream);
    uint8_t buffer[8] = {};
    EXPECT_EQ(streamer.readRaw(buffer, 8), 0);
    EXPECT_EQ(streamer.writeRaw(buffer, 8), 0);
    EXPECT_EQ(streamer.seek(5, FStreamer::kSeekSet), -1);
    EXPECT_EQ(streamer.tell(), 0);
    int32_t value = 7;
    // No reported bytes means a failed read, which clears the value even though the stream
    // answered success.
    EXPECT_FALSE(streamer.readInt32(value));
    EXPECT_EQ(value, 0);
}

TEST(IBStreamer, SizesBeyondOneCallAreCut)
{
    FakeStream stream;
    IBStreamer streamer(&stream);
    uint8_t buffer[1] = {};
    // The stream's count has 32 bits, and a plain cast of this size would give 0. One byte of
    // buffer is enough, because the fake stream stores nothing.
    streamer.readRaw(buffer, int64_t(1) << 40);
    EXPECT_EQ(stream.lastCount, INT32_MAX);
}

} // namespace
} // namespace vorn
