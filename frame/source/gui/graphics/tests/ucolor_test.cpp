// Tests of UColor: colour texts, standard colours, equality, order, HSV/HSL and persistence.
#include "gui/graphics/ucolor.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "collect/fattributes.h"
#include "collect/tests/streamprobe.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include <string>

namespace vorn {

namespace {

// Turns the out parameter of toString into a plain string that can be compared and printed.
std::string textOf(const UColor& c)
{
    String s;
    UColor::toString(c, s);
    return s.text8();
}

} // namespace

// Where parsing fails, the colour must keep the 0x123456 it started with; where it succeeds, the
// low byte of red must be zero.
TEST(UColor, ParsesColourTexts)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint32_t rgb;
    };
    // Hex texts need exactly six digits. A bad digit does not fail but counts as zero along with
    // what follows it, so "#12GG56" gives 0x120000.
    const Case cases[] = {
        {"#ff8000", true, 0xFF8000},   {"#FF8000", true, 0xFF8000},     {"#FF800", false, 0x123456},
        {"#FF80000", false, 0x123456}, {"#GG0000", true, 0x000000},     {"#12GG56", true, 0x120000},
        {"$0,0,100", true, 0xFFFFFF},  {"$0,100,100", true, 0xFF0000},  {"$360,100,100", true, 0xFF0000},
        {"$120,100,100", true, 0x01FF00}, {"$240,100,100", true, 0x0003FF}, {"$0,100,50", true, 0x800000},
        {"$ 0 , 100 , 100", true, 0xFF0000}, {"$0", true, 0x000000},   {"$0,200,-3", true, 0x000000},
        {"$-120,100,100", true, 0x0003FF}, {"$-360,100,100", true, 0xFF0000}, {"$480,100,100", true, 0x01FF00},
        {"Black", false, 0x123456},    {"black", true, 0x000000},       {"lightblue", true, 0x99C1FF},
        {"", false, 0x123456},         {"gray", false, 0x123456},
    };
    for (const Case& c : cases) {
        UColor colour(uint32_t(0x123456));
        EXPECT_EQ(UColor::fromString(c.text, colour), c.ok) << c.text;
        EXPECT_EQ(colour.getRGB(), c.rgb) << c.text;
        EXPECT_EQ(colour.red & 0xFF, 0) << c.text;
    }
    UColor colour(uint32_t(0x123456));
    // The cast is needed to choose the char version, as a bare nullptr would fit both text types.
    EXPECT_FALSE(UColor::fromString(static_cast<const char*>(nullptr), colour));
    EXPECT_TRUE(UColor::fromString(u"#FF8000", colour));
    // Channels have 16 bits and the byte from the text goes into the high half.
    EXPECT_EQ(colour.red, 0xFF00);
    EXPECT_EQ(colour.green, 0x8000);
    EXPECT_EQ(colour.blue, 0);
}

// A name is used only when the full 16 bits of the channels match a standard colour; otherwise the
// text holds just the high bytes.
TEST(UColor, FormatsStandardIdentifiersFirstElseHex)
{
    EXPECT_EQ(textOf(UColor(uint32_t(0xFFFFFF))), "white");
    EXPECT_EQ(textOf(UColor(uint32_t(0xEBEBEB))), "gray5");
    EXPECT_EQ(textOf(UColor(uint32_t(0x123456))), "#123456");
    UColor blended(UColor(uint32_t(0)), UColor(uint16_t(0xFFFF), uint16_t(0xFFFF), uint16_t(0xFFFF)), 0.5f);
    // Red is one step off the standard white, so the text is "#FFFFFF" and not "white", though
    // both show the same RGB.
    blended.setChannels(uint16_t(0xFF01), uint16_t(0xFF00), uint16_t(0xFF00));
    EXPECT_EQ(textOf(blended), "#FFFFFF");
    // Compares colours and not numbers, because some standard colours are equal, such as 2 and 3,
    // and share the text of the first.
    for (int32_t i = 0; i < UColor::kStandardCount; ++i) {
        UColor parsed;
        ASSERT_TRUE(UColor::fromString(textOf(UColor(i)).c_str(), parsed)) << i;
        EXPECT_TRUE(parsed.equals(UColor(i))) << i;
    }
}

// isEqual looks at the high bytes only, while equals and differs use the full channels. The hash
// is built from the high bytes too, so colours that are equal by isEqual get the same hash.
TEST(UColor, CatalogueEqualityIgnoresLowBytes)
{
    UColor a(uint16_t(0x1200), uint16_t(0x3400), uint16_t(0x5600));
    UColor b(uint16_t(0x12FF), uint16_t(0x3401), uint16_t(0x5600));
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.equals(b));
    EXPECT_TRUE(a.differs(b));
    EXPECT_FALSE(a.isEqual(nullptr));
    // The argument 7 does not limit the result; reduced by it, the hash would be below 7.
    EXPECT_EQ(a.hash(7), 0x123456u);
}

// The order goes by brightness, so a result of 0 means equally bright and not the same colour.
TEST(UColor, ComparesByLuminance)
{
    UColor black(int32_t(0)), white(int32_t(1));
    EXPECT_EQ(black.compare(&white), -1);
    EXPECT_EQ(white.compare(&black), 1);
    UColor alsoBlack(uint32_t(0));
    EXPECT_EQ(black.compare(&alsoBlack), 0);
    EXPECT_NEAR(UColor::distance(black, white), 0.983f, 0.001f);
    EXPECT_EQ(UColor::distance(white, white), 0.0f);
    EXPECT_TRUE(white.isBrighterThan(0.99f));
}

TEST(UColor, InvertTwiceGivesTheColourBack)
{
    UColor c(int32_t(0));
    c.invert();
    EXPECT_EQ(c.getRGB(), 0xFFFFFFu);
    UColor d(uint32_t(0x123456));
    d.invert();
    d.invert();
    EXPECT_EQ(d.getRGB(), 0x123456u);
}

// Blue is stored before green. The raw numbers are read first to fix that order, since a write and
// a read that both had it wrong would still agree with each other.
TEST(UColor, BinaryFormIsRedBlueGreen)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(UColor(uint16_t(0x1101), uint16_t(0x2202), uint16_t(0x3303)).writeBinary(writer));
    }
    stream->rewind();
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    int16_t v[3] = {};
    for (int16_t& x : v)
        ASSERT_TRUE(reader.getStreamer().readInt16(x));
    EXPECT_EQ(v[0], 0x1101);
    EXPECT_EQ(v[1], 0x3303);
    EXPECT_EQ(v[2], 0x2202);
    // The raw reads used up the six bytes, so the stream goes back to the start before the colour
    // reads them.
    stream->rewind();
    UColor back;
    EXPECT_TRUE(back.readBinary(reader));
    EXPECT_TRUE(back.equals(UColor(uint16_t(0x1101), uint16_t(0x2202), uint16_t(0x3303))));
}

// The key holds a 16-bit channel, so 0x4400 shows as 0x44 in the RGB value, while red and blue
// keep what they had.
TEST(UColor, RestoreChangesOnlyThePresentChannels)
{
    IPtr<FAttributes> a = IPtr<FAttributes>::adopt(new FAttributes);
    a->setInt("Green", 0x4400);
    UColor c(uint32_t(0x112233));
    EXPECT_TRUE(c.restore(*a));
    EXPECT_EQ(c.getRGB(), 0x114433u);
    IPtr<FAttributes> b = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_TRUE(UColor(int32_t(1)).store(*b));
    // White has 0xFF00 in each channel, which is 65280, and not 0xFFFF.
    EXPECT_EQ(b->getIntValue("Red"), 65280);
}

// Numbers below zero and past the end give a fixed text and must not reach into the table.
TEST(UColor, StandardTitles)
{
    EXPECT_EQ(std::u16string(UColor::getStandardColorTitle(33)), u"Unknown Color");
    EXPECT_EQ(std::u16string(UColor::getStandardColorTitle(-1)), u"Unknown Color");
    EXPECT_EQ(std::u16string(UColor::getStandardColorTitle(13)), u"Light Red");
    EXPECT_EQ(UColor(int32_t(2)).getRGB(), UColor(int32_t(3)).getRGB());
}

// Hue, saturation and value run from 0 to 255 here, so green at 120 degrees is 120 * 255 / 360 =
// 85.
TEST(UColor, HsvAndHslRoundTripsOfPrimaries)
{
    int32_t h, s, v;
    UColor(uint32_t(0xFF0000)).getHSV(h, s, v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 255);
    EXPECT_EQ(v, 255);
    UColor(uint32_t(0x00FF00)).getHSV(h, s, v);
    EXPECT_EQ(h, 85);
    UColor g;
    g.setHSV(0, 0, 200);
    EXPECT_EQ(g.getRGB(), 0xC8C8C8u);
    // A negative hue is not wrapped but gives black, unlike the "$" texts, which bring it into one
    // turn first.
    g.setHSV(-10, 255, 255);
    EXPECT_EQ(g.getRGB(), 0u);
    g.setHSV(-50, 255, 255);
    EXPECT_EQ(g.getRGB(), 0u);
    int32_t l;
    UColor(uint32_t(0xFF0000)).getHSL(h, s, l);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 255);
    // The lightness is half of 255 cut to 127, so the way back yields 254 for red: HSL does not
    // give the primaries back exactly.
    EXPECT_EQ(l, 127);
    UColor c;
    c.setHSL(0, 255, 127);
    EXPECT_EQ(c.getRGB(), 0xFE0000u);
    // Without saturation the hue has no effect and the lightness alone decides.
    c.setHSL(170, 0, 255);
    EXPECT_EQ(c.getRGB(), 0xFFFFFFu);
}

// A shift of zero must return the exact colour, although the test above shows that a trip through
// HSL can lose a step.
TEST(UColor, AdjustWithNothingLeavesTheColour)
{
    for (uint32_t rgb : {0x123456u, 0xFF0000u, 0x808080u, 0xFFFFFFu}) {
        UColor c(rgb);
        c.adjust(0, 0, 0);
        EXPECT_EQ(c.getRGB(), rgb);
    }
    UColor lighter(uint32_t(0x404040)), darker(uint32_t(0x404040));
    lighter.adjust(0, 0, 50);
    darker.adjust(0, 0, -50);
    EXPECT_GT(lighter.getLuminance(), UColor(uint32_t(0x404040)).getLuminance());
    EXPECT_LT(darker.getLuminance(), UColor(uint32_t(0x404040)).getLuminance());
}

// The value climbs over the first 60 degrees, stays at the upper bound up to 180, falls until 240
// and then stays at the lower one. So 30 and 210 both give 0.5.
TEST(UColor, HlsValueReducesAnyHueIntoOneTurn)
{
    const std::pair<double, double> cases[] = {
        {30.0, 0.5}, {-330.0, 0.5}, {30.0 + 360.0 * 5e6, 0.5}, {-360.0 * 5e6 + 210.0, 0.5}, {120.0, 1.0}, {300.0, 0.0},
    };
    for (const auto& [hue, expected] : cases)
        EXPECT_DOUBLE_EQ(hlsValue(0.0, 1.0, hue), expected) << hue;
    // A shift far beyond the range (a damaged setting) still ends with a value between the bounds.
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity and NaN have no place in a turn. A NaN result would fail both comparisons below, so
    // the function has to settle on a real number.
    for (double hue : {1e30, -1e30, inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        const double value = hlsValue(0.25, 0.75, hue);
        EXPECT_GE(value, 0.25) << hue;
        EXPECT_LE(value, 0.75) << hue;
    }
}

// Rounding up means that a round trip can drift: 50 percent is 127.5 and becomes 128, which goes
// back as 50.2 and becomes 51.
TEST(UColor, DegreeConversionsRoundUp)
{
    int32_t h = 120, s = 50, v = 80;
    UColor::hsvFromDegrees(h, s, v);
    EXPECT_EQ(h, 85);
    EXPECT_EQ(s, 128);
    EXPECT_EQ(v, 204);
    UColor::hsvToDegrees(h, s, v);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(s, 51);
    EXPECT_EQ(v, 80);
}

// The constructor starts from 0x1000, the first colour without its low byte, and reaches 0x2000
// halfway. blend keeps the low byte and gets 0x207F from 0x10FF, so the two are not
// interchangeable.
TEST(UColor, BlendConstructorClearsLowBytesOfTheStart)
{
    UColor a(uint16_t(0x10FF), uint16_t(0), uint16_t(0));
    UColor b(uint16_t(0x3000), uint16_t(0xFF00), uint16_t(0));
    UColor mid(a, b, 0.5f);
    EXPECT_EQ(mid.red, 0x2000);
    EXPECT_EQ(mid.green, 0x7F80);
    UColor c(a);
    c.blend(b, 0.5f);
    EXPECT_EQ(c.red, 0x207F);
}

// The factory returns a reference that the test releases itself. The class is checked before the
// cast, which would not notice a wrong object.
TEST(UColor, RegistryMakesBlack)
{
    FUnknown* made = ClassFactory::instance()->createInstanceByName("UColor");
    ASSERT_NE(made, nullptr);
    CmObject* object = toCmObject(made);
    ASSERT_TRUE(object && object->isA("UColor"));
    EXPECT_EQ(static_cast<UColor*>(object)->getRGB(), 0u);
    made->release();
}

TEST(UColor, FourBytesAreTheHighBytesBlueFirstThenZero)
{
    const UColor colour(uint16_t(0x12AB), uint16_t(0x34CD), uint16_t(0x56EF));
    // The bytes start as 0xFF to show that the fourth is really written as zero and not just left
    // out.
    uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    colour.toBytes(bytes);
    EXPECT_EQ(bytes[0], 0x56);
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_EQ(bytes[2], 0x12);
    EXPECT_EQ(bytes[3], 0x00);
}

// The middle case has full colour and no alpha, so a result taken from another byte would be 0xFF
// instead of 0.
TEST(UColor, AlphaIsTheTopByteOfAPackedColour)
{
    const std::pair<uint32_t, uint8_t> cases[] = {{0x80FF0000u, 0x80}, {0x00FFFFFFu, 0x00}, {0xFF000000u, 0xFF}};
    for (const auto& [packed, alpha] : cases)
        EXPECT_EQ(UColor::alphaOf(packed), alpha) << std::hex << packed;
}

} // namespace vorn
