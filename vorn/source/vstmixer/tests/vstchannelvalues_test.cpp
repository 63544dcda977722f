// Tests of the channel's pan, input-gain, meter and raised-top fader values: their texts, the texts
// they read back, their gains, the fader's link-group moves, and the meters of one channel as one
// value.
#include "vstmixer/vstchannelvalues.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/fstring.h"
#include "collect/fattributes.h"
#include "gui/values/tests/valuetesting.h"
#include "vstmixer/gaincurve.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstvolumevalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vorn {
namespace {

// Goes through the UValue base, so one helper serves the pan, gain, meter and fader values. The
// characters are copied into a std::string before the local String is destroyed, so the result may
// be kept after the value has moved on.
std::string textOf(UValue& value)
{
    String text;
    value.toString(text);
    return text.text8();
}

std::string shortTextOf(VSTPanValue& value)
{
    String text;
    value.toShortString(text);
    return text.text8();
}

TEST(VSTPanValue, ThePositionTextsNameTheSideAndTheDistanceFromTheCentre)
{
    struct Case
    {
        int32_t mode;
        float position;
        const char* text;
    };
    // Positions run from 0 to 32767 with the centre at 16383.5, and percents count from the centre
    // to one end. 0.75 * 32767 = 24575.25 is 8191.75 past the centre, half of 16383.5 and so 50
    // percent; 0.35 * 32767 = 11468.45 is 4915.05 before it, 30 percent.
    const float right75 = 0.75f * 32767.0f;
    const float left35 = 0.35f * 32767.0f;
    // The comparison is exact, so spacing counts: left-right joins letter and number, while the
    // other two axes put a space between them and, on the far side, another after the number.
    const Case cases[] = {
        {VSTPanValue::kLeftRight, 0.0f, "L"},       {VSTPanValue::kLeftRight, 32767.0f, "R"},
        {VSTPanValue::kLeftRight, 16383.5f, "C"},   {VSTPanValue::kLeftRight, left35, "L30"},
        {VSTPanValue::kLeftRight, right75, "R50"},  {VSTPanValue::kFrontRear, right75, "R 50 "},
        {VSTPanValue::kFrontRear, left35, "F 30"},  {VSTPanValue::kTopBottom, left35, "T 30"},
        {VSTPanValue::kTopBottom, right75, "B 50 "}, {VSTPanValue::kFrontRear, 16383.5f, "C"},
    };
    for (const Case& c : cases) {
        auto value = IPtr<VSTPanValue>::adopt(new VSTPanValue());
        value->setMode(c.mode);
        value->setFloat(c.position);
        EXPECT_EQ(textOf(*value), c.text) << "mode " << c.mode << " at " << c.position;
        EXPECT_EQ(shortTextOf(*value), c.text) << "mode " << c.mode << " at " << c.position;
    }
}

TEST(VSTPanValue, TheSideLevelsFollowThePanLawWithADeadZoneAroundTheCentre)
{
    struct Case
    {
        float lawGain;
        float position;
        const char* text;
    };
    // The law gain is the level of each side at the centre: 20 * log10(0.5) = -6.0. 16128 and
    // 16640 lie about 256 units either side of 16383.5 and still read as the centre, while 200 and
    // 32700 already read as the ends. At 0.9 of the range the figures lie on straight lines
    // through the law gain: left 0.1 / 0.5 * 0.7071 = 0.1414, or -17.0 dB, right 0.7071 + 0.8 *
    // 0.2929 = 0.9414, or -0.5 dB.
    const Case cases[] = {
        {0.5f, 16383.5f, "-6.0  -6.0"}, {0.5f, 16128.0f, "-6.0  -6.0"},  {0.5f, 16640.0f, "-6.0  -6.0"},
        {0.5f, 0.0f, "0.0  -oo"},       {0.5f, 200.0f, "0.0  -oo"},      {0.5f, 32767.0f, "-oo  0.0"},
        // Hard right under the -3 dB law, then 90 percent right: the left side below -10 dB.
        {0.70710677f, 32700.0f, "-oo  0.0"}, {0.70710677f, 0.9f * 32767.0f, "-17.0 -0.5"},
    };
    for (const Case& c : cases) {
        auto value = IPtr<VSTPanValue>::adopt(new VSTPanValue());
        // The loop sets no mode and relies on side levels being what a new value starts with.
        ASSERT_EQ(value->getMode(), VSTPanValue::kSideLevels);
        value->setPanLawGain(c.lawGain);
        value->setFloat(c.position);
        EXPECT_EQ(textOf(*value), c.text) << c.lawGain << " at " << c.position;
    }
}

TEST(VSTPanValue, TypedTextsSetThePosition)
{
    struct Case
    {
        int32_t mode;
        const char16_t* text;
        float position;
    };
    const float left30 = 32767.0f * 0.7f / 2.0f;
    // A minus sign works as the near side's letter, a comma serves as decimal point (R12,5 is
    // 16383.5 * 1.125, or 0.5625 of the range) and a percent past 100 stops at the end, so L250
    // gives 0. In the side-level mode a number is a level instead: L0 is the left side at 0 dB and
    // so hard left, L-200 leaves the left silent and goes hard right, and 3, above 0 dB, stops at
    // hard right.
    const Case cases[] = {
        {VSTPanValue::kLeftRight, u"L30", left30},     {VSTPanValue::kLeftRight, u"-30", left30},
        {VSTPanValue::kTopBottom, u"l30", left30},     {VSTPanValue::kLeftRight, u"R50", 32767.0f * 0.75f},
        {VSTPanValue::kFrontRear, u"c", 16383.5f},     {VSTPanValue::kSideLevels, u"Centre", 16383.5f},
        {VSTPanValue::kLeftRight, u"far", 32767.0f},   {VSTPanValue::kLeftRight, u"L250", 0.0f},
        {VSTPanValue::kLeftRight, u"R12,5", 32767.0f * 0.5625f},
        // The front-rear and third axes' own near-side letter counts only as the first letter:
        // the far side's words read as the far side.
        {VSTPanValue::kTopBottom, u"Bottom 30", 32767.0f * 0.65f}, {VSTPanValue::kTopBottom, u"bottom", 32767.0f},
        {VSTPanValue::kTopBottom, u" T 30", left30},           {VSTPanValue::kTopBottom, u"top 30", left30},
        {VSTPanValue::kFrontRear, u"Rear 30", 32767.0f * 0.65f}, {VSTPanValue::kFrontRear, u"Front 30", left30},
        {VSTPanValue::kFrontRear, u"rear left 30", left30},    {VSTPanValue::kLeftRight, u"Right 30", 32767.0f * 0.65f},
        {VSTPanValue::kLeftRight, u"T30", 32767.0f * 0.65f},  {VSTPanValue::kTopBottom, u"-30", left30},
        // The side levels: one side's level in dB, the left side with a marker.
        {VSTPanValue::kSideLevels, u"L0", 0.0f},       {VSTPanValue::kSideLevels, u"0", 32767.0f},
        {VSTPanValue::kSideLevels, u"L-6.0206", 16383.5f}, {VSTPanValue::kSideLevels, u"L-200", 32767.0f},
        {VSTPanValue::kSideLevels, u"3", 32767.0f},
    };
    for (const Case& c : cases) {
        auto value = IPtr<VSTPanValue>::adopt(new VSTPanValue());
        value->setMode(c.mode);
        // Matters to the side-level cases: with 0.5 at the centre, a left level of -6.0206 dB is a
        // gain of 0.5 and lands on 16383.5. Under another law the same text would mean another
        // place.
        value->setPanLawGain(0.5f);
        // A start that none of the expected positions shares, so a text that is ignored fails
        // instead of passing by chance.
        value->setFloat(1000.0f);
        value->fromString(c.text);
        EXPECT_NEAR(value->getFloat(), c.position, 0.05f) << "mode " << c.mode << " text " << String(c.text).text8();
    }
}

TEST(VSTPanValue, ThePositionTextsOfEveryAxisReadBackToTheirPosition)
{
    const float left35 = 0.35f * 32767.0f;
    const float right75 = 0.75f * 32767.0f;
    for (int32_t mode : {VSTPanValue::kLeftRight, VSTPanValue::kFrontRear, VSTPanValue::kTopBottom})
        for (float position : {left35, right75, 0.0f, 32767.0f}) {
            auto shown = IPtr<VSTPanValue>::adopt(new VSTPanValue());
            shown->setMode(mode);
            shown->setFloat(position);
            const std::string text = textOf(*shown);
            auto typed = IPtr<VSTPanValue>::adopt(new VSTPanValue());
            typed->setMode(mode);
            typed->setFloat(16383.5f);
            typed->fromString(String(text.c_str()).text16());
            // The texts hold whole percents, and one percent is 163.8 units, half a hundredth of
            // the range; the allowance of a hundredth is two percents.
            EXPECT_NEAR(typed->getFloat(), position, 0.01f * 32767.0f) << "mode " << mode << " text " << text;
        }
}

TEST(VSTPanValue, TheSideLevelTextsReadBackToTheirPositionUnderEveryPanLaw)
{
    // The two levels as written, the quieter side's telling the place: the centre's "-6.0  -6.0"
    // read as a left level of +6 dB would go hard left, and "-oo  0.0" hard left too.
    const float positions[] = {0.0f, 300.0f, 5000.0f, 12000.0f, 16383.5f, 21000.0f, 29490.0f, 32500.0f, 32767.0f};
    // These laws put the centre at about -6, -4.5, -3 and 0 dB. One place can therefore write
    // different figures under each, and the reading value must be given the law that wrote the
    // text, as typed is below.
    for (float law : {0.5f, 0.59460354f, 0.70710677f, 1.0f})
        for (float position : positions) {
            auto shown = IPtr<VSTPanValue>::adopt(new VSTPanValue());
            shown->setPanLawGain(law);
            shown->setFloat(position);
            const std::string text = textOf(*shown);
            auto typed = IPtr<VSTPanValue>::adopt(new VSTPanValue());
            typed->setPanLawGain(law);
            typed->setFloat(1000.0f);
            typed->fromString(String(text.c_str()).text16());
            // Within the dead zone and the edges every place writes the same text; elsewhere the
            // tenths of a dB leave the place a little off.
            const float expected = position < 256.0f ? 0.0f : (position > 32256.0f ? 32767.0f : position);
            // Of the positions, 300 lies just outside the lower edge band and must come back as
            // itself, while 32500 lies within the upper one and comes back as 32767.
            EXPECT_NEAR(typed->getFloat(), expected, 0.005f * 32767.0f) << "law " << law << " text " << text;
        }
}

TEST(VSTPanValue, ACopyTakesTheModeAndTheDefaultIsTheCentre)
{
    auto value = IPtr<VSTPanValue>::adopt(new VSTPanValue());
    value->setMode(VSTPanValue::kFrontRear);
    auto copy = IPtr<VSTPanValue>::adopt(static_cast<VSTPanValue*>(value->clone()));
    EXPECT_EQ(copy->getMode(), VSTPanValue::kFrontRear);
    float centre = 0.0f;
    ASSERT_TRUE(copy->getDefaultFloat(centre));
    EXPECT_EQ(centre, 16383.5f);
    // The default is a position to return to, not the one a value is made with: a new value stands
    // at 0 until it is set.
    EXPECT_EQ(value->getFloat(), 0.0f);
}

TEST(VSTPanVolumeValue, ItsOwnTextsReadBackToBothPositions)
{
    // Each side's part of the text, its "C" or its "R" included, sets that side only.
    struct Case
    {
        float leftRight;
        float frontRear;
    };
    // The pairs put the centre on one side, on the other and on both, since a bare "C" is the same
    // for either axis and the reader must tell by its place in the text which one it belongs to.
    const Case cases[] = {{0.5f, 0.3f}, {0.5f, 0.75f}, {0.75f, 0.5f}, {0.75f, 0.8f},
                          {0.35f, 0.5f}, {0.5f, 0.5f}, {0.35f, 0.75f}, {0.2f, 0.1f}};
    for (const Case& c : cases) {
        auto leftRight = IPtr<VSTPanValue>::adopt(new VSTPanValue());
        auto frontRear = IPtr<VSTPanValue>::adopt(new VSTPanValue());
        leftRight->setNormalized(c.leftRight);
        frontRear->setNormalized(c.frontRear);
        auto both = IPtr<VSTPanVolumeValue>::adopt(new VSTPanVolumeValue(leftRight, frontRear));
        const std::string text = textOf(*both);
        // The combined value works on these same two objects, so they can be moved from outside.
        // Opposite ends, which no case uses, make sure that both parts of the text have to be
        // read.
        leftRight->setNormalized(0.0f);
        frontRear->setNormalized(1.0f);
        both->fromString(String(text.c_str()).text16());
        // A percent of the text is half a hundredth of the range.
        EXPECT_NEAR(leftRight->getNormalized(), c.leftRight, 0.006f) << text;
        EXPECT_NEAR(frontRear->getNormalized(), c.frontRear, 0.006f) << text;
        const std::string again = textOf(*both);
        if (c.leftRight == 0.5f) {
            EXPECT_EQ(again.substr(0, 2), "C ") << text;
        }
        if (c.frontRear == 0.5f) {
            EXPECT_EQ(again.substr(again.size() - 2), " C") << text;
        }
    }
}

TEST(VSTPanVolumeValue, TheCombinedTextNamesTheSideOfPlacesNextToTheCentre)
{
    // The centre's text covers two hundredths of the range; the hundredth either side of them
    // is 2 percent to its side.
    const struct
    {
        int32_t leftRight;
        const char* text;
    } cases[] = {{16218, "L3 C"}, {16219, "L2 C"}, {16384, "C C"}, {16714, "C C"}, {16715, "R2 C"}};
    // Neighbouring integers pin the borders: 16218 and 16219 separate L3 from L2, 16714 and 16715
    // separate the centre from R2.
    for (const auto& c : cases) {
        auto leftRight = IPtr<VSTPanValue>::adopt(new VSTPanValue());
        auto frontRear = IPtr<VSTPanValue>::adopt(new VSTPanValue());
        leftRight->setInt(c.leftRight);
        frontRear->setNormalized(0.5f);
        auto both = IPtr<VSTPanVolumeValue>::adopt(new VSTPanVolumeValue(leftRight, frontRear));
        EXPECT_EQ(textOf(*both), c.text) << c.leftRight;
    }
}

TEST(VSTPanVolumeValue, ItShowsAndTakesBothPositionsAndForwardsToTheLeftRightValue)
{
    auto leftRight = IPtr<VSTPanValue>::adopt(new VSTPanValue());
    auto frontRear = IPtr<VSTPanValue>::adopt(new VSTPanValue());
    leftRight->setNormalized(0.35f);
    frontRear->setNormalized(0.75f);
    auto both = IPtr<VSTPanVolumeValue>::adopt(new VSTPanVolumeValue(leftRight, frontRear));
    // The combined text counts its percents on a slightly different scale from a single pan value:
    // 0.35 of the range is L30 there and L31 here, and 0.75 is 50 there and 49 here.
    EXPECT_EQ(textOf(*both), "L31 R 49 ");
    frontRear->setNormalized(0.5f);
    EXPECT_EQ(textOf(*both), "L31 C");
    both->fromString(u"L30 F20");
    // A two-part text is read on that same scale: L30 lands at 0.355 of the range, 11632, and F20
    // at 0.405, 13270, where a single value would put L30 at 0.35.
    EXPECT_EQ(leftRight->getInt(), 11632);
    EXPECT_EQ(frontRear->getInt(), 13270);
    both->fromString(u"R50");
    // A text with one part sets both values alike, here to 0.75 * 32767 = 24575.25, which getInt()
    // gives as 24575.
    EXPECT_EQ(leftRight->getInt(), 24575);
    EXPECT_EQ(frontRear->getInt(), 24575);
    // Used as a number, the combined value stands for the left-right position: setInt, the step of
    // 256 units (100 to 356) and the start of an edit all arrive there.
    both->setInt(100);
    EXPECT_EQ(leftRight->getInt(), 100);
    both->increment();
    EXPECT_EQ(leftRight->getInt(), 356);
    EXPECT_EQ(both->getMax(), 32767);
    both->beginEdit();
    EXPECT_TRUE(leftRight->isEditing());
    EXPECT_TRUE(both->isEditing());
    both->endEdit(true);
    auto copy = IPtr<VSTPanVolumeValue>::adopt(static_cast<VSTPanVolumeValue*>(both->clone()));
    // A copy shares the two pan values with its source instead of copying them, so a position set
    // through either one shows in both.
    EXPECT_EQ(copy->getPrimary(), leftRight.get());
    EXPECT_EQ(copy->getSecondary(), frontRear.get());
    // With one value its own text and reading; with none nothing.
    auto one = IPtr<VSTPanVolumeValue>::adopt(new VSTPanVolumeValue(leftRight));
    // A new pan value writes side levels; this mode makes the single text a plain position letter.
    leftRight->setMode(VSTPanValue::kLeftRight);
    leftRight->setFloat(0.0f);
    EXPECT_EQ(textOf(*one), "L");
    one->fromString(u"C");
    EXPECT_EQ(leftRight->getFloat(), 16383.5f);
    auto none = IPtr<VSTPanVolumeValue>::adopt(new VSTPanVolumeValue());
    EXPECT_EQ(textOf(*none), "");
    EXPECT_EQ(none->getMax(), 0);
    EXPECT_FALSE(none->isEditing());
    none->increment();
    none->fromString(u"L30");
    EXPECT_EQ(textOf(*none), "");
    EXPECT_EQ(leftRight->getFloat(), 16383.5f);
}

// The scale is even in decibels: the gain is 2 to the power of 16 * position / 32767 - 8, which is
// 1 at the centre and 256, or 48.2 dB, at the top. A gain of 2 thus lies at 9 / 16 = 0.5625 of the
// range. Position 0 stands apart and means silence.
TEST(VSTInputGainValue, GainsAndTextsRunFromMinus48To48DecibelsAroundTheCentre)
{
    auto value = IPtr<VSTInputGainValue>::adopt(new VSTInputGainValue());
    EXPECT_TRUE(value->isStepByUnit());
    EXPECT_EQ(textOf(*value), "-oo");
    EXPECT_EQ(value->getGain(), 0.0f);
    value->setFloat(16383.5f);
    EXPECT_NEAR(value->getGain(), 1.0f, 1e-6f);
    EXPECT_EQ(textOf(*value), "0.0");
    value->setFloat(32767.0f);
    EXPECT_NEAR(value->getGain(), 256.0f, 1e-3f);
    EXPECT_EQ(textOf(*value), "48.2");
    value->setFloat(1e-3f);
    EXPECT_NEAR(value->getGain(), 1.0f / 256.0f, 1e-6f);
    // 1/512 is below the lowest gain of the scale, 1/256, and becomes silence rather than being
    // raised to it; 1000 is above 256 and stops at the top.
    value->setGain(1.0f / 512.0f);
    EXPECT_EQ(value->getFloat(), 0.0f);
    value->setGain(2.0f);
    EXPECT_NEAR(value->getFloat(), 0.5625f * 32767.0f, 0.01f);
    value->setGain(1000.0f);
    EXPECT_EQ(value->getFloat(), 32767.0f);
    value->fromString(u"-6.0206");
    EXPECT_NEAR(value->getGain(), 0.5f, 1e-4f);
    float centre = 0.0f;
    ASSERT_TRUE(value->getDefaultFloat(centre));
    EXPECT_EQ(centre, 16383.5f);
}

TEST(VSTInputGainValue, StepsAreOneDecibelAndSilenceStaysSilent)
{
    auto value = IPtr<VSTInputGainValue>::adopt(new VSTInputGainValue());
    value->increment();
    EXPECT_EQ(value->getFloat(), 0.0f);
    value->setFloat(16383.5f);
    // One decibel is 16383.5 / 48.165, about 340 units. The step up and the two steps down go from
    // 0 to +1 and on to -1 dB, so the step size is checked on both sides of unity.
    value->increment();
    EXPECT_NEAR(20.0 * std::log10(value->getGain()), 1.0, 1e-3);
    value->decrement();
    value->decrement();
    EXPECT_NEAR(20.0 * std::log10(value->getGain()), -1.0, 1e-3);
}

TEST(VstMeterFloatValue, AReadingShowsItsLevelInDecibelsAndSilenceBelowTheFloor)
{
    struct Case
    {
        float level;
        const char* text;
    };
    // 4e-5 is about -88 dB and reads as silence, while 1e-4, exactly -80 dB, is still written as a
    // number, so the floor lies between the two.
    const Case cases[] = {{0.0f, "-oo"}, {4e-5f, "-oo"}, {1.0f, "0.0"}, {0.5f, "-6.0"}, {1e-4f, "-80.0"}};
    auto value = IPtr<VstMeterFloatValue>::adopt(new VstMeterFloatValue());
    EXPECT_EQ(value->getMaxFloat(), 1.0f);
    for (const Case& c : cases) {
        value->setFloat(c.level);
        EXPECT_EQ(textOf(*value), c.text) << c.level;
    }
    value->setFloat(0.5f);
    EXPECT_NEAR(value->getDecibels(), -6.0206, 1e-4);
    // The channel's meter values are such readings.
    auto channel = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    UFloatValue* meter = channel->findMeterValue("allMeter");
    ASSERT_NE(meter, nullptr);
    EXPECT_TRUE(meter->isTypeOf("VstMeterFloatValue"));
    meter->setFloat(0.5f);
    EXPECT_EQ(textOf(*meter), "-6.0");
}

TEST(VstChannelMeterValue, TheListsGrowAndShrinkToTheCountAndAnnounceOnlyAChange)
{
    auto meters = IPtr<VstChannelMeterValue>::adopt(new VstChannelMeterValue());
    auto recorder = valuetest::make(new valuetest::Recorder);
    // Makes the value announce within the call itself. The test runs no update pass, so the
    // recorder's count can be read straight after each change.
    meters->setImmediate(true);
    meters->addDependent(recorder);
    meters->setMeterCount(3);
    // Three meters arrive in one change, so dependents hear once and not once for each meter.
    EXPECT_EQ(recorder->changes, 1);
    ASSERT_EQ(meters->countMeters(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_NE(meters->getLevelMeter(i), nullptr);
        EXPECT_EQ(meters->getLevelMeter(i)->getTag(), 4009);
        EXPECT_EQ(meters->getMaxMeter(i)->getTag(), 4010);
        EXPECT_EQ(meters->getLevelMeter(i)->getMaxFloat(), 1.41421354f);
    }
    EXPECT_EQ(meters->getLevelMeter(3), nullptr);
    EXPECT_EQ(meters->getMaxMeter(-1), nullptr);
    meters->setMeterCount(3);
    EXPECT_EQ(recorder->changes, 1);
    meters->setMeterCount(1);
    EXPECT_EQ(recorder->changes, 2);
    EXPECT_EQ(meters->countMeters(), 1);
    // Set meters replace the ones at their index, or join at the end; the value holds them.
    auto level = IPtr<UFloatValue>::adopt(new VstMeterFloatValue());
    auto peak = IPtr<UFloatValue>::adopt(new VstMeterFloatValue());
    meters->setMeters(0, level, peak);
    // The list holds one meter here, so index 5 leaves no gap: the pair joins at index 1 and the
    // count becomes 2. The same two objects now stand at both indexes.
    meters->setMeters(5, level, peak);
    EXPECT_EQ(meters->getLevelMeter(0), level.get());
    EXPECT_EQ(meters->getMaxMeter(1), peak.get());
    EXPECT_EQ(meters->countMeters(), 2);
    // A copy holds copies of the meters.
    auto copy = IPtr<VstChannelMeterValue>::adopt(static_cast<VstChannelMeterValue*>(meters->clone()));
    ASSERT_EQ(copy->countMeters(), 2);
    // Unlike the combined pan value, the clone has meters of its own, so a level set in the copy
    // leaves the source's meters alone.
    EXPECT_NE(copy->getLevelMeter(0), level.get());
    // The meters are reached through IMeterValue.
    IMeterValue* face = nullptr;
    // The interface comes back through a void pointer with a reference added, which no IPtr holds;
    // the release() below gives it back.
    ASSERT_EQ(meters->queryInterface(IMeterValue::iid().data(), reinterpret_cast<void**>(&face)), kResultOk);
    EXPECT_EQ(face->countMeters(), 2);
    face->release();
}

TEST(VstChannelMeterValue, AChannelsMeterValueHoldsItsLevelAndPeakValues)
{
    auto channel = IPtr<VSTOutputChannel>::adopt(new VSTOutputChannel("Main", nullptr, 20000));
    // The arrangement decides how many meters there are, stereo giving two, so it is set before
    // the meters are compared.
    channel->setBusArrangement(ASpeakerArrangement(ASpeakerArrangement::kStereo));
    UValue* value = channel->getValueByTag(4019);
    ASSERT_NE(value, nullptr);
    ASSERT_TRUE(value->isTypeOf("VstChannelMeterValue"));
    auto* meters = static_cast<VstChannelMeterValue*>(value);
    const int32_t count = channel->getMeter().getCount();
    ASSERT_EQ(count, 2);
    ASSERT_EQ(meters->countMeters(), count);
    for (int32_t i = 0; i < count; ++i) {
        // Pointers are compared, so the value must hold the channel's own meters, named meter0,
        // meterMax0 and so on, and not copies that would miss their levels.
        EXPECT_EQ(meters->getLevelMeter(i), channel->findMeterValue(("meter" + std::to_string(i)).c_str()));
        EXPECT_EQ(meters->getMaxMeter(i), channel->findMeterValue(("meterMax" + std::to_string(i)).c_str()));
    }
    EXPECT_EQ(value->getTag(), 4019);
}

TEST(VSTVolumeValue2, GainsAboveUnityStretchToTheUpperGain)
{
    auto value = IPtr<VSTVolumeValue2>::adopt(new VSTVolumeValue2());
    value->setFloat(static_cast<float>(GainCurve::kMaxPosition));
    EXPECT_NEAR(value->getGain(), 2.0f, 1e-4f);
    // The position is untouched: the same place at the top now means 4 instead of 2, and its text
    // is 20 * log10(4) = 12.04, written 12.0.
    value->setUpperGain(4.0f);
    EXPECT_NEAR(value->getGain(), 4.0f, 1e-4f);
    EXPECT_EQ(textOf(*value), "12.0");
    EXPECT_NEAR(value->getGainAt(1.0f), 4.0f, 1e-4f);
    // Unity keeps its place when the upper gain changes, so a fader at 0 dB does not change level.
    value->setFloat(static_cast<float>(GainCurve::kUnityPosition));
    EXPECT_NEAR(value->getGain(), 1.0f, 1e-5f);
    value->setGain(0.25f);
    EXPECT_NEAR(value->getGain(), 0.25f, 1e-4f);
    value->setGain(3.0f);
    EXPECT_NEAR(value->getGain(), 3.0f, 1e-3f);
    value->editGain(100.0f);
    EXPECT_EQ(value->getFloat(), static_cast<float>(GainCurve::kMaxPosition));
    value->fromString(u"6.0206");
    EXPECT_NEAR(value->getGain(), 2.0f, 1e-3f);
    value->setFloat(0.0f);
    EXPECT_EQ(textOf(*value), "-oo");
    auto copy = IPtr<VSTVolumeValue2>::adopt(static_cast<VSTVolumeValue2*>(value->clone()));
    EXPECT_EQ(copy->getUpperGain(), 4.0f);
}

// Every level text of the mixer, set a hair below 0 dB (by a drag, or by steps down and back up
// that land a rounding error short of it), shows zero as a zero, without a sign.
TEST(MixerLevelTexts, ALevelThatRoundsToZeroShowsWithoutASign)
{
    auto fader = IPtr<VSTVolumeValue>::adopt(new VSTVolumeValue());
    auto relative = IPtr<VSTVolumeValue>::adopt(new VSTVolumeValue());
    relative->setFlagBits(VSTVolumeValue::kRelativeDisplay, true);
    auto coarseFader = IPtr<VSTVolumeValue>::adopt(new VSTVolumeValue());
    coarseFader->setPrecision(1);
    auto raised = IPtr<VSTVolumeValue2>::adopt(new VSTVolumeValue2());
    auto inputGain = IPtr<VSTInputGainValue>::adopt(new VSTInputGainValue());
    auto meter = IPtr<VstMeterFloatValue>::adopt(new VstMeterFloatValue());
    auto pan = IPtr<VSTPanValue>::adopt(new VSTPanValue());
    // With this law, position 300 gives the left side 1 - 300 / 16383.5 * 0.2929 = 0.9946, or
    // -0.05 dB, and the right side 300 / 16383.5 * 0.7071 = 0.01295, or -37.8 dB.
    pan->setPanLawGain(0.70710677f);
    struct Case
    {
        UFloatValue* value;
        float position;
        const char* text;
    };
    // Beside the levels that round to zero stand some that do not, so that the sign is dropped
    // from a zero alone: 43.5 units below the input gain's centre are -0.13 dB, written -0.1, and
    // a meter at 0.99 is -0.09 dB, also -0.1.
    const Case cases[] = {
        {fader, 25855.0f, "0.00"},      {fader, 25855.996f, "0.00"},   {coarseFader, 25855.0f, "0.0"},
        {relative, 16383.0f, "0.0"},    {raised, 25855.0f, "0.0"},     {inputGain, 16383.0f, "0.0"},
        {inputGain, 16383.499f, "0.0"}, {meter, 0.99999f, "0.0"},      {fader, 25800.0f, "-0.03"},
        {inputGain, 16340.0f, "-0.1"},  {meter, 0.99f, "-0.1"},        {inputGain, 16384.0f, "0.0"},
        {pan, 300.0f, "0.0 -37.8"},     {pan, 2000.0f, "-0.3 -21.3"},
    };
    for (const Case& c : cases) {
        c.value->setFloat(c.position);
        EXPECT_EQ(textOf(*c.value), c.text) << c.value->className() << " at " << c.position;
    }
}

// The silence that the raised-top fader and the input gain show ("-oo") is a text the user can
// type back: it sets the value to silence.
TEST(MixerLevelTexts, TheSilenceTheyShowIsTakenWhenTyped)
{
    auto raised = IPtr<VSTVolumeValue2>::adopt(new VSTVolumeValue2());
    raised->setUpperGain(7.9433f);
    auto inputGain = IPtr<VSTInputGainValue>::adopt(new VSTInputGainValue());
    UFloatValue* const values[] = {raised, inputGain};
    for (UFloatValue* value : values) {
        value->setFloat(0.0f);
        ASSERT_EQ(textOf(*value), "-oo") << value->className();
        // A level above silence, so that the typed text has something to change.
        value->setFloat(20000.0f);
        value->fromString(u"-oo");
        EXPECT_EQ(value->getFloat(), 0.0f) << value->className();
        EXPECT_EQ(textOf(*value), "-oo") << value->className();
        // Other texts without a number still change nothing.
        value->setFloat(20000.0f);
        value->fromString(u"oo");
        EXPECT_EQ(value->getFloat(), 20000.0f) << value->className();
    }
}

// The raised-top fader steps one decibel of the level it shows, above unity as below, where the
// steps went by the plain fader law and its text jumped by five decibels and more above 0 dB.
TEST(VSTVolumeValue2, StepsMoveTheShownLevelByOneDecibel)
{
    auto value = IPtr<VSTVolumeValue2>::adopt(new VSTVolumeValue2());
    // 20 * log10(7.9433) is 18 dB, so the seven steps up stay clear of the top and its limit cuts
    // none of them short.
    value->setUpperGain(7.9433f);
    value->setFloat(static_cast<float>(GainCurve::kUnityPosition));
    const char* const up[] = {"1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0"};
    for (const char* text : up) {
        value->increment();
        EXPECT_EQ(textOf(*value), text);
    }
    // The way down passes unity, where 0.0 must show without a sign, and goes on below it, so a
    // step that changed size there would be noticed.
    const char* const down[] = {"6.0", "5.0", "4.0", "3.0", "2.0", "1.0", "0.0", "-1.0", "-2.0"};
    for (const char* text : down) {
        value->decrement();
        EXPECT_EQ(textOf(*value), text);
    }
    // The top stays at the top, silence stays silent.
    value->setFloat(static_cast<float>(GainCurve::kMaxPosition));
    value->increment();
    EXPECT_EQ(value->getFloat(), static_cast<float>(GainCurve::kMaxPosition));
    value->setFloat(0.0f);
    value->increment();
    EXPECT_EQ(textOf(*value), "-oo");
}

TEST(VSTVolumeValue, ALinkGroupMovesTheLevelFromTheAnchorInDecibels)
{
    auto value = IPtr<VSTVolumeValue>::adopt(new VSTVolumeValue());
    value->setAnchor();
    // A silent fader has no finite level in decibels; its anchor is held as -200.
    EXPECT_EQ(value->getAnchor(), -200.0);
    value->setFloat(static_cast<float>(GainCurve::kUnityPosition));
    value->setAnchor();
    EXPECT_NEAR(value->getAnchor(), 0.0, 1e-6);
    // The delta counts from the anchor, so 0 - 6.0206 dB gives a gain of 0.5, and getGroupDelta()
    // returns the distance between the two.
    value->applyGroupDelta(-6.0206);
    EXPECT_NEAR(value->getGain(), 0.5f, 1e-4f);
    EXPECT_NEAR(value->getGroupDelta(), -6.0206, 1e-3);
    double allowed = 0.0;
    // Still counted from the anchor at 0 dB: the top of the fader is a gain of 2, or 6.0206 dB, so
    // 6 fits and 7 does not, and allowed takes the largest delta that does. Counted from the
    // present -6.02 dB, 7 would have fitted.
    EXPECT_TRUE(value->checkGroupDelta(6.0, allowed));
    EXPECT_FALSE(value->checkGroupDelta(7.0, allowed));
    EXPECT_NEAR(allowed, 6.0206, 1e-4);
    // The anchor travels with the value.
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(value->store(*stored));
    auto restored = IPtr<VSTVolumeValue>::adopt(new VSTVolumeValue());
    ASSERT_TRUE(restored->restore(*stored));
    EXPECT_NEAR(restored->getAnchor(), 0.0, 1e-6);
    EXPECT_NEAR(restored->getGain(), 0.5f, 1e-4f);
}

} // namespace
} // namespace vorn
