// Tests of the string storage: construction, assignment, width switching, code pages and access.
#include "base/fstring.h"

#include "base/fuid.h"
#include "base/textconvert.h"
#include "base/tests/stringtesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace vorn {
namespace {

using testing::is16;
using testing::is8;

// Exposes the length word, to see that the reserved bit survives the operations.
class ProbeString : public String
{
public:
    using String::String;
    uint32_t word() const { return lengthWord_; }
    void setReservedBit() { lengthWord_ |= kReservedFlag; }
};

TEST(String, DefaultIsEmptySixteenBitWithoutBuffer)
{
    String s;
    EXPECT_TRUE(s.isWide());
    EXPECT_EQ(s.rawBuffer(), nullptr);
    EXPECT_EQ(s.length(), 0);
    EXPECT_TRUE(s.isEmpty());
    FString f;
    EXPECT_TRUE(f.isWide());
}

TEST(String, EmptyAssignmentsTakeTheirWidth)
{
    String s(u"abc");
    s.assign8("", -1, true);
    EXPECT_TRUE(is8(s, ""));
    // An empty text keeps no buffer, so its width is remembered by the string alone.
    EXPECT_EQ(s.rawBuffer(), nullptr);
    s.assign16(u"");
    EXPECT_TRUE(is16(s, u""));
    // The cast picks the overload; a bare nullptr would fit both widths.
    EXPECT_TRUE(is8(String(static_cast<const char*>(nullptr)), ""));
    EXPECT_TRUE(is16(String(static_cast<const char16_t*>(nullptr)), u""));
}

TEST(String, AssignLengthRules)
{
    String s;
    EXPECT_TRUE(is8(s.assign8("abcdef", 3, true), "abc"));
    // For a terminated text the count is an upper bound, so copying stops at the zero after two
    // characters.
    EXPECT_TRUE(is8(s.assign8("xy", 10, true), "xy"));
    // For a text without a terminator the count is taken as it stands, since there is no zero to
    // look for.
    EXPECT_TRUE(is8(s.assign8("abcdef", 4, false), "abcd"));
    EXPECT_TRUE(is8(s.assign8("zzz", -1, false), "abcd")); // not terminated and no count: nothing
    EXPECT_TRUE(is16(s.assign16(u"\u00E9t\u00E9", 2, true), u"\u00E9t"));
    EXPECT_TRUE(is16(s.assign16(u"abc", 0, true), u""));
    EXPECT_TRUE(is8(s.assign(ConstString("hello"), 4), "hell"));
    EXPECT_TRUE(is16(s.assign(ConstString(u"hello")), u"hello"));
}

TEST(String, AssigningOwnTextIsSafe)
{
    String s("abcdef");
    // The source is the very buffer that the assignment replaces, so it may not be freed before it
    // has been read.
    s.assign8(s.text8());
    EXPECT_TRUE(is8(s, "abcdef"));
    // A text inside the own buffer: the buffer is replaced while the text is read.
    s.assign8(s.text8() + 2);
    EXPECT_TRUE(is8(s, "cdef"));
    String w(u"abcdef");
    // The view starts inside the string's own buffer, at its fourth character.
    w.assign(ConstString(w, 3));
    EXPECT_TRUE(is16(w, u"def"));
    w = std::as_const(w);
    EXPECT_TRUE(is16(w, u"def"));
}

TEST(String, CopiesMovesAndFString)
{
    String a("abc");
    String b(a);
    EXPECT_TRUE(is8(b, "abc"));
    // Each copy has its own buffer, so changing or destroying one does not touch the other.
    EXPECT_NE(a.rawBuffer(), b.rawBuffer());
    String c(std::move(a));
    EXPECT_TRUE(is8(c, "abc"));
    // The buffer went to the new string, and the old one is left empty and without a buffer.
    EXPECT_EQ(a.rawBuffer(), nullptr);
    FString f("x");
    f = u"wide";
    EXPECT_TRUE(is16(f, u"wide"));
    FString g(f);
    EXPECT_TRUE(is16(g, u"wide"));
    String h(ConstString(u"abcdef"), 2);
    EXPECT_TRUE(is16(h, u"ab"));
}

TEST(String, ReadingInTheOtherWidthConvertsInPlace)
{
    String s(u"caf\u00E9 \u4E2D\u20AC");
    // The call changes the string itself. U+00E9 and the euro sign have 8-bit forms, 0xE9 and
    // 0x80, but U+4E2D has none and becomes a question mark.
    EXPECT_STREQ(s.text8(), "caf\xE9 ?\x80");
    EXPECT_TRUE(is8(s, "caf\xE9 ?\x80")); // stays 8-bit: the character is gone for good
    EXPECT_EQ(std::u16string(s.text16()), u"caf\u00E9 ?\u20AC");
    EXPECT_TRUE(s.isWide());
    String t("x\xE9");
    // Reading a single character is enough to switch the whole string to the other width, and the
    // next line switches it back.
    EXPECT_EQ(t.getChar16(1), u'\u00E9');
    EXPECT_TRUE(t.isWide());
    EXPECT_EQ(t.getChar8(1), '\xE9');
    EXPECT_FALSE(t.isWide());
}

TEST(ConstString, ViewsDoNotConvert)
{
    const ConstString narrow("ab");
    EXPECT_STREQ(narrow.text8(), "ab");
    // A view cannot convert what it does not own. Asked for the other width it answers an empty
    // text instead of null, so the first element may be read.
    EXPECT_EQ(narrow.text16()[0], 0);
    EXPECT_EQ(narrow.getChar16(0), 0);
    EXPECT_EQ(narrow.getChar8(1), 'b');
    const ConstString wide(u"ab");
    EXPECT_STREQ(wide.text8(), "");
    EXPECT_EQ(wide.getChar16(1), u'b');
    EXPECT_EQ(wide.text(), wide.text16());
}

TEST(ConstString, OutOfRangeCharactersAreZero)
{
    String s("abc");
    // Index 3 is the terminator and 4 lies behind it. The extreme values would show an index
    // calculation that overflows before the range check.
    for (int32_t index : {-1, 3, 4, ConstString::kMaxLength, INT32_MIN}) {
        EXPECT_EQ(s.getChar8(index), 0) << index;
        EXPECT_EQ(s.getChar16(index), 0) << index;
    }
    EXPECT_EQ(String().getChar8(0), 0);
}

TEST(ConstString, ViewWithOffset)
{
    const ConstString base("hello");
    const struct
    {
        // A negative offset counts as 0, and one beyond the length gives an empty text at the end.
        int32_t offset;
        const char* text;
    } cases[] = {{0, "hello"}, {-3, "hello"}, {2, "llo"}, {5, ""}, {9, ""}};
    for (const auto& c : cases) {
        const ConstString view(base, c.offset);
        EXPECT_TRUE(is8(view, c.text)) << c.offset;
    }
    const ConstString wide(ConstString(u"hello"), 3);
    EXPECT_TRUE(is16(wide, u"lo"));
    EXPECT_TRUE(is8(ConstString(ConstString(), 2), ""));
}

TEST(ConstString, ViewOfVariant)
{
    FVariant v;
    v.setString8("eight");
    EXPECT_TRUE(is8(ConstString(v), "eight"));
    v.setString16(u"sixteen");
    EXPECT_TRUE(is16(ConstString(v), u"sixteen"));
    char16_t* owned = new char16_t[3]{u'o', u'k', 0};
    // The second argument gives the array to the variant, so the test does not delete it.
    v.setString16(owned, true);
    EXPECT_TRUE(is16(ConstString(v), u"ok"));
    // A variant that holds a number is not turned into text; the view is empty.
    v.setInt(5);
    EXPECT_TRUE(ConstString(v).isEmpty());
}

TEST(String, SetCharExtendsWithSpacesAndTruncatesAtZero)
{
    String s("ab");
    // Index 5 lies beyond the length of 2, so positions 2 to 4 are filled with spaces first.
    EXPECT_TRUE(s.setChar8(5, 'z'));
    EXPECT_TRUE(is8(s, "ab   z"));
    s = "abc";
    EXPECT_TRUE(s.setChar8(1, 0));
    EXPECT_TRUE(is8(s, "a"));
    s = "abc";
    // A zero at the end, where the terminator already stands, changes nothing. A zero further out
    // first extends the text with spaces, to length 5 in the next case.
    EXPECT_TRUE(s.setChar8(3, 0));
    EXPECT_TRUE(is8(s, "abc"));
    EXPECT_TRUE(s.setChar8(5, 0));
    EXPECT_TRUE(is8(s, "abc  "));
    String w(u"ab");
    EXPECT_TRUE(w.setChar16(3, u'\u4E2D'));
    EXPECT_TRUE(is16(w, u"ab \u4E2D"));
    // An 8-bit character put into a 16-bit text is converted, so the string keeps its width and
    // the other characters stay as they are.
    EXPECT_TRUE(w.setChar8(0, '\xE9'));
    EXPECT_TRUE(is16(w, u"\u00E9b \u4E2D"));
    EXPECT_TRUE(w.setChar16(0, 0));
    EXPECT_TRUE(is16(w, u""));
}

TEST(String, SetCharRefusesWhatItCannotStore)
{
    String s("abc");
    EXPECT_FALSE(s.setChar16(1, u'\u4E2D')); // no 8-bit form
    EXPECT_FALSE(s.setChar8(-1, 'x'));
    EXPECT_FALSE(s.setChar8(ConstString::kMaxLength, 'x')); // would pass the largest length
    EXPECT_TRUE(is8(s, "abc"));
    EXPECT_TRUE(s.setChar16(1, u'\u20AC'));
    // The literal is in two parts because the c would otherwise be read as a further digit of the
    // hexadecimal escape.
    EXPECT_TRUE(is8(s, "a\x80" "c"));
}

TEST(String, CaseOfOneCharacter)
{
    String s("ab\xE9");
    s.toUpperAt(0);
    s.toUpperAt(2);
    // Positions outside the text are ignored; unlike setChar8, this does not extend the string.
    s.toUpperAt(7);
    s.toUpperAt(-1);
    EXPECT_TRUE(is8(s, "Ab\xC9"));
    String w(u"\u03B1B");
    w.toUpperAt(0);
    w.toLowerAt(1);
    EXPECT_TRUE(is16(w, u"\u0391b"));
}

TEST(String, CodePageConversions)
{
    String s;
    // The last four bytes are one character beyond 16 bits, U+1F600, stored as the pair D83D and
    // DE00.
    s.assignUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_TRUE(is16(s, u"caf\u00E9 \xD83D\xDE00"));
    EXPECT_TRUE(s.toWideString(kCodePageUtf8)); // already 16-bit
    EXPECT_TRUE(s.toMultiByte(kCodePageUtf8));
    EXPECT_TRUE(is8(s, "caf\xC3\xA9 \xF0\x9F\x98\x80"));

    String latin("caf\xE9");
    // An 8-bit text counts as being in the system code page, so there is nothing to convert.
    EXPECT_TRUE(latin.toMultiByte(kCodePageSystem));
    EXPECT_TRUE(is8(latin, "caf\xE9"));
    EXPECT_TRUE(latin.toMultiByte(kCodePageUtf8)); // re-encoded
    EXPECT_TRUE(is8(latin, "caf\xC3\xA9"));
    // The way back has to name UTF-8: the system code page would read C3 A9 as two characters.
    EXPECT_TRUE(latin.toWideString(kCodePageUtf8));
    EXPECT_TRUE(is16(latin, u"caf\u00E9"));

    String broken;
    broken.assignUtf8("a\xC3");
    // The sequence breaks off after its first byte and becomes one replacement character; the text
    // before it is kept.
    EXPECT_TRUE(is16(broken, u"a\uFFFD"));

    String unknown("abc");
    // An unsupported code page is refused before anything changes, so the text keeps both its
    // width and its content.
    EXPECT_FALSE(unknown.toWideString(932));
    EXPECT_FALSE(unknown.toMultiByte(932));
    EXPECT_TRUE(is8(unknown, "abc"));

    String empty8("");
    EXPECT_TRUE(empty8.toWideString());
    EXPECT_TRUE(is16(empty8, u""));
    EXPECT_TRUE(empty8.toMultiByte());
    EXPECT_TRUE(is8(empty8, ""));
}

TEST(String, EmptyStringWithBufferChangesWidthSafely)
{
    // An empty 8-bit buffer holds one byte: it must not be read as a 16-bit text afterwards.
    String s("x");
    ASSERT_TRUE(s.setChar8(0, 0));
    EXPECT_EQ(s.text16()[0], 0);
    EXPECT_TRUE(s.isWide());
}

TEST(String, FillTakeMoveSwapDetach)
{
    String s;
    EXPECT_TRUE(is8(s.fill8('x', 3), "xxx"));
    EXPECT_TRUE(is16(s.fill16(u'\u00E9', 2), u"\u00E9\u00E9"));
    EXPECT_TRUE(is8(s.fill8('x', 0), ""));
    EXPECT_TRUE(is8(s.fill16(u'y', ConstString::kMaxLength + 1), "")); // refused: width unchanged too

    // The string will free this buffer as its own, so it has to come from the C heap and hold a
    // terminator.
    char* heap = static_cast<char*>(std::malloc(4));
    std::memcpy(heap, "abc", 4);
    s.take(heap, false);
    EXPECT_TRUE(is8(s, "abc"));
    EXPECT_EQ(s.rawBuffer(), heap);

    String other(u"zz");
    // Hands over the buffer together with its width: the target was 16-bit and is 8-bit
    // afterwards.
    other.moveFrom(s);
    EXPECT_TRUE(is8(other, "abc"));
    EXPECT_EQ(s.rawBuffer(), nullptr);
    EXPECT_EQ(s.length(), 0);

    String w(u"wide");
    w.swap(other);
    EXPECT_TRUE(is8(w, "abc"));
    EXPECT_TRUE(is16(other, u"wide"));

    void* buffer = w.detachBuffer();
    // The same block has passed through three strings without being copied. After detaching,
    // freeing it is up to the caller.
    EXPECT_EQ(buffer, heap);
    EXPECT_TRUE(is8(w, ""));
    std::free(buffer);
}

TEST(String, FromPascalString)
{
    // The first byte is the length and no terminator follows, so 3 takes a, b and c and leaves d
    // out.
    const uint8_t bytes[] = {3, 'a', 'b', 'c', 'd'};
    String s(u"old");
    EXPECT_TRUE(is8(s.fromPascalString(bytes), "abc"));
    const uint8_t empty[] = {0};
    EXPECT_TRUE(is8(s.fromPascalString(empty), ""));
    EXPECT_TRUE(is8(s.fromPascalString(nullptr), ""));
}

TEST(ConstString, AsciiAndNormalization)
{
    EXPECT_TRUE(ConstString("abc").isAsciiOnly());
    EXPECT_TRUE(ConstString("").isAsciiOnly());
    EXPECT_FALSE(ConstString("ab\xE9").isAsciiOnly());
    EXPECT_FALSE(ConstString(u"\u00E9").isAsciiOnly());

    EXPECT_TRUE(ConstString(u"caf\u00E9").isNormalized());
    // The accent is a separate combining character here, while the default form wants the single
    // U+00E9.
    EXPECT_FALSE(ConstString(u"cafe\u0301").isNormalized());
    // Form 1 is not supported and answers false even for a text that is normalized in the default
    // form.
    EXPECT_FALSE(ConstString(u"caf\u00E9").isNormalized(1));
    EXPECT_FALSE(ConstString("cafe").isNormalized());

    String s(u"cafe\u0301");
    EXPECT_FALSE(s.normalize(1));
    EXPECT_TRUE(s.normalize());
    // The e and its accent merge into one unit, so the text shrinks from 5 to 4.
    EXPECT_TRUE(is16(s, u"caf\u00E9"));
    String narrow("x");
    EXPECT_FALSE(narrow.normalize());
    EXPECT_TRUE(String().normalize());
}

TEST(ConstString, TestCharAcrossWidths)
{
    const ConstString narrow("a\xE9");
    EXPECT_TRUE(narrow.testChar8(1, '\xE9'));
    // The characters are compared across widths by conversion. U+4E2D has no 8-bit form, so it
    // cannot match anything in a narrow text.
    EXPECT_TRUE(narrow.testChar(1, u'\u00E9'));
    EXPECT_FALSE(narrow.testChar(1, u'\u4E2D'));
    // At the end of the text and beyond it a zero matches, as if the terminator were read. A
    // negative index fails even for a zero.
    EXPECT_TRUE(narrow.testChar8(2, 0));
    EXPECT_FALSE(narrow.testChar8(2, 'a'));
    EXPECT_FALSE(narrow.testChar8(-1, 0));
    const ConstString wide(u"\u20AC");
    EXPECT_TRUE(wide.testChar8(0, '\x80'));
    EXPECT_TRUE(wide.testChar(0, u'\u20AC'));
    EXPECT_TRUE(wide.testChar(5, 0));
}

TEST(ConstString, DigitsAndTrailingNumbers)
{
    EXPECT_TRUE(ConstString("a1").isDigit(1));
    EXPECT_FALSE(ConstString("a1").isDigit(0));
    EXPECT_FALSE(ConstString("a1").isDigit(2));
    EXPECT_TRUE(ConstString(u"\u00E97").isDigit(1));
    const struct
    {
        const char* text;
        // Zero accepts a trailing number of any length. Otherwise that many digits must be there:
        // "a12" has two, so asking for three gives -1.
        int32_t digits;
        // The position of the number's first digit, or -1 if the text does not end in a digit.
        int32_t index;
    } cases[] = {
        {"Audio 12", 0, 6}, {"Audio", 0, -1}, {"123", 0, 0}, {"", 0, -1}, {"a12", 2, 1}, {"a12", 3, -1}, {"1a", 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConstString(c.text).trailingNumberIndex(c.digits), c.index) << c.text;
        String wide(c.text);
        ASSERT_TRUE(wide.toWideString());
        EXPECT_EQ(wide.trailingNumberIndex(c.digits), c.index) << c.text;
    }
}

TEST(ConstString, CharacterClasses)
{
    EXPECT_EQ(ConstString::toLowerChar8('A'), 'a');
    EXPECT_EQ(ConstString::toLowerChar8('\xC4'), '\xE4');
    EXPECT_EQ(ConstString::toUpperChar8('z'), 'Z');
    EXPECT_EQ(ConstString::toUpperChar16(u'\u00E4'), u'\u00C4');
    EXPECT_TRUE(ConstString::isUpperChar8('A'));
    EXPECT_FALSE(ConstString::isUpperChar8('a'));
    // A character without case passes too, so a true answer does not mean that it is a letter.
    EXPECT_TRUE(ConstString::isUpperChar8('1'));
    EXPECT_FALSE(ConstString::isLowerChar8('\xC4'));
    EXPECT_TRUE(ConstString::isLowerChar8('\xE4'));
    EXPECT_TRUE(ConstString::isUpperChar16(u'\u0391'));
    EXPECT_FALSE(ConstString::isLowerChar16(u'\u0391'));
    for (char16_t c : {u' ', u'\u00A0', u'\u2002', u'\u200B', u'\u202F', u'\u205F', u'\u3000'})
        EXPECT_TRUE(ConstString::isSpaceChar16(c)) << int(c);
    // The accepted spaces are a fixed set and not all that Unicode counts as white space: the tab,
    // U+2000 and U+2001 are outside it, while the zero-width U+200B belongs to it.
    for (char16_t c : {u'\t', u'\u2000', u'\u2001', u'\u200C', u'a'})
        EXPECT_FALSE(ConstString::isSpaceChar16(c)) << int(c);
    EXPECT_TRUE(ConstString::isAsciiChar8('\x7F'));
    EXPECT_FALSE(ConstString::isAsciiChar8('\x80'));
    EXPECT_FALSE(ConstString::isAsciiChar16(u'\u0080'));
}

TEST(String, ResizeRules)
{
    String s("abc");
    EXPECT_FALSE(s.resize(-1, false));
    EXPECT_FALSE(s.resize(ConstString::kMaxLength + 1, false));
    EXPECT_TRUE(is8(s, "abc"));
    // Size 0 gives the buffer back and still takes over the requested width.
    EXPECT_TRUE(s.resize(0, true));
    EXPECT_TRUE(is16(s, u""));
    EXPECT_EQ(s.rawBuffer(), nullptr);
    EXPECT_TRUE(s.resize(3, false, true));
    // The raw buffer is examined because resize only provides the room, filled with spaces here,
    // and does not set the length.
    EXPECT_STREQ(static_cast<const char*>(s.rawBuffer()), "   ");
}

TEST(String, ReservedBitIsKept)
{
    ProbeString s("abc");
    s.setReservedBit();
    // The calls up to the check each change the length or the width in a different way, and each
    // has to carry the reserved bit over into the new word.
    s.append8("def");
    s.toWideString();
    s.remove(1, 2);
    s.assign8("x");
    s.resize(0, true);
    EXPECT_NE(s.word() & 0x80000000u, 0u);
    EXPECT_TRUE(is16(s, u""));
}

// A placed string's block, as an owner keeps it: a heap block of exactly the bytes asked for, so
// that the sanitizer sees a write past it or a free of it.
struct PlacedBlock
{
    // The block's size comes from the member before it, so the declaration order of the two
    // members matters.
    explicit PlacedBlock(const ConstString& text) : bytes(String::placedBytes(text)), block(std::malloc(bytes))
    {
        string.placeIn(block, text);
        // At most 64 bytes are remembered, so for a larger block only its beginning is compared.
        std::memcpy(kept, block, bytes < sizeof(kept) ? bytes : sizeof(kept));
    }
    // This runs before the string member is destroyed, so the string's own destructor must neither
    // free nor read the block.
    ~PlacedBlock() { std::free(block); }
    bool unchanged() const { return std::memcmp(kept, block, bytes < sizeof(kept) ? bytes : sizeof(kept)) == 0; }

    size_t bytes;
    void* block;
    char kept[64] = {};
    String string;
};

TEST(String, PlacedTextReadsInItsBlockWithoutACopy)
{
    PlacedBlock narrow(ConstString("name"));
    EXPECT_EQ(narrow.bytes, 5u);
    EXPECT_EQ(narrow.string.rawBuffer(), narrow.block);
    EXPECT_TRUE(is8(narrow.string, "name"));
    PlacedBlock wide(ConstString(u"n\u00e4me"));
    // Four characters and the terminator, at two bytes each.
    EXPECT_EQ(wide.bytes, 10u);
    EXPECT_EQ(wide.string.rawBuffer(), wide.block);
    EXPECT_TRUE(is16(wide.string, u"n\u00e4me"));
    PlacedBlock empty{ConstString(u"")};
    // An empty text needs no storage, so the string does not point at the block at all.
    EXPECT_EQ(empty.string.rawBuffer(), nullptr);
    EXPECT_TRUE(is16(empty.string, u""));
}

// Every change that needs another block takes the text out of the placed one, which is neither
// freed nor written; the string then owns a C-heap buffer as any other.
TEST(String, ChangesThatNeedAnotherBlockLeaveThePlacedOneAlone)
{
    struct Case
    {
        const char* what;
        void (*change)(String&);
        const char* expected;
    };
    // The expected texts are 8-bit in all rows; results that became wide are narrowed for the
    // comparison. The row for take passes a duplicate from the C heap, because the string will
    // free it.
    const Case cases[] = {
        {"widen", [](String& s) { s.text16(); }, "abc"},
        {"append", [](String& s) { s.append8("defgh"); }, "abcdefgh"},
        {"append one", [](String& s) { s.appendChar16(u'd'); }, "abcd"},
        {"insert", [](String& s) { s.insertAt8(1, "xy"); }, "axybc"},
        {"assign longer", [](String& s) { s.assign8("longer text"); }, "longer text"},
        {"assign shorter", [](String& s) { s.assign8("z"); }, "z"},
        {"assign wide", [](String& s) { s.assign16(u"wide"); }, "wide"},
        // The length is left to the caller.
        {"resize", [](String& s) { s.resize(6, false, true); }, "abc"},
        {"empty", [](String& s) { s.resize(0, false); }, ""},
        {"take", [](String& s) { s.take(strdup("taken"), false); }, "taken"},
        {"trailing number", [](String& s) { s.incrementTrailingNumber(); }, "abc 1"},
    };
    for (const Case& c : cases) {
        PlacedBlock placed(ConstString("abc"));
        c.change(placed.string);
        EXPECT_NE(placed.string.rawBuffer(), placed.block) << c.what;
        EXPECT_TRUE(placed.unchanged()) << c.what;
        // Reads from a copy, because text8 would narrow a wide result in place and the append
        // below would then start from a changed string.
        EXPECT_TRUE(is8(String(placed.string).text8(), c.expected)) << c.what;
        // Owned now: growing again goes through the allocator as for any string.
        placed.string.append8("+");
        EXPECT_TRUE(is8(placed.string.text8(), std::string(c.expected) + "+")) << c.what;
    }
}

TEST(String, EditsThatFitStayInThePlacedBlock)
{
    PlacedBlock placed(ConstString("Abcd"));
    // Neither edit changes the length or the width, so both write straight into the block. Here,
    // unlike in the test above, its bytes are meant to change.
    placed.string.setChar8(1, 'x');
    placed.string.toUpperAt(2);
    EXPECT_EQ(placed.string.rawBuffer(), placed.block);
    EXPECT_TRUE(is8(placed.string, "AxCd"));
    EXPECT_STREQ(static_cast<const char*>(placed.block), "AxCd");
}

TEST(String, PlacedTextsMoveSwapAndDetachAsCopies)
{
    PlacedBlock moved(ConstString(u"m\u00f6ve"));
    // The block belongs to its owner, so a move cannot pass the pointer on. The target gets a
    // copy, and the source is emptied as after any move.
    String target(std::move(moved.string));
    EXPECT_TRUE(is16(target, u"m\u00f6ve"));
    EXPECT_NE(target.rawBuffer(), moved.block);
    EXPECT_TRUE(moved.string.isEmpty());
    EXPECT_EQ(moved.string.rawBuffer(), nullptr);

    PlacedBlock assigned(ConstString("assigned"));
    String other("old");
    other = std::move(assigned.string);
    EXPECT_TRUE(is8(other, "assigned"));
    EXPECT_NE(other.rawBuffer(), assigned.block);

    // The placed string may be either side of the swap, and in both cases the other string must
    // not end up pointing into the block.
    for (const bool placedFirst : {true, false}) {
        PlacedBlock placed(ConstString("placed"));
        String plain("plain text");
        if (placedFirst)
            placed.string.swap(plain);
        else
            plain.swap(placed.string);
        EXPECT_TRUE(is8(placed.string, "plain text")) << placedFirst;
        EXPECT_TRUE(is8(plain, "placed")) << placedFirst;
        EXPECT_NE(plain.rawBuffer(), placed.block) << placedFirst;
        EXPECT_TRUE(placed.unchanged()) << placedFirst;
    }

    PlacedBlock detached(ConstString("detached"));
    // The caller is going to free the result, so a placed text has to be copied first. Handing out
    // the block itself would free it twice, here and in the block's owner.
    char* copy = static_cast<char*>(detached.string.detachBuffer());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(static_cast<void*>(copy), detached.block);
    EXPECT_STREQ(copy, "detached");
    std::free(copy);
    EXPECT_EQ(detached.string.rawBuffer(), nullptr);
    EXPECT_TRUE(detached.unchanged());
}

TEST(String, HugeLengthsFailCleanly)
{
    String s("abc");
    s.fill8('x', ConstString::kMaxLength + 1);
    // The length 3 plus 2147483647 does not fit into 32 bits, so the request has to be refused
    // without relying on that sum.
    s.appendChar8('x', INT32_MAX);
    s.appendChar16(u'x', INT32_MAX);
    EXPECT_TRUE(is8(s, "abc"));
    // The same huge number is fine as an upper bound, because the text ends at its zero after
    // three characters.
    EXPECT_TRUE(is8(s.assign8("abc", INT32_MAX, true), "abc"));
}

} // namespace
} // namespace vorn
