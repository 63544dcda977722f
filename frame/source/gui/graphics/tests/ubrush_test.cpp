// Tests of UBrush, UPen and UFont: defaults, copying, persistence and the logical-font record.
#include "gui/graphics/ubrush.h"

#include "base/fstreamer.h"
#include "collect/fattributes.h"
#include "collect/tests/streamprobe.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/upen.h"

#include "freshprocess.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {

namespace {

// An archive that reports a stored class version.
class VersionedContext : public PlainStreamContext
{
public:
    // Sets the version before the object reads, because readBinary decides by it which fields to
    // expect. The context only reads; tests write through the plain one.
    VersionedContext(FStream& stream, int16_t version) : PlainStreamContext(stream, kReading) { setVersion(version); }
};

} // namespace

// The copy constructor and assign differ: a copy starts with alpha 1 and no antialiasing, while
// assign takes both over. Making the two alike would break this test.
TEST(UBrush, DefaultsAndCopyVersusAssign)
{
    UBrush brush;
    EXPECT_EQ(brush.mode, 0);
    EXPECT_EQ(brush.pattern, 1);
    // An int32_t picks a standard colour by its number, here white, while a uint32_t would be
    // taken as packed RGB. The casts in these tests choose between the two constructors.
    EXPECT_TRUE(brush.color.equals(UColor(int32_t(1))));
    EXPECT_EQ(brush.getPatternBitmap(), nullptr);
    EXPECT_EQ(brush.alpha, 1.0f);
    EXPECT_FALSE(brush.antialias);

    brush.alpha = 0.5f;
    brush.antialias = true;
    UBrush copy(brush);
    EXPECT_EQ(copy.alpha, 1.0f);
    EXPECT_FALSE(copy.antialias);
    UBrush assigned;
    assigned.assign(brush);
    EXPECT_EQ(assigned.alpha, 0.5f);
    EXPECT_TRUE(assigned.antialias);
}

// Follows the reference count from 1 for the test's own pointer, to 2 with one brush, to 3 with a
// second, and back to 1 once both brushes are gone.
TEST(UBrush, HoldsAReferenceOnItsPatternBitmap)
{
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 2), 32));
    {
        UBrush brush(bitmap.get());
        EXPECT_EQ(bitmap->getRefCount(), 2);
        // Setting the bitmap a brush already holds must not add a reference.
        brush.setPatternBitmap(bitmap.get());
        EXPECT_EQ(bitmap->getRefCount(), 2);
        UBrush other(int32_t(12));
        EXPECT_TRUE(brush.isEqual(other) == false);
        other.assign(brush);
        EXPECT_EQ(bitmap->getRefCount(), 3);
        // This also gives up the reference of other, so at the end of the block only that of brush
        // is left to release.
        other.setPatternBitmap(nullptr);
        EXPECT_TRUE(other.isEqual(brush)); // bitmaps are not compared
    }
    EXPECT_EQ(bitmap->getRefCount(), 1);
}

// The antialias flag is the last field and came with version 2. A version 1 reader must stop
// before it and keep the default, or it would read into whatever follows in the archive.
TEST(UBrush, VersionOneArchiveLeavesAntialias)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    UBrush written(UColor(uint32_t(0x102030)));
    written.mode = 2;
    written.pattern = 7;
    written.alpha = 0.25f;
    written.antialias = true;
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(written.writeBinary(writer));
    }
    // Three 16-bit colour channels, mode and pattern of two bytes each, a four-byte alpha and a
    // two-byte flag, 16 bytes in all.
    EXPECT_EQ(stream->tell(), 6 + 2 + 2 + 4 + 2);
    for (int16_t version : {int16_t(1), int16_t(2)}) {
        stream->rewind();
        VersionedContext reader(*stream, version);
        UBrush back;
        EXPECT_TRUE(back.readBinary(reader));
        // With version 1 the flag stays false, so the brushes differ although the other fields
        // match.
        EXPECT_TRUE(back.isEqual(written) == (version == 2));
        EXPECT_EQ(back.antialias, version == 2);
        EXPECT_EQ(back.mode, 2);
        EXPECT_EQ(back.pattern, 7);
        EXPECT_EQ(back.alpha, 0.25f);
        EXPECT_EQ(back.color.getRGB(), 0x102030u);
    }
}

// A missing key leaves the field as it was, and restore still reports success. So colour 12
// survives a set that holds only an alpha.
TEST(UBrush, AttributesRestoreOnlyWhatIsThere)
{
    IPtr<FAttributes> a = IPtr<FAttributes>::adopt(new FAttributes);
    a->setFloat("Alpha", 0.75);
    UBrush brush(int32_t(12));
    EXPECT_TRUE(brush.restore(*a));
    EXPECT_EQ(brush.alpha, 0.75f);
    EXPECT_TRUE(brush.color.equals(UColor(int32_t(12))));
    EXPECT_EQ(brush.pattern, 1);

    IPtr<FAttributes> b = IPtr<FAttributes>::adopt(new FAttributes);
    brush.antialias = true;
    EXPECT_TRUE(brush.store(*b));
    UBrush back;
    EXPECT_TRUE(back.restore(*b));
    EXPECT_TRUE(back.color.equals(brush.color));
    EXPECT_TRUE(back.antialias);
}

// Mode 3 has no operation of its own and falls back to that of mode 0.
TEST(UBrush, ModesMapToRasterOperations)
{
    const int32_t expected[] = {13, 15, 10, 13};
    for (int32_t mode = 0; mode < 4; ++mode)
        EXPECT_EQ(modeToRasterOp(mode), expected[mode]);
}

// Each field is moved off its default before writing, so one that is left out of the archive shows
// up as a difference after reading.
TEST(UPen, ArchiveKeepsAllSixFields)
{
    UPen pen;
    EXPECT_EQ(pen.color.getRGB(), 0u);
    EXPECT_EQ(pen.style, 0);
    EXPECT_EQ(pen.width, 1);
    EXPECT_EQ(pen.opacity, 1.0f);
    EXPECT_FALSE(pen.antialias);
    pen.mode = 1;
    pen.style = 3;
    pen.width = 7;
    pen.color.setRGB(0xABCDEF);
    pen.opacity = 0.5f;
    pen.antialias = true;
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(pen.writeBinary(writer));
    }
    stream->rewind();
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    UPen back;
    ASSERT_TRUE(back.readBinary(reader));
    EXPECT_EQ(back.mode, 1);
    EXPECT_EQ(back.style, 3);
    EXPECT_EQ(back.width, 7);
    EXPECT_EQ(back.color.getRGB(), 0xABCDEFu);
    EXPECT_EQ(back.opacity, 0.5f);
    EXPECT_TRUE(back.antialias);
    IPtr<FAttributes> a = IPtr<FAttributes>::adopt(new FAttributes);
    // Pens go through the binary form only; storing into attributes reports false.
    EXPECT_FALSE(pen.store(*a));
}

// Face number 9 lies past the table and gives the System face together with its family code, so
// name and code stay a pair.
TEST(UFont, StandardFacesOutOfRangeMeanSystem)
{
    UFont font;
    font.setStandardFace(9);
    EXPECT_EQ(std::u16string(font.face.text16()), u"System");
    EXPECT_EQ(font.familyCode, 0x120);
    UFont wing(5, 12, 0, 0, 1.0f);
    EXPECT_EQ(std::u16string(wing.face.text16()), u"Wingdings");
    EXPECT_STREQ(UFont::getPortableFaceName(2), "Helvetica");
}

// The record is filled from the font's size, flags and family code. The first font covers a plain
// text face, the next a symbol face, and the last a quality given in the code itself.
TEST(UFont, LogicalFontRecord)
{
    UFont arial(1, 14, UFont::kBold | UFont::kItalic, 0, 1.0f);
    LogFont record;
    // A mark in the last slot shows that only the name and its closing zero are written and the
    // rest of the array is left alone.
    record.faceName[31] = u'Z';
    arial.toLogFont(record);
    // A negative height means the height of the characters without the extra leading, as Windows
    // defines it for logical fonts.
    EXPECT_EQ(record.height, -14);
    EXPECT_EQ(record.weight, 700);
    EXPECT_EQ(record.italic, 1);
    EXPECT_EQ(record.underline, 0);
    EXPECT_EQ(record.charSet, 1);
    EXPECT_EQ(record.pitchAndFamily, 0x22);
    EXPECT_EQ(record.quality, 2);
    EXPECT_EQ(std::u16string(record.faceName, 5), u"Arial");
    EXPECT_EQ(record.faceName[5], 0);
    EXPECT_EQ(record.faceName[31], u'Z');

    UFont wing(5, 12, 0, 0, 1.0f);
    // The record is used again, so values of the previous font must be overwritten: the character
    // set goes from 1 to 2 and the quality from 2 to 3.
    wing.toLogFont(record);
    EXPECT_EQ(record.charSet, 2);
    EXPECT_EQ(record.quality, 3);
    // The code splits into 4 for the quality, 1 for the character set and 0x22 for pitch and
    // family, from the top down.
    UFont quality4(0x40122, u"Arial", 10, 0, 0, 1.0f);
    quality4.toLogFont(record);
    EXPECT_EQ(record.quality, 4);
}

// The same font has quality 3 in the test above; with the switch on it gets 2 like a text face. In
// the main process the switch would change that other test's result, depending on the order.
TEST(UFont, SymbolAntialiasingGivesProofQuality)
{
    // The switch is for the whole process and has no way back.
    runInFreshProcess([] {
        UFont::allowSymbolAntialiasing();
        LogFont record;
        UFont(5, 12, 0, 0, 1.0f).toLogFont(record);
        EXPECT_EQ(record.quality, 2);
    });
}

// Weight 600 sets no flag and 700 does. The height -9 becomes size 9, and character set 0 with
// 0x31 gives the family code 0x31.
TEST(UFont, FromLogFontReadsBoldOnlyAtWeight700)
{
    LogFont record;
    const char16_t face[] = u"Courier New";
    // Twelve units are eleven letters and the closing zero, which has to be copied with them to
    // end the name.
    std::copy(face, face + 12, record.faceName);
    record.charSet = 0;
    record.pitchAndFamily = 0x31;
    record.height = -9;
    record.weight = 600;
    record.underline = 1;
    UFont font;
    font.fromLogFont(record);
    EXPECT_EQ(font.flags, UFont::kUnderline);
    EXPECT_EQ(font.size, 9);
    EXPECT_EQ(font.familyCode, 0x31);
    record.weight = 700;
    // The flags are built anew from the record, so underline is here because the record still has
    // it.
    font.fromLogFont(record);
    EXPECT_EQ(font.flags, UFont::kUnderline | UFont::kBold);

    const char16_t unknown[] = u"No Such Face";
    std::copy(unknown, unknown + 13, record.faceName);
    // A face that is not known replaces the name and the family code together; the 0x31 still in
    // the record is not kept.
    font.fromLogFont(record);
    EXPECT_EQ(std::u16string(font.face.text16()), u"System");
    EXPECT_EQ(font.familyCode, 0x120);
}

// The object has one reference from the test, one from the font and one from the copy. A new face
// makes the copy drop its own, since the cached object belongs to the old face, and the original
// keeps its.
TEST(UFont, CopiesShareTheCachedObjectAndDropOnlyTheirOwn)
{
    IPtr<UColor> cached = IPtr<UColor>::adopt(new UColor());
    UFont font(1, 12, 0, 0, 1.0f);
    font.setCachedObject(cached.get());
    {
        UFont copy(font);
        EXPECT_EQ(copy.getCachedObject(), cached.get());
        EXPECT_EQ(cached->getRefCount(), 3);
        copy.setFace(0x130, u"Courier New");
        EXPECT_EQ(copy.getCachedObject(), nullptr);
        EXPECT_EQ(cached->getRefCount(), 2);
        EXPECT_EQ(font.getCachedObject(), cached.get());
    }
    // Without a face name the font falls back to System but keeps the size asked for.
    UFont sized(nullptr, 20);
    EXPECT_EQ(sized.size, 20);
    EXPECT_EQ(std::u16string(sized.face.text16()), u"System");
}

} // namespace vorn
