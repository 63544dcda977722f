// Tests of the catalogued string, the archived-string form and the splitting helpers.
#include "collect/cmstring.h"

#include "attributetest.h"
#include "base/classfactory.h"
#include "base/fuid.h"
#include "collect/cmarray.h"
#include "collect/fattributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using test::bytesOf;
using test::streamOf;
using test::TestArchive;

// The type of the literal decides the width: this overload makes an 8-bit string and the next one
// a 16-bit string.
IPtr<CmString> newString(const char* text) { return IPtr<CmString>::adopt(new CmString(text)); }
IPtr<CmString> newString(const char16_t* text) { return IPtr<CmString>::adopt(new CmString(text)); }

// Writes the text to an empty stream and answers the raw bytes, so the tests can compare the exact
// stored layout.
std::vector<uint8_t> archived(const ConstString& text)
{
    IPtr<FMemoryStream> stream = streamOf({});
    EXPECT_TRUE(writeArchivedString(*stream, text));
    return bytesOf(*stream);
}

TEST(ArchivedString, EightBitTextIsWrittenWithItsTerminator)
{
    // The count is a little-endian 32-bit number and includes the terminator: three letters and
    // the zero make 4.
    EXPECT_EQ(archived(ConstString("abc")), (std::vector<uint8_t>{4, 0, 0, 0, 'a', 'b', 'c', 0}));
}

TEST(ArchivedString, SixteenBitTextIsWrittenAsMarkedUtf8)
{
    // The UTF-8 mark EF BB BF stands behind the terminator and is counted: 3 letters + 1 zero + 3
    // mark bytes = 7. The reader tells 16-bit text from 8-bit text by it.
    EXPECT_EQ(archived(ConstString(u"abc")),
              (std::vector<uint8_t>{7, 0, 0, 0, 'a', 'b', 'c', 0, 0xEF, 0xBB, 0xBF}));
    // The count is in bytes of UTF-8 and not in characters. This one letter takes two bytes, so
    // the count is 2 + 1 + 3 = 6.
    EXPECT_EQ(archived(ConstString(u"\u00e9")), (std::vector<uint8_t>{6, 0, 0, 0, 0xC3, 0xA9, 0, 0xEF, 0xBB, 0xBF}));
}

TEST(ArchivedString, EmptyTextsAreWrittenAsCountZero)
{
    // An empty text has neither terminator nor mark, so its width does not survive being stored.
    EXPECT_EQ(archived(ConstString("")), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(archived(ConstString(u"")), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(archived(String()), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// A text whose archived form the reader would refuse is not written: a record holding it could
// not be read back. The longest the reader takes, in both widths, is written and read back.
TEST(ArchivedString, ATextLongerThanTheReaderTakesIsRefusedAndNothingIsWritten)
{
    const struct
    {
        const char* name;
        // The limit applies to the stored bytes. An 8-bit text spends one on the terminator, so
        // limit - 1 letters still fit. A 16-bit text spends four, one zero and three for the mark,
        // so limit - 4 letters fit as long as each takes one byte in UTF-8.
        String text;
        bool written;
    } cases[] = {
        {"8-bit at the limit", String(std::string(kMaxArchivedStringBytes - 1, 'a').c_str()), true},
        {"8-bit one over", String(std::string(kMaxArchivedStringBytes, 'a').c_str()), false},
        {"16-bit at the limit", String(std::u16string(kMaxArchivedStringBytes - 4, u'a').c_str()), true},
        {"16-bit one over", String(std::u16string(kMaxArchivedStringBytes - 3, u'a').c_str()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<FMemoryStream> stream = streamOf({});
        EXPECT_EQ(writeArchivedString(*stream, c.text), c.written);
        if (!c.written) {
            // The refusal comes before the first byte, so the stream does not even hold a count
            // without its text.
            EXPECT_TRUE(bytesOf(*stream).empty()) << "nothing written";
            continue;
        }
        stream->rewind();
        String read;
        ASSERT_TRUE(readArchivedString(*stream, read));
        EXPECT_EQ(read.length(), c.text.length());
    }
}

TEST(ArchivedString, TextsReadBackInTheirWidth)
{
    // Mixes characters of two, three and four UTF-8 bytes. The last one is a surrogate pair in 16
    // bits, which must come back as the same two units.
    const std::u16string wide = u"Gr\u00fc\u00dfe \u20ac \U0001D11E";
    for (const bool isWide : {false, true}) {
        const String original = isWide ? String(wide.c_str()) : String("caf\xe9 bar");
        IPtr<FMemoryStream> stream = streamOf({});
        ASSERT_TRUE(writeArchivedString(*stream, original));
        stream->rewind();
        // Starts with other text to show that reading replaces the contents and does not append to
        // them.
        String read("unchanged");
        ASSERT_TRUE(readArchivedString(*stream, read)) << isWide;
        EXPECT_EQ(read.isWide(), isWide);
        EXPECT_EQ(read.compare(original), 0) << isWide;
        // The reader has to consume the terminator and the mark as well, or the next field of a
        // record would start at the wrong place.
        EXPECT_EQ(stream->tell(), stream->getSize());
    }
}

// One row gives the stored bytes, count included, and what reading them must leave behind. A null
// text is not checked. The row with an inner zero leaves both null, as a comparison of C strings
// would stop at that zero.
struct ReadCase
{
    const char* label;
    std::vector<uint8_t> bytes;
    bool ok;
    const char* text8;     // expected 8-bit text, or null
    const char16_t* text16; // expected 16-bit text, or null
    int64_t position;       // stream position afterwards
};

TEST(ArchivedString, ReadingByTheCountAndTheMark)
{
    // A mark is recognised at the end or the front, and it needs a count of at least 4: with a
    // count of 3 the same bytes are 8-bit text. The negative count, -5, reads as an empty text and
    // leaves the byte behind it unread, hence position 4. Where data is missing, the position ends
    // at the end of the stream.
    const ReadCase cases[] = {
        {"count 0", {0, 0, 0, 0}, true, "", nullptr, 4},
        {"negative count", {0xFB, 0xFF, 0xFF, 0xFF, 'x'}, true, "", nullptr, 4},
        {"8-bit with terminator", {3, 0, 0, 0, 'h', 'i', 0}, true, "hi", nullptr, 7},
        {"8-bit without terminator", {2, 0, 0, 0, 'h', 'i'}, true, "hi", nullptr, 6},
        {"only one zero dropped", {3, 0, 0, 0, 'h', 0, 0}, true, nullptr, nullptr, 7},
        {"code page byte", {2, 0, 0, 0, 0xE9, 0}, true, "\xe9", nullptr, 6},
        {"mark at the end", {6, 0, 0, 0, 0xC3, 0xA9, 0, 0xEF, 0xBB, 0xBF}, true, nullptr, u"\u00e9", 10},
        {"mark at the front", {6, 0, 0, 0, 0xEF, 0xBB, 0xBF, 'o', 'k', 0}, true, nullptr, u"ok", 10},
        {"mark alone after a zero", {4, 0, 0, 0, 0, 0xEF, 0xBB, 0xBF}, true, nullptr, u"", 8},
        {"three bytes are too few for a mark", {3, 0, 0, 0, 0xEF, 0xBB, 0xBF}, true, "\xef\xbb\xbf", nullptr, 7},
        {"truncated count", {4, 0}, false, nullptr, nullptr, 2},
        {"no count at all", {}, false, nullptr, nullptr, 0},
        {"count beyond the data", {10, 0, 0, 0, 'a', 'b', 'c'}, false, nullptr, nullptr, 7},
        {"count one beyond the data", {4, 0, 0, 0, 'a', 'b', 'c'}, false, nullptr, nullptr, 7},
    };
    for (const ReadCase& c : cases) {
        IPtr<FMemoryStream> stream = streamOf(c.bytes);
        String text("unchanged");
        EXPECT_EQ(readArchivedString(*stream, text), c.ok) << c.label;
        EXPECT_EQ(stream->tell(), c.position) << c.label;
        if (!c.ok) {
            // A failed read leaves the target string as it was, so a caller keeps its former
            // value.
            EXPECT_STREQ(text.text8(), "unchanged") << c.label;
            continue;
        }
        if (c.text8) {
            EXPECT_FALSE(text.isWide()) << c.label;
            EXPECT_STREQ(text.text8(), c.text8) << c.label;
        }
        if (c.text16) {
            EXPECT_TRUE(text.isWide()) << c.label;
            EXPECT_EQ(std::u16string(text.text16()), c.text16) << c.label;
        }
    }
}

TEST(ArchivedString, OnlyOneFinalZeroIsDropped)
{
    IPtr<FMemoryStream> stream = streamOf({3, 0, 0, 0, 'h', 0, 0});
    String text;
    ASSERT_TRUE(readArchivedString(*stream, text));
    // The count of 3 covers the letter and two zeros. One zero goes as the terminator, and the
    // other remains part of the text.
    EXPECT_EQ(text.length(), 2);
    EXPECT_EQ(text.getChar8(0), 'h');
    EXPECT_EQ(text.getChar8(1), 0);
}

TEST(ArchivedString, CountsAboveTheLimitAreRefusedAndSkipped)
{
    for (const int32_t count : {kMaxArchivedStringBytes, kMaxArchivedStringBytes + 1, 0x7FFFFFFF}) {
        // Puts the count together byte by byte, lowest first, as the stream stores it.
        std::vector<uint8_t> bytes = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
        // The accepted count alone gets real data behind it. The refused ones have none, so the
        // test does not need to allocate two gigabytes for the largest.
        if (count == kMaxArchivedStringBytes) {
            bytes.resize(bytes.size() + size_t(count), 'x');
            bytes.back() = 0;
        }
        IPtr<FMemoryStream> stream = streamOf(bytes);
        String text("unchanged");
        const bool ok = readArchivedString(*stream, text);
        EXPECT_EQ(ok, count == kMaxArchivedStringBytes) << count;
        // A refused count still moves the position past the announced bytes, even beyond the end
        // of the stream. The sum is made in 64 bits because 4 + 0x7FFFFFFF overflows an int32_t.
        EXPECT_EQ(stream->tell(), int64_t(4) + count) << count;
        // An accepted text is one shorter than its count because of the terminator; the 9 is the
        // length of the untouched "unchanged".
        EXPECT_EQ(text.length(), ok ? count - 1 : 9) << count;
    }
}

TEST(CmString, EqualityAndOrderAreCaseSensitiveTexts)
{
    IPtr<CmString> a = newString("abc");
    // Same letters in the other width: equality and order look at the text and not at how it is
    // stored.
    IPtr<CmString> same = newString(u"abc");
    IPtr<CmString> upper = newString("ABC");
    IPtr<CmString> later = newString("abd");
    EXPECT_TRUE(a->isEqual(same));
    EXPECT_FALSE(a->isEqual(upper));
    EXPECT_EQ(a->compare(static_cast<CmObject*>(same.get())), 0);
    EXPECT_EQ(a->compare(static_cast<CmObject*>(later.get())), -1);
    EXPECT_EQ(later->compare(static_cast<CmObject*>(a.get())), 1);

    IPtr<test::Probe> other = IPtr<test::Probe>::adopt(new test::Probe);
    // An object that is not a string is unequal, whatever it contains.
    EXPECT_FALSE(a->isEqual(other));
    EXPECT_TRUE(a->isEqual(a));
}

TEST(CmString, OrderedArrayOfStringsSortsByText)
{
    IPtr<CmOrderedArray> array = IPtr<CmOrderedArray>::adopt(new CmOrderedArray(0, 10));
    // The array takes over the reference of each new string added below, so nothing here releases
    // them.
    array->setOwnership(CmContainer::kTakesOver);
    for (const char* text : {"pear", "apple", "Zebra", "fig"})
        array->add(new CmString(text));
    // The order goes by character code, which puts the capital Z, 0x5A, in front of the small a,
    // 0x61.
    const char* expected[] = {"Zebra", "apple", "fig", "pear"};
    ASSERT_EQ(array->count(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(static_cast<CmString*>(array->at(i))->text8(), expected[i]);
    // A separate object with the same text finds the entry, so the search goes by comparison and
    // not by address.
    IPtr<CmString> key = newString("fig");
    EXPECT_EQ(array->indexOf(key), 2);
}

TEST(CmString, HashFollowsTheWidth)
{
    IPtr<CmString> narrow = newString("k\xe9y");
    IPtr<CmString> wide = newString(u"k\u00e9y");
    // The hash is the one ConstString computes for the width in which the text is stored, so the
    // string object and a plain text of the same width agree.
    EXPECT_EQ(narrow->hash(97), ConstString::hash8("k\xe9y", 97));
    EXPECT_EQ(wide->hash(97), ConstString::hash16(u"k\u00e9y", 97));
    EXPECT_FALSE(narrow->isWide());
    EXPECT_TRUE(wide->isWide());
}

TEST(CmString, ConstructorsTakeTheAskedPart)
{
    IPtr<CmString> empty = IPtr<CmString>::adopt(new CmString);
    EXPECT_TRUE(empty->isEmpty());
    // A default string counts as 16-bit although it holds nothing.
    EXPECT_TRUE(empty->isWide());
    // The second argument limits the number of characters taken. In the conversion from String
    // below, the width is kept as well.
    IPtr<CmString> prefix = IPtr<CmString>::adopt(new CmString("abcdef", 3));
    EXPECT_STREQ(prefix->text8(), "abc");
    IPtr<CmString> fromString = IPtr<CmString>::adopt(new CmString(String(u"wide text"), 4));
    EXPECT_TRUE(fromString->isWide());
    EXPECT_EQ(std::u16string(fromString->text16()), u"wide");
    FVariant number;
    number.setInt(-42);
    IPtr<CmString> fromVariant = IPtr<CmString>::adopt(new CmString(number));
    EXPECT_STREQ(fromVariant->text8(), "-42");
}

TEST(CmString, CloneIsAnIndependentCopy)
{
    IPtr<CmString> original = newString("one");
    IPtr<CmString> copy = IPtr<CmString>::adopt(static_cast<CmString*>(original->clone()));
    ASSERT_NE(copy.get(), original.get());
    // The copy has a count of its own and does not take over that of the original.
    EXPECT_EQ(copy->getRefCount(), 1);
    copy->assign8("two");
    EXPECT_STREQ(original->text8(), "one");
}

TEST(CmString, InterfacesShareTheObjectsCount)
{
    IPtr<CmString> string = newString("x");
    {
        IPtr<IString> text = queryInterface<IString>(static_cast<CmObject*>(string.get()));
        ASSERT_TRUE(text);
        EXPECT_EQ(string->getRefCount(), 2);
        text->setText16(u"wide");
        EXPECT_TRUE(text->isWide());
        EXPECT_STREQ(text->getText8(), "wide");
        // Asking for the 8-bit text converted the string in place: it was wide two checks before
        // and is narrow now. A pointer to its 16-bit text should not be kept across such a call.
        EXPECT_FALSE(string->isWide());
        IPtr<IStringResult> result = queryInterface<IStringResult>(text);
        ASSERT_TRUE(result);
        result->setText("narrow");
        // The string, the text interface and the result interface each hold one reference on a
        // single shared count.
        EXPECT_EQ(string->getRefCount(), 3);
    }
    // The two interface pointers ended with the block and gave their references back, while the
    // text set through them stays in the object.
    EXPECT_EQ(string->getRefCount(), 1);
    EXPECT_STREQ(string->text8(), "narrow");
    EXPECT_NE(toCmObject(static_cast<CmObject*>(string.get())), nullptr);
}

TEST(CmString, ToStringResultHandsAWideTextOver)
{
    IPtr<CmString> receiver = newString("");
    // The receiver starts as an 8-bit string and must change its width, because the text is handed
    // over in 16 bits.
    ConstString(u"\u00fcber").toStringResult(static_cast<IStringResult*>(receiver.get()));
    EXPECT_TRUE(receiver->isWide());
    EXPECT_EQ(std::u16string(receiver->text16()), u"\u00fcber");
}

TEST(CmString, BinaryFormIsTheArchivedString)
{
    IPtr<FMemoryStream> stream = streamOf({});
    {
        // The writer lives in its own block, so it is finished before the stream is rewound and
        // read.
        TestArchive writer(*stream, CmStreamContext::kWriting);
        IPtr<CmString> wide = newString(u"\u00e9t\u00e9");
        ASSERT_TRUE(writer.writeObject(wide, true));
    }
    stream->rewind();
    TestArchive reader(*stream, CmStreamContext::kReading);
    // The reader answers an object with a reference for the caller, and adopt takes it over.
    IPtr<CmObject> read = IPtr<CmObject>::adopt(reader.readObject("CmString", true));
    ASSERT_NE(read.get(), nullptr);
    auto* string = static_cast<CmString*>(read.get());
    EXPECT_TRUE(string->isWide());
    EXPECT_EQ(std::u16string(string->text16()), u"\u00e9t\u00e9");
    EXPECT_EQ(reader.getResult(), 0);
}

TEST(CmString, StoresItselfAsTheStringS)
{
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    IPtr<CmString> wide = newString(u"wide");
    ASSERT_TRUE(wide->store(*set));
    // The attribute keeps the width, so a 16-bit text is stored as a wide string.
    EXPECT_TRUE(set->find("s")->isWideString());
    IPtr<CmString> restored = newString("pre-");
    ASSERT_TRUE(restored->restore(*set));
    // Restoring appends to what the string already holds: "pre-" and "wide" give "pre-wide". For
    // an exact restore the string has to be empty beforehand.
    EXPECT_STREQ(restored->text8(), "pre-wide");

    IPtr<CmString> empty = newString("");
    IPtr<FAttributes> emptySet = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_TRUE(empty->store(*emptySet));
    // An empty text still leaves an attribute behind, which keeps it apart from a set without one.
    EXPECT_TRUE(emptySet->hasAttribute("s"));
    IPtr<FAttributes> none = IPtr<FAttributes>::adopt(new FAttributes);
    // A missing attribute is no error: the answer is true and the text stays.
    EXPECT_TRUE(restored->restore(*none));
    EXPECT_STREQ(restored->text8(), "pre-wide");
}

TEST(CmString, IsRegistered)
{
    FUnknown* made = ClassFactory::instance()->createInstanceByName("CmString");
    CmObject* object = toCmObject(made);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->className(), "CmString");
    EXPECT_TRUE(static_cast<CmString*>(object)->isEmpty());
    // The factory handed over one raw reference. It is released through made, while object is just
    // another view of the same instance.
    made->release();
}

struct SplitCase
{
    const char* label;
    const char* text;
    bool trim;
    // The rest is what follows the last separator. This flag concerns the rest alone, as empty
    // pieces before a separator are dropped in either case.
    bool dropEmptyRest;
    std::vector<std::string> pieces;
};

std::vector<std::string> piecesOf(const CmContainer& container)
{
    std::vector<std::string> pieces;
    // The cast relies on the container holding nothing but CmString objects, which is true for the
    // lists the splitter fills here.
    for (int32_t i = 0; i < container.count(); ++i)
        pieces.emplace_back(static_cast<CmString*>(container.at(i))->text8());
    return pieces;
}

TEST(SplitToStringList, SplitsAtTheSeparator)
{
    // With trimming, "a, ,b,  " gives "a", a blank that becomes empty and is dropped, "b", and a
    // rest that becomes empty and goes because of the flag. Without the flag the empty rest is
    // kept, so even an empty text yields one piece.
    const SplitCase cases[] = {
        {"empty pieces dropped, empty rest kept", "a,,b,", false, false, {"a", "b", ""}},
        {"empty rest dropped on request", "a,,b,", false, true, {"a", "b"}},
        {"no separator", "abc", false, false, {"abc"}},
        {"empty text", "", false, false, {""}},
        {"empty text dropped", "", false, true, {}},
        {"untrimmed pieces keep their spaces", " a , b ", false, false, {" a ", " b "}},
        {"trimmed pieces", " a , b ", true, false, {"a", "b"}},
        {"blank pieces vanish when trimmed", "a, ,b,  ", true, true, {"a", "b"}},
        {"blank rest kept when trimmed", "a,  ", true, false, {"a", ""}},
    };
    for (const SplitCase& c : cases) {
        IPtr<CmArray> list = IPtr<CmArray>::adopt(new CmArray(0, 10));
        EXPECT_EQ(splitToStringList(c.text, *list, ',', c.trim, c.dropEmptyRest), int32_t(c.pieces.size())) << c.label;
        // The list was created without choosing a mode, so it is the splitter that sets it. The
        // pieces are new objects, and the list has to release them.
        EXPECT_EQ(list->getOwnership(), CmContainer::kTakesOver) << c.label;
        EXPECT_EQ(piecesOf(*list), c.pieces) << c.label;
    }
}

TEST(SplitToStringList, AnswersTheWholeCountAndOwnsThePieces)
{
    IPtr<CmArray> list = IPtr<CmArray>::adopt(new CmArray(0, 10));
    list->setOwnership(CmContainer::kTakesOver);
    list->add(new CmString("existing"));
    // The answer is the size of the list afterwards and not the number of pieces added: one
    // existing string and two new ones.
    EXPECT_EQ(splitToStringList("x;y", *list, ';', false, false), 3);
    // The list holds the single reference to the piece, so removing the piece from it would end
    // its life.
    EXPECT_EQ(list->at(1)->getRefCount(), 1);
}

TEST(SplitToStringList, WideFormKeepsSixteenBitPieces)
{
    IPtr<CmArray> list = IPtr<CmArray>::adopt(new CmArray(0, 10));
    // The blanks round the separators are trimmed and the empty rest after the last one is
    // dropped, which leaves two pieces.
    EXPECT_EQ(splitToStringListW(u"\u00e9l\u00e8ve | \u20ac |", *list, u'|', true, true), 2);
    auto* first = static_cast<CmString*>(list->at(0));
    auto* second = static_cast<CmString*>(list->at(1));
    EXPECT_TRUE(first->isWide());
    EXPECT_EQ(std::u16string(first->text16()), u"\u00e9l\u00e8ve");
    EXPECT_EQ(std::u16string(second->text16()), u"\u20ac");
}

} // namespace
} // namespace vorn
