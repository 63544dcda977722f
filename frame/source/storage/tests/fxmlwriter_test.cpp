// Tests of the XML writers: line layout, end-tag checks, attribute escaping, the stream writer's
// declarations, comments, numbers and inline elements.
#include "storage/fxmlwriter.h"

#include "base/classfactory.h"
#include "collect/fmemorystream.h"
#include "collect/fxmlparser.h"
#include "storage/fxmldocument.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Checks the exact bytes that two XML writers put into a memory stream. FXmlWriter sends whole
// lines and keeps a stack of open elements, which sets the indentation and decides whether an end
// tag is accepted. XmlStreamWriter can build a start tag piece by piece, so its calls must follow
// the order begin, attributes, end. The tests read the stream's bytes back as a string, where a
// stream without data counts as empty. Some also load the output into a document, to show that a
// reader gets the same characters back, and a stream with limited room provokes partial writes.
std::string textOf(const FMemoryStream& stream)
{
    const uint8_t* data = stream.getData();
    return data ? std::string(reinterpret_cast<const char*>(data), size_t(stream.getSize())) : std::string();
}

IPtr<FMemoryStream> newStream() { return IPtr<FMemoryStream>::adopt(new FMemoryStream); }

// The writer takes its own reference to the stream, so the caller's pointer may go first. A null
// stream is allowed and makes a writer whose lines fail.
IPtr<FXmlWriter> newWriter(FMemoryStream* stream, int32_t options)
{
    return IPtr<FXmlWriter>::adopt(new FXmlWriter(stream, options));
}

TEST(FXmlWriter, ElementsAttributesAndTextLinesAreLaidOutByDepth)
{
    auto stream = newStream();
    auto writer = newWriter(stream.get(), FXmlWriter::kSkipEmptyAttributes | FXmlWriter::kEscapeAttributes);
    const char* names[] = {"x", "y"};
    const char* values[] = {"1", ""};
    EXPECT_EQ(writer->startElement("a", 2, names, values, false), kResultOk);
    // The text is split at the "\n", and each part becomes a line of its own, indented by the one
    // open element.
    EXPECT_EQ(writer->characters("t1\nt2", 5), kResultOk);
    EXPECT_EQ(writer->startElement("b", 0, nullptr, nullptr, true), kResultOk);
    EXPECT_EQ(writer->endElement("a"), kResultOk);
    EXPECT_EQ(textOf(*stream), "<a x=\"1\">\r\n\tt1\r\n\tt2\r\n\t<b/>\r\n</a>\r\n");
    // The empty element b was never pushed, so the single end tag for a brings the depth back to
    // 0.
    EXPECT_EQ(writer->getDepth(), 0);
}

TEST(FXmlWriter, EmptyAttributesStayWithoutTheSkipOption)
{
    auto stream = newStream();
    auto writer = newWriter(stream.get(), FXmlWriter::kEscapeAttributes);
    const char* names[] = {"x", "y"};
    const char* values[] = {"1", ""};
    EXPECT_EQ(writer->startElement("a", 2, names, values, true), kResultOk);
    // The empty y is written as y="" here, while the same attribute disappears under
    // kSkipEmptyAttributes.
    EXPECT_EQ(textOf(*stream), "<a x=\"1\" y=\"\"/>\r\n");
}

TEST(FXmlWriter, AttributeValuesAreEscapedAsWholeCharactersOnlyWhenAsked)
{
    struct Case
    {
        int32_t options;
        const char* value;
        const char* expected;
    };
    // A valid UTF-8 sequence becomes one reference to its code point, so the bytes E2 80 94 give
    // &#x2014;. A byte that fits no sequence is read as Windows-1252, so a lone \x80 gives
    // &#x20ac;. Line breaks and tabs become references too, and with options 0 even "<" and the
    // quote go out raw.
    const Case cases[] = {
        {FXmlWriter::kEscapeAttributes, "<&\"\n'", "<e v=\"&lt;&amp;&quot;&#xa;'\"/>\r\n"},
        {FXmlWriter::kEscapeAttributes, "\xC3\xA4", "<e v=\"&#xe4;\"/>\r\n"},
        {FXmlWriter::kEscapeAttributes, "\xE2\x80\x94\xF0\x9F\x98\x80", "<e v=\"&#x2014;&#x1f600;\"/>\r\n"},
        {FXmlWriter::kEscapeAttributes, "caf\xE9 \x80", "<e v=\"caf&#xe9; &#x20ac;\"/>\r\n"},
        {FXmlWriter::kEscapeAttributes, "$^`\r\t\xA0", "<e v=\"$^`&#xd;&#x9;&#xa0;\"/>\r\n"},
        {0, "<&\"", "<e v=\"<&\"\"/>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto stream = newStream();
        auto writer = newWriter(stream.get(), c.options);
        const char* names[] = {"v"};
        const char* values[] = {c.value};
        EXPECT_EQ(writer->startElement("e", 1, names, values, true), kResultOk);
        EXPECT_EQ(textOf(*stream), c.expected);
    }
}

TEST(FXmlWriter, WrongOrMissingEndTagWritesNothing)
{
    auto stream = newStream();
    auto writer = newWriter(stream.get(), FXmlWriter::kEscapeAttributes);
    // With nothing open there is no element to close, so the call fails without touching the
    // stream.
    EXPECT_EQ(writer->endElement("a"), kResultFalse);
    ASSERT_EQ(writer->startElement("a", 0, nullptr, nullptr, false), kResultOk);
    const int64_t written = stream->getSize();
    // The name must match the innermost open element exactly: another name, another case and a
    // longer name that starts the same are all refused.
    EXPECT_EQ(writer->endElement("b"), kResultFalse);
    EXPECT_EQ(writer->endElement("A"), kResultFalse);
    EXPECT_EQ(writer->endElement("ab"), kResultFalse);
    EXPECT_EQ(stream->getSize(), written);
    // The refused end tags left a on the stack, so the right one still succeeds afterwards.
    EXPECT_EQ(writer->getDepth(), 1);
    EXPECT_EQ(writer->endElement("a"), kResultOk);
}

TEST(FXmlWriter, CharactersWithZeroLengthFailEmptyTextWritesNothingAndTextIsEscaped)
{
    auto stream = newStream();
    auto writer = newWriter(stream.get(), FXmlWriter::kEscapeAttributes);
    // The terminator ends the text before the stated length of 3, so this counts as empty text,
    // which succeeds without output.
    EXPECT_EQ(writer->characters("", 3), kResultOk);
    // Only empty lines come out of this split, and empty lines are not written.
    EXPECT_EQ(writer->characters("\n\n", 2), kResultOk);
    // A length of 0 is an error even when the pointer leads to real text.
    EXPECT_EQ(writer->characters("text", 0), kResultFalse);
    EXPECT_EQ(stream->getSize(), 0);
    EXPECT_EQ(writer->characters("<raw>&", 6), kResultOk);
    EXPECT_EQ(textOf(*stream), "&lt;raw&gt;&amp;\r\n");
}

TEST(FXmlWriter, WithoutAStreamEveryLineFails)
{
    auto writer = newWriter(nullptr, FXmlWriter::kEscapeAttributes);
    EXPECT_FALSE(writer->writeLine("x", 0));
    // An empty line needs no stream, so it succeeds where "x" fails, whatever its indentation.
    EXPECT_TRUE(writer->writeLine("", 3));
    EXPECT_EQ(writer->startElement("a", 0, nullptr, nullptr, false), kResultFalse);
    EXPECT_EQ(writer->getDepth(), 1); // pushed although not written

    auto notAStream = IPtr<FXmlWriter>::adopt(new FXmlWriter);
    // Setting an object that is no stream still answers kResultOk; only getStream shows that the
    // writer has none.
    EXPECT_EQ(writer->setStream(static_cast<CmObject*>(notAStream.get())), kResultOk);
    EXPECT_EQ(writer->getStream(), nullptr);
    auto stream = newStream();
    EXPECT_EQ(writer->setStream(static_cast<CmObject*>(stream.get())), kResultOk);
    EXPECT_EQ(writer->getStream(), stream.get());
    // The element opened while no stream was set is still on the stack, so it can be closed. Only
    // the end tag reaches the stream, since the failed start tag is not written later.
    EXPECT_EQ(writer->endElement("a"), kResultOk);
    EXPECT_EQ(textOf(*stream), "</a>\r\n");
}

// The writer may hold the only reference to its stream: setting that stream again must not free
// it first.
TEST(FXmlWriter, SettingItsStreamAgainKeepsIt)
{
    // The temporary pointer dies at the end of this statement and leaves the writer as the only
    // owner, which the count of 1 below confirms.
    auto writer = newWriter(newStream().get(), FXmlWriter::kEscapeAttributes);
    FStream* stream = writer->getStream();
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->getRefCount(), 1);
    EXPECT_EQ(writer->setStream(static_cast<CmObject*>(stream)), kResultOk);
    ASSERT_EQ(writer->getStream(), stream);
    // Still 1: the old reference was given up once and the new one taken once, so the stream is
    // neither freed nor leaked.
    EXPECT_EQ(stream->getRefCount(), 1);
    EXPECT_EQ(writer->startElement("a", 0, nullptr, nullptr, true), kResultOk);
    EXPECT_EQ(textOf(*static_cast<FMemoryStream*>(stream)), "<a/>\r\n");
}

// A memory stream that counts its writes and takes at most `room` bytes in all.
class ShortCountingStream : public FMemoryStream
{
public:
    explicit ShortCountingStream(int64_t room) : room_(room) {}
    // Counts every call, even one that gets no room. With 6 bytes of room a write of 8 stores 6
    // and returns 6, and the next one returns 0.
    int64_t writeRaw(const void* buffer, int64_t size) override
    {
        ++writes;
        const int64_t taken = size < room_ ? size : room_;
        room_ -= taken;
        return FMemoryStream::writeRaw(buffer, taken);
    }
    int32_t writes = 0;

private:
    // The bytes still to be taken, reduced by each write and never below zero when it starts at
    // zero or more.
    int64_t room_;
};

TEST(FXmlWriter, EachLineIsOneStreamWriteWithItsIndentation)
{
    // A megabyte of room is far more than the test writes, so only the counting matters here.
    auto stream = IPtr<ShortCountingStream>::adopt(new ShortCountingStream(1 << 20));
    auto writer = IPtr<FXmlWriter>::adopt(new FXmlWriter(stream.get(), FXmlWriter::kEscapeAttributes));
    for (const char* name : {"a", "b", "c", "d"})
        ASSERT_EQ(writer->startElement(name, 0, nullptr, nullptr, false), kResultOk);
    EXPECT_EQ(writer->characters("x\ny", 3), kResultOk);
    for (const char* name : {"d", "c", "b", "a"})
        ASSERT_EQ(writer->endElement(name), kResultOk);
    // Four start tags, two text lines and four end tags make 10. Writing the tabs or the line
    // break separately would raise the count.
    EXPECT_EQ(stream->writes, 10);
    EXPECT_EQ(textOf(*stream), "<a>\r\n\t<b>\r\n\t\t<c>\r\n\t\t\t<d>\r\n\t\t\t\tx\r\n\t\t\t\ty\r\n"
                               "\t\t\t</d>\r\n\t\t</c>\r\n\t</b>\r\n</a>\r\n");
}

TEST(FXmlWriter, ALineNotTakenWholeFailsUpToItsLastByte)
{
    // "\t\t<e/>\r\n" is 8 bytes: a stream taking fewer fails the line, wherever it stops.
    for (int64_t room : {0, 1, 2, 6, 7, 8}) {
        auto stream = IPtr<ShortCountingStream>::adopt(new ShortCountingStream(room));
        auto writer = IPtr<FXmlWriter>::adopt(new FXmlWriter(stream.get(), FXmlWriter::kEscapeAttributes));
        // Room 2 stops after the tabs, 6 after the tag and 7 between "\r" and "\n". Only 8 takes
        // the whole line.
        EXPECT_EQ(writer->writeLine("<e/>", 2), room == 8) << room;
    }
}

// Text whose lines do not all reach the stream answers false, as start and end tags do: the
// caller is not told that text went out which did not.
TEST(FXmlWriter, TextThatCannotBeWrittenWholeFails)
{
    // "one\r\n" takes 5 bytes, "two\r\n" 5 more.
    for (int64_t room : {0, 4, 5, 9, 10}) {
        auto stream = IPtr<ShortCountingStream>::adopt(new ShortCountingStream(room));
        auto writer = IPtr<FXmlWriter>::adopt(new FXmlWriter(stream.get(), FXmlWriter::kEscapeAttributes));
        // With room 5 the first line goes out whole and the second not at all, and with 9 only the
        // last "\n" is missing. Both still fail.
        EXPECT_EQ(writer->characters("one\ntwo", 7), room == 10 ? kResultOk : kResultFalse) << room;
    }
    auto writer = newWriter(nullptr, FXmlWriter::kEscapeAttributes);
    EXPECT_EQ(writer->characters("text", 4), kResultFalse);
    EXPECT_EQ(writer->characters("", 1), kResultOk);
}

TEST(FXmlWriter, CloneSharesTheStreamAndCopiesTheOpenElements)
{
    auto stream = newStream();
    // The counts below are compared with this starting value, so the test does not depend on how
    // many references the stream begins with.
    const int32_t count = stream->getRefCount();
    auto writer = newWriter(stream.get(), FXmlWriter::kEscapeAttributes);
    ASSERT_EQ(writer->startElement("a", 0, nullptr, nullptr, false), kResultOk);
    // The clone arrives with a reference of its own, which adopt takes over without adding
    // another.
    auto copy = IPtr<FXmlWriter>::adopt(static_cast<FXmlWriter*>(writer->clone()));
    EXPECT_EQ(stream->getRefCount(), count + 2);
    EXPECT_EQ(copy->getDepth(), 1);
    EXPECT_EQ(copy->endElement("a"), kResultOk);
    // The copy closed its own a, while the original still has it open: the stacks are separate
    // although both write to the same stream.
    EXPECT_EQ(writer->getDepth(), 1);
    writer = nullptr;
    EXPECT_EQ(stream->getRefCount(), count + 1);
    copy = nullptr;
    EXPECT_EQ(stream->getRefCount(), count);
}

TEST(FXmlWriter, RegistryMakesTheWriterByItsInterfaceId)
{
    FUnknown* made = ClassFactory::instance()->createInstance(IXmlWriter::iid().data());
    ASSERT_NE(made, nullptr);
    auto* writer = static_cast<IXmlWriter*>(made);
    auto stream = newStream();
    EXPECT_EQ(writer->setStream(static_cast<CmObject*>(stream.get())), kResultOk);
    const char* names[] = {"v"};
    const char* values[] = {"<"};
    // No options were passed, yet "<" comes out as &lt;, so a writer made by the registry escapes
    // attribute values by default.
    EXPECT_EQ(writer->startElement("e", 1, names, values, true), kResultOk);
    EXPECT_EQ(textOf(*stream), "<e v=\"&lt;\"/>\r\n");
    void* again = nullptr;
    EXPECT_EQ(made->queryInterface(IXmlWriter::iid().data(), &again), kResultOk);
    EXPECT_EQ(again, made);
    // One release is for createInstance and one for the successful queryInterface.
    made->release();
    made->release();
}

TEST(XmlStreamWriter, DeclarationElementsAndCommentsAreLaidOut)
{
    auto stream = newStream();
    {
        XmlStreamWriter writer(stream->getIBStream());
        // With true the output starts with a UTF-8 byte order mark and the declaration names the
        // encoding. With false both are left out.
        writer.writeDeclaration(true);
        // The second argument decides whether the element stays open: 0 leaves it open for
        // children, 1 closes it at once as "<empty/>".
        writer.startElement("vst-xml", 0);
        writer.beginStartTag("file");
        writer.addAttribute("name", "a&b");
        writer.addAttribute("title", u"\u00e4<");
        writer.addAttribute("start", int64_t(-5));
        // The largest unsigned 64-bit value shows that the unsigned overload is used; treated as
        // signed it would read -1.
        writer.addAttribute("end", uint64_t(18446744073709551615u));
        writer.addAttribute("tempo", 1.5);
        writer.endStartTag(0);
        // Comments start at the beginning of the line whatever the depth, while the end tag after
        // it is indented again.
        writer.writeComment("note");
        writer.endElement("file", false);
        writer.startElement("empty", 1);
        writer.endElement("vst-xml", false);
    }
    EXPECT_EQ(textOf(*stream), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                               "<vst-xml>\r\n"
                               "\t<file name=\"a&amp;b\" title=\"\xC3\xA4&lt;\" start=\"-5\" "
                               "end=\"18446744073709551615\" tempo=\"1.5\">\r\n"
                               "<!-- note -->\r\n"
                               "\t</file>\r\n"
                               "\t<empty/>\r\n"
                               "</vst-xml>\r\n");
}

TEST(XmlStreamWriter, AttributeValuesReadBackThroughAConformingReader)
{
    // These values hold what a reader could change: raw line breaks and tabs in an attribute are
    // read as blanks, so they only survive when written as references.
    const char* const values[] = {"1$ ^`", "a\nb\rc\td", "\xC3\xA4\xE2\x82\xAC", "&<>\"'"};
    for (const bool wide : {false, true}) {
        for (const char* value : values) {
            String expected;
            expected.assignUtf8(value);
            // The wide form serves twice, as the input of the wide overload and as the value that
            // both overloads must read back to.
            expected.toWideString();
            auto stream = newStream();
            {
                XmlStreamWriter writer(stream->getIBStream());
                writer.writeDeclaration(true);
                writer.beginStartTag("a");
                if (wide)
                    writer.addAttribute("v", expected.text16());
                else
                    writer.addAttribute("v", value);
                writer.endStartTag(1);
            }
            stream->rewind();
            auto document = IPtr<Xml::Document>::adopt(new Xml::Document);
            ASSERT_TRUE(document->load(stream->getIBStream())) << textOf(*stream);
            const Xml::Attribute* attribute = document->getRoot()->findAttribute(ConstString("v"));
            ASSERT_NE(attribute, nullptr);
            EXPECT_EQ(attribute->getValue().compare(expected), 0) << textOf(*stream) << " wide " << wide;
        }
    }
}

// A comment may hold no "--" and no control character but tab and the line breaks: whatever
// the text, the comment reads back through a conforming reader.
TEST(XmlStreamWriter, CommentsOfAnyTextReadBackThroughAConformingReader)
{
    struct Case
    {
        const char* text;
        const char* written;
    };
    // Each hyphen that follows another gets a blank before it, so "x---" becomes "x- - -". The
    // blank in front of "-->" keeps a final hyphen apart from the end mark. A forbidden control
    // character becomes "?", and a tab stays.
    const Case cases[] = {
        {"a--b", "<!-- a- -b -->"},
        {"x---", "<!-- x- - - -->"},
        {"bell\x07 tab\t", "<!-- bell? tab\t -->"},
        {"plain - text -", "<!-- plain - text - -->"},
    };
    for (const bool wide : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.written);
            String text;
            text.assignUtf8(c.text);
            auto stream = newStream();
            {
                XmlStreamWriter writer(stream->getIBStream());
                writer.writeDeclaration(true);
                writer.startElement("a", 0);
                if (wide)
                    writer.writeComment(text.text16());
                else
                    writer.writeComment(c.text);
                writer.endElement("a", false);
            }
            // The exact text is checked besides the reload, since a comment with changed words
            // would still load.
            EXPECT_NE(textOf(*stream).find(std::string(c.written) + "\r\n"), std::string::npos) << textOf(*stream);
            stream->rewind();
            auto document = IPtr<Xml::Document>::adopt(new Xml::Document);
            EXPECT_TRUE(document->load(stream->getIBStream())) << textOf(*stream) << " wide " << wide;
        }
    }
}

TEST(XmlStreamWriter, PlainDeclarationAndSpaceIndentation)
{
    auto stream = newStream();
    XmlStreamWriter writer(stream->getIBStream());
    writer.setUseSpaces(true);
    writer.writeDeclaration(false);
    writer.startElement("a", 0);
    writer.startElement("b", 1);
    writer.endElement("a", false);
    // Each level is three blanks instead of one tab, and b sits one level deep.
    EXPECT_EQ(textOf(*stream), "<?xml version=\"1.0\"?>\r\n<a>\r\n   <b/>\r\n</a>\r\n");
}

TEST(XmlStreamWriter, InlineElementStaysOnOneLine)
{
    auto stream = newStream();
    XmlStreamWriter writer(stream->getIBStream());
    writer.startElement("outer", 0);
    // Must come before the start tag, because inline mode keeps that tag from ending its line. The
    // tag is still indented by its depth.
    writer.setInline(true);
    writer.startElement("start", 0);
    writer.writeNumber(int64_t(42));
    // With true the end tag follows the number directly, without indentation, and ends the line.
    // It also switches inline mode off, as the next check shows.
    writer.endElement("start", true);
    EXPECT_FALSE(writer.isInline());
    EXPECT_EQ(textOf(*stream), "<outer>\r\n\t<start>42</start>\r\n");
}

TEST(XmlStreamWriter, NumbersUseTheShortestForm)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{1.5, "1.5"}, {100.0, "100"}, {-0.25, "-0.25"}, {1e21, "1000000000000000000000"}, {0.5, "0.5"}};
    // 1e21 is written with all its 22 digits rather than with an exponent, and 100.0 loses its
    // empty fraction.
    for (const auto& c : cases) {
        auto stream = newStream();
        XmlStreamWriter writer(stream->getIBStream());
        writer.writeNumber(c.value);
        // A number brings neither indentation nor a line break, and it reaches the stream while
        // the writer is still alive.
        EXPECT_EQ(textOf(*stream), c.text);
    }
}

TEST(XmlStreamWriter, TextIsEscapedWithTheMarkupEntities)
{
    auto stream = newStream();
    XmlStreamWriter writer(stream->getIBStream());
    writer.writeText("a<b>&\"'$");
    // The wide text is converted to UTF-8 and goes on in the same line; the only line break comes
    // from writeNewLine. Apostrophe and dollar sign stay as they are, while the double quote
    // becomes &quot;.
    writer.writeText(u"\u00e4&");
    writer.writeNewLine();
    EXPECT_EQ(textOf(*stream), "a&lt;b&gt;&amp;&quot;'$\xC3\xA4&amp;\r\n");
}

TEST(XmlStreamWriter, AppendTextHandlesNullAndEmpty)
{
    auto stream = newStream();
    XmlStreamWriter writer(stream->getIBStream());
    EXPECT_TRUE(writer.appendText(nullptr, false));
    // Null text fails only with true as the second argument, whereas empty text succeeds with it.
    EXPECT_FALSE(writer.appendText(nullptr, true));
    EXPECT_TRUE(writer.appendText(u"", true));
    EXPECT_TRUE(writer.appendText(u"x<", false));
    // Writes the collected text as one line, indented by the given depth of 1. The "<" appended
    // with false comes out unescaped.
    writer.flushLine(1);
    EXPECT_EQ(textOf(*stream), "\tx<\r\n");
}

TEST(XmlStreamWriter, Utf16CommentIsConvertedWithoutEscaping)
{
    auto stream = newStream();
    XmlStreamWriter writer(stream->getIBStream());
    writer.startElement("a", 0);
    writer.startElement("b", 0);
    // Although two elements are open, the comment starts without tabs. The text becomes UTF-8, but
    // "&" and "<" stay, since a reader does not resolve references inside a comment.
    writer.writeComment(u"\u00e4 & <");
    EXPECT_EQ(textOf(*stream), "<a>\r\n\t<b>\r\n<!-- \xC3\xA4 & < -->\r\n");
}

} // namespace
} // namespace vorn
