// Tests that the MIDI player's transport task allocates nothing while a MIDI track plays: the
// walk ahead of the play position, the playback events it makes and their hand-over to the port.
#include "midi/mmidiplayer.h"

#include "engine/mdatanode.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidievents.h"
#include "midi/tests/playingtrackfixture.h"
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// The MIDI player whose transport task runs as a real-time thread: what it allocates is counted.
class CountedPlayer : public MMidiPlayer
{
public:
    void wakeup(int32_t code, double time) override
    {
        testing::RealtimeAllocationGuard guard;
        MMidiPlayer::wakeup(code, time);
        ++wakeups;
    }
    int32_t wakeups = 0;

protected:
    ~CountedPlayer() override = default;
};

struct PlayerRealtime : testing::PlayingTrackOn<::testing::Test>
{
    void SetUp() override
    {
        counted = new CountedPlayer;
        player = IPtr<MMidiPlayer>::adopt(counted);
        PlayingTrackOn::SetUp();
        // A second part with many notes, so that the walk crosses parts and makes many events.
        auto* part = new MMidiPartEvent(3.5, 20.0);
        piano->getListNode()->addEvent(part);
        for (int32_t i = 0; i < 200; ++i)
            part->getListNode()->addEvent(new MMidiNote(0.05 * i, 0.04, 40 + i % 40));
    }
    // Plays in steps of a refill, taking what the destination heard after each, so that the
    // destination's own queue keeps the room it grew to; answers the notes heard.
    size_t playOn(double until)
    {
        size_t notes = 0;
        while (clock < until) {
            playUntil(clock + 0.25);
            notes += heard().on.size();
        }
        return notes;
    }
    // Starts, lets the first wake-ups (into the dense notes of the second part, and through a
    // cycle's first turn) grow what the player keeps and the destination's queue to more than
    // a refill brings, then plays on counting what the transport task allocates; answers the
    // notes heard meanwhile.
    size_t playCounted()
    {
        start();
        playUntil(12.5);
        EXPECT_GT(playOn(13.5), 10u);
        testing::RealtimeAllocationGuard::reset();
        const int32_t before = counted->wakeups;
        const size_t notes = playOn(17.0);
        EXPECT_GT(counted->wakeups - before, 10);
        return notes;
    }
    // Started, then located to the position twice, the first chase growing what the walks keep:
    // what the second allocates.
    int64_t countChaseAllocations(double position)
    {
        start();
        counted->locate(position);
        midiTrack()->clearPlayback();
        testing::RealtimeAllocationGuard::reset();
        {
            testing::RealtimeAllocationGuard guard;
            counted->locate(position);
        }
        return testing::RealtimeAllocationGuard::count();
    }
    CountedPlayer* counted = nullptr;
};

TEST_F(PlayerRealtime, TheTransportTaskAllocatesNothingWhileATrackPlays)
{
    const size_t notes = playCounted();
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    // The notes of the second part were played meanwhile.
    EXPECT_GT(notes, 50u);
}

TEST_F(PlayerRealtime, TheTransportTaskAllocatesNothingWhileACyclePlays)
{
    // Turns of 1 s over the dense notes: every turn resumes and cuts notes.
    transport->setLocators(seconds(3.5), seconds(4.5));
    transport->setCycleOn(true);
    const size_t notes = playCounted();
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    // Three or more turns of twenty notes.
    EXPECT_GT(notes, 50u);
}

TEST_F(PlayerRealtime, AChaseAllocatesNothing)
{
    // Controllers, program changes and pitch bends on every channel before the position, in
    // the first part and in the second, which plays at it.
    for (int32_t p = 0; p < 2; ++p) {
        auto* part = static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(p));
        ASSERT_NE(part, nullptr);
        for (int32_t i = 0; i < 64; ++i) {
            MMidiEvent* events[] = {new MMidiController(i % 120, i), new MMidiProgramChange(i),
                                    new MMidiPitchBend(64 * i)};
            for (MMidiEvent* e : events) {
                e->setStart(0.01 * i);
                e->setChannel(i % 16);
                part->getListNode()->addEvent(e);
            }
        }
    }
    EXPECT_EQ(countChaseAllocations(4.0), 0);
    // The chase was made: a value for every channel waits to be sent.
    EXPECT_GE(midiTrack()->countQueued(), 16);
    transport->stop();
    playUntil(clock + 0.1);
}

// Located within an early delay of the cycle's end, the chase walks on into the next turn, over
// the dense notes of the second part.
TEST_F(PlayerRealtime, AChaseIntoTheCyclesNextTurnAllocatesNothing)
{
    piano->setDelay(-0.6);
    transport->setLocators(seconds(3.5), seconds(4.5));
    transport->setCycleOn(true);
    EXPECT_EQ(countChaseAllocations(4.2), 0);
    // The next turn's notes the delay moves past the position wait to be sent.
    EXPECT_GT(midiTrack()->countQueued(), 0);
    transport->stop();
    playUntil(clock + 0.1);
}

} // namespace
} // namespace vorn
