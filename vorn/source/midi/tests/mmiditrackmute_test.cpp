// Tests of a MIDI track's mute in playback, heard at a destination connected to the track's
// output port while the transport plays: muted by the track, its channel or another track's
// solo it plays nothing from the mute on and leaves no note hanging, unmuted it plays on; a
// sounding note the track's refresh no longer finds (its part muted, the note removed) ends at
// once, unless the chase filter leaves notes out; and of the channel state that closes what the track left sounding.
#include "midi/mmiditrack.h"

#include "devices/psolohandler.h"
#include "engine/mdatanode.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "midi/mmidichannelstate.h"
#include "midi/mmidievents.h"
#include "midi/mmidiplayer.h"
#include "midi/pmidichannel.h"
#include "midi/pmidievent.h"
#include "midi/pmidiloopback.h"
#include "midi/tests/playingtrackfixture.h"
#include "gui/values/uvalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::Heard;
using PlayingTrack = testing::PlayingTrackOn<::testing::Test>;

// How the piano is muted and unmuted.
enum class MuteBy
{
    Track,
    Channel,
    OtherSolo,
};

struct MuteInPlayback : testing::PlayingTrackOn<::testing::TestWithParam<MuteBy>>
{
    void setMuted(bool on)
    {
        switch (GetParam()) {
        case MuteBy::Track:
            piano->setMuted(on);
            break;
        case MuteBy::Channel:
            piano->getMidiChannelObject()->getValueByTag(PMidiChannel::kTagMute)->editInt(on ? 1 : 0);
            break;
        case MuteBy::OtherSolo:
            keys->getMidiChannelObject()->getValueByTag(PMidiChannel::kTagSolo)->editInt(on ? 1 : 0);
            break;
        }
    }
};

TEST_P(MuteInPlayback, AMutedTrackPlaysNothingEndsItsNotesAndPlaysOnWhenUnmuted)
{
    start();
    playUntil(10.6);
    Heard before = heard();
    sortAll(before);
    EXPECT_EQ(before.on, (std::vector<int32_t>{60, 62}));
    EXPECT_TRUE(before.off.empty());

    setMuted(true);
    EXPECT_TRUE(midiTrack()->isPlaybackMuted());
    // Only the note still sounding ends; 62 had ended by then.
    Heard atMute = heard();
    EXPECT_TRUE(atMute.on.empty());
    EXPECT_EQ(atMute.off, (std::vector<int32_t>{60}));
    EXPECT_EQ(atMute.other, 0);

    // 64 at 3 s passes unheard; the track takes its queue without sending it.
    playUntil(11.8);
    EXPECT_TRUE(heard().isEmpty());
    PEvent* stale = midiTrack()->takeDueEvent(transport->getEnginePosition().getSeconds());
    EXPECT_EQ(stale, nullptr);
    if (stale)
        stale->release();

    setMuted(false);
    EXPECT_FALSE(midiTrack()->isPlaybackMuted());
    playUntil(12.5);
    Heard after = heard();
    sortAll(after);
    // 60 still sounds there and plays again; 65 at 4 s plays; 64 never did.
    EXPECT_EQ(after.on, (std::vector<int32_t>{60, 65}));
    EXPECT_TRUE(after.off.empty());

    transport->stop();
    playUntil(12.6);
    Heard atStop = heard();
    EXPECT_TRUE(atStop.on.empty());
    EXPECT_TRUE(atStop.heardOff(60));
}

INSTANTIATE_TEST_SUITE_P(MidiTrack, MuteInPlayback,
                         ::testing::Values(MuteBy::Track, MuteBy::Channel, MuteBy::OtherSolo));

TEST_F(PlayingTrack, AChannelMutedBeforeTheStartIsHeardAsSilence)
{
    // The track's events stay audible to the player: the mute is the solo manager's.
    piano->getMidiChannelObject()->getValueByTag(PMidiChannel::kTagMute)->editInt(1);
    ASSERT_TRUE(midiTrack()->isPlaybackMuted());
    start();
    playUntil(12.5);
    EXPECT_TRUE(heard().isEmpty());
    // Nothing was sent, so the stop has nothing to end.
    transport->stop();
    playUntil(clock + 0.1);
    EXPECT_TRUE(heard().isEmpty());
    piano->getMidiChannelObject()->getValueByTag(PMidiChannel::kTagMute)->editInt(0);
}

// What ends the track's notes while it plays.
enum class ClosedBy
{
    Stop,
    LeavingTheProject,
    OutputChange,
};

struct ClosingInPlayback : testing::PlayingTrackOn<::testing::TestWithParam<ClosedBy>>
{
    void close()
    {
        switch (GetParam()) {
        case ClosedBy::Stop:
            transport->stop();
            playUntil(clock);
            // The track then leaves its project, withdrawing its events once more: the
            // note-offs stay.
            ASSERT_TRUE(midiTrack()->disconnect());
            break;
        case ClosedBy::LeavingTheProject:
            ASSERT_TRUE(midiTrack()->disconnect());
            break;
        case ClosedBy::OutputChange:
            ASSERT_TRUE(midiTrack()->setOutputPort(destination.get()));
            break;
        }
    }
};

// 60 sounds at 2.5 s, 62 ended at 2.3 s and 64 at 3 s, handed to the destination ahead of its
// time (by a later wake-up), is dropped there unheard: a note-off goes to 60 alone.
TEST_P(ClosingInPlayback, OnlyTheNotesSoundingAtTheEnginePositionGetANoteOff)
{
    start();
    playUntil(10.6);
    ASSERT_EQ(heard().on.size(), 2u);
    while (loopback.countQueued() == 0 && clock < 11.5)
        playUntil(clock);
    ASSERT_EQ(loopback.countQueued(), 1);
    ASSERT_LT(transport->getEngineSeconds(), 3.0);
    close();
    Heard closed = heard();
    EXPECT_TRUE(closed.on.empty());
    EXPECT_EQ(closed.off, (std::vector<int32_t>{60}));
    EXPECT_EQ(closed.other, 0);
    if (GetParam() != ClosedBy::OutputChange) {
        ASSERT_TRUE(midiTrack()->connect());
    }
}

INSTANTIATE_TEST_SUITE_P(MidiTrack, ClosingInPlayback,
                         ::testing::Values(ClosedBy::Stop, ClosedBy::LeavingTheProject, ClosedBy::OutputChange));

TEST_F(PlayingTrack, AResetOfThePlayersClientsEndsTheNotesStillSounding)
{
    start();
    playUntil(10.6);
    ASSERT_EQ(heard().on.size(), 2u);
    player->resetClients();
    Heard atReset = heard();
    EXPECT_TRUE(atReset.on.empty());
    // 62 had ended at 2.3 s.
    EXPECT_EQ(atReset.off, (std::vector<int32_t>{60}));
    EXPECT_EQ(midiTrack()->countQueued(), 0);
}

TEST_F(PlayingTrack, ATrackLeavingItsProjectWhilePlayingEndsItsNotes)
{
    start();
    playUntil(10.6);
    ASSERT_EQ(heard().on.size(), 2u);
    ASSERT_TRUE(midiTrack()->disconnect());
    Heard left = heard();
    EXPECT_TRUE(left.on.empty());
    EXPECT_TRUE(left.heardOff(60));
    ASSERT_TRUE(midiTrack()->connect());
}

TEST_F(PlayingTrack, ATrackCollectedAgainWhilePlayingDoesNotStrikeItsSoundingNoteAgain)
{
    start();
    playUntil(10.6);
    ASSERT_EQ(heard().on.size(), 2u);
    // What an edit of the track does while it plays: the player collects it again at once, the
    // note 60 still sounding among what it queues.
    player->markClientDirty(midiTrack(), true);
    playUntil(11.5);
    Heard after = heard();
    EXPECT_EQ(after.on, (std::vector<int32_t>{64}));
    EXPECT_TRUE(after.off.empty());
}

TEST_F(PlayingTrack, ALocateWhilePlayingEndsTheOldNotesAndPlaysFromTheNewPosition)
{
    start();
    playUntil(10.6);
    ASSERT_EQ(heard().on.size(), 2u);
    // 64 at 3 s is handed to the destination ahead of its time.
    while (loopback.countQueued() == 0 && clock < 11.5)
        playUntil(clock);
    ASSERT_EQ(loopback.countQueued(), 1);
    ASSERT_LT(transport->getPositionSeconds(), 3.0);
    // A locate while playing stops the transport, which is then started again at 3.9 s.
    transport->locate(seconds(3.9));
    playUntil(clock + 0.1);
    transport->start();
    playUntil(clock + 0.5);
    Heard after = heard();
    sortAll(after);
    // Every note sent ends; 64, handed over before the jump, never sounds; 60, still sounding
    // at 3.9 s, plays again from there, and 65 at 4 s plays.
    EXPECT_TRUE(after.heardOff(60));
    EXPECT_EQ(after.on, (std::vector<int32_t>{60, 65}));
}

// What an edit while 60 sounds (from 2 s to 5 s) does to it, the track then collected again.
struct EditWhileSounding
{
    const char* name;
    void (*edit)(MEvent& part);
    // Whether 60 ends at once: the refresh no longer finds it.
    bool ends;
};

void PrintTo(const EditWhileSounding& edit, std::ostream* out)
{
    *out << edit.name;
}

struct RefreshInPlayback : testing::PlayingTrackOn<::testing::TestWithParam<EditWhileSounding>>
{
    void TearDown() override
    {
        MMidiEvent::setChaseFilter(filterBefore);
        PlayingTrackOn::TearDown();
    }
    uint32_t filterBefore = MMidiEvent::getChaseFilter();
};

// A note the refresh no longer finds ends at once, as a locate to the position would end it: it
// would sound on to its old end, seconds after its part was muted. One it finds sounds on.
TEST_P(RefreshInPlayback, ASoundingNoteTheRefreshNoLongerFindsEndsAtOnce)
{
    start();
    playUntil(10.6);
    ASSERT_EQ(heard().on.size(), 2u);
    GetParam().edit(*piano->getListNode()->eventAt(0));
    player->markClientDirty(midiTrack(), true);
    const Heard atRefresh = heard();
    EXPECT_TRUE(atRefresh.on.empty());
    EXPECT_EQ(atRefresh.off, GetParam().ends ? std::vector<int32_t>{60} : std::vector<int32_t>{});
    // Nothing more of 60 until the stop, which ends it once where it still sounds.
    playUntil(11.0);
    transport->stop();
    playUntil(clock + 0.1);
    const Heard later = heard();
    EXPECT_EQ(std::count(later.on.begin(), later.on.end(), 60), 0);
    EXPECT_EQ(std::count(later.off.begin(), later.off.end(), 60), GetParam().ends ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    MidiTrack, RefreshInPlayback,
    ::testing::Values(EditWhileSounding{"ThePartMuted", [](MEvent& part) { part.setMuted(true); }, true},
                      EditWhileSounding{"TheNoteRemoved",
                                        [](MEvent& part) {
                                            MEvent* note = part.getListNode()->eventAt(0);
                                            ASSERT_TRUE(part.getListNode()->removeEvent(note));
                                            note->release();
                                        },
                                        true},
                      EditWhileSounding{"AnotherNoteAdded",
                                        [](MEvent& part) {
                                            part.getListNode()->addEvent(new MMidiNote(8.0, 0.5, 70));
                                        },
                                        false},
                      // The refresh finds no note at all: it cannot tell which are gone.
                      EditWhileSounding{"AnotherNoteAddedWithNotesLeftOutOfTheChase",
                                        [](MEvent& part) {
                                            MMidiEvent::setChaseFilter(MMidiEvent::getChaseFilter() |
                                                                       MMidiEvent::kChaseNoNotes);
                                            part.getListNode()->addEvent(new MMidiNote(8.0, 0.5, 70));
                                        },
                                        false}),
    [](const ::testing::TestParamInfo<EditWhileSounding>& info) { return std::string(info.param.name); });

IPtr<PMidiEvent> message(uint8_t status, uint8_t data1, uint8_t data2, double time, double length,
                         uint16_t flags = 0)
{
    IPtr<PMidiEvent> event = IPtr<PMidiEvent>::adopt(new PMidiEvent(status, data1, data2, time));
    event->setLength(length);
    event->setFlags(flags);
    return event;
}

struct Closing
{
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

std::vector<Closing> closingAt(MMidiChannelState& state, double time)
{
    PEventQueue queue;
    const int32_t count = state.writeClosing(time, queue);
    std::vector<Closing> closing;
    for (PEvent* e = queue.first(); e; e = static_cast<PEvent*>(e->getNext())) {
        auto* midi = static_cast<PMidiEvent*>(e);
        EXPECT_DOUBLE_EQ(midi->getTime(), -1.0);
        closing.push_back({midi->getStatus(), midi->getData1(), midi->getData2()});
    }
    EXPECT_EQ(count, int32_t(closing.size()));
    return closing;
}

TEST(MMidiChannelState, ANoteIsTheSoundingOneOnlyWithItsStartAndEnd)
{
    MMidiChannelState state;
    IPtr<PMidiEvent> sounding = message(0x92, 60, 100, 1.0, 2.0);
    EXPECT_FALSE(state.isSoundingNote(*sounding));
    state.noteSent(*sounding);
    EXPECT_TRUE(state.isSoundingNote(*message(0x92, 60, 80, 1.0, 2.0)));
    for (const IPtr<PMidiEvent>& other : {message(0x92, 60, 100, 1.5, 1.5), message(0x92, 60, 100, 1.0, 2.5),
                                          message(0x93, 60, 100, 1.0, 2.0), message(0x92, 61, 100, 1.0, 2.0),
                                          message(0x92, 60, 0, 1.0, 2.0), message(0xB2, 60, 100, 1.0, 2.0)})
        EXPECT_FALSE(state.isSoundingNote(*other));
    state.noteSent(*message(0x82, 60, 0, 1.5, 0.0));
    EXPECT_FALSE(state.isSoundingNote(*sounding));
}

// The output ends a note without length at its time: a later note of the key is the one sounding,
// and a note without length collected again is not struck a second time.
TEST(MMidiChannelState, ANoteWithoutLengthLeavesItsKeyToTheNextNote)
{
    MMidiChannelState state;
    state.noteSent(*message(0x90, 60, 100, 1.0, 0.0));
    EXPECT_TRUE(state.isSoundingNote(*message(0x90, 60, 100, 1.0, 0.0)));
    EXPECT_FALSE(state.isSounding(0, 60, 1.0));
    IPtr<PMidiEvent> later = message(0x90, 60, 100, 2.0, 1.0);
    state.noteSent(*later);
    EXPECT_TRUE(state.isSoundingNote(*later));
    EXPECT_TRUE(state.isSounding(0, 60, 2.5));
}

TEST(MMidiChannelState, ItClosesWhatStillSoundsAtTheTimeAndThenRests)
{
    struct Case
    {
        const char* what;
        std::vector<IPtr<PMidiEvent>> sent;
        double time;
        std::vector<Closing> closing;
    };
    const std::vector<Case> cases = {
        {"a note sounding", {message(0x91, 60, 100, 1.0, 2.0)}, 2.0, {{0x81, 60, 0}}},
        {"a note ended", {message(0x91, 60, 100, 1.0, 0.5)}, 2.0, {}},
        {"a note not yet started", {message(0x91, 60, 100, 3.0, 1.0)}, 2.0, {}},
        {"a note starting at the time", {message(0x91, 60, 100, 2.0, 1.0)}, 2.0, {{0x81, 60, 0}}},
        {"any note for no time", {message(0x91, 60, 100, 1.0, 0.5)}, -1.0, {{0x81, 60, 0}}},
        {"a note-off ends it", {message(0x90, 64, 90, 1.0, 0.0), message(0x80, 64, 0, 1.5, 0.0)}, -1.0, {}},
        {"velocity 0 ends it", {message(0x90, 64, 90, 1.0, 4.0), message(0x90, 64, 0, 1.5, 0.0)}, -1.0, {}},
        {"without length ended at its time", {message(0x9F, 127, 1, 1.0, 0.0)}, 5.0, {}},
        {"without length, for no time", {message(0x9F, 127, 1, 1.0, 0.0)}, -1.0, {}},
        {"sent at once without length", {message(0x9F, 127, 1, -1.0, 0.0)}, -1.0, {}},
        {"immediate without length for good", {message(0x9F, 127, 1, -1.0, 0.0, PMidiEvent::kImmediate)}, 1000.0, {{0x8F, 127, 0}}},
        {"pitch bend to the centre", {message(0xE2, 0, 0x50, 1.0, 0.0)}, -1.0, {{0xE2, 0, 0x40}}},
        {"the centre is at rest", {message(0xE2, 0, 0x50, 1.0, 0.0), message(0xE2, 0, 0x40, 2.0, 0.0)}, -1.0, {}},
        {"pressure to 0", {message(0xD3, 20, 0, 1.0, 0.0)}, -1.0, {{0xD3, 0, 0}}},
        // A return to rest handed over ahead, after the time, has not gone out: the output
        // drops it with the closing.
        {"the bend's return not yet gone out",
         {message(0xE2, 0, 0x50, 1.0, 0.0), message(0xE2, 0, 0x40, 3.0, 0.0)},
         2.0,
         {{0xE2, 0, 0x40}}},
        {"the bend's return gone out", {message(0xE2, 0, 0x50, 1.0, 0.0), message(0xE2, 0, 0x40, 2.0, 0.0)}, 2.0, {}},
        {"the pressure's release not yet gone out",
         {message(0xD3, 20, 0, 1.0, 0.0), message(0xD3, 0, 0, 3.0, 0.0)},
         2.0,
         {{0xD3, 0, 0}}},
        {"bent again after its return",
         {message(0xE2, 0, 0x50, 1.0, 0.0), message(0xE2, 0, 0x40, 2.0, 0.0), message(0xE2, 0, 0x30, 2.5, 0.0)},
         3.0,
         {{0xE2, 0, 0x40}}},
        {"a controller stays", {message(0xB0, 7, 100, 1.0, 0.0)}, -1.0, {}},
        {"the sustain pedal goes up", {message(0xB4, 64, 127, 1.0, 0.0)}, 2.0, {{0xB4, 64, 0}}},
        {"the sostenuto pedal goes up", {message(0xB4, 66, 64, 1.0, 0.0)}, -1.0, {{0xB4, 66, 0}}},
        {"the hold 2 pedal goes up", {message(0xB4, 69, 100, 1.0, 0.0)}, 2.0, {{0xB4, 69, 0}}},
        {"hold 2 up is at rest", {message(0xB4, 69, 100, 1.0, 0.0), message(0xB4, 69, 0, 1.5, 0.0)}, 2.0, {}},
        {"a pedal up is at rest", {message(0xB4, 64, 127, 1.0, 0.0), message(0xB4, 64, 63, 2.0, 0.0)}, -1.0, {}},
        {"the pedal's release not yet gone out",
         {message(0xB4, 64, 127, 1.0, 0.0), message(0xB4, 64, 0, 3.0, 0.0)},
         2.0,
         {{0xB4, 64, 0}}},
        {"the pedal goes up before the notes end",
         {message(0x90, 60, 90, 1.0, 2.0), message(0xB0, 64, 100, 1.5, 0.0)},
         2.0,
         {{0xB0, 64, 0}, {0x80, 60, 0}}},
        {"a longer note of the pitch", {message(0x90, 60, 90, 1.0, 1.0), message(0x90, 60, 90, 1.5, 2.0)}, 3.0, {{0x80, 60, 0}}},
    };
    for (const Case& c : cases) {
        MMidiChannelState state;
        for (const IPtr<PMidiEvent>& event : c.sent)
            state.noteSent(*event);
        const std::vector<Closing> closing = closingAt(state, c.time);
        ASSERT_EQ(closing.size(), c.closing.size()) << c.what;
        for (size_t i = 0; i < closing.size(); ++i) {
            EXPECT_EQ(closing[i].status, c.closing[i].status) << c.what;
            EXPECT_EQ(closing[i].data1, c.closing[i].data1) << c.what;
            EXPECT_EQ(closing[i].data2, c.closing[i].data2) << c.what;
        }
        EXPECT_TRUE(closingAt(state, -1.0).empty()) << c.what;
    }
}

} // namespace
} // namespace vorn
