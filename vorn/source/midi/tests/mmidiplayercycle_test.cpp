// Tests of MIDI playback after a locate and in a cycle, heard at a destination connected to the
// track's output port while the transport plays: a locate resumes every note sounding at the new
// position, and a cycle, or a track's own loop, plays its range again and again, each turn's
// notes ended at its end.
#include "midi/mmidiplayer.h"

#include "engine/mmovecommands.h"
#include "engine/trackloophandler.h"
#include "graphed/gactionprocessor.h"
#include "midi/mmidieventcommands.h"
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

// What the destination received: the notes switched on that start before a time, in time
// order, and the pitches of the notes ended at once; any other message fails the test.
struct Received
{
    std::vector<Struck> struck;
    std::vector<int32_t> ended;
};

Received receivedBefore(PMidiLoopback& loopback, double before)
{
    std::vector<IPtr<PMidiEvent>> events;
    loopback.takeAll(events);
    Received received;
    for (const IPtr<PMidiEvent>& event : events) {
        const int32_t kind = event->getStatus() & 0xF0;
        if (kind == PMidiEvent::kNoteOn && event->getData2() != 0) {
            if (event->getTime() < before)
                received.struck.push_back({event->getData1(), event->getTime(), event->getEnd()});
            continue;
        }
        EXPECT_EQ(kind, testing::kNoteOff);
        EXPECT_DOUBLE_EQ(event->getTime(), -1.0);
        received.ended.push_back(event->getData1());
    }
    return received;
}

std::vector<Struck> struckBefore(PMidiLoopback& loopback, double before)
{
    Received received = receivedBefore(loopback, before);
    EXPECT_TRUE(received.ended.empty());
    return received.struck;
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

TEST_F(PlayingTrack, ANoteOnTheCyclesStartPlaysOnceEachTurnAndOneOnItsEndNever)
{
    // Cycle 2 s to 4 s, from 1.9 s: 60 starts on the cycle's start, 65 on its end.
    transport->setLocators(seconds(2.0), seconds(4.0));
    transport->setCycleOn(true);
    start();
    playUntil(16.2);
    ASSERT_GE(transport->getEnginePosition().getSeconds(), 8.1 - 1e-9);
    expectStruck(struckBefore(loopback, 8.1), {{60, 2.0, 3.999},
                                               {62, 2.2, 2.3},
                                               {64, 3.0, 3.2},
                                               {60, 4.0, 5.999},
                                               {62, 4.2, 4.3},
                                               {64, 5.0, 5.2},
                                               {60, 6.0, 7.999},
                                               {62, 6.2, 6.3},
                                               {64, 7.0, 7.2},
                                               {60, 8.0, 9.999}});
    transport->stop();
    playUntil(clock + 0.1);
}

TEST_F(PlayingTrack, ACycleAcrossAPartResumesNoNoteBegunBeforeThePartAndEndsNotesAtItsEnd)
{
    // A part from 10 s to 14 s: 70 began before it (9 s to 12 s), 72 runs past its end (11 s to
    // 16 s). Its copies are counted, as the arrangement's drawing does. The cycle, 10.5 s to
    // 15 s, takes 4.5 s of engine time each turn.
    auto* part = new MMidiPartEvent(10.0, 4.0);
    part->getListNode()->addEvent(new MMidiNote(-1.0, 3.0, 70));
    part->getListNode()->addEvent(new MMidiNote(1.0, 5.0, 72));
    ASSERT_TRUE(piano->getListNode()->addEvent(part));
    ASSERT_EQ(part->getListNode()->getInstanceCount(), 1);
    transport->setLocators(seconds(10.5), seconds(15.0));
    transport->setCycleOn(true);
    this->runFrom(10.4, 10.0);
    clock = 10.0;
    playUntil(19.0);
    ASSERT_GE(transport->getEnginePosition().getSeconds(), 19.4 - 1e-9);
    // Neither the start nor a turn's chase brings 70 back; 72 ends at the part's end each turn.
    expectStruck(struckBefore(loopback, 19.4), {{72, 11.0, 14.0}, {72, 15.5, 18.5}});
    transport->stop();
    playUntil(clock + 0.1);
}

TEST_F(PlayingTrack, LocatorsMovedWhileTheCyclePlaysDropWhatWasCollectedThroughTheOldOnes)
{
    transport->setLocators(seconds(2.5), seconds(4.5));
    transport->setCycleOn(true);
    start();
    // Engine time 3.8 s: 65 at 4 s is collected, not yet sent.
    playUntil(11.9);
    expectStruck(struckBefore(loopback, 10.0), {{60, 2.0, 4.499}, {62, 2.2, 2.3}, {64, 3.0, 3.2}});
    ASSERT_EQ(midiTrack()->countQueued(), 1);

    // The cycle now ends at 3.9 s: at the next wake-up (engine time 4 s, the cycle's start
    // passed) 65, outside the cycle, is dropped unheard and 60, sent to end at 4.499 s, ends at
    // once; the turn goes on with 64 at engine time 4.4 s.
    transport->setLocators(seconds(2.5), seconds(3.9));
    playUntil(13.0);
    ASSERT_GE(transport->getEnginePosition().getSeconds(), 4.9 - 1e-9);
    Received after = receivedBefore(loopback, 4.9);
    EXPECT_EQ(after.ended, (std::vector<int32_t>{60}));
    expectStruck(after.struck, {{64, 4.4, 4.6}});
    transport->stop();
    playUntil(clock + 0.1);
}

TEST_F(PlayingTrack, ATrackPlaysItsOwnLoopInPhaseWithEngineTime)
{
    // The piano loops 2 s to 3.5 s; the loop's place is taken from engine time, so engine time
    // 1.9 s plays it at 2.4 s and it begins again at engine times 3 s and 4.5 s.
    piano->getLoopHandler()->setLoop(true, 2.0, 3.5);
    ASSERT_TRUE(piano->getLoopHandler()->isLoopInEffect());
    start();
    playUntil(13.1);
    ASSERT_GE(transport->getEnginePosition().getSeconds(), 5.0 - 1e-9);
    // 60 sounds at the loop's place 2.4 s (chased, at its own start moved with the loop) and
    // ends 1 ms before the loop's end in every turn; 65 at 4 s lies outside the loop.
    expectStruck(struckBefore(loopback, 5.0), {{60, 1.5, 2.999},
                                               {64, 2.5, 2.7},
                                               {60, 3.0, 4.499},
                                               {62, 3.2, 3.3},
                                               {64, 4.0, 4.2},
                                               {60, 4.5, 5.999},
                                               {62, 4.7, 4.8}});
    transport->stop();
    playUntil(clock + 0.1);
    piano->getLoopHandler()->setLoop(false, -1.0, -1.0);
}

// A user's cycle: while the cycle 2.5 s to 4.5 s plays, 64 is transposed to 67 and 65 moved to
// 3.5 s through the undo history, and in the next turn both edits are undone. Each turn plays
// the notes as the project holds them when the turn reaches them, every note once, each ended
// by the cycle's end at the latest.
TEST_F(PlayingTrack, EditsAndTheirUndoWhileTheCyclePlaysAreHeardFromTheNextNoteOn)
{
    auto* part = static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(0));
    auto* third = static_cast<MMidiNote*>(part->getListNode()->eventAt(2));
    auto* fourth = static_cast<MMidiNote*>(part->getListNode()->eventAt(3));
    ASSERT_EQ(third->getPitch(), 64);
    ASSERT_EQ(fourth->getPitch(), 65);
    root->setUpdater(true);
    transport->setLocators(seconds(2.5), seconds(4.5));
    transport->setCycleOn(true);
    start();
    // Engine time is the clock less 8.1 s: 2.6 s, before 64 at 3 s is handed over.
    playUntil(10.7);
    // The changes reach the tracks, and the player collects the changed ones again, at the
    // program's next idle pass.
    auto idle = [this] {
        root->deliverChanges();
        IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("Idle"));
        player->notify(message.get());
    };
    auto edit = [this, &idle](MCommand* command, const char16_t* title) {
        IPtr<MCommand> held = IPtr<MCommand>::adopt(command);
        ASSERT_TRUE(held->executeAsAction(title, root.get()));
        idle();
    };
    edit(new MMidiData1Command(third, part->getListNode(), 67), u"Transpose");
    edit(new MSimpleMoveCommand(fourth, part->getListNode(), 3.5), u"Move");
    // Engine time 5.3 s, the second turn at 3.3 s: 67 has sounded and ended in it.
    playUntil(13.4);
    GActionProcessor* history = root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    ASSERT_TRUE(history->undo());
    idle();
    // Up to the third turn's end at engine time 8.5 s.
    playUntil(16.6);
    ASSERT_GE(transport->getEnginePosition().getSeconds(), 8.5 - 1e-9);
    expectStruck(struckBefore(loopback, 8.5), {{60, 2.0, 4.499},
                                               {62, 2.2, 2.3},
                                               {67, 3.0, 3.2},
                                               {65, 3.5, 3.7},
                                               {60, 4.5, 6.499},
                                               {67, 5.0, 5.2},
                                               {65, 6.0, 6.2},
                                               {60, 6.5, 8.499},
                                               {64, 7.0, 7.2},
                                               {65, 8.0, 8.2}});
    transport->stop();
    playUntil(clock + 0.1);
}

// The cycle 2.5 s to 4.5 s from 1.9 s: in the second turn 60 sounds from the turn's start at
// engine time 4.5 s, struck by the chase at the wrap. The track collected again there (an edit
// anywhere in it) finds that note sounding and neither ends nor strikes it again.
TEST_F(PlayingTrack, ATrackCollectedAgainInALaterTurnKeepsTheNoteChasedAtTheTurnsStart)
{
    transport->setLocators(seconds(2.5), seconds(4.5));
    transport->setCycleOn(true);
    start();
    // Engine time 5.3 s, the second turn at 3.3 s.
    playUntil(13.4);
    expectStruck(struckBefore(loopback, 5.3),
                 {{60, 2.0, 4.499}, {62, 2.2, 2.3}, {64, 3.0, 3.2}, {65, 4.0, 4.2}, {60, 4.5, 6.499}, {64, 5.0, 5.2}});
    player->markClientDirty(midiTrack(), true);
    playUntil(14.6);
    expectStruck(struckBefore(loopback, 6.5), {{65, 6.0, 6.2}});
    transport->stop();
    playUntil(clock + 0.1);
}

// As above, collected again at engine time 6.2 s, late in the second turn: the player has
// collected the third turn's start at 6.5 s already, and the note chased at the second turn's
// start still sounds and is neither ended nor struck again.
TEST_F(PlayingTrack, ATrackCollectedAgainAfterTheNextTurnIsCollectedKeepsTheNoteChasedAtTheTurnsStart)
{
    transport->setLocators(seconds(2.5), seconds(4.5));
    transport->setCycleOn(true);
    start();
    // Engine time 6.2 s; the look-ahead reaches past the wrap at 6.5 s.
    playUntil(14.3);
    ASSERT_GT(player->getCollectedEnd(), 6.5);
    player->markClientDirty(midiTrack(), true);
    playUntil(14.55);
    expectStruck(struckBefore(loopback, 6.45), {{60, 2.0, 4.499},
                                                {62, 2.2, 2.3},
                                                {64, 3.0, 3.2},
                                                {65, 4.0, 4.2},
                                                {60, 4.5, 6.499},
                                                {64, 5.0, 5.2},
                                                {65, 6.0, 6.2}});
    transport->stop();
    playUntil(clock + 0.1);
}

// The cycle 2.5 s to 4.5 s from 1.9 s: in the second turn 60 sounds from the turn's start at
// engine time 4.5 s, struck by the chase at the wrap to end before the cycle's end. The cycle's
// end moved there, earlier or later, and the track collected again then (an edit anywhere in
// it), the note sounds on, neither ended nor struck again in the turn.
TEST_F(PlayingTrack, LocatorsMovedInATurnAndAnEditThereLeaveTheNoteChasedAtTheTurnsStartSounding)
{
    for (const double end : {4.4, 5.0}) {
        SCOPED_TRACE(end);
        transport->setLocators(seconds(2.5), seconds(4.5));
        transport->setCycleOn(true);
        start();
        // Engine time 5.3 s, the second turn at 3.3 s.
        playUntil(clock + 3.4);
        expectStruck(struckBefore(loopback, 5.3), {{60, 2.0, 4.499},
                                                   {62, 2.2, 2.3},
                                                   {64, 3.0, 3.2},
                                                   {65, 4.0, 4.2},
                                                   {60, 4.5, 6.499},
                                                   {64, 5.0, 5.2}});
        transport->setLocators(seconds(2.5), seconds(end));
        playUntil(clock + 0.2);
        player->markClientDirty(midiTrack(), true);
        // Engine time 6.35 s, before the earlier end's wrap.
        playUntil(clock + 0.85);
        expectStruck(struckBefore(loopback, 6.35), {{65, 6.0, 6.2}});
        transport->stop();
        playUntil(clock + 0.1);
        receivedBefore(loopback, 0.0);
    }
}

// The piano loops 0 s to 6 s, in phase with engine time, while the cycle 2.5 s to 4.5 s plays
// from 1.9 s: 60 (2 s to 5 s) sounds through the cycle's wrap at engine time 4.5 s. The track
// collected again at 4.8 s finds it sounding from 2 s and neither ends nor strikes it again.
TEST_F(PlayingTrack, ALoopingTrackCollectedAgainInALaterTurnOfTheCycleKeepsItsSoundingNote)
{
    piano->getLoopHandler()->setLoop(true, 0.0, 6.0);
    ASSERT_TRUE(piano->getLoopHandler()->isLoopInEffect());
    transport->setLocators(seconds(2.5), seconds(4.5));
    transport->setCycleOn(true);
    start();
    // Engine time 4.8 s.
    playUntil(12.9);
    expectStruck(struckBefore(loopback, 4.8), {{60, 2.0, 5.0}, {62, 2.2, 2.3}, {64, 3.0, 3.2}, {65, 4.0, 4.2}});
    player->markClientDirty(midiTrack(), true);
    playUntil(13.5);
    expectStruck(struckBefore(loopback, 5.4), {});
    transport->stop();
    playUntil(clock + 0.1);
    piano->getLoopHandler()->setLoop(false, -1.0, -1.0);
}

} // namespace
} // namespace vorn
