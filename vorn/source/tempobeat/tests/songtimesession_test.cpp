// A song's time as a user builds and edits it: a tempo ramp and a jump and a change from 3/4 to
// 7/8 made through the program's commands, parts in musical time and in linear time, a marker
// and the cycle; then bars inserted and deleted across the change, each undone and redone, and
// the song saved and opened again. The parts in musical time follow the tempo and the bars, the
// ones in linear time keep their seconds, and the transport reads the bars and beats the
// signatures give.
#include "collect/fmemorystream.h"
#include "engine/mcontext.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mproject.h"
#include "engine/tests/testroots.h"
#include "midi/mmidievents.h"
#include "midi/mmidiplayer.h"
#include "midi/mmiditrack.h"
#include "midi/pmidievent.h"
#include "midi/pmidiloopback.h"
#include "project/parrange.h"
#include "project/pappversion.h"
#include "project/pprojectfile.h"
#include "project/tests/projectsetuptesting.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"
#include "tempobeat/msignaturetrack.h"
#include "transport/tests/transportfixture.h"
#include "transport/ttime.h"
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace vorn {
namespace {

// A tempo point as the song keeps it: position in ticks, tempo, curve type.
struct Point
{
    double position;
    float bpm;
    int32_t type;
};

// A signature from its bar on.
struct Signature
{
    int64_t bar;
    int32_t numerator;
    int32_t denominator;
};

// Seconds at a tick position by the points, counted here on their own: a jump holds the
// previous point's tempo, a ramp changes it linearly in ticks.
double secondsByPoints(const std::vector<Point>& points, double ticks)
{
    double seconds = 0.0;
    for (size_t i = 0; i + 1 < points.size() && points[i].position < ticks; ++i) {
        const Point& from = points[i];
        const Point& to = points[i + 1];
        const double end = std::min(ticks, to.position);
        const double a = from.bpm;
        if (to.type == MTempoEvent::kJump || to.bpm == from.bpm) {
            seconds += (end - from.position) / 480.0 * 60.0 / a;
        } else {
            const double perTick = (to.bpm - a) / (to.position - from.position);
            seconds += 60.0 / 480.0 / perTick * std::log((a + perTick * (end - from.position)) / a);
        }
    }
    const Point& last = points.back();
    if (ticks > last.position)
        seconds += (ticks - last.position) / 480.0 * 60.0 / last.bpm;
    return seconds;
}

class SongTime : public test::ProjectSetupTest
{
protected:
    void SetUp() override
    {
        test::ProjectSetupTest::SetUp();
        root->setLength(120.0);
        track->setDomain(TTimeDomain(tempo(), signatures()));
        linear = new MMidiTrackEvent(ConstString("Voice"));
        linear->setDomain(TTimeDomain::secondsDomain());
        root->getListNode()->addEvent(linear);
        linear->setRoot(root);
        // The song: 120 BPM ramping down to 60 BPM by the end of the first 4/4 bar's length,
        // then a jump to 90 BPM; 3/4 from the start and 7/8 from bar 4 (tick 5760).
        ASSERT_TRUE(tempo()->setTempoAt(1920.0, 60.0f, MTempoEvent::kRamp));
        ASSERT_TRUE(tempo()->setTempoAt(3840.0, 90.0f, MTempoEvent::kJump));
        signatures()->setSignature(0.0, 3, 4);
        signatures()->setSignature(5760.0, 7, 8);
        musicalEarly = addPart(track, 1440.0, 1440.0);
        musicalLate = addPart(track, 5760.0, 1680.0);
        linearPart = addPart(linear, 10.0, 1.0);
        ASSERT_TRUE(root->getMarkerTrackEvent()->setMarker(secondsOf(7440.0), 1));
        ASSERT_TRUE(root->getMarkerTrackEvent()->setCycleMarker(secondsOf(1440.0), secondsOf(7440.0), 2));
        device->setLocatorsSeconds(secondsOf(1440.0), secondsOf(7440.0));
    }

    MTempoTrackEvent* tempo() const { return root->getTempoTrackEvent(); }
    MSignatureTrackEvent* signatures() const { return root->getSignatureTrackEvent(); }
    double secondsOf(double ticks) const { return tempo()->ticksToSeconds(ticks); }

    // A part counting in the track's own time, with a note at its start.
    MMidiPartEvent* addPart(MTrackEvent* into, double start, double length)
    {
        auto* part = new MMidiPartEvent(start, length);
        part->setDomain(into->getListNode()->getDomain());
        part->getListNode()->addEvent(new MMidiNote(0.0, 120.0, 60));
        into->getListNode()->addEvent(part);
        return part;
    }
    double startSeconds(MEvent* event, MTrackEvent* in) const
    {
        const MContext ctx(MContext(root), in);
        return ctx.getAbsoluteStart(event);
    }
    int64_t barOf(double seconds) const
    {
        BarInfo info;
        EXPECT_TRUE(signatures()->barInfo(tempo()->secondsToTicks(seconds), info));
        return info.barIndex;
    }

    std::vector<Point> points() const
    {
        std::vector<Point> out;
        for (MTempoEvent* point : tempo()->points())
            out.push_back({point->getStart(), point->getTempo(), point->getTempoType()});
        return out;
    }
    std::vector<Signature> signatureList() const
    {
        std::vector<Signature> out;
        for (MTimeSignatureEvent* event : signatures()->signatures())
            out.push_back({int64_t(event->getStart()), event->getNumerator(), event->getDenominator()});
        return out;
    }
    // The bars and beats of the time in the song's musical time text.
    std::string shownAt(double seconds) const
    {
        const TTime time(tempo(), signatures(), tempo()->secondsToTicks(seconds));
        String text;
        time.toString(text);
        return text.text8();
    }

    // The song saved and read back, the read one in place of the one saved in root, track and
    // linear (the contents keep it). Call through ASSERT_NO_FATAL_FAILURE.
    void reopen(PProjectFileContents& contents)
    {
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        String error;
        ASSERT_TRUE(PProjectFile::write(*stream, *writer, *project, error)) << error.text8();
        stream->rewind();
        ASSERT_TRUE(PProjectFile::read(*stream, ConstString("Vorn"), contents, error)) << error.text8();
        root = contents.document->getRoot();
        ASSERT_EQ(root->getListNode()->countEvents(), 2);
        track = static_cast<MTrackEvent*>(root->getListNode()->eventAt(0));
        linear = static_cast<MMidiTrackEvent*>(root->getListNode()->eventAt(1));
    }
    // What the transport's position display shows in bars and beats, located at the time.
    std::string shownByTransport(double seconds)
    {
        EXPECT_TRUE(transport->getMusicalDomain().isMusical());
        device->getValue("timeFormat")->editInt(0);
        device->locate(this->seconds(seconds));
        tickAt(clockTime += 1.0);
        FMessage idle("Idle");
        device->notify(&idle);
        String text;
        device->getValue("time")->toString(text);
        return text.text8();
    }

    void expectPoints(const std::vector<Point>& expected) const
    {
        const std::vector<Point> got = points();
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("point " + std::to_string(i));
            EXPECT_NEAR(got[i].position, expected[i].position, 1e-3);
            EXPECT_NEAR(got[i].bpm, expected[i].bpm, 1e-3);
            EXPECT_EQ(got[i].type, expected[i].type);
        }
    }
    void expectSignatures(const std::vector<Signature>& expected) const
    {
        const std::vector<Signature> got = signatureList();
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("signature " + std::to_string(i));
            EXPECT_EQ(got[i].bar, expected[i].bar);
            EXPECT_EQ(got[i].numerator, expected[i].numerator);
            EXPECT_EQ(got[i].denominator, expected[i].denominator);
        }
    }

    // What the song holds: the map, the parts' starts in their own time and in seconds, the
    // marker, the cycle marker's start (its end in cycleTicks, as ticks) and the transport's
    // cycle, which stays where it is set.
    struct State
    {
        std::vector<Point> points;
        std::vector<Signature> signatures;
        std::vector<double> musicalTicks;
        std::vector<double> linearSeconds;
        double marker;
        double cycleStart;
        double cycleTicks;
        double left;
        double right;
    };
    static std::vector<double> startsOf(MTrackEvent* in)
    {
        std::vector<double> starts;
        for (int32_t i = 0; i < in->getListNode()->countEvents(); ++i)
            starts.push_back(in->getListNode()->eventAt(i)->getStart());
        return starts;
    }
    State state() const
    {
        State now{points(),  signatureList(), startsOf(track),         startsOf(linear),
                  -1.0,      -1.0,            -1.0,                    device->getLeftLocator(),
                  device->getRightLocator()};
        EXPECT_TRUE(root->getMarkerTrackEvent()->getMarker(1, now.marker));
        double cycleEnd = -1.0;
        EXPECT_TRUE(root->getMarkerTrackEvent()->getCycleMarker(2, now.cycleStart, cycleEnd));
        now.cycleTicks = tempo()->secondsToTicks(cycleEnd);
        return now;
    }
    void expectState(const State& expected) const
    {
        const State now = state();
        expectPoints(expected.points);
        expectSignatures(expected.signatures);
        ASSERT_EQ(now.musicalTicks.size(), expected.musicalTicks.size());
        for (size_t i = 0; i < now.musicalTicks.size(); ++i)
            EXPECT_NEAR(now.musicalTicks[i], expected.musicalTicks[i], 1e-3) << "musical part " << i;
        ASSERT_EQ(now.linearSeconds.size(), expected.linearSeconds.size());
        for (size_t i = 0; i < now.linearSeconds.size(); ++i)
            EXPECT_NEAR(now.linearSeconds[i], expected.linearSeconds[i], 1e-6) << "linear part " << i;
        EXPECT_NEAR(now.marker, expected.marker, 1e-6);
        EXPECT_NEAR(now.cycleStart, expected.cycleStart, 1e-6);
        EXPECT_NEAR(now.cycleTicks, expected.cycleTicks, 1e-3);
        EXPECT_NEAR(now.left, expected.left, 1e-6);
        EXPECT_NEAR(now.right, expected.right, 1e-6);
    }
    // The bar operation as the dialog runs it, then undone and redone: each step gives the
    // state it should.
    void expectBarsEditedUndoneAndRedone(int64_t userBar, int32_t count, int32_t mode, int32_t numerator,
                                         int32_t denominator, const State& after)
    {
        const State before = state();
        ASSERT_TRUE(signatures()->processBars(userBar, count, mode, numerator, denominator));
        {
            SCOPED_TRACE("edited");
            expectState(after);
        }
        ASSERT_TRUE(root->getActionProcessor()->undo());
        {
            SCOPED_TRACE("undone");
            expectState(before);
        }
        ASSERT_TRUE(root->getActionProcessor()->redo());
        SCOPED_TRACE("redone");
        expectState(after);
    }

    double clockTime = 0.0;
    IPtr<PAppVersion> writer = IPtr<PAppVersion>::adopt(new PAppVersion(ConstString("Vorn"), ConstString("1"), 300));
    MMidiTrackEvent* linear = nullptr;
    MMidiPartEvent* musicalEarly = nullptr;
    MMidiPartEvent* musicalLate = nullptr;
    MMidiPartEvent* linearPart = nullptr;
};

const std::vector<Point> kSong = {{0.0, 120.0f, MTempoEvent::kJump},
                                  {1920.0, 60.0f, MTempoEvent::kRamp},
                                  {3840.0, 90.0f, MTempoEvent::kJump}};
const std::vector<Signature> kSignatures = {{0, 3, 4}, {4, 7, 8}};

TEST_F(SongTime, TheSongsTimeReadsInSecondsAndBarsAsTheTempoAndSignaturesGiveIt)
{
    ASSERT_TRUE(track->getListNode()->getDomain().isMusical());
    expectPoints(kSong);
    expectSignatures(kSignatures);
    // The ramp lasts 4 ln 2 s; the late part starts 4 quarters after the jump, at 90 BPM.
    EXPECT_NEAR(secondsOf(1920.0), 4.0 * std::log(2.0), 1e-9);
    EXPECT_NEAR(startSeconds(musicalEarly, track), secondsByPoints(kSong, 1440.0), 1e-9);
    EXPECT_NEAR(startSeconds(musicalLate, track), 4.0 * std::log(2.0) + 4.0 + 4.0 * 2.0 / 3.0, 1e-6);
    EXPECT_NEAR(startSeconds(linearPart, linear), 10.0, 1e-12);
    EXPECT_EQ(barOf(startSeconds(musicalEarly, track)), 1);
    EXPECT_EQ(barOf(startSeconds(musicalLate, track)), 4);
    // 10 s lies 3.23 s past the jump: 4.84 quarters, 2323.7 ticks after tick 3840, in bar 4 of
    // 7/8 (from 5760) at its 5th eighth.
    EXPECT_EQ(barOf(10.0), 4);
    struct Shown
    {
        double ticks;
        const char* text;
    };
    for (const Shown& s : {Shown{0.0, "1.01.01.000"}, Shown{480.0, "1.02.01.000"}, Shown{1440.0, "2.01.01.000"},
                           Shown{5760.0 - 1.0, "4.03.04.119"}, Shown{5760.0, "5.01.01.000"},
                           Shown{5760.0 + 240.0 * 6 + 120.0, "5.07.02.000"}, Shown{5760.0 + 1680.0, "6.01.01.000"}}) {
        SCOPED_TRACE(s.ticks);
        EXPECT_EQ(shownAt(secondsByPoints(kSong, s.ticks)), s.text);
        EXPECT_EQ(shownByTransport(secondsByPoints(kSong, s.ticks)), s.text);
    }
}

// Two bars of 4/4 inserted at bar 2, in the 3/4 before the change: the signatures from there on
// and the tempo jump move two 4/4 bars later, 3/4 goes on after the new bars; the parts in musical
// time after the bar move with their bars, the marker too; the part in linear time moves by the
// seconds the new bars last, so it stays with the music it sat with.
TEST_F(SongTime, BarsInsertedBeforeTheChangeMoveWhatFollowsAndUndoAndRedoBringItBack)
{
    const State before = state();
    State after = before;
    after.points = {kSong[0], kSong[1], {7680.0, 90.0f, MTempoEvent::kJump}};
    const double insertedSeconds =
        secondsByPoints(after.points, 2880.0 + 3840.0) - secondsByPoints(after.points, 2880.0);
    after.signatures = {{0, 3, 4}, {2, 4, 4}, {4, 3, 4}, {6, 7, 8}};
    after.musicalTicks = {1440.0, 9600.0};
    after.linearSeconds = {10.0 + insertedSeconds};
    after.marker = secondsByPoints(after.points, 7440.0 + 3840.0);
    // The cycle marker around the new bars grows by them.
    after.cycleTicks = 7440.0 + 3840.0;
    expectBarsEditedUndoneAndRedone(3, 2, MSignatureTrackEvent::kInsertBars, 4, 4, after);
    EXPECT_EQ(barOf(startSeconds(musicalLate, track)), 6);
}

// With the project's bar offset at 2 the transport shows each bar two on, and a bar operation
// counts from the bars as shown.
TEST_F(SongTime, WithABarOffsetTheBarsShownAndEditedCountFromIt)
{
    device->setBarOffset(2);
    const double lateSeconds = startSeconds(musicalLate, track);
    EXPECT_EQ(shownByTransport(lateSeconds), "7.01.01.000");
    EXPECT_EQ(shownByTransport(0.0), "3.01.01.000");
    ASSERT_TRUE(signatures()->processBars(5, 2, MSignatureTrackEvent::kInsertBars, 4, 4));
    expectSignatures({{0, 3, 4}, {2, 4, 4}, {4, 3, 4}, {6, 7, 8}});
    EXPECT_EQ(shownByTransport(startSeconds(musicalLate, track)), "9.01.01.000");
}

// A 3/4 bar inserted at bar 1, inside the ramp: the new bar holds the tempo the ramp had there,
// the rest of the ramp follows it, and what follows moves a bar on, the part in linear time by
// the seconds the new bar lasts.
TEST_F(SongTime, ABarInsertedInsideTheRampIsFlatAndTheRampGoesOnAfterIt)
{
    State after = state();
    after.points = {kSong[0],
                    {1440.0, 75.0f, MTempoEvent::kRamp},
                    {2880.0, 75.0f, MTempoEvent::kJump},
                    {3360.0, 60.0f, MTempoEvent::kRamp},
                    {5280.0, 90.0f, MTempoEvent::kJump}};
    after.signatures = {{0, 3, 4}, {5, 7, 8}};
    after.musicalTicks = {2880.0, 7200.0};
    after.linearSeconds = {10.0 + 3.0 * 60.0 / 75.0};
    after.marker = secondsByPoints(after.points, 7440.0 + 1440.0);
    // The cycle marker from bar 1 moves after the new bar whole.
    after.cycleStart = secondsByPoints(after.points, 2880.0);
    after.cycleTicks = 7440.0 + 1440.0;
    // The part at bar 1 starts where the bar is inserted: it moves after it.
    expectBarsEditedUndoneAndRedone(2, 1, MSignatureTrackEvent::kInsertBars, 3, 4, after);
    EXPECT_NEAR(startSeconds(musicalLate, track), secondsByPoints(kSong, 5760.0) + 2.4, 1e-5);
}

// Two 4/4 bars inserted at the song's start: 4/4 rules the new bars, 3/4 comes after them, and
// the whole song moves two bars on at the tempo of its start.
TEST_F(SongTime, BarsInsertedAtTheStartMoveTheWholeSong)
{
    State after = state();
    after.points = {kSong[0],
                    {3840.0, 120.0f, MTempoEvent::kJump},
                    {5760.0, 60.0f, MTempoEvent::kRamp},
                    {7680.0, 90.0f, MTempoEvent::kJump}};
    after.signatures = {{0, 4, 4}, {2, 3, 4}, {6, 7, 8}};
    after.musicalTicks = {5280.0, 9600.0};
    after.linearSeconds = {14.0};
    after.marker = secondsByPoints(after.points, 7440.0 + 3840.0);
    after.cycleStart = secondsByPoints(after.points, 1440.0 + 3840.0);
    after.cycleTicks = 7440.0 + 3840.0;
    expectBarsEditedUndoneAndRedone(1, 2, MSignatureTrackEvent::kInsertBars, 4, 4, after);
}

// The two 3/4 bars before the change replaced by two 4/4 bars: the change keeps its bar, the
// time the bars gain comes at their end, where the tempo after the jump rules, and what follows
// moves by it.
TEST_F(SongTime, BarsReplacedBeforeTheChangeKeepTheChangesBar)
{
    State after = state();
    after.signatures = {{0, 3, 4}, {2, 4, 4}, {4, 7, 8}};
    after.musicalTicks = {1440.0, 6720.0};
    after.linearSeconds = {10.0 + 2.0 * 60.0 / 90.0};
    after.marker = secondsByPoints(kSong, 7440.0 + 960.0);
    after.cycleTicks = 7440.0 + 960.0;
    expectBarsEditedUndoneAndRedone(3, 2, MSignatureTrackEvent::kReplaceBars, 4, 4, after);
    EXPECT_EQ(barOf(startSeconds(musicalLate, track)), 4);
}

// Bars 2 and 3, the 3/4 bars before the change, deleted: 7/8 starts at bar 2 where they were, the
// tempo jump inside them gives way to the tempo after them at the cut, and what follows moves back.
TEST_F(SongTime, BarsDeletedBeforeTheChangeBringTheChangeToTheCutAndUndoAndRedoBringItBack)
{
    const State before = state();
    const double deletedSeconds = secondsOf(5760.0) - secondsOf(2880.0);
    State after = before;
    after.points = {kSong[0], kSong[1], {2880.0, 90.0f, MTempoEvent::kJump}};
    after.signatures = {{0, 3, 4}, {2, 7, 8}};
    after.musicalTicks = {1440.0, 2880.0};
    after.linearSeconds = {10.0 - deletedSeconds};
    after.marker = secondsByPoints(after.points, 7440.0 - 2880.0);
    // The cycle marker around the deleted bars shrinks by them.
    after.cycleTicks = 7440.0 - 2880.0;
    expectBarsEditedUndoneAndRedone(3, 2, MSignatureTrackEvent::kDeleteBars, 4, 4, after);
    EXPECT_EQ(barOf(startSeconds(musicalLate, track)), 2);
}

// The song saved and opened again: the map, the signatures, the parts in both times and the
// marker come back, and so do their seconds and bars.
TEST_F(SongTime, TheSongSavedAndOpenedAgainKeepsItsTimeAndItsBars)
{
    const double lateSeconds = startSeconds(musicalLate, track);
    PProjectFileContents contents;
    ASSERT_NO_FATAL_FAILURE(reopen(contents));
    expectPoints(kSong);
    expectSignatures(kSignatures);
    EXPECT_EQ(startsOf(track), (std::vector<double>{1440.0, 5760.0}));
    EXPECT_EQ(startsOf(linear), (std::vector<double>{10.0}));
    ASSERT_TRUE(track->getListNode()->getDomain().isMusical());
    EXPECT_NEAR(startSeconds(track->getListNode()->eventAt(1), track), lateSeconds, 1e-9);
    EXPECT_EQ(barOf(lateSeconds), 4);
    double marker = 0.0;
    ASSERT_TRUE(root->getMarkerTrackEvent()->getMarker(1, marker));
    EXPECT_NEAR(marker, secondsByPoints(kSong, 7440.0), 1e-6);
    EXPECT_EQ(shownAt(lateSeconds), "5.01.01.000");
}

// Bars inserted, reinterpreted and a signature set inside a bar, then saved: the song opened
// again holds what the edits left, and the parts read the same seconds and bars.
TEST_F(SongTime, TheEditedSongSavedAndOpenedAgainIsTheOneLeft)
{
    ASSERT_TRUE(signatures()->processBars(3, 2, MSignatureTrackEvent::kInsertBars, 4, 4));
    ASSERT_TRUE(signatures()->processBars(7, 1, MSignatureTrackEvent::kReinterpretBars, 5, 8));
    signatures()->setSignature(double(signatures()->barStart(8)) + 100.0, 5, 4);
    expectSignatures({{0, 3, 4}, {2, 4, 4}, {4, 3, 4}, {6, 5, 8}, {7, 7, 8}, {8, 5, 4}});
    const State edited = state();
    const double lateSeconds = startSeconds(musicalLate, track);
    const double linearSeconds = startSeconds(linearPart, linear);
    const int64_t lateBar = barOf(lateSeconds);
    const std::string lateShown = shownAt(lateSeconds);
    const std::string linearShown = shownAt(linearSeconds);
    PProjectFileContents contents;
    ASSERT_NO_FATAL_FAILURE(reopen(contents));
    expectState(edited);
    EXPECT_NEAR(startSeconds(track->getListNode()->eventAt(1), track), lateSeconds, 1e-9);
    EXPECT_NEAR(startSeconds(linear->getListNode()->eventAt(0), linear), linearSeconds, 1e-12);
    EXPECT_EQ(barOf(lateSeconds), lateBar);
    EXPECT_EQ(shownAt(lateSeconds), lateShown);
    EXPECT_EQ(shownAt(linearSeconds), linearShown);
}

// The last 3/4 bar and the first 7/8 bar deleted: 7/8, in force after them, goes on where they
// were; the part in the deleted 7/8 bar goes with it.
TEST_F(SongTime, BarsDeletedAcrossTheChangeLeaveTheSignatureAfterThem)
{
    State after = state();
    after.signatures = {{0, 3, 4}, {3, 7, 8}};
    after.musicalTicks = {1440.0};
    after.linearSeconds = {};
    after.marker = secondsByPoints(kSong, 7440.0 - 3120.0);
    // The cycle marker ending with the deleted bars ends where they were.
    after.cycleTicks = 4320.0;
    expectBarsEditedUndoneAndRedone(4, 2, MSignatureTrackEvent::kDeleteBars, 4, 4, after);
}

// One bar of 3/4 holding the ramp's end deleted: the ramp ends just before the cut at the tempo it
// had there, the tempo after the bar comes on just after it, and the change to 7/8 comes a bar
// earlier; the part that filled the bar goes with it.
TEST_F(SongTime, ABarHoldingTheRampsEndDeletedEndsTheRampAtTheCut)
{
    State after = state();
    after.points = {kSong[0],
                    {1440.0 - 0.0001, 75.0f, MTempoEvent::kRamp},
                    {1440.0 + 0.0001, 60.0f, MTempoEvent::kJump},
                    {2400.0, 90.0f, MTempoEvent::kJump}};
    after.signatures = {{0, 3, 4}, {3, 7, 8}};
    after.musicalTicks = {4320.0};
    after.linearSeconds = {10.0 - (secondsOf(2880.0) - secondsOf(1440.0))};
    after.marker = secondsByPoints(after.points, 7440.0 - 1440.0);
    after.cycleTicks = 7440.0 - 1440.0;
    expectBarsEditedUndoneAndRedone(2, 1, MSignatureTrackEvent::kDeleteBars, 4, 4, after);
}

// A tempo change at the song's start changes its first point, one at its end adds a point there:
// the parts in musical time follow the first, the second moves nothing before it, the part in
// linear time stays; each is one step to undo.
TEST_F(SongTime, ATempoChangeAtTheStartOrAtTheEndOfTheSongMovesOnlyWhatFollowsIt)
{
    const State before = state();
    const double lateSeconds = startSeconds(musicalLate, track);
    ASSERT_TRUE(tempo()->setTempoAt(0.0, 100.0f, MTempoEvent::kJump));
    EXPECT_EQ(undoTitle(), "Set Tempo");
    std::vector<Point> changed = kSong;
    changed[0].bpm = 100.0f;
    expectPoints(changed);
    EXPECT_NEAR(startSeconds(musicalLate, track), secondsByPoints(changed, 5760.0), 1e-6);
    EXPECT_NEAR(startSeconds(linearPart, linear), 10.0, 1e-12);
    EXPECT_EQ(barOf(startSeconds(musicalLate, track)), 4);
    ASSERT_TRUE(root->getActionProcessor()->undo());
    expectState(before);

    const double endTicks = tempo()->secondsToTicks(root->getStart() + root->getLength());
    ASSERT_TRUE(tempo()->setTempoAt(endTicks, 140.0f, MTempoEvent::kJump));
    changed = kSong;
    changed.push_back({endTicks, 140.0f, MTempoEvent::kJump});
    expectPoints(changed);
    EXPECT_NEAR(startSeconds(musicalLate, track), lateSeconds, 1e-9);
    EXPECT_NEAR(secondsOf(endTicks + 480.0), root->getStart() + root->getLength() + 60.0 / 140.0, 1e-6);
    ASSERT_TRUE(root->getActionProcessor()->undo());
    expectState(before);
}

// "Tempo Track Rehearsal Mode On/Off" off: the song plays at the fixed tempo, the parts in
// musical time at their ticks' seconds by it, the linear one where it was; the bars keep their
// ticks. Saved and opened again it is still fixed; switched on again the map rules once more.
TEST_F(SongTime, TheFixedTempoSwitchMovesTheMusicalPartsOnlyAndComesBackWithTheSong)
{
    const double lateSeconds = startSeconds(musicalLate, track);
    tempo()->setFixedTempo(100.0f);
    device->getValue("masterOn")->editInt(0);
    ASSERT_TRUE(tempo()->isFixedTempo());
    EXPECT_NEAR(startSeconds(musicalLate, track), 5760.0 / 480.0 * 0.6, 1e-6);
    EXPECT_NEAR(startSeconds(linearPart, linear), 10.0, 1e-12);
    EXPECT_EQ(shownAt(5760.0 / 480.0 * 0.6), "5.01.01.000");
    expectPoints(kSong);

    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    String error;
    ASSERT_TRUE(PProjectFile::write(*stream, *writer, *project, error)) << error.text8();
    stream->rewind();
    PProjectFileContents contents;
    ASSERT_TRUE(PProjectFile::read(*stream, ConstString("Vorn"), contents, error)) << error.text8();
    MTempoTrackEvent* back = contents.document->getRoot()->getTempoTrackEvent();
    EXPECT_TRUE(back->isFixedTempo());
    EXPECT_FLOAT_EQ(back->getFixedTempo(), 100.0f);
    EXPECT_NEAR(back->ticksToSeconds(5760.0), 5760.0 / 480.0 * 0.6, 1e-6);

    device->getValue("masterOn")->editInt(1);
    ASSERT_FALSE(tempo()->isFixedTempo());
    EXPECT_NEAR(startSeconds(musicalLate, track), lateSeconds, 1e-9);
}

// A signature set inside a bar starts at that bar's line: the bars after it keep their numbers
// and get their ticks from it, the parts keep their ticks and so read in other bars and beats.
TEST_F(SongTime, ASignatureSetInsideABarStartsAtItsBarLine)
{
    const State before = state();
    signatures()->setSignature(5000.0, 2, 4);
    EXPECT_EQ(undoTitle(), "Add Signature");
    expectSignatures({{0, 3, 4}, {3, 2, 4}, {4, 7, 8}});
    EXPECT_EQ(signatures()->barStart(4), 4320 + 960);
    const double lateSeconds = startSeconds(musicalLate, track);
    EXPECT_NEAR(lateSeconds, secondsByPoints(kSong, 5760.0), 1e-6);
    EXPECT_EQ(barOf(lateSeconds), 4);
    EXPECT_EQ(shownAt(lateSeconds), "5.03.01.000");
    ASSERT_TRUE(root->getActionProcessor()->undo());
    expectState(before);
    EXPECT_EQ(shownAt(lateSeconds), "5.01.01.000");
}

// The tempos at the ends of the range a tempo takes, and one below it, which is raised to 1 BPM:
// the song's time counts with them both ways and the bars read right.
TEST_F(SongTime, TheSlowestAndFastestTemposCountBothWays)
{
    struct Case
    {
        float asked;
        float kept;
    };
    for (const Case& c : {Case{0.5f, 1.0f}, Case{1.0f, 1.0f}, Case{300.0f, 300.0f}}) {
        SCOPED_TRACE(c.asked);
        ASSERT_TRUE(tempo()->setTempoAt(3840.0, c.asked, MTempoEvent::kJump));
        std::vector<Point> changed = kSong;
        changed[2].bpm = c.kept;
        expectPoints(changed);
        const double lateSeconds = startSeconds(musicalLate, track);
        EXPECT_NEAR(lateSeconds, secondsByPoints(kSong, 3840.0) + 4.0 * 60.0 / c.kept, 1e-4);
        EXPECT_NEAR(tempo()->secondsToTicks(lateSeconds), 5760.0, 1e-3);
        EXPECT_EQ(shownAt(lateSeconds), "5.01.01.000");
        EXPECT_NEAR(startSeconds(linearPart, linear), 10.0, 1e-12);
        ASSERT_TRUE(root->getActionProcessor()->undo());
    }
    expectPoints(kSong);
}

// The song's file with the first tempo point's tempo damaged (no number where its seconds per
// beat were): opening it is refused with a message, and the song that is open stays as it was.
TEST_F(SongTime, AFileWithADamagedTempoTrackIsRefusedWithAMessageAndTheOpenSongStays)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    String error;
    ASSERT_TRUE(PProjectFile::write(*stream, *writer, *project, error)) << error.text8();
    std::string bytes(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    // Three points, the first 0.5 s a beat at 0 s and tick 0, a jump; the second 1 s a beat.
    const std::string first = std::string("\0\0\0\3\x3F\0\0\0", 8) + std::string(18, '\0') + "\x3F\x80";
    const size_t at = bytes.find(first);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(first, at + 1), std::string::npos);
    bytes.replace(at + 4, 4, "\x7F\xC0\0\0", 4);
    IPtr<FMemoryStream> damaged = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    damaged->writeRaw(bytes.data(), int64_t(bytes.size()));
    damaged->rewind();
    const State before = state();
    const int32_t open = projects.get()->countRoots();
    PProjectFileContents contents;
    EXPECT_FALSE(PProjectFile::read(*damaged, ConstString("Vorn"), contents, error));
    EXPECT_EQ(std::string(error.text8()), "The project in the file is damaged and could not be read.");
    EXPECT_FALSE(contents.document);
    EXPECT_EQ(projects.get()->countRoots(), open);
    EXPECT_EQ(projects.get()->getActiveRoot(), root);
    expectState(before);
}

// The song as saved, byte for byte.
std::vector<uint8_t> savedBytes(const PAppVersion& writer, PArrangement& project)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    String error;
    EXPECT_TRUE(PProjectFile::write(*stream, writer, project, error)) << error.text8();
    return test::bytesOf(*stream);
}

// Bar operations around the cycle marker: across its start, inside it, across its end and
// ending with it. Each undone leaves the whole song as saved before it, and redone as saved
// after it, and the cycle marker stays one marker of its ID.
TEST_F(SongTime, BarOperationsAroundTheCycleMarkerUndoneAndRedoneSaveTheWholeSongAsItWas)
{
    struct Case
    {
        const char* name;
        int64_t userBar;
        int32_t count;
        int32_t mode;
        int32_t numerator;
        int32_t denominator;
    };
    const Case cases[] = {
        {"inserted inside", 3, 2, MSignatureTrackEvent::kInsertBars, 4, 4},
        {"inserted at its start", 2, 1, MSignatureTrackEvent::kInsertBars, 3, 4},
        {"deleted across its start", 1, 2, MSignatureTrackEvent::kDeleteBars, 4, 4},
        {"deleted inside", 3, 1, MSignatureTrackEvent::kDeleteBars, 4, 4},
        {"deleted ending with it", 4, 2, MSignatureTrackEvent::kDeleteBars, 4, 4},
        {"deleted across its end", 5, 2, MSignatureTrackEvent::kDeleteBars, 4, 4},
        {"replaced", 3, 2, MSignatureTrackEvent::kReplaceBars, 4, 4},
        {"reinterpreted", 3, 2, MSignatureTrackEvent::kReinterpretBars, 4, 4},
    };
    const auto cycleMarkers = [this] {
        int32_t count = 0;
        MListNode* markers = root->getMarkerTrackEvent()->getListNode();
        for (int32_t i = 0; i < markers->countEvents(); ++i)
            count += markers->eventAt(i)->getLength() > 0.0 ? 1 : 0;
        return count;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> before = savedBytes(*writer, *project);
        ASSERT_FALSE(before.empty());
        ASSERT_TRUE(signatures()->processBars(c.userBar, c.count, c.mode, c.numerator, c.denominator));
        const std::vector<uint8_t> after = savedBytes(*writer, *project);
        EXPECT_NE(after, before);
        EXPECT_EQ(cycleMarkers(), 1);
        double start = -1.0;
        double end = -1.0;
        EXPECT_TRUE(root->getMarkerTrackEvent()->getCycleMarker(2, start, end));
        EXPECT_LT(start, end);
        ASSERT_TRUE(root->getActionProcessor()->undo());
        EXPECT_TRUE(savedBytes(*writer, *project) == before) << "undone";
        ASSERT_TRUE(root->getActionProcessor()->redo());
        EXPECT_TRUE(savedBytes(*writer, *project) == after) << "redone";
        ASSERT_TRUE(root->getActionProcessor()->undo());
        EXPECT_TRUE(savedBytes(*writer, *project) == before) << "undone again";
    }
}

// The two 3/4 bars before the change, the tempo jump inside the second, reinterpreted as 4/4: the
// bars get longer in ticks and their tempo faster, so that they last as long as before; the parts
// keep their seconds and the part at the change's bar line stays at its bar line.
TEST_F(SongTime, BarsReinterpretedAcrossATempoJumpKeepTheirTime)
{
    const State before = state();
    const double earlySeconds = startSeconds(musicalEarly, track);
    const double lateSeconds = startSeconds(musicalLate, track);
    const double markerSeconds = before.marker;
    ASSERT_TRUE(signatures()->processBars(3, 2, MSignatureTrackEvent::kReinterpretBars, 4, 4));
    EXPECT_EQ(undoTitle(), "Reinterpret Bars");
    expectSignatures({{0, 3, 4}, {2, 4, 4}, {4, 7, 8}});
    const auto expectReinterpreted = [&] {
        // Each bar's ticks and tempo four thirds of what they were: the jump two thirds into the
        // first bar, where it was in time; the tempo after the bars as it was.
        expectPoints({kSong[0],
                      kSong[1],
                      {2880.0, 80.0f, MTempoEvent::kJump},
                      {2880.0 + 960.0 * 4.0 / 3.0, 120.0f, MTempoEvent::kJump},
                      {4800.0, 120.0f, MTempoEvent::kJump},
                      {6720.0, 90.0f, MTempoEvent::kJump}});
        EXPECT_TRUE(track->getListNode()->getDomain().isMusical());
        EXPECT_NEAR(startSeconds(musicalEarly, track), earlySeconds, 1e-6);
        EXPECT_NEAR(startSeconds(musicalLate, track), lateSeconds, 1e-6);
        EXPECT_NEAR(startSeconds(linearPart, linear), 10.0, 1e-12);
        EXPECT_NEAR(secondsOf(double(signatures()->barStart(4))), lateSeconds, 1e-6);
        EXPECT_EQ(shownByTransport(lateSeconds), "5.01.01.000");
        // A quarter before, at the last bar's 120 BPM.
        EXPECT_EQ(shownByTransport(lateSeconds - 0.5), "4.04.01.000");
        double marker = 0.0;
        ASSERT_TRUE(root->getMarkerTrackEvent()->getMarker(1, marker));
        EXPECT_NEAR(marker, markerSeconds, 1e-6);
    };
    expectReinterpreted();
    ASSERT_TRUE(root->getActionProcessor()->undo());
    expectState(before);
    ASSERT_TRUE(root->getActionProcessor()->redo());
    expectReinterpreted();
}

// The song played: a MIDI track in musical time, its notes sent by the process-wide player on
// the transport's clock, which a stepped timer drives in steps of 10 ms.
struct SongPlayback : testing::TransportFixtureOn<::testing::Test>
{
    using Fixture = testing::TransportFixtureOn<::testing::Test>;

    void SetUp() override
    {
        Fixture::SetUp();
        MMidiPlayer::setInstance(player.get());
        MProject::setInstance(projects.get());
        keys = new MMidiTrackEvent(ConstString("Keys"));
        keys->setDomain(TTimeDomain(root->getTempoTrackEvent(), root->getSignatureTrackEvent()));
        root->getListNode()->addEvent(keys);
        root->setRoot(root.get());
        projects->addRoot(root.get());
        projects->setActiveRoot(root.get());
        ASSERT_TRUE(track()->getMidiOutput()->connect(synthPort.get()));
        quietListener();
        testing::RealtimeAllocationGuard::reset();
    }
    void TearDown() override
    {
        transport->stop();
        tick();
        track()->getMidiOutput()->disconnectAll();
        projects->removeRoot(root.get());
        MProject::setInstance(nullptr);
        MMidiPlayer::setInstance(nullptr);
        Fixture::TearDown();
    }
    MMidiTrack* track() const { return static_cast<MMidiTrack*>(keys->getTrack()); }
    void tick() { realtimeTickAt(clock += 0.01); }

    // A part from tick 0 holding a note of 120 ticks at each position, key 60 upward.
    void addNotes(const std::vector<double>& ticks)
    {
        auto* part = new MMidiPartEvent(0.0, 9600.0);
        part->setDomain(keys->getListNode()->getDomain());
        for (size_t i = 0; i < ticks.size(); ++i)
            part->getListNode()->addEvent(new MMidiNote(ticks[i], 120.0, int32_t(60 + i)));
        keys->getListNode()->addEvent(part);
    }
    // Played from 0 until the project time; the note-ons heard, each as its key and its start
    // and end in project seconds.
    std::vector<std::tuple<int, double, double>> playUntil(double at)
    {
        const double origin = std::ceil(clock) + 1.0;
        runFrom(0.0, origin);
        clock = origin;
        const double engineOffset = transport->getEnginePosition().getSeconds() - transport->getPositionSeconds();
        while (clock + 0.01 <= origin + at + 1e-9)
            tick();
        std::vector<IPtr<PMidiEvent>> events;
        synth.takeAll(events);
        std::vector<std::tuple<int, double, double>> heard;
        for (const IPtr<PMidiEvent>& event : events)
            if ((event->getStatus() & 0xF0) == PMidiEvent::kNoteOn && event->getData2() != 0) {
                const double start = event->getTime() - engineOffset;
                heard.emplace_back(event->getData1(), start, start + event->getLength());
            }
        return heard;
    }

    IPtr<MMidiPlayer> player = IPtr<MMidiPlayer>::adopt(new MMidiPlayer);
    IPtr<MProject> projects = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    MMidiTrackEvent* keys = nullptr;
    PMidiLoopback synth;
    IPtr<PMidiInput> synthPort = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Synth", &synth));
    double clock = 10.0;
};

// Each note is heard at the seconds the ramp, the jump and the tempo after it give its ticks,
// and lasts as long as its ticks take there, also once bars are inserted before some of them;
// the clock's thread neither allocates nor waits.
TEST_F(SongPlayback, TheNotesAreHeardAtTheTimesTheTempoGivesThem)
{
    MTempoTrackEvent* tempo = root->getTempoTrackEvent();
    ASSERT_TRUE(tempo->setTempoAt(1920.0, 60.0f, MTempoEvent::kRamp));
    ASSERT_TRUE(tempo->setTempoAt(3840.0, 90.0f, MTempoEvent::kJump));
    root->getSignatureTrackEvent()->setSignature(0.0, 3, 4);
    root->getSignatureTrackEvent()->setSignature(5760.0, 7, 8);
    const std::vector<double> ticks = {0.0, 480.0, 960.0, 1800.0, 1920.0, 3000.0, 3840.0, 5760.0, 6000.0};
    addNotes(ticks);
    // As played, then with two 4/4 bars inserted at bar 2: the notes from there on a bar later
    // each, at the tempo the bars keep.
    struct Round
    {
        std::vector<Point> points;
        double shiftFrom;
        double shift;
    };
    const Round rounds[] = {{kSong, 0.0, 0.0},
                            {{kSong[0], kSong[1], {7680.0, 90.0f, MTempoEvent::kJump}}, 2880.0, 3840.0}};
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.shift);
        if (round.shift > 0.0) {
            transport->stop();
            tick();
            ASSERT_TRUE(root->getSignatureTrackEvent()->processBars(3, 2, MSignatureTrackEvent::kInsertBars, 4, 4));
        }
        const auto at = [&round](double tick) { return tick + (tick >= round.shiftFrom ? round.shift : 0.0); };
        const auto heard = playUntil(secondsByPoints(round.points, at(6500.0)));
        ASSERT_EQ(heard.size(), ticks.size());
        for (size_t i = 0; i < ticks.size(); ++i) {
            SCOPED_TRACE(ticks[i]);
            EXPECT_EQ(std::get<0>(heard[i]), int(60 + i));
            EXPECT_NEAR(std::get<1>(heard[i]), secondsByPoints(round.points, at(ticks[i])), 1e-6);
            EXPECT_NEAR(std::get<2>(heard[i]), secondsByPoints(round.points, at(ticks[i]) + 120.0), 1e-6);
        }
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    EXPECT_EQ(testing::RealtimeAllocationGuard::countLockWaits(), 0);
    EXPECT_EQ(testing::RealtimeAllocationGuard::countFileAccesses(), 0);
}

} // namespace
} // namespace vorn
