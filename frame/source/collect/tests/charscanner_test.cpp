// Tests of CharScanner: look-ahead, accept, rewinding and the character classes.
#include "collect/charscanner.h"

#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vorn {
namespace {

// A memory stream over a copy of the text (without its terminator).
class TextStream
{
public:
    explicit TextStream(const char* text) : stream_(IPtr<FMemoryStream>::adopt(new FMemoryStream))
    {
        // No terminator is written, so a current byte of 0 in these tests means that the input has
        // ended.
        stream_->writeRaw(text, int64_t(std::strlen(text)));
        stream_->rewind();
    }
    FMemoryStream* get() const { return stream_.get(); }

private:
    IPtr<FMemoryStream> stream_;
};

TEST(CharScanner, EmptyInputAcceptsOnlyTheEnd)
{
    TextStream empty("");
    CharScanner scanner(empty.get());
    EXPECT_EQ(scanner.getCurrent(), 0);
    EXPECT_FALSE(scanner.accept('a'));
    // Matching the end leaves the scanner there: the current byte is still 0 afterwards.
    EXPECT_TRUE(scanner.accept(0));
    EXPECT_EQ(scanner.getCurrent(), 0);

    // A null stream has to behave like an empty one for look-ahead, rewinding and reading words.
    CharScanner noStream(nullptr);
    EXPECT_EQ(noStream.getCurrent(), 0);
    noStream.rewind();
    EXPECT_TRUE(noStream.accept(0));
    // Starts with a text so that the check below shows a failed readWord clearing the word.
    String word(u"x");
    EXPECT_FALSE(noStream.readWord(word));
    EXPECT_TRUE(word.isEmpty());
}

TEST(CharScanner, AcceptConsumesOnlyAMatchingByte)
{
    TextStream input("ab");
    CharScanner scanner(input.get());
    EXPECT_EQ(scanner.getCurrent(), 'a');
    EXPECT_TRUE(scanner.accept('a'));
    EXPECT_EQ(scanner.getCurrent(), 'b');
    // A refused byte stays current, so a caller can try several alternatives at one position.
    EXPECT_FALSE(scanner.accept('x'));
    EXPECT_EQ(scanner.getCurrent(), 'b');
    EXPECT_TRUE(scanner.accept('b'));
    EXPECT_EQ(scanner.getCurrent(), 0);
}

TEST(CharScanner, RewindStartsAgain)
{
    TextStream input("xyz");
    CharScanner scanner(input.get());
    ASSERT_TRUE(scanner.accept('x'));
    ASSERT_TRUE(scanner.accept('y'));
    scanner.rewind();
    EXPECT_EQ(scanner.getCurrent(), 'x');
}

TEST(CharScanner, CharacterClasses)
{
    TextStream input("");
    CharScanner scanner(input.get());
    EXPECT_TRUE(scanner.isWhiteSpace(' '));
    EXPECT_TRUE(scanner.isWhiteSpace('\t'));
    // By default a line break is not white space, and neither is the 0 that marks the end.
    EXPECT_FALSE(scanner.isWhiteSpace('\n'));
    EXPECT_FALSE(scanner.isWhiteSpace(0));
    for (char c : {'a', 'z', 'A', 'Z', '0', '9'})
        EXPECT_TRUE(scanner.isWordChar(c)) << c;
    // Byte 0xE9 lies outside ASCII and is refused by default, as is the end marker.
    for (char c : {'_', '-', ' ', '\xE9', '\0'})
        EXPECT_FALSE(scanner.isWordChar(c)) << int(c);
    scanner.setWordChars("_");
    EXPECT_TRUE(scanner.isWordChar('_'));
    EXPECT_FALSE(scanner.isWordChar('\xE9'));
    EXPECT_FALSE(scanner.isWordChar(0));
    // This replaces the set, so the blank no longer counts; setWordChars instead adds to the
    // letters and digits, as the next test relies on.
    scanner.setWhiteSpace(",");
    EXPECT_TRUE(scanner.isWhiteSpace(','));
    EXPECT_FALSE(scanner.isWhiteSpace(' '));
}

TEST(CharScanner, ReadWordTakesTheRunOfWordCharacters)
{
    TextStream input("file_name2 rest");
    CharScanner scanner(input.get());
    scanner.setWordChars("_");
    String word;
    ASSERT_TRUE(scanner.readWord(word));
    EXPECT_STREQ(word.text8(), "file_name2");
    EXPECT_EQ(scanner.getCurrent(), ' ');
    // The scanner stands on the blank, so no word starts here: the call empties the word but
    // consumes nothing, and accept(' ') still matches.
    EXPECT_FALSE(scanner.readWord(word));
    EXPECT_TRUE(word.isEmpty());
    ASSERT_TRUE(scanner.accept(' '));
    ASSERT_TRUE(scanner.readWord(word));
    EXPECT_STREQ(word.text8(), "rest");
    EXPECT_EQ(scanner.getCurrent(), 0);
}

} // namespace
} // namespace vorn
