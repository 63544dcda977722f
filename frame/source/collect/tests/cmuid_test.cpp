// Tests of CmUID: equality, the attribute and archive text forms and their round trips.
#include "collect/cmuid.h"

#include "attributetest.h"
#include "base/classfactory.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using test::streamOf;
using test::TestArchive;

// Writes a 16-byte identifier as attribute text and as an archived string, and reads both back.
// The two forms order the first eight bytes differently, so their texts cannot be exchanged.
// Attribute text is strict: a malformed one fails and leaves the id alone. Archive text is
// lenient: whole pairs are taken as far as they go and the read succeeds, which readArchive makes
// visible by filling the id with 0xEE beforehand.
IPtr<CmUID> example() { return IPtr<CmUID>::adopt(new CmUID(0x14960B00, 0xA15411D5, 0xBECC00A0, 0xC9A636BC)); }

// The id after reading an archived string of the text into a CmUID holding all 0xEE bytes.
std::vector<uint8_t> readArchive(const std::string& text)
{
    IPtr<FMemoryStream> stream = streamOf({});
    {
        // The writer's block ends before the stream is rewound for the reader.
        TestArchive writer(*stream, CmStreamContext::kWriting);
        EXPECT_TRUE(writeArchivedString(writer.getStreamer(), ConstString(text.c_str())));
    }
    stream->rewind();
    TestArchive reader(*stream, CmStreamContext::kReading);
    uint8_t fill[16];
    for (uint8_t& b : fill)
        b = 0xEE;
    auto id = IPtr<CmUID>::adopt(new CmUID(fill));
    // Reading reports success for shortened and odd texts too, so only the bytes show what
    // happened.
    EXPECT_TRUE(id->readBinary(reader));
    // The bytes are copied out because the id is released when the function returns.
    return std::vector<uint8_t>(id->getId().data(), id->getId().data() + 16);
}

} // namespace

TEST(CmUID, BothTextFormsGiveBackTheSameBytes)
{
    auto id = example();
    String text;
    id->appendText(text);
    // The text has to be in its 8-bit form before text8 is compared.
    text.toMultiByte();
    EXPECT_STREQ(text.text8(), "14960B00A15411D5BECC00A0C9A636BC");

    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(id->store(*set));
    auto restored = IPtr<CmUID>::adopt(new CmUID);
    ASSERT_TRUE(restored->restore(*set));
    EXPECT_TRUE(restored->isEqual(id));

    IPtr<FMemoryStream> stream = streamOf({});
    {
        TestArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(id->writeBinary(writer));
    }
    const std::vector<uint8_t> bytes = test::bytesOf(*stream);
    // The archive writes the bytes in memory order: 14960B00 becomes 000B9614 and A15411D5 becomes
    // 54A1D511, while the last eight bytes look the same in both forms.
    const std::string archived = "000B961454A1D511BECC00A0C9A636BC";
    // Four bytes stand before the 32 digits and one after them, 37 in all.
    ASSERT_EQ(bytes.size(), 4 + archived.size() + 1);
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.end() - 1), archived);
    stream->rewind();
    TestArchive reader(*stream, CmStreamContext::kReading);
    auto read = IPtr<CmUID>::adopt(new CmUID);
    ASSERT_TRUE(read->readBinary(reader));
    EXPECT_TRUE(read->isEqual(id));
}

TEST(CmUID, ArchiveTextReadsWholePairsAndCountsOtherCharactersAsZero)
{
    const std::vector<uint8_t> example = {0x00, 0x0B, 0x96, 0x14, 0x54, 0xA1, 0xD5, 0x11,
                                          0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0xBC};
    std::vector<uint8_t> shortened = example;
    // Thirty digits make fifteen pairs, so the last byte is not written and keeps its fill.
    shortened[15] = 0xEE;
    std::vector<uint8_t> zeroed = example;
    zeroed[0] = 0x00;
    zeroed[1] = 0x0B;
    // In the pair "X6" the X counts as zero and the 6 still applies, giving 0x06.
    zeroed[2] = 0x06;
    const struct
    {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"000B961454A1D511BECC00A0C9A636BC", example},
        {"000b961454a1d511becc00a0c9a636bc", example},
        {"000B961454A1D511BECC00A0C9A636", shortened},
        {"000BX61454A1D511BECC00A0C9A636BC", zeroed},
        {"000B961454A1D511BECC00A0C9A636BCFFFF", example},
    };
    // Lower-case digits give the same bytes, and digits after the sixteenth pair are ignored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readArchive(c.text), c.bytes);
    }
}

TEST(CmUID, MalformedAttributeTextKeepsTheIdentifier)
{
    // One digit too few, one too many, a letter that is no hexadecimal digit, and no text at all.
    for (const char* text : {"14960B00A15411D5BECC00A0C9A636B", "14960B00A15411D5BECC00A0C9A636BCD",
                             "14960B00A15411D5BECC00A0C9A636BG", ""}) {
        SCOPED_TRACE(text);
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        set->setString8("GUID", text, true);
        auto id = example();
        EXPECT_FALSE(id->restore(*set));
        EXPECT_TRUE(id->isEqual(example()));
    }
    auto id = example();
    auto empty = IPtr<FAttributes>::adopt(new FAttributes);
    // A missing attribute fails in the same way as a malformed one.
    EXPECT_FALSE(id->restore(*empty));
}

TEST(CmUID, EqualityNeedsACmUIDWithTheSameBytes)
{
    auto a = example();
    auto b = IPtr<CmUID>::adopt(static_cast<CmUID*>(a->clone()));
    // A null pointer for the bytes gives the all-zero id, equal to a default one and to one made
    // by the class factory.
    auto zero = IPtr<CmUID>::adopt(new CmUID(nullptr));
    IPtr<CmString> text = IPtr<CmString>::adopt(new CmString("14960B00A15411D5BECC00A0C9A636BC"));
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(zero));
    // A string that spells the same digits is not equal, because the class differs.
    EXPECT_FALSE(a->isEqual(text));
    EXPECT_TRUE(zero->isEqual(IPtr<CmUID>::adopt(new CmUID)));
    IPtr<FUnknown> made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("CmUID"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(toCmObject(made.get())->isEqual(zero));
}

} // namespace vorn
