// Tests of the XML parser over Expat: events, chunked feeding, documents followed by other bytes,
// errors, stopping and suspending.
#include "collect/fxmlparser2.h"

#include "base/classfactory.h"
#include "base/stringobject.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// A memory stream that records the size of every raw read.
class ReadRecordingStream : public FMemoryStream
{
public:
    // Notes what the base read gave, not what was asked for, so a short read and the 0 at the end
    // both show up in the list.
    int64_t readRaw(void* buffer, int64_t size) override
    {
        int64_t n = FMemoryStream::readRaw(buffer, size);
        reads.push_back(n);
        return n;
    }
    std::vector<int64_t> reads;

protected:
    ~ReadRecordingStream() override = default;
};

IPtr<ReadRecordingStream> streamOf(const std::string& text)
{
    IPtr<ReadRecordingStream> stream = IPtr<ReadRecordingStream>::adopt(new ReadRecordingStream);
    stream->writeRaw(text.data(), int64_t(text.size()));
    stream->rewind();
    // Starts the record empty, so that it holds the parser's own reads only.
    stream->reads.clear();
    return stream;
}

// Writes every event as a line of text; can stop or suspend at a named element.
class RecordingHandler : public XmlHandler
{
public:
    void startElement(IXmlStreamParser* parser, const char* name, const char** attributes) override
    {
        std::string line = std::string("start ") + name;
        // Expat gives attributes as name, value, name, value and a null at the end, hence the
        // steps of two.
        for (int i = 0; attributes[i]; i += 2)
            line += std::string(" ") + attributes[i] + "=" + attributes[i + 1];
        events.push_back(line);
        // The event is recorded before the stop or suspend, so the named element still appears in
        // the list.
        if (stopAt == name)
            parser->stop();
        if (suspendAt == name)
            parser->suspend();
    }
    void endElement(IXmlStreamParser* parser, const char* name) override { events.push_back(std::string("end ") + name); }
    void characterData(IXmlStreamParser* parser, const char* text, int32_t length) override
    {
        // Expat may hand over one run of text in several calls, for example around a reference or
        // a chunk end. Pieces that follow each other are joined here, so the tests do not depend
        // on the splits. The text has no terminating zero; length alone bounds it.
        if (!events.empty() && events.back().rfind("text ", 0) == 0)
            events.back().append(text, size_t(length));
        else
            events.push_back("text " + std::string(text, size_t(length)));
    }
    void comment(IXmlStreamParser* parser, const char* text) override { events.push_back(std::string("comment ") + text); }

    std::vector<std::string> events;
    std::string stopAt;
    std::string suspendAt;

protected:
    ~RecordingHandler() override = default;
};

IPtr<RecordingHandler> newHandler() { return IPtr<RecordingHandler>::adopt(new RecordingHandler); }

IPtr<FXmlParser2> newParser(INewXmlHandler* handler, const char* encoding = nullptr)
{
    return IPtr<FXmlParser2>::adopt(new FXmlParser2(handler, encoding));
}

std::string errorText(FXmlParser2& parser)
{
    IPtr<StringObject> text = IPtr<StringObject>::adopt(new StringObject);
    if (!parser.getErrorText(text))
        return "<none>";
    return text->text8();
}

TEST(FXmlParser2, ReportsElementsAttributesTextAndComments)
{
    IPtr<RecordingHandler> handler = newHandler();
    IPtr<FXmlParser2> parser = newParser(handler);
    // References are resolved in values and text, and the CDATA content arrives as plain
    // characters without its markers. The declaration and the line break before the root give no
    // event.
    IPtr<ReadRecordingStream> stream =
        streamOf("<?xml version=\"1.0\"?>\n<a x=\"1\" y=\"&lt;2&gt;\"><!-- note --><b>t&amp;u</b><![CDATA[<raw>]]></a>");
    ASSERT_TRUE(parser->parseStream(stream->getIBStream()));
    const std::vector<std::string> expected = {"start a x=1 y=<2>", "comment  note ", "start b", "text t&u", "end b",
                                               "text <raw>", "end a"};
    EXPECT_EQ(handler->events, expected);
    EXPECT_EQ(errorText(*parser), "<none>");
}

TEST(FXmlParser2, FeedsLargeDocumentsInChunksOf32768Bytes)
{
    std::string document = "<r>";
    // Leaves room for the four bytes of "</r>": 3 bytes of "<r>", 69,993 of x and 4 make 70,000.
    while (document.size() < 70000 - 4)
        document += 'x';
    document += "</r>";
    ASSERT_EQ(document.size(), 70000u);
    IPtr<RecordingHandler> handler = newHandler();
    IPtr<FXmlParser2> parser = newParser(handler);
    IPtr<ReadRecordingStream> stream = streamOf(document);
    ASSERT_TRUE(parser->parseStream(stream->getIBStream()));
    // Two full chunks take 65,536 bytes, the third the other 4,464, and a read of 0 tells the
    // parser that the input has ended. The run of x crosses the chunk borders; the handler joins
    // its pieces into one event.
    EXPECT_EQ(stream->reads, (std::vector<int64_t>{32768, 32768, 4464, 0}));
    ASSERT_EQ(handler->events.size(), 3u);
    EXPECT_EQ(handler->events[1].size(), std::string("text ").size() + 70000 - 7);
}

TEST(FXmlParser2, LeavesTheStreamAtTheFirstByteAfterTheRootElement)
{
    const std::string document = "<root><a/></root>";
    IPtr<FXmlParser2> parser = newParser(newHandler());
    // All 31 bytes arrive with the first chunk, so the parser has read past the root and must move
    // the stream back to 17 for whoever reads on from there.
    IPtr<ReadRecordingStream> stream = streamOf(document + "TRAILING BYTES");
    ASSERT_TRUE(parser->parseStream(stream->getIBStream()));
    EXPECT_EQ(stream->tell(), int64_t(document.size()));
}

TEST(FXmlParser2, AnEmptyStreamFailsWithNoElementFoundOnLine1)
{
    IPtr<FXmlParser2> parser = newParser(newHandler());
    IPtr<ReadRecordingStream> stream = streamOf("");
    EXPECT_FALSE(parser->parseStream(stream->getIBStream()));
    // The message is the error's text, then a space, \r\n and the line counted from 1.
    EXPECT_EQ(errorText(*parser), "Xml Error: no element found \r\nLine: 1");
}

TEST(FXmlParser2, MalformedDocumentsFailWithExpatsTextAndLine)
{
    IPtr<FXmlParser2> parser = newParser(newHandler());
    IPtr<ReadRecordingStream> stream = streamOf("<a>\n<b>\n</a>");
    EXPECT_FALSE(parser->parseStream(stream->getIBStream()));
    EXPECT_EQ(errorText(*parser), "Xml Error: mismatched tag \r\nLine: 3");
    EXPECT_EQ(parser->getCurrentLine(), 3);
}

TEST(FXmlParser2, AHandlerCanStopTheParse)
{
    IPtr<RecordingHandler> handler = newHandler();
    handler->stopAt = "b";
    IPtr<FXmlParser2> parser = newParser(handler);
    IPtr<ReadRecordingStream> stream = streamOf("<a>\n\n<b/><c/></a>");
    ASSERT_TRUE(handler->events.empty());
    EXPECT_FALSE(parser->parseStream(stream->getIBStream()));
    // 35 is Expat's XML_ERROR_ABORTED. A stop from a handler makes parseStream answer false,
    // unlike a suspend.
    EXPECT_EQ(parser->getErrorCode(), 35);
    EXPECT_EQ(parser->getCurrentLine(), 2) << "an aborted parse counts lines from 0";
    // Expat closes an empty element before it checks for the stop.
    EXPECT_EQ(handler->events, (std::vector<std::string>{"start a", "text \n\n", "start b", "end b"}));
}

TEST(FXmlParser2, SuspendAndResumeContinueFromTheNextEvent)
{
    IPtr<RecordingHandler> handler = newHandler();
    handler->suspendAt = "b";
    IPtr<FXmlParser2> parser = newParser(handler);
    IPtr<ReadRecordingStream> stream = streamOf("<a><b/><c/></a>");
    // A suspended parse answers true, the same as a finished one, so the caller has to know that a
    // suspend was asked for and must call resume. The end event of b still comes, as both its
    // events stem from the one empty tag.
    ASSERT_TRUE(parser->parseStream(stream->getIBStream()));
    EXPECT_EQ(handler->events, (std::vector<std::string>{"start a", "start b", "end b"}));
    EXPECT_FALSE(parser->setEncoding("ISO-8859-1")) << "refused while suspended";
    handler->suspendAt.clear();
    // The whole document fitted in the first chunk, so c and the end of a were already read before
    // the suspend. Resume has to go on inside that chunk before it turns to the stream.
    ASSERT_TRUE(parser->resume(stream->getIBStream()));
    EXPECT_EQ(handler->events, (std::vector<std::string>{"start a", "start b", "end b", "start c", "end c", "end a"}));
}

// A resumed parse ends after the root element as a parse never suspended does: with true, the
// stream at the first byte behind the root, counted from where the parse began, whether the
// bytes behind it come in the suspended piece or in a later one.
TEST(FXmlParser2, AResumedParseLeavesTheStreamAfterTheRootElement)
{
    const std::string prefix = "PREFIX";
    const std::string small = "<a><b/><c/></a>";
    // At 70,011 bytes the root ends in the third chunk, long after the piece in which b suspended
    // the parse. The small document's end and the trailing bytes lie in that first piece.
    const std::string large = "<a><b/>" + std::string(70000, 'x') + "</a>";
    for (const std::string& document : {small, large}) {
        IPtr<RecordingHandler> handler = newHandler();
        handler->suspendAt = "b";
        IPtr<FXmlParser2> parser = newParser(handler);
        IPtr<ReadRecordingStream> stream = streamOf(prefix + document + "TRAILING BYTES");
        stream->seek(int64_t(prefix.size()), FStreamer::kSeekSet);
        ASSERT_TRUE(parser->parseStream(stream->getIBStream()));
        handler->suspendAt.clear();
        EXPECT_TRUE(parser->resume(stream->getIBStream())) << document.size() << " bytes";
        // tell counts from the stream's start, so the prefix is part of it: 6 + 15 = 21 for the
        // small document.
        EXPECT_EQ(stream->tell(), int64_t(prefix.size() + document.size())) << document.size() << " bytes";
        EXPECT_EQ(handler->events.back(), "end a") << document.size() << " bytes";
    }
}

TEST(FXmlParser2, ResetPreparesTheNextDocument)
{
    IPtr<RecordingHandler> handler = newHandler();
    IPtr<FXmlParser2> parser = newParser(handler);
    IPtr<ReadRecordingStream> first = streamOf("<a/>");
    ASSERT_TRUE(parser->parseStream(first->getIBStream()));
    // The reset keeps the handler, so its list goes on growing and the last two entries belong to
    // the second document. It also makes a change of encoding possible again for the next parse.
    ASSERT_TRUE(parser->reset(nullptr));
    EXPECT_TRUE(parser->setEncoding("ISO-8859-1"));
    IPtr<ReadRecordingStream> second = streamOf("<b v=\"\xE9\"/>");
    ASSERT_TRUE(parser->parseStream(second->getIBStream()));
    EXPECT_EQ(handler->events.back(), "end b");
    EXPECT_EQ(handler->events[handler->events.size() - 2], "start b v=\xC3\xA9") << "Latin-1 read, UTF-8 reported";
}

TEST(FXmlParser2, WithoutHandlerEventsAreDropped)
{
    IPtr<FXmlParser2> parser = newParser(nullptr);
    IPtr<ReadRecordingStream> stream = streamOf("<a><b/></a>");
    EXPECT_TRUE(parser->parseStream(stream->getIBStream()));
    IPtr<RecordingHandler> handler = newHandler();
    EXPECT_EQ(parser->setHandler(handler), kResultOk);
    // The parser holds a reference of its own to the handler, 1 + 1 = 2, and gives it back when
    // the handler is replaced by null.
    EXPECT_EQ(handler->getRefCount(), 2);
    parser->setHandler(nullptr);
    EXPECT_EQ(handler->getRefCount(), 1);
}

TEST(FXmlParser2, ClassRegistryMakesAParserByIdentifier)
{
    FUnknown* made = ClassFactory::instance()->createInstance(IXmlStreamParser::iid().data());
    ASSERT_NE(made, nullptr);
    IPtr<IXmlStreamParser> parser = queryInterface<IXmlStreamParser>(made);
    // The factory's reference and the query's are separate. Releasing the first leaves the parser
    // alive through the second.
    made->release();
    ASSERT_TRUE(parser);
    IPtr<RecordingHandler> handler = newHandler();
    parser->setHandler(handler);
    IPtr<ReadRecordingStream> stream = streamOf("<x/>");
    EXPECT_TRUE(parser->parseStream(stream->getIBStream()));
    EXPECT_EQ(handler->events, (std::vector<std::string>{"start x", "end x"}));
    // Goes from the interface back to the object behind it, to see which class the factory made.
    CmObject* object = toCmObject(parser.get());
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->className(), "FXmlParser2");
}

TEST(FXmlParser2, MalformedInputTable)
{
    struct Case
    {
        const char* what;
        std::string input;
        const char* message;
    };
    // The last case needs its length given: a plain literal would end at its zero byte. In
    // "\xc3\x28" the first byte announces a two-byte character, but 28 is no continuation byte.
    const Case cases[] = {
        {"truncated", "<r><a x=\"1\"></a", "unclosed token"},
        {"mismatched tags", "<r><a></r></a>", "mismatched tag"},
        {"undeclared entity", "<r>&bogus;</r>", "undefined entity"},
        {"invalid UTF-8", "<r>\xc3\x28</r>", "not well-formed (invalid token)"},
        {"duplicate attribute", "<r a=\"1\" a=\"2\"/>", "duplicate attribute"},
        {"zero byte", std::string("<r>\0</r>", 8), "not well-formed (invalid token)"},
    };
    for (const Case& c : cases) {
        IPtr<FXmlParser2> parser = newParser(newHandler());
        IPtr<ReadRecordingStream> stream = streamOf(c.input);
        EXPECT_FALSE(parser->parseStream(stream->getIBStream())) << c.what;
        EXPECT_EQ(errorText(*parser), std::string("Xml Error: ") + c.message + " \r\nLine: 1") << c.what;
    }
}

TEST(FXmlParser2, ReadsTheSingleByteCodePagesOfTheProgram)
{
    struct Case
    {
        const char* encoding;
        const char* bytes;
        const char* utf8;
    };
    // Byte A4 tells the pages apart: the euro sign in ISO-8859-15, U+00A4 in ISO-8859-1. Expat
    // itself has neither windows-1252 nor ISO-8859-15 built in, so the parser has to supply their
    // characters.
    const Case cases[] = {
        {"windows-1252", "\x80\x84\xe4", "\xe2\x82\xac\xe2\x80\x9e\xc3\xa4"},
        {"CP1252", "\x8c", "\xc5\x92"},
        {"ISO-8859-15", "\xa4\xbe\xe9", "\xe2\x82\xac\xc5\xb8\xc3\xa9"},
        {"iso-8859-1", "\xa4", "\xc2\xa4"},
    };
    for (const Case& c : cases) {
        IPtr<RecordingHandler> handler = newHandler();
        IPtr<FXmlParser2> parser = newParser(handler);
        IPtr<ReadRecordingStream> stream = streamOf(std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding +
                                                    "\"?><r a=\"" + c.bytes + "\">" + c.bytes + "</r>");
        EXPECT_TRUE(parser->parseStream(stream->getIBStream())) << c.encoding;
        const std::vector<std::string> expected = {std::string("start r a=") + c.utf8, std::string("text ") + c.utf8,
                                                   "end r"};
        EXPECT_EQ(handler->events, expected) << c.encoding;
    }
    IPtr<FXmlParser2> parser = newParser(newHandler());
    // A page the parser does not supply fails the parse instead of being read as some other one.
    IPtr<ReadRecordingStream> stream = streamOf("<?xml version=\"1.0\" encoding=\"koi8-r\"?><r/>");
    EXPECT_FALSE(parser->parseStream(stream->getIBStream()));
    EXPECT_EQ(errorText(*parser), "Xml Error: unknown encoding \r\nLine: 1");
}

TEST(XmlHandler, ObjectStackOwnsItsObjectsAndCopies)
{
    IPtr<XmlHandler> handler = IPtr<XmlHandler>::adopt(new XmlHandler);
    CmObject* first = new CmObject;
    CmObject* second = new CmObject;
    // pushObject takes over the reference that came from new, so nothing here releases the two
    // objects.
    handler->pushObject(first);
    handler->pushObject(second);
    // Index 0 is the top of the stack, the object pushed last. An index past the bottom gives
    // null, and removing at 0 makes first the top again.
    EXPECT_EQ(handler->objectAt(0), second);
    EXPECT_EQ(handler->objectAt(1), first);
    EXPECT_EQ(handler->objectAt(2), nullptr);
    IPtr<XmlHandler> copy = IPtr<XmlHandler>::adopt(static_cast<XmlHandler*>(handler->clone()));
    EXPECT_EQ(copy->stackDepth(), 2);
    EXPECT_TRUE(handler->removeObjectAt(0));
    EXPECT_EQ(handler->objectAt(0), first);
    EXPECT_TRUE(handler->isTypeOf("XmlHandler"));
    EXPECT_TRUE(queryInterface<INewXmlHandler>(static_cast<CmObject*>(handler.get())));
}

} // namespace
} // namespace vorn
