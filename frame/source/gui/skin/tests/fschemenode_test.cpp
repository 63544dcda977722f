// Tests of the scheme element kinds (colours, sizes, fonts and the font they make) and of a
// skin's scheme section applied to and stored from a UScheme.
#include "gui/skin/fschemenode.h"

#include "base/textconvert.h"
#include "gui/controls/ufonttable.h"
#include "gui/graphics/ufont.h"
#include "gui/skin/tests/descriptiontesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {

namespace {

using Element = std::unique_ptr<FTagNode>;

Element element(const char* tag, AttributeTexts attributes = {})
{
    return Element(makeElement(tag, attributes));
}

// The cast is unchecked, so pass only a non-null element made with the tag "font". The reference
// lives no longer than the Element it came from.
FFontNode& fontOf(const Element& element)
{
    return *static_cast<FFontNode*>(element.get());
}

// Converts a copy, because toMultiByte works in place and the argument is const. A null text8
// becomes "", since a std::string must not be built from a null pointer.
std::string utf8(const ConstString& text)
{
    String copy(text);
    copy.toMultiByte(kCodePageUtf8);
    return copy.text8() ? copy.text8() : "";
}

IPtr<UScheme> freshScheme()
{
    IPtr<UScheme> scheme = IPtr<UScheme>::adopt(new UScheme);
    scheme->initSystemColors();
    scheme->initDefaultFonts();
    return scheme;
}

} // namespace

TEST(FSchemeNodes, KindsAndCompleteness)
{
    struct Case
    {
        const char* tag;
        int32_t kind;
        AttributeTexts attributes;
        bool complete;
    };
    // Of these kinds only the font can be incomplete: with neither name nor face it fails, and
    // either one alone is enough. Colour and size are complete even without attributes.
    const Case cases[] = {
        {"scheme", kTagScheme, {}, true},
        {"color", kTagColor, {}, true},
        {"size", kTagSize, {}, true},
        {"font", kTagFont, {}, false},
        {"font", kTagFont, {{"name", "label"}}, true},
        {"font", kTagFont, {{"face", "Arial"}}, true},
    };
    for (const Case& c : cases) {
        Element made = element(c.tag, c.attributes);
        ASSERT_NE(made, nullptr) << c.tag;
        EXPECT_EQ(made->getKind(), c.kind);
        EXPECT_TRUE(made->isKind(0));
        EXPECT_FALSE(made->isKind(kTagRes));
        EXPECT_EQ(made->isComplete(), c.complete) << c.tag;
    }
}

TEST(FColorNode, ValueAndGroupRoundTrip)
{
    Element made = element("color", {{"name", "text"}, {"value", "#ff8000"}, {"group", "lum50 chassis"}});
    auto* colour = static_cast<FColorNode*>(made.get());
    // Each two-digit channel lands in the high byte of a 16-bit one: ff gives 0xFF00, 80 gives
    // 0x8000 and 00 gives 0.
    EXPECT_EQ(colour->getColor().red, 0xFF00);
    EXPECT_EQ(colour->getColor().green, 0x8000);
    EXPECT_EQ(colour->getColor().blue, 0);
    EXPECT_EQ(colour->getGroup(), 64u + 65536u);
    // Writing does not echo the input: the hex digits come out in upper case, and the space
    // between the group words becomes a bar.
    EXPECT_EQ(writtenAttribute(*made, "value"), "#FF8000");
    EXPECT_EQ(writtenAttribute(*made, "group"), "lum50|chassis");

    Element unreadable = element("color", {{"name", "x"}, {"value", "no colour at all"}});
    const UColor standard;
    EXPECT_EQ(static_cast<FColorNode*>(unreadable.get())->getColor().red, standard.red);
    EXPECT_EQ(static_cast<FColorNode*>(unreadable.get())->getColor().blue, standard.blue);
}

TEST(FSizeNode, MissingValueTakesTheDefaultSchemesMetricOfItsName)
{
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    ASSERT_NE(scheme, nullptr);
    const int32_t kept = scheme->getMetric(UScheme::kTabWidth);
    scheme->setMetric(UScheme::kTabWidth, 61);
    Element named = element("size", {{"name", "tabwidth"}});
    Element empty = element("size", {{"name", "tabwidth"}, {"value", ""}});
    // Leading space and trailing unit are skipped, which leaves 12; a given number wins over the
    // scheme's 61.
    Element given = element("size", {{"name", "tabwidth"}, {"value", " 12px"}});
    Element unknown = element("size", {{"name", "custom"}});
    // Putting the metric back before the checks also shows when it is read: getValue still gives
    // 61 below, so the element took the number while it was made and does not ask the scheme
    // later.
    scheme->setMetric(UScheme::kTabWidth, kept);
    EXPECT_EQ(static_cast<FSizeNode*>(named.get())->getValue(), 61);
    EXPECT_EQ(static_cast<FSizeNode*>(empty.get())->getValue(), 61);
    EXPECT_EQ(static_cast<FSizeNode*>(given.get())->getValue(), 12);
    EXPECT_EQ(static_cast<FSizeNode*>(unknown.get())->getValue(), 0);
    EXPECT_EQ(writtenAttribute(*given, "value"), "12");
}

TEST(FFontNode, DefaultsAndModeAndStyle)
{
    Element bare = element("font", {{"name", "f"}});
    EXPECT_EQ(fontOf(bare).getSize(), 12);
    EXPECT_EQ(fontOf(bare).getMode(), 0);
    EXPECT_EQ(utf8(fontOf(bare).getColorText()), "black");

    // The mode word is matched with regard to case: Opaque is not recognised and leaves 0, while
    // opaque gives 1.
    Element capital = element("font", {{"name", "f"}, {"mode", "Opaque"}});
    EXPECT_EQ(fontOf(capital).getMode(), 0);
    Element opaque = element("font", {{"name", "f"}, {"mode", "opaque"}, {"size", "9"}, {"style", "bold|italic"}});
    EXPECT_EQ(fontOf(opaque).getMode(), 1);
    EXPECT_EQ(fontOf(opaque).getSize(), 9);
    EXPECT_EQ(fontOf(opaque).getStyle(), 3);
    EXPECT_EQ(writtenAttribute(*opaque, "mode"), "opaque");
    EXPECT_EQ(writtenAttribute(*opaque, "style"), "bold|italic");
    // A style and a mode of zero are written as empty text, while the default size is written out
    // as 12 although the element was given none.
    EXPECT_EQ(writtenAttribute(*bare, "style"), "");
    EXPECT_EQ(writtenAttribute(*bare, "mode"), "");
    EXPECT_EQ(writtenAttribute(*bare, "size"), "12");
}

TEST(FFontNode, FirstStandardFaceOfTheListIsUsed)
{
    // The face list is split at commas and tried from the left: No Such Face is passed over,
    // courier new matches once the blanks around it are dropped and case is ignored, and Arial is
    // not reached.
    Element made = element("font", {{"name", "any"},
                                    {"face", "No Such Face, courier new ,Arial"},
                                    {"size", "14"},
                                    {"style", "bold anti-aliased"},
                                    {"mode", "opaque"},
                                    {"color", "#00FF00"}});
    UFont font;
    ASSERT_TRUE(makeFontFromElement(fontOf(made), font));
    EXPECT_EQ(utf8(font.face), "Courier New");
    EXPECT_EQ(font.size, 14);
    EXPECT_EQ(font.flags, UFont::kBold);
    // The style of a UFont comes from the element's mode, not from its style: opaque gives 1 here
    // with bold and in the next test with italic.
    EXPECT_EQ(font.style, 1);
    EXPECT_EQ((font.familyCode >> 16) & 0xFF, 4);
    EXPECT_EQ(font.color.green, 0xFF00);
    EXPECT_EQ(font.color.red, 0);
}

TEST(FFontNode, FirstInstalledFaceOfTheListIsUsed)
{
    UFontTable* table = UFontTable::instance();
    ASSERT_NE(table, nullptr);
    // The test depends on a font of the machine, so a missing one stops it here with the reason
    // instead of failing later as a wrong face.
    ASSERT_GE(table->indexOfFont(u"Liberation Mono"), 0) << "the build installs fonts-liberation2";
    // An installed face before a standard one wins; its name is matched without regard to case.
    Element made = element("font", {{"name", "label"},
                                    {"face", "Nowhere Sans, liberation mono, Courier New"},
                                    {"size", "15"},
                                    {"style", "italic"},
                                    {"mode", "opaque"},
                                    {"color", "#FF0000"}});
    UFont font;
    ASSERT_TRUE(makeFontFromElement(fontOf(made), font));
    EXPECT_EQ(utf8(font.face), "Liberation Mono");
    EXPECT_EQ(font.size, 15);
    EXPECT_EQ(font.flags, UFont::kItalic);
    EXPECT_EQ(font.style, 1);
    EXPECT_EQ(font.color.red, 0xFF00);
    EXPECT_EQ(font.color.green, 0);
}

TEST(FFontNode, UnknownFaceFallsBackToTheSchemeFontOfItsName)
{
    UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
    ASSERT_NE(scheme, nullptr);
    const UFont& label = scheme->getFont(UScheme::kLabelFont);
    Element made = element("font", {{"name", "label"}, {"face", "Nowhere Sans"}, {"color", "#0000FF"}});
    UFont font;
    ASSERT_TRUE(fontOf(made).makeFont(font));
    // Face, size and flags come from the scheme's label font, while the colour stays the element's
    // own: #0000FF gives blue 0xFF00.
    EXPECT_EQ(utf8(font.face), utf8(label.face));
    EXPECT_EQ(font.size, label.size);
    EXPECT_EQ(font.flags, label.flags);
    EXPECT_EQ(font.color.blue, 0xFF00);

    Element unknown = element("font", {{"name", "nothing"}, {"face", "Nowhere Sans"}});
    // With neither a usable face nor a scheme font called "nothing", makeFont fails and must leave
    // its argument as it was. The size 20 differs from the element's default 12, so an overwritten
    // size would show.
    UFont untouched(3, 20, 0, 0, 1.0f);
    EXPECT_FALSE(fontOf(unknown).makeFont(untouched));
    EXPECT_EQ(untouched.size, 20);
}

TEST(FFontNode, SetFromFontFillsTheElement)
{
    Element made = element("font", {{"name", "data"}});
    UFont font(2, 11, UFont::kBold | UFont::kItalic, 1, 1.0f);
    font.setColor(UColor(uint16_t(0xFF00), uint16_t(0), uint16_t(0)));
    // The element is the target although it comes first: the font's values are copied into it.
    setFontFromElement(fontOf(made), font);
    EXPECT_EQ(utf8(fontOf(made).getFace()), "Microsoft Sans Serif");
    EXPECT_EQ(fontOf(made).getSize(), 11);
    EXPECT_EQ(fontOf(made).getStyle(), 3);
    EXPECT_EQ(fontOf(made).getMode(), 1);
    EXPECT_EQ(writtenAttribute(*made, "color"), "red");
    UFont back;
    ASSERT_TRUE(fontOf(made).makeFont(back));
    EXPECT_EQ(back.color.red, 0xFF00);
    EXPECT_EQ(back.flags, UFont::kBold | UFont::kItalic);
}

// GoogleTest builds a new fixture for each test, so the section and the scheme both start fresh.
// Children added to the section have no effect on the scheme until applyDescription is called.
class SchemeDescription : public ::testing::Test
{
protected:
    FTagNode* add(const char* tag, AttributeTexts attributes)
    {
        FTagNode* child = makeElement(tag, attributes);
        section_->appendChild(child);
        return child;
    }

    Element section_ = element("scheme");
    IPtr<UScheme> scheme_ = freshScheme();
};

TEST_F(SchemeDescription, ColorsSetBuiltInsOrBecomeSkinColors)
{
    add("color", {{"name", "buttonface"}, {"value", "#102030"}});
    add("color", {{"name", "meterglow"}, {"value", "#AA0000"}});
    // The same name a second time: the later value wins and the count of skin colours stays at 1.
    add("color", {{"name", "meterglow"}, {"value", "#00BB00"}});
    add("size", {{"name", "margin"}, {"value", "6"}});
    add("size", {{"name", "unknownmetric"}, {"value", "99"}});
    add("cursor", {{"name", "pointer"}, {"path", "p.cur"}});
    EXPECT_FALSE(scheme_->isCustomized());
    EXPECT_TRUE(scheme_->applyDescription(section_.get()));
    EXPECT_TRUE(scheme_->isCustomized());
    EXPECT_EQ(scheme_->getColor(UScheme::kButtonFace).red, 0x1000);
    // The pen follows the colour of the same index: the blue of #102030 is 0x30, so 0x3000 is
    // expected here.
    EXPECT_EQ(scheme_->getPen(UScheme::kButtonFace).color.blue, 0x3000);
    EXPECT_EQ(scheme_->getSkinColorCount(), 1);
    UColor glow;
    ASSERT_TRUE(scheme_->getSkinColor("meterglow", glow));
    EXPECT_EQ(glow.green, 0xBB00);
    EXPECT_FALSE(scheme_->getSkinColor("buttonface", glow));
    EXPECT_EQ(scheme_->getMetric(UScheme::kMargin), 6);

    // The reset puts the button face back and drops the skin colours but leaves the metrics alone,
    // so the margin is still 6.
    scheme_->resetToDefaults();
    EXPECT_EQ(scheme_->getMetric(UScheme::kMargin), 6);
    EXPECT_EQ(scheme_->getSkinColorCount(), 0);
    EXPECT_NE(scheme_->getColor(UScheme::kButtonFace).red, 0x1000);
}

TEST_F(SchemeDescription, FontsReplaceKnownFontsThatTheyCanMake)
{
    const UFont before = scheme_->getFont(UScheme::kTabFont);
    add("font", {{"name", "label"}, {"face", "Times New Roman"}, {"size", "15"}});
    add("font", {{"name", "tab"}, {"face", "Nowhere Sans"}});
    add("font", {{"name", "headline"}, {"face", "Arial"}});
    scheme_->applyDescription(section_.get());
    EXPECT_EQ(utf8(scheme_->getFont(UScheme::kLabelFont).face), "Times New Roman");
    EXPECT_EQ(scheme_->getFont(UScheme::kLabelFont).size, 15);
    EXPECT_EQ(utf8(scheme_->getFont(UScheme::kTabFont).face), utf8(before.face));
    // headline names no scheme font, so its Arial must not turn up in any slot.
    for (int32_t i = 0; i < UScheme::kFontCount; ++i)
        EXPECT_NE(utf8(scheme_->getFont(i).face), "Arial") << i;
}

TEST_F(SchemeDescription, StoredEntriesApplyBackToTheSameValues)
{
    scheme_->setColor(UScheme::kFocus, UColor(uint16_t(0x4400), uint16_t(0x5500), uint16_t(0x6600)));
    scheme_->setMetric(UScheme::kTabHeight, 27);
    // An entry that is there before storing. With true the store must not leave it beside the new
    // one as a 41st colour, nor may its black win over the focus colour set above.
    add("color", {{"name", "focus"}, {"value", "#000000"}});
    scheme_->storeColors(section_.get(), true);
    scheme_->storeSizes(section_.get(), true);
    scheme_->storeFonts(section_.get(), true);
    EXPECT_EQ(section_->countChildren(), 40 + 23 + 14);
    IPtr<UScheme> other = freshScheme();
    other->applyDescription(section_.get());
    EXPECT_EQ(other->getColor(UScheme::kFocus).green, 0x5500);
    EXPECT_EQ(other->getMetric(UScheme::kTabHeight), 27);
    // Each stored colour is recognised as a built-in again; one with an unknown name would have
    // become a skin colour.
    EXPECT_EQ(other->getSkinColorCount(), 0);
    EXPECT_EQ(utf8(other->getFont(UScheme::kMonospacedFont).face), "Courier New");

    // With false the sizes are added beside the old ones, so 23 more children bring 77 to 100.
    scheme_->storeSizes(section_.get(), false);
    EXPECT_EQ(section_->countChildren(), 40 + 23 + 14 + 23);
}

} // namespace vorn
