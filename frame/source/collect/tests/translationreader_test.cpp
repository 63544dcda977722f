// Tests of the translation-file readers: choosing the reader, the UTF-8 and 8-bit forms, the
// 8-bit reader's errors and line counting, and damaged or cut-off files.
#include "collect/translationreader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Writes what it receives as lines "L code name" and "S key|code|text" (UTF-8).
class RecordingReceiver : public ITranslationReceiver
{
public:
    tresult addLanguage(const char* code, const char16_t* name) override
    {
        received.push_back("L " + std::string(code) + " " + utf8(name));
        return kResultOk;
    }
    // Records the string before deciding on the refusal, so a refused string still appears in
    // received. With refuseAfter at 1 the first string is accepted and the second is recorded and
    // then refused.
    tresult addString(const char16_t* key, const char* code, const char16_t* text) override
    {
        received.push_back("S " + utf8(key) + "|" + code + "|" + utf8(text));
        return refuseAfter >= 0 && ++strings > refuseAfter ? kTranslationFailure : kResultOk;
    }

    static std::string utf8(const char16_t* text)
    {
        // Converts a copy, because toMultiByte changes the string in place; 65001 is the code page
        // number of UTF-8. The result is copied out before the local string goes away.
        String s(text);
        s.toMultiByte(65001);
        return s.text8();
    }

    std::vector<std::string> received;
    // Number of strings accepted before refusing; a negative value refuses none and leaves the
    // strings counter untouched.
    int refuseAfter = -1;
    int strings = 0;
};

// Runs the whole loader, including the choice of reader, with the alert switched off.
bool load(RecordingReceiver& receiver, const std::string& data, bool readLanguages = true)
{
    TranslationLoader loader(receiver, data.data(), int32_t(data.size()), readLanguages);
    return loader.load(false);
}

struct ScanResult
{
    bool ok;
    std::string message; // the error text up to its first line feed
    std::string full;
    // Counted from zero: an error before the first line end reports 0.
    int32_t line;
};

// Runs the 8-bit scanner directly, past the loader's choice of reader. Without a receiver the
// strings go to a local one and are dropped, which suits tests that look only at the error.
ScanResult scan(const std::string& data, RecordingReceiver* receiver = nullptr)
{
    RecordingReceiver own;
    TranslationScanner scanner(receiver ? *receiver : own, reinterpret_cast<const uint8_t*>(data.data()),
                               int32_t(data.size()), true);
    ScanResult result;
    result.ok = scanner.parse();
    String text(scanner.getErrorText());
    text.toMultiByte(65001);
    result.full = text.text8();
    // Without a line feed, find gives npos and substr keeps the whole text.
    result.message = result.full.substr(0, result.full.find('\n'));
    result.line = scanner.getLine();
    return result;
}

// Has to stay above kUtf8Document, which is built from it at program start; within one source file
// such constants are initialised in the order they are written.
const std::string kBom = "\xEF\xBB\xBF";

// The doubled backslashes put a backslash and a letter into the document, so turning them into a
// line feed or a tab is left to the reader.
const std::string kUtf8Document =
    kBom
    + "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<!-- texts -->\r\n"
      "<Translation>\r\n"
      "<LanguageTable>\r\n"
      "<language key=\"us\">American English</language>\r\n"
      "<language key=\"de\">German</language>\r\n"
      "</LanguageTable>\r\n"
      "<StringTable>\r\n"
      "<!-- from the menus -->\r\n"
      "<String Key=\"Copy{{Noun}}\"><us>Copy</us><de>Kopie</de></String>\r\n"
      "<String Key=\"Line\\nBreak\\tTab\"><de>Zeile\\nUmbruch &amp; \xC3\x84nderung &lt;x&gt;</de></String>\r\n"
      "<String Key=\"Empty\"><de></de><fr>=</fr></String>\r\n"
      "</StringTable>\r\n"
      "</Translation>\r\n";

TEST(TranslationLoader, ChoosesTheReaderByMarkOrDeclaration)
{
    // The last two padded rows bracket how far the declaration is searched. The encoding text is
    // 16 bytes long, so after 111 blanks it ends at byte 127 and is found, while after 120 it ends
    // at 136 and is not. A mark with nothing after it does not count as UTF-8.
    const struct
    {
        std::string data;
        bool utf8;
    } cases[] = {
        {kBom + "<a/>", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", true},
        {"<?xml version=\"1.0\" ENCODING=\"utf-8\"?><a/>", true},
        {"<?xml version=\"1.0\"?><a/>", false},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", false},
        {std::string(120, ' ') + "encoding=\"utf-8\"", false},
        {std::string(111, ' ') + "encoding=\"utf-8\"", true},
        {kBom, false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslationLoader::isUtf8(c.data.data(), int32_t(c.data.size())), c.utf8) << c.data;
    EXPECT_FALSE(TranslationLoader::isUtf8(nullptr, 100));
}

TEST(TranslationLoader, ReadsTheUtf8Form)
{
    RecordingReceiver receiver;
    ASSERT_TRUE(load(receiver, kUtf8Document));
    // Entries come in document order. The empty <de> of "Empty" yields no entry, while the "=" of
    // <fr> is passed on as it stands.
    const std::vector<std::string> expected = {
        "L us American English",
        "L de German",
        "S Copy{{Noun}}|us|Copy",
        "S Copy{{Noun}}|de|Kopie",
        "S Line\nBreak\tTab|de|Zeile\nUmbruch & \xC3\x84nderung <x>",
        "S Empty|fr|=",
    };
    EXPECT_EQ(receiver.received, expected);
}

// With the flag off the language table is still parsed over without an error, but the first thing
// reported is a string.
TEST(TranslationLoader, LanguagesAreReadOnlyWhenAsked)
{
    RecordingReceiver receiver;
    ASSERT_TRUE(load(receiver, kUtf8Document, false));
    EXPECT_EQ(receiver.received.front(), "S Copy{{Noun}}|us|Copy");
}

TEST(TranslationLoader, DeclarationWithoutMarkIsReadAsUtf8AndPlainFilesAs8Bit)
{
    const std::string body =
        "<Translation><StringTable><String Key=\"K\"><de>\xC3\x84</de></String></StringTable></Translation>";
    RecordingReceiver utf8;
    ASSERT_TRUE(load(utf8, "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body));
    EXPECT_EQ(utf8.received, (std::vector<std::string>{"S K|de|\xC3\x84"}));
    RecordingReceiver plain;
    ASSERT_TRUE(load(plain, "<?xml version=\"1.0\"?>" + body));
    // The bytes C3 and 84 are read one by one as U+00C3 and U+201E, which take two and three bytes
    // when written back as UTF-8.
    EXPECT_EQ(plain.received, (std::vector<std::string>{"S K|de|\xC3\x83\xE2\x80\x9E"})) << "two Windows-1252 characters";
}

TEST(TranslationLoader, Utf8FailuresKeepWhatCameBeforeWithTheParsersText)
{
    // The tails fail in different ways: the first and last break the XML itself, while the middle
    // two are well-formed up to that point but out of place, so the reader stops the parser and
    // the text says "parsing aborted".
    const struct
    {
        std::string tail;
        const char* error;
    } cases[] = {
        {"<String Key=\"B\"><de>b</de></Strin>", "Xml Error: mismatched tag"},
        {"<language key=\"de\">German</language>", "Xml Error: parsing aborted"},
        {"</StringTable><String Key=\"C\"/>", "Xml Error: parsing aborted"},
        {"<String Key=\"B\"><de>b", "Xml Error: no element found"},
    };
    for (const auto& c : cases) {
        RecordingReceiver receiver;
        std::string data = kBom + "<Translation><StringTable><String Key=\"A\"><de>a</de></String>" + c.tail;
        TranslationLoader loader(receiver, data.data(), int32_t(data.size()), true);
        ASSERT_FALSE(loader.load(false)) << c.tail;
        ASSERT_FALSE(receiver.received.empty()) << c.tail;
        // Only the first entry is compared, since a tail may deliver a string of its own before it
        // fails.
        EXPECT_EQ(receiver.received.front(), "S A|de|a") << c.tail;
        // rfind with position 0 matches only at the start, so this is a prefix test that allows
        // more text after the parser's message.
        EXPECT_EQ(std::string(loader.getErrorText().text8()).rfind(c.error, 0), 0u) << loader.getErrorText().text8();
        EXPECT_GE(loader.getLine(), 0);
    }
}

TEST(TranslationLoader, AReceiverFailureEndsTheParse)
{
    RecordingReceiver utf8;
    utf8.refuseAfter = 1;
    EXPECT_FALSE(load(utf8, kUtf8Document, false));
    // Two entries, the accepted one and the refused one; the later strings of the document do not
    // arrive.
    EXPECT_EQ(utf8.received.size(), 2u);
    RecordingReceiver plain;
    plain.refuseAfter = 0;
    EXPECT_FALSE(load(plain, "<Translation><StringTable><String Key=\"A\"><de>a</de><fr>b</fr></String>"
                             "</StringTable></Translation>"));
    // The very first string is refused, so the <fr> text behind it is not delivered.
    EXPECT_EQ(plain.received.size(), 1u);
}

// At namespace scope so that the alert lambda can reach it without capturing anything.
std::vector<std::u16string> gShown;

TEST(TranslationLoader, FailuresAreShownThroughTheAlertWhenAsked)
{
    gShown.clear();
    // The alert is set for the whole process, so the previous one is kept and put back at the end.
    TranslationAlert previous = setTranslationAlert([](const char16_t* message) { gShown.push_back(message); });
    RecordingReceiver receiver;
    const std::string bad = "<Translation><Bad/></Translation>";
    TranslationLoader quiet(receiver, bad.data(), int32_t(bad.size()), true);
    EXPECT_FALSE(quiet.load(false));
    EXPECT_TRUE(gShown.empty());
    TranslationLoader loud(receiver, bad.data(), int32_t(bad.size()), true);
    EXPECT_FALSE(loud.load(true));
    ASSERT_EQ(gShown.size(), 1u);
    // The alert receives the same full text that getErrorText returns, not just the first line.
    EXPECT_EQ(gShown[0], std::u16string(loud.getErrorText().text16()));
    setTranslationAlert(previous);
}

TEST(TranslationScanner, Reads8BitFilesWithEscapesAndJapanese)
{
    RecordingReceiver receiver;
    // "Nihon" and a character whose second byte is a backslash, in code page 932.
    const std::string data = "<?xml version=\"1.0\"?>\n<!-- c -->\n<Translation>\n<LanguageTable>\n"
                             "<language key=\"de\">Deutsch \xE9</language>\n</LanguageTable>\n<StringTable>\n"
                             "<String Key=\"Say \\\"hi\\\"\\n\">\n<de>Sag \\\"hallo\\\"\\t\\\\ \\x</de>\n"
                             "<jp>\x93\xFA\x96\x7B\x95\x5C\\n</jp>\n<fr/>\n</String >\n</StringTable>\n</Translation>\n";
    ScanResult result = scan(data, &receiver);
    ASSERT_TRUE(result.ok) << result.full;
    // Known escapes are resolved in the key and in the German text, and the unknown \x stays as
    // written. In the Japanese text 95 5C is one character, so its second byte must not be taken
    // for an escape, and the \n after it stays as two characters. The empty <fr/> yields no entry.
    const std::vector<std::string> expected = {
        "L de Deutsch \xC3\xA9",
        "S Say \"hi\"\n|de|Sag \"hallo\"\t\\ \\x",
        "S Say \"hi\"\n|jp|\xE6\x97\xA5\xE6\x9C\xAC\xE8\xA1\xA8\\n",
    };
    EXPECT_EQ(receiver.received, expected);
}

// Tells the attribute limit from the meaning of the tag. Translation takes no attributes, so with
// eight of them, a0 to a7, the complaint about the tag itself proves that they were all read; the
// ninth, a8, stops the scan earlier with a different message.
TEST(TranslationScanner, EightAttributesParseAndANinthFails)
{
    std::string eight = "<Translation";
    for (int i = 0; i < 8; ++i)
        eight += " a" + std::to_string(i) + "=\"v\"";
    ScanResult withEight = scan(eight + ">");
    EXPECT_EQ(withEight.message, "This tag doesn't support attributes (or unknown tag)!") << "read past the attributes";
    ScanResult withNine = scan(eight + " a8=\"v\">");
    EXPECT_EQ(withNine.message, "Too many attribute/value pairs");
}

// Blanks, tabs and line ends may stand between the name and the bracket, but another word may not.
// An end tag must also match the innermost open element, and one with nothing open is an error.
TEST(TranslationScanner, EndTagsAllowBlanksBeforeTheBracketOnly)
{
    EXPECT_TRUE(scan("<Translation></Translation \t\r\n>").ok);
    EXPECT_EQ(scan("<Translation></Translation x>").message, "syntax error at end tag");
    EXPECT_EQ(scan("<Translation></StringTable>").message, "Non expected end tag");
    EXPECT_EQ(scan("</Translation>").message, "Non expected end tag");
}

TEST(TranslationScanner, ErrorsOfTheStructureAndSyntax)
{
    // These prefixes leave their elements open on purpose: the error in the row is met before the
    // end of the data. The row made of the table prefix alone gets to the end and fails for the
    // open elements.
    const std::string table = "<Translation><StringTable>";
    const std::string languages = "<Translation><LanguageTable>";
    // Messages are compared in full, so their wording has to match the scanner's text exactly.
    // Attribute names are matched by case: the String tag wants "Key" and refuses "key", while the
    // language tag takes "key". The pieces of 40000 bytes are there to exceed the scanner's length
    // limits.
    const struct
    {
        std::string data;
        const char* message;
    } cases[] = {
        {"<!DOCTYPE x>", "Non supported '<!' tag"},
        {"<!-- open", "Non closed comment"},
        {"<!--" + std::string(40000, 'x') + "-->", "Too int32 comment"},
        {"<?xml", "Non closed processing instruction ( '<? ... ?>')"},
        {"<?" + std::string(40000, 'x') + "?>", "Too int32 processing instruction"},
        {"<-x>", "Name is not legal"},
        {"<" + std::string(40000, 'n') + ">", "Name too int32"},
        {"<Translation a>", "Attribute field not valid"},
        {"<Translation a=v>", "Attribute value invalid (or too int32)"},
        {"<Translation a=\"" + std::string(40000, 'v') + "\">", "Attribute value invalid (or too int32)"},
        {"<Other>", "This tag is not supported in that context!"},
        {languages + "<String Key=\"x\">", "This tag is not supported in that context!"},
        {languages + "<language>", "The language tag requires a single key/value pair!"},
        {languages + "<language code=\"de\">", "This tag doesnt support this attribute name!"},
        {languages + "text", "The language code is not set! Can't read a language name yet!"},
        {table + "<String Key=\"a\"><String Key=\"b\">", "The string key is already set!"},
        {table + "<String>", "The string tag requires a single 'key' attribute with value!"},
        {table + "<String key=\"a\">", "The string tag doesn't support this attribute name!"},
        {table + "<de>", "You must set the string key first!"},
        {table + "<String Key=\"a\"><de x=\"1\">", "Attribute/value pairs are not supported in that context!"},
        {table + "<String Key=\"a\"><de><fr>", "You haven't finished the previous translation!"},
        {table + "text", "The key is not set!"},
        {table + "<String Key=\"a\">text", "The language is not set!"},
        {"<Translation>text", "The context is not valid for raw text yet!"},
        {"text", "The context is not valid for raw text yet!"},
        {table + "<String Key=\"a\"><de>" + std::string(40000, 't') + "</de>", "Too int32 text"},
        {table, "The document ends inside an element!"},
    };
    for (const auto& c : cases) {
        ScanResult result = scan(c.data);
        EXPECT_FALSE(result.ok) << c.message;
        // Only the first 60 bytes go into the failure output, as some inputs are 40000 bytes long.
        EXPECT_EQ(result.message, c.message) << c.data.substr(0, 60);
    }
}

TEST(TranslationScanner, ZeroByteEndsTheDocument)
{
    // The length is passed because a plain literal would end at the zero byte: 13 + 14 + 1 + 5 =
    // 33 bytes. The junk behind the zero is not looked at.
    EXPECT_TRUE(scan(std::string("<Translation></Translation>\0<junk", 33)).ok);
    // Here the zero comes before the end tag, so the document ends with Translation still open.
    EXPECT_FALSE(scan(std::string("<Translation>\0</Translation>", 28)).ok);
}

// A carriage return and a line feed side by side count as one line end in either order, but the
// same character twice counts as two. "\r\r\n" is therefore a lone return and a pair, giving 2.
// The bad tag sits behind the line ends, so the reported line equals their number.
TEST(TranslationScanner, CountsEachKindOfLineEndOnce)
{
    const struct
    {
        const char* ends;
        int32_t lines;
    } cases[] = {{"\n", 1}, {"\r", 1}, {"\r\n", 1}, {"\n\r", 1}, {"\n\n", 2}, {"\r\n\r\n", 2}, {"\r\r\n", 2}};
    for (const auto& c : cases) {
        ScanResult result = scan(std::string("<Translation>") + c.ends + "<Bad>");
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.line, c.lines) << c.lines;
    }
}

TEST(TranslationScanner, ErrorTextShowsTheLinesBeforeAndWhatFollows)
{
    ScanResult result = scan("<Translation>\n<!-- c -->\n<LanguageTable>\n<Bad>rest of it");
    // The excerpt holds the previous line and the current one up to the point of the error, then
    // the marker and the rest; the first two lines of the document are left out.
    EXPECT_EQ(result.full,
              "This tag is not supported in that context!\n\n<LanguageTable>\n<Bad>  <====== HERE ======  rest of it");
    EXPECT_EQ(result.line, 3);
    // A long current line is shown from its start even beyond 300 bytes; what follows is cut at 200.
    ScanResult longResult = scan("<Translation a=\"" + std::string(400, 'x') + "\" b>" + std::string(300, 'y'));
    const std::string marker = "  <====== HERE ======  ";
    size_t at = longResult.full.find(marker);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(longResult.message, "Attribute field not valid");
    // What remains behind the marker: 200 bytes out of the more than 300 in the data.
    EXPECT_EQ(longResult.full.size() - (at + marker.size()), 200u);
    EXPECT_NE(longResult.full.find("<Translation a="), std::string::npos);
}

// Cuts both forms at each possible length and compares the result with a full run. Whatever a cut
// document delivers must be the beginning of the full list, so a half-read text may not be
// reported as a string.
TEST(TranslationLoader, EveryCutOffFileFailsCleanlyWithoutLosingEarlierStrings)
{
    const std::string plain = "<Translation>\r\n<StringTable>\r\n<String Key=\"A\">\r\n<de>a</de>\r\n</String>\r\n"
                              "<String Key=\"B\">\r\n<de>b</de>\r\n</String>\r\n</StringTable>\r\n</Translation>";
    for (const std::string& document : {plain, kUtf8Document}) {
        RecordingReceiver full;
        ASSERT_TRUE(load(full, document));
        for (size_t n = 0; n < document.size(); ++n) {
            RecordingReceiver receiver;
            bool ok = load(receiver, document.substr(0, n));
            // Only nothing at all, or the whole document less trailing blanks, is complete.
            bool complete = n == 0 || document.find_first_not_of(" \r\n", n) == std::string::npos;
            // The UTF-8 document ends in a line end, so losing its last one or two bytes still
            // passes; the plain one ends in its closing bracket, and any loss makes it fail. Cuts
            // inside or right after the byte order mark must fail too.
            EXPECT_EQ(ok, complete) << n;
            // Asserted because the loop below uses the same index in the full list.
            ASSERT_LE(receiver.received.size(), full.received.size()) << n;
            for (size_t i = 0; i < receiver.received.size(); ++i)
                EXPECT_EQ(receiver.received[i], full.received[i]) << n;
        }
    }
}

} // namespace
} // namespace vorn
