// Tests of a MIDI track's early delay while the transport plays: each message reaches the
// destination in time at its delayed time however early the delay, the track played on its own
// too; a refresh after the delay is made earlier reaches far enough ahead; and after a locate what
// the delay moves before the position is chased as a message of that time would be, in a loop's
// next turn too.
#include "engine/trackloophandler.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidievents.h"
#include "midi/tests/playingtrackfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <vector>

namespace vorn {
namespace {

// A message as a destination received it, and the engine time at which it arrived.
struct Arrival
{
    testing::TimedMessage message;
    double arrived;
};

std::ostream& operator<<(std::ostream& out, const Arrival& a)
{
    return out << a.message << " (arrived " << a.arrived << ")";
}

// The piano plays early; "Keys" plays into a destination of its own as the piano's undelayed
// counterpart.
struct EarlyTrack : testing::PlayingTrackOn<::testing::Test>
{
    void SetUp() override
    {
        PlayingTrackOn::SetUp();
        ASSERT_TRUE(keysTrack()->getMidiOutput()->connect(keysDestination.get()));
    }
    void TearDown() override
    {
        keysTrack()->getMidiOutput()->disconnectAll();
        PlayingTrackOn::TearDown();
    }
    MMidiTrack* keysTrack() const { return static_cast<MMidiTrack*>(keys->getTrack()); }
    MMidiPartEvent* pianoPart() const { return static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(0)); }
    // Gives the keys a part over the whole project with each of the piano's events moved by the
    // shift.
    MMidiPartEvent* mirrorPiano(double shift)
    {
        auto* part = new MMidiPartEvent(0.0, 60.0);
        keys->getListNode()->addEvent(part);
        MMidiPartEvent* source = pianoPart();
        for (int32_t i = 0; MEvent* event = source->getListNode()->eventAt(i); ++i) {
            auto* copy = static_cast<MEvent*>(event->clone());
            copy->setStart(event->getStart() + shift);
            part->getListNode()->addEvent(copy);
        }
        return part;
    }
    // The event at the start in the piano's part and, moved by the shift, in the keys' part.
    void addToBoth(MMidiPartEvent* keysPart, double shift, double start, MMidiEvent* event)
    {
        auto* copy = static_cast<MMidiEvent*>(event->clone());
        event->setStart(start);
        pianoPart()->getListNode()->addEvent(event);
        copy->setStart(start + shift);
        keysPart->getListNode()->addEvent(copy);
    }
    // The project's context shows the piano's track while the transport plays from the position
    // for the seconds; then the project again.
    void playPianoOnItsOwn(double from, double seconds)
    {
        MContext* shown = list->getContext();
        ASSERT_NE(shown, nullptr);
        MContext project(root.get());
        shown->setEvent(&project, piano, nullptr);
        runFrom(from, 10.0);
        clock = 10.0;
        playNoting(10.0 + seconds);
        transport->stop();
        shown->setEvent(nullptr, root.get(), nullptr);
    }
    // Gives both twenty short notes 50 ms apart from the first's start and plays from 10 s, the
    // piano's delay set at the change's time into it and the piano collected again at once when
    // asked (as an edit of it does); then on to 6 s into it.
    void playSettingDelay(double firstNote, double delay, double changed, bool collectAgain)
    {
        MMidiPartEvent* keysPart = mirrorPiano(0.0);
        for (int32_t i = 0; i < 20; ++i)
            addToBoth(keysPart, 0.0, firstNote + 0.05 * i, new MMidiNote(0.0, 0.02, 70 + i));
        runFrom(0.0, 10.0);
        clock = 10.0;
        playNoting(10.0 + changed);
        piano->setDelay(delay);
        if (collectAgain)
            player->markClientDirty(midiTrack(), true);
        playNoting(10.0 + 6.0);
    }
    // Ticks the clock in steps of 10 ms up to the clock time, noting after each tick what each
    // destination received and the engine time it arrived at.
    void playNoting(double until)
    {
        for (; clock <= until + 1e-9; clock += 0.01) {
            tickAt(clock);
            const double engine = transport->getEngineSeconds();
            note(loopback, engine, pianoHeard);
            note(keysLoopback, engine, keysHeard);
        }
    }
    static void note(PMidiLoopback& from, double engine, std::vector<Arrival>& into)
    {
        std::vector<IPtr<PMidiEvent>> events;
        from.takeAll(events);
        for (const IPtr<PMidiEvent>& e : events)
            into.push_back({{e->getStatus(), e->getData1(), e->getData2(), e->getTime()}, engine});
    }
    static std::vector<testing::TimedMessage> messages(const std::vector<Arrival>& heard)
    {
        std::vector<testing::TimedMessage> out;
        for (const Arrival& a : heard)
            out.push_back(a.message);
        return out;
    }
    // The notes switched on and off among the messages heard.
    static std::vector<testing::TimedMessage> notes(const std::vector<Arrival>& heard)
    {
        std::vector<testing::TimedMessage> out;
        for (const Arrival& a : heard)
            if ((a.message.status & 0xE0) == testing::kNoteOff)
                out.push_back(a.message);
        return out;
    }
    static bool struck(const std::vector<Arrival>& heard, int32_t pitch)
    {
        return std::any_of(heard.begin(), heard.end(), [pitch](const Arrival& a) {
            return (a.message.status & 0xF0) == PMidiEvent::kNoteOn && a.message.data1 == pitch && a.message.data2 != 0;
        });
    }

    PMidiLoopback keysLoopback;
    IPtr<PMidiInput> keysDestination = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Keys Synth", &keysLoopback));
    std::vector<Arrival> pianoHeard;
    std::vector<Arrival> keysHeard;
};

struct EarlyBy : EarlyTrack, ::testing::WithParamInterface<double>
{
};

// The piano's four notes, early by more than a refill step, against the same notes undelayed:
// each reaches the destination before its time, which is the undelayed one's moved by the
// delay.
TEST_P(EarlyBy, EachMessageLeavesInTimeAtItsDelayedTime)
{
    const double delay = GetParam();
    piano->setDelay(delay);
    mirrorPiano(0.0);
    runFrom(0.0, 10.0);
    clock = 10.0;
    playNoting(10.0 + 6.0);

    ASSERT_EQ(keysHeard.size(), 4u);
    ASSERT_EQ(pianoHeard.size(), keysHeard.size());
    for (size_t i = 0; i < keysHeard.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "plain " << keysHeard[i] << ", early " << pianoHeard[i]);
        testing::TimedMessage moved = keysHeard[i].message;
        moved.time += delay;
        EXPECT_EQ(pianoHeard[i].message, moved);
        EXPECT_LE(keysHeard[i].arrived, keysHeard[i].message.time);
        EXPECT_LE(pianoHeard[i].arrived, pianoHeard[i].message.time);
    }
}

INSTANTIATE_TEST_SUITE_P(MidiTrack, EarlyBy, ::testing::Values(-0.6, -1.5));

// The project's context shows the piano's track, which the player then plays on its own: each of
// its messages, early by more than a refill step, reaches the destination before its time, which
// is its undelayed one moved by the delay.
TEST_P(EarlyBy, EachMessageOfATrackPlayedOnItsOwnLeavesInTimeAtItsDelayedTime)
{
    const double delay = GetParam();
    piano->setDelay(delay);
    ASSERT_NO_FATAL_FAILURE(playPianoOnItsOwn(0.0, 6.0));

    // The piano's four notes, each a message with its length.
    const testing::TimedMessage undelayed[] = {
        {0x90, 60, 100, 2.0},
        {0x90, 62, 100, 2.2},
        {0x90, 64, 100, 3.0},
        {0x90, 65, 100, 4.0},
    };
    ASSERT_EQ(pianoHeard.size(), std::size(undelayed));
    for (size_t i = 0; i < pianoHeard.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "early " << pianoHeard[i]);
        testing::TimedMessage moved = undelayed[i];
        moved.time += delay;
        EXPECT_EQ(pianoHeard[i].message, moved);
        EXPECT_LE(pianoHeard[i].arrived, pianoHeard[i].message.time);
    }
    EXPECT_TRUE(keysHeard.empty());
}

// The project's context shows the piano's track, looping 6 s to 8 s on its own: played on its own
// it plays its loop in each turn, as it does among the project's tracks.
TEST_F(EarlyTrack, ATrackPlayedOnItsOwnPlaysItsOwnLoop)
{
    constexpr int32_t kPitch = 70;
    addToBoth(mirrorPiano(0.0), 0.0, 6.5, new MMidiNote(0.0, 0.1, kPitch));
    piano->getLoopHandler()->setLoop(true, 6.0, 8.0);
    ASSERT_NO_FATAL_FAILURE(playPianoOnItsOwn(6.0, 5.0));
    piano->getLoopHandler()->setLoop(false, 6.0, 8.0);

    std::vector<double> struckAt;
    for (const Arrival& a : pianoHeard)
        if ((a.message.status & 0xF0) == PMidiEvent::kNoteOn && a.message.data1 == kPitch && a.message.data2 != 0)
            struckAt.push_back(a.message.time);
    ASSERT_EQ(struckAt.size(), 3u) << "once in each turn from 6 s to 11 s";
    for (size_t i = 0; i < struckAt.size(); ++i)
        EXPECT_NEAR(struckAt[i], 6.5 + 2.0 * double(i), 1e-6);
    EXPECT_TRUE(keysHeard.empty());
}

// Playing, the piano's delay is made 1.5 s early at engine time 2.1 s, just after a wake-up,
// against the keys with the same notes undelayed: what the delay moves past the next wake-up (a
// refill step and a clock tick on) leaves in time at its delayed time, the look-ahead grown for
// it from that wake-up on. A wake-up sends what falls due before the next is due, and they come
// on the clock's 10 ms ticks: a message may leave a tick after its time, the keys' too.
TEST_F(EarlyTrack, ADelayMadeEarlierWhilePlayingLeavesInTimeFromTheNextWakeUpOn)
{
    constexpr double kDelay = -1.5;
    constexpr double kChanged = 2.1;
    constexpr double kTick = 0.01;
    playSettingDelay(3.5, kDelay, kChanged, false);

    int32_t inTime = 0;
    for (const Arrival& plain : keysHeard) {
        EXPECT_LE(plain.arrived, plain.message.time + kTick) << "plain " << plain;
        testing::TimedMessage moved = plain.message;
        moved.time += kDelay;
        if (moved.time < kChanged + player->getRefillStep() + kTick)
            continue;
        const auto early = std::find_if(pianoHeard.begin(), pianoHeard.end(),
                                        [&moved](const Arrival& a) { return a.message == moved; });
        ASSERT_NE(early, pianoHeard.end()) << "plain " << plain;
        EXPECT_LE(early->arrived, moved.time + kTick) << "early " << *early;
        ++inTime;
    }
    EXPECT_EQ(inTime, 13);
}

// As above, but the piano is collected again at once after its delay is made earlier, as an edit
// of it does: the refresh reaches as far ahead as the grown look-ahead, and what the delay moves
// past the refresh's position leaves in time at its delayed time, none of it struck late at the
// next wake-up.
TEST_F(EarlyTrack, ARefreshAfterADelayMadeEarlierLeavesInTimeWhatTheDelayMovesPastIt)
{
    constexpr double kDelay = -1.5;
    constexpr double kChanged = 2.1;
    constexpr double kTick = 0.01;
    playSettingDelay(3.525, kDelay, kChanged, true);

    int32_t inTime = 0;
    for (const Arrival& plain : keysHeard) {
        testing::TimedMessage moved = plain.message;
        moved.time += kDelay;
        if (moved.time < kChanged + kTick)
            continue;
        const auto early = std::find_if(pianoHeard.begin(), pianoHeard.end(),
                                        [&moved](const Arrival& a) { return a.message == moved; });
        ASSERT_NE(early, pianoHeard.end()) << "plain " << plain;
        EXPECT_LE(early->arrived, moved.time) << "early " << *early;
        ++inTime;
    }
    // The added notes from 2.125 s on, and the fixture's 65 (a note is one message with its
    // length).
    EXPECT_EQ(inTime, 19);
}

// Located to 8 s, the piano 0.6 s early against the keys with the same events 0.6 s earlier: a
// note the delay moves across the position is chased as the keys' note is, one it moves to end
// before the position is heard from neither, the volume it moves before the position is sent
// as the chased value, and what it moves past the position plays at its time, alike.
TEST_F(EarlyTrack, AfterALocateWhatTheDelayMovesBeforeThePositionIsChasedAsAnEventOfItsTime)
{
    constexpr double kDelay = -0.6;
    piano->setDelay(kDelay);
    MMidiPartEvent* keysPart = mirrorPiano(kDelay);
    addToBoth(keysPart, kDelay, 7.5, new MMidiNote(0.0, 0.4, 48)); // moved to 6.9-7.3: over
    addToBoth(keysPart, kDelay, 8.2, new MMidiNote(0.0, 0.6, 50)); // 7.6-8.2: sounds at 8
    addToBoth(keysPart, kDelay, 8.3, new MMidiNote(0.0, 0.2, 52)); // 7.7-7.9: over
    addToBoth(keysPart, kDelay, 8.4, new MMidiController(7, 90));  // 7.8: chased
    addToBoth(keysPart, kDelay, 8.9, new MMidiNote(0.0, 0.2, 55)); // 8.3-8.5
    runFrom(8.0, 10.0);
    clock = 10.0;
    playNoting(10.0 + 1.0);

    EXPECT_TRUE(struck(keysHeard, 50));
    EXPECT_TRUE(struck(keysHeard, 55));
    EXPECT_FALSE(struck(keysHeard, 48));
    EXPECT_FALSE(struck(keysHeard, 52));
    EXPECT_EQ(messages(pianoHeard), messages(keysHeard));
}

// What plays 6 s to 8 s again and again: the transport's cycle, or the tracks' own loops.
enum class Looped
{
    ByTheCycle,
    ByTheTracks,
};

struct EarlyInALoop : EarlyTrack, ::testing::WithParamInterface<Looped>
{
    static constexpr double kLoopStart = 6.0;
    static constexpr double kLoopEnd = 8.0;
    static constexpr double kDelay = -0.6;

    // The piano 0.6 s early, with the events of the loop tests in its part, and in the keys' moved
    // by the delay, those of the loop's first 0.6 s into its end; the loop on.
    void SetUp() override
    {
        EarlyTrack::SetUp();
        piano->setDelay(kDelay);
        MMidiPartEvent* keysPart = mirrorPiano(kDelay);
        const auto moved = [](double start) {
            return start + kDelay < kLoopStart ? kLoopEnd - kLoopStart + kDelay : kDelay;
        };
        const struct
        {
            double start;
            MMidiEvent* event;
        } events[] = {
            {6.1, new MMidiNote(0.0, 0.4, 50)},  // before the next turn, 7.5-7.9: sounds at 7.8
            {6.0, new MMidiNote(0.0, 0.1, 52)},  // 7.4-7.5: over
            {6.2, new MMidiController(7, 90)},   // 7.6: chased
            {6.5, new MMidiNote(0.0, 0.05, 55)}, // 7.9-7.95
            {7.0, new MMidiNote(0.0, 0.2, 57)},  // 6.4-6.6 in each turn
        };
        for (const auto& e : events)
            addToBoth(keysPart, moved(e.start), e.start, e.event);
        loop(true);
    }
    void TearDown() override
    {
        transport->stop();
        playNoting(clock + 0.1);
        loop(false);
        EarlyTrack::TearDown();
    }
    void loop(bool on)
    {
        if (GetParam() == Looped::ByTheCycle) {
            transport->setLocators(seconds(kLoopStart), seconds(kLoopEnd));
            transport->setCycleOn(on);
            return;
        }
        for (MMidiTrackEvent* track : {piano, keys})
            track->getLoopHandler()->setLoop(on, kLoopStart, kLoopEnd);
    }
};

// Located to 7.8 s in the loop: what the piano plays from the loop's start sounds at the end of
// the turn before, where the keys' counterparts lie, which each turn plays at the same engine
// times. At the locate the next turn's note moved across the position is chased as the keys' is,
// one moved to end before it is heard from neither, and the volume moved before it is sent as
// the chased value, and every turn after plays alike.
TEST_P(EarlyInALoop, ALocateNearTheLoopsEndChasesWhatTheDelayMovesThereFromTheNextTurn)
{
    runFrom(7.8, 10.0);
    clock = 10.0;
    playNoting(10.0 + 4.5);

    EXPECT_TRUE(struck(keysHeard, 50));
    EXPECT_TRUE(struck(keysHeard, 57));
    EXPECT_EQ(messages(pianoHeard), messages(keysHeard));
}

// From 7 s in the loop, the piano collected again at engine time 7.8 s, while the next turn's
// note the delay moved to 7.5 s sounds: the piano finds it sounding, neither ends nor strikes it
// again, and plays the notes the keys' counterparts play.
TEST_P(EarlyInALoop, ARefreshNearTheLoopsEndFindsWhatTheDelayMovesThereFromTheNextTurn)
{
    runFrom(7.0, 10.0);
    clock = 10.0;
    playNoting(10.0 + 0.8);
    ASSERT_NEAR(transport->getEngineSeconds(), 7.8, 1e-9);
    player->markClientDirty(midiTrack(), true);
    playNoting(10.0 + 3.0);

    EXPECT_TRUE(struck(keysHeard, 50));
    EXPECT_EQ(notes(pianoHeard), notes(keysHeard));
}

INSTANTIATE_TEST_SUITE_P(MidiTrack, EarlyInALoop, ::testing::Values(Looped::ByTheCycle, Looped::ByTheTracks),
                         [](const ::testing::TestParamInfo<Looped>& info) {
                             return info.param == Looped::ByTheCycle ? "ByTheCycle" : "ByTheTracks";
                         });

} // namespace
} // namespace vorn
