// Tests of a playing MIDI track heard at a sequencer destination, which ends each note by a
// note-off of its own: two notes of one key that overlap, in the part or through an edit made
// while the first sounds, each end before the key is struck again, and no note-off is left over
// to cut a later note of the key short.
#include "midi/mmiditrack.h"

#include "engine/mdatanode.h"
#include "midi/palsamidiport.h"
#include "midi/tests/alsaseenevent.h"
#include "midi/tests/playingtrackfixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vorn {
namespace {

double engineSeconds()
{
    return TGTransport::instance() ? TGTransport::instance()->getEngineSeconds() : 0.0;
}

// A note-on or note-off of key 60 as it went out, at the engine time it went out.
struct KeyEvent
{
    bool on;
    double time;
};

// Keeps what goes out for key 60 on channel 1.
struct KeySink final : IAlsaEventSink
{
    void output(snd_seq_event_t& event) override
    {
        const test::Seen seen = test::seen(event);
        if (seen.channel != 0 || seen.first != 60)
            return;
        if (seen.type == SND_SEQ_EVENT_NOTEON && seen.second > 0)
            sent.push_back({true, engineSeconds()});
        else if (seen.type == SND_SEQ_EVENT_NOTEOFF || seen.type == SND_SEQ_EVENT_NOTEON)
            sent.push_back({false, engineSeconds()});
    }
    void flush() override {}

    std::vector<KeyEvent> sent;
};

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

// The piano (60 from 2 s to 5 s among its notes, and another 60 from 4 s to 6 s) plays into a
// sequencer destination that the test drains at every tick of the transport's clock.
struct PlayingKeys : testing::PlayingTrackOn<::testing::TestWithParam<Overlap>>
{
    void SetUp() override
    {
        testing::PlayingTrackOn<::testing::TestWithParam<Overlap>>::SetUp();
        midiTrack()->getMidiOutput()->disconnectAll();
        ASSERT_TRUE(midiTrack()->getMidiOutput()->connect(port.get()));
        part()->getListNode()->addEvent(new MMidiNote(4.0, 2.0, 60));
    }
    void playAndDrainUntil(double until)
    {
        for (; clock <= until + 1e-9; clock += 0.01) {
            tickAt(clock);
            synth.drain();
        }
    }
    MMidiPartEvent* part() const { return static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(0)); }

    KeySink sink;
    PAlsaMidiDestination synth{sink, &engineSeconds};
    IPtr<PMidiInput> port = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Synth", &synth));
};

TEST_P(PlayingKeys, EachNoteOfAKeyEndsBeforeTheKeyIsStruckAgainAndTheLastLastsItsLength)
{
    start();
    playAndDrainUntil(10.8);
    ASSERT_NEAR(transport->getEngineSeconds(), 2.7, 0.02);
    if (GetParam().edit) {
        GetParam().edit(*part());
        player->markClientDirty(midiTrack(), true);
    }
    playAndDrainUntil(15.0);
    ASSERT_GE(sink.sent.size(), 4u);
    for (size_t i = 0; i < sink.sent.size(); ++i)
        EXPECT_EQ(sink.sent[i].on, i % 2 == 0) << "event " << i << " at " << sink.sent[i].time;
    const double start = GetParam().secondStart;
    EXPECT_NEAR(sink.sent[sink.sent.size() - 2].time, start, 0.02);
    EXPECT_NEAR(sink.sent.back().time, start + 2.0, 0.02) << "the second note lasts its length";
    transport->stop();
    playAndDrainUntil(clock + 0.1);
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
