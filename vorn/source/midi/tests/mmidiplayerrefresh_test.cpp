// Tests of a MIDI track collected again while it plays (an edit, an unmute), heard at a
// destination connected to its output port: what the track already handed its output ahead of
// the engine position goes out once.
#include "midi/mmidichannelevents.h"
#include "midi/tests/playingtrackfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// How the track comes to be collected again while it plays.
enum class CollectedBy
{
    RefreshAtOnce,
    RefreshTwice,
    RefreshAtIdle,
    Unmute,
};

struct CollectedAgain : testing::PlayingTrackOn<::testing::TestWithParam<CollectedBy>>
{
    void collectAgain()
    {
        switch (GetParam()) {
        case CollectedBy::RefreshAtOnce:
            player->markClientDirty(midiTrack(), true);
            break;
        case CollectedBy::RefreshTwice:
            player->markClientDirty(midiTrack(), true);
            player->markClientDirty(midiTrack(), true);
            break;
        case CollectedBy::RefreshAtIdle: {
            player->markClientDirty(midiTrack(), false);
            IPtr<FMessage> idle = IPtr<FMessage>::adopt(new FMessage("Idle"));
            player->notify(idle.get());
            break;
        }
        case CollectedBy::Unmute:
            midiTrack()->setMuted(true);
            midiTrack()->setMuted(false);
            break;
        }
    }
    // Adds notes of 70, 0.1 s long, at the times, plays to engine time 2.98 s, collects the track
    // again there and plays on to 3.6 s.
    void collectAgainWhileNotesPlay(std::initializer_list<double> starts)
    {
        auto* part = static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(0));
        for (const double at : starts)
            part->getListNode()->addEvent(new MMidiNote(at, 0.1, 70));
        start();
        playUntil(10.0 + 1.08);
        ASSERT_NEAR(transport->getEngineSeconds(), 2.98, 1e-9);
        collectAgain();
        playUntil(10.0 + 1.7);
    }
    // Delays the piano, and moves the notes of 70 that sound from 2.9 s and 3 s back by the delay,
    // collected again while the first sounds: each is struck once where the delay moves it, and
    // the one sounding is ended only by an unmute's mute.
    void expectFoundWhereTheDelayMovesThem(double delay)
    {
        piano->setDelay(delay);
        collectAgainWhileNotesPlay({2.9 - delay, 3.0 - delay});
        const auto [struck, ended] = struckAndEnded(70);
        ASSERT_EQ(struck.size(), 2u);
        EXPECT_NEAR(struck[0], 2.9, 1e-9);
        EXPECT_NEAR(struck[1], 3.0, 1e-9);
        EXPECT_EQ(ended, GetParam() == CollectedBy::Unmute ? 1 : 0);
    }
    // The times the destination was sent the key struck, and how often it was sent the key ended.
    std::pair<std::vector<double>, int32_t> struckAndEnded(int32_t pitch)
    {
        std::vector<IPtr<PMidiEvent>> events;
        loopback.takeAll(events);
        std::vector<double> struck;
        int32_t ended = 0;
        for (const IPtr<PMidiEvent>& event : events) {
            const uint8_t kind = event->getStatus() & 0xF0;
            if (event->getData1() != pitch)
                continue;
            if (kind == PMidiEvent::kNoteOn && event->getData2() != 0)
                struck.push_back(event->getTime());
            else if (kind == PMidiEvent::kNoteOn || kind == testing::kNoteOff)
                ++ended;
        }
        return {struck, ended};
    }
};

// The track's sending runs a refill step ahead of the engine: at engine time 2.98 s it has handed
// its output the repeated note of 70 at 3 s and 3.1 s and the volume at 3.05 s, none of which has
// sounded yet. Collected again then, it hands each of them over once (a mute took them back
// first), and 72, entered later in the look-ahead, too.
TEST_P(CollectedAgain, WhatTheTrackHandedItsOutputBeforeGoesOutOnce)
{
    auto* part = static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(0));
    part->getListNode()->addEvent(new MMidiNote(3.0, 0.1, 70));
    part->getListNode()->addEvent(new MMidiNote(3.1, 0.1, 70));
    auto* volume = new MMidiController(7, 90);
    volume->setStart(3.05);
    part->getListNode()->addEvent(volume);
    start();
    playUntil(10.0 + 1.08);
    ASSERT_NEAR(transport->getEngineSeconds(), 2.98, 1e-9);
    ASSERT_EQ(loopback.countQueued(), 6);
    part->getListNode()->addEvent(new MMidiNote(3.4, 0.1, 72));
    collectAgain();
    playUntil(10.0 + 1.7);

    std::vector<IPtr<PMidiEvent>> events;
    loopback.takeAll(events);
    std::vector<double> repeated;
    std::vector<double> entered;
    int32_t volumes = 0;
    for (const IPtr<PMidiEvent>& event : events) {
        const bool struck = event->getStatus() == PMidiEvent::kNoteOn && event->getData2() != 0;
        if (struck && event->getData1() == 70)
            repeated.push_back(event->getTime());
        if (struck && event->getData1() == 72)
            entered.push_back(event->getTime());
        if (event->getStatus() == 0xB0 && event->getData1() == 7)
            ++volumes;
    }
    EXPECT_EQ(repeated, (std::vector<double>{3.0, 3.1}));
    EXPECT_EQ(entered, (std::vector<double>{3.4}));
    EXPECT_EQ(volumes, 1);
}

// Entered where the track's sending has reached (2.98 s, handed over up to past 3.1 s), a note
// and a controller the output was never handed are heard, and the note handed over before
// goes out once.
TEST_P(CollectedAgain, WhatAnEditEntersWhereTheTrackHasSentIsHeard)
{
    auto* part = static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(0));
    part->getListNode()->addEvent(new MMidiNote(3.1, 0.1, 70));
    start();
    playUntil(10.0 + 1.08);
    ASSERT_NEAR(transport->getEngineSeconds(), 2.98, 1e-9);
    ASSERT_EQ(loopback.countQueued(), 4);
    part->getListNode()->addEvent(new MMidiNote(3.02, 0.1, 72));
    auto* volume = new MMidiController(7, 90);
    volume->setStart(3.05);
    part->getListNode()->addEvent(volume);
    collectAgain();
    playUntil(10.0 + 1.7);

    std::vector<IPtr<PMidiEvent>> events;
    loopback.takeAll(events);
    std::vector<std::pair<int32_t, double>> struck;
    std::vector<double> volumes;
    for (const IPtr<PMidiEvent>& event : events) {
        const bool struckHere = event->getStatus() == PMidiEvent::kNoteOn && event->getData2() != 0;
        if (struckHere && (event->getData1() == 70 || event->getData1() == 72))
            struck.emplace_back(event->getData1(), event->getTime());
        if (event->getStatus() == 0xB0 && event->getData1() == 7)
            volumes.push_back(event->getTime());
    }
    EXPECT_EQ(struck, (std::vector<std::pair<int32_t, double>>{{72, 3.02}, {70, 3.1}}));
    EXPECT_EQ(volumes, (std::vector<double>{3.05}));
}

// At engine time 2.98 s 70 sounds from 2.9 s, and the track has handed its output 70 again at
// 3 s. Collected again then, the track finds the sounding note and strikes it no second time,
// though the note handed over after it is the one its key holds now; a mute, which withdraws
// what was handed over, ends the sounding note once.
TEST_P(CollectedAgain, ASoundingNoteWhoseRepeatWasHandedOverIsNotStruckAgain)
{
    collectAgainWhileNotesPlay({2.9, 3.0});
    const auto [struck, ended] = struckAndEnded(70);
    EXPECT_EQ(struck, (std::vector<double>{2.9, 3.0}));
    EXPECT_EQ(ended, GetParam() == CollectedBy::Unmute ? 1 : 0);
}

// The same notes 0.2 s earlier in a track delayed by 0.2 s: collected again, the track finds the
// note sounding where the delay moved it and neither ends it nor strikes it again, nor its
// repeat.
TEST_P(CollectedAgain, ADelayedTracksSoundingNoteIsFoundWhereTheDelayMovedIt)
{
    expectFoundWhereTheDelayMovesThem(0.2);
}

// The same notes 0.6 s later in a track 0.6 s early, more than a refill step: collected again,
// the track finds the note the delay moved to sound at the engine position and neither ends it
// nor strikes it again, nor its repeat.
TEST_P(CollectedAgain, AnEarlyTracksSoundingNoteIsFoundWhereTheDelayMovedIt)
{
    expectFoundWhereTheDelayMovesThem(-0.6);
}

INSTANTIATE_TEST_SUITE_P(MidiTrack, CollectedAgain,
                         ::testing::Values(CollectedBy::RefreshAtOnce, CollectedBy::RefreshTwice,
                                           CollectedBy::RefreshAtIdle, CollectedBy::Unmute));

// The track's sending runs on the transport's thread while a refresh collects on the GUI
// thread: a client collected again ahead of the piano lets the piano's sending make its pass
// after the collection and before the refresh ends. What that pass hands over the refresh
// collected: it stays with the output and is heard once.
struct SendingInARefresh : testing::PlayingTrackOn<::testing::Test>
{
    struct PassBeforeTheEnd : MTrack
    {
        MMidiTrack* track = nullptr;
        double before = 0.0;
        void endRefresh(double) override { track->sendQueuedEvents(before); }
    };
};

TEST_F(SendingInARefresh, WhatAPassHandsOverBeforeTheRefreshEndsIsHeard)
{
    auto* part = static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(0));
    start();
    playUntil(10.0 + 1.08);
    ASSERT_NEAR(transport->getEngineSeconds(), 2.98, 1e-9);
    IPtr<PassBeforeTheEnd> pass = IPtr<PassBeforeTheEnd>::adopt(new PassBeforeTheEnd);
    pass->track = midiTrack();
    pass->before = midiTrack()->getSentBefore();
    player->removeClient(midiTrack());
    player->addClient(pass.get());
    player->addClient(midiTrack());
    part->getListNode()->addEvent(new MMidiNote(3.02, 0.1, 72));
    player->markClientDirty(pass.get(), false);
    player->markClientDirty(midiTrack(), true);
    player->removeClient(pass.get());
    playUntil(10.0 + 1.7);

    std::vector<IPtr<PMidiEvent>> events;
    loopback.takeAll(events);
    std::vector<std::pair<int32_t, double>> struck;
    for (const IPtr<PMidiEvent>& event : events)
        if (event->getStatus() == PMidiEvent::kNoteOn && event->getData2() != 0 && event->getTime() >= 3.0)
            struck.emplace_back(event->getData1(), event->getTime());
    EXPECT_EQ(struck, (std::vector<std::pair<int32_t, double>>{{64, 3.0}, {72, 3.02}}));
}

// A note struck at the destination: pitch, start, velocity and length.
using Struck = std::tuple<int32_t, double, int32_t, double>;

// What an edit does to a note the track has handed its output ahead, and the notes struck then.
struct HandedEdit
{
    const char* name;
    void (*edit)(MMidiTrackEvent& piano, MMidiPartEvent& part, MMidiNote& note);
    std::vector<Struck> struck;
};

void PrintTo(const HandedEdit& edit, std::ostream* out)
{
    *out << edit.name;
}

// At engine time 2.98 s the piano's sending has handed its output 64 at 3 s and, from a part of
// its own, 70 at 3.1 s, and the keys on the same output 66 at 3.05 s; none has sounded yet. An
// edit of 70 or its part, or a mute, then leaves the output with what the piano plays after the
// edit, each note once, and the keys' note as it was.
struct HandedAhead : testing::PlayingTrackOn<::testing::TestWithParam<HandedEdit>>
{
};

TEST_P(HandedAhead, AnEditOrAMuteTakesBackWhatTheTrackNoLongerPlays)
{
    auto* part = new MMidiPartEvent(0.0, 60.0);
    piano->getListNode()->addEvent(part);
    auto* note = new MMidiNote(3.1, 0.1, 70);
    part->getListNode()->addEvent(note);
    auto* keysPart = new MMidiPartEvent(0.0, 60.0);
    keys->getListNode()->addEvent(keysPart);
    keysPart->getListNode()->addEvent(new MMidiNote(3.05, 0.1, 66));
    auto* keysTrack = static_cast<MMidiTrack*>(keys->getTrack());
    ASSERT_TRUE(keysTrack->getMidiOutput()->connect(destination.get()));
    start();
    playUntil(10.0 + 1.08);
    ASSERT_NEAR(transport->getEngineSeconds(), 2.98, 1e-9);
    ASSERT_GT(midiTrack()->getSentBefore(), 3.1);
    GetParam().edit(*piano, *part, *note);
    player->markClientDirty(midiTrack(), true);
    playUntil(10.0 + 1.7);
    keysTrack->getMidiOutput()->disconnectAll();

    std::vector<IPtr<PMidiEvent>> events;
    loopback.takeAll(events);
    std::vector<Struck> struck;
    for (const IPtr<PMidiEvent>& event : events)
        if ((event->getStatus() & 0xF0) == PMidiEvent::kNoteOn && event->getData2() != 0 &&
            event->getTime() >= 3.0)
            struck.emplace_back(event->getData1(), event->getTime(), event->getData2(), event->getLength());
    EXPECT_EQ(struck, GetParam().struck);
}

INSTANTIATE_TEST_SUITE_P(
    MidiTrack, HandedAhead,
    ::testing::Values(
        HandedEdit{"NothingChanged", [](MMidiTrackEvent&, MMidiPartEvent&, MMidiNote&) {},
                   {{64, 3.0, 100, 0.2}, {66, 3.05, 100, 0.1}, {70, 3.1, 100, 0.1}}},
        HandedEdit{"TheNoteRemoved",
                   [](MMidiTrackEvent&, MMidiPartEvent& part, MMidiNote& note) {
                       ASSERT_TRUE(part.getListNode()->removeEvent(&note));
                       note.release();
                   },
                   {{64, 3.0, 100, 0.2}, {66, 3.05, 100, 0.1}}},
        HandedEdit{"TheNoteMoved", [](MMidiTrackEvent&, MMidiPartEvent&, MMidiNote& note) { note.setStart(3.3); },
                   {{64, 3.0, 100, 0.2}, {66, 3.05, 100, 0.1}, {70, 3.3, 100, 0.1}}},
        HandedEdit{"TheNotesPitchChanged",
                   [](MMidiTrackEvent&, MMidiPartEvent&, MMidiNote& note) { note.setVertical(71); },
                   {{64, 3.0, 100, 0.2}, {66, 3.05, 100, 0.1}, {71, 3.1, 100, 0.1}}},
        HandedEdit{"TheNotesVelocityChanged",
                   [](MMidiTrackEvent&, MMidiPartEvent&, MMidiNote& note) { note.setData2(50); },
                   {{64, 3.0, 100, 0.2}, {66, 3.05, 100, 0.1}, {70, 3.1, 50, 0.1}}},
        HandedEdit{"TheNoteLengthened",
                   [](MMidiTrackEvent&, MMidiPartEvent&, MMidiNote& note) { note.setLength(0.4); },
                   {{64, 3.0, 100, 0.2}, {66, 3.05, 100, 0.1}, {70, 3.1, 100, 0.4}}},
        HandedEdit{"ItsPartMuted", [](MMidiTrackEvent&, MMidiPartEvent& part, MMidiNote&) { part.setMuted(true); },
                   {{64, 3.0, 100, 0.2}, {66, 3.05, 100, 0.1}}},
        HandedEdit{"TheTrackMuted", [](MMidiTrackEvent& piano, MMidiPartEvent&, MMidiNote&) { piano.setMuted(true); },
                   {{66, 3.05, 100, 0.1}}}),
    [](const ::testing::TestParamInfo<HandedEdit>& info) { return std::string(info.param.name); });

// Playback from 1.9 s to 6 s of engine time, over and over in one fixture.
template <class Base>
struct PlayingThrough : testing::PlayingTrackOn<Base>
{
    // Plays the span, collecting the track again at the engine time when it is above 0, and
    // answers what reached the destination.
    std::vector<testing::SentBytes> playThrough(double refreshAt)
    {
        this->messages();
        this->transport->locate(TTime(TTimeDomain::secondsDomain(), 1.9));
        this->runFrom(1.9, this->clock + 1.0);
        this->clock += 1.0;
        const double started = this->clock;
        if (refreshAt > 0.0) {
            this->playUntil(started + refreshAt - 1.9 - 1e-6);
            this->player->markClientDirty(this->midiTrack(), true);
        }
        this->playUntil(started + 6.0 - 1.9);
        std::vector<testing::SentBytes> sent = this->messages();
        this->transport->stop();
        this->playUntil(this->clock + 0.2);
        this->messages();
        return sent;
    }
};

// The piano's four notes, each struck once.
int64_t countStruck(const std::vector<testing::SentBytes>& sent)
{
    return std::count_if(sent.begin(), sent.end(), [](const testing::SentBytes& m) {
        return (std::get<0>(m) & 0xF0) == PMidiEvent::kNoteOn && std::get<2>(m) != 0;
    });
}

// A track collected again while it plays, with nothing changed, sends what it sends without
// the refresh: at every engine time of the refresh (on a note's start or end, inside the note
// held from 2 s to 5 s, between notes) each message goes out once and in the same order.
struct RefreshedAt : PlayingThrough<::testing::TestWithParam<double>>
{
};

TEST_P(RefreshedAt, ACollectionAgainWithNothingChangedSendsEveryMessageOnce)
{
    const std::vector<testing::SentBytes> plain = playThrough(0.0);
    ASSERT_EQ(countStruck(plain), 4);
    EXPECT_EQ(playThrough(GetParam()), plain) << "refreshed at " << GetParam() << " s";
}

INSTANTIATE_TEST_SUITE_P(EngineTimes, RefreshedAt, ::testing::Values(1.95, 2.0, 2.15, 2.2, 2.25, 2.3, 2.98, 3.0, 3.1, 3.2, 3.6, 4.0, 4.5, 5.0, 5.5));

// A cycle whose turn ends after the span played changes nothing in it.
struct PlayedThrough : PlayingThrough<::testing::Test>
{
};

TEST_F(PlayedThrough, ACycleEndingAfterThePlayedSpanSendsWhatPlainPlaybackSends)
{
    const std::vector<testing::SentBytes> plain = playThrough(0.0);
    ASSERT_EQ(countStruck(plain), 4);
    transport->setLocators(TTime(TTimeDomain::secondsDomain(), 1.0), TTime(TTimeDomain::secondsDomain(), 8.0));
    transport->setCycleOn(true);
    EXPECT_EQ(playThrough(0.0), plain);
    transport->setCycleOn(false);
}

} // namespace
} // namespace vorn
