// Tests of the framework's XML reader: tokens, line counting, comments, entities, the escaper, errors
// and hostile input.
#include "collect/fxmlparser.h"

#include "base/buffer.h"
#include "collect/fmemorystream.h"
#include "collect/xmlentities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Drives the reader through subclasses that turn its callbacks into lists of text. parse reads
// tokens and calls startElement, characters, comment and endElement; to read an element's content,
// a handler calls parse again from startElement, and that inner call ends at the element's end
// tag. So an end event normally carries the inner scope's depth, one more than its start. Error,
// line and code page belong to the parser and outlast the nested calls. The entity table, escaper
// and decoder are also tested alone, and several documents are read both buffered and byte by
// byte.
IPtr<FMemoryStream> streamOf(const std::string& bytes)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->writeRaw(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    return stream;
}

// Records every callback as one line of text; parses the content of each element recursively
// with a scope whose work field is the depth.
class Recorder : public FXmlParser
{
public:
    Recorder(FStream* stream, bool buffered, uint32_t options = 0) : FXmlParser(stream, buffered)
    {
        setOptions(options);
    }

    bool run()
    {
        FXmlScope top;
        return parse(&top);
    }

    std::vector<std::string> events;
    std::string text;
    // With false the content is read by the enclosing parse, so the end event shows the same depth
    // as its start.
    bool recurse = true;
    std::string stopAt;
    std::string refuse;

protected:
    bool startElement(const char* name, const FXmlAttributeList& attributes, bool empty, FXmlScope* scope) override
    {
        std::string line = std::string("start ") + name;
        for (int32_t i = 0; i < attributes.count(); ++i) {
            const FXmlAttribute* a = attributes.at(i);
            line += " " + std::string(a->getName().text8()) + "=" +
                    (a->getValue().isWide() ? "(wide)" : std::string(a->getValue().text8()));
        }
        if (empty)
            line += " /";
        line += " @" + std::to_string(scope ? scope->work : -1);
        events.push_back(line);
        if (stopAt == name)
            stop();
        // Refusing comes before the nested parse, so nothing inside a refused element is read from
        // here.
        if (refuse == name)
            return false;
        if (!empty && recurse) {
            FXmlScope inner;
            inner.work = scope->work + 1;
            // The nested result is not used here: a failure stays in the parser's error state, and
            // the outermost parse still answers false, as the tests with broken inner elements
            // show. inner has to live just as long as this call.
            parse(&inner);
        }
        return true;
    }
    bool endElement(const char* name, FXmlScope* scope) override
    {
        events.push_back(std::string("end ") + name + " @" + std::to_string(scope->work));
        return true;
    }
    void characters(const char* chars, int32_t length, FXmlScope*) override
    {
        // A call with length 0 marks the end of a text. Until then the reader may hand it over in
        // pieces, which are collected here, so the events show whole texts.
        if (length == 0) {
            events.push_back("text " + text);
            text.clear();
        } else {
            text.append(chars, size_t(length));
        }
    }
    void comment(const char* chars, FXmlScope*, bool last) override
    {
        events.push_back(std::string(last ? "comment " : "comment-part ") + chars);
    }
};

TEST(XmlEntities, TableHas130RowsAndAnswersBothColumns)
{
    EXPECT_EQ(xmlEntityCount(), 130);
    struct Case
    {
        const char* name;
        bool mac;
        uint8_t expected;
    };
    // A named entity can differ between the columns: eacute is E9 in one and 8E in the other.
    // Numeric names are worked out and cut to the answer's 8 bits, 0x141 to 0x41. 0 stands for no
    // such entity, and names are case-sensitive, so AMP is unknown.
    const Case cases[] = {
        {"amp", false, 0x26},   {"quot", false, 0x22},   {"nl", false, 0x0A},    {"eacute", false, 0xE9},
        {"eacute", true, 0x8E}, {"nbsp", true, 0xFF},    {"curren", true, 0xDB}, {"half", false, 0xBD},
        {"#x41", false, 'A'},   {"#65", false, 'A'},     {"#x", false, 0},       {"#", false, 0},
        {"#x141", false, 0x41}, {"unknown", false, 0},   {"AMP", false, 0},      {"yuml", false, 0xFF},
        {"yuml", true, 0xD8},   {"Acirc", false, 0xC2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookupXmlEntity(c.name, c.mac), c.expected) << c.name << " mac " << c.mac;
    EXPECT_EQ(lookupXmlEntity(nullptr), 0);
}

std::string escaped8(const char* text, XmlEscaping escaping)
{
    Buffer out;
    EXPECT_TRUE(appendXmlCharacters8(out, text, escaping)) << text;
    return std::string(reinterpret_cast<const char*>(out.getData()), out.getFill());
}

TEST(XmlEntities, EscapingWritesMarkupAndOnRequestWholeCharacters)
{
    // Markup escaping replaces &, <, > and the double quote and leaves the apostrophe. Character
    // escaping also writes tabs, line ends and non-ASCII characters as references. C3 A4 is valid
    // UTF-8 and gives one reference, e4. E4 A0 is a sequence cut short, so its bytes are taken
    // singly. The lone byte 80 becomes 20ac, its windows-1252 character.
    const struct
    {
        const char* input;
        const char* markup;
        const char* characters;
    } cases[] = {
        {"a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d'", "a&amp;b&lt;c&gt;&quot;d'"},
        {"$^`", "$^`", "$^`"},
        {"\t\n\r", "\t\n\r", "&#x9;&#xa;&#xd;"},
        {"\xC3\xA4\xE2\x82\xAC", "\xC3\xA4\xE2\x82\xAC", "&#xe4;&#x20ac;"},
        {"\xE4\xA0", "\xE4\xA0", "&#xe4;&#xa0;"},
        {"\x80", "\x80", "&#x20ac;"},
        {"", "", ""},
        {"plain run then a cut sequence \xC3", "plain run then a cut sequence \xC3", "plain run then a cut sequence &#xc3;"},
        {"&&long plain run\r", "&amp;&amp;long plain run\r", "&amp;&amp;long plain run&#xd;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escaped8(c.input, XmlEscaping::kMarkup), c.markup) << c.input;
        EXPECT_EQ(escaped8(c.input, XmlEscaping::kCharacters), c.characters) << c.input;
    }
    Buffer out;
    // Null is refused, while an empty text succeeds and appends nothing.
    EXPECT_FALSE(appendXmlCharacters8(out, nullptr, XmlEscaping::kMarkup));
}

TEST(XmlEntities, Escaping16BitTextWritesMarkupAndUtf8)
{
    for (const bool attribute : {false, true}) {
        Buffer out;
        // The escaper appends, so the "x=" put in first has to stay in front.
        ASSERT_TRUE(out.putText8("x="));
        ASSERT_TRUE(appendXmlCharacters16(out, u"<a & '\u00E9\u20AC\">", attribute));
        ASSERT_TRUE(appendXmlCharacters16(out, u"", attribute));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.getData()), out.getFill()),
                  "x=&lt;a &amp; '\xC3\xA9\xE2\x82\xAC&quot;&gt;");
        EXPECT_FALSE(appendXmlCharacters16(out, nullptr, attribute));

        Buffer pair;
        // A surrogate pair is joined to one character and gives four UTF-8 bytes, not two
        // sequences of three.
        ASSERT_TRUE(appendXmlCharacters16(pair, u"\U0001F3B5&", attribute));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pair.getData()), pair.getFill()), "\xF0\x9F\x8E\xB5&amp;");
    }
}

// In an attribute value a tab or line break is a reference, as a reader takes it raw for a space;
// in element text it stays.
TEST(XmlEntities, Escaping16BitAttributeValuesWritesTabsAndLineBreaksAsReferences)
{
    const std::u16string text = u"\u00E9\ta\nb\r\nc\t";
    // The pair \r\n becomes two references in an attribute, so that a reader gets both characters
    // back.
    const struct
    {
        bool attribute;
        const char* expected;
    } cases[] = {
        {false, "\xC3\xA9\ta\nb\r\nc\t"},
        {true, "\xC3\xA9&#x9;a&#xa;b&#xd;&#xa;c&#x9;"},
    };
    for (const auto& c : cases) {
        Buffer out;
        ASSERT_TRUE(appendXmlCharacters16(out, text.c_str(), c.attribute));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.getData()), out.getFill()), c.expected) << c.attribute;
    }
}

TEST(FXmlParser, DecodeEntitiesReplacesKnownReferencesInPlace)
{
    struct Case
    {
        const char* input;
        const char* expected;
        bool nonAscii;
    };
    // What cannot be decoded stays as written: an unknown name, one without its semicolon, an
    // empty one. &#0; stays too, as a zero would end the text. In "&&amp;" the first & is plain
    // text and decoding starts again at the second.
    const Case cases[] = {
        {"&#x41;", "A", false},
        {"&#65;", "A", false},
        {"a&amp;b", "a&b", false},
        {"&unknown;", "&unknown;", false},
        {"&#0;", "&#0;", false},
        {"&amp", "&amp", false},
        {"&;", "&;", false},
        {"&lt;&gt;&quot;", "<>\"", false},
        {"x&#xe9;y", "x\xe9y", true},
        {"&&amp;", "&&", false},
        {"&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;", "&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;", false},
    };
    for (const Case& c : cases) {
        std::string text = c.input;
        bool nonAscii = false;
        FXmlParser::decodeEntities(text.data(), nonAscii, false);
        EXPECT_STREQ(text.c_str(), c.expected) << c.input;
        EXPECT_EQ(nonAscii, c.nonAscii) << c.input;
    }
}

TEST(FXmlParser, LineEndPairsCountOnce)
{
    struct Case
    {
        const char* input;
        int32_t lines;
    };
    // \r\n and \n\r each count as one line end, while two equal characters count as two. The count
    // starts at 0.
    const Case cases[] = {{"a\r\nb", 1}, {"a\n\rb", 1}, {"a\n\nb", 2}, {"a\r\rb", 2}, {"<r>\r\n\r\n</r>", 2}};
    for (const Case& c : cases) {
        Recorder parser(streamOf(c.input), true);
        char buffer[64];
        // Goes in by reference as the room in buffer and can come back changed, so it is set anew
        // for each token.
        int32_t length = sizeof(buffer);
        int32_t guard = 0;
        while (parser.nextToken(buffer, length, false) != FXmlParser::kEndOfInput && ++guard < 100)
            length = sizeof(buffer);
        EXPECT_EQ(parser.getLine(), c.lines) << c.input;
    }
}

TEST(FXmlParser, TokensOfATag)
{
    Recorder parser(streamOf("<e a = \"1\" b='x y'/> "), true);
    char buffer[64];
    struct Expected
    {
        int32_t kind;
        const char* text;
        bool inTag;
    };
    // The start tag's token is "<e" without its attributes, and an attribute is one token with
    // name, sign and quoted value. The blank after the = is dropped, the one before it stays.
    // inTag tells the reader that it stands between a tag's name and its end, where names are
    // attributes and not text.
    const Expected expected[] = {
        {FXmlParser::kStartTag, "<e", false}, {FXmlParser::kWhiteSpace, " ", true},
        {FXmlParser::kAttribute, "a =\"1\"", true}, {FXmlParser::kWhiteSpace, " ", true},
        {FXmlParser::kAttribute, "b='x y'", true},   {FXmlParser::kEmptyTagEnd, "/>", true},
        {FXmlParser::kWhiteSpace, " ", false},      {FXmlParser::kEndOfInput, "", false},
    };
    for (const Expected& e : expected) {
        int32_t length = sizeof(buffer);
        EXPECT_EQ(parser.nextToken(buffer, length, e.inTag), e.kind) << e.text;
        EXPECT_STREQ(buffer, e.text);
    }
}

TEST(FXmlParser, TextInsideAnElementRunsToItsEndTag)
{
    // "<y" is followed by another '<' instead of the end of a name, so it begins no element and
    // stays in the text up to "</e>".
    Recorder parser(streamOf("<e>x<y</e>"), true);
    EXPECT_TRUE(parser.run());
    const std::vector<std::string> expected = {"start e @0", "text x<y", "end e @1"};
    EXPECT_EQ(parser.events, expected);
}

TEST(FXmlParser, NestedCommentsAreSkippedAsOne)
{
    // The first "-->" closes only the inner comment, and the outer one runs on to the second.
    // Without kDeliverComments no comment event comes.
    Recorder parser(streamOf("<r><!-- a <!-- b --> c --></r>"), true);
    EXPECT_TRUE(parser.run());
    const std::vector<std::string> expected = {"start r @0", "end r @1"};
    EXPECT_EQ(parser.events, expected);
}

TEST(FXmlParser, FlatCommentsDeliverTheTextBeforeAnInnerOpening)
{
    // With flat comments an inner "<!--" does not nest: the text before it is delivered as a
    // piece, and the first "-->" ends the whole comment.
    Recorder parser(streamOf("<r><!-- a <!-- b --></r>"), true, FXmlParser::kDeliverComments | FXmlParser::kFlatComments);
    EXPECT_TRUE(parser.run());
    const std::vector<std::string> expected = {"start r @0", "comment-part  a ", "comment  b ", "end r @1"};
    EXPECT_EQ(parser.events, expected);
}

TEST(FXmlParser, DeliveredNestedCommentKeepsItsInnerMarkers)
{
    Recorder parser(streamOf("<r><!-- a <!-- b --> c --></r>"), true, FXmlParser::kDeliverComments);
    EXPECT_TRUE(parser.run());
    const std::vector<std::string> expected = {"start r @0", "comment  a <!-- b --> c ", "end r @1"};
    EXPECT_EQ(parser.events, expected);
}

TEST(FXmlParser, LongCommentIsDeliveredInPieces)
{
    const std::string body(10000, 'c');
    Recorder parser(streamOf("<r><!--" + body + "--></r>"), true, FXmlParser::kDeliverComments);
    EXPECT_TRUE(parser.run());
    std::string joined;
    int32_t pieces = 0;
    for (const std::string& e : parser.events) {
        if (e.rfind("comment", 0) == 0) {
            joined += e.substr(e.find(' ') + 1);
            ++pieces;
        }
    }
    EXPECT_EQ(joined, body);
    // A token holds 4,095 bytes, so 10,000 cannot come in fewer than three pieces.
    EXPECT_GE(pieces, 3);
}

TEST(FXmlParser, WrongEndTagIsMalformed)
{
    Recorder parser(streamOf("<e>\n<f/>\n</f>\n</e>"), true);
    EXPECT_FALSE(parser.run());
    EXPECT_EQ(parser.getError(), FXmlParser::kMalformed);
    EXPECT_EQ(String(parser.errorText()).compare(ConstString(u"Xml data malformed!")), 0);
    String line;
    parser.lineText(line);
    EXPECT_EQ(line.compare(ConstString("Line 3")), 0);
}

TEST(FXmlParser, EndOfInputInsideACommentIsUnexpectedEnd)
{
    Recorder parser(streamOf("<r><!-- never closed"), true);
    EXPECT_FALSE(parser.run());
    EXPECT_EQ(parser.getError(), FXmlParser::kUnexpectedEnd);
    EXPECT_EQ(String(parser.errorText()).compare(ConstString(u"Unexpected end of file!")), 0);
}

TEST(FXmlParser, BackslashEscapesOnlyWithTheOption)
{
    const std::string document = "<e a=\"x\\\"y\"/>";
    Recorder escaping(streamOf(document), true, FXmlParser::kBackslashEscapes);
    EXPECT_TRUE(escaping.run());
    ASSERT_EQ(escaping.events.size(), 1u);
    EXPECT_EQ(escaping.events[0], "start e a=x\\\"y / @0");

    Recorder plain(streamOf(document), true);
    EXPECT_FALSE(plain.run());
    EXPECT_EQ(plain.getError(), FXmlParser::kMalformed);
}

TEST(FXmlParser, AttributeValuesAreDecodedAndWidenedOnRequest)
{
    Recorder plain(streamOf("<e a=\"&lt;&#xe9;\"/>"), true);
    EXPECT_TRUE(plain.run());
    EXPECT_EQ(plain.events[0], "start e a=<\xe9 / @0");

    // Widening applies only to a value in which a reference gave a non-ASCII character: a becomes
    // wide, b with its plain & stays 8-bit.
    Recorder widening(streamOf("<e a=\"&#xe9;\" b=\"&amp;\"/>"), true, FXmlParser::kWidenEntityValues);
    EXPECT_TRUE(widening.run());
    EXPECT_EQ(widening.events[0], "start e a=(wide) b=& / @0");
}

// Line ends inside quoted values count as anywhere else: a pair once, two alike twice; the error
// after them reports the line it is on.
TEST(FXmlParser, LineEndsInsideValuesCountForTheErrorsLine)
{
    struct Case
    {
        std::string value;
        int32_t line;
    };
    // Pairs are taken from the left: "\n\r\n" is \n\r and then a lone \n, so 2, and "\r\n\n\r" is
    // two pairs, also 2.
    const Case cases[] = {{"1\r\n2", 1}, {"1\n\r2", 1}, {"1\n\n2", 2}, {"1\r\r2", 2}, {"\r\n\n\r", 2},
                          {"\n\r\n", 2},  {"\r\n\n", 2},  {"x\r", 1}, {"", 0}};
    // A value ending in \r is a line of its own before a \n after its quote.
    for (const Case& c : cases) {
        // Three ways to fail behind the value: a wrong end tag, the same after a line end, and a
        // second value holding a pair before a stray '<'. As the error comes later than the value,
        // its line has to include the line ends in it.
        for (const char* after : {"></x>", "\n></x>", " b='\r\n' c=\"1\" <"}) {
            const std::string document = "<r a=\"" + c.value + "\"" + after;
            int32_t expected = c.line;
            // A tail with a line end adds one. For "x\r" and the second tail that is 1 + 1 = 2,
            // since the quote between them keeps \r and \n from being a pair.
            if (std::string(after).find('\n') != std::string::npos)
                ++expected;
            Recorder parser(streamOf(document), true);
            EXPECT_FALSE(parser.run()) << document;
            EXPECT_EQ(parser.getError(), FXmlParser::kMalformed) << document;
            EXPECT_EQ(parser.getLine(), expected) << document;
            String where;
            parser.lineText(where);
            EXPECT_STREQ(where.text8(), ("Line " + std::to_string(expected + 1)).c_str()) << document;
        }
    }
}

// Keeps a reference to every attribute it is handed, as a handler that holds them past the tag.
class Keeper : public FXmlParser
{
public:
    explicit Keeper(FStream* stream) : FXmlParser(stream, true) {}

    bool run()
    {
        FXmlScope top;
        return parse(&top);
    }

    std::vector<IPtr<FXmlAttribute>> kept;
    std::vector<std::string> seen;

protected:
    bool startElement(const char*, const FXmlAttributeList& attributes, bool empty, FXmlScope* scope) override
    {
        for (int32_t i = 0; i < attributes.count(); ++i) {
            auto* attribute = const_cast<FXmlAttribute*>(attributes.at(i));
            seen.push_back(std::string(attribute->getName().text8()) + "=" + attribute->getValue().text8());
            // adopt takes over a reference without adding one. Without this addRef the pointer
            // would later give back a reference that belongs to the reader.
            attribute->addRef();
            kept.push_back(IPtr<FXmlAttribute>::adopt(attribute));
        }
        if (!empty)
            parse(scope);
        return true;
    }
};

TEST(FXmlParser, AttributesAHandlerHoldsKeepTheirTextsThroughLaterTags)
{
    Keeper parser(streamOf("<a x=\"1\" y=\"two\"><b x=\"3\" y=\"four\"/><c z=\"5\"/></a>"));
    ASSERT_TRUE(parser.run());
    // seen holds the texts as they were at the tag. If the reader filled a held attribute anew for
    // a later tag, the x and y of a would now show texts of b or c.
    ASSERT_EQ(parser.kept.size(), parser.seen.size());
    ASSERT_EQ(parser.kept.size(), 5u);
    for (size_t i = 0; i < parser.kept.size(); ++i)
        EXPECT_EQ(std::string(parser.kept[i]->getName().text8()) + "=" + parser.kept[i]->getValue().text8(), parser.seen[i]) << i;
}

// References that do not complete are kept as written; a decoded value has its decoded length.
TEST(FXmlParser, AttributeValuesWithIncompleteReferencesKeepThem)
{
    struct Case
    {
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"a & b", "a & b"},   {"&amp", "&amp"}, {"&#x41", "&#x41"}, {"a&&amp;b", "a&&b"},
        {"ab&", "ab&"},       {"&", "&"},       {"x&lt;", "x<"},    {"&#x41;&#x41", "A&#x41"},
        {"plain", "plain"},   {"&amp;&amp;", "&&"},
    };
    std::string document = "<r>";
    // Each value appears twice, in double and in single quotes, so kept has two entries a case and
    // i / 2 finds the case again.
    for (const Case& c : cases)
        document += std::string("<e a=\"") + c.value + "\" b='" + c.value + "'/>";
    document += "</r>";
    Keeper parser(streamOf(document));
    ASSERT_TRUE(parser.run());
    ASSERT_EQ(parser.kept.size(), 2 * std::size(cases));
    for (size_t i = 0; i < parser.kept.size(); ++i) {
        const Case& c = cases[i / 2];
        EXPECT_STREQ(parser.kept[i]->getValue().text8(), c.expected) << c.value;
        // The length has to be that of the decoded text: "x&lt;" is 5 characters as written and 2
        // decoded.
        EXPECT_EQ(parser.kept[i]->getValue().length(), int32_t(std::strlen(c.expected))) << c.value;
    }
}

TEST(FXmlParser, XmlDeclarationChoosesTheCodePage)
{
    Recorder utf8(streamOf("<?xml version=\"1.0\" encoding=\"utf-8\"?><r/>"), true);
    EXPECT_TRUE(utf8.run());
    // 65001 is the Windows number of UTF-8. The name is matched without regard to case, and
    // windows-1252 leaves the code page at 0.
    EXPECT_EQ(utf8.getCodePage(), 65001u);

    for (const char* name : {"UTF-8", "Utf-8", "uTF-8"}) {
        Recorder upper(streamOf(std::string("<?xml version=\"1.0\" encoding=\"") + name + "\"?><r/>"), true);
        EXPECT_TRUE(upper.run());
        EXPECT_EQ(upper.getCodePage(), 65001u) << name;
    }

    Recorder other(streamOf("<?xml version=\"1.0\" encoding=\"windows-1252\"?><r/>"), true);
    EXPECT_TRUE(other.run());
    EXPECT_EQ(other.getCodePage(), 0u);
}

TEST(FXmlParser, DocTypeIsSkippedAndCDataIsText)
{
    // The '>' inside the quoted entity value must not end the DOCTYPE. CDATA keeps its markers in
    // the text, so a handler can tell its raw '<' from markup; outside the root it is skipped.
    Recorder parser(streamOf("<!DOCTYPE r [ <!ENTITY x \"a>b\"> ]>\r\n<r><![CDATA[ <x> ]]></r>"), true);
    EXPECT_TRUE(parser.run());
    const std::vector<std::string> expected = {"start r @0", "text <![CDATA[ <x> ]]>", "end r @1"};
    EXPECT_EQ(parser.events, expected);
    EXPECT_EQ(parser.getLine(), 1);

    Recorder outside(streamOf("<![CDATA[ <x> ]]><r/>"), true);
    EXPECT_TRUE(outside.run());
    EXPECT_EQ(outside.events, std::vector<std::string>{"start r / @0"});
}

// The events of the document with the texts joined, so that where the reader splits a text does
// not show.
std::vector<std::string> joinedEvents(const std::string& document, bool& parsed)
{
    Recorder parser(streamOf(document), true);
    parsed = parser.run();
    return parser.events;
}

TEST(FXmlParser, ADocumentReadsTheSameWhateverTheTextLengths)
{
    // Around the token's 4,095 bytes and the text buffer's 4,096 bytes behind it.
    for (const int32_t length : {1, 4090, 4094, 4095, 4096, 4097, 4100, 8190, 8191, 8192, 8193, 12300}) {
        const std::string text(size_t(length), 'a');
        struct Case
        {
            std::string tail;                  // what follows the text inside <r>
            std::vector<std::string> expected; // the events inside <r>
        };
        // The tail is what the reader meets right at a buffer's edge: an empty child, a child with
        // text, CDATA that belongs to the text, or an end tag that does not match.
        const Case cases[] = {
            {"<c/>", {"text " + text, "start c / @1"}},
            {"<c>x</c>", {"text " + text, "start c @1", "text x", "end c @2"}},
            {"<![CDATA[<y>]]>", {"text " + text + "<![CDATA[<y>]]>"}},
            {"</", {"text " + text + "</x"}},
        };
        for (const Case& c : cases) {
            bool parsed = false;
            // The last tail is completed to "</x</r>". "</x" is followed by '<' and so stays text,
            // and r ends at the tag behind it.
            const std::string document = "<r>" + text + c.tail + (c.tail == "</" ? "x</r>" : "</r>");
            const std::vector<std::string> events = joinedEvents(document, parsed);
            EXPECT_TRUE(parsed) << length << c.tail;
            std::vector<std::string> expected = {"start r @0"};
            expected.insert(expected.end(), c.expected.begin(), c.expected.end());
            expected.push_back("end r @1");
            EXPECT_EQ(events, expected) << length << c.tail;
        }
    }
}

TEST(FXmlParser, ElementsAfterTextAreElements)
{
    // Mixed content: text ends where a child element, a comment or an instruction begins; a '<'
    // that begins none of them stays text.
    const struct
    {
        const char* document;
        std::vector<std::string> expected;
    } cases[] = {
        {"<a>text<b/></a>", {"start a @0", "text text", "start b / @1", "end a @1"}},
        {"<a>t<b>x</b>u<_c/></a>",
         {"start a @0", "text t", "start b @1", "text x", "end b @2", "text u", "start _c / @1", "end a @1"}},
        {"<a>t<b\r\n k='1'/></a>", {"start a @0", "text t", "start b k=1 / @1", "end a @1"}},
        {"<a>t<!-- c --><b/></a>", {"start a @0", "text t", "start b / @1", "end a @1"}},
        {"<a>t<?pi?><b/></a>", {"start a @0", "text t", "start b / @1", "end a @1"}},
        {"<a>t<![CDATA[<b/>]]><c/></a>", {"start a @0", "text t<![CDATA[<b/>]]>", "start c / @1", "end a @1"}},
        {"<a>x<y)<3 < z<!x<?</a>", {"start a @0", "text x<y)<3 < z<!x<?", "end a @1"}},
    };
    for (const auto& c : cases) {
        // Whether a '<' begins an element shows only in what follows: "<b/" does, "<y)" does not.
        // Both ways of reading have to see that far ahead and agree.
        for (bool buffered : {true, false}) {
            Recorder parser(streamOf(c.document), buffered);
            EXPECT_TRUE(parser.run()) << c.document;
            EXPECT_EQ(parser.events, c.expected) << c.document << " buffered " << buffered;
        }
    }
}

TEST(FXmlParser, CDataReadsTheSameAtTheStartAndAfterText)
{
    bool first = false;
    bool second = false;
    const std::vector<std::string> atStart = joinedEvents("<r><![CDATA[a<b>]]>z</r>", first);
    const std::vector<std::string> afterText = joinedEvents("<r>q<![CDATA[a<b>]]>z</r>", second);
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(atStart, (std::vector<std::string>{"start r @0", "text <![CDATA[a<b>]]>z", "end r @1"}));
    EXPECT_EQ(afterText, (std::vector<std::string>{"start r @0", "text q<![CDATA[a<b>]]>z", "end r @1"}));
}

TEST(FXmlParser, AZeroByteInsideTheDocumentIsMalformed)
{
    // readChar answers 0 at the end of the input, so a zero byte in the data has to be told from
    // the end. Taken for it, "<a/>\0<b>garbage" would pass as a finished document. The last two
    // cases put it at a block's edge: the 6 bytes of "<a x='" and kBlockSize - 7 of y make it the
    // block's last byte.
    const std::string cases[] = {
        std::string("<a/>\0<b>garbage", 15),
        std::string("<\0a\0/\0>\0", 8), // UTF-16, little-endian
        std::string("\xff\xfe<\0a\0/\0>\0", 10),
        std::string("<a x='1\0'/>", 11),
        std::string("<a>t\0</a>", 9),
        // The zero as the last byte of the first block read ahead, and as the first of the next.
        "<a x='" + std::string(FXmlParser::kBlockSize - 7, 'y') + std::string("\0'/>", 4),
        "<a x='" + std::string(FXmlParser::kBlockSize - 6, 'y') + std::string("\0'/>", 4),
    };
    for (const std::string& input : cases) {
        for (bool buffered : {true, false}) {
            Recorder parser(streamOf(input), buffered);
            EXPECT_FALSE(parser.run()) << input.size();
            EXPECT_EQ(parser.getError(), FXmlParser::kMalformed) << input.size();
        }
    }
}

TEST(FXmlParser, NumericReferencesGiveTheCharacterInTheCodePage)
{
    struct Case
    {
        uint32_t codePage;
        const char* input;
        const char* expected;
    };
    // In code page 65001 a number gives the character's UTF-8 bytes. Neighbouring references whose
    // values form a UTF-8 sequence are taken as its bytes: c3 and a4 give one character, while c3
    // before x is U+00C3 and gives c3 83. Surrogates and numbers above 10FFFF stay as written. In
    // code page 0 a character gives its windows-1252 byte, 2014 to 97, and stays a reference where
    // that page has none.
    const Case cases[] = {
        {65001, "&#x2014;", "\xe2\x80\x94"},
        {65001, "&#x141;", "\xc5\x81"},
        {65001, "&#8212;", "\xe2\x80\x94"},
        {65001, "&#xe4;", "\xc3\xa4"},
        {65001, "&#x41;&#66;", "AB"},
        {65001, "&#x1F600;", "\xf0\x9f\x98\x80"},
        {65001, "&#xc3;&#xa4;", "\xc3\xa4"}, // each byte of a UTF-8 text, as earlier writers wrote it
        {65001, "&#xe2;&#x80;&#x94;x", "\xe2\x80\x94x"},
        {65001, "&#xc3;x", "\xc3\x83x"},
        {65001, "&#xD800;", "&#xD800;"},
        {65001, "&#x110000;", "&#x110000;"},
        {65001, "&#0;", "&#0;"},
        {65001, "&#x41zz;", "&#x41zz;"},
        {0, "&#x2014;", "\x97"},
        {0, "&#x20AC;", "\x80"},
        {0, "&#xe9;", "\xe9"},
        {0, "&#x141;", "&#x141;"},
        {0, "&#x1F600;", "&#x1F600;"},
        {0, "&#x80;", "&#x80;"},
        {0, "&#65;", "A"},
    };
    for (const Case& c : cases) {
        std::string text = c.input;
        bool nonAscii = false;
        FXmlParser::decodeEntities(text.data(), nonAscii, false, c.codePage);
        const std::string decoded = text.c_str();
        EXPECT_EQ(decoded, c.expected) << c.input << " in " << c.codePage;
        EXPECT_EQ(nonAscii, decoded != c.input && uint8_t(decoded[0]) >= 0x80) << c.input;
    }

    // The declaration sets the page for the references behind it. Without one, the same value
    // gives byte 97 for 2014 and keeps &#x141; as written.
    Recorder utf8(streamOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?><e a=\"&#x2014;&#x141;\"/>"), true);
    EXPECT_TRUE(utf8.run());
    EXPECT_EQ(utf8.events.back(), "start e a=\xe2\x80\x94\xc5\x81 / @0");
    Recorder system(streamOf("<e a=\"&#x2014;&#x141;\"/>"), true);
    EXPECT_TRUE(system.run());
    EXPECT_EQ(system.events.back(), "start e a=\x97&#x141; / @0");
}

// Each kind of broken input with what this reader, lenient by design, makes of it.
TEST(FXmlParser, MalformedInputTable)
{
    struct Case
    {
        const char* what;
        std::string input;
        int32_t error;
    };
    // The place of the cut decides the error: after a complete attribute or in text it is
    // kUnexpectedEnd, inside an end tag kMalformed. Unknown entities, invalid UTF-8 and repeated
    // attributes pass.
    const Case cases[] = {
        {"truncated in a tag", "<r><a x='1'", FXmlParser::kUnexpectedEnd},
        {"truncated in text", "<r>text", FXmlParser::kUnexpectedEnd},
        {"truncated in an end tag", "<r></r", FXmlParser::kMalformed},
        {"mismatched tags", "<r><a></r></a>", FXmlParser::kMalformed},
        {"undeclared entity, kept as written", "<r a='&bogus;'>&bogus;</r>", FXmlParser::kNoError},
        {"invalid UTF-8, kept as bytes", "<?xml version='1.0' encoding='utf-8'?><r a='\xc3\x28'>\xff</r>",
         FXmlParser::kNoError},
        {"duplicate attribute, the first one found", "<r a='1' a='2'/>", FXmlParser::kNoError},
        {"zero byte", std::string("<r>\0</r>", 8), FXmlParser::kMalformed},
    };
    for (const Case& c : cases) {
        Recorder parser(streamOf(c.input), true);
        EXPECT_EQ(parser.run(), c.error == FXmlParser::kNoError) << c.what;
        EXPECT_EQ(parser.getError(), c.error) << c.what;
    }
}

TEST(FXmlParser, StopEndsTheParseWithoutError)
{
    Recorder parser(streamOf("<r><a/><b/><c/></r>"), true);
    // stop is called in b's start event. Neither c nor the end of r is reported after it, and run
    // still answers true.
    parser.stopAt = "b";
    EXPECT_TRUE(parser.run());
    const std::vector<std::string> expected = {"start r @0", "start a / @1", "start b / @1"};
    EXPECT_EQ(parser.events, expected);
}

TEST(FXmlParser, RefusedStartTagIsUnexpectedTag)
{
    Recorder parser(streamOf("<r><a/></r>"), true);
    parser.refuse = "a";
    EXPECT_FALSE(parser.run());
    EXPECT_EQ(parser.getError(), FXmlParser::kUnexpectedTag);
}

TEST(FXmlParser, StopAtRootEndLeavesTheRestUnread)
{
    Recorder parser(streamOf("<r/><r></r>garbage <<"), true);
    parser.setStopAtRootEnd(true);
    // Without nested parsing the end tag comes to the outermost parse, hence its @0. The empty
    // first r does not stop the reading; the end tag of the second does, before the garbage that
    // would be malformed.
    parser.recurse = false;
    EXPECT_TRUE(parser.run());
    const std::vector<std::string> expected = {"start r / @0", "start r @0", "end r @0"};
    EXPECT_EQ(parser.events, expected);
}

TEST(FXmlParser, SkipElementDiscardsTheContent)
{
    class Skipper : public Recorder
    {
    public:
        using Recorder::Recorder;

    protected:
        bool startElement(const char* name, const FXmlAttributeList& a, bool empty, FXmlScope* scope) override
        {
            // Passes empty as true so that Recorder does not parse the content itself; that is
            // decided below. This is why the expected start events carry a / even for elements
            // that are not empty.
            Recorder::startElement(name, a, true, scope);
            // skipElement reads on past the matching end tag, nested tags included, so "</skip>"
            // gives no end event and b comes next.
            if (!empty && std::string(name) == "skip")
                skipElement();
            else if (!empty) {
                FXmlScope inner;
                inner.work = scope->work + 1;
                parse(&inner);
            }
            return true;
        }
    };
    Skipper parser(streamOf("<r><skip><a/>text<!-- c --></skip><b/></r>"), true);
    EXPECT_TRUE(parser.run());
    const std::vector<std::string> expected = {"start r / @0", "start skip / @1", "start b / @1", "end r @1"};
    EXPECT_EQ(parser.events, expected);
}

// A document whose text crosses many block boundaries, with '<' and near-miss end tags placed
// around them, reads the same buffered and byte by byte.
TEST(FXmlParser, BufferedAndUnbufferedReadingAgree)
{
    std::string document = "<?xml version=\"1.0\"?>\r\n<root>\r\n";
    for (int i = 0; i < 300; ++i) {
        // The lengths change from round to round, so tags fall at different places within the
        // blocks. "</ite" is the beginning of the real end tag and has to stay text.
        document += "   <item n=\"" + std::to_string(i) + "\">t" + std::string(size_t(i % 37), 'x') + "</ite</item>\r\n";
        document += "   <bin>" + std::string(size_t(i * 7 % 90), 'A') + "\r\n</bin>\r\n";
    }
    document += "</root>\r\n";
    Recorder buffered(streamOf(document), true);
    Recorder single(streamOf(document), false);
    EXPECT_TRUE(buffered.run());
    EXPECT_TRUE(single.run());
    EXPECT_EQ(buffered.events, single.events);
    EXPECT_EQ(buffered.getLine(), single.getLine());
    // Two line ends at the top, three in each of the 300 rounds and one after the root: 2 + 900 +
    // 1 = 903.
    EXPECT_EQ(buffered.getLine(), 903);
    ASSERT_GE(buffered.events.size(), 4u);
    // Index 2 follows the starts of root and item directly, so the blanks between tags give no
    // event.
    EXPECT_EQ(buffered.events[2], "text t</ite");
}

TEST(FXmlParser, TellFollowsTheBytesConsumed)
{
    const std::string document = "<r>" + std::string(5000, ' ') + "<a/>";
    Recorder parser(streamOf(document), true);
    char buffer[64];
    int32_t length = sizeof(buffer);
    EXPECT_EQ(parser.nextToken(buffer, length, false), FXmlParser::kStartTag);
    // tell counts the bytes handed out, not those read ahead, so it stands at 2 after "<r", and
    // peeking does not move it.
    EXPECT_EQ(parser.tell(), 2);
    EXPECT_EQ(parser.peekChar(), '>');
    EXPECT_EQ(parser.tell(), 2);
    for (int i = 0; i < 4000; ++i)
        parser.readChar();
    EXPECT_EQ(parser.tell(), 4002);
    parser.unreadChar(' ');
    EXPECT_EQ(parser.tell(), 4001);
}

TEST(FXmlParser, UnreadAtTheStartOfABlockReadsThePreviousByteAgain)
{
    std::string document(2048, 'a');
    document += "bc";
    Recorder parser(streamOf(document), true);
    // Takes the 2,048 a and the b. The two unreads then step back over the 2,048-byte mark, from
    // the first byte behind it to the last one before it.
    for (int i = 0; i < 2049; ++i)
        parser.readChar();
    parser.unreadChar('b');
    parser.unreadChar('a');
    EXPECT_EQ(parser.readChar(), 'a');
    EXPECT_EQ(parser.readChar(), 'b');
    EXPECT_EQ(parser.readChar(), 'c');
    EXPECT_EQ(parser.readChar(), 0);
}

// Truncated, malformed and hostile documents fail with an error and never crash.
TEST(FXmlParser, HostileInputFailsCleanly)
{
    struct Case
    {
        std::string input;
        int32_t error;
    };
    std::string deep;
    // 400 levels are more than the reader allows. With their end tags the document is well formed,
    // yet it fails as kMalformed too. Each level costs a nested parse call on the stack, which the
    // limit bounds.
    for (int i = 0; i < 400; ++i)
        deep += "<m>";
    std::string deepClosed = deep;
    for (int i = 0; i < 400; ++i)
        deepClosed += "</m>";
    // Names and values of 5,000 bytes are longer than one token can hold and fail as kMalformed;
    // text and comments, which come in pieces, may run longer. A cut inside a name or an open
    // quote is malformed as well, while one after a complete attribute is kUnexpectedEnd.
    const Case cases[] = {
        {"<a", FXmlParser::kMalformed},
        {"<a b='1'", FXmlParser::kUnexpectedEnd},
        {"<a b='1", FXmlParser::kMalformed},
        {"<a>", FXmlParser::kUnexpectedEnd},
        {"<a>text", FXmlParser::kUnexpectedEnd},
        {"<a><b></a>", FXmlParser::kMalformed},
        {"</a>", FXmlParser::kMalformed},
        {"<a></ab>", FXmlParser::kMalformed},
        {"<a></ a>", FXmlParser::kMalformed},
        {"<a b=1/>", FXmlParser::kMalformed},
        {"<a ='1'/>", FXmlParser::kMalformed},
        {"<a b/>", FXmlParser::kMalformed},
        {"< a/>", FXmlParser::kMalformed},
        {"<<<<", FXmlParser::kMalformed},
        {"<!x>", FXmlParser::kMalformed},
        {"<!-", FXmlParser::kMalformed},
        {"<r><![CDATA[ x", FXmlParser::kUnexpectedEnd},
        {"<!DOCTYPE r [ <!ENTITY", FXmlParser::kUnexpectedEnd},
        {"<?xml version='1.0'", FXmlParser::kUnexpectedEnd},
        {"<?xml version='1.0'>", FXmlParser::kMalformed},
        {"<?", FXmlParser::kMalformed},
        {"<a/ >", FXmlParser::kMalformed},
        {std::string("<a>\0</a>", 8), FXmlParser::kMalformed},
        {"<a b='" + std::string(5000, 'v') + "'/>", FXmlParser::kMalformed},
        {"<" + std::string(5000, 'n') + "/>", FXmlParser::kMalformed},
        {"<a></" + std::string(5000, 'n') + ">", FXmlParser::kMalformed},
        {deep, FXmlParser::kMalformed},
        {deepClosed, FXmlParser::kMalformed},
    };
    for (const Case& c : cases) {
        for (bool buffered : {true, false}) {
            Recorder parser(streamOf(c.input), buffered);
            EXPECT_FALSE(parser.run()) << c.input.substr(0, 40);
            EXPECT_EQ(parser.getError(), c.error) << c.input.substr(0, 40);
        }
    }
}

TEST(FXmlParser, OddButWellFormedInputIsAccepted)
{
    // An empty input and one of blanks only pass here, since this reader does not demand a root
    // element.
    const char* cases[] = {
        "",
        "   \r\n",
        "<r/>",
        "<r a='&bogus;' b=\"\xff\xfe\"/>",
        "<r>\xc3\x28 bad utf-8 &#xzz; </r>",
        "<?pi?><r></r>",
        "<r><!----></r>",
    };
    for (const char* input : cases) {
        Recorder parser(streamOf(input), true);
        EXPECT_TRUE(parser.run()) << input;
    }
}

TEST(FXmlParser, NestingUpToTheLimitIsAccepted)
{
    std::string document;
    // Exactly kMaxDepth levels: the limit itself is still allowed.
    for (int i = 0; i < FXmlParser::kMaxDepth; ++i)
        document += "<m>";
    for (int i = 0; i < FXmlParser::kMaxDepth; ++i)
        document += "</m>";
    Recorder parser(streamOf(document), true);
    EXPECT_TRUE(parser.run());
}

} // namespace
} // namespace vorn
