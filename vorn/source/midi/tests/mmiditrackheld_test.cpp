// Tests of what a playing MIDI track holds away from rest (the sustain pedal down, the pitch
// bent) when what moved it leaves the play while it is held: the part muted or removed, or the
// messages themselves removed, and the track collected again. The output comes back to rest there
// at once, as a locate to the position would leave it, and not only at the stop; a value the
// part still holds stays, and so does one of a kind the chase filter leaves out.
#include "midi/mmiditrack.h"

#include "engine/mdatanode.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidievents.h"
#include "midi/pmidievent.h"
#include "midi/tests/playingtrackfixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vorn {
namespace {

using Message = testing::SentBytes;
using testing::holds;

const Message kPedalDown{0xB0, 64, 127};
const Message kPedalUp{0xB0, 64, 0};
const Message kBent{0xE0, 12000 & 0x7F, 12000 >> 7};
const Message kBendCentre{0xE0, 0, 0x40};

struct HeldCase;

struct HeldValues : testing::PlayingTrackOn<::testing::TestWithParam<HeldCase>>
{
    void SetUp() override
    {
        PlayingTrackOn::SetUp();
        pedal = new MMidiController(64, 127);
        pedal->setStart(2.1);
        part()->getListNode()->addEvent(pedal);
        bend = new MMidiPitchBend(12000);
        bend->setStart(2.1);
        part()->getListNode()->addEvent(bend);
    }
    void TearDown() override
    {
        MMidiEvent::setChaseFilter(filterBefore);
        PlayingTrackOn::TearDown();
    }
    MEvent* part() const { return piano->getListNode()->eventAt(0); }
    // Takes the event out of the node and lets it go.
    static void remove(MDataNode* node, MEvent* event)
    {
        ASSERT_TRUE(node->removeEvent(event));
        event->release();
    }
    MMidiController* pedal = nullptr;
    MMidiPitchBend* bend = nullptr;
    uint32_t filterBefore = MMidiEvent::getChaseFilter();
};

// What leaves the play at 2.6 s, with what the output is to be brought back to at once.
struct HeldCase
{
    const char* name;
    void (*edit)(HeldValues& test);
    bool pedalUp;
    bool bendCentred;
};

void PrintTo(const HeldCase& held, std::ostream* out)
{
    *out << held.name;
}

TEST_P(HeldValues, AValueMovedByWhatLeftThePlayGoesBackToRestAtOnce)
{
    start();
    playUntil(10.6);
    const std::vector<Message> before = messages();
    ASSERT_TRUE(holds(before, kPedalDown));
    ASSERT_TRUE(holds(before, kBent));

    GetParam().edit(*this);
    player->markClientDirty(midiTrack(), true);
    playUntil(11.0);
    const std::vector<Message> after = messages();
    EXPECT_EQ(holds(after, kPedalUp), GetParam().pedalUp);
    EXPECT_EQ(holds(after, kBendCentre), GetParam().bendCentred);
    // Nothing moves it away again, nor sends again what still holds.
    EXPECT_FALSE(holds(after, kPedalDown));
    EXPECT_FALSE(holds(after, kBent));
    transport->stop();
    playUntil(clock + 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    MidiTrack, HeldValues,
    ::testing::Values(HeldCase{"ThePartMuted", [](HeldValues& t) { t.part()->setMuted(true); }, true, true},
                      HeldCase{"ThePartRemoved",
                               [](HeldValues& t) { t.remove(t.piano->getListNode(), t.part()); }, true, true},
                      HeldCase{"ThePedalRemoved",
                               [](HeldValues& t) { t.remove(t.part()->getListNode(), t.pedal); }, true, false},
                      HeldCase{"TheBendRemoved",
                               [](HeldValues& t) { t.remove(t.part()->getListNode(), t.bend); }, false, true},
                      // The chase never gives the bend: the refresh cannot tell it is gone.
                      HeldCase{"ThePartMutedWithPitchBendsLeftOutOfTheChase",
                               [](HeldValues& t) {
                                   MMidiEvent::setChaseFilter(MMidiEvent::getChaseFilter() |
                                                              MMidiEvent::kChaseNoPitchBend);
                                   t.part()->setMuted(true);
                               },
                               true, false},
                      HeldCase{"ANoteRemoved",
                               [](HeldValues& t) {
                                   MDataNode* notes = t.part()->getListNode();
                                   t.remove(notes, notes->eventAt(notes->countEvents() - 1));
                               },
                               false, false}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorn
