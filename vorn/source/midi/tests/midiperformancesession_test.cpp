// Tests of a MIDI performance as the program records and plays it: a keyboard's port feeds an
// armed MIDI track, which passes it thru to a synthesizer's port, and the capture buffer, while
// the transport plays; "Retrospective Record" turns it into parts on the track, which then play
// back to the synthesizer through the process-wide player. Every note comes back as played, at
// its time, and nothing is left sounding at a stop, a locate or a cycle's turn.
#include "midi/pcapturebuffer.h"

#include "base/fstring.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/tests/testroots.h"
#include "graphed/gactionprocessor.h"
#include "gui/values/uvalue.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidievents.h"
#include "midi/mmidiplayer.h"
#include "midi/mmiditrack.h"
#include "midi/pmidichannel.h"
#include "midi/pmidievent.h"
#include "midi/palsamidiport.h"
#include "midi/pmidiloopback.h"
#include "midi/tests/checkedport.h"
#include "transport/tests/transportfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace vorn {
namespace {

// A message of the performance: its project time, status and data bytes.
struct Played
{
    double at;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

// A message as recorded in a part or heard at the synthesizer: a note with its velocities and
// its end, any other message with its time as end. Times in project seconds.
struct Message
{
    int status;
    int data1;
    int data2;
    int release;
    double start;
    double end;

    bool operator==(const Message& other) const
    {
        return std::tie(status, data1, data2, release) == std::tie(other.status, other.data1, other.data2, other.release) &&
               std::abs(start - other.start) < 1e-6 && std::abs(end - other.end) < 1e-6;
    }
};

void PrintTo(const Message& m, std::ostream* out)
{
    *out << std::hex << "{0x" << m.status << std::dec << ", " << m.data1 << ", " << m.data2 << ", " << m.release << ", "
         << m.start << ", " << m.end << "}";
}

void sortByStart(std::vector<Message>& messages)
{
    std::stable_sort(messages.begin(), messages.end(), [](const Message& a, const Message& b) { return a.start < b.start; });
}

// The performance: a note struck as the transport starts from 0 s (stamped within its lead
// time, before 0 s), a program change, notes of several lengths on three channels, two
// overlapping notes of one key (the second ended by a note-on of velocity 0), the volume, the
// sustain pedal down and up, the wheel and the channel's pressure away from rest and back, a
// key's pressure; the last note is still held when the transport stops at 3.5 s.
const std::vector<Played> kPerformance = {
    {-0.05, 0x90, 36, 50}, {0.10, 0x80, 36, 50},  {0.20, 0xC0, 5, 0},    {0.50, 0x90, 60, 100},
    {0.75, 0x90, 64, 90},  {1.00, 0x80, 64, 40},  {1.00, 0x91, 67, 80},  {1.10, 0xB0, 7, 99},
    {1.20, 0xB0, 64, 127}, {1.25, 0x90, 62, 70},  {1.30, 0xE0, 0, 0x42}, {1.35, 0xD0, 50, 0},
    {1.45, 0xA0, 62, 30},  {1.50, 0x80, 60, 30},  {1.50, 0x90, 62, 75},  {1.60, 0xE0, 0, 0x40},
    {1.70, 0xD0, 0, 0},    {1.75, 0x90, 62, 0},   {2.00, 0x80, 62, 20},
    {2.20, 0xB0, 64, 0},   {2.50, 0x92, 48, 60},  {3.00, 0x81, 67, 0},
};
constexpr double kStopAt = 3.5;
// The right locator, past the stop.
constexpr double kRight = 4.0;

// What a part made of the performance holds: the note struck at the start from 0 s; a note's
// release velocity is its note-off's (64,
// the default, for the one held at the stop, which lasts to the stop); the later of two notes of
// one key ends at the first note-off, the newest note being the one a note-off ends.
const std::vector<Message> kRecorded = {
    {0x90, 36, 50, 50, 0.0, 0.1},  {0xC0, 5, 0, 0, 0.2, 0.2},     {0x90, 60, 100, 30, 0.5, 1.5},
    {0x90, 64, 90, 40, 0.75, 1.0}, {0x91, 67, 80, 0, 1.0, 3.0},   {0xB0, 7, 99, 0, 1.1, 1.1},
    {0xB0, 64, 127, 0, 1.2, 1.2},  {0x90, 62, 70, 20, 1.25, 2.0}, {0xE0, 0, 0x42, 0, 1.3, 1.3},
    {0xD0, 50, 0, 0, 1.35, 1.35},  {0xA0, 62, 30, 0, 1.45, 1.45}, {0x90, 62, 75, 0, 1.5, 1.75},
    {0xE0, 0, 0x40, 0, 1.6, 1.6},  {0xD0, 0, 0, 0, 1.7, 1.7},     {0xB0, 64, 0, 0, 2.2, 2.2},
    {0x92, 48, 60, 64, 2.5, kStopAt},
};

// A project with the MIDI track "Piano", playing any channel, record-enabled, its input
// listening to the port "Keys" as the capture buffer does, its output going to "Synth"; the
// transport plays from the clock's origin.
struct MidiPerformance : testing::TransportFixtureOn<::testing::Test>
{
    using Fixture = testing::TransportFixtureOn<::testing::Test>;

    void SetUp() override
    {
        Fixture::SetUp();
        MMidiPlayer::setInstance(player.get());
        MProject::setInstance(projects.get());
        piano = new MMidiTrackEvent(ConstString("Piano"));
        root->getListNode()->addEvent(piano);
        root->setRoot(root.get());
        projects->addRoot(root.get());
        projects->setActiveRoot(root.get());
        ASSERT_NE(track(), nullptr);
        ASSERT_TRUE(track()->setMidiChannelNumber(MMidiTrack::kAnyChannel));
        ASSERT_TRUE(track()->getMidiOutput()->connect(synthPort.get()));
        ASSERT_TRUE(track()->getMidiOutput()->connect(sequencerPort.get()));
        ASSERT_TRUE(keys->connect(track()->getMidiInput()));
        ASSERT_TRUE(keys->connect(buffer.getInput()));
        track()->getChannel()->getValueByTag(PMidiChannel::kTagRecordEnable)->editInt(1);
        ASSERT_TRUE(track()->isInputTaken());
        buffer.follow(transport.get());
        transport->setLocators(seconds(0.0), seconds(kRight));
        quietListener();
        testing::RealtimeAllocationGuard::reset();
    }
    void TearDown() override
    {
        transport->stop();
        tick();
        buffer.follow(nullptr);
        keys->disconnectAll();
        track()->getMidiOutput()->disconnectAll();
        projects->removeRoot(root.get());
        MProject::setInstance(nullptr);
        MMidiPlayer::setInstance(nullptr);
        Fixture::TearDown();
    }

    MMidiTrack* track() const { return static_cast<MMidiTrack*>(piano->getTrack()); }

    // One tick of the transport's clock 10 ms on; the sequencer's destination sends what fell due.
    void tick()
    {
        realtimeTickAt(clock += 0.01);
        sequencerOutput.drain();
    }
    // Played out long enough for every note-off still to come: at the sequencer every note-on
    // was followed by one note-off of its key before the key was struck again, and nothing
    // sounds.
    void expectNothingLeftSounding()
    {
        for (const double until = clock + 10.0; clock < until;)
            tick();
        EXPECT_GT(sequenced.notes, 0);
        EXPECT_EQ(sequenced.faults, "");
        EXPECT_EQ(sequenced.leftSounding(), "");
        // The keyboard's input thread and the transport's task neither allocated, nor waited for
        // a lock, nor touched a file.
        EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
        EXPECT_EQ(testing::RealtimeAllocationGuard::countLockWaits(), 0);
        EXPECT_EQ(testing::RealtimeAllocationGuard::countFileAccesses(), 0);
    }

    // Located at the project position and running from the clock's next second on.
    void playFrom(double position)
    {
        origin = std::ceil(clock) + 1.0 - position;
        runFrom(position, origin + position);
        clock = origin + position;
        engineOffset = transport->getEnginePosition().getSeconds() - transport->getPositionSeconds();
    }
    // Ticks the transport's clock in steps of 10 ms up to the project time (engine time from
    // the last start).
    void playUntil(double at)
    {
        for (const double until = origin + at; clock + 0.01 <= until + 1e-9;)
            tick();
    }
    void stopAt(double at)
    {
        playUntil(at);
        transport->stop();
        tick();
    }
    // The keyboard plays the message at the project time, stamped with the clock's time then.
    void play(const Played& message)
    {
        playUntil(message.at);
        IPtr<PMidiEvent> event =
            IPtr<PMidiEvent>::adopt(new PMidiEvent(message.status, message.data1, message.data2, origin + message.at));
        testing::RealtimeAllocationGuard realtime;
        keys->deliver(event.get());
    }
    // "Retrospective Record" at the transport's position. Call through ASSERT_NO_FATAL_FAILURE.
    void record()
    {
        const char16_t* reason = nullptr;
        ASSERT_TRUE(buffer.createParts(transport->getPositionSeconds(), &reason))
            << (reason ? FString(reason).text8() : std::string("refused"));
    }

    std::vector<MEvent*> parts() const
    {
        std::vector<MEvent*> found;
        for (int32_t i = 0; i < piano->getListNode()->countEvents(); ++i)
            found.push_back(piano->getListNode()->eventAt(i));
        return found;
    }
    // The part's events in project seconds, in time order.
    std::vector<Message> recordedIn(MEvent* part) const
    {
        IPtr<MContext> context = IPtr<MContext>::adopt(MContext::createForListNode(piano->getListNode()));
        const MContext inside(*context, part);
        std::vector<Message> result;
        for (int32_t i = 0; i < part->getListNode()->countEvents(); ++i) {
            auto* event = static_cast<MMidiEvent*>(part->getListNode()->eventAt(i));
            const double start = inside.getAbsoluteStart(event);
            const bool note = !event->isPointEvent();
            result.push_back({event->getStatus() | event->getChannel(), event->getData1(), event->getData2(),
                              note ? event->getData3() : 0, start, note ? inside.getAbsoluteEnd(event) : start});
        }
        sortByStart(result);
        return result;
    }

    // What the synthesizer received since the last look, as the track sent it: in the order
    // received, times in project seconds of the last start; and the messages that came at once
    // (thru or ending what sounds), in the order received.
    struct Heard
    {
        std::vector<Message> timed;
        std::vector<std::tuple<int, int, int>> atOnce;
    };
    Heard heard()
    {
        std::vector<IPtr<PMidiEvent>> events;
        synth.takeAll(events);
        Heard result;
        for (const IPtr<PMidiEvent>& event : events) {
            if (event->getTime() < 0.0 || (event->getFlags() & PMidiEvent::kImmediate) != 0) {
                result.atOnce.emplace_back(event->getStatus(), event->getData1(), event->getData2());
                continue;
            }
            EXPECT_EQ(event->getSender(), static_cast<const void*>(track()));
            const bool note = (event->getStatus() & 0xF0) == PMidiEvent::kNoteOn && event->getData2() != 0;
            const double start = event->getTime() - engineOffset;
            result.timed.push_back({event->getStatus(), event->getData1(), event->getData2(),
                                    note ? event->getOffVelocity() : 0, start, note ? start + event->getLength() : start});
        }
        return result;
    }

    // The keyboard releases a key held across the stop, a little after it.
    void releaseAfterStop(uint8_t status, uint8_t key, uint8_t velocity)
    {
        IPtr<PMidiEvent> release = IPtr<PMidiEvent>::adopt(new PMidiEvent(status, key, velocity, clock + 0.1));
        testing::RealtimeAllocationGuard realtime;
        keys->deliver(release.get());
    }
    // The performance played from 0 s, stopped at kStopAt, the held note released after the
    // stop; answers what the synthesizer heard, taken as each message was played (an output
    // sends the thru at once, and a stop takes back only what waits for its time).
    Heard perform()
    {
        playFrom(0.0);
        Heard thru;
        const auto take = [&] {
            const Heard now = heard();
            thru.timed.insert(thru.timed.end(), now.timed.begin(), now.timed.end());
            thru.atOnce.insert(thru.atOnce.end(), now.atOnce.begin(), now.atOnce.end());
        };
        for (const Played& message : kPerformance) {
            play(message);
            take();
        }
        stopAt(kStopAt);
        take();
        releaseAfterStop(0x82, 48, 10);
        take();
        sequencerOutput.drain();
        // The thru passes the overlapping notes of 62 as they were played, two note-ons and two
        // note-offs: the sequencer's checks start with what the track plays.
        EXPECT_EQ(sequenced.leftSounding(), "");
        sequenced.faults.clear();
        return thru;
    }
    // The keys (status with channel, key) whose note-on came at once and found no note-off of
    // its own after it.
    static std::vector<std::pair<int, int>> keysLeftDown(const Heard& heard)
    {
        std::vector<std::pair<int, int>> down;
        for (const auto& [status, key, velocity] : heard.atOnce) {
            const std::pair<int, int> at{0x90 | (status & 0x0F), key};
            if ((status & 0xF0) == 0x90 && velocity > 0)
                down.push_back(at);
            else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90) {
                const auto it = std::find(down.begin(), down.end(), at);
                if (it != down.end())
                    down.erase(it);
            }
        }
        return down;
    }

    IPtr<MMidiPlayer> player = IPtr<MMidiPlayer>::adopt(new MMidiPlayer);
    IPtr<MProject> projects = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    MMidiTrackEvent* piano = nullptr;
    IPtr<PMidiOutput> keys = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Keys"));
    PMidiLoopback synth;
    IPtr<PMidiInput> synthPort = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Synth", &synth));
    // The synthesizer's port behind the sequencer, checked as its notes go out.
    test::CheckedPort sequenced{"Synth"};
    PAlsaMidiDestination sequencerOutput{sequenced, &test::engineSeconds};
    IPtr<PMidiInput> sequencerPort = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Synth", &sequencerOutput));
    PCaptureBuffer buffer;
    double clock = 10.0;
    // The clock time of project position 0 in the last start.
    double origin = 0.0;
    // Engine minus project time of the last start.
    double engineOffset = 0.0;
};

TEST_F(MidiPerformance, WhatWasPlayedIsRecordedAsPlayedWithTheNoteHeldAtTheStopEnded)
{
    const Heard thru = perform();
    EXPECT_TRUE(thru.timed.empty()) << "the thru goes out at once";
    EXPECT_EQ(thru.atOnce.size(), kPerformance.size() + 1) << "every message passed thru, the release after the stop too";
    EXPECT_TRUE(keysLeftDown(thru).empty());

    ASSERT_NO_FATAL_FAILURE(record());
    const std::vector<MEvent*> made = parts();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(std::string(made[0]->getName().text8()), "Piano");
    EXPECT_EQ(recordedIn(made[0]), kRecorded);
    IPtr<MContext> context = IPtr<MContext>::adopt(MContext::createForListNode(piano->getListNode()));
    EXPECT_NEAR(context->getAbsoluteStart(made[0]), 0.0, 1e-9) << "from the start, where the first note lies";
    EXPECT_NEAR(context->getAbsoluteEnd(made[0]), kStopAt, 1e-9) << "to the last note's end";
    expectNothingLeftSounding();
}


// Played back, the synthesizer gets the recording as it was fed, each message at its time; the
// part's notes end at their lengths, so nothing is left sounding.
TEST_F(MidiPerformance, TheRecordingPlaysBackAsPlayedInOrderAndAtItsTimes)
{
    perform();
    ASSERT_NO_FATAL_FAILURE(record());
    playFrom(0.0);
    playUntil(kRight + 0.5);
    const Heard played = heard();
    EXPECT_TRUE(played.atOnce.empty());
    // In the order received, which is the time order.
    EXPECT_EQ(played.timed, kRecorded);
    expectNothingLeftSounding();
}

// Ended mid-note by a stop, a locate and a cycle's turn, the playback leaves no note sounding:
// what sounds ends at once, the wheel goes back to rest, and after a locate the notes sounding
// at the new position are struck again.
TEST_F(MidiPerformance, AStopALocateAndACyclesTurnMidNoteLeaveNoNoteSounding)
{
    perform();
    ASSERT_NO_FATAL_FAILURE(record());
    using Sent = std::tuple<int, int, int>;
    const auto sorted = [](std::vector<Sent> sent) {
        std::sort(sent.begin(), sent.end());
        return sent;
    };

    // 1.4 s: 60, 62 and 67 sound, the wheel and the pressure are away from rest, the pedal down.
    playFrom(0.0);
    stopAt(1.4);
    const Heard stopped = heard();
    EXPECT_EQ(sorted(stopped.atOnce), sorted({{0x80, 60, 0}, {0x80, 62, 0}, {0x81, 67, 0}, {0xB0, 64, 0}, {0xD0, 0, 0}, {0xE0, 0, 0x40}}))
        << "the stop ends what sounds, the pedal up, the pressure and the wheel at rest";

    playFrom(0.0);
    playUntil(1.4);
    heard();
    transport->locate(seconds(2.6));
    tick();
    EXPECT_EQ(sorted(heard().atOnce), sorted({{0x80, 60, 0}, {0x80, 62, 0}, {0x81, 67, 0}, {0xB0, 64, 0}, {0xD0, 0, 0}, {0xE0, 0, 0x40}}))
        << "the locate ends what sounds, the pedal up, the pressure and the wheel at rest";
    // Played on from there: the notes sounding at 2.6 s are struck again as recorded.
    ASSERT_TRUE(transport->start());
    for (const double until = clock + 0.3; clock < until;)
        tick();
    engineOffset = transport->getEnginePosition().getSeconds() - transport->getPositionSeconds();
    // Ahead of them, at the earliest one's start, what brings the synthesizer to the state the
    // recording leaves there: the program, the volume, the pedal up, the pressure and the wheel
    // at rest.
    std::vector<Message> resumed;
    std::vector<Sent> state;
    for (const Message& m : heard().timed) {
        if ((m.status & 0xF0) == 0x90) {
            resumed.push_back(m);
            continue;
        }
        EXPECT_TRUE(resumed.empty()) << "the state goes before the notes";
        EXPECT_NEAR(m.start, 1.0, 1e-6);
        state.emplace_back(m.status, m.data1, m.data2);
    }
    sortByStart(resumed);
    EXPECT_EQ(resumed, (std::vector<Message>{kRecorded[4], kRecorded.back()}));
    const std::vector<Sent> chased = sorted(state);
    const std::vector<Sent> wanted = sorted({{0xB0, 7, 99}, {0xB0, 64, 0}, {0xC0, 5, 0}, {0xD0, 0, 0}, {0xE0, 0, 0x40}});
    EXPECT_TRUE(std::includes(chased.begin(), chased.end(), wanted.begin(), wanted.end()));
    transport->stop();
    tick();
    heard();

    // A cycle from 0.5 s to 1.4 s, played from its start for two turns and a little.
    transport->setLocators(seconds(0.5), seconds(1.4));
    transport->setCycleOn(true);
    playFrom(0.5);
    playUntil(0.5 + 2 * 0.9 + 0.1);
    const Heard cycled = heard();
    EXPECT_TRUE(cycled.atOnce.empty());
    // Each turn strikes 60, 64, 67 and the first 62 once, ending 1 ms before the turn's end what
    // sounds past it.
    std::vector<Message> struck;
    for (const Message& m : cycled.timed)
        if ((m.status & 0xF0) == 0x90 && m.start < 2.3 - 1e-9)
            struck.push_back(m);
    EXPECT_EQ(struck, (std::vector<Message>{{0x90, 60, 100, 30, 0.5, 1.399},
                                            {0x90, 64, 90, 40, 0.75, 1.0},
                                            {0x91, 67, 80, 0, 1.0, 1.399},
                                            {0x90, 62, 70, 20, 1.25, 1.399},
                                            {0x90, 60, 100, 30, 1.4, 2.299},
                                            {0x90, 64, 90, 40, 1.65, 1.9},
                                            {0x91, 67, 80, 0, 1.9, 2.299},
                                            {0x90, 62, 70, 20, 2.15, 2.299}}));
    transport->setCycleOn(false);
    expectNothingLeftSounding();
}

// Played in a cycle from 0 s to 2 s over three laps, a note held across a turn and one held at
// the stop: each lap becomes a part of its own, folded into the cycle, the note held across the
// turn lasting to the cycle's end in the lap it was struck in, the other to the stop; the
// recording is one step to undo and redo.
TEST_F(MidiPerformance, EachLapOfACycleBecomesAPartAndTheRecordingUndoesAsOne)
{
    transport->setLocators(seconds(0.0), seconds(2.0));
    transport->setCycleOn(true);
    playFrom(0.0);
    // Engine times: the second lap from 2 s, the third from 4 s.
    const Played laps[] = {
        {0.5, 0x90, 60, 100}, {0.7, 0xB0, 1, 40},  {1.0, 0x80, 60, 30},   {2.5, 0x91, 62, 90},
        {3.0, 0x81, 62, 20},  {3.5, 0x90, 64, 80}, {4.3, 0x80, 64, 10},   {4.8, 0x90, 65, 70},
        {5.0, 0xE0, 0, 0x42}, {5.2, 0x80, 65, 0},   {5.3, 0x90, 67, 60},
    };
    for (const Played& message : laps)
        play(message);
    stopAt(5.5);
    releaseAfterStop(0x80, 67, 10);
    transport->setCycleOn(false);
    ASSERT_NO_FATAL_FAILURE(record());

    const auto recordedLaps = [this] {
        std::vector<std::vector<Message>> found;
        for (MEvent* part : parts())
            found.push_back(recordedIn(part));
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return !a.empty() && !b.empty() && a.front().data1 < b.front().data1;
        });
        return found;
    };
    const std::vector<std::vector<Message>> expected = {
        {{0x90, 60, 100, 30, 0.5, 1.0}, {0xB0, 1, 40, 0, 0.7, 0.7}},
        {{0x91, 62, 90, 20, 0.5, 1.0}, {0x90, 64, 80, 10, 1.5, 2.0}},
        {{0x90, 65, 70, 0, 0.8, 1.2}, {0xE0, 0, 0x42, 0, 1.0, 1.0}, {0x90, 67, 60, 64, 1.3, 1.5}},
    };
    EXPECT_EQ(recordedLaps(), expected);

    GActionProcessor* history = root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    EXPECT_TRUE(parts().empty()) << "every lap's part undone at once";
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(recordedLaps(), expected);
    expectNothingLeftSounding();
}

// The recording undone while it plays, mid-note: what sounds ends at once and nothing more of it
// is heard.
TEST_F(MidiPerformance, TheRecordingUndoneWhileItPlaysFallsSilentAtOnce)
{
    perform();
    ASSERT_NO_FATAL_FAILURE(record());
    playFrom(0.0);
    playUntil(1.4);
    heard();
    GActionProcessor* history = root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    ASSERT_TRUE(parts().empty());
    // The GUI system's idle pass collects the track again; there is none here: at once.
    player->markClientDirty(track(), true);
    playUntil(1.9);
    const Heard undone = heard();
    for (const Message& m : undone.timed)
        EXPECT_LT(m.start, 1.4 + 0.01) << "nothing after the undo: " << m.data1 << " at " << m.start;
    const auto ended = [&undone](int status, int key) {
        return std::find(undone.atOnce.begin(), undone.atOnce.end(), std::tuple<int, int, int>{status, key, 0}) !=
               undone.atOnce.end();
    };
    EXPECT_TRUE(ended(0x80, 60) && ended(0x80, 62) && ended(0x81, 67)) << "the notes sounding at the undo end";
    expectNothingLeftSounding();
}

} // namespace
} // namespace vorn
