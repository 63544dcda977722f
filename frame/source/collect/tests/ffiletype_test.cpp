// Tests of file types: codes, equality, the registries, content detection and the stored forms.
#include "collect/ffiletype.h"

#include "collect/fattributes.h"
#include "collect/tests/streamprobe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vorn {
namespace {

std::u16string text(const ConstString& s) { return s.text16(); }

TEST(FFileTypeFull, BuildsCodeAndLowerCaseTexts)
{
    const FFileType type(nullptr, u"TEXT", u"TXT", u"Txt", u"Text/Plain", u"Public.Text");
    EXPECT_EQ(type.getMacType(), 0x54455854);
    EXPECT_EQ(text(type.getExtension()), u"txt");
    EXPECT_EQ(text(type.getUnixType()), u"txt");
    EXPECT_EQ(text(type.getMimeType()), u"text/plain");
    EXPECT_EQ(text(type.getUniformTypeId()), u"public.text");
    EXPECT_TRUE(type.getName().isEmpty());
    EXPECT_EQ(FFileType(nullptr, u"PDF", nullptr, nullptr, nullptr).getMacType(), 0x50444620);
    EXPECT_EQ(FFileType(nullptr, u"", nullptr, nullptr, nullptr).getMacType(), 0);

    FFileType changed;
    EXPECT_FALSE(changed.hasContent());
    changed.setExtension(ConstString(u"AIF"));
    changed.setName(ConstString(u"AIFF File"));
    EXPECT_EQ(text(changed.getExtension()), u"aif");
    EXPECT_EQ(text(changed.getName()), u"AIFF File");
    EXPECT_TRUE(changed.hasContent());
    changed.clear();
    EXPECT_FALSE(changed.hasContent());
    changed.setMacType(1);
    EXPECT_TRUE(changed.hasContent());
}

TEST(FFileTypeFull, EqualityNeedsASharedTypeText)
{
    const FFileType unixOnly(u"a", nullptr, nullptr, u"aiff", nullptr);
    const FFileType unixToo(u"b", nullptr, nullptr, u"aiff", nullptr);
    EXPECT_TRUE(unixOnly.isEqual(&unixToo));
    const FFileType named(u"Same", u"ABCD", nullptr, nullptr, nullptr);
    const FFileType namedToo(u"Same", u"ABCD", nullptr, nullptr, nullptr);
    EXPECT_FALSE(named.isEqual(&namedToo));
    const FFileType empty;
    const FFileType emptyToo;
    EXPECT_FALSE(empty.isEqual(&emptyToo));
}

const FFileType kProbeType(u"Probe File", u"PRBE", u"prbx", u"probex", u"application/x-probe");
const FFileType kOtherType(u"Other File", nullptr, u"othx", nullptr, nullptr);

int32_t lastDetectedCount = -1;

const FFileType* detectProbe(const uint8_t* bytes, int32_t count)
{
    lastDetectedCount = count;
    return count >= 4 && std::memcmp(bytes, "PRB!", 4) == 0 ? &kProbeType : nullptr;
}

void registerProbeTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    FFileType::registerType(&kProbeType);
    FFileType::registerType(&kOtherType);
    FFileType::registerDetector(&detectProbe);
}

TEST(FFileTypeFull, FindsRegisteredTypesByAnyTypeText)
{
    registerProbeTypes();
    EXPECT_EQ(FFileType::findByExtension(ConstString(u"PRBX")), &kProbeType);
    EXPECT_EQ(FFileType::findByExtension(ConstString(u"probex")), &kProbeType);
    EXPECT_EQ(FFileType::findByExtension(ConstString(u"Application/X-Probe")), &kProbeType);
    EXPECT_EQ(FFileType::findByExtension(ConstString(u"othx")), &kOtherType);
    EXPECT_EQ(FFileType::findByExtension(ConstString(u"nothing-like-it")), nullptr);
    EXPECT_EQ(FFileType::findByExtension(ConstString(u"")), nullptr);
}

TEST(FFileTypeFull, DetectsContentFromTheFirstBytes)
{
    registerProbeTypes();
    IPtr<FMemoryStream> stream = newMemoryStream();
    stream->writeRaw("PRB!rest", 8);
    stream->rewind();
    lastDetectedCount = -1;
    EXPECT_EQ(FFileType::detectFromStream(*stream), &kProbeType);
    EXPECT_EQ(lastDetectedCount, 8);
    EXPECT_EQ(stream->tell(), 8);

    IPtr<FMemoryStream> empty = newMemoryStream();
    lastDetectedCount = -1;
    EXPECT_EQ(FFileType::detectFromStream(*empty), nullptr);
    EXPECT_EQ(lastDetectedCount, -1);

    IPtr<FMemoryStream> big = newMemoryStream();
    std::string bytes(5000, 'x');
    big->writeRaw(bytes.data(), int64_t(bytes.size()));
    big->rewind();
    EXPECT_EQ(FFileType::detectFromStream(*big), nullptr);
    EXPECT_EQ(lastDetectedCount, 1024);
}

TEST(FFileTypeFull, BinaryFormKeepsCodeExtensionsAndName)
{
    const FFileType type(u"Wave File", u"WAVE", u"wav", u"wave", u"audio/wav", u"com.microsoft.waveform-audio");
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(type.writeBinary(writer));
    }
    stream->rewind();
    FFileType back(nullptr, nullptr, nullptr, nullptr, u"keep/me");
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    ASSERT_TRUE(back.readBinary(reader));
    EXPECT_EQ(back.getMacType(), type.getMacType());
    EXPECT_EQ(text(back.getExtension()), u"wav");
    EXPECT_EQ(text(back.getUnixType()), u"wave");
    EXPECT_EQ(text(back.getName()), u"Wave File");
    EXPECT_EQ(text(back.getMimeType()), u"keep/me");
    EXPECT_TRUE(back.getUniformTypeId().isEmpty());

    IPtr<FMemoryStream> cut = newMemoryStream();
    cut->writeRaw(stream->getData(), 6);
    cut->rewind();
    PlainStreamContext shortReader(*cut, CmStreamContext::kReading);
    FFileType broken;
    EXPECT_FALSE(broken.readBinary(shortReader));
}

TEST(FFileTypeFull, AttributeFormWritesOnlyWhatIsSet)
{
    const FFileType type(u"Wave File", nullptr, u"wav", nullptr, nullptr);
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(type.store(*attributes));
    EXPECT_FALSE(attributes->hasAttribute("MacType"));
    EXPECT_FALSE(attributes->hasAttribute("UnixType"));
    FFileType back(nullptr, u"KEEP", nullptr, u"kept", nullptr);
    ASSERT_TRUE(back.restore(*attributes));
    EXPECT_EQ(text(back.getExtension()), u"wav");
    EXPECT_EQ(text(back.getUnixType()), u"kept");
    EXPECT_EQ(back.getMacType(), FFileType(nullptr, u"KEEP", nullptr, nullptr, nullptr).getMacType());
    EXPECT_EQ(text(back.getName()), u"Wave File");
}

TEST(FFileTypeFull, RecordFormCutsTextsAndTerminates)
{
    std::u16string longName(80, u'n');
    const FFileType type(longName.c_str(), u"WAVE", u"wavextra", nullptr, u"audio/wav");
    FileTypeRecord record;
    std::memset(&record, 0x7F, sizeof(record));
    type.toRecord(record);
    EXPECT_EQ(record.macType, type.getMacType());
    EXPECT_EQ(std::string(record.dosType), "wavextr");
    EXPECT_EQ(record.dosType[7], 0);
    EXPECT_EQ(std::string(record.name), std::string(63, 'n'));
    EXPECT_EQ(record.name[63], 0);

    FileTypeRecord foreign{};
    foreign.macType = 7;
    std::memcpy(foreign.dosType, "WAVXYZAB", 8); // no terminator
    std::memcpy(foreign.name, "Caf\xe9", 5);
    FFileType back(nullptr, nullptr, nullptr, u"gone", u"gone/too");
    back.fromRecord(foreign);
    EXPECT_EQ(back.getMacType(), 7);
    EXPECT_EQ(text(back.getExtension()), u"wavxyzab");
    EXPECT_EQ(text(back.getName()), u"Caf\u00e9");
    EXPECT_TRUE(back.getUnixType().isEmpty());
    EXPECT_TRUE(back.getMimeType().isEmpty());
}

TEST(FFileTypeFull, TextFileIsOneObject)
{
    const FFileType& plain = FFileType::textFile();
    EXPECT_EQ(&plain, &FFileType::textFile());
    EXPECT_EQ(text(plain.getName()), u"Text File");
    EXPECT_EQ(plain.getMacType(), 0x54455854);
    EXPECT_EQ(text(plain.getMimeType()), u"text/plain");
}

} // namespace
} // namespace vorn
