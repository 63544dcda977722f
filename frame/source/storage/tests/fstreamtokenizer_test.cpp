// Tests of the stream tokenizer, the host-address service, the absent dial-up connection and
// the absent power-profile functions.
#include "storage/fstreamtokenizer.h"

#include "base/classfactory.h"
#include "collect/cmstring.h"
#include "collect/fmemorystream.h"
#include "storage/fhostaddress.h"
#include "storage/fpowerscheme.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vorn {
namespace {

// Literal text goes into a memory stream, the tokenizer reads it back, and each check looks at
// both the answer and current(), the character the next read starts from. The helper sets
// delimiters and identifier characters before it attaches the stream, so the first character is
// already judged by them. The later tests turn to a host-address service, with and without the
// network, and to static dial-up and power functions whose answers are fixed when the system
// offers nothing to load. The power functions keep their load state for the whole process, so
// their test counts on being the first to ask.
class Tokenizer
{
public:
    explicit Tokenizer(const std::string& text, const char* delimiters = " \t", const char* identifierChars = "")
    {
        // No rewind follows this write, so the tests count on attach() beginning at the first byte
        // and not where writing stopped.
        stream_->writeRaw(text.data(), static_cast<int64_t>(text.size()));
        tokenizer.setDelimiters(delimiters);
        tokenizer.setIdentifierChars(identifierChars);
        tokenizer.attach(stream_);
    }
    FStreamTokenizer tokenizer;

private:
    IPtr<FMemoryStream> stream_ = IPtr<FMemoryStream>::adopt(new FMemoryStream);
};

TEST(FStreamTokenizer, IdentifiersTakeLettersDigitsAndTheExtraCharacters)
{
    {
        // Underscore is no identifier character unless it is handed in, so the read fails on the
        // first character, consumes nothing and leaves '_' current.
        Tokenizer t("_name1 rest");
        String text;
        EXPECT_FALSE(t.tokenizer.readIdentifier(text));
        EXPECT_EQ(t.tokenizer.current(), '_');
        EXPECT_TRUE(text.isEmpty());
    }
    {
        Tokenizer t("_name1 rest", " ", "_");
        String text;
        EXPECT_TRUE(t.tokenizer.readIdentifier(text));
        EXPECT_STREQ(text.text8(), "_name1");
        EXPECT_EQ(t.tokenizer.current(), ' ');
    }
}

TEST(FStreamTokenizer, SkipLineTreatsCarriageReturnLineFeedAsOneEnd)
{
    struct Case
    {
        const char* text;
        bool answer;
        char current;
    };
    // The pair counts as one end in the order CR LF only. In "ab\n\rc" the line feed ends the line
    // by itself and the carriage return stays current, ready to end a second, empty line. Text
    // that runs out without a line end answers false and leaves 0 as the current character.
    const Case cases[] = {
        {"ab\r\nc", true, 'c'}, {"ab\n\rc", true, '\r'}, {"\rc", true, 'c'}, {"ab", false, 0}, {"", false, 0},
    };
    for (const Case& c : cases) {
        Tokenizer t(c.text);
        EXPECT_EQ(t.tokenizer.skipLine(), c.answer) << c.text;
        EXPECT_EQ(t.tokenizer.current(), c.current) << c.text;
    }
}

TEST(FStreamTokenizer, LinesAndTokens)
{
    Tokenizer t("first line\r\nsecond\nlast");
    String line;
    EXPECT_TRUE(t.tokenizer.readLine(line));
    EXPECT_STREQ(line.text8(), "first line");
    EXPECT_TRUE(t.tokenizer.readLine(line));
    EXPECT_STREQ(line.text8(), "second");
    // A last line without a line end still counts as a line. The call after it finds nothing,
    // answers false and empties the string, so "last" does not linger in it.
    EXPECT_TRUE(t.tokenizer.readLine(line));
    EXPECT_STREQ(line.text8(), "last");
    EXPECT_FALSE(t.tokenizer.readLine(line));
    EXPECT_TRUE(line.isEmpty());

    // With true, runs of delimiters before a token are passed over: two spaces before the path, a
    // space and a tab before the version. The third token is ended by the end of the text and is
    // still answered as true.
    Tokenizer tokens("GET  /index.html \tHTTP/1.0");
    String token;
    const char* expected[] = {"GET", "/index.html", "HTTP/1.0"};
    for (const char* e : expected) {
        EXPECT_TRUE(tokens.tokenizer.readToken(token, true));
        EXPECT_STREQ(token.text8(), e);
    }
    EXPECT_FALSE(tokens.tokenizer.readToken(token, true));

    // With false, the token stops at the first of the two spaces and leaves it current;
    // skipDelimiters() then passes both and lands on 'b'.
    Tokenizer noSkip("a  b");
    EXPECT_TRUE(noSkip.tokenizer.readToken(token, false));
    EXPECT_EQ(noSkip.tokenizer.current(), ' ');
    noSkip.tokenizer.skipDelimiters();
    EXPECT_EQ(noSkip.tokenizer.current(), 'b');
}

TEST(FStreamTokenizer, ReadUntilLeavesWhatCameBeforeTheLiteral)
{
    {
        // The literal is consumed but not stored: the text gets "ab" and the current character is
        // the one behind "-->".
        Tokenizer t("ab-->c");
        String text;
        EXPECT_TRUE(t.tokenizer.readUntil("-->", text));
        EXPECT_STREQ(text.text8(), "ab");
        EXPECT_EQ(t.tokenizer.current(), 'c');
    }
    {
        // A match right at the start empties the string, so earlier content such as "old" is
        // replaced and not added to.
        Tokenizer t("-->x");
        String text(u"old");
        EXPECT_TRUE(t.tokenizer.readUntil("-->", text));
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(t.tokenizer.current(), 'x');
    }
    {
        // The text ends after two of the three characters of the literal, and a partial match
        // counts as none.
        Tokenizer t("ab--");
        String text;
        EXPECT_FALSE(t.tokenizer.readUntil("-->", text));
    }
}

TEST(FStreamTokenizer, ReadCharsStopsAtTheEnd)
{
    Tokenizer t("abc");
    String text;
    EXPECT_EQ(t.tokenizer.readChars(text, 2), 2);
    EXPECT_STREQ(text.text8(), "ab");
    // Characters are added to the string, not put in place of "ab", and the answer is the number
    // really read: 1 of the 5 asked for.
    EXPECT_EQ(t.tokenizer.readChars(text, 5), 1);
    EXPECT_STREQ(text.text8(), "abc");
    EXPECT_EQ(t.tokenizer.readChars(text, 5), 0);
}

TEST(FStreamTokenizer, SplitKeyValueSplitsAtTheFirstEqualsOnly)
{
    // The value is appended to what the caller has in it: "v:" plus "a=b". The second equals sign
    // belongs to the value because the split happens at the first.
    String key, value(u"v:");
    EXPECT_TRUE(FStreamTokenizer::splitKeyValue("name=a=b", key, value));
    EXPECT_STREQ(key.text8(), "name");
    EXPECT_STREQ(value.text8(), "v:a=b");
    String other(u"keep");
    // A failed split leaves the value string alone, and a null text is answered with false.
    EXPECT_FALSE(FStreamTokenizer::splitKeyValue("no equals", key, other));
    EXPECT_STREQ(other.text8(), "keep");
    EXPECT_FALSE(FStreamTokenizer::splitKeyValue(nullptr, key, other));
}

TEST(FHostAddresses, AnswersTheHostNameAndDottedAddressesEndedByNull)
{
    auto service = IPtr<FHostAddresses>::adopt(new FHostAddresses);
    const char* addresses[16];
    const char* name = nullptr;
    ASSERT_EQ(service->getHostAddresses(addresses, 16, &name), 0);
    ASSERT_NE(name, nullptr);
    // The zeroed array and the size less one keep the last byte null, so the name is terminated
    // even if it fills the buffer.
    char expected[128] = {};
    ASSERT_EQ(::gethostname(expected, sizeof(expected) - 1), 0);
    EXPECT_STREQ(name, expected);
    int32_t n = 0;
    // Stopping at 15 keeps n a valid index for the null check after the loop, even if no null
    // entry was found.
    for (; n < 15 && addresses[n]; ++n) {
        unsigned a, b, c, d;
        char tail = 0;
        EXPECT_EQ(std::sscanf(addresses[n], "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail), 4) << addresses[n];
        EXPECT_TRUE(a < 256 && b < 256 && c < 256 && d < 256);
    }
    EXPECT_GT(n, 0);
    EXPECT_EQ(addresses[n], nullptr);

    // A capacity of 1 leaves room for the null entry only.
    const char* one[1] = {"x"};
    EXPECT_EQ(service->getHostAddresses(one, 1, &name), 0);
    EXPECT_EQ(one[0], nullptr);
}

class NoNetwork : public FHostAddresses
{
public:
    NoNetwork() : FHostAddresses(false) {}
};

TEST(FHostAddresses, WithoutTheNetworkAnswersOneAndNulls)
{
    auto service = IPtr<NoNetwork>::adopt(new NoNetwork);
    const char* addresses[4] = {"x", "y", "z", "w"};
    const char* name = "n";
    // The arrays start with non-null values so that the nulls seen afterwards must have been
    // written by the call.
    EXPECT_EQ(service->getHostAddresses(addresses, 4, &name), 1);
    EXPECT_EQ(addresses[0], nullptr);
    EXPECT_EQ(name, nullptr);
    auto list = IPtr<CmLinkedList>::adopt(new CmLinkedList);
    String host;
    EXPECT_FALSE(service->collect(*list, host));
    EXPECT_EQ(list->count(), 0);
}

TEST(FHostAddresses, TheClassRecordMakesTheInterface)
{
    // The factory hands over one reference, given back by made->release() below; the interface
    // pointer holds its own and stays valid after that.
    FUnknown* made = ClassFactory::instance()->createInstance(IHostAddresses::iid().data());
    ASSERT_NE(made, nullptr);
    auto face = queryInterface<IHostAddresses>(made);
    EXPECT_NE(face, nullptr);
    EXPECT_EQ(static_cast<FUnknown*>(face.get()), made);
    made->release();
    // Room for 32 hexadecimal digits and the terminating null.
    char text[33];
    IHostAddresses::iid().toString(text);
    EXPECT_STREQ(text, "BF9D436FF792463589ED1234829B3E9F");
}

TEST(NDialUpConnection, WithoutTheServiceBothAnswerTrue)
{
    EXPECT_TRUE(NDialUpConnection::connect());
    EXPECT_TRUE(NDialUpConnection::hangUp());
}

TEST(PowerFunctions, AFailedLoadIsNotTriedAgainAndCountsNoHolder)
{
    // The first acquire() makes the one load attempt. The second must not raise the count, and the
    // two release() calls must do no harm although nothing was loaded.
    PowerFunctions::acquire();
    EXPECT_FALSE(PowerFunctions::isAvailable());
    EXPECT_FALSE(PowerFunctions::isLoaded());
    EXPECT_EQ(PowerFunctions::getLoadAttempts(), 1);
    PowerFunctions::acquire();
    PowerFunctions::release();
    PowerFunctions::release();
    EXPECT_EQ(PowerFunctions::getLoadAttempts(), 1);
    for (const char* name : PowerFunctions::kNames)
        EXPECT_EQ(PowerFunctions::function(name), nullptr) << name;
    EXPECT_STREQ(PowerFunctions::kNames[16], "PowerWriteDCValueIndex");
}

} // namespace
} // namespace vorn
