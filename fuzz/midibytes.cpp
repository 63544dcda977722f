// Fuzz harness of MIDI bytes both ways through the sequencer's ports: the bytes turned into
// sequencer events as an output port does, in chunks and into a short event list, each event
// turned back into bytes that must translate to the same event; and the bytes read as sequencer
// events arriving from another program, received by an input source whose delivered messages
// must be whole.
#include "midi/palsamidiport.h"
#include "midi/pmidievent.h"
#include "midi/pmidiloopback.h"
#include "midi/psysexevent.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vorn;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool sameEvent(const snd_seq_event_t& a, const snd_seq_event_t& b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case SND_SEQ_EVENT_NOTEON:
    case SND_SEQ_EVENT_NOTEOFF:
    case SND_SEQ_EVENT_KEYPRESS:
        return a.data.note.channel == b.data.note.channel && a.data.note.note == b.data.note.note &&
               a.data.note.velocity == b.data.note.velocity;
    default:
        return a.data.control.channel == b.data.control.channel && a.data.control.param == b.data.control.param &&
               a.data.control.value == b.data.control.value;
    }
}

// A system-exclusive event points at one whole message inside the bytes.
void checkSysex(const snd_seq_event_t& event, const uint8_t* bytes, int32_t count)
{
    const auto* start = static_cast<const uint8_t*>(event.data.ext.ptr);
    const int32_t length = int32_t(event.data.ext.len);
    require(start >= bytes && length >= 2 && start + length <= bytes + count);
    require(start[0] == 0xF0 && start[length - 1] == 0xF7);
    require(std::find(start, start + length - 1, 0xF7) == start + length - 1);
}

// The chunk sizes and the event list's length come from the first byte.
void translateInChunks(uint8_t shape, const uint8_t* bytes, int32_t count)
{
    const int32_t chunk = 1 + (shape & 0x0F);
    const int32_t capacity = 1 + ((shape >> 4) & 0x07);
    PAlsaMidiTranslator translator;
    snd_seq_event_t events[8];
    for (int32_t at = 0; at < count; at += chunk) {
        const int32_t length = std::min(chunk, count - at);
        const int32_t made = translator.translate(bytes + at, length, events, capacity);
        require(made >= 0 && made <= capacity);
        for (int32_t i = 0; i < made; ++i) {
            if (events[i].type == SND_SEQ_EVENT_SYSEX) {
                checkSysex(events[i], bytes + at, length);
                continue;
            }
            uint8_t message[3];
            const int32_t size = PAlsaMidiTranslator::messageOf(events[i], message);
            require(size >= 1 && size <= 3 && (message[0] & 0x80));
            for (int32_t k = 1; k < size; ++k)
                require(message[k] < 0x80);
            PAlsaMidiTranslator again;
            snd_seq_event_t back;
            require(again.translate(message, size, &back, 1) == 1 && sameEvent(back, events[i]));
        }
    }
}

constexpr snd_seq_event_type_t kArriving[] = {
    SND_SEQ_EVENT_NOTEON,  SND_SEQ_EVENT_NOTEOFF,   SND_SEQ_EVENT_KEYPRESS,     SND_SEQ_EVENT_CONTROLLER,
    SND_SEQ_EVENT_PGMCHANGE, SND_SEQ_EVENT_CHANPRESS, SND_SEQ_EVENT_PITCHBEND, SND_SEQ_EVENT_QFRAME,
    SND_SEQ_EVENT_SONGPOS, SND_SEQ_EVENT_SONGSEL,   SND_SEQ_EVENT_CLOCK,        SND_SEQ_EVENT_START,
    SND_SEQ_EVENT_SENSING, SND_SEQ_EVENT_RESET,     SND_SEQ_EVENT_PORT_START,   SND_SEQ_EVENT_SYSEX,
    SND_SEQ_EVENT_CONTROL14, SND_SEQ_EVENT_REGPARAM, SND_SEQ_EVENT_NONREGPARAM,
};

// Every six bytes make an event: its kind, then its fields; a system-exclusive event carries the
// next bytes as its chunk, as many as its second byte says.
void receiveArriving(const uint8_t* bytes, int32_t count)
{
    PMidiLoopback loopback;
    auto port = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Keys"));
    auto input = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "In", &loopback));
    require(port->connect(input.get()));
    {
        PAlsaMidiSource source(port.get());
        std::vector<IPtr<PMidiEvent>> delivered;
        for (int32_t at = 0; at + 6 <= count;) {
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            event.type = kArriving[bytes[at] % std::size(kArriving)];
            if (event.type == SND_SEQ_EVENT_SYSEX) {
                const int32_t length = std::min<int32_t>(bytes[at + 1], count - at - 2);
                snd_seq_ev_set_sysex(&event, unsigned(length), const_cast<uint8_t*>(bytes + at + 2));
                at += 2 + length;
            } else {
                event.data.note.channel = bytes[at + 1];
                event.data.note.note = bytes[at + 2];
                event.data.note.velocity = bytes[at + 3];
                if (event.type != SND_SEQ_EVENT_NOTEON && event.type != SND_SEQ_EVENT_NOTEOFF &&
                    event.type != SND_SEQ_EVENT_KEYPRESS) {
                    event.data.control.channel = bytes[at + 1];
                    event.data.control.param = bytes[at + 2];
                    event.data.control.value = int16_t(bytes[at + 4] | (bytes[at + 5] << 8)) * (bytes[at + 3] | 1);
                }
                at += 6;
            }
            source.receive(event, 1.0);
            loopback.takeAll(delivered);
            for (const IPtr<PMidiEvent>& midi : delivered) {
                uint8_t scratch[3];
                const uint8_t* message = nullptr;
                const int32_t size = PAlsaMidiTranslator::bytesOf(*midi, scratch, message);
                require(size >= 1 && message && (message[0] & 0x80));
                if (message[0] == 0xF0)
                    require(size >= 2 && size <= PAlsaMidiSource::kSysexCapacity && message[size - 1] == 0xF7);
                else
                    for (int32_t k = 1; k < size; ++k)
                        require(message[k] < 0x80);
            }
            delivered.clear();
        }
    }
    input->disconnectAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    translateInChunks(data[0], data + 1, int32_t(size - 1));
    receiveArriving(data + 1, int32_t(size - 1));
    return 0;
}
