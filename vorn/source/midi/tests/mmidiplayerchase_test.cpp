// Tests of the chase after a locate, heard at a destination connected to a MIDI track's output
// port while the transport plays: the last value of each continuous message before the position
// and the last program change are sent once, as the chase filter lets them, ahead of the notes
// that still sound there; a refresh sends of them only what the output does not hold.
#include "gui/values/uvalue.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidievents.h"
#include "midi/pmidichannel.h"
#include "midi/tests/playingtrackfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

namespace vorn {
namespace {

using Message = testing::TimedMessage;

// The playing tracks, with the chase filter put back after each test.
struct PlayingChase : testing::PlayingTrackOn<::testing::Test>
{
    void TearDown() override
    {
        MMidiEvent::setChaseFilter(filterBefore);
        PlayingTrackOn::TearDown();
    }
    // Every message the destination received since the last look but the note-offs, in order.
    std::vector<Message> received()
    {
        std::vector<IPtr<PMidiEvent>> events;
        loopback.takeAll(events);
        std::vector<Message> out;
        for (const IPtr<PMidiEvent>& e : events) {
            const int32_t kind = e->getStatus() & 0xF0;
            if (kind == testing::kNoteOff || (kind == PMidiEvent::kNoteOn && e->getData2() == 0))
                continue;
            out.push_back({e->getStatus(), e->getData1(), e->getData2(), e->getTime()});
        }
        return out;
    }
    // The channel the track's messages go out on: its own, or 0, which the events keep.
    static int32_t channelOf(MMidiTrackEvent* track)
    {
        const int32_t n = static_cast<MMidiTrack*>(track->getTrack())->getMidiChannelNumber();
        return n >= 0 && n < 16 ? n : 0;
    }
    static void add(MMidiPartEvent* part, double localStart, MMidiEvent* event)
    {
        event->setStart(localStart);
        part->getListNode()->addEvent(event);
    }

    uint32_t filterBefore = MMidiEvent::getChaseFilter();
};

TEST(MidiChaseFilter, EachKindPassesAsTheFilterWordAndTheModeSay)
{
    const uint32_t before = MMidiEvent::getChaseFilter();
    struct Case
    {
        uint32_t word;
        int32_t status;
        int32_t mode;
        bool passes;
    };
    const Case cases[] = {
        {0x40, 0x90, MMidiEvent::kChaseInPart, true},
        {0x40, 0xF0, MMidiEvent::kChaseInPart, false},
        {0x01, 0x80, MMidiEvent::kChaseInPart, false}, // a note-off counts as a note
        {0x01, 0x93, MMidiEvent::kChaseInPart, false},
        {0x02, 0xA0, MMidiEvent::kChaseInPart, false},
        {0x04, 0xB5, MMidiEvent::kChaseInPart, false},
        {0x04, 0xC0, MMidiEvent::kChaseInPart, true},
        {0x08, 0xC0, MMidiEvent::kChaseInPart, false},
        {0x10, 0xD0, MMidiEvent::kChaseInPart, false},
        {0x20, 0xE0, MMidiEvent::kChaseInPart, false},
        {0x7F, 0x70, MMidiEvent::kChaseInPart, true}, // a chord symbol's pseudo status has no bit
        {0x80, 0xB0, MMidiEvent::kChaseInPart, true},
        {0x40, 0xC0, MMidiEvent::kChaseEndedPart, true},
        {0x40, 0xB0, MMidiEvent::kChaseEndedPart, false},
        {0x40, 0x90, MMidiEvent::kChaseEndedPart, false},
        {0x80, 0xC0, MMidiEvent::kChaseEndedPart, false},
        {0x08, 0xC0, MMidiEvent::kChaseEndedPart, false},
        {0xFF, 0xB0, 2, true},
    };
    for (const Case& c : cases) {
        MMidiEvent::setChaseFilter(c.word);
        EXPECT_EQ(MMidiEvent::passesChaseFilter(c.status, c.mode), c.passes)
            << std::hex << "word 0x" << c.word << " status 0x" << c.status << " mode " << c.mode;
    }
    MMidiEvent::setChaseFilter(0x01);
    IPtr<MMidiNote> note = IPtr<MMidiNote>::adopt(new MMidiNote(60, 100));
    IPtr<MMidiController> volume = IPtr<MMidiController>::adopt(new MMidiController(7, 90));
    EXPECT_FALSE(note->passesInputFilter(MEvent::kChaseFilter));
    EXPECT_FALSE(note->passesChaseFilter(MMidiEvent::kChaseInPart));
    // A resume takes no message, whatever the filter lets a chase take.
    EXPECT_FALSE(volume->passesInputFilter(MEvent::kChaseFilter));
    EXPECT_TRUE(volume->passesChaseFilter(MMidiEvent::kChaseInPart));
    MMidiEvent::setChaseFilter(0x40);
    EXPECT_TRUE(note->passesInputFilter(MEvent::kChaseFilter));
    MMidiEvent::setChaseFilter(before);
}

TEST_F(PlayingChase, ALocateSendsTheLastValuesBeforeItOnceAsTheFilterLetsThem)
{
    // "Keys": a part over before the locate (0 s to 2 s) with a program change and controllers,
    // then one playing at it (3 s to 20 s) with volume twice, a pitch bend, a controller of the
    // channel's mode and, after the position, volume again.
    ASSERT_TRUE(static_cast<MMidiTrack*>(keys->getTrack())->getMidiOutput()->connect(destination.get()));
    auto* earlier = new MMidiPartEvent(0.0, 2.0);
    keys->getListNode()->addEvent(earlier);
    add(earlier, 0.5, new MMidiProgramChange(5));
    add(earlier, 0.6, new MMidiController(7, 30));
    add(earlier, 0.7, new MMidiController(10, 20));
    add(earlier, 0.8, new MMidiPitchBend(100));
    auto* playing = new MMidiPartEvent(3.0, 17.0);
    keys->getListNode()->addEvent(playing);
    add(playing, 0.5, new MMidiController(7, 100));
    add(playing, 0.8, new MMidiController(121, 0));
    add(playing, 1.0, new MMidiController(7, 90));
    add(playing, 1.5, new MMidiPitchBend(8192 + 5));
    add(playing, 4.0, new MMidiController(7, 20));
    // The piano's notes have ended by 6 s.
    const int32_t ch = channelOf(keys);
    const Message bend{0xE0 | ch, 5, 64, 6.0};
    const Message volume{0xB0 | ch, 7, 90, 6.0};
    const Message pan{0xB0 | ch, 10, 20, 6.0};
    const Message program{0xC0 | ch, 5, 0, 6.0};
    struct Case
    {
        uint32_t word;
        std::vector<Message> sent;
    };
    const Case cases[] = {
        {MMidiEvent::kChaseNoSystem, {bend, volume, pan, program}},
        {MMidiEvent::kChaseNoControllers, {bend, program}},
        {MMidiEvent::kChaseNoPrograms, {bend, volume, pan}},
        {MMidiEvent::kChaseNoPitchBend, {volume, pan, program}},
        {MMidiEvent::kChaseWithinPart, {bend, volume}},
    };
    for (const Case& c : cases) {
        MMidiEvent::setChaseFilter(c.word);
        transport->stop();
        received();
        clock += 1.0;
        this->runFrom(6.0, clock);
        playUntil(clock + 0.3);
        // What the stop brought back to rest went at once (time -1).
        std::vector<Message> sent;
        for (const Message& m : received())
            if (m.time >= 0.0)
                sent.push_back(m);
        EXPECT_EQ(sent, c.sent) << std::hex << "filter 0x" << c.word;
    }
}

TEST_F(PlayingChase, OnATrackOfOneChannelTheLastValueOfAnyChannelIsChased)
{
    auto* track = static_cast<MMidiTrack*>(keys->getTrack());
    ASSERT_TRUE(track->getMidiOutput()->connect(destination.get()));
    ASSERT_TRUE(track->setMidiChannelNumber(2));
    auto* part = new MMidiPartEvent(0.0, 20.0);
    keys->getListNode()->addEvent(part);
    const int32_t channels[] = {3, 5, 3};
    for (int32_t i = 0; i < 3; ++i) {
        auto* expression = new MMidiController(11, 40 + i);
        expression->setChannel(channels[i]);
        add(part, 1.0 + i, expression);
    }
    this->runFrom(6.0, clock);
    playUntil(clock + 0.3);
    const std::vector<Message> expected = {{0xB2, 11, 42, 6.0}};
    EXPECT_EQ(received(), expected);
}

TEST_F(PlayingChase, OfOverlappingPartsTheLatestValueBeforeThePositionIsChased)
{
    // The parts are walked by their starts: a part that starts later may hold an earlier value.
    ASSERT_TRUE(static_cast<MMidiTrack*>(keys->getTrack())->getMidiOutput()->connect(destination.get()));
    auto* whole = new MMidiPartEvent(0.0, 20.0);
    keys->getListNode()->addEvent(whole);
    add(whole, 5.0, new MMidiController(7, 10));
    auto* ended = new MMidiPartEvent(0.5, 4.0);
    keys->getListNode()->addEvent(ended);
    add(ended, 3.5, new MMidiController(10, 30));
    auto* later = new MMidiPartEvent(1.0, 19.0);
    keys->getListNode()->addEvent(later);
    add(later, 0.5, new MMidiController(10, 80));
    add(later, 1.0, new MMidiController(7, 100));
    this->runFrom(6.0, clock);
    playUntil(clock + 0.3);
    const int32_t ch = channelOf(keys);
    const std::vector<Message> expected = {{0xB0 | ch, 7, 10, 6.0}, {0xB0 | ch, 10, 30, 6.0}};
    EXPECT_EQ(received(), expected);
}

TEST_F(PlayingChase, AParameterNumberIsChasedBeforeItsDataAndNoStepIsSentAgain)
{
    // Channel 0 selects a non-registered parameter, then a registered one, and sets it; channel
    // 1 the other way round. A step (96, 97) moves the value again: it is no state.
    auto* track = static_cast<MMidiTrack*>(keys->getTrack());
    ASSERT_TRUE(track->getMidiOutput()->connect(destination.get()));
    ASSERT_TRUE(track->setMidiChannelNumber(MMidiTrack::kAnyChannel));
    auto* part = new MMidiPartEvent(0.0, 20.0);
    keys->getListNode()->addEvent(part);
    struct Sent
    {
        int32_t channel;
        int32_t controller;
        int32_t value;
    };
    const Sent played[] = {{0, 99, 1}, {0, 98, 8}, {0, 101, 0}, {0, 100, 0}, {0, 6, 12}, {0, 38, 0}, {0, 96, 1},
                           {1, 101, 0}, {1, 100, 1}, {1, 99, 2}, {1, 98, 9}, {1, 6, 64}, {1, 97, 0}};
    double at = 1.0;
    for (const Sent& s : played) {
        auto* controller = new MMidiController(s.controller, s.value);
        controller->setChannel(s.channel);
        add(part, at, controller);
        at += 0.1;
    }
    this->runFrom(6.0, clock);
    playUntil(clock + 0.3);
    const std::vector<Message> expected = {{0xB0, 99, 1, 6.0},  {0xB0, 98, 8, 6.0},  {0xB0, 101, 0, 6.0},
                                           {0xB0, 100, 0, 6.0}, {0xB0, 6, 12, 6.0},  {0xB0, 38, 0, 6.0},
                                           {0xB1, 101, 0, 6.0}, {0xB1, 100, 1, 6.0}, {0xB1, 99, 2, 6.0},
                                           {0xB1, 98, 9, 6.0},  {0xB1, 6, 64, 6.0}};
    EXPECT_EQ(received(), expected);
}

TEST_F(PlayingChase, TheChasedStateGoesOutAheadOfTheNotesStillSounding)
{
    auto* part = static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(0));
    ASSERT_NE(part, nullptr);
    add(part, 1.0, new MMidiProgramChange(7));
    const int32_t ch = channelOf(piano);
    // 60 sounds from 2 s to 5 s under 3.5 s: it keeps its start, and the program change goes
    // before it at that start.
    this->runFrom(3.5, clock);
    playUntil(clock + 0.3);
    std::vector<Message> chased;
    for (const Message& m : received())
        if (m.time < 3.5)
            chased.push_back(m);
    const std::vector<Message> expected = {{0xC0 | ch, 7, 0, 2.0}, {PMidiEvent::kNoteOn | ch, 60, 100, 2.0}};
    EXPECT_EQ(chased, expected);
}

// The pedals held down when playback stops go up, whether the track played them or the chase
// after a locate brought them down: each would hold on the notes the stop ends.
TEST_F(PlayingChase, EveryPedalHeldDownWhenPlaybackStopsGoesUp)
{
    MMidiEvent::setChaseFilter(MMidiEvent::kChaseNoSystem);
    auto* part = static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(0));
    ASSERT_NE(part, nullptr);
    add(part, 2.5, new MMidiController(64, 127));
    add(part, 2.5, new MMidiController(66, 100));
    add(part, 2.5, new MMidiController(69, 64));
    const int32_t ch = channelOf(piano);
    const std::vector<Message> up = {{0xB0 | ch, 64, 0, -1.0}, {0xB0 | ch, 66, 0, -1.0}, {0xB0 | ch, 69, 0, -1.0}};
    const struct
    {
        const char* what;
        double from;
    } starts[] = {{"played", 1.9}, {"chased", 6.0}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.what);
        clock += 1.0;
        this->runFrom(start.from, clock);
        playUntil(clock + 1.0);
        std::vector<Message> down;
        for (const Message& m : received())
            if ((m.status & 0xF0) == 0xB0)
                down.push_back(m);
        ASSERT_EQ(down.size(), 3u);
        transport->stop();
        playUntil(clock + 0.1);
        std::vector<Message> closing;
        for (const Message& m : received())
            if ((m.status & 0xF0) == 0xB0)
                closing.push_back(m);
        EXPECT_EQ(closing, up);
    }
}

TEST_F(PlayingChase, WithNotesLeftOutOfTheChaseNoSoundingNoteIsResumed)
{
    MMidiEvent::setChaseFilter(MMidiEvent::kChaseNoSystem | MMidiEvent::kChaseNoNotes);
    this->runFrom(3.5, 10.0);
    clock = 10.0;
    playUntil(10.6);
    // 60 (2 s to 5 s) is not resumed; 65 at 4 s plays as it comes.
    std::vector<int32_t> struck;
    for (const Message& m : received())
        struck.push_back(m.data1);
    EXPECT_EQ(struck, (std::vector<int32_t>{65}));
}

// A refresh of an edited track while it plays sends of its chased state only what differs from
// what the track last sent on the channel: a program change sent again could glitch a synth.
// A bank select sent takes its program change along, and a parameter's data its numbers. A
// locate sends the whole state again.
TEST_F(PlayingChase, ARefreshSendsOnlyTheChasedValuesThatDifferFromWhatTheTrackSent)
{
    auto* track = static_cast<MMidiTrack*>(keys->getTrack());
    ASSERT_TRUE(track->getMidiOutput()->connect(destination.get()));
    auto* part = new MMidiPartEvent(0.0, 20.0);
    keys->getListNode()->addEvent(part);
    add(part, 0.5, new MMidiController(0, 2));
    add(part, 0.6, new MMidiProgramChange(5));
    add(part, 0.7, new MMidiController(7, 90));
    add(part, 0.8, new MMidiPitchBend(8192 + 5));
    add(part, 0.9, new MMidiController(101, 0));
    add(part, 1.0, new MMidiController(100, 0));
    add(part, 1.1, new MMidiController(6, 12));
    const int32_t ch = channelOf(keys);
    this->runFrom(6.0, clock);
    playUntil(clock + 0.3);
    ASSERT_EQ(received().size(), 7u) << "the locate sends the whole state";

    struct Case
    {
        const char* edit;
        std::function<void()> change;
        std::vector<std::vector<int32_t>> sent; // status, data1, data2
    };
    MMidiController* volume = nullptr;
    const Case cases[] = {
        {"a controller added", [&] { add(part, 2.0, new MMidiController(10, 20)); }, {{0xB0 | ch, 10, 20}}},
        {"nothing chased changed", [&] { add(part, 12.0, new MMidiController(10, 99)); }, {}},
        {"the volume moved",
         [&] { add(part, 2.5, volume = new MMidiController(7, 70)); },
         {{0xB0 | ch, 7, 70}}},
        {"another bank", [&] { add(part, 3.0, new MMidiController(0, 3)); }, {{0xB0 | ch, 0, 3}, {0xC0 | ch, 5, 0}}},
        {"the parameter's data",
         [&] { add(part, 3.5, new MMidiController(6, 13)); },
         {{0xB0 | ch, 101, 0}, {0xB0 | ch, 100, 0}, {0xB0 | ch, 6, 13}}},
        {"the volume's event removed",
         [&] {
             ASSERT_TRUE(part->getListNode()->removeEvent(volume));
             volume->release();
         },
         {{0xB0 | ch, 7, 90}}},
    };
    for (const Case& c : cases) {
        c.change();
        player->markClientDirty(track, true);
        playUntil(clock + 0.3);
        std::vector<std::vector<int32_t>> sent;
        for (const Message& m : received())
            sent.push_back({m.status, m.data1, m.data2});
        EXPECT_EQ(sent, c.sent) << c.edit;
    }
    // What went out at once (time -1) brought values back to rest.
    auto countChased = [&] {
        size_t count = 0;
        for (const Message& m : received())
            count += m.time >= 0.0 ? 1 : 0;
        return count;
    };
    // A value passed thru leaves what the output holds unknown: the next refresh sends all.
    ASSERT_NE(track->getChannel(), nullptr);
    IPtr<PMidiOutput> keyboard = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Keyboard"));
    ASSERT_TRUE(keyboard->connect(track->getMidiInput()));
    track->getChannel()->getValueByTag(PMidiChannel::kTagMonitor)->editInt(1);
    IPtr<PMidiEvent> moved = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xB0, 7, 30, 0.0));
    keyboard->deliver(moved.get());
    track->getChannel()->getValueByTag(PMidiChannel::kTagMonitor)->editInt(0);
    keyboard->disconnectAll();
    ASSERT_EQ(countChased(), 0u) << "what passed thru went at once";
    player->markClientDirty(track, true);
    playUntil(clock + 0.3);
    EXPECT_EQ(countChased(), 8u) << "a refresh after a value passed thru sends the whole state";
    // The mute brings the output's values back to rest: the unmute's refresh sends them all.
    ASSERT_TRUE(track->setMuted(true));
    playUntil(clock + 0.1);
    received();
    ASSERT_TRUE(track->setMuted(false));
    playUntil(clock + 0.3);
    EXPECT_EQ(countChased(), 8u) << "an unmute sends the whole state again";
    transport->stop();
    received();
    clock += 1.0;
    this->runFrom(6.0, clock);
    playUntil(clock + 0.3);
    EXPECT_EQ(countChased(), 8u) << "a locate sends the whole state again";
}

// Another track on the same port and channel moves a value the track sent: the output no
// longer holds the track's value, so the track's refresh sends it again.
TEST_F(PlayingChase, ARefreshSendsAValueAnotherTrackOnTheSamePortAndChannelMovedSince)
{
    auto* track = static_cast<MMidiTrack*>(keys->getTrack());
    ASSERT_TRUE(track->getMidiOutput()->connect(destination.get()));
    ASSERT_TRUE(track->setMidiChannelNumber(2));
    ASSERT_TRUE(midiTrack()->setMidiChannelNumber(2));
    auto* part = new MMidiPartEvent(0.0, 20.0);
    keys->getListNode()->addEvent(part);
    add(part, 0.5, new MMidiController(7, 90));
    add(static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(0)), 8.0, new MMidiController(7, 40));
    this->runFrom(6.0, clock);
    playUntil(clock + 0.3);
    std::vector<std::vector<int32_t>> sent;
    for (const Message& m : received())
        sent.push_back({m.status, m.data1, m.data2});
    ASSERT_EQ(sent, (std::vector<std::vector<int32_t>>{{0xB2, 7, 90}})) << "the locate chases the track's volume";
    playUntil(clock + 2.5);
    sent.clear();
    for (const Message& m : received())
        sent.push_back({m.status, m.data1, m.data2});
    ASSERT_EQ(sent, (std::vector<std::vector<int32_t>>{{0xB2, 7, 40}})) << "the other track moves the volume";
    add(part, 2.0, new MMidiController(10, 20));
    player->markClientDirty(track, true);
    playUntil(clock + 0.3);
    sent.clear();
    for (const Message& m : received())
        sent.push_back({m.status, m.data1, m.data2});
    EXPECT_EQ(sent, (std::vector<std::vector<int32_t>>{{0xB2, 7, 90}, {0xB2, 10, 20}}));
}

// The output connected straight to another port, as the port registry does when a missing
// port comes back or a device returns: the new port never received what the track sent, so the
// track's refresh sends it the whole chased state.
TEST_F(PlayingChase, ARefreshAfterTheOutputWasConnectedStraightToAnotherPortSendsItTheWholeState)
{
    auto* track = static_cast<MMidiTrack*>(keys->getTrack());
    ASSERT_TRUE(track->getMidiOutput()->connect(destination.get()));
    auto* part = new MMidiPartEvent(0.0, 20.0);
    keys->getListNode()->addEvent(part);
    add(part, 0.5, new MMidiController(7, 90));
    add(part, 0.6, new MMidiProgramChange(5));
    const int32_t ch = channelOf(keys);
    this->runFrom(6.0, clock);
    playUntil(clock + 0.3);
    ASSERT_EQ(received().size(), 2u) << "the locate sends the whole state";

    PMidiLoopback heard;
    IPtr<PMidiInput> returned = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Returned", &heard));
    ASSERT_TRUE(track->getMidiOutput()->disconnectAll());
    ASSERT_TRUE(track->getMidiOutput()->connect(returned.get()));
    add(part, 2.0, new MMidiController(10, 20));
    player->markClientDirty(track, true);
    playUntil(clock + 0.3);
    std::vector<IPtr<PMidiEvent>> events;
    heard.takeAll(events);
    std::vector<std::vector<int32_t>> sent;
    for (const IPtr<PMidiEvent>& e : events)
        if (e->getTime() >= 0.0)
            sent.push_back({e->getStatus(), e->getData1(), e->getData2()});
    EXPECT_EQ(sent, (std::vector<std::vector<int32_t>>{{0xB0 | ch, 7, 90}, {0xB0 | ch, 10, 20}, {0xC0 | ch, 5, 0}}));
    track->getMidiOutput()->disconnectAll();
}

// The piano's 60 sounds from 2 s and its program and volume change just after it started: a
// refresh while 60 sounds, which does not strike it again, sends neither again. Only a note the
// refresh strikes needs the state ahead of it.
TEST_F(PlayingChase, ARefreshWhileANoteStartedBeforeAValueSoundsSendsNoValueTheOutputHolds)
{
    auto* part = static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(0));
    add(part, 2.05, new MMidiProgramChange(5));
    add(part, 2.05, new MMidiController(7, 90));
    start();
    playUntil(10.5);
    std::vector<std::vector<int32_t>> sent;
    for (const Message& m : received())
        if ((m.status & 0xF0) != PMidiEvent::kNoteOn)
            sent.push_back({m.status, m.data1, m.data2});
    ASSERT_EQ(sent, (std::vector<std::vector<int32_t>>{{0xC0, 5, 0}, {0xB0, 7, 90}}));
    add(part, 2.6, new MMidiController(10, 20));
    player->markClientDirty(midiTrack(), true);
    playUntil(clock + 0.3);
    sent.clear();
    for (const Message& m : received())
        if ((m.status & 0xF0) != PMidiEvent::kNoteOn)
            sent.push_back({m.status, m.data1, m.data2});
    EXPECT_EQ(sent, (std::vector<std::vector<int32_t>>{{0xB0, 10, 20}}));
}

// A receiver takes the fine half of a 14-bit controller as 0 when the coarse half comes: a
// refresh that sends a coarse half sends the fine half after it, a bank select's included.
TEST_F(PlayingChase, ARefreshSendsTheFineHalfAfterTheCoarseHalfItSends)
{
    auto* track = static_cast<MMidiTrack*>(keys->getTrack());
    ASSERT_TRUE(track->getMidiOutput()->connect(destination.get()));
    auto* part = new MMidiPartEvent(0.0, 20.0);
    keys->getListNode()->addEvent(part);
    add(part, 0.5, new MMidiController(0, 1));
    add(part, 0.55, new MMidiController(32, 3));
    add(part, 0.6, new MMidiProgramChange(5));
    add(part, 0.7, new MMidiController(7, 90));
    add(part, 0.75, new MMidiController(39, 4));
    const int32_t ch = channelOf(keys);
    this->runFrom(6.0, clock);
    playUntil(clock + 0.3);
    ASSERT_EQ(received().size(), 5u) << "the locate sends the whole state";
    struct Case
    {
        const char* edit;
        double at;
        int32_t controller;
        int32_t value;
        std::vector<std::vector<int32_t>> sent; // status, data1, data2
    };
    const Case cases[] = {
        {"the coarse volume", 2.0, 7, 70, {{0xB0 | ch, 7, 70}, {0xB0 | ch, 39, 4}}},
        {"the fine volume alone", 2.5, 39, 9, {{0xB0 | ch, 39, 9}}},
        {"the coarse bank", 3.0, 0, 2, {{0xB0 | ch, 0, 2}, {0xB0 | ch, 32, 3}, {0xC0 | ch, 5, 0}}},
    };
    for (const Case& c : cases) {
        add(part, c.at, new MMidiController(c.controller, c.value));
        player->markClientDirty(track, true);
        playUntil(clock + 0.3);
        std::vector<std::vector<int32_t>> sent;
        for (const Message& m : received())
            sent.push_back({m.status, m.data1, m.data2});
        EXPECT_EQ(sent, c.sent) << c.edit;
    }
}

TEST_F(PlayingChase, ACycleResumesItsSoundingNotesButSendsNoMessageAgain)
{
    auto* part = static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(0));
    ASSERT_NE(part, nullptr);
    add(part, 1.0, new MMidiController(7, 100));
    // Cycle 2.5 s to 4.5 s, from 1.9 s: the turns begin again at engine times 4.5 s and 6.5 s.
    transport->setLocators(seconds(2.5), seconds(4.5));
    transport->setCycleOn(true);
    start();
    playUntil(14.7);
    ASSERT_GE(transport->getEnginePosition().getSeconds(), 6.6 - 1e-9);
    std::vector<Message> volume;
    std::vector<double> resumed;
    for (const Message& m : received()) {
        if ((m.status & 0xF0) == 0xB0 && m.time >= 0.0)
            volume.push_back(m);
        if (m.data1 == 60)
            resumed.push_back(m.time);
    }
    // The locate's chase sent the volume once; each turn plays 60 again from its start.
    const std::vector<Message> expected = {{0xB0 | channelOf(piano), 7, 100, 1.9}};
    EXPECT_EQ(volume, expected);
    EXPECT_EQ(resumed, (std::vector<double>{2.0, 4.5, 6.5}));
    transport->stop();
    playUntil(clock + 0.1);
}

} // namespace
} // namespace vorn
