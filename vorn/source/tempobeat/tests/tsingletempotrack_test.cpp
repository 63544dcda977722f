// Tests of the constant tempo track: conversions at its tempo, interface queries and copies.
#include "tempobeat/tsingletempotrack.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(TSingleTempoTrack, ConvertsAtItsTempo)
{
    struct Case
    {
        float tempo;
        double seconds;
    };
    for (const Case c : {Case{120.0f, 1.0}, Case{120.0f, 0.5}, Case{93.7f, 3.25}, Case{60.0f, -2.0}}) {
        // adopt takes over the reference that comes with new, so the track is freed when the
        // pointer goes at the end of each pass.
        IPtr<TSingleTempoTrack> track = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(c.tempo));
        const double beat = 60.0 / static_cast<double>(c.tempo);
        // A beat lasts 60 / tempo seconds and holds 480 ticks: at 120 BPM 1.0 s is 1.0 / 0.5 * 480
        // = 960 ticks. At 60 BPM -2.0 s gives -960, so times before 0 count at the same tempo.
        EXPECT_DOUBLE_EQ(track->secondsToTicks(c.seconds), c.seconds / beat * 480.0);
        EXPECT_DOUBLE_EQ(track->ticksToSeconds(track->secondsToTicks(c.seconds)), c.seconds);
        EXPECT_EQ(track->getTempoAt(12345.0), c.tempo);
        EXPECT_EQ(track->getTempoAtSeconds(9.0), c.tempo);
    }
    IPtr<TSingleTempoTrack> track = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(120.0f));
    EXPECT_EQ(track->secondsToTicks(1.0), 960.0);
    EXPECT_EQ(track->ticksToSeconds(480.0), 0.5);
}

TEST(TSingleTempoTrack, FixedTempoIsItsTempo)
{
    IPtr<TSingleTempoTrack> track = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(100.0f));
    // Switching the mode off has no effect here: the track still reports a fixed tempo.
    track->setFixedTempoMode(false);
    EXPECT_TRUE(track->isFixedTempo());
    EXPECT_FALSE(track->testTrackFlags());
    track->setFixedTempo(150.0f);
    EXPECT_EQ(track->getFixedTempo(), 150.0f);
    EXPECT_EQ(track->getTempoAt(0.0), 150.0f);
    // The new tempo reaches the conversions too: a quarter at 150 BPM lasts 60 / 150 = 0.4 s.
    EXPECT_DOUBLE_EQ(track->ticksToSeconds(480.0), 0.4);
}

TEST(TSingleTempoTrack, AnswersItsInterfaceAndClonesItsTempo)
{
    IPtr<TSingleTempoTrack> track = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(75.0f));
    IPtr<ITempoTrack> face = queryInterface<ITempoTrack>(static_cast<CmObject*>(track.get()));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->getTempoAt(0.0), 75.0f);
    // Read while face still holds its reference; the reset must take exactly one off the track's
    // own count.
    const int32_t before = track->getRefCount();
    face.reset();
    EXPECT_EQ(track->getRefCount(), before - 1);
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(track->clone());
    ASSERT_TRUE(copy->isA("TSingleTempoTrack"));
    EXPECT_EQ(static_cast<TSingleTempoTrack&>(*copy).getFixedTempo(), 75.0f);
}

} // namespace
} // namespace vorn
