// Tests of a MIDI track playing while its output port is connected to nothing: what falls due is
// heard nowhere and does not pile up for the port chosen later.
#include "midi/mmiditrack.h"

#include "midi/tests/playingtrackfixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using PlayingTrack = testing::PlayingTrackOn<::testing::Test>;

TEST_F(PlayingTrack, WithNoPortWhatFallsDueIsDroppedAndAPortChosenLaterGetsOnlyWhatIsDueNow)
{
    // A note every 0.1 s from 2 s to 14 s.
    auto* part = static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(0));
    for (int32_t i = 0; i < 120; ++i)
        part->getListNode()->addEvent(new MMidiNote(2.0 + 0.1 * i, 0.05, 20 + i % 100));
    midiTrack()->getMidiOutput()->disconnectAll();
    start();
    playUntil(20.0);
    ASSERT_GT(transport->getEnginePosition().getSeconds(), 11.5);
    // What the player collected ahead of the engine, no more.
    EXPECT_LE(midiTrack()->countQueued(), 10);

    ASSERT_TRUE(midiTrack()->getMidiOutput()->connect(destination.get()));
    // Up to the first wake-up that sends.
    for (const double until = clock + 0.5; loopback.countQueued() == 0 && clock < until;)
        playUntil(clock);
    const double now = transport->getEnginePosition().getSeconds();
    std::vector<IPtr<PMidiEvent>> events;
    loopback.takeAll(events);
    ASSERT_FALSE(events.empty());
    EXPECT_LE(events.size(), 4u);
    for (const IPtr<PMidiEvent>& event : events) {
        EXPECT_GE(event->getTime(), now - 0.1) << int(event->getData1());
        EXPECT_LT(event->getTime(), now + 0.25) << int(event->getData1());
    }
}

} // namespace
} // namespace vorn
