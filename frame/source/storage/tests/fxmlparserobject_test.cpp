// Tests of the lenient parser as plug-ins use it, its attribute limits and the text decoding
// helper.
#include "storage/fxmlparserobject.h"

#include "base/classfactory.h"
#include "collect/fmemorystream.h"
#include "storage/fxmlwriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Drives the parser through its plug-in interface, feeding it XML text from memory and checking
// the callbacks, result codes and stream position that come back. A test fills and rewinds a
// memory stream, asks the class factory for a parser, joins the two with setInput and then calls
// parse. The handler turns every callback into one log string, so a single comparison checks
// content and order. Since parse and stop refuse to work before setInput has succeeded, that order
// holds throughout, and each parser is released by hand at the end. The last test calls the text
// decoding function directly, without a parser.
IPtr<FMemoryStream> streamOf(const std::string& text)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->writeRaw(text.data(), int64_t(text.size()));
    stream->rewind();
    return stream;
}

// Records the callbacks as one text: "<name a=v>" "</name>" "[text]".
class Recorder : public IXmlParserHandler
{
public:
    // The element is logged before the answer is given, so a refused element still appears in the
    // log.
    bool startElement(IXmlParser* parser, const char* name, int32_t count, const char* const* names,
                      const char* const* values, bool empty, void* context) override
    {
        log += std::string("<") + name;
        for (int32_t i = 0; i < count; ++i)
            log += std::string(" ") + names[i] + "=" + values[i];
        log += empty ? "/>" : ">";
        contexts.push_back(context);
        const char* current = nullptr;
        // Asked from inside the callback, so it records what the parser counts as open at that
        // moment. For an empty element that is the enclosing one.
        parser->getCurrentElement(&current);
        currents.push_back(current);
        // An empty refuse accepts every element; otherwise only the element of exactly that name
        // is turned down.
        return refuse.empty() || refuse != name;
    }
    bool endElement(IXmlParser*, const char* name, void*) override
    {
        log += std::string("</") + name + ">";
        return true;
    }
    // The text is taken by its length and not up to a terminator. Each call adds its own pair of
    // brackets, so the log also shows how many pieces the text came in.
    void characters(IXmlParser*, const char* text, int32_t length, void*) override
    {
        if (length > 0)
            log += "[" + std::string(text, size_t(length)) + "]";
    }

    std::string log;
    std::string refuse;
    std::vector<void*> contexts;
    std::vector<std::string> currents;
};

// Hands out a raw pointer that owns one reference, which the caller must release. A failed
// creation stays null through the cast, so callers can test the result.
IXmlParser* newParser()
{
    FUnknown* made = ClassFactory::instance()->createInstance(IXmlParser::iid().data());
    return static_cast<IXmlParser*>(made);
}

TEST(FXmlParserObject, RegistryMakesItUnderBothIdentifiers)
{
    for (const FUID* id : {&IXmlParser::iid(), &IXmlParser::iidOld()}) {
        FUnknown* made = ClassFactory::instance()->createInstance(id->data());
        ASSERT_NE(made, nullptr);
        void* again = nullptr;
        EXPECT_EQ(made->queryInterface(IXmlParser::iidOld().data(), &again), kResultOk);
        EXPECT_EQ(again, made);
        // The query added a second reference to the one from createInstance, so the counts go from
        // 2 to 1 to 0.
        EXPECT_EQ(made->release(), 1u);
        EXPECT_EQ(made->release(), 0u);
    }
}

TEST(FXmlParserObject, ForwardsElementsTextAndContext)
{
    IXmlParser* parser = newParser();
    ASSERT_NE(parser, nullptr);
    Recorder recorder;
    auto stream = streamOf("<a x=\"1\" y='&lt;'><b/>text</a>");
    int context = 0;
    // Without an input there is nothing to read, and the failed call must not spoil the setInput
    // that follows.
    EXPECT_EQ(parser->parse(&context), kNotInitialized);
    EXPECT_EQ(parser->setInput(static_cast<CmObject*>(stream.get()), &recorder), kResultOk);
    // A second input is turned down while the first stays in place, as the successful parse below
    // shows.
    EXPECT_EQ(parser->setInput(static_cast<CmObject*>(stream.get()), &recorder), kResultFalse);
    EXPECT_EQ(parser->parse(&context), kResultOk);
    // The reference &lt; arrives decoded, so the log reads "y=<" followed by the ">" that closes
    // the logged tag.
    EXPECT_EQ(recorder.log, "<a x=1 y=<><b/>[text]</a>");
    ASSERT_EQ(recorder.contexts.size(), 2u);
    EXPECT_EQ(recorder.contexts[0], &context);
    EXPECT_EQ(recorder.currents[0], "a");
    EXPECT_EQ(recorder.currents[1], "a"); // an empty element is never open
    parser->release();
}

TEST(FXmlParserObject, InputThatIsNoStreamIsRefused)
{
    IXmlParser* parser = newParser();
    Recorder recorder;
    // A valid object that is not a stream, so the refusal comes from its type and not from a null
    // pointer.
    auto notAStream = IPtr<FXmlWriter>::adopt(new FXmlWriter);
    EXPECT_EQ(parser->setInput(static_cast<CmObject*>(notAStream.get()), &recorder), kInvalidArgument);
    parser->release();
    // The null case gets a parser of its own, so the earlier refusal cannot influence it.
    parser = newParser();
    EXPECT_EQ(parser->setInput(nullptr, &recorder), kInvalidArgument);
    parser->release();
}

TEST(FXmlParserObject, ARefusedInputLeavesTheParserReadyForAnother)
{
    IXmlParser* parser = newParser();
    Recorder recorder;
    EXPECT_EQ(parser->setInput(nullptr, &recorder), kInvalidArgument);
    EXPECT_EQ(parser->parse(nullptr), kNotInitialized);
    auto stream = streamOf("<a/>");
    // This answers kResultOk and not the kResultFalse of a second input, so the refused null did
    // not count as an input.
    EXPECT_EQ(parser->setInput(static_cast<CmObject*>(stream.get()), &recorder), kResultOk);
    EXPECT_EQ(parser->parse(nullptr), kResultOk);
    EXPECT_EQ(recorder.log, "<a/>");
    parser->release();
}

TEST(FXmlParserObject, RefusesATagWithMoreThanFiftyAttributes)
{
    for (const int32_t count : {50, 51}) {
        std::string text = "<a";
        // The names n0, n1 and so on all differ, so only the number of attributes can cause the
        // refusal.
        for (int32_t i = 0; i < count; ++i)
            text += " n" + std::to_string(i) + "=\"v\"";
        text += "/>";
        IXmlParser* parser = newParser();
        Recorder recorder;
        auto stream = streamOf(text);
        ASSERT_EQ(parser->setInput(static_cast<CmObject*>(stream.get()), &recorder), kResultOk);
        EXPECT_EQ(parser->parse(nullptr), count <= 50 ? kResultOk : kResultFalse) << count;
        // With 51 attributes the handler is never called for the tag: the limit takes effect
        // before anything is delivered, and no shortened list reaches the plug-in.
        EXPECT_EQ(recorder.log.empty(), count > 50);
        EXPECT_EQ(static_cast<FXmlParserObject*>(parser)->getError(),
                  count <= 50 ? FXmlParser::kNoError : FXmlParser::kUnexpectedTag);
        parser->release();
    }
}

TEST(FXmlParserObject, StopEndsTheParseWithTheChosenError)
{
    for (const int32_t how : {1, 0}) {
        IXmlParser* parser = newParser();
        EXPECT_EQ(parser->stop(how), kNotInitialized);
        Recorder recorder;
        auto stream = streamOf("<a><b/></a>");
        ASSERT_EQ(parser->setInput(static_cast<CmObject*>(stream.get()), &recorder), kResultOk);
        // A stop given before parse is remembered. The parse then fails without delivering even
        // the first start tag.
        EXPECT_EQ(parser->stop(how), kResultOk);
        EXPECT_EQ(parser->parse(nullptr), kResultFalse);
        EXPECT_EQ(recorder.log, "");
        // The argument picks the error: 1 gives kUnexpectedTag, 0 gives kMalformed.
        EXPECT_EQ(static_cast<FXmlParserObject*>(parser)->getError(),
                  how == 1 ? FXmlParser::kUnexpectedTag : FXmlParser::kMalformed);
        parser->release();
    }
}

TEST(FXmlParserObject, StopAtRootEndAndSyncLeaveTheStreamBehindTheFirstRoot)
{
    IXmlParser* parser = newParser();
    Recorder recorder;
    const std::string first = "<a><b/></a>";
    auto stream = streamOf(first + "<c/>");
    ASSERT_EQ(parser->setInput(static_cast<CmObject*>(stream.get()), &recorder), kResultOk);
    EXPECT_EQ(parser->setStopAtRootEnd(), kResultOk);
    EXPECT_EQ(parser->parse(nullptr), kResultOk);
    EXPECT_EQ(recorder.log, "<a><b/></a>");
    // The parser may have read past the root's end tag. Syncing sets the stream to the first byte
    // not consumed, here 11, the length of "<a><b/></a>".
    EXPECT_EQ(parser->syncStreamPosition(), kResultOk);
    EXPECT_EQ(stream->tell(), int64_t(first.size()));
    parser->release();
}

// After a sync the parser itself reads on from the first byte it had not consumed: the bytes it
// had read ahead are not delivered twice.
TEST(FXmlParserObject, ParsingOnAfterASyncReadsEveryByteOnce)
{
    IXmlParser* parser = newParser();
    Recorder recorder;
    const std::string text(3000, 't');
    auto stream = streamOf("<a></a><b>" + text + "</b>");
    ASSERT_EQ(parser->setInput(static_cast<CmObject*>(stream.get()), &recorder), kResultOk);
    EXPECT_EQ(parser->setStopAtRootEnd(), kResultOk);
    EXPECT_EQ(parser->parse(nullptr), kResultOk);
    EXPECT_EQ(parser->syncStreamPosition(), kResultOk);
    // "<a>" takes 3 bytes and "</a>" 4, so the second root starts at offset 7.
    EXPECT_EQ(stream->tell(), 7);
    // Clearing the log leaves only what the second parse delivers. That parse runs on the same
    // parser and input, with no new setInput.
    recorder.log.clear();
    EXPECT_EQ(parser->parse(nullptr), kResultOk);
    // One pair of brackets means that the 3000 characters arrived in a single call. A byte lost or
    // read twice would change the length.
    EXPECT_EQ(recorder.log, "<b>[" + text + "]</b>");
    parser->release();
}

TEST(FXmlParserObject, RefusedStartTagIsError2)
{
    IXmlParser* parser = newParser();
    Recorder recorder;
    recorder.refuse = "b";
    auto stream = streamOf("<a><b/></a>");
    ASSERT_EQ(parser->setInput(static_cast<CmObject*>(stream.get()), &recorder), kResultOk);
    // A handler answering false ends the whole parse, not just the element, and reports the same
    // error as a tag with too many attributes.
    EXPECT_EQ(parser->parse(nullptr), kResultFalse);
    EXPECT_EQ(static_cast<FXmlParserObject*>(parser)->getError(), FXmlParser::kUnexpectedTag);
    parser->release();
}

TEST(FXmlParserAttributes, NamesAndValuesHaveLengthLimits)
{
    struct Case
    {
        std::string name;
        std::string value;
        bool accepted;
    };
    // The pairs sit on both sides of each limit: 47 characters pass for a name and 48 fail, 2047
    // pass for a value and 2048 fail.
    const Case cases[] = {
        {std::string(47, 'n'), "v", true},
        {std::string(48, 'n'), "v", false},
        {"n", std::string(2047, 'v'), true},
        {"n", std::string(2048, 'v'), false},
    };
    for (const Case& c : cases) {
        // The sums 48, 49, 2048 and 2049 all differ, so the trace identifies the case.
        SCOPED_TRACE(c.name.size() + c.value.size());
        IXmlParser* parser = newParser();
        Recorder recorder;
        auto stream = streamOf("<a " + c.name + "=\"" + c.value + "\"/>");
        ASSERT_EQ(parser->setInput(static_cast<CmObject*>(stream.get()), &recorder), kResultOk);
        EXPECT_EQ(parser->parse(nullptr) == kResultOk, c.accepted);
        // An overlong name or value counts as malformed, unlike too many attributes, which give
        // kUnexpectedTag.
        EXPECT_EQ(static_cast<FXmlParserObject*>(parser)->getError(),
                  c.accepted ? FXmlParser::kNoError : FXmlParser::kMalformed);
        parser->release();
    }
}

// The writer gives every character above ASCII as a reference to the whole character (a UTF-8
// sequence is one character); a document without declaration reads it back in the system code
// page, so "\xC3\xA4" (UTF-8) comes back as "\xE4" (Windows-1252), the same character.
TEST(FXmlParserAttributes, WriterOutputReadsBackAsTheSameCharacters)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    const char* value = "<&\">$^`\r\n\xA0\xC3\xA4'";
    {
        auto writer = IPtr<FXmlWriter>::adopt(new FXmlWriter(stream.get(), FXmlWriter::kEscapeAttributes));
        const char* names[] = {"v"};
        const char* values[] = {value};
        ASSERT_EQ(writer->startElement("e", 1, names, values, true), kResultOk);
    }
    stream->rewind();
    IXmlParser* parser = newParser();
    Recorder recorder;
    ASSERT_EQ(parser->setInput(static_cast<CmObject*>(stream.get()), &recorder), kResultOk);
    EXPECT_EQ(parser->parse(nullptr), kResultOk);
    // The line break survives as "\r\n" because it was written as references. The lone byte \xA0
    // is no UTF-8 sequence, is taken as one Windows-1252 character and comes back unchanged.
    EXPECT_EQ(recorder.log, std::string("<e v=") + "<&\">$^`\r\n\xA0\xE4'" + "/>");
    parser->release();
}

TEST(DecodeXmlText, LineBreaksBlanksAndEntities)
{
    struct Case
    {
        uint32_t options;
        const char* text;
        const char* expected;
    };
    // Leading blanks go, and a run of line breaks with the blanks around it becomes one "\n", or
    // one blank with the option. Unknown names, "&#0;", overlong names and a reference without its
    // semicolon stay as written, while a lone "&" at the very end is dropped, so "a&b; &" becomes
    // "a&b; ".
    const Case cases[] = {
        {0, "  a b\r\n\t c\n\nd", "a b\nc\nd"},
        {kXmlTextLineBreakAsBlank, "a\r\rb\n\r  c", "a b c"},
        {kXmlTextDecodeEntities, "&lt;&#x41;&#66;&Auml;&foo;", "<AB\xC4&foo;"},
        {kXmlTextDecodeEntities, "a&b; &", "a&b; "},
        {kXmlTextDecodeEntities, "&#0;x", "&#0;x"},
        {kXmlTextDecodeEntities, "&verylongname;", "&verylongname;"},
        {kXmlTextDecodeEntities, "&lt x", "&lt x"},
        {0, "&lt;", "&lt;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string input(c.text);
        std::vector<char> out(input.size() + 1, 0);
        // The return value is the length of the decoded text, and the comparison relies on it
        // rather than on a terminator.
        const int32_t n = decodeXmlText(c.options, input.data(), int32_t(input.size()), out.data());
        EXPECT_EQ(std::string(out.data(), size_t(n)), c.expected);
    }
    char out[4];
    // Null text gives 0 even with a length of 3, as does a length of 0 with real text.
    EXPECT_EQ(decodeXmlText(0, nullptr, 3, out), 0);
    EXPECT_EQ(decodeXmlText(0, "abc", 0, out), 0);
}

} // namespace
} // namespace vorn
