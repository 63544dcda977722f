// Tests of the preview's tempo and signature tracks: conversions at one tempo, bars and beats of
// one signature, setting it, snapping to bars, copies, and a musical time domain over both.
#include "tempobeat/tlocaltempotrack.h"
#include "tempobeat/tsimplesignaturetrack.h"

#include "transport/ttime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn {
namespace {

// Checks the two small tracks that stand in for full tempo and signature tracks, each holding a
// single value for all positions. The tempo track converts ticks to seconds at 480 ticks per
// quarter; the signature track cuts ticks into bars and beats of a 1920-tick whole note. Values
// that these sums cannot work with must leave the earlier ones in place. The last test puts both
// tracks under one time domain, where bars become ticks through the signature and ticks become
// seconds through the tempo.
TEST(TLocalTempoTrack, ConvertsAtItsOneTempoAndIgnoresATempoOf0)
{
    auto track = IPtr<TLocalTempoTrack>::adopt(new TLocalTempoTrack());
    EXPECT_TRUE(track->isA("TLocalTempoTrack"));
    EXPECT_TRUE(track->isTypeOf("CmObject"));
    EXPECT_TRUE(track->isTypeOf("FObject"));
    EXPECT_FALSE(track->isFixedTempo());
    EXPECT_EQ(track->ticksToSeconds(480.0), 0.5);
    EXPECT_EQ(track->secondsToTicks(1.0), 960.0);
    track->setFixedTempo(0.0f);
    EXPECT_EQ(track->getFixedTempo(), 120.0f);
    track->set(0.0f);
    EXPECT_EQ(track->getTempoAt(5000.0), 120.0f);
    track->set(90.0f);
    EXPECT_EQ(track->getTempoAt(0.0), 90.0f);
    EXPECT_EQ(track->getTempoAtSeconds(1e6), 90.0f);
    // 1920 ticks are four quarters, which take 2.67 s at 90 BPM; the other way, 2 s are three
    // quarters or 1440 ticks.
    EXPECT_DOUBLE_EQ(track->ticksToSeconds(1920.0), 1920.0 * 60.0 / (90.0 * 480.0));
    EXPECT_DOUBLE_EQ(track->secondsToTicks(2.0), 2.0 * 90.0 * 480.0 / 60.0);
    // The mode is a flag apart from the tempo value, and testTrackFlags called without arguments
    // stays false with it on.
    track->setFixedTempoMode(true);
    EXPECT_TRUE(track->isFixedTempo());
    EXPECT_FALSE(track->testTrackFlags());

    void* face = nullptr;
    // A successful query hands out a reference of its own, which the release below gives back.
    ASSERT_EQ(track->queryInterface(ITempoTrack::iid().data(), &face), kResultOk);
    EXPECT_EQ(face, static_cast<ITempoTrack*>(track.get()));
    static_cast<ITempoTrack*>(face)->release();

    auto copy = IPtr<CmObject>::adopt(track->clone());
    auto* copied = static_cast<TLocalTempoTrack*>(copy.get());
    EXPECT_EQ(copied->getFixedTempo(), 90.0f);
    EXPECT_TRUE(copied->isFixedTempo());
}

TEST(TLocalTempoTrack, IgnoresATempoItsConversionsCannotCountWith)
{
    // NaN needs a place here because every ordered comparison with it is false, so a test for too
    // small or too large alone lets it through. 0.01 is positive but still too slow.
    const float kept[] = {-90.0f,
                          std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          MTempoEvent::kMaxTempo * 2.0f,
                          0.01f};
    for (float tempo : kept) {
        // A fresh track for each value, so a tempo wrongly taken cannot carry over into the next
        // round.
        auto track = IPtr<TLocalTempoTrack>::adopt(new TLocalTempoTrack());
        track->set(tempo);
        track->setFixedTempo(tempo);
        EXPECT_EQ(track->getTempoAt(0.0), 120.0f) << tempo;
        EXPECT_EQ(track->ticksToSeconds(480.0), 0.5) << tempo;
    }
    auto track = IPtr<TLocalTempoTrack>::adopt(new TLocalTempoTrack());
    for (float tempo : {0.5f, 999.0f, MTempoEvent::kMaxTempo}) {
        track->set(tempo);
        EXPECT_EQ(track->getTempoAt(0.0), tempo);
        EXPECT_TRUE(std::isfinite(track->ticksToSeconds(480.0))) << tempo;
    }
}

TEST(TSimpleSignatureTrack, BarsAndBeatsFollowTheSignatureInTicks)
{
    // A beat is 1920 divided by the denominator and a bar is numerator times beat: 6/8 gives 240
    // and 1440. With 1920 as denominator a beat is a single tick, the shortest possible.
    const struct
    {
        int32_t numerator;
        int32_t denominator;
        int64_t bar;
        int64_t beat;
    } lengths[] = {{4, 4, 1920, 480}, {6, 8, 1440, 240}, {3, 2, 2880, 960}, {7, 1920, 7, 1}};
    for (const auto& c : lengths) {
        auto track = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(c.numerator, c.denominator));
        EXPECT_EQ(track->getBarLength(), c.bar) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(track->getBeatLength(), c.beat) << c.numerator << "/" << c.denominator;
    }

    auto track = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(4, 4));
    BarInfo info;
    // Filled with a wrong value first, so the 0 expected below must have been written by barInfo.
    info.signatureStart = 77;
    ASSERT_TRUE(track->barInfo(2500.0, info));
    // Bars and beats count from 0. Tick 2500 lies 580 ticks into bar 1, which is one beat of 480
    // and 100 ticks.
    EXPECT_EQ(info.barIndex, 1);
    EXPECT_EQ(info.barStart, 1920);
    EXPECT_EQ(info.barEnd, 3840);
    EXPECT_EQ(info.beatIndex, 1);
    EXPECT_EQ(info.ticksInBeat, 100.0);
    EXPECT_EQ(info.signatureStart, 0);
    EXPECT_EQ(info.numerator, 4);
    EXPECT_EQ(info.denominator, 4);
    ASSERT_TRUE(track->barInfo(2500.75, info));
    EXPECT_EQ(info.ticksInBeat, 100.75);
    // Two bars, three beats and 10 ticks make 3840 + 1440 + 10 = 5290.
    EXPECT_EQ(track->barToTicks(2, 3, 10.0), 2.0 * 1920 + 3 * 480 + 10);
}

// In 4/1921 both parts are positive, but 1920 / 1921 is 0 in whole numbers, so a bar would have no
// length to divide by.
TEST(TSimpleSignatureTrack, ASignatureWithoutBarsAnswersNone)
{
    const struct
    {
        int32_t numerator;
        int32_t denominator;
    } cases[] = {{0, 4}, {4, 0}, {-3, 4}, {4, 1921}};
    for (const auto& c : cases) {
        auto track = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(c.numerator, c.denominator));
        BarInfo info;
        // A mark that must survive: when barInfo returns false it leaves the caller's record
        // untouched.
        info.barIndex = 55;
        EXPECT_FALSE(track->barInfo(2500.0, info)) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(info.barIndex, 55);
        // The tolerance is wide enough for any nearby bar, so the position stays only because
        // there are no bars.
        EXPECT_EQ(track->snapToBar(2500, TSimpleSignatureTrack::kSnapNearest, 10000), 2500);
        if (c.numerator < 1 || c.denominator < 1) {
            EXPECT_EQ(track->barToTicks(2, 1, 5.0), 0.0);
        }
    }
}

// A part of 0 or less keeps its present value, so 3/0 makes 3/4 and 0/8 then makes 3/8. The steps
// build on one track and nothing clears the change mark, so the refused ones must come first.
TEST(TSimpleSignatureTrack, SettingTakesOnlyValidDifferentPartsAndMarksTheChange)
{
    auto track = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(4, 4));
    const struct
    {
        int32_t numerator;
        int32_t denominator;
        int32_t wantNumerator;
        int32_t wantDenominator;
        bool changed;
    } steps[] = {{0, 0, 4, 4, false},   {-1, -8, 4, 4, false}, {4, 4, 4, 4, false},  {4, 4000, 4, 4, false},
                 {3, 0, 3, 4, true},    {0, 8, 3, 8, true}};
    for (const auto& s : steps) {
        // The position has no effect, even off a bar line, since the one signature holds
        // everywhere.
        track->setSignature(12345.0, s.numerator, s.denominator);
        EXPECT_EQ(track->getNumerator(), s.wantNumerator) << s.numerator << "/" << s.denominator;
        EXPECT_EQ(track->getDenominator(), s.wantDenominator) << s.numerator << "/" << s.denominator;
        EXPECT_EQ(track->isChanged(), s.changed) << s.numerator << "/" << s.denominator;
    }
    auto copy = IPtr<CmObject>::adopt(track->clone());
    auto* copied = static_cast<TSimpleSignatureTrack*>(copy.get());
    EXPECT_EQ(copied->getNumerator(), 3);
    EXPECT_EQ(copied->getDenominator(), 8);
    EXPECT_TRUE(copied->isA("TSimpleSignatureTrack"));
}

// 32767 is the largest signed 16-bit value; 32768 would come out of the record as -32768. A
// refused numerator leaves 4/4 and its bar of 1920 ticks, and no change mark.
TEST(TSimpleSignatureTrack, ANumeratorBeyondWhatTheBarRecordHoldsIsNotTaken)
{
    // A clip's signature can carry any positive numerator; the bar record holds 16 bits of it.
    const struct
    {
        int32_t numerator;
        int32_t wantNumerator;
        bool changed;
    } steps[] = {{32768, 4, false}, {40000, 4, false}, {0x7FFFFFFF, 4, false}, {32767, 32767, true}};
    for (const auto& s : steps) {
        auto track = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(4, 4));
        track->setSignature(0.0, s.numerator, 4);
        EXPECT_EQ(track->getNumerator(), s.wantNumerator) << s.numerator;
        EXPECT_EQ(track->isChanged(), s.changed) << s.numerator;
        BarInfo info;
        ASSERT_TRUE(track->barInfo(0.0, info)) << s.numerator;
        EXPECT_EQ(info.numerator, s.wantNumerator) << s.numerator;
        EXPECT_EQ(info.barEnd, int64_t(s.wantNumerator) * 480) << s.numerator;
    }
}

// The distance must be less than the tolerance, not equal to it: 2000 lies 80 after bar 1, so 81
// snaps back and 80 does not. A position already on a bar stays when snapping backward or to the
// nearest, whatever the tolerance.
TEST(TSimpleSignatureTrack, SnappingMovesToABarOnlyWithinTheTolerance)
{
    auto track = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(4, 4));
    using T = TSimpleSignatureTrack;
    // Forward from a bar goes to the next one, 1920 to 3840. Tick 2880 is halfway and goes
    // forward, provided the tolerance exceeds 960. An unknown mode such as 7 leaves the position
    // alone.
    const struct
    {
        int64_t position;
        int32_t mode;
        int64_t tolerance;
        int64_t snapped;
    } cases[] = {
        {2000, T::kSnapBackward, 100, 1920}, {2000, T::kSnapBackward, 80, 2000}, {2000, T::kSnapForward, 2000, 3840},
        {1920, T::kSnapForward, 5000, 3840}, {1920, T::kSnapBackward, 0, 1920}, {2000, T::kSnapNearest, 81, 1920},
        {2880, T::kSnapNearest, 961, 3840},  {2880, T::kSnapNearest, 960, 2880}, {3800, T::kSnapNearest, -5, 3800},
        {3800, 7, 10000, 3800},              {-10, T::kSnapNearest, 100, 0},     {3840, T::kSnapNearest, -1, 3840},
    };
    for (const auto& c : cases)
        EXPECT_EQ(track->snapToBar(c.position, c.mode, c.tolerance), c.snapped)
            << c.position << " mode " << c.mode << " tolerance " << c.tolerance;
}

// At 90 BPM a quarter lasts 2/3 s, so a 3/4 bar of 1440 ticks lasts 2 s and the position two bars
// in is at 4 s.
TEST(PreviewTracks, AMusicalDomainOverThemCountsTheFilesBarsAtItsTempo)
{
    auto tempo = IPtr<TLocalTempoTrack>::adopt(new TLocalTempoTrack());
    auto signature = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(4, 4));
    tempo->set(90.0f);
    signature->setSignature(0.0, 3, 4);
    const TTimeDomain ticks(tempo.get(), signature.get(), kTimeTicks);
    const TTimeDomain bars(tempo.get(), signature.get(), kTimeBars);
    const TTimeDomain& seconds = TTimeDomain::secondsDomain();
    EXPECT_DOUBLE_EQ(ticks.convertValue(1440.0, seconds), 1440.0 * 60.0 / (90.0 * 480.0));
    EXPECT_DOUBLE_EQ(seconds.convertValue(2.0, ticks), 1440.0);
    // Bar 2 starts two bars of 3/4 in.
    EXPECT_DOUBLE_EQ(bars.convertValue(2.0, seconds), 2880.0 * 60.0 / (90.0 * 480.0));
}

} // namespace
} // namespace vorn
