// Tests of the byte buffer: growth, editing, bounds, hexadecimal and code-page text.
#include "base/buffer.h"

#include "base/fstring.h"

#include "addressspacelimit.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks Buffer by comparing its raw bytes, its size and its fill after each kind of operation.
// The size is the number of bytes allocated and the fill the number in use, and the two helpers
// for bytes keep them apart: one reads up to the fill, the other up to the size. Many tests turn
// on which of the two an operation goes by. Expected 16-bit text is spelled out byte by byte with
// the low byte first, so those cases assume a little-endian layout.
Bytes usedBytes(const Buffer& buffer) { return Bytes(buffer.getData(), buffer.getData() + buffer.getFill()); }

Bytes allBytes(const Buffer& buffer) { return Bytes(buffer.getData(), buffer.getData() + buffer.getSize()); }

std::string usedText(const Buffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.getData()), buffer.getFill());
}

TEST(Buffer, ConstructorsSetSizeFillAndBytes)
{
    Buffer empty;
    EXPECT_EQ(empty.getData(), nullptr);
    EXPECT_EQ(empty.getSize(), 0u);
    EXPECT_EQ(empty.getGrowth(), 4096u);

    Buffer sized(10);
    EXPECT_EQ(sized.getSize(), 10u);
    EXPECT_EQ(sized.getFill(), 0u);

    // The fill byte sets the contents but does not count as used data, so the fill stays 0.
    Buffer filled(3, 0x5A);
    EXPECT_EQ(allBytes(filled), (Bytes{0x5A, 0x5A, 0x5A}));
    EXPECT_EQ(filled.getFill(), 0u);

    const uint8_t data[] = {1, 2, 3, 4};
    Buffer copied(data, 4);
    EXPECT_EQ(usedBytes(copied), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(copied.getSize(), 4u);

    // A null source gives an empty buffer, not four bytes of unknown content.
    Buffer fromNull(nullptr, 4);
    EXPECT_EQ(fromNull.getSize(), 0u);
    EXPECT_EQ(fromNull.getFill(), 0u);
}

TEST(Buffer, CopyTakesAllBytesFillAndGrowth)
{
    Buffer original(8, 0x11);
    original.setFillSize(3);
    original.setGrowth(16);
    Buffer copy(original);
    EXPECT_EQ(allBytes(copy), allBytes(original));
    EXPECT_EQ(copy.getFill(), 3u);
    EXPECT_EQ(copy.getGrowth(), 16u);
    EXPECT_NE(copy.getData(), original.getData());

    Buffer target(2);
    EXPECT_TRUE(target.copyFrom(original));
    EXPECT_TRUE(target.equals(original));
    EXPECT_EQ(target.getFill(), 3u);
    // Copying a buffer onto itself must succeed without losing its block.
    EXPECT_TRUE(target.copyFrom(target));
    EXPECT_EQ(target.getSize(), 8u);
}

TEST(Buffer, TakeFromLeavesTheOtherEmptyAndKeepsTheOwnStep)
{
    Buffer source(5, 1);
    source.setFillSize(2);
    // The address is kept to show that the block itself changes hands and is not copied.
    uint8_t* memory = source.getData();
    Buffer target;
    target.setGrowth(64);
    target.takeFrom(source);
    EXPECT_EQ(target.getData(), memory);
    EXPECT_EQ(target.getSize(), 5u);
    EXPECT_EQ(target.getFill(), 2u);
    EXPECT_EQ(target.getGrowth(), 64u);
    EXPECT_EQ(source.getData(), nullptr);
    EXPECT_EQ(source.getSize(), 0u);
    EXPECT_EQ(source.getFill(), 0u);
}

TEST(Buffer, DetachHandsTheMemoryToTheCaller)
{
    Buffer buffer(4, 7);
    buffer.setFillSize(4);
    uint8_t* memory = buffer.detach();
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory[3], 7);
    EXPECT_EQ(buffer.getSize(), 0u);
    EXPECT_EQ(buffer.getFill(), 0u);
    // The detached block belongs to the caller and is released with free, not delete[].
    std::free(memory);
}

TEST(Buffer, EqualityComparesTheWholeSizeNotTheFill)
{
    Buffer a(4, 9);
    Buffer b(4, 9);
    // Different fills with equal bytes still compare equal; a changed byte or another size does
    // not.
    a.setFillSize(1);
    b.setFillSize(4);
    EXPECT_TRUE(a.equals(b));
    b.byteAt(3) = 0;
    EXPECT_FALSE(a.equals(b));
    Buffer shorter(3, 9);
    EXPECT_FALSE(a.equals(shorter));
    EXPECT_TRUE(Buffer().equals(Buffer()));
}

TEST(Buffer, AppendingSingleBytesGrowsInSteps)
{
    Buffer buffer;
    // The first 4096 bytes fill one growth step and the next one forces a second, which gives
    // 8192.
    for (int i = 0; i < 4097; ++i)
        ASSERT_TRUE(buffer.put(uint8_t(i)));
    EXPECT_EQ(buffer.getSize(), 8192u);
    EXPECT_EQ(buffer.getFill(), 4097u);
    EXPECT_EQ(buffer.byteAt(4096), uint8_t(4096));
}

TEST(Buffer, PutDataAllocatesWholeSteps)
{
    std::vector<uint8_t> data(5000, 3);
    Buffer buffer;
    ASSERT_TRUE(buffer.putData(data.data(), 5000));
    // 5000 bytes need two steps of 4096, so the size is 8192 while the fill stays at 5000.
    EXPECT_EQ(buffer.getSize(), 8192u);
    EXPECT_EQ(buffer.getFill(), 5000u);
    EXPECT_FALSE(buffer.putData(nullptr, 1));
    EXPECT_EQ(buffer.getFill(), 5000u);
}

TEST(Buffer, GrowthStepZeroIsResetWhenGrowing)
{
    Buffer buffer;
    buffer.setGrowth(0);
    ASSERT_TRUE(buffer.put(1));
    EXPECT_EQ(buffer.getGrowth(), 4096u);
    EXPECT_EQ(buffer.getSize(), 4096u);
}

TEST(Buffer, SizeAndFillRules)
{
    Buffer buffer(10);
    ASSERT_TRUE(buffer.setFillSize(10));
    EXPECT_FALSE(buffer.setFillSize(11));
    EXPECT_EQ(buffer.getFill(), 10u);
    // Cutting the size below the fill pulls the fill down with it, here from 10 to 4.
    ASSERT_TRUE(buffer.setSize(4));
    EXPECT_EQ(buffer.getFill(), 4u);
    ASSERT_TRUE(buffer.setSize(0));
    EXPECT_EQ(buffer.getData(), nullptr);
    EXPECT_EQ(buffer.getFill(), 0u);

    Buffer kept("abcdef", 6);
    ASSERT_TRUE(kept.setSize(100));
    EXPECT_EQ(std::memcmp(kept.getData(), "abcdef", 6), 0);
    kept.setFillSize(6);
    ASSERT_TRUE(kept.shrinkToFill());
    EXPECT_EQ(kept.getSize(), 6u);

    Buffer growing;
    growing.setGrowth(100);
    ASSERT_TRUE(growing.grow(150));
    EXPECT_EQ(growing.getSize(), 200u);
    // A request below the present size is already met: grow succeeds and does not shrink the
    // block.
    ASSERT_TRUE(growing.grow(50));
    EXPECT_EQ(growing.getSize(), 200u);
}

TEST(Buffer, TryGrowRoundsToTheGrowthStepAndKeepsBytesAndFill)
{
    struct Case
    {
        uint32_t growth;
        uint32_t asked;
        uint32_t size;
    };
    // With step 100, 150 rounds up to 200, while 6 already fits and leaves the size alone. Step 0
    // is first reset to the default, so 7 gives 4096. Step 3 turns 10 into 12, the next multiple.
    for (const Case c : {Case{100, 150, 200}, Case{100, 6, 6}, Case{0, 7, 4096}, Case{3, 10, 12}}) {
        SCOPED_TRACE(c.asked);
        Buffer buffer("abcdef", 6);
        buffer.setGrowth(c.growth);
        ASSERT_TRUE(buffer.tryGrow(c.asked));
        EXPECT_EQ(buffer.getSize(), c.size);
        EXPECT_EQ(buffer.getFill(), 6u);
        EXPECT_EQ(std::memcmp(buffer.getData(), "abcdef", 6), 0);
        EXPECT_EQ(buffer.getGrowth(), c.growth == 0 ? Buffer::kDefaultGrowth : c.growth);
    }
}

// An append, prepend or move the memory cannot supply answers false and keeps what the buffer
// held: a stream writing into it loses none of what it wrote before.
TEST(Buffer, AGrowthTheMemoryCannotSupplyKeepsTheBytes)
{
    testing::runWhereMemoryCanRunOut([] {
        struct Texts
        {
            std::string narrow;
            std::u16string wide;
        };
        constexpr size_t kBig = size_t(64) << 20;
        // Both texts take 64 MiB and are built before the limit is set, so that it is the buffer's
        // own growth that fails and not the test data. The wide text has half as many characters
        // at two bytes each.
        const Texts big{std::string(kBig, 'x'), std::u16string(kBig / 2, u'y')};
        struct Case
        {
            const char* name;
            bool (*put)(Buffer& buffer, const Texts& texts);
        };
        // The lambdas capture nothing, which lets them convert to the plain function pointer in
        // Case.
        const Case cases[] = {
            {"data", [](Buffer& b, const Texts& t) { return b.putData(t.narrow.data(), uint32_t(t.narrow.size())); }},
            {"8-bit text", [](Buffer& b, const Texts& t) { return b.putText8(t.narrow.c_str()); }},
            {"16-bit text", [](Buffer& b, const Texts& t) { return b.putText16(t.wide.c_str()); }},
            {"16-bit string", [](Buffer& b, const Texts& t) { return b.putString16(ConstString(t.wide.c_str())); }},
            {"prepended 8-bit text", [](Buffer& b, const Texts& t) { return b.prependText8(t.narrow.c_str()); }},
            {"prepended 16-bit text", [](Buffer& b, const Texts& t) { return b.prependText16(t.wide.c_str()); }},
            {"bytes moved far", [](Buffer& b, const Texts&) { return b.moveBytes(0, uint32_t(kBig), 6); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Buffer buffer("abcdef", 6);
            // The limit is given as 16 MiB against the 64 MiB that each operation asks for. It is
            // declared after the buffer and inside the loop, so it ends before the buffer is
            // destroyed and is set afresh for the next case.
            const testing::AddressSpaceLimit limit(uint64_t(16) << 20);
            ASSERT_TRUE(limit.isSet());
            EXPECT_FALSE(c.put(buffer, big));
            // Checked with ASSERT because usedBytes reads through this pointer next.
            ASSERT_NE(buffer.getData(), nullptr);
            EXPECT_EQ(buffer.getSize(), 6u);
            EXPECT_EQ(usedBytes(buffer), (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));
        }
    });
}

TEST(Buffer, TextsAreAppendedWithoutTerminator)
{
    Buffer buffer;
    ASSERT_TRUE(buffer.putText8("ab"));
    ASSERT_TRUE(buffer.putChar16(u'c'));
    ASSERT_TRUE(buffer.putText16(u"d"));
    // Texts go in without a terminator, so this call adds the two zero bytes that end the 16-bit
    // text.
    ASSERT_TRUE(buffer.endString16());
    EXPECT_EQ(usedBytes(buffer), (Bytes{'a', 'b', 'c', 0, 'd', 0, 0, 0}));
    EXPECT_FALSE(buffer.putText8(nullptr));
    EXPECT_FALSE(buffer.putText16(nullptr));
    EXPECT_EQ(buffer.getFill(), 8u);
}

TEST(Buffer, PutString16WidensAnEightBitString)
{
    String text("h\xE9");
    Buffer buffer;
    ASSERT_TRUE(buffer.putString16(text));
    EXPECT_EQ(usedBytes(buffer), (Bytes{'h', 0, 0xE9, 0, 0, 0}));
    // The String itself is converted to 16 bits by the call, so a caller's text changes its form.
    // The six bytes are two characters and the terminator.
    EXPECT_TRUE(text.isWide());
}

TEST(Buffer, PutString16WidensAnEightBitViewFromTheSystemCodePage)
{
    struct Case
    {
        ConstString text;
        Bytes expected; // after the byte already in the buffer
    } cases[] = {
        {ConstString("abc"), {'a', 0, 'b', 0, 'c', 0, 0, 0}},
        {ConstString("\xE9\x80"), {0xE9, 0, 0xAC, 0x20, 0, 0}},
        {ConstString(""), {0, 0}},
        {ConstString(u"d"), {'d', 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Buffer buffer;
        // One byte in front puts the 16-bit characters at an odd offset, so the write must not
        // rely on alignment.
        ASSERT_TRUE(buffer.put(7));
        ASSERT_TRUE(buffer.putString16(c.text));
        Bytes expected{7};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(usedBytes(buffer), expected) << c.text.length() << " characters";
    }
}

TEST(Buffer, GapsOpenAndClose)
{
    Buffer buffer("abcdef", 6);
    // Opens three bytes at offset 2 and moves "cdef" up. The gap is filled before the comparison,
    // as the test expects nothing of its contents.
    ASSERT_TRUE(buffer.insertGap(2, 3));
    EXPECT_EQ(buffer.getFill(), 9u);
    std::memcpy(buffer.getData() + 2, "XYZ", 3);
    EXPECT_EQ(usedText(buffer), "abXYZcdef");
    ASSERT_TRUE(buffer.insertGap(2, -3));
    EXPECT_EQ(usedText(buffer), "abcdef");
    // A gap right at the fill is allowed and only extends it.
    ASSERT_TRUE(buffer.insertGap(6, 1));
    EXPECT_EQ(buffer.getFill(), 7u);
}

TEST(Buffer, GapsOutsideTheFillAreRefused)
{
    Buffer buffer("abcdef", 6);
    EXPECT_FALSE(buffer.insertGap(7, 2));
    // Closing a gap over the entire fill is refused, as is one that reaches past it: 4 + 3 is 7,
    // beyond 6. A length of 0 is refused too.
    EXPECT_FALSE(buffer.insertGap(0, -6));
    EXPECT_FALSE(buffer.insertGap(4, -3));
    EXPECT_FALSE(buffer.insertGap(0, 0));
    EXPECT_EQ(usedText(buffer), "abcdef");
    Buffer empty;
    EXPECT_FALSE(empty.insertGap(0, -1));
}

TEST(Buffer, PrependingPutsValuesInFront)
{
    Buffer buffer;
    ASSERT_TRUE(buffer.putText8("cd"));
    ASSERT_TRUE(buffer.prependText8("b"));
    ASSERT_TRUE(buffer.prependByte('a'));
    EXPECT_EQ(usedText(buffer), "abcd");
    // An empty text counts as a failure when prepended, just as null does.
    EXPECT_FALSE(buffer.prependText8(""));
    EXPECT_FALSE(buffer.prependText8(nullptr));

    Buffer wide;
    ASSERT_TRUE(wide.putChar16(u'z'));
    ASSERT_TRUE(wide.prependText16(u"xy"));
    ASSERT_TRUE(wide.prependChar16(u'w'));
    EXPECT_EQ(usedBytes(wide), (Bytes{'w', 0, 'x', 0, 'y', 0, 'z', 0}));
    EXPECT_FALSE(wide.prependText16(u""));
}

TEST(Buffer, MoveBytesHandlesOverlapAndGrowsToTheEnd)
{
    Buffer buffer("abcdef", 6);
    // The arguments are source, target and count. Source 0 to 3 and target 2 to 5 overlap, and a
    // plain forward copy would overwrite "cd" before reading it.
    ASSERT_TRUE(buffer.moveBytes(0, 2, 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.getData()), 6), "ababcd");
    ASSERT_TRUE(buffer.moveBytes(2, 0, 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.getData()), 6), "abcdcd");
    // The target ends at 5 + 3, so the buffer grows to exactly 8 bytes and not by a whole growth
    // step.
    ASSERT_TRUE(buffer.moveBytes(0, 5, 3));
    EXPECT_EQ(buffer.getSize(), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.getData()) + 5, 3), "abc");
    EXPECT_FALSE(buffer.moveBytes(0, 1, 0));
    // The source would end at 9, past the size of 8; only the target may lie beyond the end.
    EXPECT_FALSE(buffer.moveBytes(6, 0, 3));
}

TEST(Buffer, ShiftAllMovesTheWholeSize)
{
    const struct
    {
        int32_t offset;
        const char* result;
    } cases[] = {
        {2, "--abcd"}, {-2, "cdef--"}, {0, "abcdef"}, {6, "------"}, {-100, "------"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        Buffer buffer("abcdef", 6);
        buffer.shiftAll(c.offset, '-');
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.getData()), 6), c.result);
    }
}

TEST(Buffer, FillUnusedLeavesTheUsedBytes)
{
    Buffer buffer(4, 0);
    buffer.setFillSize(2);
    // Bytes from the fill of 2 up to the size of 4 are overwritten; fillAll below ignores the
    // fill.
    buffer.fillUnused(9);
    EXPECT_EQ(allBytes(buffer), (Bytes{0, 0, 9, 9}));
    buffer.fillAll(1);
    EXPECT_EQ(allBytes(buffer), (Bytes{1, 1, 1, 1}));
}

TEST(Buffer, ByteAtBeyondTheSizeHitsAResetDummy)
{
    Buffer buffer(2, 5);
    EXPECT_EQ(buffer.byteAt(1), 5);
    uint8_t& dummy = buffer.byteAt(2);
    EXPECT_EQ(dummy, 0);
    // A write through an out-of-range reference is lost: the next such call finds the dummy back
    // at 0 and the buffer's bytes are untouched.
    dummy = 77;
    EXPECT_EQ(buffer.byteAt(1000), 0);
    EXPECT_EQ(allBytes(buffer), (Bytes{5, 5}));
    Buffer empty;
    EXPECT_EQ(empty.byteAt(0), 0);
}

TEST(Buffer, ByteAtDummyIsSafeFromSeveralThreads)
{
    std::vector<std::thread> threads;
    std::vector<int> wrongs(4, 0);
    // Each thread writes a nonzero value of its own into the dummy and counts in its own element
    // of wrongs. If the threads shared one dummy, a value from another thread could show up
    // between the reset and the check.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrongs] {
            // The buffer has no bytes, so every index in the loop is out of range and yields the
            // dummy.
            Buffer buffer;
            for (int i = 0; i < 10000; ++i) {
                uint8_t& dummy = buffer.byteAt(uint32_t(i));
                if (dummy != 0)
                    ++wrongs[size_t(t)];
                dummy = uint8_t(t + 1);
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (int wrong : wrongs)
        EXPECT_EQ(wrong, 0);
}

TEST(Buffer, GetReadsFromTheFillUpToTheSize)
{
    Buffer buffer("0123456789", 10);
    // Construction from data leaves the fill at the end. get reads from the fill and moves it on,
    // so it is set back to 0 to read from the start.
    buffer.setFillSize(0);
    char out[16] = {};
    EXPECT_EQ(buffer.get(out, 16), 10u);
    EXPECT_EQ(buffer.getFill(), 10u);
    // Ten of the sixteen zeroed bytes are written, so the rest terminate the string.
    EXPECT_EQ(std::string(out), "0123456789");
    EXPECT_EQ(buffer.get(out, 16), 0u);

    buffer.setFillSize(8);
    char two[2] = {};
    // With the fill at 8 only "8" and "9" remain before the size.
    EXPECT_EQ(buffer.get(two, 2), 2u);
    EXPECT_EQ(std::string(two, 2), "89");
}

TEST(Buffer, HexStringCoversTheWholeSize)
{
    const uint8_t data[] = {0x00, 0x7F, 0xA5};
    Buffer buffer(data, 3);
    // The fill is set to 1 to show that the text is still made from all three bytes.
    buffer.setFillSize(1);
    String text;
    ASSERT_TRUE(buffer.toHexString(text));
    EXPECT_STREQ(text.text8(), "007FA5");
    EXPECT_FALSE(Buffer().toHexString(text));
}

TEST(Buffer, FromHexStringReadsPairsOfDigits)
{
    Buffer buffer;
    ASSERT_TRUE(buffer.fromHexString("0aFF"));
    EXPECT_EQ(usedBytes(buffer), (Bytes{0x0A, 0xFF}));
    EXPECT_EQ(buffer.getSize(), 2u);

    // An odd number of digits, a character that is no digit, an empty text and null are refused,
    // and the fill stays 0.
    const char* refused[] = {"0a0", "0g", "", nullptr, "12zz"};
    for (const char* text : refused) {
        Buffer bad;
        EXPECT_FALSE(bad.fromHexString(text)) << (text ? text : "null");
        EXPECT_EQ(bad.getFill(), 0u);
    }
    Buffer partly;
    EXPECT_FALSE(partly.fromHexString("12zz"));
    // The pairs are stored as they are read, so 0x12 is already in the block when "zz" fails.
    // After a failure the fill tells that there is no result, not the bytes.
    EXPECT_EQ(partly.byteAt(0), 0x12);
}

TEST(Buffer, ToWideStringConvertsTheUsedText)
{
    Buffer buffer("ab", 2);
    ASSERT_TRUE(buffer.toWideString(0));
    // Two characters and a terminator make six bytes; the fill of 4 leaves the terminator out.
    EXPECT_EQ(buffer.getSize(), 6u);
    EXPECT_EQ(buffer.getFill(), 4u);
    EXPECT_EQ(allBytes(buffer), (Bytes{'a', 0, 'b', 0, 0, 0}));

    Buffer utf8("\xC3\xA9!", 4); // terminator included
    ASSERT_TRUE(utf8.toWideString(65001));
    // The four source bytes decode to three characters, the last being their own terminator, and
    // another one is added: four characters, eight bytes. The fill ends before the first zero
    // character.
    EXPECT_EQ(utf8.getSize(), 8u);
    EXPECT_EQ(utf8.getFill(), 4u);
    EXPECT_EQ(usedBytes(utf8), (Bytes{0xE9, 0, '!', 0}));

    Buffer empty;
    EXPECT_TRUE(empty.toWideString(0));
    EXPECT_EQ(empty.getSize(), 0u);
}

TEST(Buffer, ToWideStringFailureLeavesTheText)
{
    Buffer buffer("ab", 3);
    // The code page number is one the conversion is expected to reject; size, fill and bytes must
    // then be as before.
    EXPECT_FALSE(buffer.toWideString(12345));
    EXPECT_EQ(buffer.getSize(), 3u);
    EXPECT_EQ(usedText(buffer), std::string("ab\0", 3));
}

TEST(Buffer, ToMultibyteStringConvertsWhatFits)
{
    Buffer buffer;
    buffer.putText16(u"h\u00E9\u20AC");
    ASSERT_TRUE(buffer.toMultibyteString(0));
    // The block is cut to the six bytes of 16-bit text and a two-byte terminator. The converted
    // text takes three bytes of it.
    EXPECT_EQ(buffer.getSize(), 8u);
    EXPECT_EQ(buffer.getFill(), 3u);
    EXPECT_EQ(usedBytes(buffer), (Bytes{'h', 0xE9, 0x80}));

    Buffer utf8;
    utf8.putText16(u"\u00E9");
    ASSERT_TRUE(utf8.toMultibyteString(65001));
    EXPECT_EQ(usedBytes(utf8), (Bytes{0xC3, 0xA9}));

    Buffer tooLong;
    tooLong.putText16(u"\u65E5\u672C");
    // Both characters need three bytes in UTF-8, seven with the terminator, but the 16-bit text
    // with its own has only six. The text survives the failure, though the terminator added for
    // the conversion stays and takes the fill from 4 to 6.
    EXPECT_FALSE(tooLong.toMultibyteString(65001));
    EXPECT_EQ(tooLong.getFill(), 6u);
    EXPECT_EQ(usedBytes(tooLong), (Bytes{0xE5, 0x65, 0x2C, 0x67, 0, 0}));

    Buffer odd("abc", 3);
    // Three bytes are not a whole number of 16-bit characters, so the text is refused and left
    // alone.
    EXPECT_FALSE(odd.toMultibyteString(0));
    EXPECT_EQ(usedText(odd), "abc");
}

} // namespace
} // namespace vorn
