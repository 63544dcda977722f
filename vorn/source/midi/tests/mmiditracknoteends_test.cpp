// Tests of a playing MIDI track heard at sequencer destinations, which end each note by a
// note-off of their own: whatever happens while a note sounds (a stop, a locate, a mute or a solo,
// an edit of its part and its undo, the track removed and brought back by undo, another port or
// channel, a cycle), every note-on that goes out is followed by exactly one note-off of its
// port, channel and key before the key is struck there again; two notes of one key that overlap,
// in the part or through an edit made while the first sounds, each end before the key is struck
// again, and no note-off is left over to cut the later one short.
#include "midi/mmiditrack.h"

#include "engine/mdatanode.h"
#include "engine/minsertcommand.h"
#include "engine/mtrackcommands.h"
#include "graphed/gactionprocessor.h"
#include "gui/values/uvalue.h"
#include "midi/mmidichannelevents.h"
#include "midi/palsamidiport.h"
#include "midi/pmidichannel.h"
#include "midi/tests/checkedport.h"
#include "midi/tests/playingtrackfixture.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace vorn {
namespace {

using test::CheckedPort;

// The piano (60 from 2 s to 5 s among its notes, another 60 from 4 s to 6 s, a bend and the
// sustain pedal held from 2.6 s) plays into the synth, a sequencer destination that the test
// drains at every tick of the transport's clock, as it does the pads.
template <class Param>
struct PlayingIntoSequencer : testing::PlayingTrackOn<::testing::TestWithParam<Param>>
{
    using Fixture = testing::PlayingTrackOn<::testing::TestWithParam<Param>>;

    void SetUp() override
    {
        Fixture::SetUp();
        this->midiTrack()->getMidiOutput()->disconnectAll();
        ASSERT_TRUE(this->midiTrack()->getMidiOutput()->connect(synth.get()));
        part()->getListNode()->addEvent(new MMidiNote(4.0, 2.0, 60));
        auto* bend = new MMidiPitchBend(12000);
        bend->setStart(2.6);
        part()->getListNode()->addEvent(bend);
        auto* pedal = new MMidiController(64, 127);
        pedal->setStart(2.6);
        part()->getListNode()->addEvent(pedal);
    }
    void playUntil(double until)
    {
        for (; this->clock <= until + 1e-9; this->clock += 0.01) {
            this->tickAt(this->clock);
            synthOutput.drain();
            padsOutput.drain();
        }
    }
    MMidiPartEvent* part() const { return static_cast<MMidiPartEvent*>(this->piano->getListNode()->eventAt(0)); }
    void collectAgain() { this->player->markClientDirty(this->midiTrack(), true); }

    CheckedPort synthPort{"Synth"};
    CheckedPort padsPort{"Pads"};
    PAlsaMidiDestination synthOutput{synthPort, &test::engineSeconds};
    PAlsaMidiDestination padsOutput{padsPort, &test::engineSeconds};
    IPtr<PMidiInput> synth = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Synth", &synthOutput));
    IPtr<PMidiInput> pads = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Pads", &padsOutput));
};

struct PlayingNoteEnds;

// What happens while the piano plays, from engine time 2.7 s on (60 sounds from 2 s to 5 s).
struct WhileSounding
{
    const char* name;
    void (*act)(PlayingNoteEnds& test);
};

void PrintTo(const WhileSounding& happening, std::ostream* out)
{
    *out << happening.name;
}

struct PlayingNoteEnds : PlayingIntoSequencer<WhileSounding>
{
    void editChannel(int32_t tag, int32_t value, MMidiTrackEvent* track)
    {
        track->getMidiChannelObject()->getValueByTag(tag)->editInt(value);
    }
    // Performs the command as an undoable action of the project and lets it go.
    void perform(MCommand* command)
    {
        ASSERT_TRUE(command->executeAsAction(u"Edit", root.get()));
        command->release();
    }
    GActionProcessor* history() const { return root->getActionProcessor(); }
    // Performs the edit of the part, plays on while it is heard and undoes it.
    void performAndUndo(MCommand* command)
    {
        perform(command);
        collectAgain();
        playUntil(clock + 0.3);
        ASSERT_TRUE(history()->undo());
        collectAgain();
    }
};

TEST_P(PlayingNoteEnds, EveryNoteOnIsFollowedByExactlyOneNoteOffOfItsPortChannelAndKey)
{
    start();
    playUntil(10.8);
    ASSERT_GT(synthPort.notes, 0);
    GetParam().act(*this);
    playUntil(clock + 1.5);
    transport->stop();
    // Long enough for every note-off that is still to come.
    playUntil(clock + 10.0);
    EXPECT_EQ(synthPort.faults + padsPort.faults, "");
    EXPECT_EQ(synthPort.leftSounding() + padsPort.leftSounding(), "");
}

INSTANTIATE_TEST_SUITE_P(
    MidiTrack, PlayingNoteEnds,
    ::testing::Values(
        WhileSounding{"NothingButTheStop", [](PlayingNoteEnds&) {}},
        WhileSounding{"ALocate",
                      [](PlayingNoteEnds& t) {
                          t.transport->locate(PlayingNoteEnds::seconds(3.9));
                          t.playUntil(t.clock + 0.1);
                          t.transport->start();
                      }},
        WhileSounding{"TheTrackMutedAndUnmuted",
                      [](PlayingNoteEnds& t) {
                          t.piano->setMuted(true);
                          t.playUntil(t.clock + 0.3);
                          t.piano->setMuted(false);
                      }},
        WhileSounding{"ItsChannelMutedAndUnmuted",
                      [](PlayingNoteEnds& t) {
                          t.editChannel(PMidiChannel::kTagMute, 1, t.piano);
                          t.playUntil(t.clock + 0.3);
                          t.editChannel(PMidiChannel::kTagMute, 0, t.piano);
                      }},
        WhileSounding{"AnotherTrackSoloedAndUnsoloed",
                      [](PlayingNoteEnds& t) {
                          t.editChannel(PMidiChannel::kTagSolo, 1, t.keys);
                          t.playUntil(t.clock + 0.3);
                          t.editChannel(PMidiChannel::kTagSolo, 0, t.keys);
                      }},
        WhileSounding{"ThePartMutedAndUnmuted",
                      [](PlayingNoteEnds& t) {
                          t.part()->setMuted(true);
                          t.collectAgain();
                          t.playUntil(t.clock + 0.3);
                          t.part()->setMuted(false);
                          t.collectAgain();
                      }},
        WhileSounding{"ThePartMoved",
                      [](PlayingNoteEnds& t) {
                          t.part()->setStart(0.3);
                          t.collectAgain();
                      }},
        WhileSounding{"ThePartShortened",
                      [](PlayingNoteEnds& t) {
                          t.part()->setLength(2.8);
                          t.collectAgain();
                      }},
        WhileSounding{"TheNoteShortened",
                      [](PlayingNoteEnds& t) {
                          t.part()->getListNode()->eventAt(0)->setLength(0.8);
                          t.collectAgain();
                      }},
        WhileSounding{"TheNotesPitchChanged",
                      [](PlayingNoteEnds& t) {
                          t.part()->getListNode()->eventAt(0)->setVertical(61);
                          t.collectAgain();
                      }},
        WhileSounding{"TheOutputSentToAnotherPort",
                      [](PlayingNoteEnds& t) { ASSERT_TRUE(t.midiTrack()->setOutputPort(t.pads.get())); }},
        WhileSounding{"TheTracksChannelChanged",
                      [](PlayingNoteEnds& t) {
                          t.midiTrack()->setMidiChannelNumber(5);
                          t.collectAgain();
                      }},
        WhileSounding{"ThePlayersClientsReset", [](PlayingNoteEnds& t) { t.player->resetClients(); }},
        WhileSounding{"TheTrackLeavingItsProjectAndComingBack",
                      [](PlayingNoteEnds& t) {
                          ASSERT_TRUE(t.midiTrack()->disconnect());
                          t.playUntil(t.clock + 0.3);
                          ASSERT_TRUE(t.midiTrack()->connect());
                      }},
        WhileSounding{"ANoteInsertedAndTheInsertUndone",
                      [](PlayingNoteEnds& t) {
                          t.performAndUndo(new MInsertCommand(new MMidiNote(2.72, 1.0, 67), t.part()->getListNode()));
                      }},
        WhileSounding{"ThePartRemovedAndBroughtBackByUndo",
                      [](PlayingNoteEnds& t) {
                          t.performAndUndo(new MRemoveCommand(t.part(), t.piano->getListNode()));
                      }},
        WhileSounding{"TheTrackRemovedAndBroughtBackByUndoAndRedo",
                      [](PlayingNoteEnds& t) {
                          t.perform(new MRemoveTrackCommand(t.piano, t.root->getListNode()));
                          t.playUntil(t.clock + 0.3);
                          ASSERT_TRUE(t.history()->undo());
                          t.collectAgain();
                          t.playUntil(t.clock + 0.3);
                          ASSERT_TRUE(t.history()->redo());
                          t.playUntil(t.clock + 0.3);
                          ASSERT_TRUE(t.history()->undo());
                          t.collectAgain();
                      }},
        WhileSounding{"ACycleShorterThanTheNote",
                      [](PlayingNoteEnds& t) {
                          t.transport->setLocators(PlayingNoteEnds::seconds(2.5), PlayingNoteEnds::seconds(2.9));
                          t.transport->setCycleOn(true);
                          t.playUntil(t.clock + 2.0);
                      }},
        WhileSounding{"TheLocatorsMovedWhileTheCyclePlays",
                      [](PlayingNoteEnds& t) {
                          t.transport->setLocators(PlayingNoteEnds::seconds(2.5), PlayingNoteEnds::seconds(4.5));
                          t.transport->setCycleOn(true);
                          t.playUntil(t.clock + 1.2);
                          t.transport->setLocators(PlayingNoteEnds::seconds(2.5), PlayingNoteEnds::seconds(3.9));
                      }}),
    [](const ::testing::TestParamInfo<WhileSounding>& info) { return std::string(info.param.name); });

// How the piano comes to play two notes of 60 that overlap, done at engine time 2.7 s while the
// first sounds (none: the part holds them), and where the second then starts.
struct Overlap
{
    const char* name;
    void (*edit)(MMidiPartEvent& part);
    double secondStart;
};

void PrintTo(const Overlap& overlap, std::ostream* out)
{
    *out << overlap.name;
}

using PlayingKeys = PlayingIntoSequencer<Overlap>;

TEST_P(PlayingKeys, EachNoteOfAKeyEndsBeforeTheKeyIsStruckAgainAndTheLastLastsItsLength)
{
    start();
    playUntil(10.8);
    ASSERT_NEAR(transport->getEngineSeconds(), 2.7, 0.02);
    if (GetParam().edit) {
        GetParam().edit(*part());
        collectAgain();
    }
    playUntil(15.0);
    ASSERT_GE(synthPort.key60.size(), 4u);
    for (size_t i = 0; i < synthPort.key60.size(); ++i)
        EXPECT_EQ(synthPort.key60[i].on, i % 2 == 0) << "event " << i << " at " << synthPort.key60[i].time;
    const double start = GetParam().secondStart;
    EXPECT_NEAR(synthPort.key60[synthPort.key60.size() - 2].time, start, 0.02);
    EXPECT_NEAR(synthPort.key60.back().time, start + 2.0, 0.02) << "the second note lasts its length";
    transport->stop();
    playUntil(clock + 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    MidiTrack, PlayingKeys,
    ::testing::Values(Overlap{"InThePart", nullptr, 4.0},
                      Overlap{"TheSoundingNoteShortened",
                              [](MMidiPartEvent& part) { part.getListNode()->eventAt(0)->setLength(0.8); }, 4.0},
                      Overlap{"ThePartMovedLater", [](MMidiPartEvent& part) { part.setStart(0.2); }, 4.2}),
    [](const ::testing::TestParamInfo<Overlap>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorn
