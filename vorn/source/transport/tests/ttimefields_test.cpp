// Tests of TTimeFields: drop-frame labels, subframes, days and negative times, musical fields
// across signature changes, visible ranges and field stepping.
#include "transport/ttimefields.h"

#include "transport/tests/testtracks.h"
#include "transport/ttime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn {
namespace {

using testing::TestSignatureTrack;
using testing::TestTempoTrack;

// Checks the split of a time into numbered fields and the way back: toFields fills the numbers and
// the sign flag, fromFields rebuilds the time, and most tests compare both directions. Flags are
// set before the split because a length shows a negative time by its size, while a position shows
// it as a clock time of an earlier day. The numbers of a split time are not negative; the sign
// sits in the flags. Resolution, display flags and user frame rate are global, so the tests that
// change them set them again at the end.
TTimeFields fieldsOf(const TTime& time, uint16_t flags = 0)
{
    TTimeFields fields(time.getKind());
    fields.flags = flags;
    toFields(fields, time);
    return fields;
}

// Days, hours, minutes, seconds, frames, subframes.
struct Clock
{
    int64_t d, h, m, s, f, sf;
};

void expectClock(const TTimeFields& fields, const Clock& c, const char* what)
{
    // Index 0 holds the days, and each further index the next smaller unit down to the subframes.
    EXPECT_EQ(fields.numbers[0], c.d) << what;
    EXPECT_EQ(fields.numbers[1], c.h) << what;
    EXPECT_EQ(fields.numbers[2], c.m) << what;
    EXPECT_EQ(fields.numbers[3], c.s) << what;
    EXPECT_EQ(fields.numbers[4], c.f) << what;
    EXPECT_EQ(fields.numbers[5], c.sf) << what;
}

TEST(TTimeFields, DropFrameLabelsSkipTwoFramesAtEveryMinuteButTheTenth)
{
    struct Case
    {
        double frames;
        Clock label;
    };
    // A minute has 1800 labels, of which frames 0 and 1 are left out except in every tenth minute.
    // Frame 1800 therefore reads 1:00 frame 2, and ten minutes hold 10 * 1800 - 9 * 2 = 17982
    // frames. Six such groups make the hour, 107892, and 144 make the day, 2589408. Half a frame
    // is 40 of 80 subframes.
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0}},         {1799, {0, 0, 0, 59, 29, 0}},   {1800, {0, 0, 1, 0, 2, 0}},
        {3597, {0, 0, 1, 59, 29, 0}},    {3598, {0, 0, 2, 0, 2, 0}},     {17981, {0, 0, 9, 59, 29, 0}},
        {17982, {0, 0, 10, 0, 0, 0}},    {17983, {0, 0, 10, 0, 1, 0}},   {19782, {0, 0, 11, 0, 2, 0}},
        {107892, {0, 1, 0, 0, 0, 0}},    {1800.5, {0, 0, 1, 0, 2, 40}},  {2589408, {1, 0, 0, 0, 0, 0}},
    };
    // Both kinds share one table: labels depend on the frame count alone, not on how long a frame
    // lasts.
    for (int32_t kind : {kTime2997Drop, kTime30Drop}) {
        for (const Case& c : cases) {
            const TTime time(kind, 0, c.frames);
            const TTimeFields fields = fieldsOf(time);
            expectClock(fields, c.label, "to fields");
            // Starts at -1, which no case expects, so a conversion that reports success without
            // writing is noticed.
            TTime back(kind, 0, -1.0);
            ASSERT_TRUE(fromFields(fields, back));
            EXPECT_DOUBLE_EQ(back.getValue(), c.frames) << kind << " " << c.frames;
        }
    }
}

TEST(TTimeFields, MissingDropFrameLabelsReadBackAsTheNeighbouringFrames)
{
    TTimeFields fields(kTime2997Drop);
    // Minute 1 with frame 0 is a label that does not exist. The plain sum would be 1800 + 0 - 2 =
    // 1798, yet it reads as 1800, the first real frame of that minute. Frame 1 does follow the
    // sum, 1800 + 1 - 2 = 1799, the last frame of the minute before.
    fields.numbers[TTimeFields::kMinute] = 1;
    TTime time(kTime2997Drop, 0, 0.0);
    ASSERT_TRUE(fromFields(fields, time));
    EXPECT_EQ(time.getValue(), 1800.0);
    fields.numbers[TTimeFields::kFrame] = 1;
    ASSERT_TRUE(fromFields(fields, time));
    EXPECT_EQ(time.getValue(), 1799.0);
}

TEST(TTimeFields, EveryDropFrameRoundTripsAndNoLabelIsSkippedWrongly)
{
    for (int32_t kind : {kTime2997Drop, kTime30Drop}) {
        // With -1 as the label before the first, frame 0 also counts as a step of one.
        int64_t previousLabel = -1;
        // Runs a little past two groups of ten minutes, so it covers both kinds of minute change:
        // those that drop labels and the tenth, which does not.
        for (int64_t n = 0; n < 2 * 17982 + 100; n++) {
            const TTimeFields fields = fieldsOf(TTime(kind, 0, static_cast<double>(n)));
            const int64_t minute = fields.numbers[TTimeFields::kMinute];
            // Numbers the labels as if none were dropped, at 30 a second, so that a gap shows as a
            // larger step.
            const int64_t label = ((fields.numbers[1] * 60 + minute) * 60 + fields.numbers[3]) * 30 + fields.numbers[4];
            if (fields.numbers[3] == 0 && minute % 10 != 0) {
                ASSERT_GE(fields.numbers[4], 2) << n;
            }
            // Labels advance by one, or by three over a dropped pair.
            const int64_t step = label - previousLabel;
            // At frame 1800 the label goes from 1799 to 1802, the one step of three allowed, and
            // only onto frame 2 of second 0.
            ASSERT_TRUE(step == 1 || (step == 3 && fields.numbers[4] == 2 && fields.numbers[3] == 0)) << n;
            previousLabel = label;
            TTime back(kind, 0, 0.0);
            ASSERT_TRUE(fromFields(fields, back));
            ASSERT_EQ(back.getValue(), static_cast<double>(n)) << n;
        }
    }
}

TEST(TTimeFields, SubframeThatRoundsToEightyMovesToTheNextFrame)
{
    for (int32_t kind : {kTime25, kTime2997Drop}) {
        // The fraction 0.9999 makes 79.992 subframes, which rounds to 80. That is a whole frame,
        // so it has to carry into frame 11 rather than show as subframe 80.
        const TTimeFields fields = fieldsOf(TTime(kind, 0, 10.9999));
        EXPECT_EQ(fields.numbers[TTimeFields::kFrame], 11) << kind;
        EXPECT_EQ(fields.numbers[TTimeFields::kSubframe], 0) << kind;
    }
    // A quarter of a frame is 0.25 * 80 = 20 subframes and carries nothing.
    const TTimeFields quarter = fieldsOf(TTime(kTime25, 0, 3.25));
    EXPECT_EQ(quarter.numbers[TTimeFields::kSubframe], 20);
}

// A time a rounding short of midnight counts the whole day: at 23.98 fps one day of frames
// taken into seconds and back lies a hair below 2073600 frames, whose subframes count a whole
// day, and showed as the midnight of the day before (0 00:00:00:00).
TEST(TTimeFields, AWholeDayARoundingShortShowsThatDaysMidnight)
{
    const struct
    {
        int32_t kind;
        int64_t days;
    } cases[] = {{kTime2398, 1}, {kTime2398, 2}, {kTime2498, 7}, {kTime2997, 25}, {kTime5994, 50}};
    for (const auto& c : cases) {
        const TTimeDomain domain(c.kind, 0.0);
        // The way through seconds and back is what produces the rounding loss.
        const TTime inSeconds(TTimeDomain::secondsDomain(), TTime(domain, domain.unitsPerDay() * double(c.days)));
        const TTime frames(domain, inSeconds);
        // Guards the case itself: if the value came back exact, the checks below would say nothing
        // about rounding.
        ASSERT_LT(frames.getValue(), domain.unitsPerDay() * double(c.days)) << c.kind << " is no rounding short";
        for (const uint16_t flags : {uint16_t(0), TTimeFields::kLength}) {
            const TTimeFields fields = fieldsOf(frames, flags);
            expectClock(fields, {c.days, 0, 0, 0, 0, 0}, flags ? "length" : "position");
            EXPECT_FALSE(fields.isNegative());
            TTime back(domain, 0.0);
            ASSERT_TRUE(fromFields(fields, back));
            // The carry to midnight may move the time, but by less than one subframe.
            EXPECT_NEAR(back.getValue(), frames.getValue(), 1.0 / 80.0) << c.kind;
        }
    }
}

TEST(TTimeFields, NegativeTimeShowsThePreviousDayUnlessItIsALength)
{
    const TTime minusOneFrame(kTime25, 0, -1.0);
    const TTimeFields position = fieldsOf(minusOneFrame);
    EXPECT_TRUE(position.isNegative());
    // The day counts backwards and the clock forwards. At 25 fps a day has 2160000 frames, so one
    // day back and 2159999 frames on gives -1 again.
    expectClock(position, {1, 23, 59, 59, 24, 0}, "position");
    TTime back(kTime25, 0, 0.0);
    ASSERT_TRUE(fromFields(position, back));
    EXPECT_EQ(back.getValue(), -1.0);

    const TTimeFields length = fieldsOf(minusOneFrame, TTimeFields::kLength);
    EXPECT_TRUE(length.isNegative());
    // As a length the same time is simply one frame with the sign set.
    expectClock(length, {0, 0, 0, 0, 1, 0}, "length");
    ASSERT_TRUE(fromFields(length, back));
    EXPECT_EQ(back.getValue(), -1.0);
}

TEST(TTimeFields, WholeNegativeDaysStayNegative)
{
    // An exact multiple of a day leaves no clock remainder. The day must then stay at 2, not move
    // on to 3, and the sign must not be lost with the zero remainder.
    const TTime time(kTimeSeconds, 0, -2.0 * 86400.0);
    const TTimeFields fields = fieldsOf(time);
    EXPECT_TRUE(fields.isNegative());
    EXPECT_EQ(fields.numbers[TTimeFields::kDay], 2);
    TTime back(kTimeSeconds, 0, 0.0);
    ASSERT_TRUE(fromFields(fields, back));
    EXPECT_EQ(back.getValue(), time.getValue());
}

TEST(TTimeFields, ZeroIsNeverNegative)
{
    // Negative zero and a value too small to fill any field both come out as zero, and a zero must
    // not carry a sign.
    for (double x : {0.0, -0.0, -0.00001}) {
        for (int32_t kind : {kTimeSeconds, kTime25, kTime2997Drop, kTimeFeet16, kTimeSamples, kTimeBars}) {
            for (uint16_t flags : {uint16_t(0), TTimeFields::kLength}) {
                const TTimeFields fields = fieldsOf(TTime(kind, 48000, x), flags);
                EXPECT_FALSE(fields.isNegative()) << kind << " " << x;
                EXPECT_EQ(fields.flags & TTimeFields::kNegative, 0) << kind << " " << x;
            }
        }
    }
}

TEST(TTimeFields, TimesBeyondTheCountRangeShowAsLargeTimesOfTheirSign)
{
    // Finite, but far beyond what a 64-bit count can hold, so converting it directly to an integer
    // would be undefined.
    const double huge = std::ldexp(1.0, 1000);
    for (int32_t kind = kTimeSeconds; kind < kTimeKindCount; kind++) {
        for (uint16_t flags : {uint16_t(0), TTimeFields::kLength}) {
            // Not a number has no size or sign to show, so it gives zeros in every field.
            const TTimeFields notANumber = fieldsOf(TTime(kind, 48000, std::nan("")), flags);
            EXPECT_FALSE(notANumber.isNegative()) << kind;
            for (int32_t i = 0; i < TTimeFields::kMaxFields; i++)
                EXPECT_EQ(notANumber.numbers[i], 0) << "kind " << kind << " field " << i;
            for (double sign : {1.0, -1.0}) {
                const TTimeFields large = fieldsOf(TTime(kind, 48000, sign * huge), flags);
                EXPECT_EQ(large.isNegative(), sign < 0.0) << "kind " << kind << " sign " << sign;
                int64_t shown = 0;
                for (int32_t i = 0; i < TTimeFields::kMaxFields; i++) {
                    EXPECT_GE(large.numbers[i], 0) << "kind " << kind << " field " << i;
                    // Collecting the bits tells whether any field is set, without fixing which one
                    // a kind uses for its largest numbers.
                    shown |= large.numbers[i];
                }
                EXPECT_NE(shown, 0) << "kind " << kind << " sign " << sign;
            }
        }
    }
}

TEST(TTimeFields, LinearKindsRoundTripThroughTheirFields)
{
    // 79 and 80 lie on either side of a full frame of subframes, and 86399 is one short of the
    // seconds in a day.
    const double counts[] = {0, 1, 79, 80, 12345, 86399, 5000000, 987654321};
    for (int32_t kind = kTimeSeconds; kind < kTimeBars; kind++) {
        for (double c : counts) {
            for (double sign : {1.0, -1.0}) {
                for (uint16_t flags : {uint16_t(0), TTimeFields::kLength}) {
                    const double value = sign * fromCount(kind, static_cast<int64_t>(c));
                    const TTime time(kind, 48000, value);
                    TTimeFields fields = fieldsOf(time, flags);
                    TTime back(kind, 48000, 0.5);
                    ASSERT_TRUE(fromFields(fields, back));
                    // The tolerance grows with the value above 1, since a double has fewer digits
                    // left for the fraction of a large time.
                    EXPECT_NEAR(back.getValue(), value, 1e-9 * std::max(1.0, std::fabs(value)))
                        << "kind " << kind << " value " << value << " flags " << flags;
                }
            }
        }
    }
}

TEST(TTimeFields, FilmFeetBeyondTheCountRangeSetNoTime)
{
    for (int32_t kind : {kTimeFeet16, kTimeFeet35}) {
        TTimeFields fields(kind);
        // The number fits in 64 bits, but its frames do not: at 16 frames a foot it makes about
        // 1.6e19, beyond the limit of about 9.2e18.
        fields.numbers[0] = 999999999999999999;
        TTime time(kind, 48000, 12.0);
        EXPECT_FALSE(fromFields(fields, time)) << "kind " << kind;
        // A refused conversion leaves the time as it was.
        EXPECT_EQ(time.getValue(), 12.0) << "kind " << kind;
        fields.numbers[0] = 1000;
        EXPECT_TRUE(fromFields(fields, time)) << "kind " << kind;
        EXPECT_GT(time.getValue(), 12.0) << "kind " << kind;
    }
}

TEST(TTimeFields, UnitsPerDayOfTheTimecodeKindsCountLabels)
{
    for (int32_t kind = kTimeSeconds; kind < kTimeBars; kind++) {
        const TTimeDomain domain(kind, 48000);
        const double rate = frameRateOfKind(kind);
        double expected = 86400.0 / domain.getPeriod();
        // Each ten minutes drop 9 * 2 = 18 labels, and a day has 144 such groups: 2592000 - 2592 =
        // 2589408 at a rounded rate of 30. Other timecode kinds also count whole rounded rates, so
        // a day at 29.97 fps has 2592000 labels, not the frames that fit into 86400 real seconds.
        if (isDropFrameKind(kind))
            expected = 86400.0 * std::round(rate) - 18.0 * 144.0;
        else if (isTimecodeKind(kind))
            expected = 86400.0 * std::round(rate);
        EXPECT_NEAR(domain.unitsPerDay(), expected, 1e-6 * expected) << kind;
    }
}

struct TTimeFieldsMusical : ::testing::Test
{
    // 4/4 for bar 0, 3/4 from bar 1, 6/8 from bar 3.
    IPtr<TestTempoTrack> tempo = IPtr<TestTempoTrack>::adopt(new TestTempoTrack());
    IPtr<TestSignatureTrack> signature =
        IPtr<TestSignatureTrack>::adopt(new TestSignatureTrack({{0, 4, 4}, {1, 3, 4}, {3, 6, 8}}));
    // Values are in ticks of 480 to the quarter note, so the bars start at 0, 1920, 3360 and 4800,
    // and each 6/8 bar lasts 1440.
    TTime ticks(double value) const { return TTime(tempo.get(), signature.get(), value); }
    // The resolution is global and one test raises it to 960.
    void TearDown() override { setPPQBase(480.0); }
};

TEST_F(TTimeFieldsMusical, FieldsFollowTheSignatureOfTheirBar)
{
    struct Case
    {
        double ticks;
        int64_t bar, beat, sixteenth, tick; // the bar signed as shown
    };
    // In 6/8 a beat is an eighth of 240 ticks, so 300 ticks into that bar is beat 2, tick 60.
    // Before zero the bars continue in 4/4: -5000 lies 760 ticks after -5760, the start of bar -2,
    // and 760 = 480 + 240 + 40 gives beat 2, sixteenth 3, tick 40.
    const Case cases[] = {
        {0, 1, 1, 1, 0},         {1920, 2, 1, 1, 0},        {3360 + 480 + 120 + 30, 3, 2, 2, 30},
        {4800 + 240 + 60, 4, 2, 1, 60},
        // Bars count on through zero: the bar before the first shows 0, the one before it -1.
        {-1, 0, 4, 4, 119}, {-0.5, 0, 4, 4, 119}, {-1920, 0, 1, 1, 0}, {-1921, -1, 4, 4, 119},
        {-3840, -1, 1, 1, 0}, {-3841, -2, 4, 4, 119}, {-5000, -2, 2, 3, 40},
    };
    for (const Case& c : cases) {
        const TTimeFields fields = fieldsOf(ticks(c.ticks));
        // The shown number carries no sign, so it is combined with the flag before comparing.
        EXPECT_EQ(fields.getDisplayNumber(0) * (fields.isNegative() ? -1 : 1), c.bar) << c.ticks;
        EXPECT_EQ(fields.getDisplayNumber(1), c.beat) << c.ticks;
        EXPECT_EQ(fields.getDisplayNumber(2), c.sixteenth) << c.ticks;
        EXPECT_EQ(fields.getDisplayNumber(3), c.tick) << c.ticks;
        TTime back = ticks(0.5);
        ASSERT_TRUE(fromFields(fields, back));
        // The fields hold whole ticks rounded down, so -0.5 shows as the tick at -1 and reads back
        // as -1.
        EXPECT_NEAR(back.getValue(), std::floor(c.ticks), 1e-9) << c.ticks;
    }
}

TEST_F(TTimeFieldsMusical, BarStepsRunThroughZeroWithoutAMinusZero)
{
    // From bar -3 up to bar 1 and back (all in 4/4): every bar number once, the sign only below 0.
    const int64_t shown[] = {-3, -2, -1, 0, 1};
    // One tick before -5760, thus the last tick of bar -3. Beat, sixteenth and tick should stay at
    // their last positions while the bar changes.
    TTimeFields fields = fieldsOf(ticks(-5761.0));
    for (int64_t delta : {1, -1}) {
        for (int32_t step = 0; step < 5; step++) {
            const int64_t expected = delta > 0 ? shown[step] : shown[4 - step];
            EXPECT_EQ(fields.getDisplayNumber(TTimeFields::kBar) * (fields.isNegative() ? -1 : 1), expected);
            EXPECT_EQ(fields.isNegative(), expected < 0) << expected;
            TTime time = ticks(0.0);
            ASSERT_TRUE(fromFields(fields, time));
            // The bar shown as 1 starts at 0, hence the minus one; the rest adds up to 1919, the
            // last tick of a 4/4 bar. For bar -3 this gives -7680 + 1919 = -5761.
            EXPECT_EQ(time.getValue(), (expected - 1) * 1920.0 + 3 * 480.0 + 3 * 120.0 + 119.0) << expected;
            // No step follows the fifth check, so the way down starts on bar 1, where the way up
            // ended.
            if (step < 4)
                fields.addToField(TTimeFields::kBar, delta);
        }
    }
}

TEST_F(TTimeFieldsMusical, DisplayTicksFollowTheResolution)
{
    ASSERT_TRUE(setPPQBase(960.0));
    const TTimeFields fields = fieldsOf(ticks(30.0));
    // Times stay in ticks of 480 to the quarter and only the display scales: 30 * 960 / 480 = 60.
    // Reading back has to undo this.
    EXPECT_EQ(fields.getDisplayNumber(TTimeFields::kTick), 60);
    TTime back = ticks(0.0);
    ASSERT_TRUE(fromFields(fields, back));
    EXPECT_DOUBLE_EQ(back.getValue(), 30.0);
}

TEST_F(TTimeFieldsMusical, LengthsCountBarsAndBeatsFromZero)
{
    const TTimeFields position = fieldsOf(ticks(0.0));
    const TTimeFields length = fieldsOf(ticks(0.0), TTimeFields::kLength);
    // Stops before the ticks, which count from 0 in positions too.
    for (int32_t i = 0; i < 3; i++) {
        EXPECT_EQ(position.getDisplayNumber(i), 1);
        EXPECT_EQ(length.getDisplayNumber(i), 0);
    }
}

TEST_F(TTimeFieldsMusical, BarAndBeatOfMinusOneCountAsTheBarStart)
{
    TTimeFields fields(kTimeTicks);
    fields.setDisplayNumber(TTimeFields::kBar, 3);
    // Beat and sixteenth both at -1 stand for the bar start, so bar 3 gives 3360. With any other
    // sixteenth, a beat of -1 means one beat back, as the next test shows.
    fields.setNumber(TTimeFields::kBeat, -1);
    fields.setNumber(TTimeFields::kSixteenth, -1);
    TTime time = ticks(0.0);
    ASSERT_TRUE(fromFields(fields, time));
    EXPECT_EQ(time.getValue(), 3360.0);
}

TEST_F(TTimeFieldsMusical, ABeatBeforeTheBarsFirstCountsByTheBeatsOfTheBarBefore)
{
    struct Case
    {
        int64_t bar, beat, sixteenth; // the numbers as stored, counted from 0
        double ticks;
    };
    // The length of a step back comes from the bar being entered. From 4800 into 3/4 it is a
    // quarter, giving 4320, although the bar left behind counts eighths; three beats back reach
    // that bar's start at 3360. From bar 4 at 6240 the bar entered is 6/8, so one beat is 240 and
    // gives 6000.
    const Case cases[] = {
        // A step down from the first beat of the first 6/8 bar lands on the last beat of 3/4.
        {3, -1, 0, 4800.0 - 480.0},
        {3, -1, 1, 4800.0 - 480.0 + 120.0},
        {3, -3, 0, 4800.0 - 3 * 480.0},
        // From the first 3/4 bar into the 4/4 bar before, and from 6/8 within 6/8.
        {1, -1, 0, 1920.0 - 480.0},
        {4, -1, 0, 4800.0 + 1440.0 - 240.0},
    };
    for (const Case& c : cases) {
        TTimeFields fields(kTimeTicks);
        fields.numbers[TTimeFields::kBar] = c.bar;
        fields.numbers[TTimeFields::kBeat] = c.beat;
        fields.numbers[TTimeFields::kSixteenth] = c.sixteenth;
        TTime time = ticks(0.0);
        ASSERT_TRUE(fromFields(fields, time));
        EXPECT_DOUBLE_EQ(time.getValue(), c.ticks) << c.bar << " " << c.beat << " " << c.sixteenth;
    }
}

TEST(TTimeFields, MusicalTimeWithoutSignatureTrackLeavesTheNumbers)
{
    TTimeFields fields(kTimeTicks);
    // A number put in beforehand shows that the fields are left alone, not cleared, when no
    // signature is there to count bars with.
    fields.numbers[0] = 7;
    IPtr<TTime> musical = testing::musicalTimeWithoutTracks(960.0);
    ASSERT_TRUE(musical);
    toFields(fields, *musical);
    EXPECT_EQ(fields.numbers[0], 7);
    EXPECT_FALSE(fromFields(fields, *musical));
    EXPECT_EQ(musical->getValue(), 960.0);
}

TEST(TTimeFields, SamplesRoundToTheNearestHalvesAwayFromZero)
{
    struct Case
    {
        double value;
        int64_t sample;
        bool negative;
    };
    // Rounding works on the size and the sign is kept apart, so -2.5 becomes 3 with the sign set.
    // -0.4 rounds to zero and loses its sign.
    const Case cases[] = {{2.5, 3, false}, {-2.5, 3, true}, {2.4999, 2, false}, {-0.4, 0, false}};
    for (const Case& c : cases) {
        const TTimeFields fields = fieldsOf(TTime(kTimeSamples, 44100, c.value));
        EXPECT_EQ(fields.numbers[0], c.sample) << c.value;
        EXPECT_EQ(fields.isNegative(), c.negative) << c.value;
    }
}

TEST(TTimeFields, VisibleRangeHidesSubframesTicksAndLeadingFields)
{
    TTimeFields timecode(kTime25);
    int32_t first = -1;
    int32_t last = -1;
    // With false the day is left out, so the range starts at the hours; subframes stay hidden
    // until their display flag is set.
    timecode.visibleRange(false, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 4);
    setTimeDisplayFlags(getTimeDisplayFlags() | kShowTimecodeSubframes);
    timecode.visibleRange(true, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 5);
    // Hiding the last field takes away the subframes that the flag has just added.
    timecode.setHideLastField(true);
    timecode.visibleRange(true, first, last);
    EXPECT_EQ(last, 4);
    setTimeDisplayFlags(getTimeDisplayFlags() & ~kShowTimecodeSubframes);

    // The range now starts at the first field that is not zero, the seconds. Hiding the last field
    // is still on, but with the subframes switched off the frames remain the last field.
    timecode.setHideLeadingZeros(true);
    timecode.numbers[TTimeFields::kSecond] = 5;
    timecode.visibleRange(false, first, last);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 4);

    TTimeFields musical(kTimeTicks);
    // Positions count from 1, so this is bar 99999, still five digits. Stored 100000 needs six,
    // and the tick field is given up. The number between them is not tested.
    musical.numbers[0] = 99998;
    musical.visibleRange(true, first, last);
    EXPECT_EQ(last, 3);
    musical.numbers[0] = 100000;
    musical.visibleRange(true, first, last);
    EXPECT_EQ(last, 2);
}

TEST(TTimeFields, AddToFieldFlipsTheSignThroughZero)
{
    TTimeFields samples(kTimeSamples);
    samples.numbers[0] = 3;
    // The sum is signed although the number is not: 3 - 5 = -2 is stored as 2 with the sign set.
    // Adding 2 reaches zero, which must clear the sign again.
    samples.addToField(0, -5);
    EXPECT_EQ(samples.numbers[0], 2);
    EXPECT_TRUE(samples.isNegative());
    samples.addToField(0, 2);
    EXPECT_EQ(samples.numbers[0], 0);
    EXPECT_FALSE(samples.isNegative());

    TTimeFields feet(kTimeFeet16);
    feet.numbers[0] = 1;
    feet.addToField(0, -3);
    EXPECT_EQ(feet.numbers[0], 2);
    EXPECT_TRUE(feet.isNegative());
    // Adding to a negative time moves it towards zero, so the stored feet go down from 2 to 1.
    feet.addToField(0, 1);
    EXPECT_EQ(feet.numbers[0], 1);

    TTimeFields musical(kTimeTicks);
    musical.addToField(TTimeFields::kBar, 4);
    EXPECT_EQ(musical.getDisplayNumber(TTimeFields::kBar), 5);
    musical.addToField(TTimeFields::kBeat, 1);
    EXPECT_EQ(musical.numbers[TTimeFields::kBeat], 1);
}

TEST(TTimeFields, ChangingTheKindClearsTheNumbers)
{
    TTimeFields fields(kTime25);
    fields.numbers[2] = 5;
    // Setting the same kind again changes nothing; only a different kind clears, since the numbers
    // would mean other units there.
    fields.setKind(kTime25);
    EXPECT_EQ(fields.numbers[2], 5);
    fields.setKind(kTime30);
    EXPECT_EQ(fields.numbers[2], 0);
}

TEST(TTimeFields, UserFramesFollowTheUserFrameRate)
{
    ASSERT_TRUE(setUserFrameRate(50));
    // At 50 fps, 120 frames are 2 seconds and 20 frames.
    const TTimeFields fields = fieldsOf(TTime(kTimeUser, 0, 120.0));
    EXPECT_EQ(fields.numbers[TTimeFields::kSecond], 2);
    EXPECT_EQ(fields.numbers[TTimeFields::kFrame], 20);
    setUserFrameRate(60);
}

TEST(TTimeFields, UserFramePeriodsOfAnyLengthKeepTheTimeWithinTheCounts)
{
    // A damaged file's user frame period made a day less than one unit (more days than 64 bits
    // count), more units than any count holds, or an infinite count, whose split into days
    // converted a huge double, or infinity times zero, into a count.
    const double periods[] = {1.0e50, 1.0e-12, 1.0e-320};
    struct Case
    {
        double value;
        // Small times must show their exact frame count whatever the period. For -1 this holds for
        // positions as well, so they show one negative frame here and not a clock time of the day
        // before.
        int64_t frames; // -1: only that some field is set
    };
    const Case cases[] = {{5.0, 5}, {-1.0, 1}, {1.0e15, -1}, {-1.0e15, -1}};
    for (const double period : periods) {
        TTimeDomain domain;
        // The domain accepts all three periods, so the split into fields has to cope with them.
        // With 1e-320 even the number of units in a second overflows to infinity.
        ASSERT_TRUE(domain.setLinear(kTimeUser, period)) << period;
        for (const Case& c : cases) {
            for (uint16_t flags : {uint16_t(0), TTimeFields::kLength}) {
                const TTimeFields fields = fieldsOf(TTime(domain, c.value), flags);
                EXPECT_EQ(fields.isNegative(), c.value < 0.0) << period << " " << c.value;
                int64_t shown = 0;
                for (int32_t i = 0; i < TTimeFields::kMaxFields; i++) {
                    EXPECT_GE(fields.numbers[i], 0) << period << " " << c.value << " field " << i;
                    shown |= fields.numbers[i];
                }
                EXPECT_NE(shown, 0) << period << " " << c.value;
                if (c.frames >= 0) {
                    EXPECT_EQ(fields.numbers[TTimeFields::kFrame], c.frames) << period << " " << c.value;
                }
            }
        }
    }
}

TEST(TTimeFields, UnknownKindCountsWholeUnits)
{
    TTime time(kTimeSeconds, 0, 0.0);
    TTimeDomain odd;
    // No known kind has this number, so there is no clock to split into: one field holds the
    // units, and the period of 0.5 does not turn 17 into 8.5.
    ASSERT_TRUE(odd.setLinear(42, 0.5));
    time = TTime(odd, 17.0);
    const TTimeFields fields = fieldsOf(time);
    EXPECT_EQ(fields.fieldCount(), 1);
    EXPECT_EQ(fields.numbers[0], 17);
    // Asking for a field past the count gives 0.
    EXPECT_EQ(fields.getNumber(5), 0);
}

} // namespace
} // namespace vorn
