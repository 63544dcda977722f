// Tests of the "bitmapfont" element: its attributes, the reading of character widths and the
// fallback font made from its settings.
#include "gui/skin/fbitmapfontnode.h"

#include "base/textconvert.h"
#include "gui/graphics/ufont.h"
#include "gui/skin/tests/descriptiontesting.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace vorn {

namespace {

// Checks the bitmap font element in three steps: its attributes read and written back, its
// character width text turned into setter calls, and its fallback text turned into a font. The
// elements come from attribute pairs through the tag factory, without a parser or a picture file.
// A width text is judged by the calls that applyCharWidths makes on a recording setter, so no
// bitmap font has to exist.
std::unique_ptr<FBitmapFontNode> fontElement(AttributeTexts attributes)
{
    FTagNode* made = makeElement("bitmapfont", attributes);
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(made ? made->getKind() : -1, kTagBitmapFont);
    return std::unique_ptr<FBitmapFontNode>(static_cast<FBitmapFontNode*>(made));
}

// What applyCharWidths set: "w5" for a width, "f0.5" for a factor, per character.
std::map<char, std::string> widthsOf(const char* text)
{
    std::map<char, std::string> set;
    auto element = fontElement({{"bitmap", "digits"}, {"charwidth", text}});
    CharWidthSetter setter;
    setter.setWidth = [&set](uint8_t c, int32_t width) { set[char(c)] = "w" + std::to_string(width); };
    setter.setFactor = [&set](uint8_t c, float factor) {
        // The factor is kept as whole hundredths, rounded by adding 0.5 before the cut, so the
        // text does not depend on float printing: 0.5 gives "f50" and 1.0 gives "f100".
        set[char(c)] = "f" + std::to_string(int32_t(factor * 100 + 0.5f));
    };
    applyCharWidths(*element, setter);
    return set;
}

} // namespace

TEST(FBitmapFontNode, ReadsAndWritesItsSettings)
{
    auto element = fontElement({{"name", "lcd"},
                                {"bitmap", "lcdbitmap"},
                                {"chars", "0123456789"},
                                {"charwidth", "1=4;"},
                                {"columns", "10"},
                                {"givenwidth", "7"},
                                {"fallback", "face:Arial"}});
    EXPECT_EQ(element->getColumns(), 10);
    EXPECT_EQ(element->getGivenWidth(), 7);
    EXPECT_TRUE(element->isComplete());
    EXPECT_EQ(writtenAttribute(*element, "bitmap"), "lcdbitmap");
    EXPECT_EQ(writtenAttribute(*element, "chars"), "0123456789");
    EXPECT_EQ(writtenAttribute(*element, "charwidth"), "1=4;");
    EXPECT_EQ(writtenAttribute(*element, "columns"), "10");
    EXPECT_EQ(writtenAttribute(*element, "givenwidth"), "7");
    EXPECT_EQ(writtenAttribute(*element, "fallback"), "face:Arial");

    auto defaults = fontElement({{"name", "plain"}});
    EXPECT_EQ(defaults->getColumns(), 1);
    EXPECT_EQ(defaults->getGivenWidth(), 0);
    // Reading the attributes makes no fallback font; an element holds one only after
    // makeFallbackFont.
    EXPECT_EQ(defaults->getFallbackFont(), nullptr);
}

TEST(FBitmapFontNode, CharWidthEntries)
{
    struct Case
    {
        const char* text;
        std::map<char, std::string> expected;
    };
    // Whole maps are compared, so a character set by mistake fails too. An entry counts only once
    // it is ended: "a=5" sets nothing. A comma separates entries as a semicolon does. 1.0 is a
    // factor, but 1.5 is cut to width 1. A reversed range and an entry without a number set
    // nothing, and reading goes on after the latter. A number too large for 32 bits stops at
    // 2147483647.
    const Case cases[] = {
        {"a=5;b=0.5;", {{'a', "w5"}, {'b', "f50"}}},
        {"[0-2]=7;", {{'0', "w7"}, {'1', "w7"}, {'2', "w7"}}},
        {"a=5", {}},
        {"x=1.5,y=1.0;", {{'x', "w1"}, {'y', "f100"}}},
        {"[3-1]=4;", {}},
        {"q=;r=2;", {{'r', "w2"}}},
        {"", {}},
        {"z=99999999999999;", {{'z', "w2147483647"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(widthsOf(c.text), c.expected) << c.text;
}

TEST(FBitmapFontNode, FallbackFontFromItsAttributes)
{
    // Parts are divided by "|" and may have spaces around them; a part with no colon or no name
    // before it leaves the face and size untouched.
    auto element = fontElement({{"fallback", "face:Arial| size:10 |nocolon|:skipped"}});
    const UFont& font = makeFallbackFont(*element);
    // The font is const, so its face is copied before the conversion to UTF-8 that text8 is
    // compared in.
    String face(font.face);
    face.toMultiByte(kCodePageUtf8);
    EXPECT_STREQ(face.text8(), "Arial");
    EXPECT_EQ(font.size, 10);
    // The same address shows that the element holds the font, so the reference must not be used
    // after the element is gone.
    EXPECT_EQ(element->getFallbackFont(), &font);

    // A face that cannot be found leaves the face name empty, and the size stays that of a default
    // font.
    auto unknown = fontElement({{"fallback", "face:Nowhere Sans"}});
    const UFont& plain = makeFallbackFont(*unknown);
    const UFont standard;
    EXPECT_EQ(plain.size, standard.size);
    EXPECT_TRUE(plain.face.isEmpty());
}

} // namespace vorn
