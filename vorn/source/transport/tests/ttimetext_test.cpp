// Tests of time as text: printed forms, typed entries, round trips in every format and the
// refusal of bad text.
#include "transport/ttimetext.h"

#include "base/fstring.h"
#include "transport/tests/testtracks.h"
#include "transport/tests/texthelpers.h"
#include "transport/ttime.h"
#include "transport/ttimefields.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vorn {
namespace {

using testing::TestSignatureTrack;
using testing::TestTempoTrack;

using testing::asciiOf;

// Prints through toString(), so the result depends on the display flags in force at the call.
std::string textOf(const TTime& time)
{
    String text;
    time.toString(text);
    return asciiOf(text);
}

String typed(const char* text)
{
    String s;
    s.assign8(text);
    return s;
}

// The signature track lists bar (from 0), numerator and denominator: 4/4 at bar 0, 3/4 at bar 1,
// 6/8 at bar 3. With 480 ticks per quarter the bars start at 0, 1920, 3360 and 4800, and go on in
// steps of 1440. The musical numbers below rest on these positions.
struct TTimeText : ::testing::Test
{
    IPtr<TestTempoTrack> tempo = IPtr<TestTempoTrack>::adopt(new TestTempoTrack());
    IPtr<TestSignatureTrack> signature =
        IPtr<TestSignatureTrack>::adopt(new TestSignatureTrack({{0, 4, 4}, {1, 3, 4}, {3, 6, 8}}));
    TTime ticks(double value) const { return TTime(tempo.get(), signature.get(), value); }
    void TearDown() override
    {
        // Flags and user frame rate outlive a test, so both go back to the values the other tests
        // expect, 60 fps among them.
        setTimeDisplayFlags(kFeetFromProjectStart);
        setUserFrameRate(60);
    }
};

TEST_F(TTimeText, PrintedForms)
{
    struct Case
    {
        TTime time;
        const char* text;
    };
    // Musical fields count from 1 except the ticks: 2400 is 480 past bar 2 at 1920, so beat 2.
    // Tick -1 is the last tick of bar 0, which is laid out in 4/4. Negative timecode counts up
    // within day -1, so one frame before zero is 23:59:59:24. Drop-frame skips the numbers 00 and
    // 01 at minute 1, hence frame 1800 shows ;02. Feet of 16 mm hold 40 frames, so 85 is 2'05; 35
    // mm values are in quarter frames, so 140 is 35 frames, or 2 feet of 16 and 3.
    const Case cases[] = {
        {TTime(kTime25, 0, 3600.0 * 25.0), "1:00:00:00"},
        {TTime(kTime25, 0, (2 * 86400.0 + 3600.0) * 25.0), "2 01:00:00:00"},
        {ticks(1920.0 + 480.0), "2.02.01.000"},
        {TTime(kTimeSeconds, 0, 2.5), "0:00:02.500"},
        {TTime(kTime25, 0, -1.0), "-1 23:59:59:24"},
        {TTime(kTime2997Drop, 0, 1800.0), "0:01:00;02"},
        {TTime(kTimeFeet16, 0, 85.0), "2'05"},
        {TTime(kTimeFeet35, 0, 4.0 * 35.0), "2+03"},
        {TTime(kTimeSamples, 44100, 42.0), "0042"},
        {TTime(kTimeSamples, 44100, -5.0), "-0005"},
        {TTime(kTimeSamples, 44100, 1234567.0), "1234567"},
        {TTime(kTime60, 0, 61.0), "0.00.01.01"},
        {TTime(tempo.get(), signature.get(), 0.0), "1.01.01.000"},
        {ticks(-1.0), "0.04.04.119"},
        {ticks(-1920.0), "0.01.01.000"},
        {ticks(-1921.0), "-1.04.04.119"},
        {ticks(-3840.0 - 480.0), "-2.04.01.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(c.time), c.text);
}

TEST_F(TTimeText, CompactMusicalTextIsNotPadded)
{
    // The record must be made for the kind of time that is put into it. Position 3840 is 480 past
    // bar 3 at 3360, and compact form drops the leading zeros.
    TTimeFields fields(kTimeTicks);
    toFields(fields, ticks(3360.0 + 480.0));
    String text;
    formatTimeFields(fields, true, text);
    EXPECT_EQ(asciiOf(text), "3.2.1.0");
}

TEST_F(TTimeText, SubframesShowWhenTheDisplayFlagIsOn)
{
    setTimeDisplayFlags(kShowTimecodeSubframes);
    // 25.5 frames are one second and half a frame, and half of 80 subframes is 40. In the 35 mm
    // case the three quarter frames left over show as :3.
    EXPECT_EQ(textOf(TTime(kTime25, 0, 25.5)), "0:00:01:00.40");
    EXPECT_EQ(textOf(TTime(kTimeFeet35, 0, 4.0 * 35.0 + 3.0)), "2+03:3");
    TTime time(kTime25, 0, 0.0);
    // Reading turns 40 subframes back into 0.5 frames, so the fraction survives the round trip.
    time.fromString(typed("0:00:01:00.40"));
    EXPECT_EQ(time.getValue(), 25.5);
}

TEST_F(TTimeText, ASixDigitBarIsPrintedWholeAndReadBack)
{
    // Bars count from 0 here and from 1 in the text, so 123455 prints as 123456. The text ends at
    // the sixteenth; the ticks left out are 0, so reading it back gives the same position.
    const double bar = 123455.0;
    TTime time = ticks(signature->barToTicks(static_cast<int64_t>(bar), 0, 0.0));
    EXPECT_EQ(textOf(time), "123456.01.01");
    TTime back = ticks(0.0);
    back.fromString(typed("123456.01.01"));
    EXPECT_EQ(back.getValue(), time.getValue());
}

TEST_F(TTimeText, TypedEntriesFillTheLeastSignificantFieldsFirst)
{
    struct Case
    {
        int32_t kind;
        const char* text;
        double value;
    };
    // Digits without separators are split in pairs from the right: 12320 is 20 frames, 23 seconds
    // and 1 minute, or 83 * 25 + 20 = 2095. An empty group counts as 0. In 1.5 the 5 is a number
    // of milliseconds, not a decimal fraction, so the value is 1.005. 3'1 is 3 * 40 + 1 = 121. The
    // drop-frame entry 1:00;00 names a skipped number and lands on frame 1800, the first of that
    // minute. Sample counts pass over letters and blanks between digits.
    const Case cases[] = {
        {kTime25, "1", 1.0},
        {kTime25, "12320", (60.0 + 23.0) * 25.0 + 20.0},
        {kTime25, "1::00", 60.0 * 25.0},
        {kTime25, " 1:00:00 ", 60.0 * 25.0},
        {kTimeSamples, "-5", -5.0},
        {kTimeSeconds, "1.5", 1.005},
        {kTimeFeet16, "3'1", 121.0},
        {kTime2997Drop, "1:00;00", 1800.0},
        // Fields beyond their limits carry; a sample count reads every digit.
        {kTime25, "12345", (60.0 + 23.0) * 25.0 + 45.0},
        {kTime25, "1:75:00", (60.0 + 75.0) * 25.0},
        {kTime25, "0:00:30", 30.0},
        {kTimeSeconds, "1:60.000", 120.0},
        {kTimeFeet16, "1'40", 80.0},
        {kTimeFeet35, "1+16", 32.0 * 4.0}, // in quarter frames
        {kTimeSamples, "1a2", 12.0},
        {kTimeSamples, "1 2", 12.0},
        {kTimeSamples, "-1a2", -12.0},
    };
    for (const Case& c : cases) {
        // Starts at 999, which no case expects, so an entry that was refused would show.
        TTime time(c.kind, 48000, 999.0);
        time.fromString(typed(c.text));
        EXPECT_DOUBLE_EQ(time.getValue(), c.value) << c.text;
    }
    TTime musical = ticks(999.0);
    // Musical entries fill from the bar, unlike timecode: a lone 1 is bar 1 at tick 0, and 3.2 is
    // 3360 + 480.
    musical.fromString(typed("1"));
    EXPECT_EQ(musical.getValue(), 0.0);
    musical.fromString(typed("3.2"));
    EXPECT_EQ(musical.getValue(), 3360.0 + 480.0);
    // Before bar 1 come bar 0 and the bars below it, in the first bar's signature.
    musical.fromString(typed("0"));
    EXPECT_EQ(musical.getValue(), -1920.0);
    musical.fromString(typed("-1"));
    EXPECT_EQ(musical.getValue(), -3840.0);
    musical.fromString(typed("-2"));
    EXPECT_EQ(musical.getValue(), -5760.0);
    // Bar 0 starts at -1920, and 3 * 480 + 3 * 120 + 119 = 1919 ticks on lies -1. The minus before
    // a bar of 0 makes no difference to the bar.
    musical.fromString(typed("-0.4.4.119"));
    EXPECT_EQ(musical.getValue(), -1.0);
    // In the bars format the typed number is the value itself, with no step from 1 to 0. It has a
    // single field, so 1.2 is refused and 17 stays.
    TTime bars(TTimeDomain(tempo.get(), signature.get(), kTimeBars), 0.0);
    bars.fromString(typed("17"));
    EXPECT_EQ(bars.getValue(), 17.0);
    bars.fromString(typed("1.2"));
    EXPECT_EQ(bars.getValue(), 17.0);
}

TEST_F(TTimeText, FromStringAnswersTheValueClampedToInt32)
{
    TTime time(kTimeSamples, 48000, 0.0);
    EXPECT_EQ(time.fromString(typed("77")), 77);
    // The answer is an int32, so counts beyond its range come back as its nearest limit instead of
    // wrapping.
    EXPECT_EQ(time.fromString(typed("99999999999")), INT32_MAX);
    EXPECT_EQ(time.fromString(typed("-99999999999")), INT32_MIN);
}

TEST_F(TTimeText, EveryFormatParsesWhatItPrints)
{
    // Picked around the carries: one 25 fps frame, just below a minute, the full hour, the last
    // second of a day, 90061 as one day, hour, minute and second, more than two days, and times
    // before zero.
    const double seconds[] = {0.0, 0.04, 1.0, 59.96, 61.5, 3599.0, 3600.0, 86399.0, 90061.0, 200000.0, -0.04, -3601.0};
    for (bool subframes : {false, true}) {
        setTimeDisplayFlags(kFeetFromProjectStart | (subframes ? kShowTimecodeSubframes : 0));
        // Runs over the kinds by number and relies on the printed formats lying between
        // kTimeSeconds and kTimeBars.
        for (int32_t kind = kTimeSeconds; kind < kTimeBars; kind++) {
            for (double s : seconds) {
                // A value at the format's resolution, so the text holds all of it.
                TTime time(kind, 48000, TTime(TTimeDomain::secondsDomain(), s));
                TTimeFields fields(kind);
                toFields(fields, time);
                int32_t first = 0;
                int32_t last = 0;
                fields.visibleRange(true, first, last);
                // Fields after the last visible one would be missing from the text. They are
                // cleared and the time is rebuilt from the rest, so that text and value hold the
                // same amount.
                for (int32_t i = last + 1; i < fields.fieldCount(); i++)
                    fields.numbers[i] = 0;
                ASSERT_TRUE(fromFields(fields, time));
                const std::string text = textOf(time);
                TTime back(kind, 48000, 123.0);
                back.fromString(typed(text.c_str()));
                // The tolerance is 1e-9 up to a value of 1 and grows with the value above that, as
                // the rounding of doubles does.
                EXPECT_NEAR(back.getValue(), time.getValue(), 1e-9 * std::max(1.0, std::fabs(time.getValue())))
                    << "kind " << kind << " text " << text;
            }
        }
    }
    // The third position, 3607, runs past the 3/4 bar into bar 3: 247 over is sixteenth 3 and 7
    // ticks. The fourth, 6839, lies in a 6/8 bar, where a beat is 240 ticks: 599 past 6240 is beat
    // 3, tick 119. The last two lie before bar 1.
    for (double t : {0.0, 30.0, 1920.0 + 3 * 480.0 + 2 * 120.0 + 7.0, 5520.0 + 240.0 * 5 + 119.0, -1.0, -5000.0}) {
        const TTime time = ticks(t);
        const std::string text = textOf(time);
        TTime back = ticks(77.0);
        back.fromString(typed(text.c_str()));
        EXPECT_NEAR(back.getValue(), t, 1e-9) << text;
    }
}

TEST_F(TTimeText, BadTextIsRefusedWithoutChangingTheValue)
{
    struct Case
    {
        int32_t kind;
        const char* text;
    };
    // Refused are text without a digit, a doubled sign, foreign characters in timecode and too
    // many groups. Sample counts do skip letters, so theirs fail on the number of digits: 22 in
    // one case and 20 in the other.
    const Case cases[] = {
        {kTime25, ""},          {kTime25, "   "},        {kTime25, "-"},          {kTime25, "::"},
        {kTime25, "abc"},       {kTime25, "1a"},         {kTime25, "1/2"},        {kTime25, "1 2 3 4 5 6 7"},
        {kTime25, "--1"},       {kTimeSeconds, "1:2:3:4.5.6"}, {kTimeSamples, ""}, {kTimeSamples, "-x"},
        {kTimeSamples, "1234567890123456789012"}, {kTimeSamples, "1a2345678901234567890"},
    };
    for (const Case& c : cases) {
        TTime time(c.kind, 48000, 5.0);
        time.fromString(typed(c.text));
        EXPECT_EQ(time.getValue(), 5.0) << c.kind << " '" << c.text << "'";
        TTimeFields fields(c.kind);
        // A field set beforehand shows that a refused text leaves the record untouched, not half
        // filled.
        fields.numbers[0] = 3;
        EXPECT_FALSE(parseTimeFields(typed(c.text), fields)) << c.text;
        EXPECT_EQ(fields.numbers[0], 3) << c.text;
    }
    // Five groups are one more than bar, beat, sixteenth and tick.
    for (const char* text : {"1.1.1.1.1", "x"}) {
        TTime musical = ticks(480.0);
        musical.fromString(typed(text));
        EXPECT_EQ(musical.getValue(), 480.0) << text;
    }
}

TEST_F(TTimeText, FieldsBeyondTheirLimitsAreReadAsTypedAndCarry)
{
    TTimeFields fields(kTime25);
    ASSERT_TRUE(parseTimeFields(typed("12345"), fields));
    // Parsing keeps the 45 frames as typed, although a second has only 25. The carry happens when
    // the fields become a time: 83 * 25 + 45 = 2120.
    EXPECT_EQ(fields.getNumber(TTimeFields::kFrame), 45);
    EXPECT_EQ(fields.getNumber(TTimeFields::kSecond), 23);
    EXPECT_EQ(fields.getNumber(TTimeFields::kMinute), 1);
    EXPECT_EQ(fields.getNumber(TTimeFields::kHour), 0);
    // The excess is counted on from the start of bar 1 in units of its own field: beat 17 is 16
    // beats of 480 ticks, even though the 3/4 bars begin at 1920. Ticks count from 0, so 120 is
    // exactly one sixteenth.
    for (const auto& [text, expected] : {std::pair{"1.17", 16 * 480.0}, {"1.1.5", 4 * 120.0}, {"1.1.1.120", 120.0}}) {
        TTime musical = ticks(999.0);
        musical.fromString(typed(text));
        EXPECT_EQ(musical.getValue(), expected) << text;
    }
}

// Seconds and frames typed beyond their limits carry in a drop-frame record; the carry can push
// the minutes and then the hours past two digits, which the shown text must keep.
TEST_F(TTimeText, DropFrameFieldsCarriedPastTwoDigitsShowAndReadBackTheSameTime)
{
    for (const int32_t kind : {kTime2997Drop, kTime30Drop}) {
        for (const char* text : {"99:99:99;99", "9999999999999", "23:99:59;30"}) {
            TTimeFields fields(kind);
            ASSERT_TRUE(parseTimeFields(typed(text), fields)) << text;
            // The days are left out because they take the last carry and have no limit to stay
            // under. In 23:99:59;30 the 30 frames make a full second, the second a full minute,
            // and 100 minutes push hour 23 past midnight.
            for (int32_t i = TTimeFields::kHour; i <= fields.lastFieldIndex(); i++)
                EXPECT_LT(fields.getNumber(i), fields.fieldLimit(i)) << kind << " '" << text << "' field " << i;
            String shown;
            formatTimeFields(fields, false, shown);
            // Read into a fresh record, so that no number can be left over from the first parse.
            TTimeFields again(kind);
            ASSERT_TRUE(parseTimeFields(shown, again)) << asciiOf(shown);
            for (int32_t i = 0; i < fields.fieldCount(); i++)
                EXPECT_EQ(again.getNumber(i), fields.getNumber(i)) << kind << " '" << text << "' field " << i;
            // Equal fields must also give the equal time, so both records are converted and
            // compared without a tolerance.
            TTime typedTime(kind, 0, 0.0);
            TTime shownTime(kind, 0, 0.0);
            ASSERT_TRUE(fromFields(fields, typedTime));
            ASSERT_TRUE(fromFields(again, shownTime));
            EXPECT_EQ(shownTime.getValue(), typedTime.getValue()) << kind << " '" << text << "' shown " << asciiOf(shown);
        }
    }
}

TEST_F(TTimeText, FormatNames)
{
    EXPECT_EQ(asciiOf(String().assign16(timeFormatName(kTimeTicks))), "Bars+Beats");
    EXPECT_EQ(asciiOf(String().assign16(timeFormatName(kTime2997Drop))), "29.97 dfps");
    // A kind without a name, or outside the range, gives an empty name.
    EXPECT_EQ(asciiOf(String().assign16(timeFormatName(kTimeBars))), "");
    EXPECT_EQ(asciiOf(String().assign16(timeFormatName(-3))), "");
    EXPECT_EQ(asciiOf(String().assign16(timeFormatName(kTimeUser))), "60 fps (User)");
    // The user format's name is built from the rate in force at the call, so it changes with it.
    ASSERT_TRUE(setUserFrameRate(48));
    EXPECT_EQ(asciiOf(String().assign16(timeFormatName(kTimeUser))), "48 fps (User)");
    EXPECT_EQ(asciiOf(String().assign16(timeFormatGroupName(kTime2398))), "Timecode");
    // The user format forms a group of its own under its full name, while the 23.98 rate falls
    // under Timecode.
    EXPECT_EQ(asciiOf(String().assign16(timeFormatGroupName(kTimeUser))), "48 fps (User)");
    EXPECT_EQ(asciiOf(String().assign16(timeFormatGroupName(kTimeSamples))), "Samples");
}

// The carry of drop-frame fields typed beyond their limits can take the days past the digits a
// typed field holds: that text is refused, as a field typed with more digits is, since its
// shown form would not read back. Days of the most digits without a carry read and show back.
TEST_F(TTimeText, DropFrameFieldsCarriedPastTheDigitsOfAFieldAreRefused)
{
    // 18 digits are the most a typed field holds, so this is the largest number of days and one
    // more day needs a 19th digit.
    const std::string days(18, '9');
    for (const int32_t kind : {kTime2997Drop, kTime30Drop}) {
        // The first text splits into four pairs of 99 after the days, and their carry adds days.
        // In the second the 99 frames carry past midnight. The third types 19 digits for the days
        // directly.
        for (const std::string& text : {days + "99999999", days + ":23:59:59;99", days + "9:00:00:00;02"}) {
            TTimeFields fields(kind);
            EXPECT_FALSE(parseTimeFields(typed(text.c_str()), fields)) << kind << " '" << text << "'";
        }
        TTimeFields fields(kind);
        // The last second of the day with frame 02 stays within its limits, so nothing is carried
        // and the 18 digits fit.
        ASSERT_TRUE(parseTimeFields(typed((days + ":23:59:59;02").c_str()), fields)) << kind;
        String shown;
        formatTimeFields(fields, false, shown);
        TTimeFields again(kind);
        ASSERT_TRUE(parseTimeFields(shown, again)) << asciiOf(shown);
        for (int32_t i = 0; i < fields.fieldCount(); i++)
            EXPECT_EQ(again.getNumber(i), fields.getNumber(i)) << kind << " field " << i;
    }
}

} // namespace
} // namespace vorn
