// Tests of the text editor's buffer and value without a window: encoding detection, the file
// form with CR LF line ends, previews, visible text, the attribute and archive forms (with the
// legacy 8-bit record), and the value's text, appending and catalogue entry.
#include "gui/controls/utexteditorview.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {

namespace {

// Stores the bytes as they are and adds no terminator. The append test relies on that: it needs a
// buffer whose last byte is text.
IPtr<UTextEditorBuffer> narrowBuffer(const std::string& bytes)
{
    IPtr<UTextEditorBuffer> buffer = IPtr<UTextEditorBuffer>::adopt(new UTextEditorBuffer(false));
    buffer->putData(bytes.data(), uint32_t(bytes.size()));
    return buffer;
}

// Adds the text one 16-bit unit at a time, again without a terminator.
IPtr<UTextEditorBuffer> wideBuffer(const std::u16string& text)
{
    IPtr<UTextEditorBuffer> buffer = IPtr<UTextEditorBuffer>::adopt(new UTextEditorBuffer(true));
    for (char16_t c : text)
        buffer->putChar16(c);
    return buffer;
}

// Only for a wide buffer, as the bytes are read as 16-bit units. The length comes from
// textLength(), which leaves out a terminator, so the data need not end in one.
std::u16string wideTextOf(const UTextEditorBuffer& buffer)
{
    return std::u16string(reinterpret_cast<const char16_t*>(buffer.getData()), size_t(buffer.textLength()));
}

// The seek to the end yields the size. The read leaves the position at the end again, so a test
// that goes on reading the stream must seek back to the start first.
std::string streamBytes(FMemoryStream& stream)
{
    const int64_t size = stream.seek(0, FStreamer::kSeekEnd);
    std::string bytes(size_t(size), '\0');
    stream.seek(0, FStreamer::kSeekSet);
    stream.readRaw(bytes.data(), size);
    return bytes;
}

// An archive context whose class version the test sets.
class VersionedContext : public CmStreamContext
{
public:
    // The version has to be set before a record is read, because readBinary picks the layout by
    // it: 0 for the old 8-bit record, 1 for the current one.
    VersionedContext(FStream& stream, int32_t mode, int16_t version) : CmStreamContext(stream, mode)
    {
        setVersion(version);
    }
    // Objects and classes are refused in both directions, so these records have to get by with
    // plain data and attributes.
    CmObject* readObject(const char*, bool) override { return nullptr; }
    bool writeObject(const CmObject*, bool) override { return false; }
    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass(int32_t&, int16_t&) override { return nullptr; }
};

TEST(UTextEditorBuffer, EncodingDetectionByMarkAndMarker)
{
    std::string padded(130, ' ');
    const struct
    {
        // A mark with no text behind it stays 8-bit, and the marker is found in capitals too. At
        // offset 100 it ends at 116 and is seen; at offset 128 it lies beyond the part that is
        // searched. The literal with the mark is split before "caf" because those letters are hex
        // digits and would be taken into the last escape.
        std::string bytes;
        bool wide;
        // Compared for the wide cases only; the 8-bit cases are checked against their input bytes.
        std::u16string text;
    } cases[] = {
        {"\xEF\xBB\xBF", false, u""},
        {"\xEF\xBB\xBF" "caf\xC3\xA9", true, u"caf\u00E9"},
        {"<?xml ENCODING=\"UTF-8\"?>\xC3\xA9", true, u"<?xml ENCODING=\"UTF-8\"?>\u00E9"},
        {padded.substr(0, 100) + "encoding=\"utf-8\"", true, std::u16string(100, u' ') + u"encoding=\"utf-8\""},
        {padded.substr(0, 128) + "encoding=\"utf-8\"", false, u""},
        {"plain caf\xE9", false, u""},
    };
    for (const auto& c : cases) {
        IPtr<UTextEditorBuffer> buffer = narrowBuffer(c.bytes);
        buffer->detectEncoding();
        EXPECT_EQ(buffer->isWide(), c.wide) << c.bytes;
        if (c.wide)
            EXPECT_EQ(wideTextOf(*buffer), c.text);
        else
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->getData()), buffer->getFill()), c.bytes)
                << "an 8-bit text keeps its bytes";
    }
}

TEST(UTextEditorBuffer, WideBufferIsNeverDetectedAgain)
{
    // The text starts with the three characters whose codes equal the bytes of the UTF-8 mark and
    // also contains the marker. Either would trigger a conversion in an 8-bit buffer, but a wide
    // one must ignore both.
    IPtr<UTextEditorBuffer> buffer = wideBuffer(u"\u00EF\u00BB\u00BF encoding=\"utf-8\"");
    const std::u16string before = wideTextOf(*buffer);
    buffer->detectEncoding();
    EXPECT_TRUE(buffer->isWide());
    EXPECT_EQ(wideTextOf(*buffer), before);
}

TEST(UTextEditorBuffer, WriteToTurnsLineFeedsIntoCrLfAndDropsCarriageReturns)
{
    // Both carriage returns go, the one before a line feed and the lone one between b and c, and
    // each line feed then gets a new one. That is why b and c end up side by side.
    IPtr<UTextEditorBuffer> wide = wideBuffer(u"a\r\nb\rc\n");
    IPtr<FMemoryStream> out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    ASSERT_TRUE(wide->writeTo(*out, false));
    EXPECT_EQ(streamBytes(*out), std::string("a\r\nbc\r\n")) << "UTF-8, without terminator";

    IPtr<UTextEditorBuffer> narrow = narrowBuffer("a\nb");
    IPtr<FMemoryStream> same = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    ASSERT_TRUE(narrow->writeTo(*same, false));
    // The explicit length of 5 covers a, CR, LF, b and the zero byte. Without it the string would
    // stop at the zero and the terminator would go unchecked.
    EXPECT_EQ(streamBytes(*same), std::string("a\r\nb\0", 5)) << "the same width keeps the terminator";

    IPtr<UTextEditorBuffer> accented = narrowBuffer("\xE9\n");
    IPtr<FMemoryStream> widened = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    ASSERT_TRUE(accented->writeTo(*widened, true));
    // Three characters of two bytes each, low byte first, with no terminator. The expected first
    // character requires a system code page in which byte E9 is U+00E9.
    EXPECT_EQ(streamBytes(*widened), std::string("\xE9\0\r\0\n\0", 6)) << "UTF-16 from the system code page";
}

TEST(UTextEditorBuffer, PreviewFlattensAndTrims)
{
    const struct
    {
        // In the first row the outer blanks and the line feed are trimmed and the inner tab
        // becomes a space. A text of line feeds alone has nothing left, so the result is false
        // just as for an empty one.
        std::u16string text;
        // The largest number of characters in the preview: 3 cuts "abcdef" to "abc".
        int32_t n;
        bool result;
        std::u16string preview;
    } cases[] = {
        {u"  first\tsecond\n", 100, true, u"first second"},
        {u"\n\n", 100, false, u""},
        {u"abcdef", 3, true, u"abc"},
        {u"", 10, false, u""},
    };
    for (const auto& c : cases) {
        IPtr<UTextEditorBuffer> buffer = wideBuffer(c.text);
        String preview;
        EXPECT_EQ(buffer->getPreview(preview, c.n), c.result);
        EXPECT_EQ(std::u16string(preview.text16()), c.preview);
    }
    IPtr<UTextEditorBuffer> narrow = narrowBuffer(" x\ty ");
    String preview;
    ASSERT_TRUE(narrow->getPreview(preview, 10));
    EXPECT_EQ(std::string(preview.text8()), "x y");
}

TEST(UTextEditorBuffer, PreviewOfANegativeCountIsEmpty)
{
    for (const IPtr<UTextEditorBuffer>& buffer : {wideBuffer(u"abc"), narrowBuffer("abc")}) {
        // The string starts out filled, so a call that returned false without clearing it would be
        // caught.
        String preview(u"earlier text");
        EXPECT_FALSE(buffer->getPreview(preview, -1)) << "wide " << buffer->isWide();
        EXPECT_TRUE(preview.isEmpty()) << "wide " << buffer->isWide() << ": the earlier text is not the preview";
    }
}

TEST(UTextEditorBuffer, VisibleTextNeedsALetterOrADigit)
{
    EXPECT_FALSE(wideBuffer(u"  ...!? \n")->hasVisibleText());
    EXPECT_TRUE(wideBuffer(u"  ...7")->hasVisibleText());
    EXPECT_TRUE(wideBuffer(u"\u00E9")->hasVisibleText());
    EXPECT_FALSE(narrowBuffer("-- ;")->hasVisibleText());
    EXPECT_TRUE(narrowBuffer("-- x")->hasVisibleText());
    IPtr<UTextEditorBuffer> oneByte = IPtr<UTextEditorBuffer>::adopt(new UTextEditorBuffer(true));
    // One byte is half a 16-bit character. The check has to count whole characters, or it would
    // read beyond the used bytes.
    oneByte->put('a');
    EXPECT_FALSE(oneByte->hasVisibleText()) << "a 16-bit buffer of one byte holds no character";
}

TEST(UTextEditorBuffer, StoreThenRestoreKeepsTextWidthAndCursor)
{
    for (bool wide : {true, false}) {
        IPtr<UTextEditorBuffer> source = wide ? wideBuffer(u"notes \u20AC") : narrowBuffer("notes \x80");
        source->setCursor(4);
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(source->store(*attributes));
        // The target starts in the other width, so the test passes only if restore takes the width
        // from the attributes.
        IPtr<UTextEditorBuffer> target = IPtr<UTextEditorBuffer>::adopt(new UTextEditorBuffer(!wide));
        ASSERT_TRUE(target->restore(*attributes));
        EXPECT_EQ(target->isWide(), wide);
        EXPECT_EQ(target->getCursor(), 4);
        EXPECT_EQ(target->getFill(), source->getFill());
        EXPECT_EQ(std::memcmp(target->getData(), source->getData(), source->getFill()), 0);
    }
}

TEST(UTextEditorBuffer, LegacyBinaryAttributeIsSystemCodePageText)
{
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    // Both attributes are present with different texts, which shows that the binary one wins. Its
    // four bytes have no terminator and become a wide text, with E9 read through the system code
    // page.
    attributes->setBinary(ConstString("Data"), "caf\xE9", 4, true);
    attributes->setString16(ConstString("Text"), u"ignored", true);
    IPtr<UTextEditorBuffer> buffer = IPtr<UTextEditorBuffer>::adopt(new UTextEditorBuffer(false));
    ASSERT_TRUE(buffer->restore(*attributes));
    EXPECT_TRUE(buffer->isWide());
    EXPECT_EQ(wideTextOf(*buffer), u"caf\u00E9");
}

TEST(UTextEditorBuffer, CurrentBinaryRecordRoundTrips)
{
    IPtr<UTextEditorBuffer> source = wideBuffer(u"line one\nline two");
    // Position 9 is the start of the second line: eight characters of "line one" and the line
    // feed.
    source->setCursor(9);
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        // The inner scope ends the writing context before the stream is examined and rewound for
        // reading.
        VersionedContext writing(*stream, CmStreamContext::kWriting, 1);
        ASSERT_TRUE(source->writeBinary(writing));
    }
    const std::string bytes = streamBytes(*stream);
    // Five integers of four bytes make 20. The check stops the test here if the record is shorter,
    // before the substring is compared.
    ASSERT_GE(bytes.size(), 20u);
    EXPECT_EQ(bytes.substr(0, 20), std::string(20, '\0')) << "five zero integers lead the record";
    stream->seek(0, FStreamer::kSeekSet);
    IPtr<UTextEditorBuffer> target = IPtr<UTextEditorBuffer>::adopt(new UTextEditorBuffer(false));
    VersionedContext reading(*stream, CmStreamContext::kReading, 1);
    ASSERT_TRUE(target->readBinary(reading));
    EXPECT_TRUE(target->isWide());
    EXPECT_EQ(wideTextOf(*target), u"line one\nline two");
    EXPECT_EQ(target->getCursor(), 9);
}

TEST(UTextEditorBuffer, UnreadableAttributeTreeKeepsTheTextAndCountsAsRead)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    for (int i = 0; i < 5; ++i)
        stream->writeInt32(0);
    // The leading integers are complete, but these three bytes form no attribute tree. The read
    // must still report success and leave "kept" in the buffer.
    stream->writeRaw("\xFF\xFF\xFF", 3);
    stream->seek(0, FStreamer::kSeekSet);
    IPtr<UTextEditorBuffer> buffer = wideBuffer(u"kept");
    VersionedContext reading(*stream, CmStreamContext::kReading, 1);
    EXPECT_TRUE(buffer->readBinary(reading));
    EXPECT_EQ(wideTextOf(*buffer), u"kept");

    IPtr<FMemoryStream> shortStream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // Only 4 of the 20 leading bytes are there. This counts as a failed read, unlike the damaged
    // tree above.
    shortStream->writeInt32(0);
    shortStream->seek(0, FStreamer::kSeekSet);
    VersionedContext truncated(*shortStream, CmStreamContext::kReading, 1);
    EXPECT_FALSE(buffer->readBinary(truncated)) << "a record cut inside its leading integers";
}

TEST(UTextEditorBuffer, VersionZeroRecordLoadsAsWideText)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    const char text[] = "na\xEFve";
    // The old record has two sizes, the 8-bit text, the cursor and two more integers. The sizes
    // count the five characters only, without the terminator that the array holds.
    stream->writeInt32u(5);
    stream->writeInt32u(5);
    stream->writeRaw(text, 5);
    stream->writeInt32(3);
    // This value and the next one follow the cursor. They differ from it, so a cursor taken from
    // the wrong place would not come out as 3.
    stream->writeInt32(77);
    stream->writeInt32(78);
    stream->seek(0, FStreamer::kSeekSet);
    IPtr<UTextEditorBuffer> buffer = IPtr<UTextEditorBuffer>::adopt(new UTextEditorBuffer(false));
    VersionedContext reading(*stream, CmStreamContext::kReading, 0);
    ASSERT_TRUE(buffer->readBinary(reading));
    EXPECT_TRUE(buffer->isWide());
    EXPECT_EQ(wideTextOf(*buffer), u"na\u00EFve");
    EXPECT_EQ(buffer->getCursor(), 3);

    IPtr<FMemoryStream> cut = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    cut->writeInt32u(5);
    cut->writeInt32u(5);
    // The record ends right after the text. A complete text is not enough, as the read must fail
    // when the cursor cannot be read.
    cut->writeRaw(text, 5);
    cut->seek(0, FStreamer::kSeekSet);
    VersionedContext cutReading(*cut, CmStreamContext::kReading, 0);
    EXPECT_FALSE(buffer->readBinary(cutReading)) << "the cursor is missing";
}

TEST(UTextEditorBuffer, CopyKeepsTextAndCursorButNoView)
{
    IPtr<UTextEditorBuffer> source = wideBuffer(u"abc");
    source->setCursor(2);
    // The clone comes back with a reference that the pointer adopts. Unlike the clone of a value,
    // it holds a text of its own.
    IPtr<UTextEditorBuffer> copy = IPtr<UTextEditorBuffer>::adopt(static_cast<UTextEditorBuffer*>(source->clone()));
    EXPECT_EQ(wideTextOf(*copy), u"abc");
    EXPECT_EQ(copy->getCursor(), 2);
    EXPECT_TRUE(copy->isTypeOf("CmBuffer", true));
    EXPECT_EQ(copy->getEditorView(), nullptr);
}

TEST(UTextEditorValue, FromStringAndToString)
{
    // Given no buffer, the value provides one itself, so getBuffer() can be used right after the
    // text is set.
    IPtr<UTextEditorValue> value = IPtr<UTextEditorValue>::adopt(new UTextEditorValue(nullptr));
    value->fromString(u"hello");
    UTextEditorBuffer* buffer = value->getBuffer();
    EXPECT_TRUE(buffer->isWide());
    // Five letters and the terminator make six units of two bytes, which is 12.
    EXPECT_EQ(buffer->getFill(), 12u) << "the used size counts the terminator";
    String text;
    value->toString(text);
    EXPECT_EQ(std::u16string(text.text16()), u"hello");
}

TEST(UTextEditorValue, AppendTextReplacesTheTerminatorInEitherWidth)
{
    IPtr<UTextEditorValue> value = IPtr<UTextEditorValue>::adopt(new UTextEditorValue(nullptr));
    value->fromString(u"one");
    // The terminator after "one" must go before the addition is written. If it stayed, the text
    // would end there and " two" would be lost to toString.
    value->appendText(u" two", false);
    String text;
    value->toString(text);
    EXPECT_EQ(std::u16string(text.text16()), u"one two");

    IPtr<UTextEditorBuffer> narrow = narrowBuffer("ab");
    // This buffer ends in "b" and not in a terminator, so dropping the last byte unseen would eat
    // text. The result is a, b, the two UTF-8 bytes of U+00E9 and a new terminator: 5 bytes.
    IPtr<UTextEditorValue> narrowValue = IPtr<UTextEditorValue>::adopt(new UTextEditorValue(narrow));
    narrowValue->appendText(u"\u00E9", false);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(narrow->getData()), narrow->getFill()),
              std::string("ab\xC3\xA9\0", 5))
        << "no terminator to drop: nothing of the text is lost; the addition is UTF-8";
}

TEST(UTextEditorValue, AnswersTheAppendInterfaceAndCloneSharesTheBuffer)
{
    IPtr<UTextEditorValue> value = IPtr<UTextEditorValue>::adopt(new UTextEditorValue(nullptr));
    ITextAppendTarget* target = nullptr;
    ASSERT_EQ(value->queryInterface(ITextAppendTarget::iid().data(), reinterpret_cast<void**>(&target)), kResultOk);
    target->appendText(u"via interface", false);
    // The query hands out a reference of its own, which has to be given back apart from the one
    // the value pointer holds.
    target->release();
    IPtr<UTextEditorValue> copy = IPtr<UTextEditorValue>::adopt(static_cast<UTextEditorValue*>(value->clone()));
    // Both values point to the same buffer, so a text appended through one shows in the other.
    EXPECT_EQ(copy->getBuffer(), value->getBuffer());
    String text;
    copy->toString(text);
    EXPECT_EQ(std::u16string(text.text16()), u"via interface");
}

TEST(UTextEditorValue, CatalogueMakesATextValueById)
{
    // The id is written out instead of being taken from the class, so a changed id in the
    // catalogue makes the test fail.
    const FUID id = FUID::fromInts(0x32EFCFF0, 0xC2814E9D, 0x942EECED, 0x219C4688);
    FUnknown* made = ClassFactory::instance()->createInstance(id.data());
    ASSERT_NE(made, nullptr);
    auto* value = static_cast<IValue2*>(made);
    value->fromString(u"by id");
    char16_t text[128] = {};
    value->getString(text);
    EXPECT_EQ(std::u16string(text), u"by id");
    ITextAppendTarget* target = nullptr;
    EXPECT_EQ(value->queryInterface(ITextAppendTarget::iid().data(), reinterpret_cast<void**>(&target)), kResultOk);
    // The check above does not end the test when it fails, so the pointer can still be null here,
    // and the value still gets its release below.
    if (target)
        target->release();
    value->release();
    const MetaClass* record = ClassFactory::instance()->findByName("UTextEditorBuffer");
    ASSERT_NE(record, nullptr);
    // Version 1 belongs to the current record that starts with five integers. Version 0 stands for
    // the old 8-bit layout, so this number and the choice made in readBinary have to stay in step.
    EXPECT_EQ(record->version, 1);
}

} // namespace

} // namespace vorn
