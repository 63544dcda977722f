// Tests of the user-interface time values: ranges, stepping, domains, text and fields.
#include "transport/ttimevalue.h"

#include "base/fstring.h"
#include "base/classfactory.h"
#include "base/fuid.h"
#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"
#include "tempobeat/tsingletempotrack.h"
#include "transport/tests/testtracks.h"
#include "transport/tests/texthelpers.h"
#include "transport/tests/transportfixture.h"
#include "transport/transportdevice.h"
#include "transport/ttimedomainvalue.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::textOf;

// Hands back a value whose first reference belongs to the returned pointer. isSigned decides
// whether the range reaches below zero. An unsigned value limits negative times to 0, so tests
// that need negative times pass true.
IPtr<TTimeValue> valueOf(const TTime& time, bool isSigned = false)
{
    return IPtr<TTimeValue>::adopt(new TTimeValue(time, isSigned));
}

// A year is 365 * 86400 = 31536000 seconds. At 48000 samples a second that makes 1513728000000,
// far beyond 32 bits, so the integer getters stop at INT32_MAX and INT32_MIN while the TTime
// getters give the full bound.
TEST(TTimeValue, RangeIsOneYearInItsOwnUnit)
{
    IPtr<TTimeValue> seconds = valueOf(TTime());
    TTime bound(kTimeSeconds, 0, 0.0);
    seconds->getMaximum(bound);
    EXPECT_EQ(bound.getValue(), 31536000.0);
    seconds->getMinimum(bound);
    EXPECT_EQ(bound.getValue(), 0.0);

    // Signed, so the minimum mirrors the maximum below zero instead of being 0 as it is for the
    // unsigned value above.
    IPtr<TTimeValue> samples = valueOf(TTime(kTimeSamples, 48000, 0.0), true);
    TTime inSamples(kTimeSamples, 48000, 0.0);
    samples->getMaximum(inSamples);
    EXPECT_DOUBLE_EQ(inSamples.getValue(), 1513728000000.0);
    samples->getMinimum(inSamples);
    EXPECT_DOUBLE_EQ(inSamples.getValue(), -1513728000000.0);
    EXPECT_EQ(samples->getMax(), INT32_MAX);
    EXPECT_EQ(samples->getMin(), INT32_MIN);
    EXPECT_TRUE(samples->getTimeFlags() & TTimeValueBase::kSigned);
}

// Bounds are set in an order that makes them cross. A minimum of 20 over a maximum of 10 lifts the
// maximum to 20 and pulls the held time of 5 up with it.
TEST(TTimeValue, SettingBoundsKeepsTheRangeOrdered)
{
    IPtr<TTimeValue> value = valueOf(TTime(kTimeSeconds, 0, 5.0));
    value->setMaximum(TTime(kTimeSeconds, 0, 10.0));
    value->setMinimum(TTime(kTimeSeconds, 0, 20.0));
    TTime bound;
    value->getMaximum(bound);
    EXPECT_EQ(bound.getValue(), 20.0);
    EXPECT_EQ(value->getTime().getValue(), 20.0);
    // A maximum of 15 under the minimum of 20 leaves the minimum reading 20, yet limits the held
    // time to 15 at once. The next setUnits is then held to the minimum, so -3 becomes 20.
    value->setMaximum(TTime(kTimeSeconds, 0, 15.0));
    value->getMinimum(bound);
    EXPECT_EQ(bound.getValue(), 20.0);
    EXPECT_EQ(value->getTime().getValue(), 15.0);
    value->setUnits(-3.0);
    EXPECT_EQ(value->getTime().getValue(), 20.0);
}

// The step depends on the time's kind: a quarter note of 480 ticks for musical time, one second
// for seconds. 960 goes up to 1440, then down twice to 480.
TEST(TTimeValue, StepsOneUnitOrAQuarterNote)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack());
    IPtr<TTimeValue> musical = valueOf(TTime(tempo.get(), signature.get(), 960.0));
    musical->increment();
    EXPECT_EQ(musical->getTime().getValue(), 1440.0);
    musical->decrement();
    musical->decrement();
    EXPECT_EQ(musical->getTime().getValue(), 480.0);
    IPtr<TTimeValue> seconds = valueOf(TTime(kTimeSeconds, 0, 0.5));
    seconds->increment();
    EXPECT_EQ(seconds->getTime().getValue(), 1.5);
    // From 1.5 the first step down gives 0.5 and the second would give -0.5. The value is
    // unsigned, so it stops at 0.
    seconds->decrement();
    seconds->decrement();
    EXPECT_EQ(seconds->getTime().getValue(), 0.0);
    EXPECT_EQ(seconds->getInt(), 0);
}

// At 25 frames a second, 2 seconds become frame 50 and the one-year bound becomes 31536000 * 25 =
// 788400000, which still fits the 32-bit getMax.
TEST(TTimeValue, SetDomainConvertsTimeAndBounds)
{
    IPtr<TTimeValue> value = valueOf(TTime(kTimeSeconds, 0, 2.0));
    value->setDomain(TTimeDomain(kTime25, 0));
    EXPECT_EQ(value->getTime().getKind(), kTime25);
    EXPECT_DOUBLE_EQ(value->getTime().getValue(), 50.0);
    EXPECT_EQ(value->getMax(), 31536000 * 25);
    // Setting a time of another kind converts it into the value's domain and does not switch the
    // domain: 1 second arrives as 25 frames.
    value->setTime(TTime(kTimeSeconds, 0, 1.0));
    EXPECT_DOUBLE_EQ(value->getTime().getValue(), 25.0);
}

// Timecode text is read from its last field, so a lone "12" means 12 frames and "1:00:00:00" one
// hour, 3600 * 25 = 90000 frames. Fields may exceed their usual limit: "1:75:00" is 60 + 75
// seconds, or 3375 frames.
TEST(TTimeValue, TextParsesWhatItShowsCarriesFieldsBeyondTheirLimitsAndRefusesBadText)
{
    IPtr<TTimeValue> value = valueOf(TTime(kTime25, 0, 0.0));
    value->setString(u"1:00:00:00", false);
    EXPECT_EQ(value->getTime().getValue(), 90000.0);
    EXPECT_EQ(textOf(*value), "1:00:00:00");
    value->fromString(u"1:75:00");
    EXPECT_EQ(value->getTime().getValue(), (60.0 + 75.0) * 25.0);
    // Text with a stray character is refused as a whole. The frame count stays 3375 and the
    // readable "1:" is not applied.
    value->fromString(u"1:2x");
    EXPECT_EQ(value->getTime().getValue(), (60.0 + 75.0) * 25.0);
    value->fromString(u"12");
    EXPECT_EQ(value->getTime().getValue(), 12.0);
    // Compact text drops the leading hour and minute fields that are zero, leaving seconds and
    // frames.
    value->setCompact(true);
    EXPECT_EQ(textOf(*value), "0:12");
    String compact;
    value->setCompact(false);
    // toCompactString gives the four characters of "0:12" for this one call and leaves the value's
    // own compact setting off.
    value->toCompactString(compact);
    EXPECT_EQ(compact.length(), 4);
    EXPECT_FALSE(value->isCompact());
}

// Half a frame in 25.5 is 40 subframes, so a frame holds 80. While the display flag is off the
// field reads 0, although the held time keeps its fraction, as the second read shows.
TEST(TTimeValue, HiddenSubframesReadAsZero)
{
    IPtr<TTimeValue> value = valueOf(TTime(kTime25, 0, 25.5));
    TTimeFields fields;
    value->getFields(fields);
    EXPECT_EQ(fields.numbers[TTimeFields::kSubframe], 0);
    // The display flags are global and not part of the value, so the bit is cleared again at the
    // end. Left on, it would change the timecode text seen by later tests in the same process.
    setTimeDisplayFlags(getTimeDisplayFlags() | kShowTimecodeSubframes);
    value->getFields(fields);
    EXPECT_EQ(fields.numbers[TTimeFields::kSubframe], 40);
    setTimeDisplayFlags(getTimeDisplayFlags() & ~kShowTimecodeSubframes);
}

// Tick 0 as a position, even a relative one, is bar 1, beat 1, sixteenth 1. As a length it is no
// bars, no beats and no sixteenths, so setLength moves the counting base from one to zero.
TEST(TTimeValue, LengthsShowMusicalFieldsFromZero)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack());
    IPtr<TTimeValue> value = valueOf(TTime(tempo.get(), signature.get(), 0.0));
    value->setRelative(true);
    EXPECT_EQ(textOf(*value), "1.01.01.000");
    value->setLength(true);
    EXPECT_EQ(textOf(*value), "0.00.00.000");
}

// Restoring replaces the domain along with the time. The receiver starts in seconds and ends in
// 25-frame time, and its year must be rescaled to 31536000 * 25 frames. If the bound stayed in
// seconds, later times would be limited at the wrong place.
TEST(TTimeValue, StoreAndRestoreTakeTheBoundsIntoTheNewDomain)
{
    IPtr<TTimeValue> frames = valueOf(TTime(kTime25, 0, 50.0));
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(frames->store(*attributes));
    IPtr<TTimeValue> seconds = valueOf(TTime(kTimeSeconds, 0, 0.0));
    ASSERT_TRUE(seconds->restore(*attributes));
    EXPECT_EQ(seconds->getTime().getKind(), kTime25);
    EXPECT_EQ(seconds->getTime().getValue(), 50.0);
    EXPECT_EQ(seconds->getMax(), 31536000 * 25);
    // The clone comes back as a CmObject with a reference for the caller, which adopt takes over.
    // The cast relies on clone keeping the concrete class.
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(seconds->clone());
    EXPECT_EQ(static_cast<TTimeValue&>(*copy).getTime().getValue(), 50.0);
}

// Stored times go through both ways of loading, attributes and binary archive, and both must give
// the same answer. Values that are not finite read as 0, and finite ones outside the range stop at
// one year on their own side.
TEST(TTimeValue, DamagedStoredTimesReadAsZeroOrWithinTheRange)
{
    constexpr double kYear = 31536000.0;
    const struct
    {
        double stored;
        double expected;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
        {std::numeric_limits<double>::infinity(), 0.0},
        {1e300, kYear},
        {-1e300, -kYear},
        {12.5, 12.5},
    };
    for (const auto& c : cases) {
        const TTime stored(kTimeSeconds, 0, c.stored);
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(stored.store(*attributes));
        // Starting at 3 tells a time that was read as 0 from one that was not read. The value is
        // signed so that -1e300 can stop at minus one year instead of 0.
        IPtr<TTimeValue> restored = valueOf(TTime(kTimeSeconds, 0, 3.0), true);
        ASSERT_TRUE(restored->restore(*attributes));
        EXPECT_EQ(restored->getTime().getValue(), c.expected) << c.stored;

        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
        {
            // The inner block ends the writing archive before the stream is rewound, so writer and
            // reader are not both alive on one stream.
            CmObjectArchive writer(*stream, true);
            ASSERT_TRUE(stored.writeBinary(writer));
        }
        stream->rewind();
        CmObjectArchive reader(*stream, false);
        IPtr<TTimeValue> read = valueOf(TTime(kTimeSeconds, 0, 3.0), true);
        ASSERT_TRUE(read->readBinary(reader));
        EXPECT_EQ(read->getTime().getValue(), c.expected) << c.stored;
    }
    // A time that is no number leaves a value as it was.
    IPtr<TTimeValue> value = valueOf(TTime(kTimeSeconds, 0, 3.0));
    value->setTime(TTime(kTimeSeconds, 0, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(value->getTime().getValue(), 3.0);
}

// These settings come from the constructor alone, with no setter called first. The range is 0 to
// 30 seconds, so 45 is cut to 30.
TEST(TPrerollValue, IsAShortCompactRelativeLengthInSeconds)
{
    IPtr<TPrerollValue> preroll = IPtr<TPrerollValue>::adopt(new TPrerollValue());
    EXPECT_EQ(preroll->getTime().getKind(), kTimeSeconds);
    EXPECT_EQ(preroll->getMax(), 30);
    EXPECT_EQ(preroll->getMin(), 0);
    EXPECT_TRUE(preroll->isCompact());
    EXPECT_TRUE(preroll->isRelative());
    EXPECT_TRUE(preroll->isLength());
    EXPECT_TRUE(preroll->hidesLastField());
    EXPECT_TRUE(preroll->isStepByUnit());
    preroll->setUnits(45.0);
    EXPECT_EQ(preroll->getTime().getValue(), 30.0);
}

// In 3/4 a beat is 480 ticks and a bar 1440. Tick 2400 is bar index 1, beat index 2, and tick 3360
// is bar index 2, beat index 1. The difference of one bar and minus one beat borrows the three
// beats of the earlier bar, giving 0 bars and 2 beats, which is 960 ticks.
TEST(TDiffTimeValue, MusicalLengthsBorrowTheBeatsOfTheEarlierBar)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack({{0, 3, 4}}));
    const TTimeDomain ticks(tempo.get(), signature.get());
    // Bar 2 beat 3 to bar 3 beat 2 in 3/4.
    IPtr<TDiffTimeValue> length = IPtr<TDiffTimeValue>::adopt(new TDiffTimeValue(ticks, 2400.0, 3360.0));
    TTimeFields fields;
    length->getFields(fields);
    EXPECT_EQ(fields.numbers[TTimeFields::kBar], 0);
    EXPECT_EQ(fields.numbers[TTimeFields::kBeat], 2);
    EXPECT_EQ(fields.numbers[TTimeFields::kSixteenth], 0);
    EXPECT_EQ(fields.numbers[TTimeFields::kTick], 0);
    EXPECT_FALSE(fields.isNegative());
    EXPECT_EQ(textOf(*length), "0.02.00.000");

    // Moves the end away to 0 first, so that the 3360 expected below has to come from the fields:
    // 2400 + 960.
    length->setUnits(2400.0, 0.0);
    length->setFields(fields, false);
    EXPECT_EQ(length->getEndTime().getValue(), 3360.0);
    // Two beats and two sixteenths from beat 3 carry into the next bar.
    fields.numbers[TTimeFields::kSixteenth] = 2;
    length->setFields(fields, false);
    EXPECT_EQ(length->getEndTime().getValue(), 3360.0 + 240.0);

    // With the ends swapped the fields keep their positive sizes and the direction sits in the
    // negative flag alone.
    length->setUnits(3360.0, 2400.0);
    length->getFields(fields);
    EXPECT_TRUE(fields.isNegative());
    EXPECT_EQ(fields.numbers[TTimeFields::kBeat], 2);
}

// A sixteenth is 120 ticks, and the number a beat can lend depends on the denominator: 4 in 4/4, 2
// in 6/8, 8 in 2/2. From 720 to 1080 in 2/2 is one beat and 1 - 6 sixteenths, so 8 are borrowed
// and 3 remain.
TEST(TDiffTimeValue, MusicalLengthsBorrowTheSixteenthsOfTheEarlierBeat)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    const struct
    {
        testing::TestSignatureTrack::Change signature;
        double start, end;
        int64_t sixteenths;
        double ticks; // at 480 a quarter
    } cases[] = {
        {{0, 4, 4}, 360.0, 600.0, 2, 0.0},
        {{0, 6, 8}, 120.0, 240.0, 1, 0.0},
        {{0, 2, 2}, 720.0, 1080.0, 3, 0.0},
        // A beat shorter than a sixteenth lends only its own ticks.
        {{0, 7, 32}, 30.0, 70.0, 0, 40.0},
        {{0, 7, 64}, 20.0, 40.0, 0, 20.0},
    };
    for (const auto& c : cases) {
        IPtr<testing::TestSignatureTrack> signature =
            IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack({c.signature}));
        const TTimeDomain ticks(tempo.get(), signature.get());
        IPtr<TDiffTimeValue> length = IPtr<TDiffTimeValue>::adopt(new TDiffTimeValue(ticks, c.start, c.end));
        TTimeFields fields;
        length->getFields(fields);
        EXPECT_EQ(fields.numbers[TTimeFields::kBar], 0) << c.signature.denominator;
        EXPECT_EQ(fields.numbers[TTimeFields::kBeat], 0) << c.signature.denominator;
        EXPECT_EQ(fields.numbers[TTimeFields::kSixteenth], c.sixteenths) << c.signature.denominator;
        // The tick field counts in getPPQBase() ticks a quarter, while the table uses 480, so the
        // field is scaled before it is compared.
        EXPECT_DOUBLE_EQ(static_cast<double>(fields.numbers[TTimeFields::kTick]) * 480.0 / getPPQBase(), c.ticks)
            << c.signature.denominator;
        // Collapsing the span onto its start discards the old end, so setFields must rebuild it
        // from the fields.
        length->setUnits(c.start, c.start);
        length->setFields(fields, false);
        EXPECT_EQ(length->getEndTime().getValue(), c.end) << c.signature.denominator;
    }
}

// Reading the fields of a backwards span and setting them unchanged must not move its end. This is
// what happens when a user confirms a shown length without editing it, and it fails if reading and
// writing borrow from different bars or beats.
TEST(TDiffTimeValue, ABackwardsMusicalSpanCommittedAsShownKeepsItsEnd)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    const struct
    {
        std::vector<testing::TestSignatureTrack::Change> changes;
        double start, end;
    } cases[] = {
        {{{0, 4, 4}}, 2400.0, 1920.0},
        {{{0, 4, 4}}, 4000.0, 590.0},
        {{{0, 6, 8}}, 3000.0, 1230.0},
        {{{0, 7, 32}}, 1000.0, 130.0},
        // Across a change to 3/4 at bar 4: bars of both lengths lie between the two times.
        {{{0, 4, 4}, {4, 3, 4}}, 10560.0, 3840.0},
        {{{0, 4, 4}, {4, 3, 4}}, 9000.0, 3000.0},
        {{{0, 3, 4}, {2, 6, 8}}, 5000.0, 100.0},
    };
    for (const auto& c : cases) {
        IPtr<testing::TestSignatureTrack> signature =
            IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack(c.changes));
        const TTimeDomain ticks(tempo.get(), signature.get());
        IPtr<TDiffTimeValue> span = IPtr<TDiffTimeValue>::adopt(new TDiffTimeValue(ticks, c.start, c.end));
        TTimeFields fields;
        span->getFields(fields);
        ASSERT_TRUE(fields.isNegative()) << c.start;
        span->setFields(fields, false);
        EXPECT_DOUBLE_EQ(span->getEndTime().getValue(), c.end) << c.start << " back to " << c.end;
    }
}

// Fields shown for one span must lead to the same end by two routes: typed into a value that holds
// no length, and committed on the value that showed them. Tick 5040 is 1200 ticks into the 7/8
// bar, so it shows five beats of 240 where the start's own 4/4 bar has four.
TEST(TDiffTimeValue, AMusicalSpanAcrossASignatureChangeTypedAsShownEndsWhereItDid)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    // 4/4 to tick 3840, a bar of 7/8 to 5520, a bar of 5/16 to 6120, then 3/2.
    IPtr<testing::TestSignatureTrack> signature = IPtr<testing::TestSignatureTrack>::adopt(
        new testing::TestSignatureTrack({{0, 4, 4}, {2, 7, 8}, {3, 5, 16}, {4, 3, 2}}));
    const TTimeDomain ticks(tempo.get(), signature.get());
    const struct
    {
        double start, end;
    } cases[] = {
        // Beats of the 7/8 bar beyond the four of the start's bar.
        {0.0, 5040.0},
        {480.0, 5280.0},
        // Sixteenths of the 3/2 bar beyond the four of the start's beat.
        {0.0, 6120.0 + 960.0 + 600.0},
        // Backwards from 7/8 into 4/4: the sixteenths borrowed are the end's.
        {3840.0, 3480.0},
        {4080.0, 3600.0},
        // Backwards from 3/2 into the 5/16 bar.
        {7080.0, 5640.0},
    };
    for (const auto& c : cases) {
        IPtr<TDiffTimeValue> shown = IPtr<TDiffTimeValue>::adopt(new TDiffTimeValue(ticks, c.start, c.end));
        TTimeFields fields;
        shown->getFields(fields);
        // End equals start here, so the true end cannot leak into the result; it must follow from
        // the start and the fields.
        IPtr<TDiffTimeValue> typed = IPtr<TDiffTimeValue>::adopt(new TDiffTimeValue(ticks, c.start, c.start));
        typed->setFields(fields, false);
        EXPECT_DOUBLE_EQ(typed->getEndTime().getValue(), c.end) << c.start << " to " << c.end;
        shown->setFields(fields, false);
        EXPECT_DOUBLE_EQ(shown->getEndTime().getValue(), c.end) << c.start << " to " << c.end << " committed";
    }
}

// Bars before zero must be numbered by rounding down, or the bar that ends at tick 0 would be
// lost. From -480 to 960 the start is the last beat of bar index -1 and the end is beat index 2 of
// bar 0: one bar minus one beat, shown as three beats.
TEST(TDiffTimeValue, AMusicalSpanFromBeforeZeroCountsTheBarsBetween)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack());
    const TTimeDomain ticks(tempo.get(), signature.get());
    const struct
    {
        double start, end;
        int64_t bars, beats, sixteenths, ticks;
    } cases[] = {
        {-1920.0, 1920.0, 2, 0, 0, 0},
        {-1920.0, 0.0, 1, 0, 0, 0},
        {-100.0, 100.0, 0, 0, 1, 80},
        {-480.0, 960.0, 0, 3, 0, 0},
        {-3840.0, -1920.0, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        IPtr<TDiffTimeValue> span = IPtr<TDiffTimeValue>::adopt(new TDiffTimeValue(ticks, c.start, c.end));
        TTimeFields fields;
        span->getFields(fields);
        EXPECT_FALSE(fields.isNegative()) << c.start << " to " << c.end;
        EXPECT_EQ(fields.numbers[TTimeFields::kBar], c.bars) << c.start << " to " << c.end;
        EXPECT_EQ(fields.numbers[TTimeFields::kBeat], c.beats) << c.start << " to " << c.end;
        EXPECT_EQ(fields.numbers[TTimeFields::kSixteenth], c.sixteenths) << c.start << " to " << c.end;
        EXPECT_EQ(fields.numbers[TTimeFields::kTick], c.ticks) << c.start << " to " << c.end;
        // The case that ends before zero is checked for its shown fields only; the typed check
        // below runs for ends at or after 0.
        if (c.end < 0.0)
            continue;
        IPtr<TDiffTimeValue> typed = IPtr<TDiffTimeValue>::adopt(new TDiffTimeValue(ticks, c.start, c.start));
        typed->setFields(fields, false);
        EXPECT_DOUBLE_EQ(typed->getEndTime().getValue(), c.end) << c.start << " to " << c.end << " typed";
    }
}

// Whole ticks are taken by rounding down, not to the nearest: 2400.6 counts as 2400, and one 4/4
// bar of 1920 back from there is 480. Rounding up to 2401 would end on 481.
TEST(TDiffTimeValue, ALengthTypedOverAnEndBetweenTicksIsTakenExactly)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    const struct
    {
        std::vector<testing::TestSignatureTrack::Change> changes;
        double start, end;
        int64_t bars, beats;
        bool backwards;
        double typed;
    } cases[] = {
        // The fields show whole ticks; the length typed as shown is counted from the start's whole
        // tick, as any typed length, and ends on a whole tick.
        {{{0, 4, 4}}, 0.0, 1920.4, 1, 0, false, 1920.0},
        {{{0, 4, 4}}, 480.25, 2400.5, 1, 0, false, 2400.0},
        {{{0, 4, 4}}, 2400.6, 480.3, 1, 0, true, 480.0},
        // Two whole ends a bar apart across a change to 7/8 show one bar and three beats from
        // the last beat of 4/4: the one the value holds stays.
        {{{0, 4, 4}, {1, 7, 8}, {2, 3, 4}}, 1440.0, 3360.0, 1, 3, false, 3360.0},
    };
    for (const auto& c : cases) {
        IPtr<testing::TestSignatureTrack> signature =
            IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack(c.changes));
        const TTimeDomain ticks(tempo.get(), signature.get());
        IPtr<TDiffTimeValue> length = IPtr<TDiffTimeValue>::adopt(new TDiffTimeValue(ticks, c.start, c.end));
        TTimeFields fields;
        length->getFields(fields);
        // The shown fields are asserted first because the end checked below means something only
        // when exactly these fields are set back.
        ASSERT_EQ(fields.numbers[TTimeFields::kBar], c.bars) << c.start << " to " << c.end;
        ASSERT_EQ(fields.numbers[TTimeFields::kBeat], c.beats) << c.start << " to " << c.end;
        ASSERT_EQ(fields.numbers[TTimeFields::kSixteenth], 0) << c.start << " to " << c.end;
        ASSERT_EQ(fields.numbers[TTimeFields::kTick], 0) << c.start << " to " << c.end;
        ASSERT_EQ(fields.isNegative(), c.backwards) << c.start << " to " << c.end;
        length->setFields(fields, false);
        EXPECT_DOUBLE_EQ(length->getEndTime().getValue(), c.typed) << c.start << " to " << c.end;
    }
}

// Beats that overflow a bar are counted bar by bar with the number of beats that bar has, here
// three in the 3/4 bar and then four in the next. The third case adds up plainly: 480 + 1920 + 960
// + 120 = 3480.
TEST(TDiffTimeValue, TypedMusicalLengthsCarryByTheStartsSignature)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    struct Case
    {
        std::vector<testing::TestSignatureTrack::Change> changes;
        double start;
        int64_t bars, beats, sixteenths;
        double end;
    };
    const Case cases[] = {
        // Five sixteenths in 6/8 are two eighths and one sixteenth, not one quarter and one.
        {{{0, 6, 8}}, 0.0, 0, 0, 5, 600.0},
        // Ten beats from the start of a 3/4 bar before 4/4 bars: 3 + 4 + 3.
        {{{0, 3, 4}, {1, 4, 4}}, 0.0, 0, 10, 0, 1440.0 + 1920.0 + 1440.0},
        {{{0, 4, 4}}, 480.0, 1, 2, 1, 480.0 + 1920.0 + 960.0 + 120.0},
    };
    for (const Case& c : cases) {
        IPtr<testing::TestSignatureTrack> signature =
            IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack(c.changes));
        const TTimeDomain ticks(tempo.get(), signature.get());
        IPtr<TDiffTimeValue> length = IPtr<TDiffTimeValue>::adopt(new TDiffTimeValue(ticks, c.start, c.start));
        // Fields built by hand must carry the tick kind and the length mark, so that 0 means no
        // bars or beats and not the first one.
        TTimeFields fields(kTimeTicks);
        fields.setLength(true);
        fields.numbers[TTimeFields::kBar] = c.bars;
        fields.numbers[TTimeFields::kBeat] = c.beats;
        fields.numbers[TTimeFields::kSixteenth] = c.sixteenths;
        length->setFields(fields, false);
        EXPECT_EQ(length->getEndTime().getValue(), c.end) << c.sixteenths << " " << c.beats;
    }
}

namespace {

// One typed length and the tick where it must end. The counts are 64-bit because the huge-field
// cases go far beyond 32 bits.
struct ForwardLength
{
    std::vector<testing::TestSignatureTrack::Change> changes;
    double start;
    int64_t bars, beats, sixteenths, ticks;
    double end;
};

// Builds an empty span at the start, sets the four counts as a forward length and returns the
// resulting end in ticks. Beginning with end equal to start keeps an earlier end from influencing
// the answer.
double typedForwardEnd(const ForwardLength& c)
{
    // The tracks are declared before the domain and the value that use them, so they are destroyed
    // after both.
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack(c.changes));
    const TTimeDomain domain(tempo.get(), signature.get());
    IPtr<TDiffTimeValue> length = IPtr<TDiffTimeValue>::adopt(new TDiffTimeValue(domain, c.start, c.start));
    TTimeFields fields(kTimeTicks);
    fields.setLength(true);
    fields.numbers[TTimeFields::kBar] = c.bars;
    fields.numbers[TTimeFields::kBeat] = c.beats;
    fields.numbers[TTimeFields::kSixteenth] = c.sixteenths;
    fields.numbers[TTimeFields::kTick] = c.ticks;
    length->setFields(fields, false);
    return length->getEndTime().getValue();
}

} // namespace

// Counts may exceed their field: 17 sixteenths from 0 end at 17 * 120 = 2040, past the first bar.
// Whole bars are stepped first and beats then take the size of the bar reached, so one bar and
// three beats from 0 into 6/8 end at 1920 + 3 * 240 = 2640.
TEST(TDiffTimeValue, TypedForwardMusicalLengthsCarryTicksIntoBeatsAndBeatsOnceIntoTheNextBar)
{
    const ForwardLength cases[] = {
        {{{0, 4, 4}}, 0.0, 0, 0, 0, 479, 479.0},
        {{{0, 4, 4}}, 0.0, 0, 0, 0, 480, 480.0},
        {{{0, 4, 4}}, 0.0, 0, 0, 4, 0, 480.0},
        {{{0, 4, 4}}, 360.0, 0, 0, 1, 0, 480.0},
        {{{0, 4, 4}}, 0.0, 0, 0, 17, 0, 2040.0},
        {{{0, 4, 4}}, 0.0, 0, 0, 0, 5000, 5000.0},
        {{{0, 4, 4}}, 0.0, 0, 5, 0, 0, 2400.0},
        {{{0, 4, 4}}, 960.0, 2, 3, 3, 119, 960.0 + 3840.0 + 1440.0 + 360.0 + 119.0},
        {{{0, 6, 8}}, 0.0, 0, 0, 0, 1000, 1000.0},
        {{{0, 6, 8}}, 240.0, 1, 7, 0, 0, 240.0 + 1440.0 + 7 * 240.0},
        {{{0, 7, 8}}, 0.0, 0, 8, 0, 0, 1920.0},
        {{{0, 7, 8}}, 0.0, 0, 0, 15, 0, 1800.0},
        {{{0, 7, 8}}, 1560.0, 0, 1, 2, 0, 1680.0 + 240.0 + 120.0},
        // Across a change from 4/4 to 6/8 at bar 1: the carried beat lands on the 6/8 bar line.
        {{{0, 4, 4}, {1, 6, 8}}, 1440.0, 0, 0, 4, 0, 1920.0},
        {{{0, 4, 4}, {1, 6, 8}}, 1440.0, 0, 1, 0, 0, 1920.0},
        {{{0, 4, 4}, {1, 6, 8}}, 0.0, 1, 3, 0, 0, 1920.0 + 720.0},
        {{{0, 6, 8}, {1, 4, 4}}, 1200.0, 0, 1, 0, 0, 1440.0},
        // Two sixteenths into the 4/4 bar after a 7/8 bar: its own sixteenths, as the span shows.
        {{{0, 7, 8}, {2, 4, 4}}, 1680.0, 1, 0, 2, 0, 3360.0 + 240.0},
    };
    // Exact comparison is right here because the expected ends are whole ticks, which a double
    // holds without rounding at this size.
    for (const ForwardLength& c : cases)
        EXPECT_EQ(typedForwardEnd(c), c.end) << c.start << " + " << c.bars << " " << c.beats << " " << c.sixteenths
                                             << " " << c.ticks;
}

// Huge counts must be carried by arithmetic over whole runs, since stepping through trillions of
// beats would not finish in useful time. The results stay below 2^53, about 9.0e15, so a double
// still holds them exactly and EXPECT_EQ can be used.
TEST(TDiffTimeValue, TypedForwardMusicalLengthsWithHugeFieldsAnswer)
{
    // In the last case the first bar is 4/4 and the other 1999999999 bars are 3/4, so the run must
    // be split at the signature change before it is multiplied out.
    const ForwardLength cases[] = {
        {{{0, 4, 4}}, 0.0, 0, 0, 4000000000000LL, 0, 4.8e14},
        {{{0, 4, 4}}, 120.0, 0, 0, 4000000000001LL, 7, 120.0 + 4.8e14 + 120.0 + 7.0},
        {{{0, 4, 4}}, 0.0, 0, 0, 0, 300000000000000LL, 3.0e14},
        {{{0, 6, 8}}, 0.0, 0, 0, 3000000000000LL, 0, 3.6e14},
        {{{0, 7, 8}}, 240.0, 0, 0, 0, 240000000000LL, 240.0 + 2.4e11},
        {{{0, 4, 4}}, 0.0, 0, 3000000000LL, 0, 0, 1.44e12},
        {{{0, 4, 4}}, 0.0, 2000000000LL, 0, 0, 0, 3.84e12},
        {{{0, 4, 4}, {1, 3, 4}}, 0.0, 2000000000LL, 2, 0, 0, 1920.0 + 1999999999.0 * 1440.0 + 960.0},
    };
    for (const ForwardLength& c : cases)
        EXPECT_EQ(typedForwardEnd(c), c.end) << c.start << " + " << c.bars << " " << c.beats << " " << c.sixteenths
                                             << " " << c.ticks;
}

// Going back, a beat has the size of the bar being crossed. The 14 beats from 7080 are one of 3/2
// to 6120, five of 5/16 to 5520, seven of 7/8 to 3840 and one of 4/4, which ends at 3360.
TEST(TDiffTimeValue, TypedBackwardMusicalLengthsBorrowTheBeatsOfEachBarTheyCross)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    struct Case
    {
        std::vector<testing::TestSignatureTrack::Change> changes;
        double start;
        int64_t bars, beats;
        double end;
    };
    const Case cases[] = {
        {{{0, 4, 4}}, 9600.0, 0, 9, 9600.0 - 9 * 480.0},
        {{{0, 4, 4}}, 9600.0, 1, 6, 9600.0 - 1920.0 - 6 * 480.0},
        {{{0, 6, 8}}, 8640.0, 0, 13, 8640.0 - 13 * 240.0},
        // Back from bar 6 (3/4 from bar 4, after four bars of 4/4): two bars of three beats,
        // then 4/4 beats.
        {{{0, 4, 4}, {4, 3, 4}}, 7680.0 + 2880.0, 0, 10, 7680.0 - 4 * 480.0},
        {{{0, 4, 4}, {4, 3, 4}}, 7680.0 + 2880.0 + 480.0, 0, 11, 7680.0 - 4 * 480.0},
        // Three signatures crossed: 4/4, one bar of 7/8 and a bar of 5/16 before 3/2.
        {{{0, 4, 4}, {2, 7, 8}, {3, 5, 16}, {4, 3, 2}}, 6120.0 + 960.0, 0, 14, 3840.0 - 480.0},
        // Into the bars before the first: they take its signature.
        {{{0, 4, 4}}, 1920.0, 0, 6, 0.0},
        // A length far past the first bar ends there, however many beats it holds.
        {{{0, 4, 4}, {4, 3, 4}}, 10560.0, 0, 4000000000000LL, 0.0},
        // Very many bars of one signature are crossed as one run.
        {{{0, 4, 4}, {4, 3, 4}}, 7680.0 + 3.0e9 * 1440.0, 0, 9000000000LL + 2, 7680.0 - 960.0},
    };
    for (const Case& c : cases) {
        IPtr<testing::TestSignatureTrack> signature =
            IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack(c.changes));
        const TTimeDomain ticks(tempo.get(), signature.get());
        IPtr<TDiffTimeValue> length = IPtr<TDiffTimeValue>::adopt(new TDiffTimeValue(ticks, c.start, c.start));
        TTimeFields fields(kTimeTicks);
        fields.setLength(true);
        // The counts stay positive and this flag alone turns the length backwards.
        fields.setNegative(true);
        fields.numbers[TTimeFields::kBar] = c.bars;
        fields.numbers[TTimeFields::kBeat] = c.beats;
        length->setFields(fields, false);
        EXPECT_DOUBLE_EQ(length->getEndTime().getValue(), c.end) << c.start << " back " << c.bars << " " << c.beats;
    }
}

// Musical text is read from its first field, so "0.3" is no bars and three beats, and fields left
// out at the end count as zero. From tick 480 in 3/4, "1.2.1" adds 1440 + 960 + 120 and ends at
// 3000.
TEST(TDiffTimeValue, TypedMusicalTextCountsBarsBeatsAndSixteenthsFromZero)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack({{0, 3, 4}}));
    const TTimeDomain ticks(tempo.get(), signature.get());
    IPtr<TDiffTimeValue> length = IPtr<TDiffTimeValue>::adopt(new TDiffTimeValue(ticks, 480.0, 960.0));
    EXPECT_EQ(textOf(*length), "0.01.00.000");
    length->setString(u"1.2.1", false);
    EXPECT_EQ(length->getEndTime().getValue(), 480.0 + 1440.0 + 960.0 + 120.0);
    EXPECT_EQ(textOf(*length), "1.02.01.000");
    length->setString(u"0.3", false);
    EXPECT_EQ(length->getEndTime().getValue(), 1440.0 + 480.0) << "three beats from the second carry into the next 3/4 bar";
}

TEST(TDiffTimeValue, LinearLengthsAndSteps)
{
    IPtr<TDiffTimeValue> length =
        IPtr<TDiffTimeValue>::adopt(new TDiffTimeValue(TTime(kTime25, 0, 10.0), TTime(kTimeSeconds, 0, 1.4)));
    EXPECT_EQ(textOf(*length), "0:00:01:00");
    length->setString(u"2:00", false);
    EXPECT_DOUBLE_EQ(length->getEndTime().getSeconds(), 0.4 + 2.0);
    IPtr<TDiffTimeValue> seconds =
        IPtr<TDiffTimeValue>::adopt(new TDiffTimeValue(TTimeDomain::secondsDomain(), 1.0, 2.0));
    // A span in seconds steps its end by a millisecond, not by a whole second as a TTimeValue
    // does. After the change to 1000 samples a second, the step is one sample, from 2001 to 2000.
    seconds->increment();
    EXPECT_DOUBLE_EQ(seconds->getEndTime().getValue(), 2.001);
    seconds->setDomain(TTimeDomain(kTimeSamples, 1000.0));
    EXPECT_DOUBLE_EQ(seconds->getEndTime().getValue(), 2001.0);
    seconds->decrement();
    EXPECT_DOUBLE_EQ(seconds->getEndTime().getValue(), 2000.0);
    // The receiving times are in seconds while the span is in samples, so getTimes converts:
    // samples 1000 and 2000 come back as 1 and 2.
    TTime start;
    TTime end;
    seconds->getTimes(start, end);
    EXPECT_DOUBLE_EQ(start.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(end.getValue(), 2.0);
}

// Both identifiers, the class's and the interface's, must create the same class. They are written
// out as numbers so that a changed identifier in the class fails here; other components would no
// longer find it.
TEST(TTimeValue, OtherComponentsReachItThroughItsInterfaceAndClassIdentifiers)
{
    const FUID valueId = FUID::fromInts(0x02F454B2, 0x650D46FB, 0xB841F663, 0x9165FA1A);
    const FUID interfaceId = FUID::fromInts(0x938CFD58, 0x08664BEB, 0xAA5809F3, 0x9B4D4596);
    for (const FUID* id : {&valueId, &interfaceId}) {
        FUnknown* made = ClassFactory::instance()->createInstance(id->data());
        ASSERT_NE(made, nullptr);
        IPtr<ITimeValue> face = queryInterface<ITimeValue>(made);
        // The interface pointer holds its own reference, so the one from createInstance is given
        // back here, before the assertion that could leave the test early.
        made->release();
        ASSERT_TRUE(face);
        EXPECT_EQ(face->getSeconds(), 0.0);
        face->setSeconds(2.5, false);
        EXPECT_EQ(face->getSeconds(), 2.5);
        face->setCompact(true);
        EXPECT_TRUE(face->isCompact());
        EXPECT_TRUE(toCmObject(face.get())->isA("TTimeValue"));
    }
    IPtr<TTimeValue> value = valueOf(TTime(kTimeSeconds, 0, 2.0));
    IPtr<TTimeDomainValue> frames = IPtr<TTimeDomainValue>::adopt(new TTimeDomainValue(kTime25, 0));
    // The domain is taken from another object if it carries one: 2 seconds become 50 frames. A
    // plain UValue or a null pointer is answered with false.
    EXPECT_TRUE(value->setDomainFrom(static_cast<CmObject*>(frames.get())));
    EXPECT_EQ(value->getTime().getKind(), kTime25);
    EXPECT_DOUBLE_EQ(value->getTime().getValue(), 50.0);
    IPtr<UValue> plain = IPtr<UValue>::adopt(new UValue());
    EXPECT_FALSE(value->setDomainFrom(static_cast<CmObject*>(plain.get())));
    EXPECT_FALSE(value->setDomainFrom(nullptr));
}

// Counts the change messages it receives, so a test can tell whether dependents were told at all.
class Counter : public FObject
{
public:
    void update(FUnknown*, int32_t) override { updates++; }
    int32_t updates = 0;
};

// The proxy shows a target held in samples as seconds and keeps the two in step in both
// directions, without the conversion itself counting as an edit.
TEST(TTimeProxyValue, FollowsItsTargetAndWritesBackRealEdits)
{
    IPtr<TTimeValue> target = valueOf(TTime(kTimeSamples, 48000, 48000.0));
    IPtr<TTimeProxyValue> proxy = IPtr<TTimeProxyValue>::adopt(new TTimeProxyValue(target.get()));
    IPtr<Counter> watcher = IPtr<Counter>::adopt(new Counter());
    proxy->addDependent(watcher.get());
    EXPECT_EQ(proxy->getTime().getKind(), kTimeSeconds);
    EXPECT_DOUBLE_EQ(proxy->getTime().getValue(), 1.0);
    EXPECT_DOUBLE_EQ(proxy->getMax(), 31536000);

    // Five microseconds are 0.24 of a sample at 48000, too little to be a real edit, so the target
    // keeps 48000. Without this tolerance, conversion noise would be written back into the target.
    // 1.5 seconds is written as 72000.
    proxy->setUnits(1.000005);
    EXPECT_EQ(target->getTime().getValue(), 48000.0);
    proxy->setUnits(1.5);
    EXPECT_EQ(target->getTime().getValue(), 72000.0);

    target->setTime(TTime(kTimeSeconds, 0, 2.0));
    // Change messages are deferred, so the proxy follows the target only once they are delivered.
    // The target then still reads 96000: following must not write back.
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_DOUBLE_EQ(proxy->getTime().getValue(), 2.0);
    EXPECT_GT(watcher->updates, 0);
    EXPECT_EQ(target->getTime().getValue(), 96000.0);

    // Without a target the proxy still accepts times, but they no longer reach the old one.
    proxy->setTarget(nullptr);
    proxy->setUnits(3.0);
    EXPECT_EQ(target->getTime().getValue(), 96000.0);
    // The watcher is taken off before both objects are released at the end of the test.
    FObject::removeDependent(static_cast<IDependent*>(proxy.get()), watcher.get());
}

// The proxy may hold the only reference to its target: setting that target again must not free
// it first, and the proxy goes on following it.
TEST(TTimeProxyValue, SettingItsTargetAgainKeepsAndFollowsIt)
{
    // The pointer from valueOf is a temporary that ends with this statement, which leaves the
    // proxy as the sole owner of its target.
    IPtr<TTimeProxyValue> proxy =
        IPtr<TTimeProxyValue>::adopt(new TTimeProxyValue(valueOf(TTime(kTimeSeconds, 0, 1.0)).get()));
    TTimeValue* target = proxy->getTarget();
    // Checks the starting condition: with a second owner the test would pass even if setTarget
    // released the old target before taking the new one.
    ASSERT_EQ(target->getRefCount(), 1);
    proxy->setTarget(target);
    ASSERT_EQ(proxy->getTarget(), target);
    // Still one reference, so setting the same target again neither dropped nor leaked one.
    EXPECT_EQ(target->getRefCount(), 1);
    target->setTime(TTime(kTimeSeconds, 0, 2.0));
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_DOUBLE_EQ(proxy->getTime().getValue(), 2.0);
}

using TimeValueTransport = testing::TransportFixture;

// While following, the domain and fields are those of the transport's display, but the held time
// keeps its own kind. 2 seconds show as 88200 samples, and typed "44100" is read in the display's
// unit and stored as 1 second.
TEST_F(TimeValueTransport, TimeValuesCanFollowTheDisplayFormat)
{
    transport->setDisplayDomainKind(kTimeSamples);
    IPtr<TTimeValue> value = IPtr<TTimeValue>::adopt(new TTimeValue(TTime(kTimeSeconds, 0, 2.0)));
    value->setFollowDisplayFormat(true);
    EXPECT_EQ(value->getDomain().getKind(), kTimeSamples);
    TTimeFields fields;
    value->getFields(fields);
    EXPECT_EQ(fields.kind, kTimeSamples);
    EXPECT_EQ(fields.numbers[0], 88200);
    // Setting another domain while following does not convert the held time, which stays in
    // seconds.
    value->setDomain(TTimeDomain(kTime30, 0));
    EXPECT_EQ(value->getTime().getKind(), kTimeSeconds);
    value->setString(u"44100", false);
    EXPECT_EQ(value->getTime().getValue(), 1.0);
    // Puts the display kind to seconds, so that samples do not stay in force after this test.
    transport->setDisplayDomainKind(kTimeSeconds);
}

// A shown timecode is the time plus the project start minus the display offset: 0 + 3600 - 1
// seconds is 0:59:59:00. Typed text goes the other way, so 1:00:00:00 is 1 second, or 25 frames.
// Lengths take neither, and relative values leave out the bar offset.
TEST_F(TimeValueTransport, PositionsShowTheProjectsTimecodeStartAndBarOffset)
{
    // The device is one shared instance. The offsets set on it affect shown positions until
    // shutDown at the end, so the two calls belong together.
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* device = TransportDevice::instance();
    device->setProjectStart(TTime(kTimeSeconds, 0, 3600.0));
    device->setDisplayOffset(TTime(kTimeSeconds, 0, 1.0));
    device->setBarOffset(2);

    IPtr<TTimeValue> position = valueOf(TTime(kTime25, 0, 0.0));
    EXPECT_EQ(textOf(*position), "0:59:59:00");
    position->setString(u"1:00:00:00", false);
    EXPECT_EQ(position->getTime().getValue(), 25.0) << "typed text takes the timecode start off";
    IPtr<TTimeValue> length = valueOf(TTime(kTime25, 0, 0.0));
    length->setLength(true);
    EXPECT_EQ(textOf(*length), "0:00:00:00");

    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack());
    IPtr<TTimeValue> bars = valueOf(TTime(tempo.get(), signature.get(), 0.0));
    EXPECT_EQ(textOf(*bars), "3.01.01.000");
    bars->setString(u"3.01.01.000", false);
    EXPECT_EQ(bars->getTime().getValue(), 0.0);
    bars->setRelative(true);
    EXPECT_EQ(textOf(*bars), "1.01.01.000") << "a relative value shows bar 1 at tick 0";
    TransportDevice::shutDown();
}

// A position shows the bar index + 1 + the bar offset, on both sides of the project start, and
// its text reads back as the same position.
TEST_F(TimeValueTransport, BarNumbersWithTheBarOffsetRunOnThroughZero)
{
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* device = TransportDevice::instance();
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack());
    struct Case
    {
        int32_t offset;
        double ticks;
        const char* text;
    };
    // Bar indexes round down below zero. Tick -3841 lies in bar index -3, which begins at -5760,
    // so with offset 2 it shows bar -3 + 1 + 2 = 0. The remaining 1919 ticks are beat 4, sixteenth
    // 4, tick 119.
    const Case cases[] = {
        {2, -1.0, "2.04.04.119"},      {2, -1920.0, "2.01.01.000"},   {2, -3841.0, "0.04.04.119"},
        {2, -5760.0, "0.01.01.000"},   {2, -7680.0, "-1.01.01.000"},  {2, 0.0, "3.01.01.000"},
        {0, -1.0, "0.04.04.119"},      {0, -3840.0, "-1.01.01.000"},  {0, 1920.0, "2.01.01.000"},
        {-1, 0.0, "0.01.01.000"},      {-1, -1.0, "-1.04.04.119"},    {-1, 1920.0, "1.01.01.000"},
        {-3, 0.0, "-2.01.01.000"},     {-3, -1920.0, "-3.01.01.000"}, {-3, 3840.0, "0.01.01.000"},
        {-3, 5760.0, "1.01.01.000"},
    };
    for (const Case& c : cases) {
        device->setBarOffset(c.offset);
        // Signed, because an unsigned value would limit the positions before the project start to
        // 0.
        IPtr<TTimeValue> position = valueOf(TTime(tempo.get(), signature.get(), c.ticks), true);
        EXPECT_EQ(textOf(*position), c.text) << c.offset << " " << c.ticks;
        // Starts at 777, which is no expected result, so text that was refused shows up as a
        // failure.
        IPtr<TTimeValue> typed = valueOf(TTime(tempo.get(), signature.get(), 777.0), true);
        String text;
        text.assign8(c.text);
        typed->setString(text.text16(), false);
        EXPECT_EQ(typed->getTime().getValue(), c.ticks) << c.offset << " " << c.text;
    }
    TransportDevice::shutDown();
}

} // namespace
} // namespace vorn
