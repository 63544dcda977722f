// Tests of the sequencer's MIDI input without a sequencer: sequencer events turned back into
// MIDI both ways in one table, the sources' delivery on the input thread, announced ports that
// register, go and come back to the ports connected to them, clients of one name told apart,
// ports whose announcements a burst or an overflow lost, a port changed while notes sound on it,
// keys held on a source that goes or as the ports close, input lost to an overflow, hold pedals
// left down, closing while input arrives, ports whose threads cannot be made and ports started at the open-file limit.
#include "midi/palsamidiport.h"

#include "collect/fmessenger.h"
#include "devices/pportid.h"
#include "devices/pportregistry.h"
#include "gui/values/uvalue.h"
#include "midi/mmiditrack.h"
#include "midi/pmidichannel.h"
#include "midi/pmidievent.h"
#include "midi/pmidiloopback.h"
#include "midi/psysexevent.h"
#include "midi/tests/alsaseenevent.h"
#include "midi/tests/alsafakesequencer.h"
#include "vstprocessor/tests/realtimeallocationguard.h"

#include "addressspacelimit.h"
#include "openfilelimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using test::FakeSequencer;

using test::Seen;
using test::seen;

using Bytes = std::vector<uint8_t>;

// The MIDI bytes of every event the loopback holds, taken out of it.
std::vector<Bytes> takeBytes(PMidiLoopback& loopback)
{
    std::vector<IPtr<PMidiEvent>> events;
    loopback.takeAll(events);
    std::vector<Bytes> result;
    for (const IPtr<PMidiEvent>& event : events) {
        uint8_t scratch[3];
        const uint8_t* bytes = nullptr;
        const int32_t count = PAlsaMidiTranslator::bytesOf(*event, scratch, bytes);
        result.emplace_back(bytes, bytes + count);
    }
    return result;
}

// A source's port with a loopback listening to it.
struct Listened
{
    Listened() { EXPECT_TRUE(port->connect(input.get())); }
    ~Listened() { input->disconnectAll(); }

    PMidiLoopback loopback;
    IPtr<PMidiOutput> port = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Keys"));
    IPtr<PMidiInput> input = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "In", &loopback));
    PAlsaMidiSource source{port.get()};
};

struct BothWays
{
    const char* name;
    Bytes bytes;
    std::vector<Seen> events;
    // The system-exclusive event arrives cut into this many chunks.
    int32_t chunks;
    std::vector<Bytes> back;
};

TEST(PAlsaMidiTranslator, TranslatesBothWays)
{
    const BothWays cases[] = {
        {"note on", {0x92, 60, 100}, {{SND_SEQ_EVENT_NOTEON, 2, 60, 100}}, 1, {{0x92, 60, 100}}},
        {"note on velocity 0 stays a note on", {0x90, 61, 0}, {{SND_SEQ_EVENT_NOTEON, 0, 61, 0}}, 1, {{0x90, 61, 0}}},
        {"note off", {0x8F, 62, 40}, {{SND_SEQ_EVENT_NOTEOFF, 15, 62, 40}}, 1, {{0x8F, 62, 40}}},
        {"running status in, full status out", {0x91, 60, 1, 62, 2}, {{SND_SEQ_EVENT_NOTEON, 1, 60, 1}, {SND_SEQ_EVENT_NOTEON, 1, 62, 2}}, 1, {{0x91, 60, 1}, {0x91, 62, 2}}},
        {"poly pressure", {0xA1, 64, 33}, {{SND_SEQ_EVENT_KEYPRESS, 1, 64, 33}}, 1, {{0xA1, 64, 33}}},
        {"controller", {0xB3, 7, 90}, {{SND_SEQ_EVENT_CONTROLLER, 3, 7, 90}}, 1, {{0xB3, 7, 90}}},
        {"program change", {0xC4, 12}, {{SND_SEQ_EVENT_PGMCHANGE, 4, 12, 0}}, 1, {{0xC4, 12}}},
        {"channel pressure", {0xD5, 70}, {{SND_SEQ_EVENT_CHANPRESS, 5, 70, 0}}, 1, {{0xD5, 70}}},
        {"pitch bend", {0xE6, 0x05, 0x50}, {{SND_SEQ_EVENT_PITCHBEND, 6, ((0x50 << 7) | 0x05) - 8192, 0}}, 1, {{0xE6, 0x05, 0x50}}},
        {"quarter frame", {0xF1, 0x35}, {{SND_SEQ_EVENT_QFRAME, -1, 0x35, 0}}, 1, {{0xF1, 0x35}}},
        {"song position", {0xF2, 0x01, 0x02}, {{SND_SEQ_EVENT_SONGPOS, -1, 0x101, 0}}, 1, {{0xF2, 0x01, 0x02}}},
        {"clock", {0xF8}, {{SND_SEQ_EVENT_CLOCK, -1, -1, -1}}, 1, {{0xF8}}},
        {"sysex in one event", {0xF0, 0x43, 0x10, 0x4C, 0xF7}, {{SND_SEQ_EVENT_SYSEX, -1, 5, 0x43}}, 1, {{0xF0, 0x43, 0x10, 0x4C, 0xF7}}},
        {"sysex split over three events", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x02, 0xF7}, {{SND_SEQ_EVENT_SYSEX, -1, 7, 0x7E}}, 3, {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x02, 0xF7}}},
    };
    for (const BothWays& c : cases) {
        SCOPED_TRACE(c.name);
        PAlsaMidiTranslator translator;
        snd_seq_event_t events[8];
        const int32_t made = translator.translate(c.bytes.data(), int32_t(c.bytes.size()), events, 8);
        std::vector<Seen> forward;
        for (int32_t i = 0; i < made; ++i)
            forward.push_back(seen(events[i]));
        EXPECT_EQ(forward, c.events);

        Listened listened;
        std::vector<Bytes> back;
        for (int32_t i = 0; i < made; ++i) {
            if (events[i].type != SND_SEQ_EVENT_SYSEX) {
                listened.source.receive(events[i], 1.0);
                continue;
            }
            const auto* bytes = static_cast<const uint8_t*>(events[i].data.ext.ptr);
            const int32_t length = int32_t(events[i].data.ext.len);
            for (int32_t chunk = 0, at = 0; chunk < c.chunks; ++chunk) {
                const int32_t end = chunk + 1 == c.chunks ? length : at + length / c.chunks;
                snd_seq_event_t part = events[i];
                snd_seq_ev_set_sysex(&part, unsigned(end - at), const_cast<uint8_t*>(bytes + at));
                listened.source.receive(part, 1.0);
                if (chunk + 1 < c.chunks) {
                    EXPECT_EQ(listened.loopback.countQueued(), 0) << "nothing before the last chunk";
                }
                at = end;
            }
        }
        EXPECT_EQ(takeBytes(listened.loopback), c.back);
    }
}

// A device's bytes arrive in reads that end anywhere: a message the last read ended inside is
// finished by the next one's data bytes (a real-time byte may come between them), not read as a
// message of its own under the running status; a system common message cancels both. A status
// that cuts a system-exclusive message short starts its own message.
TEST(PAlsaMidiTranslator, FinishesAMessageAcrossReadsAndReadsTheStatusThatCutsSystemExclusiveShort)
{
    const struct
    {
        const char* name;
        std::vector<Bytes> reads;
        std::vector<Seen> events;
    } cases[] = {
        {"split inside its data", {{0x90, 0x3C}, {0x64, 0x3E, 0x50}},
         {{SND_SEQ_EVENT_NOTEON, 0, 0x3C, 0x64}, {SND_SEQ_EVENT_NOTEON, 0, 0x3E, 0x50}}},
        {"split after its status", {{0x92}, {0x3C, 0x64}}, {{SND_SEQ_EVENT_NOTEON, 2, 0x3C, 0x64}}},
        {"a clock between the reads", {{0xB1, 0x07}, {0xF8, 0x64}},
         {{SND_SEQ_EVENT_CLOCK, -1, -1, -1}, {SND_SEQ_EVENT_CONTROLLER, 1, 7, 100}}},
        {"pitch bend at its top, split", {{0xE3, 0x7F}, {0x7F}}, {{SND_SEQ_EVENT_PITCHBEND, 3, 8191, 0}}},
        {"song position split", {{0xF2, 0x01}, {0x02}}, {{SND_SEQ_EVENT_SONGPOS, -1, 0x101, 0}}},
        {"a system common message cancels", {{0x90, 0x3C}, {0xF6}, {0x64}}, {{SND_SEQ_EVENT_TUNE_REQUEST, -1, -1, -1}}},
        {"a status cuts system exclusive short", {{0xF0, 0x43, 0x10, 0x90, 0x3C, 0x64}},
         {{SND_SEQ_EVENT_NOTEON, 0, 0x3C, 0x64}}},
        {"system exclusive unended at a read's end", {{0xF0, 0x43, 0x10}, {0x01, 0xF7, 0x91, 0x3C, 0x64}},
         {{SND_SEQ_EVENT_NOTEON, 1, 0x3C, 0x64}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PAlsaMidiTranslator translator;
        std::vector<Seen> events;
        for (const Bytes& read : c.reads) {
            snd_seq_event_t made[8];
            const int32_t count = translator.translate(read.data(), int32_t(read.size()), made, 8);
            for (int32_t i = 0; i < count; ++i)
                events.push_back(seen(made[i]));
        }
        EXPECT_EQ(events, c.events);
    }
}

// Another program's event may carry a value beyond what a MIDI data byte holds: taken modulo
// 128, a velocity of 128 made the note-on a note-off, a negative controller value a full one
// and a controller number of 135 the volume. A value beyond its range counts as the nearest one
// it holds; a key or controller number beyond the range names none, and makes no message.
TEST(PAlsaMidiSource, TakesAValueBeyondItsRangeAsTheNearestAndANumberBeyondItAsNoMessage)
{
    const auto note = [](unsigned key, unsigned velocity) {
        snd_seq_event_t event{};
        snd_seq_ev_set_noteon(&event, 0, 0, 0);
        event.data.note.note = static_cast<unsigned char>(key);
        event.data.note.velocity = static_cast<unsigned char>(velocity);
        return event;
    };
    const auto control = [](snd_seq_event_type_t type, unsigned param, int value) {
        snd_seq_event_t event{};
        snd_seq_ev_set_controller(&event, 0, param, value);
        event.type = type;
        return event;
    };
    const struct
    {
        const char* name;
        snd_seq_event_t event;
        std::vector<Bytes> delivered;
    } cases[] = {
        {"velocity 128", note(60, 128), {{0x90, 60, 127}}},
        {"velocity 200", note(60, 200), {{0x90, 60, 127}}},
        {"key 188", note(188, 100), {}},
        {"controller value 128", control(SND_SEQ_EVENT_CONTROLLER, 7, 128), {{0xB0, 7, 127}}},
        {"controller value -1", control(SND_SEQ_EVENT_CONTROLLER, 7, -1), {{0xB0, 7, 0}}},
        {"controller number 135", control(SND_SEQ_EVENT_CONTROLLER, 135, 10), {}},
        {"program 128", control(SND_SEQ_EVENT_PGMCHANGE, 0, 128), {{0xC0, 127}}},
        {"channel pressure 300", control(SND_SEQ_EVENT_CHANPRESS, 0, 300), {{0xD0, 127}}},
        {"pitch bend beyond its top", control(SND_SEQ_EVENT_PITCHBEND, 0, 9000), {{0xE0, 0x7F, 0x7F}}},
        {"pitch bend at the largest value", control(SND_SEQ_EVENT_PITCHBEND, 0, INT32_MAX), {{0xE0, 0x7F, 0x7F}}},
        {"pitch bend at the smallest value", control(SND_SEQ_EVENT_PITCHBEND, 0, INT32_MIN), {{0xE0, 0, 0}}},
        {"song position beyond its top", control(SND_SEQ_EVENT_SONGPOS, 0, 16384), {{0xF2, 0x7F, 0x7F}}},
        {"song position -1", control(SND_SEQ_EVENT_SONGPOS, 0, -1), {{0xF2, 0, 0}}},
        {"song 130", control(SND_SEQ_EVENT_SONGSEL, 0, 130), {{0xF3, 127}}},
        {"in range", control(SND_SEQ_EVENT_CONTROLLER, 10, 64), {{0xB0, 10, 64}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Listened listened;
        listened.source.receive(c.event, 1.0);
        EXPECT_EQ(takeBytes(listened.loopback), c.delivered);
    }
}

// Another program may send a 14-bit controller or a parameter change as one sequencer event of
// its own kind: it arrives as the controller messages it stands for, the coarse half first, the
// parameter number before its data entry; one naming no controller or parameter makes none.
TEST(PAlsaMidiSource, TakesA14BitControllerOrAParameterChangeAsItsControllerMessages)
{
    const auto event = [](snd_seq_event_type_t type, unsigned channel, unsigned param, int value) {
        snd_seq_event_t made{};
        snd_seq_ev_set_controller(&made, channel, param, value);
        made.type = type;
        return made;
    };
    const struct
    {
        const char* name;
        snd_seq_event_t event;
        std::vector<Bytes> delivered;
    } cases[] = {
        {"14-bit volume", event(SND_SEQ_EVENT_CONTROL14, 2, 7, 0x1234), {{0xB2, 7, 0x24}, {0xB2, 39, 0x34}}},
        {"14-bit bank select at its top", event(SND_SEQ_EVENT_CONTROL14, 0, 0, 20000), {{0xB0, 0, 127}, {0xB0, 32, 127}}},
        {"a controller without a fine half", event(SND_SEQ_EVENT_CONTROL14, 1, 64, 127), {{0xB1, 64, 127}}},
        {"non-registered parameter", event(SND_SEQ_EVENT_NONREGPARAM, 3, 0x0102, 0x0304),
         {{0xB3, 99, 0x02}, {0xB3, 98, 0x02}, {0xB3, 6, 0x06}, {0xB3, 38, 0x04}}},
        {"pitch bend range", event(SND_SEQ_EVENT_REGPARAM, 0, 0, 12 << 7),
         {{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}, {0xB0, 38, 0}}},
        {"no such controller", event(SND_SEQ_EVENT_CONTROL14, 0, 130, 5), {}},
        {"no such parameter", event(SND_SEQ_EVENT_REGPARAM, 0, 16384, 5), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Listened listened;
        listened.source.receive(c.event, 1.0);
        EXPECT_EQ(takeBytes(listened.loopback), c.delivered);
    }
}

// Keeps the statuses it receives in a fixed array, so that receiving allocates nothing.
struct FixedRecorder final : IMidiReceiver
{
    int32_t receiveEvent(PMidiEvent* event) override
    {
        if (count < int32_t(statuses.size()))
            statuses[size_t(count)] = event->getStatus();
        ++count;
        return 0;
    }
    void dropEventsOf(const void*) override {}

    std::array<uint8_t, 16> statuses{};
    int32_t count = 0;
};

TEST(PAlsaMidiSource, DeliversWithoutAllocatingAndDropsWhatItCannotKeepWhole)
{
    IPtr<PMidiOutput> port = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Keys"));
    FixedRecorder recorder;
    IPtr<PMidiInput> input = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "In", &recorder));
    ASSERT_TRUE(port->connect(input.get()));
    PAlsaMidiSource source(port.get());
    snd_seq_event_t note = test::noteFrom(20, 0, 0x93, 60, 100);
    uint8_t message[] = {0xF0, 0x41, 0x10, 0xF7};
    snd_seq_event_t sysex{};
    snd_seq_ev_set_sysex(&sysex, sizeof message, message);
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard guard;
        source.receive(note, 2.0);
        source.receive(sysex, 2.0);
        source.receive(sysex, 2.0);
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    EXPECT_EQ(recorder.count, 3);
    EXPECT_EQ(recorder.statuses[0], 0x93);
    EXPECT_EQ(recorder.statuses[1], 0xF0);
    EXPECT_EQ(source.countDropped(), 0);

    // A message longer than the room, and one that a receiver still holds, are dropped.
    std::vector<uint8_t> huge(size_t(PAlsaMidiSource::kSysexCapacity) + 1, 0x01);
    huge.front() = 0xF0;
    huge.back() = 0xF7;
    snd_seq_ev_set_sysex(&sysex, unsigned(huge.size()), huge.data());
    source.receive(sysex, 3.0);
    EXPECT_EQ(source.countDropped(), 1);
    input->disconnectAll();
    PMidiLoopback keeper;
    IPtr<PMidiInput> keeping = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Keeper", &keeper));
    ASSERT_TRUE(port->connect(keeping.get()));
    snd_seq_ev_set_sysex(&sysex, sizeof message, message);
    source.receive(sysex, 4.0);
    source.receive(sysex, 5.0);
    EXPECT_EQ(keeper.countQueued(), 1);
    EXPECT_EQ(source.countDropped(), 2);
    keeping->disconnectAll();
}

// A chunk's length comes from the sender: one near the largest count, added to what an open
// message already holds, must not wrap into a length that seems to fit.
TEST(PAlsaMidiSource, DropsAChunkWhoseClaimedLengthWouldOverflowTheCount)
{
    IPtr<PMidiOutput> port = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Keys"));
    FixedRecorder recorder;
    IPtr<PMidiInput> input = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "In", &recorder));
    ASSERT_TRUE(port->connect(input.get()));
    PAlsaMidiSource source(port.get());
    uint8_t opening[] = {0xF0, 0x41, 0x10};
    uint8_t rest[] = {0x42, 0xF7};
    snd_seq_event_t chunk{};
    snd_seq_ev_set_sysex(&chunk, sizeof opening, opening);
    source.receive(chunk, 1.0);
    snd_seq_ev_set_sysex(&chunk, unsigned(INT32_MAX - 1), rest);
    source.receive(chunk, 1.0);
    EXPECT_EQ(recorder.count, 0);
    EXPECT_EQ(source.countDropped(), 1);
    // The message was given up: the bytes after it start nothing.
    snd_seq_ev_set_sysex(&chunk, sizeof rest, rest);
    source.receive(chunk, 1.0);
    EXPECT_EQ(recorder.count, 0);
    input->disconnectAll();
}

// Between its F0 and its closing F7 a message arriving from another program holds data bytes
// only: one with a status inside, or with an F7 before the end of its chunk, is no message that
// a receiver could record or send on whole, so it is dropped and counted.
TEST(PAlsaMidiSource, DropsSystemExclusiveHoldingAStatusOrAnEarlyEnd)
{
    struct Case
    {
        const char* name;
        std::vector<Bytes> chunks;
        std::vector<Bytes> delivered;
        int64_t dropped;
    };
    const Case cases[] = {
        {"whole in one chunk", {{0xF0, 0x46, 0x01, 0xF7}}, {{0xF0, 0x46, 0x01, 0xF7}}, 0},
        {"whole in chunks", {{0xF0, 0x46}, {0x01}, {0xF7}}, {{0xF0, 0x46, 0x01, 0xF7}}, 0},
        {"channel status inside", {{0xF0, 0x46, 0xE6, 0xF7}}, {}, 1},
        {"status in a later chunk", {{0xF0, 0x46}, {0x01, 0x90, 0xF7}}, {}, 1},
        {"real-time status inside", {{0xF0, 0x46, 0xF8, 0x01, 0xF7}}, {}, 1},
        {"end before the end of its chunk", {{0xF0, 0x46, 0xF7, 0x01, 0xF7}}, {}, 1},
        {"dropped, then whole", {{0xF0, 0xE6, 0xF7}, {0xF0, 0x01, 0xF7}}, {{0xF0, 0x01, 0xF7}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Listened listened;
        std::vector<Bytes> chunks = c.chunks;
        for (Bytes& chunk : chunks) {
            snd_seq_event_t sysex{};
            snd_seq_ev_set_sysex(&sysex, unsigned(chunk.size()), chunk.data());
            listened.source.receive(sysex, 1.0);
        }
        EXPECT_EQ(takeBytes(listened.loopback), c.delivered);
        EXPECT_EQ(listened.source.countDropped(), c.dropped);
    }
}

// The pointer of a system-exclusive event is the sequencer's only when the event says that its
// data follow it (variable length): in an event of fixed length those bytes are the sender's
// own, any value, and in one of user-space length they point into the sender's memory.
TEST(PAlsaMidiSource, TakesTheBytesOfSystemExclusiveOnlyFromAnEventOfVariableLength)
{
    struct Case
    {
        const char* name;
        unsigned lengthFlag;
        int32_t delivered;
    };
    const Case cases[] = {
        {"variable", SND_SEQ_EVENT_LENGTH_VARIABLE, 1},
        {"fixed", SND_SEQ_EVENT_LENGTH_FIXED, 0},
        {"user space", SND_SEQ_EVENT_LENGTH_VARUSR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<PMidiOutput> port = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Keys"));
        FixedRecorder recorder;
        IPtr<PMidiInput> input = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "In", &recorder));
        ASSERT_TRUE(port->connect(input.get()));
        PAlsaMidiSource source(port.get());
        uint8_t message[] = {0xF0, 0x41, 0x10, 0xF7};
        snd_seq_event_t sysex{};
        snd_seq_ev_set_sysex(&sysex, sizeof message, message);
        sysex.flags = (sysex.flags & ~SND_SEQ_EVENT_LENGTH_MASK) | c.lengthFlag;
        source.receive(sysex, 1.0);
        EXPECT_EQ(recorder.count, c.delivered);
        input->disconnectAll();
    }
}

TEST(PMidiInputActivity, ASourceNotesTheLevelOfWhatArrives)
{
    const struct
    {
        const char* name;
        uint8_t status;
        uint8_t data1;
        uint8_t data2;
        int32_t level;
    } cases[] = {
        {"note on", 0x91, 60, 100, 100},     {"note on without velocity", 0x90, 60, 0, 64},
        {"note off", 0x80, 60, 30, 30},      {"controller", 0xB2, 7, 90, 90},
        {"program change", 0xC0, 5, 0, 64},  {"channel pressure", 0xD3, 70, 0, 70},
        {"pitch bend", 0xE0, 0, 0x40, 0x40}, {"quarter frame: nothing", 0xF1, 0x20, 0, 0},
    };
    Listened listened;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PMidiInputActivity::take();
        PAlsaMidiTranslator translator;
        const uint8_t bytes[] = {c.status, c.data1, c.data2};
        snd_seq_event_t event;
        ASSERT_GE(translator.translate(bytes, 3, &event, 1), 1);
        listened.source.receive(event, 0.0);
        EXPECT_EQ(PMidiInputActivity::take(), c.level);
        EXPECT_EQ(PMidiInputActivity::take(), 0) << "taken once";
    }
}

// What arrives between two takes shows as its loudest: a quick hit and its release, or a 14-bit
// controller whose fine half is low, must not leave the meter at the quieter later message.
TEST(PMidiInputActivity, ATakeAnswersTheLoudestLevelSinceTheLastOne)
{
    const auto controller14 = [](unsigned param, int value) {
        snd_seq_event_t made{};
        snd_seq_ev_set_controller(&made, 0, param, value);
        made.type = SND_SEQ_EVENT_CONTROL14;
        return made;
    };
    const auto message = [](uint8_t status, uint8_t data1, uint8_t data2) {
        PAlsaMidiTranslator translator;
        const uint8_t bytes[] = {status, data1, data2};
        snd_seq_event_t made{};
        EXPECT_GE(translator.translate(bytes, 3, &made, 1), 1);
        return made;
    };
    const struct
    {
        const char* name;
        std::vector<snd_seq_event_t> events;
        int32_t level;
    } cases[] = {
        {"a hit and its release", {message(0x90, 36, 127), message(0x80, 36, 0)}, 127},
        {"a hit and a released pedal", {message(0x90, 36, 110), message(0xB0, 64, 0)}, 110},
        {"a quiet note after a loud one", {message(0x90, 60, 120), message(0x90, 62, 20)}, 120},
        {"a louder note after a quiet one", {message(0x90, 60, 20), message(0x90, 62, 120)}, 120},
        {"a 14-bit modulation at its top coarse step", {controller14(1, 127 << 7)}, 127},
    };
    Listened listened;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PMidiInputActivity::take();
        for (const snd_seq_event_t& event : c.events)
            listened.source.receive(event, 0.0);
        EXPECT_EQ(PMidiInputActivity::take(), c.level);
        EXPECT_EQ(PMidiInputActivity::take(), 0) << "taken once";
    }
}

double inputNow() { return 7.5; }

// Counts what arrives and on which thread.
struct ThreadRecorder final : IMidiReceiver
{
    int32_t receiveEvent(PMidiEvent* event) override
    {
        lastStatus.store(event->getStatus());
        lastTime.store(event->getTime());
        thread.store(std::this_thread::get_id() == tester ? 1 : 2);
        count.fetch_add(1);
        return 0;
    }
    void dropEventsOf(const void*) override {}

    std::thread::id tester = std::this_thread::get_id();
    std::atomic<int> lastStatus{0};
    std::atomic<double> lastTime{0.0};
    std::atomic<int> thread{0};
    std::atomic<int> count{0};
};

// Delivers the messages the GUI thread would take at idle.
void idle()
{
    FMessenger::instance()->deliverPostedMessages();
}

TEST(PAlsaMidiPorts, RegistersBothDirectionsAndDeliversInputOnTheInputThread)
{
    FakeSequencer sequencer;
    sequencer.addPort(20, 0, "Keys", "Keys MIDI 1", test::kBothWays);
    sequencer.addPort(21, 0, "Pads", "Pads Out", test::kReadOnly);
    const int32_t before = PPortRegistry::instance().countPorts();
    ThreadRecorder recorder;
    IPtr<PMidiInput> track = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Track In", &recorder));
    {
        PAlsaMidiPorts ports(test::BorrowedSequencer::of(sequencer), &inputNow);
        EXPECT_EQ(ports.countSources(), 2);
        EXPECT_EQ(ports.countDestinations(), 1);
        EXPECT_EQ(PPortRegistry::instance().countPorts(), before + 3);
        EXPECT_TRUE(sequencer.isSubscribed(20, 0));
        EXPECT_TRUE(sequencer.isSubscribed(21, 0));
        ASSERT_TRUE(PPortRegistry::instance().connectToPeer(*track, "Keys", "Keys MIDI 1"));
        ASSERT_TRUE(sequencer.post(test::noteFrom(20, 0, 0x95, 64, 90)));
        ASSERT_TRUE(test::eventually([&] { return recorder.count.load() == 1; }));
        EXPECT_EQ(recorder.lastStatus.load(), 0x95);
        EXPECT_EQ(recorder.lastTime.load(), 7.5) << "stamped with the time of arrival";
        EXPECT_EQ(recorder.thread.load(), 2) << "delivered on the input thread";
        // Another source's input does not reach the track.
        ASSERT_TRUE(sequencer.post(test::noteFrom(21, 0, 0x90, 1, 1)));
        ASSERT_TRUE(sequencer.post(test::noteFrom(20, 0, 0x80, 64, 0)));
        ASSERT_TRUE(test::eventually([&] { return recorder.count.load() == 2; }));
        EXPECT_EQ(recorder.lastStatus.load(), 0x80);
    }
    EXPECT_EQ(PPortRegistry::instance().countPorts(), before);
    EXPECT_EQ(track->countConnections(), 0);
    EXPECT_FALSE(sequencer.isSubscribed(20, 0)) << "closing unsubscribed";
    PPortRegistry::instance().forgetWishesOf(track.get());
}

using test::announceAndTake;

TEST(PAlsaMidiPorts, AnnouncedPortsRegisterAndGoAndATrackConnectedToOneReconnectsWhenItComesBack)
{
    FakeSequencer sequencer;
    PAlsaMidiPorts ports(test::BorrowedSequencer::of(sequencer), &inputNow);
    ASSERT_EQ(ports.countSources(), 0);
    PPortRegistry& registry = PPortRegistry::instance();
    IPtr<MMidiTrack> track = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
    ASSERT_NE(track->getMidiInput(), nullptr);
    const auto announceAndIdle = [&](int type, int client, int port) {
        announceAndTake(sequencer, ports, type, client, port);
    };

    sequencer.addPort(24, 0, "Drums", "Drums In", test::kBothWays);
    announceAndIdle(SND_SEQ_EVENT_PORT_START, 24, 0);
    EXPECT_EQ(ports.countSources(), 1);
    EXPECT_EQ(ports.countDestinations(), 1);
    PPort* source = registry.findPeer(*track->getMidiInput(), "Drums", "Drums In");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(track->setInputPort(source));
    ASSERT_TRUE(track->getMidiInput()->isConnectedTo(source));

    sequencer.removeClient(24);
    announceAndIdle(SND_SEQ_EVENT_PORT_EXIT, 24, 0);
    EXPECT_EQ(ports.countSources(), 0);
    EXPECT_EQ(ports.countDestinations(), 0);
    EXPECT_EQ(registry.findPeer(*track->getMidiInput(), "Drums", "Drums In"), nullptr);
    EXPECT_EQ(track->getMidiInput()->countConnections(), 0) << "no connection left to the gone port";
    EXPECT_TRUE(registry.isWaitingForPeer(track->getMidiInput()));

    sequencer.addPort(25, 0, "Drums", "Drums In", test::kBothWays);
    announceAndIdle(SND_SEQ_EVENT_PORT_START, 25, 0);
    PPort* back = registry.findPeer(*track->getMidiInput(), "Drums", "Drums In");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(track->getMidiInput()->isConnectedTo(back)) << "the track reconnected";
    EXPECT_FALSE(registry.isWaitingForPeer(track->getMidiInput()));
    EXPECT_TRUE(sequencer.isSubscribed(25, 0));

    // A client that leaves takes all its ports; the user's choice of no port ends the wait.
    sequencer.addPort(25, 1, "Drums", "Drums Thru", test::kReadOnly);
    announceAndIdle(SND_SEQ_EVENT_PORT_START, 25, 1);
    EXPECT_EQ(ports.countSources(), 2);
    sequencer.removeClient(25);
    announceAndIdle(SND_SEQ_EVENT_CLIENT_EXIT, 25, 0);
    EXPECT_EQ(ports.countSources(), 0);
    EXPECT_FALSE(sequencer.isSubscribed(25, 0));
    EXPECT_TRUE(registry.isWaitingForPeer(track->getMidiInput()));
    track->setInputPort(nullptr);
    EXPECT_FALSE(registry.isWaitingForPeer(track->getMidiInput()));
}

// Announcements that come while the GUI thread is busy pile up; past the room kept for them, or
// lost with input the sequencer discarded, the ports still end as the sequencer lists them: a
// port that came is registered, one that went is taken out, one that changed registers anew.
// The loss is noted by a burst of changes of another port, or by an overflow, and one
// announcement that still gets through brings the listing.
TEST(PAlsaMidiPorts, PortsAnnouncedWhereTheirAnnouncementsWereLostEndAsTheSequencerListsThem)
{
    enum class Loss
    {
        kFullQueue,
        kOverflow,
    };
    for (const Loss loss : {Loss::kFullQueue, Loss::kOverflow}) {
        SCOPED_TRACE(loss == Loss::kFullQueue ? "full queue" : "overflow");
        FakeSequencer sequencer;
        sequencer.addPort(30, 0, "Synth", "Synth In", test::kBothWays);
        sequencer.addPort(32, 0, "Pads", "Pads Out", test::kReadOnly);
        sequencer.addPort(35, 0, "Mixer", "Mixer Port", test::kBothWays);
        PAlsaMidiPorts ports(test::BorrowedSequencer::of(sequencer), &inputNow);
        ASSERT_EQ(ports.countSources(), 3);
        ASSERT_EQ(ports.countDestinations(), 2);
        uint64_t posted = 0;
        if (loss == Loss::kFullQueue) {
            for (int i = 0; i < 1100; ++i, ++posted)
                ASSERT_TRUE(sequencer.announce(SND_SEQ_EVENT_PORT_CHANGE, 30, 0));
        }
        sequencer.addPort(31, 0, "Keys", "Keys Out", test::kReadOnly);
        sequencer.removeClient(32);
        sequencer.removeClient(35);
        sequencer.addPort(35, 0, "Mixer", "Mixer Port", test::kReadOnly);
        if (loss == Loss::kFullQueue) {
            ASSERT_TRUE(sequencer.announce(SND_SEQ_EVENT_PORT_START, 31, 0));
            ASSERT_TRUE(sequencer.announce(SND_SEQ_EVENT_CLIENT_EXIT, 32, 0));
            ASSERT_TRUE(sequencer.announce(SND_SEQ_EVENT_PORT_CHANGE, 35, 0));
            posted += 3;
        } else {
            ASSERT_TRUE(sequencer.overflow());
            ASSERT_TRUE(sequencer.announce(SND_SEQ_EVENT_PORT_CHANGE, 30, 0));
            posted += 2;
        }
        ASSERT_TRUE(test::eventually([&] { return sequencer.countTaken() == posted; }));
        while (FMessenger::instance()->hasMessages())
            idle();
        EXPECT_EQ(ports.countSources(), 3) << "Synth, Keys and Mixer";
        EXPECT_EQ(ports.countDestinations(), 1) << "Synth";
        EXPECT_TRUE(sequencer.isSubscribed(31, 0)) << "the port that came";
        EXPECT_FALSE(sequencer.isSubscribed(32, 0)) << "the port that went";
        EXPECT_TRUE(sequencer.isSubscribed(35, 0)) << "the port that changed reads on";
    }
}

// A port or a client renamed while the announcement of it was lost takes the names the sequencer
// lists, as it does when the change is announced: a track finds it by them. The loss is noted by
// a burst of changes of another port, or by an overflow.
TEST(PAlsaMidiPorts, PortsRenamedWhereTheirAnnouncementsWereLostTakeTheNamesTheSequencerLists)
{
    enum class Loss
    {
        kFullQueue,
        kOverflow,
    };
    PPortRegistry& registry = PPortRegistry::instance();
    IPtr<PMidiOutput> trackOut = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Track Out"));
    IPtr<PMidiInput> trackIn = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Track In", nullptr));
    for (const Loss loss : {Loss::kFullQueue, Loss::kOverflow}) {
        SCOPED_TRACE(loss == Loss::kFullQueue ? "full queue" : "overflow");
        FakeSequencer sequencer;
        sequencer.addPort(30, 0, "Synth", "Synth In", test::kBothWays);
        sequencer.addPort(32, 0, "Pads", "Pads Out", test::kReadOnly);
        sequencer.addPort(35, 0, "Mixer", "Mixer Port", test::kBothWays);
        PAlsaMidiPorts ports(test::BorrowedSequencer::of(sequencer), &inputNow);
        ASSERT_NE(registry.findPeer(*trackOut, "Synth", "Synth In"), nullptr);
        ASSERT_NE(registry.findPeer(*trackIn, "Pads", "Pads Out"), nullptr);
        uint64_t posted = 0;
        if (loss == Loss::kFullQueue) {
            for (int i = 0; i < 1100; ++i, ++posted)
                ASSERT_TRUE(sequencer.announce(SND_SEQ_EVENT_PORT_CHANGE, 35, 0));
        } else {
            ASSERT_TRUE(sequencer.overflow());
            ++posted;
        }
        sequencer.removeClient(30);
        sequencer.addPort(30, 0, "Synth", "Synth Main", test::kBothWays);
        sequencer.removeClient(32);
        sequencer.addPort(32, 0, "Pad Bank", "Pads Out", test::kReadOnly);
        ASSERT_TRUE(sequencer.announce(SND_SEQ_EVENT_PORT_CHANGE, 35, 0));
        ++posted;
        ASSERT_TRUE(test::eventually([&] { return sequencer.countTaken() == posted; }));
        while (FMessenger::instance()->hasMessages())
            idle();
        EXPECT_EQ(ports.countSources(), 3);
        EXPECT_EQ(ports.countDestinations(), 2);
        EXPECT_EQ(registry.findPeer(*trackOut, "Synth", "Synth In"), nullptr) << "the port's old name";
        EXPECT_NE(registry.findPeer(*trackOut, "Synth", "Synth Main"), nullptr) << "the destination's new name";
        EXPECT_NE(registry.findPeer(*trackIn, "Synth", "Synth Main"), nullptr) << "the source's new name";
        EXPECT_EQ(registry.findPeer(*trackIn, "Pads", "Pads Out"), nullptr) << "the client's old name";
        EXPECT_NE(registry.findPeer(*trackIn, "Pad Bank", "Pads Out"), nullptr) << "the client's new name";
        EXPECT_TRUE(sequencer.isSubscribed(30, 0)) << "the renamed source reads on";
        EXPECT_TRUE(sequencer.isSubscribed(32, 0)) << "the source of the renamed client reads on";
    }
}

// Two devices of one model are two clients of the same name, each with ports of the same names.
// Each client is a device of its own, the second named after the first with a blank and 2, so
// that a track keeps to the instrument it was given: its input comes from that one alone, the
// port it names is found again by its names, and when the other client goes, or comes back, the
// track's port stays where it was.
TEST(PAlsaMidiPorts, ClientsOfOneNameAreDevicesOfTheirOwnThatTracksTellApart)
{
    FakeSequencer sequencer;
    sequencer.addPort(40, 0, "Keys", "Keys MIDI 1", test::kBothWays);
    sequencer.addPort(41, 0, "Keys", "Keys MIDI 1", test::kBothWays);
    PAlsaMidiPorts ports(test::BorrowedSequencer::of(sequencer), &inputNow);
    ASSERT_EQ(ports.countSources(), 2);
    ASSERT_EQ(ports.countDestinations(), 2);
    PPortRegistry& registry = PPortRegistry::instance();
    ThreadRecorder recorder;
    IPtr<PMidiInput> trackIn = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Track In", &recorder));
    IPtr<PMidiOutput> trackOut = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Track Out"));

    PPort* first = registry.findPeer(*trackIn, "Keys", "Keys MIDI 1");
    PPort* second = registry.findPeer(*trackIn, "Keys 2", "Keys MIDI 1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr) << "the second client's device is named apart";
    EXPECT_NE(first, second);
    PPortID firstId;
    PPortID secondId;
    ASSERT_TRUE(first->getPortID(firstId));
    ASSERT_TRUE(second->getPortID(secondId));
    EXPECT_NE(firstId.text(), secondId.text()) << "one identifier would name both";
    EXPECT_EQ(registry.findPortByID(secondId.text().c_str()), second);
    PPort* secondOut = registry.findPeer(*trackOut, "Keys 2", "Keys MIDI 1");
    ASSERT_NE(secondOut, nullptr);
    EXPECT_NE(secondOut, registry.findPeer(*trackOut, "Keys", "Keys MIDI 1"));

    ASSERT_TRUE(registry.connectToPeer(*trackIn, "Keys 2", "Keys MIDI 1"));
    ASSERT_TRUE(sequencer.post(test::noteFrom(40, 0, 0x90, 60, 100)));
    ASSERT_TRUE(sequencer.post(test::noteFrom(41, 0, 0x91, 62, 100)));
    ASSERT_TRUE(test::eventually([&] { return recorder.count.load() >= 1 && sequencer.countTaken() == 2; }));
    ASSERT_TRUE(test::eventually([&] { return recorder.lastStatus.load() == 0x91; }));
    EXPECT_EQ(recorder.count.load(), 1) << "only the chosen instrument's keys reach the track";

    // The first client goes and comes back: the track stays with the second.
    sequencer.removeClient(40);
    announceAndTake(sequencer, ports, SND_SEQ_EVENT_CLIENT_EXIT, 40, 0);
    EXPECT_TRUE(trackIn->isConnectedTo(second));
    EXPECT_EQ(registry.findPeer(*trackIn, "Keys", "Keys MIDI 1"), nullptr);
    sequencer.addPort(42, 0, "Keys", "Keys MIDI 1", test::kBothWays);
    announceAndTake(sequencer, ports, SND_SEQ_EVENT_PORT_START, 42, 0);
    PPort* back = registry.findPeer(*trackIn, "Keys", "Keys MIDI 1");
    ASSERT_NE(back, nullptr) << "the client that came back takes the free name";
    EXPECT_NE(back, second);
    EXPECT_EQ(registry.findPeer(*trackIn, "Keys 2", "Keys MIDI 1"), second);
    EXPECT_TRUE(trackIn->isConnectedTo(second));
    EXPECT_FALSE(trackIn->isConnectedTo(back));
    trackIn->disconnectAll();
    PPortRegistry::instance().forgetWishesOf(trackIn.get());
}

// A port changed on the client whose device was numbered registers anew under the same device
// name, also once the client whose name it shared has gone: a track's port stays connected to it
// and a project naming it finds it.
TEST(PAlsaMidiPorts, APortChangedOnANumberedClientKeepsItsDeviceName)
{
    FakeSequencer sequencer;
    sequencer.addPort(40, 0, "Keys", "Keys MIDI 1", test::kBothWays);
    sequencer.addPort(41, 0, "Keys", "Keys MIDI 1", test::kBothWays);
    PAlsaMidiPorts ports(test::BorrowedSequencer::of(sequencer), &inputNow);
    PPortRegistry& registry = PPortRegistry::instance();
    IPtr<PMidiOutput> track = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Track Out"));
    ASSERT_TRUE(registry.connectToPeer(*track, "Keys 2", "Keys MIDI 1"));

    sequencer.removeClient(40);
    announceAndTake(sequencer, ports, SND_SEQ_EVENT_CLIENT_EXIT, 40, 0);
    announceAndTake(sequencer, ports, SND_SEQ_EVENT_PORT_CHANGE, 41, 0);
    PPort* changed = registry.findPeer(*track, "Keys 2", "Keys MIDI 1");
    ASSERT_NE(changed, nullptr);
    EXPECT_FALSE(changed->isTypeOf("PAliasPort")) << "the changed port is under the name it had";
    EXPECT_TRUE(track->isConnectedTo(changed));
    track->disconnectAll();
    registry.forgetWishesOf(track.get());
}

// The track output "Track Out" and the program's ports on the sequencer, opened on the
// destinations it lists by then, with the track connected to the synth's input 22:0 (connected
// false when it did not connect); the registry forgets the track's wishes at the end.
struct TrackToTheSynth
{
    explicit TrackToTheSynth(FakeSequencer& sequencer)
        : ports(std::make_unique<PAlsaMidiPorts>(test::BorrowedSequencer::of(sequencer), &inputNow)),
          connected(PPortRegistry::instance().connectToPeer(*track, "Synth", "Synth In"))
    {
    }
    ~TrackToTheSynth() { PPortRegistry::instance().forgetWishesOf(track.get()); }
    TrackToTheSynth(const TrackToTheSynth&) = delete;
    TrackToTheSynth& operator=(const TrackToTheSynth&) = delete;

    IPtr<PMidiOutput> track = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Track Out"));
    std::unique_ptr<PAlsaMidiPorts> ports;
    const bool connected;
};

// The program's MIDI ports close while a note plays on a destination: it ends there, or the synth
// would hold it on once the program is gone.
TEST(PAlsaMidiPorts, ClosingEndsTheNoteSoundingOnADestination)
{
    FakeSequencer sequencer;
    sequencer.addPort(22, 0, "Synth", "Synth In", test::kBothWays);
    TrackToTheSynth out(sequencer);
    ASSERT_TRUE(out.connected);
    IPtr<PMidiEvent> note = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, 60, 100));
    note->setLength(100.0);
    out.track->deliver(note.get());
    ASSERT_TRUE(test::eventually([&] { return sequencer.countSent() == 1; }));
    out.ports.reset();
    EXPECT_EQ(sequencer.countSent(), 2);
    EXPECT_EQ(sequencer.lastSentType(), SND_SEQ_EVENT_NOTEOFF);
    EXPECT_EQ(out.track->countConnections(), 0);
}

// A destination that does not keep up fills the sequencer's pool: the notes put out meanwhile wait
// in the library's output buffer. They go out once the pool takes again, with no later event due
// to send them (the note-offs of a stop would otherwise hang until the next note played).
TEST(PAlsaMidiPorts, EventsLeftInTheOutputBufferGoOutOnceTheSequencerTakesAgain)
{
    FakeSequencer sequencer;
    sequencer.addPort(22, 0, "Synth", "Synth In", test::kBothWays);
    TrackToTheSynth out(sequencer);
    ASSERT_TRUE(out.connected);
    sequencer.fillPool(true);
    IPtr<PMidiEvent> release = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x80, 60, 0));
    out.track->deliver(release.get());
    ASSERT_TRUE(test::eventually([&] { return sequencer.countWaiting() == 1; }));
    EXPECT_EQ(sequencer.countSent(), 0);
    sequencer.fillPool(false);
    EXPECT_TRUE(test::eventually([&] { return sequencer.countSent() == 1; }));
    EXPECT_EQ(sequencer.lastSentType(), SND_SEQ_EVENT_NOTEOFF);
    EXPECT_EQ(sequencer.countWaiting(), 0u);
    out.track->disconnectAll();
    out.ports.reset();
}

// A port announced as changed while notes sound on it registers anew: the notes played there
// still end, each once, a key released since included. A port that is gone and does not come
// back sends nothing of the notes it had not ended.
TEST(PAlsaMidiPorts, APortChangedWhileNotesSoundStillEndsEachOfThemOnce)
{
    FakeSequencer sequencer;
    sequencer.addPort(22, 0, "Synth", "Synth In", test::kBothWays);
    sequencer.addPort(23, 0, "Gone", "Gone In", test::kBothWays);
    TrackToTheSynth out(sequencer);
    ASSERT_TRUE(out.connected);
    ASSERT_TRUE(PPortRegistry::instance().connectToPeer(*out.track, "Gone", "Gone In"));
    for (const uint8_t key : {60, 62}) {
        IPtr<PMidiEvent> note = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, key, 100));
        note->setLength(100.0);
        out.track->deliver(note.get());
    }
    ASSERT_TRUE(test::eventually([&] { return sequencer.countSent() == 4; }));

    sequencer.removeClient(23);
    announceAndTake(sequencer, *out.ports, SND_SEQ_EVENT_PORT_EXIT, 23, 0);
    announceAndTake(sequencer, *out.ports, SND_SEQ_EVENT_PORT_CHANGE, 22, 0);
    EXPECT_EQ(out.ports->countDestinations(), 1);
    ASSERT_EQ(out.track->countConnections(), 1) << "the track went back to the port registered anew";
    IPtr<PMidiEvent> release = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x80, 62, 0));
    out.track->deliver(release.get());
    ASSERT_TRUE(test::eventually([&] { return sequencer.countSent() == 5; }));

    out.ports.reset();
    EXPECT_EQ(sequencer.countSent(), 6) << "only the note of key 60 was left to end";
    EXPECT_EQ(sequencer.lastSentType(), SND_SEQ_EVENT_NOTEOFF);
}

// A source that goes while keys are held down on it (a keyboard unplugged) would never send
// their releases: whatever plays or records them would hold the notes on. The keys still held
// are released as the port goes, each once, on the channel they were struck on.
TEST(PAlsaMidiPorts, KeysHeldOnASourceThatGoesAreReleased)
{
    FakeSequencer sequencer;
    sequencer.addPort(26, 0, "Keys", "Keys Out", test::kReadOnly);
    PMidiLoopback loopback;
    IPtr<PMidiInput> listener = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Listener", &loopback));
    PAlsaMidiPorts ports(test::BorrowedSequencer::of(sequencer), &inputNow);
    ASSERT_TRUE(listener->connect(PPortRegistry::instance().findPeer(*listener, "Keys", "Keys Out")));
    ASSERT_TRUE(sequencer.post(test::noteFrom(26, 0, 0x93, 60, 100)));
    ASSERT_TRUE(sequencer.post(test::noteFrom(26, 0, 0x90, 62, 100)));
    ASSERT_TRUE(sequencer.post(test::noteFrom(26, 0, 0x80, 62, 0)));
    ASSERT_TRUE(test::eventually([&] { return loopback.countQueued() == 3; }));
    EXPECT_EQ(takeBytes(loopback), (std::vector<Bytes>{{0x93, 60, 100}, {0x90, 62, 100}, {0x80, 62, 0}}));

    sequencer.removeClient(26);
    announceAndTake(sequencer, ports, SND_SEQ_EVENT_PORT_EXIT, 26, 0);
    EXPECT_EQ(ports.countSources(), 0);
    EXPECT_EQ(takeBytes(loopback), (std::vector<Bytes>{{0x83, 60, 0}}));
    PPortRegistry::instance().forgetWishesOf(listener.get());
}

// The sequencer's input overflows (a flood read too late) and it discards what waited: a key's
// release may be among it, and chunks of a system-exclusive message being put together. Each
// key held gets its note-off, so no note hangs, and the message is dropped rather than its
// remaining chunks delivered as if whole; what arrives afterwards is taken as before.
TEST(PAlsaMidiPorts, InputLostToAnOverflowReleasesTheKeysHeldAndDropsTheMessageBeingPutTogether)
{
    FakeSequencer sequencer;
    sequencer.addPort(26, 0, "Keys", "Keys Out", test::kReadOnly);
    PMidiLoopback loopback;
    IPtr<PMidiInput> listener = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Listener", &loopback));
    PAlsaMidiPorts ports(test::BorrowedSequencer::of(sequencer), &inputNow);
    ASSERT_TRUE(listener->connect(PPortRegistry::instance().findPeer(*listener, "Keys", "Keys Out")));
    uint8_t opening[] = {0xF0, 0x43, 0x10};
    uint8_t closing[] = {0x01, 0xF7};
    uint8_t whole[] = {0xF0, 0x43, 0x20, 0xF7};
    const auto chunk = [](uint8_t* bytes, unsigned length) {
        snd_seq_event_t sysex{};
        snd_seq_ev_set_sysex(&sysex, length, bytes);
        sysex.source = {26, 0};
        return sysex;
    };
    ASSERT_TRUE(sequencer.post(test::noteFrom(26, 0, 0x93, 60, 100)));
    ASSERT_TRUE(sequencer.post(chunk(opening, sizeof opening)));
    ASSERT_TRUE(sequencer.overflow());
    ASSERT_TRUE(sequencer.post(chunk(closing, sizeof closing)));
    ASSERT_TRUE(sequencer.post(chunk(whole, sizeof whole)));
    ASSERT_TRUE(test::eventually([&] { return loopback.countQueued() == 3; }));
    EXPECT_EQ(takeBytes(loopback), (std::vector<Bytes>{{0x93, 60, 100}, {0x83, 60, 0}, {0xF0, 0x43, 0x20, 0xF7}}));
    PPortRegistry::instance().forgetWishesOf(listener.get());
}

// A hold pedal's release lost in an overflow, or never to come from a source that goes, would
// keep the notes it holds sounding for ever: a note-off does not end a note held by a pedal.
// Each hold pedal still down (sustain, sostenuto, hold 2, from 64 on) goes up after the keys'
// note-offs, once, on its channel; a pedal that came back up, or never went down, stays as it
// is. A source that takes another's place takes its pedals with its keys. Nothing allocates.
TEST(PAlsaMidiSource, APedalHeldDownWhenItsReleaseIsLostGoesUpAfterTheKeys)
{
    const auto controller = [](snd_seq_event_type_t type, unsigned channel, unsigned param, int value) {
        snd_seq_event_t made{};
        snd_seq_ev_set_controller(&made, channel, param, value);
        made.type = type;
        return made;
    };
    const std::vector<snd_seq_event_t> played = {
        test::noteFrom(20, 0, 0x92, 60, 100),
        controller(SND_SEQ_EVENT_CONTROLLER, 2, 64, 127),
        controller(SND_SEQ_EVENT_CONTROLLER, 2, 66, 64),
        controller(SND_SEQ_EVENT_CONTROLLER, 5, 69, 100),
        controller(SND_SEQ_EVENT_CONTROLLER, 3, 64, 127),
        controller(SND_SEQ_EVENT_CONTROLLER, 3, 64, 0),
        controller(SND_SEQ_EVENT_CONTROLLER, 4, 64, 63),
        controller(SND_SEQ_EVENT_CONTROLLER, 4, 67, 127),
        controller(SND_SEQ_EVENT_CONTROL14, 6, 64, 127),
    };
    const std::vector<Bytes> returned = {{0x82, 60, 0}, {0xB2, 64, 0}, {0xB2, 66, 0}, {0xB5, 69, 0}, {0xB6, 64, 0}};
    enum class Loss { Overflow, PortGoes, HandedOverThenGoes };
    const struct
    {
        const char* name;
        Loss loss;
    } cases[] = {
        {"input lost to an overflow", Loss::Overflow},
        {"the source's port goes", Loss::PortGoes},
        {"a source takes its place and then goes", Loss::HandedOverThenGoes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Listened listened;
        PAlsaMidiSource successor(listened.port.get());
        for (const snd_seq_event_t& event : played)
            listened.source.receive(event, 1.0);
        ASSERT_EQ(takeBytes(listened.loopback).size(), played.size());
        PAlsaMidiSource* releasing = &listened.source;
        if (c.loss == Loss::HandedOverThenGoes) {
            successor.takeHeldKeys(listened.source);
            listened.source.releaseHeldKeys(2.0);
            EXPECT_TRUE(takeBytes(listened.loopback).empty()) << "what was held went to the successor";
            releasing = &successor;
        }
        testing::RealtimeAllocationGuard::reset();
        {
            testing::RealtimeAllocationGuard guard;
            if (c.loss == Loss::Overflow)
                releasing->inputLost(2.0);
            else
                releasing->releaseHeldKeys(2.0);
        }
        EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
        EXPECT_EQ(takeBytes(listened.loopback), returned);
        releasing->inputLost(3.0);
        EXPECT_TRUE(takeBytes(listened.loopback).empty()) << "each pedal goes up once";
    }
}

// A source announced as changed registers anew. Still readable, its keys stay held: the note is
// not cut while the key is down and its release, through the port registered anew, is the one
// note-off. No longer readable the source goes; its subscription refused, it stays registered
// without input. Both release the keys at once, to the track listening thru it and to the
// capture alike.
TEST(PAlsaMidiPorts, ASourceChangedWhileKeysAreHeldReleasesEachOfThemOnce)
{
    const struct
    {
        const char* name;
        unsigned capabilities;
        bool refused;
        int sources;
        std::vector<Bytes> atChange;
        std::vector<Bytes> atRelease;
    } cases[] = {
        {"still readable", test::kReadOnly, false, 1, {}, {{0x83, 60, 0}}},
        {"no longer readable", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, false, 0, {{0x83, 60, 0}}, {}},
        {"subscription refused", test::kReadOnly, true, 1, {{0x83, 60, 0}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSequencer sequencer;
        sequencer.addPort(28, 0, "Keys", "Keys Out", test::kReadOnly);
        PMidiLoopback loopback;
        PMidiLoopback captured;
        IPtr<PMidiInput> listener = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Listener", &loopback));
        IPtr<PMidiInput> capture = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Capture", &captured));
        auto ports = std::make_unique<PAlsaMidiPorts>(test::BorrowedSequencer::of(sequencer), &inputNow);
        ports->setCaptureInput(capture.get());
        ASSERT_TRUE(listener->connect(PPortRegistry::instance().findPeer(*listener, "Keys", "Keys Out")));
        ASSERT_TRUE(sequencer.post(test::noteFrom(28, 0, 0x93, 60, 100)));
        ASSERT_TRUE(test::eventually([&] { return loopback.countQueued() == 1 && captured.countQueued() == 1; }));
        EXPECT_EQ(takeBytes(loopback), (std::vector<Bytes>{{0x93, 60, 100}}));
        EXPECT_EQ(takeBytes(captured), (std::vector<Bytes>{{0x93, 60, 100}}));

        sequencer.removeClient(28);
        sequencer.addPort(28, 0, "Keys", "Keys Out", c.capabilities);
        sequencer.refuseSubscriptions(c.refused);
        announceAndTake(sequencer, *ports, SND_SEQ_EVENT_PORT_CHANGE, 28, 0);
        EXPECT_EQ(ports->countSources(), c.sources);
        EXPECT_EQ(takeBytes(loopback), c.atChange);
        EXPECT_EQ(takeBytes(captured), c.atChange);
        EXPECT_EQ(sequencer.isSubscribed(28, 0), c.sources == 1 && !c.refused);
        if (c.sources == 1) {
            ASSERT_EQ(listener->countConnections(), 1) << "the listener went back to the port registered anew";
        }
        if (c.sources == 1 && !c.refused) {
            ASSERT_TRUE(sequencer.post(test::noteFrom(28, 0, 0x83, 60, 0)));
            ASSERT_TRUE(test::eventually([&] { return loopback.countQueued() == 1 && captured.countQueued() == 1; }));
        }
        EXPECT_EQ(takeBytes(loopback), c.atRelease);
        EXPECT_EQ(takeBytes(captured), c.atRelease);
        ports.reset();
        EXPECT_TRUE(takeBytes(loopback).empty()) << "no key was left held to release at close";
        EXPECT_TRUE(takeBytes(captured).empty()) << "no key was left held to release at close";
        PPortRegistry::instance().forgetWishesOf(listener.get());
        PPortRegistry::instance().forgetWishesOf(capture.get());
    }
}

// A source whose subscription another program refuses (the device held there) keeps its port
// registered, and each connection made to the port tries the subscription again: once it is
// granted, the input arrives.
TEST(PAlsaMidiPorts, ASourceWhoseSubscriptionIsRefusedStaysAndIsSubscribedAtALaterConnection)
{
    FakeSequencer sequencer;
    sequencer.addPort(27, 0, "Held", "Held Out", test::kReadOnly);
    sequencer.refuseSubscriptions(true);
    PMidiLoopback loopback;
    IPtr<PMidiInput> listener = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Listener", &loopback));
    {
        PAlsaMidiPorts ports(test::BorrowedSequencer::of(sequencer), &inputNow);
        EXPECT_EQ(ports.countSources(), 1);
        EXPECT_FALSE(sequencer.isSubscribed(27, 0));
        PPort* port = PPortRegistry::instance().findPeer(*listener, "Held", "Held Out");
        ASSERT_NE(port, nullptr);
        ASSERT_TRUE(listener->connect(port));
        EXPECT_FALSE(sequencer.isSubscribed(27, 0)) << "still refused";
        ASSERT_TRUE(listener->disconnect(port));

        sequencer.refuseSubscriptions(false);
        ASSERT_TRUE(listener->connect(port));
        EXPECT_TRUE(sequencer.isSubscribed(27, 0));
        ASSERT_TRUE(sequencer.post(test::noteFrom(27, 0, 0x91, 62, 80)));
        ASSERT_TRUE(test::eventually([&] { return loopback.countQueued() == 1; }));
        EXPECT_EQ(takeBytes(loopback), (std::vector<Bytes>{{0x91, 62, 80}}));
    }
    EXPECT_FALSE(sequencer.isSubscribed(27, 0)) << "closing unsubscribed";
    PPortRegistry::instance().forgetWishesOf(listener.get());
}

// The program closes while a key held on a source sounds thru a track on a destination: the key
// is released before the destinations close, so the note ends there.
TEST(PAlsaMidiPorts, ClosingReleasesTheKeysHeldOnASourceBeforeTheDestinationsClose)
{
    FakeSequencer sequencer;
    sequencer.addPort(27, 0, "Keys", "Keys Out", test::kReadOnly);
    sequencer.addPort(22, 0, "Synth", "Synth In", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
    IPtr<MMidiTrack> track = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
    PPortRegistry& registry = PPortRegistry::instance();
    auto ports = std::make_unique<PAlsaMidiPorts>(test::BorrowedSequencer::of(sequencer), &inputNow);
    ASSERT_TRUE(track->getMidiInput()->connect(registry.findPeer(*track->getMidiInput(), "Keys", "Keys Out")));
    ASSERT_TRUE(registry.connectToPeer(*track->getMidiOutput(), "Synth", "Synth In"));
    UValue* monitor = track->getChannel()->getValueByTag(PMidiChannel::kTagMonitor);
    monitor->editInt(1);
    ASSERT_TRUE(sequencer.post(test::noteFrom(27, 0, 0x90, 60, 100)));
    ASSERT_TRUE(test::eventually([&] { return sequencer.countSent() == 1; }));
    ports.reset();
    EXPECT_EQ(sequencer.countSent(), 2);
    EXPECT_EQ(sequencer.lastSentType(), SND_SEQ_EVENT_NOTEOFF);
    monitor->editInt(0);
    registry.forgetWishesOf(track->getMidiInput());
    registry.forgetWishesOf(track->getMidiOutput());
}

TEST(PAlsaMidiPorts, ClosingWhileInputArrivesJoinsAndLeavesNothingBehind)
{
    FakeSequencer sequencer;
    sequencer.addPort(30, 0, "Flood", "Flood Out", test::kReadOnly);
    ThreadRecorder recorder;
    IPtr<PMidiInput> listener = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Listener", &recorder));
    const int32_t before = PPortRegistry::instance().countPorts();
    auto ports = std::make_unique<PAlsaMidiPorts>(test::BorrowedSequencer::of(sequencer), &inputNow);
    ASSERT_TRUE(listener->connect(PPortRegistry::instance().findPeer(*listener, "Flood", "Flood Out")));
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        for (int i = 0; flooding.load(); ++i)
            sequencer.post(test::noteFrom(30, 0, 0x90, uint8_t(i & 0x7F), 1));
    });
    ASSERT_TRUE(test::eventually([&] { return recorder.count.load() > 100; }));
    ports.reset();
    const int received = recorder.count.load();
    flooding = false;
    flood.join();
    EXPECT_EQ(recorder.count.load(), received) << "nothing arrives after closing";
    EXPECT_EQ(listener->countConnections(), 0);
    EXPECT_EQ(PPortRegistry::instance().countPorts(), before);
    PPortRegistry::instance().forgetWishesOf(listener.get());
}

// The system refuses the sender's or the input thread: no port that could not work stays
// registered or subscribed, and the error output says so once; with room again the ports
// register.
TEST(PAlsaMidiPorts, PortsWhoseThreadsCannotBeMadeRegisterNothingAndSaySo)
{
    vorn::testing::runWhereThreadsCanBeRefused([] {
        FakeSequencer sequencer;
        sequencer.addPort(20, 0, "Keys", "Keys MIDI 1", test::kBothWays);
        sequencer.addPort(21, 0, "Pads", "Pads Out", test::kReadOnly);
        const int32_t before = PPortRegistry::instance().countPorts();
        {
            std::unique_ptr<PAlsaMidiPorts> ports;
            ::testing::internal::CaptureStderr();
            {
                // No room for a thread's stack.
                const vorn::testing::AddressSpaceLimit limit(uint64_t(1) << 20);
                ASSERT_TRUE(limit.isSet());
                EXPECT_NO_THROW(
                    ports = std::make_unique<PAlsaMidiPorts>(test::BorrowedSequencer::of(sequencer), &inputNow));
            }
            const std::string said = ::testing::internal::GetCapturedStderr();
            ASSERT_NE(ports, nullptr);
            EXPECT_EQ(ports->countSources(), 0);
            EXPECT_EQ(ports->countDestinations(), 0);
            EXPECT_EQ(PPortRegistry::instance().countPorts(), before);
            EXPECT_FALSE(sequencer.isSubscribed(20, 0));
            EXPECT_FALSE(sequencer.isSubscribed(21, 0));
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_NE(said.find("no MIDI ports"), std::string::npos) << said;
        }
        PAlsaMidiPorts ports(test::BorrowedSequencer::of(sequencer), &inputNow);
        EXPECT_EQ(ports.countSources(), 2);
        EXPECT_EQ(PPortRegistry::instance().countPorts(), before + 3);
    });
}

// Ports started at the open-file limit get no descriptor to wake their input thread with: they
// register and deliver input all the same, and their close still ends the input thread, which
// would otherwise wait for input for ever. Twice without the limit first, the second time with
// the port settings the first close stored, for the checked build's type checks.
TEST(PAlsaMidiPorts, PortsStartedAtTheOpenFileLimitDeliverInputAndClose)
{
    runInFreshProcess([] {
        for (int32_t pass = 0; pass < 3; ++pass) {
            const bool limited = pass == 2;
            SCOPED_TRACE(limited ? "at the limit" : "without a limit");
            FakeSequencer sequencer;
            sequencer.addPort(20, 0, "Keys", "Keys MIDI 1", test::kBothWays);
            const int32_t before = PPortRegistry::instance().countPorts();
            ThreadRecorder recorder;
            IPtr<PMidiInput> track = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Track In", &recorder));
            std::unique_ptr<PAlsaMidiPorts> ports;
            {
                std::optional<vorn::testing::OpenFileLimit> limit;
                if (limited) {
                    limit.emplace(0);
                    ASSERT_TRUE(limit->isSet());
                }
                ports = std::make_unique<PAlsaMidiPorts>(test::BorrowedSequencer::of(sequencer), &inputNow);
            }
            EXPECT_EQ(ports->countSources(), 1);
            EXPECT_EQ(PPortRegistry::instance().countPorts(), before + 2);
            ASSERT_TRUE(PPortRegistry::instance().connectToPeer(*track, "Keys", "Keys MIDI 1"));
            ASSERT_TRUE(sequencer.post(test::noteFrom(20, 0, 0x90, 64, 90)));
            EXPECT_TRUE(test::eventually([&] { return recorder.count.load() == 1; }));
            std::atomic<bool> closed{false};
            PAlsaMidiPorts* closing = ports.release();
            std::thread closer([closing, &closed] {
                delete closing;
                closed.store(true);
            });
            const bool ended = test::eventually([&] { return closed.load(); });
            EXPECT_TRUE(ended) << "the close still waits for the input thread";
            if (!ended) {
                closer.detach();
                return;
            }
            closer.join();
            EXPECT_EQ(PPortRegistry::instance().countPorts(), before);
            PPortRegistry::instance().forgetWishesOf(track.get());
        }
    });
}

} // namespace
} // namespace vorn
