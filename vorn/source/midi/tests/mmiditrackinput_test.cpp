// Tests of a MIDI track's input: taken only while the channel's record-enable or monitor switch
// is on, passed thru to the output on the track's channel at once, filtered of system messages,
// each note ended on the channel it sounds on, ended at a switch-off even while an input thread
// delivers, pedals, bends and pressure brought back to rest once by the last input channel
// holding them, and shown on the activity meter that decays at idle.
#include "midi/mmiditrack.h"

#include "collect/fmessage.h"
#include "gui/values/uvalue.h"
#include "midi/palsamidiport.h"
#include "midi/pmidichannel.h"
#include "midi/pmidievent.h"
#include "midi/pmidiloopback.h"
#include "midi/psysexevent.h"
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace vorn {
namespace {

struct Thru
{
    int status;
    int data1;
    int data2;
    double time;
    bool fromTrack;

    bool operator==(const Thru&) const = default;
};

void PrintTo(const Thru& t, std::ostream* out)
{
    *out << "{" << t.status << ", " << t.data1 << ", " << t.data2 << ", " << t.time << ", " << t.fromTrack << "}";
}

// A track whose input listens to a source and whose output goes to a loopback.
struct MidiTrackInput : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(source->connect(track->getMidiInput()));
        ASSERT_TRUE(track->getMidiOutput()->connect(synth.get()));
    }
    void TearDown() override
    {
        source->disconnectAll();
        track->getMidiOutput()->disconnectAll();
    }

    void play(uint8_t status, uint8_t data1, uint8_t data2)
    {
        IPtr<PMidiEvent> event = IPtr<PMidiEvent>::adopt(new PMidiEvent(status, data1, data2, 12.0));
        source->deliver(event.get());
    }
    // As the user switches it on the channel.
    void setSwitch(int32_t tag, int32_t on) { track->getChannel()->getValueByTag(tag)->editInt(on); }

    std::vector<Thru> heard()
    {
        std::vector<IPtr<PMidiEvent>> events;
        loopback.takeAll(events);
        std::vector<Thru> result;
        for (const IPtr<PMidiEvent>& event : events)
            result.push_back({event->getStatus(), event->getData1(), event->getData2(), event->getTime(),
                              event->getSender() == track.get()});
        return result;
    }

    IPtr<MMidiTrack> track = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
    IPtr<PMidiOutput> source = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Keys"));
    PMidiLoopback loopback;
    IPtr<PMidiInput> synth = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Synth", &loopback));
};

TEST_F(MidiTrackInput, WithoutRecordEnableOrMonitorNothingIsTaken)
{
    play(0x90, 60, 100);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(track->getInputActivity(), 0);
    EXPECT_FALSE(track->isInputTaken());
}

TEST_F(MidiTrackInput, EitherSwitchPassesChannelMessagesThruOnTheTracksChannelAtOnce)
{
    const struct
    {
        int32_t tag;
        bool monitoring;
    } switches[] = {{PMidiChannel::kTagMonitor, true}, {PMidiChannel::kTagRecordEnable, false}};
    for (const auto& on : switches) {
        SCOPED_TRACE(on.tag);
        setSwitch(on.tag, 1);
        EXPECT_TRUE(track->isInputTaken());
        EXPECT_EQ(track->hasMidiFlag(MMidiTrack::kMonitoring), on.monitoring);
        track->setMidiChannelNumber(5);
        play(0x93, 60, 100);
        play(0xB0, 7, 90);
        play(0xF8, 0, 0);
        const uint8_t message[] = {0xF0, 0x7E, 0xF7};
        IPtr<PSysexEvent> sysex = IPtr<PSysexEvent>::adopt(new PSysexEvent(message, 3, 12.0));
        source->deliver(sysex.get());
        EXPECT_EQ(heard(), (std::vector<Thru>{{0x95, 60, 100, -1.0, true}, {0xB5, 7, 90, -1.0, true}}));
        track->setMidiChannelNumber(MMidiTrack::kAnyChannel);
        play(0x82, 61, 0);
        EXPECT_EQ(heard(), (std::vector<Thru>{{0x82, 61, 0, -1.0, true}}));
        setSwitch(on.tag, 0);
        EXPECT_FALSE(track->isInputTaken());
        EXPECT_EQ(heard(), (std::vector<Thru>{{0x85, 60, 0, -1.0, true}})) << "the note left sounding ends";
        play(0x90, 62, 1);
        EXPECT_TRUE(heard().empty());
    }
}

// The MIDI filter's default holds "All Notes Off" (controller 123) on every channel: a keyboard
// sending it at its last key's release must not end the notes that play on the port.
TEST_F(MidiTrackInput, AllNotesOffDoesNotPassThru)
{
    setSwitch(PMidiChannel::kTagMonitor, 1);
    track->setMidiChannelNumber(MMidiTrack::kAnyChannel);
    play(0xB0, 123, 0);
    play(0xBF, 123, 0);
    play(0xB1, 122, 0);
    play(0xB2, 124, 0);
    EXPECT_EQ(heard(), (std::vector<Thru>{{0xB1, 122, 0, -1.0, true}, {0xB2, 124, 0, -1.0, true}}));
    setSwitch(PMidiChannel::kTagMonitor, 0);
}

// A channel number beyond 15, as a damaged file may give, leaves each message its own channel.
TEST_F(MidiTrackInput, AChannelNumberBeyondFifteenLeavesTheMessagesTheirOwn)
{
    setSwitch(PMidiChannel::kTagMonitor, 1);
    for (int32_t damaged : {16, 0x40, 0x7F}) {
        SCOPED_TRACE(damaged);
        track->setMidiChannelNumber(damaged);
        play(0x92, 60, 100);
        play(0xB2, 7, 90);
        play(0x82, 60, 0);
        EXPECT_EQ(heard(), (std::vector<Thru>{
                               {0x92, 60, 100, -1.0, true}, {0xB2, 7, 90, -1.0, true}, {0x82, 60, 0, -1.0, true}}));
    }
    setSwitch(PMidiChannel::kTagMonitor, 0);
}

TEST_F(MidiTrackInput, TheMeterShowsTheVelocityOrHalfAndDecaysAtIdle)
{
    setSwitch(PMidiChannel::kTagMonitor, 1);
    play(0x90, 60, 110);
    EXPECT_EQ(track->getInputActivity(), 110);
    play(0xB0, 1, 1);
    EXPECT_EQ(track->getInputActivity(), 64);
    FMessage idle("Idle");
    EXPECT_EQ(track->notify(&idle), 1);
    const int32_t after = track->getInputActivity();
    EXPECT_LT(after, 64);
    EXPECT_GE(after, 62);
    for (int i = 0; i < 100; ++i)
        track->notify(&idle);
    EXPECT_EQ(track->getInputActivity(), 0);
    setSwitch(PMidiChannel::kTagMonitor, 0);
}

// The input thread takes a note between the idle decay's reading of the meter and its fall: the
// meter shows the note, and the next decay falls from it, after the note's hold time. So it does
// for a note as soft as what the meter showed, which leaves the same level.
TEST_F(MidiTrackInput, ANoteTakenWhileTheMeterDecaysIsShown)
{
    const struct
    {
        const char* what;
        uint8_t status;
        uint8_t data2;
        double now;
        uint8_t taken;
        int32_t nextFall;
    } cases[] = {
        {"within the hold time", 0xB0, 1, 0.0, 110, 1},
        {"as the hold time ends", 0x90, 2, 1.0, 110, 2},
        {"as soft as the level shown", 0x90, 2, 1.0, 2, 2},
    };
    setSwitch(PMidiChannel::kTagMonitor, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        play(c.status, 61, c.data2);
        const MMidiTrack::ActivityDecay decay = track->planActivityDecay(c.now);
        play(0x90, 60, c.taken);
        track->applyActivityDecay(decay);
        EXPECT_EQ(track->getInputActivity(), c.taken);
        track->applyActivityDecay(track->planActivityDecay(c.now));
        EXPECT_EQ(track->getInputActivity(), c.taken - c.nextFall);
        play(0x80, 60, 0);
        play(0x80, 61, 0);
    }
    setSwitch(PMidiChannel::kTagMonitor, 0);
}

TEST_F(MidiTrackInput, SwitchingOffEndsTheNotesStillSoundingThru)
{
    setSwitch(PMidiChannel::kTagMonitor, 1);
    track->setMidiChannelNumber(2);
    play(0x90, 60, 100);
    play(0x90, 64, 100);
    play(0x80, 60, 0);
    play(0x90, 67, 90);
    play(0x90, 67, 0);
    heard();
    setSwitch(PMidiChannel::kTagMonitor, 0);
    EXPECT_EQ(heard(), (std::vector<Thru>{{0x82, 64, 0, -1.0, true}}));
    setSwitch(PMidiChannel::kTagMonitor, 1);
    setSwitch(PMidiChannel::kTagMonitor, 0);
    EXPECT_TRUE(heard().empty()) << "each note ends once";
}

// The track's channel changes while a note passed thru is held: its note-off still goes out on
// the channel the note sounds on, and nothing is left to end at the switch-off.
TEST_F(MidiTrackInput, ANoteEndsOnItsOwnChannelThoughTheTracksChannelChangesMeanwhile)
{
    const struct
    {
        int32_t before;
        int32_t after;
        uint8_t inputChannel;
        uint8_t off;
    } changes[] = {{2, 5, 0, 0x80},
                   {2, 5, 9, 0x90},
                   {MMidiTrack::kAnyChannel, 5, 2, 0x80},
                   {2, MMidiTrack::kAnyChannel, 7, 0x80}};
    for (const auto& change : changes) {
        SCOPED_TRACE(::testing::Message() << change.before << " to " << change.after << ", note-off "
                                          << int(change.off) << " on " << int(change.inputChannel));
        setSwitch(PMidiChannel::kTagMonitor, 1);
        track->setMidiChannelNumber(change.before);
        play(uint8_t(0x90 | change.inputChannel), 60, 100);
        track->setMidiChannelNumber(change.after);
        play(uint8_t(change.off | change.inputChannel), 60, 0);
        EXPECT_EQ(heard(), (std::vector<Thru>{{0x92, 60, 100, -1.0, true}, {change.off | 2, 60, 0, -1.0, true}}));
        setSwitch(PMidiChannel::kTagMonitor, 0);
        EXPECT_TRUE(heard().empty()) << "a note left sounding";
    }
}

// A key is held while the switches go off and on again: the switch-off ends its note, and its
// release ends nothing more, so it cannot cut a note of that pitch on the track's channel. The
// key pressed again passes thru as before.
TEST_F(MidiTrackInput, ANoteEndedAtTheSwitchOffEndsOnceWhenTheSwitchGoesOnAgainWhileItsKeyIsHeld)
{
    for (int32_t tag : {PMidiChannel::kTagMonitor, PMidiChannel::kTagRecordEnable}) {
        SCOPED_TRACE(tag);
        setSwitch(tag, 1);
        track->setMidiChannelNumber(2);
        play(0x90, 64, 100);
        setSwitch(tag, 0);
        EXPECT_EQ(heard(), (std::vector<Thru>{{0x92, 64, 100, -1.0, true}, {0x82, 64, 0, -1.0, true}}));
        setSwitch(tag, 1);
        track->setMidiChannelNumber(5);
        play(0x80, 64, 0);
        EXPECT_TRUE(heard().empty()) << "the release of a note ended";
        play(0x90, 64, 90);
        play(0x90, 64, 0);
        EXPECT_EQ(heard(), (std::vector<Thru>{{0x95, 64, 90, -1.0, true}, {0x95, 64, 0, -1.0, true}}));
        setSwitch(tag, 0);
        EXPECT_TRUE(heard().empty());
    }
}

// The track withdraws its queued events (it leaves its project, the transport stops, it is
// muted) just after a note passed thru ends, by the key's release or by the switch-off the
// withdrawal makes: the note-off is not withdrawn with the rest, so the note does not hang.
TEST_F(MidiTrackInput, AWithdrawalOfTheTracksEventsKeepsTheNoteOffsOfNotesPassedThru)
{
    const struct
    {
        const char* name;
        bool keyReleased;
        void (*withdraw)(MMidiTrack&);
    } withdrawals[] = {
        {"leaving the project", false, [](MMidiTrack& t) { t.disconnect(); }},
        {"leaving the project after the release", true, [](MMidiTrack& t) { t.disconnect(); }},
        {"the transport's stop", true, [](MMidiTrack& t) { t.stopPlayback(); }},
        {"a mute", true, [](MMidiTrack& t) { t.setMuted(true); }},
    };
    for (const auto& withdrawal : withdrawals) {
        SCOPED_TRACE(withdrawal.name);
        track->setMuted(false);
        setSwitch(PMidiChannel::kTagMonitor, 1);
        play(0x90, 60, 100);
        ASSERT_EQ(heard(), (std::vector<Thru>{{0x90, 60, 100, -1.0, true}}));
        if (withdrawal.keyReleased)
            play(0x80, 60, 0);
        withdrawal.withdraw(*track);
        EXPECT_EQ(heard(), (std::vector<Thru>{{0x80, 60, 0, -1.0, true}}));
        setSwitch(PMidiChannel::kTagMonitor, 0);
        EXPECT_TRUE(heard().empty());
    }
}

// The output goes to another port while a note passed thru is held: the note ends on the port
// it sounds on, once, and the new port gets no note-off for it, not even at the key's release.
TEST_F(MidiTrackInput, ANoteHeldThruEndsOnItsPortWhenTheOutputGoesToAnother)
{
    PMidiLoopback other;
    IPtr<PMidiInput> otherSynth = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Other", &other));
    const auto otherHeard = [&other] {
        std::vector<IPtr<PMidiEvent>> events;
        other.takeAll(events);
        return events.size();
    };
    setSwitch(PMidiChannel::kTagMonitor, 1);
    track->setMidiChannelNumber(3);
    play(0x90, 60, 100);
    play(0x90, 64, 90);
    ASSERT_EQ(heard().size(), 2u);
    ASSERT_TRUE(track->setOutputPort(otherSynth.get()));
    EXPECT_EQ(heard(), (std::vector<Thru>{{0x83, 60, 0, -1.0, true}, {0x83, 64, 0, -1.0, true}}));
    EXPECT_EQ(otherHeard(), 0u);
    play(0x80, 60, 0);
    EXPECT_EQ(otherHeard(), 0u) << "the release of a note ended";
    EXPECT_TRUE(heard().empty());
    // A key pressed again after its release passes thru to the new port, and so does its release.
    play(0x90, 60, 100);
    play(0x80, 60, 0);
    EXPECT_EQ(otherHeard(), 2u);
    setSwitch(PMidiChannel::kTagMonitor, 0);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(otherHeard(), 0u) << "each note ends once";
    track->getMidiOutput()->disconnectAll();
}

// The input goes to another source while a key held there sounds thru: its release will not
// come any more, so the note ends at the change, once; the new source then passes thru.
TEST_F(MidiTrackInput, ANoteHeldThruEndsWhenTheInputGoesToAnotherSource)
{
    IPtr<PMidiOutput> other = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Pads"));
    setSwitch(PMidiChannel::kTagMonitor, 1);
    track->setMidiChannelNumber(4);
    play(0x90, 60, 100);
    play(0x90, 64, 90);
    play(0x80, 64, 0);
    ASSERT_EQ(heard().size(), 3u);
    ASSERT_TRUE(track->setInputPort(other.get()));
    EXPECT_EQ(heard(), (std::vector<Thru>{{0x84, 60, 0, -1.0, true}}));
    play(0x80, 60, 0);
    EXPECT_TRUE(heard().empty()) << "the old source is no longer heard";
    IPtr<PMidiEvent> key = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, 62, 80, 12.0));
    other->deliver(key.get());
    EXPECT_EQ(heard(), (std::vector<Thru>{{0x94, 62, 80, -1.0, true}}));
    setSwitch(PMidiChannel::kTagMonitor, 0);
    EXPECT_EQ(heard(), (std::vector<Thru>{{0x84, 62, 0, -1.0, true}})) << "each note ends once";
    other->disconnectAll();
}

// The input is connected again to a port that carries the old source (the same port, or a port
// merging all inputs): the note held thru ends at the change, and the key's later release ends
// nothing more, on no channel, though the track's channel has changed since.
TEST_F(MidiTrackInput, ANoteEndedAtAnInputChangeEndsOnceWhenTheNewInputCarriesItsSource)
{
    setSwitch(PMidiChannel::kTagMonitor, 1);
    track->setMidiChannelNumber(4);
    play(0x90, 60, 100);
    ASSERT_EQ(heard().size(), 1u);
    ASSERT_TRUE(track->setInputPort(source.get()));
    EXPECT_EQ(heard(), (std::vector<Thru>{{0x84, 60, 0, -1.0, true}}));
    track->setMidiChannelNumber(5);
    play(0x80, 60, 0);
    EXPECT_TRUE(heard().empty()) << "the release of a note ended";
    // The key pressed again sounds on the new channel and ends there.
    play(0x90, 60, 90);
    play(0x80, 60, 0);
    EXPECT_EQ(heard(), (std::vector<Thru>{{0x95, 60, 90, -1.0, true}, {0x85, 60, 0, -1.0, true}}));
    setSwitch(PMidiChannel::kTagMonitor, 0);
    EXPECT_TRUE(heard().empty());
}

int32_t switchRounds()
{
    const char* value = std::getenv("VORN_THRU_SWITCH_ROUNDS");
    const int32_t rounds = value ? std::atoi(value) : 0;
    return rounds > 0 ? rounds : 400;
}

// A sustain, sostenuto or hold 2 pedal held down thru would hold on the notes that end when the
// track stops taking input or the input or output changes, and a bent pitch or a pressure would
// stay: their returns no longer arrive there. They go back to rest first, on the channel and the
// port they moved on, once.
TEST_F(MidiTrackInput, WhatIsHeldAwayFromRestThruGoesBackBeforeTheNotesEnd)
{
    PMidiLoopback other;
    IPtr<PMidiInput> otherSynth = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Other", &other));
    IPtr<PMidiOutput> pads = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Pads"));
    struct Case
    {
        const char* what;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"the switch goes off", [&] { setSwitch(PMidiChannel::kTagMonitor, 0); }},
        {"the output goes to another port", [&] { ASSERT_TRUE(track->setOutputPort(otherSynth.get())); }},
        {"the input goes to another source", [&] { ASSERT_TRUE(track->setInputPort(pads.get())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(track->setInputPort(source.get()));
        ASSERT_TRUE(track->setOutputPort(synth.get()));
        setSwitch(PMidiChannel::kTagMonitor, 1);
        track->setMidiChannelNumber(5);
        play(0xB0, 64, 127);
        play(0xB0, 66, 100);
        play(0xB0, 69, 127);
        play(0x90, 60, 100);
        play(0xE2, 0, 0x50);
        play(0xD0, 30, 0);
        // What went back to rest holds nothing.
        play(0xB0, 66, 0);
        play(0xD0, 0, 0);
        ASSERT_EQ(heard().size(), 8u);
        c.end();
        EXPECT_EQ(heard(), (std::vector<Thru>{{0xE5, 0, 0x40, -1.0, true},
                                              {0xB5, 64, 0, -1.0, true},
                                              {0xB5, 69, 0, -1.0, true},
                                              {0x85, 60, 0, -1.0, true}}));
        setSwitch(PMidiChannel::kTagMonitor, 0);
        EXPECT_TRUE(heard().empty()) << "each pedal goes up once";
        std::vector<IPtr<PMidiEvent>> elsewhere;
        other.takeAll(elsewhere);
        EXPECT_TRUE(elsewhere.empty());
    }
    track->setInputPort(source.get());
    pads->disconnectAll();
}

// The track's channel changes while a pedal is held down, the wheel bent or the pressure held
// thru: the return to rest reaches the channel it moved on too, as a note-off reaches its note,
// so the notes there are not held on nor left bent. Nothing is then left to bring back at the
// switch-off.
TEST_F(MidiTrackInput, AReturnToRestReachesTheChannelItMovedOnThoughTheTracksChannelChangesMeanwhile)
{
    const struct
    {
        const char* what;
        uint8_t kind;
        uint8_t awayData1;
        uint8_t awayData2;
        uint8_t restData1;
        uint8_t restData2;
    } held[] = {
        {"sustain", 0xB0, 64, 127, 64, 0},
        {"sostenuto", 0xB0, 66, 100, 66, 0},
        {"hold 2", 0xB0, 69, 127, 69, 0},
        {"pitch bend", 0xE0, 0, 0x7F, 0, 0x40},
        {"channel pressure", 0xD0, 90, 0, 0, 0},
    };
    for (const auto& h : held) {
        SCOPED_TRACE(h.what);
        setSwitch(PMidiChannel::kTagMonitor, 1);
        track->setMidiChannelNumber(2);
        play(uint8_t(h.kind | 1), h.awayData1, h.awayData2);
        track->setMidiChannelNumber(5);
        play(uint8_t(h.kind | 1), h.restData1, h.restData2);
        EXPECT_EQ(heard(), (std::vector<Thru>{{h.kind | 2, h.awayData1, h.awayData2, -1.0, true},
                                              {h.kind | 2, h.restData1, h.restData2, -1.0, true},
                                              {h.kind | 5, h.restData1, h.restData2, -1.0, true}}));
        setSwitch(PMidiChannel::kTagMonitor, 0);
        EXPECT_TRUE(heard().empty()) << "a value left away from rest";
    }
}

// Two input channels pass a pedal, the wheel or the pressure thru to one output channel: the
// output holds it while either input does, as its own pedal would for two feet. One input's
// return to rest does not end what the other still holds there; the return goes out once, as
// the last of them comes back or as the thru ends, also on a channel the track has left since.
TEST_F(MidiTrackInput, TwoInputChannelsHoldingOneOutputChannelReturnItToRestWithTheLastOfThem)
{
    const struct
    {
        const char* what;
        uint8_t kind;
        uint8_t away[2][2];
        uint8_t rest[2];
    } held[] = {
        {"sustain", 0xB0, {{64, 127}, {64, 100}}, {64, 0}},
        {"sostenuto", 0xB0, {{66, 100}, {66, 64}}, {66, 0}},
        {"hold 2", 0xB0, {{69, 127}, {69, 64}}, {69, 0}},
        {"pitch bend", 0xE0, {{0, 0x7F}, {0, 0x10}}, {0, 0x40}},
        {"channel pressure", 0xD0, {{90, 0}, {30, 0}}, {0, 0}},
    };
    for (const auto& h : held) {
        SCOPED_TRACE(h.what);
        const auto away = [&h](int input, int channel) {
            return Thru{h.kind | channel, h.away[input][0], h.away[input][1], -1.0, true};
        };
        const Thru rest5{h.kind | 5, h.rest[0], h.rest[1], -1.0, true};
        const Thru rest2{h.kind | 2, h.rest[0], h.rest[1], -1.0, true};
        const auto playAway = [&](int input) { play(uint8_t(h.kind | input), h.away[input][0], h.away[input][1]); };
        const auto playRest = [&](int input) { play(uint8_t(h.kind | input), h.rest[0], h.rest[1]); };

        // Both come back while the thru goes on.
        setSwitch(PMidiChannel::kTagMonitor, 1);
        track->setMidiChannelNumber(5);
        playAway(0);
        playAway(1);
        playRest(0);
        EXPECT_EQ(heard(), (std::vector<Thru>{away(0, 5), away(1, 5)})) << "the second input still holds it";
        playRest(1);
        EXPECT_EQ(heard(), (std::vector<Thru>{rest5}));
        setSwitch(PMidiChannel::kTagMonitor, 0);
        EXPECT_TRUE(heard().empty()) << "nothing is left away from rest";

        // The thru ends while one of them still holds it.
        setSwitch(PMidiChannel::kTagMonitor, 1);
        playAway(0);
        playAway(1);
        playRest(1);
        EXPECT_EQ(heard(), (std::vector<Thru>{away(0, 5), away(1, 5)})) << "the first input still holds it";
        setSwitch(PMidiChannel::kTagMonitor, 0);
        EXPECT_EQ(heard(), (std::vector<Thru>{rest5}));

        // The track's channel changes while both hold it on the channel left.
        setSwitch(PMidiChannel::kTagMonitor, 1);
        track->setMidiChannelNumber(2);
        playAway(0);
        playAway(1);
        track->setMidiChannelNumber(5);
        playRest(0);
        EXPECT_EQ(heard(), (std::vector<Thru>{away(0, 2), away(1, 2), rest5})) << "the second input still holds it";
        playRest(1);
        EXPECT_EQ(heard(), (std::vector<Thru>{rest2, rest5}));
        setSwitch(PMidiChannel::kTagMonitor, 0);
        EXPECT_TRUE(heard().empty()) << "nothing is left away from rest";
    }
}

// Notes arrive on an input thread while the monitor switch goes on and off: every note passed
// thru has ended when a switch-off returns, and none passes while the switch is off.
TEST_F(MidiTrackInput, NoNotePassedThruOutlastsTheSwitchOff)
{
    // What the switching thread puts into the loopback's stream between the track's events.
    constexpr uint8_t kSwitchedOff = 0xFC;
    constexpr uint8_t kSwitchingOn = 0xFA;
    const auto mark = [this](uint8_t status) {
        IPtr<PMidiEvent> marker = IPtr<PMidiEvent>::adopt(new PMidiEvent(status, 0, 0));
        loopback.receiveEvent(marker.get());
    };
    std::atomic<bool> stop{false};
    std::atomic<int32_t> fed{0};
    std::thread input([&] {
        for (int32_t i = 0; !stop.load(); ++i) {
            // The loopback keeps a bounded count: run far ahead of a switching thread kept
            // waiting (a loaded machine), the thru would fill it, and the switch-off's note-offs
            // and marker would be dropped.
            while (loopback.countQueued() > PMidiLoopback::kCapacity / 2 && !stop.load())
                std::this_thread::yield();
            play(0x90, uint8_t(i % 128), 100);
            play(0x80, uint8_t((i + 125) % 128), 0);
            fed.fetch_add(1);
        }
    });
    const int32_t rounds = switchRounds();
    int32_t sounding = 0;
    int32_t sentWhileOff = 0;
    bool on = false;
    bool notes[128] = {};
    const auto look = [&] {
        std::vector<IPtr<PMidiEvent>> events;
        loopback.takeAll(events);
        for (const IPtr<PMidiEvent>& event : events) {
            const uint8_t status = event->getStatus();
            if (status == kSwitchingOn || status == kSwitchedOff) {
                on = status == kSwitchingOn;
                if (!on)
                    for (bool note : notes)
                        sounding += note ? 1 : 0;
                continue;
            }
            if (!on)
                ++sentWhileOff;
            notes[event->getData1()] = (status & 0xF0) == 0x90 && event->getData2() > 0;
        }
    };
    for (int32_t round = 0; round < rounds; ++round) {
        mark(kSwitchingOn);
        setSwitch(PMidiChannel::kTagMonitor, 1);
        // Let a few notes through before the switch goes off again. The input thread may
        // already be held back by a loopback filled while this thread was kept from running:
        // waiting for more notes then would wait for ever.
        for (const int32_t until = fed.load() + 1 + round % 3;
             fed.load() < until && loopback.countQueued() <= PMidiLoopback::kCapacity / 2;)
            std::this_thread::yield();
        setSwitch(PMidiChannel::kTagMonitor, 0);
        mark(kSwitchedOff);
        look();
    }
    stop = true;
    input.join();
    look();
    EXPECT_EQ(loopback.countDropped(), 0);
    EXPECT_EQ(sounding, 0) << "notes still sounding after a switch-off";
    EXPECT_EQ(sentWhileOff, 0) << "events passed thru while the switch was off";
}

// What a sequencer destination sends, as MIDI bytes.
struct SentBytes final : IAlsaEventSink
{
    bool output(snd_seq_event_t& event) override
    {
        uint8_t message[3];
        if (PAlsaMidiTranslator::messageOf(event, message) > 0)
            sent.push_back({message[0], message[1], message[2]});
        return true;
    }
    void flush() override {}

    std::vector<std::vector<uint8_t>> sent;
};

double clockAtNine() { return 9.0; }

// A note-on passed thru has no length; the key's release ends it, not the destination.
TEST_F(MidiTrackInput, ASequencerDestinationLeavesANotePassedThruToTheKeysRelease)
{
    SentBytes sink;
    PAlsaMidiDestination destination(sink, &clockAtNine);
    IPtr<PMidiInput> port = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Sequencer", &destination));
    track->getMidiOutput()->disconnectAll();
    ASSERT_TRUE(track->getMidiOutput()->connect(port.get()));
    setSwitch(PMidiChannel::kTagMonitor, 1);
    play(0x90, 60, 100);
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<std::vector<uint8_t>>{{0x90, 60, 100}}));
    EXPECT_EQ(destination.countHeld(), 0) << "no note-off waits";
    play(0x80, 60, 0);
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<std::vector<uint8_t>>{{0x90, 60, 100}, {0x80, 60, 0}}));
    setSwitch(PMidiChannel::kTagMonitor, 0);
    track->getMidiOutput()->disconnectAll();
}

// The input moves to another track while a key is held, both playing into one sequencer port:
// the first track ends the note as it stops taking input, and the key's release, which the other
// passes thru, ends nothing more there.
TEST_F(MidiTrackInput, AKeyHeldWhileTheInputMovesToAnotherTrackEndsOnceAtASequencerPort)
{
    SentBytes sink;
    PAlsaMidiDestination destination(sink, &clockAtNine);
    IPtr<PMidiInput> port = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Sequencer", &destination));
    IPtr<MMidiTrack> other = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
    ASSERT_TRUE(source->connect(other->getMidiInput()));
    track->getMidiOutput()->disconnectAll();
    ASSERT_TRUE(track->getMidiOutput()->connect(port.get()));
    ASSERT_TRUE(other->getMidiOutput()->connect(port.get()));
    setSwitch(PMidiChannel::kTagRecordEnable, 1);
    play(0x90, 60, 100);
    setSwitch(PMidiChannel::kTagRecordEnable, 0);
    other->getChannel()->getValueByTag(PMidiChannel::kTagRecordEnable)->editInt(1);
    play(0x80, 60, 0);
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<std::vector<uint8_t>>{{0x90, 60, 100}, {0x80, 60, 0}}));
    other->getChannel()->getValueByTag(PMidiChannel::kTagRecordEnable)->editInt(0);
    other->getMidiOutput()->disconnectAll();
    track->getMidiOutput()->disconnectAll();
}

// Counts what reaches it without allocating.
struct Counter final : IMidiReceiver
{
    int32_t receiveEvent(PMidiEvent*) override { return ++count, 0; }
    void dropEventsOf(const void*) override {}
    int32_t count = 0;
};

TEST_F(MidiTrackInput, TheThruAllocatesNothingOnTheInputThread)
{
    Counter counter;
    IPtr<PMidiInput> counting = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Counting", &counter));
    track->getMidiOutput()->disconnectAll();
    ASSERT_TRUE(track->getMidiOutput()->connect(counting.get()));
    setSwitch(PMidiChannel::kTagMonitor, 1);
    IPtr<PMidiEvent> event = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, 60, 100, 1.0));
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard guard;
        source->deliver(event.get());
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    EXPECT_EQ(counter.count, 1);
    setSwitch(PMidiChannel::kTagMonitor, 0);
}

} // namespace
} // namespace vorn
