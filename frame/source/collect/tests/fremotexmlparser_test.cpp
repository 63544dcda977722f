// Tests of the remote XML reader: made by either class identifier, its interface queries and
// count, open and parse through the handler interface, the attribute limit, abort, the current
// element and the stream synchronised between two documents.
#include "collect/fremotexmlparser.h"

#include "base/classfactory.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Writes every call as a line: "<name k=v ... [/]>", "</name>", "text".
class Recorder : public IRemoteXmlHandler
{
public:
    // The answer steers the parse: false ends it with an error. The call is written down before
    // abort or refusal takes effect, so the element that stops a parse is still in the record.
    bool startElement(IRemoteXmlReader* reader, const char* name, int32_t count, const char* const* names,
                      const char* const* values, bool empty, void* user) override
    {
        std::string line = "<" + std::string(name);
        for (int32_t i = 0; i < count; ++i)
            line += " " + std::string(names[i]) + "=" + values[i];
        calls.push_back(line + (empty ? "/>" : ">"));
        users.push_back(user);
        // Copied into a string at once, so the record does not depend on how long the reader keeps
        // the characters behind the pointer.
        const char16_t* current = nullptr;
        reader->currentElement(&current);
        elements.push_back(std::u16string(current));
        if (abortAt == name)
            reader->abort(1);
        return refuse != name;
    }
    bool endElement(IRemoteXmlReader* reader, const char* name, void* user) override
    {
        calls.push_back("</" + std::string(name) + ">");
        return true;
    }
    void characters(IRemoteXmlReader* reader, const char* text, int32_t length, void* user) override
    {
        // The text comes with a length, so it is taken by that length and not up to a terminator;
        // empty runs leave no line.
        if (length > 0)
            calls.push_back(std::string(text, size_t(length)));
    }

    // users and elements grow with start calls alone, while calls also takes ends and text, so
    // their indexes do not match.
    std::vector<std::string> calls;
    std::vector<void*> users;
    std::vector<std::u16string> elements;
    // Name of the element at which to abort or, in refuse, to answer false. Left empty they match
    // no element, since an XML name has at least one character.
    std::string abortAt;
    std::string refuse;
};

IPtr<FMemoryStream> streamOf(const std::string& text)
{
    // adopt takes over the reference that new brings, without adding another.
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->writeRaw(text.data(), int64_t(text.size()));
    // Writing leaves the position at the end; without this the parser would find nothing to read.
    stream->rewind();
    return stream;
}

// A reader made by the class registry, held by one reference.
class Reader
{
public:
    // The registry returns an untyped pointer that already carries one reference; the destructor
    // gives it back.
    explicit Reader(const FUID& id = IRemoteXmlReader::iid())
        : reader(static_cast<IRemoteXmlReader*>(ClassFactory::instance()->createInstance(id.data())))
    {
    }
    ~Reader()
    {
        if (reader)
            reader->release();
    }
    IRemoteXmlReader* operator->() const { return reader; }
    // Open to the tests, which compare it with query results and pass it where another object is
    // expected.
    IRemoteXmlReader* reader;
};

TEST(FRemoteXmlParser, EitherIdentifierMakesAReaderThatCounts)
{
    for (const FUID* id : {&IRemoteXmlReader::iid(), &IRemoteXmlReader::iid2()}) {
        Reader made(*id);
        ASSERT_NE(made.reader, nullptr);
        // Whichever identifier is asked for, the answer is the same pointer with one reference
        // added; release() returning 1 proves that exactly one was.
        for (const FUID* asked : {&FUnknown::iid(), &IRemoteXmlReader::iid(), &IRemoteXmlReader::iid2()}) {
            void* answer = nullptr;
            ASSERT_EQ(made->queryInterface(asked->data(), &answer), kResultOk);
            EXPECT_EQ(answer, made.reader);
            EXPECT_EQ(made->release(), 1u);
        }
        // Starts as a non-null address, so that the null expected after the refused query must
        // have been written by it.
        void* answer = &answer;
        EXPECT_EQ(made->queryInterface(FObject::iid().data(), &answer), kNoInterface);
        EXPECT_EQ(answer, nullptr);
        EXPECT_EQ(made->addRef(), 2u);
        EXPECT_EQ(made->release(), 1u);
    }
}

TEST(FRemoteXmlParser, TheHandlerHearsTheDocumentWithTheUserData)
{
    Reader reader;
    Recorder recorder;
    EXPECT_EQ(reader->parse(nullptr), FRemoteXmlParser::kUnexpected) << "no handler yet";
    // The entity in y arrives decoded, as the expected "y=<2" shows.
    auto stream = streamOf("<a x=\"1\" y=\"&lt;2\"><b/>text</a>");
    ASSERT_EQ(reader->open(stream.get(), &recorder), kResultOk);
    Recorder other;
    auto second = streamOf("<c/>");
    EXPECT_EQ(reader->open(second.get(), &other), 1) << "the first handler and stream stay";
    int user = 0;
    EXPECT_EQ(reader->parse(&user), 0);
    // An element closed by "/>" has no end call and is never the open element.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"<a x=1 y=<2>", "<b/>", "text", "</a>"}));
    // Two start calls, two entries: the pointer given to parse() is handed on unchanged, also for
    // the empty element.
    EXPECT_EQ(recorder.users, (std::vector<void*>{&user, &user}));
    EXPECT_EQ(recorder.elements, (std::vector<std::u16string>{u"a", u"a"}));
    EXPECT_TRUE(other.calls.empty());
}

TEST(FRemoteXmlParser, OpenRefusesWhatIsNoStreamButKeepsTheHandler)
{
    Reader reader;
    Recorder recorder;
    EXPECT_EQ(reader->open(nullptr, &recorder), kInvalidArgument);
    // kUnexpected is the answer without a handler; any other answer shows that the failed open()
    // still stored the recorder.
    EXPECT_NE(reader->parse(nullptr), FRemoteXmlParser::kUnexpected);
    Reader notAStream;
    Recorder again;
    // A reader is a live object but no stream, and is turned away with the same result as null.
    EXPECT_EQ(notAStream->open(reader.reader, &again), kInvalidArgument);
}

TEST(FRemoteXmlParser, FiftyAttributesReachTheHandlerFiftyOneStopTheParse)
{
    // The pair brackets the limit. At 51 the parse ends before the handler hears of the element,
    // so not even a shortened attribute list reaches it.
    for (const int count : {50, 51}) {
        std::string text = "<a";
        for (int i = 0; i < count; ++i)
            text += " k" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        text += "/>";
        Reader reader;
        Recorder recorder;
        auto stream = streamOf(text);
        ASSERT_EQ(reader->open(stream.get(), &recorder), kResultOk);
        EXPECT_EQ(reader->parse(nullptr), count == 50 ? 0 : 1) << count;
        EXPECT_EQ(recorder.calls.size(), count == 50 ? 1u : 0u) << count;
    }
}

TEST(FRemoteXmlParser, AbortAndRefusalsEndTheParseWithAnError)
{
    for (const bool abort : {true, false}) {
        Reader reader;
        Recorder recorder;
        (abort ? recorder.abortAt : recorder.refuse) = "b";
        auto stream = streamOf("<a><b/><c/></a>");
        ASSERT_EQ(reader->open(stream.get(), &recorder), kResultOk);
        EXPECT_EQ(reader->parse(nullptr), 1);
        // <b/> may be in the record, as it is written before the stop; the sibling after it must
        // not be.
        EXPECT_EQ(std::find(recorder.calls.begin(), recorder.calls.end(), "<c/>"), recorder.calls.end());
    }
}

TEST(FRemoteXmlParser, SyncedStreamsReadTheNextDocumentFromItsFirstByte)
{
    const std::string first = "<a><b/></a>";
    // The second document reaches past the parser's read-ahead block.
    const std::string text(3000, 't');
    auto stream = streamOf(first + "\n<next></next><more>" + text + "</more>");
    Reader reader;
    Recorder recorder;
    ASSERT_EQ(reader->open(stream.get(), &recorder), kResultOk);
    // Needed before the parse: XML allows one root per document, so reading on into <next> would
    // be an error. The setting holds for the later parses as well.
    reader->setStopAtRootEnd();
    EXPECT_EQ(reader->parse(nullptr), 0);
    // The parser reads ahead in blocks, so the stream stands past the root's end; this moves it
    // back to the byte after "</a>", offset 11.
    EXPECT_EQ(reader->syncStream(), kResultOk);
    EXPECT_EQ(stream->tell(), int64_t(first.size()));
    const char16_t* current = nullptr;
    reader->currentElement(&current);
    EXPECT_EQ(std::u16string(current), u"");
    recorder.calls.clear();
    EXPECT_EQ(reader->parse(nullptr), 0);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"<next>", "</next>"})) << "the parser reads on from there";
    // The second document was parsed out of read-ahead data, so the stream is brought back again
    // before the third.
    reader->syncStream();
    recorder.calls.clear();
    EXPECT_EQ(reader->parse(nullptr), 0);
    std::string read;
    // The long text may arrive in several calls, so the pieces between the start and end lines are
    // joined. Writing i + 1 < size() avoids the unsigned wrap of size() - 1 on an empty record.
    for (size_t i = 1; i + 1 < recorder.calls.size(); ++i)
        read += recorder.calls[i];
    EXPECT_EQ(read, text) << "no byte read twice";
}

} // namespace
} // namespace vorn
