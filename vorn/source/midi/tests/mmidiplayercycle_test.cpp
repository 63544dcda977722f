// Tests of MIDI playback after a locate and in a cycle, heard at a destination connected to the
// track's output port while the transport plays: a locate resumes every note sounding at the new
// position, and a cycle plays its range again and again, each turn's notes ended at its end.
#include "midi/mmidiplayer.h"

#include "midi/tests/playingtrackfixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using PlayingTrack = testing::PlayingTrackOn<::testing::Test>;

// A note switched on at the destination: its pitch, and its start and end in engine time.
struct Struck
{
    int32_t pitch;
    double time;
    double end;
};

// The notes the destination received that start before the time, in time order; every other
// message fails the test.
std::vector<Struck> struckBefore(PMidiLoopback& loopback, double before)
{
    std::vector<IPtr<PMidiEvent>> events;
    loopback.takeAll(events);
    std::vector<Struck> struck;
    for (const IPtr<PMidiEvent>& event : events) {
        EXPECT_EQ(event->getStatus() & 0xF0, PMidiEvent::kNoteOn);
        EXPECT_NE(event->getData2(), 0);
        if (event->getTime() < before)
            struck.push_back({event->getData1(), event->getTime(), event->getEnd()});
    }
    return struck;
}

void expectStruck(const std::vector<Struck>& got, const std::vector<Struck>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].pitch, expected[i].pitch) << i;
        EXPECT_NEAR(got[i].time, expected[i].time, 1e-9) << i;
        EXPECT_NEAR(got[i].end, expected[i].end, 1e-9) << i;
    }
}

TEST_F(PlayingTrack, ALocateResumesTheNoteSoundingAtTheNewPosition)
{
    // Nothing marked the track to be collected again: the chase after the locate finds 60
    // (2 s to 5 s) under 3.5 s all the same.
    ASSERT_EQ(midiTrack()->getClientFlags() & MTrack::kCollectAgain, 0u);
    this->runFrom(3.5, 10.0);
    clock = 10.0;
    playUntil(10.6);
    expectStruck(struckBefore(loopback, 4.1), {{60, 2.0, 5.0}, {65, 4.0, 4.2}});
}

TEST_F(PlayingTrack, ACyclePlaysItsRangeAgainAndEndsEachTurnsNotesAtItsEnd)
{
    // Cycle 2.5 s to 4.5 s, from 1.9 s: each turn lasts 2 s of engine time.
    transport->setLocators(seconds(2.5), seconds(4.5));
    transport->setCycleOn(true);
    start();
    // Engine time 1.9 s at clock 10 s: up to engine time 6.6 s.
    playUntil(14.7);
    ASSERT_GE(transport->getEnginePosition().getSeconds(), 6.6 - 1e-9);
    ASSERT_LT(transport->getPositionSeconds(), 4.5);
    // 60 runs past the cycle's end: it ends 1 ms before it in every turn, and plays again from
    // the cycle's start; 62 ended before the start and plays only in the first turn.
    expectStruck(struckBefore(loopback, 6.6), {{60, 2.0, 4.499},
                                               {62, 2.2, 2.3},
                                               {64, 3.0, 3.2},
                                               {65, 4.0, 4.2},
                                               {60, 4.5, 6.499},
                                               {64, 5.0, 5.2},
                                               {65, 6.0, 6.2},
                                               {60, 6.5, 8.499}});
    transport->stop();
    playUntil(clock + 0.1);
}

} // namespace
} // namespace vorn
