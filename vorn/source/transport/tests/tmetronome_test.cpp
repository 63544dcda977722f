// Tests of the metronome through the in-process loopback and the audio click's queue, on a
// transport driven by an injected clock: the beat and count-base grid with accents, the grid
// placed at a locate and again after a tempo edit of the active project and its undo, the
// count-in and its record start, and the play and record switches.
#include "transport/tmetronome.h"

#include "collect/fmessage.h"
#include "devices/pstudio.h"
#include "engine/mproject.h"
#include "engine/tests/testroots.h"
#include "graphed/gactionprocessor.h"
#include "storage/fdefaultpool.h"
#include "gui/values/uvalue.h"
#include "midi/pmidievent.h"
#include "midi/pmidiloopback.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"
#include "tempobeat/tsimplesignaturetrack.h"
#include "tempobeat/tsingletempotrack.h"
#include "transport/tests/testtracks.h"
#include "transport/tests/transportfixture.h"
#include "transport/transportdevice.h"
#include "transport/ttimevalue.h"
#include "storage/tests/filetesting.h"
#include "vstprocessor/tests/clicksoundtesting.h"
#include "vstprocessor/vstaudioclick.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocesstimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace vorn {
namespace {

constexpr double kSecondsPerTick = 0.5 / 480.0; // 120 BPM

// Reads the audio click's free queue.
class ClickProbe : public VstAudioClick
{
public:
    struct Queued
    {
        int64_t sample;
        bool accent;
    };
    std::vector<Queued> freeClicks() const { return entriesOf(freeQueue_); }
    std::vector<Queued> playClicks() const { return entriesOf(playQueue_); }

private:
    static std::vector<Queued> entriesOf(const Queue& queue)
    {
        std::vector<Queued> clicks;
        Entry entry;
        for (int64_t i = queue.firstKept(0); i < queue.write.load(); ++i)
            if (queue.copy(i, entry))
                clicks.push_back({entry.time, entry.accent != 0});
        return clicks;
    }
};

// A 4/4 signature track that counts the bar lookups made on the thread it watches.
class WatchingSignatureTrack : public testing::TestSignatureTrack
{
public:
    bool barInfo(double ticks, BarInfo& info) override
    {
        if (std::this_thread::get_id() == watched_.load())
            lookups_++;
        return TestSignatureTrack::barInfo(ticks, info);
    }

    void watch(std::thread::id thread) { watched_.store(thread); }
    int32_t lookupsOnTheWatchedThread() const { return lookups_.load(); }

private:
    ~WatchingSignatureTrack() override = default;

    std::atomic<std::thread::id> watched_{};
    std::atomic<int32_t> lookups_{0};
};

struct Metronome : testing::TransportFixture
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(120.0f));
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack());
    PMidiLoopback loopback;
    IPtr<PMidiInput> destination = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Loopback", &loopback));
    IPtr<ClickProbe> audio = IPtr<ClickProbe>::adopt(new ClickProbe);
    IPtr<TMetronome> metronome;
    double now = 0.0;

    void SetUp() override
    {
        testing::TransportFixture::SetUp();
        ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
        metronome = IPtr<TMetronome>::adopt(new TMetronome(transport.get(), audio.get()));
        ASSERT_TRUE(metronome->getOutput(0)->connect(destination.get()));
    }
    void TearDown() override
    {
        metronome->deactivate();
        // A case that made the global transport device and failed before it let it go.
        TransportDevice::shutDown();
        metronome->getOutput(0)->disconnectAll();
        metronome = nullptr;
        transport->setTracks(nullptr, nullptr);
        testing::TransportFixture::TearDown();
    }
    void listen(const TMetronomeSettings& settings = {})
    {
        metronome->setSettings(settings);
        // Activating tells a transport device made by another test of the metronome, which tells
        // it its switches: the test's own come after.
        ASSERT_TRUE(metronome->activate());
        metronome->setClickSwitch(true);
        tell("Activate");
        ASSERT_TRUE(metronome->isListening());
    }
    // Switches the count-in on, locates to the record position and ticks half a second on.
    void armCountInAt(double recordSeconds)
    {
        metronome->setPrecountSwitch(true);
        transport->locate(seconds(recordSeconds));
        now += 0.5;
        tickAt(now);
    }
    // Counts in towards the record position from a standing transport: when the first count-in
    // click is due, in event seconds.
    double countInTowards(double recordSeconds)
    {
        armCountInAt(recordSeconds);
        notes();
        audio->stop();
        EXPECT_EQ(tell("CountIn"), 1);
        return transport->getCurrentPosition() + transport->getLatency() + 0.15;
    }
    // Stops the count-in or the recording it started.
    void endCountIn()
    {
        tell("CountInStop");
        transport->stop();
        runUntil(now + 0.05);
    }
    int64_t tell(const char* id)
    {
        IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage(id));
        return metronome->notify(message.get());
    }
    // Ticks the transport every 10 ms up to the clock time, as the "Timer" thread would.
    void runUntil(double until)
    {
        while (now + 0.01 <= until + 1e-9) {
            now += 0.01;
            tickAt(now);
        }
    }
    std::vector<IPtr<PMidiEvent>> notes()
    {
        std::vector<IPtr<PMidiEvent>> events;
        loopback.takeAll(events);
        return events;
    }
    // The clicks of a run from the project start at clock base, 120 BPM in 4/4, looping from
    // 2.5 s to the right locator: played from the playback time first on up to until, each at its
    // time and high on a bar start. The clicks given may go on past until.
    static void expectCycleClicks(const std::vector<IPtr<PMidiEvent>>& clicks, double base, double right,
                                  double first, double until)
    {
        struct Expected
        {
            double playback;
            bool high;
        };
        std::vector<Expected> expected;
        for (double t = 0.0; t < right - 1e-9 && t <= until; t += 0.5)
            expected.push_back({t, std::fmod(t, 2.0) == 0.0});
        for (double pass = right; pass <= until; pass += right - 2.5)
            for (double t = 2.5; t < right - 1e-9 && pass + t - 2.5 <= until; t += 0.5)
                expected.push_back({pass + t - 2.5, std::fmod(t, 2.0) == 0.0});
        std::erase_if(expected, [&](const Expected& click) { return click.playback < first; });
        ASSERT_GE(clicks.size(), expected.size()) << right;
        for (size_t i = 0; i < expected.size(); i++) {
            EXPECT_NEAR(clicks[i]->getTime(), base + expected[i].playback, 1e-9) << right << " " << i;
            EXPECT_EQ(clicks[i]->getData2(), expected[i].high ? 100 : 80) << right << " " << i;
        }
    }
    // Stops the transport and the listening and forgets the clicks given.
    void stopListening()
    {
        transport->stop();
        runUntil(now + 0.05);
        transport->setCycleOn(false);
        tell("Deactivate");
        metronome->deactivate();
        notes();
        audio->stop();
    }
};

TEST_F(Metronome, ClicksOnEveryBeatAccentingTheFirstOfTheBar)
{
    const struct
    {
        bool countBase;
        double interval;
        int32_t perBar;
    } cases[] = {{false, 0.5, 4}, {true, 0.25, 8}};
    double base = 2.0;
    for (const auto& c : cases) {
        TMetronomeSettings settings;
        settings.useCountBase = c.countBase;
        settings.countBaseN = 1;
        settings.countBaseD = 8;
        listen(settings);
        runFrom(0.0, base);
        now = base;
        runUntil(base + 4.0);
        const auto clicks = notes();
        ASSERT_GE(clicks.size(), size_t(c.perBar) * 2) << c.interval;
        for (size_t i = 0; i < clicks.size(); i++) {
            EXPECT_EQ(clicks[i]->getStatus(), 0x99);
            EXPECT_NEAR(clicks[i]->getTime(), base + i * c.interval, 1e-9) << i;
            EXPECT_NEAR(clicks[i]->getEnd() - clicks[i]->getTime(), 0.1, 1e-9);
            EXPECT_EQ(clicks[i]->getFlags() & PMidiEvent::kImmediate, PMidiEvent::kImmediate);
            EXPECT_EQ(clicks[i]->getData2(), i % c.perBar == 0 ? 100 : 80) << i;
            // Handed out a look-ahead (latency + 0.15 s) early, never later.
            EXPECT_LE(clicks[i]->getTime(), now + transport->getLatency() + 0.15 + 1e-9);
        }
        // The audio click gets the same clicks, placed in samples.
        const auto audioClicks = audio->freeClicks();
        ASSERT_EQ(audioClicks.size(), clicks.size());
        for (size_t i = 0; i < audioClicks.size(); i++) {
            EXPECT_EQ(audioClicks[i].accent, i % c.perBar == 0) << i;
            const double engine = transport->systemToEngineTime(clicks[i]->getTime());
            EXPECT_EQ(audioClicks[i].sample, std::llround(engine * transport->getSampleRate())) << i;
        }
        transport->stop();
        runUntil(now + 0.05);
        tell("Deactivate");
        metronome->deactivate();
        notes();
        audio->stop();
        base += 10.0;
    }
}

TEST_F(Metronome, ALocateBetweenBeatsStartsOnTheNextBeat)
{
    listen();
    runFrom(490.0 * kSecondsPerTick, 2.0);
    now = 2.0;
    runUntil(3.0);
    const auto clicks = notes();
    ASSERT_FALSE(clicks.empty());
    EXPECT_NEAR(clicks[0]->getTime(), 2.0 + (960.0 - 490.0) * kSecondsPerTick, 1e-9);
    EXPECT_EQ(clicks[0]->getData2(), 80);
}

// A start or a loop start a fraction of a tick past a beat (a tick is some 46 samples here) has
// passed that beat: the first click is the next grid point, never the one before the start.
TEST_F(Metronome, AStartOrALoopStartBetweenTicksClicksFromTheFirstBeatAtOrAfterIt)
{
    const struct
    {
        double startTicks;
        // The left locator in ticks; no cycle when negative. The right locator is at 4 s.
        double leftTicks;
    } cases[] = {{480.3, -1.0}, {479.7, -1.0}, {960.0, -1.0}, {0.0, 2400.3}, {0.0, 2399.7}, {0.0, 2400.0}};
    double base = 2.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.startTicks << " " << c.leftTicks);
        const double start = c.startTicks * kSecondsPerTick;
        const double left = c.leftTicks * kSecondsPerTick;
        // The playback times, from the start, of the beats at or after each place played.
        std::vector<double> expected;
        const double until = 6.0;
        const double right = c.leftTicks < 0.0 ? start + until + 0.5 : 4.0;
        for (double beat = std::ceil(c.startTicks / 480.0) * 480.0 * kSecondsPerTick; beat < right - 1e-9; beat += 0.5)
            expected.push_back(beat - start);
        for (double pass = right - start; c.leftTicks >= 0.0 && pass <= until; pass += right - left)
            for (double beat = std::ceil(c.leftTicks / 480.0) * 480.0 * kSecondsPerTick; beat < right - 1e-9;
                 beat += 0.5)
                expected.push_back(pass + beat - left);
        std::erase_if(expected, [&](double playback) { return playback > until; });
        listen();
        if (c.leftTicks >= 0.0) {
            transport->setLocators(seconds(left), seconds(right));
            transport->setCycleOn(true);
        }
        runFrom(start, base);
        now = base;
        runUntil(base + until);
        const auto clicks = notes();
        ASSERT_GE(clicks.size(), expected.size());
        for (size_t i = 0; i < expected.size(); i++)
            EXPECT_NEAR(clicks[i]->getTime(), base + expected[i], 1e-9) << i;
        EXPECT_EQ(audio->freeClicks().size(), clicks.size());
        stopListening();
        base += 20.0;
    }
}

TEST_F(Metronome, EachCyclePassClicksTheLoopStartOnceInTime)
{
    // A cycle from 2.5 s (the second beat of bar 2) to 4 s: one click every 0.5 s, high only on
    // the bar starts 0 and 2 s of the way in, never by the tempo or the bars past the loop end
    // (60 BPM from 4 s on). The right locator on the beat grid, a hair before or after it as
    // rounding lands the loop end, and a start just before it, whose first click, the loop
    // start's, falls where the loop end plays. A track announcing a change a look-ahead before
    // the loop end places the grid again inside the loop.
    IPtr<testing::TestTempoTrack> slowerPastTheLoop = IPtr<testing::TestTempoTrack>::adopt(
        new testing::TestTempoTrack({{0.0, 120.0, false}, {3840.0, 60.0, false}}));
    ASSERT_TRUE(transport->setTracks(slowerPastTheLoop.get(), signature.get()));
    const struct
    {
        double start;
        double right;
        // Clock seconds into the run; none when negative.
        double announceAt;
    } cases[] = {{0.0, 4.0, -1.0},         {0.0, 4.0 - 1e-12, -1.0}, {0.0, 4.0 + 1e-12, -1.0},
                 {3.9, 4.0, -1.0},         {3.9, 4.0 - 1e-12, -1.0}, {0.0, 4.0, 3.7},
                 {0.0, 4.0, 5.2}};
    double base = 2.0;
    for (const auto& c : cases) {
        listen();
        transport->setLocators(seconds(2.5), seconds(c.right));
        transport->setCycleOn(true);
        runFrom(c.start, base);
        now = base;
        if (c.announceAt >= 0.0) {
            runUntil(base + c.announceAt);
            signature->changed();
        }
        runUntil(base + 9.0);
        const auto clicks = notes();
        ASSERT_GE(clicks.size(), size_t(17)) << c.start << " " << c.right << " " << c.announceAt;
        const double first = std::ceil(c.start / 0.5) * 0.5 - c.start;
        for (size_t i = 0; i < clicks.size(); i++) {
            EXPECT_NEAR(clicks[i]->getTime(), base + first + i * 0.5, 1e-9)
                << c.start << " " << c.right << " " << c.announceAt << " " << i;
            // The late start's first click is the loop start's, low like every click inside the
            // loop that begins no bar.
            const bool high = c.start == 0.0 && (i == 0 || i == 4);
            EXPECT_EQ(clicks[i]->getData2(), high ? 100 : 80) << c.start << " " << c.right << " " << i;
        }
        EXPECT_EQ(audio->freeClicks().size(), clicks.size()) << c.start << " " << c.right;
        stopListening();
        base += 20.0;
    }
    ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
}

// The clicks are given on the "Timer" thread's ticks: from the start, through the passes of a
// cycle and over a locate while playing, nothing allocates, waits for a lock another thread
// holds or touches a file.
TEST_F(Metronome, GivingTheClicksOnTheTransportsTicksAllocatesNothing)
{
    using testing::RealtimeAllocationGuard;
    quietListener();
    listen();
    transport->setLocators(seconds(2.5), seconds(4.0));
    transport->setCycleOn(true);
    transport->locate(seconds(0.0));
    tickAt(now += 0.5);
    RealtimeAllocationGuard::reset();
    transport->start();
    size_t clicks = 0;
    const auto runRealtime = [&](int ticks) {
        for (int i = 0; i < ticks; i++)
            realtimeTickAt(now += 0.01);
        clicks += notes().size();
    };
    runRealtime(700);
    transport->locate(seconds(1.0));
    transport->start();
    runRealtime(200);
    // Two a second, less the lead times of the two starts.
    EXPECT_GT(clicks, 12u);
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
    EXPECT_EQ(RealtimeAllocationGuard::countLockWaits(), 0);
    EXPECT_EQ(RealtimeAllocationGuard::countFileAccesses(), 0);
    stopListening();
}

TEST_F(Metronome, ListeningFromALookAheadBeforeTheLoopEndClicksInsideTheLoop)
{
    // The same cycle, 60 BPM past it; the clicks asked for 3.7 s into the run, when the
    // look-ahead reaches past the loop end: the first click is the loop's 3 s beat at 4.5 s.
    IPtr<testing::TestTempoTrack> slowerPastTheLoop = IPtr<testing::TestTempoTrack>::adopt(
        new testing::TestTempoTrack({{0.0, 120.0, false}, {3840.0, 60.0, false}}));
    ASSERT_TRUE(transport->setTracks(slowerPastTheLoop.get(), signature.get()));
    listen();
    tell("Deactivate");
    transport->setLocators(seconds(2.5), seconds(4.0));
    transport->setCycleOn(true);
    runFrom(0.0, 2.0);
    now = 2.0;
    runUntil(5.7);
    ASSERT_TRUE(notes().empty());
    tell("Activate");
    runUntil(11.0);
    const auto clicks = notes();
    ASSERT_GE(clicks.size(), size_t(10));
    for (size_t i = 0; i < clicks.size(); i++) {
        EXPECT_NEAR(clicks[i]->getTime(), 6.5 + i * 0.5, 1e-9) << i;
        EXPECT_EQ(clicks[i]->getData2(), 80) << i;
    }
    transport->stop();
    runUntil(now + 0.05);
    transport->setCycleOn(false);
    ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
}

TEST_F(Metronome, CountsInTheSetBarsThenStartsTheTransportAtTheRecordPosition)
{
    const struct
    {
        int32_t option;
        int32_t numerator;
        int32_t clicks;
        double recordAt;
        // The first count-in click's beat in a bar of the count-in's signature.
        int32_t firstBeat;
    } cases[] = {{0, 4, 8, 8.0, 0}, {2, 3, 6, 8.0, 0}, {0, 4, 8, 9.0, 2}, {2, 3, 6, 9.0, 2}};
    for (const auto& c : cases) {
        TMetronomeSettings settings;
        settings.useSignatureOption = c.option;
        settings.signatureN = 3;
        settings.signatureD = 4;
        listen(settings);
        armCountInAt(c.recordAt);
        notes();
        EXPECT_EQ(tell("CountIn"), 1);
        EXPECT_EQ(metronome->getState(), TMetronome::kCountingIn);
        const double countInStart = transport->getCurrentPosition() + transport->getLatency() + 0.15;
        double startPosition = 0.0;
        double startTime = 0.0;
        double recordPosition = 0.0;
        ASSERT_TRUE(metronome->getCountIn(startPosition, startTime, recordPosition));
        EXPECT_DOUBLE_EQ(startTime, countInStart);
        EXPECT_DOUBLE_EQ(recordPosition, c.recordAt);
        EXPECT_DOUBLE_EQ(startPosition, c.recordAt - c.clicks * 0.5);
        runUntil(countInStart + c.clicks * 0.5 - transport->getLatency() + 0.02);
        EXPECT_NE(metronome->getState(), TMetronome::kCountingIn);
        EXPECT_DOUBLE_EQ(transport->getStartTime(), countInStart + c.clicks * 0.5);
        const auto clicks = notes();
        // The count-in clicks, then, once the transport runs, the recording's first beat click.
        ASSERT_GE(clicks.size(), size_t(c.clicks)) << c.option;
        for (size_t i = 0; i < size_t(c.clicks); i++) {
            EXPECT_NEAR(clicks[i]->getTime(), countInStart + i * 0.5, 1e-9) << i;
            EXPECT_EQ(clicks[i]->getData2(), (i + c.firstBeat) % c.numerator == 0 ? 100 : 80) << c.recordAt << " " << i;
        }
        tell("CountInStop");
        EXPECT_EQ(metronome->getState(), TMetronome::kIdle);
        transport->stop();
        runUntil(now + 0.05);
        tell("Deactivate");
        metronome->deactivate();
        notes();
    }
}

TEST_F(Metronome, TheRecordingsClicksFollowTheCountInOnItsGridWithoutAGapOrADouble)
{
    // Recording from a bar start and from within a bar: the count-in's clicks and the recording's
    // make one row of beats, accented on the bar starts of the project.
    const struct
    {
        double recordAt;
        int32_t firstBeat;
    } cases[] = {{8.0, 0}, {9.0, 2}};
    for (const auto& c : cases) {
        listen();
        const double countInStart = countInTowards(c.recordAt);
        runUntil(countInStart + 8 * 0.5 + 2.0);
        ASSERT_TRUE(transport->isPlaying());
        const auto clicks = notes();
        // The eight of the count-in, then the recording's beats up to a look-ahead past the run.
        ASSERT_GE(clicks.size(), size_t(12)) << c.recordAt;
        for (size_t i = 0; i < 12; i++) {
            EXPECT_NEAR(clicks[i]->getTime(), countInStart + i * 0.5, 1e-6) << c.recordAt << " " << i;
            EXPECT_EQ(clicks[i]->getData2(), (i + c.firstBeat) % 4 == 0 ? 100 : 80) << c.recordAt << " " << i;
        }
        endCountIn();
        tell("Deactivate");
        metronome->deactivate();
        notes();
    }
}

TEST_F(Metronome, ATempoChangeUnderTheCountInKeepsItsEndAndTheRecordingClicksTheNewTempo)
{
    listen();
    const double countInStart = countInTowards(8.0);
    runUntil(countInStart + 0.6);
    tempo->setFixedTempo(60.0f);
    tempo->changed();
    runUntil(countInStart + 4.0 + 3.0);
    ASSERT_TRUE(transport->isPlaying());
    EXPECT_DOUBLE_EQ(transport->getStartTime(), countInStart + 4.0);
    const auto clicks = notes();
    // The count-in as it was planned, then beats a second apart from the record start on.
    ASSERT_GE(clicks.size(), size_t(11));
    for (size_t i = 0; i < 11; i++) {
        const double expected = i < 8 ? countInStart + i * 0.5 : countInStart + 4.0 + (i - 8) * 1.0;
        EXPECT_NEAR(clicks[i]->getTime(), expected, 1e-6) << i;
        EXPECT_EQ(clicks[i]->getData2(), i % 4 == 0 ? 100 : 80) << i;
    }
    endCountIn();
}

TEST_F(Metronome, ALocateDuringTheCountInKeepsItsClicksAndRecordsFromTheNewPosition)
{
    listen();
    const double countInStart = countInTowards(8.0);
    runUntil(countInStart + 1.2);
    transport->locate(seconds(20.0));
    runUntil(now + 0.05);
    EXPECT_EQ(metronome->getState(), TMetronome::kCountingIn);
    runUntil(countInStart + 4.0 + 1.0);
    ASSERT_TRUE(transport->isPlaying());
    EXPECT_DOUBLE_EQ(transport->getStartTime(), countInStart + 4.0);
    const auto clicks = notes();
    // The eight count-in clicks, once each, then the beats from the record start at 20 s.
    ASSERT_GE(clicks.size(), size_t(10));
    for (size_t i = 0; i < 10; i++) {
        EXPECT_NEAR(clicks[i]->getTime(), countInStart + i * 0.5, 1e-6) << i;
        EXPECT_EQ(clicks[i]->getData2(), i % 4 == 0 ? 100 : 80) << i;
    }
    EXPECT_NEAR(transport->getPositionSeconds(), 20.0 + (now - (countInStart + 4.0)), 0.05);
    endCountIn();
}

TEST_F(Metronome, TheCountInsAudioClicksLieOnTheBeatsAtTheEngineRate)
{
    listen();
    const double countInStart = countInTowards(8.0);
    runUntil(countInStart + 4.0 - transport->getLatency() - 0.02);
    const auto clicks = audio->freeClicks();
    const double rate = transport->getSampleRate();
    ASSERT_GT(rate, 0.0);
    ASSERT_EQ(clicks.size(), size_t(8));
    for (size_t i = 0; i < clicks.size(); i++) {
        EXPECT_EQ(clicks[i].sample, std::llround(transport->systemToEngineTime(countInStart + i * 0.5) * rate)) << i;
        EXPECT_EQ(clicks[i].accent, i % 4 == 0) << i;
    }
    endCountIn();
}

TEST_F(Metronome, ACountInOnTheCountBaseClicksEachStepAndAccentsTheBarStarts)
{
    // Eighths in 4/4 at 120 BPM, by the signature at the record position and along the track.
    for (const int32_t option : {0, 1}) {
        TMetronomeSettings settings;
        settings.useSignatureOption = option;
        settings.useCountBase = true;
        settings.countBaseN = 1;
        settings.countBaseD = 8;
        listen(settings);
        const double countInStart = countInTowards(8.0);
        runUntil(countInStart + 4.0 - transport->getLatency() - 0.02);
        const auto clicks = notes();
        ASSERT_EQ(clicks.size(), size_t(16)) << option;
        for (size_t i = 0; i < clicks.size(); i++) {
            EXPECT_NEAR(clicks[i]->getTime(), countInStart + i * 0.25, 1e-6) << option << " " << i;
            EXPECT_EQ(clicks[i]->getData2(), i % 8 == 0 ? 100 : 80) << option << " " << i;
        }
        endCountIn();
        tell("Deactivate");
        metronome->deactivate();
        notes();
    }
}

TEST_F(Metronome, ACountInToARecordPositionBeforeTheProjectStartAccentsTheBarStarts)
{
    // A signature track that gives a place before the project start as negative ticks in bar 0.
    auto simple = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(4, 4));
    ASSERT_TRUE(transport->setTracks(tempo.get(), simple.get()));
    listen();
    metronome->setPrecountSwitch(true);
    // 600 ticks before the start: 1320 ticks into the bar before it, so the third click of the
    // count-in is the first after a bar start.
    const double recordAt = -600.0 * kSecondsPerTick;
    transport->locate(seconds(recordAt));
    now += 0.5;
    tickAt(now);
    notes();
    EXPECT_EQ(tell("CountIn"), 1);
    const double countInStart = transport->getCurrentPosition() + transport->getLatency() + 0.15;
    runUntil(countInStart + 8 * 0.5 - transport->getLatency() + 0.02);
    const auto clicks = notes();
    ASSERT_GE(clicks.size(), size_t(8));
    for (size_t i = 0; i < 8; i++) {
        EXPECT_NEAR(clicks[i]->getTime(), countInStart + i * 0.5, 1e-9) << i;
        EXPECT_EQ(clicks[i]->getData2(), i % 4 == 2 ? 100 : 80) << i;
    }
    tell("CountInStop");
    transport->stop();
    runUntil(now + 0.05);
    tell("Deactivate");
    metronome->deactivate();
    notes();
    ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
}

TEST_F(Metronome, ACountInAlongTheSignatureTrackBeforeTheProjectStartAccentsOnlyTheBarStarts)
{
    // The track gives a place before the start as negative ticks from a bar start after it: a
    // click 120 ticks before a bar start is in its beat 0, but it is no bar start.
    const struct
    {
        double recordTicks;
        // The first click on a bar start, every fourth after it; -1 for none.
        int32_t firstAccent;
    } cases[] = {{-600.0, -1}, {-480.0, 1}};
    auto simple = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(4, 4));
    ASSERT_TRUE(transport->setTracks(tempo.get(), simple.get()));
    for (const auto& c : cases) {
        TMetronomeSettings settings;
        settings.useSignatureOption = 1;
        listen(settings);
        armCountInAt(c.recordTicks * kSecondsPerTick);
        notes();
        EXPECT_EQ(tell("CountIn"), 1);
        const double countInStart = transport->getCurrentPosition() + transport->getLatency() + 0.15;
        runUntil(countInStart + 8 * 0.5 - transport->getLatency() + 0.02);
        const auto clicks = notes();
        ASSERT_GE(clicks.size(), size_t(8)) << c.recordTicks;
        for (int32_t i = 0; i < 8; i++) {
            EXPECT_NEAR(clicks[size_t(i)]->getTime(), countInStart + i * 0.5, 1e-9) << i;
            const bool accent = c.firstAccent >= 0 && i % 4 == c.firstAccent;
            EXPECT_EQ(clicks[size_t(i)]->getData2(), accent ? 100 : 80) << c.recordTicks << " " << i;
        }
        tell("CountInStop");
        transport->stop();
        runUntil(now + 0.05);
        tell("Deactivate");
        metronome->deactivate();
        notes();
    }
    ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
}

TEST_F(Metronome, ACountInSignatureOfNoBeatsAccentsItsFirstClick)
{
    TMetronomeSettings settings;
    settings.useSignatureOption = 2;
    settings.signatureN = 0;
    settings.signatureD = 4;
    listen(settings);
    armCountInAt(9.0);
    notes();
    EXPECT_EQ(tell("CountIn"), 1);
    const auto clicks = notes();
    ASSERT_FALSE(clicks.empty());
    EXPECT_EQ(clicks[0]->getData2(), 100);
    tell("CountInStop");
    transport->stop();
    runUntil(now + 0.05);
    tell("Deactivate");
    metronome->deactivate();
    notes();
}

// The state and the flags are read by another thread while the task and the GUI thread change
// them: every reading is one of the values written.
TEST_F(Metronome, StateAndFlagsReadOnAnotherThreadAreValuesWritten)
{
    std::atomic<bool> reading{true};
    std::atomic<int32_t> readings{0};
    std::atomic<int32_t> strange{0};
    std::thread reader([&] {
        const int16_t known = TMetronome::kWillRecord | TMetronome::kPastPunchOut | TMetronome::kRecordWithPreroll;
        while (reading.load() || readings.load() == 0) {
            const int32_t state = metronome->getState();
            const int16_t flags = metronome->getFlags();
            if ((state != TMetronome::kIdle && state != TMetronome::kClicking && state != TMetronome::kCountingIn &&
                 state != TMetronome::kCountInDone) ||
                (flags & ~known) != 0)
                strange++;
            readings++;
        }
    });
    IPtr<FMessage> withPreroll = IPtr<FMessage>::adopt(new FMessage("Record with Preroll"));
    for (int32_t round = 0; round < 3; round++) {
        listen();
        metronome->setPrecountSwitch(true);
        withPreroll->setInt("State", 1);
        metronome->notify(withPreroll.get());
        transport->locate(seconds(4.0));
        now += 0.5;
        tickAt(now);
        EXPECT_EQ(tell("CountIn"), 1);
        runUntil(now + 4.5);
        withPreroll->setInt("State", 0);
        metronome->notify(withPreroll.get());
        tell("CountInStop");
        stopListening();
        EXPECT_FALSE(metronome->isListening());
    }
    reading.store(false);
    reader.join();
    EXPECT_GT(readings.load(), 0);
    EXPECT_EQ(strange.load(), 0);
}

TEST_F(Metronome, TheCountInAndItsSettingsAreReadAsAWholeAfterAChangeUnderTheTaskLock)
{
    // The test's thread holds the transport's task lock, as the tick and the GUI thread do while
    // they change the count-in or the settings, and changes them; a read on another thread, as
    // the recording's, meanwhile waits for the lock and answers what the change made.
    listen();
    armCountInAt(8.0);
    using Values = std::vector<double>;
    const struct
    {
        const char* what;
        // Answers what the read is to answer after it.
        std::function<Values()> change;
        std::function<Values()> read;
    } cases[] = {
        {"count-in",
         [&] {
             tell("CountIn");
             return Values{1.0, 4.0, transport->getCurrentPosition() + transport->getLatency() + 0.15, 8.0};
         },
         [&] {
             double startPosition = 0.0;
             double startTime = 0.0;
             double recordPosition = 0.0;
             const bool counting = metronome->getCountIn(startPosition, startTime, recordPosition);
             return Values{counting ? 1.0 : 0.0, startPosition, startTime, recordPosition};
         }},
        {"settings",
         [&] {
             TMetronomeSettings settings;
             settings.precount = false;
             settings.precountBars = 4;
             settings.useSignatureOption = 2;
             metronome->setSettings(settings);
             return Values{0.0, 4.0, 2.0};
         },
         [&] {
             const TMetronomeSettings settings = metronome->getSettings();
             return Values{settings.precount ? 1.0 : 0.0, double(settings.precountBars),
                           double(settings.useSignatureOption)};
         }},
    };
    for (const auto& c : cases) {
        transport->lock();
        std::future<Values> read = std::async(std::launch::async, c.read);
        // Long enough for a read that does not wait to have answered.
        const bool answeredUnderTheLock = read.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready;
        const Values expected = c.change();
        transport->unlock();
        const Values answered = read.get();
        EXPECT_FALSE(answeredUnderTheLock) << c.what;
        ASSERT_EQ(answered.size(), expected.size()) << c.what;
        for (size_t i = 0; i < expected.size(); i++) {
            EXPECT_DOUBLE_EQ(answered[i], expected[i]) << c.what << " " << i;
        }
    }
    tell("CountInStop");
}

TEST_F(Metronome, StoppingTheCountInCancelsItsRecordStartUnlessTheRecordLockHoldsIt)
{
    for (const bool locked : {false, true}) {
        listen();
        armCountInAt(8.0);
        EXPECT_EQ(tell("CountIn"), 1);
        double startPosition = 0.0;
        double startTime = 0.0;
        double recordPosition = 0.0;
        ASSERT_TRUE(metronome->getCountIn(startPosition, startTime, recordPosition));
        runUntil(startTime + (recordPosition - startPosition) - transport->getLatency() + 0.02);
        ASSERT_NE(metronome->getState(), TMetronome::kCountingIn);
        // The next tick carries out the queued record start.
        runUntil(now + 0.02);
        ASSERT_TRUE(transport->isRecording());
        transport->setRecordLock(locked);
        EXPECT_EQ(tell("CountInStop"), 1);
        EXPECT_EQ(metronome->getState(), TMetronome::kIdle);
        runUntil(now + 0.02);
        EXPECT_EQ(transport->isRecording(), locked) << locked;
        transport->setRecordLock(false);
        transport->stopRecording();
        transport->stop();
        runUntil(now + 0.05);
        tell("Deactivate");
        metronome->deactivate();
        notes();
    }
}

TEST_F(Metronome, TheCountInPutsAnIdleEngineClockALookAheadBeforeTheFirstCountInClick)
{
    VstProcessTimer* clock = VstProcessTimer::getInstance();
    for (const bool armed : {false, true}) {
        clock->reset();
        clock->setSamplePosition(12345);
        if (armed)
            clock->setReference(100.0, 1.0);
        listen();
        armCountInAt(8.0);
        EXPECT_EQ(tell("CountIn"), 1);
        double startPosition = 0.0;
        double startTime = 0.0;
        double recordPosition = 0.0;
        ASSERT_TRUE(metronome->getCountIn(startPosition, startTime, recordPosition));
        const double lookAhead = transport->getLatency() + 0.15;
        // A clock that waits to start keeps the position the engine will play from.
        const int64_t expected =
            armed ? 12345 : std::llround((startPosition - lookAhead) * transport->getSampleRate());
        EXPECT_EQ(clock->getSamplePosition(), expected) << armed;
        tell("CountInStop");
        transport->stop();
        runUntil(now + 0.05);
        tell("Deactivate");
        metronome->deactivate();
        notes();
    }
    clock->reset();
    clock->setSamplePosition(0);
}

TEST_F(Metronome, ThePlayAndRecordSwitchesChooseWhenItClicks)
{
    TMetronomeSettings settings;
    settings.inPlay = false;
    settings.inRecord = true;
    listen(settings);
    runFrom(0.0, 2.0);
    now = 2.0;
    runUntil(3.0);
    EXPECT_TRUE(notes().empty());
    // The click on 2.0 s is handed out before the punch-in at 1.9 s starts recording: it
    // crosses the punch-in, so it is already one of the recording's.
    transport->setPunchInTime(seconds(1.9));
    transport->setPunchInOn(true);
    runUntil(3.88);
    EXPECT_FALSE(transport->isRecording());
    const auto clicks = notes();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_NEAR(clicks[0]->getTime(), 2.0 + 2.0, 1e-9);
    transport->setPunchInOn(false);
}

TEST_F(Metronome, WithTheClickSwitchOffOrWithoutListeningNothingClicks)
{
    listen();
    metronome->setClickSwitch(false);
    runFrom(0.0, 2.0);
    now = 2.0;
    runUntil(3.0);
    EXPECT_TRUE(notes().empty());
    metronome->setClickSwitch(true);
    tell("Deactivate");
    EXPECT_FALSE(metronome->isListening());
    runUntil(4.0);
    EXPECT_TRUE(notes().empty());
}

TEST_F(Metronome, ACountBaseOfNoLengthClicksOnTheBeat)
{
    TMetronomeSettings settings;
    settings.useCountBase = true;
    settings.countBaseN = 0;
    listen(settings);
    runFrom(0.0, 2.0);
    now = 2.0;
    runUntil(3.5);
    const auto clicks = notes();
    ASSERT_EQ(clicks.size(), 4u);
    for (size_t i = 0; i < clicks.size(); i++)
        EXPECT_NEAR(clicks[i]->getTime(), 2.0 + i * 0.5, 1e-9) << i;
}

TEST_F(Metronome, TheTransportDevicesSwitchesStartAndStopItsListening)
{
    IPtr<TransportDevice> device = IPtr<TransportDevice>::adopt(new TransportDevice());
    ASSERT_TRUE(device->activate());
    ASSERT_TRUE(metronome->activate());
    device->setMetronome(metronome.get());
    EXPECT_FALSE(metronome->isListening());
    device->getValue("metronomeOn")->editInt(1);
    EXPECT_TRUE(metronome->isListening());
    runFrom(0.0, 2.0);
    now = 2.0;
    runUntil(2.6);
    EXPECT_EQ(notes().size(), 2u);
    device->getValue("metronomeOn")->editInt(0);
    EXPECT_FALSE(metronome->isListening());
    device->getValue("precountOn")->editInt(1);
    EXPECT_TRUE(metronome->isListening());
    // The precount alone listens but gives no beat clicks.
    runUntil(3.6);
    EXPECT_TRUE(notes().empty());
    device->removeMetronome(metronome.get());
    device->deactivate();
}

TEST_F(Metronome, PrerollClicksComeBeforeTheLeftLocatorInsteadOfBeats)
{
    const struct
    {
        double from;
        std::vector<double> times;
        std::vector<bool> high;
    } cases[] = {{5.0, {7.0, 8.0, 9.0}, {false, false, true}}, {8.5, {9.0}, {true}}};
    double base = 2.0;
    for (const auto& c : cases) {
        TMetronomeSettings settings;
        settings.prerollClickMode = true;
        settings.useHighBeep = 2;
        listen(settings);
        transport->setLocators(seconds(10.0), seconds(20.0));
        runFrom(c.from, base);
        now = base;
        runUntil(base + 10.5 - c.from);
        const auto clicks = notes();
        ASSERT_EQ(clicks.size(), c.times.size()) << c.from;
        const auto audioClicks = audio->playClicks();
        ASSERT_EQ(audioClicks.size(), c.times.size());
        for (size_t i = 0; i < clicks.size(); i++) {
            EXPECT_NEAR(clicks[i]->getTime(), base + c.times[i] - c.from, 1e-9) << i;
            EXPECT_EQ(clicks[i]->getData2(), c.high[i] ? 100 : 80) << i;
            EXPECT_EQ(audioClicks[i].sample, std::llround(c.times[i] * transport->getSampleRate()));
            EXPECT_EQ(audioClicks[i].accent, c.high[i]);
        }
        transport->stop();
        runUntil(now + 0.05);
        tell("Deactivate");
        metronome->deactivate();
        audio->stop();
        base += 20.0;
    }
}

TEST_F(Metronome, PrerollClicksCountAsRecordingClicksWhileRecordWithPrerollIsPending)
{
    IPtr<FMessage> pending = IPtr<FMessage>::adopt(new FMessage("Record with Preroll"));
    pending->setInt("State", 1);
    for (const bool withPreroll : {false, true}) {
        SCOPED_TRACE(withPreroll);
        TMetronomeSettings settings;
        settings.prerollClickMode = true;
        settings.inPlay = false;
        settings.inRecord = true;
        listen(settings);
        transport->setLocators(seconds(10.0), seconds(20.0));
        const double base = withPreroll ? 40.0 : 2.0;
        runFrom(5.0, base);
        if (withPreroll)
            metronome->notify(pending.get());
        now = base;
        runUntil(base + 5.5);
        EXPECT_EQ(notes().size(), withPreroll ? 3u : 0u);
        transport->stop();
        runUntil(now + 0.05);
        tell("Deactivate");
        metronome->deactivate();
        audio->stop();
    }
}

TEST_F(Metronome, AnswersWhetherThePrecountIsShownActive)
{
    TMetronomeSettings settings;
    listen(settings);
    EXPECT_EQ(tell("IsPrecountActive"), 1);
    settings.precount = false;
    metronome->setSettings(settings);
    EXPECT_EQ(tell("IsPrecountActive"), -1);
    EXPECT_EQ(tell("Unknown"), 0);
}

TEST_F(Metronome, RecordWithPrerollCountsThePrerollInAndForgetsItAtALocate)
{
    IPtr<FMessage> on = IPtr<FMessage>::adopt(new FMessage("Record with Preroll"));
    on->setInt("State", 1);
    IPtr<FMessage> off = IPtr<FMessage>::adopt(new FMessage("Record with Preroll"));
    off->setInt("State", 0);
    listen();
    metronome->setClickSwitch(false);
    metronome->setPrecountSwitch(true);
    EXPECT_EQ(metronome->notify(on.get()), 0);
    EXPECT_NE(metronome->getFlags() & TMetronome::kRecordWithPreroll, 0);
    metronome->notify(off.get());
    EXPECT_EQ(metronome->getFlags() & TMetronome::kRecordWithPreroll, 0);
    // A locate while stopped forgets it.
    metronome->notify(on.get());
    transport->locate(seconds(0.0));
    tickAt(1.0);
    EXPECT_EQ(metronome->getFlags() & TMetronome::kRecordWithPreroll, 0);
    // Running with it: the click switch is off, the precount switch counts the pre-roll in.
    runFrom(0.0, 2.0);
    metronome->notify(on.get());
    now = 2.0;
    runUntil(3.0);
    EXPECT_GE(notes().size(), 2u);
    metronome->notify(off.get());
    runUntil(4.0);
    EXPECT_TRUE(notes().empty());
}

// With the global transport device started; the fixture's tear-down lets it go.
struct MetronomeOnDevice : Metronome
{
    void SetUp() override
    {
        Metronome::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(TransportDevice::startUp());
        device = TransportDevice::instance();
    }

    // Listens for clicks in record only, with a second of pre-roll when asked, starts a recording
    // half a second after a locate to two seconds on the standing transport, and runs the time:
    // the recording's start, and the clicks heard (at least one).
    void recordFromStandstill(bool preRoll, double runFor, double& start, std::vector<IPtr<PMidiEvent>>& clicks)
    {
        TMetronomeSettings settings;
        settings.inPlay = false;
        settings.inRecord = true;
        listen(settings);
        if (preRoll) {
            device->setPreRoll(1.0);
            device->setPreRollOn(true);
        }
        device->locateSeconds(2.0);
        now += 0.5;
        tickAt(now);
        device->getValue("record")->editInt(1);
        runUntil(now + runFor);
        ASSERT_TRUE(transport->isRecording());
        start = transport->getStartTime();
        clicks = notes();
        ASSERT_GE(clicks.size(), 1u);
    }

    TransportDevice* device = nullptr;
};

TEST_F(MetronomeOnDevice, ThePrerollRecordStartMakesTheCrossingClickARecordingOne)
{
    TMetronomeSettings settings;
    settings.inPlay = false;
    settings.inRecord = true;
    listen(settings);
    IPtr<FMessage> on = IPtr<FMessage>::adopt(new FMessage("Record with Preroll"));
    on->setInt("State", 1);
    runFrom(0.0, 2.0);
    metronome->notify(on.get());
    now = 2.0;
    runUntil(3.0);
    EXPECT_TRUE(notes().empty());
    // Without a pre-roll length the record start is not looked at.
    transport->recordAt(seconds(1.9));
    runUntil(3.5);
    EXPECT_TRUE(notes().empty());
    device->setPreRoll(1.0);
    runUntil(3.88);
    EXPECT_FALSE(transport->isRecording());
    const auto clicks = notes();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_NEAR(clicks[0]->getTime(), 2.0 + 2.0, 1e-9);
}

TEST_F(MetronomeOnDevice, PastThePunchOutWithPostRollThePlaybackClicksResume)
{
    TMetronomeSettings settings;
    settings.inPlay = true;
    settings.inRecord = false;
    listen(settings);
    device->setPostRoll(1.0);
    device->setPostRollOn(true);
    transport->setPunchOutTime(seconds(2.9));
    transport->setPunchOutOn(true);
    transport->recordAt(seconds(0.1));
    runFrom(0.0, 2.0);
    now = 2.0;
    runUntil(4.7);
    ASSERT_TRUE(transport->isRecording());
    const auto clicks = notes();
    // The click at 0 s, handed out before recording, and the one at 3 s, which crosses the
    // punch-out.
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_NEAR(clicks[0]->getTime(), 2.0, 1e-9);
    EXPECT_NEAR(clicks[1]->getTime(), 2.0 + 3.0, 1e-9);
    EXPECT_NE(metronome->getFlags() & TMetronome::kPastPunchOut, 0);
    transport->setPunchOutOn(false);
}

// The task reads the rolls the transport device published on the GUI thread, at an edit or at
// its idle, never the device's values: a length or switch set without an edit notice reaches the
// clicks at the device's next idle.
TEST_F(Metronome, TheClicksFollowTheRollsTheTransportDevicePublished)
{
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* device = TransportDevice::instance();
    auto* preRoll = static_cast<TTimeValue*>(device->getValue("preRoll"));
    auto* postRoll = static_cast<TTimeValue*>(device->getValue("postRoll"));
    UValue* usePostRoll = device->getValue("usePostRoll");
    ASSERT_TRUE(preRoll && postRoll && usePostRoll);
    IPtr<FMessage> idle = IPtr<FMessage>::adopt(new FMessage("Idle"));
    IPtr<FMessage> withPreroll = IPtr<FMessage>::adopt(new FMessage("Record with Preroll"));
    withPreroll->setInt("State", 1);
    double base = 2.0;
    for (const bool published : {false, true}) {
        SCOPED_TRACE(published ? "published" : "not yet published");
        // The pre-roll record start at 1.9 s makes the click at 2 s a recording one.
        TMetronomeSettings settings;
        settings.inPlay = false;
        settings.inRecord = true;
        listen(settings);
        preRoll->setTime(seconds(1.0));
        if (published)
            device->notify(idle.get());
        runFrom(0.0, base);
        metronome->notify(withPreroll.get());
        now = base;
        transport->recordAt(seconds(1.9));
        runUntil(base + 1.88);
        ASSERT_FALSE(transport->isRecording());
        const auto recordClicks = notes();
        ASSERT_EQ(recordClicks.size(), published ? 1u : 0u);
        if (published) {
            EXPECT_NEAR(recordClicks[0]->getTime(), base + 2.0, 1e-9);
        }
        stopListening();
        preRoll->setTime(seconds(0.0));
        device->notify(idle.get());
        base = now + 1.0;
        // Past the punch-out at 2.9 s with post-roll the playback clicks resume at 3 s.
        settings.inPlay = true;
        settings.inRecord = false;
        listen(settings);
        postRoll->setTime(seconds(1.0));
        usePostRoll->setInt(1);
        if (published)
            device->notify(idle.get());
        transport->setPunchOutTime(seconds(2.9));
        transport->setPunchOutOn(true);
        transport->recordAt(seconds(0.1));
        runFrom(0.0, base);
        now = base;
        runUntil(base + 2.7);
        ASSERT_TRUE(transport->isRecording());
        const auto playClicks = notes();
        ASSERT_EQ(playClicks.size(), published ? 2u : 1u);
        EXPECT_NEAR(playClicks[0]->getTime(), base, 1e-9);
        if (published) {
            EXPECT_NEAR(playClicks[1]->getTime(), base + 3.0, 1e-9);
        }
        transport->setPunchOutOn(false);
        stopListening();
        postRoll->setTime(seconds(0.0));
        usePostRoll->setInt(0);
        device->notify(idle.get());
        base = now + 1.0;
    }
    TransportDevice::shutDown();
}

// The rolls go with the device: a metronome the device forgot, or one the device went away
// under, has no pre-roll, so the pre-roll record start at 1.9 s makes no click a recording one.
TEST_F(Metronome, WithoutTheTransportDeviceTheMetronomeHasNoRolls)
{
    IPtr<FMessage> withPreroll = IPtr<FMessage>::adopt(new FMessage("Record with Preroll"));
    withPreroll->setInt("State", 1);
    TMetronomeSettings settings;
    settings.inPlay = false;
    settings.inRecord = true;
    double base = 2.0;
    for (const bool forgotten : {true, false}) {
        SCOPED_TRACE(forgotten ? "forgotten, then the device went" : "the device went");
        ASSERT_TRUE(TransportDevice::startUp());
        listen(settings);
        TransportDevice::instance()->setPreRoll(1.0);
        if (forgotten) {
            metronome->deactivate();
            TransportDevice::shutDown();
            listen(settings);
        } else {
            TransportDevice::shutDown();
        }
        runFrom(0.0, base);
        metronome->notify(withPreroll.get());
        now = base;
        transport->recordAt(seconds(1.9));
        runUntil(base + 1.88);
        ASSERT_FALSE(transport->isRecording());
        EXPECT_TRUE(notes().empty());
        stopListening();
        base = now + 1.0;
    }
}

// The device made again after a shut-down takes the metronome that stayed active: its click
// switch reaches it without the metronome being activated again.
TEST_F(Metronome, AnActiveMetronomeFollowsTheTransportDeviceStartedAgain)
{
    ASSERT_TRUE(TransportDevice::startUp());
    listen();
    TransportDevice::shutDown();
    ASSERT_TRUE(metronome->isActive());
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* device = TransportDevice::instance();
    for (const int32_t on : {1, 0, 1}) {
        ASSERT_TRUE(device->setValueByTag(TransportDevice::kMetronomeOn, on));
        EXPECT_EQ(metronome->isListening(), on != 0) << on;
    }
}

TEST_F(Metronome, TheSignatureTrackCountInFollowsTheBarsBeforeTheRecordPosition)
{
    // 3/4 for bars 0 and 1, 4/4 from bar 2 (tick 2880); recording from bar 3 (tick 4800, 5 s).
    IPtr<testing::TestSignatureTrack> changing = IPtr<testing::TestSignatureTrack>::adopt(
        new testing::TestSignatureTrack({{0, 3, 4}, {2, 4, 4}}));
    ASSERT_TRUE(transport->setTracks(tempo.get(), changing.get()));
    TMetronomeSettings settings;
    settings.useSignatureOption = 1;
    listen(settings);
    armCountInAt(5.0);
    notes();
    EXPECT_EQ(tell("CountIn"), 1);
    const double countInStart = transport->getCurrentPosition() + transport->getLatency() + 0.15;
    double startPosition = 0.0;
    double startTime = 0.0;
    double recordPosition = 0.0;
    ASSERT_TRUE(metronome->getCountIn(startPosition, startTime, recordPosition));
    // Bar 1 starts at tick 1440: 1.5 s. The count-in lasts 3.5 s: three beats, then four.
    EXPECT_DOUBLE_EQ(startPosition, 1.5);
    runUntil(countInStart + 3.5 - transport->getLatency() + 0.02);
    EXPECT_DOUBLE_EQ(transport->getStartTime(), countInStart + 3.5);
    const auto clicks = notes();
    ASSERT_GE(clicks.size(), 7u);
    for (size_t i = 0; i < 7; i++) {
        EXPECT_NEAR(clicks[i]->getTime(), countInStart + i * 0.5, 1e-9) << i;
        EXPECT_EQ(clicks[i]->getData2(), i == 0 || i == 3 ? 100 : 80) << i;
    }
}

TEST_F(MetronomeOnDevice, RecordWithThePrecountOnCountsInTowardsTheRecordStartsBar)
{
    ASSERT_TRUE(metronome->activate());
    device->getValue("precountOn")->editInt(1);
    ASSERT_TRUE(metronome->isListening());
    device->locateSeconds(8.3);
    now += 0.5;
    tickAt(now);
    notes();
    device->getValue("record")->editInt(1);
    EXPECT_TRUE(device->isCountingIn());
    EXPECT_EQ(metronome->getState(), TMetronome::kCountingIn);
    // The record start's bar begins at 8 s (4/4 at 120 BPM: bars of 2 s).
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 8.0);
    double startPosition = 0.0;
    double startTime = 0.0;
    double recordPosition = 0.0;
    ASSERT_TRUE(metronome->getCountIn(startPosition, startTime, recordPosition));
    EXPECT_DOUBLE_EQ(recordPosition, 8.0);
    EXPECT_DOUBLE_EQ(startPosition, 4.0);
    runUntil(startTime + 4.0 - transport->getLatency() + 0.02);
    EXPECT_DOUBLE_EQ(transport->getStartTime(), startTime + 4.0);
    EXPECT_GE(notes().size(), 8u);
}

TEST_F(MetronomeOnDevice, StopDuringTheCountInEndsItAndRecordWithoutPrecountTellsThePreroll)
{
    ASSERT_TRUE(metronome->activate());
    device->getValue("precountOn")->editInt(1);
    device->locateSeconds(2.0);
    now += 0.5;
    tickAt(now);
    device->getValue("record")->editInt(1);
    ASSERT_TRUE(device->isCountingIn());
    device->getValue("stop")->editInt(1);
    EXPECT_FALSE(device->isCountingIn());
    EXPECT_EQ(metronome->getState(), TMetronome::kIdle);
    EXPECT_EQ(device->getValue("record")->getInt(), 0);
    // With pre-roll the count-in is not used: the metronome hears of the pre-roll instead.
    device->setPreRoll(1.0);
    device->setPreRollOn(true);
    device->getValue("record")->editInt(1);
    EXPECT_FALSE(device->isCountingIn());
    EXPECT_NE(metronome->getFlags() & TMetronome::kRecordWithPreroll, 0);
}

TEST_F(MetronomeOnDevice, RecordFromAStandingTransportClicksTheRecordStartAsARecordingClick)
{
    double start = 0.0;
    std::vector<IPtr<PMidiEvent>> clicks;
    ASSERT_NO_FATAL_FAILURE(recordFromStandstill(false, 1.0, start, clicks));
    EXPECT_NEAR(clicks[0]->getTime(), start, 1e-9) << "the click on the record start";
    EXPECT_EQ(clicks[0]->getData2(), 100) << "bar 2 begins there";
}

TEST_F(MetronomeOnDevice, SwitchingPreRollOnSwitchesThePrecountOffForTheMetronomeToo)
{
    ASSERT_TRUE(metronome->activate());
    ASSERT_EQ(device->getValue("metronomeOn")->getInt(), 0);
    device->getValue("precountOn")->editInt(1);
    ASSERT_TRUE(metronome->isListening());
    device->setPreRoll(1.0);
    device->setPreRollOn(true);
    EXPECT_EQ(device->getValue("precountOn")->getInt(), 0) << "pre-roll and count-in exclude each other";
    EXPECT_FALSE(metronome->isListening()) << "neither the click nor the precount is on";
}

TEST_F(MetronomeOnDevice, RecordWithPreRollClicksTheRecordStartAsARecordingClick)
{
    double start = 0.0;
    std::vector<IPtr<PMidiEvent>> clicks;
    ASSERT_NO_FATAL_FAILURE(recordFromStandstill(true, 2.0, start, clicks));
    EXPECT_NEAR(clicks[0]->getTime(), start + 1.0, 1e-9) << "the click on the record start, the pre-roll after the start";
}

// The metronome's stored settings, removed before and after each case.
struct StoredMetronome : Metronome
{
    void SetUp() override
    {
        FDefaultPool::instance().removeSection("Metronome", 0);
        Metronome::SetUp();
    }
    void TearDown() override
    {
        Metronome::TearDown();
        FDefaultPool::instance().removeSection("Metronome", 0);
    }
    FDefaults* stored() { return PStudio::getDeviceSettings("Metronome", true); }
};

TEST_F(StoredMetronome, ActivationReadsTheStoredSettingsHoldingThemToTheirRanges)
{
    const struct
    {
        const char* key;
        int32_t stored;
        int32_t TMetronomeSettings::*member;
        int32_t expected;
    } cases[] = {
        {"Channel", 3, &TMetronomeSettings::channel, 3},
        {"Channel", 40, &TMetronomeSettings::channel, 15},
        {"HighNote", 70, &TMetronomeSettings::highNote, 70},
        {"PrecountBars", 0, &TMetronomeSettings::precountBars, 1},
        {"PrecountBars", 99, &TMetronomeSettings::precountBars, 16},
        {"CountBaseD", 0, &TMetronomeSettings::countBaseD, 1},
        {"prerollClicks", -4, &TMetronomeSettings::prerollClicks, 1},
        {"BeepVolume", 40000, &TMetronomeSettings::beepVolume, 32767},
    };
    for (const auto& c : cases) {
        stored()->setInt(c.key, c.stored);
        ASSERT_TRUE(metronome->activate());
        EXPECT_EQ(metronome->getSettings().*c.member, c.expected) << c.key << " " << c.stored;
        metronome->deactivate();
    }
    stored()->setInt("InPlay", 0);
    stored()->setFloat("prerollInterval", 0.0);
    stored()->setString("HighSound", u"/sounds/high.wav");
    ASSERT_TRUE(metronome->activate());
    EXPECT_FALSE(metronome->getSettings().inPlay);
    EXPECT_EQ(metronome->getDeviceValue("tickInPlayback")->getInt(), 0);
    EXPECT_DOUBLE_EQ(metronome->getSettings().prerollInterval, 0.1);
    EXPECT_EQ(std::string(metronome->getSettings().highSound.text8()), "/sounds/high.wav");
}

TEST_F(StoredMetronome, StoredChannelAndNoteReachTheClicks)
{
    stored()->setInt("Channel", 2);
    stored()->setInt("HighNote", 76);
    stored()->setInt("LowNote", 77);
    ASSERT_TRUE(metronome->activate());
    metronome->setClickSwitch(true);
    tell("Activate");
    runFrom(0.0, 2.0);
    now = 2.0;
    runUntil(3.0);
    const auto clicks = notes();
    ASSERT_GE(clicks.size(), size_t(2));
    EXPECT_EQ(clicks[0]->getStatus(), 0x92);
    EXPECT_EQ(clicks[0]->getData1(), 76);
    EXPECT_EQ(clicks[1]->getData1(), 77);
}

TEST_F(StoredMetronome, TheAudioClickGetsTheStoredPitchesLevelsAndSoundChoice)
{
    stored()->setInt("BeepVolume", 32767);
    stored()->setInt("BeepVolumeHi", 0);
    stored()->setInt("BeepPitchLo", 0);
    stored()->setInt("BeepPitchHi", 32767);
    stored()->setInt("HighSoundVolume", 32767);
    stored()->setInt("CustomClick", 1);
    ASSERT_TRUE(metronome->activate());
    // The top of the fader is +6 dB: the beep reaches full scale.
    EXPECT_FLOAT_EQ(audio->getNormalLevel(), 2.0f);
    EXPECT_FLOAT_EQ(audio->getAccentLevel(), 0.0f);
    EXPECT_NEAR(audio->getNormalFrequency(), 250.0, 1e-6);
    EXPECT_NEAR(audio->getAccentFrequency(), 2000.0, 1e-6);
    EXPECT_FLOAT_EQ(audio->getAccentSampleGain(), 1.0f);
    EXPECT_NEAR(audio->getNormalSampleGain(), 16383.0 / 32767.0, 1e-6);
    EXPECT_TRUE(audio->getUseSamples());
}

// A beep with nothing stored sits at fader position 16383 (about -8.3 dB); a stored volume past
// the fader's top is held there.
TEST_F(StoredMetronome, TheBeepsSoundAtTheDefaultFaderPositionAndAtMostAtItsTop)
{
    stored()->setInt("BeepVolumeHi", 40000);
    ASSERT_TRUE(metronome->activate());
    EXPECT_NEAR(audio->getNormalLevel(), 16383.0 * 16383.0 * 1.43167471e-9, 1e-6);
    EXPECT_FLOAT_EQ(audio->getAccentLevel(), 2.0f);
}

TEST_F(StoredMetronome, TheClickLevelScalesTheStoredVelocitiesAndVolumes)
{
    stored()->setInt("HighVelocity", 100);
    stored()->setInt("LowVelocity", 80);
    stored()->setInt("BeepVolume", 32767);
    ASSERT_TRUE(metronome->activate());
    UValue* level = metronome->getDeviceValue("clickLevel");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getInt(), 127);
    EXPECT_EQ(metronome->getValueByTag(TMetronome::kClickLevelTag), level);
    level->editInt(64);
    EXPECT_EQ(metronome->getSettings().highVelocity, 50);
    EXPECT_EQ(metronome->getSettings().lowVelocity, 40);
    EXPECT_NEAR(audio->getNormalLevel(), VstAudioClick::levelOf(float(64.0 / 127.0)), 1e-6);
    // Scaled again from what is stored, not from the scaled velocity.
    level->editInt(127);
    EXPECT_EQ(metronome->getSettings().highVelocity, 100);
}

TEST_F(StoredMetronome, TheTickSwitchesStoreThePlayAndRecordSettings)
{
    ASSERT_TRUE(metronome->activate());
    const struct
    {
        const char* value;
        const char* key;
        bool TMetronomeSettings::*member;
    } cases[] = {{"tickInRecord", "InRecord", &TMetronomeSettings::inRecord},
                 {"tickInPlayback", "InPlay", &TMetronomeSettings::inPlay}};
    for (const auto& c : cases) {
        UValue* value = metronome->getDeviceValue(c.value);
        ASSERT_NE(value, nullptr) << c.value;
        value->editInt(0);
        EXPECT_FALSE(metronome->getSettings().*c.member) << c.value;
        int32_t storedValue = -1;
        ASSERT_TRUE(stored()->getIntChecked(c.key, storedValue)) << c.key;
        EXPECT_EQ(storedValue, 0);
        value->editInt(1);
        EXPECT_TRUE(metronome->getSettings().*c.member) << c.value;
    }
    EXPECT_EQ(metronome->getDeviceValue("clickLevl"), nullptr);
}

TEST_F(StoredMetronome, ActivationConnectsTheOutputToTheStoredPortAndOnlyThatIsUndone)
{
    IPtr<PMidiDevice> device = IPtr<PMidiDevice>::adopt(new PMidiDevice("Synth"));
    PMidiLoopback synthLoopback;
    auto* port = new PMidiInput(device.get(), "Synth In", &synthLoopback);
    ASSERT_TRUE(device->addInput(port, true));
    stored()->setString8("OutputDevice", "Synth");
    stored()->setString8("OutputPort", "Synth In");
    PPort* output = metronome->getOutput(0);
    ASSERT_TRUE(metronome->activate());
    EXPECT_TRUE(output->isConnectedTo(port));
    // The test's own connection stays at deactivation.
    EXPECT_TRUE(output->isConnectedTo(destination.get()));
    metronome->deactivate();
    EXPECT_FALSE(output->isConnectedTo(port));
    EXPECT_TRUE(output->isConnectedTo(destination.get()));
    // A name no port answers to connects nothing.
    stored()->setString8("OutputPort", "Nothing");
    ASSERT_TRUE(metronome->activate());
    EXPECT_FALSE(output->isConnectedTo(port));
    metronome->deactivate();
    port->setReceiver(nullptr);
}

TEST_F(Metronome, ANewTempoPlacesTheGridAgainAtTheTransportPosition)
{
    // The same track announcing its change, and another track in its place.
    double base = 2.0;
    for (const bool sameTrack : {true, false}) {
        IPtr<TSingleTempoTrack> slower = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(60.0f));
        listen();
        runFrom(0.0, base);
        now = base;
        runUntil(base + 1.0);
        ASSERT_FALSE(notes().empty());
        if (sameTrack) {
            tempo->setFixedTempo(60.0f);
            tempo->changed();
        } else {
            ASSERT_TRUE(transport->setTracks(slower.get(), signature.get()));
        }
        runUntil(base + 6.0);
        // At 60 BPM from the project start (a whole clock second) the beats fall on whole seconds.
        const auto clicks = notes();
        ASSERT_GE(clicks.size(), size_t(4)) << sameTrack;
        for (size_t i = 0; i < clicks.size(); i++) {
            const double time = clicks[i]->getTime();
            EXPECT_NEAR(time, std::round(time), 1e-9) << sameTrack << " " << i;
            if (i > 0) {
                EXPECT_NEAR(time - clicks[i - 1]->getTime(), 1.0, 1e-9) << sameTrack << " " << i;
            }
        }
        // The clicks up to a look-ahead past the change were given before it.
        EXPECT_NEAR(clicks[0]->getTime(), base + 2.0, 1e-9) << sameTrack;
        transport->stop();
        runUntil(now + 0.05);
        tell("Deactivate");
        metronome->deactivate();
        notes();
        audio->stop();
        tempo->setFixedTempo(120.0f);
        ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
        base += 10.0;
    }
}

// The metronome clicking along the active project's own tempo and signature tracks: 120 BPM in
// 4/4 from the project start, a whole clock second.
struct ProjectMetronome : Metronome
{
    void SetUp() override
    {
        Metronome::SetUp();
        MProject::setInstance(list.get());
        root->setRoot(root.get());
        ASSERT_TRUE(list->addRoot(root.get()));
        ASSERT_TRUE(list->setActiveRoot(root.get()));
        ASSERT_EQ(static_cast<void*>(transport->getTempoTrack()),
                  static_cast<void*>(static_cast<ITempoTrack*>(root->getTempoTrackEvent())));
        listen();
        runFrom(0.0, 2.0);
        now = 2.0;
        runUntil(3.0);
        ASSERT_FALSE(notes().empty());
    }
    void TearDown() override
    {
        stopListening();
        list->removeRoot(root.get());
        MProject::setInstance(previous);
        transport->setTracks(tempo.get(), signature.get());
        Metronome::TearDown();
    }
    // Delivers the project's change and lets the clicks given before it go by.
    void deliver()
    {
        root->deliverChanges();
        runUntil(now + 1.0);
        notes();
    }

    MProject* previous = MProject::getInstance();
    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
};

TEST_F(ProjectMetronome, ATempoEditAndItsUndoPlaceTheGridAgain)
{
    // From the project start (a whole clock second at 60 BPM, half of one at 120) the beats fall
    // on the grid of the tempo in force.
    const auto expectBeatsEvery = [&](double interval, double until) {
        runUntil(until);
        const auto clicks = notes();
        ASSERT_GE(clicks.size(), size_t(3)) << interval;
        for (size_t i = 0; i < clicks.size(); i++) {
            const double beats = (clicks[i]->getTime() - 2.0) / interval;
            EXPECT_NEAR(beats, std::round(beats), 1e-9) << interval << " " << i;
            if (i > 0) {
                EXPECT_NEAR(clicks[i]->getTime() - clicks[i - 1]->getTime(), interval, 1e-9) << interval << " " << i;
            }
        }
    };
    ASSERT_TRUE(root->getTempoTrackEvent()->setTempoAt(0.0, 60.0f, MTempoEvent::kJump));
    deliver();
    expectBeatsEvery(1.0, now + 4.0);
    ASSERT_TRUE(root->getActionProcessor()->undo());
    deliver();
    expectBeatsEvery(0.5, now + 3.0);
}

TEST_F(ProjectMetronome, ASignatureEditAndItsUndoAccentTheNewBars)
{
    // At 120 BPM the accents come on the bars' first beats.
    const auto expectBarsOf = [&](int32_t beats, double until) {
        runUntil(until);
        const auto clicks = notes();
        ASSERT_GE(clicks.size(), size_t(6)) << beats;
        for (size_t i = 0; i < clicks.size(); i++) {
            const int64_t beat = std::llround((clicks[i]->getTime() - 2.0) / 0.5);
            EXPECT_EQ(clicks[i]->getData2(), beat % beats == 0 ? 100 : 80) << beats << " " << i;
        }
    };
    root->getSignatureTrackEvent()->setSignature(0.0, 3, 4);
    deliver();
    expectBarsOf(3, now + 4.0);
    ASSERT_TRUE(root->getActionProcessor()->undo());
    deliver();
    expectBarsOf(4, now + 4.0);
}

TEST_F(Metronome, ATempoChangeAnnouncedOnTheGuiThreadPlacesTheGridOnlyInTheTask)
{
    // The test's thread ticks the transport as the timer thread would; the change is announced
    // on another, as the tempo track's editor announces it. The clicks are placed again by the
    // task alone, so nothing the task reads is written beside it.
    IPtr<WatchingSignatureTrack> watched = IPtr<WatchingSignatureTrack>::adopt(new WatchingSignatureTrack());
    ASSERT_TRUE(transport->setTracks(tempo.get(), watched.get()));
    listen();
    runFrom(0.0, 2.0);
    now = 2.0;
    runUntil(3.0);
    ASSERT_FALSE(notes().empty());
    tempo->setFixedTempo(60.0f);
    std::thread gui([&] {
        watched->watch(std::this_thread::get_id());
        tempo->changed();
    });
    gui.join();
    EXPECT_EQ(watched->lookupsOnTheWatchedThread(), 0);
    runUntil(8.0);
    const auto clicks = notes();
    ASSERT_GE(clicks.size(), size_t(4));
    EXPECT_NEAR(clicks[0]->getTime(), 4.0, 1e-9);
    for (size_t i = 1; i < clicks.size(); i++) {
        EXPECT_NEAR(clicks[i]->getTime() - clicks[i - 1]->getTime(), 1.0, 1e-9) << i;
    }
    ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
    tempo->setFixedTempo(120.0f);
}

TEST_F(Metronome, ATrackAnnouncingAChangeBetweenEveryTickLosesAndDoublesNoClick)
{
    // Each change places the grid again after the clicks given so far, a look-ahead on and inside
    // the loop while cycling: the same beats come on, and the loop start's click once per pass.
    // Without a cycle, and cycling from 2.5 s to a right locator on the beat grid and off it.
    for (const double right : {0.0, 4.0, 3.8}) {
        listen();
        if (right > 0.0) {
            transport->setLocators(seconds(2.5), seconds(right));
            transport->setCycleOn(true);
        }
        const double base = now + 2.0;
        runFrom(0.0, base);
        now = base;
        while (now < base + 7.0) {
            now += 0.01;
            tickAt(now);
            signature->changed();
        }
        expectCycleClicks(notes(), base, right > 0.0 ? right : 100.0, 0.0, 6.5);
        stopListening();
    }
}

TEST_F(Metronome, PlacingTheGridALookAheadBeforeTheLoopEndGivesTheLoopStartsClick)
{
    // Cycling from 2.5 s to a right locator on the beat grid and off it. 3.4 s into the run, when
    // the look-ahead reaches a hair short of the loop end, a track announces a change or the
    // listening starts: the next click is the loop start's, low, where the loop end plays.
    enum class Placed
    {
        kByAChange,
        kByTheActivation
    };
    const struct
    {
        double right;
        Placed by;
    } cases[] = {{4.0, Placed::kByAChange}, {4.0, Placed::kByTheActivation},
                 {3.8, Placed::kByAChange}, {3.8, Placed::kByTheActivation}};
    for (const auto& c : cases) {
        listen();
        if (c.by == Placed::kByTheActivation)
            tell("Deactivate");
        transport->setLocators(seconds(2.5), seconds(c.right));
        transport->setCycleOn(true);
        const double base = now + 2.0;
        runFrom(0.0, base);
        now = base;
        runUntil(base + 3.4);
        if (c.by == Placed::kByAChange)
            signature->changed();
        else
            tell("Activate");
        runUntil(base + 9.0);
        // Listening from then on, the first click is the loop start's.
        expectCycleClicks(notes(), base, c.right, c.by == Placed::kByTheActivation ? 3.6 : 0.0, 8.5);
        stopListening();
    }
}

TEST_F(Metronome, AStartJustBeforeTheLoopEndClicksTheLoopStartFirst)
{
    // Cycling over bars 1 to 3 (2 s to 6 s at 120 BPM in 4/4, 60 BPM past them), the transport
    // starts 5 ms before the right locator: the first click is the loop start's, played where
    // the loop start plays, 5 ms after the start, and accented on a bar start; no click comes
    // from past the right locator. Also with the loop start off the bar start, and with the right
    // locator off the beat grid.
    IPtr<testing::TestTempoTrack> slowerPastTheLoop = IPtr<testing::TestTempoTrack>::adopt(
        new testing::TestTempoTrack({{0.0, 120.0, false}, {5760.0, 60.0, false}}));
    ASSERT_TRUE(transport->setTracks(slowerPastTheLoop.get(), signature.get()));
    const struct
    {
        double left;
        double right;
    } cases[] = {{2.0, 6.0}, {2.5, 6.0}, {2.0, 5.9}};
    for (const auto& c : cases) {
        listen();
        transport->setLocators(seconds(c.left), seconds(c.right));
        transport->setCycleOn(true);
        const double base = now + 2.0;
        runFrom(c.right - 0.005, base);
        now = base;
        runUntil(base + 2.0 * (c.right - c.left));
        // The loop's beats from the loop start on, pass after pass, at their clock times. Two
        // passes are played; the look-ahead may have given clicks of the third. A click from the
        // right locator or past it would add a click to these or play off their times.
        struct Expected
        {
            double time;
            bool high;
        };
        std::vector<Expected> expected;
        size_t played = 0;
        for (int32_t pass = 0; pass < 3; pass++) {
            for (double beat = std::ceil(c.left / 0.5) * 0.5; beat < c.right - 1e-9; beat += 0.5)
                expected.push_back({base + 0.005 + pass * (c.right - c.left) + beat - c.left,
                                    std::fmod(beat, 2.0) == 0.0});
            if (pass == 1)
                played = expected.size();
        }
        const auto clicks = notes();
        ASSERT_GE(clicks.size(), played) << c.left << " " << c.right;
        ASSERT_LE(clicks.size(), expected.size()) << c.left << " " << c.right;
        for (size_t i = 0; i < clicks.size(); i++) {
            EXPECT_NEAR(clicks[i]->getTime(), expected[i].time, 1e-9) << c.left << " " << c.right << " " << i;
            EXPECT_EQ(clicks[i]->getData2(), expected[i].high ? 100 : 80) << c.left << " " << c.right << " " << i;
        }
        stopListening();
    }
    ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
}

TEST_F(Metronome, AReconfigureWhileStoppedLeavesTheNextStartOnTheBeat)
{
    // Cycling from 2 s to 6 s, started 5 ms before the loop end and stopped 0.1 s later, the
    // metronome is reconfigured, as new audio settings of the engine do: started again from the
    // project start, it clicks from the start on, every half second.
    listen();
    transport->setLocators(seconds(2.0), seconds(6.0));
    transport->setCycleOn(true);
    double base = now + 2.0;
    runFrom(5.995, base);
    now = base;
    runUntil(base + 0.1);
    transport->stop();
    runUntil(now + 0.05);
    metronome->reconfigure();
    ASSERT_TRUE(metronome->isListening());
    notes();
    base = now + 2.0;
    runFrom(0.0, base);
    now = base;
    runUntil(base + 1.6);
    const auto clicks = notes();
    ASSERT_GE(clicks.size(), size_t(4));
    for (size_t i = 0; i < 4; i++) {
        EXPECT_NEAR(clicks[i]->getTime(), base + 0.5 * double(i), 1e-9) << i;
        EXPECT_EQ(clicks[i]->getData2(), i == 0 ? 100 : 80) << i;
    }
    stopListening();
}

TEST_F(Metronome, ATempoChangeInTheTickOfTheStartClicksOnTheNewGridFromTheFirstClick)
{
    // Located at 0.25 s, the tempo drops to 60 BPM and the transport starts in the same tick:
    // the beats fall on whole seconds of the project, the first at 1 s, played at clock 2.75 s.
    listen();
    transport->locate(seconds(0.25));
    tickAt(1.8);
    tempo->setFixedTempo(60.0f);
    tempo->changed();
    transport->start();
    tickAt(1.8);
    ASSERT_EQ(transport->getPhase(), TGTransport::kStarted);
    now = 1.8;
    runUntil(6.0);
    const auto clicks = notes();
    ASSERT_GE(clicks.size(), size_t(3));
    for (size_t i = 0; i < clicks.size(); i++) {
        EXPECT_NEAR(clicks[i]->getTime(), 2.75 + i * 1.0, 1e-9) << i;
    }
    tempo->setFixedTempo(120.0f);
}

// The click sounds of the stored paths, read at activation and again when the engine's audio
// settings change.
struct MetronomeSounds : StoredMetronome
{
    TempFolder temp;
    double oldRate = 0.0;

    void SetUp() override
    {
        StoredMetronome::SetUp();
        oldRate = VstProcessTimer::getInstance()->getSampleRate();
        VstProcessTimer::getInstance()->setSampleRate(44100.0);
    }
    void TearDown() override
    {
        VstProcessTimer::getInstance()->setSampleRate(oldRate);
        StoredMetronome::TearDown();
    }
    // A 44.1 kHz mono sound of the frames, stored under the key.
    void storeSound(const char* key, const std::string& name, int32_t frames)
    {
        ASSERT_TRUE(testing::writeWave(temp.native(name), SF_FORMAT_PCM_16, 44100, 1,
                                       std::vector<float>(size_t(frames), 0.5f)));
        stored()->setString(key, testing::textOf(temp.native(name)).text16());
    }
};

TEST_F(MetronomeSounds, ActivationLoadsTheStoredSoundsAndAMissingOneLeavesTheBeep)
{
    storeSound("HighSound", "high.wav", 2000);
    storeSound("LowSound", "low.wav", 3000);
    ASSERT_TRUE(metronome->activate());
    EXPECT_EQ(audio->getAccentSampleLength(), 2000);
    EXPECT_EQ(audio->getNormalSampleLength(), 3000);
    metronome->deactivate();
    stored()->setString("LowSound", testing::textOf(temp.native("gone.wav")).text16());
    ASSERT_TRUE(metronome->activate());
    EXPECT_EQ(audio->getAccentSampleLength(), 2000);
    EXPECT_EQ(audio->getNormalSampleLength(), 0);
}

TEST_F(MetronomeSounds, NewAudioSettingsOfTheEngineReloadTheSoundsAtTheNewRate)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    ASSERT_EQ(VstDeck::getEngineDevice(), deck.get());
    // Made after the engine device, as at start-up.
    auto follower = IPtr<TMetronome>::adopt(new TMetronome(transport.get(), audio.get()));
    storeSound("HighSound", "high.wav", 2000);
    ASSERT_TRUE(follower->activate());
    ASSERT_EQ(audio->getAccentSampleLength(), 2000);
    VstProcessTimer::getInstance()->setSampleRate(88200.0);
    // Another change of the engine leaves the sound as it is.
    deck->changed(VstDeck::kMsgRecordBitDepth);
    EXPECT_EQ(audio->getAccentSampleLength(), 2000);
    deck->changed(VstDeck::kMsgSampleRateHandled);
    EXPECT_EQ(audio->getAccentSampleLength(), 4000);
    EXPECT_EQ(follower->getState(), TMetronome::kIdle);
    follower->deactivate();
    follower = nullptr;
}

} // namespace
} // namespace vorn
