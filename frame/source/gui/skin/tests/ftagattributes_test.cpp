// Tests of the typed attribute values: integers, flag words, choices, justifications,
// attachments, rectangles, points, colours, titles, file paths, control attributes, properties.
#include "gui/skin/ftagattributes.h"

#include "base/rect.h"
#include "collect/cmarray.h"
#include "gui/graphics/ucolor.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using skintest::AttributeList;
using skintest::SkinOptionsScope;

// Returning a std::string makes EXPECT_EQ compare the characters with the expected literal, and a
// failure prints the text.
std::string text8(const String& text)
{
    return text.text8();
}

// The third argument of getAttributeInt is the default. It is returned for "#zz", for an empty
// text and for a missing name. "abc" gives 0 instead, and "x=40" shows that characters before the
// number are passed over.
TEST(SkinAttributes, IntegerForms)
{
    // "#1FF" is 511 when read as a full hexadecimal number, yet 255 is expected, so the "#" form
    // stays within one byte. "12px" and "12abc" stop at the first letter after the digits.
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"#1FF", 255}, {"#80", 128}, {"#zz", 7}, {" 12px", 12}, {"abc", 0}, {"-5", -5}, {"12abc", 12}, {"x=40", 40},
    };
    for (const auto& c : cases) {
        AttributeList list{{"v", c.text}};
        EXPECT_EQ(getAttributeInt(*list, "v", 7), c.expected) << c.text;
    }
    AttributeList empty{{"v", ""}};
    EXPECT_EQ(getAttributeInt(*empty, "v", 7), 7);
    EXPECT_EQ(getAttributeInt(*empty, "missing", 9), 9);
}

// The return value tells whether there was a text, not whether it held a number: "abc" is read as
// 0 and still answers true.
TEST(SkinAttributes, ReadAttributeIntNeedsAText)
{
    AttributeList list{{"a", "abc"}, {"b", ""}, {"c", "42"}};
    int32_t value = -1;
    EXPECT_TRUE(readAttributeInt(*list, "a", value));
    EXPECT_EQ(value, 0);
    // The value is set back to -1 so that the next two calls, which find no text, can be seen to
    // leave the output untouched.
    value = -1;
    EXPECT_FALSE(readAttributeInt(*list, "b", value));
    EXPECT_FALSE(readAttributeInt(*list, "missing", value));
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(readAttributeInt(*list, "c", value));
    EXPECT_EQ(value, 42);
}

// The values of the words found are combined: "led ledmixmap" gives 32 + 64 = 96. The order in the
// text matters, as "ledmixmap led" gives 64 only. Case counts too, and a "-" in front keeps
// "no-border" from being read as "border".
TEST(SkinAttributes, FlagWordsMatchWholeWordsOnly)
{
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"ledmixmap", 64},          {"led ledmixmap", 96}, {"border|no-title", 3}, {"border,led", 33},
        {"no-border", 0},           {"Border", 0},         {"", 0},                {"transparent|nodraw", 512 | 8192},
        {"ledmixmap led", 64},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseFlags(c.text, kTextDisplayStyles), c.expected) << c.text;
    // A null text is accepted and means no flags.
    EXPECT_EQ(parseFlags(nullptr, kTextDisplayStyles), 0);
    // Letters, digits and "-" continue a word: "lum" is not found inside "lum25".
    const StyleEntry groups[] = {{"lum", 4}, {"lum25", 16}, {nullptr, 0}};
    // Only 16 is expected, not 4 + 16 = 20. In the next case both words stand alone, so both
    // values are added.
    EXPECT_EQ(parseFlags("lum25", groups), 16);
    EXPECT_EQ(parseFlags("lum|lum25", groups), 20);
    EXPECT_EQ(parseFlags("lumx lum25", groups), 16);
}

// The formatter replaces the text it is given, so "stale" must be gone, and it joins the words
// with the "|" that parseFlags accepts.
TEST(SkinAttributes, FlagWordsFormatInTableOrder)
{
    String out("stale");
    formatFlags(1 | 64 | 32, kTextDisplayStyles, out);
    EXPECT_EQ(text8(out), "border|led|ledmixmap");
    formatFlags(0, kTextDisplayStyles, out);
    EXPECT_EQ(text8(out), "");
    EXPECT_EQ(parseFlags(out.text8(), kTextDisplayStyles), 0);
    // An entry of value 0 has no bit that could be set, so its name must stay out of the text
    // whatever the flags are.
    const StyleEntry withZero[] = {{"none", 0}, {"one", 1}, {nullptr, 0}};
    formatFlags(1, withZero, out);
    EXPECT_EQ(text8(out), "one");
}

// A choice yields one value and is not a sum. "linear circular" gives 0 because "circular" comes
// first in the table, although "linear" comes first in the text. "relativ-circular" gives 1, since
// the "-" keeps "circular" from matching inside it.
TEST(SkinAttributes, ChoicesTakeTheFirstEntryInTableOrder)
{
    const StyleEntry modes[] = {{"circular", 0}, {"relativ-circular", 1}, {"linear", 2}, {nullptr, 0}};
    EXPECT_EQ(parseChoice("linear", modes), 2);
    EXPECT_EQ(parseChoice("relativ-circular", modes), 1);
    EXPECT_EQ(parseChoice("linear circular", modes), 0);
    // Nothing matches here. The result is 0 as well, so a caller can't tell an unknown word from
    // "circular".
    EXPECT_EQ(parseChoice("none", modes), 0);
    EXPECT_EQ(parseChoice(nullptr, modes), 0);
    String out;
    formatChoice(2, modes, out);
    EXPECT_EQ(text8(out), "linear");
    // No entry has the value 5, so the text is emptied and "linear" from the call before does not
    // remain.
    formatChoice(5, modes, out);
    EXPECT_EQ(text8(out), "");
}

// The second argument of parseJustification is the result when no word matches, as for "Center"
// with its capital or for null. "right|bottom" gives 2 + 32 = 34. "center" adds no bits, so
// "center|top" is just 16.
TEST(SkinAttributes, Justification)
{
    EXPECT_EQ(parseJustification("center", 1), 0);
    EXPECT_EQ(parseJustification("Center", 1), 1);
    EXPECT_EQ(parseJustification("right|bottom", 1), 34);
    EXPECT_EQ(parseJustification(nullptr, 2), 2);
    EXPECT_EQ(parseJustification("center|top", 1), 16);
    String out;
    // Zero is a value of its own here and is written as "center", while 1 with a second argument
    // of 1 gives an empty text.
    formatJustification(0, 1, out);
    EXPECT_EQ(text8(out), "center");
    formatJustification(1, 1, out);
    EXPECT_EQ(text8(out), "");
    formatJustification(2 | 64, 1, out);
    EXPECT_EQ(text8(out), "right|wordwrap");
}

// "all" stands for the four sides together: 256 + 512 + 1024 + 2048 = 3840. When a single side is
// named beside it, as in "all|left", the side alone counts.
TEST(SkinAttributes, Attachment)
{
    EXPECT_EQ(parseAttachment("all"), 3840);
    EXPECT_EQ(parseAttachment("left right"), 256 | 1024);
    EXPECT_EQ(parseAttachment("all|left"), 256);
    String out;
    // The full set of four bits is written as the one word "all", not as four words.
    formatAttachment(3840, out);
    EXPECT_EQ(text8(out), "all");
    formatAttachment(512 | 2048, out);
    EXPECT_EQ(text8(out), "top|bottom");
}

// A "*" becomes 2147483647, the largest 32-bit signed value. Blanks around the numbers are
// accepted. Three parts are too few, and words are refused, unlike getAttributeInt, which reads
// "abc" as 0.
TEST(SkinAttributes, RectanglesWithWildcards)
{
    AttributeList list{{"open", "10,20,*,*"}, {"short", "10,20,30"}, {"full", "-1, 2 ,3,4"}, {"word", "a,b,c,d"}};
    Rect rect(1, 1, 1, 1);
    ASSERT_TRUE(getAttributeRect(*list, "open", rect));
    EXPECT_EQ(rect, Rect(10, 20, 2147483647, 2147483647));
    // A known rectangle is set again, so that the check after the three refused reads proves that
    // a failure writes nothing.
    rect = Rect(1, 1, 1, 1);
    EXPECT_FALSE(getAttributeRect(*list, "short", rect));
    EXPECT_FALSE(getAttributeRect(*list, "word", rect));
    EXPECT_FALSE(getAttributeRect(*list, "missing", rect));
    EXPECT_EQ(rect, Rect(1, 1, 1, 1));
    ASSERT_TRUE(getAttributeRect(*list, "full", rect));
    EXPECT_EQ(rect, Rect(-1, 2, 3, 4));
}

// Each "*" is replaced, also inside a word.
TEST(SkinAttributes, WildcardsAreReplacedOneAfterTheOther)
{
    String text("*,a*b");
    replaceWildcards(text, "42");
    EXPECT_EQ(text8(text), "42,a42b");
    // The replacement holds wildcards itself. Inserted text must not be searched again, or "x*"
    // would keep growing; the result stays at "x**".
    String looping("x*");
    replaceWildcards(looping, "**");
    EXPECT_EQ(text8(looping), "x**");
}

// The four numbers are x, y, width and height, not two corners: "10,20,100,30" gives a width of
// 100, not 90. A word such as "width" in one place makes the whole read fail.
TEST(SkinAttributes, PositionAndSizeRefusesExpressions)
{
    AttributeList list{{"size", "10,20,100,30"}, {"expr", "10,20,width,30"}, {"few", "1,2"}, {"open", "*,2,3,*"}};
    Point point(5, 5);
    int32_t width = -1;
    int32_t height = -1;
    ASSERT_TRUE(getAttributePositionAndSize(*list, "size", point, width, height));
    EXPECT_EQ(point, Point(10, 20));
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 30);
    ASSERT_TRUE(getAttributePositionAndSize(*list, "open", point, width, height));
    EXPECT_EQ(point, Point(2147483647, 2));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2147483647);
    // Set back to a known point, to show that a refused text changes nothing even where its first
    // two parts are valid numbers.
    point = Point(5, 5);
    EXPECT_FALSE(getAttributePositionAndSize(*list, "expr", point, width, height));
    EXPECT_FALSE(getAttributePositionAndSize(*list, "few", point, width, height));
    EXPECT_EQ(point, Point(5, 5));
    AttributeList out;
    setAttributePositionAndSize(*out, "size", Point(1, 2), 3, 4);
    EXPECT_STREQ(getAttribute(*out, "size"), "1,2,3,4");
}

TEST(SkinAttributes, Points)
{
    AttributeList list{{"p", "3,-4"}, {"one", "3"}};
    Point point(9, 9);
    ASSERT_TRUE(getAttributePoint(*list, "p", point));
    EXPECT_EQ(point, Point(3, -4));
    // One coordinate is not enough, and the point keeps the result of the read before.
    EXPECT_FALSE(getAttributePoint(*list, "one", point));
    EXPECT_EQ(point, Point(3, -4));
}

// A colour text is tried as hexadecimal digits or as a name that the scheme knows. Empty, null and
// unknown texts answer false.
TEST(SkinAttributes, ColoursFromHexNamesAndTheScheme)
{
    UColor colour;
    ASSERT_TRUE(parseColor("#ff8000", colour));
    // The components have 16 bits, so the shift by 8 brings back the byte from the text: 0x80 in
    // the middle gives 128 for green.
    EXPECT_EQ(colour.red >> 8, 255);
    EXPECT_EQ(colour.green >> 8, 128);
    EXPECT_EQ(colour.blue >> 8, 0);
    EXPECT_FALSE(parseColor("", colour));
    EXPECT_FALSE(parseColor(nullptr, colour));

    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    ASSERT_NE(scheme, nullptr);
    // "#ff80" is no hexadecimal colour: it is looked up as a skin colour name.
    const UColor skin(uint16_t(0x1200), uint16_t(0x3400), uint16_t(0x5600));
    // The name must be registered before it is parsed, since the lookup goes to this scheme.
    scheme->setSkinColor("#ff80", skin);
    UColor looked;
    ASSERT_TRUE(parseColor("#ff80", looked));
    EXPECT_TRUE(looked.equals(skin));
    // Three different non-zero components, so that any write by the failed lookup would show.
    UColor unknown(uint16_t(1), uint16_t(2), uint16_t(3));
    EXPECT_FALSE(parseColor("SkinAttributesNoSuchColour", unknown));
    EXPECT_TRUE(unknown.equals(UColor(uint16_t(1), uint16_t(2), uint16_t(3))));

    // A built-in name must lead to the colour the scheme holds for it, so the expected value is
    // taken from the scheme and not written out.
    const char* builtIn = UScheme::colorName(0);
    ASSERT_NE(builtIn, nullptr);
    UColor fromScheme;
    ASSERT_TRUE(parseColor(builtIn, fromScheme));
    EXPECT_EQ(fromScheme.getRGB(), scheme->getColor(0).getRGB());

    AttributeList list{{"c", "#102030"}};
    UColor attribute;
    EXPECT_TRUE(getAttributeColor(*list, "c", attribute));
    EXPECT_EQ(attribute.getRGB(), 0x102030u);
    EXPECT_FALSE(getAttributeColor(*list, "missing", attribute));
    // The scheme comes from a static accessor and was changed above, so it is reset for whatever
    // uses it next.
    scheme->resetToDefaults();
}

// With translation switched off, the texts can be compared as they stand in the attributes.
// "title" wins over "titleNT" even when it comes second in the list.
TEST(SkinAttributes, TitlesAndToolTips)
{
    SkinOptionsScope options(kDefaultSkinOptions & ~kSkinTranslateTexts);
    String title("stale");
    AttributeList both{{"titleNT", "plain"}, {"title", "Volume"}};
    readTitle(*both, title);
    EXPECT_EQ(text8(title), "Volume");
    AttributeList plain{{"titleNT", "Pan"}};
    readTitle(*plain, title);
    EXPECT_EQ(text8(title), "Pan");
    // Neither attribute is there: the title is emptied, and "Pan" from the read before does not
    // stay.
    AttributeList none;
    readTitle(*none, title);
    EXPECT_TRUE(title.isEmpty());
    // The attribute holds UTF-8 bytes, and the tool tip must equal the same word given as 16-bit
    // text.
    AttributeList tip{{"tip", "Gr\xc3\xbc\xc3\x9f"}};
    readToolTip(*tip, title);
    EXPECT_EQ(title.compare(ConstString(u"Gr\u00fc\u00df")), 0);
    EXPECT_EQ(translateDescriptionText(nullptr), nullptr);
}

TEST(SkinAttributes, FilePathsUseBackslashes)
{
    AttributeList list{{"file", "sub/folder/skin.xml"}};
    String path;
    ASSERT_TRUE(readFilePath(*list, "file", path));
    EXPECT_EQ(path.compare(ConstString(u"sub\\folder\\skin.xml")), 0);
    // Unlike the number and rectangle readers, which leave their output alone, a failed path read
    // empties it.
    EXPECT_FALSE(readFilePath(*list, "path", path));
    EXPECT_TRUE(path.isEmpty());
}

// Upper and mixed case count as true, "10" does too, and an empty text is false.
TEST(SkinAttributes, BooleanRule)
{
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"10", true}, {"TRUE", true}, {"Yes", true}, {"no", false}, {"0", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(parseBoolean(c.text), c.expected) << c.text;
}

// The bar is put only between two texts: there is none in front when the style was missing, and
// none behind when the extension is empty.
TEST(SkinAttributes, StyleExtensionJoinsWithBar)
{
    AttributeList list{{"style", "border"}};
    extendStyleAttribute(*list, ConstString("nodropdown|nowheel"));
    EXPECT_STREQ(getAttribute(*list, "style"), "border|nodropdown|nowheel");
    AttributeList empty;
    extendStyleAttribute(*empty, ConstString("decrement"));
    EXPECT_STREQ(getAttribute(*empty, "style"), "decrement");
    extendStyleAttribute(*empty, ConstString(""));
    EXPECT_STREQ(getAttribute(*empty, "style"), "decrement");
}

TEST(SkinAttributes, WritersUseTheirTextForms)
{
    AttributeList list;
    setAttributeInt(*list, "i", -12);
    setAttributeRect(*list, "r", Rect(1, 2, 3, 4));
    setAttributePoint(*list, "p", Point(5, 6));
    // The cast selects the constructor that takes a packed colour value, written back as six
    // hexadecimal digits.
    setAttributeColor(*list, "c", UColor(uint32_t(0x123456)));
    setAttributeFlags(*list, "f", 1 | 4, kTextDisplayStyles);
    setAttributeChoice(*list, "j", 16, kJustificationStyles);
    EXPECT_STREQ(getAttribute(*list, "i"), "-12");
    EXPECT_STREQ(getAttribute(*list, "r"), "1,2,3,4");
    EXPECT_STREQ(getAttribute(*list, "p"), "5,6");
    EXPECT_STREQ(getAttribute(*list, "c"), "#123456");
    EXPECT_STREQ(getAttribute(*list, "f"), "border|title-right");
    EXPECT_STREQ(getAttribute(*list, "j"), "top");
}

// These readers accept a null list. getControlAttribute answers an empty text, never null, in the
// cases tested here.
TEST(SkinAttributes, KeptControlAttributes)
{
    AttributeList kept{{"class", "colorcell"}, {"just", "center"}, {"style", "border|always-notify default"},
                       {"radius", "4"}, {"empty", ""}};
    EXPECT_STREQ(getControlAttribute(kept.get(), "radius"), "4");
    EXPECT_STREQ(getControlAttribute(kept.get(), "missing"), "");
    EXPECT_STREQ(getControlAttribute(nullptr, "radius"), "");
    String text;
    EXPECT_TRUE(getControlClass(kept.get(), text));
    EXPECT_EQ(text8(text), "colorcell");
    // An attribute that is present but empty counts as not given.
    EXPECT_FALSE(getControlAttributeText(kept.get(), "empty", text));
    int32_t value = -1;
    EXPECT_TRUE(getControlAttributeInt(kept.get(), "radius", value));
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(getControlAttributeInt(nullptr, "radius", value));
    EXPECT_TRUE(getControlJustification(kept.get(), value));
    EXPECT_EQ(value, 0);
    // The same style text is read through two tables: the display styles know only "border", 1,
    // while the edit styles also know "always-notify", 262144.
    EXPECT_TRUE(getControlDisplayStyle(kept.get(), value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(getControlEditStyle(kept.get(), value));
    EXPECT_EQ(value, 1 | 262144);
    EXPECT_TRUE(isDefaultControl(kept.get()));
    EXPECT_FALSE(isDefaultControl(nullptr));
    AttributeList bare;
    // Without a style the call answers false, but the value is set to 0 and does not keep the
    // 262145 from before.
    EXPECT_FALSE(getControlStyle(bare.get(), kTextDisplayStyles, value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(getControlJustification(bare.get(), value));
}

// The child elements of tag "property" are read as name and value pairs; a name may repeat, and an
// index picks one among its equals.
TEST(SkinAttributes, PropertiesActAsNamedParameters)
{
    FTagNode element;
    const struct {
        const char* name;
        const char* value;
    } properties[] = {{"x", "5"}, {"flag", "TRUE"}, {"x", "7"}, {"off", "no"}};
    for (const auto& p : properties) {
        AttributeList attributes{{"name", p.name}, {"value", p.value}};
        element.appendChild(FTagNode::createByTag("property", *attributes));
    }
    // An element of another kind is put between the properties. It must not count, so index 1
    // still means "flag".
    element.insertChild(new FTagNode, 1);
    // A null name counts the properties of all names.
    EXPECT_EQ(countProperties(element, nullptr), 4);
    EXPECT_EQ(countProperties(element, "x"), 2);
    EXPECT_STREQ(getDescriptionAttribute(element, "x", 0), "5");
    EXPECT_STREQ(getDescriptionAttribute(element, "x", 1), "7");
    EXPECT_EQ(getDescriptionAttribute(element, "x", 2), nullptr);
    EXPECT_STREQ(getPropertyNameAt(element, 1), "flag");
    EXPECT_STREQ(getPropertyValueAt(element, 3), "no");
    EXPECT_EQ(getPropertyNameAt(element, 4), nullptr);
    EXPECT_EQ(getPropertyElementAt(element, 0)->getKind(), kTagProperty);
    EXPECT_TRUE(getPropertyBool(element, "flag", false));
    EXPECT_FALSE(getPropertyBool(element, "off", true));
    EXPECT_TRUE(getPropertyBool(element, "missing", true));
    EXPECT_EQ(getPropertyInt(element, "x", -1), 5);
    // "TRUE" is no number and reads as 0; the default of -1 is for a missing property only.
    EXPECT_EQ(getPropertyInt(element, "flag", -1), 0);
    EXPECT_EQ(getPropertyInt(element, "missing", -1), -1);
    EXPECT_EQ(getDescriptionInteger(element, "x", 3), 5);
}

} // namespace
} // namespace vorn
