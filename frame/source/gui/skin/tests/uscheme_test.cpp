// Tests of UScheme and USystemScheme: name tables, defaults, skin colours, reset and cloning.
#include "gui/skin/uscheme.h"

#include "gui/controls/uplatformprogressbar.h"
#include "gui/controls/uslider.h"
#include "gui/skin/usystemcolors.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

// A scheme with the defaults of a plain application.
IPtr<UScheme> makeScheme()
{
    // Construction alone gives fixed metrics. The two calls after it fill in colours and fonts,
    // and the scroll bar width then comes from the system instead of the fixed 18.
    auto scheme = IPtr<UScheme>::adopt(new UScheme());
    scheme->initSystemColors();
    scheme->initDefaultFonts();
    return scheme;
}

} // namespace

TEST(UScheme, NameTablesAnswerTheirIndexExactlyAndCaseSensitively)
{
    struct Case
    {
        // A plain pointer to a static member function, so one table of cases can cover colours,
        // sizes and fonts.
        int32_t (*lookup)(const char*);
        const char* name;
        int32_t index;
    };
    // The rows with -1 cover wrong case, a trailing space and a null name: a name has to match in
    // full, letter for letter.
    const Case cases[] = {
        {&UScheme::colorIndexOf, "buttonface", 0},
        {&UScheme::colorIndexOf, "datafieldforeinactive", 14},
        {&UScheme::colorIndexOf, "progressbar", 39},
        {&UScheme::colorIndexOf, "ButtonFace", -1},
        {&UScheme::colorIndexOf, "buttonface ", -1},
        {&UScheme::colorIndexOf, nullptr, -1},
        {&UScheme::sizeIndexOf, "margin", 0},
        {&UScheme::sizeIndexOf, "scrollbarwidth", 6},
        {&UScheme::sizeIndexOf, "dlg.btn.sizer.inset", 22},
        {&UScheme::sizeIndexOf, "Margin", -1},
        {&UScheme::fontIndexOf, "message", 0},
        {&UScheme::fontIndexOf, "dataXL", 8},
        {&UScheme::fontIndexOf, "column", 13},
        {&UScheme::fontIndexOf, "datax1", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lookup(c.name), c.index) << (c.name ? c.name : "(null)");
    // Going from index to name and back also catches duplicates, since two equal names in a table
    // could answer with only one index.
    for (int32_t i = 0; i < UScheme::kColorCount; ++i)
        EXPECT_EQ(UScheme::colorIndexOf(UScheme::colorName(i)), i);
    for (int32_t i = 0; i < UScheme::kMetricCount; ++i)
        EXPECT_EQ(UScheme::sizeIndexOf(UScheme::sizeName(i)), i);
    // Index 40 follows "progressbar" at 39, and -1 lies before the first entry. Both answer null.
    EXPECT_EQ(UScheme::colorName(40), nullptr);
    EXPECT_EQ(UScheme::sizeName(-1), nullptr);
}

TEST(UScheme, ConstructionKeepsDefaultMetricsAndWhiteTransparentColour)
{
    auto scheme = IPtr<UScheme>::adopt(new UScheme());
    // Listed in the order of the metric indexes: the first 8 is "margin", and the 18 at index 6 is
    // "scrollbarwidth".
    const int32_t expected[UScheme::kMetricCount] = {8, 22, 80, 20, 80, 2, 18, 16, 20, 20, 2, 2,
                                                     20, 50, 2, 16, 0, 9, 9, 8, 8, 8, 18};
    for (int32_t i = 0; i < UScheme::kMetricCount; ++i)
        EXPECT_EQ(scheme->getMetric(i), expected[i]) << i;
    // The cast picks the constructor: a signed number selects a standard colour by its index,
    // while an unsigned one is read as an RGB value.
    EXPECT_TRUE(scheme->getTransparentColor().equals(UColor(int32_t(1))));
    EXPECT_FALSE(scheme->isCustomized());
    EXPECT_TRUE(scheme->isTypeOf("UScheme"));
    EXPECT_TRUE(scheme->isTypeOf("CmObject"));
    // The type check accepts the class itself and its bases, but not a class derived from it.
    EXPECT_FALSE(scheme->isTypeOf("USystemScheme"));
}

TEST(UScheme, SystemColoursFillPensAndBrushesTogether)
{
    auto scheme = makeScheme();
    EXPECT_TRUE(scheme->getColor(UScheme::kButtonFace).equals(getSystemColor(kSysColorButtonFace)));
    EXPECT_TRUE(scheme->getColor(UScheme::kFocus).equals(getSystemColor(kSysColorHighlight)));
    // Standard colour 18 is the blue that the next check spells out as 0x0000FF.
    EXPECT_TRUE(scheme->getColor(UScheme::kHyperlink).equals(UColor(int32_t(18))));
    EXPECT_EQ(scheme->getColor(UScheme::kHyperlink).getRGB(), 0x0000FFu);
    EXPECT_EQ(scheme->getColor(UScheme::kPreferenceHeader).getRGB(), 0x787878u);
    EXPECT_EQ(scheme->getColor(UScheme::kDataFieldLedBack).getRGB(), 0u);
    // Pens and brushes each carry a colour of their own, so the scheme has to keep the two in step
    // at every index.
    for (int32_t i = 0; i < UScheme::kColorCount; ++i)
        EXPECT_TRUE(scheme->getPen(i).color.equals(scheme->getBrush(i).getColor())) << i;
    // One call must reach both places: the pen is read directly and the colour through getColor.
    scheme->setColor(5, UColor(uint32_t(0x123456)));
    EXPECT_EQ(scheme->getPen(5).color.getRGB(), 0x123456u);
    EXPECT_EQ(scheme->getColor(5).getRGB(), 0x123456u);
}

TEST(UScheme, DefaultFontsComeFromTheFontTable)
{
    auto scheme = makeScheme();
    const UFont& mono = scheme->getFont(UScheme::kMonospacedFont);
    EXPECT_STREQ(mono.face.text8(), "Courier New");
    EXPECT_EQ(mono.size, 12);
    EXPECT_EQ(mono.flags, 0);
    // Just the low byte of the family code is compared. The higher bits are left open.
    EXPECT_EQ(mono.familyCode & 0xFF, 49);
    const UFont& data = scheme->getFont(UScheme::kDataFont);
    EXPECT_STREQ(data.face.text8(), "Microsoft Sans Serif");
    EXPECT_EQ(data.size, 11);
    EXPECT_EQ(data.flags, UFont::kBold);
    EXPECT_EQ(data.familyCode & 0xFF, 34);
    EXPECT_EQ(scheme->getFont(UScheme::kDataXLFont).size, 16);
    EXPECT_EQ(scheme->getFont(UScheme::kColumnFont).size, 11);
    for (int32_t i = 0; i < UScheme::kFontCount; ++i)
        EXPECT_EQ(scheme->getFont(i).color.getRGB(), 0u);
    // Replaces the fixed width that the constructor set, so the value depends on the machine and
    // is compared with the system's answer.
    EXPECT_EQ(scheme->getMetric(UScheme::kScrollBarWidth), getSystemMetric(kSysMetricHScrollArrowWidth));
}

TEST(UScheme, SkinColoursAreNamedEntriesSeparateFromTheBuiltInNames)
{
    auto scheme = makeScheme();
    // A recognisable value, there to show that a failed look-up leaves the output alone.
    UColor out(uint32_t(0xABCDEF));
    // getSkinColor knows the added entries but not the built-in names, although "buttonface" is a
    // valid colour name.
    EXPECT_FALSE(scheme->getSkinColor("buttonface", out));
    EXPECT_EQ(out.getRGB(), 0xABCDEFu);

    scheme->setSkinColor("matrixcellfocuscolor", UColor(uint32_t(0x112233)));
    // Setting a name again overwrites its entry, so the count stays at one and the second value is
    // the one found.
    scheme->setSkinColor("matrixcellfocuscolor", UColor(uint32_t(0x445566)));
    EXPECT_EQ(scheme->getSkinColorCount(), 1);
    ASSERT_TRUE(scheme->getSkinColor("matrixcellfocuscolor", out));
    EXPECT_EQ(out.getRGB(), 0x445566u);
    EXPECT_FALSE(scheme->getSkinColor("MatrixCellFocusColor", out));

    UColor named;
    EXPECT_TRUE(scheme->getNamedColor("matrixcellfocuscolor", 19, named));
    EXPECT_EQ(named.getRGB(), 0x445566u);
    // Unlike getSkinColor, this look-up writes to the output on failure: it returns false and
    // fills in standard colour 19, the fallback passed.
    EXPECT_FALSE(scheme->getNamedColor("unknown", 19, named));
    EXPECT_TRUE(named.equals(UColor(int32_t(19))));
    // Here the fallback is an index into the scheme's own colours, so the result follows the
    // scheme and is not a fixed colour.
    EXPECT_FALSE(scheme->getNamedColorOr("unknown", UScheme::kListBack, named));
    EXPECT_TRUE(named.equals(scheme->getColor(UScheme::kListBack)));

    // The lookup by any name knows built-in names and skin colours.
    EXPECT_TRUE(scheme->findColor("buttonface", out));
    EXPECT_TRUE(out.equals(scheme->getColor(0)));
    EXPECT_TRUE(scheme->getColor("matrixcellfocuscolor", out));
    EXPECT_EQ(out.getRGB(), 0x445566u);
    out = UColor(uint32_t(1));
    // This look-up has no fallback, so the output keeps the value set just before.
    EXPECT_FALSE(scheme->findColor("nothing", out));
    EXPECT_EQ(out.getRGB(), 1u);
}

TEST(UScheme, ResetRestoresColoursAndFontsButKeepsMetrics)
{
    auto scheme = makeScheme();
    scheme->setCustomized(true);
    // Differs from the default of 8, so the check after the reset can tell a kept metric from a
    // restored one.
    scheme->setMetric(UScheme::kMargin, 6);
    scheme->setColor(UScheme::kButtonFace, UColor(uint32_t(0xFF0000)));
    scheme->setSkinColor("extra", UColor(uint32_t(0x00FF00)));
    scheme->setMetric(UScheme::kScrollBarWidth, 40);

    EXPECT_TRUE(scheme->resetToDefaults());
    EXPECT_FALSE(scheme->isCustomized());
    EXPECT_EQ(scheme->getMetric(UScheme::kMargin), 6);
    // The exception among the metrics: the width is read from the system again, so the 40 set
    // above does not survive.
    EXPECT_EQ(scheme->getMetric(UScheme::kScrollBarWidth), getSystemMetric(kSysMetricHScrollArrowWidth));
    EXPECT_TRUE(scheme->getColor(UScheme::kButtonFace).equals(getSystemColor(kSysColorButtonFace)));
    // Skin colours have no default to return to, so the reset removes them.
    EXPECT_EQ(scheme->getSkinColorCount(), 0);
    EXPECT_EQ(scheme->getFont(0).size, 12);
}

TEST(UScheme, CloneCopiesEverythingAndOwnsItsSkinColours)
{
    auto scheme = makeScheme();
    scheme->setSkinColor("a", UColor(uint32_t(0x010203)));
    scheme->setMetric(UScheme::kTabHeight, 33);
    scheme->setColor(UScheme::kText, UColor(uint32_t(0x0A0B0C)));
    // clone returns a new object through its base type with one reference, which the pointer takes
    // over.
    auto copy = IPtr<UScheme>::adopt(static_cast<UScheme*>(scheme->clone()));
    // Changed after cloning. If the two schemes shared their skin colours, the copy would now
    // answer white instead of 0x010203.
    scheme->setSkinColor("a", UColor(uint32_t(0xFFFFFF)));

    UColor out;
    ASSERT_TRUE(copy->getSkinColor("a", out));
    EXPECT_EQ(out.getRGB(), 0x010203u);
    EXPECT_EQ(copy->getMetric(UScheme::kTabHeight), 33);
    EXPECT_EQ(copy->getPen(UScheme::kText).color.getRGB(), 0x0A0B0Cu);
    EXPECT_STREQ(copy->getFont(9).face.text8(), "Courier New");

    auto system = IPtr<USystemScheme>::adopt(new USystemScheme());
    auto systemCopy = IPtr<CmObject>::adopt(system->clone());
    // Cloning must yield the derived class. A copy made as a plain UScheme would lose the font
    // behaviour tested below.
    EXPECT_TRUE(systemCopy->isTypeOf("USystemScheme"));
}

TEST(USystemScheme, DataFontsAnswerTheMessageFont)
{
    auto scheme = IPtr<USystemScheme>::adopt(new USystemScheme());
    scheme->initSystemColors();
    scheme->initDefaultFonts();
    // Addresses are compared, not contents: the data fonts are answered with the message font
    // object itself, not an equal copy.
    EXPECT_EQ(&scheme->getFont(UScheme::kSmallDataFont), &scheme->getFont(UScheme::kMessageFont));
    EXPECT_EQ(&scheme->getFont(UScheme::kDataFont), &scheme->getFont(UScheme::kMessageFont));
    // The label font keeps an object of its own, so the redirection does not cover every font.
    EXPECT_NE(&scheme->getFont(UScheme::kLabelFont), &scheme->getFont(UScheme::kMessageFont));
    scheme->setColor(UScheme::kFrameBottom, UColor(uint32_t(0x808080)));
    EXPECT_EQ(scheme->getColor(UScheme::kFrameBottom).getRGB(), 0x808080u);
    EXPECT_TRUE(scheme->isTypeOf("USystemScheme"));
    EXPECT_TRUE(scheme->isTypeOf("UScheme"));
}

TEST(UScheme, CreateControlMakesTheKindsThatExist)
{
    auto scheme = makeScheme();
    URect frame(0, 0, 100, 20);
    // The caller owns the control that comes back and has to release it, as no parent takes it
    // over here.
    UControl* slider = scheme->createControl(UScheme::kSliderControl, frame, 0, nullptr, nullptr);
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->isTypeOf("USlider"));
    slider->release();
    UControl* bar = scheme->createControl(UScheme::kProgressBarControl, frame, 0, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isTypeOf("UPlatformProgressBar"));
    bar->release();
    // Kinds that cannot be made, the negative one included, answer null, so a caller has to check
    // the result before using it.
    for (int32_t kind : {6, 7, 9, -1})
        EXPECT_EQ(scheme->createControl(kind, frame, 0, nullptr, nullptr), nullptr) << kind;
}

} // namespace vorn
