// Tests of the MIDI channel a track plays on: with a fixed channel every note the player hands
// the track sounds and ends on it, with any channel each keeps its own.
#include "midi/mmiditrack.h"

#include "midi/pmidievent.h"
#include "midi/tests/playingtrackfixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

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

} // namespace
} // namespace vorn
