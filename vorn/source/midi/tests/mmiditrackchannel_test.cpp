// Tests of the MIDI channel a track plays on: with a fixed channel every note the player hands
// the track sounds and ends on it, with any channel each keeps its own; a channel changed while
// the track holds a pedal down and the pitch bent leaves the old channel at rest.
#include "midi/mmiditrack.h"

#include "engine/mdatanode.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidievents.h"
#include "midi/pmidievent.h"
#include "midi/tests/playingtrackfixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace vorn {
namespace {

using Message = testing::SentBytes;
using testing::holds;

struct ChannelCase
{
    int32_t trackChannel;
    // The channel the piano's notes (stored on channel 0) are heard on.
    uint8_t heard;
};

struct ChannelInPlayback : testing::PlayingTrackOn<::testing::TestWithParam<ChannelCase>>
{
    // The status bytes of what reached the destination since the last look.
    std::vector<uint8_t> statuses()
    {
        std::vector<IPtr<PMidiEvent>> events;
        loopback.takeAll(events);
        std::vector<uint8_t> result;
        for (const IPtr<PMidiEvent>& event : events)
            result.push_back(event->getStatus());
        return result;
    }
};

TEST_P(ChannelInPlayback, NotesSoundAndEndOnTheTracksChannel)
{
    ASSERT_TRUE(midiTrack()->setMidiChannelNumber(GetParam().trackChannel));
    start();
    playUntil(10.6);
    const uint8_t on = uint8_t(PMidiEvent::kNoteOn | GetParam().heard);
    // 60 at 2 s and 62 at 2.2 s.
    EXPECT_EQ(statuses(), (std::vector<uint8_t>{on, on}));
    // 60 still sounds: the reset ends it on the channel it was sent on.
    player->resetClients();
    EXPECT_EQ(statuses(), (std::vector<uint8_t>{uint8_t(testing::kNoteOff | GetParam().heard)}));
}

INSTANTIATE_TEST_SUITE_P(MidiTrack, ChannelInPlayback,
                         ::testing::Values(ChannelCase{MMidiTrack::kAnyChannel, 0}, ChannelCase{3, 3},
                                           ChannelCase{15, 15},
                                           // A number beyond 15, as a damaged file may give.
                                           ChannelCase{0x40, 0}));

using PlayingTrack = testing::PlayingTrackOn<::testing::Test>;

// The piano's part holds the sustain pedal down and the pitch bent from 2.1 s.
void holdPedalAndBend(MEvent* part)
{
    auto* pedal = new MMidiController(64, 127);
    pedal->setStart(2.1);
    part->getListNode()->addEvent(pedal);
    auto* bend = new MMidiPitchBend(12000);
    bend->setStart(2.1);
    part->getListNode()->addEvent(bend);
}

// The piano's part holds the sustain pedal down and the pitch bent from 2.1 s; at 2.6 s the track
// goes to channel 3. Its later messages go there, and channel 0, which it no longer plays, keeps
// neither the pedal, which would hold on every note ended there until the stop, nor the bend;
// the stop's closing sends nothing more there but the note-off of the note still sounding.
TEST_F(PlayingTrack, AChannelChangedWhileThePedalIsDownAndThePitchBentLeavesTheOldChannelAtRest)
{
    holdPedalAndBend(piano->getListNode()->eventAt(0));
    start();
    playUntil(10.6);
    const std::vector<Message> before = messages();
    ASSERT_TRUE(holds(before, {0xB0, 64, 127}));
    ASSERT_TRUE(holds(before, {0xE0, 12000 & 0x7F, 12000 >> 7}));

    ASSERT_TRUE(midiTrack()->setMidiChannelNumber(3));
    const std::vector<Message> atChange = messages();
    EXPECT_TRUE(holds(atChange, {0xB0, 64, 0}));
    EXPECT_TRUE(holds(atChange, {0xE0, 0, 0x40}));

    playUntil(11.5);
    transport->stop();
    playUntil(clock + 0.1);
    // Of channel 0 only the note-off of 60, which still sounded there at the stop.
    for (const Message& later : messages()) {
        if ((std::get<0>(later) & 0x0F) == 0) {
            EXPECT_EQ(later, (Message{testing::kNoteOff, 60, 0}));
        }
    }
}

// As above, the track going from channel 3 to any channel: its messages go on the channels they
// were recorded on (0), and channel 3, where the pedal and the bend were sent, comes back to rest.
TEST_F(PlayingTrack, AFixedChannelChangedToAnyChannelWhileThePedalIsDownLeavesTheOldChannelAtRest)
{
    holdPedalAndBend(piano->getListNode()->eventAt(0));
    ASSERT_TRUE(midiTrack()->setMidiChannelNumber(3));
    start();
    playUntil(10.6);
    const std::vector<Message> before = messages();
    ASSERT_TRUE(holds(before, {0xB3, 64, 127}));
    ASSERT_TRUE(holds(before, {0xE3, 12000 & 0x7F, 12000 >> 7}));

    ASSERT_TRUE(midiTrack()->setMidiChannelNumber(MMidiTrack::kAnyChannel));
    const std::vector<Message> atChange = messages();
    EXPECT_TRUE(holds(atChange, {0xB3, 64, 0}));
    EXPECT_TRUE(holds(atChange, {0xE3, 0, 0x40}));

    playUntil(11.5);
    transport->stop();
    playUntil(clock + 0.1);
    // Of channel 3 only the note-off of 60, which still sounded there at the stop.
    for (const Message& later : messages()) {
        if ((std::get<0>(later) & 0x0F) == 3) {
            EXPECT_EQ(later, (Message{testing::kNoteOff | 3, 60, 0}));
        }
    }
}

} // namespace
} // namespace vorn
