// Tests of TTime and TTimeDomain: conversions through tempo and signature changes, arithmetic,
// reference counting of the tracks, the attribute and binary forms, the time settings.
#include "transport/ttime.h"

#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "engine/mstoreoptions.h"
#include "storage/cmobjectarchive.h"
#include "transport/tests/testtracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace vorn {
namespace {

using testing::TestSignatureTrack;
using testing::TestTempoTrack;

// 120 bpm for two bars of 4/4, then a ramp to 60 bpm over the next two bars, then 60 bpm;
// 4/4 for bar 0, 3/4 from bar 1, 6/8 from bar 3.
struct Tracks
{
    // A tempo event holds ticks, bpm and a flag that starts a ramp to the next event, so the flag
    // sits on the event at 3840 and not on the one at 7680. With 480 ticks to a quarter note, a
    // 4/4 bar has 1920 ticks and two bars end at 3840. A signature event holds the bar it starts
    // at, the numerator and the denominator.
    Tracks()
        : tempo(IPtr<TestTempoTrack>::adopt(new TestTempoTrack(
              {{0.0, 120.0, false}, {3840.0, 120.0, true}, {7680.0, 60.0, false}}))),
          signature(IPtr<TestSignatureTrack>::adopt(new TestSignatureTrack({{0, 4, 4}, {1, 3, 4}, {3, 6, 8}})))
    {
    }
    TTimeDomain ticks() const { return TTimeDomain(tempo.get(), signature.get()); }
    TTimeDomain bars() const { return TTimeDomain(tempo.get(), signature.get(), kTimeBars); }

    IPtr<TestTempoTrack> tempo;
    IPtr<TestSignatureTrack> signature;
};

// Seconds of the ramp from 120 to 60 bpm over d ticks of its 3840, by the closed form.
double rampSeconds(double d)
{
    // Tempo changes linearly with ticks, here by -1/64 bpm per tick, and a tick lasts 60 / (480 *
    // bpm) seconds. Integrating that over d gives the logarithm below. The whole ramp of 3840
    // ticks takes -8 * ln(0.5), about 5.545 seconds, which lies between the 4 seconds at a steady
    // 120 bpm and the 8 at 60.
    const double slope = -60.0 / 3840.0;
    return 60.0 / 480.0 / slope * std::log((120.0 + slope * d) / 120.0);
}

// Zero is the one value that all domains share, even two tick domains on different tempo tracks,
// so it has to come out exactly and without a tolerance.
TEST(TTimeDomain, ZeroConvertsToZeroBetweenEveryPairOfDomains)
{
    Tracks tracks;
    Tracks other;
    std::vector<TTimeDomain> domains{tracks.ticks(), tracks.bars(), other.ticks()};
    // The musical domains are already in the list with their tracks, so the loop adds just the
    // linear kinds and stops before kTimeBars.
    for (int32_t kind = kTimeSeconds; kind < kTimeBars; kind++)
        domains.emplace_back(kind, 48000.0);
    for (const TTimeDomain& from : domains) {
        for (const TTimeDomain& to : domains)
            EXPECT_EQ(from.convertValue(0.0, to), 0.0) << from.getKind() << " -> " << to.getKind();
    }
}

// The comparison is exact on purpose. Multiplying by the period and dividing by it again can
// change the last bit of a value like this one, so equal domains have to skip the way through
// seconds.
TEST(TTimeDomain, SameUnitReturnsTheValueBitForBit)
{
    Tracks tracks;
    const double value = 1234.56789012345;
    EXPECT_EQ(TTimeDomain(kTime2997, 0).convertValue(value, TTimeDomain(kTime2997, 0)), value);
    EXPECT_EQ(tracks.ticks().convertValue(value, tracks.ticks()), value);
    EXPECT_EQ(TTimeDomain(kTimeSamples, 44100).convertValue(value, TTimeDomain(kTimeSamples, 44100)), value);
}

TEST(TTimeDomain, LinearDomainsConvertThroughSeconds)
{
    struct Case
    {
        int32_t from;
        double fromRate;
        int32_t to;
        double toRate;
        double value;
        double expected;
    };
    // Each expected value is written as value / source rate * target rate: 88200 samples at 44100
    // are 2 seconds, or 50 frames at 25. Rates other than the sample rate follow from the kind and
    // are passed as 0. The kTimeUser row counts on the user frame rate being 60, so a test that
    // changes this global setting has to put it back.
    const Case cases[] = {
        {kTimeSamples, 44100, kTime25, 0, 88200, 88200.0 / 44100.0 * 25.0},
        {kTimeSeconds, 0, kTime2997, 0, 10.0, 10.0 * 30000.0 / 1001.0},
        {kTime2997Drop, 0, kTime30, 0, 107892, 107892 * 1001.0 / 30000.0 * 30.0},
        {kTime24, 0, kTime2398, 0, -240, -240.0 / 24.0 * 24000.0 / 1001.0},
        {kTimeFeet35, 0, kTimeFeet16, 0, 96, 96.0 / 96.0 * 24.0},
        {kTimeUser, 0, kTimeSeconds, 0, 90, 90.0 / 60.0},
        {kTime5994, 0, kTime60, 0, 60000, 60000.0 * 1001.0 / 60000.0 * 60.0},
    };
    for (const Case& c : cases) {
        const TTime time(c.from, c.fromRate, c.value);
        EXPECT_DOUBLE_EQ(time.getValueIn(TTimeDomain(c.to, c.toRate)), c.expected) << c.from << " -> " << c.to;
    }
}

TEST(TTimeDomain, TicksFollowTheTempoRampBothWays)
{
    Tracks tracks;
    struct Case
    {
        double ticks;
        double seconds;
    };
    // The rows cover each stretch of the tempo track: 960 ticks are two quarters at 120 bpm, or 1
    // second; 1000 ticks into the ramp follow the logarithm; and 480 ticks after the ramp add 1
    // second at 60 bpm. Before zero the first tempo goes on backwards, so -960 ticks are -1
    // second.
    const Case cases[] = {
        {960.0, 1.0},
        {3840.0, 4.0},
        {3840.0 + 1000.0, 4.0 + rampSeconds(1000.0)},
        {7680.0, 4.0 + rampSeconds(3840.0)},
        {7680.0 + 480.0, 4.0 + rampSeconds(3840.0) + 1.0},
        {-960.0, -1.0},
    };
    for (const Case& c : cases) {
        const TTime musical(tracks.ticks(), c.ticks);
        EXPECT_NEAR(musical.getSeconds(), c.seconds, 1e-9) << c.ticks;
        // The inverse has to undo the logarithm of the ramp in floating point, so ticks are
        // compared within a tolerance.
        const TTime back(tracks.ticks(), TTime(TTimeDomain::secondsDomain(), c.seconds));
        EXPECT_NEAR(back.getValue(), c.ticks, 1e-6) << c.ticks;
        // Round trip through samples.
        TTime samples(kTimeSamples, 48000, musical);
        // The conversion works in place: the object changes its domain and its value together and
        // still names the same moment.
        samples.convertTo(tracks.ticks());
        EXPECT_NEAR(samples.getValue(), c.ticks, 1e-6);
    }
}

TEST(TTimeDomain, TicksConvertBetweenTwoTempoTracksThroughSeconds)
{
    Tracks tracks;
    IPtr<TestTempoTrack> slow = IPtr<TestTempoTrack>::adopt(new TestTempoTrack({{0.0, 60.0, false}}));
    const TTimeDomain slowTicks(slow.get(), tracks.signature.get());
    // The same moment has a different tick count on each track: 4 seconds at 60 bpm are 4
    // quarters, or 1920 ticks, half of the 3840 here.
    const TTime time(tracks.ticks(), 3840.0); // 4 seconds at 120 bpm
    EXPECT_DOUBLE_EQ(time.getValueIn(slowTicks), 4.0 * 480.0);
}

TEST(TTimeDomain, BarsAcrossSignatureChanges)
{
    Tracks tracks;
    // Bar starts: 0 at 0, 1 at 1920 (4/4), 2 at 3360 (3/4), 3 at 4800, 4 at 6240 (6/8).
    struct Case
    {
        double ticks;
        double bar;
    };
    // A tick gives the number of the bar that contains it, so the last tick before a bar start
    // still belongs to the previous bar. Below zero the number is rounded down and not towards
    // zero: -1 and -1920 both lie in bar -1, and -1921 in bar -2. Bars before zero have the length
    // of the first signature, 1920 ticks.
    const Case cases[] = {{1919.0, 0}, {1920.0, 1}, {3359.0, 1}, {3360.0, 2}, {4800.0, 3}, {6239.0, 3},
                          {6240.0, 4}, {-1.0, -1}, {-1920.0, -1}, {-1921.0, -2}};
    for (const Case& c : cases)
        EXPECT_EQ(TTime(tracks.ticks(), c.ticks).getValueIn(tracks.bars()), c.bar) << c.ticks;
    // The way back gives the start of the bar. Bar 3 starts at 4800 and its six eighths of 240
    // ticks add 1440, which makes 6240.
    EXPECT_EQ(TTime(tracks.bars(), 4.0).getValueIn(tracks.ticks()), 6240.0);
    EXPECT_EQ(TTime(tracks.bars(), -2.0).getValueIn(tracks.ticks()), -3840.0);
    // Seconds to bars go through the tempo track, then the signature track.
    const double barFourSeconds = TTime(tracks.ticks(), 6240.0).getSeconds();
    // The hundredth of a second moves the time off the bar line. Without it, a rounding error in
    // the ramp could put the time just before 6240 ticks and so in bar 3.
    EXPECT_EQ(TTime(TTimeDomain::secondsDomain(), barFourSeconds + 0.01).getValueIn(tracks.bars()), 4.0);
}

// The two targets treat a fraction differently: bar 1.5 becomes bar 1 at 1920 ticks, but on the
// way to seconds it becomes bar 2 at 3360 ticks, which is 3.5 seconds. Code that goes from bars to
// seconds by way of ticks would therefore get another result than the direct conversion.
TEST(TTimeDomain, FractionalBarsTruncateToTicksButRoundToSeconds)
{
    Tracks tracks;
    const TTime bars(tracks.bars(), 1.5);
    EXPECT_EQ(bars.getValueIn(tracks.ticks()), 1920.0);
    EXPECT_DOUBLE_EQ(bars.getSeconds(), TTime(tracks.ticks(), 3360.0).getSeconds());
}

TEST(TTimeDomain, BarCountsBeyondTheLargestBarNameItAndNotANumberNamesBarZero)
{
    // A bar count read from a damaged file was converted from any double into the 64-bit bar.
    const Tracks tracks;
    const TTimeDomain bars = tracks.bars();
    const TTimeDomain seconds(kTimeSeconds, 0);
    const TTimeDomain ticks = tracks.ticks();
    // This is finite but far outside the range of a 64-bit integer. C++ leaves such a conversion
    // undefined, so the count has to be limited before it becomes an integer.
    const double huge = std::ldexp(1.0, 1000);
    struct Case
    {
        double value;
        double named;
    };
    // Each row pairs a bad count with the ordinary count that has to give the same result: huge
    // values and infinity act as the bar limit with their sign, and not-a-number acts as bar 0.
    const Case cases[] = {{huge, 1.0e15},
                          {-huge, -1.0e15},
                          {std::numeric_limits<double>::infinity(), 1.0e15},
                          {std::nan(""), 0.0}};
    for (const Case& c : cases) {
        // Both targets are tried because bars reach ticks and seconds with different rounding. The
        // exact comparison also fails if not-a-number comes through, since that never equals
        // itself.
        for (const TTimeDomain* target : {&seconds, &ticks}) {
            EXPECT_EQ(bars.convertValue(c.value, *target), bars.convertValue(c.named, *target))
                << c.value << " to kind " << target->getKind();
        }
    }
}

TEST(TTimeDomain, SetKindOfAMusicalKindGivesSeconds)
{
    Tracks tracks;
    TTimeDomain domain = tracks.ticks();
    // Setting a kind brings no tracks along, so a musical kind is refused even on a domain that
    // has them. The domain then becomes plain seconds and lets its tracks go.
    EXPECT_FALSE(domain.setKind(kTimeTicks));
    EXPECT_EQ(domain.getKind(), kTimeSeconds);
    EXPECT_EQ(domain.getPeriod(), 1.0);
    EXPECT_EQ(domain.getTempoTrack(), nullptr);
    // The reverse mismatch, tracks together with a linear kind, keeps the tracks and falls back to
    // ticks.
    EXPECT_EQ(TTimeDomain(tracks.tempo.get(), tracks.signature.get(), kTime30).getKind(), kTimeTicks);
}

TEST(TTimeDomain, SampleDomainRefusesABadRate)
{
    // The period is the reciprocal of the rate, so zero, negative, not-a-number and infinite rates
    // would give periods that spoil later conversions.
    for (double rate : {0.0, -44100.0, std::nan(""), HUGE_VAL}) {
        TTimeDomain domain;
        EXPECT_FALSE(domain.setKind(kTimeSamples, rate));
        EXPECT_EQ(domain.getKind(), kTimeSeconds);
        // A constructor cannot report the refusal, so the check is that the resulting domain still
        // converts to finite seconds.
        EXPECT_TRUE(std::isfinite(TTime(TTimeDomain(kTimeSamples, rate), 5.0).getSeconds()));
    }
}

TEST(TTimeDomain, TrackReferencesAreCountedInEveryAssignment)
{
    Tracks tracks;
    // The counts are compared with the ones found at the start, so the references held by the
    // fixture itself do not matter.
    const int32_t tempoBase = tracks.tempo->getRefCount();
    const int32_t signatureBase = tracks.signature->getRefCount();
    {
        TTimeDomain musical = tracks.ticks();
        EXPECT_EQ(tracks.tempo->getRefCount(), tempoBase + 1);
        TTimeDomain copy(musical);
        EXPECT_EQ(tracks.tempo->getRefCount(), tempoBase + 2);
        // Taking over a linear domain has to release the tracks held until then.
        copy = TTimeDomain(kTime25, 0);
        EXPECT_EQ(tracks.tempo->getRefCount(), tempoBase + 1);
        // Assigning the same tracks again, and assigning the domain to itself, must take and
        // release in balance: after all three lines the copy holds just one reference to each
        // track.
        copy = musical;
        copy = musical;
        copy = std::as_const(copy);
        EXPECT_EQ(tracks.tempo->getRefCount(), tempoBase + 2);
        EXPECT_EQ(tracks.signature->getRefCount(), signatureBase + 2);
        Tracks other;
        copy = other.ticks();
        EXPECT_EQ(tracks.tempo->getRefCount(), tempoBase + 1);
        // A musical domain needs both tracks, so a null signature track is refused.
        EXPECT_FALSE(copy.setTracks(tracks.tempo.get(), nullptr));
        EXPECT_TRUE(copy.setTracks(tracks.tempo.get(), tracks.signature.get(), kTimeBars));
        EXPECT_EQ(copy.getKind(), kTimeBars);
        EXPECT_EQ(tracks.tempo->getRefCount(), tempoBase + 2);
    }
    // The end of the block destroys both domains, and every reference they took has to be back.
    EXPECT_EQ(tracks.tempo->getRefCount(), tempoBase);
    EXPECT_EQ(tracks.signature->getRefCount(), signatureBase);
}

// Results are in the unit of the left-hand time: 1 second counts as 25 frames, so the sum is 75.
// The product multiplies the two frame counts, 50 by 25, and the remainder of 60 by 25 is 10.
TEST(TTime, OperationsConvertTheOtherTimeFirst)
{
    const TTime frames(kTime25, 0, 50.0);          // 2 seconds
    const TTime seconds(TTimeDomain::secondsDomain(), 1.0);
    EXPECT_DOUBLE_EQ(frames.sum(seconds), 75.0);
    EXPECT_DOUBLE_EQ(frames.difference(seconds), 25.0);
    EXPECT_DOUBLE_EQ(frames.product(seconds), 50.0 * 25.0);
    EXPECT_DOUBLE_EQ(TTime(kTime25, 0, 60.0).remainder(seconds), 10.0);
    EXPECT_TRUE(frames.isGreater(seconds));
    EXPECT_TRUE(seconds.isLess(frames));
    EXPECT_TRUE(seconds.isLessOrEqual(TTime(kTime25, 0, 25.0)));
    EXPECT_TRUE(frames.isGreaterOrEqual(TTime(TTimeDomain::secondsDomain(), 2.0)));

    TTime t(frames);
    EXPECT_DOUBLE_EQ(t.add(seconds), 75.0);
    // Half a second is 12.5 frames. Fractions of a frame are kept, so 75 becomes 62.5.
    EXPECT_DOUBLE_EQ(t.subtract(TTime(TTimeDomain::secondsDomain(), 0.5)), 62.5);
    // This takes the moment but keeps the domain: 96000 samples are 2 seconds, stored as 50
    // frames. The conversion further down changes the domain instead.
    EXPECT_DOUBLE_EQ(t.assignConverted(TTime(kTimeSamples, 48000, 96000.0)), 50.0);
    EXPECT_EQ(t.getKind(), kTime25);
    t.convertTo(TTimeDomain(kTimeSamples, 48000));
    EXPECT_EQ(t.getKind(), kTimeSamples);
    EXPECT_DOUBLE_EQ(t.getValue(), 96000.0);
}

TEST(TTime, EqualityIsExact)
{
    const TTime frame(kTime25, 0, 1.0);
    // Whether one frame equals 0.04 seconds depends on floating-point rounding, so the expectation
    // repeats the arithmetic of the conversion instead of assuming true.
    const bool exact = (1.0 * (1.0 / 25.0)) / 1.0 == 0.04;
    EXPECT_EQ(frame.isEqual(TTime(TTimeDomain::secondsDomain(), 0.04)), exact);
    EXPECT_FALSE(frame.isEqual(TTime(TTimeDomain::secondsDomain(), 0.04 + 1e-12)));
}

TEST(TTime, MusicalDomainWithoutTracksConvertsToZero)
{
    // A musical time can exist without tracks, and converting from or to it has to give zero
    // instead of using a null track. Its own kind and value stay readable.
    IPtr<TTime> time = testing::musicalTimeWithoutTracks(960.0);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->getKind(), kTimeTicks);
    EXPECT_EQ(time->getValue(), 960.0);
    EXPECT_EQ(time->getSeconds(), 0.0);
    EXPECT_EQ(TTime(TTimeDomain::secondsDomain(), 3.0).getValueIn(time->getDomain()), 0.0);
}

TEST(TTime, StoreAndRestoreALinearTime)
{
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
    const TTime stored(kTime2997Drop, 0, 1234.5);
    ASSERT_TRUE(stored.store(*attributes));
    IPtr<TTime> restored = IPtr<TTime>::adopt(new TTime());
    ASSERT_TRUE(restored->restore(*attributes));
    EXPECT_EQ(restored->getKind(), kTime2997Drop);
    EXPECT_EQ(restored->getValue(), 1234.5);
    EXPECT_EQ(restored->getDomain().getPeriod(), stored.getDomain().getPeriod());
}

TEST(TTime, StoreAndRestoreAMusicalTimeWithItsTracks)
{
    Tracks tracks;
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
    const TTime stored(tracks.ticks(), 960.0);
    // No store option is set here, so the tracks go into the attributes with the time, and
    // restoring finds the very same objects, not copies.
    ASSERT_TRUE(stored.store(*attributes));
    IPtr<TTime> restored = IPtr<TTime>::adopt(new TTime());
    ASSERT_TRUE(restored->restore(*attributes));
    EXPECT_EQ(restored->getKind(), kTimeTicks);
    EXPECT_EQ(restored->getDomain().getTempoTrack(), static_cast<ITempoTrack*>(tracks.tempo.get()));
    EXPECT_EQ(restored->getDomain().getSignatureTrack(), static_cast<ISignatureTrack*>(tracks.signature.get()));
}

TEST(TTime, RestoreFindsTracksInTheEnclosingList)
{
    Tracks tracks;
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
    // The option is global. The result is kept in a variable and checked after the option is
    // cleared, because a failing ASSERT leaves the test at once and would leave the option set for
    // later tests.
    MStoreOptions::set(MStoreOptions::kOmitSharedObjects);
    const bool stored = TTime(tracks.bars(), 3.0).store(*attributes);
    MStoreOptions::set(0);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(attributes->getAttributes("Domain")->hasAttribute("Tempo Track"));
    // Passing true to setObject hands a reference over to the attributes. The fixture keeps its
    // own, so each track needs an extra one first.
    tracks.tempo->addRef();
    tracks.signature->addRef();
    attributes->setObject("Tempo Track", tracks.tempo.get(), true);
    attributes->setObject("Signature Track", tracks.signature.get(), true);
    IPtr<TTime> restored = IPtr<TTime>::adopt(new TTime());
    ASSERT_TRUE(restored->restore(*attributes));
    EXPECT_EQ(restored->getKind(), kTimeBars);
    EXPECT_EQ(restored->getValue(), 3.0);
    EXPECT_EQ(restored->getDomain().getTempoTrack(), static_cast<ITempoTrack*>(tracks.tempo.get()));
}

TEST(TTime, RestoreWithoutTracksTakesTheDefaultsAndFallsBackToSecondsOnATrackOfAnotherKind)
{
    Tracks tracks;
    for (const bool foreignTrack : {false, true}) {
        SCOPED_TRACE(foreignTrack);
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
        MStoreOptions::set(MStoreOptions::kOmitSharedObjects);
        TTime(tracks.ticks(), 960.0).store(*attributes);
        MStoreOptions::set(0);
        // Not a signature track: the query for its interface fails.
        if (foreignTrack)
            attributes->setObject("Signature Track", new FAttributes(), true);
        // The target starts with a different kind and value, so what is checked below has to come
        // from the restore.
        IPtr<TTime> restored = IPtr<TTime>::adopt(new TTime(kTime25, 0, 7.0));
        // Absent tracks are no error, but an object of the wrong type under a track's name is. The
        // value is read in both cases; only the domain differs.
        EXPECT_EQ(restored->restore(*attributes), !foreignTrack);
        EXPECT_EQ(restored->getValue(), 960.0);
        if (foreignTrack) {
            EXPECT_EQ(restored->getKind(), kTimeSeconds);
            continue;
        }
        // The registered defaults: 120 BPM and 4/4.
        EXPECT_EQ(restored->getKind(), kTimeTicks);
        // At 120 bpm, 960 ticks are two quarters, or 1 second. The bar check below needs the
        // signature track as well: 5760 ticks are three 4/4 bars of 1920.
        EXPECT_DOUBLE_EQ(restored->getValueIn(TTimeDomain::secondsDomain()), 1.0);
        const TTimeDomain bars(restored->getDomain().getTempoTrack(), restored->getDomain().getSignatureTrack(),
                               kTimeBars);
        EXPECT_EQ(TTime(restored->getDomain(), 5760.0).getValueIn(bars), 3.0);
    }
}

TEST(TTime, RestoreRefusesAttributesWithoutADomain)
{
    struct Case
    {
        bool withDomain;
        bool withType;
        bool withPeriod;
    };
    // The rows leave out the whole domain, then just its type, then just its period. Each is
    // refused and the old kind stays, but the value has already been read: 5 replaces 1. A caller
    // must not take a failed restore for an unchanged time.
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
        attributes->setFloat("Time", 5.0);
        if (c.withDomain) {
            FAttributes* domain = new FAttributes();
            if (c.withType)
                domain->setInt("Type", kTime30);
            if (c.withPeriod)
                domain->setFloat("Period", 1.0 / 30.0);
            attributes->setObject("Domain", domain, true);
        }
        IPtr<TTime> restored = IPtr<TTime>::adopt(new TTime(kTime25, 0, 1.0));
        EXPECT_FALSE(restored->restore(*attributes));
        EXPECT_EQ(restored->getKind(), kTime25);
        EXPECT_EQ(restored->getValue(), 5.0);
    }
}

TEST(TTime, BinaryFormRoundTripsLinearAndMusicalTimes)
{
    Tracks tracks;
    const TTime linear(kTimeSamples, 96000, -12345.25);
    const TTime musical(tracks.ticks(), 1920.0);
    IPtr<FMemoryStream> streamHolder = IPtr<FMemoryStream>::adopt(new FMemoryStream());
        FMemoryStream& stream = *streamHolder;
    {
        // The writer lives in its own block, so it is gone before the stream is rewound and read.
        CmObjectArchive writer(stream, true);
        ASSERT_TRUE(writer.writeObject(&linear));
        ASSERT_TRUE(writer.writeObject(&musical));
    }
    stream.rewind();
    CmObjectArchive reader(stream, false);
    // Objects come back in the order they were written. The casts below rely on the class name
    // requested here.
    IPtr<CmObject> first = IPtr<CmObject>::adopt(reader.readObject("TTime"));
    IPtr<CmObject> second = IPtr<CmObject>::adopt(reader.readObject("TTime"));
    ASSERT_TRUE(first && second);
    const TTime& a = static_cast<const TTime&>(*first);
    const TTime& b = static_cast<const TTime&>(*second);
    EXPECT_EQ(a.getKind(), kTimeSamples);
    EXPECT_EQ(a.getValue(), -12345.25);
    EXPECT_EQ(a.getDomain().getPeriod(), 1.0 / 96000.0);
    EXPECT_EQ(b.getKind(), kTimeTicks);
    EXPECT_EQ(b.getValue(), 1920.0);
    ASSERT_NE(b.getDomain().getTempoTrack(), nullptr);
    ASSERT_NE(b.getDomain().getSignatureTrack(), nullptr);
    // The tracks have to come back with their content and not just be present: 1920 ticks at the
    // stored 120 bpm are 2 seconds.
    EXPECT_DOUBLE_EQ(b.getSeconds(), 2.0);
}

TEST(TTime, BinaryReadOfATruncatedStreamFails)
{
    const TTime stored(kTime25, 0, 99.0);
    IPtr<FMemoryStream> fullHolder = IPtr<FMemoryStream>::adopt(new FMemoryStream());
        FMemoryStream& full = *fullHolder;
    {
        CmObjectArchive writer(full, true);
        ASSERT_TRUE(stored.writeBinary(writer));
    }
    // Every shorter length is tried, from an empty stream to one byte too few, so the cut falls
    // once at each position within each field. A failed read has to leave the default seconds and
    // not a half-read domain.
    for (int64_t size = 0; size < full.getSize(); size++) {
        IPtr<FMemoryStream> cutHolder = IPtr<FMemoryStream>::adopt(new FMemoryStream());
        FMemoryStream& cut = *cutHolder;
        cut.writeRaw(full.getData(), size);
        cut.rewind();
        CmObjectArchive reader(cut, false);
        IPtr<TTime> time = IPtr<TTime>::adopt(new TTime());
        EXPECT_FALSE(time->readBinary(reader)) << size;
        EXPECT_EQ(time->getKind(), kTimeSeconds) << size;
    }
}

TEST(TimeSettings, SettersRefuseValuesThatBreakTheConversions)
{
    // These settings are global and enter divisions and periods, so zero, negative and
    // not-a-number values are refused and the earlier value stays in force.
    EXPECT_FALSE(setUserFrameRate(0));
    EXPECT_FALSE(setUserFrameRate(-5));
    EXPECT_EQ(getUserFrameRate(), 60);
    EXPECT_FALSE(setSpeedFactor(0.0));
    EXPECT_FALSE(setFilmFactor(NAN));
    EXPECT_FALSE(setPPQBase(-480.0));
    EXPECT_EQ(getPPQBase(), 480.0);
    ASSERT_TRUE(setSpeedFactor(2.0));
    // The factor multiplies the film rates: 24 becomes 48, and 96 becomes 192, which gives a
    // period of 1/192.
    EXPECT_DOUBLE_EQ(frameRateOfKind(kTimeFeet16), 48.0);
    EXPECT_DOUBLE_EQ(TTimeDomain(kTimeFeet35, 0).getPeriod(), 1.0 / 192.0);
    // The settings outlive the test, so the factor, and later the user rate of 60, are put back
    // for tests that count on them.
    setSpeedFactor(1.0);
    ASSERT_TRUE(setUserFrameRate(48));
    EXPECT_DOUBLE_EQ(TTime(kTimeUser, 0, 96.0).getSeconds(), 2.0);
    setUserFrameRate(60);
}

TEST(TimeSettings, KindClassification)
{
    for (int32_t kind = 0; kind < kTimeKindCount; kind++) {
        // The kinds are written as plain numbers, so reordering the constants fails here. The
        // attribute form stores the kind as a number too, and a new order would change the meaning
        // of stored times.
        const bool timecode = (kind >= 2 && kind <= 7) || (kind >= 11 && kind <= 15);
        EXPECT_EQ(isTimecodeKind(kind), timecode) << kind;
        EXPECT_EQ(isDropFrameKind(kind), kind == 6 || kind == 7) << kind;
        const double rate = frameRateOfKind(kind);
        // A pulldown kind is recognised by a rate that is not whole, such as 30000/1001, so the
        // classification and the rate table have to agree for every kind.
        const bool pulldown = rate != std::floor(rate);
        EXPECT_EQ(isPulldownKind(kind), pulldown) << kind;
        EXPECT_EQ(isMusicalKind(kind), kind == 0 || kind == 16) << kind;
    }
}

} // namespace
} // namespace vorn
