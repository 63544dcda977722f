// Tests of the sequencer's MIDI destinations without a sequencer: the translation of MIDI bytes
// into sequencer events, the hand-off from a playing thread to the sender, and a sequencer that
// cannot be opened.
#include "midi/palsamidiport.h"

#include "devices/pportregistry.h"
#include "midi/pmidievent.h"
#include "midi/psysexevent.h"
#include "midi/tests/alsafakesequencer.h"
#include "midi/tests/alsaseenevent.h"
#include "midi/tests/recordingsink.h"
#include "transport/tests/transportfixture.h"
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using test::RecordingSink;
using test::Seen;
using test::seen;

std::vector<Seen> translated(PAlsaMidiTranslator& translator, const std::vector<uint8_t>& bytes)
{
    snd_seq_event_t events[8];
    const int32_t made = translator.translate(bytes.data(), int32_t(bytes.size()), events, 8);
    std::vector<Seen> result;
    for (int32_t i = 0; i < made; ++i)
        result.push_back(seen(events[i]));
    return result;
}

struct TranslationCase
{
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<Seen> expected;
};

TEST(PAlsaMidiTranslator, TurnsEveryMessageKindIntoItsEvent)
{
    const TranslationCase cases[] = {
        {"note on", {0x93, 60, 100}, {{SND_SEQ_EVENT_NOTEON, 3, 60, 100}}},
        {"note off", {0x80, 61, 64}, {{SND_SEQ_EVENT_NOTEOFF, 0, 61, 64}}},
        {"note on without velocity", {0x9F, 62, 0}, {{SND_SEQ_EVENT_NOTEON, 15, 62, 0}}},
        {"poly pressure", {0xA1, 64, 33}, {{SND_SEQ_EVENT_KEYPRESS, 1, 64, 33}}},
        {"controller", {0xB2, 7, 90}, {{SND_SEQ_EVENT_CONTROLLER, 2, 7, 90}}},
        {"program change", {0xC4, 12}, {{SND_SEQ_EVENT_PGMCHANGE, 4, 12, 0}}},
        {"channel pressure", {0xD5, 70}, {{SND_SEQ_EVENT_CHANPRESS, 5, 70, 0}}},
        {"pitch bend centre", {0xE6, 0x00, 0x40}, {{SND_SEQ_EVENT_PITCHBEND, 6, 0, 0}}},
        {"pitch bend lowest", {0xE0, 0x00, 0x00}, {{SND_SEQ_EVENT_PITCHBEND, 0, -8192, 0}}},
        {"pitch bend highest", {0xE0, 0x7F, 0x7F}, {{SND_SEQ_EVENT_PITCHBEND, 0, 8191, 0}}},
        {"running status", {0x90, 60, 100, 62, 90, 64, 0}, {{SND_SEQ_EVENT_NOTEON, 0, 60, 100}, {SND_SEQ_EVENT_NOTEON, 0, 62, 90}, {SND_SEQ_EVENT_NOTEON, 0, 64, 0}}},
        {"running status of one data byte", {0xC1, 5, 6}, {{SND_SEQ_EVENT_PGMCHANGE, 1, 5, 0}, {SND_SEQ_EVENT_PGMCHANGE, 1, 6, 0}}},
        {"real-time byte inside running status", {0xB0, 1, 2, 0xF8, 3, 4}, {{SND_SEQ_EVENT_CONTROLLER, 0, 1, 2}, {SND_SEQ_EVENT_CLOCK, -1, -1, -1}, {SND_SEQ_EVENT_CONTROLLER, 0, 3, 4}}},
        {"real-time byte inside a message", {0x90, 60, 0xF8, 100, 0xFE}, {{SND_SEQ_EVENT_CLOCK, -1, -1, -1}, {SND_SEQ_EVENT_NOTEON, 0, 60, 100}, {SND_SEQ_EVENT_SENSING, -1, -1, -1}}},
        {"real-time bytes between status and data", {0xE1, 0xFA, 0xF9, 0x00, 0x40, 0xC2, 0xFC, 9}, {{SND_SEQ_EVENT_START, -1, -1, -1}, {SND_SEQ_EVENT_PITCHBEND, 1, 0, 0}, {SND_SEQ_EVENT_STOP, -1, -1, -1}, {SND_SEQ_EVENT_PGMCHANGE, 2, 9, 0}}},
        {"sysex", {0xF0, 0x43, 0x10, 0x4C, 0xF7}, {{SND_SEQ_EVENT_SYSEX, -1, 5, 0x43}}},
        {"sysex ends running status", {0x90, 60, 1, 0xF0, 0x7E, 0xF7, 61, 2}, {{SND_SEQ_EVENT_NOTEON, 0, 60, 1}, {SND_SEQ_EVENT_SYSEX, -1, 3, 0x7E}}},
        {"unfinished sysex", {0xF0, 0x43, 0x10}, {}},
        {"data without status", {60, 100}, {}},
        {"unfinished message", {0x90, 60}, {}},
        {"status inside a message", {0x90, 60, 0x80, 60, 0}, {{SND_SEQ_EVENT_NOTEOFF, 0, 60, 0}}},
        {"system common ends running status", {0x90, 60, 1, 0xF3, 2, 61, 3}, {{SND_SEQ_EVENT_NOTEON, 0, 60, 1}, {SND_SEQ_EVENT_SONGSEL, -1, 2, 0}}},
        {"quarter frame", {0xF1, 0x35}, {{SND_SEQ_EVENT_QFRAME, -1, 0x35, 0}}},
        {"song position", {0xF2, 0x01, 0x02}, {{SND_SEQ_EVENT_SONGPOS, -1, 0x101, 0}}},
        {"start, continue, stop", {0xFA, 0xFB, 0xFC}, {{SND_SEQ_EVENT_START, -1, -1, -1}, {SND_SEQ_EVENT_CONTINUE, -1, -1, -1}, {SND_SEQ_EVENT_STOP, -1, -1, -1}}},
        {"undefined system bytes", {0xF4, 0xF9, 0xFD}, {}},
    };
    for (const TranslationCase& c : cases) {
        PAlsaMidiTranslator translator;
        EXPECT_EQ(translated(translator, c.bytes), c.expected) << c.name;
    }
}

TEST(PAlsaMidiTranslator, KeepsTheRunningStatusFromOneCallToTheNext)
{
    PAlsaMidiTranslator translator;
    EXPECT_EQ(translated(translator, {0xB3, 10, 20}), (std::vector<Seen>{{SND_SEQ_EVENT_CONTROLLER, 3, 10, 20}}));
    EXPECT_EQ(translated(translator, {11, 21}), (std::vector<Seen>{{SND_SEQ_EVENT_CONTROLLER, 3, 11, 21}}));
}

TEST(PAlsaMidiTranslator, FillsNoMoreEventsThanThereIsRoomFor)
{
    PAlsaMidiTranslator translator;
    const uint8_t bytes[] = {0x90, 60, 1, 61, 2, 62, 3};
    snd_seq_event_t events[2];
    EXPECT_EQ(translator.translate(bytes, 7, events, 2), 2);
    EXPECT_EQ(events[1].data.note.note, 61);
}

TEST(PAlsaMidiTranslator, ARealTimeByteInsideAMessageFillingTheRoomEndsTheTranslation)
{
    PAlsaMidiTranslator translator;
    const uint8_t bytes[] = {0x90, 60, 0xF8, 100, 61, 2};
    snd_seq_event_t events[1];
    ASSERT_EQ(translator.translate(bytes, 6, events, 1), 1);
    EXPECT_EQ(seen(events[0]), (Seen{SND_SEQ_EVENT_CLOCK, -1, -1, -1}));
}

TEST(PAlsaMidiTranslator, ReadsTheBytesOfPlaybackEvents)
{
    uint8_t scratch[3];
    const uint8_t* bytes = nullptr;
    IPtr<PMidiEvent> bend = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xE2, 1, 2));
    ASSERT_EQ(PAlsaMidiTranslator::bytesOf(*bend, scratch, bytes), 3);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), (std::vector<uint8_t>{0xE2, 1, 2}));
    IPtr<PMidiEvent> program = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xC0, 9, 0));
    EXPECT_EQ(PAlsaMidiTranslator::bytesOf(*program, scratch, bytes), 2);
    IPtr<PMidiEvent> clock = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xF8, 0, 0));
    EXPECT_EQ(PAlsaMidiTranslator::bytesOf(*clock, scratch, bytes), 1);
    IPtr<PMidiEvent> quarterFrame = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xF1, 0x21, 0));
    ASSERT_EQ(PAlsaMidiTranslator::bytesOf(*quarterFrame, scratch, bytes), 2);
    EXPECT_EQ(bytes[1], 0x21);
    const uint8_t message[] = {0xF0, 0x41, 0x10, 0xF7};
    IPtr<PSysexEvent> sysex = IPtr<PSysexEvent>::adopt(new PSysexEvent(message, 4));
    ASSERT_EQ(PAlsaMidiTranslator::bytesOf(*sysex, scratch, bytes), 4);
    EXPECT_EQ(bytes, sysex->getBytes());
}

double testNow = 0.0;
double testClock() { return testNow; }

// Keeps the bytes of each system-exclusive chunk sent; refuses the call numbered refuseCall
// (from 1), as a sequencer whose output pool is full for the moment.
struct ChunkSink final : IAlsaEventSink
{
    bool output(snd_seq_event_t& event) override
    {
        if (++calls == refuseCall)
            return false;
        const auto* bytes = static_cast<const uint8_t*>(event.data.ext.ptr);
        if (event.type == SND_SEQ_EVENT_SYSEX)
            chunks.emplace_back(bytes, bytes + event.data.ext.len);
        return true;
    }
    void flush() override {}
    // The chunks' bytes in the order sent; every chunk must fit.
    std::vector<uint8_t> joined() const
    {
        std::vector<uint8_t> bytes;
        for (const std::vector<uint8_t>& chunk : chunks) {
            EXPECT_LE(int32_t(chunk.size()), PAlsaMidiDestination::kSysexChunk);
            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        }
        return bytes;
    }

    int32_t calls = 0;
    int32_t refuseCall = 0;
    std::vector<std::vector<uint8_t>> chunks;
};

// A system-exclusive message of a little over three chunks, as a recorded bulk dump.
std::vector<uint8_t> bulkDump()
{
    std::vector<uint8_t> dump(size_t(3 * PAlsaMidiDestination::kSysexChunk + 10));
    for (size_t i = 0; i < dump.size(); ++i)
        dump[i] = uint8_t(i & 0x7F);
    dump.front() = 0xF0;
    dump.back() = 0xF7;
    return dump;
}

struct AlsaMidiDestination : ::testing::Test
{
    void SetUp() override { testNow = 0.0; }

    // Marked immediate, as a note passed thru: without a length it gets no note-off here.
    IPtr<PMidiEvent> note(uint8_t pitch, double time, const void* sender)
    {
        IPtr<PMidiEvent> event = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, pitch, 100, time));
        event->setSender(sender);
        event->setFlags(PMidiEvent::kImmediate);
        return event;
    }

    RecordingSink sink;
    PAlsaMidiDestination destination{sink, &testClock};
};

// What goes out raises the output activity meter to its loudest message since the last take; a
// message without a level (a program change) shows 64, one the sequencer refused nothing yet.
TEST_F(AlsaMidiDestination, WhatGoesOutRaisesTheOutputActivity)
{
    PMidiOutputActivity::take();
    IPtr<PMidiEvent> loud = note(60, -1.0, nullptr);
    auto quiet = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xB0, 7, 20, -1.0));
    quiet->setFlags(PMidiEvent::kImmediate);
    sink.refusals = 1;
    destination.receiveEvent(loud.get());
    destination.receiveEvent(quiet.get());
    destination.drain();
    ASSERT_TRUE(sink.sent.empty());
    EXPECT_EQ(PMidiOutputActivity::take(), 0) << "nothing went out";
    destination.drain();
    ASSERT_EQ(sink.sent.size(), 2u);
    EXPECT_EQ(PMidiOutputActivity::take(), 100);
    EXPECT_EQ(PMidiOutputActivity::take(), 0) << "taken once";
    auto program = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xC0, 5, 0, -1.0));
    program->setFlags(PMidiEvent::kImmediate);
    destination.receiveEvent(program.get());
    destination.drain();
    EXPECT_EQ(PMidiOutputActivity::take(), 64);
}

// A system message that goes out shows too: its second data byte, or 64 where it has none.
TEST_F(AlsaMidiDestination, ASystemMessageThatGoesOutRaisesTheOutputActivity)
{
    const struct
    {
        const char* name;
        uint8_t status, data1, data2;
        int32_t level;
    } cases[] = {
        {"a clock", 0xF8, 0, 0, 64},
        {"a start", 0xFA, 0, 0, 64},
        {"a song position", 0xF2, 0x10, 0x22, 0x22},
        {"a quarter frame", 0xF1, 0x21, 0, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PMidiOutputActivity::take();
        sink.sent.clear();
        auto event = IPtr<PMidiEvent>::adopt(new PMidiEvent(c.status, c.data1, c.data2, -1.0));
        event->setFlags(PMidiEvent::kImmediate);
        destination.receiveEvent(event.get());
        destination.drain();
        ASSERT_EQ(sink.sent.size(), 1u);
        EXPECT_EQ(PMidiOutputActivity::take(), c.level);
    }
}

TEST_F(AlsaMidiDestination, HandsEventsOverWithoutAllocatingAndSendsThemWhenDue)
{
    int track = 0;
    IPtr<PMidiEvent> later = note(64, 2.0, &track);
    IPtr<PMidiEvent> sooner = note(62, 1.0, &track);
    IPtr<PMidiEvent> atOnce = note(60, -1.0, nullptr);
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard guard;
        destination.receiveEvent(later.get());
        destination.receiveEvent(sooner.get());
        destination.receiveEvent(atOnce.get());
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    EXPECT_TRUE(sink.sent.empty());
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEON, 0, 60, 100}}));
    EXPECT_EQ(destination.countHeld(), 2);
    testNow = 1.5;
    destination.drain();
    EXPECT_EQ(sink.sent.back(), (Seen{SND_SEQ_EVENT_NOTEON, 0, 62, 100}));
    testNow = 2.0;
    destination.drain();
    EXPECT_EQ(sink.sent.size(), 3u);
    EXPECT_EQ(sink.sent.back(), (Seen{SND_SEQ_EVENT_NOTEON, 0, 64, 100}));
    EXPECT_EQ(sink.flushes, 3);
    EXPECT_EQ(destination.countHeld(), 0);
    // The destination holds no reference any more.
    EXPECT_EQ(later->addRef(), 2u);
    later->release();
}

TEST_F(AlsaMidiDestination, AWithdrawalDropsOnlyTheSendersEventsHandedOverBeforeIt)
{
    int track = 0;
    int other = 0;
    IPtr<PMidiEvent> withdrawn = note(60, 1.0, &track);
    IPtr<PMidiEvent> kept = note(61, 1.0, &other);
    IPtr<PMidiEvent> afterwards = note(62, 1.0, &track);
    destination.receiveEvent(withdrawn.get());
    destination.receiveEvent(kept.get());
    destination.dropEventsOf(&track);
    destination.receiveEvent(afterwards.get());
    testNow = 1.0;
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEON, 0, 61, 100}, {SND_SEQ_EVENT_NOTEON, 0, 62, 100}}));
    EXPECT_EQ(withdrawn->addRef(), 2u);
    withdrawn->release();
}

TEST_F(AlsaMidiDestination, ANoteIsEndedByANoteOffAtItsEndUnlessImmediateWithoutALength)
{
    struct Case
    {
        const char* name;
        double time;
        double length;
        uint16_t flags;
        // The clock at the first and the second drain; what each sends.
        double first;
        double second;
        std::vector<Seen> firstSent;
        std::vector<Seen> secondSent;
    };
    const Seen on{SND_SEQ_EVENT_NOTEON, 3, 60, 100};
    const Seen off{SND_SEQ_EVENT_NOTEOFF, 3, 60, 30};
    const Case cases[] = {
        {"both due at one drain", 1.0, 0.1, 0, 1.2, 1.3, {on, off}, {}},
        {"the note-off waits for the end", 1.0, 0.1, 0, 1.05, 1.1, {on}, {off}},
        {"sent at once, ended its length later", -1.0, 0.5, 0, 2.0, 2.5, {on}, {off}},
        {"without a length ended at once", 1.0, 0.0, 0, 0.5, 1.0, {}, {on, off}},
        {"sent at once without a length ended at once", -1.0, 0.0, 0, 2.0, 9.0, {on, off}, {}},
        {"immediate without a length not ended", -1.0, 0.0, PMidiEvent::kImmediate, 1.0, 9.0, {on}, {}},
        {"immediate with a length ended", -1.0, 0.5, PMidiEvent::kImmediate, 2.0, 2.5, {on}, {off}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink recorded;
        PAlsaMidiDestination output{recorded, &testClock};
        IPtr<PMidiEvent> event = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x93, 60, 100, c.time));
        event->setLength(c.length);
        event->setOffVelocity(30);
        event->setFlags(c.flags);
        output.receiveEvent(event.get());
        testNow = c.first;
        output.drain();
        EXPECT_EQ(recorded.sent, c.firstSent);
        recorded.sent.clear();
        testNow = c.second;
        output.drain();
        EXPECT_EQ(recorded.sent, c.secondSent);
        EXPECT_EQ(output.countHeld(), 0);
        EXPECT_EQ(event->addRef(), 2u) << "no reference is left behind";
        event->release();
    }
}

// Each event goes out on its own: what follows a note-on gets no meaning from its status, and a
// system-exclusive event goes out as its one whole message or not at all.
TEST_F(AlsaMidiDestination, EachEventIsSentOnItsOwnAndSystemExclusiveOnlyAsOneWholeMessage)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> sysex;
        std::vector<Seen> after;
    };
    const Case cases[] = {
        {"a chunk without its F0", {0x41, 0x10, 0xF7}, {}},
        {"a chunk with a status inside", {0xF0, 0x41, 0x90, 0x41, 0x7F, 0xF7}, {}},
        {"bytes after its F7", {0xF0, 0x41, 0x10, 0xF7, 0x90, 0x41, 0x7F}, {{SND_SEQ_EVENT_SYSEX, -1, 4, 0x41}}},
        {"no F7", {0xF0, 0x41, 0x10}, {}},
    };
    const Seen on{SND_SEQ_EVENT_NOTEON, 0, 0x40, 0x7F};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink recorded;
        PAlsaMidiDestination output{recorded, &testClock};
        IPtr<PMidiEvent> note = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, 0x40, 0x7F));
        note->setFlags(PMidiEvent::kImmediate);
        IPtr<PSysexEvent> sysex =
            IPtr<PSysexEvent>::adopt(new PSysexEvent(c.sysex.data(), int32_t(c.sysex.size())));
        // A plain event whose status lost its top bit: two data bytes with no status of their own.
        IPtr<PMidiEvent> damaged = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x41, 0x7F, 0));
        output.receiveEvent(note.get());
        output.receiveEvent(sysex.get());
        output.receiveEvent(damaged.get());
        output.drain();
        std::vector<Seen> expected{on};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(recorded.sent, expected);
    }
}

// A long system-exclusive message (a recorded bulk dump) as one event would not fit the
// sequencer's output buffer, which refuses such an event for good: it was dropped. It goes out
// in chunks that fit, whose bytes make the message; a chunk refused for now goes out at the next
// drain, and the chunks before it are not sent again.
TEST_F(AlsaMidiDestination, ALongSystemExclusiveMessageGoesOutInChunksThatFit)
{
    const std::vector<uint8_t> dump = bulkDump();
    for (const int32_t refuseCall : {0, 2}) {
        SCOPED_TRACE(refuseCall);
        ChunkSink recorded;
        recorded.refuseCall = refuseCall;
        PAlsaMidiDestination output{recorded, &testClock};
        IPtr<PSysexEvent> sysex = IPtr<PSysexEvent>::adopt(new PSysexEvent(dump.data(), int32_t(dump.size())));
        output.receiveEvent(sysex.get());
        output.drain();
        output.drain();
        EXPECT_EQ(output.countHeld(), 0);
        EXPECT_EQ(recorded.joined(), dump);
    }
}

// A withdrawal (the track stops) while the sequencer refuses a chunk of a long message: the
// chunks already out had left the device with a message cut short, which a device may take in
// part. A message part of which went out goes on to its end; one none of which went out is
// dropped with the sender's other events.
TEST_F(AlsaMidiDestination, AWithdrawalFinishesASystemExclusiveMessagePartOfWhichWentOut)
{
    const std::vector<uint8_t> dump = bulkDump();
    const struct
    {
        const char* name;
        int32_t refuseCall;
        bool finished;
    } cases[] = {{"its first chunk refused", 1, false}, {"its second chunk refused", 2, true},
                 {"its last chunk refused", 4, true}};
    int track = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkSink recorded;
        recorded.refuseCall = c.refuseCall;
        PAlsaMidiDestination output{recorded, &testClock};
        IPtr<PSysexEvent> sysex = IPtr<PSysexEvent>::adopt(new PSysexEvent(dump.data(), int32_t(dump.size())));
        sysex->setSender(&track);
        output.receiveEvent(sysex.get());
        output.drain();
        ASSERT_EQ(recorded.chunks.size(), size_t(c.refuseCall - 1));
        output.dropEventsOf(&track);
        output.drain();
        EXPECT_EQ(output.countHeld(), 0);
        EXPECT_EQ(recorded.joined(), c.finished ? dump : std::vector<uint8_t>{});
    }
}

// A stored data byte keeps only its low seven bits on the way out: with its top bit it would
// be taken for a status, and the message lost or another sent in its place.
TEST_F(AlsaMidiDestination, ADataByteWithItsTopBitSetGoesOutAsItsLowSevenBits)
{
    struct Case
    {
        const char* name;
        uint8_t status;
        uint8_t data1;
        uint8_t data2;
        std::vector<Seen> expected;
    };
    const Case cases[] = {
        {"controller value", 0xB1, 7, 0xC5, {{SND_SEQ_EVENT_CONTROLLER, 1, 7, 0x45}}},
        {"controller number", 0xB0, 0xC5, 0x05, {{SND_SEQ_EVENT_CONTROLLER, 0, 0x45, 0x05}}},
        {"program", 0xC2, 0xE0, 0, {{SND_SEQ_EVENT_PGMCHANGE, 2, 0x60, 0}}},
        {"channel pressure", 0xD0, 0x81, 0, {{SND_SEQ_EVENT_CHANPRESS, 0, 0x01, 0}}},
        {"pitch bend", 0xE0, 0x85, 0xC0, {{SND_SEQ_EVENT_PITCHBEND, 0, 5, 0}}},
        {"note and its note-off", 0x93, 0xBC, 0xE4,
         {{SND_SEQ_EVENT_NOTEON, 3, 0x3C, 0x64}, {SND_SEQ_EVENT_NOTEOFF, 3, 0x3C, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink recorded;
        PAlsaMidiDestination output{recorded, &testClock};
        IPtr<PMidiEvent> event = IPtr<PMidiEvent>::adopt(new PMidiEvent(c.status, c.data1, c.data2, 1.0));
        event->setLength(0.5);
        output.receiveEvent(event.get());
        testNow = 2.0;
        output.drain();
        EXPECT_EQ(recorded.sent, c.expected);
    }
}

// The player hands a track's events over ahead of their time: the note-off of a note ends it
// before the same note played again at its end.
TEST_F(AlsaMidiDestination, ARepeatedNoteAtTheEndOfTheFirstIsNotCutByItsNoteOff)
{
    IPtr<PMidiEvent> first = note(60, 0.5, nullptr);
    first->setLength(0.5);
    IPtr<PMidiEvent> again = note(60, 1.0, nullptr);
    again->setLength(0.5);
    destination.receiveEvent(first.get());
    destination.receiveEvent(again.get());
    testNow = 0.5;
    destination.drain();
    testNow = 1.0;
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEON, 0, 60, 100},
                                            {SND_SEQ_EVENT_NOTEOFF, 0, 60, 0},
                                            {SND_SEQ_EVENT_NOTEON, 0, 60, 100}}));
    testNow = 1.5;
    destination.drain();
    EXPECT_EQ(sink.sent.size(), 4u);
    EXPECT_EQ(sink.sent.back(), (Seen{SND_SEQ_EVENT_NOTEOFF, 0, 60, 0}));
    EXPECT_EQ(destination.countHeld(), 0);
}

// Two tracks on one port and channel: a note of one track that starts where the other's note of
// the same key ends sounds, whichever of the two was handed over first. The pedal's release of
// that time goes between the note-off and the note struck then.
TEST_F(AlsaMidiDestination, ANoteOffGoesBeforeANoteOnOfItsTimeHandedOverEarlier)
{
    int firstTrack = 0;
    int secondTrack = 0;
    IPtr<PMidiEvent> starting = note(60, 1.0, &firstTrack);
    starting->setLength(0.5);
    IPtr<PMidiEvent> controller = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xB0, 64, 0, 1.0));
    IPtr<PMidiEvent> ending = note(60, 0.5, &secondTrack);
    ending->setLength(0.5);
    for (PMidiEvent* event : {starting.get(), controller.get(), ending.get()})
        destination.receiveEvent(event);
    // One drain sends all in the order they are held.
    testNow = 1.5;
    destination.drain();
    const Seen on{SND_SEQ_EVENT_NOTEON, 0, 60, 100};
    const Seen off{SND_SEQ_EVENT_NOTEOFF, 0, 60, 0};
    EXPECT_EQ(sink.sent, (std::vector<Seen>{on, off, {SND_SEQ_EVENT_CONTROLLER, 0, 64, 0}, on, off}));
    EXPECT_EQ(destination.countHeld(), 0);
}

// Two tracks on one port and channel: the pedal pressed where the other track's note ends, handed
// over before that note (a short note, handed in the same pass after the pedal's track), goes
// after the note's note-off, which the pressed pedal would otherwise hold.
TEST_F(AlsaMidiDestination, ANoteOffGoesBeforeWhatANoteSoundsWithOfItsTime)
{
    int pedalTrack = 0;
    int noteTrack = 0;
    IPtr<PMidiEvent> pedal = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xB0, 64, 127, 1.0));
    pedal->setSender(&pedalTrack);
    IPtr<PMidiEvent> ending = note(60, 0.9, &noteTrack);
    ending->setLength(0.1);
    destination.receiveEvent(pedal.get());
    destination.receiveEvent(ending.get());
    testNow = 1.5;
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEON, 0, 60, 100},
                                            {SND_SEQ_EVENT_NOTEOFF, 0, 60, 0},
                                            {SND_SEQ_EVENT_CONTROLLER, 0, 64, 127}}));
    EXPECT_EQ(destination.countHeld(), 0);
}

// Two tracks on one port and channel, one playing a note, the other what the note is to sound
// with at its start: the program change, the controller, the wheel, the channel's pressure and a
// system-exclusive message go out before the note whichever was handed over first; each keeps
// its place behind what came before it of its time, and a message sent at once (passed thru)
// keeps the order it came in.
TEST_F(AlsaMidiDestination, AMessageANoteSoundsWithGoesBeforeTheNoteOnsOfItsTime)
{
    int notes = 0;
    int settings = 0;
    const std::vector<uint8_t> reset{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const auto timed = [&settings](PMidiEvent* event) {
        IPtr<PMidiEvent> owned = IPtr<PMidiEvent>::adopt(event);
        owned->setTime(1.0);
        owned->setSender(&settings);
        return owned;
    };
    IPtr<PMidiEvent> first = note(60, 1.0, &notes);
    first->setLength(0.5);
    IPtr<PMidiEvent> second = note(64, 1.0, &notes);
    second->setLength(0.5);
    const IPtr<PMidiEvent> handedAfter[] = {
        timed(new PMidiEvent(0xC0, 5, 0)),
        timed(new PMidiEvent(0xB0, 7, 90)),
        timed(new PMidiEvent(0xE0, 0, 0x50)),
        timed(new PMidiEvent(0xD0, 40, 0)),
        timed(new PSysexEvent(reset.data(), int32_t(reset.size()))),
    };
    // Passed thru, after a key struck at once: it stays behind it.
    IPtr<PMidiEvent> thruNote = note(67, -1.0, &notes);
    IPtr<PMidiEvent> thruPedal = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xB0, 64, 127));
    thruPedal->setFlags(PMidiEvent::kImmediate);
    destination.receiveEvent(first.get());
    destination.receiveEvent(second.get());
    for (const IPtr<PMidiEvent>& event : handedAfter)
        destination.receiveEvent(event.get());
    destination.receiveEvent(thruNote.get());
    destination.receiveEvent(thruPedal.get());
    testNow = 1.0;
    destination.drain();
    ASSERT_EQ(sink.sent.size(), 9u);
    EXPECT_EQ(sink.sent[0], (Seen{SND_SEQ_EVENT_NOTEON, 0, 67, 100}));
    EXPECT_EQ(sink.sent[1], (Seen{SND_SEQ_EVENT_CONTROLLER, 0, 64, 127}));
    EXPECT_EQ(sink.sent[2].type, SND_SEQ_EVENT_PGMCHANGE);
    EXPECT_EQ(sink.sent[3], (Seen{SND_SEQ_EVENT_CONTROLLER, 0, 7, 90}));
    EXPECT_EQ(sink.sent[4].type, SND_SEQ_EVENT_PITCHBEND);
    EXPECT_EQ(sink.sent[5].type, SND_SEQ_EVENT_CHANPRESS);
    EXPECT_EQ(sink.sent[6].type, SND_SEQ_EVENT_SYSEX);
    EXPECT_EQ(sink.sent[7], (Seen{SND_SEQ_EVENT_NOTEON, 0, 60, 100}));
    EXPECT_EQ(sink.sent[8], (Seen{SND_SEQ_EVENT_NOTEON, 0, 64, 100}));
}

// A synth ends a key at its first note-off: of two notes of one key and channel that overlap, the
// earlier ends where the later starts, so that each note-on is followed by its own note-off before
// the key is struck again, and no note-off is left over to cut a later note short.
TEST_F(AlsaMidiDestination, OfTwoOverlappingNotesOfAKeyTheEarlierEndsWhereTheLaterStarts)
{
    struct Handed
    {
        uint8_t status;
        uint8_t pitch;
        double time;
        double length;
        uint16_t flags;
        // The clock at which it is handed over.
        double handedAt;
    };
    struct Case
    {
        const char* name;
        std::vector<Handed> notes;
        // What goes out at each clock time the case names.
        std::vector<std::pair<double, std::vector<Seen>>> sent;
    };
    const auto on = [](int channel, int pitch) { return Seen{SND_SEQ_EVENT_NOTEON, channel, pitch, 100}; };
    const auto off = [](int channel, int pitch) { return Seen{SND_SEQ_EVENT_NOTEOFF, channel, pitch, 0}; };
    const Case cases[] = {
        {"a later note of the key",
         {{0x90, 60, 1.0, 2.0, 0, 0.0}, {0x90, 60, 2.0, 0.5, 0, 0.0}},
         {{1.0, {on(0, 60)}}, {2.0, {off(0, 60), on(0, 60)}}, {2.5, {off(0, 60)}}, {9.0, {}}}},
        {"an earlier note handed over after the later",
         {{0x90, 60, 2.0, 1.0, 0, 0.0}, {0x90, 60, 1.0, 2.0, 0, 0.0}},
         {{1.0, {on(0, 60)}}, {2.0, {off(0, 60), on(0, 60)}}, {3.0, {off(0, 60)}}, {9.0, {}}}},
        {"a note struck again while it sounds",
         {{0x90, 60, 1.0, 4.0, 0, 0.0}, {0x90, 60, -1.0, 1.0, 0, 2.0}},
         {{1.0, {on(0, 60)}}, {2.0, {off(0, 60), on(0, 60)}}, {3.0, {off(0, 60)}}, {9.0, {}}}},
        {"a key passed thru while the note sounds",
         {{0x90, 60, 1.0, 4.0, 0, 0.0}, {0x90, 60, -1.0, 0.0, PMidiEvent::kImmediate, 2.0},
          {0x80, 60, -1.0, 0.0, PMidiEvent::kImmediate, 3.0}},
         {{1.0, {on(0, 60)}}, {2.0, {off(0, 60), on(0, 60)}}, {3.0, {off(0, 60)}}, {9.0, {}}}},
        {"a note sent at once while an earlier one waits to go out",
         {{0x90, 60, 0.5, 2.0, 0, 0.0}, {0x90, 60, -1.0, 1.0, 0, 1.0}},
         {{1.0, {on(0, 60), off(0, 60), on(0, 60)}}, {2.5, {off(0, 60)}}, {9.0, {}}}},
        {"the same note twice at one time",
         {{0x90, 60, 1.0, 1.0, 0, 0.0}, {0x90, 60, 1.0, 1.0, 0, 0.0}},
         {{1.0, {on(0, 60), off(0, 60), on(0, 60)}}, {2.0, {off(0, 60)}}, {9.0, {}}}},
        {"a note again at the other's end",
         {{0x90, 60, 1.0, 1.0, 0, 0.0}, {0x90, 60, 2.0, 1.0, 0, 0.0}},
         {{1.0, {on(0, 60)}}, {2.0, {off(0, 60), on(0, 60)}}, {3.0, {off(0, 60)}}, {9.0, {}}}},
        {"another key and another channel",
         {{0x90, 60, 1.0, 2.0, 0, 0.0}, {0x91, 60, 2.0, 0.5, 0, 0.0}, {0x90, 61, 2.0, 0.5, 0, 0.0}},
         {{1.0, {on(0, 60)}}, {2.0, {on(1, 60), on(0, 61)}}, {2.5, {off(1, 60), off(0, 61)}}, {3.0, {off(0, 60)}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink recorded;
        PAlsaMidiDestination output{recorded, &testClock};
        std::vector<IPtr<PMidiEvent>> events;
        for (const Handed& h : c.notes) {
            events.push_back(IPtr<PMidiEvent>::adopt(new PMidiEvent(h.status, h.pitch, h.status < 0x90 ? 0 : 100, h.time)));
            events.back()->setLength(h.length);
            events.back()->setOffVelocity(0);
            events.back()->setFlags(h.flags);
        }
        size_t next = 0;
        for (const auto& [clock, expected] : c.sent) {
            testNow = clock;
            for (; next < c.notes.size() && c.notes[next].handedAt <= clock; ++next)
                output.receiveEvent(events[next].get());
            recorded.sent.clear();
            output.drain();
            EXPECT_EQ(recorded.sent, expected) << "at " << clock;
        }
        EXPECT_EQ(output.countHeld(), 0);
    }
}

// A queue filled with future events refuses what would not fit its room: a note-on with a length
// needs room for its note-off too.
TEST_F(AlsaMidiDestination, AFullQueueOfHeldEventsDropsWithoutAllocating)
{
    IPtr<PMidiEvent> future = note(61, 100.0, nullptr);
    int32_t handed = 0;
    for (int32_t round = 0; round < 3; ++round) {
        for (int32_t i = 0; i < PAlsaMidiDestination::kQueueSize - 1; ++i, ++handed)
            destination.receiveEvent(future.get());
        destination.drain();
    }
    ASSERT_EQ(destination.countDropped(), int64_t(handed - 2 * PAlsaMidiDestination::kQueueSize));
    IPtr<PMidiEvent> last = note(60, 1.0, nullptr);
    last->setLength(0.5);
    destination.receiveEvent(last.get());
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard guard;
        destination.drain();
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    EXPECT_EQ(destination.countDropped(), int64_t(handed - 2 * PAlsaMidiDestination::kQueueSize + 1));
    EXPECT_EQ(destination.countHeld(), 2 * PAlsaMidiDestination::kQueueSize);
    EXPECT_EQ(last->addRef(), 2u) << "a dropped event keeps no reference";
    last->release();
}

TEST_F(AlsaMidiDestination, AWithdrawalEndsTheSendersSoundingNotesAndDropsTheRest)
{
    int track = 0;
    IPtr<PMidiEvent> sounding = note(60, 1.0, &track);
    sounding->setLength(4.0);
    IPtr<PMidiEvent> coming = note(62, 3.0, &track);
    coming->setLength(1.0);
    destination.receiveEvent(sounding.get());
    destination.receiveEvent(coming.get());
    testNow = 1.0;
    destination.drain();
    ASSERT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEON, 0, 60, 100}}));
    destination.dropEventsOf(&track);
    testNow = 1.5;
    destination.drain();
    EXPECT_EQ(sink.sent.back(), (Seen{SND_SEQ_EVENT_NOTEOFF, 0, 60, 0}));
    EXPECT_EQ(sink.sent.size(), 2u);
    EXPECT_EQ(destination.countHeld(), 0);
    testNow = 9.0;
    destination.drain();
    EXPECT_EQ(sink.sent.size(), 2u) << "neither the withdrawn note nor a second note-off goes out";
}

// A sender takes back single events it handed over ahead: of the events held, the first like
// the one named goes, a note still to come with its note-off and one that sounds ended now; the
// sender's other events and another sender's event like it stay.
TEST_F(AlsaMidiDestination, AWithdrawalOfOneEventTakesOnlyTheFirstEventLikeIt)
{
    int track = 0;
    int keys = 0;
    const auto make = [this](uint8_t pitch, double time, const void* sender, double length) {
        IPtr<PMidiEvent> event = note(pitch, time, sender);
        event->setLength(length);
        return event;
    };
    IPtr<PMidiEvent> sounding = make(61, 1.0, &track, 4.0);
    destination.receiveEvent(sounding.get());
    testNow = 1.0;
    destination.drain();
    ASSERT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEON, 0, 61, 100}}));
    sink.sent.clear();
    const IPtr<PMidiEvent> held[] = {make(60, 2.0, &track, 1.0), make(60, 2.0, &keys, 1.0),
                                     make(62, 2.0, &track, 1.0), make(60, 2.5, &track, 1.0)};
    for (const IPtr<PMidiEvent>& event : held)
        destination.receiveEvent(event.get());
    destination.dropEvent(make(60, 2.0, &track, 1.0).get());
    destination.dropEvent(make(61, 1.0, &track, 4.0).get());
    // Nothing is like it: of another length.
    destination.dropEvent(make(62, 2.0, &track, 2.0).get());
    testNow = 1.5;
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEOFF, 0, 61, 0}}));
    sink.sent.clear();
    testNow = 2.6;
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEON, 0, 60, 100},
                                            {SND_SEQ_EVENT_NOTEON, 0, 62, 100},
                                            {SND_SEQ_EVENT_NOTEOFF, 0, 60, 0},
                                            {SND_SEQ_EVENT_NOTEON, 0, 60, 100}}));
    testNow = 9.0;
    destination.drain();
    EXPECT_EQ(destination.countHeld(), 0);
    EXPECT_EQ(sink.sent.size(), 6u) << "the notes ended: 62, then the second 60";
}

// A note of a key ends where a later note of the key goes out. Withdrawn before it goes out, the
// later note gives that room back: the note it cut short sounds to its own end, or to the next
// note of the key that still comes.
TEST_F(AlsaMidiDestination, AWithdrawnNoteGivesBackTheRoomItTookFromNotesOfItsKey)
{
    struct Note
    {
        double time;
        double length;
        int sender;
    };
    struct Case
    {
        const char* name;
        std::vector<Note> notes;
        // Of the notes, the one withdrawn at 1.5 s.
        size_t withdrawn;
        // The clock times, in quarters of a second, at which a note-off of the key goes out.
        std::vector<double> offs;
    };
    const Case cases[] = {
        {"a note that sounds", {{1.0, 4.0, 0}, {2.0, 0.5, 0}}, 1, {5.0}},
        {"a note still to come", {{1.75, 4.0, 0}, {2.0, 0.5, 0}}, 1, {5.75}},
        {"a note that a later note ends", {{2.0, 1.0, 0}, {2.5, 1.0, 0}}, 1, {3.0}},
        {"a third note of the key", {{1.0, 4.0, 0}, {2.0, 0.5, 0}, {3.0, 0.5, 0}}, 1, {3.0, 3.5}},
        {"another sender's note at its time", {{1.0, 4.0, 0}, {2.0, 0.5, 0}, {2.0, 0.5, 1}}, 1, {2.0, 2.5}},
    };
    int senders[2] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink recorded;
        PAlsaMidiDestination output{recorded, &testClock};
        testNow = 1.0;
        const auto make = [&senders](const Note& n) {
            auto event = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, 60, 100, n.time));
            event->setLength(n.length);
            event->setSender(&senders[n.sender]);
            return event;
        };
        for (const Note& n : c.notes) {
            output.receiveEvent(make(n).get());
            output.drain();
        }
        output.dropEvent(make(c.notes[c.withdrawn]).get());
        std::vector<double> offs;
        for (int32_t quarter = 6; quarter < 36; ++quarter) {
            testNow = quarter * 0.25;
            recorded.sent.clear();
            output.drain();
            for (const Seen& seen : recorded.sent)
                if (seen.type == SND_SEQ_EVENT_NOTEOFF)
                    offs.push_back(testNow);
        }
        EXPECT_EQ(offs, c.offs);
    }
}

// A note-off the sender handed over ends a note that may sound: a withdrawal sends it at once
// (a note-on of velocity 0 as well), wherever it stood in time, and drops the sender's other
// events.
TEST_F(AlsaMidiDestination, AWithdrawalSendsTheSendersNoteOffsAtOnce)
{
    int track = 0;
    IPtr<PMidiEvent> struck = note(60, -1.0, &track);
    destination.receiveEvent(struck.get());
    testNow = 1.0;
    destination.drain();
    ASSERT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEON, 0, 60, 100}}));
    sink.sent.clear();
    IPtr<PMidiEvent> released = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x82, 60, 0));
    IPtr<PMidiEvent> endLater = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x80, 61, 0, 5.0));
    IPtr<PMidiEvent> silentOn = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x91, 62, 0, 3.0));
    IPtr<PMidiEvent> coming = note(63, 2.0, &track);
    for (PMidiEvent* event : {released.get(), endLater.get(), silentOn.get(), coming.get()}) {
        event->setSender(&track);
        destination.receiveEvent(event);
    }
    destination.dropEventsOf(&track);
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEOFF, 2, 60, 0},
                                            {SND_SEQ_EVENT_NOTEON, 1, 62, 0},
                                            {SND_SEQ_EVENT_NOTEOFF, 0, 61, 0}}));
    EXPECT_EQ(destination.countHeld(), 0);
    testNow = 9.0;
    destination.drain();
    EXPECT_EQ(sink.sent.size(), 3u) << "the withdrawn note-on and the note-offs go out no more";
}

// A track ends what it left sounding twice over at a stop, a mute or an output change: the
// withdrawal of its events ends its sounding notes here, and its own closing sends a note-off for
// each of them. A key on which every note-on sent here has had its note-off gets no further one;
// a note-off for a key this destination never struck goes out, for it may end a note sent before.
TEST_F(AlsaMidiDestination, AKeyWhoseNotesAllEndedHereGetsNoFurtherNoteOff)
{
    int track = 0;
    const auto off = [](uint8_t status, uint8_t pitch) {
        return IPtr<PMidiEvent>::adopt(new PMidiEvent(status, pitch, 0));
    };
    IPtr<PMidiEvent> sounding = note(60, -1.0, &track);
    sounding->setLength(10.0);
    IPtr<PMidiEvent> firstThru = note(62, -1.0, nullptr);
    IPtr<PMidiEvent> secondThru = note(62, -1.0, nullptr);
    for (PMidiEvent* event : {sounding.get(), firstThru.get(), secondThru.get()})
        destination.receiveEvent(event);
    testNow = 1.0;
    destination.drain();
    ASSERT_EQ(sink.sent.size(), 3u);
    sink.sent.clear();
    destination.dropEventsOf(&track);
    // The track's closing, after the withdrawal; then note-offs of the key passed thru twice, one
    // of them a note-on of velocity 0, once more than it was struck, and of keys never struck.
    IPtr<PMidiEvent> closing = off(0x80, 60);
    IPtr<PMidiEvent> firstRelease = off(0x80, 62);
    IPtr<PMidiEvent> secondRelease = off(0x90, 62);
    IPtr<PMidiEvent> thirdRelease = off(0x80, 62);
    IPtr<PMidiEvent> neverStruck = off(0x81, 60);
    for (PMidiEvent* event :
         {closing.get(), firstRelease.get(), secondRelease.get(), thirdRelease.get(), neverStruck.get()})
        destination.receiveEvent(event);
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEOFF, 0, 60, 0},
                                            {SND_SEQ_EVENT_NOTEOFF, 0, 62, 0},
                                            {SND_SEQ_EVENT_NOTEON, 0, 62, 0},
                                            {SND_SEQ_EVENT_NOTEOFF, 1, 60, 0}}));
    // Struck again, the key is ended again.
    sink.sent.clear();
    IPtr<PMidiEvent> again = note(60, -1.0, nullptr);
    again->setLength(0.5);
    destination.receiveEvent(again.get());
    testNow = 2.0;
    destination.drain();
    testNow = 3.0;
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEON, 0, 60, 100}, {SND_SEQ_EVENT_NOTEOFF, 0, 60, 0}}));
}

// Closed with the sequencer (the program ending, its MIDI ports opened anew), a destination sends
// what was handed over before, as the closings of the tracks, and ends the notes it left
// sounding: the synth would hold them on. What has not gone out is dropped.
TEST_F(AlsaMidiDestination, ClosingSendsWhatWasHandedOverAndEndsTheSoundingNotes)
{
    int track = 0;
    IPtr<PMidiEvent> sounding = note(60, -1.0, &track);
    sounding->setLength(10.0);
    IPtr<PMidiEvent> passedThru = note(64, -1.0, nullptr);
    IPtr<PMidiEvent> coming = note(62, 5.0, &track);
    coming->setLength(1.0);
    for (PMidiEvent* event : {sounding.get(), passedThru.get(), coming.get()})
        destination.receiveEvent(event);
    testNow = 1.0;
    destination.drain();
    ASSERT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEON, 0, 60, 100}, {SND_SEQ_EVENT_NOTEON, 0, 64, 100}}));
    sink.sent.clear();
    IPtr<PMidiEvent> released = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x80, 64, 0));
    destination.receiveEvent(released.get());
    destination.close();
    EXPECT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEOFF, 0, 64, 0}, {SND_SEQ_EVENT_NOTEOFF, 0, 60, 0}}));
    EXPECT_EQ(destination.countHeld(), 0);
    testNow = 9.0;
    destination.drain();
    EXPECT_EQ(sink.sent.size(), 2u) << "nothing is left to go out";
}

// The withdrawal runs on the sender thread: it allocates nothing, and what other senders handed
// over keeps its time order.
TEST_F(AlsaMidiDestination, AWithdrawalAllocatesNothingAndKeepsTheOthersInTimeOrder)
{
    int track = 0;
    int other = 0;
    std::vector<IPtr<PMidiEvent>> events;
    for (int32_t i = 0; i < 8; ++i) {
        events.push_back(note(uint8_t(60 + i), 1.0 + 0.5 * i, i % 2 == 0 ? &track : &other));
        events.back()->setLength(0.25);
        destination.receiveEvent(events.back().get());
    }
    testNow = 1.1;
    destination.drain();
    ASSERT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEON, 0, 60, 100}}));
    destination.dropEventsOf(&track);
    // The record of what is sent has its room already.
    sink.sent.reserve(16);
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard guard;
        destination.drain();
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    EXPECT_EQ(sink.sent.back(), (Seen{SND_SEQ_EVENT_NOTEOFF, 0, 60, 0})) << "the sounding note ends at once";
    sink.sent.clear();
    testNow = 9.0;
    destination.drain();
    std::vector<Seen> expected;
    for (int32_t pitch : {61, 63, 65, 67}) {
        expected.push_back({SND_SEQ_EVENT_NOTEON, 0, pitch, 100});
        expected.push_back({SND_SEQ_EVENT_NOTEOFF, 0, pitch, 0});
    }
    EXPECT_EQ(sink.sent, expected);
    EXPECT_EQ(destination.countHeld(), 0);
}

// Whether every note-on is followed by exactly one note-off of its key and channel, with none
// left sounding; the first fault found, or an empty text.
std::string noteFault(const std::vector<Seen>& sent)
{
    bool sounding[16][128] = {};
    for (size_t i = 0; i < sent.size(); ++i) {
        const Seen& event = sent[i];
        if (event.type != SND_SEQ_EVENT_NOTEON && event.type != SND_SEQ_EVENT_NOTEOFF)
            continue;
        const bool on = event.type == SND_SEQ_EVENT_NOTEON && event.second > 0;
        bool& sounds = sounding[event.channel][event.first];
        if (on == sounds)
            return (on ? "a second note-on of " : "a note-off without a note of ") + std::to_string(event.first) +
                   " at " + std::to_string(i);
        sounds = on;
    }
    for (int channel = 0; channel < 16; ++channel)
        for (int key = 0; key < 128; ++key)
            if (sounding[channel][key])
                return "key " + std::to_string(key) + " left sounding";
    return {};
}

// A sequencer whose output pool is full refuses events: they go out at a later drain, in their
// order and ahead of what is handed over after them, without allocating, and the notes of each
// key still end exactly once.
TEST_F(AlsaMidiDestination, EventsTheSequencerRefusesGoOutAtALaterDrainInTheirOrder)
{
    struct Case
    {
        const char* name;
        // The drain before which the sink begins to refuse, how many events it refuses, and
        // whether the track withdraws its events at the drain after that.
        int32_t refusingFrom;
        int refusals;
        bool withdrawn;
    };
    const Case cases[] = {
        {"a note-on refused", 0, 1, false},
        {"a note-off and the note-ons of its time refused", 2, 1, false},
        {"refused over several drains", 1, 4, false},
        {"refused while the track withdraws", 2, 3, true},
        {"refused while the track withdraws its sounding notes", 3, 2, true},
    };
    int track = 0;
    const auto play = [&track](const Case& c, int refusals) {
        RecordingSink recorded;
        recorded.sent.reserve(64);
        PAlsaMidiDestination output{recorded, &testClock};
        struct Note
        {
            uint8_t pitch;
            double time;
            double length;
        };
        std::vector<IPtr<PMidiEvent>> events;
        for (const Note& n : {Note{60, 1.0, 0.5}, Note{61, 1.25, 0.75}, Note{60, 1.5, 0.5}, Note{62, 1.5, 0.25}}) {
            events.push_back(IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, n.pitch, 100, n.time)));
            events.back()->setLength(n.length);
            events.back()->setSender(&track);
            output.receiveEvent(events.back().get());
        }
        // Passed on at once while events wait: it goes out after them.
        IPtr<PMidiEvent> atOnce = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, 64, 90, -1.0));
        atOnce->setLength(0.3);
        testing::RealtimeAllocationGuard::reset();
        for (int32_t drain = 0; drain < 14; ++drain) {
            if (drain == c.refusingFrom)
                recorded.refusals = refusals;
            if (drain == c.refusingFrom + 1)
                output.receiveEvent(atOnce.get());
            if (c.withdrawn && drain == c.refusingFrom + 1)
                output.dropEventsOf(&track);
            testNow = 1.0 + 0.25 * drain;
            testing::RealtimeAllocationGuard guard;
            output.drain();
        }
        EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
        EXPECT_EQ(recorded.refusals, 0);
        EXPECT_EQ(output.countHeld(), 0);
        return recorded.sent;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Seen> sent = play(c, c.refusals);
        EXPECT_EQ(noteFault(sent), "");
        if (!c.withdrawn) {
            EXPECT_EQ(sent, play(c, 0)) << "the order of a sink that refuses nothing";
        }
    }
}

double hundredLater(double time) { return time + 100.0; }

TEST_F(AlsaMidiDestination, ATracksEventInPlaybackTimeGoesOutAtItsEventTime)
{
    RecordingSink recorded;
    PAlsaMidiDestination output{recorded, &testClock, &hundredLater};
    IPtr<PMidiEvent> played = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, 60, 100, 1.0));
    played->setFlags(PEvent::kInputClockTime);
    played->setLength(0.5);
    IPtr<PMidiEvent> stamped = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xB0, 7, 64, 50.0));
    output.receiveEvent(played.get());
    output.receiveEvent(stamped.get());
    const struct
    {
        double now;
        size_t sent;
    } steps[] = {{50.0, 1}, {100.9, 1}, {101.0, 2}, {101.4, 2}, {101.5, 3}};
    for (const auto& step : steps) {
        testNow = step.now;
        output.drain();
        EXPECT_EQ(recorded.sent.size(), step.sent) << step.now;
    }
    EXPECT_EQ(recorded.sent, (std::vector<Seen>{{SND_SEQ_EVENT_CONTROLLER, 0, 7, 64},
                                                {SND_SEQ_EVENT_NOTEON, 0, 60, 100},
                                                {SND_SEQ_EVENT_NOTEOFF, 0, 60, 0}}));
}

TEST_F(AlsaMidiDestination, CountsWhatAFullQueueDrops)
{
    IPtr<PMidiEvent> event = note(60, -1.0, nullptr);
    for (int32_t i = 0; i < PAlsaMidiDestination::kQueueSize; ++i)
        destination.receiveEvent(event.get());
    EXPECT_EQ(destination.countDropped(), 1);
    destination.drain();
    EXPECT_EQ(int32_t(sink.sent.size()), PAlsaMidiDestination::kQueueSize - 1);
    EXPECT_EQ(event->addRef(), 2u);
    event->release();
}

TEST_F(AlsaMidiDestination, ReceivesThroughARegisteredPortsInput)
{
    IPtr<PMidiOutput> output = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Out"));
    IPtr<PMidiInput> input = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Synth", &destination));
    ASSERT_TRUE(output->connect(input.get()));
    IPtr<PMidiEvent> event = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xB0, 7, 64));
    output->deliver(event.get());
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_CONTROLLER, 0, 7, 64}}));
    output->disconnectAll();
}

struct AlsaMidiDestinationOfTheProgram : testing::TransportFixture
{
    RecordingSink sink;
    PAlsaMidiDestination destination{sink, &PAlsaMidiPorts::eventSeconds, &PAlsaMidiPorts::eventTimeOfPlayback};
};

TEST_F(AlsaMidiDestinationOfTheProgram, SendsWhatIsStampedOnTheTransportsEventTimeWhileTheTransportStands)
{
    tickAt(100.0);
    ASSERT_FALSE(transport->isPlaying());
    const double now = transport->getCurrentPosition();
    ASSERT_EQ(now, 100.0);
    IPtr<PMidiEvent> due = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xF8, 0, 0, now));
    IPtr<PMidiEvent> later = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xFA, 0, 0, now + 0.5));
    destination.receiveEvent(due.get());
    destination.receiveEvent(later.get());
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_CLOCK, -1, -1, -1}}));
    EXPECT_EQ(destination.countHeld(), 1);
    tickAt(100.5);
    destination.drain();
    EXPECT_EQ(sink.sent.size(), 2u);
    EXPECT_EQ(destination.countHeld(), 0);
}

TEST_F(AlsaMidiDestinationOfTheProgram, ATrackPlayingFromTheStartIsSentOnTheTransportsEventTime)
{
    runFrom(0.0, 200.0);
    IPtr<PMidiEvent> played = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, 60, 100, 0.5));
    played->setFlags(PEvent::kInputClockTime);
    played->setLength(0.25);
    destination.receiveEvent(played.get());
    tickAt(200.4);
    destination.drain();
    EXPECT_TRUE(sink.sent.empty()) << "half a second after the start at the clock's 200 s";
    tickAt(200.5);
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_NOTEON, 0, 60, 100}}));
}

// The transport ticks every 10 ms; its clock runs on between the ticks. An event stamped for a
// time between two ticks goes out at that time, not at the tick after it.
TEST_F(AlsaMidiDestinationOfTheProgram, SendsAnEventDueBetweenTheTransportsTicksAtItsTime)
{
    tickAt(100.0);
    IPtr<PMidiEvent> clock = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xF8, 0, 0, 100.004));
    destination.receiveEvent(clock.get());
    source.setMilliseconds(100003.0);
    destination.drain();
    EXPECT_TRUE(sink.sent.empty()) << "a millisecond before its time";
    source.setMilliseconds(100004.0);
    destination.drain();
    EXPECT_EQ(sink.sent, (std::vector<Seen>{{SND_SEQ_EVENT_CLOCK, -1, -1, -1}})) << "at its time, 6 ms before the next tick";
}

// What arrives from a source between two ticks is stamped with the time it arrived, not with the
// time of the tick before it: a recorded note lands where it was played.
struct StampRecorder final : IMidiReceiver
{
    int32_t receiveEvent(PMidiEvent* event) override
    {
        time.store(event->getTime());
        count.fetch_add(1);
        return 0;
    }
    void dropEventsOf(const void*) override {}

    std::atomic<double> time{0.0};
    std::atomic<int> count{0};
};

TEST_F(AlsaMidiDestinationOfTheProgram, StampsInputArrivingBetweenTheTransportsTicksWithItsArrival)
{
    test::FakeSequencer sequencer;
    sequencer.addPort(20, 0, "Keys", "Keys MIDI 1", test::kBothWays);
    StampRecorder recorder;
    IPtr<PMidiInput> track = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Track In", &recorder));
    {
        PAlsaMidiPorts ports(test::BorrowedSequencer::of(sequencer), &PAlsaMidiPorts::eventSeconds,
                             &PAlsaMidiPorts::eventTimeOfPlayback);
        ASSERT_TRUE(PPortRegistry::instance().connectToPeer(*track, "Keys", "Keys MIDI 1"));
        tickAt(100.0);
        source.setMilliseconds(100007.0);
        ASSERT_TRUE(sequencer.post(test::noteFrom(20, 0, 0x90, 64, 90)));
        ASSERT_TRUE(test::eventually([&] { return recorder.count.load() == 1; }));
        EXPECT_DOUBLE_EQ(recorder.time.load(), 100.007) << "7 ms after the last tick";
        track->disconnectAll();
    }
    PPortRegistry::instance().forgetWishesOf(track.get());
}

TEST(PAlsaMidiPorts, ASequencerThatCannotBeOpenedRegistersNothingAndSaysSoOnce)
{
    const int32_t before = PPortRegistry::instance().countPorts();
    ::testing::internal::CaptureStderr();
    std::unique_ptr<PAlsaMidiPorts> ports = PAlsaMidiPorts::open("vorn-no-such-sequencer", &testClock);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ports, nullptr);
    EXPECT_EQ(PPortRegistry::instance().countPorts(), before);
    const std::string message = "the MIDI sequencer cannot be opened";
    const size_t first = said.find(message);
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(message, first + 1), std::string::npos);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "only our own line, not the library's: " << said;
}

snd_seq_event_t noteFor(int client, int note)
{
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_noteon(&event, 0, note, 100);
    snd_seq_ev_set_dest(&event, client, 0);
    return event;
}

TEST(PAlsaOutput, AnEventForADestinationThatWentIsDroppedAndTheRestGoOut)
{
    test::FakeOutputBuffer buffer(8);
    PAlsaOutput output(buffer);
    buffer.removeDestination(2);
    for (auto [client, note] : {std::pair{1, 60}, {2, 61}, {1, 62}}) {
        snd_seq_event_t event = noteFor(client, note);
        ASSERT_TRUE(output.output(event)) << note;
    }
    output.flush();
    EXPECT_EQ(buffer.delivered(), (std::vector<int>{60, 62}));
    EXPECT_EQ(output.countDropped(), 1);
    snd_seq_event_t later = noteFor(1, 63);
    ASSERT_TRUE(output.output(later));
    output.flush();
    EXPECT_EQ(buffer.delivered(), (std::vector<int>{60, 62, 63}));
    EXPECT_EQ(buffer.countWaiting(), 0u);
}

TEST(PAlsaOutput, AFullBufferStuckBehindADestinationThatWentTakesTheNextEvent)
{
    test::FakeOutputBuffer buffer(2);
    PAlsaOutput output(buffer);
    buffer.removeDestination(2);
    for (auto [client, note] : {std::pair{2, 60}, {1, 61}, {1, 62}, {1, 63}}) {
        snd_seq_event_t event = noteFor(client, note);
        EXPECT_TRUE(output.output(event)) << note;
    }
    output.flush();
    EXPECT_EQ(buffer.delivered(), (std::vector<int>{61, 62, 63}));
    EXPECT_EQ(output.countDropped(), 1);
}

TEST(PAlsaOutput, AnEventTheBufferRefusesForGoodIsDroppedAndCounted)
{
    test::FakeOutputBuffer buffer(8);
    PAlsaOutput output(buffer);
    buffer.holdAtMost(16);
    uint8_t bytes[32] = {0xF0};
    bytes[31] = 0xF7;
    snd_seq_event_t sysex;
    snd_seq_ev_clear(&sysex);
    snd_seq_ev_set_sysex(&sysex, sizeof(bytes), bytes);
    snd_seq_ev_set_dest(&sysex, 1, 0);
    EXPECT_TRUE(output.output(sysex)) << "refused for good, not to be tried again";
    snd_seq_event_t note = noteFor(1, 60);
    ASSERT_TRUE(output.output(note));
    output.flush();
    EXPECT_EQ(buffer.delivered(), (std::vector<int>{60}));
    EXPECT_EQ(output.countDropped(), 1);
}

TEST(PAlsaOutput, EventsTheSequencerCannotTakeNowWaitAndAreNotDropped)
{
    test::FakeOutputBuffer buffer(1);
    PAlsaOutput output(buffer);
    buffer.fillPool(true);
    snd_seq_event_t first = noteFor(1, 60);
    ASSERT_TRUE(output.output(first));
    snd_seq_event_t second = noteFor(1, 61);
    EXPECT_FALSE(output.output(second)) << "refused for now, to go out later";
    output.flush();
    EXPECT_EQ(buffer.countWaiting(), 1u);
    EXPECT_EQ(output.countDropped(), 0);
    buffer.fillPool(false);
    ASSERT_TRUE(output.output(second));
    output.flush();
    EXPECT_EQ(buffer.delivered(), (std::vector<int>{60, 61}));
}

} // namespace
} // namespace vorn
