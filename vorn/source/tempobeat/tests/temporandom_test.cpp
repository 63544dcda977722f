// Random edits of a tempo track and random signatures, checked after each step against a direct
// integration of the tempo curve and against bars counted one by one.
#include "engine/mroot.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"
#include "tempobeat/tsignaturemap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace vorn {
namespace {

// Four tests feed the tempo track, the signature map and the signature track with random input and
// compare their answers with slow models written here. For tempo, plainPoints copies the track's
// points and the other plain functions and integratedSeconds work on that copy alone, so the
// expected value does not come from the track's own conversions. For signatures, countBars walks a
// list bar by bar, and barsOf reads a track back for comparison with a plain list of bars. Each
// test seeds its generator with a constant, so an added or removed draw changes the cases that
// follow it.
struct Plain
{
    double position;
    double bpm;
    double secondsPerBeat;
    // Says how the curve reaches this point from the one before: kRamp makes the segment that ends
    // here a line, so a segment's shape is read from its end point, not from its start.
    int32_t type;
};

// The points as the track holds them, in its order.
std::vector<Plain> plainPoints(const MTempoTrackEvent& track)
{
    std::vector<Plain> list;
    // Values are copied, so a list taken before an edit can still be compared after it.
    for (const MTempoEvent* point : track.points())
        list.push_back({point->getStart(), double(point->getTempo()), double(point->getSecondsPerBeat()),
                        point->getTempoType()});
    return list;
}

// The tempo the curve gives inside the segment that starts at point i: a held tempo counts by the
// point's seconds per beat, a ramp's line runs between the points' tempos.
double plainTempo(const std::vector<Plain>& points, size_t i, double ticks)
{
    if (i + 1 < points.size() && points[i + 1].type == MTempoEvent::kRamp) {
        const Plain& a = points[i];
        const Plain& b = points[i + 1];
        // From 60 BPM at tick 0 to 120 BPM at tick 480, tick 240 gives 60 + 60 * 240 / 480 = 90.
        // Two points at one position would divide by zero; callers never ask inside such an empty
        // segment.
        return a.bpm + (b.bpm - a.bpm) * (ticks - a.position) / (b.position - a.position);
    }
    return 60.0 / points[i].secondsPerBeat;
}

// Seconds from 0 to the position, each segment integrated by Simpson's rule.
double integratedSeconds(const std::vector<Plain>& points, double ticks)
{
    double seconds = 0.0;
    // Stops at the first point at or past the position, so position 0 gives 0 seconds.
    for (size_t i = 0; i < points.size() && points[i].position < ticks; ++i) {
        const double from = points[i].position;
        // The last point has no successor; its tempo holds as far as the position asked for.
        const double to = i + 1 < points.size() ? std::min(points[i + 1].position, ticks) : ticks;
        // Points that fall on one another make a segment of no length, which adds no time and must
        // not reach the ramp's division.
        if (to <= from)
            continue;
        // Simpson's rule needs an even number of steps, for weights running 1, 4, 2, ..., 4, 1.
        constexpr int kSteps = 160;
        const double h = (to - from) / kSteps;
        double sum = 0.0;
        for (int k = 0; k <= kSteps; ++k) {
            const double weight = k == 0 || k == kSteps ? 1.0 : (k % 2 ? 4.0 : 2.0);
            sum += weight * 60.0 / plainTempo(points, i, from + k * h);
        }
        // The summed values are seconds per quarter while h is in ticks, hence the last division.
        // One quarter held at 120 BPM: h = 3, the weights add up to 480, the sum is 240, and 240 *
        // 3 / 3 / 480 = 0.5 s.
        seconds += sum * h / 3.0 / kTicksPerQuarter;
    }
    return seconds;
}

// A point rules from its own tick on, and of several points at one tick the last wins. Having
// stepped past them all, the next point lies strictly later, so a ramp here always has some
// length. In a held segment the point's stored tempo is returned, not the one derived from its
// seconds per beat.
double plainTempoAt(const std::vector<Plain>& points, double ticks)
{
    size_t i = 0;
    while (i + 1 < points.size() && points[i + 1].position <= ticks)
        ++i;
    if (i + 1 < points.size() && points[i + 1].type == MTempoEvent::kRamp)
        return plainTempo(points, i, ticks);
    return points[i].bpm;
}

// Updating the seconds cache is never requested here, so the conversions must be right straight
// after each edit. Half the actions insert, a fifth remove, a fifth move and a tenth change the
// tempo at position 0.
TEST(TempoTrackAtRandom, ConversionsFollowTheIntegratedCurveThroughInsertsRemovalsAndMoves)
{
    std::mt19937 random(4801);
    std::uniform_real_distribution<double> tempo(40.0, 240.0);
    std::uniform_int_distribution<int> action(0, 9);
    // Positions on a 1/8-tick grid up to 40 quarters, so that points fall on one another too.
    std::uniform_int_distribution<int> grid(1, 40 * 480 * 8);
    IPtr<MTempoTrackEvent> track = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(120.0f));
    for (int step = 0; step < 250; ++step) {
        SCOPED_TRACE(step);
        const std::vector<MTempoEvent*> list = track->points();
        const int what = action(random);
        // With fewer than three points the step inserts instead, so a removal always leaves at
        // least two.
        if (what < 5 || list.size() < 3) {
            const int32_t type = random() % 2 ? MTempoEvent::kRamp : MTempoEvent::kJump;
            track->setTempoAt(grid(random) / 8.0, float(tempo(random)), type);
        } else if (what < 7) {
            // The index starts at 1: the first point must stay at position 0, as asserted after
            // each edit.
            MEvent* removed = list[1 + random() % (list.size() - 1)];
            ASSERT_TRUE(track->getTempoNode()->removeEvent(removed));
            // Once removed, the point is the test's to release.
            removed->release();
        } else if (what < 9) {
            // The pointer keeps the point alive while it is out of the track. Its position changes
            // only then, so that adding it again has to file it at its new place.
            IPtr<MTempoEvent> moved(list[1 + random() % (list.size() - 1)]);
            ASSERT_TRUE(track->getTempoNode()->removeEvent(moved.get()));
            moved->setStart(grid(random) / 8.0);
            ASSERT_TRUE(track->getTempoNode()->addEvent(moved.get()));
        } else {
            // The only action that edits position 0, since the grid starts at 1/8 tick.
            track->setTempoAt(0.0, float(tempo(random)), MTempoEvent::kJump);
        }
        const std::vector<Plain> points = plainPoints(*track);
        ASSERT_FALSE(points.empty());
        ASSERT_EQ(points.front().position, 0.0);
        // Equal neighbours are allowed, as points may share a position.
        for (size_t i = 1; i < points.size(); ++i)
            ASSERT_LE(points[i - 1].position, points[i].position) << "point " << i;
        for (int probe = 0; probe < 6; ++probe) {
            // The first probe is shifted by 19200 ticks, the end of the grid, so it lies past
            // every point and tests the tail where the last tempo holds.
            const double ticks = grid(random) / 8.0 + (probe == 0 ? 480.0 * 40 : 0.0);
            const double seconds = integratedSeconds(points, ticks);
            SCOPED_TRACE(ticks);
            EXPECT_NEAR(track->ticksToSeconds(ticks), seconds, 1e-7 * (1.0 + seconds));
            // The inverse is given the integrated seconds, not the track's own result, so that
            // errors in the two directions cannot cancel out.
            EXPECT_NEAR(track->secondsToTicks(seconds), ticks, 0.002);
            EXPECT_NEAR(track->getTempoAt(ticks), plainTempoAt(points, ticks), 1e-3);
        }
        // Random probes seldom hit a point exactly, so the segment borders are checked on their
        // own.
        for (const Plain& point : points) {
            SCOPED_TRACE(point.position);
            EXPECT_NEAR(track->ticksToSeconds(point.position), integratedSeconds(points, point.position),
                        1e-7 * (1.0 + point.position / 480.0));
        }
    }
}

// The probes are drawn once and used before the scaling, after it and after the undo. The scaled
// curve is compared within tolerances, the undone one exactly.
TEST(TempoTrackAtRandom, AScaledRangeScalesTheCurveInsideItAndUndoBringsTheMapBack)
{
    std::mt19937 random(4810);
    std::uniform_int_distribution<int> grid(1, 20 * 480 * 8);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        test::SmallProject project;
        MTempoTrackEvent* track = project.root->getTempoTrackEvent();
        ASSERT_NE(track, nullptr);
        MTempoEvent* first = track->getTempoNode()->firstPoint();
        first->putTempo(float(40 + random() % 200));
        track->getTempoNode()->childChanged(first, true);
        // From 0 to 7 further points; with 0 the first point alone rules the whole range.
        for (int i = 0, n = int(random() % 8); i < n; ++i) {
            const int32_t type = random() % 2 ? MTempoEvent::kRamp : MTempoEvent::kJump;
            ASSERT_TRUE(track->getListNode()->addEvent(new MTempoEvent(grid(random) / 8.0, float(40 + random() % 200), type)));
        }
        track->updateSecondsCache();
        double start = grid(random) / 8.0, end = grid(random) / 8.0;
        if (start > end)
            std::swap(start, end);
        // Rounded to float before use, so the track and the expected value work with the same
        // factor. Tempos of 40 to 239 BPM stay between 20 and 478 after scaling.
        const float factor = float(std::uniform_real_distribution<double>(0.5, 2.0)(random));
        const std::vector<Plain> before = plainPoints(*track);
        std::vector<double> probes;
        for (int probe = 0; probe < 40; ++probe)
            probes.push_back(grid(random) / 8.0);
        std::vector<double> secondsBefore;
        for (double ticks : probes)
            secondsBefore.push_back(track->ticksToSeconds(ticks));
        SCOPED_TRACE(testing::Message() << "scaled " << start << " to " << end << " by " << factor);
        ASSERT_TRUE(track->scaleTempo(start, end, factor));
        const std::vector<Plain> after = plainPoints(*track);
        for (double ticks : probes) {
            SCOPED_TRACE(ticks);
            // At a border the tempo jumps by the factor, so neither side is a fair expectation.
            // Probes and borders share the 1/8-tick grid, so this skips only a probe exactly on a
            // border.
            if (std::fabs(ticks - start) < 0.01 || std::fabs(ticks - end) < 0.01)
                continue;
            // With a factor of 1.5, a curve at 120 BPM must read 180 inside the range and still
            // 120 outside. This holds for a ramp crossing a border too: its part outside keeps the
            // old line.
            const double inside = ticks > start && ticks < end ? double(factor) : 1.0;
            EXPECT_NEAR(plainTempoAt(after, ticks), plainTempoAt(before, ticks) * inside, 1e-3 * plainTempoAt(before, ticks));
            // The line before checks the points that the scaling left; this one checks that the
            // track's lookup agrees with them.
            EXPECT_NEAR(track->getTempoAt(ticks), plainTempoAt(after, ticks), 1e-3 * plainTempoAt(after, ticks));
            const double seconds = integratedSeconds(after, ticks);
            EXPECT_NEAR(track->ticksToSeconds(ticks), seconds, 1e-7 * (1.0 + seconds));
        }
        // Undoes until no step is left, yet expects the points added during setup to remain, so
        // those additions must not be recorded as steps of their own.
        while (project.root->getActionProcessor()->undo()) {
        }
        const std::vector<Plain> undone = plainPoints(*track);
        ASSERT_EQ(undone.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            // Compared without tolerance: undo has to bring back the old values, not scale by the
            // inverse factor, which could round differently.
            EXPECT_EQ(undone[i].position, before[i].position) << "point " << i;
            EXPECT_EQ(undone[i].secondsPerBeat, before[i].secondsPerBeat) << "point " << i;
            EXPECT_EQ(undone[i].type, before[i].type) << "point " << i;
        }
        for (size_t k = 0; k < probes.size(); ++k)
            EXPECT_EQ(track->ticksToSeconds(probes[k]), secondsBefore[k]) << probes[k];
    }
}

// Bar, beat and tick of a position counted bar by bar from the start.
struct Counted
{
    // Counted from 0, and negative before the start of the project.
    int64_t bar;
    int32_t beat;
    double ticks;
    double barStart;
    // Exclusive: a position here already belongs to the next bar.
    double barEnd;
};

// Needs a list that is not empty, sorted by bar, with its first signature at bar 0. With 4/4 from
// bar 0 and 3/4 from bar 2, position 4500 passes two bars of 1920 ticks to 3840; the remaining 660
// give bar 2, beat 1, 180 ticks, and the bar ends at 5280.
Counted countBars(const std::vector<TSignatureMap::Signature>& signatures, double position)
{
    int64_t bar = 0;
    double start = 0.0;
    size_t ruling = 0;
    // Before 0 the first signature's bars count backwards.
    while (position < start) {
        // Position -100 in 4/4 steps back once, to bar -1 starting at -1920; 1820 ticks into it is
        // beat 3 and 380 ticks.
        start -= double(signatures.front().barLength());
        --bar;
    }
    if (bar < 0) {
        const double into = position - start;
        const double beat = double(signatures.front().beatLength());
        const int32_t beats = int32_t(std::floor(into / beat));
        return {bar, beats, into - beats * beat, start, std::min(start + double(signatures.front().barLength()), 0.0)};
    }
    for (;;) {
        // Must run before the length is read, so that a signature already applies to the bar it is
        // set at.
        while (ruling + 1 < signatures.size() && signatures[ruling + 1].bar <= bar)
            ++ruling;
        const double length = double(signatures[ruling].barLength());
        if (position < start + length) {
            const double into = position - start;
            const double beat = double(signatures[ruling].beatLength());
            const int32_t beats = int32_t(std::floor(into / beat));
            return {bar, beats, into - beats * beat, start, start + length};
        }
        start += length;
        ++bar;
    }
}

// Each probe goes from ticks to bar and beat and back again, then through the three ways of
// snapping.
TEST(SignatureMapAtRandom, BarsAndBeatsMatchCountingBarByBar)
{
    std::mt19937 random(4802);
    const int16_t denominators[] = {1, 2, 4, 8, 16, 32};
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::vector<TSignatureMap::Signature> signatures;
        int64_t bar = 0;
        const int count = 1 + int(random() % 6);
        for (int i = 0; i < count; ++i) {
            TSignatureMap::Signature signature;
            signature.bar = bar;
            signature.numerator = int16_t(1 + random() % 13);
            signature.denominator = denominators[random() % 6];
            signatures.push_back(signature);
            // A gap of 1 to 5 bars keeps the signatures ascending and at distinct bars, with the
            // first at bar 0.
            bar += 1 + int64_t(random() % 5);
        }
        const TSignatureMap map(signatures);
        for (int probe = 0; probe < 200; ++probe) {
            // Ranges from four 4/4 bars before 0 up to 76799.75 in quarter ticks, so positions
            // before the start, between whole ticks and past the last signature all occur.
            const double position = double(random() % (44 * 1920)) - 4 * 1920.0 + (random() % 4) / 4.0;
            SCOPED_TRACE(position);
            const Counted expected = countBars(signatures, position);
            BarInfo info{};
            ASSERT_GE(map.findBar(position, info), 0);
            EXPECT_EQ(info.barIndex, expected.bar);
            EXPECT_EQ(info.beatIndex, expected.beat);
            EXPECT_NEAR(info.ticksInBeat, expected.ticks, 1e-9);
            EXPECT_EQ(double(info.barStart), expected.barStart);
            EXPECT_EQ(double(info.barEnd), expected.barEnd);
            EXPECT_NEAR(map.barToTicks(expected.bar, expected.beat, expected.ticks), position, 1e-9);
            // Bar lines around a whole tick: the one at or before it, the next, the nearest (a
            // half goes back), and forward past a tolerance.
            if (position < 0.0 || position != std::floor(position))
                continue;
            const int64_t tick = int64_t(position);
            const int64_t before = int64_t(expected.barStart);
            const int64_t after = int64_t(expected.barEnd);
            const int64_t rest = tick - before;
            const int32_t tolerance = int32_t(random() % 500);
            EXPECT_EQ(map.snapToBar(tick, TSignatureMap::kSnapBackward, 0), before);
            // In a bar from 1920 to 3840, tick 2880 is exactly halfway and goes back to 1920; tick
            // 2881 goes on to 3840.
            EXPECT_EQ(map.snapToBar(tick, TSignatureMap::kSnapNearest, 0),
                      rest > (after - before) / 2 ? after : before);
            // With a tolerance of 100, a tick 100 past the bar line still snaps back to it and one
            // 101 past goes to the next. A tick on the line stays there even with tolerance 0.
            EXPECT_EQ(map.snapToBar(tick, TSignatureMap::kSnapForward, tolerance), rest > tolerance ? after : before);
        }
    }
}

// The signature of every bar, the last going on past the end of the list.
using BarSignatures = std::vector<std::pair<int32_t, int32_t>>;

BarSignatures barsOf(MSignatureTrackEvent& track, size_t count)
{
    BarSignatures bars;
    for (size_t bar = 0; bar < count; ++bar) {
        BarInfo info{};
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. After a failure the list still gets its entry, so the indices stay those of the
        // bars.
        EXPECT_TRUE(track.barInfo(double(track.barStart(int64_t(bar))), info));
        bars.emplace_back(info.numerator, info.denominator);
    }
    return bars;
}

// The model stores a signature for each bar, so an edit is a plain vector operation. The track
// must match it beyond the edited bars as well: bars after an insertion, deletion or replacement
// keep the signature they had.
TEST(SignatureTrackAtRandom, InsertedDeletedAndReplacedBarsMatchAListOfBars)
{
    std::mt19937 random(4811);
    const std::pair<int32_t, int32_t> signatures[] = {{4, 4}, {3, 4}, {5, 4}, {6, 8}, {7, 8}, {2, 2}};
    constexpr size_t kBars = 40;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        test::SmallProject project;
        MSignatureTrackEvent* track = project.root->getSignatureTrackEvent();
        ASSERT_NE(track, nullptr);
        // Signatures at distinct bars, as the track keeps them.
        for (int64_t bar = 1; bar <= 20; ++bar) {
            if (random() % 5 != 0)
                continue;
            const auto& sig = signatures[random() % 6];
            track->getListNode()->addEvent(new MTimeSignatureEvent(bar, int16_t(sig.first), int16_t(sig.second)));
        }
        // The bar numbers passed to processBars below are worked out without an offset.
        ASSERT_EQ(track->getProjectBarOffset(), 0);
        // Long enough that the deletions leave the bars compared in the list.
        BarSignatures plain = barsOf(*track, 4 * kBars);
        const BarSignatures first(plain.begin(), plain.begin() + 2 * kBars);
        for (int step = 0; step < 8; ++step) {
            const int32_t mode = int32_t(random() % 3);
            const int64_t bar = int64_t(random() % kBars);
            const int32_t count = 1 + int32_t(random() % 4);
            const auto& sig = signatures[random() % 6];
            SCOPED_TRACE(testing::Message() << "step " << step << ": mode " << mode << ", " << count << " bars of " << sig.first
                                            << "/" << sig.second << " at bar " << bar);
            // processBars counts bars from 1, the list from 0.
            ASSERT_TRUE(track->processBars(bar + 1, count, mode, sig.first, sig.second));
            if (mode == MSignatureTrackEvent::kInsertBars) {
                // Two bars inserted at index 5 push the old bar 5 to index 7, with its own
                // signature.
                plain.insert(plain.begin() + bar, size_t(count), sig);
            } else if (mode == MSignatureTrackEvent::kDeleteBars) {
                // Eight steps of at most 4 bars remove at most 32 of the 160 entries, so the 80
                // compared are always there.
                plain.erase(plain.begin() + bar, plain.begin() + bar + count);
            } else {
                // Replacing bars inside a run of 4/4 must leave 4/4 in force again after them.
                std::fill(plain.begin() + bar, plain.begin() + bar + count, sig);
            }
            const BarSignatures bars = barsOf(*track, 2 * kBars);
            for (size_t b = 0; b < bars.size(); ++b)
                ASSERT_EQ(bars[b], plain[b]) << "bar " << b;
        }
        // Undone step by step, the bars are those of the start again.
        while (project.root->getActionProcessor()->undo()) {
        }
        // As all steps are undone, the signatures added directly to the list during setup must
        // survive the loop.
        EXPECT_EQ(barsOf(*track, 2 * kBars), first);
    }
}

} // namespace
} // namespace vorn
