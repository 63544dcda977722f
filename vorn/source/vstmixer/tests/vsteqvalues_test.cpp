// Tests of the equaliser's band values: the type constraint, tables, menu and texts, the gain,
// frequency and quality texts, typed entries and steps, and the frequency law's mappings.
#include "vstmixer/vsteqvalues.h"

#include "base/fstring.h"
#include "gui/menus/umenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vorn {
namespace {

// Copies the characters into a std::string, since the String they come from ends with this
// function, and so that EXPECT_EQ compares contents and not addresses.
std::string textOf(UValue& value)
{
    String out;
    value.toString(out);
    return out.text8();
}

// Each test chooses the process-wide frequency law it needs and leaves the law as it found it.
class EqValuesTest : public ::testing::Test
{
protected:
    // Runs after the test body even when an ASSERT leaves it early, so a changed law can't reach
    // the next test.
    ~EqValuesTest() override { VSTFreqValue::setFrequencyLaw(law_); }

    // Read while the fixture is constructed, which googletest does anew for each test before its
    // body runs, so this is the law from before any change.
    const int32_t law_ = VSTFreqValue::getFrequencyLaw();
};

// Drives setInt with legal and illegal indices for the three band kinds, then reads back the index
// kept, the type identifier and the name.
TEST_F(EqValuesTest, TheConstraintLeavesThreeTypesOnTheOuterBandsAndOneInTheMiddle)
{
    struct Case
    {
        int32_t kind;
        int32_t proposed;
        // The index that setInt leaves after the constraint, which differs from the proposed one
        // when that lies outside the band's selectable types.
        int32_t kept;
        // An identifier is not an index: index 1 is identifier 3 on kind 0 but identifier 2 on
        // kind 2, because each outer band has its own table.
        int32_t typeId;
        const char* name;
    };
    // Illegal proposals go to the nearest end of the selectable range. On kind 0, 5 becomes 2 and
    // -3 becomes 0; on kind 1 just index 0 remains, so 1 becomes 0.
    const Case cases[] = {
        {0, 0, 0, 1, "Parametric I"}, {0, 1, 1, 3, "Low Shelf I"},  {0, 2, 2, 4, "High Pass I"},
        {0, 5, 2, 4, "High Pass I"},  {0, -3, 0, 1, "Parametric I"}, {1, 1, 0, 1, "Parametric I"},
        {2, 1, 1, 2, "High Shelf I"}, {2, 2, 2, 5, "Low Pass I"},   {2, 7, 2, 5, "Low Pass I"},
    };
    for (const Case& c : cases) {
        // A new value per row, so that an index kept from one row can't pass for the result of the
        // next.
        auto value = IPtr<VstEqTypeValue>::adopt(new VstEqTypeValue());
        value->setBandKind(c.kind);
        value->setInt(c.proposed);
        EXPECT_EQ(value->getInt(), c.kept) << c.kind << "/" << c.proposed;
        EXPECT_EQ(value->getTypeId(), c.typeId) << c.kind << "/" << c.proposed;
        EXPECT_EQ(textOf(*value), c.name) << c.kind << "/" << c.proposed;
    }
}

// Follows one value from the middle band to the highest and back, since a change of kind has to
// replace the range, the default and the current index together.
TEST_F(EqValuesTest, ABandKindSetsTheRangeDefaultAndValue)
{
    auto value = IPtr<VstEqTypeValue>::adopt(new VstEqTypeValue());
    EXPECT_EQ(value->getBandKind(), VstEqTypeValue::kMiddleBand);
    EXPECT_EQ(value->getMax(), 1);
    EXPECT_EQ(value->getInt(), 0);
    value->setBandKind(VstEqTypeValue::kHighestBand);
    // -1 is not an index, so a getDefault that answers true without writing its result fails the
    // next check.
    int32_t initial = -1;
    ASSERT_TRUE(value->getDefault(initial));
    EXPECT_EQ(initial, 1);
    // The range spans the table's eight types although the constraint stops at index 2; normalized
    // positions depend on this wider range.
    EXPECT_EQ(value->getMax(), 7);
    EXPECT_EQ(value->getTypeId(), kEqHighShelf1);
    // A normalized position counts the whole table, so an automation lane's 2/7 is Low Pass I.
    EXPECT_NEAR(value->getNormalized(), 1.0f / 7.0f, 1e-6f);
    // The clone has to carry the band kind as well as the index: index 1 would name another type
    // in the lowest band's table.
    auto copy = IPtr<VstEqTypeValue>::adopt(static_cast<VstEqTypeValue*>(value->clone()));
    EXPECT_EQ(copy->getBandKind(), VstEqTypeValue::kHighestBand);
    EXPECT_EQ(copy->getTypeId(), kEqHighShelf1);
    value->setBandKind(VstEqTypeValue::kMiddleBand);
    ASSERT_TRUE(value->getDefault(initial));
    EXPECT_EQ(initial, 0);
    EXPECT_EQ(value->getMax(), 1);
}

// The answer of selectTypeId is the identifier's index in the band's table, which need not be the
// index the value holds afterwards.
TEST_F(EqValuesTest, SelectingAnIdTakesItsIndexOrAnswersMinusOne)
{
    auto value = IPtr<VstEqTypeValue>::adopt(new VstEqTypeValue());
    value->setBandKind(VstEqTypeValue::kLowestBand);
    EXPECT_EQ(value->selectTypeId(kEqHighPass1), 2);
    EXPECT_EQ(value->getTypeId(), kEqHighPass1);
    // A high shelf has no place in the lowest band's table, so the answer is -1 and the value
    // keeps its High Pass I.
    EXPECT_EQ(value->selectTypeId(kEqHighShelf1), -1);
    EXPECT_EQ(value->getTypeId(), kEqHighPass1);
    // Low Shelf II is in the table, yet the constraint keeps the value at its third type.
    EXPECT_EQ(value->selectTypeId(kEqLowShelf2), 5);
    // Index 5 was found and proposed, and the constraint cut it to 2. A caller that needs the
    // resulting type must read the value, not the answer.
    EXPECT_EQ(value->getInt(), 2);
}

// The static mapping passes by the constraint, so it can answer types that setInt would refuse.
TEST_F(EqValuesTest, RecordedPositionsGiveTheTypesOfTheWholeTable)
{
    // An outer band's position times 7 gives the index: 1.0 is index 7, 2/7 is index 2 and 5/7 is
    // index 5.
    EXPECT_EQ(VstEqTypeValue::typeIdFromNormalized(2, 1.0f), kEqHighShelf4);
    EXPECT_EQ(VstEqTypeValue::typeIdFromNormalized(0, 1.0f), kEqLowShelf4);
    EXPECT_EQ(VstEqTypeValue::typeIdFromNormalized(0, 2.0f / 7.0f), kEqHighPass1);
    EXPECT_EQ(VstEqTypeValue::typeIdFromNormalized(2, 5.0f / 7.0f), kEqHighShelf2);
    // The middle band's range is 0 to 1, so its two types change over somewhere between 0.4 and
    // 0.6.
    EXPECT_EQ(VstEqTypeValue::typeIdFromNormalized(1, 0.4f), kEqParametric1);
    EXPECT_EQ(VstEqTypeValue::typeIdFromNormalized(1, 0.6f), kEqParametric2);
    // Positions outside 0 to 1 stay at the table's ends.
    EXPECT_EQ(VstEqTypeValue::typeIdFromNormalized(0, 5.0f), kEqLowShelf4);
    EXPECT_EQ(VstEqTypeValue::typeIdFromNormalized(2, -3.0f), kEqParametric1);
    // NaN compares false with every number, so an ordinary clamp can let it through; here it has
    // to end at the first type.
    EXPECT_EQ(VstEqTypeValue::typeIdFromNormalized(2, std::nanf("")), kEqParametric1);
}

TEST_F(EqValuesTest, TheMenuShowsTheSelectableTypesOnly)
{
    auto value = IPtr<VstEqTypeValue>::adopt(new VstEqTypeValue());
    value->setBandKind(VstEqTypeValue::kLowestBand);
    value->fillMenu();
    // The same menu object is used for the rest of the test, so refilling and clearing must change
    // its entries and not replace the menu.
    UMenu* menu = value->getMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->countItems(), 3);
    const char16_t* names[] = {u"Parametric I", u"Low Shelf I", u"High Pass I"};
    // The tag of an entry is the index of its type, which ties the entry to what setInt takes.
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(menu->getItem(i)->getTitle() == ConstString(names[i])) << i;
        EXPECT_EQ(menu->getItem(i)->getTag(), i);
    }
    // The menu leaves the range as it is.
    EXPECT_EQ(value->getMax(), 7);
    value->setBandKind(VstEqTypeValue::kMiddleBand);
    value->fillMenu();
    // One entry and not four: a refill drops the earlier entries before it adds its own.
    EXPECT_EQ(menu->countItems(), 1);
    value->clearMenu();
    EXPECT_EQ(menu->countItems(), 0);
}

TEST_F(EqValuesTest, ShortTextsAndStepsOfTheType)
{
    auto value = IPtr<VstEqTypeValue>::adopt(new VstEqTypeValue());
    value->setBandKind(VstEqTypeValue::kHighestBand);
    String text;
    // The length picks between two forms and does not cut the text: 10 gives the short name, while
    // 11 gives the long one, although that has twelve characters.
    value->toShortString(text, 10);
    EXPECT_STREQ(text.text8(), "Hi Shlf 1");
    value->toShortString(text, 11);
    EXPECT_STREQ(text.text8(), "High Shelf I");
    // From index 1 the first step reaches 2, the last selectable type, and the second stays there.
    // The three steps down then go 1, 0 and 0 again.
    value->increment();
    EXPECT_EQ(value->getTypeId(), kEqLowPass1);
    value->increment();
    EXPECT_EQ(value->getTypeId(), kEqLowPass1);
    value->decrement();
    value->decrement();
    value->decrement();
    EXPECT_EQ(value->getInt(), 0);
}

TEST_F(EqValuesTest, GainTextsAreTenthsOfADecibel)
{
    const std::pair<int32_t, const char*> cases[] = {
        {32766, "24.0"}, {16383, "0.0"}, {16315, "-0.1"}, {16349, "0.0"}, {0, "-24.0"}, {15700, "-1.0"},
    };
    auto gain = IPtr<VSTGainValue>::adopt(new VSTGainValue());
    for (const auto& c : cases) {
        gain->setInt(c.first);
        EXPECT_EQ(textOf(*gain), c.second) << c.first;
    }
}

TEST_F(EqValuesTest, GainEntriesStepsAndDecibels)
{
    auto gain = IPtr<VSTGainValue>::adopt(new VSTGainValue());
    gain->fromString(u"6");
    // 6 dB is 6/24 of 16383, or 4095.75 units above the centre; the sum 20478.75 loses its
    // fraction. The tolerance below covers that loss of about 0.001 dB.
    EXPECT_EQ(gain->getInt(), 20478);
    EXPECT_NEAR(gain->getDecibels(), 6.0f, 0.002f);
    // A comma serves as the decimal sign: -3.5 dB is 2389.19 units below the centre, and 13993.81
    // becomes 13993.
    gain->fromString(u"-3,5");
    EXPECT_EQ(gain->getInt(), 13993);
    gain->fromString(u"99");
    EXPECT_EQ(gain->getInt(), VSTGainValue::kMaximum);
    // Text without a number leaves the value where it was, here at the maximum from the entry
    // before.
    gain->fromString(u"loud");
    EXPECT_EQ(gain->getInt(), VSTGainValue::kMaximum);
    gain->setInt(16383);
    // A step is 68 units, close to a tenth of a decibel: 16383 - 68 = 16315, and two steps up make
    // 16451.
    gain->decrement();
    EXPECT_EQ(gain->getInt(), 16315);
    gain->increment();
    gain->increment();
    EXPECT_EQ(gain->getInt(), 16451);
    gain->setNormalized(0.5f);
    EXPECT_FLOAT_EQ(gain->getDecibels(), 0.0f);
}

TEST_F(EqValuesTest, FrequencyTextsUnderTheLinearLaw)
{
    VSTFreqValue::setFrequencyLaw(VSTFreqValue::kLinear);
    auto frequency = IPtr<VSTFreqValue>::adopt(new VSTFreqValue());
    // Up to 9999 Hz the text has one decimal, above that none, so 9999.0 and 9999.4 fall on
    // different sides. Numbers below 100 get a leading blank.
    const std::pair<float, const char*> cases[] = {
        {9999.0f, "9999.0 Hz"}, {9999.4f, "9999 Hz"}, {12000.0f, "12000 Hz"}, {50.0f, " 50.0 Hz"}, {20.0f, " 20.0 Hz"},
    };
    for (const auto& c : cases) {
        frequency->setHz(c.first, false);
        // Under the linear law the stored number is the frequency itself, so no conversion stands
        // between setHz and getFloat.
        EXPECT_FLOAT_EQ(frequency->getFloat(), c.first);
        EXPECT_EQ(textOf(*frequency), c.second) << c.first;
    }
    frequency->setHz(2500.0f, false);
    String text;
    // "2500.0 Hz" has nine characters, so a length of 8 leaves the bare number and 9 gives the
    // full text.
    frequency->toShortString(text, 8);
    EXPECT_STREQ(text.text8(), "2500");
    frequency->toShortString(text, 9);
    EXPECT_STREQ(text.text8(), "2500.0 Hz");
}

// A last character of *, /, + or - applies the typed number to the present frequency; without one
// the number replaces it.
TEST_F(EqValuesTest, TypedFrequenciesApplyTheirLastCharacter)
{
    // Entries work in Hz, so both laws must give the same frequencies although they store
    // different numbers.
    for (int32_t law : {VSTFreqValue::kLinear, VSTFreqValue::kCubic}) {
        VSTFreqValue::setFrequencyLaw(law);
        struct Case
        {
            const char16_t* text;
            float hz;
        };
        // From 1000 Hz, "2*" doubles and "50-" gives 950. "0/" changes nothing, which avoids a
        // division by zero. "1,5k" does not mean 1500: like "none" it ends at the lower limit of
        // 20 Hz.
        const Case cases[] = {
            {u"2*", 2000.0f}, {u"2/", 500.0f}, {u"0/", 1000.0f}, {u"50+", 1050.0f}, {u"50-", 950.0f},
            {u"440", 440.0f}, {u"1,5k", 20.0f}, {u"none", 20.0f},
        };
        for (const Case& c : cases) {
            auto frequency = IPtr<VSTFreqValue>::adopt(new VSTFreqValue());
            // The operators need a known starting frequency, so each row begins again at 1000 Hz.
            frequency->setHz(1000.0f, false);
            frequency->fromString(c.text);
            // The tolerance is relative because the cubic law takes a frequency through a cube
            // root and back in float.
            EXPECT_NEAR(frequency->getHz(), c.hz, c.hz * 2e-4f) << law << " " << String(c.text).text8();
        }
    }
}

TEST_F(EqValuesTest, TheCubicLawGivesTheLowFrequenciesMoreTravel)
{
    VSTFreqValue::setFrequencyLaw(VSTFreqValue::kCubic);
    // 980/19980 is about 0.049 and its cube root about 0.366, so 1000 Hz lies near 7334, over a
    // third of the way up, where a linear scale would give it 5 percent.
    const float expected = 20.0f + std::pow(980.0f / 19980.0f, 0.33333334f) * 19980.0f;
    EXPECT_FLOAT_EQ(VSTFreqValue::hzToValue(1000.0f), expected);
    // The cubic law clamps the frequency to 20 to 20000 before it takes the root.
    EXPECT_FLOAT_EQ(VSTFreqValue::hzToValue(5.0f), 20.0f);
    EXPECT_FLOAT_EQ(VSTFreqValue::hzToValue(50000.0f), 20000.0f);
    // Back from a position the law cubes: 0.5 gives 0.125 of the 19980 Hz span, so half the travel
    // is 2517.5 Hz.
    EXPECT_FLOAT_EQ(VSTFreqValue::hzOfNormalized(0.5f), 20.0f + 19980.0f * 0.125f);
    auto frequency = IPtr<VSTFreqValue>::adopt(new VSTFreqValue());
    for (float hz : {20.0f, 100.0f, 800.0f, 2000.0f, 12000.0f, 20000.0f}) {
        frequency->setHz(hz, false);
        EXPECT_NEAR(frequency->getHz(), hz, hz * 1e-4f) << hz;
    }
    // Under the linear law the number is the frequency itself, not clamped.
    VSTFreqValue::setFrequencyLaw(VSTFreqValue::kLinear);
    EXPECT_FLOAT_EQ(VSTFreqValue::hzToValue(5.0f), 5.0f);
    EXPECT_FLOAT_EQ(VSTFreqValue::hzOfNormalized(0.5f), 10010.0f);
}

// A step multiplies the frequency by 10 to the power 0.0225, about 1.053, so 1000 Hz goes to about
// 1053 Hz and a step down divides by the same factor. At 20000 Hz a step up stays at the limit.
TEST_F(EqValuesTest, FrequencyStepsMoveByAboutFivePercent)
{
    VSTFreqValue::setFrequencyLaw(VSTFreqValue::kCubic);
    auto frequency = IPtr<VSTFreqValue>::adopt(new VSTFreqValue());
    frequency->setHz(1000.0f, false);
    frequency->increment();
    EXPECT_NEAR(frequency->getHz(), 1000.0f * std::pow(10.0f, 0.0225f), 0.5f);
    frequency->decrement();
    EXPECT_NEAR(frequency->getHz(), 1000.0f, 0.5f);
    frequency->setHz(20000.0f, false);
    frequency->increment();
    EXPECT_FLOAT_EQ(frequency->getHz(), 20000.0f);
}

TEST_F(EqValuesTest, QualityTextsEntriesStepsAndEngineForm)
{
    auto q = IPtr<VSTQValue>::adopt(new VSTQValue());
    q->setInt(VSTQValue::kMaximum);
    EXPECT_EQ(textOf(*q), "12.0");
    q->setInt(0);
    EXPECT_EQ(textOf(*q), "0.0");
    // With these type codes the text names the filter and no longer shows the number, even though
    // the stored quality is still there.
    const std::pair<int32_t, const char*> codes[] = {{2, "H shelf"}, {3, "L shelf"}, {4, "H pass"}, {5, "L pass"}};
    for (const auto& c : codes) {
        q->setTypeCode(c.first);
        EXPECT_EQ(textOf(*q), c.second) << c.first;
    }
    auto copy = IPtr<VSTQValue>::adopt(static_cast<VSTQValue*>(q->clone()));
    EXPECT_EQ(copy->getTypeCode(), 5);
    // Code 8 brings the number back, so the entry below can be checked by its text.
    q->setTypeCode(8);
    q->fromString(u"6");
    // The scale runs from 0 to 12, so 6 is half the maximum. A step is 91 units, about 0.033 on
    // that scale.
    EXPECT_EQ(q->getInt(), 16383);
    EXPECT_EQ(textOf(*q), "6.0");
    q->increment();
    EXPECT_EQ(q->getInt(), 16474);
    q->decrement();
    q->decrement();
    EXPECT_EQ(q->getInt(), 16292);
    q->setInt(0);
    // The engine form does not start at 0: the lowest quality is 0.33/36 and the highest 1. The
    // points checked here lie on a straight line, for 0.33 + 0.018783292 * 35.67 is 1.
    EXPECT_FLOAT_EQ(q->getEngineForm(), 0.33f / 36.0f);
    q->setInt(VSTQValue::kMaximum);
    EXPECT_FLOAT_EQ(q->getEngineForm(), 1.0f);
    // The middle bands' default quality is exactly 1 in the engine form.
    EXPECT_NEAR(VSTQValue::engineFormOf(0.018783292f) * 36.0f, 1.0f, 1e-5f);
    // normalizedOf undoes engineFormOf, so a quality survives the way to the engine form and back.
    EXPECT_NEAR(VSTQValue::normalizedOf(VSTQValue::engineFormOf(0.25f)), 0.25f, 1e-6f);
}

} // namespace
} // namespace vorn
